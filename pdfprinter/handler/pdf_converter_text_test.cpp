// The converter's text on generated job files: fonts of the system and fonts that travel in the
// job file, UTF-16 runs with umlauts at the printing application's advances, colours, a double-byte
// and a symbol font, character spacing, simulated bold and italic, vertical text, damaged font
// records and font files, right-to-left runs, text captured as headings and the outline made of them
// with the user's edits (bookmarks); the writer's automatic links. Then the job player's own font
// services on the same jobs: symbol fonts, completed advances, the font list and the name/value pairs. The PDFs, the reader library's drawing of their pages and the printed strings
// stay in converter_text_pdfs for the host check (check_converted_text.py), which checks them
// with qpdf, pdffonts, pdftotext, fontTools, mutool and a rendering by pdftoppm.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <memory>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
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
#include "jobfile/library_pages.h"
#include "jobfile/ttf.h"
#include "jobfile/ttf_damage.h"
#include "jobfile/type1_fixture.h"
#include "jobfile/type1_standin.h"
#include "tests/fresh_folder.h"

using namespace convert_fixture;

namespace {

const std::string kExchange = "converter_text_pdfs";
const auto* const kFreshExchange = test::EmptiedBeforeTheTests(kExchange);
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

// The job's pages as the reader library draws them at 100 dpi, NAME-N.ppm beside the PDF, for the
// host check's comparison with the rendered PDF.
void WritePlayback(const std::string& job, const std::string& name) {
  EXPECT_EQ(library_pages::WritePages(job, Exchange(name)), "") << name;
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

using play_fixture::FontFileRecord;
using play_fixture::FontRecord;

using play_fixture::TextAttr;

// A UTF-16 run at the advances GDI gives the face at that height, each widened by `extra`.
Bytes TextRun(const LOGFONTW& font, const std::wstring& text, std::int16_t x, std::int16_t y, int extra = 0) {
  QfTextRunData run;
  run.flags = kQfRunWide;
  run.wide = text;
  run.position = {x, y};
  for (std::int16_t width : GdiWidths(font, text))
    run.wide_advances.push_back(static_cast<std::int16_t>(width + extra));
  QfBytes body;
  EXPECT_EQ(BuildTextRun(run, &body), 1);
  return body;
}

// The widths GDI gives the characters of the text in the face.
std::vector<std::int16_t> Widths(const LOGFONTW& font, const std::wstring& text) { return GdiWidths(font, text); }

// A run of UTF-16 text, glyphs or 8-bit text at the given advances.
Bytes RunRecord(BYTE part, const std::wstring& text, std::int16_t x, std::int16_t y, const std::vector<std::int16_t>& advances,
          const std::vector<std::uint16_t>& glyphs = {}) {
  QfTextRunData run;
  run.flags = part;
  if (part == kQfRunAnsi) {
    run.ansi.assign(text.begin(), text.end());
    run.ansi_advances = advances;
  } else {
    run.wide = part == kQfRunWide ? text : L"";
    run.glyphs = glyphs;
    run.wide_advances = advances;
  }
  run.position = {x, y};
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

// A value of the printer's "Fonts" key set or cleared: AlwaysEmbed, or a face to embed.
void SetFontsValue(const char* name, DWORD value) {
  char path[512] = {};
  ASSERT_NE(GetPrinterKeyPath(kPrinter, path), nullptr);
  CRegistryKey key;
  ASSERT_EQ(key.Create(HKEY_CURRENT_USER, (std::string(path) + "\\Fonts").c_str()), 1);
  ASSERT_EQ(key.SetDword(name, value), 1);
}
void SetAlwaysEmbed(DWORD value) { SetFontsValue("AlwaysEmbed", value); }

// The Type 1 font of the job: its family is installed on the system as OpenType, so the printer's
// settings name it to have the job's own program embedded.
const char kType1Family[] = "Nimbus Sans";
const char kType1Name[] = "NimbusSans-Regular";

class ConverterText : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_EQ(InitCommonLibrary(GetModuleHandleA(nullptr)), 1);
    for (const char* name : {"DejaVuSans.ttf", "DejaVuSansMono.ttf", "DejaVuSans-Bold.ttf"})
      ASSERT_GT(AddFontResourceExA((kFonts + name).c_str(), FR_PRIVATE, nullptr), 0) << name;
    ASSERT_GT(AddFontResourceExA(kDroidFile, FR_PRIVATE, nullptr), 0) << kDroidFile;
  }
  void TearDown() override {
    SetAlwaysEmbed(0);
    SetFontsValue("DejaVu Serif", 0);
    SetFontsValue(kType1Family, 0);
  }
  MsgBoxRecorder boxes;
};

pdftest::ParsedPdf Convert(const std::string& job, const std::string& pdf, int* result,
                           CPdfConverter* with = nullptr, const CPdfDocSettings& settings = CPdfDocSettings()) {
  CPdfConverter own(kPrinter);
  CPdfConverter& converter = with ? *with : own;
  converter.Writer().SetClockForTests(&kClock, -60);
  converter.Writer().SetOutputSwitches(1, 0);
  *result = converter.Convert({ConversionJob{job, {}}}, pdf.c_str(), nullptr, settings, nullptr);
  return pdftest::ParsePdf(pdf);
}

// What the sink collected, one report a line.
std::string Reported(const QfCollectingSink& sink) {
  std::string all;
  for (const QfError& e : sink.errors) all += std::to_string(e.number) + " " + e.detail + " " + e.system_text + "\n";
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
  const std::string content = pdftest::AllContent(pdf);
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

  WritePlayback(job, "text_embedded");
}

// A double-byte font, a symbol font, character spacing, simulated bold and italic and vertical
// text, embedded: the host check compares each page with the reader library's drawing of it.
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
  const std::string content = pdftest::AllContent(pdf);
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

