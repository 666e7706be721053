/*
 * Opens a print job, reads its trailer and page table, and then serves records and page facts to
 * the playback code. Open checks the signature, unpacks a member first if the job is a container,
 * and lets ReadTrailer hand each trailer record to its handler; the page table's handler sizes
 * buffers and sets the unpack limit. Record reads share one buffer, data_, so a nested read goes
 * between SavePosition and RestorePosition. Close undoes an Open and also deletes a file that was
 * opened as extracted. CQfPackedFile takes a container's handle over from a CQfFile and opens
 * members through that same object.
 */
#include "jobfile/qffile.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "base/byte_cursor.h"
#include "codec/report.h"
#include "common/devmode.h"
#include "common/msgbox.h"
#include "common/papers.h"
#include "common/strconv.h"
#include "jobfile/fontlist.h"
#include "jobfile/packed.h"
#include "jobfile/records.h"

namespace {

// size counts the closing zero and must be at least 1, because size - 1 is unsigned and would wrap
// at 0. With size 4, "abcdef" becomes "abc" plus the zero.
void CopyCut(char* out, DWORD size, const std::string& text) {
  const size_t n = text.size() < size - 1 ? text.size() : size - 1;
  std::memcpy(out, text.data(), n);
  out[n] = 0;
}

void SetRect16(const Rect16& r, RECT* out) { Rect16ToRect(r, out); }

// UTF-16 text in the ANSI code page, cut to at most max bytes.
std::string WideToAnsiCut(const std::wstring& wide, DWORD max) {
  std::string ansi = WideToAnsiString(wide, CP_ACP);
  if (ansi.size() > max) ansi.resize(max);
  return ansi;
}

// A paper that can be a page: a size that is not (zero or negative) is taken from a neighbour.
bool HasPaper(const QfPageEntry& e) { return e.paper_width > 0 && e.paper_length > 0; }

// The paper of a blank page that has no neighbour: the package's default settings, measured at
// the document's resolution (pixels at another resolution would give the page another size).
void DefaultPaper(WORD resolution, QfPageEntry* e) {
  DriverDevMode block;
  InitDriverDevMode(nullptr, &block);
  // A resolution of 0 means the table gives none, so the package's own default stays. It has to be
  // set before the two rectangles are measured, since they come out in pixels.
  if (resolution != 0) block.priv.Resolution = resolution;
  RECT paper, page;
  GetPaperRect(&block, &paper);
  GetPrintableRect(&block, &page);
  e->paper_code = block.dm.dmPaperSize;
  e->orientation = static_cast<BYTE>(block.dm.dmOrientation);
  e->paper_width = static_cast<std::int16_t>(paper.right);
  e->paper_length = static_cast<std::int16_t>(paper.bottom);
  e->page_rect = {static_cast<std::int16_t>(page.left), static_cast<std::int16_t>(page.top),
                  static_cast<std::int16_t>(page.right), static_cast<std::int16_t>(page.bottom)};
}

}  // namespace

CQfFile::CQfFile(int take_screen_dc, LPARAM user) : user_(user) {
  DWORD size = sizeof computer_name_;
  if (!::GetComputerNameA(computer_name_, &size)) computer_name_[0] = 0;
  if (take_screen_dc) screen_dc_.emplace();
  // The sink receives this object's address, so the object must not move while reader_ can still
  // report.
  reader_.SetErrorSink(&CQfFile::ReaderError, this);
}

// Close also deletes an extracted member, so destroying the object is enough to remove that
// temporary copy.
CQfFile::~CQfFile() {
  Close();
  RemoveEmbeddedFonts();
}

void CQfFile::ReaderError(void* self, const QfError& error) {
  CQfFile* file = static_cast<CQfFile*>(self);
  // A record read ahead is read again in turn: its failure is reported then, once.
  if (!file->reading_ahead_) file->ReportError(error.number, error.detail.c_str(), error.system_text.c_str());
}

void CQfFile::ReportError(int code, const char* description, const char* system_text) {
  ReportQfFileError(code, description, system_text);
}

// The result lives in system_error_ and the next call overwrites it, so use or copy it first. Line
// ends go before the full stop, which is last only once they are gone: "Access is denied.\r\n"
// becomes " -- Access is denied", or the same without the dashes when no_prefix is set. Code 0
// gives an empty string.
const char* CQfFile::FormatSystemError(DWORD code, int no_prefix) {
  system_error_[0] = 0;
  if (code == 0) return system_error_;
  std::string text = no_prefix ? "" : " -- ";
  text += GetSystemErrorTextPlain(code);
  while (!text.empty() && (text.back() == '\r' || text.back() == '\n')) text.pop_back();
  if (!text.empty() && text.back() == '.') text.pop_back();
  CopyCut(system_error_, sizeof system_error_, text);
  return system_error_;
}

// ---- opening and closing ----

