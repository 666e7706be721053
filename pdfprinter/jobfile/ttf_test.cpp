// Font programs: parsing real fonts against what fontTools reads from them, the rules of mapping,
// metrics and names on small hand-made fonts, subsets, new names, writing, and collections.
// Subsets and collections are left in the build folder with a list of what was asked, for the
// fontTools check that runs after this test.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "common/file.h"
#include "common/globals.h"
#include "jobfile/ttc.h"
#include "jobfile/ttf.h"
#include "jobfile/ttf_damage.h"
#include "jobfile/ttf_test_support.h"
#include "tests/temp_folder.h"

using namespace fonttest;

namespace {

const std::string kFixtures = QF_FONT_FIXTURES;  // made by make_font_fixtures.py
const std::string kOut = QF_FONT_OUT;            // read by check_font_output.py
const std::string kDejaVu = "/usr/share/fonts/truetype/dejavu/";
const std::string kLiberation = "/usr/share/fonts/truetype/liberation/";

// The tables the PDF font code keeps.
class PdfLikeTtf : public CTtf {
 public:
  using CTtf::CTtf;
  ~PdfLikeTtf() override;
  // The thirteen listed tables are wanted whatever before_fetch is. OS/2 and GSUB count only while
  // before_fetch is nonzero, and any other tag, GPOS for one, gets 0. Tags are four characters
  // long, so "CFF " and "cvt " need their trailing space.
  int IsTableWanted(const CTtfTable* entry, DWORD before_fetch) override {
    static const char* kKept[] = {"CFF ", "cmap", "cvt ", "fpgm", "glyf", "head", "hhea",
                                  "hmtx", "loca", "maxp", "name", "post", "prep"};
    for (const char* tag : kKept)
      if (entry->Is(tag)) return 1;
    return before_fetch && (entry->Is("OS/2") || entry->Is("GSUB"));
  }
};
PdfLikeTtf::~PdfLikeTtf() = default;

// A parsed font over its own copy of a file's bytes.
struct LoadedFont {
  // Declared before ttf on purpose of order: the bytes are read before the constructor body takes
  // their address, and they are destroyed after the CTtf built over them.
  Bytes data;
  std::unique_ptr<CTtf> ttf;
  // Only builds the object. Parse is left to each test, so that a test can assert its result.
  explicit LoadedFont(const std::string& path, bool pdf_like = false) : data(ReadWhole(path)) {
    if (pdf_like) ttf.reset(new PdfLikeTtf(data.data(), DWORD(data.size())));
    else ttf.reset(new CTtf(data.data(), DWORD(data.size())));
  }
};

// Walks the string as unsigned char, so a byte above 0x7F is not sign-extended: 0xE9 comes out as
// "e9", not as "ffffffe9" cut to fit. The buffer holds two digits and the closing null.
std::string Hex(const std::string& s) {
  std::string out;
  char two[3];
  for (unsigned char c : s) {
    std::snprintf(two, sizeof two, "%02x", c);
    out += two;
  }
  return out;
}

// Adds one line of tab-separated fields. The stream is a temporary that closes at the end of the
// statement, so the line is on disk even if a later test stops the process. CreateDirectoryA fails
// where the folder exists, and that result is ignored.
void AppendManifest(const std::string& line) {
  CreateDirectoryA(kOut.c_str(), nullptr);
  std::ofstream(kOut + "/manifest.txt", std::ios::app) << line << "\n";
}

class FontOutput : public ::testing::Environment {
 public:
  // Runs once, before the first test. The manifest is emptied here because AppendManifest only
  // appends; lines of an earlier run would otherwise stay. The title has to be set before
  // SetFamilyName runs: the unique name it writes (name ID 3) begins with it, as in "Quillforge 2:
  // Neu".
  void SetUp() override {
    test::fresh_folder(kOut);
    std::ofstream(kOut + "/manifest.txt", std::ios::trunc);
    lstrcpyA(CommonGlobals.AppTitleFull, "Quillforge 2");
  }
};
// Registered while the program's statics are set up, before the tests start. GoogleTest takes
// ownership of the object, so nothing here deletes it.
const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new FontOutput);

// Each line of the facts starts with a letter for its kind. An F line loads and parses a font, and
// the N, C and M lines after it are checked against that font, so an F line has to come before any
// of them; until then font is null.
TEST(TtfParse, RealFontsAgreeWithFontTools) {
  std::ifstream facts(kFixtures + "/facts.txt");
  ASSERT_TRUE(facts) << kFixtures;
  std::unique_ptr<LoadedFont> font;
  std::string line;
  int fonts = 0;
  while (std::getline(facts, line)) {
    std::istringstream in(line);
    std::string kind;
    in >> kind;
    if (kind == "F") {
      std::string path;
      unsigned glyphs, upem, bold, italic, hmetrics;
      in >> path >> glyphs >> upem >> bold >> italic >> hmetrics;
      font.reset(new LoadedFont(path));
      SCOPED_TRACE(path);
      ASSERT_FALSE(font->data.empty());
      ASSERT_EQ(font->ttf->Parse(), 1);
      EXPECT_EQ(font->ttf->GetNumGlyphs(), glyphs);
      EXPECT_EQ(font->ttf->GetUnitsPerEm(), upem);
      EXPECT_EQ(font->ttf->IsBold(), int(bold));
      EXPECT_EQ(font->ttf->IsItalic(), int(italic));
      ++fonts;
    } else if (kind == "N") {
      // The family name is in hex because >> stops at white space and a name such as "DejaVu Sans"
      // has a space in it. PostScript names have none and can stand as they are.
      std::string family_hex, ps;
      in >> family_hex >> ps;
      char family[128];
      int replaced = -1;
      font->ttf->GetFamilyName(family, sizeof family, &replaced);
      EXPECT_EQ(Hex(family), family_hex);
      EXPECT_EQ(replaced, 0);
      EXPECT_EQ(font->ttf->GetFaceNameString(), ps);
    } else if (kind == "C") {
      unsigned c, g;
      in >> c >> g;
      EXPECT_EQ(font->ttf->LookupGlyph(WORD(c)), g) << "U+" << std::hex << c;
      // Several characters may share one glyph, so GlyphToChar may answer with another character
      // than c. The test therefore maps its answer forward again and compares glyphs, not
      // characters. Glyph 0 is left out, as it stands for no character.
      if (g) {
        EXPECT_EQ(font->ttf->LookupGlyph(font->ttf->GlyphToChar(WORD(g))), g) << "glyph " << g;
      }
    } else if (kind == "M") {
      unsigned g, advance, length;
      int lsb;
      in >> g >> advance >> lsb >> length;
      TtfHorzMetric m;
      EXPECT_EQ(font->ttf->GetHMetric(g, &m), 1);
      EXPECT_EQ(m.advanceWidth, advance) << "glyph " << g;
      EXPECT_EQ(m.lsb, lsb) << "glyph " << g;
      BYTE* program;
      DWORD got;
      EXPECT_EQ(font->ttf->GetGlyphData(g, &program, &got), length) << "glyph " << g;
    }
  }
  // Without this count an empty or shortened list of facts would pass, since the loop would simply
  // check less.
  EXPECT_EQ(fonts, 7);
}

