// The page display: a child window that shows the pages of a job list, one page per sheet on the
// page's own paper, either the whole sheet fitted into the window or zoomed and scrolled. Pages
// are read and drawn through the job list's reader binding; drawing runs on a background redraw
// worker (one pass at a time, cancelled before anything it reads changes), so the window keeps
// answering while long pages are played. The user selects pages with mouse and keyboard and edits
// them (delete, undelete, insert blank pages); every edit is bracketed so that the owner can stop
// and restart the conversion that reads the same job files.
//
// Pages are addressed as a PageRef (job file and file page), as a global page index (the counted
// pages of all job files end to end) or as a sheet index, which equals the global page index.
#pragma once

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "base/gdi.h"
#include "classlib/window.h"
#include "common/workerthread.h"
#include "handler/printing/page_markers.h"
#include "handler/printing/print_source.h"
#include "jobfile/spool_file_list.h"
#include "window/info_ctrl.h"
#include "window/preview_host.h"

class CPageDisplayEx;
class CGlobalMem;
class CPrintRun;
struct QfTextCallbackRecord;

// How the text of pages is collected (RenderPage's text output).
struct PageTextOptions {
  int line_breaks = 1;  // 0: text on a new line follows without "\r\n"
};

// The background painter: one pass draws the working region into the window's DC; areas
// invalidated meanwhile are collected and drawn by exactly one further pass.
class CRedrawThread : public CThread {
 public:
  explicit CRedrawThread(CPageDisplayEx* owner);
  ~CRedrawThread() override;
  CRedrawThread(const CRedrawThread&) = delete;
  CRedrawThread& operator=(const CRedrawThread&) = delete;

  int DoWork() override;
  int OnThreadExit() override;

  // Window thread: takes the window's update region (validating it) and starts a pass, or keeps
  // it for the next pass while one runs.
  void QueueUpdateRegion();
  // Window thread, after the done message: starts the next pass when areas are pending (1).
  int StartPending();
  // After a pass was stopped: the pending area (and the pass's own) are invalidated again.
  void InvalidateLeftovers(int with_working);
  int IsIdle() const { return WaitForSingleObject(idle_.get(), 0) == WAIT_OBJECT_0; }
  void SetIdle() { SetEvent(idle_.get()); }
  // A non-client repaint asked for during a pass, done when it ends.
  int frame_repaint = 0;

 private:
  CPageDisplayEx* owner_;
  gdi::Region working_;
  gdi::Region pending_;
  int pending_state_ = NULLREGION;
  base::Handle idle_;
  CRITICAL_SECTION region_lock_;
};

// The selected pages of a display, its focus page and the anchor of Shift ranges.
class CPageSelection {
 public:
  explicit CPageSelection(CPageDisplayEx* owner) : owner_(owner) {}
  ~CPageSelection();

  void Add(const PageRef& page);
  void Clear(BOOL hide_frames);
  void Toggle(const PageRef& page);
  void SelectRange(int a, int b);
  void EnsureFocus(PageRef* page);
  BOOL IsSelected(const PageRef& page) const;
  void SetFocusPage(const PageRef& page) { focus = page; }
  void Click(const PageRef& page, BOOL ctrl, BOOL shift);
  void RightClick(const PageRef& page, BOOL ctrl, BOOL shift);
  // 1 when the key was handled.
  int OnKey(UINT key, BOOL ctrl, BOOL shift);
  void DrawFrames();
  void HideFrames();
  CPageMarkers& Markers() { return markers_; }

  PageRef focus;
  PageRef anchor;
  PageRefArray selected;

 private:
  void Changed();
  CPageDisplayEx* owner_;
  CPageMarkers markers_;
};

// It is also the page source of a print run (PrintSource): printing reads the same page mapping
// and draws pages through the same code as the screen.
class CPageDisplayEx : public CWnd, public CHostedPageDisplay, public PrintSource {
  CLASSLIB_DECLARE_RUNTIME(CPageDisplayEx)
  CLASSLIB_DECLARE_MESSAGE_MAP()

