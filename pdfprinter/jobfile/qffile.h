// CQfFile, the class that reads job files: opening plain files and members of packed containers,
// reading records (whole, head only, or leaving image data in the file for playback), the
// trailer and the page table, the page-table queries and the class's error reports.
//
// The framing is QfJobFileReader's (jobformat.h): every head, length and offset is checked there
// against the file before anything here uses it, and every failure goes to the error sink
// (codec/report.h) through CQfFile::ReportError as a job-file error; the program edge shows it as
// "QfFile error %d occurred in CQfFile.".
#pragma once

#include <windows.h>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/gdi.h"
#include "base/handle.h"
#include "jobfile/jobformat.h"
#include "jobfile/nametables.h"
#include "jobfile/qfclip.h"
#include "jobfile/records.h"

class CQfFile;
class CFontDataList;
class CTtf;
class CType1Font;

// A font file of the job installed for the time of playback: privately for this process, under
// new family names made from its temporary file's name, one pair (old, new) per font of the file.
struct QfEmbeddedFont {
  QfResourceId id = 0;
  std::string job_path;
  std::string file_path;  // the renamed copy in the temporary folder
  std::vector<std::pair<std::string, std::string>> names;
  bool type1 = false;  // a Type 1 program (PFB), installed through common/type1_private.h
  // Checked and found damaged: not installed, no names; its font records get the system's face.
  bool refused = false;
};

// Called per record (index 0) or per text (index 1) during playback. The text callback gets a
// QfTextCallbackRecord in place of the record head.
using QfFileCallback = int (*)(CQfFile* file, const QfOpcode* record, LPARAM user);

// The text state of a page (record 19 changes accumulate in its flags).
using QfTextState = QfTextAttr;

// A brush record kept for later records that refer to it by id.
struct QfBrushEntry {
  QfBrushHead head = {};
  std::vector<BYTE> pattern;  // the body behind the head: BITMAPINFOHEADER, colours, bits
};

// A font record in 8-bit form and what its first use fills in.
struct QfFontEntry {
  QfResourceId id = 0;
  BYTE record[96] = {};  // u32 id, LOGFONTA, the transform when present
  DWORD length = 0;
  LOGFONTA font = {};
  int filled = 0;
  UINT code_page = 0;
  int matrix[4] = {0x10000, 0, 0, 0x10000};  // rotation, 16.16 fixed point
  DWORD language_flags = 0;
  TEXTMETRICA metrics = {};
  WORD space_glyph = 0;
  int space_width = 0;
  int line_height = 0;
  int truetype = 0;
};

// The 3 bytes of page-start data of record 44 (zero for record 5).
struct QfPageStartData {
  BYTE flags = 0;
  WORD value = 0;
};

// What the text callback (index 1) gets for every DrawTextRun.
struct QfTextCallbackRecord {
  Point16 position;
  const char* ansi;
  WORD ansi_count;
  const int* ansi_advances;
  const wchar_t* wide;
  WORD wide_count;
  const int* wide_advances;
  const WORD* glyphs;
  const QfTextState* state;
  const LOGFONTA* font;
  DWORD language_flags;
};

// The page setup that playback keeps: resolution, and the paper of the page being played.
struct QfPageSettings {
  WORD resolution = 0;
  short paper_code = 0;
  short paper_width = 0;   // device units; only for custom papers (code 256 and above)
  short paper_length = 0;
  int paper_size_present = 0;
  BYTE orientation = 1;
};

// Source and target of the page transform.
struct QfTransform {
  RECT target = {};
  int scaling = 0;
  POINT source_origin = {};
  SIZE source_extent = {};
  POINT target_origin = {};
  SIZE target_extent = {};
};

