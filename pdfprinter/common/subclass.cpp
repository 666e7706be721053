#include "common/subclass.h"

#include <tchar.h>

#include <cstdlib>
#include <cstring>

#include "codec/glyph_names.h"
#include "codec/report.h"
#include "common/globals.h"

namespace {

TCHAR g_property_name[160];

// "<AppTitle>2CSubclassWindow" without blanks, built once per module.
const TCHAR* PropertyName() {
  if (g_property_name[0] == 0) {
    TCHAR raw[160];
    _sntprintf(raw, 159, TEXT("%s%dCSubclassWindow"), CommonGlobals.AppTitle, 2);
    raw[159] = 0;
    TCHAR* out = g_property_name;
    for (const TCHAR* p = raw; *p; ++p)
      if (*p != TEXT(' ')) *out++ = *p;
    *out = 0;
  }
  return g_property_name;
}

CSubclassWindow* ChainHead(HWND window) { return static_cast<CSubclassWindow*>(GetProp(window, PropertyName())); }

}  // namespace

CSubclassWindow::CSubclassWindow() = default;

CSubclassWindow::~CSubclassWindow() { Unsubclass(); }

int CSubclassWindow::Subclass(HWND window, int auto_delete, int quiet) {
  if (window_ != nullptr) return 1;
  CSubclassWindow* head = ChainHead(window);
  int count = 0;
  for (CSubclassWindow* o = head; o != nullptr; o = o->next_) ++count;
  if (count >= kMaxPerWindow) {
    if (!quiet) ReportInternalError("CSubclassWindow::Subclass: too many objects on one window");
    return 0;
  }
  if (!SetProp(window, PropertyName(), this)) {
    if (!quiet) ReportCallFailed("SetProp");
    return 0;
  }
  next_ = head;
  window_ = window;
  if (next_ == nullptr) {
    previous_ = reinterpret_cast<WNDPROC>(
        SetWindowLongPtr(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&SubclassWndProc)));
  } else {
    previous_ = next_->previous_;
  }
  auto_delete_ = auto_delete;
  return 1;
}

void CSubclassWindow::Unsubclass() {
  if (window_ != nullptr) {
    CSubclassWindow* head = ChainHead(window_);
    CSubclassWindow* before = nullptr;
    for (CSubclassWindow* o = head; o != nullptr; before = o, o = o->next_) {
      if (o != this) continue;
      if (before != nullptr) {
        before->next_ = next_;
      } else if (next_ != nullptr) {
        SetProp(window_, PropertyName(), next_);
      } else {
        RemoveProp(window_, PropertyName());
        SetWindowLongPtr(window_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous_));
      }
      break;
    }
  }
  window_ = nullptr;
  previous_ = nullptr;
  next_ = nullptr;
}

int CSubclassWindow::BeforeMessage(HWND, UINT, WPARAM, LPARAM, LRESULT*) { return 1; }
void CSubclassWindow::AfterMessage(HWND, UINT, WPARAM, LPARAM, LRESULT*) {}

LRESULT CALLBACK SubclassWndProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  CSubclassWindow* head = ChainHead(window);
  if (head == nullptr) return DefWindowProc(window, message, wparam, lparam);
  const WNDPROC previous = head->previous_;
  LRESULT result = 0;
  bool go_on = true;
  CSubclassWindow* visited[CSubclassWindow::kMaxPerWindow];
  int count = 0;
  for (CSubclassWindow* o = head; o != nullptr && count < CSubclassWindow::kMaxPerWindow; o = o->next_) {
    visited[count++] = o;
    if (!o->BeforeMessage(window, message, wparam, lparam, &result)) {
      go_on = false;
      break;
    }
  }
  if (message == WM_NCDESTROY) {
    for (CSubclassWindow* o = ChainHead(window); o != nullptr;) {
      CSubclassWindow* next = o->next_;
      o->Unsubclass();
      if (o->auto_delete_) {
        for (int i = 0; i < count; ++i)
          if (visited[i] == o) {
            std::memmove(&visited[i], &visited[i + 1], sizeof(visited[0]) * static_cast<std::size_t>(count - i - 1));
            --count;
            break;
          }
        delete o;
      }
      o = next;
    }
  }
  if (go_on && previous != nullptr) result = CallWindowProc(previous, window, message, wparam, lparam);
  if (IsWindow(window))
    for (int i = 0; i < count; ++i) visited[i]->AfterMessage(window, message, wparam, lparam, &result);
  return result;
}

void SwapBytes(std::uint8_t* a, std::uint8_t* b) {
  const std::uint8_t t = *a;
  *a = *b;
  *b = t;
}
void SwapChars(char* a, char* b) {
  const char t = *a;
  *a = *b;
  *b = t;
}
void SwapShorts(std::int16_t* a, std::int16_t* b) {
  const std::int16_t t = *a;
  *a = *b;
  *b = t;
}
void SwapWords(std::uint16_t* a, std::uint16_t* b) {
  const std::uint16_t t = *a;
  *a = *b;
  *b = t;
}
void SwapLongs(std::int32_t* a, std::int32_t* b) {
  const std::int32_t t = *a;
  *a = *b;
  *b = t;
}
void SwapInts(int* a, int* b) {
  const int t = *a;
  *a = *b;
  *b = t;
}
void SwapDwords(std::uint32_t* a, std::uint32_t* b) {
  const std::uint32_t t = *a;
  *a = *b;
  *b = t;
}

