// Fonts of the PDF writer: one CPdfFont per styled face that a job selects. A font is registered
// by its LOGFONT, classified and loaded when text first selects it on the writer's measuring
// device context (1000 units high, so that GDI widths are in thousandths of an em), marks the
// single-byte codes its text uses, and is written once at document close: dictionary, widths,
// encoding, descriptor and, when embedded, a subset of its program renamed to the PDF's name.
#pragma once

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "jobfile/codepage.h"
#include "jobfile/ttf.h"

// The TrueType program of a PDF font: only the tables a PDF font program keeps are loaded.
class CPdfTtf : public CTtf {
 public:
  CPdfTtf() = default;
  explicit CPdfTtf(HDC dc) { LoadFromDC(dc); }
  CPdfTtf(const CPdfTtf& other) : CTtf(other) {}
  ~CPdfTtf() override;
  int IsTableWanted(const CTtfTable* entry, DWORD before_fetch) override;
};

class CPdfFont;

// A variant of a TrueType font: up to 96 codes (32-127) of glyphs outside the font's code page.
class CSynthPdfFont {
 public:
  static constexpr int kCodes = 96;
  explicit CSynthPdfFont(CPdfFont& parent);
  ~CSynthPdfFont();
  CSynthPdfFont(const CSynthPdfFont&) = delete;
  CSynthPdfFont& operator=(const CSynthPdfFont&) = delete;

  // 1 placed (code set), 2 full (nothing changed), 0 failure. A composite's components come
  // along; when they do not all fit, the glyph moves whole into another variant.
  int AddGlyph(WORD unicode, WORD source, WORD glyph, BYTE* code, int depth);
  int FindGlyph(WORD glyph, WORD unicode, BYTE* code) const;
  // Advance of the code's glyph in thousandths of an em.
  int GetWidth(int code) const;
  // The subset program at document close: codes mapped to glyphs by a format-0 character map.
  int CreateTtf(const TtfFaceName* names, int count, const char* ps_name);

  std::unique_ptr<CPdfTtf> ttf;
  int object_number = 0;
  int next_index = 0;
  int highest = 31;
  int in_use = 0;
  WORD characters[kCodes] = {};
  WORD glyphs[kCodes];
  std::vector<WORD> extra;

 private:
  CPdfFont& parent_;
};

class CPdfFont {
 public:
  enum Kind { KindUnknown = 0, KindTrueType = 1, KindType1 = 2 };

  CPdfFont(const LOGFONTA& font, int embed, const std::string& alias);
  ~CPdfFont();
  CPdfFont(const CPdfFont&) = delete;
  CPdfFont& operator=(const CPdfFont&) = delete;

  int LoadFont(HDC dc);
  int LoadFontTtf(HDC dc);
  // The PostScript name of the font: the alias or the program's family with the style appended.
  std::string GetBaseFontName();
  // Subset of the used codes (and the glyphs their composites need) into the program.
  int CollectTtfSubset(CTtf* program, DWORD flags);
  // The variant and code that show the glyph; a new variant when none has room.
  int MapGlyphToVariant(WORD unicode, WORD source, WORD glyph, int* variant, BYTE* code);

  void MarkCodeUsed(BYTE code) {
    if (code >= 32) used_[code - 32] = 1;
  }
  int IsCodeUsed(int code) const { return code >= 32 && code <= 255 && used_[code - 32]; }

  int kind = KindUnknown;
  int object_number = 0;
  LOGFONTA log_font = {};
  int vertical = 0;
  std::string alias;
  int embed = 0;
  int subset = 1;
  std::unique_ptr<CCodePage> code_page;
  std::unique_ptr<CPdfTtf> ttf;
  std::string display_name;
  std::vector<TtfFaceName> names;
  std::vector<std::unique_ptr<CSynthPdfFont>> variants;

 private:
  void AddTtfGlyph(CTtf* program, int code, WORD unicode, WORD glyph, WORD* unicodes, WORD* glyphs,
                   std::vector<WORD>* extra, int depth);
  BYTE used_[224] = {};
};

// The face name without blanks, then ",Bold", ",Italic" or ",BoldItalic" as the style asks.
std::string FaceStyleName(const LOGFONTA& font);
// Six capital letters for the counter's value v: "A" + v mod 26, last letter first.
std::string SubsetTagFor(DWORD value);
