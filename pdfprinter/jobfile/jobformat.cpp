/*
 * Parses and writes the job file's framing: a signature, a header record, body records, then a
 * trailer that holds the page table. The parsing and encoding functions work on bytes in memory,
 * while QfJobFileReader and QfJobFileWriter add file access and share one idea of position_, the
 * offset of the next record. Reading goes from ReadHead through CheckBody to the body, and the
 * trailer is found from the file's last four bytes. Older page tables are converted into the
 * format 5 layout, so callers see a single form. A writer must be used in order: Create, records,
 * trailer records, Finish, Close.
 */
#include "jobfile/jobformat.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "base/byte_cursor.h"
#include "common/msgbox.h"
#include "codec/codec.h"
#include "codec/zstream.h"

namespace {

// Copied rather than cast, because rectangles lie at odd offsets in some bodies, such as 3 and 11
// in an old page start.
Rect16 GetRect16(const BYTE* p) {
  Rect16 r;
  std::memcpy(&r, p, sizeof r);
  return r;
}

// a + b <= limit, without overflow.
bool FitsWithin(DWORD a, DWORD b, DWORD limit) { return a <= limit && b <= limit - a; }

}  // namespace

// ---- colours ----

QfColorKind GetQfColorKind(QfColor color) {
  // The stock bit is tested first, so a colour with both bits set counts as a stock colour.
  if (color & kQfStockColor) return QfColorStock;
  if (color & kQfRgbColor) return QfColorRgb;
  return QfColorBrush;
}

// An index above 4 yields 0, the same value as black at index 4; has_colour is what tells the two
// apart, and it may be null.
COLORREF QfStockColorRgb(DWORD index, int* has_colour) {
  static const COLORREF kStock[] = {0xFFFFFF, 0xC0C0C0, 0x808080, 0x404040, 0x000000};
  const bool known = index < 5;
  if (has_colour) *has_colour = known;
  return known ? kStock[index] : 0;
}

// ---- header ----

int ParseHeaderBody(const BYTE* body, DWORD length, QfHeader* out) {
  *out = QfHeader();
  // Four bytes are enough for the file word; the driver version is taken only when two more
  // follow, and otherwise keeps its default.
  if (length <= 3) return 0;
  out->file_word = LoadU32LE(body);
  out->version = out->file_word & kQfVersionMask;
  out->flags = static_cast<BYTE>(out->file_word >> 24);
  out->unicode = (out->file_word & kQfUnicodeFlag) != 0;
  if (length > 5) out->driver_version = LoadU16LE(body + 4);
  return 1;
}

// The counterpart of ParseHeaderBody: four bytes of file word and two of driver version, low byte
// first.
std::vector<BYTE> BuildHeaderBody(DWORD file_word, WORD driver_version) {
  std::vector<BYTE> body(6);
  StoreU32LE(body.data(), file_word);
  body[4] = static_cast<BYTE>(driver_version);
  body[5] = static_cast<BYTE>(driver_version >> 8);
  return body;
}

// ---- record heads ----

DWORD ParseRecordHead(const BYTE* d, DWORD available, DWORD file_version, DWORD head_offset, QfOpcode* out) {
  *out = QfOpcode();
  // Each 0 returned here means the head is cut off or its body offset would overflow; otherwise
  // the result is the head's size. The second byte is the length itself up to 253, while 254 and
  // 255 announce a wider field.
  if (available < 2) return 0;
  DWORD pos = 2;
  DWORD length = d[1];
  BYTE codec = 0;
  DWORD unpacked = 0;
  // For example, the bytes 254, 0x2C, 0x01 give a length of 300 and a head of 4 bytes.
  if (d[1] == 254) {
    if (available < pos + 2) return 0;
    length = LoadU16LE(d + pos);
    pos += 2;
  } else if (d[1] == 255) {
    // The long form grows with the version: 6 bytes without a codec byte, 7 with one, and 11 when
    // a compressed body also states its unpacked length.
    if (file_version >= kQfVersionCodecByte) {
      if (available < pos + 1) return 0;
      codec = d[pos++];
    }
    if (available < pos + 4) return 0;
    length = LoadU32LE(d + pos);
    pos += 4;
    if (file_version >= kQfVersionUnpackedLength && codec != 0) {
      if (available < pos + 4) return 0;
      unpacked = LoadU32LE(d + pos);
      pos += 4;
    }
  }
  // A JPEG record may declare length 0; its body is then taken to be just the blit head, so the
  // image data behind it is not counted in the length.
  if (d[0] == OpJpeg && length == 0) length = kQfBlitHeadSize;
  if (!FitsWithin(head_offset, pos, 0xFFFFFFFF)) return 0;
  out->type = d[0];
  out->head_offset = head_offset;
  out->body_offset = head_offset + pos;
  out->bytes_unread = length;
  out->codec = codec;
  out->decompressed_length = unpacked;
  return pos;
}

