// Playback of job files through a recording player: a subclass that logs every virtual call with
// its arguments, so that the order and the arguments in which records reach the operations (the
// contract the PDF converter and the page renderer rely on) are checked for every play mode,
// over files of several versions, both string forms and both resource-id schemes. Then the page
// transform, the text pipeline, the record callback, bounds, and damaged copies played in every
// mode.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/globals.h"
#include "common/testdata/msgbox_recorder.h"
#include "jobfile/damage_fixture.h"
#include "jobfile/play_fixture.h"
#include "jobfile/qffile.h"
#include "tests/temp_folder.h"

namespace {

using Log = std::vector<std::string>;

std::string Hex(DWORD v, int width) {
  char b[16];
  std::snprintf(b, sizeof b, "%0*lx", width, static_cast<unsigned long>(v));
  return b;
}

std::string Narrow(const wchar_t* w, DWORD n) {
  std::string s;
  for (DWORD i = 0; i < n; ++i) s += static_cast<char>(w[i]);
  return s;
}

class RecordingPlayer : public CQfFile {
 public:
  using CQfFile::CQfFile;
  Log log;
  std::vector<BYTE> filtered;       // record types in the order FilterOpcode saw them
  std::vector<std::pair<BYTE, RECT>> bounds;
  std::vector<int> errors;
  int throw_on_patblt = 0;

  int SetTocTables(std::vector<BYTE>* table) override { return Add("SetTocTables"), CQfFile::SetTocTables(table); }
  void SetAppData(DWORD id, const void* data, DWORD length) override {
    Add("SetAppData(" + std::to_string(id) + "," + std::to_string(length) + ")");
    CQfFile::SetAppData(id, data, length);
  }
  void ReportError(int code, const char* description, const char* system_text) override {
    errors.push_back(code);
    Add("ReportError(" + std::to_string(code) + "," + system_text + ")");
    CQfFile::ReportError(code, description, system_text);
  }
  void SetTransform(const RECT& s, const RECT& t) override { CQfFile::SetTransform(s, t); }

