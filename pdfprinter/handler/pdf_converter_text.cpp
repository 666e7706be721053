// Text of CPdfConverter: which name each font of the job gets and whether it is embedded, how its
// size, width and angle reach the writer, and how each text run is placed: glyphs from the
// platform's placement (or the font program's own for UTF-16 text), advances as the printing
// application gave them. Runs the placement reorders (right-to-left text) are written glyph by
// glyph at their printed places, so that a reader reads them in the order they were written.
// Text in a font that matches one of the heading formats of the settings is handed on as a
// heading line for the bookmarks.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/gdi.h"
#include "common/reboot.h"
#include "common/registry.h"
#include "handler/pdf_converter.h"
#include "jobfile/records.h"
#include "jobfile/ttf.h"
#include "jobfile/type1font.h"

namespace {

constexpr BYTE kClipEmbedded = 0x80;
constexpr DWORD kPlacementFlags = 0x103B;

int CALLBACK FoundFace(const LOGFONTA*, const TEXTMETRICA*, DWORD, LPARAM found) {
  *reinterpret_cast<int*>(found) = 1;
  return 0;
}

}  // namespace

void NormalizeLogFont(LOGFONTA* font) {
  if (!font->lfFaceName[0]) {
    *font = LOGFONTA();
    return;
  }
  LOGFONTA n = {};
  // Tenths of a point to the nearest half point.
  const int halves = static_cast<int>(font->lfHeight / 10.0 * 2 + 0.5);
  n.lfHeight = static_cast<LONG>(halves / 2.0 * 10);
  n.lfWeight = font->lfWeight < FW_NORMAL ? 300 : font->lfWeight > FW_NORMAL ? FW_BOLD : FW_NORMAL;
  n.lfItalic = font->lfItalic ? 1 : 0;
  lstrcpynA(n.lfFaceName, font->lfFaceName, LF_FACESIZE);
  *font = n;
}

namespace {

void SetFace(LOGFONTA* font, const char* face) {
  std::memset(font->lfFaceName, 0, sizeof font->lfFaceName);
  lstrcpynA(font->lfFaceName, face, LF_FACESIZE);
}

}  // namespace

int CPdfConverter::MatchHeading(const QfFontEntry& font) const {
  const DWORD count = settings_.HeadingFormatCount < 9 ? settings_.HeadingFormatCount : 9;
  const int resolution = GetResolution();
  if (count == 0 || resolution <= 0) return 0;
  LOGFONTA normal = font.font;
  normal.lfHeight = (std::abs(normal.lfHeight) * 720 + resolution - 1) / resolution;
  NormalizeLogFont(&normal);
  // The faces to compare: the font's own, and for a job's font its family name on the printing
  // system and what the job's name/value pairs give for that.
  std::vector<std::string> faces = {normal.lfFaceName};
  if (font.font.lfFaceName[0] && font.font.lfClipPrecision == kClipEmbedded) {
    char family[LF_FACESIZE] = {};
    if (FindEmbeddedFont(0, 0, font.font.lfFaceName, 1, family, LF_FACESIZE)) {
      faces.push_back(family);
      if (const char* value = GetNameValue(family)) faces.push_back(std::string(value).substr(0, LF_FACESIZE - 1));
    }
  }
  for (DWORD k = 0; k < count; ++k) {
    const LOGFONTA& format = settings_.HeadingFormats[k];
    if (format.lfOutPrecision != 0) continue;
    LOGFONTA compared = normal;
    for (const std::string& face : faces) {
      SetFace(&compared, format.lfFaceName[0] ? face.c_str() : "");
      if (std::memcmp(&compared, &format, sizeof compared) == 0) return static_cast<int>(k) + 1;
    }
  }
  return 0;
}

// A face installed on the system, compared without regard to case; a name ending in ".tmp" never
// counts (fonts of other jobs installed for display).
int CPdfConverter::IsFontInstalled(const char* face) const {
  const std::size_t length = std::strlen(face);
  if (length >= 4 && lstrcmpiA(face + length - 4, ".tmp") == 0) return 0;
  HDC dc = GetDeviceContext();
  if (!dc) return 1;
  LOGFONTA wanted = {};
  wanted.lfCharSet = DEFAULT_CHARSET;
  lstrcpynA(wanted.lfFaceName, face, LF_FACESIZE);
  int found = 0;
  EnumFontFamiliesExA(dc, &wanted, FoundFace, reinterpret_cast<LPARAM>(&found), 0);
  return found;
}

