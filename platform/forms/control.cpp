// What every control has: geometry in its container's scale, the common properties, its font and
// back-colour brush, its window and the mouse, key and focus messages turned into events.
#include "runtime.h"

#include <windowsx.h>

#include <algorithm>
#include <map>
#include <tuple>

#include "globals.h"

namespace forms {

using detail::px;
using detail::tw;

namespace {

// The result doubles as a bit in pressed_ (left 1, right 2, middle 4), so several held buttons can
// be tracked at once. Left is the default case, so callers must pass button messages alone.
int button_of(UINT m) {
  switch (m) {
    case WM_RBUTTONDOWN: case WM_RBUTTONUP: case WM_RBUTTONDBLCLK: return vbRightButton;
    case WM_MBUTTONDOWN: case WM_MBUTTONUP: case WM_MBUTTONDBLCLK: return vbMiddleButton;
    default: return vbLeftButton;
  }
}

// The size a font of `points` really gets on the screen (8 -> 8.25 at 96 dpi).
double realised(double points) {
  double dpi = 1440.0 / TwipsPerPixel();
  // Rounds to whole pixels and converts back: 10 points at 96 dpi is 13.33, so 13 pixels, which is
  // 9.75 points. Feeding 9.75 in again gives 13 pixels, so a realised size stays put.
  long h = std::lround(points * dpi / 72.0);
  return h * 72.0 / dpi;
}

}  // namespace

// A form can be its own form_, and while this constructor runs its derived part does not exist
// yet, so it must not register with itself. The container's list holds plain pointers ordered from
// back to front, and a new control joins at the front.
Control::Control(Form* form, Container* container) : form_(form), container_(container) {
  if (form_ && static_cast<void*>(form_) != static_cast<void*>(this)) form_->register_control(this);
  if (container_) container_->children().push_back(this);
}

Control::~Control() {
  // The window goes first, while container_ still lists this control and surface_owner() can be
  // asked. Derived parts are already destroyed here, so the call names this class's own version.
  Control::destroy_window();
  if (container_) {
    auto& v = container_->children();
    v.erase(std::remove(v.begin(), v.end(), this), v.end());
  }
  if (form_ && static_cast<void*>(form_) != static_cast<void*>(this)) form_->unregister_control(this);
}

// Reading or changing a property can load the form on first use. The loading_ test keeps code that
// runs during the load from starting a second one.
void Control::touch() const {
  if (form_ && form_->auto_load_ && !form_->Loaded() && !form_->loading_) form_->Load();
}

// Setters ask this before they change anything. touch() may load the form and run code, so alive_
// is read after it, not before.
bool Control::usable() const {
  touch();
  return alive_ && form_ != nullptr;
}

// Three cases: a control drawn on its container's shared surface passes the request to that
// container, a container with such a surface invalidates it itself, and any other control
// invalidates its own window. Without a window the last case does nothing.
void Control::repaint(bool erase) {
  if (Container* owner = surface_owner()) return owner->surface_changed(*this);
  if (is_container_ && static_cast<Container*>(this)->one_surface_) return static_cast<Container*>(this)->surface_changed();
  if (hwnd_) InvalidateRect(hwnd_, nullptr, erase);
}

void Control::update_now() {
  Container* owner = surface_owner();
  if (HWND h = owner ? owner->hwnd_ : hwnd_) UpdateWindow(h);
}

// Gives the container only while both windows exist. Code that creates or destroys hwnd_ must
// therefore ask at a moment when hwnd_ is set, or the container hears nothing of the change.
Container* Control::surface_owner() const {
  return container_ && container_->one_surface_ && container_->hwnd_ && hwnd_ ? container_ : nullptr;
}

void Control::show_text(const std::string& text) {
  if (hwnd_) SetWindowTextA(hwnd_, text.c_str());
}

bool Control::set_window_caption(std::string text) {
  return set(p_.caption, std::move(text), true, [&] { show_text(p_.caption); });
}

const std::vector<Control*>& Control::siblings() const {
  static const std::vector<Control*> none;
  return container_ ? container_->children_ : none;
}

double Control::pos_x(double v) const { return container_ ? container_->ToTwipsX(v) : v; }
double Control::pos_y(double v) const { return container_ ? container_->ToTwipsY(v) : v; }
// Positions and sizes convert separately, because a scale can have an origin that shifts a
// position but must not shift a width. Without a container the value is taken as twips already.
double Control::size_w(double v) const {
  return container_ ? container_->props().scale.WToTwips(v, container_->client_w()) : v;
}
double Control::size_h(double v) const {
  return container_ ? container_->props().scale.HToTwips(v, container_->client_h()) : v;
}

// p_ holds twips, and the value is converted to the container's scale on the way out, so a later
// change of that scale changes what is returned but not where the control lies.
double Control::Left() const {
  touch();
  return container_ ? container_->FromTwipsX(p_.left) : p_.left;
}
double Control::Top() const {
  touch();
  return container_ ? container_->FromTwipsY(p_.top) : p_.top;
}
double Control::Width() const {
  touch();
  return container_ ? container_->props().scale.WFromTwips(p_.width, container_->client_w()) : p_.width;
}
double Control::Height() const {
  touch();
  return container_ ? container_->props().scale.HFromTwips(p_.height, container_->client_h()) : p_.height;
}

// The four setters go through Move, which takes the coordinates that stay from the getters, in the
// same container scale. Width and height left out keep their stored twips untouched.
bool Control::Left(double v) { return Move(v, Top()); }
bool Control::Top(double v) { return Move(Left(), v); }
bool Control::Width(double v) { return Move(Left(), Top(), v); }
bool Control::Height(double v) { return Move(Left(), Top(), std::nullopt, v); }

bool Control::Move(double left, double top, std::optional<double> width, std::optional<double> height) {
  if (!usable()) return false;
  // Negative sizes are refused before the first field is written, so a failed call leaves the
  // geometry as it was.
  if ((width && *width < 0) || (height && *height < 0)) return false;
  p_.left = pos_x(left);
  p_.top = pos_y(top);
  if (width) p_.width = size_w(*width);
  if (height) p_.height = size_h(*height);
  place();
  value_changed();
  return true;
}

void Control::place() {
  if (!hwnd_) return;
  // The null insert-after handle would mean the top of the z-order, so SWP_NOZORDER is needed to
  // keep the stacking. The call sends WM_WINDOWPOSCHANGED back into message(), which finds the
  // same pixels and leaves p_ alone.
  SetWindowPos(hwnd_, nullptr, px(p_.left), px(p_.top), px(p_.width), px(p_.height),
               SWP_NOZORDER | SWP_NOACTIVATE);
  if (Container* owner = surface_owner()) owner->surface_layout_changed();
}

bool Control::Visible(bool v) {
  return set(p_.visible, v, true, [&] {
    // SW_SHOWNA shows the window without activating it, so making a control visible does not take
    // the focus.
    if (hwnd_) ShowWindow(hwnd_, v ? SW_SHOWNA : SW_HIDE);
    if (Container* owner = surface_owner()) owner->surface_layout_changed();
  });
}

bool Control::Enabled(bool v) {
  return set(p_.enabled, v, true, [&] {
    if (hwnd_) EnableWindow(hwnd_, v);
  });
}

bool Control::ToolTipText(std::string text) {
  // A tool the tip window holds already (a window with a tip text gets its tool when it is made or
  // when the text comes) takes a new text in place: taking it out and adding it again costs more
  // than the rest of a grid's row change, whose tip names the row.
  const bool held = !p_.tooltip.empty() && !text.empty() && form_ && form_ != this && hwnd_ && form_->tooltips_;
  return set(p_.tooltip, std::move(text), true, [&] {
    if (!held) return update_tooltip();
    TTTOOLINFOA ti{};
    // The V2 size leaves out the structure's last field, which older versions of the common
    // controls reject as too large.
    ti.cbSize = TTTOOLINFOA_V2_SIZE;
    ti.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    ti.hwnd = form_->hwnd_;
    // The tip window finds a tool by the pair of hwnd and uId, so both must match the values the
    // tool was added with. The text pointer needs to last only for the call, since SendMessage
    // returns after the message is handled.
    ti.uId = reinterpret_cast<UINT_PTR>(hwnd_);
    ti.lpszText = p_.tooltip.data();
    SendMessageA(form_->tooltips_, TTM_UPDATETIPTEXTA, 0, reinterpret_cast<LPARAM>(&ti));
  });
}

void Control::update_tooltip() {
  if (form_ && hwnd_) form_->tooltip(*this);
}

bool Control::ForeColor(std::uint32_t c) { return set(p_.fore, c, true, [&] { repaint(true); }); }

bool Control::BackColor(std::uint32_t c) { return set(p_.back, c, true, [&] { repaint(true); }); }

bool Control::SetFont(const Font& f) {
  Font realised_font = f;
  realised_font.Size = realised(f.Size);
  // The check looks at the size asked for, while the size stored is the realised one: asking for 8
  // at 96 dpi stores 8.25.
  return set(p_.font, std::move(realised_font), f.Size > 0 && f.Size <= 2048 && !f.Name.empty(), [&] {
    // Drops the cached handle so that font_handle() looks up the new font. Nothing is deleted,
    // because the handle belongs to the shared map.
    font_ = nullptr;
    if (hwnd_) {
      SendMessageA(hwnd_, WM_SETFONT, reinterpret_cast<WPARAM>(font_handle()), TRUE);
      repaint(true);
    }
  });
}

bool Control::FontName(std::string name) { return set_font_field(&Font::Name, std::move(name)); }
bool Control::FontSize(double points) { return set_font_field(&Font::Size, points); }
bool Control::FontBold(bool b) { return set_font_field(&Font::Bold, b); }
bool Control::FontItalic(bool b) { return set_font_field(&Font::Italic, b); }
bool Control::FontUnderline(bool b) { return set_font_field(&Font::Underline, b); }

// Controls of the same font share one handle, kept as long as the program runs: labels drawn one
// after another onto one surface then need the font selected once, not once each.
HFONT Control::font_handle() {
  if (!font_) {
    double dpi = 1440.0 / TwipsPerPixel();
    // A negative height asks for the character height without internal leading, which is how point
    // sizes are measured: 8.25 points at 96 dpi gives -11.
    const int height = -static_cast<int>(std::lround(p_.font.Size * dpi / 72.0));
    const Font& f = p_.font;
    static std::map<std::tuple<std::string, int, bool, bool, bool>, gdi::Font> shared;
    // The key holds the pixel height, not the points, so sizes that round to the same height share
    // one font. References into a map stay valid as it grows, and an entry whose creation failed
    // is empty and is tried again.
    gdi::Font& made = shared[{f.Name, height, f.Bold, f.Italic, f.Underline}];
    if (!made)
      made.reset(CreateFontA(height, 0, 0, 0, f.Bold ? FW_BOLD : FW_NORMAL, f.Italic, f.Underline, FALSE,
                             DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                             DEFAULT_PITCH | FF_DONTCARE, f.Name.c_str()));
    font_ = made.get();
  }
  return font_;
}

bool Control::MousePointer(int pointer) { return set(p_.mouse_pointer, pointer, pointer >= 0 && pointer <= 15); }

// Position 0 brings the control to the front and 1 sends it to the back. The container's list and
// the window order must change together: the end of the list matches HWND_TOP. Removing the entry
// before inserting it keeps the control listed once.
bool Control::ZOrder(int position) {
  if (!usable() || (position != 0 && position != 1)) return false;
  if (container_) {
    auto& v = container_->children();
    v.erase(std::remove(v.begin(), v.end(), this), v.end());
    if (position == 0) v.push_back(this);
    else v.insert(v.begin(), this);
    container_->repaint();
  }
  if (hwnd_) SetWindowPos(hwnd_, position == 0 ? HWND_TOP : HWND_BOTTOM, 0, 0, 0, 0,
                          SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  if (Container* owner = surface_owner()) owner->surface_layout_changed();
  value_changed();
  return true;
}

bool Control::SetFocus() {
  if (!usable() || !hwnd_ || !p_.visible || !p_.enabled) return false;
  ::SetFocus(hwnd_);
  // Focus handlers run inside the call above and may send the focus elsewhere, so success is
  // judged by where it ended up.
  return GetFocus() == hwnd_;
}

HWND Control::hWnd() {
  touch();
  return hwnd_;
}

void Control::join_array(ControlArrayBase* array, int index) {
  array_ = array;
  index_ = index;
}

HWND Control::parent_window() const { return container_ ? container_->hwnd_ : nullptr; }

// Creates the window as a child of the container's window and ties it to this object. The
// runtime's own class receives the object through the creation parameter; a standard class gets it
// as a window property and has its procedure replaced. A null result leaves hwnd_ unchanged.
HWND Control::make_window(const char* cls, DWORD style, DWORD ex_style, const char* text) {
  detail::register_class();
  HWND parent = parent_window();
  if (!parent) return nullptr;
  static int next_id = 100;
  style |= WS_CHILD | WS_CLIPSIBLINGS | (p_.visible ? WS_VISIBLE : 0) | (p_.enabled ? 0 : WS_DISABLED);
  bool own = std::string(cls) == detail::kClass;
  HWND h = CreateWindowExA(ex_style, cls, text, style, px(p_.left), px(p_.top), px(p_.width), px(p_.height), parent,
                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(next_id++)), GetModuleHandleA(nullptr),
                           own ? this : nullptr);
  if (!h) return nullptr;
  hwnd_ = h;
  // surface_owner() needs hwnd_, so the container can be told only after the assignment above.
  if (Container* owner = surface_owner()) owner->surface_layout_changed();
  if (!own) {
    // Both properties are in place before the procedure is swapped, so the first message to reach
    // sub_proc can already find them. A non-null old_proc_ is also how message() recognises a
    // standard control.
    SetPropA(h, detail::kProp, this);
    old_proc_ = reinterpret_cast<WNDPROC>(GetWindowLongPtrA(h, GWLP_WNDPROC));
    SetPropA(h, "QfFormsOld", reinterpret_cast<HANDLE>(old_proc_));
    SetWindowLongPtrA(h, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(detail::Runtime::sub_proc));
  }
  SendMessageA(h, WM_SETFONT, reinterpret_cast<WPARAM>(font_handle()), FALSE);
  update_tooltip();
  return h;
}

void Control::create_window() {}

void Control::destroy_window() {
  if (hwnd_) {
    // Told while hwnd_ is still set, because surface_owner() returns null afterwards.
    if (Container* owner = surface_owner()) owner->surface_layout_changed();
    HWND h = hwnd_;
    DestroyWindow(h);  // WM_NCDESTROY detaches the window
    hwnd_ = nullptr;
  }
  // The font is merely forgotten, as other controls may share it, while the brush belongs to this
  // control and is freed. A button held down at this point will not be released here, so pressed_
  // starts afresh.
  font_ = nullptr;
  brush_.reset();
  pressed_ = 0;
}

// For changes that a window takes only at its creation. What is to survive must be in p_, from
// which make_window() sets place, visibility and enabled state again.
void Control::recreate() {
  if (!hwnd_) return;
  destroy_window();
  create_window();
}

// The brush stays owned by brush_, so whoever receives it must not delete it. It is kept between
// calls and made again when p_.back differs from the colour value it was made for.
HBRUSH Control::ctl_color(HDC dc) {
  SetTextColor(dc, ResolveColor(p_.fore));
  SetBkColor(dc, ResolveColor(p_.back));
  if (!brush_ || brush_color_ != p_.back) {
    brush_.reset(CreateSolidBrush(ResolveColor(p_.back)));
    brush_color_ = p_.back;
  }
  return brush_.get();
}

double Control::event_x(int px_) const { return tw(px_); }
double Control::event_y(int py) const { return tw(py); }

// Turns window messages into events. True means r holds the answer and handling ends here; false
// leaves the message to the default handling. Handlers run inside fire() and may close the
// control, hence the alive_ tests after it.
bool Control::message(UINT m, WPARAM w, LPARAM l, LRESULT& r) {
  const bool own = old_proc_ == nullptr;
  switch (m) {
    case WM_GETFONT:
      // A window of the runtime's own class answers with the font it draws in, as standard
      // controls do.
      if (!own) return false;
      r = reinterpret_cast<LRESULT>(font_handle());
      return true;
    case WM_LBUTTONDOWN: case WM_RBUTTONDOWN: case WM_MBUTTONDOWN:
    case WM_LBUTTONDBLCLK: case WM_RBUTTONDBLCLK: case WM_MBUTTONDBLCLK: {
      int b = button_of(m);
      bool dbl = m == WM_LBUTTONDBLCLK || m == WM_RBUTTONDBLCLK || m == WM_MBUTTONDBLCLK;
      pressed_ |= b;
      // With the capture, the release reaches this window even when the mouse has left it.
      // Standard controls manage their own capture.
      if (own && GetCapture() != hwnd_) SetCapture(hwnd_);
      if (dbl && clicks_from_mouse()) {
        // press, release, click, dblclick, release: the second press shows only as DblClick
        after_dblclick_ = true;
        if (b == vbLeftButton) fire(*this, DblClick{});
        return false;
      }
      after_dblclick_ = false;
      const MouseDown press{b, detail::shift_state(), event_x(GET_X_LPARAM(l)), event_y(GET_Y_LPARAM(l))};
      if (own) {
        fire(*this, press);
        return false;
      }
      // A standard control takes the focus on its own press before the program hears of it, so
      // that a handler that puts the focus elsewhere has the last word.
      r = CallWindowProcA(old_proc_, hwnd_, m, w, l);
      fire(*this, press);
      return true;
    }
    case WM_LBUTTONUP: case WM_RBUTTONUP: case WM_MBUTTONUP: {
      int b = button_of(m);
      // Read before the capture is released, since ReleaseCapture sends WM_CAPTURECHANGED at once
      // and that case may clear pressed_.
      bool was = (pressed_ & b) != 0;
      pressed_ &= ~b;
      if (own && pressed_ == 0 && GetCapture() == hwnd_) ReleaseCapture();
      int x = GET_X_LPARAM(l), y = GET_Y_LPARAM(l);
      fire(*this, MouseUp{b, detail::shift_state(), event_x(x), event_y(y)});
      if (b == vbLeftButton) {
        RECT rc{};
        if (hwnd_) GetClientRect(hwnd_, &rc);
        POINT pt{x, y};
        // A click needs a press that began here, a release inside the client area, and no double
        // click just before. The MouseUp handler has already run, so alive_ is tested again. With
        // no window rc is empty and contains no point.
        if (was && clicks_from_mouse() && !after_dblclick_ && alive_ && PtInRect(&rc, pt)) fire(*this, Click{});
        after_dblclick_ = false;
      }
      return false;
    }
    case WM_MOUSEMOVE: {
      int x = GET_X_LPARAM(l), y = GET_Y_LPARAM(l);
      if (x == last_x_ && y == last_y_) return false;  // no position change, no event
      last_x_ = x;
      last_y_ = y;
      int buttons = ((w & MK_LBUTTON) ? vbLeftButton : 0) | ((w & MK_RBUTTON) ? vbRightButton : 0) |
                    ((w & MK_MBUTTON) ? vbMiddleButton : 0);
      fire(*this, MouseMove{buttons, detail::shift_state(), event_x(x), event_y(y)});
      return false;
    }
    case WM_CAPTURECHANGED:
      if (reinterpret_cast<HWND>(l) != hwnd_) pressed_ = 0;  // e.g. a system move took the release
      return false;
    case WM_WINDOWPOSCHANGED: {
      // A child moved by the system (dragged by its caption): take the window's place; a place we
      // gave it ourselves keeps its exact twips.
      const auto* pos = reinterpret_cast<const WINDOWPOS*>(l);
      if (container_ && pos && !(pos->flags & SWP_NOMOVE) && (px(p_.left) != pos->x || px(p_.top) != pos->y)) {
        // Each axis is taken over only if its pixel differs. At 15 twips per pixel a left of 100
        // lies between pixels 6 and 7, and reading it back would turn it into 90 or 105.
        if (px(p_.left) != pos->x) p_.left = tw(pos->x);
        if (px(p_.top) != pos->y) p_.top = tw(pos->y);
        value_changed();
      }
      return false;
    }
    case WM_KEYDOWN:
    case WM_KEYUP: {
      Event e = m == WM_KEYDOWN ? Event(KeyDown{static_cast<int>(w), detail::shift_state()})
                                : Event(KeyUp{static_cast<int>(w), detail::shift_state()});
      // The returned event carries what the handler made of the key code; a zeroed key is
      // swallowed and does not reach the window.
      e = fire(*this, e);
      if (detail::key_zeroed(e)) {
        r = 0;
        return true;
      }
      return false;
    }
    case WM_CHAR: {
      int key = static_cast<int>(w & 0xFF);
      Event e = fire(*this, KeyPress{key});
      int now = std::get<KeyPress>(e).KeyAscii;
      if (now == 0 || !alive_) {
        r = 0;
        return true;
      }
      if (now != key) {
        // The replaced character goes straight to the window's original handling, not through this
        // method again, which would fire a second KeyPress.
        r = own ? DefWindowProcA(hwnd_, m, static_cast<WPARAM>(now), l)
                : CallWindowProcA(old_proc_, hwnd_, m, static_cast<WPARAM>(now), l);
        return true;
      }
      return false;
    }
    case WM_SETFOCUS:
      fire(*this, GotFocus{});
      return false;
    case WM_KILLFOCUS:
      fire(*this, LostFocus{});
      return false;
    case WM_SETCURSOR: {
      // Outside the client area the system chooses the cursor, such as the sizing arrows on a
      // border.
      if (LOWORD(l) != HTCLIENT) return false;
      // The first non-zero pointer wins, in the order screen, form, control. If all three are zero
      // the window's default cursor stays.
      int pointer = Screen().MousePointer;
      if (!pointer && form_) pointer = form_->props().mouse_pointer;
      if (!pointer) pointer = p_.mouse_pointer;
      if (!pointer) return false;
      SetCursor(detail::cursor_of(pointer));
      r = TRUE;
      return true;
    }
    case WM_MOUSEWHEEL:
      // The form must not forward to itself, or the message would go round without end.
      if (form_ && static_cast<void*>(form_) != static_cast<void*>(this) && form_->window()) {
        r = SendMessageA(form_->window(), m, w, l);
        return true;
      }
      return false;
    default:
      return false;
  }
}

}  // namespace forms
