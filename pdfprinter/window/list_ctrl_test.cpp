// The list control base driven through real messages: the list sits in a window object that
// reflects its notifications, and a derived list records what the base asks of it.
#include "window/list_ctrl.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/screen.h"
#include "tests/window_shot.h"

namespace {

const char kHostClass[] = "ListCtrlTestHost";
const int kListId = 100;

// Stands in for the dialog around the list. The notifications the control sends to its parent
// arrive here first, so a test that sends WM_NOTIFY to this window takes the same path as the list
// view itself.
class Host : public CWnd {
  CLASSLIB_DECLARE_MESSAGE_MAP()

 public:
  int item_changes = 0;
  // Counts the LVN_ITEMCHANGED notifications that still get to the parent after the list has had
  // its turn; a test compares the count before and after a selection.
  bool OnItemChanged(Message& m) {
    ++item_changes;
    m.result = 0;
    return true;
  }
};

CLASSLIB_BEGIN_MESSAGE_MAP(Host, CWnd)
  OnNotify(LVN_ITEMCHANGED, &Host::OnItemChanged),
CLASSLIB_END_MESSAGE_MAP()

class FakeTip : public ListTipWindow {
 public:
  ~FakeTip() override = default;
  void Show(int x, int y, const char* text) override {
    ++shows;
    at = {x, y};
    // Copied into a string, so the checks can read the text after the caller's buffer is gone.
    shown = text;
    visible = true;
  }
  void Hide() override {
    ++hides;
    visible = false;
  }
  int shows = 0, hides = 0;
  bool visible = false;
  POINT at = {0, 0};
  std::string shown;
};

// A list of names whose operations are recorded; the rows come from the model.
class TestList : public CListCtrlEx {
 public:
  // The source FillItems reads on each refill. DeleteItem takes a row out of the control only, so
  // a deleted row comes back with the next refill unless the test changes the model too.
  std::vector<std::string> model;
  std::vector<std::string> log;
  int fills = 0, columns_made = 0, selection_changes = 0;
  BOOL reorder = TRUE;
  BOOL allow_keys = TRUE;
  bool menu_without_row = false;  // the menu of no row gets an item of its own
  UINT menu_answer = 0;           // what the tracked menu answers
  int menus_tracked = 0;
  POINT menu_at = {0, 0};

  // Writes one call as a line of text, so a whole sequence can be compared at once:
  // Note("DeleteItem", 3) gives "DeleteItem(3)". The default of b means that there is no second
  // number; -1 could not serve for that, because "ExchangeItems(0,-1)" is a line the tests expect.
  void Note(const std::string& what, int a, int b = 0x7FFFFFFF) {
    std::string line = what + "(" + std::to_string(a);
    if (b != 0x7FFFFFFF) line += "," + std::to_string(b);
    log.push_back(line + ")");
  }

  // Counted, so that a test can tell a refill that keeps the columns from one that drops them and
  // makes them again.
  int CreateColumns() override {
    ++columns_made;
    const char* names[] = {"Name", "Pages"};
    for (int c = 0; c < 2; ++c) {
      LVCOLUMNA column = {};
      column.mask = LVCF_TEXT | LVCF_WIDTH;
      column.pszText = const_cast<char*>(names[c]);
      column.cx = c == 0 ? 150 : 80;
      SendMessage(LVM_INSERTCOLUMNA, static_cast<WPARAM>(c), reinterpret_cast<LPARAM>(&column));
    }
    return 1;
  }
  // Inserts the rows in model order and pays no heed to the sorting keys, so the expected order
  // stays the same after a column click. The second column shows the row number counted from 1.
  void FillItems() override {
    ++fills;
    for (std::size_t i = 0; i < model.size(); ++i) {
      LVITEMA item = {};
      item.mask = LVIF_TEXT | LVIF_PARAM;
      item.iItem = static_cast<int>(i);
      item.pszText = model[i].data();
      // Counted from 1, so no real row carries 0. The drag test relies on this: 0 is what it
      // expects of the marker row.
      item.lParam = static_cast<LPARAM>(i + 1);
      SendMessage(LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item));
      SetItemText(static_cast<int>(i), 1, std::to_string(i + 1).c_str());
    }
  }
  // Noted before the base acts and then really carried out, so both the order of the calls and the
  // rows left over can be checked.
  BOOL DeleteItem(int index) override {
    Note("DeleteItem", index);
    return CListCtrlEx::DeleteItem(index);
  }
  HWND EditLabel(int index) override {
    Note("EditLabel", index);
    return CListCtrlEx::EditLabel(index);
  }
  // Moves nothing and only answers whether the target exists. With five rows, (2,3) gives TRUE and
  // (0,-1) gives FALSE; the base passes the -1 on, so the range check belongs to the derived list.
  BOOL ExchangeItems(int a, int b) override {
    Note("ExchangeItems", a, b);
    return b >= 0 && b < GetItemCount();
  }
  // Reports success without moving a row, which is why the rows are in their old order after a
  // drop.
  BOOL MoveItemTo(int from, int to) override {
    Note("MoveItemTo", from, to);
    return TRUE;
  }
  // The text becomes part of the name in the log, as in "RenameItem:Bravissimo(1,0)", where 1 is
  // the row and 0 the column.
  BOOL RenameItem(int index, int subitem, const char* text) override {
    Note(std::string("RenameItem:") + text, index, subitem);
    return CListCtrlEx::RenameItem(index, subitem, text);
  }
  CString GetTipText(int index) override { return CString(("tip " + std::to_string(index)).c_str()); }
  BOOL CanReorder() override { return reorder; }
  BOOL AllowKey(UINT, BOOL, BOOL) override { return allow_keys; }
  void OnSelectionChanged() override { ++selection_changes; }
  // The extra item is not in the returned count, which is the base's own. For index -1 that count
  // is 0 although the menu holds an item, and the menu is still expected to open.
  int BuildItemMenu(int index, HMENU menu) override {
    if (index < 0 && menu_without_row) AppendMenuA(menu, MF_STRING, 9999, "Undelete all");
    return CListCtrlEx::BuildItemMenu(index, menu);
  }
  // Takes the place of the modal menu, which would otherwise block the test until somebody chose
  // an item. The answer must be set before the message is sent, since this runs inside that
  // message.
  UINT TrackItemMenu(HMENU, POINT point) override {
    ++menus_tracked;
    menu_at = point;
    return menu_answer;
  }
};

