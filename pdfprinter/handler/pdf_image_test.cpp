// Bitmaps of job files as PDF images: pictures of every depth, run-length coded and JPEG records,
// a logo repeated on several pages, a Code 39 symbol drawn as a monochrome bitmap, and hatched
// and bitmap brushes as tiling patterns. The PDFs, the reader library's drawing of the same pages and what
// each PDF is expected to hold stay in image_pdfs for the host check (check_images.py), which
// checks them with qpdf, pdfimages, pdftoppm and zbarimg.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "codec/jpeg_dib.h"
#include "codec/report.h"
#include "common/devmode.h"
#include "common/devmode_store.h"
#include "common/file.h"
#include "common/globals.h"
#include "common/testdata/msgbox_recorder.h"
#include "common/testdata/printer_key.h"
#include "common/testdata/test_dib.h"
#include "handler/convert_fixture.h"
#include "handler/pdf_converter.h"
#include "handler/pdf_image.h"
#include "handler/pdf_test_util.h"
#include "jobfile/library_pages.h"
#include "tests/code39.h"
#include "tests/fresh_folder.h"

using namespace convert_fixture;

namespace {

const std::string kExchange = "image_pdfs";
const auto* const kFreshExchange = test::EmptiedBeforeTheTests(kExchange);
const SYSTEMTIME kClock = {2026, 3, 2, 10, 9, 30, 0, 0};
constexpr WORD kDpi = 150;
constexpr char kBarcodeText[] = "PDF-39";
constexpr char kLoweredBarcodeText[] = "LOW-300";
// The printer whose settings the conversions read; it has settings in the registry only.
constexpr char kPrinter[] = "Quillforge Image Test";
// The first driver version whose job files leave lowering and compressing pictures to the converter.
constexpr WORD kNewDriver = 768;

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
// The symbol as a 1-bit picture, bars black (index 0), `margin` white columns on the left, at
// least as many on the right, up to a width that is a multiple of `unit`.
TestDib Barcode(const std::string& text, int narrow = 2, int wide = 5, int margin = 20, int unit = 1, int rows = 100) {
  const std::vector<bool> columns = test::code39_zeichnen(text, narrow, wide);
  const int least = static_cast<int>(columns.size()) + 2 * margin;
  const int w = (least + unit - 1) / unit * unit;
  return MakeTestDib(w, rows, 1, kMono, [&columns, margin](int x, int) {
    const int c = x - margin;
    return c >= 0 && c < static_cast<int>(columns.size()) && columns[static_cast<std::size_t>(c)] ? 0u : 1u;
  });
}
// A symbol of elements three pixels wide at the least, starting three pixels into the picture,
// which is six pixels wide: lowered to a third by sampling, it keeps every bar.
TestDib WideBarcode() { return Barcode(kLoweredBarcodeText, 6, 15, 21, 6, 300); }

// What one PDF must hold, for the host check: one line per image as pdfimages lists it
// (width height color bpc enc), then the text of a barcode on a page, when there is one.
void WriteExpectations(const std::string& pdf, const std::vector<std::string>& images,
                       const std::vector<std::string>& barcodes, int barcode_page) {
  std::ofstream out(pdf + ".expect");
  for (const std::string& line : images) out << "image " << line << "\n";
  for (const std::string& text : barcodes) out << "barcode " << barcode_page << " " << text << "\n";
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
  // At 300 dpi on the page.
  const TestDib wide = WideBarcode();
  pages[1].Add(OpDib, DibRecord(0xCC, R(100, 440, 100 + wide.bmi()->bmiHeader.biWidth / 2, 590), wide));
  pages[2].Add(OpDib, DibRecord(0xCC, R(100, 100, 228, 228), Logo()));
  pages[3].Add(OpDib, DibRecord(0xCC, R(300, 300, 364, 364), Logo()));
  return pages;
}

class Images : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_EQ(InitCommonLibrary(GetModuleHandleA(nullptr)), 1); }
  void SetUp() override { DeletePrinterKey(kPrinter); }
  void TearDown() override { DeletePrinterKey(kPrinter); }

  // Stores the printer's image settings for the user, as its settings dialog does.
  static void PrinterSettings(WORD compression, WORD downsampling, WORD quality) {
    DriverDevMode block;
    InitDriverDevMode(kPrinter, &block);
    block.dm.dmFields = 0;
    block.priv.ValidFlags = kValidCompression | kValidResDownSamp | kValidJpegQuality;
    block.priv.Compression = compression;
    block.priv.ResDownSamp = downsampling;
    block.priv.JpegQuality = quality;
    SaveUserDriverDevMode(kPrinter, &block);
  }
  // Converts the job as the printer's settings ask.
  pdftest::ParsedPdf Convert(const std::string& job, const std::string& pdf) {
    CPdfConverter converter(kPrinter);
    converter.Writer().SetClockForTests(&kClock, -60);
    EXPECT_EQ(converter.Convert({ConversionJob{job, {}}}, pdf.c_str(), nullptr, CPdfDocSettings(), nullptr), 1) << job;
    for (const MsgBoxCall& c : boxes.calls) {
      std::string inserts;
      for (const auto& i : c.inserts) inserts += " [" + i + "]";
      ADD_FAILURE() << "message " << c.id << " " << c.text << inserts << " " << c.details;
    }
    boxes.calls.clear();
    return pdftest::ParsePdf(pdf);
  }
  // Every page as the reader library draws it, <stem>-<page>.ppm, for the host check's comparison:
  // a pixel a device unit, as pictures scaled down are sampled differently by each renderer (the
  // bars of a symbol come out a pixel wider or narrower).
  static void DrawWithLibrary(const std::string& job, const std::string& stem) {
    EXPECT_EQ(library_pages::WritePages(job, Exchange(stem), 0), "") << stem;
  }
  static int CountImageObjects(const pdftest::ParsedPdf& pdf) {
    int n = 0;
    for (const auto& [number, object] : pdf.objects) n += object.body.find("/Subtype /Image\n") != std::string::npos;
    return n;
  }
  static int CountObjectsWith(const pdftest::ParsedPdf& pdf, const std::string& text) {
    int n = 0;
    for (const auto& [number, object] : pdf.objects) n += object.body.find(text) != std::string::npos;
    return n;
  }
  MsgBoxRecorder boxes;
};

