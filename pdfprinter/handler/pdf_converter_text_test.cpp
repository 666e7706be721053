// The converter's text on generated job files: fonts of the system and fonts that travel in the
// job file, UTF-16 runs with umlauts at the printing application's advances, colours, a double-byte
// and a symbol font, character spacing, simulated bold and italic, vertical text, and damaged font
// records and font files; and the writer's automatic links. The PDFs, the GDI playback of their pages and the printed strings
// stay in converter_text_pdfs for the host check (check_converted_text.py), which checks them
// with qpdf, pdffonts, pdftotext, fontTools and a rendering by pdftoppm.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "codec/report.h"
#include "common/globals.h"
#include "common/registry.h"
#include "common/testdata/msgbox_recorder.h"
#include "handler/convert_fixture.h"
#include "handler/link_finder.h"
#include "handler/pdf_converter.h"
#include "handler/pdf_test_util.h"
#include "jobfile/gdi_job_player.h"

using namespace convert_fixture;

namespace {

const std::string kExchange = "converter_text_pdfs";
const std::string kFonts = "/usr/share/fonts/truetype/dejavu/";
const char kDroidFile[] = "/usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf";
const char kPrinter[] = "Quillforge";
const SYSTEMTIME kClock = {2026, 3, 2, 10, 9, 30, 0, 0};
constexpr WORD kDpi = 150;
constexpr QfResourceId kJobFontFile = 7;

std::string Exchange(const std::string& name) {
  CreateDirectoryA(kExchange.c_str(), nullptr);
  return kExchange + "\\" + name;
}

Bytes ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The font record of a description.
Bytes FontRecord(QfResourceId id, const LOGFONTW& font) {
  QfFontRecord f;
  f.id = id;
  f.unicode = 1;
  f.wide = font;
  f.wide.lfOutPrecision = OUT_TT_ONLY_PRECIS;
  return BuildFontRecord(f);
}

// The font record of a face, or of the job's font file `file_id` (its reference in the face).
Bytes FontRecord(QfResourceId id, const wchar_t* face, int height, int weight, QfResourceId file_id = 0) {
  QfFontRecord f;
  f.id = id;
  f.unicode = 1;
  f.wide.lfHeight = -height;
  f.wide.lfWeight = weight;
  f.wide.lfCharSet = ANSI_CHARSET;
  f.wide.lfOutPrecision = OUT_TT_ONLY_PRECIS;
  lstrcpynW(f.wide.lfFaceName, face, LF_FACESIZE);
  if (file_id) {
    f.wide.lfClipPrecision = 0x80;
    std::memset(f.wide.lfFaceName, 0, sizeof f.wide.lfFaceName);
    std::memcpy(f.wide.lfFaceName, &file_id, 4);
    reinterpret_cast<BYTE*>(f.wide.lfFaceName)[6] = kQfFontRefPresent;
  }
  return BuildFontRecord(f);
}

Bytes FontFileRecord(QfResourceId id, const Bytes& data) {
  Bytes body;
  play_fixture::Put32(&body, id);
  play_fixture::Put32(&body, static_cast<DWORD>(data.size()));
  body.insert(body.end(), data.begin(), data.end());
  return body;
}

Bytes TextAttr(QfResourceId font, COLORREF color) {
  QfTextAttr a;
  a.flags = kQfTextFont | kQfTextColor | kQfTextBackMode;
  a.font_id = font;
  a.text_color = color;
  a.back_mode = TRANSPARENT;
  return BuildTextAttr(a);
}

// A UTF-16 run at the advances GDI gives the face at that height, each widened by `extra`.
Bytes TextRun(const LOGFONTW& font, const std::wstring& text, std::int16_t x, std::int16_t y, int extra = 0) {
  HDC dc = CreateCompatibleDC(nullptr);
  HFONT f = CreateFontIndirectW(&font);
  HGDIOBJ old = SelectObject(dc, f);
  QfTextRunData run;
  run.flags = kQfRunWide;
  run.wide = text;
  run.position = {x, y};
  for (wchar_t c : text) {
    INT width = 0;
    GetCharWidth32W(dc, c, c, &width);
    run.wide_advances.push_back(static_cast<std::int16_t>(width + extra));
  }
  SelectObject(dc, old);
  DeleteObject(f);
  DeleteDC(dc);
  QfBytes body;
  EXPECT_EQ(BuildTextRun(run, &body), 1);
  return body;
}

LOGFONTW Face(const wchar_t* face, int height, int weight) {
  LOGFONTW f = {};
  f.lfHeight = -height;
  f.lfWeight = weight;
  f.lfCharSet = ANSI_CHARSET;
  lstrcpynW(f.lfFaceName, face, LF_FACESIZE);
  return f;
}

// One line of text: what is printed and where.
struct Line {
  const wchar_t* face;
  int height, weight;
  COLORREF color;
  std::wstring text;
  std::int16_t y;
  int extra;  // device units added to every advance
};

const Line kLines[] = {
    {L"DejaVu Sans", 40, FW_NORMAL, RGB(0, 0, 0), L"Grüße aus Köln", 80, 0},
    {L"DejaVu Sans", 30, FW_NORMAL, RGB(200, 0, 0), L"Äpfel, Öl & Übermut: 3 × 5 €", 160, 0},
    {L"DejaVu Sans", 30, FW_NORMAL, RGB(0, 0, 160), L"gesperrt", 240, 2},
    {L"DejaVu Sans Mono", 34, FW_NORMAL, RGB(0, 110, 0), L"Maße {ß}", 320, 0},
};

// The page of the lines, one font record per face and height; with a job font file, a last line
// in DejaVu Serif that travels in the job.
JobPage TextPage(bool job_font) {
  JobPage page;
  QfResourceId id = 1;
  for (const Line& l : kLines) {
    page.Add(OpFont, FontRecord(id, l.face, l.height, l.weight));
    page.Add(OpTextAttr, TextAttr(id, l.color));
    page.Add(OpTextRun, TextRun(Face(l.face, l.height, l.weight), l.text, 30, l.y, l.extra));
    ++id;
  }
  if (job_font) {
    page.Add(OpFontFile, FontFileRecord(kJobFontFile, ReadFile(kFonts + "DejaVuSerif.ttf")));
    page.Add(OpFont, FontRecord(id, L"", 44, FW_NORMAL, kJobFontFile));
    page.Add(OpTextAttr, TextAttr(id, RGB(90, 0, 90)));
    page.Add(OpTextRun, TextRun(Face(L"DejaVu Serif", 44, FW_NORMAL), L"Serifen: Überall", 30, 420));
    // Letters outside the font's code page go into a variant of the font.
    page.Add(OpTextAttr, TextAttr(2, RGB(0, 0, 0)));
    page.Add(OpTextRun, TextRun(Face(L"DejaVu Sans", 30, FW_NORMAL), L"Ωμέγα und Я", 30, 500));
  }
  return page;
}

std::wstring ExpectedText(bool job_font) {
  std::wstring all;
  for (const Line& l : kLines) all += l.text + L"\n";
  if (job_font) all += L"Serifen: Überall\nΩμέγα und Я\n";
  return all;
}

// Pages of other kinds of text, one font description per line: a double-byte font, a symbol font,
// character spacing, bold and italic asked of a font that has only its regular face, and vertical
// text in the vertical form of the double-byte font, whose full-width characters stand upright
// while its half-width ones lie on their side. The double-byte font has no Latin letters.
const wchar_t kDroid[] = L"Droid Sans Fallback";

struct KindLine {
  LOGFONTW font;
  COLORREF color;
  std::wstring text;
  std::int16_t x, y;
  int extra;
};

LOGFONTW Styled(const wchar_t* face, int height, int weight, BYTE italic, BYTE charset, LONG escapement = 0) {
  LOGFONTW f = Face(face, height, weight);
  f.lfItalic = italic;
  f.lfCharSet = charset;
  f.lfEscapement = f.lfOrientation = escapement;
  return f;
}

std::vector<std::vector<KindLine>> KindPages() {
  return {
      {
          {Styled(kDroid, 36, FW_NORMAL, 0, DEFAULT_CHARSET), RGB(0, 0, 0), L"汉字与日本語のテキスト", 30, 70, 0},
          {Styled(kDroid, 30, FW_NORMAL, 0, DEFAULT_CHARSET), RGB(0, 0, 150), L"全角ＡＢ１２ 半角ｱｲｳ", 30, 140, 0},
          {Styled(L"Wingdings", 40, FW_NORMAL, 0, SYMBOL_CHARSET), RGB(150, 0, 0), L"Gl nopq rstü¥", 30, 220, 0},
          {Styled(L"DejaVu Sans", 30, FW_NORMAL, 0, ANSI_CHARSET), RGB(0, 100, 0), L"Abstand", 30, 300, 9},
          {Styled(L"DejaVu Sans", 30, FW_NORMAL, 0, ANSI_CHARSET), RGB(0, 0, 0), L"eng", 30, 370, -3},
      },
      {
          {Styled(kDroid, 40, FW_BOLD, 0, DEFAULT_CHARSET), RGB(0, 0, 0), L"粗体字 太字", 30, 80, 0},
          {Styled(kDroid, 40, FW_NORMAL, 1, DEFAULT_CHARSET), RGB(0, 0, 0), L"斜体字 イタリック", 30, 180, 0},
          {Styled(kDroid, 40, FW_BOLD, 1, DEFAULT_CHARSET), RGB(120, 0, 0), L"粗斜体 両方", 30, 280, 0},
      },
      {
          {Styled((std::wstring(L"@") + kDroid).c_str(), 40, FW_NORMAL, 0, DEFAULT_CHARSET, 2700), RGB(0, 0, 0),
           L"縦書き。テスト、ＡＢ〜ｱｲｳ", 420, 40, 0},
      },
      {
          {Styled((std::wstring(L"@") + kDroid).c_str(), 40, FW_NORMAL, 0, DEFAULT_CHARSET), RGB(0, 0, 0),
           L"横書き。ｱｲ～ＡＢ", 30, 120, 0},
      },
  };
}

JobPage KindPage(const std::vector<KindLine>& lines, QfResourceId* id) {
  JobPage page;
  for (const KindLine& l : lines) {
    page.Add(OpFont, FontRecord(*id, l.font));
    page.Add(OpTextAttr, TextAttr(*id, l.color));
    page.Add(OpTextRun, TextRun(l.font, l.text, l.x, l.y, l.extra));
    ++*id;
  }
  return page;
}

void WriteUtf8(const std::string& path, const std::wstring& text) {
  char buffer[4096];
  const int n = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), buffer, sizeof buffer,
                                    nullptr, nullptr);
  std::ofstream(path, std::ios::binary).write(buffer, n);
}

