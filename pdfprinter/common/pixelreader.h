// Reads a 1- or 24-bit bitmap pixel by pixel, row after row, with each pixel's colour (8-bit build).
#pragma once
#include <windows.h>

class CBitmapPixelReader {
 public:
  // `bitmap` gives width, height, bits per pixel and the rows (aligned to 16 bits); `palette`
  // holds 1 << bits per pixel entries for 1 bit per pixel.
  CBitmapPixelReader(const BITMAP& bitmap, const RGBQUAD* palette);
  // Back to the first pixel; answers it as Next does.
  int Reset();
  // The next pixel: its bit (0 or 1) at 1 bit per pixel, 0 at 24 bits, -1 at the end or for
  // other depths. Colour() then holds its colour (red lowest).
  int Next();
  COLORREF Colour() const { return colour_; }
  // Palette entries of a depth: 1 << depth up to 15 bits per pixel, else 0.
  static int PaletteSize(int bits_per_pixel);

 private:
  BITMAP bitmap_;
  const RGBQUAD* palette_;
  int row_ = 0, column_ = 0, stride_ = 0;
  const BYTE* pointer_ = nullptr;
  BYTE byte_ = 0;
  COLORREF colour_ = 0;
};
