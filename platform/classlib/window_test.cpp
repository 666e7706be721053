// The window layer driven through real messages: tables per class with their bases, reflection to
// control objects, the window's end, modal dialogs with their value exchange, and property sheets.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "classlib/propsheet.h"
#include "classlib/tooltip.h"

namespace {

const char kClass[] = "ClasslibTestWindow";

// When tests share a process, a repeated registration fails; the result is not looked at and the
// class from the first call stays in use. Its procedure is plain DefWindowProcA, so a message
// counted by an object got there through CWnd.
void RegisterTestClass() {
  WNDCLASSA wc = {};
  wc.lpfnWndProc = DefWindowProcA;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.lpszClassName = kClass;
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  RegisterClassA(&wc);
}

class Probe : public CWnd {
  CLASSLIB_DECLARE_MESSAGE_MAP()

 public:
  int creates = 0, sizes = 0, commands = 0, destroyed = 0;
  bool OnCreateMsg(Message& m) {
    ++creates;
    // A result of -1 here would make Windows give up the window, and CreateEx would fail.
    m.result = 0;
    return true;
  }
  bool OnSizeMsg(Message& m) {
    ++sizes;
    m.result = Default();
    return true;
  }
  bool OnApp(Message& m) {
    m.result = 1;
    return true;
  }
  bool OnButton(Message& m) {
    ++commands;
    m.result = 0;
    return true;
  }
  // The object is a local of the test, so the end of its window is counted here and nothing is
  // deleted.
  void PostNcDestroy() override { ++destroyed; }
};

// Ids 210 and 211 of the test's buttons both lie in 200 to 299, so either click would count as a
// command unless the button's own object took it first.
CLASSLIB_BEGIN_MESSAGE_MAP(Probe, CWnd)
  OnMessage(WM_CREATE, &Probe::OnCreateMsg),
  OnMessage(WM_SIZE, &Probe::OnSizeMsg),
  OnMessage(WM_APP, &Probe::OnApp),
  OnCommandRange(200, 299, &Probe::OnButton),
CLASSLIB_END_MESSAGE_MAP()

// A derived table comes first; a handler that declines passes the message on to the base's table.
class DerivedProbe : public Probe {
  CLASSLIB_DECLARE_MESSAGE_MAP()

 public:
  int declined = 0;
  bool OnAppHere(Message& m) {
    m.result = 2;
    return true;
  }
  // The count shows that the derived entry ran; the false lets the same WM_SIZE go on to
  // Probe::OnSizeMsg, which counts it in sizes.
  bool Decline(Message&) {
    ++declined;
    return false;
  }
};

CLASSLIB_BEGIN_MESSAGE_MAP(DerivedProbe, Probe)
  OnMessage(WM_APP, &DerivedProbe::OnAppHere),
  OnMessage(WM_SIZE, &DerivedProbe::Decline),
CLASSLIB_END_MESSAGE_MAP()

// A button that takes its own clicks, reflected by its parent.
class ClickCounter : public CWnd {
  CLASSLIB_DECLARE_MESSAGE_MAP()

