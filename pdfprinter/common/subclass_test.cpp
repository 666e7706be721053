// Several watchers on one window, value swaps, glyph-name lookups and banded bitmap drawing.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "common/globals.h"
#include "common/atm.h"
#include "common/banding.h"
#include "common/codetables.h"
#include "common/fontentry.h"
#include "common/subclass.h"
#include "common/swap.h"
#include "common/testdata/msgbox_recorder.h"
#include "codec/glyph_names.h"
#include "qfx_ids.h"

namespace {

// Lies in the WM_USER range, so the messages Windows sends on creation and destruction are not
// mistaken for it and stay out of the log.
constexpr UINT kPing = WM_USER + 1;
// Points at the running fixture's log_, because the window procedure has no other way to reach it;
// null between tests.
std::vector<std::string>* g_log = nullptr;

// The window's original procedure. Its answer of 42 shows that a ping got through the whole chain.
LRESULT CALLBACK OwnProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  if (m == kPing) {
    g_log->push_back("window");
    return 42;
  }
  return DefWindowProcA(w, m, wp, lp);
}

// Logs its name before and after each ping, so a test can compare the exact call order. With
// swallow set it stops the ping, and a non-null deleted flag is raised by the destructor.
class Watcher : public CSubclassWindow {
 public:
  Watcher(const char* name, bool swallow = false, bool* deleted = nullptr)
      : name_(name), swallow_(swallow), deleted_(deleted) {}
  ~Watcher() override {
    if (deleted_) *deleted_ = true;
  }
  int BeforeMessage(HWND, UINT m, WPARAM, LPARAM, LRESULT* result) override {
    // Other messages always pass, even for a swallowing watcher; otherwise the window would miss
    // its own system messages.
    if (m != kPing) return 1;
    g_log->push_back(name_ + ":before");
    // 7 differs from the window's 42, so the result tells who answered.
    if (swallow_) *result = 7;
    return swallow_ ? 0 : 1;
  }
  void AfterMessage(HWND, UINT m, WPARAM, LPARAM, LRESULT*) override {
    if (m == kPing) g_log->push_back(name_ + ":after");
  }

 private:
  std::string name_;
  bool swallow_;
  bool* deleted_;
};

class Subclassing : public ::testing::Test {
 protected:
  // Runs once, before any window of this suite exists, because the property name is built at first
  // use and then kept.
  static void SetUpTestSuite() {
    lstrcpyA(CommonGlobals.AppTitle, "Quill forge");  // the property name drops the blank
    WNDCLASSA wc{};
    wc.lpfnWndProc = OwnProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "SubclassTestWindow";
    RegisterClassA(&wc);
  }
  void SetUp() override {
    g_log = &log_;
    // A message-only window is never shown but still receives sent messages.
    window_ = CreateWindowA("SubclassTestWindow", "", 0, 0, 0, 1, 1, HWND_MESSAGE, nullptr, nullptr, nullptr);
    ASSERT_NE(window_, nullptr);
  }
  void TearDown() override {
    // Some tests destroy the window themselves.
    if (IsWindow(window_)) DestroyWindow(window_);
    g_log = nullptr;
  }
  // Clears the log, sends one ping and returns a copy of what it caused. SendMessage returns only
  // after the ping is handled, so the log is complete by then.
  std::vector<std::string> Ping(LRESULT* result) {
    log_.clear();
    *result = SendMessageA(window_, kPing, 0, 0);
    return log_;
  }
  std::vector<std::string> log_;
  HWND window_ = nullptr;
};

using Log = std::vector<std::string>;

