/*
 * Runs CType1Font end to end on fonts the fixture builds in memory, on URW font files and on a
 * font taken from a device context. Most tests go through Parsed, which loads the bytes, runs
 * ParseSegments and records the message boxes, so a font counts as read only if both the result
 * and the boxes agree. The subset tests then add glyph names, take the PFB bytes through Subset,
 * and split or decrypt them with the fixture to compare them with the source, or parse them a
 * second time. Names must be added before the subset is taken, because their order decides the
 * order of the entries.
 */
#include "jobfile/type1font.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "common/file.h"
#include "common/testdata/msgbox_recorder.h"
#include "jobfile/codepage.h"
#include "jobfile/type1_fixture.h"
#include "tests/fresh_folder.h"
#include "tests/temp_folder.h"

namespace {

// The initialiser runs during static initialisation, ahead of the test bodies. SubsetsTheUrwFonts
// writes its manifest, subsets, widths and accents into this same folder.
const auto* const kFreshOutput = test::EmptiedBeforeTheTests("type1_out");

using t1test::TestFont;

std::string ReadAll(const std::string& path) { return test::read_file(path); }

// Parses font bytes; the boxes it would show are recorded.
struct Parsed {
  // The members are constructed before the constructor body runs, so the recorder is already there
  // when loading and parsing start.
  CType1Font font;
  MsgBoxRecorder boxes;
  int result = 0;
  // The length is passed along because the binary segments may hold zero bytes. The result of
  // LoadFromMemory is not kept: the outcome of ParseSegments is what the tests look at.
  explicit Parsed(const std::string& bytes) {
    font.LoadFromMemory(bytes.data(), static_cast<DWORD>(bytes.size()));
    result = font.ParseSegments();
  }
  // Texts come in the order the boxes were shown, so comparing the whole vector checks number and
  // order too.
  std::vector<std::string> Texts() const {
    std::vector<std::string> t;
    for (const MsgBoxCall& c : boxes.calls) t.push_back(c.text);
    return t;
  }
};

// The buffer belongs to the caller and was made for free(), hence the copy into a string first. An
// empty string means that GetFontFileData failed.
std::string Subset(CType1Font& font) {
  BYTE* data = nullptr;
  DWORD length = 0;
  if (!font.GetFontFileData(&data, &length)) return std::string();
  std::string s(reinterpret_cast<char*>(data), length);
  std::free(data);
  return s;
}

// Body 1 is the eexec-encrypted segment and 55665 the start key of eexec. The first four decrypted
// bytes are the seed and are cut off; the result is empty when there is no second segment.
std::string PrivateOf(const std::string& pfb) {
  const t1test::Segments s = t1test::Split(pfb);
  if (s.bodies.size() < 2) return std::string();
  return t1test::Crypt(s.bodies[1], 55665, false).substr(4);
}

TEST(Type1Font, ParsesTheClearTextAndThePrivatePart) {
  struct Case {
    bool own_encoding;
    int header_major, header_minor, version_major, version_minor;
    const char* font_name;
    const char* prologue_start;
    bool italic, standard;
    // Each value packs the character code into the low 16 bits and the width into the high 16. So
    // 66 | 600u << 16 is 39321666, which reads back as code 66 and width 600.
    std::vector<std::uint32_t> widths;
  } cases[] = {
      {false, 1, 0, 1, 3, "Test-Regular", "", true, true,
       {65 | 500u << 16, 66 | 600u << 16, 0xB4 | 333u << 16, 0xC1 | 500u << 16}},
      // Own encoding: codes are positions in it; acute also gets its Unicode value.
      {true, 1, 1, 2, 5, "Test-Italic", "Test-Italic known{/Test-Italic findfont", true, false,
       {65 | 500u << 16, 66 | 600u << 16, 194 | 333u << 16, 0xB4 | 333u << 16, 193 | 500u << 16}},
  };
  for (const Case& c : cases) {
    Parsed p(TestFont(c.own_encoding));
    ASSERT_EQ(p.result, 1) << c.font_name;
    EXPECT_TRUE(p.boxes.calls.empty());
    const CType1Font& f = p.font;
    EXPECT_EQ(f.IsLoaded(), 1);
    EXPECT_EQ(f.GetHeaderMajor(), c.header_major);
    EXPECT_EQ(f.GetHeaderMinor(), c.header_minor);
    EXPECT_EQ(f.GetVersionMajor(), c.version_major);
    EXPECT_EQ(f.GetVersionMinor(), c.version_minor);
    EXPECT_EQ(f.GetFontName(), c.font_name);
    EXPECT_EQ(f.GetFamilyName(), "Test");
    // rfind with position 0 can only match at the very start, which makes this a test for a
    // prefix.
    EXPECT_EQ(f.GetPrologue().rfind(c.prologue_start, 0), 0u) << f.GetPrologue();
    // Where a prologue is expected it must reach to its outermost closing ifelse; the last 7
    // characters are exactly "}ifelse".
    if (*c.prologue_start) {
      EXPECT_EQ(f.GetPrologue().substr(f.GetPrologue().size() - 7), "}ifelse");
    }
    EXPECT_EQ(f.IsItalic(), c.italic ? 1 : 0);
    EXPECT_EQ(f.HasStandardEncoding(), c.standard ? 1 : 0);
    EXPECT_EQ(f.GetWidths(), c.widths) << c.font_name;
    EXPECT_EQ(f.GetCharWidth(65), 500);
    EXPECT_EQ(f.GetCharWidth(0x42), 600);
    // A code without a width entry answers 0.
    EXPECT_EQ(f.GetCharWidth(0x43), 0);
    // Aacute = seac on the StandardEncoding codes of A and acute.
    EXPECT_EQ(f.GetAccents(), std::vector<std::uint32_t>{0xC1 | 65u << 16 | 194u << 24});
    EXPECT_EQ(f.GetSubrsSections().size(), 1u);
    EXPECT_EQ(f.GetCharStringsSections().size(), 1u);
    EXPECT_EQ(f.GetCharStrings().size(), 5u);
    EXPECT_EQ(f.GetCharStringNames().count("acute"), 1u);
    // The section text starts with its own keyword: a slash and 11 letters make the 12 characters
    // compared.
    EXPECT_EQ(std::string(f.GetCharStringsSections()[0].a, 12), "/CharStrings");
  }
  Parsed own(TestFont(true));
  // Codes without a glyph hold an empty string, not .notdef. Comparing all 256 slots also shows
  // that no other code received a name. The octal 8#101 is 64 + 1 = 65.
  std::vector<std::string> expected(256);
  expected[65] = "A";  // dup 8#101 /A put
  expected[66] = "B";  // and code 0 is ignored
  expected[193] = "Aacute";
  expected[194] = "acute";
  EXPECT_EQ(own.font.GetEncoding(), expected);
  // The same number stands in the UniqueID comparison of this font's prologue.
  EXPECT_EQ(own.font.GetUniqueId(), 4712u);
}

// A key matches as a whole token, so Weight passes over /Weightless, and it may be given with or
// without its slash. Nested parentheses are balanced, which keeps "(heavy)" inside the value; a
// string that never closes gives null.
TEST(Type1Font, FindsKeyValuesWithTheirSyntax) {
  const char* text =
      "/Weightless 1 def /Weight (Bold (heavy)) readonly def /A [1 2] executeonly def /B {x} def\n"
      "/N /Name def /R 1.5x def /R 2.25 def /I 12 def /F FALSE def /Unbalanced (x def";
  struct Case {
    const char* key;
    int type;
    bool found;
    const char* value;
    // The bits combine the delimiter with the access word behind the value: 0x01 | 0x20 is
    // parentheses with readonly, 0x04 | 0x10 is brackets with executeonly.
    std::uint32_t flags;
    const char* at;  // where the key that counts stands
  } cases[] = {
      {"Weight", CType1Font::kText, true, "Bold (heavy)", 0x01 | 0x20, "/Weight ("},
      {"/A", CType1Font::kText, true, "1 2", 0x04 | 0x10, "/A ["},
      {"/B", CType1Font::kText, true, "x", 0x02, "/B {"},
      {"/N", CType1Font::kText, true, "Name", 0x08, "/N /"},
      {"/R", CType1Font::kReal, true, "", 0, "/R 2"},  // "1.5x" does not convert: the next one counts
      {"/I", CType1Font::kInteger, true, "", 0, "/I "},
      {"/F", CType1Font::kBoolean, true, "", 0, "/F "},
      {"/Unbalanced", CType1Font::kText, false, "", 0, ""},
      {"/Missing", CType1Font::kText, false, "", 0, ""},
  };
  for (const Case& c : cases) {
    // A fresh entry for each row, so that flags of an earlier key cannot carry over.
    CFontEntry e;
    const char* at = CType1Font::FindKeyValue(text, c.key, c.type, &e);
    ASSERT_EQ(at != nullptr, c.found) << c.key;
    if (!at) continue;
    // Both pointers lead into the same text, so equality names the exact occurrence: "/R 2" is
    // found at the second /R and not at "/R 1.5x".
    EXPECT_EQ(at, std::strstr(text, c.at)) << c.key;
    EXPECT_EQ(e.id, c.type) << c.key;
    EXPECT_EQ(e.flags, c.flags) << c.key;
    if (c.type == CType1Font::kText) {
      EXPECT_STREQ(e.name, c.value) << c.key;
    }
  }
  CFontEntry real;
  CType1Font::FindKeyValue(text, "/R", CType1Font::kReal, &real);
  double r;
  // The number lies in the entry as the raw bytes of a double. memcpy reads them without any
  // demand on alignment.
  std::memcpy(&r, real.data, sizeof r);
  // 2.25 has an exact binary form, so a plain comparison is enough.
  EXPECT_EQ(r, 2.25);
}

TEST(Type1Font, RefusesDamagedFontsWithItsMessages) {
  const std::string good = TestFont(false);
  std::string marker = good;
  // Byte 0 of a PFB segment header must be 0x80.
  marker[0] = '\x81';
  // Cutting the clear text off the PFA form leaves its hexadecimal part, which is wrapped here as
  // a binary segment. The segments are then well formed and ParseBinary is what refuses the
  // content.
  std::string hex = t1test::Segment(1, t1test::TestClear(false)) +
                    t1test::Segment(2, t1test::ToPfa(good).substr(t1test::TestClear(false).size())) + "\x80\x03";
  std::string too_long = good;
  too_long[2] = '\xFF';  // the first segment claims more bytes than there are
  std::string type0 = good;
  // Byte 1 of the header is the segment type; 1 is text, 2 binary and 3 the end marker.
  type0[1] = 0;
  std::string no_colon = t1test::Pfb("%!PS-AdobeFont-1.0 Test\n", t1test::TestPrivate());
  std::string no_end = t1test::Segment(1, t1test::TestClear(false));
  // Three bytes cannot even hold the four seed bytes that decryption drops.
  std::string short_eexec = t1test::Segment(1, t1test::TestClear(false)) + t1test::Segment(2, "abc") + "\x80\x03";
  const std::string kParse = "Could not parse the Type 1 font.";
  struct Case {
    const char* name;
    std::string bytes;
    // A failing ParseAscii or ParseBinary shows its own box first and the general one follows.
    // Rows with the general box alone fail without either of them reporting.
    std::vector<std::string> boxes;
  } cases[] = {
      {"marker other than 0x80", marker, {kParse}},
      {"hexadecimal eexec", hex, {"A Type 1 font error occurred (CType1Font::ParseBinary).", kParse}},
      {"PFA", t1test::ToPfa(good), {kParse}},
      {"segment longer than the data", too_long, {kParse}},
      {"segment type 0", type0, {kParse}},
      {"header without colon", no_colon, {"A Type 1 font error occurred (CType1Font::ParseAscii).", kParse}},
      {"no end marker", no_end, {kParse}},
      {"eexec part shorter than its seed", short_eexec,
       {"A Type 1 font error occurred (CType1Font::ParseBinary).", kParse}},
      {"empty", std::string(), {kParse}},
      {"URW font as PFA", t1test::ToPfa(test::read_file(t1test::UrwFont("NimbusSans-Regular"))), {kParse}},
      {"URW font without segments", test::read_file(t1test::UrwRawFont("NimbusSans-Regular")), {kParse}},
  };
  for (const Case& c : cases) {
    Parsed p(c.bytes);
    EXPECT_EQ(p.result, 0) << c.name;
    EXPECT_EQ(p.Texts(), c.boxes) << c.name;
    // This holds also for the rows whose clear text is parsed before the damage is met.
    EXPECT_EQ(p.font.IsLoaded(), 0) << c.name;
  }
}

TEST(Type1Font, KeepsTheSectionsBeforeADamagedOne) {
  // The fourth subroutine claims more bytes than the text holds: the walk stops there, the font
  // still parses and has no CharStrings.
  std::string priv = t1test::TestPrivate();
  const std::size_t at = priv.find("dup 3 ");
  // The 7 characters replaced are "dup 3 " and the first digit of the length. Further digits of
  // the old length stay behind the new ones, so the number is 99999 or larger.
  priv.replace(at, 7, "dup 3 99999");
  Parsed p(t1test::Pfb(t1test::TestClear(false), priv));
  // A parse result of 1 does not mean there are glyphs: IsLoaded stays 0 without a /CharStrings
  // section, and no subset can be made.
  EXPECT_EQ(p.result, 1);
  EXPECT_EQ(p.Texts(), std::vector<std::string>{"A Type 1 font error occurred (CType1Font::ParseSubrs)."});
  EXPECT_EQ(p.font.IsLoaded(), 0);
  BYTE* data = nullptr;
  DWORD length = 0;
  EXPECT_EQ(p.font.GetFontFileData(&data, &length), 0);
  EXPECT_EQ(data, nullptr);
}

// Without an encoding of its own the font takes names from the code page and the glyph-name table;
// with one, the names come from that encoding.
TEST(Type1Font, CollectsGlyphNamesAndEncodings) {
  Parsed standard(TestFont(false));
  CType1Font& s = standard.font;
  s.AddGlyphName(".notdef");
  s.AddGlyphName(".notdef");
  s.AddGlyphName("");
  s.AddEncodingGlyph(0x80, WinAnsiCodePage());  // the euro sign
  s.AddGlyphForCode(0x2126);                    // Ohm comes before Omega
  s.AddEncodingGlyph(0x20, WinAnsiCodePage());
  // Names keep the order of first use; the second .notdef and the empty name leave no trace. The
  // font has neither Ohm nor Omega, so the table's first name is taken.
  EXPECT_EQ(s.GetUsedGlyphNames(), (std::vector<std::string>{".notdef", "Euro", "Ohm", "space"}));

  Parsed own(TestFont(true));
  CType1Font& o = own.font;
  o.AddEncodingGlyph(0xC1, WinAnsiCodePage());
  o.AddGlyphForCode(0x42);
  o.AddGlyphForCode(0x2126);  // no such glyph in the encoding: its low byte, an empty name
  EXPECT_EQ(o.GetUsedGlyphNames(), (std::vector<std::string>{"Aacute", "B"}));
  EXPECT_EQ(o.CodeForChar(0x41), 0x41);
  // U+0141 has no glyph in this encoding yet, so the low byte of 0x0141 is the answer.
  EXPECT_EQ(o.CodeForChar(0x0141), 0x41);

  // Only the low byte of the code counts: 0x1C2 sets slot 0xC2.
  o.SetEncodingName(0x1C2, "Lslash");
  EXPECT_EQ(o.GetEncoding()[0xC2], "acute");  // pending until committed
  // Committing replaces the encoding as a whole. Slot 0x41 held A and is empty afterwards, because
  // only 0xC2 was set.
  o.CommitEncoding();
  EXPECT_EQ(o.GetEncoding()[0xC2], "Lslash");
  EXPECT_EQ(o.GetEncoding()[0x41], "");
  EXPECT_EQ(o.CodeForChar(0x0141), 0xC2);  // every name of U+0141 is tried
}

TEST(Type1Subset, WritesTheClearTextThePrivatePartAndTheTrailer) {
  struct Case {
    bool own_encoding;
    std::vector<const char*> used;
    // The number before the FontInfo dict is the count of entries written, 8 in the first row and
    // 3 in the second. An encoding of the font's own lists only used glyphs, by code and not by
    // use: 65 comes before 194 although acute was added first.
    std::string clear;
    std::vector<std::string> entries;  // CharStrings in the subset, by name
  } cases[] = {
      {false,
       {".notdef", "A", "B"},
       "%!FontType1-1.0: Test-Regular 001.003\r11 dict begin\r/FontInfo 8 dict dup begin\r"
       "/version (001.003) readonly def\r/FullName (Test Regular) readonly def\r/FamilyName (Test) readonly def\r"
       "/Weight (Regular) readonly def\r/ItalicAngle -12.5 def\r/isFixedPitch true def\r"
       "/UnderlinePosition -100 def\r/UnderlineThickness 50 def\rend readonly def\r/FontName /Test-Regular def\r"
       "/Encoding StandardEncoding def\r/PaintType 0 def\r/FontType 1 def\r"
       "/FontMatrix [0.001 0 0 0.001 0 0] readonly def\r/FontBBox {-10 -20 1000 900} readonly def\r"
       "currentdict end\rcurrentfile eexec\r",
       {".notdef", "A", "B"}},
      {true,
       {"acute", "Z", "A"},
       "%!FontType1-1.1: Test-Italic 002.005\r"
       "FontDirectory/Test-Italic known{/Test-Italic findfont dup/UniqueID known{dup/UniqueID get 4712 eq exch"
       "/FontType get 1 eq and}{pop false}ifelse{save true}{false}ifelse}{false}ifelse\r"
       "11 dict begin\r/FontInfo 3 dict dup begin\r/version (002.005) readonly def\r"
       "/FullName (Test Italic) readonly def\r/FamilyName (Test) readonly def\rend readonly def\r"
       "/FontName /Test-Italic def\r/Encoding 256 array\r0 1 255 {1 index exch /.notdef put} for\r"
       "dup 65 /A put\rdup 194 /acute put\rreadonly def\r/PaintType 0 def\r/FontType 1 def\r"
       "/FontMatrix [0.001 0 0 0.001 0 0] readonly def\r/FontBBox {0 0 1000 1000} readonly def\r"
       "/UniqueID 4712 def\rcurrentdict end\rcurrentfile eexec\r",
       {"acute", "A"}},  // Z is counted but the font has no such glyph
  };
  for (const Case& c : cases) {
    const std::string source = TestFont(c.own_encoding);
    Parsed p(source);
    for (const char* n : c.used) p.font.AddGlyphName(n);
    const std::string out = Subset(p.font);
    const t1test::Segments seg = t1test::Split(out);
    // Clear text, encrypted private part, trailer and end marker.
    ASSERT_EQ(seg.types, (std::vector<int>{1, 2, 1, 3}));
    EXPECT_EQ(seg.bodies[0], c.clear);
    std::string trailer;
    for (int i = 0; i < 8; ++i) trailer += std::string(64, '0') + "\r";
    EXPECT_EQ(seg.bodies[2], trailer + "cleartomark\r");
    // 8 lines of 64 zeros and a carriage return are 520 bytes; "cleartomark" with its return adds
    // 12.
    EXPECT_EQ(seg.bodies[2].size(), 532u);
    // Three segment headers of 6 bytes and the 2-byte end marker are the only bytes outside the
    // bodies, so a stray byte anywhere would show here.
    EXPECT_EQ(6 * 3 + 2 + seg.bodies[0].size() + seg.bodies[1].size() + 532, out.size());
    // The seed of the encrypted part is "Mark".
    EXPECT_EQ(t1test::Crypt(seg.bodies[1], 55665, false).substr(0, 4), "Mark");

    // Private part: the source up to /CharStrings (the /Subrs array unchanged), the entries asked
    // for in the order of use, then the rest of the source.
    const std::string src = PrivateOf(source), sub = PrivateOf(out);
    const std::size_t cs = src.find("/CharStrings");
    const std::size_t tail = src.find("end\nend\n");
    // The dict size is the number of names asked for, not of entries written: the second row says
    // 3 and holds 2, since Z has no glyph.
    std::string expected = src.substr(0, cs) + "/CharStrings " + std::to_string(c.used.size()) + " dict dup begin\r";
    for (const std::string& name : c.entries) {
      // The space behind the name keeps "/A " from matching "/Aacute".
      const std::size_t at = src.find("/" + name + " ");
      // The charstring bytes may contain a newline, so they are skipped by their length before the
      // end of the entry is sought. With "/A 20 RD " at offset 0 the number is read at 3, the data
      // starts at 5 + 4 = 9, and the search begins at 29.
      const std::size_t close = src.find('\n', src.find(" RD ", at) + 4 + std::atoi(src.c_str() + at + name.size() + 2));
      // The entry is copied unchanged; only the line end becomes a carriage return.
      expected += src.substr(at, close - at) + "\r";
    }
    expected += src.substr(tail);
    EXPECT_EQ(sub, expected);
    EXPECT_NE(sub.find("/Subrs 4 array\ndup 0 "), std::string::npos);
  }
}

TEST(Type1Subset, CopiesWriteTheSameSubset) {
  Parsed p(TestFont(true));
  p.font.AddGlyphName("B");
  CType1Font copy(p.font);
  const std::string expected = Subset(p.font);
  // Resetting the source must not touch the copy, which needs font data of its own to write the
  // same subset.
  p.font.Init();
  EXPECT_EQ(Subset(copy), expected);
  // A copy carries the accents but not the widths.
  EXPECT_EQ(copy.GetWidths().size(), 0u);
  EXPECT_EQ(copy.GetAccents().size(), 1u);

  // WriteSubset into a handle of the caller's, which stays open.
  test::TempFolder dir;
  const std::string path = dir.path() + "\\s.pfb";
  // The share mode is 0, so the file has to be closed before ReadAll can open it.
  HANDLE h = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  EXPECT_EQ(copy.WriteSubset(h), 1);
  // The position stands right behind the last byte written, and asking for it works only while the
  // handle is open.
  EXPECT_EQ(SetFilePointer(h, 0, nullptr, FILE_CURRENT), expected.size());
  CloseHandle(h);
  EXPECT_EQ(ReadAll(path), expected);
}

// The URW fonts: parsed, subset, and left in the build folder for the check with fontTools
// (check_type1_output.py), which also compares the widths with the fonts' AFM files.
TEST(Type1Subset, SubsetsTheUrwFonts) {
  struct Case {
    const char* font;
    bool standard, italic;
    std::vector<const char*> glyphs;
  } cases[] = {
      {"NimbusSans-Regular", true, false, {"A", "B", "Aacute", "space", "Euro", "notaglyph"}},
      {"NimbusRoman-Italic", true, true, {".notdef", "f", "i", "fi", "Scaron", "germandbls"}},
      {"NimbusMonoPS-Bold", true, false, {"zero", "one", "dollar", "ccedilla"}},
      {"C059-BdIta", true, true, {"Q", "q", "ampersand"}},
      {"StandardSymbolsPS", false, false, {"Alpha", "summation", "space", "integral"}},
      {"D050000L", false, false, {"a1", "a100", "space"}},
  };
  std::ofstream manifest("type1_out\\manifest.txt", std::ios::trunc);
  for (const Case& c : cases) {
    const std::string source = ReadAll(t1test::UrwFont(c.font));
    ASSERT_GT(source.size(), 10000u) << c.font;
    Parsed p(source);
    // When parsing fails, the first recorded box goes into the message.
    ASSERT_EQ(p.result, 1) << c.font << " " << (p.Texts().empty() ? "" : p.Texts()[0]);
    EXPECT_TRUE(p.boxes.calls.empty()) << c.font;
    EXPECT_EQ(p.font.GetFontName(), c.font);
    EXPECT_EQ(p.font.HasStandardEncoding(), c.standard ? 1 : 0) << c.font;
    EXPECT_EQ(p.font.IsItalic(), c.italic ? 1 : 0) << c.font;
    EXPECT_GT(p.font.GetCharStrings().size(), 150u) << c.font;
    for (const char* g : c.glyphs) p.font.AddGlyphName(g);
    const std::string out = Subset(p.font);
    ASSERT_FALSE(out.empty()) << c.font;
    // The subset parses again and holds exactly the glyphs asked for that the font has.
    Parsed again(out);
    ASSERT_EQ(again.result, 1) << c.font;
    // count gives 0 or 1 for a name, so a name such as "notaglyph" adds nothing to the number
    // expected in the subset.
    std::size_t present = 0;
    for (const char* g : c.glyphs) present += p.font.GetCharStringNames().count(g);
    EXPECT_EQ(again.font.GetCharStrings().size(), present) << c.font;
    // A font with StandardEncoding keeps no names of its own, and that survives the round trip.
    EXPECT_EQ(again.font.GetEncoding().empty(), c.standard) << c.font;
    test::write_file(std::string("type1_out\\") + c.font + ".subset.pfb", out);
    std::ofstream widths(std::string("type1_out\\") + c.font + ".widths.txt", std::ios::trunc);
    // Unpacks code and width again: 65 | 500u << 16 becomes the line "65 500".
    for (std::uint32_t w : p.font.GetWidths()) widths << (w & 0xFFFF) << ' ' << (w >> 16) << '\n';
    std::ofstream accents(std::string("type1_out\\") + c.font + ".accents.txt", std::ios::trunc);
    // Code, base and accent: 0xC1 | 65u << 16 | 194u << 24 becomes "193 65 194".
    for (std::uint32_t a : p.font.GetAccents()) accents << (a & 0xFFFF) << ' ' << ((a >> 16) & 0xFF) << ' ' << (a >> 24) << '\n';
    // One line for each font, its name and then all names asked for, including those it does not
    // have.
    manifest << c.font;
    for (const char* g : c.glyphs) manifest << ' ' << g;
    manifest << '\n';
  }
}

}  // namespace

