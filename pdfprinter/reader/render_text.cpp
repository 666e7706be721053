// Text playback of the page renderer: runs are drawn at the positions the printing application
// chose, each character at the scaled place of its recorded one, as filled paths, plain text or
// glyph bitmaps depending on the device.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "common/dcquery.h"
#include "common/fontmeasure.h"
#include "common/globals.h"
#include "common/offscreen.h"
#include "common/titles.h"
#include "jobfile/records.h"
#include "reader/render.h"

namespace {

bool IsJapaneseNt() {
  return lstrcmpiA(CommonGlobals.SystemLanguageName, "Japanese") == 0 && !Is9x();
}

bool IsBlankCode(unsigned c) { return c == '\t' || c == '\n' || c == '\r' || c == ' '; }

FIXED ToFixed(int v) {
  FIXED f;
  f.value = static_cast<short>(v >> 16);
  f.fract = static_cast<WORD>(v & 0xFFFF);
  return f;
}

// A grey glyph bitmap (a byte of coverage per pixel, rows in double words) in the buffer turned into
// a one-bit one in place: the pixels the outline covers at least half as much as its most covered
// one are set. False when the buffer is too short for the glyph's box or the glyph covers nothing.
bool ToOneBit(const GLYPHMETRICS& gm, std::vector<BYTE>* bits) {
  const std::size_t width = gm.gmBlackBoxX, height = gm.gmBlackBoxY;
  const std::size_t grey_row = (width + 3) / 4 * 4, one_row = (width + 31) / 32 * 4;
  if (bits->size() < grey_row * height) return false;
  BYTE most = 0;
  for (std::size_t y = 0; y < height; ++y)
    for (std::size_t x = 0; x < width; ++x) most = std::max(most, (*bits)[y * grey_row + x]);
  if (!most) return false;
  std::vector<BYTE> one(one_row * height, 0);
  for (std::size_t y = 0; y < height; ++y)
    for (std::size_t x = 0; x < width; ++x)
      if (2 * (*bits)[y * grey_row + x] >= most) one[y * one_row + x / 8] |= static_cast<BYTE>(0x80 >> (x % 8));
  std::copy(one.begin(), one.end(), bits->begin());
  return true;
}

}  // namespace

// One text to draw: 8-bit text, wide text or glyph indices with their advances.
struct CQfRender::TextRun {
  bool record20 = false;
  Point16 origin{};
  const char* ansi = nullptr;
  const wchar_t* wide = nullptr;
  const WORD* glyphs = nullptr;
  int n = 0;
  std::vector<int> advances;
  int cell_ascent = 0, cell_descent = 0;
};

// A run's device advances. Every word starts at the scaled place of its recorded start, and so
// does every blank, so that the rounding of the scale never adds up along the run and the words of
// a line keep their places and the blanks between them, as in the PDF. (Fitting the device font's
// widths to the run's length instead would let the words drift by the difference of the device
// font's rounded widths, which at screen sizes runs words together.) Within a word a character
// keeps its width on the device where the record gives it the font's own width (elsewhere the
// scaled distance to the next character), the word's difference to its scaled length spread over
// its characters. Without scaling the recorded advances are the device's. A double-byte pair's
// trail byte gets 0, its lead byte the pair's advance.
std::vector<int> CQfRender::PlacedAdvances(const RunAdvances& run, int x) const {
  const std::vector<int>& a = run.record;
  std::vector<int> d(a);
  if (!GetTransform().scaling) return d;
  const std::size_t n = a.size();
  // The scaled place of each character and of the run's end.
  std::vector<int> place(n + 1);
  int at = x;
  for (std::size_t k = 0; k < n; ++k) {
    place[k] = MapX(at);
    at += a[k];
  }
  place[n] = MapX(at);
  auto next = [&](std::size_t k) { return k + 1 < n && run.trail[k + 1] ? k + 2 : k + 1; };
  for (std::size_t k = 0; k < n;) {
    if (run.blank[k]) {
      d[k] = place[k + 1] - place[k];
      ++k;
      continue;
    }
    std::size_t end = k;
    while (end < n && !run.blank[end]) ++end;
    std::vector<std::size_t> chars;
    std::vector<int> widths;
    int sum = 0;
    for (std::size_t c = k; c < end; c = next(c)) {
      const std::size_t after = next(c);
      const bool own = !run.device.empty() && a[c] == run.natural[c];
      const int width = own ? run.device[c] : place[after] - place[c];
      for (std::size_t t = c + 1; t < after; ++t) d[t] = 0;
      chars.push_back(c);
      widths.push_back(width);
      sum += width;
    }
    SpreadOverAll(widths.data(), static_cast<int>(widths.size()), place[end] - place[k] - sum);
    for (std::size_t i = 0; i < chars.size(); ++i) d[chars[i]] = widths[i];
    k = end;
  }
  return d;
}

