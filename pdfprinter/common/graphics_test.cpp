// Bitmaps and palettes, array arithmetic, full-width characters, font descriptions and
// measurements, and device contexts with their printer escapes, on real GDI objects.
#include <gtest/gtest.h>
#include <windows.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "common/dcquery.h"
#include "common/dibreduce.h"
#include "common/dibs.h"
#include "common/fontmeasure.h"
#include "common/globals.h"
#include "common/numbers.h"
#include "common/strconv.h"
#include "tests/wine_printer.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// Builds an otherwise zeroed header, so biClrUsed stays 0 and the colour count has to follow from
// the bit depth. A negative height describes rows stored top-down.
BITMAPINFOHEADER Header(int width, int height, int bits, DWORD compression = BI_RGB, DWORD size_image = 0) {
  BITMAPINFOHEADER h{};
  h.biSize = sizeof h;
  h.biWidth = width;
  h.biHeight = height;
  h.biPlanes = 1;
  h.biBitCount = static_cast<WORD>(bits);
  h.biCompression = compression;
  h.biSizeImage = size_image;
  return h;
}

// Rows are padded to four bytes: 10 pixels of 24 bits are 240 bits, and (240 + 31) / 32 * 4 = 32
// bytes, times 3 rows = 96. BI_BITFIELDS has no palette entries but 12 bytes of table for its
// three masks. The RLE8 case must return the header's 77, not 8 * 7 = 56, because compressed data
// has no fixed row size.
TEST(Dibs, SizesOfTablesRowsAndImages) {
  struct Case {
    BITMAPINFOHEADER header;
    int entries, table, row, image;
  } cases[] = {
      {Header(10, 3, 24), 0, 0, 32, 96},
      {Header(3, 2, 16, BI_BITFIELDS), 0, 12, 8, 16},
      {Header(3, 2, 16), 0, 0, 8, 16},
      {Header(100, 2, 1), 2, 8, 16, 32},
      {Header(9, 4, 2), 4, 16, 4, 16},
      {Header(3, -5, 4), 16, 64, 4, 20},  // rows stored top-down
      {Header(7, 7, 8, BI_RLE8, 77), 256, 1024, 8, 77},
      {Header(5, 1, 32), 0, 0, 20, 20},
  };
  for (const Case& c : cases) {
    // -1 is no valid result here, so an output that was never written shows up as a mismatch.
    int entries = -1, table = -1, row = -1, image = -1;
    GetDibInfo(&c.header, &entries, &table, &row, &image);
    const std::string what = std::to_string(c.header.biBitCount) + " bits, " + std::to_string(c.header.biWidth);
    EXPECT_EQ(entries, c.entries) << what;
    EXPECT_EQ(table, c.table) << what;
    EXPECT_EQ(row, c.row) << what;
    EXPECT_EQ(image, c.image) << what;
  }
  const BITMAPINFOHEADER h = Header(100, 2, 1);
  int row = 0, image = 0, entries = 0;
  // A row size given by the caller replaces the computed one, and the image size follows it: 40 *
  // 2 rows = 80.
  GetDibInfoEx(&h, 40, 0, &entries, nullptr, &row, &image);
  EXPECT_EQ(row, 40);
  EXPECT_EQ(image, 80);
  // With 0 for the row size the computed 16 returns, while a non-zero image size is passed through
  // as it is, unrelated to the rows.
  GetDibInfoEx(&h, 0, 999, nullptr, nullptr, &row, &image);
  EXPECT_EQ(row, 16);
  EXPECT_EQ(image, 999);
  // All four outputs are optional; this call only has to return without writing through a null
  // pointer.
  GetDibInfo(&h, nullptr, nullptr, nullptr, nullptr);
}

TEST(Dibs, PixelIndicesFromTheHighestBitsDown) {
  // In bits the row is 1010 0101 0011 1100. Pixel 10 of one bit is the third bit of the second
  // byte, 1; pixel 5 of two bits is the second pair of that byte, 11 = 3.
  const BYTE row[] = {0xA5, 0x3C};
  struct Case {
    int bits, x, index;
  } cases[] = {{1, 0, 1}, {1, 1, 0}, {1, 7, 1}, {1, 10, 1}, {2, 0, 2}, {2, 3, 1}, {2, 5, 3},
               {4, 0, 0xA}, {4, 1, 0x5}, {4, 3, 0xC}, {8, 1, 0x3C}};
  for (const Case& c : cases) EXPECT_EQ(GetPixelIndex(c.bits, row, c.x), c.index) << c.bits << " " << c.x;

  for (int bits : {1, 2, 4, 8}) {
    // Must start zeroed, since OrPixelIndex only adds bits and cannot clear an earlier index.
    // Eight bytes hold the eight pixels even at eight bits each.
    BYTE built[8] = {};
    const int mask = (1 << bits) - 1;
    // The values change from pixel to pixel, for example 3, 8, 13, 2 at four bits, so an index
    // written to a neighbour's place is noticed when all are read back.
    for (int x = 0; x < 8; ++x) OrPixelIndex(bits, built, x, (x * 5 + 3) & mask);
    for (int x = 0; x < 8; ++x) EXPECT_EQ(GetPixelIndex(bits, built, x), (x * 5 + 3) & mask) << bits << " " << x;
  }
  BYTE unmasked[1] = {};
  OrPixelIndex(4, unmasked, 1, 0x1F);  // not masked: the fifth bit lands in pixel 0
  EXPECT_EQ(unmasked[0], 0x1F);
}

