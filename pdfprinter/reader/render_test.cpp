// The page renderer draws job pages, places them by scale mode, and gives the device context back
// with its objects and clip as they were. (How its pages compare with the converted PDFs is the
// converter's test.)
#include "reader/render.h"
#include "reader/dc_objects_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "codec/jpeg_dib.h"
#include "jobfile/drawing_pages.h"
#include "jobfile/play_fixture.h"
#include "jobfile/records.h"
#include "tests/temp_folder.h"
#include "tests/white_canvas.h"

namespace {

using namespace drawing_pages;
using play_fixture::WriteConvertJob;

int CountNonWhite(const std::vector<DWORD>& a) {
  int n = 0;
  for (DWORD p : a) n += p != 0xFFFFFF;
  return n;
}

class Render : public ::testing::Test {
 protected:
  std::string Job(const std::vector<JobPage>& pages) {
    const std::string path = folder.path() + "\\job" + std::to_string(++jobs) + ".qf";
    EXPECT_EQ(WriteConvertJob(path, pages, kDpi), 1);
    return path;
  }
  // The first page of the job drawn at the anti-alias level onto a white page of kSide pixels,
  // unscaled; empty when it does not draw.
  static std::vector<DWORD> DrawnPixels(const std::string& job, int anti_alias) {
    CQfRender render;
    if (render.Open(job.c_str(), 0, 0, nullptr) != 1) return {};
    render.AntiAlias(anti_alias);
    test::WhiteCanvas canvas(kSide, kSide);
    const RECT target{0, 0, kSide, kSide};
    if (render.DrawPage(0, canvas.dc, &target, 1, 0, nullptr) != 1) return {};
    return canvas.Pixels();
  }
  test::TempFolder folder;
  int jobs = 0;
};


// Every kind of record drawn, each page leaving the caller's objects and clip as they were.
TEST_F(Render, PagesDrawAndTheDcIsGivenBack) {
  const std::vector<JobPage> pages = DrawingPages(folder.path() + "\\picture.jpg");
  const std::string job = Job(pages);
  CQfRender render;
  ASSERT_EQ(render.Open(job.c_str(), 0, 0, nullptr), 1);
  ASSERT_EQ(render.GetNumPages(1), pages.size());
  for (DWORD i = 0; i < pages.size(); ++i) {
    SCOPED_TRACE("page " + std::to_string(i));
    test::WhiteCanvas drawn(kSide, kSide);
    // The caller's own objects and clip, which the page must not leave changed.
    gdi::Brush brush(CreateSolidBrush(RGB(1, 2, 3)));
    gdi::Pen pen(CreatePen(PS_SOLID, 1, RGB(4, 5, 6)));
    gdi::Font font(CreateFontA(12, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, "Arial"));
    gdi::Selection b(drawn.dc, brush.get()), p(drawn.dc, pen.get()), f(drawn.dc, font.get());
    gdi::Region clip(CreateRectRgn(0, 0, kSide, kSide - 1));
    SelectClipRgn(drawn.dc, clip.get());
    const DcObjects before(drawn.dc);
    const RECT target{0, 0, kSide, kSide};
    EXPECT_EQ(render.DrawPage(i, drawn.dc, &target, 1, 0, nullptr), 1);
    const DcObjects after(drawn.dc);
    before.ExpectSame(after);
    EXPECT_EQ(render.GetMemoryDcKind(), 1);
    SelectClipRgn(drawn.dc, nullptr);
    EXPECT_GT(CountNonWhite(drawn.Pixels()), kSide * kSide / 200);
    drawn.Save("render_page" + std::to_string(i) + ".bmp");
  }
}

// Scale mode 1 keeps the paper's top left on the target's, the others centre what they place:
// the page (2), its content (3), or the document's content widened to within three inches of the
// page's edges (4: on a page of 12 inches whose document content is the first 6, the first 9).
TEST_F(Render, ScaleModesPlaceThePageOrItsContent) {
  struct Case {
    int mode;
    std::int16_t side;          // the square page, in units at 100 dpi
    Rect16 box;                 // the black box on it
    int width, height;          // the target
    int from, to;               // where the box lies across the target
  } cases[] = {{1, kSide, {0, 0, kSide, kSide}, 300, 200, 0, 200},
               {2, kSide, {0, 0, kSide, kSide}, 300, 200, 50, 250},
               {3, kSide, {0, 0, kSide, kSide}, 300, 200, 50, 250},
               {4, 1200, {600, 600, 900, 900}, 300, 300, 200, 300},
               {2, 1200, {600, 600, 900, 900}, 300, 300, 150, 225}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.mode) + " on " + std::to_string(c.side));
    JobPage page;
    page.width = page.length = c.side;
    page.PenAndBrush(kQfStockBlack, 1, 0, kQfStockBlack);
    page.PathEx(OpFillPathEx, {Box(c.box.left, c.box.top, c.box.right, c.box.bottom)});
    CQfRender render;
    ASSERT_EQ(render.Open(Job({page}).c_str(), 0, 0, nullptr), 1);
    test::WhiteCanvas canvas(c.width, c.height);
    const RECT target{0, 0, c.width, c.height};
    ASSERT_EQ(render.DrawPage(0, canvas.dc, &target, c.mode, 0, nullptr), 1);
    const std::vector<DWORD> px = canvas.Pixels();
    // The box is as high as it is wide: its middle row.
    const std::size_t row = static_cast<std::size_t>((c.from + c.to) / 2 * c.width);
    EXPECT_EQ(px[row + static_cast<std::size_t>(c.from + 2)], 0u);
    EXPECT_EQ(px[row + static_cast<std::size_t>(c.to - 3)], 0u);
    if (c.from > 2) { EXPECT_EQ(px[row + static_cast<std::size_t>(c.from - 3)], 0xFFFFFFu); }
    if (c.to < c.width - 3) { EXPECT_EQ(px[row + static_cast<std::size_t>(c.to + 2)], 0xFFFFFFu); }
  }
}