namespace {

TEST(Type1Font, LoadsTheWholeFontFileFromADeviceContext) {
  // Without ATM the platform hands out TrueType files only; what counts here is that the whole
  // file arrives, and that a failing GetFontData is reported with its number.
  HDC dc = CreateCompatibleDC(nullptr);
  ASSERT_NE(dc, nullptr);
  HFONT font = CreateFontA(-20, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "Tahoma");
  // The previous font is kept because it has to be selected again before the new one can be
  // deleted.
  HGDIOBJ old = SelectObject(dc, font);
  // Table 0 with no buffer asks GDI for the size of the whole font file.
  const DWORD size = GetFontData(dc, 0, 0, nullptr, 0);
  ASSERT_NE(size, GDI_ERROR);
  {
    // The inner scope ends this recorder before the next one is made, so the count further down
    // covers the failing call only.
    MsgBoxRecorder boxes;
    CType1Font t1;
    EXPECT_EQ(t1.LoadFromDC(dc), 1);
    const BYTE* data = nullptr;
    DWORD length = 0;
    t1.GetData(&data, &length);
    EXPECT_EQ(length, size);
    ASSERT_NE(data, nullptr);
    // The explicit length 4 is needed because the TrueType version 00 01 00 00 contains zero
    // bytes.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(data), 4), std::string("\0\1\0\0", 4));
    EXPECT_EQ(t1.ParseSegments(), 0);  // a TrueType file is no Type 1 font
    EXPECT_TRUE(boxes.calls.empty() || boxes.calls[0].text == "Could not parse the Type 1 font.");
  }
  SelectObject(dc, old);
  DeleteObject(font);
  DeleteDC(dc);
  MsgBoxRecorder boxes;
  CType1Font t1;
  // GetFontData fails on the deleted device context, which must give one box and a result of 0.
  EXPECT_EQ(t1.LoadFromDC(dc), 0);  // the device context is gone
  ASSERT_EQ(boxes.calls.size(), 1u);
  EXPECT_EQ(boxes.calls[0].id, 10025u);
}

}  // namespace

