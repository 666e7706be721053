// What the path recording shares with the text and escape bodies, and what tests reach.
#pragma once

#include <vector>

#include "driver/qfpdev.h"

constexpr DWORD kHollowBrush = 0x80000005;  // no brush, no pen

// A drawing's graphics state: the members of its flags are requested.
struct GraphicsRequest {
  WORD flags;
  BYTE end_cap, line_join;
  float miter_limit;
  DWORD pen_width;
  DWORD pen_id;
  BYTE pen_mix, line_style;
  DWORD brush_id;
  BYTE brush_mix, fill_mode;
};

// What packing a path will give: bytes, figures, the largest figure's points, and its bounds in
// whole pixels.
struct PathInfo {
  DWORD size, figures, largest;
  Rect16 bounds;
};

// A page starts without a clip (no clip record is needed before its first unclipped drawing).
void SetClipNone(QfPdev* pdev);
int GetStockColorIndex(DWORD color);  // -1: not a stock colour
DWORD NextObjectId();
DWORD GetBrushIdFromBrushObj(QfPdev* pdev, BRUSHOBJ* brush);
int EnsurePathBuffers(QfPdev* pdev, DWORD n);
std::vector<Point16> PackFigure(const PATHDATA& data);
void MeasurePathObj(PATHOBJ* path, PathInfo* info);
int PackPathObj(PATHOBJ* path, const PathInfo* info, std::vector<BYTE>* out);
DWORD ComputePenWidth(const LINEATTRS* line, XFORMOBJ* xform);
BYTE LineStyleMask(const LINEATTRS* line);
int WriteGraphicsStateRecord(QfPdev* pdev, const GraphicsRequest& request);
int WritePathRecord(QfPdev* pdev, PATHOBJ* path, BYTE type, CLIPOBJ* clip, const GraphicsRequest& request);
int EmitPathDrawing(QfPdev* pdev, PATHOBJ* path, BYTE type, CLIPOBJ* clip, XFORMOBJ* xform, BRUSHOBJ* pen,
                    LINEATTRS* line, MIX pen_mix, BRUSHOBJ* fill, MIX fill_mix, FLONG options);
