// The file and folder dialogs: the type lists and dialog structures as tables, and the real common
// dialogs under the display, filled and pressed by a helper thread while the test thread runs them.
#include <gtest/gtest.h>
#include <windows.h>

#include <commctrl.h>
#include <commdlg.h>
#include <ole2.h>
#include <shlobj.h>
#include <tchar.h>

#include <atomic>
#include <cstdlib>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "codec/report.h"
#include "common/filedialogs.h"
#include "common/globals.h"
#include "qfx_ids.h"
#include "testdata/save_template.h"
#include "tests/temp_folder.h"

namespace {

tstring T(const std::string& s) {
#ifdef UNICODE
  std::wstring w(s.size() + 1, L'\0');
  w.resize(static_cast<size_t>(
      MultiByteToWideChar(CP_ACP, 0, s.c_str(), -1, w.data(), static_cast<int>(w.size())) - 1));
  return w;
#else
  return s;
#endif
}

BrowseFileType Type(const TCHAR* extension, const TCHAR* description) {
  BrowseFileType t = {};
  _tcscpy(t.Extension, extension);
  _tcscpy(t.Description, description);
  return t;
}

// The filter's zero-separated texts, up to the empty one that ends the list.
std::vector<tstring> FilterTexts(const TCHAR* filter) {
  std::vector<tstring> texts;
  for (const TCHAR* at = filter; *at; at += _tcslen(at) + 1) texts.push_back(at);
  return texts;
}

TEST(FileTypeFilters, TextsAndPatternsOfTheTable) {
  const BrowseFileType pictures[] = {Type(TEXT("jpg;jpeg"), TEXT("JPEG pictures")), Type(TEXT("png"), TEXT("PNG"))};
  const BrowseFileType pdf[] = {Type(TEXT("pdf"), TEXT("PDF documents"))};
  const BrowseFileType three[] = {Type(TEXT("a;b;c"), TEXT("Letters"))};
  struct Case {
    const BrowseFileType* types;
    int count;
    bool open;
    std::vector<tstring> expected;
  } cases[] = {
      {pictures, 2, true, {TEXT("JPEG pictures (*.jpg; *.jpeg)"), TEXT("*.jpg;*.jpeg"), TEXT("PNG (*.png)"), TEXT("*.png")}},
      // The save dialog takes the texts as they are.
      {pictures, 2, false, {TEXT("JPEG pictures (*.jpg;jpeg)"), TEXT("*.jpg;jpeg"), TEXT("PNG (*.png)"), TEXT("*.png")}},
      {pictures, 1, true, {TEXT("JPEG pictures (*.jpg; *.jpeg)"), TEXT("*.jpg;*.jpeg")}},
      {pdf, 1, false, {TEXT("PDF documents (*.pdf)"), TEXT("*.pdf")}},
      {three, 1, true, {TEXT("Letters (*.a; *.b; *.c)"), TEXT("*.a;*.b;*.c")}},
      {pdf, 0, true, {}},
  };
  for (const Case& c : cases) {
    TCHAR filter[kFileTypeFilterSize];
    std::fill(filter, filter + kFileTypeFilterSize, TEXT('x'));
    BuildFileTypeFilter(c.types, c.count, c.open, filter);
    EXPECT_EQ(FilterTexts(filter), c.expected);
  }
}

TEST(FileTypeFilters, TypesThatDoNotFitAreLeftOutWhole) {
  // Each type takes 127 + 4 + 127 + 1 + 1 and 2 + 127 + 1 characters, 390: two fit into 1024, a third does not.
  tstring description(127, TEXT('d')), extension(127, TEXT('e'));
  const BrowseFileType one = Type(extension.c_str(), description.c_str());
  const BrowseFileType types[] = {one, one, one};
  TCHAR filter[kFileTypeFilterSize + 1];
  filter[kFileTypeFilterSize] = TEXT('#');
  BuildFileTypeFilter(types, 3, false, filter);
  const std::vector<tstring> texts = FilterTexts(filter);
  ASSERT_EQ(texts.size(), 4u);
  EXPECT_EQ(texts[0], description + TEXT(" (*.") + extension + TEXT(")"));
  EXPECT_EQ(texts[1], TEXT("*.") + extension);
  EXPECT_EQ(filter[kFileTypeFilterSize], TEXT('#'));
}

LRESULT CALLBACK IgnoreEvents(HWND, UINT, WPARAM, LPARAM) { return 0; }

// The structure's size follows the Windows family; flags, filter index and template follow the call.
TEST(FileDialogSetUp, StructuresOfTheOpenAndSaveDialogs) {
  const OsVersionInfo saved = CommonGlobals.OsVersionGlobals;
  const TCHAR* filter = TEXT("PDF (*.pdf)\0*.pdf\0");
  TCHAR file[MAX_PATH] = TEXT("start.pdf");
  HINSTANCE instance = GetModuleHandle(nullptr);
  const SaveDialogCallback callback = IgnoreEvents;
  struct Case {
    int kind_9x, kind_nt;
    DWORD size;
  } versions[] = {{0, 5, 88}, {0, 2, 88}, {0, 1, 76}, {3, 0, 88}, {2, 0, 76}};
  for (const Case& v : versions) {
    CommonGlobals.OsVersionGlobals.Kind9x = v.kind_9x;
    CommonGlobals.OsVersionGlobals.KindNt = v.kind_nt;
    OPENFILENAME ofn;
    SetUpOpenDialog(&ofn, HWND_DESKTOP, TEXT("Open"), TEXT("C:\\in"), filter, file);
    EXPECT_EQ(ofn.lStructSize, v.size) << v.kind_9x << "/" << v.kind_nt;
    EXPECT_EQ(ofn.Flags, 0x881824u);
    EXPECT_EQ(ofn.nFilterIndex, 1u);
    EXPECT_EQ(ofn.hwndOwner, HWND_DESKTOP);
    EXPECT_EQ(ofn.lpstrFilter, filter);
    EXPECT_EQ(ofn.lpstrFile, file);
    EXPECT_EQ(ofn.nMaxFile, static_cast<DWORD>(MAX_PATH));
    EXPECT_STREQ(ofn.lpstrInitialDir, TEXT("C:\\in"));
    EXPECT_STREQ(ofn.lpstrTitle, TEXT("Open"));
    EXPECT_NE(ofn.lpfnHook, nullptr);
    EXPECT_EQ(ofn.lpstrDefExt, nullptr);
  }
  CommonGlobals.OsVersionGlobals = saved;

  const int two = 2;
  struct SaveCase {
    const int* index;
    HINSTANCE instance;
    const TCHAR* name;
    SaveDialogCallback callback;
    DWORD index_expected, flags;
  } saves[] = {
      {nullptr, nullptr, nullptr, nullptr, 1, 0x880826},
      {&two, nullptr, nullptr, callback, 3, 0x880826},
      {&two, instance, TEXT("EXTRA"), callback, 3, 0x880866},
      // The template needs all three.
      {nullptr, instance, TEXT("EXTRA"), nullptr, 1, 0x880826},
      {nullptr, nullptr, TEXT("EXTRA"), callback, 1, 0x880826},
      {nullptr, instance, nullptr, callback, 1, 0x880826},
  };
  for (const SaveCase& c : saves) {
    SaveDialogData data = {nullptr, nullptr, c.callback};
    OPENFILENAME ofn;
    SetUpSaveDialog(&ofn, nullptr, TEXT("Save"), nullptr, filter, file, TEXT("pdf"), c.instance, c.name, &data,
                    c.index);
    EXPECT_EQ(ofn.Flags, c.flags);
    EXPECT_EQ(ofn.nFilterIndex, c.index_expected);
    EXPECT_STREQ(ofn.lpstrDefExt, TEXT("pdf"));
    EXPECT_EQ(ofn.lCustData, reinterpret_cast<LPARAM>(&data));
    EXPECT_STREQ(ofn.lpstrTitle, TEXT("Save"));
    EXPECT_EQ(ofn.lpstrInitialDir, nullptr);
    if (c.flags & OFN_ENABLETEMPLATE) {
      EXPECT_EQ(ofn.hInstance, c.instance);
      EXPECT_EQ(ofn.lpTemplateName, c.name);
    }
  }
}

TEST(ReplacingExtensions, WithAndWithoutFullStop) {
  struct Case {
    const TCHAR* path;
    const TCHAR* extension;
    const TCHAR* expected;
  } cases[] = {
      {TEXT("C:\\out\\report.txt"), TEXT(".pdf"), TEXT("C:\\out\\report.pdf")},
      {TEXT("C:\\out\\report.txt"), TEXT("pdf"), TEXT("C:\\out\\report.pdf")},
      {TEXT("report"), TEXT("pdf"), TEXT("report.pdf")},
      {TEXT("C:\\out.d\\report.tar.gz"), TEXT("xml"), TEXT("C:\\out.d\\report.tar.xml")},
      {TEXT("C:\\out.d\\report"), TEXT("xml"), TEXT("C:\\out.d\\report.xml")},
      {TEXT("C:\\out\\report.txt"), TEXT(""), TEXT("C:\\out\\report")},
      {TEXT("C:\\out\\report.txt"), nullptr, TEXT("C:\\out\\report")},
  };
  for (const Case& c : cases) {
    TCHAR path[MAX_PATH];
    _tcscpy(path, c.path);
    ReplaceExtension(path, c.extension);
    EXPECT_STREQ(path, c.expected);
  }
}

// ---- The dialogs on the display -------------------------------------------------------------

constexpr int kWaitMs = 20000;  // for a dialog to show or close, or a list to fill
constexpr int kStepMs = 50;

// Sends to a window of the test thread, giving up after a few seconds instead of waiting forever.
LRESULT Send(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  DWORD_PTR result = 0;
  if (!SendMessageTimeout(window, message, wparam, lparam, SMTO_NORMAL, 5000, &result)) return 0;
  return static_cast<LRESULT>(result);
}

tstring Text(HWND window) {
  TCHAR text[MAX_PATH] = {};
  Send(window, WM_GETTEXT, MAX_PATH, reinterpret_cast<LPARAM>(text));
  return text;
}

void Press(HWND dialog, int id) { PostMessage(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0); }

bool WaitUntil(const std::function<bool()>& done) {
  for (int waited = 0; waited < kWaitMs; waited += kStepMs) {
    if (done()) return true;
    Sleep(kStepMs);
  }
  return done();
}

// The name the folder browser's tree shows as selected, "" while none is.
tstring BrowserSelection(HWND browser) {
  HWND tree = FindWindowEx(browser, nullptr, WC_TREEVIEW, nullptr);
  if (!tree) return {};
  const auto item = reinterpret_cast<HTREEITEM>(SendMessage(tree, TVM_GETNEXTITEM, TVGN_CARET, 0));
  if (!item) return {};
  TCHAR text[MAX_PATH] = {};
  TVITEM tv = {};
  tv.mask = TVIF_TEXT;
  tv.hItem = item;
  tv.pszText = text;
  tv.cchTextMax = MAX_PATH;
  SendMessage(tree, TVM_GETITEM, 0, reinterpret_cast<LPARAM>(&tv));
  return text;
}

bool BrowserShows(HWND browser, const tstring& folder) {
  const tstring name = folder.substr(folder.find_last_of(TEXT('\\')) + 1);
  return _tcsicmp(BrowserSelection(browser).c_str(), name.c_str()) == 0;
}

// Waits until the browser shows the folder it was started at: it fills its tree and applies the
// starting selection after it shows.
bool ShowsStartingFolder(HWND browser, const tstring& folder) {
  return WaitUntil([&] { return BrowserShows(browser, folder); });
}

// Selects a folder in the browser and waits until its tree shows it.
bool SelectInBrowser(HWND browser, const tstring& folder) {
  return WaitUntil([&] {
    if (BrowserShows(browser, folder)) return true;
    SendMessage(browser, BFFM_SETSELECTION, TRUE, reinterpret_cast<LPARAM>(folder.c_str()));
    Sleep(100);
    return BrowserShows(browser, folder);
  });
}

// Whether the thread of a window is back in its message loop (within the wait): a message sent to
// it is answered when the thread next takes messages, which a dialog does once it has handled the
// command under way.
bool BackInItsLoop(HWND window) {
  DWORD_PTR result = 0;
  return SendMessageTimeout(window, WM_NULL, 0, 0, SMTO_NORMAL, kWaitMs, &result) != 0;
}

BOOL CALLBACK AddDialog(HWND window, LPARAM list) {
  TCHAR name[16] = {};
  GetClassName(window, name, 16);
  if (_tcscmp(name, TEXT("#32770")) == 0 && IsWindowVisible(window))
    reinterpret_cast<std::vector<HWND>*>(list)->push_back(window);
  return TRUE;
}

// The visible dialog windows of a thread, in z-order.
std::vector<HWND> DialogsOf(DWORD thread) {
  std::vector<HWND> found;
  EnumThreadWindows(thread, AddDialog, reinterpret_cast<LPARAM>(&found));
  return found;
}

// Plays the user of the dialogs that the test thread runs: the script runs on a helper thread and
// finds the dialogs with bounded waits. When the dialog call has not come back a while after the
// script is done (it gave up, or its answer did not end the dialog), the helper cancels every
// dialog of the test thread until the call returns, and the run counts as failed; a dialog that
// does not even end then ends the test program, so that nothing waits forever.
class DialogUser {
 public:
  DialogUser() : thread_(GetCurrentThreadId()) {}

