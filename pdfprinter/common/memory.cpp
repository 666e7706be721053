#include "common/memory.h"

#include <cstring>
#include <tchar.h>

#include "common/msgbox.h"

// ---- global memory ----

void CGlobalMem::Reset() {
  handle_ = nullptr;
  address_ = nullptr;
  size_ = growth_step_ = position_ = 0;
  flags_ = 0;
}

int CGlobalMem::Alloc(DWORD size, UINT flags, DWORD growth_step) {
  if (handle_) return EnsureTotal(size);
  HGLOBAL handle = GlobalAlloc(flags, size ? size : 1);
  if (!handle) {
    MsgBoxInternalError(TEXT("GlobalAlloc failed"));
    return 0;
  }
  handle_ = handle;
  size_ = size;
  growth_step_ = growth_step;
  flags_ = flags;
  position_ = 0;
  if (!Lock()) {
    GlobalFree(handle);
    Reset();
    return 0;
  }
  return 1;
}

int CGlobalMem::Attach(HGLOBAL handle) {
  Free();
  void* address = GlobalLock(handle);
  if (!address) {
    MsgBoxInternalError(TEXT("GlobalLock failed"));
    return 0;
  }
  handle_ = handle;
  address_ = static_cast<BYTE*>(address);
  size_ = static_cast<DWORD>(GlobalSize(handle));
  growth_step_ = 0;
  flags_ = GlobalFlags(handle) & ~GMEM_LOCKCOUNT;
  position_ = 0;
  return 1;
}

HGLOBAL CGlobalMem::Detach() {
  Unlock();
  HGLOBAL handle = handle_;
  Reset();
  return handle;
}

void CGlobalMem::Free() {
  if (!handle_) return;
  Unlock();
  GlobalFree(handle_);
  Reset();
}

int CGlobalMem::Lock() {
  if (!handle_) return 0;
  if (address_) return 1;
  address_ = static_cast<BYTE*>(GlobalLock(handle_));
  if (!address_) {
    MsgBoxInternalError(TEXT("GlobalLock failed"));
    return 0;
  }
  return 1;
}

void CGlobalMem::Unlock() {
  if (handle_ && address_) GlobalUnlock(handle_);
  address_ = nullptr;
}

int CGlobalMem::Grow(DWORD n) {
  Unlock();
  HGLOBAL grown = GlobalReAlloc(handle_, size_ + n, 0);
  if (!grown) {
    MsgBoxInternalError(TEXT("GlobalReAlloc failed"));
    return 0;
  }
  handle_ = grown;
  size_ += n;
  return Lock();
}

int CGlobalMem::EnsureTotal(DWORD total) {
  if (total <= size_) return 1;
  const DWORD missing = total - size_;
  return Grow(missing > growth_step_ ? missing : growth_step_) ? 2 : 0;
}

int CGlobalMem::EnsureRoomAt(const void* address, DWORD length) {
  if (!address_) return 0;
  const DWORD offset = static_cast<DWORD>(static_cast<const BYTE*>(address) - address_);
  return EnsureTotal(offset + length);
}

int CGlobalMem::EnsureRoom(DWORD n) { return EnsureTotal(position_ + n); }

int CGlobalMem::SetPos(DWORD position) {
  if (position > size_) return 0;
  position_ = position;
  return 1;
}

int CGlobalMem::Append(const void* data, DWORD n) {
  if (!handle_ && !Alloc(n, GMEM_MOVEABLE, 0)) return 0;
  if (!EnsureRoom(n)) return 0;
  if (n) std::memcpy(address_ + position_, data, n);
  position_ += n;
  return 1;
}

int CGlobalMem::AppendString(const TCHAR* text, int with_terminator) {
  const DWORD chars = static_cast<DWORD>(_tcslen(text)) + (with_terminator ? 1 : 0);
  return Append(text, chars * sizeof(TCHAR));
}

void CGlobalMem::CopyFrom(const CGlobalMem& other) {
  Free();
  if (!other.handle_ || !other.address_) return;
  if (!Alloc(other.size_, other.flags_, other.growth_step_)) return;
  std::memcpy(address_, other.address_, other.size_);
  position_ = other.position_;
}

int CGlobalMem::SetClipboard(UINT format) {
  if (!OpenClipboard(nullptr)) {
    MsgBoxLastError(TEXT("OpenClipboard"));
    return 0;
  }
  EmptyClipboard();
  int result = 1;
  if (handle_) {
    Unlock();
    if (SetClipboardData(format, handle_)) {
      Reset();
    } else {
      MsgBoxLastError(TEXT("SetClipboardData"));
      Lock();
      result = 0;
    }
  }
  if (!CloseClipboard()) {
    MsgBoxLastError(TEXT("CloseClipboard"));
    result = 0;
  }
  return result;
}