void CQfRender::SpreadOverAll(int* widths, int n, int extra) {
  if (n <= 0) return;
  const int q = extra / n, r = extra % n;
  // The units left over go one at a time, spread evenly by an error term.
  int t = n / 2 + 1;
  for (int i = 0; i < n; ++i) {
    int add = q;
    t -= std::abs(r);
    if (t <= 0) {
      add += r < 0 ? -1 : 1;
      t += n;
    }
    widths[i] += add;
  }
}

// ---- attributes and the playback font ----

int CQfRender::OnTextAttr(const BYTE* body, DWORD length) {
  if (!CQfFile::OnTextAttr(body, length)) return 0;
  if (!dc_) return 1;
  QfTextAttr change;
  if (!ParseTextAttr(body, length, &change)) return 1;
  if (change.flags & kQfTextFont) SelectPlaybackFont();
  if (change.flags & kQfTextColor) SetTextColor(dc_, GetTextState().text_color & 0xFFFFFF);
  if (change.flags & kQfTextBackColor) SetBkColor(dc_, GetTextState().back_color & 0xFFFFFF);
  return 1;
}

// Glyph bitmaps are placed one after another along the line, upright: a turned font's run would
// come out level, so turned text is always drawn by GDI in its turned font.
static bool IsTurned(const QfFontEntry* f) { return f && (f->font.lfEscapement != 0 || f->font.lfOrientation != 0); }

int CQfRender::UseGlyphBitmaps() const {
  const QfFontEntry* f = GetCurrentFont();
  if (IsTurned(f)) return 0;
  if (emb_font_graphics_ && f && f->font.lfClipPrecision == CLIP_EMBEDDED) return 1;
  if (anti_alias_ && dc_ && IsColorDC(dc_)) return 1;
  return memory_dc_kind_ != 0 && !IsJapaneseNt();
}

void CQfRender::SelectPlaybackFont() {
  const QfFontEntry* entry = GetCurrentFont();
  if (saved_font_) SelectObject(dc_, saved_font_);
  own_font_.reset();
  overstrike_ = false;
  if (!entry) return;
  LOGFONTA font = entry->font;
  if (UseGlyphBitmaps()) {
    // Glyph bitmaps are taken upright and turned by the font's matrix.
    font.lfEscapement = font.lfOrientation = 0;
    SelectLogFont(font);
  }
  font.lfHeight = ScaleY(font.lfHeight);
  font.lfWidth = ScaleX(font.lfWidth);
  own_font_.reset(CreateFontIndirectA(&font));
  if (own_font_) SelectObject(dc_, own_font_.get());
  overstrike_ = own_font_ && font.lfWeight >= FW_SEMIBOLD && !IsTurned(entry) && UseGlyphBitmaps() &&
                BoldDrawnAsRegular(font);
}

