// Variants of a TrueType PDF font: glyphs that the font's single-byte code page cannot reach get
// codes 32-127 of a separate simple font, with its own subset program (a format-0 character map
// from code to glyph), widths and a ToUnicode map, so that such text still copies as the
// characters that were printed.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "codec/report.h"
#include "handler/pdf_file.h"
#include "handler/pdf_format.h"

namespace {

using pdf_format::Int;

// Digits is a minimum width padded with zeros, so Hex(0x41, 4) gives 0041. The CMap relies on
// this: codes are written with two digits and characters with four.
std::string Hex(unsigned value, int digits) {
  char text[16];
  std::snprintf(text, sizeof text, "%0*X", digits, value);
  return text;
}

}  // namespace

// 0xFFFF marks a free glyph slot, because 0 is a real glyph index (.notdef). Free character slots
// hold 0 instead.
CSynthPdfFont::CSynthPdfFont(CPdfFont& parent) : parent_(parent) {
  std::fill(glyphs, glyphs + kCodes, WORD(0xFFFF));
}

CSynthPdfFont::~CSynthPdfFont() = default;

// The match needs both glyph and character. One glyph printed for two different characters gets
// two codes, so that ToUnicode can give back the right character for each.
int CSynthPdfFont::FindGlyph(WORD glyph, WORD unicode, BYTE* code) const {
  for (int i = 0; i < in_use; ++i) {
    if (glyphs[i] == glyph && characters[i] == unicode) {
      *code = static_cast<BYTE>(i + 32);
      return 1;
    }
  }
  return 0;
}

// Places one glyph and, by calling itself, the components of a composite. Depth is 0 for a glyph
// that text shows and higher for a component. The values of next_index, highest, in_use and extra
// on entry are kept so that a variant that proves too small can be put back as it was.
int CSynthPdfFont::AddGlyph(WORD unicode, WORD source, WORD glyph, BYTE* code, int depth) {
  CTtf* program = parent_.ttf.get();
  if (!program) return 0;
  // ToUnicode needs a character, so a missing one is looked up from the source glyph first and
  // then from the glyph that replaces it.
  if (unicode == 0) unicode = program->GlyphToChar(source);
  if (unicode == 0 && source != glyph) unicode = program->GlyphToChar(glyph);
  const int before_next = next_index, before_highest = highest, before_use = in_use;
  const std::size_t before_extra = extra.size();
  // A shown glyph must have a code even when no character is known for it, and then it stands for
  // a blank (32). A component without a character needs no code, because text never selects it; it
  // goes to extra, which takes none of the 96 slots.
  if (unicode != 0 || depth == 0) {
    if (unicode == 0) unicode = 32;
    if (FindGlyph(glyph, unicode, code)) return 1;
    if (in_use >= kCodes) return 2;
    // Slots fill without gaps here, so next_index and in_use move together: the first glyph gets
    // slot 0 and code 32, the last possible one slot 95 and code 127.
    characters[next_index] = unicode;
    glyphs[next_index] = glyph;
    *code = static_cast<BYTE>(next_index + 32);
    highest = next_index + 32;
    ++next_index;
    ++in_use;
  } else if (std::find(extra.begin(), extra.end(), glyph) == extra.end()) {
    extra.push_back(glyph);
  }
  // The components of a composite go into the same variant as the glyph itself.
  BYTE* data = nullptr;
  DWORD length = 0;
  // A glyph's header is 10 bytes and starts with its contour count as a big-endian signed word; a
  // negative count marks a composite. The depth limit stops the recursion on a font whose
  // composites refer to each other in a circle.
  if (depth < 16 && program->GetGlyphData(glyph, &data, &length) && length >= 10 &&
      static_cast<short>(data[0] << 8 | data[1]) < 0) {
    CGlyphList components;
    if (components.Set(data, length)) {
      for (int i = 0; i < components.GetGlyphCount(); ++i) {
        const WORD c = components.GetGlyph(i);
        const WORD v = program->GetVerticalGlyph(c);
        // A component that already has a slot or is in extra is in the subset, so it is passed
        // over whatever character it was entered under.
        if (std::find(glyphs, glyphs + in_use, v) != glyphs + in_use ||
            std::find(extra.begin(), extra.end(), v) != extra.end())
          continue;
        BYTE ignored = 0;
        const int r = AddGlyph(0, c, v, &ignored, depth + 1);
        if (r == 0) return 0;
        if (r == 2) {
          // The variant is full, so everything placed since this call began is taken out again,
          // including components that earlier rounds of the loop placed. Each level of the
          // recursion undoes its own share, and the outermost 2 leaves the variant unchanged for
          // the caller to try the next one.
          for (int k = before_next; k < next_index; ++k) {
            characters[k] = 0;
            glyphs[k] = 0xFFFF;
          }
          next_index = before_next;
          highest = before_highest;
          in_use = before_use;
          extra.resize(before_extra);
          return 2;
        }
      }
    }
  }
  return 1;
}

