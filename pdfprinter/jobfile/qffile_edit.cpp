// Editing job files in place: page deletes, undeletes and inserts, a new page table, the job name
// and application data change the copy in memory, and the trailer at the end of the file is
// written again. Pages are never rewritten.
//
// The new trailer is put together in memory first and written with one write; when that write
// stops half way, the old trailer's bytes are put back, so a failed edit leaves the file as it was.
#include <cstdio>
#include <cstring>
#include <new>

#include "base/byte_cursor.h"
#include "jobfile/qfclip.h"
#include "jobfile/qffile.h"

namespace {

int SeekHandle(HANDLE h, DWORD offset) {
  LONG high = 0;
  const DWORD low = SetFilePointer(h, static_cast<LONG>(offset), &high, FILE_BEGIN);
  return !(low == INVALID_SET_FILE_POINTER && GetLastError() != NO_ERROR);
}

// The longest job name kept, without its terminator.
constexpr size_t kJobNameMax = 255;

}  // namespace

// ---- writing primitives ----

int CQfFile::WriteData(const void* bytes, DWORD n) {
  if (n == 0) return 1;
  if (write_sink_) {
    try {
      const BYTE* p = static_cast<const BYTE*>(bytes);
      write_sink_->insert(write_sink_->end(), p, p + n);
      return 1;
    } catch (const std::bad_alloc&) {
      ReportError(QfErrorMemory, "could not allocate the trailer", "");
      return 0;
    }
  }
  DWORD written = 0;
  reader_.DropBuffer();  // what it read ahead may be written over
  if (!handle_ || !WriteFile(handle_.get(), bytes, n, &written, nullptr) || written != n) {
    ReportError(QfErrorWrite, path_, FormatSystemError(GetLastError(), 1));
    return 0;
  }
  return 1;
}

int CQfFile::WriteU8(BYTE value) { return WriteData(&value, 1); }

int CQfFile::WriteU16(WORD value) {
  const BYTE b[2] = {static_cast<BYTE>(value), static_cast<BYTE>(value >> 8)};
  return WriteData(b, 2);
}

int CQfFile::WriteU32(DWORD value) {
  BYTE b[4];
  StoreU32LE(b, value);
  return WriteData(b, 4);
}

int CQfFile::WriteOpcodeHeader(BYTE type, DWORD length) {
  // No codec and no unpacked length: the class never compresses what it writes.
  BYTE head[kQfMaxHeadSize];
  const DWORD size = EncodeRecordHead(head, type, length, 0, 0, header_.version);
  return size != 0 && WriteData(head, size);
}

int CQfFile::WriteOpcode(BYTE type, DWORD length, const void* body) {
  return WriteOpcodeHeader(type, length) && WriteData(body, length);
}

int CQfFile::WriteSz(const char* text) {
  if (!text) text = "";
  if (!header_.unicode) return WriteData(text, static_cast<DWORD>(std::strlen(text) + 1));
  const int n = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);  // with the terminator
  WCHAR* wide = n > 0 ? new (std::nothrow) WCHAR[n] : nullptr;
  if (!wide) {
    ReportError(QfErrorMemory, "WriteOpcodeSz: new WCHAR failed", "");
    return 0;
  }
  MultiByteToWideChar(CP_ACP, 0, text, -1, wide, n);
  const int ok = WriteData(wide, static_cast<DWORD>(n) * sizeof(WCHAR));
  delete[] wide;
  return ok;
}

int CQfFile::WriteSzW(const wchar_t* text) {
  if (!text) text = L"";
  if (header_.unicode) return WriteData(text, static_cast<DWORD>((std::wcslen(text) + 1) * sizeof(wchar_t)));
  const int n = WideCharToMultiByte(CP_ACP, 0, text, -1, nullptr, 0, nullptr, nullptr);
  char* ansi = n > 0 ? new (std::nothrow) char[n] : nullptr;
  if (!ansi) {
    ReportError(QfErrorMemory, "WriteOpcodeSz: new char failed", "");
    return 0;
  }
  WideCharToMultiByte(CP_ACP, 0, text, -1, ansi, n, nullptr, nullptr);
  const int ok = WriteData(ansi, static_cast<DWORD>(n));
  delete[] ansi;
  return ok;
}

