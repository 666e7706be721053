// List and combo boxes: the item list and the selection are kept in the control and pushed to the
// LISTBOX or COMBOBOX window; Click comes on a pick and on a selection by code.
#include "runtime.h"

#include <commctrl.h>

namespace forms {

namespace {

// The edit field inside a combo box that takes typed text: typed keys are the combo box's (its
// KeyDown and KeyPress, which may change or swallow them), as the user sees one control.
LRESULT CALLBACK combo_edit_proc(HWND h, UINT m, WPARAM w, LPARAM l) {
  detail::Running running;
  // ComboBox::create_window stored the control and the former window procedure as properties of
  // the edit field.
  auto* combo = static_cast<Control*>(GetPropA(h, "QfFormsCombo"));
  WNDPROC old = reinterpret_cast<WNDPROC>(GetPropA(h, "QfFormsComboOld"));
  // The last message of the window: the former procedure is put back and the properties go. Since
  // old was read beforehand, the message itself still reaches it below.
  if (m == WM_NCDESTROY) {
    SetWindowLongPtrA(h, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(old));
    RemovePropA(h, "QfFormsCombo");
    RemovePropA(h, "QfFormsComboOld");
  } else if (combo && combo->alive() && (m == WM_CHAR || m == WM_KEYDOWN)) {
    // WM_KEYDOWN carries a virtual key and WM_CHAR a character code: typing a small a arrives as
    // 65 first and then as 97.
    const int key = m == WM_CHAR ? static_cast<int>(w & 0xFF) : static_cast<int>(w);
    Event e = m == WM_CHAR ? fire(*combo, KeyPress{key}) : fire(*combo, KeyDown{key, detail::shift_state()});
    const int now = m == WM_CHAR ? std::get<KeyPress>(e).KeyAscii : std::get<KeyDown>(e).KeyCode;
    // A handler may have closed the form, and the field with it.
    if (now == 0 || !IsWindow(h)) return 0;
    w = static_cast<WPARAM>(now);
  }
  return old ? CallWindowProcA(old, h, m, w, l) : DefWindowProcA(h, m, w, l);
}

}  // namespace

ListControl::ListControl(Form* form, Container* container) : Control(form, container ? container : form) {
  p_.fore = 0x80000008;
  p_.back = 0x80000005;
}

// Rebuilds the window's list from p_.items. Without a window it does nothing, as create_window
// calls it once there is one. The selection comes last because the reset drops it; -1 selects
// nothing.
void ListControl::fill() {
  if (!hwnd_) return;
  const bool combo = is_combo();
  SendMessageA(hwnd_, combo ? CB_RESETCONTENT : LB_RESETCONTENT, 0, 0);
  for (auto& item : p_.items)
    SendMessageA(hwnd_, combo ? CB_ADDSTRING : LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item.c_str()));
  SendMessageA(hwnd_, combo ? CB_SETCURSEL : LB_SETCURSEL, static_cast<WPARAM>(p_.list_index), 0);
}

bool ListControl::AddItem(std::string item, std::optional<int> index) {
  if (!usable()) return false;
  int i = index.value_or(ListCount());
  // An index equal to ListCount() is valid and appends.
  if (i < 0 || i > ListCount()) return false;
  p_.items.insert(p_.items.begin() + i, item);
  // Keeps the same item selected: with 2 selected, inserting at 1 or 2 moves the selection to 3,
  // while inserting at 3 leaves it.
  if (p_.list_index >= i) ++p_.list_index;
  if (hwnd_)
    SendMessageA(hwnd_, is_combo() ? CB_INSERTSTRING : LB_INSERTSTRING, static_cast<WPARAM>(i),
                 reinterpret_cast<LPARAM>(item.c_str()));
  value_changed();
  return true;
}

bool ListControl::RemoveItem(int i) {
  if (!usable() || i < 0 || i >= ListCount()) return false;
  p_.items.erase(p_.items.begin() + i);
  // Removing the selected item leaves no selection; with 3 selected, removing item 1 moves it to
  // 2. Neither case fires Click.
  if (p_.list_index == i) p_.list_index = -1;
  else if (p_.list_index > i) --p_.list_index;
  if (hwnd_) SendMessageA(hwnd_, is_combo() ? CB_DELETESTRING : LB_DELETESTRING, static_cast<WPARAM>(i), 0);
  value_changed();
  return true;
}

bool ListControl::Clear() {
  if (!usable()) return false;
  p_.items.clear();
  p_.list_index = -1;
  if (is_combo()) p_.text.clear();
  fill();
  if (hwnd_ && is_combo()) SetWindowTextA(hwnd_, "");
  value_changed();
  return true;
}

std::optional<std::string> ListControl::List(int i) const {
  touch();
  if (i < 0 || i >= ListCount()) return std::nullopt;
  return p_.items[static_cast<size_t>(i)];
}

bool ListControl::List(int i, std::string item) {
  if (!usable() || i < 0 || i >= ListCount()) return false;
  p_.items[static_cast<size_t>(i)] = std::move(item);
  // Neither window class has a message that replaces an item's text, so the list is refilled,
  // which also restores the selection.
  fill();
  value_changed();
  return true;
}

