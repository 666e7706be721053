// Text of CPdfFile: the text state kept twice (wanted and as the content stream has it, so that
// an operator is written only when the two differ), and the text runs, which put every character
// where the printing application put it: a character-spacing change corrects the font's own
// advance wherever the application's advance differs from it by more than 0.02 points.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/gdi.h"
#include "common/fontmeasure.h"
#include "common/fontweight.h"
#include "handler/link_finder.h"
#include "handler/pdf_file.h"
#include "handler/pdf_format.h"

namespace {

using pdf_format::D;
using pdf_format::Int;

constexpr double kPi = 3.14159265358979323846;

// When this holds, a text position can be set with a plain TD offset. Otherwise DrawCodes has to
// write a full Tm matrix for each segment.
bool IsPlainTextMatrix(const PdfGraphicsState& s) {
  return std::fabs(s.TextAngle) < 1e-6 && std::fabs(s.ScaleX - 1.0) < 1e-6 && !s.Oblique;
}

}  // namespace

// One segment of a run written with one font or variant: codes, their characters, advances and
// widths in points, the start point, and how a segment of vertical text is turned.
struct CPdfFile::TextSegment {
  // The four vectors run in parallel: index i in each of them belongs to the same character, so
  // they grow only together, through Append.
  std::vector<BYTE> codes;
  std::vector<wchar_t> characters;
  std::vector<double> advances, widths;
  double x = 0, y = 0;
  // A variant of -1 means the base font itself; 0 and above index the font's variants.
  int font = -1, variant = -1;
  int rotated = 0;      // a full-width character turned by 90 degrees in a vertical font drawn upright
  int mirrored = 0;     // a full-width tilde in the same situation
  double angle = 0;     // 900 for a rotated segment
  int substituted = 0;  // the last character's glyph is its vertical form
  int has_widths = 0;   // the run gave the characters' widths

  // The font and has_widths are left alone, because they apply to the whole run and not to one
  // segment.
  void Reset(double at_x, double at_y, int variant_index) {
    codes.clear();
    characters.clear();
    advances.clear();
    widths.clear();
    x = at_x;
    y = at_y;
    variant = variant_index;
    rotated = mirrored = substituted = 0;
    angle = 0;
  }
  std::size_t Append(BYTE code, wchar_t character, double advance, double width, int vertical_form) {
    codes.push_back(code);
    characters.push_back(character);
    advances.push_back(advance);
    widths.push_back(width);
    substituted = vertical_form;
    return codes.size();
  }
  // The sum of the advances in points, by which the pen moves on to the start of the next segment.
  double Extent() const {
    double sum = 0;
    for (double a : advances) sum += a;
    return sum;
  }
};

// ---- text state ----

int CPdfFile::BeginText(int write) {
  requested_.TextObject = 1;
  // With write 0 only the wish is recorded. An already open text object is left as it is, since
  // PDF text objects cannot be nested.
  if (!write || written_.TextObject) return 1;
  return BeginText();
}

int CPdfFile::EndText(int write) {
  requested_.TextObject = 0;
  if (!write || !written_.TextObject) return 1;
  return EndText();
}

// The angle is in tenths of a degree: 900 becomes pi/2. Its cosine comes out of the library as
// about 6e-17 and is set to exactly 0, so that right angles give clean matrix entries.
void CPdfFile::SetTextAngle(double angle) {
  requested_.TextAngle = angle;
  const double a = angle * kPi / 1800.0;
  double s = std::sin(a), c = std::cos(a);
  if (std::fabs(s) < 1e-6) s = 0;
  if (std::fabs(c) < 1e-6) c = 0;
  requested_.AngleSine = s;
  requested_.AngleCosine = c;
}

// Records the font without writing it. The scale is the ratio of the two extents: a = 200x100 over
// b = 100x100 gives 2 across and 1 down. Equal extents, a missing one or a zero in b mean no
// scaling, which also keeps the divisions from dividing by zero.
void CPdfFile::SetFont(int font, double height, double angle, const SIZE* a, const SIZE* b) {
  double scale[2] = {1.0, 1.0};
  const bool scaled = a && b && (a->cx != b->cx || a->cy != b->cy) && b->cx && b->cy;
  if (scaled) {
    scale[0] = static_cast<double>(a->cx) / b->cx;
    scale[1] = static_cast<double>(a->cy) / b->cy;
  }
  SetTextFont(font, -1, DeviceToPoints(height), angle, scaled ? scale : nullptr, 0, 0);
}

