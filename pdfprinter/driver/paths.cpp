// Vector drawing: the engine's paths with their pens, brushes, line attributes and clips become
// path records, clip records and graphics-state records. Only what changed since the last record
// of the page is written: the graphics-state members, the clip, the brush definitions.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "common/dibs.h"
#include "common/strings.h"
#include "driver/arithmetic.h"
#include "driver/bitmaps.h"
#include "driver/driver.h"
#include "driver/guard.h"
#include "driver/paths.h"
#include "driver/writer.h"
#include "driver/kernel.h"
#include "jobfile/records.h"

namespace {

// Brush ids are told apart by their high bits: 0x80000000 plus an index for a stock colour,
// 0x40000000 plus the colour for other solids, 0x20000000 plus a stream offset for a written
// brush. Running ids stay at or below 0x0FFFFFFF and so never touch those bits.
constexpr DWORD kStockBrush = 0x80000000;
constexpr DWORD kSolidBrush = 0x40000000;
constexpr DWORD kOffsetBrush = 0x20000000;
constexpr DWORD kBrushIdOffsetLimit = 0x10000000;
constexpr DWORD kMaxRunningId = 0x0FFFFFFF;
constexpr DWORD kKindSolid = 0, kKindHollow = 1, kKindHatch = 2, kKindPattern = 5;
constexpr DWORD kClipKindNone = 1, kClipKindPath = 2, kClipKindRects = 3;

// Last id handed out by NextObjectId. It is shared by every device in the process, not kept per
// job.
DWORD g_next_id = 0;

// The realisation of a brush, as BRUSHOBJ_pvAllocRbrush gives it (zeroed). Fields id to
// background are the head of its brush record.
struct RealizedBrush {
  // The job whose stream already holds this brush's record. Zero after realisation, so the first
  // use writes the record.
  DWORD job_stamp;
  DWORD id;
  DWORD kind;
  DWORD color;
  DWORD hatch;
  DWORD background;
  // Together with image_size this gives the length of the pattern data behind the head. Both stay
  // zero for the other kinds and are not sent as fields of the record.
  DWORD table_bytes;
  DWORD image_size;
};
// Eight DWORDs without padding. WriteBrushRecord sends 20 bytes in one run starting at id, and a
// pattern's data begins directly behind the struct, so adding or moving a field changes the
// record.
static_assert(sizeof(RealizedBrush) == 32);

// A 28.4 coordinate in whole pixels, limited to the 16 bits a record holds: a point far off the
// page stays far off on its own side instead of wrapping round onto the page.
std::int16_t ShortCoordinate(FIX v) {
  // The shift drops the four fraction bits and rounds down: 24 (1.5) becomes 1 and -1 becomes -1.
  // A value of 600000 would be pixel 37500 and is held at 32767.
  return static_cast<std::int16_t>(std::clamp<LONG>(v >> 4, INT16_MIN, INT16_MAX));
}

Point16 ShortPoint(const POINTFIX& p) { return Point16{ShortCoordinate(p.x), ShortCoordinate(p.y)}; }

// The middle of three points on one horizontal or vertical line, strictly between its neighbours.
bool ContinuesLine(const Point16& a, const Point16& b, const Point16& c) {
  // The strict comparisons keep turning points. In 0, 10, 5 along one line the 10 must stay, since
  // dropping it would shorten the drawn line; in 0, 5, 10 the 5 adds nothing.
  if (a.y == b.y && b.y == c.y) return (a.x < b.x && b.x < c.x) || (a.x > b.x && b.x > c.x);
  if (a.x == b.x && b.x == c.x) return (a.y < b.y && b.y < c.y) || (a.y > b.y && b.y > c.y);
  return false;
}

// Counts up to 253 take one byte. Larger ones take the marker 254 and then 16 bits, low byte
// first: 300 is written as 254, 44, 1. MeasurePathObj reckons with the same limit of 253, so the
// two must change together.
void PutCount(std::vector<BYTE>* out, DWORD n) {
  if (n <= 253) {
    out->push_back(static_cast<BYTE>(n));
  } else {
    out->push_back(254);
    out->push_back(static_cast<BYTE>(n));
    out->push_back(static_cast<BYTE>(n >> 8));
  }
}

void PutU32(std::vector<BYTE>* out, DWORD v) {
  for (int i = 0; i < 4; ++i) out->push_back(static_cast<BYTE>(v >> (8 * i)));
}

// The current clip of the page in the device state's clip buffer: u32 kind, u32 length, body.
struct ClipCandidate {
  DWORD kind;
  std::vector<BYTE> body;
};

// Compares kind, length and body bytes, so an equal clip built anew for the next drawing is
// recognised and not written again. Without a buffer nothing is current and the answer is false.
bool SameAsCurrent(QfPdev* pdev, const ClipCandidate& c) {
  const BYTE* cur = pdev->job.clip_copy;
  if (!cur) return false;
  DWORD kind, length;
  std::memcpy(&kind, cur, 4);
  std::memcpy(&length, cur + 4, 4);
  return kind == c.kind && length == c.body.size() && std::memcmp(cur + 8, c.body.data(), length) == 0;
}

int MakeCurrent(QfPdev* pdev, const ClipCandidate& c) {
  QfJobState& j = pdev->job;
  const DWORD need = static_cast<DWORD>(c.body.size()) + 8;
  // Growing the buffers may move clip_copy, so the pointer is read from the job state only after
  // this call.
  if (!EnsurePathBuffers(pdev, need)) return 0;
  const DWORD length = static_cast<DWORD>(c.body.size());
  std::memcpy(j.clip_copy, &c.kind, 4);
  std::memcpy(j.clip_copy + 4, &length, 4);
  if (length) std::memcpy(j.clip_copy + 8, c.body.data(), length);
  return 1;
}

// Gives 0 while there is no clip buffer. That is none of the three kinds, so the first clip of any
// sort gets its record.
DWORD CurrentClipKind(QfPdev* pdev) {
  DWORD kind = 0;
  if (pdev->job.clip_copy) std::memcpy(&kind, pdev->job.clip_copy, 4);
  return kind;
}

int WriteClipNoneRecord(QfPdev* pdev) {
  if (CurrentClipKind(pdev) == kClipKindNone) return 1;
  if (!WriteRecord(pdev, OpClipNone, 0, nullptr)) return 0;
  return MakeCurrent(pdev, ClipCandidate{kClipKindNone, {}});
}

int WriteClipRecord(QfPdev* pdev, const ClipCandidate& c) {
  // The copy is replaced only after the record went out. A failed write therefore leaves the
  // former clip as the current one and the next drawing tries again.
  if (SameAsCurrent(pdev, c)) return 1;
  if (c.kind == kClipKindPath) {
    if (!WriteRecord(pdev, OpClipPathEx, static_cast<DWORD>(c.body.size()), c.body.data())) return 0;
  } else {
    // The body starts with a 16-bit count, which SameAsCurrent compares along with the rectangles
    // but which is not sent: the record holds 8 bytes for each rectangle, so its length already
    // tells their number.
    WORD n = 0;
    std::memcpy(&n, c.body.data(), 2);
    // PackClipRects leaves a count of zero for a trivial clip, which is the same as no clip at
    // all.
    if (n == 0) return WriteClipNoneRecord(pdev);
    if (!WriteRecord(pdev, OpClipRects, 8u * n, c.body.data() + 2)) return 0;
    pdev->job.largest_clip = std::max<DWORD>(pdev->job.largest_clip, n);
  }
  return MakeCurrent(pdev, c);
}

int WriteClipRect(QfPdev* pdev, const RECTL& clip, const Rect16& drawing) {
  // A drawing that lies wholly inside the clip rectangle cannot be cut by it, so it is written as
  // unclipped. With a clip of 0,0 to 100,100 a drawing from 10,10 to 50,50 needs no rectangle,
  // while one reaching 120 does.
  if (drawing.left >= clip.left && drawing.top >= clip.top && drawing.right <= clip.right &&
      drawing.bottom <= clip.bottom)
    return WriteClipNoneRecord(pdev);
  // The two bytes are the count 1, low byte first, laid out as PackClipRects does it so that both
  // sources of rectangles compare alike.
  ClipCandidate c{kClipKindRects, {1, 0}};
  Rect16 r;
  RectToRect16(RECT{clip.left, clip.top, clip.right, clip.bottom}, &r, 1);
  const BYTE* b = reinterpret_cast<const BYTE*>(&r);
  c.body.insert(c.body.end(), b, b + sizeof r);
  return WriteClipRecord(pdev, c);
}

// The clip's rectangles as a count and normalised 16-bit rectangles; 0 when they do not fit.
int PackClipRects(QfPdev* pdev, CLIPOBJ* clip, DWORD capacity, std::vector<BYTE>* out) {
  // Room for the count comes first and is filled in at the end. The caller subtracts these two
  // bytes from the size, so they must be there on every successful return.
  out->assign(2, 0);
  if (clip->iDComplexity == DC_TRIVIAL) return 1;
  auto* buffer = reinterpret_cast<ENUMRECTS*>(pdev->job.clip_rects);
  if (!buffer) return 0;
  // Two bytes of the capacity belong to the count and 8 to each rectangle. A capacity below 2
  // gives a limit of 0 instead of wrapping round.
  const DWORD limit = capacity >= 2 ? (capacity - 2) / 8 : 0;
  DWORD n = 0;
  CLIPOBJ_cEnumStart(clip, TRUE, CT_RECTANGLES, CD_ANY, kClipRectMax);
  BOOL more;
  do {
    // The engine hands out the rectangles in batches as large as the buffer allows. The batch is
    // used up before the next call overwrites it.
    more = CLIPOBJ_bEnum(clip, kClipRectBufferSize, reinterpret_cast<ULONG*>(buffer));
    for (ULONG i = 0; i < buffer->c; ++i) {
      if (++n >= limit) return 0;
      Rect16 r;
      const RECTL& s = buffer->arcl[i];
      RectToRect16(RECT{s.left, s.top, s.right, s.bottom}, &r, 1);
      const BYTE* b = reinterpret_cast<const BYTE*>(&r);
      out->insert(out->end(), b, b + sizeof r);
    }
  } while (more);
  (*out)[0] = static_cast<BYTE>(n);
  (*out)[1] = static_cast<BYTE>(n >> 8);
  return 1;
}

// Packs the clip as rectangles and falls back to its outline when they do not fit or take more
// bytes than the path. A plain four-cornered outline packs to 20 bytes against 8 for one
// rectangle, so rectangles win there; a triangle takes 16 bytes and wins as soon as it breaks into
// three or more rectangles.
int WriteClipFromClipObj(QfPdev* pdev, CLIPOBJ* clip) {
  PATHOBJ* path = CLIPOBJ_ppoGetPath(clip);
  if (!path) return 0;
  PathInfo info;
  MeasurePathObj(path, &info);
  ClipCandidate c{kClipKindRects, {}};
  int ok = 1;
  if (!PackClipRects(pdev, clip, std::max<DWORD>(pdev->job.path_capacity, kClipRectMax * 8 + 2), &c.body) ||
      c.body.size() - 2 > info.size) {
    c.kind = kClipKindPath;
    ok = PackPathObj(path, &info, &c.body);
    pdev->job.largest_figure = std::max(pdev->job.largest_figure, info.largest);
  }
  // The path from CLIPOBJ_ppoGetPath belongs to the driver and must be released on both branches,
  // but not before PackPathObj has enumerated it.
  EngDeletePath(path);
  return ok && WriteClipRecord(pdev, c);
}

// GCC 12 follows a hatch brush made on the stack (GetEscapeBrushId) into the pattern bytes, which only a
// pattern brush has behind its head, and warns of a read past its end that the brush's kind rules out.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Warray-bounds"
int WriteBrushRecord(QfPdev* pdev, const RealizedBrush* brush) {
  // A pattern's header, colour table and bits lie behind the realisation's head.
  const DWORD pattern = brush->kind == kKindPattern ? sizeof(BITMAPINFOHEADER) + brush->table_bytes + brush->image_size : 0;
  // The bits start at the fixed distance kDibHeaderArea whatever the size of the colour table. The
  // record closes that gap by sending header and table first and then the bits, which is why the
  // length leaves kDibHeaderArea out.
  const BYTE* area = reinterpret_cast<const BYTE*>(brush + 1);
  if (!BeginRecord(pdev, OpBrush, 20 + pattern, 0) || !WriteJobData(pdev, &brush->id, 20) ||
      (pattern && (!WriteJobData(pdev, area, sizeof(BITMAPINFOHEADER) + brush->table_bytes) ||
                   !WriteJobData(pdev, area + kDibHeaderArea, brush->image_size))) ||
      !EndRecord(pdev))
    return 0;
  ++pdev->job.brush_records;
  return 1;
}
#pragma GCC diagnostic pop

// White gives 0x80000000 and black 0x80000004, while 0x0000FF, not a stock colour, gives
// 0x400000FF. The id itself carries the colour, so solid brushes need no brush record.
DWORD SolidId(DWORD color) {
  const int stock = GetStockColorIndex(color);
  return stock >= 0 ? kStockBrush + stock : kSolidBrush + (color & 0xFFFFFF);
}

// Solid and hollow brushes get their id without any output. Hatches and patterns are written to
// the stream at their first use in a job, so this must run before the record that names the id.
DWORD GetBrushId(QfPdev* pdev, RealizedBrush* brush) {
  if (brush->kind == kKindSolid) return brush->id = SolidId(brush->color);
  if (brush->kind == kKindHollow) return kHollowBrush;
  if (!brush->id) brush->id = NextObjectId();
  // A zero stamp is no job: a document without a spooler job writes its brushes each time.
  if (brush->job_stamp && brush->job_stamp == pdev->job.job_id) return brush->id;
  // The offset where the brush record is about to begin becomes its id: at offset 0x1234 it is
  // 0x20001234. Past the limit the offset would run into the flag bits, so the running id is kept.
  // It must be set before WriteBrushRecord, which sends it.
  if (pdev->job.stream_offset < kBrushIdOffsetLimit) brush->id = kOffsetBrush + pdev->job.stream_offset;
  brush->job_stamp = pdev->job.job_id;
  // A failed write yields the hollow brush, so no record refers to an id that the stream does not
  // define.
  return WriteBrushRecord(pdev, brush) ? brush->id : kHollowBrush;
}

}  // namespace