bool ListControl::ListIndex(int i) {
  if (!usable() || i < -1 || i >= ListCount()) return false;
  // Selecting the current item again succeeds without a Click.
  if (i == p_.list_index) return true;
  // The new state is stored before Click, so a handler already reads it. Windows sends no
  // selection notification for CB_SETCURSEL or LB_SETCURSEL, which is why Click is fired here.
  p_.list_index = i;
  if (is_combo()) p_.text = i >= 0 ? p_.items[static_cast<size_t>(i)] : std::string();
  if (hwnd_) SendMessageA(hwnd_, is_combo() ? CB_SETCURSEL : LB_SETCURSEL, static_cast<WPARAM>(i), 0);
  value_changed();
  fire(*this, Click{});
  return true;
}

ComboBox::ComboBox(Form* form, Container* container) : ListControl(form, container) { p_.height = 315; }

void ComboBox::create_window() {
  DWORD s = WS_TABSTOP | WS_VSCROLL | CBS_AUTOHSCROLL | (p_.style == DropdownList ? CBS_DROPDOWNLIST : CBS_DROPDOWN);
  double h = p_.height;
  // Raised only while the window is made; the property gets its old value back even if creation
  // fails.
  p_.height += detail::tw(200);  // the window includes the drop-down list
  HWND made = make_window("COMBOBOX", s, 0, "");
  p_.height = h;
  if (!made) return;
  fill();
  if (p_.style != DropdownList) {
    SetWindowTextA(hwnd_, p_.text.c_str());
    // Only the style with typed text has this child. The properties are set before the procedure
    // is replaced, because combo_edit_proc needs them from its first message on.
    if (HWND edit = FindWindowExA(hwnd_, nullptr, "Edit", nullptr)) {
      SetPropA(edit, "QfFormsCombo", this);
      SetPropA(edit, "QfFormsComboOld", reinterpret_cast<HANDLE>(GetWindowLongPtrA(edit, GWLP_WNDPROC)));
      SetWindowLongPtrA(edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(combo_edit_proc));
    }
  }
}

// The two styles are different creation styles of the window, so a change makes it anew.
bool ComboBox::Style(int s) { return set(p_.style, s, s == Dropdown || s == DropdownList, [&] { recreate(); }); }

std::string ComboBox::Text() const {
  touch();
  return p_.text;
}

bool ComboBox::Text(std::string text) {
  if (!usable()) return false;
  int match = -1;
  for (int i = 0; i < ListCount(); ++i)
    if (p_.items[static_cast<size_t>(i)] == text) match = i;
  // A pure list can show nothing but its items: a match is selected through ListIndex, with its
  // Click, and other text is refused. The editable style accepts any text and fires Change
  // instead.
  if (p_.style == DropdownList) return match >= 0 && ListIndex(match);
  if (text == p_.text) return true;
  p_.text = std::move(text);
  p_.list_index = match;
  if (hwnd_) {
    // Selecting rewrites the edit field, and -1 empties it, so the text has to be set afterwards.
    SendMessageA(hwnd_, CB_SETCURSEL, static_cast<WPARAM>(match), 0);
    SetWindowTextA(hwnd_, p_.text.c_str());
  }
  value_changed();
  fire(*this, Change{});
  return true;
}

void ComboBox::notify(int code) {
  if (!hwnd_) return;
  if (code == CBN_SELCHANGE) {
    int i = static_cast<int>(SendMessageA(hwnd_, CB_GETCURSEL, 0, 0));
    // A pick that matches the stored index is no change and fires no Click.
    if (i == p_.list_index || i < 0 || i >= ListCount()) return;
    p_.list_index = i;
    p_.text = p_.items[static_cast<size_t>(i)];
    value_changed();
    fire(*this, Click{});
  } else if (code == CBN_EDITCHANGE) {
    char buf[4096] = {};
    GetWindowTextA(hwnd_, buf, sizeof buf);
    // Text set by code is already stored, so a notification about it ends here without a second
    // Change.
    if (p_.text == buf) return;
    p_.text = buf;
    // Typing drops the selection, even when the typed text equals an item.
    p_.list_index = -1;
    value_changed();
    fire(*this, Change{});
  } else if (code == CBN_DBLCLK) {
    fire(*this, DblClick{});
  } else if (code == CBN_SETFOCUS) {
    fire(*this, GotFocus{});
  } else if (code == CBN_KILLFOCUS) {
    fire(*this, LostFocus{});
  }
}

bool ComboBox::message(UINT m, WPARAM w, LPARAM l, LRESULT& r) {
  // Focus comes and goes through the box's notifications: a box that takes typed text hands its
  // focus on to its edit field at once, which is no loss of focus for the program.
  if (m == WM_SETFOCUS || m == WM_KILLFOCUS) return false;
  return ListControl::message(m, w, l, r);
}

ListBox::ListBox(Form* form, Container* container) : ListControl(form, container) { p_.height = 1425; }

void ListBox::create_window() {
  if (make_window("LISTBOX", WS_TABSTOP | WS_VSCROLL | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT, WS_EX_CLIENTEDGE, ""))
    fill();
}

std::string ListBox::Text() const {
  touch();
  return p_.list_index >= 0 ? p_.items[static_cast<size_t>(p_.list_index)] : std::string();
}

void ListBox::notify(int code) {
  if (!hwnd_) return;
  if (code == LBN_SELCHANGE) {
    int i = static_cast<int>(SendMessageA(hwnd_, LB_GETCURSEL, 0, 0));
    // Unlike the combo box, -1 passes here: LB_GETCURSEL gives it when nothing is selected, and
    // losing the selection counts as a change.
    if (i == p_.list_index || i < -1 || i >= ListCount()) return;
    p_.list_index = i;
    value_changed();
    fire(*this, Click{});
  } else if (code == LBN_DBLCLK) {
    fire(*this, DblClick{});
  }
}

}  // namespace forms
