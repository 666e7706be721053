#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "common/strconv.h"
#include "common/testdata/msgbox_recorder.h"
#include "handler/pdf_file.h"
#include "handler/pdf_format.h"
#include "handler/pdf_test_util.h"
#include "tests/fresh_folder.h"
#include "tests/program_end.h"
#include "tests/temp_folder.h"

using pdftest::ParsedPdf;
using pdftest::ParsePdf;

namespace {

const auto* const kFreshOutput = test::EmptiedBeforeTheTests(pdftest::OutputFolder());

bool German() {
  const char* locale = std::getenv("LC_ALL");
  return locale && std::strncmp(locale, "de_DE", 5) == 0;
}

std::string PdfPath(const std::string& name) { return pdftest::OutputFolder() + "\\" + name + ".pdf"; }

const RECT kPaper72 = {0, 0, 612, 792};

// A document of pages at 72 dpi (device units are points, y from the top); draw runs per page.
ParsedPdf WriteDocument(const std::string& name, int pages, const std::function<void(CPdfFile&, int)>& draw,
                        const CPdfDocSettings& settings = CPdfDocSettings(), int flate = 1, int eight_bit = 1,
                        const std::function<void(CPdfFile&)>& before_close = nullptr) {
  CPdfFile pdf;
  pdf.SetOutputSwitches(eight_bit, flate);
  const std::string path = PdfPath(name);
  EXPECT_EQ(pdf.Open(path.c_str(), settings), 1);
  for (int i = 0; i < pages; ++i) {
    EXPECT_EQ(pdf.StartPage(kPaper72, kPaper72, 72), 1);
    if (draw) draw(pdf, i);
    EXPECT_EQ(pdf.WritePage(), 1);
  }
  if (before_close) before_close(pdf);
  EXPECT_EQ(pdf.Close(nullptr, nullptr), 1);
  ParsedPdf parsed = ParsePdf(path);
  EXPECT_EQ(parsed.error, "") << name;
  return parsed;
}

// The content stream of a one-page document written without compression.
std::string Content(const std::string& name, const std::function<void(CPdfFile&)>& draw) {
  ParsedPdf pdf = WriteDocument(name, 1, [&](CPdfFile& f, int) { draw(f); }, CPdfDocSettings(), 0);
  return pdftest::StreamBytes(pdf, 4);
}

}  // namespace

TEST(PdfFormat, NumbersColoursAndStrings) {
  // The program runs in the user's locale; numbers in the file must not follow it.
  char probe[16];
  std::snprintf(probe, sizeof probe, "%.1f", 0.5);
  if (German()) {
    EXPECT_STREQ(probe, "0,5") << "the German locale is not in force, the test proves nothing";
  }

  const struct {
    double value;
    const char* text;
  } reals[] = {{12.5, "12.5"}, {3.0, "3"}, {0, "0"}, {-0.0000001, "0"}, {-2.25, "-2.25"}, {100, "100"},
               {1234567.125, "1234567.125"}, {0.1234564, "0.123456"}, {72.0 / 600, "0.12"}, {1e-7, "0"},
               {595.275591, "595.275591"}, {1e30, "2147483647"}, {-5.3e37, "-2147483647"}};
  for (const auto& c : reals) EXPECT_EQ(FormatPdfDouble(c.value), c.text) << c.value;

  const struct {
    int value;
    const char* text;
  } components[] = {{0, "0"}, {255, "1"}, {128, "0.5"}, {64, "0.25"}, {200, "0.784"}, {1, "0.004"}, {192, "0.75"}};
  for (const auto& c : components) EXPECT_EQ(FormatColorComponent(c.value), c.text) << c.value;
  EXPECT_EQ(FormatColor(RGB(255, 128, 0)), "1 0.5 0");

  const unsigned char bin[] = {0x00, 0xAB, 0x10};
  EXPECT_EQ(FormatHexString(bin, 3), "<00AB10>");
  EXPECT_EQ(FormatHexString("AZ", -1), "<415A>");
  EXPECT_EQ(FormatUtf16HexString(L"A\x20AC", -1), "<FEFF004120AC>");
  EXPECT_EQ(FormatUtf16HexString(L"AB", 1), "<FEFF0041>");
  EXPECT_EQ(FormatLiteralString("a(b)\\\n\r\xE9\0\t", 10), std::string("(a\\(b\\)\\\\\\n\\r\xE9\0\t)", 17));
  EXPECT_EQ(FormatTextString("Gr\xFC\xDF" "e (x)"), "(Gr\\374\\337e \\(x\\))");

  // On a double-byte system a text with a lead byte becomes UTF-16, never a literal string.
  const int dbcs = CommonGlobals.DbcsEnabled;
  CommonGlobals.DbcsEnabled = 1;
  SetDbcsCodePageForTests(932);
  const std::string hex = FormatTextString("a\x82\xA0");
  EXPECT_EQ(hex.substr(0, 5), "<FEFF") << hex;
  EXPECT_EQ(hex.size(), 6u + 4u * 3u) << hex;
  SetDbcsCodePageForTests(0);
  CommonGlobals.DbcsEnabled = dbcs;

  const struct {
    unsigned char byte;
    int octal;
    const char* text;
  } escapes[] = {{0xE9, 1, "\\351"}, {0xE9, 0, "\xE9"}, {'\n', 0, "\\n"}, {'\r', 1, "\\r"}, {'\t', 1, "\t"},
                 {'(', 0, "\\("}, {')', 1, "\\)"}, {'\\', 0, "\\\\"}, {'a', 1, "a"}};
  for (const auto& c : escapes) {
    std::string out;
    EscapePdfChar(out, c.byte, c.octal);
    EXPECT_EQ(out, c.text) << int(c.byte) << " " << c.octal;
  }

  // Every byte outside the printable range, every delimiter and "#" escaped.
  const struct {
    const char* name;
    const char* text;
  } names[] = {{"Arial", "/Arial"}, {"Times New Roman", "/Times#20New#20Roman"}, {"A#B", "/A#23B"},
               {"a/b[c]", "/a#2Fb#5Bc#5D"}, {"(x)", "/#28x#29"}, {"<{%}>", "/#3C#7B#25#7D#3E"},
               {"\xE9t\xE9", "/#E9t#E9"}, {"\x7F\x01", "/#7F#01"}, {"Arial,Bold", "/Arial,Bold"}};
  for (const auto& c : names) EXPECT_EQ(MakePdfName(c.name), c.text);
}

TEST(PdfFile, MinimalDocumentHasSevenObjectsInItsOrder) {
  SYSTEMTIME t = {};
  t.wYear = 2026, t.wMonth = 12, t.wDay = 14, t.wHour = 10, t.wMinute = 11, t.wSecond = 12;
  CPdfFile pdf;
  pdf.SetClockForTests(&t, -60);
  CPdfDocSettings settings;
  settings.Title = "Rechnung (Kopie)";
  const std::string path = PdfPath("minimal");
  ASSERT_EQ(pdf.Open(path.c_str(), settings), 1);
  ASSERT_EQ(pdf.StartPage(RECT{0, 0, 5100, 6600}, RECT{0, 0, 5100, 6600}, 600), 1);
  ASSERT_EQ(pdf.WritePage(), 1);
  ASSERT_EQ(pdf.Close(nullptr, nullptr), 1);
  ParsedPdf p = ParsePdf(path);
  ASSERT_EQ(p.error, "");
  EXPECT_EQ(p.bytes.substr(0, 16), "%PDF-1.2\n%\xC0\xC8\xCC\xD2\r\n");
  EXPECT_EQ(p.xref_count, 8);
  EXPECT_NE(p.trailer.find("/Size 8\n/Info 1 0 R\n/Root 2 0 R\n/ID [<"), std::string::npos) << p.trailer;
  // Info first, then the page's stream, length and page object, then pages root and catalog.
  std::vector<int> order;
  std::map<std::size_t, int> by_offset;
  for (auto& [n, o] : p.objects) by_offset[o.offset] = n;
  for (auto& [offset, n] : by_offset) order.push_back(n);
  EXPECT_EQ(order, (std::vector<int>{1, 4, 5, 6, 3, 2, 7}));
  EXPECT_NE(p.objects[1].body.find("/Title (Rechnung \\(Kopie\\))\n"), std::string::npos);
  EXPECT_NE(p.objects[1].body.find("/CreationDate (D:20261214101112+01'00')\n"), std::string::npos);
  EXPECT_EQ(p.objects[6].body,
            "<<\n/Type /Page\n/Parent 3 0 R\n/MediaBox [0 0 612 792]\n/Resources\n<<\n/ProcSet [/PDF]\n>>\n"
            "/Contents 4 0 R\n>>\n");
  EXPECT_EQ(p.objects[3].body, "<<\n/Type /Pages\n/Count 1\n/Kids [6 0 R]\n>>\n");
  EXPECT_EQ(p.objects[2].body, "<<\n/Type /Catalog\n/Pages 3 0 R\n/ViewerPreferences 7 0 R\n>>\n");
  EXPECT_EQ(p.objects[7].body, "<<\n/Type /ViewerPreferences\n>>\n");
  // The two halves of the document id are the same digest.
  const std::size_t id = p.trailer.find("/ID [<");
  EXPECT_EQ(p.trailer.substr(id + 5, 34), p.trailer.substr(id + 39, 34));
}

