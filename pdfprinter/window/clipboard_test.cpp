// The clipboard as the pages see it: the character format rich text starts with, and a window's
// place in the clipboard-viewer chain, repaired around it and left cleanly when it is destroyed.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "common/globals.h"
#include "tests/screen.h"
#include "window/clipboard.h"

namespace {

class ClipboardTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_EQ(InitCommonLibrary(GetModuleHandleA(nullptr)), 1); }
  static void TearDownTestSuite() { FreeResourceDll(); }
};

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

TEST_F(ClipboardTest, RichTextGivesTheFormatOfItsFirstCharacter) {
  struct Case {
    const char* rtf;
    bool bold;
    LONG twips;
  } cases[] = {
      {R"({\rtf1\ansi\deff0{\fonttbl{\f0 Arial;}}\f0\b\fs28 H\b0\fs20 eading\par})", true, 280},
      {R"({\rtf1\ansi\deff0{\fonttbl{\f0 Arial;}}\f0\fs20 H\b\fs28 eading\par})", false, 200},
      // No effect named: plain text, whatever the control would show by itself (no size named
      // either: the control's own, not checked).
      {R"({\rtf1\ansi\deff0{\fonttbl{\f0 Arial;}}\f0 Heading\par})", false, 0},
  };
  for (const Case& c : cases) {
    PutOnClipboard({{CClipboard::RtfFormat(), c.rtf}, {CF_TEXT, "Heading"}});
    CClipboard clipboard(nullptr);
    CHARFORMATA format{};
    ASSERT_EQ(clipboard.GetRtfCharFormat(&format), 1) << c.rtf;
    EXPECT_EQ(clipboard.IsOpen(), 0) << "left closed";
    EXPECT_TRUE(format.dwMask & CFM_BOLD);
    EXPECT_EQ((format.dwEffects & CFE_BOLD) != 0, c.bold) << c.rtf;
    EXPECT_TRUE(format.dwMask & CFM_SIZE);
    if (c.twips) {
      EXPECT_EQ(format.yHeight, c.twips) << c.rtf;
    }
  }
}

TEST_F(ClipboardTest, PlainTextGivesNoFormat) {
  PutOnClipboard({{CF_TEXT, "Heading"}});
  CClipboard clipboard(nullptr);
  EXPECT_EQ(clipboard.IsFormatAvailable(CF_TEXT), 1);
  EXPECT_EQ(clipboard.IsOpen(), 1);
  CHARFORMATA format{};
  EXPECT_EQ(clipboard.GetRtfCharFormat(&format), 0);
  clipboard.Close();
  EXPECT_TRUE(OpenClipboard(nullptr)) << "closed again";
  CloseClipboard();
}

// Windows of the test in the viewer chain. A plain viewer keeps the chain itself, as every
// well-behaved viewer does; the watched window leaves that to its watcher and only passes the
// drawing notice on.
struct Viewer {
  HWND next = nullptr;
  std::vector<std::pair<HWND, HWND>> changes;  // (removed, after) as the window received them
  int draws = 0;
  CClipboardWatcher* watcher = nullptr;
};
std::map<HWND, Viewer> g_viewers;

LRESULT CALLBACK ViewerProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  auto found = g_viewers.find(window);
  if (found == g_viewers.end()) return DefWindowProcA(window, message, wparam, lparam);
  Viewer& v = found->second;
  const HWND removed = reinterpret_cast<HWND>(wparam), after = reinterpret_cast<HWND>(lparam);
  switch (message) {
    case WM_CHANGECBCHAIN:
      v.changes.emplace_back(removed, after);
      if (v.watcher) return 0;
      if (removed == v.next) {
        v.next = after;
      } else if (v.next) {
        SendMessageA(v.next, message, wparam, lparam);
      }
      return 0;
    case WM_DRAWCLIPBOARD: {
      ++v.draws;
      const HWND next = v.watcher ? v.watcher->GetNextViewer() : v.next;
      if (next) SendMessageA(next, message, wparam, lparam);
      return 0;
    }
  }
  return DefWindowProcA(window, message, wparam, lparam);
}

