// The conversion window as the dispatcher shows it: a job that ends with the window shown opens it
// modally inside the end-of-document call, jobs that come meanwhile join it, the conversion runs
// in the background and is followed in the title and status bar, and the buttons view, mail and
// save the PDF; at close the PDF is kept in the automatic-save folder or deleted. The tests drive
// the window with real messages from a thread timer that runs while the window's loop runs; the
// PDFs stay in window_pdfs for the host check and the screenshots beside them.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>
#include <shellapi.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "common/globals.h"
#include "common/identity.h"
#include "common/packagefolders.h"
#include "common/registry_tree.h"
#include "common/registry.h"
#include "common/testdata/handler_log.h"
#include "common/testdata/msgbox_recorder.h"
#include "handler/mapi_mail.h"
#include "handler/pdf_propsheet.h"
#include "handler/pdf_thread.h"
#include "handler/testdata/window_fixture.h"
#include "handler/testdata/window_script.h"
#include "common/testdata/mail_client.h"
#include "jobfile/play_fixture.h"
#include "jobfile/reader_binding.h"
#include "qfx_ids.h"
#include "tests/eingabe.h"
#include "tests/fresh_folder.h"
#include "tests/temp_folder.h"
#include "tests/window_shot.h"

namespace {

using windowtest::FullPath;
using windowtest::WindowText;

const char kPrinter[] = "Quillforge Fenster Test";
const std::string kExchange = "window_pdfs";
const auto* const kFreshExchange = test::EmptiedBeforeTheTests(kExchange);
constexpr DWORD kStepMs = 60000;

bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

bool Complete(const std::string& pdf) {
  const std::string bytes = Exists(pdf) ? test::read_file(pdf) : std::string();
  return bytes.size() > 64 && bytes.find("%%EOF", bytes.size() - 64) != std::string::npos;
}

using windowtest::Script;

class ConversionWindow : public windowtest::WindowFixture {
 protected:
  static void SetUpTestSuite() { SetUpWindowSuite(kExchange); }
  void SetUp() override {
    ClearSettings();
    SetUpPrinter(kPrinter);
  }
  void TearDown() override { ClearSettings(); }
  static void ClearSettings() {
    ClearPrinterKey(kPrinter);
    DeleteRegistryTree(HKEY_CURRENT_USER, QF_PRODUCT_KEY "\\AutoSave");
  }
  static void SetDword(const char* name, DWORD value) {
    CPrinterKey key(kPrinter, 1);
    ASSERT_EQ(key.SetDword(name, value), 1);
  }
  // A temporary job file of the printer's, named and titled as given.
  QfJob Job(const std::string& title) {
    const std::string path = JobPath(title);
    EXPECT_TRUE(play_fixture::WriteTitledJob(path, title));
    return ShownJob(kPrinter, path);
  }
  // Waits (as a step) until the worker has finished the PDF and the window shows it: the title
  // then ends with the file's size.
  static bool Done(CPdfPropSheet& sheet) {
    ConversionStatus status;
    return sheet.GetConversionStatus(&status) && status.State == ConversionDone && !sheet.GetThread()->IsRunning() &&
           WindowText(sheet.m_hWnd).find(" pages, ") != std::string::npos;
  }
};

// The window shows its first job at once and converts it; two jobs that come within a second
// join it and are converted once, together, a little after the last; the title, the status bar and
// the button bar say what is there. At close the PDF stays in the automatic-save folder, where
// the window's older files beyond the kept number go, and a file the package did not write stays.
TEST_F(ConversionWindow, ShowsItsJobsConvertsThemOnceAndKeepsThePdfAtClose) {
  SetDword("AutoSaveSessions", 2);
  // A PDF of the user's own and two that windows kept earlier, all older than the new one.
  const std::string own = autosave_ + "\\Eigenes.pdf", old1 = autosave_ + "\\Alt1.pdf", old2 = autosave_ + "\\Alt2.pdf";
  for (const std::string& p : {own, old1, old2}) test::write_file(p, "%PDF-1.4\n");
  {
    CRegistryKey written;
    ASSERT_EQ(written.CreateF(HKEY_CURRENT_USER, QF_PRODUCT_KEY "\\AutoSave"), 1);
    written.SetDword(old1.c_str(), 1);
    written.SetDword(old2.c_str(), 1);
  }
  Sleep(50);  // the new PDF is the newest by its time of writing

  CPdfPropSheet sheet(kPrinter, 0);
  QfJob first = Job("Rechnung"), second = Job("Lieferschein"), third = Job("Mahnung");
  int starts_before_joining = 0;
  std::string title_with_one, title_converted;
  Script script(&sheet, {
      [&] {
        if (!sheet.m_hWnd || !IsWindowVisible(sheet.m_hWnd) || sheet.GetConversionStarts() == 0) return false;
        title_with_one = WindowText(sheet.m_hWnd);
        Shot(sheet.m_hWnd, "window_converting");
        // Two more jobs within a second: each joins the open window.
        starts_before_joining = sheet.GetConversionStarts();
        for (QfJob* job : {&second, &third}) {
          int result = 0, release = 1;
          sheet.OnEndDoc(job, &result, &release);
          EXPECT_EQ(result, 1);
          EXPECT_EQ(release, 0);
        }
        EXPECT_EQ(sheet.GetThread(), nullptr);  // the conversion of the one job was given up
        return true;
      },
      [&] { return sheet.GetConversionStarts() > starts_before_joining && Done(sheet); },
      [&] {
        title_converted = WindowText(sheet.m_hWnd);
        Shot(sheet.m_hWnd, "window_finished");
        // A bookmark from another process names an address the worker did not offer: not read.
        CBookmarkItem foreign;
        EXPECT_EQ(SendMessageA(sheet.m_hWnd, CPdfPropSheet::MessageId(CPdfPropSheet::kAddBookmark), 0,
                               reinterpret_cast<LPARAM>(&foreign)),
                  0);
        EXPECT_EQ(SendMessageA(sheet.m_hWnd, CPdfPropSheet::MessageId(CPdfPropSheet::kAddBookmark), 0, 1), 0);
        PostMessageA(sheet.m_hWnd, WM_COMMAND, IDCANCEL, 0);  // Close
        return true;
      },
  });
  int result = 0, release = 0;
  sheet.OnEndDoc(&first, &result, &release);
  EXPECT_TRUE(script.Finished());
  EXPECT_EQ(result, 1);
  EXPECT_EQ(release, 1);  // closed: the dispatcher may let the handler go
  EXPECT_EQ(sheet.m_hWnd, nullptr);
  EXPECT_EQ(sheet.GetJobCount(), 3u);
  EXPECT_EQ(sheet.GetConversionStarts(), starts_before_joining + 1);  // one conversion of the three

  // While the worker reports progress the title shows the percentage instead of the job's name.
  EXPECT_TRUE(title_with_one.find("Rechnung") != std::string::npos || title_with_one.find('%') != std::string::npos)
      << title_with_one;
  // "Quillforge - 3 jobs, 9 pages, <size>" while active.
  EXPECT_EQ(title_converted.rfind("Quillforge - 3 jobs, ", 0), 0u) << title_converted;
  EXPECT_NE(title_converted.find(" pages, "), std::string::npos) << title_converted;

  const std::string kept = sheet.GetOutputFile();
  ASSERT_FALSE(kept.empty());
  EXPECT_EQ(kept, autosave_ + "\\Rechnung.pdf");
  EXPECT_TRUE(Complete(kept));
  EXPECT_TRUE(CopyFileA(kept.c_str(), (exchange_ + "\\Kept.pdf").c_str(), FALSE));
  EXPECT_TRUE(Exists(own));    // not the package's: never pruned
  EXPECT_FALSE(Exists(old1));  // the oldest of the window's files
  EXPECT_TRUE(Exists(old2));
  EXPECT_TRUE(boxes_.calls.empty());
}

// The status bar and the button bar of a shown window: six parts, View, Save, Send (with a mail
// client), Help, Close and Print from left to right on one row, centred, Print enabled; the
// sheet's OK and Apply buttons are hidden. A policy value hides a button and the ones after it
// move left.
TEST_F(ConversionWindow, LaysOutItsButtonBarAndStatusBar) {
  test::MailClient client(folder_.path() + "\\mapi.log");
  struct Case {
    const char* policy;  // null: none
    std::vector<UINT> shown;
  };
  const Case cases[] = {
      {nullptr, {287, 191, 288, IDHELP, IDCANCEL, 155}},
      {"NoHelpButton", {287, 191, 288, IDCANCEL, 155}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.policy ? c.policy : "all");
    ClearSettings();
    ASSERT_EQ(SetPrinterAutoSaveDir(kPrinter, autosave_.c_str()), 1);
    SetDword("AutoSave", 0);
    if (c.policy) {
      CRegistryKey policy;
      char path[MAX_PATH];
      ASSERT_EQ(policy.CreateF(HKEY_CURRENT_USER, "%s\\CustomSettings", GetPrinterKeyPath(kPrinter, path)), 1);
      policy.SetDword(c.policy, 1);
    }
    CPdfPropSheet sheet(kPrinter, 0);
    QfJob job = Job("Bericht");
    Script script(&sheet, {
        [&] {
          if (!sheet.m_hWnd || !IsWindowVisible(sheet.m_hWnd) || !Done(sheet)) return false;
          HWND w = sheet.m_hWnd;
          EXPECT_FALSE(IsWindowVisible(GetDlgItem(w, IDOK)));
          EXPECT_FALSE(IsWindowVisible(GetDlgItem(w, 12321)));
          std::vector<RECT> rects;
          for (UINT id : {287u, 191u, 288u, static_cast<UINT>(IDHELP), static_cast<UINT>(IDCANCEL), 155u}) {
            HWND b = GetDlgItem(w, static_cast<int>(id));
            const bool shown = b && IsWindowVisible(b);
            const bool expected = std::find(c.shown.begin(), c.shown.end(), id) != c.shown.end();
            EXPECT_EQ(shown, expected) << id;
            if (!shown) continue;
            RECT r;
            GetWindowRect(b, &r);
            MapWindowPoints(nullptr, w, reinterpret_cast<POINT*>(&r), 2);
            rects.push_back(r);
          }
          for (std::size_t i = 1; i < rects.size(); ++i) {
            EXPECT_GT(rects[i].left, rects[i - 1].right) << i;  // left to right, not overlapping
            EXPECT_EQ(rects[i].top, rects[0].top) << i;
          }
          RECT client;
          GetClientRect(w, &client);
          if (!rects.empty()) {
            const int left = rects.front().left, right = client.right - rects.back().right;
            EXPECT_LE(std::abs(left - right), 2) << left << " " << right;  // centred
          }
          EXPECT_TRUE(IsWindowEnabled(GetDlgItem(w, 155)));  // it opens the print dialog
          HWND bar = GetDlgItem(w, CPdfPropSheet::kStatusBarId);
          EXPECT_NE(bar, nullptr);
          EXPECT_GE(SendMessageA(bar, SB_GETPARTS, 0, 0), 5);
          char part[64] = {};
          SendMessageA(bar, SB_GETTEXTA, 4, reinterpret_cast<LPARAM>(part));
          EXPECT_EQ(std::string(part).rfind(" PDF 1.", 0), 0u) << part;
          if (!c.policy) Shot(w, "window_buttons");
          // A change that affects the PDF cancels the conversion: the unsaved output goes.
          const std::string output = sheet.GetOutputFile();
          EXPECT_EQ(SendMessageA(w, CPdfPropSheet::MessageId(CPdfPropSheet::kCancelConversion), 0, 0), 1);
          EXPECT_EQ(sheet.GetThread(), nullptr);
          EXPECT_FALSE(Exists(output)) << output;
          PostMessageA(w, WM_COMMAND, IDCANCEL, 0);
          return true;
        },
    });
    int result = 0, release = 0;
    sheet.OnEndDoc(&job, &result, &release);
    EXPECT_TRUE(script.Finished());
    // AutoSave off: the unsaved PDF went at close.
    EXPECT_FALSE(Exists(autosave_ + "\\Bericht.pdf"));
  }
}

// A packed job file joins the list member by member; a member deleted as a whole is neither
// counted nor converted and does not name the document, and a list of only such members leaves
// the handler inactive.
TEST_F(ConversionWindow, ItsJobListCountsOnlyJobsNotDeletedAsAWhole) {
  const std::string members[2] = {folder_.path() + "\\eins.qf", folder_.path() + "\\zwei.qf"};
  ASSERT_TRUE(play_fixture::WriteTitledJob(members[0], "Erster"));
  ASSERT_TRUE(play_fixture::WriteTitledJob(members[1], "Zweiter"));
  struct Case {
    bool deleted[2];
    int active;
    const char* first_name;
  };
  const Case cases[] = {
      {{false, false}, 1, "Erster"},
      {{true, false}, 1, "Zweiter"},
      {{true, true}, 0, ""},
  };
  auto PutU32 = [](std::string* out, DWORD v) { out->append(reinterpret_cast<const char*>(&v), 4); };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(++n);
    // The stored container: head, then each member followed by its deleted pages (all: ~0).
    std::string head = "TAVC", body;
    PutU32(&head, 1);
    PutU32(&head, 2);
    const DWORD start = 12 + 8 * 2;
    for (int i = 0; i < 2; ++i) {
      const std::string bytes = test::read_file(members[i]);
      PutU32(&head, start + static_cast<DWORD>(body.size()));
      PutU32(&head, static_cast<DWORD>(bytes.size()));
      body += bytes;
      PutU32(&body, c.deleted[i] ? 0xFFFFFFFF : 0);
    }
    const std::string container = FullPath(folder_.path() + "\\packed" + std::to_string(n) + ".qf");
    test::write_file(container, head + body);
    CPdfPropSheet sheet(kPrinter, 0);
    ASSERT_EQ(sheet.AddJob(container.c_str(), 0), 1);
    EXPECT_EQ(sheet.GetJobCount(), 2u);
    EXPECT_EQ(sheet.IsActive(), c.active);
    EXPECT_EQ(sheet.FirstJobName(), c.first_name);
  }
  EXPECT_TRUE(boxes_.calls.empty());
}