TEST(PdfFile, NinePagesGiveTwoKidsLines) {
  ParsedPdf p = WriteDocument("nine_pages", 9, nullptr);
  EXPECT_EQ(p.objects[3].body,
            "<<\n/Type /Pages\n/Count 9\n/Kids [6 0 R 9 0 R 12 0 R 15 0 R 18 0 R 21 0 R 24 0 R 27 0 R\n30 0 R]\n>>\n");
}

TEST(PdfFile, DateZoneSuffixes) {
  const struct {
    long bias;
    const char* suffix;
  } cases[] = {{-60, "+01'00'"}, {0, "+00'00'"}, {300, "-05'00'"}, {-330, "+05'30'"}, {-765, "+12'45'"}};
  for (const auto& c : cases) EXPECT_EQ(FormatPdfZoneSuffix(c.bias), c.suffix) << c.bias;
  SYSTEMTIME t = {};
  t.wYear = 2026, t.wMonth = 3, t.wDay = 5, t.wHour = 7, t.wMinute = 8, t.wSecond = 9;
  EXPECT_EQ(FormatPdfDate(t, 300), "D:20260305070809-05'00'");
}

TEST(PdfFile, InfoStringsAndTheVersionTheyNeed) {
  const struct {
    const char* title;
    const char* value;
    const char* header;
  } cases[] = {
      {"Gr\xFC\xDF" "e", "(Gr\\374\\337e)", "1.2"},
      {"5 \x80", "(5 \\240)", "1.3"},             // the euro sign is PDFDocEncoding 0xA0 since 1.3
      {"\x8E" "ebra", "(\\231ebra)", "1.3"},      // Z with caron
      {"x \xA4", "<FEFF0078002000A4>", "1.2"},     // the currency sign has no PDFDocEncoding code
      {"\x93quoted\x94", "(\\215quoted\\216)", "1.2"},
  };
  int i = 0;
  for (const auto& c : cases) {
    CPdfDocSettings s;
    s.Title = c.title;
    ParsedPdf p = WriteDocument("info_" + std::to_string(i++), 1, nullptr, s);
    EXPECT_NE(p.objects[1].body.find(std::string("/Title ") + c.value + "\n"), std::string::npos)
        << p.objects[1].body;
    EXPECT_EQ(p.bytes.substr(5, 3), c.header) << c.title;
  }
}

TEST(PdfFile, HeaderDigitsFollowTheRequiredVersion) {
  MsgBoxRecorder boxes;
  // No fixed level: the header grows to what the document needs, never shrinks.
  {
    ParsedPdf p = WriteDocument("version_auto", 1, [](CPdfFile& f, int) {
      EXPECT_EQ(f.RequireVersion(0x0104), 1);
      EXPECT_EQ(f.RequireVersion(0x0103), 1);
    });
    EXPECT_EQ(p.bytes.substr(0, 9), "%PDF-1.4\n");
  }
  EXPECT_TRUE(boxes.calls.empty());
  // A fixed level 1.3: the user is asked once per process; Yes lifts the level, No drops the feature.
  const struct {
    int answer;
    int result;
    const char* header;
  } cases[] = {{IDNO, 0, "1.3"}, {IDYES, 1, "1.4"}};
  for (const auto& c : cases) {
    boxes.reports.sink().ForgetPdfLevelAsked();
    boxes.calls.clear();
    boxes.answers = {c.answer};
    CPdfDocSettings s;
    s.PdfLevel = 0x0103;
    ParsedPdf p = WriteDocument(std::string("version_fixed_") + c.header, 1, [&](CPdfFile& f, int) {
      EXPECT_EQ(f.RequireVersion(0x0104), c.result);
      EXPECT_EQ(f.RequireVersion(0x0104), c.result);  // not asked again
      EXPECT_EQ(f.RequireVersion(0x0103), 1);
    }, s);
    EXPECT_EQ(p.bytes.substr(5, 4), std::string(c.header) + "\n");
    ASSERT_EQ(boxes.calls.size(), 1u);
    EXPECT_EQ(boxes.calls[0].id, 10466u);
    EXPECT_EQ(boxes.calls[0].inserts, (std::vector<tstring>{"1.4", "1.3"}));
  }
  // Unattended conversions are never asked.
  boxes.reports.sink().ForgetPdfLevelAsked();
  boxes.reports.sink().SetUnattended(1);
  boxes.calls.clear();
  CPdfDocSettings s;
  s.PdfLevel = 0x0103;
  WriteDocument("version_unattended", 1, [](CPdfFile& f, int) {
    EXPECT_EQ(f.SetDisplayDocTitle(1), 1);
    EXPECT_EQ(f.Viewer().DisplayDocTitle, 0);
  }, s);
  EXPECT_TRUE(boxes.calls.empty());
}

TEST(PdfFile, CatalogViewerOptionsAndOpenActions) {
  const struct {
    int open_page, zoom_mode;
    double zoom_value;
    const char* action;  // null: none
  } cases[] = {
      {0, 0, 0, nullptr},
      {1, 0, 0, "/D [9 0 R /XYZ null null null] /S /GoTo\n"},
      {0, 3, 1, "/D [6 0 R /FitB null] /S /GoTo\n"},
      {0, 3, 0, "/D [6 0 R /Fit null] /S /GoTo\n"},
      {1, 1, 0, "/D [9 0 R /FitH null] /S /GoTo\n"},
      {0, 1, 5, "/D [6 0 R /FitBH null] /S /GoTo\n"},
      {0, 4, 150, "/D [6 0 R /XYZ null null 1.5] /S /GoTo\n"},
      {7, 2, 0, "/D [9 0 R /FitV null] /S /GoTo\n"},  // beyond the last page: the last page
  };
  int i = 0;
  for (const auto& c : cases) {
    std::string name = "open_action_";
    name += static_cast<char>('a' + i++);
    ParsedPdf p = WriteDocument(name, 2, nullptr, CPdfDocSettings(), 1, 1,
                                [&](CPdfFile& f) {
                                  f.Viewer().OpenPage = c.open_page;
                                  f.Viewer().ZoomMode = c.zoom_mode;
                                  f.Viewer().ZoomValue = c.zoom_value;
                                });
    const std::string& catalog = p.objects[2].body;
    if (!c.action) {
      EXPECT_EQ(catalog.find("/OpenAction"), std::string::npos);
      EXPECT_EQ(p.xref_count, 11);
      continue;
    }
    EXPECT_NE(catalog.find("/OpenAction 11 0 R\n"), std::string::npos) << catalog;
    std::string action = "<<\n";
    action += c.action;
    action += ">>\n";
    EXPECT_EQ(p.objects[11].body, action);
  }

  ParsedPdf p = WriteDocument("viewer_options", 1, nullptr, CPdfDocSettings(), 1, 1, [](CPdfFile& f) {
    f.SetPageLayout(2, 1, 0);
    EXPECT_EQ(f.SetPageMode(1), 1);
    EXPECT_EQ(f.SetDisplayDocTitle(1), 1);
    f.Viewer().FullScreen = 1;
    f.Viewer().FitWindow = 1;
    f.Viewer().HideToolbar = 1;
  });
  EXPECT_EQ(p.objects[2].body,
            "<<\n/Type /Catalog\n/Pages 3 0 R\n/PageMode /FullScreen\n/PageLayout /TwoColumnRight\n"
            "/ViewerPreferences 7 0 R\n>>\n");
  EXPECT_EQ(p.objects[7].body,
            "<<\n/Type /ViewerPreferences\n/NonFullScreenPageMode /UseOutlines\n/DisplayDocTitle true\n"
            "/HideToolbar true\n/FitWindow true\n>>\n");
  EXPECT_EQ(p.bytes.substr(5, 3), "1.4");
}

