/*
 * Exercises the hook table with real windows, whose own procedure records what reaches it. Most
 * cases send messages directly and compare three things: what the handlers saw, what landed in
 * seen and what SendMessageA returned. The last case goes through the system's input queue
 * instead. The table is shared by the whole program, so a hook left in place by one case would
 * shift the slot numbers in another.
 */
#include "foundation/msghook.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

struct Seen {
  HWND hwnd;
  UINT msg;
  WPARAM wp;
};
std::vector<Seen> seen;  // what the windows' own procedure received

// The result 7 shows that a message came this far and that its return value got back to the
// sender. Other messages take the default path, which window creation depends on.
LRESULT CALLBACK own_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg >= WM_USER || msg == 8 || msg == WM_MOUSEWHEEL) {
    seen.push_back({hwnd, msg, wp});
    return 7;
  }
  return DefWindowProcA(hwnd, msg, wp, lp);
}

HWND make_window(bool visible = false) {
  // A class name can be registered only once per process, while windows are made many times.
  static bool registered = false;
  if (!registered) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = own_proc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "MsgHookTest";
    RegisterClassA(&wc);
    registered = true;
  }
  HWND h = CreateWindowA("MsgHookTest", "hook", WS_OVERLAPPEDWINDOW | (visible ? WS_VISIBLE : 0), 50, 50, 200, 150,
                         nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
  return h;
}

WNDPROC proc_of(HWND h) { return reinterpret_cast<WNDPROC>(GetWindowLongPtrA(h, GWLP_WNDPROC)); }

// The slot table lives for the whole program, so the cases run in one order inside one test.
TEST(MsgHook, SlotTableGrowsAndReusesTheLowestFreeSlot) {
  std::vector<HWND> wins;
  std::vector<std::unique_ptr<MsgHook>> hooks;
  // Expects slot 1 to be free and the table not yet grown. The tenth hook doubles the top slot
  // from 9 to 18, the nineteenth from 18 to 36.
  for (int i = 0; i < 19; ++i) {
    wins.push_back(make_window());
    ASSERT_NE(wins.back(), nullptr);
    hooks.push_back(std::make_unique<MsgHook>());
    ASSERT_TRUE(hooks.back()->Hook(wins.back(), {WM_MOUSEWHEEL}));
    EXPECT_EQ(hooks.back()->SlotIndex(), i + 1);
    if (i == 0) { EXPECT_EQ(MsgHookProc::Slotanzahl(), 9); }
    if (i == 9) { EXPECT_EQ(MsgHookProc::Slotanzahl(), 18); }
  }
  EXPECT_EQ(MsgHookProc::Slotanzahl(), 36);
  EXPECT_NE(proc_of(wins[0]), MsgHookProc::Sammelprozedur());
  EXPECT_EQ(proc_of(wins[9]), MsgHookProc::Sammelprozedur());

  // Windows above slot 9 still get their events through the shared procedure.
  int before = 0;
  // Index 12 holds slot 13, which is found through the window handle.
  hooks[12]->Before = [&](UINT&, WPARAM&, LPARAM&, LRESULT&) { ++before; };
  SendMessageA(wins[12], WM_MOUSEWHEEL, 0, 0);
  EXPECT_EQ(before, 1);

  // Frees slot 3. The next hook must take it although slots 20 to 36 are free as well.
  hooks[2]->Unhook();
  EXPECT_EQ(hooks[2]->SlotIndex(), 0);
  MsgHook again;
  ASSERT_TRUE(again.Hook(make_window(), {WM_MOUSEWHEEL}));
  EXPECT_EQ(again.SlotIndex(), 3);

  // Releasing a hook puts the window's own procedure back.
  hooks[5].reset();
  EXPECT_EQ(proc_of(wins[5]), own_proc);
  // The hooks left in the vector outlive their windows, so their destructors also cover the path
  // where IsWindow fails.
  for (HWND w : wins) DestroyWindow(w);
}

// A hook made in a test body ends before TearDown, so the window has its own procedure back when
// it is destroyed.
class OneWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    seen.clear();
    win = make_window();
    ASSERT_NE(win, nullptr);
  }
  void TearDown() override { DestroyWindow(win); }
  HWND win = nullptr;
};

