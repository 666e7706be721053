// Bitmaps of job files as PDF images: pictures of every depth, run-length coded and JPEG records,
// a logo repeated on several pages, a Code 39 symbol drawn as a monochrome bitmap, and hatched
// and bitmap brushes as tiling patterns. The PDFs, the GDI playback of the same pages and what
// each PDF is expected to hold stay in image_pdfs for the host check (check_images.py), which
// checks them with qpdf, pdfimages, pdftoppm and zbarimg.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "codec/jpeg_dib.h"
#include "common/file.h"
#include "common/globals.h"
#include "common/testdata/msgbox_recorder.h"
#include "common/testdata/test_dib.h"
#include "handler/convert_fixture.h"
#include "handler/pdf_converter.h"
#include "handler/pdf_test_util.h"
#include "jobfile/gdi_job_player.h"
#include "tests/code39.h"

using namespace convert_fixture;

namespace {

const std::string kExchange = "image_pdfs";
const SYSTEMTIME kClock = {2026, 3, 2, 10, 9, 30, 0, 0};
constexpr WORD kDpi = 150;
constexpr char kBarcodeText[] = "PDF-39";

std::string Exchange(const std::string& name) {
  CreateDirectoryA(kExchange.c_str(), nullptr);
  return kExchange + "\\" + name;
}

Rect16 R(int l, int t, int r, int b) {
  return Rect16{static_cast<std::int16_t>(l), static_cast<std::int16_t>(t), static_cast<std::int16_t>(r),
                static_cast<std::int16_t>(b)};
}

// The header and a colour table of all 2^depth entries, as the job file stores them.
Bytes FullInfo(const TestDib& d) {
  Bytes info = d.info;
  const int bpp = d.bmi()->bmiHeader.biBitCount;
  if (bpp < 16) info.resize(sizeof(BITMAPINFOHEADER) + (4u << bpp), 0);
  return info;
}

Bytes DibRecord(BYTE rop, Rect16 dest, const TestDib& d) {
  const BITMAPINFOHEADER& h = d.bmi()->bmiHeader;
  return play_fixture::Append(play_fixture::Append(play_fixture::Blit(rop, R(0, 0, h.biWidth, h.biHeight), dest),
                                                   FullInfo(d)),
                              d.bits);
}

// A run-length coded picture: `runs` as the record holds them, the header of the decoded picture.
Bytes RleRecord(Rect16 dest, const TestDib& decoded, DWORD compression, const Bytes& runs) {
  TestDib coded = decoded;
  auto* h = reinterpret_cast<BITMAPINFOHEADER*>(coded.info.data());
  h->biCompression = compression;
  h->biSizeImage = static_cast<DWORD>(runs.size());
  coded.bits = runs;
  return DibRecord(0xCC, dest, coded);
}

// The picture's JPEG bytes, made by the package's own compressor.
Bytes Jpeg(const TestDib& d, int quality) {
  File temp;
  DWORD size = 0;
  Bytes out;
  if (!temp.Open(TEXT(""), File::kCreate)) return out;
  if (CompressDibToJpeg(&d.bmi()->bmiHeader, d.bits.data(), quality, temp.GetHandle(), &size)) {
    out.resize(size);
    DWORD read = 0;
    SetFilePointer(temp.GetHandle(), 0, nullptr, FILE_BEGIN);
    ReadFile(temp.GetHandle(), out.data(), size, &read, nullptr);
  }
  temp.CloseAndDelete(1);
  return out;
}

Bytes JpegRecord(Rect16 dest, const TestDib& d, int quality) {
  const BITMAPINFOHEADER& h = d.bmi()->bmiHeader;
  return play_fixture::Append(play_fixture::Blit(0xCC, R(0, 0, h.biWidth, h.biHeight), dest), Jpeg(d, quality));
}

const std::vector<DWORD> kMono = {0x000000, 0xFFFFFF};

TestDib Photo(int w, int h) {
  return MakeTestDib(w, h, 24, {}, [w, h](int x, int y) {
    return static_cast<DWORD>((x * 255 / w) << 16 | (y * 255 / h) << 8 | ((x + y) * 127 / (w + h) + 64));
  });
}
TestDib Grey(int w, int h) {
  std::vector<DWORD> ramp;
  for (DWORD i = 0; i < 256; ++i) ramp.push_back(i * 0x010101);
  return MakeTestDib(w, h, 8, ramp, [](int x, int y) { return static_cast<DWORD>((x * 7 + y * 13 + x * y) % 256); });
}
TestDib Logo() {
  return MakeTestDib(64, 64, 24, {}, [](int x, int y) {
    const int dx = x - 32, dy = y - 32;
    return dx * dx + dy * dy < 24 * 24 ? 0x00C03010u : (x / 8 + y / 8) % 2 ? 0x00F0F0F0u : 0x00203080u;
  });
}
// The symbol as a 1-bit picture, bars black (index 0), 100 rows.
TestDib Barcode(const std::string& text) {
  const std::vector<bool> columns = test::code39_zeichnen(text, 2, 5);
  const int w = static_cast<int>(columns.size()) + 40;
  return MakeTestDib(w, 100, 1, kMono, [&columns](int x, int) {
    const int c = x - 20;
    return c >= 0 && c < static_cast<int>(columns.size()) && columns[static_cast<std::size_t>(c)] ? 0u : 1u;
  });
}

// What one PDF must hold, for the host check: one line per image as pdfimages lists it
// (width height color bpc enc), then the text of a barcode on a page, when there is one.
void WriteExpectations(const std::string& pdf, const std::vector<std::string>& images, const std::string& barcode,
                       int barcode_page) {
  std::ofstream out(pdf + ".expect");
  for (const std::string& line : images) out << "image " << line << "\n";
  if (!barcode.empty()) out << "barcode " << barcode_page << " " << barcode << "\n";
}

// The picture pages: every depth, run-length coded, JPEG, a small inline picture; the symbol;
// the logo on two more pages.
std::vector<JobPage> PicturePages(const TestDib& photo, const TestDib& jpeg_photo) {
  std::vector<JobPage> pages(4);
  for (JobPage& p : pages) p.width = p.length = 600;
  JobPage& all = pages[0];
  all.Add(OpDib, DibRecord(0xCC, R(10, 10, 170, 170),
                           MakeTestDib(160, 160, 1, kMono, [](int x, int y) { return (x / 20 + y / 20) % 2 ? 1u : 0u; })));
  // Entry 0 white: written with its bits inverted and its entries swapped.
  all.Add(OpDib, DibRecord(0xCC, R(180, 10, 340, 130),
                           MakeTestDib(160, 120, 1, {0xFFFFFF, 0x0000C0}, [](int x, int) { return (x / 10) % 2 ? 1u : 0u; })));
  std::vector<DWORD> sixteen;
  for (DWORD i = 0; i < 16; ++i) sixteen.push_back((i * 16) << 16 | (255 - i * 16) << 8 | 0x40);
  all.Add(OpDib, DibRecord(0xCC, R(350, 10, 550, 130),
                           MakeTestDib(100, 60, 4, sixteen, [](int x, int y) { return static_cast<DWORD>((x / 10 + y / 6) % 16); })));
  std::vector<DWORD> ramp;
  for (DWORD i = 0; i < 256; ++i) ramp.push_back(i << 16 | (i / 2) << 8 | (255 - i));
  all.Add(OpDib, DibRecord(0xCC, R(10, 180, 170, 260),
                           MakeTestDib(80, 40, 8, ramp, [](int x, int y) { return static_cast<DWORD>(x * 3 + y); })));
  all.Add(OpDib, DibRecord(0xCC, R(180, 180, 300, 270), photo));
  all.Add(OpDib, DibRecord(0xCC, R(310, 180, 430, 300),
                           MakeTestDib(60, 60, 32, {}, [](int x, int y) { return (x < 30) == (y < 30) ? 0x00C02020u : 0x002020C0u; })));
  // Run-length coded: stripes of 8 bits with a literal run, and of 4 bits.
  Bytes rle8, rle4;
  for (int y = 0; y < 40; ++y) {
    rle8.insert(rle8.end(), {60, static_cast<BYTE>(y * 6), 0, 4, 10, 200, 30, 250, 16, 100, 0, 0});
    rle4.insert(rle4.end(), {80, static_cast<BYTE>(y % 16 * 0x11), 80, 0x3C, 0, 0});
  }
  rle8.insert(rle8.end(), {0, 1});
  rle4.insert(rle4.end(), {0, 1});
  all.Add(OpDib, RleRecord(R(440, 180, 520, 220), MakeTestDib(80, 40, 8, ramp, [](int, int) { return 0u; }), BI_RLE8, rle8));
  all.Add(OpDib, RleRecord(R(10, 280, 170, 320), MakeTestDib(160, 40, 4, sixteen, [](int, int) { return 0u; }), BI_RLE4, rle4));
  all.Add(OpJpeg, JpegRecord(R(180, 310, 276, 382), jpeg_photo, 90));
  all.Add(OpJpeg, JpegRecord(R(290, 310, 482, 454), Grey(192, 144), 90));
  // Small enough to go inline.
  all.Add(OpDib, DibRecord(0xCC, R(500, 320, 540, 360),
                           MakeTestDib(8, 8, 24, {}, [](int x, int y) { return (x + y) % 2 ? 0x00FF8000u : 0x000080FFu; })));

  const TestDib code = Barcode(kBarcodeText);
  const int w = code.bmi()->bmiHeader.biWidth;
  pages[1].Add(OpDib, DibRecord(0xCC, R(20, 100, 20 + 2 * w, 300), code));
  pages[1].Add(OpDib, DibRecord(0xCC, R(20, 400, 84, 464), Logo()));
  pages[2].Add(OpDib, DibRecord(0xCC, R(100, 100, 228, 228), Logo()));
  pages[3].Add(OpDib, DibRecord(0xCC, R(300, 300, 364, 364), Logo()));
  return pages;
}

class Images : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_EQ(InitCommonLibrary(GetModuleHandleA(nullptr)), 1); }

  // Converts the job with the image options (downsampling resolution, JPEG quality cap; 0 and -1
  // leave the images as they are).
  pdftest::ParsedPdf Convert(const std::string& job, const std::string& pdf, int downsampling, int quality_cap) {
    CPdfConverter converter("Quillforge");
    converter.Writer().SetClockForTests(&kClock, -60);
    converter.SetImageOptions(downsampling, quality_cap, 1);
    EXPECT_EQ(converter.Convert({ConversionJob{job, {}}}, pdf.c_str(), nullptr, CPdfDocSettings()), 1) << job;
    for (const MsgBoxCall& c : boxes.calls) {
      std::string inserts;
      for (const auto& i : c.inserts) inserts += " [" + i + "]";
      ADD_FAILURE() << "message " << c.id << " " << c.text << inserts << " " << c.details;
    }
    boxes.calls.clear();
    return pdftest::ParsePdf(pdf);
  }
  // The GDI playback of every page, <stem>-<page>.ppm, for the host check's comparison.
  static void PlayWithGdi(const std::string& job, const std::vector<JobPage>& pages, const std::string& stem) {
    for (DWORD i = 0; i < pages.size(); ++i) {
      Canvas canvas(pages[i].width, pages[i].length);
      GdiJobPlayer gdi(canvas.dc);
      ASSERT_EQ(gdi.Open(job.c_str(), 0, 0, nullptr), 1);
      ASSERT_EQ(gdi.Play(CQfFile::PlayPage, i), 1) << i;
      ASSERT_TRUE(canvas.WritePpm(Exchange(stem + "-" + std::to_string(i + 1) + ".ppm")));
    }
  }
  static int CountImageObjects(const pdftest::ParsedPdf& pdf) {
    int n = 0;
    for (const auto& [number, object] : pdf.objects) n += object.body.find("/Subtype /Image\n") != std::string::npos;
    return n;
  }
  MsgBoxRecorder boxes;
};