 public:
  // Style word bits.
  static constexpr DWORD kTakesFocus = 0x80000000;
  static constexpr DWORD kZoomAllowed = 0x40000000;
  static constexpr DWORD kMenuAllowed = 0x20000000;
  // Change flags of the notifications.
  enum ChangeFlag : DWORD {
    kChangeCopies = 1, kChangeSelection = 2, kChangeLayout = 3, kChangeLayoutSet = 4, kChangeSheetHeight = 16,
    kChangeBindingEdge = 32, kChangeRedrawDone = 64
  };
  // Change codes of the edit brackets.
  enum ChangeCode {
    kRename = 0, kDeletePages = 2000, kUndeletePages = 2001, kDeleteFiles = 2002, kUndeleteFiles = 2003,
    kUndeleteAll = 2004, kInsertBefore = 2010, kInsertAfter = 2011, kAddBookmarks = 3000
  };
  // Context-menu commands.
  enum MenuCommand {
    kCmdDelete = 2000, kCmdUndelete = 2001, kCmdDeleteFiles = 2002, kCmdUndeleteFiles = 2003, kCmdUndeleteAll = 2004,
    kCmdInsertBefore = 2010, kCmdInsertAfter = 2011, kCmdZoomFit = 2030, kCmdZoom100 = 2031, kCmdZoom200 = 2032,
    kCmdZoom400 = 2033, kCmdSelectAll = 2040, kCmdSelectNone = 2041
  };
  static constexpr WORD kZoomFitPage = 0xFFFF;

  CPageDisplayEx();
  ~CPageDisplayEx() override;

  // The registered messages of the display ("CPageDisplayEx_WM_BKREDRAWDONE", "..._PAGEDISPCHANGED").
  static UINT RedrawDoneMessage();
  static UINT ChangedMessage();

  // CHostedPageDisplay.
  BOOL Create(HWND parent, const RECT& rect, UINT id, DWORD style) override;
  BOOL OnKey(UINT key, UINT repeat, UINT flags) override;
  void CancelRedraw() override;
  void ResetLayoutState() override;
  HWND GetDisplayWindow() const override { return m_hWnd; }

  // Owner hooks.
  virtual void BuildContextMenu(HMENU menu, const PageRefArray& pages, const PageRef& focus,
                                const SpoolFileArray& files, const std::vector<int>& sheets);
  virtual void OnMenuCommand(HWND window, int x, int y, UINT command);
  virtual void OnAfterChange(int code, void* data);
  virtual void OnBeforeChange(int code, void* data);

  // Change notification.
  void AddNotifyWindow(HWND window, DWORD mask);
  void NotifyChange(DWORD flags);
  void BeginUpdate() { ++update_depth_; }
  void EndUpdate(BOOL apply);

  // Setters.
  void SetLayout(int layout);
  void SetCopies(int copies);
  void SetOrientationMode(int edge);
  void SetOrientation(int orientation);
  void SetPaper(short code, int width_um, int height_um);
  void SetPagesPortrait(int portrait);
  void SetPageFilter(int filter) override;
  void SetSpoolDocument(CSpoolFileList* list);
  void SetOwnerWindow(HWND owner) { owner_window_ = owner; }
  CSpoolFileList* GetSpoolDocument() const { return L(); }
  int GetPageFilter() const override { return filter_; }
  int GetPageCount() const { return page_count_; }
  WORD GetZoom() const { return zoom_; }
  DWORD GetStyleWord() const { return style_; }
  const std::string& GetDocumentTitle() const { return title_; }
  int GetOrientation() const { return orientation_; }
  int GetPagesPortrait() const { return pages_portrait_; }

  // The view-state stack: the members the mask names (0x1 layout with the slot rectangle, 0x40
  // zoom, 0x80 coloured text, 0x400 destination printer) are saved and put back; eight deep.
  enum : DWORD { kStateLayout = 0x1, kStateZoom = 0x40, kStateColoredText = 0x80, kStateDestination = 0x400 };
  void PushState(DWORD mask);
  void PopState();
  int GetStateDepth() const { return state_depth_; }
  void SetColoredText(int on) { colored_text_ = on; }
  int GetColoredText() const { return colored_text_; }
  void SetDestinationPrinter(const std::string& name) { destination_ = name; }
  const std::string& GetDestinationPrinter() const { return destination_; }

