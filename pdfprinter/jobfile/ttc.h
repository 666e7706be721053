// TrueType collections: one CTtf per member over the collection's data, writing a collection
// again with the tables its members still share, and finding the member of a face name.
#pragma once

#include <windows.h>

#include <set>

#include "jobfile/ttcface.h"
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
  std::set<DWORD> rebased_;  // member offset tables whose directories count from themselves now
  BYTE* data_ = nullptr;
  DWORD length_ = 0;
  int count_ = 0;
  CTtf* members_ = nullptr;
};
