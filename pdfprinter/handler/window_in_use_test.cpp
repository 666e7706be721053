// The conversion window as its users work in it, driven under Xvfb by real keys and clicks and by
// its own messages: Enter in a text box, on the page display and in the jobs list leaves the
// window open, and ends the edit in the bookmark label editor; the jobs list's menu shows every
// command of the row clicked; adding a bookmark brings the bookmarks mini tab forward; a bookmark
// whose page is deleted is left out of the PDF; the dialogs open centred on the window and give it
// the activation back; the window shows only once it is laid out, follows its page display and
// keeps its rebar bands; a new PDF level converts again at once. The PDFs with their outlines and
// the screenshots of the menus and dialogs stay in window_in_use for the host check.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "classlib/tooltip.h"
#include "codec/report.h"
#include "common/globals.h"
#include "common/identity.h"
#include "common/packagefolders.h"
#include "common/registry_tree.h"
#include "common/registry.h"
#include "common/testdata/handler_log.h"
#include "common/testdata/mail_client.h"
#include "common/testdata/msgbox_recorder.h"
#include "handler/bookmarks/preview_bookmarks.h"
#include "handler/pdf_propsheet.h"
#include "handler/pdf_test_util.h"
#include "handler/pdf_thread.h"
#include "handler/testdata/window_fixture.h"
#include "handler/testdata/window_script.h"
#include "jobfile/play_fixture.h"
#include "jobfile/reader_binding.h"
#include "tabs_settings_ids.h"
#include "tests/eingabe.h"
#include "tests/fresh_folder.h"
#include "tests/temp_folder.h"
#include "tests/window_shot.h"