// A transparency sequence that the XOR mask reduction found on the page being played: an XOR
// group, a mask group and the same XOR group again, as offset ranges [start, end) of the file.
// Kind 0: none; 1 XOR bitmaps; 2 paths under the XOR brush mix; 4 XOR pattern fills; 8 a pattern
// fill or path sequence whose mask is drawn as a real mask.
struct QfXorPattern {
  int kind = 0;
  DWORD first_start = 0, first_end = 0;
  DWORD mask_start = 0, mask_end = 0;
  DWORD second_start = 0, second_end = 0;
  COLORREF color = 0;  // the brush colour at the sequence's start, resolved to RGB (0 when it has none)
  int color_known = 0;
};

// The file offset and data buffer put aside for a nested read.
struct QfSavedPosition {
  DWORD offset = 0;
  std::vector<BYTE> buffer;
};

class CQfFile {
 public:
  enum ReadMode { ReadHeadOnly = 0, ReadWhole = 1, ReadForPlayback = 2 };
  enum LengthForm { FormByte = 0, FormWord = 1, FormLong = 2 };

  explicit CQfFile(int take_screen_dc = 0, LPARAM user = 0);
  virtual ~CQfFile();
  CQfFile(const CQfFile&) = delete;
  CQfFile& operator=(const CQfFile&) = delete;

  // 1 on success. A container asked for its member count (member_count not null) stays open
  // as a container; otherwise its member 0 is unpacked to a temporary file that is opened instead
  // and deleted when closed.
  int Open(const char* path, int read_write, int extracted, DWORD* member_count);
  void Close();
  // The open handle, which becomes the caller's; the object is closed.
  HANDLE DetachHandle();
  DWORD GetFileSize() const;
  int IsOpen() const { return handle_ ? 1 : 0; }
  // The open file's handle (INVALID_HANDLE_VALUE when closed); it stays the object's.
  HANDLE GetHandle() const { return handle_ ? handle_.get() : INVALID_HANDLE_VALUE; }
  // Whether page edits write the trailer again (the file must have been opened for writing).
  int GetReadWrite() const { return read_write_; }
  void SetReadWrite(int on) { read_write_ = on ? 1 : 0; }
  const char* GetPath() const { return path_; }

  // ---- records ----
  int Read(void* buffer, DWORD n);
  int Seek(DWORD offset);
  int Tell(DWORD* position, DWORD minus = 0);
  int ReadOpcodeHeader(QfOpcode* record, int mode);
  // Reads the next n stored bytes of the body behind what was read; a compressed body is unpacked
  // whole. The body's start, or null on failure.
  BYTE* ReadOpcodeData(QfOpcode* record, DWORD n);
  int ReadOpcode(QfOpcode* record);
  int SkipOpcode(QfOpcode* record);
  // The record buffer, holding at least n bytes and kOpcodeBufferSlack more behind them (n at most
  // kQfMaxBodySize); null after a report when it cannot grow.
  BYTE* GetOpcodeBuffer(DWORD n) {
    // Every record asks: the buffer that is large enough already is answered here.
    return n <= kQfMaxBodySize && data_.size() >= n + kOpcodeBufferSlack ? data_.data() : GrowOpcodeBuffer(n);
  }
  // Zero bytes behind every body in the buffer: operations that read a fixed-size field at the end
  // of a short, checked body stay inside the buffer.
  static constexpr DWORD kOpcodeBufferSlack = 8;
  int SavePosition(QfSavedPosition* state);
  int RestorePosition(QfSavedPosition* state, int seek);
  int LoadResourceAt(DWORD offset);
  // Records read so far per type and length form.
  DWORD GetRecordCount(BYTE type, int form) const { return stat_count_[type][form]; }
  DWORD GetRecordBytes(BYTE type, int form) const { return stat_bytes_[type][form]; }

  // ---- trailer and page table ----
  int ReadTrailer();
  int PlayTrailerOpcode(QfOpcode* record);
  int ReadToc(QfOpcode* record);
  void InitBlankPageEntry(QfToc* table, DWORD index);
  // Every entry whose paper has no area, and with blanks_too every blank entry, gets its paper as
  // InitBlankPageEntry gives it.
  void GivePagesPaper(QfToc* table, int blanks_too);
  virtual int SetTocTables(std::vector<BYTE>* table);
  int RecheckDeleted(int count, int* rewritten);
  const QfToc* GetToc() const { return toc_.empty() ? nullptr : reinterpret_cast<const QfToc*>(toc_.data()); }

