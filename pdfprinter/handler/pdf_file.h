// CPdfFile writes one PDF file in a single forward pass: header, numbered objects, pages with
// their content streams, the document-level objects, the cross-reference table and the trailer.
// Content streams are written straight into the output file while a page is open and compressed
// in place when it ends; objects made while a page is open go to a side file that is appended
// after the page object.
#pragma once

#include <windows.h>

#include <array>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/gdi.h"
#include "handler/pdf_font.h"
#include "handler/pdf_output.h"
#include "handler/pdf_security.h"
#include "handler/pdf_settings.h"
#include "handler/pdf_stream.h"

struct PageBox {
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // points
};

struct PdfGraphicsState {
  int ClipActive = 0;
  int TextObject = 0;
  double LineStartX = 0, LineStartY = 0;
  int Font = -1, FontVariant = -1;
  double FontSize = 0;
  double TextAngle = 0;
  double AngleSine = 0, AngleCosine = 1.0;
  double ScaleX = 1.0, ScaleY = 1.0;
  double CharSpacing = 0;
  int Oblique = 0;
  int TextRenderMode = 0;
  COLORREF StrokeColor = 0;
  COLORREF BrushColor = 0;
  COLORREF TextColor = 0;
  COLORREF FillColor = 0;
  int Pattern = 0;  // 1-based, 0 none
  LONG PatternColor = -1;  // -1: coloured pattern
  double DashOn = 0, DashOff = 0, DashPhase = 0;
  double LineWidth = 0;
  int LineCap = 0, LineJoin = 0;
  double MiterLimit = 10.0;
  int GraphicsState = -1;  // 0-based index of a registered state, -1 none
};

// Viewer options that the converter sets directly before the first page.
struct PdfViewerOptions {
  int PageMode = 0;
  int FullScreen = 0;
  int PageLayout = 0, Continuous = 0, OddPagesLeft = 1;
  int DisplayDocTitle = 0, HideMenubar = 0, HideToolbar = 0, HideWindowUI = 0, CenterWindow = 0, FitWindow = 0;
  int OpenPage = 0;
  int ZoomMode = 0;
  double ZoomValue = 0;
  int OutlineItemsOpen = 1;
};

// A link annotation of the open page: its rectangle (x0, y0, x1, y1) in points, look and target.
struct PdfLink {
  double rect[4] = {};
  LinkStyle style;
  std::string uri;
};

// One item of the document outline, kept in the order made; its index in that list names it.
struct PdfOutlineItem {
  std::vector<wchar_t> title;  // UTF-16 units and the terminating 0; empty: no title
  int page = 0;                // 0-based; ~page while that page has not been started
  double dest_y = 0;           // top of the destination in points
  int y_position = 0, page_extent = 0;  // the caller's place of the heading and its page's extent
  int parent = -1, prev = -1, next = -1, first = -1, last = -1;
  int count = 0;  // items below this one that are counted
};

using PdfProgressCallback = int (*)(int step, int total, void* context);

class CPdfFile {
 public:
  CPdfFile();
  ~CPdfFile();
  CPdfFile(const CPdfFile&) = delete;
  CPdfFile& operator=(const CPdfFile&) = delete;

  // A document that cannot be opened as asked (a refused PDF level, an encryption that is not
  // available, a failed write) leaves no file behind.
  int Open(const TCHAR* path, const CPdfDocSettings& settings);
  int Close(PdfProgressCallback callback, void* context);
  void Abort();
  int RequireVersion(WORD version);
  int SetPageMode(int mode);
  void SetPageLayout(int layout, int continuous, int odd_pages_left);
  int SetDisplayDocTitle(int on);
  PdfViewerOptions& Viewer() { return viewer_; }

  int NextObjectNumber() { return next_object_++; }
  int BeginObject(int number);
  int BeginObjectIn(CPdfOutput& file, int number);
  int EndObject();
  int EndObjectIn(CPdfOutput& file);
  int StepProgress();
  // An empty object key: the document is not encrypted.
  int WriteInfoString(const char* key, const char* text, const PdfKey& object_key);
  // Encryption: the key bits (0 none, 40, 128) and the key of an object (empty without encryption).
  int GetKeyBits() const { return security_.GetKeyBits(); }
  PdfKey ComputeObjectKey(int number) const { return security_.ComputeObjectKey(number); }
  // The object begun and not yet ended in the file (0 none).
  int GetOpenObject(CPdfOutput& file) { return OpenObjectIn(file); }

