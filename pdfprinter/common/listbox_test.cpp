// List boxes and list views: item data searched around the list, selections, all texts, items
// moved between two lists with their data, and a list view's selected rows.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>

#include <string>
#include <vector>

#include "common/globals.h"
#include "common/listbox.h"
#include "common/testdata/msgbox_recorder.h"
#include "common/testdata/test_dialog.h"
#include "qfx_ids.h"

namespace {

const char* const kNames[] = {"Anna", "Bernd", "Clara", "Dieter", "Emil"};

// Gives each test its own dialog, on which List creates filled list boxes; Texts and Selected turn
// the arrays of the tested functions into vectors that compare in one line.
class Lists : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_EQ(InitCommonLibrary(GetModuleHandle(nullptr)), 1); }
  static void TearDownTestSuite() { FreeResourceDll(); }
  void SetUp() override { ASSERT_NE(*dialog_, nullptr); }
  HWND List(DWORD style, int id, int count = 5) {
    // Odd ids go to the right and even ids to the left, so lists 1 and 2 stand side by side.
    HWND list = dialog_.Add("LISTBOX", "", style | WS_VSCROLL, 10 + (id % 2) * 150, 10, 140, 80, id);
    for (int i = 0; i < count; ++i) {
      // From index 5 on the number in the name equals the item's data: item 7 is "Name 107" with
      // data 107.
      std::string name = i < 5 ? kNames[i] : "Name " + std::to_string(100 + i);
      SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
      // The data goes to index i, which is where an unsorted list box puts the string just added.
      SendMessage(list, LB_SETITEMDATA, i, 100 + i);
    }
    return list;
  }
  static std::vector<std::string> Texts(HWND list) {
    CStringArray items;
    ListBox_GetAllItems(list, items);
    std::vector<std::string> texts;
    for (int i = 0; i < items.GetSize(); ++i) texts.emplace_back(items[i]);
    return texts;
  }
  static std::vector<int> Selected(HWND list) {
    CPtrArray indices;
    int n = ListBox_GetSelectedItems(list, indices);
    std::vector<int> out;
    for (int i = 0; i < indices.GetSize(); ++i) out.push_back(static_cast<int>(reinterpret_cast<INT_PTR>(indices.GetAt(i))));
    // The returned number must agree with the array's size in each use, whatever else a test
    // checks.
    EXPECT_EQ(n, indices.GetSize());
    return out;
  }
  TestDialog dialog_;
};

TEST_F(Lists, FindsItemDataAroundTheList) {
  HWND list = List(0, 1);
  SendMessage(list, LB_SETITEMDATA, 1, 7);
  SendMessage(list, LB_SETITEMDATA, 4, 7);
  // The data is now 100, 7, 102, 103, 7. From 4 the search wraps and finds item 1; from 1 it
  // passes over the start and finds 4. Value 100 from 0 is found only in the last step, at the
  // start item itself, and 42 fails after all five.
  struct Case {
    int from;
    LPARAM value;
    int found;
  } cases[] = {{2, 7, 4}, {4, 7, 1}, {1, 7, 4}, {-1, 7, 1}, {0, 100, 0}, {3, 42, -1}};
  for (const Case& c : cases) EXPECT_EQ(ListFindItemDataFrom(list, c.from, c.value), c.found) << c.from;
}

