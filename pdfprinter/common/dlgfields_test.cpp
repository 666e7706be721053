// Fields of a dialog: texts used as formats, numbers with decimals, radio groups, icon previews
// and the check of every field.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "common/dlgfields.h"
#include "common/globals.h"
#include "common/testdata/msgbox_recorder.h"
#include "common/testdata/test_dialog.h"
#include "qfx_ids.h"

namespace {

using tstr = std::basic_string<TCHAR>;

tstr Text(HWND window) {
  TCHAR text[1024] = {};
  GetWindowText(window, text, 1024);
  return text;
}

// The colour pixels of an icon as 32-bit rows; empty for no icon.
std::vector<BYTE> IconPixels(HICON icon) {
  ICONINFO info{};
  if (!icon || !GetIconInfo(icon, &info)) return {};
  BITMAP bm{};
  GetObject(info.hbmColor, sizeof bm, &bm);
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  bi.bmiHeader.biWidth = bm.bmWidth;
  bi.bmiHeader.biHeight = bm.bmHeight;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  std::vector<BYTE> pixels(static_cast<size_t>(bm.bmWidth) * bm.bmHeight * 4);
  HDC dc = GetDC(nullptr);
  GetDIBits(dc, info.hbmColor, 0, bm.bmHeight, pixels.data(), &bi, DIB_RGB_COLORS);
  ReleaseDC(nullptr, dc);
  DeleteObject(info.hbmColor);
  DeleteObject(info.hbmMask);
  return pixels;
}

class Fields : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_EQ(InitCommonLibrary(GetModuleHandle(nullptr)), 1); }
  static void TearDownTestSuite() { FreeResourceDll(); }
  void SetUp() override { ASSERT_NE(*dialog_, nullptr); }
  TestDialog dialog_;
};

TEST_F(Fields, TheTextIsTheFormat) {
  HWND label = dialog_.Add(TEXT("STATIC"), TEXT("Seite %d von %s"), 0, 10, 10, 200, 20, 40);
  FormatDlgItemText(*dialog_, 40, 3, TEXT("zehn"));
  EXPECT_EQ(Text(label), TEXT("Seite 3 von zehn"));
  // A long insert is cut to the text's 255 characters, not written past them.
  SetWindowText(label, TEXT("%s"));
  tstr name(600, TEXT('x'));
  FormatDlgItemText(*dialog_, 40, name.c_str());
  EXPECT_EQ(Text(label), tstr(255, TEXT('x')));
  FormatDlgItemText(*dialog_, 41, 1);  // no such control
  FormatDlgItemText(nullptr, 40, 1);
}

TEST_F(Fields, NumbersWithDecimals) {
  dialog_.Add(TEXT("EDIT"), TEXT(""), 0, 10, 10, 200, 20, 50);
  struct Case {
    const TCHAR* text;
    double value;
    int ok;
  } cases[] = {{TEXT("2.5"), 2.5, 1}, {TEXT("-12"), -12, 1}, {TEXT("2.5 cm"), 0, 0}, {TEXT(""), 0, 0},
               {TEXT("abc"), 0, 0}};
  for (const Case& c : cases) {
    SetDlgItemText(*dialog_, 50, c.text);
    int ok = -1;
    EXPECT_EQ(GetDlgItemDouble(*dialog_, 50, &ok), c.value) << c.text;
    EXPECT_EQ(ok, c.ok) << c.text;
  }
  EXPECT_EQ(GetDlgItemDouble(*dialog_, 51), 0) << "no such control";

  struct Out {
    double value;
    int precision;
    tstr text;
  } outs[] = {{2.5, 2, TEXT("2.5")}, {12.3456, 2, TEXT("12.35")}, {7, 3, TEXT("7")}, {-1.5, 1, TEXT("-1.5")}};
  for (const Out& o : outs) {
    SetDlgItemDouble(*dialog_, 50, o.value, o.precision);
    EXPECT_EQ(Text(dialog_.Item(50)), o.text) << o.value;
  }
  // A huge number (301 digits) is cut to 31 characters.
  SetDlgItemDouble(*dialog_, 50, 1e300, 2);
  tstr huge = Text(dialog_.Item(50));
  EXPECT_EQ(huge.size(), 31u);
  EXPECT_EQ(huge.substr(0, 16), TEXT("1000000000000000"));
}

