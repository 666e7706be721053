// The printer object over the recording print system: every page is an enhanced metafile, read
// back record by record (texts, fonts, bitmaps) and played back into a bitmap.
#include "forms/printer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "forms/printer_recording.h"
#include "tests/emf_page.h"

namespace forms {
namespace {

// A4 at 300 dpi with a 5 mm margin: 2480 x 3508 on the sheet, 2362 x 3390 printable, corner 59,59.
const PageGeometry kA4 = SheetGeometry(210, 297, 300, 300, 5);

int dev(double mm) { return static_cast<int>(std::lround(mm * 300 / 25.4)); }

// A picture of w x h pixels: left half red, right half blue.
Picture two_colours(int w, int h) {
  HDC screen = GetDC(nullptr);
  HBITMAP bmp = CreateCompatibleBitmap(screen, w, h);
  HDC mem = CreateCompatibleDC(screen);
  HGDIOBJ old = SelectObject(mem, bmp);
  RECT left{0, 0, w / 2, h}, right{w / 2, 0, w, h};
  HBRUSH red = CreateSolidBrush(RGB(255, 0, 0)), blue = CreateSolidBrush(RGB(0, 0, 255));
  FillRect(mem, &left, red);
  FillRect(mem, &right, blue);
  DeleteObject(red);
  DeleteObject(blue);
  SelectObject(mem, old);
  DeleteDC(mem);
  ReleaseDC(nullptr, screen);
  return Picture::FromBitmap(bmp);
}

class PrinterTest : public ::testing::Test {
 protected:
  RecordingPrintSystem system{{"Etiketten A", "Etiketten B"}, kA4};
  void SetUp() override {
    TwipsPerPixel_festlegen(15);
    set_print_system(&system);
  }
  void TearDown() override {
    set_print_system(nullptr);
    TwipsPerPixel_festlegen(0);
  }
  const std::vector<RecordedJob>& jobs() const { return system.jobs(); }
};

TEST_F(PrinterTest, PrintersCollectionAndChoosingAPrinter) {
  auto printers = Printers();
  ASSERT_EQ(printers.size(), 2u);
  EXPECT_EQ(printers[0].DeviceName, "Etiketten A");
  EXPECT_EQ(printers[1].DeviceName, "Etiketten B");

  // Until one is set, the printer object is the default printer.
  EXPECT_EQ(Printer().DeviceName(), "Etiketten A");
  ASSERT_TRUE(Printer().Print("auf A"));
  Printer().ScaleMode(vbMillimeters);
  Printer().FontName("Courier New");

  // Choosing another printer ends the job begun on the first and starts from fresh properties.
  ASSERT_TRUE(SelectPrinter(printers[1]));
  EXPECT_EQ(Printer().DeviceName(), "Etiketten B");
  EXPECT_EQ(Printer().ScaleMode(), vbTwips);
  EXPECT_EQ(Printer().FontName(), "Arial");
  ASSERT_EQ(jobs().size(), 1u);
  EXPECT_TRUE(jobs()[0].ended);
  EXPECT_EQ(jobs()[0].device_name, "Etiketten A");

  // An unknown name leaves the current printer.
  EXPECT_FALSE(SelectPrinter({"Etiketten C"}));
  EXPECT_FALSE(SelectPrinter({"etiketten a"}));
  EXPECT_EQ(Printer().DeviceName(), "Etiketten B");
  ASSERT_TRUE(Printer().Print("auf B"));
  ASSERT_TRUE(Printer().EndDoc());
  ASSERT_EQ(jobs().size(), 2u);
  EXPECT_EQ(jobs()[1].device_name, "Etiketten B");
  ASSERT_EQ(jobs()[1].pages.size(), 1u);
  EXPECT_EQ(test::ReadEmf(jobs()[1].pages[0].emf()).texts.at(0).text, "auf B");
}

// Steps: P prints a text, I paints a picture, H draws on the device context, N is a new page,
// E the end of the document, S only sets properties and measures. The jobs that reach the
// printer, each as the texts of its pages ("" for an empty page).
struct JobCase {
  const char* steps;
  std::vector<std::vector<std::string>> jobs;
};

TEST_F(PrinterTest, JobsStartWithTheFirstDrawingAndEndWithoutAnEmptyPage) {
  const JobCase cases[] = {
      {"SE", {}},
      {"SPE", {{"2"}}},
      {"PNE", {{"1"}}},
      {"PNPE", {{"1", "3"}}},
      {"PNNPE", {{"1", "", "4"}}},
      {"PNPNE", {{"1", "3"}}},
      {"PEPE", {{"1"}, {"3"}}},
      {"PEE", {{"1"}}},
      {"IE", {{"1"}}},
      {"HE", {{"1"}}},
      {"NE", {{""}}},
      {"PNSE", {{"1"}}},
  };
  Picture pic = two_colours(8, 8);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.steps);
    system.jobs().clear();
    int step = 0;
    for (const char* s = c.steps; *s; ++s) {
      ++step;
      const std::string mark = std::to_string(step);
      switch (*s) {
        case 'P': ASSERT_TRUE(Printer().Print(mark)); break;
        case 'I': ASSERT_TRUE(Printer().PaintPicture(pic, 0, 0)); break;
        case 'H': ASSERT_NE(Printer().hDC(), nullptr); break;
        case 'N': ASSERT_TRUE(Printer().NewPage()); break;
        case 'E': ASSERT_TRUE(Printer().EndDoc()); break;
        case 'S':
          ASSERT_TRUE(Printer().ScaleMode(vbMillimeters));
          ASSERT_TRUE(Printer().Orientation(vbPRORPortrait));
          ASSERT_TRUE(Printer().FontSize(12));
          ASSERT_TRUE(Printer().CurrentY(10));
          ASSERT_TRUE(Printer().TextHeight("x"));
          ASSERT_TRUE(Printer().ScaleMode(vbTwips));
          // Nothing starts a job or a page but a drawing.
          if (step == 1) {
            EXPECT_TRUE(jobs().empty());
          }
          break;
      }
    }
    ASSERT_EQ(jobs().size(), c.jobs.size());
    for (size_t j = 0; j < c.jobs.size(); ++j) {
      EXPECT_TRUE(jobs()[j].ended);
      ASSERT_EQ(jobs()[j].pages.size(), c.jobs[j].size()) << "job " << j;
      for (size_t p = 0; p < c.jobs[j].size(); ++p) {
        SCOPED_TRACE("job " + std::to_string(j) + " page " + std::to_string(p));
        ASSERT_NE(jobs()[j].pages[p].emf(), nullptr);
        test::EmfPage emf = test::ReadEmf(jobs()[j].pages[p].emf());
        const std::string& want = c.jobs[j][p];
        const char kind = want.empty() ? 0 : c.steps[std::stoi(want) - 1];
        EXPECT_EQ(emf.texts.size(), kind == 'P' ? 1u : 0u);
        EXPECT_EQ(emf.bitmaps.size(), kind == 'I' ? 1u : 0u);
        if (kind == 'P' && !emf.texts.empty()) {
          EXPECT_EQ(emf.texts[0].text, want);
        }
      }
    }
  }
}

