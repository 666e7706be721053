// The JPEG adapters driven as their callers drive them: bitmaps from memory compressed to a file
// handle, JPEG data read from a handle up to a limit and decompressed into a packed DIB. The JPEG
// library's own memory source and scanline output are the independent view the DIBs are checked
// against.
#include "codec/jpeg_adapters.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <jerror.h>

#include "tests/temp_folder.h"

namespace {

// The error manager of a test: errors jump back with their code, warnings are counted by code.
struct Errors {
  jpeg_error_mgr mgr;
  std::jmp_buf jump;
  int code = 0;
  std::vector<int> warnings;
};

void Fail(j_common_ptr c) {
  auto* e = reinterpret_cast<Errors*>(c->err);
  e->code = c->err->msg_code;
  std::longjmp(e->jump, 1);
}

void Message(j_common_ptr c, int level) {
  if (level < 0) reinterpret_cast<Errors*>(c->err)->warnings.push_back(c->err->msg_code);
}

void Install(Errors* e, jpeg_error_mgr** slot) {
  *slot = jpeg_std_error(&e->mgr);
  e->mgr.error_exit = Fail;
  e->mgr.emit_message = Message;
}

// A bottom-up DIB: header (with a colour table for 8 bits) and rows raised to 4 bytes.
struct Bitmap {
  std::vector<BYTE> header;
  std::vector<BYTE> bits;
};

Bitmap MakeBitmap(LONG width, LONG height, WORD bit_count, const std::vector<BYTE>& table = {}) {
  Bitmap b;
  BITMAPINFOHEADER h{};
  h.biSize = sizeof h;
  h.biWidth = width;
  h.biHeight = height;
  h.biPlanes = 1;
  h.biBitCount = bit_count;
  b.header.resize(sizeof h + (bit_count == 8 ? 1024 : 0));
  std::memcpy(b.header.data(), &h, sizeof h);
  if (bit_count == 8 && table.size() == 1024) std::memcpy(b.header.data() + sizeof h, table.data(), 1024);
  const LONG row = ((bit_count == 24 ? width * 3 : width) + 3) & ~3;
  b.bits.assign(static_cast<size_t>(row * height), 0xEE);  // fill bytes that must not be read as pixels
  return b;
}

// Compresses the bitmap through the memory input and the handle destination into `file`; the
// error code (0 when it went through) and the bytes the destination counted.
int CompressTo(const Bitmap& b, HANDLE file, DWORD* counted, int quality = 100) {
  jpeg_compress_struct c{};
  Errors e;
  Install(&e, &c.err);
  if (setjmp(e.jump)) {
    jpeg_destroy_compress(&c);
    return e.code;
  }
  jpeg_create_compress(&c);
  JpegSetHandleDestination(&c, file, counted);
  JpegBmpInput* in = JpegInitMemoryBmpInput(&c);
  in->header = b.header.data();
  in->bits = b.bits.data();
  c.in_color_space = JCS_RGB;
  jpeg_set_defaults(&c);
  in->start_input(&c, in);
  jpeg_default_colorspace(&c);
  jpeg_set_quality(&c, quality, TRUE);
  c.comp_info[0].h_samp_factor = c.comp_info[0].v_samp_factor = 1;  // full colour resolution
  jpeg_start_compress(&c, TRUE);
  while (c.next_scanline < c.image_height) jpeg_write_scanlines(&c, in->buffer, in->get_pixel_rows(&c, in));
  in->finish_input(&c, in);
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  return 0;
}

int Compress(const Bitmap& b, const std::string& path, DWORD* counted, int quality = 100) {
  HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  const int code = CompressTo(b, file, counted, quality);
  CloseHandle(file);
  return code;
}

// Decompresses `path` from `offset` with the handle source (limit as given) into a DIB; the
// error code, the DIB's bytes and the warnings.
struct Decompressed {
  int code = 0;
  DWORD position = 0;  // the handle's position afterwards
  std::vector<BYTE> dib;
  std::vector<int> warnings;
};

Decompressed Decompress(const std::string& path, DWORD offset, DWORD limit) {
  Decompressed out;
  HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  SetFilePointer(file, static_cast<LONG>(offset), nullptr, FILE_BEGIN);
  jpeg_decompress_struct d{};
  Errors e;
  Install(&e, &d.err);
  if (setjmp(e.jump)) {
    jpeg_destroy_decompress(&d);
    CloseHandle(file);
    out.code = e.code;
    out.warnings = e.warnings;
    return out;
  }
  jpeg_create_decompress(&d);
  JpegSetHandleSource(&d, file, limit);
  jpeg_read_header(&d, TRUE);
  JpegDibOutput* dib = JpegInitDibOutput(&d);
  jpeg_start_decompress(&d);
  dib->start_output(&d, dib);
  while (d.output_scanline < d.output_height)
    dib->put_pixel_rows(&d, dib, jpeg_read_scanlines(&d, dib->buffer, dib->buffer_height));
  dib->finish_output(&d, dib);
  jpeg_finish_decompress(&d);
  const auto* h = reinterpret_cast<const BITMAPINFOHEADER*>(dib->result);
  const size_t table = h->biBitCount == 8 && d.out_color_space == JCS_GRAYSCALE ? 1024 : 0;
  const size_t row = ((h->biWidth * h->biBitCount / 8) + 3) & ~3;
  out.dib.assign(dib->result, dib->result + sizeof *h + table + row * h->biHeight);
  HGLOBAL block = GlobalHandle(dib->result);
  GlobalUnlock(block);
  GlobalFree(block);
  jpeg_destroy_decompress(&d);
  out.position = SetFilePointer(file, 0, nullptr, FILE_CURRENT);
  CloseHandle(file);
  out.warnings = e.warnings;
  return out;
}

// The JPEG library's own decoding of a file: top-down rows as it gives them.
std::vector<std::vector<BYTE>> Reference(const std::string& path, int* components) {
  const std::string bytes = test::read_file(path);
  jpeg_decompress_struct d{};
  Errors e;
  Install(&e, &d.err);
  std::vector<std::vector<BYTE>> rows;
  std::vector<BYTE> row;  // made before the jump point: a jump back skips no destructor
  if (setjmp(e.jump)) {
    jpeg_destroy_decompress(&d);
    return {};
  }
  jpeg_create_decompress(&d);
  jpeg_mem_src(&d, reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<unsigned long>(bytes.size()));
  jpeg_read_header(&d, TRUE);
  jpeg_start_decompress(&d);
  *components = d.output_components;
  while (d.output_scanline < d.output_height) {
    row.resize(d.output_width * d.output_components);
    JSAMPROW p = row.data();
    jpeg_read_scanlines(&d, &p, 1);
    rows.push_back(row);
  }
  jpeg_finish_decompress(&d);
  jpeg_destroy_decompress(&d);
  return rows;
}

// A row of the DIB in the order the JPEG library gives pixels (top-down, red first).
std::vector<BYTE> DibRowAsDecoded(const std::vector<BYTE>& dib, size_t y) {
  const auto* h = reinterpret_cast<const BITMAPINFOHEADER*>(dib.data());
  const size_t table = h->biBitCount == 8 ? 1024 : 0, bytes = h->biBitCount / 8;
  const size_t stride = ((h->biWidth * bytes) + 3) & ~3;
  const BYTE* row = dib.data() + sizeof *h + table + (h->biHeight - 1 - y) * stride;
  std::vector<BYTE> out;
  for (LONG x = 0; x < h->biWidth; ++x) {
    if (bytes == 1) {
      out.push_back(row[x]);
    } else {
      out.insert(out.end(), {row[3 * x + 2], row[3 * x + 1], row[3 * x]});
    }
  }
  return out;
}

TEST(JpegAdapters, A24BitBitmapGoesThroughAFileHandleAndComesBackAsTheLibraryDecodesIt) {
  test::TempFolder folder;
  const std::string path = folder.path() + "\\three.jpg";
  // 3 x 2 pixels: rows of 9 bytes and 3 fill bytes; bottom row blue, green, red (BGR in memory).
  Bitmap b = MakeBitmap(3, 2, 24);
  const BYTE bottom[] = {255, 0, 0, 0, 255, 0, 0, 0, 255}, top[] = {40, 40, 40, 128, 128, 128, 250, 250, 250};
  std::memcpy(b.bits.data(), bottom, 9);
  std::memcpy(b.bits.data() + 12, top, 9);
  DWORD counted = 0;
  ASSERT_EQ(Compress(b, path, &counted), 0);
  EXPECT_EQ(counted, test::read_file(path).size());
  int components = 0;
  const auto rows = Reference(path, &components);
  ASSERT_EQ(rows.size(), 2u);
  ASSERT_EQ(components, 3);
  // The top row went first and came out red first: dark, mid and light grey stay grey.
  for (int x = 0; x < 9; ++x) EXPECT_NEAR(rows[0][x], top[x], 8) << x;
  // The bottom row: red, green, blue from memory's blue, green, red.
  for (int x = 0; x < 3; ++x) {
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(rows[1][3 * x + k], bottom[3 * x + 2 - k], 8) << x << "," << k;
  }

  const Decompressed d = Decompress(path, 0, 0);
  ASSERT_EQ(d.code, 0);
  EXPECT_TRUE(d.warnings.empty());
  const auto* h = reinterpret_cast<const BITMAPINFOHEADER*>(d.dib.data());
  EXPECT_EQ(h->biSize, 40u);
  EXPECT_EQ(h->biWidth, 3);
  EXPECT_EQ(h->biHeight, 2) << "bottom-up";
  EXPECT_EQ(h->biBitCount, 24);
  EXPECT_EQ(h->biClrUsed, 0u);
  ASSERT_EQ(d.dib.size(), 40u + 2 * 12);
  for (size_t y = 0; y < 2; ++y) EXPECT_EQ(DibRowAsDecoded(d.dib, y), rows[y]) << y;
  for (size_t y = 0; y < 2; ++y)
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(d.dib.data()) + 40 + 12 * y + 9, 3), std::string(3, '\0'))
        << "fill bytes of row " << y;
}