int UpdateClipRecord(QfPdev* pdev, CLIPOBJ* clip, const Rect16& bounds) {
  // A path the application made its clip through the escapes stands in for the engine's clip.
  if (QfEscapePath* e = pdev->escape_path; e && e->clip) {
    // Kind 2 marks a clip path whose record is still to be written. It is cleared only after
    // success, so later drawings under the same clip add nothing and a failed write is tried
    // again.
    if (e->kind == 2) {
      pdev->job.largest_figure = std::max(pdev->job.largest_figure, e->info.largest);
      if (!EnsurePathBuffers(pdev, static_cast<DWORD>(e->packed.size()) + 8) ||
          !WriteClipRecord(pdev, ClipCandidate{kClipKindPath, e->packed}))
        return 0;
      e->kind = 0;
    }
    return 1;
  }
  if (!clip || clip->iDComplexity == DC_TRIVIAL) return WriteClipNoneRecord(pdev);
  if (clip->iDComplexity == DC_RECT) return WriteClipRect(pdev, clip->rclBounds, bounds);
  return WriteClipFromClipObj(pdev, clip);
}

void AddToPageBounds(QfPdev* pdev, Rect16 r) {
  NormalizeRect16(&r);
  Rect16 inside;
  // Only the part on the page counts. A drawing wholly outside the page area leaves the bounds as
  // they are.
  if (IntersectRect16(r, pdev->job.page_area, &inside))
    UnionRect16(pdev->job.page_bounds, inside, &pdev->job.page_bounds);
}