TEST_F(Subclassing, TheLastAttachedSeesEachMessageFirst) {
  // Taken before anything is attached, to prove later that the last detach restores it.
  const LONG_PTR own = GetWindowLongPtrA(window_, GWLP_WNDPROC);
  Watcher a("A"), b("B");
  ASSERT_EQ(a.Subclass(window_, 0, 0), 1);
  ASSERT_EQ(b.Subclass(window_, 0, 0), 1);
  EXPECT_EQ(a.Subclass(window_, 0, 0), 1);  // already attached
  // The property holds the head of the chain, which is the object attached last.
  EXPECT_EQ(GetPropA(window_, "Quillforge2CSubclassWindow"), &b);
  LRESULT r = 0;
  // Both phases run from the newest object to the oldest; the after calls are not in reverse
  // order.
  EXPECT_EQ(Ping(&r), (Log{"B:before", "A:before", "window", "B:after", "A:after"}));
  EXPECT_EQ(r, 42);
  // A is the tail here, so B's link becomes null while B still holds its own copy of the original
  // procedure.
  a.Unsubclass();  // the first attached goes; the other keeps working
  EXPECT_EQ(Ping(&r), (Log{"B:before", "window", "B:after"}));
  b.Unsubclass();
  EXPECT_EQ(GetWindowLongPtrA(window_, GWLP_WNDPROC), own);
  EXPECT_EQ(GetPropA(window_, "Quillforge2CSubclassWindow"), nullptr);
  EXPECT_EQ(Ping(&r), (Log{"window"}));
}

// B is the head and stops the ping, so neither A nor the window sees it. B was visited, so it
// still gets its after call, and its 7 stays the answer.
TEST_F(Subclassing, ASwallowedMessageStillReachesTheAfterHandlersVisited) {
  Watcher a("A"), b("B", true);
  a.Subclass(window_, 0, 0);
  b.Subclass(window_, 0, 0);
  LRESULT r = 0;
  EXPECT_EQ(Ping(&r), (Log{"B:before", "B:after"}));
  EXPECT_EQ(r, 7);
}

TEST_F(Subclassing, TheSeventeenthObjectIsRefused) {
  std::vector<Watcher*> watchers;
  for (int i = 0; i < CSubclassWindow::kMaxPerWindow; ++i) {
    // Created with new and attached with auto_delete 1, so the chain frees them.
    watchers.push_back(new Watcher("w"));
    ASSERT_EQ(watchers.back()->Subclass(window_, 1, 0), 1) << i;
  }
  MsgBoxRecorder boxes;
  Watcher extra("x");
  // The refusal comes before anything is changed, so extra stays unattached and its destructor has
  // nothing to undo.
  EXPECT_EQ(extra.Subclass(window_, 0, 1), 0);
  EXPECT_TRUE(boxes.calls.empty());  // quiet
  EXPECT_EQ(extra.Subclass(window_, 0, 0), 0);
  ASSERT_EQ(boxes.calls.size(), 1u);
  EXPECT_EQ(boxes.calls[0].id, UINT(IDS_INTERNAL_ERROR));
  LRESULT r = 0;
  // 16 before calls, the window's own entry and 16 after calls make 33; the refused object adds
  // none.
  EXPECT_EQ(Ping(&r).size(), 2u * CSubclassWindow::kMaxPerWindow + 1);
  DestroyWindow(window_);  // the auto-delete objects go with the window
}

TEST_F(Subclassing, DestroyingTheWindowDetachesAllAndDeletesTheAutoDeleteOnes) {
  bool deleted = false;
  Watcher* owned = new Watcher("owned", false, &deleted);
  // Lives on the stack, so it is attached with auto_delete 0: the chain must detach it without
  // deleting it.
  Watcher kept("kept");
  ASSERT_EQ(owned->Subclass(window_, 1, 0), 1);
  ASSERT_EQ(kept.Subclass(window_, 0, 0), 1);
  DestroyWindow(window_);
  EXPECT_TRUE(deleted);
  EXPECT_EQ(kept.GetWindow(), nullptr);
}

TEST(Swaps, ExchangeValuesRangesAndBitFields) {
  std::uint8_t a = 0xAB, b = 0xCD;
  // Position 0 is the most significant bit. The A of 0xAB trades places with the D of 0xCD, giving
  // 0xDB and 0xCA.
  SwapBitFields(&a, 0, &b, 4, 4);  // high nibble of a with low nibble of b
  EXPECT_EQ(a, 0xDB);
  EXPECT_EQ(b, 0xCA);
  a = 0x80;
  b = 0x00;
  // The top bit of a goes to the lowest bit of b.
  SwapBitFields(&a, 0, &b, 7, 1);
  EXPECT_EQ(a, 0x00);
  EXPECT_EQ(b, 0x01);
  char x[] = "1234567", y[] = "abcdefg";
  // Seven bytes cover one four-byte step and three single bytes; the terminators are not touched.
  SwapMemory(x, y, 7);
  EXPECT_STREQ(x, "abcdefg");
  EXPECT_STREQ(y, "1234567");
  std::uint16_t w1 = 1, w2 = 2;
  SwapWords(&w1, &w2);
  EXPECT_EQ(w1, 2);
  std::uint32_t d1 = 1, d2 = 0xFFFFFFFF;
  SwapDwords(&d1, &d2);
  EXPECT_EQ(d1, 0xFFFFFFFFu);
}