// A device-dependent bitmap of one bit per pixel, stretched four times across and copied: its
// set bits white, its clear bits black.
TEST_F(Render, DeviceDependentBitmapsAreStretchedWithTheirRasterOperation) {
  JobPage page;
  Bytes ddb = play_fixture::Blit(0xCC, {0, 0, 8, 1}, {100, 100, 132, 140});
  for (DWORD v : {0u, 8u, 1u, 2u}) play_fixture::Put32(&ddb, v);  // type, width, height, row bytes
  play_fixture::Put16(&ddb, 1);                                    // planes
  play_fixture::Put16(&ddb, 1);                                    // bits per pixel
  play_fixture::Put32(&ddb, 0);
  ddb.insert(ddb.end(), {0xF0, 0x00});  // four set bits, then four clear ones
  page.Add(OpDdb, ddb);
  const std::string job = Job({page});
  CQfRender render;
  ASSERT_EQ(render.Open(job.c_str(), 0, 0, nullptr), 1);
  test::WhiteCanvas canvas(kSide, kSide);
  // A grey field under it shows that the bitmap's white half is drawn, not left out.
  gdi::Brush grey(CreateSolidBrush(RGB(128, 128, 128)));
  const RECT field{0, 0, kSide, kSide};
  FillRect(canvas.dc, &field, grey.get());
  const RECT target{0, 0, kSide, kSide};
  ASSERT_EQ(render.DrawPage(0, canvas.dc, &target, 1, 0, nullptr), 1);
  const std::vector<DWORD> px = canvas.Pixels();
  EXPECT_EQ(px[120 * kSide + 105], 0xFFFFFFu);  // the set bits, stretched to 16 pixels
  EXPECT_EQ(px[120 * kSide + 125], 0u);         // the clear ones
  EXPECT_EQ(px[120 * kSide + 135], 0x808080u);  // beside it nothing drawn
}