namespace {

using windowtest::FullPath;
using windowtest::WindowText;

const char kPrinter[] = "Quillforge Arbeit Test";
const std::string kExchange = "window_in_use";
const auto* const kFreshExchange = test::EmptiedBeforeTheTests(kExchange);
// Where the window stands unless a test says otherwise: a place of its own, well inside the
// screen, so that a dialog centred on it is not centred on the screen as well.
const RECT kWindowRect = {60, 40, 900, 660};
constexpr int kTitleEdit = 295;  // the Document tab's title

using windowtest::Script;

std::string ClassOf(HWND window) {
  char name[64] = {};
  GetClassNameA(window, name, sizeof name);
  return name;
}

// Types the text as keys of the keyboard layout in use.
void Type(const std::string& text) {
  for (char c : text) {
    const SHORT key = VkKeyScanA(c);
    test::key_press(static_cast<WORD>(LOBYTE(key)), (HIBYTE(key) & 1) ? VK_SHIFT : 0);
  }
}

void RightClick(HWND window, POINT client) {
  test::pointer_to(test::to_screen(window, client));
  test::send_input(MOUSEEVENTF_RIGHTDOWN);
  test::send_input(MOUSEEVENTF_RIGHTUP);
}

// The popup menu this thread shows, with the texts of its items.
HWND ShownMenu() {
  HWND menu = FindWindowA("#32768", nullptr);
  return menu && IsWindowVisible(menu) && GetWindowThreadProcessId(menu, nullptr) == GetCurrentThreadId() ? menu
                                                                                                           : nullptr;
}
std::vector<std::string> MenuItems(HWND menu_window) {
  constexpr UINT kGetMenu = 0x01E1;  // MN_GETHMENU
  HMENU menu = reinterpret_cast<HMENU>(SendMessageA(menu_window, kGetMenu, 0, 0));
  std::vector<std::string> items;
  for (int i = 0; menu && i < GetMenuItemCount(menu); ++i) {
    char text[128] = {};
    GetMenuStringA(menu, static_cast<UINT>(i), text, sizeof text, MF_BYPOSITION);
    items.push_back(text);
  }
  return items;
}

// The visible dialog of this thread that the window owns.
struct DialogSearch {
  HWND owner, found;
};
BOOL CALLBACK FindOwnedDialog(HWND w, LPARAM p) {
  auto* s = reinterpret_cast<DialogSearch*>(p);
  if (IsWindowVisible(w) && ClassOf(w) == "#32770" && GetWindow(w, GW_OWNER) == s->owner) s->found = w;
  return s->found == nullptr ? TRUE : FALSE;
}
HWND OwnedDialog(HWND owner) {
  DialogSearch search{owner, nullptr};
  EnumThreadWindows(GetCurrentThreadId(), FindOwnedDialog, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

POINT Centre(HWND window) {
  RECT r = {};
  GetWindowRect(window, &r);
  return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

// A window of another program (the one that printed) behind the conversion window: it lives on a
// thread of its own, as another program's window would, so that only the system decides whether
// it comes to the front.
class OtherProgram {
 public:
  OtherProgram() {
    ready_ = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    thread_ = CreateThread(nullptr, 0, Run, this, 0, &thread_id_);
    WaitForSingleObject(ready_, 30000);
  }
  ~OtherProgram() {
    PostThreadMessageA(thread_id_, WM_QUIT, 0, 0);
    WaitForSingleObject(thread_, 30000);
    CloseHandle(thread_);
    CloseHandle(ready_);
  }
  OtherProgram(const OtherProgram&) = delete;
  OtherProgram& operator=(const OtherProgram&) = delete;
  HWND window() const { return window_; }

 private:
  static DWORD WINAPI Run(void* p) {
    auto* self = static_cast<OtherProgram*>(p);
    self->window_ = CreateWindowExA(0, "STATIC", "Etiketten", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 1000, 800,
                                    nullptr, nullptr, nullptr, nullptr);
    SetEvent(self->ready_);
    MSG msg;
    while (GetMessageA(&msg, nullptr, 0, 0) > 0) DispatchMessageA(&msg);
    DestroyWindow(self->window_);
    return 0;
  }
  HANDLE ready_ = nullptr, thread_ = nullptr;
  DWORD thread_id_ = 0;
  HWND window_ = nullptr;
};

class WindowInUse : public windowtest::WindowFixture {
 protected:
  static void SetUpTestSuite() { SetUpWindowSuite(kExchange); }
  void SetUp() override {
    SetUpPrinter(kPrinter);
    SetDword("AutoSave", 0);
    SetWindowRect(kWindowRect);
  }
  void TearDown() override { ClearPrinterKey(kPrinter); }
  static void SetDword(const char* name, DWORD value) {
    CPrinterKey key(kPrinter, 1);
    ASSERT_EQ(key.SetDword(name, value), 1);
  }
  static void SetWindowRect(const RECT& r) {
    CPrinterKey key(kPrinter, 1);
    ASSERT_EQ(key.SetBinary("WindowRect", &r, sizeof r), 1);
  }
  QfJob Job(const std::string& title) {
    const std::string path = JobPath(title);
    EXPECT_TRUE(play_fixture::WriteTitledJob(path, title));
    return ShownJob(kPrinter, path);
  }
  // The window is up, its PDF finished and shown in the title, its display drawn.
  static bool Ready(CPdfPropSheet& sheet) {
    ConversionStatus status;
    return sheet.m_hWnd && IsWindowVisible(sheet.m_hWnd) && sheet.GetConversionStatus(&status) &&
           status.State == ConversionDone && !sheet.GetThread()->IsRunning() &&
           WindowText(sheet.m_hWnd).find(" pages, ") != std::string::npos &&
           sheet.PreviewTab().Display().IsSettled();
  }
  // A conversion started after `starts` others has finished.
  static std::string WhyNotReady(CPdfPropSheet& sheet) {
    ConversionStatus status;
    const int have = sheet.GetConversionStatus(&status);
    return "window " + std::to_string(sheet.m_hWnd != nullptr) + " status " + std::to_string(have) + " state " +
           std::to_string(status.State) + " title " + WindowText(sheet.m_hWnd) + " settled " +
           std::to_string(sheet.PreviewTab().Display().IsSettled()) + " redrawing " +
           std::to_string(sheet.PreviewTab().Display().IsRedrawing());
  }
  static bool Converted(CPdfPropSheet& sheet, int starts) { return sheet.GetConversionStarts() > starts && Ready(sheet); }
  // The sheet still runs: its window is shown with a page.
  static bool Open(CPdfPropSheet& sheet) {
    return sheet.m_hWnd && IsWindowVisible(sheet.m_hWnd) && PropSheet_GetCurrentPageHwnd(sheet.m_hWnd) != nullptr;
  }
  static bool InFront(HWND window) {
    if (GetForegroundWindow() != window) SetForegroundWindow(window);
    return GetForegroundWindow() == window;
  }
  // The window's PDF as NAME.pdf with the outline it must have (NAME.outline) for the host check.
  static void Keep(CPdfPropSheet& sheet, const std::string& name, const std::vector<pdftest::OutlineLine>& outline) {
    const std::string pdf = exchange_ + "\\" + name + ".pdf";
    EXPECT_TRUE(CopyFileA(sheet.GetOutputFile().c_str(), pdf.c_str(), FALSE)) << name;
    EXPECT_TRUE(pdftest::WriteOutlineExpectation(pdf, outline)) << name;
  }
  static std::string TreeText(CBookmarkTreeCtrl* tree) {
    std::string text;
    if (!tree) return text;
    for (HTREEITEM item = tree->GetNextItem(nullptr, TVGN_ROOT); item; item = tree->GetNextItem(item, TVGN_NEXT))
      text += tree->GetItemText(item) + "\n";
    return text;
  }
  static HWND LabelEditor(CBookmarkTreeCtrl* tree) {
    return tree ? reinterpret_cast<HWND>(tree->SendMessage(TVM_GETEDITCONTROL)) : nullptr;
  }
};

// Enter does only what the control with the focus does with it: in the Document tab's title it
// changes nothing (and Tab then goes on to the next control), on the page display and in the jobs list nothing either, and the window stays
// open every time (the sheet's OK button is hidden and never pressed). Ctrl+B on the display while
// the jobs mini tab is in front brings the bookmarks mini tab forward with the new bookmark's label
// editor, where the typed label and Enter end the edit.
TEST_F(WindowInUse, EnterDoesOnlyWhatTheControlWithTheFocusDoes) {
  CPdfPropSheet sheet(kPrinter, 0);
  QfJob job = Job("Preisliste");
  CPreviewDisplay& display = sheet.PreviewTab().Display();
  CQfsPreviewMiniPropertySheet& mini = sheet.PreviewTab().MiniSheet();
  CJobsListCtrl& jobs = mini.JobsTab().List();
  HWND title = nullptr;
  CBookmarkTreeCtrl* tree = nullptr;
  std::string tree_text;
  Script script(&sheet, {
      [&] {
        if (!Ready(sheet) || !InFront(sheet.m_hWnd)) return false;
        sheet.SetActivePage(sheet.GetPageIndex(&sheet.DocInfoPage()));
        title = GetDlgItem(sheet.DocInfoPage().m_hWnd, kTitleEdit);
        SetWindowTextA(title, "");
        SetFocus(title);
        // The 2 after Enter shows when Enter has been taken.
        Type("Preise");
        test::key_press(VK_RETURN);
        Type("2");
        return true;
      },
      [&] {
        if (WindowText(title) != "Preise2") return false;
        EXPECT_TRUE(Open(sheet));
        test::key_press(VK_TAB);
        return true;
      },
      [&] {
        // Tab goes on to the next control the user can reach, never to the hidden OK button.
        const HWND focus = GetFocus();
        if (focus == title) return false;
        EXPECT_TRUE(focus && IsWindowVisible(focus) && IsWindowEnabled(focus));
        EXPECT_NE(focus, GetDlgItem(sheet.m_hWnd, IDOK));
        EXPECT_TRUE(Open(sheet));
        sheet.SetActivePage(0);
        SetFocus(display.m_hWnd);
        test::key_press(VK_HOME);
        test::key_press(VK_RETURN);
        test::key_press(VK_END);
        return true;
      },
      [&] {
        if (display.GetCurrentSheet() != display.GetPageCount() - 1) return false;
        EXPECT_TRUE(Open(sheet));
        EXPECT_EQ(mini.GetCurrentPage(), &mini.JobsTab());
        jobs.SelectItem(0);
        SetFocus(jobs.m_hWnd);
        test::key_press(VK_RETURN);
        test::key_press(VK_F2);  // renaming starts once Enter has been taken
        return true;
      },
      [&] {
        HWND edit = reinterpret_cast<HWND>(jobs.SendMessage(LVM_GETEDITCONTROL));
        if (!edit) return false;
        EXPECT_TRUE(Open(sheet));
        test::key_press(VK_ESCAPE);
        return true;
      },
      [&] {
        if (jobs.SendMessage(LVM_GETEDITCONTROL)) return false;
        EXPECT_EQ(mini.GetCurrentPage(), &mini.JobsTab());
        SetFocus(display.m_hWnd);
        test::key_press('B', VK_CONTROL);
        return true;
      },
      [&] {
        tree = sheet.PreviewBookmarks().GetTree();
        HWND editor = LabelEditor(tree);
        if (!editor) return false;
        // The editor is where the user sees it: its mini tab is in front.
        EXPECT_NE(mini.GetCurrentPage(), &mini.JobsTab());
        EXPECT_TRUE(IsWindowVisible(editor));
        Shot(sheet.m_hWnd, "bookmark_label_editor");
        Type("Kapitel");
        test::key_press(VK_RETURN);
        return true;
      },
      [&] {
        if (LabelEditor(tree)) return false;
        tree_text = TreeText(tree);
        EXPECT_TRUE(Open(sheet));
        PostMessageA(sheet.m_hWnd, WM_COMMAND, IDCANCEL, 0);
        return true;
      },
  }, [&] {
    HWND focus = GetFocus();
    ADD_FAILURE() << "focus " << ClassOf(focus) << " id " << GetDlgCtrlID(focus) << " selected "
                  << jobs.GetNextItem(-1, LVNI_SELECTED) << " style " << std::hex << jobs.GetStyle()
                  << " foreground " << (GetForegroundWindow() == sheet.m_hWnd);
  });
  int result = 0, release = 0;
  sheet.OnEndDoc(&job, &result, &release);
  EXPECT_TRUE(script.Finished());
  EXPECT_EQ(tree_text, "Kapitel\n");
  EXPECT_EQ(sheet.DocInfoTab().title, "Preise2");
  // Closed while its bookmark was being edited, the window leaves conversions to the next one.
  CPdfPropSheet next(kPrinter, 0);
  QfJob next_job = Job("Nachtrag");
  ASSERT_EQ(next.AddJob(next_job.job_file, 0), 1);
  EXPECT_EQ(next.StartConversion(), 1);
  EXPECT_EQ(next.GetConversionStarts(), 1);
  next.StopConversion(1);
  EXPECT_TRUE(boxes_.calls.empty());
}

// A right click on a row of the jobs list shows every command of that row: rename, delete, the
// moves the row allows, undelete for a job with deleted pages, undelete all while anything is
// deleted, and the job information; the keys the menu names work.
TEST_F(WindowInUse, TheJobsListsMenuShowsEveryCommandOfTheRowAndItsKeysWork) {
  CPdfPropSheet sheet(kPrinter, 0);
  QfJob first = Job("Rechnung"), second = Job("Lieferschein");
  CPreviewDisplay& display = sheet.PreviewTab().Display();
  CJobsListCtrl& jobs = sheet.PreviewTab().MiniSheet().JobsTab().List();
  int starts = 0;
  std::vector<std::string> menus[2];
  auto click_row = [&](int row) {
    RECT r = {};
    r.left = LVIR_LABEL;
    jobs.SendMessage(LVM_GETITEMRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&r));
    RightClick(jobs.m_hWnd, POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
  };
  std::vector<std::function<bool()>> steps = {
      [&] {
        if (!sheet.m_hWnd || !IsWindowVisible(sheet.m_hWnd)) return false;
        int result = 0, release = 1;
        sheet.OnEndDoc(&second, &result, &release);
        starts = sheet.GetConversionStarts();
        return true;
      },
      [&] {
        if (!Converted(sheet, starts) || !InFront(sheet.m_hWnd)) return false;
        // The first job's first page goes: Delete on the display.
        SetFocus(display.m_hWnd);
        starts = sheet.GetConversionStarts();
        test::key_press(VK_HOME);
        test::key_press(VK_DELETE);
        return true;
      },
  };
  // A right click on each row, its menu read and shown, then Escape.
  const char* const shots[2] = {"jobs_menu_first_row", "jobs_menu_last_row"};
  for (int row = 0; row < 2; ++row) {
    steps.push_back([&, row] {
      if (ShownMenu() || !Converted(sheet, starts) || jobs.GetItemCount() != 2) return false;
      click_row(row);
      return true;
    });
    steps.push_back([&, row] {
      HWND menu = ShownMenu();
      if (!menu) return false;
      menus[row] = MenuItems(menu);
      Shot(sheet.m_hWnd, shots[row]);
      test::key_press(VK_ESCAPE);
      return true;
    });
  }
  steps.push_back([&] {
    if (ShownMenu()) return false;
    // Ctrl+Down moves the first job down, as its menu says.
    jobs.SelectItem(0);
    SetFocus(jobs.m_hWnd);
    test::key_press(VK_DOWN, VK_CONTROL);
    return true;
  });
  steps.push_back([&] {
    if (std::string(jobs.GetItemText(0, 0).c_str()) != "Lieferschein") return false;
    PostMessageA(sheet.m_hWnd, WM_COMMAND, IDCANCEL, 0);
    return true;
  });
  Script script(&sheet, steps);
  int result = 0, release = 0;
  sheet.OnEndDoc(&first, &result, &release);
  EXPECT_TRUE(script.Finished());
  const std::vector<std::string> first_row = {"Rename\tF2",   "Delete job\tDel", "Move down\tCtrl-Down",
                                              "Undelete job", "Undelete all",    "Job information..."};
  const std::vector<std::string> last_row = {"Rename\tF2", "Delete job\tDel", "Move up\tCtrl-Up", "Undelete all",
                                             "Job information..."};
  EXPECT_EQ(menus[0], first_row);
  EXPECT_EQ(menus[1], last_row);
}

// Two bookmarks added on the display (pages 2 and 3) go to their pages; once page 2 is deleted
// its bookmark is left out of the tree and of the PDF, and the other one goes to where its page
// is now; undeleted, the page brings its bookmark back. mutool and qpdf read the outlines.
TEST_F(WindowInUse, ABookmarkOfADeletedPageIsLeftOutOfThePdf) {
  CPdfPropSheet sheet(kPrinter, 0);
  QfJob job = Job("Handbuch");
  CPreviewDisplay& display = sheet.PreviewTab().Display();
  CBookmarkTreeCtrl* tree = nullptr;
  int starts = 0;
  std::string trees[3];
  auto add_bookmark = [&](WORD key_to_page) {
    SetFocus(display.m_hWnd);
    test::key_press(key_to_page);
    test::key_press('B', VK_CONTROL);
  };
  Script script(&sheet, {
      [&] {
        if (!Ready(sheet) || !InFront(sheet.m_hWnd)) return false;
        EXPECT_EQ(display.GetPageCount(), 3);
        SetFocus(display.m_hWnd);
        test::key_press(VK_HOME);
        add_bookmark(VK_DOWN);
        return true;
      },
      [&] {
        tree = sheet.PreviewBookmarks().GetTree();
        if (!LabelEditor(tree)) return false;
        Type("Zweite");
        test::key_press(VK_RETURN);
        return true;
      },
      [&] {
        if (LabelEditor(tree) || TreeText(tree) != "Zweite\n") return false;
        add_bookmark(VK_DOWN);
        return true;
      },
      [&] {
        if (!LabelEditor(tree)) return false;
        Type("Dritte");
        test::key_press(VK_RETURN);
        return true;
      },
      [&] {
        if (LabelEditor(tree) || TreeText(tree) != "Zweite\nDritte\n") return false;
        // Leaving the Preview tab ends the bookmark editing: the PDF is made with them.
        starts = sheet.GetConversionStarts();
        sheet.SetActivePage(1);
        sheet.SetActivePage(0);
        return true;
      },
      [&] {
        if (!Converted(sheet, starts)) return false;
        trees[0] = TreeText(sheet.PreviewBookmarks().GetTree());
        Keep(sheet, "bookmarks_of_pages_2_and_3", {{0, 2, false, L"Zweite"}, {0, 3, false, L"Dritte"}});
        starts = sheet.GetConversionStarts();
        SetFocus(display.m_hWnd);
        test::key_press(VK_HOME);
        test::key_press(VK_DOWN);
        test::key_press(VK_DELETE);
        return true;
      },
      [&] {
        if (!Converted(sheet, starts) || display.GetPageCount() != 2) return false;
        trees[1] = TreeText(sheet.PreviewBookmarks().GetTree());
        Shot(sheet.m_hWnd, "bookmark_page_deleted");
        Keep(sheet, "bookmark_of_a_deleted_page", {{0, 2, false, L"Dritte"}});
        starts = sheet.GetConversionStarts();
        display.UndeleteAll();
        return true;
      },
      [&] {
        if (!Converted(sheet, starts) || display.GetPageCount() != 3) return false;
        trees[2] = TreeText(sheet.PreviewBookmarks().GetTree());
        Keep(sheet, "bookmark_of_an_undeleted_page", {{0, 2, false, L"Zweite"}, {0, 3, false, L"Dritte"}});
        PostMessageA(sheet.m_hWnd, WM_COMMAND, IDCANCEL, 0);
        return true;
      },
  });
  int result = 0, release = 0;
  sheet.OnEndDoc(&job, &result, &release);
  EXPECT_TRUE(script.Finished());
  EXPECT_EQ(trees[0], "Zweite\nDritte\n");
  EXPECT_EQ(trees[1], "Dritte\n");
  EXPECT_EQ(trees[2], "Zweite\nDritte\n");
  EXPECT_TRUE(boxes_.calls.empty());
}

// The Folders, E-mail, New printer and Print dialogs belong to the window and open centred on it;
// closed, each gives the window the activation back, although another program's window lies
// behind it.
TEST_F(WindowInUse, ItsDialogsOpenCentredOnItAndGiveItTheActivationBack) {
  test::MailClient client(folder_.path() + "\\mapi.log");
  SetUserAdminForTests(1);  // the New printer button is an administrator's
  OtherProgram other;
  CPdfPropSheet sheet(kPrinter, 0);
  QfJob job = Job("Brief");
  struct Dialog {
    const char* name;
    std::function<void()> open;
  };
  auto settings_button = [&](int id) {
    sheet.SetActivePage(sheet.GetPageIndex(&sheet.SettingsPage()));
    HWND button = GetDlgItem(sheet.SettingsPage().m_hWnd, id);
    PostMessageA(sheet.SettingsPage().m_hWnd, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(button));
  };
  const Dialog dialogs[] = {
      {"folders", [&] { settings_button(IDC_QF_FOLDERS); }},
      {"email", [&] { settings_button(IDC_QF_EMAIL); }},
      {"new_printer", [&] { settings_button(IDC_QF_NEW_PRINTER); }},
      {"print", [&] { PostMessageA(sheet.m_hWnd, WM_COMMAND, CPdfPropSheet::kPrintButton, 0); }},
  };
  struct Seen {
    POINT offset{-999, -999};  // the dialog's centre less the window's
    bool active_after = false, foreground_after = false;
  };
  Seen seen[4];
  HWND shown = nullptr;
  std::vector<std::function<bool()>> steps;
  steps.push_back([&] { return Ready(sheet); });
  for (int i = 0; i < 4; ++i) {
    steps.push_back([&, i] {
      if (!InFront(sheet.m_hWnd)) return false;
      dialogs[i].open();
      return true;
    });
    steps.push_back([&, i] {
      shown = OwnedDialog(sheet.m_hWnd);
      if (!shown) return false;
      const POINT d = Centre(shown), w = Centre(sheet.m_hWnd);
      seen[i].offset = POINT{d.x - w.x, d.y - w.y};
      Shot(sheet.m_hWnd, std::string("dialog_") + dialogs[i].name);
      PostMessageA(shown, WM_COMMAND, IDCANCEL, reinterpret_cast<LPARAM>(GetDlgItem(shown, IDCANCEL)));
      return true;
    });
    steps.push_back([&, i] {
      if (IsWindow(shown) && IsWindowVisible(shown)) return false;
      // The system may move the activation a moment later: it is read once the dialog is gone.
      if (IsWindow(shown)) return false;
      seen[i].active_after = GetActiveWindow() == sheet.m_hWnd;
      seen[i].foreground_after = GetForegroundWindow() == sheet.m_hWnd;
      return true;
    });
  }
  steps.push_back([&] {
    PostMessageA(sheet.m_hWnd, WM_COMMAND, IDCANCEL, 0);
    return true;
  });
  Script script(&sheet, steps);
  int result = 0, release = 0;
  sheet.OnEndDoc(&job, &result, &release);
  SetUserAdminForTests(-2);
  EXPECT_TRUE(script.Finished());
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(dialogs[i].name);
    EXPECT_LE(std::abs(seen[i].offset.x), 1) << seen[i].offset.x;
    EXPECT_LE(std::abs(seen[i].offset.y), 1) << seen[i].offset.y;
    EXPECT_TRUE(seen[i].active_after);
    EXPECT_TRUE(seen[i].foreground_after);
  }
}

// What the window looked like when it was first shown, and whether all of it was drawn before
// its loop took the first work its initialisation left (the start of the conversion).
struct FirstShow {
  HWND sheet = nullptr;
  CPdfPropSheet* object = nullptr;
  bool shown = false, checked = false;
  int startup_counter = -1;
  bool status_bar = false, button_bar = false, maximised = false;
  std::string undrawn;  // the classes of the windows still waiting for their paint

  int changes_seen = 0;  // the display's change notices to the window
  WPARAM last_change = 0;
  HHOOK calls = nullptr, taken = nullptr;
} g_first;

LRESULT CALLBACK WatchCalls(int code, WPARAM wparam, LPARAM lparam) {
  const auto* call = reinterpret_cast<const CWPSTRUCT*>(lparam);
  FirstShow& f = g_first;
  if (code >= 0 && f.object && call->hwnd == f.object->m_hWnd && call->hwnd) {
    if (call->message == WM_WINDOWPOSCHANGING && !f.shown &&
        (reinterpret_cast<const WINDOWPOS*>(call->lParam)->flags & SWP_SHOWWINDOW)) {
      f.shown = true;
      f.sheet = call->hwnd;
      f.startup_counter = f.object->GetStartupCounter();
      f.status_bar = GetDlgItem(call->hwnd, CPdfPropSheet::kStatusBarId) != nullptr;
      HWND view = GetDlgItem(call->hwnd, CPdfPropSheet::kViewButton);
      f.button_bar = view && (GetWindowLongA(view, GWL_STYLE) & WS_VISIBLE);
    }
    if (call->message == CPdfPropSheet::MessageId(CPdfPropSheet::kPageDisplayChanged)) {
      ++f.changes_seen;
      f.last_change = call->wParam;
    }
  }
  return CallNextHookEx(nullptr, code, wparam, lparam);
}

BOOL CALLBACK NoteUndrawn(HWND w, LPARAM) {
  RECT area = {};
  if (IsWindowVisible(w) && GetUpdateRect(w, &area, FALSE) && !IsRectEmpty(&area)) g_first.undrawn += ClassOf(w) + " ";
  return TRUE;
}

LRESULT CALLBACK WatchTaken(int code, WPARAM wparam, LPARAM lparam) {
  const auto* msg = reinterpret_cast<const MSG*>(lparam);
  FirstShow& f = g_first;
  // The first work the window's loop takes: the conversion its initialisation asked for.
  if (code >= 0 && wparam == PM_REMOVE && f.shown && !f.checked && msg->hwnd == f.sheet &&
      msg->message == CPdfPropSheet::MessageId(CPdfPropSheet::kStartConversion)) {
    f.checked = true;
    f.maximised = IsZoomed(f.sheet) != FALSE;
    NoteUndrawn(f.sheet, 0);
    EnumChildWindows(f.sheet, NoteUndrawn, 0);
  }
  return CallNextHookEx(nullptr, code, wparam, lparam);
}

// A window that opens maximised shows only once it is laid out (its initialisation over, status
// bar and button bar there) and is drawn whole before it converts; the rich-edit library is held
// for the end-of-document call; the page display prints for the window's printer and tells the
// window of the changes it follows (copies, selection and scrolling, recounts, the sheet's height,
// finished redraws) once each, not of others.
TEST_F(WindowInUse, ItShowsOnlyOnceLaidOutAndFollowsItsDisplay) {
  SetWindowRect(RECT{0, 0, 0, 0});  // closed maximised
  const bool rich_edit_before = GetModuleHandleA("riched32.dll") != nullptr;
  CPdfPropSheet sheet(kPrinter, 0);
  CPreviewDisplay& display = sheet.PreviewTab().Display();
  EXPECT_EQ(display.GetSourcePrinter(), kPrinter);
  QfJob job = Job("Lageplan");
  g_first = FirstShow();
  g_first.object = &sheet;
  g_first.calls = SetWindowsHookExA(WH_CALLWNDPROC, WatchCalls, nullptr, GetCurrentThreadId());
  g_first.taken = SetWindowsHookExA(WH_GETMESSAGE, WatchTaken, nullptr, GetCurrentThreadId());
  bool rich_edit_during = false;
  int layout_notices = -1, selection_notices = -1;
  WPARAM selection_flags = 0;
  Script script(&sheet, {
      [&] {
        if (!Ready(sheet)) return false;
        rich_edit_during = GetModuleHandleA("riched32.dll") != nullptr;
        // The frame of a maximised window lies beyond the screen: its tabs are shown.
        Shot(sheet.GetTabControl(), "window_maximised_tabs");
        const int before = g_first.changes_seen;
        display.NotifyChange(CPageDisplayEx::kChangeLayoutSet);
        layout_notices = g_first.changes_seen - before;
        display.NotifyChange(CPageDisplayEx::kChangeSelection);
        selection_notices = g_first.changes_seen - before;
        selection_flags = g_first.last_change;
        PostMessageA(sheet.m_hWnd, WM_COMMAND, IDCANCEL, 0);
        return true;
      },
  }, [&] { ADD_FAILURE() << WhyNotReady(sheet); });
  int result = 0, release = 0;
  sheet.OnEndDoc(&job, &result, &release);
  UnhookWindowsHookEx(g_first.calls);
  UnhookWindowsHookEx(g_first.taken);
  g_first.object = nullptr;
  EXPECT_TRUE(script.Finished());
  EXPECT_TRUE(g_first.shown);
  EXPECT_EQ(g_first.startup_counter, 0);
  EXPECT_TRUE(g_first.status_bar);
  EXPECT_TRUE(g_first.button_bar);
  EXPECT_TRUE(g_first.checked);
  EXPECT_TRUE(g_first.maximised);
  EXPECT_EQ(g_first.undrawn, "");
  EXPECT_FALSE(rich_edit_before);
  EXPECT_TRUE(rich_edit_during);
  EXPECT_EQ(GetModuleHandleA("riched32.dll") != nullptr, rich_edit_before);
  EXPECT_EQ(layout_notices, 0);
  EXPECT_EQ(selection_notices, 1);
  EXPECT_EQ(selection_flags, static_cast<WPARAM>(CPageDisplayEx::kChangeSelection));
}

// Each record the display's worker draws takes a while, so that a pass is still running when the
// window is changed.
int SlowRecord(void*) {
  Sleep(5);
  return 1;
}

// Whether the display's worker still ran when the resizing of the window reached the display
// (whose own WM_SIZE stops the worker in any case): -1 not seen.
CPreviewDisplay* g_resized_display = nullptr;
int g_drawing_when_reached = -1;
LRESULT CALLBACK WatchResize(int code, WPARAM wparam, LPARAM lparam) {
  const auto* call = reinterpret_cast<const CWPSTRUCT*>(lparam);
  if (code >= 0 && call->message == WM_SIZE && g_resized_display && call->hwnd == g_resized_display->m_hWnd &&
      g_drawing_when_reached < 0)
    g_drawing_when_reached = g_resized_display->IsRedrawing() ? 1 : 0;
  return CallNextHookEx(nullptr, code, wparam, lparam);
}

// A pass of the display's worker, started by a repaint; true once it runs.
bool StartRedraw(CPreviewDisplay& display) {
  if (!display.IsRedrawing()) {
    InvalidateRect(display.m_hWnd, nullptr, FALSE);
    UpdateWindow(display.m_hWnd);
  }
  return display.IsRedrawing() != FALSE;
}

// The rebar's bands come back in the proportions they were closed with and are kept again at
// close; resizing and closing stop the display's worker before they change what it reads (the
// worker no longer draws when the resizing reaches the display); the display's tip goes when the
// window is left.
TEST_F(WindowInUse, KeepsItsBandsAndStopsTheDisplayBeforeItChanges) {
  {
    CPrinterKey key(kPrinter, 1);
    const DWORD bands[2] = {300, 500};
    ASSERT_EQ(key.SetBinary("RebarBands", bands, sizeof bands), 1);
  }
  CPdfPropSheet sheet(kPrinter, 0);
  QfJob job = Job("Grundriss");
  CPreviewDisplay& display = sheet.PreviewTab().Display();
  std::vector<DWORD> restored;
  int client_width = 0, drawing_when_reached = -1;
  DWORD kept_first = 0;
  bool tip_shown = false, tip_after_leaving = true, redraw_after_close = true;
  auto rebar = [&] { return GetDlgItem(sheet.PreviewTab().m_hWnd, CQfsPreviewTab::kRebarId); };
  // The pointer comes from the display's corner (no page there) onto the page and rests there:
  // the display's tip comes. Tried again every two seconds.
  int rested = 0;
  auto hover = [&] {
    if (rested++ % 20) return;
    for (POINT p : {POINT{2, 2}, POINT{0, 0}}) {
      if (p.x == 0) {
        p = Centre(display.m_hWnd);
        ScreenToClient(display.m_hWnd, &p);
      }
      POINT screen = p;
      ClientToScreen(display.m_hWnd, &screen);
      SetCursorPos(screen.x, screen.y);
      PostMessageA(display.m_hWnd, WM_MOUSEMOVE, 0, MAKELPARAM(p.x, p.y));
    }
  };
  Script script(&sheet, {
      [&] {
        if (!Ready(sheet) || !InFront(sheet.m_hWnd)) return false;
        sheet.PreviewTab().GetBandWidths(&restored);
        RECT r = {};
        GetClientRect(rebar(), &r);
        client_width = r.right;
        Shot(sheet.m_hWnd, "window_with_bands");
        CPageDisplayEx::SetRecordHookForTests(SlowRecord, nullptr);
        return true;
      },
      [&] {
        if (!StartRedraw(display)) return false;
        g_resized_display = &display;
        g_drawing_when_reached = -1;
        HHOOK watch = SetWindowsHookExA(WH_CALLWNDPROC, WatchResize, nullptr, GetCurrentThreadId());
        RECT r = {};
        GetWindowRect(sheet.m_hWnd, &r);
        SetWindowPos(sheet.m_hWnd, nullptr, 0, 0, r.right - r.left - 40, r.bottom - r.top - 30,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        UnhookWindowsHookEx(watch);
        g_resized_display = nullptr;
        drawing_when_reached = g_drawing_when_reached;
        CPageDisplayEx::SetRecordHookForTests(nullptr, nullptr);
        // The first band made narrower, as a drag of its border does.
        REBARBANDINFOA band = {};
        band.cbSize = 80;
        band.fMask = RBBIM_SIZE;
        band.cx = 200;
        SendMessageA(rebar(), RB_SETBANDINFOA, 0, reinterpret_cast<LPARAM>(&band));
        return true;
      },
      [&] {
        if (!display.IsSettled() || !InFront(sheet.m_hWnd)) return false;
        hover();
        return true;
      },
      [&] {
        HWND tip = classlib::GetThreadToolTip();
        if (!tip || !IsWindowVisible(tip)) {
          hover();
          return false;
        }
        tip_shown = true;
        Shot(sheet.m_hWnd, "display_tip");
        HWND elsewhere = CreateWindowExA(0, "STATIC", "Anderswo", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 200,
                                         100, nullptr, nullptr, nullptr, nullptr);
        SetActiveWindow(elsewhere);
        tip_after_leaving = IsWindowVisible(tip) != FALSE;
        DestroyWindow(elsewhere);
        return true;
      },
      [&] {
        if (!InFront(sheet.m_hWnd)) return false;
        CPageDisplayEx::SetRecordHookForTests(SlowRecord, nullptr);
        return true;
      },
      [&] {
        if (!StartRedraw(display)) return false;
        SendMessageA(sheet.m_hWnd, WM_COMMAND, IDCANCEL, 0);
        redraw_after_close = display.IsRedrawing() != FALSE;
        CPageDisplayEx::SetRecordHookForTests(nullptr, nullptr);
        return true;
      },
  }, [&] {
    HWND tip = classlib::GetThreadToolTip();
    TOOLINFOA info = {};
    info.cbSize = TTTOOLINFOA_V2_SIZE;
    POINT c = Centre(display.m_hWnd);
    ScreenToClient(display.m_hWnd, &c);
    TOOLINFOA hit = {};
    hit.cbSize = TTTOOLINFOA_V2_SIZE;
    ADD_FAILURE() << "tip " << tip << " tools " << SendMessageA(tip, TTM_GETTOOLCOUNT, 0, 0) << " current "
                  << SendMessageA(tip, TTM_GETCURRENTTOOLA, 0, reinterpret_cast<LPARAM>(&info)) << " hit "
                  << display.OnToolHitTest(c, &hit) << " text " << (hit.lpszText ? hit.lpszText : "-");
  });
  int result = 0, release = 0;
  sheet.OnEndDoc(&job, &result, &release);
  CPageDisplayEx::SetRecordHookForTests(nullptr, nullptr);
  EXPECT_TRUE(script.Finished());
  ASSERT_EQ(restored.size(), 2u);
  EXPECT_NEAR(static_cast<double>(restored[0]), client_width * 300.0 / 800.0, 3.0) << client_width;
  EXPECT_EQ(drawing_when_reached, 0);
  EXPECT_TRUE(tip_shown);
  EXPECT_FALSE(tip_after_leaving);
  EXPECT_FALSE(redraw_after_close);
  CPrinterKey key(kPrinter, 0);
  BYTE* data = nullptr;
  DWORD size = 0;
  ASSERT_TRUE(key.GetKey() && key.GetBinary("RebarBands", &data, &size) && data && size == 8);
  std::memcpy(&kept_first, data, 4);
  EXPECT_NEAR(static_cast<double>(kept_first), 200.0, 3.0);
}

// A new PDF level and the owner-password check box on the Settings tab cancel the conversion and
// start it again at once; the level lets the conversion ask about the version again.
TEST_F(WindowInUse, ANewPdfLevelConvertsAgainAtOnce) {
  QfCollectingSink questions;  // default answers; it notes what it is told to ask again
  CPdfPropSheet sheet(kPrinter, 0);
  QfJob job = Job("Tabelle");
  int starts = 0, after_level = -1, after_check = -1, forgotten_after_check = -1;
  Script script(&sheet, {
      [&] {
        if (!Ready(sheet)) return false;
        sheet.SetActivePage(sheet.GetPageIndex(&sheet.SettingsPage()));
        HWND page = sheet.SettingsPage().m_hWnd;
        HWND level = GetDlgItem(page, IDC_QF_PDF_LEVEL);
        starts = sheet.GetConversionStarts();
        SendMessageA(level, CB_SETCURSEL, 3, 0);  // PDF 1.4
        SendMessageA(page, WM_COMMAND, MAKEWPARAM(IDC_QF_PDF_LEVEL, CBN_SELCHANGE), reinterpret_cast<LPARAM>(level));
        after_level = sheet.GetConversionStarts() - starts;
        SendMessageA(GetDlgItem(page, IDC_QF_SHOW_OWNER), BM_CLICK, 0, 0);
        after_check = sheet.GetConversionStarts() - starts;
        forgotten_after_check = static_cast<int>(
            std::count(questions.forgotten.begin(), questions.forgotten.end(), QfQuestion::kPdfLevel));
        Shot(sheet.m_hWnd, "settings_tab");
        return true;
      },
      [&] {
        if (!Ready(sheet)) return false;
        PostMessageA(sheet.m_hWnd, WM_COMMAND, IDCANCEL, 0);
        return true;
      },
  });
  int result = 0, release = 0;
  sheet.OnEndDoc(&job, &result, &release);
  EXPECT_TRUE(script.Finished());
  EXPECT_EQ(after_level, 1);
  EXPECT_EQ(after_check, 2);
  EXPECT_EQ(forgotten_after_check, 1);
}

}  // namespace
