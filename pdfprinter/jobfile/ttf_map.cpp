// CTtf: character mapping, metrics and names of a parsed font; the components of composite
// glyphs; and the font's own replacement for the platform's glyph placement.
#include <algorithm>
#include <cstdlib>

#include "common/globals.h"
#include "codec/report.h"
#include "jobfile/ttf.h"

// Converts between characters and glyphs in both directions, and reads metrics, outline programs,
// style flags and names from the tables of a parsed font. Lookups use the format 4 subtable when
// there is one and otherwise format 0, whose codes from 32 up are translated to Unicode by this
// table, with 0 where a code has no character. Text placement builds on these lookups and hands
// the work to GDI only where GDI is judged to pick the same glyphs. The component list at the end
// finds and rewrites the glyph numbers inside composite programs.
const WORD MacRomanTable[224] = {
    0x0020, 0x0021, 0x0022, 0x0023, 0x0024, 0x0025, 0x0026, 0x0027, 0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D,
    0x002E, 0x002F, 0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037, 0x0038, 0x0039, 0x003A, 0x003B,
    0x003C, 0x003D, 0x003E, 0x003F, 0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047, 0x0048, 0x0049,
    0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F, 0x0050, 0x0051, 0x0052, 0x0053, 0x0054, 0x0055, 0x0056, 0x0057,
    0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F, 0x0060, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065,
    0x0066, 0x0067, 0x0068, 0x0069, 0x006A, 0x006B, 0x006C, 0x006D, 0x006E, 0x006F, 0x0070, 0x0071, 0x0072, 0x0073,
    0x0074, 0x0075, 0x0076, 0x0077, 0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D, 0x007E, 0x0000, 0x00C4, 0x00C5,
    0x00C7, 0x00C9, 0x00D1, 0x00D6, 0x00DC, 0x00E1, 0x00E0, 0x00E2, 0x00E4, 0x00E3, 0x00E5, 0x00E7, 0x00E9, 0x00E8,
    0x00EA, 0x00EB, 0x00ED, 0x00EC, 0x00EE, 0x00EF, 0x00F1, 0x00F3, 0x00F2, 0x00F4, 0x00F6, 0x00F5, 0x00FA, 0x00F9,
    0x00FB, 0x00FC, 0x2020, 0x00B0, 0x00A2, 0x00A3, 0x00A7, 0x2022, 0x00B6, 0x00DF, 0x00AE, 0x00A9, 0x2122, 0x00B4,
    0x00A8, 0x2260, 0x00C6, 0x00D8, 0x221E, 0x00B1, 0x2264, 0x2265, 0x00A5, 0x00B5, 0x2202, 0x2211, 0x220F, 0x03C0,
    0x222B, 0x00AA, 0x00BA, 0x03A9, 0x00E6, 0x00F8, 0x00BF, 0x00A1, 0x00AC, 0x221A, 0x0192, 0x2248, 0x2206, 0x00AB,
    0x00BB, 0x2026, 0x00A0, 0x00C0, 0x00C3, 0x00D5, 0x0152, 0x0153, 0x2013, 0x2014, 0x201C, 0x201D, 0x2018, 0x2019,
    0x00F7, 0x25CA, 0x00FF, 0x0178, 0x2044, 0x20AC, 0x2039, 0x203A, 0xFB01, 0xFB02, 0x2021, 0x00B7, 0x201A, 0x201E,
    0x2030, 0x00C2, 0x00CA, 0x00C1, 0x00CB, 0x00C8, 0x00CD, 0x00CE, 0x00CF, 0x00CC, 0x00D3, 0x00D4, 0x0000, 0x00D2,
    0x00DA, 0x00DB, 0x00D9, 0x0131, 0x02C6, 0x02DC, 0x00AF, 0x02D8, 0x02D9, 0x02DA, 0x00B8, 0x02DD, 0x02DB, 0x02C7,
};

