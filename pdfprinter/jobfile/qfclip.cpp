#include "jobfile/qfclip.h"

#include <cstring>
#include <new>

#include "codec/report.h"
#include "base/byte_cursor.h"
#include "jobfile/records.h"

namespace {

constexpr DWORD kPathHead = 11;    // QfPath: Rect16 bounds, u8 flags, u16 figure count
constexpr DWORD kPointSize = 4;
constexpr BYTE kFigureRect = 11;   // begins and ends a subpath, closed
constexpr BYTE kFigureBezier = 27;
constexpr BYTE kPathBezier = 0x1;
constexpr BYTE kPathEllipse = 0x2;
constexpr DWORD kMaxCount = 0xFFFF;  // figure and point counts are 16-bit

void PutU16(BYTE* p, DWORD v) {
  p[0] = static_cast<BYTE>(v);
  p[1] = static_cast<BYTE>(v >> 8);
}
Point16 PointAt(const BYTE* p) {
  Point16 pt;
  std::memcpy(&pt, p, sizeof pt);
  return pt;
}
Rect16 RectAt(const BYTE* p) {
  Rect16 r;
  std::memcpy(&r, p, sizeof r);
  return r;
}
void PutRect(BYTE* p, const Rect16& r) { std::memcpy(p, &r, sizeof r); }
void PutPoint(std::vector<BYTE>* out, int x, int y) {
  const Point16 pt = {static_cast<std::int16_t>(x), static_cast<std::int16_t>(y)};
  const BYTE* p = reinterpret_cast<const BYTE*>(&pt);
  out->insert(out->end(), p, p + sizeof pt);
}

// A short count: one byte up to 253, or 254 and a u16. 0 when it does not fit or is 255.
DWORD ReadShortCount(const BYTE* p, DWORD available, DWORD* value) {
  if (available < 1 || p[0] == 255) return 0;
  if (p[0] <= 253) {
    *value = p[0];
    return 1;
  }
  if (available < 3) return 0;
  *value = LoadU16LE(p + 1);
  return 3;
}

// n points fit in the bytes left?
bool PointsFit(DWORD n, DWORD available) { return n <= available / kPointSize; }

Rect16 Normalised(const Rect16& r) {
  Rect16 n = r;
  NormalizeRect16(&n);
  return n;
}

void Widen(Rect16* bounds, const Rect16& r) {
  if (r.left < bounds->left) bounds->left = r.left;
  if (r.top < bounds->top) bounds->top = r.top;
  if (r.right > bounds->right) bounds->right = r.right;
  if (r.bottom > bounds->bottom) bounds->bottom = r.bottom;
}

void WidenRect(RECT* r, const Point16& p) {
  if (p.x < r->left) r->left = p.x;
  if (p.y < r->top) r->top = p.y;
  if (p.x + 1 > r->right) r->right = p.x + 1;
  if (p.y + 1 > r->bottom) r->bottom = p.y + 1;
}

bool RectFigurePoints(const BYTE* p, RECT* out) {
  const Point16 a = PointAt(p), b = PointAt(p + 4), c = PointAt(p + 8), d = PointAt(p + 12);
  const bool vertical_first = a.x == b.x && b.y == c.y && c.x == d.x && d.y == a.y;
  const bool horizontal_first = a.y == b.y && b.x == c.x && c.y == d.y && d.x == a.x;
  if (!vertical_first && !horizontal_first) return false;
  if (out) {
    SetRect(out, a.x < c.x ? a.x : c.x, a.y < c.y ? a.y : c.y, a.x < c.x ? c.x : a.x, a.y < c.y ? c.y : a.y);
  }
  return true;
}

}  // namespace

// ---- path helpers ----

DWORD GetPathSize(const BYTE* path, DWORD length) {
  if (!path || length < kPathHead) return 0;
  const DWORD figures = LoadU16LE(path + 9);
  DWORD at = kPathHead;
  for (DWORD i = 0; i < figures; ++i) {
    if (length - at < 3) return 0;
    const DWORD count = LoadU16LE(path + at + 1);
    at += 3;
    if (!PointsFit(count, length - at)) return 0;
    at += count * kPointSize;
  }
  return at;
}