// One-bit glyphs of a small size round the stems of a face's bold and regular glyphs to the same
// pixel, and the bold face would not show: whether the device font's bold "l" inks no more pixels
// than the regular one of the same size. Such glyphs are drawn a second time one pixel further
// right, as the system thickens a face that has no bold glyphs.
bool CQfRender::BoldDrawnAsRegular(const LOGFONTA& bold) {
  HDC dc = GetDeviceContext();
  if (!dc) return false;
  LOGFONTA regular = bold;
  regular.lfWeight = FW_NORMAL;
  const gdi::Font regular_font(CreateFontIndirectA(&regular));
  if (!regular_font) return false;
  auto ink = [&](HFONT f) {
    const HGDIOBJ old = SelectObject(dc, f);
    MAT2 identity{};
    identity.eM11.value = identity.eM22.value = 1;
    GLYPHMETRICS gm{};
    int bits = -1;
    const DWORD size = GetGlyphOutlineA(dc, 'l', GGO_BITMAP, &gm, 0, nullptr, &identity);
    if (size != GDI_ERROR && size > 0) {
      std::vector<BYTE> glyph(size);
      if (GetGlyphOutlineA(dc, 'l', GGO_BITMAP, &gm, size, glyph.data(), &identity) != GDI_ERROR) {
        bits = 0;
        for (BYTE b : glyph)
          for (; b; b &= static_cast<BYTE>(b - 1)) ++bits;
      }
    }
    SelectObject(dc, old);
    return bits;
  };
  const int bold_ink = ink(own_font_.get()), regular_ink = ink(regular_font.get());
  return bold_ink >= 0 && regular_ink >= 0 && bold_ink <= regular_ink;
}

CTtf* CQfRender::EmbeddedProgram(const QfFontEntry& font, HDC reference) {
  if (font.font.lfClipPrecision != CLIP_EMBEDDED || !font.truetype || !reference) return nullptr;
  auto known = embedded_programs_.find(font.id);
  if (known != embedded_programs_.end()) return known->second.get();
  auto program = std::make_unique<CTtf>(reference);
  if (!program->Parse()) program.reset();
  return (embedded_programs_[font.id] = std::move(program)).get();
}

// ---- glyph bitmaps ----

void CQfRender::DrawGlyphBitmap(HDC dc, int x, int y, const BYTE* bits, const GLYPHMETRICS& m, BITMAPINFO* header,
                                COLORREF color) {
  BITMAPINFOHEADER& h = header->bmiHeader;
  h.biWidth = static_cast<LONG>(m.gmBlackBoxX);
  h.biHeight = static_cast<LONG>(m.gmBlackBoxY);
  const int row = (h.biBitCount * h.biWidth + 31) / 32 * 4;
  const int rows = h.biHeight;
  std::vector<BYTE> flipped(static_cast<std::size_t>(row) * rows);
  const bool one_bit = h.biBitCount == 1;
  const bool white = (color & 0xFFFFFF) == 0xFFFFFF;
  for (int i = 0; i < rows; ++i) {
    const BYTE* from = bits + static_cast<std::size_t>(i) * row;
    BYTE* to = flipped.data() + static_cast<std::size_t>(rows - 1 - i) * row;
    for (int b = 0; b < row; ++b) to[b] = one_bit && !white ? static_cast<BYTE>(~from[b]) : from[b];
  }
  DWORD rop = SRCCOPY;
  if (one_bit) {
    RGBQUAD* c = header->bmiColors;
    if (white) {
      c[0] = RGBQUAD{0, 0, 0, 0};
      c[1] = RGBQUAD{255, 255, 255, 0};
      rop = SRCPAINT;
    } else {
      c[0] = RGBQUAD{GetBValue(color), GetGValue(color), GetRValue(color), 0};
      c[1] = RGBQUAD{255, 255, 255, 0};
      rop = SRCAND;
    }
  }
  StretchDIBits(dc, x + m.gmptGlyphOrigin.x, y - m.gmptGlyphOrigin.y, h.biWidth, h.biHeight, 0, 0, h.biWidth,
                h.biHeight, flipped.data(), header, DIB_RGB_COLORS, rop);
}

// ---- drawing ----

int CQfRender::DrawText(const char* text, DWORD n, Point16 origin, const int* advances) {
  if (!CQfFile::DrawText(text, n, origin, advances)) return 0;
  if (!dc_ || !text || !n) return 1;
  TextRun run;
  run.record20 = true;
  run.origin = origin;
  run.ansi = text;
  run.n = static_cast<int>(n);
  run.advances.assign(advances ? advances : nullptr, advances ? advances + n : nullptr);
  run.advances.resize(n, 0);
  return PlayText(run);
}

