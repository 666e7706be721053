// CTtf: loading font programs from memory, from a device context or from another object, the
// table readers, and the conversions between file order and host order.
#include "jobfile/ttf.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "codec/report.h"

namespace {

char* DupA(const char* s, size_t n) {
  char* r = static_cast<char*>(std::malloc(n + 1));
  if (!r) return nullptr;
  std::memcpy(r, s, n);
  r[n] = 0;
  return r;
}

// A UTF-16 string of the file (big-endian) as a zero-terminated wide string.
WCHAR* DupW(ByteCursor s, size_t chars) {
  WCHAR* r = static_cast<WCHAR*>(std::malloc((chars + 1) * sizeof(WCHAR)));
  if (!r) return nullptr;
  for (size_t i = 0; i < chars; ++i) r[i] = s.U16BE();
  r[chars] = 0;
  return r;
}

// The fixed tables' sizes as far as the package reads them.
constexpr DWORD kHeadSize = 54, kHheaSize = 36, kMaxpMinimum = 6, kOs2Minimum = 78, kPostSize = 32;
constexpr DWORD kVersion2 = 0x00020000;

TtfHead DecodeHead(ByteCursor c) {
  TtfHead h;
  h.version = c.U32BE();
  h.fontRevision = c.U32BE();
  h.checkSumAdjustment = c.U32BE();
  h.magicNumber = c.U32BE();
  h.flags = c.U16BE();
  h.unitsPerEm = c.U16BE();
  if (const BYTE* dates = c.Take(16)) {
    std::memcpy(h.created, dates, 8);
    std::memcpy(h.modified, dates + 8, 8);
  }
  h.xMin = c.S16BE();
  h.yMin = c.S16BE();
  h.xMax = c.S16BE();
  h.yMax = c.S16BE();
  h.macStyle = c.U16BE();
  h.lowestRecPPEM = c.U16BE();
  h.fontDirectionHint = c.S16BE();
  h.indexToLocFormat = c.S16BE();
  h.glyphDataFormat = c.S16BE();
  return h;
}

TtfHhea DecodeHhea(ByteCursor c) {
  TtfHhea h;
  h.version = c.U32BE();
  h.ascender = c.S16BE();
  h.descender = c.S16BE();
  h.lineGap = c.S16BE();
  h.advanceWidthMax = c.U16BE();
  h.minLeftSideBearing = c.S16BE();
  h.minRightSideBearing = c.S16BE();
  h.xMaxExtent = c.S16BE();
  h.caretSlopeRise = c.S16BE();
  h.caretSlopeRun = c.S16BE();
  h.caretOffset = c.S16BE();
  for (short& r : h.reserved) r = c.S16BE();
  h.metricDataFormat = c.S16BE();
  h.numberOfHMetrics = c.U16BE();
  return h;
}

// Fields behind the end of a short table read as zero.
TtfMaxp DecodeMaxp(ByteCursor c) {
  TtfMaxp m;
  m.version = c.U32BE();
  for (WORD* f : {&m.numGlyphs, &m.maxPoints, &m.maxContours, &m.maxCompositePoints, &m.maxCompositeContours,
                  &m.maxZones, &m.maxTwilightPoints, &m.maxStorage, &m.maxFunctionDefs, &m.maxInstructionDefs,
                  &m.maxStackElements, &m.maxSizeOfInstructions, &m.maxComponentElements, &m.maxComponentDepth})
    *f = c.U16BE();
  return m;
}

TtfOs2 DecodeOs2(ByteCursor c) {
  TtfOs2 o = {};
  o.version = c.U16BE();
  o.xAvgCharWidth = c.S16BE();
  o.usWeightClass = c.U16BE();
  o.usWidthClass = c.U16BE();
  o.fsType = c.U16BE();
  for (short* f : {&o.ySubscriptXSize, &o.ySubscriptYSize, &o.ySubscriptXOffset, &o.ySubscriptYOffset,
                   &o.ySuperscriptXSize, &o.ySuperscriptYSize, &o.ySuperscriptXOffset, &o.ySuperscriptYOffset,
                   &o.yStrikeoutSize, &o.yStrikeoutPosition, &o.sFamilyClass})
    *f = c.S16BE();
  if (const BYTE* panose = c.Take(10)) std::memcpy(o.panose, panose, 10);
  for (DWORD* f : {&o.ulUnicodeRange1, &o.ulUnicodeRange2, &o.ulUnicodeRange3, &o.ulUnicodeRange4}) *f = c.U32BE();
  if (const BYTE* vendor = c.Take(4)) std::memcpy(o.achVendID, vendor, 4);
  o.fsSelection = c.U16BE();
  o.usFirstCharIndex = c.U16BE();
  o.usLastCharIndex = c.U16BE();
  o.sTypoAscender = c.S16BE();
  o.sTypoDescender = c.S16BE();
  o.sTypoLineGap = c.S16BE();
  o.usWinAscent = c.U16BE();
  o.usWinDescent = c.U16BE();
  o.ulCodePageRange1 = c.U32BE();
  o.ulCodePageRange2 = c.U32BE();
  o.sxHeight = c.S16BE();
  o.sCapHeight = c.S16BE();
  o.usDefaultChar = c.U16BE();
  o.usBreakChar = c.U16BE();
  o.usMaxContext = c.U16BE();
  return o;
}

TtfPost DecodePost(ByteCursor c) {
  TtfPost p;
  p.version = c.U32BE();
  p.italicAngle = c.U32BE();
  p.underlinePosition = c.S16BE();
  p.underlineThickness = c.S16BE();
  p.isFixedPitch = c.U32BE();
  p.minMemType42 = c.U32BE();
  p.maxMemType42 = c.U32BE();
  p.minMemType1 = c.U32BE();
  p.maxMemType1 = c.U32BE();
  p.numberOfGlyphs = c.U16BE();
  return p;
}

}  // namespace