TEST_F(Lists, SelectionsAndTexts) {
  HWND multi = List(LBS_EXTENDEDSEL, 1, 30);
  HWND single = List(0, 2);
  EXPECT_EQ(Texts(single), (std::vector<std::string>{"Anna", "Bernd", "Clara", "Dieter", "Emil"}));

  // Selected out of order on purpose, so that the expected 2, 5, 9 shows ascending indices.
  SendMessage(multi, LB_SETSEL, TRUE, 9);
  SendMessage(multi, LB_SETSEL, TRUE, 2);
  SendMessage(multi, LB_SETSEL, TRUE, 5);
  EXPECT_EQ(Selected(multi), (std::vector<int>{2, 5, 9}));
  SendMessage(single, LB_SETCURSEL, 3, 0);
  EXPECT_EQ(Selected(single), (std::vector<int>{3}));

  ListBoxClearSelection(multi);
  ListBoxClearSelection(single);
  EXPECT_EQ(Selected(multi), std::vector<int>{});
  EXPECT_EQ(SendMessage(single, LB_GETCURSEL, 0, 0), LB_ERR);

  SendMessage(multi, LB_SETTOPINDEX, 12, 0);
  // The later checks mean something only if the list really scrolled; 30 items are far more than
  // its height shows.
  ASSERT_EQ(SendMessage(multi, LB_GETTOPINDEX, 0, 0), 12);
  for (int no_redraw : {0, 1}) {
    // Cleared in each pass, or the second would find all items selected already by the first.
    ListBoxClearSelection(multi);
    ListBoxSelectAll(multi, no_redraw);
    EXPECT_EQ(SendMessage(multi, LB_GETSELCOUNT, 0, 0), 30);
    EXPECT_EQ(SendMessage(multi, LB_GETTOPINDEX, 0, 0), 12) << "the top item stays";
  }
  // The single list was cleared above, so any selection made here would show.
  ListBoxSelectAll(single, 0);
  EXPECT_EQ(SendMessage(single, LB_GETCURSEL, 0, 0), LB_ERR) << "only multi-selection lists";
}

TEST_F(Lists, MovesTheSelectedItemsWithTheirData) {
  HWND source = List(LBS_EXTENDEDSEL, 1);
  // The destination sorts, so Bernd lands before the Carl already there and Dieter after him; data
  // set at a wrong index would show up in the checks below.
  HWND destination = List(LBS_SORT, 2, 0);
  SendMessage(destination, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("Carl"));
  SendMessage(source, LB_SETSEL, TRUE, 3);
  SendMessage(source, LB_SETSEL, TRUE, 1);
  EXPECT_EQ(ListBoxMoveItems(source, destination, 0), 2);
  EXPECT_EQ(Texts(source), (std::vector<std::string>{"Anna", "Clara", "Emil"}));
  EXPECT_EQ(Selected(source), std::vector<int>{1}) << "the former item 2";
  EXPECT_EQ(Texts(destination), (std::vector<std::string>{"Bernd", "Carl", "Dieter"}));
  // Data 101 and 103 came along with Bernd and Dieter, while Clara, now at index 1 of the source,
  // still has her 102.
  EXPECT_EQ(SendMessage(destination, LB_GETITEMDATA, 0, 0), 101);
  EXPECT_EQ(SendMessage(destination, LB_GETITEMDATA, 2, 0), 103);
  EXPECT_EQ(SendMessage(source, LB_GETITEMDATA, 1, 0), 102);
  EXPECT_EQ(Selected(destination), std::vector<int>{});

  // The last item moved: nothing is left at its index to select.
  SendMessage(source, LB_SETSEL, FALSE, -1);
  // Emil is item 2 of three. Once he is gone the source has two items, so index 2 no longer
  // exists.
  SendMessage(source, LB_SETSEL, TRUE, 2);
  EXPECT_EQ(ListBoxMoveItems(source, destination, 0), 1);
  EXPECT_EQ(Selected(source), std::vector<int>{});
  EXPECT_EQ(ListBoxMoveItems(source, destination, 0), 0) << "nothing selected";

  // All of them, back.
  EXPECT_EQ(ListBoxMoveItems(destination, source, 1), 4);
  EXPECT_EQ(SendMessage(destination, LB_GETCOUNT, 0, 0), 0);
  // Moving everything empties the list the user was in, so the focus goes to the receiving one.
  EXPECT_EQ(GetFocus(), source);
  // The source doesn't sort, so the four come after Anna and Clara in the order the destination
  // had them, which puts Carl at 3 and Emil at 5.
  EXPECT_EQ(Texts(source), (std::vector<std::string>{"Anna", "Clara", "Bernd", "Carl", "Dieter", "Emil"}));
  EXPECT_EQ(SendMessage(source, LB_GETITEMDATA, 5, 0), 104);
  EXPECT_EQ(SendMessage(source, LB_GETITEMDATA, 3, 0), 0) << "Carl had none";
}