// Hatched and picture brushes fill with their pattern. A job file's picture carries the whole
// colour table of its depth while its header counts the colours it uses: the tile of two colours
// used shows both (read by the header's count, its bits would be taken from the table).
TEST_F(Render, HatchedAndPictureBrushesFillWithTheirPattern) {
  Bytes tile_brush;
  for (DWORD v : {2u, 5u, 0u, 0u, 0u}) play_fixture::Put32(&tile_brush, v);  // id, BS_DIBPATTERN
  Bytes info = play_fixture::InfoHeader(8, 8, 8, BI_RGB, 64);
  BITMAPINFOHEADER* h = reinterpret_cast<BITMAPINFOHEADER*>(info.data());
  h->biClrUsed = 2;
  tile_brush.insert(tile_brush.end(), info.begin(), info.end());
  std::vector<BYTE> table(256 * 4, 0);
  const BYTE yellow[4] = {0, 255, 255, 0}, purple[4] = {128, 0, 128, 0};
  std::memcpy(table.data(), yellow, 4);
  std::memcpy(table.data() + 4, purple, 4);
  tile_brush.insert(tile_brush.end(), table.begin(), table.end());
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) tile_brush.push_back((x < 4) != (y < 4) ? 1 : 0);
  Bytes hatch_brush;
  for (DWORD v : std::initializer_list<DWORD>{1, BS_HATCHED, RGB(200, 0, 0), HS_CROSS, RGB(0, 200, 0)})
    play_fixture::Put32(&hatch_brush, v);
  JobPage page;
  page.Add(OpBrush, hatch_brush).Add(OpBrush, tile_brush);
  QfGraphicsState hatch = {}, tile = {};
  hatch.flags = tile.flags = kQfStateBrushColor;
  hatch.brush_color = 1;
  tile.brush_color = 2;
  page.State(hatch).PatBlt(0xF0, {0, 0, 100, 100});
  page.State(tile).PatBlt(0xF0, {200, 0, 300, 100});
  const std::vector<DWORD> px = DrawnPixels(Job({page}), 0);
  ASSERT_EQ(px.size(), static_cast<std::size_t>(kSide * kSide));
  auto count = [&](int left, DWORD colour) {
    int n = 0;
    for (int y = 10; y < 90; ++y)
      for (int x = left + 10; x < left + 90; ++x) n += px[static_cast<std::size_t>(y * kSide + x)] == colour;
    return n;
  };
  EXPECT_GT(count(0, 0xC80000), 400);   // the hatch's lines
  EXPECT_GT(count(0, 0x00C800), 3000);  // its background
  EXPECT_GT(count(200, 0xFFFF00), 2000);
  EXPECT_GT(count(200, 0x800080), 2000);
}

TEST_F(Render, BlankAndMissingPages) {
  JobPage blank;
  blank.blank = true;
  JobPage drawn;
  drawn.PenAndBrush(kQfStockBlack, 1, 0, kQfStockBlack).PatBlt(0xF0, {0, 0, 600, 600});
  const std::string job = Job({blank, drawn});
  CQfRender render;
  ASSERT_EQ(render.Open(job.c_str(), 0, 0, nullptr), 1);
  test::WhiteCanvas canvas(60, 60);
  const RECT target{0, 0, 60, 60};
  EXPECT_EQ(render.DrawPage(0, canvas.dc, &target, 1, 0, nullptr), 1);
  EXPECT_EQ(CountNonWhite(canvas.Pixels()), 0);
  EXPECT_EQ(render.DrawPage(2, canvas.dc, &target, 1, 0, nullptr), 0);
  EXPECT_EQ(render.DrawPage(1, canvas.dc, &target, 1, 0, nullptr), 1);
  EXPECT_EQ(CountNonWhite(canvas.Pixels()), 60 * 60);
}

