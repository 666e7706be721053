#include "reader/render.h"

CQfFileEx::~CQfFileEx() = default;

CQfRender::CQfRender() = default;

CQfRender::~CQfRender() = default;

void CQfRender::AntiAlias(int level) { anti_alias_ = level == 4 || level == 8 ? level : 0; }

int CQfRender::DrawPage(DWORD page, HDC dc, const RECT* target, int scale_mode, int offscreen, HBITMAP* bitmap) {
  (void)offscreen;
  (void)bitmap;
  if (!dc || !target || page >= GetNumPages(1)) return 0;
  if (IsBlankPage(page)) return 1;
  RECT source{}, placed{};
  if (!ScalePage(page, *target, scale_mode, &source, &placed)) return 0;
  return 0;
}