// A non-zero DWORD in the printer's "Fonts" key; missing values count as 0.
DWORD CPdfConverter::GetFontsKeyValue(const char* name) const {
  char path[512] = {};
  if (!GetPrinterKeyPath(printer_.c_str(), path)) return 0;
  CRegistryKey key;
  if (!key.OpenReadF(HKEY_CURRENT_USER, "%s\\Fonts", path)) return 0;
  return key.GetDword(name, 0);
}

int CPdfConverter::SelectFont(const BYTE* record, DWORD length) {
  const std::size_t before = fonts_.size();
  QfFontRecord parsed;
  const int embedded = length >= 4 + sizeof(LOGFONTA) && length <= sizeof(QfFontEntry::record) &&
                       ParseFontRecord(record, length, 0, GetHeader().version, &parsed) && parsed.embedded;
  if (!CQfFile::SelectFont(record, length)) return 0;
  if (!embedded || fonts_.size() == before) return 1;
  // The copy's name was entered; the font keeps its own family name when that is installed and
  // the printer's settings do not ask for the job's copy.
  QfFontEntry& entry = fonts_.back();
  const DWORD index = (parsed.reference_flags & kQfFontRefIndex) ? parsed.collection_index : 0;
  char family[LF_FACESIZE] = {}, copy[LF_FACESIZE] = {};
  if (!FindEmbeddedFont(parsed.font_file_id, index, nullptr, 1, family, LF_FACESIZE) ||
      !FindEmbeddedFont(parsed.font_file_id, index, nullptr, 2, copy, LF_FACESIZE))
    return 1;
  if (parsed.reference_flags & kQfFontRefVertical) {
    MakeVerticalFaceName(family, LF_FACESIZE);
    MakeVerticalFaceName(copy, LF_FACESIZE);
  }
  LOGFONTA& f = entry.font;
  std::memset(f.lfFaceName, 0, sizeof f.lfFaceName);
  if (GetFontsKeyValue(family) || !IsFontInstalled(family)) {
    f.lfClipPrecision = kClipEmbedded;
    lstrcpynA(f.lfFaceName, copy, LF_FACESIZE);
  } else {
    f.lfClipPrecision = 0;
    lstrcpynA(f.lfFaceName, family, LF_FACESIZE);
  }
  std::memcpy(entry.record + 4, &f, sizeof f);
  return 1;
}

int CPdfConverter::MakePdfFont(int index) {
  if (index < 0 || index >= static_cast<int>(fonts_.size())) return -1;
  LOGFONTA lf = fonts_[static_cast<std::size_t>(index)].font;
  int embed = lf.lfClipPrecision == kClipEmbedded || GetFontsKeyValue(lf.lfFaceName) != 0;
  if (GetFontsKeyValue("AlwaysEmbed")) embed = 1;
  if (!embed) ApplyFontSubstitute(&lf);
  char alias[LF_FACESIZE] = {};
  if (lf.lfClipPrecision == kClipEmbedded) FindEmbeddedFont(0, 0, lf.lfFaceName, 1, alias, LF_FACESIZE);
  const int made = writer_.AddFont(lf, embed, alias);
  if (index < static_cast<int>(font_map_.size())) font_map_[static_cast<std::size_t>(index)] = made;
  return made;
}

int CPdfConverter::OnTextAttr(const BYTE* body, DWORD length) {
  if (!CQfFile::OnTextAttr(body, length)) return 0;
  const BYTE flags = length ? body[0] : 0;
  const QfFontEntry* font = GetCurrentFont();
  if (flags & kQfTextFont) matched_heading_ = 0;
  if ((flags & kQfTextFont) && font) {
    const LOGFONTA& lf = font->font;
    SIZE a = {1, 1}, b = {1, 1};
    HDC dc = GetDeviceContext();
    if (lf.lfWidth != 0 && dc) {
      // The width the font has without a requested width gives the horizontal scale.
      LOGFONTA natural = lf;
      natural.lfWidth = 0;
      gdi::Font measured(CreateFontIndirectA(&natural));
      TEXTMETRICA tm = {};
      if (measured) {
        gdi::Selection chosen(dc, measured.get());
        GetTextMetricsA(dc, &tm);
      }
      if (tm.tmAveCharWidth > 0) {
        a.cx = lf.lfWidth;
        b.cx = tm.tmAveCharWidth;
      }
    }
    const int made = MakePdfFont(current_font_);
    if (made < 0) return 0;
    writer_.SetFont(made, std::abs(lf.lfHeight), lf.lfEscapement, &a, &b);
    matched_heading_ = MatchHeading(*font);
  }
  // Text and background colours of the text state are plain RGB values, not colour ids.
  if (flags & kQfTextColor) writer_.SetTextColor(GetTextState().text_color & 0xFFFFFF);
  return 1;
}

