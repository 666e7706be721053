// The converter and the conversion worker on generated job files. The drawn pages are converted
// and also drawn by the reader library at 100 dpi; both stay in converter_pdfs for the host check
// (check_converted.py), which checks every PDF with qpdf, Ghostscript and mutool and compares each
// page's rendering with the library's drawing. Here: the operators the records become, page tables with deleted and
// blank pages, and the worker's status, pause, resume and stop.
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <vector>

#include "common/globals.h"
#include "common/testdata/held_thread.h"
#include "common/testdata/msgbox_recorder.h"
#include "handler/convert_fixture.h"
#include "jobfile/damage_fixture.h"
#include "jobfile/drawing_pages.h"
#include "jobfile/library_pages.h"
#include "jobfile/play_fixture.h"
#include "handler/pdf_converter.h"
#include "handler/pdf_test_util.h"
#include "handler/pdf_thread.h"
#include "tests/fresh_folder.h"
#include "tests/temp_folder.h"

using namespace convert_fixture;

namespace {

const std::string kExchange = "converter_pdfs";
const auto* const kFreshExchange = test::EmptiedBeforeTheTests(kExchange);
const SYSTEMTIME kClock = {2026, 3, 2, 10, 9, 30, 0, 0};

std::string Exchange(const std::string& name) {
  CreateDirectoryA(kExchange.c_str(), nullptr);
  return kExchange + "\\" + name;
}

class Converter : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_EQ(InitCommonLibrary(GetModuleHandleA(nullptr)), 1); }
  MsgBoxRecorder boxes;
};

// Converts one job file; with content 1 the streams stay uncompressed for reading them here.
pdftest::ParsedPdf Convert(const std::string& job, const std::string& pdf, int plain_content,
                           const CPdfDocSettings& settings = CPdfDocSettings()) {
  CPdfConverter converter("Quillforge");
  converter.Writer().SetClockForTests(&kClock, -60);
  if (plain_content) converter.Writer().SetOutputSwitches(1, 0);
  EXPECT_EQ(converter.Convert({ConversionJob{job, {}}}, pdf.c_str(), nullptr, settings, nullptr), 1) << job;
  return pdftest::ParsePdf(pdf);
}

// The content streams of the pages in page order.
std::vector<std::string> Contents(const pdftest::ParsedPdf& pdf) {
  std::vector<std::string> out;
  for (const auto& [number, object] : pdf.objects) {
    if (object.body.find("/Type /Page\n") == std::string::npos) continue;
    const std::size_t at = object.body.find("/Contents ");
    if (at == std::string::npos) continue;
    out.push_back(pdftest::StreamBytes(pdf, std::atoi(object.body.c_str() + at + 10)));
  }
  return out;
}

std::vector<std::string> MediaBoxes(const pdftest::ParsedPdf& pdf) {
  std::vector<std::string> out;
  for (const auto& [number, object] : pdf.objects) {
    const std::size_t at = object.body.find("/MediaBox [");
    if (object.body.find("/Type /Page\n") == std::string::npos || at == std::string::npos) continue;
    out.push_back(object.body.substr(at + 11, object.body.find(']', at) - at - 11));
  }
  return out;
}