TEST_F(Images, PicturesOfEveryKindBecomeImagesOnceEach) {
  const TestDib photo = Photo(240, 180), jpeg_photo = Photo(192, 144);
  const std::vector<JobPage> pages = PicturePages(photo, jpeg_photo);
  const std::string job = Exchange("pictures.qf");
  ASSERT_EQ(WriteConvertJob(job, pages, kDpi, nullptr, kNewDriver), 1);
  // The settings ask for JPEG and palette reduction, not for lowering.
  PrinterSettings(kCompressDefault & ~kCompressDownsample, 100, 50);
  const pdftest::ParsedPdf pdf = Convert(job, Exchange("pictures.pdf"));
  ASSERT_EQ(pdf.error, "");
  // Ten pictures of the first page as objects (the small one inline), the two symbols, and the
  // logo once for its three pages.
  EXPECT_EQ(CountImageObjects(pdf), 13);
  const std::string symbol = std::to_string(Barcode(kBarcodeText).bmi()->bmiHeader.biWidth) + " 100 index 1 image";
  const int wide = WideBarcode().bmi()->bmiHeader.biWidth;
  const std::vector<std::string> recorded = {
      "160 160 index 1 image", "160 120 index 1 image", "100 60 index 4 image", "80 40 index 8 image",
      "240 180 rgb 8 image",   "60 60 rgb 8 image",     "80 40 index 8 image",  "160 40 index 4 image",
      "192 144 rgb 8 jpeg",    "192 144 gray 8 jpeg",   "8 8 rgb 8 image",      symbol,
      "64 64 rgb 8 image",     std::to_string(wide) + " 300 index 1 image"};
  const std::vector<std::string> symbols = {kBarcodeText, kLoweredBarcodeText};
  WriteExpectations(Exchange("pictures.pdf"), recorded, symbols, 2);
  DrawWithLibrary(job, "pictures");
  // Without a budget for pictures kept to be found again, the logo is written for each of its pages.
  SetImageCacheBudget(0);
  const pdftest::ParsedPdf uncached = Convert(job, Exchange("pictures-uncached.pdf"));
  SetImageCacheBudget(kDefaultImageCacheBudget);
  ASSERT_EQ(uncached.error, "");
  EXPECT_EQ(CountImageObjects(uncached), 15);

  // Lowered to 150 dpi: the photos and the second symbol stand at 300 dpi on the page and shrink
  // to half; the JPEG is made again at the quality cap. The grey JPEG, at 150 dpi already, is
  // decoded on the way and arrives as a palette picture.
  PrinterSettings(kCompressDefault, 150, 50);
  const pdftest::ParsedPdf at_150 = Convert(job, Exchange("pictures-150dpi.pdf"));
  ASSERT_EQ(at_150.error, "");
  WriteExpectations(Exchange("pictures-150dpi.pdf"),
                    {"160 160 index 1 image", "160 120 index 1 image", "100 60 index 4 image", "80 40 index 8 image",
                     "120 90 rgb 8 image", "60 60 rgb 8 image", "80 40 index 8 image", "160 40 index 4 image",
                     "96 72 rgb 8 jpeg", "192 144 index 8 image", symbol, "64 64 rgb 8 image",
                     std::to_string(wide / 2) + " 150 index 1 image"},
                    symbols, 2);
  // Lowered to 100 dpi: those pictures shrink to a third; pictures at 150 dpi (one and a half
  // times) and the first symbol at 75 dpi stay as they are. The second symbol is sampled, not
  // averaged: it stays black and white and readable.
  PrinterSettings(kCompressDefault, 100, 50);
  const pdftest::ParsedPdf lowered = Convert(job, Exchange("pictures-100dpi.pdf"));
  ASSERT_EQ(lowered.error, "");
  const std::vector<std::string> lowered_images = {
      "160 160 index 1 image", "160 120 index 1 image", "100 60 index 4 image", "80 40 index 8 image",
      "80 60 rgb 8 image",     "60 60 rgb 8 image",     "80 40 index 8 image",  "160 40 index 4 image",
      "64 48 rgb 8 jpeg",      "192 144 index 8 image", symbol,                 "64 64 rgb 8 image",
      std::to_string(wide / 3) + " 100 index 1 image"};
  WriteExpectations(Exchange("pictures-100dpi.pdf"), lowered_images, symbols, 2);
  PrinterSettings(kCompressDefault, 100, 20);
  const pdftest::ParsedPdf rougher = Convert(job, Exchange("pictures-100dpi-q20.pdf"));
  ASSERT_EQ(rougher.error, "");
  WriteExpectations(Exchange("pictures-100dpi-q20.pdf"), lowered_images, symbols, 2);
  // Without JPEG in the settings there is no cap: the JPEG is made again at the quality it was
  // made at (90), larger than at the cap of 50.
  PrinterSettings(kCompressDefault & ~kCompressJpeg, 100, 20);
  const pdftest::ParsedPdf uncapped = Convert(job, Exchange("pictures-100dpi-uncapped.pdf"));
  ASSERT_EQ(uncapped.error, "");
  WriteExpectations(Exchange("pictures-100dpi-uncapped.pdf"), lowered_images, symbols, 2);

  const long full = GetFileSizeByName(TEXT("image_pdfs\\pictures.pdf"));
  const long size_150 = GetFileSizeByName(TEXT("image_pdfs\\pictures-150dpi.pdf"));
  const long size_100 = GetFileSizeByName(TEXT("image_pdfs\\pictures-100dpi.pdf"));
  const long size_q20 = GetFileSizeByName(TEXT("image_pdfs\\pictures-100dpi-q20.pdf"));
  const long size_uncapped = GetFileSizeByName(TEXT("image_pdfs\\pictures-100dpi-uncapped.pdf"));
  std::printf("sizes: as recorded %ld, at 150 dpi %ld, at 100 dpi %ld; quality 50 (above), 20 %ld, uncapped %ld\n",
              full, size_150, size_100, size_q20, size_uncapped);
  EXPECT_LT(size_150, full);
  EXPECT_LT(size_100, size_150);
  // The three files at 100 dpi differ only in the lowered photo's JPEG (inline, 64 x 48).
  EXPECT_LT(size_q20, size_100);
  EXPECT_GT(size_uncapped, size_100);

  // A job file of a driver older than 768 keeps its pictures as they are: its driver lowered and
  // compressed them while printing, as the settings asked.
  const std::string old_job = Exchange("pictures-old-driver.qf");
  ASSERT_EQ(WriteConvertJob(old_job, pages, kDpi), 1);
  const pdftest::ParsedPdf old = Convert(old_job, Exchange("pictures-old-driver.pdf"));
  ASSERT_EQ(old.error, "");
  WriteExpectations(Exchange("pictures-old-driver.pdf"), recorded, symbols, 2);
  EXPECT_TRUE(boxes.calls.empty());
}