// Runs before each test. From the second test in the same process on, the class is already there,
// RegisterClassA fails and its result is not looked at.
void RegisterHostClass() {
  WNDCLASSA wc = {};
  wc.lpfnWndProc = DefWindowProcA;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.lpszClassName = kHostClass;
  // A system colour used as a class brush has to be given as its index plus one.
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  RegisterClassA(&wc);
}

// The thread's view of the Ctrl key, as GetKeyState reads it while a key message is handled.
void SetCtrlDown(bool down) {
  // The whole table is read first, so that only the Ctrl entries change when it is written back.
  // The high bit, 0x80, marks a key as down.
  BYTE keys[256];
  GetKeyboardState(keys);
  keys[VK_CONTROL] = keys[VK_LCONTROL] = down ? 0x80 : 0;
  SetKeyboardState(keys);
}

// Gives each item as its command id, a space and its text, for example "2201 Delete\tDel", so that
// ids, texts and order are checked in one comparison.
std::vector<std::string> MenuTexts(HMENU menu) {
  std::vector<std::string> texts;
  for (int i = 0; i < GetMenuItemCount(menu); ++i) {
    char text[128] = "";
    GetMenuStringA(menu, static_cast<UINT>(i), text, sizeof text, MF_BYPOSITION);
    texts.push_back(std::to_string(GetMenuItemID(menu, i)) + " " + text);
  }
  return texts;
}

class ListCtrlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The list view class has to be registered before a list can be created.
    INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_LISTVIEW_CLASSES};
    InitCommonControlsEx(&controls);
    RegisterHostClass();
    // Away from the pointer, which then never stands over the list.
    POINT pointer;
    GetCursorPos(&pointer);
    // The window is 500 wide and goes to the half of the screen without the pointer. On a screen
    // 1920 wide, a pointer at 1500 gives x = 10, and a pointer at 300 gives x = 1410, which leaves
    // a margin of 10 on the right.
    const int x = pointer.x > GetSystemMetrics(SM_CXSCREEN) / 2 ? 10 : GetSystemMetrics(SM_CXSCREEN) - 510;
    ASSERT_TRUE(host.CreateEx(0, kHostClass, "List", WS_OVERLAPPEDWINDOW | WS_VISIBLE, RECT{x, 10, x + 500, 400},
                              nullptr, 0));
    SetForegroundWindow(host.m_hWnd);
    test::pump(30);
  }
  // The key state belongs to the thread and would last into the next test, so Ctrl is released
  // even if a test stopped half way. Destroying the host also destroys the list, its child.
  void TearDown() override {
    SetCtrlDown(false);
    if (host.m_hWnd) DestroyWindow(host.m_hWnd);
  }

  // Creates the list and fills it from the rows. A test may call it again after DestroyWindow, but
  // the TestList object is the same one: its log, counters and switches keep their values, so a
  // test has to clear or set what it relies on.
  void Make(DWORD style, std::vector<std::string> rows, RECT rect = RECT{10, 10, 410, 300}) {
    list.model = std::move(rows);
    ASSERT_TRUE(list.CreateEx(0, WC_LISTVIEWA, "", WS_CHILD | WS_VISIBLE | WS_BORDER | LVS_REPORT | LVS_SHOWSELALWAYS | style,
                              rect, host.m_hWnd, kListId));
    list.ResetContents(FALSE);
  }
  // Read back from the control, not from the model, so the drag marker shows up here and deleted
  // rows do not.
  std::vector<std::string> Rows() const {
    std::vector<std::string> rows;
    for (int i = 0; i < list.GetItemCount(); ++i) rows.push_back(list.GetItemText(i, 0).c_str());
    return rows;
  }
  std::vector<int> Selected() const {
    ListIndices indices;
    list.GetSelectedItems(indices);
    return indices;
  }
  // A notification from the list as the list view sends it to its parent.
  LRESULT Notify(UINT code, int item, int subitem = 0) {
    NMLISTVIEW nm = {};
    nm.hdr.hwndFrom = list.m_hWnd;
    nm.hdr.idFrom = kListId;
    nm.hdr.code = code;
    nm.iItem = item;
    nm.iSubItem = subitem;
    return SendMessageA(host.m_hWnd, WM_NOTIFY, kListId, reinterpret_cast<LPARAM>(&nm));
  }
  RECT Row(int index) const {
    // LVM_GETITEMRECT reads from the left field which rectangle is wanted and then overwrites it
    // with the result, in client coordinates of the list.
    RECT rect = {LVIR_BOUNDS, 0, 0, 0};
    SendMessageA(list.m_hWnd, LVM_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&rect));
    return rect;
  }
  // A point in the first column of the row that shows the text.
  LPARAM PointOn(const std::string& text) const {
    const std::vector<std::string> rows = Rows();
    for (std::size_t i = 0; i < rows.size(); ++i) {
      if (rows[i] == text) {
        const RECT r = Row(static_cast<int>(i));
        return MAKELPARAM(r.left + 20, (r.top + r.bottom) / 2);
      }
    }
    ADD_FAILURE() << "no row " << text;
    return 0;
  }
  // The message is sent, not posted, so it is handled completely while Ctrl is set. A posted key
  // would be handled only after Ctrl had been released again.
  void Key(UINT key, bool ctrl = false) {
    SetCtrlDown(ctrl);
    SendMessageA(list.m_hWnd, WM_KEYDOWN, key, 0);
    SetCtrlDown(false);
  }

  Host host;
  TestList list;
};

