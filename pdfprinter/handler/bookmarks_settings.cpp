/*
 * Keeps the bookmark options and the nine heading formats, in the printer's key or in a format
 * file, and marks the formats the documents lack. Loading lays stored bytes over the built-in
 * formats and marks last, because marking needs the final formats and the doc_fonts choice.
 * ScanFonts rebuilds the font list that marking compares with, so it has to run again when the
 * documents change. Formats are compared as raw bytes, so both sides are normalised first and
 * unused name bytes must not differ.
 */
#include "handler/bookmarks_settings.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "base/byte_cursor.h"
#include "codec/report.h"
#include "common/file.h"
#include "common/msgbox.h"
#include "common/reports.h"
#include "common/strings.h"
#include "handler/pdf_settings.h"
#include "handler/stored_dwords.h"
#include "qfx_ids.h"

namespace {

using Bookmarks = BookmarksSettings;
// Loading and saving share this table, so a value added here is read and written under the same
// name.
const StoredDword<Bookmarks> kBookmarksValues[] = {
    {"AutoBookmarks", &Bookmarks::auto_bookmarks}, {"BookmarkEachJob", &Bookmarks::bookmark_each_job},
    {"BookmarkText", &Bookmarks::bookmark_text},   {"MaxBookmarkLevel", &Bookmarks::max_bookmark_level},
    {"DocFonts", &Bookmarks::doc_fonts},           {"ExpandBookmarks", &Bookmarks::expand_bookmarks},
};

struct BuiltInFormat {
  const char* face;
  LONG height;  // tenths of a point
  LONG weight;
  BYTE italic;
};
const BuiltInFormat kBuiltInFormats[9] = {
    {"Arial", 160, 700, 0},           {"Arial", 140, 700, 1},           {"Arial", 130, 700, 0},
    {"Times New Roman", 140, 700, 0}, {"Times New Roman", 130, 700, 1}, {"Times New Roman", 110, 700, 0},
    {"Times New Roman", 120, 400, 0}, {"Times New Roman", 120, 400, 1}, {"Arial", 110, 400, 0},
};
constexpr BYTE kBuiltInCharSet = 1;
constexpr BYTE kMissingMark = 1;  // in lfOutPrecision

void SetBuiltInFormats(LOGFONTA (&formats)[9]) {
  // Clears the fields not set below and the bytes behind the face names, which would otherwise
  // take part in the memcmp of MarkMissingFormats.
  std::memset(formats, 0, sizeof formats);
  for (int k = 0; k < 9; ++k) {
    LOGFONTA& f = formats[k];
    f.lfHeight = kBuiltInFormats[k].height;
    f.lfWeight = kBuiltInFormats[k].weight;
    f.lfItalic = kBuiltInFormats[k].italic;
    f.lfCharSet = kBuiltInCharSet;
    lstrcpynA(f.lfFaceName, kBuiltInFormats[k].face, LF_FACESIZE);
  }
}

}  // namespace

DocumentFontSource::~DocumentFontSource() = default;

BookmarksSettings::BookmarksSettings() { SetBuiltInFormats(heading_formats); }

void BookmarksSettings::LoadSettings(const char* printer) {
  CPrinterKey key(printer, 0);
  ReadStoredDwords(key, kBookmarksValues, BookmarksSettings(), this);
  // The stored value may be absent or short: 120 stored bytes replace levels 1 and 2, and levels 3
  // to 9 stay built in.
  SetBuiltInFormats(heading_formats);
  BYTE* data = nullptr;
  DWORD size = 0;
  if (key.GetBinary("HeadingFormats", &data, &size)) {
    ByteCursor stored(data, size);
    const DWORD taken = std::min<DWORD>(size, sizeof heading_formats);
    if (const BYTE* bytes = stored.Take(taken)) std::memcpy(heading_formats, bytes, taken);
  }
  MarkMissingFormats();
}

int BookmarksSettings::SaveSettings(const char* printer, int with_doc_fonts) const {
  CPrinterKey key(printer, 1);
  if (!key.GetKey()) return 0;
  int ok = 1;
  for (const StoredDword<Bookmarks>& value : kBookmarksValues) {
    // Recognised by its member pointer, so the table's order doesn't matter here.
    if (value.member == &Bookmarks::doc_fonts && !with_doc_fonts) continue;
    ok &= key.SetDword(value.name, this->*value.member);
  }
  ok &= key.SetBinary("HeadingFormats", heading_formats, sizeof heading_formats);
  return ok;
}

