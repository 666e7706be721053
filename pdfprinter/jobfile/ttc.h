// TrueType collections: one CTtf per member over the collection's data, writing a collection
// again with the tables its members still share, and finding the member of a face name.
#pragma once

#include <windows.h>

#include "jobfile/ttf.h"

class File;

class CTtc {
 public:
  // The data is not copied and must outlive the collection; the split runs at once.
  CTtc(BYTE* data, DWORD length);
  virtual ~CTtc();
  CTtc(const CTtc&) = delete;
  CTtc& operator=(const CTtc&) = delete;

  int Split();
  CTtf* GetMember(int i);
  int GetMemberCount() const { return count_; }
  int Write(File* file);

 private:
  void FreeMembers();
  BYTE* data_ = nullptr;
  DWORD length_ = 0;
  int count_ = 0;
  CTtf* members_ = nullptr;
};

// Index of the first member whose family name (name id 1) equals the face name exactly, or -1
// (also for data that is not a collection). A leading "@" (vertical form) is skipped.
int FindTtcFaceIndex(const BYTE* data, DWORD length, const char* face);
// 1 when the member whose offset table lies at member_offset has that family name.
int TtcFaceHasName(const BYTE* data, DWORD length, DWORD member_offset, const char* name, const WCHAR* wide_name);