// JPEG records stored compressed under each codec: the picture is the record's JPEG data as it
// is, or lowered (read through the JPEG library) when the settings ask for it.
TEST_F(Images, CompressedJpegRecordsBecomeTheirPictures) {
  const TestDib photo = Photo(192, 144);
  const Bytes jpeg = Jpeg(photo, 90);
  ASSERT_FALSE(jpeg.empty());
  for (int codec : {1, 2, 3}) {
    const std::string stem = "jpeg-codec-" + std::to_string(codec);
    std::vector<JobPage> pages(1);
    pages[0].codec = codec;
    pages[0].Add(OpJpeg, JpegRecord(R(180, 310, 276, 382), photo, 90));
    const std::string job = Exchange(stem + ".qf");
    ASSERT_EQ(WriteConvertJob(job, pages, kDpi, nullptr, kNewDriver), 1);
    PrinterSettings(kCompressDefault & ~kCompressDownsample, 100, 50);
    const pdftest::ParsedPdf pdf = Convert(job, Exchange(stem + ".pdf"));
    ASSERT_EQ(pdf.error, "") << stem;
    ASSERT_EQ(CountImageObjects(pdf), 1) << stem;
    for (const auto& [number, object] : pdf.objects) {
      if (object.body.find("/Subtype /Image\n") == std::string::npos) continue;
      EXPECT_EQ(pdftest::StreamBytes(pdf, number), std::string(jpeg.begin(), jpeg.end())) << stem;
    }
    WriteExpectations(Exchange(stem + ".pdf"), {"192 144 rgb 8 jpeg"}, {}, 1);
    // The reader library reads only the codecs the drivers write (1 and 2).
    if (codec != 3) DrawWithLibrary(job, stem);
    // At 300 dpi on the page, lowered to 150 dpi.
    PrinterSettings(kCompressDefault, 150, 50);
    ASSERT_EQ(Convert(job, Exchange(stem + "-150dpi.pdf")).error, "") << stem;
    WriteExpectations(Exchange(stem + "-150dpi.pdf"), {"96 72 rgb 8 jpeg"}, {}, 1);
  }
}

