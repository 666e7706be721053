/*
 * Implements forms and controls on top of Win32 windows. Property values live in p_, with
 * positions and sizes in twips, whether or not a window exists; Form::Load() creates the windows
 * from them and Form::Unload() destroys the windows and restores the design values. A message
 * enters own_proc or sub_proc, passes through run_message() to the control's message(), and
 * becomes an event that fire() hands to the handlers. Child notifications arrive at the parent
 * container, which passes them back to the child's notify(), notified() or scrolled(). The tables
 * at the top (loaded forms, timers, modal hooks, waiting arrays) are shared by the whole file and
 * have no locking.
 */
#include "forms.h"

#include <commctrl.h>
#include <windowsx.h>

#include <algorithm>
#include <exception>
#include <set>
#include <typeindex>

#include "globals.h"

namespace forms {

namespace {

// make_window() compares the class name with this one to tell windows of our own class from system
// controls, which need subclassing.
const char kClass[] = "QfFormsWindow";
// Name of the window property that holds the Control* of a window; control_of() reads it.
const char kProp[] = "QfFormsControl";

// The static sits inside a function so that it exists on first use, whatever the order in which
// other static objects are built. The same holds for the tables below.
std::function<void(const std::string&)>& error_sink() {
  static std::function<void(const std::string&)> sink;
  return sink;
}

// Reports an exception that was stopped at a window procedure or an event. It runs inside catch
// blocks, so a sink that throws would send a new exception out through the window procedure.
void report(const std::string& what) {
  if (error_sink()) {
    error_sink()(what);
  } else {
    OutputDebugStringA(("forms: " + what + "\n").c_str());
  }
}

int depth = 0;  // window procedures and fired events now running
// Arrays that hold retired elements which cannot be destroyed until depth is back to 0.
// defer_burial() enters an array once, and the array's destructor takes it out.
std::vector<ControlArrayBase*>& burials() {
  static std::vector<ControlArrayBase*> v;
  return v;
}

// Counts running procedures and events; the outermost one to finish destroys what was unloaded
// inside an event.
struct Running {
  Running() { ++depth; }
  ~Running() {
    // The list is moved out before bury() runs, so whatever is queued while elements are being
    // destroyed goes into a fresh list and does not disturb this loop.
    if (--depth == 0 && !burials().empty()) {
      auto list = std::move(burials());
      burials().clear();
      for (auto* a : list) a->bury();
    }
  }
};

// Loaded forms in the order of loading. Load() appends, Unload() and the destructor remove, and
// run_modal() walks the list to disable the other forms.
std::vector<Form*>& loaded_forms() {
  static std::vector<Form*> v;
  return v;
}

// Keyed by the exact class of the form: the lookups use typeid(*this), so a hook set for a base
// class is not found for a form derived from it.
std::map<std::type_index, std::function<void(Form&)>>& modal_hooks() {
  static std::map<std::type_index, std::function<void(Form&)>> m;
  return m;
}

// A thread timer's callback gets no object, just the timer id, so this table leads timer_proc()
// back to the Timer.
std::map<UINT_PTR, Timer*>& timers() {
  static std::map<UINT_PTR, Timer*> m;
  return m;
}

// Rounds to the nearest pixel, so going to pixels and back can change a value: at 15 twips per
// pixel 4807 twips become 320 pixels, and tw(320) is 4800. Form::message() compares in pixels for
// that reason.
int px(double twips) { return static_cast<int>(std::lround(twips / TwipsPerPixel())); }
double tw(int pixels) { return pixels * TwipsPerPixel(); }

// GetKeyState gives a negative value while a key is down. It tells the state that belongs to the
// message being handled, which may lag behind the keyboard itself.
int shift_state() {
  return (GetKeyState(VK_SHIFT) < 0 ? vbShiftMask : 0) | (GetKeyState(VK_CONTROL) < 0 ? vbCtrlMask : 0) |
         (GetKeyState(VK_MENU) < 0 ? vbAltMask : 0);
}

// Pointer values without a case, 0 among them, give the arrow. Loaded with a null instance, these
// are shared system cursors, so the caller must not destroy them.
HCURSOR cursor_of(int pointer) {
  const char* id = IDC_ARROW;
  switch (pointer) {
    case vbCrosshair: id = IDC_CROSS; break;
    case vbIbeam: id = IDC_IBEAM; break;
    case vbSizeAll: id = IDC_SIZEALL; break;
    case vbSizeNESW: id = IDC_SIZENESW; break;
    case vbSizeNS: id = IDC_SIZENS; break;
    case vbSizeNWSE: id = IDC_SIZENWSE; break;
    case vbSizeWE: id = IDC_SIZEWE; break;
    case vbHourglass: id = IDC_WAIT; break;
    case 12: id = IDC_NO; break;
    case 13: id = IDC_APPSTARTING; break;
    default: break;
  }
  return LoadCursorA(nullptr, id);
}

// Gives null for a null handle and for a window without our property, so callers can pass handles
// straight from a message.
Control* control_of(HWND h) { return h ? static_cast<Control*>(GetPropA(h, kProp)) : nullptr; }

// Shared by both window procedures. Exceptions stop here because they must not travel through the
// system code that called the procedure; handled then stays false and the message gets its default
// treatment.
LRESULT run_message(Control* c, HWND h, UINT m, WPARAM w, LPARAM l, bool& handled) {
  LRESULT r = 0;
  handled = false;
  // A control that has been detached or has moved on to another window must not act on messages of
  // this one.
  if (!c || c->window() != h) return 0;
  try {
    handled = c->message(m, w, l, r);
  } catch (const std::exception& e) {
    report(std::string("window procedure: ") + e.what());
  } catch (...) {
    report("window procedure: unknown exception");
  }
  return r;
}

LRESULT CALLBACK own_proc(HWND h, UINT m, WPARAM w, LPARAM l) {
  Running running;
  if (m == WM_NCCREATE) {
    // The creation data is a void pointer, so the code that creates the window has to pass a
    // Control*, not a pointer to a derived class. WM_NCCREATE comes early, so the control already
    // knows its window for the messages that follow during creation, such as WM_SIZE.
    auto* c = static_cast<Control*>(reinterpret_cast<CREATESTRUCTA*>(l)->lpCreateParams);
    if (c) {
      SetPropA(h, kProp, c);
      c->attach_window(h);
    }
  }
  Control* c = control_of(h);
  bool handled = false;
  LRESULT r = run_message(c, h, m, w, l, handled);
  // WM_NCDESTROY is the last message of a window. The control sees it first; then the property
  // goes and hwnd_ is cleared, unless the control already belongs to another window.
  if (m == WM_NCDESTROY) {
    RemovePropA(h, kProp);
    if (c && c->window() == h) c->attach_window(nullptr);
  }
  return handled ? r : DefWindowProcA(h, m, w, l);
}

// Window procedure put in front of system controls such as EDIT and BUTTON. The control sees the
// message first, and what it leaves unhandled goes on to the class's own procedure.
LRESULT CALLBACK sub_proc(HWND h, UINT m, WPARAM w, LPARAM l) {
  Running running;
  Control* c = control_of(h);
  // The old procedure is read from a window property, not from the control, so messages still
  // reach it when the control is no longer attached.
  WNDPROC old = reinterpret_cast<WNDPROC>(GetPropA(h, "QfFormsOld"));
  bool handled = false;
  LRESULT r = run_message(c, h, m, w, l, handled);
  if (m == WM_NCDESTROY) {
    // The old procedure is put back before the properties go, so nothing can enter sub_proc
    // without them. The local copy in old still gets this last message below.
    SetWindowLongPtrA(h, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(old));
    RemovePropA(h, kProp);
    RemovePropA(h, "QfFormsOld");
    if (c && c->window() == h) c->attach_window(nullptr);
  }
  if (handled) return r;
  return old ? CallWindowProcA(old, h, m, w, l) : DefWindowProcA(h, m, w, l);
}

// The edit field inside a combo box that takes typed text: typed keys are the combo box's (its
// KeyDown and KeyPress, which may change or swallow them), as the user sees one control.
LRESULT CALLBACK combo_edit_proc(HWND h, UINT m, WPARAM w, LPARAM l) {
  Running running;
  auto* combo = static_cast<Control*>(GetPropA(h, "QfFormsCombo"));
  WNDPROC old = reinterpret_cast<WNDPROC>(GetPropA(h, "QfFormsComboOld"));
  if (m == WM_NCDESTROY) {
    SetWindowLongPtrA(h, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(old));
    RemovePropA(h, "QfFormsCombo");
    RemovePropA(h, "QfFormsComboOld");
  } else if (combo && combo->alive() && (m == WM_CHAR || m == WM_KEYDOWN)) {
    // WM_CHAR carries an ANSI character code, of which the low byte is used; WM_KEYDOWN carries a
    // virtual key code and is taken whole.
    const int key = m == WM_CHAR ? static_cast<int>(w & 0xFF) : static_cast<int>(w);
    Event e = m == WM_CHAR ? fire(*combo, KeyPress{key}) : fire(*combo, KeyDown{key, shift_state()});
    const int now = m == WM_CHAR ? std::get<KeyPress>(e).KeyAscii : std::get<KeyDown>(e).KeyCode;
    // A handler may have closed the form, and the field with it.
    if (now == 0 || !IsWindow(h)) return 0;
    // The edit field gets the code the handler left behind: if KeyPress turns 97 into 65, the
    // field receives "A" instead of "a".
    w = static_cast<WPARAM>(now);
  }
  return old ? CallWindowProcA(old, h, m, w, l) : DefWindowProcA(h, m, w, l);
}

void register_class() {
  // The lambda runs once, on the first call, so every function that creates a window can call this
  // without a check.
  static bool done = [] {
    // The progress bar and the tooltip window use common control classes, which have to be
    // initialised before such a window is created.
    INITCOMMONCONTROLSEX icc{sizeof icc, ICC_WIN95_CLASSES | ICC_PROGRESS_CLASS | ICC_BAR_CLASSES};
    InitCommonControlsEx(&icc);
    WNDCLASSA wc{};
    // Without CS_DBLCLKS the window would get no double-click messages. CS_OWNDC gives each window
    // one DC for its lifetime, which is why draw_dc() can hand it out without a release, and why
    // settings made on it last until they are changed back.
    wc.style = CS_DBLCLKS | CS_OWNDC;
    wc.lpfnWndProc = own_proc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.lpszClassName = kClass;
    return RegisterClassA(&wc) != 0;
  }();
  (void)done;
}

// Owner of the forms that stay off the taskbar.
HWND hidden_owner() {
  static HWND h = nullptr;
  // Made on first use and again if the window has gone. It gets no creation data, so own_proc
  // finds no control for it and default handling applies; without WS_VISIBLE it does not show.
  if (!h || !IsWindow(h)) {
    register_class();
    h = CreateWindowExA(0, kClass, "", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
  }
  return h;
}

// Whatever is not a right or middle button message counts as left, so call it with mouse button
// messages alone.
int button_of(UINT m) {
  switch (m) {
    case WM_RBUTTONDOWN: case WM_RBUTTONUP: case WM_RBUTTONDBLCLK: return vbRightButton;
    case WM_MBUTTONDOWN: case WM_MBUTTONUP: case WM_MBUTTONDBLCLK: return vbMiddleButton;
    default: return vbLeftButton;
  }
}

// A handler swallows a key by setting its code to 0. This tells whether the event is an E whose
// code is now 0; other event types give false.
template <class E>
bool zeroed_key(const Event& e) {
  if (auto* k = std::get_if<E>(&e)) {
    if constexpr (std::is_same_v<E, KeyPress>) return k->KeyAscii == 0;
    else return k->KeyCode == 0;
  }
  return false;
}

bool key_zeroed(const Event& e) {
  return zeroed_key<KeyDown>(e) || zeroed_key<KeyUp>(e) || zeroed_key<KeyPress>(e);
}

bool is_key(const Event& e) {
  return std::holds_alternative<KeyDown>(e) || std::holds_alternative<KeyUp>(e) || std::holds_alternative<KeyPress>(e);
}

// An empty std::function would throw when called, so an event without a handler is skipped here.
// The event's fields stay lvalues through the forwarding, so a handler that takes a key code by
// reference changes the event itself.
template <class F, class... A>
void call(const F& f, A&&... a) {
  if (f) f(std::forward<A>(a)...);
}

// Picks the handler that matches the type held in the variant. An array element uses the handlers
// of its array, with its index as the first argument, and its own handlers in c.on are not
// consulted. A type without a branch here would be dropped silently, so a new event type needs a
// line in both lists.
void run_handlers(Control& c, Event& e) {
  if (c.array_) {
    IndexedEvents& h = c.array_->on;
    int i = c.Index();
    std::visit(
        [&](auto& ev) {
          using T = std::decay_t<decltype(ev)>;
          if constexpr (std::is_same_v<T, MouseDown>) call(h.MouseDown, i, ev.Button, ev.Shift, ev.X, ev.Y);
          else if constexpr (std::is_same_v<T, MouseMove>) call(h.MouseMove, i, ev.Button, ev.Shift, ev.X, ev.Y);
          else if constexpr (std::is_same_v<T, MouseUp>) call(h.MouseUp, i, ev.Button, ev.Shift, ev.X, ev.Y);
          else if constexpr (std::is_same_v<T, Click>) call(h.Click, i);
          else if constexpr (std::is_same_v<T, DblClick>) call(h.DblClick, i);
          else if constexpr (std::is_same_v<T, Change>) call(h.Change, i);
          else if constexpr (std::is_same_v<T, Scroll>) call(h.Scroll, i);
          else if constexpr (std::is_same_v<T, KeyDown>) call(h.KeyDown, i, ev.KeyCode, ev.Shift);
          else if constexpr (std::is_same_v<T, KeyUp>) call(h.KeyUp, i, ev.KeyCode, ev.Shift);
          else if constexpr (std::is_same_v<T, KeyPress>) call(h.KeyPress, i, ev.KeyAscii);
          else if constexpr (std::is_same_v<T, GotFocus>) call(h.GotFocus, i);
          else if constexpr (std::is_same_v<T, LostFocus>) call(h.LostFocus, i);
          else if constexpr (std::is_same_v<T, TimerTick>) call(h.Timer, i);
          else if constexpr (std::is_same_v<T, RowColChange>) call(h.RowColChange, i, ev.LastRow, ev.LastCol);
          else if constexpr (std::is_same_v<T, HeadClick>) call(h.HeadClick, i, ev.ColIndex);
          else if constexpr (std::is_same_v<T, CloseUp>) call(h.CloseUp, i);
        },
        e);
    return;
  }
  Events& h = c.on;
  std::visit(
      [&](auto& ev) {
        using T = std::decay_t<decltype(ev)>;
        if constexpr (std::is_same_v<T, MouseDown>) call(h.MouseDown, ev.Button, ev.Shift, ev.X, ev.Y);
        else if constexpr (std::is_same_v<T, MouseMove>) call(h.MouseMove, ev.Button, ev.Shift, ev.X, ev.Y);
        else if constexpr (std::is_same_v<T, MouseUp>) call(h.MouseUp, ev.Button, ev.Shift, ev.X, ev.Y);
        else if constexpr (std::is_same_v<T, Click>) call(h.Click);
        else if constexpr (std::is_same_v<T, DblClick>) call(h.DblClick);
        else if constexpr (std::is_same_v<T, Change>) call(h.Change);
        else if constexpr (std::is_same_v<T, Scroll>) call(h.Scroll);
        else if constexpr (std::is_same_v<T, KeyDown>) call(h.KeyDown, ev.KeyCode, ev.Shift);
        else if constexpr (std::is_same_v<T, KeyUp>) call(h.KeyUp, ev.KeyCode, ev.Shift);
        else if constexpr (std::is_same_v<T, KeyPress>) call(h.KeyPress, ev.KeyAscii);
        else if constexpr (std::is_same_v<T, GotFocus>) call(h.GotFocus);
        else if constexpr (std::is_same_v<T, LostFocus>) call(h.LostFocus);
        else if constexpr (std::is_same_v<T, TimerTick>) call(h.Timer);
        else if constexpr (std::is_same_v<T, RowColChange>) call(h.RowColChange, ev.LastRow, ev.LastCol);
        else if constexpr (std::is_same_v<T, HeadClick>) call(h.HeadClick, ev.ColIndex);
        else if constexpr (std::is_same_v<T, CloseUp>) call(h.CloseUp);
      },
      e);
}

// Runs the handlers of one control. A killed control gets nothing. Exceptions are reported and
// stopped here, which also makes sure that in_event_ is counted down again; it is a counter
// because a handler can cause further events on the same control.
void deliver(Control& c, Event& e) {
  if (!c.alive()) return;
  ++c.in_event_;
  try {
    run_handlers(c, e);
  } catch (const std::exception& ex) {
    report(std::string("event handler: ") + ex.what());
  } catch (...) {
    report("event handler: unknown exception");
  }
  --c.in_event_;
}

// Like deliver(), but for the form's own virtual events and the modal hook: a failure in
// Form_Load, for instance, is reported and the caller carries on.
template <class F>
void guarded(F&& f) {
  try {
    f();
  } catch (const std::exception& ex) {
    report(std::string("form event: ") + ex.what());
  } catch (...) {
    report("form event: unknown exception");
  }
}

}  // namespace

// An empty function switches back to the debugger output in report().
void set_error_sink(std::function<void(const std::string&)> sink) { error_sink() = std::move(sink); }

// True inside a window procedure as well, even when no event handler is running, since both are
// counted in depth.
bool event_running() { return depth > 0; }

// Several elements of one array can be retired during the same event; the array is still queued
// once, so bury() is called once for it.
void defer_burial(ControlArrayBase* array) {
  if (std::find(burials().begin(), burials().end(), array) == burials().end()) burials().push_back(array);
}

// Takes the array off the waiting list, so that the outermost Running does not call bury() on an
// object that is gone.
ControlArrayBase::~ControlArrayBase() {
  auto& b = burials();
  b.erase(std::remove(b.begin(), b.end(), this), b.end());
}

// Takes an element out of use. With no procedure or event running, the element is destroyed when
// this function returns. Otherwise code further up the stack may still be using it, so it is
// hidden and kept in graveyard_ until depth falls to 0.
void ControlArrayBase::retire(std::unique_ptr<Control> element) {
  element->kill();
  if (depth > 0) {
    element->hide_window();
    graveyard_.push_back(std::move(element));
    defer_burial(this);
  }
}

// Sends an event to its handlers and returns it with their changes, which is how callers learn of
// an altered or zeroed key. With KeyPreview the form sees a key before the control does: both work
// on the same event, so the control gets the form's changes, or nothing at all if the form set the
// code to 0.
Event fire(Control& c, Event e) {
  Running running;
  // For an event of the form itself f equals &c, and the test below keeps the form from getting
  // its own key twice.
  Form* f = c.GetForm();
  if (is_key(e) && f && f != &c && f->KeyPreview()) {
    deliver(*f, e);
    if (key_zeroed(e)) return e;
  }
  deliver(c, e);
  return e;
}

COLORREF ResolveColor(std::uint32_t color) {
  // With the top bit set the low byte is a system colour index: 0x8000000F asks for index 15, the
  // button face. Otherwise the low 24 bits are the colour itself.
  if (color & 0x80000000u) return GetSysColor(static_cast<int>(color & 0xFF));
  return color & 0x00FFFFFFu;
}

// Returns a copy, so a caller can load or unload forms while going through it.
std::vector<Form*> Forms() { return loaded_forms(); }

// An empty run removes the hook. run_modal() looks the hook up when a form of this class is shown
// modally.
void set_modal_hook(const std::type_info& form_class, std::function<void(Form&)> run) {
  if (run) {
    modal_hooks()[std::type_index(form_class)] = std::move(run);
  } else {
    modal_hooks().erase(std::type_index(form_class));
  }
}

// ---------------------------------------------------------------------------------------------
// Control

Control::Control(Form* form, Container* container) : form_(form), container_(container) {
  // A form passes null here and sets form_ to itself afterwards, so it does not end up in its own
  // list of controls.
  if (form_ && static_cast<void*>(form_) != static_cast<void*>(this)) form_->register_control(this);
  // Containers list their children from back to front, so a new control starts in front.
  if (container_) container_->children().push_back(this);
}

// Leaves the lists of the container and the form, so both must still exist: children have to be
// destroyed before them. A form has form_ pointing to itself, and the test below keeps it from
// calling into its own derived part, which is already gone at this point.
Control::~Control() {
  Control::destroy_window();
  if (container_) {
    auto& v = container_->children();
    v.erase(std::remove(v.begin(), v.end(), this), v.end());
  }
  if (form_ && static_cast<void*>(form_) != static_cast<void*>(this)) form_->unregister_control(this);
}

// Loads the form on the first use of one of its controls, if auto_load_ is set. Without the
// loading_ test, code in Form_Load that uses a control would start the loading again.
void Control::touch() const {
  if (form_ && form_->auto_load_ && !form_->Loaded() && !form_->loading_) form_->Load();
}

// Test made at the start of most setters: false for a killed control or one without a form. It can
// load the form, so Form_Load may run before the setter stores its value.
bool Control::usable() const {
  touch();
  return alive_ && form_ != nullptr;
}

// These four turn values in the container's scale into the twips kept in p_. Without a container,
// as for a form, the values are taken as twips already.
double Control::pos_x(double v) const { return container_ ? container_->ToTwipsX(v) : v; }
double Control::pos_y(double v) const { return container_ ? container_->ToTwipsY(v) : v; }
double Control::size_w(double v) const {
  return container_ ? container_->props().scale.WToTwips(v, container_->client_w()) : v;
}
double Control::size_h(double v) const {
  return container_ ? container_->props().scale.HToTwips(v, container_->client_h()) : v;
}

// The stored twips are converted on each read, so after a change of the container's scale the
// control stays where it is but reports other numbers.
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

// The setters for place and size share Move(), so checks and window updates are in one place. The
// coordinate that is not being set is read back in the container's scale and converted again.
bool Control::Left(double v) { return Move(v, Top()); }
bool Control::Top(double v) { return Move(Left(), v); }
bool Control::Width(double v) { return Move(Left(), Top(), v); }
bool Control::Height(double v) { return Move(Left(), Top(), std::nullopt, v); }

// The checks come first, so a false result leaves the place untouched. A width or height that is
// not given keeps its stored twips.
bool Control::Move(double left, double top, std::optional<double> width, std::optional<double> height) {
  if (!usable()) return false;
  if ((width && *width < 0) || (height && *height < 0)) return false;
  p_.left = pos_x(left);
  p_.top = pos_y(top);
  if (width) p_.width = size_w(*width);
  if (height) p_.height = size_h(*height);
  place();
  return true;
}

// Without a window there is nothing to do: make_window() uses the values in p_ when the window is
// created.
void Control::place() {
  if (!hwnd_) return;
  SetWindowPos(hwnd_, nullptr, px(p_.left), px(p_.top), px(p_.width), px(p_.height),
               SWP_NOZORDER | SWP_NOACTIVATE);
}

bool Control::Visible(bool v) {
  if (!usable()) return false;
  p_.visible = v;
  // SW_SHOWNA shows the window without activating it, so making a control visible does not move
  // the focus.
  if (hwnd_) ShowWindow(hwnd_, v ? SW_SHOWNA : SW_HIDE);
  return true;
}

bool Control::Enabled(bool v) {
  if (!usable()) return false;
  p_.enabled = v;
  if (hwnd_) EnableWindow(hwnd_, v);
  return true;
}

bool Control::ToolTipText(std::string text) {
  if (!usable()) return false;
  p_.tooltip = std::move(text);
  update_tooltip();
  return true;
}

// Before the window exists this does nothing; make_window() calls it again, so a text set earlier
// still takes effect.
void Control::update_tooltip() {
  if (form_ && hwnd_) form_->tooltip(*this);
}

bool Control::ForeColor(std::uint32_t c) {
  if (!usable()) return false;
  p_.fore = c;
  if (hwnd_) InvalidateRect(hwnd_, nullptr, TRUE);
  return true;
}

bool Control::BackColor(std::uint32_t c) {
  if (!usable()) return false;
  p_.back = c;
  if (hwnd_) InvalidateRect(hwnd_, nullptr, TRUE);
  return true;
}

namespace {
// The size a font of `points` really gets on the screen (8 -> 8.25 at 96 dpi).
double realised(double points) {
  // A twip is 1/1440 inch, so 15 twips per pixel mean 96 dpi. There 8 points are 10.67 pixels,
  // rounded to 11, and 11 * 72 / 96 gives 8.25.
  double dpi = 1440.0 / TwipsPerPixel();
  long h = std::lround(points * dpi / 72.0);
  return h * 72.0 / dpi;
}
}  // namespace

// Rejects an empty name and sizes outside 0 to 2048 points. The size is stored as the screen
// renders it, so setting 8 reads back as 8.25 at 96 dpi. Clearing font_ makes font_handle() build
// the new font, which the window then receives.
bool Control::SetFont(const Font& f) {
  if (!usable() || f.Size <= 0 || f.Size > 2048 || f.Name.empty()) return false;
  p_.font = f;
  p_.font.Size = realised(f.Size);
  if (font_) {
    DeleteObject(font_);
    font_ = nullptr;
  }
  if (hwnd_) {
    SendMessageA(hwnd_, WM_SETFONT, reinterpret_cast<WPARAM>(font_handle()), TRUE);
    InvalidateRect(hwnd_, nullptr, TRUE);
  }
  return true;
}

// This and the setters below change one field of a copy and leave checking and rebuilding to
// SetFont(). The stored size does not drift on the way: 8.25 points are 11 pixels at 96 dpi, which
// is 8.25 points again.
bool Control::FontName(std::string name) {
  Font f = p_.font;
  f.Name = std::move(name);
  return SetFont(f);
}
bool Control::FontSize(double points) {
  Font f = p_.font;
  f.Size = points;
  return SetFont(f);
}
bool Control::FontBold(bool b) {
  Font f = p_.font;
  f.Bold = b;
  return SetFont(f);
}
bool Control::FontItalic(bool b) {
  Font f = p_.font;
  f.Italic = b;
  return SetFont(f);
}
bool Control::FontUnderline(bool b) {
  Font f = p_.font;
  f.Underline = b;
  return SetFont(f);
}

// Creates the font on first use and keeps it; the control owns the handle and frees it in
// SetFont() and destroy_window(), so callers must not delete it. The negative height asks for the
// height of the characters instead of the line cell: 8.25 points at 96 dpi give -11.
HFONT Control::font_handle() {
  if (!font_) {
    double dpi = 1440.0 / TwipsPerPixel();
    font_ = CreateFontA(-static_cast<int>(std::lround(p_.font.Size * dpi / 72.0)), 0, 0, 0,
                        p_.font.Bold ? FW_BOLD : FW_NORMAL, p_.font.Italic, p_.font.Underline, FALSE,
                        DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                        DEFAULT_PITCH | FF_DONTCARE, p_.font.Name.c_str());
  }
  return font_;
}

// Stores the value; it shows with the next WM_SETCURSOR, when the mouse moves over the control.
bool Control::MousePointer(int pointer) {
  if (!usable() || pointer < 0 || pointer > 15) return false;
  p_.mouse_pointer = pointer;
  return true;
}

// Position 0 is the front and 1 the back. children() runs from back to front, so the front is the
// end of the vector. The container is repainted as well, because Line controls have no window and
// are drawn in the order of that list.
bool Control::ZOrder(int position) {
  if (!usable() || (position != 0 && position != 1)) return false;
  if (container_) {
    auto& v = container_->children();
    v.erase(std::remove(v.begin(), v.end(), this), v.end());
    if (position == 0) v.push_back(this);
    else v.insert(v.begin(), this);
    if (container_->hwnd_) InvalidateRect(container_->hwnd_, nullptr, FALSE);
  }
  if (hwnd_) SetWindowPos(hwnd_, position == 0 ? HWND_TOP : HWND_BOTTOM, 0, 0, 0, 0,
                          SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  return true;
}

// A window that is missing, hidden or disabled cannot take the focus. The result is read back with
// GetFocus, since GotFocus and LostFocus handlers run inside the call and may move the focus
// elsewhere.
bool Control::SetFocus() {
  if (!usable() || !hwnd_ || !p_.visible || !p_.enabled) return false;
  ::SetFocus(hwnd_);
  return GetFocus() == hwnd_;
}

// Loads the form if needed, so the handle can exist on the first call; it is null for a control
// without a window.
HWND Control::hWnd() {
  touch();
  return hwnd_;
}

// From here on run_handlers() uses the handlers of the array and passes this index to them.
void Control::join_array(ControlArrayBase* array, int index) {
  array_ = array;
  index_ = index;
}

HWND Control::parent_window() const { return container_ ? container_->hwnd_ : nullptr; }

// Creates the window from the values in p_ and connects it to this object. Gives null when the
// container has no window yet, so a container has to create its own window before those of its
// children.
HWND Control::make_window(const char* cls, DWORD style, DWORD ex_style, const char* text) {
  register_class();
  HWND parent = parent_window();
  if (!parent) return nullptr;
  static int next_id = 100;
  style |= WS_CHILD | WS_CLIPSIBLINGS | (p_.visible ? WS_VISIBLE : 0) | (p_.enabled ? 0 : WS_DISABLED);
  // Windows of our own class get the object as creation data and are attached by own_proc during
  // creation. A system control knows nothing of that and is subclassed after it has been created.
  bool own = std::string(cls) == kClass;
  HWND h = CreateWindowExA(ex_style, cls, text, style, px(p_.left), px(p_.top), px(p_.width), px(p_.height), parent,
                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(next_id++)), GetModuleHandleA(nullptr),
                           own ? this : nullptr);
  if (!h) return nullptr;
  hwnd_ = h;
  if (!own) {
    SetPropA(h, kProp, this);
    // Besides being the procedure to call, a non-null old_proc_ tells message() that it is dealing
    // with a system control. The properties are set before sub_proc is installed because sub_proc
    // reads them from its first message on.
    old_proc_ = reinterpret_cast<WNDPROC>(GetWindowLongPtrA(h, GWLP_WNDPROC));
    SetPropA(h, "QfFormsOld", reinterpret_cast<HANDLE>(old_proc_));
    SetWindowLongPtrA(h, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(sub_proc));
  }
  SendMessageA(h, WM_SETFONT, reinterpret_cast<WPARAM>(font_handle()), FALSE);
  update_tooltip();
  return h;
}

void Control::create_window() {}

// Frees the window and the GDI objects and leaves p_ alone, so create_window() can build the same
// control again. The font and the brush go after the window, which uses them up to its end.
void Control::destroy_window() {
  if (hwnd_) {
    HWND h = hwnd_;
    DestroyWindow(h);  // WM_NCDESTROY detaches the window
    hwnd_ = nullptr;
  }
  if (font_) {
    DeleteObject(font_);
    font_ = nullptr;
  }
  if (brush_) {
    DeleteObject(brush_);
    brush_ = nullptr;
  }
  pressed_ = 0;
}

// For properties that become window styles fixed at creation. The new window is built from p_, so
// whatever was held by the old window alone is lost. With no window yet, the new value simply
// waits in p_.
void Control::recreate() {
  if (!hwnd_) return;
  destroy_window();
  create_window();
}

// Called while the parent handles a WM_CTLCOLOR message. The system paints with the returned brush
// after this call, so the control keeps it and replaces it once the back colour has changed.
HBRUSH Control::ctl_color(HDC dc) {
  SetTextColor(dc, ResolveColor(p_.fore));
  SetBkColor(dc, ResolveColor(p_.back));
  if (!brush_ || brush_color_ != p_.back) {
    if (brush_) DeleteObject(brush_);
    brush_ = CreateSolidBrush(ResolveColor(p_.back));
    brush_color_ = p_.back;
  }
  return brush_;
}

// A plain control reports mouse positions in twips; Container overrides this to report them in its
// own scale.
double Control::event_x(int px_) const { return tw(px_); }
double Control::event_y(int py) const { return tw(py); }

// Turns window messages into events. True means the message is finished and r is its result; false
// passes it on to the system control or the default procedure, which is why mouse messages return
// false after their event has fired.
bool Control::message(UINT m, WPARAM w, LPARAM l, LRESULT& r) {
  const bool own = old_proc_ == nullptr;
  switch (m) {
    case WM_LBUTTONDOWN: case WM_RBUTTONDOWN: case WM_MBUTTONDOWN:
    case WM_LBUTTONDBLCLK: case WM_RBUTTONDBLCLK: case WM_MBUTTONDBLCLK: {
      int b = button_of(m);
      bool dbl = m == WM_LBUTTONDBLCLK || m == WM_RBUTTONDBLCLK || m == WM_MBUTTONDBLCLK;
      // pressed_ holds one bit for each button that is down, so the release can tell whether the
      // press began on this control.
      pressed_ |= b;
      // Capturing the mouse brings the release here even when it happens outside the window. This
      // is done for windows of our own class alone; system controls manage the capture themselves.
      if (own && GetCapture() != hwnd_) SetCapture(hwnd_);
      if (dbl && clicks_from_mouse()) {
        // press, release, click, dblclick, release: the second press shows only as DblClick
        after_dblclick_ = true;
        if (b == vbLeftButton) fire(*this, DblClick{});
      } else {
        after_dblclick_ = false;
        fire(*this, MouseDown{b, shift_state(), event_x(GET_X_LPARAM(l)), event_y(GET_Y_LPARAM(l))});
      }
      return false;
    }
    case WM_LBUTTONUP: case WM_RBUTTONUP: case WM_MBUTTONUP: {
      int b = button_of(m);
      bool was = (pressed_ & b) != 0;
      pressed_ &= ~b;
      // The capture is held until the last button is up, so releasing one of two pressed buttons
      // does not end a drag.
      if (own && pressed_ == 0 && GetCapture() == hwnd_) ReleaseCapture();
      int x = GET_X_LPARAM(l), y = GET_Y_LPARAM(l);
      fire(*this, MouseUp{b, shift_state(), event_x(x), event_y(y)});
      if (b == vbLeftButton) {
        RECT rc{};
        if (hwnd_) GetClientRect(hwnd_, &rc);
        POINT pt{x, y};
        // A click needs a press that began here, a release inside the client area and no
        // double-click just before. The MouseUp handler has already run and may have unloaded the
        // control, hence the alive_ test; if the window is gone, rc stays empty and the point test
        // fails.
        if (was && clicks_from_mouse() && !after_dblclick_ && alive_ && PtInRect(&rc, pt)) fire(*this, Click{});
        after_dblclick_ = false;
      }
      return false;
    }
    case WM_MOUSEMOVE: {
      int x = GET_X_LPARAM(l), y = GET_Y_LPARAM(l);
      // Windows also sends WM_MOUSEMOVE when the mouse has not moved, for instance after a window
      // under it has changed.
      if (x == last_x_ && y == last_y_) return false;  // no position change, no event
      last_x_ = x;
      last_y_ = y;
      int buttons = ((w & MK_LBUTTON) ? vbLeftButton : 0) | ((w & MK_RBUTTON) ? vbRightButton : 0) |
                    ((w & MK_MBUTTON) ? vbMiddleButton : 0);
      fire(*this, MouseMove{buttons, shift_state(), event_x(x), event_y(y)});
      return false;
    }
    case WM_CAPTURECHANGED:
      if (reinterpret_cast<HWND>(l) != hwnd_) pressed_ = 0;  // e.g. a system move took the release
      return false;
    case WM_KEYDOWN:
    case WM_KEYUP: {
      Event e = m == WM_KEYDOWN ? Event(KeyDown{static_cast<int>(w), shift_state()})
                                : Event(KeyUp{static_cast<int>(w), shift_state()});
      // A code of 0 stops the key. Other changes to the code are not passed on from here; the
      // window gets the message as it came.
      e = fire(*this, e);
      if (key_zeroed(e)) {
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
      // A changed character goes straight to the window's underlying procedure. Sending it as a
      // new message would come through here again and fire a second KeyPress.
      if (now != key) {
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
      if (LOWORD(l) != HTCLIENT) return false;
      // The first setting that is not 0 wins: the screen's, then the form's, then the control's.
      // With none set, the window's default handling chooses the cursor. Borders and other
      // non-client parts are left to the system.
      int pointer = Screen().MousePointer;
      if (!pointer && form_) pointer = form_->props().mouse_pointer;
      if (!pointer) pointer = p_.mouse_pointer;
      if (!pointer) return false;
      SetCursor(cursor_of(pointer));
      r = TRUE;
      return true;
    }
    case WM_MOUSEWHEEL:
      // The wheel message goes to the form's window, whichever control has the focus. The form
      // itself is excluded, since it would send the message to itself without end.
      if (form_ && static_cast<void*>(form_) != static_cast<void*>(this) && form_->window()) {
        r = SendMessageA(form_->window(), m, w, l);
        return true;
      }
      return false;
    default:
      return false;
  }
}

// ---------------------------------------------------------------------------------------------
// Container

Container::Container(Form* form, Container* container) : Control(form, container) { is_container_ = true; }

// The image has to be freed here: by the time ~Control runs, the container's part of the object no
// longer exists.
Container::~Container() { Container::destroy_window(); }

// Here the client area is the whole control; Form and PictureBox override this to leave out their
// borders.
double Container::client_w() const { return p_.width; }
double Container::client_h() const { return p_.height; }

double Container::event_x(int px_) const { return FromTwipsX(tw(px_)); }
double Container::event_y(int py) const { return FromTwipsY(tw(py)); }

// Changing the scale moves nothing, as children keep their place in twips; only the numbers they
// report and accept change.
bool Container::ScaleMode(int mode) {
  if (!usable()) return false;
  return p_.scale.SetMode(mode, client_w(), client_h());
}
double Container::ScaleWidth() const {
  touch();
  return p_.scale.Width(client_w());
}
double Container::ScaleHeight() const {
  touch();
  return p_.scale.Height(client_h());
}
bool Container::ScaleWidth(double w) { return usable() && p_.scale.SetWidth(w, client_w(), client_h()); }
bool Container::ScaleHeight(double h) { return usable() && p_.scale.SetHeight(h, client_w(), client_h()); }
bool Container::ScaleLeft(double l) {
  if (!usable()) return false;
  p_.scale.SetLeft(l, client_w(), client_h());
  return true;
}
bool Container::ScaleTop(double t) {
  if (!usable()) return false;
  p_.scale.SetTop(t, client_w(), client_h());
  return true;
}

void Container::create_children() {
  // Works on a copy, so a change to children_ while windows are being created does not break the
  // loop.
  auto list = children_;
  for (Control* c : list) c->create_window();
}

// The old bitmap is selected back first, because a bitmap cannot be deleted while it is selected
// into a DC. The size returns to 0, so the next make_image() starts afresh.
void Container::destroy_window() {
  if (image_dc_) {
    SelectObject(image_dc_, image_old_);
    DeleteDC(image_dc_);
    image_dc_ = nullptr;
  }
  if (image_) {
    DeleteObject(image_);
    image_ = nullptr;
  }
  image_w_ = image_h_ = 0;
  Control::destroy_window();
}

// The image still shows the old back colour and picture after properties were copied in, so it is
// painted anew; what was drawn on it is lost.
void Container::after_props_copied() {
  if (image_dc_) paint_background();
}

// Keeps an off-screen image at least as large as the client area, from which the window is
// painted. The image does not shrink, so drawings survive making the window smaller and larger
// again: going from 300 x 200 to 400 x 150 gives an image of 400 x 200.
void Container::make_image() {
  if (!hwnd_) return;
  RECT rc{};
  GetClientRect(hwnd_, &rc);
  // At least one pixel each way, so a window of no size still gets a usable bitmap.
  int w = std::max<int>(rc.right, 1), h = std::max<int>(rc.bottom, 1);
  if (image_dc_ && w <= image_w_ && h <= image_h_) return;
  w = std::max(w, image_w_);
  h = std::max(h, image_h_);
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  // Made from the screen's DC: a new memory DC holds a monochrome bitmap, and one made from it
  // would be monochrome too.
  HBITMAP bmp = CreateCompatibleBitmap(screen, w, h);
  ReleaseDC(nullptr, screen);
  HGDIOBJ old = SelectObject(dc, bmp);
  HBRUSH back = CreateSolidBrush(ResolveColor(p_.back));
  RECT all{0, 0, w, h};
  FillRect(dc, &all, back);
  DeleteObject(back);
  // the picture is the background of the grown part; what was drawn stays on top of it
  if (p_.picture) p_.picture.Draw(dc, 0, 0, p_.picture.Width(), p_.picture.Height());
  bool had = image_dc_ != nullptr;
  if (had) {
    BitBlt(dc, 0, 0, image_w_, image_h_, image_dc_, 0, 0, SRCCOPY);
    SelectObject(image_dc_, image_old_);
    DeleteDC(image_dc_);
    DeleteObject(image_);
  }
  image_dc_ = dc;
  image_ = bmp;
  image_old_ = old;
  image_w_ = w;
  image_h_ = h;
  InvalidateRect(hwnd_, nullptr, FALSE);
}

// False without an image; paint_under() then fills with the back colour instead.
bool Container::copy_image(HDC dc, const RECT& to, int x, int y) const {
  if (!image_dc_) return false;
  return BitBlt(dc, to.left, to.top, to.right - to.left, to.bottom - to.top, image_dc_, x, y, SRCCOPY) != 0;
}

// Repaints the whole image with the back colour and the picture, which wipes out what was drawn on
// it.
void Container::paint_background() {
  if (!image_dc_) return;
  HBRUSH back = CreateSolidBrush(ResolveColor(p_.back));
  RECT all{0, 0, image_w_, image_h_};
  FillRect(image_dc_, &all, back);
  DeleteObject(back);
  if (p_.picture) p_.picture.Draw(image_dc_, 0, 0, p_.picture.Width(), p_.picture.Height());
  if (hwnd_) InvalidateRect(hwnd_, nullptr, FALSE);
}

// Lines are drawn on the window after the image and do not enter the image, so moving or hiding
// one needs just a repaint and leaves no trace.
void Container::paint(HDC dc) {
  RECT rc{};
  GetClientRect(hwnd_, &rc);
  if (image_dc_) BitBlt(dc, 0, 0, rc.right, rc.bottom, image_dc_, 0, 0, SRCCOPY);
  for (Control* c : children_)
    if (auto* line = dynamic_cast<forms::Line*>(c)) line->draw(dc);
}

bool Container::message(UINT m, WPARAM w, LPARAM l, LRESULT& r) {
  switch (m) {
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd_, &ps);
      paint(dc);
      EndPaint(hwnd_, &ps);
      r = 0;
      return true;
    }
    case WM_ERASEBKGND:
      // Claims the background as erased, since paint() covers it from the image; a separate erase
      // would flicker.
      r = 1;
      return true;
    case WM_SIZE:
      make_image();
      return false;
    case WM_COMMAND:
      // Controls send their notifications to the parent window, with their own handle in l. They
      // are passed back to the control they concern. Menu choices have no handle, so control_of()
      // gives null and the message goes on.
      if (Control* c = control_of(reinterpret_cast<HWND>(l))) {
        if (c->alive()) c->notify(HIWORD(w));
        r = 0;
        return true;
      }
      return false;
    case WM_NOTIFY: {
      const auto* n = reinterpret_cast<const NMHDR*>(l);
      if (Control* c = n ? control_of(n->hwndFrom) : nullptr)
        if (c->alive() && c->notified(*n, r)) return true;
      return false;
    }
    case WM_HSCROLL:
    case WM_VSCROLL:
      if (Control* c = control_of(reinterpret_cast<HWND>(l))) {
        // The thumb position is a signed 16-bit value, as a ScrollBar can have negative limits:
        // 0xFFFF stands for -1.
        if (c->alive()) c->scrolled(LOWORD(w), static_cast<short>(HIWORD(w)));
        r = 0;
        return true;
      }
      return false;
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORLISTBOX:
      if (Control* c = control_of(reinterpret_cast<HWND>(l))) {
        // A control that gives no brush leaves the colours to the system's default.
        if (HBRUSH b = c->ctl_color(reinterpret_cast<HDC>(w))) {
          r = reinterpret_cast<LRESULT>(b);
          return true;
        }
      }
      return false;
    default:
      return Control::message(m, w, l, r);
  }
}

bool Container::AutoRedraw(bool on) {
  if (!usable()) return false;
  p_.auto_redraw = on;
  return true;
}

// Chooses where drawing goes: with AutoRedraw into the stored image, otherwise straight to the
// window. Both DCs live on after the call, so callers must neither release nor delete them, and
// should finish with done_drawing().
HDC Container::draw_dc() {
  touch();
  if (!hwnd_) return nullptr;
  if (p_.auto_redraw) {
    make_image();
    return image_dc_;
  }
  return GetDC(hwnd_);  // the class keeps one DC per window
}

void Container::done_drawing(HDC dc) {
  // What was drawn into the image shows after a repaint; what was drawn straight to the window is
  // on the screen already.
  if (dc == image_dc_ && hwnd_) InvalidateRect(hwnd_, nullptr, FALSE);
}

HDC Container::hDC() { return draw_dc(); }

bool Container::Cls() {
  if (!usable() || !hwnd_) return false;
  paint_background();
  // Without AutoRedraw the drawings exist on the window alone, so repainting it at once from the
  // clean image removes them.
  if (!p_.auto_redraw) {
    InvalidateRect(hwnd_, nullptr, FALSE);
    UpdateWindow(hwnd_);
  }
  p_.current_x = p_.current_y = 0;
  return true;
}

bool Container::Line(double x1, double y1, double x2, double y2, std::optional<std::uint32_t> color, LineKind kind) {
  if (!usable()) return false;
  HDC dc = draw_dc();
  if (!dc) return false;
  COLORREF c = ResolveColor(color.value_or(p_.fore));
  int ax = px(ToTwipsX(x1)), ay = px(ToTwipsY(y1)), bx = px(ToTwipsX(x2)), by = px(ToTwipsY(y2));
  // Mode numbers are used directly as GDI raster operations, and a value outside 1 to 16 falls
  // back to a plain copy. The old operation is restored at the end because the DC outlives this
  // call.
  int rop = SetROP2(dc, p_.draw_mode >= 1 && p_.draw_mode <= 16 ? p_.draw_mode : R2_COPYPEN);
  if (kind == LineKind::FilledBox) {
    // FillRect leaves out the right and bottom edge, but the box includes both corners: from 2 to
    // 5 the rectangle ends at 6, which fills pixels 2, 3, 4 and 5. Taking the minimum and maximum
    // lets the corners come in either order.
    RECT rc{std::min(ax, bx), std::min(ay, by), std::max(ax, bx) + 1, std::max(ay, by) + 1};
    HBRUSH b = CreateSolidBrush(c);
    if (p_.draw_mode == 13) {
      FillRect(dc, &rc, b);
    } else {
      // FillRect ignores the raster operation, so other draw modes use Rectangle. With a null pen
      // Rectangle comes out one pixel smaller to the right and below, hence the further + 1.
      HGDIOBJ ob = SelectObject(dc, b);
      HGDIOBJ op = SelectObject(dc, GetStockObject(NULL_PEN));
      Rectangle(dc, rc.left, rc.top, rc.right + 1, rc.bottom + 1);
      SelectObject(dc, op);
      SelectObject(dc, ob);
    }
    DeleteObject(b);
  } else {
    static const int styles[] = {PS_SOLID, PS_DASH, PS_DOT, PS_DASHDOT, PS_DASHDOTDOT, PS_NULL, PS_INSIDEFRAME};
    int style = p_.draw_style >= 0 && p_.draw_style <= 6 ? styles[p_.draw_style] : PS_SOLID;
    // GDI draws dashed and dotted pens solid when they are wider than one pixel, so DrawStyle
    // shows at width 1.
    HPEN pen = CreatePen(style, std::max(1, p_.draw_width), c);
    HGDIOBJ op = SelectObject(dc, pen);
    if (kind == LineKind::Box) {
      HGDIOBJ ob = SelectObject(dc, GetStockObject(NULL_BRUSH));
      Rectangle(dc, std::min(ax, bx), std::min(ay, by), std::max(ax, bx) + 1, std::max(ay, by) + 1);
      SelectObject(dc, ob);
    } else {
      // LineTo leaves out the end pixel, so the point (bx, by) itself is not drawn.
      MoveToEx(dc, ax, ay, nullptr);
      LineTo(dc, bx, by);
    }
    SelectObject(dc, op);
    DeleteObject(pen);
  }
  SetROP2(dc, rop);
  p_.current_x = ToTwipsX(x2);
  p_.current_y = ToTwipsY(y2);
  done_drawing(dc);
  return true;
}

bool Container::PaintPicture(const forms::Picture& picture, double x, double y, std::optional<double> width,
                             std::optional<double> height) {
  if (!usable() || !picture) return false;
  HDC dc = draw_dc();
  if (!dc) return false;
  // A given size is in the container's scale; a missing one means the picture's own size in
  // pixels, each direction on its own.
  int w = width ? px(p_.scale.WToTwips(*width, client_w())) : picture.Width();
  int h = height ? px(p_.scale.HToTwips(*height, client_h())) : picture.Height();
  bool ok = picture.Draw(dc, px(ToTwipsX(x)), px(ToTwipsY(y)), w, h);
  done_drawing(dc);
  return ok;
}

bool Container::Refresh() {
  if (!usable() || !hwnd_) return false;
  InvalidateRect(hwnd_, nullptr, FALSE);
  // Paints at once instead of waiting for the message loop, so the result shows even during a long
  // handler.
  UpdateWindow(hwnd_);
  return true;
}

forms::Picture Container::Image() {
  touch();
  if (!hwnd_) return {};
  make_image();
  RECT rc{};
  // Copies just the client area, because the stored image can be larger after the window has
  // shrunk.
  GetClientRect(hwnd_, &rc);
  return Picture::FromDC(image_dc_, 0, 0, rc.right, rc.bottom);
}

bool Container::Picture(forms::Picture picture) {
  if (!usable()) return false;
  p_.picture = std::move(picture);
  paint_background();
  return true;
}

bool Container::BackColor(std::uint32_t c) {
  if (!usable()) return false;
  p_.back = c;
  paint_background();  // a new back colour clears the drawing, as in the original
  return true;
}

bool Container::DrawWidth(int w) {
  if (!usable() || w < 1 || w > 32767) return false;
  p_.draw_width = w;
  return true;
}
bool Container::DrawStyle(int s) {
  if (!usable() || s < 0 || s > 6) return false;
  p_.draw_style = s;
  return true;
}
bool Container::DrawMode(int m) {
  if (!usable() || m < 1 || m > 16) return false;
  p_.draw_mode = m;
  return true;
}

// ---------------------------------------------------------------------------------------------
// Form

Form::Form() : Container(nullptr, nullptr) {
  // Set after the base constructors have run with null, so the form is neither registered as one
  // of its own controls nor placed in a container. The default size of 4800 x 3600 twips is 320 x
  // 240 pixels at 96 dpi.
  form_ = this;
  p_.width = 4800;
  p_.height = 3600;
  p_.border_style = 2;
  p_.start_position = 0;
  p_.fore = 0x80000012;
  p_.back = 0x8000000F;
}

// Drops the form without running Form_Unload. It leaves the list of loaded forms first, so code
// that runs while the windows are destroyed does not find it there.
Form::~Form() {
  auto& v = loaded_forms();
  v.erase(std::remove(v.begin(), v.end(), this), v.end());
  if (tooltips_) DestroyWindow(tooltips_);
  Container::destroy_window();
  if (menu_bar_) DestroyMenu(menu_bar_);
}

void Form::unregister_control(Control* c) { all_.erase(std::remove(all_.begin(), all_.end(), c), all_.end()); }

// WS_VISIBLE is left out on purpose of loading: a loaded form stays hidden until Show(). Border
// style 2 and values without a case get the ordinary resizable window.
DWORD Form::style() const {
  DWORD s = WS_CLIPCHILDREN;
  switch (p_.border_style) {
    case 0: return s | WS_POPUP;
    case 1: return s | WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
    case 3: return s | WS_POPUP | WS_CAPTION | WS_SYSMENU;
    case 4: return s | WS_POPUP | WS_CAPTION | WS_SYSMENU;
    case 5: return s | WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME;
    default: return s | WS_OVERLAPPEDWINDOW;
  }
}

DWORD Form::ex_style() const {
  DWORD e = p_.show_in_taskbar ? WS_EX_APPWINDOW : 0;
  if (p_.topmost) e |= WS_EX_TOPMOST;
  if (p_.border_style == 3) e |= WS_EX_DLGMODALFRAME;
  if (p_.border_style == 4 || p_.border_style == 5) e |= WS_EX_TOOLWINDOW;
  return e;
}

// With a window, its real client area counts. Before that, AdjustWindowRectEx on an empty
// rectangle gives the size of the frame alone: a result from -8 to 8 means 16 pixels to take off
// the width. The result does not go below 0.
double Form::client_w() const {
  if (hwnd_) {
    RECT rc{};
    GetClientRect(hwnd_, &rc);
    return tw(rc.right);
  }
  RECT r{0, 0, 0, 0};
  AdjustWindowRectEx(&r, style(), FALSE, ex_style());
  return std::max(0.0, p_.width - tw(r.right - r.left));
}

double Form::client_h() const {
  if (hwnd_) {
    RECT rc{};
    GetClientRect(hwnd_, &rc);
    return tw(rc.bottom);
  }
  RECT r{0, 0, 0, 0};
  AdjustWindowRectEx(&r, style(), FALSE, ex_style());
  return std::max(0.0, p_.height - tw(r.bottom - r.top));
}

void Form::create_window() {
  register_class();
  HWND owner = p_.show_in_taskbar ? nullptr : hidden_owner();
  // own_proc sets hwnd_ while the window is being created and clears it if the window is destroyed
  // again, so hwnd_ alone shows success and the return value is not needed.
  hwnd_ = nullptr;
  // The cast matters: own_proc reads the creation data back as a Control*.
  CreateWindowExA(ex_style(), kClass, p_.caption.c_str(), style(), px(p_.left), px(p_.top), px(p_.width),
                  px(p_.height), owner, nullptr, GetModuleHandleA(nullptr), static_cast<Control*>(this));
  if (!hwnd_) return;
  make_image();
  if (p_.icon) Icon(p_.icon);
  // The tip window has no owner: under Wine a window that owns a popup cannot be made topmost
  // (Dialog and the other small boxes are). The form destroys it with its own window.
  tooltips_ = CreateWindowExA(WS_EX_TOPMOST, TOOLTIPS_CLASSA, nullptr, WS_POPUP | TTS_ALWAYSTIP, CW_USEDEFAULT,
                              CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr,
                              GetModuleHandleA(nullptr), nullptr);
  // The tip window above has to exist before the children are created, because make_window()
  // registers each child's tooltip with it.
  rebuild_menu_bar();
  create_children();
}

// Removes the child's old tip before adding the new one, so a changed text replaces the old and an
// empty text just removes it. TTF_SUBCLASS lets the tip window watch the child's mouse messages by
// itself.
void Form::tooltip(Control& c) {
  if (!tooltips_ || !c.window()) return;
  TTTOOLINFOA ti{};
  ti.cbSize = TTTOOLINFOA_V2_SIZE;
  ti.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
  ti.hwnd = hwnd_;
  ti.uId = reinterpret_cast<UINT_PTR>(c.window());
  SendMessageA(tooltips_, TTM_DELTOOLA, 0, reinterpret_cast<LPARAM>(&ti));
  if (c.ToolTipText().empty()) return;
  std::string text = c.ToolTipText();
  ti.lpszText = text.data();
  SendMessageA(tooltips_, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&ti));
}

bool Form::Load() {
  // A call from within Form_Load also gets true, instead of starting the loading again.
  if (loaded_ || loading_) return true;
  loading_ = true;
  // Taken once, before the first load can change anything. Each Unload() returns to these values,
  // so a form loaded again starts as it was designed.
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
  // Set before Form_Load runs, so the form counts as loaded in its own event. An exception there
  // is reported and the form stays loaded.
  loaded_ = true;
  loaded_forms().push_back(this);
  guarded([&] { Form_Load(); });
  loading_ = false;
  // Form_Load may have unloaded the form, so the result is the present state and not simply true.
  return loaded_;
}

// Form_Unload comes first and can refuse by setting cancel, which leaves the form as it was. Then
// windows and menus go, and the design values return. loaded_ stays true until the end, so
// touching a control on the way does not load the form again.
bool Form::Unload() {
  if (!loaded_) return true;
  int cancel = 0;
  guarded([&] { Form_Unload(cancel); });
  if (cancel) return false;
  if (!loaded_) return true;  // Form_Unload unloaded it already
  // Hidden first, so the user does not watch the controls disappear one by one.
  if (hwnd_) ShowWindow(hwnd_, SW_HIDE);
  // The arrays are collected before one is unloaded, because unloading elements can change all_.
  // The set makes sure that an array with several elements is handled once.
  std::set<ControlArrayBase*> arrays;
  for (Control* c : all_)
    if (c->array_) arrays.insert(c->array_);
  for (auto* a : arrays) a->unload_loaded();
  auto list = all_;
  // Destroying the form's window would take the child windows with it, but not their fonts,
  // brushes, images and timers, so each control cleans up for itself first.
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
  for (Control* c : all_) c->restore_design();
  restore_design();
  loaded_ = false;
  auto& v = loaded_forms();
  v.erase(std::remove(v.begin(), v.end(), this), v.end());
  return true;
}

// Loads the form if needed, places and shows it. With vbModal the call returns only after the form
// has been hidden or unloaded, or the message loop has ended.
bool Form::Show(int modal, Form* owner) {
  if (!Load()) return false;
  if (modal == vbModal && p_.visible && IsWindowVisible(hwnd_)) return false;  // already shown
  if (!owner && modal == vbModal) {
    // Without a given owner a modal form belongs to the active window, provided that is another
    // form of ours. An owned window stays in front of its owner.
    HWND active = GetActiveWindow();
    Control* c = control_of(active);
    if (c && c != this && c->GetForm() == c) owner = static_cast<Form*>(c);
  }
  if (owner && owner->hwnd_ && owner != this) SetWindowLongPtrA(hwnd_, GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(owner->hwnd_));
  if (!IsWindowVisible(hwnd_) && p_.start_position != 0) {
    // Centres on the owner for position 1, and on the screen for 2 or when there is no owner. On a
    // screen 1920 pixels wide at 15 twips per pixel, a form of 4800 twips gets 960 * 15 - 2400 =
    // 12000 as its left edge.
    RECT area{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    if (p_.start_position == 1 && owner && owner->hwnd_) GetWindowRect(owner->hwnd_, &area);
    p_.left = tw((area.left + area.right) / 2) - p_.width / 2;
    p_.top = tw((area.top + area.bottom) / 2) - p_.height / 2;
    place();
  }
  p_.visible = true;
  static const int show[] = {SW_SHOWNORMAL, SW_SHOWMINIMIZED, SW_SHOWMAXIMIZED};
  ShowWindow(hwnd_, show[std::clamp(p_.window_state, 0, 2)]);
  SetForegroundWindow(hwnd_);
  UpdateWindow(hwnd_);
  if (modal == vbModal) run_modal();
  return true;
}

// Runs a message loop of its own until Hide() or Unload() ends it, with the other loaded forms
// disabled meanwhile.
void Form::run_modal() {
  // Holds just the windows this call disabled. Forms already disabled by an outer modal form are
  // not in it, so they stay disabled when an inner one closes.
  std::vector<HWND> disabled;
  for (Form* f : loaded_forms())
    if (f != this && f->hwnd_ && IsWindowEnabled(f->hwnd_)) {
      EnableWindow(f->hwnd_, FALSE);
      disabled.push_back(f->hwnd_);
    }
  modal_ = true;
  auto hook = modal_hooks().find(std::type_index(typeid(*this)));
  // Posted, not called, so that the hook runs from inside the loop below, when the form is already
  // modal.
  if (hook != modal_hooks().end()) PostMessageA(hwnd_, WM_APP + 1, 0, 0);
  MSG m;
  while (loaded_ && p_.visible) {
    BOOL got = GetMessageA(&m, nullptr, 0, 0);
    if (got <= 0) {
      // A result of 0 is WM_QUIT, which this loop has now taken. It is posted again so that the
      // loop further out ends too.
      if (got == 0) PostQuitMessage(static_cast<int>(m.wParam));
      break;
    }
    TranslateMessage(&m);
    DispatchMessageA(&m);
  }
  modal_ = false;
  for (HWND h : disabled)
    if (IsWindow(h)) EnableWindow(h, TRUE);
}

bool Form::Hide() {
  if (!Load()) return false;
  // Clearing visible is also what ends the loop in run_modal().
  p_.visible = false;
  ShowWindow(hwnd_, SW_HIDE);
  return true;
}

bool Form::Visible(bool v) { return v ? Show() : Hide(); }

bool Form::Caption(std::string text) {
  if (!usable()) return false;
  p_.caption = std::move(text);
  if (hwnd_) SetWindowTextA(hwnd_, p_.caption.c_str());
  return true;
}

bool Form::Icon(forms::Picture icon) {
  // Accepts an icon or an empty picture, which removes the icon. The window keeps the bare handle,
  // so p_.icon has to hold the picture for as long as the window uses it.
  if (!usable() || (icon && !icon.IsIcon())) return false;
  p_.icon = std::move(icon);
  if (hwnd_) {
    SendMessageA(hwnd_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(p_.icon.Icon()));
    SendMessageA(hwnd_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(p_.icon.Icon()));
  }
  return true;
}

bool Form::BorderStyle(int s) {
  if (!usable() || s < 0 || s > 5) return false;
  p_.border_style = s;
  if (hwnd_) {
    // style() does not contain WS_VISIBLE, so it is added for a window on show. SWP_FRAMECHANGED
    // makes the system work out the frame again; without it the old border would remain.
    SetWindowLongPtrA(hwnd_, GWL_STYLE, style() | (IsWindowVisible(hwnd_) ? WS_VISIBLE : 0));
    SetWindowLongPtrA(hwnd_, GWL_EXSTYLE, ex_style());
    SetWindowPos(hwnd_, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
  }
  return true;
}

bool Form::ShowInTaskbar(bool show) {
  // Stored without loading the form. The owner window is chosen from it in create_window(), so set
  // it before the form is loaded.
  p_.show_in_taskbar = show;
  return true;
}

bool Form::StartUpPosition(int pos) {
  if (pos < 0 || pos > 3) return false;
  // 3 is stored as 0, as both leave the form at its own Left and Top.
  p_.start_position = pos == 3 ? 0 : pos;
  return true;
}

bool Form::Topmost(bool on) {
  if (!usable()) return false;
  p_.topmost = on;
  // The topmost state is changed by SetWindowPos; writing the extended style alone would not move
  // the window.
  if (hwnd_) SetWindowPos(hwnd_, on ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  return true;
}

bool Form::WindowState(int state) {
  if (!usable() || state < 0 || state > 2) return false;
  p_.window_state = state;
  static const int show[] = {SW_RESTORE, SW_MINIMIZE, SW_MAXIMIZE};
  // A hidden form keeps the state for later, and Show() applies it.
  if (hwnd_ && p_.visible) ShowWindow(hwnd_, show[state]);
  return true;
}

bool Form::MousePointer(int pointer) {
  if (!Control::MousePointer(pointer)) return false;
  POINT pt;
  // The system asks for a cursor when the mouse moves. Setting it here shows an hourglass at once,
  // even if the handler then works for a while, but only when the mouse is over this form or one
  // of its children.
  if (hwnd_ && GetCursorPos(&pt)) {
    HWND under = WindowFromPoint(pt);
    if (under == hwnd_ || IsChild(hwnd_, under)) SetCursor(cursor_of(pointer ? pointer : vbArrow));
  }
  return true;
}

bool Form::RoundRegion(int ew, int eh) {
  if (!usable() || !hwnd_ || ew < 0 || eh < 0) return false;
  RECT rc{};
  GetWindowRect(hwnd_, &rc);
  // Measured from the window's corner, frame included. The right and bottom edges of a region do
  // not belong to it, hence the + 1. The shape is fixed to the present size, so it has to be set
  // again after a resize.
  HRGN rgn = CreateRoundRectRgn(0, 0, rc.right - rc.left + 1, rc.bottom - rc.top + 1, ew, eh);
  if (!rgn) return false;
  // Once this succeeds the system owns the region and it must not be deleted; after a failure it
  // is still ours.
  if (!SetWindowRgn(hwnd_, rgn, TRUE)) {
    DeleteObject(rgn);
    return false;
  }
  return true;
}

// Shows the menu at the mouse and waits for a choice. True means that an item was chosen and its
// Click has been fired; closing the menu without a choice gives false.
bool Form::PopupMenu(Menu& menu) {
  if (!Load() || !hwnd_) return false;
  HMENU popup = menu.build();
  if (!popup) return false;
  POINT pt{};
  GetCursorPos(&pt);
  // TPM_RETURNCMD makes the chosen id the return value instead of a WM_COMMAND message, so Click
  // fires just once, below.
  UINT cmd = static_cast<UINT>(TrackPopupMenu(popup, TPM_RETURNCMD | TPM_NONOTIFY | TPM_LEFTBUTTON | TPM_RIGHTBUTTON,
                                              pt.x, pt.y, 0, hwnd_, nullptr));
  DestroyMenu(popup);
  // An empty message after TrackPopupMenu lets the menu close properly, so that the next one opens
  // as it should.
  PostMessageA(hwnd_, WM_NULL, 0, 0);
  if (!cmd) return false;
  Menu* chosen = menu.find(cmd);
  if (!chosen) return false;
  fire(*chosen, Click{});
  return true;
}

// Builds a complete new bar after a change instead of editing the old one. The old bar is
// destroyed after SetMenu has replaced it, since SetMenu does not do that. With no visible menus
// bar stays null, which removes the bar from the window.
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
  HMENU old = menu_bar_;
  SetMenu(hwnd_, bar);
  menu_bar_ = bar;
  if (old) DestroyMenu(old);
  DrawMenuBar(hwnd_);
}

bool Form::message(UINT m, WPARAM w, LPARAM l, LRESULT& r) {
  // The hook sees each message before the form does. A returned value is final and the form takes
  // no notice of the message; no value, or an exception, lets the normal handling go on.
  if (Hook) {
    std::optional<LRESULT> v;
    try {
      v = Hook(m, w, l);
    } catch (...) {
      report("form hook: exception");
    }
    if (v) {
      r = *v;
      return true;
    }
  }
  switch (m) {
    case WM_CLOSE:
      // Unload() decides, and may be refused by Form_Unload. Passing the message on would let the
      // default procedure destroy the window regardless.
      Unload();
      r = 0;
      return true;
    case WM_APP + 1: {
      auto hook = modal_hooks().find(std::type_index(typeid(*this)));
      if (hook != modal_hooks().end()) {
        // Runs a copy, so a hook that replaces or removes itself in the table does not destroy the
        // function being executed.
        auto run = hook->second;
        guarded([&] { run(*this); });
      }
      r = 0;
      return true;
    }
    case WM_COMMAND:
      // A menu choice has no control handle and a notification code of 0. Commands from controls
      // go on to the container.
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
        // Written back only when the pixels differ: at 15 twips per pixel a width of 4807 twips
        // makes a window of 320 pixels, and its own WM_SIZE must not turn that into 4800.
        // Minimised windows are skipped above because their position is not the real one.
        if (px(p_.left) != rc.left) p_.left = tw(rc.left);
        if (px(p_.top) != rc.top) p_.top = tw(rc.top);
        if (px(p_.width) != rc.right - rc.left) p_.width = tw(rc.right - rc.left);
        if (px(p_.height) != rc.bottom - rc.top) p_.height = tw(rc.bottom - rc.top);
      }
      if (m == WM_SIZE) {
        make_image();
        // Sizes that arrive while the window is being created fall before loaded_ is set and cause
        // no Form_Resize.
        if (loaded_) guarded([&] { Form_Resize(); });
      }
      return false;
    }
    default:
      return Container::message(m, w, l, r);
  }
}

// ---------------------------------------------------------------------------------------------
// Label, Image: windows of our own class painted over the container's image

namespace {
// The container's image under a child, so that transparent children show what lies beneath.
void paint_under(Control& c, HDC dc, const RECT& rc) {
  // Just the container's stored image is copied; Lines and other children beneath are not part of
  // it. Without an image the container's back colour is used.
  Container* parent = c.GetContainer();
  HWND ph = parent ? parent->window() : nullptr;
  bool drawn = false;
  if (ph) {
    POINT o{0, 0};
    // Finds where the child's client area begins inside the parent, which is the place in the
    // image to copy from.
    MapWindowPoints(c.window(), ph, &o, 1);
    drawn = parent->copy_image(dc, rc, o.x, o.y);
  }
  if (!drawn) {
    HBRUSH b = CreateSolidBrush(ResolveColor(parent ? parent->BackColor() : 0x8000000F));
    FillRect(dc, &rc, b);
    DeleteObject(b);
  }
}
}  // namespace

// As in the other controls below that take a container, a null container means that the form
// itself holds the control.
Label::Label(Form* form, Container* container) : Control(form, container ? container : form) {
  p_.border_style = 0;
  p_.back_style = 1;
}

void Label::create_window() {
  if (make_window(kClass, p_.border_style ? WS_BORDER : 0, 0, p_.caption.c_str())) fit();
}

bool Label::Caption(std::string text) {
  if (!usable()) return false;
  p_.caption = std::move(text);
  if (hwnd_) InvalidateRect(hwnd_, nullptr, FALSE);
  fit();
  return true;
}

bool Label::Alignment(int a) {
  if (!usable() || a < 0 || a > 2) return false;
  p_.alignment = a;
  if (hwnd_) InvalidateRect(hwnd_, nullptr, FALSE);
  return true;
}

bool Label::AutoSize(bool on) {
  if (!usable()) return false;
  p_.auto_size = on;
  fit();
  return true;
}

bool Label::BackStyle(int s) {
  if (!usable() || s < 0 || s > 1) return false;
  p_.back_style = s;
  if (hwnd_) InvalidateRect(hwnd_, nullptr, FALSE);
  return true;
}

bool Label::BorderStyle(int s) {
  if (!usable() || s < 0 || s > 1) return false;
  p_.border_style = s;
  // The border is a window style given at creation, so the window is made again.
  recreate();
  return true;
}

// With AutoSize the label takes the size of its text, each line unwrapped. An empty caption is
// measured as a blank so that the label keeps the height of a line. The border adds a pixel on
// each side: a text of 40 x 13 pixels gives 42 x 15, or 630 x 225 twips at 15 twips per pixel.
void Label::fit() {
  if (!p_.auto_size) return;
  HDC dc = GetDC(nullptr);
  HGDIOBJ old = SelectObject(dc, font_handle());
  RECT rc{0, 0, 0, 0};
  DrawTextA(dc, p_.caption.empty() ? " " : p_.caption.c_str(), -1, &rc, DT_CALCRECT | DT_NOPREFIX);
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  p_.width = tw(rc.right + (p_.border_style ? 2 : 0));
  p_.height = tw(rc.bottom + (p_.border_style ? 2 : 0));
  place();
}

bool Label::message(UINT m, WPARAM w, LPARAM l, LRESULT& r) {
  if (m == WM_ERASEBKGND) {
    r = 1;
    return true;
  }
  if (m != WM_PAINT) return Control::message(m, w, l, r);
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd_, &ps);
  RECT rc{};
  GetClientRect(hwnd_, &rc);
  if (p_.back_style == 0) {
    paint_under(*this, dc, rc);
  } else {
    HBRUSH b = CreateSolidBrush(ResolveColor(p_.back));
    FillRect(dc, &rc, b);
    DeleteObject(b);
  }
  SetBkMode(dc, TRANSPARENT);
  // A disabled label takes system colour 17, the grey for disabled text.
  SetTextColor(dc, ResolveColor(p_.enabled ? p_.fore : 0x80000011));
  HGDIOBJ old = SelectObject(dc, font_handle());
  UINT align = p_.alignment == 1 ? DT_RIGHT : p_.alignment == 2 ? DT_CENTER : DT_LEFT;
  DrawTextA(dc, p_.caption.c_str(), -1, &rc, align | DT_WORDBREAK);
  SelectObject(dc, old);
  EndPaint(hwnd_, &ps);
  r = 0;
  return true;
}