// Records the wanted font, size, angle and scale, and with write set brings the content stream in
// line with them. A nonzero keep stays in the current text object when the matrix changes, where
// otherwise it is closed and a new one begun.
int CPdfFile::SetTextFont(int font, int variant, double size, double angle, const double* scale, int keep,
                          int write) {
  requested_.Font = font;
  requested_.FontVariant = variant;
  requested_.FontSize = size;
  SetTextAngle(angle);
  requested_.ScaleX = scale ? scale[0] : 1.0;
  requested_.ScaleY = scale ? scale[1] : 1.0;
  if (!write) return 1;
  if (written_.Font != font || written_.FontVariant != variant || written_.FontSize != size) {
    // Resource names count from 1: font 0 is /F1 and its variant 0 is /F1+1. WritePageFonts builds
    // the same names, so the two have to change together.
    const std::string name = variant < 0 ? "/F" + Int(font + 1) : "/F" + Int(font + 1) + "+" + Int(variant + 1);
    if (!Put(name + " " + D(size) + " Tf\n")) return 0;
    written_.Font = font;
    written_.FontVariant = variant;
    written_.FontSize = size;
    // Each name used by Tf must appear in the page's font resources, so the pair is noted here,
    // where the operator is written.
    MarkFontUsed(font, variant);
    if (!SelectFont(font, nullptr)) return 0;
  }
  // An upright character of vertical text is written without the run's rotation.
  const CPdfFont* written_font = GetFont(written_.Font);
  // Only the angle written to the stream changes here. The last SetTextAngle call of this method
  // puts the caller's angle back into the requested state, so written_ may hold 0 while requested_
  // still says 2700.
  if (written_font && written_font->vertical && std::fabs(requested_.TextAngle - 2700.0) < 1e-6)
    SetTextAngle(upright_ ? 0.0 : 2700.0);
  if (written_.TextAngle != requested_.TextAngle ||
      std::memcmp(&written_.ScaleX, &requested_.ScaleX, sizeof(double)) != 0 ||
      std::memcmp(&written_.ScaleY, &requested_.ScaleY, sizeof(double)) != 0 || written_.Oblique != requested_.Oblique) {
    if (!keep && !(EndText(1) && BeginText(1))) return 0;
    // Only the plain case needs a matrix now: the identity puts the line start at the origin, from
    // which MoveText counts its offsets. For the other cases DrawCodes writes the matrix together
    // with the position.
    if (IsPlainTextMatrix(requested_)) {
      if (!Put("1 0 0 1 0 0 Tm ")) return 0;
      written_.LineStartX = written_.LineStartY = 0;
    }
    written_.TextAngle = requested_.TextAngle;
    written_.AngleSine = requested_.AngleSine;
    written_.AngleCosine = requested_.AngleCosine;
    written_.ScaleX = requested_.ScaleX;
    written_.ScaleY = requested_.ScaleY;
    written_.Oblique = requested_.Oblique;
  }
  if (!SetTextRenderMode(requested_.TextRenderMode, 1)) return 0;
  SetTextAngle(angle);
  return 1;
}

// Packs the font into the high word and the variant into the low one; the base font's -1 becomes
// 0xFFFF, so font 2 without a variant is 0x0002FFFF. An entry is added once, in the order of first
// use.
void CPdfFile::MarkFontUsed(int font, int variant) {
  const DWORD entry = (static_cast<DWORD>(font) << 16) | (static_cast<DWORD>(variant) & 0xFFFF);
  if (std::find(page_fonts_.begin(), page_fonts_.end(), entry) == page_fonts_.end()) page_fonts_.push_back(entry);
}

int CPdfFile::SetCharSpacing(double spacing, int write) {
  requested_.CharSpacing = spacing;
  if (!write || written_.CharSpacing == spacing) return 1;
  if (!Put(D(spacing) + " Tc ")) return 0;
  written_.CharSpacing = spacing;
  return 1;
}

// TD moves relative to the start of the current line, so the difference from the written line
// start goes out: from (100, 700) to (172, 700) it is 72 and 0. The written start is updated only
// after Put succeeds, as later offsets build on it.
int CPdfFile::MoveText(double x, double y, int write) {
  requested_.LineStartX = x;
  requested_.LineStartY = y;
  if (!write) return 1;
  if (!Put(D(x - written_.LineStartX) + " " + D(y - written_.LineStartY) + " TD ")) return 0;
  written_.LineStartX = x;
  written_.LineStartY = y;
  return 1;
}

int CPdfFile::SetTextRenderMode(int mode, int write) {
  requested_.TextRenderMode = mode;
  if (!write || written_.TextRenderMode == mode) return 1;
  if (!Put(D(mode) + " Tr ")) return 0;
  written_.TextRenderMode = mode;
  return 1;
}

