// Lets a window see, and swallow, the messages posted to it or to its child windows before they
// are dispatched (the conversion window's keyboard shortcuts). One WH_GETMESSAGE hook, installed
// for the thread that registers the first window, serves every registered window of the process;
// windows of other threads are not seen.
#pragma once

#include <windows.h>

#include "common/subclass.h"

class CGetMessageHook {
 public:
  CGetMessageHook();
  // Unhook.
  virtual ~CGetMessageHook();
  CGetMessageHook(const CGetMessageHook&) = delete;
  CGetMessageHook& operator=(const CGetMessageHook&) = delete;

  // 1 when the window's posted messages now pass OnMessage; 0 when this object has a window
  // already, or the hook, the map entry or the subclass cannot be made (reported unless quiet).
  // With delete_with_window the object deletes itself (it must have been made with new) once the
  // window is destroyed.
  int HookMessages(HWND window, int delete_with_window, int quiet);
  // The window's entry and subclass go; the hook goes with the last entry.
  void Unhook();
  HWND GetWindow() const { return window_; }

  // A message taken from the queue for `window` or one of its descendants: nonzero lets it
  // through, 0 swallows it (it becomes WM_NULL for no window).
  virtual int OnMessage(HWND window, MSG* message) = 0;

  // The process's hook, null while no window is registered.
  static HHOOK GetSharedHook();

 private:
  class Watch : public CSubclassWindow {
   public:
    explicit Watch(CGetMessageHook* owner) : owner_(owner) {}
    ~Watch() override;
    void AfterMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam, LRESULT* result) override;

   private:
    CGetMessageHook* owner_;
  };

  HWND window_ = nullptr;
  int delete_with_window_ = 0;
  Watch watch_;
};