  // Pages. Rectangles in device units (left, top, right, bottom).
  int StartPage(const RECT& paper, const RECT& printable, WORD dpi);
  int BeginPage(const PageBox& box);
  int WritePage();

  // Coordinates of the open page.
  double DeviceToPoints(double value) const { return value * 72.0 / dpi_; }
  void PointToPdf(POINT point, double* x, double* y) const;
  void RectToPdf(const RECT& rect, double out[4]) const;

  // Paths; the forms with doubles take points.
  int MoveTo(POINT p);
  int MoveTo(double x, double y);
  int LineTo(POINT p);
  int LineTo(double x, double y);
  int CurveTo(const POINT p[3]);
  int CurveTo(double x1, double y1, double x2, double y2, double x3, double y3);
  int Rectangle(const RECT& rect, int newline);
  int Rectangle(double x, double y, double width, double height, int newline);
  int Ellipse(const RECT& rect);
  int Ellipse(double x, double y, double width, double height);
  // Painting; rule 1 is even-odd, anything else nonzero winding.
  int Fill(int rule);
  int Stroke(int close);
  int FillStroke(int close, int rule);
  int FillRectPath(const RECT& rect);
  int FillRectWithColor(const RECT& rect, COLORREF color);
  // Clipping.
  int SetClipRects(const RECT* rects, int count, int rule);
  int ClipToPath(int rule);
  int ResetClip();
  // State: setters store the request; the operator is written by the next flush, or at once with
  // write_now, and only when the value differs from what the stream holds.
  int SaveState();
  int RestoreState();
  int SetStrokeColor(COLORREF color, int write_now);
  void SetBrushColor(COLORREF color);
  void SetTextColor(COLORREF color);
  int SetFillColor(COLORREF color, int write_now);
  int SetPatternFill(int pattern, LONG pattern_color, int write_now);
  void SetLineWidth(int device_width);
  int SetLineWidth(double points, int write_now);
  int SetLineCap(int cap, int write_now);
  int SetLineJoin(int join, int write_now);
  int SetMiterLimit(double limit, int write_now);
  void SetDash(int on, int off, int phase);
  int SetDash(double on, double off, double phase, int write_now);
  // Registers the dictionary body (once per document) and selects it; previous gets the index
  // selected before.
  int SetExtGStateText(const char* body, int write_now, int* index, int* previous);
  int SelectExtGState(int index, int write_now);
  int FlushGraphicsState(int text_mode);
  // BT and ET written at once; the forms with `write` 0 only say whether text drawing is under
  // way, and with 1 write the operator when the stream's state differs.
  int BeginText();
  int EndText();
  int BeginText(int write);
  int EndText(int write);
  int WriteProcSet(CPdfOutput& file, int flags);

  // ---- fonts (pdf_font.cpp) ----
  // The font of the styled face name, added when new; its embed flag becomes `embed`.
  int AddFont(const LOGFONTA& font, int embed, const char* alias);
  int SetFontAlias(const char* face, const char* alias);
  // Makes the font current on the measuring device context at 1000 units and loads its program.
  int SelectFont(int index, LOGFONTA* out);
  std::string NextSubsetTag();
  void SetSubsetTagCounter(DWORD value) { subset_tag_counter_ = value; }
  int WriteAllFonts();
  int WriteFontDictionary(CPdfFont* font, int n, int variant);
  CPdfFont* GetFont(int index) {
    return index >= 0 && index < static_cast<int>(fonts_.size()) ? fonts_[static_cast<std::size_t>(index)].get()
                                                                   : nullptr;
  }
  int GetFontCount() const { return static_cast<int>(fonts_.size()); }
  HDC GetMeasuringDC();
  const TEXTMETRICA& GetMeasuringMetrics() const { return measure_metrics_; }

