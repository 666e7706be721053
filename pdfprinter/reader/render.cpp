/*
 * Places a job-file page into a target rectangle, picks the surface it is drawn on and keeps pen,
 * brush, mix and fill mode in step with the page's graphics state. DrawPage fixes the transform
 * and the DC first, because the handlers that run inside Play read dc_, memory_dc_kind_ and the
 * saved objects. SetGraphicsState then turns state changes into GDI objects, with grey patterns
 * standing in for colours on a monochrome memory DC. EndPage and the tail of DrawPage undo this:
 * clips, then objects, then the DC state as a whole.
 */
#include "reader/render.h"

#include <algorithm>
#include <cstring>

#include "common/dcquery.h"
#include "common/dibs.h"
#include "common/globals.h"
#include "jobfile/records.h"

CQfFileEx::~CQfFileEx() = default;

namespace {

constexpr BYTE kGreyLevels[9] = {0x00, 0x01, 0x11, 0x25, 0x55, 0x6D, 0xEB, 0x7F, 0xFF};
constexpr DWORD kPatternHeaderSize = sizeof(BITMAPINFOHEADER) + 2 * sizeof(RGBQUAD);  // rows follow

// Counts are taken modulo 8, so the rotation by 8 that ends the loop of GreyPatternRows leaves the
// byte as it is.
BYTE RotateRight(BYTE v, int n) {
  n &= 7;
  return static_cast<BYTE>((v >> n) | (v << ((8 - n) & 7)));
}

}  // namespace

CQfRender::CQfRender() {
  AntiAlias(0);
  // The 8 x 8 one-bit pattern of the grey brushes: colour 0 black, colour 1 white, 8 rows of 4
  // bytes behind the header.
  pattern_header_.assign(kPatternHeaderSize + 8 * 4, 0);
  BITMAPINFOHEADER h{};
  h.biSize = sizeof h;
  h.biWidth = 8;
  h.biHeight = 8;
  h.biPlanes = 1;
  h.biBitCount = 1;
  h.biCompression = BI_RGB;
  std::memcpy(pattern_header_.data(), &h, sizeof h);
  const RGBQUAD white{255, 255, 255, 0};
  // Skips the first palette entry, which stays black from the zero fill; this one makes set bits
  // white, as GreyPatternRows expects.
  std::memcpy(pattern_header_.data() + sizeof h + sizeof(RGBQUAD), &white, sizeof white);
  glyph_header_.assign(sizeof(BITMAPINFOHEADER) + 2 * sizeof(RGBQUAD), 0);
  BITMAPINFOHEADER g{};
  g.biSize = sizeof g;
  g.biPlanes = 1;
  g.biBitCount = 1;
  g.biCompression = BI_RGB;
  std::memcpy(glyph_header_.data(), &g, sizeof g);
}

// Nothing is selected into any DC between pages: the own objects go with their wrappers.
CQfRender::~CQfRender() = default;

// Levels other than 4 and 8 switch smoothing off. The grey tables are built at the first call that
// switches it on and kept, so later calls just change the level; an empty grey_header4_ stands for
// both tables being absent.
void CQfRender::AntiAlias(int level) {
  anti_alias_ = level == 4 || level == 8 ? level : 0;
  if (!anti_alias_ || !grey_header4_.empty()) return;
  auto make = [](std::vector<BYTE>* header, int colours, int step_of) {
    header->assign(sizeof(BITMAPINFOHEADER) + 256 * sizeof(RGBQUAD), 0);
    BITMAPINFOHEADER h{};
    h.biSize = sizeof h;
    h.biPlanes = 1;
    h.biBitCount = 8;
    h.biCompression = BI_RGB;
    h.biClrUsed = static_cast<DWORD>(colours);
    std::memcpy(header->data(), &h, sizeof h);
    for (int i = 0; i < colours; ++i) {
      // Index 0 is white and the last index black. With step_of 17 the steps are 15 wide: index 1
      // gives 240, 16 gives 15 and 17 gives 0. With 255 it is simply 255 - i.
      const BYTE g = static_cast<BYTE>(255 - i * 255 / step_of);
      const RGBQUAD q{g, g, g, 0};
      std::memcpy(header->data() + sizeof h + i * sizeof q, &q, sizeof q);
    }
  };
  make(&grey_header4_, 17 + 1, 17);
  make(&grey_header8_, 256, 255);
}

