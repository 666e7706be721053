// Array searches and sorts, list texts, lines, differences, the clipboard's file list and
// archived short texts.
#include <gtest/gtest.h>
#include <windows.h>
#include <shellapi.h>

#include <string>
#include <vector>

#include "common/arraytext.h"
#include "common/globals.h"
#include "common/strconv.h"

namespace {

CStringArray Array(std::initializer_list<const char*> items) {
  CStringArray a;
  for (const char* s : items) a.Add(s);
  return a;
}

std::vector<std::string> Items(const CStringArray& a) {
  std::vector<std::string> v;
  for (int i = 0; i < a.GetSize(); ++i) v.push_back(a[i].c_str());
  return v;
}

using V = std::vector<std::string>;

TEST(Arrays, FindRemoveAndSort) {
  int x = 0, y = 0, z = 0;
  CPtrArray ptrs;
  ptrs.Add(&y);
  ptrs.Add(&x);
  EXPECT_EQ(PtrArrayFind(ptrs, &y, -1), 1);
  EXPECT_EQ(PtrArrayFind(ptrs, &x, 1), 0);  // only the first element is searched
  EXPECT_EQ(PtrArrayFind(ptrs, &z, -1), 0);
  EXPECT_EQ(PtrArrayIndexOf(ptrs, &y), 0);
  EXPECT_EQ(PtrArrayIndexOf(ptrs, &z), -1);
  SortPtrArray(ptrs, -1);
  // Where the locals lie in memory is not fixed, so only the order of the two addresses is
  // checked.
  EXPECT_LT(reinterpret_cast<std::uintptr_t>(ptrs.GetAt(0)), reinterpret_cast<std::uintptr_t>(ptrs.GetAt(1)));
  EXPECT_EQ(PtrArrayRemove(ptrs, &y), 1);
  EXPECT_EQ(PtrArrayRemove(ptrs, &y), 0);
  EXPECT_EQ(ptrs.GetSize(), 1);

  CWordArray words;
  for (unsigned short w : {9, 3, 7}) words.Add(w);
  EXPECT_EQ(WordArrayFind(words, 7, -1), 3);
  // Sorts 9 and 3 alone, giving 3, 9, 7. A sort of the whole array would have put 9 last.
  SortWordArray(words, 2);
  EXPECT_EQ(words.GetAt(0), 3);
  EXPECT_EQ(words.GetAt(2), 7);

  CStringArray names = Array({"B", "a", "A", "b"});
  EXPECT_EQ(StringArrayFind(names, "a", 1), 2);
  // Ignoring case, the search stops at "a" in position 2, before the exact "A" in position 3.
  EXPECT_EQ(StringArrayFind(names, "A", 0), 2);
  EXPECT_EQ(StringArrayFind(names, "c", 0), 0);
  SortStringArray(names, -1, 0);
  EXPECT_EQ(Items(names), (V{"A", "a", "B", "b"}));
  // By byte value all capitals come before the small letters, so "B" now stands ahead of "a".
  SortStringArray(names, -1, 1);
  EXPECT_EQ(Items(names), (V{"A", "B", "a", "b"}));
  EXPECT_EQ(StringArrayRemove(names, "b"), 1);  // the first equal ignoring case
  EXPECT_EQ(Items(names), (V{"A", "a", "b"}));
  EXPECT_EQ(StringArrayRemove(names, "x"), 0);
  EXPECT_STREQ(StringArrayGetAt(names, 1), "a");
}

TEST(ListTexts, JoinSplitLinesAndDifferences) {
  EXPECT_STREQ(JoinStringList(Array({"a", "b", "c"}), ";"), "a;b;c");
  EXPECT_STREQ(JoinStringList(Array({"", "a", "", "c"}), ","), "a,,c");
  char separator[16];
  // Reads the same profile entry as the code under test, so the expected text holds under any
  // regional setting.
  GetProfileStringA("Intl", "sList", ",", separator, sizeof separator);
  EXPECT_EQ(std::string(JoinStringList(Array({"a", "b"}))), std::string("a") + separator + "b");

  struct Split {
    const char* text;
    const char* separator;
    V parts;
  } splits[] = {
      {" a ; b;;c ", ";", {"a", "b", "", "c"}},
      {"a;", ";", {"a"}},
      {"", ";", {}},
      {"x<>y", "<>", {"x", "y"}},
      {"\t one \r\n", ";", {"one"}},
  };
  for (const Split& s : splits) {
    // The entry already there must survive, and it is counted in the return value, hence the added
    // 1.
    CStringArray parts = Array({"kept"});
    EXPECT_EQ(SplitStringList(s.text, parts, s.separator), static_cast<int>(s.parts.size()) + 1);
    V expected = {"kept"};
    expected.insert(expected.end(), s.parts.begin(), s.parts.end());
    EXPECT_EQ(Items(parts), expected) << s.text;
  }

  struct Lines {
    const char* text;
    V lines;
  } lines[] = {{"x\r\ny\nz", {"x", "y", "z"}}, {"a\r\n", {"a", ""}}, {"", {""}}, {"a\rb", {"a", "b"}},
               {"a\n\nb", {"a", "", "b"}}};
  for (const Lines& l : lines) {
    // Here, unlike in the split by separator, the earlier entry must be gone afterwards.
    CStringArray out = Array({"old"});
    EXPECT_EQ(SplitToStringArray(l.text, 0, out), static_cast<int>(l.lines.size()));
    EXPECT_EQ(Items(out), l.lines) << l.text;
  }

  CStringArray only_second, only_first;
  // "a" is only in the first list, "b" and "B" pair off, "c" comes before "d" and is only in the
  // second, and "d" is left over.
  EXPECT_EQ(DiffStringArrays(Array({"a", "b", "d"}), Array({"B", "c"}), only_second, only_first), 1);
  EXPECT_EQ(Items(only_first), (V{"a", "d"}));
  EXPECT_EQ(Items(only_second), (V{"c"}));
  // The arrays still hold the last result, so this also checks that they are emptied.
  EXPECT_EQ(DiffStringArrays(Array({"a"}), Array({"A"}), only_second, only_first), 0);
  EXPECT_EQ(only_first.GetSize(), 0);

  // The size includes the terminator: eight letters need 9 bytes, so with 8 the text is cut and
  // ends in dots.
  EXPECT_STREQ(CStringFromChars("abcdefgh", 8), "abc...");
}

TEST(ListTexts, LineEndsInsideDoubleByteCharactersAreNotLineEnds) {
  // The flag and the code page are shared by the whole process, so both are set back at the end
  // for the tests that follow.
  const int saved = CommonGlobals.DbcsEnabled;
  CommonGlobals.DbcsEnabled = 1;
  SetDbcsCodePageForTests(932);
  CStringArray out;
  // 0x81 0x0A is no character of code page 932, but a lead byte takes the next byte with it.
  EXPECT_EQ(SplitToStringArray("a\x81\nb\nc", 1, out), 2);
  // Read byte by byte, the 0x0A after 0x81 is a line end again, which makes the third line.
  EXPECT_EQ(SplitToStringArray("a\x81\nb\nc", 0, out), 3);
  CommonGlobals.DbcsEnabled = saved;
  SetDbcsCodePageForTests(0);
}

TEST(ShortTexts, RoundTripAndOldCounts) {
  CArchive out;
  ArchiveWriteShortString(out, "");
  ArchiveWriteShortString(out, "abc");
  // The count is stored low byte first and no terminator follows the text; an empty text is its
  // two count bytes alone.
  ASSERT_EQ(out.Bytes(), (std::vector<unsigned char>{0, 0, 3, 0, 'a', 'b', 'c'}));
  CArchive in(out.Bytes().data(), out.Bytes().size());
  EXPECT_STREQ(ArchiveReadShortString(in), "");
  EXPECT_STREQ(ArchiveReadShortString(in), "abc");

  std::string longest(70000, 'x');
  CArchive big;
  ArchiveWriteShortString(big, longest.c_str());
  // The 70000 letters are cut to the largest count, 65535, behind the 2 bytes of the count. With
  // single-byte letters the limit is used in full.
  EXPECT_EQ(big.Bytes().size(), 2u + 65535u);

  // Old archives count characters on Japanese systems: 2 characters, 3 bytes.
  const unsigned char old[] = {2, 0, 0x82, 0xa0, 'z', 1, 0, 'q'};
  char saved_name[80];
  lstrcpyA(saved_name, CommonGlobals.SystemLanguageName);
  const int saved = CommonGlobals.DbcsEnabled;
  CommonGlobals.DbcsEnabled = 1;
  SetDbcsCodePageForTests(932);
  lstrcpyA(CommonGlobals.SystemLanguageName, "Japanese");
  CArchive japanese(old, sizeof old);
  EXPECT_STREQ(ArchiveReadOldShortString(japanese), "\x82\xa0z");
  // Getting "q" shows that the first read consumed all 3 text bytes and stopped right at the next
  // count.
  EXPECT_STREQ(ArchiveReadOldShortString(japanese), "q");
  lstrcpyA(CommonGlobals.SystemLanguageName, "German");
  CArchive german(old, sizeof old);
  // With another language name the same count of 2 means bytes, so "z" is no longer part of the
  // text.
  EXPECT_STREQ(ArchiveReadOldShortString(german), "\x82\xa0");
  // Two count bytes and two text bytes were read.
  EXPECT_EQ(german.Position(), 4u);
  lstrcpyA(CommonGlobals.SystemLanguageName, saved_name);
  CommonGlobals.DbcsEnabled = saved;
  SetDbcsCodePageForTests(0);

  // A stored text longer than the old reader keeps is cut, and the archive stays in step.
  CArchive stored;
  // The writer can stand in for an old archive here: for single-byte letters the count is the same
  // in characters and in bytes, whatever the system language.
  ArchiveWriteShortString(stored, std::string(300, 'y').c_str());
  ArchiveWriteShortString(stored, "next");
  CArchive again(stored.Bytes().data(), stored.Bytes().size());
  EXPECT_EQ(std::string(ArchiveReadOldShortString(again)), std::string(259, 'y'));
  // Reads properly only if the 41 letters that were not kept have been consumed too.
  EXPECT_STREQ(ArchiveReadOldShortString(again), "next");
}

TEST(Clipboard, FileListAsDropBlock) {
  // This replaces whatever the clipboard of the machine running the test holds.
  ASSERT_EQ(CopyListToClipboard(Array({"C:\\a.txt", "C:\\b c.pdf"})), 1);
  ASSERT_TRUE(OpenClipboard(nullptr));
  HDROP drop = static_cast<HDROP>(GetClipboardData(CF_HDROP));
  ASSERT_NE(drop, nullptr);
  // The index 0xFFFFFFFF asks for the number of files instead of a name.
  ASSERT_EQ(DragQueryFileA(drop, 0xFFFFFFFF, nullptr, 0), 2u);
  char name[MAX_PATH];
  // The second path lies behind the first one's terminator, so reading it checks the list's layout
  // as well as its offset; its blank must not split it.
  DragQueryFileA(drop, 1, name, MAX_PATH);
  EXPECT_STREQ(name, "C:\\b c.pdf");
  // The drop handle belongs to the clipboard, so it is not freed here.
  CloseClipboard();
}

}  // namespace
