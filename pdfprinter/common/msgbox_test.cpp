// The package's message boxes: texts and inserts, the default answers of Silent, and under the
// display the details button and the Retry/Ignore form, pressed by a helper thread.
#include <gtest/gtest.h>
#include <windows.h>

#include <functional>
#include <string>
#include <thread>

#include "common/globals.h"
#include "common/msgbox.h"
#include "common/testdata/msgbox_recorder.h"
#include "qfx_ids.h"

namespace {

// The test program carries the package's version, so the library beside it loads.
class MessageBoxes : public ::testing::Test {
 protected:
  // The resource library is loaded once for the whole suite, because the numbered texts come out
  // of it. A failed load ends the suite here rather than in each test that expects a text.
  static void SetUpTestSuite() { ASSERT_EQ(InitCommonLibrary(GetModuleHandleA(nullptr)), 1); }
  static void TearDownTestSuite() { FreeResourceDll(); }
  // Silent is a program-wide setting, so it is cleared on both sides of a test. Left at 1, it
  // would suppress the boxes of the tests below that wait for a real window.
  void SetUp() override { CommonGlobals.Silent = 0; }
  void TearDown() override { CommonGlobals.Silent = 0; }
};

// Reads the templates compiled into the test program for the duration of one test.
class TestTemplates {
 public:
  // Numbered texts are read through CommonGlobals.ResourceModule, so pointing it at the test
  // program makes its own templates visible. The destructor puts the library's handle back, also
  // when an ASSERT leaves the test early.
  TestTemplates() : saved_(CommonGlobals.ResourceModule) { CommonGlobals.ResourceModule = GetModuleHandleA(nullptr); }
  ~TestTemplates() { CommonGlobals.ResourceModule = saved_; }

