/*
 * Searches code tables from the front by the low 16 bits of their entries; the glyph-name lookups
 * turn the name into its code first and share the same search.
 */
#include "common/codetables.h"

#include "codec/glyph_names.h"

std::uint32_t FindWordInTable(const std::uint32_t* table, std::uint32_t key) {
  if (table == nullptr || (key & 0xFFFF) == 0) return 0;
  const std::uint32_t count = table[0];
  for (std::uint32_t i = 0; i < count; ++i)
    if ((table[1 + i] & 0xFFFF) == (key & 0xFFFF)) return table[1 + i];
  return 0;
}

std::uint32_t FindCodePageItem(const std::uint32_t* table, const char* glyph_name) {
  return FindWordInTable(table, UnicodeFromGlyphName(glyph_name));
}

// An answer of 0 can also come from a matching entry whose high word is 0, so it doesn't prove the
// code absent.
std::uint16_t FindDwordHighWord(const std::uint32_t* array, std::uint32_t key) {
  if (array == nullptr || (key & 0xFFFF) == 0) return 0;
  for (const std::uint32_t* p = array; *p != 0; ++p)
    if ((*p & 0xFFFF) == (key & 0xFFFF)) return static_cast<std::uint16_t>(*p >> 16);
  return 0;
}

std::uint16_t FindCodePageValue(const std::uint32_t* array, const char* glyph_name) {
  return FindDwordHighWord(array, UnicodeFromGlyphName(glyph_name));
}

const GlyphNameEntry* GetControlGlyphName(unsigned code) {
  return FindGlyphEntry(GlyphNameTable, code & 0xFFFF);
}
