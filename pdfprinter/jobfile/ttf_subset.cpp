// CTtf: subsets, new family names and writing font programs.
#include <algorithm>
#include <new>
#include <cstdlib>
#include <vector>

#include "common/file.h"
#include "codec/report.h"
#include "common/globals.h"
#include "common/strconv.h"
#include "jobfile/ttf.h"

namespace {

// Composite glyphs refer to composite glyphs; deeper nesting than this is not followed.
constexpr int kMaxComponentDepth = 16;

// Returning 0 lets a caller report and leave in one statement.
int Fail(const char* text) {
  ReportInternalError(text);
  return 0;
}

// Owns a malloc block until Take passes it on, so the many early returns while a subset is built
// do not leak the tables made so far.
struct Buffer {
  BYTE* p = nullptr;
  ~Buffer() { std::free(p); }
  BYTE* Take() {
    BYTE* r = p;
    p = nullptr;
    return r;
  }
};

}  // namespace

// The vectors used while building throw when memory runs out; this turns that into the reported 0
// that callers expect.
int CTtf::CreateSubset(const WORD* codes, WORD* glyphs, int n, DWORD flags) {
  try {
    return CreateSubsetTables(codes, glyphs, n, flags);
  } catch (const std::bad_alloc&) {
    return Fail("CTtf::CreateSubset");
  }
}