Image::Image(Form* form, Container* container) : Control(form, container ? container : form) {
  p_.border_style = 0;
  p_.width = p_.height = 495;
}

void Image::create_window() { make_window(kClass, 0, 0, ""); }

bool Image::Picture(forms::Picture picture) {
  if (!usable()) return false;
  p_.picture = std::move(picture);
  // Without Stretch the control takes on the size of its picture. An empty picture leaves the size
  // as it was.
  if (p_.picture && !p_.stretch) {
    p_.width = tw(p_.picture.Width());
    p_.height = tw(p_.picture.Height());
    place();
  }
  if (hwnd_) InvalidateRect(hwnd_, nullptr, FALSE);
  return true;
}

bool Image::Stretch(bool on) {
  if (!usable()) return false;
  p_.stretch = on;
  if (hwnd_) InvalidateRect(hwnd_, nullptr, FALSE);
  return true;
}

bool Image::message(UINT m, WPARAM w, LPARAM l, LRESULT& r) {
  if (m == WM_ERASEBKGND) {
    r = 1;
    return true;
  }
  if (m != WM_PAINT) return Control::message(m, w, l, r);
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd_, &ps);
  RECT rc{};
  GetClientRect(hwnd_, &rc);
  // The container's image comes first, so it shows wherever the picture is transparent or does not
  // reach.
  paint_under(*this, dc, rc);
  if (p_.picture) {
    if (p_.stretch) p_.picture.Draw(dc, 0, 0, rc.right, rc.bottom);
    else p_.picture.Draw(dc, 0, 0, p_.picture.Width(), p_.picture.Height());
  }
  EndPaint(hwnd_, &ps);
  r = 0;
  return true;
}

