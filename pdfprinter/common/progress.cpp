/*
 * Puts up a small popup with a status text, a progress bar and an optional Cancel button, and
 * keeps it responsive while a long operation holds the same thread. Create builds the window and
 * its controls hidden; the status and position methods then update a control and end in
 * PumpMessages, which dispatches waiting messages and answers whether the operation may go on.
 * Show sizes the window and displays it at once or through a one-second timer. ProgressWndProc
 * turns a close or cancel into a flag, so a cancel takes effect when the operation next looks at a
 * pump's result.
 */
#include "common/progress.h"

#include <commctrl.h>

#include <cstdio>
#include <cstring>
#include <tchar.h>

#include "common/msgbox.h"
#include "common/strconv.h"
#include "qfx_ids.h"

namespace {

constexpr UINT_PTR kShowTimer = 1;

// Empties the queue without waiting, for one window and its children or, with null, for the whole
// thread.
int MessagePump(HWND window) {
  MSG msg;
  while (PeekMessage(&msg, window, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      // PeekMessage has removed the quit message, so it is posted again; otherwise the thread's
      // main loop would not see it and would run on.
      PostQuitMessage(static_cast<int>(msg.wParam));
      return 0;
    }
    // Gives the popup dialog keys; Escape arrives as a WM_COMMAND with IDCANCEL. A message handled
    // here must not be dispatched a second time.
    if (window && IsDialogMessage(window, &msg)) continue;
    TranslateMessage(&msg);
    DispatchMessage(&msg);
  }
  return 1;
}

SIZE MeasureText(HWND window, HFONT font, const TCHAR* text) {
  SIZE size{0, 0};
  gdi::WindowDC dc(window);
  gdi::Selection selected(dc.get(), font);
  GetTextExtentPoint32(dc.get(), text, lstrlen(text), &size);
  return size;
}

}  // namespace

CProgressWindow::CProgressWindow(HINSTANCE class_module, HMODULE resource_module, const TCHAR* class_name,
                                 const TCHAR* title, UINT window_icon, UINT picture_icon, int with_cancel,
                                 const TCHAR* button_text) {
  Create(class_module, resource_module, class_name, title, window_icon, picture_icon, with_cancel, button_text);
}

// The title is cut to 255 characters and stays empty when the string is missing. The caller owns
// the returned object.
CProgressWindow* CProgressWindow::CProgressWindowId(HINSTANCE class_module, HMODULE resource_module,
                                                    const TCHAR* class_name, UINT title_id, UINT window_icon,
                                                    UINT picture_icon, int with_cancel,
                                                    const TCHAR* button_text) {
  TCHAR title[256] = {};
  LoadString(resource_module, title_id, title, 256);
  return new CProgressWindow(class_module, resource_module, class_name, title, window_icon, picture_icon,
                             with_cancel, button_text);
}

CProgressWindow::~CProgressWindow() { Destroy(); }

