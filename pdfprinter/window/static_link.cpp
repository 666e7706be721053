#include "window/static_link.h"

#include <shellapi.h>

#include "classlib/dc.h"
#include "common/cursor.h"
#include "common/globals.h"
#include "qfx_ids.h"

namespace {

// The hand cursor of the resource library, loaded once for every link of the process.
HCURSOR LinkCursor() {
  static HCURSOR cursor = nullptr;
  if (!cursor && CommonGlobals.ResourceModule) {
    cursor = LoadCursorA(CommonGlobals.ResourceModule, MAKEINTRESOURCEA(IDCUR_QF_HAND));
  }
  return cursor;
}

HFONT LinkFontOf(HWND window) {
  HFONT font = reinterpret_cast<HFONT>(SendMessageA(window, WM_GETFONT, 0, 0));
  return font ? font : static_cast<HFONT>(GetStockObject(SYSTEM_FONT));
}

}  // namespace

CLASSLIB_BEGIN_MESSAGE_MAP(CStaticLink, CWnd)
  OnReflect(WM_CTLCOLORSTATIC, &CStaticLink::OnCtlColor),
  OnMessage(WM_NCHITTEST, &CStaticLink::OnNcHitTest),
  OnMessage(WM_SETCURSOR, &CStaticLink::OnSetCursor),
  OnMessage(WM_LBUTTONDOWN, &CStaticLink::OnLButtonDown),
CLASSLIB_END_MESSAGE_MAP()

CStaticLink::CStaticLink(const char* target, BOOL delete_with_window)
    : m_link(target ? target : ""), delete_with_window_(delete_with_window) {}

CStaticLink::~CStaticLink() {
  // A window that outlives the object gets its own font back before the underlined one goes.
  if (m_hWnd && underlined_ && GetFont() == underlined_.get()) {
    ::SendMessageA(m_hWnd, WM_SETFONT, reinterpret_cast<WPARAM>(control_font_), FALSE);
  }
}

int CStaticLink::IsOpenableTarget(const char* target) {
  if (!target) return 0;
  for (const char* scheme : {"http://", "https://", "mailto:"}) {
    const char* t = target;
    const char* s = scheme;
    // Schemes are ASCII and compared without regard to case.
    while (*s && *t && (*t == *s || (*t >= 'A' && *t <= 'Z' && *t - 'A' + 'a' == *s))) {
      ++s;
      ++t;
    }
    if (!*s) return *t != '\0';
  }
  return 0;
}

bool CStaticLink::OnCtlColor(Message& m) {
  // Only plain text statics are drawn as links; icons, frames and owner-drawn ones keep their look.
  if ((GetStyle() & 0xFF) > SS_RIGHT) return false;
  HDC dc = reinterpret_cast<HDC>(m.wparam);
  if (!underlined_) {
    LOGFONTA font = {};
    if (GetObjectA(LinkFontOf(m_hWnd), sizeof font, &font)) {
      font.lfUnderline = TRUE;
      underlined_.reset(CreateFontIndirectA(&font));
      // A static that selects its own font after asking for its colours (Wine's does) would
      // otherwise draw the text without the underline.
      if (underlined_) {
        control_font_ = GetFont();
        ::SendMessageA(m_hWnd, WM_SETFONT, reinterpret_cast<WPARAM>(underlined_.get()), TRUE);
      }
    }
  }
  if (underlined_) SelectObject(dc, underlined_.get());
  SetTextColor(dc, m_color);
  SetBkMode(dc, TRANSPARENT);
  m.result = reinterpret_cast<LRESULT>(GetStockObject(NULL_BRUSH));
  return true;
}

bool CStaticLink::OnNcHitTest(Message& m) {
  m.result = HTCLIENT;
  return true;
}

bool CStaticLink::OnSetCursor(Message& m) {
  HCURSOR cursor = LinkCursor();
  if (cursor) SetCursor(cursor);
  m.result = cursor ? 1 : 0;
  return true;
}

bool CStaticLink::OnLButtonDown(Message& m) {
  m.result = 0;
  if (m_disabled) return true;
  if (m_link.IsEmpty()) m_link = GetWindowText();
  if (m_link.IsEmpty() || !IsOpenableTarget(m_link)) return true;
  HINSTANCE opened;
  {
    CWaitCursor wait;
    opened = ShellExecuteA(nullptr, "open", m_link, nullptr, nullptr, SW_SHOWNORMAL);
  }
  if (reinterpret_cast<INT_PTR>(opened) > 32) {
    m_color = kVisited;
    ::InvalidateRect(m_hWnd, nullptr, TRUE);
  }
  return true;
}

void CStaticLink::SizeToText() {
  if (!m_hWnd) return;
  const CString text = GetWindowText();
  SIZE size = {0, 0};
  {
    CClientDC dc(m_hWnd);
    gdi::Selection font(dc, LinkFontOf(m_hWnd));
    size = dc.GetTextExtent(text, text.GetLength());
  }
  RECT rect = GetWindowRect();
  HWND parent = GetParent();
  if (parent) MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&rect), 2);
  switch (GetStyle() & SS_TYPEMASK) {
    case SS_CENTER:
      rect.left = (rect.left + rect.right) / 2 - size.cx / 2;
      break;
    case SS_RIGHT:
      rect.left = rect.right - size.cx;
      break;
    default:
      break;
  }
  ::SetWindowPos(m_hWnd, nullptr, rect.left, rect.top, size.cx, rect.bottom - rect.top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
}

void CStaticLink::PostNcDestroy() {
  if (delete_with_window_) delete this;
}