// Reads one font twice, from its file and through a device context, and compares the answers. GDI
// may select a substitute when the asked face is not there, so the glyph count and a Cyrillic
// lookup also show that the right font was selected.
TEST(TtfParse, DeviceContextCopyAndNameOnly) {
  const std::string path = kDejaVu + "DejaVuSansMono.ttf";
  // FR_PRIVATE makes the font available to this process only. The call at the end that removes it
  // must pass the same path and the same flag.
  ASSERT_GT(AddFontResourceExA(path.c_str(), FR_PRIVATE, nullptr), 0);
  HDC dc = CreateCompatibleDC(nullptr);
  HFONT font = CreateFontA(-40, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "DejaVu Sans Mono");
  HGDIOBJ old = SelectObject(dc, font);
  LoadedFont file(path);
  ASSERT_EQ(file.ttf->Parse(), 1);
  {
    CTtf from_dc(dc);
    ASSERT_EQ(from_dc.Parse(), 1);
    EXPECT_EQ(from_dc.GetNumGlyphs(), file.ttf->GetNumGlyphs());
    EXPECT_EQ(from_dc.LookupGlyph(0x416), file.ttf->LookupGlyph(0x416));
    // A deep copy answers alike, also after the source is gone.
    std::unique_ptr<CTtf> copy(new CTtf(from_dc));
    // Empties the source before the copy is asked anything. A copy that still pointed at the
    // source's tables would fail in the lines below.
    from_dc.Free();
    TtfHorzMetric m1, m2;
    ASSERT_EQ(copy->GetHMetric(500, &m1), 1);
    file.ttf->GetHMetric(500, &m2);
    EXPECT_EQ(m1.advanceWidth, m2.advanceWidth);
    EXPECT_EQ(m1.lsb, m2.lsb);
  }
  CTtfNameOnly names(dc);
  ASSERT_EQ(names.Parse(), 1);
  int with_data = 0;
  // Counts the tables that have data. The name-only reader still lists tables of the directory,
  // but just one of them, "name", may have been fetched.
  for (CTtfTable* t = names.FirstTable(); t; t = names.NextTable()) with_data += t->data != nullptr;
  EXPECT_EQ(with_data, 1);
  ASSERT_NE(names.FindTable("name"), nullptr);
  char family[64];
  names.GetFamilyName(family, sizeof family);
  EXPECT_STREQ(family, "DejaVu Sans Mono");
  // GDI objects go in this order: the old font is selected back first, because a font still
  // selected into a device context must not be deleted.
  SelectObject(dc, old);
  DeleteObject(font);
  DeleteDC(dc);
  RemoveFontResourceExA(path.c_str(), FR_PRIVATE, nullptr);
}

// The hand-made fonts below each show one rule.
MiniFont Glyphs(int n) {
  // Glyph 0 gets an empty program and the others a simple one, with 4 + i % 3 as its size
  // argument: 5 for glyph 1, 6 for glyph 2, 4 for glyph 3. Neighbours thus differ, and a mix-up
  // between them shows.
  MiniFont f;
  for (int i = 0; i < n; ++i) f.programs.push_back(i ? SimpleGlyph(4 + i % 3, false) : Bytes());
  return f;
}

// Returns a new object that the caller owns. It reads through a non-const pointer, since parsing
// may rewrite the bytes, so callers hold them in a local variable declared before the result. A
// failed Parse is only an EXPECT here: ASSERT needs a function that returns void.
CTtf* Parsed(const Bytes& data) {
  auto* t = new CTtf(const_cast<BYTE*>(data.data()), DWORD(data.size()));
  EXPECT_EQ(t->Parse(), 1);
  return t;
}

TEST(TtfParse, Signatures) {
  QuietBoxes boxes;
  Bytes ttc = ReadWhole(kFixtures + "/shared.ttc");
  CTtf collection(ttc.data(), DWORD(ttc.size()));
  // A collection holds several fonts, so Parse turns it down when it is given as a single one;
  // CTtc is the way in.
  EXPECT_EQ(collection.Parse(), 0);
  // The signature spells "OTTO", which marks a font with CFF outlines. The short maxp of version
  // 0.5 holds just the version and the glyph count, here 9.
  Bytes cff = BuildSfnt({{"CFF ", Bytes(40, 7)}, {"maxp", Bytes{0, 0, 0x50, 0, 0, 9}}}, 0x4F54544F);
  std::unique_ptr<CTtf> otto(Parsed(cff));
  DWORD length = 0;
  EXPECT_NE(otto->GetCffData(&length), nullptr);
  EXPECT_EQ(length, 40u);
  EXPECT_EQ(otto->IsCff(), 1);
  // Glyph 3 is within the font's nine glyphs, but its outline lies in the CFF table; with no glyf
  // table the length is 0.
  EXPECT_EQ(otto->GetGlyphData(3, nullptr, &length), 0u);
  // A font without a single table still parses. Every question below must then be answered with 0
  // and not read from a table that is not there.
  Bytes empty = BuildSfnt({});
  std::unique_ptr<CTtf> none(Parsed(empty));
  char name[16];
  EXPECT_EQ(none->GetFamilyName(name, sizeof name), 0);
  EXPECT_EQ(none->LookupGlyph('A'), 0);
  EXPECT_EQ(none->GetUnitsPerEm(), 0);
  // Covers all of the above: neither the refused collection nor the font without tables may raise
  // a message box.
  EXPECT_TRUE(boxes.calls.empty());
}