namespace {

// Bytes 2 and 3 are the length field of a format 0 subtable; a length of zero stands for "no such
// subtable".
bool HasFormat0(const BYTE* format0) { return (format0[2] | format0[3]) != 0; }

// The glyph of code c in segment i, or 0; every read stays inside the subtable.
WORD SegmentGlyph(const CmapFormat4Info& f, int i, unsigned c) {
  WORD delta = f.IdDelta(i);
  // The sum wraps at 16 bits, which lets a delta point backwards: code 0x41 with delta 0xFFC1
  // gives 0x10002, kept as glyph 2.
  if (f.IdRangeOffset(i) == 0) return WORD(c + delta);
  WORD v = f.GlyphIdEntry(i, c).U16BE();
  // A stored 0 means that the code has no glyph, so the delta is not added; otherwise a gap would
  // turn into a real glyph number.
  return v ? WORD(v + delta) : 0;
}

}  // namespace

// Returns 0 for an unmapped character. A format 4 subtable decides alone: when it has no glyph for
// c, format 0 is not asked.
WORD CTtf::LookupGlyph(WORD c) {
  if (format4_.segCount) {
    for (int i = 0; i < format4_.segCount; ++i) {
      // Segments are sorted by end code, so the first one that ends at or after c is the only one
      // that can hold it. If that one starts after c, the code lies in a gap.
      if (format4_.EndCode(i) < c) continue;
      if (format4_.StartCode(i) > c) return 0;
      return SegmentGlyph(format4_, i, c);
    }
    return 0;
  }
  if (HasFormat0(format0_)) {
    // Searches from character back to Mac code, then skips the 6 header bytes: 0x00C4 is at k =
    // 96, so its glyph is byte 134, the entry of code 128. Testing c for 0 keeps character 0 from
    // matching the empty places in the table.
    for (int k = 0; k < 224; ++k)
      if (MacRomanTable[k] == c && c != 0) return format0_[6 + 0x20 + k];
  }
  return 0;
}

// Returns 1 only if every character has a glyph, which includes an empty text. It does not stop at
// an unmapped one, so glyphs is filled up to count either way.
int CTtf::LookupGlyphs(const WCHAR* text, int count, WORD* glyphs) {
  int all = 1;
  for (int i = 0; i < count; ++i) {
    glyphs[i] = LookupGlyph(text[i]);
    if (!glyphs[i]) all = 0;
  }
  return all;
}

// Reverse of the segment lookup: the first match in segment order wins, so a glyph with several
// characters yields the one found first. Returns 0 for glyph 0 and for a glyph that no segment
// reaches.
WORD CmapFormat4GlyphToChar(const CmapFormat4Info& f, WORD glyph) {
  if (glyph == 0) return 0;
  for (int i = 0; i < f.segCount; ++i) {
    WORD start = f.StartCode(i), end = f.EndCode(i);
    // The closing segment at 0xFFFF maps no real character.
    if (start == 0xFFFF) continue;
    WORD delta = f.IdDelta(i), range = f.IdRangeOffset(i);
    // Takes the delta off once, modulo 65536, so both kinds of segment can compare against d.
    // Without a range offset d is the character itself: glyph 2 with delta 0xFFC1 gives 0x41.
    WORD d = WORD(glyph - delta);
    if (range == 0) {
      if (start <= d && d <= end) return d;
      continue;
    }
    // The counter is wider than a WORD because end may be 0xFFFF; a 16-bit counter would wrap to 0
    // and the loop would not end.
    for (unsigned c = start; c <= end; ++c) {
      ByteCursor entry = f.GlyphIdEntry(i, c);
      WORD v = entry.U16BE();
      // Later entries of this segment lie even further out, so the first one outside the subtable
      // ends the segment but not the search.
      if (!entry.ok()) break;
      if (v == d) return WORD(c);
    }
  }
  return 0;
}

