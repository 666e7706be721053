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
#include "jobfile/type1font.h"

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

// A variant of a font: up to 96 codes of glyphs outside the font's code page. A TrueType variant
// gives codes 32-127 in order; a Type 1 variant also keeps the components of its accented
// characters at their standard-encoding codes, anywhere from 32 to 255.
class CSynthPdfFont {
 public:
  static constexpr int kCodes = 96;
  static constexpr int kAllCodes = 224;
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

  // Type 1: 1 placed (code set), 2 full or blocked by an accent's components (nothing changed).
  int AddChar(WORD character, BYTE* code);
  // Entries {character, base code << 16, accent code << 24} of the parent program's seac glyphs.
  void SetAccentList(const std::vector<std::uint32_t>& list);
  // The variant's copy of the parent program with the glyphs of its characters.
  int CreateType1();

  std::unique_ptr<CPdfTtf> ttf;
  std::unique_ptr<CType1Font> type1;
  std::vector<std::uint32_t> accents;
  std::vector<WORD> reserved;
  int object_number = 0;
  int next_index = 0;
  int highest = 31;
  int in_use = 0;
  WORD characters[kAllCodes] = {};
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
  int LoadFontType1(HDC dc);
  // The PostScript name of the font: the alias or the program's family with the style appended.
  std::string GetBaseFontName();
  // Subset of the used codes (and the glyphs their composites need) into the program.
  int CollectTtfSubset(CTtf* program, DWORD flags);
  // The glyphs of the used codes (and .notdef) into the program's used glyph names.
  int CollectType1Subset(CType1Font* program);
  // The variant and code that show the glyph; a new variant when none has room.
  int MapGlyphToVariant(WORD unicode, WORD source, WORD glyph, int* variant, BYTE* code);
  // The same for a character of a Type 1 font.
  int MapCharToVariant(WORD character, int* variant, BYTE* code);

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
  std::unique_ptr<CType1Font> type1;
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
