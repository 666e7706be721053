// The clipping area a player puts together from several clip records (CQfClip), kept in the job
// file's own path formats, and helpers that look at QfPath and QfPathEx bodies directly: their
// sizes, whether a figure is just a rectangle, and the thinning of polylines.
//
// Path bodies come from job files: every helper takes the number of bytes that are there and
// checks each count against it before reading a point.
#pragma once

#include <windows.h>

#include <vector>

#include "jobfile/rect16.h"

class CQfClip {
 public:
  enum Kind : BYTE { None = 0, Path = 11, Rects = 12, PathEx = 33 };

  CQfClip() = default;
  void Copy(const CQfClip& other);
  void Reset();

  // Add a QfPath, a QfPathEx or rectangles to the clip; 1 on success. A path body that does not
  // hold what its counts say fails and leaves the clip unchanged.
  int SetPath(const BYTE* path, DWORD length);
  int SetPathEx(const BYTE* path, DWORD length);
  int SetRects(const Rect16* rects, DWORD n);
  // The shape of a record 26: kind 4 an ellipse, kind 6 a rectangle; any other kind leaves no clip.
  int AddClip(BYTE shape, const Rect16& rect);

  // QfPath (11 + 19 n bytes) and QfPathEx (4 + 20 n bytes) of n normalised rectangle figures.
  static int RectToPath(const Rect16* rects, DWORD n, std::vector<BYTE>* out);
  static int RectToPathEx(const Rect16* rects, DWORD n, std::vector<BYTE>* out);
  // The 66-byte QfPath of an ellipse in the (normalised) rectangle.
  static void EllipseToPath(const Rect16& rect, std::vector<BYTE>* out);

  BYTE GetKind() const { return kind_; }
  const std::vector<BYTE>& GetBlock() const { return block_; }
  DWORD GetRectCount() const { return kind_ == Rects ? static_cast<DWORD>(block_.size() / sizeof(Rect16)) : 0; }

 private:
  int AppendPath(const BYTE* path, DWORD length);
  int AppendPathEx(const BYTE* path, DWORD length);
  BYTE kind_ = None;
  std::vector<BYTE> block_;
};

// ---- path helpers (bodies of records 11, 15-17 and 33-36) ----

// 11 + the sum of (3 + 4 x count) over the figures; 0 when the figures do not fit in length.
DWORD GetPathSize(const BYTE* path, DWORD length);
// 2 or 4 (the figure count's form) plus, per figure, 2 + 4 x count or 4 + 4 x count; 0 when the
// figures do not fit in length.
DWORD GetPathExSize(const BYTE* path, DWORD length);
// The offset of the first figure, the figure count and the size of all figures; 0 when damaged.
int GetPathExParts(const BYTE* path, DWORD length, DWORD* first_figure, DWORD* figure_count, DWORD* figures_size);
// Records 15 and 34 stroke, 16 and 35 fill, 17 and 36 both; 0 for any other type.
int PathKindFlags(BYTE type, int* stroke, int* fill);
// 1 when the figure (QfPath: {u8 flags, u16 count, points}) begins, ends and closes a subpath and
// its four points go round a rectangle with edges alternating between horizontal and vertical.
// The rectangle (from points 0 and 2, normalised) goes to out when given.
int IsRectPath(const BYTE* figure, DWORD length, RECT* out);
// The same for an extended figure, whose point count must be in the one-byte form.
int IsRectPathEx(const BYTE* figure, DWORD length, RECT* out);
// A whole path without Bézier segments that holds exactly one rectangle figure.
int IsRectPathRecord(const BYTE* path, DWORD length, RECT* out);
int IsRectPathExRecord(const BYTE* path, DWORD length, RECT* out);
// Drops repeated points and merges straight horizontal or vertical runs; returns the number of
// points kept, written to out when given (out may be points itself).
DWORD SimplifyPolyline(const POINT* points, DWORD n, POINT* out);
// The smallest rectangle around the points of an extended path or a shape record (kind byte, then
// points), with right and bottom + 1; 0 when the body is damaged or holds no point.
int GetPathExBounds(const BYTE* path, DWORD length, RECT* out);
int GetShapeRecordBounds(const BYTE* shape, DWORD length, RECT* out);
