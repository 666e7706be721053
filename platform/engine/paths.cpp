// Path objects of our engine: figures built with the PATHOBJ_b*To services and enumerated as the
// engine does, one batch of PATHDATA per run of lines or of Bézier curves. A figure's first batch
// carries its start point and PD_BEGINSUBPATH | PD_RESETSTYLE, its last PD_ENDSUBPATH (and
// PD_CLOSEFIGURE when closed); a Bézier batch (PD_BEZIERS) holds three points per curve, its
// start being the last point of the batch before.
#include <algorithm>
#include <new>

#include "engine/engine.h"

namespace {

constexpr ULONG kPathTag = 0x48544150;  // "PATH"

struct Run {
  bool bezier = false;
  std::vector<POINTFIX> points;
};

struct Figure {
  POINTFIX start{};
  std::vector<Run> runs;
  bool closed = false;
};

struct EnginePath : PATHOBJ {
  ULONG tag = kPathTag;
  std::vector<Figure> figures;
  std::vector<EnginePathBatch> batches;
  size_t next = 0;
};

EnginePath* PathOf(PATHOBJ* po) {
  auto* p = static_cast<EnginePath*>(po);
  return p && p->tag == kPathTag ? p : nullptr;
}

// The figure that lines and curves continue; after a closed figure a new one starts at its start.
Figure* CurrentFigure(EnginePath* p) {
  if (p->figures.empty()) return nullptr;
  if (p->figures.back().closed) {
    Figure next;
    next.start = p->figures.back().start;
    p->figures.push_back(next);
  }
  return &p->figures.back();
}

BOOL AddPoints(PATHOBJ* ppo, const POINTFIX* pts, ULONG n, bool bezier) {
  EnginePath* p = PathOf(ppo);
  if (!p || !pts || !n || (bezier && n % 3)) return FALSE;
  Figure* f = CurrentFigure(p);
  if (!f) return FALSE;
  if (f->runs.empty() || f->runs.back().bezier != bezier) f->runs.push_back(Run{bezier, {}});
  f->runs.back().points.insert(f->runs.back().points.end(), pts, pts + n);
  p->cCurves += bezier ? n / 3 : n;
  if (bezier) p->fl |= PO_BEZIERS;
  return TRUE;
}

void BuildBatches(EnginePath* p) {
  p->batches.clear();
  for (const Figure& f : p->figures) {
    if (f.runs.empty()) {
      p->batches.push_back({PD_BEGINSUBPATH | PD_RESETSTYLE | PD_ENDSUBPATH | (f.closed ? PD_CLOSEFIGURE : 0u),
                            {f.start}});
      continue;
    }
    for (size_t i = 0; i < f.runs.size(); ++i) {
      EnginePathBatch b;
      if (i == 0) {
        b.flags |= PD_BEGINSUBPATH | PD_RESETSTYLE;
        b.points.push_back(f.start);
      }
      if (f.runs[i].bezier) b.flags |= PD_BEZIERS;
      if (i + 1 == f.runs.size()) b.flags |= PD_ENDSUBPATH | (f.closed ? PD_CLOSEFIGURE : 0u);
      b.points.insert(b.points.end(), f.runs[i].points.begin(), f.runs[i].points.end());
      p->batches.push_back(std::move(b));
    }
  }
  p->next = 0;
}

}  // namespace

PATHOBJ* APIENTRY EngCreatePath(VOID) {
  auto* p = new (std::nothrow) EnginePath;
  if (!p) return nullptr;
  p->fl = 0;
  p->cCurves = 0;
  return p;
}

VOID APIENTRY EngDeletePath(PATHOBJ* ppo) {
  EnginePath* p = PathOf(ppo);
  if (!p) return;
  p->tag = 0;
  delete p;
}

BOOL APIENTRY PATHOBJ_bMoveTo(PATHOBJ* ppo, POINTFIX ptfx) {
  EnginePath* p = PathOf(ppo);
  if (!p) return FALSE;
  // A move right after a move replaces the lone start point.
  if (!p->figures.empty() && p->figures.back().runs.empty() && !p->figures.back().closed)
    p->figures.back().start = ptfx;
  else
    p->figures.push_back(Figure{ptfx, {}, false});
  return TRUE;
}

BOOL APIENTRY PATHOBJ_bPolyLineTo(PATHOBJ* ppo, POINTFIX* pptfx, ULONG cptfx) {
  return AddPoints(ppo, pptfx, cptfx, false);
}

BOOL APIENTRY PATHOBJ_bPolyBezierTo(PATHOBJ* ppo, POINTFIX* pptfx, ULONG cptfx) {
  return AddPoints(ppo, pptfx, cptfx, true);
}

BOOL APIENTRY PATHOBJ_bCloseFigure(PATHOBJ* ppo) {
  EnginePath* p = PathOf(ppo);
  if (!p || p->figures.empty()) return FALSE;
  p->figures.back().closed = true;
  return TRUE;
}

VOID APIENTRY PATHOBJ_vGetBounds(PATHOBJ* ppo, PRECTFX prectfx) {
  if (!prectfx) return;
  *prectfx = RECTFX{0, 0, 0, 0};
  EnginePath* p = PathOf(ppo);
  if (!p) return;
  bool first = true;
  auto add = [&](const POINTFIX& pt) {
    if (first) {
      *prectfx = RECTFX{pt.x, pt.y, pt.x, pt.y};
      first = false;
      return;
    }
    prectfx->xLeft = std::min(prectfx->xLeft, pt.x);
    prectfx->yTop = std::min(prectfx->yTop, pt.y);
    prectfx->xRight = std::max(prectfx->xRight, pt.x);
    prectfx->yBottom = std::max(prectfx->yBottom, pt.y);
  };
  for (const Figure& f : p->figures) {
    add(f.start);
    for (const Run& r : f.runs)
      for (const POINTFIX& pt : r.points) add(pt);
  }
}

VOID APIENTRY PATHOBJ_vEnumStart(PATHOBJ* ppo) {
  EnginePath* p = PathOf(ppo);
  if (p) BuildBatches(p);
}

BOOL APIENTRY PATHOBJ_bEnum(PATHOBJ* ppo, PATHDATA* ppd) {
  if (!ppd) return FALSE;
  *ppd = PATHDATA{0, 0, nullptr};
  EnginePath* p = PathOf(ppo);
  if (!p || p->next >= p->batches.size()) return FALSE;
  EnginePathBatch& b = p->batches[p->next++];
  ppd->flags = b.flags;
  ppd->count = static_cast<ULONG>(b.points.size());
  ppd->pptfx = b.points.data();
  return p->next < p->batches.size();
}

std::vector<EnginePathBatch> EngineEnumeratePath(PATHOBJ* path) {
  std::vector<EnginePathBatch> out;
  PATHOBJ_vEnumStart(path);
  PATHDATA data;
  BOOL more;
  do {
    more = PATHOBJ_bEnum(path, &data);
    if (data.count) out.push_back({data.flags, std::vector<POINTFIX>(data.pptfx, data.pptfx + data.count)});
  } while (more);
  return out;
}