int CQfFile::Open(const char* path, int read_write, int extracted, DWORD* member_count) {
  if (member_count) *member_count = 0;
  // Close must run before the two members below are set: it still needs the previous file's
  // delete_when_closed_ to decide whether that file is removed.
  Close();
  read_write_ = read_write;
  delete_when_closed_ = extracted;
  HANDLE h = CreateFileA(path, GENERIC_READ | (read_write ? GENERIC_WRITE : 0), FILE_SHARE_READ | FILE_SHARE_WRITE,
                         nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    QfError error;
    error.code = QfErrorCode::kCannotOpen;
    error.file = path;
    error.system_text = FormatSystemError(GetLastError(), 1);
    ReportQfError(error);
    // path_ still names the previous file here, so the extracted copy is deleted by its argument
    // and the flag is cleared; otherwise a later Close would act on the wrong path.
    if (extracted) DeleteFileA(path);
    delete_when_closed_ = 0;
    return 0;
  }
  handle_.reset(h);
  char* name = nullptr;
  if (!GetFullPathNameA(path, MAX_PATH, path_, &name)) CopyCut(path_, MAX_PATH, path);
  DWORD high = 0;
  const DWORD size = ::GetFileSize(h, &high);
  // INVALID_FILE_SIZE can also be the low half of a real size, so the last error tells the two
  // apart. A nonzero high half is refused because offsets are kept in 32-bit DWORDs throughout.
  if ((size == INVALID_FILE_SIZE && GetLastError() != NO_ERROR) || high != 0) {
    ReportError(QfErrorPosition, path_, FormatSystemError(GetLastError(), 1));
    Close();
    return 0;
  }
  if (size == 0) {  // an empty job that holds nothing
    // Returns success with no handle and no page table, so the page queries fall back to their
    // defaults and GetNumPages gives 0.
    Close();
    return 1;
  }
  BYTE signature[4] = {};
  DWORD got = 0;
  if (size >= 4 && (!ReadFile(h, signature, 4, &got, nullptr) || got != 4)) {
    ReportError(QfErrorRead, path_, FormatSystemError(GetLastError(), 1));
    Close();
    return 0;
  }
  // A member unpacked from a container is never a container itself: that would let a file unpack
  // itself without end.
  if (LoadU32LE(signature) == kQfPackedSignature && !extracted) return OpenContainer(h, member_count);
  if (LoadU32LE(signature) != kQfSignature) {
    ReportError(QfErrorNotJobFile, path_, "the file signature is incorrect");
    Close();
    return 0;
  }
  // Compressed bodies unpack only within the page table's longest record, so none before it.
  reader_.SetUnpackLimit(0);
  if (!reader_.Attach(h, path_)) {
    Close();
    return 0;
  }
  // The header must be in place before the trailer is read: the handlers look at header_.unicode
  // to decode strings, and the rewrite at the end looks at header_.version.
  header_ = reader_.GetHeader();
  if (!ReadTrailer()) {
    Close();
    return 0;
  }
  // Resource ids that are not offsets can only be resolved once every resource record is known.
  resources_enumerated_ = 0;
  const QfToc* t = GetToc();
  if (t && !(t->flags & kQfTocOffsetIds) && !Play(PlayResources, 0)) {
    Close();
    return 0;
  }
  return 1;
}

// Works in two ways. With member_count the container stays open, marked by is_container_, and the
// caller picks a member, for instance through CQfPackedFile. Without it, entry 0 is extracted and
// opened in the container's place with extracted set to 1, so the call back into Open cannot come
// here again.
int CQfFile::OpenContainer(HANDLE handle, DWORD* member_count) {
  const DWORD count = GetPackedJobEntryCount(handle);
  if (count == 0) {
    Close();
    return 0;
  }
  if (member_count) {
    *member_count = count;
    is_container_ = 1;
    return 1;
  }
  char member[MAX_PATH] = {};
  const int extracted = ExtractPackedJobEntry(handle, 0, member, nullptr) != 0;
  const int read_write = read_write_;
  // The container's handle is let go before the member takes its place. Close leaves path_ alone,
  // so the message below still names the container.
  Close();
  if (!extracted) {
    ReportError(QfErrorNotJobFile, path_, "could not extract file");
    return 0;
  }
  return Open(member, read_write, 1, nullptr);
}

void CQfFile::Close() {
  reader_.Close();
  handle_.reset();
  // The handle has to be closed first: it was opened without FILE_SHARE_DELETE, and Windows
  // refuses to delete a file while such a handle is open. Clearing the flag afterwards makes a
  // second Close harmless to a file of the same name.
  if (delete_when_closed_ && path_[0]) DeleteFileA(path_);
  delete_when_closed_ = 0;
  is_container_ = 0;
  header_ = QfHeader();
  toc_.clear();
  points_.clear();
  brush_capacity_ = font_capacity_ = deleted_count_ = 0;
  resources_enumerated_ = 0;
  data_.clear();
  data_.shrink_to_fit();
  key_table_.Clear();
  name_values_.Clear();
  name_values_offset_ = 0;
  reading_trailer_ = rewrite_pending_ = 0;
  ResetPlayback();
}