 private:
  HMODULE saved_;
};

// Runs each wrapper with Silent set and checks the answer, the type word and the details. The
// default is the affirmative button, except for Retry/Ignore, which gives IDIGNORE. The
// Retry/Cancel forms answer IDOK, a button they do not have, so a caller comparing with IDRETRY
// alone gets no match under Silent.
TEST_F(MessageBoxes, SilentAnswersEveryFormWithItsDefault) {
  CommonGlobals.Silent = 1;
  const UINT err = MB_SETFOREGROUND | MB_ICONERROR;
  const UINT info = MB_SETFOREGROUND | MB_ICONINFORMATION;
  const UINT question = MB_SETFOREGROUND | MB_ICONQUESTION;
  struct Case {
    const char* name;
    // The wrappers differ in their argument lists, so each is called inside a lambda that gives
    // the table one signature.
    std::function<int()> show;
    UINT type;
    int answer;
  } cases[] = {
      {"ErrorId", [] { return MsgBoxErrorId(IDS_INTERNAL_ERROR, "x"); }, err, IDOK},
      {"Error", [] { return MsgBoxError("e %d", 1); }, err, IDOK},
      {"ErrorNumbers", [] { return MsgBoxErrorNumbers(1, 2); }, err, IDOK},
      {"InternalError", [] { return MsgBoxInternalError("x"); }, err, IDOK},
      {"ErrorNoText", [] { return MsgBoxErrorNoText(); }, err, IDOK},
      {"LastError", [] { return MsgBoxLastError("ReadFile"); }, err, IDOK},
      {"SystemError", [] { return MsgBoxSystemError("ReadFile", 5); }, err, IDOK},
      {"InfoId", [] { return MsgBoxInfoId(IDS_PRESENT); }, info, IDOK},
      {"Info", [] { return MsgBoxInfo("i"); }, info, IDOK},
      {"InfoOkCancelId", [] { return MsgBoxInfoOkCancelId(IDS_PRESENT); }, info | MB_OKCANCEL, IDOK},
      {"InfoOkCancel", [] { return MsgBoxInfoOkCancel("i"); }, info | MB_OKCANCEL, IDOK},
      {"RetryCancelId", [] { return MsgBoxRetryCancelId(IDS_PRESENT); }, err | MB_RETRYCANCEL, IDOK},
      {"RetryCancel", [] { return MsgBoxRetryCancel("r"); }, err | MB_RETRYCANCEL, IDOK},
      {"RetryIgnoreId", [] { return MsgBoxRetryIgnoreId(IDS_PRESENT); }, err | MB_QF_RETRYIGNORE, IDIGNORE},
      {"RetryIgnore", [] { return MsgBoxRetryIgnore("r"); }, err | MB_QF_RETRYIGNORE, IDIGNORE},
      {"WarningId", [] { return MsgBoxWarningId(IDS_PRESENT); }, MB_SETFOREGROUND | MB_ICONWARNING, IDOK},
      {"Warning", [] { return MsgBoxWarning("w"); }, MB_SETFOREGROUND | MB_ICONWARNING, IDOK},
      {"YesNoId", [] { return MsgBoxYesNoId(IDS_PRESENT); }, question | MB_YESNO, IDYES},
      {"YesNo", [] { return MsgBoxYesNo("q"); }, question | MB_YESNO, IDYES},
      {"YesNoCancelId", [] { return MsgBoxYesNoCancelId(IDS_PRESENT); }, question | MB_YESNOCANCEL, IDYES},
      {"YesNoCancel", [] { return MsgBoxYesNoCancel("q"); }, question | MB_YESNOCANCEL, IDYES},
  };
  for (const Case& c : cases) {
    // A new recorder for each row, so that calls[0] is that row's own box.
    MsgBoxRecorder boxes;
    SetMsgBoxDetails("details of %s", c.name);
    EXPECT_EQ(c.show(), c.answer) << c.name;
    // ASSERT and not EXPECT: the lines below index calls[0], which must exist.
    ASSERT_EQ(boxes.calls.size(), 1u) << c.name;
    EXPECT_TRUE(boxes.calls[0].suppressed) << c.name;
    EXPECT_EQ(boxes.calls[0].type, c.type) << c.name;
    EXPECT_FALSE(boxes.calls[0].text.empty()) << c.name;
    EXPECT_EQ(boxes.calls[0].details, std::string("details of ") + c.name) << c.name;
    // The details went with the suppressed box.
    EXPECT_EQ(MsgBoxInfo("next"), IDOK);
    EXPECT_EQ(boxes.calls.back().details, "") << c.name;
  }
}

TEST_F(MessageBoxes, NumberedTextsCarryTheirInserts) {
  MsgBoxRecorder boxes;
  // The answers are handed out in the order of the calls. IDRETRY goes to an error box, which has
  // no such button, to show that a wrapper returns the responder's answer unchanged.
  boxes.answers = {IDCANCEL, IDNO, IDRETRY};
  EXPECT_EQ(MsgBoxInfoOkCancelId(IDS_INTERNAL_ERROR, "new File failed"), IDCANCEL);
  EXPECT_EQ(MsgBoxYesNo("%s has %d pages", "a.pdf", 3), IDNO);
  EXPECT_EQ(MsgBoxErrorNumbers(-3, 7), IDRETRY);
  ASSERT_EQ(boxes.calls.size(), 3u);
  EXPECT_EQ(boxes.calls[0].id, UINT(IDS_INTERNAL_ERROR));
  EXPECT_EQ(boxes.calls[0].inserts, std::vector<std::string>{"new File failed"});
  EXPECT_EQ(boxes.calls[0].text, "An internal error occurred: new File failed.");
  EXPECT_FALSE(boxes.calls[0].suppressed);
  EXPECT_EQ(boxes.calls[1].id, 0u);
  EXPECT_EQ(boxes.calls[1].text, "a.pdf has 3 pages");
  // The two numbers reach the text as string inserts: -3 and 7 become "-3" and "7".
  EXPECT_EQ(boxes.calls[2].inserts, (std::vector<std::string>{"-3", "7"}));
  EXPECT_EQ(boxes.calls[2].text, "An error occurred (-3, 7).");
}

// The library has no text 19999, so the text is empty and the box is suppressed although Silent is
// 0. The caller gets IDYES, the same answer as under Silent.
TEST_F(MessageBoxes, MissingTextsGiveTheDefaultWithoutABox) {
  MsgBoxRecorder boxes;
  EXPECT_EQ(MsgBoxYesNoId(19999), IDYES);
  ASSERT_EQ(boxes.calls.size(), 1u);
  EXPECT_TRUE(boxes.calls[0].suppressed);
  EXPECT_EQ(boxes.calls[0].text, "");
}

TEST_F(MessageBoxes, InsertsFollowTheirNumbersAndStayWithinTheSize) {
  TestTemplates templates;
  char text[64];
  // Arguments belong to insert numbers and not to positions in the text: A is ^1 and B is ^2, even
  // where ^2 comes first.
  EXPECT_STREQ(LoadStringArgs(text, 64, 20001, "A", "B"), "B before A");
  EXPECT_STREQ(LoadStringArgs(text, 64, 20003), "plain");
  // The size counts the terminator: the full text would be "xabcdefghy", and 8 characters of room
  // keep the first 7.
  EXPECT_STREQ(LoadStringArgs(text, 8, 20004, "abcdefgh"), "xabcdef");
  // A null insert counts as an empty one, so only the x and y around it remain.
  EXPECT_STREQ(LoadStringArgs(text, 64, 20004, nullptr), "xy");
  EXPECT_STREQ(LoadStringArgs(text, 64, 20005, "B"), "50^% B");  // a caret without insert number stays
  EXPECT_STREQ(LoadStringArgs(text, 64, 19999, "A"), "");
  MsgBoxRecorder boxes;
  MsgBoxInfoId(20002, "A", "unused");
  ASSERT_EQ(boxes.calls.size(), 1u);
  EXPECT_EQ(boxes.calls[0].inserts, std::vector<std::string>{"A"});  // ^1 twice takes one argument
  EXPECT_EQ(boxes.calls[0].text, "A and A again");
}

TEST_F(MessageBoxes, LongTextsAreCutNotOverrun) {
  MsgBoxRecorder boxes;
  const std::string long_text(3000, 'x');
  // Two runs of 3000 characters ask for 6000; the box keeps the first 511.
  MsgBoxError("%s%s", long_text.c_str(), long_text.c_str());
  ASSERT_EQ(boxes.calls.size(), 1u);
  EXPECT_EQ(boxes.calls[0].text, std::string(511, 'x'));
  // The limit also holds for a numbered text whose insert is too long: the fixed words before the
  // insert count towards the 511.
  MsgBoxInternalError(long_text.c_str());
  EXPECT_EQ(boxes.calls[1].text.size(), 511u);
  // A details format of 511 characters or more is kept as it stands, unformatted.
  const std::string long_format = std::string(600, 'd') + "%s";
  SetMsgBoxDetails(long_format.c_str());
  MsgBoxInfo("i");
  EXPECT_EQ(boxes.calls[2].details, long_format);
  // The insert contains a printf sign on purpose: inserts are copied as they are and not formatted
  // a second time.
  SetMsgBoxDetailsId(IDS_INTERNAL_ERROR, "%d stays");
  MsgBoxInfo("i");
  EXPECT_EQ(boxes.calls[3].details, "An internal error occurred: %d stays.");
  SetMsgBoxDetailsId(IDS_INTERNAL_ERROR, "x");
  // Number 0 drops the details set just before, so the next box has none.
  SetMsgBoxDetailsId(0);
  MsgBoxInfo("i");
  EXPECT_EQ(boxes.calls[4].details, "");
}

TEST_F(MessageBoxes, SystemErrorTextsEndWithoutLineEndsOrFullStop) {
  EXPECT_STREQ(FormatSystemErrorText(0), "");
  EXPECT_STREQ(FormatSystemErrorText(0x2000FFFF), "");  // no platform text: no lone full stop
  // Copied into a string at once, because the error texts share one buffer that the
  // FormatSystemErrorText call below overwrites.
  const std::string plain = GetSystemErrorTextPlain(ERROR_FILE_NOT_FOUND);
  ASSERT_FALSE(plain.empty());
  // The expected text is derived from the platform's own, so the test does not depend on the
  // language of Windows.
  std::string expected = plain;
  while (!expected.empty() && (expected.back() == '\r' || expected.back() == '\n')) expected.pop_back();
  if (!expected.empty() && expected.back() == '.') expected.pop_back();
  EXPECT_EQ(std::string(FormatSystemErrorText(ERROR_FILE_NOT_FOUND)), ".\n\n" + expected);
  MsgBoxRecorder boxes;
  // Set directly before the call, since other API calls in between could replace the thread's last
  // error.
  SetLastError(ERROR_ACCESS_DENIED);
  MsgBoxLastError("CreateFile");
  ASSERT_EQ(boxes.calls.size(), 1u);
  EXPECT_EQ(boxes.calls[0].id, UINT(IDS_CALL_FAILED));
  ASSERT_EQ(boxes.calls[0].inserts.size(), 2u);
  EXPECT_EQ(boxes.calls[0].inserts[0], "CreateFile");
  // The second insert brings its own full stop and blank line, as FormatSystemErrorText builds it.
  EXPECT_EQ(boxes.calls[0].inserts[1].substr(0, 3), ".\n\n");
}

TEST_F(MessageBoxes, TheOwnerStackRemembersFiveOwnersBelowTheTop) {
  HWND windows[8];
  // Message-only windows are real handles that never appear on the screen, which is all the stack
  // needs here.
  for (HWND& w : windows) w = CreateWindowA("STATIC", "", 0, 0, 0, 1, 1, HWND_MESSAGE, nullptr, nullptr, nullptr);
  EXPECT_EQ(COwnerWindowStack::GetOwner(), nullptr);
  COwnerWindowStack::Push(nullptr);  // ignored
  for (HWND w : windows) COwnerWindowStack::Push(w);
  // Five owners are saved below the top; later pushes are ignored, and so are their pops.
  EXPECT_EQ(COwnerWindowStack::GetOwner(), windows[4]);
  // Pushes beyond the limit are still counted: these three pops only cancel windows 5 to 7, and
  // the owner stays windows[4]. Each Push therefore needs its Pop, even when it had no effect.
  for (int i = 0; i < 3; ++i) COwnerWindowStack::Pop();
  EXPECT_EQ(COwnerWindowStack::GetOwner(), windows[4]);
  // Each further pop uncovers the owner below: k = 1 gives windows[3], k = 4 gives windows[0], and
  // k = 5 gives the null owner of the start.
  for (int k = 1; k <= 5; ++k) {
    COwnerWindowStack::Pop();
    EXPECT_EQ(COwnerWindowStack::GetOwner(), k < 5 ? windows[4 - k] : nullptr);
  }
  COwnerWindowStack::Pop();  // nothing saved: nothing happens
  EXPECT_EQ(COwnerWindowStack::GetOwner(), nullptr);
  for (HWND w : windows) DestroyWindow(w);
}

// ---- Real boxes under the display, pressed by a helper thread. ----

struct FindBox {
  HWND owner;  // the box must be owned by this window (null: any)
  HWND found;
};

// Callback of EnumWindows: TRUE goes on to the next window, FALSE stops with the match in
// find->found. A match is a visible dialog of this process that has the package's title and a
// fitting owner.
BOOL CALLBACK FindBoxProc(HWND window, LPARAM param) {
  FindBox* find = reinterpret_cast<FindBox*>(param);
  char class_name[32], title[128];
  DWORD pid = 0;
  GetWindowThreadProcessId(window, &pid);
  // Other programs may show dialogs at the same time, so the process is checked first.
  if (pid != GetCurrentProcessId() || !IsWindowVisible(window)) return TRUE;
  GetClassNameA(window, class_name, sizeof class_name);
  GetWindowTextA(window, title, sizeof title);
  // "#32770" is the window class Windows gives its dialogs, message boxes included.
  if (strcmp(class_name, "#32770") != 0 || strcmp(title, CommonGlobals.AppTitle) != 0) return TRUE;
  if (find->owner != nullptr && GetWindow(window, GW_OWNER) != find->owner) return TRUE;
  // Without a wanted owner, the box may still belong to an ordinary window. It is passed over only
  // when its owner is a dialog too, so that the outer box is found and not the details box above
  // it.
  if (find->owner == nullptr && GetWindow(window, GW_OWNER) != nullptr &&
      strcmp(class_name, "#32770") == 0) {
    char owner_class[32];
    GetClassNameA(GetWindow(window, GW_OWNER), owner_class, sizeof owner_class);
    if (strcmp(owner_class, "#32770") == 0) return TRUE;  // a box owned by a box is a nested one
  }
  find->found = window;
  return FALSE;
}

// Looks up to 400 times with 25 ms between, about 10 seconds of waiting, and gives null when no
// box appears. It must run on another thread than the box, which blocks its own until a button is
// pressed.
HWND WaitForBox(HWND owner) {
  for (int i = 0; i < 400; ++i) {
    FindBox find{owner, nullptr};
    EnumWindows(FindBoxProc, reinterpret_cast<LPARAM>(&find));
    if (find.found) {
      // The box is made once its thread takes messages in the box's loop: a message sent to it is
      // answered there, after WM_INITDIALOG.
      DWORD_PTR result = 0;
      if (!SendMessageTimeoutA(find.found, WM_NULL, 0, 0, SMTO_NORMAL, 20000, &result)) return nullptr;
      return find.found;
    }
    Sleep(25);
  }
  return nullptr;
}

// The control's rectangle in the box's client coordinates, all zero when the control does not
// exist. MapWindowPoints treats the RECT as two points, hence the count of 2.
RECT ClientRectOf(HWND box, int id) {
  RECT r{};
  HWND w = GetDlgItem(box, id);
  if (w == nullptr) return r;
  GetWindowRect(w, &r);
  MapWindowPoints(nullptr, box, reinterpret_cast<POINT*>(&r), 2);
  return r;
}

// Posts the command a click would send. It must not be sent: the details button opens a nested
// box, and a sent message would hold the helper until that box closes, which only the helper can
// bring about.
void Press(HWND box, int id) { PostMessageA(box, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(box, id))); }

