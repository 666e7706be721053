/*
 * Writes small sfnt fonts into byte vectors and gives tests whole-file access, an over-read trap
 * and a recording message-box responder. The builders append big-endian fields to a Bytes buffer,
 * so the order of the calls is the layout of the table. MiniFont::Build derives the required
 * tables from its glyph programs and metrics, then hands them to BuildSfnt for the directory and
 * padding. The cmap, name and glyph builders make the pieces a caller stores in a MiniFont.
 * GuardedCopy and QuietBoxes take effect on construction and end on destruction, so they must
 * outlive the code under test.
 */
#include "jobfile/ttf_test_support.h"

#include <cstdio>
#include <cstring>
#include <map>

namespace fonttest {

// A file that cannot be opened gives the same empty result as an empty file.
Bytes ReadWhole(const std::string& path) {
  Bytes data;
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return data;
  BYTE chunk[65536];
  size_t n;
  while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) data.insert(data.end(), chunk, chunk + n);
  std::fclose(f);
  return data;
}

void WriteWhole(const std::string& path, const Bytes& data) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return;
  if (!data.empty()) std::fwrite(data.data(), 1, data.size(), f);
  std::fclose(f);
}

void U16(Bytes& b, unsigned v) {
  b.push_back(BYTE(v >> 8));
  b.push_back(BYTE(v));
}
void U32(Bytes& b, unsigned v) {
  U16(b, v >> 16);
  U16(b, v & 0xFFFF);
}
// Overwrites two bytes in place, so at + 1 must already lie inside b.
void Put16(Bytes& b, size_t at, unsigned v) {
  b[at] = BYTE(v >> 8);
  b[at + 1] = BYTE(v);
}
unsigned Get16(const Bytes& b, size_t at) { return (b[at] << 8) | b[at + 1]; }
unsigned Get32(const Bytes& b, size_t at) { return (Get16(b, at) << 16) | Get16(b, at + 2); }

Bytes BuildSfnt(const std::vector<Table>& tables, unsigned version) {
  Bytes out;
  U32(out, version);
  // power becomes the largest power of two not above n, and log its exponent: 9 tables give 8 and
  // 3, so the search fields are 128, 3 and 16.
  unsigned n = unsigned(tables.size()), power = 1, log = 0;
  while (power * 2 <= n) power *= 2, ++log;
  U16(out, n);
  U16(out, 16 * power);
  U16(out, log);
  U16(out, 16 * n - 16 * power);
  size_t offset = 12 + 16 * n;
  for (const Table& t : tables) {
    // The tag must have exactly four characters, or the 16-byte records and all offsets shift.
    out.insert(out.end(), t.first.begin(), t.first.end());
    U32(out, 0);
    U32(out, unsigned(offset));
    // The record holds the unpadded length while offset advances by the rounded one (5 bytes take
    // up 8), matching the padding loop below.
    U32(out, unsigned(t.second.size()));
    offset += (t.second.size() + 3) & ~size_t(3);
  }
  for (const Table& t : tables) {
    out.insert(out.end(), t.second.begin(), t.second.end());
    while (out.size() & 3) out.push_back(0);
  }
  return out;
}

Bytes Format4(const std::vector<Segment>& given) {
  std::vector<Segment> segs = given;
  // Delta 1 maps 0xFFFF to glyph 0, since the sum wraps at 16 bits.
  segs.push_back({0xFFFF, 0xFFFF, 1, {}});
  unsigned n = unsigned(segs.size());
  size_t array_entries = 0;
  for (const Segment& s : segs) array_entries += s.glyphs.size();
  Bytes b;
  unsigned power = 1, log = 0;
  while (power * 2 <= n) power *= 2, ++log;
  U16(b, 4);
  U16(b, unsigned(16 + 8 * n + 2 * array_entries));
  U16(b, 0);
  U16(b, 2 * n);
  U16(b, 2 * power);
  U16(b, log);
  U16(b, 2 * n - 2 * power);
  for (const Segment& s : segs) U16(b, s.end);
  U16(b, 0);
  for (const Segment& s : segs) U16(b, s.start);
  // Masking stores negative deltas in two's complement: -29 becomes 0xFFE3. Readers also add the
  // delta to nonzero ids from the glyph array, so a segment with glyphs needs delta 0 to keep them
  // as listed.
  for (const Segment& s : segs) U16(b, unsigned(s.delta) & 0xFFFF);
  size_t run = 0;
  for (unsigned i = 0; i < n; ++i) {
    if (segs[i].glyphs.empty()) {
      U16(b, 0);
    } else {
      // The offset counts from its own position: over the n - i words left in this array, then
      // over the ids of earlier segments. With n = 3 and lists of 3 and 2 ids, the values are 6
      // and 10.
      U16(b, unsigned(2 * (n - i) + 2 * run));
      run += segs[i].glyphs.size();
    }
  }
  for (const Segment& s : segs)
    for (unsigned g : s.glyphs) U16(b, g);
  return b;
}

