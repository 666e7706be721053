// The converter's text on generated job files: fonts of the system and fonts that travel in the
// job file, UTF-16 runs with umlauts at the printing application's advances, colours, and damaged
// font records and font files. The PDFs, the GDI playback of their pages and the printed strings
// stay in converter_text_pdfs for the host check (check_converted_text.py), which checks them
// with qpdf, pdffonts, pdftotext, fontTools and a rendering by pdftoppm.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "codec/report.h"
#include "common/globals.h"
#include "common/registry.h"
#include "common/testdata/msgbox_recorder.h"
#include "handler/convert_fixture.h"
#include "handler/pdf_converter.h"
#include "handler/pdf_test_util.h"
#include "jobfile/gdi_job_player.h"
#include "jobfile/type1_fixture.h"
#include "jobfile/type1_standin.h"

using namespace convert_fixture;

namespace {

const std::string kExchange = "converter_text_pdfs";
const std::string kFonts = "/usr/share/fonts/truetype/dejavu/";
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

void WriteUtf8(const std::string& path, const std::wstring& text) {
  char buffer[4096];
  const int n = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), buffer, sizeof buffer,
                                    nullptr, nullptr);
  std::ofstream(path, std::ios::binary).write(buffer, n);
}

// A value of the printer's "Fonts" key: AlwaysEmbed, or a family that is to be embedded.
void SetFontsKey(const char* name, DWORD value) {
  char path[512] = {};
  ASSERT_NE(GetPrinterKeyPath(kPrinter, path), nullptr);
  CRegistryKey key;
  ASSERT_EQ(key.Create(HKEY_CURRENT_USER, (std::string(path) + "\\Fonts").c_str()), 1);
  ASSERT_EQ(key.SetDword(name, value), 1);
}
void SetAlwaysEmbed(DWORD value) { SetFontsKey("AlwaysEmbed", value); }

// The Type 1 font of the job: its family is installed on the system as OpenType, so the printer's
// settings name it to have the job's own program embedded.
const char kType1Family[] = "Nimbus Sans";
const char kType1Name[] = "NimbusSans-Regular";

class ConverterText : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_EQ(InitCommonLibrary(GetModuleHandleA(nullptr)), 1);
    for (const char* name : {"DejaVuSans.ttf", "DejaVuSansMono.ttf"})
      ASSERT_GT(AddFontResourceExA((kFonts + name).c_str(), FR_PRIVATE, nullptr), 0) << name;
  }
  void TearDown() override {
    SetAlwaysEmbed(0);
    SetFontsKey(kType1Family, 0);
  }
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

// A Type 1 font that travels in the job: umlauts are written in the font itself with the Western
// codes, letters beyond them (Polish, Czech, Hungarian) in a variant with its own encoding and
// subset program. The host check reads both programs with fontTools and compares the page with
// the GDI playback, which draws the font through the same rasteriser.
TEST_F(ConverterText, Type1FontsOfTheJobBecomeEmbeddedSubsetsWithVariants) {
  t1test::OpenTypeTwins twins;
  SetFontsKey(kType1Family, 1);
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
  const std::string content = AllContent(pdf);
  EXPECT_NE(content.find("\\374"), std::string::npos) << content;  // ü in the font's Western code
  EXPECT_GE(Count(content, "/F1+1 "), 2) << content;
  WriteUtf8(Exchange("text_type1.txt"), L"Grüße aus Köln\nŁódź, Čapek, Kőrösi\nÄrger über Šťastný\n");

  Canvas canvas(600, 600);
  GdiJobPlayer player(canvas.dc);
  ASSERT_EQ(player.Open(job.c_str(), 0, 0, nullptr), 1);
  ASSERT_EQ(player.Play(CQfFile::PlayDocument, 0), 1);
  ASSERT_TRUE(canvas.WritePpm(Exchange("text_type1-1.ppm")));
}

// Damaged Type 1 font files: what cannot be read or renamed stops the job with the parser's and
// the player's messages; a program whose glyph section is damaged is still installed and, with
// no glyphs to take a subset from, embedded whole.
TEST_F(ConverterText, DamagedType1FontsStopOnlyWhatTheyMust) {
  t1test::OpenTypeTwins twins;
  SetFontsKey(kType1Family, 1);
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

}  // namespace