TEST(PdfFile, ProgressAndAbort) {
  std::vector<std::pair<int, int>> steps;
  auto record = [](int step, int total, void* context) {
    static_cast<std::vector<std::pair<int, int>>*>(context)->push_back({step, total});
    return 1;
  };
  CPdfFile pdf;
  const std::string path = PdfPath("progress");
  ASSERT_EQ(pdf.Open(path.c_str(), CPdfDocSettings()), 1);
  ASSERT_EQ(pdf.StartPage(kPaper72, kPaper72, 72), 1);
  ASSERT_EQ(pdf.WritePage(), 1);
  ASSERT_EQ(pdf.Close(record, &steps), 1);
  EXPECT_EQ(steps, (std::vector<std::pair<int, int>>{{0, 1}, {1, 1}}));

  // A callback that says stop fails Close; Abort leaves no file behind.
  CPdfFile stopped;
  const std::string stopped_path = PdfPath("stopped");
  ASSERT_EQ(stopped.Open(stopped_path.c_str(), CPdfDocSettings()), 1);
  ASSERT_EQ(stopped.StartPage(kPaper72, kPaper72, 72), 1);
  ASSERT_EQ(stopped.WritePage(), 1);
  EXPECT_EQ(stopped.Close([](int, int, void*) { return 0; }, nullptr), 0);
  stopped.Abort();
  EXPECT_EQ(GetFileAttributesA(stopped_path.c_str()), INVALID_FILE_ATTRIBUTES);
}

// ---- outline ----

namespace {

// "/Key N 0 R" of a body, -1 when absent.
int Reference(const std::string& body, const std::string& key) {
  const std::size_t at = body.find(key + " ");
  return at == std::string::npos ? -1 : std::atoi(body.c_str() + at + key.size() + 1);
}

// The depth of an item among items given by their parents.
int Depth(const std::vector<int>& parents, int i) {
  int depth = 0;
  for (int p = parents[static_cast<std::size_t>(i)]; p >= 0; p = parents[static_cast<std::size_t>(p)]) ++depth;
  return depth;
}

}  // namespace

// Items are linked to their siblings and parent as they are made and counted by the open switch:
// open, every item counts for each ancestor and the root; closed, only for its direct parent,
// whose count is written negative, and the root gets none. A document with an outline opens
// with it shown. The host check reads every outline back (check_outline.py).
TEST(PdfOutline, ItemsAreLinkedAndCountedByTheOpenSwitch) {
  struct Links {
    int parent, prev, next, first, last;
    long count;  // as written; 0 none
  };
  const struct {
    const char* name;
    int open;
    std::vector<int> parents;
    long root_count;  // 0 none
    std::vector<Links> items;
  } cases[] = {
      {"outline_flat", 1, {-1, -1, -1}, 3,
       {{-1, -1, 1, -1, -1, 0}, {-1, 0, 2, -1, -1, 0}, {-1, 1, -1, -1, -1, 0}}},
      {"outline_closed", 0, {-1, 0, 0}, 0, {{-1, -1, -1, 1, 2, -2}, {0, -1, 2, -1, -1, 0}, {0, 1, -1, -1, -1, 0}}},
      {"outline_open", 1, {-1, 0, 0}, 3, {{-1, -1, -1, 1, 2, 2}, {0, -1, 2, -1, -1, 0}, {0, 1, -1, -1, -1, 0}}},
      // Three levels and a second top-level item: closed, a grandchild counts only for its parent.
      {"outline_deep_closed", 0, {-1, 0, 1, -1}, 0,
       {{-1, -1, 3, 1, 1, -1}, {0, -1, -1, 2, 2, -1}, {1, -1, -1, -1, -1, 0}, {-1, 0, -1, -1, -1, 0}}},
      {"outline_deep_open", 1, {-1, 0, 1, -1}, 4,
       {{-1, -1, 3, 1, 1, 2}, {0, -1, -1, 2, 2, 1}, {1, -1, -1, -1, -1, 0}, {-1, 0, -1, -1, -1, 0}}},
  };
  const std::wstring titles[] = {L"\u00dcbersicht", L"Gr\u00f6\u00dfen (neu)", L"Ma\u00dfe \\ Teile",
                                 L"\u03a9 und \u20ac"};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const int n = static_cast<int>(c.parents.size());
    ParsedPdf p = WriteDocument(c.name, 1, nullptr, CPdfDocSettings(), 1, 1, [&](CPdfFile& f) {
      f.Viewer().OutlineItemsOpen = c.open;
      for (int i = 0; i < n; ++i)
        EXPECT_EQ(f.AddOutlineItem("", titles[i].c_str(), 0, c.parents[static_cast<std::size_t>(i)], 0, 0), i);
    });
    const std::string& catalog = p.objects[2].body;
    const int root = Reference(catalog, "/Outlines");
    ASSERT_GT(root, 0) << catalog;
    EXPECT_NE(catalog.find("/Outlines " + std::to_string(root) + " 0 R\n/PageMode /UseOutlines\n"), std::string::npos)
        << catalog;
    // The items' numbers follow each other, their actions behind them.
    const int first = Reference(p.objects[root].body, "/First");
    const int actions = first + n;
    auto ref = [&](int index) { return std::to_string(first + index) + " 0 R"; };
    int last_top = 0;
    for (int i = 0; i < n; ++i) {
      if (c.parents[static_cast<std::size_t>(i)] < 0) last_top = i;
    }
    std::string expected_root = "<<\n/Type /Outlines\n/First " + ref(0) + "\n/Last " + ref(last_top) + "\n";
    if (c.root_count) expected_root += "/Count " + std::to_string(c.root_count) + "\n";
    EXPECT_EQ(p.objects[root].body, expected_root + ">>\n");
    std::vector<pdftest::OutlineLine> lines;
    for (int i = 0; i < n; ++i) {
      const Links& l = c.items[static_cast<std::size_t>(i)];
      std::string body = "<<\n/Title " + FormatUnicodeString(titles[i].c_str(), {}) + "\n/Parent " +
                         (l.parent < 0 ? std::to_string(root) + " 0 R" : ref(l.parent)) + "\n";
      if (l.prev >= 0) body += "/Prev " + ref(l.prev) + "\n";
      if (l.next >= 0) body += "/Next " + ref(l.next) + "\n";
      if (l.first >= 0) body += "/First " + ref(l.first) + "\n";
      if (l.last >= 0) body += "/Last " + ref(l.last) + "\n";
      if (l.count) body += "/Count " + std::to_string(l.count) + "\n";
      body += "/A " + std::to_string(actions + i) + " 0 R\n>>\n";
      EXPECT_EQ(p.objects[first + i].body, body) << "item " << i;
      EXPECT_EQ(p.objects[actions + i].body, "<<\n/S /GoTo\n/D [6 0 R /XYZ 0 800 0]\n>>\n") << "action " << i;
      lines.push_back({Depth(c.parents, i), 1, l.count > 0, titles[i]});
    }
    EXPECT_EQ(p.xref_count, actions + n);  // the actions are the last objects
    ASSERT_TRUE(pdftest::WriteOutlineExpectation(PdfPath(c.name), lines));
  }
  // Without items there is no outline, and the page mode is the one asked for.
  ParsedPdf plain = WriteDocument("outline_none", 1, nullptr, CPdfDocSettings(), 1, 1,
                                  [](CPdfFile& f) { EXPECT_EQ(f.SetPageMode(2), 1); });
  EXPECT_EQ(plain.objects[2].body,
            "<<\n/Type /Catalog\n/Pages 3 0 R\n/PageMode /UseThumbs\n/ViewerPreferences 7 0 R\n>>\n");
}

