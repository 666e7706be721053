// Inside the forms library only: what the files of the runtime share (the window class, the
// registries, the dispatcher's bookkeeping, pixel and twip conversions). Programs include forms.h,
// never this file.
#pragma once

#include <windows.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "forms.h"
#include "units.h"

namespace forms::detail {

// The window class of forms, frames, picture boxes, labels and images, and the window property
// that leads from a window to its control.
inline constexpr char kClass[] = "QfFormsWindow";
inline constexpr char kProp[] = "QfFormsControl";

// Registers the window class (and the common controls) once.
void register_class();
// Owner of the forms that stay off the taskbar.
HWND hidden_owner();

// Reports an exception that a handler let out; it goes no further.
void report(const std::string& what);
// Runs f, reporting what it throws under `where`.
template <class F>
void guarded(const char* where, F&& f) {
  try {
    f();
  } catch (const std::exception& ex) {
    report(std::string(where) + ": " + ex.what());
  } catch (...) {
    report(std::string(where) + ": unknown exception");
  }
}

// Counts running window procedures and events; the outermost one to finish destroys what was
// unloaded inside an event.
struct Running {
  Running();
  ~Running();
  Running(const Running&) = delete;
  Running& operator=(const Running&) = delete;
};
bool event_running();

std::vector<Form*>& loaded_forms();
// The hook a test set for a form class, or nullptr.
const std::function<void(Form&)>* modal_hook(const Form& form);

// The memory device context pictures are copied through onto images and windows of the screen:
// making one for each copy costs more than the copy.
HDC picture_source();

int px(double twips);
double tw(int pixels);
int shift_state();
HCURSOR cursor_of(int pointer);
Control* control_of(HWND h);

// True when a key handler zeroed the key: the key goes no further.
bool key_zeroed(const Event& e);

// The runtime's access to the controls' protected side.
struct Runtime {
  static LRESULT CALLBACK own_proc(HWND h, UINT m, WPARAM w, LPARAM l);
  static LRESULT CALLBACK sub_proc(HWND h, UINT m, WPARAM w, LPARAM l);
  static void CALLBACK timer_proc(HWND, UINT, UINT_PTR id, DWORD);
  static LRESULT run_message(Control* c, HWND h, UINT m, WPARAM w, LPARAM l, bool& handled);
  static void deliver(Control& c, Event& e);
  static void bury(ControlArrayBase& array) { array.graveyard_.clear(); }
  // The container's image under a child, so that transparent children show what lies beneath.
  static void paint_under(Control& c, HDC dc, const RECT& rc, POINT at);
  static void repaint(Control& c) { c.repaint(); }
  // A child's window, painted: from its owner's one surface, else its own look.
  static void paint_own(Control& c, HDC dc, const RECT& rc);
};

}  // namespace forms::detail