void CProgressWindow::Create(HINSTANCE class_module, HMODULE resource_module, const TCHAR* class_name,
                             const TCHAR* title, UINT window_icon, UINT picture_icon, int with_cancel,
                             const TCHAR* button_text) {
  class_module_ = class_module;
  resource_module_ = resource_module;
  INITCOMMONCONTROLSEX controls{sizeof controls, ICC_PROGRESS_CLASS};
  InitCommonControlsEx(&controls);
  WNDCLASS existing;
  // A class that exists already is used as it is and not remembered, so Destroy unregisters just a
  // class registered here.
  if (!GetClassInfo(class_module, class_name, &existing)) {
    WNDCLASS wc{};
    wc.lpfnWndProc = ProgressWndProc;
    // Room for one pointer at offset 0, where ProgressWndProc keeps the object.
    wc.cbWndExtra = sizeof(LONG_PTR);
    wc.hInstance = class_module;
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    wc.lpszClassName = class_name;
    if (!RegisterClass(&wc)) return;
    registered_class_ = new TCHAR[lstrlen(class_name) + 1];
    lstrcpy(registered_class_, class_name);
  }
  {
    gdi::WindowDC screen;
    dpi_x_ = GetDeviceCaps(screen.get(), LOGPIXELSX);
    dpi_y_ = GetDeviceCaps(screen.get(), LOGPIXELSY);
  }
  // 3.5 inches by 1 inch at the screen's resolution: 336 by 96 pixels at 96 dpi, 420 by 120 at 120
  // dpi.
  width_ = 7 * dpi_x_ / 2;
  height_ = dpi_y_;
  DWORD style = WS_POPUP | WS_CAPTION;
  // With no button there is nothing to operate, so the window takes no mouse or keyboard input.
  if (!with_cancel) style |= WS_DISABLED;
  // Without WS_VISIBLE the window stays hidden until Show. The last argument hands this object to
  // WM_CREATE.
  window_ = CreateWindowEx(0, class_name, title, style, 0, 0, width_, height_, COwnerWindowStack::GetOwner(),
                           nullptr, class_module, this);
  if (!window_) return;
  if (window_icon) {
    HICON big = LoadIcon(resource_module, MAKEINTRESOURCE(window_icon));
    SendMessage(window_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(big));
    SendMessage(window_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(big));
  }
  RECT work;
  SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0);
  SetWindowPos(window_, nullptr, work.left + (work.right - work.left - width_) / 2,
               work.top + (work.bottom - work.top - height_) / 2, 0, 0,
               SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  // The frame's width lies left of the client origin.
  RECT frame;
  GetWindowRect(window_, &frame);
  POINT origin{0, 0};
  ClientToScreen(window_, &origin);
  // The value is negative: a 3-pixel frame gives -3, and a width of 336 leaves 330 usable pixels.
  const int left = frame.left - origin.x;
  const int usable = width_ + 2 * left;
  int icon_w = 0, icon_h = 0;
  if (picture_icon) {
    icon_w = GetSystemMetrics(SM_CXICON);
    icon_h = GetSystemMetrics(SM_CYICON);
    icon_control_ = CreateWindowEx(0, TEXT("STATIC"), nullptr, WS_CHILD | WS_VISIBLE | SS_ICON, dpi_x_ / 8,
                                   dpi_y_ / 8, icon_w, icon_h, window_, nullptr, class_module, nullptr);
    SetIcon(picture_icon);
  }
  NONCLIENTMETRICS metrics{};
  metrics.cbSize = sizeof metrics;
  SystemParametersInfo(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0);
  font_.reset(CreateFontIndirect(&metrics.lfMessageFont));
  TEXTMETRIC tm{};
  {
    gdi::WindowDC dc(window_);
    gdi::Selection selected(dc.get(), font_.get());
    GetTextMetrics(dc.get(), &tm);
  }
  const int h = tm.tmHeight + tm.tmExternalLeading;
  TCHAR caption[32] = {};
  if (with_cancel) {
    if (button_text && *button_text) {
      TStrCopyBounded(caption, 32, button_text);
    } else {
      LoadStringArgs(caption, 32, IDS_CANCEL_BUTTON);
    }
  }
  int text_x, text_y, text_w;
  DWORD text_style = WS_CHILD | WS_VISIBLE;
  // At 96 dpi with a 32-pixel icon and h = 16, the text starts at x = 12 + 32 + 18 = 62 and y = 12
  // + 16 - 12 = 16; of 330 usable pixels it gets 330 - 62 - 12 = 256.
  if (icon_control_) {
    text_x = dpi_x_ / 8 + icon_w + 3 * dpi_x_ / 16;
    text_y = dpi_y_ / 8 + icon_h / 2 - 3 * h / 4;
    text_w = usable - text_x - dpi_x_ / 8;
  } else {
    text_x = 0;
    text_y = dpi_y_ / 4;
    text_w = usable;
    text_style |= SS_CENTER;
  }
  text_ = CreateWindowEx(0, TEXT("STATIC"), TEXT(""), text_style, text_x, text_y, text_w, 2 * h, window_,
                         nullptr, class_module, nullptr);
  SendMessage(text_, WM_SETFONT, reinterpret_cast<WPARAM>(font_.get()), FALSE);
  // Hidden until a range is set. It starts one line's height below the two-line text.
  bar_ = CreateWindowEx(0, PROGRESS_CLASS, nullptr, WS_CHILD | PBS_SMOOTH, dpi_x_ / 8, text_y + 3 * h,
                        usable - dpi_x_ / 4, 5 * h / 4, window_, nullptr, class_module, nullptr);
  if (with_cancel) {
    // The button is half as large again as its caption: a text of 40 by 13 pixels gives 60 by 19.
    const SIZE size = MeasureText(window_, font_.get(), caption);
    button_width_ = 3 * size.cx / 2;
    button_height_ = 3 * size.cy / 2;
    // This place is provisional: the first Show(1) makes the window taller by the button's height
    // and places the button again from the client area.
    button_ = CreateWindowEx(0, TEXT("BUTTON"), caption, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON,
                             (width_ - button_width_) / 2, height_ - 3 * button_height_ / 2, button_width_,
                             button_height_, window_, reinterpret_cast<HMENU>(IDCANCEL), class_module, nullptr);
    SendMessage(button_, WM_SETFONT, reinterpret_cast<WPARAM>(font_.get()), FALSE);
  }
  SetCursor(LoadCursor(nullptr, IDC_ARROW));
  PumpMessages();
}