TEST(JpegAdapters, AnEightBitBitmapIsCompressedAsTheGreyOfItsIndicesAndComesBackGrey) {
  test::TempFolder folder;
  const std::string path = folder.path() + "\\grey.jpg";
  // Five pixels in one row; the colour table is red, not a grey ramp.
  std::vector<BYTE> table(1024);
  for (int i = 0; i < 256; ++i) table[4 * i + 2] = 255;
  Bitmap b = MakeBitmap(5, 1, 8, table);
  const BYTE indices[] = {0, 60, 120, 180, 240};
  std::memcpy(b.bits.data(), indices, 5);
  // A density in pixels per metre becomes dots per centimetre and back.
  auto* h = reinterpret_cast<BITMAPINFOHEADER*>(b.header.data());
  h->biXPelsPerMeter = h->biYPelsPerMeter = 11811;
  DWORD counted = 0;
  ASSERT_EQ(Compress(b, path, &counted), 0);
  int components = 0;
  const auto rows = Reference(path, &components);
  ASSERT_EQ(components, 1);
  ASSERT_EQ(rows.size(), 1u);
  for (int x = 0; x < 5; ++x) EXPECT_NEAR(rows[0][x], indices[x], 4) << x;

  const Decompressed d = Decompress(path, 0, 0);
  ASSERT_EQ(d.code, 0);
  ASSERT_EQ(d.dib.size(), 40u + 1024 + 8);
  const auto* out = reinterpret_cast<const BITMAPINFOHEADER*>(d.dib.data());
  EXPECT_EQ(out->biBitCount, 8);
  EXPECT_EQ(out->biClrUsed, 256u);
  EXPECT_EQ(out->biXPelsPerMeter, 11800);
  const BYTE* grey = d.dib.data() + 40;
  for (int i : {0, 1, 128, 255}) EXPECT_EQ(std::vector<BYTE>(grey + 4 * i, grey + 4 * i + 4),
                                           (std::vector<BYTE>{BYTE(i), BYTE(i), BYTE(i), 0}));
  EXPECT_EQ(DibRowAsDecoded(d.dib, 0), rows[0]);
  EXPECT_EQ(std::vector<BYTE>(d.dib.end() - 3, d.dib.end()), std::vector<BYTE>(3, 0)) << "the row's fill bytes";
}

