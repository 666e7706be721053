// PDF fonts: registration, selection on the measuring context, and the font objects written at
// document close (dictionary, widths, descriptor, subset program).
#include "handler/pdf_font.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "codec/report.h"
#include "common/atm.h"
#include "handler/pdf_file.h"
#include "handler/pdf_format.h"

namespace {

using pdf_format::Int;

// Frees a block of CTtf::GetFontFileData when it goes out of scope.
struct FontData {
  // The block must come from malloc, because the destructor hands it to free; a null pointer is
  // fine there, so returning before it is filled does no harm. A copied FontData would free the
  // same block twice.
  BYTE* data = nullptr;
  DWORD length = 0;
  ~FontData() { std::free(data); }
};

}  // namespace

CPdfTtf::~CPdfTtf() = default;

// Tags are compared with all four characters, so "CFF " and "cvt " carry their trailing blank. A
// nonzero before_fetch widens the set by one table that is needed for reading only.
int CPdfTtf::IsTableWanted(const CTtfTable* entry, DWORD before_fetch) {
  static const char* const kKept[] = {"CFF ", "cmap", "cvt ", "fpgm", "glyf", "head", "hhea",
                                      "hmtx", "loca", "maxp", "name", "post", "prep", "OS/2"};
  for (const char* tag : kKept) {
    if (entry->Is(tag)) return 1;
  }
  // The glyph substitutions are read for the vertical forms of vertical text, and never written.
  return before_fetch && entry->Is("GSUB");
}

// Drops blanks from the face and adds the style after a comma: "Times New Roman" with weight 700
// and italic gives "TimesNewRoman,BoldItalic". AddFont uses the result as its lookup key, so
// weights 400 and 600 of one face count as the same font. A leading '@' is kept.
std::string FaceStyleName(const LOGFONTA& font) {
  std::string name;
  for (const char* p = font.lfFaceName; *p && p < font.lfFaceName + LF_FACESIZE; ++p) {
    if (*p != ' ') name += *p;
  }
  const bool bold = font.lfWeight >= 700, italic = font.lfItalic != 0;
  if (bold || italic) name += ",";
  if (bold) name += "Bold";
  if (italic) name += "Italic";
  return name;
}

// Writes the value in base 26 with A as zero, the last letter being the lowest digit: 0 gives
// AAAAAA and 27 gives AAAABB. Values of 26^6 and above repeat earlier tags.
std::string SubsetTagFor(DWORD value) {
  std::string tag(6, 'A');
  for (int i = 5; i >= 0; --i) {
    tag[static_cast<std::size_t>(i)] = static_cast<char>('A' + value % 26);
    value /= 26;
  }
  return tag;
}

// display_name is built before the '@' is removed, so a vertical face and its horizontal twin stay
// separate entries for AddFont, while log_font afterwards carries the plain face name. The
// terminator set first is moved along with the name.
CPdfFont::CPdfFont(const LOGFONTA& font, int embed_font, const std::string& alias_name)
    : log_font(font), alias(alias_name), embed(embed_font) {
  log_font.lfFaceName[LF_FACESIZE - 1] = 0;
  display_name = FaceStyleName(log_font);
  if (log_font.lfFaceName[0] == '@') {
    vertical = 1;
    std::memmove(log_font.lfFaceName, log_font.lfFaceName + 1, LF_FACESIZE - 1);
  }
}

CPdfFont::~CPdfFont() = default;

// Loads the program once and keeps it. The kind must be decided beforehand, as SelectFont does,
// and the font must be selected into dc when the program is not loaded yet.
int CPdfFont::LoadFont(HDC dc) {
  if (kind == KindTrueType) return ttf ? 1 : LoadFontTtf(dc);
  if (kind == KindType1) return type1 ? 1 : LoadFontType1(dc);
  ReportFontError("CPdfFont::LoadFont");
  return 0;
}

