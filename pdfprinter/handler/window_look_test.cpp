// Every window and dialog of the PDF printer as a user sees it, on the test display with the fonts
// the tests install: each dialog template of the resource library on its own, then the conversion
// window with each of its tabs (in the states that show their hidden controls) and the dialogs its
// buttons open. No caption may be cut in its control's own font, no two controls may lie over each
// other, no control may stick out of its parent; pictures are pictures; the title keeps the size
// of the finished PDF as the status bar does. Each window's picture stays in window_look.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>
#include <prsht.h>

#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "common/globals.h"
#include "common/packagefolders.h"
#include "common/registry.h"
#include "common/registry_tree.h"
#include "common/testdata/handler_log.h"
#include "common/testdata/msgbox_recorder.h"
#include "handler/pdf_propsheet.h"
#include "handler/pdf_thread.h"
#include "handler/testdata/window_script.h"
#include "jobfile/play_fixture.h"
#include "jobfile/reader_binding.h"
#include "qfx_ids.h"
#include "tests/fresh_folder.h"
#include "tests/layout_check.h"
#include "tests/temp_folder.h"
#include "tests/window_shot.h"

namespace {

const char kPrinter[] = "Quillforge Aussehen Test";
const std::string kPictures = "window_look";
const auto* const kFreshPictures = test::EmptiedBeforeTheTests(kPictures);

std::string FullPath(const std::string& path) {
  char full[MAX_PATH];
  GetFullPathNameA(path.c_str(), MAX_PATH, full, nullptr);
  return full;
}

std::string WindowText(HWND window) {
  char text[512] = {};
  GetWindowTextA(window, text, sizeof text);
  return text;
}

std::string Lines(const std::vector<std::string>& lines) {
  std::string all;
  for (const std::string& l : lines) all += "\n  " + l;
  return all;
}

void Pump() {
  for (int round = 0; round < 5; ++round) {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
    Sleep(10);
  }
}

// How many different colours an icon shows: a plain square shows two (its frame and its face).
size_t IconColours(HICON icon) {
  if (!icon) return 0;
  ICONINFO info{};
  if (!GetIconInfo(icon, &info)) return 0;
  BITMAP bm{};
  GetObjectA(info.hbmColor, sizeof bm, &bm);
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof bi.bmiHeader;
  bi.bmiHeader.biWidth = bm.bmWidth;
  bi.bmiHeader.biHeight = -bm.bmHeight;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  std::vector<DWORD> pixels(static_cast<size_t>(bm.bmWidth) * bm.bmHeight);
  HDC dc = GetDC(nullptr);
  GetDIBits(dc, info.hbmColor, 0, bm.bmHeight, pixels.data(), &bi, DIB_RGB_COLORS);
  ReleaseDC(nullptr, dc);
  DeleteObject(info.hbmColor);
  DeleteObject(info.hbmMask);
  std::set<DWORD> colours;
  for (DWORD p : pixels) colours.insert(p & 0xFFFFFF);
  return colours.size();
}

class WindowLook : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_EQ(InitCommonLibrary(GetModuleHandle(nullptr)), 1);
    SetQfReaderFolderForTests(TestProgramFolder().c_str());
  }
  static void TearDownTestSuite() {
    SetQfReaderFolderForTests(nullptr);
    FreeResourceDll();
  }
  void SetUp() override {
    ClearSettings();
    autosave_ = FullPath(folder_.path() + "\\autosave");
    CreateDirectoryA(autosave_.c_str(), nullptr);
    ASSERT_EQ(SetPrinterAutoSaveDir(kPrinter, autosave_.c_str()), 1);
    CPrinterKey key(kPrinter, 1);
    key.SetDword("AutoSave", 0);
  }
  void TearDown() override { ClearSettings(); }
  static void ClearSettings() {
    char path[MAX_PATH];
    DeleteRegistryTree(HKEY_CURRENT_USER, GetPrinterKeyPath(kPrinter, path));
  }
  QfJob Job(const std::string& title) {
    const std::string path = FullPath(folder_.path() + "\\" + title + ".qf");
    EXPECT_TRUE(play_fixture::WriteTitledJob(path, title));
    QfJob job{};
    job.action = 0;  // show the window
    job.end_value2 = 1;
    lstrcpynA(job.printer_name, kPrinter, sizeof job.printer_name);
    lstrcpynA(job.job_file, path.c_str(), sizeof job.job_file);
    return job;
  }

 public:
  // Looks at the window as it is now and leaves its picture under `name`.
  static void Look(HWND window, const std::string& name, const test::LayoutRules& rules = {}) {
    EXPECT_TRUE(test::SaveWindowShot(window, kPictures + "\\" + name + ".bmp")) << name;
    const std::vector<std::string> faults = test::LayoutFaults(window, rules);
    EXPECT_TRUE(faults.empty()) << name << ":" << Lines(faults);
  }


 protected:
  test::TempFolder folder_;
  std::string autosave_;
  MsgBoxRecorder boxes_;
};