// Writes the font resources of the page from the pairs that MarkFontUsed collected, then empties
// the list for the next page. A page without text gets no /Font entry. An entry that matches no
// font or variant fails the call.
int CPdfFile::WritePageFonts(std::string* resources) {
  if (page_fonts_.empty()) return 1;
  *resources += "/Font <<\n";
  for (DWORD entry : page_fonts_) {
    const int n = static_cast<int>(entry >> 16);
    CPdfFont* font = GetFont(n);
    if (!font) return 0;
    const DWORD m = entry & 0xFFFF;
    // This is the variant -1 cut to 16 bits, which stands for the base font.
    if (m == 0xFFFF) {
      // The number is given out at the first page that uses the font and reused on later pages, so
      // that they all refer to one object.
      if (font->object_number == 0) font->object_number = NextObjectNumber();
      *resources += "/F" + Int(n + 1) + " " + Int(font->object_number) + " 0 R\n";
      continue;
    }
    if (m >= font->variants.size()) return 0;
    CSynthPdfFont* v = font->variants[m].get();
    if (v->object_number == 0) v->object_number = NextObjectNumber();
    *resources += "/F" + Int(n + 1) + "+" + Int(static_cast<long>(m) + 1) + " " + Int(v->object_number) + " 0 R\n";
  }
  *resources += ">>\n";
  page_fonts_.clear();
  return 1;
}

// ---- text runs ----

int CPdfFile::DrawCodes(double x, double y, const BYTE* codes, int count, const double* advances) {
  if (count <= 0) return 1;
  const PdfGraphicsState& w = written_;
  // The matrix is built from the written state and not the requested one, so callers have to flush
  // the graphics state first, as DrawText does.
  const double s = w.AngleSine, c = w.AngleCosine, h = w.ScaleX;
  const int mode = text_matrix_mode_;
  // A flipped plain matrix serves one segment only: the text after it is placed by TD again.
  const bool flipped = IsPlainTextMatrix(w) && mode == 1;
  // Closes every successful path. After a flipped segment it restores the identity matrix, without
  // which the next TD offset would be applied upside down; a failure is passed through unchanged.
  auto finish = [&](int ok) {
    if (!ok || !flipped) return ok;
    written_.LineStartX = written_.LineStartY = 0;
    return Put("1 0 0 1 0 0 Tm ");
  };
  if (IsPlainTextMatrix(w)) {
    if (mode == 1) {
      if (!Put("1 0 0 -1 " + D(x) + " " + D(y) + " Tm ")) return 0;
      written_.LineStartX = written_.LineStartY = 0;
    } else if (!MoveText(x, y, 1)) {
      return 0;
    }
  } else {
    // The first pair is the direction of the text's x axis on the page and the second that of its
    // y axis. Mode 2 reverses the x axis, and mode 1 reverses the upright part of the y axis in
    // slanted text. The slant adds a fifth of the x axis to the y axis: at angle 0 and scale 1 the
    // matrix is 1 0 0.2 1.
    double m[4];
    if (!w.Oblique) {
      const double plain[4] = {mode == 2 ? -c * h : c * h, mode == 2 ? -s * h : s * h, -s, c};
      std::copy(plain, plain + 4, m);
    } else if (mode == 1) {
      const double slanted[4] = {c * h, s * h, c * h / 5 + s, s * h / 5 - c};
      std::copy(slanted, slanted + 4, m);
    } else if (mode == 2) {
      const double slanted[4] = {-c * h, -s * h, c * h / 5 - s, c + s * h / 5};
      std::copy(slanted, slanted + 4, m);
    } else {
      const double slanted[4] = {c * h, s * h, c * h / 5 - s, c + s * h / 5};
      std::copy(slanted, slanted + 4, m);
    }
    std::string text;
    for (double v : m) text += D(v) + " ";
    if (!Put(text + D(x - w.LineStartX) + " " + D(y - w.LineStartY) + " Tm ")) return 0;
    // Recorded as zero so that the next segment's matrix carries its own x and y in full, because
    // Tm replaces the earlier matrix and does not add to it.
    written_.LineStartX = written_.LineStartY = 0;
  }
  // Without advances the font's own widths decide, so any character spacing left from earlier text
  // is set back to 0 first.
  if (!advances) {
    std::string text(reinterpret_cast<const char*>(codes), static_cast<std::size_t>(count));
    return finish(SetCharSpacing(0, 1) && Put(FormatTextString(text.c_str()) + " Tj\n"));
  }
  CPdfFont* font = GetFont(w.Font);
  HDC dc = GetMeasuringDC();
  // Glyph widths come in thousandths of the font size, and this factor turns them into points.
  const double f = w.FontSize / 1000.0;
  std::string collected;
  for (int i = 0; i < count; ++i) {
    const bool more = i + 1 < count;
    double correction = 0;
    if (more || advances[i] != 0) {
      INT width = 0;
      // The width has to come from the font that draws the code: the variant if one is selected,
      // then the Type 1 metrics, and otherwise the font selected in the measuring device context.
      if (font && w.FontVariant >= 0 && w.FontVariant < static_cast<int>(font->variants.size())) {
        width = font->variants[static_cast<std::size_t>(w.FontVariant)]->GetWidth(codes[i]);
      } else if (font && font->kind == CPdfFont::KindType1 && font->type1) {
        width = font->type1->GetCharWidth(WinAnsiCodePage().GetUnicode(codes[i]));
      } else if (font && dc) {
        GetCharWidthA(dc, codes[i], codes[i], &width);
      }
      // Spacing is scaled by the matrix as well, hence the division by h. At 10 points a width of
      // 500 is 5 points, so an advance of 5.5 gives a spacing of 0.5; at a scale of 2 an advance
      // of 11 gives (11 - 10) / 2, again 0.5.
      correction = (advances[i] - width * f * h) / h;
      if (std::fabs(correction) < 0.02) correction = 0;
    }
    // Tc acts on every character shown after it, so the characters collected so far go out under
    // the old spacing before it changes. The last character never causes a change, because nothing
    // of this run follows it.
    if (more && std::fabs(correction - written_.CharSpacing) > 0.02) {
      if (!collected.empty() && !Put("(" + collected + ") Tj\n")) return 0;
      collected.clear();
      if (!SetCharSpacing(correction, 1)) return 0;
    }
    EscapePdfChar(collected, codes[i], 1);
  }
  return finish(collected.empty() || Put("(" + collected + ") Tj\n"));
}