  // The topmost visible dialog of the test thread that the test accepts; null after the wait.
  HWND WaitForDialog(const std::function<bool(HWND)>& accept) {
    HWND found = nullptr;
    WaitUntil([&] {
      for (HWND w : DialogsOf(thread_))
        if (accept(w)) return (found = w) != nullptr;
      return false;
    });
    if (!found) Note("no dialog showed");
    return found;
  }
  HWND WaitForTitle(const tstring& title) {
    return WaitForDialog([title](HWND w) { return Text(w) == title; });
  }
  HWND WaitForOwned(HWND owner) {
    return WaitForDialog([owner](HWND w) { return GetWindow(w, GW_OWNER) == owner; });
  }
  void Note(const std::string& what) { problems_ += what + "; "; }

  template <class Call>
  auto Run(const std::function<void(DialogUser&)>& script, Call call) {
    HANDLE returned = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    std::thread helper([&] {
      script(*this);
      if (WaitForSingleObject(returned, 5000) != WAIT_TIMEOUT) return;
      Note("the dialog had to be cancelled");
      for (int i = 0; i < 150; ++i) {
        for (HWND w : DialogsOf(thread_)) PostMessage(w, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
        if (WaitForSingleObject(returned, 200) != WAIT_TIMEOUT) return;
      }
      std::fprintf(stderr, "A dialog of the test did not end even when cancelled: %s\n", problems_.c_str());
      std::fflush(stderr);
      TerminateProcess(GetCurrentProcess(), 3);
    });
    auto result = call();
    SetEvent(returned);
    helper.join();
    CloseHandle(returned);
    return result;
  }

  // What went wrong while playing the user; empty when all went as planned.
  const std::string& problems() const { return problems_; }

 private:
  DWORD thread_;
  std::string problems_;
};

HWND FileNameControl(HWND frame) {
  HWND name = GetDlgItem(frame, 1148);
  return name ? name : GetDlgItem(frame, 1152);
}

// Chooses a type as the user does with the list of types.
void ChooseType(HWND frame, int index) {
  HWND types = GetDlgItem(frame, 1136);
  Send(types, CB_SETCURSEL, index, 0);
  Send(frame, WM_COMMAND, MAKEWPARAM(1136, CBN_SELCHANGE), reinterpret_cast<LPARAM>(types));
  Send(frame, WM_COMMAND, MAKEWPARAM(1136, CBN_SELENDOK), reinterpret_cast<LPARAM>(types));
}

class FileDialogs : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_EQ(InitCommonLibrary(GetModuleHandle(nullptr)), 1);
    OleInitialize(nullptr);
  }
  tstring Path(const std::string& name) const { return T(folder.path() + "\\" + name); }
  test::TempFolder folder;
  QfCollectingSink sink;
};