// Picks the shortest form that ParseRecordHead reads back: 253 bytes take a 2-byte head, 254 to
// 65535 a 4-byte one, and anything longer or compressed the long form. Returns 0 when the version
// has no place for a codec. The size of a compressed head does not depend on stored_length, which
// WriteRecord relies on when it patches the head.
DWORD EncodeRecordHead(BYTE out[kQfMaxHeadSize], BYTE type, DWORD stored_length, int codec,
                       DWORD decompressed_length, DWORD file_version) {
  out[0] = type;
  if (codec == 0 && stored_length <= 253) {
    out[1] = static_cast<BYTE>(stored_length);
    return 2;
  }
  if (codec == 0 && stored_length <= 0xFFFF) {
    out[1] = 254;
    out[2] = static_cast<BYTE>(stored_length);
    out[3] = static_cast<BYTE>(stored_length >> 8);
    return 4;
  }
  if (codec != 0 && file_version < kQfVersionCodecByte) return 0;
  DWORD pos = 1;
  out[pos++] = 255;
  if (file_version >= kQfVersionCodecByte) out[pos++] = static_cast<BYTE>(codec);
  StoreU32LE(out + pos, stored_length);
  pos += 4;
  if (codec != 0 && file_version >= kQfVersionUnpackedLength) {
    StoreU32LE(out + pos, decompressed_length);
    pos += 4;
  }
  return pos;
}

// ---- page table ----

DWORD QfTocSize(DWORD page_count) {
  // 0 stands for a count whose table would not fit 32 bits; a real table is at least one QfToc
  // long, so the value is free for that.
  if (page_count > (0xFFFFFFFF - sizeof(QfToc)) / sizeof(QfPageEntry)) return 0;
  return sizeof(QfToc) + page_count * sizeof(QfPageEntry);
}

// Turns a page table of any known layout into a format 5 table in out. On failure, description
// names the reason; ReadTocRecord compares its text, so the wording must stay the same in both
// places.
int ParseTocBody(const BYTE* body, DWORD length, DWORD file_version, QfTocData* out, const char** description) {
  *out = QfTocData();
  *description = "unsupported TOC format";
  // Where an older layout keeps its fields. The run of u32 values is copied as a block to
  // first_target, since their order matches that of QfToc.
  struct OldLayout {
    DWORD counts_at;     // first of the u32 values that become offsets 6.. or 10..
    DWORD first_target;  // QfToc offset of the first of them
    DWORD count_values;  // how many u32 values
    DWORD flags_at;      // 0: none
    DWORD rects_at;
    int one_rect;        // one rectangle for both orientations
    DWORD docstart_at;
    DWORD page_count_at;
    DWORD entries_at;
    DWORD entry_size;
  };
  OldLayout layout{};
  if (file_version < kQfVersionTocFormat) {
    // This layout has no longest-record value: its five counts go to offset 10 and the field at
    // offset 6 stays zero.
    layout = {0, 10, 5, 0, 20, 1, 36, 40, 44, 20};
  } else {
    if (length < 2) return 0;
    switch (LoadU16LE(body)) {
      case 5: {
        if (length < sizeof(QfToc)) {
          *description = "the page table does not match its record";
          return 0;
        }
        const DWORD count = LoadU32LE(body + 48);
        const DWORD size = QfTocSize(count);
        // Format 5 must match its length exactly, because the body is copied whole and then used
        // as a QfToc with its entries behind it.
        if (size == 0 || size != length) {
          *description = "the page table does not match its record";
          return 0;
        }
        if (LoadU32LE(body + 6) > kQfMaxBodySize) {
          *description = "the page table's longest record is too long";
          return 0;
        }
        out->table.assign(body, body + length);
        return 1;
      }
      // With format 2, six u32 values at 2 end at 26, where two rectangles of 8 bytes follow; the
      // table's start offset is at 50, the page count at 54 and the entries from 58. Formats 3 and
      // 4 shift all this by 4 for the flags, and format 4 adds a flag byte to each entry.
      case 2: layout = {2, 6, 6, 0, 26, 0, 50, 54, 58, 20}; break;
      case 3: layout = {6, 6, 6, 2, 30, 0, 54, 58, 62, 20}; break;
      case 4: layout = {6, 6, 6, 2, 30, 0, 54, 58, 62, 21}; break;
      default: return 0;
    }
  }
  *description = "the page table does not match its record";
  if (length < layout.entries_at) return 0;
  const DWORD count = LoadU32LE(body + layout.page_count_at);
  // Dividing the room left keeps a large count from overflowing a product. A format 2 body of 98
  // bytes holds (98 - 58) / 20 = 2 entries at most; spare bytes after the entries are accepted.
  if (count > (length - layout.entries_at) / layout.entry_size) return 0;
  const DWORD size = QfTocSize(count);
  if (size == 0) return 0;
  // Zero-filled, so fields the old layouts lack read as 0. ReadTocRecord later fills in the
  // resolution and the paper fields from the records themselves.
  out->table.assign(size, 0);
  out->old_layout = 1;
  out->docstart_offset = LoadU32LE(body + layout.docstart_at);
  QfToc* toc = out->Get();
  BYTE* raw = out->table.data();
  toc->format = 5;
  if (layout.flags_at) toc->flags = LoadU32LE(body + layout.flags_at);
  std::memcpy(raw + layout.first_target, body + layout.counts_at, 4 * layout.count_values);
  if (toc->longest_record > kQfMaxBodySize) {
    *description = "the page table's longest record is too long";
    return 0;
  }
  toc->portrait_content = GetRect16(body + layout.rects_at);
  toc->landscape_content = GetRect16(body + layout.rects_at + (layout.one_rect ? 0 : 8));
  toc->page_count = count;
  QfPageEntry* entries = QfTocEntries(toc);
  for (DWORD i = 0; i < count; ++i) {
    const BYTE* e = body + layout.entries_at + i * layout.entry_size;
    entries[i].offset = LoadU32LE(e);
    entries[i].content_rect = GetRect16(e + 4);
    if (layout.entry_size == 21) entries[i].flags = e[20];
  }
  return 1;
}

