#include "base/run_length.h"

#include <cstring>

namespace {

// Pixel x of a row: a byte, or half a byte with the row's first pixel in the high half.
void Put(BYTE* row, bool four, DWORD x, BYTE value) {
  if (!four) {
    row[x] = value;
    return;
  }
  BYTE& pair = row[x / 2];
  pair = x % 2 ? static_cast<BYTE>((pair & 0xF0) | (value & 0x0F)) : static_cast<BYTE>((pair & 0x0F) | value << 4);
}

// Pixel i of packed bytes: a byte, or half a byte (the high half first).
BYTE Packed(const BYTE* bytes, bool four, DWORD i) {
  if (!four) return bytes[i];
  return i % 2 ? bytes[i / 2] & 0x0F : bytes[i / 2] >> 4;
}

}  // namespace

bool UnpackRunLength(ByteCursor codes, bool four, DWORD stride, DWORD rows, BYTE* out) {
  std::memset(out, 0, static_cast<size_t>(stride) * rows);
  // The pixels a row holds, those in the padding of its last bytes too: they lie within the row.
  const DWORD width = four ? 2 * stride : stride;
  DWORD x = 0, y = 0;  // y never passes `rows`
  for (;;) {
    const BYTE count = codes.U8(), value = codes.U8();
    if (!codes.ok()) return false;  // the codes end without the end-of-picture mark
    if (count) {
      // A run: `count` pixels of one value (of 4 bits: of the value's two halves in turn).
      if (y >= rows || count > width - x) return false;
      const BYTE halves[2] = {static_cast<BYTE>(value >> 4), static_cast<BYTE>(value & 0x0F)};
      for (DWORD i = 0; i < count; ++i) Put(out + y * stride, four, x + i, four ? halves[i % 2] : value);
      x += count;
    } else if (value == 0) {  // the end of a row
      if (y >= rows) return false;
      ++y;
      x = 0;
    } else if (value == 1) {  // the end of the picture
      return true;
    } else if (value == 2) {  // a move right and up
      const BYTE right = codes.U8(), up = codes.U8();
      if (!codes.ok() || right > width - x || up > rows - y) return false;
      x += right;
      y += up;
    } else {
      // A literal of `value` pixels, its bytes padded to a 16-bit word.
      const DWORD bytes = four ? (value + 1u) / 2 : value;
      const BYTE* literal = codes.Take(bytes + bytes % 2);
      if (!literal || y >= rows || value > width - x) return false;
      for (DWORD i = 0; i < value; ++i) Put(out + y * stride, four, x + i, Packed(literal, four, i));
      x += value;
    }
  }
}