 protected:
  int Add(const std::string& line) {
    log.push_back(line);
    return 1;
  }
  int OnBrush(QfOpcode* r) override {
    QfBrushHead head = {};
    std::memcpy(&head, r->data, sizeof head);
    Add("OnBrush(" + std::to_string(head.style) + "," + Hex(head.color, 6) + ")");
    return CQfFile::OnBrush(r);
  }
  int OnFontFile(QfOpcode* r) override { return Add("OnFontFile"), CQfFile::OnFontFile(r); }
  int OnFont(QfOpcode* r) override { return Add("OnFont"), CQfFile::OnFont(r); }
  int OnDocString22(QfOpcode* r) override { return Add("OnDocString22"), CQfFile::OnDocString22(r); }
  int OnTitle(QfOpcode* r) override { return Add("OnTitle"), CQfFile::OnTitle(r); }
  int OnAppName(QfOpcode* r) override { return Add("OnAppName"), CQfFile::OnAppName(r); }
  int OnAppDataOld(QfOpcode* r) override { return Add("OnAppDataOld"), CQfFile::OnAppDataOld(r); }
  int OnOutputName(QfOpcode* r) override { return Add("OnOutputName"), CQfFile::OnOutputName(r); }
  int OnAppData(const BYTE* b, DWORD n) override { return Add("OnAppData"), CQfFile::OnAppData(b, n); }
  int OnStringTable(const BYTE* b, DWORD n) override { return Add("OnStringTable"), CQfFile::OnStringTable(b, n); }
  void ResetPageState() override {
    Add("ResetPageState");
    CQfFile::ResetPageState();
  }
  int RestoreState() override { return Add("RestoreState"); }
  int SaveState() override { return Add("SaveState"); }
  int CanMergeTextRuns(const BYTE* b, DWORD n) override {
    return Add("CanMergeTextRuns"), CQfFile::CanMergeTextRuns(b, n);
  }
  int SetDocString22(const char* t) override { return Add(std::string("SetDocString22(") + t + ")"), CQfFile::SetDocString22(t); }
  int ClipNone() override { return Add("ClipNone"); }
  int ClipPath(const BYTE*, DWORD) override { return Add("ClipPath"); }
  int ClipPathEx(const BYTE* b, DWORD n) override {
    QfPathData path;
    EXPECT_EQ(ParsePathEx(b, n, &path), 1);
    return Add("ClipPathEx(" + std::to_string(path.figures.at(0).points.size()) + ")");
  }
  int ClipRects(const Rect16* r, DWORD n) override {
    return Add("ClipRects(" + std::to_string(n) + ":" + std::to_string(n ? r[n - 1].left : -1) + ")");
  }
  int SelectFont(const BYTE* record, DWORD length) override {
    LOGFONTA f;
    std::memcpy(&f, record + 4, sizeof f);
    Add(std::string("SelectFont(") + f.lfFaceName + "," + std::to_string(f.lfHeight) + "," + std::to_string(length) + ")");
    return CQfFile::SelectFont(record, length);
  }
  std::string Points(const char* name, const Point16* p, DWORD n) {
    std::string s = std::string(name) + "(";
    for (DWORD i = 0; i < n; ++i) s += (i ? "," : "") + std::to_string(p[i].x) + "," + std::to_string(p[i].y);
    return s + ")";
  }
  int OnShapeArc(const Point16* p, DWORD n) override { return Add(Points("OnShapeArc", p, n)); }
  int OnShapeChord(const Point16* p, DWORD n) override { return Add(Points("OnShapeChord", p, n)); }
  int OnShapeEllipse(const Point16* p, DWORD n) override { return Add(Points("OnShapeEllipse", p, n)); }
  int OnShapeEllipse2(const Point16* p, DWORD n) override { return Add(Points("OnShapeEllipse2", p, n)); }
  int OnShapePie(const Point16* p, DWORD n) override { return Add(Points("OnShapePie", p, n)); }
  int OnShapeRect(const Point16* p, DWORD n) override { return Add(Points("OnShapeRect", p, n)); }
  int OnShapeRoundRect(const Point16* p, DWORD n) override { return Add(Points("OnShapeRoundRect", p, n)); }
  int SetGraphicsState(const QfGraphicsState& s) override {
    return Add("SetGraphicsState(" + Hex(s.flags, 4) + ")"), CQfFile::SetGraphicsState(s);
  }
  int Path(BYTE type, const BYTE*, DWORD) override { return Add("Path(" + std::to_string(type) + ")"); }
  int PathEx(BYTE type, const BYTE* b, DWORD n) override {
    QfPathData path;
    EXPECT_EQ(ParsePathEx(b, n, &path), 1);
    return Add("PathEx(" + std::to_string(type) + "," + std::to_string(path.figures.at(0).points.size()) + ")");
  }
  int OnShape(const BYTE* b, DWORD n) override { return Add("OnShape(" + std::to_string(b[0]) + ")"), CQfFile::OnShape(b, n); }
  int OnNameValue(const char* name, const char* value) override {
    return Add(std::string("OnNameValue(") + name + "=" + value + ")"), CQfFile::OnNameValue(name, value);
  }
  int OnNameValues(const BYTE* b, DWORD n) override { return Add("OnNameValues"), CQfFile::OnNameValues(b, n); }
  int EndDoc() override { return Add("EndDoc"), CQfFile::EndDoc(); }
  int EndPage() override { return Add("EndPage"), CQfFile::EndPage(); }
  int OnTrailerEnd(const BYTE*, DWORD) override { return Add("OnTrailerEnd"); }
  int SetTitle(const char* t) override { return Add(std::string("SetTitle(") + t + ")"), CQfFile::SetTitle(t); }
  int TryMaskedImage(QfOpcode*, DWORD) override { return Add("TryMaskedImage"), 0; }
  int SetAppName(const char* t) override { return Add(std::string("SetAppName(") + t + ")"), CQfFile::SetAppName(t); }
  int FilterOpcode(QfOpcode* r) override {
    filtered.push_back(r->type);
    bounds.emplace_back(r->type, r->bounds);
    return 1;
  }
  int SetOutputName(const char* t) override {
    return Add(std::string("SetOutputName(") + t + ")"), CQfFile::SetOutputName(t);
  }
  int PatBlt(const BYTE* b, DWORD) override {
    if (throw_on_patblt) throw std::runtime_error("drawing failed");
    return Add("PatBlt(" + Hex(b[0], 2) + ")");
  }
  int OnRestoreState() override { return Add("OnRestoreState"), CQfFile::OnRestoreState(); }
  int OnSaveState() override { return Add("OnSaveState"), CQfFile::OnSaveState(); }
  int DocStart() override { return Add("DocStart"), CQfFile::DocStart(); }
  int PageStart(const QfPageStartData& d) override {
    return Add("PageStart(" + Hex(d.flags, 2) + "," + Hex(d.value, 4) + ")"), CQfFile::PageStart(d);
  }
  int Ddb(BYTE* b, DWORD n) override {
    const int ok = CQfFile::Ddb(b, n);
    BYTE* bits = nullptr;
    std::memcpy(&bits, b + 17 + 20, sizeof bits);
    return Add(std::string("Ddb(") + (bits == b + 41 ? "bits" : "?") + ")"), ok;
  }
  int Dib(BYTE* b, DWORD) override {
    BITMAPINFOHEADER h;
    std::memcpy(&h, b + 17, sizeof h);
    return Add("Dib(" + std::to_string(h.biBitCount) + "," + std::to_string(h.biCompression) + ")");
  }
  int Jpeg(BYTE*, DWORD unread, DWORD in_buffer) override {
    return Add("Jpeg(" + std::to_string(unread) + (in_buffer ? ", " + std::to_string(in_buffer) : "") + ")");
  }
  int DrawText(const char* t, DWORD n, Point16 at, const int* adv) override {
    std::string s = "DrawText(" + std::string(t, n) + "," + std::to_string(at.x) + "," + std::to_string(at.y);
    for (DWORD i = 0; i < n; ++i) s += "," + std::to_string(adv[i]);
    return Add(s + ")");
  }
  int OnText(const BYTE* b, DWORD n) override { return Add("OnText"), CQfFile::OnText(b, n); }
  int DrawTextRun(Point16 at, const char* ansi, DWORD n, const int* aa, const wchar_t* wide, DWORD m, const int* wa,
                  const WORD* glyphs, const Rect16* rect) override {
    std::string text = ansi ? std::string(ansi, n) : wide ? Narrow(wide, m) : std::to_string(m) + " glyphs";
    const int* a = ansi ? aa : wa;
    int sum = 0;
    for (DWORD i = 0; i < (ansi ? n : m); ++i) sum += a[i];
    Add("DrawTextRun(" + std::to_string(at.x) + "," + std::to_string(at.y) + "," + text + "," + std::to_string(sum) +
        (rect ? ",rect" : "") + ")");
    return CQfFile::DrawTextRun(at, ansi, n, aa, wide, m, wa, glyphs, rect);
  }
  int PlayTextRun(const BYTE* b, DWORD n) override { return Add("PlayTextRun"), CQfFile::PlayTextRun(b, n); }
  int OnTextRun(const BYTE* b, DWORD n) override { return Add("OnTextRun"), CQfFile::OnTextRun(b, n); }
  int OnTextAttr(const BYTE* b, DWORD n) override { return Add("OnTextAttr"), CQfFile::OnTextAttr(b, n); }
};

struct Variant {
  const char* name;
  play_fixture::Options options;
};

const Variant kVariants[] = {
    {"v12 UTF-16, offset ids, packed paths", {12, true, true, true}},
    {"v11 8-bit, offset ids, packed paths", {11, false, true, true}},
    {"v10 8-bit, numbered ids, packed paths", {10, false, false, true}},
    {"v9 UTF-16, numbered ids", {9, true, false, false}},
    {"v8 8-bit, offset ids, back-chained trailer", {8, false, true, true}},
};

// The calls each part of the fixture makes. Resource records reach their operations only while
// the resources are not enumerated; a page played alone loads the resources it refers to.
Log Head(bool offset_ids) { return offset_ids ? Log{"DocStart"} : Log{}; }

Log Resources() {
  return {"OnBrush(0,0000ff)", "OnFont", "SelectFont(Arial,-40,96)", "OnNameValues", "OnNameValue(Arial=Arial,Bold)"};
}

Log TextRun(const std::string& draw) { return {"OnTextRun", "CanMergeTextRuns", "PlayTextRun", draw}; }

Log Join(std::initializer_list<Log> parts) {
  Log all;
  for (const Log& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

Log PageA(bool offset_ids, bool merged) {
  const Log texts = merged ? Join({TextRun("DrawTextRun(100,200,HalloWelt,90)"), TextRun("DrawTextRun(100,300,Ende,40)")})
                           : Join({TextRun("DrawTextRun(100,200,Hallo,50)"), TextRun("DrawTextRun(150,200,Welt,40)"),
                                   TextRun("DrawTextRun(100,300,Ende,40)")});
  return Join({{"PageStart(00,0000)", "ResetPageState", "ClipNone"},
               offset_ids ? Log{"OnBrush(0,0000ff)", "OnFont", "SelectFont(Arial,-40,96)"} : Log{},
               {"OnTextAttr", "SetGraphicsState(0088)", "ClipRects(2:400)", "PatBlt(f0)", "PathEx(35,4)", "ClipNone",
                "Dib(24,0)"},
               texts,
               {"OnText", "DrawText(Ab,50,400,7,8)", "OnShape(6)", "OnShapeRect(10,10,50,60)", "OnSaveState",
                "SaveState", "OnRestoreState", "RestoreState", "Jpeg(6)", "Dib(8,1)"},
               offset_ids ? Log{"OnNameValues", "OnNameValue(Arial=Arial,Bold)"} : Log{},
               {"EndPage", "ResetPageState"}});
}

Log PageB(bool load_resources) {
  return Join({{"PageStart(81,1234)", "ResetPageState", "ClipNone", "SetGraphicsState(0008)"},
               load_resources ? Log{"OnBrush(0,0000ff)"} : Log{},
               {"OnTextAttr"},
               load_resources ? Log{"OnFont", "SelectFont(Arial,-40,96)"} : Log{},
               {"ClipPathEx(3)", "PathEx(34,300)", "Ddb(bits)", "OnShape(3)", "OnShapeEllipse(100,100,200,150)"},
               TextRun("DrawTextRun(300,500,Seite,60,rect)"),
               {"EndPage", "ResetPageState"}});
}

Log Trailer(DWORD version) {
  Log log = {"SetTocTables",  "OnTitle",      "SetTitle(Bericht)", "OnAppName", "SetAppName(Editor)",
             "OnOutputName", "SetOutputName(C:\\out.prn)"};
  if (version >= 11) log.push_back("OnTrailerEnd");
  return log;
}

std::string Joined(const Log& log) {
  std::string s;
  for (const std::string& l : log) s += l + "\n";
  return s;
}

class QfFilePlayTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_EQ(InitCommonLibrary(GetModuleHandleA(nullptr)), 1); }
  std::string Path(const std::string& name) const { return folder.path() + "\\" + name; }
  test::TempFolder folder;
  MsgBoxRecorder boxes;
};

// The five play modes over every variant: what each mode hands to which operation, in order.
TEST_F(QfFilePlayTest, EveryModeCallsTheOperationsInFileOrder) {
  struct Case {
    const char* name;
    int mode;
    DWORD page;
    int result;
    Log (*expected)(const play_fixture::Options&);
  };
  const Case cases[] = {
      {"document head", CQfFile::PlayHead, 0, 1, [](const play_fixture::Options& o) { return Head(o.offset_ids); }},
      {"resources", CQfFile::PlayResources, 0, 1,
       [](const play_fixture::Options& o) { return o.offset_ids ? Join({Head(true), Resources()}) : Log{}; }},
      {"page 1", CQfFile::PlayPage, 0, 1, [](const play_fixture::Options& o) { return PageA(o.offset_ids, false); }},
      {"page 2 alone", CQfFile::PlayPage, 1, 1, [](const play_fixture::Options& o) { return PageB(o.offset_ids); }},
      {"blank page 3", CQfFile::PlayPage, 2, 1, [](const play_fixture::Options&) { return Log{}; }},
      {"page beyond the table", CQfFile::PlayPage, 3, 0,
       [](const play_fixture::Options&) { return Log{"ReportError(3,illegal page number)"}; }},
      {"whole document", CQfFile::PlayDocument, 0, 1,
       [](const play_fixture::Options& o) {
         return Join({{"DocStart"}, PageA(o.offset_ids, false), PageB(false), {"EndDoc"}});
       }},
      {"trailer", CQfFile::PlayTrailer, 0, 1, [](const play_fixture::Options& o) { return Trailer(o.version); }},
  };
  for (const Variant& v : kVariants) {
    const std::string path = Path("play.qf");
    const play_fixture::Facts facts = play_fixture::WriteJob(path, v.options);
    for (const Case& c : cases) {
      // The back-chained trailer is read through its chain, not played.
      if (c.mode == CQfFile::PlayTrailer && v.options.version < kQfVersionTrailerStart) continue;
      SCOPED_TRACE(std::string(v.name) + ", " + c.name);
      RecordingPlayer player;
      ASSERT_EQ(player.Open(path.c_str(), 0, 0, nullptr), 1);
      // Numbered ids need every resource before the first page: the open enumerates them.
      // The open reads the trailer (record 38 ends it without a call).
      Log open = Trailer(10);
      if (!v.options.offset_ids) open = Join({open, {"DocStart"}, Resources()});
      EXPECT_EQ(Joined(player.log), Joined(open));
      EXPECT_EQ(player.AreResourcesEnumerated(), v.options.offset_ids ? 0 : 1);
      player.log.clear();
      boxes.calls.clear();
      EXPECT_EQ(player.Play(c.mode, c.page), c.result);
      EXPECT_EQ(Joined(player.log), Joined(c.expected(v.options)));
      EXPECT_EQ(player.GetPlayMode(), 0);  // the mode before is back
      EXPECT_EQ(boxes.calls.size(), c.result ? 0u : 1u);
    }
    (void)facts;
  }
}

// An empty file opens and plays nothing; a closed object succeeds at once in every mode.
TEST_F(QfFilePlayTest, EmptyAndClosedFilesPlayNothing) {
  test::write_file(Path("empty.qf"), "");
  RecordingPlayer player;
  ASSERT_EQ(player.Open(Path("empty.qf").c_str(), 0, 0, nullptr), 1);
  for (int mode : {0, 1, 2, 3, 4}) EXPECT_EQ(player.Play(mode, 7), 1) << mode;
  EXPECT_TRUE(player.log.empty()) << Joined(player.log);
  EXPECT_TRUE(player.filtered.empty());
  EXPECT_TRUE(boxes.calls.empty());
}

// What the base keeps while a page plays: states, resources, names, the page entry and settings.
TEST_F(QfFilePlayTest, TheBaseKeepsStatesResourcesAndNames) {
  for (const Variant& v : kVariants) {
    SCOPED_TRACE(v.name);
    const std::string path = Path("state.qf");
    const play_fixture::Facts facts = play_fixture::WriteJob(path, v.options);
    struct Probe : RecordingPlayer {
      QfGraphicsState at_clip = {};
      QfTextState text = {};
      int ClipRects(const Rect16*, DWORD) override {
        at_clip = GetGraphicsState();
        text = GetTextState();
        return 1;
      }
    } player;
    ASSERT_EQ(player.Open(path.c_str(), 0, 0, nullptr), 1);
    EXPECT_STREQ(player.GetJobName(), "Bericht");
    EXPECT_STREQ(player.GetOutputName(), "C:\\out.prn");
    char app[32];
    player.GetAppName(app, sizeof app);
    EXPECT_STREQ(app, "Editor");
    ASSERT_EQ(player.Play(CQfFile::PlayDocument, 0), 1);
    EXPECT_EQ(player.at_clip.flags, kQfStatePenColor | kQfStateBrushColor);
    EXPECT_EQ(player.at_clip.pen_color, kQfRgbColor | 0x123456);
    EXPECT_EQ(player.at_clip.pen_width, 1);  // defaults for what did not change
    EXPECT_EQ(player.at_clip.fill_mode, WINDING);
    EXPECT_EQ(player.text.text_color, 0x112233u);
    EXPECT_EQ(player.text.font_id, facts.font_id);
    EXPECT_EQ(player.text.back_color, 0xFFFFFFu);
    COLORREF rgb = 0;
    EXPECT_EQ(player.ResolveColor(facts.brush_id, &rgb), 1);
    EXPECT_EQ(rgb, 0x0000FFu);
    EXPECT_EQ(player.ResolveColor(kQfRgbColor | 0xABCDEF, &rgb), 1);
    EXPECT_EQ(rgb, 0xABCDEFu);
    EXPECT_EQ(player.ResolveColor(kQfHollowBrush, &rgb), 0);
    EXPECT_EQ(player.ResolveColor(0x80000002, &rgb), 1);
    EXPECT_EQ(rgb, 0x808080u);
    EXPECT_EQ(player.GetBrushCount(), 1u);
    EXPECT_EQ(player.GetFontCount(), 1u);
    ASSERT_NE(player.FindFont(facts.font_id, nullptr), nullptr);
    EXPECT_STREQ(player.FindFont(facts.font_id, nullptr)->font.lfFaceName, "Arial");
    EXPECT_STREQ(player.GetNameValue("Arial"), "Arial,Bold");
    EXPECT_EQ(player.GetDocState(), CQfFile::DocNone);
    EXPECT_EQ(player.GetPageSettings().resolution, 600);
    // Page 2 is on a custom paper: its size travels with the settings.
    ASSERT_EQ(player.Play(CQfFile::PlayPage, 1), 1);
    EXPECT_EQ(player.GetPageIndex(), 1);
    EXPECT_EQ(player.GetCurrentPage().offset, facts.page_offsets[1]);
    EXPECT_EQ(player.GetPageSettings().paper_code, 300);
    EXPECT_EQ(player.GetPageSettings().paper_size_present, 1);
    EXPECT_EQ(player.GetPageSettings().paper_width, 4960);
    EXPECT_EQ(player.GetDocState(), CQfFile::DocStarted);
    // Resources are enumerated at most once; ParseObjects then has nothing to do.
    player.log.clear();
    EXPECT_EQ(player.ParseObjects(), 1);
    EXPECT_EQ(player.AreResourcesEnumerated(), 1);
    EXPECT_EQ(player.Play(CQfFile::PlayResources, 0), 1);
    EXPECT_TRUE(player.log.empty()) << Joined(player.log);
  }
}

// A font's sizes, angles and weight as a program asks for them: no text taller or wider than the
// job's largest paper (600 units here), angles repeating every 3600 tenths of a degree, weights
// ending at 1000. Damaged values beyond these (a font of 152,516 units cost the reader seconds a
// glyph) are bounded when the font is entered; what a program asks for stays as it is.
TEST_F(QfFilePlayTest, FontSizesAnglesAndWeightsAreBoundedToWhatAProgramAsksFor) {
  struct Case {
    const char* name;
    LONG LOGFONTW::*field;
    LONG value, entered;
  };
  const Case cases[] = {
      {"height as printed", &LOGFONTW::lfHeight, -60, -60},
      {"as high as the paper", &LOGFONTW::lfHeight, -600, -600},
      {"higher than the paper", &LOGFONTW::lfHeight, -601, -600},
      {"a cell height past the coordinates", &LOGFONTW::lfHeight, 152516, 600},
      {"the smallest height", &LOGFONTW::lfHeight, LONG(0x80000000), -600},
      {"wider than the paper", &LOGFONTW::lfWidth, 40000, 600},
      {"escapement", &LOGFONTW::lfEscapement, 900, 900},
      {"escapement past a turn", &LOGFONTW::lfEscapement, 3601, 1},
      {"the smallest escapement", &LOGFONTW::lfEscapement, LONG(0x80000000), -848},
      {"orientation past turns", &LOGFONTW::lfOrientation, -7300, -100},
      {"weight", &LOGFONTW::lfWeight, FW_BOLD, FW_BOLD},
      {"weight past the heaviest", &LOGFONTW::lfWeight, 0x7FFFFFFF, 1000},
      {"negative weight", &LOGFONTW::lfWeight, -5, 0},
  };
  play_fixture::JobPage page;
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    QfFontRecord font;
    font.id = static_cast<QfResourceId>(i + 1);
    font.unicode = 1;
    font.wide.lfHeight = -40;
    font.wide.lfWeight = FW_NORMAL;
    lstrcpyW(font.wide.lfFaceName, L"Arial");
    font.wide.*cases[i].field = cases[i].value;
    page.Add(OpFont, BuildFontRecord(font));
  }
  const std::string path = Path("fonts.qf");
  ASSERT_EQ(play_fixture::WriteConvertJob(path, {page}, 600), 1);
  RecordingPlayer player;
  ASSERT_EQ(player.Open(path.c_str(), 0, 0, nullptr), 1);
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].name);
    const QfFontEntry* entry = player.FindFont(static_cast<QfResourceId>(i + 1), nullptr);
    ASSERT_NE(entry, nullptr);
    LOGFONTW seen = {};
    std::memcpy(&seen, &entry->font, offsetof(LOGFONTW, lfFaceName));
    EXPECT_EQ(seen.*cases[i].field, cases[i].entered);
  }
}