int GetPathExParts(const BYTE* path, DWORD length, DWORD* first_figure, DWORD* figure_count, DWORD* figures_size) {
  if (!path || length < 2) return 0;
  DWORD figures = 0;
  const DWORD used = ReadShortCount(path + 1, length - 1, &figures);
  if (used == 0) return 0;
  const DWORD first = 1 + used;
  DWORD at = first;
  for (DWORD i = 0; i < figures; ++i) {
    if (length - at < 1) return 0;
    DWORD count = 0;
    const DWORD n = ReadShortCount(path + at + 1, length - at - 1, &count);
    if (n == 0) return 0;
    at += 1 + n;
    if (!PointsFit(count, length - at)) return 0;
    at += count * kPointSize;
  }
  if (first_figure) *first_figure = first;
  if (figure_count) *figure_count = figures;
  if (figures_size) *figures_size = at - first;
  return 1;
}

DWORD GetPathExSize(const BYTE* path, DWORD length) {
  DWORD first = 0, size = 0;
  return GetPathExParts(path, length, &first, nullptr, &size) ? first + size : 0;
}

int PathKindFlags(BYTE type, int* stroke, int* fill) {
  *stroke = type == 15 || type == 34 || type == 17 || type == 36;
  *fill = type == 16 || type == 35 || type == 17 || type == 36;
  return *stroke || *fill;
}

int IsRectPath(const BYTE* figure, DWORD length, RECT* out) {
  if (!figure || length < 3 + 4 * kPointSize) return 0;
  if ((figure[0] & kFigureRect) != kFigureRect || LoadU16LE(figure + 1) != 4) return 0;
  return RectFigurePoints(figure + 3, out);
}

int IsRectPathEx(const BYTE* figure, DWORD length, RECT* out) {
  if (!figure || length < 2 + 4 * kPointSize) return 0;
  if ((figure[0] & kFigureRect) != kFigureRect || figure[1] != 4) return 0;
  return RectFigurePoints(figure + 2, out);
}

int IsRectPathRecord(const BYTE* path, DWORD length, RECT* out) {
  const DWORD size = GetPathSize(path, length);
  if (size == 0 || (path[8] & kPathBezier) || LoadU16LE(path + 9) != 1) return 0;
  return IsRectPath(path + kPathHead, size - kPathHead, out);
}

int IsRectPathExRecord(const BYTE* path, DWORD length, RECT* out) {
  const DWORD size = GetPathExSize(path, length);
  if (size == 0 || (path[0] & kPathBezier) || path[1] != 1) return 0;
  return IsRectPathEx(path + 2, size - 2, out);
}

DWORD SimplifyPolyline(const POINT* points, DWORD n, POINT* out) {
  if (n == 0) return 0;
  DWORD kept = 0;
  POINT start = points[0];  // the window's first point
  POINT last = points[0];   // the last point kept
  int window = 1;
  if (out) out[0] = points[0];
  kept = 1;
  for (DWORD i = 1; i < n; ++i) {
    const POINT p = points[i];
    if (p.x == last.x && p.y == last.y) continue;
    if (window == 2) {
      const bool horizontal = start.y == last.y;
      const bool continues = horizontal ? p.y == last.y && (p.x > last.x) == (last.x > start.x)
                                        : p.x == last.x && (p.y > last.y) == (last.y > start.y);
      if (continues) {
        last = p;
        if (out) out[kept - 1] = p;
        continue;
      }
      window = 1;
      start = p;
    } else if (p.x == last.x || p.y == last.y) {
      window = 2;
      start = last;
    } else {
      start = p;
    }
    last = p;
    if (out) out[kept] = p;
    ++kept;
  }
  return kept;
}

int GetPathExBounds(const BYTE* path, DWORD length, RECT* out) {
  DWORD at = 0, figures = 0;
  if (!GetPathExParts(path, length, &at, &figures, nullptr)) return 0;
  RECT r = {LONG_MAX, LONG_MAX, LONG_MIN, LONG_MIN};
  for (DWORD i = 0; i < figures; ++i) {
    DWORD count = 0;
    at += 1 + ReadShortCount(path + at + 1, length - at - 1, &count);
    for (DWORD k = 0; k < count; ++k, at += kPointSize) WidenRect(&r, PointAt(path + at));
  }
  if (r.left > r.right) return 0;
  *out = r;
  return 1;
}