// The window's title from what it knows: a job's name cut to 32 characters, the number of jobs,
// the pages, the percentage while converting (none while the total is not known), the size when
// done, shorter forms while inactive, and the printer's name after an inactive window's title when
// the package has several printers.
TEST_F(ConversionWindow, ItsTitleSaysWhatIsBeingConverted) {
  ConversionStatus running{}, unknown_total{}, done{};
  running.State = ConversionRunning;
  running.BytesDone = 45;
  running.BytesTotal = 100;
  unknown_total.State = ConversionRunning;
  done.State = ConversionDone;
  const std::string long_name = "Ein sehr langer Dokumentname mit mehr als zweiunddreissig Zeichen";
  struct Case {
    int jobs, pages;
    bool active;
    const ConversionStatus* status;
    bool several;
    const char* expected;
  };
  const Case cases[] = {
      {0, 0, true, nullptr, false, "Quillforge"},
      {1, 1, true, nullptr, false, "Quillforge - Ein sehr langer Dokumentname mit, 1 page"},
      {2, 5, true, nullptr, false, "Quillforge - 2 jobs, 5 pages"},
      {1, 5, false, nullptr, false, "5 pages"},
      {2, 5, false, nullptr, true, "2 jobs, 5 pages - Buero"},
      {2, 5, true, &running, false, "Converting... 45%"},
      {2, 5, true, &unknown_total, false, "Quillforge - 2 jobs, 5 pages"},
      {2, 5, true, &done, false, "Quillforge - 2 jobs, 5 pages, 12 KB"},
      {1, 5, false, &done, false, "5 pages, 12 KB"},
      {2, 5, false, &done, true, "2 jobs, 5 pages, 12 KB - Buero"},
  };
  for (const Case& c : cases) {
    WindowTitleFacts facts;
    facts.name = "Quillforge";
    facts.jobs = c.jobs;
    facts.first_job = long_name;
    facts.pages = c.pages;
    facts.active = c.active;
    facts.status = c.status;
    facts.size_text = "12 KB";
    facts.printer = "Buero";
    facts.several_printers = c.several;
    EXPECT_EQ(ComposeWindowTitle(facts), c.expected);
  }
}