TEST_F(PrinterTest, OrientationTakesEffectAtTheNextPage) {
  // Set before the first drawing: the first page is landscape, and the scale sees it already.
  ASSERT_TRUE(Printer().ScaleMode(vbMillimeters));
  ASSERT_TRUE(Printer().Orientation(vbPRORLandscape));
  EXPECT_NEAR(Printer().ScaleWidth(), 3390 * 25.4 / 300, 1e-9);
  EXPECT_NEAR(Printer().ScaleHeight(), 2362 * 25.4 / 300, 1e-9);
  ASSERT_TRUE(Printer().Print("quer"));
  // Set inside the page: the page stays landscape, the next one is portrait.
  ASSERT_TRUE(Printer().Orientation(vbPRORPortrait));
  EXPECT_EQ(Printer().Orientation(), vbPRORPortrait);
  EXPECT_NEAR(Printer().ScaleWidth(), 3390 * 25.4 / 300, 1e-9);
  ASSERT_TRUE(Printer().Print("noch quer"));
  ASSERT_TRUE(Printer().NewPage());
  EXPECT_NEAR(Printer().ScaleWidth(), 2362 * 25.4 / 300, 1e-9);
  ASSERT_TRUE(Printer().Print("hoch"));
  ASSERT_TRUE(Printer().Orientation(vbPRORLandscape));
  ASSERT_TRUE(Printer().NewPage());
  ASSERT_TRUE(Printer().Print("wieder quer"));
  ASSERT_TRUE(Printer().EndDoc());

  ASSERT_EQ(jobs().size(), 1u);
  const auto& pages = jobs()[0].pages;
  ASSERT_EQ(pages.size(), 3u);
  const int expected[] = {vbPRORLandscape, vbPRORPortrait, vbPRORLandscape};
  for (size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(pages[i].orientation, expected[i]);
    // The metafile's frame is the sheet, turned for landscape (0.01 mm).
    test::EmfPage emf = test::ReadEmf(pages[i].emf());
    const int w = emf.frame.right - emf.frame.left, h = emf.frame.bottom - emf.frame.top;
    const bool landscape = expected[i] == vbPRORLandscape;
    EXPECT_NEAR(w, landscape ? 29700 : 21000, 10);
    EXPECT_NEAR(h, landscape ? 21000 : 29700, 10);
  }
  EXPECT_EQ(test::ReadEmf(pages[0].emf()).texts.size(), 2u);
}