TEST_F(Render, OffscreenDrawingHandsANewWhiteBitmapToTheCaller) {
  JobPage page;
  page.PenAndBrush(kQfStockBlack, 1, 0, kQfStockBlack).PatBlt(0xF0, {0, 0, 300, 600});
  const std::string job = Job({page});
  CQfRender render;
  ASSERT_EQ(render.Open(job.c_str(), 0, 0, nullptr), 1);
  HDC screen = GetDC(nullptr);
  ASSERT_NE(screen, nullptr);
  const RECT target{10, 10, 70, 70};
  HBITMAP bitmap = nullptr;
  EXPECT_EQ(render.DrawPage(0, screen, &target, 1, 1, &bitmap), 1);
  ReleaseDC(nullptr, screen);
  ASSERT_NE(bitmap, nullptr);
  BITMAP bm{};
  ASSERT_EQ(GetObjectA(bitmap, sizeof bm, &bm), static_cast<int>(sizeof bm));
  EXPECT_EQ(bm.bmWidth, 60);
  EXPECT_EQ(bm.bmHeight, 60);
  // Left half black, right half the white it was filled with.
  test::WhiteCanvas copy(60, 60);
  HDC source = CreateCompatibleDC(copy.dc);
  HGDIOBJ old = SelectObject(source, bitmap);
  BitBlt(copy.dc, 0, 0, 60, 60, source, 0, 0, SRCCOPY);
  SelectObject(source, old);
  DeleteDC(source);
  DeleteObject(bitmap);
  const std::vector<DWORD> px = copy.Pixels();
  EXPECT_EQ(px[30 * 60 + 5], 0u);
  EXPECT_EQ(px[30 * 60 + 55], 0xFFFFFFu);
}

TEST_F(Render, EightSavedClipStatesPlayAndANinthStopsThePage) {
  for (int saves : {8, 9}) {
    SCOPED_TRACE(saves);
    JobPage page;
    for (int i = 0; i < saves; ++i) page.Add(OpSaveState, {});
    page.PenAndBrush(kQfStockBlack, 1, 0, kQfStockBlack).PatBlt(0xF0, {0, 0, 600, 600});
    const std::string job = Job({page});
    CQfRender render;
    ASSERT_EQ(render.Open(job.c_str(), 0, 0, nullptr), 1);
    test::WhiteCanvas canvas(60, 60);
    const DcObjects before(canvas.dc);
    const RECT target{0, 0, 60, 60};
    EXPECT_EQ(render.DrawPage(0, canvas.dc, &target, 1, 0, nullptr), saves == 8 ? 1 : 0);
    DcObjects(canvas.dc).ExpectSame(before);
  }
}

TEST(RenderGrey, PatternsFollowTheGreyLevel) {
  BYTE rows[8];
  // Black: level 40, the rows of 0x6D rotated, none widened.
  CQfRender::GreyPatternRows(RGB(0, 0, 0), rows);
  BYTE r = 0x6D;
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(rows[i], r) << i;
    r = static_cast<BYTE>((r >> ((i + 1) & 7)) | (r << ((8 - ((i + 1) & 7)) & 7)));
  }
  // White: level 63, rows of 0x7F of which the first seven are widened; the first becomes full.
  CQfRender::GreyPatternRows(RGB(255, 255, 255), rows);
  EXPECT_EQ(rows[0], 0xFF);
  EXPECT_EQ(CQfRender::MiddleOfLongestZeroRun(0x81), 0x08);  // bits 6..1 zero: 0x40 >> 3
  EXPECT_EQ(CQfRender::MiddleOfLongestZeroRun(0xFF), 0x00);
  EXPECT_EQ(CQfRender::MiddleOfLongestZeroRun(0x80), 0x00);  // the run reaches bit 0
  EXPECT_EQ(CQfRender::MiddleOfLongestZeroRun(0x91), 0x04);  // 0x91: runs 6-5 and 3-1; the longer
  // Lighter greys leave more of the pattern white.
  auto white_bits = [](COLORREF c) {
    BYTE p[8];
    CQfRender::GreyPatternRows(c, p);
    int n = 0;
    for (BYTE b : p)
      for (int i = 0; i < 8; ++i) n += (b >> i) & 1;
    return n;
  };
  EXPECT_LT(white_bits(RGB(60, 60, 60)), white_bits(RGB(200, 200, 200)));
}

