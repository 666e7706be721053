// The player's cache of font programs taken from device contexts: each font's TrueType or Type 1
// data is fetched and parsed once per job, then found again by comparing what identifies it.
#pragma once

#include <windows.h>

class CTtf;
class CType1Font;

class CFontDataList {
 public:
  CFontDataList() = default;
  ~CFontDataList();
  CFontDataList(const CFontDataList&) = delete;
  CFontDataList& operator=(const CFontDataList&) = delete;

  // The first listed TrueType font whose name table is byte for byte the one of the font
  // selected into dc (only that table is fetched); null when there is none.
  CTtf* FindTtf(HDC dc);
  // The first listed Type 1 font whose whole data equals the data of the font selected into dc.
  CType1Font* FindType1(HDC dc);
  // The list owns what it is given from then on; 0 (reported) when no node can be allocated, and
  // the caller keeps the object.
  int AddTtf(CTtf* font);
  int AddType1(CType1Font* font);

  int GetCount() const { return count_; }
  // Sum of the estimated sizes of the listed TrueType fonts.
  DWORD GetTotalTtfSize() const { return ttf_size_; }

 private:
  struct Node {
    Node* next;
    CTtf* ttf;
    CType1Font* type1;
  };
  Node* head_ = nullptr;
  int count_ = 0;
  DWORD ttf_size_ = 0;
};