// Texts: where they land in device units, with which font and colour.
struct TextCase {
  const char* name;
  int mode;            // scale mode; 0: millimetres, then ScaleHeight + 20 as the label run does
  double x, y;         // in that scale
  const char* text;
  const char* font;
  double size;
  bool bold, italic, underline;
  std::uint32_t color;
  int dev_x, dev_y;    // expected, device units
  int height;          // expected font height, device units (negative: character height)
};

TEST_F(PrinterTest, TextsLandAtTheirPositionsWithTheirFont) {
  const double hp = 3390 * 25.4 / 300;  // printable height, mm
  const TextCase cases[] = {
      {"mm", vbMillimeters, 10, 5, "Müller, Anna", "Arial", 12, true, false, false, 0, dev(10), dev(5), -50},
      {"twips", vbTwips, 1440, 720, "Tablette 1-0-1", "Times New Roman", 8, false, true, true, 0x0000FF, 300, 150, -33},
      {"pixels", vbPixels, 100, 200, "Pixel", "Courier New", 10, false, false, false, 0x00FF0000, 100, 200, -42},
      {"label scale, row 3", 0, 10, 239, "Zeile 3", "Arial", 9.75, false, false, false, 0x80000012, dev(10),
       dev(239 * hp / (hp + 20)), -41},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    system.jobs().clear();
    ASSERT_TRUE(Printer().ScaleMode(c.mode == 0 ? vbMillimeters : c.mode));
    if (c.mode == 0) {
      ASSERT_TRUE(Printer().ScaleHeight(Printer().ScaleHeight() + 20));
      EXPECT_EQ(Printer().ScaleMode(), vbUser);
    }
    ASSERT_TRUE(Printer().FontName(c.font));
    ASSERT_TRUE(Printer().FontSize(c.size));
    Printer().FontBold(c.bold);
    Printer().FontItalic(c.italic);
    Printer().FontUnderline(c.underline);
    Printer().ForeColor(c.color);
    ASSERT_TRUE(Printer().CurrentX(c.x));
    ASSERT_TRUE(Printer().CurrentY(c.y));
    EXPECT_NEAR(Printer().CurrentX(), c.x, 1e-9);
    EXPECT_NEAR(Printer().CurrentY(), c.y, 1e-9);
    ASSERT_TRUE(Printer().Print(c.text));
    ASSERT_TRUE(Printer().EndDoc());
    ASSERT_TRUE(Printer().ScaleMode(vbTwips));

    ASSERT_EQ(jobs().size(), 1u);
    ASSERT_EQ(jobs()[0].pages.size(), 1u);
    test::EmfPage emf = test::ReadEmf(jobs()[0].pages[0].emf());
    ASSERT_EQ(emf.texts.size(), 1u);
    const auto& t = emf.texts[0];
    EXPECT_EQ(t.text, c.text);
    EXPECT_LE(std::abs(t.x - c.dev_x), 1) << t.x;
    EXPECT_LE(std::abs(t.y - c.dev_y), 1) << t.y;
    char face[LF_FACESIZE];
    WideCharToMultiByte(CP_ACP, 0, t.font.lfFaceName, -1, face, sizeof face, nullptr, nullptr);
    EXPECT_STREQ(face, c.font);
    EXPECT_EQ(t.font.lfHeight, c.height);
    EXPECT_EQ(t.font.lfWeight, c.bold ? FW_BOLD : FW_NORMAL);
    EXPECT_EQ(t.font.lfItalic != 0, c.italic);
    EXPECT_EQ(t.font.lfUnderline != 0, c.underline);
    EXPECT_EQ(t.color, ResolveColor(c.color));
  }
}