TEST_F(Images, PicturesOfEveryKindBecomeImagesOnceEach) {
  const TestDib photo = Photo(240, 180), jpeg_photo = Photo(192, 144);
  const std::vector<JobPage> pages = PicturePages(photo, jpeg_photo);
  const std::string job = Exchange("pictures.qf");
  ASSERT_EQ(WriteConvertJob(job, pages, kDpi), 1);
  const pdftest::ParsedPdf pdf = Convert(job, Exchange("pictures.pdf"), 0, -1);
  ASSERT_EQ(pdf.error, "");
  // Ten pictures of the first page as objects (the small one inline), the symbol, and the logo
  // once for its three pages.
  EXPECT_EQ(CountImageObjects(pdf), 12);
  const std::string symbol = std::to_string(Barcode(kBarcodeText).bmi()->bmiHeader.biWidth) + " 100 index 1 image";
  WriteExpectations(Exchange("pictures.pdf"),
                    {"160 160 index 1 image", "160 120 index 1 image", "100 60 index 4 image", "80 40 index 8 image",
                     "240 180 rgb 8 image", "60 60 rgb 8 image", "80 40 index 8 image", "160 40 index 4 image",
                     "192 144 rgb 8 jpeg", "192 144 gray 8 jpeg", "8 8 rgb 8 image", symbol, "64 64 rgb 8 image"},
                    kBarcodeText, 2);
  PlayWithGdi(job, pages, "pictures");

  // Lowered to 100 dpi: the photos stand at 300 dpi on the page and shrink to a third, the JPEG
  // made again at the quality cap; pictures at 150 dpi (one and a half times) and the symbol at
  // 75 dpi stay as they are. The grey JPEG, decoded on the way, arrives as a palette picture.
  const pdftest::ParsedPdf lowered = Convert(job, Exchange("pictures-100dpi.pdf"), 100, 50);
  ASSERT_EQ(lowered.error, "");
  const std::vector<std::string> lowered_images = {
      "160 160 index 1 image", "160 120 index 1 image", "100 60 index 4 image", "80 40 index 8 image",
      "80 60 rgb 8 image",     "60 60 rgb 8 image",    "80 40 index 8 image",  "160 40 index 4 image",
      "64 48 rgb 8 jpeg",      "192 144 index 8 image", symbol,                "64 64 rgb 8 image"};
  WriteExpectations(Exchange("pictures-100dpi.pdf"), lowered_images, kBarcodeText, 2);
  const pdftest::ParsedPdf rougher = Convert(job, Exchange("pictures-100dpi-q20.pdf"), 100, 20);
  ASSERT_EQ(rougher.error, "");
  WriteExpectations(Exchange("pictures-100dpi-q20.pdf"), lowered_images, kBarcodeText, 2);
  const long full = GetFileSizeByName(TEXT("image_pdfs\\pictures.pdf"));
  const long at_100 = GetFileSizeByName(TEXT("image_pdfs\\pictures-100dpi.pdf"));
  const long at_q20 = GetFileSizeByName(TEXT("image_pdfs\\pictures-100dpi-q20.pdf"));
  std::printf("sizes: as recorded %ld, at 100 dpi and quality 50 %ld, at quality 20 %ld\n", full, at_100, at_q20);
  EXPECT_LT(at_100, full);
  EXPECT_LT(at_q20, at_100);
  EXPECT_TRUE(boxes.calls.empty());
}