// Destinations: the heading's place within its page's extent scaled to the page box, the top of
// the page (position 0) a little above it. An item may name a page that is started later (its
// destination is computed at Close) or one that never is (the last page).
TEST(PdfOutline, DestinationsFollowThePlaceOnThePage) {
  MsgBoxRecorder boxes;
  const std::string path = PdfPath("outline_destinations");
  CPdfFile pdf;
  ASSERT_EQ(pdf.Open(path.c_str(), CPdfDocSettings()), 1);
  ASSERT_EQ(pdf.StartPage(kPaper72, kPaper72, 72), 1);
  EXPECT_EQ(pdf.AddOutlineItem("Anfang", nullptr, 0, -1, 0, 0), 0);
  EXPECT_EQ(pdf.AddOutlineItem("Zehntel", nullptr, 0, -1, 100, 1000), 1);
  EXPECT_EQ(pdf.AddOutlineItem("Sp\xE4ter", nullptr, 1, -1, 250, 1000), 2);   // page 2 is not started yet
  EXPECT_EQ(pdf.AddOutlineItem("Nirgends", nullptr, 7, -1, 500, 1000), 3);    // never started
  EXPECT_EQ(pdf.AddOutlineItem("Davor", nullptr, -1, -1, 0, 0), 4);            // no page at all
  EXPECT_EQ(pdf.AddOutlineItem("Waise", nullptr, 0, 9, 0, 0), -1);             // a parent never made
  EXPECT_EQ(boxes.calls.size(), 1u);
  ASSERT_EQ(pdf.WritePage(), 1);
  // Pages 2 and 3 of their own heights: each destination is computed on its own page's box.
  ASSERT_EQ(pdf.StartPage(RECT{0, 0, 612, 500}, RECT{0, 0, 612, 500}, 72), 1);
  ASSERT_EQ(pdf.WritePage(), 1);
  ASSERT_EQ(pdf.StartPage(RECT{0, 0, 612, 600}, RECT{0, 0, 612, 600}, 72), 1);
  ASSERT_EQ(pdf.WritePage(), 1);
  ASSERT_EQ(pdf.Close(nullptr, nullptr), 1);
  ParsedPdf p = ParsePdf(path);
  ASSERT_EQ(p.error, "");
  const int first = Reference(p.objects[Reference(p.objects[2].body, "/Outlines")].body, "/First");
  const struct {
    int page_object;
    const char* top;
  } expected[] = {{6, "800"}, {6, "712.8"}, {9, "375"}, {12, "300"}, {12, "608"}};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(p.objects[first + 5 + i].body, "<<\n/S /GoTo\n/D [" + std::to_string(expected[i].page_object) +
                                                 " 0 R /XYZ 0 " + expected[i].top + " 0]\n>>\n")
        << "item " << i;
  }
  ASSERT_TRUE(pdftest::WriteOutlineExpectation(path, {{0, 1, false, L"Anfang"},
                                                      {0, 1, false, L"Zehntel"},
                                                      {0, 2, false, L"Sp\u00e4ter"},
                                                      {0, 3, false, L"Nirgends"},
                                                      {0, 3, false, L"Davor"}}));
}

// ---- encryption ----

namespace {

std::string Hex(const std::string& bytes) {
  const std::string text = FormatHexString(bytes.data(), static_cast<int>(bytes.size()));
  return text.substr(1, text.size() - 2);
}

// One page with every kind of stream an encrypted document encrypts: the content, an embedded
// TrueType program, a ToUnicode map (the Greek and Cyrillic letters go into a font of their own),
// an image with its palette and a tiling pattern; and a link, whose address is a string.
void DrawEveryKindOfStream(CPdfFile& f, int) {
  LOGFONTA lf = {};
  lf.lfHeight = -24;
  lf.lfWeight = FW_NORMAL;
  lf.lfCharSet = ANSI_CHARSET;
  std::strcpy(lf.lfFaceName, "DejaVu Sans");
  f.SetFont(f.AddFont(lf, 1, nullptr), 24, 0, nullptr, nullptr);
  EXPECT_EQ(f.DrawTextA(POINT{40, 80}, "Vertraulich: Gr\xFC\xDF" "e (intern)", -1, nullptr), 1);
  EXPECT_EQ(f.DrawTextW(POINT{40, 130}, L"\x03A9\x03BC\x03B5\x03B3\x03B1 \x0416", -1, nullptr, nullptr, 0, nullptr), 1);
  // 64 x 64 pixels of four colours: large enough to be an image object with a palette object.
  std::vector<BYTE> bits(64 * 64);
  for (std::size_t i = 0; i < bits.size(); ++i) bits[i] = static_cast<BYTE>((i / 64 / 16 + i % 64 / 16) % 4);
  const BYTE palette[12] = {255, 0, 0, 0, 160, 0, 0, 0, 255, 255, 255, 0};
  const double target[4] = {40, 400, 168, 272};
  EXPECT_EQ(f.DrawBitmap(0xCC, target, 64, 64, 8, bits.data(), static_cast<DWORD>(bits.size()), palette, 12, nullptr,
                         0, nullptr, 0, nullptr),
            1);
  EXPECT_EQ(f.UseHatchPattern(HS_CROSS, RGB(0, 0, 255), RGB(255, 255, 0)), 1);
  EXPECT_EQ(f.FillRectPath(RECT{220, 200, 400, 380}), 1);
  const double link[4] = {40, 720, 300, 700};
  EXPECT_EQ(f.AddLink(link, "https://example.com/gr\xFC\xDF" "e?(a)\\b", LinkStyle()), 1);
}

// An outline whose titles are strings of their items: umlauts, parentheses and a backslash, and
// letters outside the ANSI code page.
const pdftest::OutlineLine kConfidentialOutline[] = {
    {0, 1, true, L"Vertraulich: \u00dcbersicht"},
    {1, 1, false, L"Gr\u00f6\u00dfe (intern) \\ Teil"},
    {0, 1, false, L"\u03a9 Anhang"},
};

void AddConfidentialOutline(CPdfFile& f) {
  EXPECT_EQ(f.AddOutlineItem(nullptr, kConfidentialOutline[0].title.c_str(), 0, -1, 0, 0), 0);
  EXPECT_EQ(f.AddOutlineItem(nullptr, kConfidentialOutline[1].title.c_str(), 0, 0, 300, 792), 1);
  EXPECT_EQ(f.AddOutlineItem(nullptr, kConfidentialOutline[2].title.c_str(), 0, -1, 600, 792), 2);
}

CPdfDocSettings DocumentInfo() {
  CPdfDocSettings s;
  s.Title = "Gr\xFC\xDF" "e (vertraulich)";
  s.Subject = "Preis 5 \xA4";  // the currency sign has no PDFDocEncoding code: UTF-16
  s.Author = "M\xFCller";
  s.Keywords = "Schl\xFCssel; Kennw\xF6rter";
  return s;
}

const SYSTEMTIME kSecureClock = {2026, 12, 1, 14, 10, 11, 12, 0};

}  // namespace

