// The pages' access to the clipboard: opening it for a window, asking for formats, reading the
// character format that rich text on the clipboard starts with (the Bookmarks tab takes a heading
// format from text copied in a word processor), and a window's place in the clipboard-viewer chain
// while it wants to hear of clipboard changes.
#pragma once

#include <windows.h>
#include <richedit.h>

#include "common/subclass.h"

class CClipboard {
 public:
  // Registers the rich-text clipboard format once for the process.
  explicit CClipboard(HWND owner);
  // Closes the clipboard when this object opened it.
  ~CClipboard();
  CClipboard(const CClipboard&) = delete;
  CClipboard& operator=(const CClipboard&) = delete;

  // OpenClipboard for the owner unless this object holds it open already; the open flag.
  int Open();
  void Close();
  int IsOpen() const { return open_; }
  // Opens when needed; 0 when the clipboard cannot be opened or lacks the format.
  int IsFormatAvailable(UINT format);
  // The character format of the first character of the rich text on the clipboard, read by
  // pasting it into a hidden rich-edit control; 1, or 0 when there is no rich text or it cannot
  // be pasted. Leaves the clipboard closed.
  int GetRtfCharFormat(CHARFORMATA* format);

  // The identifier of "Rich Text Format".
  static UINT RtfFormat();

 private:
  HWND owner_;
  int open_ = 0;
};

// Keeps a window in the clipboard-viewer chain and the chain intact around it. The window itself
// handles WM_DRAWCLIPBOARD and passes it on to GetNextViewer(); the watcher repairs the chain when
// another window leaves it and takes the window out of the chain when it is destroyed.
class CClipboardWatcher {
 public:
  CClipboardWatcher();
  // Stop, then the subclass goes.
  virtual ~CClipboardWatcher();
  CClipboardWatcher(const CClipboardWatcher&) = delete;
  CClipboardWatcher& operator=(const CClipboardWatcher&) = delete;

  // 1 when the window is in the chain; 0 when it cannot be subclassed (reported as "SetProp"
  // unless quiet), and then it is not in the chain. With delete_with_window the watcher deletes
  // itself (it must have been made with new) once the window is destroyed. A watcher that watches
  // a window already leaves the chain first, so that no window follows itself in it.
  int Start(HWND window, int delete_with_window, int quiet);
  // Takes the window out of the chain, when it is in it, and removes the subclass.
  void Stop();

  HWND GetWindow() const { return window_; }
  HWND GetNextViewer() const { return next_viewer_; }

 private:
  class ChainWatch : public CSubclassWindow {
   public:
    explicit ChainWatch(CClipboardWatcher* owner) : owner_(owner) {}
    ~ChainWatch() override;
    int BeforeMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam, LRESULT* result) override;
    void AfterMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam, LRESULT* result) override;

   private:
    CClipboardWatcher* owner_;
  };

  void OnChangeChain(HWND removed, HWND after);
  void OnWindowDestroyed();

  HWND window_ = nullptr;
  HWND next_viewer_ = nullptr;
  int delete_with_window_ = 0;
  ChainWatch subclass_;
};