TEST_F(Lists, ListViewSelectedRowsInItsOrder) {
  INITCOMMONCONTROLSEX controls{sizeof controls, ICC_LISTVIEW_CLASSES};
  ASSERT_TRUE(InitCommonControlsEx(&controls));
  HWND view = dialog_.Add(WC_LISTVIEWA, "", LVS_REPORT, 10, 10, 300, 150, 3);
  ASSERT_NE(view, nullptr);
  LVCOLUMNA column{};
  column.mask = LVCF_WIDTH;
  column.cx = 100;
  SendMessage(view, LVM_INSERTCOLUMNA, 0, reinterpret_cast<LPARAM>(&column));
  for (int i = 0; i < 5; ++i) {
    LVITEMA item{};
    item.mask = LVIF_TEXT;
    item.iItem = i;
    item.pszText = const_cast<char*>(kNames[i]);
    SendMessage(view, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item));
  }
  CPtrArray indices;
  // A leftover entry shows that the function empties the array even when no row is selected.
  indices.Add(nullptr);
  EXPECT_EQ(ListCtrlGetSelectedItems(view, indices), 0);
  EXPECT_EQ(indices.GetSize(), 0);
  // Row 4 is selected before row 1, yet the result must be 1, 4: the rows come in list order, not
  // in the order of selecting.
  for (int row : {4, 1}) {
    LVITEMA state{};
    state.stateMask = LVIS_SELECTED;
    state.state = LVIS_SELECTED;
    SendMessage(view, LVM_SETITEMSTATE, row, reinterpret_cast<LPARAM>(&state));
  }
  EXPECT_EQ(ListCtrlGetSelectedItems(view, indices), 2);
  ASSERT_EQ(indices.GetSize(), 2);
  EXPECT_EQ(indices.GetAt(0), reinterpret_cast<void*>(1));
  EXPECT_EQ(indices.GetAt(1), reinterpret_cast<void*>(4));
}

// A list that claims more than a 32-bit program can hold: one item of almost 2 GB text, and
// half a billion selected items.
LRESULT CALLBACK HugeListProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case LB_GETCOUNT: return 1;
    // With the terminating zero this asks for 0x7FFFFFF1 bytes in one block.
    case LB_GETTEXTLEN: return 0x7FFFFFF0;
    // At four bytes an index this comes to 0x7FFFFFFC bytes, so the vector fails before
    // LB_GETSELITEMS is ever sent.
    case LB_GETSELCOUNT: return 0x1FFFFFFF;
    default: return DefWindowProc(window, message, wparam, lparam);
  }
}

TEST_F(Lists, RunningOutOfMemoryIsReportedAndLeavesTheArrayEmpty) {
  WNDCLASSA wc{};
  wc.lpfnWndProc = HugeListProc;
  wc.hInstance = GetModuleHandle(nullptr);
  wc.lpszClassName = "QfHugeListTest";
  ASSERT_NE(RegisterClassA(&wc), 0);
  // The window isn't a real list box, but the tested code reads only its style bits, and
  // LBS_EXTENDEDSEL leads it into the multi-selection branch.
  HWND huge = dialog_.Add("QfHugeListTest", "", LBS_EXTENDEDSEL, 10, 10, 100, 100, 4);
  ASSERT_NE(huge, nullptr);
  MsgBoxRecorder boxes;
  CStringArray items;
  // The old entry must be gone afterwards, as must the null pointer in the second array.
  items.Add("alt");
  EXPECT_EQ(ListBox_GetAllItems(huge, items), 0);
  EXPECT_EQ(items.GetSize(), 0);
  CPtrArray indices;
  indices.Add(nullptr);
  EXPECT_EQ(ListBox_GetSelectedItems(huge, indices), 0);
  EXPECT_EQ(indices.GetSize(), 0);
  ASSERT_EQ(boxes.calls.size(), 2u);
  // The boxes come in the order of the two calls, each with the name of the function that failed
  // as its only insert.
  const char* names[] = {"ListBox_GetAllItems", "ListBox_GetSelectedItems"};
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(boxes.calls[i].id, static_cast<UINT>(IDS_INTERNAL_ERROR));
    ASSERT_EQ(boxes.calls[i].inserts.size(), 1u);
    EXPECT_EQ(boxes.calls[i].inserts[0], names[i]);
  }
  // The window has to go first, since a class can't be unregistered while one of its windows
  // exists.
  DestroyWindow(huge);
  UnregisterClassA("QfHugeListTest", wc.hInstance);
}

}  // namespace