// Old files keep the paper data in the page-start record instead of the table: code at 0,
// orientation at 2, paper rectangle at 3, page rectangle at 11, 19 bytes in all. A paper of {0, 0,
// 2480, 3508} gives a width of 2480 and a length of 3508.
int ApplyOldPageStart(const BYTE* body, DWORD length, QfPageEntry* entry) {
  if (length < 19) return 0;
  entry->paper_code = static_cast<std::int16_t>(LoadU16LE(body));
  entry->orientation = body[2];
  const Rect16 paper = GetRect16(body + 3);
  entry->paper_width = static_cast<std::int16_t>(paper.right - paper.left);
  entry->paper_length = static_cast<std::int16_t>(paper.bottom - paper.top);
  entry->page_rect = GetRect16(body + 11);
  return 1;
}

// The flag is set first and cleared at the first page that is not deleted, so a table without
// pages counts as all deleted. The result says whether the flags changed, not whether the flag is
// set.
int UpdateAllDeletedFlag(QfToc* toc) {
  const DWORD before = toc->flags;
  toc->flags |= kQfTocAllDeleted;
  const QfPageEntry* entries = QfTocEntries(toc);
  for (DWORD i = 0; i < toc->page_count; ++i) {
    if (!(entries[i].flags & kQfPageDeleted)) {
      toc->flags &= ~kQfTocAllDeleted;
      break;
    }
  }
  return toc->flags != before;
}

// ---- error reports ----

void ReportQfFileError(int code, const char* description, const char* system_text, DWORD offset) {
  ReportQfError(QfFileError(code, description, system_text, offset));
}

// Null texts become empty strings here, so callers may pass null for either one.
QfError QfFileError(int code, const char* description, const char* system_text, DWORD offset) {
  QfError error;
  error.code = QfErrorCode::kJobFile;
  error.number = code;
  error.offset = offset;
  error.detail = description ? description : "";
  error.system_text = system_text ? system_text : "";
  return error;
}

// ---- reading ----

QfJobFileReader::QfJobFileReader() = default;
QfJobFileReader::~QfJobFileReader() { Close(); }

// Only a handle from Open is held by opened_ and released here; one given to Attach is merely
// forgotten, and closing it stays with the caller.
void QfJobFileReader::Close() {
  opened_.reset();
  handle_ = INVALID_HANDLE_VALUE;
  size_ = position_ = first_record_ = 0;
  window_length_ = 0;
  header_ = QfHeader();
}

// Always returns 0, so callers can report and fail in one statement. The error carries position_
// as its offset, which is why methods move position_ only at chosen points. A sink, when set,
// replaces the general report.
int QfJobFileReader::Fail(int code, const char* description, const char* system_text) {
  if (quiet_) return 0;
  const QfError error = QfFileError(code, description, system_text, position_);
  if (sink_) {
    sink_(sink_user_, error);
  } else {
    ReportQfError(error);
  }
  return 0;
}

int QfJobFileReader::Open(const char* path) {
  Close();
  HANDLE h = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    QfError error;
    error.code = QfErrorCode::kCannotOpen;
    error.file = path;
    error.system_text = GetLastErrorTextPlain();
    ReportQfError(error);
    return 0;
  }
  opened_.reset(h);
  handle_ = h;
  path_ = path;
  return Start();
}

int QfJobFileReader::Attach(HANDLE handle, const char* path) {
  Close();
  handle_ = handle;
  path_ = path ? path : "";
  return Start();
}

