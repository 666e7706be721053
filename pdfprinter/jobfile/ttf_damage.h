// Damaged font programs and collections for the font robustness test (a small fixed set that
// meets every kind of damage) and for tools/robustness.sh (many more, one copy per number): the
// seeds, the damage (cut short, bits flipped, offsets, lengths and counts overwritten) and the
// work a copy goes through, every question the rest of the package asks a font.
#pragma once

#include <windows.h>

#include <vector>

#include "jobfile/ttf_test_support.h"

namespace fonttest {

// A subset of DejaVu Sans with composites of composites, post names, OS/2 and a new name; empty
// when the system's font cannot be read.
Bytes DejaVuSeed();
// Every table the parser interprets in a small hand-made font: three cmap formats, a vertical
// substitution, post names, more glyphs than metrics.
Bytes MiniSeed();
// A collection of two fonts that share every table but one.
Bytes TwoMemberCollection(const Bytes& font);

struct Lcg {
  unsigned state;
  unsigned Next() {
    state = state * 1103515245u + 12345u;
    return state >> 8;
  }
  unsigned Below(unsigned n) { return n ? Next() % n : 0; }
};

// Offsets of the fields that matter most: the directory's offsets and lengths, and the counts at
// the start of each table.
std::vector<size_t> FieldsOf(const Bytes& font);

enum FontDamage {
  kFontCut,          // cut short at a field, just behind one, or anywhere
  kFontBitsFlipped,  // one to four bits anywhere
  kFontField,        // an offset, length or count overwritten with an edge value or a random one
  kFontDamageKinds,
};
// A copy of `font` (whose fields are `fields`) with one damage of the kind.
Bytes DamagedFont(const Bytes& font, const std::vector<size_t>& fields, int kind, Lcg& rng);

// What became of the damaged copies of one run.
struct Figures {
  unsigned copies = 0, fonts = 0, parsed = 0, collections = 0, members = 0, members_parsed = 0, subsets = 0,
           written = 0, read_back = 0;
  unsigned programs_outside = 0;  // parsed fonts that handed out a glyph program outside their copy
};

// One copy through parsing (as a collection when it is one), every lookup, a subset, a new name
// and, for every fortieth index, writing. The copy ends right before an inaccessible page, so
// reading past the data ends the program. True when the font, or a member, parsed.
bool RunOne(const Bytes& data, unsigned index, Figures* figures = nullptr);

}  // namespace fonttest