// Works out whether bold and italic have to be imitated, flushes the state and draws the codes.
// Bold is imitated by an outline and italic by the slanted matrix in DrawCodes, each only where
// the font program or face lacks the style itself.
int CPdfFile::DrawText(double x, double y, const BYTE* codes, int count, const double* advances) {
  CPdfFont* font = GetFont(requested_.Font);
  if (!font) return 0;
  const TEXTMETRICA& tm = measure_metrics_;
  const int bold = font->log_font.lfWeight >= 700 || tm.tmWeight >= 700;
  const int italic = font->log_font.lfItalic || tm.tmItalic;
  const int simulate = font->embed || requested_.FontVariant >= 0;
  if (!BeginText(0)) return 0;
  requested_.Oblique = 0;
  int fake_bold = 0;
  if (font->kind == CPdfFont::KindTrueType && font->ttf) {
    fake_bold = bold && !font->ttf->IsBold() && simulate;
    if (italic && !font->ttf->IsItalic() && simulate) requested_.Oblique = 1;
    if (font->ttf->GetSymbolKind() == 2) font->embed = 1;
  } else {
    fake_bold = bold && !FontHasBoldWeight(font->log_font.lfFaceName);
    if (italic && font->type1 && !font->type1->IsItalic()) requested_.Oblique = 1;
  }
  const int mode = requested_.TextRenderMode;
  const COLORREF stroke = requested_.StrokeColor;
  const double width = requested_.LineWidth;
  // Render mode 2 fills and strokes the glyphs. With the stroke in the text colour the outline
  // thickens them: at 10.5 points the line is 0.3 points wide.
  if (fake_bold && !(SetLineWidth(requested_.FontSize / 35.0, 1) && SetTextRenderMode(2, 1) &&
                     SetStrokeColor(requested_.TextColor, 1)))
    return 0;
  int ok = FlushGraphicsState(1) && DrawCodes(x, y, codes, count, advances);
  // Only the requested values go back. written_ still says what the stream holds, so a later write
  // puts out the operators needed to undo the bold.
  requested_.TextRenderMode = mode;
  requested_.StrokeColor = stroke;
  if (width != 0) requested_.LineWidth = width;
  return ok;
}

// Draws single-byte text with the base font codes as given. A negative count means that the text
// ends at its terminating zero, and null text then counts as empty. Advances arrive in device
// units and are converted to points.
int CPdfFile::DrawTextA(POINT at, const char* text, int count, const int* advances) {
  if (count < 0) count = text ? static_cast<int>(std::strlen(text)) : 0;
  if (!SelectFont(requested_.Font, nullptr)) return 0;
  CPdfFont* font = GetFont(requested_.Font);
  double x, y;
  PointToPdf(at, &x, &y);
  std::vector<double> points;
  if (advances) {
    for (int i = 0; i < count; ++i) points.push_back(DeviceToPoints(advances[i]));
  }
  // Each code is marked in the font as used before it is drawn, as DrawUnicodeRun does for the
  // codes it gives to the base font.
  for (int i = 0; i < count; ++i) font->MarkCodeUsed(static_cast<BYTE>(text[i]));
  return DrawText(x, y, reinterpret_cast<const BYTE*>(text), count, advances ? points.data() : nullptr);
}

