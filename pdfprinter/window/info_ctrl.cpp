/*
 * Shows a small popup with one or more lines of text, sized to that text and moved left when it
 * would run past the right edge of the work area. The constructor registers the window class and
 * makes the font. Create must come before SetText, which does nothing without a window and sizes
 * it with the line height and margin that Create measured. SetText stores the text as the window's
 * own text, and OnPaint reads it back from there, so no second copy has to be kept in step.
 */
#include "window/info_ctrl.h"

#include <cstddef>
#include <cstring>

#include "classlib/collections.h"
#include "classlib/dc.h"
#include "common/arraytext.h"
#include "common/globals.h"
#include "common/wndplace.h"

namespace {

const char kInfoCtrlClass[] = "QfInfoCtrl";

// The class is registered once per process with a brush of its own that is never deleted: the
// windows of every tip object paint their background with it, so it must not go with one object.
void RegisterInfoCtrlClass() {
  static const bool registered = [] {
    WNDCLASSA wc = {};
    wc.style = CS_SAVEBITS;
    wc.lpfnWndProc = DefWindowProcA;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.hbrBackground = CreateSolidBrush(CInfoCtrl::kBackground);
    wc.lpszClassName = kInfoCtrlClass;
    return RegisterClassA(&wc) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
  }();
  (void)registered;
}

HFONT CreateInfoStatusFont() {
  NONCLIENTMETRICSA metrics = {};
  // The record as it was before the padded border was added: every Windows version accepts it.
  metrics.cbSize = offsetof(NONCLIENTMETRICSA, iPaddedBorderWidth);
  if (!SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, metrics.cbSize, &metrics, 0)) return nullptr;
  return CreateFontIndirectA(&metrics.lfStatusFont);
}

bool InfoTextHasLineBreak(const char* text) { return std::strpbrk(text, "\r\n") != nullptr; }

}  // namespace

CLASSLIB_BEGIN_MESSAGE_MAP(CInfoCtrl, CWnd)
  OnMessage(WM_PAINT, &CInfoCtrl::OnPaint),
CLASSLIB_END_MESSAGE_MAP()

CInfoCtrl::CInfoCtrl() : font_(CreateInfoStatusFont()) { RegisterInfoCtrlClass(); }

CInfoCtrl::~CInfoCtrl() {
  // The window goes while font_ still exists, since members are destroyed after this body.
  if (m_hWnd) ::DestroyWindow(m_hWnd);
}

BOOL CInfoCtrl::Create(int x, int y, int alignment) {
  // A repeated call keeps the first anchor and alignment; the new arguments are ignored.
  if (m_hWnd) return TRUE;
  if (!CreateEx(WS_EX_TOOLWINDOW, kInfoCtrlClass, "", WS_POPUP | WS_BORDER, RECT{x, y, x, y}, nullptr, 0)) {
    return FALSE;
  }
  auto_size_ = 1;
  anchor_x_ = x;
  alignment_ = alignment;
  CClientDC dc(m_hWnd);
  // Measuring needs the font that OnPaint draws with, or the lines would not fit the window.
  gdi::Selection font(dc, font_.get());
  TEXTMETRICA metrics = {};
  dc.GetTextMetrics(&metrics);
  line_height_ = metrics.tmHeight + metrics.tmExternalLeading;
  // A line height of 16 and a border of 1 give 16 / 5 + 2 = 5.
  margin_ = line_height_ / 5 + 2 * GetSystemMetrics(SM_CYBORDER);
  return TRUE;
}

void CInfoCtrl::SetText(const char* text) {
  if (!m_hWnd) return;
  if (!text) text = "";
  if (auto_size_) {
    CStringArray lines;
    SplitToStringArray(text, CommonGlobals.DbcsEnabled, lines);
    int widest = 0;
    {
      CClientDC dc(m_hWnd);
      gdi::Selection font(dc, font_.get());
      for (int i = 0; i < lines.GetSize(); ++i) {
        const SIZE size = dc.GetTextExtent(lines[i], lines[i].GetLength());
        if (size.cx > widest) widest = size.cx;
      }
    }
    // Borders and 5 percent of slack are added to the widest line: 200 with a border of 1 becomes
    // 202 * 105 / 100 = 212.
    const int width = (widest + 2 * GetSystemMetrics(SM_CXBORDER)) * 105 / 100;
    const int height = line_height_ * lines.GetSize() + margin_;
    const RECT now = GetWindowRect();
    int left;
    switch (alignment_) {
      case kLeftAtAnchor:
        left = anchor_x_;
        break;
      case kCentredOnAnchor:
        left = anchor_x_ - width / 2;
        break;
      case kRightAtAnchor:
        left = anchor_x_ - width;
        break;
      default:
        left = now.left;
        break;
    }
    RECT work;
    GetWorkArea(&work);
    // In a work area from 0 to 1920, a window 212 wide at 1800 moves to 1708. One wider than the
    // area starts at its left edge, so the beginning of the text stays visible.
    if (left + width > work.right) left = work.right - width > work.left ? work.right - width : work.left;
    ::SetWindowPos(m_hWnd, nullptr, left, now.top, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
  }
  SetWindowText(text);
  ::InvalidateRect(m_hWnd, nullptr, TRUE);
  ShowWindow(SW_SHOWNOACTIVATE);
  ::UpdateWindow(m_hWnd);
}

bool CInfoCtrl::OnPaint(Message& m) {
  gdi::PaintDC paint(m_hWnd);
  HDC dc = paint.get();
  gdi::Selection font(dc, font_.get());
  SetBkColor(dc, kBackground);
  const CString text = GetWindowText();
  RECT client = GetClientRect();
  // DT_VCENTER works only together with DT_SINGLELINE, so text with line breaks is drawn from the
  // top left instead, inset from the edges.
  if (!InfoTextHasLineBreak(text)) {
    DrawTextA(dc, text, -1, &client, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  } else {
    InflateRect(&client, -2 * GetSystemMetrics(SM_CXBORDER), -GetSystemMetrics(SM_CYBORDER));
    DrawTextA(dc, text, -1, &client, 0);
  }
  m.result = 0;
  return true;
}
