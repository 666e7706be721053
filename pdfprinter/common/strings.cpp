/*
 * Text matching, in-place edits, raster-operation arithmetic, rotations and sort helpers that
 * mostly stand on their own. Matching, accelerator removal and replacement go through one
 * SearchText: wcsstr in the wide build, otherwise a double-byte search whose hits do not start on
 * a trail byte. In-place edits shift the tail together with its terminator and leave it to the
 * caller to provide room. Both bitmap rotations get pixels and bitmap info from ReadBits, and on
 * success the caller owns the two allocations.
 */
#include "common/strings.h"

#include <algorithm>
#include <tuple>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <tchar.h>

#include "common/strconv.h"
#include "common/textsearch.h"

int CharLen(const TCHAR* p) {
#ifdef UNICODE
  (void)p;
  return 1;
#else
  // A lead byte directly before the terminator counts as one unit, so stepping by this length does
  // not jump past the end of the string.
  return (IsDbcsLead(static_cast<unsigned char>(*p)) && p[1]) ? 2 : 1;
#endif
}

namespace {

#ifdef UNICODE
const TCHAR* SearchText(const TCHAR* text, const TCHAR* sub) { return std::wcsstr(text, sub); }
bool IsLead(TCHAR) { return false; }
#else
const TCHAR* SearchText(const TCHAR* text, const TCHAR* sub) { return StrStrDbcs(text, sub, -1); }
bool IsLead(TCHAR c) { return IsDbcsLead(static_cast<unsigned char>(c)); }
#endif

const TCHAR* NextWildcard(const TCHAR* p) { return _tcspbrk(p, TEXT("*?")); }

// Walks pattern and text together, one wildcard per round, and recurses only behind a literal that
// follows a star. Both strings must already be in the same case, which MatchWildcard sees to.
bool MatchFrom(const TCHAR* p, const TCHAR* t) {
  for (;;) {
    if (!*p) return !*t;
    const TCHAR* wild = NextWildcard(p);
    if (!wild) return _tcscmp(p, t) == 0;
    const std::size_t run = static_cast<std::size_t>(wild - p);
    // The comparison stops at a terminator, so a text shorter than the run fails here and t never
    // moves past its end.
    if (_tcsncmp(p, t, run) != 0) return false;
    p += run;
    t += run;
    if (*p == '?') {
      if (!*t) return false;
      ++p;
      ++t;
      continue;
    }
    while (*p == '*') ++p;
    if (!*p) return true;
    // With no wildcard after the star only the end of the text can match, so one comparison
    // replaces the search. For "*.dll" and "x.dll.bak" the last four characters are ".bak" and the
    // match fails.
    if (!NextWildcard(p)) {
      const std::size_t rest = _tcslen(p), have = _tcslen(t);
      return have >= rest && _tcscmp(t + have - rest, p) == 0;
    }
    // The literal run up to the next wildcard, tried at every place it occurs in the text.
    TCHAR literal[256];
    std::size_t n = static_cast<std::size_t>(NextWildcard(p) - p);
    // A longer run is cut to what fits beside the terminator. Nothing is lost, because the
    // recursive call starts at p + n and compares the remaining literal characters.
    if (n > 255) n = 255;
    std::memcpy(literal, p, n * sizeof(TCHAR));
    literal[n] = 0;
    for (const TCHAR* at = t; at;) {
      // A star followed by '?' gives an empty literal, which has to be found at each position in
      // turn.
      const TCHAR* hit = SearchText(at, literal);
      if (!hit) return false;
      if (MatchFrom(p + n, hit + n)) return true;
      // An empty literal can be found at the terminator itself; stepping on from there would leave
      // the text.
      if (!*hit) return false;
      // The next try starts one character further on, not behind the hit, so overlapping
      // occurrences are tried too.
      at = hit + CharLen(hit);
    }
    return false;
  }
}

}  // namespace

int MatchWildcard(const TCHAR* pattern, const TCHAR* text, bool exact_case) {
  if (!pattern || !text) return 0;
  // Copies are needed because CharLower changes its buffer in place.
  tstring p = pattern, t = text;
  if (!exact_case) {
    CharLower(p.data());
    CharLower(t.data());
  }
  return MatchFrom(p.c_str(), t.c_str()) ? 1 : 0;
}