// Changes only the remembered clip and writes no record, so the next unclipped drawing does not
// write one either. The size test leaves room for the 8-byte head.
void SetClipNone(QfPdev* pdev) {
  if (!pdev->job.clip_copy || pdev->job.path_capacity < 8) return;
  const DWORD none[2] = {kClipKindNone, 0};
  std::memcpy(pdev->job.clip_copy, none, sizeof none);
}

// The top byte is ignored, and -1 means that the colour has no stock brush. Index 0 is white, so
// the bare value kStockBrush stands for white in the tests for drawings that leave no mark.
int GetStockColorIndex(DWORD color) {
  switch (color & 0xFFFFFF) {
    case 0xFFFFFF: return 0;
    case 0xC0C0C0: return 1;
    case 0x808080: return 2;
    case 0x404040: return 3;
    case 0x000000: return 4;
    default: return -1;
  }
}

DWORD NextObjectId() {
  // Wraps back to 1 and never gives 0, because GetBrushId takes a zero id to mean that none has
  // been assigned yet.
  if (g_next_id >= kMaxRunningId) g_next_id = 0;
  return ++g_next_id;
}

DWORD GetBrushIdFromBrushObj(QfPdev* pdev, BRUSHOBJ* brush) {
  if (!brush) return kHollowBrush;
  // The value 0xFFFFFFFF marks a brush that is not solid. For such a brush BRUSHOBJ_pvGetRbrush
  // has the engine call DrvRealizeBrush if there is no realisation yet, and a null result is drawn
  // as hollow.
  if (brush->iSolidColor != 0xFFFFFFFF) return SolidId(brush->iSolidColor);
  auto* realized = static_cast<RealizedBrush*>(BRUSHOBJ_pvGetRbrush(brush));
  return realized ? GetBrushId(pdev, realized) : kHollowBrush;
}