// Position i of codes and glyphs describes one character, and 0xFFFF in glyphs marks an unused
// position. All new tables are built in memory from the old ones and installed only at the end. On
// success glyphs holds the new numbers, with 0 for unused positions: {36, 0xFFFF, 40} becomes {2,
// 0, 3}. Flag 0x01 asks for a format 0 cmap and 0x10 for format 4.
int CTtf::CreateSubsetTables(const WORD* codes, WORD* glyphs, int n, DWORD flags) {
  CTtfTable *cmap_entry = FindTable("cmap"), *glyf_entry = FindTable("glyf"), *hmtx_entry = FindTable("hmtx"),
            *loca_entry = FindTable("loca"), *post_entry = FindTable("post");
  if (!head_ || !hhea_ || !maxp_ || !cmap_entry || !glyf_entry || !hmtx_entry || !loca_entry || n < 0) return 0;

  // Numbering: kept positions get 2, 3, 4, ... in position order.
  std::vector<WORD> old_glyphs, new_index(n, 0);
  std::vector<DWORD> pairs;
  DWORD total = 0;
  bool odd = false;
  int last_code = 31;
  for (int i = 0; i < n; ++i) {
    if (glyphs[i] == 0xFFFF) continue;
    // Keeps the new numbers below 0xFFFF, the mark for unused positions, and lets the glyph count
    // m + 2 still fit in 16 bits.
    if (old_glyphs.size() + 2 >= 0xFFFF) return Fail("CTtf::CreateSubset has too many glyphs");
    new_index[i] = WORD(old_glyphs.size() + 2);
    old_glyphs.push_back(glyphs[i]);
    // A position without a code keeps its glyph but gets no entry in format 4.
    if (codes[i]) {
      last_code = 32 + i;
      // With the code in the high half, sorting the plain numbers sorts by code: code 0x41 and new
      // glyph 2 give 0x00410002.
      pairs.push_back((DWORD(codes[i]) << 16) | new_index[i]);
    }
  }
  // Components of kept composite glyphs (and of their components) that the caller did not list
  // are kept too, as extra glyphs without a code, so that no composite loses a component.
  std::vector<WORD> first_new(65536, 0);  // new index of the first position that keeps a glyph
  // Runs backwards so that the lowest position is written last and wins when a glyph is listed
  // twice. 0 can mean "not kept" because new numbers start at 2.
  for (size_t j = old_glyphs.size(); j-- > 0;) first_new[old_glyphs[j]] = WORD(j + 2);
  {
    std::vector<std::pair<WORD, int>> work;
    for (WORD g : old_glyphs) work.push_back({g, 0});
    while (!work.empty()) {
      // Works from a stack rather than by recursion. A glyph enters old_glyphs as a component only
      // while first_new is 0, so composites that refer to each other in a circle cannot loop.
      auto [g, depth] = work.back();
      work.pop_back();
      BYTE* program;
      DWORD length;
      GetGlyphData(g, &program, &length);
      if (!length || depth >= kMaxComponentDepth) continue;
      CGlyphList list;
      // Set fails only for lack of memory; a simple glyph just gives an empty list.
      if (!list.Set(program, length)) return 0;
      for (int k = 0; k < list.GetGlyphCount(); ++k) {
        WORD c = list.GetGlyph(k);
        // A component number outside the font gets no new number, and the remapping below turns it
        // into glyph 0.
        if (c >= num_glyphs_ || first_new[c]) continue;
        if (old_glyphs.size() + 2 >= 0xFFFF) return Fail("CTtf::CreateSubset has too many glyphs");
        old_glyphs.push_back(c);
        // The glyph is already in the list, so size() + 1 is its number: as third entry it gets 4,
        // in line with position + 2 for the listed ones.
        first_new[c] = WORD(old_glyphs.size() + 1);
        work.push_back({c, depth + 1});
      }
    }
  }
  const DWORD m = DWORD(old_glyphs.size());
  for (WORD g : old_glyphs) {
    DWORD length;
    GetGlyphData(g, nullptr, &length);
    if (length & 1) odd = true;
    total += length;  // each program lies inside glyf, so the sum of m of them cannot overflow 32 bits
    if (total > 0x7FFFFFFF) return Fail("CTtf::CreateSubset could not allocate glyph data");
  }
  // Sorted by code, as the segments require. Where a code occurs twice, the pair with the higher
  // glyph number comes later and is the one that stays in format 4.
  std::sort(pairs.begin(), pairs.end());

  // post: format 2.0 names of the kept glyphs.
  Buffer post;
  DWORD post_size = 0;
  if (post_ && post_->version == 0x00020000 && post_index_count_) {
    // 32 header bytes, the glyph count and one index per glyph, including the two empty ones in
    // front; the strings follow, each with a length byte. The loop that writes them must count
    // exactly as this one does.
    post_size = 34 + 2 * (m + 2);
    for (WORD g : old_glyphs) {
      int index = GetPostNameIndex(g);
      // Indexes up to 257 name standard glyphs and need no string; higher ones refer to the font's
      // own strings, counted from 258.
      if (index > 257) {
        const BYTE* s = GetPostName(index - 258);
        post_size += 1 + (s ? *s : 0);
      }
    }
    post.p = static_cast<BYTE*>(std::calloc(post_size, 1));
    if (!post.p) return Fail("CTtf::CreateSubset could not create PostScript name table");
    std::memcpy(post.p, post_entry->data, 32);  // the header as it stands in the file
    PutBE16(post.p + 32, WORD(m + 2));
    BYTE* names = post.p + 34 + 2 * (m + 2);
    WORD custom = 0;
    for (DWORD j = 0; j < m; ++j) {
      int index = GetPostNameIndex(old_glyphs[j]);
      WORD out = WORD(index);
      if (index > 257) {
        // The strings are renumbered in the order written: if the first one kept had index 300, it
        // becomes 258.
        out = WORD(258 + custom++);
        const BYTE* s = GetPostName(index - 258);
        BYTE len = s ? *s : 0;
        *names = len;
        if (len) std::memcpy(names + 1, s + 1, len);
        names += 1 + len;
      }
      PutBE16(post.p + 34 + 2 * (j + 2), out);
    }
  }

  // glyf, loca, hmtx.
  bool long_loca = odd || total > 0x1FFFE;
  Buffer glyf, loca, hmtx;
  // Even without any outline the table gets 4 bytes, because a table of length 0 is left out when
  // the font is written.
  glyf.p = static_cast<BYTE*>(std::malloc(total ? total : 4));
  if (!glyf.p) return Fail("CTtf::CreateSubset could not allocate glyph data");
  if (!total) std::memset(glyf.p, 0, 4);
  // m + 2 glyphs plus the closing offset. The entries for glyphs 0 and 1 stay 0, as does the start
  // of glyph 2, which makes both of them empty.
  loca.p = static_cast<BYTE*>(std::calloc(m + 3, long_loca ? 4 : 2));
  if (!loca.p) return Fail("CTtf::CreateSubset could not allocate glyph locations");
  hmtx.p = static_cast<BYTE*>(std::calloc(m + 2, 4));
  if (!hmtx.p) return Fail("CTtf::CreateSubset could not allocate TtfHorzMetrics array");
  auto put_loca = [&](DWORD j, DWORD offset) {
    if (long_loca) PutBE32(loca.p + 4 * j, offset);
    else PutBE16(loca.p + 2 * j, WORD(offset / 2));
  };
  DWORD at = 0;
  // Reads programs and metrics by their old numbers, so it has to run before any table is
  // replaced.
  for (DWORD j = 0; j < m; ++j) {
    put_loca(j + 2, at);
    BYTE* program;
    DWORD length;
    GetGlyphData(old_glyphs[j], &program, &length);
    if (length) std::memcpy(glyf.p + at, program, length);
    TtfHorzMetric metric;
    GetHMetric(old_glyphs[j], &metric);
    PutBE16(hmtx.p + 4 * (j + 2), metric.advanceWidth);
    PutBE16(hmtx.p + 4 * (j + 2) + 2, WORD(metric.lsb));
    if (length) {
      CGlyphList list;
      // Set works on the copy in the new table, so remapping changes the subset and leaves the
      // source program as it was.
      if (!list.Set(glyf.p + at, length)) return 0;
      if (list.GetReferenceCount()) {
        std::vector<WORD> olds, news;
        for (int k = 0; k < list.GetGlyphCount(); ++k) {
          WORD c = list.GetGlyph(k);
          olds.push_back(c);
          news.push_back(first_new[c]);
        }
        list.RemapComponents(olds.data(), news.data(), int(olds.size()));
      }
    }
    at += length;
  }
  // The closing offset gives the last glyph its length.
  put_loca(m + 2, at);

  // cmap: format 0 (1,0) and/or format 4 (3,e).
  int subtables = ((flags & 0x01) ? 1 : 0) + ((flags & 0x10) ? 1 : 0);
  struct Segment {
    WORD start, end;
  };
  std::vector<Segment> segments;
  for (size_t k = 0; k < pairs.size(); ++k) {
    WORD c = WORD(pairs[k] >> 16);
    // A new segment costs 8 bytes and an unused entry 2, so gaps of up to three codes are bridged:
    // 0x45 joins a segment ending at 0x41 for 6 bytes, while 0x46 starts a new one. Bridged codes
    // keep glyph 0.
    if (segments.empty() || c > segments.back().end + 4) segments.push_back({c, c});
    else segments.back().end = c;
  }
  DWORD run_entries = 0;
  for (const Segment& s : segments) run_entries += DWORD(s.end - s.start) + 1;
  // One more for the closing segment at 0xFFFF that format 4 demands.
  DWORD seg_count = DWORD(segments.size()) + 1;
  // 14 header bytes, 2 of padding, four 16-bit arrays over the segments, then the glyph entries:
  // one segment from 0x41 to 0x43 gives 16 + 16 + 6 = 38. The length field has 16 bits, hence the
  // limit below.
  DWORD length4 = 16 + 8 * seg_count + 2 * run_entries;
  if ((flags & 0x10) && length4 > 0xFFFF) return Fail("CTtf::CreateSubset could not create TtfCmapList");
  DWORD cmap_size = 4 + 8 * subtables + ((flags & 0x01) ? 262 : 0) + ((flags & 0x10) ? length4 : 0);
  Buffer cmap;
  cmap.p = static_cast<BYTE*>(std::calloc(cmap_size, 1));
  if (!cmap.p) return Fail("CTtf::CreateSubset could not create TtfCmapList");
  auto put16 = [](BYTE* p, DWORD v) { PutBE16(p, WORD(v)); };
  put16(cmap.p + 2, subtables);
  DWORD rec = 4, sub = 4 + 8 * subtables;
  if (flags & 0x01) {
    put16(cmap.p + rec, 1);
    put16(cmap.p + rec + 2, 0);
    PutBE32(cmap.p + rec + 4, sub);
    rec += 8;
    BYTE* s = cmap.p + sub;
    put16(s, 0);
    put16(s + 2, 262);
    // Codes here follow position, not the codes array: position i is code 32 + i, so positions
    // from 224 on have no place. With no coded glyph last_code is 31 and the loop does not run.
    for (int code = 32; code <= std::min(last_code, 255) && code - 32 < n; ++code) s[6 + code] = BYTE(new_index[code - 32]);
    sub += 262;
  }
  if (flags & 0x10) {
    // The encoding is that of the font's first platform 3 record, or 1 if it has none. The old
    // cmap is still in place here, for this loop and for GetSymbolKind.
    WORD encoding = 1;
    const ByteCursor source(cmap_, cmap_length_);
    for (int r = 0, count = CmapRecordCount(); r < count; ++r) {
      ByteCursor record = source.At(4 + 8 * DWORD(r), 4);
      if (record.U16BE() == 3) {
        encoding = record.U16BE();
        break;
      }
    }
    if (GetSymbolKind() == 2) encoding = 0;
    put16(cmap.p + rec, 3);
    put16(cmap.p + rec + 2, encoding);
    PutBE32(cmap.p + rec + 4, sub);
    BYTE* s = cmap.p + sub;
    // The header carries values for a binary search, based on the largest power of two that fits:
    // 5 segments give power 4 and log 2, so the four fields are 10, 8, 2 and 2.
    DWORD power = 1, log = 0;
    while (power * 2 <= seg_count) power *= 2, ++log;
    put16(s, 4);
    put16(s + 2, length4);
    put16(s + 6, 2 * seg_count);
    put16(s + 8, 2 * power);
    put16(s + 10, log);
    put16(s + 12, 2 * seg_count - 2 * power);
    // The start codes come 16 bytes in rather than 14 because two padding bytes follow the end
    // codes. Deltas of real segments stay 0, so the entries in ids are final glyph numbers.
    BYTE *ends = s + 14, *starts = s + 16 + 2 * seg_count, *deltas = starts + 2 * seg_count,
         *ranges = deltas + 2 * seg_count, *ids = ranges + 2 * seg_count;
    DWORD run = 0;
    for (DWORD i = 0; i < segments.size(); ++i) {
      put16(ends + 2 * i, segments[i].end);
      put16(starts + 2 * i, segments[i].start);
      // The offset counts from the place where it is stored, not from the start of the table: with
      // one real segment and the closing one, ids begins 4 bytes after ranges, so the first offset
      // is 4.
      put16(ranges + 2 * i, (ids + 2 * run) - (ranges + 2 * i));
      run += DWORD(segments[i].end - segments[i].start) + 1;
    }
    DWORD last = seg_count - 1;
    put16(ends + 2 * last, 0xFFFF);
    put16(starts + 2 * last, 0xFFFF);
    // Delta 1 makes 0xFFFF wrap to glyph 0, and the range offset of 0 means that no entry is read
    // for it.
    put16(deltas + 2 * last, 1);
    size_t seg = 0;
    DWORD base = 0;
    for (DWORD pair : pairs) {
      WORD c = WORD(pair >> 16);
      while (c > segments[seg].end) base += DWORD(segments[seg].end - segments[seg].start) + 1, ++seg;
      put16(ids + 2 * (base + c - segments[seg].start), pair & 0xFFFF);
    }
  }

  // Install, in this order; each replacement reruns the table's readers.
  if (post.p) {
    DWORD size = post_size;
    // Take gives up the block, so Buffer no longer frees it. A failure from here on returns 0 with
    // the tables replaced so far left as they are.
    if (!ReplaceTable(post_entry, post.Take(), size, 1)) return 0;
  }
  // hhea.numberOfHMetrics, maxp.numGlyphs and head.indexToLocFormat.
  if (!SetTableField("hhea", 34, WORD(m + 2)) || !SetTableField("maxp", 4, WORD(m + 2)) ||
      !SetTableField("head", 50, long_loca ? 1 : 0))
    return 0;
  // The size matches the format just written to head: m + 3 entries of 4 or 2 bytes.
  if (!ReplaceTable(loca_entry, loca.Take(), (m + 3) * (long_loca ? 4 : 2), 1)) return 0;
  if (!ReplaceTable(glyf_entry, glyf.Take(), total ? total : 4, 1)) return 0;
  // All m + 2 glyphs have a full 4-byte metric, in agreement with the count set in hhea.
  if (!ReplaceTable(hmtx_entry, hmtx.Take(), (m + 2) * 4, 1)) return 0;
  if (!ReplaceTable(cmap_entry, cmap.Take(), cmap_size, 1)) return 0;
  // The cached space glyph is an old number and would now point at some other glyph.
  space_glyph_ = 0;
  // The caller's array changes only after everything succeeded; until then it still holds the old
  // numbers.
  for (int i = 0; i < n; ++i) glyphs[i] = new_index[i];
  return 1;
}