// Tries " (&S)", then "(&S)", then a bare "&", and removes only the first form that fits. With the
// bare form first, "Save (&S)" would end as "Save (S)".
void StripMenuAccelerator(TCHAR* text) {
  if (!text) return;
  auto bracketed = [](TCHAR* at, std::size_t lead) {
    // at[lead] is the accelerator: present, not a lead byte, followed by ")".
    return at[lead] && !IsLead(at[lead]) && at[lead + 1] == ')';
  };
  TCHAR* at = const_cast<TCHAR*>(SearchText(text, TEXT(" (&")));
  if (at && bracketed(at, 3)) {
    // Five units go: space, bracket, ampersand, letter, bracket. The ranges overlap, hence
    // memmove, and the + 1 carries the terminator along.
    std::memmove(at, at + 5, (_tcslen(at + 5) + 1) * sizeof(TCHAR));
    return;
  }
  at = const_cast<TCHAR*>(SearchText(text, TEXT("(&")));
  if (at && bracketed(at, 2)) {
    std::memmove(at, at + 4, (_tcslen(at + 4) + 1) * sizeof(TCHAR));
    return;
  }
  at = const_cast<TCHAR*>(SearchText(text, TEXT("&")));
  if (at) std::memmove(at, at + 1, (_tcslen(at + 1) + 1) * sizeof(TCHAR));
}

tstring StripAccelerator(const TCHAR* text) {
  tstring copy = text ? text : TEXT("");
  StripMenuAccelerator(copy.data());
  // The edit moves the terminator but not the stored size of the string; building from c_str()
  // drops the leftover units.
  return tstring(copy.c_str());
}

void StripWindowAccelerator(HWND window) {
  const int length = GetWindowTextLength(window);
  // The vector starts zeroed, so the text is terminated even if GetWindowText writes nothing.
  std::vector<TCHAR> text(static_cast<std::size_t>(length) + 2);
  GetWindowText(window, text.data(), length + 1);
  StripMenuAccelerator(text.data());
  SetWindowText(window, text.data());
}

void ReplaceChar(char* text, unsigned ch, unsigned replacement, int dbcs) {
  if (!text) return;
  const bool on = dbcs < 0 ? CommonGlobals.DbcsEnabled != 0 : dbcs != 0;
  if (!on) {
    // Each byte read writes at most one byte, so out never overtakes in and no second buffer is
    // needed.
    char* out = text;
    for (const char* in = text; *in; ++in) {
      if (static_cast<unsigned char>(*in) != ch) {
        *out++ = *in;
      } else if (replacement) {
        *out++ = static_cast<char>(replacement);
      }
    }
    *out = 0;
    return;
  }
  const int new_len = replacement == 0 ? 0 : replacement > 0xFF ? 2 : 1;
  for (char* p = text; *p;) {
    const unsigned char c = static_cast<unsigned char>(*p);
    const int len = (IsLeadByteFor(c, dbcs) && p[1]) ? 2 : 1;
    // Both bytes are joined high first, so 0x82 0xA0 is compared as 0x82A0. A trail byte is not
    // compared on its own, which is why one equal to a backslash survives.
    const unsigned value = len == 2 ? (c << 8) | static_cast<unsigned char>(p[1]) : c;
    if (value != ch) {
      p += len;
      continue;
    }
    // Going from one byte to two shifts the tail up, so the buffer needs a spare byte for each
    // such replacement.
    if (new_len != len) std::memmove(p + new_len, p + len, std::strlen(p + len) + 1);
    if (new_len == 2) {
      p[0] = static_cast<char>(replacement >> 8);
      p[1] = static_cast<char>(replacement);
    } else if (new_len == 1) {
      p[0] = static_cast<char>(replacement);
    }
    // Steps over what was just written, so a replacement is not examined again.
    p += new_len;
  }
}

void ReplaceCharW(wchar_t* text, wchar_t ch, wchar_t replacement) {
  if (!text) return;
  wchar_t* out = text;
  for (const wchar_t* in = text; *in; ++in) {
    if (*in != ch) {
      *out++ = *in;
    } else if (replacement) {
      *out++ = replacement;
    }
  }
  *out = 0;
}

void ReplaceAt(TCHAR* position, int length, const TCHAR* text, int text_length) {
  if (!text) text_length = 0;
  const std::size_t rest = _tcslen(position + length) + 1;
  // The tail moves first, terminator included. Copying the new text first would overwrite the tail
  // whenever that text is longer than the part it replaces.
  std::memmove(position + text_length, position + length, rest * sizeof(TCHAR));
  if (text_length > 0) std::memcpy(position, text, static_cast<std::size_t>(text_length) * sizeof(TCHAR));
}

