// A job-file player for tests that draws a page's records onto a device context with GDI: the
// reference that a recorded page (the driver's tests) or a converted PDF page (the converter's
// tests) is compared with. It draws paths of both forms and shapes with the state's pen (a pen one
// unit wide is cosmetic, a wider one geometric with its caps, joins and the pattern byte as a dash
// of 10 units a bit) and brush (solid, hatched or a bitmap pattern), clips of rectangles and paths,
// saved states, pattern blits with their raster operation, and pictures with theirs (copy, AND,
// OR and XOR, as a raster device combines them): device-independent bitmaps (run-length rows read
// from the file) and JPEG images, decoded by the JPEG library's own program; and text runs in their fonts at their baselines with their advances, colours and
// backgrounds.
#pragma once

#include <windows.h>

#include "jobfile/qffile.h"

class GdiJobPlayer : public CQfFile {
 public:
  explicit GdiJobPlayer(HDC dc) : dc_(dc) {}
  ~GdiJobPlayer() override = default;

  int jpegs_decoded = 0;

 protected:
  int ClipNone() override;
  int ClipRects(const Rect16* rects, DWORD n) override;
  int ClipPath(const BYTE* body, DWORD length) override { return Clip(body, length, false); }
  int ClipPathEx(const BYTE* body, DWORD length) override { return Clip(body, length, true); }
  int Path(BYTE type, const BYTE* body, DWORD length) override { return Draw(type, body, length, false); }
  int PathEx(BYTE type, const BYTE* body, DWORD length) override { return Draw(type, body, length, true); }
  int OnShapeEllipse(const Point16* p, DWORD n) override { return Shape(p, n, true); }
  int OnShapeRect(const Point16* p, DWORD n) override { return Shape(p, n, false); }
  int SaveState() override { return SaveDC(dc_) != 0; }
  int RestoreState() override { return RestoreDC(dc_, -1) != 0; }
  int PatBlt(const BYTE* body, DWORD length) override;
  // Pictures: the bytes a record left in the file are read by Dib and Jpeg (run-length rows, JPEG
  // data).
  int FilterOpcode(QfOpcode* record) override {
    unread_ = record->bytes_unread;
    return 1;
  }
  int Dib(BYTE* body, DWORD length) override;
  int Jpeg(BYTE* body, DWORD unread, DWORD in_buffer) override;
  int DrawTextRun(Point16 position, const char* ansi, DWORD n, const int* ansi_advances, const wchar_t* wide,
                  DWORD m, const int* wide_advances, const WORD* glyphs, const Rect16* rect) override;

  HDC dc_;

 private:
  bool BuildGdiPath(const BYTE* body, DWORD length, bool ex);
  int Clip(const BYTE* body, DWORD length, bool ex);
  HPEN MakePen();
  HBRUSH MakeBrush();
  template <typename F>
  void WithPenAndBrush(F draw);
  int Draw(BYTE type, const BYTE* body, DWORD length, bool ex);
  int Shape(const Point16* p, DWORD n, bool ellipse);
  void DrawPicture(const BYTE* blit, const BYTE* info, const BYTE* bits);

  DWORD unread_ = 0;
};