void CProgressWindow::Destroy() {
  if (window_) KillTimer(window_, kShowTimer);
  font_.reset();
  // This destroys the child controls too. It has to come before UnregisterClass, which fails while
  // a window of the class exists.
  if (window_) DestroyWindow(window_);
  window_ = icon_control_ = text_ = bar_ = button_ = nullptr;
  if (registered_class_) {
    UnregisterClass(registered_class_, class_module_);
    delete[] registered_class_;
    registered_class_ = nullptr;
  }
}

// Gives up the window without destroying it: a later Destroy no longer finds it, and the methods
// that test window_ just pump or return.
HWND CProgressWindow::Detach() {
  HWND window = window_;
  window_ = icon_control_ = text_ = bar_ = button_ = nullptr;
  return window;
}

int CProgressWindow::SetStatusText(const TCHAR* format, va_list args) {
  if (!window_) return PumpMessages();
  TCHAR text[512];
  // Bounded: a long insert is cut rather than written past the buffer.
  const int n = _vsntprintf(text, 511, format, args);
  // The count is negative when the text was cut, and no zero is added when exactly 511 characters
  // fit. A count of 20 ends the text at index 20; both edge cases end it at 511, the buffer's last
  // place.
  text[n < 0 || n > 511 ? 511 : n] = 0;
  SetWindowText(text_, text);
  InvalidateRect(text_, nullptr, TRUE);
  UpdateWindow(text_);
  UpdateWindow(window_);
  return PumpMessages();
}

int CProgressWindow::SetStatusTextF(const TCHAR* format, ...) {
  va_list args;
  va_start(args, format);
  const int r = SetStatusText(format, args);
  va_end(args);
  return r;
}

int CProgressWindow::SetStatusId(UINT id, ...) {
  TCHAR format[256] = {};
  LoadString(resource_module_, id, format, 256);
  va_list args;
  va_start(args, id);
  const int r = SetStatusText(format, args);
  va_end(args);
  return r;
}

void CProgressWindow::SetIcon(UINT icon_id) {
  if (!icon_control_) return;
  // LoadIcon hands out the module's shared icon: it lives as long as the module and is never
  // destroyed, so the control may keep it.
  HICON icon = LoadIcon(resource_module_, MAKEINTRESOURCE(icon_id));
  SendMessage(icon_control_, STM_SETICON, reinterpret_cast<WPARAM>(icon), 0);
}

// A range of 0 to 0 hides the bar. The window gets its extra height for the bar at the next
// Show(1), not here.
void CProgressWindow::SetRange(int low, int high) {
  if (!window_) return;
  SendMessage(bar_, PBM_SETRANGE32, static_cast<WPARAM>(low), static_cast<LPARAM>(high));
  ShowWindow(bar_, (low || high) ? SW_SHOWNA : SW_HIDE);
  bar_shown_ = 1;
}

void CProgressWindow::SetRangeStep(int low, int high, int step) {
  if (!window_) return;
  SendMessage(bar_, PBM_SETRANGE32, static_cast<WPARAM>(low), static_cast<LPARAM>(high));
  SendMessage(bar_, PBM_SETSTEP, static_cast<WPARAM>(step), 0);
  // Set after the range, because the control keeps the position within the limits in force.
  SendMessage(bar_, PBM_SETPOS, static_cast<WPARAM>(low), 0);
  ShowWindow(bar_, (low || high || step) ? SW_SHOWNA : SW_HIDE);
  bar_shown_ = 1;
}

// Ends in Show(1), which also pumps, so a loop that calls this or StepIt needs no other pump to
// notice a cancel.
int CProgressWindow::SetPos(int position) {
  if (!window_) return PumpMessages();
  SendMessage(bar_, PBM_SETPOS, static_cast<WPARAM>(position), 0);
  if (IsIconic(window_)) {
    int low = 0, high = 0;
    GetRange(&low, &high);
    // The share of the range done so far; nothing for an empty range.
    if (high != low) {
      TCHAR title[16];
      // The bar can't be seen while minimized, so the title carries the percentage: position 30 in
      // a range of 10 to 50 gives 20 * 100 / 40 = 50. MulDiv keeps the product in 64 bits.
      _stprintf(title, TEXT(" %d%%"), MulDiv(position - low, 100, high - low));
      SetWindowText(window_, title);
    }
  }
  return Show(1);
}

int CProgressWindow::StepIt() {
  if (!window_) return PumpMessages();
  SendMessage(bar_, PBM_STEPIT, 0, 0);
  return Show(1);
}