WORD CTtf::GlyphToChar(WORD glyph) {
  if (format4_.segCount) return CmapFormat4GlyphToChar(format4_, glyph);
  // Format 0 stores each glyph in one byte, so a glyph above 255 cannot occur there. The first
  // code that holds the glyph decides, and a code below 32 gives 0 because the table starts at 32.
  if (HasFormat0(format0_) && glyph <= 255) {
    for (int k = 0; k < 256; ++k)
      if (format0_[6 + k] == glyph) return k >= 32 ? MacRomanTable[k - 32] : 0;
  }
  return 0;
}

// chars needs room for count + 1 characters, because a terminating 0 follows the last one.
void CTtf::GlyphsToChars(const WORD* glyphs, int count, WCHAR* chars) {
  for (int i = 0; i < count; ++i) chars[i] = GlyphToChar(glyphs[i]);
  chars[count] = 0;
}

// For fonts whose cmap is keyed by a code page rather than Unicode, code is a character of that
// code page and is converted here; for other fonts it is returned unchanged.
WORD CTtf::MapGlyphToUnicode(WORD code) {
  if (!format4_.segCount || format4_.encodingID <= 1 || !format4_.codePage) return code;
  char bytes[2];
  int n = 0;
  // A code above 0xFF is a double-byte character and goes in with its high byte first: 0x8140
  // becomes 0x81, 0x40.
  if (code > 0xFF) bytes[n++] = char(code >> 8);
  bytes[n++] = char(code);
  WCHAR out[2];
  int got = MultiByteToWideChar(format4_.codePage, MB_ERR_INVALID_CHARS, bytes, n, out, 2);
  // Invalid bytes make the call return 0, and a result of two units does not fit a WORD; in both
  // cases the code comes back as it was.
  return got == 1 ? out[0] : code;
}

// Returns 1 for a subtable with encoding 0, and 2 for one with encoding 1 whose first character is
// at 0xF000 or above. CreateSubsetTables writes encoding 0 for kind 2.
int CTtf::GetSymbolKind() {
  if (!format4_.segCount) return 0;
  if (format4_.encodingID == 0) return 1;
  if (format4_.encodingID == 1 && os2_ && os2_->usFirstCharIndex >= 0xF000) return 2;
  return 0;
}

// Compares the format 0 and format 4 subtables over codes 32 to 255 and returns the first code on
// which they visibly disagree, or 0. If either format is absent there is nothing to compare. With
// several subtables of one format, the last readable one counts.
WORD CTtf::FindCmapConflict() {
  if (!cmap_) return 0;
  BYTE from0[256] = {}, from4[256] = {};
  bool have0 = false;
  const CmapFormat4Info* last4 = nullptr;
  CmapFormat4Info info;
  const ByteCursor cmap(cmap_, cmap_length_);
  for (int r = 0, count = CmapRecordCount(); r < count; ++r) {
    DWORD off = cmap.At(4 + 8 * DWORD(r) + 4, 4).U32BE();
    ByteCursor sub = cmap.At(off, 6);
    if (!sub.ok()) continue;
    WORD format = sub.U16BE();
    if (format == 0) {
      ByteCursor glyphs = cmap.At(off + 6, 256);
      if (!glyphs.ok()) continue;
      std::memcpy(from0, glyphs.Take(256), 256);
      have0 = true;
    } else if (format == 4) {
      CmapFormat4Info candidate;
      // Filled in a separate object, so that a subtable that cannot be read leaves the last good
      // one in place.
      if (!candidate.Set(cmap, off)) continue;
      info = candidate;
      last4 = &info;
    }
  }
  if (!have0 || !last4) return 0;
  for (int i = 0; i < last4->segCount; ++i) {
    unsigned start = last4->StartCode(i), end = last4->EndCode(i);
    for (unsigned c = start; c <= end && c <= 0xFFFF; ++c) {
      // Symbol fonts keep their characters at 0xF000 to 0xF0FF; folding turns 0xF041 into 0x41, so
      // it can be compared with the one-byte codes of format 0.
      unsigned folded = (c & 0xFF00) == 0xF000 ? c & 0xFF : c;
      if (folded > 0xFF) continue;
      WORD g = SegmentGlyph(*last4, i, c);
      if (g) from4[folded] = BYTE(g);
    }
  }
  // Control codes are left out of the comparison, whatever the two subtables map them to.
  std::memset(from0, 0, 32);
  std::memset(from4, 0, 32);
  if (std::memcmp(from0, from4, 256) == 0) return 0;
  for (int c = 32; c < 256; ++c) {
    if (from0[c] == from4[c]) continue;
    DWORD la = 0, lb = 0;
    GetGlyphData(from0[c], nullptr, &la);
    GetGlyphData(from4[c], nullptr, &lb);
    // Two different glyphs that both have no outline look the same on paper, so such a difference
    // does not count.
    if (la || lb) return WORD(c);
  }
  return 0;
}

