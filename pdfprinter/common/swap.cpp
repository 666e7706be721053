/*
 * Exchanges values, memory blocks and bit fields in place through plain pointers. None of the
 * functions checks for null or keeps any state between calls.
 */
#include "common/swap.h"

#include <cstring>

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

// Swaps four bytes at a time, then the rest singly: 7 bytes take one step of four and three of
// one. A length of zero or less does nothing. The blocks must not partly overlap.
void SwapMemory(void* a, void* b, int length) {
  unsigned char* p = static_cast<unsigned char*>(a);
  unsigned char* q = static_cast<unsigned char*>(b);
  while (length >= 4) {
    // Copying through memcpy lets both blocks start at any address, without alignment.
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
  // A field that does not fit in its byte leaves both bytes unchanged, without notice.
  if (width <= 0 || width > 8 || pos_a < 0 || pos_b < 0 || pos_a + width > 8 || pos_b + width > 8) return;
  const unsigned mask = (1u << width) - 1u;
  // Positions count from the top bit, so position 0 with width 4 gives a shift of 4.
  const int shift_a = 8 - pos_a - width, shift_b = 8 - pos_b - width;
  const unsigned field_a = (*a >> shift_a) & mask, field_b = (*b >> shift_b) & mask;
  // Both fields lie in one byte. For 0xAB with positions 0 and 4 and width 4, v becomes 0xBB, then
  // 0xBA.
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