// Encrypted documents of every kind the settings can ask for, beside the same document without
// encryption. Each leaves <name>.pdf.expect for the host check (check_pdfs.py), which opens them
// with qpdf, pdftotext, pdfinfo, mutool and Ghostscript and computes /O, /U and the keys itself.
TEST(PdfSecurity, EncryptedDocuments) {
  const struct {
    const char* name;
    WORD level;
    WORD bits;
    std::string user, owner;
    DWORD permissions;
    const char* denied;  // what readers must refuse: print, copy, change, annotate
    long p;              // the permission word written
    const char* header;
  } cases[] = {
      {"secure_40", 0, 40, "Benutzer", "Eigner", 0xFFFFFFFC, "", -4, "1.2"},
      {"secure_128", 0, 128, "Benutzer", "Eigner", 0xFFFFFFFC, "", -4, "1.4"},
      {"secure_40_owner_only", 0, 40, "", "Eigner", 0xFFFFFFFC, "", -4, "1.2"},
      {"secure_128_owner_only", 0, 128, "", "Eigner", 0xFFFFFFFC, "", -4, "1.4"},
      {"secure_40_no_passwords", 0, 40, "", "", 0xFFFFFFFC, "", -4, "1.2"},
      {"secure_128_no_passwords", 0, 128, "", "", 0xFFFFFFFC, "", -4, "1.4"},
      // Revision 3 takes the finer permissions away with the ones the settings show.
      {"secure_128_no_printing", 0, 128, "Benutzer", "Eigner", 0xFFFFFFF8, "print", -2056, "1.4"},
      {"secure_128_no_copying", 0, 128, "Benutzer", "Eigner", 0xFFFFFFEC, "copy", -532, "1.4"},
      {"secure_128_no_changing", 0, 128, "Benutzer", "Eigner", 0xFFFFFFF4, "change", -1036, "1.4"},
      {"secure_128_no_annotating", 0, 128, "Benutzer", "Eigner", 0xFFFFFFDC, "annotate", -1068, "1.4"},
      {"secure_40_nothing_allowed", 0, 40, "Benutzer", "Eigner", 0xFFFFFFC0, "print copy change annotate", -64, "1.2"},
      // A hand-edited word of 0: the reserved bits are set as readers expect.
      {"secure_128_word_0", 0, 128, "Benutzer", "Eigner", 0, "print copy change annotate", -3904, "1.4"},
      // Passwords are the ANSI bytes; readers take the first 32.
      {"secure_128_long_passwords", 0, 128, "Ein Benutzerkennwort, das laenger ist als 32 Bytes",
       "Eigner-Kennwort, das l\xE4nger ist als 32 Bytes", 0xFFFFFFFC, "", -4, "1.4"},
      {"secure_40_umlaut_password", 0, 40, "Kennw\xF6rt", "", 0xFFFFFFFC, "", -4, "1.2"},
      // A fixed level that allows 128 bits is kept; 1.3 is raised when the user says yes.
      {"secure_128_level_1.5", 0x0105, 128, "Benutzer", "Eigner", 0xFFFFFFFC, "", -4, "1.5"},
      {"secure_128_level_raised", 0x0103, 128, "Benutzer", "Eigner", 0xFFFFFFFC, "", -4, "1.4"},
  };
  MsgBoxRecorder boxes;
  CPdfFile plain;
  plain.SetClockForTests(&kSecureClock, -60);
  const std::string plain_path = PdfPath("secure_plain");
  ASSERT_EQ(plain.Open(plain_path.c_str(), DocumentInfo()), 1);
  EXPECT_EQ(plain.GetKeyBits(), 0);
  ASSERT_EQ(plain.StartPage(kPaper72, kPaper72, 72), 1);
  DrawEveryKindOfStream(plain, 0);
  ASSERT_EQ(plain.WritePage(), 1);
  AddConfidentialOutline(plain);
  ASSERT_EQ(plain.Close(nullptr, nullptr), 1);
  ASSERT_TRUE(pdftest::WriteOutlineExpectation(
      plain_path, std::vector<pdftest::OutlineLine>(std::begin(kConfidentialOutline), std::end(kConfidentialOutline))));
  const ParsedPdf twin = ParsePdf(plain_path);
  ASSERT_EQ(twin.error, "");
  EXPECT_EQ(twin.trailer.find("/Encrypt"), std::string::npos);
  for (const char* kind : {"/FontFile2 ", "/ToUnicode ", "/Subtype /Image\n", "/PatternType 1\n", "/S /URI\n"})
    EXPECT_NE(twin.bytes.find(kind), std::string::npos) << kind;

  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    boxes.reports.sink().ForgetPdfLevelAsked();
    boxes.calls.clear();
    boxes.answers = {IDYES};
    CPdfDocSettings s = DocumentInfo();
    s.PdfLevel = c.level;
    s.Security = 1;
    s.KeyLength = c.bits;
    s.Permissions = c.permissions;
    s.UserPassword = c.user;
    s.OwnerPassword = c.owner;
    CPdfFile pdf;
    pdf.SetClockForTests(&kSecureClock, -60);
    const std::string path = PdfPath(c.name);
    ASSERT_EQ(pdf.Open(path.c_str(), s), 1);
    EXPECT_EQ(pdf.GetKeyBits(), c.bits);
    ASSERT_EQ(pdf.StartPage(kPaper72, kPaper72, 72), 1);
    DrawEveryKindOfStream(pdf, 0);
    ASSERT_EQ(pdf.WritePage(), 1);
    AddConfidentialOutline(pdf);
    ASSERT_EQ(pdf.Close(nullptr, nullptr), 1);
    // Only the raised level asks.
    EXPECT_EQ(boxes.calls.size(), c.level == 0x0103 ? 1u : 0u);

    const ParsedPdf p = ParsePdf(path);
    ASSERT_EQ(p.error, "");
    EXPECT_EQ(p.bytes.substr(5, 4), std::string(c.header) + "\n");
    // The same objects as the document in the clear, and the encryption dictionary last.
    ASSERT_EQ(p.objects.size(), twin.objects.size() + 1);
    const int encrypt = static_cast<int>(p.objects.size());
    for (const auto& [n, o] : p.objects) EXPECT_LE(o.offset, p.objects.at(encrypt).offset) << n;
    const std::string& dictionary = p.objects.at(encrypt).body;
    const std::string revision = c.bits == 40 ? "/V 1\n/R 2\n" : "/V 2\n/R 3\n/Length 128\n";
    EXPECT_EQ(dictionary.find("<<\n/Filter /Standard\n" + revision + "/P " + std::to_string(c.p) + "\n/O ("), 0u)
        << dictionary;
    EXPECT_NE(dictionary.find(")\n/U ("), std::string::npos) << dictionary;
    const std::size_t id = p.trailer.find("/ID [<");
    ASSERT_NE(id, std::string::npos);
    EXPECT_EQ(p.trailer.find("/Encrypt " + std::to_string(encrypt) + " 0 R\n>>\n"), id + 75) << p.trailer;
    // Nothing of the Info strings or the link's address stands in the clear.
    EXPECT_EQ(p.bytes.find("vertraulich"), std::string::npos);
    EXPECT_EQ(p.bytes.find("M\\374ller"), std::string::npos);
    EXPECT_EQ(p.bytes.find("example.com"), std::string::npos);
    EXPECT_EQ(p.bytes.find("D:2026"), std::string::npos);
    for (const pdftest::OutlineLine& item : kConfidentialOutline) {
      const std::string clear = FormatUnicodeString(item.title.c_str(), {});
      EXPECT_EQ(p.bytes.find(clear.substr(1, clear.size() - 2)), std::string::npos);
    }

    std::ofstream expect(path + ".expect", std::ios::binary);
    expect << "user " << Hex(c.user) << "\nowner " << Hex(c.owner) << "\nbits " << c.bits << "\ndenied " << c.denied
           << "\ntwin secure_plain\n";
  }
}

