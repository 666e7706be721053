// The services the pages and dialogs share: which control lies under a point and how its tip is
// described, the message hook that lets a window see and swallow what is posted to it, the
// restart of the conversion after a quiet spell, the key names and the HTML-help loader.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <utility>
#include <vector>

#include "classlib/classlib.h"
#include "common/globals.h"
#include "common/htmlhelp.h"
#include "tests/screen.h"
#include "window/conversion_restart.h"
#include "window/dialog_hit.h"
#include "window/key_names.h"
#include "window/message_hook.h"

namespace {

// Numbers from WM_APP up are left to applications, so these two clash with no system message.
constexpr UINT kPing = WM_APP + 1;
constexpr UINT kSwallow = WM_APP + 2;

// What the windows of the test received, in order.
struct Received {
  HWND window;
  UINT message;
  DWORD tick;
};
// Filled by RecordingProc and emptied by SetUp before each test. Within a test it keeps growing,
// so later expectations include the earlier messages.
std::vector<Received> g_received;

// Records the two test messages and the two conversion messages with the time of their arrival.
// For a timer with the restart's id it plays the page's part and calls Flush on the object whose
// address Bind stored in the window's user data. A window without such an address has 0 there and
// ignores the timer.
LRESULT CALLBACK RecordingProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == kPing || message == kSwallow || message == CancelConversionMessage() ||
      message == StartConversionMessage()) {
    g_received.push_back({window, message, GetTickCount()});
    return 0;
  }
  if (message == WM_TIMER && wparam == CConversionRestart::kTimerId) {
    if (auto* restart = reinterpret_cast<CConversionRestart*>(GetWindowLongPtrA(window, GWLP_USERDATA)))
      restart->Flush();
    return 0;
  }
  return DefWindowProcA(window, message, wparam, lparam);
}

class Services : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_EQ(InitCommonLibrary(GetModuleHandleA(nullptr)), 1);
    WNDCLASSA wc{};
    wc.lpfnWndProc = RecordingProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "DialogServicesTest";
    // The suites of Page and Restart run this set-up again. The class then exists already, the
    // repeated registration fails and the first one goes on serving.
    RegisterClassA(&wc);
  }
  static void TearDownTestSuite() { FreeResourceDll(); }
  void SetUp() override { g_received.clear(); }
  void TearDown() override {
    // Backwards, so that a child goes before its parent. IsWindow passes over windows that the
    // test itself destroyed.
    for (auto it = made_.rbegin(); it != made_.rend(); ++it)
      if (IsWindow(*it)) DestroyWindow(*it);
  }
  // The rectangle holds edges, not sizes: {60, 30, 160, 50} makes a window 100 wide and 20 high at
  // (60, 30), in the parent's client coordinates for a child. The id travels in the menu argument.
  // TearDown destroys whatever is made here.
  HWND Make(const char* cls, DWORD style, HWND parent, int id, RECT r) {
    HWND w = CreateWindowA(cls, "x", style, r.left, r.top, r.right - r.left, r.bottom - r.top, parent,
                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleA(nullptr), nullptr);
    EXPECT_NE(w, nullptr) << cls;
    made_.push_back(w);
    return w;
  }
  // The window stays hidden, as the style lacks WS_VISIBLE. The hit test still finds its children,
  // since it looks at their own style bit.
  HWND MakeTop() { return Make("DialogServicesTest", WS_OVERLAPPEDWINDOW, nullptr, 0, {0, 0, 300, 200}); }
  std::vector<UINT> MessagesOf(HWND window) const {
    std::vector<UINT> out;
    for (const Received& r : g_received)
      if (r.window == window) out.push_back(r.message);
    return out;
  }
  std::vector<HWND> made_;
};

