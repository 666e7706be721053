// Variants of a TrueType PDF font: glyphs that the font's single-byte code page cannot reach get
// codes 32-127 of a separate simple font, with its own subset program (a format-0 character map
// from code to glyph), widths and a ToUnicode map, so that such text still copies as the
// characters that were printed.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "codec/report.h"
#include "handler/pdf_file.h"
#include "handler/pdf_format.h"

namespace {

std::string Int(long value) { return std::to_string(value); }

std::string Hex(unsigned value, int digits) {
  char text[16];
  std::snprintf(text, sizeof text, "%0*X", digits, value);
  return text;
}

}  // namespace

CSynthPdfFont::CSynthPdfFont(CPdfFont& parent) : parent_(parent) {
  std::fill(glyphs, glyphs + kCodes, WORD(0xFFFF));
}

CSynthPdfFont::~CSynthPdfFont() = default;

int CSynthPdfFont::FindGlyph(WORD glyph, WORD unicode, BYTE* code) const {
  for (int i = 0; i < in_use; ++i) {
    if (glyphs[i] == glyph && characters[i] == unicode) {
      *code = static_cast<BYTE>(i + 32);
      return 1;
    }
  }
  return 0;
}

int CSynthPdfFont::AddGlyph(WORD unicode, WORD source, WORD glyph, BYTE* code, int depth) {
  CTtf* program = parent_.ttf.get();
  if (!program) return 0;
  if (unicode == 0) unicode = program->GlyphToChar(source);
  if (unicode == 0 && source != glyph) unicode = program->GlyphToChar(glyph);
  const int before_next = next_index, before_highest = highest, before_use = in_use;
  const std::size_t before_extra = extra.size();
  if (unicode != 0 || depth == 0) {
    if (unicode == 0) unicode = 32;
    if (FindGlyph(glyph, unicode, code)) return 1;
    if (in_use >= kCodes) return 2;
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
  if (depth < 16 && program->GetGlyphData(glyph, &data, &length) && length >= 10 &&
      static_cast<short>(data[0] << 8 | data[1]) < 0) {
    CGlyphList components;
    if (components.Set(data, length)) {
      for (int i = 0; i < components.GetGlyphCount(); ++i) {
        const WORD c = components.GetGlyph(i);
        const WORD v = program->GetVerticalGlyph(c);
        if (std::find(glyphs, glyphs + in_use, v) != glyphs + in_use ||
            std::find(extra.begin(), extra.end(), v) != extra.end())
          continue;
        BYTE ignored = 0;
        const int r = AddGlyph(0, c, v, &ignored, depth + 1);
        if (r == 0) return 0;
        if (r == 2) {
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

int CSynthPdfFont::GetWidth(int code) const {
  const int i = code - 32;
  if (i < 0 || i >= in_use || !parent_.ttf) return 0;
  return parent_.ttf->GetScaledAdvance(glyphs[i], 1000);
}

int CSynthPdfFont::CreateTtf(const TtfFaceName* names, int count, const char* ps_name) {
  if (!parent_.ttf) return 0;
  ttf = std::make_unique<CPdfTtf>(*parent_.ttf);
  std::vector<WORD> codes(characters, characters + in_use), kept(glyphs, glyphs + in_use);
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

int CPdfFile::WriteVariantDictionary(CPdfFont* font, int n, int m) {
  CSynthPdfFont* v = font->variants[static_cast<std::size_t>(m)].get();
  if (v->object_number == 0) return 1;  // no page shows it
  if (!SelectFont(n, nullptr)) return 0;
  // The variant's name: the font's Macintosh family name, else its English Windows one.
  LOGFONTA copy = font->log_font;
  for (const TtfFaceName& entry : font->names) {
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
  const std::string name = NextSubsetTag() + "+" + FaceStyleName(copy);
  const std::string pdf_name = MakePdfName(name.c_str());
  const int first = 32, last = v->highest;
  const int to_unicode = NextObjectNumber(), descriptor = NextObjectNumber();
  std::string text = "<<\n/Type /Font\n/Subtype /TrueType\n/Name /F" + Int(n + 1) + "+" + Int(m + 1) +
                     "\n/BaseFont " + pdf_name + "\n/ToUnicode " + Int(to_unicode) + " 0 R\n/FirstChar " + Int(first) +
                     "\n/LastChar " + Int(last) + "\n/Widths [";
  int smallest = 1000;
  for (int line = first; line <= last; line += 16) {
    const int end = std::min(line + 15, last);
    for (int c = line; c <= end; ++c) {
      if (c > line) text += " ";
      const int width = v->GetWidth(c);
      text += Int(width);
      smallest = std::min(smallest, width);
    }
    text += end == last ? "]\n" : "\n";
  }
  text += "/FontDescriptor " + Int(descriptor) + " 0 R\n>>\n";
  if (BeginObject(v->object_number) < 0 || !Put(text) || !EndObject()) return 0;

  const TEXTMETRICA& tm = measure_metrics_;
  int flags = 4;
  if (!(tm.tmPitchAndFamily & 0x01)) flags |= 1;
  if (tm.tmPitchAndFamily & 0x10) flags |= 2;
  if (tm.tmPitchAndFamily & 0x40) flags |= 8;
  if (tm.tmItalic) flags |= 64;
  const int program = NextObjectNumber();
  text = "<<\n/Type /FontDescriptor\n/FontName " + pdf_name + "\n/Flags " + Int(flags) + "\n";
  OUTLINETEXTMETRICA otm = {};
  otm.otmSize = sizeof otm;
  int angle = 0;
  RECT box = {0, -tm.tmDescent, tm.tmMaxCharWidth, tm.tmAscent};
  if (GetOutlineTextMetricsA(GetMeasuringDC(), sizeof otm, &otm)) {
    angle = otm.otmItalicAngle;
    box = otm.otmrcFontBox;
  }
  if (font->log_font.lfItalic && angle == 0) angle = -120;
  text += "/FontBBox [" + Int(box.left) + " " + Int(box.bottom) + " " + Int(box.right) + " " + Int(box.top) + "]\n";
  text += "/StemV " + Int(smallest / 2) + "\n/ItalicAngle " + Int(angle / 10) + "\n/CapHeight " + Int(tm.tmAscent) +
          "\n/Ascent " + Int(tm.tmAscent) + "\n/Descent " + Int(-tm.tmDescent) + "\n/FontFile2 " + Int(program) +
          " 0 R\n>>\n";
  if (BeginObject(descriptor) < 0 || !Put(text) || !EndObject()) return 0;

  // ToUnicode: the CMap's names are the font's name as a PDF name would spell it, without the
  // slash, so that a blank or a delimiter in a face name cannot break the CMap's syntax.
  const std::string cmap_name = pdf_name.substr(1);
  std::string cmap = "/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n/CIDSystemInfo\n<<\n/Registry (" +
                     cmap_name + ") /Ordering (" + cmap_name + ") /Supplement 0\n>> def\n/CMapName /" + cmap_name +
                     " def\n/CMapType 2 def\n1 begincodespacerange <" + Hex(first, 2) + "> <" + Hex(last, 2) +
                     "> endcodespacerange\n" + Int(v->in_use) + " beginbfchar\n";
  for (int i = 0; i < v->in_use; ++i) cmap += "<" + Hex(i + 32, 2) + "> <" + Hex(v->characters[i], 4) + ">\n";
  cmap += "endbfchar\nendcmap CMapName currentdict /CMap defineresource pop end end\n";
  const char* cmap_filter = GetFlate() && GetEightBit() ? "/FlateDecode" : "";
  if (BeginObject(to_unicode) < 0 ||
      !OutputStreams().WriteStream(cmap.data(), static_cast<DWORD>(cmap.size()), 1, NextObjectNumber(), cmap_filter))
    return 0;

  BYTE* data = nullptr;
  DWORD length = 0;
  if (!v->ttf->GetFontFileData(&data, &length)) return 0;
  const int length_object = NextObjectNumber(), length1 = NextObjectNumber();
  const int ok = BeginObject(program) >= 0 &&
                 OutputStreams().WriteFontFile2(data, length, 1, length_object, length1, GetFlate() ? "/FlateDecode" : "");
  std::free(data);
  return ok;
}
