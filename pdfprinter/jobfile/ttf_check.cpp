// CTtf::FindDamage: whether a parsed font program holds together as far as the system's rasteriser
// relies on it. The parser is lenient, so that a font from a device context or a job can still be
// measured and subset where a part is missing; a font that is to be installed from a job file is
// handed to platform code that trusts offsets, lengths and indices, so it must be whole first.
//
// Only what drawing reads is checked: the fixed tables' values that size the others, every glyph
// of the glyph tables, the metrics, the character maps, the names and the kerning pairs (which the
// system's font layer reads when a program asks for a font's pairs). Tables the rasteriser does not
// rely on are left as they are. The work is bounded by the data: every loop walks a table once.
#include "jobfile/ttf.h"

namespace {

constexpr DWORD kMagic = 0x5F0F3CF5;

// The outline of a simple glyph: contour ends rising, instructions, and the flags and
// coordinates that the points need, all inside the glyph's record.
bool SimpleGlyphFits(ByteCursor glyph, DWORD contours) {
  glyph.Seek(10);
  DWORD points = 0;
  for (DWORD c = 0; c < contours; ++c) {
    DWORD end = DWORD(glyph.U16BE()) + 1;
    if (end <= points && c > 0) return false;
    points = end;
  }
  glyph.Skip(glyph.U16BE());  // instructions
  DWORD coordinate_bytes = 0;
  for (DWORD p = 0; p < points && glyph.ok();) {
    BYTE flags = glyph.U8();
    DWORD repeat = 1 + ((flags & 0x08) ? glyph.U8() : 0);
    if (repeat > points - p) return false;
    coordinate_bytes += repeat * ((flags & 0x02) ? 1 : (flags & 0x10) ? 0 : 2);
    coordinate_bytes += repeat * ((flags & 0x04) ? 1 : (flags & 0x20) ? 0 : 2);
    p += repeat;
  }
  return glyph.Skip(coordinate_bytes);
}

// The components of a composite glyph: each refers to a glyph of the font and its arguments lie
// inside the record. A glyph of its own components (a loop) is the rasteriser's to stop; it is
// bounded there by the component depth.
bool CompositeGlyphFits(ByteCursor glyph, DWORD glyphs) {
  glyph.Seek(10);
  WORD flags = 0;
  do {
    flags = glyph.U16BE();
    if (glyph.U16BE() >= glyphs) return false;
    glyph.Skip(ComponentTailBytes(flags));
  } while ((flags & 0x0020) && glyph.ok());
  if (flags & 0x0100) glyph.Skip(glyph.U16BE());
  return glyph.ok();
}

// One character map subtable at `off` of the cmap table.
const char* CmapSubtableDamage(const ByteCursor& cmap, DWORD off) {
  ByteCursor head = cmap.At(off, 8);
  if (!head.ok()) return "a character map lies outside its table";
  const WORD format = head.U16BE();
  const WORD short_length = head.U16BE();
  switch (format) {
    case 0:
      return cmap.At(off, 262).ok() ? nullptr : "a byte character map runs past its table";
    case 2:
      return cmap.At(off, short_length).ok() && short_length >= 518 ? nullptr
                                                                     : "a high-byte character map runs past its table";
    case 4: {
      CmapFormat4Info info;
      if (!cmap.At(off, short_length).ok() || !info.Set(cmap, off) || info.subtable.size() != short_length)
        return "a segment character map runs past its table";
      for (int i = 0; i < info.segCount; ++i) {
        const WORD start = info.StartCode(i), end = info.EndCode(i);
        if (start > end) return "a segment of a character map ends before it starts";
        const WORD range = info.IdRangeOffset(i);
        if (range != 0 && range != 0xFFFF && (!info.GlyphIdEntry(i, start).ok() || !info.GlyphIdEntry(i, end).ok()))
          return "a segment of a character map points outside its glyph array";
      }
      return nullptr;
    }
    case 6: {
      const DWORD count = cmap.At(off + 8, 2).U16BE();
      const bool fits = cmap.At(off, short_length).ok() && 10 + 2 * count <= short_length;
      return fits ? nullptr : "a trimmed character map runs past its table";
    }
    case 8:
    case 10:
    case 12:
    case 13: {
      ByteCursor whole = cmap.At(off, cmap.At(off + 4, 4).U32BE());
      if (!whole.ok()) return "a character map runs past its table";
      if (format != 12 && format != 13) return nullptr;
      whole.Seek(12);
      const DWORD groups = whole.U32BE();
      if (!whole.ok() || groups > whole.left() / 12) return "the groups of a character map run past it";
      for (DWORD g = 0; g < groups; ++g) {
        const DWORD first = whole.U32BE(), last = whole.U32BE();
        whole.Skip(4);
        if (first > last || last > 0x10FFFF) return "a group of a character map ends before it starts";
      }
      return nullptr;
    }
    case 14:
      return cmap.At(off, cmap.At(off + 2, 4).U32BE()).ok() ? nullptr : "a variation map runs past its table";
    default:
      return nullptr;  // a format the rasteriser does not know, it does not read
  }
}

// The kerning table of the common version: the rasteriser walks its subtables by their lengths and
// reads as many pairs as a subtable of the pair format claims, so every subtable header and every
// claimed pair must lie inside the table. (A subtable's 16-bit length may be too short for a large
// pair list in real fonts; the pair count decides where the pairs end.) The other version is not read.
const char* KernDamage(const ByteCursor& kern) {
  ByteCursor head = kern.At(0, 4);
  if (!head.ok()) return "the kerning table is shorter than its header";
  if (head.U16BE() != 0) return nullptr;
  const DWORD subtables = head.U16BE();
  DWORD off = 4;
  for (DWORD s = 0; s < subtables; ++s) {
    ByteCursor sub = kern.At(off, 6);
    if (!sub.ok()) return "a kerning subtable lies outside its table";
    sub.Skip(2);
    const DWORD length = sub.U16BE();
    const WORD coverage = sub.U16BE();
    if ((coverage >> 8) == 0) {
      const DWORD pairs = kern.At(off + 6, 2).U16BE();
      if (!kern.At(off, 14 + 6 * pairs).ok()) return "the pairs of a kerning subtable run past its table";
    }
    if (length < 6) return "a kerning subtable is shorter than its header";
    off += length;
  }
  return nullptr;
}

}  // namespace

