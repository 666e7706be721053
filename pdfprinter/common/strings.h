// Free text and number helpers: wildcard matching of file names, menu accelerators, in-place
// replacement that keeps double-byte characters whole, the output resolutions, raster-operation
// tests, rotation of points, rectangles and bitmaps, an array of owned objects and sort helpers.
#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

#include "common/globals.h"

// 1 when the text matches the pattern (* any run, ? one byte or unit), ignoring case unless
// `exact_case` (the kernel-mode driver has no case-lowering call).
int MatchWildcard(const TCHAR* pattern, const TCHAR* text, bool exact_case = false);
void StripMenuAccelerator(TCHAR* text);
tstring StripAccelerator(const TCHAR* text);
void StripWindowAccelerator(HWND window);

// Bytes (units in the wide build) of the character at p under the system's double-byte setting.
int CharLen(const TCHAR* p);

// Characters are 16-bit: a value of 256 or more is a lead byte (high 8 bits) with its trail byte.
// A replacement of 0 removes the character. dbcs: below 0 the system setting, 0 bytes, else DBCS.
void ReplaceChar(char* text, unsigned ch, unsigned replacement, int dbcs);
void ReplaceCharW(wchar_t* text, wchar_t ch, wchar_t replacement);
// Replaces every occurrence (null replacement removes them); the buffer must have room.
int ReplaceAll(TCHAR* text, const TCHAR* search, const TCHAR* replacement);
void ReplaceAt(TCHAR* position, int length, const TCHAR* text, int text_length);
int ReplaceFirst(tstring& text, const TCHAR* search, const TCHAR* replacement, int case_sensitive);
int GetModuleFileNameZ(HMODULE module, char* buffer, int size);
int GetModuleFileNameZW(HMODULE module, wchar_t* buffer, int size);

// Output resolutions 150 ... 1440 dpi.
int GetResolutionAt(int index);
int GetDefaultResolution();
int FindResolution(int dpi, int* insert_index);

inline unsigned HiWordOf(std::uint32_t value) { return value >> 16; }
inline unsigned RopIndexOf(std::uint32_t rop) { return (rop >> 16) & 0xFF; }
unsigned Rop2ToRop3(int rop2);
int RopUsesPattern(unsigned index);
int RopUsesSource(unsigned index);
int RopUsesDest(unsigned index);
int Rop2UsesDest(int rop2);
int RopIgnoresSource(unsigned index);
// The Boolean function of a ternary index in reverse Polish notation, "S (SRCCOPY)" for named ones.
const TCHAR* GetRopName(unsigned index);
// The raster-operation code of a ternary index: 0xCC gives 0xCC0020.
std::uint32_t GetRop3Code(unsigned index);
unsigned SimplifyRop(unsigned index, COLORREF brush, int solid, int drop_dest, COLORREF* out_colour);

void RotatePointSinCos(POINT in, double sine, double cosine, POINT* out);
void RotateRectCorners(const RECT& rect, double sine, double cosine, POINT out[4]);
void GetRotatedBounds(const RECT& rect, double sine, double cosine, RECT* out);
// New bits and a new 1064-byte bitmap info (free both with free()); 1, or 0 with null outputs.
int GetDIBitsRotate90(HDC dc, HBITMAP bitmap, void** bits, BITMAPINFO** info);
int GetDIBitsRotate180(HDC dc, HBITMAP bitmap, void** bits, BITMAPINFO** info);

class COwnedObject {
 public:
  virtual ~COwnedObject();
};

// Owns its elements; also owns one further heap buffer with an element count.
class COwnedObjectArray {
 public:
  COwnedObjectArray() = default;
  ~COwnedObjectArray();
  COwnedObjectArray(const COwnedObjectArray&) = delete;
  COwnedObjectArray& operator=(const COwnedObjectArray&) = delete;
  int Add(COwnedObject* object);
  int GetSize() const { return static_cast<int>(items_.size()); }
  COwnedObject* GetAt(int i) const { return items_[static_cast<std::size_t>(i)]; }
  void SetBuffer(void* buffer, int count);  // buffer from malloc
  void* GetBuffer() const { return buffer_; }
  int GetBufferCount() const { return buffer_count_; }
  void RemoveAll();

 private:
  std::vector<COwnedObject*> items_;
  void* buffer_ = nullptr;
  int buffer_count_ = 0;
};

void SortPairs(void* records, int count);  // 8-byte records
void SortPointers(void** pointers, int count);
void SortWords(std::uint16_t* words, int count);
void SortStringsNoCase(const TCHAR** texts, int count);
void SortLogFonts(LOGFONT* fonts, int count);
int ComparePointers(const void* a, const void* b);