// RC4 against published vectors, and the forms of text strings with and without a key (the
// keyed forms are decrypted back here; the host check decrypts them with its own RC4).
TEST(PdfSecurity, Rc4AndTextStrings) {
  const struct {
    std::string key, plain, cipher;
  } vectors[] = {
      {"Key", "Plaintext", "\xBB\xF3\x16\xE8\xD9\x40\xAF\x0A\xD3"},
      {"Wiki", "pedia", "\x10\x21\xBF\x04\x20"},
      {"\x01\x02\x03\x04\x05", std::string(8, '\0'), "\xB2\x39\x63\x05\xF0\x3D\xC0\x27"},
  };
  for (const auto& v : vectors) {
    CRc4 rc4(reinterpret_cast<const BYTE*>(v.key.data()), v.key.size());
    std::string out(v.plain.size(), '\0');
    rc4.Crypt(reinterpret_cast<const BYTE*>(v.plain.data()), v.plain.size(), reinterpret_cast<BYTE*>(&out[0]));
    EXPECT_EQ(out, v.cipher) << v.key;
  }
  EXPECT_EQ(CRc4(reinterpret_cast<const BYTE*>("Key"), 3).CryptString("Plaintext"), vectors[0].cipher);
  EXPECT_EQ(PadPassword(std::string(40, 'x'))[31], 'x');  // cut at 32 bytes
  EXPECT_EQ(PadPassword("ab")[2], 0x28);                   // the padding follows the password

  // Without a key: the forms of FormatTextString, and UTF-16 in a literal string.
  EXPECT_EQ(ConvertTextToPdf("Gr\xFC\xDF" "e (x)", {}), FormatTextString("Gr\xFC\xDF" "e (x)"));
  EXPECT_EQ(FormatUnicodeString(L"A(\x20AC", {}), std::string("(\xFE\xFF\0A\0\\( \xAC)", 11));
  // With a key: the bytes encrypted as a whole, the byte order mark included.
  const PdfKey key = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  auto decrypt = [&](const std::string& literal) {
    // Undo the escapes of the literal string, then the encryption.
    std::string bytes;
    for (std::size_t i = 1; i + 1 < literal.size(); ++i) {
      if (literal[i] == '\\') {
        const char e = literal[++i];
        bytes += e == 'n' ? '\n' : e == 'r' ? '\r' : e;
      } else {
        bytes += literal[i];
      }
    }
    CRc4(key).Crypt(reinterpret_cast<const BYTE*>(bytes.data()), bytes.size(), reinterpret_cast<BYTE*>(&bytes[0]));
    return bytes;
  };
  EXPECT_EQ(decrypt(ConvertTextToPdf("http://example.com/(a)\\b\r\n", key)), "http://example.com/(a)\\b\r\n");
  EXPECT_EQ(decrypt(FormatUnicodeString(L"\x03A9(", key)), std::string("\xFE\xFF\x03\xA9\0(", 6));
  EXPECT_EQ(decrypt(FormatEncryptedLiteral("Gr\xFC\xDF" "e", key)), "Gr\xFC\xDF" "e");
}