// ---------------------------------------------------------------------------------------------
// Line

Line::Line(Form* form, Container* container) : Control(form, container ? container : form) {
  p_.border_color = 0x80000008;
  p_.width = p_.height = 0;
}

double Line::X1() const { return container_ ? container_->FromTwipsX(p_.x1) : p_.x1; }
double Line::Y1() const { return container_ ? container_->FromTwipsY(p_.y1) : p_.y1; }
double Line::X2() const { return container_ ? container_->FromTwipsX(p_.x2) : p_.x2; }
double Line::Y2() const { return container_ ? container_->FromTwipsY(p_.y2) : p_.y2; }

// Stores one coordinate and repaints. A Line has no window of its own, so it is the container that
// is invalidated, and Container::paint() then draws the line in its new place.
bool Line::set(double& field, double twips) {
  if (!usable()) return false;
  field = twips;
  if (container_ && container_->window()) InvalidateRect(container_->window(), nullptr, FALSE);
  return true;
}

bool Line::X1(double v) { return set(p_.x1, pos_x(v)); }
bool Line::Y1(double v) { return set(p_.y1, pos_y(v)); }
bool Line::X2(double v) { return set(p_.x2, pos_x(v)); }
bool Line::Y2(double v) { return set(p_.y2, pos_y(v)); }