HANDLE CQfFile::DetachHandle() {
  HANDLE h = handle_ ? handle_.release() : INVALID_HANDLE_VALUE;
  // Cleared before Close so that the file stays on disk for whoever now holds the handle. The
  // caller must close that handle; INVALID_HANDLE_VALUE means nothing was open.
  delete_when_closed_ = 0;
  Close();
  return h;
}

// Returns 0 for a failure as well as for a closed file, so callers that compare offsets or counts
// against it refuse them.
DWORD CQfFile::GetFileSize() const {
  if (!handle_) return 0;
  DWORD high = 0;
  const DWORD size = ::GetFileSize(handle_.get(), &high);
  return size == INVALID_FILE_SIZE || high != 0 ? 0 : size;
}

// ---- records ----

int CQfFile::Read(void* buffer, DWORD n) { return reader_.Read(buffer, n); }

int CQfFile::Seek(DWORD offset) { return reader_.Seek(offset); }

// Gives the current position less minus bytes: at offset 100 with minus 6 it yields 94. The check
// comes first because the unsigned subtraction would wrap; on failure *position is not written.
int CQfFile::Tell(DWORD* position, DWORD minus) {
  const DWORD at = reader_.Tell();
  if (minus > at) {
    ReportError(QfErrorPosition, path_, "");
    return 0;
  }
  *position = at - minus;
  return 1;
}

// Sizes data_ to n plus the slack. Resizing keeps the bytes already read, which lets
// ReadOpcodeData append to a partly read body, but it may move them, so pointers into the buffer
// have to be taken again. A length above kQfMaxBodySize and a failed allocation end in the same
// message and a null return.
BYTE* CQfFile::GrowOpcodeBuffer(DWORD n) {
  const DWORD total = n <= kQfMaxBodySize ? n + kOpcodeBufferSlack : n;
  if (n <= kQfMaxBodySize) {
    try {
      data_.resize(total);
      return data_.data();
    } catch (const std::bad_alloc&) {
    }
  }
  char text[80];
  std::snprintf(text, sizeof text, "could not allocate opcode data buffer of %lu bytes",
                static_cast<unsigned long>(total));
  ReportError(QfErrorMemory, text, "");
  return nullptr;
}

// Reads the head and then as much of the body as mode asks for. ReadHeadOnly stops with
// record->data pointing at room not yet filled. ReadForPlayback leaves the image bytes of
// uncompressed-codec JPEG and run-length coded bitmaps in the file, with bytes_unread telling how
// many remain. Otherwise the whole body is read.
int CQfFile::ReadOpcodeHeader(QfOpcode* record, int mode) {
  DWORD head_size = 0;
  if (!reader_.ReadHead(record, &head_size)) {
    *record = QfOpcode();
    return 0;
  }
  const DWORD stored = QfStoredLength(*record);
  const int form = head_size == 2 ? FormByte : head_size == 4 ? FormWord : FormLong;
  ++stat_count_[record->type][form];
  stat_bytes_[record->type][form] += stored;
  // The framing has capped both lengths at kQfMaxBodySize.
  const DWORD largest = record->decompressed_length > stored ? record->decompressed_length : stored;
  // Room for the larger of the stored and unpacked lengths is made once, so the partial reads that
  // follow fit without growing the buffer again.
  if (!GetOpcodeBuffer(largest)) return 0;
  record->data = data_.data();
  if (mode == ReadHeadOnly) return 1;
  if (mode == ReadForPlayback && record->codec == 0) {
    if (record->type == OpDib) {
      const DWORD fixed = sizeof(QfBlitHead) + sizeof(BITMAPINFOHEADER);
      if (stored < fixed) return ReadOpcode(record);  // too short to be coded: the body check rejects it
      if (!ReadOpcodeData(record, fixed)) return 0;
      BITMAPINFOHEADER info;
      std::memcpy(&info, record->data + sizeof(QfBlitHead), sizeof info);
      if (info.biCompression != BI_RGB && info.biCompression != BI_BITFIELDS) {
        // Run-length coded: its bytes stay in the file for the size check.
        if (info.biSizeImage > record->bytes_unread) {
          char text[96];
          std::snprintf(text, sizeof text, "opcode %d at offset %08lx holds fewer image bytes than it declares",
                        record->type, record->head_offset);
          ReportError(QfErrorNotJobFile, path_, text);
          return 0;
        }
        if (!ReadOpcodeData(record, record->bytes_unread - info.biSizeImage)) return 0;
        if (play_mode_ == PlayPage || play_mode_ == PlayDocument) GetOpcodeBounds(record);
        return 1;
      }
    } else if (record->type == OpJpeg) {
      // The JPEG data stays in the file for the subclass to read.
      if (stored >= kQfBlitHeadSize) {
        if (!ReadOpcodeData(record, kQfBlitHeadSize)) return 0;
        if (play_mode_ == PlayPage || play_mode_ == PlayDocument) GetOpcodeBounds(record);
        return 1;
      }
    }
  }
  if (!ReadOpcode(record)) return 0;
  if (mode == ReadForPlayback && (play_mode_ == PlayPage || play_mode_ == PlayDocument)) GetOpcodeBounds(record);
  return 1;
}

