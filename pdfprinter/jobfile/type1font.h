// A PostScript Type 1 font program in the segmented binary form (PFB): its clear-text dictionary,
// the decrypted private part with the /Subrs and /CharStrings sections, the advance widths and
// accent compositions read from the charstrings, the glyphs a PDF uses, and a subset of the font
// written as a PFB file.
//
// Font data is untrusted: every count, length and offset is checked against the bytes that are
// there, and the charstring interpreter works on a bounded operand stack and follows no
// subroutines.
#pragma once

#include <windows.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "common/fontentry.h"

class CCodePage;
class File;

class CType1Font {
 public:
  // Types and flags of a dictionary value (CFontEntry::id and CFontEntry::flags).
  enum EntryType { kEmpty = -1, kBoolean = 0, kReal = 1, kInteger = 2, kText = 3 };
  enum EntryFlag {
    kInParentheses = 0x01,
    kInBraces = 0x02,
    kInBrackets = 0x04,
    kName = 0x08,
    kExecuteOnly = 0x10,
    kReadOnly = 0x20
  };
  // One /CharStrings entry: offset of its slash in the decrypted text and its length up to and
  // including its closing token.
  struct CharStringRecord {
    std::uint32_t start;
    std::uint32_t length;
  };

  CType1Font();
  CType1Font(const CType1Font& other);
  CType1Font& operator=(const CType1Font&) = delete;
  virtual ~CType1Font();

  void Init();
  int LoadFromDC(HDC dc);
  // Takes a copy of font data that did not come from a device context (job files, tests).
  int LoadFromMemory(const void* data, DWORD length);
  int ParseSegments();
  virtual int ParseAscii(const char* text, DWORD length);
  virtual int ParseBinary(const BYTE* data, DWORD length);

  int IsLoaded() const;
  void GetData(const BYTE** data, DWORD* length) const;
  std::uint16_t GetCharWidth(std::uint16_t code) const;
  // {u16 character code, byte base character, byte accent character} from seac.
  const std::vector<std::uint32_t>& GetAccents() const { return accents_; }
  // {u16 character code, u16 width} from hsbw and sbw.
  const std::vector<std::uint32_t>& GetWidths() const { return widths_; }
  int HasStandardEncoding() const;
  int IsItalic() const;

  void AddGlyphName(const char* name);
  void AddEncodingGlyph(BYTE code, const CCodePage& page);
  void AddGlyphForCode(std::uint16_t character);
  // The glyph name of a character: of its names in the glyph-name table the first the font has,
  // else the table's first name; null for a character without a name.
  const char* GlyphNameOf(std::uint16_t character) const;
  std::uint16_t CodeForChar(std::uint16_t character) const;
  void SetEncodingName(unsigned code, const char* name);
  void CommitEncoding();

  std::string FormatDictValue(const char* key, int with_syntax) const;
  // Finds the key in the NUL-terminated text and reads its value as the type asks; the position
  // of the key, or null.
  static const char* FindKeyValue(const char* text, const char* key, int type, CFontEntry* value);

  // New buffers (free()) or null. DecryptEexec and DecodeCharString drop the four leading bytes;
  // DecryptEexec NUL-terminates its result.
  static BYTE* DecryptEexec(const BYTE* data, DWORD length, DWORD* result_length);
  static BYTE* DecodeCharString(const BYTE* data, DWORD length, DWORD* result_length);
  static BYTE* EncryptEexec(const BYTE* data, DWORD length);

  // The subset as a PFB file into an open handle (not closed); 0 when a write failed or there is
  // nothing to write.
  int WriteSubset(HANDLE file);
  // The subset as one new block (free()).
  int GetFontFileData(BYTE** data, DWORD* length);
  int WriteDictEntry(const char* key, File* file);
  // The whole font file with the family name in its clear text replaced, so that the platform
  // installs it as a family of its own; 0 when the data has no family name in parentheses.
  int WriteRenamed(const char* family, std::vector<BYTE>* out) const;

  int GetHeaderMajor() const { return header_major_; }
  int GetHeaderMinor() const { return header_minor_; }
  int GetVersionMajor() const { return version_major_; }
  int GetVersionMinor() const { return version_minor_; }
  const std::string& GetFontName() const { return font_name_; }
  const std::string& GetFullName() const { return full_name_; }
  const std::string& GetFamilyName() const { return family_name_; }
  const std::string& GetPrologue() const { return prologue_; }
  std::uint32_t GetUniqueId() const { return unique_id_; }
  const std::vector<std::string>& GetEncoding() const { return encoding_; }
  const std::vector<std::string>& GetUsedGlyphNames() const { return used_; }
  const std::vector<CTextTriple>& GetSubrsSections() const { return subrs_sections_; }
  const std::vector<CTextTriple>& GetCharStringsSections() const { return charstrings_sections_; }
  const std::vector<CharStringRecord>& GetCharStrings() const { return records_; }
  const std::map<std::string, int>& GetCharStringNames() const { return names_; }
  const char* GetDecryptedText() const { return text_; }
  DWORD GetDecryptedLength() const { return text_length_; }

 private:
  void Free();
  int ParseEncoding(const char* text);
  // Each answers the offset behind the section, or 0 on failure.
  DWORD ParseSubrs(DWORD keyword);
  DWORD ParseCharStrings(DWORD keyword);
  void AnalyzeCharString(const std::string& name, const BYTE* charstring, DWORD length);
  void AddWidth(std::uint16_t code, std::uint16_t width);
  int BuildPrivateText(std::string* text) const;

  std::int32_t header_major_ = 0;
  std::int32_t header_minor_ = 0;
  std::int32_t version_major_ = 0;
  std::int32_t version_minor_ = 0;
  std::string font_name_;
  std::string full_name_;
  std::string family_name_;
  std::string prologue_;
  std::uint32_t unique_id_ = 0;
  std::map<std::string, CFontEntry> dictionary_;
  std::map<std::string, int> names_;  // glyph name -> index into records_
  std::vector<std::string> encoding_;
  std::vector<std::string> pending_encoding_;
  std::vector<CTextTriple> subrs_sections_;
  std::vector<CTextTriple> charstrings_sections_;
  BYTE* data_ = nullptr;
  DWORD data_length_ = 0;
  char* text_ = nullptr;
  DWORD text_length_ = 0;
  bool have_charstrings_ = false;
  DWORD charstrings_start_ = 0;  // offset of the "/CharStrings" keyword of the last section
  DWORD charstrings_end_ = 0;    // offset behind its last entry
  std::vector<CharStringRecord> records_;
  std::vector<std::string> used_;
  std::vector<std::uint32_t> accents_;
  std::vector<std::uint32_t> widths_;
};