void SwapMemory(void* a, void* b, int length) {
  unsigned char* p = static_cast<unsigned char*>(a);
  unsigned char* q = static_cast<unsigned char*>(b);
  while (length >= 4) {
    std::uint32_t x, y;
    std::memcpy(&x, p, 4);
    std::memcpy(&y, q, 4);
    std::memcpy(p, &y, 4);
    std::memcpy(q, &x, 4);
    p += 4;
    q += 4;
    length -= 4;
  }
  while (length-- > 0) {
    const unsigned char t = *p;
    *p++ = *q;
    *q++ = t;
  }
}

void SwapBitFields(std::uint8_t* a, int pos_a, std::uint8_t* b, int pos_b, int width) {
  if (width <= 0 || width > 8 || pos_a < 0 || pos_b < 0 || pos_a + width > 8 || pos_b + width > 8) return;
  const unsigned mask = (1u << width) - 1u;
  const int shift_a = 8 - pos_a - width, shift_b = 8 - pos_b - width;
  const unsigned field_a = (*a >> shift_a) & mask, field_b = (*b >> shift_b) & mask;
  if (a == b) {
    unsigned v = *a;
    v = (v & ~(mask << shift_a)) | (field_b << shift_a);
    v = (v & ~(mask << shift_b)) | (field_a << shift_b);
    *a = static_cast<std::uint8_t>(v);
    return;
  }
  *a = static_cast<std::uint8_t>((*a & ~(mask << shift_a)) | (field_b << shift_a));
  *b = static_cast<std::uint8_t>((*b & ~(mask << shift_b)) | (field_a << shift_b));
}

std::uint32_t FindWordInTable(const std::uint32_t* table, std::uint32_t key) {
  if (table == nullptr || (key & 0xFFFF) == 0) return 0;
  const std::uint32_t count = table[0];
  for (std::uint32_t i = 0; i < count; ++i)
    if ((table[1 + i] & 0xFFFF) == (key & 0xFFFF)) return table[1 + i];
  return 0;
}

std::uint32_t FindCodePageItem(const std::uint32_t* table, const char* glyph_name) {
  return FindWordInTable(table, UnicodeFromGlyphName(glyph_name));
}

std::uint16_t FindDwordHighWord(const std::uint32_t* array, std::uint32_t key) {
  if (array == nullptr || (key & 0xFFFF) == 0) return 0;
  for (const std::uint32_t* p = array; *p != 0; ++p)
    if ((*p & 0xFFFF) == (key & 0xFFFF)) return static_cast<std::uint16_t>(*p >> 16);
  return 0;
}

std::uint16_t FindCodePageValue(const std::uint32_t* array, const char* glyph_name) {
  return FindDwordHighWord(array, UnicodeFromGlyphName(glyph_name));
}

const GlyphNameEntry* GetControlGlyphName(unsigned code) {
  return FindGlyphEntry(GlyphNameTable, code & 0xFFFF);
}

void CTextTriple::Set(const char* x, const char* y, const char* z) {
  a = x;
  b = y;
  c = z;
}

void CTextTriple::Copy(const CTextTriple* other) {
  if (other == nullptr) {
    a = b = c = nullptr;
    return;
  }
  a = other->a;
  b = other->b;
  c = other->c;
}

#ifndef UNICODE
void CFontEntry::Copy(const CFontEntry* other) {
  if (other == nullptr) {
    id = -1;
    std::memset(data, 0, sizeof data);
    name.Empty();
    flags = 0;
    return;
  }
  id = other->id;
  std::memcpy(data, other->data, sizeof data);
  name = other->name;
  flags = other->flags;
}
#endif

CAtmClient* CAtmClient::instance_ = nullptr;

CAtmClient::CAtmClient() {
  instance_ = this;
  // Only the NT family's ATM library is used; the 16-bit ATM of Windows 9x is not reached.
  if (CommonGlobals.OsVersionGlobals.Kind9x != 0) return;
  library_ = LoadLibrary(TEXT("ATMLIB"));
  if (library_ == nullptr) return;
  auto properly_loaded = reinterpret_cast<BOOL(WINAPI*)()>(
      reinterpret_cast<void*>(GetProcAddress(library_, "ATMProperlyLoaded")));
  font_selected_ = reinterpret_cast<BOOL(WINAPI*)(HDC)>(
      reinterpret_cast<void*>(GetProcAddress(library_, "ATMFontSelected")));
  finish_ = reinterpret_cast<int(WINAPI*)()>(reinterpret_cast<void*>(GetProcAddress(library_, "ATMFinish")));
  if (properly_loaded != nullptr && font_selected_ != nullptr && properly_loaded()) running_ = 1;
}