// The program goes into type1 only after it has loaded and parsed, so a failure leaves type1 empty
// and the next LoadFont tries again.
int CPdfFont::LoadFontType1(HDC dc) {
  auto program = std::make_unique<CType1Font>();
  if (!program->LoadFromDC(dc) || !program->ParseSegments()) return 0;
  // Without /CharStrings no subset can be made: the program is embedded whole.
  if (!program->IsLoaded()) subset = 0;
  type1 = std::move(program);
  return 1;
}

// Besides parsing the program, this gathers the family names that WriteFontDictionary later puts
// into the embedded subset: the alias alone when there is one, otherwise the font's own name for
// platform 1 and its Unicode names for platform 3 in US English and the system language. As with
// Type 1, ttf is set only on success.
int CPdfFont::LoadFontTtf(HDC dc) {
  auto program = std::make_unique<CPdfTtf>(dc);
  if (!program->Parse()) return 0;
  names.clear();
  TtfFaceName entry = {};
  if (!alias.empty()) {
    entry.platformID = 1;
    std::strncpy(reinterpret_cast<char*>(entry.name), alias.c_str(), sizeof entry.name - 1);
    names.push_back(entry);
  } else {
    char family[66] = {};
    if (program->GetFamilyName(family, sizeof family) && family[0]) {
      entry.platformID = 1;
      std::memcpy(entry.name, family, sizeof family);
      names.push_back(entry);
    }
    const WORD languages[2] = {0x409, GetSystemDefaultLangID()};
    for (int i = 0; i < 2; ++i) {
      // On a US English system both languages are the same, and a second pass would add the same
      // record twice.
      if (i == 1 && languages[1] == 0x409) break;
      TtfFaceName wide = {};
      wide.platformID = 3;
      wide.encodingID = 1;
      wide.languageID = languages[i];
      BYTE buffer[512] = {};
      const int got = program->FindNameRecord(3, 1, languages[i], 1, buffer);
      if (got <= 0) continue;
      // The record's UTF-16 text is big-endian; the entry takes it in the machine's order.
      const int units = std::min(got / 2, static_cast<int>(sizeof wide.name / 2) - 1);
      // FindNameRecord returns a length in bytes, so 10 bytes make 5 units, and the bytes 00 41
      // become the unit 0x0041. The limit on units leaves the last one of the zeroed entry as
      // terminator.
      for (int k = 0; k < units; ++k) {
        const WORD c = static_cast<WORD>(buffer[2 * k] << 8 | buffer[2 * k + 1]);
        std::memcpy(wide.name + 2 * k, &c, 2);
      }
      names.push_back(wide);
    }
  }
  ttf = std::move(program);
  return 1;
}

// The first source that applies wins: the Type 1 program's own name, the alias with its style, the
// face name while no program is loaded, the PostScript name of a CFF font, the family as it stands
// when GetFamilyName sets replaced, and last the family with its style. With an empty family the
// last case falls back to the face in log_font.
std::string CPdfFont::GetBaseFontName() {
  if (kind == KindType1 && type1) return type1->GetFontName();
  LOGFONTA styled = log_font;
  if (!alias.empty()) {
    lstrcpynA(styled.lfFaceName, alias.c_str(), LF_FACESIZE);
    return FaceStyleName(styled);
  }
  if (!ttf) return FaceStyleName(styled);
  char family[80] = {};
  int replaced = 0;
  ttf->GetFamilyName(family, sizeof family, &replaced);
  char ps_name[80] = {};
  ttf->GetFaceName(ps_name, sizeof ps_name);
  if (ttf->IsCff() && ps_name[0]) return ps_name;
  if (replaced) return family;
  if (family[0]) lstrcpynA(styled.lfFaceName, family, LF_FACESIZE);
  return FaceStyleName(styled);
}