TEST(JpegAdapters, TheSourceReadsUpToItsLimitAndEndsShortDataWithAnEndOfImage) {
  test::TempFolder folder;
  const std::string path = folder.path() + "\\photo.jpg";
  // A noisy 120 x 90 picture, so that the file is some thousand bytes long.
  Bitmap b = MakeBitmap(120, 90, 24);
  for (size_t i = 0; i < b.bits.size(); ++i) b.bits[i] = static_cast<BYTE>((i * 7919) % 251);
  DWORD counted = 0;
  ASSERT_EQ(Compress(b, path, &counted, 90), 0);
  const std::string bytes = test::read_file(path);
  ASSERT_GT(bytes.size(), 4096u) << "more than one buffer of the source";
  int components = 0;
  const auto rows = Reference(path, &components);

  // The JPEG data inside a larger file: behind 100 bytes of something else, read in place.
  const std::string inside = folder.path() + "\\inside.bin";
  test::write_file(inside, std::string(100, 'x') + bytes + std::string(50, 'y'));
  // Cut 500 bytes into the scan data, behind the tables.
  const DWORD scan = static_cast<DWORD>(bytes.find("\xFF\xDA"));
  ASSERT_NE(scan, static_cast<DWORD>(std::string::npos));
  const DWORD size = static_cast<DWORD>(bytes.size());
  const struct {
    const char* what;
    const std::string& file;
    DWORD offset, limit;
    bool whole;
    DWORD read_up_to;
  } cases[] = {{"limit 0: the whole file", path, 0, 0, true, size},
               {"the JPEG's own length inside a larger file", inside, 100, size, true, 100 + size},
               {"500 bytes into the scan, then the end-of-image marker", path, 0, scan + 500, false, scan + 500}};
  for (const auto& c : cases) {
    const Decompressed d = Decompress(c.file, c.offset, c.limit);
    ASSERT_EQ(d.code, 0) << c.what;
    EXPECT_EQ(d.position, c.read_up_to) << c.what;
    const auto* h = reinterpret_cast<const BITMAPINFOHEADER*>(d.dib.data());
    EXPECT_EQ(h->biWidth, 120) << c.what;
    EXPECT_EQ(h->biHeight, 90) << c.what;
    if (c.whole) {
      EXPECT_TRUE(d.warnings.empty()) << c.what;
      for (size_t y = 0; y < rows.size(); y += 17) EXPECT_EQ(DibRowAsDecoded(d.dib, y), rows[y]) << c.what << y;
    } else {
      EXPECT_NE(std::find(d.warnings.begin(), d.warnings.end(), JWRN_JPEG_EOF), d.warnings.end()) << c.what;
    }
  }
}

