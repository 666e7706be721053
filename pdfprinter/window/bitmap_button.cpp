/*
 * Paints a push button from the WM_DRAWITEM that reaches it as a reflected message. OnDrawItem
 * accepts only button requests and passes them to Draw, which measures image and caption, places
 * them as one block by the style bits, then paints from the background up. SetBitmap supplies the
 * image; without one the caption is laid out alone.
 */
#include "window/bitmap_button.h"

#include "common/globals.h"
#include "common/strings.h"

CLASSLIB_BEGIN_MESSAGE_MAP(CBitmapButtonEx, CWnd)
  OnReflect(WM_DRAWITEM, &CBitmapButtonEx::OnDrawItem),
CLASSLIB_END_MESSAGE_MAP()

CBitmapButtonEx::CBitmapButtonEx(BOOL delete_with_window) : delete_with_window_(delete_with_window) {}

CBitmapButtonEx::~CBitmapButtonEx() = default;

BOOL CBitmapButtonEx::SetBitmap(UINT id) {
  bitmap_.reset();
  if (!CommonGlobals.ResourceModule) return FALSE;
  // Sizes of 0 without LR_DEFAULTSIZE keep the resource's own dimensions. The old image is already
  // released, so a failed load leaves only the caption.
  bitmap_.reset(static_cast<HBITMAP>(
      LoadImageA(CommonGlobals.ResourceModule, MAKEINTRESOURCEA(id), IMAGE_BITMAP, 0, 0, LR_LOADMAP3DCOLORS)));
  return bitmap_ ? TRUE : FALSE;
}

bool CBitmapButtonEx::OnDrawItem(Message& m) {
  const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(m.lparam);
  if (!item || item->CtlType != ODT_BUTTON) return false;
  Draw(*item);
  m.result = TRUE;
  return true;
}

void CBitmapButtonEx::Draw(const DRAWITEMSTRUCT& item) {
  HDC dc = item.hDC;
  const DWORD style = GetStyle();
  const bool pressed = (item.itemState & ODS_SELECTED) != 0;
  const int cx_border = GetSystemMetrics(SM_CXBORDER), cy_border = GetSystemMetrics(SM_CYBORDER);

  SIZE image = {0, 0};
  BITMAP info = {};
  if (bitmap_ && GetObjectA(bitmap_.get(), sizeof info, &info)) image = SIZE{info.bmWidth, info.bmHeight};

  gdi::Selection font(dc, GetFont());
  const CString caption = GetWindowText();
  SIZE text = {0, 0};
  if (!caption.IsEmpty()) {
    const tstring plain = StripAccelerator(caption);
    GetTextExtentPoint32A(dc, plain.c_str(), static_cast<int>(plain.size()), &text);
  }
  TEXTMETRICA metrics = {};
  GetTextMetricsA(dc, &metrics);

  // The gap counts only between two visible parts: image 16, text 40 and gap 6 make a block 62
  // wide.
  const int gap = image.cx && text.cx ? Gap() : 0;
  const SIZE content = {image.cx + text.cx + gap, image.cy > text.cy ? image.cy : text.cy};

  RECT frame = item.rcItem;
  InflateRect(&frame, -GetSystemMetrics(SM_CXEDGE), -GetSystemMetrics(SM_CYEDGE));
  RECT inner = frame;
  InflateRect(&inner, -cx_border, -cy_border);
  const int dx = pressed ? cx_border : 0, dy = pressed ? cy_border : 0;

  int left;
  // BS_CENTER is BS_LEFT and BS_RIGHT together, so both bits or neither end in the default,
  // centred case; BS_VCENTER works likewise.
  switch (style & BS_CENTER) {
    case BS_LEFT:
      left = inner.left;
      break;
    case BS_RIGHT:
      left = inner.right - content.cx;
      break;
    default:
      left = inner.left + (inner.right - inner.left - content.cx) / 2;
      break;
  }
  int top;
  switch (style & BS_VCENTER) {
    case BS_TOP:
      top = inner.top;
      break;
    case BS_BOTTOM:
      top = inner.bottom - content.cy;
      break;
    default:
      top = inner.top + (inner.bottom - inner.top - content.cy) / 2;
      break;
  }

  // The whole face is refilled on every request, so the inverting focus frame below starts on a
  // clean ground.
  RECT edge = item.rcItem;
  DrawEdge(dc, &edge, pressed ? EDGE_SUNKEN : EDGE_RAISED, BF_SOFT | BF_MIDDLE | BF_RECT);

  if (bitmap_) {
    gdi::DC memory(CreateCompatibleDC(dc));
    if (memory) {
      gdi::Selection picture(memory.get(), bitmap_.get());
      BitBlt(dc, left + dx, top + dy, image.cx, image.cy, memory.get(), 0, 0, SRCCOPY);
    }
  }

  if (!caption.IsEmpty()) {
    const int x = left + (image.cx ? image.cx + gap : 0);
    int y;
    switch (style & BS_VCENTER) {
      case BS_TOP:
        y = inner.top - metrics.tmInternalLeading;
        break;
      case BS_BOTTOM:
        y = inner.bottom - text.cy;
        break;
      default:
        // Centres the glyphs without their internal leading: inner 3 to 27, text 13 high and
        // leading 3 give y = 7, so the letters span 10 to 20 around the middle, 15.
        y = (inner.bottom + metrics.tmInternalLeading - inner.top - text.cy) / 2 + inner.top -
            metrics.tmInternalLeading;
        break;
    }
    RECT place = {x + dx, y + dy, inner.right, inner.bottom};
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
    DrawTextA(dc, caption, -1, &place, DT_SINGLELINE);
  }

  if (item.itemState & ODS_FOCUS) DrawFocusRect(dc, &frame);

  if (item.itemState & (ODS_GRAYED | ODS_DISABLED)) {
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    // Runs last to cover image and caption alike; stepping by two both ways overwrites one pixel
    // of each 2 by 2 block.
    for (int y = inner.top; y < inner.bottom; y += 2) {
      for (int x = inner.left; x < inner.right; x += 2) SetPixelV(dc, x, y, face);
    }
  }
}

void CBitmapButtonEx::PostNcDestroy() {
  // With the flag set the object must come from new, and nothing may touch it afterwards.
  if (delete_with_window_) delete this;
}