CAtmClient::~CAtmClient() {
  if (running_ && finish_ != nullptr) finish_();
  if (library_ != nullptr) FreeLibrary(library_);
  if (instance_ == this) instance_ = nullptr;
}

int CAtmClient::IsAtmFont(HDC dc) const { return running_ && font_selected_(dc) ? 1 : 0; }

int IsAtmType1Font(HDC dc) {
  CAtmClient* atm = CAtmClient::Instance();
  if (atm == nullptr || !atm->IsAtmFont(dc)) return 0;
  char tag[4];
  if (GetFontData(dc, 0, 0, tag, 4) == 4 && std::memcmp(tag, "OTTO", 4) == 0) return 0;
  return 1;
}

namespace {
StretchDIBitsFn g_stretch = nullptr;

int CallStretch(HDC dc, int dx, int dy, int dw, int dh, int sx, int sy, int sw, int sh, const void* bits,
                const BITMAPINFO* info, UINT usage, DWORD rop) {
  if (g_stretch) return g_stretch(dc, dx, dy, dw, dh, sx, sy, sw, sh, bits, info, usage, rop);
  return StretchDIBits(dc, dx, dy, dw, dh, sx, sy, sw, sh, bits, info, usage, rop);
}

int Sign(int v) { return v < 0 ? -1 : 1; }
}  // namespace

void SetStretchDIBitsForTests(StretchDIBitsFn fn) { g_stretch = fn; }

Band ComputeBand(int source_height, int dest_height, int row_size, int byte_limit) {
  Band band{};
  int source_rows = row_size > 0 ? byte_limit / row_size : 1;
  if (source_rows < 1) source_rows = 1;
  const int sh = std::abs(source_height), dh = std::abs(dest_height);
  int dest_rows = sh > 0 ? static_cast<int>(static_cast<long long>(dh) * source_rows / sh) : dh;
  if (dest_rows == 0) {
    dest_rows = 1;
    source_rows = dh > 0 ? sh / dh : 1;
    if (source_rows < 1) source_rows = 1;
  }
  band.source_rows = source_rows * Sign(source_height);
  band.dest_rows = dest_rows * Sign(dest_height);
  return band;
}

int StretchDIBitsBanded(HDC dc, int dx, int dy, int dw, int dh, int sx, int sy, int sw, int sh, const void* bits,
                        const BITMAPINFO* info, UINT usage, DWORD rop, int byte_limit) {
  if (byte_limit == 0) {
    if (CallStretch(dc, dx, dy, dw, dh, sx, sy, sw, sh, bits, info, usage, rop)) return 1;
    byte_limit = 0xFFFF;
  }
  if (info == nullptr || dh == 0 || sh == 0 || dw == 0 || sw == 0) return 0;
  const int row_size = ((info->bmiHeader.biBitCount * info->bmiHeader.biWidth + 31) / 32) * 4;
  Band band = ComputeBand(sh, dh, row_size, byte_limit);
  int band_width = std::abs(dw);
  const int total_dest = std::abs(dh), total_source = std::abs(sh), total_width = std::abs(dw);
  int top = 0;  // destination rows done
  while (top < total_dest) {
    int dest_rows = std::abs(band.dest_rows);
    if (top + dest_rows > total_dest) dest_rows = total_dest - top;
    int source_rows = static_cast<int>(static_cast<long long>(dest_rows) * total_source / total_dest);
    if (source_rows < 1) source_rows = 1;
    if (std::abs(band.source_rows) < source_rows && dest_rows == std::abs(band.dest_rows))
      source_rows = std::abs(band.source_rows);
    // Source rows count from the bitmap's bottom.
    const int source_y = sy + total_source - static_cast<int>(static_cast<long long>(top) * total_source / total_dest) -
                         source_rows;
    bool failed = false;
    for (int left = 0; left < total_width && !failed;) {
      int slice = band_width;
      if (left + slice > total_width) slice = total_width - left;
      int source_x = sx + static_cast<int>(static_cast<long long>(left) * std::abs(sw) / total_width);
      int source_w = static_cast<int>(static_cast<long long>(slice) * std::abs(sw) / total_width);
      if (source_w < 1) source_w = 1;
      const int ok = CallStretch(dc, dx + left * Sign(dw), dy + top * Sign(dh), slice * Sign(dw),
                                 dest_rows * Sign(dh), source_x, source_y, source_w * Sign(sw),
                                 source_rows * Sign(sh), bits, info, usage, rop);
      if (ok) {
        left += slice;
      } else {
        failed = true;
      }
    }
    if (!failed) {
      top += dest_rows;
      continue;
    }
    if (byte_limit > 1) {
      byte_limit = 1;
      band = ComputeBand(sh, dh, row_size, 1);
    } else if (band_width < 2) {
      return 0;
    } else {
      band_width = (band_width + 1) / 2;
    }
  }
  return 1;
}
