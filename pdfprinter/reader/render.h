// CQfRender, the page renderer behind every handle of the reader library: a job-file player whose
// record handlers draw with GDI onto a device context. A page is placed into a target rectangle,
// drawn (straight or off-screen) and the device context's objects, clip and state are given back
// as they were before the page.
#pragma once

#include <windows.h>

#include <map>
#include <memory>
#include <vector>

#include "base/gdi.h"
#include "jobfile/qffile.h"
#include "jobfile/ttf.h"

// A job-file player with its own screen DC: the job's fonts are created at their recorded size and
// measured on it, whatever device the pages are drawn on later.
class CQfFileEx : public CQfFile {
 public:
  CQfFileEx() : CQfFile(1, 0) {}
  ~CQfFileEx() override;
};

class CQfRender : public CQfFileEx {
 public:
  CQfRender();
  ~CQfRender() override;

  // Draws one page into `target` of `dc` with scale mode 1 to 4 (see CQfFile::ScalePage). With
  // `offscreen`, or a bitmap handed in through `bitmap`, the page is drawn into a memory bitmap
  // first; when `bitmap` is given the bitmap goes back to the caller instead of onto `dc`.
  // 1 when the page was played (a blank page at once), 0 otherwise.
  int DrawPage(DWORD page, HDC dc, const RECT* target, int scale_mode, int offscreen, HBITMAP* bitmap);

  // Options of the handle.
  void SetRespaceText(int on) { SetWholeRun(on ? 1 : 0); }
  void EnableXorReduction(int mask) { SetXorReduction(mask); }
  void EnablePathEscapes(int on) { path_escapes_ = on; }
  void SetColoredTextType(int type) { colored_text_type_ = type; }
  void SetEmbFontGraphics(int on) { emb_font_graphics_ = on; }
  void AntiAlias(int level);

  int GetPathEscapes() const { return path_escapes_; }
  int GetColoredTextType() const { return colored_text_type_; }
  int GetEmbFontGraphics() const { return emb_font_graphics_; }
  int GetAntiAlias() const { return anti_alias_; }
  // Facts of the page being drawn (or last drawn), for callers that check how it was drawn.
  int GetMemoryDcKind() const { return memory_dc_kind_; }
  int GetClipMode() const { return clip_mode_; }
  int GetClipDepth() const { return clip_depth_; }

  // The record callback (index 0) and the text callback (index 1) are the player's own
  // (CQfFile::SetCallback / ClearCallback).

  // The rows of the 8 x 8 grey pattern a monochrome device fills with for a colour: set bits white.
  static void GreyPatternRows(COLORREF color, BYTE rows[8]);
  // Of the runs of zero bits (bit 7 down to bit 0) that a one bit ends, the longest (the first of
  // equal ones): its first bit moved right by half its length; 0 without such a run.
  static BYTE MiddleOfLongestZeroRun(BYTE x);
  // The pen style a job's dash byte stands for.
  static int PenStyleFromPattern(BYTE pattern);
  // A run's characters as the device advances are worked out from them: the recorded advances,
  // which are double-byte trail bytes and blanks, and the font's own widths at the recorded size
  // and on the device (none for glyph runs).
  struct RunAdvances {
    std::vector<int> record;
    std::vector<char> trail, blank;
    std::vector<int> natural, device;
  };
  // The device advances of a run whose first character stands at page x (see render_text.cpp).
  std::vector<int> PlacedAdvances(const RunAdvances& run, int x) const;
  // Spreads `extra` units evenly over n widths.
  static void SpreadOverAll(int* widths, int n, int extra);

 protected:
  // Graphics state, pens and brushes (render.cpp).
  int SetGraphicsState(const QfGraphicsState& change) override;
  int EndPage() override;
  void SaveDcObjects();
  void RestoreDcObjects();
  void CreateStatePen();
  void RealizeBrush();
  HBRUSH CreateGreyPatternBrush(COLORREF color);
  static HBRUSH CreateJobPatternBrush(const std::vector<BYTE>& packed);

  // Clip states, clips, paths, shapes and pattern fills (render_clip.cpp).
  int SaveState() override;
  int RestoreState() override;
  int ClipNone() override;
  int ClipPath(const BYTE* body, DWORD length) override;
  int ClipPathEx(const BYTE* body, DWORD length) override;
  int ClipRects(const Rect16* rects, DWORD n) override;
  int Path(BYTE type, const BYTE* body, DWORD length) override;
  int PathEx(BYTE type, const BYTE* body, DWORD length) override;
  int OnShapeArc(const Point16* p, DWORD n) override { return ArcShape(::Arc, p, n); }
  int OnShapeChord(const Point16* p, DWORD n) override { return ArcShape(::Chord, p, n); }
  int OnShapeEllipse(const Point16* p, DWORD n) override { return Ellipse(p, n); }
  int OnShapeEllipse2(const Point16* p, DWORD n) override { return Ellipse2(p, n); }
  int OnShapePie(const Point16* p, DWORD n) override { return ArcShape(::Pie, p, n); }
  int OnShapeRect(const Point16* p, DWORD n) override { return Rectangle(p, n); }
  int OnShapeRoundRect(const Point16* p, DWORD n) override { return RoundRect(p, n); }
  int PatBlt(const BYTE* body, DWORD length) override;