  WritePlayback(job, "text_kinds");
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

// Where a font program's table lies: its directory entry's offset and length.
struct TableAt {
  DWORD entry = 0, offset = 0, length = 0;
};
TableAt FindTable(const Bytes& font, const char* tag) {
  for (unsigned t = 0; t < fonttest::Get16(font, 4); ++t) {
    const DWORD e = 12 + 16 * t;
    if (std::memcmp(&font[e], tag, 4) == 0) return {e, fonttest::Get32(font, e + 8), fonttest::Get32(font, e + 12)};
  }
  return {};
}

void Put16BE(Bytes* b, DWORD at, DWORD v) {
  (*b)[at] = BYTE(v >> 8);
  (*b)[at + 1] = BYTE(v);
}
void Put32BE(Bytes* b, DWORD at, DWORD v) {
  Put16BE(b, at, v >> 16);
  Put16BE(b, at + 2, v & 0xFFFF);
}

// A job font whose tables the system's rasteriser would trust while drawing, each with one damage
// the parser lets through or stops at, is refused before it is installed: the job goes on, its
// text in the face the system substitutes, and the report says what was damaged. The whole font
// is installed and embedded. The small font has short glyph offsets, a format-4, a format-0 and a
// format-6 character map, four metrics for ten glyphs and a composite glyph 7; the last case
// carries it damaged in a collection.
TEST_F(ConverterText, DamagedTrueTypeFontFilesAreRefusedAndTheJobGoesOn) {
  SetAlwaysEmbed(1);
  const Bytes whole = fonttest::MiniSeed();
  const TableAt loca = FindTable(whole, "loca"), glyf = FindTable(whole, "glyf"), cmap = FindTable(whole, "cmap"),
                hhea = FindTable(whole, "hhea"), hmtx = FindTable(whole, "hmtx"), name = FindTable(whole, "name"),
                head = FindTable(whole, "head");
  ASSERT_NE(loca.offset * glyf.offset * cmap.offset * hhea.offset * hmtx.offset * name.offset * head.offset, 0u);
  const DWORD glyph7 = glyf.offset + 2 * fonttest::Get16(whole, loca.offset + 2 * 7);
  ASSERT_EQ(fonttest::Get16(whole, glyph7), 0xFFFFu);  // composite
  const DWORD glyph1 = glyf.offset + 2 * fonttest::Get16(whole, loca.offset + 2 * 1);
  auto subtable_of = [&](int record) { return cmap.offset + fonttest::Get32(whole, cmap.offset + 8 + 8 * record); };
  int format4 = 0;
  while (fonttest::Get16(whole, subtable_of(format4)) != 4) ++format4;
  const DWORD subtable4 = subtable_of(format4);
  struct Case {
    const char* name;
    std::function<void(Bytes*)> damage;
    const char* note;  // in the report; null: the font is whole and installed
  } cases[] = {
      {"ttf_whole", [](Bytes*) {}, nullptr},
      {"ttf_table_past_end", [&](Bytes* f) { Put32BE(f, glyf.entry + 12, DWORD(f->size())); },
       "table directory or a fixed table does not fit"},
      {"ttf_loca_past_glyf", [&](Bytes* f) { Put16BE(f, loca.offset + 2 * 10, glyf.length / 2 + 2); },
       "glyph index points past the outlines"},
      {"ttf_loca_backwards", [&](Bytes* f) { Put16BE(f, loca.offset + 2 * 3, 0); }, "glyph index runs backwards"},
      {"ttf_loca_short", [&](Bytes* f) { Put32BE(f, loca.entry + 12, 2 * 10); }, "glyph index is shorter"},
      {"ttf_outline_past_record", [&](Bytes* f) { Put16BE(f, glyph1 + 10, 200); }, "an outline runs past its record"},
      {"ttf_component_missing", [&](Bytes* f) { Put16BE(f, glyph7 + 12, 300); },
       "composite outline is damaged or names a glyph the font lacks"},
      {"ttf_cmap_subtable_past_table", [&](Bytes* f) { Put32BE(f, cmap.offset + 8, cmap.length - 4); },
       "character map"},
      {"ttf_cmap_segments_past_subtable", [&](Bytes* f) { Put16BE(f, subtable4 + 6, 2 * 200); },
       "segment character map runs past its table"},
      {"ttf_cmap_range_past_array",  // the first segment's idRangeOffset
       [&](Bytes* f) { Put16BE(f, subtable4 + 16 + 3 * fonttest::Get16(whole, subtable4 + 6), 0x7FF0); },
       "points outside its glyph array"},
      {"ttf_hmtx_short", [&](Bytes* f) { Put32BE(f, hmtx.entry + 12, hmtx.length - 4); }, "metrics table is shorter"},
      {"ttf_metrics_beyond_glyphs", [&](Bytes* f) { Put16BE(f, hhea.offset + 34, 11); }, "number of metrics"},
      {"ttf_name_past_table", [&](Bytes* f) { Put16BE(f, name.offset + 6 + 10, 0xFF00); }, "name lies outside"},
      {"ttf_units_per_em", [&](Bytes* f) { Put16BE(f, head.offset + 18, 0); }, "units per em"},
      // A collection whose members share the damaged glyph index.
      {"ttc_loca_past_glyf",
       [&](Bytes* f) {
         Put16BE(f, loca.offset + 2 * 10, glyf.length / 2 + 2);
         *f = fonttest::TwoMemberCollection(*f);
       },
       "glyph index points past the outlines"},
  };
  for (const Case& c : cases) {
    Bytes font = whole;
    c.damage(&font);
    if (c.note) { ASSERT_NE(font, whole) << c.name; }
    JobPage page;
    page.Add(OpFontFile, FontFileRecord(kJobFontFile, font));
    page.Add(OpFont, FontRecord(1, L"", 60, FW_NORMAL, kJobFontFile));
    page.Add(OpTextAttr, TextAttr(1, RGB(0, 0, 0)));
    page.Add(OpTextRun, RunRecord(kQfRunWide, L"ABC", 30, 100, {40, 40, 40}));
    const std::string job = Exchange(std::string(c.name) + ".qf");
    ASSERT_EQ(WriteConvertJob(job, {page}, kDpi), 1) << c.name;
    QfCollectingSink sink;
    int result = -1;
    const pdftest::ParsedPdf pdf = Convert(job, Exchange(std::string(c.name) + ".pdf"), &result);
    EXPECT_EQ(result, 1) << c.name << ": " << Reported(sink);
    std::string dictionaries;
    for (const auto& [number, object] : pdf.objects) dictionaries += object.body;
    const std::string reported = Reported(sink);
    if (c.note) {
      EXPECT_NE(reported.find("refused a damaged font file: "), std::string::npos) << c.name << ": " << reported;
      EXPECT_NE(reported.find(c.note), std::string::npos) << c.name << ": " << reported;
      EXPECT_EQ(dictionaries.find("+Mini"), std::string::npos) << c.name;  // another face drew the text
    } else {
      EXPECT_EQ(reported, "") << c.name;
      EXPECT_NE(dictionaries.find("+Mini\n"), std::string::npos) << c.name << dictionaries;
    }
    EXPECT_NE(dictionaries.find("/FontFile2"), std::string::npos) << c.name;  // whichever face, embedded
    // The reader library draws the page too.
    std::string error;
    EXPECT_NE(library_pages::DrawPage(job, 0, library_pages::kDpi, &error), nullptr) << c.name << ": " << error;
  }
}

// A job font without a height (Windows ascent and descent and the horizontal header's all zero),
// asked for in the default character set at a given width, ended the converter's process inside
// the system's text measuring when the font's first use measured it. It is refused before it is
// installed like any damaged font: the job converts, its text in a face the system substitutes,
// and the reader draws the page.
TEST_F(ConverterText, AJobFontWithoutHeightIsRefused) {
  SetAlwaysEmbed(1);
  Bytes font = fonttest::MiniSeed();
  const TableAt os2 = FindTable(font, "OS/2");
  ASSERT_NE(os2.offset, 0u);
  ASSERT_NE(fonttest::Get16(font, os2.offset + 74), 0u);
  Put32BE(&font, os2.offset + 74, 0);
  JobPage page;
  page.Add(OpFontFile, FontFileRecord(kJobFontFile, font));
  Bytes record = FontRecord(1, L"", 60, FW_NORMAL, kJobFontFile, DEFAULT_CHARSET);
  const LONG width = 20;
  std::memcpy(&record[4 + offsetof(LOGFONTW, lfWidth)], &width, sizeof width);
  page.Add(OpFont, record);
  page.Add(OpTextAttr, TextAttr(1, RGB(0, 0, 0)));
  page.Add(OpTextRun, RunRecord(kQfRunWide, L"ABC", 30, 100, {40, 40, 40}));
  const std::string job = Exchange("ttf_no_height.qf");
  ASSERT_EQ(WriteConvertJob(job, {page}, kDpi), 1);
  QfCollectingSink sink;
  int result = -1;
  const pdftest::ParsedPdf pdf = Convert(job, Exchange("ttf_no_height.pdf"), &result);
  EXPECT_EQ(result, 1) << Reported(sink);
  const std::string reported = Reported(sink);
  EXPECT_NE(reported.find("refused a damaged font file: "), std::string::npos) << reported;
  EXPECT_NE(reported.find("no height"), std::string::npos) << reported;
  std::string error;
  EXPECT_NE(library_pages::DrawPage(job, 0, library_pages::kDpi, &error), nullptr) << error;
}

// A collection of two fonts in the font-file record of a version-7 job, whose page table has
// format 4, as the drivers of then wrote it: both members are renamed and installed, font records
// name each member by its index, and the job plays and converts with the members' programs
// embedded (the host check loads them with fontTools).
TEST_F(ConverterText, CollectionsOfTheJobPlayAndConvert) {
  SetAlwaysEmbed(1);
  const Bytes collection = fonttest::TwoMemberCollection(fonttest::MiniSeed());
  ASSERT_GT(collection.size(), 1400u);
  JobPage page;
  page.Add(OpFontFile, FontFileRecord(kJobFontFile, collection));
  for (DWORD member : {0u, 1u}) {
    Bytes font = FontRecord(member + 1, L"", 60, FW_NORMAL, kJobFontFile);
    // The reference's flags say that a collection index follows it.
    QfFontRecord parsed;
    ASSERT_EQ(ParseFontRecord(font.data(), static_cast<DWORD>(font.size()), 1, kQfFileVersion, &parsed), 1);
    BYTE* face = reinterpret_cast<BYTE*>(parsed.wide.lfFaceName);
    face[6] = kQfFontRefPresent | kQfFontRefIndex;
    std::memcpy(face + 8, &member, 4);
    page.Add(OpFont, BuildFontRecord(parsed));
    page.Add(OpTextAttr, TextAttr(member + 1, RGB(0, 0, 0)));
    page.Add(OpTextRun, RunRecord(kQfRunWide, L"ABCDEFGH", 30, static_cast<std::int16_t>(100 + 150 * member),
                                  std::vector<std::int16_t>(8, 15)));
  }
  const std::string job = Exchange("collection.qf");
  ASSERT_EQ(WriteConvertJob(job, {page}, kDpi, nullptr, kQfDriverVersion, 7), 1);
  QfCollectingSink sink;
  {
    CQfFile file;
    ASSERT_EQ(file.Open(job.c_str(), 0, 0, nullptr), 1) << Reported(sink);
    EXPECT_EQ(file.GetHeader().version, 7u);
    ASSERT_NE(file.GetToc(), nullptr);
    EXPECT_EQ(file.GetToc()->font_file_count, 1u);
  }
  int result = 0;
  const pdftest::ParsedPdf pdf = Convert(job, Exchange("collection.pdf"), &result);
  EXPECT_EQ(result, 1);
  EXPECT_TRUE(sink.errors.empty()) << Reported(sink);
  std::string dictionaries;
  for (const auto& [number, object] : pdf.objects) dictionaries += object.body;
  // One embedded program per member, each the subset of its letters.
  EXPECT_EQ(Count(dictionaries, "/FontFile2"), 2) << dictionaries;
  WriteUtf8(Exchange("collection.txt"), L"ABCDEFGH\nABCDEFGH\n");
  WritePlayback(job, "collection");
}

// A Type 1 font that travels in the job: umlauts are written in the font itself with the Western
// codes, letters beyond them (Polish, Czech, Hungarian) in a variant with its own encoding and
// subset program. The host check reads both programs with fontTools and compares their glyphs with
// the source font's.
TEST_F(ConverterText, Type1FontsOfTheJobBecomeEmbeddedSubsetsWithVariants) {
  t1test::OpenTypeTwins twins;
  SetFontsValue(kType1Family, 1);
  const LOGFONTW face = Face(L"Nimbus Sans", 40, FW_NORMAL);
  JobPage page;
  page.Add(OpFontFile, FontFileRecord(kJobFontFile, ReadFile(t1test::UrwFont(kType1Name))));
  page.Add(OpFont, FontRecord(1, L"", 40, FW_NORMAL, kJobFontFile));
  page.Add(OpTextAttr, TextAttr(1, RGB(0, 0, 0)));
  page.Add(OpTextRun, TextRun(face, L"Grüße aus Köln", 30, 80));
  page.Add(OpTextAttr, TextAttr(1, RGB(0, 0, 160)));
  page.Add(OpTextRun, TextRun(face, L"Łódź, Čapek, Kőrösi", 30, 160));
  page.Add(OpTextRun, TextRun(face, L"Ärger über Šťastný", 30, 240));
  const std::string job = Exchange("text_type1.qf");
  ASSERT_EQ(WriteConvertJob(job, {page}, kDpi), 1);
  QfCollectingSink sink;
  int result = 0;
  const pdftest::ParsedPdf pdf = Convert(job, Exchange("text_type1.pdf"), &result);
  ASSERT_EQ(result, 1);
  for (const QfError& e : sink.errors) ADD_FAILURE() << e.number << " " << e.detail << " " << e.system_text;
  std::string dictionaries;
  for (const auto& [number, object] : pdf.objects) dictionaries += object.body;
  // The font itself and one variant, both Type 1 with the program's own name behind a tag.
  EXPECT_EQ(Count(dictionaries, "/Subtype /Type1\n"), 2) << dictionaries;
  EXPECT_EQ(Count(dictionaries, "+NimbusSans-Regular\n"), 4) << dictionaries;
  EXPECT_EQ(Count(dictionaries, "/FontFile "), 2) << dictionaries;
  EXPECT_EQ(Count(dictionaries, "/Length3 "), 2) << dictionaries;
  EXPECT_EQ(Count(dictionaries, "/Encoding /WinAnsiEncoding\n"), 1) << dictionaries;
  EXPECT_NE(dictionaries.find("/Differences [32/Lslash "), std::string::npos) << dictionaries;
  EXPECT_NE(dictionaries.find("/CharSet (/Lslash/zacute"), std::string::npos) << dictionaries;
  const std::string content = pdftest::AllContent(pdf);
  EXPECT_NE(content.find("\\374"), std::string::npos) << content;  // ü in the font's Western code
  EXPECT_GE(Count(content, "/F1+1 "), 2) << content;
  WriteUtf8(Exchange("text_type1.txt"), L"Grüße aus Köln\nŁódź, Čapek, Kőrösi\nÄrger über Šťastný\n");
  // No drawing by the reader library to compare with: it installs the job's Type 1 font with the
  // system's rasteriser, and Wine's reads no Type 1 program (this test draws it through a stand-in).
}

// Damaged Type 1 font files: what cannot be read or renamed stops the job with the parser's and
// the player's messages; a program whose glyph section is damaged is still installed and, with
// no glyphs to take a subset from, embedded whole.
TEST_F(ConverterText, DamagedType1FontsStopOnlyWhatTheyMust) {
  t1test::OpenTypeTwins twins;
  SetFontsValue(kType1Family, 1);
  const std::string good(reinterpret_cast<const char*>(ReadFile(t1test::UrwFont(kType1Name)).data()),
                         ReadFile(t1test::UrwFont(kType1Name)).size());
  const t1test::Segments segments = t1test::Split(good);
  ASSERT_EQ(segments.bodies.size(), 3u);
  const std::string& clear = segments.bodies[0];
  const std::string secret = t1test::Crypt(segments.bodies[1], 55665, false).substr(4);
  std::string marker = good;
  marker[6 + clear.size()] = 0x7F;  // the head of the binary segment
  std::string hex = t1test::Segment(1, clear) + t1test::Segment(2, t1test::ToPfa(t1test::Segment(2, segments.bodies[1])));
  hex += t1test::Segment(1, segments.bodies[2]) + std::string("\x80\x03", 2);
  std::string nameless = clear;
  nameless.replace(nameless.find("/FamilyName"), 11, "/FamilyNome");
  std::string charstrings = secret;
  const std::size_t first = charstrings.find(" RD ", charstrings.find("/CharStrings"));
  const std::size_t number = charstrings.rfind(' ', first - 1) + 1;
  charstrings.replace(number, first - number, "999999");
  struct Case {
    const char* name;
    std::string data;
    int converts;
    std::vector<const char*> messages;
  } cases[] = {
      {"t1_marker", marker, 0,
       {"Could not parse the Type 1 font.", "CQfFile::PatchFamilyName call to CType1Font::ParseSegments failed"}},
      {"t1_hex", hex, 0, {"A Type 1 font error occurred (CType1Font::ParseBinary)."}},
      {"t1_cut", good.substr(0, good.size() / 2), 0, {"Could not parse the Type 1 font."}},
      {"t1_nameless", t1test::Pfb(nameless, secret), 0,
       {"CQfFile::PatchFamilyName call to CType1Font::GetFamilyName failed"}},
      {"t1_charstrings", t1test::Pfb(clear, charstrings), 1,
       {"A Type 1 font error occurred (CType1Font::ParseCharStrings)."}},
  };
  for (Case& c : cases) {
    JobPage page;
    page.Add(OpFontFile, FontFileRecord(kJobFontFile, Bytes(c.data.begin(), c.data.end())));
    page.Add(OpFont, FontRecord(1, L"", 40, FW_NORMAL, kJobFontFile));
    page.Add(OpTextAttr, TextAttr(1, RGB(0, 0, 0)));
    page.Add(OpTextRun, TextRun(Face(L"Nimbus Sans", 40, FW_NORMAL), L"kept", 30, 80));
    const std::string job = Exchange(std::string(c.name) + ".qf");
    ASSERT_EQ(WriteConvertJob(job, {page}, kDpi), 1) << c.name;
    QfCollectingSink sink;
    int result = -1;
    const pdftest::ParsedPdf parsed = Convert(job, Exchange(std::string(c.name) + (c.converts ? ".pdf" : ".out")), &result);
    EXPECT_EQ(result, c.converts) << c.name;
    std::string reported;
    for (const QfError& e : sink.errors) reported += std::to_string(e.number) + " " + e.detail + " " + e.system_text + "\n";
    for (const char* m : c.messages) EXPECT_NE(reported.find(m), std::string::npos) << c.name << ": " << reported;
    if (c.converts) {
      std::string dictionaries;
      for (const auto& [n, object] : parsed.objects) dictionaries += object.body;
      // No glyphs to choose from: the whole program, without a subset tag.
      EXPECT_NE(dictionaries.find("/BaseFont /NimbusSans-Regular\n"), std::string::npos) << dictionaries;
      EXPECT_NE(dictionaries.find("/FontFile "), std::string::npos) << dictionaries;
    }
  }
}

// Type 1 variants keep the components of an accented character at their standard-encoding codes,
// where a renderer looks for them: the small test font draws Aacute from A (65) and acute (194).
TEST_F(ConverterText, Type1VariantsKeepAccentComponentsAtTheirCodes) {
  LOGFONTA lf = {};
  lstrcpyA(lf.lfFaceName, "Test");
  CPdfFont font(lf, 1, "");
  font.kind = CPdfFont::KindType1;
  font.type1 = std::make_unique<CType1Font>();
  const std::string pfb = t1test::TestFont(false);
  ASSERT_EQ(font.type1->LoadFromMemory(pfb.data(), static_cast<DWORD>(pfb.size())), 1);
  ASSERT_EQ(font.type1->ParseSegments(), 1);
  ASSERT_EQ(font.type1->GetAccents().size(), 1u);
  int variant = -1;
  BYTE code = 0;
  ASSERT_EQ(font.MapCharToVariant(0x0141, &variant, &code), 1);
  EXPECT_EQ(variant, 0);
  EXPECT_EQ(code, 32);
  ASSERT_EQ(font.MapCharToVariant(0x00C1, &variant, &code), 1);  // Aacute
  EXPECT_EQ(code, 33);
  const CSynthPdfFont& v = *font.variants[0];
  EXPECT_EQ(v.characters[65 - 32], L'A');
  EXPECT_EQ(v.characters[194 - 32], 0x00B4);
  EXPECT_EQ(v.in_use, 4);
  EXPECT_EQ(v.highest, 194);
  ASSERT_EQ(font.MapCharToVariant(0x0141, &variant, &code), 1);  // known: the same code
  EXPECT_EQ(code, 32);
  // Other characters fill the free codes around the reserved ones; the 97th code opens a second variant.
  std::vector<BYTE> codes;
  for (WORD ch = 0x0400; v.in_use < CSynthPdfFont::kCodes; ++ch) {
    ASSERT_EQ(font.MapCharToVariant(ch, &variant, &code), 1);
    ASSERT_EQ(variant, 0);
    codes.push_back(code);
  }
  EXPECT_EQ(std::count(codes.begin(), codes.end(), 65), 0);
  EXPECT_EQ(std::count(codes.begin(), codes.end(), 194), 0);
  ASSERT_EQ(font.MapCharToVariant(0x0500, &variant, &code), 1);
  EXPECT_EQ(variant, 1);
  EXPECT_EQ(code, 32);
  // The variant's program holds the glyphs of its characters and of the accent's components.
  ASSERT_EQ(font.variants[0]->CreateType1(), 1);
  const std::vector<std::string>& used = font.variants[0]->type1->GetUsedGlyphNames();
  for (const char* glyph : {".notdef", "A", "acute", "Aacute"})
    EXPECT_NE(std::find(used.begin(), used.end(), glyph), used.end()) << glyph;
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

// ---- right-to-left text ----

// Windows reports GCP_REORDER among the language flags of a font of the Hebrew character set; Wine 8
// leaves it out (while its placement does reorder when asked). This converter gives every font the
// flag Windows would give, so that the placement below is the platform's own.
class ReorderingConverter : public CPdfConverter {
 public:
  ReorderingConverter() : CPdfConverter(kPrinter) {}

 protected:
  int OnTextAttr(const BYTE* body, DWORD length) override {
    if (!CPdfConverter::OnTextAttr(body, length)) return 0;
    if (current_font_ >= 0) fonts_[static_cast<std::size_t>(current_font_)].language_flags |= GCP_REORDER;
    return 1;
  }
};

// Hebrew runs as a printer driver records them: the text in logical order, the advances in the
// order of the printed glyphs (right to left). The platform's placement reorders them, and the
// PDF must show every letter at its printed place and read back as the printed text: UTF-16 runs
// (alone and between Latin words) and an 8-bit run in the Hebrew code page.
TEST_F(ConverterText, ReorderedRunsArePlacedAsPrintedAndReadAsWritten) {
  const LOGFONTW sans = Face(L"DejaVu Sans", 40, FW_NORMAL);
  const std::wstring shalom = L"\u05e9\u05dc\u05d5\u05dd";  // four letters, read right to left
  const std::wstring printed = L"\u05dd\u05d5\u05dc\u05e9";
  // What the test relies on: asked to reorder, the platform's placement reverses the word.
  {
    HDC dc = CreateCompatibleDC(nullptr);
    HFONT f = CreateFontIndirectW(&sans);
    HGDIOBJ old = SelectObject(dc, f);
    UINT order[4] = {};
    GCP_RESULTSW r = {};
    r.lStructSize = sizeof r;
    r.lpOrder = order;
    r.nGlyphs = 4;
    ASSERT_NE(GetCharacterPlacementW(dc, shalom.c_str(), 4, 0, &r, GCP_REORDER), 0u);
    SelectObject(dc, old);
    DeleteObject(f);
    DeleteDC(dc);
    ASSERT_EQ(std::vector<UINT>(order, order + 4), (std::vector<UINT>{3, 2, 1, 0}));
  }
  struct Line {
    QfResourceId font;
    BYTE part;
    std::wstring text;  // as recorded: 8-bit runs in code page 1255
    std::int16_t y;
  } lines[] = {
      {1, kQfRunWide, shalom, 80},
      {2, kQfRunAnsi, L"\xF9\xEC\xE5\xED", 160},
  };
  JobPage page;
  page.Add(OpFont, FontRecord(1, L"DejaVu Sans", 40, FW_NORMAL));
  page.Add(OpFont, FontRecord(2, L"DejaVu Sans", 40, FW_NORMAL, 0, HEBREW_CHARSET));
  std::wstring expected, visual;
  for (const Line& l : lines) {
    page.Add(OpTextAttr, TextAttr(l.font, RGB(0, 0, 0)));
    page.Add(OpTextRun, RunRecord(l.part, l.text, 30, l.y, Widths(sans, printed)));
    expected += shalom + L"\n";
    visual += printed + L"\n";
  }
  const std::string job = Exchange("reordered.qf");
  ASSERT_EQ(WriteConvertJob(job, {page}, kDpi), 1);
  ReorderingConverter converter;
  int result = 0;
  const pdftest::ParsedPdf pdf = Convert(job, Exchange("reordered.pdf"), &result, &converter);
  ASSERT_EQ(result, 1);
  // Each reordered letter is a segment of its own.
  const std::string content = pdftest::AllContent(pdf);
  EXPECT_GE(Count(content, "Tj"), 4 + 4) << content;
  // For the host check: the text as read, and the letters from left to right as printed.
  WriteUtf8(Exchange("reordered.txt"), expected);
  WriteUtf8(Exchange("reordered.visual"), visual);
}

// A Hebrew word between Latin words, with the order Windows' placement gives it (Wine's numbers the
// reversed letters from the start of their word instead of the line): the Latin stretches are
// written whole where they are, every Hebrew letter at the place its order entry names.
TEST_F(ConverterText, MixedDirectionsArePlacedByTheirOrder) {
  const LOGFONTW sans = Face(L"DejaVu Sans", 40, FW_NORMAL);
  const std::wstring logical = L"Tor \u05e9\u05dc\u05d5\u05dd Ende";
  const std::wstring printed = L"Tor \u05dd\u05d5\u05dc\u05e9 Ende";
  const UINT order[] = {0, 1, 2, 3, 7, 6, 5, 4, 8, 9, 10, 11, 12};
  ASSERT_EQ(logical.size(), std::size(order));
  WORD glyphs[std::size(order)] = {};
  {
    HDC dc = CreateCompatibleDC(nullptr);
    HFONT f = CreateFontIndirectW(&sans);
    HGDIOBJ old = SelectObject(dc, f);
    ASSERT_EQ(GetGlyphIndicesW(dc, logical.c_str(), static_cast<int>(logical.size()), glyphs, 0), logical.size());
    SelectObject(dc, old);
    DeleteObject(f);
    DeleteDC(dc);
  }
  const std::vector<std::int16_t> widths = Widths(sans, printed);
  const std::vector<int> advances(widths.begin(), widths.end());
  CPdfConverter converter(kPrinter);
  CPdfFile& writer = converter.Writer();
  writer.SetOutputSwitches(1, 0);
  writer.SetClockForTests(&kClock, -60);
  const std::string path = Exchange("reordered_mixed.pdf");
  ASSERT_EQ(writer.Open(path.c_str(), CPdfDocSettings()), 1);
  const RECT paper = {0, 0, 600, 600};
  ASSERT_EQ(writer.StartPage(paper, paper, kDpi), 1);
  LOGFONTA lf = {};
  lf.lfHeight = -40;
  lstrcpyA(lf.lfFaceName, "DejaVu Sans");
  writer.SetFont(writer.AddFont(lf, 1, ""), 40, 0, nullptr, nullptr);
  ASSERT_EQ(converter.DrawReorderedGlyphs(POINT{30, 80}, logical.c_str(), glyphs, static_cast<int>(logical.size()),
                                          advances.data(), order),
            1);
  ASSERT_EQ(writer.WritePage(), 1);
  ASSERT_EQ(writer.Close(nullptr, nullptr), 1);
  // "Tor " and " Ende" are one segment each, the letters between them four.
  const pdftest::ParsedPdf pdf = pdftest::ParsePdf(path);
  ASSERT_EQ(pdf.error, "");
  EXPECT_GE(Count(pdftest::AllContent(pdf), "Tj"), 6);
  WriteUtf8(Exchange("reordered_mixed.visual"), printed + L"\n");
}

// ---- headings ----

// A converter that keeps the heading lines it hands on.
class HeadingConverter : public CPdfConverter {
 public:
  HeadingConverter() : CPdfConverter(kPrinter) {}
  struct Captured {
    std::wstring text;
    int level, x, new_line;
    bool operator==(const Captured& o) const {
      return text == o.text && level == o.level && x == o.x && new_line == o.new_line;
    }
  };
  std::vector<Captured> lines;
  int ProcessTextLine(const char* ansi, const wchar_t* wide, int level, int x, int, int, int, int new_line) override {
    std::wstring text = wide ? wide : ansi ? std::wstring(ansi, ansi + std::strlen(ansi)) : L"";
    lines.push_back({text, level, x, new_line});
    return 1;
  }
};

void PrintTo(const HeadingConverter::Captured& c, std::ostream* os) {
  char text[256] = {};
  WideCharToMultiByte(CP_UTF8, 0, c.text.c_str(), -1, text, sizeof text, nullptr, nullptr);
  *os << "{" << text << ", level " << c.level << ", x " << c.x << ", new line " << c.new_line << "}";
}

LOGFONTA Format(const char* face, int tenths, int weight) {
  LOGFONTA f = {};
  f.lfHeight = tenths;
  f.lfWeight = weight;
  lstrcpyA(f.lfFaceName, face);
  return f;
}

TEST_F(ConverterText, NormalizedHeadingFormats) {
  struct Case {
    LOGFONTA in;
    LONG height, weight;
    BYTE italic;
  } cases[] = {
      {Format("Arial", 118, 400), 120, 400, 0},
      {Format("Arial", 122, 400), 120, 400, 0},
      {Format("Arial", 123, 400), 125, 400, 0},
      {Format("Arial", 127, 400), 125, 400, 0},
      {Format("Arial", 128, 600), 130, 700, 0},
      {Format("Arial", 140, 800), 140, 700, 0},
      {Format("Arial", 100, 100), 100, 300, 0},
      {Format("Arial", 100, 0), 100, 300, 0},
  };
  for (Case& c : cases) {
    LOGFONTA f = c.in;
    f.lfWidth = 7;
    f.lfEscapement = f.lfOrientation = 900;
    f.lfItalic = 5;
    f.lfUnderline = f.lfStrikeOut = 1;
    f.lfCharSet = 2;
    f.lfOutPrecision = f.lfClipPrecision = 0x80;
    f.lfQuality = f.lfPitchAndFamily = 3;
    f.lfFaceName[LF_FACESIZE - 1] = 'x';  // a stray byte after the name
    NormalizeLogFont(&f);
    LOGFONTA expected = {};
    expected.lfHeight = c.height;
    expected.lfWeight = c.weight;
    expected.lfItalic = 1;
    lstrcpyA(expected.lfFaceName, "Arial");
    EXPECT_EQ(std::memcmp(&f, &expected, sizeof f), 0) << c.in.lfHeight << " " << c.in.lfWeight << ": " << f.lfHeight
                                                      << " " << f.lfWeight;
  }
  LOGFONTA empty = Format("", 120, 700);
  NormalizeLogFont(&empty);
  const LOGFONTA zeros = {};
  EXPECT_EQ(std::memcmp(&empty, &zeros, sizeof empty), 0);
}

// Heading formats (12 points bold DejaVu Sans; 10 points of any face; one switched off) against
// runs at 150 dpi: 25 units are 12 points (120 tenths), 26 units 12.5 points, 21 units 10 points.
// The job's own font file (DejaVu Serif) is matched by its family name and by the name its job's
// name/value pairs give that family.
TEST_F(ConverterText, HeadingsAreCapturedByTheirFont) {
  JobPage page;
  struct Font {
    const wchar_t* face;
    int height, weight;
    QfResourceId file;
  } fonts[] = {
      {L"DejaVu Sans", 25, 700, 0},       // 1: format 1
      {L"DejaVu Sans", 25, 600, 0},       // 2: format 1, weight 600 counts as bold
      {L"DejaVu Sans", 26, 700, 0},       // 3: 12.5 points, no heading
      {L"DejaVu Sans Mono", 21, 400, 0},  // 4: format 2 of any face
      {L"DejaVu Sans", 25, 400, 0},       // 5: not bold, no heading
      {L"", 25, 700, kJobFontFile},       // 6: format 3 by the family name of the job's font
      {L"", 21, 700, kJobFontFile},       // 7: format 4 through the name/value pairs
  };
  page.Add(OpFontFile, FontFileRecord(kJobFontFile, ReadFile(kFonts + "DejaVuSerif.ttf")));
  page.Add(OpNameValues, BuildNameValues({{L"DejaVu Serif", L"Hausschrift"}}, {}, 1));
  QfResourceId id = 1;
  for (const Font& f : fonts) page.Add(OpFont, FontRecord(id++, f.face, f.height, f.weight, f.file));
  struct Draw {
    QfResourceId font;
    std::wstring text;
    std::int16_t x, y;
    int gap;  // device units added to the advance of the character before the first blank
  } draws[] = {
      {1, L"Einleitung", 30, 40, 0}, {1, L"und Ziel", 300, 40, 0},   {3, L"zu groß", 30, 100, 0},
      {2, L"Halbfett", 30, 140, 0},  {4, L"Abschnitt", 30, 180, 0},  {5, L"Fließtext", 30, 220, 0},
      {1, L"Zwei Wörter", 30, 260, 8}, {6, L"Serifen", 30, 300, 0}, {7, L"Haus", 30, 340, 0},
  };
  // The widths of the job's font, installed for measuring only.
  const std::string serif = kFonts + "DejaVuSerif.ttf";
  ASSERT_GT(AddFontResourceExA(serif.c_str(), FR_PRIVATE, nullptr), 0);
  for (const Draw& d : draws) {
    const Font& f = fonts[d.font - 1];
    page.Add(OpTextAttr, TextAttr(d.font, RGB(0, 0, 0)));
    const LOGFONTW face = Face(f.file ? L"DejaVu Serif" : f.face, f.height, f.weight);
    std::wstring text = d.text;
    std::vector<std::int16_t> advances = Widths(face, text);
    if (d.gap) {
      // A justified line: the blank is not printed, its width and more widen the word's end.
      const std::size_t blank = text.find(L' ');
      advances[blank - 1] = static_cast<std::int16_t>(advances[blank - 1] + advances[blank] + d.gap);
      text.erase(blank, 1);
      advances.erase(advances.begin() + static_cast<std::ptrdiff_t>(blank));
    }
    page.Add(OpTextRun, RunRecord(kQfRunWide, text, d.x, d.y, advances));
  }
  RemoveFontResourceExA(serif.c_str(), FR_PRIVATE, nullptr);
  // The job's font is drawn from its copy in the job, whatever the system holds.
  SetFontsValue("DejaVu Serif", 1);
  const std::string job = Exchange("headings.qf");
  ASSERT_EQ(WriteConvertJob(job, {page}, kDpi), 1);
  ASSERT_TRUE(play_fixture::SetJobTitle(job, "Bericht"));
  CPdfDocSettings settings;
  settings.HeadingFormatCount = 5;
  settings.HeadingFormats[0] = Format("DejaVu Sans", 120, 700);
  settings.HeadingFormats[1] = Format("", 100, 400);
  settings.HeadingFormats[2] = Format("DejaVu Serif", 120, 700);
  settings.HeadingFormats[3] = Format("Hausschrift", 100, 700);
  settings.HeadingFormats[4] = Format("DejaVu Sans", 125, 700);
  settings.HeadingFormats[4].lfOutPrecision = 1;  // switched off: 12.5 points stay body text
  using C = HeadingConverter::Captured;
  const std::vector<C> ranks = {{L"Einleitung", 0, 30, 0}, {L"und Ziel", 0, 300, 0}, {L"Halbfett", 0, 30, 1},
                                {L"Abschnitt", 1, 30, 1},  {L"Zwei W\u00f6rter", 0, 30, 1}, {L"Serifen", 2, 30, 1},
                                {L"Haus", 3, 30, 1}};
  // Under one bookmark per job file every heading goes one level deeper, below the job's title,
  // which starts the first page of every job; with a single job file there is no such bookmark.
  std::vector<C> per_job = {{L"Bericht", 0, 0, 1}};
  for (C c : ranks) per_job.push_back({c.text, c.level + 1, c.x, c.new_line});
  std::vector<C> two_jobs = per_job;
  two_jobs.insert(two_jobs.end(), per_job.begin(), per_job.end());
  struct Setting {
    DWORD each_job;
    std::size_t jobs;
    std::vector<C> expected;
  } runs[] = {{0, 1, ranks}, {1, 1, ranks}, {1, 2, two_jobs}};
  for (Setting& r : runs) {
    settings.BookmarkEachJob = r.each_job;
    HeadingConverter converter;
    converter.Writer().SetClockForTests(&kClock, -60);
    const std::vector<ConversionJob> jobs(r.jobs, ConversionJob{job, {}});
    ASSERT_EQ(converter.Convert(jobs, Exchange("headings.pdf").c_str(), nullptr, settings, nullptr), 1);
    EXPECT_EQ(converter.lines, r.expected) << "one bookmark per job " << r.each_job << ", jobs " << r.jobs;
  }
  // Without heading formats nothing is captured.
  HeadingConverter plain;
  int result = 0;
  Convert(job, Exchange("headings.pdf"), &result, &plain);
  EXPECT_EQ(result, 1);
  EXPECT_TRUE(plain.lines.empty());
}

// ---- bookmarks ----

// Three heading formats at 150 dpi: 12 points bold (25 units), 10 points bold (21 units) and
// 10 points of the monospaced face; body text is 10 points regular.
const struct BookmarkFont {
  const wchar_t* face;
  int height, weight;
} kBookmarkFonts[] = {
    {L"DejaVu Sans", 25, FW_BOLD}, {L"DejaVu Sans", 21, FW_BOLD}, {L"DejaVu Sans Mono", 21, FW_NORMAL},
    {L"DejaVu Sans", 21, FW_NORMAL}};
enum BookmarkRank { kH1 = 0, kH2 = 1, kH3 = 2, kBody = 3 };

CPdfDocSettings BookmarkSettings() {
  CPdfDocSettings s;
  s.HeadingFormatCount = 3;
  s.HeadingFormats[0] = Format("DejaVu Sans", 120, 700);
  s.HeadingFormats[1] = Format("DejaVu Sans", 100, 700);
  s.HeadingFormats[2] = Format("DejaVu Sans Mono", 100, 400);
  return s;
}

// One printed line of a bookmark page.
struct PrintedLine {
  BookmarkRank rank;
  std::wstring text;
  std::int16_t x, y;
};

// A letter-sized page at 150 dpi with the lines in their fonts (each page names its fonts anew).
JobPage BookmarkPage(const std::vector<PrintedLine>& lines, QfResourceId* next_id) {
  JobPage page;
  page.width = 1275;
  page.length = 1650;
  const QfResourceId first = *next_id;
  for (const BookmarkFont& f : kBookmarkFonts) page.Add(OpFont, FontRecord((*next_id)++, f.face, f.height, f.weight));
  for (const PrintedLine& l : lines) {
    const BookmarkFont& f = kBookmarkFonts[l.rank];
    page.Add(OpTextAttr, TextAttr(first + l.rank, RGB(0, 0, 0)));
    page.Add(OpTextRun, RunRecord(kQfRunWide, l.text, l.x, l.y, Widths(Face(f.face, f.height, f.weight), l.text)));
  }
  return page;
}

// A job file of bookmark pages with its title, and the lines pdftotext must give back of it.
struct BookmarkJob {
  std::string path;
  std::wstring text;
};

BookmarkJob WriteBookmarkJob(const std::string& name, const std::string& title,
                             const std::vector<std::vector<PrintedLine>>& pages) {
  std::vector<JobPage> job_pages;
  std::wstring text;
  QfResourceId id = 1;
  for (const auto& lines : pages) {
    job_pages.push_back(BookmarkPage(lines, &id));
    // Runs on one line are read as one line.
    for (std::size_t i = 0; i < lines.size(); ++i)
      text += (i > 0 && lines[i].y == lines[i - 1].y ? L" " : i > 0 ? L"\n" : L"") + lines[i].text;
    text += L"\n";
  }
  const std::string job = Exchange(name + ".qf");
  EXPECT_EQ(WriteConvertJob(job, job_pages, kDpi), 1);
  EXPECT_TRUE(play_fixture::SetJobTitle(job, title));
  return {job, text};
}

// Converts the jobs into NAME.pdf and leaves beside it NAME.outline and NAME.txt, the outline and
// the lines the host check expects.
void ConvertWithOutline(CPdfConverter& converter, const std::vector<BookmarkJob>& jobs, const std::string& name,
                        const CPdfDocSettings& settings, const std::vector<pdftest::OutlineLine>& outline) {
  converter.Writer().SetClockForTests(&kClock, -60);
  std::vector<ConversionJob> list;
  std::wstring text;
  for (const BookmarkJob& job : jobs) {
    list.push_back(ConversionJob{job.path, {}});
    text += job.text;
  }
  WriteUtf8(Exchange(name + ".txt"), text);
  const std::string pdf = Exchange(name + ".pdf");
  ASSERT_EQ(converter.Convert(list, pdf.c_str(), nullptr, settings, nullptr), 1);
  const pdftest::ParsedPdf parsed = pdftest::ParsePdf(pdf);
  EXPECT_EQ(parsed.error, "");
  EXPECT_NE(parsed.objects.at(2).body.find("/PageMode /UseOutlines\n"), std::string::npos);
  ASSERT_TRUE(pdftest::WriteOutlineExpectation(pdf, outline));
  // The writer's items as it wrote them; the host check reads them back from the file.
  const std::vector<PdfOutlineItem>& items = converter.Writer().GetOutlineItems();
  ASSERT_EQ(items.size(), outline.size());
  for (std::size_t i = 0; i < items.size(); ++i) {
    int depth = 0;
    for (int p = items[i].parent; p >= 0; p = items[static_cast<std::size_t>(p)].parent) ++depth;
    const std::wstring title(items[i].title.data(), items[i].title.empty() ? 0 : items[i].title.size() - 1);
    EXPECT_EQ(depth, outline[i].depth) << i;
    EXPECT_EQ(items[i].page + 1, outline[i].page) << i;
    EXPECT_EQ(items[i].count > 0, outline[i].open) << i;
    EXPECT_TRUE(title == outline[i].title) << i;
  }
}

// Headings become outline items at the level of their format, each below the last heading of a
// higher rank; a heading two ranks below the last bookmark has nothing to go under and makes none.
// The host check reads the outline back and finds each item's destination at its heading.
TEST_F(ConverterText, HeadingsBecomeAnOutline) {
  const BookmarkJob job = WriteBookmarkJob(
      "bookmarks_levels", "Bericht",
      {{{kH1, L"1 Einleitung", 60, 80}, {kBody, L"Erster Absatz", 60, 130}, {kH2, L"1.1 Ziel", 60, 200},
        {kBody, L"Zweiter Absatz", 60, 250}, {kH3, L"Anmerkung", 60, 320}},
       {{kH1, L"2 Methode", 60, 80}, {kH3, L"Verirrt", 60, 160}, {kH2, L"2.1 Ablauf", 60, 240},
        {kBody, L"Dritter Absatz", 60, 290}}});
  CPdfConverter converter(kPrinter);
  ConvertWithOutline(converter, {job}, "bookmarks_levels", BookmarkSettings(),
                     {{0, 1, true, L"1 Einleitung"},
                      {1, 1, true, L"1.1 Ziel"},
                      {2, 1, false, L"Anmerkung"},
                      {0, 2, true, L"2 Methode"},
                      {1, 2, false, L"2.1 Ablauf"}});
}

// One bookmark per job file: with two job files every job's title is a top-level item at the top
// of its first page, its headings one level below it; with one job file (or only one that has a
// page) the headings stay at the top level and there is no job item.
TEST_F(ConverterText, OneBookmarkPerJobFile) {
  const std::vector<std::vector<PrintedLine>> pages = {
      {{kH1, L"1 Einleitung", 60, 80}, {kH2, L"1.1 Ziel", 60, 200}, {kBody, L"Absatz", 60, 250}}};
  const BookmarkJob first_job = WriteBookmarkJob("bookmarks_job_a", "Bericht \xC4pfel", pages);
  const BookmarkJob second_job = WriteBookmarkJob("bookmarks_job_b", "Bericht Birnen", pages);
  CPdfDocSettings settings = BookmarkSettings();
  settings.BookmarkEachJob = 1;
  CPdfConverter two(kPrinter);
  ConvertWithOutline(two, {first_job, second_job}, "bookmarks_per_job", settings,
                     {{0, 1, true, L"Bericht \u00c4pfel"},
                      {1, 1, true, L"1 Einleitung"},
                      {2, 1, false, L"1.1 Ziel"},
                      {0, 2, true, L"Bericht Birnen"},
                      {1, 2, true, L"1 Einleitung"},
                      {2, 2, false, L"1.1 Ziel"}});
  CPdfConverter one(kPrinter);
  ConvertWithOutline(one, {first_job}, "bookmarks_one_job", settings,
                     {{0, 1, true, L"1 Einleitung"}, {1, 1, false, L"1.1 Ziel"}});
  const std::string& first = first_job.path;
  const std::string& second = second_job.path;

  // Which jobs count: a page table that the window gave replaces the file's own.
  const std::string deleted = Exchange("bookmarks_deleted.qf");
  QfResourceId id = 1;
  JobPage gone = BookmarkPage(pages[0], &id);
  gone.deleted = true;
  ASSERT_EQ(WriteConvertJob(deleted, {gone}, kDpi), 1);
  std::vector<BYTE> all_deleted;
  {
    CQfFile file;
    ASSERT_EQ(file.Open(first.c_str(), 0, 0, nullptr), 1);
    const QfToc* toc = file.GetToc();
    const BYTE* bytes = reinterpret_cast<const BYTE*>(toc);
    all_deleted.assign(bytes, bytes + QfTocSize(toc->page_count));
    QfTocEntries(reinterpret_cast<QfToc*>(all_deleted.data()))[0].flags |= kQfPageDeleted;
  }
  const struct {
    const char* name;
    std::vector<ConversionJob> jobs;
    int documents;
  } cases[] = {
      {"two jobs with pages", {{first, {}}, {second, {}}}, 1},
      {"one job", {{first, {}}}, 0},
      {"the second job's only page deleted", {{first, {}}, {deleted, {}}}, 0},
      {"the window deleted the first job's page", {{first, all_deleted}, {second, {}}}, 0},
      {"a damaged replacement table", {{first, std::vector<BYTE>(all_deleted.begin(), all_deleted.end() - 1)}}, -1},
      {"a job file that is gone", {{first, {}}, {Exchange("bookmarks_missing.qf"), {}}}, -1},
  };
  for (const auto& c : cases) {
    QfCollectingSink sink;
    CPdfConverter counter(kPrinter);
    EXPECT_EQ(counter.CountDocumentsWithPages(c.jobs), c.documents) << c.name;
  }
  // A job file that cannot be opened fails the conversion that asks for one bookmark per job.
  QfCollectingSink sink;
  CPdfConverter failing(kPrinter);
  const std::string missing = Exchange("bookmarks_missing.pdf");
  EXPECT_EQ(failing.Convert({{first, {}}, {second, {}}, {Exchange("bookmarks_missing.qf"), {}}}, missing.c_str(),
                            nullptr, settings, nullptr),
            0);
  EXPECT_EQ(GetFileAttributesA(missing.c_str()), INVALID_FILE_ATTRIBUTES);
  // A replacement table shorter than the pages it claims fails the conversion too, bookmarks or not.
  QfCollectingSink short_sink;
  CPdfConverter short_table(kPrinter);
  const std::string cut = Exchange("short_table.pdf");
  EXPECT_EQ(short_table.Convert({{first, std::vector<BYTE>(all_deleted.begin(), all_deleted.end() - 1)}}, cut.c_str(),
                                nullptr, CPdfDocSettings(), nullptr),
            0);
  EXPECT_EQ(GetFileAttributesA(cut.c_str()), INVALID_FILE_ATTRIBUTES);
}

// A heading that wraps over lines (or is drawn in several runs of one line) is one bookmark whose
// title joins its parts with a blank between words; the title of an outline item keeps at most
// 255 UTF-16 units, the converter's 8-bit title stays whole.
TEST_F(ConverterText, WrappedHeadingsAreOneBookmark) {
  // 7 lines of 42 letters: 300 units with the blanks between them.
  std::vector<PrintedLine> lines = {{kH1, L"Eine sehr lange", 60, 80}, {kH1, L"\u00dcberschrift", 60, 112},
                                    {kBody, L"Absatz", 60, 170}, {kH1, L"Zweiter", 60, 230},
                                    {kH1, L"Teil", 200, 230}, {kBody, L"Noch ein Absatz", 60, 290}};
  std::wstring long_title;
  for (int i = 0; i < 7; ++i) {
    std::wstring part(42, static_cast<wchar_t>(L'a' + i));
    part[0] = static_cast<wchar_t>(L'A' + i);
    lines.push_back({kH2, part, 60, static_cast<std::int16_t>(360 + 26 * i)});
    long_title += (i ? L" " : L"") + part;
  }
  ASSERT_EQ(long_title.size(), 300u);
  const BookmarkJob job = WriteBookmarkJob("bookmarks_wrapped", "Bericht", {lines});
  CPdfConverter converter(kPrinter);
  ConvertWithOutline(converter, {job}, "bookmarks_wrapped", BookmarkSettings(),
                     {{0, 1, false, L"Eine sehr lange \u00dcberschrift"},
                      {0, 1, true, L"Zweiter Teil"},
                      {1, 1, false, long_title.substr(0, 255)}});
  const std::vector<CTextLineItem>& made = converter.GetBookmarks();
  ASSERT_EQ(made.size(), 3u);
  EXPECT_EQ(made[2].Title, std::string(long_title.begin(), long_title.end()));
  EXPECT_EQ(made[2].WideTitle, long_title.substr(0, 255));
  // The bookmark's place is its first line's, its end below the last line's baseline.
  EXPECT_EQ(made[0].Y, 80);
  EXPECT_GT(made[0].YEnd, 112);
}

// A window of the test that keeps the bookmarks a conversion reports to it and answers each with
// an id of its own: 100, 101, ...
class RecordingWindow : public CBookmarkWindow {
 public:
  RecordingWindow() {
    WNDCLASSA wc = {};
    wc.lpfnWndProc = Proc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "BookmarkRecorder";
    RegisterClassA(&wc);  // the second window finds the class registered
    handle_ = CreateWindowExA(0, wc.lpszClassName, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
    SetWindowLongPtrA(handle_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  }
  ~RecordingWindow() override { DestroyWindow(handle_); }
  RecordingWindow(const RecordingWindow&) = delete;
  RecordingWindow& operator=(const RecordingWindow&) = delete;
  HWND GetBookmarkHandle() const override { return handle_; }
  std::vector<CBookmarkItem> told;

 private:
  static LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == RegisterWindowMessageA("Vo2Ruz_WM_ADDBOOKMARK") && wparam == 0) {
      auto* self = reinterpret_cast<RecordingWindow*>(GetWindowLongPtrA(window, GWLP_USERDATA));
      self->told.push_back(*reinterpret_cast<const CBookmarkItem*>(lparam));
      return static_cast<LRESULT>(99 + self->told.size());
    }
    return DefWindowProcA(window, message, wparam, lparam);
  }
  HWND handle_ = nullptr;
};

// The window before it has a handle: it is not told.
class WindowWithoutHandle : public CBookmarkWindow {
 public:
  HWND GetBookmarkHandle() const override { return nullptr; }
};

// The user's edits are applied by place: an automatic bookmark the user deleted is not made, one
// the user renamed gets its new title; inserted bookmarks go where their anchors say: the first
// top-level one before everything, one after a bookmark with children behind all of those
// children, one as the first child of a bookmark, and one after the last bookmark at the end. The
// window is told of every bookmark, its parent named by the window's own id.
TEST_F(ConverterText, TheUsersBookmarksAreAppliedByPlace) {
  const BookmarkJob edited = WriteBookmarkJob(
      "bookmarks_edited", "Bericht",
      {{{kH1, L"1 Einleitung", 60, 80}, {kH2, L"1.1 Ziel", 60, 200}, {kH3, L"Einzelheit", 60, 240},
        {kH2, L"1.2 Umfang", 60, 280}, {kBody, L"Absatz", 60, 330}},
       {{kH1, L"2 Methode", 60, 80}, {kH2, L"2.1 Ablauf", 60, 200}, {kBody, L"Absatz", 60, 250}}});
  // The window names the job file as the user's list shows it: case does not count.
  std::string shown = edited.path;
  CharUpperA(&shown[0]);
  auto item = [&](DWORD flags, const char* title, int level, int page, short y) {
    CBookmarkItem b;
    b.Flags = flags;
    b.Title = title;
    b.Level = level;
    b.JobPath = shown;
    b.Page = b.OutputPage = page;
    b.Y = y;
    b.EnsureId();
    return b;
  };
  auto anchor = [&](int id, int page, short y) {
    CBookmarkAnchor a;
    a.Id = id;
    a.JobPath = shown;
    a.Page = a.OutputPage = page;
    a.Y = y;
    return a;
  };
  const CBookmarkItem deleted = item(kBookmarkPlaced | kBookmarkDeleted, "1.2 Umfang", 1, 0, 280);
  const CBookmarkItem renamed = item(kBookmarkPlaced, "2 Vorgehen", 0, 1, 80);
  const CBookmarkItem first = item(kBookmarkInserted, "Vorwort", 0, 1, 0);
  CBookmarkItem after = item(kBookmarkInserted, "Nachtrag", 0, 0, 0);
  after.PreviousAnchor = anchor(-1, 0, 80);  // 1 Einleitung, which has a child and a grandchild
  CBookmarkItem child = item(kBookmarkInserted, "Hinweis", 0, 1, 0);
  child.ParentAnchor = anchor(renamed.Id, 1, 80);
  CBookmarkItem last = item(kBookmarkInserted, "Anhang", 0, 1, 0);
  last.PreviousAnchor = anchor(renamed.Id, 1, 80);
  // Deleted by the user: not made though its anchors place it.
  CBookmarkItem dropped = item(kBookmarkInserted | kBookmarkDeleted, "Verworfen", 0, 0, 0);
  const std::vector<CBookmarkItem> definitions = {last, child, dropped, after, renamed, first, deleted};
  CPdfDocSettings settings = BookmarkSettings();
  settings.BookmarkDefinitions = &definitions;
  RecordingWindow window;
  settings.Window = &window;
  CPdfConverter converter(kPrinter);
  ConvertWithOutline(converter, {edited}, "bookmarks_edited", settings,
                     {{0, 2, false, L"Vorwort"},
                      {0, 1, true, L"1 Einleitung"},
                      {1, 1, true, L"1.1 Ziel"},
                      {2, 1, false, L"Einzelheit"},
                      {0, 1, false, L"Nachtrag"},
                      {0, 2, true, L"2 Vorgehen"},
                      {1, 2, false, L"Hinweis"},
                      {1, 2, false, L"2.1 Ablauf"},
                      {0, 2, false, L"Anhang"}});
  const struct {
    const char* title;
    int level, parent, id;
  } expected[] = {{"Vorwort", 0, -1, first.Id},       {"1 Einleitung", 0, -1, -1},   {"1.1 Ziel", 1, 101, -1},
                  {"Einzelheit", 2, 102, -1},         {"Nachtrag", 0, -1, after.Id}, {"2 Vorgehen", 0, -1, renamed.Id},
                  {"Hinweis", 1, 105, child.Id},      {"2.1 Ablauf", 1, 105, -1},    {"Anhang", 0, -1, last.Id}};
  ASSERT_EQ(window.told.size(), std::size(expected));
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    const CBookmarkItem& t = window.told[i];
    EXPECT_EQ(t.Title, expected[i].title) << i;
    EXPECT_EQ(t.Level, expected[i].level) << i;
    EXPECT_EQ(t.Parent, expected[i].parent) << i;
    EXPECT_EQ(t.Id, expected[i].id) << i;
    EXPECT_EQ(converter.GetBookmarks()[i].WindowId, static_cast<int>(100 + i)) << i;
  }
  EXPECT_EQ(window.told[1].Page, 0);
  EXPECT_EQ(window.told[5].OutputPage, 1);

  // A window without a handle is not told; the bookmarks are made all the same.
  WindowWithoutHandle unmade;
  settings.Window = &unmade;
  CPdfConverter again(kPrinter);
  again.Writer().SetClockForTests(&kClock, -60);
  const std::string pdf = Exchange("bookmarks_edited.pdf");
  ASSERT_EQ(again.Convert({{edited.path, {}}}, pdf.c_str(), nullptr, settings, nullptr), 1);
  ASSERT_EQ(again.GetBookmarks().size(), std::size(expected));
  for (const CTextLineItem& made : again.GetBookmarks()) EXPECT_EQ(made.WindowId, -1);
}

// The bookmark records: numbers given once from one counter of the process, and the settings'
// copy of heading formats (only those counted) and its reset of the bookmark fields.
TEST_F(ConverterText, BookmarkRecordsAndSettingsCopies) {
  CBookmarkItem a, b;
  const int id = a.EnsureId();
  EXPECT_GE(id, 0);
  EXPECT_EQ(a.EnsureId(), id);
  EXPECT_EQ(b.EnsureId(), id + 1);

  const std::vector<CBookmarkItem> definitions(2);
  WindowWithoutHandle window;
  CPdfDocSettings from = BookmarkSettings();
  from.Title = "Bericht";
  from.PageMode = 2;
  from.HeadingFormatCount = 2;  // the third format is not counted
  from.BookmarkEachJob = 1;
  from.Window = &window;
  from.BookmarkDefinitions = &definitions;
  CPdfDocSettings copy;
  copy.Assign(&from);
  EXPECT_EQ(copy.Title, "Bericht");
  EXPECT_EQ(copy.PageMode, 2u);
  EXPECT_EQ(copy.BookmarkEachJob, 1u);
  EXPECT_EQ(copy.Window, &window);
  EXPECT_EQ(copy.BookmarkDefinitions, &definitions);
  EXPECT_EQ(std::memcmp(&copy.HeadingFormats[1], &from.HeadingFormats[1], sizeof(LOGFONTA)), 0);
  const LOGFONTA zeros = {};
  EXPECT_EQ(std::memcmp(&copy.HeadingFormats[2], &zeros, sizeof zeros), 0);
  copy.Assign(nullptr);
  EXPECT_EQ(copy.Title, "Bericht");
  EXPECT_EQ(copy.PageMode, 2u);
  EXPECT_EQ(copy.Window, nullptr);
  EXPECT_EQ(copy.BookmarkEachJob, 0u);
  EXPECT_EQ(copy.HeadingFormatCount, 0u);
  EXPECT_EQ(copy.BookmarkDefinitions, nullptr);
  EXPECT_EQ(std::memcmp(&copy.HeadingFormats[0], &zeros, sizeof zeros), 0);
}

// ---- the player's fonts ----

// A player with the screen's device context that asks for font programs and keeps the UTF-16 text
// and advances every run reaches it with.
class TextPlayer : public CQfFile {
 public:
  TextPlayer() : CQfFile(1, 1) {}
  std::vector<std::wstring> texts;
  std::vector<std::vector<int>> advances;