// Keeps the path buffer and the clip copy at one common size of at least n bytes. The old content
// is carried over, since the clip copy must outlive a growth.
int EnsurePathBuffers(QfPdev* pdev, DWORD n) {
  QfJobState& j = pdev->job;
  if (n <= j.path_capacity && j.path_buffer && j.clip_copy) return 1;
  const DWORD had = j.path_buffer && j.clip_copy ? j.path_capacity : 0;
  BYTE* record = static_cast<BYTE*>(DriverRealloc(j.path_buffer, had, n));
  // Each pointer is stored as soon as its own call succeeds, because the old block is then gone.
  // If the second call fails the capacity stays at the old value, which both buffers still
  // satisfy.
  if (record) j.path_buffer = record;
  BYTE* clip = record ? static_cast<BYTE*>(DriverRealloc(j.clip_copy, had, n)) : nullptr;
  if (clip) j.clip_copy = clip;
  if (!record || !clip) {
    DriverSetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return 0;
  }
  j.path_capacity = n;
  return 1;
}

// Rounds one enumerated run of points to pixels and thins it out. MeasurePathObj and PackPathObj
// both go through here, and their sizes agree only as long as the result depends on nothing but
// the data.
std::vector<Point16> PackFigure(const PATHDATA& data) {
  std::vector<Point16> kept;
  if (data.flags & PD_BEZIERS) {
    // Bezier points are taken in groups of three, so even equal neighbours must stay; dropping one
    // would shift all the curves behind it.
    for (ULONG i = 0; i < data.count; ++i) kept.push_back(ShortPoint(data.pptfx[i]));
  } else {
    for (ULONG i = 0; i < data.count; ++i) {
      const Point16 q = ShortPoint(data.pptfx[i]);
      if (!kept.empty() && kept.back().x == q.x && kept.back().y == q.y) continue;
      if (kept.size() >= 2 && ContinuesLine(kept[kept.size() - 2], kept.back(), q)) {
        // The end of the line moves on instead of a point being added: 0,0 then 0,0 then 5,0 then
        // 10,0 then 10,8 becomes 0,0 then 10,0 then 10,8.
        kept.back() = q;
        continue;
      }
      kept.push_back(q);
    }
  }
  // A lone point that is a whole subpath draws nothing.
  if (kept.size() == 1 && (data.flags & PD_BEGINSUBPATH) && (data.flags & PD_ENDSUBPATH)) kept.clear();
  return kept;
}

// Works out the exact packed size without packing, so that the clip code can compare sizes and
// buffers can be made large enough beforehand.
void MeasurePathObj(PATHOBJ* path, PathInfo* info) {
  *info = PathInfo{};
  RECTFX b;
  PATHOBJ_vGetBounds(path, &b);
  info->bounds = Rect16{ShortCoordinate(b.xLeft), ShortCoordinate(b.yTop), ShortCoordinate(b.xRight),
                        ShortCoordinate(b.yBottom)};
  PATHOBJ_vEnumStart(path);
  PATHDATA data;
  BOOL more;
  do {
    more = PATHOBJ_bEnum(path, &data);
    const DWORD n = data.count ? static_cast<DWORD>(PackFigure(data).size()) : 0;
    // In a do loop this goes on to the test of more, so an empty run does not end the enumeration.
    if (!n) continue;
    ++info->figures;
    info->largest = std::max(info->largest, n);
    // Four bytes for each point, one for the flags and one for the count, or three for a count
    // above 253. Figures of 4 and 300 points take 18 and 1204 bytes, and with the 2 bytes of the
    // path's head the total is 1224.
    info->size += 4 * n + 2 + (n > 253 ? 2 : 0);
  } while (more);
  info->size += info->figures > 253 ? 4 : 2;
}

