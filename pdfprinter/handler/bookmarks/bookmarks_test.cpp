// The bookmark tree in its mini tab beside the conversion window: the worker's bookmarks fill the
// tree, the user renames, deletes, moves to another level and drags bookmarks through the tree's
// own messages, and the next conversion writes a PDF whose outline is the tree (the host check
// reads it back with mutool and qpdf). Then the list behind the tree on its own: page bookmarks in
// page order, deletions of whole branches, later pages and the drag rules.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "common/globals.h"
#include "common/packagefolders.h"
#include "common/registry_tree.h"
#include "common/registry.h"
#include "common/testdata/handler_log.h"
#include "common/testdata/msgbox_recorder.h"
#include "handler/bookmarks/bookmarks_mini_tab.h"
#include "handler/bookmarks/bookmarks_tab.h"
#include "handler/bookmarks/preview_bookmarks.h"
#include "handler/pdf_propsheet.h"
#include "handler/pdf_test_util.h"
#include "handler/pdf_thread.h"
#include "handler/testdata/window_fixture.h"
#include "handler/testdata/window_script.h"
#include "jobfile/play_fixture.h"
#include "jobfile/reader_binding.h"
#include "qfx_ids.h"
#include "tests/fresh_folder.h"
#include "tests/temp_folder.h"
#include "tests/window_shot.h"
#include "window/clipboard.h"
#include "window/mini_sheet_fixture.h"

namespace {

using windowtest::FullPath;

const char kPrinter[] = "Quillforge Lesezeichen Test";
const std::string kExchange = "bookmark_pdfs";
const auto* const kFreshExchange = test::EmptiedBeforeTheTests(kExchange);

using windowtest::Script;

// Two heading formats at 150 dpi: 12 points bold (25 units) and 10 points bold (21 units); body
// text is 10 points regular.
struct Printed {
  int rank;  // 0, 1 headings, 2 body
  std::wstring text;
  std::int16_t y;
};
const struct {
  const wchar_t* face;
  int height, weight;
} kFonts[] = {{L"DejaVu Sans", 25, FW_BOLD}, {L"DejaVu Sans", 21, FW_BOLD}, {L"DejaVu Sans", 21, FW_NORMAL}};

play_fixture::JobPage HeadingPage(const std::vector<Printed>& lines, QfResourceId* next_id) {
  play_fixture::JobPage page;
  page.width = 1275;
  page.length = 1650;
  const QfResourceId first = *next_id;
  for (const auto& f : kFonts) page.Add(OpFont, play_fixture::FontRecord((*next_id)++, f.face, f.height, f.weight));
  for (const Printed& l : lines) {
    LOGFONTW face = {};
    face.lfHeight = -kFonts[l.rank].height;
    face.lfWeight = kFonts[l.rank].weight;
    lstrcpynW(face.lfFaceName, kFonts[l.rank].face, LF_FACESIZE);
    QfTextRunData run;
    run.flags = kQfRunWide;
    run.wide = l.text;
    run.wide_advances = play_fixture::GdiWidths(face, l.text);
    run.position = {120, l.y};
    play_fixture::Bytes body;
    EXPECT_EQ(BuildTextRun(run, &body), 1);
    page.Add(OpTextAttr, play_fixture::TextAttr(first + static_cast<QfResourceId>(l.rank), RGB(0, 0, 0)));
    page.Add(OpTextRun, body);
  }
  return page;
}

LOGFONTA Format(const char* face, LONG tenths, LONG weight) {
  LOGFONTA f = {};
  f.lfHeight = tenths;
  f.lfWeight = weight;
  lstrcpynA(f.lfFaceName, face, LF_FACESIZE);
  return f;
}

// The tree as text: one line per item, indented by its depth.
void Walk(CTreeCtrlEx& tree, HTREEITEM parent, int depth, std::string* out) {
  for (HTREEITEM item = tree.GetNextItem(parent, parent ? TVGN_CHILD : TVGN_ROOT); item;
       item = tree.GetNextItem(item, TVGN_NEXT)) {
    *out += std::string(static_cast<std::size_t>(depth) * 2, ' ') + tree.GetItemText(item) + "\n";
    Walk(tree, item, depth + 1, out);
  }
}
std::string TreeText(CTreeCtrlEx& tree) {
  std::string text;
  Walk(tree, nullptr, 0, &text);
  return text;
}

HTREEITEM FindItem(CTreeCtrlEx& tree, HTREEITEM parent, const std::string& title) {
  for (HTREEITEM item = tree.GetNextItem(parent, parent ? TVGN_CHILD : TVGN_ROOT); item;
       item = tree.GetNextItem(item, TVGN_NEXT)) {
    if (tree.GetItemText(item) == title) return item;
    if (HTREEITEM found = FindItem(tree, item, title)) return found;
  }
  return nullptr;
}

// What the outline of the PDF must be: the tree with each bookmark's page.
void Expectation(CTreeCtrlEx& tree, const CPreviewBookmarks& marks, HTREEITEM parent, int depth,
                 std::vector<pdftest::OutlineLine>* out) {
  for (HTREEITEM item = tree.GetNextItem(parent, parent ? TVGN_CHILD : TVGN_ROOT); item;
       item = tree.GetNextItem(item, TVGN_NEXT)) {
    const auto& shown = marks.GetShown()[static_cast<std::size_t>(tree.GetItemData(item))];
    pdftest::OutlineLine line;
    line.depth = depth;
    line.page = shown.item.OutputPage + 1;
    line.open = tree.GetNextItem(item, TVGN_CHILD) != nullptr;
    const std::string title = tree.GetItemText(item);
    line.title.assign(title.begin(), title.end());
    out->push_back(line);
    Expectation(tree, marks, item, depth + 1, out);
  }
}

// The key held down for the keyboard messages sent to this thread's windows.
void HoldControl(bool down) {
  BYTE keys[256] = {};
  GetKeyboardState(keys);
  keys[VK_CONTROL] = down ? 0x80 : 0;
  SetKeyboardState(keys);
}

void SendKey(HWND window, UINT key) {
  SendMessageA(window, WM_KEYDOWN, key, 1);
  SendMessageA(window, WM_KEYUP, key, 0xC0000001);
}

// Renames the item through the tree's own label editing.
void Rename(CTreeCtrlEx& tree, HTREEITEM item, const char* text) {
  HWND edit = reinterpret_cast<HWND>(tree.SendMessage(TVM_EDITLABELA, 0, reinterpret_cast<LPARAM>(item)));
  ASSERT_NE(edit, nullptr);
  SetWindowTextA(edit, text);
  tree.SendMessage(TVM_ENDEDITLABELNOW, FALSE, 0);
}

POINT LabelPoint(CTreeCtrlEx& tree, HTREEITEM item) {
  RECT r = {};
  tree.ItemRect(item, TRUE, &r);
  return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

// Drags the item onto the label of the target as the tree reports it: the drag's start to the
// parent, the pointer's moves and the release to the tree.
void DragOnto(CTreeCtrlEx& tree, HTREEITEM item, HTREEITEM target) {
  NMTREEVIEWA begin = {};
  begin.hdr.hwndFrom = tree.m_hWnd;
  begin.hdr.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(tree.m_hWnd));
  begin.hdr.code = TVN_BEGINDRAGA;
  begin.action = 0;
  begin.itemNew.hItem = item;
  begin.itemNew.mask = TVIF_HANDLE;
  begin.ptDrag = LabelPoint(tree, item);
  SendMessageA(tree.GetParent(), WM_NOTIFY, begin.hdr.idFrom, reinterpret_cast<LPARAM>(&begin));
  const POINT at = LabelPoint(tree, target);
  SendMessageA(tree.m_hWnd, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(at.x, at.y));
  const POINT again = LabelPoint(tree, target);  // the marker may have moved the target
  SendMessageA(tree.m_hWnd, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(again.x, again.y));
  SendMessageA(tree.m_hWnd, WM_LBUTTONUP, 0, MAKELPARAM(again.x, again.y));
}

// Answers a dialog of this thread with the caption, whenever one is shown, with the command.
class DialogAnswer {
 public:
  DialogAnswer(const char* caption, UINT command) {
    caption_ = caption;
    command_ = command;
    answered_ = 0;
    timer_ = SetTimer(nullptr, 0, 50, Tick);
  }
  ~DialogAnswer() { KillTimer(nullptr, timer_); }
  DialogAnswer(const DialogAnswer&) = delete;
  DialogAnswer& operator=(const DialogAnswer&) = delete;
  int Answered() const { return answered_; }