int CQfFile::WriteOpcodeSz(BYTE type, const char* text) {
  if (!text) text = "";
  DWORD length = static_cast<DWORD>(std::strlen(text) + 1);
  if (header_.unicode) {
    const int n = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
    if (n <= 0) {
      ReportError(QfErrorMemory, "WriteOpcodeSz: new WCHAR failed", "");
      return 0;
    }
    length = static_cast<DWORD>(n) * sizeof(WCHAR);
  }
  return WriteOpcodeHeader(type, length) && WriteSz(text);
}

int CQfFile::WriteOpcodeSzW(BYTE type, const wchar_t* text) {
  if (!text) text = L"";
  DWORD length = static_cast<DWORD>((std::wcslen(text) + 1) * sizeof(wchar_t));
  if (!header_.unicode) {
    const int n = WideCharToMultiByte(CP_ACP, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (n <= 0) {
      ReportError(QfErrorMemory, "WriteOpcodeSz: new char failed", "");
      return 0;
    }
    length = static_cast<DWORD>(n);
  }
  return WriteOpcodeHeader(type, length) && WriteSzW(text);
}

// ---- the trailer ----

int CQfFile::RewriteTrailer() {
  if (!handle_ || is_container_ || reader_.IsEmpty()) return 0;
  const DWORD version = header_.version;
  if (version < kQfVersionTocFormat) {
    // The oldest page table has no format word and no page flags: a rewrite cannot keep the edit.
    char text[96];
    std::snprintf(text, sizeof text, "the page table of a version %lu file cannot be rewritten",
                  static_cast<unsigned long>(version));
    ReportError(QfErrorNotJobFile, path_, text);
    return 0;
  }
  // The old trailer, checked as the reader checks it (a file ending in 0xFFFFFFFF fails here).
  std::vector<QfRecord> old;
  if (!reader_.ReadTrailer(&old)) return 0;
  const DWORD size = reader_.GetFileSize();
  DWORD start = 0;
  if (version >= kQfVersionTrailerStart) {
    BYTE last[4];
    if (!reader_.Seek(size - 4) || !reader_.Read(last, 4)) return 0;
    start = static_cast<DWORD>(last[0]) | static_cast<DWORD>(last[1]) << 8 | static_cast<DWORD>(last[2]) << 16 |
            static_cast<DWORD>(last[3]) << 24;
  } else {
    // Behind the chain's leading u32 0, which stays in place.
    start = old.empty() ? size : old.front().head.head_offset;
  }
  // The file is cut where the new trailer begins: never inside the pages.
  if (const QfToc* t = GetToc()) {
    for (DWORD i = 0; i < t->page_count; ++i) {
      if (QfTocEntries(t)[i].offset >= start) {
        ReportError(QfErrorNotJobFile, path_, "the trailer is damaged");
        return 0;
      }
    }
  }
  // The old bytes, to be put back should the write stop half way.
  const DWORD old_size = size - start;
  if (old_size > kQfMaxBodySize) {
    ReportError(QfErrorMemory, "could not allocate the trailer", "");
    return 0;
  }
  std::vector<BYTE> before;
  std::vector<BYTE> trailer;
  try {
    before.resize(old_size);
  } catch (const std::bad_alloc&) {
    ReportError(QfErrorMemory, "could not allocate the trailer", "");
    return 0;
  }
  if (old_size && (!reader_.Seek(start) || !reader_.Read(before.data(), old_size))) return 0;

  // Put the new trailer together: 21, 22, 23, 24, 43, 29, then the name/value records of the old
  // trailer in their order (the player's face-name aliases live there), then the end.
  write_sink_ = &trailer;
  const int chain = version < kQfVersionTrailerStart;
  DWORD first_pairs = 0;
  auto record = [&](auto write) {
    const DWORD at = start + static_cast<DWORD>(trailer.size());
    if (!write()) return 0;
    return chain ? WriteU32(at) : 1;
  };
  int ok = 1;
  if (!toc_.empty()) ok = record([&] { return WriteOpcode(OpToc, static_cast<DWORD>(toc_.size()), toc_.data()); });
  if (ok && doc_string22_[0]) ok = record([&] { return WriteOpcodeSz(OpDocString22, doc_string22_); });
  if (ok && job_name_[0]) ok = record([&] { return WriteOpcodeSz(OpTitle, job_name_); });
  if (ok && app_name_[0]) ok = record([&] { return WriteOpcodeSz(OpAppName, app_name_); });
  if (ok && has_app_data_) {
    const DWORD length = static_cast<DWORD>(app_data_.size());
    ok = length <= kQfMaxBodySize &&
         record([&] { return WriteOpcodeHeader(OpAppData, 4 + length) && WriteU32(app_data_id_) && WriteData(app_data_.data(), length); });
  }
  if (ok && output_name_[0]) ok = record([&] { return WriteOpcodeSz(OpOutputName, output_name_); });
  for (const QfRecord& r : old) {
    if (!ok) break;
    if (r.head.type != OpNameValues) continue;
    if (!first_pairs) first_pairs = start + static_cast<DWORD>(trailer.size());
    ok = record([&] { return WriteOpcode(OpNameValues, static_cast<DWORD>(r.body.size()), r.body.data()); });
  }
  if (ok && !chain) {
    // Versions 9 and 10 end with the bare start offset, later ones wrap it in record 38.
    BYTE value[4];
    StoreU32LE(value, start);
    ok = version >= kQfVersionTrailerEnd ? WriteOpcode(OpTrailerEnd, 4, value) : WriteData(value, 4);
  }
  write_sink_ = nullptr;
  if (!ok) return 0;
  // Offsets are u32: a trailer that would end beyond them cannot be written (nor could the offsets
  // taken while it was put together be right).
  if (trailer.size() > 0xFFFFFFFFu - start) {
    ReportError(QfErrorWrite, path_, "the trailer would end beyond 4 GB");
    return 0;
  }

  // One write, then the end of the file behind it.
  const DWORD length = static_cast<DWORD>(trailer.size());
  DWORD written = 0;
  int done = SeekHandle(handle_.get(), start) &&
             WriteFile(handle_.get(), trailer.data(), length, &written, nullptr) && written == length &&
             SetEndOfFile(handle_.get());
  if (!done) {
    ReportError(QfErrorWrite, path_, FormatSystemError(GetLastError(), 1));
    if (written != 0) {
      DWORD back = 0;
      if (SeekHandle(handle_.get(), start)) {
        WriteFile(handle_.get(), before.data(), old_size, &back, nullptr);
        SetEndOfFile(handle_.get());
      }
    }
  } else {
    ++trailer_rewrites_;
    if (first_pairs) name_values_offset_ = first_pairs;
  }
  // The reader learns the new size of the file.
  const int attached = reader_.Attach(handle_.get(), path_);
  return done && attached;
}

// ---- page edits ----

// The page-table entry an edit changes; a page number past the table is reported.
QfPageEntry* CQfFile::EntryToEdit(DWORD n) {
  if (toc_.empty()) return nullptr;
  if (const QfPageEntry* e = Entry(n)) return const_cast<QfPageEntry*>(e);
  ReportError(QfErrorPosition, path_, "illegal page number");
  return nullptr;
}

int CQfFile::DeletePage(DWORD n) {
  QfPageEntry* e = EntryToEdit(n);
  if (!e) return 0;
  if (e->flags & kQfPageDeleted) return 1;
  e->flags |= kQfPageDeleted;
  ++deleted_count_;
  int rewritten = 0;
  const int ok = RecheckDeleted(0, &rewritten);
  if (rewritten) return ok;
  return read_write_ ? RewriteTrailer() : ok;
}

int CQfFile::UndeletePage(DWORD n) {
  QfPageEntry* e = EntryToEdit(n);
  if (!e) return 0;
  if (!(e->flags & kQfPageDeleted)) return 1;
  e->flags &= ~kQfPageDeleted;
  if (deleted_count_) --deleted_count_;
  reinterpret_cast<QfToc*>(toc_.data())->flags &= ~kQfTocAllDeleted;
  return read_write_ ? RewriteTrailer() : 1;
}

int CQfFile::DeleteAllPages() {
  if (toc_.empty()) return 0;
  QfToc* t = reinterpret_cast<QfToc*>(toc_.data());
  for (DWORD i = 0; i < t->page_count; ++i) QfTocEntries(t)[i].flags |= kQfPageDeleted;
  t->flags |= kQfTocAllDeleted;
  deleted_count_ = t->page_count;
  return read_write_ ? RewriteTrailer() : 1;
}

int CQfFile::UndeleteAllPages() {
  if (toc_.empty()) return 0;
  QfToc* t = reinterpret_cast<QfToc*>(toc_.data());
  for (DWORD i = 0; i < t->page_count; ++i) QfTocEntries(t)[i].flags &= ~kQfPageDeleted;
  t->flags &= ~kQfTocAllDeleted;
  deleted_count_ = 0;
  return read_write_ ? RewriteTrailer() : 1;
}

int CQfFile::InsertPage(DWORD n) {
  if (toc_.empty()) return 0;  // nothing to insert into; memory stays as it is
  const QfToc* t = GetToc();
  const DWORD count = t->page_count;
  const DWORD size = count < 0xFFFFFFFF ? QfTocSize(count + 1) : 0;
  std::vector<BYTE> table;
  if (size != 0) {
    try {
      table.assign(size, 0);
    } catch (const std::bad_alloc&) {
      table.clear();
    }
  }
  if (table.empty()) {
    ReportError(QfErrorMemory, "could not allocate TOC", "");
    return 0;
  }
  if (n > count) n = count;
  const DWORD head = sizeof(QfToc) + n * sizeof(QfPageEntry);
  std::memcpy(table.data(), toc_.data(), head);
  std::memcpy(table.data() + head + sizeof(QfPageEntry), toc_.data() + head, toc_.size() - head);
  QfToc* nt = reinterpret_cast<QfToc*>(table.data());
  nt->page_count = count + 1;
  InitBlankPageEntry(nt, n);
  // The new page is not deleted, so the job as a whole is not either.
  UpdateAllDeletedFlag(nt);
  toc_.swap(table);
  return read_write_ ? RewriteTrailer() : 1;
}

int CQfFile::SetToc(const QfToc* table) {
  const DWORD size = table && table->format == 5 ? QfTocSize(table->page_count) : 0;
  if (size == 0) return 0;
  std::vector<BYTE> copy;
  try {
    const BYTE* p = reinterpret_cast<const BYTE*>(table);
    copy.assign(p, p + size);
  } catch (const std::bad_alloc&) {
    ReportError(QfErrorMemory, "could not allocate TOC", "");
    return 0;
  }
  GivePagesPaper(reinterpret_cast<QfToc*>(copy.data()), 0);
  toc_.clear();
  const DWORD rewrites = trailer_rewrites_;
  if (!SetTocTables(&copy)) return 0;
  if (!read_write_ || trailer_rewrites_ != rewrites) return 1;
  return RewriteTrailer();
}

int CQfFile::SetJobName(const char* name) {
  size_t n = name ? std::strlen(name) : 0;
  if (n > kJobNameMax) n = kJobNameMax;
  if (n) std::memcpy(job_name_, name, n);
  job_name_[n] = 0;
  return RewriteTrailer();
}

int CQfFile::SetAppDataAndSave(DWORD id, const void* data, DWORD length) {
  SetAppData(id, data, length);
  return RewriteTrailer();
}

// ---- path helpers of the player ----

POINT* CQfFile::BuildPathPoints(const BYTE* points, DWORD n) {
  // A path's points come from one record body, which is capped.
  if (n > kQfMaxBodySize / sizeof(Point16)) {
    ReportError(QfErrorMemory, "could not allocate points for paths", "");
    return nullptr;
  }
  if (points_.size() < static_cast<size_t>(n) + 2) {
    try {
      points_.resize(static_cast<size_t>(n) + 2);
    } catch (const std::bad_alloc&) {
      ReportError(QfErrorMemory, "could not allocate points for paths", "");
      return nullptr;
    }
  }
  for (DWORD i = 0; i < n; ++i) {
    Point16 p;
    std::memcpy(&p, points + i * sizeof(Point16), sizeof p);
    Point16ToPoint(p, &points_[i]);
  }
  return points_.data();
}

int CQfFile::GetPathBounds(const BYTE* path, DWORD length, RECT* out) { return GetPathExBounds(path, length, out); }

int CQfFile::GetShapeBounds(const BYTE* shape, DWORD length, RECT* out) {
  return GetShapeRecordBounds(shape, length, out);
}

int CQfFile::ApplyClip(const CQfClip& clip) {
  const std::vector<BYTE>& block = clip.GetBlock();
  const DWORD size = static_cast<DWORD>(block.size());
  switch (clip.GetKind()) {
    case CQfClip::Path: return ClipPath(block.data(), size);
    case CQfClip::Rects: return ClipRects(reinterpret_cast<const Rect16*>(block.data()), size / 8);
    case CQfClip::PathEx: return ClipPathEx(block.data(), size);
    default: return ClipNone();
  }
}
