// TrueType and OpenType font programs in memory: the offset table, the table directory and the
// tables the package interprets (CTtf), their character mapping, metrics and names, subsets with
// new names, and writing. Font data comes from job files and from the system and is checked before
// use: every offset, length, count and index is compared with the data that is there.
//
// Tables stay in the file's big-endian order from loading to writing: every field is read through
// the checked byte cursor, the fixed tables are decoded into the values below, and new or changed
// tables are written in file order.
#pragma once

#include <windows.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "base/byte_cursor.h"
#include "jobfile/ttcface.h"

class File;

// The fixed tables' fields, decoded from the file's bytes.
struct TtfHead {
  DWORD version;
  DWORD fontRevision;
  DWORD checkSumAdjustment;
  DWORD magicNumber;
  WORD flags;
  WORD unitsPerEm;
  BYTE created[8];
  BYTE modified[8];
  short xMin, yMin, xMax, yMax;
  WORD macStyle;
  WORD lowestRecPPEM;
  short fontDirectionHint;
  short indexToLocFormat;
  short glyphDataFormat;
};

struct TtfHhea {
  DWORD version;
  short ascender, descender, lineGap;
  WORD advanceWidthMax;
  short minLeftSideBearing, minRightSideBearing, xMaxExtent;
  short caretSlopeRise, caretSlopeRun, caretOffset;
  short reserved[4];
  short metricDataFormat;
  WORD numberOfHMetrics;
};

struct TtfMaxp {
  DWORD version;
  WORD numGlyphs;
  WORD maxPoints, maxContours, maxCompositePoints, maxCompositeContours, maxZones,
      maxTwilightPoints, maxStorage, maxFunctionDefs, maxInstructionDefs, maxStackElements,
      maxSizeOfInstructions, maxComponentElements, maxComponentDepth;
};

struct TtfOs2 {
  WORD version;
  short xAvgCharWidth;
  WORD usWeightClass, usWidthClass;
  WORD fsType;
  short ySubscriptXSize, ySubscriptYSize, ySubscriptXOffset, ySubscriptYOffset;
  short ySuperscriptXSize, ySuperscriptYSize, ySuperscriptXOffset, ySuperscriptYOffset;
  short yStrikeoutSize, yStrikeoutPosition;
  short sFamilyClass;
  BYTE panose[10];
  DWORD ulUnicodeRange1, ulUnicodeRange2, ulUnicodeRange3, ulUnicodeRange4;
  char achVendID[4];
  WORD fsSelection;
  WORD usFirstCharIndex, usLastCharIndex;
  short sTypoAscender, sTypoDescender, sTypoLineGap;
  WORD usWinAscent, usWinDescent;
  DWORD ulCodePageRange1, ulCodePageRange2;
  short sxHeight, sCapHeight;
  WORD usDefaultChar, usBreakChar, usMaxContext;
};

struct TtfPost {
  DWORD version;
  DWORD italicAngle;
  short underlinePosition, underlineThickness;
  DWORD isFixedPitch;
  DWORD minMemType42, maxMemType42, minMemType1, maxMemType1;
  WORD numberOfGlyphs;  // version 2.0 only, followed by the glyphNameIndex array
};

struct TtfNameRecord {
  WORD platformID, encodingID, languageID, nameID, length, offset;
};

struct TtfHorzMetric {
  WORD advanceWidth;
  short lsb;
};

#pragma pack(push, 1)
// One entry of a new name table: 8-bit name for platform 1, else UTF-16, zero-terminated.
struct TtfFaceName {
  WORD platformID, encodingID, languageID;
  BYTE name[66];
};
#pragma pack(pop)

// One directory entry as loaded.
struct CTtfTable {
  char tag[4] = {};
  DWORD checksum = 0;
  BYTE* data = nullptr;
  DWORD length = 0;
  DWORD owned = 0;
  CTtfTable* link = nullptr;  // identical table of another member of a collection being written
  DWORD file_offset = 0;
  void Free();
  bool Is(const char* t) const { return std::memcmp(tag, t, 4) == 0; }
  ByteCursor View() const { return ByteCursor(data, length); }
};