TEST(Dibs, UsedColoursAndPalettes) {
  // 4 bits per pixel, 4 x 2: indices 1 2 1 1 / 7 1 2 2.
  BITMAPINFOHEADER h = Header(4, 2, 4);
  // Four pixels of four bits fill two bytes; the other two of each row are padding. They hold
  // zeros on purpose: index 0 occurs in no pixel, so counting the padding would give 4 instead of
  // 3.
  const BYTE pixels[] = {0x12, 0x11, 0, 0, 0x71, 0x22, 0, 0};
  BYTE flags[16];
  // Filled with a value that is neither 0 nor 1, so the checks of flags[0] and flags[7] prove that
  // the count sets both unused and used entries.
  std::memset(flags, 0xEE, sizeof flags);
  EXPECT_EQ(CountUsedColors(&h, pixels, flags), 3);
  EXPECT_EQ(flags[0], 0);
  EXPECT_EQ(flags[7], 1);
  // Once every entry is used the count stops: the second row is never read.
  h = Header(8, 1000, 1);
  // Only one row of the 1000 the header promises exists. 0x0F holds both indices, so the count has
  // to end there and must not go on to memory behind the array.
  const BYTE both[4] = {0x0F};
  BYTE two[2];
  EXPECT_EQ(CountUsedColors(&h, both, two), 2);
  // Four and eight bits, odd widths: the same entries as counted pixel by pixel, and the count
  // stops once every entry is used (the pixels after that one are not looked at).
  for (const int bits : {4, 8}) {
    for (const int width : {7, 8, 13}) {
      h = Header(width, 4, bits);
      const int stride = (width * bits + 31) / 32 * 4;
      std::vector<BYTE> rows(static_cast<size_t>(stride) * 4, 0);
      BYTE expected[256] = {};
      int count = 0;
      bool full = false;
      for (int y = 0; y < 4; ++y)
        for (int x = 0; x < width; ++x) {
          // All 16 entries of four bits used before the end; 17 of the 256 of eight bits.
          const int index = (x * 3 + y * 5) % 17 % (1 << bits);
          // Every pixel is written, even after the expected count is full, so the picture contains
          // pixels that the function is free to skip.
          OrPixelIndex(bits, rows.data() + static_cast<size_t>(y) * stride, x, index);
          if (full || expected[index]) continue;
          expected[index] = 1;
          // The comparison is made on the raised count: at four bits `full` turns true with the
          // sixteenth new index, and at eight bits it stays false because only 17 indices occur.
          full = ++count == 1 << bits;
        }
      BYTE got[256];
      // At four bits only 16 flags belong to the picture; clearing all 256 first lets the
      // comparison below cover the whole array for both depths.
      std::memset(got, 0, sizeof got);
      EXPECT_EQ(CountUsedColors(&h, rows.data(), got), count) << bits << " bits, " << width << " wide";
      EXPECT_EQ(std::memcmp(got, expected, sizeof got), 0) << bits << " bits, " << width << " wide";
    }
  }
  // Two colours of one bit, however the rows run: the second found only in the last row, at the
  // last pixel (11 pixels a row: the bits beyond them do not count).
  for (const BYTE last : {BYTE{0x20}, BYTE{0x00}}) {
    h = Header(11, 3, 1);
    // Eleven pixels take the first byte and the top three bits of the second. With 0x20 the last
    // pixel is 1 and only index 1 is used; with 0x00 it is 0 and both are. The zero bits after it
    // would wrongly add index 0 in the first case if they counted.
    BYTE rows[12] = {0xFF, 0xE0 | 0x1F, 0, 0, 0xFF, 0xFF, 0, 0, 0xFF, static_cast<BYTE>(0xC0 | last), 0, 0};
    BYTE flags2[2] = {0xEE, 0xEE};
    EXPECT_EQ(CountUsedColors(&h, rows, flags2), last ? 1 : 2);
    EXPECT_EQ(flags2[0], last ? 0 : 1);
    EXPECT_EQ(flags2[1], 1);
  }

  std::vector<BYTE> dib(sizeof(BITMAPINFOHEADER) + 256 * 4);
  h = Header(1, 1, 8);
  std::memcpy(dib.data(), &h, sizeof h);
  RGBQUAD* palette = reinterpret_cast<RGBQUAD*>(dib.data() + sizeof h);
  // The reserved byte runs against the grey value, so the palette passes only if that byte is left
  // out of the comparison.
  for (int i = 0; i < 256; ++i) palette[i] = RGBQUAD{BYTE(i), BYTE(i), BYTE(i), BYTE(255 - i)};
  auto* header = reinterpret_cast<BITMAPINFOHEADER*>(dib.data());
  EXPECT_EQ(IsGrayPalette(header), 1);
  palette[200].rgbGreen = 201;
  EXPECT_EQ(IsGrayPalette(header), 0);
  palette[200].rgbGreen = 200;
  // The table is still fully grey; the depth alone now makes the answer 0.
  header->biBitCount = 4;
  EXPECT_EQ(IsGrayPalette(header), 0);

  // RGBQUAD lists blue first, so entry 1 is blue and entries 2 and 3 are red. Red must be found at
  // 2, the first match, despite its reserved byte of 9; with a count of 2 the search ends before
  // it and gives -1.
  const RGBQUAD entries[] = {{0, 0, 0, 0}, {255, 0, 0, 0}, {0, 0, 255, 9}, {0, 0, 255, 0}};
  struct Case {
    COLORREF colour;
    int count, index;
  } cases[] = {{RGB(255, 0, 0), 4, 2}, {RGB(0, 0, 255), 4, 1}, {RGB(0, 0, 0), 4, 0}, {RGB(255, 0, 0), 2, -1},
               {RGB(1, 2, 3), 4, -1}};
  for (const Case& c : cases) EXPECT_EQ(FindPaletteColor(entries, c.count, c.colour), c.index) << std::hex << c.colour;

  // The last two colours miss black and white by one step in one channel, so they must count as
  // neither.
  const BYTE colours[][3] = {{0, 0, 0}, {255, 255, 255}, {0, 0, 1}, {255, 254, 255}};
  const int black[] = {1, 0, 0, 0}, white[] = {0, 1, 0, 0};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(IsBlackRgb(colours[i]), black[i]) << i;
    EXPECT_EQ(IsBlackRgbBytes(colours[i]), black[i]) << i;
    EXPECT_EQ(IsWhiteRgb(colours[i]), white[i]) << i;
    EXPECT_EQ(IsWhiteRgbBytes(colours[i]), white[i]) << i;
  }
}

