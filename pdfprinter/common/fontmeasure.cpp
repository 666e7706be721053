// Font descriptions, character sets, widths and glyph metrics (both builds).
#include "common/fontmeasure.h"

#include <cstddef>
#include <cstring>

#include "base/gdi.h"
#include "common/globals.h"
#include "common/strconv.h"

namespace {

// Everything before the face name: five 32-bit values and eight bytes.
constexpr std::size_t kNumericPart = 28;
// Both structures must keep the same 28 bytes ahead of the face name, because the two converters
// copy that part as one raw block between the 8-bit and the wide form.
static_assert(offsetof(LOGFONTA, lfFaceName) == kNumericPart && offsetof(LOGFONTW, lfFaceName) == kNumericPart);

int CALLBACK TakeFirstType(const LOGFONT*, const TEXTMETRIC*, DWORD type, LPARAM found) {
  *reinterpret_cast<DWORD*>(found) = type;
  // Zero ends the enumeration, so `found` keeps the type of the first font; when no font matches,
  // this is not called and the caller's 0 stays.
  return 0;
}

}  // namespace

UINT CharsetToCodePage(BYTE charset) {
  if (charset == ANSI_CHARSET || charset == DEFAULT_CHARSET || charset == SYMBOL_CHARSET) return 0;
  CHARSETINFO info{};
  // With TCI_SRCCHARSET the first argument is the character set value itself in pointer form, not
  // an address to read from.
  if (!TranslateCharsetInfo(reinterpret_cast<DWORD*>(static_cast<ULONG_PTR>(charset)), &info, TCI_SRCCHARSET)) {
    return 0;
  }
  return info.ciACP;
}

void LogFontAToW(const LOGFONTA* source, LOGFONTW* destination) {
  std::memcpy(destination, source, kNumericPart);
  // One slot more than the field holds, so a name that fills all 32 characters without a
  // terminator still ends in a zero before the conversion.
  char face[LF_FACESIZE + 1];
  std::memcpy(face, source->lfFaceName, LF_FACESIZE);
  face[LF_FACESIZE] = 0;
  AnsiToWide(destination->lfFaceName, LF_FACESIZE, face, CharsetToCodePage(source->lfCharSet));
}

void LogFontWToA(const LOGFONTW* source, LOGFONTA* destination) {
  std::memcpy(destination, source, kNumericPart);
  wchar_t face[LF_FACESIZE + 1];
  std::memcpy(face, source->lfFaceName, sizeof source->lfFaceName);
  face[LF_FACESIZE] = 0;
  WideToAnsi(destination->lfFaceName, LF_FACESIZE, face, CharsetToCodePage(source->lfCharSet));
}

int IsCjkCharset(const LOGFONT* font) {
  if (!CommonGlobals.DbcsEnabled) return 0;
  const BYTE set = font->lfCharSet;
  return set == SHIFTJIS_CHARSET || set == HANGEUL_CHARSET || set == GB2312_CHARSET || set == CHINESEBIG5_CHARSET;
}

int IsDbcsFontDC(HDC dc) {
  if (!CommonGlobals.DbcsEnabled) return 0;
  if (GetFontLanguageInfo(dc) & GCP_DBCS) return 1;
  if (CommonGlobals.OsVersionGlobals.KindNt) {
    LOGFONT font{};
    if (GetObject(GetCurrentObject(dc, OBJ_FONT), sizeof font, &font) && IsCjkCharset(&font)) return 1;
  }
  return 0;
}

HFONT CreatePointFont(HDC dc, const TCHAR* face, int points) {
  // A negative height asks GDI for the character height without internal leading: 12 points at 600
  // dots per inch give -MulDiv(12, 600, 72) = -100.
  const int height = -MulDiv(points, GetDeviceCaps(dc, LOGPIXELSY), 72);
  return CreateFont(height, 0, 0, 0, FW_DONTCARE, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                    CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, face);
}

DWORD GetFontFamilyType(const TCHAR* face) {
  LOGFONT wanted{};
  wanted.lfCharSet = DEFAULT_CHARSET;
  TStrCopyBounded(wanted.lfFaceName, LF_FACESIZE, face);
  DWORD type = 0;
  gdi::WindowDC screen;
  if (!screen.get()) return 0;
  EnumFontFamiliesEx(screen.get(), &wanted, reinterpret_cast<FONTENUMPROC>(TakeFirstType),
                     reinterpret_cast<LPARAM>(&type), 0);
  return type;
}

