// The page renderer on a real PostScript printer (Wine's PostScript driver printing into a file):
// clip paths handed to the driver through its path escapes or as GDI clip regions, saved clip
// states, and one-bit pictures whose raster operations are rewritten for PostScript. The printed
// files stay in the folder RENDER_PRINT_OUT names; the host renders them with Ghostscript and
// checks their pixels (check_render_printer.py), with the page geometry this test writes beside them.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "common/dcquery.h"
#include "jobfile/drawing_pages.h"
#include "jobfile/play_fixture.h"
#include "jobfile/records.h"
#include "reader/render.h"
#include "reader/dc_objects_fixture.h"
#include "tests/temp_folder.h"
#include "tests/wine_printer.h"

namespace {

using namespace drawing_pages;
using play_fixture::Bytes;

constexpr char kPrinter[] = "Quillforge Render Test";


// How many states of the DC are saved.
int SaveLevel(HDC dc) {
  const int level = SaveDC(dc);
  RestoreDC(dc, -1);
  return level;
}

// A record 18 of a bottom-up one-bit DIB of w x h pixels with a two-colour table; `bit` gives each
// pixel's bit.
template <class Bit>
Bytes OneBitDib(BYTE rop, Rect16 dest, int w, int h, COLORREF colour0, COLORREF colour1, Bit bit) {
  Bytes b = play_fixture::Blit(rop, {0, 0, static_cast<std::int16_t>(w), static_cast<std::int16_t>(h)}, dest);
  const int row = (w + 31) / 32 * 4;
  const Bytes info = play_fixture::InfoHeader(w, h, 1, BI_RGB, static_cast<DWORD>(row * h));
  b.insert(b.end(), info.begin(), info.end());
  for (COLORREF c : {colour0, colour1}) b.insert(b.end(), {GetBValue(c), GetGValue(c), GetRValue(c), 0});
  for (int y = h - 1; y >= 0; --y) {
    Bytes r(static_cast<std::size_t>(row), 0);
    for (int x = 0; x < w; ++x)
      if (bit(x, y)) r[static_cast<std::size_t>(x / 8)] |= static_cast<BYTE>(0x80 >> (x % 8));
    b.insert(b.end(), r.begin(), r.end());
  }
  return b;
}

// The pages printed, in the page units of the job (100 per inch, 600 x 600). The host check knows
// the same shapes.
std::vector<JobPage> PrintedPages() {
  const QfFigure triangle = Polygon({{300, 50}, {550, 550}, {50, 550}});
  // 1: the whole page filled black under a triangular clip path.
  JobPage clipped;
  clipped.FillMode(ALTERNATE).PenAndBrush(kQfStockBlack, 1, 0, kQfStockBlack);
  clipped.PathEx(OpClipPathEx, {triangle});
  clipped.PathEx(OpFillPathEx, {Box(0, 0, 600, 600)});
  // 2: inside a saved state the triangle is narrowed to the lower half and filled black; after the
  // restore the triangle clips again, so the grey upper half shows only inside it.
  JobPage nested;
  nested.FillMode(ALTERNATE).PenAndBrush(kQfStockBlack, 1, 0, kQfStockBlack);
  nested.PathEx(OpClipPathEx, {triangle});
  nested.Add(OpSaveState, {});
  nested.Path(OpClipPath, {Box(0, 300, 600, 600)});
  nested.PathEx(OpFillPathEx, {Box(0, 0, 600, 600)});
  nested.Add(OpRestoreState, {});
  nested.PenAndBrush(kQfStockBlack, 1, 0, Rgb(RGB(128, 128, 128)));
  nested.PathEx(OpFillPathEx, {Box(0, 0, 600, 300)});
  // 3: one-bit pictures, left half zero bits, right half one bits: ANDed with an all-black table;
  // the brush through the zero bits, with a red brush and with a white one.
  JobPage pictures;
  auto right_half = [](int x, int) { return x >= 8; };
  pictures.Add(OpDib, OneBitDib(0x88, {100, 50, 500, 170}, 16, 16, RGB(0, 0, 0), RGB(0, 0, 0), right_half));
  pictures.PenAndBrush(kQfStockBlack, 1, 0, Rgb(RGB(255, 0, 0)));
  pictures.Add(OpDib, OneBitDib(0xB8, {100, 230, 500, 350}, 16, 16, RGB(0, 0, 0), RGB(255, 255, 255), right_half));
  pictures.PenAndBrush(kQfStockBlack, 1, 0, Rgb(RGB(255, 255, 255)));
  pictures.Add(OpDib, OneBitDib(0xB8, {100, 410, 500, 530}, 16, 16, RGB(0, 0, 0), RGB(255, 255, 255), right_half));
  return {clipped, nested, pictures};
}

// How often a line of the PostScript text is exactly `line`.
int CountLines(const std::string& text, const std::string& line) {
  std::istringstream in(text);
  int n = 0;
  for (std::string l; std::getline(in, l);) n += l == line;
  return n;
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

class RenderOnPrinter : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* out = std::getenv("RENDER_PRINT_OUT");
    ASSERT_NE(out, nullptr) << "RENDER_PRINT_OUT names the folder of the printed files";
    out_ = test::WindowsPathOf(out);
    job_ = folder_.path() + "\\printed.qf";
    ASSERT_EQ(play_fixture::WriteConvertJob(job_, PrintedPages(), kDpi), 1);
  }
  // Prints every page of the job on a printer whose port is `file`, with or without path escapes.
  // The clip mode each page was drawn in goes to `clip_modes`.
  void Print(const std::string& file, int escapes, std::vector<int>* clip_modes) {
    const std::string& port = file;
    DeleteFileA(port.c_str());
    std::string error;
    ASSERT_TRUE(test::InstallWinePrinter(kPrinter, port, &error)) << error;
    struct Removal {
      ~Removal() { test::RemoveWinePrinter(kPrinter); }
    } removal;
    HDC dc = CreateDCA("WINSPOOL", kPrinter, nullptr, nullptr);
    ASSERT_NE(dc, nullptr);
    ASSERT_EQ(SupportsPostScriptPassthrough(dc), 1);
    // Wine's driver takes all three path escapes, so the escape clip is tried in full here.
    for (int escape : {BEGIN_PATH, CLIP_TO_PATH, END_PATH}) EXPECT_EQ(QueryEscapeSupport(dc, escape), 1) << escape;
    // Where the pages land on the sheet, for the host check.
    dpi_ = GetDeviceCaps(dc, LOGPIXELSX);
    offset_ = {GetDeviceCaps(dc, PHYSICALOFFSETX), GetDeviceCaps(dc, PHYSICALOFFSETY)};
    DOCINFOA doc{};
    doc.cbSize = sizeof doc;
    doc.lpszDocName = "render test";
    ASSERT_GT(StartDocA(dc, &doc), 0);
    CQfRender render;
    ASSERT_EQ(render.Open(job_.c_str(), 0, 0, nullptr), 1);
    render.EnablePathEscapes(escapes);
    const RECT target{0, 0, 6 * dpi_, 6 * GetDeviceCaps(dc, LOGPIXELSY)};
    for (DWORD page = 0; page < render.GetNumPages(1); ++page) {
      SCOPED_TRACE("page " + std::to_string(page));
      ASSERT_GT(::StartPage(dc), 0);
      // The caller's own objects and clip, which the page must not leave changed.
      gdi::Brush brush(CreateSolidBrush(RGB(1, 2, 3)));
      gdi::Pen pen(CreatePen(PS_SOLID, 1, RGB(4, 5, 6)));
      gdi::Font font(CreateFontA(12, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, "Arial"));
      gdi::Selection b(dc, brush.get()), p(dc, pen.get()), f(dc, font.get());
      gdi::Region clip(CreateRectRgn(0, 0, target.right, target.bottom));
      SelectClipRgn(dc, clip.get());
      const DcObjects before(dc);
      const int level = SaveLevel(dc);
      EXPECT_EQ(render.DrawPage(page, dc, &target, 1, 0, nullptr), 1);
      DcObjects(dc).ExpectSame(before);
      EXPECT_EQ(SaveLevel(dc), level);
      EXPECT_EQ(render.GetMemoryDcKind(), 0);
      EXPECT_EQ(render.GetClipDepth(), 0);
      clip_modes->push_back(render.GetClipMode());
      SelectClipRgn(dc, nullptr);
      ASSERT_GT(::EndPage(dc), 0);
    }
    ASSERT_GT(EndDoc(dc), 0);
    DeleteDC(dc);
  }
  test::TempFolder folder_;
  std::string out_, job_;
  int dpi_ = 0;
  POINT offset_{};
};