TEST_F(FileDialogs, OpenDialogListsAndFiltersTheTypes) {
  for (const char* name : {"a.jpg", "b.jpeg", "c.png"}) test::write_file(folder.path() + "\\" + name, "x");
  const BrowseFileType types[] = {Type(TEXT("jpg;jpeg"), TEXT("JPEG pictures")), Type(TEXT("png"), TEXT("PNG"))};
  const tstring title = TEXT("Open a picture");
  tstring first_type, second_type, start_name;
  std::vector<tstring> listed;
  TCHAR path[MAX_PATH] = TEXT("a.jpg");
  DialogUser user;
  const int result = user.Run(
      [&](DialogUser& u) {
        HWND frame = u.WaitForTitle(title);
        if (!frame) return;
        HWND types_box = GetDlgItem(frame, 1136);
        TCHAR text[MAX_PATH] = {};
        Send(types_box, CB_GETLBTEXT, 0, reinterpret_cast<LPARAM>(text));
        first_type = text;
        Send(types_box, CB_GETLBTEXT, 1, reinterpret_cast<LPARAM>(text));
        second_type = text;
        start_name = Text(FileNameControl(frame));
        // The files the first type lets through, once the folder's view has filled.
        HWND view = nullptr;
        WaitUntil([&] {
          view = FindWindowEx(FindWindowEx(frame, nullptr, TEXT("SHELLDLL_DefView"), nullptr), nullptr,
                              WC_LISTVIEW, nullptr);
          return view && Send(view, LVM_GETITEMCOUNT, 0, 0) >= 2;
        });
        const int count = view ? static_cast<int>(Send(view, LVM_GETITEMCOUNT, 0, 0)) : 0;
        for (int i = 0; i < count; ++i) {
          LVITEM item = {};
          item.pszText = text;
          item.cchTextMax = MAX_PATH;
          text[0] = 0;
          Send(view, LVM_GETITEMTEXT, i, reinterpret_cast<LPARAM>(&item));
          listed.push_back(text);
        }
        Send(FileNameControl(frame), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(TEXT("b.jpeg")));
        Press(frame, IDOK);
      },
      [&] { return GetOpenFileNameEx(nullptr, title.c_str(), T(folder.path()).c_str(), types, 2, path); });
  EXPECT_EQ(user.problems(), "");
  EXPECT_EQ(first_type, TEXT("JPEG pictures (*.jpg; *.jpeg)"));
  EXPECT_EQ(second_type, TEXT("PNG (*.png)"));
  EXPECT_EQ(start_name, TEXT("a.jpg"));
  ASSERT_EQ(listed.size(), 2u);
  for (const tstring& name : listed) EXPECT_EQ(name.find(TEXT("c")), tstring::npos) << name;
  EXPECT_EQ(result, 1);
  EXPECT_EQ(_tcsicmp(path, Path("b.jpeg").c_str()), 0) << path;

  // Cancel leaves the path as it was.
  DialogUser canceller;
  const int cancelled = canceller.Run(
      [&](DialogUser& u) {
        if (HWND frame = u.WaitForTitle(title)) Press(frame, IDCANCEL);
      },
      [&] { return GetOpenFileNameEx(nullptr, title.c_str(), T(folder.path()).c_str(), types, 2, path); });
  EXPECT_EQ(canceller.problems(), "");
  EXPECT_EQ(cancelled, 0);
  EXPECT_EQ(_tcsicmp(path, Path("b.jpeg").c_str()), 0) << path;
  EXPECT_TRUE(sink.errors.empty());
}