// The picture of a packed 1-bit DIB (or a header with separate pixels) as GDI draws it.
std::vector<COLORREF> Drawn(const BITMAPINFOHEADER* header, const BYTE* pixels) {
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  // Made compatible with the screen, not with the memory context: that one still holds its
  // monochrome start bitmap and would yield a monochrome target that loses the palette colours.
  HBITMAP target = CreateCompatibleBitmap(screen, header->biWidth, header->biHeight);
  HGDIOBJ old = SelectObject(memory, target);
  // The header is handed over as a BITMAPINFO, so its colour table must lie directly behind it in
  // memory, while the pixels may be anywhere.
  SetDIBitsToDevice(memory, 0, 0, header->biWidth, header->biHeight, 0, 0, 0, header->biHeight, pixels,
                    reinterpret_cast<const BITMAPINFO*>(header), DIB_RGB_COLORS);
  std::vector<COLORREF> picture;
  for (int y = 0; y < header->biHeight; ++y)
    for (int x = 0; x < header->biWidth; ++x) picture.push_back(GetPixel(memory, x, y));
  // The bitmap has to leave the context before it is deleted, since GDI does not delete a selected
  // one properly.
  SelectObject(memory, old);
  DeleteObject(target);
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
  return picture;
}

TEST(Dibs, InvertedMonochromeBitmapsLookTheSame) {
  // The members follow each other without gaps, 40 + 8 + 8 bytes, which is the layout of a packed
  // DIB; functions that get only the header find palette and rows by counting on from it.
  struct Packed {
    BITMAPINFOHEADER header;
    RGBQUAD palette[2];
    BYTE rows[8];
  } dib{Header(10, 2, 1), {{0, 0, 0, 0}, {0x40, 0x80, 0xC0, 0}}, {0xA5, 0x40, 0, 0, 0x0F, 0xC0, 0, 0}};
  const std::vector<COLORREF> before = Drawn(&dib.header, dib.rows);
  // Rows lie bottom-up: the first stored row is drawn second.
  ASSERT_EQ(before[10], RGB(0xC0, 0x80, 0x40));
  // 0xA5 starts with the bits 1 and 0, so picture positions 10 and 11, the start of the second
  // drawn row, show palette entry 1 and then black.
  ASSERT_EQ(before[11], RGB(0, 0, 0));

  // Flips every bit and swaps the two palette entries together. Each pixel then names the other
  // entry, which now holds its old colour, so the drawn picture is unchanged.
  InvertMonoDib(&dib.header);
  EXPECT_EQ(dib.rows[0], 0x5A);
  EXPECT_EQ(dib.rows[7], 0xFF);  // padding is image bytes too
  EXPECT_EQ(dib.palette[0].rgbRed, 0xC0);
  EXPECT_EQ(Drawn(&dib.header, dib.rows), before);

  BYTE separate[8];
  std::memcpy(separate, dib.rows, 8);
  // Flips the separate pixels and swaps the palette behind the header, but leaves the packed rows
  // alone. From here on `separate` fits the palette and `dib.rows` does not.
  InvertMonoDibTo(&dib.header, separate);
  EXPECT_EQ(separate[0], 0xA5);
  EXPECT_EQ(dib.rows[0], 0x5A);
  EXPECT_EQ(dib.palette[0].rgbRed, 0);
  EXPECT_EQ(Drawn(&dib.header, separate), before);

  // The packed bits now show the negative under the original palette; the bits alone turn it back.
  const std::vector<COLORREF> negative = Drawn(&dib.header, dib.rows);
  EXPECT_EQ(negative[10], RGB(0, 0, 0));
  EXPECT_EQ(negative[11], RGB(0xC0, 0x80, 0x40));
  // Flips the packed rows without touching the palette, which brings both back to where the test
  // started.
  InvertDibBits(&dib.header);
  EXPECT_EQ(dib.rows[0], 0xA5);
  EXPECT_EQ(dib.palette[0].rgbRed, 0);
  EXPECT_EQ(Drawn(&dib.header, dib.rows), before);
}

// Lower resolutions: cells of at least two pixels (a ratio whose remainder is above half the
// divisor counts one more), averaged for 24 bits, spread evenly over the steps.
TEST(Dibs, ResolutionIsLoweredOnlyByCellsOfTwoOrMore) {
  // 160 / 100 leaves 60, above half of 100, so the cell is 2 and the width 16 * 100 / 160 = 10.
  // 150 / 100 leaves exactly 50, which is not above half, so the cell stays 1 and nothing changes.
  // 30 * 96 / 300 = 9.6 is rounded to 10. A source resolution of 0 is left alone as well.
  const struct {
    int width, source, target;
    LONG new_width;  // 0: left alone
  } cases[] = {{16, 160, 100, 10}, {15, 150, 100, 0}, {3000, 1000, 150, 450}, {30, 300, 96, 10}, {30, 300, 300, 0},
               {30, 0, 96, 0}};
  for (const auto& c : cases) {
    BITMAPINFOHEADER h = Header(c.width, 2, 24);
    const int stride = (c.width * 24 + 31) / 32 * 4;
    std::vector<BYTE> bits(static_cast<size_t>(stride) * 2, 0x40);
    BYTE* out = nullptr;
    const int reduced = ReduceDibResolution(&h, bits.data(), stride, c.source, c.target, CRgbBitFields16(), &out);
    EXPECT_EQ(reduced, c.new_width ? 1 : 0) << c.width << " at " << c.source;
    if (reduced) {
      EXPECT_EQ(h.biWidth, c.new_width);
      EXPECT_EQ(out[0], 0x40) << "the mean of equal pixels";
    }
    // The new pixels belong to the caller and are released with std::free, which does nothing when
    // `out` is still null.
    std::free(out);
  }
  CScaleSteps steps;
  // The 300 left-over pixels are handed out one each, so 300 steps are 7 and 150 are 6: 2100 + 900
  // = 3000.
  ASSERT_EQ(steps.Build(3000, 450), 1);
  int total = 0, sevens = 0;
  for (int i = 0; i < 450; ++i) {
    total += steps.Get(i);
    if (steps.Get(i) == 7) ++sevens;
  }
  EXPECT_EQ(total, 3000);
  EXPECT_EQ(sevens, 300) << "3000 = 450 x 6 + 300";
  ASSERT_EQ(steps.Build(90, 30), 1);
  // 90 / 30 divides evenly, so even the last step is a plain 3.
  EXPECT_EQ(steps.Get(29), 3);
}