TEST_F(PrinterTest, PrintMovesToTheNextLineAndKeepsTheLeftEdgeOfEveryLine) {
  ASSERT_TRUE(Printer().ScaleMode(vbPixels));
  ASSERT_TRUE(Printer().FontSize(12));
  auto line = Printer().TextHeight("A");
  ASSERT_TRUE(line);
  EXPECT_GT(*line, 40);
  EXPECT_NEAR(*Printer().TextHeight("a\r\nb\rc"), 3 * *line, 1e-9);
  EXPECT_NEAR(*Printer().TextWidth("kurz\r\nviel laenger"), *Printer().TextWidth("viel laenger"), 1e-9);
  EXPECT_LT(*Printer().TextWidth("kurz"), *Printer().TextWidth("viel laenger"));

  ASSERT_TRUE(Printer().CurrentX(500));
  ASSERT_TRUE(Printer().CurrentY(300));
  ASSERT_TRUE(Printer().Print("erste\r\nzweite"));
  EXPECT_NEAR(Printer().CurrentX(), 0, 1e-9);
  EXPECT_NEAR(Printer().CurrentY(), 300 + 2 * *line, 1e-9);
  ASSERT_TRUE(Printer().Print("dritte"));
  ASSERT_TRUE(Printer().EndDoc());

  test::EmfPage emf = test::ReadEmf(jobs().at(0).pages.at(0).emf());
  ASSERT_EQ(emf.texts.size(), 3u);
  const int want[3][2] = {{500, 300}, {500, 300 + static_cast<int>(*line)}, {0, 300 + 2 * static_cast<int>(*line)}};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(emf.texts[i].x, want[i][0]) << i;
    EXPECT_EQ(emf.texts[i].y, want[i][1]) << i;
  }
}