// Pictures made transparent the way applications do it for printers: drawn with XOR, ANDed with
// a 1-bit mask (black where the picture is to show), drawn with XOR again, over a coloured
// background. A raster device shows the picture inside the mask and the background around it; the
// PDF, which has no XOR, must show the same through an image mask, as the GDI playback of the page
// (which does XOR) shows it: a bitmap on the first page, a JPEG picture on the second.
TEST_F(Images, XorMaskedPicturesShowThroughTheirMasks) {
  auto diamond = [](int w, int h) {
    return MakeTestDib(w, h, 1, kMono, [w, h](int x, int y) {
      return std::abs(2 * x + 1 - w) * h + std::abs(2 * y + 1 - h) * w < w * h ? 0u : 1u;
    });
  };
  auto xor_jpeg = [](Rect16 dest, const TestDib& d) {
    const BITMAPINFOHEADER& h = d.bmi()->bmiHeader;
    return play_fixture::Append(play_fixture::Blit(0x66, R(0, 0, h.biWidth, h.biHeight), dest), Jpeg(d, 90));
  };
  QfGraphicsState background = {};
  background.flags = kQfStateBrushColor;
  background.brush_color = Rgb(RGB(240, 200, 60));
  std::vector<JobPage> pages(2);
  const Rect16 logo_place = R(100, 100, 228, 228), photo_place = R(100, 100, 292, 228);
  pages[0].State(background).PatBlt(0xF0, R(40, 40, 360, 300));
  pages[0].Add(OpDib, DibRecord(0x66, logo_place, Logo()));
  pages[0].Add(OpDib, DibRecord(0x88, logo_place, diamond(64, 64)));
  pages[0].Add(OpDib, DibRecord(0x66, logo_place, Logo()));
  const TestDib photo = Photo(96, 64);
  pages[1].State(background).PatBlt(0xF0, R(40, 40, 360, 300));
  pages[1].Add(OpJpeg, xor_jpeg(photo_place, photo));
  pages[1].Add(OpDib, DibRecord(0x88, photo_place, diamond(96, 64)));
  pages[1].Add(OpJpeg, xor_jpeg(photo_place, photo));
  const std::string job = Exchange("xormask.qf");
  ASSERT_EQ(WriteConvertJob(job, pages, kDpi), 1);
  const pdftest::ParsedPdf pdf = Convert(job, Exchange("xormask.pdf"), 0, -1);
  ASSERT_EQ(pdf.error, "");
  // Per page one picture with a mask of its own, and nothing else drawn as an image.
  int masks = 0, masked = 0;
  for (const auto& [number, object] : pdf.objects) {
    masks += object.body.find("/ImageMask true\n") != std::string::npos;
    masked += object.body.find("/Mask ") != std::string::npos;
  }
  EXPECT_EQ(masks, 2);
  EXPECT_EQ(masked, 2);
  EXPECT_EQ(CountImageObjects(pdf), 4);
  PlayWithGdi(job, pages, "xormask");
  // The picture's disc inside the mask, the background in the picture's corners outside it (at
  // 150 dpi a pixel a unit); beside the GDI playback, the host check compares these.
  std::ofstream out(Exchange("xormask.pdf") + ".expect");
  out << "colours 1 150 150 178 178 c03010\n"
      << "colours 1 102 102 120 120 f0c83c\n"
      << "colours 2 102 102 120 120 f0c83c\n";
}