// Appends the next n bytes of an uncompressed body to those already read and moves the counters
// along. For a compressed body any nonzero n unpacks everything. Returns null on failure, and for
// n equal to 0 simply the present pointer, so asking for nothing is not an error.
BYTE* CQfFile::ReadOpcodeData(QfOpcode* record, DWORD n) {
  if (n == 0) return record->data;
  if (record->codec == 0) {
    if (n > record->bytes_unread) {
      ReportError(QfErrorRead, path_, "");
      return nullptr;
    }
    const DWORD at = record->bytes_read;
    if (!GetOpcodeBuffer(at + n)) return nullptr;
    // Seeks from the body's own offset instead of relying on the current position, so other reads
    // may happen between two parts of one record.
    if (!reader_.Seek(record->body_offset + at) || !reader_.Read(data_.data() + at, n)) return nullptr;
    record->bytes_read += n;
    record->bytes_unread -= n;
    record->data = data_.data();
    return record->data;
  }
  // A compressed body is unpacked whole, straight into the record buffer (which keeps
  // kOpcodeBufferSlack bytes behind the length), and checked against its declared length by the
  // framing.
  if (!GetOpcodeBuffer(reader_.UnpackedLength(*record))) return nullptr;
  DWORD length = 0;
  if (!reader_.UnpackBody(*record, data_.data(), static_cast<DWORD>(data_.size()), &length)) return nullptr;
  // Marks the body as fully consumed. ReadOpcode relies on bytes_unread being 0 to avoid unpacking
  // it a second time.
  record->bytes_read = QfStoredLength(*record);
  record->bytes_unread = 0;
  record->decompressed_length = length;
  record->data = data_.data();
  return record->data;
}

int CQfFile::ReadOpcode(QfOpcode* record) {
  if (record->bytes_unread == 0) {  // read whole already (a compressed body is unpacked at once)
    record->data = data_.data();
    return reader_.Seek(record->body_offset + QfStoredLength(*record));
  }
  return ReadOpcodeData(record, record->bytes_unread) != nullptr;
}

// Counts from the body's start, so it lands on the next record however much of this one was read.
int CQfFile::SkipOpcode(QfOpcode* record) { return reader_.Seek(record->body_offset + QfStoredLength(*record)); }

// Swapping hands the storage over without moving the bytes, so an outer record's data pointer
// stays valid while nested reads fill a fresh buffer. Each call needs its RestorePosition, which
// brings that storage back as data_.
int CQfFile::SavePosition(QfSavedPosition* state) {
  state->offset = reader_.Tell();
  state->buffer.swap(data_);
  data_.clear();
  return 1;
}

// With seek 0 the buffer comes back but the file position stays where the nested reads left it.
int CQfFile::RestorePosition(QfSavedPosition* state, int seek) {
  data_.swap(state->buffer);
  state->buffer.clear();
  return seek ? reader_.Seek(state->offset) : 1;
}

int CQfFile::LoadResourceAt(DWORD offset) {
  // Only a font's reference to its font file loads a resource while a font is being entered: one
  // that leads back to a font being entered is a cycle, whose fonts are all refused, and a chain
  // of fonts naming fonts is cut off before it could nest without end.
  for (std::size_t i = 0; i < entering_fonts_.size(); ++i) {
    if (entering_fonts_[i].offset != offset) continue;
    // Marks only the loop itself. If fonts A, B and C are being entered and C leads back to B,
    // then B and C are marked while A, which merely led there, is not.
    for (std::size_t k = i; k < entering_fonts_.size(); ++k) entering_fonts_[k].in_cycle = true;
    char text[80];
    std::snprintf(text, sizeof text, "the font record at offset %08lx refers back to itself", offset);
    ReportError(QfErrorNotJobFile, path_, text);
    return 0;
  }
  if (entering_fonts_.size() >= kMaxFontNesting) {
    char text[80];
    std::snprintf(text, sizeof text, "fonts name fonts too deep at offset %08lx", offset);
    ReportError(QfErrorNotJobFile, path_, text);
    return 0;
  }
  QfSavedPosition saved;
  SavePosition(&saved);
  QfOpcode record;
  int ok = reader_.Seek(offset) && ReadOpcodeHeader(&record, ReadWhole);
  if (ok) {
    if (record.type == OpBrush) {
      ok = OnBrush(&record);
    } else if (record.type == OpEmbeddedFont || record.type == OpFontFile) {
      ok = OnFontFile(&record);
    } else if (record.type == OpFont) {
      ok = OnFont(&record);
    }
  }
  // The restore comes first in the condition so that it runs even when loading failed; the outer
  // record would otherwise lose its buffer and position.
  return RestorePosition(&saved, 1) && ok;
}

// ---- trailer and page table ----