  // ---- page-table queries (page numbers count deleted pages) ----
  DWORD GetNumPages(int all) const;
  int IsBlankPage(DWORD n) const;
  int IsDeletedPage(DWORD n) const;
  BYTE GetPageFlags(DWORD n) const;
  int GetOrientation(DWORD n) const;
  void GetPageRect(DWORD n, RECT* out) const;
  void GetPaperRect(DWORD n, RECT* out) const;
  void GetPageContent(DWORD n, RECT* out) const;
  int GetPaperSize(DWORD n, SIZE* size) const;
  void GetDocContent(int index, RECT* out) const;
  WORD GetResolution() const;
  DWORD GetNumEmbeddedFonts() const;
  int IsOldDriver() const { return header_.driver_version < 768; }
  DWORD GetDeletedCount() const { return deleted_count_; }

  // ---- header and trailer names ----
  const QfHeader& GetHeader() const { return header_; }
  const char* GetJobName() const { return job_name_; }
  const char* GetOutputName() const { return output_name_; }
  const char* GetComputerName() const { return computer_name_; }
  const char* GetDocString22() const { return doc_string22_; }
  char GetAppName(char* buffer, int size) const;
  // Record 45's entries, 8-bit.
  const QfKeyStringTable& GetStringTable() const { return key_table_; }
  // The pairs of the records 40 met so far, and the head offset of the first of them (0: none).
  const QfNameValueTable& GetNameValues() const { return name_values_; }
  DWORD GetNameValuesOffset() const { return name_values_offset_; }

  // ---- playback ----
  enum PlayMode { PlayHead = 0, PlayResources = 1, PlayPage = 2, PlayDocument = 3, PlayTrailer = 4 };
  enum DocState { DocNone = 0, DocStarted = 1, DocInPage = 2 };
  // Plays records to the virtual operations below; the previous mode is restored on return.
  int Play(int mode, DWORD page);
  int ParseObjects();
  int GetPlayMode() const { return play_mode_; }
  int GetDocState() const { return doc_state_; }
  int GetPageIndex() const { return page_index_; }
  const QfPageEntry& GetCurrentPage() const { return page_entry_; }
  const QfPageSettings& GetPageSettings() const { return page_settings_; }
  const QfGraphicsState& GetGraphicsState() const { return graphics_state_; }
  const QfTextState& GetTextState() const { return text_state_; }
  DWORD GetLastClipOffset() const { return last_clip_; }
  int AreResourcesEnumerated() const { return resources_enumerated_; }
  // Text runs of one line are merged (off unless a subclass asks); DrawTextRun takes whole runs
  // (on unless a subclass wants one call per character).
  void SetMergeTextRuns(int on) { merge_runs_ = on; }
  void SetWholeRun(int on) { whole_run_ = on; }
  // The kinds of XOR transparency sequences (QfXorPattern's kinds 1, 2 and 4; 8 is accepted and
  // means nothing more) that playback
  // rewrites into clipped or masked drawing; 0, the default, plays every record as it stands.
  void SetXorReduction(int kinds) { xor_kinds_ = kinds & 15; }
  int GetXorReduction() const { return xor_kinds_; }
  // The sequence being played (kind 0 outside one), and how many forward scans looked for one.
  const QfXorPattern& GetXorPattern() const { return xor_; }
  DWORD GetXorScans() const { return xor_scans_; }
  // With a sequence of kind 4 or 8 around the record being played: 1 and its brush colour.
  int GetXorFillColor(COLORREF* color) const;

