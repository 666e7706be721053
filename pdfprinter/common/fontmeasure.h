// Font descriptions in their two forms, character sets and code pages, point-sized fonts,
// character widths, upright glyph metrics of vertical fonts and full-width characters (both builds).
#pragma once
#include <windows.h>

// The numeric part copied, the face name converted in the code page of the font's character set.
void LogFontAToW(const LOGFONTA* source, LOGFONTW* destination);
void LogFontWToA(const LOGFONTW* source, LOGFONTA* destination);
// 0 (the ANSI code page) for the ANSI, default and symbol sets; else the set's code page, 0 when
// the platform knows none.
UINT CharsetToCodePage(BYTE charset);
// 1 when double-byte support is on and the font's set is Japanese, Korean or Chinese.
int IsCjkCharset(const LOGFONT* font);
// 1 when double-byte support is on and the context's font reports double-byte text or (Windows NT
// family) has a set that IsCjkCharset accepts.
int IsDbcsFontDC(HDC dc);
// A new font of the face, `points` high on the context's vertical resolution.
HFONT CreatePointFont(HDC dc, const TCHAR* face, int points);
// The font-type bits of the first font of the face the screen offers; 0 when there is none.
DWORD GetFontFamilyType(const TCHAR* face);
// One width per byte; with `double_byte`, a double-byte character's width in its first slot and 0
// in its second.
void GetCharWidthsA(HDC dc, const char* text, int length, int* widths, int double_byte);
void GetCharWidthsW(HDC dc, const wchar_t* codes, int count, int* widths);
// Glyph and text metrics of the code in the context's font, and in an upright copy of it (no
// escapement or orientation, the face name's leading vertical marker removed). Outputs may be null.
void GetGlyphMetricsUnrotated(HDC dc, UINT code, GLYPHMETRICS* glyph, TEXTMETRIC* text, GLYPHMETRICS* upright_glyph,
                              TEXTMETRIC* upright_text);
// 1 for a UTF-16 code that counts as a full-width character.
int IsWideChar(WCHAR code);
