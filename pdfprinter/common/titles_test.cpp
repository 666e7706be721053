// Job and file names from document titles, remote names, number texts and scanners.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "common/globals.h"
#include "common/msgbox.h"
#include "common/strconv.h"
#include "common/testdata/msgbox_recorder.h"
#include "common/titles.h"
#include "qfx_ids.h"

namespace {

// InitCommonLibrary runs once, ahead of the group's first test, and must return 1.
class Titles : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_EQ(InitCommonLibrary(GetModuleHandleA(nullptr)), 1); }
};

// The second case shows the single rule: once the address prefix is gone, " - Notepad" stays.
// "microsoft excel - a - b" is cut at its first dash, and the pattern matches despite the small
// letters.
TEST_F(Titles, JobNamesApplyTheFirstMatchingRuleOnly) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"http://example.org/docs/", "example.org/docs"},
      {"HTTP://host/a - Notepad", "host/a - Notepad"},
      {"http://", ""},
      {"Microsoft Word - Report.doc", "Report.doc"},
      {"microsoft excel - a - b", "a - b"},
      {"Visio-Drawing1", "Drawing1"},
      {"readme.txt - Notepad", "readme.txt"},
      {"Plain title", "Plain title"},
  };
  for (const Case& c : cases) {
    char title[64];
    // The title is edited in place, so each case needs a writable copy.
    std::strcpy(title, c.in);
    CleanupJobName(title);
    EXPECT_STREQ(title, c.out) << c.in;
  }
}

// With the programs' case, as the kernel-mode driver matches them.
TEST_F(Titles, JobNamesWithExactCaseShortenOnlyTitlesOfThatCase) {
  // "microsoft x - Notepad" fails the Microsoft pattern because of its small m, so the chain goes
  // on to the Notepad rule and leaves "microsoft x". Ignoring case, the same title would give
  // "Notepad".
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"Microsoft Word - Report.doc", "Report.doc"},
      {"microsoft excel - a - b", "microsoft excel - a - b"},
      {"microsoft x - Notepad", "microsoft x"},
      {"Visio-Drawing1", "Drawing1"},
      {"VISIO-Drawing1", "VISIO-Drawing1"},
      {"readme.txt - notepad", "readme.txt - notepad"},
  };
  for (const Case& c : cases) {
    char title[64];
    std::strcpy(title, c.in);
    CleanupJobName(title, true);
    EXPECT_STREQ(title, c.out) << c.in;
  }
}

TEST_F(Titles, FileNamesFromTitles) {
  // A file type of our own, registered for the test.
  HKEY key;
  // MakeFileNameFromTitle drops an extension when it can open its key under HKEY_CLASSES_ROOT, so
  // the test needs one that surely exists.
  ASSERT_EQ(RegCreateKeyExA(HKEY_CLASSES_ROOT, ".qfdoc", 0, nullptr, 0, KEY_ALL_ACCESS,
                            nullptr, &key, nullptr),
            ERROR_SUCCESS);
  RegCloseKey(key);
  char default_name[MAX_PATH];
  // The expected default comes from the same string resource, so the test doesn't depend on its
  // wording.
  LoadStringArgs(default_name, MAX_PATH, IDS_DEFAULT_FILE_NAME);
  ASSERT_STRNE(default_name, "");
  // The first case goes through each stage: the program's name is cut, ":" and "?" become
  // underscores, .qfdoc is dropped as registered, and the underscore left at the end is trimmed.
  // "LPT1.qfdoc" shows that the device check sees the name after its extension is gone.
  struct Case {
    const char* title;
    int result;
    const char* name;  // null: the default name
  } cases[] = {
      {"Microsoft Word - Q3: plan?.qfdoc", 1, "Q3_ plan"},
      {"a.b.qfnotregistered", 1, "a_b_qfnotregistered"},
      {"a.b.qfdoc", 1, "a_b"},
      {"___", 0, nullptr},
      {"...", 0, nullptr},
      {"", 0, nullptr},
      {"a__b", 1, "a_b"},
      {"a_:_b", 1, "a_b"},
      {"<a|b>\r\n", 1, "a_b"},
      {"con", 1, "con_"},
      {"LPT1.qfdoc", 1, "LPT1_"},
      {"COM10", 1, "COM10"},
      {"\x95\\x", 1, "\x95_x"},  // in a German system 0x95 is a character of its own
  };
  for (const Case& c : cases) {
    // The old content proves that `out` is written on failure too.
    char out[MAX_PATH] = "stale";
    EXPECT_EQ(MakeFileNameFromTitle(c.title, out), c.result) << c.title;
    EXPECT_STREQ(out, c.name ? c.name : default_name) << c.title;
  }
  std::string longest(400, 'x');
  char out[MAX_PATH];
  EXPECT_EQ(MakeFileNameFromTitle(longest.c_str(), out), 1);
  // MAX_PATH is 260, which leaves 259 characters and the terminator.
  EXPECT_EQ(std::strlen(out), 259u);
  RegDeleteKeyA(HKEY_CLASSES_ROOT, ".qfdoc");
}