// One record of the name table.
TtfNameRecord NameRecordAt(const ByteCursor& table, int record) {
  ByteCursor c = table.At(6 + 12 * DWORD(record), 12);
  TtfNameRecord r;
  r.platformID = c.U16BE();
  r.encodingID = c.U16BE();
  r.languageID = c.U16BE();
  r.nameID = c.U16BE();
  r.length = c.U16BE();
  r.offset = c.U16BE();
  return r;
}

// The subtable offset of cmap record r.
DWORD CmapSubtableOffset(const ByteCursor& cmap, int record) { return cmap.At(4 + 8 * DWORD(record) + 4, 4).U32BE(); }

DWORD TableChecksum(const BYTE* data, DWORD length) {
  DWORD sum = 0;
  ByteCursor c(data, length);
  while (c.left() >= 4) sum += c.U32BE();
  if (c.left()) {
    BYTE last[4] = {};
    DWORD rest = c.left();
    std::memcpy(last, c.Take(rest), rest);
    sum += LoadU32BE(last);
  }
  return sum;
}

void CTtfTable::Free() {
  if (owned) std::free(data);
  data = nullptr;
  length = 0;
  owned = 0;
  link = nullptr;
}

CTtf::CTtf() { Reset(); }

CTtf::CTtf(BYTE* data, DWORD length) {
  Reset();
  SetData(data, length);
}

CTtf::CTtf(HDC dc) {
  Reset();
  LoadFromDC(dc);
}

CTtf::~CTtf() { Free(); }

CTtfNameOnly::~CTtfNameOnly() = default;

int CTtfNameOnly::IsTableWanted(const CTtfTable* entry, DWORD) { return entry && entry->Is("name"); }

int CTtf::IsTableWanted(const CTtfTable*, DWORD) { return 1; }

void CTtf::ClearDerived() {
  cmap_ = nullptr;
  cmap_length_ = 0;
  std::memset(format0_, 0, sizeof format0_);
  format4_ = CmapFormat4Info();
  head_ = nullptr;
  hhea_ = nullptr;
  maxp_ = nullptr;
  os2_ = nullptr;
  post_ = nullptr;
  glyf_ = nullptr;
  glyf_length_ = 0;
  name_ = nullptr;
  name_length_ = 0;
  post_indices_ = ByteCursor();
  loca_ = ByteCursor();
  loca_long_ = false;
  loca_count_ = 0;
  hmetrics_ = ByteCursor();
  hmetric_count_ = 0;
  lsbs_ = ByteCursor();
  lsb_count_ = 0;
  post_index_count_ = 0;
  space_glyph_ = 0;
  num_glyphs_ = 0;
  cff_data_ = nullptr;
  cff_length_ = 0;
  cmap_conflict_ = 0;
}

void CTtf::Reset() {
  directory_ = nullptr;
  directory_length_ = directory_owned_ = 0;
  tables_ = nullptr;
  table_count_ = 0;
  ClearDerived();
  post_names_ = nullptr;
  post_name_count_ = 0;
  vert_count_ = 0;
  vert_from_ = vert_to_ = nullptr;
  owned_data_ = nullptr;
  data_ = nullptr;
  length_ = 0;
  iter_index_ = iter_count_ = 0;
  family_a_ = nullptr;
  family_w_ = nullptr;
  family_lang_ = 0;
  psname_a_ = nullptr;
  psname_w_ = nullptr;
  psname_lang_ = 0;
  collection_offset_ = 0;
  gdi_placement_ = -1;
}

