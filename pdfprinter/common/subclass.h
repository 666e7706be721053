// Several objects watching the messages of one window, before and after its own window procedure,
// chained through a window property; and small helpers of the font code: value swaps, glyph-name
// lookups in code tables, record copies, and bitmaps drawn in bands.
#pragma once

#include <windows.h>

#include <cstdint>

class CSubclassWindow {
 public:
  static constexpr int kMaxPerWindow = 16;

  CSubclassWindow();
  virtual ~CSubclassWindow();
  CSubclassWindow(const CSubclassWindow&) = delete;
  CSubclassWindow& operator=(const CSubclassWindow&) = delete;

  // 1 when attached (also when it already was); 0 when the window property cannot be set or the
  // window already carries kMaxPerWindow objects (reported unless quiet).
  int Subclass(HWND window, int auto_delete, int quiet);
  void Unsubclass();
  HWND GetWindow() const { return window_; }

  // Non-zero lets the message go on; a derived class returns 0 to swallow it after setting result.
  virtual int BeforeMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam, LRESULT* result);
  // Called after the window's own procedure; result holds its answer and may be changed.
  virtual void AfterMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam, LRESULT* result);

 private:
  friend LRESULT CALLBACK SubclassWndProc(HWND, UINT, WPARAM, LPARAM);
  CSubclassWindow* next_ = nullptr;
  HWND window_ = nullptr;
  WNDPROC previous_ = nullptr;
  int auto_delete_ = 0;
};

LRESULT CALLBACK SubclassWndProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

// Swaps of two values in place.
void SwapBytes(std::uint8_t* a, std::uint8_t* b);
void SwapChars(char* a, char* b);
void SwapShorts(std::int16_t* a, std::int16_t* b);
void SwapWords(std::uint16_t* a, std::uint16_t* b);
void SwapLongs(std::int32_t* a, std::int32_t* b);
void SwapInts(int* a, int* b);
void SwapDwords(std::uint32_t* a, std::uint32_t* b);
void SwapMemory(void* a, void* b, int length);
// Exchanges the field of width bits at bit position pos_a of *a (0 = most significant bit) with
// the field at pos_b of *b; the other bits stay.
void SwapBitFields(std::uint8_t* a, int pos_a, std::uint8_t* b, int pos_b, int width);

// table[0] holds the count, the entries follow; an entry's low word is a 16-bit code. Answers the
// first entry whose low word equals the key's, 0 for a key of low word 0 or no match.
std::uint32_t FindWordInTable(const std::uint32_t* table, std::uint32_t key);
std::uint32_t FindCodePageItem(const std::uint32_t* table, const char* glyph_name);
// An array of entries closed by an entry 0; answers the high word of the first entry whose low
// word equals the key's, 0 for a zero key or no match.
std::uint16_t FindDwordHighWord(const std::uint32_t* array, std::uint32_t key);
std::uint16_t FindCodePageValue(const std::uint32_t* array, const char* glyph_name);

struct GlyphNameEntry;
// The first glyph-name table entry of the code (the other names of the code follow it), or null.
const GlyphNameEntry* GetControlGlyphName(unsigned code);

// Three text pointers (not owned).
struct CTextTriple {
  const char* a = nullptr;
  const char* b = nullptr;
  const char* c = nullptr;
  void Set(const char* x, const char* y, const char* z);
  void Copy(const CTextTriple* other);
};

#ifndef UNICODE
#include "classlib/classlib.h"

// A font entry of the font code, as far as its copy goes.
struct CFontEntry {
  std::int32_t id = -1;
  std::uint8_t data[8] = {};
  CString name;
  std::uint32_t flags = 0;
  // Copies another entry, or resets this one (id -1, zero data, empty name, flags 0).
  void Copy(const CFontEntry* other);
};
#endif

// The client of Adobe Type Manager, loaded by name when present. One object lives in the handler
// library from its start to its end; without ATM every question answers 0.
class CAtmClient {
 public:
  CAtmClient();
  ~CAtmClient();
  CAtmClient(const CAtmClient&) = delete;
  CAtmClient& operator=(const CAtmClient&) = delete;
  int IsRunning() const { return running_; }
  // Whether ATM handles the font selected into the device context.
  int IsAtmFont(HDC dc) const;
  static CAtmClient* Instance() { return instance_; }

 private:
  static CAtmClient* instance_;
  HMODULE library_ = nullptr;
  int running_ = 0;
  BOOL(WINAPI* font_selected_)(HDC) = nullptr;
  int(WINAPI* finish_)() = nullptr;
};

// 1 when ATM handles the selected font and the font is not OpenType with CFF outlines.
int IsAtmType1Font(HDC dc);

// Bitmaps drawn in bands for printer drivers that refuse a large bitmap in one slice.
struct Band {
  int source_rows;
  int dest_rows;
};
Band ComputeBand(int source_height, int dest_height, int row_size, int byte_limit);
using StretchDIBitsFn = int(WINAPI*)(HDC, int, int, int, int, int, int, int, int, const void*, const BITMAPINFO*,
                                     UINT, DWORD);
int StretchDIBitsBanded(HDC dc, int dx, int dy, int dw, int dh, int sx, int sy, int sw, int sh, const void* bits,
                        const BITMAPINFO* info, UINT usage, DWORD rop, int byte_limit);
// Tests replace the platform's StretchDIBits (null restores it).
void SetStretchDIBitsForTests(StretchDIBitsFn fn);