// Text: merging runs of one line, one call per character, the 8-bit advances of old text records
// and the text callback record.
TEST_F(QfFilePlayTest, TextRunsMergeSplitAndReachTheCallback) {
  for (const Variant& v : kVariants) {
    SCOPED_TRACE(v.name);
    const std::string path = Path("text.qf");
    play_fixture::WriteJob(path, v.options);
    {
      RecordingPlayer merging;
      merging.SetMergeTextRuns(1);
      ASSERT_EQ(merging.Open(path.c_str(), 0, 0, nullptr), 1);
      merging.log.clear();
      ASSERT_EQ(merging.Play(CQfFile::PlayPage, 0), 1);
      EXPECT_EQ(Joined(merging.log), Joined(PageA(v.options.offset_ids, true)));
      // The page goes on after the last run merged: the records after it play once.
      ASSERT_EQ(merging.Play(CQfFile::PlayDocument, 0), 1);
    }
    RecordingPlayer split;
    split.SetWholeRun(0);
    ASSERT_EQ(split.Open(path.c_str(), 0, 0, nullptr), 1);
    struct Seen {
      std::vector<std::string> texts;
      std::vector<int> x;
      COLORREF color = 0;
      std::string face;
    } seen;
    split.SetCallback(1, [](CQfFile*, const QfOpcode* r, LPARAM user) {
      const auto* t = reinterpret_cast<const QfTextCallbackRecord*>(r);
      auto* s = reinterpret_cast<Seen*>(user);
      s->texts.push_back(t->ansi ? std::string(t->ansi, t->ansi_count) : Narrow(t->wide, t->wide_count));
      s->x.push_back(t->position.x);
      s->color = t->state->text_color;
      s->face = t->font ? t->font->lfFaceName : "";
      return 1;
    }, reinterpret_cast<LPARAM>(&seen));
    split.log.clear();
    ASSERT_EQ(split.Play(CQfFile::PlayPage, 0), 1);
    const std::vector<std::string> chars = {"H", "a", "l", "l", "o", "W", "e", "l", "t", "E", "n", "d", "e"};
    EXPECT_EQ(seen.texts, chars);
    EXPECT_EQ(seen.x, (std::vector<int>{100, 110, 120, 130, 140, 150, 160, 170, 180, 100, 110, 120, 130}));
    EXPECT_EQ(seen.color, 0x112233u);
    EXPECT_EQ(seen.face, "Arial");
    int draws = 0;
    for (const std::string& l : split.log) draws += l.rfind("DrawTextRun(", 0) == 0;
    EXPECT_EQ(draws, 13);
    // The old text record's 16-bit advances arrive as 32-bit values, one per byte.
    EXPECT_NE(std::find(split.log.begin(), split.log.end(), "DrawText(Ab,50,400,7,8)"), split.log.end());
  }
}