  // ---- text state (pdf_text.cpp) ----
  // The converter's font selection: height in device units, angle in tenths of a degree; the
  // scale is a.x / b.x, a.y / b.y when both pairs are given and differ.
  void SetFont(int font, double height, double angle, const SIZE* a, const SIZE* b);
  int SetTextFont(int font, int variant, double size, double angle, const double* scale, int keep, int write);
  void SetTextAngle(double angle);
  void MarkFontUsed(int font, int variant);
  int SetCharSpacing(double spacing, int write);
  int MoveText(double x, double y, int write);
  int SetTextRenderMode(int mode, int write);
  const PdfGraphicsState& GetRequestedState() const { return requested_; }
  const PdfGraphicsState& GetWrittenState() const { return written_; }

  // ---- outline (pdf_outline.cpp) ----
  // An item under `parent` (-1: top level) that points at the page (0-based) at the heading's y
  // position within the page's extent (0: the top of the page). The UTF-16 title is used when it
  // is not empty, else the 8-bit one. The page may be one that is started later; a page that is
  // never started (or one below 0) becomes the last page. The index of the item, -1 for a parent
  // that was not made.
  int AddOutlineItem(const char* title, const wchar_t* wide_title, int page, int parent, int y_position,
                     int page_extent);
  int WriteOutlines(int root);
  const std::vector<PdfOutlineItem>& GetOutlineItems() const { return outlines_; }
  // (FE FF and the text's UTF-16 units, high byte first) as a literal string, encrypted with the
  // object key when it is not empty.
  int WriteUnicodeString(const wchar_t* text, const PdfKey& object_key);

  // ---- links (pdf_link.cpp) ----
  // Automatic links: addresses in the text become links of the given style (the default style of
  // a link when none is given) while on.
  void SetAutoLinks(int on, const LinkStyle* style);
  int AddLink(const double rect[4], const std::string& uri, const LinkStyle& style);
  int WriteLinkAnnotation(int array_object);
  const std::vector<PdfLink>& GetPageLinks() const { return links_; }

  // ---- text runs (pdf_text.cpp); points and advances in device units ----
  int DrawTextA(POINT at, const char* text, int count, const int* advances);
  int DrawTextW(POINT at, const wchar_t* text, int count, const int* advances, const int* widths, int word_gap,
                int* visible);
  int DrawGlyphs(POINT at, const wchar_t* text, const WORD* glyphs, int count, const int* advances, const int* widths,
                 int word_gap, int* visible);
  // x, y in points; advances in points or none.
  int DrawText(double x, double y, const BYTE* codes, int count, const double* advances);
  // Images (pdf_image.cpp). `target` is (x0, y0, x1, y1) in points, y0 the top edge; rows are
  // top-down and packed to whole bytes, 24-bit pixels red, green, blue; palettes RGB triples.
  // With image_index the image is only made (not drawn); with as_mask it is written as a stencil
  // mask object for a later image's mask_object.
  int DrawBitmap(BYTE rop, const double target[4], int width, int height, int bits_per_pixel, const BYTE* bits,
                 DWORD bits_length, const BYTE* palette, DWORD palette_length, const char* filter, int as_mask,
                 int* object, int mask_object, int* image_index);
  int DrawBitmapInline(const double target[4], int width, int height, int bits_per_pixel, const BYTE* bits,
                       DWORD bits_length, const BYTE* palette, DWORD palette_length, const char* filter);
  // A packed DIB (header and colour table; bits behind them when `bits` is null) into the device
  // rectangle. The header block is not changed.
  int DrawDib(BYTE rop, const RECT& device, const BITMAPINFOHEADER* header, const BYTE* bits, int as_mask,
              int* object, int mask_object);
  int DrawDdb(BYTE rop, const RECT& source, const RECT& device, const BITMAP& bitmap, const COLORREF* colors);
  // `count` bytes of JPEG data at the handle's position.
  int DrawJpegFile(BYTE rop, const RECT& device, HANDLE file, DWORD count, int mask_object);
  int GetImageCount() const { return static_cast<int>(images_.size()); }
  // Tiling patterns of hatched and bitmap brushes (pdf_pattern.cpp).
  int UseHatchPattern(int style, COLORREF color, COLORREF background);
  int UseBitmapPattern(const BITMAPINFOHEADER* dib, DWORD dib_length, int uncoloured, LONG color);
  int WriteHatchPattern(int style, COLORREF color, COLORREF background);
  int WriteBitmapPattern(const BITMAPINFOHEADER* dib, DWORD dib_length, int uncoloured);

