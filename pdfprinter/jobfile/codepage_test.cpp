/*
 * Checks the code pages from both ends: known characters, strings and glyphs against the codes
 * they must give, and whole tables written out for a comparison made elsewhere. The fixed pages
 * are shared constant objects, so the tests that use them depend on no order among themselves.
 * Glyph lookup is tried first on a table filled by hand, then on one built from a font selected
 * into a memory device context, where the expected values come from the font's own character map.
 */
#include "jobfile/codepage.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>

#include "common/testdata/msgbox_recorder.h"
#include "jobfile/ttf.h"

namespace {

struct Named {
  const char* name;
  const CCodePage& page;
};

TEST(CodePage, MapsCharactersToCodesAndBack) {
  // The case 0x10041 guards against cutting a character to 16 bits: its low half is 0x0041, which
  // would wrongly give the code of 'A'.
  struct Case {
    const CCodePage& page;
    unsigned character;
    std::uint16_t code;
  } cases[] = {
      {WinAnsiCodePage(), 0x20AC, 0x80}, {WinAnsiCodePage(), 0x00E9, 0xE9}, {WinAnsiCodePage(), 0x0081, 0},
      {WinAnsiCodePage(), 0x007F, 0},    {WinAnsiCodePage(), 0, 0},         {WinAnsiCodePage(), 0x1F, 0},
      {WinAnsiCodePage(), 0x10041, 0},
      {PdfDocCodePage(), 0x02D8, 24},    {PdfDocCodePage(), 0x02DC, 31},    {PdfDocCodePage(), 0x20AC, 0xA0},
      {PdfDocCodePage(), 0x00A4, 0},     {PdfDocCodePage(), 0x2022, 0x80},  {PdfDocCodePage(), 0x00AD, 0},
      {MacRomanCodePage(), 0x2126, 0xBD}, {MacRomanCodePage(), 0x03A9, 0},  {MacRomanCodePage(), 0x20AC, 0xDB},
      {MacRomanCodePage(), 0x00E9, 0x8E}, {MacRomanCodePage(), 0xF8FF, 0},
      {StandardCodePage(), 0x2019, 0x27}, {StandardCodePage(), 0x2018, 0x60}, {StandardCodePage(), 0x0027, 0xA9},
      {StandardCodePage(), 0x00E6, 0xF1}, {StandardCodePage(), 0x00E9, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(c.page.MapChar(c.character), c.code) << std::hex << c.character;
  // The base lookup of PDFDocEncoding has no accents; its own mapping does.
  EXPECT_EQ(PdfDocCodePage().CCodePage::MapChar(0x02D8), 0);
  EXPECT_EQ(WinAnsiCodePage().IsStandard(), 1);
  EXPECT_EQ(MacRomanCodePage().IsStandard(), 0);
  EXPECT_EQ(CCodePage().MapChar(0x41), 0);
}

TEST(CodePage, MapsStringsIntoBoundedBuffers) {
  struct Case {
    const wchar_t* text;
    int size;
    int result;
    std::string bytes;  // the buffer as far as it was written
  } cases[] = {
      {L"abc", 3, 0, std::string("ab\0", 3)},
      {L"abc", 4, 1, std::string("abc\0", 4)},
      {L"a\x20AC", 3, 1, std::string("a\x80\0", 3)},
      {L"a\x0101z", 4, 0, std::string("a\0", 2)},
      {L"", 1, 1, std::string("\0", 1)},
  };
  // The expected bytes carry their length, so the terminating 0 is compared too: "abc" with size 3
  // must leave 'a', 'b', 0 and return 0, as the third byte goes to the terminator.
  for (const Case& c : cases) {
    char buffer[8];
    std::memset(buffer, '#', sizeof buffer);
    EXPECT_EQ(WinAnsiCodePage().MapString(c.text, buffer, c.size), c.result);
    EXPECT_EQ(std::string(buffer, c.bytes.size()), c.bytes);
  }
  // With size 0 there is no room even for a terminator, so the byte must keep its '#'.
  char one = '#';
  EXPECT_EQ(WinAnsiCodePage().MapString(L"a", &one, 0), 0);
  EXPECT_EQ(one, '#');
}

TEST(CodePage, FindsTheCodeOfAGlyph) {
  // Deriving gives access to the protected tables. Glyph 70 stands at both 0xE9 and 0xEA, and the
  // lower code must win.
  struct FromFont : CCodePage {
    FromFont() {
      glyphs_['A' - kFirstCode] = 36;
      glyphs_[0xE9 - kFirstCode] = 70;
      glyphs_[0xEA - kFirstCode] = 70;
      std::memcpy(unicode_, WinAnsiCodePage().GetUnicodeTable(), sizeof unicode_);
    }
  } page;
  struct Case {
    std::uint16_t glyph;
    int result;
    std::uint16_t code, unicode;
  } cases[] = {{36, 1, 'A', 'A'}, {70, 1, 0xE9, 0xE9}, {0, 0, 0, 0}, {99, 0, 0, 0}};
  for (const Case& c : cases) {
    // Starting from 7 shows that a failed search overwrites both outputs with 0.
    std::uint16_t code = 7, unicode = 7;
    EXPECT_EQ(page.GlyphToCode(c.glyph, &code, &unicode), c.result);
    EXPECT_EQ(code, c.code);
    EXPECT_EQ(unicode, c.unicode);
  }
}

TEST(CodePage, BuildsItsTablesFromAFont) {
  MsgBoxRecorder boxes;
  HDC dc = CreateCompatibleDC(nullptr);
  HFONT font = CreateFontA(-20, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "Tahoma");
  HGDIOBJ old = SelectObject(dc, font);
  CTtf ttf(dc);
  ASSERT_EQ(ttf.Parse(), 1);
  CCodePage page;
  ASSERT_EQ(page.SelectForFont(dc, &ttf), 1);
  // Capital letters lie below 128, so these checks hold whichever way the glyphs were obtained.
  for (int code = 'A'; code <= 'Z'; ++code) {
    EXPECT_EQ(page.GetGlyph(code), ttf.LookupGlyph(static_cast<WORD>(code))) << code;
    EXPECT_EQ(page.GetUnicode(code), code);
  }
  std::uint16_t code = 0, unicode = 0;
  EXPECT_EQ(page.GlyphToCode(ttf.LookupGlyph('B'), &code, &unicode), 1);
  EXPECT_EQ(code, 'B');
  EXPECT_EQ(unicode, 'B');
  if (ttf.CanUseGdiPlacement(dc)) {
    // The platform placed every code, the euro sign included.
    EXPECT_EQ(page.GetGlyph(0x80), ttf.LookupGlyph(0x20AC));
    EXPECT_EQ(page.GetUnicode(0xE9), 0xE9);
  } else {
    // The OR is 0 only when glyph and character are both 0.
    for (int c = 128; c < 256; ++c) EXPECT_EQ(page.GetGlyph(c) | page.GetUnicode(c), 0) << c;
  }
  // The tables are full at this point, so a zero glyph for 'A' proves that the failing call
  // emptied them.
  EXPECT_EQ(page.SelectForFont(dc, nullptr), 0);
  EXPECT_EQ(page.GetGlyph('A'), 0);
  // The font must leave the device context before it is deleted.
  SelectObject(dc, old);
  DeleteObject(font);
  DeleteDC(dc);
}

TEST(CodePage, ChoosesThePdfVersionOfAWinAnsiText) {
  EXPECT_EQ(ChooseWinAnsiVariant(L"Preis 5 \x20AC"), 0x0103);
  EXPECT_EQ(ChooseWinAnsiVariant(L"\x017D"), 0x0103);
  EXPECT_EQ(ChooseWinAnsiVariant(L"plain"), 0x0102);
  EXPECT_EQ(ChooseWinAnsiVariant(nullptr), 0x0102);
}

// Leaves the tables in the build folder; check_type1_output.py compares them with Python's codecs.
TEST(CodePage, WritesItsTablesForTheOutsideCheck) {
  const Named pages[] = {{"winansi", WinAnsiCodePage()},
                         {"macroman", MacRomanCodePage()},
                         {"pdfdoc", PdfDocCodePage()},
                         {"standard", StandardCodePage()}};
  std::ofstream out("codepages.txt", std::ios::trunc);
  for (const Named& p : pages)
    for (int code = 32; code < 256; ++code) {
      const std::uint16_t u = p.page.GetUnicode(code);
      // The last column is the code the character maps back to, or 0 where the code has no
      // character.
      out << p.name << ' ' << code << ' ' << u << ' ' << (u ? p.page.MapChar(u) : 0) << '\n';
    }
  ASSERT_TRUE(out.good());
}

}  // namespace