void CTtf::Free() {
  if (directory_owned_) std::free(directory_);
  if (tables_) {
    for (int i = 0; i < table_count_; ++i) tables_[i].Free();
    delete[] tables_;
  }
  std::free(post_names_);
  std::free(vert_from_);
  std::free(vert_to_);
  std::free(owned_data_);
  std::free(family_a_);
  std::free(family_w_);
  std::free(psname_a_);
  std::free(psname_w_);
  Reset();
}

void CTtf::SetData(BYTE* data, DWORD length) {
  Free();
  data_ = data;
  length_ = data ? length : 0;
  if (data_ && length_ >= 12) {
    directory_ = data_;
    directory_length_ = length_;
  }
}

int CTtf::IsCff() const { return data_ && length_ >= 4 && std::memcmp(data_, "OTTO", 4) == 0; }
int CTtf::IsTtc() const { return IsTtcFile(data_, length_); }
int CTtf::HasFontTag() const {
  const DWORD tag = ByteCursor(data_, length_).U32BE();
  return tag == 0x00010000 || tag == 0x74727565 || IsCff();  // 1.0, "true", "OTTO"
}

int CTtf::LoadFromDC(HDC dc) {
  Free();
  BYTE head[12];
  if (GetFontData(dc, 0, 0, head, 12) != 12) {
    ReportCallFailed("GetFontData");
    return 0;
  }
  WORD n = ByteCursor(head, 12).At(4, 2).U16BE();
  DWORD size = 12 + 16 * DWORD(n);
  directory_ = static_cast<BYTE*>(std::malloc(size));
  if (!directory_) {
    ReportInternalError("CTtf::CTtf could not allocate TtfOffsetTable");
    return 0;
  }
  directory_length_ = size;
  directory_owned_ = 1;
  if (GetFontData(dc, 0, 0, directory_, size) != size) {
    ReportCallFailed("GetFontData");
    return 0;
  }
  tables_ = new (std::nothrow) CTtfTable[n ? n : 1];
  if (!tables_) {
    ReportInternalError("CTtf::CTtf could not allocate CTtfTable array");
    return 0;
  }
  table_count_ = n;
  ByteCursor entries = Directory().At(12, 16 * DWORD(n));
  for (int i = 0; i < n; ++i) {
    CTtfTable& t = tables_[i];
    const BYTE* tag = entries.Take(4);
    std::memcpy(t.tag, tag, 4);
    t.checksum = entries.U32BE();
    entries.Skip(4);  // the offset: the platform fetches by tag
    DWORD length = entries.U32BE();
    if (length == 0 || !IsTableWanted(&t, 1)) continue;
    BYTE* buffer = length <= 0x7FFFFFFF ? static_cast<BYTE*>(std::malloc(length)) : nullptr;
    if (!buffer) {
      ReportInternalError("CTtf::CTtf could not allocate table buffer");
      return 0;
    }
    DWORD platform_tag;
    std::memcpy(&platform_tag, tag, 4);
    if (GetFontData(dc, platform_tag, 0, buffer, length) != length) {
      std::free(buffer);
      ReportCallFailed("GetFontData");
      return 0;
    }
    t.data = buffer;
    t.length = length;
    t.owned = 1;
  }
  return 1;
}

CTtf::CTtf(const CTtf& other) {
  Reset();
  if (!other.directory_) return;
  if (other.data_ && other.length_) {
    // A collection member's tables may lie before its offset table: the whole collection is copied.
    DWORD before = DWORD(other.collection_offset_);
    DWORD total = other.length_ + before;
    if (total < other.length_) return;
    owned_data_ = static_cast<BYTE*>(std::malloc(total));
    if (!owned_data_) {
      ReportInternalError("CTtf::CTtf could not allocate font data");
      return;
    }
    std::memcpy(owned_data_, other.data_ - before, total);
    data_ = owned_data_ + before;
    length_ = other.length_;
    collection_offset_ = other.collection_offset_;
    directory_ = data_;
    directory_length_ = length_;
  } else {
    directory_ = static_cast<BYTE*>(std::malloc(other.directory_length_));
    if (!directory_) {
      ReportInternalError("CTtf::CTtf could not allocate TtfOffsetTable");
      return;
    }
    std::memcpy(directory_, other.directory_, other.directory_length_);
    directory_length_ = other.directory_length_;
    directory_owned_ = 1;
  }
  if (!other.tables_) return;
  tables_ = new (std::nothrow) CTtfTable[other.table_count_ ? other.table_count_ : 1];
  if (!tables_) {
    ReportInternalError("CTtf::CTtf could not allocate CTtfTable array");
    return;
  }
  table_count_ = other.table_count_;
  const BYTE* other_base = other.data_ ? other.data_ - other.collection_offset_ : nullptr;
  DWORD other_total = other.data_ ? other.length_ + DWORD(other.collection_offset_) : 0;
  for (int i = 0; i < table_count_; ++i) {
    const CTtfTable& s = other.tables_[i];
    CTtfTable& t = tables_[i];
    std::memcpy(t.tag, s.tag, 4);
    t.checksum = s.checksum;
    t.length = s.length;
    if (!s.data) continue;
    if (!s.owned && other_base && s.data >= other_base && s.data < other_base + other_total) {
      t.data = data_ - collection_offset_ + (s.data - other_base);
    } else {
      t.data = static_cast<BYTE*>(std::malloc(s.length ? s.length : 1));
      if (!t.data) {
        ReportInternalError("CTtf::CTtf could not copy CTtfTable data");
        return;
      }
      std::memcpy(t.data, s.data, s.length);
      t.owned = 1;
    }
  }
  for (int i = 0; i < table_count_; ++i)
    if (!ReadTable(&tables_[i])) return;
  for (int i = 0; i < table_count_; ++i)
    if (!ReadDependentTable(&tables_[i])) return;
}