// With a screen device context the current font has metrics: runs of one line merge while the
// gap is at most three space widths, a last advance of 0 becomes the character's width, and a
// text run's box reaches from the ascent to the descent.
TEST_F(QfFilePlayTest, WithAScreenDcRunsMergeWithinThreeSpaceWidths) {
  HDC dc = GetDC(nullptr);
  ASSERT_NE(dc, nullptr);
  LOGFONTA lf = {};
  lf.lfHeight = -40;
  lstrcpyA(lf.lfFaceName, "Arial");
  HFONT font = CreateFontIndirectA(&lf);
  HGDIOBJ old = SelectObject(dc, font);
  INT space = 0, width_d = 0, width_h = 0;
  GetCharWidth32A(dc, ' ', ' ', &space);
  GetCharWidth32W(dc, L'd', L'd', &width_d);
  GetCharWidth32W(dc, L'h', L'h', &width_h);
  TEXTMETRICA tm = {};
  GetTextMetricsA(dc, &tm);
  SelectObject(dc, old);
  DeleteObject(font);
  ReleaseDC(nullptr, dc);
  ASSERT_GT(space, 0);
  ASSERT_GT(width_d, 0);

  using namespace play_fixture;
  const std::string path = Path("dc.qf");
  QfJobFileWriter w;
  ASSERT_EQ(w.Create(path.c_str(), 12 | kQfUnicodeFlag, kQfDriverVersion), 1);
  auto put = [&](BYTE type, const Bytes& body) {
    DWORD at = 0;
    EXPECT_EQ(w.WriteRecord(type, body.data(), static_cast<DWORD>(body.size()), 0, &at), 1);
    return at;
  };
  auto run = [](const wchar_t* text, int x, int y, std::vector<std::int16_t> advances) {
    QfTextRunData r;
    r.flags = kQfRunWide;
    r.wide = text;
    r.wide_advances = advances;
    r.position = {static_cast<std::int16_t>(x), static_cast<std::int16_t>(y)};
    Bytes body;
    BuildTextRun(r, &body);
    return body;
  };
  put(OpDocStart, {});
  const DWORD page = put(OpPageStart, {});
  QfFontRecord f;
  f.id = 1;
  f.unicode = 1;
  f.has_transform = 1;
  f.wide.lfHeight = -40;
  lstrcpyW(f.wide.lfFaceName, L"Arial");
  put(OpFont, BuildFontRecord(f));
  QfTextAttr attr;
  attr.flags = kQfTextFont;
  attr.font_id = 1;
  put(OpTextAttr, BuildTextAttr(attr));
  const int x2 = 140 + 3 * space;           // exactly three spaces behind "Ab"
  const int x3 = x2 + 20 + width_d + 3 * space + 1;  // one unit too far behind "Cd"
  put(OpTextRun, run(L"Ab", 100, 200, {20, 20}));
  put(OpTextRun, run(L"Cd", x2, 200, {20, 0}));
  put(OpTextRun, run(L"Ef", x3, 200, {20, 20}));
  put(OpTextRun, run(L"Gh", 100, 300, {20, 0}));
  put(OpPageEnd, {});
  put(OpDocEnd, {});
  put(OpEndOfData, {});
  Bytes toc;
  Put16(&toc, 5);
  Put32(&toc, 0);
  for (DWORD v : {128ul, 0ul, 1ul, 0ul, 0ul, 0ul}) Put32(&toc, v);
  Put16(&toc, 600);
  PutRect(&toc, kContent);
  PutRect(&toc, kContent);
  Put32(&toc, 1);
  Put32(&toc, page);
  Put16(&toc, 9);
  toc.insert(toc.end(), {1, 0});
  Put16(&toc, 4960);
  Put16(&toc, 7016);
  PutRect(&toc, kPageRect);
  PutRect(&toc, kContent);
  ASSERT_EQ(w.WriteTrailerRecord(OpToc, toc.data(), static_cast<DWORD>(toc.size())), 1);
  ASSERT_EQ(w.Finish(), 1);
  ASSERT_EQ(w.Close(), 1);

  RecordingPlayer player(1);
  ASSERT_NE(player.GetDeviceContext(), nullptr);
  player.SetMergeTextRuns(1);
  ASSERT_EQ(player.Open(path.c_str(), 0, 0, nullptr), 1);
  player.log.clear();
  player.bounds.clear();  // the open's resource enumeration computes none
  ASSERT_EQ(player.Play(CQfFile::PlayPage, 0), 1);
  Log draws;
  for (const std::string& l : player.log) {
    if (l.rfind("DrawTextRun(", 0) == 0) draws.push_back(l);
  }
  const int merged = 20 + (x2 - 120) + 20 + width_d;
  EXPECT_EQ(draws, (Log{"DrawTextRun(100,200,AbCd," + std::to_string(merged) + ")",
                        "DrawTextRun(" + std::to_string(x3) + ",200,Ef,40)",
                        "DrawTextRun(100,300,Gh," + std::to_string(20 + width_h) + ")"}));
  EXPECT_EQ(player.GetCurrentFont(), nullptr);  // the page end leaves no font current
  ASSERT_NE(player.FindFont(1, nullptr), nullptr);
  EXPECT_EQ(player.FindFont(1, nullptr)->space_width, space);
  EXPECT_EQ(player.FindFont(1, nullptr)->filled, 1);
  bool seen = false;
  for (const auto& [type, r] : player.bounds) {
    if (type != OpTextRun || seen) continue;
    seen = true;
    EXPECT_EQ(r.left, 100);
    EXPECT_EQ(r.right, 140);
    EXPECT_EQ(r.top, 200 - tm.tmAscent);
    EXPECT_EQ(r.bottom, 200 + tm.tmDescent);
  }
  EXPECT_TRUE(seen);
}

