// Rectangles, and placing, sizing and redrawing single windows and finding dialogs (both builds).
#pragma once
#include <windows.h>

#include <cstdarg>

// Every window function ignores a null window. A non-null `defer` positions through that deferred
// batch (the handle is updated in place); a null one positions at once.
void PositionWindow(HWND window, int x, int y, int width, int height, UINT flags, HDWP* defer);

// Left <= right and top <= bottom, swapping where needed.
void NormalizeRect(RECT* rect);
// The source's shape scaled by the smaller of the ratios of the target's and the source's widths
// and heights (sizes cut), at the target's top left corner or, with `centre`, centred in it.
void FitRect(const RECT& source, const RECT& target, int centre, RECT* result);
// Moves the rectangle, keeping its size, so that its centre is the reference's (the work area's
// when the reference is null).
void CenterRect(RECT* rect, const RECT* reference);
// The desktop's work area; the whole screen when the platform cannot tell.
void GetWorkArea(RECT* rect);
// Centres the window on its parent's window rectangle, or on the work area when `work_area` is set
// or there is no parent; no sizing, no z-order change.
void CenterWindow(HWND window, int work_area);
// The child's window rectangle in the parent's client coordinates (all zero without either).
void GetChildRect(HWND parent, HWND child, RECT* rect);
void ScreenToClientRect(HWND window, RECT* rect);
// Enlarges the window by (dx, dy) without moving it, then invalidates it.
void GrowWindow(HWND window, int dx, int dy, HDWP* defer = nullptr);
// Moves the child window by (dx, dy) within its parent without sizing it, then invalidates it.
void MoveChildBy(HWND window, int dx, int dy, HDWP* defer = nullptr);
// Invalidates the window, has its frame painted and updates it at once.
void RedrawWindowFrame(HWND window);
// Fills the client area with the class's background brush; 0 when the class has none.
int PaintClassBackground(HWND window);
// 1 when `ancestor` is the window itself or one of its parents; 0 when either is null.
int IsWindowAncestor(HWND ancestor, HWND window);
// Shows and enables, or hides and disables.
void ShowAndEnable(HWND window, int flag);
// While at least one dialog window exists: the first top-level window in z-order whose title
// begins with `prefix` regardless of case; null otherwise.
HWND FindDialogByTitle(const TCHAR* prefix);
// Uses the window's text as the format of the arguments and sets the result (both up to 255
// characters) as its text.
void FormatWindowText(HWND window, ...);
void FormatWindowTextV(HWND window, va_list args);