// Pictures made transparent the way applications do it for printers: drawn with XOR, ANDed with
// a 1-bit mask (black where the picture is to show), drawn with XOR again, over a coloured
// background. A raster device shows the picture inside the mask and the background around it; the
// PDF, which has no XOR, must show the same through an image mask, as the reader library's drawing
// of the page (which does XOR) shows it: a bitmap on the first page, a JPEG picture on the second.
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
  const pdftest::ParsedPdf pdf = Convert(job, Exchange("xormask.pdf"));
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
  DrawWithLibrary(job, "xormask");
  // The picture's disc inside the mask, the background in the picture's corners outside it (at
  // 150 dpi a pixel a unit); beside the reader library's drawing, the host check compares these.
  std::ofstream out(Exchange("xormask.pdf") + ".expect");
  out << "colours 1 150 150 178 178 c03010\n"
      << "colours 1 102 102 120 120 f0c83c\n"
      << "colours 2 102 102 120 120 f0c83c\n";
  // A document level without masks, kept when the user is asked: the converter declines, the
  // player's clip does the work and playback goes on behind the mask.
  boxes.reports.sink().ForgetPdfLevelAsked();
  boxes.answers = {IDNO};
  CPdfConverter old_level(kPrinter);
  CPdfDocSettings settings;
  settings.PdfLevel = 0x0102;
  EXPECT_EQ(
      old_level.Convert({ConversionJob{job, {}}}, Exchange("xormask-1.2.tmp").c_str(), nullptr, settings, nullptr), 1);
  const pdftest::ParsedPdf at_12 = pdftest::ParsePdf(Exchange("xormask-1.2.tmp"));
  EXPECT_EQ(at_12.error, "");
  EXPECT_EQ(CountObjectsWith(at_12, "/ImageMask true\n"), 0);
  EXPECT_EQ(boxes.calls.size(), 1u);
  boxes.calls.clear();
  DeleteFileA(Exchange("xormask-1.2.tmp").c_str());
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
  const pdftest::ParsedPdf pdf = Convert(job, Exchange("brushes.pdf"));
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