// Returns 0 for a null dc or target, a page out of range or a failed placement, before anything is
// drawn. A blank page returns 1 just as early, so neither dc nor *bitmap is touched.
int CQfRender::DrawPage(DWORD page, HDC dc, const RECT* target, int scale_mode, int offscreen, HBITMAP* bitmap) {
  if (!dc || !target || page >= GetNumPages(1)) return 0;
  if (IsBlankPage(page)) return 1;
  RECT source{}, placed{};
  if (!ScalePage(page, *target, scale_mode, &source, &placed)) return 0;
  page_source_ = source;
  SetTransform(source, placed);

  dc_ = dc;
  bitmap_dc_.reset(CreateCompatibleDC(dc));
  postscript_ = SupportsPostScriptPassthrough(dc);

  // The bitmap goes after the context it was selected into.
  gdi::Bitmap own_bitmap;
  gdi::DC offscreen_dc;
  HBITMAP selected_bitmap = nullptr;
  HGDIOBJ previous_bitmap = nullptr;
  POINT origin{target->left, target->top};
  memory_dc_kind_ = 0;
  if (!IsMemoryDC(dc)) {
    // A pointer to a null bitmap does not by itself ask for off-screen drawing; that takes
    // `offscreen`, a real bitmap behind the pointer, or a monochrome PostScript device with bit 0
    // of the page flags set. A caller's memory DC is drawn on directly whatever was asked for.
    const int wants = offscreen || (bitmap && *bitmap && GetObjectType(*bitmap) == OBJ_BITMAP) ||
                      (postscript_ && !IsColorDC(dc) && (GetPageFlags(page) & 1));
    if (wants) offscreen_dc.reset(CreateCompatibleDC(dc));
    if (offscreen_dc) {
      if (bitmap && *bitmap) {
        selected_bitmap = *bitmap;
      } else {
        // Made from dc, not from offscreen_dc: a fresh memory DC holds a one-bit bitmap, and one
        // compatible with it would lose the colours.
        own_bitmap.reset(CreateCompatibleBitmap(dc, target->right - target->left, target->bottom - target->top));
        selected_bitmap = own_bitmap.get();
      }
      previous_bitmap = selected_bitmap ? SelectObject(offscreen_dc.get(), selected_bitmap) : nullptr;
      if (!previous_bitmap) {
        // Without a bitmap to draw into the page goes straight onto the caller's DC.
        offscreen_dc.reset();
        selected_bitmap = nullptr;
      } else {
        // A bitmap from the caller is not cleared, so the page is drawn over what it already
        // holds.
        if (own_bitmap)
          ::PatBlt(offscreen_dc.get(), 0, 0, target->right - target->left, target->bottom - target->top, WHITENESS);
        // Bitmap pixel (0,0) stands for the target's top left corner. With a target at (100,50)
        // the placed rectangle moves by (-100,-50), and the transform must be set again to follow
        // it.
        OffsetRect(&placed, -origin.x, -origin.y);
        SetTransform(source, placed);
        dc_ = offscreen_dc.get();
      }
    }
  }
  // A memory DC's colours are those of its bitmap: a one-bit bitmap makes it monochrome whatever
  // device it was made for.
  if (IsMemoryDC(dc_)) memory_dc_kind_ = IsColorDC(dc_) && !IsMonochromeMemoryDC(dc_) ? 1 : 2;
  clip_mode_ = 0;
  if (path_escapes_ && SupportsClipToPath(dc_) && !Is9x()) clip_mode_ |= 1;

  clip_depth_ = 0;
  // Taken before the text alignment and the handlers change the DC, so that RestoreDC takes those
  // changes back too.
  const int saved = SaveDC(dc_);
  SaveDcObjects();
  SetTextAlign(dc_, TA_BASELINE);
  const int result = Play(PlayPage, page) ? 1 : 0;

  if (selected_bitmap) {
    if (bitmap) {
      SelectObject(offscreen_dc.get(), previous_bitmap);
      *bitmap = selected_bitmap;
      // The caller asked for the drawn bitmap: it is theirs to delete now.
      own_bitmap.release();
    } else {
      BitBlt(dc, origin.x, origin.y, target->right - target->left, target->bottom - target->top, offscreen_dc.get(), 0,
             0, SRCCOPY);
      SelectObject(offscreen_dc.get(), previous_bitmap);
    }
  }
  RestoreDcObjects();
  // Clip states a page left saved are discarded with the DC's state.
  for (int i = 0; i < clip_depth_; ++i) clip_stack_[i].reset();
  clip_depth_ = 0;
  // Has to follow RestoreDcObjects: when EndPage has already emptied starting_clip_, the second
  // call clears the clip, and this step brings back the one saved at the start.
  if (saved) RestoreDC(dc_, -1);
  // A null dc_ tells SetGraphicsState to record changes without touching GDI, and makes
  // RestoreDcObjects return at once.
  dc_ = nullptr;
  bitmap_dc_.reset();
  return result;
}

