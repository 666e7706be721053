/*
 * Turns a burst of changes into one start message to the sheet. Schedule cancels the running
 * conversion, then sends the start or leaves it to the page's timer and Flush. Until Attach has
 * bound two windows and the mode question, Schedule returns 0.
 */
#include "window/conversion_restart.h"

#include <utility>

UINT CancelConversionMessage() {
  static const UINT message = RegisterWindowMessageA("Vo2Ruz_WM_CANCELCONVERSION");
  return message;
}

UINT StartConversionMessage() {
  static const UINT message = RegisterWindowMessageA("Vo2Ruz_WM_STARTCONVERSION");
  return message;
}

CConversionRestart::CConversionRestart() = default;
CConversionRestart::~CConversionRestart() = default;

void CConversionRestart::Attach(HWND sheet, HWND page, std::function<int()> sheet_mode) {
  sheet_ = sheet;
  page_ = page;
  sheet_mode_ = std::move(sheet_mode);
}

int CConversionRestart::Schedule(int delay) {
  if (!IsWindow(sheet_) || !IsWindow(page_) || !sheet_mode_ || sheet_mode_() != 0) return 0;
  pending_ = 0;
  KillTimer(page_, kTimerId);
  SendMessageA(sheet_, CancelConversionMessage(), 0, 0);
  if (delay == -1) return -1;
  if (delay == 0) {
    SendMessageA(sheet_, StartConversionMessage(), 0, 0);
    return 1;
  }
  pending_ = 1;
  SetTimer(page_, kTimerId, static_cast<UINT>(delay), nullptr);
  return 1;
}

void CConversionRestart::Flush() {
  // A timer from SetTimer repeats until it is killed, so it goes even when no start is pending.
  if (page_) KillTimer(page_, kTimerId);
  if (!pending_) return;
  // Cleared before the send, so that a Schedule made while the sheet handles the message keeps its
  // own pending flag.
  pending_ = 0;
  SendMessageA(sheet_, StartConversionMessage(), 0, 0);
}