// Every table of the directory lies inside the data, behind the directory, and no two overlap.
int CTtf::CheckDirectory() {
  ByteCursor dir = Directory();
  DWORD n = dir.At(4, 2).U16BE();
  DWORD base = DWORD(collection_offset_);
  DWORD total = length_ + base;
  if (total < length_) return 0;
  ByteCursor whole(data_ - base, total);  // offsets of a member count from its own offset table
  DWORD dir_end = base + 12 + 16 * n;
  std::vector<std::pair<DWORD, DWORD>> spans;
  ByteCursor entries = dir.At(12, 16 * n);
  for (DWORD i = 0; i < n; ++i) {
    entries.Skip(8);
    DWORD at = entries.U32BE() + base, length = entries.U32BE();
    if (length == 0) continue;
    if (!whole.At(at, length).ok()) return 0;
    if (at < dir_end && at + length > base) return 0;
    spans.push_back({at, at + length});
  }
  std::sort(spans.begin(), spans.end());
  for (size_t i = 1; i < spans.size(); ++i)
    if (spans[i].first < spans[i - 1].second) return 0;
  return entries.ok();
}

int CTtf::Parse() {
  if (!directory_ || IsTtc()) return 0;
  ByteCursor dir = Directory();
  DWORD n = dir.At(4, 2).U16BE();
  // The whole directory lies in the data.
  if (!dir.At(12, 16 * n).ok()) return 0;
  if (n == 0) return 1;
  if (tables_) {
    for (int i = 0; i < table_count_; ++i)
      if (!ReadTable(&tables_[i])) return 0;
  } else {
    if (!data_ || !CheckDirectory()) return 0;
    tables_ = new (std::nothrow) CTtfTable[n];
    if (!tables_) {
      ReportInternalError("CTtf::Parse could not allocate CTtfTable array");
      return 0;
    }
    table_count_ = int(n);
    for (int i = 0; i < table_count_; ++i)
      if (!InitTable(i)) return 0;
  }
  for (int i = 0; i < table_count_; ++i)
    if (!ReadDependentTable(&tables_[i])) return 0;
  bool has_format0 = (format0_[2] | format0_[3]) != 0;
  if (GetSymbolKind() != 0 && has_format0 && format4_.segCount) cmap_conflict_ = FindCmapConflict();
  return 1;
}

int CTtf::InitTable(int index) {
  ByteCursor d = Directory().At(12 + 16 * DWORD(index), 16);
  CTtfTable& t = tables_[index];
  std::memcpy(t.tag, d.Take(4), 4);  // CheckDirectory has seen the whole directory
  t.checksum = d.U32BE();
  DWORD offset = d.U32BE();
  t.length = d.U32BE();
  t.data = t.length ? data_ - collection_offset_ + (offset + DWORD(collection_offset_)) : nullptr;
  t.owned = 0;
  return ReadTable(&t);
}

CTtfTable* CTtf::FindTable(const char* tag, int* index) {
  for (int i = 0; i < table_count_; ++i) {
    if (tables_[i].Is(tag)) {
      if (index) *index = i;
      return &tables_[i];
    }
  }
  if (index) *index = -1;
  return nullptr;
}

CTtfTable* CTtf::FirstTable() {
  iter_index_ = 0;
  iter_count_ = WORD(table_count_);
  return NextTable();
}

CTtfTable* CTtf::NextTable() {
  if (iter_index_ >= iter_count_ || iter_index_ >= table_count_) return nullptr;
  return &tables_[iter_index_++];
}