TEST(GlyphLookups, FindEntriesByCodeAndByName) {
  struct Case {
    unsigned code;
    const char* first;
    const char* second;  // the entry right behind, when it carries the same code
  } cases[] = {{0x0001, "controlSTX", nullptr},      {0x0002, "controlSOT", nullptr},
               {0x0020, "space", "spacehackarabic"}, {0x00A0, "nbspace", "nonbreakingspace"},
               {0x007F, "controlDEL", nullptr}};
  for (const Case& c : cases) {
    const GlyphNameEntry* e = GetControlGlyphName(c.code);
    ASSERT_NE(e, nullptr) << c.code;
    EXPECT_STREQ(e->name, c.first);
    if (c.second) {
      EXPECT_EQ(e[1].code, c.code);
      EXPECT_STREQ(e[1].name, c.second);
    } else {
      // Reads the entry behind the match, to show that the code is not listed twice in a row.
      EXPECT_NE(e[1].code, c.code);
    }
  }
  for (unsigned code : {0u, 0x80u, 0x9Fu}) EXPECT_EQ(GetControlGlyphName(code), nullptr) << code;
  // The first element counts the entries that follow. Each entry has the code in its low word, and
  // the lookups return the whole entry.
  const std::uint32_t table[] = {3, 0x00010041, 0x00020020, 0x00030041};
  EXPECT_EQ(FindWordInTable(table, 0x41), 0x00010041u);
  // 0x50041 is cut to 0x0041, which two entries carry; the first one wins.
  EXPECT_EQ(FindWordInTable(table, 0x50041), 0x00010041u);  // only the low word counts
  EXPECT_EQ(FindWordInTable(table, 0x10000), 0u);
  // The name is turned into its code first: "space" is 0x20, which finds the second entry.
  EXPECT_EQ(FindCodePageItem(table, "space"), 0x00020020u);
  EXPECT_EQ(FindCodePageItem(table, "nosuchglyph"), 0u);
  // Here the list ends with a zero instead of starting with a count, and the lookups return just
  // the high word. "A" is 0x41 and gives 0x0080.
  const std::uint32_t pairs[] = {0x00800041, 0x00A00020, 0};
  EXPECT_EQ(FindDwordHighWord(pairs, 0x20), 0x00A0);
  EXPECT_EQ(FindDwordHighWord(pairs, 0), 0);
  EXPECT_EQ(FindCodePageValue(pairs, "A"), 0x0080);
  EXPECT_EQ(FindCodePageValue(pairs, "B"), 0);
}

TEST(RecordCopies, CopyOrReset) {
  CTextTriple t, u;
  t.Set("a", "b", "c");
  u.Copy(&t);
  EXPECT_STREQ(u.b, "b");
  // Copying from null resets the record instead of leaving the old values.
  u.Copy(nullptr);
  EXPECT_EQ(u.a, nullptr);
  CFontEntry e, f;
  e.id = 7;
  e.data[3] = 9;
  e.name = "Arial";
  e.flags = 2;
  f.Copy(&e);
  EXPECT_EQ(f.id, 7);
  EXPECT_EQ(f.data[3], 9);
  EXPECT_STREQ(f.name, "Arial");
  EXPECT_EQ(f.flags, 2u);
  f.Copy(nullptr);
  // A reset id is -1, not 0.
  EXPECT_EQ(f.id, -1);
  EXPECT_EQ(f.data[3], 0);
  EXPECT_TRUE(f.name.IsEmpty());
  EXPECT_EQ(f.flags, 0u);
}