// The two kinds index differently. Type 1 slots may have gaps up to code 255, so an empty slot is
// recognised by character 0 and has width 0. TrueType slots are dense, so in_use is the bound.
int CSynthPdfFont::GetWidth(int code) const {
  const int i = code - 32;
  if (parent_.kind == CPdfFont::KindType1) {
    return i < 0 || i >= kAllCodes || !characters[i] || !parent_.type1 ? 0 : parent_.type1->GetCharWidth(characters[i]);
  }
  if (i < 0 || i >= in_use || !parent_.ttf) return 0;
  return parent_.ttf->GetScaledAdvance(glyphs[i], 1000);
}

// Works on a copy of the parent's program, since the parent and its other variants still need the
// whole one. Slot order matters: entry i of both lists belongs to code i + 32.
int CSynthPdfFont::CreateTtf(const TtfFaceName* names, int count, const char* ps_name) {
  if (!parent_.ttf) return 0;
  ttf = std::make_unique<CPdfTtf>(*parent_.ttf);
  std::vector<WORD> codes(characters, characters + in_use), kept(glyphs, glyphs + in_use);
  // Glyphs without a code follow the coded ones, with character 0, so they are kept in the subset
  // and the positions of the coded glyphs do not shift.
  for (WORD g : extra) {
    codes.push_back(0);
    kept.push_back(g);
  }
  if (!ttf->CreateSubset(codes.data(), kept.data(), static_cast<int>(kept.size()), 1)) return 0;
  if (count > 0 && !ttf->SetFamilyName(names, count, ps_name, parent_.log_font.lfWeight >= 700,
                                       parent_.log_font.lfItalic))
    return 0;
  ttf->DropUnwantedTables();
  return 1;
}

// Collects the codes that ordinary characters must leave free. For example, the entry 0xC24500C9
// is character 0xC9 with its base at code 0x45 and its accent at code 0xC2, so 69 and 194 become
// reserved. This has to happen before the first AddChar, or an ordinary character could already
// occupy one of them.
void CSynthPdfFont::SetAccentList(const std::vector<std::uint32_t>& list) {
  accents = list;
  for (std::uint32_t entry : list) {
    for (WORD code : {WORD(entry >> 16 & 0xFF), WORD(entry >> 24)}) {
      if (std::find(reserved.begin(), reserved.end(), code) == reserved.end()) reserved.push_back(code);
    }
  }
}

