// Single-byte code pages: for the codes 32 to 255, the Unicode value of each code and, for a code
// page built from a font, the glyph id of each code. Four fixed code pages (WinAnsi, Mac OS Roman,
// PDFDocEncoding, Adobe StandardEncoding) serve every font that uses one of them.
#pragma once

#include <windows.h>

#include <cstdint>

class CTtf;

class CCodePage {
 public:
  static constexpr int kFirstCode = 32;
  static constexpr int kCodes = 224;

  CCodePage();
  virtual ~CCodePage();
  CCodePage(const CCodePage&) = default;
  CCodePage& operator=(const CCodePage&) = default;

  // The code of the character (in the low byte), 0 when it has none or for the character 0.
  virtual std::uint16_t MapChar(unsigned character) const;
  // Finds the glyph in the glyph table: its code and that code's character. Both are 0 first;
  // glyph 0 or a glyph the table lacks gives 0.
  int GlyphToCode(std::uint16_t glyph, std::uint16_t* code, std::uint16_t* unicode) const;
  // Converts a NUL-terminated UTF-16 text into codes. 0 when a character has no code (a 0 byte
  // stands in its place and ends the text) or the buffer is full before the terminator (its last
  // byte becomes 0).
  int MapString(const wchar_t* text, char* buffer, int size) const;
  // Builds both tables from the TrueType font selected into the device context; 0 when the
  // platform's glyph placement fails.
  int SelectForFont(HDC dc, CTtf* font);

  // The character and the glyph of a code; 0 outside 32-255.
  std::uint16_t GetUnicode(int code) const;
  std::uint16_t GetGlyph(int code) const;
  int IsStandard() const { return standard_; }
  const std::uint16_t* GetUnicodeTable() const { return unicode_; }

 protected:
  explicit CCodePage(const std::uint16_t* table);

  std::uint16_t unicode_[kCodes];
  std::uint16_t glyphs_[kCodes];
  std::int32_t standard_ = 0;
};

// Windows code page 1252, which is the PDF WinAnsiEncoding.
class CWinAnsiCodePage : public CCodePage {
 public:
  CWinAnsiCodePage();
  ~CWinAnsiCodePage() override;
};

class CMacRomanCodePage : public CCodePage {
 public:
  CMacRomanCodePage();
  ~CMacRomanCodePage() override;
};

// PDFDocEncoding; its own mapping also reaches the eight accents at the codes 24 to 31.
class CPdfDocCodePage : public CCodePage {
 public:
  CPdfDocCodePage();
  ~CPdfDocCodePage() override;
  std::uint16_t MapChar(unsigned character) const override;
};

class CStandardCodePage : public CCodePage {
 public:
  CStandardCodePage();
  ~CStandardCodePage() override;
};

// The fixed code pages, built once per process.
const CCodePage& WinAnsiCodePage();
const CCodePage& MacRomanCodePage();
const CCodePage& PdfDocCodePage();
const CCodePage& StandardCodePage();

// The PDF version a WinAnsi text needs: 0x0103 when it holds U+017D, U+017E or U+20AC (the
// characters PDFDocEncoding gained in PDF 1.3), else 0x0102.
int ChooseWinAnsiVariant(const wchar_t* text);