Bytes Cmap(const std::vector<std::pair<std::pair<unsigned, unsigned>, Bytes>>& records) {
  Bytes head, body;
  U16(head, 0);
  U16(head, unsigned(records.size()));
  // Keyed by the subtable's bytes as a string: GCC 12 misreads the comparison of byte vectors
  // in a map as reading more than any object can hold.
  std::map<std::string, unsigned> placed;
  // Subtable offsets count from the start of the cmap, so the first of two records points to 20.
  size_t base = 4 + 8 * records.size();
  for (const auto& r : records) {
    const std::string key(r.second.begin(), r.second.end());
    auto found = placed.find(key);
    unsigned at;
    if (found != placed.end()) {
      at = found->second;
    } else {
      at = unsigned(base + body.size());
      placed[key] = at;
      body.insert(body.end(), r.second.begin(), r.second.end());
    }
    U16(head, r.first.first);
    U16(head, r.first.second);
    U32(head, at);
  }
  head.insert(head.end(), body.begin(), body.end());
  return head;
}

Bytes Name(const std::vector<NameEntry>& names) {
  Bytes head, strings;
  U16(head, 0);
  U16(head, unsigned(names.size()));
  U16(head, unsigned(6 + 12 * names.size()));
  for (const NameEntry& e : names) {
    Bytes s;
    for (wchar_t c : e.text) {
      // Platform 1 keeps only the low byte of each character; others take two bytes, so the length
      // below is 8 rather than 4 for "Test".
      if (e.platform == 1) s.push_back(BYTE(c));
      else U16(s, c);
    }
    U16(head, e.platform);
    U16(head, e.encoding);
    U16(head, e.language);
    U16(head, e.name_id);
    U16(head, unsigned(s.size()));
    U16(head, unsigned(strings.size()));
    strings.insert(strings.end(), s.begin(), s.end());
  }
  head.insert(head.end(), strings.begin(), strings.end());
  return head;
}

Bytes SimpleGlyph(int points, bool odd_length) {
  Bytes b;
  U16(b, 1);  // one contour
  U16(b, 0);
  U16(b, 0);
  U16(b, 100);
  U16(b, 100);
  U16(b, unsigned(points - 1));  // endPtsOfContours
  U16(b, 0);                     // no instructions
  for (int i = 0; i < points; ++i) b.push_back(0x01 | 0x02 | 0x04 | 0x10 | 0x20);  // on curve, x and y short positive
  for (int i = 0; i < points; ++i) b.push_back(BYTE(i + 1));  // x
  for (int i = 0; i < points; ++i) b.push_back(BYTE(i % 2 ? 1 : 9));  // y
  // Three points make 23 bytes, so a zero is added only when an even length is wanted.
  if (odd_length != (b.size() % 2 == 1)) b.push_back(0);
  return b;
}

Bytes CompositeGlyph(const std::vector<unsigned>& components) {
  Bytes b;
  U16(b, 0xFFFF);
  for (int i = 0; i < 4; ++i) U16(b, 0);
  for (size_t i = 0; i < components.size(); ++i) {
    // The arguments are words and x/y offsets; 0x0020 announces another component, so the last one
    // lacks it.
    unsigned flags = 0x0001 | 0x0002 | (i + 1 < components.size() ? 0x0020 : 0);
    U16(b, flags);
    U16(b, components[i]);
    U16(b, unsigned(10 * i));
    U16(b, 0);
  }
  return b;
}