// A glyph without a vertical form is returned unchanged, so callers need not test for one.
WORD CTtf::GetVerticalGlyph(WORD glyph) {
  for (int i = 0; i < vert_count_; ++i)
    if (vert_from_[i] == glyph) return vert_to_[i];
  return glyph;
}

int CTtf::GetCharRange(WORD* first, WORD* last) {
  if (!os2_) {
    *first = *last = 0;
    return 0;
  }
  *first = os2_->usFirstCharIndex;
  *last = os2_->usLastCharIndex;
  return 1;
}

WORD CTtf::GetUnitsPerEm() { return head_ ? head_->unitsPerEm : 0; }

int CTtf::GetUnitsAndGlyphCount(WORD* first_unit, WORD* glyphs) {
  *first_unit = 0;
  *glyphs = num_glyphs_;
  if (os2_) {
    *first_unit = os2_->usFirstCharIndex;
  } else if (format4_.segCount) {
    WORD lowest = 0xFFFF;
    // The closing segment starts at 0xFFFF, the initial value, so it cannot affect the minimum.
    for (int i = 0; i < format4_.segCount; ++i) lowest = std::min(lowest, format4_.StartCode(i));
    *first_unit = lowest;
  }
  return *first_unit || *glyphs ? 1 : 0;
}

// Returns 1 for TrueType outlines, 2 for CFF and 0 for neither; glyf wins if both are there. Table
// tags are four characters long, hence the blank in "CFF ".
int CTtf::GetOutlineKind() {
  // The directory says, whether or not the outlines were read.
  if ((glyf_ && glyf_length_) || FindTable("glyf")) return 1;
  return (cff_data_ && cff_length_) || FindTable("CFF ") ? 2 : 0;
}

// The outputs are zeroed first, so a caller that ignores a return value of 0 still reads defined
// metrics; CreateSubsetTables relies on that.
int CTtf::GetHMetric(unsigned glyph, TtfHorzMetric* out) {
  out->advanceWidth = 0;
  out->lsb = 0;
  if (!hhea_ || !maxp_ || glyph >= num_glyphs_ || !hmetrics_.data()) return 0;
  if (glyph < hmetric_count_) {
    ByteCursor metric = hmetrics_.At(4 * DWORD(glyph), 4);
    out->advanceWidth = metric.U16BE();
    out->lsb = metric.S16BE();
    return 1;
  }
  // Glyphs behind the last full metric keep its advance; a short table leaves zeros.
  if (hmetric_count_) out->advanceWidth = hmetrics_.At(4 * (hmetric_count_ - 1), 2).U16BE();
  // The bearings of the remaining glyphs form an array of their own, two bytes each: with 3 full
  // metrics, glyph 5 takes its advance from byte 8 of the metrics and its bearing from byte 4
  // here.
  out->lsb = lsbs_.At(2 * DWORD(glyph - hmetric_count_), 2).S16BE();
  return 1;
}

int CTtf::GetScaledAdvance(unsigned glyph, int size) {
  WORD upem = GetUnitsPerEm();
  TtfHorzMetric m;
  if (glyph == 0 || !upem || !GetHMetric(glyph, &m)) return 0;
  // Adding half an em rounds to the nearest unit: size 12, advance 1300 and 2048 units per em give
  // (15600 + 1024) / 2048 = 8, where plain division would give 7.
  return int((long long)size * m.advanceWidth + upem / 2) / upem;
}