// Fewer colours: the smallest depth that holds them, black at index 0 and white last; pictures of
// more than 256 colours stay (24 bits) or become 24 bits (32 bits).
TEST(Dibs, ColourDepthShrinksToWhatTheColoursNeed) {
  // The reduction receives only the header and writes the new colour table behind it, so there
  // must be room for 256 entries even when the source has no palette.
  struct Block {
    BITMAPINFOHEADER h;
    RGBQUAD colors[256];
  };
  // Each case sits at a limit: 16 colours still fit four bits and 17 need eight. Three colours go
  // straight to four bits, not to two. 200 colours at eight bits need the depth they already have.
  const struct {
    int bits;
    int colours;
    WORD new_bits;  // 0: left alone
  } cases[] = {{24, 2, 1}, {24, 16, 4}, {24, 17, 8}, {24, 300, 0}, {32, 300, 24}, {8, 200, 0}, {32, 3, 4}};
  for (const auto& c : cases) {
    // One pixel per colour, so the number of colours in the picture equals its width.
    const int width = c.colours;
    Block b{};
    b.h = Header(width, 1, c.bits);
    for (int i = 0; i < 256; ++i) b.colors[i] = RGBQUAD{static_cast<BYTE>(i), static_cast<BYTE>(i), static_cast<BYTE>(i), 0};
    const int stride = (width * c.bits + 31) / 32 * 4;
    std::vector<BYTE> bits(stride, 0);
    for (int x = 0; x < width; ++x) {
      // The first pixel white, the second black, the rest other colours.
      const DWORD colour = x == 0 ? 0xFFFFFF : x == 1 ? 0 : static_cast<DWORD>(0x010000 * (x % 256) + 0x0101 * (x / 256) + 0x20);
      // The palette entry x is grey x, so distinct indices are distinct colours too.
      if (c.bits == 8) bits[x] = static_cast<BYTE>(x);
      else for (int k = 0; k < 3; ++k) bits[x * (c.bits / 8) + k] = static_cast<BYTE>(colour >> (8 * k));
    }
    COLORREF table[256];
    BYTE* out = nullptr;
    const int reduced = ReduceDibColorDepth(&b.h, bits.data(), stride, table, CRgbBitFields16(), &out);
    EXPECT_EQ(reduced, c.new_bits ? 1 : 0) << c.bits << " bits, " << c.colours << " colours";
    if (reduced) {
      EXPECT_EQ(b.h.biBitCount, c.new_bits) << c.bits << " bits, " << c.colours << " colours";
      if (c.new_bits <= 8) {
        EXPECT_EQ(b.colors[0].rgbRed | b.colors[0].rgbGreen | b.colors[0].rgbBlue, 0) << "black first";
        EXPECT_EQ(b.colors[c.colours - 1].rgbRed & b.colors[c.colours - 1].rgbBlue, 255) << "white last";
        // The pixels have to be renumbered along with the table: pixel 0 was white and now names
        // the last entry, pixel 1 was black and names entry 0.
        EXPECT_EQ(GetPixelIndex(c.new_bits, out, 0), c.colours - 1);
        EXPECT_EQ(GetPixelIndex(c.new_bits, out, 1), 0);
      }
    }
    std::free(out);
  }
}

// Every pixel keeps its colour in the smaller depth: pictures of every depth the reduction reads,
// of several rows and odd widths, with a few colours in changing runs, read back pixel by pixel
// through the new colour table.
TEST(Dibs, EveryPixelKeepsItsColourInTheSmallerDepth) {
  struct Block {
    BITMAPINFOHEADER h;
    RGBQUAD colors[256];
  };
  // COLORREF keeps red in the low byte, the reverse of the byte order in DIB rows. The list needs
  // at least as many entries as the largest colour count in the cases, 19.
  const COLORREF palette[] = {0xFFFFFF, 0x000000, 0x0000FF, 0x00FF00, 0x123456, 0x808080, 0xFF0000, 0x00FFFF,
                              0x7F7F00, 0x010203, 0xF0F0F0, 0x400040, 0x204060, 0x605040, 0x333333, 0xCCCCCC,
                              0x0F0F0F, 0xABCDEF, 0x998877};
  const struct {
    int bits, colours, width, height;
  } cases[] = {{24, 2, 37, 5}, {24, 5, 33, 7}, {24, 19, 41, 3}, {32, 2, 29, 4}, {32, 11, 17, 6},
               {16, 2, 23, 3}, {16, 9, 19, 4}, {8, 2, 27, 5},   {8, 7, 15, 3},   {4, 2, 31, 6}};
  for (const auto& c : cases) {
    Block b{};
    b.h = Header(c.width, c.height, c.bits);
    // For the indexed depths the table holds the colours; 16 bits take 5-5-5 values.
    auto color16 = [](COLORREF v) {
      return static_cast<WORD>(((GetRValue(v) >> 3) << 10) | ((GetGValue(v) >> 3) << 5) | (GetBValue(v) >> 3));
    };
    for (int i = 0; i < c.colours && c.bits <= 8; ++i)
      b.colors[i] = RGBQUAD{GetBValue(palette[i]), GetGValue(palette[i]), GetRValue(palette[i]), 0};
    const int stride = (c.width * c.bits + 31) / 32 * 4;
    std::vector<BYTE> bits(static_cast<size_t>(stride) * c.height, 0);
    std::vector<COLORREF> expected;
    for (int y = 0; y < c.height; ++y) {
      for (int x = 0; x < c.width; ++x) {
        // Runs of one colour, a run longer in every other row.
        const int k = ((x / (1 + y % 2)) + y) % c.colours;
        BYTE* row = bits.data() + static_cast<size_t>(y) * stride;
        if (c.bits <= 8) {
          OrPixelIndex(c.bits, row, x, k);
          expected.push_back(palette[k]);
        } else if (c.bits == 16) {
          const WORD v = color16(palette[k]);
          std::memcpy(row + 2 * x, &v, 2);
          // The lower three bits of each channel are gone after the 5-5-5 packing, so the
          // expectation is what the bit fields expand the value to, not the palette colour itself.
          expected.push_back(CRgbBitFields16().ToColorRef(v));
        } else {
          // Writes blue, green, red by taking the COLORREF from its high byte down; at 32 bits the
          // fourth byte keeps its 0.
          for (int n = 0; n < 3; ++n) row[x * (c.bits / 8) + n] = static_cast<BYTE>(palette[k] >> (8 * (2 - n)));
          expected.push_back(palette[k]);
        }
      }
    }
    COLORREF table[256];
    BYTE* out = nullptr;
    ASSERT_EQ(ReduceDibColorDepth(&b.h, bits.data(), stride, table, CRgbBitFields16(), &out), 1)
        << c.bits << " bits, " << c.colours << " colours";
    // The reduction has rewritten the header, so depth and row size of the result must be taken
    // from it and not from the case.
    const int depth = b.h.biBitCount;
    EXPECT_LT(depth, c.bits == 16 ? 16 : c.bits);
    const int out_stride = (c.width * depth + 31) / 32 * 4;
    // Differences are summed and checked once, so a broken case reports one line instead of one
    // for each pixel.
    int differ = 0;
    for (int y = 0; y < c.height; ++y)
      for (int x = 0; x < c.width; ++x) {
        const RGBQUAD& q = b.colors[GetPixelIndex(depth, out + static_cast<size_t>(y) * out_stride, x)];
        differ += RGB(q.rgbRed, q.rgbGreen, q.rgbBlue) != expected[static_cast<size_t>(y) * c.width + x];
      }
    EXPECT_EQ(differ, 0) << c.bits << " bits, " << c.colours << " colours";
    std::free(out);
  }
}

