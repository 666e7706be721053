// Reads a 1- or 24-bit bitmap pixel by pixel, row after row, with each pixel's colour (8-bit build).
#include "common/pixelreader.h"

CBitmapPixelReader::CBitmapPixelReader(const BITMAP& bitmap, const RGBQUAD* palette)
    : bitmap_(bitmap), palette_(palette) {
  // Rows are padded to whole 16-bit words: 17 pixels at 1 bit give (17 + 15) / 16 * 2 = 4 bytes,
  // and 3 pixels at 24 bits give 10.
  stride_ = ((bitmap.bmBitsPixel * bitmap.bmWidth + 15) / 16) * 2;
}

int CBitmapPixelReader::Reset() {
  row_ = 0;
  column_ = 0;
  return Next();
}

int CBitmapPixelReader::PaletteSize(int bits_per_pixel) {
  return bits_per_pixel <= 15 ? 1 << bits_per_pixel : 0;
}

int CBitmapPixelReader::Next() {
  // The row changes on the call after its last pixel. Past the last row the position stays put, so
  // further calls keep answering -1 until Reset.
  if (column_ >= bitmap_.bmWidth) {
    column_ = 0;
    ++row_;
  }
  if (row_ >= bitmap_.bmHeight || bitmap_.bmWidth <= 0) return -1;
  if (column_ == 0) pointer_ = static_cast<const BYTE*>(bitmap_.bmBits) + row_ * stride_;
  int answer = -1;
  if (bitmap_.bmBitsPixel == 1) {
    if (column_ % 8 == 0) byte_ = *pointer_++;
    // The leftmost pixel is the highest bit: column 10 takes bit 5 of the row's second byte.
    answer = (byte_ >> (7 - column_ % 8)) & 1;
    const RGBQUAD& entry = palette_[answer];
    colour_ = entry.rgbRed | (entry.rgbGreen << 8) | (entry.rgbBlue << 16);
  } else if (bitmap_.bmBitsPixel == 24) {
    colour_ = pointer_[0] | (pointer_[1] << 8) | (pointer_[2] << 16);
    pointer_ += 3;
    answer = 0;
  } else {
    return -1;
  }
  ++column_;
  return answer;
}