// The pages compared with the reader library's drawing: paths, fills, clips, dashes, shapes, pattern blits
// and saved states, at 150 dpi on 600 x 600 device units.
std::vector<JobPage> DrawnPages() {
  std::vector<JobPage> pages(5);
  JobPage& paths = pages[0];
  paths.PenAndBrush(kQfHollowBrush, 1, 0, Rgb(RGB(255, 0, 0)))
      .PathEx(OpFillPathEx, {Box(20, 20, 200, 120)})
      .PenAndBrush(Rgb(RGB(0, 0, 255)), 8, 0, Rgb(RGB(255, 255, 0)))
      .PathEx(OpStrokeFillPathEx, {Polygon({{250, 30}, {560, 60}, {480, 200}, {300, 170}})})
      .PenAndBrush(Rgb(RGB(0, 150, 0)), 6, 0, kQfHollowBrush)
      .Path(OpStrokePath, {QfFigure{1 | 0x10, {{30, 400}, {100, 250}, {200, 550}, {280, 380}}}})
      .FillMode(ALTERNATE)
      .PenAndBrush(kQfHollowBrush, 1, 0, Rgb(RGB(128, 0, 128)))
      .PathEx(OpFillPathEx, {Polygon({{420, 250}, {470, 580}, {320, 330}, {570, 330}, {370, 580}})})
      .FillMode(WINDING)
      .PenAndBrush(Rgb(RGB(0, 0, 0)), 4, 0, Rgb(RGB(0, 200, 200)))
      .Add(OpShape, BuildShape(3, {{40, 430}, {200, 560}}))
      .Add(OpShape, BuildShape(6, {{220, 440}, {300, 520}}))
      // A null pen on a stroke-and-fill record: only the fill.
      .PenAndBrush(Rgb(RGB(255, 0, 0)), 6, 0xFF, Rgb(RGB(255, 128, 0)))
      .Path(OpStrokeFillPath, {Box(20, 200, 120, 260)});

  JobPage& clips = pages[1];
  clips.PenAndBrush(kQfHollowBrush, 1, 0, Rgb(RGB(255, 0, 255)))
      .ClipRects({{20, 20, 120, 120}, {200, 20, 260, 200}})
      .PathEx(OpFillPathEx, {Box(0, 0, 300, 300)})
      .Add(OpClipNone, {})
      .PenAndBrush(kQfHollowBrush, 1, 0, Rgb(RGB(0, 160, 0)))
      .Add(OpClipPathEx, BuildPathEx(QfPathData{kEmptyBoundsRect16, 0, {Polygon({{320, 20}, {580, 20}, {450, 280}})}}))
      .PathEx(OpFillPathEx, {Box(300, 0, 600, 300)})
      // Two clips without drawing between them: only the second counts.
      .ClipRects({{20, 320, 100, 400}})
      .ClipRects({{150, 320, 280, 400}})
      .PenAndBrush(kQfHollowBrush, 1, 0, Rgb(RGB(0, 0, 200)))
      .PathEx(OpFillPathEx, {Box(0, 300, 300, 420)})
      .Add(OpClipNone, {})
      // A clip and a saved state: the fill after the restore stays inside the clip.
      .ClipRects({{320, 320, 580, 420}})
      .Add(OpSaveState, {})
      .PenAndBrush(kQfHollowBrush, 1, 0, Rgb(RGB(200, 0, 0)))
      .PathEx(OpFillPathEx, {Box(300, 300, 450, 440)})
      .Add(OpRestoreState, {})
      .PathEx(OpFillPathEx, {Box(450, 300, 600, 440)})
      .Add(OpClipNone, {})
      // Dashes: 0x03 is 60 on, 20 off; 0x55 is 10 and 10.
      .PenAndBrush(Rgb(RGB(0, 0, 0)), 8, 0x03, kQfHollowBrush)
      .PathEx(OpStrokePathEx, {Polygon({{20, 480}, {580, 480}}, false)})
      .PenAndBrush(Rgb(RGB(0, 0, 0)), 8, 0x55, kQfHollowBrush)
      .PathEx(OpStrokePathEx, {Polygon({{20, 540}, {580, 540}}, false)});

  JobPage& blits = pages[2];
  blits.PenAndBrush(kQfHollowBrush, 1, 0, Rgb(RGB(0, 0, 255)))
      .PatBlt(0xF0, {20, 20, 400, 300})
      .PatBlt(0xFF, {40, 40, 120, 120})                    // white inside the blue
      .PatBlt(0x00, {140, 40, 220, 120})                   // black
      .PatBlt(0xAA, {240, 40, 320, 120})                   // nothing
      .PenAndBrush(kQfHollowBrush, 1, 0, Rgb(RGB(255, 0, 0)))
      .PatBlt(0xA0, {300, 150, 560, 260})                  // red multiplied: black on blue, red on white
      .PenAndBrush(kQfHollowBrush, 1, 0, Rgb(RGB(255, 255, 255)))
      .PatBlt(0xA0, {20, 320, 300, 500});                  // white multiplied: nothing

  pages[3].blank = true;  // an empty page of its own paper
  pages[3].width = 450;
  pages[3].length = 600;
  pages[4] = clips;       // deleted: not in the PDF
  pages[4].deleted = true;
  return pages;
}