namespace {

// The five strings of one name entry, 8-bit or UTF-16.
template <typename Ch>
void BuildStyleNames(const std::basic_string<Ch>& family, const std::basic_string<Ch>& ps_name, int bold, int italic,
                     const std::basic_string<Ch>& title, std::basic_string<Ch> out[5]) {
  // Goes through BYTE so that a character above 0x7F would not be sign-extended in the wide
  // version.
  auto lit = [](const char* s) {
    std::basic_string<Ch> r;
    while (*s) r += Ch(BYTE(*s++));
    return r;
  };
  std::basic_string<Ch> sub;
  if (bold && italic) sub = lit("Bold Italic");
  else if (bold) sub = lit("Bold");
  else if (italic) sub = lit("Italic");
  else sub = lit("Regular");
  std::basic_string<Ch> full = family;
  if (bold || italic) full += lit(" ") + sub;
  std::basic_string<Ch> ps = ps_name;
  // Without a given name one is made from the family without its blanks, which PostScript names
  // may not contain: "My Font" in bold becomes "MyFont-Bold", while the full name is "My Font
  // Bold".
  if (ps.empty()) {
    for (Ch c : family)
      if (c != Ch(' ')) ps += c;
    if (bold || italic) ps += lit("-") + (bold ? lit("Bold") : lit("")) + (italic ? lit("Italic") : lit(""));
  }
  out[0] = family;                    // 1 family
  out[1] = sub;                       // 2 subfamily
  out[2] = full;                      // 4 full name
  out[3] = ps;                        // 6 PostScript name
  out[4] = title + lit(": ") + full;  // 3 unique identifier
}

std::wstring Widen(const char* s, int length) { return AnsiToWideString(s, length, CP_ACP); }

}  // namespace

