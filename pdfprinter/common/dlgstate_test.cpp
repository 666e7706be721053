// A busy dialog's enabled states saved and given back, buttons fitted to their texts, and numeric
// fields checked against their up-down control's range.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>

#include <string>

#include "common/enabledstate.h"
#include "common/globals.h"
#include "common/spinbuddy.h"
#include "common/testdata/msgbox_recorder.h"
#include "common/testdata/test_dialog.h"
#include "common/textfit.h"
#include "qfx_ids.h"

namespace {

// Runs three groups of helpers on live controls: saving and restoring enabled states through a
// handle map, fitting a button's width to its text, and checking a number against an up-down
// control's range. The common library is initialised once before the first test and its resource
// library freed after the last, while each test gets its own dialog. Expected sizes are measured
// with the button's own font, and message boxes are caught by a recorder, so the tests can inspect
// their text and type.
class DialogState : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_EQ(InitCommonLibrary(GetModuleHandle(nullptr)), 1); }
  static void TearDownTestSuite() { FreeResourceDll(); }
  void SetUp() override { ASSERT_NE(*dialog_, nullptr); }
  TestDialog dialog_;
};

TEST_F(DialogState, EnabledStatesAreSavedAndGivenBack) {
  const bool initially[] = {true, false, true, true, false};
  for (int i = 0; i < 5; ++i) {
    dialog_.Add("BUTTON", "Knopf", initially[i] ? 0 : WS_DISABLED, 10, 10 + 25 * i, 80, 20, 60 + i);
  }
  ShowWindow(dialog_.Item(63), SW_HIDE);  // hidden windows are saved too
  auto enabled = [&](int id) { return IsWindowEnabled(dialog_.Item(id)) != 0; };

  CMapHandleToFlag saved;
  saved.SetAt(reinterpret_cast<HWND>(1), 1);  // a stale entry is dropped
  EnableChildWindowsSaved(*dialog_, 0, &saved);
  // Five buttons and no sixth entry: the stale handle put in above is gone.
  EXPECT_EQ(saved.GetCount(), 5);
  for (int i = 0; i < 5; ++i) EXPECT_FALSE(enabled(60 + i)) << i;
  RestoreChildWindowsEnabled(saved);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(enabled(60 + i), initially[i]) << i;

  // The same map is used again without being emptied; it must now take the states that the restore
  // above brought back.
  EnableChildWindowsSaved(*dialog_, 1, &saved);
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(enabled(60 + i)) << i;
  RestoreChildWindowsEnabled(saved);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(enabled(60 + i), initially[i]) << i;

  // A range only; without a map nothing is saved.
  DisableDlgItemRangeSaved(*dialog_, 62, 63, &saved);
  // Only the two controls of the range are left, so the five entries of the earlier save were
  // dropped.
  EXPECT_EQ(saved.GetCount(), 2);
  EXPECT_FALSE(enabled(62) || enabled(63));
  EXPECT_TRUE(enabled(60));
  RestoreChildWindowsEnabled(saved);
  EXPECT_TRUE(enabled(62) && enabled(63));
  // Without a map the windows are still disabled, but there is nothing to restore them from.
  EnableChildWindowsSaved(*dialog_, 0, nullptr);
  EXPECT_FALSE(enabled(60));
}

