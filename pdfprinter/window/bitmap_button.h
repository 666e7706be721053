// An owner-drawn push button that shows an image of the resource library before its caption (the
// Print button of the conversion window). A disabled button keeps its picture and text but has
// every second pixel of its face in the face colour, which greys it out.
#pragma once

#include <windows.h>

#include "base/gdi.h"
#include "classlib/window.h"

class CBitmapButtonEx : public CWnd {
  CLASSLIB_DECLARE_MESSAGE_MAP()

 public:
  explicit CBitmapButtonEx(BOOL delete_with_window = FALSE);
  ~CBitmapButtonEx() override;

  // Loads the resource library's bitmap `id` in place of the one held (the image's greys take the
  // button's 3-D colours); FALSE when it is missing.
  BOOL SetBitmap(UINT id);
  HBITMAP GetBitmap() const { return bitmap_.get(); }

  // Space between image and caption.
  static int Gap() { return 3 * GetSystemMetrics(SM_CXEDGE); }

 protected:
  bool OnDrawItem(Message& m);
  void PostNcDestroy() override;

 private:
  void Draw(const DRAWITEMSTRUCT& item);

  gdi::Bitmap bitmap_;
  BOOL delete_with_window_;
};
