// Owning wrappers for GDI objects and device contexts: whatever is created or selected is given
// back when the wrapper goes, early returns included, so no drawing path leaks a handle.
#pragma once

#include <windows.h>

#include <utility>

#include "base/handle.h"

namespace gdi {

// A pen, brush, font, bitmap or region, deleted with the wrapper. It must not be selected into a
// device context by then: a Selection made after it is undone first.
struct DeleteGdiObject {
  void operator()(HGDIOBJ object) const { DeleteObject(object); }
};
template <class H>
using Object = base::Owned<H, DeleteGdiObject>;

using Pen = Object<HPEN>;
using Brush = Object<HBRUSH>;
using Font = Object<HFONT>;
using Bitmap = Object<HBITMAP>;
using Region = Object<HRGN>;
// A device context made with CreateCompatibleDC or CreateDC, deleted with the wrapper; whatever
// was selected into it is undone first (a Selection made after it).
using DC = base::Owned<HDC, base::CloseWith<HDC, DeleteDC>>;
using Metafile = base::Owned<HENHMETAFILE, base::CloseWith<HENHMETAFILE, DeleteEnhMetaFile>>;

// Selects an object into a device context for the wrapper's lifetime.
class Selection {
 public:
  Selection(HDC dc, HGDIOBJ object) : dc_(dc), old_(dc && object ? SelectObject(dc, object) : nullptr) {}
  ~Selection() {
    if (old_) SelectObject(dc_, old_);
  }
  Selection(const Selection&) = delete;
  Selection& operator=(const Selection&) = delete;

 private:
  HDC dc_;
  HGDIOBJ old_;
};

// A window's (or, with no window, the screen's) device context, released with the wrapper.
class WindowDC {
 public:
  explicit WindowDC(HWND window = nullptr) : window_(window), dc_(GetDC(window)) {}
  ~WindowDC() {
    if (dc_) ReleaseDC(window_, dc_);
  }
  WindowDC(const WindowDC&) = delete;
  WindowDC& operator=(const WindowDC&) = delete;
  HDC get() const { return dc_; }

 private:
  HWND window_;
  HDC dc_;
};

// The device context of a WM_PAINT, ended with the wrapper.
class PaintDC {
 public:
  explicit PaintDC(HWND window) : window_(window), dc_(BeginPaint(window, &ps_)) {}
  ~PaintDC() { EndPaint(window_, &ps_); }
  PaintDC(const PaintDC&) = delete;
  PaintDC& operator=(const PaintDC&) = delete;
  HDC get() const { return dc_; }

 private:
  HWND window_;
  PAINTSTRUCT ps_{};
  HDC dc_;
};

// A memory device context holding a bitmap of its own: the persistent image of a container.
// Moving one hands over the context and the bitmap; the bitmap is unselected before it is deleted.
class MemoryImage {
 public:
  MemoryImage() = default;
  // A bitmap of w x h pixels compatible with the screen; empty when it could not be made.
  MemoryImage(int w, int h) {
    WindowDC screen;
    dc_ = CreateCompatibleDC(screen.get());
    bitmap_.reset(CreateCompatibleBitmap(screen.get(), w, h));
    if (!dc_ || !bitmap_) {
      reset();
      return;
    }
    old_ = SelectObject(dc_, bitmap_.get());
    w_ = w;
    h_ = h;
  }
  ~MemoryImage() { reset(); }
  MemoryImage(MemoryImage&& other) noexcept { *this = std::move(other); }
  MemoryImage& operator=(MemoryImage&& other) noexcept {
    if (this != &other) {
      reset();
      dc_ = std::exchange(other.dc_, nullptr);
      old_ = std::exchange(other.old_, nullptr);
      bitmap_ = std::move(other.bitmap_);
      w_ = std::exchange(other.w_, 0);
      h_ = std::exchange(other.h_, 0);
    }
    return *this;
  }
  MemoryImage(const MemoryImage&) = delete;
  MemoryImage& operator=(const MemoryImage&) = delete;

  HDC dc() const { return dc_; }
  int width() const { return w_; }
  int height() const { return h_; }
  explicit operator bool() const { return dc_ != nullptr; }
  void reset() {
    if (dc_) {
      if (old_) SelectObject(dc_, old_);
      DeleteDC(dc_);
    }
    bitmap_.reset();
    dc_ = nullptr;
    old_ = nullptr;
    w_ = h_ = 0;
  }

 private:
  HDC dc_ = nullptr;
  HGDIOBJ old_ = nullptr;
  Bitmap bitmap_;
  int w_ = 0, h_ = 0;
};

// Fills a rectangle with a solid colour.
inline void Fill(HDC dc, const RECT& rc, COLORREF color) {
  Brush brush(CreateSolidBrush(color));
  FillRect(dc, &rc, brush.get());
}

}  // namespace gdi