int QfJobFileReader::Start() {
  DWORD high = 0;
  size_ = ::GetFileSize(handle_, &high);
  // INVALID_FILE_SIZE can also be the low half of a real size, so the last error decides. Offsets
  // are 32 bits wide throughout, hence a nonzero high half is refused.
  if ((size_ == INVALID_FILE_SIZE && GetLastError() != NO_ERROR) || high != 0) {
    return Fail(QfErrorPosition, path_.c_str(), GetLastErrorTextPlain());
  }
  // Success with first_record_ still 0; ReadTrailer takes that as a file without a trailer.
  if (size_ == 0) return 1;  // an empty job that holds nothing
  BYTE signature[4];
  if (size_ < 4 || !ReadAt(0, signature, 4) || LoadU32LE(signature) != kQfSignature) {
    return Fail(QfErrorNotJobFile, path_.c_str(), "the file signature is incorrect");
  }
  // The header's framing does not depend on the version it declares: its body is short.
  QfRecord header;
  position_ = 4;
  // Silenced so that a bad header gives one report, the version message below, instead of
  // ReadRecord's own followed by it.
  quiet_ = 1;
  const int read = ReadRecord(&header);
  quiet_ = 0;
  if (!read || header.head.type != OpHeader || !ParseHeaderBody(header.body.data(),
                                                                               static_cast<DWORD>(header.body.size()),
                                                                               &header_)) {
    header_ = QfHeader();
    return Fail(QfErrorNotJobFile, path_.c_str(), "missing or incorrect version number");
  }
  first_record_ = position_;
  return 1;
}

// Leaves position_ alone. Small reads are served from the window and may refill it; larger ones go
// straight into the caller's buffer and leave the window as it is.
int QfJobFileReader::ReadAt(DWORD offset, void* buffer, DWORD n) {
  if (!FitsWithin(offset, n, size_)) return Fail(QfErrorRead, path_.c_str(), "");
  if (n <= kWindowSize / 2) {
    const BYTE* bytes = View(offset, n);
    if (!bytes) return 0;
    std::memcpy(buffer, bytes, n);
    return 1;
  }
  if (SetFilePointer(handle_, static_cast<LONG>(offset), nullptr, FILE_BEGIN) == INVALID_SET_FILE_POINTER &&
      GetLastError() != NO_ERROR) {
    return Fail(QfErrorPosition, path_.c_str(), GetLastErrorTextPlain());
  }
  DWORD got = 0;
  if (!ReadFile(handle_, buffer, n, &got, nullptr) || got != n) {
    return Fail(QfErrorRead, path_.c_str(), GetLastErrorTextPlain());
  }
  return 1;
}

// Returns a pointer into the window, good only until the next View, ReadAt or Read that refills
// it, so its bytes must be used or copied first. The request may be at most kWindowSize bytes.
const BYTE* QfJobFileReader::View(DWORD offset, DWORD n) {
  if (!FitsWithin(offset, n, size_) || n > kWindowSize) {
    Fail(QfErrorRead, path_.c_str(), "");
    return nullptr;
  }
  // Compared by subtraction so that no sum can wrap. With a window of 100 bytes from 1000, a
  // request for 20 bytes at 1070 is a hit, since 20 <= 100 - 70, but one for 40 is not.
  if (offset >= window_start_ && offset - window_start_ <= window_length_ &&
      n <= window_length_ - (offset - window_start_)) {
    return window_.data() + (offset - window_start_);
  }
  // Emptied before the read, so a failure halfway cannot leave new bytes passing for the old
  // range.
  window_length_ = 0;
  if (window_.size() < kWindowSize) window_.resize(kWindowSize);
  const DWORD length = size_ - offset < kWindowSize ? size_ - offset : kWindowSize;
  if (SetFilePointer(handle_, static_cast<LONG>(offset), nullptr, FILE_BEGIN) == INVALID_SET_FILE_POINTER &&
      GetLastError() != NO_ERROR) {
    Fail(QfErrorPosition, path_.c_str(), GetLastErrorTextPlain());
    return nullptr;
  }
  DWORD got = 0;
  // Fewer bytes than asked for will do as long as the caller's n are among them; the window then
  // covers just what arrived.
  if (!ReadFile(handle_, window_.data(), length, &got, nullptr) || got < n) {
    Fail(QfErrorRead, path_.c_str(), GetLastErrorTextPlain());
    return nullptr;
  }
  window_start_ = offset;
  window_length_ = got;
  return window_.data();
}

int QfJobFileReader::Read(void* buffer, DWORD n) {
  if (!ReadAt(position_, buffer, n)) return 0;
  position_ += n;
  return 1;
}

int QfJobFileReader::ReadRecordAt(DWORD offset, QfRecord* record, int head_only) {
  return Seek(offset) && ReadRecord(record, head_only);
}

// Parses the head at position_ and checks that its body can be read. position_ moves to the body
// only on success, so a failure is reported at the head's own offset.
int QfJobFileReader::ReadHead(QfOpcode* op, DWORD* head_size) {
  *head_size = 0;
  if (position_ >= size_ || size_ - position_ < 2) return Fail(QfErrorRead, path_.c_str(), "");
  // The head is parsed where it lies in the window: playback reads one per record.
  const DWORD available = size_ - position_ < kQfMaxHeadSize ? size_ - position_ : kQfMaxHeadSize;
  const BYTE* head = View(position_, available);
  if (!head) return 0;
  *head_size = ParseRecordHead(head, available, header_.version, position_, op);
  if (*head_size == 0) return Fail(QfErrorRead, path_.c_str(), "");
  if (!CheckBody(*op)) return 0;
  position_ = op->body_offset;
  return 1;
}

