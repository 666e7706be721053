// Test pictures in each form the DIB functions take and metafile records carry them: run-length
// packed, top-down, with colour masks under headers of each version, as pattern brushes; and the
// calls that draw them. The engine's test holds them, played through the host, against GDI's own
// drawing; the robustness harness damages pages of them.
#pragma once

#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace test_pictures {

// A picture as the DIB functions take it: its BITMAPINFO (a header of any version, colour masks
// or colours) and its bits; for run-length packed ones also where the end-of-picture mark lies.
struct Picture {
  std::vector<BYTE> info, bits;
  size_t end_mark = 0;
  const BITMAPINFO* bmi() const { return reinterpret_cast<const BITMAPINFO*>(info.data()); }
  LONG width() const { return bmi()->bmiHeader.biWidth; }
  LONG height() const { return std::abs(bmi()->bmiHeader.biHeight); }
};

constexpr LONG kPictureWidth = 13, kPictureHeight = 7;  // odd: half-filled bytes and padded rows

// The pixels of the pictures: runs of three along a row, sixteen colours.
inline BYTE IndexAt(LONG x, LONG y) { return static_cast<BYTE>((x / 3 + 2 * y) % 16); }
inline COLORREF ColorOf(BYTE index) { return RGB(index * 16, 255 - index * 16, (index * 97) & 0xFF); }
inline COLORREF RgbAt(LONG x, LONG y) { return ColorOf(IndexAt(x, y)); }

// A header of `size` bytes (40, 108 or 124) with `masks` where a BI_BITFIELDS picture keeps them.
inline Picture Headed(DWORD size, LONG width, LONG height, WORD bits, DWORD compression, const DWORD* masks = nullptr) {
  Picture p;
  p.info.resize(size);
  BITMAPINFOHEADER h{size, width, height, 1, bits, compression, 0, 0, 0, 0, 0};
  std::memcpy(p.info.data(), &h, sizeof h);
  if (masks) {
    if (size == sizeof h) p.info.resize(size + 12);
    std::memcpy(p.info.data() + sizeof h, masks, 12);
  }
  return p;
}

// A picture of 4 or 8 bits a pixel with the sixteen colours, bottom-up unless `top_down`.
inline Picture Indexed(WORD bits, bool top_down) {
  Picture p = Headed(sizeof(BITMAPINFOHEADER), kPictureWidth, top_down ? -kPictureHeight : kPictureHeight, bits, BI_RGB);
  for (BYTE i = 0; i < 16; ++i) {
    const COLORREF c = ColorOf(i);
    const BYTE quad[4] = {GetBValue(c), GetGValue(c), GetRValue(c), 0};
    p.info.insert(p.info.end(), quad, quad + 4);
  }
  reinterpret_cast<BITMAPINFOHEADER*>(p.info.data())->biClrUsed = 16;
  const LONG stride = (kPictureWidth * bits + 31) / 32 * 4;
  p.bits.assign(stride * kPictureHeight, 0);
  for (LONG y = 0; y < kPictureHeight; ++y) {
    BYTE* row = &p.bits[(top_down ? y : kPictureHeight - 1 - y) * stride];
    for (LONG x = 0; x < kPictureWidth; ++x) {
      if (bits == 8) row[x] = IndexAt(x, y);
      else row[x / 2] |= static_cast<BYTE>(x % 2 ? IndexAt(x, y) : IndexAt(x, y) << 4);
    }
  }
  return p;
}

// The same picture run-length packed: each row a literal of its first four pixels, then runs of
// equal pixels; the codes padded to whole double words, as metafile records keep them.
inline Picture Packed(WORD bits) {
  Picture p = Indexed(bits, false);
  std::vector<BYTE> codes;
  for (LONG y = kPictureHeight - 1; y >= 0; --y) {  // bottom-up
    auto pixel = [&](LONG x) { return IndexAt(x, y); };
    codes.push_back(0);
    codes.push_back(4);
    if (bits == 8) {
      for (LONG x = 0; x < 4; ++x) codes.push_back(pixel(x));
    } else {
      codes.push_back(static_cast<BYTE>(pixel(0) << 4 | pixel(1)));
      codes.push_back(static_cast<BYTE>(pixel(2) << 4 | pixel(3)));
    }
    for (LONG x = 4; x < kPictureWidth;) {
      LONG n = 1;
      while (x + n < kPictureWidth && pixel(x + n) == pixel(x)) ++n;
      codes.push_back(static_cast<BYTE>(n));
      codes.push_back(bits == 8 ? pixel(x) : static_cast<BYTE>(pixel(x) << 4 | pixel(x)));
      x += n;
    }
    codes.push_back(0);
    codes.push_back(0);
  }
  p.end_mark = codes.size();
  codes.push_back(0);
  codes.push_back(1);
  codes.resize((codes.size() + 3) / 4 * 4, 0);
  auto* h = reinterpret_cast<BITMAPINFOHEADER*>(p.info.data());
  h->biCompression = bits == 8 ? BI_RLE8 : BI_RLE4;
  h->biSizeImage = static_cast<DWORD>(codes.size());
  p.bits = codes;
  return p;
}