const std::vector<std::string> kFive = {"Alpha", "Bravo", "Charlie", "Delta", "Echo"};

// ---- keyboard ----

TEST_F(ListCtrlTest, KeysReorderDeleteAndRename) {
  // One key press on a new list: the rows selected before it, what the list permits, and then the
  // calls and the row texts expected after it.
  struct Case {
    const char* what;
    DWORD style;
    std::vector<int> select;
    UINT key;
    bool ctrl;
    BOOL reorder, allow;
    std::vector<std::string> log;
    std::vector<std::string> rows;
  };
  const std::vector<std::string> all = kFive;
  const Case cases[] = {
      {"Ctrl+Up on the first row asks for -1", 0, {0}, VK_UP, true, TRUE, TRUE, {"ExchangeItems(0,-1)"}, all},
      {"Ctrl+Down on a middle row", 0, {2}, VK_DOWN, true, TRUE, TRUE, {"ExchangeItems(2,3)"}, all},
      {"Ctrl+Up takes the first selected row", 0, {1, 3}, VK_UP, true, TRUE, TRUE, {"ExchangeItems(1,0)"}, all},
      {"no reordering in a list that refuses it", 0, {2}, VK_DOWN, true, FALSE, TRUE, {}, all},
      {"no row selected", 0, {}, VK_UP, true, TRUE, TRUE, {}, all},
      {"a key the list refuses", 0, {2}, VK_DELETE, false, TRUE, FALSE, {}, all},
      {"Up without Ctrl only moves", 0, {2}, VK_UP, false, TRUE, TRUE, {}, all},
      {"Delete in a single-selection list", LVS_SINGLESEL, {3}, VK_DELETE, false, TRUE, TRUE, {"DeleteItem(3)"},
       {"Alpha", "Bravo", "Charlie", "Echo"}},
      // The last row first: deleting row 1 first would have moved Delta to index 2 and Echo to 3.
      {"Delete of several rows, last first", 0, {1, 3}, VK_DELETE, false, TRUE, TRUE,
       {"DeleteItem(3)", "DeleteItem(1)"}, {"Alpha", "Charlie", "Echo"}},
  };
  // Each case gets a new window, since the style differs and Delete changes the rows. The two
  // switches are set every time because they outlast the window.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Make(c.style, kFive);
    list.reorder = c.reorder;
    list.allow_keys = c.allow;
    for (int i : c.select) list.SelectItem(i, TRUE);
    // Only what the key itself causes is to be compared.
    list.log.clear();
    Key(c.key, c.ctrl);
    EXPECT_EQ(c.log, list.log);
    EXPECT_EQ(c.rows, Rows());
    list.DestroyWindow();
  }
}

// The same key on two lists that differ only in LVS_EDITLABELS. Without the style, EditLabel is
// not even called, so the log stays empty and there is no edit control.
TEST_F(ListCtrlTest, F2RenamesOnlyWithTheLabelEditingStyle) {
  Make(0, kFive);
  list.SelectItem(1);
  list.log.clear();
  Key(VK_F2);
  EXPECT_TRUE(list.log.empty());
  EXPECT_EQ(nullptr, list.GetEditControl());
  list.DestroyWindow();

  Make(LVS_EDITLABELS, kFive);
  list.SelectItem(1);
  list.log.clear();
  Key(VK_F2);
  EXPECT_EQ(std::vector<std::string>{"EditLabel(1)"}, list.log);
  ASSERT_NE(nullptr, list.GetEditControl());
  char text[64] = "";
  GetWindowTextA(list.GetEditControl(), text, sizeof text);
  EXPECT_STREQ("Bravo", text);
}

// ---- deleting ----

TEST_F(ListCtrlTest, DeletingKeepsASelectionNearTheFocus) {
  Make(0, kFive);
  list.SelectItem(4);
  EXPECT_TRUE(list.DeleteItem(4));
  EXPECT_EQ(std::vector<int>{3}, Selected()) << "the selection goes to the row now last";
  list.SelectItem(2);
  // TRUE adds the row to the selection instead of replacing it, and the focus moves along with it.
  list.SelectItem(3, TRUE);  // the focus is on row 3
  // Two rows are left, so the focused index 3 no longer exists and the selection falls on 1, the
  // last row.
  EXPECT_TRUE(list.DeleteItems({2, 3}));
  EXPECT_EQ((std::vector<std::string>{"Alpha", "Bravo"}), Rows());
  EXPECT_EQ(std::vector<int>{1}, Selected()) << "the row nearest to the focused index";
  EXPECT_FALSE(list.DeleteItem(-1));
  EXPECT_EQ(2, list.GetItemCount());
}

// ---- renaming in place ----