// Reads the record at position_ and steps to the one after it. With head_only the body is skipped
// but has still been checked, so walking over heads also finds lengths that leave the file.
int QfJobFileReader::ReadRecord(QfRecord* record, int head_only) {
  *record = QfRecord();
  QfOpcode& op = record->head;
  if (!ReadHead(&op, &record->head_size)) return 0;
  const DWORD stored = op.bytes_unread;
  // Moved before the body is read, because the reads below go by op.body_offset and do not depend
  // on position_.
  position_ = op.body_offset + stored;
  if (head_only) return 1;
  if (op.codec == 0) {
    record->body.resize(stored);
    if (stored && !ReadAt(op.body_offset, record->body.data(), stored)) return 0;
    op.bytes_read = stored;
    op.bytes_unread = 0;
    op.data = record->body.data();
    return 1;
  }
  // One byte more than declared shows a body that unpacks too long. The scratch block is kept
  // for the next body and never filled beforehand: a damaged head may declare a large length.
  const DWORD unpacked = UnpackedLength(op);
  if (unpack_size_ < unpacked + 1) {
    unpack_.reset(new (std::nothrow) BYTE[unpacked + 1]);
    unpack_size_ = unpack_ ? unpacked + 1 : 0;
  }
  if (!unpack_) {
    char where[96];
    std::snprintf(where, sizeof where, "could not allocate opcode data buffer of %lu bytes",
                  static_cast<unsigned long>(unpacked + 1));
    return Fail(QfErrorMemory, where);
  }
  DWORD got = 0;
  if (!Unpack(op, unpack_.get(), &got)) return 0;
  record->body.assign(unpack_.get(), unpack_.get() + got);
  op.bytes_read = stored;
  op.bytes_unread = 0;
  // The real length replaces the head's value, which older versions leave at 0.
  op.decompressed_length = got;
  op.data = record->body.data();
  return 1;
}

// The result is exact from the version that stores the length, and an upper bound before it;
// Unpack therefore demands an exact match only from the newer files.
DWORD QfJobFileReader::UnpackedLength(const QfOpcode& op) const {
  // Files before version 10 do not say how long a compressed body unpacks; the page table's
  // longest record bounds it there.
  if (op.codec == 0) return QfStoredLength(op);
  return header_.version >= kQfVersionUnpackedLength ? op.decompressed_length : unpack_limit_;
}

// The gate before any body is read or allocated for. Unpack uses the codec it finds without
// testing for null, so the check for an unknown codec must come before it.
int QfJobFileReader::CheckBody(const QfOpcode& op) {
  const DWORD stored = QfStoredLength(op);
  char where[96];
  if (!FitsWithin(op.body_offset, stored, size_)) {
    std::snprintf(where, sizeof where, "opcode %d at offset %08lx reaches beyond the end of the file", op.type,
                  op.head_offset);
    return Fail(QfErrorRead, path_.c_str(), where);
  }
  if (op.codec != 0 && !CodecList.Find(op.codec)) {
    std::snprintf(where, sizeof where, "opcode %d at offset %08lx has the unknown codec %d", op.type,
                  op.head_offset, op.codec);
    return Fail(QfErrorNotJobFile, path_.c_str(), where);
  }
  // A limit of 0 means none is set yet, so there is nothing to hold a compressed body's size
  // against.
  if (op.codec != 0 && unpack_limit_ == 0) {
    std::snprintf(where, sizeof where, "opcode %d at offset %08lx is compressed before the page table", op.type,
                  op.head_offset);
    return Fail(QfErrorNotJobFile, path_.c_str(), where);
  }
  const DWORD unpacked = UnpackedLength(op);
  if (stored > kQfMaxBodySize || unpacked > kQfMaxBodySize || (op.codec != 0 && unpacked > unpack_limit_)) {
    std::snprintf(where, sizeof where, "could not allocate opcode data buffer of %lu bytes",
                  static_cast<unsigned long>(stored > unpacked ? stored : unpacked));
    return Fail(QfErrorMemory, where);
  }
  return 1;
}

// out must have room for one byte more than UnpackedLength. With a declared 300, a body that runs
// on fills 301 bytes and is refused by the test on got; without the spare byte it would look
// complete.
int QfJobFileReader::Unpack(const QfOpcode& op, BYTE* out, DWORD* got) {
  const DWORD stored = QfStoredLength(op);
  const DWORD unpacked = UnpackedLength(op);
  *got = 0;
  // Bodies that fit the window are unpacked from it, without a read of their own.
  CCodec* codec = CodecList.Find(op.codec);
  int ok = 0;
  if (stored <= kWindowSize / 2 && codec->UnpacksMemory()) {
    const BYTE* bytes = View(op.body_offset, stored);
    if (!bytes) return 0;
    // Made at the first body unpacked from the window and kept for later ones.
    if (!inflater_) inflater_.reset(new (std::nothrow) ZInflater);
    ok = codec->DecompressMemory(bytes, stored, out, unpacked + 1, got, inflater_.get());
  } else {
    ok = CodecList.DecompressBuffer(op.codec, handle_, op.body_offset, stored, out, unpacked + 1, got);
  }
  if (!ok || *got > unpacked || (header_.version >= kQfVersionUnpackedLength && *got != unpacked)) {
    char where[96];
    std::snprintf(where, sizeof where, "opcode %d at offset %08lx does not unpack to its length", op.type,
                  op.head_offset);
    return Fail(QfErrorNotJobFile, path_.c_str(), where);
  }
  return 1;
}