  // Texts for the owner's status bar: the current page's global index or -1.
  int GetStatusTexts(std::string* page_text, std::string* paper_text);
  std::string GetPaperText(const PageRef& page);
  std::string GetZoomText() const;

  // Page mapping (the print flag answers for printing; with one page per sheet only the empty
  // document differs).
  int ResolvePage(int index, int print, PageRef* page) const;
  int PageIndex(const PageRef& page, int print) const;
  int CountSheets(int print) const override;
  int GetSheetPages(int print, int sheet, std::vector<int>* pages) const override;
  int SheetOfPage(const PageRef& page, int print) const;
  int NeighbourPage(const PageRef& page, int direction, PageRef* out) const;
  int FileSheetRange(const CSpoolFile* file, int print, int* first, int* end) const;
  int GetCurrentFileIndex() const;
  int GetCurrentSheet() const;
  // The page of the current sheet (global index) or -1.
  int CurrentSheetPage() const;

  // Geometry.
  static RECT SheetSizeFromPaper(const int size_um[2], int orientation, HDC dc, int resolution);
  int GetPagePaper(int sheet, short* code, int size_um[2], int* orientation, int* portrait) const;
  void ComputeSheetRect(HDC dc, int flags, const RECT* given, RECT* sheet, RECT* inner, BOOL update_heights);
  void LayoutCurrentSheet(HDC dc);
  void RecalcScrollBars(int which);
  void OnScroll(UINT code, int position, BOOL vertical, BOOL snap);
  void SetZoom(int page, WORD percent, const POINT* anchor);
  void ScrollPageIntoView(int sheet, const POINT* anchor, BOOL centre);
  void GoToPage(int position, int filter);
  void EnsurePageVisible(const PageRef& page);
  POINT PointToAnchor(POINT client) const;
  RECT GetSheetRect() const;
  RECT GetSlotRect() const;
  int HitTestPage(POINT client, RECT* rect) const;

  // Drawing.
  void PaintSheet(HDC dc, HRGN clip);
  // What RenderPage draws into: the given DC, a monochrome bitmap, a bitmap like the DC, an
  // enhanced metafile (a file when named) or the text of the pages.
  enum RenderKind { kRenderScreen = 0, kRenderMonoBitmap = 1, kRenderBitmap = 2, kRenderMetafile = 3, kRenderText = 4 };
  // Draws the sheet. With `out` the made object is handed over (HBITMAP, HENHMETAFILE, or the
  // moveable HGLOBAL of the zero-ended text), else bitmaps and metafiles are put on the DC at the
  // sheet's place. 0 when the object could not be made (a named metafile says so in a box) or a
  // pass was stopped.
  int RenderPage(HDC dc, int sheet, HRGN clip, int kind = kRenderScreen, const char* file_name = nullptr,
                 const PageTextOptions* text_options = nullptr, HANDLE* out = nullptr);
  int DrawSheetOnScreen(HDC dc, const RECT& content, int sheet, HRGN clip);
  int DrawSlot(HDC dc, const RECT& slot, int index, HRGN clip);
  // One page into a rectangle, for the screen or a printer, as the options say; what the reader
  // answered (1 for a blank page), 0 when nothing was drawn.
  int DrawPage(HDC dc, const RECT& rect, int index, const PageDrawOptions& options) override;
  void DrawFocusFrame(HDC dc);
  void OnRedrawFinished();
  // The scale in per cent at which the current page was last drawn on the screen.
  double GetPageScale() const { return page_scale_; }
  // Whether a redraw pass is running now.
  BOOL IsRedrawing();
  // The redraw passes started since the window was made.
  int GetPassCount() const { return passes_; }
  // Nothing to draw: no pass runs or waits, and the window has no invalid area.
  BOOL IsSettled();