// A document that cannot be encrypted as asked is not written at all, not even in the clear.
TEST(PdfSecurity, RefusedEncryptionLeavesNoFile) {
  const struct {
    const char* name;
    WORD level, bits;
    int unattended, answer;
    std::vector<UINT> boxes;
    const char* insert;  // of the last box
  } cases[] = {
      {"fixed 1.3, unattended", 0x0103, 128, 1, IDYES, {10609},
       "the requested PDF level 1.3 does not allow 128-bit encryption."},
      {"fixed 1.2, not raised", 0x0102, 128, 0, IDNO, {10466, 10609},
       "the requested PDF level 1.2 does not allow 128-bit encryption."},
      {"56 bits", 0, 56, 0, IDYES, {10009}, "56 bits"},
      {"0 bits", 0, 0, 0, IDYES, {10009}, "0 bits"},
      {"56 bits at a fixed level", 0x0104, 56, 0, IDYES, {10009}, "56 bits"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MsgBoxRecorder boxes;
    boxes.reports.sink().SetUnattended(c.unattended);
    boxes.answers = {c.answer};
    CPdfDocSettings s = DocumentInfo();
    s.PdfLevel = c.level;
    s.Security = 1;
    s.KeyLength = c.bits;
    s.UserPassword = "Benutzer";
    const std::string path = PdfPath("refused");
    CPdfFile pdf;
    EXPECT_EQ(pdf.Open(path.c_str(), s), 0);
    EXPECT_EQ(GetFileAttributesA(path.c_str()), INVALID_FILE_ATTRIBUTES);
    std::vector<UINT> ids;
    for (const auto& call : boxes.calls) ids.push_back(call.id);
    EXPECT_EQ(ids, c.boxes);
    ASSERT_FALSE(boxes.calls.empty());
    ASSERT_FALSE(boxes.calls.back().inserts.empty());
    EXPECT_NE(boxes.calls.back().inserts[0].find(c.insert), std::string::npos) << boxes.calls.back().inserts[0];
    EXPECT_EQ(boxes.calls.back().type & MB_ICONMASK, static_cast<UINT>(MB_ICONERROR));
    // The writer is ready for the next document.
    EXPECT_EQ(pdf.Open(path.c_str(), DocumentInfo()), 1);
    pdf.Abort();
  }
}

// A document the caller left unfinished is not finished by Close: the step out of order is
// refused with a message, and Close fails rather than list a page without content, an object at
// an offset that holds nothing or an object twice.
TEST(PdfFile, UnfinishedPagesAndObjectsAreNeverWrittenOut) {
  struct Case {
    const char* name;
    std::function<int(CPdfFile&)> steps;  // 1 when every step did what was asked
    int steps_result, close_result;
  };
  const RECT upside_down = {0, 0, 0, -30};
  const Case cases[] = {
      {"a page left open", [](CPdfFile& f) { return f.StartPage(kPaper72, kPaper72, 72); }, 1, 0},
      {"a page started inside a page",
       [](CPdfFile& f) { return f.StartPage(kPaper72, kPaper72, 72) && f.StartPage(kPaper72, kPaper72, 72); }, 0, 0},
      {"a page ended twice",
       [](CPdfFile& f) { return f.StartPage(kPaper72, kPaper72, 72) && f.WritePage() && f.WritePage(); }, 0, 1},
      {"a page without area", [&](CPdfFile& f) { return f.StartPage(upside_down, upside_down, 72); }, 0, 1},
      {"a number never written", [](CPdfFile& f) { return f.NextObjectNumber() > 0; }, 1, 0},
      {"an object left open", [](CPdfFile& f) { return f.BeginObject(-1) > 0; }, 1, 0},
      {"an object written twice",
       [](CPdfFile& f) {
         const int n = f.NextObjectNumber();
         return f.BeginObject(n) == n && f.EndObject() && f.BeginObject(n) == n;
       },
       0, 1},
      {"an object begun inside another", [](CPdfFile& f) { return f.BeginObject(-1) > 0 && f.BeginObject(-1) > 0; },
       0, 0},
  };
  test::TempFolder folder;
  for (const Case& c : cases) {
    MsgBoxRecorder boxes;
    CPdfFile pdf;
    const std::string path = folder.path() + "\\unfinished.pdf";
    ASSERT_EQ(pdf.Open(path.c_str(), CPdfDocSettings()), 1);
    EXPECT_EQ(c.steps(pdf), c.steps_result) << c.name;
    EXPECT_EQ(pdf.Close(nullptr, nullptr), c.close_result) << c.name;
    EXPECT_FALSE(boxes.calls.empty()) << c.name << ": no message";
    // What Close finished is sound.
    if (c.close_result) {
      EXPECT_EQ(ParsePdf(path).error, "") << c.name;
    }
    pdf.Abort();
  }
}

// Streams written into the side file while a page is open; each case checks /Length against the
// bytes and decodes the data back.
TEST(PdfStream, LengthsFiltersAndDecoding) {
  const std::string text = "0 0 m\n10 10 l\nS\n";
  const std::string binary("\x01\x02\r\n", 4);
  const struct {
    const char* filter;
    bool as_text;  // written as operators (compressed at the end) rather than through WriteData
    std::string data;
    const char* filter_entry;
    std::string decoded;  // what /Length bytes decode to
  } cases[] = {
      {"", true, text, nullptr, text.substr(0, text.size() - 1)},   // the final LF is outside /Length
      {"/FlateDecode", true, text, "/Filter /FlateDecode\n", text.substr(0, text.size() - 1)},
      {"/FlateDecode", false, std::string("\x09", 1), "/Filter /FlateDecode\n", std::string("\x09", 1)},
      {"", false, binary, nullptr, binary},                         // binary: every byte counts
      // Empty data under a filter is still a complete compressed stream.
      {"/FlateDecode", false, "", "/Filter /FlateDecode\n", ""},
      {"/FlateDecode", true, "", "/Filter /FlateDecode\n", ""},
      {"/A85/FlateDecode", false, "", "/Filter [/A85/FlateDecode]\n", ""},
      {"", true, "", nullptr, ""},
      {"/A85/FlateDecode", false, binary + text, "/Filter [/A85/FlateDecode]\n", binary + text},
      {"/A85/FlateDecode", true, text, "/Filter [/A85/FlateDecode]\n", text.substr(0, text.size() - 1)},
      {"/A85", false, binary, "/Filter /A85\n", binary},
  };
  std::vector<int> numbers;
  ParsedPdf p = WriteDocument("streams", 1, [&](CPdfFile& f, int) {
    for (const auto& c : cases) {
      const int n = f.BeginObjectIn(f.Side(), -1);
      const int length = f.NextObjectNumber();
      numbers.push_back(n);
      CPdfStreamWriter& w = f.SideStreams();
      ASSERT_EQ(w.BeginStream(1, length, c.filter), 1);
      if (c.as_text) {
        ASSERT_EQ(w.WriteText(c.data), 1);
      } else {
        ASSERT_EQ(w.WriteData(c.data.data(), static_cast<DWORD>(c.data.size()), c.filter), 1);
      }
      ASSERT_EQ(w.EndStream(), 1);
    }
    EXPECT_EQ(f.FillRectPath(RECT{10, 10, 20, 20}), 1);
  });
  ASSERT_EQ(p.error, "");
  for (std::size_t i = 0; i < numbers.size(); ++i) {
    const auto& c = cases[i];
    SCOPED_TRACE(i);
    const std::string& body = p.objects[numbers[i]].body;
    if (c.filter_entry) {
      EXPECT_EQ(body.find(std::string("<<\n") + c.filter_entry + "/Length "), 0u) << body;
    } else {
      EXPECT_EQ(body.find("<<\n/Length "), 0u) << body;
    }
    const std::string stored = pdftest::StreamBytes(p, numbers[i]);
    const long length = pdftest::StreamLength(p, numbers[i]);
    ASSERT_LE(length, static_cast<long>(stored.size()));
    const std::string data = stored.substr(0, static_cast<std::size_t>(length));
    // Only line ends may stand between the counted data and "endstream".
    EXPECT_EQ(stored.find_first_not_of("\r\n", static_cast<std::size_t>(length)), std::string::npos);
    std::string decoded = data;
    const std::string filter = c.filter;
    if (filter.find("/A85") != std::string::npos) decoded = pdftest::Ascii85Decode(decoded);
    if (filter.find("/FlateDecode") != std::string::npos) {
      EXPECT_GT(data.size(), 0u);
      decoded = pdftest::Inflate(decoded);
    }
    EXPECT_EQ(decoded, c.decoded);
  }
  // The compressed form of the single byte 0x09 ends with 0x0A (the checksum): it counts.
  const std::string flate9 = pdftest::StreamBytes(p, numbers[2]);
  EXPECT_EQ(pdftest::StreamLength(p, numbers[2]), static_cast<long>(flate9.size()));
  EXPECT_EQ(flate9.back(), '\n');
  // The page's own content is compressed in place; nothing of the longer text is left behind.
  EXPECT_EQ(pdftest::Inflate(pdftest::StreamBytes(p, 4)), "10 772 10 10 re f");
}

TEST(PdfStream, Type1ProgramsSplitIntoThreeLengths) {
  auto segment = [](int type, const std::string& body) {
    std::string s = {'\x80', static_cast<char>(type)};
    const DWORD n = static_cast<DWORD>(body.size());
    s.append(reinterpret_cast<const char*>(&n), 4);
    return s + body;
  };
  const std::string pfb = segment(1, "%!PS-AdobeFont") + segment(2, std::string("\x01\x02\x03", 3)) + segment(1, "0000");
  std::string broken = pfb;
  broken[2] = 100;  // a first segment longer than the data
  MsgBoxRecorder boxes;
  int good = 0;
  ParsedPdf p = WriteDocument("type1_program", 1, [&](CPdfFile& f, int) {
    good = f.BeginObjectIn(f.Side(), -1);
    const int l = f.NextObjectNumber(), l1 = f.NextObjectNumber(), l2 = f.NextObjectNumber(),
              l3 = f.NextObjectNumber();
    EXPECT_EQ(f.SideStreams().WriteType1FontFile(pfb.data(), static_cast<DWORD>(pfb.size()), 1, l, l1, l2, l3,
                                                 "/FlateDecode"),
              1);
    EXPECT_EQ(f.SideStreams().WriteType1FontFile(broken.data(), static_cast<DWORD>(broken.size()), 1, 0, 0, 0, 0,
                                                 ""),
              0);
  }, CPdfDocSettings(), 1, 1, nullptr);
  const std::string& body = p.objects[good].body;
  EXPECT_NE(body.find("/Length1 "), std::string::npos);
  const int l1 = std::atoi(body.c_str() + body.find("/Length1 ") + 9);
  EXPECT_EQ(p.objects[l1].body, "14\n");
  EXPECT_EQ(p.objects[l1 + 1].body, "3\n");
  EXPECT_EQ(p.objects[l1 + 2].body, "4\n");
  EXPECT_EQ(pdftest::Inflate(pdftest::StreamBytes(p, good)), std::string("%!PS-AdobeFont\x01\x02\x03" "0000", 21));
  EXPECT_EQ(boxes.calls.size(), 1u);
}

TEST(PdfPage, GraphicsStateAndPathOperators) {
  const RECT box = {0, 0, 100, 100};  // 0 692 100 100 in points
  const struct {
    const char* name;
    std::function<void(CPdfFile&)> draw;
    const char* content;
  } cases[] = {
      {"defaults write no state", [](CPdfFile& f) {
         f.SetStrokeColor(0, 0);
         f.SetBrushColor(0);
         f.SetLineWidth(0.0, 0);
         f.MoveTo(10, 20), f.LineTo(30, 40.5), f.Stroke(0);
       }, "10 20 m\n30 40.5 l\nS\n"},
      {"flush order", [](CPdfFile& f) {
         int index = -1, previous = -2;
         f.SetExtGStateText("/CA 0.5", 0, &index, &previous);
         EXPECT_EQ(index, 0);
         EXPECT_EQ(previous, -1);
         f.SetDash(3.0, 1.0, 0.0, 0), f.SetLineWidth(2.5, 0), f.SetBrushColor(RGB(0, 128, 0));
         f.SetStrokeColor(RGB(255, 0, 0), 0), f.SetMiterLimit(4, 0), f.SetLineJoin(2, 0), f.SetLineCap(1, 0);
         f.MoveTo(1, 2), f.LineTo(3, 4), f.FillStroke(0, 1);
         f.MoveTo(5, 6), f.LineTo(7, 8), f.FillStroke(1, 2);  // nothing changed: no operators
       }, "1 J 2 j 4 M 1 0 0 RG 0 0.5 0 rg 2.5 w [3 1] 0 d /GS1 gs 1 2 m\n3 4 l\nB*\n5 6 m\n7 8 l\nb\n"},
      {"dashes", [](CPdfFile& f) {
         f.SetDash(2.0, 2.0, 1.0, 1), f.SetDash(2.0, 0.0, 5.0, 1), f.SetDash(1.0, 2.0, 0.0, 1);
       }, "[2] 1 d [] 0 d [1 2] 0 d "},
      {"write now and written copy", [](CPdfFile& f) {
         f.SetStrokeColor(RGB(0, 0, 255), 1), f.SetStrokeColor(RGB(0, 0, 255), 1), f.SetLineWidth(1.0, 1);
         f.Rectangle(1, 2, 3, 4, 1), f.Stroke(1);
       }, "0 0 1 RG 1 w 1 2 3 4 re\ns\n"},
      {"clip twice keeps one level", [&](CPdfFile& f) {
         f.SetClipRects(&box, 1, 2);
         const RECT inner = {10, 10, 30, 30};
         f.SetClipRects(&inner, 1, 1);
         EXPECT_EQ(f.GetSaveDepth(), 1);
         f.ResetClip();
         EXPECT_EQ(f.GetSaveDepth(), 1);
         f.ResetClip();
       }, "q 0 692 100 100 re h W n\nQ q 10 762 20 20 re h W* n\nQ q Q "},
      {"several clip rectangles", [](CPdfFile& f) {
         const RECT two[] = {{0, 0, 10, 10}, {20, 0, 30, 10}};
         f.SetClipRects(two, 2, 2);
       }, "q 0 792 m\n10 792 l\n10 782 l\n0 782 l\n20 792 m\n30 792 l\n30 782 l\n20 782 l\nh W n\nQ "},
      {"clip to a path replaces the clip level before the path", [&](CPdfFile& f) {
         f.SetClipRects(&box, 1, 2);
         f.SetStrokeColor(RGB(255, 0, 0), 1);
         f.MoveTo(0, 0), f.LineTo(10, 0), f.LineTo(10, 10), f.ClipToPath(1);
         f.MoveTo(0, 0), f.LineTo(5, 5), f.Stroke(0);  // the colour set inside the old level is gone
       }, "q 0 692 100 100 re h W n\n1 0 0 RG Q q 0 0 m\n10 0 l\n10 10 l\nh W* n\n1 0 0 RG 0 0 m\n5 5 l\nS\nQ "},
      {"page ends inside text and two saves", [](CPdfFile& f) {
         f.SaveState(), f.SaveState(), f.BeginText();
       }, "q q BT\nET\nQ Q "},
      {"deep saves and an unmatched restore", [](CPdfFile& f) {
         for (int i = 0; i < 6; ++i) f.SaveState();
         f.SetStrokeColor(RGB(255, 0, 0), 1);
         EXPECT_EQ(f.GetSaveDepth(), 6);
         for (int i = 0; i < 7; ++i) EXPECT_EQ(f.RestoreState(), 1);
         EXPECT_EQ(f.GetSaveDepth(), 0);
         f.MoveTo(0, 0), f.LineTo(1, 1), f.Stroke(0);
       }, "q q q q q q 1 0 0 RG Q Q Q Q Q Q 1 0 0 RG 0 0 m\n1 1 l\nS\n"},
      {"patterns", [](CPdfFile& f) {
         f.SetPatternFill(2, -1, 1), f.SetPatternFill(1, RGB(255, 0, 0), 1), f.SetPatternFill(1, RGB(255, 0, 0), 1);
         f.SetFillColor(RGB(0, 0, 0), 1);
       }, "/Pattern cs /P2 scn /CS1 cs 1 0 0 /P1 scn 0 0 0 rg "},
      {"fill with a colour keeps the brush", [](CPdfFile& f) {
         f.SetBrushColor(RGB(0, 0, 255));
         f.FillRectWithColor(RECT{0, 0, 10, 10}, RGB(255, 255, 255));
         f.FillRectPath(RECT{0, 0, 10, 10});
       }, "1 1 1 rg 0 782 10 10 re f\n0 0 1 rg 0 782 10 10 re f\n"},
      {"ellipse", [](CPdfFile& f) { f.Ellipse(0, 0, 90, 90), f.Fill(1); },
       "90 45 m\n90 70 70 90 45 90 c\n20 90 0 70 0 45 c\n0 20 20 0 45 0 c\n70 0 90 20 90 45 c\nf*\n"},
      {"a figure that begins with a segment begins where it does", [](CPdfFile& f) {
         f.LineTo(30, 40), f.LineTo(50, 60), f.Stroke(0);
         f.CurveTo(1, 2, 3, 4, 5, 6), f.Fill(2);
       }, "30 40 m\n30 40 l\n50 60 l\nS\n1 2 m\n1 2 3 4 5 6 c\nf\n"},
      {"miter limits under one", [](CPdfFile& f) {
         f.SetMiterLimit(-5.3e37, 1), f.SetMiterLimit(0.5, 1), f.SetMiterLimit(3, 1);
       }, "1 M 3 M "},
      {"device coordinates", [](CPdfFile& f) {
         f.SetLineWidth(2), f.MoveTo(POINT{10, 20}), f.LineTo(POINT{30, 40}), f.Stroke(0);
       }, "2 w 10 772 m\n30 752 l\nS\n"},
  };
  int i = 0;
  for (const auto& c : cases) {
    std::string name = "graphics_";
    name += std::to_string(i++);
    EXPECT_EQ(Content(name, c.draw), c.content) << c.name;
  }
}

TEST(PdfPage, ResourcesOfStatesAndPatternsAcrossPages) {
  ParsedPdf p = WriteDocument("resources", 2, [](CPdfFile& f, int page) {
    int index = 0;
    if (page == 1) f.SetExtGStateText("/ca 0.25", 1, &index, nullptr);  // registered, first used here
    f.SetExtGStateText("/CA 0.5", 1, &index, nullptr);
    f.SetPatternFill(1, RGB(1, 2, 3), 1);
  });
  // Numbers are handed out when a page first names the object; each state has one object for the
  // document, listed per page in the order of first use.
  EXPECT_NE(p.objects[6].body.find("/ColorSpace << /CS1 7 0 R >>\n/ExtGState <<\n/GS1 8 0 R\n>>\n"),
            std::string::npos) << p.objects[6].body;
  EXPECT_NE(p.objects[11].body.find("/ColorSpace << /CS1 7 0 R >>\n/ExtGState <<\n/GS2 12 0 R\n/GS1 8 0 R\n>>\n"),
            std::string::npos) << p.objects[11].body;
  EXPECT_EQ(p.objects[7].body, "[/Pattern /DeviceRGB]\n");
  EXPECT_EQ(p.objects[8].body, "<<\n/Type /ExtGState\n/CA 0.5\n>>\n");
  EXPECT_EQ(p.objects[12].body, "<<\n/Type /ExtGState\n/ca 0.25\n>>\n");
}

// Pages for the host checks, which render them and probe pixels (check_pdfs.py knows the spots).
TEST(PdfPage, DrawingsForRendering) {
  auto draw = [](CPdfFile& f, int) {
    f.SetBrushColor(RGB(255, 0, 0));
    f.FillRectPath(RECT{10, 10, 60, 60});                      // red square, centre (35, 35)
    f.SetStrokeColor(RGB(0, 0, 255), 0);
    f.SetLineWidth(8);
    f.MoveTo(POINT{100, 20}), f.LineTo(POINT{180, 20}), f.Stroke(0);  // blue line through (140, 20)
    const RECT clip = {20, 100, 80, 180};
    f.SetClipRects(&clip, 1, 2);
    f.SetBrushColor(RGB(0, 160, 0));
    f.FillRectPath(RECT{0, 90, 200, 200});                     // green only inside the clip
    f.ResetClip();
    f.SetBrushColor(RGB(0, 0, 0));
    f.Ellipse(RECT{120, 100, 180, 160}), f.Fill(2);        // black disc, centre (150, 130)
  };
  const RECT paper = {0, 0, 200, 200};
  for (int a85 = 0; a85 < 2; ++a85) {
    CPdfFile pdf;
    pdf.SetOutputSwitches(!a85, 1);
    const std::string path = PdfPath(a85 ? "render_a85" : "render");
    ASSERT_EQ(pdf.Open(path.c_str(), CPdfDocSettings()), 1);
    ASSERT_EQ(pdf.StartPage(paper, paper, 72), 1);
    draw(pdf, 0);
    ASSERT_EQ(pdf.WritePage(), 1);
    ASSERT_EQ(pdf.Close(nullptr, nullptr), 1);
    EXPECT_EQ(ParsePdf(path).error, "");
  }
}

int main(int argc, char** argv) {
  // Like the program, the test runs with the user's number formats in force.
  std::setlocale(LC_ALL, "");
  if (!InitCommonLibrary(GetModuleHandleA(nullptr))) return 2;
  testing::InitGoogleTest(&argc, argv);
  test::EndProgram(RUN_ALL_TESTS());
}