TEST(Numbers, SumsComparisonsAndFills) {
  // 30000 + 30000 + 7 = 60007 does not fit in a short and wraps to -5529; the first two alone wrap
  // to -5536.
  const short shorts[] = {30000, 30000, 7};
  EXPECT_EQ(SumShorts(shorts, 3), static_cast<short>(60007 - 65536));  // kept in 16 bits
  EXPECT_EQ(SumShorts2(shorts, 2), static_cast<short>(60000 - 65536));
  // The counts are chosen so that no sum leaves the int range; adding the first two elements would
  // overflow.
  const int ints[] = {2000000000, 2000000000, -5};
  EXPECT_EQ(SumInts(ints, 1), 2000000000);
  EXPECT_EQ(SumInts2(ints + 1, 2), 1999999995);
  EXPECT_EQ(SumInts3(ints, 0), 0);
  const double doubles[] = {0.5, 0.25, -1};
  // All three values and their sums are exact in binary, which allows a comparison without
  // tolerance.
  EXPECT_EQ(SumDoubles(doubles, 3), -0.25);

  const int a[] = {1, 2, 3}, b[] = {1, 2, 4};
  EXPECT_EQ(EqualInts(a, b, 2), 1);
  EXPECT_EQ(EqualInts(a, b, 3), 0);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Zero and minus zero are equal, and the NaN beside 7.0 does not make the arrays differ. Only
  // the third pair decides, which the next check shows with 1.5 against 1.25.
  const double x[] = {0.0, nan, 1.5}, y[] = {-0.0, 7.0, 1.5};
  EXPECT_EQ(EqualDoubles(x, y, 3), 1);  // NaN compares neither less nor greater
  const double z[] = {0.0, nan, 1.25};
  EXPECT_EQ(EqualDoubles(x, z, 3), 0);

  // The fills return the buffer they were given and must stop at the count, so the element after
  // it is checked to be still 0.
  short sbuf[4] = {};
  EXPECT_EQ(FillShorts(sbuf, -3, 3), sbuf);
  EXPECT_EQ(sbuf[2], -3);
  EXPECT_EQ(sbuf[3], 0);
  int ibuf[3] = {};
  EXPECT_EQ(FillInts(ibuf, 77, 2), ibuf);
  EXPECT_EQ(ibuf[1], 77);
  EXPECT_EQ(ibuf[2], 0);
}

TEST(Numbers, IntegerAndAngleArithmetic) {
  // 10 * 3 / 4 = 7.5 goes up to 8, and the exact 6 stays. Of 0x10002 only the low 16 bits count: 1
  // * 2 / 3 goes up to 1. For -10 the result fits (-30 + 3) / 4 cut toward zero, -6. A divisor of
  // 0 gives 0.
  struct Ceil {
    int a, b, c, result;
  } ceils[] = {{10, 3, 4, 8}, {8, 3, 4, 6}, {1, 0x10002, 3, 1}, {-10, 3, 4, -6}, {5, 5, 0, 0}, {7, 1, 0x10007, 1}};
  for (const Ceil& c : ceils) EXPECT_EQ(MulDivCeil(c.a, c.b, c.c), c.result) << c.a << " " << c.b << " " << c.c;

  // The root is cut, not rounded: 2 and 3 give 3.6 and the result is 3. Signs do not matter.
  struct Hyp {
    int a, b, result;
  } hyps[] = {{3, 4, 5}, {1, 1, 1}, {2, 3, 3}, {0, 0, 0}, {-6, 8, 10}};
  for (const Hyp& c : hyps) EXPECT_EQ(Hypot(c.a, c.b), c.result) << c.a << " " << c.b;

  struct Angle {
    double angle, sine, cosine;
  } angles[] = {{kPi / 2, 1, 0}, {kPi, 0, -1}, {0, 0, 1}, {-kPi / 2, -1, 0}, {3 * kPi / 2, -1, 0}, {2 * kPi, 0, 1}};
  // The library sine of the double nearest to pi is about 1.2e-16, not 0, so quarter turns need
  // exact results of their own for these comparisons to hold.
  for (const Angle& c : angles) {
    double s = 9, co = 9;
    GetSinCos(c.angle, &s, &co);
    EXPECT_EQ(s, c.sine) << c.angle;  // exactly
    EXPECT_EQ(co, c.cosine) << c.angle;
  }
  double s = 0, co = 0;
  GetSinCos(kPi / 4, &s, &co);
  EXPECT_NEAR(s, std::sqrt(0.5), 1e-12);
  EXPECT_NEAR(co, std::sqrt(0.5), 1e-12);

  // A fixed seed makes the sequence repeatable, so the check that all seven values from 3 to 9
  // turn up cannot change from run to run.
  std::srand(7);
  std::set<int> seen;
  for (int i = 0; i < 5000; ++i) {
    const int r = RandomInRange(3, 9);
    ASSERT_GE(r, 3);
    ASSERT_LE(r, 9);
    seen.insert(r);
  }
  EXPECT_EQ(seen.size(), 7u);
  // A range of one value must work too, without a division by a zero width.
  EXPECT_EQ(RandomInRange(-5, -5), -5);
  for (int i = 0; i < 1000; ++i) {
    // The range has 40001 values; only its limits are checked here, not that each value can occur.
    const int wide = RandomInRange(-20000, 20000);  // more values than the generator gives
    ASSERT_GE(wide, -20000);
    ASSERT_LE(wide, 20000);
  }
}

