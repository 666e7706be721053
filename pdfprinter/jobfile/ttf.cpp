// CTtf: loading font programs from memory, from a device context or from another object, the
// table readers, and the conversions between file order and host order.
#include "jobfile/ttf.h"

#include <algorithm>
#include <cstdlib>
#include <set>
#include <vector>

#include "codec/report.h"

namespace {

// Reads a field in the order its bytes are in now: big-endian while still in file order.
inline WORD Rd16(const BYTE* p, bool file_order) {
  WORD v;
  if (file_order) return GetBE16(p);
  std::memcpy(&v, p, 2);
  return v;
}
inline DWORD Rd32(const BYTE* p, bool file_order) {
  DWORD v;
  if (file_order) return GetBE32(p);
  std::memcpy(&v, p, 4);
  return v;
}

// offset + length lies inside a block of `size` bytes (no overflow).
inline bool Inside(DWORD offset, DWORD length, DWORD size) { return offset <= size && length <= size - offset; }

char* DupA(const char* s, size_t n) {
  char* r = static_cast<char*>(std::malloc(n + 1));
  if (!r) return nullptr;
  std::memcpy(r, s, n);
  r[n] = 0;
  return r;
}

WCHAR* DupW(const BYTE* s, size_t chars) {
  WCHAR* r = static_cast<WCHAR*>(std::malloc((chars + 1) * sizeof(WCHAR)));
  if (!r) return nullptr;
  std::memcpy(r, s, chars * sizeof(WCHAR));
  r[chars] = 0;
  return r;
}

// head, hhea, maxp, OS/2 and post: fixed fields, swapped where they fit in the table.
int SwapFixedFields(BYTE* p, DWORD len, const BYTE* layout, int count) {
  DWORD at = 0;
  for (int i = 0; i < count; ++i) {
    BYTE size = layout[i];
    if (size == 0) continue;
    DWORD width = size & 0x0F, skip = width;
    if (size & 0x80) {  // bytes left as they are
      at += size & 0x7F;
      continue;
    }
    if (at + width > len) break;
    if (width == 2) SwapU16(p + at);
    else SwapU32(p + at);
    at += skip;
  }
  return 1;
}

const BYTE kHeadLayout[] = {4, 4, 4, 4, 2, 2, 0x80 | 16, 2, 2, 2, 2, 2, 2, 2, 2, 2};
const BYTE kHheaLayout[] = {4, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2};
const BYTE kMaxpLayout[] = {4, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2};
const BYTE kOs2Layout[] = {2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 0x80 | 10, 4, 4, 4, 4, 0x80 | 4,
                           2, 2, 2, 2, 2, 2, 2, 2, 4, 4, 2, 2, 2, 2, 2};
const BYTE kPostLayout[] = {4, 4, 2, 2, 4, 4, 4, 4, 4};

constexpr DWORD kVersion2 = 0x00020000;

}  // namespace

void SwapU16Array(BYTE* p, DWORD count) {
  for (DWORD i = 0; i < count; ++i) SwapU16(p + 2 * i);
}
void SwapU32Array(BYTE* p, DWORD count) {
  for (DWORD i = 0; i < count; ++i) SwapU32(p + 4 * i);
}

DWORD TableChecksum(const BYTE* data, DWORD length) {
  DWORD sum = 0, i = 0;
  for (; i + 4 <= length; i += 4) sum += GetBE32(data + i);
  if (i < length) {
    BYTE last[4] = {};
    std::memcpy(last, data + i, length - i);
    sum += GetBE32(last);
  }
  return sum;
}

int IsTtcFile(const BYTE* data, DWORD length) { return data && length >= 4 && std::memcmp(data, "ttcf", 4) == 0; }

void CTtfTable::Free() {
  if (owned) std::free(data);
  data = nullptr;
  length = 0;
  host_order = 0;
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
  glyf_ = nullptr;
  glyf_length_ = 0;
  hhea_ = nullptr;
  maxp_ = nullptr;
  maxp_length_ = 0;
  name_ = nullptr;
  name_length_ = 0;
  os2_ = nullptr;
  os2_length_ = 0;
  post_ = nullptr;
  post_length_ = 0;
  loca16_ = loca32_ = nullptr;
  loca_count_ = 0;
  hmetrics_ = nullptr;
  hmetric_count_ = 0;
  lsbs_ = nullptr;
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
  directory_host_ = directory_owned_ = 0;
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
  shared_order_ = nullptr;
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
  TtfSharedOrder* shared = shared_order_;
  Reset();
  shared_order_ = shared;
}