void CQfRender::SaveDcObjects() {
  saved_brush_ = GetCurrentObject(dc_, OBJ_BRUSH);
  saved_font_ = GetCurrentObject(dc_, OBJ_FONT);
  saved_pen_ = GetCurrentObject(dc_, OBJ_PEN);
  // GetClipRgn copies into an existing region, hence the empty one. A result other than 1 means no
  // clip or an error; the wrapper is then emptied, and the null region removes clipping on
  // restore.
  starting_clip_.reset(CreateRectRgn(0, 0, 0, 0));
  if (starting_clip_ && GetClipRgn(dc_, starting_clip_.get()) != 1) starting_clip_.reset();
}

// Objects found at the start of the page are selected back before the own ones are deleted, since
// GDI does not delete a pen or brush that is still selected in a DC.
void CQfRender::RestoreDcObjects() {
  if (!dc_) return;
  if (saved_brush_) SelectObject(dc_, saved_brush_);
  own_brush_.reset();
  if (saved_font_) SelectObject(dc_, saved_font_);
  own_font_.reset();
  if (saved_pen_) SelectObject(dc_, saved_pen_);
  own_pen_.reset();
  SelectClipRgn(dc_, starting_clip_.get());
  starting_clip_.reset();
}

int CQfRender::EndPage() {
  // Stops as soon as RestoreState fails, so a state that cannot be restored does not loop for
  // ever; DrawPage drops what is left on the stack.
  while (clip_depth_ > 0 && RestoreState()) {
  }
  RestoreDcObjects();
  return CQfFile::EndPage();
}

// ---- graphics state ----

int CQfRender::SetGraphicsState(const QfGraphicsState& change) {
  if (!CQfFile::SetGraphicsState(change)) return 0;
  if (!dc_) return 1;
  const QfGraphicsState& s = GetGraphicsState();
  const WORD f = change.flags;
  // A GDI pen cannot be altered once made, so a change to one of these properties builds a new pen
  // from the whole current state.
  if (f & (kQfStateLineCap | kQfStateLineJoin | kQfStatePenWidth | kQfStatePenColor | kQfStatePenWidthByte |
           kQfStateLineStyle))
    CreateStatePen();
  if (f & kQfStateMiterLimit) SetMiterLimit(dc_, s.miter_limit, nullptr);
  if (f & kQfStateBrushColor) RealizeBrush();
  // A DC has a single raster mix for pens and brushes; when a change carries both, the brush mix
  // wins.
  if (f & kQfStateBrushMix)
    SetROP2(dc_, s.brush_mix);
  else if (f & kQfStatePenMix)
    SetROP2(dc_, s.pen_mix);
  if (f & kQfStateFillMode) SetPolyFillMode(dc_, s.fill_mode);
  return 1;
}

int CQfRender::PenStyleFromPattern(BYTE pattern) {
  switch (pattern) {
    case 0: return PS_SOLID;
    case 3: return PS_DASH;
    case 21: return PS_DASHDOTDOT;
    case 27: return PS_DASHDOT;
    case 85: return PS_DOT;
    case 255: return PS_NULL;
    default: break;
  }
  // Patterns without an exact match are judged by their number of zero bits: 0x7F has one and
  // gives PS_DOT, 0x0F has four and gives PS_DASH. Counts of 0 and 8 belong to 255 and 0, which
  // the first switch has answered.
  int zeros = 0;
  for (int bit = 0; bit < 8; ++bit) zeros += !((pattern >> bit) & 1);
  switch (zeros) {
    case 1:
    case 2: return PS_DOT;
    case 3:
    case 4:
    case 6:
    case 7: return PS_DASH;
    case 5: return PS_DASHDOTDOT;
    default: return PS_SOLID;
  }
}