void GetCharWidthsA(HDC dc, const char* text, int length, int* widths, int double_byte) {
  for (int i = 0; i < length; ++i) {
    const BYTE lead = static_cast<BYTE>(text[i]);
    INT width = 0;
    // A lead byte in the last place has no second byte to join, so it is measured alone below and
    // nothing past `length` is touched.
    if (double_byte && i + 1 < length && IsDbcsLead(lead)) {
      // Lead byte high, second byte low: 0x82 0xA0 is asked for as 0x82A0.
      const UINT code = (UINT{lead} << 8) | static_cast<BYTE>(text[i + 1]);
      GetCharWidth32A(dc, code, code, &width);
      widths[i] = width;
      // The increment also steps over the second byte, so the loop goes on with the next
      // character.
      widths[++i] = 0;
      continue;
    }
    GetCharWidth32A(dc, lead, lead, &width);
    widths[i] = width;
  }
}

void GetCharWidthsW(HDC dc, const wchar_t* codes, int count, int* widths) {
  for (int i = 0; i < count; ++i) {
    INT width = 0;
    GetCharWidth32W(dc, codes[i], codes[i], &width);
    widths[i] = width;
  }
}

void GetGlyphMetricsUnrotated(HDC dc, UINT code, GLYPHMETRICS* glyph, TEXTMETRIC* text, GLYPHMETRICS* upright_glyph,
                              TEXTMETRIC* upright_text) {
  // FIXED holds the fraction first, so {0, 1} is 1.0 and the matrix leaves the glyph unscaled and
  // unturned.
  static const MAT2 identity{{0, 1}, {0, 0}, {0, 0}, {0, 1}};
  GLYPHMETRICS glyphs[2]{};
  TEXTMETRIC texts[2]{};
  HGDIOBJ first = GetCurrentObject(dc, OBJ_FONT);
  GetTextMetrics(dc, &texts[0]);
  GetGlyphOutline(dc, code, GGO_METRICS, &glyphs[0], 0, nullptr, &identity);

  // Callers pass vertical fonts, whose face names begin with the vertical marker.
  LOGFONT font{};
  GetObject(first, sizeof font, &font);
  font.lfEscapement = font.lfOrientation = 0;
  // Moves the name down by one character, terminator included; the regions overlap, which rules
  // out memcpy.
  std::memmove(font.lfFaceName, font.lfFaceName + 1, sizeof font.lfFaceName - sizeof(TCHAR));
  font.lfFaceName[LF_FACESIZE - 1] = 0;
  gdi::Font upright(CreateFontIndirect(&font));
  if (upright) {
    // Declared inside the lifetime of `upright`, so the selection ends before the font object
    // does.
    gdi::Selection selected(dc, upright.get());
    GetTextMetrics(dc, &texts[1]);
    GetGlyphOutline(dc, code, GGO_METRICS, &glyphs[1], 0, nullptr, &identity);
  }
  if (glyph) *glyph = glyphs[0];
  if (text) *text = texts[0];
  if (upright_glyph) *upright_glyph = glyphs[1];
  if (upright_text) *upright_text = texts[1];
}

// Each test relies on the earlier ones having returned, so a line decides only the codes above the
// previous limit: 0x2234 passes 0x200F and 0x218F, then returns 1 as the one full-width code up to
// 0x245F.
int IsWideChar(WCHAR code) {
  if (code <= 0x200F) return code == 0xA7 || code == 0xA8 || code == 0xB4 || code == 0xB6 || code == 0xF7;
  if (code <= 0x218F) return code != 0x2010 && code != 0x2015 && code != 0x2025 && code != 0x2026;
  if (code <= 0x245F) return code == 0x2234;
  if (code <= 0x2503) return 1;
  if (code <= 0x259F) return 0;
  if (code <= 0x3007) return 1;
  if (code <= 0x301C) return 0;
  if (code <= 0xFF07) return code != 0x3030 && code != 0x30FC;
  if (code <= 0xFF09) return 0;
  if (code <= 0xFF5A) return code != 0xFF1D && code != 0xFF3B && code != 0xFF3D && code != 0xFF3F;
  if (code <= 0xFFDF) return 0;
  if (code <= 0xFFE5) return code != 0xFFE3;
  return 0;
}