namespace {

// A value ends at the parenthesis that balances the first, and a backslash before it does not
// count: "(Test\) Regular)" yields "Test\". Writing doubles each backslash and escapes each
// parenthesis, so this one becomes "(Test\\)" and the closing parenthesis stays a real one. Two
// backslashes in the source become four.
TEST(Type1Subset, KeepsItsClearTextStringsClosed) {
  struct Case {
    const char* source;  // replaces the FullName line
    const char* written;
  } cases[] = {
      {"/FullName (Test\\) Regular) readonly def", "/FullName (Test\\\\) readonly def\r"},
      {"/FullName (Test (Bold)) readonly def", "/FullName (Test \\(Bold\\)) readonly def\r"},
      {"/FullName (Back\\\\slash) readonly def", "/FullName (Back\\\\\\\\slash) readonly def\r"},
  };
  for (const Case& c : cases) {
    std::string clear = t1test::TestClear(false);
    const std::size_t at = clear.find("/FullName");
    // Replaces the line up to, but not including, its newline, so the next entry still starts on
    // its own line.
    clear.replace(at, clear.find('\n', at) - at, c.source);
    Parsed p(t1test::Pfb(clear, t1test::TestPrivate()));
    ASSERT_EQ(p.result, 1) << c.source;
    p.font.AddGlyphName("A");
    const std::string out = Subset(p.font);
    const std::string head = t1test::Split(out).bodies.at(0);
    EXPECT_NE(head.find(c.written), std::string::npos) << head;
    // Everything behind the name is still read: the subset parses to the same font.
    Parsed again(out);
    EXPECT_EQ(again.result, 1);
    EXPECT_EQ(again.font.GetFontName(), "Test-Regular");
    EXPECT_EQ(again.font.GetFamilyName(), "Test");
    EXPECT_EQ(again.font.HasStandardEncoding(), 1);
  }
}

}  // namespace

