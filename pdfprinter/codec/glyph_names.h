// The glyph-name table: PostScript glyph names of the Adobe Glyph List that stand for one UTF-16
// code, sorted by code, the names of one code next to each other (case-insensitive order).
#pragma once

#include <cstdint>

struct GlyphNameEntry {
  std::uint16_t code;
  const char* name;
};

// Closed by an entry of code 0 and no name.
extern const GlyphNameEntry GlyphNameTable[];
extern const int GlyphNameTableCount;  // entries before the closing one

// The first entry of a table (closed by code 0) that carries the code; null for code 0 or none.
const GlyphNameEntry* FindGlyphEntry(const GlyphNameEntry* table, unsigned code);

// The first name of the code in GlyphNameTable, or null.
const char* GlyphNameFromUnicode(unsigned code);

// The code of the first entry whose name equals the name exactly, or 0.
std::uint16_t UnicodeFromGlyphName(const char* name);