 private:
  static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
    HWND dialog = FindWindowA("#32770", caption_);
    if (dialog && GetWindowThreadProcessId(dialog, nullptr) == GetCurrentThreadId() && IsWindowEnabled(dialog)) {
      PostMessageA(dialog, WM_COMMAND, command_, 0);
      ++answered_;
    }
  }
  static const char* caption_;
  static UINT command_;
  static int answered_;
  UINT_PTR timer_ = 0;
};
const char* DialogAnswer::caption_ = nullptr;
UINT DialogAnswer::command_ = 0;
int DialogAnswer::answered_ = 0;

// The mini tab with its tree in a frame of its own, as the Preview tab will hold it.
struct TreeWindow {
  mini_fixture::Frame frame;
  CMiniPropertySheet sheet;
  CBookmarksMiniTab tab;
  bool Make() {
    mini_fixture::InitControls();
    if (!frame.Make(360, 420)) return false;
    sheet.Create(frame.m_hWnd, 100, FALSE, reinterpret_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT)));
    if (!sheet.m_hWnd) return false;
    tab.m_pSheet = &sheet;
    if (sheet.AddPage(&tab, CBookmarksMiniTab::kTemplate, IDS_BOOKMARKS_CAPTION) < 0) return false;
    RECT client = frame.GetClientRect();
    SetWindowPos(sheet.m_hWnd, nullptr, 0, 0, client.right, client.bottom, SWP_NOZORDER | SWP_SHOWWINDOW);
    frame.ShowWindow(SW_SHOW);
    return tab.GetTree().m_hWnd != nullptr;
  }
  ~TreeWindow() {
    if (frame.m_hWnd) frame.DestroyWindow();
  }
};