int CPdfConverter::DrawTextRun(Point16 position, const char* ansi, DWORD n, const int* ansi_advances,
                               const wchar_t* wide, DWORD m, const int* wide_advances, const WORD* glyphs,
                               const Rect16* rect) {
  if (!CQfFile::DrawTextRun(position, ansi, n, ansi_advances, wide, m, wide_advances, glyphs, rect)) return 0;
  const QfFontEntry* font = GetCurrentFont();
  if (!font || writer_.GetRequestedState().Font < 0) return 1;
  if (!ApplyPendingClip()) return 0;
  const QfTextState& state = GetTextState();
  const COLORREF back = state.back_color & 0xFFFFFF;
  if (rect) {
    if (!writer_.EndText(1) || !writer_.FillRectWithColor(RECT{rect->left, rect->top, rect->right, rect->bottom}, back))
      return 0;
  }
  const int size = std::abs(font->font.lfHeight);
  const int space_width = font->space_width;
  const int* advances = ansi ? ansi_advances : wide_advances;
  const DWORD count = ansi ? n : m;
  int extent = 0;
  for (DWORD i = 0; advances && i < count; ++i) extent += advances[i];
  if (state.back_mode == OPAQUE && extent != 0) {
    const RECT box = {position.x, position.y - font->metrics.tmAscent, position.x + extent,
                      position.y + font->metrics.tmDescent};
    if (!writer_.EndText(1) || !writer_.FillRectWithColor(box, back)) return 0;
  }
  const POINT at = {position.x, position.y};
  int drawn = 0;
  CTtf* program = GetCurrentTtf();
  HDC dc = GetDeviceContext();
  // Natural widths of the characters of a UTF-16 run, when they are known (for the word gaps of a
  // heading).
  const int* natural = nullptr;
  std::wstring glyph_chars;
  WCHAR placed[256] = {};
  int widths[256] = {};
  UINT order[256] = {};
  std::vector<int> glyph_widths, type1_widths;
  if (!program || !dc) {
    if (ansi) {
      if (!writer_.DrawTextA(at, ansi, static_cast<int>(n), ansi_advances)) return 0;
      // The writer says nothing about drawn characters of 8-bit text: a run of characters counts.
      drawn = n > 0;
    } else if (wide) {
      // A Type 1 font's natural widths come from its program.
      if (CType1Font* type1 = GetCurrentType1()) {
        for (DWORD i = 0; i < m; ++i) type1_widths.push_back(MulDiv(type1->GetCharWidth(wide[i]), size, 1000));
        natural = type1_widths.data();
      }
      if (!writer_.DrawTextW(at, wide, static_cast<int>(m), wide_advances, natural, space_width, &drawn)) return 0;
    } else {
      return 1;
    }
  } else if (glyphs && !wide) {
    glyph_widths.resize(m);
    for (DWORD i = 0; i < m; ++i) glyph_widths[i] = program->GetScaledAdvance(glyphs[i], size);
    if (!writer_.DrawGlyphs(at, nullptr, glyphs, static_cast<int>(m), wide_advances, glyph_widths.data(), space_width,
                            &drawn))
      return 0;
    if (matched_heading_ > 0) {
      glyph_chars.assign(m, L'\0');
      program->GlyphsToChars(glyphs, static_cast<int>(m), reinterpret_cast<WCHAR*>(&glyph_chars[0]));
      natural = glyph_widths.data();
    }
  } else {
    // Glyphs, widths and order from the placement, for at most 256 characters.
    GCP_RESULTSW results = {};
    results.lStructSize = sizeof results;
    results.lpGlyphs = placed;
    results.lpDx = widths;
    results.lpOrder = order;
    results.nGlyphs = 256;
    const DWORD flags = font->language_flags & kPlacementFlags;
    const int chars = static_cast<int>(ansi ? (n < 256 ? n : 256) : (m < 256 ? m : 256));
    int got = 0;
    if (ansi) {
      // The two forms of the results differ only in the type of the output string, which is not asked for.
      static_assert(sizeof(GCP_RESULTSA) == sizeof(GCP_RESULTSW), "placement results");
      got = GetCharacterPlacementA(dc, ansi, chars, 0, reinterpret_cast<GCP_RESULTSA*>(&results), flags) != 0;
    } else if (wide) {
      got = program->GetCharacterPlacement(dc, wide, chars, 0, &results, flags) != 0;
    }
    if (!got) return 1;  // a run the platform cannot place is left out
    const int placed_count = static_cast<int>(results.nGlyphs < 256 ? results.nGlyphs : 256);
    if (flags & GCP_REORDER) {
      for (int i = 0; i < chars && i < placed_count; ++i) {
        if (order[i] != static_cast<UINT>(i)) {
          return DrawReorderedGlyphs(at, ansi ? nullptr : wide, reinterpret_cast<const WORD*>(placed),
                                     placed_count < chars ? placed_count : chars, advances, order);
        }
      }
    }
    // The UTF-16 text goes with the glyphs when they are one per character.
    const wchar_t* text = wide && static_cast<DWORD>(placed_count) == m ? wide : nullptr;
    if (!writer_.DrawGlyphs(at, text, reinterpret_cast<const WORD*>(placed), placed_count, advances, widths,
                            space_width, &drawn))
      return 0;
    if (text) natural = widths;
  }
  if (matched_heading_ > 0) {
    const wchar_t* chars = wide ? wide : glyph_chars.empty() ? nullptr : glyph_chars.c_str();
    std::wstring line;
    if (chars) {
      line.assign(chars, m);
      if (advances && natural && space_width != 0) {
        // A word gap drawn as a wider advance, without a space character, becomes a space.
        line.clear();
        for (DWORD i = 0; i < m; ++i) {
          line += chars[i];
          const bool gap = chars[i] != L' ' && (i + 1 >= m || chars[i + 1] != L' ') &&
                           advances[i] - natural[i] >= space_width;
          if (gap) line += L' ';
        }
      }
    }
    const std::string ansi_line = ansi ? std::string(ansi, n) : std::string();
    const int level = matched_heading_ - 1 + (settings_.BookmarkEachJob ? 1 : 0);
    const int new_line = last_heading_ >= 0 && last_heading_ != matched_heading_;
    if (!ProcessTextLine(ansi ? ansi_line.c_str() : nullptr, chars ? line.c_str() : nullptr, level, position.x,
                         position.y, extent, space_width, new_line))
      return 0;
  }
  if (drawn) last_heading_ = matched_heading_;
  return 1;
}