// The first usable format-4 subtable of platform 3: its four arrays are read through the cursor
// over the subtable (as long as its length says and the table holds).
struct CmapFormat4Info {
  WORD encodingID = 0;
  WORD charset = 0;
  DWORD codePage = 0;
  WORD segCount = 0;
  ByteCursor subtable;
  WORD EndCode(int i) const { return subtable.At(14 + 2 * DWORD(i), 2).U16BE(); }
  WORD StartCode(int i) const { return subtable.At(16 + 2 * DWORD(segCount) + 2 * DWORD(i), 2).U16BE(); }
  WORD IdDelta(int i) const { return subtable.At(16 + 4 * DWORD(segCount) + 2 * DWORD(i), 2).U16BE(); }
  WORD IdRangeOffset(int i) const { return subtable.At(16 + 6 * DWORD(segCount) + 2 * DWORD(i), 2).U16BE(); }
  // The glyphIdArray entry that segment i's range offset gives code c (c >= the segment's start);
  // a failed cursor when that entry lies outside the array.
  ByteCursor GlyphIdEntry(int i, unsigned c) const;
  // A header at offset `off` of the cmap table: segCount and the subtable, or false when unusable.
  bool Set(const ByteCursor& cmap, DWORD off);
};

class CTtf {
 public:
  CTtf();
  CTtf(BYTE* data, DWORD length);
  explicit CTtf(HDC dc);
  CTtf(const CTtf& other);
  CTtf& operator=(const CTtf&) = delete;
  virtual ~CTtf();

  virtual int Parse();
  virtual int IsTableWanted(const CTtfTable* entry, DWORD before_fetch);
  virtual int ReadTable(CTtfTable* entry);
  virtual int InitTable(int index);
  virtual int ReadDependentTable(CTtfTable* entry);
  virtual int ReadEBLC(CTtfTable* entry);
  virtual int ReadCFF(CTtfTable* entry);
  virtual int ReadCmap(CTtfTable* entry);
  virtual int ReadCmapSubtable(CTtfTable* entry, int record);
  virtual int ReadCmapFormat0(CTtfTable* entry, int record);
  virtual int ReadCmapFormat4(CTtfTable* entry, int record);
  virtual int ReadCmapFormat6(CTtfTable* entry, int record);
  virtual int ReadHead(CTtfTable* entry);
  virtual int ReadGlyf(CTtfTable* entry);
  virtual int ReadLoca(CTtfTable* entry);
  virtual int ParseGlyphSubs(CTtfTable* entry);
  virtual int ReadHhea(CTtfTable* entry);
  virtual int ReadHmtx(CTtfTable* entry);
  virtual int ReadMaxp(CTtfTable* entry);
  virtual int ReadName(CTtfTable* entry);
  virtual int ReadNameRecord(CTtfTable* entry, int record);
  virtual int ReadOs2(CTtfTable* entry);
  virtual int ReadPost(CTtfTable* entry);

  // Structure (font-file parsing).
  void Reset();
  void Free();
  int LoadFromDC(HDC dc);
  void SetData(BYTE* data, DWORD length);
  CTtfTable* FindTable(const char* tag, int* index = nullptr);
  CTtfTable* FirstTable();
  CTtfTable* NextTable();
  int ReplaceTable(CTtfTable* entry, BYTE* data, DWORD length, DWORD owned);
  void DropUnwantedTables();
  DWORD EstimateSize();
  int IsCff() const;
  int IsTtc() const;
  int GetTableCount() const { return table_count_; }
  CTtfTable* GetTable(int i) { return i >= 0 && i < table_count_ ? &tables_[i] : nullptr; }
  void SetCollectionOffset(LONG offset) { collection_offset_ = offset; }
  LONG GetCollectionOffset() const { return collection_offset_; }
  const BYTE* GetCffData(DWORD* length) const {
    if (length) *length = cff_length_;
    return cff_data_;
  }
  const TtfHead* GetHead() const { return head_; }
  const TtfHhea* GetHhea() const { return hhea_; }
  const TtfMaxp* GetMaxp() const { return maxp_; }
  const TtfOs2* GetOs2() const { return os2_; }
  const TtfPost* GetPost() const { return post_; }
  // Glyph-name index of a format-2.0 post table, and the length-prefixed custom name k (or null).
  int GetPostNameIndex(unsigned glyph) const;
  const BYTE* GetPostName(unsigned k) const;

