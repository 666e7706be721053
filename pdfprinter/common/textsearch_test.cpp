// Double-byte aware searches (code page 932) and the shell's links and item-id lists.
#include <gtest/gtest.h>
#include <windows.h>
#include <shlobj.h>

#include <cstring>
#include <string>

#include "common/globals.h"
#include "common/strconv.h"
#include "common/testdata/double_byte.h"
#include "common/shelllink.h"
#include "common/textsearch.h"
#include "tests/temp_folder.h"

namespace {


// 0x95 0x5C is one character whose trail byte is a backslash.
const char kPath[] = "C:\\a\\\x95\\x.txt";  // C : \ a \ [95 5C] x . t x t

// The path holds backslashes at offsets 2 and 4 and a trail byte of the same value at offset 6.
// Character-wise searches step from 5 straight to 7, so the last backslash they see is at 4, while
// the byte search stops at 6.
TEST_F(DoubleByte, BackslashAsTrailByteIsFoundOnlyByPlainSearch) {
  struct Case {
    const char* what;
    char* (*search)(const char*, unsigned, int);
    int flag;
    int expected;  // offset, -1 none
  } cases[] = {
      {"last, DBCS", StrRChrDbcs, 1, 4},
      {"last, system setting", StrRChrDbcs, -1, 4},
      {"last, bytes", StrRChrDbcs, 0, 6},
      {"first, DBCS", StrChrDbcs, 1, 2},
  };
  for (const Case& c : cases) {
    char* p = c.search(kPath, '\\', c.flag);
    // A null result is mapped to -1 first, because subtracting kPath from a null pointer would
    // give no usable offset.
    EXPECT_EQ(p ? p - kPath : -1, c.expected) << c.what;
  }
  // A double-byte character is searched for by its combined code and found at its lead byte. In
  // the byte search each unit is at most 0xFF, so 0x955C can't match.
  EXPECT_EQ(StrChrDbcs(kPath, 0x955C, 1) - kPath, 5);
  EXPECT_EQ(StrChrDbcs(kPath, 0x955C, 0), nullptr);
  // Unlike strchr, a search for 0 gives null and not the terminator's address.
  EXPECT_EQ(StrChrDbcs(kPath, 0, 0), nullptr);
  EXPECT_EQ(StrRChrDbcs(kPath, 0, 1), nullptr);
}

TEST_F(DoubleByte, SetSearchAndSubTextSearchKeepCharactersWhole) {
  const char text[] = "\x95\\x\\y";
  // The set's order doesn't matter: y is at offset 4 and the whole backslash at 3, and the lowest
  // address wins.
  EXPECT_EQ(StrPBrkDbcs(text, "y\\", 1) - text, 3);
  EXPECT_EQ(StrPBrkDbcs(text, "y\\", 0) - text, 1);
  EXPECT_EQ(StrPBrkDbcs(text, "z", 1), nullptr);
  // "A0 82" first spans two characters, later starts on a boundary (0xA0 alone is one character).
  const char hay[] = "\x82\xa0\x82\xa2x\xa0\x82\xa2";
  // The byte match at 1 lies inside the character at 0, so the walk lands on 2 and searches again
  // from there, reaching 5.
  EXPECT_EQ(StrStrDbcs(hay, "\xa0\x82", 1) - hay, 5);
  EXPECT_EQ(StrStrDbcs(hay, "\xa0\x82", 0) - hay, 1);
  EXPECT_EQ(StrStrDbcs(hay, "\xa2\xa0", 1), nullptr);
  // An empty search text matches at once, at the start.
  EXPECT_EQ(StrStrDbcs(hay, "", 1), hay);
}

TEST(ItemIdLists, SizesConcatenationAndPrefixes) {
  IMalloc* malloc = nullptr;
  ASSERT_TRUE(SUCCEEDED(SHGetMalloc(&malloc)));
  // Two lists of hand-made items: each item is its u16 size and its bytes; two zero bytes end it.
  const BYTE a[] = {4, 0, 'x', 'y', 3, 0, 'z', 0, 0};
  const BYTE b[] = {5, 0, '1', '2', '3', 0, 0};
  auto pa = reinterpret_cast<LPCITEMIDLIST>(a);
  auto pb = reinterpret_cast<LPCITEMIDLIST>(b);
  // The size counts both items (4 + 3) but not the two zero bytes that end the list.
  EXPECT_EQ(GetPidlSize(pa), 7u);
  EXPECT_EQ(GetPidlSize(pb), 5u);
  EXPECT_EQ(GetPidlSize(nullptr), 0u);
  LPITEMIDLIST both = ConcatPidls(malloc, pa, pb);
  ASSERT_NE(both, nullptr);
  EXPECT_EQ(GetPidlSize(both), 12u);
  EXPECT_EQ(std::memcmp(both, a, 7), 0);
  // Seven bytes are compared, so the end mark behind b's item is checked too.
  EXPECT_EQ(std::memcmp(reinterpret_cast<BYTE*>(both) + 7, b, 7), 0);
  EXPECT_EQ(PidlStartsWith(malloc, both, pa), 1);
  EXPECT_EQ(PidlStartsWith(malloc, both, pb), 0);
  EXPECT_EQ(PidlStartsWith(malloc, pa, both), 0);
  malloc->Free(both);

  char out[8];
  STRRET s{};
  s.uType = STRRET_CSTR;
  std::strcpy(s.cStr, "inline text");
  StrRetToText(malloc, pa, &s, out, sizeof out);
  // Eight bytes leave room for seven characters and the terminator.
  EXPECT_STREQ(out, "inline ");
  s.uType = STRRET_OFFSET;
  // The offset counts from the start of the item list. The text runs on into the next item's size,
  // whose low byte is 3 and whose high byte 0 ends it.
  s.uOffset = 2;
  StrRetToText(malloc, pa, &s, out, sizeof out);
  EXPECT_STREQ(out, "xy\x03");
  s.uType = STRRET_WSTR;
  s.pOleStr = static_cast<LPWSTR>(malloc->Alloc(8));
  std::memcpy(s.pOleStr, L"abc", 8);
  StrRetToText(malloc, pa, &s, out, sizeof out);
  EXPECT_STREQ(out, "abc");
  // The pointer is null after the call, so the test doesn't free the string itself.
  EXPECT_EQ(s.pOleStr, nullptr);
  malloc->Release();
}

TEST(ShellLinks, ProgramLinksAndPrinterLinks) {
  ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
  {
    // The inner block destroys the folder before CoUninitialize runs.
    test::TempFolder folder;
    char system[MAX_PATH];
    GetSystemDirectoryA(system, MAX_PATH);
    const std::string target = std::string(system) + "\\notepad.exe";
    const std::string link = folder.path() + "\\Notepad.lnk";
    EXPECT_EQ(CreateShortcut(target.c_str(), link.c_str(), "Editor", system, SW_SHOWNORMAL, "/a",
                             target.c_str(), 0),
              1);
    EXPECT_NE(GetFileAttributesA(link.c_str()), INVALID_FILE_ATTRIBUTES);
    // The old content shows that a link without a printer still empties the buffer.
    char out[64] = "stale";
    EXPECT_EQ(GetShortcutPrinter(link.c_str(), out, sizeof out), 0);
    EXPECT_STREQ(out, "");
    EXPECT_EQ(GetShortcutPrinter((folder.path() + "\\missing.lnk").c_str(), nullptr, 0), 0);

    const std::string printer_link = folder.path() + "\\Printer.lnk";
    EXPECT_EQ(CreatePrinterShortcut("No Such Printer 4711", printer_link.c_str()), 0);
    EXPECT_EQ(GetFileAttributesA(printer_link.c_str()), INVALID_FILE_ATTRIBUTES);
    // A link cannot be saved into a folder that does not exist.
    EXPECT_EQ(CreateShortcut(target.c_str(), (folder.path() + "\\no\\x.lnk").c_str(), nullptr,
                             nullptr, SW_SHOWNORMAL, nullptr, nullptr, 0),
              0);
  }
  CoUninitialize();
}

}  // namespace