TEST_F(Fields, RadioGroupsAndTheirIconPreview) {
  HWND preview = dialog_.Add(TEXT("STATIC"), TEXT(""), SS_ICON, 10, 10, 32, 32, 81);
  for (int id = 82; id <= 84; ++id) {
    dialog_.Add(TEXT("BUTTON"), TEXT("Option"), BS_AUTORADIOBUTTON, 50, 10 + (id - 82) * 20, 100, 20, id);
  }
  HWND check_icon = dialog_.Add(TEXT("STATIC"), TEXT(""), SS_ICON, 10, 100, 32, 32, 214);
  dialog_.Add(TEXT("BUTTON"), TEXT("Schützen"), BS_AUTOCHECKBOX, 50, 100, 100, 20, 213);
  // Wine hands out a new handle for every load of the same icon: icons are told apart by their pixels.
  auto icon = [](int id) { return IconPixels(LoadIcon(CommonGlobals.ResourceModule, MAKEINTRESOURCE(id))); };
  auto shown = [](HWND s) { return IconPixels(reinterpret_cast<HICON>(SendMessage(s, STM_GETICON, 0, 0))); };
  ASSERT_FALSE(icon(IDI_QF_14).empty());
  ASSERT_NE(icon(IDI_QF_14), icon(IDI_QF_15));
  ASSERT_NE(icon(IDI_QF_18), icon(IDI_QF_19));


  struct Case {
    int check, focus;
    std::vector<BYTE> expected;
  } cases[] = {{82, 0, icon(IDI_QF_14)}, {84, 1, icon(IDI_QF_16)}, {83, 1, icon(IDI_QF_15)}};
  for (const Case& c : cases) {
    SetFocus(*dialog_);
    CheckRadioAndFocus(*dialog_, 82, 84, c.check, c.focus);
    for (int id = 82; id <= 84; ++id) EXPECT_EQ(IsDlgButtonChecked(*dialog_, id), id == c.check ? 1u : 0u) << id;
    EXPECT_EQ(GetFocus() == dialog_.Item(c.check), c.focus != 0) << c.check;
    UpdateIconPreview(*dialog_);
    EXPECT_EQ(shown(preview), c.expected) << c.check;
  }
  CheckDlgButton(*dialog_, 83, BST_UNCHECKED);
  UpdateIconPreview(*dialog_);
  EXPECT_TRUE(shown(preview).empty()) << "none checked";

  UpdateIconFromCheck(*dialog_);
  EXPECT_EQ(shown(check_icon), icon(IDI_QF_19));
  CheckDlgButton(*dialog_, 213, BST_CHECKED);
  UpdateIconFromCheck(*dialog_);
  EXPECT_EQ(shown(check_icon), icon(IDI_QF_18));
}

TEST_F(Fields, TheFirstBadFieldIsShown) {
  HWND first = dialog_.Add(TEXT("EDIT"), TEXT("12"), 0, 10, 10, 100, 20, 71);
  HWND second = dialog_.Add(TEXT("EDIT"), TEXT("-4"), 0, 10, 40, 100, 20, 72);
  dialog_.Add(TEXT("EDIT"), TEXT("x"), 0, 10, 70, 100, 20, 73);
#ifndef UNICODE
  EXPECT_STREQ(GetDlgItemTextCS(*dialog_, 72), "-4");
  EXPECT_STREQ(GetDlgItemTextCS(*dialog_, 99), "");
#endif

  MsgBoxRecorder boxes;
  CMapIdToFlag flags;
  flags.SetAt(73, 0);
  flags.SetAt(71, 1);
  flags.SetAt(72, 0);
  SetFocus(first);
  EXPECT_EQ(CheckDlgItemFlags(*dialog_, flags), 0);
  EXPECT_EQ(GetFocus(), second) << "the first marked field in the map's order";
  DWORD start = 9, end = 0;
  SendMessage(second, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  EXPECT_EQ(start, 0u);
  EXPECT_EQ(end, 2u);
  ASSERT_EQ(boxes.calls.size(), 1u);
  EXPECT_EQ(boxes.calls[0].id, static_cast<UINT>(IDS_BAD_FIELD));
  EXPECT_FALSE(boxes.calls[0].text.empty());

  flags.SetAt(72, 1);
  flags.SetAt(73, 1);
  EXPECT_EQ(CheckDlgItemFlags(*dialog_, flags), 1);
  EXPECT_EQ(boxes.calls.size(), 1u);
}

}  // namespace