int CSynthPdfFont::AddChar(WORD character, BYTE* code) {
  // The search covers all 224 slots and not just those below next_index, because components sit at
  // their own codes, possibly far ahead. A base letter placed for an accented character is found
  // here when text later asks for the letter itself.
  for (int i = 0; i < kAllCodes; ++i) {
    if (characters[i] == character) {
      *code = static_cast<BYTE>(i + 32);
      return 1;
    }
  }
  const int before_next = next_index, before_highest = highest, before_use = in_use;
  std::vector<int> taken;  // slots filled by this call, emptied again when it fails
  // Components can land anywhere, so in_use counts filled slots and highest takes a maximum;
  // neither can be derived from next_index as in AddGlyph.
  auto take = [&](int index, WORD ch) {
    characters[index] = ch;
    taken.push_back(index);
    ++in_use;
    highest = std::max(highest, index + 32);
  };
  auto restore = [&]() {
    for (int index : taken) characters[index] = 0;
    next_index = before_next;
    highest = before_highest;
    in_use = before_use;
    return 2;
  };
  // Two limits apply: 96 filled slots, and the end of the code range at 255. Slots that are
  // reserved or already hold a component are stepped over.
  for (; in_use < kCodes && next_index < kAllCodes; ++next_index) {
    const int candidate = next_index + 32;
    if (characters[next_index] != 0 ||
        std::find(reserved.begin(), reserved.end(), static_cast<WORD>(candidate)) != reserved.end())
      continue;
    take(next_index, character);
    *code = static_cast<BYTE>(candidate);
    for (std::uint32_t entry : accents) {
      if ((entry & 0xFFFF) != character) continue;
      // An accented character is drawn from two glyphs that the renderer finds at their
      // standard-encoding codes: those codes hold them or nothing.
      const int components[2] = {static_cast<int>(entry >> 16 & 0xFF), static_cast<int>(entry >> 24)};
      // Both components are checked before either is placed. A code that already holds the right
      // character can be shared; one that holds another character blocks this variant, and the
      // accented character is withdrawn too.
      for (int component : components) {
        const WORD standard = StandardCodePage().GetUnicode(component);
        if (component < 32 || standard == 0) return restore();
        const WORD held = characters[component - 32];
        if (held != 0 && held != standard) return restore();
      }
      for (int component : components) {
        if (in_use < kCodes && characters[component - 32] == 0) take(component - 32, StandardCodePage().GetUnicode(component));
      }
      break;
    }
    // The return skips the loop's own increment, so the cursor is moved past the filled slot here.
    ++next_index;
    return 1;
  }
  // No free code was found. The cursor may have run over occupied slots, so it is set back as
  // well.
  return restore();
}

// The glyph names are gathered on a copy, so that the selections of the parent and of other
// variants do not mix. Repeated calls replace the earlier copy.
int CSynthPdfFont::CreateType1() {
  if (!parent_.type1) return 0;
  type1.reset(new (std::nothrow) CType1Font(*parent_.type1));
  if (!type1) {
    ReportInternalError("CSynthPdfFont::CreateType1 could not create a CType1Font");
    return 0;
  }
  // Every Type 1 program needs its .notdef glyph.
  type1->AddGlyphName(".notdef");
  for (int i = 0; i < kAllCodes; ++i) {
    const WORD ch = characters[i];
    if (!ch) continue;
    for (std::uint32_t entry : accents) {
      if ((entry & 0xFFFF) != ch) continue;
      // An accented glyph refers to its base and accent by standard-encoding code, so both
      // outlines must be in the subset or the character could not be drawn in full.
      for (int component : {static_cast<int>(entry >> 16 & 0xFF), static_cast<int>(entry >> 24)}) {
        const char* name = type1->GlyphNameOf(StandardCodePage().GetUnicode(component));
        if (name) type1->AddGlyphName(name);
      }
    }
    type1->AddGlyphForCode(ch);
  }
  return 1;
}

// First fit: the variants are tried in order, and AddChar leaves those that refuse the character
// unchanged. A new one is made only after all have refused.
int CPdfFont::MapCharToVariant(WORD character, int* variant, BYTE* code) {
  for (std::size_t i = 0; i < variants.size(); ++i) {
    if (variants[i]->AddChar(character, code) == 1) {
      *variant = static_cast<int>(i);
      return 1;
    }
  }
  auto made = std::unique_ptr<CSynthPdfFont>(new (std::nothrow) CSynthPdfFont(*this));
  if (!made) {
    ReportInternalError("could not create a CSynthPdfFont");
    return 0;
  }
  if (type1) made->SetAccentList(type1->GetAccents());
  variants.push_back(std::move(made));
  if (variants.back()->AddChar(character, code) != 1) return 0;
  *variant = static_cast<int>(variants.size() - 1);
  return 1;
}

// Result 2 from AddGlyph means try the next variant, while 0 is a failure that ends the search at
// once. A fresh variant that still cannot take the glyph with its components is also a failure.
int CPdfFont::MapGlyphToVariant(WORD unicode, WORD source, WORD glyph, int* variant, BYTE* code) {
  for (std::size_t i = 0; i < variants.size(); ++i) {
    const int r = variants[i]->AddGlyph(unicode, source, glyph, code, 0);
    if (r == 0) return 0;
    if (r == 1) {
      *variant = static_cast<int>(i);
      return 1;
    }
  }
  variants.push_back(std::make_unique<CSynthPdfFont>(*this));
  if (variants.back()->AddGlyph(unicode, source, glyph, code, 0) != 1) return 0;
  *variant = static_cast<int>(variants.size() - 1);
  return 1;
}