int CTtf::ReplaceTable(CTtfTable* entry, BYTE* data, DWORD length, DWORD owned) {
  if (!entry) return 0;
  entry->Free();
  entry->data = data;
  entry->length = length;
  entry->owned = owned;
  return ReadTable(entry) && ReadDependentTable(entry);
}

int CTtf::SetTableField(const char* tag, DWORD offset, WORD value) {
  CTtfTable* entry = FindTable(tag);
  if (!entry || !entry->View().At(offset, 2).ok()) return 0;
  if (!entry->owned) {
    // The font data may belong to the caller or be shared with other members of a collection.
    BYTE* copy = static_cast<BYTE*>(std::malloc(entry->length));
    if (!copy) {
      ReportInternalError("CTtf::SetTableField could not copy a table");
      return 0;
    }
    std::memcpy(copy, entry->data, entry->length);
    entry->data = copy;
    entry->owned = 1;
  }
  PutBE16(entry->data + offset, value);
  return ReadTable(entry);
}

void CTtf::DropUnwantedTables() {
  bool dropped = false;
  for (int i = 0; i < table_count_; ++i)
    if (tables_[i].data && !IsTableWanted(&tables_[i], 0)) {
      tables_[i].Free();
      dropped = true;
    }
  if (!dropped) return;
  // The readers' views may have been over a dropped table: read the rest again.
  WORD conflict = cmap_conflict_;
  ClearDerived();
  std::free(post_names_);
  post_names_ = nullptr;
  post_name_count_ = 0;
  std::free(vert_from_);
  std::free(vert_to_);
  vert_from_ = vert_to_ = nullptr;
  vert_count_ = 0;
  for (int i = 0; i < table_count_; ++i) ReadTable(&tables_[i]);
  for (int i = 0; i < table_count_; ++i) ReadDependentTable(&tables_[i]);
  cmap_conflict_ = conflict;
}

DWORD CTtf::EstimateSize() {
  DWORD size = length_ + 48 * DWORD(table_count_) + 12;
  for (int i = 0; i < table_count_; ++i)
    if (IsTableWanted(&tables_[i], 1)) size += tables_[i].length;
  return size;
}

int CTtf::ReadTable(CTtfTable* entry) {
  if (!entry->data || entry->length == 0) return 1;
  if (entry->Is("CFF ")) return ReadCFF(entry);
  if (entry->Is("cmap")) return ReadCmap(entry);
  if (entry->Is("EBLC")) return ReadEBLC(entry);
  if (entry->Is("glyf")) return ReadGlyf(entry);
  if (entry->Is("GSUB")) return ParseGlyphSubs(entry);
  if (entry->Is("head")) return ReadHead(entry);
  if (entry->Is("hhea")) return ReadHhea(entry);
  if (entry->Is("maxp")) return ReadMaxp(entry);
  if (entry->Is("name")) return ReadName(entry);
  if (entry->Is("OS/2")) return ReadOs2(entry);
  if (entry->Is("post")) return ReadPost(entry);
  return 1;
}

int CTtf::ReadDependentTable(CTtfTable* entry) {
  if (!entry->data || entry->length == 0) return 1;
  if (entry->Is("hmtx")) return ReadHmtx(entry);
  if (entry->Is("loca")) return ReadLoca(entry);
  return 1;
}

int CTtf::ReadEBLC(CTtfTable*) { return 1; }

int CTtf::ReadCFF(CTtfTable* entry) {
  cff_data_ = entry->data;
  cff_length_ = entry->length;
  return 1;
}

int CTtf::ReadGlyf(CTtfTable* entry) {
  glyf_ = entry->data;
  glyf_length_ = entry->length;
  return 1;
}

int CTtf::ReadHead(CTtfTable* entry) {
  if (entry->length < kHeadSize) return 0;
  head_value_ = DecodeHead(entry->View());
  head_ = &head_value_;
  return 1;
}

int CTtf::ReadHhea(CTtfTable* entry) {
  if (entry->length < kHheaSize) return 0;
  hhea_value_ = DecodeHhea(entry->View());
  hhea_ = &hhea_value_;
  return 1;
}

int CTtf::ReadMaxp(CTtfTable* entry) {
  if (entry->length < kMaxpMinimum) return 0;
  maxp_value_ = DecodeMaxp(entry->View());
  maxp_ = &maxp_value_;
  num_glyphs_ = maxp_->numGlyphs;
  return 1;
}

int CTtf::ReadOs2(CTtfTable* entry) {
  // Shorter tables than the first version's 78 bytes are kept but not interpreted.
  if (entry->length < kOs2Minimum) {
    os2_ = nullptr;
    return 1;
  }
  os2_value_ = DecodeOs2(entry->View());
  os2_ = &os2_value_;
  return 1;
}