// ---- the templates on their own ----

BOOL CALLBACK AddDialogId(HMODULE, LPCSTR, LPSTR name, LONG_PTR list) {
  if (IS_INTRESOURCE(name)) reinterpret_cast<std::vector<WORD>*>(list)->push_back(LOWORD(name));
  return TRUE;
}

std::vector<WORD> DialogIds(HMODULE module) {
  std::vector<WORD> ids;
  EnumResourceNamesA(module, MAKEINTRESOURCEA(5) /* RT_DIALOG */, AddDialogId, reinterpret_cast<LONG_PTR>(&ids));
  return ids;
}

INT_PTR CALLBACK PlainDialog(HWND, UINT message, WPARAM, LPARAM) { return message == WM_INITDIALOG; }

// Controls a template holds at one place for one of two states that never show together (the
// code shows one and hides the other): template, then the two control ids.
struct Alternative {
  WORD dialog;
  int first, second;
};
const Alternative kAlternatives[] = {
    // Document tab: "Fit visible content" for the fitting zooms, the own value for "Other".
    {IDD_QF_DOCINFO_TAB, 3186, 109}, {IDD_QF_DOCINFO_TAB, 3186, 3179}, {IDD_QF_DOCINFO_TAB, 3186, 3180},
    {IDD_QF_DOCINFO_TAB, 3186, 206},
};

// Fields whose label the code fills in: the prompt's text comes from the one who asks.
const Alternative kUnlabelled[] = {{IDD_QF_PROMPT, IDC_QF_PROMPT_EDIT, 0}};