// The record callback and FilterOpcode: 0 stops, 2 skips, 3 goes on where the callee left the
// file; a fault inside an operation ends playback with the record named.
TEST_F(QfFilePlayTest, RecordCallbackCodesAndFaults) {
  const std::string path = Path("callback.qf");
  play_fixture::WriteJob(path, kVariants[0].options);
  struct Case {
    const char* name;
    int code_for_text;  // what the callback answers for text runs
    int result;
    int draws;
  };
  for (const Case& c : {Case{"skip", 2, 1, 0}, Case{"play", 1, 1, 3}, Case{"stop", 0, 0, 0},
                        Case{"positioned", 3, 1, 0}}) {
    SCOPED_TRACE(c.name);
    RecordingPlayer player;
    ASSERT_EQ(player.Open(path.c_str(), 0, 0, nullptr), 1);
    static int code;
    code = c.code_for_text;
    player.SetCallback(0, [](CQfFile* f, const QfOpcode* r, LPARAM) {
      if (r->type != OpTextRun) return 1;
      // Positioned: the callee moves past the record itself.
      if (code == 3) f->Seek(r->body_offset + QfStoredLength(*r));
      return code;
    }, 0);
    player.log.clear();
    EXPECT_EQ(player.Play(CQfFile::PlayPage, 0), c.result);
    int draws = 0;
    for (const std::string& l : player.log) draws += l.rfind("DrawTextRun(", 0) == 0;
    EXPECT_EQ(draws, c.draws);
    EXPECT_TRUE(player.filtered.empty());  // the callback replaces FilterOpcode
    if (c.result) {
      EXPECT_EQ(player.log.back(), "ResetPageState");
    } else {
      EXPECT_EQ(player.log.back(), "Dib(24,0)");
    }
  }
  RecordingPlayer faulty;
  faulty.throw_on_patblt = 1;
  ASSERT_EQ(faulty.Open(path.c_str(), 0, 0, nullptr), 1);
  boxes.calls.clear();
  EXPECT_EQ(faulty.Play(CQfFile::PlayDocument, 0), 0);
  ASSERT_FALSE(faulty.errors.empty());
  EXPECT_EQ(faulty.errors.back(), QfErrorFault);
  ASSERT_EQ(boxes.calls.size(), 1u);
  EXPECT_NE(boxes.calls[0].text.find("opcode 14 at offset "), std::string::npos) << boxes.calls[0].text;
  EXPECT_EQ(faulty.GetPlayMode(), 0);
}

