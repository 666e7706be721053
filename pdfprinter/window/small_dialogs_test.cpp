// The small dialogs and the label editor, run as the user meets them: the colour dialog with and
// without custom colours (its controls read while it is open), the question before a bookmark is
// deleted, and Enter and Escape in a tree's label editor inside a dialog that would take both keys
// for its own buttons. Modal dialogs are driven from a timer of the test's thread.
#include <windows.h>
#include <colordlg.h>
#include <dlgs.h>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>

#include "classlib/dialog.h"
#include "common/wndplace.h"
#include "qfx_ids.h"
#include "tests/window_shot.h"
#include "testdata/control_host.h"
#include "window/color_dialog_ex.h"
#include "window/confirm_delete_dlg.h"
#include "window/edit_ex.h"

namespace {

using own_controls::CaptureClient;
using own_controls::ClientImage;

// Starting the control library here happens once for the whole suite, before the first test
// creates any dialog or tree.
class SmallDialogs : public testing::Test {
 protected:
  static void SetUpTestSuite() { own_controls::StartLibrary(); }
};

// Runs `script` once on a timer tick of this thread at which `window()` gives a visible window,
// while a modal loop runs.
class WhenShown {
 public:
  // Build this before calling DoModal, which doesn't return until the dialog closes. The timer has
  // no window, so its ticks arrive as messages of this thread and are dispatched by whatever modal
  // loop is running.
  WhenShown(std::function<HWND()> window, std::function<void(HWND)> script)
      : window_(std::move(window)), script_(std::move(script)) {
    current_ = this;
    timer_ = SetTimer(nullptr, 0, 50, Tick);
  }
  ~WhenShown() {
    // Still non-zero here when the script did not run; the timer must not outlive the object its
    // callback reaches through current_.
    if (timer_) KillTimer(nullptr, timer_);
    current_ = nullptr;
  }
  bool ran() const { return ran_; }

 private:
  // A thread timer's callback carries no user pointer, so the object is found through current_.
  // That allows one live WhenShown at a time: a second one would take over the pointer, and its
  // destructor would clear it.
  static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
    WhenShown* self = current_;
    if (!self || self->ran_) return;
    HWND window = self->window_();
    // Until the dialog exists and is on screen the tick does nothing, and the timer tries again
    // about 50 ms later.
    if (!window || !IsWindowVisible(window)) return;
    // The mark and the kill come before the script, because a script that lets messages run could
    // otherwise be entered again by the next tick. Zeroing timer_ keeps the destructor from
    // killing the same id twice.
    self->ran_ = true;
    KillTimer(nullptr, self->timer_);
    self->timer_ = 0;
    self->script_(window);
  }
  // Set by the constructor and cleared by the destructor, so a late tick finds null and returns.
  static inline WhenShown* current_ = nullptr;
  std::function<HWND()> window_;
  std::function<void(HWND)> script_;
  UINT_PTR timer_ = 0;
  bool ran_ = false;
};

