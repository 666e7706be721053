/*
 * Computes MD5 digests of data that may arrive in pieces. Update opens a message if none is open
 * and passes the bytes to MD5Update, which gathers them into 64-byte blocks for MD5Transform.
 * GetDigest closes the message once and keeps the result, so asking again is harmless, and the
 * next Update starts a new message. The MD5 methods don't touch state_, so direct callers must
 * keep the order init, update, final themselves.
 */
#include "common/md5.h"

#include <cstring>

#include "common/memory.h"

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
    // The four words rotate by one place each step; d is saved because it is overwritten before a
    // takes it.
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
  // An unsigned sum smaller than its addend has wrapped, so a carry goes into the high word.
  if (count_[0] < bits) ++count_[1];
  // These are the top three bits that the shift by 3 lost: 0x20000000 bytes add 0 to the low word
  // and 1 here.
  count_[1] += length >> 29;
  const DWORD part = 64 - index;
  DWORD i = 0;
  if (length >= part) {
    std::memcpy(buffer_ + index, data, part);
    MD5Transform(buffer_);
    // With 10 bytes waiting and 150 new ones, 54 fill the buffer, one block is taken directly from
    // the data, and 32 bytes are left to keep.
    for (i = part; i + 63 < length; i += 64) MD5Transform(data + i);
    index = 0;
  }
  std::memcpy(buffer_ + index, data + i, length - i);
}

void CMd5::MD5Final(BYTE digest[16]) {
  BYTE bits[8];
  // The bit count is saved before the padding, because MD5Update counts the padding too.
  for (int i = 0; i < 8; ++i) bits[i] = static_cast<BYTE>(count_[i / 4] >> (8 * (i % 4)));
  const DWORD index = (count_[0] >> 3) & 0x3F;
  // Padding ends at byte 56, leaving 8 for the bit count. At least one byte is needed: index 55
  // gets 1, index 56 gets 64.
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
  // Asking for the digest closes the message, so later data begins a new one.
  if (digest) CopyDigest(digest);
}

void CMd5::UpdateString(const char* text) {
  Update(text, text ? static_cast<DWORD>(std::strlen(text)) : 0);
}

#ifndef UNICODE
void CMd5::UpdateCString(const CString& text) { Update(text.c_str(), static_cast<DWORD>(text.GetLength())); }
#endif

const BYTE* CMd5::GetDigest() {
  // With no data given, this yields the digest of an empty message.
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