void CQfRender::CreateStatePen() {
  // Frees own_pen_ from the DC so that it can be deleted. If no new pen can be made, this original
  // one stays selected.
  if (saved_pen_) SelectObject(dc_, saved_pen_);
  own_pen_.reset();
  const QfGraphicsState& s = GetGraphicsState();
  int style = PenStyleFromPattern(s.line_style);
  COLORREF color = 0;
  // A pen of the hollow colour has nothing to draw with.
  if (style != PS_NULL && !ResolveColor(s.pen_color, &color)) style = PS_NULL;
  int width = 0;
  if (style != PS_NULL) width = std::max(ScaleX(s.pen_width, 1), ScaleY(s.pen_width, 1));
  HPEN pen = nullptr;
  if (style == PS_NULL || (Is9x() && style != PS_SOLID)) {
    LOGPEN lp{static_cast<UINT>(style), POINT{width, 0}, color};
    pen = CreatePenIndirect(&lp);
  } else {
    LOGBRUSH lb{BS_SOLID, color, 0};
    // Cap and join go into the style bits GDI keeps for them: cap 1 becomes 0x100
    // (PS_ENDCAP_SQUARE), join 2 becomes 0x2000 (PS_JOIN_MITER). The width is raised to at least
    // 1, so thin lines survive a small scale.
    pen = ExtCreatePen(static_cast<DWORD>(style) | PS_GEOMETRIC | (static_cast<DWORD>(s.line_cap) << 8) |
                           (static_cast<DWORD>(s.line_join) << 12),
                       static_cast<DWORD>(std::max(width, 1)), &lb, 0, nullptr);
  }
  own_pen_.reset(pen);
  if (pen) SelectObject(dc_, pen);
}

// The colour value is a stock object index, an RGB value or the key of a brush entry, told apart
// by its flag bits; an unknown key gives the white brush. The monochrome case is tested first, and
// a colour that does not resolve there falls through to the other forms.
void CQfRender::RealizeBrush() {
  if (saved_brush_) SelectObject(dc_, saved_brush_);
  own_brush_.reset();
  const QfColor v = GetGraphicsState().brush_color;
  HBRUSH brush = nullptr;
  HGDIOBJ stock = nullptr;
  COLORREF rgb = 0;
  if (memory_dc_kind_ == 2 && ResolveColor(v, &rgb)) {
    if (rgb == 0)
      stock = GetStockObject(BLACK_BRUSH);
    else if (rgb == 0xFFFFFF)
      stock = GetStockObject(WHITE_BRUSH);
    else
      brush = CreateGreyPatternBrush(rgb);
  } else if (v & kQfStockColor) {
    stock = GetStockObject(static_cast<int>(v & 0x0FFFFFFF));
  } else if (v & kQfRgbColor) {
    brush = CreateSolidBrush(v & 0x0FFFFFFF);
  } else if (const QfBrushEntry* entry = FindBrush(v, nullptr)) {
    const QfBrushHead& head = entry->head;
    if (head.style == BS_PATTERN) {
      // The record's BITMAP (24 bytes as stored) and its bits behind it.
      if (entry->pattern.size() >= 24) {
        BITMAP bm{};
        // Fields are read at their stored offsets, not as one struct: BITMAP ends in a pointer, so
        // a 64-bit build lays it out larger than the 24 bytes in the record.
        std::memcpy(&bm.bmWidth, entry->pattern.data() + 4, 4);
        std::memcpy(&bm.bmHeight, entry->pattern.data() + 8, 4);
        std::memcpy(&bm.bmWidthBytes, entry->pattern.data() + 12, 4);
        std::memcpy(&bm.bmPlanes, entry->pattern.data() + 16, 2);
        std::memcpy(&bm.bmBitsPixel, entry->pattern.data() + 18, 2);
        // The size is worked out in 64 bits so that large dimensions cannot wrap round and pass
        // the check against the bytes present.
        const unsigned long long need = static_cast<unsigned long long>(DdbRowBytes(bm.bmWidth, bm.bmBitsPixel)) *
                                        static_cast<unsigned long long>(std::max<LONG>(bm.bmHeight, 0));
        if (bm.bmWidth > 0 && bm.bmHeight > 0 && need <= entry->pattern.size() - 24) {
          gdi::Bitmap bits(CreateBitmap(bm.bmWidth, bm.bmHeight, bm.bmPlanes, bm.bmBitsPixel, entry->pattern.data() + 24));
          if (bits) brush = CreatePatternBrush(bits.get());
        }
      }
    } else if (head.style == BS_DIBPATTERN || head.style == BS_DIBPATTERNPT) {
      brush = CreateJobPatternBrush(entry->pattern);
    } else {
      LOGBRUSH lb{head.style, head.color, 0};
      DWORD hatch = 0, background = 0;
      std::memcpy(&hatch, head.reserved, 4);
      std::memcpy(&background, head.reserved + 4, 4);
      lb.lbHatch = hatch;
      brush = CreateBrushIndirect(&lb);
      // GDI fills the gaps between hatch lines with the DC's background colour, so the brush alone
      // does not carry it.
      if (head.style == BS_HATCHED) SetBkColor(dc_, background);
    }
  } else {
    stock = GetStockObject(WHITE_BRUSH);
  }
  if (brush) {
    own_brush_.reset(brush);
    SelectObject(dc_, brush);
  } else if (stock) {
    SelectObject(dc_, stock);
  }
}