int CTtf::ReadPost(CTtfTable* entry) {
  if (entry->length < kPostSize) return 0;
  ByteCursor table = entry->View();
  post_value_ = DecodePost(table);
  post_ = &post_value_;
  std::free(post_names_);
  post_names_ = nullptr;
  post_name_count_ = 0;
  post_index_count_ = 0;
  post_indices_ = ByteCursor();
  if (post_->version != kVersion2 || entry->length < 34) return 1;
  // A name index that runs past the table is a damaged table, not a short one.
  DWORD n = post_->numberOfGlyphs;
  ByteCursor indices = table.At(34, 2 * n);
  if (!indices.ok()) return 0;
  post_indices_ = indices;
  post_index_count_ = n;
  int highest = -1;
  for (DWORD g = 0; g < n; ++g) {
    WORD index = indices.U16BE();
    if (index > 257) highest = std::max(highest, int(index) - 258);
  }
  if (highest < 0) return 1;
  post_names_ = static_cast<const BYTE**>(std::calloc(DWORD(highest) + 1, sizeof(BYTE*)));
  if (!post_names_) {
    ReportInternalError("CTtf::ReadPost could not allocate PostScript glyph names");
    return 0;
  }
  post_name_count_ = DWORD(highest) + 1;
  ByteCursor names = table.At(34 + 2 * n, entry->length - 34 - 2 * n);
  for (DWORD k = 0; k < post_name_count_ && names.left() > 0; ++k) {
    const BYTE* at = names.data() + names.pos();
    BYTE length = names.U8();
    if (!names.Skip(length)) break;  // the rest of the names is missing
    post_names_[k] = at;
  }
  return 1;
}

int CTtf::GetPostNameIndex(unsigned glyph) const {
  if (!post_ || glyph >= post_index_count_) return 0;
  return post_indices_.At(2 * DWORD(glyph), 2).U16BE();
}

const BYTE* CTtf::GetPostName(unsigned k) const { return k < post_name_count_ ? post_names_[k] : nullptr; }

int CTtf::ReadLoca(CTtfTable* entry) {
  if (!head_ || !maxp_) return 0;
  loca_long_ = head_->indexToLocFormat != 0;
  loca_ = entry->View();
  // A table shorter than numGlyphs + 1 entries leaves the glyphs behind it empty.
  loca_count_ = std::min<DWORD>(DWORD(num_glyphs_) + 1, entry->length / (loca_long_ ? 4 : 2));
  return 1;
}

int CTtf::ReadHmtx(CTtfTable* entry) {
  if (!hhea_ || !maxp_) return 0;
  DWORD glyphs = num_glyphs_;
  // More metrics than glyphs would make the left-side-bearing count negative; a short table
  // leaves the missing entries at zero.
  DWORD declared = std::min<DWORD>(hhea_->numberOfHMetrics, glyphs);
  hmetric_count_ = std::min<DWORD>(declared, entry->length / 4);
  lsb_count_ = std::min<DWORD>(glyphs - declared, (entry->length - 4 * hmetric_count_) / 2);
  ByteCursor table = entry->View();
  hmetrics_ = table.At(0, 4 * hmetric_count_);
  lsbs_ = table.At(4 * hmetric_count_, 2 * lsb_count_);
  return 1;
}

int CTtf::ReadCmap(CTtfTable* entry) {
  // A record list that runs past the table is a damaged table.
  if (entry->length < 4 || (entry->length - 4) / 8 < entry->View().At(2, 2).U16BE()) return 0;
  cmap_ = entry->data;
  cmap_length_ = entry->length;
  std::memset(format0_, 0, sizeof format0_);
  format4_ = CmapFormat4Info();
  int count = CmapRecordCount();
  for (int r = 0; r < count; ++r)
    if (!ReadCmapSubtable(entry, r)) return 0;
  return 1;
}

int CTtf::CmapRecordCount() const {
  if (!cmap_ || cmap_length_ < 4) return 0;
  WORD count = ByteCursor(cmap_, cmap_length_).At(2, 2).U16BE();
  return int(std::min<DWORD>(count, (cmap_length_ - 4) / 8));
}

int CTtf::NameRecordCount() const {
  if (!name_ || name_length_ < 6) return 0;
  WORD count = ByteCursor(name_, name_length_).At(2, 2).U16BE();
  return int(std::min<DWORD>(count, (name_length_ - 6) / 12));
}

int CTtf::ReadCmapSubtable(CTtfTable* entry, int record) {
  ByteCursor table = entry->View();
  ByteCursor sub = table.At(CmapSubtableOffset(table, record), 6);
  if (!sub.ok()) return 1;  // a record that points outside the table maps nothing
  WORD format = sub.U16BE();
  if (format == 0) return ReadCmapFormat0(entry, record);
  if (format == 4) return ReadCmapFormat4(entry, record);
  if (format == 6) return ReadCmapFormat6(entry, record);
  return 1;
}