// Expects a machine where the type manager is not running. The inner scope shows that Instance()
// follows the lifetime of the client object.
TEST(AdobeTypeManager, WithoutItEveryFontAnswersNo) {
  HDC dc = CreateCompatibleDC(nullptr);
  EXPECT_EQ(IsAtmType1Font(dc), 0);  // no client object
  {
    CAtmClient atm;
    EXPECT_EQ(CAtmClient::Instance(), &atm);
    EXPECT_EQ(atm.IsRunning(), 0);
    EXPECT_EQ(atm.IsAtmFont(dc), 0);
    EXPECT_EQ(IsAtmType1Font(dc), 0);
  }
  EXPECT_EQ(CAtmClient::Instance(), nullptr);
  DeleteDC(dc);
}

struct StretchCall {
  int dy, dh, sy, sh, dx, dw;
};
std::vector<StretchCall> g_calls;
int g_max_rows = 1 << 30;  // the fake device refuses slices of more source rows
int g_max_width = 1 << 30;

// Records every call, refused ones included, then answers 1 for a slice within both limits and 0
// otherwise.
int WINAPI FakeStretch(HDC, int dx, int dy, int dw, int dh, int, int sy, int, int sh, const void*, const BITMAPINFO*,
                       UINT, DWORD) {
  g_calls.push_back({dy, dh, sy, sh, dx, dw});
  return std::abs(sh) <= g_max_rows && std::abs(dw) <= g_max_width ? 1 : 0;
}

TEST(BandedDrawing, ComputesBandsFromTheByteLimit) {
  // 4000 bytes at 400 per row hold 10 source rows, and 100 rows drawn onto 200 make that 20
  // destination rows.
  Band b = ComputeBand(100, 200, 400, 4000);
  EXPECT_EQ(b.source_rows, 10);
  EXPECT_EQ(b.dest_rows, 20);
  // The limit alone would allow one source row, but ten source rows fall on one destination row,
  // so the band grows to ten.
  b = ComputeBand(100, 10, 400, 400);  // fewer destination rows than a band
  EXPECT_EQ(b.source_rows, 10);
  EXPECT_EQ(b.dest_rows, 1);
  // A negative destination height keeps its sign in the band.
  b = ComputeBand(100, -200, 400, 4000);
  EXPECT_EQ(b.dest_rows, -20);
}

TEST(BandedDrawing, FallsBackToSmallerBands) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(info.bmiHeader);
  info.bmiHeader.biWidth = 100;
  info.bmiHeader.biHeight = 50;
  info.bmiHeader.biBitCount = 24;
  SetStretchDIBitsForTests(FakeStretch);
  g_calls.clear();
  EXPECT_EQ(StretchDIBitsBanded(nullptr, 0, 0, 100, 50, 0, 0, 100, 50, nullptr, &info, 0, SRCCOPY, 0), 1);
  EXPECT_EQ(g_calls.size(), 1u);  // one slice when the device takes it
  g_calls.clear();
  g_max_rows = 1;  // a device that takes one row at a time
  EXPECT_EQ(StretchDIBitsBanded(nullptr, 0, 0, 100, 50, 0, 0, 100, 50, nullptr, &info, 0, SRCCOPY, 0), 1);
  int covered = 0;
  // Larger slices that were refused are in the list too, so only the one-row calls count towards
  // the 50 rows.
  for (const StretchCall& c : g_calls)
    if (c.sh == 1) covered += c.dh;
  EXPECT_EQ(covered, 50);
  g_calls.clear();
  g_max_width = 30;  // and narrow slices
  EXPECT_EQ(StretchDIBitsBanded(nullptr, 0, 0, 100, 50, 0, 0, 100, 50, nullptr, &info, 0, SRCCOPY, 1), 1);
  // Every slice with a width is refused now, so the function has to report failure.
  g_max_width = 0;  // nothing at all
  EXPECT_EQ(StretchDIBitsBanded(nullptr, 0, 0, 100, 50, 0, 0, 100, 50, nullptr, &info, 0, SRCCOPY, 1), 0);
  // The replacement and the limits are global; without this they would carry over into later
  // tests.
  SetStretchDIBitsForTests(nullptr);
  g_max_rows = g_max_width = 1 << 30;
}

}  // namespace