class Bookmarks : public windowtest::WindowFixture {
 protected:
  static void SetUpTestSuite() { SetUpWindowSuite(kExchange); }
  void SetUp() override {
    ClearSettings();
    SetUpPrinter(kPrinter);
  }
  void TearDown() override { ClearSettings(); }
  static void ClearSettings() {
    ClearPrinterKey(kPrinter);
    CRegistryKey product;
    if (product.OpenProductKey(HKEY_CURRENT_USER, 1)) product.DeleteValue("DeleteChildBookmarks");
  }
  // A job of three pages with headings of two levels, for the window.
  QfJob HeadingJob() {
    const std::string job_path = FullPath(folder_.path() + "\\Bericht.qf");
    QfResourceId id = 1;
    const std::vector<play_fixture::JobPage> pages = {
        HeadingPage({{0, L"1 Einleitung", 80}, {1, L"1.1 Ziel", 200}, {1, L"1.2 Umfang", 280}, {2, L"Absatz", 330}}, &id),
        HeadingPage({{0, L"2 Methode", 80}, {1, L"2.1 Ablauf", 200}, {1, L"2.2 Auswertung", 300}}, &id),
        HeadingPage({{0, L"3 Ergebnis", 80}, {2, L"Absatz", 200}}, &id)};
    EXPECT_EQ(play_fixture::WriteConvertJob(job_path, pages, 150), 1);
    EXPECT_TRUE(play_fixture::SetJobTitle(job_path, "Bericht"));
    QfJob job{};
    job.end_value2 = 1;
    lstrcpynA(job.printer_name, kPrinter, sizeof job.printer_name);
    lstrcpynA(job.job_file, job_path.c_str(), sizeof job.job_file);
    return job;
  }
};

// The worker's bookmarks reach the tree; renamed, deleted, one level deeper, one level up and
// dragged under another bookmark, they make the next conversion's outline, which is the tree.
TEST_F(Bookmarks, TheTreesEditsMakeThePdfsOutline) {
  {
    CPrinterKey key(kPrinter, 1);
    ASSERT_EQ(key.SetDword("AutoBookmarks", 1), 1);
    key.SetDword("BookmarkEachJob", 0);
    key.SetDword("BookmarkText", 1);
    key.SetDword("MaxBookmarkLevel", 2);
    key.SetDword("DocFonts", 0);
    LOGFONTA formats[9] = {Format("DejaVu Sans", 120, 700), Format("DejaVu Sans", 100, 700)};
    ASSERT_EQ(key.SetBinary("HeadingFormats", formats, sizeof formats), 1);
  }
  QfJob job = HeadingJob();

  CPdfPropSheet sheet(kPrinter, 0);
  CPreviewBookmarks& marks = sheet.PreviewBookmarks();
  // The bookmarks mini tab of the window's Preview tab shows the worker's bookmarks.
  CBookmarkTreeCtrl* shown = nullptr;
  auto done = [&] {
    ConversionStatus status;
    return sheet.GetConversionStatus(&status) && status.State == ConversionDone && !sheet.GetThread()->IsRunning();
  };
  std::string automatic, edited, reconverted;
  int starts = 0;
  Script script(&sheet, {
      [&] {
        shown = sheet.m_hWnd && done() ? marks.GetTree() : nullptr;
        return shown && shown->m_hWnd;
      },
      [&] {
        CBookmarkTreeCtrl& tree = *shown;
        automatic = TreeText(tree);
        test::SaveWindowShot(sheet.m_hWnd, exchange_ + "\\tree_automatic.bmp");
        Rename(tree, FindItem(tree, nullptr, "1.1 Ziel"), "1.1 Zweck");
        tree.SelectItem(FindItem(tree, nullptr, "1.2 Umfang"));
        SendKey(tree.m_hWnd, VK_DELETE);
        // Ctrl+Right: one level deeper; Ctrl+Left: one level up, the following siblings below.
        HoldControl(true);
        tree.SelectItem(FindItem(tree, nullptr, "2.2 Auswertung"));
        SendKey(tree.m_hWnd, VK_RIGHT);
        tree.SelectItem(FindItem(tree, nullptr, "2.1 Ablauf"));
        SendKey(tree.m_hWnd, VK_LEFT);
        HoldControl(false);
        DragOnto(tree, FindItem(tree, nullptr, "3 Ergebnis"), FindItem(tree, nullptr, "1 Einleitung"));
        edited = TreeText(tree);
        starts = sheet.GetConversionStarts();
        // Leaving the bookmarks starts the conversion that applies the edits.
        marks.SetBookmarkEditing(0, 1);
        return true;
      },
      [&] { return sheet.GetConversionStarts() > starts && done(); },
      [&] {
        CBookmarkTreeCtrl& tree = *shown;
        reconverted = TreeText(tree);
        test::SaveWindowShot(sheet.m_hWnd, exchange_ + "\\tree_edited.bmp");
        const std::string pdf = exchange_ + "\\edited.pdf";
        EXPECT_TRUE(CopyFileA(sheet.GetOutputFile().c_str(), pdf.c_str(), FALSE));
        std::vector<pdftest::OutlineLine> outline;
        Expectation(tree, marks, nullptr, 0, &outline);
        EXPECT_TRUE(pdftest::WriteOutlineExpectation(pdf, outline));
        PostMessageA(sheet.m_hWnd, WM_COMMAND, IDCANCEL, 0);
        return true;
      },
  });
  int result = 0, release = 0;
  sheet.OnEndDoc(&job, &result, &release);
  EXPECT_TRUE(script.Finished());
  EXPECT_EQ(automatic,
            "1 Einleitung\n  1.1 Ziel\n  1.2 Umfang\n2 Methode\n  2.1 Ablauf\n  2.2 Auswertung\n3 Ergebnis\n");
  const char expected[] = "1 Einleitung\n  3 Ergebnis\n  1.1 Zweck\n2 Methode\n2.1 Ablauf\n  2.2 Auswertung\n";
  EXPECT_EQ(edited, expected);
  // The new conversion made the edited bookmarks again, in the tree's order.
  EXPECT_EQ(reconverted, expected);
  EXPECT_TRUE(boxes_.calls.empty());
}

