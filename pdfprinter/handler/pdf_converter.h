// CPdfConverter turns job files into one PDF: a job-file player whose record operations become
// calls on the PDF writer. This file holds the conversion as a whole (the order of steps over the
// job list, pages, the filter before every record with its pause, stop and progress) and the
// graphics: state, colours, dashes, deferred clipping, paths, shapes and pattern blits.
//
// Clipping is deferred: a clip record only becomes the pending clip, which reaches the writer when
// something is drawn, so that clip changes without drawing between them cost nothing.
#pragma once

#include <windows.h>

#include <string>
#include <utility>
#include <vector>

#include "common/sharedmemory.h"
#include "handler/pdf_file.h"
#include "handler/pdf_settings.h"
#include "jobfile/qfclip.h"
#include "jobfile/qffile.h"

class CPdfThread;

// One job file of a conversion, in output order. A page table given here replaces the file's own
// (the conversion window's page edits).
struct ConversionJob {
  std::string path;
  std::vector<BYTE> toc;  // format 5 with its entries; empty: the file's own
};

// The status record of a conversion at the start of its shared memory block.
#pragma pack(push, 1)
struct ConversionStatus {
  WORD PdfVersion;       // major << 8 | minor: the fixed level, else what the features need so far
  WORD RequiredVersion;  // what the features need so far
  DWORD Encrypted;
  DWORD BytesDone;
  DWORD BytesTotal;
  DWORD State;           // ConversionState
};
#pragma pack(pop)
static_assert(sizeof(ConversionStatus) == 20, "status record layout");

// A bookmark of the conversion: a heading line of the page being played, or a bookmark made. The
// UTF-16 title holds at most 255 units (the 8-bit title stays whole).
struct CTextLineItem : CBookmarkItem {
  std::wstring WideTitle;
  int WindowId = -1;      // the window's id for it
  int OutlineIndex = -1;  // the writer's outline item
  int RightEdge = -1;     // of its last run; -1 unset
  DWORD TrailingBlank = 0;
};

// The converter's copy of a bookmark the user edited or inserted: used once at most.
struct CBookmarkDefinition : CBookmarkItem {
  DWORD Used = 0;
};

enum ConversionState : DWORD { ConversionIdle = 0, ConversionRunning = 1, ConversionDone = 2, ConversionFailed = 3 };
constexpr DWORD kConversionStatusSize = 1024;

class CPdfConverter : public CQfFile {
 public:
  explicit CPdfConverter(const std::string& printer);
  ~CPdfConverter() override;

  // 1 success, 0 failure (the partial PDF is deleted). With a thread, its stop and pause requests
  // are honoured between records and its status memory, when mapped, follows the progress. With a
  // link style, addresses in the text become links drawn in that style; without one, none do.
  int Convert(const std::vector<ConversionJob>& jobs, const char* output, CPdfThread* thread,
              const CPdfDocSettings& settings, const LinkStyle* link_style);
  // The bytes played (the size of the last file opened), 0 on failure.
  DWORD ConvertFile(const ConversionJob& job);
  // Replaces the open file's page table with the window's; 0 (reported) when the bytes do not
  // hold a page table.
  int SetReplacementToc(const std::vector<BYTE>& table);
  void ReleaseFonts();
  int ApplyPendingClip();
  CPdfFile& Writer() { return writer_; }

  // The writer's progress callback while it closes the document.
  static int OnProgress(int step, int total, void* context);

  // Bookmarks (pdf_bookmarks.cpp).
  // 1 when at least two job files have a page that is not deleted, 0 when fewer do, -1 when a job
  // file cannot be opened (or its replacement page table is not one).
  int CountDocumentsWithPages(const std::vector<ConversionJob>& jobs);
  // The bookmarks made so far, in the order made.
  const std::vector<CTextLineItem>& GetBookmarks() const { return bookmarks_; }

 protected:
  int RestoreState() override;
  int SaveState() override;
  int ClipNone() override;
  int ClipPath(const BYTE* body, DWORD length) override;
  int ClipPathEx(const BYTE* body, DWORD length) override;
  int ClipRects(const Rect16* rects, DWORD n) override;
  int SetGraphicsState(const QfGraphicsState& change) override;
  int Path(BYTE type, const BYTE* body, DWORD length) override;
  int PathEx(BYTE type, const BYTE* body, DWORD length) override;
  int OnShapeEllipse(const Point16* points, DWORD n) override;
  int OnShapeEllipse2(const Point16* points, DWORD n) override;
  int OnShapeRect(const Point16* points, DWORD n) override;
  int PatBlt(const BYTE* body, DWORD length) override;
  int FilterOpcode(QfOpcode* record) override;
  int PageStart(const QfPageStartData& data) override;
  int EndPage() override;
  int SetTocTables(std::vector<BYTE>* table) override;
  // Text (pdf_converter_text.cpp).
  int SelectFont(const BYTE* record, DWORD length) override;
  int OnTextAttr(const BYTE* body, DWORD length) override;
  int DrawTextRun(Point16 position, const char* ansi, DWORD n, const int* ansi_advances, const wchar_t* wide, DWORD m,
                  const int* wide_advances, const WORD* glyphs, const Rect16* rect) override;
  // Text drawn in a heading font, handed to the bookmarks of the conversion: the 8-bit or the
  // UTF-16 text, the bookmark level, the run's origin, extent and word gap, and whether it starts
  // a new line. The line joins the page's heading lines (pdf_bookmarks.cpp): edited by the user's
  // placed bookmark at its place, or merged into the last line when it continues that heading.
  virtual int ProcessTextLine(const char* ansi, const wchar_t* wide, int level, int x, int y, int width,
                              int space_width, int new_line);
  // The page's heading lines become bookmarks, in the order of their places.
  int FlushPageTextLines();
  int AddHeadingBookmark(const CTextLineItem& heading);
  // The user's bookmark `definition` made under the bookmark `parent` (-1: top level): its index
  // among the bookmarks made, -1 on failure.
  int AddUserBookmark(int definition, int parent);
  // The first inserted bookmark that goes first under bookmark `parent` (-1: the top level) is
  // made: 1, 0 none, -1 failure.
  int EmitChildDefinitions(int parent);
  // The inserted bookmark that follows bookmark `made` waits until that one's children are made:
  // 1 one was queued, 0 none.
  int QueueSiblingDefinition(int made);
  // The waiting bookmarks whose predecessor's children are finished (all of them for -1) are made
  // before a bookmark under `parent`: how many, -1 on failure.
  int EmitPendingSiblings(int parent);
  // The user's edit of the automatic bookmark at this place of the page being played, or none.
  CBookmarkDefinition* FindPlacedDefinition(int level, int y);
  // The heading format (1 to 9) the font matches, 0 for none.
  int MatchHeading(const QfFontEntry& font) const;