TEST_F(ListCtrlTest, RenameCallsRenameItemOnlyForANewText) {
  Make(LVS_EDITLABELS, kFive);
  struct Case {
    const char* what;
    const char* typed;  // null: Escape
    std::vector<std::string> log;
    std::string row;
  };
  // The cases build on each other: they all edit row 1, and each starts from the text the one
  // before left there. The second types the text the first has just stored, so nothing is to be
  // renamed.
  const Case cases[] = {
      {"a new text", "Bravissimo", {"RenameItem:Bravissimo(1,0)"}, "Bravissimo"},
      {"the same text", "Bravissimo", {}, "Bravissimo"},
      {"a text differing in case only is new", "BRAVISSIMO", {"RenameItem:BRAVISSIMO(1,0)"}, "BRAVISSIMO"},
      {"Escape", nullptr, {}, "BRAVISSIMO"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HWND edit = list.EditLabel(1);
    ASSERT_NE(nullptr, edit);
    // Drops the "EditLabel(1)" noted when the editing began.
    list.log.clear();
    if (c.typed) {
      SetWindowTextA(edit, c.typed);
      SendMessageA(edit, WM_KEYDOWN, VK_RETURN, 0);
      // A sent WM_KEYDOWN does not pass through TranslateMessage, so the character that would
      // follow a real key press is sent by hand.
      SendMessageA(edit, WM_CHAR, VK_RETURN, 0);
    } else {
      // The text is changed before Escape; if the editing were accepted by mistake,
      // "RenameItem:Zulu(1,0)" would appear in the log.
      SetWindowTextA(edit, "Zulu");
      SendMessageA(edit, WM_KEYDOWN, VK_ESCAPE, 0);
      SendMessageA(edit, WM_CHAR, VK_ESCAPE, 0);
    }
    test::pump(20);
    EXPECT_EQ(c.log, list.log);
    EXPECT_EQ(c.row, Rows()[1]);
    EXPECT_EQ(nullptr, list.GetEditControl());
    EXPECT_FALSE(IsWindow(edit));
  }
}

// ---- sorting keys ----

TEST_F(ListCtrlTest, ColumnClicksMakeTheSortingKeys) {
  Make(0, kFive);
  list.SelectItem(1);
  list.SelectItem(3, TRUE);
  // The two lists run in parallel: directions[i] belongs to columns[i], with 1 for ascending and 0
  // for descending. The first column is the primary key.
  struct Step {
    int column;
    std::vector<int> columns, directions;
  };
  // Each step starts from the keys the last one left, and the list begins with column 0 ascending.
  // After two clicks on column 0 the key is 0 ascending again; a click on 1 puts it in front,
  // giving 1, 0; a second click on 1 flips it to descending and drops 0.
  const Step steps[] = {
      {0, {0}, {0}},        // the primary column flips to descending
      {0, {0}, {1}},        // and back
      {1, {1, 0}, {1, 1}},  // another column goes in front, ascending
      {1, {1}, {0}},        // a column already listed starts the keys anew
      {0, {0, 1}, {1, 0}},
  };
  int fills = list.fills;
  for (const Step& s : steps) {
    SCOPED_TRACE(s.column);
    Notify(LVN_COLUMNCLICK, -1, s.column);
    const int *columns = nullptr, *directions = nullptr;
    const int n = list.GetSortKeys(&columns, &directions);
    EXPECT_EQ(s.columns, std::vector<int>(columns, columns + n));
    EXPECT_EQ(s.directions, std::vector<int>(directions, directions + n));
    // Exactly one refill per click: the expected count goes up by one in every step.
    EXPECT_EQ(++fills, list.fills) << "the list is filled anew";
    EXPECT_EQ(kFive, Rows());
    EXPECT_EQ((std::vector<int>{1, 3}), Selected()) << "the selection stays";
    EXPECT_EQ(3, list.GetNextItem(-1, LVNI_FOCUSED));
  }
  EXPECT_EQ(1, list.columns_made) << "the columns stay";

  // Fewer rows after the refill: the kept selection and focus are clamped.
  list.model = {"Alpha", "Bravo"};
  list.ResetContents(FALSE);
  EXPECT_EQ(std::vector<int>{1}, Selected());
  EXPECT_EQ(1, list.GetNextItem(-1, LVNI_FOCUSED));
  list.ResetContents(TRUE);
  EXPECT_EQ(2, list.columns_made) << "dropped columns are made again";
  // Had the old columns not been removed first, the header would now hold four.
  EXPECT_EQ(2, Header_GetItemCount(list.GetHeaderCtrl()));
}

// ---- selection changes ----

TEST_F(ListCtrlTest, SelectionChangesReachTheListAndItsParent) {
  Make(0, kFive);
  // Filling the list may already have caused notifications, so the test compares with the counts
  // at this point. One selection can raise several, for focus and selection, hence only "greater
  // than".
  const int changes = list.selection_changes;
  const int parent_heard = host.item_changes;
  list.SelectItem(2);
  EXPECT_GT(list.selection_changes, changes);
  EXPECT_GT(host.item_changes, parent_heard) << "LVN_ITEMCHANGED goes on to the parent";
  const int before = list.selection_changes;
  // A changed text also raises LVN_ITEMCHANGED, so the list has to look at what changed before it
  // reports a selection change.
  list.SetItemText(2, 0, "Charlotte");
  EXPECT_EQ(before, list.selection_changes) << "a text change is no selection change";
}

// ---- dragging ----

TEST_F(ListCtrlTest, DraggingShowsTheMarkerRowAndMovesOnDrop) {
  Make(0, kFive);
  const std::string mark = "---> move \"Bravo\" here <---";

  // Onto the row just below: the place after that row.
  Notify(LVN_BEGINDRAG, 1);
  ASSERT_TRUE(list.IsDragging());
  EXPECT_EQ(list.m_hWnd, GetCapture());
  // Bravo is at 1 and the pointer on Charlie at 2. A marker in front of Charlie would mean the
  // place Bravo already has, so it goes behind, to index 3, and the drop target is the marker's
  // own index.
  SendMessageA(list.m_hWnd, WM_MOUSEMOVE, MK_LBUTTON, PointOn("Charlie"));
  EXPECT_EQ((std::vector<std::string>{"Alpha", "Bravo", "Charlie", mark, "Delta", "Echo"}), Rows());
  EXPECT_EQ(3, list.GetDropTarget());
  EXPECT_NE(0u, list.GetItemState(3, LVIS_DROPHILITED));
  LVITEMA data = {};
  data.mask = LVIF_PARAM;
  data.iItem = 3;
  SendMessageA(list.m_hWnd, LVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&data));
  EXPECT_EQ(0, data.lParam) << "the marker row has no item";
  EXPECT_TRUE(test::SaveWindowShot(host.m_hWnd, "list_ctrl_drag.bmp"));

  // Back over itself: no target, the dragged row is highlighted.
  SendMessageA(list.m_hWnd, WM_MOUSEMOVE, MK_LBUTTON, PointOn("Bravo"));
  EXPECT_EQ(kFive, Rows());
  EXPECT_EQ(-1, list.GetDropTarget());
  EXPECT_NE(0u, list.GetItemState(1, LVIS_DROPHILITED));
  // Puts the marker back, so that the drop below starts with a target.
  SendMessageA(list.m_hWnd, WM_MOUSEMOVE, MK_LBUTTON, PointOn("Charlie"));
  list.log.clear();
  SendMessageA(list.m_hWnd, WM_LBUTTONUP, 0, PointOn("Charlie"));
  EXPECT_FALSE(list.IsDragging());
  EXPECT_EQ(nullptr, GetCapture());
  // The marker is deleted first, so the indices of the move are those of the plain list. Target 3
  // becomes 2, because Bravo leaves its place at 1 and the rows behind it move up by one.
  EXPECT_EQ((std::vector<std::string>{"DeleteItem(3)", "MoveItemTo(1,2)"}), list.log);
  EXPECT_EQ(kFive, Rows()) << "the marker is gone; moving is the derived list's";
  EXPECT_EQ(std::vector<int>{2}, Selected());

  // Dropped on itself: nothing moves and no highlight is left.
  Notify(LVN_BEGINDRAG, 1);
  SendMessageA(list.m_hWnd, WM_MOUSEMOVE, MK_LBUTTON, PointOn("Bravo"));
  list.log.clear();
  SendMessageA(list.m_hWnd, WM_LBUTTONUP, 0, PointOn("Bravo"));
  EXPECT_TRUE(list.log.empty());
  EXPECT_EQ(kFive, Rows());
  for (int i = 0; i < 5; ++i) EXPECT_EQ(0u, list.GetItemState(i, LVIS_DROPHILITED)) << i;

  // The last row above the first.
  Notify(LVN_BEGINDRAG, 4);
  SendMessageA(list.m_hWnd, WM_MOUSEMOVE, MK_LBUTTON, PointOn("Alpha"));
  EXPECT_EQ("---> move \"Echo\" here <---", Rows()[0]);
  list.log.clear();
  SendMessageA(list.m_hWnd, WM_LBUTTONUP, 0, PointOn("Alpha"));
  // Going up, no correction is needed. The marker at 0 pushes Echo to 5, but once the marker is
  // gone Echo is at 4 again and goes to 0.
  EXPECT_EQ((std::vector<std::string>{"DeleteItem(0)", "MoveItemTo(4,0)"}), list.log);

  // Beside the rows: no target.
  Notify(LVN_BEGINDRAG, 0);
  SendMessageA(list.m_hWnd, WM_MOUSEMOVE, MK_LBUTTON, PointOn("Delta"));
  // Further down than the next row, the marker goes in front of the row under the pointer:
  // dragging row 0 onto Delta gives 3, Delta's old index.
  EXPECT_EQ(3, list.GetDropTarget());
  // With the marker in the list there are six rows, so the last one, Echo, has index 5.
  const RECT last = Row(5);
  SendMessageA(list.m_hWnd, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(20, last.bottom + 40));
  EXPECT_EQ(-1, list.GetDropTarget());
  EXPECT_EQ(kFive, Rows());
  list.log.clear();
  SendMessageA(list.m_hWnd, WM_LBUTTONUP, 0, MAKELPARAM(20, last.bottom + 40));
  EXPECT_TRUE(list.log.empty());
}