bool Line::BorderColor(std::uint32_t c) {
  p_.border_color = c;
  // Assigns x1 to itself: the call is made for its check and its repaint, not for the coordinate.
  // BorderWidth() and Visible() do the same.
  return set(p_.x1, p_.x1);
}

bool Line::BorderWidth(int w) {
  if (w < 1 || w > 8192) return false;
  p_.border_width = w;
  return set(p_.x1, p_.x1);
}

bool Line::Visible(bool v) {
  p_.visible = v;
  return set(p_.x1, p_.x1);
}

void Line::draw(HDC dc) {
  if (!p_.visible) return;
  HPEN pen = CreatePen(PS_SOLID, p_.border_width, ResolveColor(p_.border_color));
  HGDIOBJ old = SelectObject(dc, pen);
  MoveToEx(dc, px(p_.x1), px(p_.y1), nullptr);
  LineTo(dc, px(p_.x2), px(p_.y2));
  SelectObject(dc, old);
  DeleteObject(pen);
}

// ---------------------------------------------------------------------------------------------
// TextBox

TextBox::TextBox(Form* form, Container* container) : Control(form, container ? container : form) {
  p_.fore = 0x80000008;
  p_.back = 0x80000005;
  p_.width = 1215;
  p_.height = 285;
}

// Bit 1 of scroll_bars is the horizontal bar, bit 2 the vertical one, and 3 is both; they count
// for multi-line boxes alone. An EDIT control takes most of these styles at creation only, which
// is why the setters below use recreate().
void TextBox::create_window() {
  DWORD s = WS_TABSTOP;
  s |= p_.multi_line ? (ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN) : ES_AUTOHSCROLL;
  if (p_.multi_line && (p_.scroll_bars & 1)) s |= WS_HSCROLL;
  if (p_.multi_line && (p_.scroll_bars & 2)) s |= WS_VSCROLL;
  if (!p_.multi_line || !(p_.scroll_bars & 1)) s |= p_.multi_line ? 0 : ES_AUTOHSCROLL;
  if (p_.locked) s |= ES_READONLY;
  if (p_.password_char) s |= ES_PASSWORD;
  s |= p_.alignment == 1 ? ES_RIGHT : p_.alignment == 2 ? ES_CENTER : ES_LEFT;
  if (!make_window("EDIT", s, p_.border_style ? WS_EX_CLIENTEDGE : 0, p_.text.c_str())) return;
  // The cast to unsigned char keeps a character above 127 from turning into a large value by sign
  // extension.
  if (p_.password_char) SendMessageA(hwnd_, EM_SETPASSWORDCHAR, static_cast<unsigned char>(p_.password_char), 0);
  SendMessageA(hwnd_, EM_SETSEL, p_.sel_start, p_.sel_start + p_.sel_length);
}

