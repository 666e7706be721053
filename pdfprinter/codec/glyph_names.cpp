/*
 * Looks names up in both directions by scanning a table from its start until the entry of code 0,
 * so the first match wins.
 */
#include "codec/glyph_names.h"

#include <cstring>

const GlyphNameEntry* FindGlyphEntry(const GlyphNameEntry* table, unsigned code) {
  // Only the low 16 bits count: 0x10020 finds 0x20, 0x10000 finds nothing.
  const std::uint16_t key = static_cast<std::uint16_t>(code);
  if (table == nullptr || key == 0) return nullptr;
  for (const GlyphNameEntry* e = table; e->code != 0; ++e)
    if (e->code == key) return e;
  return nullptr;
}

const char* GlyphNameFromUnicode(unsigned code) {
  const GlyphNameEntry* e = FindGlyphEntry(GlyphNameTable, code);
  return e ? e->name : nullptr;
}

std::uint16_t UnicodeFromGlyphName(const char* name) {
  if (name == nullptr) return 0;
  for (const GlyphNameEntry* e = GlyphNameTable; e->code != 0; ++e)
    if (std::strcmp(e->name, name) == 0) return e->code;
  return 0;
}