// A one-bit pattern brush filled with XOR, a mask, and the same XOR fill again: the second fill is
// drawn inside the mask with the tile as a stencil in the sequence's colour (an uncoloured
// pattern); the same brush filled plainly stays a coloured pattern.
TEST_F(Images, XorFilledPatternBrushesBecomeStencils) {
  const TestDib tile = MakeTestDib(8, 8, 1, kMono, [](int x, int y) { return (x + y) % 4 ? 1u : 0u; });
  QfGraphicsState pattern = {}, red = {};
  pattern.flags = red.flags = kQfStateBrushColor;
  pattern.brush_color = 4;
  red.brush_color = Rgb(RGB(200, 0, 0));
  std::vector<JobPage> pages(2);
  for (JobPage& page : pages) page.Add(OpBrush, BrushRecord(4, 5, 0, 0, 0, &tile));
  pages[0].State(pattern).PatBlt(0x5A, R(40, 40, 240, 240));
  pages[0].State(red).Path(OpFillPath, {Box(80, 80, 200, 200)}).State(pattern);
  pages[0].PatBlt(0x5A, R(40, 40, 240, 240));
  pages[1].State(pattern).PatBlt(0xF0, R(40, 40, 240, 240));
  const std::string job = Exchange("xorpattern.qf");
  ASSERT_EQ(WriteConvertJob(job, pages, kDpi), 1);
  const pdftest::ParsedPdf pdf = Convert(job, Exchange("xorpattern.pdf"));
  ASSERT_EQ(pdf.error, "");
  EXPECT_EQ(CountObjectsWith(pdf, "/PaintType 2\n"), 1);
  EXPECT_EQ(CountObjectsWith(pdf, "/PaintType 1\n"), 1);
  // The first XOR fill is dropped and the mask becomes a clip: the red box itself is never filled.
  const std::string content = pdftest::AllContent(pdf);
  EXPECT_EQ(content.find("0.784 0 0 rg"), std::string::npos) << content;
  EXPECT_NE(content.find(" W n"), std::string::npos) << content;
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
    const std::string damaged = Exchange("damaged.tmp");
    EXPECT_EQ(converter.Convert({ConversionJob{job, {}}}, damaged.c_str(), nullptr, CPdfDocSettings(), nullptr), 0)
        << c.name;
  }
  DeleteFileA(Exchange("damaged.qf").c_str());
}

// Raster operation 0xB8 paints the brush where the picture is not white. A picture of more
// colours than two becomes one of the brush's colour and white, in one bit: a stencil when it
// has white, a plain picture of the brush's colour when it has none.
TEST_F(Images, BrushThroughPicturesOfManyColoursBecomesOneBit) {
  std::vector<DWORD> colours = {0xFFFFFF, 0x000000, 0x2040C0, 0x00A000, 0xFFFFFF};
  for (DWORD i = 5; i < 256; ++i) colours.push_back(i * 0x010203);
  const TestDib stripes = MakeTestDib(200, 100, 8, colours, [](int x, int) { return static_cast<DWORD>(x / 10 % 5); });
  std::vector<DWORD> sixteen;
  for (DWORD i = 0; i < 16; ++i) sixteen.push_back(0x102030 + i * 0x0A0000);
  const TestDib no_white = MakeTestDib(200, 100, 4, sixteen, [](int x, int y) { return static_cast<DWORD>((x + y) / 7 % 16); });
  std::vector<JobPage> pages(1);
  QfGraphicsState red = {};
  red.flags = kQfStateBrushColor;
  red.brush_color = Rgb(RGB(200, 0, 0));
  pages[0].State(red);
  pages[0].Add(OpDib, DibRecord(0xB8, R(20, 20, 220, 120), stripes));
  pages[0].Add(OpDib, DibRecord(0xB8, R(20, 300, 220, 400), no_white));
  const std::string job = Exchange("brushed.qf");
  ASSERT_EQ(WriteConvertJob(job, pages, kDpi), 1);
  const pdftest::ParsedPdf pdf = Convert(job, Exchange("brushed.pdf"));
  ASSERT_EQ(pdf.error, "");
  EXPECT_EQ(CountObjectsWith(pdf, "/ImageMask true\n/Decode [0 1]\n"), 1);
  std::ofstream out(Exchange("brushed.pdf") + ".expect");
  out << "image 200 100 - 1 image\n"
      << "image 200 100 index 1 image\n"
      << "colours 1 20 20 220 120 c80000 ffffff\n"
      << "only 1 21 21 29 119 ffffff\n"
      << "only 1 31 21 59 119 c80000\n"
      << "only 1 22 302 218 398 c80000\n";
}