// With the question before keeping a large PDF (here from 0 megabytes on, so every PDF is large),
// closing asks; Yes keeps the PDF in the automatic-save folder, No deletes it.
TEST_F(ConversionWindow, ALargePdfIsKeptAtCloseOnlyWhenTheUserAgrees) {
  SetDword("AskAutoSave", 1);
  SetDword("AutoSaveMaxSize", 999999);  // less than one megabyte: a limit of 0
  for (const int answer : {IDYES, IDNO}) {
    SCOPED_TRACE(answer);
    boxes_.calls.clear();
    boxes_.answers = {answer};
    CPdfPropSheet sheet(kPrinter, 0);
    QfJob job = Job(answer == IDYES ? "Behalten" : "Verwerfen");
    Script script(&sheet, {
        [&] {
          if (!sheet.m_hWnd || !IsWindowVisible(sheet.m_hWnd) || !Done(sheet)) return false;
          PostMessageA(sheet.m_hWnd, WM_COMMAND, IDCANCEL, 0);
          return true;
        },
    });
    int result = 0, release = 0;
    sheet.OnEndDoc(&job, &result, &release);
    EXPECT_TRUE(script.Finished());
    ASSERT_EQ(boxes_.calls.size(), 1u);
    EXPECT_EQ(boxes_.calls[0].id, static_cast<UINT>(IDS_KEEP_LARGE_PDF));
    EXPECT_EQ(Exists(autosave_ + "\\" + (answer == IDYES ? "Behalten" : "Verwerfen") + ".pdf"), answer == IDYES);
  }
}

