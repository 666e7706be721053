// Command buttons, check boxes and option buttons: BUTTON windows whose Click comes from the
// button's notification (and from setting the value by code), not from the mouse.
#include "runtime.h"

namespace forms {

CommandButton::CommandButton(Form* form, Container* container) : Control(form, container ? container : form) {}

void CommandButton::create_window() { make_window("BUTTON", BS_PUSHBUTTON | WS_TABSTOP, 0, p_.caption.c_str()); }

bool CommandButton::Caption(std::string text) {
  return set_window_caption(std::move(text));
}

bool CommandButton::Value(bool pressed) {
  if (!usable()) return false;
  if (pressed) fire(*this, Click{});
  return true;
}

void CommandButton::notify(int code) {
  if (code == BN_CLICKED) fire(*this, Click{});
}

CheckBox::CheckBox(Form* form, Container* container) : Control(form, container ? container : form) {}

// A check box's or option button's caption wraps at its width when the box is tall enough.
void CheckBox::create_window() {
  if (make_window("BUTTON", BS_3STATE | BS_MULTILINE | WS_TABSTOP, 0, p_.caption.c_str()))
    SendMessageA(hwnd_, BM_SETCHECK, p_.value, 0);
}

bool CheckBox::Caption(std::string text) {
  return set_window_caption(std::move(text));
}

bool CheckBox::Value(int v) {
  if (!usable() || v < 0 || v > 2) return false;
  if (v == p_.value) return true;
  p_.value = v;
  if (hwnd_) SendMessageA(hwnd_, BM_SETCHECK, v, 0);
  value_changed();
  fire(*this, Click{});
  return true;
}

void CheckBox::notify(int code) {
  if (code == BN_CLICKED) Value(p_.value == vbChecked ? vbUnchecked : vbChecked);
}

OptionButton::OptionButton(Form* form, Container* container) : Control(form, container ? container : form) {}

void OptionButton::create_window() {
  if (make_window("BUTTON", BS_RADIOBUTTON | BS_MULTILINE | WS_TABSTOP, 0, p_.caption.c_str()))
    SendMessageA(hwnd_, BM_SETCHECK, p_.value ? BST_CHECKED : BST_UNCHECKED, 0);
}

bool OptionButton::Caption(std::string text) {
  return set_window_caption(std::move(text));
}

bool OptionButton::Value(bool on) {
  if (!usable()) return false;
  if (!on) {
    p_.value = 0;
    if (hwnd_) SendMessageA(hwnd_, BM_SETCHECK, BST_UNCHECKED, 0);
    value_changed();
    return true;
  }
  if (p_.value) return true;
  for (Control* c : siblings())
    if (auto* o = dynamic_cast<OptionButton*>(c); o && o != this && o->p_.value) o->Value(false);
  p_.value = 1;
  if (hwnd_) SendMessageA(hwnd_, BM_SETCHECK, BST_CHECKED, 0);
  value_changed();
  fire(*this, Click{});
  return true;
}

void OptionButton::notify(int code) {
  if (code == BN_CLICKED) Value(true);
}

}  // namespace forms