void CTtf::SetData(BYTE* data, DWORD length) {
  Free();
  data_ = data;
  length_ = data ? length : 0;
  if (data_ && length_ >= 12) directory_ = reinterpret_cast<TtfOffsetTable*>(data_);
}

int CTtf::IsCff() const { return data_ && length_ >= 4 && std::memcmp(data_, "OTTO", 4) == 0; }
int CTtf::IsTtc() const { return IsTtcFile(data_, length_); }

int CTtf::LoadFromDC(HDC dc) {
  Free();
  BYTE head[12];
  if (GetFontData(dc, 0, 0, head, 12) != 12) {
    ReportCallFailed("GetFontData");
    return 0;
  }
  WORD n = GetBE16(head + 4);
  DWORD size = 12 + 16 * DWORD(n);
  directory_ = static_cast<TtfOffsetTable*>(std::malloc(size));
  if (!directory_) {
    ReportInternalError("CTtf::CTtf could not allocate TtfOffsetTable");
    return 0;
  }
  directory_owned_ = 1;
  if (GetFontData(dc, 0, 0, directory_, size) != size) {
    ReportCallFailed("GetFontData");
    return 0;
  }
  ConvertDirectory(1);
  tables_ = new (std::nothrow) CTtfTable[n ? n : 1];
  if (!tables_) {
    ReportInternalError("CTtf::CTtf could not allocate CTtfTable array");
    return 0;
  }
  table_count_ = n;
  for (int i = 0; i < n; ++i) {
    const TtfTableDirEntry& d = directory_->entries[i];
    CTtfTable& t = tables_[i];
    std::memcpy(t.tag, d.tag, 4);
    t.checksum = d.checksum;
    if (d.length == 0 || !IsTableWanted(&t, 1)) continue;
    BYTE* buffer = d.length <= 0x7FFFFFFF ? static_cast<BYTE*>(std::malloc(d.length)) : nullptr;
    if (!buffer) {
      ReportInternalError("CTtf::CTtf could not allocate table buffer");
      return 0;
    }
    DWORD tag;
    std::memcpy(&tag, d.tag, 4);
    if (GetFontData(dc, tag, 0, buffer, d.length) != d.length) {
      std::free(buffer);
      ReportCallFailed("GetFontData");
      return 0;
    }
    t.data = buffer;
    t.length = d.length;
    t.owned = 1;
    t.host_order = 0;
  }
  return 1;
}

CTtf::CTtf(const CTtf& other) {
  Reset();
  if (!other.directory_) return;
  WORD n = other.directory_host_ ? other.directory_->numTables : GetBE16(reinterpret_cast<const BYTE*>(other.directory_) + 4);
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
    directory_ = reinterpret_cast<TtfOffsetTable*>(data_);
  } else {
    DWORD size = 12 + 16 * DWORD(n);
    directory_ = static_cast<TtfOffsetTable*>(std::malloc(size));
    if (!directory_) {
      ReportInternalError("CTtf::CTtf could not allocate TtfOffsetTable");
      return;
    }
    std::memcpy(directory_, other.directory_, size);
    directory_owned_ = 1;
  }
  directory_host_ = other.directory_host_;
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
    t.host_order = s.host_order;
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

int CTtf::ConvertDirectory(int host) {
  if (!directory_ || int(directory_host_) == host) return 1;
  BYTE* p = reinterpret_cast<BYTE*>(directory_);
  DWORD n = Rd16(p + 4, !directory_host_);
  if (data_ && length_ && (length_ < 12 || (length_ - 12) / 16 < n)) return 0;
  SwapU32(p);
  SwapU16Array(p + 4, 4);
  for (DWORD i = 0; i < n; ++i) SwapU32Array(p + 12 + 16 * i + 4, 3);
  directory_host_ = host;
  return 1;
}