// Needs the info that MeasurePathObj made from the same path, since the number of figures is
// written ahead of them. It walks the path a second time and must skip the same empty runs.
int PackPathObj(PATHOBJ* path, const PathInfo* info, std::vector<BYTE>* out) {
  out->clear();
  out->reserve(info->size);
  out->push_back(static_cast<BYTE>(path->fl));
  PutCount(out, info->figures);
  PATHOBJ_vEnumStart(path);
  PATHDATA data;
  BOOL more;
  do {
    more = PATHOBJ_bEnum(path, &data);
    if (!data.count) continue;
    const std::vector<Point16> kept = PackFigure(data);
    if (kept.empty()) continue;
    out->push_back(static_cast<BYTE>(data.flags));
    PutCount(out, static_cast<DWORD>(kept.size()));
    const BYTE* b = reinterpret_cast<const BYTE*>(kept.data());
    out->insert(out->end(), b, b + kept.size() * sizeof(Point16));
  } while (more);
  // A difference means that the two passes did not see the same figures, so the count already
  // written cannot be relied on and the result is refused.
  return out->size() == info->size;
}

// A cosmetic width is taken as a whole number and left untransformed; a geometric one goes through
// the transform. The larger axis counts: width 5 under a scale of 2 by 3 maps to 10,15 and gives
// 15. The result is at least 1, and a failed transform keeps the untransformed width.
DWORD ComputePenWidth(const LINEATTRS* line, XFORMOBJ* xform) {
  LONG width;
  if (!(line->fl & LA_GEOMETRIC)) {
    width = static_cast<WORD>(line->elWidth.l);
  } else {
    width = WholeOfFloatL(line->elWidth);
    if (xform) {
      POINTL in[2] = {{0, 0}, {width, width}}, out[2];
      if (XFORMOBJ_bApplyXform(xform, XF_LTOL, 2, in, out))
        width = std::max(std::labs(out[1].x - out[0].x), std::labs(out[1].y - out[0].y));
    }
  }
  return width > 0 ? static_cast<DWORD>(width) : 1;
}

// Describes the dash pattern as eight units, the first in the highest bit, with a set bit for a
// gap. A mask of 0 is a solid line.
BYTE LineStyleMask(const LINEATTRS* line) {
  if (!line->cstyle || !line->pstyle) return 0;
  const bool geometric = line->fl & LA_GEOMETRIC;
  LONG period = 0;
  if (geometric)
    for (ULONG i = 0; i < line->cstyle; ++i) period += WholeOfFloatL(line->pstyle[i]);
  BYTE mask = 0;
  int unit = 0;
  for (ULONG i = 0; i < line->cstyle && unit < 8; ++i) {
    // Geometric entries are scaled so that the whole period fills eight units: 3 and 1 have period
    // 4 and become 6 drawn units and 2 gap units, mask 3. The minimum of 1 keeps a very short
    // entry from vanishing. Cosmetic entries are used as they are.
    LONG units = geometric ? (period > 0 ? std::max<LONG>(1, WholeOfFloatL(line->pstyle[i]) * 8 / period) : 1)
                           : line->pstyle[i].l;
    for (; units > 0 && unit < 8; --units, ++unit)
      if (i % 2) mask |= static_cast<BYTE>(0x80 >> unit);
  }
  return mask;
}

// Compares the requested members with what the page last received and sends only the differences.
// Members without a flag in the request are neither compared nor written.
int WriteGraphicsStateRecord(QfPdev* pdev, const GraphicsRequest& req) {
  QfGraphicsStateCache& c = pdev->job.graphics;
  WORD out = 0;
  // A member goes out if it was asked for and either has not been written yet or differs. Its
  // valid bit matters because the cached value means nothing before the first write.
  auto want = [&](WORD flag, bool same) {
    if (!(req.flags & flag)) return false;
    if ((c.valid & flag) && same) return false;
    out |= flag;
    return true;
  };
  if (want(kQfStateLineCap, c.end_cap == req.end_cap)) c.end_cap = req.end_cap;
  if (want(kQfStateLineJoin, c.line_join == req.line_join)) c.line_join = req.line_join;
  if (want(kQfStateMiterLimit, SameFloatL(c.miter_limit, req.miter_limit))) c.miter_limit = req.miter_limit;
  if (req.flags & kQfStatePenWidth) {
    const bool same = ((c.valid & kQfStatePenWidth) && c.pen_width == req.pen_width) ||
                      ((c.valid & kQfStatePenWidthByte) && c.short_pen_width == req.pen_width);
    if (!same) {
      c.pen_width = static_cast<WORD>(req.pen_width);
      c.short_pen_width = static_cast<BYTE>(req.pen_width);
      out |= req.pen_width > 255 ? kQfStatePenWidth : kQfStatePenWidthByte;
      // Only one form of the width may be valid. After a word record for 300 the byte copy holds
      // 44; if the byte form still counted as valid, a later request for width 44 would be taken
      // as already set.
      c.valid &= ~(req.pen_width > 255 ? kQfStatePenWidthByte : kQfStatePenWidth);
    }
  }
  if (want(kQfStatePenColor, c.pen_id == req.pen_id)) c.pen_id = req.pen_id;
  if (want(kQfStatePenMix, c.pen_mix == req.pen_mix)) c.pen_mix = req.pen_mix;
  if (want(kQfStateLineStyle, c.line_style == req.line_style)) c.line_style = req.line_style;
  if (want(kQfStateBrushColor, c.brush_id == req.brush_id)) c.brush_id = req.brush_id;
  if (want(kQfStateBrushMix, c.brush_mix == req.brush_mix)) c.brush_mix = req.brush_mix;
  if (want(kQfStateFillMode, c.fill_mode == req.fill_mode)) c.fill_mode = req.fill_mode;
  if (!out) return 1;
  // A mix that combines with what is already on the page marks the page entry. Only members that
  // go into this record are looked at.
  if (pdev->job.current_entry && (((out & kQfStatePenMix) && Rop2UsesDest(req.pen_mix)) ||
                                  ((out & kQfStateBrushMix) && Rop2UsesDest(req.brush_mix))))
    pdev->job.current_entry->flags |= kQfPageReadsDest;
  // The flag word leads, low byte first, and the members follow without tags. A reader can find
  // them only by the flags, so the order of the tests below is part of the record's layout.
  std::vector<BYTE> body = {static_cast<BYTE>(out), static_cast<BYTE>(out >> 8)};
  if (out & kQfStateLineCap) body.push_back(req.end_cap);
  if (out & kQfStateLineJoin) body.push_back(req.line_join);
  if (out & kQfStateMiterLimit) {
    const BYTE* f = reinterpret_cast<const BYTE*>(&req.miter_limit);
    body.insert(body.end(), f, f + 4);
  }
  if (out & kQfStatePenWidth) {
    body.push_back(static_cast<BYTE>(req.pen_width));
    body.push_back(static_cast<BYTE>(req.pen_width >> 8));
  }
  if (out & kQfStatePenColor) PutU32(&body, req.pen_id);
  if (out & kQfStatePenMix) body.push_back(req.pen_mix);
  if (out & kQfStatePenWidthByte) body.push_back(static_cast<BYTE>(req.pen_width));
  if (out & kQfStateLineStyle) body.push_back(req.line_style);
  if (out & kQfStateBrushColor) PutU32(&body, req.brush_id);
  if (out & kQfStateBrushMix) body.push_back(req.brush_mix);
  if (out & kQfStateFillMode) body.push_back(req.fill_mode);
  if (!WriteRecord(pdev, OpGraphicsState, static_cast<DWORD>(body.size()), body.data())) return 0;
  c.valid |= out;
  return 1;
}

