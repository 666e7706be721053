#include "window/edit_ex.h"

CLASSLIB_BEGIN_MESSAGE_MAP(CEditEx, CWnd)
  OnMessage(WM_DESTROY, &CEditEx::OnDestroy),
CLASSLIB_END_MESSAGE_MAP()

CEditEx::CEditEx() = default;
CEditEx::~CEditEx() = default;

BOOL CEditEx::PreTranslateMessage(MSG* msg) {
  if (msg->message == WM_KEYDOWN && (msg->wParam == VK_RETURN || msg->wParam == VK_ESCAPE)) {
    const bool drop = msg->wParam == VK_ESCAPE;
    // A tree may report the edit control's text once more while the control closes, after a
    // dropped edit too (Wine's does): then it reports the old label.
    if (drop && original_known_) SetWindowText(original_);
    // wParam 0 keeps the edited text, 1 drops it.
    ::SendMessageA(GetParent(), TVM_ENDEDITLABELNOW, drop ? 1 : 0, 0);
    return TRUE;
  }
  return CWnd::PreTranslateMessage(msg);
}

LRESULT CEditEx::WindowProc(UINT message, WPARAM wparam, LPARAM lparam) {
  // The first message the object sees comes before any change of the text (typing and setting
  // the text are messages too).
  if (!original_known_ && m_hWnd) {
    original_known_ = true;  // reading the text is a message of its own
    original_ = GetWindowText();
  }
  return CWnd::WindowProc(message, wparam, lparam);
}

bool CEditEx::OnDestroy(Message& m) {
  m.result = Default();
  // A tree may give its edit control the edit class's own procedure back while the control is
  // destroyed (Wine's does), which drops this object from the chain: it would never see the
  // window's end, stay in the handle map and never be deleted. It takes its place again on top.
  HWND window = m_hWnd;
  auto now = reinterpret_cast<WNDPROC>(GetWindowLongPtrA(window, GWLP_WNDPROC));
  if (window && now != ClasslibWindowProc) {
    UnsubclassWindow();
    SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(now));
    SubclassWindow(window);
  }
  return true;
}

void CEditEx::PostNcDestroy() { delete this; }
