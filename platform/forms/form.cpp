// Forms: load and unload with their design values, modeless and modal showing (a nested message
// loop that keeps the other windows and their timers running), the window's styles, the tool
// tips and the menu bar.
#include "runtime.h"

#include <commctrl.h>

#include <algorithm>
#include <set>

namespace forms {

using detail::px;
using detail::tw;

// A form has no parent and is its own form, which is how Show and fire tell a form from other
// controls. The sizes are in twips: at 15 twips per pixel 4800 by 3600 is 320 by 240 pixels.
Form::Form() : Container(nullptr, nullptr) {
  form_ = this;
  p_.width = 4800;
  p_.height = 3600;
  p_.border_style = 2;
  p_.start_position = 0;
  p_.fore = 0x80000012;
  p_.back = 0x8000000F;
}

// Leaves the list of loaded forms first, so that nothing run by the destruction below finds a half
// destroyed form there.
Form::~Form() {
  auto& v = detail::loaded_forms();
  v.erase(std::remove(v.begin(), v.end(), this), v.end());
  if (tooltips_) DestroyWindow(tooltips_);
  Container::destroy_window();
  if (menu_bar_) DestroyMenu(menu_bar_);
}

void Form::unregister_control(Control* c) { all_.erase(std::remove(all_.begin(), all_.end(), c), all_.end()); }

// WS_VISIBLE is never part of the result, so code that sets the style of a living window has to
// add it. Border style 2 takes the default case.
DWORD Form::style() const {
  DWORD s = WS_CLIPCHILDREN;
  switch (p_.border_style) {
    case 0: return s | WS_POPUP;
    // Fixed single: a title bar with the close box only, as its forms have no minimise button.
    case 1: return s | WS_POPUP | WS_CAPTION | WS_SYSMENU;
    case 3: return s | WS_POPUP | WS_CAPTION | WS_SYSMENU;
    case 4: return s | WS_POPUP | WS_CAPTION | WS_SYSMENU;
    case 5: return s | WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME;
    default: return s | WS_OVERLAPPEDWINDOW;
  }
}

// The taskbar button also depends on the owner that create_window picks, as the hidden owner is
// used exactly when WS_EX_APPWINDOW is left out.
DWORD Form::ex_style() const {
  DWORD e = p_.show_in_taskbar ? WS_EX_APPWINDOW : 0;
  if (p_.topmost) e |= WS_EX_TOPMOST;
  if (p_.border_style == 3) e |= WS_EX_DLGMODALFRAME;
  if (p_.border_style == 4 || p_.border_style == 5) e |= WS_EX_TOOLWINDOW;
  return e;
}

// Before the window exists, the client area is the size less the frame the styles give.
RECT Form::frame() const {
  RECT r{0, 0, 0, 0};
  AdjustWindowRectEx(&r, style(), FALSE, ex_style());
  return r;
}

// Uses the real client width where window_client has one, otherwise the size less the frame, and
// never less than 0 for a form narrower than its frame.
double Form::client_w() const {
  if (auto w = window_client(true)) return *w;
  return std::max(0.0, p_.width - tw(frame().right - frame().left));
}

double Form::client_h() const {
  if (auto h = window_client(false)) return *h;
  return std::max(0.0, p_.height - tw(frame().bottom - frame().top));
}

void Form::create_window() {
  detail::register_class();
  HWND owner = p_.show_in_taskbar ? nullptr : detail::hidden_owner();
  // own_proc sets hwnd_ during WM_NCCREATE, so the result of CreateWindowExA is not needed. The
  // cast to Control* matters: own_proc turns the untyped pointer back into exactly that type.
  hwnd_ = nullptr;
  CreateWindowExA(ex_style(), detail::kClass, p_.caption.c_str(), style(), px(p_.left), px(p_.top), px(p_.width),
                  px(p_.height), owner, nullptr, GetModuleHandleA(nullptr), static_cast<Control*>(this));
  if (!hwnd_) return;
  make_image();
  // An icon chosen before there was a window is set again, now that a window can take it.
  if (p_.icon) Icon(p_.icon);
  // The tip window has no owner: under Wine a window that owns a popup cannot be made topmost
  // (Dialog and the other small boxes are). The form destroys it with its own window.
  tooltips_ = CreateWindowExA(WS_EX_TOPMOST, TOOLTIPS_CLASSA, nullptr, WS_POPUP | TTS_ALWAYSTIP, CW_USEDEFAULT,
                              CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr,
                              GetModuleHandleA(nullptr), nullptr);
  rebuild_menu_bar();
  create_children();
}

// A control's tip is known by its window handle. The old entry is deleted before a new one is
// added, so repeated calls leave one tip at most, and an empty text just removes it.
void Form::tooltip(Control& c) {
  if (!tooltips_ || !c.window()) return;
  TTTOOLINFOA ti{};
  ti.cbSize = TTTOOLINFOA_V2_SIZE;
  ti.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
  ti.hwnd = hwnd_;
  ti.uId = reinterpret_cast<UINT_PTR>(c.window());
  SendMessageA(tooltips_, TTM_DELTOOLA, 0, reinterpret_cast<LPARAM>(&ti));
  if (c.ToolTipText().empty()) return;
  // A local copy, because the structure wants a writable pointer; it has to live until the
  // SendMessageA below returns.
  std::string text = c.ToolTipText();
  ti.lpszText = text.data();
  SendMessageA(tooltips_, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&ti));
}