TEST(TtfMap, CmapChoiceAndFormat4Rules) {
  // Each subtable sends 'A' to a different glyph (5, 7 or 9), so the glyph found tells which one
  // was chosen. A segment's delta is added to the code: 0x41 + (7 - 0x41) = 7. Where a glyph array
  // is given, the delta is added to the array's entry instead.
  MiniFont f = Glyphs(12);
  Bytes platform0 = Format4({{0x41, 0x41, 5 - 0x41, {}}});
  Bytes windows = Format4({{0x41, 0x43, 7 - 0x41, {}},                  // A B C -> 7 8 9
                           {0x50, 0x52, 3, {10, 0, 11}},               // entry 0 stays 0 despite idDelta
                           {0x60, 0x60, 0, {4}}});
  Bytes other = Format4({{0x41, 0x41, 9 - 0x41, {}}});
  // (0,3) and (3,1) share one subtable in the second font, which must be converted once.
  struct Case {
    const char* what;
    Bytes cmap;
    unsigned a_glyph;
    unsigned encoding;
  } cases[] = {
      {"(3,1) after platform 0", Cmap({{{0, 3}, platform0}, {{3, 1}, windows}, {{3, 0}, other}}), 7, 1},
      {"first of two (3,x)", Cmap({{{3, 0}, other}, {{3, 1}, windows}}), 9, 0},
      {"one subtable for two records", Cmap({{{0, 3}, windows}, {{3, 1}, windows}}), 7, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    f.cmap = c.cmap;
    Bytes data = f.Build();
    std::unique_ptr<CTtf> t(Parsed(data));
    EXPECT_EQ(t->LookupGlyph(0x41), c.a_glyph);
    EXPECT_EQ(t->GetCmapFormat4().encodingID, c.encoding);
    // Only the subtable called windows has the further segments that the checks below ask about;
    // the one chosen in the second case maps nothing but 'A'.
    if (c.a_glyph != 7) continue;
    EXPECT_EQ(t->LookupGlyph(0x43), 9);
    EXPECT_EQ(t->LookupGlyph(0x50), 13);   // 10 + 3
    EXPECT_EQ(t->LookupGlyph(0x51), 0);
    EXPECT_EQ(t->LookupGlyph(0x52), 14);
    EXPECT_EQ(t->LookupGlyph(0x48), 0);    // between two segments
    // Format 4 ends with a segment for 0xFFFF. That closing entry must not be taken for a real
    // mapping.
    EXPECT_EQ(t->LookupGlyph(0xFFFF), 0);
    EXPECT_EQ(t->GlyphToChar(8), 0x42);
    EXPECT_EQ(t->GlyphToChar(13), 0x50);
    EXPECT_EQ(t->GlyphToChar(4), 0x60);
    // Glyph 0 means "no glyph", so it has no character, although many codes lead to it.
    EXPECT_EQ(t->GlyphToChar(0), 0);
  }
}

TEST(TtfMap, MacRomanFormat0) {
  // Fifty glyphs, so that the numbers 36 and 42 used below exist in the font.
  MiniFont f = Glyphs(50);
  Bytes format0;
  U16(format0, 0);
  // The length covers the whole subtable: three 16-bit fields, 6 bytes, and one glyph byte for
  // each of 256 codes. That is why code c lies at offset 6 + c below.
  U16(format0, 262);
  U16(format0, 0);
  for (int i = 0; i < 256; ++i) format0.push_back(0);
  format0[6 + 0x8E] = 42;  // é in Mac OS Roman
  format0[6 + 0x41] = 36;
  f.cmap = Cmap({{{1, 0}, format0}});
  Bytes data = f.Build();
  std::unique_ptr<CTtf> t(Parsed(data));
  // Callers ask in Unicode while the subtable is indexed by Mac OS Roman, so U+00E9 has to be
  // turned into 0x8E before the lookup, and back again in GlyphToChar. For ASCII such as 0x41 both
  // codes are the same.
  EXPECT_EQ(t->LookupGlyph(0xE9), 42);
  EXPECT_EQ(t->LookupGlyph(0x41), 36);
  EXPECT_EQ(t->LookupGlyph(0x7F), 0);
  EXPECT_EQ(t->GlyphToChar(42), 0xE9);
  EXPECT_EQ(t->GetSymbolKind(), 0);
}

TEST(TtfMap, MetricsNamesAndVerticalForms) {
  MiniFont f = Glyphs(6);
  // Pairs of advance and left side bearing. The zero advances of glyphs 3 to 5 are not used: with
  // hmetrics at 3, those glyphs share glyph 2's advance of 700.
  f.metrics = {{0, 0}, {1229, 11}, {700, -5}, {0, 33}, {0, -44}, {0, 55}};
  f.hmetrics = 3;  // glyphs 3-5 keep the last advance and their own bearings
  f.cmap = Cmap({{{3, 1}, Format4({{0x20, 0x20, 2 - 0x20, {}}})}});
  // Fields are platform, encoding, language, name ID and text. English (0x409) stands behind the
  // Mac and the Dutch record, so a reader that took the first match would fail.
  f.name = Name({{1, 0, 0, 1, L"Platt"},
                 {3, 1, 0x413, 1, L"Nederlands"},
                 {3, 1, 0x409, 1, L"English"},
                 {3, 1, 0x407, 6, L"PsName"}});
  // GSUB: two "vert" features (two scripts) that both name lookup 0: 2 -> 5, 3 -> 4.
  Bytes gsub;
  // The header is 10 bytes long and the offsets in it count from the table's start. Further down
  // each structure counts from its own start, so an inserted field shifts the numbers after it.
  U32(gsub, 0x00010000);
  U16(gsub, 10);  // ScriptList (empty)
  U16(gsub, 12);  // FeatureList
  U16(gsub, 34);  // LookupList
  U16(gsub, 0);
  U16(gsub, 2);   // FeatureList at 12: two records
  for (int i = 0; i < 2; ++i) {
    gsub.insert(gsub.end(), {'v', 'e', 'r', 't'});
    // Both feature records carry the offset 14, counted from the FeatureList, and so share the one
    // Feature at 26. Two records of 6 bytes after the 2-byte count end just there.
    U16(gsub, 14);
  }
  U16(gsub, 0);  // Feature at 12 + 14 = 26: params, one lookup index 0
  U16(gsub, 1);
  U16(gsub, 0);
  while (gsub.size() < 34) gsub.push_back(0);
  U16(gsub, 1);  // LookupList at 34: one lookup at +4
  U16(gsub, 4);
  U16(gsub, 1);  // Lookup at 38: type 1, flag 0, one subtable at +8
  U16(gsub, 0);
  U16(gsub, 1);
  U16(gsub, 8);
  U16(gsub, 2);  // SingleSubst format 2 at 46: coverage at +10, two glyphs
  U16(gsub, 10);
  U16(gsub, 2);
  // Substitutes stand in the order of the coverage table below, which lists glyphs 2 and 3: the
  // first, 5, replaces 2 and the second, 4, replaces 3.
  U16(gsub, 5);
  U16(gsub, 4);
  U16(gsub, 1);  // Coverage format 1 at 56
  U16(gsub, 2);
  U16(gsub, 2);
  U16(gsub, 3);
  f.extra.push_back({"GSUB", gsub});
  Bytes data = f.Build();
  std::unique_ptr<CTtf> t(Parsed(data));
  TtfHorzMetric m;
  struct {
    unsigned glyph, advance;
    int lsb, ok;
  } metrics[] = {{1, 1229, 11, 1}, {2, 700, -5, 1}, {4, 700, -44, 1}, {5, 700, 55, 1}, {6, 0, 0, 0}};
  // The same m serves every row, so it still holds glyph 5's numbers when glyph 6, which the font
  // lacks, is asked for. The zeros expected there show that a failed call clears the metric as
  // well as returning 0.
  for (const auto& c : metrics) {
    EXPECT_EQ(t->GetHMetric(c.glyph, &m), c.ok) << c.glyph;
    EXPECT_EQ(m.advanceWidth, c.advance) << c.glyph;
    EXPECT_EQ(m.lsb, c.lsb) << c.glyph;
  }
  EXPECT_EQ(t->GetScaledAdvance(1, 12), 7);  // (14748 + 1024) / 2048
  EXPECT_EQ(t->GetScaledAdvance(0, 12), 0);
  char name[32];
  t->GetFamilyName(name, sizeof name);
  EXPECT_STREQ(name, "English");
  EXPECT_STREQ(t->GetFaceNameString().c_str(), "PsName");
  // Pairs are counted for each feature that names the lookup and are not merged: two features with
  // two pairs each make 4.
  EXPECT_EQ(t->GetVerticalPairCount(), 4);
  EXPECT_EQ(t->GetVerticalGlyph(2), 5);
  EXPECT_EQ(t->GetVerticalGlyph(3), 4);
  // A glyph without a vertical form comes back unchanged, so a caller can use the result without a
  // test.
  EXPECT_EQ(t->GetVerticalGlyph(1), 1);
  // Glyph 2 (the space) has a program, so it is not a blank space.
  EXPECT_EQ(t->GetSpaceGlyph(), 0);

  // With no English record the two getters part: the 8-bit name comes from the Mac record, the
  // UTF-16 name from the Windows one in German.
  f.name = Name({{1, 0, 0, 1, L"Platt"}, {3, 1, 0x407, 1, L"Deutsch"}});
  Bytes german = f.Build();
  std::unique_ptr<CTtf> g(Parsed(german));
  g->GetFamilyName(name, sizeof name);
  EXPECT_STREQ(name, "Platt");
  EXPECT_EQ(std::wstring(g->GetFamilyNameW()), L"Deutsch");
}

// Three fonts whose family name may not fit the 8-bit code page: one labelled English, one
// labelled Japanese with a PostScript name to fall back on, and one Japanese without it. The flag
// replaced reports whether the PostScript name took the family name's place.
TEST(TtfMap, FamilyNameOutsideTheCodePage) {
  MiniFont f = Glyphs(2);
  f.cmap = Cmap({{{3, 1}, Format4({})}});
  f.name = Name({{3, 1, 0x409, 1, L"\x65E5\x672C"}, {3, 1, 0x409, 6, L"Nihon-Regular"}});
  Bytes data = f.Build();
  std::unique_ptr<CTtf> t(Parsed(data));
  char name[32];
  int replaced = 0;
  t->GetFamilyName(name, sizeof name, &replaced);
  // The 8-bit name was converted with substitutes; only the UTF-16 one decides here.
  EXPECT_EQ(std::wstring(t->GetFamilyNameW()), L"\x65E5\x672C");
  f.name = Name({{3, 1, 0x411, 1, L"\x65E5\x672C"}, {3, 1, 0x409, 6, L"Nihon-Regular"}});
  Bytes japanese = f.Build();
  std::unique_ptr<CTtf> j(Parsed(japanese));
  j->GetFamilyName(name, sizeof name, &replaced);
  EXPECT_STREQ(name, "Nihon-Regular");
  EXPECT_EQ(replaced, 1);
  f.name = Name({{3, 1, 0x411, 1, L"\x65E5\x672C"}});
  Bytes no_ps = f.Build();
  std::unique_ptr<CTtf> k(Parsed(no_ps));
  k->GetFamilyName(name, sizeof name, &replaced);
  // The flag was 1 after the font before, so a 0 here shows that the call writes it in either
  // case. With no PostScript name nothing can be put in place, yet the name must not be empty.
  EXPECT_EQ(replaced, 0);
  EXPECT_NE(name[0], 0);
}

TEST(CGlyphList, ComponentsAndRemap) {
  Bytes program = CompositeGlyph({7, 9, 7});
  CGlyphList list(program.data(), DWORD(program.size()));
  EXPECT_EQ(list.GetReferenceCount(), 3);
  // Glyph 7 is used twice but counts once here, while the reference count includes the repeat.
  EXPECT_EQ(list.GetGlyphCount(), 2);
  EXPECT_EQ(list.First(), 7);
  EXPECT_EQ(list.Next(), 9);
  // Glyph 0 marks the end of the walk.
  EXPECT_EQ(list.Next(), 0);
  // Parallel arrays: old_glyphs[i] becomes new_glyphs[i], so 9 turns into 3 and 7 into 2. They are
  // given out of order here.
  const WORD old_glyphs[] = {9, 7}, new_glyphs[] = {3, 2};
  list.RemapComponents(old_glyphs, new_glyphs, 2);
  // The new numbers are written into the program itself. A glyph header takes 10 bytes and each
  // component here 8, flags first and then the glyph number, which puts the numbers at 12, 20 and
  // 28. Both uses of glyph 7 must change.
  EXPECT_EQ(Get16(program, 12), 2u);
  EXPECT_EQ(Get16(program, 20), 3u);
  EXPECT_EQ(Get16(program, 28), 2u);
  Bytes simple = SimpleGlyph(4, false);
  CGlyphList none(simple.data(), DWORD(simple.size()));
  EXPECT_EQ(none.GetReferenceCount(), 0);
}

// Positions 0..n-1 stand for codes 32..; glyphs[] names source glyphs, 0xFFFF empty positions.
struct SubsetAsk {
  std::vector<WORD> codes, glyphs;
  // Grows both arrays together, so they stay equally long. Skipped positions get code 0 and glyph
  // 0xFFFF: after Put(33, 'A', a) on an empty object there are 34 entries, of which 0 to 32 are
  // empty.
  void Put(unsigned position, unsigned code, unsigned glyph) {
    if (codes.size() <= position) {
      codes.resize(position + 1, 0);
      glyphs.resize(position + 1, 0xFFFF);
    }
    codes[position] = WORD(code);
    glyphs[position] = WORD(glyph);
  }
};

// Follows a small subset through each table it rewrites. In the new font the numbers 0 and 1 are
// taken by empty glyphs, so the first glyph asked for becomes 2 and the next 3.
TEST(TtfSubset, TwoLetters) {
  LoadedFont font(kLiberation + "LiberationSans-Regular.ttf");
  ASSERT_EQ(font.ttf->Parse(), 1);
  WORD a = font.ttf->LookupGlyph('A'), b = font.ttf->LookupGlyph('B');
  // Lengths and metrics have to be read now, since CreateSubset replaces the tables of this same
  // object and the old glyph numbers mean nothing afterwards.
  DWORD la, lb;
  font.ttf->GetGlyphData(a, nullptr, &la);
  font.ttf->GetGlyphData(b, nullptr, &lb);
  TtfHorzMetric ma;
  font.ttf->GetHMetric(a, &ma);
  SubsetAsk ask;
  ask.Put(33, 'A', a);
  ask.Put(34, 'B', b);
  ASSERT_EQ(font.ttf->CreateSubset(ask.codes.data(), ask.glyphs.data(), int(ask.codes.size()), 0x11), 1);
  // The glyph array is input and output: each source glyph is overwritten with its new number, and
  // an empty position (0xFFFF) becomes 0.
  EXPECT_EQ(ask.glyphs[33], 2);
  EXPECT_EQ(ask.glyphs[34], 3);
  EXPECT_EQ(ask.glyphs[0], 0);
  CTtf& t = *font.ttf;
  EXPECT_EQ(t.GetNumGlyphs(), 4);
  EXPECT_EQ(t.GetHead()->indexToLocFormat, 0);
  CTtfTable* loca = t.FindTable("loca");
  // Four glyphs need five offsets, as the last one marks the end of the last program; in the short
  // format that makes 5 * 2 = 10 bytes.
  ASSERT_EQ(loca->length, 10u);
  const Bytes entries(loca->data, loca->data + loca->length);  // file order
  EXPECT_EQ(Get16(entries, 0), 0u);
  // This is where glyph 2 starts. Being 0, it shows that glyphs 0 and 1 take no space. Short
  // offsets are stored halved, hence the divisions by 2 below.
  EXPECT_EQ(Get16(entries, 4), 0u);
  EXPECT_EQ(Get16(entries, 6), la / 2);
  EXPECT_EQ(Get16(entries, 8), (la + lb) / 2);
  TtfHorzMetric m;
  t.GetHMetric(1, &m);
  EXPECT_EQ(m.advanceWidth, 0);
  t.GetHMetric(2, &m);
  EXPECT_EQ(m.advanceWidth, ma.advanceWidth);
  EXPECT_EQ(m.lsb, ma.lsb);
  const CmapFormat4Info& f4 = t.GetCmapFormat4();
  // One segment for the neighbours A and B, and the closing one for 0xFFFF.
  ASSERT_EQ(f4.segCount, 2);
  EXPECT_EQ(t.LookupGlyph('A'), 2);
  EXPECT_EQ(t.LookupGlyph('B'), 3);
  EXPECT_EQ(t.LookupGlyph('C'), 0);
  EXPECT_EQ(t.GetCmapFormat0()[6 + 'B'], 3);
}

// Codes up to four apart share a segment. 0x41 and 0x45 give one segment plus the closing one, 2
// in all; 0x41 and 0x46 are five apart and give 3.
TEST(TtfSubset, SegmentsJoinWithinFourCodes) {
  struct {
    unsigned second;
    int segments;
  } cases[] = {{0x45, 2}, {0x46, 3}};
  for (const auto& c : cases) {
    LoadedFont font(kDejaVu + "DejaVuSans.ttf");
    ASSERT_EQ(font.ttf->Parse(), 1);
    SubsetAsk ask;
    ask.Put(0, 0x41, font.ttf->LookupGlyph(0x41));
    ask.Put(1, c.second, font.ttf->LookupGlyph(WORD(c.second)));
    ASSERT_EQ(font.ttf->CreateSubset(ask.codes.data(), ask.glyphs.data(), 2, 0x10), 1);
    EXPECT_EQ(font.ttf->GetCmapFormat4().segCount, c.segments) << std::hex << c.second;
    EXPECT_EQ(font.ttf->LookupGlyph(WORD(c.second)), 3);
    // In the first case 0x43 lies inside the joined segment, so the codes in the gap must be
    // filled with glyph 0.
    EXPECT_EQ(font.ttf->LookupGlyph(0x43), 0);
  }
}

TEST(TtfSubset, OddProgramsComponentsAndNames) {
  MiniFont f = Glyphs(8);
  // Short offsets are halved and can reach even positions only, which a program of odd length
  // would break.
  f.long_loca = true;  // an odd program needs long offsets in the source too
  f.programs[3] = SimpleGlyph(5, true);
  f.programs[5] = CompositeGlyph({6, 3});   // a composite of a composite and a simple glyph
  f.programs[6] = CompositeGlyph({2, 7});
  f.metrics.assign(8, {600, 0});
  // Glyph 7 alone has these metrics, so it can be recognised later whatever new number it gets.
  f.metrics[7] = {650, 17};
  f.cmap = Cmap({{{3, 1}, Format4({{0x41, 0x48, 1 - 0x41, {}}})}});
  // post 2.0: glyph 5 has a custom name, glyph 3 the standard name 36 ("A").
  Bytes post;
  // Version 2.0: a header of 32 bytes, the glyph count, then one name index per glyph. An index
  // below 258 means a standard Macintosh name; from 258 on it counts the font's own strings, so
  // 300 is string 42. Each string is stored behind its length byte.
  U32(post, 0x00020000);
  for (int i = 0; i < 7; ++i) U32(post, 0);
  U16(post, 8);
  const unsigned indices[] = {0, 0, 3, 36, 0, 300, 259, 258};
  for (unsigned i : indices) U16(post, i);
  // names 258..300: only 258, 259 and 300 matter; the rest are one-letter fillers
  for (int k = 0; k <= 42; ++k) {
    std::string s = k == 0 ? "zero" : k == 1 ? "one" : k == 42 ? "fortytwo" : "x";
    post.push_back(BYTE(s.size()));
    post.insert(post.end(), s.begin(), s.end());
  }
  f.post = post;
  Bytes data = f.Build();
  // Taken before Parse, which may rewrite the bytes, so the comparison at the end has the original
  // to go by.
  const Bytes pristine = data;
  std::unique_ptr<CTtf> t(Parsed(data));
  SubsetAsk ask;
  ask.Put(0, 0x41, 3);
  ask.Put(1, 0x42, 5);
  ASSERT_EQ(t->CreateSubset(ask.codes.data(), ask.glyphs.data(), 2, 0x11), 1);
  // 3 -> 2, 5 -> 3, then the components 6 -> 4 and 7 and 2 found through it.
  EXPECT_EQ(t->GetNumGlyphs(), 2 + 5);
  // Glyph 3's odd length is kept, which rules out short offsets.
  EXPECT_EQ(t->GetHead()->indexToLocFormat, 1);
  BYTE* program;
  DWORD length;
  ASSERT_EQ(t->GetGlyphData(3, &program, &length), f.programs[5].size());
  Bytes copy(program, program + length);
  EXPECT_EQ(Get16(copy, 12), 4u);  // glyph 6 is the third kept glyph
  EXPECT_EQ(Get16(copy, 20), 2u);  // glyph 3
  ASSERT_GT(t->GetGlyphData(4, &program, &length), 0u);
  Bytes inner(program, program + length);
  unsigned g2 = Get16(inner, 12), g7 = Get16(inner, 20);
  // Old glyphs 2 and 7 get the numbers 5 and 6, and the test leaves open which gets which. The
  // metrics below then show that the second component still leads to the old glyph 7.
  EXPECT_GE(g2, 5u);
  EXPECT_GE(g7, 5u);
  EXPECT_NE(g2, g7);
  TtfHorzMetric m;
  t->GetHMetric(g7, &m);
  EXPECT_EQ(m.lsb, 17);
  EXPECT_EQ(m.advanceWidth, 650);
  // A standard name keeps its index. The font's own names are numbered afresh from 258 in the
  // order of the new glyphs: new glyph 3 was 5 with index 300, so "fortytwo" becomes string 0, and
  // new glyph 4 was 6, whose name becomes string 1, index 259.
  EXPECT_EQ(t->GetPostNameIndex(2), 36);
  EXPECT_EQ(t->GetPostNameIndex(3), 258);
  const BYTE* name = t->GetPostName(0);
  ASSERT_NE(name, nullptr);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(name) + 1, name[0]), "fortytwo");
  EXPECT_EQ(t->GetPostNameIndex(4), 259);
  // The source font's glyph programs were copied, not changed.
  size_t glyf = Get32(pristine, 12 + 16 * 1 + 8), glyf_length = Get32(pristine, 12 + 16 * 1 + 12);
  EXPECT_TRUE(std::equal(data.begin() + glyf, data.begin() + glyf + glyf_length, pristine.begin() + glyf));
}