// ---- the Bookmarks tab ----

void PutOnClipboard(const std::vector<std::pair<UINT, std::string>>& items) {
  ASSERT_TRUE(OpenClipboard(nullptr));
  EmptyClipboard();
  for (const auto& [format, data] : items) {
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, data.size() + 1);
    ASSERT_NE(block, nullptr);
    std::memcpy(GlobalLock(block), data.c_str(), data.size() + 1);
    GlobalUnlock(block);
    ASSERT_NE(SetClipboardData(format, block), nullptr);
  }
  CloseClipboard();
}

HWND Item(HWND page, int id) { return GetDlgItem(page, id); }
bool Shown(HWND page, int id) { return IsWindowVisible(GetDlgItem(page, id)) != FALSE; }
std::string Text(HWND page, int id) {
  char text[256] = {};
  GetDlgItemTextA(page, id, text, sizeof text);
  return text;
}
void Command(HWND page, int id, UINT code) {
  SendMessageA(page, WM_COMMAND, MAKEWPARAM(id, code), reinterpret_cast<LPARAM>(GetDlgItem(page, id)));
}

// The settings dialog: automatic bookmarks off hide everything below them; on, the levels, the
// fonts of the current level and their size and weight can be set; 12 levels are 9. OK writes
// the values, and the document-fonts choice is not touched without a document.
TEST_F(Bookmarks, TheTabEditsTheHeadingFormatsOfTheSettings) {
  PutOnClipboard({{CClipboard::RtfFormat(), R"({\rtf1\ansi\deff0{\fonttbl{\f0 DejaVu Sans Mono;}}\f0\i\fs22 Titel\par})"},
                  {CF_TEXT, "Titel"}});
  std::string clipboard_offer;
  bool offered_after_taking = true, offered_for_level_2 = false, offered_for_plain_text = true;
  CPdfPropSheet sheet(kPrinter, kSheetSettings);
  CBookmarksTab& tab = sheet.BookmarksPage();
  bool hidden_when_off = false, shown_when_on = false, doc_fonts_hidden = false;
  std::string first_row, third_row, levels_shown;
  int rows_at_nine = 0;
  Script script(&sheet, {
      [&] {
        if (!sheet.m_hWnd) return false;
        // The settings sheet opens on its first tab.
        if (!tab.m_hWnd || !IsWindowVisible(tab.m_hWnd)) {
          sheet.SetActivePage(sheet.GetPageIndex(&tab));
          return false;
        }
        HWND page = tab.m_hWnd;
        hidden_when_off = !Shown(page, CBookmarksTab::kEachJob) && !Shown(page, CBookmarksTab::kLevels) &&
                          !Shown(page, CBookmarksTab::kFonts);
        SendMessageA(Item(page, CBookmarksTab::kAuto), BM_CLICK, 0, 0);
        shown_when_on = Shown(page, CBookmarksTab::kEachJob) && Shown(page, CBookmarksTab::kFonts) &&
                        Shown(page, CBookmarksTab::kSize) && Shown(page, CBookmarksTab::kFirstLevel) &&
                        !Shown(page, CBookmarksTab::kFirstLevel + 1);
        doc_fonts_hidden = !Shown(page, CBookmarksTab::kDocFonts);
        first_row = Text(page, CBookmarksTab::kFirstLevel);
        // Rich text on the clipboard offers its format; taken, it is the level's.
        clipboard_offer = Shown(page, CBookmarksTab::kClipboard) ? Text(page, CBookmarksTab::kClipboard) : "";
        Command(page, CBookmarksTab::kClipboard, BN_CLICKED);
        offered_after_taking = Shown(page, CBookmarksTab::kClipboard);
        SetDlgItemTextA(page, CBookmarksTab::kLevels, "12");
        levels_shown = Text(page, CBookmarksTab::kLevels);
        for (int r = 0; r < 9; ++r) rows_at_nine += Shown(page, CBookmarksTab::kFirstLevel + r) ? 1 : 0;
        Command(page, CBookmarksTab::kFirstLevel + 1, BN_CLICKED);
        offered_for_level_2 = Shown(page, CBookmarksTab::kClipboard);
        PutOnClipboard({{CF_TEXT, "Titel"}});
        for (MSG msg; PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE);) DispatchMessageA(&msg);
        offered_for_plain_text = Shown(page, CBookmarksTab::kClipboard);
        Command(page, CBookmarksTab::kFirstLevel + 2, BN_CLICKED);
        HWND fonts = Item(page, CBookmarksTab::kFonts);
        SendMessageA(fonts, CB_SELECTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>("DejaVu Sans"));
        Command(page, CBookmarksTab::kFonts, CBN_SELCHANGE);
        SetDlgItemTextA(page, CBookmarksTab::kSize, "13.5");
        SendMessageA(Item(page, CBookmarksTab::kBold), BM_CLICK, 0, 0);
        Command(page, CBookmarksTab::kFirstLevel, BN_CLICKED);
        third_row = Text(page, CBookmarksTab::kFirstLevel + 2);
        EXPECT_TRUE(test::SaveWindowShot(sheet.m_hWnd, exchange_ + "\\bookmarks_tab_settings.bmp"));
        PostMessageA(sheet.m_hWnd, WM_COMMAND, IDOK, 0);
        return true;
      },
  });
  sheet.DoModal();
  EXPECT_TRUE(script.Finished());
  EXPECT_TRUE(hidden_when_off);
  EXPECT_TRUE(shown_when_on);
  EXPECT_TRUE(doc_fonts_hidden);
  EXPECT_EQ(clipboard_offer, "&Use DejaVu Sans Mono 11 pt italic");
  EXPECT_FALSE(offered_after_taking);
  EXPECT_TRUE(offered_for_level_2);
  EXPECT_FALSE(offered_for_plain_text);
  EXPECT_EQ(first_row, "Level 1:");
  EXPECT_EQ(rows_at_nine, 9);
  EXPECT_EQ(levels_shown, "9");
  EXPECT_EQ(third_row, "Level 3: DejaVu Sans 13.5 pt");

  CPrinterKey key(kPrinter, 0);
  EXPECT_EQ(key.GetDword("AutoBookmarks", 0), 1u);
  EXPECT_EQ(key.GetDword("MaxBookmarkLevel", 0), 9u);
  EXPECT_FALSE(key.ValueExists("DocFonts"));
  LOGFONTA formats[9] = {};
  ASSERT_EQ(key.GetBinaryTo("HeadingFormats", formats, sizeof formats), 1);
  EXPECT_STREQ(formats[2].lfFaceName, "DejaVu Sans");
  EXPECT_EQ(formats[2].lfHeight, 135);
  EXPECT_EQ(formats[2].lfWeight, 400);
  EXPECT_EQ(formats[2].lfItalic, 0);
  EXPECT_STREQ(formats[0].lfFaceName, "DejaVu Sans Mono");  // from the clipboard
  EXPECT_EQ(formats[0].lfHeight, 110);
  EXPECT_EQ(formats[0].lfItalic, 1);
  EXPECT_STREQ(formats[1].lfFaceName, "Arial");  // the built-in table otherwise
  EXPECT_EQ(formats[1].lfHeight, 140);
}

