// The wide-character build of the common library: start-up, numbered texts, boxes and
// subclassing work on UTF-16 texts as the 8-bit build does on its own.
#include <gtest/gtest.h>
#include <windows.h>

#include "common/globals.h"
#include "common/msgbox.h"
#include "common/strconv.h"
#include "common/subclass.h"
#include "common/wndcenter.h"
#include "common/testdata/msgbox_recorder.h"
#include "qfx_ids.h"

namespace {

// With 8-bit TCHAR the literals below would not match the library's types, so a wrong build stops
// here.
static_assert(sizeof(TCHAR) == 2, "this test checks the wide build");

TEST(WideBuild, StartsAndShowsNumberedTexts) {
  ASSERT_EQ(InitCommonLibrary(GetModuleHandleW(nullptr)), 1);
  EXPECT_STREQ(CommonGlobals.AppTitleFull, L"Quillforge PDF Printer");
  EXPECT_STREQ(CommonGlobals.DispatcherTitle, L"Quillforge Dispatcher");
  EXPECT_STREQ(CommonGlobals.DriverFile, L"qfxgraf2.dll");
  {
    MsgBoxRecorder boxes;
    // The dialogs are expected to answer by themselves while Silent is set; a retry/ignore
    // question then yields IDIGNORE.
    CommonGlobals.Silent = 1;
    SetMsgBoxDetailsId(IDS_INTERNAL_ERROR, L"details \x00e4");
    EXPECT_EQ(MsgBoxRetryIgnoreId(IDS_INTERNAL_ERROR, L"new File failed"), IDIGNORE);
    CommonGlobals.Silent = 0;
    ASSERT_EQ(boxes.calls.size(), 1u);
    // Text and details come from the same numbered string, each with its own argument put in.
    EXPECT_EQ(boxes.calls[0].text, L"An internal error occurred: new File failed.");
    EXPECT_EQ(boxes.calls[0].details, L"An internal error occurred: details \x00e4.");
  }
  // The numbered string 20001 is read from the test program, so the library's module is kept and
  // put back before FreeResourceDll runs.
  const HMODULE library = CommonGlobals.ResourceModule;
  CommonGlobals.ResourceModule = GetModuleHandleW(nullptr);  // the test templates
  wchar_t text[64];
  // The string names its second argument first, which shows that arguments are placed by number
  // and not by order.
  EXPECT_STREQ(LoadStringArgs(text, 64, 20001, L"\x3042", L"B"), L"B before \x3042");
  // Four characters of room hold three and the terminator, so "B before A" is cut to "B b".
  EXPECT_STREQ(LoadStringArgs(text, 4, 20001, L"A", L"B"), L"B b");
  CommonGlobals.ResourceModule = library;
  EXPECT_EQ(std::wstring(FormatSystemErrorText(ERROR_FILE_NOT_FOUND)).substr(0, 3), L".\n\n");
  FreeResourceDll();
}

// A fixed answer of 5 to WM_USER makes the effect of the subclass visible as a changed number.
LRESULT CALLBACK Answer5(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  return m == WM_USER ? 5 : DefWindowProcW(w, m, wp, lp);
}

// Changes the result after the window's own procedure has produced it.
class Doubler : public CSubclassWindow {
 public:
  void AfterMessage(HWND, UINT m, WPARAM, LPARAM, LRESULT* result) override {
    if (m == WM_USER) *result *= 2;
  }
};

TEST(WideBuild, SubclassesWideWindows) {
  WNDCLASSW wc{};
  wc.lpfnWndProc = Answer5;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = L"WideSubclassTest";
  RegisterClassW(&wc);
  HWND window = CreateWindowW(L"WideSubclassTest", L"", 0, 0, 0, 1, 1, HWND_MESSAGE, nullptr, nullptr, nullptr);
  ASSERT_NE(window, nullptr);
  Doubler doubler;
  ASSERT_EQ(doubler.Subclass(window, 0, 0), 1);
  // The window procedure gives 5 and AfterMessage doubles it to 10; once unsubclassed, the plain 5
  // comes back.
  EXPECT_EQ(SendMessageW(window, WM_USER, 0, 0), 10);
  doubler.Unsubclass();
  EXPECT_EQ(SendMessageW(window, WM_USER, 0, 0), 5);
  DestroyWindow(window);
}

TEST(WideBuild, CentresWideWindows) {
  HWND parent = CreateWindowW(L"STATIC", L"", WS_OVERLAPPEDWINDOW, 0, 0, 300, 300, nullptr, nullptr, nullptr, nullptr);
  HWND child = CreateWindowW(L"STATIC", L"", WS_CHILD, 0, 0, 20, 10, parent, nullptr, nullptr, nullptr);
  ASSERT_NE(child, nullptr);
  // The target is 100 wide and 50 high. Left is 10 + (100 - 20) / 2 = 50, top is 10 + (50 - 10) /
  // 2 = 30.
  CenterWindowInRect(child, RECT{0, 0, 20, 10}, RECT{10, 10, 110, 60});
  RECT r;
  GetWindowRect(child, &r);
  // GetWindowRect reports screen coordinates, but a child's position is relative to its parent's
  // client area, so both corners are mapped back.
  MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
  EXPECT_EQ(r.left, 50);
  EXPECT_EQ(r.top, 30);
  // The size is expected to become the system's icon size, whatever the rectangle passed in.
  CenterIconInRect(child, RECT{0, 0, 200, 100});
  GetWindowRect(child, &r);
  EXPECT_EQ(r.right - r.left, GetSystemMetrics(SM_CXICON));
  EXPECT_EQ(r.bottom - r.top, GetSystemMetrics(SM_CYICON));
  // Destroying the parent destroys the child with it.
  DestroyWindow(parent);
}

}  // namespace
