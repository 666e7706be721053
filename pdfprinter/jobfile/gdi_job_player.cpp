/*
 * Replays job records as GDI calls on dc_. Clip and Draw both parse their record through
 * BuildGdiPath; Draw and Shape then paint inside WithPenAndBrush, which makes the pen and brush
 * from the current graphics state. Dib and Jpeg each gather their picture data and end in
 * DrawPicture, while DrawTextRun works from the current font and text state. State records must
 * therefore be played before the drawing that relies on them. A handler returns 0 when its record
 * cannot be parsed, read or decoded.
 */
#include "jobfile/gdi_job_player.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "jobfile/records.h"
#include "tests/temp_folder.h"

int GdiJobPlayer::ClipNone() {
  SelectClipRgn(dc_, nullptr);
  return 1;
}

int GdiJobPlayer::ClipRects(const Rect16* rects, DWORD n) {
  // The union starts from an empty region, so a record with no rectangles clips everything away,
  // unlike ClipNone, which removes the clip. SelectClipRgn works on a copy, which is why the
  // region can be deleted afterwards.
  HRGN region = CreateRectRgn(0, 0, 0, 0);
  for (DWORD i = 0; i < n; ++i) {
    Rect16 r;
    std::memcpy(&r, &rects[i], sizeof r);
    HRGN one = CreateRectRgn(r.left, r.top, r.right, r.bottom);
    CombineRgn(region, region, one, RGN_OR);
    DeleteObject(one);
  }
  SelectClipRgn(dc_, region);
  DeleteObject(region);
  return 1;
}

int GdiJobPlayer::PatBlt(const BYTE* body, DWORD length) {
  // One byte of raster operation and a rectangle of four 16-bit values make nine bytes.
  if (length < 9) return 0;
  Rect16 r;
  std::memcpy(&r, body + 1, sizeof r);
  // The operations GDI has a full code for; for the others the operation index is enough.
  static const std::pair<BYTE, DWORD> kRops[] = {{0x00, BLACKNESS}, {0x55, DSTINVERT}, {0x5A, PATINVERT},
                                                 {0xA0, 0x00A000C9}, {0xAA, 0x00AA0029}, {0xF0, PATCOPY},
                                                 {0xFF, WHITENESS}};
  // The operation index belongs in bits 16 to 23 of a GDI code: 0x5A first gives 0x005A0000, and
  // the table then replaces it with PATINVERT, 0x005A0049.
  DWORD rop = static_cast<DWORD>(body[0]) << 16;
  for (const auto& k : kRops) {
    if (k.first == body[0]) rop = k.second;
  }
  HBRUSH brush = MakeBrush();
  HGDIOBJ old = SelectObject(dc_, brush);
  ::PatBlt(dc_, r.left, r.top, r.right - r.left, r.bottom - r.top, rop);
  SelectObject(dc_, old);
  DeleteObject(brush);
  return 1;
}

bool GdiJobPlayer::BuildGdiPath(const BYTE* body, DWORD length, bool ex) {
  QfPathData path;
  if (!(ex ? ParsePathEx(body, length, &path) : ParsePath(body, length, &path))) return false;
  // The path is opened only after the record has parsed, so a bad record leaves no half-built path
  // in the device context.
  BeginPath(dc_);
  for (const QfFigure& f : path.figures) {
    std::vector<POINT> pts;
    for (const Point16& p : f.points) pts.push_back(POINT{p.x, p.y});
    std::size_t first = 0;
    // Flag 1 starts a new figure at the first point; without it all the points continue from the
    // current position. A triangle with flags 1 and 8 becomes one move, a polyline of two points
    // and a closing line.
    if ((f.flags & 1) && !pts.empty()) {
      MoveToEx(dc_, pts[0].x, pts[0].y, nullptr);
      first = 1;
    }
    if (pts.size() > first) {
      const DWORD n = static_cast<DWORD>(pts.size() - first);
      // PolyBezierTo takes three points for each curve, so a figure with flags 1 and 0x10 needs 4,
      // 7, 10 and so on: the start and then the triples.
      if (f.flags & 0x10)
        PolyBezierTo(dc_, pts.data() + first, n);
      else
        PolylineTo(dc_, pts.data() + first, n);
    }
    if (f.flags & 8) CloseFigure(dc_);
  }
  EndPath(dc_);
  return true;
}