int BookmarksSettings::LoadFormatFile(const char* path) {
  File file;
  DWORD size = 0;
  if (!file.OpenRead(path) || !file.GetSize(&size)) return 0;  // the file layer reported it
  constexpr DWORD kLargest = 8 + 9 * sizeof(LOGFONTA);
  // Reads no more than the largest valid file, 8 + 9 * 60 = 548 bytes, whatever the file's size;
  // bytes beyond that are ignored.
  std::vector<BYTE> bytes(std::min(size, kLargest));
  if (!bytes.empty() && !file.Read(bytes.data(), static_cast<DWORD>(bytes.size()))) return 0;
  ByteCursor in(bytes.data(), static_cast<DWORD>(bytes.size()));
  const DWORD version = in.U32(), count = in.U32();
  // The count is checked before it is multiplied, and nothing is copied until Take has delivered
  // all formats: a count of 3 needs 180 bytes after the header.
  const BYTE* formats = in.ok() && version == 1 && count >= 1 && count <= 9 ? in.Take(count * sizeof(LOGFONTA)) : nullptr;
  if (!formats) {
    ReportNumbered(QfErrorCode::kNumbered, IDS_FORMAT_FILE_BAD, {path});
    return 0;
  }
  // Levels above the count keep the formats they had.
  std::memcpy(heading_formats, formats, count * sizeof(LOGFONTA));
  // A face name from a file ends inside its field.
  for (DWORD k = 0; k < count; ++k) heading_formats[k].lfFaceName[LF_FACESIZE - 1] = 0;
  max_bookmark_level = count;
  return 1;
}

int BookmarksSettings::SaveFormatFile(const char* path) const {
  File file;
  if (!file.Create(path)) return 0;
  const DWORD count = GetLevelCount();
  if (!file.WriteDword(1) || !file.WriteDword(count) || !file.Write(heading_formats, count * sizeof(LOGFONTA))) {
    file.CloseAndDelete(1);
    return 0;
  }
  file.Close();
  return 1;
}

void BookmarksSettings::ScanFonts(DocumentFontSource* source) {
  document_fonts.clear();
  if (!doc_fonts) {
    MarkMissingFormats();
    return;
  }
  try {
    std::vector<LOGFONTA> fonts;
    // Returns before the marking, so the old marks stay although the font list is now empty.
    if (!source->EnumDocumentFonts(&fonts) || fonts.empty()) return;
    SortLogFonts(fonts.data(), static_cast<int>(fonts.size()));
    std::map<std::string, std::string> faces;
    source->GetEmbFaceNames(&faces);
    for (LOGFONTA& font : fonts) {
      // The name may fill all 32 bytes without a terminator, hence the bounded length.
      const auto mapped = faces.find(std::string(font.lfFaceName, strnlen(font.lfFaceName, LF_FACESIZE)));
      if (mapped != faces.end()) {
        std::memset(font.lfFaceName, 0, sizeof font.lfFaceName);
        lstrcpynA(font.lfFaceName, mapped->second.c_str(), LF_FACESIZE);
      }
      NormalizeLogFont(&font);
    }
    // Assigned last, so running out of memory earlier leaves the list empty, not half built.
    document_fonts = std::move(fonts);
  } catch (const std::bad_alloc&) {
    ReportInternalError("CBookmarksTab::ScanFonts");
  }
  MarkMissingFormats();
}

void BookmarksSettings::MarkMissingFormats() {
  bool missing = false;
  for (LOGFONTA& format : heading_formats) {
    NormalizeLogFont(&format);
    if (!doc_fonts) continue;
    // Once a format is missing, the flag stays set and later levels are not searched: if level 3
    // is absent, levels 3 to 9 are marked even when the documents use the font of level 5.
    missing = missing || std::none_of(document_fonts.begin(), document_fonts.end(), [&](const LOGFONTA& font) {
                return std::memcmp(&font, &format, sizeof font) == 0;
              });
    if (missing) format.lfOutPrecision = kMissingMark;
  }
}

// Loading stores the level count unchecked, so it is limited here: 0 gives 1 and 12 gives 9.
DWORD BookmarksSettings::GetLevelCount() const { return std::clamp<DWORD>(max_bookmark_level, 1, 9); }