TEST_F(Titles, DoubleByteTitlesKeepTheirTrailBytes) {
  // The setting is shared by the whole process, so it is saved here and put back at the end for
  // the tests that follow.
  const int saved = CommonGlobals.DbcsEnabled;
  CommonGlobals.DbcsEnabled = 1;
  SetDbcsCodePageForTests(932);
  char out[MAX_PATH];
  EXPECT_EQ(MakeFileNameFromTitle("\x95\\x/y", out), 1);
  // The backslash behind 0x95 belongs to that character and stays, while the slash is replaced.
  EXPECT_STREQ(out, "\x95\\x_y");
  char dst[8];
  // Three bytes are free before the dots. The third would be the lead byte 0x82 without its trail
  // byte, so the copy ends after "ab".
  CopyWithEllipsis(dst, "ab\x82\xa0\x82\xa2xyz", 8);  // the cut keeps whole characters only
  EXPECT_STREQ(dst, "ab...");
  CommonGlobals.DbcsEnabled = saved;
  SetDbcsCodePageForTests(0);
}

TEST_F(Titles, EllipsisAndNumberTexts) {
  char dst[16];
  CopyWithEllipsis(dst, "abcdefgh", 8);
  EXPECT_STREQ(dst, "abc...");
  CopyWithEllipsis(dst, "abcdefg", 8);  // exactly size - 1 characters: shortened too
  EXPECT_STREQ(dst, "abc...");
  CopyWithEllipsis(dst, "abcdef", 8);
  EXPECT_STREQ(dst, "abcdef");

  // The value 100 checks that zeros before the point survive. -1.25 lies exactly between two
  // one-digit results, and the test expects -1.2.
  struct Double {
    double value;
    int precision;
    const char* text;
  } doubles[] = {{2.5, 6, "2.5"}, {3.0, 6, "3"}, {0.0, 6, "0"}, {-1.25, 1, "-1.2"}, {100.0, 3, "100"}};
  for (const Double& d : doubles) {
    char buffer[64];
    EXPECT_STREQ(FormatDoublePrec(d.value, d.precision, buffer), d.text) << d.value;
  }

  // Builds the expected text from the same resource, so just the number and the choice of unit are
  // checked.
  auto with = [](UINT id, const char* number) {
    char text[80];
    LoadStringArgs(text, 80, id, number);
    return std::string(text);
  };
  // The sizes sit at the edges of the rules: 400 would round to 0 but shows 1, 999600 rounds up to
  // 1000 and so changes the unit, and 1950000 has its second decimal cut. The largest DWORD would
  // wrap if the rounding were done in 32 bits.
  struct Size {
    DWORD bytes;
    UINT id;
    const char* number;
  } sizes[] = {{0, IDS_SIZE_KB, "0"},         {400, IDS_SIZE_KB, "1"},
               {999400, IDS_SIZE_KB, "999"},  {999600, IDS_SIZE_MB, "1.0"},
               {1950000, IDS_SIZE_MB, "1.9"}, {0xFFFFFFFF, IDS_SIZE_MB, "4294.9"}};
  for (const Size& s : sizes) {
    char buffer[80];
    EXPECT_EQ(FormatByteSize(s.bytes, buffer), with(s.id, s.number)) << s.bytes;
  }
}

TEST(Parsing, NumbersAndLists) {
  // The variables start with a value other than 0, so a failed parse can be seen to reset them.
  unsigned long hex = 7;
  EXPECT_EQ(ParseHex("1f", &hex, 0), 1);
  EXPECT_EQ(hex, 31u);
  EXPECT_EQ(ParseHex("1g", &hex, 0), 0);
  EXPECT_EQ(hex, 0u);
  // With trailing text allowed the digits before it count, so "1g" gives 1.
  EXPECT_EQ(ParseHex("1g", &hex, 1), 1);
  EXPECT_EQ(hex, 1u);
  long value = 7;
  EXPECT_EQ(ParseDecimal("", &value, 1), 0);
  EXPECT_EQ(value, 0);
  EXPECT_EQ(ParseDecimal("-42", &value, 0), 1);
  EXPECT_EQ(value, -42);
  // Allowing trailing text doesn't help when no digit comes first.
  EXPECT_EQ(ParseDecimal("x", &value, 1), 0);
  // The number exceeds the 32-bit long of Windows and is refused, not clipped to the largest
  // value.
  EXPECT_EQ(ParseDecimal("99999999999", &value, 0), 0);
  EXPECT_EQ(ParseOctal("17", &value, 0), 1);
  EXPECT_EQ(value, 15);
  double d = 1;
  EXPECT_EQ(ParseDouble("2.5", &d, 0), 1);
  EXPECT_EQ(d, 2.5);
  EXPECT_EQ(ParseDouble("2.5mm", &d, 0), 0);
  EXPECT_EQ(d, 0.0);
  EXPECT_EQ(ParseDouble("1e999", &d, 0), 0);

  int* values = nullptr;
  int count = 0;
  // The empty item between the commas keeps its place as 0, so the count stays 3. The array
  // belongs to the test, which frees it before the next call stores another.
  ASSERT_EQ(ParseIntList("1,,3", &values, &count), 1);
  ASSERT_EQ(count, 3);
  EXPECT_EQ(values[0], 1);
  EXPECT_EQ(values[1], 0);
  EXPECT_EQ(values[2], 3);
  std::free(values);
  // The blank before the number is skipped and the x behind it ends it.
  ASSERT_EQ(ParseIntList(" -5x,7", &values, &count), 1);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(values[0], -5);
  std::free(values);
}