TEST_F(OneWindow, OnlyHookedMessagesRaiseEvents) {
  MsgHook hook;
  std::vector<UINT> before, after;
  hook.Before = [&](UINT& m, WPARAM&, LPARAM&, LRESULT&) { before.push_back(m); };
  hook.After = [&](UINT& m, WPARAM&, LPARAM&) { after.push_back(m); };
  ASSERT_TRUE(hook.Hook(win, {WM_MOUSEWHEEL}));

  // 522 and 8 fall on the same quick-filter flag; only 522 is reported, both reach the window.
  EXPECT_EQ(SendMessageA(win, 8, 0, 0), 7);
  EXPECT_EQ(SendMessageA(win, WM_MOUSEWHEEL, 0, 0), 7);
  EXPECT_EQ(before, std::vector<UINT>{WM_MOUSEWHEEL});
  EXPECT_EQ(after, std::vector<UINT>{WM_MOUSEWHEEL});
  ASSERT_EQ(seen.size(), 2u);

  // No list: every message is reported.
  before.clear();
  // Hooks the same window again: the old slot is released first, and the empty list takes the
  // place of the filter.
  ASSERT_TRUE(hook.Hook(win));
  SendMessageA(win, WM_USER + 1, 0, 0);
  SendMessageA(win, 8, 0, 0);
  EXPECT_EQ(before, (std::vector<UINT>{WM_USER + 1, 8}));
}

TEST_F(OneWindow, BeforeCanSwallowOrChangeAMessage) {
  MsgHook hook;
  int afters = 0;
  WPARAM after_wp = 0;
  hook.After = [&](UINT&, WPARAM& wp, LPARAM&) { ++afters; after_wp = wp; };
  ASSERT_TRUE(hook.Hook(win, {WM_USER + 5, WM_USER + 6}));

  // Handlers are looked up at each message, so they can be set or exchanged while the hook is in
  // place.
  hook.Before = [](UINT& m, WPARAM&, LPARAM&, LRESULT& ret) {
    if (m == WM_USER + 5) { m = 0; ret = 1; }
  };
  EXPECT_EQ(SendMessageA(win, WM_USER + 5, 3, 0), 1);
  EXPECT_TRUE(seen.empty()) << "a swallowed message must not reach the window";
  EXPECT_EQ(afters, 0);

  // The 3 sent becomes 99 for both the window and After, because the parameters are passed by
  // reference. The 1234 is overwritten by the window's 7.
  hook.Before = [](UINT&, WPARAM& wp, LPARAM&, LRESULT& ret) { wp = 99; ret = 1234; };
  EXPECT_EQ(SendMessageA(win, WM_USER + 6, 3, 0), 7) << "retVal counts only for a swallowed message";
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].wp, 99u);
  EXPECT_EQ(afters, 1);
  EXPECT_EQ(after_wp, 99u);
}

TEST_F(OneWindow, HookingAgainAndFailuresLeaveWindowsAsTheyWere) {
  MsgHook never;
  never.Unhook();  // nothing to do
  EXPECT_EQ(proc_of(win), own_proc);

  MsgHook hook;
  // The repeated number makes the hook fail before the window is touched.
  EXPECT_FALSE(hook.Hook(win, {WM_MOUSEWHEEL, 8, WM_MOUSEWHEEL}));
  EXPECT_EQ(proc_of(win), own_proc);
  EXPECT_EQ(hook.SlotIndex(), 0);

  HWND second = make_window();
  ASSERT_TRUE(hook.Hook(win, {WM_MOUSEWHEEL}));
  EXPECT_NE(proc_of(win), own_proc);
  ASSERT_TRUE(hook.Hook(second, {WM_MOUSEWHEEL}));
  EXPECT_EQ(proc_of(win), own_proc) << "the first window gets its procedure back";
  EXPECT_NE(proc_of(second), own_proc);
  hook.Unhook();
  EXPECT_EQ(proc_of(second), own_proc);
  DestroyWindow(second);
}

TEST(MsgHookInput, ARealWheelTurnReachesBefore) {
  HWND win = make_window(true);
  ASSERT_NE(win, nullptr);
  SetForegroundWindow(win);
  SetFocus(win);
  MsgHook hook;
  int turns = 0;
  short delta = 0;
  // The turn is the signed high word of wParam; without the cast to short, -120 would read as
  // 65416.
  hook.Before = [&](UINT&, WPARAM& wp, LPARAM&, LRESULT&) { ++turns; delta = static_cast<short>(HIWORD(wp)); };
  ASSERT_TRUE(hook.Hook(win, {WM_MOUSEWHEEL}));

  // The point lies inside the window, which spans 50 to 250 across and 50 to 200 down. With the
  // focus set too, the wheel reaches it whether the system follows focus or pointer.
  SetCursorPos(120, 120);
  INPUT in{};
  in.type = INPUT_MOUSE;
  in.mi.dwFlags = MOUSEEVENTF_WHEEL;
  in.mi.mouseData = static_cast<DWORD>(-WHEEL_DELTA);
  ASSERT_EQ(SendInput(1, &in, sizeof in), 1u);
  // Injected input arrives only through the message queue, so the test pumps it, for about two
  // seconds at most.
  for (int i = 0; i < 100 && turns == 0; ++i) {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
    Sleep(20);
  }
  EXPECT_EQ(turns, 1);
  EXPECT_EQ(delta, -WHEEL_DELTA);
  hook.Unhook();
  DestroyWindow(win);
}

}  // namespace
