// Every change that affects the PDF stops a running conversion at once and starts it again at
// once or after a quiet spell, so that a burst of changes (typing in a field) costs one
// conversion. Each page owns one CConversionRestart; the page's timer 102 ends the quiet spell.
// Only the conversion window (the sheet in mode 0) converts; in the other modes nothing is sent.
#pragma once

#include <windows.h>

#include <functional>

// The conversion window's registered messages (wParam 0, lParam 0): stop the running conversion;
// start a conversion.
UINT CancelConversionMessage();
UINT StartConversionMessage();

class CConversionRestart {
 public:
  static constexpr UINT_PTR kTimerId = 102;

  CConversionRestart();
  ~CConversionRestart();
  CConversionRestart(const CConversionRestart&) = delete;
  CConversionRestart& operator=(const CConversionRestart&) = delete;

  // Binds the sheet that receives the messages, the page that owns the timer, and the question
  // for the sheet's mode (pages do this in their initialisation).
  void Attach(HWND sheet, HWND page, std::function<int()> sheet_mode);

  // Nothing (0) unless sheet and page are windows and the sheet is in mode 0. Then the pending
  // restart and the timer are dropped and the cancel message is sent; with delay -1 nothing more
  // (-1); with 0 the start message is sent at once; with any other delay (ms) the start waits for
  // the page's timer. 1 when a start was sent or is pending.
  int Schedule(int delay);
  // The page calls this when its timer 102 fires (and some when they are left): the timer goes and
  // a pending start is sent.
  void Flush();
  int IsPending() const { return pending_; }

 private:
  HWND sheet_ = nullptr;
  HWND page_ = nullptr;
  std::function<int()> sheet_mode_;
  int pending_ = 0;
};