 public:
  int clicks = 0;
  bool OnClicked(Message& m) {
    ++clicks;
    m.result = 0;
    return true;
  }
};

CLASSLIB_BEGIN_MESSAGE_MAP(ClickCounter, CWnd)
  OnReflect(WM_COMMAND, &ClickCounter::OnClicked, BN_CLICKED),
CLASSLIB_END_MESSAGE_MAP()

TEST(WindowLayer, TablesBasesReflectionAndTheWindowsEnd) {
  RegisterTestClass();
  DerivedProbe probe;
  ASSERT_TRUE(probe.CreateEx(0, kClass, "probe", WS_OVERLAPPEDWINDOW, RECT{0, 0, 300, 200}, nullptr, 0));
  EXPECT_EQ(1, probe.creates) << "WM_CREATE reaches the table of an object made with its window";
  EXPECT_EQ(&probe, CWnd::FromHandle(probe.m_hWnd));
  EXPECT_EQ(2, SendMessageA(probe.m_hWnd, WM_APP, 0, 0)) << "the derived class's table comes first";
  const int sizes = probe.sizes;
  // The size must differ from the 300 by 200 of creation, or no WM_SIZE would follow. SWP_NOMOVE
  // makes the two zeros for the position ignored.
  SetWindowPos(probe.m_hWnd, nullptr, 0, 0, 320, 220, SWP_NOMOVE | SWP_NOZORDER);
  EXPECT_GT(probe.sizes, sizes) << "a declined message goes on to the base's table";
  EXPECT_GT(probe.declined, 0);

  HWND own = CreateWindowA("BUTTON", "own", WS_CHILD | WS_VISIBLE, 0, 0, 50, 20, probe.m_hWnd,
                           reinterpret_cast<HMENU>(210), nullptr, nullptr);
  HWND plain = CreateWindowA("BUTTON", "plain", WS_CHILD | WS_VISIBLE, 60, 0, 50, 20, probe.m_hWnd,
                             reinterpret_cast<HMENU>(211), nullptr, nullptr);
  ClickCounter counter;
  // One of the two buttons is tied to an object; the other has none, so its click shows the path
  // without reflection.
  ASSERT_TRUE(counter.SubclassWindow(own));
  // BM_CLICK makes the button send WM_COMMAND to its parent before SendMessage returns, so the
  // counters can be checked at once.
  SendMessageA(own, BM_CLICK, 0, 0);
  EXPECT_EQ(1, counter.clicks) << "the parent reflects the click to the button's object";
  EXPECT_EQ(0, probe.commands) << "a reflected notification the control took does not reach the parent's table";
  SendMessageA(plain, BM_CLICK, 0, 0);
  EXPECT_EQ(1, probe.commands);

  HWND window = probe.m_hWnd;
  DestroyWindow(window);
  EXPECT_EQ(1, probe.destroyed);
  EXPECT_EQ(nullptr, probe.m_hWnd);
  EXPECT_EQ(nullptr, CWnd::FromHandle(window));
  EXPECT_EQ(nullptr, counter.m_hWnd) << "the child's object let go of its window too";
}

// A dialog whose test script runs once it is shown.
class ValuesDialog : public CDialog {
  CLASSLIB_DECLARE_MESSAGE_MAP()