int CPdfFile::DrawTextW(POINT at, const wchar_t* text, int count, const int* advances, const int* widths, int word_gap,
                        int* visible) {
  return DrawUnicodeRun(at, text, nullptr, count, advances, widths, word_gap, visible);
}

int CPdfFile::DrawGlyphs(POINT at, const wchar_t* text, const WORD* glyphs, int count, const int* advances,
                         const int* widths, int word_gap, int* visible) {
  if (!SelectFont(requested_.Font, nullptr)) return 0;
  CPdfFont* font = GetFont(requested_.Font);
  std::wstring made;
  // DrawUnicodeRun draws nothing without characters, so for a glyph-only run they are looked up in
  // the font program. The text then points into made, which has to live until the call below
  // returns.
  if (!text && font->ttf && count > 0) {
    made.assign(static_cast<std::size_t>(count), L'\0');
    font->ttf->GlyphsToChars(glyphs, count, reinterpret_cast<WCHAR*>(&made[0]));
    text = made.c_str();
  }
  return DrawUnicodeRun(at, text, glyphs, count, advances, widths, word_gap, visible);
}

namespace {

// Full-width punctuation that vertical text sets in the upper right of its cell.
bool IsCornerPunctuation(wchar_t ch) { return ch == 0xFF0C || ch == 0xFF0E || ch == 0x3001 || ch == 0x3002; }

// Wave dashes that vertical text shows mirrored rather than turned.
bool IsWaveDash(wchar_t ch) { return ch == 0x301C || ch == 0x3030 || ch == 0xFF5E; }

}  // namespace

