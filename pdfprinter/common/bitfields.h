// The colour bit fields of 16- and 24-bit bitmaps: masks and shifts, packing and unpacking pixels.
#pragma once

#include <windows.h>

// Each shift must be the position of its mask's lowest set bit, as GetMaskShift finds it, or Pack
// and Unpack disagree with the masks.
class CRgbBitFields16 {
 public:
  CRgbBitFields16() { SetDefault(); }
  void SetDefault();
  int IsDefault() const;
  static void GetMaskShift(DWORD mask, WORD* mask_out, int* shift_out);
  WORD Pack(BYTE red, BYTE green, BYTE blue) const;
  void Unpack(WORD pixel, int scale, BYTE* red, BYTE* green, BYTE* blue) const;
  COLORREF ToColorRef(WORD pixel) const;
  WORD red_mask, green_mask, blue_mask;
  int red_shift, green_shift, blue_shift;
};

class CRgbBitFields24 {
 public:
  CRgbBitFields24() { SetDefault(); }
  void SetDefault();
  void ConvertRows(SIZE size, const BYTE* source, int stride, BYTE* dest) const;
  DWORD red_mask, green_mask, blue_mask;
  int red_shift, green_shift, blue_shift;
  // 1 swaps the outer bytes and ignores the masks; other values go through masks and shifts.
  int mode;
};