const char* CTtf::FindDamage() {
  if (!tables_ && !Parse()) return "its table directory or a fixed table does not fit the data";
  if (!head_ || !maxp_ || !hhea_) return "the font lacks its head, maxp or hhea table";
  CTtfTable* hmtx = FindTable("hmtx");
  CTtfTable* cmap = FindTable("cmap");
  CTtfTable* name = FindTable("name");
  if (!hmtx || !hmtx->data || !cmap || !cmap->data || !name || !name->data)
    return "the font lacks its hmtx, cmap or name table";

  if (head_->magicNumber != kMagic) return "the head table is not one";
  if (head_->unitsPerEm < 16 || head_->unitsPerEm > 16384) return "the font's units per em are out of range";
  const DWORD glyphs = num_glyphs_;
  if (glyphs == 0) return "the font has no glyphs";

  // Metrics: at least one full metric and no more than glyphs, then a bearing for each glyph left.
  const DWORD metrics = hhea_->numberOfHMetrics;
  if (metrics == 0 || metrics > glyphs) return "the number of metrics does not fit the glyphs";
  if (hmtx->length / 4 < metrics || (hmtx->length - 4 * metrics) / 2 < glyphs - metrics)
    return "the metrics table is shorter than the glyphs need";

  // Height: the system's font layer scales a font to the size asked by its Windows ascent and
  // descent, or by the horizontal header's where those are zero, and divides by that height; a job
  // font with neither ended the converter's process in the system's text measuring.
  CTtfTable* os2_table = FindTable("OS/2");
  const ByteCursor os2 = os2_table && os2_table->data ? os2_table->View() : ByteCursor();
  const DWORD windows_height = os2.At(74, 4).ok() ? DWORD(os2.At(74, 2).U16BE()) + os2.At(76, 2).U16BE() : 0;
  if (windows_height == 0 && int(hhea_->ascender) - hhea_->descender <= 0) return "the font has no height";

  // Glyph index and outlines: one offset per glyph and one behind, never running backwards and
  // never past the outlines, and each outline readable.
  if (!IsCff()) {
    CTtfTable* loca = FindTable("loca");
    if (!loca || !loca->data || !glyf_) return "the font lacks its glyph index or outlines";
    if (head_->indexToLocFormat != 0 && head_->indexToLocFormat != 1) return "the glyph index has no known format";
    if (loca_count_ != glyphs + 1) return "the glyph index is shorter than the glyphs need";
    ByteCursor index = loca_;
    const ByteCursor outlines(glyf_, glyf_length_);
    DWORD from = loca_long_ ? index.U32BE() : 2 * DWORD(index.U16BE());
    for (DWORD g = 0; g < glyphs; ++g) {
      const DWORD to = loca_long_ ? index.U32BE() : 2 * DWORD(index.U16BE());
      if (to < from) return "the glyph index runs backwards";
      if (to > glyf_length_) return "the glyph index points past the outlines";
      if (to > from) {
        const ByteCursor glyph = outlines.At(from, to - from);
        if (to - from < 10) return "an outline is shorter than its header";
        const short contours = short(glyph.At(0, 2).U16BE());
        if (contours >= 0 && !SimpleGlyphFits(glyph, DWORD(contours))) return "an outline runs past its record";
        if (contours < 0 && (contours != -1 || !CompositeGlyphFits(glyph, glyphs)))
          return "a composite outline is damaged or names a glyph the font lacks";
      }
      from = to;
    }
  }

  // Character maps: every subtable a record names, whole.
  const ByteCursor maps = cmap->View();
  for (int r = 0, count = CmapRecordCount(); r < count; ++r)
    if (const char* damage = CmapSubtableDamage(maps, CmapSubtableOffset(maps, r))) return damage;

  // Names: every record's string inside the table.
  const ByteCursor names = name->View();
  const DWORD strings = names.At(4, 2).U16BE();
  for (int r = 0, count = NameRecordCount(); r < count; ++r) {
    const TtfNameRecord record = NameRecordAt(names, r);
    if (!names.At(strings + record.offset, record.length).ok()) return "a name lies outside the name table";
  }

  if (CTtfTable* kern = FindTable("kern"); kern && kern->data) return KernDamage(kern->View());
  return nullptr;
}