int GdiJobPlayer::Clip(const BYTE* body, DWORD length, bool ex) {
  // SelectClipPath uses the fill mode in force when it is called. The ex form is always alternate,
  // so a rectangle inside another cuts a hole; the other form follows the graphics state.
  SetPolyFillMode(dc_, ex || GetGraphicsState().fill_mode == ALTERNATE ? ALTERNATE : WINDING);
  if (!BuildGdiPath(body, length, ex)) return 0;
  SelectClipPath(dc_, RGN_COPY);
  return 1;
}

HPEN GdiJobPlayer::MakePen() {
  const QfGraphicsState& s = GetGraphicsState();
  COLORREF color;
  if (s.pen_color == kQfHollowBrush || s.line_style == 0xFF || s.pen_mix == R2_NOP || !ResolveColor(s.pen_color, &color))
    return static_cast<HPEN>(GetStockObject(NULL_PEN));
  // CreatePen draws dashes only at widths up to 1, so thin lines get the stock dash for any
  // nonzero style and the bit pattern matters only for wide pens.
  if (s.pen_width <= 1) return CreatePen(s.line_style ? PS_DASH : PS_SOLID, 1, color);
  LOGBRUSH lb{BS_SOLID, color, 0};
  const DWORD cap = s.line_cap == 1 ? PS_ENDCAP_SQUARE : s.line_cap == 2 ? PS_ENDCAP_FLAT : PS_ENDCAP_ROUND;
  const DWORD join = s.line_join == 1 ? PS_JOIN_BEVEL : s.line_join == 2 ? PS_JOIN_MITER : PS_JOIN_ROUND;
  if (s.line_style == 0) return ExtCreatePen(PS_GEOMETRIC | PS_SOLID | cap | join, s.pen_width, &lb, 0, nullptr);
  // A set bit is a gap, read from bit 7 down; the style starts with a dash.
  std::vector<DWORD> style;
  // Each run of equal bits becomes one length of 10 units per bit: 0x0F gives a dash of 40 and a
  // gap of 40, 0x33 gives 20, 20, 20, 20. The styles 0 and 0xFF have returned above, so both
  // dashes and gaps occur here. There are at most nine entries, within GDI's limit of sixteen.
  for (int bit = 7; bit >= 0;) {
    const int value = (s.line_style >> bit) & 1;
    DWORD n = 0;
    while (bit >= 0 && ((s.line_style >> bit) & 1) == value) {
      ++n;
      --bit;
    }
    // A pattern that begins with a gap gets a dash of length zero in front, which keeps dashes at
    // the even positions.
    if (style.empty() && value) style.push_back(0);
    style.push_back(n * 10);
  }
  return ExtCreatePen(PS_GEOMETRIC | PS_USERSTYLE | cap | join, s.pen_width, &lb, static_cast<DWORD>(style.size()),
                      style.data());
}

HBRUSH GdiJobPlayer::MakeBrush() {
  const QfGraphicsState& s = GetGraphicsState();
  if (s.brush_color == kQfHollowBrush || s.brush_mix == R2_NOP) return static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
  COLORREF color;
  // A value that resolves to no colour is looked up as a brush entry instead. Style 5 with pattern
  // data gives a DIB pattern, style 2 a hatch, and whatever remains paints nothing.
  if (ResolveColor(s.brush_color, &color)) return CreateSolidBrush(color);
  const QfBrushEntry* brush = FindBrush(s.brush_color, nullptr);
  if (brush && brush->head.style == 5 && !brush->pattern.empty())
    return CreateDIBPatternBrushPt(brush->pattern.data(), DIB_RGB_COLORS);
  if (!brush || brush->head.style != 2) return static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
  DWORD hatch, background;
  std::memcpy(&hatch, brush->head.reserved, 4);
  std::memcpy(&background, brush->head.reserved + 4, 4);
  // GDI fills the space between hatch lines from the device context's background colour, not from
  // the brush, so making this brush also changes dc_.
  SetBkColor(dc_, background);
  SetBkMode(dc_, OPAQUE);
  return CreateHatchBrush(static_cast<int>(hatch), brush->head.color);
}