  // The print run's page source (with the page mapping, drawing and filter above).
  PrintViewSettings GetPrintSettings() const override;
  int GetPagePaper(int page, PagePaper* paper) const override;
  int PrepareJobFiles() override;
  void DumpEmbFaceNames(HDC dc) override;
  HWND GetRedrawWindow() const override { return m_hWnd; }

  // The PDF printer whose settings key (DestPrinters of that printer) applies to printing.
  void SetSourcePrinter(const std::string& name) { source_printer_ = name; }
  const std::string& GetSourcePrinter() const { return source_printer_; }
  // Reads the stored settings of the source printer for the destination printer and takes the
  // destination's copies (when asked), paper and orientation; 0 when the printer does not exist or
  // its settings cannot be read, with nothing changed.
  int ApplyPrinterSettings(const char* destination);
  // Prints sheets first to end - 1 on the destination printer as one print job (see CPrintRun);
  // kPrintDone, kPrintNotPrepared or kPrintNoJob. The run's progress window stays with the display.
  int PrintToPrinter(int show_progress, int count, const char* output_file, int first_sheet, int end_sheet,
                     int reserved);
  // The last print run, for its caller and tests; null before the first.
  const CPrintRun* GetLastPrintRun() const { return print_run_.get(); }
  int GetCopies() const { return copies_; }
  void SetCopiesFromPrinter(int on) { copies_from_printer_ = on; }
  int GetCollate() const { return collate_; }
  int GetReverse() const { return reverse_; }
  int GetBindingEdgeSetting() const { return binding_edge_; }
  short GetPaperCode() const { return paper_code_; }
  int GetEmbFontGraphics() const { return emb_font_graphics_; }
  int GetPathEscapes() const { return path_escapes_; }

  // Page edits.
  void RecountPages();
  void DeleteSelectedPages(const PageRefArray& pages);
  void UndeleteSelectedPages(const PageRefArray& pages);
  void DeleteSelectedFiles(const PageRefArray& pages);
  void UndeleteSelectedFiles(const PageRefArray& pages);
  void DeleteFilePages(int position, int filter);
  void UndeleteFilePages(int position, int filter);
  void UndeleteAll();
  void InsertPageBefore(const PageRef& page);
  void InsertPageAfter(const PageRef& page);
  int MoveFile(int from, int to, int filter);
  int SwapFiles(int a, int b, int filter);
  int SetJobName(int position, int filter, const char* name);

  // Context menu at a screen point (keyboard: -1, -1).
  void ShowContextMenu(POINT screen);
  void BuildMenu(HMENU menu);

  CPageSelection& Selection() { return selection_; }
  BOOL HasFocus() const { return has_focus_; }

  // Tests: called on the redraw worker before each record is played; its answer 0 stops the page.
  using RecordHook = int (*)(void* user);
  static void SetRecordHookForTests(RecordHook hook, void* user);

 protected:
  bool HandleCreate(Message& m);
  bool HandlePaint(Message& m);
  bool HandleNcPaint(Message& m);
  bool HandleEraseBkgnd(Message& m);
  bool HandleRedrawDone(Message& m);
  bool HandleSize(Message& m);
  bool HandleScroll(Message& m);
  bool HandleWheel(Message& m);
  bool HandleSysCommand(Message& m);
  bool HandleFocus(Message& m);
  bool HandleShowWindow(Message& m);
  bool HandleKeyDown(Message& m);
  bool HandleKeyUp(Message& m);
  bool HandleSysKeyDown(Message& m);
  bool HandleMouse(Message& m);
  bool HandleMouseMove(Message& m);
  bool HandleContextMenu(Message& m);
  bool HandleGetDlgCode(Message& m);
  bool HandleNothing(Message& m);
  bool HandleDestroy(Message& m);
  bool OnWndMsg(Message& m) override;

 public:
  // The page's tip: what a click, a double click and the menu do.
  INT_PTR OnToolHitTest(POINT point, TOOLINFOA* info) const override;