int CTtf::ReadCmapFormat0(CTtfTable* entry, int record) {
  ByteCursor table = entry->View();
  ByteCursor sub = table.At(CmapSubtableOffset(table, record), 262);
  if (!sub.ok()) return 1;
  if ((format0_[2] | format0_[3]) != 0) return 1;  // the first one counts
  std::memcpy(format0_, sub.Take(262), 262);
  if ((format0_[2] | format0_[3]) == 0) format0_[2] = 1;  // a non-zero length marks the copy as present
  return 1;
}

bool CmapFormat4Info::Set(const ByteCursor& cmap, DWORD off) {
  ByteCursor head = cmap.At(off, 14);
  if (!head.ok()) return false;
  head.Skip(2);
  DWORD sublen = std::min<DWORD>(head.U16BE(), cmap.size() - off);
  head.Skip(2);
  DWORD seg = head.U16BE() / 2;
  if (seg == 0 || 16 + 8 * seg > sublen) return false;  // unusable: as if absent
  segCount = WORD(seg);
  subtable = cmap.At(off, sublen);
  return true;
}

ByteCursor CmapFormat4Info::GlyphIdEntry(int i, unsigned c) const {
  // The entry counts from the segment's own idRangeOffset; one before the array wraps around and
  // lies outside it as well.
  DWORD array = 16 + 8 * DWORD(segCount);
  DWORD at = 16 + 6 * DWORD(segCount) + 2 * DWORD(i) + IdRangeOffset(i) + 2 * DWORD(c - StartCode(i));
  return subtable.At(array, subtable.size() - array).At(at - array, 2);
}

int CTtf::ReadCmapFormat4(CTtfTable* entry, int record) {
  ByteCursor table = entry->View();
  ByteCursor rec = table.At(4 + 8 * DWORD(record), 8);
  WORD platform = rec.U16BE(), encoding = rec.U16BE();
  DWORD off = rec.U32BE();
  if (platform != 3 || format4_.segCount) return 1;
  CmapFormat4Info info;
  if (!info.Set(table, off)) return 1;
  static const struct {
    WORD charset;
    DWORD code_page;
  } kByEncoding[] = {{2, 0}, {1, 0}, {128, 932}, {136, 950}, {134, 936}, {129, 949}, {129, 949}};
  info.encodingID = encoding;
  info.charset = encoding <= 6 ? kByEncoding[encoding].charset : 1;
  info.codePage = encoding <= 6 ? kByEncoding[encoding].code_page : 0;
  format4_ = info;
  return 1;
}

int CTtf::ReadCmapFormat6(CTtfTable*, int) { return 1; }

int CTtf::ReadName(CTtfTable* entry) {
  // A record list that runs past the table is a damaged table.
  if (entry->length < 6 || (entry->length - 6) / 12 < entry->View().At(2, 2).U16BE()) return 0;
  name_ = entry->data;
  name_length_ = entry->length;
  std::free(family_a_);
  std::free(family_w_);
  std::free(psname_a_);
  std::free(psname_w_);
  family_a_ = psname_a_ = nullptr;
  family_w_ = psname_w_ = nullptr;
  family_lang_ = 0;
  psname_lang_ = 0;
  for (int r = 0, count = NameRecordCount(); r < count; ++r)
    if (!ReadNameRecord(entry, r)) return 0;
  if (family_w_ && (family_lang_ & 0x3FF) == 9) {
    int chars = int(wcslen(family_w_));
    char* converted = static_cast<char*>(std::malloc(2 * size_t(chars) + 1));
    if (!converted) {
      ReportInternalError("CTtf::ReadName could not allocate the family name");
      return 0;
    }
    int n = WideCharToMultiByte(CP_ACP, 0, family_w_, chars, converted, 2 * chars, nullptr, nullptr);
    converted[n > 0 ? n : 0] = 0;
    std::free(family_a_);
    family_a_ = converted;
  }
  return 1;
}