int CPdfConverter::DrawReorderedGlyphs(POINT origin, const wchar_t* text, const WORD* glyphs, int count,
                                       const int* advances, const UINT* order) {
  const QfFontEntry* font = GetCurrentFont();
  const int space_width = font ? font->space_width : 0;
  // The x of every visual position.
  std::vector<int> x(static_cast<std::size_t>(count) + 1, origin.x);
  for (int i = 0; i < count; ++i) x[i + 1] = x[i] + (advances ? advances[i] : 0);
  int drawn = 0;
  for (int i = 0; i < count;) {
    if (order[i] == static_cast<UINT>(i)) {
      int end = i + 1;
      while (end < count && order[end] == static_cast<UINT>(end)) ++end;
      if (!writer_.DrawGlyphs(POINT{x[i], origin.y}, text ? text + i : nullptr, glyphs + i, end - i,
                              advances ? advances + i : nullptr, nullptr, space_width, &drawn))
        return 0;
      i = end;
      continue;
    }
    // An order entry outside the run keeps the glyph at its own position.
    const int at = order[i] < static_cast<UINT>(count) ? static_cast<int>(order[i]) : i;
    if (!writer_.DrawGlyphs(POINT{x[at], origin.y}, text ? text + i : nullptr, glyphs + i, 1,
                            advances ? advances + at : nullptr, nullptr, space_width, &drawn))
      return 0;
    ++i;
  }
  return 1;
}