TEST_F(Converter, PagesMatchTheReaderLibrarysDrawing) {
  const std::vector<JobPage> pages = DrawnPages();
  const std::string job = Exchange("drawn.qf");
  ASSERT_EQ(WriteConvertJob(job, pages, 150), 1);
  const pdftest::ParsedPdf pdf = Convert(job, Exchange("drawn.pdf"), 0);
  ASSERT_EQ(pdf.error, "");
  // Four pages: the deleted one is left out, the blank one keeps its paper (450 x 600 at 150 dpi).
  EXPECT_EQ(MediaBoxes(pdf), (std::vector<std::string>{"0 0 288 288", "0 0 288 288", "0 0 288 288", "0 0 216 288"}));

  // The reader library's drawing of the pages, for the host check's comparison with the PDF's.
  EXPECT_EQ(library_pages::WritePages(job, Exchange("drawn")), "");
  EXPECT_TRUE(boxes.calls.empty());
}

// The pages of every kind of drawing record that the reader library's own tests draw, converted;
// the host check compares the PDF's pages with the library's drawing of them.
TEST_F(Converter, TheReaderLibrarysTestPagesMatchTheirDrawing) {
  const std::string job = Exchange("drawing.qf");
  const std::vector<JobPage> pages = drawing_pages::DrawingPages(Exchange("drawing_picture.jpg"));
  ASSERT_EQ(WriteConvertJob(job, pages, drawing_pages::kDpi), 1);
  ASSERT_EQ(Convert(job, Exchange("drawing.pdf"), 0).error, "");
  EXPECT_EQ(library_pages::WritePages(job, Exchange("drawing")), "");
  EXPECT_TRUE(boxes.calls.empty());
}

TEST_F(Converter, RecordsBecomeTheirOperators) {
  // At 72 dpi a device unit is a point.
  auto content = [&](const std::string& name, const JobPage& page, WORD level = 0) {
    const std::string job = Exchange(name + ".qf");
    EXPECT_EQ(WriteConvertJob(job, {page}, 72), 1);
    CPdfDocSettings settings;
    settings.PdfLevel = level;
    const pdftest::ParsedPdf pdf = Convert(job, Exchange(name + ".pdf"), 1, settings);
    const std::vector<std::string> c = Contents(pdf);
    return std::make_pair(c.empty() ? std::string() : c[0], pdf.bytes);
  };
  const QfColor red = Rgb(RGB(255, 0, 0)), white = Rgb(RGB(255, 255, 255));

  // PatBlt: 0x55, 0xAA and 0xA0 with white write nothing; 0x5A with a black brush neither.
  JobPage nothing;
  nothing.PenAndBrush(kQfHollowBrush, 1, 0, white).PatBlt(0x55, {0, 0, 10, 10}).PatBlt(0xAA, {0, 0, 10, 10})
      .PatBlt(0xA0, {0, 0, 10, 10}).PenAndBrush(kQfHollowBrush, 1, 0, kQfStockBlack).PatBlt(0x5A, {0, 0, 10, 10});
  EXPECT_EQ(content("blit_nothing", nothing).first.find(" re"), std::string::npos);

  // 0xA0 with red: a fill under the multiply state, PDF 1.4; with a kept level of 1.3 a plain fill.
  JobPage multiply;
  multiply.PenAndBrush(kQfHollowBrush, 1, 0, red).PatBlt(0xA0, {10, 10, 50, 30}).PatBlt(0xF0, {60, 10, 90, 30});
  const auto [mc, mbytes] = content("blit_multiply", multiply);
  EXPECT_EQ(mbytes.rfind("%PDF-1.4", 0), 0u);
  EXPECT_NE(mbytes.find("/BM /Multiply /CA 1 /ca 1"), std::string::npos);
  EXPECT_NE(mc.find("/GS1 gs 10 570 40 20 re f"), std::string::npos) << mc;
  EXPECT_NE(mc.find("/GS2 gs 60 570 30 20 re f"), std::string::npos) << mc;  // back to /BM /Normal
  // The question whether to leave the fixed level is answered No.
  boxes.answers.push_back(IDNO);
  const auto [kc, kbytes] = content("blit_multiply_13", multiply, 0x0103);
  ASSERT_EQ(boxes.calls.size(), 1u);
  boxes.calls.clear();
  EXPECT_EQ(kbytes.find("/BM /Multiply"), std::string::npos);
  EXPECT_NE(kc.find("10 570 40 20 re f"), std::string::npos) << kc;

  // Two clips in a row: only the second; a clip and then a saved state: the clip before "q".
  JobPage clips;
  clips.ClipRects({{1, 1, 5, 5}}).ClipRects({{10, 10, 20, 20}}).Add(OpSaveState, {})
      .PenAndBrush(kQfHollowBrush, 1, 0, red).PathEx(OpFillPathEx, {Box(0, 0, 30, 30)}).Add(OpRestoreState, {});
  const std::string cc = content("clips", clips).first;
  EXPECT_EQ(cc.find("1 595 4 4 re"), std::string::npos) << cc;
  const std::size_t clip = cc.find("10 580 10 10 re h W n");
  ASSERT_NE(clip, std::string::npos) << cc;
  EXPECT_LT(clip, cc.find("q ", clip)) << cc;

  // Dashes from the pen's pattern byte, a null pen on a stroke-and-fill record, caps and joins.
  JobPage pens;
  QfGraphicsState caps = {};
  caps.flags = kQfStateLineCap | kQfStateLineJoin;
  caps.line_cap = 1;   // square: PDF 2
  caps.line_join = 1;  // bevel: PDF 2
  pens.State(caps).PenAndBrush(red, 2, 0x1B, kQfHollowBrush).PathEx(OpStrokePathEx, {Polygon({{0, 5}, {90, 5}}, false)})
      .PenAndBrush(red, 2, 0x55, kQfHollowBrush).PathEx(OpStrokePathEx, {Polygon({{0, 9}, {90, 9}}, false)})
      .PenAndBrush(red, 2, 0xFF, Rgb(RGB(0, 0, 255))).Path(OpStrokeFillPath, {Box(10, 20, 40, 50)});
  const std::string pc = content("pens", pens).first;
  EXPECT_NE(pc.find("[30 20] 0 d"), std::string::npos) << pc;
  EXPECT_NE(pc.find("[10] 0 d"), std::string::npos) << pc;
  EXPECT_NE(pc.find("2 J"), std::string::npos) << pc;
  EXPECT_NE(pc.find("2 j"), std::string::npos) << pc;
  EXPECT_NE(pc.find("10 550 30 30 re f\n"), std::string::npos) << pc;
  EXPECT_EQ(pc.find(" B\n"), std::string::npos) << pc;
  EXPECT_TRUE(boxes.calls.empty());
}

