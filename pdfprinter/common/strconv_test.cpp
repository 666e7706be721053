// Bounded copies and conversions, searches and multi-strings. Runs in a German and a Japanese
// locale; the double-byte cases use code page 932 (the system's own in the Japanese run).
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "classlib/classlib.h"
#include "common/globals.h"
#include "common/cursor.h"
#include "common/strconv.h"
#include "common/testdata/double_byte.h"

namespace {

// Code page 932: "a", HIRAGANA A (82 A0), HIRAGANA I (82 A2); 0x95 0x5C has a backslash as trail byte.
const char kMixed[] = "a\x82\xa0\x82\xa2";


// The capacities cover room for the terminator alone, cuts, the exact fit at 5 and one byte to
// spare.
TEST(BoundedCopy, CutsAndAlwaysTerminates) {
  struct Case {
    int n;
    const char* expected;
  } cases[] = {{1, ""}, {2, "a"}, {4, "abc"}, {5, "abcd"}, {6, "abcd"}};
  for (const Case& c : cases) {
    char dest[8];
    // The filler makes a missing terminator show up, as the compared text would then run on into
    // '#'.
    std::memset(dest, '#', sizeof dest);
    StrCopyBounded(dest, c.n, "abcd");
    EXPECT_STREQ(dest, c.expected) << c.n;
  }
  char untouched[4] = "xyz";
  // Zero and negative capacities must not even write a terminator.
  StrCopyBounded(untouched, 0, "abcd");
  StrCopyBounded(untouched, -5, "abcd");
  EXPECT_STREQ(untouched, "xyz");
  wchar_t wide[8];
  // Wide capacities count the terminator as well: 3 units hold two characters.
  WStrCopyBounded(wide, 3, L"abcd");
  EXPECT_STREQ(wide, L"ab");
  WStrCopyBounded(wide, 5, L"abcd");
  EXPECT_STREQ(wide, L"abcd");
}

TEST(BoundedCopy, AppendsUntilTheBufferIsFull) {
  char buffer[8];
  char* cursor = buffer;
  int remaining = sizeof buffer;
  AppendStringBounded(&cursor, &remaining, "abc");
  // Five bytes are left after "abc", so four letters and the terminator go in and remaining ends
  // at 1.
  AppendStringBounded(&cursor, &remaining, "defgh");
  EXPECT_STREQ(buffer, "abcdefg");
  EXPECT_EQ(remaining, 1);
  // With room only for the terminator, a further append must leave the text as it is.
  AppendStringBounded(&cursor, &remaining, "more");
  EXPECT_STREQ(buffer, "abcdefg");
  // The 'q' lies beyond the counted length of 3 and must not turn up in either result.
  const unsigned char short_text[] = {3, 'x', 'y', 'z', 'q'};
  CopyShortText(buffer, 3, short_text);
  EXPECT_STREQ(buffer, "xy");
  wchar_t wide[8];
  ShortTextToWide(wide, 8, short_text, 1252);
  EXPECT_STREQ(wide, L"xyz");
}

// Capacity 3 would keep "a" and the lead byte 82, and capacity 5 would end in the second 82; in
// both cases that byte has to go, which gives the same texts as capacities 2 and 4.
TEST_F(DoubleByte, ACutNeverKeepsALoneLeadByte) {
  struct Case {
    int n;
    const char* expected;
  } cases[] = {{2, "a"}, {3, "a"}, {4, "a\x82\xa0"}, {5, "a\x82\xa0"}, {6, kMixed}};
  for (const Case& c : cases) {
    char dest[8];
    StrCopyBounded(dest, c.n, kMixed);
    EXPECT_STREQ(dest, c.expected) << c.n;
  }
  // A backslash as trail byte belongs to its character.
  char dest[8];
  // Three bytes fit, 95 5C 95. The 5C is taken as a trail byte, so only the last 95 is dropped.
  StrCopyBounded(dest, 4, "\x95\x5c\x95\x5c");
  EXPECT_STREQ(dest, "\x95\x5c");
  char buffer[5];
  char* cursor = buffer;
  int remaining = sizeof buffer;
  // Four bytes would fit, but the fourth is a lone lead byte. Three stay, and remaining has to
  // reflect that: 5 - 3 = 2.
  AppendStringBounded(&cursor, &remaining, kMixed);
  EXPECT_STREQ(buffer, "a\x82\xa0");
  EXPECT_EQ(remaining, 2);  // room for one more single-byte character
  AppendStringBounded(&cursor, &remaining, "z");
  EXPECT_STREQ(buffer, "a\x82\xa0z");
}

TEST_F(DoubleByte, ConversionsKeepDoubleByteCharactersWhole) {
  const UINT cp = 932;
  char out[8];
  // A start value other than 0 or 1 shows that the function really sets the flag.
  int used = 7;
  WideToAnsi(out, 8, L"a\x3042\x3044", cp, &used);
  EXPECT_STREQ(out, kMixed);
  EXPECT_EQ(used, 0);
  // The whole text needs 6 bytes with its terminator, so this call and the next go through the
  // temporary buffer and the bounded cut.
  WideToAnsi(out, 4, L"a\x3042\x3044", cp, &used);
  EXPECT_STREQ(out, "a\x82\xa0");
  WideToAnsi(out, 3, L"a\x3042\x3044", cp, &used);
  EXPECT_STREQ(out, "a");
  EXPECT_EQ(used, 0);
  WideToAnsi(out, 8, L"\x0e01", cp, &used);  // no Thai in 932: the default character
  EXPECT_EQ(used, 1);
  // Two default characters and the terminator need 3 bytes, one more than there is, so the flag
  // stays 0 although characters were replaced.
  WideToAnsi(out, 2, L"\x0e01\x0e01", cp, &used);  // cut: the flag is not asked for
  EXPECT_EQ(used, 0);
  wchar_t wide[8];
  AnsiToWide(wide, 8, kMixed, cp);
  EXPECT_STREQ(wide, L"a\x3042\x3044");
  // Five bytes of source become three characters; capacity 3 keeps two of them and the terminator.
  AnsiToWide(wide, 3, kMixed, cp);
  EXPECT_STREQ(wide, L"a\x3042");
}

TEST(Conversion, FailuresLeaveTheDestinationEmpty) {
  wchar_t wide[8] = L"old";
  // The size query fails for this code page, so the old text must be gone and nothing put in its
  // place.
  AnsiToWide(wide, 8, "abc", 12345);
  EXPECT_STREQ(wide, L"");
  char out[8] = "old";
  int used = 5;
  WideToAnsi(out, 8, L"abc", 12345, &used);
  EXPECT_STREQ(out, "");
  EXPECT_EQ(used, 0);
  // Code page 1252 has no HIRAGANA A; the conversion still succeeds, with a question mark and the
  // flag set.
  WideToAnsi(out, 8, L"\x3042", 1252, &used);
  EXPECT_STREQ(out, "?");
  EXPECT_EQ(used, 1);
  AnsiToWide(wide, 8, "\xe4", 1252);
  EXPECT_STREQ(wide, L"\x00e4");
}

// Texts travel between the builds as UTF-8: both directions give back what went in, the length
// counts bytes, and what cannot be converted comes back empty.
TEST(Conversion, StringsRoundTripThroughUtf8) {
  // The literal is split before the "e" because a hex escape takes in every hex digit that
  // follows; the UTF-8 literal below is split for the same reason.
  const std::wstring text = L"Gr\x00f6\x00df" L"e \x20ac";
  const std::string utf8 = WideToAnsiString(text, CP_UTF8);
  EXPECT_EQ(utf8, "Gr\xc3\xb6\xc3\x9f" "e \xe2\x82\xac");
  EXPECT_EQ(AnsiToWideString(utf8.data(), static_cast<int>(utf8.size()), CP_UTF8), text);
  // The length is in bytes, and only the first two are widened.
  EXPECT_EQ(AnsiToWideString(utf8.data(), 2, CP_UTF8), L"Gr");
  EXPECT_EQ(AnsiToWideString(utf8.data(), 0, CP_UTF8), L"");
  EXPECT_EQ(AnsiToWideString(nullptr, 4, CP_UTF8), L"");
  EXPECT_EQ(AnsiToWideString("abc", 3, 12345), L"");
}

TEST(Searches, AnswerTheFirstIndexOrMinusOne) {
  const unsigned char bytes[] = {5, 7, 7};
  const std::uint16_t words[] = {1, 2, 3};
  int a, b;
  const void* pointers[] = {&a, &b};
  const IntPair pairs[] = {{1, 2}, {2, 1}, {2, 2}};
  const char* list[] = {"x", "y", "X", nullptr};
  // 7 stands at indexes 1 and 2; the first one counts.
  EXPECT_EQ(FindByte(bytes, 3, 7), 1);
  EXPECT_EQ(FindByte(bytes, 0, 5), -1);
  EXPECT_EQ(FindWord(words, 3, 3), 2);
  // The value is in the array but beyond the given count.
  EXPECT_EQ(FindWord(words, 2, 3), -1);
  EXPECT_EQ(FindPointer(pointers, 2, &b), 1);
  EXPECT_EQ(FindPointer(pointers, 2, nullptr), -1);
  // Both halves must match: {2, 1} at index 1 shares only the first.
  EXPECT_EQ(FindIntPair(pairs, 3, 2, 2), 2);
  EXPECT_EQ(FindIntPair(pairs, 3, 3, 1), -1);
  // "x" at index 0 must be passed over, since the comparison heeds case.
  EXPECT_EQ(FindStringInList(list, "X"), 2);
  EXPECT_EQ(FindStringInList(list, "z"), -1);
}

// Splits a multi-string into a vector so that whole lists can be compared; like the code under
// test, it stops at the first empty entry.
std::vector<std::string> Entries(const char* list) {
  std::vector<std::string> r;
  for (const char* p = list; *p; p += std::strlen(p) + 1) r.push_back(p);
  return r;
}

TEST(MultiString, SizesSearchesAndRemovesDuplicates) {
  EXPECT_EQ(MszSize(nullptr), 0);
  EXPECT_EQ(MszSize(""), 1);
  // The literal's own NUL serves as the closing one, so 3 + 2 + 1 = 6 bytes.
  EXPECT_EQ(MszSize("ab\0c\0"), 6);
  EXPECT_EQ(MszContains("ab\0Printers Port\0", "printers port", 0), 1);
  EXPECT_EQ(MszContains("ab\0Printers Port\0", "printers port", 1), 0);
  EXPECT_EQ(MszFind("Printers Port\0", "port", 0), 1);
  // With case heeded, "port" is not part of "Printers Port".
  EXPECT_EQ(MszFind("Printers Port\0", "port", 1), 0);
  struct Case {
    // Built with explicit lengths, because a plain literal would end at its first NUL; each length
    // includes the closing NUL, as in 4 * 2 + 1 = 9.
    std::string list;
    int exact;
    std::vector<std::string> expected;
  } cases[] = {
      {std::string("b\0a\0B\0c\0", 9), 0, {"a", "B", "c"}},
      {std::string("x\0X\0", 5), 0, {"X"}},
      {std::string("x\0X\0", 5), 1, {"x", "X"}},
      {std::string("x\0x\0x\0", 7), 1, {"x"}},
  };
  for (Case& c : cases) {
    // The function works in place, on the string's own buffer. Of equal entries the last one is
    // expected to stay, so "x" and "X" without regard to case leave "X".
    MszRemoveDuplicates(c.list.data(), c.exact);
    EXPECT_EQ(Entries(c.list.data()), c.expected);
  }
  // 5 + 6 + 4 bytes of entries and the closing NUL make 16. The expected order ignores case.
  std::string list("pear\0Apple\0fig\0", 16);
  MszSort(list.data());
  EXPECT_EQ(Entries(list.data()), (std::vector<std::string>{"Apple", "fig", "pear"}));
}

TEST_F(DoubleByte, MultiStringSearchMatchesOnCharacterBoundariesOnly) {
  // "\x60\x82" lies across two characters of the entry.
  EXPECT_EQ(MszFind("\x82\x60\x82\x61\0", "\x60\x82", 1), 0);
  // The second character starts at byte 2, on a boundary, so it is found.
  EXPECT_EQ(MszFind("\x82\x60\x82\x61\0", "\x82\x61", 1), 1);
}

TEST(MultiString, ConvertsToAndFromStringArrays) {
  CStringArray array;
  int size = -1;
  // An empty array still gives an allocated list that holds just the closing NUL.
  char* list = MszFromArray(array, &size);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(size, 1);
  EXPECT_EQ(MszSize(list), 1);
  ArrayFromMsz(list, array);
  EXPECT_EQ(array.GetSize(), 0);
  MszFree(list);
  array.Add("one");
  array.Add("two");
  list = MszFromArray(array, &size);
  ASSERT_NE(list, nullptr);
  // Two entries of 4 bytes each and the closing NUL.
  EXPECT_EQ(size, 9);
  EXPECT_EQ(std::string(list, 9), std::string("one\0two\0", 9));
  CStringArray back;
  // This entry has to vanish, since ArrayFromMsz replaces the contents instead of adding to them.
  back.Add("stale");
  ArrayFromMsz(list, back);
  ASSERT_EQ(back.GetSize(), 2);
  EXPECT_STREQ(back[0], "one");
  EXPECT_STREQ(back[1], "two");
  MszFree(list);
}

TEST(Cursor, TheHourglassGoesOnlyWhereACursorWasReplaced) {
  HCURSOR arrow = LoadCursor(nullptr, IDC_ARROW), wait = LoadCursor(nullptr, IDC_WAIT);
  SetCursor(arrow);
  {
    // The hourglass lasts as long as this object; the end of the block must bring the arrow back.
    CWaitCursor busy;
    EXPECT_EQ(GetCursor(), wait);
  }
  EXPECT_EQ(GetCursor(), arrow);
  SetCursor(nullptr);
  { CWaitCursor busy; }
  EXPECT_EQ(GetCursor(), wait);  // nothing to put back
  // The hourglass is still showing at this point. Ending this object must leave the arrow set
  // afterwards alone, not bring back the cursor from its construction.
  CWaitCursor later(0);
  SetCursor(arrow);
  later.End();
  EXPECT_EQ(GetCursor(), arrow);
}

}  // namespace