// Enters a glyph under its code and then follows the parts of a composite, since a subset that
// lacks a part would draw the glyph incomplete. Code 0 means the glyph has no code and is already
// in extra; any other code must be 32 to 255, as it indexes the arrays from 32.
void CPdfFont::AddTtfGlyph(CTtf* program, int code, WORD unicode, WORD glyph, WORD* unicodes, WORD* glyphs,
                           std::vector<WORD>* extra, int depth) {
  if (code != 0) {
    unicodes[code - 32] = unicode;
    glyphs[code - 32] = glyph;
  }
  // Composites of composites are followed, but never deeper than a font can sensibly nest.
  if (depth > 16) return;
  BYTE* data = nullptr;
  DWORD length = 0;
  // A glyph description starts with a 10-byte header, so anything shorter, such as the empty
  // outline of a blank, has no parts to follow.
  if (!program->GetGlyphData(glyph, &data, &length) || length < 10) return;
  // The first two bytes are the signed contour count, high byte first; only a negative count marks
  // a composite, as in FF FF for -1.
  if (static_cast<short>(data[0] << 8 | data[1]) >= 0) return;
  CGlyphList components;
  if (!components.Set(data, length)) return;
  for (int i = 0; i < components.GetGlyphCount(); ++i) {
    const WORD g = components.GetGlyph(i);
    std::uint16_t at = 0, u = 0;
    // A part that the code page can reach takes its own code slot and is marked used. If it is
    // marked already it is skipped here, because the loop in CollectTtfSubset visits every used
    // code itself.
    if (code_page && code_page->GlyphToCode(g, &at, &u) && at >= 32 && at <= 255) {
      if (!used_[at - 32]) {
        used_[at - 32] = 1;
        AddTtfGlyph(program, at, u, g, unicodes, glyphs, extra, depth + 1);
      }
    } else if (std::find(extra->begin(), extra->end(), g) == extra->end()) {
      // The glyph is listed before its own parts are followed, so one that refers back to itself
      // is found in the list and the recursion stops.
      extra->push_back(g);
      AddTtfGlyph(program, 0, program->GlyphToChar(g), g, unicodes, glyphs, extra, depth + 1);
    }
  }
}

// Slot i of both arrays stands for code 32 + i, and 0xFFFF marks a code without a glyph. Parts
// that have no code follow behind the last used code with Unicode 0. Without a code page no glyph
// is collected.
int CPdfFont::CollectTtfSubset(CTtf* program, DWORD flags) {
  WORD unicodes[224] = {}, glyphs[224];
  std::fill(glyphs, glyphs + 224, WORD(0xFFFF));
  std::vector<WORD> extra;
  for (int c = 32; c <= 255; ++c) {
    if (!used_[c - 32] || !code_page) continue;
    AddTtfGlyph(program, c, code_page->GetUnicode(c), code_page->GetGlyph(c), unicodes, glyphs, &extra, 0);
  }
  // The search runs after the collecting loop, because composites may have marked further codes as
  // used. With 'Z' (90) as the highest, n is 59 and the extra glyphs start at index 59; with no
  // code used, n is 0.
  int highest = 31;
  for (int c = 255; c >= 32; --c) {
    if (used_[c - 32]) {
      highest = c;
      break;
    }
  }
  const int n = highest - 31;
  std::vector<WORD> all_unicodes(unicodes, unicodes + n), all_glyphs(glyphs, glyphs + n);
  for (WORD g : extra) {
    all_unicodes.push_back(0);
    all_glyphs.push_back(g);
  }
  return program->CreateSubset(all_unicodes.data(), all_glyphs.data(), static_cast<int>(all_glyphs.size()), flags);
}

// Every Type 1 program needs .notdef, whatever the text uses. The codes go through the Western
// code page, the same one that WriteFontDictionary takes the widths from, so glyphs and widths
// agree.
int CPdfFont::CollectType1Subset(CType1Font* program) {
  program->AddGlyphName(".notdef");
  for (int c = 32; c <= 255; ++c) {
    if (used_[c - 32]) program->AddEncodingGlyph(static_cast<BYTE>(c), WinAnsiCodePage());
  }
  return 1;
}

// ---- the writer's fonts ----