// What the save dialog's callback saw and does; found through the hook window's dialog structure,
// as a caller of the library finds its own data.
struct SaveWatch {
  std::atomic<int> init{0}, notify{0}, command{0}, file_ok{0};
  std::atomic<bool> refuse_name{false};
  std::atomic<bool> template_control{false};
};

LRESULT CALLBACK WatchSaveDialog(HWND hook, UINT message, WPARAM, LPARAM lparam) {
  const auto* ofn = reinterpret_cast<const OPENFILENAME*>(message == WM_INITDIALOG ? lparam
                                                                                    : GetWindowLongPtr(hook, DWLP_USER));
  auto* watch = static_cast<SaveWatch*>(reinterpret_cast<const SaveDialogData*>(ofn->lCustData)->UserData);
  switch (message) {
    case WM_INITDIALOG:
      ++watch->init;
      watch->template_control = GetDlgItem(hook, IDC_SAVE_TEMPLATE_CHECK) != nullptr;
      return 0;
    case WM_NOTIFY:
      ++watch->notify;
      if (reinterpret_cast<const NMHDR*>(lparam)->code == static_cast<UINT>(CDN_FILEOK)) {
        ++watch->file_ok;
        return watch->refuse_name ? 1 : 0;
      }
      return 0;
    case WM_COMMAND:
      ++watch->command;
      return 0;
  }
  return 0;
}

