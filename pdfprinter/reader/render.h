// CQfRender, the page renderer behind every handle of the reader library: a job-file player whose
// record handlers draw with GDI onto a device context. A page is placed into a target rectangle,
// drawn (straight or off-screen) and the device context's objects, clip and state are given back
// as they were before the page.
#pragma once

#include <windows.h>

#include "jobfile/qffile.h"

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

  // The record callback (index 0) and the text callback (index 1) are the player's own
  // (CQfFile::SetCallback / ClearCallback).

 private:
  int path_escapes_ = 1;
  int colored_text_type_ = 0;
  int emb_font_graphics_ = 0;
  int anti_alias_ = 0;
};