int ReplaceAll(TCHAR* text, const TCHAR* search, const TCHAR* replacement) {
  if (!text || !search || !*search) return 0;
  const int search_len = static_cast<int>(_tcslen(search));
  const int new_len = replacement ? static_cast<int>(_tcslen(replacement)) : 0;
  int count = 0;
  for (TCHAR* at = text;;) {
    TCHAR* hit = const_cast<TCHAR*>(SearchText(at, search));
    if (!hit) return count;
    ReplaceAt(hit, search_len, replacement, new_len);
    ++count;
    // Going on behind the inserted text keeps a replacement that contains the search string from
    // being replaced again.
    at = hit + new_len;
  }
}

int ReplaceFirst(tstring& text, const TCHAR* search, const TCHAR* replacement, int case_sensitive) {
  if (!search || !*search) return 0;
  // Case is folded in copies, and only the offset of the hit is carried over to the original. This
  // works because CharUpper converts in place and keeps the length.
  tstring hay = text, needle = search;
  if (!case_sensitive) {
    CharUpper(hay.data());
    CharUpper(needle.data());
  }
  const TCHAR* hit = SearchText(hay.c_str(), needle.c_str());
  if (!hit) return 0;
  text.replace(static_cast<std::size_t>(hit - hay.c_str()), needle.size(), replacement ? replacement : TEXT(""));
  return 1;
}

namespace {

// Fetches the path into a large buffer and cuts it afterwards, so a short caller buffer still gets
// a terminated beginning. The result is the number of characters copied; on failure it is 0 and
// the buffer holds an empty string.
template <class C, class F>
int ModuleFileNameBounded(HMODULE module, C* buffer, int size, F get) {
  if (!buffer || size <= 0) return 0;
  std::vector<C> full(32768);
  const DWORD n = get(module, full.data(), static_cast<DWORD>(full.size()));
  const int len = static_cast<int>(std::min<DWORD>(n, static_cast<DWORD>(size - 1)));
  std::memcpy(buffer, full.data(), static_cast<std::size_t>(len) * sizeof(C));
  buffer[len] = 0;
  return len;
}

}  // namespace

int GetModuleFileNameZ(HMODULE module, char* buffer, int size) {
  return ModuleFileNameBounded(module, buffer, size, GetModuleFileNameA);
}

int GetModuleFileNameZW(HMODULE module, wchar_t* buffer, int size) {
  return ModuleFileNameBounded(module, buffer, size, GetModuleFileNameW);
}

// ---- resolutions and raster operations ----

namespace {
// The order must stay ascending, since FindResolution takes the first larger entry as the insert
// position.
const int kResolutions[7] = {150, 300, 360, 600, 720, 1200, 1440};
}

int GetResolutionAt(int index) { return kResolutions[std::clamp(index, 0, 6)]; }
int GetDefaultResolution() { return 300; }

int FindResolution(int dpi, int* insert_index) {
  for (int i = 0; i < 7; ++i) {
    if (kResolutions[i] == dpi) return i;
  }
  // The insert position is written only when dpi is not in the table. 400 gives 3, the place of
  // 600; a value above 1440 gives -1.
  if (insert_index) {
    *insert_index = -1;
    for (int i = 0; i < 7; ++i) {
      if (kResolutions[i] > dpi) {
        *insert_index = i;
        break;
      }
    }
  }
  return -1;
}

// Spreads the four bits of r - 1 (r runs from 1 to 16) over eight so that the source has no
// influence. R2_XORPEN is 7: 6 >> 2 = 1 gives 0x50, 6 & 3 = 2 gives 0x0A, together 0x5A.
unsigned Rop2ToRop3(int r) {
  return static_cast<unsigned>(((r - 1) >> 2) * 0x50 + ((r - 1) & 3) * 5);
}
// The index is a truth table whose bit number is made of pattern (4), source (2) and destination
// (1). An operand matters when the halves for its 0 and 1 differ; for the pattern these are the
// two nibbles.
int RopUsesPattern(unsigned i) { return ((i >> 4) & 0xF) != (i & 0xF); }
int RopUsesSource(unsigned i) {
  // Compares neighbouring bit pairs: 0xCC is 11 00 11 00, so the source matters.
  return ((i >> 6) & 3) != ((i >> 4) & 3) || ((i >> 2) & 3) != (i & 3);
}
// Compares each odd bit, destination 1, with the even bit below it, destination 0.
int RopUsesDest(unsigned i) { return ((i >> 1) & 0x55) != (i & 0x55); }
int Rop2UsesDest(int rop2) { return RopUsesDest(Rop2ToRop3(rop2)); }
int RopIgnoresSource(unsigned i) { return RopUsesSource(i & 0xFF) ? 0 : 1; }

