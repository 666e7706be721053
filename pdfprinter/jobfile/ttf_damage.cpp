/*
 * Builds small working fonts in memory, damages copies of them and drives a copy through the font
 * code. Seeds come from DejaVuSeed and MiniSeed, and TwoMemberCollection wraps a font as a
 * collection; FieldsOf lists the offsets where DamagedFont cuts or overwrites, and RunOne takes
 * the resulting bytes. Most answers are thrown away, since the point is that the calls return
 * without leaving the guarded copy, and Figures counts how far the copies got. Random choices come
 * from the caller's Lcg, so the same starting state gives the same damage.
 */
#include "jobfile/ttf_damage.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "common/file.h"
#include "jobfile/ttc.h"
#include "jobfile/ttf.h"

namespace fonttest {

namespace {

class SeedTtf : public CTtf {
 public:
  using CTtf::CTtf;
  ~SeedTtf() override;
  // Decides what is left of the DejaVu seed when DejaVuSeed calls DropUnwantedTables. OS/2 stays
  // in, while the hinting tables "cvt ", "fpgm" and "prep" are not listed.
  int IsTableWanted(const CTtfTable* entry, DWORD) override {
    for (const char* tag : {"cmap", "glyf", "head", "hhea", "hmtx", "loca", "maxp", "name", "post", "OS/2"})
      if (entry->Is(tag)) return 1;
    return 0;
  }
};
SeedTtf::~SeedTtf() = default;

// Every question the rest of the package asks a parsed font, then a subset, a new name and
// writing; the answers do not matter, only that they come (and are counted when asked).
void Exercise(CTtf& t, bool write, Figures* figures = nullptr) {
  for (unsigned c = 0; c < 0x500; c += 3) t.LookupGlyph(WORD(c));
  for (unsigned c = 0xF000; c < 0xF100; c += 7) t.LookupGlyph(WORD(c));
  t.LookupGlyph(0xFFFF);
  unsigned glyphs = std::min<unsigned>(t.GetNumGlyphs(), 300);
  // Goes two past the glyph count, so a font with 300 glyphs or fewer is also asked for indices it
  // does not have. The cap of 300 bounds the work when a damaged count claims up to 65535.
  for (unsigned g = 0; g < glyphs + 2; ++g) {
    t.GlyphToChar(WORD(g));
    TtfHorzMetric m;
    t.GetHMetric(g, &m);
    t.GetScaledAdvance(g, 12);
    t.GetVerticalGlyph(WORD(g));
    t.GetPostNameIndex(g);
    t.GetPostName(g);
    BYTE* program;
    DWORD length;
    if (t.GetGlyphData(g, &program, &length)) {
      // Components are only read here; the font data belongs to the copy.
      CGlyphList list(program, length);
      // The empty body is intended: walking the component list is the test, and a zero from First
      // or Next ends it.
      for (WORD c = list.First(); c; c = list.Next()) {
      }
    }
  }
  t.AreCharsSameGlyph('A', 'B');
  t.AreCharsSameGlyph(0xE4, 'a');
  t.FindCmapConflict();
  t.GetSpaceGlyph();
  t.MapGlyphToUnicode(0x8140);
  WORD first, last;
  t.GetCharRange(&first, &last);
  t.IsBold();
  t.IsItalic();
  char name[64];
  t.GetFamilyName(name, sizeof name);
  t.GetFaceName(name, sizeof name);
  // A name record's length is a 16-bit value, at most 65535, so these 65538 bytes hold the longest
  // one with three to spare. Being static, the buffer stays off the stack and is shared by all
  // calls.
  static BYTE record[0x10002];
  t.FindNameRecord(3, 1, 0x409, 1, record);
  std::vector<WORD> codes, ask;
  // Mixes good and impossible requests: every seventh code is 0, i = 8 asks for glyph 0xFFFF, i =
  // 4 for 40004, and i = 5 for the glyph of 'F' plus 2. The shift by i % 3 can yield duplicates
  // and glyphs that do not belong to their code.
  for (unsigned i = 0; i < 40; ++i) {
    codes.push_back(WORD(i % 7 ? 0x41 + i : 0));
    ask.push_back(i % 9 == 8 ? 0xFFFF : WORD(i % 5 == 4 ? 40000 + i : t.LookupGlyph(WORD(0x41 + i)) + i % 3));
  }
  // From here on the font is changed, so the questions about the full font have to come before
  // this call.
  if (t.CreateSubset(codes.data(), ask.data(), int(codes.size()), 0x11)) {
    if (figures) ++figures->subsets;
    for (unsigned c = 0x41; c < 0x70; ++c) t.LookupGlyph(WORD(c));
  }
  TtfFaceName entries[2] = {{1, 0, 0, {'X'}}, {3, 1, 0x409, {'X', 0}}};
  t.SetFamilyName(entries, 2, "X-Bold", 1, 0);
  if (write) {
    BYTE* out;
    DWORD length;
    if (t.GetFontFileData(&out, &length)) {
      CTtf back(out, length);
      int parsed = back.Parse();
      if (figures) ++figures->written, figures->read_back += parsed;
      std::free(out);
    }
  } else {
    DWORD directory, bytes;
    t.ComputeFileSize(&directory, &bytes);
  }
}

// The number of a glyph whose program lies outside the font data it was read from, -1 for none.
int ProgramOutside(CTtf& t, const GuardedCopy& copy) {
  unsigned glyphs = std::min<unsigned>(t.GetNumGlyphs(), 300);
  for (unsigned g = 0; g < glyphs; ++g) {
    BYTE* program;
    DWORD length;
    if (!t.GetGlyphData(g, &program, &length)) continue;
    // The length is compared first, so that size minus length cannot wrap. With a copy of 100
    // bytes and a program of 20, the last start accepted is 80.
    if (!(program >= copy.data() && length <= copy.size() && DWORD(program - copy.data()) <= copy.size() - length))
      return int(g);
  }
  return -1;
}

}  // namespace

Bytes DejaVuSeed() {
  Bytes data = ReadWhole("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
  SeedTtf t(data.data(), DWORD(data.size()));
  if (!t.Parse()) return {};
  std::vector<WORD> codes, glyphs;
  // The space after \x00E4 also ends the escape; without it the 'f' would be read as another hex
  // digit.
  const wchar_t* text = L"AB\x01D5\x0149\x00E4 fi";
  for (const wchar_t* p = text; *p; ++p) {
    codes.push_back(*p);
    glyphs.push_back(t.LookupGlyph(*p));
  }
  if (!t.CreateSubset(codes.data(), glyphs.data(), int(codes.size()), 0x11)) return {};
  // RunOne looks for the face "Saat" in collections, so the two names must stay equal. The second
  // entry holds two bytes per character, low byte first.
  TtfFaceName entries[2] = {{1, 0, 0, {'S', 'a', 'a', 't'}}, {3, 1, 0x409, {'S', 0, 'a', 0, 'a', 0, 't', 0}}};
  if (!t.SetFamilyName(entries, 2, nullptr, 1, 0)) return {};
  t.DropUnwantedTables();
  BYTE* out;
  DWORD length;
  if (!t.GetFontFileData(&out, &length)) return {};
  Bytes result(out, out + length);
  std::free(out);
  return result;
}

Bytes MiniSeed() {
  MiniFont f;
  for (int i = 0; i < 10; ++i) f.programs.push_back(i ? SimpleGlyph(3 + i, false) : Bytes());
  f.programs[7] = CompositeGlyph({8, 2, 8});
  f.programs[8] = CompositeGlyph({3, 7});  // refers back to 7: a loop the subsetter must survive
  f.hmetrics = 4;
  Bytes format0(262, 0), format6;
  // Bytes 2 and 3 hold the subtable's length, 0x0106 = 262, and the glyph array starts at byte 6,
  // so 'A' maps to glyph 3.
  format0[2] = 1, format0[3] = 6;
  format0[6 + 0x41] = 3;
  // A trimmed map of 14 bytes, 10 of header and two glyphs of 2 bytes each: 0x30 gives glyph 4 and
  // 0x31 gives glyph 5.
  U16(format6, 6);
  U16(format6, 14);
  U16(format6, 0);
  U16(format6, 0x30);
  U16(format6, 2);
  U16(format6, 4);
  U16(format6, 5);
  // A segment with a glyph list names its glyphs directly, so 0x20 gives 2, 0x21 gives 3 and 0x22
  // gives 0, no glyph. The other kind adds a delta: 1 - 0x41 turns 0x41 into glyph 1 and 0x48 into
  // glyph 8.
  f.cmap = Cmap({{{0, 3}, Format4({{0x20, 0x22, 0, {2, 3, 0}}, {0x41, 0x48, 1 - 0x41, {}}})},
                 {{1, 0}, format0},
                 {{1, 1}, format6},
                 {{3, 1}, Format4({{0x20, 0x22, 0, {2, 3, 0}}, {0x41, 0x48, 1 - 0x41, {}}, {0xF041, 0xF042, 0, {5, 6}}})}});
  f.name = Name({{1, 0, 0, 1, L"Mini"}, {3, 1, 0x409, 1, L"Mini"}, {3, 1, 0x409, 6, L"Mini-Regular"},
                 {3, 1, 0x407, 4, L"Mini Normal"}});
  Bytes post;
  U32(post, 0x00020000);
  for (int i = 0; i < 7; ++i) U32(post, 0);
  U16(post, 10);
  // One name index per glyph. From 258 on they count into the strings that follow, so glyphs 2 and
  // 8 share "eins", while glyph 4 is "zwei" and glyph 5 "drei".
  for (unsigned i : {0u, 1u, 258u, 36u, 259u, 260u, 3u, 4u, 258u, 5u}) U16(post, i);
  for (const char* s : {"eins", "zwei", "drei"}) {
    post.push_back(BYTE(std::strlen(s)));
    post.insert(post.end(), s, s + std::strlen(s));
  }
  f.post = post;
  Bytes os2;
  U16(os2, 1);
  // Weight 700; Windows ascent and descent (the horizontal header's are zero).
  for (int i = 0; i < 47; ++i) U16(os2, i == 1 ? 700 : i == 36 ? 1640 : i == 37 ? 410 : 0);
  f.extra.push_back({"OS/2", os2});
  Bytes gsub;
  U32(gsub, 0x00010000);
  // Offsets 10, 12 and 26 lead to the script, feature and lookup lists. The script list is empty;
  // the feature list has one record, whose offset 8 below counts from 12 and so gives 20.
  for (unsigned v : {10u, 12u, 26u, 0u, 1u}) U16(gsub, v);
  gsub.insert(gsub.end(), {'v', 'e', 'r', 't'});
  U16(gsub, 8);
  // feature at 20, lookup list at 26, lookup at 30, single substitution 2 -> 9 at 38, coverage at 46
  for (unsigned v : {0u, 1u, 0u, 1u, 4u, 1u, 0u, 1u, 8u, 2u, 8u, 1u, 9u, 1u, 1u, 2u}) U16(gsub, v);
  f.extra.push_back({"GSUB", gsub});
  return f.Build();
}

// Takes a sound single font, because its directory's offsets and lengths are used unchecked. With
// 10 tables the directories start at 20 and 192 and the table data at 364; the second member's
// "name" entry points to a copy of that table behind all the others.
Bytes TwoMemberCollection(const Bytes& font) {
  unsigned n = Get16(font, 4);
  Bytes out = {'t', 't', 'c', 'f'};
  U32(out, 0x00010000);
  U32(out, 2);
  unsigned dir = 12 + 8;
  U32(out, dir);
  U32(out, dir + 12 + 16 * n);
  unsigned data_at = dir + 2 * (12 + 16 * n);
  Bytes tables;
  std::vector<unsigned> offsets;
  for (unsigned t = 0; t < n; ++t) {
    offsets.push_back(data_at + unsigned(tables.size()));
    unsigned o = Get32(font, 12 + 16 * t + 8), l = Get32(font, 12 + 16 * t + 12);
    tables.insert(tables.end(), font.begin() + o, font.begin() + o + l);
    while (tables.size() & 3) tables.push_back(0);
  }
  unsigned renamed = data_at + unsigned(tables.size());
  for (int member = 0; member < 2; ++member) {
    out.insert(out.end(), font.begin(), font.begin() + 12);
    for (unsigned t = 0; t < n; ++t) {
      const BYTE* e = font.data() + 12 + 16 * t;
      out.insert(out.end(), e, e + 8);
      bool own = member == 1 && std::memcmp(e, "name", 4) == 0;
      U32(out, own ? renamed : offsets[t]);
      out.insert(out.end(), e + 12, e + 16);
    }
  }
  out.insert(out.end(), tables.begin(), tables.end());
  for (unsigned t = 0; t < n; ++t)
    if (std::memcmp(font.data() + 12 + 16 * t, "name", 4) == 0) {
      unsigned o = Get32(font, 12 + 16 * t + 8), l = Get32(font, 12 + 16 * t + 12);
      out.insert(out.end(), font.begin() + o, font.begin() + o + l);
    }
  return out;
}

// Expects an undamaged font, whose directory it follows as it stands. Tables shared by two members
// are listed once for each, so their fields are drawn more often.
std::vector<size_t> FieldsOf(const Bytes& font) {
  std::vector<size_t> fields;
  size_t base = 0;
  std::vector<size_t> directories;
  if (std::memcmp(font.data(), "ttcf", 4) == 0) {
    for (unsigned m = 0; m < Get32(font, 8); ++m) directories.push_back(Get32(font, 12 + 4 * m));
    fields.push_back(8);
    fields.push_back(12);
  } else {
    directories.push_back(base);
  }
  for (size_t dir : directories) {
    fields.push_back(dir + 4);
    for (unsigned t = 0; t < Get16(font, dir + 4); ++t) {
      size_t e = dir + 12 + 16 * t;
      fields.push_back(e + 8);
      fields.push_back(e + 12);
      size_t at = Get32(font, e + 8);
      // Takes every second byte offset in the first 48 bytes, whatever the table, so an offset may
      // fall in the middle of a four-byte value.
      for (size_t k = 0; k < 48 && at + k + 4 <= font.size(); k += 2) fields.push_back(at + k);
    }
  }
  return fields;
}

Bytes DamagedFont(const Bytes& font, const std::vector<size_t>& fields, int kind, Lcg& rng) {
  static const unsigned kEdgeValues[] = {0, 1, 2, 0x7FFF, 0x8000, 0xFFFF, 0x10000, 0x7FFFFFFF, 0xFFFFFFFF, 0xFFFFFFF0};
  Bytes m = font;
  if (m.empty()) return m;
  switch (kind) {
    case kFontCut: {
      const unsigned how = rng.Below(3);
      const size_t field = fields.empty() ? 0 : fields[rng.Below(unsigned(fields.size()))];
      const size_t cut = how == 0 ? field : how == 1 ? field + 3 : rng.Below(unsigned(m.size()));
      // At least one byte goes, even when the chosen cut lies at or behind the end.
      m.resize(std::min(cut, m.size() - 1));
      break;
    }
    case kFontBitsFlipped:
      for (unsigned k = 0, n = 1 + rng.Below(4); k < n; ++k) m[rng.Below(unsigned(m.size()))] ^= BYTE(1u << rng.Below(8));
      break;
    default: {
      if (fields.empty()) break;
      size_t at = fields[rng.Below(unsigned(fields.size()))];
      // Two draws in three take an edge value; the rest are below twice the font's size, so about
      // half of those point past its end.
      unsigned value = rng.Below(3) ? kEdgeValues[rng.Below(10)] : rng.Next() % unsigned(2 * font.size());
      if (rng.Below(2) && at + 4 <= m.size()) {
        m[at] = BYTE(value >> 24), m[at + 1] = BYTE(value >> 16), m[at + 2] = BYTE(value >> 8), m[at + 3] = BYTE(value);
      } else if (at + 2 <= m.size()) {
        // Only the low 16 bits are stored here: 0x10000 becomes 0 and 0xFFFFFFF0 becomes 0xFFF0.
        Put16(m, at, value & 0xFFFF);
      }
      break;
    }
  }
  return m;
}

bool RunOne(const Bytes& data, unsigned index, Figures* figures) {
  // Declared first so that it is destroyed last, after the font objects that work on its bytes.
  GuardedCopy copy(data);
  bool write = index % 40 == 0;
  if (figures) ++figures->copies;
  if (IsTtcFile(copy.data(), copy.size())) {
    FindTtcFaceIndex(copy.data(), copy.size(), "Saat");
    CTtc ttc(copy.data(), copy.size());
    if (figures) ++figures->collections, figures->members += ttc.GetMemberCount();
    bool parsed = false;
    // A damaged header may claim many members; four are enough and keep the run short.
    for (int i = 0; i < ttc.GetMemberCount() && i < 4; ++i)
      if (ttc.GetMember(i)->Parse()) {
        parsed = true;
        if (figures) ++figures->members_parsed;
        ttc.GetMember(i)->LookupGlyph('A');
        TtfHorzMetric m;
        ttc.GetMember(i)->GetHMetric(3, &m);
      }
    if (write) {
      File file;
      if (file.Create(nullptr)) {
        ttc.Write(&file);
        file.CloseAndDelete(1);
      }
    }
    return parsed;
  }
  std::unique_ptr<CTtf> t(new SeedTtf(copy.data(), copy.size()));
  if (figures) ++figures->fonts;
  if (!t->Parse()) return false;
  if (figures) {
    ++figures->parsed;
    // Has to come before Exercise, which subsets the font. Glyph 0 is a valid finding, hence the
    // comparison with >= 0.
    if (ProgramOutside(*t, copy) >= 0) ++figures->programs_outside;
  }
  // A copy of the parsed object must answer like it.
  std::unique_ptr<CTtf> twin(new CTtf(*t));
  // The twin is exercised first, while the original is still as it was parsed, and without
  // figures, so that a copy's subset is not counted twice.
  Exercise(*twin, false);
  Exercise(*t, write, figures);
  return true;
}

}  // namespace fonttest