// The old objects go back before the deletes because GDI does not delete a selected pen or brush.
// MakePen and MakeBrush may return stock objects; deleting those is harmless.
template <typename F>
void GdiJobPlayer::WithPenAndBrush(F draw) {
  HPEN pen = MakePen();
  HBRUSH brush = MakeBrush();
  HGDIOBJ old_pen = SelectObject(dc_, pen);
  HGDIOBJ old_brush = SelectObject(dc_, brush);
  draw();
  SelectObject(dc_, old_pen);
  SelectObject(dc_, old_brush);
  DeleteObject(pen);
  DeleteObject(brush);
}

int GdiJobPlayer::Draw(BYTE type, const BYTE* body, DWORD length, bool ex) {
  if (!BuildGdiPath(body, length, ex)) return 0;
  SetPolyFillMode(dc_, GetGraphicsState().fill_mode == ALTERNATE ? ALTERNATE : WINDING);
  WithPenAndBrush([&] {
    if (type == OpStrokePath || type == OpStrokePathEx) StrokePath(dc_);
    if (type == OpFillPath || type == OpFillPathEx) FillPath(dc_);
    // Stroking and filling need this single call, since StrokePath and FillPath each discard the
    // path when done.
    if (type == OpStrokeFillPath || type == OpStrokeFillPathEx) StrokeAndFillPath(dc_);
  });
  return 1;
}

int GdiJobPlayer::Shape(const Point16* p, DWORD n, bool ellipse) {
  // A record with fewer than two points has no opposite corners to draw between; it is passed over
  // without failing.
  if (n < 2) return 1;
  Point16 a, b;
  std::memcpy(&a, &p[0], sizeof a);
  std::memcpy(&b, &p[1], sizeof b);
  SetPolyFillMode(dc_, WINDING);
  WithPenAndBrush([&] {
    if (ellipse)
      Ellipse(dc_, a.x, a.y, b.x, b.y);
    else
      Rectangle(dc_, a.x, a.y, b.x, b.y);
  });
  return 1;
}

int GdiJobPlayer::Dib(BYTE* body, DWORD length) {
  std::vector<BYTE> whole(body, body + length);
  if (unread_) {
    // The rest of the record is read in behind the buffered part, so header, colour table and
    // pixels lie in one block. Pointers into it are taken only after this resize, which may move
    // the data.
    whole.resize(length + unread_);
    if (!Read(whole.data() + length, unread_)) return 0;
  }
  QfDibRecord dib;
  if (!ParseDib(whole.data(), static_cast<DWORD>(whole.size()), sizeof(QfBlitHead), &dib)) return 0;
  DrawPicture(whole.data(), whole.data() + sizeof(QfBlitHead), whole.data() + dib.bits_offset);
  return 1;
}