int GetShapeRecordBounds(const BYTE* shape, DWORD length, RECT* out) {
  if (!shape || length < 1) return 0;
  const int expected = ShapePointCount(shape[0]);
  if (expected <= 0 || (length - 1) / kPointSize != static_cast<DWORD>(expected) || (length - 1) % kPointSize) return 0;
  DWORD count = static_cast<DWORD>(expected);
  // A rounded rectangle's third pair is the corner ellipse's size, not a point on the page.
  if (shape[0] == 7 && count >= 3) count = 2;
  RECT r = {LONG_MAX, LONG_MAX, LONG_MIN, LONG_MIN};
  for (DWORD k = 0; k < count; ++k) WidenRect(&r, PointAt(shape + 1 + k * kPointSize));
  *out = r;
  return 1;
}

// ---- paths made here ----

int CQfClip::RectToPath(const Rect16* rects, DWORD n, std::vector<BYTE>* out) {
  if (n > kMaxCount) return 0;
  try {
    out->assign(kPathHead, 0);
    out->reserve(kPathHead + 19 * static_cast<size_t>(n));
    Rect16 bounds = kEmptyBoundsRect16;
    for (DWORD i = 0; i < n; ++i) {
      const Rect16 r = Normalised(rects[i]);
      Widen(&bounds, r);
      out->push_back(kFigureRect);
      out->push_back(4);
      out->push_back(0);
      PutPoint(out, r.left, r.top);
      PutPoint(out, r.right, r.top);
      PutPoint(out, r.right, r.bottom);
      PutPoint(out, r.left, r.bottom);
    }
    PutRect(out->data(), bounds);
    PutU16(out->data() + 9, n);
    return 1;
  } catch (const std::bad_alloc&) {
    ReportInternalError("CQfClip::RectToPath could not allocate an QfPath");
    return 0;
  }
}

int CQfClip::RectToPathEx(const Rect16* rects, DWORD n, std::vector<BYTE>* out) {
  if (n > kMaxCount) return 0;
  try {
    out->assign({0, 254, 0, 0});
    PutU16(out->data() + 2, n);
    out->reserve(4 + 20 * static_cast<size_t>(n));
    for (DWORD i = 0; i < n; ++i) {
      const Rect16 r = Normalised(rects[i]);
      out->insert(out->end(), {kFigureRect, 254, 4, 0});
      PutPoint(out, r.left, r.top);
      PutPoint(out, r.right, r.top);
      PutPoint(out, r.right, r.bottom);
      PutPoint(out, r.left, r.bottom);
    }
    return 1;
  } catch (const std::bad_alloc&) {
    ReportInternalError("CQfClip::RectToPathEx could not allocate an QfPathEx");
    return 0;
  }
}

void CQfClip::EllipseToPath(const Rect16& rect, std::vector<BYTE>* out) {
  const Rect16 r = Normalised(rect);
  const int l = r.left, t = r.top, rt = r.right, b = r.bottom;
  const int w = rt - l, h = b - t;
  out->assign(kPathHead, 0);
  PutRect(out->data(), r);
  (*out)[8] = kPathBezier | kPathEllipse;
  PutU16(out->data() + 9, 1);
  out->insert(out->end(), {kFigureBezier, 13, 0});
  const int xs[13] = {rt, rt, l + 7 * w / 9, l + w / 2, l + 2 * w / 9, l, l, l, l + 2 * w / 9, l + w / 2, l + 7 * w / 9, rt, rt};
  const int ys[13] = {t + h / 2, t + 2 * h / 9, t, t, t, t + 2 * h / 9, t + h / 2, t + 7 * h / 9, b, b, b, t + 7 * h / 9, t + h / 2};
  for (int i = 0; i < 13; ++i) PutPoint(out, xs[i], ys[i]);
}

// ---- the clip ----

void CQfClip::Copy(const CQfClip& other) {
  kind_ = other.kind_;
  block_ = other.block_;
}

void CQfClip::Reset() {
  kind_ = None;
  block_.clear();
  block_.shrink_to_fit();
}

int CQfClip::AppendPath(const BYTE* path, DWORD size) {
  BYTE* old = block_.data();
  const DWORD figures = static_cast<DWORD>(LoadU16LE(old + 9)) + LoadU16LE(path + 9);
  if (figures > kMaxCount) return 0;
  Rect16 bounds = RectAt(old);
  Widen(&bounds, RectAt(path));
  PutRect(old, bounds);
  old[8] = static_cast<BYTE>((old[8] | path[8]) & ~kPathEllipse);
  PutU16(old + 9, figures);
  block_.insert(block_.end(), path + kPathHead, path + size);
  return 1;
}