  // Images (pdf_converter_image.cpp).
  int Dib(BYTE* body, DWORD length) override;
  int Ddb(BYTE* body, DWORD length) override;
  int Jpeg(BYTE* body, DWORD unread, DWORD in_buffer) override;
  int DrawDibRecord(BYTE* body, DWORD length, int mask_in, int as_mask, int* mask_out);
  // The JPEG data of a record: `unread` bytes still in the job file, or `in_buffer` bytes behind
  // the head in the body.
  int DrawJpegRecord(BYTE* body, DWORD unread, DWORD in_buffer, int mask_in);
  // `length` bytes of JPEG data at the handle's position.
  int DrawJpegData(const QfBlitHead& blit, HANDLE file, DWORD length, int mask_in);
  // A picture drawn with XOR, ANDed with a 1-bit mask and drawn with XOR again: the picture with
  // the mask as its PDF mask. 1 drawn, 0 left to the player's clip, -1 failure.
  int TryMaskedImage(QfOpcode* record, DWORD picture) override;

 public:
  // The writer's font for the font-table entry, made or found by its styled face name.
  int MakePdfFont(int index);
  // A run whose glyphs the placement put in another order than the text's (right-to-left text):
  // stretches in logical order are written as they are, every other glyph alone at the place of
  // the visual position its order entry names.
  int DrawReorderedGlyphs(POINT origin, const wchar_t* text, const WORD* glyphs, int count, const int* advances,
                          const UINT* order);

 private:
  enum { ClipStateApplying = -1, ClipStateNone = 0, ClipStatePending = 1 };
  int SetDashFromPattern(BYTE pattern);
  int SetBlend(BYTE rop2);
  int SetFill(QfColor brush);
  // The record type to paint with (15-17, 34-36), 0 when there is nothing to draw.
  int ChoosePaint(int type) const;
  int EmitPath(const QfPathData& path, int* closed);
  int PaintPath(int type, int closed, int fill_mode);
  int DrawShape(const Point16* points, DWORD n, int ellipse);
  int ClipWithPath(const QfPathData& path, int rule);
  void WriteStatus(int first, int state);
  // The definitions of the settings copied, nothing made yet.
  void ResetBookmarks();
  int StopRequested() const;
  // The index of the bookmark a new one of this level goes under, -1 the top level.
  int FindParentBookmark(int level) const;
  // The window's id for the new bookmark, -1 without a window.
  int TellWindow(const CTextLineItem& line) const;
  int AnchorNamesParent(const CBookmarkAnchor& anchor, int parent) const;
  int IsAncestorOrSelf(int ancestor, int bookmark) const;
  int IsFontInstalled(const char* face) const;
  DWORD GetFontsKeyValue(const char* name) const;
  void WriteBytesDone(DWORD done);

  int EffectiveResolution(const QfBlitHead& blit) const;
  // The image options of the open job file, from the printer's settings for the job.
  void ReadImageOptions();
  int PaletteReduction() const;

  std::string printer_;
  // The resolution bitmaps are lowered to (0: kept) and the highest quality of re-compressed JPEG
  // images (-1: none).
  int downsampling_ = 0, quality_cap_ = -1;
  std::vector<int> font_map_;  // per font record: the writer's font, -1 not made yet
  // The heading format the current font matches (0 none) and the one of the last run that was
  // drawn (-1 at a page start).
  int matched_heading_ = 0;
  int last_heading_ = -1;
  CPdfDocSettings settings_;
  // Bookmarks: the user's definitions, the bookmarks made, the heading lines of the page, the
  // inserted bookmarks waiting behind bookmarks whose children are not finished (made index,
  // definition index), the level of the last bookmark made, the job file played (the bookmarks'
  // job path) and whether its next page start brings the job's title (one bookmark per job file).
  std::vector<CBookmarkDefinition> definitions_;
  std::vector<CTextLineItem> bookmarks_;
  std::vector<CTextLineItem> page_lines_;
  std::vector<std::pair<int, int>> pending_;
  int last_level_ = -1;
  std::string job_path_;
  int job_title_pending_ = 0;
  int clip_state_ = ClipStateNone;
  CQfClip pending_clip_;
  CPdfFile writer_;

  // Progress: sizes of all job files (S), a quarter of them (Q), and the bytes of the files
  // finished (D).
  DWORD total_ = 0, quarter_ = 0, finished_ = 0;
  CPdfThread* thread_ = nullptr;
  int status_on_ = 0;
  CSharedMemory status_;  // the conversion's status block, opened by name
};

// The shared memory block's name for one conversion: the name of the record, made unique per
// process and conversion so that two conversions of one session keep their records apart.
std::string MakeConversionStatusName();