int CPdfFile::AddFont(const LOGFONTA& font, int embed, const char* alias) {
  // Face and style alone identify a font. When they match an entry, that entry keeps the alias it
  // was created with and the one passed now has no effect.
  const std::string key = FaceStyleName(font);
  for (std::size_t i = 0; i < fonts_.size(); ++i) {
    if (fonts_[i]->display_name == key) {
      fonts_[i]->embed = embed;
      return static_cast<int>(i);
    }
  }
  std::string kept = alias ? alias : "";
  auto find_alias = [&](const char* face) -> const std::string* {
    for (const auto& pair : aliases_) {
      if (pair.first == face) return &pair.second;
    }
    return nullptr;
  };
  // An alias registered for the face beats the one passed in, and a passed alias that is itself
  // registered as a face is replaced by its own alias. This goes one step only: with X registered
  // to Y, passing X keeps Y, even if Y has an alias too.
  if (const std::string* a = find_alias(font.lfFaceName)) {
    kept = *a;
  } else if (const std::string* b = alias ? find_alias(alias) : nullptr) {
    kept = *b;
  }
  fonts_.push_back(std::make_unique<CPdfFont>(font, embed, kept));
  return static_cast<int>(fonts_.size() - 1);
}

// Keeps at most one alias per face. AddFont copies the alias into the font, so a change here
// reaches only fonts added afterwards.
int CPdfFile::SetFontAlias(const char* face, const char* alias) {
  for (auto& pair : aliases_) {
    if (pair.first == face) {
      pair.second = alias;
      return 1;
    }
  }
  aliases_.emplace_back(face, alias);
  return 1;
}

HDC CPdfFile::GetMeasuringDC() {
  // Created on first use; if that fails the result is null, which SelectFont checks, and the next
  // call tries again.
  if (!measure_dc_) measure_dc_.reset(CreateCompatibleDC(nullptr));
  return measure_dc_.get();
}

void CPdfFile::ReleaseMeasuringFont() {
  // The earlier object must go back into the context first, since GDI does not delete a font that
  // is still selected. Clearing the index makes the next SelectFont create its font anew.
  if (measure_dc_ && measure_replaced_) SelectObject(measure_dc_.get(), measure_replaced_);
  measure_font_.reset();
  measure_replaced_ = nullptr;
  measure_index_ = -1;
}

std::string CPdfFile::NextSubsetTag() {
  if (subset_tag_counter_ >= 308915776ul) subset_tag_counter_ = 0;  // 26^6
  return SubsetTagFor(subset_tag_counter_++);
}