int CQfClip::AppendPathEx(const BYTE* path, DWORD length) {
  DWORD first = 0, count = 0, size = 0;
  GetPathExParts(path, length, &first, &count, &size);
  const DWORD figures = static_cast<DWORD>(LoadU16LE(block_.data() + 2)) + count;
  if (figures > kMaxCount) return 0;
  block_[0] = static_cast<BYTE>((block_[0] | path[0]) & ~kPathEllipse);
  PutU16(block_.data() + 2, figures);
  block_.insert(block_.end(), path + first, path + first + size);
  return 1;
}

int CQfClip::SetPath(const BYTE* path, DWORD length) {
  const DWORD size = GetPathSize(path, length);
  if (size == 0) return 0;
  try {
    switch (kind_) {
      case PathEx: return 1;  // an extended clip takes no old-form path
      case Rects: {
        std::vector<BYTE> rects;
        if (!RectToPath(reinterpret_cast<const Rect16*>(block_.data()), GetRectCount(), &rects)) return 0;
        std::vector<BYTE> before;
        before.swap(block_);
        block_.swap(rects);
        kind_ = Path;
        if (AppendPath(path, size)) return 1;
        block_.swap(before);  // too many figures: the clip stays as it was
        kind_ = Rects;
        return 0;
      }
      case Path: return AppendPath(path, size);
      default:
        block_.assign(path, path + size);
        kind_ = Path;
        return 1;
    }
  } catch (const std::bad_alloc&) {
    ReportInternalError("CQfClip::AddClip could not allocate an QfPath");
    return 0;
  }
}

int CQfClip::SetPathEx(const BYTE* path, DWORD length) {
  DWORD first = 0, count = 0, size = 0;
  if (!GetPathExParts(path, length, &first, &count, &size)) return 0;
  try {
    switch (kind_) {
      case Path: return 1;  // an old-form clip takes no extended path
      case Rects: {
        std::vector<BYTE> rects;
        if (!RectToPathEx(reinterpret_cast<const Rect16*>(block_.data()), GetRectCount(), &rects)) return 0;
        std::vector<BYTE> before;
        before.swap(block_);
        block_.swap(rects);
        kind_ = PathEx;
        if (AppendPathEx(path, length)) return 1;
        block_.swap(before);
        kind_ = Rects;
        return 0;
      }
      case PathEx: return AppendPathEx(path, length);
      default: {
        // The clip keeps the figure count in the three-byte form whatever the path used.
        std::vector<BYTE> block = {path[0], 254, 0, 0};
        PutU16(block.data() + 2, count);
        block.insert(block.end(), path + first, path + first + size);
        block_.swap(block);
        kind_ = PathEx;
        return 1;
      }
    }
  } catch (const std::bad_alloc&) {
    ReportInternalError("CQfClip::RectToPathEx could not allocate an QfPathEx");
    return 0;
  }
}

int CQfClip::SetRects(const Rect16* rects, DWORD n) {
  try {
    std::vector<BYTE> path;
    switch (kind_) {
      case Path:
        return RectToPath(rects, n, &path) && AppendPath(path.data(), static_cast<DWORD>(path.size()));
      case PathEx:
        return RectToPathEx(rects, n, &path) && AppendPathEx(path.data(), static_cast<DWORD>(path.size()));
      default: {
        const BYTE* p = reinterpret_cast<const BYTE*>(rects);
        block_.insert(block_.end(), p, p + static_cast<size_t>(n) * sizeof(Rect16));
        kind_ = Rects;
        return 1;
      }
    }
  } catch (const std::bad_alloc&) {
    ReportInternalError("CQfClip::AddClip could not allocate an QfPath");
    return 0;
  }
}

int CQfClip::AddClip(BYTE shape, const Rect16& rect) {
  if (shape == 4) {
    std::vector<BYTE> path;
    try {
      EllipseToPath(rect, &path);
    } catch (const std::bad_alloc&) {
      ReportInternalError("CQfClip::AddClip could not allocate an QfPath");
      return 0;
    }
    return SetPath(path.data(), static_cast<DWORD>(path.size()));
  }
  if (shape == 6) return SetRects(&rect, 1);
  Reset();
  return 1;
}
