/*
 * Describes pixels by a mask and a shift for each colour and converts them both ways. GetMaskShift
 * derives a shift from a mask, and Pack and Unpack apply the pairs to 16-bit pixels. The 24-bit
 * class rewrites whole rows, by masks or by a plain byte swap depending on mode.
 */
#include "common/bitfields.h"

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
  // A mask without low bits gets shift 0; the search below would find no bit to stop at. 0x07E0
  // gives 5.
  if (mask & 0xFFFF) {
    while (!((mask >> shift) & 1)) ++shift;
  }
  *shift_out = shift;
}

// Components must already fit their fields, as they are shifted and not scaled: in a 5-bit field
// 31 is full strength and 32 is cut to 0.
WORD CRgbBitFields16::Pack(BYTE red, BYTE green, BYTE blue) const {
  return static_cast<WORD>(((red << red_shift) & red_mask) | ((green << green_shift) & green_mask) |
                           ((blue << blue_shift) & blue_mask));
}

void CRgbBitFields16::Unpack(WORD pixel, int scale, BYTE* red, BYTE* green, BYTE* blue) const {
  auto part = [&](WORD mask, int shift) -> BYTE {
    const unsigned v = (pixel & mask) >> shift;
    const unsigned top = static_cast<unsigned>(mask) >> shift;
    // Scaling stretches the field to 0..255, so 16 of 31 becomes 131. An empty mask has top 0 and
    // skips the division.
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
        // All three bytes are read before any is written, so source and dest may be the same
        // buffer.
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
