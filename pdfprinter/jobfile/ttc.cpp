// CTtc: splitting a collection into members and writing it again.
#include "jobfile/ttc.h"

#include <cstdlib>
#include <set>

#include "codec/report.h"
#include "common/file.h"

namespace {

inline bool Inside(DWORD offset, DWORD length, DWORD size) { return offset <= size && length <= size - offset; }

// numFonts of a collection header that fits the data, or -1.
long MemberCountOf(const BYTE* data, DWORD length) {
  if (!IsTtcFile(data, length) || length < 12) return -1;
  DWORD n = GetBE32(data + 8);
  if ((length - 12) / 4 < n) return -1;
  return long(n);
}

}  // namespace

CTtc::CTtc(BYTE* data, DWORD length) : data_(data), length_(data ? length : 0) { Split(); }

CTtc::~CTtc() { FreeMembers(); }

void CTtc::FreeMembers() {
  delete[] members_;
  members_ = nullptr;
  count_ = 0;
  shared_.clear();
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
  for (long i = 0; i < n; ++i) {
    DWORD o = GetBE32(data_ + 12 + 4 * i);
    CTtf& member = members_[i];
    member.SetSharedOrder(&shared_);
    if (!Inside(o, 12, length_)) continue;  // a member outside the data stays empty and fails to parse
    BYTE* table = data_ + o;
    DWORD tables = GetBE16(table + 4);
    if ((length_ - o - 12) / 16 < tables) continue;
    // The directory offsets count from the collection's start; a member stands alone after this.
    // Two members with one offset table share it, rebased once.
    if (rebased.insert(o).second)
      for (DWORD t = 0; t < tables; ++t) PutBE32(table + 12 + 16 * t + 8, GetBE32(table + 12 + 16 * t + 8) - o);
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
    if (!members_[i].SetByteOrder(0)) return 0;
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
  if (!Inside(member_offset, 12, length)) return 0;
  const BYTE* table = data + member_offset;
  DWORD tables = GetBE16(table + 4);
  if ((length - member_offset - 12) / 16 < tables) return 0;
  for (DWORD t = 0; t < tables; ++t) {
    const BYTE* entry = table + 12 + 16 * t;
    if (std::memcmp(entry, "name", 4) != 0) continue;
    DWORD at = GetBE32(entry + 8), size = GetBE32(entry + 12);
    if (!Inside(at, size, length) || size < 6) return 0;
    const BYTE* p = data + at;
    DWORD count = GetBE16(p + 2), strings = GetBE16(p + 4);
    if ((size - 6) / 12 < count) return 0;
    DWORD name_length = DWORD(std::strlen(name)), wide_length = DWORD(lstrlenW(wide_name));
    for (DWORD r = 0; r < count; ++r) {
      const BYTE* rec = p + 6 + 12 * r;
      if (GetBE16(rec + 6) != 1) continue;
      WORD platform = GetBE16(rec), len = GetBE16(rec + 8);
      DWORD off = strings + GetBE16(rec + 10);
      if (!Inside(off, len, size)) continue;
      const BYTE* s = p + off;
      if (platform == 1) {
        if (len == name_length && std::memcmp(s, name, len) == 0) return 1;
      } else if (platform == 0 || platform == 3) {
        if (len != 2 * wide_length) continue;
        DWORD i = 0;
        while (i < wide_length && GetBE16(s + 2 * i) == WORD(wide_name[i])) ++i;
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
    if (TtcFaceHasName(data, length, GetBE32(data + 12 + 4 * i), name, wide)) return int(i);
  return -1;
}
