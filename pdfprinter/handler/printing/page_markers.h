// Temporary marker frames over the page display (the focus and selection frames) without
// redrawing the pages under them: every screen area a marker is about to cover is copied first
// and put back when the markers go. A frame is kept as its four edge strips, so only the thin
// areas under its lines are held.
#pragma once

#include <windows.h>

#include <vector>

#include "base/gdi.h"

class CPageMarkers {
 public:
  CPageMarkers();
  ~CPageMarkers();
  CPageMarkers(const CPageMarkers&) = delete;
  CPageMarkers& operator=(const CPageMarkers&) = delete;

  // Copies the rectangle of the DC (client coordinates of the display window); 1 when kept.
  int Save(HWND display, HDC dc, const RECT& rect);
  // The four strips of a frame of the thickness around the rectangle; the number kept.
  int SaveFrame(HWND display, HDC dc, const RECT& rect, int thickness);
  // Puts every area back on the window and forgets it; 1 when there was nothing to put back.
  // An area whose picture is lost has the whole window repainted instead (then updated at once
  // when asked).
  int Redraw(int update);
  // Moves every kept position, as the display's contents scroll; the number of areas.
  int Offset(int dx, int dy);
  // Forgets every area and has the window repaint where they were (updated at once when asked).
  void Discard(int update);
  void RemoveAll();

  int GetCount() const { return static_cast<int>(bitmaps_.size()); }
  POINT GetPosition(int index) const { return positions_[static_cast<std::size_t>(index)]; }
  HWND GetWindow() const { return window_; }

 private:
  // The area's bitmap and size; false when its picture cannot be queried.
  static bool Size(HBITMAP bitmap, SIZE* size);
  void DiscardFrom(std::size_t first, int update);

  std::vector<gdi::Bitmap> bitmaps_;
  std::vector<POINT> positions_;
  HWND window_ = nullptr;
};