const std::string& TextBox::Text() const {
  touch();
  return p_.text;
}

// Changing the text by program fires Change just as typing does, but setting the same text again
// does nothing. p_.text is stored before the window is updated, so that notify(), if called from
// there, finds the texts equal and does not fire a second time.
bool TextBox::Text(std::string text) {
  if (!usable()) return false;
  if (text == p_.text) return true;
  p_.text = std::move(text);
  if (hwnd_) SetWindowTextA(hwnd_, p_.text.c_str());  // EN_CHANGE finds nothing new
  fire(*this, Change{});
  return true;
}

void TextBox::notify(int code) {
  if (code != EN_CHANGE || !hwnd_) return;
  int n = GetWindowTextLengthA(hwnd_);
  // One character more than the text, for the terminating null that GetWindowTextA writes; the
  // resize below takes it off again.
  std::string now(static_cast<size_t>(n) + 1, '\0');
  GetWindowTextA(hwnd_, now.data(), n + 1);
  now.resize(static_cast<size_t>(n));
  if (now == p_.text) return;
  p_.text = std::move(now);
  fire(*this, Change{});
}

int TextBox::SelStart() const {
  touch();
  // The user can move the caret, so with a window the real selection is asked for; the stored one
  // serves until there is a window.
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
  // A start beyond the end is moved to the end of the text, and setting it clears the selection
  // length.
  p_.sel_start = std::min<int>(s, static_cast<int>(p_.text.size()));
  p_.sel_length = 0;
  if (hwnd_) SendMessageA(hwnd_, EM_SETSEL, p_.sel_start, p_.sel_start);
  return true;
}