  // Brushes, fonts and colours.
  const QfBrushEntry* FindBrush(QfResourceId id, DWORD* index) const;
  DWORD GetBrushCount() const { return static_cast<DWORD>(brushes_.size()); }
  int ResolveColor(QfColor color, COLORREF* rgb) const;
  int EnsureBrush(QfColor value);
  const QfFontEntry* FindFont(QfResourceId id, DWORD* index) const;
  DWORD GetFontCount() const { return static_cast<DWORD>(fonts_.size()); }
  int EnsureFont(QfResourceId id);
  // The longest side of the job's largest paper, in its units (32767, the coordinates' end, without
  // a page table): the bound of the sizes of the job's fonts.
  LONG LargestPaperSide() const;
  const QfFontEntry* GetCurrentFont() const { return current_font_ < 0 ? nullptr : &fonts_[current_font_]; }
  int GetFontInfo(QfFontEntry* entry);
  // The current font's program, set by GetFontInfo when the player was made with a non-zero user
  // value (the font-program request) and a device context.
  CTtf* GetCurrentTtf() const { return current_ttf_; }
  CType1Font* GetCurrentType1() const { return current_type1_; }

  // Embedded fonts (qffile_fonts.cpp).
  int InstallEmbeddedFont(QfResourceId id, const BYTE* data, DWORD length);
  int PatchFamilyName(CTtf* font, const char* new_name, QfEmbeddedFont* entry);
  // The Type 1 side: the program with its family name replaced goes to `renamed`.
  int PatchFamilyName(const BYTE* data, DWORD length, const char* new_name, QfEmbeddedFont* entry,
                      std::vector<BYTE>* renamed);
  // With an id: pair `index` of that font file; with id 0 the first pair whose new name is
  // `name`. Mode 1 gives the old family name, 2 the new one.
  int FindEmbeddedFont(QfResourceId id, DWORD index, const char* name, int mode, char* out, int size) const;
  int EnsureEmbeddedFont(QfResourceId id);
  const std::vector<QfEmbeddedFont>& GetEmbeddedFonts() const { return embedded_fonts_; }
  // Forgets the fonts installed from the job file without removing them: whoever took the list
  // removes them later.
  void ForgetEmbeddedFonts() { embedded_fonts_.clear(); }
  static void MakeVerticalFaceName(char* face, int size);
  int SelectLogFont(const LOGFONTA& font);
  void ReleaseFont();
  static void EscapementMatrix(int escapement, int out[4]);
  // The value of a name of the records 40, later pairs replacing earlier ones of the same name.
  const char* GetNameValue(const char* name) const { return name_values_.Find(name); }
  HDC GetDeviceContext() const { return screen_dc_ ? screen_dc_->get() : nullptr; }
  // The fonts of the job for a font list. Without an array the count becomes the page table's
  // font count; with one, the resources are enumerated and one description per font table entry
  // is copied when `count` (the array's size on entry) has room, the count becoming the table's
  // count either way. Embedded fonts are listed under their own family names.
  int EnumFonts(LOGFONTA* fonts, DWORD* count);
  // The font table's entries sorted by display face name without regard to case; empty for an
  // empty table or when memory is short (reported).
  std::vector<const QfFontEntry*> GetSortedFonts();
  // The family name an embedded font had on the printing system, else the description's face.
  void GetDisplayFaceName(const QfFontEntry& entry, char* out, int size) const;
  // The name/value pairs of the document's records 40, read again from the file from the first of
  // them, in a movable memory block the caller frees: "name", "value", ... each zero-terminated
  // (8-bit, 31 bytes at most), one more zero at the end. Null without records 40, when the file
  // ends before a record of another type, or when memory is short.
  HGLOBAL GetEmbFaceNames();