unsigned SimplifyRop(unsigned index, COLORREF brush, int solid, int drop_dest, COLORREF* out_colour) {
  if (out_colour) *out_colour = static_cast<COLORREF>(-1);
  if (solid && RopUsesPattern(index)) {
    // Keeps the nibble for pattern 0 and repeats it in the upper half: 0xB8 becomes 0x88. The
    // brush colour is reported only in this case.
    index = (index & 0x0F) * 17;
    if (out_colour) *out_colour = brush;
  }
  // Takes the destination as ones by copying each odd bit onto the even bit below: 0x66 gives 0x22
  // | 0x11 = 0x33. It works on the index already reduced above.
  if (drop_dest && RopUsesDest(index)) return (index & 0xAA) | ((index & 0xAA) >> 1);
  return index;
}

// ---- geometry ----

void RotatePointSinCos(POINT in, double sine, double cosine, POINT* out) {
  // With y pointing down, a positive sine turns counter-clockwise. The casts below cut toward
  // zero.
  const double x = in.x * cosine + in.y * sine;
  const double y = in.y * cosine - in.x * sine;
  out->x = static_cast<LONG>(x);
  out->y = static_cast<LONG>(y);
}

void RotateRectCorners(const RECT& r, double sine, double cosine, POINT out[4]) {
  const POINT corners[4] = {{r.left, r.top}, {r.right, r.top}, {r.right, r.bottom}, {r.left, r.bottom}};
  for (int i = 0; i < 4; ++i) RotatePointSinCos(corners[i], sine, cosine, &out[i]);
}

void GetRotatedBounds(const RECT& rect, double sine, double cosine, RECT* out) {
  POINT p[4];
  RotateRectCorners(rect, sine, cosine, p);
  *out = {p[0].x, p[0].y, p[0].x, p[0].y};
  for (const POINT& q : p) {
    out->left = std::min(out->left, q.x);
    out->top = std::min(out->top, q.y);
    out->right = std::max(out->right, q.x);
    out->bottom = std::max(out->bottom, q.y);
  }
}