// True at once for a form already loaded or just loading, so calls to Show or Hide from inside
// Form_Load do not start a second load.
bool Form::Load() {
  if (loaded_ || loading_) return true;
  loading_ = true;
  // Taken once, before Form_Load runs, so that Unload can undo whatever Form_Load and later code
  // change.
  if (!designed_) {  // what the form's constructor set is its design
    snapshot_design();
    for (Control* c : all_) c->snapshot_design();
    designed_ = true;
  }
  create_window();
  if (!hwnd_) {
    loading_ = false;
    return false;
  }
  loaded_ = true;
  detail::loaded_forms().push_back(this);
  detail::guarded("form event", [&] { Form_Load(); });
  loading_ = false;
  // Form_Load may have unloaded the form again; then Load fails, and Show stops there.
  return loaded_;
}

// Form_Unload can refuse by setting cancel to anything but 0, and the form then stays as it is. A
// form that is not loaded counts as unloaded.
bool Form::Unload() {
  if (!loaded_) return true;
  int cancel = 0;
  detail::guarded("form event", [&] { Form_Unload(cancel); });
  if (cancel) return false;
  if (!loaded_) return true;  // Form_Unload unloaded it already
  if (hwnd_) ShowWindow(hwnd_, SW_HIDE);
  // The arrays are gathered first, each once, so the walk over all_ is over before unload_loaded
  // runs.
  std::set<ControlArrayBase*> arrays;
  for (Control* c : all_)
    if (c->array_) arrays.insert(c->array_);
  for (auto* a : arrays) a->unload_loaded();
  // Walks a copy, so that a control leaving all_ during its destruction cannot upset the loop.
  auto list = all_;
  for (Control* c : list) c->destroy_window();
  if (tooltips_) {
    DestroyWindow(tooltips_);
    tooltips_ = nullptr;
  }
  Container::destroy_window();
  if (menu_bar_) {
    DestroyMenu(menu_bar_);
    menu_bar_ = nullptr;
  }
  // The design values return only after the windows are gone, so the next Load builds its windows
  // from them.
  for (Control* c : all_) {
    c->restore_design();
    c->value_changed();
  }
  restore_design();
  value_changed();
  // This also ends the loop in run_modal when the form was shown modally.
  loaded_ = false;
  auto& v = detail::loaded_forms();
  v.erase(std::remove(v.begin(), v.end(), this), v.end());
  return true;
}