  // The page transform and its helpers.
  const QfTransform& GetTransform() const { return transform_; }
  int ScaleX(int x, int keep = 0) const;
  int ScaleY(int y, int keep = 0) const;
  int MapX(int x) const;
  int MapY(int y) const;
  void MapPoint(POINT* point) const;
  void MapRect(RECT* rect, int keep = 0) const;
  void ScaleSize(SIZE* size) const;
  int UnscaleX(int x) const;
  int UnscaleY(int y) const;
  int UnmapX(int x) const;
  int UnmapY(int y) const;
  void UnmapRect(RECT* rect) const;
  // Fits a page into the target: mode 1 the paper, 2 the page rectangle, 3 the page content,
  // 4 the document content with margins. 0 for a blank page.
  int ScalePage(DWORD page, const RECT& target, int mode, RECT* source, RECT* fitted);
  // The bounding rectangle of a drawing record whose body is read (empty for the others).
  void GetOpcodeBounds(QfOpcode* record);

  // ---- other ----
  int SetCallback(int index, QfFileCallback function, LPARAM user);
  void ClearCallback(int index);
  virtual void SetAppData(DWORD id, const void* data, DWORD length);
  int GetAppData(DWORD id, const BYTE** data, DWORD* length) const;

  // ---- editing and writing (qffile_edit.cpp) ----
  // Page edits change the page table in memory and, when the file is open for writing, rewrite
  // the trailer in place. Job name and application data rewrite it in any case.
  int WriteData(const void* bytes, DWORD n);
  int WriteU8(BYTE value);
  int WriteU16(WORD value);
  int WriteU32(DWORD value);
  int WriteOpcodeHeader(BYTE type, DWORD length);
  int WriteOpcode(BYTE type, DWORD length, const void* body);
  int WriteOpcodeSz(BYTE type, const char* text);
  int WriteOpcodeSzW(BYTE type, const wchar_t* text);
  int WriteSz(const char* text);
  int WriteSzW(const wchar_t* text);
  int DeletePage(DWORD n);
  int UndeletePage(DWORD n);
  int DeleteAllPages();
  int UndeleteAllPages();
  int InsertPage(DWORD n);
  int SetToc(const QfToc* table);
  int SetJobName(const char* name);
  int SetAppDataAndSave(DWORD id, const void* data, DWORD length);
  int RewriteTrailer();
  // How often the trailer was written again since the object was made.
  DWORD GetTrailerRewrites() const { return trailer_rewrites_; }

  // ---- path helpers of the player (qfclip.h has the rest) ----
  // The n points of a path record widened to 32 bits in the player's buffer, or null.
  POINT* BuildPathPoints(const BYTE* points, DWORD n);
  static int GetPathBounds(const BYTE* path, DWORD length, RECT* out);
  static int GetShapeBounds(const BYTE* shape, DWORD length, RECT* out);
  // Hands a clip to the clip operations below by its kind; the operation's result.
  int ApplyClip(const CQfClip& clip);
  // Decodes the run-length coded bitmap of the record 18 being played (its run bytes follow the
  // file position) into the bits area behind its header and colour table; `body` is the record's
  // body and follows the buffer when it has to grow. The header then says uncompressed. 0 when the
  // bitmap is not run-length coded, larger than the page table's longest record, or its runs
  // would leave the bits area or the data.
  int CheckDibSize(BYTE** body);
  // A record 18 as players use it: run-length coded bitmaps decoded (CheckDibSize), `length` then
  // covering the decoded rows; other bitmaps are left as they are. 0 when decoding fails.
  int ExpandDibRecord(BYTE** body, DWORD* length);

  virtual void ReportError(int code, const char* description, const char* system_text);
  // "" for 0; else " -- " (unless no_prefix) and the system's text, without its line ends and
  // final full stop, at most 255 characters.
  const char* FormatSystemError(DWORD code, int no_prefix);
  const char* ReportSystemError(int no_prefix) { return FormatSystemError(GetLastError(), no_prefix); }