// A mail client whose logon fails as a whole offers two repair commands: they run, once, only when
// a user at the sending window agrees (an administrator; others are told that they cannot), never
// for a send without a window or with the questions silenced; the send goes on after a repair.
TEST_F(ConversionWindow, ABrokenMailClientIsRepairedOnlyWithTheUsersConsent) {
  const std::string log = folder_.path() + "\\mapi.log";
  test::MailClient client(log);
  const std::string icons = folder_.path() + "\\icons.txt", reinstall = folder_.path() + "\\reinstall.txt";
  {
    char system[MAX_PATH];
    GetSystemDirectoryA(system, MAX_PATH);
    CRegistryKey info;
    ASSERT_EQ(info.Create(HKEY_LOCAL_MACHINE, "SOFTWARE\\Clients\\Mail\\Quillforge Testpost\\InstallInfo"), 1);
    info.SetString("ShowIconsCommand", (std::string("\"") + system + "\\cmd.exe\" /c echo x> \"" + icons + "\"").c_str());
    info.SetString("ReinstallCommand", (std::string("\"") + system + "\\cmd.exe\" /c echo x> \"" + reinstall + "\"").c_str());
  }
  HWND owner = CreateWindowExA(0, "STATIC", "Sender", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  const std::string pdf = folder_.path() + "\\Anhang.pdf";
  test::write_file(pdf, "%PDF-1.4\n");
  struct Case {
    bool with_owner;
    int admin;
    DWORD silent;
    int answer;
    std::vector<UINT> boxes;
    bool repaired, sent;
  };
  const Case cases[] = {
      {true, 1, 0, IDYES, {IDS_MAPI_REPAIR_QUESTION}, true, true},
      {true, 1, 0, IDNO, {IDS_MAPI_REPAIR_QUESTION, IDS_CALL_FAILED}, false, false},
      {true, 0, 0, IDYES, {IDS_MAPI_REPAIR_NOT_ADMIN}, false, false},
      {false, 1, 0, IDYES, {IDS_CALL_FAILED}, false, false},
      {true, 1, 1, IDYES, {IDS_CALL_FAILED}, false, false},
  };
  SetEnvironmentVariableA("QF_FAKE_MAPI_LOGON_FAILS", "1");
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.with_owner) + " " + std::to_string(c.admin) + " " + std::to_string(c.silent) + " " +
                 std::to_string(c.answer));
    DeleteFileA(icons.c_str());
    DeleteFileA(reinstall.c_str());
    SetUserAdminForTests(c.admin);
    CommonGlobals.Silent = c.silent;
    boxes_.calls.clear();
    boxes_.answers = {c.answer};
    EmailSettings mail;
    mail.view_message = 0;
    EXPECT_EQ(SendFileByMail(pdf.c_str(), c.with_owner ? owner : nullptr, mail, 0), c.sent ? 1 : 0);
    std::vector<UINT> seen;
    for (const MsgBoxCall& call : boxes_.calls) seen.push_back(call.id);
    EXPECT_EQ(seen, c.boxes);
    EXPECT_EQ(Exists(icons), c.repaired);
    EXPECT_EQ(Exists(reinstall), c.repaired);
  }
  SetEnvironmentVariableA("QF_FAKE_MAPI_LOGON_FAILS", nullptr);
  CommonGlobals.Silent = 0;
  SetUserAdminForTests(-2);
  boxes_.calls.clear();
  DestroyWindow(owner);
}