// Works in two passes. The first decides for each character whether the base font can show it and
// finds its glyph; the second cuts the run into segments that share one font or variant and one
// placement. WriteTextRuns then draws them. An empty run succeeds without output.
int CPdfFile::DrawUnicodeRun(POINT at, const wchar_t* text, const WORD* glyphs, int count, const int* advances,
                             const int* widths, int word_gap, int* visible) {
  if (!BeginText(0) || !SelectFont(requested_.Font, nullptr)) return 0;
  CPdfFont* font = GetFont(requested_.Font);
  if (count < 0) count = text ? static_cast<int>(std::wcslen(text)) : 0;
  if (!text || count == 0) return 1;
  CTtf* program = font->ttf.get();
  const bool cff = program && program->IsCff();
  const WORD space = program ? program->GetSpaceGlyph() : 0;
  const int symbol = font->log_font.lfCharSet == SYMBOL_CHARSET;
  // Vertical text runs down the page with its full-width characters upright; a vertical font
  // drawn unrotated turns them on their side instead.
  const bool upright_text = font->vertical && std::fabs(requested_.TextAngle - 2700.0) < 1e-6;
  const bool sideways = font->vertical && std::fabs(requested_.TextAngle) < 1e-6;
  // Per character: its base-font code (0 when it does not fit there), its glyph and the glyph's
  // vertical form, which a vertical font shows instead.
  const std::size_t n = static_cast<std::size_t>(count);
  std::vector<BYTE> codes(n, 0);
  std::vector<wchar_t> chars(text, text + count);
  std::vector<WORD> source(n, 0), shown(n, 0);
  for (std::size_t i = 0; i < n; ++i) {
    wchar_t ch = chars[i];
    WORD g = glyphs ? glyphs[i] : (program ? program->LookupGlyph(ch) : 0);
    source[i] = g;
    shown[i] = program && font->vertical ? program->GetVerticalGlyph(g) : g;
    // In upright vertical text the vertical form is what appears, so the outline test below has to
    // look at that glyph.
    if (upright_text) g = shown[i];
    if (program && !cff) {
      BYTE* data = nullptr;
      DWORD length = 0;
      if (!program->GetGlyphData(g, &data, &length) || length == 0) {
        // A glyph without an outline is replaced by the font's space, so it takes up its advance
        // but needs no glyph of its own in a variant. It does not count as visible. The visible
        // flag is only ever set here, so the caller has to clear it.
        if (space) {
          ch = L' ';
          source[i] = shown[i] = space;
        }
      } else if (visible) {
        *visible = 1;
      }
    } else if (visible) {
      *visible = 1;
    }
    const std::uint16_t code = font->code_page ? font->code_page->MapChar(ch) : WinAnsiCodePage().MapChar(ch);
    // The base font is taken only if WinAnsi reads the code back as the same character; symbol
    // fonts are exempt. A Cyrillic code page gives U+0410 the code 0xC0, which WinAnsi reads as
    // U+00C0, so that character goes to a variant.
    bool fits = code != 0 && (symbol || WinAnsiCodePage().GetUnicode(code) == ch);
    // A soft hyphen stays in the base font only if the font draws it with the same glyph as the
    // ordinary hyphen.
    if (ch == 0xAD && program) fits = fits && program->AreCharsSameGlyph(0xAD, 0x2D);
    if (fits) codes[i] = static_cast<BYTE>(code);
    chars[i] = ch;
  }
  // In vertical text a character set upright, or mirrored, is placed by itself.
  auto alone = [&](std::size_t i) {
    if (!upright_text) return false;
    const bool substituted = shown[i] != source[i];
    return substituted || IsWideChar(chars[i]) || IsWaveDash(chars[i]);
  };
  double x, y;
  PointToPdf(at, &x, &y);
  // Segments follow one another along the run's direction.
  const double along_x = requested_.AngleCosine, along_y = requested_.AngleSine;
  auto advance_of = [&](std::size_t k) { return advances ? DeviceToPoints(advances[k]) : 0.0; };
  auto width_of = [&](std::size_t k) { return widths ? DeviceToPoints(widths[k]) : 0.0; };
  std::vector<TextSegment> segments;
  TextSegment segment;
  segment.font = requested_.Font;
  segment.has_widths = widths != nullptr;
  // Stores a copy of the segment and moves the pen past it; an empty segment leaves no trace.
  // Reset has to follow before more characters are appended, or they would keep the old start
  // point.
  auto keep = [&]() {
    if (segment.codes.empty()) return;
    segments.push_back(segment);
    const double extent = segment.Extent();
    x += extent * along_x;
    y += extent * along_y;
  };
  std::size_t i = 0;
  // Each turn takes at least one character, because both inner loops break before appending only
  // when their segment already holds something. A character left by such a break opens a segment
  // in the next turn.
  while (i < n) {
    // The base font takes what its code page reaches.
    segment.Reset(x, y, -1);
    for (; i < n && codes[i]; ++i) {
      if (alone(i) && !segment.codes.empty()) break;
      segment.Append(codes[i], chars[i], advance_of(i), width_of(i), 0);
      font->MarkCodeUsed(codes[i]);
      if (alone(i)) {
        ++i;
        break;
      }
    }
    keep();
    // The rest goes into variants of the font, one segment per variant; a CFF program has none, and
    // its characters outside the code page are left out with their places kept.
    segment.Reset(x, y, -1);
    for (; i < n && !codes[i]; ++i) {
      const bool type1 = font->kind == CPdfFont::KindType1 && font->type1;
      if (!type1 && (!program || cff)) {
        keep();
        x += advance_of(i) * along_x;
        y += advance_of(i) * along_y;
        segment.Reset(x, y, -1);
        continue;
      }
      int variant = -1;
      BYTE code = 0;
      // Type 1 fonts assign variant codes by character, TrueType fonts by glyph together with its
      // vertical form.
      if (type1) {
        if (!font->MapCharToVariant(chars[i], &variant, &code)) return 0;
      } else if (!font->MapGlyphToVariant(chars[i], source[i], shown[i], &variant, &code)) {
        return 0;
      }
      // One segment is written under one font selection, so a new variant ends it. The character
      // stays unconsumed and is mapped again in the next turn, so the mapping has to give the same
      // answer twice.
      if (!segment.codes.empty() && variant != segment.variant) break;
      const bool turned = sideways && IsWideChar(chars[i]);
      const bool tilde = sideways && chars[i] == 0xFF5E;
      // A turned, mirrored or upright character needs its own start point and matrix, so it
      // neither joins a segment nor lets others join it.
      if ((turned || tilde || alone(i)) && !segment.codes.empty()) break;
      segment.variant = variant;
      segment.rotated = turned;
      segment.mirrored = tilde;
      segment.angle = turned ? 900 : 0;
      segment.Append(code, chars[i], advance_of(i), width_of(i), shown[i] != source[i]);
      if (turned || tilde || alone(i)) {
        ++i;
        break;
      }
    }
    keep();
  }
  return WriteTextRuns(segments, DeviceToPoints(word_gap));
}