// Every table of the directory lies inside the data, behind the directory, and no two overlap.
int CTtf::CheckDirectory() {
  DWORD n = directory_->numTables;
  DWORD base = DWORD(collection_offset_);
  DWORD total = length_ + base;
  if (total < length_) return 0;
  DWORD dir_end = base + 12 + 16 * n;
  std::vector<std::pair<DWORD, DWORD>> spans;
  for (DWORD i = 0; i < n; ++i) {
    const TtfTableDirEntry& d = directory_->entries[i];
    if (d.length == 0) continue;
    DWORD at = d.offset + base;  // offsets of a member count from its own offset table
    if (!Inside(at, d.length, total)) return 0;
    if (at < dir_end && at + d.length > base) return 0;
    spans.push_back({at, at + d.length});
  }
  std::sort(spans.begin(), spans.end());
  for (size_t i = 1; i < spans.size(); ++i)
    if (spans[i].first < spans[i - 1].second) return 0;
  return 1;
}

int CTtf::Parse() {
  if (!directory_ || IsTtc()) return 0;
  if (!ConvertDirectory(1)) return 0;
  DWORD n = directory_->numTables;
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
  const TtfTableDirEntry& d = directory_->entries[index];
  CTtfTable& t = tables_[index];
  std::memcpy(t.tag, d.tag, 4);
  t.checksum = d.checksum;
  t.length = d.length;
  t.data = d.length ? data_ - collection_offset_ + (d.offset + DWORD(collection_offset_)) : nullptr;
  t.host_order = 0;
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

int CTtf::ReplaceTable(CTtfTable* entry, BYTE* data, DWORD length, DWORD host_order, DWORD owned) {
  if (!entry) return 0;
  entry->Free();
  entry->data = data;
  entry->length = length;
  entry->host_order = host_order;
  entry->owned = owned;
  return ReadTable(entry) && ReadDependentTable(entry);
}

void CTtf::DropUnwantedTables() {
  bool dropped = false;
  for (int i = 0; i < table_count_; ++i)
    if (tables_[i].data && !IsTableWanted(&tables_[i], 0)) {
      tables_[i].Free();
      dropped = true;
    }
  if (!dropped) return;
  // The readers' pointers may have pointed into a dropped table: read the rest again.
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

int CTtf::SetByteOrder(int host) {
  if (!ConvertDirectory(1)) return 0;
  for (int pass = 0; pass < 2; ++pass)
    for (int i = 0; i < table_count_; ++i) {
      CTtfTable& t = tables_[i];
      bool dependent = t.Is("hmtx") || t.Is("loca");
      if ((pass == 0) == dependent && !ConvertTable(&t, host)) return 0;
    }
  return ConvertDirectory(host);
}

// Brings one interpreted table into the given order, checking its structure on the way; tables
// the package does not interpret stay as they are.
int CTtf::ConvertTable(CTtfTable* entry, int host) {
  if (int(entry->host_order) == host) return 1;
  BYTE* p = entry->data;
  DWORD len = entry->length;
  bool file_order = !entry->host_order;
  bool interpreted = entry->Is("head") || entry->Is("hhea") || entry->Is("maxp") || entry->Is("OS/2") ||
                     entry->Is("post") || entry->Is("name") || entry->Is("cmap") || entry->Is("hmtx") ||
                     entry->Is("loca");
  if (!interpreted) return 1;
  if (!p || len == 0) {
    entry->host_order = host;
    return 1;
  }
  if (shared_order_ && !entry->owned) {
    auto found = shared_order_->find(p);
    if (found != shared_order_->end() && int(found->second) == host) {
      entry->host_order = host;
      return 1;
    }
  }
  if (entry->Is("head")) {
    if (len < sizeof(TtfHead)) return 0;
    SwapFixedFields(p, len, kHeadLayout, sizeof kHeadLayout);
  } else if (entry->Is("hhea")) {
    if (len < sizeof(TtfHhea)) return 0;
    SwapFixedFields(p, len, kHheaLayout, sizeof kHheaLayout);
  } else if (entry->Is("maxp")) {
    if (len < 6) return 0;
    SwapFixedFields(p, len >= 32 ? 32 : 6, kMaxpLayout, sizeof kMaxpLayout);
  } else if (entry->Is("OS/2")) {
    SwapFixedFields(p, len, kOs2Layout, sizeof kOs2Layout);
  } else if (entry->Is("post")) {
    if (len < 32) return 0;
    DWORD version = Rd32(p, file_order);
    if (version == kVersion2 && len >= 34) {
      DWORD n = Rd16(p + 32, file_order);
      if ((len - 34) / 2 < n) return 0;
      SwapU16Array(p + 34, n);
      SwapU16(p + 32);
    }
    SwapFixedFields(p, 32, kPostLayout, sizeof kPostLayout);
  } else if (entry->Is("name")) {
    if (len < 6) return 0;
    DWORD count = Rd16(p + 2, file_order), strings = Rd16(p + 4, file_order);
    if ((len - 6) / 12 < count) return 0;
    // A string that an earlier record or a longer string already covers is converted through that
    // one only: longest first at each offset, then every string inside the last converted one.
    struct Span {
      DWORD at, length, record;
    };
    std::vector<Span> spans;
    for (DWORD r = 0; r < count; ++r) {
      BYTE* rec = p + 6 + 12 * r;
      WORD platform = Rd16(rec, file_order), length = Rd16(rec + 8, file_order), offset = Rd16(rec + 10, file_order);
      if ((platform == 0 || platform == 3) && length >= 2 && Inside(strings + offset, length, len))
        spans.push_back({strings + offset, length, r});
    }
    std::sort(spans.begin(), spans.end(), [](const Span& a, const Span& b) {
      return a.at != b.at ? a.at < b.at : a.length != b.length ? a.length > b.length : a.record < b.record;
    });
    DWORD held_at = 0, held_end = 0;
    for (const Span& sp : spans) {
      if (held_end && sp.at >= held_at && sp.at + sp.length <= held_end && ((sp.at - held_at) & 1) == 0) continue;
      SwapU16Array(p + sp.at, sp.length / 2);
      held_at = sp.at;
      held_end = sp.at + sp.length;
    }
    SwapU16Array(p, 3);
    SwapU16Array(p + 6, 6 * count);
  } else if (entry->Is("cmap")) {
    if (len < 4) return 0;
    DWORD count = Rd16(p + 2, file_order);
    if ((len - 4) / 8 < count) return 0;
    std::set<DWORD> done;
    for (DWORD r = 0; r < count; ++r) {
      DWORD off = Rd32(p + 4 + 8 * r + 4, file_order);
      if (!Inside(off, 6, len) || !done.insert(off).second) continue;
      BYTE* s = p + off;
      WORD format = Rd16(s, file_order);
      if (format != 0 && format != 4 && format != 6) {
        SwapU16(s);
        continue;
      }
      DWORD sublen = std::min<DWORD>(Rd16(s + 2, file_order), len - off);
      if (format == 4 && sublen >= 14) {
        DWORD seg = Rd16(s + 6, file_order) / 2;
        if (16 + 8 * seg <= sublen) {
          SwapU16Array(s + 14, 4 * seg + 1);
          SwapU16Array(s + 16 + 8 * seg, (sublen - 16 - 8 * seg) / 2);
        }
        SwapU16Array(s + 6, 4);
      } else if (format == 6 && sublen >= 10) {
        DWORD n = Rd16(s + 8, file_order);
        if (10 + 2 * n <= sublen) SwapU16Array(s + 10, n);
        SwapU16Array(s + 6, 2);
      }
      SwapU16Array(s, 3);
    }
    SwapU16Array(p, 2);
    for (DWORD r = 0; r < count; ++r) {
      SwapU16Array(p + 4 + 8 * r, 2);
      SwapU32(p + 4 + 8 * r + 4);
    }
  } else if (entry->Is("hmtx")) {
    // the counts were taken from hhea and maxp by the reader and bounded by the table's length
    SwapU16Array(p, 2 * hmetric_count_);
    SwapU16Array(p + 4 * hmetric_count_, lsb_count_);
  } else if (entry->Is("loca")) {
    if (loca32_) SwapU32Array(p, loca_count_);
    else SwapU16Array(p, loca_count_);
  }
  entry->host_order = host;
  if (shared_order_ && !entry->owned) (*shared_order_)[p] = host;
  return 1;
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
  if (entry->length < sizeof(TtfHead) || !ConvertTable(entry, 1)) return 0;
  head_ = reinterpret_cast<TtfHead*>(entry->data);
  return 1;
}

int CTtf::ReadHhea(CTtfTable* entry) {
  if (entry->length < sizeof(TtfHhea) || !ConvertTable(entry, 1)) return 0;
  hhea_ = reinterpret_cast<TtfHhea*>(entry->data);
  return 1;
}

int CTtf::ReadMaxp(CTtfTable* entry) {
  if (entry->length < 6 || !ConvertTable(entry, 1)) return 0;
  maxp_ = reinterpret_cast<TtfMaxp*>(entry->data);
  maxp_length_ = entry->length;
  num_glyphs_ = maxp_->numGlyphs;
  return 1;
}

int CTtf::ReadOs2(CTtfTable* entry) {
  if (!ConvertTable(entry, 1)) return 0;
  // Shorter tables than the first version's 78 bytes are kept but not interpreted.
  os2_ = entry->length >= 78 ? reinterpret_cast<TtfOs2*>(entry->data) : nullptr;
  os2_length_ = os2_ ? entry->length : 0;
  return 1;
}

int CTtf::ReadPost(CTtfTable* entry) {
  if (entry->length < 32 || !ConvertTable(entry, 1)) return 0;
  post_ = reinterpret_cast<TtfPost*>(entry->data);
  post_length_ = entry->length;
  std::free(post_names_);
  post_names_ = nullptr;
  post_name_count_ = 0;
  post_index_count_ = 0;
  if (post_->version != kVersion2 || entry->length < 34) return 1;
  DWORD n = std::min<DWORD>(post_->numberOfGlyphs, (entry->length - 34) / 2);
  post_index_count_ = n;
  const BYTE* indices = entry->data + 34;
  int highest = -1;
  for (DWORD g = 0; g < n; ++g) {
    WORD index;
    std::memcpy(&index, indices + 2 * g, 2);
    if (index > 257) highest = std::max(highest, int(index) - 258);
  }
  if (highest < 0) return 1;
  post_names_ = static_cast<const BYTE**>(std::calloc(DWORD(highest) + 1, sizeof(BYTE*)));
  if (!post_names_) {
    ReportInternalError("CTtf::ReadPost could not allocate PostScript glyph names");
    return 0;
  }
  post_name_count_ = DWORD(highest) + 1;
  const BYTE* at = indices + 2 * n;
  const BYTE* end = entry->data + entry->length;
  for (DWORD k = 0; k < post_name_count_ && at < end; ++k) {
    if (DWORD(end - at) < DWORD(1) + *at) break;  // the rest of the names is missing
    post_names_[k] = at;
    at += 1 + *at;
  }
  return 1;
}

int CTtf::GetPostNameIndex(unsigned glyph) const {
  if (!post_ || glyph >= post_index_count_) return 0;
  WORD index;
  std::memcpy(&index, reinterpret_cast<const BYTE*>(post_) + 34 + 2 * glyph, 2);
  return index;
}

const BYTE* CTtf::GetPostName(unsigned k) const { return k < post_name_count_ ? post_names_[k] : nullptr; }

int CTtf::ReadLoca(CTtfTable* entry) {
  if (!head_ || !maxp_) return 0;
  bool long_form = head_->indexToLocFormat != 0;
  // A table shorter than numGlyphs + 1 entries leaves the glyphs behind it empty.
  loca16_ = long_form ? nullptr : entry->data;
  loca32_ = long_form ? entry->data : nullptr;
  loca_count_ = std::min<DWORD>(DWORD(num_glyphs_) + 1, entry->length / (long_form ? 4 : 2));
  return ConvertTable(entry, 1);
}

int CTtf::ReadHmtx(CTtfTable* entry) {
  if (!hhea_ || !maxp_) return 0;
  DWORD glyphs = num_glyphs_;
  // More metrics than glyphs would make the left-side-bearing count negative; a short table
  // leaves the missing entries at zero.
  DWORD declared = std::min<DWORD>(hhea_->numberOfHMetrics, glyphs);
  hmetric_count_ = std::min<DWORD>(declared, entry->length / 4);
  lsb_count_ = std::min<DWORD>(glyphs - declared, (entry->length - 4 * hmetric_count_) / 2);
  hmetrics_ = reinterpret_cast<TtfHorzMetric*>(entry->data);
  lsbs_ = reinterpret_cast<short*>(entry->data + 4 * hmetric_count_);
  return ConvertTable(entry, 1);
}

int CTtf::ReadCmap(CTtfTable* entry) {
  if (!ConvertTable(entry, 1)) return 0;
  cmap_ = entry->data;
  cmap_length_ = entry->length;
  std::memset(format0_, 0, sizeof format0_);
  format4_ = CmapFormat4Info();
  int count = CmapRecordCount();
  for (int r = 0; r < count; ++r)
    if (!ReadCmapSubtable(entry, r)) return 0;
  return 1;
}

// Counts are compared with the table again where they are used: a table whose subtables
// overlap its header can change that header while it is converted.
int CTtf::CmapRecordCount() const {
  if (!cmap_ || cmap_length_ < 4) return 0;
  WORD count;
  std::memcpy(&count, cmap_ + 2, 2);
  return int(std::min<DWORD>(count, (cmap_length_ - 4) / 8));
}

int CTtf::NameRecordCount() const {
  if (!name_ || name_length_ < 6) return 0;
  WORD count;
  std::memcpy(&count, name_ + 2, 2);
  return int(std::min<DWORD>(count, (name_length_ - 6) / 12));
}

int CTtf::ReadCmapSubtable(CTtfTable* entry, int record) {
  DWORD off;
  std::memcpy(&off, entry->data + 4 + 8 * record + 4, 4);
  if (!Inside(off, 6, entry->length)) return 1;  // a record that points outside the table maps nothing
  WORD format;
  std::memcpy(&format, entry->data + off, 2);
  if (format == 0) return ReadCmapFormat0(entry, record);
  if (format == 4) return ReadCmapFormat4(entry, record);
  if (format == 6) return ReadCmapFormat6(entry, record);
  return 1;
}

int CTtf::ReadCmapFormat0(CTtfTable* entry, int record) {
  DWORD off;
  std::memcpy(&off, entry->data + 4 + 8 * record + 4, 4);
  if (!Inside(off, 262, entry->length)) return 1;
  WORD length;
  std::memcpy(&length, format0_ + 2, 2);
  if (length != 0) return 1;
  std::memcpy(format0_, entry->data + off, 262);
  if ((format0_[2] | format0_[3]) == 0) format0_[2] = 1;  // a non-zero length marks the copy as present
  return 1;
}

int CTtf::ReadCmapFormat4(CTtfTable* entry, int record) {
  const BYTE* rec = entry->data + 4 + 8 * record;
  WORD platform, encoding;
  DWORD off;
  std::memcpy(&platform, rec, 2);
  std::memcpy(&encoding, rec + 2, 2);
  std::memcpy(&off, rec + 4, 4);
  if (platform != 3 || format4_.segCount) return 1;
  BYTE* s = entry->data + off;
  if (!Inside(off, 14, entry->length)) return 1;
  WORD length, seg_x2;
  std::memcpy(&length, s + 2, 2);
  std::memcpy(&seg_x2, s + 6, 2);
  DWORD sublen = std::min<DWORD>(length, entry->length - off);
  DWORD seg = seg_x2 / 2;
  if (seg == 0 || 16 + 8 * seg > sublen) return 1;  // unusable: as if absent
  static const struct {
    WORD charset;
    DWORD code_page;
  } kByEncoding[] = {{2, 0}, {1, 0}, {128, 932}, {136, 950}, {134, 936}, {129, 949}, {129, 949}};
  format4_.encodingID = encoding;
  format4_.charset = encoding <= 6 ? kByEncoding[encoding].charset : 1;
  format4_.codePage = encoding <= 6 ? kByEncoding[encoding].code_page : 0;
  format4_.segCount = WORD(seg);
  format4_.endCode = s + 14;
  format4_.startCode = s + 16 + 2 * seg;
  format4_.idDelta = s + 16 + 4 * seg;
  format4_.idRangeOffset = s + 16 + 6 * seg;
  format4_.glyphIdArray = s + 16 + 8 * seg;
  format4_.subtableEnd = s + sublen;
  return 1;
}

int CTtf::ReadCmapFormat6(CTtfTable*, int) { return 1; }

int CTtf::ReadName(CTtfTable* entry) {
  if (entry->length < 6 || !ConvertTable(entry, 1)) return 0;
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
  const TtfNameTable* t = reinterpret_cast<const TtfNameTable*>(entry->data);
  const TtfNameRecord& rec = t->records[record];
  if (rec.length == 0 || (rec.nameID != 1 && rec.nameID != 6)) return 1;
  DWORD at = DWORD(t->stringOffset) + rec.offset;
  if (!Inside(at, rec.length, entry->length)) return 1;  // a string outside the table is not there
  const BYTE* s = entry->data + at;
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
    held = DupA(reinterpret_cast<const char*>(s), rec.length);
    if (!held) {
      ReportInternalError("CTtf::ReadNameRecord could not allocate a name");
      return 0;
    }
  }
  return 1;
}

// Vertical forms: pairs of single substitutions (format 2, coverage format 1) of the "vert"
// lookups of type 1. Read in place without changing the table; bad offsets contribute nothing
// and the walk is capped, so that a table cannot make it run for long.
int CTtf::ParseGlyphSubs(CTtfTable* entry) {
  std::free(vert_from_);
  std::free(vert_to_);
  vert_from_ = vert_to_ = nullptr;
  vert_count_ = 0;
  const BYTE* p = entry->data;
  DWORD len = entry->length;
  if (len < 10) return 1;
  DWORD features = GetBE16(p + 6), lookups = GetBE16(p + 8);
  if (!Inside(features, 2, len) || !Inside(lookups, 2, len)) return 1;
  DWORD feature_count = GetBE16(p + features), lookup_count = GetBE16(p + lookups);
  constexpr DWORD kMaxPairs = 1u << 20, kMaxSteps = 1u << 20;
  for (int pass = 0; pass < 2; ++pass) {
    DWORD pairs = 0, steps = 0;
    for (DWORD f = 0; f < feature_count && steps < kMaxSteps; ++f) {
      DWORD rec = features + 2 + 6 * f;
      if (!Inside(rec, 6, len)) break;
      if (std::memcmp(p + rec, "vert", 4) != 0) continue;
      DWORD ft = features + GetBE16(p + rec + 4);
      if (!Inside(ft, 4, len)) continue;
      DWORD index_count = GetBE16(p + ft + 2);
      for (DWORD k = 0; k < index_count && steps < kMaxSteps; ++k) {
        if (!Inside(ft + 4 + 2 * k, 2, len)) break;
        DWORD li = GetBE16(p + ft + 4 + 2 * k);
        if (li >= lookup_count || !Inside(lookups + 2 + 2 * li, 2, len)) continue;
        DWORD lk = lookups + GetBE16(p + lookups + 2 + 2 * li);
        if (!Inside(lk, 6, len) || GetBE16(p + lk) != 1) continue;
        DWORD sub_count = GetBE16(p + lk + 4);
        for (DWORD s = 0; s < sub_count && ++steps < kMaxSteps; ++s) {
          if (!Inside(lk + 6 + 2 * s, 2, len)) break;
          DWORD st = lk + GetBE16(p + lk + 6 + 2 * s);
          if (!Inside(st, 6, len) || GetBE16(p + st) != 2) continue;
          DWORD cov = st + GetBE16(p + st + 2), n = GetBE16(p + st + 4);
          if (!Inside(st + 6, 2 * n, len) || !Inside(cov, 4, len) || GetBE16(p + cov) != 1) continue;
          if (GetBE16(p + cov + 2) < n || !Inside(cov + 4, 2 * n, len)) continue;
          for (DWORD i = 0; i < n && pairs < kMaxPairs; ++i, ++pairs) {
            if (pass == 1) {
              vert_from_[pairs] = GetBE16(p + cov + 4 + 2 * i);
              vert_to_[pairs] = GetBE16(p + st + 6 + 2 * i);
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