// The names stand in the order of kIds: family, style, full name, PostScript name, unique name.
// With an empty or null ps the PostScript name is made of family and style without the space, as
// in "Neu-BoldItalic"; a given one is used as it is. A regular face leaves its style out of the
// full name.
TEST(TtfName, SetFamilyNameWritesFiveRecordsPerEntry) {
  struct Case {
    const char* ps;
    int bold, italic;
    const wchar_t* names[5];
  } cases[] = {
      {"", 1, 1, {L"Neu", L"Bold Italic", L"Neu Bold Italic", L"Neu-BoldItalic", L"Quillforge 2: Neu Bold Italic"}},
      {nullptr, 0, 1, {L"Neu", L"Italic", L"Neu Italic", L"Neu-Italic", L"Quillforge 2: Neu Italic"}},
      {"Eigen", 0, 0, {L"Neu", L"Regular", L"Neu", L"Eigen", L"Quillforge 2: Neu"}},
  };
  for (const Case& c : cases) {
    LoadedFont font(kDejaVu + "DejaVuSans.ttf");
    ASSERT_EQ(font.ttf->Parse(), 1);
    TtfFaceName entries[3] = {};
    entries[0] = {1, 0, 0, {}};
    std::memcpy(entries[0].name, "Neu", 3);
    entries[1] = {3, 1, 1033, {}};
    // Three UTF-16 units of two bytes each. The entries start zeroed, which ends the name.
    std::memcpy(entries[1].name, L"Neu", 6);
    entries[2] = {2, 1, 0, {}};  // not a pair that is written
    ASSERT_EQ(font.ttf->SetFamilyName(entries, 3, c.ps, c.bold, c.italic), 1);
    const CTtfTable* table = font.ttf->FindTable("name");
    const Bytes t(table->data, table->data + table->length);  // file order
    // Two of the three entries are written, with five records each.
    ASSERT_EQ(Get16(t, 2), 10u);
    static const WORD kIds[5] = {1, 2, 4, 6, 3};
    for (int r = 0; r < 10; ++r) {
      // Records of 12 bytes follow a header of 6, and each has six 16-bit fields.
      const TtfNameRecord rec = {WORD(Get16(t, 6 + 12 * r)), WORD(Get16(t, 6 + 12 * r + 2)),
                                 WORD(Get16(t, 6 + 12 * r + 4)), WORD(Get16(t, 6 + 12 * r + 6)),
                                 WORD(Get16(t, 6 + 12 * r + 8)), WORD(Get16(t, 6 + 12 * r + 10))};
      EXPECT_EQ(rec.nameID, kIds[r % 5]);
      EXPECT_EQ(rec.platformID, r < 5 ? 1 : 3);
      std::wstring expected = c.names[r % 5];
      BYTE buffer[256];
      int length = font.ttf->FindNameRecord(rec.platformID, rec.encodingID, rec.languageID, rec.nameID, buffer);
      std::wstring got;
      // The length is in bytes. Mac records hold one byte per character, Windows records two, so
      // those are read as UTF-16 with half the length.
      if (r < 5) {
        for (int i = 0; i < length; ++i) got += wchar_t(buffer[i]);
      } else {
        got.assign(reinterpret_cast<const wchar_t*>(buffer), length / 2);
      }
      EXPECT_EQ(got, expected) << r;
    }
    char family[32];
    font.ttf->GetFamilyName(family, sizeof family);
    EXPECT_STREQ(family, "Neu");
  }
}