  // Text (render_text.cpp). DrawText is the 8-bit text of the old text records.
  int OnTextAttr(const BYTE* body, DWORD length) override;
  int DrawText(const char* text, DWORD n, Point16 origin, const int* advances) override;
  int DrawTextRun(Point16 position, const char* ansi, DWORD n, const int* ansi_advances, const wchar_t* wide,
                  DWORD m, const int* wide_advances, const WORD* glyphs, const Rect16* rect) override;
  void SelectPlaybackFont();
  bool BoldDrawnAsRegular(const LOGFONTA& bold);
  int UseGlyphBitmaps() const;
  void DrawGlyphBitmap(HDC dc, int x, int y, const BYTE* bits, const GLYPHMETRICS& m, BITMAPINFO* header,
                       COLORREF color);
  // The program of a font embedded in the job, read from the reference DC that holds the font
  // (once per font); null for other fonts and for a program that cannot be read.
  CTtf* EmbeddedProgram(const QfFontEntry& font, HDC reference);

  // Bitmaps (render_bitmap.cpp).
  int Ddb(BYTE* body, DWORD length) override;
  int Dib(BYTE* body, DWORD length) override;
  int Jpeg(BYTE* body, DWORD unread, DWORD in_buffer) override;
  // Draws a packed DIB (its colour table and pixels may be changed for this drawing) from the
  // source to the destination rectangle with the ternary raster operation `index`.
  int DrawDib(BYTE index, const Rect16& source, const Rect16& dest, BYTE* dib, DWORD length, int decoded);

  // Arcs, chords and pies: a bounding box and the start and end points, drawn by the GDI call.
  using ArcCall = BOOL(WINAPI*)(HDC, int, int, int, int, int, int, int, int);
  int ArcShape(ArcCall draw, const Point16* p, DWORD n);
  int Ellipse(const Point16* p, DWORD n);
  int Ellipse2(const Point16* p, DWORD n);
  int Rectangle(const Point16* p, DWORD n);
  int RoundRect(const Point16* p, DWORD n);
  // Builds the path of a QfPath (ex: QfPathEx) body on the target DC: as a GDI path bracket when
  // `use_gdi_path`, else drawn straight with line calls; with `escapes` inside the driver's path
  // escapes. Bounds, when asked for, get the mapped points' extent. 0 on a damaged body or when the
  // path bracket cannot begin.
  int BuildGdiPath(const BYTE* body, DWORD length, bool ex, int use_gdi_path, int escapes, RECT* bounds);

  HDC dc_ = nullptr;  // the DC being drawn on during DrawPage
  gdi::DC bitmap_dc_;  // where a device-dependent bitmap is selected to be drawn, during DrawPage
  int postscript_ = 0;
  int memory_dc_kind_ = 0;
  int path_escapes_ = 1;
  int clip_mode_ = 0;
  int colored_text_type_ = 0;
  int emb_font_graphics_ = 0;
  gdi::Brush own_brush_;
  gdi::Font own_font_;
  bool overstrike_ = false;  // the own font's glyph bitmaps are drawn twice, a pixel apart (bold)
  gdi::Pen own_pen_;
  HGDIOBJ saved_brush_ = nullptr, saved_font_ = nullptr, saved_pen_ = nullptr;
  std::vector<BYTE> pattern_header_;  // BITMAPINFO of the 8 x 8 grey pattern with its rows
  int anti_alias_ = 0;
  std::vector<BYTE> grey_header4_, grey_header8_;  // 8-bit BITMAPINFO with 18 and 256 greys
  std::vector<BYTE> glyph_header_;                  // 1-bit BITMAPINFO with two colours
  std::vector<BYTE> glyph_buffer_;
  gdi::Region starting_clip_;  // the DC's clip when the page began (none: no clip)
  int clip_depth_ = 0;
  gdi::Region clip_stack_[8];  // the clips saved by SaveState (none: no clip)
  RECT page_source_ = {};  // the source rectangle of the page being drawn
  std::map<QfResourceId, std::unique_ptr<CTtf>> embedded_programs_;  // by font id; null: none

 private:
  void ClipEscape(WORD mode);
  void SendEndPath();
  HRGN BaseClip() const { return (clip_depth_ > 0 ? clip_stack_[clip_depth_ - 1] : starting_clip_).get(); }
  struct TextRun;
  int PlayText(TextRun& run);
  int DrawPath(BYTE type, const BYTE* body, DWORD length, bool ex);
  int ClipToPath(const BYTE* body, DWORD length, bool ex);
  POINT MapPoint16(Point16 p) const {
    POINT q{p.x, p.y};
    MapPoint(&q);
    return q;
  }
};