 private:
  friend class CRedrawThread;
  friend class CPageSelection;
  void Invalidate(BOOL erase = FALSE);
  void SetVScroll(int pos);
  void UpdateOrigins();
  int LinesOfSheet(int sheet) const;
  SIZE ZoomedSheetSize(int sheet) const;
  // Counted pages of a file under the filter, and the file page of a counted position.
  int FilePages(const CSpoolFile* file) const;
  static int CALLBACK WorkerRecordFilter(void* handle, const void* record, DWORD user);
  static int CALLBACK WindowRecordFilter(void* handle, const void* record, DWORD user);
  static int CALLBACK TextCollector(void* handle, const void* item, DWORD user);
  void CollectText(const QfTextCallbackRecord& run);
  // The text being collected by RenderPage (block set only while it runs).
  struct TextCollection {
    CGlobalMem* block = nullptr;
    const PageTextOptions* options = nullptr;
    int items = 0;
    int x = 0, y = 0, end_x = 0;
    char last = 0;
  };
  TextCollection text_;
  double page_scale_ = 100.0;
  void LeaveZoomWhenEmpty();

  int page_count_ = 0;
  RECT sheet_rect_ = {};
  RECT inner_rect_ = {};
  CPageSelection selection_;
  HWND owner_window_ = nullptr;
  DWORD style_ = 0;
  WORD zoom_ = 0;
  WORD zoom_target_ = kZoomFitPage;
  int pages_portrait_ = 1;
  short orientation_ = 1;
  short paper_code_ = 1;
  int paper_size_[2] = {215900, 279400};
  int displayed_height_ = 1;
  int full_height_ = 1;
  RECT slot_rect_ = {};
  std::string title_;
  int colored_text_ = 0, emb_font_graphics_ = 0, path_escapes_ = 1;
  int filter_ = 0;
  CRedrawThread* worker_ = nullptr;
  // The shown list; until one is attached an empty list of the display's own, made when first
  // asked for (it binds the reader library, which a window without pages does not need).
  CSpoolFileList* L() const;
  CSpoolFileList* list_ = nullptr;
  mutable CSpoolFileList* own_list_ = nullptr;
  // Scroll metrics: steps, client and sheet sizes in steps, sheet origin.
  int hstep_ = 0, vstep_ = 0, client_w_steps_ = 1, client_h_steps_ = 1, sheet_w_steps_ = 1, lines_per_sheet_ = 1;
  int origin_x_ = 0, origin_y_ = 0;
  int hpos_ = 0, vpos_ = 0;
  std::vector<HWND> notify_windows_;
  std::vector<DWORD> notify_masks_;
  int update_depth_ = 0;
  DWORD pending_changes_ = 0;
  BOOL has_focus_ = FALSE;
  CRITICAL_SECTION layout_lock_;
  int copies_ = 1;
  int copies_from_printer_ = 1;
  int collate_ = 1, reverse_ = 0;
  std::string source_printer_;
  std::unique_ptr<CPrintRun> print_run_;
  int binding_edge_ = 0;
  int reader_ref_ = 0;
  POINT menu_point_ = {0, 0};
  // The status texts as last computed while no pass ran (the reader is not used during a pass).
  int status_index_ = -1;
  std::string status_page_, status_paper_;
  mutable std::string tip_text_;
  int cancelling_ = 0;
  int passes_ = 0;
  std::string destination_;
  struct ViewState {
    DWORD mask = 0;
    RECT slot = {};
    WORD zoom = 0;
    int colored_text = 0;
    std::string destination;
  };
  ViewState states_[8];
  int state_depth_ = 0;
  CInfoCtrl scroll_tip_;
  void ShowScrollTip(int sheet);
};

// The groups of the page display's context menu, for the displays that build one.
void AddZoomGroup(CPageDisplayEx* display, HMENU menu, const PageRef& focus);
void AddEditGroup(CPageDisplayEx* display, HMENU menu, const PageRefArray& pages, const SpoolFileArray& files);
void AddInsertGroup(HMENU menu, const PageRefArray& pages);
void AddSelectGroup(CPageDisplayEx* display, HMENU menu);
// A separator unless the menu is empty or already ends with one.
void AddMenuSeparator(HMENU menu);
void AddMenuItem(HMENU menu, UINT id, UINT text);