int CPdfFile::WriteVariantToUnicode(const CSynthPdfFont* v, int object, const std::string& pdf_name, int first,
                                    int last) {
  // The CMap's names are the font's name as a PDF name would spell it, without the slash, so
  // that a blank or a delimiter in a face name cannot break the CMap's syntax.
  const std::string cmap_name = pdf_name.substr(1);
  // The count before beginbfchar must equal the number of lines that follow. It does, because
  // in_use counts exactly the slots with a nonzero character. The limit of 96 slots also keeps the
  // block below the 100 entries a CMap allows in one.
  std::string cmap = "/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n/CIDSystemInfo\n<<\n/Registry (" +
                     cmap_name + ") /Ordering (" + cmap_name + ") /Supplement 0\n>> def\n/CMapName /" + cmap_name +
                     " def\n/CMapType 2 def\n1 begincodespacerange <" + Hex(first, 2) + "> <" + Hex(last, 2) +
                     "> endcodespacerange\n" + Int(v->in_use) + " beginbfchar\n";
  for (int c = first; c <= last; ++c) {
    const WORD ch = v->characters[c - 32];
    // Unused codes between first and last are left out, which happens for Type 1 variants. Code 32
    // standing for U+4E2D gives the line <20> <4E2D>.
    if (ch) cmap += std::string("<").append(Hex(c, 2)) + "> <" + Hex(ch, 4) + ">\n";
  }
  cmap += "endbfchar\nendcmap CMapName currentdict /CMap defineresource pop end end\n";
  const char* cmap_filter = GetFlate() && GetEightBit() ? "/FlateDecode" : "";
  return BeginObject(object) >= 0 &&
         OutputStreams().WriteStream(cmap.data(), static_cast<DWORD>(cmap.size()), 1, NextObjectNumber(), cmap_filter);
}

// The variant's font dictionary up to its widths, which run from code 32 to the highest code in
// lines of 16; the smallest width goes to `smallest`.
std::string CPdfFile::VariantFontHead(const CSynthPdfFont* v, const char* subtype, int n, int m,
                                      const std::string& pdf_name, int to_unicode, int* smallest) {
  // For highest = 50 the widths take two lines, 32 to 47 and 48 to 50, and the closing bracket
  // follows the last. The resource name counts from 1: font 2, variant 0 is /F3+1.
  const int first = 32, last = v->highest;
  std::string text = "<<\n/Type /Font\n/Subtype /" + std::string(subtype) + "\n/Name /F" + Int(n + 1) + "+" +
                     Int(m + 1) + "\n/BaseFont " + pdf_name + "\n/ToUnicode " + Int(to_unicode) +
                     " 0 R\n/FirstChar " + Int(first) + "\n/LastChar " + Int(last) + "\n/Widths [";
  for (int line = first; line <= last; line += 16) {
    const int end = std::min(line + 15, last);
    for (int c = line; c <= end; ++c) {
      if (c > line) text += " ";
      const int width = v->GetWidth(c);
      // Codes without a character still need an entry, since a reader finds a width by its
      // position after FirstChar.
      text += Int(width);
      *smallest = std::min(*smallest, width);
    }
    text += end == last ? "]\n" : "\n";
  }
  return text;
}