// ---- file mapping ----

void* CFileMapping::Map(int writable, DWORD maximum) {
  size_ = GetFileSize(file_, nullptr);
  if (size_ == INVALID_FILE_SIZE) size_ = 0;
  mapping_ = CreateFileMapping(file_, nullptr, writable ? PAGE_READWRITE : PAGE_READONLY, 0, maximum, nullptr);
  if (mapping_) view_ = MapViewOfFile(mapping_, writable ? FILE_MAP_ALL_ACCESS : FILE_MAP_READ, 0, 0, 0);
  if (!view_) {
    Close(1);
    return nullptr;
  }
  return view_;
}

void* CFileMapping::MapFile(const TCHAR* path, int writable, DWORD maximum) {
  Close(1);
  file_ = CreateFile(path, writable ? GENERIC_READ | GENERIC_WRITE : GENERIC_READ,
                     writable ? 0 : FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file_ == INVALID_HANDLE_VALUE) return nullptr;
  owns_file_ = 1;
  return Map(writable, maximum);
}

void* CFileMapping::MapHandle(HANDLE file, int writable, DWORD maximum) {
  Close(1);
  file_ = file;
  owns_file_ = 0;
  return Map(writable, maximum);
}

void CFileMapping::Close(int close_file) {
  if (view_) UnmapViewOfFile(view_);
  view_ = nullptr;
  if (mapping_) CloseHandle(mapping_);
  mapping_ = nullptr;
  if (close_file) {
    if (owns_file_ && file_ != INVALID_HANDLE_VALUE) CloseHandle(file_);
    file_ = INVALID_HANDLE_VALUE;
    owns_file_ = 0;
    size_ = 0;
  }
}

int CFileMapping::Truncate(DWORD size) {
  Close(0);
  if (file_ == INVALID_HANDLE_VALUE) return 0;
  if (SetFilePointer(file_, static_cast<LONG>(size), nullptr, FILE_BEGIN) == INVALID_SET_FILE_POINTER ||
      !SetEndOfFile(file_))
    return 0;
  size_ = size;
  return 1;
}

// ---- MD5 (RFC 1321) ----

