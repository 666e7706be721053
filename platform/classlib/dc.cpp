/*
 * Wraps a GDI device context handle: CDC borrows one through Attach and Detach, while CClientDC
 * gets and releases its own.
 */
#include "classlib/dc.h"

CDC::CDC() = default;
CDC::~CDC() = default;

BOOL CDC::Attach(HDC dc) {
  if (m_hDC || !dc) return FALSE;
  m_hDC = dc;
  return TRUE;
}

HDC CDC::Detach() {
  HDC dc = m_hDC;
  m_hDC = nullptr;
  return dc;
}

HFONT CDC::SelectFont(HFONT font) { return static_cast<HFONT>(::SelectObject(m_hDC, font)); }

SIZE CDC::GetTextExtent(const char* text, int length) const {
  SIZE size = {0, 0};
  if (m_hDC && text) GetTextExtentPoint32A(m_hDC, text, length, &size);
  return size;
}

CClientDC::CClientDC(HWND window) : window_(window) { m_hDC = GetDC(window); }
CClientDC::~CClientDC() {
  // Detach clears the member, so the base is left without the released handle.
  if (m_hDC) ReleaseDC(window_, Detach());
}