// A pen is at most as wide as the job's largest paper (600 units here), as a font is: a damaged
// width of 61,184 units cost the reader's drawing two minutes for a few dozen short paths.
TEST_F(QfFilePlayTest, PenWidthsAreBoundedToTheLargestPaper) {
  struct WidthPlayer : CQfFile {
    std::vector<WORD> widths;
    int SetGraphicsState(const QfGraphicsState& s) override {
      const int result = CQfFile::SetGraphicsState(s);
      if (s.flags & kQfStatePenWidth) widths.push_back(GetGraphicsState().pen_width);
      return result;
    }
  };
  const std::vector<WORD> asked = {1, 600, 601, 61184, 0xFFFF}, entered = {1, 600, 600, 600, 600};
  play_fixture::JobPage page;
  for (WORD width : asked) {
    QfGraphicsState state = {};
    state.flags = kQfStatePenWidth;
    state.pen_width = width;
    page.State(state);
  }
  const std::string path = Path("pens.qf");
  ASSERT_EQ(play_fixture::WriteConvertJob(path, {page}, 600), 1);
  WidthPlayer player;
  ASSERT_EQ(player.Open(path.c_str(), 0, 0, nullptr), 1);
  ASSERT_EQ(player.Play(CQfFile::PlayDocument, 0), 1);
  EXPECT_EQ(player.widths, entered);
}

