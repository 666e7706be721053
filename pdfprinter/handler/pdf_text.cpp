// Text of CPdfFile: the text state kept twice (wanted and as the content stream has it, so that
// an operator is written only when the two differ), and the text runs, which put every character
// where the printing application put it: a character-spacing change corrects the font's own
// advance wherever the application's advance differs from it by more than 0.02 points.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "common/fontweight.h"
#include "handler/pdf_file.h"
#include "handler/pdf_format.h"

namespace {

std::string D(double value) { return FormatPdfDouble(value); }
std::string Int(long value) { return std::to_string(value); }

constexpr double kPi = 3.14159265358979323846;

bool IsPlainTextMatrix(const PdfGraphicsState& s) {
  return std::fabs(s.TextAngle) < 1e-6 && std::fabs(s.ScaleX - 1.0) < 1e-6 && !s.Oblique;
}

}  // namespace

// One piece of a run written with one font: codes, their advances in points, the start point.
struct CPdfFile::TextPiece {
  std::vector<BYTE> codes;
  std::vector<double> advances;
  double x = 0, y = 0;
  int font = -1, variant = -1;
};

// ---- text state ----

int CPdfFile::BeginText(int write) {
  requested_.TextObject = 1;
  if (!write || written_.TextObject) return 1;
  return BeginText();
}

int CPdfFile::EndText(int write) {
  requested_.TextObject = 0;
  if (!write || !written_.TextObject) return 1;
  return EndText();
}

void CPdfFile::SetTextAngle(double angle) {
  requested_.TextAngle = angle;
  const double a = angle * kPi / 1800.0;
  double s = std::sin(a), c = std::cos(a);
  if (std::fabs(s) < 1e-6) s = 0;
  if (std::fabs(c) < 1e-6) c = 0;
  requested_.AngleSine = s;
  requested_.AngleCosine = c;
}