TEST(JpegAdapters, EmptyInputUnwritableOutputAndBitmapsItCannotTakeAreRefusedWithTheirCodes) {
  test::TempFolder folder;
  const std::string empty = folder.path() + "\\empty.jpg";
  test::write_file(empty, "");
  EXPECT_EQ(Decompress(empty, 0, 0).code, JERR_INPUT_EMPTY);
  EXPECT_EQ(Decompress(empty, 0, 300).code, JERR_INPUT_EMPTY) << "a limit beyond the file's end";

  // A destination whose handle cannot be written.
  const std::string locked = folder.path() + "\\locked.jpg";
  test::write_file(locked, "");
  HANDLE read_only = CreateFileA(locked.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  DWORD counted = 0;
  EXPECT_EQ(CompressTo(MakeBitmap(8, 8, 24), read_only, &counted), JERR_FILE_WRITE);
  CloseHandle(read_only);

  const struct {
    const char* what;
    DWORD offset;  // into the header
    DWORD value;
    int width;     // of the value: 2 or 4
    int code;
  } bad[] = {{"a header of 20 bytes", 0, 20, 4, kJpegBadHeaderLength},
             {"4 bits", 14, 4, 2, kJpegOnly8Or24Bits},
             {"32 bits", 14, 32, 2, kJpegOnly8Or24Bits},
             {"two planes", 12, 2, 2, kJpegPlanesNotOne},
             {"run-length compressed", 16, BI_RLE8, 4, kJpegCompressedBitmap}};
  for (const auto& c : bad) {
    Bitmap b = MakeBitmap(4, 4, 24);
    std::memcpy(b.header.data() + c.offset, &c.value, c.width);
    EXPECT_EQ(Compress(b, folder.path() + "\\bad.jpg", &counted), c.code) << c.what;
  }
}

}  // namespace