// A nonzero result is cached until a subset renumbers the glyphs. A failure is not cached, so the
// lookup runs again on the next call.
WORD CTtf::GetSpaceGlyph() {
  if (space_glyph_) return space_glyph_;
  WORD g = LookupGlyph(0x20);
  if (!g) return 0;
  DWORD length = 0;
  // A glyph that draws something is not accepted as a space. CFF fonts skip this test because
  // GetGlyphData knows no lengths for them.
  if (!IsCff() && GetGlyphData(g, nullptr, &length)) return 0;
  space_glyph_ = g;
  return g;
}

// Pass null for data to ask for the length alone, which works even without glyph data. The pointer
// handed out leads into the glyf table and is not a copy, so it must not be freed or used after
// that table is replaced. Empty glyphs and failures both give length 0.
DWORD CTtf::GetGlyphData(unsigned glyph, BYTE** data, DWORD* length) {
  if (data) *data = nullptr;
  *length = 0;
  if (IsCff()) return 0;
  if (data && !glyf_) {
    QfError warning;
    warning.code = QfErrorCode::kWarning;
    warning.number = 10609;
    warning.detail = "CTtf::GetGlyphData is missing glyph data";
    ReportQfError(warning);
  }
  // A program ends where the next one starts, so glyph + 1 must have an entry in loca too.
  if (!maxp_ || glyph >= num_glyphs_ || DWORD(glyph) + 1 >= loca_count_) return 0;
  DWORD from, to;
  if (loca_long_) {
    ByteCursor entries = loca_.At(4 * DWORD(glyph), 8);
    from = entries.U32BE();
    to = entries.U32BE();
  } else {
    ByteCursor entries = loca_.At(2 * DWORD(glyph), 4);
    // Short entries hold half the offset: 0x0010 and 0x0018 mean bytes 32 to 48, a program of 16
    // bytes.
    from = 2 * DWORD(entries.U16BE());
    to = 2 * DWORD(entries.U16BE());
  }
  // A glyph whose record runs backwards or past the glyph data has no program. A program that
  // keeps no glyph data (a player's copy for measuring) still knows each program's length.
  if (to <= from || (glyf_ && to > glyf_length_) || (!glyf_ && data)) return 0;
  if (data) *data = glyf_ + from;
  *length = to - from;
  return *length;
}

// Two characters count as the same if they map to one glyph, if their programs are equal byte for
// byte, or if one is a composite whose only component is the other. Two unmapped characters both
// give glyph 0 and so count as the same.
int CTtf::AreCharsSameGlyph(WORD a, WORD b) {
  WORD ga = LookupGlyph(a), gb = LookupGlyph(b);
  if (ga == gb) return 1;
  if (IsCff()) return 0;
  BYTE *pa, *pb;
  DWORD la, lb;
  GetGlyphData(ga, &pa, &la);
  GetGlyphData(gb, &pb, &lb);
  if (!la || !lb) return 0;
  if (la == lb && std::memcmp(pa, pb, la) == 0) return 1;
  CGlyphList ca(pa, la), cb(pb, lb);
  if (ca.GetGlyphCount() == 1 && ca.GetGlyph(0) == gb) return 1;
  if (cb.GetGlyphCount() == 1 && cb.GetGlyph(0) == ga) return 1;
  return 0;
}

// Either table is enough: OS/2 by a weight of 700 or more or its bold bit, head by the bold bit of
// macStyle.
int CTtf::IsBold() {
  if (os2_ && (os2_->usWeightClass >= 700 || (os2_->fsSelection & 0x20))) return 1;
  return head_ && (head_->macStyle & 1) ? 1 : 0;
}

int CTtf::IsItalic() {
  if (os2_ && (os2_->fsSelection & 1)) return 1;
  return head_ && (head_->macStyle & 2) ? 1 : 0;
}