// The strings a page drawn into a metafile (a device that is not a memory DC: text goes out as
// strings) gives GDI: each one's reference point and the places of its characters.
struct DrawnString {
  std::wstring text;
  std::vector<int> places;  // of each character, from the reference point
};
int CALLBACK CollectString(HDC, HANDLETABLE*, const ENHMETARECORD* r, int, LPARAM out) {
  if (r->iType != EMR_EXTTEXTOUTW) return 1;
  const auto* e = reinterpret_cast<const EMREXTTEXTOUTW*>(r);
  const auto* base = reinterpret_cast<const BYTE*>(r);
  DrawnString s;
  s.text.assign(reinterpret_cast<const wchar_t*>(base + e->emrtext.offString), e->emrtext.nChars);
  int x = e->emrtext.ptlReference.x;
  for (DWORD i = 0; i < e->emrtext.nChars; ++i) {
    s.places.push_back(x);
    if (e->emrtext.offDx) x += reinterpret_cast<const INT*>(base + e->emrtext.offDx)[i];
  }
  reinterpret_cast<std::vector<DrawnString>*>(out)->push_back(s);
  return 1;
}
std::vector<DrawnString> StringsDrawn(CQfRender& render, int side) {
  HDC dc = CreateEnhMetaFileW(nullptr, nullptr, nullptr, nullptr);
  const RECT target{0, 0, side, side};
  EXPECT_EQ(render.DrawPage(0, dc, &target, 1, 0, nullptr), 1);
  HENHMETAFILE drawn = CloseEnhMetaFile(dc);
  std::vector<DrawnString> strings;
  EnumEnhMetaFile(nullptr, drawn, CollectString, &strings, nullptr);
  DeleteEnhMetaFile(drawn);
  return strings;
}

// Scaled onto a device, every word and every blank starts at the scaled place of its recorded
// start (the rounding of the scale never adds up along the run, and the device font's own widths
// within a word never move the next one): the words of a line keep their places and the blanks
// between them at every size, as in the PDF.
TEST_F(Render, EveryWordAndBlankStandsAtTheScaledPlaceOfItsRecordedOne) {
  const std::wstring text = L"J\u00fcrgen M\u00fcller, geb. 12.03.1941";
  JobPage page;
  page.Add(OpFont, play_fixture::FontRecord(1, L"DejaVu Sans", 40, FW_NORMAL));
  page.Add(OpTextAttr, TextAttr(1, RGB(0, 0, 0)));
  page.Add(OpTextRun, WideRun(text, 20, 100));
  const std::string job = Job({page});
  const std::vector<std::int16_t> widths = Widths(L"DejaVu Sans", 40, text);
  for (int side : {77 * kSide / 300, 115 * kSide / 300, 2 * kSide}) {
    SCOPED_TRACE(side);
    CQfRender render;
    ASSERT_EQ(render.Open(job.c_str(), 0, 0, nullptr), 1);
    const std::vector<DrawnString> strings = StringsDrawn(render, side);
    ASSERT_EQ(strings.size(), 1u);
    ASSERT_EQ(strings[0].text, text);
    int x = 20;
    for (std::size_t i = 0; i < text.size(); ++i) {
      if (i == 0 || text[i] == L' ' || text[i - 1] == L' ') {
        EXPECT_EQ(strings[0].places[i], render.MapX(x)) << i;
      }
      x += widths[i];
    }
  }
}

TEST(RenderText, SpreadingGivesEveryCharacterItsShareOfTheUnits) {
  int all[3] = {4, 4, 4};
  CQfRender::SpreadOverAll(all, 3, 7);
  EXPECT_EQ(all[0] + all[1] + all[2], 19);
  EXPECT_LE(*std::max_element(all, all + 3) - *std::min_element(all, all + 3), 1);
  int fewer[4] = {5, 5, 5, 5};
  CQfRender::SpreadOverAll(fewer, 4, -6);
  EXPECT_EQ(fewer[0] + fewer[1] + fewer[2] + fewer[3], 14);
  EXPECT_LE(*std::max_element(fewer, fewer + 4) - *std::min_element(fewer, fewer + 4), 1);
}

