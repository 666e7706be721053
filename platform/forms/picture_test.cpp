// Pictures in every format the program loads, saving as BMP, and the clipboard.
#include "forms/picture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <jpeglib.h>

#include "forms/globals.h"
#include "tests/temp_folder.h"

namespace {

using Bytes = std::vector<unsigned char>;

// Low byte first, as GIF and ICO store their numbers: 0x1234 becomes 34 12.
void put16(Bytes& b, unsigned v) {
  b.push_back(v & 0xFF);
  b.push_back((v >> 8) & 0xFF);
}
void put32(Bytes& b, unsigned v) {
  put16(b, v & 0xFFFF);
  put16(b, v >> 16);
}

// A 4-colour GIF: the LZW stream restarts after every two pixels, so every code is 3 bits.
Bytes gif(int w, int h, const std::vector<COLORREF>& palette, const std::vector<int>& pixels) {
  Bytes b{'G', 'I', 'F', '8', '9', 'a'};
  put16(b, w);
  put16(b, h);
  // The flags announce a global colour table of four entries, so the loop below writes exactly
  // four, filling up with black.
  b.insert(b.end(), {0x91, 0, 0});
  for (int i = 0; i < 4; ++i) {
    COLORREF c = i < static_cast<int>(palette.size()) ? palette[i] : 0;
    b.insert(b.end(), {GetRValue(c), GetGValue(c), GetBValue(c)});
  }
  b.push_back(0x2C);
  put16(b, 0);
  put16(b, 0);
  put16(b, w);
  put16(b, h);
  b.push_back(0);
  b.push_back(2);  // minimum code size
  std::vector<int> codes;
  for (size_t i = 0; i < pixels.size(); ++i) {
    // Two pixels after a clear add only one entry to the decoder's table, number 6, so the code
    // width never grows to 4 bits. The pixels 0, 1, 2, 0 become the codes 4, 0, 1, 4, 2, 0, 5.
    if (i % 2 == 0) codes.push_back(4);  // clear
    codes.push_back(pixels[i]);
  }
  codes.push_back(5);  // end
  Bytes data;
  unsigned acc = 0;
  int bits = 0;
  for (int c : codes) {
    // Codes are packed from the lowest bit up and may straddle two bytes. The seven codes of that
    // example take 21 bits and come out as 44 28 14 in hex.
    acc |= static_cast<unsigned>(c) << bits;
    bits += 3;
    while (bits >= 8) {
      data.push_back(acc & 0xFF);
      acc >>= 8;
      bits -= 8;
    }
  }
  if (bits) data.push_back(acc & 0xFF);
  b.push_back(static_cast<unsigned char>(data.size()));  // small images: one sub-block
  b.insert(b.end(), data.begin(), data.end());
  b.push_back(0);
  b.push_back(0x3B);
  return b;
}

// A 32-bit icon of one colour.
Bytes ico(int size, COLORREF color) {
  Bytes b;
  put16(b, 0);
  put16(b, 1);
  put16(b, 1);
  // Four bytes per pixel for the colours; the mask has one bit per pixel, with rows padded to 32
  // bits. A size of 16 gives 1024 and 64 bytes.
  const unsigned xor_bytes = size * size * 4, and_bytes = ((size + 31) / 32) * 4 * size;
  b.insert(b.end(), {static_cast<unsigned char>(size), static_cast<unsigned char>(size), 0, 0});
  put16(b, 1);
  put16(b, 32);
  put32(b, 40 + xor_bytes + and_bytes);
  // The image starts after the 6-byte header and the single 16-byte directory entry.
  put32(b, 22);
  put32(b, 40);
  put32(b, size);
  // An icon's header counts the colour rows and the mask rows together, hence twice the height.
  put32(b, size * 2);
  put16(b, 1);
  put16(b, 32);
  for (int i = 0; i < 6; ++i) put32(b, 0);
  // Alpha 255 makes every pixel opaque, so the test reads the pure colour and not the white
  // beneath.
  for (int i = 0; i < size * size; ++i) b.insert(b.end(), {GetBValue(color), GetGValue(color), GetRValue(color), 255});
  b.insert(b.end(), and_bytes, 0);
  return b;
}

// Compresses into memory that libjpeg allocates. The buffer and its length are final only after
// jpeg_finish_compress, and the buffer stays the caller's to free once it is copied.
Bytes jpeg(int w, int h, COLORREF color) {
  jpeg_compress_struct c{};
  jpeg_error_mgr err{};
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  unsigned char* mem = nullptr;
  unsigned long len = 0;
  jpeg_mem_dest(&c, &mem, &len);
  c.image_width = w;
  c.image_height = h;
  c.input_components = 3;
  c.in_color_space = JCS_RGB;
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, 95, TRUE);
  jpeg_start_compress(&c, TRUE);
  std::vector<unsigned char> row;
  for (int x = 0; x < w; ++x) row.insert(row.end(), {GetRValue(color), GetGValue(color), GetBValue(color)});
  // The same row is written for every line, as the picture has a single colour.
  while (c.next_scanline < c.image_height) {
    JSAMPROW r = row.data();
    jpeg_write_scanlines(&c, &r, 1);
  }
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  Bytes out(mem, mem + len);
  free(mem);
  return out;
}

forms::Picture two_colour_bitmap() {
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP bmp = CreateCompatibleBitmap(screen, 6, 4);
  HGDIOBJ old = SelectObject(dc, bmp);
  RECT left{0, 0, 3, 4}, right{3, 0, 6, 4};
  HBRUSH a = CreateSolidBrush(RGB(10, 200, 30)), b = CreateSolidBrush(RGB(250, 0, 120));
  FillRect(dc, &left, a);
  FillRect(dc, &right, b);
  DeleteObject(a);
  DeleteObject(b);
  // The bitmap must be out of the context before the context goes and the picture takes the bitmap
  // over.
  SelectObject(dc, old);
  DeleteDC(dc);
  ReleaseDC(nullptr, screen);
  return forms::Picture::FromBitmap(bmp);
}