// Returns the first character, so 0 means there is no name. replaced is optional and is set to 1
// when the PostScript name was used instead of the family name.
char CTtf::GetFamilyName(char* buffer, int size, int* replaced) {
  if (size <= 0) return 0;
  std::memset(buffer, 0, size);
  if (replaced) *replaced = 0;
  if (family_a_) {
    lstrcpynA(buffer, family_a_, size);
  } else if (family_w_) {
    BOOL default_ansi = FALSE, default_1252 = FALSE;
    int n = WideCharToMultiByte(CP_ACP, 0, family_w_, -1, buffer, size, nullptr, &default_ansi);
    // The call also returns 0 when the name does not fit, possibly after writing part of it, so
    // the buffer is emptied rather than left with a fragment.
    if (n <= 0) buffer[0] = 0;
    buffer[size - 1] = 0;
    char in1252[128] = {};
    int m = WideCharToMultiByte(1252, 0, family_w_, -1, in1252, sizeof in1252, nullptr, &default_1252);
    if (m <= 0) in1252[0] = 0;
    in1252[sizeof in1252 - 1] = 0;
    // The name is kept only if it converts without loss and to the same bytes in the system code
    // page and in 1252; otherwise it would depend on the machine's settings. With no PostScript
    // name to replace it, the converted name stays.
    bool differs = default_ansi || default_1252 || std::strcmp(buffer, in1252) != 0;
    if (differs) {
      char ps[128];
      GetFaceName(ps, sizeof ps);
      if (ps[0]) {
        std::memset(buffer, 0, size);
        lstrcpynA(buffer, ps, size);
        if (replaced) *replaced = 1;
      }
    }
  }
  return buffer[0];
}

char CTtf::GetFaceName(char* buffer, int size) {
  if (size <= 0) return 0;
  buffer[0] = 0;
  if (psname_a_) {
    lstrcpynA(buffer, psname_a_, size);
  } else if (psname_w_) {
    int n = WideCharToMultiByte(CP_ACP, 0, psname_w_, -1, buffer, size, nullptr, nullptr);
    if (n <= 0) buffer[0] = 0;
    buffer[size - 1] = 0;
  }
  return buffer[0];
}

std::string CTtf::GetFaceNameString() {
  char name[129];
  GetFaceName(name, sizeof name);
  return name;
}

// Returns the length of the string in bytes, or 0. A first call with a null buffer gives the size;
// the buffer must then hold length + 2 bytes, for a terminator that also ends UTF-16.
int CTtf::FindNameRecord(WORD platform, WORD encoding, WORD language, WORD name_id, BYTE* buffer) {
  if (!name_) return 0;
  const ByteCursor table(name_, name_length_);
  for (int r = 0, count = NameRecordCount(); r < count; ++r) {
    ByteCursor rec = table.At(6 + 12 * DWORD(r), 12);
    // Each read moves the cursor on, so the fields must be compared in file order; only after all
    // four match does it stand at the length and offset.
    if (rec.U16BE() != platform || rec.U16BE() != encoding || rec.U16BE() != language || rec.U16BE() != name_id)
      continue;
    WORD length = rec.U16BE(), offset = rec.U16BE();
    ByteCursor s = table.At(DWORD(table.At(4, 2).U16BE()) + offset, length);
    if (!s.ok()) return 0;
    if (buffer) {
      // UTF-16 strings in the caller's order; 8-bit ones as they are.
      bool wide = platform == 0 || platform == 3;
      for (DWORD i = 0; wide && i + 1 < length; i += 2) {
        WORD c = s.U16BE();
        std::memcpy(buffer + i, &c, 2);
      }
      // Copies what the loop left: an entire 8-bit string, or the odd last byte of a damaged
      // UTF-16 one.
      std::memcpy(buffer + s.pos(), s.data() + s.pos(), length - s.pos());
      buffer[length] = buffer[length + 1] = 0;
    }
    return length;
  }
  return 0;
}