namespace {

inline std::uint32_t Rotl(std::uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

const std::uint32_t kSines[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};
const int kShifts[4][4] = {{7, 12, 17, 22}, {5, 9, 14, 20}, {4, 11, 16, 23}, {6, 10, 15, 21}};

}  // namespace

void CMd5::MD5Init() {
  count_[0] = count_[1] = 0;
  state_words_[0] = 0x67452301;
  state_words_[1] = 0xefcdab89;
  state_words_[2] = 0x98badcfe;
  state_words_[3] = 0x10325476;
}

void CMd5::MD5Transform(const BYTE block[64]) {
  std::uint32_t x[16];
  for (int i = 0; i < 16; ++i)
    x[i] = block[4 * i] | (block[4 * i + 1] << 8) | (block[4 * i + 2] << 16) |
           (static_cast<std::uint32_t>(block[4 * i + 3]) << 24);
  std::uint32_t a = state_words_[0], b = state_words_[1], c = state_words_[2], d = state_words_[3];
  for (int i = 0; i < 64; ++i) {
    const int round = i / 16;
    std::uint32_t f;
    int g;
    switch (round) {
      case 0: f = (b & c) | (~b & d); g = i; break;
      case 1: f = (b & d) | (c & ~d); g = (5 * i + 1) % 16; break;
      case 2: f = b ^ c ^ d; g = (3 * i + 5) % 16; break;
      default: f = c ^ (b | ~d); g = (7 * i) % 16; break;
    }
    const std::uint32_t t = d;
    d = c;
    c = b;
    b = b + Rotl(a + f + kSines[i] + x[g], kShifts[round][i % 4]);
    a = t;
  }
  state_words_[0] += a;
  state_words_[1] += b;
  state_words_[2] += c;
  state_words_[3] += d;
}

void CMd5::MD5Update(const BYTE* data, DWORD length) {
  DWORD index = (count_[0] >> 3) & 0x3F;
  const std::uint32_t bits = length << 3;
  count_[0] += bits;
  if (count_[0] < bits) ++count_[1];
  count_[1] += length >> 29;
  const DWORD part = 64 - index;
  DWORD i = 0;
  if (length >= part) {
    std::memcpy(buffer_ + index, data, part);
    MD5Transform(buffer_);
    for (i = part; i + 63 < length; i += 64) MD5Transform(data + i);
    index = 0;
  }
  std::memcpy(buffer_ + index, data + i, length - i);
}

void CMd5::MD5Final(BYTE digest[16]) {
  BYTE bits[8];
  for (int i = 0; i < 8; ++i) bits[i] = static_cast<BYTE>(count_[i / 4] >> (8 * (i % 4)));
  const DWORD index = (count_[0] >> 3) & 0x3F;
  const DWORD pad = index < 56 ? 56 - index : 120 - index;
  static const BYTE kPadding[64] = {0x80};
  MD5Update(kPadding, pad);
  MD5Update(bits, 8);
  for (int i = 0; i < 16; ++i) digest[i] = static_cast<BYTE>(state_words_[i / 4] >> (8 * (i % 4)));
}

void CMd5::Update(const void* data, DWORD length, BYTE* digest) {
  if (state_ != 1) MD5Init();
  state_ = 1;
  if (length > 0 && data) MD5Update(static_cast<const BYTE*>(data), length);
  if (digest) CopyDigest(digest);
}

void CMd5::UpdateString(const char* text) {
  Update(text, text ? static_cast<DWORD>(std::strlen(text)) : 0);
}

#ifndef UNICODE
void CMd5::UpdateCString(const CString& text) { Update(text.c_str(), static_cast<DWORD>(text.GetLength())); }
#endif

const BYTE* CMd5::GetDigest() {
  if (state_ == 0) MD5Init();
  if (state_ != 2) {
    MD5Final(digest_);
    state_ = 2;
  }
  return digest_;
}

void CMd5::CopyDigest(BYTE* out) { std::memcpy(out, GetDigest(), 16); }

int Md5OfFile(const TCHAR* path, BYTE digest[16]) {
  std::memset(digest, 0, 16);
  CFileMapping file;
  const void* view = file.MapFile(path, 0, 0);
  if (!view) return 0;
  CMd5 md5(view, file.GetSize(), digest);
  return 1;
}

// ---- colour bit fields ----

void CRgbBitFields16::SetDefault() {
  red_mask = 0x7C00;
  green_mask = 0x03E0;
  blue_mask = 0x001F;
  red_shift = 10;
  green_shift = 5;
  blue_shift = 0;
}

int CRgbBitFields16::IsDefault() const {
  return red_mask == 0x7C00 && green_mask == 0x03E0 && blue_mask == 0x001F && red_shift == 10 &&
         green_shift == 5 && blue_shift == 0;
}

void CRgbBitFields16::GetMaskShift(DWORD mask, WORD* mask_out, int* shift_out) {
  *mask_out = static_cast<WORD>(mask);
  int shift = 0;
  if (mask & 0xFFFF) {
    while (!((mask >> shift) & 1)) ++shift;
  }
  *shift_out = shift;
}

WORD CRgbBitFields16::Pack(BYTE red, BYTE green, BYTE blue) const {
  return static_cast<WORD>(((red << red_shift) & red_mask) | ((green << green_shift) & green_mask) |
                           ((blue << blue_shift) & blue_mask));
}

void CRgbBitFields16::Unpack(WORD pixel, int scale, BYTE* red, BYTE* green, BYTE* blue) const {
  auto part = [&](WORD mask, int shift) -> BYTE {
    const unsigned v = (pixel & mask) >> shift;
    const unsigned top = static_cast<unsigned>(mask) >> shift;
    return static_cast<BYTE>(scale && top ? v * 255 / top : v);
  };
  *red = part(red_mask, red_shift);
  *green = part(green_mask, green_shift);
  *blue = part(blue_mask, blue_shift);
}

COLORREF CRgbBitFields16::ToColorRef(WORD pixel) const {
  BYTE r, g, b;
  Unpack(pixel, 1, &r, &g, &b);
  return RGB(r, g, b);
}

void CRgbBitFields24::SetDefault() {
  red_mask = 0xFF0000;
  green_mask = 0xFF00;
  blue_mask = 0xFF;
  red_shift = 16;
  green_shift = 8;
  blue_shift = 0;
  mode = 0;
}

void CRgbBitFields24::ConvertRows(SIZE size, const BYTE* source, int stride, BYTE* dest) const {
  for (LONG y = 0; y < size.cy; ++y) {
    const BYTE* s = source + static_cast<ptrdiff_t>(y) * stride;
    BYTE* d = dest + static_cast<ptrdiff_t>(y) * stride;
    for (LONG x = 0; x < size.cx; ++x, s += 3, d += 3) {
      if (mode == 1) {
        const BYTE first = s[0], second = s[1], third = s[2];
        d[0] = third;
        d[1] = second;
        d[2] = first;
      } else {
        const DWORD v = s[0] | (s[1] << 8) | (static_cast<DWORD>(s[2]) << 16);
        d[0] = static_cast<BYTE>((v & blue_mask) >> blue_shift);
        d[1] = static_cast<BYTE>((v & green_mask) >> green_shift);
        d[2] = static_cast<BYTE>((v & red_mask) >> red_shift);
      }
    }
  }
}