// For callers that already hold a parsed head and bring their own buffer. It takes compressed
// bodies only, needs the spare byte in room, and leaves position_ behind the body on success.
int QfJobFileReader::UnpackBody(const QfOpcode& op, BYTE* out, DWORD room, DWORD* got) {
  *got = 0;
  if (!CheckBody(op)) return 0;
  if (op.codec == 0 || room < UnpackedLength(op) + 1) return Fail(QfErrorRead, path_.c_str(), "");
  if (!Unpack(op, out, got)) return 0;
  position_ = op.body_offset + QfStoredLength(op);
  return 1;
}

// Returns the trailer's records in file order. The last four bytes lead to them in each version:
// to the trailer's start in newer files, to its last record in older ones. It moves position_, so
// a caller reading records in sequence must seek again afterwards.
int QfJobFileReader::ReadTrailer(std::vector<QfRecord>* records) {
  records->clear();
  if (size_ < first_record_ + 4 || first_record_ == 0) {
    return Fail(QfErrorNotJobFile, path_.c_str(), "the file has no trailer");
  }
  BYTE last[4];
  if (!ReadAt(size_ - 4, last, 4)) return 0;
  DWORD t = LoadU32LE(last);
  if (t == kQfNoTrailer) return Fail(QfErrorNotJobFile, path_.c_str(), "the file has no valid trailer");
  const DWORD final_u32 = size_ - 4;
  const DWORD version = header_.version;
  if (version >= kQfVersionTrailerStart) {
    if (t < first_record_ || t > final_u32) return Fail(QfErrorNotJobFile, path_.c_str(), "the trailer is damaged");
    DWORD pos = t;
    for (;;) {
      // Versions 9 and 10 end either with the bare start offset or, as the job-file class's
      // trailer rewrite of other writers leaves them, with record 38 around it.
      if (version < kQfVersionTrailerEnd && pos == final_u32) return 1;
      QfRecord record;
      if (!ReadRecordAt(pos, &record)) return 0;
      const DWORD end = position_;
      if (record.head.type == OpTrailerEnd) {
        // Its body is the file's last four bytes: the trailer's start.
        if (end != size_ || record.body.size() != 4 || LoadU32LE(record.body.data()) != t) {
          return Fail(QfErrorNotJobFile, path_.c_str(), "the trailer is damaged");
        }
        return 1;
      }
      // An ordinary record may end right at the last four bytes but not run into them. Each one
      // moves pos forward by at least its head, so the walk ends.
      if (end > final_u32) return Fail(QfErrorNotJobFile, path_.c_str(), "the trailer is damaged");
      records->push_back(std::move(record));
      pos = end;
    }
  }
  // The back chain: each record is preceded by the offset of the one before it (0 before the
  // first); offsets must fall strictly, so a loop cannot be built.
  DWORD limit = final_u32;  // where the record at t must end
  std::vector<QfRecord> reversed;
  // Say the last u32, at 1038, holds 1028. The record there must end at 1038; the u32 at 1024 then
  // gives 1004, whose record must end at 1024; the u32 at 1000 is 0 and ends the chain.
  while (t != 0) {
    if (t < first_record_ + 4 || t >= limit) return Fail(QfErrorNotJobFile, path_.c_str(), "the trailer is damaged");
    QfRecord record;
    if (!ReadRecordAt(t, &record)) return 0;
    if (position_ != limit) return Fail(QfErrorNotJobFile, path_.c_str(), "the trailer is damaged");
    reversed.push_back(std::move(record));
    BYTE before[4];
    if (!ReadAt(t - 4, before, 4)) return 0;
    limit = t - 4;
    t = LoadU32LE(before);
  }
  // The chain was followed from the back, so the order is turned round to match the newer form.
  records->assign(std::make_move_iterator(reversed.rbegin()), std::make_move_iterator(reversed.rend()));
  return 1;
}

int QfJobFileReader::ReadToc(QfTocData* toc) {
  std::vector<QfRecord> trailer;
  if (!ReadTrailer(&trailer)) return 0;
  for (const QfRecord& record : trailer) {
    if (record.head.type == OpToc) return ReadTocRecord(record, toc);
  }
  return Fail(QfErrorNotJobFile, path_.c_str(), "the trailer holds no page table");
}

