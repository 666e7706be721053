// Wildcards, accelerators, replacements, resolutions, raster operations, rotations and sorting.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "common/globals.h"
#include "common/strconv.h"
#include "common/testdata/double_byte.h"
#include "common/strings.h"

namespace {

TEST(Wildcards, MatchIgnoringCase) {
  // The table covers backtracking. In "*b?d*" on "abcabxd" the first b fails, as '?' takes c and a
  // is not d; the second b is followed by x and d and matches. "*ab?" on "abab" fails at both
  // hits: one leaves a b over, the other leaves nothing for '?'.
  struct Case {
    const char* pattern;
    const char* text;
    int expected;
  } cases[] = {
      {"abc?", "ABCD", 1},     {"abc?", "abc", 0},        {"abc?", "abcde", 0},
      {"*.DLL", "x.dll", 1},   {"*.dll", "x.dll.bak", 0}, {"a*b*c", "aXbYc", 1},
      {"a*b*c", "abc", 1},     {"a*b*c", "acb", 0},       {"*", "", 1},
      {"", "", 1},             {"", "a", 0},              {"a**?", "ab", 1},
      {"*b?d*", "abcabxd", 1}, {"*ab?", "abab", 0},       {"x*y", "xay_", 0},
      {"*a*a", "aXa", 1},      {"?", "", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(MatchWildcard(c.pattern, c.text), c.expected) << c.pattern << " " << c.text;
  EXPECT_EQ(MatchWildcard(nullptr, "a"), 0);
  EXPECT_EQ(MatchWildcard("a", nullptr), 0);
}

// The same kinds of pattern with exact_case set: letters that differ only in case must now fail,
// in the literal tail as well as at the start.
TEST(Wildcards, MatchWithCaseWhenAsked) {
  struct Case {
    const char* pattern;
    const char* text;
    int expected;
  } cases[] = {
      {"abc?", "abcD", 1}, {"abc?", "ABCD", 0}, {"*.DLL", "x.dll", 0}, {"*.dll", "x.dll", 1},
      {"a*B", "aXB", 1},   {"a*B", "aXb", 0},   {"*", "Any", 1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(MatchWildcard(c.pattern, c.text, true), c.expected) << c.pattern << " " << c.text;
}

// Each row exercises one of the three forms. "Far (&)x" has no letter between ampersand and
// bracket, so both bracketed forms are refused and only the ampersand goes. In "R&&D" one of the
// two ampersands stays.
TEST(Accelerators, AreRemovedOnce) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {{"&File", "File"}, {"Save (&S)", "Save"}, {"(&A)bout", "bout"}, {"R&&D", "R&D"},
               {"Plain", "Plain"}, {"Open (&O)...", "Open..."}, {"Far (&)x", "Far ()x"}};
  for (const Case& c : cases) {
    // The function edits in place, so the literal is first copied to a writable buffer.
    char buffer[32];
    std::strcpy(buffer, c.in);
    StripMenuAccelerator(buffer);
    EXPECT_STREQ(buffer, c.out) << c.in;
    // This compares a whole string object, so leftover units behind the moved terminator would
    // make it fail.
    EXPECT_EQ(StripAccelerator(c.in), c.out);
  }
}


TEST_F(DoubleByte, ReplaceCharKeepsCharactersWhole) {
  // The bytes 0x95 0x5C form one character whose trail byte equals a backslash. The row with flag
  // -1 expects that byte to stay, so it also needs the system setting to be on in this fixture.
  struct Case {
    const char* in;
    unsigned ch, replacement;
    int flag;
    const char* out;
  } cases[] = {
      {"a\\\x95\\b", '\\', '/', 1, "a/\x95\\b"},        // the trail byte stays
      {"a\\\x95\\b", '\\', '/', 0, "a/\x95/b"},         // plain bytes
      {"a\\\x95\\b", '\\', 0, -1, "a\x95\\b"},          // removed
      {"x\x82\xa0y", 0x82A0, 'o', 1, "xoy"},            // two bytes become one
      {"x-y-", '-', 0x82A2, 1, "x\x82\xa2y\x82\xa2"},   // one byte becomes two
      {"a\x82\xa0", 0x82A0, 0, 1, "a"},
  };
  for (const Case& c : cases) {
    // The buffer leaves room for the row in which two single bytes grow to two bytes each.
    char buffer[32];
    std::strcpy(buffer, c.in);
    ReplaceChar(buffer, c.ch, c.replacement, c.flag);
    EXPECT_STREQ(buffer, c.out) << c.in;
  }
  // The search for a replacement skips matches that start on a trail byte.
  char text[32] = "\x95\\\\n";
  // The first backslash is the trail byte of 0x95 and is passed over; only the second one counts.
  EXPECT_EQ(ReplaceAll(text, "\\", "/"), 1);
  EXPECT_STREQ(text, "\x95\\/n");
}

TEST(Replace, AllAtAndFirst) {
  // Each step works on the result of the one before, so their order matters. The array is larger
  // than the text because "::" makes it grow.
  char text[64] = "a.b.c";
  EXPECT_EQ(ReplaceAll(text, ".", "::"), 2);
  EXPECT_STREQ(text, "a::b::c");
  EXPECT_EQ(ReplaceAll(text, "::", nullptr), 2);
  EXPECT_STREQ(text, "abc");
  // Continues after the inserted text: no endless growth.
  EXPECT_EQ(ReplaceAll(text, "b", "bb"), 1);
  EXPECT_STREQ(text, "abbc");
  // An empty search string must change nothing and return 0.
  EXPECT_EQ(ReplaceAll(text, "", "x"), 0);
  // From "abbc" this replaces the two b's with three letters, so the tail "c" moves up by one.
  ReplaceAt(text + 1, 2, "XYZ", 3);
  EXPECT_STREQ(text, "aXYZc");
  // A null text with length 0 removes the first character.
  ReplaceAt(text, 1, nullptr, 0);
  EXPECT_STREQ(text, "XYZc");

  wchar_t wide[] = L"a-b-";
  // A zero replacement closes the gaps, including one at the very end.
  ReplaceCharW(wide, L'-', 0);
  EXPECT_STREQ(wide, L"ab");

  tstring s = "Hello World";
  // The case-sensitive call must fail and leave s as it was for the next call.
  EXPECT_EQ(ReplaceFirst(s, "WORLD", "There", 1), 0);
  // The hit is found in upper-cased copies, but "Hello" must keep its own spelling in the result.
  EXPECT_EQ(ReplaceFirst(s, "WORLD", "There", 0), 1);
  EXPECT_EQ(s, "Hello There");
  EXPECT_EQ(ReplaceFirst(s, "", "x", 0), 0);

  char name[8];
  // Eight bytes hold 7 characters and the terminator. The path of the running program is longer
  // than that, so the result is cut and its length is exactly 7.
  EXPECT_EQ(GetModuleFileNameZ(nullptr, name, sizeof name), 7);
  EXPECT_EQ(std::strlen(name), 7u);
}

TEST(Numbers, ResolutionsAndRasterOperations) {
  // The 99 is a marker put into the variable before the call: it must survive when the value is
  // found. 400 would go in front of 600 at index 3, 100 in front of everything, and 2400 has no
  // larger entry, hence -1.
  struct Find {
    int dpi, index, insert;
  } finds[] = {{150, 0, 99}, {1440, 6, 99}, {400, -1, 3}, {100, -1, 0}, {2400, -1, -1}};
  for (const Find& f : finds) {
    int insert = 99;
    EXPECT_EQ(FindResolution(f.dpi, &insert), f.index) << f.dpi;
    EXPECT_EQ(insert, f.insert) << f.dpi;
  }
  // Indexes outside the table are clamped to its first and last entry.
  EXPECT_EQ(GetResolutionAt(-1), 150);
  EXPECT_EQ(GetResolutionAt(3), 600);
  EXPECT_EQ(GetResolutionAt(9), 1440);
  EXPECT_EQ(GetDefaultResolution(), 300);

  EXPECT_EQ(RopIndexOf(SRCCOPY), 0xCCu);
  EXPECT_EQ(HiWordOf(0x12345678), 0x1234u);
  // R2_NOT is 6, so r - 1 is 5: 5 >> 2 = 1 gives 0x50 and 5 & 3 = 1 gives 0x05, together 0x55.
  struct Rop2 {
    int r;
    unsigned rop3;
  } rop2s[] = {{R2_BLACK, 0x00}, {R2_COPYPEN, 0xF0}, {R2_WHITE, 0xFF}, {R2_NOT, 0x55}, {R2_XORPEN, 0x5A}};
  for (const Rop2& r : rop2s) EXPECT_EQ(Rop2ToRop3(r.r), r.rop3) << r.r;
  EXPECT_EQ(Rop2UsesDest(R2_COPYPEN), 0);
  EXPECT_EQ(Rop2UsesDest(R2_NOT), 1);

  // For 0xB8 the nibbles B and 8 differ, so the pattern counts. Its bit pairs 10 11 10 00 differ
  // within each nibble, so the source counts. Bit 5 is set and bit 4 is set, but bit 3 is set and
  // bit 2 is not, so the destination counts too.
  struct Uses {
    unsigned index;
    int pattern, source, dest;
  } uses[] = {{0xCC, 0, 1, 0}, {0xF0, 1, 0, 0}, {0x5A, 1, 0, 1}, {0x55, 0, 0, 1},
              {0x00, 0, 0, 0}, {0x66, 0, 1, 1}, {0xB8, 1, 1, 1}};
  for (const Uses& u : uses) {
    EXPECT_EQ(RopUsesPattern(u.index), u.pattern) << u.index;
    EXPECT_EQ(RopUsesSource(u.index), u.source) << u.index;
    EXPECT_EQ(RopUsesDest(u.index), u.dest) << u.index;
  }
  int ignoring = 0;
  // Without the source, four bits remain free, one for each combination of pattern and
  // destination, which makes 2 to the power of 4 = 16 indexes.
  for (unsigned i = 0; i < 256; ++i) ignoring += RopIgnoresSource(i);
  EXPECT_EQ(ignoring, 16);
  EXPECT_EQ(RopIgnoresSource(0xAF), 1);

  COLORREF colour = 0;
  EXPECT_EQ(SimplifyRop(0xF0, RGB(1, 2, 3), 1, 0, &colour), 0x00u);  // pattern bit 0 throughout
  EXPECT_EQ(colour, RGB(1, 2, 3));
  // The index does not use the pattern, so it stays as it is and the colour left from the previous
  // call must be reset to -1.
  EXPECT_EQ(SimplifyRop(0xCC, RGB(1, 2, 3), 1, 0, &colour), 0xCCu);
  EXPECT_EQ(colour, static_cast<COLORREF>(-1));
  EXPECT_EQ(SimplifyRop(0x66, 0, 0, 1, &colour), 0x33u);  // source xor ones: not source
  // 0x55 has no odd bit set, so the result is 0. A null colour pointer is allowed.
  EXPECT_EQ(SimplifyRop(0x55, 0, 0, 1, nullptr), 0x00u);
}

// Evaluates a spelling of the name table on the operand bytes P = 0xF0, S = 0xCC, D = 0xAA: the
// result is the index the spelling stands for. -1 for a malformed spelling.
int EvaluateRopName(const char* name) {
  // Operands are pushed and operators work on the top of the stack, with 16 entries as the limit
  // for any one name.
  unsigned stack[16];
  int depth = 0;
  // Stops at the space, so that "S (SRCCOPY)" is evaluated as "S".
  for (const char* c = name; *c && *c != ' '; ++c) {
    if (depth == 16) return -1;
    switch (*c) {
      case 'P': stack[depth++] = 0xF0; break;
      case 'S': stack[depth++] = 0xCC; break;
      case 'D': stack[depth++] = 0xAA; break;
      case '0': stack[depth++] = 0x00; break;
      case '1': stack[depth++] = 0xFF; break;
      case 'n':
        if (depth < 1) return -1;
        // The mask drops the upper bits that the complement sets in an unsigned value.
        stack[depth - 1] = ~stack[depth - 1] & 0xFF;
        break;
      default: {
        if (depth < 2) return -1;
        // Takes b off and leaves a in place for the result. The three operators are symmetric, so
        // the order of the operands does not matter.
        const unsigned b = stack[--depth], a = stack[depth - 1];
        if (*c == 'a') stack[depth - 1] = a & b;
        else if (*c == 'o') stack[depth - 1] = a | b;
        else if (*c == 'x') stack[depth - 1] = a ^ b;
        else return -1;
      }
    }
  }
  // A well-formed name leaves exactly one value; leftover operands or an empty name give -1.
  return depth == 1 ? static_cast<int>(stack[0]) : -1;
}

TEST(RasterOperations, NameAndCodeTables) {
  for (unsigned i = 0; i < 256; ++i) {
    // Evaluating the name must lead back to its own index, which checks each table entry without a
    // second table.
    EXPECT_EQ(EvaluateRopName(GetRopName(i)), static_cast<int>(i)) << GetRopName(i);
    EXPECT_EQ(RopIndexOf(GetRop3Code(i)), i);
    EXPECT_EQ(GetRop3Code(i) >> 24, 0u);
  }
  struct Named {
    DWORD code;
    const char* name;
  } named[] = {{BLACKNESS, "0 (BLACKNESS)"},     {NOTSRCERASE, "DSon (NOTSRCERASE)"}, {NOTSRCCOPY, "Sn (NOTSRCCOPY)"},
               {SRCERASE, "SDna (SRCERASE)"},    {DSTINVERT, "Dn (DSTINVERT)"},       {PATINVERT, "DPx (PATINVERT)"},
               {SRCINVERT, "DSx (SRCINVERT)"},   {SRCAND, "DSa (SRCAND)"},            {MERGEPAINT, "DSno (MERGEPAINT)"},
               {MERGECOPY, "PSa (MERGECOPY)"},   {SRCCOPY, "S (SRCCOPY)"},            {SRCPAINT, "DSo (SRCPAINT)"},
               {PATCOPY, "P (PATCOPY)"},         {PATPAINT, "DPSnoo (PATPAINT)"},     {WHITENESS, "1 (WHITENESS)"}};
  int with_names = 0;
  for (unsigned i = 0; i < 256; ++i) with_names += std::strchr(GetRopName(i), '(') != nullptr;
  // Counts the bracketed names, so that a name added to an entry outside the list above is
  // noticed.
  EXPECT_EQ(with_names, 15);
  for (const Named& n : named) {
    EXPECT_EQ(GetRop3Code(RopIndexOf(n.code)), n.code) << n.name;
    EXPECT_STREQ(GetRopName(RopIndexOf(n.code)), n.name);
  }
  // Only the low 8 bits of the index count.
  EXPECT_EQ(GetRop3Code(0x1CC), static_cast<std::uint32_t>(SRCCOPY));
  EXPECT_STREQ(GetRopName(0x3F0), "P (PATCOPY)");
  EXPECT_EQ(GetRop3Code(0xB8), 0xB8074Au);
  // Evaluated: D x P = 0xAA ^ 0xF0 = 0x5A, and S gives 0xCC & 0x5A = 0x48, then P gives 0xF0 ^
  // 0x48 = 0xB8.
  EXPECT_STREQ(GetRopName(0xB8), "PSDPxax");
}

TEST(Geometry, RotatedPointsAndBounds) {
  POINT p;
  // A quarter turn: x = 10 * 0 + 3 * 1 = 3 and y = 3 * 0 - 10 * 1 = -10.
  RotatePointSinCos({10, 3}, 1.0, 0.0, &p);
  EXPECT_EQ(p.x, 3);
  EXPECT_EQ(p.y, -10);
  RotatePointSinCos({10, 0}, 0.5, 0.5, &p);
  EXPECT_EQ(p.x, 5);
  EXPECT_EQ(p.y, -5);
  RotatePointSinCos({3, 0}, 0.5, 0.5, &p);  // 1.5 and -1.5 truncate toward zero
  EXPECT_EQ(p.x, 1);
  EXPECT_EQ(p.y, -1);
  RECT bounds;
  // The corners turn into (0, 0), (0, -20), (10, -20) and (10, 0), so width and height swap and
  // the box lies above the origin.
  GetRotatedBounds({0, 0, 20, 10}, 1.0, 0.0, &bounds);
  EXPECT_EQ(bounds.left, 0);
  EXPECT_EQ(bounds.top, -20);
  EXPECT_EQ(bounds.right, 10);
  EXPECT_EQ(bounds.bottom, 0);
}

// A monochrome bitmap from rows of '#' (set bit) and '.'.
HBITMAP MonoBitmap(const char* const* rows, int w, int h) {
  // CreateBitmap expects rows padded to 16 bits, hence one WORD per row. The mask stays in the low
  // byte, which is first in memory, so w may be at most 8 and h at most 16.
  WORD bits[16] = {};
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (rows[y][x] == '#') bits[y] |= static_cast<WORD>(0x80 >> x);
  return CreateBitmap(w, h, 1, 1, bits);
}

// The picture as seen on screen: DIB rows are stored bottom-up.
std::string Picture(const void* bits, const BITMAPINFO* info) {
  const int w = info->bmiHeader.biWidth, h = info->bmiHeader.biHeight;
  const int row = ((w + 31) / 32) * 4;
  std::string s;
  // Starts with the last row in memory, which is the top one on screen; a positive height is
  // assumed.
  for (int y = h - 1; y >= 0; --y) {
    const BYTE* r = static_cast<const BYTE*>(bits) + row * y;
    for (int x = 0; x < w; ++x) s += ((r[x / 8] >> (7 - x % 8)) & 1) ? '#' : '.';
    s += '/';
  }
  return s;
}

TEST(Bitmaps, TurnBy90And180Degrees) {
  // The shape has no symmetry, so a turn in the wrong direction or a mirrored result gives a
  // different picture.
  const char* rows[] = {"#..", "##."};
  HBITMAP bitmap = MonoBitmap(rows, 3, 2);
  HDC dc = CreateCompatibleDC(nullptr);
  void* bits = nullptr;
  BITMAPINFO* info = nullptr;
  ASSERT_EQ(GetDIBitsRotate90(dc, bitmap, &bits, &info), 1);
  EXPECT_EQ(info->bmiHeader.biWidth, 2);
  EXPECT_EQ(info->bmiHeader.biHeight, 3);
  // Counter-clockwise: the top-right corner becomes the top-left one.
  EXPECT_EQ(Picture(bits, info), "../.#/##/");
  // The caller owns both blocks and must free them before the variables are used for the next
  // call.
  std::free(bits);
  std::free(info);
  ASSERT_EQ(GetDIBitsRotate180(dc, bitmap, &bits, &info), 1);
  // The rows change places and each is reversed: "##." becomes ".##" on top and "#.." becomes
  // "..#" below.
  EXPECT_EQ(Picture(bits, info), ".##/..#/");
  std::free(bits);
  std::free(info);
  EXPECT_EQ(GetDIBitsRotate90(dc, nullptr, &bits, &info), 0);
  // The pointer still held the freed block from before, so this shows that the outputs are cleared
  // on failure too.
  EXPECT_EQ(bits, nullptr);
  DeleteObject(bitmap);
  DeleteDC(dc);
}

// Counts living objects through a shared counter, which makes each deletion by the array visible.
struct Counted : COwnedObject {
  explicit Counted(int* alive) : alive_(alive) { ++*alive_; }
  ~Counted() override { --*alive_; }
  int* alive_;
};

TEST(Collections, OwnedObjectsAndSorting) {
  int alive = 0;
  {
    COwnedObjectArray array;
    array.Add(new Counted(&alive));
    array.Add(new Counted(&alive));
    // The buffer must come from malloc because the array releases it with free.
    array.SetBuffer(std::malloc(16), 4);
    EXPECT_EQ(alive, 2);
    array.RemoveAll();
    EXPECT_EQ(alive, 0);
    EXPECT_EQ(array.GetBufferCount(), 0);
    // This object is left in the array on purpose, so the end of the block tests that the
    // destructor deletes it.
    array.Add(new Counted(&alive));
  }
  EXPECT_EQ(alive, 0);

  std::uint32_t pairs[] = {5, 1, 1, 2, 9, 0, 7, 1};  // (first, second): second is the high half
  SortPairs(pairs, 4);
  // The second values decide first: 0, 1, 1, 2. The tie at 1 is settled by the first values, 5
  // before 7.
  const std::uint32_t sorted_pairs[] = {9, 0, 5, 1, 7, 1, 1, 2};
  EXPECT_EQ(std::memcmp(pairs, sorted_pairs, sizeof pairs), 0);

  const char* names[] = {"beta", "Alpha", "gamma", "alpha2"};
  SortStringsNoCase(names, 4);
  EXPECT_STREQ(names[0], "Alpha");
  EXPECT_STREQ(names[1], "alpha2");
  EXPECT_STREQ(names[3], "gamma");

  std::uint16_t words[] = {300, 2, 65535, 7};
  SortWords(words, 4);
  EXPECT_EQ(words[0], 2);
  // 65535 comes last only if the words are compared as unsigned.
  EXPECT_EQ(words[3], 65535);
  EXPECT_EQ(ComparePointers(words, words + 1), -1);

  LOGFONT fonts[4] = {};
  // "Arial" and "arial" count as one face, so size decides and -10 comes first. Heights -12 and 12
  // tie, which leaves the italic flag to settle the last two.
  const struct {
    const char* face;
    LONG height;
    BYTE italic;
  } f[] = {{"Arial", -12, 1}, {"arial", 12, 0}, {"Arial", -10, 0}, {"Aardvark", 40, 1}};
  for (int i = 0; i < 4; ++i) {
    std::strcpy(fonts[i].lfFaceName, f[i].face);
    fonts[i].lfHeight = f[i].height;
    fonts[i].lfWeight = FW_NORMAL;
    fonts[i].lfItalic = f[i].italic;
  }
  SortLogFonts(fonts, 4);
  EXPECT_STREQ(fonts[0].lfFaceName, "Aardvark");
  EXPECT_EQ(fonts[1].lfHeight, -10);
  EXPECT_EQ(fonts[2].lfItalic, 0);  // regular before its italic of the same size
  EXPECT_EQ(fonts[3].lfItalic, 1);
}

}  // namespace