  // Character mapping, metrics and names.
  WORD LookupGlyph(WORD c);
  int LookupGlyphs(const WCHAR* text, int count, WORD* glyphs);
  WORD GlyphToChar(WORD glyph);
  void GlyphsToChars(const WORD* glyphs, int count, WCHAR* chars);
  WORD MapGlyphToUnicode(WORD code);
  int GetSymbolKind();
  WORD FindCmapConflict();
  WORD GetCmapConflict() const { return cmap_conflict_; }
  WORD GetVerticalGlyph(WORD glyph);
  int GetCharRange(WORD* first, WORD* last);
  // The code units the font's characters begin at (its first character code: OS/2's
  // usFirstCharIndex, else the lowest start of its format-4 map) and its number of glyphs; 0, both
  // zero, when the font has neither a character range nor glyphs. Symbol fonts whose characters
  // sit in the private-use area begin at 0xF000 or above.
  int GetUnitsAndGlyphCount(WORD* first_unit, WORD* glyphs);
  // The outlines the font program holds: 1 TrueType (glyf), 2 compact (CFF), 0 none.
  int GetOutlineKind();
  WORD GetUnitsPerEm();
  int GetHMetric(unsigned glyph, TtfHorzMetric* out);
  int GetScaledAdvance(unsigned glyph, int size);
  WORD GetSpaceGlyph();
  DWORD GetGlyphData(unsigned glyph, BYTE** data, DWORD* length);
  int AreCharsSameGlyph(WORD a, WORD b);
  int IsBold();
  int IsItalic();
  char GetFamilyName(char* buffer, int size, int* replaced = nullptr);
  char GetFaceName(char* buffer, int size);
  std::string GetFaceNameString();
  const WCHAR* GetFamilyNameW() const { return family_w_; }
  WORD GetFamilyLanguage() const { return family_lang_; }
  int FindNameRecord(WORD platform, WORD encoding, WORD language, WORD name_id, BYTE* buffer);
  int CanUseGdiPlacement(HDC dc);
  int GetCharacterPlacement(HDC dc, const WCHAR* text, int count, int max_extent, GCP_RESULTSW* results,
                            DWORD flags);
  const CmapFormat4Info& GetCmapFormat4() const { return format4_; }
  const BYTE* GetCmapFormat0() const { return format0_; }
  int GetVerticalPairCount() const { return vert_count_; }
  WORD GetNumGlyphs() const { return num_glyphs_; }
  // Record counts of cmap and name as far as the tables hold them.
  int CmapRecordCount() const;
  int NameRecordCount() const;
  // Null when the font holds together as far as the system's rasteriser relies on it (directory,
  // glyph index and outlines, metrics, character maps, names), else what is damaged; parses the
  // font first when it is not parsed. A font from outside input is checked so before it is
  // installed.
  const char* FindDamage();
  // Whether the data begins with the version tag of a TrueType or OpenType font program.
  int HasFontTag() const;

  // Subsets, new names and writing.
  int CreateSubset(const WORD* codes, WORD* glyphs, int n, DWORD flags);
  int SetFamilyName(const TtfFaceName* entries, int count, const char* ps_name, int bold, int italic);
  int WriteAt(File* file, DWORD directory_offset, DWORD data_offset);
  int Write(File* file);
  void ComputeFileSize(DWORD* directory_size, DWORD* table_bytes);
  int GetFontFileData(BYTE** data, DWORD* length);

  // Collections set the members' links and offsets through these.
  BYTE* GetData() const { return data_; }
  DWORD GetLength() const { return length_; }

 protected:
  int CreateSubsetTables(const WORD* codes, WORD* glyphs, int n, DWORD flags);
  // Writes a 16-bit field of a fixed table (a copy when the font data is not the object's own)
  // and reads the table again.
  int SetTableField(const char* tag, DWORD offset, WORD value);
  ByteCursor Directory() const { return ByteCursor(directory_, directory_length_); }
  int CheckDirectory();
  void ClearDerived();