// The printer's "Fonts" key: AlwaysEmbed set or cleared.
void SetAlwaysEmbed(DWORD value) {
  char path[512] = {};
  ASSERT_NE(GetPrinterKeyPath(kPrinter, path), nullptr);
  CRegistryKey key;
  ASSERT_EQ(key.Create(HKEY_CURRENT_USER, (std::string(path) + "\\Fonts").c_str()), 1);
  ASSERT_EQ(key.SetDword("AlwaysEmbed", value), 1);
}

class ConverterText : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_EQ(InitCommonLibrary(GetModuleHandleA(nullptr)), 1);
    for (const char* name : {"DejaVuSans.ttf", "DejaVuSansMono.ttf"})
      ASSERT_GT(AddFontResourceExA((kFonts + name).c_str(), FR_PRIVATE, nullptr), 0) << name;
    ASSERT_GT(AddFontResourceExA(kDroidFile, FR_PRIVATE, nullptr), 0) << kDroidFile;
  }
  void TearDown() override { SetAlwaysEmbed(0); }
  MsgBoxRecorder boxes;
};

pdftest::ParsedPdf Convert(const std::string& job, const std::string& pdf, int* result) {
  CPdfConverter converter(kPrinter);
  converter.Writer().SetClockForTests(&kClock, -60);
  converter.Writer().SetOutputSwitches(1, 0);
  *result = converter.Convert({ConversionJob{job, {}}}, pdf.c_str(), nullptr, CPdfDocSettings());
  return pdftest::ParsePdf(pdf);
}