int CQfRender::DrawTextRun(Point16 position, const char* ansi, DWORD n, const int* ansi_advances,
                           const wchar_t* wide, DWORD m, const int* wide_advances, const WORD* glyphs,
                           const Rect16* rect) {
  if (!CQfFile::DrawTextRun(position, ansi, n, ansi_advances, wide, m, wide_advances, glyphs, rect)) return 0;
  if (!dc_) return 1;
  if (rect) {
    RECT r{rect->left, rect->top, rect->right, rect->bottom};
    MapRect(&r, 0);
    FillRectKeepBkColor(dc_, r, GetTextState().back_color & 0xFFFFFF);
  }
  TextRun run;
  run.origin = position;
  if (ansi && n) {
    run.ansi = ansi;
    run.n = static_cast<int>(n);
    run.advances.assign(ansi_advances ? ansi_advances : nullptr, ansi_advances ? ansi_advances + n : nullptr);
  } else if ((wide || glyphs) && m) {
    run.wide = wide;
    run.glyphs = glyphs;
    run.n = static_cast<int>(m);
    run.advances.assign(wide_advances ? wide_advances : nullptr, wide_advances ? wide_advances + m : nullptr);
  } else {
    return 1;
  }
  run.advances.resize(static_cast<std::size_t>(run.n), 0);
  return PlayText(run);
}