 protected:
  // Resource records, met in playback or by LoadResourceAt.
  virtual int OnBrush(QfOpcode* record);
  virtual int OnFontFile(QfOpcode* record);
  virtual int OnFont(QfOpcode* record);
  // Trailer records.
  virtual int OnDocString22(QfOpcode* record);
  virtual int OnTitle(QfOpcode* record);
  virtual int OnAppName(QfOpcode* record);
  virtual int OnAppDataOld(QfOpcode* record);
  virtual int OnOutputName(QfOpcode* record);
  virtual int OnAppData(const BYTE* body, DWORD length);
  virtual int OnStringTable(const BYTE* body, DWORD length);
  virtual void SetStringTable(const std::vector<std::pair<WORD, std::string>>& entries);
  // Record 40: every pair up to the empty name goes to OnNameValue, which keeps it.
  virtual int OnNameValues(QfOpcode* record);
  virtual int OnNameValue(const char* name, const char* value);

  // ---- the player's operations: 1 goes on, 0 stops playback with failure ----
  virtual void SetTransform(const RECT& source, const RECT& target);
  virtual void ResetPageState();
  virtual int RestoreState() { return 1; }
  virtual int SaveState() { return 1; }
  virtual int CanMergeTextRuns(const BYTE* body, DWORD length);
  virtual int SetDocString22(const char* text);
  virtual int ClipNone() { return 1; }
  virtual int ClipPath(const BYTE*, DWORD) { return 1; }
  virtual int ClipPathEx(const BYTE*, DWORD) { return 1; }
  virtual int ClipRects(const Rect16*, DWORD) { return 1; }
  virtual int SelectFont(const BYTE* record, DWORD length);
  virtual int OnShapeArc(const Point16*, DWORD) { return 1; }
  virtual int OnShapeChord(const Point16*, DWORD) { return 1; }
  virtual int OnShapeEllipse(const Point16*, DWORD) { return 1; }
  virtual int OnShapeEllipse2(const Point16*, DWORD) { return 1; }
  virtual int SetGraphicsState(const QfGraphicsState& change);
  virtual int OnShapePie(const Point16*, DWORD) { return 1; }
  virtual int OnShapeRect(const Point16*, DWORD) { return 1; }
  virtual int OnShapeRoundRect(const Point16*, DWORD) { return 1; }
  virtual int Path(BYTE, const BYTE*, DWORD) { return 1; }
  virtual int PathEx(BYTE, const BYTE*, DWORD) { return 1; }
  virtual int OnShape(const BYTE* body, DWORD length);
  virtual int OnNameValues(const BYTE* body, DWORD length);
  virtual int EndDoc();
  virtual int EndPage();
  virtual int OnTrailerEnd(const BYTE*, DWORD) { return 1; }
  virtual int SetTitle(const char* title);
  virtual int TryMaskedImage(QfOpcode*, DWORD) { return 0; }
  virtual int SetAppName(const char* name);
  virtual int FilterOpcode(QfOpcode*) { return 1; }
  virtual int SetOutputName(const char* name);
  virtual int PatBlt(const BYTE*, DWORD) { return 1; }
  virtual int OnRestoreState() { return RestoreState(); }
  virtual int OnSaveState() { return SaveState(); }
  virtual int DocStart();
  virtual int PageStart(const QfPageStartData& data);
  virtual int Ddb(BYTE* body, DWORD length);
  virtual int Dib(BYTE*, DWORD) { return 1; }
  // The body holds the 17-byte blit head; the JPEG data is either still in the file (unread
  // bytes) or, for a compressed record, which is unpacked whole, in the buffer behind the head
  // (in_buffer bytes).
  virtual int Jpeg(BYTE* /*body*/, DWORD /*unread*/, DWORD /*in_buffer*/) { return 1; }
  virtual int DrawText(const char*, DWORD, Point16, const int*) { return 1; }
  virtual int OnText(const BYTE* body, DWORD length);
  virtual int DrawTextRun(Point16 position, const char* ansi, DWORD n, const int* ansi_advances, const wchar_t* wide,
                          DWORD m, const int* wide_advances, const WORD* glyphs, const Rect16* rect);
  virtual int PlayTextRun(const BYTE* body, DWORD length);
  virtual int OnTextRun(const BYTE* body, DWORD length);
  virtual int OnTextAttr(const BYTE* body, DWORD length);

