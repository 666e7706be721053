// Packed device-independent bitmaps and their palettes (both builds).
#include "common/dibs.h"

#include <cstdlib>

namespace {

// The table starts biSize bytes on, not sizeof(BITMAPINFOHEADER), so longer header versions work
// too.
RGBQUAD* Palette(BITMAPINFOHEADER* header) {
  return reinterpret_cast<RGBQUAD*>(reinterpret_cast<BYTE*>(header) + header->biSize);
}

// Needs a table of at least two entries, as one-bit pictures have.
void SwapFirstEntries(BITMAPINFOHEADER* header) {
  RGBQUAD* palette = Palette(header);
  const RGBQUAD first = palette[0];
  palette[0] = palette[1];
  palette[1] = first;
}

// Where pixel x lies in its byte: the byte's index and the shift of its lowest bit.
bool Locate(int bits_per_pixel, int x, int* at, int* shift) {
  switch (bits_per_pixel) {
    case 1:
    case 2:
    case 4: {
      // With 4 bits, pixel 5 lies in byte 5 / 2 = 2 and its shift is (2 - 1 - 1) x 4 = 0, the low
      // half; pixel 4 gets shift 4, the high half.
      const int per_byte = 8 / bits_per_pixel;
      *at = x / per_byte;
      *shift = (per_byte - 1 - x % per_byte) * bits_per_pixel;
      return true;
    }
    case 8:
      *at = x;
      *shift = 0;
      return true;
    default:
      return false;
  }
}

}  // namespace

// The table size follows from the depth alone and biClrUsed is not read, so below 16 bits the
// pixels are taken to start behind a full table of 2^bits entries.
void GetDibInfoEx(const BITMAPINFOHEADER* header, int row_override, int image_override, int* entries,
                  int* table_bytes, int* row_bytes, int* image_bytes) {
  const int bits = header->biBitCount;
  const int count = bits < 16 ? 1 << bits : 0;
  int table = 4 * count;
  // Three DWORD masks stand where the colour table would be; they are no palette entries, so the
  // entry count stays 0.
  if (bits == 16 && header->biCompression == BI_BITFIELDS) table = 12;
  // Rounds up to whole 32-bit units: 5 pixels of 24 bits are 120 bits, (120 + 31) / 32 = 4 units,
  // 16 bytes.
  const int row = row_override ? row_override : (bits * header->biWidth + 31) / 32 * 4;
  int image = image_override;
  if (!image) {
    const bool compressed = header->biCompression != BI_RGB && header->biCompression != BI_BITFIELDS;
    // Rows stored top-down have a negative height; the image is as large either way.
    image = compressed ? static_cast<int>(header->biSizeImage) : row * std::abs(header->biHeight);
  }
  if (entries) *entries = count;
  if (table_bytes) *table_bytes = table;
  if (row_bytes) *row_bytes = row;
  if (image_bytes) *image_bytes = image;
}

void GetDibInfo(const BITMAPINFOHEADER* header, int* entries, int* table_bytes, int* row_bytes, int* image_bytes) {
  GetDibInfoEx(header, 0, 0, entries, table_bytes, row_bytes, image_bytes);
}

int GetPixelIndex(int bits_per_pixel, const BYTE* row, int x) {
  int at, shift;
  if (!Locate(bits_per_pixel, x, &at, &shift)) return 0;
  return (row[at] >> shift) & ((1 << bits_per_pixel) - 1);
}

// Bits already set stay set, so the pixel must be 0 beforehand; an index wider than the pixel
// spills into its neighbours.
void OrPixelIndex(int bits_per_pixel, BYTE* row, int x, int index) {
  int at, shift;
  if (Locate(bits_per_pixel, x, &at, &shift)) row[at] = static_cast<BYTE>(row[at] | (index << shift));
}