void Press(HWND dialog, int id) {
  // Posted rather than sent, so the script and the timer tick finish before the dialog handles the
  // button and closes.
  PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

// ---- the colour dialog ----

TEST_F(SmallDialogs, ColourDialogFlagsFollowTheCustomColours) {
  COLORREF custom[16] = {};
  struct Case {
    COLORREF* colours;
    bool prevent_full_open;
  } cases[] = {{custom, false}, {nullptr, true}};
  for (const Case& c : cases) {
    CColorDialogEx dialog(RGB(1, 2, 3), c.colours, nullptr, 0);
    const DWORD flags = dialog.m_cc.Flags;
    EXPECT_TRUE(flags & CC_RGBINIT);
    EXPECT_TRUE(flags & CC_SOLIDCOLOR);
    EXPECT_FALSE(flags & CC_ANYCOLOR);
    EXPECT_EQ(c.prevent_full_open, (flags & CC_PREVENTFULLOPEN) != 0);
    EXPECT_EQ(RGB(1, 2, 3), dialog.m_cc.rgbResult);
    if (c.colours) {
      EXPECT_EQ(custom, dialog.m_cc.lpCustColors) << "the caller's colours are changed in place";
    }
    // Even when the caller passes no colours the common dialog needs an array to write to, so the
    // pointer must be set in both cases.
    EXPECT_NE(nullptr, dialog.m_cc.lpCustColors);
  }
}

// What the colour dialog showed while it was open.
struct ColourDialogSeen {
  bool shown = false;
  int height = 0;
  // Keyed by control id, with an entry for each looked-up control that exists, hidden ones
  // included. The tests read it with at(), which throws if the control was missing.
  std::map<int, RECT> rects;
  std::map<int, bool> visible;
  std::string basic_label;
  bool has_own_labels = false;
  // Stays at -1 if the script never got as far as counting, which keeps that apart from a counted
  // 0.
  int custom_row_ink = -1;  // pixels of the custom-colour row that are not the dialog's ground
};

ColourDialogSeen RunColourDialog(COLORREF* custom, UINT template_id, INT_PTR* result, COLORREF* chosen,
                                 const char* shot = nullptr) {
  ColourDialogSeen seen;
  CColorDialogEx dialog(RGB(255, 0, 0), custom, nullptr, template_id);
  // The handle is read afresh on each tick, since the dialog has no window yet when the script is
  // set up. Capturing locals by reference is fine because DoModal runs within this function.
  WhenShown script([&] { return dialog.m_hWnd; },
                   [&](HWND window) {
                     seen.shown = true;
                     RECT r;
                     GetWindowRect(window, &r);
                     seen.height = r.bottom - r.top;
                     for (int id : {IDOK, IDCANCEL, pshHelp, COLOR_BOX1, COLOR_CUSTOM1, COLOR_MIX,
                                    IDC_QF_COLOR_BASIC_LABEL, IDC_QF_COLOR_CUSTOM_LABEL}) {
                       HWND control = GetDlgItem(window, id);
                       if (!control) continue;
                       GetChildRect(window, control, &seen.rects[id]);
                       seen.visible[id] = IsWindowVisible(control) != 0;
                     }
                     seen.has_own_labels = GetDlgItem(window, IDC_QF_COLOR_BASIC_LABEL) != nullptr;
                     char text[64] = {};
                     GetDlgItemTextA(window, IDC_QF_COLOR_BASIC_LABEL, text, sizeof text);
                     seen.basic_label = text;
                     // The custom-colour row where no visible control covers it.
                     const ClientImage image = CaptureClient(window);
                     if (shot) test::SaveWindowShot(window, shot);
                     const COLORREF ground = GetSysColor(COLOR_BTNFACE);
                     seen.custom_row_ink = 0;
                     // If the control is missing, the lookup adds an empty rectangle; the loops
                     // below then do nothing and the count stays 0.
                     const RECT row = seen.rects[COLOR_CUSTOM1];
                     for (int y = row.top; y < row.bottom; ++y) {
                       for (int x = row.left; x < row.right; ++x) {
                         bool covered = false;
                         if (image.at(x, y) == CLR_INVALID) continue;  // below the shortened dialog
                         for (const auto& [id, rect] : seen.rects) {
                           const POINT p = {x, y};
                           // Pixels under another visible control do not count. In the shortened
                           // dialog OK may stand where the row was, and its face and text would
                           // otherwise be taken for leftover colours.
                           if (id != COLOR_CUSTOM1 && seen.visible[id] && PtInRect(&rect, p)) covered = true;
                         }
                         if (!covered && image.at(x, y) != ground) ++seen.custom_row_ink;
                       }
                     }
                     Press(window, IDOK);
                   });
  *result = dialog.DoModal();
  *chosen = dialog.GetColor();
  EXPECT_TRUE(script.ran());
  EXPECT_EQ(nullptr, dialog.m_hWnd);
  return seen;
}

TEST_F(SmallDialogs, ColourDialogWithoutCustomColoursLeavesTheirRowOut) {
  COLORREF custom[16];
  // One strong colour in all sixteen entries, so that the row differs from the dialog's ground
  // when it is drawn.
  for (COLORREF& c : custom) c = RGB(200, 30, 30);
  INT_PTR result = 0;
  COLORREF chosen = 0;
  const ColourDialogSeen full = RunColourDialog(custom, IDD_QF_COLOR, &result, &chosen);
  EXPECT_EQ(IDOK, result);
  // The script presses OK without picking anything, so the initial red must come back unchanged.
  EXPECT_EQ(RGB(255, 0, 0), chosen);
  ASSERT_TRUE(full.has_own_labels) << "the resource library's template is used";
  const ColourDialogSeen shortened =
      RunColourDialog(nullptr, IDD_QF_COLOR, &result, &chosen, "colour_dialog_short.bmp");
  EXPECT_EQ(IDOK, result);
  ASSERT_TRUE(shortened.has_own_labels);

  EXPECT_TRUE(full.visible.at(IDC_QF_COLOR_CUSTOM_LABEL));
  EXPECT_TRUE(full.visible.at(COLOR_CUSTOM1));
  EXPECT_EQ("&Basic colors:", full.basic_label);
  EXPECT_GT(full.custom_row_ink, 0) << "with custom colours their row shows them";

  // These controls are hidden, not destroyed: at() still finds their entries, recorded as not
  // visible.
  for (int id : {IDC_QF_COLOR_CUSTOM_LABEL, COLOR_CUSTOM1, COLOR_MIX}) {
    EXPECT_FALSE(shortened.visible.at(id)) << id;
  }
  EXPECT_EQ("&Colors:", shortened.basic_label);
  // The row's height is the distance from the custom label's top to OK's top. With the label at
  // 150 and OK at 200 it would be 50: OK must move up to 150 and the dialog lose 50 in height.
  const int row = full.rects.at(IDOK).top - full.rects.at(IDC_QF_COLOR_CUSTOM_LABEL).top;
  EXPECT_GT(row, 0);
  EXPECT_EQ(full.rects.at(IDC_QF_COLOR_CUSTOM_LABEL).top, shortened.rects.at(IDOK).top)
      << "OK moved up into the row's place";
  EXPECT_EQ(shortened.rects.at(IDOK).top, shortened.rects.at(IDCANCEL).top);
  EXPECT_EQ(full.height - row, shortened.height) << "the dialog is shorter by the row";
  EXPECT_EQ(0, shortened.custom_row_ink) << "nothing of the custom colours shows where their row was";

  // Without the Help button, OK and Cancel stand in the middle under the colours.
  for (const ColourDialogSeen* seen : {&full, &shortened}) {
    EXPECT_FALSE(seen->visible.at(pshHelp));
    const int left_gap = seen->rects.at(IDOK).left - seen->rects.at(COLOR_BOX1).left;
    // The hidden Help button keeps its rectangle, whose right edge serves as the right end of the
    // area. An odd remainder, say 41, splits into 20 and 21, hence the tolerance of 1.
    const int right_gap = seen->rects.at(pshHelp).right - seen->rects.at(IDCANCEL).right;
    EXPECT_GT(left_gap, 0);
    EXPECT_NEAR(left_gap, right_gap, 1);
  }
}

TEST_F(SmallDialogs, ColourDialogWithoutItsTemplateIsTheSystemsOwn) {
  // Both no template id and an id that is expected to match no template must still open a working
  // dialog.
  for (UINT id : {0u, 4711u}) {
    INT_PTR result = 0;
    COLORREF chosen = 0;
    const ColourDialogSeen seen = RunColourDialog(nullptr, id, &result, &chosen);
    EXPECT_TRUE(seen.shown) << id;
    EXPECT_FALSE(seen.has_own_labels) << id;
    EXPECT_EQ(IDOK, result);
    EXPECT_EQ(RGB(255, 0, 0), chosen);
  }
}

// ---- the question before a bookmark is deleted ----

TEST_F(SmallDialogs, DeleteQuestionShowsAndReturnsTheChoice) {
  struct Case {
    int preset;
    // In the third case the user picks the other button and then cancels, so m_nChoice must still
    // be the preset 1 afterwards.
    int click;  // the radio button the user picks
    int press;
    int shown;
    int after;
    INT_PTR result;
  } cases[] = {
      {0, IDC_QF_DELETE_WITH_CHILDREN, IDOK, 0, 1, IDOK},
      {1, IDC_QF_DELETE_ONLY_ITEM, IDOK, 1, 0, IDOK},
      {1, IDC_QF_DELETE_ONLY_ITEM, IDCANCEL, 1, 1, IDCANCEL},
  };
  for (const Case& c : cases) {
    CConfirmDeleteDlg dialog;
    EXPECT_EQ(0, dialog.m_nChoice);
    dialog.m_nChoice = c.preset;
    // -1 means no button was checked, 0 or 1 names the checked one, and 2 means both were checked
    // at once; the last is never an expected value, so it fails the test.
    int shown = -1;
    WhenShown script([&] { return dialog.m_hWnd; },
                     [&](HWND window) {
                       if (IsDlgButtonChecked(window, IDC_QF_DELETE_ONLY_ITEM) == BST_CHECKED) shown = 0;
                       if (IsDlgButtonChecked(window, IDC_QF_DELETE_WITH_CHILDREN) == BST_CHECKED) {
                         shown = shown == 0 ? 2 : 1;
                       }
                       if (&c == cases) test::SaveWindowShot(window, "confirm_delete.bmp");
                       // Sent, so the radio button has changed before the posted OK or Cancel is
                       // handled.
                       SendMessageA(GetDlgItem(window, c.click), BM_CLICK, 0, 0);
                       Press(window, c.press);
                     });
    EXPECT_EQ(c.result, dialog.DoModal());
    EXPECT_TRUE(script.ran());
    EXPECT_EQ(c.shown, shown) << "the preset choice is the checked button";
    EXPECT_EQ(c.after, dialog.m_nChoice);
  }
}

// ---- Enter and Escape in a tree's label editor ----

int g_editors_deleted = 0, g_keys_reaching_editor = 0;
class TrackedEditEx : public CEditEx {
 public:
  // Counts destructions, which lets the test see that the editor object goes away together with
  // its window although the test does not delete it.
  ~TrackedEditEx() override { ++g_editors_deleted; }

 protected:
  // Enter and Escape are taken before they are dispatched: neither the edit control nor the tree
  // behind it sees them.
  LRESULT WindowProc(UINT message, WPARAM wparam, LPARAM lparam) override {
    if (message == WM_KEYDOWN && (wparam == VK_RETURN || wparam == VK_ESCAPE)) ++g_keys_reaching_editor;
    return CEditEx::WindowProc(message, wparam, lparam);
  }
};

// A dialog around a tree whose labels can be edited; it counts what reaches its OK and Cancel.
class TreeDialog : public CDialog {
  CLASSLIB_DECLARE_MESSAGE_MAP()

 public:
  TreeDialog() : CDialog(500, nullptr) {}
  int oks = 0, cancels = 0;
  // The base class is not called, so a key that did get through would be counted and the dialog
  // would stay open.
  void OnOK() override { ++oks; }
  void OnCancel() override { ++cancels; }

 protected:
  bool OnBeginEdit(Message& m) {
    // The tree has already created its edit control when it sends this notification, so it can be
    // fetched and subclassed here.
    HWND edit = reinterpret_cast<HWND>(::SendMessageA(GetDlgItem(501), TVM_GETEDITCONTROL, 0, 0));
    auto* editor = new TrackedEditEx;
    // Once subclassing succeeds, the object belongs to the edit window and is expected to delete
    // itself with it; only a failed attempt is deleted here.
    if (!editor->SubclassWindow(edit)) delete editor;
    // FALSE lets the edit go ahead; TRUE would cancel it.
    m.result = FALSE;
    return true;
  }
  bool OnEndEdit(Message& m) {
    m.result = TRUE;  // a new text is taken
    return true;
  }
};

CLASSLIB_BEGIN_MESSAGE_MAP(TreeDialog, CDialog)
  OnNotify(TVN_BEGINLABELEDITA, &TreeDialog::OnBeginEdit),
  OnNotify(TVN_ENDLABELEDITA, &TreeDialog::OnEndEdit),
CLASSLIB_END_MESSAGE_MAP()

std::string ItemText(HWND tree, HTREEITEM item) {
  char text[128] = {};
  TVITEMA info = {};
  info.mask = TVIF_TEXT;
  info.hItem = item;
  info.pszText = text;
  info.cchTextMax = sizeof text;
  SendMessageA(tree, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&info));
  return text;
}

