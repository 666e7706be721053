// The one path from window procedures (and tests) to the handlers: the window class and its
// procedures, the dispatcher with its key preview, and the bookkeeping of controls unloaded
// while their own event runs.
#include "runtime.h"

#include <commctrl.h>

#include <algorithm>
#include <exception>
#include <map>
#include <tuple>
#include <typeindex>

#include "globals.h"

namespace forms {

namespace detail {

namespace {

std::function<void(const std::string&)>& error_sink() {
  static std::function<void(const std::string&)> sink;
  return sink;
}

// Raised and lowered by Running. Above zero, a control may still have its own code on the call
// stack, so retire must not destroy it.
int depth = 0;  // window procedures and fired events now running
// Arrays with retired elements that wait for the outermost Running to end; retire enters an array
// once, however many elements it retires.
std::vector<ControlArrayBase*>& burials() {
  static std::vector<ControlArrayBase*> v;
  return v;
}

// Keyed by the form's class, so a hook serves each form of that class and can be set before such a
// form exists.
std::map<std::type_index, std::function<void(Form&)>>& modal_hooks() {
  static std::map<std::type_index, std::function<void(Form&)>> m;
  return m;
}

// Each event with its handler and the handler's arguments after the index: one table for the
// handlers of single controls (Events) and of control arrays (IndexedEvents). Key handlers get
// the event's own fields, so that what they change comes back in the event.
template <class H> auto slot(H& h, MouseDown& e) { return std::pair(&h.MouseDown, std::tie(e.Button, e.Shift, e.X, e.Y)); }
template <class H> auto slot(H& h, MouseMove& e) { return std::pair(&h.MouseMove, std::tie(e.Button, e.Shift, e.X, e.Y)); }
template <class H> auto slot(H& h, MouseUp& e) { return std::pair(&h.MouseUp, std::tie(e.Button, e.Shift, e.X, e.Y)); }
template <class H> auto slot(H& h, Click&) { return std::pair(&h.Click, std::tuple<>()); }
template <class H> auto slot(H& h, DblClick&) { return std::pair(&h.DblClick, std::tuple<>()); }
template <class H> auto slot(H& h, Change&) { return std::pair(&h.Change, std::tuple<>()); }
template <class H> auto slot(H& h, Scroll&) { return std::pair(&h.Scroll, std::tuple<>()); }
template <class H> auto slot(H& h, KeyDown& e) { return std::pair(&h.KeyDown, std::tie(e.KeyCode, e.Shift)); }
template <class H> auto slot(H& h, KeyUp& e) { return std::pair(&h.KeyUp, std::tie(e.KeyCode, e.Shift)); }
template <class H> auto slot(H& h, KeyPress& e) { return std::pair(&h.KeyPress, std::tie(e.KeyAscii)); }
template <class H> auto slot(H& h, GotFocus&) { return std::pair(&h.GotFocus, std::tuple<>()); }
template <class H> auto slot(H& h, LostFocus&) { return std::pair(&h.LostFocus, std::tuple<>()); }
template <class H> auto slot(H& h, TimerTick&) { return std::pair(&h.Timer, std::tuple<>()); }
template <class H> auto slot(H& h, RowColChange& e) { return std::pair(&h.RowColChange, std::tie(e.LastRow, e.LastCol)); }
template <class H> auto slot(H& h, HeadClick& e) { return std::pair(&h.HeadClick, std::tie(e.ColIndex)); }
template <class H> auto slot(H& h, CloseUp&) { return std::pair(&h.CloseUp, std::tuple<>()); }

// Calls the handler of the event, if one is set; `index...` is the element's index for arrays.
template <class H, class... I>
void invoke(H& handlers, Event& e, I... index) {
  std::visit(
      [&](auto& ev) {
        // The overload of slot is picked by the event's type, so an event type without a slot
        // fails to compile.
        auto found = slot(handlers, ev);
        auto& handler = *found.first;
        // An unset handler is skipped. For element 2 of an array a MouseDown calls handler(2,
        // Button, Shift, X, Y); for a single control the index is absent.
        if (handler) std::apply([&](auto&... a) { handler(index..., a...); }, found.second);
      },
      e);
}

bool is_key(const Event& e) {
  return std::holds_alternative<KeyDown>(e) || std::holds_alternative<KeyUp>(e) || std::holds_alternative<KeyPress>(e);
}

}  // namespace

void report(const std::string& what) {
  if (error_sink()) {
    error_sink()(what);
  } else {
    OutputDebugStringA(("forms: " + what + "\n").c_str());
  }
}

Running::Running() { ++depth; }
// Only the outermost Running buries. The list is moved out and emptied first: a window message
// handled during the burial brings depth back to 0 again, and that inner end must not find the
// same arrays.
Running::~Running() {
  if (--depth == 0 && !burials().empty()) {
    auto list = std::move(burials());
    burials().clear();
    for (auto* a : list) Runtime::bury(*a);
  }
}

bool event_running() { return depth > 0; }

std::vector<Form*>& loaded_forms() {
  static std::vector<Form*> v;
  return v;
}

// typeid looks through the reference at the form's real class. The pointer leads into the map and
// dies when that hook is removed, so a caller that runs the hook should copy it first.
const std::function<void(Form&)>* modal_hook(const Form& form) {
  auto it = modal_hooks().find(std::type_index(typeid(form)));
  return it == modal_hooks().end() ? nullptr : &it->second;
}

// Rounds to the nearest pixel, so the way back through tw can lose twips: at 15 twips per pixel
// 320 becomes 21 pixels, and 21 pixels become 315.
int px(double twips) { return static_cast<int>(std::lround(twips / TwipsPerPixel())); }
double tw(int pixels) { return pixels * TwipsPerPixel(); }

// A negative GetKeyState means the key is down, as of the message now being handled rather than at
// this very moment.
int shift_state() {
  return (GetKeyState(VK_SHIFT) < 0 ? vbShiftMask : 0) | (GetKeyState(VK_CONTROL) < 0 ? vbCtrlMask : 0) |
         (GetKeyState(VK_MENU) < 0 ? vbAltMask : 0);
}

// Numbers without a case get the arrow. These are shared system cursors, so the caller must not
// destroy them.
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

// Finds the control through the property on its window; a window that carries no such property
// gives nullptr.
Control* control_of(HWND h) { return h ? static_cast<Control*>(GetPropA(h, kProp)) : nullptr; }

// A handler swallows a key by setting its code to 0; fire asks this between the form's preview and
// the control.
bool key_zeroed(const Event& e) {
  if (auto* k = std::get_if<KeyDown>(&e)) return k->KeyCode == 0;
  if (auto* k = std::get_if<KeyUp>(&e)) return k->KeyCode == 0;
  if (auto* k = std::get_if<KeyPress>(&e)) return k->KeyAscii == 0;
  return false;
}

// The static's initialiser runs once, so repeated calls register nothing twice. Without CS_DBLCLKS
// the windows would get no double click messages.
void register_class() {
  static bool done = [] {
    INITCOMMONCONTROLSEX icc{sizeof icc, ICC_WIN95_CLASSES | ICC_PROGRESS_CLASS | ICC_BAR_CLASSES};
    InitCommonControlsEx(&icc);
    WNDCLASSA wc{};
    wc.style = CS_DBLCLKS | CS_OWNDC;
    wc.lpfnWndProc = Runtime::own_proc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.lpszClassName = kClass;
    return RegisterClassA(&wc) != 0;
  }();
  (void)done;
}

// Owner for forms kept off the taskbar, since an owned window gets no button there. It is made
// again if it has been destroyed, and its null create parameter means own_proc ties no control to
// it.
HWND hidden_owner() {
  static HWND h = nullptr;
  if (!h || !IsWindow(h)) {
    register_class();
    h = CreateWindowExA(0, kClass, "", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
  }
  return h;
}

// Offers the message to the control only if h is still the control's own window. With handled left
// false, the calling procedure passes the message on to the system's handling.
LRESULT Runtime::run_message(Control* c, HWND h, UINT m, WPARAM w, LPARAM l, bool& handled) {
  LRESULT r = 0;
  handled = false;
  if (!c || c->window() != h) return 0;
  guarded("window procedure", [&] { handled = c->message(m, w, l, r); });
  return r;
}

// The procedure of the runtime's own window class.
LRESULT CALLBACK Runtime::own_proc(HWND h, UINT m, WPARAM w, LPARAM l) {
  Running running;
  // The control arrives as the create parameter and is tied to the window here, so that messages
  // sent while CreateWindowExA is still running already reach it. Messages before this one find no
  // control.
  if (m == WM_NCCREATE) {
    auto* c = static_cast<Control*>(reinterpret_cast<CREATESTRUCTA*>(l)->lpCreateParams);
    if (c) {
      SetPropA(h, kProp, c);
      c->hwnd_ = h;
    }
  }
  Control* c = control_of(h);
  bool handled = false;
  LRESULT r = run_message(c, h, m, w, l, handled);
  // The last message a window gets: the tie is cut both ways, so that the control does not keep a
  // dead handle.
  if (m == WM_NCDESTROY) {
    RemovePropA(h, kProp);
    if (c && c->window() == h) c->hwnd_ = nullptr;
  }
  return handled ? r : DefWindowProcA(h, m, w, l);
}

// The subclass of standard windows (EDIT, BUTTON, ...): the control sees each message first.
LRESULT CALLBACK Runtime::sub_proc(HWND h, UINT m, WPARAM w, LPARAM l) {
  Running running;
  Control* c = control_of(h);
  // Fetched before the message runs, because WM_NCDESTROY removes the property below while the old
  // procedure is still needed for the final call.
  WNDPROC old = reinterpret_cast<WNDPROC>(GetPropA(h, "QfFormsOld"));
  bool handled = false;
  LRESULT r = run_message(c, h, m, w, l, handled);
  if (m == WM_NCDESTROY) {
    SetWindowLongPtrA(h, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(old));
    RemovePropA(h, kProp);
    RemovePropA(h, "QfFormsOld");
    if (c && c->window() == h) c->hwnd_ = nullptr;
  }
  if (handled) return r;
  return old ? CallWindowProcA(old, h, m, w, l) : DefWindowProcA(h, m, w, l);
}

// Hands the event to the array's shared handlers, with the element's index, or to the control's
// own. in_event_ counts up and down around the call, so nested events of one control add up.
void Runtime::deliver(Control& c, Event& e) {
  if (!c.alive()) return;
  ++c.in_event_;
  guarded("event handler", [&] {
    if (c.array_) invoke(c.array_->on, e, c.Index());
    else invoke(c.on, e);
  });
  --c.in_event_;
}

}  // namespace detail

void set_error_sink(std::function<void(const std::string&)> sink) { detail::error_sink() = std::move(sink); }

// Running keeps bare pointers to arrays; one destroyed while waiting must leave the list, or the
// burial would use a dead array.
ControlArrayBase::~ControlArrayBase() {
  auto& b = detail::burials();
  b.erase(std::remove(b.begin(), b.end(), this), b.end());
}

// Inside an event the element is only hidden and moved to the graveyard, as its own handler may be
// the caller. Otherwise the unique_ptr destroys it on return.
void ControlArrayBase::retire(std::unique_ptr<Control> element) {
  element->kill();
  if (detail::event_running()) {
    if (element->hwnd_) ShowWindow(element->hwnd_, SW_HIDE);
    graveyard_.push_back(std::move(element));
    auto& b = detail::burials();
    if (std::find(b.begin(), b.end(), this) == b.end()) b.push_back(this);
  }
}

// The event is passed by value and returned, so the caller sees what the handlers changed, such as
// a KeyAscii set to 0. With KeyPreview the form gets a key first and can keep it from the control;
// the test f != &c spares a form from getting its own key twice.
Event fire(Control& c, Event e) {
  detail::Running running;
  Form* f = c.GetForm();
  if (detail::is_key(e) && f && f != &c && f->KeyPreview()) {
    detail::Runtime::deliver(*f, e);
    if (detail::key_zeroed(e)) return e;
  }
  detail::Runtime::deliver(c, e);
  return e;
}

// With the top bit set, the low byte is a system colour index: 0x8000000F asks for index 15, the
// button face. Otherwise the top byte is dropped and the rest is a plain colour.
COLORREF ResolveColor(std::uint32_t color) {
  if (color & 0x80000000u) return GetSysColor(static_cast<int>(color & 0xFF));
  return color & 0x00FFFFFFu;
}

// Returns a copy, so a caller may load or unload forms while walking through it.
std::vector<Form*> Forms() { return detail::loaded_forms(); }

// An empty function removes the hook of that class.
void set_modal_hook(const std::type_info& form_class, std::function<void(Form&)> run) {
  if (run) {
    detail::modal_hooks()[std::type_index(form_class)] = std::move(run);
  } else {
    detail::modal_hooks().erase(std::type_index(form_class));
  }
}

}  // namespace forms
