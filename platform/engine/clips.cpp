// Clip objects of our engine: a region of non-overlapping rectangles, enumerated in the direction
// the driver asks for, and its outline as a path.
#include <algorithm>
#include <cstddef>
#include <new>

#include "engine/engine.h"

namespace {

constexpr ULONG kClipTag = 0x50494C43;  // "CLIP"

struct EngineClip : CLIPOBJ {
  ULONG tag = kClipTag;
  std::vector<RECTL> rects;  // as given; a trivial clip has none
  std::vector<RECTL> order;  // the enumeration in progress
  size_t next = 0;
};

EngineClip* ClipOf(CLIPOBJ* co) {
  auto* c = static_cast<EngineClip*>(co);
  return c && c->tag == kClipTag ? c : nullptr;
}

ULONG g_clip_uniq = 0;

}  // namespace

CLIPOBJ* APIENTRY EngCreateClip(VOID) {
  auto* c = new (std::nothrow) EngineClip;
  if (!c) return nullptr;
  c->iUniq = ++g_clip_uniq;
  c->rclBounds = RECTL{0, 0, 0, 0};
  c->iDComplexity = DC_TRIVIAL;
  c->iFComplexity = FC_RECT;
  c->iMode = TC_RECTANGLES;
  c->fjOptions = 0;
  return c;
}

VOID APIENTRY EngDeleteClip(CLIPOBJ* pco) {
  EngineClip* c = ClipOf(pco);
  if (!c) return;
  c->tag = 0;
  delete c;
}

void EngineClipSetRects(CLIPOBJ* clip, const RECTL* rects, ULONG count, const RECTL& bounds) {
  EngineClip* c = ClipOf(clip);
  if (!c) return;
  c->rects.assign(rects, rects + (rects ? count : 0));
  c->order.clear();
  c->next = 0;
  c->iUniq = ++g_clip_uniq;
  if (c->rects.empty()) {
    c->iDComplexity = DC_TRIVIAL;
    c->iFComplexity = FC_RECT;
    c->rclBounds = bounds;
    return;
  }
  RECTL u = c->rects[0];
  for (const RECTL& r : c->rects) {
    u.left = std::min(u.left, r.left);
    u.top = std::min(u.top, r.top);
    u.right = std::max(u.right, r.right);
    u.bottom = std::max(u.bottom, r.bottom);
  }
  c->rclBounds = u;
  c->iDComplexity = c->rects.size() == 1 ? DC_RECT : DC_COMPLEX;
  c->iFComplexity = c->rects.size() == 1 ? FC_RECT : c->rects.size() <= 4 ? FC_RECT4 : FC_COMPLEX;
}

// Bands from top to bottom (CD_RIGHTDOWN, CD_LEFTDOWN) or bottom to top (CD_RIGHTUP, CD_LEFTUP),
// each band from left to right or right to left; CD_ANY: as the region holds them.
ULONG APIENTRY CLIPOBJ_cEnumStart(CLIPOBJ* pco, BOOL bAll, ULONG iType, ULONG iDirection, ULONG cLimit) {
  EngineClip* c = ClipOf(pco);
  if (!c || iType != CT_RECTANGLES) return 0xFFFFFFFF;
  c->order = c->rects;
  if (c->order.empty() && bAll) c->order.push_back(c->rclBounds);
  c->next = 0;
  if (iDirection != CD_ANY) {
    const bool up = iDirection == CD_RIGHTUP || iDirection == CD_LEFTUP;
    const bool left = iDirection == CD_LEFTDOWN || iDirection == CD_LEFTUP;
    std::stable_sort(c->order.begin(), c->order.end(), [&](const RECTL& a, const RECTL& b) {
      if (a.top != b.top) return up ? a.top > b.top : a.top < b.top;
      return left ? a.left > b.left : a.left < b.left;
    });
  }
  const ULONG n = static_cast<ULONG>(c->order.size());
  return n <= cLimit ? n : 0xFFFFFFFF;
}

// As many rectangles as fit in cj bytes behind the count; TRUE while more are left.
BOOL APIENTRY CLIPOBJ_bEnum(CLIPOBJ* pco, ULONG cj, ULONG* pul) {
  EngineClip* c = ClipOf(pco);
  if (!c || !pul || cj < sizeof(ULONG)) return FALSE;
  auto* out = reinterpret_cast<ENUMRECTS*>(pul);
  const size_t room = (cj - offsetof(ENUMRECTS, arcl)) / sizeof(RECTL);
  const size_t n = std::min(room, c->order.size() - c->next);
  for (size_t i = 0; i < n; ++i) out->arcl[i] = c->order[c->next + i];
  out->c = static_cast<ULONG>(n);
  c->next += n;
  return c->next < c->order.size();
}

// The region's outline: every rectangle a closed figure, in 28.4 fixed point.
PATHOBJ* APIENTRY CLIPOBJ_ppoGetPath(CLIPOBJ* pco) {
  EngineClip* c = ClipOf(pco);
  if (!c) return nullptr;
  PATHOBJ* path = EngCreatePath();
  if (!path) return nullptr;
  std::vector<RECTL> rects = c->rects;
  if (rects.empty()) rects.push_back(c->rclBounds);
  for (const RECTL& r : rects) {
    POINTFIX pts[3] = {{r.right << 4, r.top << 4}, {r.right << 4, r.bottom << 4}, {r.left << 4, r.bottom << 4}};
    if (!PATHOBJ_bMoveTo(path, POINTFIX{r.left << 4, r.top << 4}) || !PATHOBJ_bPolyLineTo(path, pts, 3) ||
        !PATHOBJ_bCloseFigure(path)) {
      EngDeletePath(path);
      return nullptr;
    }
  }
  return path;
}