// The flags need room for 2^bits bytes and are cleared here. Counting ends as soon as the whole
// palette has been met, since later pixels cannot change the answer.
int CountUsedColors(const BITMAPINFOHEADER* header, const BYTE* pixels, BYTE* flags) {
  int entries, row_bytes;
  GetDibInfo(header, &entries, nullptr, &row_bytes, nullptr);
  if (entries == 0) return 0;
  for (int i = 0; i < entries; ++i) flags[i] = 0;
  int used = 0;
  const int height = std::abs(header->biHeight);
  if ((header->biBitCount == 4 || header->biBitCount == 8) && entries <= (1 << header->biBitCount)) {
    // Whole bytes at a time (two pixels of four bits, or one of eight); the row's last pixel of four
    // bits alone when the width is odd.
    const int bits = header->biBitCount;
    // Five pixels of 4 bits give whole = 2 and odd = true: two full bytes, then the high half of
    // the third.
    const int whole = bits == 8 ? header->biWidth : header->biWidth / 2;
    const bool odd = bits == 4 && header->biWidth % 2;
    // True once every entry is used: the count stops there, as it does pixel by pixel.
    auto note = [&](int index) {
      if (flags[index]) return false;
      flags[index] = 1;
      return ++used == entries;
    };
    for (int y = 0; y < height; ++y, pixels += row_bytes) {
      for (int i = 0; i < whole; ++i) {
        const BYTE b = pixels[i];
        if (bits == 8 ? note(b) : note(b >> 4) || note(b & 0x0F)) return used;
      }
      if (odd && note(pixels[whole] >> 4)) return used;
    }
    return used;
  }
  if (header->biBitCount == 1 && entries == 2) {
    // Two colours: whole bytes at a time, the row's last byte only as far as its pixels go.
    const int whole = header->biWidth / 8, rest = header->biWidth % 8;
    // The cast keeps the low byte: for rest = 3, 0xFF00 >> 3 is 0x1FE0, leaving 0xE0, the three
    // leftmost pixels. For rest = 0 the mask is 0 and the byte behind the last full one is not
    // read, as it may lie outside the row.
    const BYTE last_mask = static_cast<BYTE>(0xFF00 >> rest);
    for (int y = 0; y < height && used < entries; ++y, pixels += row_bytes) {
      for (int i = 0; i <= whole && used < entries; ++i) {
        const BYTE mask = i < whole ? 0xFF : last_mask;
        if (!mask) continue;
        const BYTE b = pixels[i] & mask;
        // A bit missing from the masked byte is a pixel of index 0, a bit set is one of index 1; a
        // single byte can show both.
        if (b != mask && !flags[0]) flags[0] = 1, ++used;
        if (b != 0 && !flags[1]) flags[1] = 1, ++used;
      }
    }
    return used;
  }
  // Two-bit pixels come here, as neither of the byte-wise paths above takes them.
  for (int y = 0; y < height; ++y, pixels += row_bytes) {
    for (int x = 0; x < header->biWidth; ++x) {
      const int index = GetPixelIndex(header->biBitCount, pixels, x);
      if (flags[index]) continue;
      flags[index] = 1;
      if (++used == entries) return used;
    }
  }
  return used;
}

// Reads all 256 entries, so the table must be full; the reserved byte is not compared.
int IsGrayPalette(const BITMAPINFOHEADER* dib) {
  if (dib->biBitCount != 8) return 0;
  const RGBQUAD* palette = Palette(const_cast<BITMAPINFOHEADER*>(dib));
  for (int i = 0; i < 256; ++i) {
    if (palette[i].rgbBlue != i || palette[i].rgbGreen != i || palette[i].rgbRed != i) return 0;
  }
  return 1;
}

// Compared by component because RGBQUAD stores blue first while a COLORREF has red in its lowest
// byte. Of duplicate entries the lowest index wins.
int FindPaletteColor(const RGBQUAD* entries, int count, COLORREF colour) {
  for (int i = 0; i < count; ++i) {
    if (entries[i].rgbRed == GetRValue(colour) && entries[i].rgbGreen == GetGValue(colour) &&
        entries[i].rgbBlue == GetBValue(colour)) {
      return i;
    }
  }
  return -1;
}

void InvertBytes(BYTE* buffer, int count) {
  for (int i = 0; i < count; ++i) buffer[i] = static_cast<BYTE>(~buffer[i]);
}

// The padding at the row ends is complemented along with the pixels, which does not show.
void InvertDibBits(BITMAPINFOHEADER* dib) {
  int table, image;
  GetDibInfo(dib, nullptr, &table, nullptr, &image);
  InvertBytes(reinterpret_cast<BYTE*>(dib) + dib->biSize + table, image);
}

// Meant for one-bit pixels: index 0 becomes 1, and entry 1 then holds the colour entry 0 had. With
// deeper pixels the colours would change, since just two entries are swapped.
void InvertMonoDib(BITMAPINFOHEADER* dib) {
  InvertDibBits(dib);
  SwapFirstEntries(dib);
}

void InvertMonoDibTo(BITMAPINFOHEADER* header, BYTE* pixels) {
  int image;
  GetDibInfo(header, nullptr, nullptr, nullptr, &image);
  InvertBytes(pixels, image);
  SwapFirstEntries(header);
}

// Looks at three bytes and needs them equal, so blue-first and red-first colours work alike.
int IsBlackRgb(const BYTE* colour) { return colour[0] == 0 && colour[1] == 0 && colour[2] == 0; }
int IsBlackRgbBytes(const BYTE* colour) { return IsBlackRgb(colour); }
int IsWhiteRgb(const BYTE* colour) { return colour[0] == 255 && colour[1] == 255 && colour[2] == 255; }
int IsWhiteRgbBytes(const BYTE* colour) { return IsWhiteRgb(colour); }