TEST(TtfWrite, DirectoryFieldsChecksumsAndPadding) {
  struct {
    int tables;
    // The search fields follow from the table count: range is 16 times the largest power of two
    // not above it, selector that power's exponent, and shift the rest. Five tables give 4 * 16 =
    // 64, 2 and 5 * 16 - 64 = 16.
    unsigned range, selector, shift;
  } cases[] = {{5, 64, 2, 16}, {16, 256, 4, 0}, {1, 16, 0, 0}};
  for (const auto& c : cases) {
    std::vector<Table> tables;
    for (int i = 0; i < c.tables; ++i) {
      char tag[5];
      std::snprintf(tag, sizeof tag, "t%03d", i);
      // Lengths run 5, 6, 7, 8 and so on, so that each possible amount of padding, from none to
      // three bytes, occurs.
      tables.push_back({tag, Bytes(size_t(5 + i), BYTE(i + 1))});
    }
    Bytes data = BuildSfnt(tables);
    CTtf t(data.data(), DWORD(data.size()));
    ASSERT_EQ(t.Parse(), 1);
    BYTE* out;
    DWORD length;
    ASSERT_EQ(t.GetFontFileData(&out, &length), 1);
    Bytes written(out, out + length);
    // The buffer belongs to the caller and comes from malloc, so it is copied and then released
    // with free.
    std::free(out);
    EXPECT_EQ(Get16(written, 4), unsigned(c.tables));
    EXPECT_EQ(Get16(written, 6), c.range);
    EXPECT_EQ(Get16(written, 8), c.selector);
    EXPECT_EQ(Get16(written, 10), c.shift);
    size_t expected_offset = 12 + 16 * size_t(c.tables);
    for (int i = 0; i < c.tables; ++i) {
      size_t e = 12 + 16 * size_t(i);
      unsigned offset = Get32(written, e + 8), len = Get32(written, e + 12);
      EXPECT_EQ(offset, expected_offset);
      EXPECT_EQ(len, unsigned(5 + i));
      EXPECT_EQ(Get32(written, e + 4), TableChecksum(written.data() + offset, len));
      // The directory has the true length, and the bytes up to the next multiple of four must be
      // zero. With five tables the first starts at 92 and is 5 long, so 97 to 99 are padding and
      // the next starts at 100.
      for (size_t p = offset + len; p < ((offset + len + 3) & ~size_t(3)); ++p) EXPECT_EQ(written[p], 0);
      expected_offset += (len + 3) & ~3u;
    }
    EXPECT_EQ(written.size(), expected_offset);
  }
  const BYTE tail[] = {1, 2, 3, 4, 5};
  // A last word that is cut short counts as if filled with zeros on the right, so a lone 5 adds
  // 0x05000000 and not 5.
  EXPECT_EQ(TableChecksum(tail, 5), 0x01020304u + 0x05000000u);
}