void CPdfFile::SetFont(int font, double height, double angle, const SIZE* a, const SIZE* b) {
  double scale[2] = {1.0, 1.0};
  const bool scaled = a && b && (a->cx != b->cx || a->cy != b->cy) && b->cx && b->cy;
  if (scaled) {
    scale[0] = static_cast<double>(a->cx) / b->cx;
    scale[1] = static_cast<double>(a->cy) / b->cy;
  }
  SetTextFont(font, -1, DeviceToPoints(height), angle, scaled ? scale : nullptr, 0, 0);
}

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
    const std::string name = variant < 0 ? "/F" + Int(font + 1) : "/F" + Int(font + 1) + "+" + Int(variant + 1);
    if (!Put(name + " " + D(size) + " Tf\n")) return 0;
    written_.Font = font;
    written_.FontVariant = variant;
    written_.FontSize = size;
    MarkFontUsed(font, variant);
    if (!SelectFont(font, nullptr)) return 0;
  }
  if (written_.TextAngle != requested_.TextAngle ||
      std::memcmp(&written_.ScaleX, &requested_.ScaleX, sizeof(double)) != 0 ||
      std::memcmp(&written_.ScaleY, &requested_.ScaleY, sizeof(double)) != 0 || written_.Oblique != requested_.Oblique) {
    if (!keep && !(EndText(1) && BeginText(1))) return 0;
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

int CPdfFile::WritePageFonts(std::string* resources) {
  if (page_fonts_.empty()) return 1;
  *resources += "/Font <<\n";
  for (DWORD entry : page_fonts_) {
    const int n = static_cast<int>(entry >> 16);
    CPdfFont* font = GetFont(n);
    if (!font) return 0;
    const DWORD m = entry & 0xFFFF;
    if (m == 0xFFFF) {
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
  const double s = w.AngleSine, c = w.AngleCosine, h = w.ScaleX;
  if (IsPlainTextMatrix(w)) {
    if (!MoveText(x, y, 1)) return 0;
  } else {
    const double dx = x - w.LineStartX, dy = y - w.LineStartY;
    const double m[6] = {c * h, s * h, w.Oblique ? c * h / 5 - s : -s, w.Oblique ? c + s * h / 5 : c, dx, dy};
    std::string text;
    for (double v : m) text += D(v) + " ";
    if (!Put(text + "Tm ")) return 0;
    written_.LineStartX = written_.LineStartY = 0;
  }
  if (!advances) {
    std::string text(reinterpret_cast<const char*>(codes), static_cast<std::size_t>(count));
    return SetCharSpacing(0, 1) && Put(FormatTextString(text.c_str()) + " Tj\n");
  }
  CPdfFont* font = GetFont(w.Font);
  HDC dc = GetMeasuringDC();
  const double f = w.FontSize / 1000.0;
  std::string collected;
  for (int i = 0; i < count; ++i) {
    const bool more = i + 1 < count;
    double correction = 0;
    if (more || advances[i] != 0) {
      INT width = 0;
      if (font && w.FontVariant >= 0 && w.FontVariant < static_cast<int>(font->variants.size())) {
        width = font->variants[static_cast<std::size_t>(w.FontVariant)]->GetWidth(codes[i]);
      } else if (font && font->kind == CPdfFont::KindType1 && font->type1) {
        width = font->type1->GetCharWidth(WinAnsiCodePage().GetUnicode(codes[i]));
      } else if (font && dc) {
        GetCharWidthA(dc, codes[i], codes[i], &width);
      }
      correction = (advances[i] - width * f * h) / h;
      if (std::fabs(correction) < 0.02) correction = 0;
    }
    if (more && std::fabs(correction - written_.CharSpacing) > 0.02) {
      if (!collected.empty() && !Put("(" + collected + ") Tj\n")) return 0;
      collected.clear();
      if (!SetCharSpacing(correction, 1)) return 0;
    }
    EscapePdfChar(collected, codes[i], 1);
  }
  return collected.empty() || Put("(" + collected + ") Tj\n");
}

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
  if (fake_bold && !(SetLineWidth(requested_.FontSize / 35.0, 1) && SetTextRenderMode(2, 1) &&
                     SetStrokeColor(requested_.TextColor, 1)))
    return 0;
  int ok = FlushGraphicsState(1) && DrawCodes(x, y, codes, count, advances);
  requested_.TextRenderMode = mode;
  requested_.StrokeColor = stroke;
  if (width != 0) requested_.LineWidth = width;
  return ok;
}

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
  if (!text && font->ttf && count > 0) {
    made.assign(static_cast<std::size_t>(count), L'\0');
    font->ttf->GlyphsToChars(glyphs, count, reinterpret_cast<WCHAR*>(&made[0]));
    text = made.c_str();
  }
  return DrawUnicodeRun(at, text, glyphs, count, advances, widths, word_gap, visible);
}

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
  // The code of each character in the base font, 0 when it does not fit there.
  std::vector<BYTE> codes(static_cast<std::size_t>(count), 0);
  for (int i = 0; i < count; ++i) {
    wchar_t ch = text[i];
    WORD g = glyphs ? glyphs[i] : (program ? program->LookupGlyph(ch) : 0);
    if (program && !cff) {
      BYTE* data = nullptr;
      DWORD length = 0;
      if (!program->GetGlyphData(g, &data, &length) || length == 0) {
        if (space) ch = L' ';
      } else if (visible) {
        *visible = 1;
      }
    } else if (visible) {
      *visible = 1;
    }
    const std::uint16_t code = font->code_page ? font->code_page->MapChar(ch) : WinAnsiCodePage().MapChar(ch);
    bool fits = code != 0 && (symbol || WinAnsiCodePage().GetUnicode(code) == ch);
    if (ch == 0xAD && program) fits = fits && program->AreCharsSameGlyph(0xAD, 0x2D);
    if (fits) codes[static_cast<std::size_t>(i)] = static_cast<BYTE>(code);
  }
  double x, y;
  PointToPdf(at, &x, &y);
  std::vector<TextPiece> pieces;
  auto advance_of = [&](int k) { return advances ? DeviceToPoints(advances[k]) : 0.0; };
  int i = 0;
  while (i < count) {
    // The base font takes what its code page reaches.
    TextPiece piece;
    piece.x = x;
    piece.y = y;
    piece.font = requested_.Font;
    for (; i < count && codes[static_cast<std::size_t>(i)]; ++i) {
      const BYTE code = codes[static_cast<std::size_t>(i)];
      piece.codes.push_back(code);
      piece.advances.push_back(advance_of(i));
      font->MarkCodeUsed(code);
      x += advance_of(i);
    }
    if (!piece.codes.empty()) pieces.push_back(piece);
    // The rest goes into variants of the font, one piece per variant; a CFF program has none, and
    // its characters outside the code page are left out with their places kept.
    TextPiece other;
    other.x = x;
    other.y = y;
    other.font = requested_.Font;
    for (; i < count && !codes[static_cast<std::size_t>(i)]; ++i) {
      const bool type1 = font->kind == CPdfFont::KindType1 && font->type1;
      if (!type1 && (!program || cff)) {
        x += advance_of(i);
        other.x = x;
        continue;
      }
      int variant = -1;
      BYTE code = 0;
      if (type1) {
        if (!font->MapCharToVariant(text[i], &variant, &code)) return 0;
      } else {
        const WORD g = glyphs ? glyphs[i] : program->LookupGlyph(text[i]);
        if (!font->MapGlyphToVariant(text[i], g, g, &variant, &code)) return 0;
      }
      if (!other.codes.empty() && variant != other.variant) break;
      other.variant = variant;
      other.codes.push_back(code);
      other.advances.push_back(advance_of(i));
      x += advance_of(i);
    }
    if (!other.codes.empty()) pieces.push_back(other);
  }
  (void)widths;
  return WriteTextRuns(pieces, DeviceToPoints(word_gap));
}

int CPdfFile::WriteTextRuns(std::vector<TextPiece>& pieces, double) {
  const COLORREF text_color = requested_.TextColor, fill = requested_.FillColor, stroke = requested_.StrokeColor;
  const double line_width = requested_.LineWidth;
  int ok = 1;
  for (TextPiece& piece : pieces) {
    requested_.FontVariant = piece.variant;
    ok = DrawText(piece.x, piece.y, piece.codes.data(), static_cast<int>(piece.codes.size()), piece.advances.data());
    if (!ok) break;
  }
  requested_.TextColor = text_color;
  requested_.FillColor = fill;
  requested_.StrokeColor = stroke;
  requested_.LineWidth = line_width;
  return ok;
}