bool TextBox::SelLength(int n) {
  if (!usable() || n < 0) return false;
  // Reads the real start first, since the user may have moved the caret. The length is cut to the
  // rest of the text: with 5 characters and a start of 3, asking for 10 selects 2.
  p_.sel_start = SelStart();
  p_.sel_length = std::min<int>(n, static_cast<int>(p_.text.size()) - p_.sel_start);
  if (hwnd_) SendMessageA(hwnd_, EM_SETSEL, p_.sel_start, p_.sel_start + p_.sel_length);
  return true;
}

bool TextBox::Alignment(int a) {
  if (!usable() || a < 0 || a > 2) return false;
  p_.alignment = a;
  recreate();
  return true;
}

bool TextBox::BorderStyle(int s) {
  if (!usable() || s < 0 || s > 1) return false;
  p_.border_style = s;
  recreate();
  return true;
}

bool TextBox::MultiLine(bool on) {
  if (!usable()) return false;
  p_.multi_line = on;
  recreate();
  return true;
}

bool TextBox::ScrollBars(int s) {
  if (!usable() || s < 0 || s > 3) return false;
  p_.scroll_bars = s;
  recreate();
  return true;
}

bool TextBox::Locked(bool on) {
  if (!usable()) return false;
  p_.locked = on;
  // Read-only can be switched on a living EDIT control, so the window need not be made again and
  // the selection stays.
  if (hwnd_) SendMessageA(hwnd_, EM_SETREADONLY, on, 0);
  return true;
}

