// The preview draws each text where the saved PDF has it: the label program's printed pages (the job
// files its end-to-end prints left, kept as fixtures: the demo queue in the demo layout and the
// test queue's layout) and a page of mixed faces, weights and sizes written here, each converted to
// a PDF and drawn by the page display at 50, 77, 100, 115, 200 and 400 per cent. The drawings
// (NAME-zZOOM-PAGE.ppm) and the PDFs stay in preview_words for the host check
// (check_preview_words.py), which finds each word's box in them and in pdftoppm's rendering of the
// PDF at the same size.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "common/globals.h"
#include "common/testdata/handler_log.h"
#include "common/testdata/msgbox_recorder.h"
#include "handler/pdf_converter.h"
#include "handler/preview/page_display.h"
#include "jobfile/library_pages.h"
#include "jobfile/play_fixture.h"
#include "jobfile/reader_binding.h"
#include "jobfile/spool_file_list.h"
#include "tests/fresh_folder.h"
#include "tests/white_canvas.h"

using namespace play_fixture;

namespace {

const std::string kExchange = "preview_words";
const auto* const kFreshExchange = test::EmptiedBeforeTheTests(kExchange);
const int kZooms[] = {50, 77, 100, 115, 200, 400};
constexpr WORD kDpi = 300;

std::string Exchange(const std::string& name) { return kExchange + "\\" + name; }

// A line of the mixed page: the face as a program asks for it, its size in points, weight and slant.
struct Line {
  const wchar_t* face;
  int points;
  int weight;
  bool italic;
  const wchar_t* text;
};
const Line kLines[] = {
    {L"Arial", 8, FW_NORMAL, false, L"Blisterpatient P1001, Station 2, Zimmer 14"},
    {L"Arial", 14, FW_BOLD, false, L"Jürgen Müller, geb. 12.03.1941"},
    {L"Arial", 10, FW_NORMAL, false, L"Blisterwoche ab 18.12.2026 (Montag bis Sonntag)"},
    {L"Arial", 10, FW_BOLD, false, L"Medikation ( morgens - mittags - abends )"},
    {L"Times New Roman", 12, FW_NORMAL, false, L"Sehr geehrte Frau Weiß, anbei Ihr Plan."},
    {L"Times New Roman", 12, FW_BOLD, true, L"Bitte beachten Sie die Einnahmezeiten."},
    {L"Courier New", 10, FW_NORMAL, false, L"PZN 01234567 Menge 28 St."},
    {L"DejaVu Sans", 6, FW_NORMAL, false, L"Kleingedrucktes: nur nach Anweisung des Arztes einnehmen"},
    {L"DejaVu Serif", 18, FW_NORMAL, false, L"Wochenblister Haus Sonnenhof"},
    {L"Liberation Sans", 24, FW_BOLD, false, L"Ramipril 5 mg"},
    {L"Liberation Serif", 36, FW_NORMAL, true, L"Größe 10% Salbe"},
};

LOGFONTW Face(const Line& l) {
  LOGFONTW f{};
  f.lfHeight = -MulDiv(l.points, kDpi, 72);
  f.lfWeight = l.weight;
  f.lfItalic = l.italic ? 1 : 0;
  f.lfCharSet = DEFAULT_CHARSET;
  f.lfOutPrecision = OUT_TT_ONLY_PRECIS;
  lstrcpynW(f.lfFaceName, l.face, LF_FACESIZE);
  return f;
}

// The mixed page: A4 at 300 dpi, a line of each face, each run at the advances the system gives the
// face at its size on the printer, as a program's text reaches the job.
JobPage MixedPage() {
  JobPage page;
  page.width = 2480;
  page.length = 3508;
  std::int16_t y = 200;
  QfResourceId id = 1;
  for (const Line& l : kLines) {
    const LOGFONTW face = Face(l);
    QfFontRecord font;
    font.id = id;
    font.unicode = 1;
    font.wide = face;
    page.Add(OpFont, BuildFontRecord(font));
    page.Add(OpTextAttr, TextAttr(id, RGB(0, 0, 0)));
    QfTextRunData run;
    run.flags = kQfRunWide;
    run.wide = l.text;
    run.position = {150, y};
    for (std::int16_t width : GdiWidths(face, l.text)) run.wide_advances.push_back(width);
    QfBytes body;
    EXPECT_EQ(BuildTextRun(run, &body), 1);
    page.Add(OpTextRun, body);
    y = static_cast<std::int16_t>(y - face.lfHeight * 2);
    ++id;
  }
  return page;
}

class PreviewWords : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_EQ(InitCommonLibrary(GetModuleHandleA(nullptr)), 1); }

  // The job converted to NAME.pdf, and each of its pages drawn by the page display at each zoom.
  static void ConvertAndDraw(const std::string& job, const std::string& name) {
    SCOPED_TRACE(name);
    {
      CPdfConverter converter("Quillforge");
      ASSERT_EQ(converter.Convert({ConversionJob{job, {}}}, Exchange(name + ".pdf").c_str(), nullptr, CPdfDocSettings(),
                                  nullptr),
                1);
    }
    library_pages::SilentBoxes silent;
    SetQfReaderFolderForTests(TestProgramFolder().c_str());
    CSpoolFileList list;
    ASSERT_EQ(list.AddFile(job.c_str(), 0, 0, nullptr), 1);
    CPageDisplayEx display;
    display.SetSpoolDocument(&list);
    ASSERT_GT(display.GetPageCount(), 0);
    HDC screen = GetDC(nullptr);
    for (int page = 0; page < display.GetPageCount(); ++page) {
      short code = 0;
      int size_um[2] = {}, orientation = 0, portrait = 0;
      ASSERT_EQ(display.GetPagePaper(page, &code, size_um, &orientation, &portrait), 1);
      // The sheet at 100 per cent is the paper at the screen's resolution, as the display shows it.
      const RECT full = CPageDisplayEx::SheetSizeFromPaper(size_um, orientation, screen, 0);
      PageDrawOptions options;
      options.print_order = 0;
      options.pages_portrait = portrait;
      for (int zoom : kZooms) {
        const int width = MulDiv(full.right - full.left, zoom, 100), height = MulDiv(full.bottom - full.top, zoom, 100);
        test::WhiteCanvas canvas(width, height);
        EXPECT_EQ(display.DrawPage(canvas.dc, RECT{0, 0, width, height}, page, options), 1) << zoom;
        EXPECT_TRUE(canvas.WritePpm(Exchange(name + "-z" + std::to_string(zoom) + "-" + std::to_string(page + 1) + ".ppm")));
      }
    }
    ReleaseDC(nullptr, screen);
    SetQfReaderFolderForTests(nullptr);
  }
  MsgBoxRecorder boxes;
};

TEST_F(PreviewWords, TheLabelProgramsPagesAndAPageOfMixedFaces) {
  for (const char* label : {"label_demo", "label_probe"}) {
    const std::string job = Exchange(std::string(label) + ".qf");
    ASSERT_TRUE(CopyFileA((std::string(QF_LABEL_JOBS) + "\\" + label + ".qf").c_str(), job.c_str(), FALSE)) << label;
    ConvertAndDraw(job, label);
  }
  const std::string mixed = Exchange("mixed.qf");
  ASSERT_EQ(WriteConvertJob(mixed, {MixedPage()}, kDpi), 1);
  ConvertAndDraw(mixed, "mixed");
  EXPECT_TRUE(boxes.calls.empty());
}

}  // namespace