// Real subsets for the fontTools check: composites of composites, a font whose metrics are mostly
// left side bearings, short and long offsets.
TEST(TtfSubset, RealFontsForTheOutsideCheck) {
  struct Case {
    const char* file;
    const wchar_t* text;
    const char* family;
  } cases[] = {
      {"dejavu/DejaVuSans.ttf", L"Hello, W\x00E4lt! \x01D5\x01D6 \x0149\x2126\x20AC", "Neu Sans"},
      {"dejavu/DejaVuSansMono.ttf", L"mono {x} = \x0416\x01DA\x00E9", "Neu Mono"},
      {"liberation/LiberationSans-Regular.ttf", L"Liberation \x0400\x00C4\x00D6\x00DC", "Neu Liberation"},
      {"dejavu/DejaVuSerif-Italic.ttf", L"Kursiv \x00DF\x00E6\x0153", "Neu Kursiv"},
  };
  int index = 0;
  for (const Case& c : cases) {
    const std::string source = "/usr/share/fonts/truetype/" + std::string(c.file);
    LoadedFont font(source, true);
    ASSERT_EQ(font.ttf->Parse(), 1) << source;
    SubsetAsk ask;
    std::ostringstream kept;
    std::wstring text = c.text;
    for (size_t i = 0; i < text.size(); ++i) {
      // Takes each character at its first place only, so no code is asked for twice.
      if (text.find(text[i]) != i) continue;
      WORD g = font.ttf->LookupGlyph(text[i]);
      ASSERT_NE(g, 0) << source << " " << std::hex << unsigned(text[i]);
      ask.Put(unsigned(ask.codes.size()), text[i], g);
    }
    // One past the end, so an empty position lies between. The first text has the euro sign
    // already, so there one source glyph stands at two positions.
    ask.Put(unsigned(ask.codes.size() + 1), 0, font.ttf->LookupGlyph(0x20AC));  // an extra glyph without a code
    // CreateSubset overwrites ask.glyphs with the new numbers; the manifest and the loop below
    // need the old ones as well.
    std::vector<WORD> source_glyphs = ask.glyphs;
    int n = int(ask.codes.size());
    ASSERT_EQ(font.ttf->CreateSubset(ask.codes.data(), ask.glyphs.data(), n, 0x11), 1);
    TtfFaceName entries[2] = {};
    entries[0] = {1, 0, 0, {}};
    std::memcpy(entries[0].name, c.family, std::strlen(c.family));
    entries[1] = {3, 1, 0x409, {}};
    // Spreads ASCII letters into UTF-16 with the low byte first; the high bytes are zero from the
    // initialisation.
    for (size_t i = 0; c.family[i]; ++i) entries[1].name[2 * i] = BYTE(c.family[i]);
    ASSERT_EQ(font.ttf->SetFamilyName(entries, 2, "", 0, 0), 1);
    // Comes after the subset and the names are made and before writing, so the file holds only
    // what PdfLikeTtf wants. The missing GPOS is checked below.
    font.ttf->DropUnwantedTables();
    BYTE* out;
    DWORD length;
    ASSERT_EQ(font.ttf->GetFontFileData(&out, &length), 1);
    Bytes written(out, out + length);
    std::free(out);
    const std::string path = kOut + "/subset" + std::to_string(++index) + ".ttf";
    WriteWhole(path, written);
    // The written program parses again and maps every asked character to its new glyph.
    CTtf back(written.data(), DWORD(written.size()));
    ASSERT_EQ(back.Parse(), 1);
    for (int i = 0; i < n; ++i) {
      if (source_glyphs[i] == 0xFFFF) continue;
      if (ask.codes[i]) {
        EXPECT_EQ(back.LookupGlyph(ask.codes[i]), ask.glyphs[i]);
      }
      // Four numbers per position: the position, the character code, the source glyph and the new
      // glyph. A code of 0 marks a glyph asked for without a character.
      kept << " " << i << ":" << ask.codes[i] << ":" << source_glyphs[i] << ":" << ask.glyphs[i];
    }
    EXPECT_EQ(back.FindTable("GPOS"), nullptr);
    AppendManifest("subset\t" + path + "\t" + source + "\t" + c.family + "\t" + kept.str());
  }
}