TEST_F(FileDialogs, SaveDialogKeepsTheExtensionWithTheType) {
  const BrowseFileType types[] = {Type(TEXT("pdf"), TEXT("PDF documents")), Type(TEXT("txt"), TEXT("Texts"))};
  const tstring title = TEXT("Save the PDF");
  struct Case {
    const TCHAR* start;  // the path handed in
    const TCHAR* typed;  // what the user types before switching, or null
    const TCHAR* after_switch;
    bool with_template;
  } cases[] = {
      {TEXT("report.pdf"), nullptr, TEXT("report.txt"), false},
      {TEXT(""), TEXT("typed.pdf"), TEXT("typed.txt"), true},
      {TEXT(""), TEXT("bare"), TEXT("bare.txt"), false},
      // An empty name field stays empty; the user then cancels.
      {TEXT(""), nullptr, TEXT(""), true},
  };
  for (const Case& c : cases) {
    TCHAR path[MAX_PATH];
    _tcscpy(path, c.start);
    tstring after, start_type;
    int index = 0;
    SaveWatch watch;
    DialogUser user;
    const int result = user.Run(
        [&](DialogUser& u) {
          HWND frame = u.WaitForTitle(title);
          if (!frame) return;
          start_type = Text(GetDlgItem(frame, 1136));
          if (c.typed) Send(FileNameControl(frame), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(c.typed));
          ChooseType(frame, 1);
          after = Text(FileNameControl(frame));
          Press(frame, after.empty() ? IDCANCEL : IDOK);
        },
        [&] {
          return GetSaveFileNameEx(nullptr, title.c_str(), T(folder.path()).c_str(), types, 2, TEXT("pdf"),
                                   GetModuleHandle(nullptr),
                                   c.with_template ? MAKEINTRESOURCE(IDD_SAVE_TEMPLATE) : nullptr, WatchSaveDialog,
                                   &watch, path, &index);
        });
    EXPECT_EQ(user.problems(), "");
    EXPECT_EQ(start_type, TEXT("PDF documents (*.pdf)"));
    EXPECT_EQ(after, c.after_switch);
    EXPECT_EQ(watch.init, 1);
    EXPECT_GT(watch.notify, 0);
    EXPECT_EQ(watch.template_control, c.with_template);
    if (c.after_switch[0]) {
      EXPECT_EQ(result, 1);
      EXPECT_EQ(_tcsicmp(path, (T(folder.path()) + TEXT("\\") + c.after_switch).c_str()), 0) << path;
      EXPECT_EQ(index, 1);
    } else {
      EXPECT_EQ(result, 0);
      EXPECT_EQ(index, 0);
      EXPECT_STREQ(path, TEXT(""));
    }
  }
  EXPECT_TRUE(sink.errors.empty());
}

