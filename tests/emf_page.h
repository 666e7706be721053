// Test helpers for printed pages kept as enhanced metafiles: what the records draw (texts with
// their font and colour, bitmaps), and the page played back into a bitmap for probing pixels.
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

namespace test {

struct EmfText {
  std::string text;  // in the ANSI code page
  int x = 0, y = 0;  // reference point, logical units
  LOGFONTW font{};   // the font selected when the text was drawn
  COLORREF color = 0;
};

struct EmfBitmap {
  RECT dest{};  // logical units
  int source_width = 0, source_height = 0;
};

struct EmfPage {
  RECT frame{};  // 0.01 mm
  std::vector<EmfText> texts;
  std::vector<EmfBitmap> bitmaps;
  std::vector<RECT> rectangles;  // Rectangle calls, logical units
};

// Walks the records; a record whose lengths do not fit is left out.
EmfPage ReadEmf(HENHMETAFILE emf);

// The page played back at width x height pixels on white; pixels then read with pixel().
class Playback {
 public:
  Playback(HENHMETAFILE emf, int width, int height);
  ~Playback();
  Playback(const Playback&) = delete;
  Playback& operator=(const Playback&) = delete;
  bool ok() const { return ok_; }
  COLORREF pixel(int x, int y) const;

 private:
  HDC dc_ = nullptr;
  HBITMAP bmp_ = nullptr;
  HGDIOBJ old_ = nullptr;
  bool ok_ = false;
};

}  // namespace test