std::string AllContent(const pdftest::ParsedPdf& pdf) {
  std::string all;
  for (const auto& [number, object] : pdf.objects) {
    const std::size_t at = object.body.find("/Contents ");
    if (object.body.find("/Type /Page\n") == std::string::npos || at == std::string::npos) continue;
    all += pdftest::StreamBytes(pdf, std::atoi(object.body.c_str() + at + 10));
  }
  return all;
}

int Count(const std::string& text, const std::string& what) {
  int n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST_F(ConverterText, RunsBecomeTextInEmbeddedSubsetsAndMatchTheirPlayback) {
  SetAlwaysEmbed(1);
  const std::string job = Exchange("text_embedded.qf");
  const std::vector<JobPage> pages = {TextPage(true)};
  ASSERT_EQ(WriteConvertJob(job, pages, kDpi), 1);
  int result = 0;
  const pdftest::ParsedPdf pdf = Convert(job, Exchange("text_embedded.pdf"), &result);
  ASSERT_EQ(result, 1);
  const std::string content = AllContent(pdf);
  // One font per styled face: DejaVu Sans at two sizes is one font, and a size change alone
  // selects it again while the same size does not. The Greek and Cyrillic letters of the last
  // line are shown by its variant, the words between them by the font itself.
  EXPECT_EQ(Count(content, "/F1 "), 3) << content;
  EXPECT_EQ(Count(content, "/F1+1 14.4 Tf"), 2) << content;
  EXPECT_EQ(Count(content, " Tf"), 7) << content;
  EXPECT_EQ(Count(content, "BT\n"), Count(content, "ET\n"));
  // The widened run is spaced by its 2 extra units (0.96 points) beyond the font's widths, within
  // the rounding of the recorded whole-unit advances.
  bool spaced = false;
  for (std::size_t at = content.find(" Tc"); at != std::string::npos; at = content.find(" Tc", at + 1)) {
    const std::size_t from = content.rfind(' ', at - 1) + 1;
    const double tc = std::atof(content.substr(from, at - from).c_str());
    spaced |= tc > 0.6 && tc < 1.4;
  }
  EXPECT_TRUE(spaced) << content;
  // Umlauts are written as their WinAnsi codes.
  EXPECT_NE(content.find("\\374"), std::string::npos) << content;
  EXPECT_NE(content.find("\\337"), std::string::npos) << content;
  WriteUtf8(Exchange("text_embedded.txt"), ExpectedText(true));

  Canvas canvas(600, 600);
  GdiJobPlayer player(canvas.dc);
  ASSERT_EQ(player.Open(job.c_str(), 0, 0, nullptr), 1);
  ASSERT_EQ(player.Play(CQfFile::PlayDocument, 0), 1);
  ASSERT_TRUE(canvas.WritePpm(Exchange("text_embedded-1.ppm")));
}

// A double-byte font, a symbol font, character spacing, simulated bold and italic and vertical
// text, embedded: the host check compares each page with its GDI playback.
TEST_F(ConverterText, OtherKindsOfTextMatchTheirPlayback) {
  SetAlwaysEmbed(1);
  const auto lines = KindPages();
  std::vector<JobPage> pages;
  QfResourceId id = 1;
  std::wstring expected;
  for (const auto& page : lines) {
    pages.push_back(KindPage(page, &id));
    for (const KindLine& l : page) expected += l.text + L"\n";
  }
  const std::string job = Exchange("text_kinds.qf");
  ASSERT_EQ(WriteConvertJob(job, pages, kDpi), 1);
  int result = 0;
  const pdftest::ParsedPdf pdf = Convert(job, Exchange("text_kinds.pdf"), &result);
  ASSERT_EQ(result, 1);
  const std::string content = AllContent(pdf);
  // Bold asked of the regular face is drawn filled and stroked with the text colour, at a line
  // width of a 35th of the size (19.2 points here); italic slants the text matrix by a fifth.
  EXPECT_NE(content.find("0.548571 w"), std::string::npos) << content;
  EXPECT_NE(content.find("2 Tr "), std::string::npos) << content;
  EXPECT_NE(content.find("1 0 0.2 1 "), std::string::npos) << content;
  // Vertical text: its half-width letters turned by the run's angle, its full-width characters upright.
  EXPECT_NE(content.find("0 -1 1 0 "), std::string::npos) << content;
  // Drawn unrotated, its full-width characters turn by 90 degrees and its full-width tilde is
  // flipped, after which the plain matrix is put back.
  EXPECT_NE(content.find("0 1 -1 0 "), std::string::npos) << content;
  EXPECT_NE(content.find(" Tj\n1 0 0 1 0 0 Tm "), std::string::npos) << content;
  EXPECT_NE(content.find("1 0 0 -1 "), std::string::npos) << content;
  EXPECT_EQ(Count(content, "BT\n"), Count(content, "ET\n"));
  WriteUtf8(Exchange("text_kinds.txt"), expected);

  for (DWORD i = 0; i < pages.size(); ++i) {
    Canvas canvas(600, 600);
    GdiJobPlayer player(canvas.dc);
    ASSERT_EQ(player.Open(job.c_str(), 0, 0, nullptr), 1);
    ASSERT_EQ(player.Play(CQfFile::PlayPage, i), 1) << i;
    ASSERT_TRUE(canvas.WritePpm(Exchange("text_kinds-" + std::to_string(i + 1) + ".ppm")));
  }
}

TEST_F(ConverterText, SystemFontsAreNamedWithoutTheirProgram) {
  const std::string job = Exchange("text_named.qf");
  ASSERT_EQ(WriteConvertJob(job, {TextPage(false)}, kDpi), 1);
  int result = 0;
  const pdftest::ParsedPdf pdf = Convert(job, Exchange("text_named.pdf"), &result);
  ASSERT_EQ(result, 1);
  std::string dictionaries;
  for (const auto& [number, object] : pdf.objects) dictionaries += object.body;
  EXPECT_NE(dictionaries.find("/BaseFont /DejaVuSans\n"), std::string::npos);
  EXPECT_NE(dictionaries.find("/BaseFont /DejaVuSansMono\n"), std::string::npos);
  EXPECT_EQ(dictionaries.find("/FontFile2"), std::string::npos);
  WriteUtf8(Exchange("text_named.txt"), ExpectedText(false));
}

// What a damaged font costs: a font file whose data is not a font, and a font record too short
// for its description, stop the job with their messages; a font record whose font file the job
// lacks only loses its face, and its text is drawn in the font the system chooses.
TEST_F(ConverterText, DamagedFontsStopOnlyWhatTheyMust) {
  Bytes cut = FontRecord(1, L"DejaVu Sans", 40, FW_NORMAL);
  cut.resize(20);
  struct Case {
    const char* name;
    std::vector<std::pair<BYTE, Bytes>> records;
    int converts;
    const char* message;  // in the detail or the system text of a report
  } cases[] = {
      {"damaged_file",
       {{OpFontFile, FontFileRecord(kJobFontFile, Bytes(600, 0x41))}, {OpFont, FontRecord(1, L"", 40, FW_NORMAL, kJobFontFile)}},
       0,
       "CQfFile::PatchFamilyName call to CTtf::Parse failed"},
      {"damaged_record", {{OpFont, cut}}, 0, "opcode 9 at offset"},
      {"missing_file", {{OpFont, FontRecord(1, L"", 40, FW_NORMAL, kJobFontFile)}}, 1, nullptr},
  };
  for (Case& c : cases) {
    JobPage page;
    page.records = c.records;
    page.Add(OpTextAttr, TextAttr(1, RGB(0, 0, 0)));
    page.Add(OpTextRun, TextRun(Face(L"DejaVu Sans", 40, FW_NORMAL), L"kept", 30, 80));
    const std::string job = Exchange(std::string(c.name) + ".qf");
    ASSERT_EQ(WriteConvertJob(job, {page}, kDpi), 1) << c.name;
    QfCollectingSink sink;
    int result = -1;
    const std::string pdf = Exchange(std::string(c.name) + (c.converts ? ".pdf" : ".out"));
    const pdftest::ParsedPdf parsed = Convert(job, pdf, &result);
    EXPECT_EQ(result, c.converts) << c.name;
    if (c.message) {
      bool reported = false;
      for (const QfError& e : sink.errors)
        reported |= (e.detail + " " + e.system_text).find(c.message) != std::string::npos;
      EXPECT_TRUE(reported) << c.name;
    } else {
      // Another font's widths: the letters are placed one by one (the host check reads them back).
      EXPECT_GE(Count(AllContent(parsed), ") Tj"), 1) << c.name;
      WriteUtf8(Exchange(std::string(c.name) + ".txt"), L"kept\n");
    }
  }
}

// The writer's fonts and text state without a job: names, registration and the operators written
// only when the stream's state differs from the wanted one.
TEST_F(ConverterText, FontNamesAndRegistration) {
  LOGFONTA lf = {};
  lstrcpyA(lf.lfFaceName, "Times New Roman");
  lf.lfWeight = FW_BOLD;
  lf.lfItalic = 1;
  EXPECT_EQ(FaceStyleName(lf), "TimesNewRoman,BoldItalic");
  lstrcpyA(lf.lfFaceName, "Arial");
  lf.lfWeight = FW_NORMAL;
  lf.lfItalic = 0;
  EXPECT_EQ(FaceStyleName(lf), "Arial");
  EXPECT_EQ(SubsetTagFor(0), "AAAAAA");
  EXPECT_EQ(SubsetTagFor(27), "AAAABB");
  CPdfFile writer;
  writer.SetSubsetTagCounter(308915775ul);  // 26^6 - 1: the last tag, then the counter starts again
  EXPECT_EQ(writer.NextSubsetTag(), "ZZZZZZ");
  EXPECT_EQ(writer.NextSubsetTag(), "AAAAAA");

  EXPECT_EQ(writer.AddFont(lf, 0, ""), 0);
  EXPECT_EQ(writer.AddFont(lf, 1, ""), 0);  // the same styled face: one font, the last flag
  EXPECT_EQ(writer.GetFont(0)->embed, 1);
  LOGFONTA vertical = lf;
  lstrcpyA(vertical.lfFaceName, "@Arial");
  EXPECT_EQ(writer.AddFont(vertical, 0, ""), 1);
  EXPECT_EQ(writer.GetFont(1)->vertical, 1);
  EXPECT_STREQ(writer.GetFont(1)->log_font.lfFaceName, "Arial");
  EXPECT_EQ(writer.GetFont(1)->display_name, "@Arial");
  // An alias entered for a face is kept by a font of that face registered later.
  writer.SetFontAlias("Tahoma", "Verdana");
  LOGFONTA tahoma = lf;
  lstrcpyA(tahoma.lfFaceName, "Tahoma");
  EXPECT_EQ(writer.GetFont(writer.AddFont(tahoma, 1, ""))->alias, "Verdana");
}

TEST_F(ConverterText, TextOperatorsAreWrittenOnlyOnChange) {
  CPdfFile writer;
  writer.SetOutputSwitches(1, 0);
  const std::string path = Exchange("text_state.pdf");
  ASSERT_EQ(writer.Open(path.c_str(), CPdfDocSettings()), 1);
  const RECT paper = {0, 0, 612, 792};
  ASSERT_EQ(writer.StartPage(paper, paper, 72), 1);
  LOGFONTA lf = {};
  lstrcpyA(lf.lfFaceName, "DejaVu Sans");
  const int font = writer.AddFont(lf, 1, "");
  const int widths[] = {10, 10, 10};
  writer.SetFont(font, 12, 0, nullptr, nullptr);
  ASSERT_EQ(writer.DrawTextA(POINT{72, 100}, "abc", 3, widths), 1);
  writer.SetFont(font, 12, 0, nullptr, nullptr);
  ASSERT_EQ(writer.DrawTextA(POINT{72, 100}, "abc", 3, widths), 1);  // the same point: a zero move
  writer.SetFont(font, 14, 0, nullptr, nullptr);
  ASSERT_EQ(writer.DrawTextA(POINT{72, 130}, "abc", 3, nullptr), 1);
  ASSERT_EQ(writer.SetTextRenderMode(2, 1), 1);
  ASSERT_EQ(writer.WritePage(), 1);
  ASSERT_EQ(writer.Close(nullptr, nullptr), 1);
  const pdftest::ParsedPdf pdf = pdftest::ParsePdf(path);
  ASSERT_EQ(pdf.error, "");
  const std::string content = pdftest::StreamBytes(pdf, 4);
  EXPECT_EQ(Count(content, "/F1 12 Tf"), 1) << content;
  EXPECT_EQ(Count(content, "/F1 14 Tf"), 1) << content;
  EXPECT_EQ(Count(content, "0 0 TD "), 1) << content;
  EXPECT_EQ(Count(content, "BT\n"), 1) << content;
  EXPECT_NE(content.find(" (abc) Tj"), std::string::npos) << content;
  EXPECT_NE(content.find("2 Tr "), std::string::npos) << content;
}

// Addresses found in text: where they start and end, the target a link opens, and words that a
// justified line separates by a wider advance instead of a blank.
TEST_F(ConverterText, AddressesAreFoundInText) {
  struct Case {
    const char* text;
    int offset, length;  // offset -1: none
    const char* target;
  } cases[] = {
      {"see www.example.com.", 4, 15, "http://www.example.com"},
      {"HTTPS://x.org/a?b=1, ok", 0, 19, "HTTPS://x.org/a?b=1"},
      {"mail anna.b@example.de!", 5, 17, "mailto:anna.b@example.de"},
      {"ftp.example.net/pub", 0, 19, "ftp://ftp.example.net/pub"},
      {"no address here", -1, 0, ""},
      {"swww.example.com", -1, 0, ""},  // inside a word
      {"http:// alone", -1, 0, ""},
      {"a@b", -1, 0, ""},
  };
  for (const Case& c : cases) {
    int offset = -1, length = 0;
    std::string target;
    const int found = FindLinkInText(c.text, static_cast<int>(std::strlen(c.text)), &offset, &length, &target, nullptr,
                                     nullptr, 0);
    EXPECT_EQ(found, c.offset >= 0 ? 1 : 0) << c.text;
    if (c.offset < 0) continue;
    EXPECT_EQ(offset, c.offset) << c.text;
    EXPECT_EQ(length, c.length) << c.text;
    EXPECT_EQ(target, c.target) << c.text;
  }
  // "Linkwww.a.de" justified: the advance after "Link" exceeds its width by the word gap.
  const char joined[] = "Linkwww.a.de";
  std::vector<double> advances(12, 5.0), widths(12, 5.0);
  int offset = -1, length = 0;
  std::string target;
  EXPECT_EQ(FindLinkInText(joined, 12, &offset, &length, &target, advances.data(), widths.data(), 3.0), 0);
  advances[3] = 8.0;
  EXPECT_EQ(FindLinkInText(joined, 12, &offset, &length, &target, advances.data(), widths.data(), 3.0), 1);
  EXPECT_EQ(offset, 4);
  EXPECT_EQ(target, "http://www.a.de");
  EXPECT_EQ(FindLinkInText(joined, 12, &offset, &length, &target, advances.data(), nullptr, 3.0), 0);
}

// With automatic links on, an address in a run is drawn on its own, recoloured and underlined as
// the style asks, and a link annotation covers exactly its advances.
TEST_F(ConverterText, AutomaticLinksCoverTheirAddress) {
  CPdfFile writer;
  writer.SetOutputSwitches(1, 0);
  const std::string path = Exchange("links.pdf");
  ASSERT_EQ(writer.Open(path.c_str(), CPdfDocSettings()), 1);
  // 12-point text at 6000 dpi is 1000 device units high: GDI's widths are the PDF font's widths.
  const WORD dpi = 6000;
  const RECT paper = {0, 0, 612 * dpi / 72, 792 * dpi / 72};
  ASSERT_EQ(writer.StartPage(paper, paper, dpi), 1);
  LOGFONTA lf = {};
  lstrcpyA(lf.lfFaceName, "DejaVu Sans");
  const int font = writer.AddFont(lf, 1, "");
  writer.SetFont(font, 1000, 0, nullptr, nullptr);
  writer.SetTextColor(RGB(0, 0, 0));
  LinkStyle style;
  style.Border = 1;
  style.Recolor = 1;
  style.Color = RGB(0, 0, 255);
  writer.SetAutoLinks(1, &style);
  const std::wstring text = L"Siehe www.example.com/a heute";
  HDC dc = CreateCompatibleDC(nullptr);
  LOGFONTW measured = Face(L"DejaVu Sans", 1000, FW_NORMAL);
  HFONT f = CreateFontIndirectW(&measured);
  HGDIOBJ old = SelectObject(dc, f);
  std::vector<int> advances;
  for (wchar_t c : text) {
    INT width = 0;
    GetCharWidth32W(dc, c, c, &width);
    advances.push_back(width);
  }
  SelectObject(dc, old);
  DeleteObject(f);
  DeleteDC(dc);
  int visible = 0;
  ASSERT_EQ(writer.DrawTextW(POINT{6000, 6000}, text.c_str(), -1, advances.data(), nullptr, 0, &visible), 1);
  ASSERT_EQ(writer.GetPageLinks().size(), 1u);
  const PdfLink link = writer.GetPageLinks()[0];
  double before = 72, address = 0;
  for (int i = 0; i < 6; ++i) before += advances[static_cast<std::size_t>(i)] * 72.0 / dpi;
  for (int i = 6; i < 23; ++i) address += advances[static_cast<std::size_t>(i)] * 72.0 / dpi;
  EXPECT_NEAR(link.rect[0], before, 1e-6);
  EXPECT_NEAR(link.rect[2], before + address, 1e-6);
  EXPECT_GT(link.rect[1], link.rect[3]);
  EXPECT_EQ(link.uri, "http://www.example.com/a");
  EXPECT_EQ(link.style.Color, RGB(0, 0, 255));
  ASSERT_EQ(writer.WritePage(), 1);
  ASSERT_EQ(writer.Close(nullptr, nullptr), 1);
  const pdftest::ParsedPdf pdf = pdftest::ParsePdf(path);
  ASSERT_EQ(pdf.error, "");
  const std::string content = pdftest::StreamBytes(pdf, 4);
  // The words around the address and the address itself, one string each; the address in blue
  // with a line below it.
  EXPECT_EQ(Count(content, ") Tj"), 3) << content;
  EXPECT_NE(content.find("(www.example.com/a) Tj"), std::string::npos) << content;
  EXPECT_NE(content.find("0 0 1 rg"), std::string::npos) << content;
  EXPECT_EQ(Count(content, " l\n"), 1) << content;
  std::string objects;
  for (const auto& [number, object] : pdf.objects) objects += object.body;
  EXPECT_NE(objects.find("/Annots "), std::string::npos);
  EXPECT_NE(objects.find("/URI (http://www.example.com/a)"), std::string::npos) << objects;
  EXPECT_NE(objects.find("/Border [0 0 0]"), std::string::npos) << objects;
  WriteUtf8(Exchange("links.txt"), text + L"\n");
}

}  // namespace