 protected:
  int DrawTextRun(Point16 at, const char* ansi, DWORD n, const int* aa, const wchar_t* wide, DWORD m, const int* wa,
                  const WORD* glyphs, const Rect16* rect) override {
    texts.push_back(wide ? std::wstring(wide, m) : L"");
    advances.emplace_back(wa, wa + m);
    return CQfFile::DrawTextRun(at, ansi, n, aa, wide, m, wa, glyphs, rect);
  }
};

// Symbol fonts: characters the printing application sent outside the font's symbol map reach the
// drawing operations in the font's own form. Where the platform's placement cannot be trusted with
// the font (QfSymbol's two character maps disagree), a character of the code page is also moved
// there through its code (the euro sign is 0x80, drawn from 0xF080); where it can (QfSymbolPlain),
// only characters of the low range are moved.
TEST_F(ConverterText, SymbolFontsGetTheirOwnCharacters) {
  const std::string fixtures = QF_FONT_FIXTURES;
  for (const char* name : {"/symbol.ttf", "/symbol_plain.ttf"})
    ASSERT_GT(AddFontResourceExA((fixtures + name).c_str(), FR_PRIVATE, nullptr), 0) << name;
  struct Case {
    const wchar_t* face;
    int gdi_placement;  // what the test relies on
    std::wstring drawn;
  } cases[] = {
      {L"QfSymbol", 0, L"\xF041\xF080z\xF042"},
      {L"QfSymbolPlain", 1, L"\xF041\x20ACz\xF042"},
  };
  for (const Case& c : cases) {
    char face[LF_FACESIZE] = {};
    WideCharToMultiByte(CP_ACP, 0, c.face, -1, face, sizeof face, nullptr, nullptr);
    {
      HDC dc = GetDC(nullptr);
      HFONT f = CreateFontA(-40, 0, 0, 0, FW_NORMAL, 0, 0, 0, SYMBOL_CHARSET, 0, 0, 0, 0, face);
      HGDIOBJ old = SelectObject(dc, f);
      CTtf program(dc);
      ASSERT_EQ(program.Parse(), 1) << face;
      EXPECT_NE(program.GetSymbolKind(), 0) << face;
      EXPECT_EQ(program.CanUseGdiPlacement(dc), c.gdi_placement) << face;
      SelectObject(dc, old);
      DeleteObject(f);
      ReleaseDC(nullptr, dc);
    }
    JobPage page;
    page.Add(OpFont, FontRecord(1, c.face, 40, FW_NORMAL, 0, SYMBOL_CHARSET));
    page.Add(OpTextAttr, TextAttr(1, RGB(0, 0, 0)));
    page.Add(OpTextRun, RunRecord(kQfRunWide, L"A\x20ACz\xF042", 30, 80, {20, 20, 20, 20}));
    const std::string job = Exchange("symbol.qf");
    ASSERT_EQ(WriteConvertJob(job, {page}, kDpi), 1);
    TextPlayer player;
    ASSERT_EQ(player.Open(job.c_str(), 0, 0, nullptr), 1);
    ASSERT_EQ(player.Play(CQfFile::PlayDocument, 0), 1);
    EXPECT_EQ(player.texts, std::vector<std::wstring>{c.drawn}) << face;
  }
}

// A run whose last advance is 0 gets the width of its last character, for glyph runs the glyph's
// advance in the font program at the font's height.
TEST_F(ConverterText, MissingLastAdvancesAreCompleted) {
  const LOGFONTW sans = Face(L"DejaVu Sans", 40, FW_NORMAL);
  const std::vector<std::int16_t> widths = Widths(sans, L"Wg");
  WORD glyphs[2] = {};
  {
    HDC dc = CreateCompatibleDC(nullptr);
    HFONT f = CreateFontIndirectW(&sans);
    HGDIOBJ old = SelectObject(dc, f);
    ASSERT_EQ(GetGlyphIndicesW(dc, L"Wg", 2, glyphs, 0), 2u);
    SelectObject(dc, old);
    DeleteObject(f);
    DeleteDC(dc);
  }
  ASSERT_GT(widths[1], 10);
  JobPage page;
  page.Add(OpFont, FontRecord(1, L"DejaVu Sans", 40, FW_NORMAL));
  page.Add(OpTextAttr, TextAttr(1, RGB(0, 0, 0)));
  page.Add(OpTextRun, RunRecord(kQfRunWide, L"Wg", 30, 80, {30, 0}));
  page.Add(OpTextRun, RunRecord(kQfRunGlyphs, L"", 30, 160, {30, 0}, {glyphs[0], glyphs[1]}));
  page.Add(OpTextRun, RunRecord(kQfRunGlyphs, L"", 30, 240, {30, 17}, {glyphs[0], glyphs[1]}));
  const std::string job = Exchange("advances.qf");
  ASSERT_EQ(WriteConvertJob(job, {page}, kDpi), 1);
  TextPlayer player;
  ASSERT_EQ(player.Open(job.c_str(), 0, 0, nullptr), 1);
  ASSERT_EQ(player.Play(CQfFile::PlayDocument, 0), 1);
  ASSERT_EQ(player.advances.size(), 3u);
  EXPECT_EQ(player.advances[0], (std::vector<int>{30, widths[1]}));
  // The font program's advance and the platform's width of the same glyph differ at most by the
  // platform's rounding.
  ASSERT_EQ(player.advances[1].size(), 2u);
  EXPECT_EQ(player.advances[1][0], 30);
  EXPECT_NEAR(player.advances[1][1], widths[1], 1);
  EXPECT_EQ(player.advances[2], (std::vector<int>{30, 17}));
}

// The job's fonts for a font list: counted from the page table, copied when there is room, sorted
// by the names they are shown with (an embedded font by its family name) without regard to case;
// and the job's name/value pairs read again from the file.
TEST_F(ConverterText, TheJobsFontsAndNamesAreListed) {
  JobPage page;
  page.Add(OpFontFile, FontFileRecord(kJobFontFile, ReadFile(kFonts + "DejaVuSerif.ttf")));
  page.Add(OpFont, FontRecord(1, L"Liberation Serif", 30, FW_NORMAL));
  page.Add(OpFont, FontRecord(2, L"", 30, FW_NORMAL, kJobFontFile));
  page.Add(OpFont, FontRecord(3, L"dejavu Sans Mono", 30, FW_NORMAL));
  page.Add(OpFont, FontRecord(4, L"DejaVu Sans", 30, FW_BOLD));
  page.Add(OpNameValues, BuildNameValues({{L"Kopf", L"DejaVu Sans"}}, {}, 1));
  page.Add(OpNameValues,
           BuildNameValues({{L"Lang", L"ein Wert, der l\u00e4nger als einunddrei\u00dfig Zeichen ist"}}, {}, 1));
  page.Add(OpTextAttr, TextAttr(1, RGB(0, 0, 0)));
  const std::string job = Exchange("fontlist.qf");
  ASSERT_EQ(WriteConvertJob(job, {page}, kDpi), 1);

  CQfFile file;
  ASSERT_EQ(file.Open(job.c_str(), 0, 0, nullptr), 1);
  DWORD count = 99;
  ASSERT_EQ(file.EnumFonts(nullptr, &count), 1);
  EXPECT_EQ(count, 4u);
  LOGFONTA fonts[4] = {};
  fonts[0].lfHeight = 77;
  count = 3;
  EXPECT_EQ(file.EnumFonts(fonts, &count), 0);
  EXPECT_EQ(count, 4u);
  EXPECT_EQ(fonts[0].lfHeight, 77);  // nothing copied
  count = 4;
  ASSERT_EQ(file.EnumFonts(fonts, &count), 1);
  EXPECT_EQ(count, 4u);
  std::vector<std::string> faces;
  for (const LOGFONTA& f : fonts) faces.push_back(f.lfFaceName);
  EXPECT_EQ(faces, (std::vector<std::string>{"Liberation Serif", "DejaVu Serif", "dejavu Sans Mono", "DejaVu Sans"}));
  EXPECT_EQ(fonts[3].lfWeight, FW_BOLD);
  EXPECT_EQ(fonts[1].lfClipPrecision, 0x80);
  // The embedded font is installed under another name; the list shows its own.
  ASSERT_NE(file.FindFont(2, nullptr), nullptr);
  EXPECT_STRNE(file.FindFont(2, nullptr)->font.lfFaceName, "DejaVu Serif");

  std::vector<std::string> sorted;
  for (const QfFontEntry* e : file.GetSortedFonts()) {
    char face[LF_FACESIZE];
    file.GetDisplayFaceName(*e, face, LF_FACESIZE);
    sorted.push_back(face);
  }
  EXPECT_EQ(sorted, (std::vector<std::string>{"DejaVu Sans", "dejavu Sans Mono", "DejaVu Serif", "Liberation Serif"}));

  ASSERT_EQ(file.Play(CQfFile::PlayDocument, 0), 1);
  HGLOBAL names = file.GetEmbFaceNames();
  ASSERT_NE(names, nullptr);
  const char* bytes = static_cast<const char*>(GlobalLock(names));
  const std::string expected = std::string("Kopf\0DejaVu Sans\0Lang\0ein Wert, der l\xe4nger als einund\0\0", 55);
  ASSERT_EQ(GlobalSize(names), expected.size());
  EXPECT_EQ(std::string(bytes, expected.size()), expected);
  GlobalUnlock(names);
  GlobalFree(names);

  // A job without name/value pairs has none, and an empty font table sorts to nothing.
  JobPage bare;
  bare.Add(OpPatBlt, Bytes(9, 0));
  const std::string other = Exchange("nofonts.qf");
  ASSERT_EQ(WriteConvertJob(other, {bare}, kDpi), 1);
  CQfFile empty;
  ASSERT_EQ(empty.Open(other.c_str(), 0, 0, nullptr), 1);
  ASSERT_EQ(empty.Play(CQfFile::PlayDocument, 0), 1);
  EXPECT_EQ(empty.GetEmbFaceNames(), nullptr);
  EXPECT_TRUE(empty.GetSortedFonts().empty());
  count = 5;
  EXPECT_EQ(empty.EnumFonts(fonts, &count), 1);
  EXPECT_EQ(count, 0u);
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

// Link lines follow the font of their run: in runs of two faces in turn (of other underline
// positions), each line lies below its run's baseline by that face's underline position (from
// GDI's metrics of the face).
TEST_F(ConverterText, LinkLinesLieAtTheirFontsUnderline) {
  CPdfFile writer;
  writer.SetOutputSwitches(1, 0);
  const std::string path = Exchange("link_lines.pdf");
  ASSERT_EQ(writer.Open(path.c_str(), CPdfDocSettings()), 1);
  const WORD dpi = 6000;
  const RECT paper = {0, 0, 612 * dpi / 72, 792 * dpi / 72};
  ASSERT_EQ(writer.StartPage(paper, paper, dpi), 1);
  LinkStyle style;
  style.Border = 1;
  writer.SetAutoLinks(1, &style);
  const wchar_t* faces[] = {L"DejaVu Sans", L"Liberation Serif", L"DejaVu Sans"};
  std::vector<double> expected;
  HDC dc = CreateCompatibleDC(nullptr);
  for (int i = 0; i < 3; ++i) {
    LOGFONTA lf = {};
    WideCharToMultiByte(CP_ACP, 0, faces[i], -1, lf.lfFaceName, LF_FACESIZE, nullptr, nullptr);
    writer.SetFont(writer.AddFont(lf, 1, ""), 1000, 0, nullptr, nullptr);
    const std::wstring text = L"www.example.com/" + std::to_wstring(i);
    const std::vector<int> advances(text.size(), 600);
    int visible = 0;
    // Baselines one inch apart from one inch below the top: 720, 696 and 672 points up.
    ASSERT_EQ(writer.DrawTextW(POINT{6000, 6000 + 2000 * i}, text.c_str(), -1, advances.data(), nullptr, 0, &visible), 1);
    LOGFONTW measured = Face(faces[i], 1000, FW_NORMAL);
    HFONT f = CreateFontIndirectW(&measured);
    HGDIOBJ old = SelectObject(dc, f);
    OUTLINETEXTMETRICW otm = {};
    otm.otmSize = sizeof otm;
    ASSERT_TRUE(GetOutlineTextMetricsW(dc, sizeof otm, &otm));
    SelectObject(dc, old);
    DeleteObject(f);
    // 1000 device units at 6000 dpi: 12 points.
    expected.push_back(720 - 24 * i + otm.otmsUnderscorePosition * 12.0 / 1000);
  }
  DeleteDC(dc);
  ASSERT_EQ(writer.WritePage(), 1);
  ASSERT_EQ(writer.Close(nullptr, nullptr), 1);
  const pdftest::ParsedPdf pdf = pdftest::ParsePdf(path);
  ASSERT_EQ(pdf.error, "");
  const std::string content = pdftest::StreamBytes(pdf, 4);
  // Each line starts with "x y m" (after its width).
  std::vector<double> lines;
  std::istringstream in(content);
  std::vector<std::string> words;
  for (std::string word; in >> word;) {
    if (word == "m" && !words.empty()) lines.push_back(std::strtod(words.back().c_str(), nullptr));
    words.push_back(word);
  }
  ASSERT_EQ(lines.size(), 3u) << content;
  for (std::size_t i = 0; i < 3; ++i) EXPECT_NEAR(lines[i], expected[i], 0.01) << i << "\n" << content;
  EXPECT_GT(std::fabs((expected[0] - 720) - (expected[1] - 696)), 0.2);  // the faces differ
}

}  // namespace
