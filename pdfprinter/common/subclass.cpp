/*
 * Chains up to kMaxPerWindow objects on one window. A window property holds the object attached
 * last, next_ leads to the older ones, and SubclassWndProc stands in for the window's own
 * procedure. For each message it walks the chain through BeforeMessage, calls the original
 * procedure unless an object stopped the message, then runs AfterMessage on the objects it
 * visited. The last object to leave the chain puts the original procedure back.
 */
#include "common/subclass.h"

#include <tchar.h>

#include <cstdlib>
#include <cstring>

#include "codec/report.h"
#include "common/globals.h"

namespace {

TCHAR g_property_name[160];

// "<AppTitle>2CSubclassWindow" without blanks, built once per module.
const TCHAR* PropertyName() {
  // An empty buffer means the name is not built yet, so AppTitle must be set before the first
  // call; a later change of the title no longer alters the name.
  if (g_property_name[0] == 0) {
    TCHAR raw[160];
    _sntprintf(raw, 159, TEXT("%s%dCSubclassWindow"), CommonGlobals.AppTitle, 2);
    // _sntprintf writes no terminator when the text fills the whole limit.
    raw[159] = 0;
    TCHAR* out = g_property_name;
    for (const TCHAR* p = raw; *p; ++p)
      if (*p != TEXT(' ')) *out++ = *p;
    *out = 0;
  }
  return g_property_name;
}

CSubclassWindow* ChainHead(HWND window) { return static_cast<CSubclassWindow*>(GetProp(window, PropertyName())); }

}  // namespace

CSubclassWindow::CSubclassWindow() = default;

CSubclassWindow::~CSubclassWindow() { Unsubclass(); }

int CSubclassWindow::Subclass(HWND window, int auto_delete, int quiet) {
  if (window_ != nullptr) return 1;
  CSubclassWindow* head = ChainHead(window);
  int count = 0;
  for (CSubclassWindow* o = head; o != nullptr; o = o->next_) ++count;
  if (count >= kMaxPerWindow) {
    if (!quiet) ReportInternalError("CSubclassWindow::Subclass: too many objects on one window");
    return 0;
  }
  // The property is set before any member changes, so a failure leaves this object unattached and
  // the old chain intact.
  if (!SetProp(window, PropertyName(), this)) {
    if (!quiet) ReportCallFailed("SetProp");
    return 0;
  }
  next_ = head;
  window_ = window;
  if (next_ == nullptr) {
    previous_ = reinterpret_cast<WNDPROC>(
        SetWindowLongPtr(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&SubclassWndProc)));
  } else {
    // Only the first object replaces the window procedure. Later ones copy the saved pointer, so
    // whichever object remains last can restore it.
    previous_ = next_->previous_;
  }
  auto_delete_ = auto_delete;
  return 1;
}

void CSubclassWindow::Unsubclass() {
  if (window_ != nullptr) {
    CSubclassWindow* head = ChainHead(window_);
    CSubclassWindow* before = nullptr;
    for (CSubclassWindow* o = head; o != nullptr; before = o, o = o->next_) {
      if (o != this) continue;
      if (before != nullptr) {
        before->next_ = next_;
      } else if (next_ != nullptr) {
        SetProp(window_, PropertyName(), next_);
      } else {
        RemoveProp(window_, PropertyName());
        SetWindowLongPtr(window_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous_));
      }
      break;
    }
  }
  // Cleared members make a second call harmless, which the destructor relies on after an explicit
  // detach.
  window_ = nullptr;
  previous_ = nullptr;
  next_ = nullptr;
}

int CSubclassWindow::BeforeMessage(HWND, UINT, WPARAM, LPARAM, LRESULT*) { return 1; }
void CSubclassWindow::AfterMessage(HWND, UINT, WPARAM, LPARAM, LRESULT*) {}

LRESULT CALLBACK SubclassWndProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  CSubclassWindow* head = ChainHead(window);
  if (head == nullptr) return DefWindowProc(window, message, wparam, lparam);
  // Saved now because the WM_NCDESTROY branch may clear or delete the head before the original
  // procedure is called.
  const WNDPROC previous = head->previous_;
  LRESULT result = 0;
  bool go_on = true;
  CSubclassWindow* visited[CSubclassWindow::kMaxPerWindow];
  int count = 0;
  for (CSubclassWindow* o = head; o != nullptr && count < CSubclassWindow::kMaxPerWindow; o = o->next_) {
    visited[count++] = o;
    if (!o->BeforeMessage(window, message, wparam, lparam, &result)) {
      go_on = false;
      break;
    }
  }
  if (message == WM_NCDESTROY) {
    for (CSubclassWindow* o = ChainHead(window); o != nullptr;) {
      // Read first, since Unsubclass clears next_ and the object may then be deleted.
      CSubclassWindow* next = o->next_;
      o->Unsubclass();
      if (o->auto_delete_) {
        // A deleted object must leave the visited list, or the AfterMessage loop below would call
        // into freed memory.
        for (int i = 0; i < count; ++i)
          if (visited[i] == o) {
            std::memmove(&visited[i], &visited[i + 1], sizeof(visited[0]) * static_cast<std::size_t>(count - i - 1));
            --count;
            break;
          }
        delete o;
      }
      o = next;
    }
  }
  if (go_on && previous != nullptr) result = CallWindowProc(previous, window, message, wparam, lparam);
  if (IsWindow(window))
    for (int i = 0; i < count; ++i) visited[i]->AfterMessage(window, message, wparam, lparam, &result);
  return result;
}