// A page written straight through the writer, for what the converter reaches only through mask
// sequences of the job file.
template <typename Draw>
pdftest::ParsedPdf WriteOnePage(const std::string& name, Draw draw) {
  CPdfFile pdf;
  pdf.SetClockForTests(&kClock, -60);
  const std::string path = Exchange(name);
  EXPECT_EQ(pdf.Open(path.c_str(), CPdfDocSettings()), 1);
  const RECT paper = {0, 0, 600, 600};
  EXPECT_EQ(pdf.StartPage(paper, paper, kDpi), 1);
  draw(pdf);
  EXPECT_EQ(pdf.WritePage(), 1);
  EXPECT_EQ(pdf.Close(nullptr, nullptr), 1);
  return pdftest::ParsePdf(path);
}

// A mask written as an object of its own cuts the pictures that name it (/Mask) to its shape:
// a bitmap and JPEG data alike. Masks need PDF 1.3.
TEST_F(Images, PicturesNamingAMaskObjectShowOnlyWhereTheMaskLetsThem) {
  const TestDib ring = MakeTestDib(120, 120, 1, kMono, [](int x, int y) {
    const int dx = x - 60, dy = y - 60;
    return dx * dx + dy * dy < 50 * 50 ? 0u : 1u;
  });
  const TestDib halves = MakeTestDib(120, 120, 24, {}, [](int x, int) { return x < 60 ? 0x00C02020u : 0x002020C0u; });
  const Bytes jpeg = Jpeg(halves, 90);
  ASSERT_FALSE(jpeg.empty());
  int mask = 0;
  const pdftest::ParsedPdf pdf = WriteOnePage("masked.pdf", [&](CPdfFile& f) {
    ASSERT_EQ(f.DrawDib(0xCC, RECT{20, 20, 260, 260}, &ring.bmi()->bmiHeader, ring.bits.data(), 1, &mask, 0), 1);
    ASSERT_GT(mask, 0);
    EXPECT_EQ(f.DrawDib(0xCC, RECT{20, 20, 260, 260}, &halves.bmi()->bmiHeader, halves.bits.data(), 0, nullptr, mask), 1);
    File temp;
    DWORD written = 0;
    ASSERT_TRUE(temp.Open(TEXT(""), File::kCreate));
    ASSERT_TRUE(WriteFile(temp.GetHandle(), jpeg.data(), static_cast<DWORD>(jpeg.size()), &written, nullptr));
    SetFilePointer(temp.GetHandle(), 0, nullptr, FILE_BEGIN);
    EXPECT_EQ(f.DrawJpegFile(0xCC, RECT{300, 20, 540, 260}, temp.GetHandle(), written, mask), 1);
    temp.CloseAndDelete(1);
  });
  ASSERT_EQ(pdf.error, "");
  EXPECT_EQ(pdf.bytes.compare(0, 8, "%PDF-1.3"), 0) << pdf.bytes.substr(0, 8);
  EXPECT_EQ(CountObjectsWith(pdf, "/Mask " + std::to_string(mask) + " 0 R\n"), 2);
  EXPECT_NE(pdf.objects.at(mask).body.find("/ImageMask true\n"), std::string::npos) << pdf.objects.at(mask).body;
  std::ofstream out(Exchange("masked.pdf") + ".expect");
  // pdfimages lists each picture and then its mask (one object for both, counted above).
  out << "image 120 120 rgb 8 image\n"
      << "image 120 120 - 1 image\n"
      << "image 120 120 rgb 8 jpeg\n"
      << "image 120 120 - 1 image\n";
  // Inside the ring both halves show; its corners are left as they were.
  for (int left : {20, 300}) {
    out << "colours 1 " << left + 70 << " 110 " << left + 170 << " 170 c02020 2020c0\n"
        << "only 1 " << left + 2 << " 22 " << left + 40 << " 60 ffffff\n"
        << "only 1 " << left + 210 << " 210 " << left + 238 << " 238 ffffff\n";
  }
}