int CQfFile::ReadTrailer() {
  std::vector<QfRecord> records;
  if (!reader_.ReadTrailer(&records)) return 0;
  // A rewrite asked for while the trailer is read would lose the names not read yet: it waits.
  reading_trailer_ = 1;
  int ok = 1;
  for (QfRecord& r : records) {
    QfOpcode op = r.head;
    // The framing read the body already; the handlers see it in the class's buffer.
    const DWORD length = static_cast<DWORD>(r.body.size());
    if (!GetOpcodeBuffer(length)) {
      ok = 0;
      break;
    }
    if (length) std::memcpy(data_.data(), r.body.data(), length);
    op.data = data_.data();
    // Handlers pick their length by codec: the unpacked length when one is set, the stored length
    // otherwise. The copied body is already unpacked, so its size is the right value for the first
    // case.
    op.decompressed_length = r.head.codec ? length : 0;
    // The driver puts the name/value records into the trailer; they are resources for the player.
    ok = op.type == OpNameValues ? (resources_enumerated_ ? 1 : OnNameValues(&op)) : PlayTrailerOpcode(&op);
    if (!ok) break;
  }
  reading_trailer_ = 0;
  // Files before version 5 cannot take the rewritten table: there the flag is put right in memory
  // only, and the file still opens.
  if (ok && rewrite_pending_ && header_.version >= kQfVersionTocFormat) {
    rewrite_pending_ = 0;
    ok = RewriteTrailer();
  }
  // Drops a request that could not be carried out, so it does not leak into a later trailer read.
  rewrite_pending_ = 0;
  return ok;
}

int CQfFile::PlayTrailerOpcode(QfOpcode* record) {
  const DWORD length = record->codec ? record->decompressed_length : QfStoredLength(*record);
  switch (record->type) {
    case OpToc: return ReadToc(record);
    case OpDocString22: return OnDocString22(record);
    case OpTitle: return OnTitle(record);
    case OpAppName: return OnAppName(record);
    case OpAppDataOld: return OnAppDataOld(record);
    case OpOutputName: return OnOutputName(record);
    case OpAppData: return OnAppData(record->data, length);
    case OpStringTable: return OnStringTable(record->data, length);
    // Unknown record types are passed over, so they do not stop the job from opening.
    default: return 1;
  }
}

// Decodes as UTF-16 or 8-bit text according to the header, converts to the ANSI code page and cuts
// to size - 1 bytes. An overlong string is shortened, whereas one that cannot be parsed is
// reported and fails, which makes the trailer read fail too.
int CQfFile::ReadString(QfOpcode* record, char* out, DWORD size) {
  const DWORD length = record->codec ? record->decompressed_length : QfStoredLength(*record);
  std::wstring wide;
  std::string ansi;
  if (!ParseString(record->data, length, header_.unicode, &wide, &ansi, nullptr)) {
    char text[96];
    std::snprintf(text, sizeof text, "opcode %d at offset %08lx holds no valid string", record->type,
                  record->head_offset);
    ReportError(QfErrorNotJobFile, path_, text);
    return 0;
  }
  if (header_.unicode) ansi = WideToAnsiString(wide, CP_ACP);
  CopyCut(out, size, ansi);
  return 1;
}

// The four string handlers work alike: text goes through a local buffer, which sets the longest
// length kept, and the setter's result decides whether reading goes on.
int CQfFile::OnDocString22(QfOpcode* record) {
  char text[256];
  return ReadString(record, text, sizeof text) && SetDocString22(text);
}
int CQfFile::OnTitle(QfOpcode* record) {
  char text[256];
  return ReadString(record, text, sizeof text) && SetTitle(text);
}
int CQfFile::OnAppName(QfOpcode* record) {
  char text[256];
  return ReadString(record, text, sizeof text) && SetAppName(text);
}
int CQfFile::OnOutputName(QfOpcode* record) {
  char text[MAX_PATH];
  return ReadString(record, text, sizeof text) && SetOutputName(text);
}

int CQfFile::OnAppDataOld(QfOpcode* record) {
  // Two bytes that readers skip, then 32 bytes of application data with id 0.
  if (QfStoredLength(*record) < 34 || record->codec) return 1;
  SetAppData(0, record->data + 2, 32);
  return 1;
}

// The first four bytes are the id, little-endian, and the rest is the data: a 12-byte body stores
// 8 bytes. Bodies under 4 bytes are ignored without an error.
int CQfFile::OnAppData(const BYTE* body, DWORD length) {
  if (length < 4) return 1;
  SetAppData(LoadU32LE(body), body + 4, length - 4);
  return 1;
}

int CQfFile::OnStringTable(const BYTE* body, DWORD length) {
  std::vector<std::pair<WORD, std::wstring>> wide;
  std::vector<std::pair<WORD, std::string>> ansi;
  if (!ParseStringTable(body, length, header_.unicode, &wide, &ansi)) {
    ReportError(QfErrorNotJobFile, path_, "the string table is damaged");
    return 0;
  }
  // Wide entries are kept 8-bit, at most 23 bytes each.
  for (const auto& entry : wide) ansi.emplace_back(entry.first, WideToAnsiCut(entry.second, 23));
  SetStringTable(ansi);
  return 1;
}

// Replaces the whole table; entries from an earlier string table do not survive.
void CQfFile::SetStringTable(const std::vector<std::pair<WORD, std::string>>& entries) {
  key_table_.Clear();
  for (const auto& entry : entries) key_table_.Set(entry.first, entry.second);
}

