// What the path recording shares with the text and escape bodies, and what tests reach.
#pragma once

#include <cstring>
#include <vector>

#include "driver/qfpdev.h"

constexpr DWORD kHollowBrush = 0x80000005;  // no brush, no pen

// A drawing's graphics state: the members of its flags are requested.
struct GraphicsRequest {
  WORD flags;
  BYTE end_cap, line_join;
  DWORD miter_limit;  // the float's bits, as the engine hands them (FLOATL)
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

struct QfEscapePath {
  DWORD kind = 0;
  bool clip = false;
  std::vector<BYTE> packed;
  PathInfo info{};
};

// The engine's FLOATL (a float's bits in a 32-bit value, as user-mode drivers receive it) as a float.
inline float FloatOf(FLOATL bits) {
  float value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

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
int UpdateClipRecord(QfPdev* pdev, CLIPOBJ* clip, const Rect16& bounds);
void AddToPageBounds(QfPdev* pdev, Rect16 r);
int WriteRectFillRecord(QfPdev* pdev, CLIPOBJ* clip, const RECTL& rect, DWORD brush_id, ROP4 rop);
int EmitRectFill(QfPdev* pdev, CLIPOBJ* clip, BRUSHOBJ* brush, const RECTL& rect, ROP4 rop);
// The brush id of a brush an escape describes (BS_SOLID, BS_HOLLOW, BS_HATCHED; others hollow).
DWORD GetEscapeBrushId(QfPdev* pdev, DWORD style, DWORD color, DWORD hatch);
// Pen members of a graphics state from a pen an escape describes.
void SetStatePen(GraphicsRequest* state, DWORD style, DWORD color, LONG width, BYTE mix);
// The collected escape path is replaced by `path`; the one it replaces is freed unless saved.
int CollectEscapePath(QfPdev* pdev, PATHOBJ* path);
// Frees the path escapes' paths of a device state.
void FreeEscapePaths(QfPdev* pdev);
int EmitPathDrawing(QfPdev* pdev, PATHOBJ* path, BYTE type, CLIPOBJ* clip, XFORMOBJ* xform, BRUSHOBJ* pen,
                    LINEATTRS* line, MIX pen_mix, BRUSHOBJ* fill, MIX fill_mix, FLONG options);