TEST(RemoteNames, ServersRestsAndCommaForms) {
  char server[32];
  EXPECT_EQ(GetUncServer("\\\\srv\\share\\x", server, sizeof server, 0), 1);
  EXPECT_STREQ(server, "srv");
  EXPECT_EQ(GetUncServer("\\\\srv\\share", server, sizeof server, 1), 1);
  EXPECT_STREQ(server, "\\\\srv");
  EXPECT_EQ(GetUncServer("\\\\srv\\share", server, 3, 0), 0);  // no room for "srv" and its end
  EXPECT_STREQ(server, "");
  // A negative size means unlimited, so the buffer must really be large enough, as it is here.
  EXPECT_EQ(GetUncServer("\\\\srv\\share", server, -1, 0), 1);
  // A server name needs a separator behind it, so a bare server gives 0 and its rest is the empty
  // text at the end.
  EXPECT_EQ(GetUncServer("\\\\srv", server, sizeof server, 0), 0);
  EXPECT_STREQ(GetUncRest("\\\\srv"), "");
  EXPECT_STREQ(GetUncRest("\\\\srv\\share\\x"), "share\\x");
  const char* rest = nullptr;
  EXPECT_EQ(SplitCommaUncName(",,srv,Printer A", server, sizeof server, &rest), 1);
  EXPECT_STREQ(server, "srv");
  EXPECT_STREQ(rest, "Printer A");
  // The server is found, but an empty rest makes the split fail.
  EXPECT_EQ(SplitUncName("\\\\srv\\", server, sizeof server, &rest), 0);
  EXPECT_EQ(IsUncName("\\\\a"), 1);
  EXPECT_EQ(IsCommaUncName(",a"), 0);

  char text[32];
  EXPECT_EQ(BackslashesToCommasN(text, sizeof text, "\\\\srv\\p"), 7);
  EXPECT_STREQ(text, ",,srv,p");
  // Source and destination are the same buffer, which turns the text back in place.
  EXPECT_EQ(CommasToBackslashesCopy(text, text), 7);
  EXPECT_STREQ(text, "\\\\srv\\p");
}