// Joins the texts of all direct children, buttons included, with a bar after each, so a test can
// search for a sentence without knowing the control's id.
std::string StaticTextOf(HWND box) {
  std::string all;
  for (HWND w = GetWindow(box, GW_CHILD); w; w = GetWindow(w, GW_HWNDNEXT)) {
    char text[512];
    GetWindowTextA(w, text, sizeof text);
    all += text;
    all += '|';
  }
  return all;
}

TEST_F(MessageBoxes, TheDetailsButtonOpensTheDetailsAndKeepsTheBox) {
  struct Seen {
    bool box = false, button = false, info = false, info_owned = false, still_open = false;
    RECT ok{}, details{}, client{};
    std::string info_text;
  } seen;
  // Started before the box, because MsgBoxInfo does not return until a button is pressed. The
  // helper only records into seen; the checks run on the main thread after join.
  std::thread helper([&seen] {
    HWND box = WaitForBox(nullptr);
    if (!box) return;
    seen.box = true;
    HWND button = GetDlgItem(box, IDC_QF_DETAILS);
    seen.button = button != nullptr && IsWindowVisible(button);
    // The rectangles are taken before any button is pressed, while the box surely exists.
    seen.ok = ClientRectOf(box, IDOK);
    seen.details = ClientRectOf(box, IDC_QF_DETAILS);
    GetClientRect(box, &seen.client);
    Press(box, IDC_QF_DETAILS);
    // Passing the box as owner finds the details box and skips the outer one, which has the same
    // class and title.
    HWND info = WaitForBox(box);
    if (info) {
      seen.info = true;
      seen.info_owned = GetWindow(info, GW_OWNER) == box;
      seen.info_text = StaticTextOf(info);
      Press(info, IDOK);
      // Waits up to 5 seconds for the details box to go, so that still_open describes the outer
      // box after its return.
      for (int i = 0; i < 200 && IsWindow(info); ++i) Sleep(25);
    }
    seen.still_open = IsWindow(box) && IsWindowVisible(box);
    Press(box, IDOK);
  });
  SetMsgBoxDetails("The file %s is locked.", "a.pdf");
  const int answer = MsgBoxInfo("Saving failed.");
  helper.join();
  EXPECT_EQ(answer, IDOK);
  ASSERT_TRUE(seen.box);
  EXPECT_TRUE(seen.button);
  // Right of OK by three edge widths, with OK's size, the pair centred in the box.
  EXPECT_EQ(seen.details.left - seen.ok.right, 3 * GetSystemMetrics(SM_CXEDGE));
  EXPECT_EQ(seen.details.top, seen.ok.top);
  EXPECT_EQ(seen.details.right - seen.details.left, seen.ok.right - seen.ok.left);
  // The margin left of OK equals the margin right of the details button; one pixel is allowed for
  // halving an odd width.
  EXPECT_LE(std::abs(seen.ok.left - (seen.client.right - seen.details.right)), 1);
  EXPECT_TRUE(seen.info);
  EXPECT_TRUE(seen.info_owned);
  EXPECT_NE(seen.info_text.find("The file a.pdf is locked."), std::string::npos) << seen.info_text;
  EXPECT_TRUE(seen.still_open);
}