// The test window of the Customize tab: shown modeless by the job's end, which returns at once
// keeping the handler; closed, it tells the notify callback (code 204, the handler).
HandlerHandle g_notified = 0;
DWORD g_notify_code = 0;
INT_PTR WINAPI RecordNotify(DWORD code, INT_PTR param) {
  g_notify_code = code;
  g_notified = static_cast<HandlerHandle>(param);
  return 0;
}

TEST_F(ConversionWindow, ATestWindowIsModelessAndTellsWhenItHasClosed) {
  CQfsPropertySheet::SetNotifyCallback(RecordNotify);
  g_notified = 0;
  g_notify_code = 0;
  {
    CPdfPropSheet sheet(kPrinter, kSheetTestWindow);
    QfJob job = Job("Probe");
    int result = 0, release = 1;
    sheet.OnEndDoc(&job, &result, &release);
    EXPECT_EQ(result, 1);
    EXPECT_EQ(release, 0);
    ASSERT_NE(sheet.m_hWnd, nullptr);
    EXPECT_TRUE(IsWindowVisible(sheet.m_hWnd));
    PostMessageA(sheet.m_hWnd, WM_COMMAND, IDCANCEL, 0);
    const DWORD end = GetTickCount() + kStepMs;
    while (sheet.m_hWnd && static_cast<LONG>(end - GetTickCount()) > 0) {
      MSG msg;
      while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
      }
      Sleep(10);
    }
    EXPECT_EQ(sheet.m_hWnd, nullptr);
    EXPECT_EQ(g_notify_code, kCallbackDeleteHandler);
    EXPECT_EQ(g_notified, reinterpret_cast<HandlerHandle>(static_cast<CQfsPropertySheet*>(&sheet)));
  }
  CQfsPropertySheet::SetNotifyCallback(nullptr);
}