// Everything that measures or loads a font depends on this call: it selects the font, fills the
// metrics, decides the kind, loads the program and sets up the code page. Each of the last three
// is done once per font. A result of 0 means the font cannot be used.
int CPdfFile::SelectFont(int index, LOGFONTA* out) {
  CPdfFont* font = GetFont(index);
  HDC dc = GetMeasuringDC();
  if (!font || !dc) {
    ReportInternalError("CPdfFile::SelectFont");
    return 0;
  }
  LOGFONTA lf = font->log_font;
  // A negative height asks for the em size rather than the cell height. With 1000 units to the em,
  // GDI's widths can go straight into the PDF, whose glyph widths are in thousandths of the text
  // size.
  lf.lfHeight = -1000;
  lf.lfWidth = 0;
  if (out) *out = lf;
  // Text selects its font for every run: the context keeps the one selected last.
  if (index != measure_index_ || !measure_font_) {
    // This resets measure_index_ to -1, and the new index is stored only after every step has
    // worked, so a failure halfway is not taken for a selected font next time.
    ReleaseMeasuringFont();
    measure_font_.reset(CreateFontIndirectA(&lf));
    if (!measure_font_) {
      ReportInternalError("CreateFontIndirect failed");
      return 0;
    }
    measure_replaced_ = SelectObject(dc, measure_font_.get());
    if (!measure_replaced_ || !GetTextMetricsA(dc, &measure_metrics_)) {
      ReportInternalError("SelectObject failed");
      return 0;
    }
    // The outline metrics belong to the selected font alone: asked once while it stays selected,
    // not for every run of text (the system answers them slowly).
    OUTLINETEXTMETRICA otm = {};
    otm.otmSize = sizeof otm;
    measure_outline_ = GetOutlineTextMetricsA(dc, sizeof otm, &otm) != 0;
    measure_underscore_ = measure_outline_ ? otm.otmsUnderscorePosition : 0;
    measure_index_ = index;
  }
  // Computed on each call, even when the font stays selected, because the requested size may have
  // changed: an ascent of 900 at size 12 gives 10.8 points.
  const double s = requested_.FontSize;
  if (measure_outline_) {
    font_ascent_ = measure_metrics_.tmAscent * s / 1000.0;
    font_descent_ = measure_metrics_.tmDescent * s / 1000.0;
    font_line_height_ = (measure_metrics_.tmHeight + measure_metrics_.tmExternalLeading) * s / 1000.0;
    font_underline_ = measure_underscore_ * s / 1000.0;
  } else {
    font_ascent_ = font_descent_ = font_line_height_ = font_underline_ = 0;
  }
  // The test looks at the font selected in dc, so it must follow the selection, and it must
  // precede LoadFont, which branches on the kind.
  if (font->kind == CPdfFont::KindUnknown) font->kind = IsAtmType1Font(dc) ? CPdfFont::KindType1 : CPdfFont::KindTrueType;
  if (!font->LoadFont(dc)) return 0;
  if (font->kind == CPdfFont::KindTrueType) {
    // Bytes 2 and 3 of a format 0 cmap subtable are its length. If that is zero the range becomes
    // 32 to 255; otherwise only a zero bound is replaced. WriteFontDictionary takes /FirstChar and
    // /LastChar from these adjusted metrics.
    const BYTE* format0 = font->ttf->GetCmapFormat0();
    if ((format0[2] | format0[3]) == 0) {
      measure_metrics_.tmFirstChar = 32;
      measure_metrics_.tmLastChar = static_cast<BYTE>(255);
    } else {
      if (measure_metrics_.tmFirstChar == 0) measure_metrics_.tmFirstChar = 32;
      if (measure_metrics_.tmLastChar == 0) measure_metrics_.tmLastChar = static_cast<BYTE>(255);
    }
    if (!font->code_page) {
      font->code_page = std::make_unique<CCodePage>();
      if (!font->code_page->SelectForFont(dc, font->ttf.get())) {
        ReportInternalError("could not create CCodePage");
        font->code_page.reset();
        return 0;
      }
    }
  }
  return 1;
}

int CPdfFile::WriteAllFonts() {
  for (int i = 0; i < GetFontCount(); ++i) {
    CPdfFont* font = fonts_[static_cast<std::size_t>(i)].get();
    if (!WriteFontDictionary(font, i, -1)) return 0;
    for (std::size_t m = 0; m < font->variants.size(); ++m) {
      if (!WriteFontDictionary(font, i, static_cast<int>(m))) return 0;
    }
    // One step for each font, however many variants it has; a result of 0 ends the writing.
    if (!StepProgress()) return 0;
  }
  ReleaseMeasuringFont();
  return 1;
}