int CQfFile::OnNameValues(const BYTE* body, DWORD length) {
  std::vector<std::pair<std::wstring, std::wstring>> wide;
  std::vector<std::pair<std::string, std::string>> ansi;
  if (!ParseNameValues(body, length, header_.unicode, &wide, &ansi)) return 0;
  // Remembers just the first such record, because GetEmbFaceNames starts there and walks forward.
  // 0 stands for none seen.
  if (name_values_offset_ == 0) name_values_offset_ = current_head_;
  // UTF-16 pairs become 8-bit, 128 bytes each at most.
  for (const auto& pair : wide) ansi.emplace_back(WideToAnsiCut(pair.first, 127), WideToAnsiCut(pair.second, 127));
  for (const auto& pair : ansi) {
    if (!OnNameValue(pair.first.c_str(), pair.second.c_str())) return 0;
  }
  return 1;
}

int CQfFile::OnNameValues(QfOpcode* record) {
  const DWORD length = record->codec ? record->decompressed_length : QfStoredLength(*record);
  // Must be set before the call below, which takes name_values_offset_ from it.
  current_head_ = record->head_offset;
  if (!OnNameValues(record->data, length)) {
    char text[96];
    std::snprintf(text, sizeof text, "opcode %d at offset %08lx holds no valid name/value pairs", record->type,
                  record->head_offset);
    ReportError(QfErrorNotJobFile, path_, text);
    return 0;
  }
  return 1;
}

int CQfFile::OnNameValue(const char* name, const char* value) {
  name_values_.Set(name, value);
  return 1;
}

// Builds one block of zero-terminated strings, name then value, closed by an extra zero: the pair
// "AB", "C" gives A B 0 C 0 0, six bytes. It reads the records again from the file, because its
// limit of 31 bytes per string differs from the one used when they were first read.
HGLOBAL CQfFile::GetEmbFaceNames() {
  if (!name_values_offset_ || !IsOpen()) return nullptr;
  std::string strings;
  QfSavedPosition saved;
  SavePosition(&saved);
  int ok = reader_.Seek(name_values_offset_);
  // The records 40 follow one another; the first record of another type ends them.
  while (ok) {
    // The run has to be closed by a record of another type; reaching the end of the file first
    // counts as failure and gives null.
    if (reader_.Tell() >= GetFileSize()) {
      ok = 0;
      break;
    }
    QfOpcode record;
    if (!ReadOpcodeHeader(&record, ReadWhole)) {
      ok = 0;
      break;
    }
    if (record.type != OpNameValues) break;
    const DWORD length = record.codec ? record.decompressed_length : QfStoredLength(record);
    std::vector<std::pair<std::wstring, std::wstring>> wide;
    std::vector<std::pair<std::string, std::string>> ansi;
    // An unparsable record is skipped, not fatal: it was read whole, so the position is already at
    // the next one.
    if (!ParseNameValues(record.data, length, header_.unicode, &wide, &ansi)) continue;
    for (const auto& pair : wide) ansi.emplace_back(WideToAnsiCut(pair.first, 31), WideToAnsiCut(pair.second, 31));
    for (const auto& pair : ansi) {
      for (const std::string& text : {pair.first, pair.second}) {
        strings.append(text, 0, 31);
        strings.push_back('\0');
      }
    }
  }
  RestorePosition(&saved, 1);
  if (!ok) return nullptr;
  strings.push_back('\0');
  base::Global block(GlobalAlloc(GMEM_MOVEABLE, strings.size()));
  void* bytes = block ? GlobalLock(block.get()) : nullptr;
  if (!bytes) {
    ReportInternalError("CQfFile::GetEmbFaceNames could not allocate face names");
    return nullptr;
  }
  std::memcpy(bytes, strings.data(), strings.size());
  GlobalUnlock(block.get());
  // The caller frees the block.
  return block.release();
}

// Turns the record into a table, fills in missing paper and installs the result. The body is
// copied because the framing works on a QfRecord of its own, and the reader's position is put back
// whether or not that succeeded.
int CQfFile::ReadToc(QfOpcode* record) {
  QfRecord copy;
  copy.head = *record;
  const DWORD length = record->codec ? record->decompressed_length : QfStoredLength(*record);
  copy.body.assign(record->data, record->data + length);
  const DWORD back = reader_.Tell();
  QfTocData toc;
  const int ok = reader_.ReadTocRecord(copy, &toc);
  if (!reader_.Seek(back) || !ok) return 0;
  QfToc* t = toc.Get();
  GivePagesPaper(t, toc.old_layout);
  return SetTocTables(&toc.table);
}

// Must go upward through the pages, since InitBlankPageEntry counts on earlier entries having been
// filled. In the old layout, blank pages get new paper even if theirs looks valid.
void CQfFile::GivePagesPaper(QfToc* table, int blanks_too) {
  QfPageEntry* entries = QfTocEntries(table);
  for (DWORD i = 0; i < table->page_count; ++i) {
    if ((blanks_too && entries[i].offset == 0) || !HasPaper(entries[i])) InitBlankPageEntry(table, i);
  }
}