// Replaces the whole name table: each usable entry yields five records with the same platform,
// encoding and language, and names from the old table are not carried over. A null or empty
// ps_name lets the PostScript name be derived from the family.
int CTtf::SetFamilyName(const TtfFaceName* entries, int count, const char* ps_name, int bold, int italic) {
  CTtfTable* name_entry = FindTable("name");
  if (!name_entry) return 0;
  // Must stay in the order in which BuildStyleNames fills its output, since strings and IDs are
  // matched by position.
  static const WORD kIds[5] = {1, 2, 4, 6, 3};
  struct Record {
    TtfNameRecord rec;
    std::string bytes;
  };
  std::vector<Record> records;
  std::string ps8 = ps_name ? ps_name : "";
  std::string title8(CommonGlobals.AppTitleFull, strnlen(CommonGlobals.AppTitleFull, 127));
  for (int e = 0; e < count; ++e) {
    const TtfFaceName& f = entries[e];
    bool narrow = f.platformID == 1 && f.encodingID == 0;
    bool wide = (f.platformID == 0 && f.encodingID == 0) || (f.platformID == 3 && f.encodingID <= 2);
    // Only Mac Roman, as 8-bit text, and three kinds of UTF-16 entry are written; others are
    // skipped without an error.
    if (!narrow && !wide) continue;
    std::string strings[5];
    if (narrow) {
      std::string family(reinterpret_cast<const char*>(f.name), strnlen(reinterpret_cast<const char*>(f.name), 66));
      BuildStyleNames<char>(family, ps8, bold, italic, title8, strings);
    } else {
      std::wstring family;
      // The name field holds up to 33 UTF-16 units in native byte order and need not be terminated
      // when full. memcpy avoids reading a WCHAR from an unaligned address.
      for (int i = 0; i + 1 < 66; i += 2) {
        WCHAR c;
        std::memcpy(&c, f.name + i, 2);
        if (!c) break;
        family += c;
      }
      std::wstring w[5];
      BuildStyleNames<wchar_t>(family, Widen(ps8.data(), int(ps8.size())), bold, italic,
                               Widen(title8.data(), int(title8.size())), w);
      for (int k = 0; k < 5; ++k)
        for (wchar_t c : w[k]) strings[k] += {char(WORD(c) >> 8), char(c & 0xFF)};  // UTF-16 as the file holds it
    }
    for (int k = 0; k < 5; ++k) {
      Record r;
      // The limit is even so that a long UTF-16 string is not cut in the middle of a unit. The
      // offset is filled in once all lengths are known.
      r.rec = {f.platformID, f.encodingID, f.languageID, kIds[k], WORD(std::min<size_t>(strings[k].size(), 0xFFFE)), 0};
      r.bytes = strings[k].substr(0, r.rec.length);
      records.push_back(r);
    }
  }
  DWORD header = 6 + 12 * DWORD(records.size()), size = header;
  for (Record& r : records) {
    // String offsets have 16 bits and count from the end of the records, so all strings together
    // may take at most 0xFFFF bytes.
    if (size - header > 0xFFFFu - r.rec.length) return Fail("CTtf::SetFamilyName could not allocate TtfNameTable");
    r.rec.offset = WORD(size - header);
    size += r.rec.length;
  }
  BYTE* table = static_cast<BYTE*>(std::calloc(size, 1));
  if (!table) return Fail("CTtf::SetFamilyName could not allocate TtfNameTable");
  PutBE16(table, 0);
  PutBE16(table + 2, WORD(records.size()));
  PutBE16(table + 4, WORD(header));
  for (size_t i = 0; i < records.size(); ++i) {
    const TtfNameRecord& r = records[i].rec;
    BYTE* at = table + 6 + 12 * i;
    for (WORD field : {r.platformID, r.encodingID, r.languageID, r.nameID, r.length, r.offset}) {
      PutBE16(at, field);
      at += 2;
    }
    std::memcpy(table + header + r.offset, records[i].bytes.data(), r.length);
  }
  return ReplaceTable(name_entry, table, size, 1);
}

