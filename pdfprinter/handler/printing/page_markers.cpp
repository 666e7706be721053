/*
 * Keeps copies of screen areas in two parallel vectors, the bitmap and its top left corner under
 * the same index, so every change has to be made to both. Save appends a pair and SaveFrame calls
 * it once for each edge; Offset then moves only the corners. Redraw copies the pictures back and
 * empties the vectors, and where that fails DiscardFrom has the window paint the remaining areas
 * itself. All areas share one window, the one given to the latest successful Save, so an object
 * should hold areas of a single window at a time.
 */
#include "handler/printing/page_markers.h"

#include <new>

#include "common/wndoffset.h"

namespace {

// Copies between the screen and a bitmap keep the thread's tool tips out of the picture.
class ToolTipsQuiet {
 public:
  // Tied to a scope, so that the early returns in Redraw send the closing notification too.
  ToolTipsQuiet() { NotifyMainWindow(0); }
  ~ToolTipsQuiet() { NotifyMainWindow(1); }
  ToolTipsQuiet(const ToolTipsQuiet&) = delete;
  ToolTipsQuiet& operator=(const ToolTipsQuiet&) = delete;
};

}  // namespace

CPageMarkers::CPageMarkers() = default;

CPageMarkers::~CPageMarkers() { RemoveAll(); }

bool CPageMarkers::Size(HBITMAP bitmap, SIZE* size) {
  BITMAP info = {};
  if (!bitmap || GetObjectA(bitmap, sizeof info, &info) == 0) return false;
  size->cx = info.bmWidth;
  size->cy = info.bmHeight;
  return true;
}

int CPageMarkers::Save(HWND display, HDC dc, const RECT& rect) {
  const int w = rect.right - rect.left, h = rect.bottom - rect.top;
  if (!dc || w <= 0 || h <= 0) return 0;
  gdi::DC memory(CreateCompatibleDC(nullptr));
  // The bitmap is made from the source DC, since a new memory DC holds a monochrome bitmap and one
  // made from it would lose the colours.
  gdi::Bitmap bitmap(CreateCompatibleBitmap(dc, w, h));
  if (!memory || !bitmap) return 0;
  BOOL copied = FALSE;
  {
    // The block ends the selection before the bitmap is moved into the list.
    gdi::Selection selected(memory.get(), bitmap.get());
    ToolTipsQuiet quiet;
    copied = BitBlt(memory.get(), 0, 0, w, h, dc, rect.left, rect.top, SRCCOPY);
  }
  if (!copied) return 0;
  try {
    // Room is made in both vectors first, so that the two push_backs need no memory and cannot
    // leave the vectors with different lengths.
    positions_.reserve(positions_.size() + 1);
    bitmaps_.reserve(bitmaps_.size() + 1);
  } catch (const std::bad_alloc&) {
    return 0;
  }
  positions_.push_back(POINT{rect.left, rect.top});
  bitmaps_.push_back(std::move(bitmap));
  window_ = display;
  return 1;
}

int CPageMarkers::SaveFrame(HWND display, HDC dc, const RECT& r, int t) {
  // For 20,20,120,120 and thickness 3 the top strip covers rows 20 to 22 and the right one columns
  // 117 to 119. The corners are copied twice, with the same pixels, as nothing is drawn in
  // between.
  const RECT strips[4] = {{r.left, r.top, r.right, r.top + t},
                          {r.right - t, r.top, r.right, r.bottom},
                          {r.left, r.bottom - t, r.right, r.bottom},
                          {r.left, r.top, r.left + t, r.bottom}};
  int kept = 0;
  for (const RECT& strip : strips) kept += Save(display, dc, strip);
  return kept;
}

int CPageMarkers::Redraw(int update) {
  // Only an empty list gives 1; after that the result is 0 whether the areas were put back or had
  // to be discarded.
  if (bitmaps_.empty()) return 1;
  gdi::WindowDC window_dc(window_);
  gdi::DC memory(CreateCompatibleDC(window_dc.get()));
  if (!window_dc.get() || !memory) {
    DiscardFrom(0, update);
    return 0;
  }
  SelectClipRgn(window_dc.get(), nullptr);
  ToolTipsQuiet quiet;
  while (!bitmaps_.empty()) {
    SIZE size = {};
    if (!Size(bitmaps_.front().get(), &size)) {
      // Without its picture the area cannot be put back: the whole window paints itself anew.
      InvalidateRect(window_, nullptr, TRUE);
      RemoveAll();
      if (update) UpdateWindow(window_);
      return 0;
    }
    const POINT at = positions_.front();
    bool restored = false;
    {
      gdi::Selection selected(memory.get(), bitmaps_.front().get());
      restored = BitBlt(window_dc.get(), at.x, at.y, size.cx, size.cy, memory.get(), 0, 0, SRCCOPY) != 0;
    }
    if (!restored) {
      DiscardFrom(0, update);
      return 0;
    }
    // Each area leaves the list as soon as it is back, so a later failure invalidates only those
    // still missing.
    bitmaps_.erase(bitmaps_.begin());
    positions_.erase(positions_.begin());
  }
  return 0;
}

int CPageMarkers::Offset(int dx, int dy) {
  for (POINT& p : positions_) {
    p.x += dx;
    p.y += dy;
  }
  return GetCount();
}

void CPageMarkers::DiscardFrom(std::size_t first, int update) {
  while (bitmaps_.size() > first) {
    SIZE size = {};
    // Once the whole window is invalid the remaining areas need no rectangles of their own, so all
    // of them are dropped together.
    if (!Size(bitmaps_[first].get(), &size)) {
      InvalidateRect(window_, nullptr, TRUE);
      bitmaps_.erase(bitmaps_.begin() + static_cast<std::ptrdiff_t>(first), bitmaps_.end());
      positions_.erase(positions_.begin() + static_cast<std::ptrdiff_t>(first), positions_.end());
      break;
    }
    const POINT at = positions_[first];
    const RECT area = {at.x, at.y, at.x + size.cx, at.y + size.cy};
    InvalidateRect(window_, &area, TRUE);
    bitmaps_.erase(bitmaps_.begin() + static_cast<std::ptrdiff_t>(first));
    positions_.erase(positions_.begin() + static_cast<std::ptrdiff_t>(first));
  }
  // Updating after the loop lets the window paint all the areas in one go. The window is still
  // null when nothing was ever saved.
  if (update && window_) UpdateWindow(window_);
}

void CPageMarkers::Discard(int update) { DiscardFrom(0, update); }

void CPageMarkers::RemoveAll() {
  bitmaps_.clear();
  positions_.clear();
}