// A one-bit brush that only says where to paint is an uncoloured tiling pattern (PaintType 2)
// whose tile is an image mask, painted in the colour given with it.
TEST_F(Images, UncolouredBitmapPatternsPaintTheirMaskInTheGivenColour) {
  const TestDib tile = MakeTestDib(8, 8, 1, kMono, [](int x, int y) { return (x < 4) != (y < 4) ? 1u : 0u; });
  Bytes dib = FullInfo(tile);
  dib.insert(dib.end(), tile.bits.begin(), tile.bits.end());
  const pdftest::ParsedPdf pdf = WriteOnePage("uncoloured.pdf", [&](CPdfFile& f) {
    const auto* header = reinterpret_cast<const BITMAPINFOHEADER*>(dib.data());
    ASSERT_EQ(f.UseBitmapPattern(header, static_cast<DWORD>(dib.size()), 1, RGB(0, 0, 200)), 1);
    EXPECT_EQ(f.FillRectPath(RECT{20, 20, 260, 260}), 1);
    ASSERT_EQ(f.UseBitmapPattern(header, static_cast<DWORD>(dib.size()), 1, RGB(0, 160, 0)), 1);
    EXPECT_EQ(f.FillRectPath(RECT{300, 20, 540, 260}), 1);
  });
  ASSERT_EQ(pdf.error, "");
  EXPECT_EQ(pdf.bytes.compare(0, 8, "%PDF-1.3"), 0) << pdf.bytes.substr(0, 8);
  // One pattern and one tile serve both colours.
  EXPECT_EQ(CountObjectsWith(pdf, "/PaintType 2\n"), 1);
  EXPECT_EQ(CountObjectsWith(pdf, "/Type /Pattern\n"), 1);
  EXPECT_EQ(CountObjectsWith(pdf, "/ImageMask true\n"), 1);
  std::ofstream out(Exchange("uncoloured.pdf") + ".expect");
  // (pdfimages does not list the pictures of patterns.)
  out << "colours 1 30 30 250 250 0000c8 ffffff\n"
      << "colours 1 310 30 530 250 00a000 ffffff\n";
}

// JPEG data whose picture would take more than 256 MB of rows is not decoded: the decoder says
// so before it asks for any memory, and the conversion that had to decode it (to lower it)
// stops. Without lowering, the data is copied as it is and the conversion goes on.
// JPEG data goes into the PDF as it stands and the reader decodes it there: damage behind the
// frame header, which reading the header does not see, stops the conversion instead.
TEST_F(Images, JpegDataThatDoesNotHoldTogetherIsNotCopiedIntoThePdf) {
  const Bytes whole = Jpeg(Photo(64, 48), 90);
  std::size_t sos = 2;
  while (sos + 4 < whole.size() && !(whole[sos] == 0xFF && whole[sos + 1] == 0xDA)) ++sos;
  ASSERT_LT(sos + 4, whole.size());
  const std::size_t scan = sos + 2 + (whole[sos + 2] << 8 | whole[sos + 3]);
  auto with = [&](std::size_t at, std::size_t cut, const Bytes& put) {
    Bytes b(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(at));
    b.insert(b.end(), put.begin(), put.end());
    b.insert(b.end(), whole.begin() + static_cast<std::ptrdiff_t>(at + cut), whole.end());
    return b;
  };
  std::size_t sof = 2;
  while (sof + 1 < whole.size() && !(whole[sof] == 0xFF && whole[sof + 1] == 0xC0)) ++sof;
  const struct {
    const char* name;
    Bytes data;
    bool holds;
    bool header_reads;  // the damage lies behind the frame header: only the new check sees it
  } cases[] = {
      {"whole", whole, true, true},
      {"a restart marker and fill bytes in the scan", with(scan + 10, 0, {0xFF, 0xD3, 0xFF, 0xFF, 0x00}), true, true},
      {"an unknown marker in the scan", with(scan + 10, 0, {0xFF, 0x77}), false, true},
      {"no end marker", with(whole.size() - 2, 2, {}), false, true},
      {"a second start", with(scan, 0, {0xFF, 0xD8}), false, true},
      {"a segment longer than the data", with(sos + 2, 2, {0xFF, 0xF0}), false, false},
      {"a lossless frame", with(sof + 1, 1, {0xC3}), false, false},
  };
  PrinterSettings(kCompressDefault & ~kCompressDownsample, 150, 75);
  for (const auto& c : cases) {
    EXPECT_EQ(JpegMarkersHoldTogether(c.data.data(), static_cast<DWORD>(c.data.size())), c.holds) << c.name;
    std::vector<JobPage> pages(1);
    pages[0].Add(OpJpeg, play_fixture::Append(play_fixture::Blit(0xCC, R(0, 0, 64, 48), R(10, 10, 138, 106)), c.data));
    const std::string job = Exchange("jpeg-markers.qf");
    ASSERT_EQ(WriteConvertJob(job, pages, kDpi, nullptr, kNewDriver), 1);
    const std::string pdf = Exchange("jpeg-markers.tmp");
    QfCollectingSink sink;
    CPdfConverter converter(kPrinter);
    EXPECT_EQ(converter.Convert({ConversionJob{job, {}}}, pdf.c_str(), nullptr, CPdfDocSettings(), nullptr),
              c.holds ? 1 : 0)
        << c.name;
    if (c.holds) {
      DeleteFileA(pdf.c_str());
      continue;
    }
    EXPECT_EQ(GetFileAttributesA(pdf.c_str()), INVALID_FILE_ATTRIBUTES) << c.name;
    bool said = false;
    for (const QfError& e : sink.errors) said |= e.detail == "CPdfFile::DrawJpegFile: the JPEG data does not hold together";
    EXPECT_TRUE(said || !c.header_reads) << c.name;
  }
  DeleteFileA(Exchange("jpeg-markers.qf").c_str());
}

