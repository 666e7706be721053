// Combo boxes of the settings dialogs: selecting, searching by item data around the list, list widths.
#include <gtest/gtest.h>
#include <windows.h>

#include "common/combo.h"
#include "common/globals.h"
#include "qfx_ids.h"

namespace {

// Gives each test an unsorted list of five items with deliberate duplicates: A4 and a4 differ only
// in case, and the data value 7 stands at 1 and 4.
class Combos : public ::testing::Test {
 protected:
  void SetUp() override {
    dialog_ = CreateWindow(TEXT("STATIC"), TEXT(""), WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300, 300, nullptr,
                           nullptr, nullptr, nullptr);
    // The child id travels in the menu argument; the helpers that take a dialog and an id find the
    // box through it.
    combo_ = CreateWindow(TEXT("COMBOBOX"), TEXT(""), WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST, 10, 10, 60, 200,
                          dialog_, reinterpret_cast<HMENU>(kId), nullptr, nullptr);
    ASSERT_NE(combo_, nullptr);
    const TCHAR* items[] = {TEXT("A4"), TEXT("Letter"), TEXT("a4"), TEXT("Legal"), TEXT("A3")};
    const LPARAM data[] = {9, 7, 3, 5, 7};
    for (int i = 0; i < 5; ++i) {
      SendMessage(combo_, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(items[i]));
      SendMessage(combo_, CB_SETITEMDATA, i, data[i]);
    }
  }
  // Destroying the parent takes the combo box with it.
  void TearDown() override { DestroyWindow(dialog_); }
  static constexpr int kId = 300;
  HWND dialog_ = nullptr, combo_ = nullptr;
};

TEST_F(Combos, FindsItemDataAroundTheList) {
  // From 4 the search for 7 wraps round to 1, while from 1 it passes its own item and finds 4. The
  // start item is looked at last, so 9 from 0 still gives 0.
  struct Case {
    int from;
    LPARAM value;
    int found;
  } cases[] = {{2, 7, 4}, {4, 7, 1}, {1, 7, 4}, {-1, 7, 1}, {0, 9, 0}, {3, 42, -1}};
  for (const Case& c : cases) EXPECT_EQ(ComboFindItemDataFrom(combo_, c.from, c.value), c.found) << c.from;
  EXPECT_EQ(ComboFindItemData(combo_, 5), 3);
  EXPECT_EQ(ComboFindItemData(combo_, 42), -1);
}

TEST_F(Combos, SelectsByIndexAndByText) {
  // An arbitrary value that must survive the call made while nothing is selected.
  int index = 77;
  EXPECT_EQ(ComboGetCurSel(dialog_, kId, &index), 0);
  EXPECT_EQ(index, 77);
  EXPECT_EQ(ComboSetCurSel(dialog_, kId, 3), 1);
  EXPECT_EQ(ComboGetCurSel(dialog_, kId, &index), 1);
  EXPECT_EQ(index, 3);
  // Regardless of case, after the start index.
  EXPECT_EQ(ComboSelectString(combo_, 0, TEXT("A4")), 2);
  EXPECT_EQ(ComboGetCurSel(dialog_, kId, &index), 1);
  EXPECT_EQ(index, 2);
  EXPECT_EQ(ComboSelectString(combo_, -1, TEXT("LETTER")), 1);
  EXPECT_LT(ComboSelectString(combo_, -1, TEXT("Tabloid")), 0);
  // The failed search for Tabloid must leave Letter selected.
  EXPECT_EQ(ComboGetCurSel(dialog_, kId, &index), 1);
  EXPECT_EQ(index, 1);
}

TEST_F(Combos, MeasuresTheWidestTextInItsFont) {
  HDC dc = GetDC(combo_);
  HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessage(combo_, WM_GETFONT, 0, 0)));
  SIZE letter{};
  GetTextExtentPoint32(dc, TEXT("Letter"), 6, &letter);
  SelectObject(dc, old);
  ReleaseDC(combo_, dc);
  // A width of 0 would let the comparison below pass without measuring anything.
  ASSERT_GT(letter.cx, 0);
  EXPECT_EQ(GetComboMaxTextWidth(combo_), letter.cx);
  int edge = GetSystemMetrics(SM_CXEDGE), scroll = GetSystemMetrics(SM_CXVSCROLL);
  // 60 is the width the fixture gives the box.
  EXPECT_EQ(GetComboExtraDropWidth(combo_), 2 * edge + letter.cx + scroll + scroll * 3 / 4 - 60);
  SendMessage(combo_, CB_RESETCONTENT, 0, 0);
  EXPECT_EQ(GetComboMaxTextWidth(combo_), 0);
}