TEST_F(DialogState, ButtonsFitTheirTexts) {
  // A negative height asks for a character height of 20 rather than a cell height. Using an
  // explicit font lets the test measure the text with the same one as the button.
  HFONT font = CreateFontA(-20, 0, 0, 0, FW_BOLD, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "Arial");
  ASSERT_NE(font, nullptr);
  HWND button = dialog_.Add("BUTTON", "&Weiter", 0, 100, 10, 80, 24, 70);
  SendMessage(button, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  HDC dc = GetDC(button);
  HGDIOBJ old = SelectObject(dc, font);
  SIZE plain{}, marked{};
  GetTextExtentPoint32A(dc, "Weiter", 6, &plain);
  GetTextExtentPoint32A(dc, "&Weiter", 7, &marked);
  // The old font goes back into the device context before it is released, since a font must not
  // stay selected when it is deleted later.
  SelectObject(dc, old);
  ReleaseDC(button, dc);
  ASSERT_GT(marked.cx, plain.cx) << "the mark must count if it is not removed";
  SIZE size;
  GetWindowTextExtent(button, &size);
  EXPECT_EQ(size.cx, plain.cx);
  EXPECT_EQ(size.cy, plain.cy);
  GetWindowTextSize(&size, button);
  EXPECT_EQ(size.cx, plain.cx);

  // With w = 70 the centred row runs from 100 to 170 and needs 110, so its left edge is 100 + 35 -
  // 55 = 80. The shrinking row runs from 100 to 230 and needs 80; keeping the right edge puts the
  // left at 150.
  const int w = plain.cx;
  struct Case {
    int width, margin, anchor, shrink;
    int left, right;  // expected edges (the button starts at 100..100+width)
  } cases[] = {
      {w, 40, -1, 0, 100, 140 + w},                              // grows, left edge kept
      {w, 40, 1, 0, 60, 100 + w},                                // grows, right edge kept
      {w, 40, 0, 0, 100 + w / 2 - (w + 40) / 2, 0},              // grows round its centre
      {w + 60, 10, -1, 0, 100, 160 + w},                          // would shrink: stays
      {w + 60, 10, 1, 1, 150, 160 + w},                           // shrinks, right edge kept
      {w, 0, -1, 0, 100, 100 + w},                                // fits already
      {w, 40, 7, 0, 100, 100 + w},                                // no such anchor
  };
  for (const Case& c : cases) {
    // Puts the button back to its starting place, because the preceding row may have moved or
    // resized it.
    SetWindowPos(button, nullptr, 100, 10, c.width, 24, SWP_NOZORDER);
    FitControlToText(button, c.margin, c.anchor, c.shrink);
    RECT r = dialog_.Rect(70);
    EXPECT_EQ(r.left, c.left) << c.width << " " << c.margin << " " << c.anchor;
    // A right edge of 0 in the centred row means it is not compared; the width check below covers
    // it.
    if (c.anchor != 0 || c.right) {
      EXPECT_EQ(r.right, c.right) << c.width << " " << c.margin << " " << c.anchor;
    }
    // The width stays as it was for the unknown anchor, and also when the button is wider than
    // needed and may not shrink; otherwise it is the text plus the margin.
    EXPECT_EQ(r.right - r.left, c.anchor == 7 ? c.width : (c.width > w + c.margin && !c.shrink ? c.width : w + c.margin));
    EXPECT_EQ(r.bottom - r.top, 24);
  }
  // The last row left the button exactly w wide, so a margin of 4 makes it grow by 4.
  FitWndToText(button, 4, -1, 1);
  EXPECT_EQ(dialog_.Rect(70).right - dialog_.Rect(70).left, w + 4);
  // WM_SETFONT does not hand the font over to the button, so the test deletes it, and only once
  // the button is gone.
  DestroyWindow(button);
  DeleteObject(font);
}

TEST_F(DialogState, NumbersWithinTheUpDownRange) {
  // Registers the up-down class, without which the control below could not be created.
  INITCOMMONCONTROLSEX controls{sizeof controls, ICC_UPDOWN_CLASS};
  ASSERT_TRUE(InitCommonControlsEx(&controls));
  HWND edit = dialog_.Add("EDIT", "", 0, 10, 10, 80, 20, 90);
  HWND spin = dialog_.Add(UPDOWN_CLASSA, "", 0, 90, 10, 16, 20, 91);
  ASSERT_NE(spin, nullptr);
  // The buddy is the edit field whose text gets checked; the up-down control supplies the range.
  SendMessage(spin, UDM_SETBUDDY, reinterpret_cast<WPARAM>(edit), 0);
  struct Case {
    int lower, upper;
    const char* text;
    bool disabled;
    int result, value;
    const char* bounds;  // the bounds the message names, or none shown
  } cases[] = {
      {1, 999, "5", false, 1, 5, nullptr},
      {1, 999, "999", false, 1, 999, nullptr},
      {1, 999, "0", false, 0, 0, "1 and 999"},
      {1, 999, "abc", false, 0, -7, "1 and 999"},
      {1, 999, "", false, 0, -7, "1 and 999"},
      {10, 1, "-300", false, 1, -300, nullptr},  // reversed range: any integer
      {1, 999, "1000", true, 1, 1000, nullptr},  // disabled control: any integer
      {-5, 5, "9", false, 0, 9, "4294967291 and 5"},
  };
  for (const Case& c : cases) {
    SendMessage(spin, UDM_SETRANGE32, c.lower, c.upper);
    EnableWindow(spin, !c.disabled);
    SetWindowTextA(edit, c.text);
    // Takes the focus off the field, which the preceding row may have left there, so the focus
    // check below means something.
    SetFocus(*dialog_);
    MsgBoxRecorder boxes;
    // The sentinel -7 survives in the rows whose text is no number, showing that nothing is
    // written then. A number out of range is still handed back, as the "0" row shows.
    int value = -7;
    EXPECT_EQ(ValidateSpinBuddy(spin, &value, 1), c.result) << c.text;
    EXPECT_EQ(value, c.value) << c.text;
    EXPECT_TRUE(boxes.calls.empty()) << "quiet";
    // The second call may show its message and passes no place for the value, so a null pointer
    // has to be accepted.
    EXPECT_EQ(ValidateSpinBuddy(spin, nullptr, 0), c.result) << c.text;
    if (!c.bounds) {
      EXPECT_TRUE(boxes.calls.empty()) << c.text;
      continue;
    }
    // Stops the test here if no message was recorded, before the first entry is read.
    ASSERT_EQ(boxes.calls.size(), 1u) << c.text;
    const std::string& text = boxes.calls[0].text;
    EXPECT_NE(text.find(c.bounds), std::string::npos) << text;
    // A percent sign left in the text would mean a placeholder was not filled in.
    EXPECT_EQ(text.find('%'), std::string::npos) << text;
    EXPECT_EQ(boxes.calls[0].type & MB_ICONMASK, static_cast<UINT>(MB_ICONWARNING));
    EXPECT_EQ(GetFocus(), edit);
    // start begins at 9, so the 0 expected below must come from the control. The selection has to
    // cover the whole rejected text, ready to be typed over; for the empty text both ends are 0.
    DWORD start = 9, end = 0;
    SendMessage(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    EXPECT_EQ(start, 0u);
    EXPECT_EQ(end, static_cast<DWORD>(lstrlenA(c.text)));
  }
  // This up-down control never gets a buddy, so there is no text to check and the answer is 0, as
  // it is for a null handle.
  HWND lonely = dialog_.Add(UPDOWN_CLASSA, "", 0, 200, 10, 16, 20, 92);
  EXPECT_EQ(ValidateSpinBuddy(lonely, nullptr, 0), 0) << "no buddy";
  EXPECT_EQ(ValidateSpinBuddy(nullptr, nullptr, 0), 0);
}

}  // namespace