TEST_F(Converter, PageTablesGiveAtLeastOnePage) {
  // Every page deleted, in the file's table and in a replacement table: one empty page.
  std::vector<JobPage> pages(2);
  pages[0].PenAndBrush(kQfHollowBrush, 1, 0, Rgb(0xFF)).PatBlt(0xF0, {0, 0, 10, 10});
  pages[1] = pages[0];
  pages[0].deleted = pages[1].deleted = true;
  const std::string job = Exchange("all_deleted.qf");
  ASSERT_EQ(WriteConvertJob(job, pages, 72), 1);
  pdftest::ParsedPdf pdf = Convert(job, Exchange("all_deleted.pdf"), 1);
  ASSERT_EQ(Contents(pdf).size(), 1u);
  EXPECT_EQ(Contents(pdf)[0].find(" re"), std::string::npos);

  // The same file with a replacement table that deletes only the first page: the second's fill.
  pages[0].deleted = pages[1].deleted = false;
  ASSERT_EQ(WriteConvertJob(job, pages, 72), 1);
  CQfFile reader;
  ASSERT_EQ(reader.Open(job.c_str(), 0, 0, nullptr), 1);
  ASSERT_EQ(reader.DeletePage(0), 1);  // read-only: the edit stays in memory
  const QfToc* toc = reader.GetToc();
  std::vector<BYTE> table(reinterpret_cast<const BYTE*>(toc),
                          reinterpret_cast<const BYTE*>(toc) + sizeof(QfToc) + toc->page_count * sizeof(QfPageEntry));
  reader.Close();
  CPdfConverter converter("Quillforge");
  converter.Writer().SetOutputSwitches(1, 0);
  const std::string out = Exchange("replaced_table.pdf");
  ASSERT_EQ(converter.Convert({ConversionJob{job, table}, ConversionJob{job, {}}}, out.c_str(), nullptr,
                              CPdfDocSettings(), nullptr),
            1);
  pdf = pdftest::ParsePdf(out);
  EXPECT_EQ(Contents(pdf).size(), 3u);  // one page of the first job, two of the second

  // A missing job file fails the conversion and leaves no PDF.
  boxes.calls.clear();
  const std::string gone = Exchange("gone.pdf");
  CPdfConverter failing("Quillforge");
  EXPECT_EQ(
      failing.Convert({ConversionJob{Exchange("missing.qf"), {}}}, gone.c_str(), nullptr, CPdfDocSettings(), nullptr),
      0);
  EXPECT_EQ(GetFileAttributesA(gone.c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(boxes.calls.size(), 1u);

  // Encryption the writer cannot give as asked fails the conversion before the first page, and
  // no PDF is left either, not even an empty one.
  const struct {
    WORD level, bits;
    UINT box;
  } refused[] = {{0, 56, 10009}, {0x0103, 128, 10609}};
  boxes.reports.sink().SetUnattended(1);
  for (const auto& r : refused) {
    boxes.calls.clear();
    CPdfDocSettings secure;
    secure.Security = 1;
    secure.KeyLength = r.bits;
    secure.PdfLevel = r.level;
    const std::string never = Exchange("refused.pdf");
    CPdfConverter converter("Quillforge");
    EXPECT_EQ(converter.Convert({ConversionJob{job, {}}}, never.c_str(), nullptr, secure, nullptr), 0) << r.bits;
    EXPECT_EQ(GetFileAttributesA(never.c_str()), INVALID_FILE_ATTRIBUTES) << r.bits;
    ASSERT_EQ(boxes.calls.size(), 1u) << r.bits;
    EXPECT_EQ(boxes.calls[0].id, r.box);
  }
  boxes.reports.sink().SetUnattended(0);
}

// The page objects of a PDF (as the pages root counts them), each with its content stream: the
// first line that does not hold, or empty.
std::string PagesProblem(const pdftest::ParsedPdf& pdf) {
  int pages = 0, counted = -1;
  for (const auto& [number, object] : pdf.objects) {
    const std::string& body = object.body;
    if (body.find("/Type /Pages\n") != std::string::npos) {
      counted = std::atoi(body.c_str() + body.find("/Count ") + 7);
    } else if (body.find("/Type /Page\n") != std::string::npos) {
      ++pages;
      const std::size_t at = body.find("/Contents ");
      const int contents = at == std::string::npos ? 0 : std::atoi(body.c_str() + at + 10);
      if (!pdf.objects.count(contents) || pdf.objects.at(contents).body.find("endstream\n") == std::string::npos)
        return "page object " + std::to_string(number) + " has no complete content stream";
    }
  }
  if (pages == 0 || pages != counted)
    return std::to_string(pages) + " page objects, the pages root counts " + std::to_string(counted);
  return "";
}

// Job files whose record lengths are one byte off, each record's in turn, one byte more and one
// less: the conversion either fails with a message and leaves no file, or gives a PDF whose
// objects are all complete and whose pages are all listed. The PDFs it gives stay in
// converter_pdfs\damaged, named in converted.txt, for qpdf, Ghostscript and mutool.
TEST_F(Converter, RecordLengthsOneByteOffNeverGiveABrokenPdf) {
  std::vector<JobPage> pages = DrawnPages();
  pages.resize(3);
  test::TempFolder folder;
  const std::string source = folder.path() + "\\source.qf";
  ASSERT_EQ(WriteConvertJob(source, pages, 150), 1);
  const std::string bytes = test::read_file(source);
  std::vector<DWORD> heads = damage_fixture::RecordHeads(source, bytes);
  ASSERT_GT(heads.size(), 40u);
  heads.pop_back();  // the page table's: its length is the trailer's matter
  CreateDirectoryA(Exchange("damaged").c_str(), nullptr);
  std::string converted;
  int failed = 0;
  for (DWORD head : heads) {
    for (int change : {1, -1}) {
      std::string damaged = bytes;
      damaged[head + 1] = static_cast<char>(static_cast<BYTE>(damaged[head + 1]) + change);
      const std::string name = "length-" + std::to_string(head) + (change > 0 ? "-longer" : "-shorter");
      const std::string job = folder.path() + "\\" + name + ".qf";
      const std::string pdf = Exchange("damaged\\" + name + ".pdf");
      test::write_file(job, damaged);
      boxes.calls.clear();
      CPdfConverter converter("Quillforge");
      converter.Writer().SetClockForTests(&kClock, -60);
      if (converter.Convert({ConversionJob{job, {}}}, pdf.c_str(), nullptr, CPdfDocSettings(), nullptr) == 1) {
        const pdftest::ParsedPdf parsed = pdftest::ParsePdf(pdf);
        EXPECT_EQ(parsed.error, "") << name;
        EXPECT_EQ(PagesProblem(parsed), "") << name;
        converted += name + ".pdf\n";
      } else {
        ++failed;
        EXPECT_EQ(GetFileAttributesA(pdf.c_str()), INVALID_FILE_ATTRIBUTES) << name;
        EXPECT_FALSE(boxes.calls.empty()) << name << " failed without a message";
      }
    }
  }
  std::printf("%d of %zu damaged job files converted\n", static_cast<int>(2 * heads.size()) - failed,
              2 * heads.size());
  test::write_file(Exchange("damaged\\converted.txt"), converted);
}

// A font whose reference to its font file leads back to it (the reader's playback test has the
// shapes) costs the job only that font: the conversion reports the damage and goes on, and its PDF
// is whole. The PDFs stay in converter_pdfs\damaged, named in font-cycles.txt, for the tools.
TEST_F(Converter, FontsWhoseFontFileLeadsBackToThemCostOnlyThatFont) {
  test::TempFolder folder;
  const std::string source = folder.path() + "\\source.qf";
  play_fixture::Options o;
  o.version = 10;
  o.unicode = false;
  o.jpeg_records = false;
  play_fixture::WriteJob(source, o);
  const std::string bytes = test::read_file(source);
  CreateDirectoryA(Exchange("damaged").c_str(), nullptr);
  std::string converted;
  for (int shape = 0; shape < damage_fixture::kFontCycles; ++shape) {
    const std::string name = "font-cycle-" + std::to_string(shape);
    const std::string job = folder.path() + "\\" + name + ".qf", pdf = Exchange("damaged\\" + name + ".pdf");
    test::write_file(job, damage_fixture::FontCycleJob(source, bytes, shape));
    boxes.calls.clear();
    const pdftest::ParsedPdf parsed = Convert(job, pdf, 0);
    EXPECT_EQ(parsed.error, "") << name;
    EXPECT_EQ(PagesProblem(parsed), "") << name;
    ASSERT_FALSE(boxes.calls.empty()) << name;
    EXPECT_NE(boxes.calls[0].text.find("refers back to itself"), std::string::npos) << boxes.calls[0].text;
    converted += name + ".pdf\n";
  }
  test::write_file(Exchange("damaged\\font-cycles.txt"), converted);
}

// Drawing that damage moved in front of the document's start stops the conversion with a message
// and leaves no file: the converter plays the document's head before its pages, and the writer has
// no page to put the drawing in (it used to land before the first object, with an image listed at
// offset 0). Drawing between two pages is never played: pages play from their page-table entries.
TEST_F(Converter, DrawingBeforeTheDocumentsStartStopsTheConversion) {
  test::TempFolder folder;
  std::vector<JobPage> pages = DrawnPages();
  pages.resize(2);
  const std::string source = folder.path() + "\\source.qf";
  ASSERT_EQ(WriteConvertJob(source, pages, 150), 1);
  const std::string bytes = test::read_file(source);
  damage_fixture::JobRecords job;
  ASSERT_TRUE(damage_fixture::JobRecords::Split(bytes, damage_fixture::RecordHeads(source, bytes), &job));
  std::size_t start = 0, drawing = 0;
  for (std::size_t i = 0; i < job.records.size(); ++i) {
    const BYTE type = static_cast<BYTE>(job.records[i].bytes[0]);
    if (type == OpDocStart) start = i;
    if (!drawing && RecordBelongsInPage(type)) drawing = i;
  }
  ASSERT_GT(drawing, start);
  const damage_fixture::JobRecords::Record moved = job.records[drawing];
  job.records.erase(job.records.begin() + static_cast<std::ptrdiff_t>(drawing));
  job.records.insert(job.records.begin() + static_cast<std::ptrdiff_t>(start), moved);
  const std::string name = folder.path() + "\\moved.qf", pdf = folder.path() + "\\moved.pdf";
  test::write_file(name, job.Join(true));
  CPdfConverter converter("Quillforge");
  EXPECT_EQ(converter.Convert({ConversionJob{name, {}}}, pdf.c_str(), nullptr, CPdfDocSettings(), nullptr), 0);
  EXPECT_EQ(GetFileAttributesA(pdf.c_str()), INVALID_FILE_ATTRIBUTES);
  ASSERT_FALSE(boxes.calls.empty());
  EXPECT_NE(boxes.calls[0].text.find("is out of place"), std::string::npos) << boxes.calls[0].text;
}

// A page-table entry whose paper has no area takes the paper of the nearest earlier page, else of
// the nearest later one, else the default paper, as a blank page does.
TEST_F(Converter, PagesWithoutAreaTakeTheirNeighboursPaper) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::int16_t, std::int16_t>> papers;
    std::vector<std::string> boxes;  // at 150 dpi
  };
  const std::string a4 = "0 0 595 842";
  const Case cases[] = {
      {"second without length", {{600, 450}, {600, 0}, {300, 600}},
       {"0 0 288 216", "0 0 288 216", "0 0 144 288"}},
      {"first negative", {{-30, 600}, {300, 600}}, {"0 0 144 288", "0 0 144 288"}},
      {"both negative", {{600, -30}, {0, 0}}, {a4, a4}},
  };
  for (const Case& c : cases) {
    std::vector<JobPage> pages(c.papers.size());
    for (std::size_t i = 0; i < pages.size(); ++i) {
      pages[i].PenAndBrush(kQfHollowBrush, 1, 0, Rgb(0xFF)).PatBlt(0xF0, {10, 10, 20, 20});
      pages[i].width = c.papers[i].first;
      pages[i].length = c.papers[i].second;
    }
    test::TempFolder folder;
    const std::string job = folder.path() + "\\paper.qf", pdf = folder.path() + "\\paper.pdf";
    ASSERT_EQ(WriteConvertJob(job, pages, 150), 1);
    const pdftest::ParsedPdf parsed = Convert(job, pdf, 1);
    EXPECT_EQ(parsed.error, "") << c.name;
    EXPECT_EQ(MediaBoxes(parsed), c.boxes) << c.name;
  }
  EXPECT_TRUE(boxes.calls.empty());
}