// Decides once per font, with -1 for undecided. The font must be selected into dc, because the
// probe compares GDI's glyph for one character with the glyph found here.
int CTtf::CanUseGdiPlacement(HDC dc) {
  if (gdi_placement_ != -1) return gdi_placement_;
  int answer = 0;
  if (format4_.segCount && format4_.encodingID <= 1 && !cmap_conflict_) {
    // No probe in these cases; a CFF font has no program lengths by which to pick a character that
    // draws something.
    if (CommonGlobals.OsVersionGlobals.Kind9x || IsCff()) {
      answer = 1;
    } else {
      WORD first, last;
      if (GetCharRange(&first, &last)) {
        for (unsigned c = first; c < last; ++c) {
          WORD g = LookupGlyph(WORD(c));
          DWORD length = 0;
          // An unmapped or empty glyph would prove nothing, so the probe moves on to the first
          // character with an outline and then stops.
          if (!g || !GetGlyphData(g, nullptr, &length)) continue;
          WCHAR text[1] = {WCHAR(c)};
          WCHAR glyph[1] = {0};
          GCP_RESULTSW r = {};
          r.lStructSize = sizeof r;
          r.lpGlyphs = glyph;
          r.nGlyphs = 1;
          DWORD flags = GetFontLanguageInfo(dc) & 0x103B;
          if (GetCharacterPlacementW(dc, text, 1, 0, &r, flags)) answer = glyph[0] == g ? 1 : 0;
          break;
        }
      }
    }
  }
  gdi_placement_ = answer;
  return answer;
}

// The arrays in results are optional, but those given must hold count entries. GDI is tried first;
// if it is ruled out, fails or leaves the last glyph 0, the font's own cmap supplies the glyphs
// and the advances come from its metrics.
int CTtf::GetCharacterPlacement(HDC dc, const WCHAR* text, int count, int max_extent, GCP_RESULTSW* results,
                                DWORD flags) {
  // Strings longer than 256 characters are outside what callers pass.
  count = std::max(0, std::min(count, 256));
  if (results->lpDx) std::memset(results->lpDx, 0, count * sizeof(int));
  if (results->lpGlyphs) std::memset(results->lpGlyphs, 0, count * sizeof(WCHAR));
  if (results->lpOrder)
    for (int i = 0; i < count; ++i) results->lpOrder[i] = i;
  if (CommonGlobals.OsVersionGlobals.KindNt && CanUseGdiPlacement(dc) == 1) {
    if (GetCharacterPlacementW(dc, text, count, max_extent, results, flags)) {
      if (!results->lpGlyphs || count == 0 || results->lpGlyphs[count - 1] != 0) return 1;
    } else {
      // Remembers the failure, so later calls go straight to the font's own mapping.
      gdi_placement_ = 0;
    }
  }
  if (!results->lpGlyphs) return 1;
  WORD* glyphs = reinterpret_cast<WORD*>(results->lpGlyphs);
  if (!format4_.segCount || format4_.encodingID <= 1 || !format4_.codePage) {
    LookupGlyphs(text, count, glyphs);
  } else {
    // Here the cmap is keyed by code page characters, so the text is converted first and each one
    // or two bytes form a code: 0x82, 0xA0 becomes 0x82A0. 256 characters of two bytes fill the
    // buffer exactly.
    char bytes[512];
    int n = WideCharToMultiByte(format4_.codePage, 0, text, count, bytes, sizeof bytes, nullptr, nullptr);
    int k = 0;
    for (int i = 0; i < n && k < count; ++k) {
      WORD code = BYTE(bytes[i]);
      // A lead byte at the very end has no partner and is looked up alone, so nothing past n is
      // read.
      if (IsDBCSLeadByteEx(format4_.codePage, BYTE(bytes[i])) && i + 1 < n) {
        code = WORD((BYTE(bytes[i]) << 8) | BYTE(bytes[i + 1]));
        i += 2;
      } else {
        ++i;
      }
      glyphs[k] = LookupGlyph(code);
    }
  }
  if (results->lpDx) {
    LOGFONTA lf;
    HGDIOBJ font = GetCurrentObject(dc, OBJ_FONT);
    // If the font cannot be queried, the advances keep the zeros set at the start.
    if (font && GetObjectA(font, sizeof lf, &lf) >= int(sizeof lf)) {
      int size = lf.lfHeight < 0 ? -lf.lfHeight : lf.lfHeight;
      for (int i = 0; i < count; ++i) results->lpDx[i] = GetScaledAdvance(glyphs[i], size);
    }
  }
  results->nGlyphs = count;
  return 1;
}