TEST_F(FileDialogs, SaveDialogCallbackCanRefuseTheName) {
  const BrowseFileType types[] = {Type(TEXT("pdf"), TEXT("PDF documents")), Type(TEXT("txt"), TEXT("Texts"))};
  const tstring title = TEXT("Save the PDF");
  TCHAR path[MAX_PATH] = TEXT("refused.pdf");
  int index = 1;  // starts at the second type
  SaveWatch watch;
  watch.refuse_name = true;
  bool open_after_refusal = false;
  tstring start_type;
  // The dialog comes up centred on its owner from side to side (the dialog grows its frame downwards
  // after its hook is set up, so only the horizontal centre stays; a new dialog comes to the front
  // under Wine by itself, so that part cannot be seen here).
  HWND owner = CreateWindow(TEXT("STATIC"), TEXT("Owner"), WS_POPUP | WS_VISIBLE, 100, 250, 320, 200, nullptr, nullptr,
                            nullptr, nullptr);
  RECT frame_rect = {};
  DialogUser user;
  const int result = user.Run(
      [&](DialogUser& u) {
        HWND frame = u.WaitForTitle(title);
        if (!frame) return;
        start_type = Text(GetDlgItem(frame, 1136));
        GetWindowRect(frame, &frame_rect);
        Press(frame, IDOK);
        if (!WaitUntil([&] { return watch.file_ok > 0; })) u.Note("no CDN_FILEOK");
        // The refused name is handled once the dialog takes its messages again.
        if (!BackInItsLoop(frame)) u.Note("the dialog did not come back from the refused name");
        open_after_refusal = IsWindow(frame) && IsWindowVisible(frame);
        watch.refuse_name = false;
        Send(FileNameControl(frame), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(TEXT("taken.txt")));
        Press(frame, IDOK);
      },
      [&] {
        return GetSaveFileNameEx(owner, title.c_str(), T(folder.path()).c_str(), types, 2, TEXT("pdf"), nullptr,
                                 nullptr, WatchSaveDialog, &watch, path, &index);
      });
  EXPECT_EQ(user.problems(), "");
  EXPECT_EQ(start_type, TEXT("Texts (*.txt)"));
  EXPECT_TRUE(open_after_refusal);
  EXPECT_EQ(watch.file_ok, 2);
  EXPECT_EQ(result, 1);
  EXPECT_EQ(_tcsicmp(path, Path("taken.txt").c_str()), 0) << path;
  EXPECT_EQ(index, 1);
  EXPECT_LE(std::abs((frame_rect.left + frame_rect.right) / 2 - (100 + 320 / 2)), 1);
  DestroyWindow(owner);
}

