// CTtc: splitting a collection into members and writing it again.
#include "jobfile/ttc.h"

#include <cstdlib>

#include "codec/report.h"
#include "common/file.h"


CTtc::CTtc(BYTE* data, DWORD length) : data_(data), length_(data ? length : 0) { Split(); }

CTtc::~CTtc() { FreeMembers(); }

void CTtc::FreeMembers() {
  delete[] members_;
  members_ = nullptr;
  count_ = 0;
}

int CTtc::Split() {
  FreeMembers();
  long n = TtcMemberCount(data_, length_);
  if (n <= 0) return n == 0;
  members_ = new (std::nothrow) CTtf[n];
  if (!members_) {
    ReportInternalError("CTtc::Split could not allocate CTtf array");
    return 0;
  }
  const ByteCursor whole(data_, length_);
  for (long i = 0; i < n; ++i) {
    DWORD o = TtcMemberOffset(data_, length_, i);
    CTtf& member = members_[i];
    ByteCursor head = whole.At(o, 12);
    if (!head.ok()) continue;  // a member outside the data stays empty and fails to parse
    DWORD tables = head.At(4, 2).U16BE();
    ByteCursor entries = whole.At(o + 12, 16 * tables);
    if (!entries.ok()) continue;
    BYTE* table = data_ + o;
    // The directory offsets count from the collection's start; a member stands alone after this.
    // The data stays changed, so an offset table is rebased once: when two members share it, and
    // when the collection is split again.
    if (rebased_.insert(o).second)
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