int WritePathRecord(QfPdev* pdev, PATHOBJ* path, BYTE type, CLIPOBJ* clip, const GraphicsRequest& req) {
  QfJobState& j = pdev->job;
  // A white pen or brush has the bare stock id, since white is index 0.
  const bool no_pen = !(req.flags & kQfStatePenColor) || req.pen_id == kStockBrush || req.pen_id == kHollowBrush;
  const bool no_brush =
      !(req.flags & kQfStateBrushColor) || req.brush_id == kStockBrush || req.brush_id == kHollowBrush;
  // While the page's stream is still empty, a path with neither a visible pen nor a visible brush
  // is left out and counts as success. Once anything has been written this no longer holds,
  // because white may cover earlier drawing.
  if (no_pen && no_brush && j.stream_offset == j.page_start) return 1;
  if (!WriteGraphicsStateRecord(pdev, req)) return 0;
  PathInfo info;
  MeasurePathObj(path, &info);
  // The bounds from measuring decide whether a rectangular clip matters, so measuring comes first.
  // The clip record must also reach the stream ahead of the path it applies to.
  if (!EnsurePathBuffers(pdev, info.size + 8) || !UpdateClipRecord(pdev, clip, info.bounds)) return 0;
  std::vector<BYTE> packed;
  if (!PackPathObj(path, &info, &packed)) return 0;
  if (!WriteRecord(pdev, type, static_cast<DWORD>(packed.size()), packed.data())) return 0;
  j.largest_figure = std::max(j.largest_figure, info.largest);
  AddToPageBounds(pdev, info.bounds);
  return 1;
}

namespace {

// The clip stack holds bare pointers and may share one with escape_path, so every delete of such a
// path has to ask here first.
bool Saved(const QfPdev* pdev, const QfEscapePath* path) {
  for (int i = 0; i < pdev->clip_depth; ++i)
    if (pdev->clip_stack[i] == path) return true;
  return false;
}

}  // namespace

int CollectEscapePath(QfPdev* pdev, PATHOBJ* path) {
  // The new path is packed completely before the old one is given up, so a failure leaves the
  // earlier path in place.
  auto* collected = new QfEscapePath;
  MeasurePathObj(path, &collected->info);
  if (!PackPathObj(path, &collected->info, &collected->packed)) {
    delete collected;
    return 0;
  }
  if (!Saved(pdev, pdev->escape_path)) delete pdev->escape_path;
  pdev->escape_path = collected;
  return 1;
}

void FreeEscapePaths(QfPdev* pdev) {
  if (!Saved(pdev, pdev->escape_path)) delete pdev->escape_path;
  pdev->escape_path = nullptr;
  while (pdev->clip_depth > 0) {
    // The depth drops before the test, so Saved looks only at the entries below. With A, A, B on
    // the stack, B is deleted, the upper A is left alone because it is still found below, and the
    // lowest A is deleted once.
    QfEscapePath* top = pdev->clip_stack[--pdev->clip_depth];
    if (!Saved(pdev, top)) delete top;
  }
  pdev->path_nesting = 0;
}

// The brush lives only for this call, so a hatch has no stamp and writes a new brush record each
// time. Styles other than solid and the known hatches become hollow.
DWORD GetEscapeBrushId(QfPdev* pdev, DWORD style, DWORD color, DWORD hatch) {
  RealizedBrush brush{};
  if (style == BS_SOLID) {
    brush.kind = kKindSolid;
    brush.color = color & 0xFFFFFF;
  } else if (style == BS_HATCHED && hatch < HS_DDI_MAX) {
    brush.kind = kKindHatch;
    brush.color = color & 0xFFFFFF;
    brush.hatch = hatch;
    brush.background = 0xFFFFFF;
  } else {
    brush.kind = kKindHollow;
  }
  return GetBrushId(pdev, &brush);
}