// Composite glyphs: flags and glyphIndex of every component, from byte 10 of the program.
CGlyphList::~CGlyphList() { Clear(); }

// The program is borrowed and therefore only forgotten; the two arrays are owned and freed. The
// list can be set again afterwards.
void CGlyphList::Clear() {
  std::free(refs_);
  std::free(glyphs_);
  refs_ = nullptr;
  glyphs_ = nullptr;
  ref_count_ = glyph_count_ = iter_ = 0;
  program_ = nullptr;
  length_ = 0;
}

// Returns 0 only when memory runs out. A simple, empty or too short glyph is no error: it returns
// 1 with an empty list. The program is not copied, so it must outlive the list.
int CGlyphList::Set(BYTE* program, DWORD length) {
  Clear();
  ByteCursor c(program, length);
  if (!program || length < 10 || c.U16BE() != 0xFFFF) return 1;
  program_ = program;
  length_ = length;
  // A component takes at least 6 bytes (flags, glyph and two bytes of arguments), so this bounds
  // their number and the arrays need not grow: 22 bytes hold at most (22 - 10) / 6 = 2.
  DWORD capacity = (length - 10) / 6;
  if (capacity == 0) return 1;
  refs_ = static_cast<Reference*>(std::malloc(capacity * sizeof(Reference)));
  glyphs_ = static_cast<WORD*>(std::malloc(capacity * sizeof(WORD)));
  if (!refs_ || !glyphs_) {
    ReportInternalError(!refs_ ? "CGlyphList::Set could not allocate subglyph references"
                               : "CGlyphList::Set could not allocate subglyph list");
    Clear();
    return 0;
  }
  c.Seek(10);
  while (DWORD(ref_count_) < capacity && c.Has(4)) {
    DWORD at = c.pos();
    WORD flags = c.U16BE(), glyph = c.U16BE();
    // Every reference is kept with the position of its glyph number, two bytes after the flags, so
    // that it can be patched; glyphs_ takes each glyph only once.
    refs_[ref_count_++] = {at + 2, glyph};
    if (std::find(glyphs_, glyphs_ + glyph_count_, glyph) == glyphs_ + glyph_count_) glyphs_[glyph_count_++] = glyph;
    // This flag says that another component follows.
    if (!(flags & 0x0020)) break;
    c.Skip(ComponentTailBytes(flags));
  }
  return 1;
}

WORD CGlyphList::First() {
  iter_ = 0;
  return Next();
}

// Returns 0 once the list is used up, and at once if it is empty.
WORD CGlyphList::Next() { return iter_ < glyph_count_ ? glyphs_[iter_++] : 0; }

// Writes into the program given to Set, so that memory must still exist and be writable. Repeated
// references to one glyph are all patched, and matching goes by the numbers read in Set, not by
// those written here.
void CGlyphList::RemapComponents(const WORD* old_glyphs, const WORD* new_glyphs, int count) {
  for (int r = 0; r < ref_count_; ++r) {
    // A component that the arrays do not hold becomes glyph 0 (empty), never a stale index.
    WORD to = 0;
    for (int p = 0; p < count; ++p)
      if (old_glyphs[p] == refs_[r].glyph) {
        to = new_glyphs[p];
        break;
      }
    PutBE16(program_ + refs_[r].offset, to);
  }
}