// Whole fonts pass the check a job's font passes before it is installed: fonts of the system of
// every outline kind and size, the members of the collection fixtures and the small test fonts. A
// check that refused a whole font would cost a job its faces.
TEST(TtfDamage, WholeFontsPassTheInstallCheck) {
  std::vector<std::pair<std::string, Bytes>> fonts;
  for (const char* name :
       {"DejaVuSans.ttf", "DejaVuSerif-BoldItalic.ttf", "DejaVuSansMono.ttf", "DejaVuMathTeXGyre.ttf"})
    fonts.push_back({name, ReadWhole(kDejaVu + name)});
  for (const char* name : {"LiberationSans-Regular.ttf", "LiberationMono-Bold.ttf", "LiberationSansNarrow-Italic.ttf"})
    fonts.push_back({name, ReadWhole(kLiberation + name)});
  fonts.push_back({"droid", ReadWhole("/usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf")});
  fonts.push_back({"mini", MiniSeed()});
  fonts.push_back({"dejavu seed", DejaVuSeed()});
  for (const char* name : {"/shared.ttc", "/pair.ttc", "/symbol.ttf", "/symbol_plain.ttf"})
    fonts.push_back({name, ReadWhole(kFixtures + name)});
  fonts.push_back({"mini pair", TwoMemberCollection(MiniSeed())});
  for (auto& [name, data] : fonts) {
    // Stops at a font that could not be read or built, so that it is reported by name and not as
    // damage.
    ASSERT_GT(data.size(), 1000u) << name;
    if (IsTtcFile(data.data(), DWORD(data.size()))) {
      CTtc ttc(data.data(), DWORD(data.size()));
      ASSERT_EQ(ttc.GetMemberCount(), 2) << name;
      for (int i = 0; i < 2; ++i) {
        // Null means that nothing was found. The text is streamed only when the check fails, and
        // then it is not null.
        const char* damage = ttc.GetMember(i)->FindDamage();
        EXPECT_EQ(damage, nullptr) << name << " member " << i << ": " << damage;
      }
      continue;
    }
    CTtf font(data.data(), DWORD(data.size()));
    // Called without a Parse before it. The glyph count below shows that the font can be used
    // after the check.
    const char* damage = font.FindDamage();
    EXPECT_EQ(damage, nullptr) << name << ": " << damage;
    EXPECT_GT(font.GetNumGlyphs(), 0) << name;
  }
}

// The check a job's font passes before it is installed: `font` passes it where `damage` is null,
// else it is refused with a note that says `damage`.
void ExpectInstallCheck(Bytes& font, const char* damage, const char* name) {
  // Takes the font by plain reference because CTtf needs bytes it may write to; callers pass a
  // fresh copy for each case. The ASSERT below leaves only this helper, so the remaining cases
  // still run.
  CTtf ttf(font.data(), DWORD(font.size()));
  const char* found = ttf.FindDamage();
  if (!damage) {
    EXPECT_EQ(found, nullptr) << name << ": " << found;
  } else {
    ASSERT_NE(found, nullptr) << name;
    EXPECT_NE(std::string(found).find(damage), std::string::npos) << name << ": " << found;
  }
}

// The system's font layer reads a font's kerning pairs as the subtables claim them, so a job font
// whose kerning table claims more than it holds is refused before it is installed (a pair count
// past the table once ended the converter's process inside the system's font layer). Each case
// damages DejaVu Sans' one pair subtable (2,727 pairs, all of the table).
TEST(TtfDamage, KerningPairsMustLieInTheirTable) {
  const Bytes whole = ReadWhole(kDejaVu + "DejaVuSans.ttf");
  ASSERT_GT(whole.size(), 1000u);
  size_t kern = 0, kern_length = 0;
  // Looks through the table directory by tag. Both values stay 0 if there is no such table, which
  // the ASSERT after the loop catches.
  for (unsigned t = 0, n = Get16(whole, 4); t < n; ++t)
    if (std::equal(whole.begin() + 12 + 16 * t, whole.begin() + 16 + 16 * t, "kern")) {
      kern = Get32(whole, 12 + 16 * t + 8);
      kern_length = Get32(whole, 12 + 16 * t + 12);
    }
  ASSERT_NE(kern, 0u);
  ASSERT_EQ(Get16(whole, kern + 2), 1u);  // one subtable
  ASSERT_EQ(Get16(whole, kern + 4 + 6), 2727u);
  // 4 bytes of table header, 14 of subtable header with the pair fields, and 6 per pair. As no
  // byte is left over, a count of 2728 already reaches 6 bytes past the end.
  ASSERT_EQ(kern_length, 4 + 14 + 6 * 2727u);  // the pairs fill the table
  struct Case {
    const char* name;
    // Offsets start with 4 for the table header; within the subtable 2 is its length, 4 its
    // coverage with the format in the high byte, and 6 the pair count. A length of 4 is less than
    // the 6 bytes that hold these first three fields.
    size_t at;  // offset in the kerning table
    unsigned value;
    const char* damage;  // null: the font passes
  } cases[] = {
      {"pairs one past the table", 4 + 6, 2728, "pairs of a kerning subtable run past its table"},
      {"pairs at the limit", 4 + 6, 32768, "pairs of a kerning subtable run past its table"},
      {"fewer pairs", 4 + 6, 100, nullptr},
      {"a second subtable outside the table", 2, 2, "kerning subtable lies outside its table"},
      {"a subtable shorter than its header", 4 + 2, 4, "kerning subtable is shorter than its header"},
      {"a format the layer does not read", 4 + 4, 0x0201, nullptr},
      {"the other table version", 0, 1, nullptr},
  };
  for (const Case& c : cases) {
    Bytes font = whole;
    Put16(font, kern + c.at, c.value);
    ExpectInstallCheck(font, c.damage, c.name);
  }
}

// The system's font layer divides by a font's height, the Windows ascent and descent or, where
// those are zero, the horizontal header's, so a job font with neither is refused before it is
// installed (one ended the converter's process in the system's text measuring). Each case changes
// DejaVu Sans' OS/2 and hhea tables.
TEST(TtfDamage, AFontNeedsAHeight) {
  const Bytes whole = ReadWhole(kDejaVu + "DejaVuSans.ttf");
  ASSERT_GT(whole.size(), 1000u);
  size_t os2 = 0, hhea = 0;
  for (unsigned t = 0, n = Get16(whole, 4); t < n; ++t) {
    if (std::equal(whole.begin() + 12 + 16 * t, whole.begin() + 16 + 16 * t, "OS/2")) os2 = Get32(whole, 12 + 16 * t + 8);
    if (std::equal(whole.begin() + 12 + 16 * t, whole.begin() + 16 + 16 * t, "hhea")) hhea = Get32(whole, 12 + 16 * t + 8);
  }
  // The product is 0 if either table was not found, so one check covers both.
  ASSERT_NE(os2 * hhea, 0u);
  ASSERT_NE(Get16(whole, os2 + 74) + Get16(whole, os2 + 76), 0u);
  ASSERT_NE(Get16(whole, hhea + 4), 0u);
  struct Case {
    const char* name;
    // ~0u cannot be a 16-bit field's value, so it is free to mean "leave this alone"; 0 could not,
    // being the value under test.
    unsigned win_ascent, win_descent, ascender, descender;  // ~0u: as the font has it
    bool refused;
  } cases[] = {
      {"Windows ascent and descent zero", 0, 0, ~0u, ~0u, false},
      {"the header's ascent and descent zero", ~0u, ~0u, 0, 0, false},
      {"Windows descent only", 0, 300, 0, 0, false},
      {"both zero", 0, 0, 0, 0, true},
      {"Windows zero, the header's upside down", 0, 0, 0xFF00, 0x0100, true},
  };
  for (const Case& c : cases) {
    Bytes font = whole;
    auto put = [&](size_t at, unsigned v) {
      if (v != ~0u) Put16(font, at, v);
    };
    put(os2 + 74, c.win_ascent);
    put(os2 + 76, c.win_descent);
    put(hhea + 4, c.ascender);
    put(hhea + 6, c.descender);
    ExpectInstallCheck(font, c.refused ? "no height" : nullptr, c.name);
  }
}