// A page plays from its start record to its end record: a page end lost to damage, a page table
// that points at a record other than a page start, or drawing between two pages fails the page (or
// the document) with a message instead of handing its drawing on outside a page; the next page
// plays as it should.
TEST_F(QfFilePlayTest, PagesPlayFromTheirStartToTheirEnd) {
  std::vector<play_fixture::JobPage> pages(3);
  for (auto& page : pages) page.PatBlt(0xF0, {10, 10, 20, 20});
  const std::string path = Path("pages.qf");
  ASSERT_EQ(play_fixture::WriteConvertJob(path, pages, 150), 1);
  const std::string bytes = test::read_file(path);
  std::vector<DWORD> starts, ends;
  for (DWORD head : damage_fixture::RecordHeads(path, bytes)) {
    if (bytes[head] == OpPageStart) starts.push_back(head);
    if (bytes[head] == OpPageEnd) ends.push_back(head);
  }
  ASSERT_EQ(starts.size(), 3u);
  ASSERT_EQ(ends.size(), 3u);
  struct Case {
    const char* name;
    DWORD retyped;  // the record that becomes type 4 (an unused type, passed over)
    int mode;
    DWORD page;
    const char* text;
  };
  const Case cases[] = {
      {"page 1 without its end", ends[0], CQfFile::PlayPage, 0, "opcode 5 at offset"},
      {"the last page without its end", ends[2], CQfFile::PlayPage, 2, "opcode 3 at offset"},
      {"page 2 without its start", starts[1], CQfFile::PlayPage, 1, "opcode 4 at offset"},
      {"the document with page 1 without its end", ends[0], CQfFile::PlayDocument, 0, "opcode 5 at offset"},
      // Its drawing then stands between two pages.
      {"the document with page 2 without its start", starts[1], CQfFile::PlayDocument, 0, "opcode 14 at offset"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string damaged = bytes;
    damaged[c.retyped] = 4;
    test::write_file(path, damaged);
    RecordingPlayer player;
    ASSERT_EQ(player.Open(path.c_str(), 0, 0, nullptr), 1);
    ASSERT_EQ(player.Play(CQfFile::PlayHead, 0), 1);
    boxes.calls.clear();
    EXPECT_EQ(player.Play(c.mode, c.page), 0);
    ASSERT_EQ(boxes.calls.size(), 1u);
    EXPECT_NE(boxes.calls[0].text.find(std::string(c.text)), std::string::npos) << boxes.calls[0].text;
    EXPECT_NE(boxes.calls[0].text.find("is out of place"), std::string::npos) << boxes.calls[0].text;
    // A page after the failed one plays whole.
    if (c.mode == CQfFile::PlayPage && c.page == 0) {
      player.log.clear();
      EXPECT_EQ(player.Play(CQfFile::PlayPage, 1), 1);
      EXPECT_EQ(player.log.back(), "ResetPageState");
    }
  }
}

// A font names its font file by offset. Damage can make that offset a font record that names
// itself, or fonts that name each other, or (the shape a fuzzer found: the font record three times
// in a row, the ids left as they were) a copy that now stands where the font file was named. Such
// a font is refused with a report and playback goes on, whether the font is met in the document
// or loaded by a page played alone; no font on the way is entered twice.
TEST_F(QfFilePlayTest, FontsWhoseFontFileLeadsBackToThemAreRefusedAndPlaybackGoesOn) {
  play_fixture::Options o = kVariants[2].options;  // version 10
  o.offset_ids = true;
  o.jpeg_records = false;
  const std::string path = Path("font-cycle.qf");
  play_fixture::WriteJob(path, o);
  const std::string bytes = test::read_file(path);
  // The fonts in the table after the document played: the first of three in a row names a font
  // that names itself, and is entered; a font on a cycle is not.
  const DWORD entered[damage_fixture::kFontCycles] = {0, 1, 0};
  for (int shape = 0; shape < damage_fixture::kFontCycles; ++shape) {
    SCOPED_TRACE(shape);
    const std::string damaged = damage_fixture::FontCycleJob(path, bytes, shape);
    ASSERT_FALSE(damaged.empty());
    test::write_file(Path("cycle.qf"), damaged);
    for (int mode : {CQfFile::PlayDocument, CQfFile::PlayPage}) {
      RecordingPlayer player;
      ASSERT_EQ(player.Open(Path("cycle.qf").c_str(), 0, 0, nullptr), 1);
      boxes.calls.clear();
      // The second page uses the font it did not define: a page played alone loads it.
      EXPECT_EQ(player.Play(mode, 1), 1);
      if (mode == CQfFile::PlayDocument) {
        EXPECT_EQ(player.GetFontCount(), entered[shape]);
      }
      ASSERT_FALSE(boxes.calls.empty());
      EXPECT_NE(boxes.calls[0].text.find("refers back to itself"), std::string::npos) << boxes.calls[0].text;
    }
  }
}

// Bounds of drawing records are there in page and document playback, and only there.
TEST_F(QfFilePlayTest, DrawingRecordsCarryTheirBounds) {
  const std::string path = Path("bounds.qf");
  play_fixture::WriteJob(path, kVariants[1].options);
  RecordingPlayer player;
  ASSERT_EQ(player.Open(path.c_str(), 0, 0, nullptr), 1);
  ASSERT_EQ(player.Play(CQfFile::PlayDocument, 0), 1);
  std::vector<std::string> seen;
  for (const auto& [type, r] : player.bounds) {
    if (IsRectEmpty(&r)) continue;
    seen.push_back(std::to_string(type) + ":" + std::to_string(r.left) + "," + std::to_string(r.top) + "," +
                   std::to_string(r.right) + "," + std::to_string(r.bottom));
  }
  // Without a device context a font has no ascent or descent: text boxes are one line thin,
  // and a text run's box takes in its rectangle.
  const std::vector<std::string> expected = {
      "14:10,10,200,100", "35:20,20,121,91", "18:30,40,62,72",   "26:10,10,51,61", "31:0,0,8,8", "31:500,500,508,508",
      "18:70,80,72,82",   "34:0,0,300,50",   "27:5,6,7,8",       "26:100,100,201,151", "30:290,460,400,510"};
  EXPECT_EQ(seen, expected);
  player.bounds.clear();
  player.Close();
  ASSERT_EQ(player.Open(path.c_str(), 0, 0, nullptr), 1);
  ASSERT_EQ(player.Play(CQfFile::PlayResources, 0), 1);
  for (const auto& [type, r] : player.bounds) EXPECT_TRUE(IsRectEmpty(&r)) << int(type);
}

// The page transform: a 5-unit tolerance, mapping both ways, and fitting pages into a target.
TEST_F(QfFilePlayTest, PageTransformAndScaling) {
  RecordingPlayer t;
  t.SetTransform({0, 0, 1000, 1000}, {3, 2, 1007, 1004});
  EXPECT_EQ(t.GetTransform().scaling, 0);
  EXPECT_EQ(t.MapX(500), 500);  // origins within 5 units are taken as one
  EXPECT_EQ(t.GetTransform().source_origin.x, 3);
  t.SetTransform({100, 100, 1100, 2100}, {0, 0, 500, 1000});
  EXPECT_EQ(t.GetTransform().scaling, 1);
  EXPECT_EQ(t.MapX(100), 0);
  EXPECT_EQ(t.MapX(1100), 500);
  EXPECT_EQ(t.MapY(601), 251);  // 250.5 rounds up
  EXPECT_EQ(t.ScaleX(1), 1);    // 0.5 rounds away from zero
  EXPECT_EQ(t.ScaleX(1, 1), 1);
  t.SetTransform({0, 0, 1000, 1000}, {0, 0, 10, 10});
  EXPECT_EQ(t.ScaleX(3), 0);
  EXPECT_EQ(t.ScaleX(3, 1), 1);  // kept non-zero
  RECT r = {0, 0, 40, 40};
  t.MapRect(&r, 1);
  EXPECT_EQ(r.right, 1);
  EXPECT_EQ(r.bottom, 1);
  r = {10, 20, 500, 600};
  t.SetTransform({100, 100, 1100, 2100}, {0, 0, 500, 1000});
  t.MapRect(&r);
  t.UnmapRect(&r);
  EXPECT_EQ(r.left, 10);
  EXPECT_EQ(r.bottom, 600);
  EXPECT_EQ(t.UnmapX(t.MapX(737)), 737 + 1);  // one unit of rounding each way at most
  SIZE s = {1000, 2000};
  t.ScaleSize(&s);
  EXPECT_EQ(s.cx, 500);
  EXPECT_EQ(s.cy, 1000);

  const std::string path = Path("scale.qf");
  play_fixture::WriteJob(path, kVariants[0].options);
  ASSERT_EQ(t.Open(path.c_str(), 0, 0, nullptr), 1);
  const RECT target = {0, 0, 1000, 1000};
  RECT source, fitted;
  struct Case {
    int mode;
    RECT source;
    RECT fitted;
  };
  // Paper 4960 x 7016 at a printable area from the paper's corner; content 10,10-600,700.
  for (const Case& c : {Case{1, {0, 0, 4960, 7016}, {0, 0, 706, 1000}},
                        Case{2, {0, 0, 4800, 6800}, {147, 0, 852, 1000}},
                        Case{3, {10, 10, 600, 700}, {72, 0, 927, 1000}},
                        Case{4, {10, 10, 3000, 5000}, {200, 0, 799, 1000}}}) {
    SCOPED_TRACE(c.mode);
    const QfTransform before = t.GetTransform();
    ASSERT_EQ(t.ScalePage(0, target, c.mode, &source, &fitted), 1);
    EXPECT_EQ(fitted.left, c.fitted.left);
    EXPECT_EQ(fitted.top, c.fitted.top);
    EXPECT_EQ(fitted.right, c.fitted.right);
    EXPECT_EQ(fitted.bottom, c.fitted.bottom);
    EXPECT_EQ(source.left, c.source.left);
    EXPECT_EQ(source.top, c.source.top);
    // The source's last unit lands inside the fitted rectangle as it is: nothing is widened.
    EXPECT_EQ(source.right, c.source.right);
    EXPECT_EQ(source.bottom, c.source.bottom);
    EXPECT_EQ(std::memcmp(&before, &t.GetTransform(), sizeof before), 0);  // the transform is kept
  }
  EXPECT_EQ(t.ScalePage(2, target, 1, &source, &fitted), 0);  // blank
  EXPECT_TRUE(IsRectEmpty(&fitted));
}

// Damaged copies of the fixture, every kind of damage on every variant (tools/robustness.sh plays
// a hundred thousand more), played in every mode, with run merging, per-character text, callbacks
// and page scaling: none crashes or hangs, and every report is the class's own.
TEST_F(QfFilePlayTest, DamagedCopiesNeverCrashPlayback) {
  std::vector<std::string> fixtures;
  std::vector<std::vector<DWORD>> heads;
  for (const Variant& v : kVariants) {
    const std::string path = Path("fixture.qf");
    play_fixture::Options o = v.options;
    o.pages = 3;
    play_fixture::WriteJob(path, o);
    fixtures.push_back(test::read_file(path));
    heads.push_back(damage_fixture::RecordHeads(path, fixtures.back()));
    ASSERT_GT(heads.back().size(), 1u);
  }
  int opened = 0, played = 0;
  const int kCopies = 8 * damage_fixture::kDamageKinds * static_cast<int>(std::size(kVariants));
  const std::string path = Path("mutant.qf");
  for (int n = 0; n < kCopies; ++n) {
    const size_t which = n % fixtures.size();
    std::string bytes = fixtures[which];
    damage_fixture::Damager damager(4711 + n);
    damager.Damage(bytes, heads[which], static_cast<int>(n / fixtures.size()) % damage_fixture::kDamageKinds);
    test::write_file(path, bytes);
    boxes.calls.clear();
    const damage_fixture::PlayWalk w = damage_fixture::PlayEveryWay(path, n & 7);
    opened += w.opened;
    played += w.played;
    ASSERT_TRUE(w.mode_reset) << "copy " << n;
    bool job_text = false;
    for (const MsgBoxCall& call : boxes.calls) {
      // A damaged font file of the job is reported by the font classes and ends it there.
      const bool codec_text = call.text.find("wgz") != std::string::npos;
      const bool font_text = call.text.find("CQfFile::PatchFamilyName") != std::string::npos;
      const bool job = call.text.rfind("QfFile error ", 0) == 0;
      ASSERT_TRUE(job || codec_text || font_text) << "copy " << n << ": " << call.text;
      job_text = job_text || job || font_text;
    }
    if (!boxes.calls.empty()) {
      ASSERT_TRUE(job_text) << "copy " << n;
    }
  }
  // Enough damage to fail often, little enough that many copies open and play.
  EXPECT_GT(opened, kCopies / 10);
  EXPECT_GT(played, kCopies / 20);
  EXPECT_LT(played, kCopies);
}

}  // namespace