// Without the resource library's template the folder-path dialog cannot be made: it ends like a
// cancel, and the failure goes to the sink.
TEST_F(FileDialogs, FolderPathDialogWithoutItsTemplateIsReported) {
  TCHAR path[MAX_PATH] = TEXT("C:\\kept");
  const HMODULE resources = CommonGlobals.ResourceModule;
  CommonGlobals.ResourceModule = GetModuleHandle(nullptr);
  DialogUser asker;
  const int asked = asker.Run([](DialogUser&) {},
                              [&] { return InputFolderDialog(nullptr, TEXT("Jobs folder"), nullptr, path); });
  CommonGlobals.ResourceModule = resources;
  EXPECT_EQ(asker.problems(), "");
  EXPECT_EQ(asked, 0);
  EXPECT_STREQ(path, TEXT("C:\\kept"));
  ASSERT_EQ(sink.errors.size(), 1u);
  EXPECT_EQ(sink.errors[0].code, QfErrorCode::kCallFailed);
  EXPECT_EQ(sink.errors[0].detail, "DialogBoxParam");
}

// Folders that every Windows has. Wine's browser does not always find a folder made while the
// program runs (its tree then keeps another selection), so the browser is tested on these.
tstring WindowsFolder(const TCHAR* name) {
  TCHAR folder[MAX_PATH] = {};
  GetWindowsDirectory(folder, MAX_PATH);
  return tstring(folder) + TEXT("\\") + name;
}

TEST_F(FileDialogs, FolderBrowserStartsAtThePathAndCancelKeepsIt) {
  const tstring start = WindowsFolder(TEXT("system32")), other = WindowsFolder(TEXT("Fonts"));
  struct Case {
    const TCHAR* choose;  // null: answer at once
    int press;
    int result;
    tstring expected;
  } cases[] = {
      {nullptr, IDOK, 1, start},
      {other.c_str(), IDOK, 1, other},
      {other.c_str(), IDCANCEL, 0, start},
  };
  for (const Case& c : cases) {
    TCHAR path[MAX_PATH];
    _tcscpy(path, start.c_str());
    DialogUser user;
    const int result = user.Run(
        [&](DialogUser& u) {
          HWND browser = u.WaitForDialog([](HWND) { return true; });
          if (!browser) return;
          if (!ShowsStartingFolder(browser, start)) u.Note("the browser did not show its starting folder");
          if (c.choose && !SelectInBrowser(browser, c.choose)) u.Note("the browser did not select the folder");
          Press(browser, c.press);
        },
        [&] { return BrowseForFolder(nullptr, TEXT("Where do the PDF files go?"), path); });
    EXPECT_EQ(user.problems(), "");
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(_tcsicmp(path, c.expected.c_str()), 0) << path;
  }
}