TEST_F(MessageBoxes, TheRetryIgnoreBoxShowsOnlyRetryAndIgnore) {
  // The first round presses Retry without details, the second presses Ignore with them, so both
  // answers and both button layouts are covered.
  for (int press : {IDRETRY, IDIGNORE}) {
    struct Seen {
      bool box = false, abort_hidden = false, abort_disabled = false, retry = false, ignore = false, details = false;
      RECT retry_rect{}, last_rect{}, client{};
    } seen;
    const bool with_details = press == IDIGNORE;
    std::thread helper([&seen, press, with_details] {
      HWND box = WaitForBox(nullptr);
      if (!box) return;
      seen.box = true;
      HWND abort = GetDlgItem(box, IDABORT);
      // The box may lack an Abort button or carry a hidden one. A hidden one must be disabled as
      // well, or the keyboard could still reach it.
      seen.abort_hidden = abort == nullptr || !IsWindowVisible(abort);
      seen.abort_disabled = abort == nullptr || !IsWindowEnabled(abort);
      seen.retry = GetDlgItem(box, IDRETRY) && IsWindowVisible(GetDlgItem(box, IDRETRY));
      seen.ignore = GetDlgItem(box, IDIGNORE) && IsWindowVisible(GetDlgItem(box, IDIGNORE));
      HWND details = GetDlgItem(box, IDC_QF_DETAILS);
      seen.details = details != nullptr && IsWindowVisible(details);
      seen.retry_rect = ClientRectOf(box, IDRETRY);
      // The last button of the row is the details button when there are details, else Ignore. The
      // centring check measures from Retry to this one.
      seen.last_rect = ClientRectOf(box, with_details ? IDC_QF_DETAILS : IDIGNORE);
      GetClientRect(box, &seen.client);
      Press(box, press);
    });
    if (with_details) SetMsgBoxDetails("more");
    const int answer = MsgBoxRetryIgnore("The printer is busy.");
    helper.join();
    EXPECT_EQ(answer, press);
    ASSERT_TRUE(seen.box);
    EXPECT_TRUE(seen.abort_hidden);
    EXPECT_TRUE(seen.abort_disabled);
    EXPECT_TRUE(seen.retry);
    EXPECT_TRUE(seen.ignore);
    EXPECT_EQ(seen.details, with_details);
    EXPECT_LE(std::abs(seen.retry_rect.left - (seen.client.right - seen.last_rect.right)), 1);
  }
}

}  // namespace