  // Checks a record read for playback against its type's layout before anything uses its body; a
  // damaged one is reported (0).
  int CheckBody(const QfOpcode& record);
  // A record where the page structure has no room for it (drawing before its page's start, a page
  // start inside a page, the document's end inside a page, a page played without its end) is
  // damage: reported like a damaged body (0).
  int ReportOutOfPlace(const QfOpcode& record);

  QfJobFileReader reader_;
  QfHeader header_;
  std::vector<BYTE> toc_;  // format 5, empty without a page table
  std::vector<POINT> points_;
  DWORD brush_capacity_ = 0;
  DWORD font_capacity_ = 0;
  int resources_enumerated_ = 0;
  int play_mode_ = 0;
  int doc_state_ = DocNone;
  int page_index_ = -1;
  QfPageEntry page_entry_ = {};
  QfPageSettings page_settings_;
  QfGraphicsState graphics_state_ = {};
  QfTextState text_state_;
  DWORD last_clip_ = 0;
  QfTransform transform_;
  std::vector<QfBrushEntry> brushes_;
  std::vector<QfFontEntry> fonts_;
  int current_font_ = -1;

 private:
  void RemoveEmbeddedFonts();
  int InstallType1(QfEmbeddedFont& entry, const char* family, const BYTE* data, DWORD length);
  BYTE* GrowOpcodeBuffer(DWORD n);
  std::unique_ptr<CFontDataList> font_data_;
  CTtf* current_ttf_ = nullptr;
  CType1Font* current_type1_ = nullptr;
  std::vector<QfEmbeddedFont> embedded_fonts_;
  static void ReaderError(void* self, const QfError& error);
  int OpenContainer(HANDLE handle, DWORD* member_count);
  int ReadString(QfOpcode* record, char* out, DWORD size);
  const QfPageEntry* Entry(DWORD n) const;
  QfPageEntry* EntryToEdit(DWORD n);
  // Playback.
  int DispatchRecord(int mode, QfOpcode* record, int* done);
  void ResetPlayback();
  void ClearPageState();
  int ConvertText(const BYTE* chars, DWORD count, int wide, char* out, DWORD size, int* advances,
                  const std::int16_t* advances16);
  void CompleteAdvances(QfTextRunData* run);
  void FixSymbolChars(QfTextRunData* run);
  QfTextRunData CompletedRun(const QfTextRun& run);
  void RetrySymbolChars(wchar_t* text, DWORD m);
  int MergeTextRuns(const QfTextRun& first);
  // XOR mask reduction (qffile_xor.cpp): -1 stops playback, 0 skips the record, 1 plays it.
  int WantsXorReduce(const QfOpcode& record) const;
  int XorReduce(QfOpcode* record);
  int XorMaskRecord(QfOpcode* record);
  int XorSecondRecord(QfOpcode* record);
  int XorEndPattern(QfOpcode* record);
  int FindXorPattern(const QfOpcode& record, int kind);
  int FindXorGroupEnd(int kind, QfXorPattern* found, DWORD* next);
  int FindMaskGroupEnd(int kind, QfXorPattern* found, DWORD from);
  int FindMaskGroupEndPath(QfXorPattern* found, DWORD from);
  // The record head at `at` for a scan: -1 failure; 0 at a page end, which makes [none_from, its
  // end) a stretch without a sequence; 1 any other record.
  int ScanNext(DWORD at, DWORD none_from, QfOpcode* op, DWORD* end);
  void SetNoXorPattern(DWORD from, DWORD to);
  int ScanBody(const QfOpcode& op, DWORD n, const BYTE** bytes, DWORD* got);
  int ScanRop(const QfOpcode& op, int* rop);
  int ScanBrushMix(const QfOpcode& op, int* mix);
  int SameBytes(DWORD a, DWORD b, DWORD n, int* same);
  int PlayStateChange(QfOpcode* record, int strip_mix, int mix_from, int mix_to);
  int ReplayClip(DWORD offset);
  void ClearXorPattern();