TEST(Ttc, SplitRenameAndWriteSharedTables) {
  Bytes data = ReadWhole(kFixtures + "/shared.ttc");
  ASSERT_FALSE(data.empty());
  CTtc ttc(data.data(), DWORD(data.size()));
  // The constructor split the data in place; splitting again finds the members as it left them.
  ASSERT_EQ(ttc.Split(), 1);
  ASSERT_EQ(ttc.GetMemberCount(), 2);
  // Valid members are 0 to count - 1; an index outside gives null on either side.
  EXPECT_EQ(ttc.GetMember(2), nullptr);
  EXPECT_EQ(ttc.GetMember(-1), nullptr);
  const char* names[2] = {"Erste", "Zweite"};
  for (int i = 0; i < 2; ++i) {
    CTtf* member = ttc.GetMember(i);
    // Parsing turns the tables into the machine's byte order in place. The second member shares
    // them with the first, so a second conversion would garble them; the lookup and the advance
    // below would show it.
    ASSERT_EQ(member->Parse(), 1) << i;  // shared tables, converted once for both
    EXPECT_EQ(member->LookupGlyph('A'), 36);
    TtfHorzMetric m;
    member->GetHMetric(36, &m);
    EXPECT_EQ(m.advanceWidth, 1401);
    TtfFaceName entries[1] = {};
    entries[0] = {3, 1, 0x409, {}};
    for (size_t k = 0; names[i][k]; ++k) entries[0].name[2 * k] = BYTE(names[i][k]);
    ASSERT_EQ(member->SetFamilyName(entries, 1, nullptr, 0, 0), 1);
  }
  const std::string path = kOut + "/renamed.ttc";
  {
    // The inner block ends the File's life before the written file is read back.
    File file;
    ASSERT_EQ(file.Create(path.c_str()), 1);
    ASSERT_EQ(ttc.Write(&file), 1);
  }
  Bytes written = ReadWhole(path);
  ASSERT_GE(written.size(), 20u);
  EXPECT_EQ(std::string(written.begin(), written.begin() + 4), "ttcf");
  EXPECT_EQ(Get32(written, 4), 0x00010000u);
  ASSERT_EQ(Get32(written, 8), 2u);
  // Finds a table through the member's directory, whose offset stands at 12 + 4 * member, and
  // returns its offset and length. A missing table gives two zeros, which would make both members
  // look alike; hence the second check in the loop below.
  auto table_of = [&](int member, const char* tag) {
    size_t dir = Get32(written, 12 + 4 * member);
    for (unsigned t = 0; t < Get16(written, dir + 4); ++t) {
      size_t e = dir + 12 + 16 * t;
      if (std::memcmp(&written[e], tag, 4) == 0) return std::make_pair(Get32(written, e + 8), Get32(written, e + 12));
    }
    return std::make_pair(0u, 0u);
  };
  for (const char* tag : {"glyf", "loca", "cmap", "hmtx"}) {
    EXPECT_EQ(table_of(0, tag), table_of(1, tag)) << tag;
    EXPECT_NE(table_of(0, tag).first, 0u) << tag;
  }
  EXPECT_NE(table_of(0, "name").first, table_of(1, "name").first);
  // Renaming adds little. Shared tables written once per member would make the file far larger
  // than this.
  EXPECT_LT(written.size(), data.size() + 4096);
  EXPECT_EQ(FindTtcFaceIndex(written.data(), DWORD(written.size()), "Zweite"), 1);
  // A leading @ asks for the vertical form of a face and is left out of the comparison, while
  // upper and lower case count, as the next line shows.
  EXPECT_EQ(FindTtcFaceIndex(written.data(), DWORD(written.size()), "@Erste"), 0);
  EXPECT_EQ(FindTtcFaceIndex(written.data(), DWORD(written.size()), "zweite"), -1);
  AppendManifest("ttc\t" + path + "\t" + kDejaVu + "DejaVuSans.ttf\tErste,Zweite");
}

TEST(Ttc, HeadersFaceNamesAndOneMember) {
  Bytes data = ReadWhole(kFixtures + "/pair.ttc");
  ASSERT_FALSE(data.empty());
  struct {
    const char* face;
    int index;
  } faces[] = {{"DejaVu Sans", 0}, {"@DejaVu Serif", 1}, {"DejaVu serif", -1}, {"", -1}};
  for (const auto& f : faces) EXPECT_EQ(FindTtcFaceIndex(data.data(), DWORD(data.size()), f.face), f.index) << f.face;
  Bytes plain = ReadWhole(kDejaVu + "DejaVuSans.ttf");
  // A single font is no collection, so even its own name is not found.
  EXPECT_EQ(FindTtcFaceIndex(plain.data(), DWORD(plain.size()), "DejaVu Sans"), -1);

  // A version-2.0 header comes out as version 1.0: its signature fields are not written.
  Bytes v2 = data;
  // Sets the major version, the 16-bit field after the tag, in a copy; the rest of the file stays
  // as in version 1.0.
  Put16(v2, 4, 2);
  {
    CTtc ttc(v2.data(), DWORD(v2.size()));
    ASSERT_EQ(ttc.GetMemberCount(), 2);
    // Member 1's tables lie behind member 0's; after the split it parses on its own.
    ASSERT_EQ(ttc.GetMember(1)->Parse(), 1);
    char family[64];
    ttc.GetMember(1)->GetFamilyName(family, sizeof family);
    EXPECT_STREQ(family, "DejaVu Serif");
    const std::string path = kOut + "/pair.ttc";
    File file;
    ASSERT_EQ(file.Create(path.c_str()), 1);
    ASSERT_EQ(ttc.Write(&file), 1);
    file.Close();
    Bytes written = ReadWhole(path);
    EXPECT_EQ(Get32(written, 4), 0x00010000u);
    // 12 bytes of header and two offsets of 4 bytes, so the first directory follows at once and no
    // signature fields lie between.
    EXPECT_EQ(Get32(written, 12), 20u);
    AppendManifest("ttc\t" + path + "\t" + kDejaVu + "DejaVuSans-Bold.ttf," + kDejaVu +
                   "DejaVuSerif.ttf\tDejaVu Sans,DejaVu Serif");
  }
  Bytes one = ReadWhole(kFixtures + "/pair.ttc");
  // Byte 11 is the lowest byte of the member count, stored high byte first at offset 8. The second
  // offset stays in the header but no longer counts.
  one[11] = 1;
  CTtc single(one.data(), DWORD(one.size()));
  ASSERT_EQ(single.GetMemberCount(), 1);
  const std::string path = kOut + "/single.ttc";
  File file;
  ASSERT_EQ(file.Create(path.c_str()), 1);
  ASSERT_EQ(single.Write(&file), 1);
  file.Close();
  Bytes written = ReadWhole(path);
  EXPECT_EQ(Get32(written, 8), 1u);
  // With one offset the header is 12 + 4 bytes long, so the writer fits it to the member count and
  // does not keep the source's layout.
  EXPECT_EQ(Get32(written, 12), 16u);
  AppendManifest("ttc\t" + path + "\t" + kDejaVu + "DejaVuSans-Bold.ttf\tDejaVu Sans");
}

}  // namespace
