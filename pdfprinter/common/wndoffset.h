// Growing and moving the controls of hand-laid-out dialogs, redrawing frames and switching the
// thread's tool tips (8-bit build).
#pragma once
#include <windows.h>

// Enlarges the window, or the dialog's control `id`, by (dx, dy) without moving it.
void OffsetDlgItemWnd(HWND window, int dx, int dy, HDWP* defer = nullptr);
void OffsetDlgItemWnd(HWND dialog, int id, int dx, int dy, HDWP* defer = nullptr);
// Moves the dialog's control `id`, or the control window, by (dx, dy) within the dialog; 0.
int OffsetDlgItemById(HWND dialog, int id, int dx, int dy, HDWP* defer = nullptr);
int OffsetDlgItemById(HWND control, int dx, int dy, HDWP* defer = nullptr);
// Invalidates the window, has its frame painted and updates it at once.
void RedrawWndFrame(HWND window);
// Switches the calling thread's tool tips on or off, when the thread has its tool-tip control.
void NotifyMainWindow(int activate);