  int merge_runs_ = 0;
  int whole_run_ = 1;
  int xor_kinds_ = 0;
  QfXorPattern xor_;
  DWORD xor_none_start_ = 0, xor_none_end_ = 0;  // a stretch known to hold no sequence
  int xor_clip_applied_ = 0, xor_second_started_ = 0;
  CQfClip xor_clip_;  // the mask group's shapes, the clip of the second group
  DWORD xor_scans_ = 0;
  BYTE scan_peek_[32] = {};               // the start of a body looked at by a scan
  std::vector<BYTE> scan_unpacked_;       // a packed body looked at by a scan; grown, never shrunk
  std::vector<BYTE> compare_;             // the two groups' bytes, chunk by chunk; grown, never shrunk
  // The font records being entered, innermost last. A font names its font file by offset; in a
  // damaged file that offset can be a font record again, and from there lead back to a font being
  // entered. LoadResourceAt follows no such reference (it marks the fonts of the cycle, which are
  // then refused) and no chain deeper than kMaxFontNesting.
  struct EnteringFont {
    DWORD offset;
    bool in_cycle;
  };
  static constexpr std::size_t kMaxFontNesting = 4;
  std::vector<EnteringFont> entering_fonts_;
  DWORD skip_to_ = 0;   // set when a handler read records ahead: playback goes on from here
  int reading_ahead_ = 0;
  DWORD current_head_ = 0;
  // The screen's context the fonts are measured on, when the object was made with one; the font
  // of the playback is selected into it (the selection is undone before the font goes).
  std::optional<gdi::WindowDC> screen_dc_;
  gdi::Font created_font_;
  std::optional<gdi::Selection> font_selection_;

  base::File handle_;
  char path_[MAX_PATH] = {};
  int read_write_ = 0;
  int delete_when_closed_ = 0;
  int is_container_ = 0;
  DWORD deleted_count_ = 0;
  char job_name_[256] = {};
  char output_name_[260] = {};
  char computer_name_[65] = {};
  char doc_string22_[65] = {};
  char app_name_[32] = {};
  std::vector<BYTE> data_;  // grown, never shrunk
  DWORD stat_count_[256][3] = {};
  DWORD stat_bytes_[256][3] = {};
  int has_app_data_ = 0;
  DWORD app_data_id_ = 0;
  std::vector<BYTE> app_data_;
  QfKeyStringTable key_table_;
  QfNameValueTable name_values_;
  DWORD name_values_offset_ = 0;
  std::vector<BYTE>* write_sink_ = nullptr;  // the trailer is put together here before it is written
  int reading_trailer_ = 0;
  int rewrite_pending_ = 0;  // a rewrite asked for while the trailer was still being read
  DWORD trailer_rewrites_ = 0;
  QfFileCallback callbacks_[2] = {};
  LPARAM callback_users_[2] = {};
  LPARAM user_ = 0;
  char system_error_[256] = {};
};

// A packed container opened through a CQfFile that was asked for the member count.
class CQfPackedFile {
 public:
  CQfPackedFile() = default;
  ~CQfPackedFile() = default;
  CQfPackedFile(const CQfPackedFile&) = delete;
  CQfPackedFile& operator=(const CQfPackedFile&) = delete;

  // Takes the owner's path and handle; 1 when the container holds members.
  int Attach(CQfFile* owner);
  // Unpacks member n to a temporary file and opens it in the owner.
  int OpenMember(DWORD n, int read_write, int extracted);
  // Lets the container go.
  void Close();
  DWORD GetMemberCount() const { return count_; }

 private:
  base::File handle_;
  char path_[MAX_PATH] = {};
  DWORD count_ = 0;
  CQfFile* owner_ = nullptr;
};