  // The offset table and the directory as in the file: over the font data, or a copy of its own.
  BYTE* directory_ = nullptr;
  DWORD directory_length_ = 0;
  DWORD directory_owned_ = 0;
  CTtfTable* tables_ = nullptr;
  int table_count_ = 0;
  BYTE* cmap_ = nullptr;
  DWORD cmap_length_ = 0;
  BYTE format0_[262] = {};
  CmapFormat4Info format4_;
  TtfHead* head_ = nullptr;  // the values below, when the table was read
  TtfHhea* hhea_ = nullptr;
  TtfMaxp* maxp_ = nullptr;
  TtfOs2* os2_ = nullptr;
  TtfPost* post_ = nullptr;
  TtfHead head_value_ = {};
  TtfHhea hhea_value_ = {};
  TtfMaxp maxp_value_ = {};
  TtfOs2 os2_value_ = {};
  TtfPost post_value_ = {};
  BYTE* glyf_ = nullptr;
  DWORD glyf_length_ = 0;
  BYTE* name_ = nullptr;
  DWORD name_length_ = 0;
  ByteCursor post_indices_;  // glyphNameIndex of a format-2.0 post table
  ByteCursor loca_;
  bool loca_long_ = false;
  DWORD loca_count_ = 0;  // entries present (numGlyphs + 1 when the table is whole)
  ByteCursor hmetrics_;   // the longHorMetric array
  DWORD hmetric_count_ = 0;
  ByteCursor lsbs_;       // the left side bearings behind it
  DWORD lsb_count_ = 0;
  const BYTE** post_names_ = nullptr;
  DWORD post_name_count_ = 0;
  DWORD post_index_count_ = 0;
  WORD space_glyph_ = 0;
  int vert_count_ = 0;
  WORD* vert_from_ = nullptr;
  WORD* vert_to_ = nullptr;
  BYTE* owned_data_ = nullptr;  // the whole font data when the object owns it
  BYTE* data_ = nullptr;
  DWORD length_ = 0;
  WORD cmap_conflict_ = 0;
  WORD iter_index_ = 0;
  WORD iter_count_ = 0;
  char* family_a_ = nullptr;
  WCHAR* family_w_ = nullptr;
  WORD family_lang_ = 0;
  char* psname_a_ = nullptr;
  WCHAR* psname_w_ = nullptr;
  short psname_lang_ = 0;
  LONG collection_offset_ = 0;
  const BYTE* cff_data_ = nullptr;
  DWORD cff_length_ = 0;
  int gdi_placement_ = -1;
  WORD num_glyphs_ = 0;  // maxp.numGlyphs as read
};

// Loads only the name table; used to compare a device context's font with listed fonts.
// Subclasses that choose their tables load from a device context in their own constructor: while
// the base is being constructed, its own IsTableWanted answers.
class CTtfNameOnly : public CTtf {
 public:
  CTtfNameOnly() = default;
  CTtfNameOnly(BYTE* data, DWORD length) : CTtf(data, length) {}
  explicit CTtfNameOnly(HDC dc) { LoadFromDC(dc); }
  ~CTtfNameOnly() override;
  int IsTableWanted(const CTtfTable* entry, DWORD before_fetch) override;
};

// The components of one composite glyph.
class CGlyphList {
 public:
  CGlyphList() = default;
  CGlyphList(BYTE* program, DWORD length) { Set(program, length); }
  // Remapping writes the new component indices into the program.
  ~CGlyphList();
  CGlyphList(const CGlyphList&) = delete;
  CGlyphList& operator=(const CGlyphList&) = delete;
  int Set(BYTE* program, DWORD length);
  WORD First();
  WORD Next();
  void RemapComponents(const WORD* old_glyphs, const WORD* new_glyphs, int count);
  int GetReferenceCount() const { return ref_count_; }
  int GetGlyphCount() const { return glyph_count_; }
  WORD GetGlyph(int i) const { return i >= 0 && i < glyph_count_ ? glyphs_[i] : 0; }

 private:
  struct Reference {
    DWORD offset;
    WORD glyph;
  };
  void Clear();
  BYTE* program_ = nullptr;
  DWORD length_ = 0;
  Reference* refs_ = nullptr;
  int ref_count_ = 0;
  WORD* glyphs_ = nullptr;
  int glyph_count_ = 0;
  int iter_ = 0;
};

// The Mac OS Roman character set: UTF-16 values of the codes 0x20-0xFF (0 where none).
extern const WORD MacRomanTable[224];

// A font class's own text of a failure, under the numbered message of font programs (10609).
void ReportFontError(const char* text);

WORD CmapFormat4GlyphToChar(const CmapFormat4Info& info, WORD glyph);
// One record of a name table, and the subtable offset of a cmap record.
TtfNameRecord NameRecordAt(const ByteCursor& table, int record);
DWORD CmapSubtableOffset(const ByteCursor& cmap, int record);
// The bytes behind a composite glyph's component index: its arguments and its scale.
inline DWORD ComponentTailBytes(WORD flags) {
  return ((flags & 0x0001) ? 4 : 2) + ((flags & 0x0008) ? 2 : (flags & 0x0040) ? 4 : (flags & 0x0080) ? 8 : 0);
}
DWORD TableChecksum(const BYTE* data, DWORD length);

// Big-endian writes of new table data (reads go through the byte cursor).
inline void PutBE16(BYTE* p, WORD v) { p[0] = BYTE(v >> 8); p[1] = BYTE(v); }
inline void PutBE32(BYTE* p, DWORD v) { p[0] = BYTE(v >> 24); p[1] = BYTE(v >> 16); p[2] = BYTE(v >> 8); p[3] = BYTE(v); }