int CTtf::ReadNameRecord(CTtfTable* entry, int record) {
  ByteCursor table = entry->View();
  const TtfNameRecord rec = NameRecordAt(table, record);
  if (rec.length == 0 || (rec.nameID != 1 && rec.nameID != 6)) return 1;
  WORD strings = table.At(4, 2).U16BE();
  ByteCursor s = table.At(DWORD(strings) + rec.offset, rec.length);
  if (!s.ok()) return 1;  // a string outside the table is not there
  bool family = rec.nameID == 1;
  if (rec.platformID == 0 || rec.platformID == 3) {
    WCHAR*& held = family ? family_w_ : psname_w_;
    if (held && (rec.languageID & 0x3FF) != 9) return 1;
    WCHAR* copy = DupW(s, rec.length / 2);
    if (!copy) {
      ReportInternalError("CTtf::ReadNameRecord could not allocate a name");
      return 0;
    }
    std::free(held);
    held = copy;
    if (family) family_lang_ = rec.languageID;
    else psname_lang_ = short(rec.languageID);
  } else if (rec.platformID == 1) {
    char*& held = family ? family_a_ : psname_a_;
    if (held || rec.languageID != 0) return 1;
    held = DupA(reinterpret_cast<const char*>(s.data()), rec.length);
    if (!held) {
      ReportInternalError("CTtf::ReadNameRecord could not allocate a name");
      return 0;
    }
  }
  return 1;
}

// Vertical forms: pairs of single substitutions (format 2, coverage format 1) of the "vert"
// lookups of type 1. Bad offsets contribute nothing and the walk is capped, so that a table
// cannot make it run for long.
int CTtf::ParseGlyphSubs(CTtfTable* entry) {
  std::free(vert_from_);
  std::free(vert_to_);
  vert_from_ = vert_to_ = nullptr;
  vert_count_ = 0;
  const ByteCursor t = entry->View();
  if (t.size() < 10) return 1;
  DWORD features = t.At(6, 2).U16BE(), lookups = t.At(8, 2).U16BE();
  ByteCursor feature_list = t.At(features, 2), lookup_list = t.At(lookups, 2);
  if (!feature_list.ok() || !lookup_list.ok()) return 1;
  DWORD feature_count = feature_list.U16BE(), lookup_count = lookup_list.U16BE();
  constexpr DWORD kMaxPairs = 1u << 20, kMaxSteps = 1u << 20;
  for (int pass = 0; pass < 2; ++pass) {
    DWORD pairs = 0, steps = 0;
    for (DWORD f = 0; f < feature_count && steps < kMaxSteps; ++f) {
      ByteCursor rec = t.At(features + 2 + 6 * f, 6);
      if (!rec.ok()) break;
      if (std::memcmp(rec.Take(4), "vert", 4) != 0) continue;
      DWORD ft = features + rec.U16BE();
      ByteCursor feature = t.At(ft, 4);
      if (!feature.ok()) continue;
      feature.Skip(2);
      DWORD index_count = feature.U16BE();
      for (DWORD k = 0; k < index_count && steps < kMaxSteps; ++k) {
        ByteCursor index = t.At(ft + 4 + 2 * k, 2);
        if (!index.ok()) break;
        DWORD li = index.U16BE();
        ByteCursor lookup_offset = t.At(lookups + 2 + 2 * li, 2);
        if (li >= lookup_count || !lookup_offset.ok()) continue;
        DWORD lk = lookups + lookup_offset.U16BE();
        ByteCursor lookup = t.At(lk, 6);
        if (!lookup.ok() || lookup.U16BE() != 1) continue;
        lookup.Skip(2);
        DWORD sub_count = lookup.U16BE();
        for (DWORD s = 0; s < sub_count && ++steps < kMaxSteps; ++s) {
          ByteCursor sub_offset = t.At(lk + 6 + 2 * s, 2);
          if (!sub_offset.ok()) break;
          DWORD st = lk + sub_offset.U16BE();
          ByteCursor sub = t.At(st, 6);
          if (!sub.ok() || sub.U16BE() != 2) continue;
          DWORD cov = st + sub.U16BE(), n = sub.U16BE();
          ByteCursor substitutes = t.At(st + 6, 2 * n), coverage = t.At(cov, 4);
          if (!substitutes.ok() || !coverage.ok() || coverage.U16BE() != 1) continue;
          ByteCursor covered = t.At(cov + 4, 2 * n);
          if (coverage.U16BE() < n || !covered.ok()) continue;
          for (DWORD i = 0; i < n && pairs < kMaxPairs; ++i, ++pairs) {
            WORD from = covered.U16BE(), to = substitutes.U16BE();
            if (pass == 1) {
              vert_from_[pairs] = from;
              vert_to_[pairs] = to;
            }
          }
        }
      }
    }
    if (pass == 0) {
      if (pairs == 0) return 1;
      vert_from_ = static_cast<WORD*>(std::malloc(pairs * sizeof(WORD)));
      vert_to_ = static_cast<WORD*>(std::malloc(pairs * sizeof(WORD)));
      if (!vert_from_ || !vert_to_) {
        std::free(vert_from_);
        std::free(vert_to_);
        vert_from_ = vert_to_ = nullptr;
        ReportInternalError("CTtf::ParseGlyphSubs could not allocate glyph arrays");
        return 0;
      }
    } else {
      vert_count_ = int(pairs);
    }
  }
  return 1;
}