// A page with controls laid over each other: a label partly under a button, a hidden and a
// disabled field, a label nobody refers to (id 0xFFFF) and a control with id 0.
class Page : public Services {
 protected:
  void SetUp() override {
    Services::SetUp();
    page_ = MakeTop();
    // Made before the button, the label also precedes it in the Z order. A single walk would
    // therefore return the label at (80, 40); only the separate walk for static controls lets the
    // button win.
    label_ = Make("STATIC", WS_CHILD | WS_VISIBLE, page_, 10, {10, 10, 110, 60});
    button_ = Make("BUTTON", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, page_, 20, {60, 30, 160, 50});
    hidden_ = Make("EDIT", WS_CHILD, page_, 30, {120, 5, 200, 25});
    disabled_ = Make("EDIT", WS_CHILD | WS_VISIBLE | WS_DISABLED, page_, 40, {120, 60, 200, 80});
    // Surrounds the whole disabled field, so at (150, 70) the search falls through to this label
    // unless disabled controls count.
    under_ = Make("STATIC", WS_CHILD | WS_VISIBLE, page_, 50, {110, 55, 210, 90});
    // The id arrives as -1, the 32-bit form that HasId turns away just like 0xFFFF.
    anonymous_ = Make("STATIC", WS_CHILD | WS_VISIBLE, page_, -1, {10, 100, 60, 120});
    // An id of 0 passes HasId, so the search finds this field, but DialogToolHitTest refuses it.
    no_id_ = Make("EDIT", WS_CHILD | WS_VISIBLE, page_, 0, {10, 130, 60, 150});
    edit_ = Make("EDIT", WS_CHILD | WS_VISIBLE, page_, 60, {220, 10, 280, 30});
  }
  HWND page_, label_, button_, hidden_, disabled_, under_, anonymous_, no_id_, edit_;
};

// The points are client coordinates of page_. As page_ is a top-level window, a miss gives null
// and not the page itself.
TEST_F(Page, TheControlUnderAPointPrefersOthersToLabelsAndSkipsHiddenAndDisabledOnes) {
  struct Case {
    POINT p;
    int include_disabled;
    HWND expected;
    const char* what;
  } cases[] = {
      {{20, 20}, 0, label_, "a label alone"},
      {{80, 40}, 0, button_, "a button over a label"},
      {{150, 15}, 0, nullptr, "a hidden field"},
      {{150, 70}, 0, under_, "a disabled field over a label"},
      {{150, 70}, 1, disabled_, "a disabled field that counts"},
      {{20, 110}, 0, nullptr, "a label with id 0xFFFF"},
      {{250, 180}, 0, nullptr, "nothing"},
  };
  for (const Case& c : cases) EXPECT_EQ(FindDialogChildAt(page_, c.p, c.include_disabled), c.expected) << c.what;
  // A child window with nothing on it at the point is its own answer.
  EXPECT_EQ(FindDialogChildAt(button_, POINT{5, 5}, 0), button_);
}

// The last two points give -1 on different paths: (20, 140) finds the field with id 0, (20, 110)
// finds no control. Either way the description stays as it was handed in.
TEST_F(Page, TheToolDescriptionNamesTheControlAndWhetherItIsAButton) {
  struct Case {
    POINT p;
    int id;
    HWND control;
    UINT flags;
  } cases[] = {
      {{80, 40}, 20, button_, TTF_IDISHWND},
      {{20, 20}, 10, label_, TTF_IDISHWND | TTF_NOTBUTTON},
      {{230, 20}, 60, edit_, TTF_IDISHWND | TTF_NOTBUTTON},
      {{150, 70}, 50, under_, TTF_IDISHWND | TTF_NOTBUTTON},
      {{20, 140}, -1, nullptr, 0},
      {{20, 110}, -1, nullptr, 0},
  };
  for (const Case& c : cases) {
    // Zeroed for each case, because the hit test only adds flags and leaves the structure alone
    // when it fails.
    TOOLINFOA tool{};
    tool.cbSize = sizeof tool;
    EXPECT_EQ(DialogToolHitTest(page_, c.p, &tool), c.id) << c.p.x << "," << c.p.y;
    EXPECT_EQ(tool.uFlags, c.flags) << c.id;
    EXPECT_EQ(reinterpret_cast<HWND>(tool.uId), c.control) << c.id;
    EXPECT_EQ(tool.hwnd, c.control ? page_ : nullptr) << c.id;
  }
}