// A picture of 16 or 32 bits a pixel whose colours lie under `masks`, with a header of
// `header` bytes, bottom-up unless `top_down`.
inline Picture Masked(WORD bits, const DWORD masks[3], DWORD header, bool top_down = false) {
  Picture p = Headed(header, kPictureWidth, top_down ? -kPictureHeight : kPictureHeight, bits, BI_BITFIELDS, masks);
  const LONG stride = (kPictureWidth * bits + 31) / 32 * 4;
  p.bits.assign(stride * kPictureHeight, 0);
  // A component of 8 bits under a mask, scaled to the mask's width.
  auto under = [](BYTE v, DWORD mask) {
    int shift = 0;
    while (!(mask >> shift & 1)) ++shift;
    return static_cast<DWORD>(v * (mask >> shift) / 255) << shift;
  };
  for (LONG y = 0; y < kPictureHeight; ++y)
    for (LONG x = 0; x < kPictureWidth; ++x) {
      const COLORREF c = RgbAt(x, y);
      const DWORD v = under(GetRValue(c), masks[0]) | under(GetGValue(c), masks[1]) | under(GetBValue(c), masks[2]);
      std::memcpy(&p.bits[(top_down ? y : kPictureHeight - 1 - y) * stride + x * bits / 8], &v, bits / 8);
    }
  return p;
}

// A top-down picture of blue, green and red bytes behind a 108-byte header.
inline Picture TopDownRgb() {
  Picture p = Headed(sizeof(BITMAPV4HEADER), kPictureWidth, -kPictureHeight, 24, BI_RGB);
  const LONG stride = (kPictureWidth * 24 + 31) / 32 * 4;
  p.bits.assign(stride * kPictureHeight, 0);
  for (LONG y = 0; y < kPictureHeight; ++y)
    for (LONG x = 0; x < kPictureWidth; ++x) {
      const COLORREF c = RgbAt(x, y);
      const BYTE bgr[3] = {GetBValue(c), GetGValue(c), GetRValue(c)};
      std::memcpy(&p.bits[y * stride + 3 * x], bgr, 3);
    }
  return p;
}

constexpr DWORD k565[3] = {0xF800, 0x07E0, 0x001F}, k444[3] = {0x0F00, 0x00F0, 0x000F},
                kRedLow[3] = {0x0000FF, 0x00FF00, 0xFF0000};

inline void Stretched(HDC dc, const Picture& p) {
  StretchDIBits(dc, 20, 15, p.width(), p.height(), 0, 0, p.width(), p.height(), p.bits.data(), p.bmi(), DIB_RGB_COLORS,
                SRCCOPY);
}
inline void SetToDevice(HDC dc, const Picture& p) {
  SetDIBitsToDevice(dc, 20, 15, p.width(), p.height(), 0, 0, 0, p.height(), p.bits.data(), p.bmi(), DIB_RGB_COLORS);
}
// The picture in a bitmap of a memory device context, copied across.
inline void FromMemory(HDC dc, const Picture& p) {
  HDC memory = CreateCompatibleDC(dc);
  void* bits = nullptr;
  HBITMAP section = CreateDIBSection(memory, p.bmi(), DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!section) return;
  std::memcpy(bits, p.bits.data(), p.bits.size());
  HGDIOBJ old = SelectObject(memory, section);
  BitBlt(dc, 20, 15, p.width(), p.height(), memory, 0, 0, SRCCOPY);
  SelectObject(memory, old);
  DeleteObject(section);
  DeleteDC(memory);
}
// A part of the picture: two columns in from its left, and a row up from its bottom (the DIB
// functions count their rows from the picture's bottom, also in a top-down picture).
inline void StretchedPart(HDC dc, const Picture& p) {
  StretchDIBits(dc, 20, 15, p.width() - 4, p.height() - 3, 2, 1, p.width() - 4, p.height() - 3, p.bits.data(), p.bmi(),
                DIB_RGB_COLORS, SRCCOPY);
}
// A pattern brush of a picture (CreateDIBPatternBrushPt takes header, colours and bits in one block).
inline HBRUSH PicturePattern(const Picture& tile) {
  std::vector<BYTE> packed = tile.info;
  packed.insert(packed.end(), tile.bits.begin(), tile.bits.end());
  return CreateDIBPatternBrushPt(packed.data(), DIB_RGB_COLORS);
}
// A pattern brush of a monochrome bitmap: a cross in a square, one row thicker.
inline HBRUSH MonochromePattern() {
  const WORD rows[8] = {0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0xF1};
  HBITMAP mono = CreateBitmap(8, 8, 1, 1, rows);
  HBRUSH brush = CreatePatternBrush(mono);
  DeleteObject(mono);  // the brush keeps a copy
  return brush;
}
inline void FilledWith(HDC dc, HBRUSH brush) {
  HGDIOBJ old = SelectObject(dc, brush);
  PatBlt(dc, 11, 7, 60, 37, PATCOPY);
  SelectObject(dc, old);
  DeleteObject(brush);
}

}  // namespace test_pictures
