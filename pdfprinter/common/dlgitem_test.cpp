// Single controls of a dialog: enabled and shown together, focus with the text selected, place, default button.
#include <gtest/gtest.h>
#include <windows.h>

#include "common/dlgitem.h"

namespace {

// Checks the single-control helpers against real windows: an edit field and two buttons on a
// visible dialog-class window, plus an id that belongs to no control. The fixture builds the
// window afresh for each test, so no state passes from one test to the next. The tests call a
// helper and then read the outcome back through plain Win32 calls.
class Controls : public ::testing::Test {
 protected:
  void SetUp() override {
    // The system dialog class answers DM_SETDEFID and DM_GETDEFID, which the default-button test
    // relies on. The window must be visible because IsWindowVisible also looks at the parents.
    dialog_ = CreateWindow(TEXT("#32770"), TEXT(""), WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40, 40, 300, 200, nullptr,
                           nullptr, nullptr, nullptr);
    ASSERT_NE(dialog_, nullptr);
    edit_ = Child(TEXT("EDIT"), TEXT("Seitenrand"), 0, 10, 20, 80, 20, kEdit);
    Child(TEXT("BUTTON"), TEXT("OK"), BS_DEFPUSHBUTTON, 10, 60, 60, 20, IDOK);
    Child(TEXT("BUTTON"), TEXT("Weiter"), BS_PUSHBUTTON, 80, 60, 60, 20, kNext);
  }
  HWND Child(const TCHAR* cls, const TCHAR* text, DWORD style, int x, int y, int w, int h, int id) {
    // For a WS_CHILD window the menu argument carries the control id, which GetDlgItem later
    // searches for.
    return CreateWindow(cls, text, WS_CHILD | WS_VISIBLE | style, x, y, w, h, dialog_,
                        reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
  }
  // Destroying the parent destroys its child controls too.
  void TearDown() override { DestroyWindow(dialog_); }
  static constexpr int kEdit = 101, kNext = 102, kMissing = 999;
  HWND dialog_ = nullptr, edit_ = nullptr;
};

TEST_F(Controls, ShowAndEnableTogether) {
  struct Case {
    int show, enable;
    bool visible, enabled;
  } cases[] = {{0, -1, false, false}, {1, -1, true, true}, {1, 0, true, false}, {0, 1, false, true}};
  for (const Case& c : cases) {
    EXPECT_EQ(ShowDlgItem(dialog_, kEdit, c.show, c.enable), 1);
    EXPECT_EQ(IsWindowVisible(edit_) != 0, c.visible) << c.show << c.enable;
    EXPECT_EQ(IsDlgItemEnabled(dialog_, kEdit), c.enabled ? 1 : 0) << c.show << c.enable;
  }
  EXPECT_EQ(ShowDlgItem(dialog_, kMissing, 1, 1), 0);
  EXPECT_EQ(IsDlgItemEnabled(dialog_, kMissing), 0);
  EXPECT_EQ(IsDlgItemEnabledWnd(dialog_, kEdit), 1);
  EXPECT_EQ(IsDlgItemEnabledWnd(nullptr, kEdit), 0);
  EnableDlgItem(dialog_, kEdit, 0);
  EXPECT_EQ(IsDlgItemEnabled(dialog_, kEdit), 0);
  EXPECT_EQ(ShowDlgItemFlag(dialog_, kEdit, 0), 1);
  EXPECT_FALSE(IsWindowVisible(edit_));
  EXPECT_EQ(ShowDlgItemFlag(dialog_, kMissing, 1), 1);
}

TEST_F(Controls, FocusSelectsTheWholeTextWhenAsked) {
  EXPECT_EQ(SetDlgItemFocus(dialog_, kEdit, 1), 0);
  EXPECT_EQ(GetFocus(), edit_);
  DWORD start = 0, end = 0;
  SendMessage(edit_, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  EXPECT_EQ(start, 0u);
  // "Seitenrand" has ten characters, so the end of the selection is the text's length and not the
  // larger number the helper sends.
  EXPECT_EQ(end, 10u);
  // Collapses the selection to a caret at 3, so that a helper selecting text unasked would show up
  // as a nonzero length below.
  SendMessage(edit_, EM_SETSEL, 3, 3);
  SetDlgItemFocus(dialog_, kEdit, 0);
  SendMessage(edit_, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  EXPECT_EQ(end - start, 0u);
}

TEST_F(Controls, PlaceDefaultButtonAndLineHeight) {
  RECT r;
  GetDlgItemRect(dialog_, kNext, &r);
  EXPECT_EQ(r.left, 80);
  EXPECT_EQ(r.top, 60);
  EXPECT_EQ(r.right, 140);
  // r still holds 140 as its right edge from the call above, so the 0 proves that the helper
  // clears the rectangle for a missing control.
  GetDlgItemRect(dialog_, kMissing, &r);
  EXPECT_EQ(r.right, 0);

  SetDefaultButton(dialog_, IDOK, kNext);
  // The id is in the low word of the answer; the high word carries the DC_HASDEFID flag.
  EXPECT_EQ(LOWORD(SendMessage(dialog_, DM_GETDEFID, 0, 0)), kNext);
  EXPECT_EQ(GetWindowLong(GetDlgItem(dialog_, IDOK), GWL_STYLE) & BS_DEFPUSHBUTTON, 0);
  // The low four bits of a button's style hold its type.
  EXPECT_EQ(GetWindowLong(GetDlgItem(dialog_, kNext), GWL_STYLE) & 0xF, BS_DEFPUSHBUTTON);
  SetDefaultButton(dialog_, kMissing, IDOK);  // a missing button is skipped
  EXPECT_EQ(LOWORD(SendMessage(dialog_, DM_GETDEFID, 0, 0)), IDOK);

  int base = LOWORD(GetDialogBaseUnits());
  ASSERT_GT(base, 1);
  EXPECT_EQ(GetDialogLineHeight(), base * 3 / 2);
}

}  // namespace