bool Form::Show(int modal, Form* owner) {
  if (!Load()) return false;
  // A second modal loop for a form already on screen is refused.
  if (modal == vbModal && p_.visible && IsWindowVisible(hwnd_)) return false;  // already shown
  if (!owner && modal == vbModal) {
    // A modal form without an owner takes the form whose window is active. The comparison of c
    // with its own form proves that c is a Form and makes the cast below valid.
    HWND active = GetActiveWindow();
    Control* c = detail::control_of(active);
    if (c && c != this && c->GetForm() == c) owner = static_cast<Form*>(c);
  }
  // For a top-level window this sets the owner, not a parent, and the system keeps an owned window
  // above its owner.
  if (owner && owner->hwnd_ && owner != this) SetWindowLongPtrA(hwnd_, GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(owner->hwnd_));
  // Centres on the owner for position 1, otherwise on the screen. With 1920 pixels of screen, 15
  // twips per pixel and a width of 4800, left is 14400 - 2400 = 12000 twips, or pixel 800.
  if (!IsWindowVisible(hwnd_) && p_.start_position != 0) {
    RECT area{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    if (p_.start_position == 1 && owner && owner->hwnd_) GetWindowRect(owner->hwnd_, &area);
    p_.left = tw((area.left + area.right) / 2) - p_.width / 2;
    p_.top = tw((area.top + area.bottom) / 2) - p_.height / 2;
    place();
  }
  p_.visible = true;
  value_changed();
  static const int show[] = {SW_SHOWNORMAL, SW_SHOWMINIMIZED, SW_SHOWMAXIMIZED};
  ShowWindow(hwnd_, show[std::clamp(p_.window_state, 0, 2)]);
  SetForegroundWindow(hwnd_);
  UpdateWindow(hwnd_);
  if (modal == vbModal) run_modal();
  return true;
}

void Form::run_modal() {
  // Records only windows that were enabled. With two modal forms nested, the inner one thus leaves
  // disabled what the outer one had disabled.
  std::vector<HWND> disabled;
  for (Form* f : detail::loaded_forms())
    if (f != this && f->hwnd_ && IsWindowEnabled(f->hwnd_)) {
      EnableWindow(f->hwnd_, FALSE);
      disabled.push_back(f->hwnd_);
    }
  modal_ = true;
  // Posted rather than called, so that the hook runs inside the loop below, with the form already
  // modal.
  if (detail::modal_hook(*this)) PostMessageA(hwnd_, WM_APP + 1, 0, 0);
  MSG m;
  // Checked after each message: a handler ends the loop by hiding or unloading the form.
  while (loaded_ && p_.visible) {
    BOOL got = GetMessageA(&m, nullptr, 0, 0);
    if (got <= 0) {
      // This loop has taken WM_QUIT out of the queue; it is posted again so that the loop outside
      // ends too, with the same exit code.
      if (got == 0) PostQuitMessage(static_cast<int>(m.wParam));
      break;
    }
    TranslateMessage(&m);
    DispatchMessageA(&m);
  }
  modal_ = false;
  // Windows may have been destroyed while the loop ran, hence the check of each handle.
  for (HWND h : disabled)
    if (IsWindow(h)) EnableWindow(h, TRUE);
}

// Loads the form if need be, so hiding an unloaded form still runs Form_Load.
bool Form::Hide() {
  if (!Load()) return false;
  p_.visible = false;
  ShowWindow(hwnd_, SW_HIDE);
  value_changed();
  return true;
}

bool Form::Visible(bool v) { return v ? Show() : Hide(); }

bool Form::Caption(std::string text) { return set_window_caption(std::move(text)); }

// Accepts an icon or an empty picture; the empty one takes the window's own icon away.
bool Form::Icon(forms::Picture icon) {
  const bool allowed = !icon || icon.IsIcon();
  return set(p_.icon, std::move(icon), allowed, [&] {
    if (!hwnd_) return;
    SendMessageA(hwnd_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(p_.icon.Icon()));
    SendMessageA(hwnd_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(p_.icon.Icon()));
  });
}

bool Form::BorderStyle(int s) {
  return set(p_.border_style, s, s >= 0 && s <= 5, [&] {
    if (!hwnd_) return;
    // Writing the style replaces all of it, so WS_VISIBLE is carried over by hand. The system
    // takes up the changed frame only with SWP_FRAMECHANGED below.
    SetWindowLongPtrA(hwnd_, GWL_STYLE, style() | (IsWindowVisible(hwnd_) ? WS_VISIBLE : 0));
    SetWindowLongPtrA(hwnd_, GWL_EXSTYLE, ex_style());
    SetWindowPos(hwnd_, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
  });
}

// Set before the form loads: no check that the form is usable, so setting it does not load it.
bool Form::ShowInTaskbar(bool show) {
  // Read when create_window picks the styles and the owner, so on a loaded form it waits for the
  // next load.
  p_.show_in_taskbar = show;
  return true;
}

bool Form::StartUpPosition(int pos) {
  if (pos < 0 || pos > 3) return false;
  // 3 is stored as 0, because both leave the form at its Left and Top when it is shown.
  p_.start_position = pos == 3 ? 0 : pos;
  return true;
}

bool Form::Topmost(bool on) {
  return set(p_.topmost, on, true, [&] {
    if (hwnd_) SetWindowPos(hwnd_, on ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  });
}

bool Form::WindowState(int state) {
  return set(p_.window_state, state, state >= 0 && state <= 2, [&] {
    static const int show[] = {SW_RESTORE, SW_MINIMIZE, SW_MAXIMIZE};
    // A hidden form only records its state; Show applies it later.
    if (hwnd_ && p_.visible) ShowWindow(hwnd_, show[state]);
  });
}

// Sets the cursor at once if the mouse is over the form or a window in it, instead of waiting for
// the next mouse move. Pointer 0 shows the arrow here.
bool Form::MousePointer(int pointer) {
  if (!Control::MousePointer(pointer)) return false;
  POINT pt;
  if (hwnd_ && GetCursorPos(&pt)) {
    HWND under = WindowFromPoint(pt);
    if (under == hwnd_ || IsChild(hwnd_, under)) SetCursor(detail::cursor_of(pointer ? pointer : vbArrow));
  }
  return true;
}

// The region leaves out its right and bottom edge, hence the + 1. It is cut for the present size
// and does not follow a later resize, so it has to be set again then.
bool Form::RoundRegion(int ew, int eh) {
  if (!usable() || !hwnd_ || ew < 0 || eh < 0) return false;
  RECT rc{};
  GetWindowRect(hwnd_, &rc);
  gdi::Region rgn(CreateRoundRectRgn(0, 0, rc.right - rc.left + 1, rc.bottom - rc.top + 1, ew, eh));
  if (!rgn || !SetWindowRgn(hwnd_, rgn.get(), TRUE)) return false;
  rgn.release();  // the window owns its region now
  return true;
}

bool Form::PopupMenu(Menu& menu) {
  if (!Load() || !hwnd_) return false;
  HMENU popup = menu.build();
  if (!popup) return false;
  POINT pt{};
  GetCursorPos(&pt);
  // TPM_RETURNCMD makes the call wait and return the chosen id, 0 for none. No WM_COMMAND comes,
  // so Click is fired below.
  UINT cmd = static_cast<UINT>(TrackPopupMenu(popup, TPM_RETURNCMD | TPM_NONOTIFY | TPM_LEFTBUTTON | TPM_RIGHTBUTTON,
                                              pt.x, pt.y, 0, hwnd_, nullptr));
  DestroyMenu(popup);
  PostMessageA(hwnd_, WM_NULL, 0, 0);
  if (!cmd) return false;
  Menu* chosen = menu.find(cmd);
  if (!chosen) return false;
  fire(*chosen, Click{});
  return true;
}

// Builds the whole bar anew. A menu with items becomes a drop-down; one without is itself a
// command whose id comes back in WM_COMMAND. If no menu is visible, bar stays null and SetMenu
// removes the bar.
void Form::rebuild_menu_bar() {
  if (!hwnd_) return;
  HMENU bar = nullptr;
  for (Menu* m : menus_) {
    if (!m->Visible()) continue;
    if (!bar) bar = CreateMenu();
    UINT flags = m->Enabled() ? 0 : MF_GRAYED;
    if (!m->Items().empty()) {
      AppendMenuA(bar, MF_POPUP | flags, reinterpret_cast<UINT_PTR>(m->build()), m->Caption().c_str());
    } else {
      AppendMenuA(bar, MF_STRING | flags, m->id(), m->Caption().c_str());
    }
  }
  // The old bar is destroyed only once the window has the new one, so the window never holds a
  // dead menu.
  HMENU old = menu_bar_;
  SetMenu(hwnd_, bar);
  menu_bar_ = bar;
  if (old) DestroyMenu(old);
  DrawMenuBar(hwnd_);
}

bool Form::message(UINT m, WPARAM w, LPARAM l, LRESULT& r) {
  // The hook sees each message first, and a value from it ends the handling. If it throws, that is
  // reported and the message goes on as usual.
  if (Hook) {
    std::optional<LRESULT> v;
    try {
      v = Hook(m, w, l);
    } catch (...) {
      detail::report("form hook: exception");
    }
    if (v) {
      r = *v;
      return true;
    }
  }
  switch (m) {
    case WM_CLOSE:
      // Counted as handled even when Form_Unload refuses, since the default procedure would
      // destroy the window regardless.
      Unload();
      r = 0;
      return true;
    case WM_APP + 1: {
      if (const auto* hook = detail::modal_hook(*this)) {
        auto run = *hook;  // the test may replace its hook while it runs
        detail::guarded("form event", [&] { run(*this); });
      }
      r = 0;
      return true;
    }
    case WM_COMMAND:
      // A menu choice has 0 in both places; a control's notification carries its window in l and
      // goes on to the container.
      if (l == 0 && HIWORD(w) == 0) {
        for (Menu* menu : menus_)
          if (Menu* item = menu->find(LOWORD(w))) {
            fire(*item, Click{});
            r = 0;
            return true;
          }
      }
      return Container::message(m, w, l, r);
    case WM_SIZE:
    case WM_MOVE: {
      RECT rc{};
      GetWindowRect(hwnd_, &rc);
      // A move or resize by the system: take the window's place, keep our twips otherwise.
      if (!IsIconic(hwnd_)) {
        const double vorher[] = {p_.left, p_.top, p_.width, p_.height};
        // Twips that already round to the window's pixel are kept: at 15 per pixel a Left of 1000
        // is pixel 67 and stays 1000 instead of turning into 1005.
        if (px(p_.left) != rc.left) p_.left = tw(rc.left);
        if (px(p_.top) != rc.top) p_.top = tw(rc.top);
        if (px(p_.width) != rc.right - rc.left) p_.width = tw(rc.right - rc.left);
        if (px(p_.height) != rc.bottom - rc.top) p_.height = tw(rc.bottom - rc.top);
        if (p_.left != vorher[0] || p_.top != vorher[1] || p_.width != vorher[2] || p_.height != vorher[3])
          value_changed();
      }
      if (m == WM_SIZE) {
        make_image();
        // While create_window runs, loaded_ is still false, so no Form_Resize comes before Load
        // has reached Form_Load.
        if (loaded_) detail::guarded("form event", [&] { Form_Resize(); });
      }
      return false;
    }
    default:
      return Container::message(m, w, l, r);
  }
}

}  // namespace forms