 public:
  ValuesDialog() : CDialog(100, nullptr) {}
  CString name = "start";
  int number = 7, choice = 1, checked = 0;
  std::function<void(HWND)> script;
  // The script is posted, not called: it runs from the dialog's message loop once initialisation
  // is over. Returning TRUE leaves the initial focus to Windows.
  BOOL OnInitDialog() override {
    CDialog::OnInitDialog();
    PostMessage(WM_APP);
    return TRUE;
  }
  // One function serves both directions, members to controls on opening and back on OK. The radio
  // value counts from the first button of the group: 1002 is 0 and 1003 is 1, so a choice of 1
  // checks 1003.
  void DoDataExchange(CDataExchange* dx) override {
    DDX_Text(dx, 1000, name);
    DDX_Text(dx, 1001, number);
    DDX_Radio(dx, 1002, choice);
    DDX_Check(dx, 1004, checked);
  }
  bool RunScript(Message& m) {
    if (script) script(m_hWnd);
    m.result = 0;
    return true;
  }
};

CLASSLIB_BEGIN_MESSAGE_MAP(ValuesDialog, CDialog)
  OnMessage(WM_APP, &ValuesDialog::RunScript),
CLASSLIB_END_MESSAGE_MAP()

void Click(HWND dialog, int id) {
  // Posted so that the running script returns before the dialog handles the button and ends.
  PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

TEST(WindowLayer, ModalDialogExchangesItsValues) {
  ValuesDialog dialog;
  std::string shown_name, shown_number;
  int shown_choice = -1;
  // Locals may be captured by reference because the script runs inside DoModal, which does not
  // return before the dialog has ended.
  dialog.script = [&](HWND window) {
    char text[64];
    GetDlgItemTextA(window, 1000, text, sizeof text);
    shown_name = text;
    GetDlgItemTextA(window, 1001, text, sizeof text);
    shown_number = text;
    shown_choice = IsDlgButtonChecked(window, 1003) == BST_CHECKED ? 1 : 0;
    SetDlgItemTextA(window, 1000, "Apotheke");
    SetDlgItemTextA(window, 1001, "-42");
    CheckRadioButton(window, 1002, 1003, 1002);
    CheckDlgButton(window, 1004, BST_CHECKED);
    Click(window, IDOK);
  };
  EXPECT_EQ(IDOK, dialog.DoModal());
  EXPECT_EQ("start", shown_name) << "the controls show the members when the dialog opens";
  EXPECT_EQ("7", shown_number);
  EXPECT_EQ(1, shown_choice);
  EXPECT_STREQ("Apotheke", dialog.name);
  EXPECT_EQ(-42, dialog.number);
  EXPECT_EQ(0, dialog.choice);
  EXPECT_EQ(1, dialog.checked);
  EXPECT_EQ(nullptr, dialog.m_hWnd);

  // A number that is none keeps the dialog open; Cancel then ends it and the members stay.
  ValuesDialog refused;
  int still_open = 0;
  refused.script = [&](HWND window) {
    SetDlgItemTextA(window, 1001, "12x");
    // Sent, not posted: the OK attempt has to be finished before the next line looks whether the
    // dialog is still visible.
    SendMessageA(window, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    still_open = IsWindowVisible(window);
    // Without this the refused dialog would stay open and DoModal would not return.
    Click(window, IDCANCEL);
  };
  EXPECT_EQ(IDCANCEL, refused.DoModal());
  EXPECT_EQ(1, still_open);
  EXPECT_EQ(7, refused.number);

  CDialog missing(999, nullptr);
  EXPECT_EQ(-1, missing.DoModal()) << "a template the resources lack";
}

// Pages append their events to one log owned by the test, so the order of calls across pages can
// be checked as a text. The log must outlive the pages.
class TestPage : public CPropertyPage {
 public:
  TestPage(UINT caption, std::string* log, const char* name) : CPropertyPage(200, caption), log_(log), name_(name) {}
  BOOL OnSetActive() override {
    *log_ += name_ + ":active ";
    return TRUE;
  }
  // The entry is written before the refusal is decided, so a refused attempt to leave shows up in
  // the log as well.
  BOOL OnKillActive() override {
    *log_ += name_ + ":leave ";
    return refuse_leave ? FALSE : CPropertyPage::OnKillActive();
  }
  BOOL OnApply() override {
    *log_ += name_ + ":apply ";
    return TRUE;
  }
  void OnReset() override { *log_ += name_ + ":reset "; }
  int refuse_leave = 0;

 private:
  std::string* log_;
  std::string name_;
};

// A sheet whose test script runs once its first page is there.
class ScriptedSheet : public CPropertySheet {
 public:
  ScriptedSheet() : CPropertySheet("Sheet", nullptr) {}
  std::function<void(ScriptedSheet&)> script;
  // A timer delays the script until the sheet's loop runs; WM_TIMER comes when no other message is
  // waiting, so messages already queued are dealt with first.
  BOOL OnInitDialog() override {
    SetTimer(7, 10);
    return TRUE;
  }
  LRESULT WindowProc(UINT message, WPARAM wparam, LPARAM lparam) override {
    if (message == WM_TIMER && wparam == 7) {
      // A timer repeats, so it is stopped before the script; otherwise the script could start
      // again every 10 milliseconds.
      KillTimer(7);
      if (script) script(*this);
      return 0;
    }
    return CPropertySheet::WindowProc(message, wparam, lparam);
  }
};

TEST(WindowLayer, PropertySheetPagesAreObjectsOfTheirWindows) {
  INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_WIN95_CLASSES};
  InitCommonControlsEx(&controls);
  std::string log;
  TestPage first(300, &log, "first"), second(301, &log, "second");
  ScriptedSheet sheet;
  sheet.AddPage(&first);
  sheet.AddPage(&second);
  EXPECT_EQ(kPropSheetPageSize, first.m_psp.dwSize);
  std::string tab_text;
  HWND second_window = nullptr;
  int refused_switch = -1;
  sheet.script = [&](ScriptedSheet& s) {
    char text[64] = {};
    TCITEMA item = {};
    item.mask = TCIF_TEXT;
    item.pszText = text;
    item.cchTextMax = sizeof text;
    SendMessageA(s.GetTabControl(), TCM_GETITEMA, 1, reinterpret_cast<LPARAM>(&item));
    tab_text = text;
    // A page's window is made when the page is first shown, so second.m_hWnd is read after the
    // switch.
    s.SetActivePage(1);
    second_window = second.m_hWnd;
    second.refuse_leave = 1;
    s.SetActivePage(0);
    refused_switch = s.GetActiveIndex();
    // Pressing OK asks the active page for leave too; if it still refused, the sheet would stay
    // open and DoModal would not return.
    second.refuse_leave = 0;
    PropSheet_PressButton(s.m_hWnd, PSBTN_OK);
  };
  EXPECT_EQ(IDOK, sheet.DoModal());
  EXPECT_EQ("Second", tab_text) << "the caption string names the tab";
  ASSERT_NE(nullptr, second_window);
  EXPECT_EQ(1, refused_switch) << "a page that refuses to be left stays";
  EXPECT_NE(std::string::npos, log.find("first:active first:leave second:active second:leave")) << log;
  EXPECT_NE(std::string::npos, log.find("first:apply"));
  EXPECT_NE(std::string::npos, log.find("second:apply"));
  EXPECT_EQ(nullptr, sheet.m_hWnd);

  std::string cancel_log;
  TestPage only(300, &cancel_log, "only");
  ScriptedSheet cancelled;
  cancelled.AddPage(&only);
  cancelled.script = [](ScriptedSheet& s) { PropSheet_PressButton(s.m_hWnd, PSBTN_CANCEL); };
  EXPECT_EQ(IDCANCEL, cancelled.DoModal());
  EXPECT_NE(std::string::npos, cancel_log.find("only:reset"));
  EXPECT_EQ(std::string::npos, cancel_log.find("only:apply"));
}

// A window whose whole area is one tool of the thread's tip.
class TipArea : public CWnd {
 public:
  // The point is not looked at: wherever the pointer is, the answer is tool 1 with the client area
  // as its rectangle. The text is a literal, so its address stays valid after the call.
  INT_PTR OnToolHitTest(POINT, TOOLINFOA* info) const override {
    info->hwnd = m_hWnd;
    info->uId = 1;
    info->rect = GetClientRect();
    info->lpszText = const_cast<char*>("Hinweis");
    return 1;
  }
};

// The thread's tip is made for the first window with tips and goes with it; a later window gets a
// tip of its own (not the dead one), with its tool.
TEST(WindowLayer, ALaterWindowHasTipsAfterTheFirstOneWent) {
  RegisterTestClass();
  INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_WIN95_CLASSES};
  InitCommonControlsEx(&controls);
  // The window made and shown, tips on, the pointer over it: the thread's tip as it is then.
  auto hovered = [](TipArea& area, const char* title) {
    // EXPECT and not ASSERT, because ASSERT returns without a value and this lambda returns a
    // handle.
    EXPECT_TRUE(area.CreateEx(0, kClass, title, WS_OVERLAPPEDWINDOW | WS_VISIBLE, RECT{0, 0, 200, 100}, nullptr, 0));
    area.EnableToolTips(TRUE);
    // The message is built by hand and given to the pre-translation directly, so no real mouse
    // movement is needed.
    MSG msg = {};
    msg.hwnd = area.m_hWnd;
    msg.message = WM_MOUSEMOVE;
    msg.lParam = MAKELPARAM(20, 20);
    msg.pt = POINT{20, 20};
    // lParam holds client coordinates, but the pt of a message is in screen coordinates, hence the
    // conversion.
    ClientToScreen(area.m_hWnd, &msg.pt);
    PreTranslateThreadMessage(&msg);
    return classlib::GetThreadToolTip();
  };
  TipArea first;
  HWND first_tip = hovered(first, "first");
  ASSERT_TRUE(first_tip && IsWindow(first_tip));
  DestroyWindow(first.m_hWnd);
  EXPECT_FALSE(IsWindow(first_tip)) << "the tip is owned by the window it was made for";

  TipArea later;
  HWND tip = hovered(later, "later");
  EXPECT_TRUE(tip && IsWindow(tip));
  EXPECT_EQ(1, SendMessageA(tip, TTM_GETTOOLCOUNT, 0, 0));
  DestroyWindow(later.m_hWnd);
}

// A dialog that does not place itself opens centred on its owner's window.
TEST(WindowLayer, ADialogOpensCentredOnItsOwner) {
  RegisterTestClass();
  CWnd owner;
  // The centre is ((40 + 740) / 2, (30 + 530) / 2) = (390, 280), the point expected below. The
  // tolerance of 1 there allows for rounding when the dialog's width or height is odd.
  ASSERT_TRUE(owner.CreateEx(0, kClass, "owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, RECT{40, 30, 740, 530}, nullptr, 0));
  ValuesDialog dialog;
  dialog.m_hParent = owner.m_hWnd;
  RECT shown = {};
  HWND owned_by = nullptr;
  dialog.script = [&](HWND window) {
    GetWindowRect(window, &shown);
    owned_by = GetWindow(window, GW_OWNER);
    Click(window, IDCANCEL);
  };
  EXPECT_EQ(IDCANCEL, dialog.DoModal());
  EXPECT_EQ(owner.m_hWnd, owned_by);
  EXPECT_NEAR((shown.left + shown.right) / 2, 390, 1);
  EXPECT_NEAR((shown.top + shown.bottom) / 2, 280, 1);
  EXPECT_EQ(owner.m_hWnd, GetActiveWindow()) << "the owner is active again once the dialog is gone";
  DestroyWindow(owner.m_hWnd);
}

}  // namespace