void SetStatePen(GraphicsRequest* state, DWORD style, DWORD color, LONG width, BYTE mix) {
  if (style == PS_NULL) {
    // The null pen sets only the line style, to eight gap units. Colour, width and mix are not
    // requested and keep their state.
    state->flags |= kQfStateLineStyle;
    state->line_style = 255;
    return;
  }
  // The same bits as LineStyleMask gives: 27 is 00011011, three units drawn, two gap, one drawn,
  // two gap.
  static const BYTE kStyles[] = {0, 3, 85, 27, 21};  // solid, dash, dot, dash-dot, dash-dot-dot
  state->flags |= kQfStatePenColor | kQfStatePenWidth | kQfStateLineStyle | kQfStatePenMix;
  state->pen_id = kSolidBrush + (color & 0xFFFFFF);
  state->pen_width = static_cast<DWORD>(std::max<LONG>(width, 1));
  state->line_style = style < std::size(kStyles) ? kStyles[style] : 0;
  state->pen_mix = mix;
}

int EmitPathDrawing(QfPdev* pdev, PATHOBJ* path, BYTE type, CLIPOBJ* clip, XFORMOBJ* xform, BRUSHOBJ* pen,
                    LINEATTRS* line, MIX pen_mix, BRUSHOBJ* fill, MIX fill_mix, FLONG options) {
  // While the application is building a path through the escapes, drawing calls add no record;
  // their path is kept for later use.
  if (pdev->path_nesting > 0) return CollectEscapePath(pdev, path);
  GraphicsRequest req{};
  // A pen that changes nothing is dropped. A pure stroke then has nothing left to do, while a
  // stroke with fill becomes a fill. If the fill's mix is a no-op as well, the test further down
  // ends the call.
  if (pen && (pen_mix & 0xFF) == R2_NOP) {
    if (type == OpStrokePathEx) return 1;
    type = OpFillPathEx;
    pen = nullptr;
    line = nullptr;
  }
  if (pen) {
    req.flags |= kQfStatePenColor | kQfStatePenMix;
    // May write a brush record of its own, which therefore precedes the graphics-state record that
    // refers to it.
    req.pen_id = GetBrushIdFromBrushObj(pdev, pen);
    req.pen_mix = static_cast<BYTE>(pen_mix);
  }
  if (line) {
    req.flags |= kQfStatePenWidth | kQfStateLineStyle;
    req.pen_width = ComputePenWidth(line, xform);
    req.line_style = LineStyleMask(line);
    if (line->fl & LA_GEOMETRIC) {
      req.flags |= kQfStateLineCap | kQfStateLineJoin | kQfStateMiterLimit;
      req.end_cap = static_cast<BYTE>(line->iEndCap);
      req.line_join = static_cast<BYTE>(line->iJoin);
      // The bits are copied as they are, with no floating-point conversion.
      std::memcpy(&req.miter_limit, &line->eMiterLimit, sizeof req.miter_limit);
    }
  }
  if (fill && (fill_mix & 0xFF) == R2_NOP) {
    if (type == OpFillPathEx) return 1;
    type = OpStrokePathEx;
    fill = nullptr;
  }
  if (fill) {
    req.flags |= kQfStateBrushColor | kQfStateBrushMix | kQfStateFillMode;
    req.brush_id = GetBrushIdFromBrushObj(pdev, fill);
    req.brush_mix = static_cast<BYTE>(fill_mix);
    req.fill_mode = (options & FP_ALTERNATEMODE) ? 1 : 2;
  }
  return WritePathRecord(pdev, path, type, clip, req);
}

BOOL APIENTRY DrvStrokePath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pbo, POINTL*,
                            LINEATTRS* plineattrs, MIX mix) {
  QfPdev* pdev = PdevFromSurface(pso, 0, 0);
  if (!pdev) return DDI_ERROR;
  return Guarded(pdev, FALSE, [&]() -> BOOL {
    return EmitPathDrawing(pdev, ppo, OpStrokePathEx, pco, pxo, pbo, plineattrs, mix, nullptr, 0, 0);
  });
}

BOOL APIENTRY DrvFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL*, MIX mix, FLONG flOptions) {
  QfPdev* pdev = PdevFromSurface(pso, 0, 0);
  if (!pdev) return DDI_ERROR;
  return Guarded(pdev, FALSE, [&]() -> BOOL {
    return EmitPathDrawing(pdev, ppo, OpFillPathEx, pco, nullptr, nullptr, nullptr, 0, pbo, mix, flOptions);
  });
}

BOOL APIENTRY DrvStrokeAndFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pboStroke,
                                   LINEATTRS* plineattrs, BRUSHOBJ* pboFill, POINTL*, MIX mixFill, FLONG flOptions) {
  QfPdev* pdev = PdevFromSurface(pso, 0, 0);
  if (!pdev) return DDI_ERROR;
  return Guarded(pdev, FALSE, [&]() -> BOOL {
    // The call brings a single mix, which serves both the pen and the fill.
    return EmitPathDrawing(pdev, ppo, OpStrokeFillPathEx, pco, pxo, pboStroke, plineattrs, mixFill, pboFill, mixFill,
                           flOptions);
  });
}