// Notes for which registered window a message was offered and which window it was headed for, and
// swallows kSwallow by returning 0. The optional flag lies outside the object, so a test can still
// read it after the object has been deleted.
class RecordingHook : public CGetMessageHook {
 public:
  explicit RecordingHook(bool* deleted = nullptr) : deleted_(deleted) {}
  ~RecordingHook() override {
    if (deleted_) *deleted_ = true;
  }
  int OnMessage(HWND window, MSG* message) override {
    // Other messages from the queue pass unrecorded, which lets the tests compare the whole list.
    if (message->message == kPing || message->message == kSwallow)
      seen.push_back({window, message->hwnd, message->message});
    return message->message != kSwallow;
  }
  struct Seen {
    HWND registered, target;
    UINT message;
    bool operator==(const Seen& o) const {
      return registered == o.registered && target == o.target && message == o.message;
    }
  };
  std::vector<Seen> seen;

 private:
  bool* deleted_;
};

using SeenList = std::vector<RecordingHook::Seen>;

// Both objects are made with new and hooked with 1 as the second argument, so each is deleted when
// its window is destroyed. The shared handle has to stay the same from the first HookMessages
// until the second window is gone.
TEST_F(Services, TwoHookedWindowsShareOneHookThatGoesWithTheLast) {
  // Holds only when no earlier test has left a window hooked.
  ASSERT_EQ(CGetMessageHook::GetSharedHook(), nullptr);
  const HWND a = MakeTop(), b = MakeTop();
  const HWND child = Make("DialogServicesTest", WS_CHILD, b, 1, {0, 0, 10, 10});
  bool a_gone = false, b_gone = false;
  auto* on_a = new RecordingHook(&a_gone);
  auto* on_b = new RecordingHook(&b_gone);
  ASSERT_EQ(on_a->HookMessages(a, 1, 0), 1);
  const HHOOK hook = CGetMessageHook::GetSharedHook();
  ASSERT_NE(hook, nullptr);
  ASSERT_EQ(on_b->HookMessages(b, 1, 0), 1);
  EXPECT_EQ(CGetMessageHook::GetSharedHook(), hook);
  EXPECT_EQ(on_a->HookMessages(b, 1, 0), 0) << "one window per object";

  // A message for a child window is offered to the hook of its registered ancestor only.
  PostMessageA(child, kPing, 0, 0);
  test::pump(20);
  // The two windows differ here: b is the registered one, the child is the target.
  EXPECT_EQ(on_b->seen, (SeenList{{b, child, kPing}}));
  EXPECT_TRUE(on_a->seen.empty());
  EXPECT_EQ(MessagesOf(child), std::vector<UINT>{kPing});

  // After this on_a points to a deleted object, as on_b does after the next DestroyWindow; only
  // the flags may still be read.
  DestroyWindow(a);
  EXPECT_TRUE(a_gone);
  EXPECT_EQ(CGetMessageHook::GetSharedHook(), hook);
  DestroyWindow(b);
  EXPECT_TRUE(b_gone);
  EXPECT_EQ(CGetMessageHook::GetSharedHook(), nullptr);
}