TEST_F(Images, AJpegTooLargeToDecodeIsRefusedBeforeItsMemoryIsAskedFor) {
  // Large enough to be an image object of its own when it is copied.
  Bytes jpeg = Jpeg(Photo(160, 120), 95);
  ASSERT_GE(jpeg.size(), 2048u);
  // The frame header (SOF0) made to say 10000 x 9000 pixels of three components: 270 MB of rows.
  std::size_t sof = 0;
  while (sof + 9 < jpeg.size() && !(jpeg[sof] == 0xFF && jpeg[sof + 1] == 0xC0)) ++sof;
  ASSERT_LT(sof + 9, jpeg.size());
  const BYTE size[4] = {9000 >> 8, 9000 & 0xFF, 10000 >> 8, 10000 & 0xFF};  // height, width, big-endian
  std::copy(size, size + 4, jpeg.begin() + static_cast<std::ptrdiff_t>(sof + 5));
  {
    File temp;
    DWORD written = 0;
    ASSERT_TRUE(temp.Open(TEXT(""), File::kCreate));
    ASSERT_TRUE(WriteFile(temp.GetHandle(), jpeg.data(), static_cast<DWORD>(jpeg.size()), &written, nullptr));
    SetFilePointer(temp.GetHandle(), 0, nullptr, FILE_BEGIN);
    int w = 0, h = 0, bits = 0;
    ASSERT_EQ(ReadJpegInfo(temp.GetHandle(), written, &w, &h, &bits, nullptr), 1);
    EXPECT_EQ(w, 10000);
    EXPECT_EQ(h, 9000);
    QfCollectingSink sink;
    // Decoding what is there would give a whole picture, its missing rows filled in.
    EXPECT_EQ(DecompressJpegToDib(temp.GetHandle(), written), nullptr);
    ASSERT_EQ(sink.errors.size(), 1u);
    EXPECT_EQ(sink.errors[0].detail, "DecompressJpegToDib: the picture is too large to decode");
    temp.CloseAndDelete(1);
  }
  std::vector<JobPage> pages(1);
  pages[0].Add(OpJpeg, play_fixture::Append(play_fixture::Blit(0xCC, R(0, 0, 10000, 9000), R(10, 10, 510, 460)), jpeg));
  const std::string job = Exchange("huge-jpeg.qf");
  ASSERT_EQ(WriteConvertJob(job, pages, kDpi, nullptr, kNewDriver), 1);
  const std::string pdf = Exchange("huge-jpeg.tmp");
  PrinterSettings(kCompressDefault, 150, 75);
  {
    QfCollectingSink sink;
    CPdfConverter converter(kPrinter);
    EXPECT_EQ(converter.Convert({ConversionJob{job, {}}}, pdf.c_str(), nullptr, CPdfDocSettings(), nullptr), 0);
    ASSERT_EQ(sink.errors.size(), 1u);
    EXPECT_EQ(sink.errors[0].detail, "DecompressJpegToDib: the picture is too large to decode");
    EXPECT_EQ(GetFileAttributesA(pdf.c_str()), INVALID_FILE_ATTRIBUTES) << "the partial PDF is deleted";
  }
  PrinterSettings(kCompressDefault & ~kCompressDownsample, 150, 75);
  {
    QfCollectingSink sink;
    CPdfConverter converter(kPrinter);
    EXPECT_EQ(converter.Convert({ConversionJob{job, {}}}, pdf.c_str(), nullptr, CPdfDocSettings(), nullptr), 1);
    EXPECT_TRUE(sink.errors.empty());
    const pdftest::ParsedPdf copied = pdftest::ParsePdf(pdf);
    EXPECT_EQ(CountObjectsWith(copied, "/Width 10000\n/Height 9000\n"), 1);
  }
  // Not left for the host check: its renderers would decode the picture.
  DeleteFileA(pdf.c_str());
  DeleteFileA(job.c_str());
  EXPECT_TRUE(boxes.calls.empty());
}

}  // namespace