  // The writer's own files while it is open: content goes to Output(), objects made while a page
  // is open to Side() (BeginObjectIn records them for the move behind the page).
  CPdfOutput& Output() { return out_; }
  CPdfOutput& Side() { return side_; }
  CPdfStreamWriter& OutputStreams() { return out_streams_; }
  CPdfStreamWriter& SideStreams() { return side_streams_; }
  int GetNesting() const { return nesting_; }
  int GetSaveDepth() const { return static_cast<int>(save_stack_.size()); }
  WORD GetWrittenVersion() const { return written_version_; }
  WORD GetRequiredVersion() const { return required_version_; }
  WORD GetFixedLevel() const { return fixed_level_; }
  int GetPageCount() const { return page_count_; }
  int GetPageObject(int index) const { return pages_.at(static_cast<std::size_t>(index)); }
  const BYTE* GetDocumentId() const { return document_id_; }
  // Both on unless a test switches them off: 8-bit streams (off: ASCII85) and Flate compression.
  void SetOutputSwitches(int eight_bit, int flate) { eight_bit_ = eight_bit; flate_ = flate; }
  int GetEightBit() const { return eight_bit_; }
  int GetFlate() const { return flate_; }
  // Tests may give a fixed time and time zone for the creation date and the document id.
  void SetClockForTests(const SYSTEMTIME* local, long bias_minutes);

 private:
  int Put(const std::string& text) { return out_.Write(text); }
  int Put(const char* text) { return out_.Write(text); }
  int OpenDocument(const TCHAR* path, const CPdfDocSettings& settings);
  int ChooseSecurity(const CPdfDocSettings& settings);
  int WriteStreamFilters(std::string* filters) const;
  int WriteCatalogAndTail();
  int WriteGraphicsStateObjects();
  int WriteOpenAction(int number);
  int ClipOperator(int rule);
  int PathOp(const std::string& text);
  int WritePageFonts(std::string* resources);
  int WriteVariantDictionary(CPdfFont* font, int n, int m);
  int WriteType1VariantDictionary(CPdfFont* font, int n, int m);
  int WriteVariantToUnicode(const CSynthPdfFont* v, int object, const std::string& pdf_name, int first, int last);
  std::string VariantFontHead(const CSynthPdfFont* v, const char* subtype, int n, int m, const std::string& pdf_name,
                              int to_unicode, int* smallest);
  std::string VariantDescriptorText(CPdfFont* font, const std::string& pdf_name, int smallest);
  // The Type 1 program of an embedded font: its subset, or the whole program when it has none.
  int WriteType1Program(CPdfFont* font, HDC dc);
  void ReleaseMeasuringFont();
  struct TextSegment;
  int DrawUnicodeRun(POINT at, const wchar_t* text, const WORD* glyphs, int count, const int* advances,
                     const int* widths, int word_gap, int* visible);
  int WriteTextRuns(std::vector<TextSegment>& segments, double word_gap);
  int DrawCodes(double x, double y, const BYTE* codes, int count, const double* advances);
  int WriteTextSegment(TextSegment& segment);
  int WriteLinkedSegment(TextSegment& segment, double word_gap, COLORREF text_color);
  struct UprightMetrics;
  UprightMetrics MeasureUpright(wchar_t ch);
  int Paint(const char* op);
  int FindCachedImage(const std::string& shape, const BYTE* bits, DWORD bits_length, const BYTE* palette,
                      DWORD palette_length);
  int CacheImage(const std::string& shape, const BYTE* bits, DWORD bits_length, const BYTE* palette,
                 DWORD palette_length, int index, int object);
  int WritePageResourceLists();
  int UsePattern(int index, LONG color);

  CPdfOutput out_, side_;
  CPdfStreamWriter out_streams_, side_streams_;
  int eight_bit_ = 1, flate_ = 1;
  int nesting_ = 0;