TEST_F(ListCtrlTest, NothingIsDraggedFromOneRowOrAListThatKeepsItsOrder) {
  Make(0, {"Alpha"});
  Notify(LVN_BEGINDRAG, 0);
  EXPECT_FALSE(list.IsDragging());
  EXPECT_EQ(nullptr, GetCapture());
  list.DestroyWindow();

  Make(0, kFive);
  list.reorder = FALSE;
  Notify(LVN_BEGINDRAG, 1);
  EXPECT_FALSE(list.IsDragging());
  // No drag has begun, so a mouse move with the button down must not put a marker in.
  SendMessageA(list.m_hWnd, WM_MOUSEMOVE, MK_LBUTTON, PointOn("Delta"));
  EXPECT_EQ(kFive, Rows());
}

// ---- context menu ----

TEST_F(ListCtrlTest, MenusOfTheBase) {
  Make(0, {"Alpha", "Bravo", "Charlie"});
  struct Case {
    int index;
    std::vector<std::string> items;
  };
  // The moves depend on the position: the first row cannot go up and the last cannot go down. The
  // returned count has to equal the number of items added.
  const Case cases[] = {
      {-1, {}},
      {0, {"2200 Rename\tF2", "2201 Delete\tDel", "2203 Move down\tCtrl-Down"}},
      {1, {"2200 Rename\tF2", "2201 Delete\tDel", "2202 Move up\tCtrl-Up", "2203 Move down\tCtrl-Down"}},
      {2, {"2200 Rename\tF2", "2201 Delete\tDel", "2202 Move up\tCtrl-Up"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    HMENU menu = CreatePopupMenu();
    EXPECT_EQ(static_cast<int>(c.items.size()), list.BuildItemMenu(c.index, menu));
    EXPECT_EQ(c.items, MenuTexts(menu));
    DestroyMenu(menu);
  }
  HMENU menu = CreatePopupMenu();
  // No rows add nothing, so the same menu can serve for the next call. Several rows get only
  // Delete, since renaming and moving apply to a single row.
  EXPECT_EQ(0, list.BuildItemsMenu({}, menu));
  EXPECT_EQ(1, list.BuildItemsMenu({0, 2}, menu));
  EXPECT_EQ(std::vector<std::string>{"2201 Delete\tDel"}, MenuTexts(menu));
  DestroyMenu(menu);
}

TEST_F(ListCtrlTest, ContextMenuCommandsReachTheRows) {
  // Single selection, from the keyboard: the menu opens inside the selected row.
  Make(LVS_SINGLESEL, kFive);
  list.SelectItem(1);
  list.menu_answer = CListCtrlEx::kCmdMoveDown;
  // The position (-1,-1) is how Windows marks a context menu opened from the keyboard; the list
  // then has to find a place for it.
  SendMessageA(list.m_hWnd, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(list.m_hWnd), MAKELPARAM(-1, -1));
  EXPECT_EQ(1, list.menus_tracked);
  EXPECT_EQ(std::vector<std::string>{"ExchangeItems(1,2)"}, list.log);
  RECT row = Row(1);
  // Two points, so both corners of the rectangle are turned into screen coordinates, the kind the
  // menu position is in.
  MapWindowPoints(list.m_hWnd, nullptr, reinterpret_cast<POINT*>(&row), 2);
  const int h = row.bottom - row.top;
  // Half a row height in from the left and from the top: for a row 18 high, 9 pixels each way.
  EXPECT_EQ(row.left + h / 2, list.menu_at.x);
  EXPECT_EQ(row.top + h / 2, list.menu_at.y);
  EXPECT_EQ(list.m_hWnd, GetFocus());

  list.log.clear();
  list.menu_answer = CListCtrlEx::kCmdDelete;
  SendMessageA(list.m_hWnd, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(list.m_hWnd), MAKELPARAM(-1, -1));
  // Row 1 is still the selected one, because ExchangeItems in this list leaves the rows where they
  // are.
  EXPECT_EQ(std::vector<std::string>{"DeleteItem(1)"}, list.log);
  EXPECT_EQ((std::vector<std::string>{"Alpha", "Charlie", "Delta", "Echo"}), Rows());

  // No row: an empty menu is not shown; a derived list's menu opens below the header's left corner.
  list.SelectItem(-1);
  // Kept for comparison: the first message must not open a menu and the second must open exactly
  // one.
  const int tracked = list.menus_tracked;
  SendMessageA(list.m_hWnd, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(list.m_hWnd), MAKELPARAM(-1, -1));
  EXPECT_EQ(tracked, list.menus_tracked);
  list.menu_without_row = true;
  list.menu_answer = 0;
  SendMessageA(list.m_hWnd, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(list.m_hWnd), MAKELPARAM(-1, -1));
  EXPECT_EQ(tracked + 1, list.menus_tracked);
  RECT header;
  GetWindowRect(list.GetHeaderCtrl(), &header);
  EXPECT_EQ(header.left, list.menu_at.x);
  EXPECT_EQ(header.bottom, list.menu_at.y);
  list.DestroyWindow();

  // Several rows selected, at the mouse: the menu of the rows at the pointer; Delete removes them all.
  Make(0, kFive);
  list.SelectItem(0);
  list.SelectItem(2, TRUE);
  list.SelectItem(3, TRUE);
  list.log.clear();
  list.menu_answer = CListCtrlEx::kCmdDelete;
  // The mouse position is passed on to the menu unchanged. The command works on the selection,
  // rows 0, 2 and 3, and deletes from the last to the first so that the indices still to come stay
  // valid.
  SendMessageA(list.m_hWnd, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(list.m_hWnd), MAKELPARAM(321, 123));
  EXPECT_EQ(321, list.menu_at.x);
  EXPECT_EQ(123, list.menu_at.y);
  EXPECT_EQ((std::vector<std::string>{"DeleteItem(3)", "DeleteItem(2)", "DeleteItem(0)"}), list.log);
  EXPECT_EQ((std::vector<std::string>{"Bravo", "Echo"}), Rows());
}

// ---- hover tip ----

TEST_F(ListCtrlTest, HoverTipFollowsTheRowsAndItsTimers) {
  Make(0, kFive);
  // The list calls this object until its window is destroyed, which the test does itself at the
  // end while the tip still exists.
  FakeTip tip;
  list.SetTipWindow(&tip);
  SetForegroundWindow(host.m_hWnd);
  SetActiveWindow(host.m_hWnd);
  // Tips are shown only while the list's top-level window is active, so nothing below would hold
  // without this.
  ASSERT_EQ(host.m_hWnd, GetActiveWindow());

  SendMessageA(list.m_hWnd, WM_MOUSEMOVE, 0, PointOn("Charlie"));
  EXPECT_EQ(-1, list.GetTipItem()) << "tips are off until a derived list switches them on";
  list.EnableTips(TRUE);

  SendMessageA(list.m_hWnd, WM_MOUSEMOVE, 0, PointOn("Charlie"));
  EXPECT_EQ(2, list.GetTipItem());
  // The timer messages are sent by hand, which spares the waiting and fixes their order.
  SendMessageA(list.m_hWnd, WM_TIMER, CListCtrlEx::kTimerShowTip, 0);
  POINT pointer;
  GetCursorPos(&pointer);
  EXPECT_EQ(1, tip.shows);
  EXPECT_EQ("tip 2", tip.shown);
  // The tip is placed by the real pointer, not by the coordinates of the mouse message, 16 pixels
  // to the right and below.
  EXPECT_EQ(pointer.x + 16, tip.at.x);
  EXPECT_EQ(pointer.y + 16, tip.at.y);

  // Its time up, the tip goes but keeps its row: moving over that row brings no new tip.
  const int hides = tip.hides;
  SendMessageA(list.m_hWnd, WM_TIMER, CListCtrlEx::kTimerHideTip, 0);
  EXPECT_FALSE(tip.visible);
  EXPECT_EQ(hides + 1, tip.hides);
  EXPECT_EQ(2, list.GetTipItem());
  SendMessageA(list.m_hWnd, WM_MOUSEMOVE, 0, PointOn("Charlie"));
  EXPECT_EQ(hides + 1, tip.hides) << "same row: nothing hidden, nothing restarted";

  // Another row: the tip goes and the row is the new tip row.
  SendMessageA(list.m_hWnd, WM_MOUSEMOVE, 0, PointOn("Delta"));
  EXPECT_EQ(hides + 2, tip.hides);
  EXPECT_EQ(3, list.GetTipItem());

  // Keys and buttons take the tip away and forget the row.
  Key(VK_HOME);
  EXPECT_EQ(-1, list.GetTipItem());
  SendMessageA(list.m_hWnd, WM_MOUSEMOVE, 0, PointOn("Delta"));
  SendMessageA(list.m_hWnd, WM_MBUTTONDOWN, 0, PointOn("Delta"));
  EXPECT_EQ(-1, list.GetTipItem());

  // The pointer is not over the list: the leave timer ends the tip.
  SendMessageA(list.m_hWnd, WM_MOUSEMOVE, 0, PointOn("Delta"));
  EXPECT_EQ(3, list.GetTipItem());
  // The leave timer looks at the real pointer, which SetUp kept away from the list; the mouse
  // messages sent here do not move it.
  SendMessageA(list.m_hWnd, WM_TIMER, CListCtrlEx::kTimerLeave, 0);
  test::pump(30);
  EXPECT_EQ(-1, list.GetTipItem());

  // With another window active, the list shows no tips.
  HWND other = CreateWindowExA(0, kHostClass, "other", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 100, 100, nullptr,
                               nullptr, GetModuleHandleA(nullptr), nullptr);
  SetActiveWindow(other);
  test::pump(20);
  SendMessageA(list.m_hWnd, WM_MOUSEMOVE, 0, PointOn("Delta"));
  EXPECT_EQ(-1, list.GetTipItem());
  DestroyWindow(other);

  const int before = tip.hides;
  list.DestroyWindow();
  EXPECT_GT(tip.hides, before) << "the tip goes with the list";
}

// ---- sizes ----

TEST_F(ListCtrlTest, AutoSizedColumnsAndTheControlAroundThem) {
  const int edge = GetSystemMetrics(SM_CXEDGE);
  const int bar = GetSystemMetrics(SM_CXVSCROLL);
  auto widths = [&] {
    return std::vector<int>{static_cast<int>(SendMessageA(list.m_hWnd, LVM_GETCOLUMNWIDTH, 0, 0)),
                            static_cast<int>(SendMessageA(list.m_hWnd, LVM_GETCOLUMNWIDTH, 1, 0))};
  };
  auto text_width = [&](const char* text) {
    return static_cast<int>(SendMessageA(list.m_hWnd, LVM_GETSTRINGWIDTHA, 0, reinterpret_cast<LPARAM>(text)));
  };
  // Few rows: no vertical bar; a hidden column stays hidden.
  Make(0, {"A", "A much longer name than the others", "B"});
  // Width 0 is how a column is hidden; sizing must not bring it back.
  SendMessageA(list.m_hWnd, LVM_SETCOLUMNWIDTH, 1, 0);
  list.AutoSizeColumns();
  std::vector<int> w = widths();
  // The column gets the widest text plus one and a quarter scroll bar widths, in whole numbers: a
  // bar of 17 adds 85 / 4 = 21.
  EXPECT_EQ(text_width("A much longer name than the others") + bar * 5 / 4, w[0]);
  EXPECT_EQ(0, w[1]);
  RECT rect = list.GetWindowRect();
  EXPECT_EQ(w[0] + 2 * edge, rect.right - rect.left);
  // The default rectangle of Make runs from 10 to 300.
  EXPECT_EQ(290, rect.bottom - rect.top) << "the height is kept";
  list.DestroyWindow();

  // More rows than a page: room for the vertical bar; the header's text counts when it is wider.
  std::vector<std::string> many;
  for (int i = 0; i < 40; ++i) many.push_back("Job " + std::to_string(i));
  Make(0, many);
  list.AutoSizeColumns();
  w = widths();
  // Starts from the header texts and lets the rows raise the value, so the wider of the two counts
  // in each column.
  int widest_name = text_width("Name"), widest_pages = text_width("Pages");
  for (int i = 0; i < 40; ++i) {
    widest_name = std::max(widest_name, text_width(many[i].c_str()));
    widest_pages = std::max(widest_pages, text_width(std::to_string(i + 1).c_str()));
  }
  EXPECT_EQ(widest_name + bar * 5 / 4, w[0]);
  EXPECT_EQ(widest_pages + bar * 5 / 4, w[1]);
  rect = list.GetWindowRect();
  // The argument is the scroll bar constant: 1 is SB_VERT and 0 is SB_HORZ.
  EXPECT_TRUE(list.NeedsScrollBar(1));
  EXPECT_FALSE(list.NeedsScrollBar(0));
  // Without the added bar width the vertical bar would cover part of the columns and call for a
  // horizontal one.
  EXPECT_EQ(w[0] + w[1] + 2 * edge + bar, rect.right - rect.left);
}

TEST_F(ListCtrlTest, FitHeightGrowsToTheRowsButNotBelowTheFirstHeight) {
  Make(0, {"Alpha", "Bravo"}, RECT{20, 30, 320, 130});
  const RECT first = list.GetInitialRect();
  EXPECT_EQ(20, first.left);
  EXPECT_EQ(30, first.top);
  EXPECT_EQ(320, first.right);
  EXPECT_EQ(130, first.bottom) << "the rectangle the list was made with, in its parent";
  RECT fit = list.CalcFitRect();
  EXPECT_EQ(100, fit.bottom - fit.top) << "two rows need less than the first height";

  for (int i = 0; i < 12; ++i) list.model.push_back("Row " + std::to_string(i));
  list.ResetContents(FALSE);
  fit = list.CalcFitRect();
  const RECT last = Row(list.GetItemCount() - 1);
  // The bottom of the last row is measured inside the client area, so the upper and lower edges
  // are added to get the height of the window.
  EXPECT_EQ(last.bottom + 2 * GetSystemMetrics(SM_CYEDGE), fit.bottom - fit.top);
  EXPECT_GT(fit.bottom - fit.top, 100);
  list.FitHeight();
  RECT now = list.GetWindowRect();
  // GetWindowRect answers in screen coordinates, while the fitted rectangle is in those of the
  // parent.
  MapWindowPoints(nullptr, host.m_hWnd, reinterpret_cast<POINT*>(&now), 2);
  EXPECT_EQ(fit.left, now.left);
  EXPECT_EQ(fit.top, now.top);
  EXPECT_EQ(fit.right, now.right);
  EXPECT_EQ(fit.bottom, now.bottom);
  EXPECT_FALSE(list.NeedsScrollBar(1)) << "every row fits";
  EXPECT_EQ(list.GetInitialRect().bottom, 130) << "the first rectangle stays";
}

// This list was not made through CreateEx, so its first rectangle has to be taken from the window
// when it is subclassed.
TEST_F(ListCtrlTest, ASubclassedListTakesItsFirstRectangleAndIndicesAreClamped) {
  HWND plain = CreateWindowExA(0, WC_LISTVIEWA, "", WS_CHILD | WS_VISIBLE | LVS_REPORT, 15, 25, 215, 125, host.m_hWnd,
                               reinterpret_cast<HMENU>(kListId), GetModuleHandleA(nullptr), nullptr);
  ASSERT_TRUE(list.SubclassWindow(plain));
  EXPECT_EQ(-1, list.ClampIndex(0)) << "an empty list";
  const RECT first = list.GetInitialRect();
  EXPECT_EQ(15, first.left);
  EXPECT_EQ(25, first.top);
  // The window was created with a position and a size: 15 + 215 = 230 to the right and 25 + 125 =
  // 150 at the bottom.
  EXPECT_EQ(230, first.right);
  EXPECT_EQ(150, first.bottom);
  list.model = {"Alpha", "Bravo", "Charlie"};
  list.ResetContents(FALSE);
  // Indices outside the three rows go to the nearest end, -5 to 0 and 9 to 2; only an empty list
  // answers -1.
  EXPECT_EQ(0, list.ClampIndex(-5));
  EXPECT_EQ(1, list.ClampIndex(1));
  EXPECT_EQ(2, list.ClampIndex(9));
  const RECT client = list.GetClientRect();
  EXPECT_EQ(client.right, list.GetUsableWidth()) << "no vertical bar needed";
}

TEST_F(ListCtrlTest, ItsOwnTipIsTheInfoControl) {
  Make(0, kFive);
  SetForegroundWindow(host.m_hWnd);
  SetActiveWindow(host.m_hWnd);
  list.EnableTips(TRUE);
  SendMessageA(list.m_hWnd, WM_MOUSEMOVE, 0, PointOn("Bravo"));
  SendMessageA(list.m_hWnd, WM_TIMER, CListCtrlEx::kTimerShowTip, 0);
  // The tip carries its text as the window title, so it can be found among the top-level windows
  // by what GetTipText gives for row 1.
  HWND tip = FindWindowExA(nullptr, nullptr, nullptr, "tip 1");
  ASSERT_NE(nullptr, tip) << "the row's text is shown in a window of its own";
  EXPECT_TRUE(IsWindowVisible(tip));
  EXPECT_TRUE(GetWindowLongA(tip, GWL_EXSTYLE) & WS_EX_TOOLWINDOW);
  SendMessageA(list.m_hWnd, WM_TIMER, CListCtrlEx::kTimerHideTip, 0);
  // Here the window itself is destroyed, not merely hidden.
  EXPECT_FALSE(IsWindow(tip)) << "the tip's window goes when its time is up";
}

}  // namespace