bool TextBox::PasswordChar(char c) {
  if (!usable()) return false;
  p_.password_char = c;
  recreate();
  return true;
}

HBRUSH TextBox::ctl_color(HDC dc) { return Control::ctl_color(dc); }

// ---------------------------------------------------------------------------------------------
// Buttons

CommandButton::CommandButton(Form* form, Container* container) : Control(form, container ? container : form) {}

void CommandButton::create_window() { make_window("BUTTON", BS_PUSHBUTTON | WS_TABSTOP, 0, p_.caption.c_str()); }

bool CommandButton::Caption(std::string text) {
  if (!usable()) return false;
  p_.caption = std::move(text);
  if (hwnd_) SetWindowTextA(hwnd_, p_.caption.c_str());
  return true;
}

bool CommandButton::Value(bool pressed) {
  if (!usable()) return false;
  // Setting Value to true acts as pressing the button: the Click handler has run by the time this
  // returns. False has no effect.
  if (pressed) fire(*this, Click{});
  return true;
}

void CommandButton::notify(int code) {
  if (code == BN_CLICKED) fire(*this, Click{});
}

CheckBox::CheckBox(Form* form, Container* container) : Control(form, container ? container : form) {}

void CheckBox::create_window() {
  // BS_3STATE does not change its mark by itself when clicked. The click arrives in notify(), and
  // Value() sets the mark, so p_.value and the window stay alike.
  if (make_window("BUTTON", BS_3STATE | WS_TABSTOP, 0, p_.caption.c_str()))
    SendMessageA(hwnd_, BM_SETCHECK, p_.value, 0);
}

bool CheckBox::Caption(std::string text) {
  if (!usable()) return false;
  p_.caption = std::move(text);
  if (hwnd_) SetWindowTextA(hwnd_, p_.caption.c_str());
  return true;
}

// Fires Click for a change by program as well as by the user; setting the present value again
// fires nothing.
bool CheckBox::Value(int v) {
  if (!usable() || v < 0 || v > 2) return false;
  if (v == p_.value) return true;
  p_.value = v;
  if (hwnd_) SendMessageA(hwnd_, BM_SETCHECK, v, 0);
  fire(*this, Click{});
  return true;
}

void CheckBox::notify(int code) {
  // A click unchecks a checked box; from unchecked or from the third state it goes to checked.
  if (code == BN_CLICKED) Value(p_.value == vbChecked ? vbUnchecked : vbChecked);
}

HBRUSH CheckBox::ctl_color(HDC dc) { return Control::ctl_color(dc); }

OptionButton::OptionButton(Form* form, Container* container) : Control(form, container ? container : form) {}

void OptionButton::create_window() {
  // BS_RADIOBUTTON, like the check box, leaves its mark to us, so that Value() can keep the group
  // in order.
  if (make_window("BUTTON", BS_RADIOBUTTON | WS_TABSTOP, 0, p_.caption.c_str()))
    SendMessageA(hwnd_, BM_SETCHECK, p_.value ? BST_CHECKED : BST_UNCHECKED, 0);
}

bool OptionButton::Caption(std::string text) {
  if (!usable()) return false;
  p_.caption = std::move(text);
  if (hwnd_) SetWindowTextA(hwnd_, p_.caption.c_str());
  return true;
}

bool OptionButton::Value(bool on) {
  if (!usable()) return false;
  // Switching off is silent. This is what keeps a change of choice to a single Click, fired by the
  // button that was switched on.
  if (!on) {
    p_.value = 0;
    if (hwnd_) SendMessageA(hwnd_, BM_SETCHECK, BST_UNCHECKED, 0);
    return true;
  }
  if (p_.value) return true;
  // The option buttons of one container form a group. The others are cleared before this one is
  // set, so its Click handler sees exactly one button on.
  if (container_)
    for (Control* c : container_->children())
      if (auto* o = dynamic_cast<OptionButton*>(c); o && o != this && o->p_.value) o->Value(false);
  p_.value = 1;
  if (hwnd_) SendMessageA(hwnd_, BM_SETCHECK, BST_CHECKED, 0);
  fire(*this, Click{});
  return true;
}

void OptionButton::notify(int code) {
  if (code == BN_CLICKED) Value(true);
}

HBRUSH OptionButton::ctl_color(HDC dc) { return Control::ctl_color(dc); }

// ---------------------------------------------------------------------------------------------
// Lists

ListControl::ListControl(Form* form, Container* container) : Control(form, container ? container : form) {
  p_.fore = 0x80000008;
  p_.back = 0x80000005;
}

void ListControl::create_window() {}

// p_.items is the real list and the window shows a copy of it. This loads the copy again and
// selects list_index, where -1 means no selection. Selecting by message sends no notification, so
// no Click results.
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
  if (i < 0 || i > ListCount()) return false;
  p_.items.insert(p_.items.begin() + i, item);
  // The selection stays on the same item when one is inserted at or before it: with index 1
  // selected, inserting at 0 makes it 2. No event is fired for that.
  if (p_.list_index >= i) ++p_.list_index;
  if (hwnd_)
    SendMessageA(hwnd_, is_combo() ? CB_INSERTSTRING : LB_INSERTSTRING, static_cast<WPARAM>(i),
                 reinterpret_cast<LPARAM>(item.c_str()));
  return true;
}

bool ListControl::RemoveItem(int i) {
  if (!usable() || i < 0 || i >= ListCount()) return false;
  p_.items.erase(p_.items.begin() + i);
  // Removing the selected item leaves nothing selected; removing one before it moves the index
  // down by one.
  if (p_.list_index == i) p_.list_index = -1;
  else if (p_.list_index > i) --p_.list_index;
  if (hwnd_) SendMessageA(hwnd_, is_combo() ? CB_DELETESTRING : LB_DELETESTRING, static_cast<WPARAM>(i), 0);
  return true;
}

bool ListControl::Clear() {
  if (!usable()) return false;
  p_.items.clear();
  p_.list_index = -1;
  if (is_combo()) p_.text.clear();
  fill();
  if (hwnd_ && is_combo()) SetWindowTextA(hwnd_, "");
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
  // The list controls have no message to replace the text of an item, so the window's list is
  // filled again, which also selects the current item again.
  fill();
  return true;
}

// -1 clears the selection. Setting the present index does nothing; every other accepted change
// fires Click, -1 included. In a combo box the text follows the selection.
bool ListControl::ListIndex(int i) {
  if (!usable() || i < -1 || i >= ListCount()) return false;
  if (i == p_.list_index) return true;
  p_.list_index = i;
  if (is_combo()) p_.text = i >= 0 ? p_.items[static_cast<size_t>(i)] : std::string();
  if (hwnd_) SendMessageA(hwnd_, is_combo() ? CB_SETCURSEL : LB_SETCURSEL, static_cast<WPARAM>(i), 0);
  fire(*this, Click{});
  return true;
}

ComboBox::ComboBox(Form* form, Container* container) : ListControl(form, container) { p_.height = 315; }

void ComboBox::create_window() {
  DWORD s = WS_TABSTOP | WS_VSCROLL | CBS_AUTOHSCROLL | (p_.style == DropdownList ? CBS_DROPDOWNLIST : CBS_DROPDOWN);
  // make_window() takes its size from p_.height, so that is enlarged for the call and then put
  // back; Height() goes on reporting the box without its list.
  double h = p_.height;
  p_.height += tw(200);  // the window includes the drop-down list
  HWND made = make_window("COMBOBOX", s, 0, "");
  p_.height = h;
  if (!made) return;
  fill();
  if (p_.style != DropdownList) {
    // Set after fill(), because selecting an item there writes into the edit field, and the typed
    // text need not be one of the items.
    SetWindowTextA(hwnd_, p_.text.c_str());
    // The edit field is a child window of the combo box and gets the keyboard itself, so it is
    // subclassed on its own. combo_edit_proc undoes this when the field is destroyed.
    if (HWND edit = FindWindowExA(hwnd_, nullptr, "Edit", nullptr)) {
      SetPropA(edit, "QfFormsCombo", this);
      SetPropA(edit, "QfFormsComboOld", reinterpret_cast<HANDLE>(GetWindowLongPtrA(edit, GWLP_WNDPROC)));
      SetWindowLongPtrA(edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(combo_edit_proc));
    }
  }
}

bool ComboBox::Style(int s) {
  if (!usable() || (s != Dropdown && s != DropdownList)) return false;
  p_.style = s;
  recreate();
  return true;
}

std::string ComboBox::Text() const {
  touch();
  return p_.text;
}

bool ComboBox::Text(std::string text) {
  if (!usable()) return false;
  int match = -1;
  for (int i = 0; i < ListCount(); ++i)
    if (p_.items[static_cast<size_t>(i)] == text) match = i;
  // A box without typing accepts just a text that is in its list, and then behaves as if that item
  // were selected, with Click instead of Change. If several items are equal, the last one is
  // taken.
  if (p_.style == DropdownList) return match >= 0 && ListIndex(match);
  if (text == p_.text) return true;
  p_.text = std::move(text);
  p_.list_index = match;
  if (hwnd_) {
    // The selection goes first, since CB_SETCURSEL overwrites the edit field, and with -1 clears
    // it; the text is written afterwards.
    SendMessageA(hwnd_, CB_SETCURSEL, static_cast<WPARAM>(match), 0);
    SetWindowTextA(hwnd_, p_.text.c_str());
  }
  fire(*this, Change{});
  return true;
}

void ComboBox::notify(int code) {
  if (!hwnd_) return;
  if (code == CBN_SELCHANGE) {
    int i = static_cast<int>(SendMessageA(hwnd_, CB_GETCURSEL, 0, 0));
    // Choosing the item that is already selected fires nothing.
    if (i == p_.list_index || i < 0 || i >= ListCount()) return;
    p_.list_index = i;
    p_.text = p_.items[static_cast<size_t>(i)];
    fire(*this, Click{});
  } else if (code == CBN_EDITCHANGE) {
    char buf[4096] = {};
    GetWindowTextA(hwnd_, buf, sizeof buf);
    if (p_.text == buf) return;
    p_.text = buf;
    // Typed text is not tied to an item, so the selection is dropped.
    p_.list_index = -1;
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
  // LBS_NOTIFY is needed for the notifications that notify() handles. LBS_NOINTEGRALHEIGHT keeps
  // the height that was set; otherwise the list box would shrink to whole rows.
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
    if (i == p_.list_index || i < -1 || i >= ListCount()) return;
    p_.list_index = i;
    fire(*this, Click{});
  } else if (code == LBN_DBLCLK) {
    fire(*this, DblClick{});
  }
}

// ---------------------------------------------------------------------------------------------
// Frame and PictureBox

Frame::Frame(Form* form, Container* container) : Container(form, container ? container : form) {
  p_.width = 2000;
  p_.height = 1500;
}

// The image is made before the children, so transparent labels and images find something to copy
// when they are painted. WS_EX_CONTROLPARENT lets keyboard navigation reach the controls inside
// the frame.
void Frame::create_window() {
  if (make_window(kClass, WS_CLIPCHILDREN, WS_EX_CONTROLPARENT, p_.caption.c_str())) {
    make_image();
    create_children();
  }
}

bool Frame::Caption(std::string text) {
  if (!usable()) return false;
  p_.caption = std::move(text);
  if (hwnd_) InvalidateRect(hwnd_, nullptr, FALSE);
  return true;
}