TEST(Characters, FullWidthCodes) {
  // The codes stand on both sides of every range limit in IsWideChar and on each exception inside
  // the ranges, so a limit moved by one fails a case. A change there needs a matching one here.
  struct Case {
    WCHAR code;
    int wide;
  } cases[] = {
      {0x0041, 0}, {0x00A7, 1}, {0x00A8, 1}, {0x00B4, 1}, {0x00B6, 1}, {0x00F7, 1}, {0x00B5, 0}, {0x200F, 0},
      {0x2010, 0}, {0x2011, 1}, {0x2015, 0}, {0x2025, 0}, {0x2026, 0}, {0x2030, 1}, {0x218F, 1}, {0x2190, 0},
      {0x2234, 1}, {0x245F, 0}, {0x2460, 1}, {0x2503, 1}, {0x2504, 0}, {0x259F, 0}, {0x25A0, 1}, {0x3007, 1},
      {0x3008, 0}, {0x301C, 0}, {0x301D, 1}, {0x3030, 0}, {0x3042, 1}, {0x30FC, 0}, {0x4E00, 1}, {0xFF07, 1},
      {0xFF08, 0}, {0xFF09, 0}, {0xFF0A, 1}, {0xFF1D, 0}, {0xFF21, 1}, {0xFF3B, 0}, {0xFF3D, 0}, {0xFF3F, 0},
      {0xFF5A, 1}, {0xFF5B, 0}, {0xFFDF, 0}, {0xFFE0, 1}, {0xFFE3, 0}, {0xFFE5, 1}, {0xFFE6, 0}, {0xFFFF, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(IsWideChar(c.code), c.wide) << std::hex << int{c.code};
}

TEST(Fonts, DescriptionsInBothFormsAndCodePages) {
  // 99 stands for a set the platform does not know: the lookup fails and the result falls back to
  // 0.
  struct Set {
    BYTE charset;
    UINT code_page;
  } sets[] = {{ANSI_CHARSET, 0}, {DEFAULT_CHARSET, 0}, {SYMBOL_CHARSET, 0}, {SHIFTJIS_CHARSET, 932},
              {GREEK_CHARSET, 1253}, {EASTEUROPE_CHARSET, 1250}, {99, 0}};
  for (const Set& c : sets) EXPECT_EQ(CharsetToCodePage(c.charset), c.code_page) << int(c.charset);

  // The Japanese name is 9 bytes but 5 characters, so lengths differ between the forms. The second
  // case uses the system's ANSI code page and needs one in which 0xE4 is the letter U+00E4.
  struct Face {
    BYTE charset;
    const char* bytes;
    const wchar_t* text;
  } faces[] = {
      {SHIFTJIS_CHARSET, "\x82\x6c\x82\x72 \x96\xbe\x92\xa9", L"\xFF2D\xFF33 \x660E\x671D"},
      {ANSI_CHARSET, "Zapf \xe4", L"Zapf \x00e4"},
      {GREEK_CHARSET, "\xc1\xe8\xde\xed\xe1", L"\x0391\x03b8\x03ae\x03bd\x03b1"},
  };
  for (const Face& c : faces) {
    LOGFONTA a{};
    a.lfHeight = -17;
    a.lfWidth = 3;
    a.lfEscapement = 900;
    a.lfOrientation = 450;
    a.lfWeight = 700;
    a.lfItalic = 1;
    a.lfCharSet = c.charset;
    a.lfQuality = 5;
    a.lfPitchAndFamily = 0x22;
    std::strcpy(a.lfFaceName, c.bytes);
    LOGFONTW w;
    // Filled with 0xCC so that a field the conversion skips, or a missing terminator, cannot pass
    // as a zero.
    std::memset(&w, 0xCC, sizeof w);
    LogFontAToW(&a, &w);
    EXPECT_EQ(std::memcmp(&a, &w, 28), 0);
    EXPECT_EQ(std::wstring(w.lfFaceName), c.text) << c.bytes;
    LOGFONTA back;
    std::memset(&back, 0xCC, sizeof back);
    LogFontWToA(&w, &back);
    // The way back has to restore the numeric part and the exact bytes of the name, so no
    // character may be lost in the code page.
    EXPECT_EQ(std::memcmp(&a, &back, 28), 0) << c.bytes;
    EXPECT_STREQ(back.lfFaceName, c.bytes);
  }
}

TEST(Fonts, DoubleByteSetsAndContexts) {
  // The record is shared by the whole process; it is copied here and put back at the end so that
  // other tests see their own settings.
  const CommonGlobalsRecord saved = CommonGlobals;
  HDC screen = GetDC(nullptr);
  LOGFONT font{};
  font.lfHeight = -20;
  lstrcpy(font.lfFaceName, TEXT("DejaVu Sans"));
  // Lets IsDbcsFontDC go on to the font's character set, so the result does not hang only on what
  // the context reports about its language.
  CommonGlobals.OsVersionGlobals.KindNt = 5;
  struct Case {
    BYTE charset;
    int dbcs_on, cjk, dc;
  } cases[] = {
      {SHIFTJIS_CHARSET, 1, 1, 1}, {HANGEUL_CHARSET, 1, 1, 1}, {GB2312_CHARSET, 1, 1, 1},
      {CHINESEBIG5_CHARSET, 1, 1, 1}, {SHIFTJIS_CHARSET, 0, 0, 0}, {ANSI_CHARSET, 1, 0, 0},
      {GREEK_CHARSET, 1, 0, 0},
  };
  for (const Case& c : cases) {
    // The fifth case has a Japanese set with support switched off, and both functions must then
    // answer 0.
    CommonGlobals.DbcsEnabled = c.dbcs_on;
    font.lfCharSet = c.charset;
    EXPECT_EQ(IsCjkCharset(&font), c.cjk) << int(c.charset) << " " << c.dbcs_on;
    HFONT made = CreateFontIndirect(&font);
    HGDIOBJ old = SelectObject(screen, made);
    EXPECT_EQ(IsDbcsFontDC(screen), c.dc) << int(c.charset) << " " << c.dbcs_on;
    // The font must be out of the context before it is deleted, and the next case again starts
    // from the original one.
    SelectObject(screen, old);
    DeleteObject(made);
  }
  ReleaseDC(nullptr, screen);
  CommonGlobals = saved;
}

TEST(Fonts, PointSizesFamiliesAndWidths) {
  HDC screen = GetDC(nullptr);
  const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
  HFONT font = CreatePointFont(screen, TEXT("DejaVu Sans"), 30);
  ASSERT_NE(font, nullptr);
  HGDIOBJ old = SelectObject(screen, font);
  TEXTMETRIC tm{};
  GetTextMetrics(screen, &tm);
  LOGFONT made{};
  GetObject(font, sizeof made, &made);
  EXPECT_EQ(made.lfHeight, -MulDiv(30, dpi, 72));
  EXPECT_EQ(made.lfCharSet, DEFAULT_CHARSET);
  // The character height is the cell height less the internal leading. 30 points at 96 dots per
  // inch are 40 pixels; one pixel either way is allowed for the font's own rounding.
  EXPECT_NEAR(tm.tmHeight - tm.tmInternalLeading, MulDiv(30, dpi, 72), 1);
  // GDI silently substitutes a missing face, so the name is read back to be sure that the
  // measurements belong to the font asked for.
  TCHAR face[LF_FACESIZE];
  GetTextFace(screen, LF_FACESIZE, face);
  EXPECT_EQ(lstrcmp(face, TEXT("DejaVu Sans")), 0);

  // Widths against the extents of the single characters.
  auto extent_a = [&](char c) {
    // One character at a time, so nothing between neighbours enters the extent. The lambda
    // measures with whatever font is selected when it is called.
    SIZE size{};
    GetTextExtentPoint32A(screen, &c, 1, &size);
    return static_cast<int>(size.cx);
  };
  int widths[4] = {-1, -1, -1, -1};
  GetCharWidthsA(screen, "iW.", 3, widths, 0);
  EXPECT_EQ(widths[0], extent_a('i'));
  EXPECT_EQ(widths[1], extent_a('W'));
  EXPECT_EQ(widths[2], extent_a('.'));
  EXPECT_LT(widths[0], widths[1]);
  const wchar_t codes[] = {L'i', L'W', 0x00e4};
  GetCharWidthsW(screen, codes, 3, widths);
  for (int i = 0; i < 3; ++i) {
    SIZE size{};
    GetTextExtentPoint32W(screen, codes + i, 1, &size);
    EXPECT_EQ(widths[i], size.cx) << i;
  }
  // A double-byte character's width stands in its first slot.
  const CommonGlobalsRecord saved = CommonGlobals;
  // Double-byte support and code page 932 are both set, so that 0x82 0xA0 is taken as one
  // character whatever the system's own code page is.
  CommonGlobals.DbcsEnabled = 1;
  SetDbcsCodePageForTests(932);
  LOGFONT japanese{};
  japanese.lfHeight = -40;
  japanese.lfCharSet = SHIFTJIS_CHARSET;
  lstrcpy(japanese.lfFaceName, TEXT("DejaVu Sans"));
  HFONT japanese_font = CreateFontIndirect(&japanese);
  SelectObject(screen, japanese_font);
  int dbcs[3] = {-1, -1, -1};
  GetCharWidthsA(screen, "\x82\xa0W", 3, dbcs, 1);
  EXPECT_GT(dbcs[0], 0);
  EXPECT_EQ(dbcs[1], 0);
  // The Japanese font is selected by now, so this extent comes from it, and the W after the pair
  // must still land in its own slot.
  EXPECT_EQ(dbcs[2], extent_a('W'));
  GetCharWidthsA(screen, "\x82\xa0W", 3, dbcs, 0);  // without the flag: byte by byte
  EXPECT_GT(dbcs[1], 0);
  // The test code page is kept apart from CommonGlobals, so restoring the record would not reset
  // it.
  SetDbcsCodePageForTests(0);
  CommonGlobals = saved;
  // Frees both fonts for deletion: the second replaced the first in the context, and the original
  // now replaces the second.
  SelectObject(screen, old);
  DeleteObject(japanese_font);
  DeleteObject(font);
  ReleaseDC(nullptr, screen);

  EXPECT_NE(GetFontFamilyType(TEXT("DejaVu Sans")) & TRUETYPE_FONTTYPE, 0u);
  // No font has this name, so the enumeration never calls back and the starting value 0 is
  // returned.
  EXPECT_EQ(GetFontFamilyType(TEXT("Keine solche Schrift")), 0u);
}

TEST(Fonts, GlyphMetricsOfTheUprightCopy) {
  HDC screen = GetDC(nullptr);
  LOGFONT vertical{};
  vertical.lfHeight = -40;
  // In tenths of a degree, so 2700 turns the line by 270 degrees.
  vertical.lfEscapement = vertical.lfOrientation = 2700;
  lstrcpy(vertical.lfFaceName, TEXT("@DejaVu Sans"));
  HFONT font = CreateFontIndirect(&vertical);
  HGDIOBJ old = SelectObject(screen, font);
  GLYPHMETRICS glyph{}, upright_glyph{};
  TEXTMETRIC text{}, upright_text{};
  GetGlyphMetricsUnrotated(screen, 'W', &glyph, &text, &upright_glyph, &upright_text);
  EXPECT_EQ(GetCurrentObject(screen, OBJ_FONT), font);  // the caller's font selected back

  // The upright copy measures like the same face made upright by hand.
  LOGFONT plain = vertical;
  // Repeats by hand what the function does to its copy, angles to 0 and the marker gone, to have
  // an independent reference.
  plain.lfEscapement = plain.lfOrientation = 0;
  lstrcpy(plain.lfFaceName, TEXT("DejaVu Sans"));
  HFONT reference = CreateFontIndirect(&plain);
  SelectObject(screen, reference);
  static const MAT2 identity{{0, 1}, {0, 0}, {0, 0}, {0, 1}};
  GLYPHMETRICS expected{};
  ASSERT_NE(GetGlyphOutline(screen, 'W', GGO_METRICS, &expected, 0, nullptr, &identity), GDI_ERROR);
  TEXTMETRIC expected_text{};
  GetTextMetrics(screen, &expected_text);
  EXPECT_EQ(upright_glyph.gmBlackBoxX, expected.gmBlackBoxX);
  EXPECT_EQ(upright_glyph.gmCellIncX, expected.gmCellIncX);
  EXPECT_EQ(upright_glyph.gmCellIncY, 0);
  EXPECT_GT(upright_glyph.gmCellIncX, 0);
  EXPECT_EQ(upright_text.tmHeight, expected_text.tmHeight);
  // The selected font turns its advance by its escapement.
  EXPECT_NE(glyph.gmCellIncY, 0);
  // The reference font was still selected; the call with null outputs needs the vertical one,
  // because the function drops the first character of whatever face name it finds.
  SelectObject(screen, font);
  GetGlyphMetricsUnrotated(screen, 'W', nullptr, nullptr, nullptr, nullptr);
  // With the original font back, neither of the two created fonts is selected any longer and both
  // can be deleted.
  SelectObject(screen, old);
  DeleteObject(reference);
  DeleteObject(font);
  ReleaseDC(nullptr, screen);
}

TEST(DeviceContexts, ColourMemoryAndMonochrome) {
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  EXPECT_EQ(IsColorDC(screen), 1);
  EXPECT_EQ(IsMemoryDC(screen), 0);
  EXPECT_EQ(IsMonochromeMemoryDC(screen), 0);
  EXPECT_EQ(IsMemoryDC(memory), 1);
  EXPECT_EQ(IsMonochromeMemoryDC(memory), 1);  // a new memory context holds a 1 x 1 monochrome bitmap
  EXPECT_EQ(IsColorDC(memory), 1);              // but makes bitmaps like the screen
  HBITMAP colour = CreateCompatibleBitmap(screen, 4, 4);
  // `old` is the context's own 1 x 1 bitmap. Selecting the monochrome bitmap later returns the
  // colour one, which is dropped, so restoring `old` releases both.
  HGDIOBJ old = SelectObject(memory, colour);
  EXPECT_EQ(IsMonochromeMemoryDC(memory), 0);
  HBITMAP mono = CreateBitmap(4, 4, 1, 1, nullptr);
  SelectObject(memory, mono);
  EXPECT_EQ(IsMonochromeMemoryDC(memory), 1);
  SelectObject(memory, old);
  DeleteObject(mono);
  DeleteObject(colour);
  DeleteDC(memory);

  // The screen answers no printer escape.
  EXPECT_EQ(QueryEscapeSupport(screen, POSTSCRIPT_PASSTHROUGH), 0);
  EXPECT_EQ(SupportsPostScriptPassthrough(screen), 0);
  EXPECT_EQ(SupportsClipToPath(screen), 0);
  // A null context is answered with 0 like a device without the escape.
  EXPECT_EQ(SupportsPostScriptPassthrough(nullptr), 0);
  ReleaseDC(nullptr, screen);
}

TEST(DeviceContexts, PostScriptPrinterEscapes) {
  const char* kPrinter = "Quillforge Escape Test";
  std::string error;
  ASSERT_TRUE(test::InstallWinePrinter(kPrinter, test::WindowsPathOf("/tmp/quillforge_escapes.ps"), &error)) << error;
  // Created only after the installation succeeded. Its destructor also runs when an ASSERT leaves
  // the test early, so the printer does not stay behind on the system.
  struct Removal {
    const char* name;
    ~Removal() { test::RemoveWinePrinter(name); }
  } removal{kPrinter};
  HDC printer = CreateDCA("WINSPOOL", kPrinter, nullptr, nullptr);
  ASSERT_NE(printer, nullptr);
  EXPECT_EQ(SupportsPostScriptPassthrough(printer), 1);
  EXPECT_EQ(SupportsClipToPath(printer), 1);
  // An escape number this printer does not answer, which shows that the two results of 1 are not
  // given for any number.
  EXPECT_EQ(QueryEscapeSupport(printer, 0x7777), 0);
  EXPECT_EQ(IsMemoryDC(printer), 0);

  // Point sizes follow the context's own resolution.
  const int dpi = GetDeviceCaps(printer, LOGPIXELSY);
  EXPECT_NE(dpi, GetDeviceCaps(GetDC(nullptr), LOGPIXELSY));
  HFONT font = CreatePointFont(printer, TEXT("DejaVu Sans"), 12);
  LOGFONT made{};
  GetObject(font, sizeof made, &made);
  // The printer's resolution was just seen to differ from the screen's, so this height shows that
  // the font was sized by the context passed in.
  EXPECT_EQ(made.lfHeight, -MulDiv(12, dpi, 72));
  // The font was never selected into the printer context, so it can be deleted straight away.
  DeleteObject(font);
  DeleteDC(printer);
}

}  // namespace