  int next_object_ = 1;
  // Each number's offset, kNotWritten until its object is begun; the object begun and not yet
  // ended in the output and in the side file (0 none). The cross-reference table is written only
  // when every number handed out has its complete object.
  static constexpr DWORD kNotWritten = 0xFFFFFFFF;
  std::vector<DWORD> offsets_;
  int open_in_out_ = 0, open_in_side_ = 0;
  int& OpenObjectIn(CPdfOutput& file) { return &file == &side_ ? open_in_side_ : open_in_out_; }
  int CheckComplete();
  int catalog_ = -1, info_ = -1, pages_root_ = -1, pattern_space_ = -1;
  int page_object_ = -1, content_stream_ = -1, content_length_ = -1;
  std::vector<int> pages_;
  std::vector<PageBox> page_boxes_;
  int page_count_ = 0;
  std::vector<int> side_objects_;
  std::vector<std::string> gstate_bodies_;
  std::vector<int> gstate_numbers_;
  std::vector<int> page_gstates_;
  int page_uses_pattern_space_ = 0;
  int proc_set_ = 1;
  // Images of the document (index - 1 -> object), their cache, and the page's images.
  struct ImageCacheEntry {
    std::string shape;  // size, depth and dictionary entries: equal bytes of another shape differ
    std::vector<BYTE> data;  // bits, then palette
    DWORD bits_length = 0, palette_length = 0;
    int index = 0, object = 0, uses = 1;
  };
  std::vector<int> images_;
  std::vector<ImageCacheEntry> image_cache_;
  DWORD image_cache_total_ = 0;
  int image_cache_on_ = 1;
  std::vector<int> page_images_;
  // Tiling patterns of the document (16-byte keys and objects) and the page's patterns.
  std::vector<std::array<DWORD, 4>> pattern_keys_;
  std::vector<int> pattern_objects_;
  std::vector<int> page_patterns_;
  DWORD subset_tag_counter_ = 0;

  // Fonts: the list (index = font number - 1), face -> alias, the measuring context with the font
  // selected last, its metrics and the current font's ascent, descent, line height and underline
  // position in points.
  std::vector<std::unique_ptr<CPdfFont>> fonts_;
  std::vector<std::pair<std::string, std::string>> aliases_;
  gdi::DC measure_dc_;
  gdi::Font measure_font_;
  int measure_index_ = -1;  // the font selected into the measuring context
  HGDIOBJ measure_replaced_ = nullptr;
  TEXTMETRICA measure_metrics_ = {};
  bool measure_outline_ = false;  // the selected font has outline metrics,
  int measure_underscore_ = 0;    // and this underscore position among them
  double font_ascent_ = 0, font_descent_ = 0, font_line_height_ = 0, font_underline_ = 0;
  // Set only while one segment of a run is drawn: the character stands upright in vertical text,
  // and the text matrix is 0 normal, 1 flipped vertically or 2 mirrored horizontally.
  int upright_ = 0;
  int text_matrix_mode_ = 0;
  // The outline: its items, the first and last top-level item (-1 none) and the root's count
  // (every item while the viewer options' OutlineItemsOpen is on, none while it is off).
  std::vector<PdfOutlineItem> outlines_;
  int outline_first_ = -1, outline_last_ = -1, outline_total_ = 0;
  // Links of the open page and the automatic-link switch with its style.
  std::vector<PdfLink> links_;
  int auto_links_ = 0;
  LinkStyle auto_link_style_;
  std::vector<DWORD> page_fonts_;  // (font << 16) | (variant & 0xFFFF)

  WORD fixed_level_ = 0, required_version_ = 0x0102, written_version_ = 0x0102;
  DWORD header_digits_ = 0;

  PdfViewerOptions viewer_;
  BYTE document_id_[16] = {};
  CPdfSecurity security_;

  PdfProgressCallback progress_ = nullptr;
  void* progress_context_ = nullptr;
  int progress_step_ = 0, progress_total_ = 0;

  // The open page.
  PageBox media_box_;
  RECT paper_ = {}, printable_ = {};
  WORD dpi_ = 72;
  PdfGraphicsState requested_, written_;
  std::vector<PdfGraphicsState> save_stack_;
  long path_start_ = -1;  // offset of the open path's first operator, -1 none

  bool fixed_clock_ = false;
  SYSTEMTIME clock_time_ = {};
  long clock_bias_ = 0;
};

// "+01'00'", "-05'00'": the suffix of a PDF date for a Windows bias in minutes (UTC = local + bias).
std::string FormatPdfZoneSuffix(long bias_minutes);
std::string FormatPdfDate(const SYSTEMTIME& local, long bias_minutes);