class ViewerChain : public ClipboardTest {
 protected:
  static void SetUpTestSuite() {
    ClipboardTest::SetUpTestSuite();
    WNDCLASSA wc{};
    wc.lpfnWndProc = ViewerProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "ClipboardViewerTest";
    RegisterClassA(&wc);
  }
  void SetUp() override { prior_ = GetClipboardViewer(); }
  void TearDown() override {
    for (auto it = made_.rbegin(); it != made_.rend(); ++it) {
      if (!IsWindow(*it)) continue;
      if (!g_viewers[*it].watcher) ChangeClipboardChain(*it, g_viewers[*it].next);
      DestroyWindow(*it);
    }
    g_viewers.clear();
    EXPECT_EQ(GetClipboardViewer(), prior_) << "the chain as it was before";
  }
  HWND MakeWindow() {
    HWND w = CreateWindowA("ClipboardViewerTest", "", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    EXPECT_NE(w, nullptr);
    g_viewers[w];
    made_.push_back(w);
    return w;
  }
  HWND AddViewer() {
    HWND w = MakeWindow();
    g_viewers[w].next = SetClipboardViewer(w);
    return w;
  }
  HWND AddWatched(CClipboardWatcher* watcher, int delete_with_window) {
    HWND w = MakeWindow();
    g_viewers[w].watcher = watcher;
    EXPECT_EQ(watcher->Start(w, delete_with_window, 0), 1);
    return w;
  }
  HWND prior_ = nullptr;
  std::vector<HWND> made_;
};

TEST_F(ViewerChain, LeavingViewersAreTakenOutAroundTheWatchedWindow) {
  CClipboardWatcher watcher;
  const HWND z = AddViewer(), x = AddViewer();
  const HWND w = AddWatched(&watcher, 0);
  const HWND y = AddViewer();  // chain: y, w, x, z, what was there before
  ASSERT_EQ(GetClipboardViewer(), y);
  ASSERT_EQ(watcher.GetNextViewer(), x);
  ASSERT_EQ(watcher.GetWindow(), w);

  // A window beyond the next viewer leaves: the notice goes on down the chain unchanged.
  ChangeClipboardChain(z, g_viewers[z].next);
  EXPECT_EQ(g_viewers[w].changes, (std::vector<std::pair<HWND, HWND>>{{z, prior_}}));
  EXPECT_EQ(g_viewers[x].changes, (std::vector<std::pair<HWND, HWND>>{{z, prior_}}));
  EXPECT_EQ(g_viewers[x].next, prior_);
  EXPECT_EQ(watcher.GetNextViewer(), x);

  // The next viewer leaves: the one after it becomes the next, and the notice stops here.
  ChangeClipboardChain(x, g_viewers[x].next);
  EXPECT_EQ(g_viewers[w].changes.size(), 2u);
  EXPECT_EQ(g_viewers[x].changes.size(), 1u);
  EXPECT_EQ(watcher.GetNextViewer(), prior_);

  // The watched window leaves on its own: the viewer before it is told.
  watcher.Stop();
  EXPECT_EQ(watcher.GetWindow(), nullptr);
  EXPECT_EQ(g_viewers[y].next, prior_);
  EXPECT_EQ(GetClipboardViewer(), y);
}

class CountedWatcher : public CClipboardWatcher {
 public:
  explicit CountedWatcher(bool* deleted) : deleted_(deleted) {}
  ~CountedWatcher() override { *deleted_ = true; }

 private:
  bool* deleted_;
};

TEST_F(ViewerChain, ADestroyedWindowLeavesTheChainAndItsWatcherGoesWithIt) {
  bool deleted = false;
  const HWND x = AddViewer();
  const HWND w = AddWatched(new CountedWatcher(&deleted), 1);
  const HWND y = AddViewer();
  ASSERT_EQ(g_viewers[y].next, w);

  DestroyWindow(w);
  EXPECT_TRUE(deleted);
  EXPECT_EQ(g_viewers[y].next, x);
  EXPECT_EQ(GetClipboardViewer(), y);

  // A change of the clipboard still runs down the whole chain.
  const int y_draws = g_viewers[y].draws, x_draws = g_viewers[x].draws;
  PutOnClipboard({{CF_TEXT, "changed"}});
  test::pump(200);
  EXPECT_GT(g_viewers[y].draws, y_draws);
  EXPECT_GT(g_viewers[x].draws, x_draws);
}

}  // namespace