Bytes MiniFont::Build() const {
  unsigned n = unsigned(programs.size());
  unsigned nh = hmetrics ? hmetrics : n;
  Bytes head, hhea, maxp, hmtx, loca, glyf, os2, post_table = post;
  U32(head, 0x00010000);
  U32(head, 0x00010000);
  U32(head, 0);
  U32(head, 0x5F0F3CF5);
  U16(head, 0);
  U16(head, units_per_em);
  for (int i = 0; i < 16; ++i) head.push_back(0);
  for (int i = 0; i < 4; ++i) U16(head, 0);
  U16(head, 0);  // macStyle
  U16(head, 8);
  U16(head, 2);
  U16(head, long_loca ? 1 : 0);
  U16(head, 0);
  U32(hhea, 0x00010000);
  for (int i = 0; i < 15; ++i) U16(hhea, 0);
  U16(hhea, nh);
  U32(maxp, 0x00010000);
  U16(maxp, n);
  for (int i = 0; i < 13; ++i) U16(maxp, 0);
  for (unsigned g = 0; g < n; ++g) {
    auto m = g < metrics.size() ? metrics[g] : std::pair<unsigned, int>(500, 0);
    // Glyphs from nh on store only a bearing and share the last advance: 5 glyphs with hmetrics 2
    // take 14 bytes.
    if (g < nh) U16(hmtx, m.first);
    U16(hmtx, unsigned(m.second) & 0xFFFF);
  }
  unsigned at = 0;
  // The extra entry marks the end of the last glyph; an empty program gives two equal offsets.
  for (unsigned g = 0; g <= n; ++g) {
    // The short form stores half the offset, so programs of odd length need long_loca.
    if (long_loca) U32(loca, at);
    else U16(loca, at / 2);
    if (g < n) {
      glyf.insert(glyf.end(), programs[g].begin(), programs[g].end());
      at += unsigned(programs[g].size());
    }
  }
  // Keeps the table from being empty; loca is already written, so the glyphs still have no
  // outline.
  if (glyf.empty()) glyf.assign(4, 0);
  if (post_table.empty()) {
    U32(post_table, 0x00030000);
    for (int i = 0; i < 7; ++i) U32(post_table, 0);
  }
  std::vector<Table> tables = {{"cmap", cmap}, {"glyf", glyf}, {"head", head}, {"hhea", hhea}, {"hmtx", hmtx},
                               {"loca", loca}, {"maxp", maxp}, {"post", post_table}};
  if (!name.empty()) tables.push_back({"name", name});
  // An extra table with a tag already present adds a second record and replaces nothing.
  tables.insert(tables.end(), extra.begin(), extra.end());
  return BuildSfnt(tables);
}

GuardedCopy::GuardedCopy(const Bytes& data) {
  SYSTEM_INFO si;
  GetSystemInfo(&si);
  DWORD page = si.dwPageSize;
  size_ = DWORD(data.size());
  // Rounds up and adds the guard page: 5000 bytes with 4096-byte pages take 3 pages, and the data
  // starts at 3192. Empty data gets the guard page alone.
  DWORD pages = (size_ + page - 1) / page + 1;
  base_ = static_cast<BYTE*>(VirtualAlloc(nullptr, pages * page, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
  DWORD old;
  VirtualProtect(base_ + (pages - 1) * page, page, PAGE_NOACCESS, &old);
  data_ = base_ + (pages - 1) * page - size_;
  if (size_) std::memcpy(data_, data.data(), size_);
}

// Releasing needs the address VirtualAlloc returned and size 0, which is why base_ is kept beside
// data_.
GuardedCopy::~GuardedCopy() { VirtualFree(base_, 0, MEM_RELEASE); }

QuietBoxes::QuietBoxes() { SetMsgBoxResponder(this); }
// Clears the responder without restoring an earlier one, so instances should not be nested.
QuietBoxes::~QuietBoxes() { SetMsgBoxResponder(nullptr); }
int QuietBoxes::Answer(const MsgBoxCall& call) {
  calls.push_back(call);
  return DefaultMsgBoxAnswer(call.type);
}

}  // namespace fonttest