// Looks for the nearest earlier page with paper, then for the first later one, skipping deleted
// pages. If page 0 has paper and 1 and 2 are blank, page 1 copies page 0 and page 2 copies page 1.
// A blank page 0 takes the first later page that has content.
void CQfFile::InitBlankPageEntry(QfToc* table, DWORD index) {
  QfPageEntry* entries = QfTocEntries(table);
  const QfPageEntry* from = nullptr;
  // Earlier blank entries are filled already; later ones are not yet.
  for (DWORD i = index; i-- > 0;) {
    if (!(entries[i].flags & kQfPageDeleted) && HasPaper(entries[i])) {
      from = &entries[i];
      break;
    }
  }
  for (DWORD i = index + 1; !from && i < table->page_count; ++i) {
    if (entries[i].offset != 0 && !(entries[i].flags & kQfPageDeleted) && HasPaper(entries[i])) from = &entries[i];
  }
  QfPageEntry& e = entries[index];
  if (!from) {
    DefaultPaper(table->resolution, &e);
    return;
  }
  e.paper_code = from->paper_code;
  e.orientation = from->orientation;
  e.paper_width = from->paper_width;
  e.paper_length = from->paper_length;
  e.page_rect = from->page_rect;
}

// Checks the table's counts, sizes what depends on them and then takes the table over by swapping,
// which leaves the old one in *table. In a 1000-byte file a count of 500 passes and 501 is
// refused. Nothing is changed in the object when a count is refused.
int CQfFile::SetTocTables(std::vector<BYTE>* table) {
  const QfToc* t = reinterpret_cast<const QfToc*>(table->data());
  const DWORD size = GetFileSize();
  // Every brush, font and path point needs bytes of its own in the file: counts beyond that are
  // not real and must not size anything.
  const char* refused = t->brush_count > size / 2     ? "could not allocate brushes"
                        : t->font_count > size / 2    ? "could not allocate fonts"
                        : t->largest_path > size / 2  ? "could not allocate points for paths"
                                                      : nullptr;
  if (refused) {
    ReportError(QfErrorMemory, refused, "");
    return 0;
  }
  // The longest record is the table's own claim, so the file size caps it; a single record that
  // unpacks to more gets its room when it is read.
  if (!GetOpcodeBuffer(t->longest_record < size ? t->longest_record : size)) return 0;
  brush_capacity_ = t->brush_count;
  font_capacity_ = t->font_count;
  brushes_.clear();
  fonts_.clear();
  current_font_ = -1;
  resources_enumerated_ = 0;
  points_.clear();
  if (t->largest_path != 0) points_.assign(t->largest_path + 2, POINT{});
  // Replaces the limit of 0 set in Open, so compressed bodies can be unpacked from here on.
  reader_.SetUnpackLimit(t->longest_record);
  toc_.swap(*table);
  int rewritten = 0;
  return RecheckDeleted(1, &rewritten);
}

// Brings the table's all-deleted flag into line with its pages, and writes the trailer back if
// that changed it and the file is open for writing. With count 0 the caller must have kept
// deleted_count_ right, as GetNumPages subtracts it.
int CQfFile::RecheckDeleted(int count, int* rewritten) {
  if (rewritten) *rewritten = 0;
  if (toc_.empty()) return 1;
  QfToc* t = reinterpret_cast<QfToc*>(toc_.data());
  const int changed = UpdateAllDeletedFlag(t);
  if (count) {
    deleted_count_ = 0;
    for (DWORD i = 0; i < t->page_count; ++i) {
      if (QfTocEntries(t)[i].flags & kQfPageDeleted) ++deleted_count_;
    }
  }
  if (!changed || !read_write_) return 1;
  // ReadTrailer picks this up after its loop; until then the flag is right in memory only.
  if (reading_trailer_) {
    rewrite_pending_ = 1;
    return 1;
  }
  // Set before the write, so it tells that a rewrite was tried; the return value tells whether it
  // worked.
  if (rewritten) *rewritten = 1;
  return RewriteTrailer();
}

// ---- page-table queries ----

const QfPageEntry* CQfFile::Entry(DWORD n) const {
  // Pages count from 0. Null stands for both no table and a number past the end, and the queries
  // below turn it into a default.
  const QfToc* t = GetToc();
  return t && n < t->page_count ? &QfTocEntries(t)[n] : nullptr;
}

DWORD CQfFile::GetNumPages(int all) const {
  const QfToc* t = GetToc();
  if (!t) return 0;
  return all ? t->page_count : t->page_count - deleted_count_;
}

// A page that does not exist counts as blank, so callers need no separate range check before
// trying to play it.
int CQfFile::IsBlankPage(DWORD n) const {
  const QfPageEntry* e = Entry(n);
  return !e || e->offset == 0;
}

int CQfFile::IsDeletedPage(DWORD n) const {
  const QfPageEntry* e = Entry(n);
  return e && (e->flags & kQfPageDeleted) ? 1 : 0;
}