// A format 5 table is complete in itself. An older one also needs the document-start record for
// the resolution and each page-start record for the paper, so damage there makes the table fail
// too.
int QfJobFileReader::ReadTocRecord(const QfRecord& record, QfTocData* toc) {
  const char* description = "";
  if (!ParseTocBody(record.body.data(), static_cast<DWORD>(record.body.size()), header_.version, toc,
                    &description)) {
    return Fail(description == std::string("unsupported TOC format") ? QfErrorMemory : QfErrorNotJobFile,
                description);
  }
  if (!toc->old_layout) return 1;
  QfRecord doc_start;
  if (!ReadRecordAt(toc->docstart_offset, &doc_start) || doc_start.head.type != OpDocStart ||
      doc_start.body.size() < 2) {
    return Fail(QfErrorNotJobFile, path_.c_str(), "the page table does not match its records");
  }
  toc->Get()->resolution = LoadU16LE(doc_start.body.data());
  QfPageEntry* entries = QfTocEntries(toc->Get());
  for (DWORD i = 0; i < toc->Get()->page_count; ++i) {
    // Offset 0 marks a blank page, which has no page-start record; its paper fields stay zero.
    if (entries[i].offset == 0) continue;
    QfRecord start;
    if (!ReadRecordAt(entries[i].offset, &start) || start.head.type != OpPageStart ||
        !ApplyOldPageStart(start.body.data(), static_cast<DWORD>(start.body.size()), &entries[i])) {
      return Fail(QfErrorNotJobFile, path_.c_str(), "the page table does not match its records");
    }
  }
  return 1;
}

// ---- writing ----

QfJobFileWriter::~QfJobFileWriter() { Close(); }

int QfJobFileWriter::Close() {
  if (!handle_) return 1;
  // The close's own answer is the last word on whether the file was written, so it is asked here.
  return ::CloseHandle(handle_.release());
}

// Appends at the file pointer, which must therefore equal position_ on entry; position_ grows only
// after a complete write.
int QfJobFileWriter::WriteRaw(const void* data, DWORD n) {
  DWORD written = 0;
  if (n && (!WriteFile(handle_.get(), data, n, &written, nullptr) || written != n)) return 0;
  position_ += n;
  return 1;
}