namespace {

// The 40-byte header plus 1024 bytes, room for 256 four-byte colour entries.
constexpr int kInfoSize = 1064;
constexpr int kBand = 32768;

// Reads the whole bitmap, uncompressed, in bands of whole rows; fills info and returns the bits.
BYTE* ReadBits(HDC dc, HBITMAP bitmap, BITMAPINFO** info_out, int* row_size) {
  BITMAP bm;
  if (!GetObject(bitmap, sizeof bm, &bm)) return nullptr;
  BITMAPINFO* info = static_cast<BITMAPINFO*>(std::calloc(1, kInfoSize));
  if (!info) return nullptr;
  info->bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  // Without a bit buffer and with a zero bit count, GetDIBits only fills in the header, which
  // supplies the size and depth used below.
  if (!GetDIBits(dc, bitmap, 0, 0, nullptr, info, DIB_RGB_COLORS)) {
    std::free(info);
    return nullptr;
  }
  const int w = info->bmiHeader.biWidth, h = std::abs(info->bmiHeader.biHeight);
  // Rows are padded to 32 bits: 3 pixels of 1 bit take (3 + 31) / 32 * 4 = 4 bytes.
  const int bpp = info->bmiHeader.biBitCount;
  *row_size = ((bpp * w + 31) / 32) * 4;
  BYTE* bits = static_cast<BYTE*>(std::malloc(static_cast<std::size_t>(*row_size) * h + 1));
  // A row longer than a band gives zero rows per band. The loop below would then never advance, so
  // this is a failure.
  const int rows_per_band = *row_size > 0 ? kBand / *row_size : 0;
  if (!bits || rows_per_band == 0) {
    std::free(bits);
    std::free(info);
    return nullptr;
  }
  info->bmiHeader.biCompression = BI_RGB;
  info->bmiHeader.biSizeImage = 0;
  for (int row = 0; row < h; row += rows_per_band) {
    const int n = std::min(rows_per_band, h - row);
    if (GetDIBits(dc, bitmap, static_cast<UINT>(row), static_cast<UINT>(n),
                  bits + static_cast<std::size_t>(row) * *row_size, info, DIB_RGB_COLORS) != n) {
      std::free(bits);
      std::free(info);
      return nullptr;
    }
  }
  *info_out = info;
  return bits;
}

unsigned GetPixelBits(const BYTE* row, int x, int bpp) {
  // The leftmost pixel has the highest bit: x = 10 is in byte 1, shifted by 5. At 4 bits an even x
  // is the upper nibble.
  if (bpp == 1) return (row[x / 8] >> (7 - x % 8)) & 1;
  if (bpp == 4) return (row[x / 2] >> (x % 2 ? 0 : 4)) & 0xF;
  return 0;
}

void SetPixelBits(BYTE* row, int x, int bpp, unsigned v) {
  if (bpp == 1) {
    const BYTE mask = static_cast<BYTE>(0x80 >> (x % 8));
    row[x / 8] = static_cast<BYTE>(v ? row[x / 8] | mask : row[x / 8] & ~mask);
  } else if (bpp == 4) {
    const int shift = x % 2 ? 0 : 4;
    row[x / 2] = static_cast<BYTE>((row[x / 2] & ~(0xF << shift)) | (v << shift));
  }
}

void CopyPixel(const BYTE* src_row, int sx, BYTE* dst_row, int dx, int bpp) {
  if (bpp >= 8) {
    const int n = bpp / 8;
    std::memcpy(dst_row + dx * n, src_row + sx * n, static_cast<std::size_t>(n));
  } else {
    SetPixelBits(dst_row, dx, bpp, GetPixelBits(src_row, sx, bpp));
  }
}

}  // namespace

int GetDIBitsRotate90(HDC dc, HBITMAP bitmap, void** bits_out, BITMAPINFO** info_out) {
  *bits_out = nullptr;
  *info_out = nullptr;
  BITMAPINFO* info = nullptr;
  int row_size = 0;
  BYTE* src = ReadBits(dc, bitmap, &info, &row_size);
  if (!src) return 0;
  const int w = info->bmiHeader.biWidth, h = std::abs(info->bmiHeader.biHeight);
  const int bpp = info->bmiHeader.biBitCount;
  // Target rows hold h pixels, so their padding differs from that of the source rows.
  const int target_row = ((bpp * h + 31) / 32) * 4;
  BYTE* dst = static_cast<BYTE*>(std::calloc(static_cast<std::size_t>(target_row) * w + 1, 1));
  if (!dst) {
    std::free(src);
    std::free(info);
    return 0;
  }
  // Target row i is source column i, read from the last source row in memory to the first.
  for (int i = 0; i < w; ++i) {
    for (int j = 0; j < h; ++j)
      CopyPixel(src + static_cast<std::size_t>(h - 1 - j) * row_size, i,
                dst + static_cast<std::size_t>(i) * target_row, j, bpp);
  }
  info->bmiHeader.biWidth = h;
  // Keeps the sign of the height, and with it the row order.
  info->bmiHeader.biHeight = info->bmiHeader.biHeight < 0 ? -w : w;
  std::free(src);
  *bits_out = dst;
  *info_out = info;
  return 1;
}

int GetDIBitsRotate180(HDC dc, HBITMAP bitmap, void** bits_out, BITMAPINFO** info_out) {
  *bits_out = nullptr;
  *info_out = nullptr;
  BITMAPINFO* info = nullptr;
  int row_size = 0;
  BYTE* bits = ReadBits(dc, bitmap, &info, &row_size);
  if (!bits) return 0;
  const int w = info->bmiHeader.biWidth, h = std::abs(info->bmiHeader.biHeight);
  const int bpp = info->bmiHeader.biBitCount;
  // Both rows of a pair must be read before either is overwritten, hence two buffers.
  std::vector<BYTE> a(static_cast<std::size_t>(row_size)), b(static_cast<std::size_t>(row_size));
  auto reverse_row = [&](const BYTE* in, BYTE* out) {
    std::memset(out, 0, static_cast<std::size_t>(row_size));
    for (int x = 0; x < w; ++x) CopyPixel(in, x, out, w - 1 - x, bpp);
  };
  // Pairs rows from the outside in. With h = 3, r = 1 has top and bottom on the same row, which
  // simply ends up reversed.
  for (int r = 0; r < (h + 1) / 2; ++r) {
    BYTE* top = bits + static_cast<std::size_t>(r) * row_size;
    BYTE* bottom = bits + static_cast<std::size_t>(h - 1 - r) * row_size;
    reverse_row(top, a.data());
    reverse_row(bottom, b.data());
    std::memcpy(top, b.data(), static_cast<std::size_t>(row_size));
    std::memcpy(bottom, a.data(), static_cast<std::size_t>(row_size));
  }
  *bits_out = bits;
  *info_out = info;
  return 1;
}