// The descriptor's values that come from the measuring context: flags (4 for a variant), box,
// italic angle, heights; `smallest` width gives StemV. Ends before the program reference.
std::string CPdfFile::VariantDescriptorText(CPdfFont* font, const std::string& pdf_name, int smallest) {
  const TEXTMETRICA& tm = measure_metrics_;
  // Flag 4 means symbolic: the codes do not follow a standard Latin character set. A fixed-pitch
  // italic face adds 1 and 64 and gets 69 if no family bit applies.
  int flags = 4;
  // The Windows bit has the opposite sense of its name: when set, it means variable pitch, so the
  // fixed-pitch flag is given when it is clear.
  if (!(tm.tmPitchAndFamily & 0x01)) flags |= 1;
  if (tm.tmPitchAndFamily & 0x10) flags |= 2;
  if (tm.tmPitchAndFamily & 0x40) flags |= 8;
  if (tm.tmItalic) flags |= 64;
  std::string text = "<<\n/Type /FontDescriptor\n/FontName " + pdf_name + "\n/Flags " + Int(flags) + "\n";
  OUTLINETEXTMETRICA otm = {};
  otm.otmSize = sizeof otm;
  int angle = 0;
  // This box from the text metrics serves when the font has no outline metrics. GDI gives the
  // descent as a positive distance, while PDF measures it as a negative height, here and in
  // /Descent.
  RECT box = {0, -tm.tmDescent, tm.tmMaxCharWidth, tm.tmAscent};
  if (GetOutlineTextMetricsA(GetMeasuringDC(), sizeof otm, &otm)) {
    angle = otm.otmItalicAngle;
    box = otm.otmrcFontBox;
  }
  // An italic that GDI slants itself reports no angle, so 12 degrees is assumed. Angles are in
  // tenths of a degree, hence -120 here and the division by 10 below.
  if (font->log_font.lfItalic && angle == 0) angle = -120;
  text += "/FontBBox [" + Int(box.left) + " " + Int(box.bottom) + " " + Int(box.right) + " " + Int(box.top) + "]\n";
  text += "/StemV " + Int(smallest / 2) + "\n/ItalicAngle " + Int(angle / 10) + "\n/CapHeight " + Int(tm.tmAscent) +
          "\n/Ascent " + Int(tm.tmAscent) + "\n/Descent " + Int(-tm.tmDescent) + "\n";
  return text;
}

// Writes the objects of one Type 1 variant: font, descriptor, ToUnicode map, encoding and program.
// CreateType1 comes first because the glyph names are read from the variant's own program. Object
// numbers are drawn before the objects exist, so that the dictionaries can refer forward to them.
int CPdfFile::WriteType1VariantDictionary(CPdfFont* font, int n, int m) {
  CSynthPdfFont* v = font->variants[static_cast<std::size_t>(m)].get();
  if (!v->CreateType1()) return 0;
  const std::string name = NextSubsetTag() + "+" + font->GetBaseFontName();
  const std::string pdf_name = MakePdfName(name.c_str());
  if (!SelectFont(n, nullptr)) return 0;
  const int first = 32, last = v->highest;
  // The glyph the program names for a code, or none.
  auto glyph_at = [v](int c) -> const char* {
    const WORD ch = v->characters[c - 32];
    return ch ? v->type1->GlyphNameOf(ch) : nullptr;
  };
  const int to_unicode = NextObjectNumber();
  int smallest = 1000;
  std::string text = VariantFontHead(v, "Type1", n, m, pdf_name, to_unicode, &smallest);
  const int encoding = NextObjectNumber(), descriptor = NextObjectNumber();
  text += "/Encoding " + Int(encoding) + " 0 R\n/FontDescriptor " + Int(descriptor) + " 0 R\n>>\n";
  if (BeginObject(v->object_number) < 0 || !Put(text) || !EndObject()) return 0;

  text = VariantDescriptorText(font, pdf_name, smallest) + "/CharSet (";
  // Starts at the length of "/CharSet (", so that the first line is wrapped at about the same
  // width as the rest.
  std::size_t line_length = 10;
  for (int c = first; c <= last; ++c) {
    const char* glyph = glyph_at(c);
    if (!glyph || !*glyph) continue;
    line_length += 1 + std::strlen(glyph);
    if (line_length > 80) {
      text += "\n";
      line_length = std::strlen(glyph) + 1;
    }
    text += "/" + std::string(glyph);
  }
  const int program = NextObjectNumber();
  text += ")\n/FontFile " + Int(program) + " 0 R\n>>\n";
  if (BeginObject(descriptor) < 0 || !Put(text) || !EndObject()) return 0;
  if (!WriteVariantToUnicode(v, to_unicode, pdf_name, first, last)) return 0;

  // The encoding names each code's glyph, and the program's own encoding says the same.
  text = "<<\n/Type /Encoding\n/Differences [";
  line_length = 14;
  for (int c = first; c <= last; ++c) {
    const char* glyph = glyph_at(c);
    if (!glyph || !*glyph) continue;
    line_length += 3 + std::strlen(glyph);
    if (line_length > 80) {
      text += "\n";
      line_length = std::strlen(glyph) + 1;
    }
    // Each name is given with its own code, as in 65/A, so gaps between used codes need no special
    // handling.
    text += Int(c) + "/" + glyph + " ";
    v->type1->SetEncodingName(static_cast<unsigned>(c), glyph);
  }
  // The program's encoding must be complete before GetFontFileData builds the bytes, or the
  // embedded program would disagree with the /Encoding object.
  v->type1->CommitEncoding();
  text += "]\n>>\n";
  if (BeginObject(encoding) < 0 || !Put(text) || !EndObject()) return 0;

  BYTE* data = nullptr;
  DWORD length = 0;
  if (!v->type1->GetFontFileData(&data, &length)) return 0;
  const int l = NextObjectNumber(), l1 = NextObjectNumber(), l2 = NextObjectNumber(), l3 = NextObjectNumber();
  const int ok =
      BeginObject(program) >= 0 && OutputStreams().WriteType1FontFile(data, length, 1, l, l1, l2, l3, "/FlateDecode");
  // The font data belongs to this function once it is handed over, and is released whether or not
  // the stream was written.
  std::free(data);
  return ok;
}

