// Lookups in the font code's tables of codes: counted tables and zero-closed arrays of 16-bit codes
// with their values, by code or by glyph name, and the glyph names of control codes.
#pragma once

#include <windows.h>

#include <cstdint>

// table[0] holds the count, the entries follow; an entry's low word is a 16-bit code. Answers the
// first entry whose low word equals the key's, 0 for a key of low word 0 or no match.
std::uint32_t FindWordInTable(const std::uint32_t* table, std::uint32_t key);
std::uint32_t FindCodePageItem(const std::uint32_t* table, const char* glyph_name);
// An array of entries closed by an entry 0; answers the high word of the first entry whose low
// word equals the key's, 0 for a zero key or no match.
std::uint16_t FindDwordHighWord(const std::uint32_t* array, std::uint32_t key);
std::uint16_t FindCodePageValue(const std::uint32_t* array, const char* glyph_name);

struct GlyphNameEntry;
// The first glyph-name table entry of the code (the other names of the code follow it), or null.
const GlyphNameEntry* GetControlGlyphName(unsigned code);
