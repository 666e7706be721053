// A small modeless popup for long operations on the user-interface thread: an icon, a two-line
// status text, a smooth progress bar shown once a range is set, and an optional Cancel button.
// The operation drives it from its own loop and learns of a cancel from the pump's result.
#pragma once

#include <windows.h>

#include <cstdarg>

#include "base/gdi.h"
#include "codec/codec.h"

// Codecs report their progress to it through their own interface.
class CProgressWindow : public CodecProgress {
 public:
  CProgressWindow(HINSTANCE class_module, HMODULE resource_module, const TCHAR* class_name,
                  const TCHAR* title, UINT window_icon, UINT picture_icon, int with_cancel,
                  const TCHAR* button_text);
  static CProgressWindow* CProgressWindowId(HINSTANCE class_module, HMODULE resource_module,
                                            const TCHAR* class_name, UINT title_id, UINT window_icon,
                                            UINT picture_icon, int with_cancel, const TCHAR* button_text);
  ~CProgressWindow() override;
  CProgressWindow(const CProgressWindow&) = delete;
  CProgressWindow& operator=(const CProgressWindow&) = delete;

  void Destroy();
  HWND Detach();
  HWND GetWindow() const { return window_; }
  HWND GetButton() const { return button_; }
  HWND GetTextControl() const { return text_; }
  // The window appears only when it is still to be shown a second after Show(1).
  void SetDelayedShow(int on) { delayed_show_ = on; }
  int IsCancelled() const { return cancelled_; }

  int SetStatusText(const TCHAR* format, va_list args);
  int SetStatusTextF(const TCHAR* format, ...);
  int SetStatusId(UINT id, ...);
  void SetIcon(UINT icon_id);
  void SetRange(int low, int high);
  void SetRangeStep(int low, int high, int step) override;
  int SetPos(int position);
  int StepIt() override;
  int GetPos() const;
  int GetRange(int* low, int* high) const;
  int Show(int show);
  // 1 while the operation may go on; 0 after a cancel or a quit message. Safe on a null object.
  int PumpMessages();
  void OnCancel();

 private:
  friend LRESULT CALLBACK ProgressWndProc(HWND, UINT, WPARAM, LPARAM);
  void Create(HINSTANCE class_module, HMODULE resource_module, const TCHAR* class_name,
              const TCHAR* title, UINT window_icon, UINT picture_icon, int with_cancel,
              const TCHAR* button_text);
  void ShowNow();

  HINSTANCE class_module_ = nullptr;
  HMODULE resource_module_ = nullptr;
  TCHAR* registered_class_ = nullptr;
  HWND window_ = nullptr;
  HWND icon_control_ = nullptr;
  HWND text_ = nullptr;
  HWND bar_ = nullptr;
  HWND button_ = nullptr;
  gdi::Font font_;
  int bar_shown_ = 0;
  int dpi_x_ = 96;
  int dpi_y_ = 96;
  int width_ = 0;
  int height_ = 0;
  int button_width_ = 0;
  int button_height_ = 0;
  int cancelled_ = 0;
  int delayed_show_ = 0;
  DWORD show_tick_ = 0;
};

LRESULT CALLBACK ProgressWndProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

// The pump of a progress window, or of the whole thread when there is none.
int PumpProgress(CProgressWindow* progress);