// Tables without data are left out, and a linked table needs a directory entry but no bytes of its
// own, since its data belongs to another table. WriteAt must apply the same rules, or its offsets
// would not fit the space reckoned here.
void CTtf::ComputeFileSize(DWORD* directory_size, DWORD* table_bytes) {
  DWORD n = 0, bytes = 0;
  for (int i = 0; i < table_count_; ++i) {
    const CTtfTable& t = tables_[i];
    if (!t.data || !t.length) continue;
    ++n;
    // Rounds up to a multiple of 4, as tables are padded in the file: 5 bytes take 8.
    if (!t.link) bytes += (t.length + 3) & ~3u;
  }
  *directory_size = 12 + 16 * n;
  *table_bytes = bytes;
}

// Writes the directory at one place and the table data at another, so several fonts can share a
// file. The checksum and offset of each table written are stored in it, and a link reads them from
// there; the table it points to must therefore have been handled earlier, in this call or a
// previous one.
int CTtf::WriteAt(File* file, DWORD directory_offset, DWORD data_offset) {
  if (!directory_) return 0;
  BYTE header[12];
  std::memcpy(header, directory_, 4);  // the version
  DWORD n = 0;
  for (int i = 0; i < table_count_; ++i)
    if (tables_[i].data && tables_[i].length) ++n;
  // Values for a binary search over the entries: 10 tables give power 8 and log 3, hence 128, 3
  // and 32. An empty directory gets 0 for all of them.
  DWORD power = 1, log = 0;
  while (power * 2 <= n) power *= 2, ++log;
  if (n == 0) power = 0;
  PutBE16(header + 4, WORD(n));
  PutBE16(header + 6, WORD(16 * power));
  PutBE16(header + 8, WORD(log));
  PutBE16(header + 10, WORD(16 * n - 16 * power));
  if (!file->Seek(LONG(directory_offset), FILE_BEGIN) || !file->Write(header, 12)) return 0;
  std::vector<BYTE> entries;
  DWORD offset = data_offset;
  for (int i = 0; i < table_count_; ++i) {
    CTtfTable& t = tables_[i];
    if (!t.data || !t.length) continue;
    BYTE e[16];
    std::memcpy(e, t.tag, 4);
    if (t.link) {
      PutBE32(e + 4, t.link->checksum);
      PutBE32(e + 8, t.link->file_offset);
      PutBE32(e + 12, t.link->length);
    } else {
      t.checksum = TableChecksum(t.data, t.length);
      t.file_offset = offset;
      PutBE32(e + 4, t.checksum);
      PutBE32(e + 8, offset);
      PutBE32(e + 12, t.length);
      offset += (t.length + 3) & ~3u;
    }
    entries.insert(entries.end(), e, e + 16);
  }
  if (!entries.empty() && !file->Write(entries.data(), DWORD(entries.size()))) return 0;
  if (!file->Seek(LONG(data_offset), FILE_BEGIN)) return 0;
  static const BYTE kZeros[4] = {};
  // Goes through the tables in the same order and with the same exceptions as the loop above;
  // otherwise the data would not lie at the offsets already written.
  for (int i = 0; i < table_count_; ++i) {
    const CTtfTable& t = tables_[i];
    if (!t.data || !t.length || t.link) continue;
    if (!file->Write(t.data, t.length)) return 0;
    if ((t.length & 3) && !file->Write(kZeros, 4 - (t.length & 3))) return 0;
  }
  return 1;
}

// The data follows directly after the directory, whose size is thus the data offset.
int CTtf::Write(File* file) {
  DWORD directory, bytes;
  ComputeFileSize(&directory, &bytes);
  return WriteAt(file, 0, directory);
}

// Writes the font to a file and reads that back into one malloc block, which the caller must
// release with free. On failure the outputs stay null and 0.
int CTtf::GetFontFileData(BYTE** data, DWORD* length) {
  *data = nullptr;
  *length = 0;
  File file;
  if (!file.Create(nullptr)) return 0;
  DWORD size = 0;
  BYTE* block = nullptr;
  int ok = Write(&file) && file.GetSize(&size) && size > 0;
  if (ok) {
    block = static_cast<BYTE*>(std::malloc(size));
    if (!block) ok = Fail("CTtf::GetFontFileData could not allocate TT font data");
  }
  // Writing left the position at the end, so reading needs the seek. If an earlier step failed,
  // block may be null and the read is skipped.
  ok = ok && file.Seek(0, FILE_BEGIN) && file.Read(block, size);
  file.CloseAndDelete(1);
  if (!ok) {
    std::free(block);
    return 0;
  }
  *data = block;
  *length = size;
  return 1;
}