namespace {

// The family name is what the platform installs a Type 1 font under: a renamed copy differs from
// its source in that name only, and data without a family name cannot be renamed.
TEST(Type1Font, RenamesOnlyTheFamily) {
  for (bool own : {false, true}) {
    const std::string source = TestFont(own);
    Parsed parsed(source);
    ASSERT_EQ(parsed.result, 1);
    std::vector<BYTE> renamed;
    ASSERT_EQ(parsed.font.WriteRenamed("QF1A2B", &renamed), 1);
    const std::string out(renamed.begin(), renamed.end());
    Parsed again(out);
    ASSERT_EQ(again.result, 1);
    EXPECT_EQ(again.font.GetFamilyName(), "QF1A2B");
    EXPECT_EQ(again.font.GetFontName(), parsed.font.GetFontName());
    EXPECT_EQ(again.font.GetCharStrings().size(), parsed.font.GetCharStrings().size());
    const t1test::Segments a = t1test::Split(source), b = t1test::Split(out);
    // Has to hold before the bodies are compared, since the loop uses the indices of the first
    // list on both.
    ASSERT_EQ(a.types, b.types);
    std::string clear = a.bodies[0];
    // The closing parenthesis in the pattern keeps it off the full name, which only begins with
    // Test. The new text is 8 characters instead of 6, so the first segment's length must grow by
    // 2 for Split to find the rest.
    clear.replace(clear.find("(Test)"), 6, "(QF1A2B)");
    EXPECT_EQ(b.bodies[0], clear);
    for (std::size_t i = 1; i < a.bodies.size(); ++i) EXPECT_EQ(a.bodies[i], b.bodies[i]) << i;
  }
  std::string clear = t1test::TestClear(false);
  // Both keys are 11 characters long, so nothing else moves. The font still parses, as the family
  // name is needed for renaming only.
  clear.replace(clear.find("/FamilyName"), 11, "/FamilyNome");
  Parsed nameless(t1test::Pfb(clear, t1test::TestPrivate()));
  ASSERT_EQ(nameless.result, 1);
  std::vector<BYTE> renamed;
  EXPECT_EQ(nameless.font.WriteRenamed("QF1A2B", &renamed), 0);
}

}  // namespace