// Heading formats as a file: saved and loaded again; a file of another version or level count
// is refused with its message and changes nothing; a face name is cut inside its field.
TEST_F(Bookmarks, HeadingFormatFilesKeepTheirFormats) {
  BookmarksSettings saved;
  saved.doc_fonts = 0;
  saved.max_bookmark_level = 9;
  lstrcpynA(saved.heading_formats[8].lfFaceName, "DejaVu Serif", LF_FACESIZE);
  const std::string nine = folder_.path() + "\\neun.fmt";
  ASSERT_EQ(saved.SaveFormatFile(nine.c_str()), 1);
  BookmarksSettings loaded;
  loaded.doc_fonts = 0;
  loaded.max_bookmark_level = 2;
  ASSERT_EQ(loaded.LoadFormatFile(nine.c_str()), 1);
  EXPECT_EQ(loaded.max_bookmark_level, 9u);
  EXPECT_EQ(std::memcmp(loaded.heading_formats, saved.heading_formats, sizeof saved.heading_formats), 0);

  auto write = [&](const char* name, DWORD version, DWORD count, DWORD formats, char fill) {
    std::string bytes(8 + formats * sizeof(LOGFONTA), fill);
    std::memcpy(&bytes[0], &version, 4);
    std::memcpy(&bytes[4], &count, 4);
    const std::string path = folder_.path() + "\\" + name;
    HANDLE f = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD written = 0;
    WriteFile(f, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(f);
    return path;
  };
  const struct {
    const char* name;
    DWORD version, count, formats;
  } refused[] = {{"version2.fmt", 2, 1, 1, }, {"none.fmt", 1, 0, 0}, {"ten.fmt", 1, 10, 10}, {"short.fmt", 1, 3, 2}};
  for (const auto& c : refused) {
    boxes_.calls.clear();
    BookmarksSettings before;
    before.doc_fonts = 0;
    before.max_bookmark_level = 4;
    BookmarksSettings s = before;
    EXPECT_EQ(s.LoadFormatFile(write(c.name, c.version, c.count, c.formats, 'A').c_str()), 0) << c.name;
    ASSERT_EQ(boxes_.calls.size(), 1u) << c.name;
    EXPECT_EQ(boxes_.calls[0].id, static_cast<UINT>(IDS_FORMAT_FILE_BAD)) << c.name;
    EXPECT_EQ(s.max_bookmark_level, 4u) << c.name;
    EXPECT_EQ(std::memcmp(s.heading_formats, before.heading_formats, sizeof s.heading_formats), 0) << c.name;
  }
  boxes_.calls.clear();
  BookmarksSettings filled;
  filled.doc_fonts = 0;
  ASSERT_EQ(filled.LoadFormatFile(write("voll.fmt", 1, 1, 1, 'A').c_str()), 1);
  EXPECT_EQ(std::string(filled.heading_formats[0].lfFaceName), std::string(LF_FACESIZE - 1, 'A'));
  EXPECT_TRUE(boxes_.calls.empty());
}

// In the conversion window the tab offers the document's fonts; switching automatic bookmarks
// off drops the user's edits of automatic bookmarks (not the user's own) and converts again.
TEST_F(Bookmarks, SwitchingAutomaticBookmarksConvertsAgainWithoutTheirEdits) {
  {
    CPrinterKey key(kPrinter, 1);
    ASSERT_EQ(key.SetDword("AutoBookmarks", 1), 1);
    key.SetDword("BookmarkEachJob", 0);
    key.SetDword("MaxBookmarkLevel", 2);
    LOGFONTA formats[9] = {Format("DejaVu Sans", 120, 700), Format("DejaVu Sans", 100, 700)};
    ASSERT_EQ(key.SetBinary("HeadingFormats", formats, sizeof formats), 1);
  }
  QfJob job = HeadingJob();
  CPdfPropSheet sheet(kPrinter, 0);
  CPreviewBookmarks& marks = sheet.PreviewBookmarks();
  CBookmarkTreeCtrl* shown = nullptr;
  CBookmarksTab& tab = sheet.BookmarksPage();
  auto done = [&] {
    ConversionStatus status;
    return sheet.GetConversionStatus(&status) && status.State == ConversionDone && !sheet.GetThread()->IsRunning();
  };
  int starts = 0;
  std::size_t kept_before = 0;
  std::string shown_font, tree_after;
  int font_items = 0;
  Script script(&sheet, {
      [&] {
        shown = sheet.m_hWnd && done() ? marks.GetTree() : nullptr;
        return shown && shown->m_hWnd;
      },
      [&] {
        CBookmarkTreeCtrl& tree = *shown;
        Rename(tree, FindItem(tree, nullptr, "1.1 Ziel"), "1.1 Zweck");
        CBookmarkItem own = marks.GetShown()[0].item;
        own.Title = "Eigenes";
        own.Y = 0;
        own.Flags = kBookmarkAddedByUser;
        own.EnsureId();
        marks.AddBookmark(own, CPreviewBookmarks::kPageOrder);
        kept_before = marks.GetKept().size();
        marks.SetBookmarkEditing(0, 0);
        SendMessageA(sheet.m_hWnd, PSM_SETCURSEL, sheet.GetPageIndex(&tab), 0);
        return tab.m_hWnd && IsWindowVisible(tab.m_hWnd);
      },
      [&] {
        HWND page = tab.m_hWnd;
        // The document's heading fonts are offered for the level.
        font_items = static_cast<int>(SendMessageA(Item(page, CBookmarksTab::kFonts), CB_GETCOUNT, 0, 0));
        shown_font = Text(page, CBookmarksTab::kFonts);
        EXPECT_TRUE(Shown(page, CBookmarksTab::kDocFonts));
        EXPECT_FALSE(Shown(page, CBookmarksTab::kSize));
        EXPECT_TRUE(test::SaveWindowShot(sheet.m_hWnd, exchange_ + "\\bookmarks_tab_window.bmp"));
        starts = sheet.GetConversionStarts();
        SendMessageA(Item(page, CBookmarksTab::kAuto), BM_CLICK, 0, 0);
        return true;
      },
      [&] { return sheet.GetConversionStarts() > starts && done(); },
      [&] {
        tree_after = TreeText(*shown);
        PostMessageA(sheet.m_hWnd, WM_COMMAND, IDCANCEL, 0);
        return true;
      },
  });
  int result = 0, release = 0;
  sheet.OnEndDoc(&job, &result, &release);
  EXPECT_TRUE(script.Finished());
  EXPECT_EQ(kept_before, 2u);
  ASSERT_EQ(marks.GetKept().size(), 1u);
  EXPECT_EQ(marks.GetKept()[0].Title, "Eigenes");
  // Without automatic bookmarks the user's own bookmark is the outline.
  EXPECT_EQ(tree_after, "Eigenes\n");
  EXPECT_GE(font_items, 3);  // none, and the two heading fonts at least
  EXPECT_EQ(shown_font, "DejaVu Sans 12 pt bold");
}

// ---- the list behind the tree, without a conversion ----

class QuietHost : public CPreviewBookmarksHost {
 public:
  ~QuietHost() override;
  HWND GetConversionWindow() override { return nullptr; }
  void FinishConversionForBookmarks() override { ++finishes; }
  void StartConversionForBookmarks() override { ++starts; }
  void AllowConversions(int allowed) override { this->allowed = allowed; }
  int IsConversionRunning() override { return running; }
  void ScrollPageIntoView(int page) override { scrolled = page; }
  int finishes = 0, starts = 0, allowed = 1, running = 0, scrolled = -1;
};
QuietHost::~QuietHost() = default;

CBookmarkItem Mark(const char* title, int page, short y, int parent = -1, DWORD flags = 0) {
  CBookmarkItem b;
  b.Title = title;
  b.JobPath = "C:\\jobs\\a.qf";
  b.Page = b.OutputPage = page;
  b.Y = y;
  b.Parent = parent;
  b.Flags = flags;
  return b;
}

// A page bookmark goes after the last bookmark before its page, under that bookmark's parent;
// before every bookmark it goes first; a job's bookmark at the top of a page takes it as a child.
TEST_F(Bookmarks, PageBookmarksGoInPageOrder) {
  TreeWindow window;
  ASSERT_TRUE(window.Make());
  CBookmarkTreeCtrl& tree = window.tab.GetTree();
  struct Case {
    std::vector<CBookmarkItem> shown;
    CBookmarkItem added;
    std::string tree;
  };
  const Case cases[] = {
      {{Mark("Kapitel", 1, 50), Mark("Seite 2", 2, 80, 0), Mark("Seite 5", 5, 80)},
       Mark("Neu", 3, 0, -1, kBookmarkAddedByUser),
       "Kapitel\n  Seite 2\n  Neu\nSeite 5\n"},
      {{Mark("Seite 2", 2, 80), Mark("Seite 5", 5, 80)}, Mark("Neu", 1, 0, -1, kBookmarkAddedByUser),
       "Neu\nSeite 2\nSeite 5\n"},
      {{Mark("Bericht", 0, 0), Mark("Anhang", 4, 90)}, Mark("Neu", 2, 0, -1, kBookmarkAddedByUser),
       "Bericht\n  Neu\nAnhang\n"},
      {{Mark("Seite 2", 2, 80)}, Mark("Neu", 7, 0, -1, kBookmarkAddedByUser), "Seite 2\nNeu\n"},
  };
  for (const Case& c : cases) {
    QuietHost host;
    CPreviewBookmarks marks(&host);
    marks.SetTree(&tree);
    marks.ClearBookmarkTree(0);
    for (const CBookmarkItem& b : c.shown) EXPECT_GE(marks.AddBookmark(b, 0), 0);
    CBookmarkItem added = c.added;
    added.EnsureId();
    const int n = marks.AddBookmark(added, CPreviewBookmarks::kPageOrder);
    ASSERT_GE(n, 0);
    EXPECT_EQ(TreeText(tree), c.tree);
    // The user's own bookmark is kept, with the bookmarks it follows and goes under.
    ASSERT_EQ(marks.GetKept().size(), 1u);
    const CBookmarkItem& kept = marks.GetKept()[0];
    EXPECT_TRUE(kept.Flags & kBookmarkMoved);
    HTREEITEM item = marks.GetShown()[static_cast<std::size_t>(n)].tree;
    HTREEITEM parent = tree.GetNextItem(item, TVGN_PARENT), previous = tree.GetNextItem(item, TVGN_PREVIOUS);
    EXPECT_EQ(kept.ParentAnchor.JobPath.empty(), parent == nullptr);
    EXPECT_EQ(kept.PreviousAnchor.JobPath.empty(), previous == nullptr);
    if (previous) {
      EXPECT_EQ(kept.PreviousAnchor.Y, marks.GetShown()[static_cast<std::size_t>(tree.GetItemData(previous))].item.Y);
    }
    marks.SetTree(nullptr);
  }
}

// Deleting a bookmark with its children marks their kept entries deleted too; a selected
// bookmark shows its page; an inserted page moves the later references; switching automatic
// bookmarks drops the edits of automatic ones and keeps the user's own; a bookmark is not dragged
// onto itself or below itself, nor while the conversion runs.
TEST_F(Bookmarks, TheListFollowsTheTree) {
  TreeWindow window;
  ASSERT_TRUE(window.Make());
  CBookmarkTreeCtrl& tree = window.tab.GetTree();
  QuietHost host;
  CPreviewBookmarks marks(&host);
  marks.SetTree(&tree);
  marks.AddBookmark(Mark("A", 0, 40), 0);
  marks.AddBookmark(Mark("A1", 0, 90, 0), 0);
  marks.AddBookmark(Mark("A11", 1, 90, 1), 0);
  marks.AddBookmark(Mark("B", 2, 40), 0);
  CBookmarkItem own = Mark("Eigenes", 3, 0, -1, kBookmarkAddedByUser);
  own.EnsureId();
  marks.AddBookmark(own, CPreviewBookmarks::kPageOrder);
  ASSERT_EQ(TreeText(tree), "A\n  A1\n    A11\nB\nEigenes\n");

  // Dragging onto itself or its own child shows no marker and moves nothing.
  DragOnto(tree, FindItem(tree, nullptr, "A"), FindItem(tree, nullptr, "A1"));
  EXPECT_EQ(TreeText(tree), "A\n  A1\n    A11\nB\nEigenes\n");
  host.running = 1;
  DragOnto(tree, FindItem(tree, nullptr, "B"), FindItem(tree, nullptr, "A"));
  EXPECT_EQ(TreeText(tree), "A\n  A1\n    A11\nB\nEigenes\n");
  host.running = 0;
  EXPECT_EQ(host.finishes, 0);

  // A bookmark with children: cancelling the question deletes nothing.
  tree.SelectItem(FindItem(tree, nullptr, "A1"));
  {
    DialogAnswer answer("Delete Bookmark", IDCANCEL);
    SendKey(tree.m_hWnd, VK_DELETE);
    EXPECT_EQ(answer.Answered(), 1);
  }
  EXPECT_EQ(TreeText(tree), "A\n  A1\n    A11\nB\nEigenes\n");
  EXPECT_TRUE(marks.GetKept().size() == 1u && host.finishes == 0);
  // A deleted branch: the bookmark and those below it.
  {
    DialogAnswer answer("Delete Bookmark", IDOK);
    SendKey(tree.m_hWnd, VK_DELETE);
    EXPECT_EQ(answer.Answered(), 1);
  }
  EXPECT_EQ(TreeText(tree), "A\nB\nEigenes\n");
  EXPECT_EQ(host.allowed, 0);  // editing: conversions wait
  EXPECT_EQ(host.finishes, 1);
  int deleted = 0;
  for (const CBookmarkItem& k : marks.GetKept()) deleted += (k.Flags & kBookmarkDeleted) ? 1 : 0;
  EXPECT_EQ(deleted, 2);

  tree.SelectItem(FindItem(tree, nullptr, "B"));
  EXPECT_EQ(host.scrolled, 2);

  marks.ShiftPageRefs(2);
  EXPECT_EQ(marks.GetShown()[3].item.OutputPage, 3);  // B
  EXPECT_EQ(marks.GetShown()[0].item.OutputPage, 0);  // A
  for (const CBookmarkItem& k : marks.GetKept()) {
    if (k.Title == "Eigenes") {
      EXPECT_EQ(k.OutputPage, 4);
    }
  }
  marks.RemoveEditedKept();
  ASSERT_EQ(marks.GetKept().size(), 1u);
  EXPECT_EQ(marks.GetKept()[0].Title, "Eigenes");

  marks.SetBookmarkEditing(0, 1);
  EXPECT_EQ(host.allowed, 1);
  EXPECT_EQ(host.starts, 1);
  marks.OnStartConversion();
  EXPECT_EQ(TreeText(tree), "");
  EXPECT_TRUE(marks.GetShown().empty());

  // A bookmark the user adds to be named: editing begins (after the conversion) on its label.
  CBookmarkItem named = Mark("Seite 3", 3, 0, -1, kBookmarkAddedByUser);
  named.EnsureId();
  const int n = marks.AddBookmark(named, CPreviewBookmarks::kEdit | CPreviewBookmarks::kPageOrder |
                                             CPreviewBookmarks::kWaitToEdit);
  ASSERT_EQ(n, 0);
  EXPECT_EQ(host.finishes, 2);
  EXPECT_EQ(host.allowed, 0);
  HWND edit = reinterpret_cast<HWND>(tree.SendMessage(TVM_GETEDITCONTROL));
  ASSERT_NE(edit, nullptr);
  SetWindowTextA(edit, "Fazit");
  tree.SendMessage(TVM_ENDEDITLABELNOW, FALSE, 0);
  EXPECT_EQ(TreeText(tree), "Fazit\n");
  EXPECT_EQ(marks.GetShown()[0].item.Title, "Fazit");
  const int k = marks.FindKeptBookmark(marks.GetShown()[0].item);
  ASSERT_GE(k, 0);
  EXPECT_TRUE(marks.GetKept()[static_cast<std::size_t>(k)].Flags & kBookmarkMoved);
  marks.SetTree(nullptr);
}

// Deleting a bookmark but not its children: they join the end of the previous sibling's children,
// or take the bookmark's place at the start of its parent's list; the choice is kept.
TEST_F(Bookmarks, ADeletedBookmarksChildrenCanStay) {
  {
    CRegistryKey product;
    ASSERT_EQ(product.OpenProductKey(HKEY_CURRENT_USER, 1), 1);
    product.SetDword("DeleteChildBookmarks", 0);
  }
  TreeWindow window;
  ASSERT_TRUE(window.Make());
  CBookmarkTreeCtrl& tree = window.tab.GetTree();
  const struct {
    std::vector<CBookmarkItem> shown;
    const char* deleted;
    std::string tree;
  } cases[] = {
      {{Mark("P", 0, 10), Mark("C", 0, 20, 0), Mark("C1", 0, 30, 1), Mark("C2", 0, 40, 1), Mark("D", 0, 50, 0),
        Mark("Q", 1, 10)},
       "C",
       "P\n  C1\n  C2\n  D\nQ\n"},
      {{Mark("R", 0, 10), Mark("S", 0, 20, 0), Mark("S1", 0, 30, 1), Mark("T", 0, 40, 0), Mark("T1", 0, 50, 3)},
       "T",
       "R\n  S\n    S1\n    T1\n"},
  };
  for (const auto& c : cases) {
    QuietHost host;
    CPreviewBookmarks marks(&host);
    marks.SetTree(&tree);
    marks.ClearBookmarkTree(0);
    for (const CBookmarkItem& b : c.shown) marks.AddBookmark(b, 0);
    tree.SelectItem(FindItem(tree, nullptr, c.deleted));
    {
      DialogAnswer answer("Delete Bookmark", IDOK);
      SendKey(tree.m_hWnd, VK_DELETE);
      EXPECT_EQ(answer.Answered(), 1);
    }
    EXPECT_EQ(TreeText(tree), c.tree);
    // Only the deleted bookmark is marked deleted; its children are kept as moved.
    int deleted = 0, moved = 0;
    for (const CBookmarkItem& k : marks.GetKept()) {
      deleted += (k.Flags & kBookmarkDeleted) ? 1 : 0;
      moved += (k.Flags & kBookmarkMoved) ? 1 : 0;
    }
    EXPECT_EQ(deleted, 1);
    EXPECT_GE(moved, 1);
    marks.SetTree(nullptr);
  }
  CRegistryKey product;
  ASSERT_EQ(product.OpenProductKey(HKEY_CURRENT_USER, 0), 1);
  EXPECT_EQ(product.GetDword("DeleteChildBookmarks", 1), 0u);
}

}  // namespace