// The messages are posted and not sent, because a get-message hook sees only what is taken from
// the queue.
TEST_F(Services, ASwallowedMessageNeverReachesTheWindow) {
  const HWND w = MakeTop();
  {
    // Lives on the stack and is hooked with 0 as the second argument, so the end of the scope ends
    // it, not the window. Being the only one, it takes the shared hook along.
    RecordingHook hook;
    ASSERT_EQ(hook.HookMessages(w, 0, 0), 1);
    PostMessageA(w, kSwallow, 0, 0);
    PostMessageA(w, kPing, 0, 0);
    test::pump(20);
    EXPECT_EQ(hook.seen, (SeenList{{w, w, kSwallow}, {w, w, kPing}}));
    EXPECT_EQ(MessagesOf(w), std::vector<UINT>{kPing});
  }
  // Without the hook the same message arrives.
  EXPECT_EQ(CGetMessageHook::GetSharedHook(), nullptr);
  PostMessageA(w, kSwallow, 0, 0);
  test::pump(20);
  // The list was not emptied in between, so the kPing from the scope above comes first.
  EXPECT_EQ(MessagesOf(w), (std::vector<UINT>{kPing, kSwallow}));
}

// A sheet that receives the conversion messages and a page whose timer ends the quiet spell.
struct SheetAndPage {
  HWND sheet, page;
  CConversionRestart restart;
};

class Restart : public Services {
 protected:
  // Makes a sheet with a child page and attaches the restart to both. The page keeps the bare
  // address of s.restart, so s must stay in place while timers are dispatched. The mode is
  // captured by value because Schedule asks for it after Bind has returned.
  void Bind(SheetAndPage& s, int mode) {
    s.sheet = MakeTop();
    s.page = Make("DialogServicesTest", WS_CHILD, s.sheet, 1, {0, 0, 10, 10});
    SetWindowLongPtrA(s.page, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&s.restart));
    s.restart.Attach(s.sheet, s.page, [mode] { return mode; });
  }
  const UINT cancel_ = CancelConversionMessage(), start_ = StartConversionMessage();
};

// The first call cancels and sets the timer for 2000 ms. The second, at about 600 ms, cancels
// again and sets it anew, so the only start comes at about 2600 ms.
TEST_F(Restart, TwoChangesInTheQuietSpellRestartOnceAfterTheSecond) {
  SheetAndPage s;
  Bind(s, 0);
  const DWORD first = GetTickCount();
  EXPECT_EQ(s.restart.Schedule(2000), 1);
  test::pump(600);
  const DWORD second = GetTickCount();
  EXPECT_EQ(s.restart.Schedule(2000), 1);
  EXPECT_EQ(s.restart.IsPending(), 1);
  // Ends with the third message, or after five seconds, so that a missing start fails the test
  // instead of hanging it.
  for (DWORD end = GetTickCount() + 5000; MessagesOf(s.sheet).size() < 3 && GetTickCount() < end;) test::pump(20);
  // Gives a surplus start the time to arrive and spoil the exact comparison below.
  test::pump(300);
  ASSERT_EQ(MessagesOf(s.sheet), (std::vector<UINT>{cancel_, cancel_, start_}));
  const DWORD started = g_received.back().tick;
  // The limit is 100 ms below the delay, as GetTickCount advances in coarse steps.
  EXPECT_GE(started - second, 1900u) << "after the second change's quiet spell";
  // A start from the first timer would show about 2000 here, one from the second about 2600; 2400
  // tells them apart.
  EXPECT_GE(started - first, 2400u) << "not after the first one's";
  EXPECT_EQ(s.restart.IsPending(), 0);
}

// Each restart has a start pending for 2000 ms when the second call comes, and that call has to
// drop it.
TEST_F(Restart, ZeroStartsAtOnceAndMinusOneOnlyCancels) {
  SheetAndPage at_once, cancel_only;
  Bind(at_once, 0);
  Bind(cancel_only, 0);
  at_once.restart.Schedule(2000);
  EXPECT_EQ(at_once.restart.Schedule(0), 1);
  EXPECT_EQ(MessagesOf(at_once.sheet), (std::vector<UINT>{cancel_, cancel_, start_}));
  cancel_only.restart.Schedule(2000);
  EXPECT_EQ(cancel_only.restart.Schedule(-1), -1);
  EXPECT_EQ(MessagesOf(cancel_only.sheet), (std::vector<UINT>{cancel_, cancel_}));
  // The timers of the first calls came to nothing.
  test::pump(2500);
  // The 2000 ms are over: a start still pending would have come by now, as a fourth message here
  // and a third below.
  EXPECT_EQ(MessagesOf(at_once.sheet).size(), 3u);
  EXPECT_EQ(MessagesOf(cancel_only.sheet).size(), 2u);
  EXPECT_EQ(at_once.restart.IsPending() + cancel_only.restart.IsPending(), 0);
}