// A file kind whose "open" verb copies the file beside itself (name + ".opened"): what the shell
// runs shows which file it was asked to open. It stands for the user's PDF viewer while it lives.
class PdfViewer {
 public:
  PdfViewer() {
    char system[MAX_PATH];
    GetSystemDirectoryA(system, MAX_PATH);
    const std::string command = std::string("\"") + system + "\\cmd.exe\" /c copy \"%1\" \"%1.opened\"";
    CRegistryKey kind;
    kind.Create(HKEY_CLASSES_ROOT, "QfWindowTest.Pdf\\shell\\open\\command");
    kind.SetDefaultString(command.c_str());
    CRegistryKey extension;
    extension.Create(HKEY_CLASSES_ROOT, ".pdf");
    had_ = extension.GetDefaultString() != nullptr;
    if (had_) before_ = extension.GetDefaultString();
    extension.SetDefaultString("QfWindowTest.Pdf");
  }
  ~PdfViewer() {
    CRegistryKey extension;
    if (extension.OpenWriteF(HKEY_CLASSES_ROOT, ".pdf")) {
      if (had_) extension.SetDefaultString(before_.c_str());
      else extension.DeleteValue(nullptr);
    }
    DeleteRegistryTree(HKEY_CLASSES_ROOT, "QfWindowTest.Pdf");
  }
  PdfViewer(const PdfViewer&) = delete;
  PdfViewer& operator=(const PdfViewer&) = delete;

 private:
  bool had_ = false;
  std::string before_;
};