// Sorted lists: where a new text belongs; lists filled from the resource library's texts.
TEST(ComboTexts, SortedPlaceAndTextsFromTheResourceLibrary) {
  // ComboAddStringRange loads its texts from CommonGlobals.ResourceModule, so the library is set
  // up before the lists are filled.
  ASSERT_EQ(InitCommonLibrary(GetModuleHandle(nullptr)), 1);
  HWND parent = CreateWindow(TEXT("STATIC"), TEXT(""), WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300, 300, nullptr,
                             nullptr, nullptr, nullptr);
  // The search reads the box's window text, which an edit field holds in the first kind and the
  // selected item supplies in the second, so both are tried.
  for (DWORD kind : {CBS_DROPDOWN, CBS_DROPDOWNLIST}) {
    HWND combo = CreateWindow(TEXT("COMBOBOX"), TEXT(""), WS_CHILD | WS_VISIBLE | kind | CBS_SORT, 10, 10, 100, 200,
                              parent, nullptr, nullptr, nullptr);
    // CBS_SORT puts these in the order A3, A4, Legal, Letter, whatever the order of adding.
    for (const TCHAR* item : {TEXT("Legal"), TEXT("A3"), TEXT("Letter"), TEXT("A4")}) {
      SendMessage(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
    }
    // An equal text gives the place of its equal, as A4 gives 1. Ledger sorts before Legal and
    // gets 2, Lets sorts before Letter and gets 3, and Tabloid follows everything and gets the
    // count, 4.
    struct Case {
      const TCHAR* text;
      int pos;
    } cases[] = {{TEXT("A4"), 1}, {TEXT("B5"), 2}, {TEXT("Ledger"), 2}, {TEXT("Lets"), 3}, {TEXT("Tabloid"), 4},
                 {TEXT(""), 0}};
    for (const Case& c : cases) {
      EXPECT_EQ(ComboFindSortedPos(combo, c.text), c.pos) << c.text << " " << kind;
      // The search went through the items up to the place found.
      EXPECT_EQ(SendMessage(combo, CB_GETCURSEL, 0, 0), c.pos < 4 ? c.pos : 3) << c.text << " " << kind;
    }
    DestroyWindow(combo);
  }

  // Without CBS_SORT the items keep the order of adding, which the expected texts below rely on.
  HWND combo = CreateWindow(TEXT("COMBOBOX"), TEXT(""), WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST, 10, 10, 100, 200,
                            parent, nullptr, nullptr, nullptr);
  EXPECT_EQ(ComboFindSortedPos(combo, TEXT("A4")), 0) << "empty list";
  ComboAddStringRange(combo, IDS_PORTRAIT, IDS_LANDSCAPE, 1);
  // A select of -1 must leave the earlier selection of item 1 alone, as the last check confirms.
  ComboAddStringRange(combo, IDS_APP_TITLE, IDS_APP_TITLE, -1);
  ASSERT_EQ(SendMessage(combo, CB_GETCOUNT, 0, 0), 3);
  const TCHAR* expected[] = {TEXT("Portrait"), TEXT("Landscape"), TEXT("Quillforge")};
  for (int i = 0; i < 3; ++i) {
    TCHAR text[64] = {};
    SendMessage(combo, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text));
    EXPECT_STREQ(text, expected[i]);
  }
  EXPECT_EQ(SendMessage(combo, CB_GETCURSEL, 0, 0), 1);
  DestroyWindow(parent);
  FreeResourceDll();
}

}  // namespace