// Glyph metrics of a character in the upright form of the current font (1000 units high, without
// escapement), in points at the current size: the black box height, the glyph origin and the
// font's height.
struct CPdfFile::UprightMetrics {
  double box_height = 0, origin_x = 0, origin_y = 0, font_height = 0;
};

// Measures at a height of 1000 units, so that the current size divided by 1000 turns units into
// points: a black box 120 units high is 1.2 at 10 points. Whatever cannot be measured stays 0 and
// shifts nothing.
CPdfFile::UprightMetrics CPdfFile::MeasureUpright(wchar_t ch) {
  UprightMetrics m;
  const CPdfFont* font = GetFont(requested_.Font);
  HDC dc = GetMeasuringDC();
  if (!font || !dc) return m;
  LOGFONTA lf = font->log_font;
  lf.lfHeight = -1000;
  lf.lfWidth = 0;
  lf.lfEscapement = lf.lfOrientation = 0;
  gdi::Font upright(CreateFontIndirectA(&lf));
  if (!upright) return m;
  HGDIOBJ before = SelectObject(dc, upright.get());
  // GetGlyphOutlineW needs a transformation even when only metrics are asked for. FIXED holds the
  // fraction before the integer part, so {0, 1} is 1.0.
  static const MAT2 identity{{0, 1}, {0, 0}, {0, 0}, {0, 1}};
  GLYPHMETRICS glyph = {};
  TEXTMETRICA tm = {};
  const double f = requested_.FontSize / 1000.0;
  if (GetGlyphOutlineW(dc, ch, GGO_METRICS, &glyph, 0, nullptr, &identity) != GDI_ERROR) {
    m.box_height = glyph.gmBlackBoxY * f;
    m.origin_x = glyph.gmptGlyphOrigin.x * f;
    m.origin_y = glyph.gmptGlyphOrigin.y * f;
  }
  if (GetTextMetricsA(dc, &tm)) m.font_height = tm.tmHeight * f;
  // The old font goes back before upright is destroyed, since a GDI font should not be deleted
  // while it is selected.
  SelectObject(dc, before);
  return m;
}

// Draws one segment, moving its start point and setting angle or mirroring so that full-width
// characters land in their cells. The offsets here belong to the matrices in DrawCodes and have to
// change with them.
int CPdfFile::WriteTextSegment(TextSegment& segment) {
  CPdfFont* font = GetFont(requested_.Font);
  if (!font || segment.codes.empty()) return 1;
  const double angle = requested_.TextAngle;
  const bool upright_text = font->vertical && std::fabs(angle - 2700.0) < 1e-6;
  // One character is enough to decide the placement, because those that need a special one stand
  // alone in their segment.
  const wchar_t first = segment.characters.front();
  double x = segment.x, y = segment.y;
  if (segment.rotated) {
    SetTextAngle(900);
    // With a box height of 1.2, an origin of 1 and a font height of 10, the mark moves 0.3 to the
    // right and 4 up (-1 + 5).
    if (IsCornerPunctuation(first)) {
      const UprightMetrics m = MeasureUpright(first);
      x += m.box_height / 4;
      y -= m.origin_x;
      y += m.font_height * 50 / 100;
    } else {
      x += font_ascent_;
      y -= font_descent_;
    }
  } else if (segment.mirrored) {
    // Mode 1 draws the glyph downwards from its baseline, so the start is raised by the height of
    // the glyph's box.
    text_matrix_mode_ = 1;
    y += MeasureUpright(first).box_height;
  }
  // Set before the state is flushed, because SetTextFont reads it to choose between the angles 0
  // and 2700.
  if (upright_text) upright_ = segment.substituted || IsWideChar(first);
  int ok = FlushGraphicsState(1);
  if (ok && upright_text) {
    if (upright_) {
      // A substituted glyph is already the vertical form and takes the ordinary placement below.
      // Otherwise, with a font height of 10, an origin of 1 and a box of 2, the mark goes 6 to the
      // right and 2 down.
      if (IsCornerPunctuation(first) && !segment.substituted) {
        const UprightMetrics m = MeasureUpright(first);
        x -= m.origin_y;
        x += m.font_height * 70 / 100;
        y -= m.box_height;
      } else {
        x -= font_descent_;
        y -= font_ascent_;
      }
    } else if (IsWaveDash(first) && !segment.substituted) {
      // At 2700 the text's x axis points down the page; mode 2 turns it to point up, so the start
      // moves down by one line height first.
      text_matrix_mode_ = 2;
      y -= font_line_height_;
    }
  }
  if (ok) ok = DrawText(x, y, segment.codes.data(), static_cast<int>(segment.codes.size()), segment.advances.data());
  // Both settings serve this segment only; left in place they would turn or mirror the text after
  // it.
  upright_ = 0;
  text_matrix_mode_ = 0;
  SetTextAngle(angle);
  return ok;
}

