// The build house itself: the libraries link statically and work under Wine, and windows can be made.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <vector>

#include <jpeglib.h>
#include <zlib.h>

namespace {

// The input repeats every 251 bytes, since 7 and 251 share no factor, so deflate finds long
// matches and the packed size must come out below 20000.
TEST(Zlib, RoundTripsData) {
  std::vector<unsigned char> in(20000);
  for (std::size_t i = 0; i < in.size(); ++i) in[i] = static_cast<unsigned char>((i * 7) % 251);
  // packed_len goes in as the buffer's capacity and comes back as the bytes used; compressBound
  // covers the worst case. out_len plays the same double role below.
  uLongf packed_len = compressBound(in.size());
  std::vector<unsigned char> packed(packed_len);
  ASSERT_EQ(compress2(packed.data(), &packed_len, in.data(), in.size(), Z_BEST_COMPRESSION), Z_OK);
  EXPECT_LT(packed_len, in.size());
  std::vector<unsigned char> out(in.size());
  uLongf out_len = out.size();
  ASSERT_EQ(uncompress(out.data(), &out_len, packed.data(), packed_len), Z_OK);
  EXPECT_EQ(out_len, in.size());
  EXPECT_EQ(out, in);
}

TEST(Jpeg, CompressesAndDecompressesInMemory) {
  EXPECT_EQ(JPEG_LIB_VERSION, 62);
  const int w = 64, h = 48;
  std::vector<unsigned char> rgb(w * h * 3);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      unsigned char* p = &rgb[(y * w + x) * 3];
      // The largest values are 63 * 4 = 252 and 47 * 5 = 235, so neither gradient wraps past 255
      // and leaves a sharp edge for the lossy coding to blur.
      p[0] = static_cast<unsigned char>(x * 4);
      p[1] = static_cast<unsigned char>(y * 5);
      p[2] = 128;
    }

  jpeg_compress_struct c{};
  jpeg_error_mgr cerr{};
  c.err = jpeg_std_error(&cerr);
  jpeg_create_compress(&c);
  // Given null and 0, the library allocates the output buffer itself and sets both variables when
  // compression finishes. The test owns that memory and frees it only after the decoder has read
  // it.
  unsigned char* mem = nullptr;
  unsigned long mem_len = 0;
  jpeg_mem_dest(&c, &mem, &mem_len);
  c.image_width = w;
  c.image_height = h;
  c.input_components = 3;
  c.in_color_space = JCS_RGB;
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, 95, TRUE);
  jpeg_start_compress(&c, TRUE);
  while (c.next_scanline < c.image_height) {
    JSAMPROW row = &rgb[c.next_scanline * w * 3];
    jpeg_write_scanlines(&c, &row, 1);
  }
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  ASSERT_GT(mem_len, 100u);

  jpeg_decompress_struct d{};
  jpeg_error_mgr derr{};
  d.err = jpeg_std_error(&derr);
  jpeg_create_decompress(&d);
  jpeg_mem_src(&d, mem, mem_len);
  ASSERT_EQ(jpeg_read_header(&d, TRUE), JPEG_HEADER_OK);
  jpeg_start_decompress(&d);
  EXPECT_EQ(static_cast<int>(d.output_width), w);
  EXPECT_EQ(static_cast<int>(d.output_height), h);
  std::vector<unsigned char> back(w * h * 3);
  while (d.output_scanline < d.output_height) {
    JSAMPROW row = &back[d.output_scanline * w * 3];
    jpeg_read_scanlines(&d, &row, 1);
  }
  jpeg_finish_decompress(&d);
  jpeg_destroy_decompress(&d);
  free(mem);

  int maxdiff = 0;
  // JPEG is lossy, so the samples are compared within a tolerance; the bytes become int before the
  // subtraction, so a negative difference is kept for abs.
  for (std::size_t i = 0; i < rgb.size(); ++i) maxdiff = std::max(maxdiff, std::abs(rgb[i] - back[i]));
  EXPECT_LE(maxdiff, 16);
}

// Keeps the click count in the window's user data, which starts at zero; a button reports its
// click to its parent as WM_COMMAND.
LRESULT CALLBACK count_clicks(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_COMMAND && HIWORD(wp) == BN_CLICKED) {
    SetWindowLongPtrA(hwnd, GWLP_USERDATA, GetWindowLongPtrA(hwnd, GWLP_USERDATA) + 1);
    return 0;
  }
  return DefWindowProcA(hwnd, msg, wp, lp);
}

TEST(Window, CreatesAWindowWithAButtonThatClicks) {
  WNDCLASSA wc{};
  wc.lpfnWndProc = count_clicks;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.lpszClassName = "SmokeTestWindow";
  ASSERT_TRUE(RegisterClassA(&wc));
  HWND win = CreateWindowA("SmokeTestWindow", "Rauchtest", WS_OVERLAPPEDWINDOW, 10, 10, 300, 200, nullptr, nullptr,
                           wc.hInstance, nullptr);
  ASSERT_NE(win, nullptr) << "no display for windows";
  HWND btn = CreateWindowA("BUTTON", "OK", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 10, 10, 80, 24, win,
                           reinterpret_cast<HMENU>(1), wc.hInstance, nullptr);
  ASSERT_NE(btn, nullptr);
  ShowWindow(win, SW_SHOW);
  // The send returns only after the button has notified its parent, so the count can be read
  // without a message loop.
  SendMessageA(btn, BM_CLICK, 0, 0);
  EXPECT_EQ(GetWindowLongPtrA(win, GWLP_USERDATA), 1);

  // Something drawn into a memory bitmap comes back.
  HDC screen = GetDC(win);
  HDC mem = CreateCompatibleDC(screen);
  // Made from the window's DC: a new memory DC holds a monochrome bitmap, and one compatible with
  // that could not keep the red.
  HBITMAP bmp = CreateCompatibleBitmap(screen, 16, 16);
  HGDIOBJ old = SelectObject(mem, bmp);
  RECT r{0, 0, 16, 16};
  HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
  FillRect(mem, &r, red);
  EXPECT_EQ(GetPixel(mem, 5, 5), RGB(255, 0, 0));
  // A bitmap still selected into a DC cannot be deleted, so the old one goes back first.
  SelectObject(mem, old);
  DeleteObject(red);
  DeleteObject(bmp);
  DeleteDC(mem);
  ReleaseDC(win, screen);
  EXPECT_TRUE(DestroyWindow(win));
}

}  // namespace