BYTE CQfFile::GetPageFlags(DWORD n) const {
  const QfPageEntry* e = Entry(n);
  return e ? e->flags : 0;
}

// The default 1 is DMORIENT_PORTRAIT, in the same numbering DefaultPaper stores.
int CQfFile::GetOrientation(DWORD n) const {
  const QfPageEntry* e = Entry(n);
  return e ? e->orientation : 1;
}

// *out is written only for a page in the table; a caller that may pass another number must fill it
// beforehand.
void CQfFile::GetPageRect(DWORD n, RECT* out) const {
  if (const QfPageEntry* e = Entry(n)) SetRect16(e->page_rect, out);
}

void CQfFile::GetPaperRect(DWORD n, RECT* out) const {
  const QfPageEntry* e = Entry(n);
  SetRect(out, 0, 0, e ? e->paper_width : 0, e ? e->paper_length : 0);
}

void CQfFile::GetPageContent(DWORD n, RECT* out) const {
  const QfPageEntry* e = Entry(n);
  if (e) {
    SetRect16(e->content_rect, out);
  } else {
    SetRectEmpty(out);
  }
}

// Returns the paper code and puts the size in *size. A missing page gives 0 by 0 and code 1, which
// is DMPAPER_LETTER.
int CQfFile::GetPaperSize(DWORD n, SIZE* size) const {
  const QfPageEntry* e = Entry(n);
  size->cx = e ? e->paper_width : 0;
  size->cy = e ? e->paper_length : 0;
  return e ? e->paper_code : 1;
}

// index follows the orientation values, 1 for portrait and 2 for landscape; anything else gives an
// empty rectangle.
void CQfFile::GetDocContent(int index, RECT* out) const {
  const QfToc* t = GetToc();
  if (t && index == 1) {
    SetRect16(t->portrait_content, out);
  } else if (t && index == 2) {
    SetRect16(t->landscape_content, out);
  } else {
    SetRectEmpty(out);
  }
}

WORD CQfFile::GetResolution() const { return GetToc() ? GetToc()->resolution : 0; }
DWORD CQfFile::GetNumEmbeddedFonts() const { return GetToc() ? GetToc()->font_file_count : 0; }

// Returns the first character, so the result doubles as a test for a name being there: 0 means
// empty, or no room in the buffer.
char CQfFile::GetAppName(char* buffer, int size) const {
  if (size <= 0) return 0;
  CopyCut(buffer, static_cast<DWORD>(size), app_name_);
  return buffer[0];
}

// ---- other ----

int CQfFile::SetCallback(int index, QfFileCallback function, LPARAM user) {
  if (index != 0 && index != 1) return 0;
  callbacks_[index] = function;
  callback_users_[index] = user;
  return 1;
}

void CQfFile::ClearCallback(int index) {
  if (index == 0 || index == 1) {
    callbacks_[index] = nullptr;
    callback_users_[index] = 0;
  }
}

// Holds one block at a time: a second call replaces the first even under another id, and null or
// empty data just clears it. The old bytes are dropped before the copy, so data must not point
// into the block GetAppData returned.
void CQfFile::SetAppData(DWORD id, const void* data, DWORD length) {
  has_app_data_ = 0;
  app_data_.clear();
  if (!data || length == 0) return;
  const BYTE* p = static_cast<const BYTE*>(data);
  app_data_.assign(p, p + length);
  app_data_id_ = id;
  has_app_data_ = 1;
}

// Lends a pointer into app_data_, valid until the next SetAppData. The outputs are written only
// when the id matches.
int CQfFile::GetAppData(DWORD id, const BYTE** data, DWORD* length) const {
  if (!has_app_data_ || app_data_id_ != id) return 0;
  *data = app_data_.data();
  *length = static_cast<DWORD>(app_data_.size());
  return 1;
}

// ---- containers ----

int CQfPackedFile::Attach(CQfFile* owner) {
  Close();
  owner_ = owner;
  // The path is copied because the owner's own path changes with each member it opens, while
  // errors about extraction should name the container.
  CopyCut(path_, MAX_PATH, owner->GetPath());
  // Once the handle has moved here, the owner can open and close members without closing the
  // container.
  handle_.reset(owner->DetachHandle());
  if (!handle_) return 0;
  count_ = GetPackedJobEntryCount(handle_.get());
  return count_ != 0;
}

// Extracts member n to a file and opens it in the owner, replacing what the owner had open. A
// nonzero extracted makes Open treat that file as temporary and refuse it if it is itself a
// container. The owner must still exist at this point.
int CQfPackedFile::OpenMember(DWORD n, int read_write, int extracted) {
  if (!handle_ || !owner_ || n >= count_) return 0;
  char member[MAX_PATH] = {};
  if (!ExtractPackedJobEntry(handle_.get(), n, member, nullptr)) {
    owner_->ReportError(QfErrorNotJobFile, path_, "could not extract file");
    return 0;
  }
  return owner_->Open(member, read_write, extracted, nullptr);
}

// With the handle gone, OpenMember refuses until the next Attach.
void CQfPackedFile::Close() {
  handle_.reset();
  count_ = 0;
}