int CPdfFile::WriteVariantDictionary(CPdfFont* font, int n, int m) {
  CSynthPdfFont* v = font->variants[static_cast<std::size_t>(m)].get();
  if (v->object_number == 0) return 1;  // no page shows it
  if (font->kind == CPdfFont::KindType1) return WriteType1VariantDictionary(font, n, m);
  if (!SelectFont(n, nullptr)) return 0;
  // The variant's name: the font's Macintosh family name, else its English Windows one.
  LOGFONTA copy = font->log_font;
  for (const TtfFaceName& entry : font->names) {
    // A Macintosh name ends the search. A Windows name is only provisional: the loop goes on, and
    // a later Macintosh or Windows entry replaces it. With neither, the face name of the LOGFONT
    // stays.
    if (entry.platformID == 1) {
      lstrcpynA(copy.lfFaceName, reinterpret_cast<const char*>(entry.name), LF_FACESIZE);
      break;
    }
    if (entry.platformID == 3) {
      WideCharToMultiByte(CP_ACP, 0, reinterpret_cast<const wchar_t*>(entry.name), -1, copy.lfFaceName, LF_FACESIZE,
                          nullptr, nullptr);
    }
  }
  const std::string ps_name = font->ttf->GetFaceNameString();
  if (!v->CreateTtf(font->names.data(), static_cast<int>(font->names.size()), ps_name.c_str())) return 0;
  // The subset tag goes into the PDF's name only. Both /BaseFont and /FontName use this one
  // string, since they have to agree.
  const std::string name = NextSubsetTag() + "+" + FaceStyleName(copy);
  const std::string pdf_name = MakePdfName(name.c_str());
  const int first = 32, last = v->highest;
  const int to_unicode = NextObjectNumber(), descriptor = NextObjectNumber();
  int smallest = 1000;
  std::string text = VariantFontHead(v, "TrueType", n, m, pdf_name, to_unicode, &smallest);
  // No /Encoding is written, unlike for Type 1: with the symbolic flag set, the reader goes from
  // code to glyph through the program's own character map.
  text += "/FontDescriptor " + Int(descriptor) + " 0 R\n>>\n";
  if (BeginObject(v->object_number) < 0 || !Put(text) || !EndObject()) return 0;

  const int program = NextObjectNumber();
  text = VariantDescriptorText(font, pdf_name, smallest) + "/FontFile2 " + Int(program) + " 0 R\n>>\n";
  if (BeginObject(descriptor) < 0 || !Put(text) || !EndObject()) return 0;

  if (!WriteVariantToUnicode(v, to_unicode, pdf_name, first, last)) return 0;

  BYTE* data = nullptr;
  DWORD length = 0;
  if (!v->ttf->GetFontFileData(&data, &length)) return 0;
  const int length_object = NextObjectNumber(), length1 = NextObjectNumber();
  const int ok = BeginObject(program) >= 0 &&
                 OutputStreams().WriteFontFile2(data, length, 1, length_object, length1, GetFlate() ? "/FlateDecode" : "");
  std::free(data);
  return ok;
}