void Frame::paint(HDC dc) {
  Container::paint(dc);
  RECT rc{};
  GetClientRect(hwnd_, &rc);
  HGDIOBJ old = SelectObject(dc, font_handle());
  TEXTMETRICA tm{};
  GetTextMetricsA(dc, &tm);
  // The edge begins at half the height of the text, so the caption sits on the top line: with a
  // height of 13 it starts at pixel 6. The caption is then drawn opaque, which covers the part of
  // the line behind it.
  RECT edge{0, tm.tmHeight / 2, rc.right, rc.bottom};
  DrawEdge(dc, &edge, EDGE_ETCHED, BF_RECT);
  if (!p_.caption.empty()) {
    SetBkColor(dc, ResolveColor(p_.back));
    SetBkMode(dc, OPAQUE);
    SetTextColor(dc, ResolveColor(p_.fore));
    TextOutA(dc, 8, 0, p_.caption.c_str(), static_cast<int>(p_.caption.size()));
  }
  SelectObject(dc, old);
}

PictureBox::PictureBox(Form* form, Container* container) : Container(form, container ? container : form) {
  p_.width = 1215;
  p_.height = 1215;
  p_.border_style = 1;
}

void PictureBox::create_window() {
  if (make_window(kClass, WS_CLIPCHILDREN | WS_TABSTOP, p_.border_style ? WS_EX_CLIENTEDGE : 0, "")) {
    make_image();
    create_children();
  }
}

double PictureBox::client_w() const {
  if (hwnd_) {
    RECT rc{};
    GetClientRect(hwnd_, &rc);
    return tw(rc.right);
  }
  // Before there is a window, the sunken edge is counted as 2 pixels on each side, 4 in all.
  return std::max(0.0, p_.width - (p_.border_style ? tw(4) : 0));
}

double PictureBox::client_h() const {
  if (hwnd_) {
    RECT rc{};
    GetClientRect(hwnd_, &rc);
    return tw(rc.bottom);
  }
  return std::max(0.0, p_.height - (p_.border_style ? tw(4) : 0));
}

bool PictureBox::AutoSize(bool on) {
  if (!usable()) return false;
  p_.auto_size = on;
  fit();
  return true;
}

bool PictureBox::BorderStyle(int s) {
  if (!usable() || s < 0 || s > 1) return false;
  p_.border_style = s;
  recreate();
  return true;
}

bool PictureBox::Picture(forms::Picture picture) {
  if (!Container::Picture(std::move(picture))) return false;
  fit();
  return true;
}

// With AutoSize the box takes the size of the picture plus its border, so the client area fits the
// picture: 32 pixels give 36, or 540 twips at 15 twips per pixel. Without a picture the size
// stays.
void PictureBox::fit() {
  if (!p_.auto_size || !p_.picture) return;
  int border = p_.border_style ? 4 : 0;
  p_.width = tw(p_.picture.Width() + border);
  p_.height = tw(p_.picture.Height() + border);
  place();
}

bool PictureBox::message(UINT m, WPARAM w, LPARAM l, LRESULT& r) {
  if (m == WM_LBUTTONDOWN || m == WM_RBUTTONDOWN) ::SetFocus(hwnd_);  // takes the focus on a click
  if (m == WM_GETDLGCODE) {
    // Asks for arrow keys and characters, so that dialog-style key handling passes them to this
    // control instead of using them to move the focus.
    r = DLGC_WANTARROWS | DLGC_WANTCHARS;
    return true;
  }
  return Container::message(m, w, l, r);
}

// ---------------------------------------------------------------------------------------------
// Scroll bars and progress bar

ScrollBar::ScrollBar(Form* form, Container* container, bool vertical)
    : Control(form, container ? container : form), vertical_(vertical) {
  p_.width = vertical ? 255 : 1215;
  p_.height = vertical ? 1215 : 255;
}

void ScrollBar::create_window() {
  if (make_window("SCROLLBAR", (vertical_ ? SBS_VERT : SBS_HORZ) | WS_TABSTOP, 0, "")) push_range();
}

void ScrollBar::push_range() {
  if (!hwnd_) return;
  SCROLLINFO si{};
  si.cbSize = sizeof si;
  si.fMask = SIF_RANGE | SIF_POS;
  // The program may set Min above Max, but SetScrollInfo needs the smaller limit first.
  si.nMin = std::min(p_.min, p_.max);
  si.nMax = std::max(p_.min, p_.max);
  si.nPos = p_.value;
  SetScrollInfo(hwnd_, SB_CTL, &si, TRUE);
}

bool ScrollBar::in_range(int v) const { return v >= std::min(p_.min, p_.max) && v <= std::max(p_.min, p_.max); }

// Rejects a value outside the limits instead of clamping it, and fires Change when the value
// really changes.
bool ScrollBar::Value(int v) {
  if (!usable() || !in_range(v)) return false;
  if (v == p_.value) return true;
  p_.value = v;
  push_range();
  fire(*this, Change{});
  return true;
}

bool ScrollBar::Min(int v) {
  if (!usable() || v < -32768 || v > 32767) return false;
  p_.min = v;
  push_range();
  // A value left outside by the new limit is moved to the nearest one through Value(), so Change
  // is fired: with a minimum of 0 and a value of 50, setting Max to 30 gives 30. Max() below works
  // the same way.
  if (!in_range(p_.value)) Value(std::clamp(p_.value, std::min(p_.min, p_.max), std::max(p_.min, p_.max)));
  return true;
}

bool ScrollBar::Max(int v) {
  if (!usable() || v < -32768 || v > 32767) return false;
  p_.max = v;
  push_range();
  if (!in_range(p_.value)) Value(std::clamp(p_.value, std::min(p_.min, p_.max), std::max(p_.min, p_.max)));
  return true;
}

bool ScrollBar::SmallChange(int v) {
  if (!usable() || v < 1 || v > 32767) return false;
  p_.small_change = v;
  return true;
}

bool ScrollBar::LargeChange(int v) {
  if (!usable() || v < 1 || v > 32767) return false;
  p_.large_change = v;
  return true;
}

// Called by the container when the user works the bar. The system does not move the thumb of a
// scroll bar control by itself, so push_range() sets the new position.
void ScrollBar::scrolled(int code, int pos) {
  const int lo = std::min(p_.min, p_.max), hi = std::max(p_.min, p_.max);
  int v = p_.value;
  bool tracking = false;
  switch (code) {
    case SB_LINEUP: v -= p_.small_change; break;
    case SB_LINEDOWN: v += p_.small_change; break;
    case SB_PAGEUP: v -= p_.large_change; break;
    case SB_PAGEDOWN: v += p_.large_change; break;
    case SB_TOP: v = lo; break;
    case SB_BOTTOM: v = hi; break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION:  // values stay within 16 bits, so the message's position is enough
      v = pos;
      tracking = code == SB_THUMBTRACK;
      break;
    default: return;
  }
  // A step can go past a limit: from 95 with a large change of 10 and a maximum of 100, the result
  // 105 becomes 100. If the value is then unchanged, no event follows.
  v = std::clamp(v, lo, hi);
  if (v == p_.value) return;
  p_.value = v;
  push_range();
  fire(*this, tracking ? Event(Scroll{}) : Event(Change{}));
}

ProgressBar::ProgressBar(Form* form, Container* container) : Control(form, container ? container : form) {
  p_.max = 100;
  p_.height = 255;
  p_.width = 2000;
}

void ProgressBar::create_window() {
  if (make_window(PROGRESS_CLASSA, 0, 0, "")) {
    SendMessageA(hwnd_, PBM_SETRANGE32, static_cast<WPARAM>(p_.min), p_.max);
    SendMessageA(hwnd_, PBM_SETPOS, static_cast<WPARAM>(p_.value), 0);
  }
}

bool ProgressBar::Value(int v) {
  if (!usable() || v < p_.min || v > p_.max) return false;
  p_.value = v;
  if (hwnd_) SendMessageA(hwnd_, PBM_SETPOS, static_cast<WPARAM>(v), 0);
  return true;
}

// The minimum has to stay below the maximum, and a value that falls outside is pulled in without
// an event. Max() does the same from the other side.
bool ProgressBar::Min(int v) {
  if (!usable() || v >= p_.max) return false;
  p_.min = v;
  p_.value = std::max(p_.value, v);
  if (hwnd_) SendMessageA(hwnd_, PBM_SETRANGE32, static_cast<WPARAM>(p_.min), p_.max);
  return true;
}

bool ProgressBar::Max(int v) {
  if (!usable() || v <= p_.min) return false;
  p_.max = v;
  p_.value = std::min(p_.value, v);
  if (hwnd_) SendMessageA(hwnd_, PBM_SETRANGE32, static_cast<WPARAM>(p_.min), p_.max);
  return true;
}

// ---------------------------------------------------------------------------------------------
// Timer: a thread timer, so that it runs in every message loop, nested ones too

namespace {
void CALLBACK timer_proc(HWND, UINT, UINT_PTR id, DWORD) {
  // A tick can still be waiting in the message queue after its timer was stopped. Its id is no
  // longer in the table then, and it is ignored.
  auto it = timers().find(id);
  if (it != timers().end()) it->second->tick();
}
}  // namespace

// The container argument is ignored: a timer has no window and no place in a container.
Timer::Timer(Form* form, Container*) : Control(form, nullptr) { p_.enabled = true; }

// Stops the timer and takes it out of the table, so timer_proc() cannot reach an object that is
// gone.
Timer::~Timer() { Timer::destroy_window(); }

void Timer::tick() {
  if (p_.enabled && p_.interval > 0) fire(*this, TimerTick{});
}

// Stops a running timer and starts it again if the conditions hold, so each change of Interval or
// Enabled begins a full new interval. An interval of 0 means stopped.
void Timer::restart() {
  if (id_) {
    KillTimer(nullptr, id_);
    timers().erase(id_);
    id_ = 0;
  }
  if (!alive_ || !form_ || !form_->Loaded() || !p_.enabled || p_.interval <= 0) return;
  // With a null window SetTimer ignores the id passed in and returns a new one, which becomes the
  // key in the table.
  id_ = SetTimer(nullptr, 0, static_cast<UINT>(p_.interval), timer_proc);
  if (id_) timers()[id_] = this;
}

void Timer::create_window() { restart(); }

// There is no window to destroy, but Unload() calls this for the form's controls, and that is what
// stops the timer.
void Timer::destroy_window() {
  if (id_) {
    KillTimer(nullptr, id_);
    timers().erase(id_);
    id_ = 0;
  }
}

bool Timer::Interval(int ms) {
  if (!usable() || ms < 0 || ms > 65535) return false;
  p_.interval = ms;
  restart();
  return true;
}

bool Timer::Enabled(bool on) {
  if (!usable()) return false;
  p_.enabled = on;
  restart();
  return true;
}

// ---------------------------------------------------------------------------------------------
// Menus

namespace {
// Ids are handed out once and not reused, so find() can identify an item across different menus. A
// WM_COMMAND message carries 16 bits of the id, so ids have to stay within 65535.
UINT next_menu_id() {
  static UINT id = 1000;
  return id++;
}
}  // namespace

Menu::Menu(Form* form, std::string caption) : Control(form, nullptr), id_(next_menu_id()) {
  p_.caption = std::move(caption);
  if (form) form->register_menu(this);
}

Menu::Menu(Menu* parent, std::string caption)
    : Control(parent ? parent->GetForm() : nullptr, nullptr), parent_(parent), id_(next_menu_id()) {
  p_.caption = std::move(caption);
  // A sub-item is listed in its parent, and the menu bar reaches it through the parent's build().
  if (parent) parent->items_.push_back(this);
}

// The native menu is rebuilt from the items after a change. Before the form is loaded there is
// nothing to update, since create_window() builds the bar.
void Menu::changed() {
  if (form_ && form_->Loaded()) form_->rebuild_menu_bar();
}

bool Menu::Caption(std::string text) {
  if (!usable()) return false;
  p_.caption = std::move(text);
  changed();
  return true;
}

bool Menu::Enabled(bool on) {
  if (!usable()) return false;
  p_.enabled = on;
  changed();
  return true;
}

bool Menu::Visible(bool on) {
  if (!usable()) return false;
  p_.visible = on;
  changed();
  return true;
}

bool Menu::Checked(bool on) {
  if (!usable()) return false;
  p_.checked = on;
  changed();
  return true;
}

// Makes a new native menu on each call, which the caller has to destroy or hand over. A submenu
// added with MF_POPUP belongs to the menu above it, so destroying the topmost one frees them all.
// Hidden items are left out, and the caption "-" makes a separator.
HMENU Menu::build() const {
  HMENU m = CreatePopupMenu();
  for (Menu* item : items_) {
    if (!item->p_.visible) continue;
    UINT flags = (item->p_.enabled ? 0 : MF_GRAYED) | (item->p_.checked ? MF_CHECKED : 0);
    if (item->p_.caption == "-") {
      AppendMenuA(m, MF_SEPARATOR, 0, nullptr);
    } else if (!item->items_.empty()) {
      AppendMenuA(m, MF_POPUP | flags, reinterpret_cast<UINT_PTR>(item->build()), item->p_.caption.c_str());
    } else {
      AppendMenuA(m, MF_STRING | flags, item->id_, item->p_.caption.c_str());
    }
  }
  return m;
}

// Searches this item and then everything below it, depth first; null means that the id belongs to
// another menu.
Menu* Menu::find(UINT id) {
  if (id == id_) return this;
  for (Menu* item : items_)
    if (Menu* m = item->find(id)) return m;
  return nullptr;
}

}  // namespace forms