// An embedded font whose characters sit in the private-use area, with its blank in the run, is drawn
// character by character; the same run without the blank goes out whole.
TEST_F(Render, ARunOfAnEmbeddedPrivateUseFontWithItsBlankGoesOutCharacterByCharacter) {
  const std::string fixtures = QF_FONT_FIXTURES;
  const std::string file = test::read_file(fixtures + "/symbol.ttf");
  const Bytes symbol(file.begin(), file.end());
  ASSERT_FALSE(symbol.empty());
  struct Case {
    const char* name;
    std::wstring text;
    std::size_t strings;
  } cases[] = {{"with the blank", L"\xF041\xF020\xF042", 3}, {"without", L"\xF041\xF042", 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    JobPage page;
    page.Add(OpFontFile, play_fixture::FontFileRecord(7, symbol));
    page.Add(OpFont, play_fixture::FontRecord(1, L"", 40, FW_NORMAL, 7, SYMBOL_CHARSET));
    page.Add(OpTextAttr, TextAttr(1, RGB(0, 0, 0)));
    QfTextRunData run;
    run.flags = kQfRunWide;
    run.wide = c.text;
    run.position = {20, 100};
    run.wide_advances.assign(c.text.size(), 30);
    Bytes body;
    ASSERT_EQ(BuildTextRun(run, &body), 1);
    page.Add(OpTextRun, body);
    CQfRender render;
    ASSERT_EQ(render.Open(Job({page}).c_str(), 0, 0, nullptr), 1);
    const std::vector<DrawnString> strings = StringsDrawn(render, kSide);
    EXPECT_EQ(strings.size(), c.strings);
    std::wstring all;
    for (const DrawnString& s : strings) all += s.text;
    EXPECT_EQ(all, c.text);
  }
}

TEST_F(Render, OldTextRecordsAreFilledAsPathsInTheirColourOnAMemoryDc) {
  JobPage page;
  page.Add(OpFont, play_fixture::FontRecord(1, L"DejaVu Sans", 40, FW_BOLD));
  page.Add(OpTextAttr, TextAttr(1, RGB(0, 0, 255)));
  // Count, the UTF-16 characters with their end, the origin, the advances.
  Bytes text = {2, 'H', 0, 'I', 0, 0, 0};
  play_fixture::Put16(&text, 50);
  play_fixture::Put16(&text, 100);
  play_fixture::Put16(&text, 30);
  play_fixture::Put16(&text, 30);
  page.Add(OpText, text);
  const std::string job = Job({page});
  CQfRender render;
  ASSERT_EQ(render.Open(job.c_str(), 0, 0, nullptr), 1);
  test::WhiteCanvas canvas(kSide, kSide);
  const RECT target{0, 0, kSide, kSide};
  ASSERT_EQ(render.DrawPage(0, canvas.dc, &target, 1, 0, nullptr), 1);
  int blue = 0;
  for (DWORD p : canvas.Pixels()) blue += p == 0x0000FF;
  EXPECT_GT(blue, 100);
}

TEST_F(Render, OredPicturesAreCopiedWithTheirBlackMadeWhite) {
  JobPage page;
  page.PenAndBrush(kQfStockBlack, 1, 0, Rgb(RGB(0, 0, 255))).PatBlt(0xF0, {0, 0, 600, 600});
  // Left half black, then (0, 0, 1) blue-black, then green.
  page.Add(OpDib, DibRecord(0xEE, {0, 0, 300, 100}, 3, 1, 24, {},
                            [](int x, int) { return x == 0 ? 0u : x == 1 ? 0x000001u : 0x00FF00u; }));
  const std::string job = Job({page});
  CQfRender render;
  ASSERT_EQ(render.Open(job.c_str(), 0, 0, nullptr), 1);
  test::WhiteCanvas canvas(kSide, kSide);
  const RECT target{0, 0, kSide, kSide};
  ASSERT_EQ(render.DrawPage(0, canvas.dc, &target, 1, 0, nullptr), 1);
  EXPECT_EQ(canvas.Pixel(50 * kSide + 50), 0xFFFFFFu);   // black became white, copied over the blue
  EXPECT_EQ(canvas.Pixel(50 * kSide + 150), 0x000001u);  // not quite black: copied as it is
  EXPECT_EQ(canvas.Pixel(50 * kSide + 250), 0x00FF00u);
  EXPECT_EQ(canvas.Pixel(200 * kSide + 50), 0x0000FFu);  // the fill around it
}

// The rightmost column holding ink in the rows of a band.
int InkRight(const std::vector<DWORD>& px, int width, int top, int bottom) {
  int right = -1;
  for (int y = top; y < bottom; ++y)
    for (int x = 0; x < width; ++x)
      if (px[static_cast<std::size_t>(y * width + x)] != 0xFFFFFF) right = std::max(right, x);
  return right;
}

TEST_F(Render, ScaledTextKeepsItsRecordedLengthWithOrWithoutRespacing) {
  JobPage page;
  page.Add(OpFont, play_fixture::FontRecord(1, L"DejaVu Sans", 40, FW_NORMAL));
  page.Add(OpTextAttr, TextAttr(1, RGB(0, 0, 0)));
  page.Add(OpTextRun, WideRun(L"wide a b c d", 20, 100, 14));
  const std::string job = Job({page});
  for (int respace : {1, 0}) {
    SCOPED_TRACE(respace);
    CQfRender render;
    ASSERT_EQ(render.Open(job.c_str(), 0, 0, nullptr), 1);
    render.SetRespaceText(respace);
    test::WhiteCanvas full(kSide, kSide), half(kSide / 2, kSide / 2);
    const RECT full_target{0, 0, kSide, kSide}, half_target{0, 0, kSide / 2, kSide / 2};
    ASSERT_EQ(render.DrawPage(0, full.dc, &full_target, 1, 0, nullptr), 1);
    ASSERT_EQ(render.DrawPage(0, half.dc, &half_target, 1, 0, nullptr), 1);
    const int right_full = InkRight(full.Pixels(), kSide, 50, 120);
    const int right_half = InkRight(half.Pixels(), kSide / 2, 25, 60);
    ASSERT_GT(right_full, 300);
    // The last letter ends where the recorded advances put it, halved.
    EXPECT_NEAR(right_half, right_full / 2, 4);
  }
}

TEST_F(Render, GlyphBitmapsOrWhiteTextOntoDarkFillsAndShadeWithAntiAliasing) {
  JobPage page;
  page.PenAndBrush(kQfStockBlack, 1, 0, kQfStockBlack).PatBlt(0xF0, {0, 0, 600, 200});
  page.Add(OpFont, play_fixture::FontRecord(1, L"DejaVu Sans", 40, FW_NORMAL));
  page.Add(OpTextAttr, TextAttr(1, RGB(255, 255, 255)));
  page.Add(OpTextRun, WideRun(L"white on black", 20, 100));
  page.Add(OpTextAttr, TextAttr(1, RGB(0, 0, 0)));
  page.Add(OpTextRun, WideRun(L"black on white", 20, 400));
  const std::string job = Job({page});
  int shades[2] = {};
  for (int level : {0, 8}) {
    SCOPED_TRACE(level);
    const std::vector<DWORD> px = DrawnPixels(job, level);
    ASSERT_EQ(px.size(), static_cast<std::size_t>(kSide * kSide));
    if (level == 0) {
      int white = 0;
      for (int i = 0; i < kSide * 200; ++i) white += px[static_cast<std::size_t>(i)] == 0xFFFFFF;
      EXPECT_GT(white, 500);  // the white letters on the black band
    }
    std::vector<DWORD> seen;
    for (int i = kSide * 300; i < kSide * 500; ++i) {
      const DWORD p = px[static_cast<std::size_t>(i)];
      if (std::find(seen.begin(), seen.end(), p) == seen.end()) seen.push_back(p);
    }
    shades[level ? 1 : 0] = static_cast<int>(seen.size());
  }
  EXPECT_EQ(shades[0], 2);  // one-bit glyphs: black and white only
  EXPECT_GT(shades[1], 4);  // grey glyphs
}

// Turned text runs down the page on a memory DC too, at every anti-alias level: glyph bitmaps,
// placed along the line, would lay it level.
TEST_F(Render, TurnedTextIsDrawnTurned) {
  QfFontRecord turned;
  turned.id = 1;
  turned.unicode = 1;
  turned.wide.lfHeight = -40;
  turned.wide.lfWeight = FW_NORMAL;
  turned.wide.lfCharSet = ANSI_CHARSET;
  turned.wide.lfOutPrecision = OUT_TT_ONLY_PRECIS;
  turned.wide.lfEscapement = turned.wide.lfOrientation = 2700;  // downwards
  lstrcpynW(turned.wide.lfFaceName, L"DejaVu Sans", LF_FACESIZE);
  JobPage page;
  page.Add(OpFont, BuildFontRecord(turned));
  page.Add(OpTextAttr, TextAttr(1, RGB(0, 0, 0)));
  page.Add(OpTextRun, WideRun(L"downwards", 300, 40));
  const std::string job = Job({page});
  for (int level : {0, 4}) {
    SCOPED_TRACE(level);
    const std::vector<DWORD> px = DrawnPixels(job, level);
    ASSERT_EQ(px.size(), static_cast<std::size_t>(kSide * kSide));
    int left = kSide, right = 0, top = kSide, bottom = 0;
    for (int i = 0; i < kSide * kSide; ++i) {
      if (px[static_cast<std::size_t>(i)] == 0xFFFFFF) continue;
      left = std::min(left, i % kSide), right = std::max(right, i % kSide);
      top = std::min(top, i / kSide), bottom = std::max(bottom, i / kSide);
    }
    ASSERT_LT(left, right);
    EXPECT_GT(bottom - top, 3 * (right - left)) << left << "," << top << " " << right << "," << bottom;
  }
}

TEST(RenderPens, DashBytesGiveTheirPenStyles) {
  const std::pair<BYTE, int> cases[] = {{0, PS_SOLID},   {3, PS_DASH}, {21, PS_DASHDOTDOT}, {27, PS_DASHDOT},
                                        {85, PS_DOT},    {255, PS_NULL}, {0xFE, PS_DOT},  {0xF0, PS_DASH},
                                        {0xE0, PS_DASHDOTDOT}, {0x01, PS_DASH}};
  for (const auto& c : cases) EXPECT_EQ(CQfRender::PenStyleFromPattern(c.first), c.second) << int(c.first);
}

TEST_F(Render, AMonochromeMemoryDcFillsGreyWithAPattern) {
  JobPage page;
  page.FillMode(ALTERNATE).PenAndBrush(kQfStockBlack, 1, 0, Rgb(RGB(128, 128, 128)));
  page.PathEx(OpFillPathEx, {Box(0, 0, 600, 600)});
  const std::string job = Job({page});
  CQfRender render;
  ASSERT_EQ(render.Open(job.c_str(), 0, 0, nullptr), 1);
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP mono = CreateBitmap(64, 64, 1, 1, nullptr);
  HGDIOBJ old = SelectObject(dc, mono);
  ::PatBlt(dc, 0, 0, 64, 64, WHITENESS);
  const RECT target{0, 0, 64, 64};
  EXPECT_EQ(render.DrawPage(0, dc, &target, 1, 0, nullptr), 1);
  EXPECT_EQ(render.GetMemoryDcKind(), 2);
  int black = 0;
  for (int y = 8; y < 56; ++y)
    for (int x = 8; x < 56; ++x) black += GetPixel(dc, x, y) == 0;
  SelectObject(dc, old);
  DeleteObject(mono);
  DeleteDC(dc);
  // Neither all black nor all white: a pattern of both.
  EXPECT_GT(black, 48 * 48 / 10);
  EXPECT_LT(black, 48 * 48 * 4 / 5);
}

}  // namespace