// A small job of two pages of a few records each.
std::string SmallJob() {
  const std::string job = Exchange("small.qf");
  JobPage page;
  for (int i = 0; i < 12; ++i) {
    const std::int16_t x = static_cast<std::int16_t>(i * 40);
    page.PenAndBrush(kQfHollowBrush, 1, 0, Rgb(RGB(i * 20, 0, 255 - i * 20))).PathEx(OpFillPathEx, {Box(x, 20, x + 30, 50)});
  }
  std::vector<JobPage> pages(2, page);
  EXPECT_EQ(WriteConvertJob(job, pages, 150), 1);
  return job;
}

DWORD FileSize(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  return GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data) ? data.nFileSizeLow : 0;
}

// The conversion worker, telling which thread it runs on.
class Worker : public CPdfThread {
 public:
  using CPdfThread::CPdfThread;
  int DoWork() override {
    thread_id = GetCurrentThreadId();
    return CPdfThread::DoWork();
  }
  std::atomic<DWORD> thread_id{0};
};

// Starts the worker and pauses it between two records of a page once it has played some: the
// pause is always asked for while the test holds the status record, which the worker writes at
// every record of a page, so that it gets at most one record further before it looks for the
// pause. False when it did not pause there.
bool StartAndPauseBetweenRecords(Worker& worker) {
  CSharedMemory& status = worker.StatusLock();
  status.Lock();
  if (worker.Start(THREAD_PRIORITY_NORMAL, 0, nullptr, nullptr) != 1) {
    status.Unlock();
    return false;
  }
  // Each round: asked to pause, let go, paused; the records of the job's head write no status,
  // so it takes a round for each of them before the first record of a page is played.
  for (int round = 0; round < 1000; ++round) {
    SetEvent(worker.GetSuspendRequestEvent());
    status.Unlock();
    worker.Suspend(0);
    if (!worker.IsSuspended()) return false;  // it ended instead
    if (worker.ReadStatus().BytesDone > 0) return true;
    status.Lock();
    worker.Resume();
  }
  status.Unlock();
  return false;
}

