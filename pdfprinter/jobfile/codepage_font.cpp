// A code page built from the TrueType font selected into a device context: the glyph of every
// code 32 to 255 and the character that glyph stands for.
#include <cstring>

#include "jobfile/codepage.h"
#include "jobfile/ttf.h"

int CCodePage::SelectForFont(HDC dc, CTtf* font) {
  std::memset(unicode_, 0, sizeof unicode_);
  std::memset(glyphs_, 0, sizeof glyphs_);
  standard_ = 0;
  if (font == nullptr) return 0;
  if (font->CanUseGdiPlacement(dc)) {
    // The platform agrees with the font's own character map: it places all 224 codes at once.
    char codes[kCodes];
    for (int i = 0; i < kCodes; ++i) codes[i] = static_cast<char>(i + kFirstCode);
    GCP_RESULTSA results = {};
    results.lStructSize = sizeof results;
    results.lpGlyphs = reinterpret_cast<LPWSTR>(glyphs_);
    results.nGlyphs = kCodes;
    const DWORD flags = GetFontLanguageInfo(dc) & FLI_MASK;
    if (GetCharacterPlacementA(dc, codes, kCodes, 0, &results, flags) == 0) return 0;
  } else {
    // Without the platform only the codes that mean the same in every code page are looked up.
    for (int code = kFirstCode; code < 128; ++code)
      glyphs_[code - kFirstCode] = font->LookupGlyph(static_cast<WORD>(code));
  }
  for (int i = 0; i < kCodes; ++i)
    if (glyphs_[i] != 0) unicode_[i] = font->GlyphToChar(glyphs_[i]);
  standard_ = std::memcmp(unicode_, WinAnsiCodePage().GetUnicodeTable(), sizeof unicode_) == 0 ? 1 : 0;
  return 1;
}