// ---- owned objects and sorting ----

COwnedObject::~COwnedObject() = default;

COwnedObjectArray::~COwnedObjectArray() { RemoveAll(); }

// Takes ownership: RemoveAll deletes the object, so it must come from new.
int COwnedObjectArray::Add(COwnedObject* object) {
  items_.push_back(object);
  return GetSize() - 1;
}

void COwnedObjectArray::SetBuffer(void* buffer, int count) {
  std::free(buffer_);
  buffer_ = buffer;
  buffer_count_ = count;
}

void COwnedObjectArray::RemoveAll() {
  while (!items_.empty()) {
    COwnedObject* first = items_.front();
    // The object leaves the array before it is deleted, so its destructor cannot meet itself
    // there.
    items_.erase(items_.begin());
    delete first;
  }
  SetBuffer(nullptr, 0);
}

// Orders by the second value, then the first, both unsigned, by packing them into one 64-bit key.
// memcpy avoids any demand on the alignment of the records.
void SortPairs(void* records, int count) {
  if (count <= 1) return;
  std::vector<std::uint64_t> keys(static_cast<std::size_t>(count));
  auto* bytes = static_cast<unsigned char*>(records);
  for (int i = 0; i < count; ++i) {
    std::uint32_t first, second;
    std::memcpy(&first, bytes + 8 * i, 4);
    std::memcpy(&second, bytes + 8 * i + 4, 4);
    keys[static_cast<std::size_t>(i)] = (static_cast<std::uint64_t>(second) << 32) | first;
  }
  std::sort(keys.begin(), keys.end());
  for (int i = 0; i < count; ++i) {
    const std::uint32_t first = static_cast<std::uint32_t>(keys[static_cast<std::size_t>(i)]);
    const std::uint32_t second = static_cast<std::uint32_t>(keys[static_cast<std::size_t>(i)] >> 32);
    std::memcpy(bytes + 8 * i, &first, 4);
    std::memcpy(bytes + 8 * i + 4, &second, 4);
  }
}

// Compares the two addresses themselves, not what they point to. Subtracting them could overflow
// an int.
int ComparePointers(const void* a, const void* b) {
  const auto x = reinterpret_cast<std::uintptr_t>(a), y = reinterpret_cast<std::uintptr_t>(b);
  return x < y ? -1 : x > y ? 1 : 0;
}

void SortPointers(void** pointers, int count) {
  if (count > 1)
    std::sort(pointers, pointers + count, [](void* a, void* b) { return ComparePointers(a, b) < 0; });
}

void SortWords(std::uint16_t* words, int count) {
  if (count > 1) std::sort(words, words + count);
}

// Only the pointers move, and names that differ just in case keep their order.
void SortStringsNoCase(const TCHAR** texts, int count) {
  if (count > 1)
    std::stable_sort(texts, texts + count,
                     [](const TCHAR* a, const TCHAR* b) { return lstrcmpi(a, b) < 0; });
}

void SortLogFonts(LOGFONT* fonts, int count) {
  if (count <= 1) return;
  std::stable_sort(fonts, fonts + count, [](const LOGFONT& a, const LOGFONT& b) {
    const int names = lstrcmpi(a.lfFaceName, b.lfFaceName);
    if (names) return names < 0;
    const auto key = [](const LOGFONT& f) {
      // Height counts by size alone, so -12 and 12 tie and the weight and style fields decide.
      return std::make_tuple(std::abs(f.lfHeight), f.lfWeight, f.lfItalic, f.lfUnderline, f.lfStrikeOut);
    };
    return key(a) < key(b);
  });
}