// JPEG data goes through the JPEG library's own decoder program (djpeg) into a BMP file.
int GdiJobPlayer::Jpeg(BYTE* body, DWORD unread, DWORD in_buffer) {
  std::vector<BYTE> data(body + kQfBlitHeadSize, body + kQfBlitHeadSize + in_buffer);
  // The picture is either already in the buffer behind the blit head or still wholly unread; with
  // neither there is nothing to decode.
  if (!in_buffer) {
    data.resize(unread);
    if (!unread || !Read(data.data(), unread)) return 0;
  }
  test::TempFolder folder;
  const std::string in = folder.path() + "\\picture.jpg", out = folder.path() + "\\picture.bmp";
  test::write_file(in, std::string(data.begin(), data.end()));
  // The program's path as the build knows it (a Unix path), on Wine's drive of the root.
  std::string program = QF_DJPEG;
  std::replace(program.begin(), program.end(), '/', '\\');
  if (!program.empty() && program[0] == '\\') program = "Z:" + program;
  std::string command = "\"" + program + "\" -bmp -outfile \"" + out + "\" \"" + in + "\"";
  STARTUPINFOA si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  if (!CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) return 0;
  WaitForSingleObject(pi.hProcess, 60000);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  const std::string bmp = test::read_file(out);
  if (bmp.size() < sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER)) return 0;
  BITMAPFILEHEADER file;
  std::memcpy(&file, bmp.data(), sizeof file);
  if (file.bfOffBits >= bmp.size()) return 0;
  jpegs_decoded++;
  // The destination and raster operation come from the job record, the header and pixels from the
  // decoded BMP.
  DrawPicture(body, reinterpret_cast<const BYTE*>(bmp.data()) + sizeof file,
              reinterpret_cast<const BYTE*>(bmp.data()) + file.bfOffBits);
  return 1;
}

void GdiJobPlayer::DrawPicture(const BYTE* blit, const BYTE* info, const BYTE* bits) {
  QfBlitHead head;
  std::memcpy(&head, blit, sizeof head);
  BITMAPINFOHEADER h;
  std::memcpy(&h, info, sizeof h);
  // The raster operations pictures are drawn with, XOR included: a raster device's result.
  DWORD rop = SRCCOPY;
  // Only the index byte is compared: 0x88 selects SRCAND, 0x008800C6. An operation outside these
  // four is drawn as a plain copy.
  for (DWORD r : {SRCAND, SRCINVERT, SRCPAINT, SRCCOPY}) {
    if (head.rop3 == (r >> 16 & 0xFF)) rop = r;
  }
  // The whole bitmap is the source; its height is made positive because a top-down DIB stores it
  // negative.
  StretchDIBits(dc_, head.dest.left, head.dest.top, head.dest.right - head.dest.left, head.dest.bottom - head.dest.top,
                0, 0, h.biWidth, std::abs(h.biHeight), bits, reinterpret_cast<const BITMAPINFO*>(info), DIB_RGB_COLORS,
                rop);
}

// Text: the run at its baseline in the current font, with the run's advances, colours and
// background (mode 2 opaque, and the opaque rectangle when the run has one). Drawn without
// smoothing, as on a printer: the job file does not carry the application's font quality.
int GdiJobPlayer::DrawTextRun(Point16 position, const char*, DWORD, const int*, const wchar_t* wide, DWORD m,
                              const int* wide_advances, const WORD* glyphs, const Rect16* rect) {
  const QfFontEntry* entry = GetCurrentFont();
  // A run with no font or nothing to show is skipped and still counts as played.
  if (!entry || !m || (!wide && !glyphs)) return 1;
  const QfTextState& t = GetTextState();
  LOGFONTA logfont = entry->font;
  logfont.lfQuality = NONANTIALIASED_QUALITY;
  HFONT font = CreateFontIndirectA(&logfont);
  HGDIOBJ old = SelectObject(dc_, font);
  SetTextAlign(dc_, TA_BASELINE | TA_LEFT);
  SetTextColor(dc_, t.text_color & 0xFFFFFF);
  SetBkColor(dc_, t.back_color & 0xFFFFFF);
  SetBkMode(dc_, t.back_mode == 2 ? OPAQUE : TRANSPARENT);
  RECT box{};
  // With this option ExtTextOutW reads its string as glyph indices, which is what makes the cast
  // below valid. Glyphs win when the run has both forms.
  UINT options = glyphs ? ETO_GLYPH_INDEX : 0;
  if (rect) {
    box = RECT{rect->left, rect->top, rect->right, rect->bottom};
    options |= ETO_OPAQUE;
  }
  std::vector<INT> dx(wide_advances, wide_advances + m);
  ExtTextOutW(dc_, position.x, position.y, options, rect ? &box : nullptr,
              glyphs ? reinterpret_cast<const wchar_t*>(glyphs) : wide, m, dx.data());
  SelectObject(dc_, old);
  DeleteObject(font);
  return 1;
}