BYTE CQfRender::MiddleOfLongestZeroRun(BYTE x) {
  int best_start = -1, best_length = 0;
  int run_start = -1, run_length = 0;
  for (int bit = 7; bit >= 0; --bit) {
    if (!((x >> bit) & 1)) {
      if (run_length == 0) run_start = bit;
      ++run_length;
    } else {
      if (run_length > best_length) {
        best_length = run_length;
        best_start = run_start;
      }
      run_length = 0;
    }
  }
  if (best_start < 0) return 0;
  // For 0x87 the zero run covers bits 6 to 3: it starts at 6 with length 4, and 0x40 moved right
  // by 2 gives 0x10.
  return static_cast<BYTE>((1u << best_start) >> (best_length / 2));
}

void CQfRender::GreyPatternRows(COLORREF c, BYTE rows[8]) {
  const int g = (GetRValue(c) + GetGValue(c) + GetBValue(c)) / 3;
  // The mean 0 to 255 maps to 40 to 63, so hi runs from 5 to 7 and lo from 0 to 7. A mean of 128
  // gives 51: hi 6, lo 3.
  const int v = g / 11 + 40;
  const int hi = std::min(v / 8, 8), lo = v % 8;
  BYTE r = kGreyLevels[hi];
  for (int i = 0; i < 8; ++i) {
    rows[i] = r;
    // The growing steps add up to turns of 0, 1, 3, 6, 2, 7, 5 and 4, so the eight rows take eight
    // different rotations and the dots do not line up in columns.
    r = RotateRight(r, i + 1);
  }
  BYTE m = kGreyLevels[lo];
  // Bit i of the lo level adds one white dot to row i, in the middle of its widest black gap. For
  // lo 3 the level is 0x25, so rows 0, 2 and 5 get one; with hi 6, row 0 goes from 0xEB to 0xFB.
  for (int i = 0; m != 0 && i < 8; ++i, m >>= 1) {
    if (m & 1) rows[i] = static_cast<BYTE>(rows[i] | MiddleOfLongestZeroRun(rows[i]));
  }
}

// A job file's packed picture carries the whole colour table of its depth whatever its header's
// count of colours used says; GDI reads only that count, so it gets a copy whose count says the
// whole table. A picture larger than its record makes no brush.
HBRUSH CQfRender::CreateJobPatternBrush(const std::vector<BYTE>& packed) {
  if (packed.size() < sizeof(BITMAPINFOHEADER)) return nullptr;
  std::vector<BYTE> dib(packed);
  BITMAPINFOHEADER header;
  std::memcpy(&header, dib.data(), sizeof header);
  int entries = 0, table_bytes = 0, row_bytes = 0, image_bytes = 0;
  GetDibInfo(&header, &entries, &table_bytes, &row_bytes, &image_bytes);
  // A negative height, which marks a top-down picture, is let through; the sum is taken in 64 bits
  // so that it cannot wrap below the record's size.
  if (header.biSize < sizeof header || header.biWidth <= 0 || header.biHeight == 0 || image_bytes < 0 ||
      static_cast<unsigned long long>(header.biSize) + static_cast<unsigned>(table_bytes) +
              static_cast<unsigned>(image_bytes) > dib.size())
    return nullptr;
  // Zero means the full table for the depth, for example 256 entries at 8 bits.
  header.biClrUsed = 0;
  std::memcpy(dib.data(), &header, sizeof header);
  return CreateDIBPatternBrushPt(dib.data(), DIB_RGB_COLORS);
}

HBRUSH CQfRender::CreateGreyPatternBrush(COLORREF color) {
  if (pattern_header_.empty()) return nullptr;
  BYTE rows[8];
  GreyPatternRows(color, rows);
  // The rows are written into the shared pattern_header_, replacing those of the previous colour.
  // One-bit rows are padded to 4 bytes, so the pattern sits in the first byte of four; the
  // positive height makes rows[0] the bottom row.
  BYTE* bits = pattern_header_.data() + kPatternHeaderSize;
  for (int i = 0; i < 8; ++i) {
    std::memset(bits + 4 * i, 0, 4);
    bits[4 * i] = rows[i];
  }
  return CreateDIBPatternBrushPt(pattern_header_.data(), DIB_RGB_COLORS);
}
