// Text boxes: an EDIT window whose text is kept in the control, with Change on every real change,
// by the user or by code.
#include "runtime.h"

#include <commctrl.h>

#include <algorithm>

namespace forms {

TextBox::TextBox(Form* form, Container* container) : Control(form, container ? container : form) {
  p_.fore = 0x80000008;
  p_.back = 0x80000005;
  p_.width = 1215;
  p_.height = 285;
}

void TextBox::create_window() {
  DWORD s = WS_TABSTOP;
  s |= p_.multi_line ? (ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN) : ES_AUTOHSCROLL;
  if (p_.multi_line && (p_.scroll_bars & 1)) s |= WS_HSCROLL;
  if (p_.multi_line && (p_.scroll_bars & 2)) s |= WS_VSCROLL;
  if (!p_.multi_line || !(p_.scroll_bars & 1)) s |= p_.multi_line ? 0 : ES_AUTOHSCROLL;
  if (p_.locked) s |= ES_READONLY;
  if (p_.password_char) s |= ES_PASSWORD;
  s |= p_.alignment == 1 ? ES_RIGHT : p_.alignment == 2 ? ES_CENTER : ES_LEFT;
  window_behind_ = false;
  if (!make_window("EDIT", s, p_.border_style ? WS_EX_CLIENTEDGE : 0, p_.text.c_str())) return;
  if (p_.password_char) SendMessageA(hwnd_, EM_SETPASSWORDCHAR, static_cast<unsigned char>(p_.password_char), 0);
  SendMessageA(hwnd_, EM_SETSEL, p_.sel_start, p_.sel_start + p_.sel_length);
}

const std::string& TextBox::Text() const {
  touch();
  return p_.text;
}

bool TextBox::Text(std::string text) {
  if (!usable()) return false;
  if (text == p_.text) return true;
  p_.text = std::move(text);
  // A hidden box, bound to a column, gets a new text at every row change and shows none of them:
  // its window is given the text when anything asks the window for anything (its text, a
  // selection) or when the box is shown.
  if (hwnd_ && !p_.visible) {
    window_behind_ = true;
  } else {
    setting_text_ = true;  // EN_CHANGE brings nothing new: the window's text need not be read back
    show_text(p_.text);
    setting_text_ = false;
  }
  value_changed();
  fire(*this, Change{});
  return true;
}

void TextBox::catch_up() {
  if (!window_behind_ || !hwnd_) return;
  window_behind_ = false;
  setting_text_ = true;
  show_text(p_.text);
  setting_text_ = false;
}

bool TextBox::Visible(bool v) {
  if (v) catch_up();
  return Control::Visible(v);
}

bool TextBox::message(UINT m, WPARAM w, LPARAM l, LRESULT& r) {
  if (m != WM_DESTROY && m != WM_NCDESTROY) catch_up();
  return Control::message(m, w, l, r);
}

void TextBox::notify(int code) {
  if (code != EN_CHANGE || !hwnd_ || setting_text_) return;
  int n = GetWindowTextLengthA(hwnd_);
  std::string now(static_cast<size_t>(n) + 1, '\0');
  GetWindowTextA(hwnd_, now.data(), n + 1);
  now.resize(static_cast<size_t>(n));
  if (now == p_.text) return;
  p_.text = std::move(now);
  value_changed();
  fire(*this, Change{});
}

int TextBox::SelStart() const {
  touch();
  if (!hwnd_) return p_.sel_start;
  DWORD a = 0, b = 0;
  SendMessageA(hwnd_, EM_GETSEL, reinterpret_cast<WPARAM>(&a), reinterpret_cast<LPARAM>(&b));
  return static_cast<int>(a);
}

int TextBox::SelLength() const {
  touch();
  if (!hwnd_) return p_.sel_length;
  DWORD a = 0, b = 0;
  SendMessageA(hwnd_, EM_GETSEL, reinterpret_cast<WPARAM>(&a), reinterpret_cast<LPARAM>(&b));
  return static_cast<int>(b - a);
}

bool TextBox::SelStart(int s) {
  if (!usable() || s < 0) return false;
  p_.sel_start = std::min<int>(s, static_cast<int>(p_.text.size()));
  p_.sel_length = 0;
  if (hwnd_) SendMessageA(hwnd_, EM_SETSEL, p_.sel_start, p_.sel_start);
  value_changed();
  return true;
}

bool TextBox::SelLength(int n) {
  if (!usable() || n < 0) return false;
  p_.sel_start = SelStart();
  p_.sel_length = std::min<int>(n, static_cast<int>(p_.text.size()) - p_.sel_start);
  if (hwnd_) SendMessageA(hwnd_, EM_SETSEL, p_.sel_start, p_.sel_start + p_.sel_length);
  value_changed();
  return true;
}

// The window takes these styles only when it is made: the box is made again.
bool TextBox::Alignment(int a) { return set(p_.alignment, a, a >= 0 && a <= 2, [&] { recreate(); }); }
bool TextBox::BorderStyle(int s) { return set(p_.border_style, s, s == 0 || s == 1, [&] { recreate(); }); }
bool TextBox::MultiLine(bool on) { return set(p_.multi_line, on, true, [&] { recreate(); }); }
bool TextBox::ScrollBars(int s) { return set(p_.scroll_bars, s, s >= 0 && s <= 3, [&] { recreate(); }); }
bool TextBox::PasswordChar(char c) { return set(p_.password_char, c, true, [&] { recreate(); }); }

bool TextBox::Locked(bool on) {
  return set(p_.locked, on, true, [&] {
    if (hwnd_) SendMessageA(hwnd_, EM_SETREADONLY, on, 0);
  });
}

}  // namespace forms