// Compares each channel on its own; JPEG loses a little, so its case allows 8 steps while the
// other formats must match exactly.
bool close_to(COLORREF a, COLORREF b, int tol) {
  return std::abs(GetRValue(a) - GetRValue(b)) <= tol && std::abs(GetGValue(a) - GetGValue(b)) <= tol &&
         std::abs(GetBValue(a) - GetBValue(b)) <= tol;
}

std::string as_string(const Bytes& b) { return std::string(b.begin(), b.end()); }

// Writes one small file per format, loads each again and checks its size and chosen pixels. The
// BMP comes from SavePicture itself, so saving and loading are tested together.
TEST(Pictures, LoadsEveryFormatAndSavesBmp) {
  test::TempFolder dir;
  const std::string bmp = dir.path() + "\\zwei.bmp";
  ASSERT_TRUE(forms::SavePicture(two_colour_bitmap(), bmp));
  test::write_file(dir.path() + "\\bild.jpg", as_string(jpeg(16, 8, RGB(200, 40, 40))));
  test::write_file(dir.path() + "\\bild.gif",
                   as_string(gif(2, 2, {RGB(255, 0, 0), RGB(0, 0, 255), RGB(0, 255, 0), RGB(0, 0, 0)}, {0, 1, 2, 0})));
  test::write_file(dir.path() + "\\bild.ico", as_string(ico(16, RGB(0, 128, 255))));
  // The first two bytes pass for a JPEG, so this file gets as far as the decoder and tests the way
  // out through its error jump.
  test::write_file(dir.path() + "\\kaputt.jpg", "\xFF\xD8\xFF\xE0 nicht mehr");

  struct Case {
    const char* file;
    int w, h;
    int x, y;
    COLORREF color;
    int tolerance;
  } cases[] = {
      {"zwei.bmp", 6, 4, 1, 1, RGB(10, 200, 30), 0},
      {"zwei.bmp", 6, 4, 5, 3, RGB(250, 0, 120), 0},
      {"bild.jpg", 16, 8, 8, 4, RGB(200, 40, 40), 8},
      {"bild.gif", 2, 2, 1, 0, RGB(0, 0, 255), 0},
      {"bild.gif", 2, 2, 0, 1, RGB(0, 255, 0), 0},
      {"bild.ico", 16, 16, 8, 8, RGB(0, 128, 255), 0},
  };
  for (const auto& c : cases) {
    auto p = forms::LoadPicture(dir.path() + "\\" + c.file);
    // Both are needed: the optional says the load worked, the picture in it that there is an
    // image.
    ASSERT_TRUE(p && *p) << c.file;
    EXPECT_EQ(p->Width(), c.w) << c.file;
    EXPECT_EQ(p->Height(), c.h) << c.file;
    auto px = p->Pixel(c.x, c.y);
    ASSERT_TRUE(px) << c.file;
    EXPECT_TRUE(close_to(*px, c.color, c.tolerance)) << c.file << std::hex << " got " << *px;
  }
  EXPECT_FALSE(forms::LoadPicture(dir.path() + "\\kaputt.jpg"));
  EXPECT_FALSE(forms::LoadPicture(dir.path() + "\\fehlt.bmp"));
  // An empty path succeeds with "no picture", unlike the two failures above, which give nothing at
  // all.
  auto none = forms::LoadPicture("");
  ASSERT_TRUE(none);
  EXPECT_FALSE(*none);
}

TEST(Pictures, DrawnOnAMemoryContext) {
  const forms::Picture p = forms::Picture::Drawn(5, 3, [](HDC dc) {
    RECT left{0, 0, 2, 3}, right{2, 0, 5, 3};
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0)), blue = CreateSolidBrush(RGB(0, 0, 255));
    FillRect(dc, &left, red);
    FillRect(dc, &right, blue);
    DeleteObject(red);
    DeleteObject(blue);
  });
  ASSERT_TRUE(p);
  EXPECT_EQ(p.Width(), 5);
  EXPECT_EQ(p.Height(), 3);
  // One pixel from each side, in the bottom and the top row, so that a shifted edge would show.
  EXPECT_EQ(p.Pixel(1, 2), RGB(255, 0, 0));
  EXPECT_EQ(p.Pixel(4, 0), RGB(0, 0, 255));
  bool painted = false;
  // With a width of zero the painter must not run, as there is nothing to paint on.
  EXPECT_FALSE(forms::Picture::Drawn(0, 3, [&](HDC) { painted = true; }));
  EXPECT_FALSE(painted);
}

// Text has to come back with its umlauts and line break unchanged, and a picture with its size and
// colours.
TEST(Clipboard, TextAndPictureRoundTrip) {
  ASSERT_TRUE(forms::Clipboard::SetText("Grüße\r\nZeile 2"));
  EXPECT_EQ(forms::Clipboard::GetText(), "Grüße\r\nZeile 2");
  ASSERT_TRUE(forms::Clipboard::SetData(two_colour_bitmap()));
  auto back = forms::Clipboard::GetData();
  ASSERT_TRUE(back && *back);
  EXPECT_EQ(back->Width(), 6);
  EXPECT_EQ(back->Pixel(4, 2), RGB(250, 0, 120));
  EXPECT_EQ(forms::Clipboard::GetText(), "");  // setting a picture replaced the text
}

}  // namespace