TEST_F(RenderOnPrinter, ClipsAndPicturesReachThePostScriptFile) {
  struct Mode {
    int escapes;
    const char* file;
  } modes[] = {{1, "render_escapes.ps"}, {0, "render_regions.ps"}};
  std::string text[2];
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(modes[i].file);
    const std::string file = out_ + "\\" + modes[i].file;
    std::vector<int> clip_modes;
    ASSERT_NO_FATAL_FAILURE(Print(file, modes[i].escapes, &clip_modes));
    // Wine's driver answers for the clip escape: with the option on every page clips through it.
    EXPECT_EQ(clip_modes, std::vector<int>(3, modes[i].escapes));
    text[i] = ReadAll(file);
    ASSERT_EQ(text[i].rfind("%!PS-Adobe", 0), 0u) << text[i].substr(0, 200);
  }
  // Through the escapes the driver clips with the path itself: once on the first page, twice on the
  // second (the triangle, then the lower half inside the saved state). As regions the clip goes as
  // the region's rectangles instead.
  EXPECT_EQ(CountLines(text[0], "clip"), 3);
  EXPECT_EQ(text[0].find("clippath rectclip"), std::string::npos);
  EXPECT_EQ(CountLines(text[1], "clip"), 0);
  EXPECT_NE(text[1].find("clippath rectclip"), std::string::npos);
  std::ofstream geometry(out_ + "\\geometry.txt");
  geometry << dpi_ << " " << offset_.x << " " << offset_.y << "\n";
}

}  // namespace