TEST_F(WindowLook, EveryDialogTemplateOnItsOwn) {
  const HMODULE resources = CommonGlobals.ResourceModule;
  ASSERT_NE(resources, nullptr);
  const std::vector<WORD> ids = DialogIds(resources);
  ASSERT_GT(ids.size(), 20u);
  // Pages and other child templates are shown in a window of their own.
  const HWND host = CreateWindowExA(WS_EX_DLGMODALFRAME, WC_DIALOG, "Seite", WS_POPUP | WS_CAPTION | WS_VISIBLE, 0, 0,
                                    800, 700, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(host, nullptr);
  for (WORD id : ids) {
    SCOPED_TRACE(id);
    HRSRC found = FindResourceA(resources, MAKEINTRESOURCEA(id), MAKEINTRESOURCEA(5));
    const auto* tmpl = static_cast<const DLGTEMPLATE*>(LockResource(LoadResource(resources, found)));
    ASSERT_NE(tmpl, nullptr);
    // An extended template starts with its version 1 and the signature 0xFFFF.
    const auto* words = reinterpret_cast<const WORD*>(tmpl);
    const DWORD style = words[0] == 1 && words[1] == 0xFFFF ? reinterpret_cast<const DWORD*>(tmpl)[3] : tmpl->style;
    const bool child = (style & WS_CHILD) != 0;
    HWND dialog = CreateDialogIndirectParamA(resources, tmpl, child ? host : nullptr, PlainDialog, 0);
    ASSERT_NE(dialog, nullptr);
    if (child) SetWindowPos(dialog, nullptr, 10, 10, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    ShowWindow(dialog, SW_SHOW);
    Pump();
    test::LayoutRules rules;
    for (const Alternative& a : kAlternatives)
      if (a.dialog == id) rules.overlaps.emplace_back(GetDlgItem(dialog, a.first), GetDlgItem(dialog, a.second));
    for (const Alternative& a : kUnlabelled)
      if (a.dialog == id) rules.unlabelled.push_back(GetDlgItem(dialog, a.first));
    Look(child ? host : dialog, "template_" + std::to_string(id), rules);
    DestroyWindow(dialog);
  }
  DestroyWindow(host);
}

// ---- the conversion window ----

// Checks a box of a page as a click does.
void Tick(HWND page, int id) {
  CheckDlgButton(page, id, BST_CHECKED);
  SendMessageA(page, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(page, id)));
}

// A dialog that a button of the window opened: a visible dialog box of this thread other than the
// window itself.
struct DialogSearch {
  HWND window, found;
};
BOOL CALLBACK FindOpenDialog(HWND w, LPARAM p) {
  auto* s = reinterpret_cast<DialogSearch*>(p);
  char name[32] = {};
  GetClassNameA(w, name, sizeof name);
  if (w != s->window && IsWindowVisible(w) && std::string(name) == "#32770") s->found = w;
  return s->found == nullptr;
}
HWND OpenDialog(HWND window) {
  DialogSearch search{window, nullptr};
  EnumThreadWindows(GetCurrentThreadId(), FindOpenDialog, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// The tab control's pages by the captions the window gives them.
int TabIndex(HWND sheet, const char* caption) {
  HWND tabs = PropSheet_GetTabControl(sheet);
  const int count = TabCtrl_GetItemCount(tabs);
  for (int i = 0; i < count; ++i) {
    char text[64] = {};
    TCITEMA item{};
    item.mask = TCIF_TEXT;
    item.pszText = text;
    item.cchTextMax = sizeof text;
    SendMessageA(tabs, TCM_GETITEMA, i, reinterpret_cast<LPARAM>(&item));
    if (std::string(text) == caption) return i;
  }
  return -1;
}

// Clicks a button that opens a dialog, once no other dialog is open.
bool Open(HWND window, int button, const char* name) {
  if (OpenDialog(GetAncestor(window, GA_ROOT))) return false;
  SCOPED_TRACE(name);
  EXPECT_NE(GetDlgItem(window, button), nullptr);
  PostMessageA(window, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(window, button)));
  return true;
}

// Looks at the dialog the window opened and cancels it. The Print dialog's collation picture is a
// picture, not a plain square.
bool LookAtDialog(HWND window, const std::string& name) {
  HWND dialog = OpenDialog(window);
  if (!dialog) return false;
  Pump();
  WindowLook::Look(dialog, name);
  if (name == "dialog_print") {
    EXPECT_GT(IconColours(reinterpret_cast<HICON>(SendDlgItemMessageA(dialog, 214, STM_GETICON, 0, 0))), 3u);
  }
  PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
  return true;
}

TEST_F(WindowLook, TheConversionWindowWithEachTab) {
  CPdfPropSheet sheet(kPrinter, 0);
  QfJob job = Job("Aussehen");
  bool looked = false;
  windowtest::Script script(&sheet, {
      [&] {
        if (!sheet.m_hWnd || !IsWindowVisible(sheet.m_hWnd)) return false;
        ConversionStatus status;
        return sheet.GetConversionStatus(&status) && status.State == ConversionDone && !sheet.GetThread()->IsRunning();
      },
      [&] {
        const HWND w = sheet.m_hWnd;
        // The finished PDF's size stays in the title when the window is left and entered again.
        sheet.RefreshStatus();
        const std::string done = WindowText(w);
        EXPECT_NE(done.find(" KB"), std::string::npos) << done;
        SendMessageA(w, WM_ACTIVATE, WA_INACTIVE, 0);
        SendMessageA(w, WM_ACTIVATE, WA_ACTIVE, 0);
        EXPECT_EQ(WindowText(w), done);

        struct Tab {
          const char* caption;
          const char* picture;
          std::function<void()> state;  // brings the tab into a state that shows more of it
        };
        const Tab tabs[] = {
            {"Preview", "window_preview", {}},
            {"Fonts", "window_fonts", {}},
            {"Document", "window_document", {}},
            {"Document", "window_document_own_zoom",
             [&] {
               HWND page = sheet.DocInfoPage().m_hWnd;
               SendDlgItemMessageA(page, 3167, CB_SETCURSEL, 12, 0);
               SendMessageA(page, WM_COMMAND, MAKEWPARAM(3167, CBN_SELCHANGE), reinterpret_cast<LPARAM>(GetDlgItem(page, 3167)));
             }},
            {"Security", "window_security", {}},
            {"Security", "window_security_encrypted",
             [&] {
               for (int id : {3016, 3018}) Tick(sheet.SecurityPage().m_hWnd, id);
             }},
            {"Links", "window_links", {}},
            {"Links", "window_links_colored",
             [&] {
               for (int id : {3032, 3152}) Tick(sheet.LinksPage().m_hWnd, id);
             }},
            {"Bookmarks", "window_bookmarks", {}},
            {"Bookmarks", "window_bookmarks_headings",
             [&] {
               for (int id : {CBookmarksTab::kAuto, CBookmarksTab::kEachJob, CBookmarksTab::kFromText})
                 Tick(sheet.BookmarksPage().m_hWnd, id);
             }},
            {"Settings", "window_settings", {}},
            {"About", "window_about", {}},
        };
        for (const Tab& t : tabs) {
          SCOPED_TRACE(t.picture);
          const int index = TabIndex(w, t.caption);
          EXPECT_GE(index, 0) << t.caption;
          PropSheet_SetCurSel(w, nullptr, index);
          Pump();
          if (t.state) t.state();
          Pump();
          Look(w, t.picture);
        }
        // The About tab's picture is the program's icon, not a plain square.
        HWND about = PropSheet_GetCurrentPageHwnd(w);
        EXPECT_GT(IconColours(reinterpret_cast<HICON>(SendDlgItemMessageA(about, IDC_QF_ABOUT_PICTURE, STM_GETICON, 0, 0))),
                  3u);
        looked = true;
        return true;
      },
      // The dialogs of the button bar and the Settings tab, each looked at and cancelled.
      [&] { return Open(sheet.m_hWnd, 155, "dialog_print"); },
      [&] { return LookAtDialog(sheet.m_hWnd, "dialog_print"); },
      [&] {
        PropSheet_SetCurSel(sheet.m_hWnd, nullptr, TabIndex(sheet.m_hWnd, "Settings"));
        return Open(sheet.SettingsPage().m_hWnd, IDC_QF_FOLDERS, "dialog_folders");
      },
      [&] { return LookAtDialog(sheet.m_hWnd, "dialog_folders"); },
      [&] { return Open(sheet.SettingsPage().m_hWnd, IDC_QF_NEW_PRINTER, "dialog_new_printer"); },
      [&] { return LookAtDialog(sheet.m_hWnd, "dialog_new_printer"); },
      [&] { return Open(sheet.SettingsPage().m_hWnd, IDC_QF_EMAIL, "dialog_email"); },
      [&] { return LookAtDialog(sheet.m_hWnd, "dialog_email"); },
      [&] {
        if (OpenDialog(sheet.m_hWnd)) return false;
        PostMessageA(sheet.m_hWnd, WM_COMMAND, IDCANCEL, 0);
        return true;
      },
  });
  int result = 0, release = 0;
  sheet.OnEndDoc(&job, &result, &release);
  EXPECT_TRUE(script.Finished());
  EXPECT_TRUE(looked);
}

// The display's client area as it is on the screen, one 0x00RRGGBB value a pixel, row by row.
std::vector<DWORD> DisplayPixels(HWND window) {
  RECT client{};
  GetClientRect(window, &client);
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof bi.bmiHeader;
  bi.bmiHeader.biWidth = client.right;
  bi.bmiHeader.biHeight = -client.bottom;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  std::vector<DWORD> pixels(static_cast<size_t>(client.right) * client.bottom);
  HDC dc = GetDC(window);
  HDC memory = CreateCompatibleDC(dc);
  void* bits = nullptr;
  HBITMAP picture = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (memory && picture) {
    HGDIOBJ old = SelectObject(memory, picture);
    BitBlt(memory, 0, 0, client.right, client.bottom, dc, 0, 0, SRCCOPY);
    GdiFlush();
    std::memcpy(pixels.data(), bits, pixels.size() * sizeof(DWORD));
    SelectObject(memory, old);
  }
  if (picture) DeleteObject(picture);
  if (memory) DeleteDC(memory);
  ReleaseDC(window, dc);
  return pixels;
}

// What a page deleted in the preview leaves behind: with fewer pages the display shows another
// page, in another place when the scroll bar goes with the last pages. Around the page's printable
// area the display as the deletion left it must be what it shows when it is drawn anew: no edge,
// corner or focus frame of a page shown before, also not a few pixels beside the page shown.
// The pages are deleted as a user deletes them: the first by its key, the last one shown at the
// end of the scroll range by its key, and one in a zoomed view by the page menu's command.
TEST_F(WindowLook, APageDeletedInThePreviewLeavesNothingBehind) {
  enum class Way { kFirstByKey, kLastByKey, kZoomedByMenu };
  for (Way way : {Way::kFirstByKey, Way::kLastByKey, Way::kZoomedByMenu}) {
    const int n = static_cast<int>(way);
    SCOPED_TRACE(n);
    CPdfPropSheet sheet(kPrinter, 0);
    QfJob job = Job("Entfernen" + std::to_string(n));
    int deleted = 0;
    std::vector<DWORD> left;
    auto display = [&]() -> CPageDisplayEx& { return sheet.PreviewTab().Display(); };
    windowtest::Script script(&sheet, {
        [&] {
          if (!sheet.m_hWnd || !IsWindowVisible(sheet.m_hWnd)) return false;
          CPageDisplayEx& d = display();
          if (!d.m_hWnd || !d.IsSettled()) return false;
          // No tool tip of the display over the pictures taken.
          RECT window{};
          GetWindowRect(sheet.m_hWnd, &window);
          SetCursorPos(window.right + 5, window.bottom + 5);
          if (deleted == 2 || d.GetPageCount() <= 1) return true;
          ::SetFocus(d.m_hWnd);
          PageRef page;
          if (way == Way::kFirstByKey) {
            EXPECT_TRUE(d.ResolvePage(0, 0, &page));
          } else {
            EXPECT_TRUE(d.ResolvePage(d.GetPageCount() - 1, 0, &page));
            d.EnsurePageVisible(page);
          }
          d.Selection().Click(page, FALSE, FALSE);
          if (way == Way::kZoomedByMenu) {
            d.SetZoom(d.PageIndex(page, 0), 200, nullptr);
            d.OnMenuCommand(d.m_hWnd, 0, 0, CPageDisplayEx::kCmdDelete);
          } else {
            d.SendMessage(WM_KEYDOWN, VK_DELETE, 1);
          }
          ++deleted;
          return false;  // again, once the display has settled
        },
        [&] {
          CPageDisplayEx& d = display();
          if (!d.IsSettled()) return false;
          Pump();
          if (!d.IsSettled()) return false;
          EXPECT_EQ(deleted, 2);
          EXPECT_TRUE(test::SaveWindowShot(sheet.m_hWnd, kPictures + "\\window_preview_deleted_" + std::to_string(n) +
                                                             ".bmp"));
          left = DisplayPixels(d.m_hWnd);
          InvalidateRect(d.m_hWnd, nullptr, TRUE);
          return true;
        },
        [&] {
          CPageDisplayEx& d = display();
          if (GetUpdateRect(d.m_hWnd, nullptr, FALSE) || !d.IsSettled()) return false;
          Pump();
          if (!d.IsSettled()) return false;
          const std::vector<DWORD> anew = DisplayPixels(d.m_hWnd);
          EXPECT_EQ(left.size(), anew.size());
          if (left.size() != anew.size()) left.assign(anew.size(), 0);
          // Outside the page's printable area, where the selection frames are drawn over the page.
          RECT client{};
          GetClientRect(d.m_hWnd, &client);
          const RECT slot = d.GetSlotRect();
          int stray = 0;
          POINT first{-1, -1};
          for (size_t i = 0; i < left.size(); ++i) {
            const POINT p{static_cast<LONG>(i % client.right), static_cast<LONG>(i / client.right)};
            if (!PtInRect(&slot, p) && (left[i] & 0xFFFFFF) != (anew[i] & 0xFFFFFF) && !stray++) first = p;
          }
          EXPECT_EQ(stray, 0) << "pixels the deletion left that a new drawing does not show, the first at "
                              << first.x << "," << first.y;
          if (stray)
            test::SaveWindowShot(sheet.m_hWnd, kPictures + "\\window_preview_redrawn_" + std::to_string(n) + ".bmp");
          PostMessageA(sheet.m_hWnd, WM_COMMAND, IDCANCEL, 0);
          return true;
        },
    });
    int result = 0, release = 0;
    sheet.OnEndDoc(&job, &result, &release);
    EXPECT_TRUE(script.Finished());
  }
}

}  // namespace