// Writes up to three objects in order: the font dictionary, its descriptor and the embedded
// program. Each refers to the next by a number taken before that object exists. A variant of 0 or
// more goes to WriteVariantDictionary instead.
int CPdfFile::WriteFontDictionary(CPdfFont* font, int n, int variant) {
  if (variant >= 0) return WriteVariantDictionary(font, n, variant);
  if (font->object_number == 0) return 1;  // no page used the font itself
  LOGFONTA lf;
  if (!SelectFont(n, &lf)) return 0;
  const bool cff = font->kind == CPdfFont::KindTrueType && font->ttf && font->ttf->IsCff();
  std::string name = font->GetBaseFontName();
  // The tag marks a subset, as in "AAAAAB+Arial". CFF data is embedded whole, so it gets none.
  if (!cff && font->embed && font->subset) name = NextSubsetTag() + "+" + name;
  const std::string pdf_name = MakePdfName(name.c_str());
  std::string text = "<<\n/Type /Font\n/Subtype /" + std::string(cff || font->kind == CPdfFont::KindType1 ? "Type1" : "TrueType") +
                     "\n/Name /F" + Int(n + 1) + "\n/BaseFont " + pdf_name + "\n";
  const TEXTMETRICA& tm = measure_metrics_;
  const int first = tm.tmFirstChar <= 32 ? 32 : tm.tmFirstChar;
  const int last = tm.tmLastChar;
  text += "/FirstChar " + Int(first) + "\n/LastChar " + Int(last) + "\n/Widths [";
  int smallest = 1000;
  HDC dc = GetMeasuringDC();
  if (first > last) text += "]\n";
  const bool type1 = font->kind == CPdfFont::KindType1 && font->type1;
  // Sixteen widths go on a line, so 32 to 255 fills 14 lines. An empty range never enters the
  // loop, which is why the array is closed before it.
  for (int line = first; line <= last; line += 16) {
    const int end = std::min(line + 15, last);
    INT widths[16] = {};
    if (type1) {
      // A Type 1 font is written with the Western code page: its program's width of each code's character.
      for (int c = line; c <= end; ++c) widths[c - line] = font->type1->GetCharWidth(WinAnsiCodePage().GetUnicode(c));
    } else if (!GetCharWidthA(dc, static_cast<UINT>(line), static_cast<UINT>(end), widths)) {
      std::fill(widths, widths + 16, 0);
    }
    for (int c = line; c <= end; ++c) {
      if (c > line) text += " ";
      text += Int(widths[c - line]);
      smallest = std::min(smallest, static_cast<int>(widths[c - line]));
    }
    text += end == last ? "]\n" : "\n";
  }
  const bool symbolic = type1 ? !font->type1->HasStandardEncoding() : tm.tmCharSet == SYMBOL_CHARSET;
  // A symbolic font gets no /Encoding, which leaves the encoding built into the font in force.
  if (!symbolic) text += "/Encoding /WinAnsiEncoding\n";
  const int descriptor = NextObjectNumber();
  text += "/FontDescriptor " + Int(descriptor) + " 0 R\n>>\n";
  if (BeginObject(font->object_number) < 0 || !Put(text) || !EndObject()) return 0;

  int flags = 0;
  // The Windows bit has the opposite sense of its name: TMPF_FIXED_PITCH is set for variable
  // pitch, so a clear bit means fixed pitch.
  if (!(tm.tmPitchAndFamily & 0x01)) flags |= 1;
  if (tm.tmPitchAndFamily & 0x10) flags |= 2;
  // Exactly one of symbolic (4) and nonsymbolic (32) is set, in step with the /Encoding entry
  // above. A fixed-pitch italic text font with neither family bit gets 1 + 32 + 64 = 97.
  flags |= symbolic ? 4 : 32;
  if (tm.tmPitchAndFamily & 0x40) flags |= 8;
  if (tm.tmItalic) flags |= 64;
  text = "<<\n/Type /FontDescriptor\n/FontName " + pdf_name + "\n/Flags " + Int(flags) + "\n";
  OUTLINETEXTMETRICA otm = {};
  otm.otmSize = sizeof otm;
  if (GetOutlineTextMetricsA(dc, sizeof otm, &otm)) {
    // Windows gives the angle in tenths of a degree, so -120 is written as -12. An italic that was
    // asked for but reports no angle gets that same value.
    int angle = otm.otmItalicAngle;
    if (lf.lfItalic && angle == 0) angle = -120;
    text += "/FontBBox [" + Int(otm.otmrcFontBox.left) + " " + Int(otm.otmrcFontBox.bottom) + " " +
            Int(otm.otmrcFontBox.right) + " " + Int(otm.otmrcFontBox.top) + "]\n";
    text += "/StemV " + Int(smallest / 2) + "\n/ItalicAngle " + Int(angle / 10) + "\n";
  } else {
    // Without outline metrics the box comes from the text metrics, which every font has.
    text += "/FontBBox [0 " + Int(-tm.tmDescent) + " " + Int(tm.tmMaxCharWidth) + " " + Int(tm.tmAscent) + "]\n";
    text += "/StemV " + Int(smallest / 2) + "\n/ItalicAngle " + Int(lf.lfItalic ? -12 : 0) + "\n";
  }
  // Windows counts the descent as a positive distance below the baseline while PDF wants a
  // negative coordinate, so 212 becomes -212.
  text += "/CapHeight " + Int(tm.tmAscent) + "\n/Ascent " + Int(tm.tmAscent) + "\n/Descent " + Int(-tm.tmDescent) + "\n";
  int program = 0;
  if (font->embed) {
    // Taken only when embedding, because the file can be completed only if every number handed out
    // gets its object.
    program = NextObjectNumber();
    text += std::string(type1 ? "/FontFile " : cff ? "/FontFile3 " : "/FontFile2 ") + Int(program) + " 0 R\n";
  }
  text += ">>\n";
  if (BeginObject(descriptor) < 0 || !Put(text) || !EndObject()) return 0;
  if (!font->embed) return 1;

  if (BeginObject(program) < 0) return 0;
  if (type1) return WriteType1Program(font, dc);
  const char* filter = GetFlate() ? "/FlateDecode" : "";
  if (cff) {
    DWORD length = 0;
    const BYTE* data = font->ttf->GetCffData(&length);
    if (!data || !length) return 0;
    return OutputStreams().WriteFontFile3(data, length, 1, NextObjectNumber(), filter);
  }
  // The subset is cut from a freshly parsed copy. font->ttf must stay whole, since SelectFont
  // reads its cmap again on later calls.
  CPdfTtf subset(dc);
  if (!subset.Parse() || !font->CollectTtfSubset(&subset, 0x11)) return 0;
  // Read before SetFamilyName replaces the names, which needs it as an argument.
  const std::string ps_name = subset.GetFaceNameString();
  if (!font->names.empty() &&
      !subset.SetFamilyName(font->names.data(), static_cast<int>(font->names.size()), ps_name.c_str(),
                            lf.lfWeight >= 700, lf.lfItalic))
    return 0;
  subset.DropUnwantedTables();
  FontData data;
  if (!subset.GetFontFileData(&data.data, &data.length)) return 0;
  const int length = NextObjectNumber(), length1 = NextObjectNumber();
  return OutputStreams().WriteFontFile2(data.data, data.length, 1, length, length1, filter);
}