// A brush record: hatches carry their style and background colour behind the colour, pattern
// brushes their bitmap.
Bytes BrushRecord(QfResourceId id, DWORD style, COLORREF colour, DWORD hatch, COLORREF background, const TestDib* tile) {
  Bytes b;
  for (DWORD v : std::initializer_list<DWORD>{id, style, colour, hatch, background}) Put32(&b, v);
  if (tile) {
    b = play_fixture::Append(b, FullInfo(*tile));
    b = play_fixture::Append(b, tile->bits);
  }
  return b;
}

TEST_F(Images, HatchedAndBitmapBrushesBecomeTilingPatternsWrittenOnce) {
  const TestDib tile = MakeTestDib(8, 8, 8, {0xFFFF00, 0x800080}, [](int x, int y) { return (x < 4) != (y < 4) ? 1u : 0u; });
  std::vector<JobPage> pages(2);
  QfGraphicsState hatch = {}, bitmap = {}, other = {};
  hatch.flags = bitmap.flags = other.flags = kQfStateBrushColor;
  hatch.brush_color = 1;
  bitmap.brush_color = 2;
  other.brush_color = 3;
  pages[0].Add(OpBrush, BrushRecord(1, 2, RGB(200, 0, 0), HS_DIAGCROSS, RGB(255, 255, 255), nullptr));
  pages[0].Add(OpBrush, BrushRecord(2, 5, 0, 0, 0, &tile));
  pages[0].Add(OpBrush, BrushRecord(3, 2, RGB(200, 0, 0), HS_DIAGCROSS, RGB(0, 200, 0), nullptr));
  pages[0].State(hatch).PatBlt(0xF0, R(20, 20, 220, 220));
  pages[0].State(bitmap).PatBlt(0xF0, R(300, 20, 500, 220));
  pages[0].State(other).PatBlt(0xF0, R(20, 300, 220, 500));
  pages[1].State(hatch).Path(OpFillPath, {Box(20, 20, 220, 220)});
  const std::string job = Exchange("brushes.qf");
  ASSERT_EQ(WriteConvertJob(job, pages, kDpi), 1);
  const pdftest::ParsedPdf pdf = Convert(job, Exchange("brushes.pdf"), 0, -1);
  ASSERT_EQ(pdf.error, "");
  // The hatch with the same colours once for both pages, another background a pattern of its own.
  int patterns = 0, listed = 0;
  for (const auto& [number, object] : pdf.objects) {
    patterns += object.body.find("/Type /Pattern\n") != std::string::npos;
    listed += object.body.find("/Pattern\n<<\n/P1 ") != std::string::npos;
  }
  EXPECT_EQ(patterns, 3);
  EXPECT_EQ(listed, 2) << "both pages list the hatch pattern";
  std::ofstream out(Exchange("brushes.pdf") + ".expect");
  // Each filled square shows the colours of its brush (at 150 dpi, one pixel per device unit).
  out << "colours 1 40 40 200 200 c80000 ffffff\n"
      << "colours 1 320 40 480 200 ffff00 800080\n"
      << "colours 1 40 320 200 480 c80000 00c800\n"
      << "colours 2 40 40 200 200 c80000 ffffff\n";
}

TEST_F(Images, DamagedRunLengthPicturesStopTheConversion) {
  const TestDib shape = MakeTestDib(8, 2, 8, {0}, [](int, int) { return 0u; });
  const struct {
    const char* name;
    Bytes runs;
  } cases[] = {{"a run beyond its row", {9, 1, 0, 1}},
               {"a literal beyond the data", {0, 6, 1, 2, 0, 1}},
               {"rows beyond the picture", {8, 1, 0, 0, 8, 1, 0, 0, 8, 1, 0, 1}},
               {"no end", {8, 1, 0, 0}}};
  for (const auto& c : cases) {
    std::vector<JobPage> pages(1);
    pages[0].Add(OpDib, RleRecord(R(0, 0, 8, 2), shape, BI_RLE8, c.runs));
    const std::string job = Exchange("damaged.qf");
    ASSERT_EQ(WriteConvertJob(job, pages, kDpi), 1);
    CPdfConverter converter("Quillforge");
    EXPECT_EQ(converter.Convert({ConversionJob{job, {}}}, Exchange("damaged.tmp").c_str(), nullptr, CPdfDocSettings()), 0)
        << c.name;
  }
  DeleteFileA(Exchange("damaged.qf").c_str());
}

}  // namespace