TEST(Scanners, BracketsAsciiLengthsAndLastCharacters) {
  const char* t1 = "(a(b)c)";
  // The inner pair raises the depth to 2 and brings it back to 1, so the match is the last
  // bracket.
  EXPECT_EQ(FindClosingBracket(t1), t1 + 6);
  const char* t2 = "(a[b)";
  EXPECT_EQ(FindClosingBracket(t2), t2 + 4);
  EXPECT_EQ(FindClosingBracket("(a"), nullptr);
  // The text must begin with an opening bracket; the function doesn't search for one.
  EXPECT_EQ(FindClosingBracket("a)"), nullptr);
  EXPECT_EQ(FindClosingBracket(""), nullptr);

  const unsigned char zeros[8] = {};
  const unsigned char five[5] = {1, 2, 3, 4, 5};
  // Two groups of zeros take one character each, plus the fixed 4.
  EXPECT_EQ(GetAscii85Length(zeros, 8, 0, 0), 6);
  // One full group takes 5, the single byte left over takes 2, and the fixed 4 make 11.
  EXPECT_EQ(GetAscii85Length(five, 5, 0, 0), 11);
  EXPECT_EQ(GetAscii85Length(five, 5, 5, 0), 13);  // a line break before the second group
  EXPECT_EQ(GetAscii85Length(five, 5, 0, 1), 7);   // stops once the sum is above the length
  EXPECT_EQ(GetAscii85Length(zeros, 0, 0, 0), 4);

  int position = -1;
  // Plain bytes come back sign-extended, so the expected value is negative as well.
  EXPECT_EQ(GetLastCharEx("ab\xe9", -1, 0, &position), static_cast<signed char>('\xe9'));
  EXPECT_EQ(position, 2);
  EXPECT_EQ(GetLastCharEx("", -1, 0, &position), 0);
  EXPECT_EQ(position, 0);
  const int saved = CommonGlobals.DbcsEnabled;
  CommonGlobals.DbcsEnabled = 1;
  SetDbcsCodePageForTests(932);
  // The last character is the pair at offset 1, returned as one code with the lead byte on top.
  EXPECT_EQ(GetLastCharEx("a\x95\\", -1, 1, &position), 0x955C);
  EXPECT_EQ(position, 1);
  // The bytes are a backslash, the pair 0x95 0x5C and another backslash. Read as characters there
  // are two backslashes, read as bytes three.
  EXPECT_EQ(CountCharA("\\\x95\\\\", 4, '\\', 1), 2);
  EXPECT_EQ(CountCharA("\\\x95\\\\", 4, '\\', 0), 3);
  EXPECT_EQ(HasDbcsChars("a\x95\\"), 1);
  CommonGlobals.DbcsEnabled = saved;
  SetDbcsCodePageForTests(0);

  const char* list[] = {"One", "two", nullptr};
  // Positions count from 1, so the second entry gives 2.
  EXPECT_EQ(FindStringNoCase(list, "TWO"), 2);
  EXPECT_EQ(FindStringNoCase(list, "three"), 0);
  EXPECT_EQ(StartsWith("ab", "ABc", 0), 1);
  EXPECT_EQ(StartsWith("ab", "ABc", 1), 0);
  EXPECT_EQ(StartsWith("abcd", "abc", 0), 0);
  EXPECT_STREQ(SkipWhitespace(" \t\r\nx y"), "x y");
  EXPECT_STREQ(SkipToWhitespace("xy\tz"), "\tz");
}

TEST(CodePages, CharactersAndTextsInOtherCodePages) {
  MsgBoxRecorder boxes;  // none of these may ask anything: a box would wait for a click
  // A character without a form in the code page must give 0, not the code of the replacement
  // character.
  struct Code {
    wchar_t code;
    UINT code_page;
    int expected;
  } codes[] = {
      {L'A', 1252, 0x41},        {0x20AC, 1252, 0x80},   // the euro sign has a byte of its own
      {0x00E4, 1252, 0xE4},      {0x3042, 1252, 0},      // no form in the Western code page
      {0x3042, 932, 0x82A0},     {0xFF71, 932, 0xB1},    // double-byte and half-width katakana
      {0x0416, 1251, 0xC6},      {0x0416, 1252, 0},
  };
  for (const Code& c : codes) EXPECT_EQ(WideCharToCode(c.code, c.code_page), c.expected) << static_cast<int>(c.code) << " " << c.code_page;

  struct InPlace {
    const wchar_t* text;
    UINT code_page;
    const char* expected;
  } texts[] = {
      {L"Gr\x00fc\x00df" L"e", 1252, "Gr\xfc\xdf" "e"},
      {L"", 1252, ""},
      {L"\x3042\x3044", 932, "\x82\xa0\x82\xa2"},  // two bytes per character: the room is just enough
      {L"a\x3042", 1252, "a?"},
  };
  for (const InPlace& t : texts) {
    wchar_t buffer[16] = {};
    std::memcpy(buffer, t.text, (std::wcslen(t.text) + 1) * sizeof(wchar_t));
    // The mark sits right behind the terminator, so a conversion that wrote past the text's own
    // room would change it. Two kana take 4 bytes and a terminator, out of 6.
    buffer[std::wcslen(t.text) + 1] = L'#';  // beyond the text's room: stays
    WideToAnsiInPlace(buffer, t.code_page);
    EXPECT_STREQ(reinterpret_cast<const char*>(buffer), t.expected);
    EXPECT_EQ(buffer[std::wcslen(t.text) + 1], L'#');
  }

  char out[16];
  // The filling shows which bytes the call leaves untouched.
  std::memset(out, 'x', sizeof out);
  EXPECT_EQ(WideToLatin1(L"Gr\x00fc\x00df" L"e", out), 5);
  EXPECT_STREQ(out, "Gr\xfc\xdf" "e");
  std::memset(out, 'x', sizeof out);
  EXPECT_EQ(WideToLatin1(L"ab\x20ac", out), 0);  // outside Latin-1: the bytes so far, not terminated
  EXPECT_EQ(std::string(out, 3), "abx");
  // An empty text also returns 0, but here the terminator is written, which the next check tells
  // apart from a failure.
  EXPECT_EQ(WideToLatin1(L"", out), 0);
  EXPECT_EQ(out[0], 0);
  EXPECT_TRUE(boxes.calls.empty());
}

}  // namespace