// Expects the program's object to be begun and the font to be selected in dc. The subset comes
// from a second load, so font->type1 keeps the complete program.
int CPdfFile::WriteType1Program(CPdfFont* font, HDC dc) {
  FontData data;
  if (font->subset) {
    CType1Font subset;
    if (!subset.LoadFromDC(dc) || !subset.ParseSegments() || !font->CollectType1Subset(&subset) ||
        !subset.GetFontFileData(&data.data, &data.length))
      return 0;
  } else {
    // The whole program as the device context gives it.
    const BYTE* whole = nullptr;
    DWORD length = 0;
    font->type1->GetData(&whole, &length);
    if (!whole || !length) return 0;
    // FontData frees what it holds, while the bytes from GetData still belong to font->type1,
    // hence a copy of its own made with malloc.
    data.data = static_cast<BYTE*>(std::malloc(length));
    if (!data.data) {
      ReportInternalError("could not allocate Type 1 font data");
      return 0;
    }
    std::memcpy(data.data, whole, length);
    data.length = length;
  }
  // A Type 1 stream states its total length and the lengths of its three portions: clear text,
  // encrypted part and trailing zeros. Each value gets its own object number.
  const int length = NextObjectNumber(), length1 = NextObjectNumber(), length2 = NextObjectNumber(),
            length3 = NextObjectNumber();
  return OutputStreams().WriteType1FontFile(data.data, data.length, 1, length, length1, length2, length3, "/FlateDecode");
}
