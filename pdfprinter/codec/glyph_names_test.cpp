/*
 * Checks the glyph-name table as data and through its lookups. One test walks the entries for
 * counts, order and the closing entry, another reads out runs of names that share a code, and the
 * last goes from name to code and back, with null, zero and oversized inputs.
 */
#include "codec/glyph_names.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

namespace {

std::string Lower(const char* s) {
  std::string r(s);
  // tolower is undefined for a negative char, hence the step through unsigned char.
  for (char& c : r) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return r;
}

TEST(GlyphNameTable, HoldsTheSingleCodeNamesInCodeThenCaseInsensitiveOrder) {
  // An assertion, since the lines below index entry 4200 and must not go on with a shorter table.
  ASSERT_EQ(GlyphNameTableCount, 4200);
  EXPECT_EQ(GlyphNameTable[4200].code, 0);
  EXPECT_EQ(GlyphNameTable[4200].name, nullptr);
  int distinct = 0, shared = 0, private_use = 0;
  for (int i = 0; i < GlyphNameTableCount; ++i) {
    const GlyphNameEntry& e = GlyphNameTable[i];
    if (e.code >= 0xE000 && e.code <= 0xF8FF) ++private_use;
    // Counts a code once, at its second entry: a run of three names adds 1, since the third sees
    // its own code two places back.
    if (i > 0 && GlyphNameTable[i - 1].code == e.code && (i < 2 || GlyphNameTable[i - 2].code != e.code)) ++shared;
    EXPECT_FALSE(e.code >= 0x80 && e.code <= 0x9F) << e.name;
    if (i == 0 || GlyphNameTable[i - 1].code != e.code) {
      ++distinct;
      if (i > 0) {
        EXPECT_LT(GlyphNameTable[i - 1].code, e.code);
      }
    } else {
      const std::string a = Lower(GlyphNameTable[i - 1].name), b = Lower(e.name);
      // Names equal but for case fall back to byte order, so Euro comes before euro.
      EXPECT_TRUE(a < b || (a == b && std::string(GlyphNameTable[i - 1].name) < e.name)) << e.name;
    }
  }
  // 4200 entries less 3680 codes leaves 520 further names, spread over the 375 codes counted next.
  EXPECT_EQ(distinct, 3680);
  EXPECT_EQ(shared, 375);  // codes with more than one name
  EXPECT_EQ(private_use, 192);
  EXPECT_STREQ(GlyphNameTable[0].name, "controlSTX");
  EXPECT_EQ(GlyphNameTable[4199].code, 0xFFE6);
  EXPECT_STREQ(GlyphNameTable[4199].name, "wonmonospace");
}

TEST(GlyphNameTable, ListsTheNamesOfOneCodeTogether) {
  struct Case {
    unsigned code;
    std::vector<std::string> names;
  } cases[] = {
      {0x0001, {"controlSTX"}},           {0x0020, {"space", "spacehackarabic"}},
      {0x00A0, {"nbspace", "nonbreakingspace"}}, {0x00AD, {"sfthyphen", "softhyphen"}},
      {0x0401, {"afii10023", "Iocyrillic"}}, {0x2126, {"Ohm", "Omega"}},
      {0x03A9, {"Omegagreek"}},           {0xF6BE, {"dotlessj"}},
      {0xFB01, {"fi"}},                   {0x20AC, {"Euro", "euro"}},
      {0x0410, {"Acyrillic", "afii10017"}},
  };
  for (const Case& c : cases) {
    const GlyphNameEntry* e = FindGlyphEntry(GlyphNameTable, c.code);
    ASSERT_NE(e, nullptr) << std::hex << c.code;
    std::vector<std::string> got;
    // The run ends at the next code, at the latest at the closing 0, as no case asks for code 0.
    for (; e->code == c.code; ++e) got.push_back(e->name);
    EXPECT_EQ(got, c.names) << std::hex << c.code;
  }
}

TEST(GlyphNameTable, LooksUpInBothDirections) {
  EXPECT_EQ(UnicodeFromGlyphName("Omega"), 0x2126);
  EXPECT_EQ(UnicodeFromGlyphName("Omegagreek"), 0x03A9);
  EXPECT_EQ(UnicodeFromGlyphName("omega"), 0x03C9);
  EXPECT_EQ(UnicodeFromGlyphName("uni0041"), 0);  // names are not derived by rule
  EXPECT_EQ(UnicodeFromGlyphName(nullptr), 0);
  EXPECT_STREQ(GlyphNameFromUnicode(0x0041), "A");
  EXPECT_STREQ(GlyphNameFromUnicode(0x0020), "space");
  EXPECT_EQ(GlyphNameFromUnicode(0xE000), nullptr);
  EXPECT_EQ(FindGlyphEntry(GlyphNameTable, 0), nullptr);
  EXPECT_EQ(FindGlyphEntry(GlyphNameTable, 0x10000), nullptr);  // only the low 16 bits count
  EXPECT_EQ(FindGlyphEntry(GlyphNameTable, 0x10020), FindGlyphEntry(GlyphNameTable, 0x20));
}

}  // namespace
