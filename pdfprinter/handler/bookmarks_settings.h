// The Bookmarks tab's stored values without a window: whether the PDF gets automatic bookmarks,
// one per job, bookmarks from heading text, how many heading levels count, the nine heading
// formats (fonts that mark a level, heights in tenths of a point), whether heading formats are
// chosen among the document's fonts, and whether the outline opens expanded. With document fonts
// chosen, a heading format the document does not use marks the end of the levels: it and every
// level after it are marked (lfOutPrecision 1), and the conversion passes them over.
#pragma once

#include <windows.h>

#include <map>
#include <string>
#include <vector>

// Where the fonts of the documents come from: the conversion window's job list.
class DocumentFontSource {
 public:
  virtual ~DocumentFontSource();
  // The fonts of every job file not deleted as a whole, each lfHeight in tenths of a point; 0 when
  // a file fails.
  virtual int EnumDocumentFonts(std::vector<LOGFONTA>* fonts) = 0;
  // The job files' map from the family names of their embedded fonts to the face names they
  // stand for.
  virtual void GetEmbFaceNames(std::map<std::string, std::string>* names) = 0;
};

struct BookmarksSettings {
  BookmarksSettings();

  DWORD auto_bookmarks = 0;
  DWORD bookmark_each_job = 1;
  DWORD bookmark_text = 1;
  DWORD max_bookmark_level = 1;  // 1 to 9
  DWORD doc_fonts = 1;
  DWORD expand_bookmarks = 1;
  LOGFONTA heading_formats[9];
  // The fonts of the documents, normalised and sorted (ScanFonts).
  std::vector<LOGFONTA> document_fonts;

  // The six values and HeadingFormats of the printer's key (the built-in table where it is
  // missing or not binary), then the marks.
  void LoadSettings(const char* printer);
  // The five values and HeadingFormats into the printer's key, DocFonts only when asked (the
  // property pages have no document and never change it); 1 when every write succeeded.
  int SaveSettings(const char* printer, int with_doc_fonts) const;
  // A set of heading formats as a file (extension "fmt"): u32 version 1, u32 level count n (1 to
  // 9), n formats of 60 bytes, little-endian. Loading takes the formats and the level count; a
  // file of another version or count is refused (reported) and changes nothing. A file that
  // cannot be written completely is deleted. 1 on success.
  int LoadFormatFile(const char* path);
  int SaveFormatFile(const char* path) const;
  // Reads the documents' fonts again and marks the heading formats they do not use. A source
  // that fails or has no fonts leaves the marks as they are.
  void ScanFonts(DocumentFontSource* source);
  // Normalises the nine formats and, with document fonts chosen, marks the first one the
  // documents do not use and every one after it.
  void MarkMissingFormats();
  // The level count within 1 to 9.
  DWORD GetLevelCount() const;
};