TEST_F(FileDialogs, FolderPathDialogAndItsBrowseButton) {
  const tstring title = TEXT("Jobs folder");
  TCHAR path[MAX_PATH] = TEXT("C:\\start");
  tstring edit_text, label_text;
  bool selected_all = false, focused = false;
  DialogUser user;
  int result = user.Run(
      [&](DialogUser& u) {
        HWND dialog = u.WaitForTitle(title);
        if (!dialog) return;
        HWND edit = GetDlgItem(dialog, IDC_QF_PROMPT_EDIT);
        edit_text = Text(edit);
        label_text = Text(GetDlgItem(dialog, IDC_QF_PROMPT_LABEL));
        // The dialog selects the text and takes the focus as it finishes opening; on a loaded
        // machine that can come a little after its title is there.
        for (int tries = 0; tries < 100 && !(selected_all && focused); ++tries) {
          if (tries) Sleep(50);
          DWORD from = 1, to = 0;
          Send(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&from), reinterpret_cast<LPARAM>(&to));
          selected_all = from == 0 && to == edit_text.size();
          GUITHREADINFO info = {};
          info.cbSize = sizeof info;
          focused = GetGUIThreadInfo(GetWindowThreadProcessId(dialog, nullptr), &info) && info.hwndFocus == edit;
        }
        Send(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(TEXT("C:\\typed")));
        Press(dialog, IDOK);
      },
      [&] { return InputFolderDialog(nullptr, title.c_str(), TEXT("Where the jobs go:"), path); });
  EXPECT_EQ(user.problems(), "");
  EXPECT_EQ(edit_text, TEXT("C:\\start"));
  EXPECT_EQ(label_text, TEXT("Where the jobs go:"));
  EXPECT_TRUE(selected_all);
  EXPECT_TRUE(focused);
  EXPECT_EQ(result, 1);
  EXPECT_STREQ(path, TEXT("C:\\typed"));

  // Browse, choose a folder, then Cancel: the browsed folder stays in the buffer, the result is 0.
  const tstring chosen = WindowsFolder(TEXT("Fonts")), browsed_from = WindowsFolder(TEXT("system32"));
  _tcscpy(path, browsed_from.c_str());
  tstring edit_after_browse;
  bool browser_owned = false;
  DialogUser browsing;
  result = browsing.Run(
      [&](DialogUser& u) {
        HWND dialog = u.WaitForTitle(title);
        if (!dialog) return;
        Press(dialog, IDC_QF_PROMPT_BROWSE);
        HWND browser = u.WaitForOwned(dialog);
        if (!browser) return;
        browser_owned = true;
        if (!ShowsStartingFolder(browser, browsed_from)) u.Note("the browser did not show its starting folder");
        if (!SelectInBrowser(browser, chosen)) u.Note("the browser did not select the folder");
        Press(browser, IDOK);
        if (!WaitUntil([&] { return !IsWindow(browser); })) u.Note("the browser stayed");
        edit_after_browse = Text(GetDlgItem(dialog, IDC_QF_PROMPT_EDIT));
        Press(dialog, IDCANCEL);
      },
      [&] { return InputFolderDialog(nullptr, title.c_str(), nullptr, path); });
  EXPECT_EQ(browsing.problems(), "");
  EXPECT_TRUE(browser_owned);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(_tcsicmp(path, chosen.c_str()), 0) << path;
  EXPECT_EQ(_tcsicmp(edit_after_browse.c_str(), chosen.c_str()), 0) << edit_after_browse;
  EXPECT_TRUE(sink.errors.empty());
}

}  // namespace