// Closes a file still open, then replaces whatever is at path. The version in file_word is kept,
// since it decides the form of the heads and of the trailer.
int QfJobFileWriter::Create(const char* path, DWORD file_word, WORD driver_version) {
  Close();
  handle_.reset(CreateFileA(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!handle_) return 0;
  version_ = file_word & kQfVersionMask;
  position_ = trailer_start_ = last_trailer_record_ = 0;
  in_trailer_ = 0;
  BYTE signature[4];
  StoreU32LE(signature, kQfSignature);
  const std::vector<BYTE> header = BuildHeaderBody(file_word, driver_version);
  return WriteRaw(signature, 4) && WriteRecord(OpHeader, header.data(), static_cast<DWORD>(header.size()));
}

// Appends one record; offset, if given, receives the place of its head, which is what page tables
// and the trailer chain store.
int QfJobFileWriter::WriteRecord(BYTE type, const void* body, DWORD length, int codec, DWORD* offset) {
  if (!handle_) return 0;
  const HANDLE file = handle_.get();
  if (offset) *offset = position_;
  BYTE head[kQfMaxHeadSize];
  if (codec == 0) {
    const DWORD head_size = EncodeRecordHead(head, type, length, 0, 0, version_);
    return WriteRaw(head, head_size) && WriteRaw(body, length);
  }
  // The compressed size is known only afterwards: a head of the final size first, patched then.
  const DWORD head_at = position_;
  // The stored length is 0 for now. A codec forces the long form, so the final head has the same
  // size and can be written over this one.
  const DWORD head_size = EncodeRecordHead(head, type, 0, codec, length, version_);
  if (head_size == 0 || !WriteRaw(head, head_size)) return 0;
  if (!CodecList.CompressBuffer(codec, body, length, file, nullptr)) return 0;
  // The codec writes through the handle itself, so the end comes from the file pointer. With the
  // head at 1000, 11 bytes long, and the end at 1511, the stored length is 500.
  const DWORD end = SetFilePointer(file, 0, nullptr, FILE_CURRENT);
  if (end == INVALID_SET_FILE_POINTER) return 0;
  EncodeRecordHead(head, type, end - head_at - head_size, codec, length, version_);
  position_ = end;
  DWORD written = 0;
  // After patching the head the pointer must return to the end, or the next record would overwrite
  // this body.
  return SetFilePointer(file, static_cast<LONG>(head_at), nullptr, FILE_BEGIN) == head_at &&
         WriteFile(file, head, head_size, &written, nullptr) && written == head_size &&
         SetFilePointer(file, static_cast<LONG>(end), nullptr, FILE_BEGIN) == end;
}

// Old versions get a 0 before the first trailer record and each record's offset after it, which
// forms the back chain ReadTrailer follows. Newer ones need only trailer_start_, written by
// Finish.
int QfJobFileWriter::WriteTrailerRecord(BYTE type, const void* body, DWORD length) {
  BYTE value[4];
  if (!in_trailer_) {
    in_trailer_ = 1;
    trailer_start_ = position_;
    if (version_ < kQfVersionTrailerStart) {
      StoreU32LE(value, 0);
      if (!WriteRaw(value, 4)) return 0;
    }
  }
  DWORD at = 0;
  if (!WriteRecord(type, body, length, 0, &at)) return 0;
  last_trailer_record_ = at;
  if (version_ >= kQfVersionTrailerStart) return 1;
  StoreU32LE(value, at);
  return WriteRaw(value, 4);
}

// Call once, after the last trailer record. Without any such record it still writes a valid empty
// trailer: a lone 0 in old versions, the trailer's own start in newer ones.
int QfJobFileWriter::Finish() {
  if (!in_trailer_) {
    trailer_start_ = position_;
    in_trailer_ = 1;
    if (version_ < kQfVersionTrailerStart) {
      BYTE zero[4] = {};
      return WriteRaw(zero, 4);
    }
  }
  if (version_ < kQfVersionTrailerStart) return 1;  // the last u32 is already the last record's offset
  BYTE value[4];
  StoreU32LE(value, trailer_start_);
  // The start offset is the body of this record, so it still forms the file's last four bytes,
  // where ReadTrailer looks for it.
  if (version_ >= kQfVersionTrailerEnd) return WriteRecord(OpTrailerEnd, value, 4);
  return WriteRaw(value, 4);
}

// ---- packed containers ----

namespace {

int ReadHandleAt(HANDLE handle, DWORD offset, void* buffer, DWORD n) {
  if (SetFilePointer(handle, static_cast<LONG>(offset), nullptr, FILE_BEGIN) == INVALID_SET_FILE_POINTER &&
      GetLastError() != NO_ERROR) {
    return 0;
  }
  DWORD got = 0;
  return ReadFile(handle, buffer, n, &got, nullptr) && got == n;
}

}  // namespace

// Reads the directory behind a 12-byte head with the kind at 4 and the entry count at 8. An
// unknown kind is not a failure: it returns 1 with no entries, so callers must look at kind.
int ReadPackedDirectory(HANDLE handle, DWORD* kind, std::vector<QfPackedEntry>* entries) {
  entries->clear();
  *kind = 0;
  DWORD high = 0;
  const DWORD size = GetFileSize(handle, &high);
  if ((size == INVALID_FILE_SIZE && GetLastError() != NO_ERROR) || high != 0 || size < 12) return 0;
  BYTE head[12];
  if (!ReadHandleAt(handle, 0, head, 12)) return 0;
  *kind = LoadU32LE(head + 4);
  if (*kind != 1 && *kind != 2) return 1;
  const DWORD count = LoadU32LE(head + 8);
  const DWORD entry_size = *kind == 1 ? 8 : 16;
  // Checked before the products below, which then cannot overflow. A file of 60 bytes of kind 2
  // has room for (60 - 12) / 16 = 3 entries.
  if (count > (size - 12) / entry_size) return 0;
  std::vector<BYTE> directory(count * entry_size);
  if (count && !ReadHandleAt(handle, 12, directory.data(), count * entry_size)) return 0;
  entries->resize(count);
  for (DWORD i = 0; i < count; ++i) {
    const BYTE* e = directory.data() + i * entry_size;
    QfPackedEntry& entry = (*entries)[i];
    entry.offset = LoadU32LE(e);
    if (*kind == 1) {
      // Kind 1 has no codec field and gives one length, which serves as both stored and unpacked
      // length.
      entry.stored_length = entry.unpacked_length = LoadU32LE(e + 4);
    } else {
      entry.codec = LoadU32LE(e + 4);
      entry.stored_length = LoadU32LE(e + 8);
      entry.unpacked_length = LoadU32LE(e + 12);
    }
    // One entry that reaches outside the file voids the whole directory, so callers get either
    // usable ranges or none.
    if (!FitsWithin(entry.offset, entry.stored_length, size)) {
      entries->clear();
      return 0;
    }
  }
  return 1;
}

// The list lies directly behind the entry's data: a count, then that many u32 page values. A count
// of 0xFFFFFFFF stands for all pages, with no list after it and pages left empty.
int ReadPackedDeletedPages(HANDLE handle, const QfPackedEntry& entry, int* all, std::vector<DWORD>* pages) {
  *all = 0;
  pages->clear();
  DWORD high = 0;
  const DWORD size = GetFileSize(handle, &high);
  if (high != 0 || !FitsWithin(entry.offset, entry.stored_length, size)) return 0;
  const DWORD list = entry.offset + entry.stored_length;
  BYTE value[4];
  if (size - list < 4 || !ReadHandleAt(handle, list, value, 4)) return 0;
  const DWORD n = LoadU32LE(value);
  if (n == 0xFFFFFFFF) {
    *all = 1;
    return 1;
  }
  // Bounds the count by the bytes left after it, so a damaged one cannot cause a huge allocation
  // or overflow n * 4.
  if (n > (size - list - 4) / 4) return 0;
  std::vector<BYTE> bytes(n * 4);
  if (n && !ReadHandleAt(handle, list + 4, bytes.data(), n * 4)) return 0;
  for (DWORD i = 0; i < n; ++i) pages->push_back(LoadU32LE(bytes.data() + 4 * i));
  return 1;
}