// Pictures: natural size is the picture's pixels at the screen's 15 twips each; stretched ones
// take the given size in the current scale.
TEST_F(PrinterTest, PicturesAtNaturalSizeAndStretched) {
  Picture pic = two_colours(96, 48);  // 1 x 0.5 inch at its natural size
  struct Case {
    const char* name;
    double x, y;
    std::optional<double> w, h;
    RECT want;
  } cases[] = {
      {"natural", 20, 30, {}, {}, {dev(20), dev(30), dev(20 + 25.4), dev(30 + 12.7)}},
      {"stretched", 20, 30, 40, 10, {dev(20), dev(30), dev(60), dev(40)}},
  };
  ASSERT_TRUE(Printer().ScaleMode(vbMillimeters));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    system.jobs().clear();
    ASSERT_TRUE(Printer().PaintPicture(pic, c.x, c.y, c.w, c.h));
    ASSERT_TRUE(Printer().EndDoc());
    const auto& page = jobs().at(0).pages.at(0);
    test::EmfPage emf = test::ReadEmf(page.emf());
    ASSERT_EQ(emf.bitmaps.size(), 1u);
    const RECT& r = emf.bitmaps[0].dest;
    EXPECT_LE(std::abs(r.left - c.want.left), 1);
    EXPECT_LE(std::abs(r.top - c.want.top), 1);
    EXPECT_LE(std::abs(r.right - c.want.right), 1);
    EXPECT_LE(std::abs(r.bottom - c.want.bottom), 1);
    EXPECT_EQ(emf.bitmaps[0].source_width, 96);
    EXPECT_EQ(emf.bitmaps[0].source_height, 48);
    ASSERT_EQ(page.pictures.size(), 1u);
    EXPECT_EQ(page.pictures[0].rect.left, r.left);
    EXPECT_EQ(page.pictures[0].rect.bottom, r.bottom);

    // Played back at a quarter of the resolution (75 dpi), the sheet shows the picture there:
    // red left, blue right, white around it.
    test::Playback play(page.emf(), 620, 877);
    ASSERT_TRUE(play.ok());
    auto at = [&](int dx, int dy) { return play.pixel((kA4.offset_x + dx) / 4, (kA4.offset_y + dy) / 4); };
    const int mid_y = (c.want.top + c.want.bottom) / 2;
    const int quarter = (c.want.right - c.want.left) / 4;
    EXPECT_EQ(at(c.want.left + quarter, mid_y), RGB(255, 0, 0));
    EXPECT_EQ(at(c.want.right - quarter, mid_y), RGB(0, 0, 255));
    EXPECT_EQ(at(c.want.left - 12, mid_y), RGB(255, 255, 255));
    EXPECT_EQ(at(c.want.right + 12, mid_y), RGB(255, 255, 255));
    EXPECT_EQ(at(c.want.left + quarter, c.want.bottom + 12), RGB(255, 255, 255));
  }
}