int CQfRender::PlayText(TextRun& run) {
  const QfFontEntry* font = GetCurrentFont();
  const QfTextState& state = GetTextState();
  const COLORREF text_color = state.text_color & 0xFFFFFF, back_color = state.back_color & 0xFFFFFF;
  const bool double_byte = font && (font->language_flags & GCP_DBCS);
  const bool glyph_run = run.glyphs && !run.wide;
  const WORD blank_glyph = font ? font->space_glyph : 0;
  const int n0 = run.n;

  auto code = [&](int i) -> unsigned {
    if (run.ansi) return static_cast<BYTE>(run.ansi[i]);
    if (run.wide) return run.wide[i];
    return run.glyphs[i];
  };
  // Trail bytes of double-byte pairs in 8-bit text.
  std::vector<char> trail(static_cast<std::size_t>(n0), 0);
  if (run.ansi && double_byte) {
    for (int i = 0; i + 1 < n0; ++i) {
      if (IsDBCSLeadByteEx(state.code_page, static_cast<BYTE>(run.ansi[i]))) trail[static_cast<std::size_t>(++i)] = 1;
    }
  }
  auto blank = [&](int i) {
    if (trail[static_cast<std::size_t>(i)]) return false;
    return glyph_run ? run.glyphs[i] == blank_glyph : IsBlankCode(code(i));
  };

  // Character by character where the run's own spacing cannot be trusted to one call.
  HDC reference = GetDeviceContext();
  bool by_character = false;
  if (!run.record20) {
    if (GetSystemMetrics(SM_MIDEASTENABLED) && font && !(font->language_flags & 2)) by_character = true;
    // An embedded font whose characters sit in the private-use area and whose blank the run uses:
    // one call for the whole run would let the system treat that blank as its break character.
    if (!by_character && font && blank_glyph && (run.wide || run.glyphs)) {
      if (CTtf* program = EmbeddedProgram(*font, reference)) {
        WORD first = 0, glyph_count = 0;
        if (program->GetOutlineKind() && program->GetUnitsAndGlyphCount(&first, &glyph_count) && first >= 0xF000) {
          for (int i = 0; i < n0 && !by_character; ++i)
            by_character = (run.wide ? program->LookupGlyph(run.wide[i]) : run.glyphs[i]) == blank_glyph;
        }
      }
    }
    if (run.ansi && !double_byte && CommonGlobals.DbcsEnabled) {
      for (int i = 0; i < n0 && !by_character; ++i) by_character = static_cast<BYTE>(run.ansi[i]) >= 0x80;
    }
  }

  // Blanks at the ends: the leading ones move the origin, the trailing ones are cut off.
  int first = 0, x = run.origin.x;
  while (first < n0 && blank(first)) x += run.advances[static_cast<std::size_t>(first++)];
  const bool leading = first > 0;
  int end = n0;
  while (end > first && blank(end - 1)) --end;
  const bool trailing = end < n0;
  int trailing_x = run.origin.x;
  for (int i = 0; i < end; ++i) trailing_x += run.advances[static_cast<std::size_t>(i)];
  const int n = end - first;

  POINT at{x, run.origin.y};
  MapPoint(&at);
  POINT lead_at{run.origin.x, run.origin.y}, trail_at{trailing_x, run.origin.y};
  MapPoint(&lead_at);
  MapPoint(&trail_at);

  // The measuring DC: on a memory DC the reference DC with the device-size font, else the target.
  HDC measure = dc_;
  HGDIOBJ reference_font = nullptr;
  if (memory_dc_kind_ && reference && own_font_) {
    reference_font = SelectObject(reference, own_font_.get());
    measure = reference;
  }

  if (run.record20) {
    SetBkMode(dc_, back_color == 0xFFFFFF ? TRANSPARENT : state.back_mode);
  } else {
    TEXTMETRICA tm{};
    GetTextMetricsA(measure, &tm);
    if (state.back_mode == OPAQUE && back_color != 0xFFFFFF) {
      int total = 0;
      for (int a : run.advances) total += a;
      RECT cell{run.origin.x, 0, run.origin.x + total, 0};
      MapRect(&cell, 0);
      const RECT fill{cell.left, at.y - tm.tmAscent, cell.right, at.y + tm.tmDescent};
      FillRectKeepBkColor(dc_, fill, back_color);
    }
    SetBkMode(dc_, TRANSPARENT);
  }
  if (leading) ExtTextOutA(dc_, lead_at.x, lead_at.y, 0, nullptr, " ", 1, nullptr);

  bool path = false, black = false;
  if (n > 0) {
    // Device advances.
    RunAdvances placed;
    std::vector<int>& a = placed.record;
    a.assign(run.advances.begin() + first, run.advances.begin() + end);
    placed.trail.assign(trail.begin() + first, trail.begin() + end);
    const std::vector<char>& tr = placed.trail;
    placed.blank.resize(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
      const std::size_t k = static_cast<std::size_t>(i);
      placed.blank[k] = !tr[k] && blank(first + i);
    }
    if (!glyph_run) {
      // The font's own widths at the recorded size (the reference DC holds it, unless a glyph font
      // replaced it) and on the device.
      std::vector<int>& w = placed.natural;
      w.assign(static_cast<std::size_t>(n), 0);
      if (reference) {
        HGDIOBJ measured = reference_font ? SelectObject(reference, reference_font) : nullptr;
        if (run.ansi)
          GetCharWidthsA(reference, run.ansi + first, n, w.data(), double_byte);
        else
          GetCharWidthsW(reference, run.wide + first, n, w.data());
        if (measured) SelectObject(reference, measured);
      }
      // The last character's own width, which the record may not give.
      a[static_cast<std::size_t>(n - 1)] = w[static_cast<std::size_t>(n - 1)];
      if (GetTransform().scaling) {
        placed.device.assign(static_cast<std::size_t>(n), 0);
        if (run.ansi)
          GetCharWidthsA(measure, run.ansi + first, n, placed.device.data(), double_byte);
        else
          GetCharWidthsW(measure, run.wide + first, n, placed.device.data());
      }
    }
    const std::vector<int> d = PlacedAdvances(placed, x);

    // The way of drawing.
    const bool coloured = text_color != 0 && text_color != 0xFFFFFF;
    bool glyph_bitmaps = false;
    int grey = 0;
    const bool embedded = emb_font_graphics_ && font && font->font.lfClipPrecision == CLIP_EMBEDDED;
    const bool printer_way = run.record20 ? true : (!memory_dc_kind_ || IsJapaneseNt());
    if (printer_way) {
      if ((run.record20 && memory_dc_kind_) || (coloured && colored_text_type_ == 1))
        path = true;
      else if (!memory_dc_kind_ && coloured && colored_text_type_ == 2)
        black = true;
    } else if (!glyph_run) {
      glyph_bitmaps = true;
    }
    if (!path && !glyph_run) {
      if (embedded) {
        glyph_bitmaps = true;
      } else if (anti_alias_ && IsColorDC(dc_)) {
        glyph_bitmaps = true;
        grey = anti_alias_;
      }
    }
    if (IsTurned(font)) {
      glyph_bitmaps = false;
      grey = 0;
    }
    if (black) SetTextColor(dc_, 0);
    if (path) BeginPath(dc_);

    if (glyph_bitmaps) {
      MAT2 mat{};
      if (font) {
        mat.eM11 = ToFixed(font->matrix[0]);
        mat.eM12 = ToFixed(font->matrix[1]);
        mat.eM21 = ToFixed(font->matrix[2]);
        mat.eM22 = ToFixed(font->matrix[3]);
      } else {
        mat.eM11 = mat.eM22 = ToFixed(0x10000);
      }
      const UINT format = grey == 4 ? GGO_GRAY4_BITMAP : grey == 8 ? GGO_GRAY8_BITMAP : GGO_BITMAP;
      std::vector<BYTE>& header = grey == 4 ? grey_header4_ : grey == 8 ? grey_header8_ : glyph_header_;
      if (!grey) {
        // Colour 0 the background, colour 1 the text, as the glyph's bits say.
        const RGBQUAD c0{GetBValue(back_color), GetGValue(back_color), GetRValue(back_color), 0};
        const RGBQUAD c1{GetBValue(text_color), GetGValue(text_color), GetRValue(text_color), 0};
        std::memcpy(header.data() + sizeof(BITMAPINFOHEADER), &c0, sizeof c0);
        std::memcpy(header.data() + sizeof(BITMAPINFOHEADER) + sizeof c0, &c1, sizeof c1);
      }
      int gx = at.x;
      for (int i = 0; i < n; ++i) {
        const std::size_t k = static_cast<std::size_t>(i);
        if (tr[k]) continue;
        const int c = first + i;
        GLYPHMETRICS gm{};
        DWORD size;
        UINT glyph_code = 0;
        bool wide_call = false;
        if (run.ansi) {
          glyph_code = static_cast<BYTE>(run.ansi[c]);
          if (k + 1 < tr.size() && tr[k + 1]) glyph_code = (glyph_code << 8) | static_cast<BYTE>(run.ansi[c + 1]);
        } else if (Is9x()) {
          glyph_code = static_cast<UINT>(WideCharToCode(run.wide[c], state.code_page));
        } else {
          glyph_code = run.wide[c];
          wide_call = true;
        }
        // The glyph's bitmap in a format into the glyph buffer: its size, 0 or GDI_ERROR.
        auto fetch = [&](UINT in, GLYPHMETRICS* metrics) {
          const DWORD need = wide_call ? GetGlyphOutlineW(measure, glyph_code, in, metrics, 0, nullptr, &mat)
                                       : GetGlyphOutlineA(measure, glyph_code, in, metrics, 0, nullptr, &mat);
          if (need == GDI_ERROR || need == 0) return need;
          if (glyph_buffer_.size() < need) glyph_buffer_.resize(need);
          const DWORD got = wide_call ? GetGlyphOutlineW(measure, glyph_code, in, metrics, need, glyph_buffer_.data(), &mat)
                                      : GetGlyphOutlineA(measure, glyph_code, in, metrics, need, glyph_buffer_.data(), &mat);
          return got == GDI_ERROR ? got : need;
        };
        size = fetch(format, &gm);
        if (size == GDI_ERROR) {
          if (run.record20) break;
        } else if (!grey && !placed.blank[k] &&
                   std::all_of(glyph_buffer_.begin(), glyph_buffer_.begin() + size, [](BYTE b) { return b == 0; })) {
          // A mark that the size's one-bit bitmap loses altogether (a comma of a few pixels) is inked
          // where its outline covers the pixels most, so that no mark of the page disappears.
          if (fetch(GGO_GRAY8_BITMAP, &gm) != GDI_ERROR && gm.gmBlackBoxX > 0 && gm.gmBlackBoxY > 0 &&
              ToOneBit(gm, &glyph_buffer_)) {
            DrawGlyphBitmap(dc_, gx, at.y, glyph_buffer_.data(), gm, reinterpret_cast<BITMAPINFO*>(header.data()),
                            text_color);
          }
        } else if (gm.gmBlackBoxX > 0 && gm.gmBlackBoxY > 0) {
          const int bpp = grey ? 8 : 1;
          const DWORD need = (bpp * gm.gmBlackBoxX + 31) / 32 * 4 * gm.gmBlackBoxY;
          if (need <= size) {
            // Hinting fits a glyph's stems to whole pixels and may make it narrower or wider than
            // its outline: where that moves its middle by more than a pixel, it is centred where its
            // outline's middle is (smaller moves keep the even spacing of the hinted glyphs).
            GLYPHMETRICS outline{};
            const DWORD measured =
                wide_call ? GetGlyphOutlineW(measure, glyph_code, GGO_METRICS | GGO_UNHINTED, &outline, 0, nullptr, &mat)
                          : GetGlyphOutlineA(measure, glyph_code, GGO_METRICS | GGO_UNHINTED, &outline, 0, nullptr, &mat);
            int shift = 0;
            if (measured != GDI_ERROR && outline.gmBlackBoxX > 0) {
              const int twice = 2 * outline.gmptGlyphOrigin.x + static_cast<int>(outline.gmBlackBoxX) -
                                2 * gm.gmptGlyphOrigin.x - static_cast<int>(gm.gmBlackBoxX);
              if (std::abs(twice) > 2) shift = twice / 2;
            }
            for (int again = 0; again <= (overstrike_ && !grey ? 1 : 0); ++again)
              DrawGlyphBitmap(dc_, gx + shift + again, at.y, glyph_buffer_.data(), gm,
                              reinterpret_cast<BITMAPINFO*>(header.data()), text_color);
          }
        }
        gx += d[k];
      }
    } else if (by_character || (!run.glyphs && font && (font->language_flags & 2))) {
      int cx = at.x;
      for (int i = 0; i < n; ++i) {
        const std::size_t k = static_cast<std::size_t>(i);
        if (tr[k]) continue;
        const int c = first + i;
        if (run.glyphs) {
          ExtTextOutW(dc_, cx, at.y, ETO_GLYPH_INDEX, nullptr, reinterpret_cast<const wchar_t*>(run.glyphs + c), 1,
                      nullptr);
        } else if (run.wide) {
          ExtTextOutW(dc_, cx, at.y, 0, nullptr, run.wide + c, 1, nullptr);
        } else {
          const UINT len = k + 1 < tr.size() && tr[k + 1] ? 2 : 1;
          ExtTextOutA(dc_, cx, at.y, 0, nullptr, run.ansi + c, len, nullptr);
        }
        cx += d[k] + (k + 1 < tr.size() && tr[k + 1] ? d[k + 1] : 0);
      }
    } else {
      std::vector<INT> dx(d.begin(), d.end());
      for (int attempt = 0; attempt < 3; ++attempt) {
        BOOL ok;
        if (run.glyphs)
          ok = ExtTextOutW(dc_, at.x, at.y, ETO_GLYPH_INDEX, nullptr,
                           reinterpret_cast<const wchar_t*>(run.glyphs + first), static_cast<UINT>(n), dx.data());
        else if (run.wide)
          ok = ExtTextOutW(dc_, at.x, at.y, 0, nullptr, run.wide + first, static_cast<UINT>(n), dx.data());
        else
          ok = ExtTextOutA(dc_, at.x, at.y, 0, nullptr, run.ansi + first, static_cast<UINT>(n), dx.data());
        if (ok) break;
      }
    }
  }
  if (trailing) ExtTextOutA(dc_, trail_at.x, trail_at.y, 0, nullptr, " ", 1, nullptr);
  if (path) {
    EndPath(dc_);
    gdi::Brush brush(CreateSolidBrush(text_color));
    HGDIOBJ previous = SelectObject(dc_, brush.get());
    FillPath(dc_);
    SelectObject(dc_, previous);
  }
  if (black) SetTextColor(dc_, text_color);
  if (reference_font) SelectObject(reference, reference_font);
  return 1;
}