TEST_F(Converter, TheWorkerPausesResumesAndStops) {
  const std::string job = SmallJob();
  const DWORD size = FileSize(job);
  const std::string out = Exchange("worker.pdf");
  auto make = [&] {
    auto* thread = new Worker("Quillforge", {ConversionJob{job, {}}}, out, CPdfDocSettings(), nullptr);
    thread->GetConverter().Writer().SetClockForTests(&kClock, -60);
    EXPECT_EQ(FileSize(out), 0u);  // created at once
    EXPECT_NE(GetFileAttributesA(out.c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(thread->MapStatus(), 1);
    const ConversionStatus s = thread->ReadStatus();
    EXPECT_EQ(s.State, static_cast<DWORD>(ConversionRunning));
    EXPECT_EQ(s.BytesTotal, 0u);
    return thread;
  };

  // Straight through: done, every byte counted, S + S/4 in all.
  Worker* plain = make();
  ASSERT_EQ(plain->Start(THREAD_PRIORITY_NORMAL, 0, nullptr, nullptr), 1);
  plain->WaitForExit(0);
  ConversionStatus s = plain->ReadStatus();
  EXPECT_EQ(plain->GetResult(), 1);
  EXPECT_EQ(plain->GetOutputPath(), out);
  EXPECT_EQ(s.State, static_cast<DWORD>(ConversionDone));
  EXPECT_EQ(s.BytesTotal, size + size / 4);
  EXPECT_EQ(s.BytesDone, s.BytesTotal);
  EXPECT_EQ(s.PdfVersion, 0x0102);
  delete plain;
  const std::string reference = test::read_file(out);
  ASSERT_FALSE(reference.empty());

  // Paused between records and resumed: held while paused, with the status where the pause found
  // it; the PDF is the same.
  Worker* paused = make();
  ASSERT_TRUE(StartAndPauseBetweenRecords(*paused)) << "the worker did not pause between records";
  ASSERT_EQ(paused->IsSuspended(), 1);
  const ConversionStatus held = paused->ReadStatus();
  EXPECT_EQ(held.State, static_cast<DWORD>(ConversionRunning));
  EXPECT_GT(held.BytesDone, 0u);
  EXPECT_LT(held.BytesDone, size);
  EXPECT_TRUE(test::WaitUntilHeld(paused->thread_id, 30000)) << "the paused worker still runs";
  EXPECT_EQ(paused->ReadStatus().BytesDone, held.BytesDone);
  paused->Resume();
  paused->WaitForExit(0);
  EXPECT_EQ(paused->GetResult(), 1);
  EXPECT_EQ(paused->ReadStatus().State, static_cast<DWORD>(ConversionDone));
  delete paused;
  EXPECT_TRUE(test::read_file(out) == reference);

  // Stopped while paused: failed, no PDF, the output path emptied.
  Worker* stopped = make();
  ASSERT_TRUE(StartAndPauseBetweenRecords(*stopped)) << "the worker did not pause between records";
  stopped->Stop(1, 0);
  EXPECT_EQ(stopped->GetResult(), 0);
  EXPECT_EQ(stopped->GetOutputPath(), "");
  s = stopped->ReadStatus();
  EXPECT_EQ(s.State, static_cast<DWORD>(ConversionFailed));
  EXPECT_EQ(s.BytesDone, s.BytesTotal);
  EXPECT_EQ(GetFileAttributesA(out.c_str()), INVALID_FILE_ATTRIBUTES);
  delete stopped;
  EXPECT_TRUE(boxes.calls.empty());

  // An output that cannot be created: the state stays 1 and the path is emptied.
  CPdfThread unwritable("Quillforge", {ConversionJob{job, {}}}, Exchange("no such folder\\x.pdf"), CPdfDocSettings(),
                        nullptr);
  EXPECT_EQ(boxes.calls.size(), 1u);
  ASSERT_EQ(unwritable.MapStatus(), 1);
  ASSERT_EQ(unwritable.Start(THREAD_PRIORITY_NORMAL, 0, nullptr, nullptr), 1);
  unwritable.WaitForExit(0);
  EXPECT_EQ(unwritable.GetResult(), 0);
  EXPECT_EQ(unwritable.GetOutputPath(), "");
  EXPECT_EQ(unwritable.ReadStatus().State, static_cast<DWORD>(ConversionRunning));
}

}  // namespace
