// CTtc: splitting a collection into members and writing it again.
#include "jobfile/ttc.h"

#include <cstdlib>
#include <set>

#include "codec/report.h"
#include "common/file.h"

namespace {

// numFonts of a collection header that fits the data, or -1.
long MemberCountOf(const BYTE* data, DWORD length) {
  if (!IsTtcFile(data, length) || length < 12) return -1;
  ByteCursor c(data, length);
  DWORD n = c.At(8, 4).U32BE();
  if (!c.At(12, 4 * n).ok() || n > 0x3FFFFFFF) return -1;
  return long(n);
}

// The offset of member i's offset table (the header has been checked).
DWORD MemberOffset(const BYTE* data, DWORD length, long i) { return ByteCursor(data, length).At(12 + 4 * DWORD(i), 4).U32BE(); }

}  // namespace

CTtc::CTtc(BYTE* data, DWORD length) : data_(data), length_(data ? length : 0) { Split(); }

CTtc::~CTtc() { FreeMembers(); }

void CTtc::FreeMembers() {
  delete[] members_;
  members_ = nullptr;
  count_ = 0;
}

int CTtc::Split() {
  FreeMembers();
  long n = MemberCountOf(data_, length_);
  if (n <= 0) return n == 0;
  members_ = new (std::nothrow) CTtf[n];
  if (!members_) {
    ReportInternalError("CTtc::Split could not allocate CTtf array");
    return 0;
  }
  std::set<DWORD> rebased;
  const ByteCursor whole(data_, length_);
  for (long i = 0; i < n; ++i) {
    DWORD o = MemberOffset(data_, length_, i);
    CTtf& member = members_[i];
    ByteCursor head = whole.At(o, 12);
    if (!head.ok()) continue;  // a member outside the data stays empty and fails to parse
    DWORD tables = head.At(4, 2).U16BE();
    ByteCursor entries = whole.At(o + 12, 16 * tables);
    if (!entries.ok()) continue;
    BYTE* table = data_ + o;
    // The directory offsets count from the collection's start; a member stands alone after this.
    // Two members with one offset table share it, rebased once.
    if (rebased.insert(o).second)
      for (DWORD t = 0; t < tables; ++t)
        PutBE32(table + 12 + 16 * t + 8, entries.At(16 * t + 8, 4).U32BE() - o);
    member.SetData(table, length_ - o);
    member.SetCollectionOffset(LONG(o));
  }
  count_ = int(n);
  return 1;
}

CTtf* CTtc::GetMember(int i) { return members_ && i >= 0 && i < count_ ? &members_[i] : nullptr; }

int CTtc::Write(File* file) {
  if (!members_ || count_ == 0) return 0;
  for (int i = 0; i < count_; ++i) {
    // A member that nobody parsed has no tables loaded yet; it is written whole, not empty.
    if (members_[i].GetTableCount() == 0 && !members_[i].Parse()) return 0;
    for (int k = 0; k < members_[i].GetTableCount(); ++k) members_[i].GetTable(k)->link = nullptr;
  }
  // Tables that later members still share with an earlier one are written once.
  for (int i = 0; i + 1 < count_; ++i) {
    for (int k = 0; k < members_[i].GetTableCount(); ++k) {
      CTtfTable* t = members_[i].GetTable(k);
      if (t->link || !t->data || !t->length) continue;
      for (int j = i + 1; j < count_; ++j) {
        char tag[5] = {t->tag[0], t->tag[1], t->tag[2], t->tag[3], 0};
        CTtfTable* other = members_[j].FindTable(tag);
        if (other && !other->link && other->data == t->data && other->length == t->length) other->link = t;
      }
    }
  }
  DWORD header = 12 + 4 * DWORD(count_);
  BYTE* head = static_cast<BYTE*>(std::malloc(header));
  if (!head) {
    ReportInternalError("CTtc::Write could not allocate the collection header");
    return 0;
  }
  std::memcpy(head, "ttcf", 4);
  // The fields of a version-2 header (the digital signature's tag, length and offset) are not
  // written, so the header says version 1.0 whatever the source said.
  PutBE32(head + 4, 0x00010000);
  PutBE32(head + 8, DWORD(count_));
  DWORD directory_at = header, data_at = header;
  for (int i = 0; i < count_; ++i) {
    DWORD directory, bytes;
    members_[i].ComputeFileSize(&directory, &bytes);
    data_at += directory;
  }
  DWORD next_directory = directory_at;
  for (int i = 0; i < count_; ++i) {
    DWORD directory, bytes;
    members_[i].ComputeFileSize(&directory, &bytes);
    PutBE32(head + 12 + 4 * i, next_directory);
    next_directory += directory;
  }
  int ok = file->Seek(0, FILE_BEGIN) && file->Write(head, header);
  std::free(head);
  for (int i = 0; ok && i < count_; ++i) {
    DWORD directory, bytes;
    members_[i].ComputeFileSize(&directory, &bytes);
    ok = members_[i].WriteAt(file, directory_at, data_at);
    directory_at += directory;
    data_at += bytes;
  }
  return ok;
}

int TtcFaceHasName(const BYTE* data, DWORD length, DWORD member_offset, const char* name, const WCHAR* wide_name) {
  const ByteCursor whole(data, length);
  ByteCursor head = whole.At(member_offset, 12);
  if (!head.ok()) return 0;
  DWORD tables = head.At(4, 2).U16BE();
  ByteCursor entries = whole.At(member_offset + 12, 16 * tables);
  if (!entries.ok()) return 0;
  for (DWORD t = 0; t < tables; ++t) {
    ByteCursor entry = entries.At(16 * t, 16);
    if (std::memcmp(entry.Take(4), "name", 4) != 0) continue;
    entry.Skip(4);
    DWORD at = entry.U32BE(), size = entry.U32BE();
    ByteCursor table = whole.At(at, size);
    if (!table.ok() || size < 6) return 0;
    DWORD count = table.At(2, 2).U16BE(), strings = table.At(4, 2).U16BE();
    if ((size - 6) / 12 < count) return 0;
    DWORD name_length = DWORD(std::strlen(name)), wide_length = DWORD(lstrlenW(wide_name));
    for (DWORD r = 0; r < count; ++r) {
      ByteCursor rec = table.At(6 + 12 * r, 12);
      WORD platform = rec.U16BE();
      rec.Skip(4);
      if (rec.U16BE() != 1) continue;
      WORD len = rec.U16BE();
      ByteCursor s = table.At(strings + rec.U16BE(), len);
      if (!s.ok()) continue;
      if (platform == 1) {
        if (len == name_length && std::memcmp(s.data(), name, len) == 0) return 1;
      } else if (platform == 0 || platform == 3) {
        if (len != 2 * wide_length) continue;
        DWORD i = 0;
        while (i < wide_length && s.U16BE() == WORD(wide_name[i])) ++i;
        if (i == wide_length) return 1;
      }
    }
    return 0;
  }
  return 0;
}

int FindTtcFaceIndex(const BYTE* data, DWORD length, const char* face) {
  long n = MemberCountOf(data, length);
  if (n < 0 || !face) return -1;
  if (*face == '@') ++face;
  char name[33];
  lstrcpynA(name, face, sizeof name);
  WCHAR wide[33] = {};
  int w = MultiByteToWideChar(CP_ACP, 0, name, -1, wide, 33);
  if (w <= 0) wide[0] = 0;
  for (long i = 0; i < n; ++i)
    if (TtcFaceHasName(data, length, MemberOffset(data, length, i), name, wide)) return int(i);
  return -1;
}