TEST_F(PrinterTest, ScaleModesMeasureThePrintableArea) {
  const double w = 2362, h = 3390;  // device units
  struct Case {
    int mode;
    double width, height;
  } cases[] = {
      {vbTwips, w * 1440 / 300, h * 1440 / 300},
      {vbPoints, w * 72 / 300, h * 72 / 300},
      {vbPixels, w, h},
      {vbInches, w / 300, h / 300},
      {vbMillimeters, w * 25.4 / 300, h * 25.4 / 300},
      {vbCentimeters, w * 2.54 / 300, h * 2.54 / 300},
  };
  ASSERT_TRUE(Printer().FontSize(12));
  ASSERT_TRUE(Printer().ScaleMode(vbPixels));
  const double text_px = *Printer().TextHeight("Hg");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    ASSERT_TRUE(Printer().ScaleMode(c.mode));
    EXPECT_NEAR(Printer().ScaleWidth(), c.width, 1e-9);
    EXPECT_NEAR(Printer().ScaleHeight(), c.height, 1e-9);
    EXPECT_NEAR(*Printer().TextHeight("Hg"), text_px * c.height / h, 1e-9);
  }

  // The label run's scale: remember the mode, millimetres, one more 20 units of height, back.
  ASSERT_TRUE(Printer().ScaleMode(vbTwips));
  const int remembered = Printer().ScaleMode();
  ASSERT_TRUE(Printer().ScaleMode(vbMillimeters));
  const double hp = Printer().ScaleHeight();
  ASSERT_TRUE(Printer().ScaleHeight(hp + 20));
  EXPECT_EQ(Printer().ScaleMode(), vbUser);
  EXPECT_NEAR(Printer().ScaleHeight(), hp + 20, 1e-9);
  EXPECT_NEAR(Printer().ScaleWidth(), w * 25.4 / 300, 1e-9);  // X stays millimetres
  ASSERT_TRUE(Printer().CurrentY(hp + 20));
  ASSERT_TRUE(Printer().ScaleMode(vbPixels));
  EXPECT_NEAR(Printer().CurrentY(), h, 1e-6);  // the bottom edge of the printable area
  ASSERT_TRUE(Printer().ScaleMode(remembered));
  EXPECT_NEAR(Printer().ScaleHeight(), h * 1440 / 300, 1e-9);
  EXPECT_NEAR(Printer().CurrentY(), h * 1440 / 300, 1e-6);
  ASSERT_TRUE(Printer().ScaleWidth(100));
  EXPECT_NEAR(Printer().ScaleWidth(), 100, 1e-9);
  EXPECT_NEAR(Printer().ScaleHeight(), h * 1440 / 300, 1e-9);

  // Font sizes read back as the printer realises them: 8 points are 33 device units at 300 dpi.
  ASSERT_TRUE(Printer().FontSize(8));
  EXPECT_NEAR(Printer().FontSize(), 33 * 72.0 / 300, 1e-9);
  EXPECT_TRUE(jobs().empty());
}

TEST_F(PrinterTest, RefusedValues) {
  Picture empty;
  EXPECT_FALSE(Printer().Orientation(0));
  EXPECT_FALSE(Printer().Orientation(3));
  EXPECT_FALSE(Printer().FontSize(0));
  EXPECT_FALSE(Printer().FontSize(-1));
  EXPECT_FALSE(Printer().FontSize(std::nan("")));
  EXPECT_FALSE(Printer().FontName(""));
  EXPECT_FALSE(Printer().FontName(std::string(40, 'x')));
  EXPECT_FALSE(Printer().ScaleHeight(0));
  EXPECT_FALSE(Printer().ScaleMode(42));
  EXPECT_FALSE(Printer().CurrentX(INFINITY));
  EXPECT_FALSE(Printer().PaintPicture(empty, 0, 0));
  EXPECT_FALSE(Printer().PaintPicture(two_colours(4, 4), 0, 0, 0.0, 10.0));
  EXPECT_FALSE(Printer().PaintPicture(two_colours(4, 4), 1e300, 0));
  EXPECT_EQ(Printer().FontName(), "Arial");
  EXPECT_EQ(Printer().Orientation(), vbPRORPortrait);
  EXPECT_TRUE(Printer().EndDoc());
  EXPECT_TRUE(jobs().empty());  // nothing refused started a job
}

TEST(PrinterWithoutPrinters, EveryDrawingFailsAndNothingIsSent) {
  RecordingPrintSystem none{{}, kA4};
  set_print_system(&none);
  EXPECT_TRUE(Printers().empty());
  EXPECT_EQ(Printer().DeviceName(), "");
  EXPECT_FALSE(Printer().ScaleMode(vbMillimeters));
  EXPECT_FALSE(Printer().Orientation(vbPRORLandscape));
  EXPECT_EQ(Printer().ScaleHeight(), 0);
  EXPECT_FALSE(Printer().TextHeight("x"));
  EXPECT_FALSE(Printer().Print("x"));
  EXPECT_EQ(Printer().hDC(), nullptr);
  EXPECT_FALSE(Printer().NewPage());
  EXPECT_TRUE(Printer().EndDoc());
  EXPECT_TRUE(none.jobs().empty());
  set_print_system(nullptr);
}

}  // namespace
}  // namespace forms