int CProgressWindow::GetPos() const {
  return window_ ? static_cast<int>(SendMessage(bar_, PBM_GETPOS, 0, 0)) : 0;
}

int CProgressWindow::GetRange(int* low, int* high) const {
  *low = *high = 0;
  if (!window_) return 0;
  PBRANGE range{};
  SendMessage(bar_, PBM_GETRANGE, TRUE, reinterpret_cast<LPARAM>(&range));
  *low = range.iLow;
  *high = range.iHigh;
  return 1;
}

void CProgressWindow::ShowNow() {
  ShowWindow(window_, SW_SHOWNA);
  UpdateWindow(window_);
  if (button_) SetFocus(button_);
}

int CProgressWindow::Show(int show) {
  if (!window_) return PumpMessages();
  if (!show) {
    // Drops a delayed show that is still waiting; a later Show(1) then starts a full second
    // afresh.
    KillTimer(window_, kShowTimer);
    show_tick_ = 0;
    ShowWindow(window_, SW_HIDE);
    return PumpMessages();
  }
  // At 96 dpi this is 132 pixels with the bar and 96 without; a button of 19 pixels makes that 151
  // or 115.
  int wanted = bar_shown_ ? 11 * dpi_y_ / 8 : dpi_y_;
  if (button_) wanted += button_height_;
  RECT r;
  GetWindowRect(window_, &r);
  if (r.right - r.left != width_ || r.bottom - r.top != wanted) {
    height_ = wanted;
    SetWindowPos(window_, nullptr, 0, 0, width_, wanted, SWP_NOMOVE | SWP_NOACTIVATE | SWP_NOZORDER);
    if (button_) {
      RECT client;
      GetClientRect(window_, &client);
      SetWindowPos(button_, nullptr, (client.right - button_width_) / 2, client.bottom - 3 * button_height_ / 2,
                   0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
  }
  if (!IsWindowVisible(window_)) {
    if (!delayed_show_) {
      ShowNow();
    } else if (!show_tick_) {
      show_tick_ = GetTickCount();
      // GetTickCount can return 0, which would read as no timer running.
      if (!show_tick_) show_tick_ = 1;
      SetTimer(window_, kShowTimer, 1000, nullptr);
    }
  }
  return PumpMessages();
}

int CProgressWindow::PumpMessages() {
  if (!window_) return MessagePump(nullptr);
  if (!MessagePump(window_)) return 0;
  // Tested after the dispatch, so a click on Cancel is reported by the same call that handles it.
  // The flag is not cleared again.
  if (cancelled_) return 0;
  UpdateWindow(window_);
  return 1;
}

// Marks the cancel and shows it, but stops nothing itself: the window stays up until the operation
// ends and its owner destroys it.
void CProgressWindow::OnCancel() {
  cancelled_ = 1;
  if (button_) EnableWindow(button_, FALSE);
  TCHAR text[256];
  LoadStringArgs(text, 256, IDS_CANCELLING);
  SetWindowText(text_, *text ? text : TEXT("Canceling..."));
}

LRESULT CALLBACK ProgressWndProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  // Null for messages that come before WM_CREATE, such as WM_NCCREATE, hence the tests of self
  // below.
  auto* self = reinterpret_cast<CProgressWindow*>(GetWindowLongPtr(window, 0));
  switch (message) {
    case WM_CREATE:
      SetWindowLongPtr(window, 0,
                       reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCT*>(lparam)->lpCreateParams));
      return 0;
    case WM_ACTIVATE:
      if (self && self->button_ && (LOWORD(wparam) == WA_ACTIVE || LOWORD(wparam) == WA_CLICKACTIVE))
        SetFocus(self->button_);
      return 0;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      // BeginPaint validates the window; without it WM_PAINT would keep coming and the pump's loop
      // would not end.
      BeginPaint(window, &ps);
      EndPaint(window, &ps);
      return 0;
    }
    case WM_CLOSE:
      // DefWindowProc would destroy the window here while the operation still uses it, so a close
      // counts as a cancel.
      if (self) self->OnCancel();
      return 0;
    case WM_COMMAND:
      if (LOWORD(wparam) == IDCANCEL && self) {
        self->OnCancel();
        return 0;
      }
      break;
    case WM_TIMER:
      if (wparam == kShowTimer && self) {
        // A window timer repeats until it is killed, and one tick is enough.
        KillTimer(window, kShowTimer);
        self->show_tick_ = 0;
        self->ShowNow();
        return 0;
      }
      break;
    default:
      break;
  }
  return DefWindowProc(window, message, wparam, lparam);
}

int PumpProgress(CProgressWindow* progress) {
  return progress ? progress->PumpMessages() : MessagePump(nullptr);
}