int WriteRectFillRecord(QfPdev* pdev, CLIPOBJ* clip, const RECTL& rect, DWORD brush_id, ROP4 rop) {
  QfJobState& j = pdev->job;
  // The low byte of the ROP4 is the foreground operation; the background one is not used.
  const BYTE rop3 = static_cast<BYTE>(rop);
  // Whitening, or copying a white brush, leaves no mark while the page's stream is empty.
  if ((rop3 == 0xFF || (rop3 == 0xF0 && brush_id == kStockBrush)) && j.stream_offset == j.page_start) return 1;
  if (j.last_type == OpPatBlt && (j.graphics.valid & kQfStateBrushColor) && j.graphics.brush_id == brush_id &&
      j.last_rop == rop3 && j.last_fill.left == rect.left && j.last_fill.top == rect.top &&
      j.last_fill.right == rect.right && j.last_fill.bottom == rect.bottom)
    return 1;
  Rect16 r;
  RectToRect16(RECT{rect.left, rect.top, rect.right, rect.bottom}, &r, 1);
  if (!UpdateClipRecord(pdev, clip, r)) return 0;
  // Operations 0x00 and 0xFF give black and white whatever the brush, so the brush state need not
  // be brought up to date for them.
  if (rop3 != 0x00 && rop3 != 0xFF) {
    GraphicsRequest request{};
    request.flags = kQfStateBrushColor;
    request.brush_id = brush_id;
    if (!WriteGraphicsStateRecord(pdev, request)) return 0;
  }
  BYTE body[9] = {rop3};
  std::memcpy(body + 1, &r, sizeof r);
  if (!WriteRecord(pdev, OpPatBlt, sizeof body, body)) return 0;
  // Kept with the caller's 32-bit coordinates, not the limited ones in the record, for comparison
  // with the next fill.
  j.last_rop = rop3;
  j.last_fill = rect;
  AddToPageBounds(pdev, r);
  return 1;
}

int EmitRectFill(QfPdev* pdev, CLIPOBJ* clip, BRUSHOBJ* brush, const RECTL& rect, ROP4 rop) {
  return WriteRectFillRecord(pdev, clip, rect, GetBrushIdFromBrushObj(pdev, brush), rop);
}

// Solid brushes, the standard hatches and pattern bitmaps (a pattern of a depth the driver cannot
// read is realised as solid black).
BOOL APIENTRY DrvRealizeBrush(BRUSHOBJ* pbo, SURFOBJ* psoTarget, SURFOBJ* psoPattern, SURFOBJ*, XLATEOBJ* pxlo,
                              ULONG iHatch) {
  QfPdev* pdev = PdevFromSurface(psoTarget, 1, 1);
  if (!pdev || !pbo) return FALSE;
  try {
    const bool solid = pbo->iSolidColor != 0xFFFFFFFF;
    const bool pattern = !solid && iHatch >= HS_DDI_MAX;
    const int bpp = pattern && psoPattern ? GetFormatBitsPerPixel(psoPattern->iBitmapFormat) : 0;
    DWORD size = sizeof(RealizedBrush);
    if (bpp) {
      // The product is formed in 64 bits so that a huge bitmap is refused by the limit instead of
      // wrapping to a small allocation. The absolute value is needed because a bottom-up surface
      // has a negative lDelta.
      const ULONGLONG bits = static_cast<ULONGLONG>(std::labs(psoPattern->lDelta)) *
                             static_cast<ULONGLONG>(std::max<LONG>(psoPattern->sizlBitmap.cy, 0));
      if (bits > kQfMaxBodySize) return FALSE;
      size = static_cast<DWORD>(sizeof(RealizedBrush) + kDibHeaderArea + bits);
    }
    auto* brush = static_cast<RealizedBrush*>(BRUSHOBJ_pvAllocRbrush(pbo, size));
    if (!brush) return FALSE;
    // Only the head is cleared. The zero id and stamp make GetBrushId assign an id and write the
    // record at first use.
    std::memset(brush, 0, sizeof *brush);
    if (solid || (pattern && !bpp)) {
      brush->kind = kKindSolid;
      brush->color = solid ? pbo->iSolidColor : 0;
    } else if (!pattern) {
      brush->kind = kKindHatch;
      // Entry 1 of the translation is the hatch's foreground and entry 0 its background.
      brush->color = XLATEOBJ_iXlate(pxlo, 1);
      brush->hatch = iHatch;
      brush->background = XLATEOBJ_iXlate(pxlo, 0);
    } else {
      BYTE* area = reinterpret_cast<BYTE*>(brush + 1);
      auto* header = reinterpret_cast<BITMAPINFOHEADER*>(area);
      BYTE* bits = nullptr;
      int owned = 0;
      if (!SurfaceToDib(pdev, psoPattern, pxlo, nullptr, 0, header, &bits, &owned)) return FALSE;
      int table, image;
      GetDibInfo(header, nullptr, &table, nullptr, &image);
      std::memcpy(area + kDibHeaderArea, bits, static_cast<size_t>(image));
      // SurfaceToDib may have made a buffer of its own for the bits; owned says so, and it is
      // freed only after the copy into the realisation.
      if (owned) DriverFree(bits);
      brush->kind = kKindPattern;
      brush->table_bytes = static_cast<DWORD>(table);
      brush->image_size = static_cast<DWORD>(image);
    }
    return TRUE;
  } catch (...) {
    DriverSetLastError(ERROR_GEN_FAILURE);
    return FALSE;
  }
}