// A base-font segment with automatic links: the addresses in it are drawn (recoloured when the style
// asks), get a link over their extent and, with the underline style, a line below them.
int CPdfFile::WriteLinkedSegment(TextSegment& segment, double word_gap, COLORREF text_color) {
  const int count = static_cast<int>(segment.codes.size());
  const std::string text(segment.codes.begin(), segment.codes.end());
  const double along_x = requested_.AngleCosine, along_y = requested_.AngleSine;
  double x = segment.x, y = segment.y;
  // Draws n characters from the given index and moves x and y past them, so that after a link x is
  // its right end. An empty piece succeeds without output.
  auto draw = [&](int from, int n) {
    if (n <= 0) return 1;
    if (!FlushGraphicsState(1) || !DrawText(x, y, segment.codes.data() + from, n, segment.advances.data() + from)) return 0;
    double extent = 0;
    for (int k = from; k < from + n; ++k) extent += segment.advances[static_cast<std::size_t>(k)];
    x += extent * along_x;
    y += extent * along_y;
    return 1;
  };
  const LinkStyle& style = auto_link_style_;
  int at = 0;
  while (at < count) {
    int offset = 0, length = 0;
    std::string target;
    // The search sees only the rest of the segment, so offset counts from at. With at 0, offset 4
    // and length 10, characters 0 to 3 are drawn plain and 4 to 13 as the link, and the search
    // goes on at 14.
    if (FindLinkInText(text.data() + at, count - at, &offset, &length, &target, segment.advances.data() + at,
                       segment.has_widths ? segment.widths.data() + at : nullptr, word_gap) != 1)
      break;
    // An earlier link may have left its own colour here, so the plain text before the next one
    // sets it back.
    requested_.TextColor = text_color;
    if (!draw(at, offset)) return 0;
    if (style.Recolor) requested_.TextColor = style.Color;
    const double x0 = x, y0 = y;
    if (!draw(at + offset, length)) return 0;
    // The area spans one line height down from the ascent: with a baseline of 700, an ascent of 9
    // and a line height of 12 it reaches from 709 to 697.
    const double rect[4] = {x0, y0 + font_ascent_, x, y0 + font_ascent_ - font_line_height_};
    LinkStyle link_style = style;
    link_style.Color = requested_.TextColor;
    AddLink(rect, target, link_style);
    if (style.Border == 1) {
      const double underline = y0 + font_underline_;
      // A style width of 0 gives a line of 0.5 points, 1 gives 1 point and 2 gives 1.5.
      SetLineWidth((static_cast<double>(style.Width) + 1) * 0.5, 0);
      SetStrokeColor(requested_.TextColor, 0);
      if (style.Dashed) {
        SetDash(1.0, 2.0, 0.0, 0);
      } else {
        SetDash(0.0, 0.0, 0.0, 0);
      }
      // PDF does not allow paths inside a text object, so text is left for the underline and
      // wanted again after it.
      EndText(0);
      if (!MoveTo(x0, underline) || !LineTo(x, underline) || !Stroke(0)) return 0;
      BeginText(0);
    }
    at += offset + length;
  }
  requested_.TextColor = text_color;
  return draw(at, count - at);
}

int CPdfFile::WriteTextRuns(std::vector<TextSegment>& segments, double word_gap) {
  // Drawing links changes the colours, line width and dash of the requested state. They are saved
  // here and put back after the loop, also when a segment fails, so that later drawing starts from
  // the caller's values.
  const COLORREF text_color = requested_.TextColor, fill = requested_.FillColor, stroke = requested_.StrokeColor;
  const double line_width = requested_.LineWidth;
  const double dash_on = requested_.DashOn, dash_off = requested_.DashOff;
  const CPdfFont* font = GetFont(requested_.Font);
  int ok = 1;
  for (TextSegment& segment : segments) {
    requested_.FontVariant = segment.variant;
    // Vertical text keeps its own placement; links are looked for in horizontal segments of the font.
    if (auto_links_ && segment.variant < 0 && font && !font->vertical) {
      ok = WriteLinkedSegment(segment, word_gap, text_color);
    } else {
      ok = WriteTextSegment(segment);
    }
    if (!ok) break;
  }
  requested_.TextColor = text_color;
  requested_.FillColor = fill;
  requested_.StrokeColor = stroke;
  requested_.LineWidth = line_width;
  requested_.DashOn = dash_on;
  requested_.DashOff = dash_off;
  return ok;
}