// Schedule is turned away in three ways: by mode 1, by having nothing attached and by a destroyed
// page. Each time it returns 0 before sending even the cancel message, so the record stays empty.
TEST_F(Restart, OnlyTheConversionWindowIsTold) {
  SheetAndPage settings_dialog;
  Bind(settings_dialog, 1);
  for (int delay : {0, -1, 2000}) EXPECT_EQ(settings_dialog.restart.Schedule(delay), 0) << delay;
  EXPECT_EQ(settings_dialog.restart.IsPending(), 0);
  settings_dialog.restart.Flush();
  CConversionRestart unbound;
  EXPECT_EQ(unbound.Schedule(0), 0);
  SheetAndPage closed;
  Bind(closed, 0);
  // The sheet still exists; a missing page is enough for a refusal.
  DestroyWindow(closed.page);
  EXPECT_EQ(closed.restart.Schedule(0), 0);
  EXPECT_TRUE(g_received.empty());
}

// Loads every name twice, first from the test program's own texts and then from the resource
// library. The empty text for Ins has to give way to the English name.
TEST_F(Services, KeyNamesComeFromTheTextsOrInEnglish) {
  struct Case {
    CString (*load)();
    const char* own;      // from a module that names Del its own way and leaves Ins empty
    const char* package;  // from the resource library
  } cases[] = {
      {LoadKeyNameDel, "Entf", "Del"},    {LoadKeyNameIns, "Ins", "Ins"}, {LoadKeyNameShift, "Shift", "Shift"},
      {LoadKeyNameCtrl, "Ctrl", "Ctrl"}, {LoadKeyNameUp, "Up", "Up"},    {LoadKeyNameDown, "Down", "Down"},
  };
  classlib::SetResourceHandle(GetModuleHandleA(nullptr));
  for (const Case& c : cases) EXPECT_STREQ(c.load(), c.own);
  classlib::SetResourceHandle(CommonGlobals.ResourceModule);
  for (const Case& c : cases) EXPECT_STREQ(c.load(), c.package);
}

TEST_F(Services, TheHelpControlStaysLoadedWhenItsLoaderGoes) {
  char system[MAX_PATH];
  ASSERT_GT(GetSystemDirectoryA(system, MAX_PATH), 0u);
  {
    CHtmlHelp help;
    help.Close();  // nothing bound yet
    // The topic file does not exist, hence the 0, but the attempt has loaded the control that the
    // next lines examine.
    EXPECT_EQ(help.ShowTopic("no_such_help.chm", "getting_started.html"), 0);
    const HMODULE control = GetModuleHandleA("hhctrl.ocx");
    ASSERT_NE(control, nullptr);
    char path[MAX_PATH];
    GetModuleFileNameA(control, path, MAX_PATH);
    // Compares only as many characters of the path as the system folder has, so it checks the
    // beginning, and ignores case.
    EXPECT_EQ(CompareStringA(LOCALE_SYSTEM_DEFAULT, NORM_IGNORECASE, path, lstrlenA(system), system, -1),
              CSTR_EQUAL)
        << path << " from the system folder";
    // Closed twice and then destroyed at the end of the scope: none of this may unload the
    // control, as the last check shows.
    help.Close();
    help.Close();
  }
  EXPECT_NE(GetModuleHandleA("hhctrl.ocx"), nullptr);
}

}  // namespace