// The save dialog the window opened: a dialog of this thread owned by the window.
struct DialogSearch {
  HWND owner, found;
};
BOOL CALLBACK FindOwnedDialog(HWND w, LPARAM p) {
  auto* s = reinterpret_cast<DialogSearch*>(p);
  char name[32] = {};
  GetClassNameA(w, name, sizeof name);
  if (w != s->owner && IsWindowVisible(w) && std::string(name) == "#32770" && GetWindow(w, GW_OWNER) == s->owner)
    s->found = w;
  return s->found == nullptr;
}
HWND FindSaveDialog(HWND owner) {
  DialogSearch search{owner, nullptr};
  EnumThreadWindows(GetCurrentThreadId(), FindOwnedDialog, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// View opens the finished PDF through the shell, Send hands it to the mail client as the
// attachment, Save writes it under the name typed into the save dialog, which becomes the
// window's PDF: the generated one goes, and the saved one stays when the window closes.
TEST_F(ConversionWindow, ViewsSendsAndSavesThePdf) {
  PdfViewer viewer;
  const std::string log = folder_.path() + "\\mapi.log";
  test::MailClient client(log);
  const std::string saved = FullPath(folder_.path() + "\\Gespeichert.pdf");
  CPdfPropSheet sheet(kPrinter, 0);
  QfJob job = Job("Angebot");
  std::string generated;
  Script script(&sheet, {
      [&] {
        if (!sheet.m_hWnd || !IsWindowVisible(sheet.m_hWnd) || !Done(sheet)) return false;
        generated = sheet.GetOutputFile();
        PostMessageA(sheet.m_hWnd, WM_COMMAND, CPdfPropSheet::kViewButton, 0);
        return true;
      },
      [&] {
        if (!Complete(generated + ".opened")) return false;
        PostMessageA(sheet.m_hWnd, WM_COMMAND, CPdfPropSheet::kSendButton, 0);
        return true;
      },
      [&] {
        if (!Exists(log) || test::read_file(log).find("send ") == std::string::npos) return false;
        PostMessageA(sheet.m_hWnd, WM_COMMAND, CPdfPropSheet::kSaveButton, 0);
        return true;
      },
      [&] {
        HWND dialog = FindSaveDialog(sheet.m_hWnd);
        if (!dialog) return false;
        // The file name box of the dialog (a combo box in one style, an edit box in the other).
        for (int id : {1148, 1152}) SetDlgItemTextA(dialog, id, saved.c_str());
        PostMessageA(dialog, WM_COMMAND, IDOK, reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDOK)));
        return true;
      },
      [&] {
        if (sheet.GetOutputState() != 2 || !Complete(saved)) return false;
        Shot(sheet.m_hWnd, "window_saved");
        // Ctrl+C on the first page puts the saved PDF on the clipboard as a file.
        SetForegroundWindow(sheet.m_hWnd);
        test::key_press('C', VK_CONTROL);
        return true;
      },
      [&] {
        if (!OpenClipboard(nullptr)) return false;
        char on_clipboard[MAX_PATH] = {};
        if (HDROP drop = static_cast<HDROP>(GetClipboardData(CF_HDROP))) DragQueryFileA(drop, 0, on_clipboard, MAX_PATH);
        CloseClipboard();
        if (lstrcmpiA(on_clipboard, saved.c_str()) != 0) return false;
        PostMessageA(sheet.m_hWnd, WM_COMMAND, IDCANCEL, 0);
        return true;
      },
  });
  int result = 0, release = 0;
  sheet.OnEndDoc(&job, &result, &release);
  EXPECT_TRUE(script.Finished());
  EXPECT_EQ(generated, autosave_ + "\\Angebot.pdf");
  const std::string mail = Exists(log) ? test::read_file(log) : std::string();
  EXPECT_NE(mail.find(" file=-1:\"" + generated + "\":\"Angebot.pdf\""), std::string::npos) << mail;
  EXPECT_EQ(sheet.GetOutputFile(), saved);
  EXPECT_EQ(sheet.GetSavedName(), saved);
  EXPECT_FALSE(Exists(generated));  // the copy took its place
  EXPECT_TRUE(Complete(saved));     // saved by the user: kept at close
  EXPECT_TRUE(CopyFileA(saved.c_str(), (exchange_ + "\\Gespeichert.pdf").c_str(), FALSE));
  EXPECT_TRUE(boxes_.calls.empty());
}

}  // namespace