// Runs the thread's messages as a modal loop does (pre-translated by the windows' objects) until
// the condition holds; false when it did not within the time.
bool RunMessagesUntil(const std::function<bool()>& done) {
  const DWORD start = GetTickCount();
  while (!done()) {
    // The unsigned subtraction stays right when the tick count wraps. The limit is ten seconds,
    // checked each time the queue has been emptied.
    if (GetTickCount() - start > 10000) return false;
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      // This is where the editor gets the chance to take Enter and Escape. Dispatching directly
      // would send them to its window procedure and raise g_keys_reaching_editor.
      if (!PreTranslateThreadMessage(&msg)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
      }
    }
    Sleep(10);
  }
  return true;
}

TEST_F(SmallDialogs, EnterKeepsTheEditedLabelEscapeDropsIt) {
  TreeDialog dialog;
  const HMODULE resources = classlib::GetResourceHandle();
  // Swapped just for Create and put back before the assertion, so a failure does not leave later
  // tests loading resources from the wrong module.
  classlib::SetResourceHandle(GetModuleHandleA(nullptr));  // the dialog is the test's own
  const BOOL made = dialog.Create(500, nullptr);
  classlib::SetResourceHandle(resources);
  ASSERT_TRUE(made);
  HWND tree = dialog.GetDlgItem(501);
  TVINSERTSTRUCTA insert = {};
  insert.hParent = TVI_ROOT;
  insert.hInsertAfter = TVI_LAST;
  insert.item.mask = TVIF_TEXT;
  insert.item.pszText = const_cast<char*>("Old title");
  auto item = reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&insert)));
  ASSERT_NE(nullptr, item);
  SetForegroundWindow(dialog.m_hWnd);
  // The tree must have the focus before it accepts TVM_EDITLABELA.
  SetFocus(tree);
  test::pump(50);

  struct Case {
    // The rounds build on each other: the first stores "New title", so Escape in the second must
    // bring back that text and not "Old title".
    const char* typed;
    WPARAM key;
    const char* label_after;
  } cases[] = {{"New title", VK_RETURN, "New title"}, {"Dropped title", VK_ESCAPE, "New title"}};
  g_editors_deleted = g_keys_reaching_editor = 0;
  int round = 0;
  for (const Case& c : cases) {
    ++round;
    // OnBeginEdit runs inside this call, so the returned edit control is already subclassed, as
    // the FromHandle check confirms.
    HWND edit = reinterpret_cast<HWND>(SendMessageA(tree, TVM_EDITLABELA, 0, reinterpret_cast<LPARAM>(item)));
    ASSERT_NE(nullptr, edit);
    ASSERT_NE(nullptr, CWnd::FromHandle(edit)) << "the editor took the tree's edit control";
    SetWindowTextA(edit, c.typed);
    if (round == 1) test::SaveWindowShot(dialog.m_hWnd, "label_edit.bmp");
    // Posted so that the key passes through the message loop and its pre-translation; a sent
    // message would go straight to the window procedure and skip what is being tested.
    PostMessageA(edit, WM_KEYDOWN, c.key, 1);
    EXPECT_TRUE(RunMessagesUntil([&] { return !IsWindow(edit); })) << "the key ended the edit";
    EXPECT_EQ(c.label_after, ItemText(tree, item)) << c.typed;
    // One editor per round: the total must be 1 after Enter and 2 after Escape.
    EXPECT_EQ(round, g_editors_deleted) << "the editor went with its window";
  }
  EXPECT_EQ(0, g_keys_reaching_editor) << "the keys were taken before they were dispatched";
  EXPECT_EQ(0, dialog.oks) << "Enter did not reach the dialog";
  EXPECT_EQ(0, dialog.cancels) << "nor did Escape";
  // The dialog was made with Create and its OK and Cancel handlers only count, so it has to be
  // destroyed explicitly.
  dialog.DestroyWindow();
}

}  // namespace
