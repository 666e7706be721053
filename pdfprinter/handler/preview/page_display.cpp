// The page display's window, state, notifications, setters, page mapping, geometry, zoom and
// scrolling, and the texts it gives its owner. Drawing is in page_paint.cpp, input in
// page_input.cpp, edits in page_edits.cpp.
#include "handler/preview/page_display.h"

#include <commctrl.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

#include "base/gdi.h"
#include "common/globals.h"
#include "common/msgbox.h"
#include "common/papers.h"
#include "common/printer.h"
#include "common/spooler_queries.h"
#include "common/registry.h"
#include "handler/printing/print_run.h"
#include "preview_ids.h"
#include "qfx_ids.h"

// Shows the pages of a spool file list one sheet at a time in a child window, either fitted to the
// client area or zoomed under scroll bars. A page index counts through the files in list order and
// doubles as the sheet number, so scrolling, hit testing and status texts go through ResolvePage
// and PageIndex. vpos_ and hpos_ hold the scroll position, from which UpdateOrigins derives the
// drawing origin. Code that changes what a running pass depends on mostly calls CancelRedraw
// first, then recalculates, invalidates and notifies. Change flags gather in pending_changes_
// until no update is open and the worker is idle.
CLASSLIB_IMPLEMENT_RUNTIME(CPageDisplayEx, CWnd)

CLASSLIB_BEGIN_MESSAGE_MAP(CPageDisplayEx, CWnd)
  OnMessage(WM_CREATE, &CPageDisplayEx::HandleCreate),
  OnMessage(WM_PAINT, &CPageDisplayEx::HandlePaint),
  OnMessage(WM_NCPAINT, &CPageDisplayEx::HandleNcPaint),
  OnMessage(WM_ERASEBKGND, &CPageDisplayEx::HandleEraseBkgnd),
  OnMessage(WM_SIZE, &CPageDisplayEx::HandleSize),
  OnMessage(WM_HSCROLL, &CPageDisplayEx::HandleScroll),
  OnMessage(WM_VSCROLL, &CPageDisplayEx::HandleScroll),
  OnMessage(WM_MOUSEWHEEL, &CPageDisplayEx::HandleWheel),
  OnMessage(WM_SYSCOMMAND, &CPageDisplayEx::HandleSysCommand),
  OnMessage(WM_SETFOCUS, &CPageDisplayEx::HandleFocus),
  OnMessage(WM_KILLFOCUS, &CPageDisplayEx::HandleFocus),
  OnMessage(WM_SHOWWINDOW, &CPageDisplayEx::HandleShowWindow),
  OnMessage(WM_KEYDOWN, &CPageDisplayEx::HandleKeyDown),
  OnMessage(WM_KEYUP, &CPageDisplayEx::HandleKeyUp),
  OnMessage(WM_SYSKEYDOWN, &CPageDisplayEx::HandleSysKeyDown),
  OnMessage(WM_LBUTTONDOWN, &CPageDisplayEx::HandleMouse),
  OnMessage(WM_LBUTTONDBLCLK, &CPageDisplayEx::HandleMouse),
  OnMessage(WM_RBUTTONDOWN, &CPageDisplayEx::HandleMouse),
  OnMessage(WM_MOUSEMOVE, &CPageDisplayEx::HandleMouseMove),
  OnMessage(WM_CONTEXTMENU, &CPageDisplayEx::HandleContextMenu),
  OnMessage(WM_GETDLGCODE, &CPageDisplayEx::HandleGetDlgCode),
  OnMessage(WM_LBUTTONUP, &CPageDisplayEx::HandleNothing),
  OnMessage(WM_MOUSELEAVE, &CPageDisplayEx::HandleNothing),
  OnMessage(WM_DESTROY, &CPageDisplayEx::HandleDestroy),
CLASSLIB_END_MESSAGE_MAP()

namespace {

const char kClassName[] = "CPageDisplayEx";
// Both message ids are 0 until they are registered; a registration that fails leaves 0, so the
// next call tries again.
UINT g_redraw_done = 0;
UINT g_changed = 0;
bool g_class_registered = false;

std::string Text(UINT id, const char* a = "", const char* b = "") {
  char buffer[512] = {};
  LoadStringArgs(buffer, sizeof buffer, id, a, b);
  return buffer;
}

// Rounds up, so 10 pixels in steps of 4 need 3 steps; a divisor of zero or less gives 0 instead of
// a division fault.
int CeilDiv(int a, int b) { return b > 0 ? (a + b - 1) / b : 0; }

// A length of pixels at a resolution, in inches or millimetres, with at most 3 decimals.
std::string Decimal(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%.3f", value);
  std::string s = text;
  while (!s.empty() && s.back() == '0') s.pop_back();
  // Three decimals are printed each time, so the zero loop stops at the point at the latest:
  // 210.000 becomes "210." and here "210", with the zero of the whole part kept.
  if (!s.empty() && s.back() == '.') s.pop_back();
  return s;
}

}  // namespace

UINT CPageDisplayEx::RedrawDoneMessage() {
  if (!g_redraw_done) g_redraw_done = RegisterWindowMessageA("CPageDisplayEx_WM_BKREDRAWDONE");
  return g_redraw_done;
}

UINT CPageDisplayEx::ChangedMessage() {
  if (!g_changed) g_changed = RegisterWindowMessageA("CPageDisplayEx_WM_PAGEDISPCHANGED");
  return g_changed;
}

// Starts with the default built-in paper, if there is one, and registers the window class with the
// first object. A class that already exists counts as registered. Both message ids are fetched
// here too, before Create can make a worker.
CPageDisplayEx::CPageDisplayEx() : selection_(this) {
  InitializeCriticalSection(&layout_lock_);
  const PaperEntry* paper = BuiltinPapers().GetDefault();
  if (paper) {
    paper_code_ = static_cast<short>(paper->id);
    paper_size_[0] = static_cast<int>(paper->width);
    paper_size_[1] = static_cast<int>(paper->height);
  }
  title_ = Text(IDS_PV_UNTITLED);
  if (!g_class_registered) {
    WNDCLASSA wc = {};
    wc.style = CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = ::DefWindowProcA;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.hbrBackground = CreateSolidBrush(GetSysColor(COLOR_BTNFACE));  // kept for the process's life
    wc.lpszClassName = kClassName;
    g_class_registered = RegisterClassA(&wc) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
    RedrawDoneMessage();
    ChangedMessage();
  }
}

// The order matters: the pass is cancelled and the worker deleted before the window and the list
// go away. worker_ is cleared because DestroyWindow runs HandleDestroy, and NotifyChange tests
// that pointer. The lock goes last. Only own_list_ is deleted; a list given to SetSpoolDocument
// stays with its owner.
CPageDisplayEx::~CPageDisplayEx() {
  CancelRedraw();
  delete worker_;
  worker_ = nullptr;
  if (m_hWnd) DestroyWindow();
  delete own_list_;
  // reader_ref_ is 1 only after an acquire that succeeded, so acquire and release stay paired even
  // when Create runs more than once.
  if (reader_ref_) ReleaseQfReader();
  DeleteCriticalSection(&layout_lock_);
}

// May be called again: the old window is destroyed first, while the worker and the reader
// reference are kept. The style argument holds this class's own flags, not window styles; those
// are built separately from it.
BOOL CPageDisplayEx::Create(HWND parent, const RECT& rect, UINT id, DWORD style) {
  if (m_hWnd) DestroyWindow();
  // This compatibility bit takes the menu away, and with it the tool tips, because OnToolHitTest
  // tests the same flag.
  if (CommonGlobals.Compatibility & 0x800) style &= ~kMenuAllowed;
  style_ = style;
  DWORD window_style = WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_HSCROLL;
  if (style & kTakesFocus) window_style |= WS_TABSTOP;
  // The reader library is bound while the window can show pages.
  if (!reader_ref_) reader_ref_ = AcquireQfReader() > 0 ? 1 : 0;
  if (!CreateEx(0, kClassName, "", window_style, rect, parent, id)) return FALSE;
  // Allocation may fail and leave worker_ null, which is why NotifyChange tests the pointer before
  // asking whether it runs.
  if (!worker_) worker_ = new (std::nothrow) CRedrawThread(this);
  RecountPages();
  return TRUE;
}

bool CPageDisplayEx::HandleCreate(Message& m) {
  m.result = Default();
  EnableToolTips(TRUE);
  return true;
}

bool CPageDisplayEx::HandleDestroy(Message& m) {
  CancelRedraw();
  selection_.Markers().RemoveAll();
  m.result = Default();
  return true;
}

bool CPageDisplayEx::HandleNothing(Message& m) {
  m.result = 0;
  return true;
}

bool CPageDisplayEx::HandleGetDlgCode(Message& m) {
  // Inside a dialog this brings arrow keys and characters to the window instead of the dialog's
  // navigation. Tab is not asked for, so it still moves the focus.
  m.result = DLGC_WANTARROWS | DLGC_WANTCHARS;
  return true;
}

bool CPageDisplayEx::HandleShowWindow(Message& m) {
  m.result = Default();
  if (m.wparam) RecountPages();
  return true;
}

// Minimizing is skipped because there is no useful client area to lay out; any other size change
// recalculates both bars, which is what 3 stands for.
bool CPageDisplayEx::HandleSize(Message& m) {
  m.result = Default();
  if (m.wparam != SIZE_MINIMIZED) {
    CancelRedraw();
    RecalcScrollBars(3);
    Invalidate(FALSE);
  }
  return true;
}

bool CPageDisplayEx::OnWndMsg(Message& m) {
  // The id is only known at run time, so it is tested here and not in the message map. The second
  // test keeps a failed registration, id 0, from matching WM_NULL.
  if (m.message == RedrawDoneMessage() && m.message) return HandleRedrawDone(m);
  return CWnd::OnWndMsg(m);
}

void CPageDisplayEx::Invalidate(BOOL erase) {
  if (m_hWnd) InvalidateRect(m_hWnd, nullptr, erase);
}

void CPageDisplayEx::ResetLayoutState() {
  // The display options this window never changes keep their fixed values; nothing to show.
}

// ---- change notification ----

void CPageDisplayEx::AddNotifyWindow(HWND window, DWORD mask) {
  try {
    notify_windows_.push_back(window);
    notify_masks_.push_back(mask);
  } catch (...) {
    // The two vectors are parallel and NotifyChange reads both with one index. If the second
    // push_back throws, the first vector is one longer and must lose its last entry to stay
    // aligned.
    if (notify_windows_.size() > notify_masks_.size()) notify_windows_.pop_back();
    MsgBoxInternalError("CPageDisplayEx::AddNotifyWindow failed");
  }
}

// Adds the flags in every case but sends only when no update is open and the worker is not
// running. Held flags stay in pending_changes_ and go out with the next call that gets through, so
// nothing is lost by calling this early.
void CPageDisplayEx::NotifyChange(DWORD flags) {
  pending_changes_ |= flags;
  if (update_depth_ > 0 || (worker_ && worker_->IsRunning())) return;
  const UINT message = ChangedMessage();
  if (!message) return;
  // Raising the depth while sending makes a NotifyChange from inside a receiver only collect its
  // flags instead of sending recursively. The pending set is cleared before the loop, so flags
  // raised meanwhile survive for the next send.
  ++update_depth_;
  const DWORD pending = pending_changes_;
  pending_changes_ = 0;
  for (std::size_t i = 0; i < notify_windows_.size(); ++i) {
    HWND w = notify_windows_[i];
    // The mask only decides whether a window is told; the message carries the whole pending set,
    // including bits outside that mask. Hidden and destroyed windows are passed over.
    if ((notify_masks_[i] & pending) && ::IsWindow(w) && IsWindowVisible(w)) ::SendMessageA(w, message, pending, 0);
  }
  --update_depth_;
}

// Only the outermost EndUpdate sends, and only if something is pending; NotifyChange(0) adds no
// flag of its own. With apply FALSE the flags are not dropped but wait for a later notification.
void CPageDisplayEx::EndUpdate(BOOL apply) {
  if (update_depth_ > 0) --update_depth_;
  if (update_depth_ == 0 && pending_changes_ && apply) NotifyChange(0);
}

// ---- setters ----

void CPageDisplayEx::SetLayout(int) {
  CancelRedraw();
  // Keeps the reader's place over the recount: the focus page is remembered, or else the page on
  // the current sheet, and scrolled back into view if its sheet is no longer the current one.
  PageRef keep = selection_.focus;
  if (!keep.file) ResolvePage(CurrentSheetPage(), 0, &keep);
  RecountPages();
  if (keep.file) EnsurePageVisible(keep);
  Invalidate();
  NotifyChange(kChangeLayoutSet);
}

void CPageDisplayEx::SetCopies(int copies) {
  copies_ = copies;
  Invalidate();
  NotifyChange(kChangeCopies);
}

void CPageDisplayEx::SetOrientationMode(int edge) {
  CancelRedraw();
  binding_edge_ = edge;
  Invalidate();
  NotifyChange(kChangeBindingEdge);
}

void CPageDisplayEx::SetOrientation(int orientation) {
  CancelRedraw();
  orientation_ = static_cast<short>(orientation);
  Invalidate();
}

// Sizes are in micrometres, so A4 is 210000 by 297000. No notification is sent from here;
// ComputeSheetRect reports a changed sheet height when the next layout finds one.
void CPageDisplayEx::SetPaper(short code, int width_um, int height_um) {
  CancelRedraw();
  paper_code_ = code;
  paper_size_[0] = width_um;
  paper_size_[1] = height_um;
  Invalidate();
}

void CPageDisplayEx::SetPagesPortrait(int portrait) {
  CancelRedraw();
  pages_portrait_ = portrait;
  Invalidate();
}

void CPageDisplayEx::SetPageFilter(int filter) {
  filter_ = filter ? 1 : 0;
  RecountPages();
}

// Gives the list set by SetSpoolDocument or, without one, an empty list of its own that is made on
// first use. The result is null only if that allocation fails.
CSpoolFileList* CPageDisplayEx::L() const {
  if (list_) return list_;
  if (!own_list_) own_list_ = new (std::nothrow) CSpoolFileList();
  return own_list_;
}

// The list is borrowed and must outlive its use here. Passing null returns the display to its own
// list.
void CPageDisplayEx::SetSpoolDocument(CSpoolFileList* list) {
  list_ = list;
  RecountPages();
}

// ---- the print run's page source ----

PrintViewSettings CPageDisplayEx::GetPrintSettings() const {
  PrintViewSettings v;
  v.source_printer = source_printer_;
  v.destination_printer = destination_;
  v.document_title = title_;
  v.copies = copies_;
  v.collate = collate_;
  v.reverse = reverse_;
  v.binding_edge = binding_edge_;
  v.sheet_orientation = orientation_;
  v.sheet_paper = paper_code_;
  v.pages_portrait = pages_portrait_;
  v.colored_text = colored_text_;
  v.emb_font_graphics = emb_font_graphics_;
  return v;
}

// Leaves paper_size in pixels at the file's resolution, while the overload that takes a sheet
// converts to micrometres. Returns 0, with paper untouched, when the index names no page.
int CPageDisplayEx::GetPagePaper(int index, PagePaper* paper) const {
  PageRef page;
  if (!ResolvePage(index, 1, &page)) return 0;
  // The file's own page numbers, whatever the filter.
  page.file->GetPaperSize(page.page, 1, &paper->paper_code, paper->paper_size);
  paper->orientation = page.file->GetOrientation(page.page, 1) == 1 ? DMORIENT_PORTRAIT : DMORIENT_LANDSCAPE;
  return 1;
}

int CPageDisplayEx::PrepareJobFiles() { return L() && L()->ParseObjects(); }

void CPageDisplayEx::DumpEmbFaceNames(HDC dc) {
  if (L()) L()->DumpEmbFaceNames(dc);
}

int CPageDisplayEx::PrintToPrinter(int show_progress, int count, const char* output_file, int first_sheet,
                                   int end_sheet, int reserved) {
  // The print run is made on the first call and kept for later ones.
  if (!print_run_) print_run_.reset(new (std::nothrow) CPrintRun(this));
  if (!print_run_) {
    MsgBoxInternalError("could not allocate a CPrinter");
    return kPrintNoJob;
  }
  return print_run_->PrintToPrinter(show_progress, count, output_file, first_sheet, end_sheet, reserved);
}

// Every check that can fail comes before the first member is changed, so a return of 0 leaves the
// display as it was.
int CPageDisplayEx::ApplyPrinterSettings(const char* destination) {
  if (!destination || !PrinterExists(destination)) return 0;
  CPrinterAppKey key(source_printer_.c_str(), destination, 0);
  if (!key.GetKey()) return 0;
  CPrinter printer(destination, 0, key.GetDevmode(), nullptr);
  if (!printer.GetDevMode()) return 0;
  CancelRedraw();
  colored_text_ = static_cast<int>(key.GetDword("ColoredText", 0));
  emb_font_graphics_ = static_cast<int>(key.GetDword("EmbFontGraphics", 0));
  reverse_ = static_cast<int>(key.GetDword("Reverse", 0));
  collate_ = static_cast<int>(key.GetDword("Collate", 1));
  path_escapes_ = static_cast<int>(key.GetDword("PathEscapes", 0));
  if (copies_from_printer_) copies_ = printer.GetCopies();
  short code = 0;
  SIZE device = {}, micrometres = {};
  printer.GetPaperInfo(&code, &device, &micrometres);
  // A paper without a code still counts if it has a width. When both are 0 the driver gave nothing
  // usable and the former paper stays.
  if (code || micrometres.cx) {
    paper_code_ = code;
    paper_size_[0] = micrometres.cx;
    paper_size_[1] = micrometres.cy;
  }
  destination_ = destination;
  // 1 portrait, 2 landscape, 3 as the pages are; anything else leaves the sheet as it is.
  switch (key.GetDword("Orientation", 3)) {
    case 1: orientation_ = 1; break;
    case 2: orientation_ = 2; break;
    case 3: orientation_ = pages_portrait_ ? 1 : 2; break;
    default: break;
  }
  Invalidate();
  return 1;
}

// ---- view states ----

void CPageDisplayEx::PushState(DWORD mask) {
  // The stack holds eight states and a further push saves nothing, so nesting must stay within
  // eight for pushes and pops to pair up. All values are saved whatever the mask; PopState uses
  // the mask to choose which to put back.
  if (state_depth_ >= 8) return;
  ViewState& s = states_[state_depth_++];
  s.mask = mask;
  s.slot = GetSlotRect();
  s.zoom = zoom_;
  s.colored_text = colored_text_;
  s.destination = destination_;
}

void CPageDisplayEx::PopState() {
  if (state_depth_ <= 0) return;
  const ViewState s = states_[--state_depth_];
  // The bracket merges the notification from SetLayout with any other into one, sent by EndUpdate.
  // The slot is put back after SetLayout, which lays the pages out anew.
  BeginUpdate();
  if (s.mask & kStateLayout) {
    SetLayout(0);
    EnterCriticalSection(&layout_lock_);
    slot_rect_ = s.slot;
    LeaveCriticalSection(&layout_lock_);
  }
  if (s.mask & kStateZoom) zoom_ = s.zoom;
  if (s.mask & kStateColoredText) colored_text_ = s.colored_text;
  if (s.mask & kStateDestination) destination_ = s.destination;
  EndUpdate(TRUE);
}

// ---- page mapping ----

int CPageDisplayEx::FilePages(const CSpoolFile* file) const {
  // With the filter at 0 a deleted file counts no pages, so its pages drop out of the numbering
  // and later files move up.
  if (!filter_ && file->IsFileDeleted()) return 0;
  return file->GetNumPages(filter_);
}

// Walks the files, adding up their page counts until the index falls inside one. With files of 3
// and 5 pages, index 4 passes the first file and becomes index 1 within the second, which that
// file then maps to its own page number. On failure the result is an empty PageRef, so callers may
// test page.file.
int CPageDisplayEx::ResolvePage(int index, int, PageRef* page) const {
  *page = PageRef{};
  if (index < 0) return 0;
  int sum = 0;
  for (int i = 0; i < L()->GetSize(); ++i) {
    CSpoolFile* file = L()->GetFile(i);
    const int n = FilePages(file);
    if (index < sum + n) {
      const int file_page = file->PageIndexToFilePage(index - sum, filter_);
      if (file_page < 0) return 0;
      page->file = file;
      page->page = file_page;
      return 1;
    }
    sum += n;
  }
  return 0;
}

// The reverse of ResolvePage: pages of the files before it plus its position within its own file.
// Gives -1 for a page the filter hides or whose file is not in the list.
int CPageDisplayEx::PageIndex(const PageRef& page, int) const {
  if (!page.file || page.page < 0) return -1;
  int sum = 0;
  for (int i = 0; i < L()->GetSize(); ++i) {
    CSpoolFile* file = L()->GetFile(i);
    if (file == page.file) {
      const int position = file->FilePageToPageIndex(page.page, filter_);
      return position < 0 ? -1 : sum + position;
    }
    sum += FilePages(file);
  }
  return -1;
}

// An empty document still has one blank sheet on screen but none on paper.
int CPageDisplayEx::CountSheets(int print) const {
  if (page_count_ == 0) return print ? 0 : 1;
  return page_count_;
}

int CPageDisplayEx::GetSheetPages(int, int sheet, std::vector<int>* pages) const {
  pages->clear();
  if (sheet < 0) return 0;
  if (page_count_ == 0) {
    pages->push_back(0);
  } else if (sheet < page_count_) {
    pages->push_back(sheet);
  }
  return static_cast<int>(pages->size());
}

int CPageDisplayEx::SheetOfPage(const PageRef& page, int print) const {
  const int index = PageIndex(page, print);
  return index >= 0 && index < CountSheets(print) ? index : -1;
}

// Direction 3 is the previous page and 4 the next. There is no wrap at either end; any other
// direction gives 0 and an empty page.
int CPageDisplayEx::NeighbourPage(const PageRef& page, int direction, PageRef* out) const {
  *out = PageRef{};
  const int index = PageIndex(page, 0);
  if (index < 0) return 0;
  if (direction == 3 && index > 0) return ResolvePage(index - 1, 0, out);
  if (direction == 4 && index + 1 < page_count_) return ResolvePage(index + 1, 0, out);
  return 0;
}

// The range is half open: first belongs to the file, end does not. A file without pages gives
// first equal to end, which callers must check. When 0 is returned, the outputs are not written.
int CPageDisplayEx::FileSheetRange(const CSpoolFile* file, int, int* first, int* end) const {
  int sum = 0;
  for (int i = 0; i < L()->GetSize(); ++i) {
    CSpoolFile* f = L()->GetFile(i);
    if (!filter_ && f->IsFileDeleted()) continue;
    const int n = FilePages(f);
    if (f == file) {
      *first = sum;
      *end = sum + n;
      return 1;
    }
    sum += n;
  }
  return 0;
}

// Fitted, vpos_ is the sheet number itself; zoomed, it counts scroll lines, with the same number
// for each sheet. At 20 lines a sheet, vpos_ 45 is on sheet 2, counted from 0. The clamp covers a
// position left over from a longer document.
int CPageDisplayEx::GetCurrentSheet() const {
  int sheet = vpos_;
  if (zoom_) sheet = lines_per_sheet_ > 0 ? vpos_ / lines_per_sheet_ : 0;
  const int sheets = CountSheets(0);
  if (sheet >= sheets) sheet = sheets - 1;
  return sheet < 0 ? 0 : sheet;
}

int CPageDisplayEx::CurrentSheetPage() const {
  if (page_count_ == 0) return -1;
  const int sheet = GetCurrentSheet();
  return sheet < page_count_ ? sheet : -1;
}

// Prefers the file of the focus page when that page is the one on the current sheet, then the file
// of the sheet's page. Only if neither gives a file in the list are the sheet ranges searched. The
// result is a list index, or -1.
int CPageDisplayEx::GetCurrentFileIndex() const {
  PageRef page;
  const int current = CurrentSheetPage();
  if (selection_.focus.file && PageIndex(selection_.focus, 0) == current) {
    page = selection_.focus;
  } else if (current >= 0) {
    ResolvePage(current, 0, &page);
  }
  if (page.file) {
    for (int i = 0; i < L()->GetSize(); ++i)
      if (L()->GetFile(i) == page.file) return i;
  }
  const int sheet = GetCurrentSheet();
  for (int i = 0; i < L()->GetSize(); ++i) {
    int first = 0, end = 0;
    if (FileSheetRange(L()->GetFile(i), 0, &first, &end) && sheet >= first && sheet < end) return i;
  }
  return -1;
}

// ---- geometry ----

RECT CPageDisplayEx::SheetSizeFromPaper(const int size_um[2], int orientation, HDC dc, int resolution) {
  // A resolution of 0 means the device context's own. There are 25400 micrometres to the inch, so
  // A4 at 96 dpi comes to 794 by 1123 pixels.
  int rx = resolution, ry = resolution;
  if (!resolution) {
    rx = GetDeviceCaps(dc, LOGPIXELSX);
    ry = GetDeviceCaps(dc, LOGPIXELSY);
  }
  const int w = MulDiv(size_um[0], rx, 25400);
  const int h = MulDiv(size_um[1], ry, 25400);
  // The orientation alone decides which side is the width; the order in which the paper stores its
  // sides has no effect.
  if (orientation == 1) return RECT{0, 0, std::min(w, h), std::max(w, h)};
  return RECT{0, 0, std::max(w, h), std::min(w, h)};
}

// Tells the paper of one page in micrometres. A negative sheet returns 1 without writing anything,
// so callers must fill the outputs beforehand with the values they want to fall back on.
int CPageDisplayEx::GetPagePaper(int sheet, short* code, int size_um[2], int* orientation, int* portrait) const {
  if (!QfReader() || page_count_ == 0) return 0;
  if (sheet < 0) return 1;
  PageRef page;
  if (!ResolvePage(sheet, 0, &page)) return 0;
  short c = 0;
  int pixels[2] = {0, 0};
  page.file->GetPaperSize(page.page, 1, &c, pixels);
  const int o = page.file->GetOrientation(page.page, 1);
  int um[2] = {0, 0};
  // Codes from 256 up are user-defined, so their meaning depends on the driver and they are not
  // looked up among the built-in papers.
  if (c > 0 && c < 256) {
    if (const PaperEntry* entry = BuiltinPapers().FindById(static_cast<WORD>(c))) {
      um[0] = static_cast<int>(entry->width);
      um[1] = static_cast<int>(entry->height);
    }
  }
  // Without a known paper the size comes from the page's pixels: 2480 pixels at 300 dpi give
  // 209973 micrometres.
  if (!um[0] || !um[1]) {
    const int dpi = page.file->GetResolution();
    if (dpi > 0) {
      um[0] = MulDiv(pixels[0], 25400, dpi);
      um[1] = MulDiv(pixels[1], 25400, dpi);
    }
  }
  // The outputs are written only past this point, so a failure leaves the caller's defaults whole.
  if (!um[0] || !um[1]) return 0;
  *code = c;
  size_um[0] = um[0];
  size_um[1] = um[1];
  *orientation = o;
  *portrait = o == 1 ? 1 : 0;
  return 1;
}

// Places the sheet in one of two ways: zoomed, it is scaled from its top left corner and the
// caller adds the scroll origin; fitted, it is centred in the client area. The paper comes from
// the members unless a rectangle is given.
void CPageDisplayEx::ComputeSheetRect(HDC dc, int flags, const RECT* given, RECT* sheet, RECT* inner,
                                      BOOL update_heights) {
  const RECT full = given ? *given : SheetSizeFromPaper(paper_size_, orientation_, dc, 0);
  const int fw = full.right - full.left, fh = full.bottom - full.top;
  RECT placed = full;
  if (zoom_) {
    placed = RECT{full.left, full.top, full.left + MulDiv(fw, zoom_, 100), full.top + MulDiv(fh, zoom_, 100)};
  } else if (m_hWnd) {
    RECT client = GetClientRect();
    if (flags == 0 && (GetStyle() & WS_CHILD)) InflateRect(&client, -4, -4);
    const int cw = std::max(0L, client.right - client.left), ch = std::max(0L, client.bottom - client.top);
    // Tries the full width first and falls back to the full height if the sheet gets too tall. In
    // an area of 800 by 600, a 794 by 1123 sheet would be 1131 high, so it becomes 424 by 600 with
    // its left edge at 188.
    int w = cw, h = fw > 0 ? MulDiv(cw, fh, fw) : ch;
    if (h > ch) {
      h = ch;
      w = fh > 0 ? MulDiv(ch, fw, fh) : cw;
    }
    placed.left = client.left + (cw - w) / 2;
    placed.top = client.top + (ch - h) / 2;
    placed.right = placed.left + w;
    placed.bottom = placed.top + h;
  }
  *sheet = placed;
  if (inner) {
    *inner = placed;
    if (flags == 0 && fw > 0) {
      // The margin is an eighth of an inch on the full-size sheet, shrunk or enlarged with it: 12
      // pixels at 96 dpi, 6 when the sheet is shown at half size.
      const int pw = placed.right - placed.left;
      InflateRect(inner, -MulDiv(GetDeviceCaps(dc, LOGPIXELSX) / 8, pw, fw),
                  -MulDiv(GetDeviceCaps(dc, LOGPIXELSY) / 8, pw, fw));
    }
  }
  // GetZoomText and SetZoom work from these two heights. The notification goes out only on a real
  // change, so repeated layouts of the same size stay quiet.
  if (update_heights) {
    const int shown = placed.bottom - placed.top;
    if (shown != displayed_height_ || fh != full_height_) {
      displayed_height_ = shown;
      full_height_ = fh;
      NotifyChange(kChangeSheetHeight);
    }
  }
}

void CPageDisplayEx::LayoutCurrentSheet(HDC dc) {
  const short code = paper_code_;
  const int size[2] = {paper_size_[0], paper_size_[1]};
  const short orientation = orientation_;
  int portrait = pages_portrait_, o = orientation_;
  // ComputeSheetRect reads the paper from the members, so the current page's paper is put there
  // for the call and the sheet's own settings are restored at the end. A return between the two
  // would leave the page's paper behind as the sheet's.
  GetPagePaper(GetCurrentSheet(), &paper_code_, paper_size_, &o, &portrait);
  orientation_ = static_cast<short>(o);
  RECT sheet, inner;
  ComputeSheetRect(dc, 0, nullptr, &sheet, &inner, TRUE);
  if (zoom_) {
    OffsetRect(&sheet, origin_x_, origin_y_);
    OffsetRect(&inner, origin_x_, origin_y_);
  }
  sheet_rect_ = sheet;
  inner_rect_ = inner;
  paper_code_ = code;
  paper_size_[0] = size[0];
  paper_size_[1] = size[1];
  orientation_ = orientation;
}

SIZE CPageDisplayEx::ZoomedSheetSize(int sheet) const {
  short code = paper_code_;
  int size[2] = {paper_size_[0], paper_size_[1]};
  int o = orientation_, portrait = pages_portrait_;
  GetPagePaper(sheet, &code, size, &o, &portrait);
  gdi::WindowDC dc_owner(m_hWnd);
  HDC dc = dc_owner.get();
  const RECT r = SheetSizeFromPaper(size, o, dc, 0);
  return SIZE{MulDiv(r.right, zoom_, 100), MulDiv(r.bottom, zoom_, 100)};
}

// Counts the scroll lines a sheet needs, rounded up so that its last partial line can be reached;
// without a step, as when fitted, it is 1.
int CPageDisplayEx::LinesOfSheet(int sheet) const {
  return vstep_ > 0 ? CeilDiv(ZoomedSheetSize(sheet).cy, vstep_) : 1;
}

// Turns the scroll position into the pixel position of the sheet's corner. A side shorter than the
// client area is centred and gives a positive origin, which OnScroll uses to recognise a small
// sheet; a longer one is shifted by whole steps.
void CPageDisplayEx::UpdateOrigins() {
  if (!zoom_) {
    origin_x_ = origin_y_ = 0;
    return;
  }
  const RECT client = GetClientRect();
  const SIZE z = ZoomedSheetSize(GetCurrentSheet());
  origin_x_ = z.cx < client.right ? (client.right - z.cx) / 2 : -hpos_ * hstep_;
  const int first = GetCurrentSheet() * lines_per_sheet_;
  origin_y_ = z.cy < client.bottom ? (client.bottom - z.cy) / 2 : (first - vpos_) * vstep_;
}

// Works out ranges, pages and step counts for both bars and applies those asked for: 0 horizontal,
// 1 vertical, 3 both. The positions are clamped whichever bar is asked for. Redrawing is off
// meanwhile, and the full invalidation at the end makes up for it.
void CPageDisplayEx::RecalcScrollBars(int which) {
  if (!m_hWnd) return;
  ::SendMessageA(m_hWnd, WM_SETREDRAW, FALSE, 0);
  const RECT client = GetClientRect();
  const int sheets = CountSheets(0);
  SCROLLINFO h = {};
  h.cbSize = sizeof h;
  h.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
  SCROLLINFO v = {};
  v.cbSize = sizeof v;
  v.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
  if (zoom_) {
    gdi::WindowDC dc_owner(m_hWnd);
    HDC dc = dc_owner.get();
    // One step is 40/254 inch, or 4 mm: 15 pixels at 96 dpi. The lower bound of 1 keeps the
    // divisions below valid.
    const int step = std::max(1, GetDeviceCaps(dc, LOGPIXELSX) * 40 / 254);
    hstep_ = vstep_ = step;
    const SIZE z = ZoomedSheetSize(GetCurrentSheet());
    client_w_steps_ = std::max(1, static_cast<int>(client.right) / step);
    sheet_w_steps_ = CeilDiv(z.cx, step);
    h.nMin = 0;
    h.nMax = z.cx / step - 1;
    h.nPage = static_cast<UINT>(client_w_steps_);
    client_h_steps_ = std::max(1, static_cast<int>(client.bottom) / step);
    int lines = 1;
    // Every sheet gets as many lines as the tallest one needs, and at least a client height, so
    // that dividing vpos_ by lines_per_sheet_ finds the sheet even when page sizes differ.
    for (int s = 0; s < sheets; ++s) lines = std::max(lines, LinesOfSheet(s));
    lines_per_sheet_ = std::max(lines, client_h_steps_);
    v.nMin = 0;
    v.nMax = sheets * lines_per_sheet_ - 1;
    v.nPage = static_cast<UINT>(client_h_steps_);
  } else {
    hstep_ = vstep_ = 0;
    client_w_steps_ = client_h_steps_ = sheet_w_steps_ = lines_per_sheet_ = 1;
    h.nMin = h.nMax = 0;
    h.nPage = 1;
    hpos_ = 0;
    v.nMin = 0;
    v.nMax = sheets - 1;
    v.nPage = 1;
  }
  // The last position that still fills the view is nMax - nPage + 1: for 3 sheets of 20 lines and
  // a view of 10, it is 59 - 10 + 1 = 50. A position past it, say after pages were removed, is
  // pulled back.
  if (vpos_ > v.nMax - static_cast<int>(v.nPage) + 1) vpos_ = std::max(0, v.nMax - static_cast<int>(v.nPage) + 1);
  if (hpos_ > h.nMax - static_cast<int>(h.nPage) + 1) hpos_ = std::max(0, h.nMax - static_cast<int>(h.nPage) + 1);
  h.nPos = hpos_;
  v.nPos = vpos_;
  auto apply = [this](int bar, SCROLLINFO& info) {
    // A bar whose whole range fits on one page is emptied and hidden. Showing or hiding a bar
    // changes the client area, so HandleSize can run from within these calls.
    if (info.nMax <= info.nMin || info.nMax - info.nMin + 1 <= static_cast<int>(info.nPage)) {
      SCROLLINFO none = {sizeof none, SIF_RANGE | SIF_POS | SIF_PAGE, 0, 0, 0, 0, 0};
      SetScrollInfo(m_hWnd, bar, &none, TRUE);
      ShowScrollBar(m_hWnd, bar, FALSE);
    } else {
      ShowScrollBar(m_hWnd, bar, TRUE);
      SetScrollInfo(m_hWnd, bar, &info, TRUE);
    }
  };
  if (which == 0 || which == 3) apply(SB_HORZ, h);
  if (which == 1 || which == 3) apply(SB_VERT, v);
  UpdateOrigins();
  NotifyChange(kChangeLayout);
  ::SendMessageA(m_hWnd, WM_SETREDRAW, TRUE, 0);
  Invalidate(FALSE);
}

void CPageDisplayEx::ShowScrollTip(int sheet) {
  POINT cursor = {};
  GetCursorPos(&cursor);
  RECT window = GetWindowRect();
  const int x = window.right - GetSystemMetrics(SM_CXVSCROLL);
  // The tip window is made on the first drag, beside the vertical bar at the cursor's height, and
  // reused after that. The job name is added only when the list has more than one file.
  if (!scroll_tip_.m_hWnd && !scroll_tip_.Create(x, cursor.y, CInfoCtrl::kRightAtAnchor)) return;
  std::string text = Text(IDS_STATUS_PAGE_OF, std::to_string(sheet + 1).c_str(), std::to_string(CountSheets(0)).c_str());
  PageRef page;
  if (L()->GetFileCount(filter_) > 1 && ResolvePage(sheet, 0, &page))
    text += "\r\n" + Text(IDS_PV_SCROLL_JOB, page.file->GetJobName());
  scroll_tip_.SetText(text.c_str());
}

void CPageDisplayEx::SetVScroll(int pos) {
  vpos_ = pos;
  SetScrollPos(m_hWnd, SB_VERT, pos, TRUE);
}

void CPageDisplayEx::OnScroll(UINT code, int position, BOOL vertical, BOOL snap) {
  if (code > SB_ENDSCROLL || !m_hWnd) return;
  SCROLLINFO info = {};
  info.cbSize = sizeof info;
  info.fMask = SIF_ALL;
  GetScrollInfo(m_hWnd, vertical ? SB_VERT : SB_HORZ, &info);
  // Dragging the thumb only updates the tip; the view moves when the thumb is released and
  // SB_THUMBPOSITION arrives.
  if (code == SB_THUMBTRACK) {
    if (vertical && info.nMax > info.nMin) {
      const int track = info.nTrackPos;
      ShowScrollTip(zoom_ ? (lines_per_sheet_ > 0 ? track / lines_per_sheet_ : 0) : track);
    }
    return;
  }
  if ((code == SB_ENDSCROLL || code == SB_THUMBPOSITION) && scroll_tip_.m_hWnd) ::ShowWindow(scroll_tip_.m_hWnd, SW_HIDE);
  if (code == SB_ENDSCROLL) return;
  const int old = vertical ? vpos_ : hpos_;
  // Fitted, a page is one position, which is one sheet; zoomed, it is the number of whole steps
  // the client area shows.
  const int page = vertical ? (zoom_ ? client_h_steps_ : 1) : client_w_steps_;
  int pos = old;
  switch (code) {
    case SB_LINEUP: pos = old - 1; break;
    case SB_LINEDOWN: pos = old + 1; break;
    case SB_PAGEUP: pos = old - page; break;
    case SB_PAGEDOWN: pos = old + page; break;
    case SB_THUMBPOSITION: pos = position; break;
    case SB_TOP: pos = info.nMin; break;
    case SB_BOTTOM: pos = info.nMax; break;
    default: break;
  }
  const int old_sheet = GetCurrentSheet();
  if (vertical && zoom_ && lines_per_sheet_ > 0) {
    const int lps = lines_per_sheet_;
    const int cur = old_sheet;
    auto first_line = [lps](int s) { return s * lps; };
    // The last line at which a sheet still fills the view. With 20 lines a sheet, 18 of them used,
    // and a view of 10, sheet 1 ends at 20 + 18 - 10 = 28. A sheet shorter than the view ends
    // where it starts.
    auto end_line = [&](int s) {
      const int f = first_line(s);
      return std::max(f, f + LinesOfSheet(s) - client_h_steps_);
    };
    // A centred sheet is entirely visible from top to bottom, so any line or page step goes
    // straight to the neighbouring sheet.
    const bool small = origin_y_ > 0;
    switch (code) {
      case SB_LINEUP:
        if (small || pos < first_line(cur)) pos = cur > 0 ? end_line(cur - 1) - 1 + 1 : 0;
        break;
      case SB_LINEDOWN:
        if (small || pos > end_line(cur)) pos = first_line(cur + 1);
        break;
      case SB_PAGEUP:
        // Paging up first stops at the top of the current sheet and only from there goes on to the
        // end of the previous one. Paging down mirrors this with the sheet's end line.
        if (small || old == first_line(cur)) pos = cur > 0 ? end_line(cur - 1) : 0;
        else pos = std::max(pos, first_line(cur));
        break;
      case SB_PAGEDOWN:
        if (small || old >= end_line(cur)) pos = first_line(cur + 1);
        else pos = std::min(pos, end_line(cur));
        break;
      case SB_THUMBPOSITION:
      case SB_BOTTOM:
        // Dropping the thumb on another sheet shows that sheet from its top, not from wherever the
        // thumb happened to land; within the same sheet the exact line is kept.
        if (small || (snap && pos / lps != cur)) pos = first_line(pos / lps);
        break;
      default: break;
    }
  }
  const int max = info.nMax - static_cast<int>(info.nPage) + 1;
  // Also catches steps beyond the last sheet, since the cases above may ask for the first line of
  // a sheet that does not exist.
  pos = std::max(info.nMin, std::min(pos, std::max(info.nMin, max)));
  if (pos == old) return;
  CancelRedraw();
  if (vertical) SetVScroll(pos);
  else {
    hpos_ = pos;
    SetScrollPos(m_hWnd, SB_HORZ, pos, TRUE);
  }
  const int new_sheet = GetCurrentSheet();
  // Sheets can differ in width, so a new one needs a new horizontal range.
  if (vertical && zoom_ && new_sheet != old_sheet) RecalcScrollBars(0);
  const int old_x = origin_x_, old_y = origin_y_;
  UpdateOrigins();
  NotifyChange(kChangeSelection);
  // The pixels on screen can be reused only for a short move within one zoomed sheet. In the other
  // cases the view is repainted and the markers are dropped.
  if (new_sheet != old_sheet || std::abs(pos - old) >= page || !zoom_) {
    selection_.Markers().RemoveAll();
    Invalidate(FALSE);
  } else {
    const int dx = origin_x_ - old_x, dy = origin_y_ - old_y;
    EnterCriticalSection(&layout_lock_);
    const RECT clip = sheet_rect_;
    LeaveCriticalSection(&layout_lock_);
    RECT client = GetClientRect();
    // Moves the existing picture and invalidates only the strip laid bare. The markers are shifted
    // by the same distance, or they would part from the objects they mark.
    ScrollWindowEx(m_hWnd, dx, dy, &client, &client, nullptr, nullptr, SW_INVALIDATE);
    (void)clip;
    selection_.Markers().Offset(dx, dy);
  }
}

bool CPageDisplayEx::HandleScroll(Message& m) {
  OnScroll(LOWORD(m.wparam), static_cast<short>(HIWORD(m.wparam)), m.message == WM_VSCROLL, TRUE);
  if (LOWORD(m.wparam) == SB_THUMBPOSITION || LOWORD(m.wparam) == SB_THUMBTRACK) {
    // The tracked position comes as a 16-bit value; the full one is read from the bar.
    SCROLLINFO info = {};
  info.cbSize = sizeof info;
  info.fMask = SIF_TRACKPOS;
    GetScrollInfo(m_hWnd, m.message == WM_VSCROLL ? SB_VERT : SB_HORZ, &info);
    if (LOWORD(m.wparam) == SB_THUMBPOSITION && info.nTrackPos != static_cast<short>(HIWORD(m.wparam)))
      OnScroll(SB_THUMBPOSITION, info.nTrackPos, m.message == WM_VSCROLL, TRUE);
  }
  m.result = 0;
  return true;
}

bool CPageDisplayEx::HandleWheel(Message& m) {
  const short delta = static_cast<short>(HIWORD(m.wparam));
  // Each wheel message is one line step whatever the size of its delta; when fitted, that means
  // one sheet.
  if (delta) OnScroll(delta > 0 ? SB_LINEUP : SB_LINEDOWN, 0, TRUE, TRUE);
  m.result = 0;
  return true;
}

bool CPageDisplayEx::HandleSysCommand(Message& m) {
  // The system uses the low four bits of the command itself, so they are masked off before
  // comparing. While zoomed, closing goes back to the fitted view; otherwise the command is left
  // to the default handling.
  if ((m.wparam & 0xFFF0) == SC_CLOSE && zoom_) {
    SetZoom(-1, 0, nullptr);
    m.result = 0;
    return true;
  }
  return false;
}

// Switches between the fitted view, 0, and a zoom in percent, and brings the given page back into
// view; a negative page means the current one. Nothing happens if the style forbids zooming or the
// percentage is already set.
void CPageDisplayEx::SetZoom(int page, WORD percent, const POINT* anchor) {
  if (!(style_ & kZoomAllowed) || percent == zoom_) return;
  if (page < 0) page = CurrentSheetPage();
  PageRef ref;
  // With no page to show, only the return to the fitted view is allowed.
  if (!ResolvePage(page, 0, &ref) && percent != 0) return;
  CancelRedraw();
  const int sheet = page >= 0 ? SheetOfPage(ref, 0) : GetCurrentSheet();
  WORD z = percent == kZoomFitPage ? 100 : percent;
  // Picks half as much again as the fitted size, but at least 100 percent. A sheet 1123 high shown
  // at 600 gives 80, so 100 is used; shown at 900 it gives 120.
  if (percent == kZoomFitPage && full_height_ > 1) {
    z = static_cast<WORD>(std::max<int>(z, displayed_height_ * 150 / full_height_));
  }
  zoom_ = z;
  zoom_target_ = zoom_ == 0 ? kZoomFitPage : 0;
  // Old positions mean nothing after the switch, since vpos_ changes between sheets and lines.
  // They must be cleared before the bars are recalculated; ScrollPageIntoView then sets the right
  // ones.
  vpos_ = 0;
  hpos_ = 0;
  RecalcScrollBars(3);
  Invalidate();
  ScrollPageIntoView(std::max(0, sheet), anchor, TRUE);
  EnterCriticalSection(&layout_lock_);
  // With an empty slot, HitTestPage and OnToolHitTest find no page until the slot is set again, so
  // the old view's rectangle is not used for the new one.
  SetRectEmpty(&slot_rect_);
  LeaveCriticalSection(&layout_lock_);
}

// Shows a sheet from its top or, when zoomed with an anchor, scrolls so that the anchor comes to
// the middle or the corner of the view. Anchors are in thousandths of the sheet, as PointToAnchor
// makes them, and are clamped to 0 to 1000.
void CPageDisplayEx::ScrollPageIntoView(int sheet, const POINT* anchor, BOOL centre) {
  if (!m_hWnd || sheet < 0 || sheet >= CountSheets(0)) return;
  CancelRedraw();
  const RECT client = GetClientRect();
  if (anchor && zoom_ && vstep_ > 0) {
    const int ax = std::max(0, std::min(1000, static_cast<int>(anchor->x)));
    const int ay = std::max(0, std::min(1000, static_cast<int>(anchor->y)));
    const int x_steps = sheet_w_steps_ * ax / 1000;
    const int line = sheet * lines_per_sheet_ + lines_per_sheet_ * ay / 1000;
    const POINT target = centre ? POINT{client.right / 2, client.bottom / 2} : POINT{0, 0};
    const SIZE z = ZoomedSheetSize(sheet);
    if (z.cy <= client.bottom) {
      SetVScroll(sheet * lines_per_sheet_);
    } else {
      // For sheet 2 with 20 lines of 15 pixels, a view of 150 pixels and an anchor at 500, the
      // line is 50. oy is then 75 - 10 * 15 = -75, and the position 40 + 5 = 45 puts the anchor at
      // the middle.
      int oy = (target.y - client.top) - (line % lines_per_sheet_) * vstep_;
      oy = oy / vstep_ * vstep_;
      int pos = sheet * lines_per_sheet_ - oy / vstep_;
      // Keeps the view inside this sheet, so an anchor near an edge does not pull in a neighbour.
      pos = std::max(sheet * lines_per_sheet_, std::min(pos, (sheet + 1) * lines_per_sheet_ - client_h_steps_));
      SetVScroll(pos);
    }
    // Must follow SetVScroll, because the horizontal range depends on the sheet vpos_ points at,
    // and must precede the read below, which uses the new range.
    RecalcScrollBars(0);
    SCROLLINFO h = {};
  h.cbSize = sizeof h;
  h.fMask = SIF_ALL;
    GetScrollInfo(m_hWnd, SB_HORZ, &h);
    if (h.nMax > h.nMin) {
      int ox = (target.x - client.left) - x_steps * hstep_;
      ox = ox / hstep_ * hstep_;
      int pos = -ox / hstep_;
      pos = std::max(h.nMin, std::min(pos, h.nMax - static_cast<int>(h.nPage) + 1));
      hpos_ = pos;
      SetScrollPos(m_hWnd, SB_HORZ, pos, TRUE);
    }
  } else {
    SetVScroll(zoom_ ? sheet * lines_per_sheet_ : sheet);
    if (zoom_) RecalcScrollBars(0);
  }
  UpdateOrigins();
  selection_.Markers().RemoveAll();
  NotifyChange(kChangeLayout);
  Invalidate();
}

// The position counts files under the given filter, not pages; the view goes to the first sheet of
// that file. Files without visible pages, and the sheet already shown, leave the view alone.
void CPageDisplayEx::GoToPage(int position, int filter) {
  const int list_index = L()->FileIndexToListIndex(position, filter);
  if (list_index < 0 || list_index >= L()->GetSize()) return;
  int first = 0, end = 0;
  if (!FileSheetRange(L()->GetFile(list_index), 0, &first, &end) || end <= first) return;
  if (first == GetCurrentSheet()) return;
  CancelRedraw();
  SetVScroll(zoom_ ? first * lines_per_sheet_ : first);
  if (zoom_) RecalcScrollBars(0);
  UpdateOrigins();
  selection_.Markers().RemoveAll();
  NotifyChange(kChangeLayout);
  Invalidate();
}

// Does nothing when the page is already on the current sheet, so the scroll position within a
// zoomed sheet is kept.
void CPageDisplayEx::EnsurePageVisible(const PageRef& page) {
  const int sheet = SheetOfPage(page, 0);
  if (sheet >= 0 && sheet != GetCurrentSheet()) ScrollPageIntoView(sheet, nullptr, FALSE);
}

// Expresses a client point in thousandths of the sheet, which stays valid when the zoom changes.
// With the sheet's left edge at 188 and a width of 424, x 400 gives 212 * 1000 / 424 = 500. An
// empty sheet gives 0.
POINT CPageDisplayEx::PointToAnchor(POINT client) const {
  EnterCriticalSection(const_cast<CRITICAL_SECTION*>(&layout_lock_));
  const RECT sheet = sheet_rect_;
  LeaveCriticalSection(const_cast<CRITICAL_SECTION*>(&layout_lock_));
  const int w = sheet.right - sheet.left, h = sheet.bottom - sheet.top;
  // Fitted, the origins are 0 and the sheet rectangle holds the position; zoomed, the origin is
  // the newer value, as it is updated at scrolling, before the next layout.
  const int left = origin_x_ ? origin_x_ : sheet.left;
  const int top = origin_y_ ? origin_y_ : sheet.top;
  return POINT{w ? MulDiv(client.x - left, 1000, w) : 0, h ? MulDiv(client.y - top, 1000, h) : 0};
}

RECT CPageDisplayEx::GetSheetRect() const {
  EnterCriticalSection(const_cast<CRITICAL_SECTION*>(&layout_lock_));
  const RECT r = sheet_rect_;
  LeaveCriticalSection(const_cast<CRITICAL_SECTION*>(&layout_lock_));
  return r;
}

RECT CPageDisplayEx::GetSlotRect() const {
  EnterCriticalSection(const_cast<CRITICAL_SECTION*>(&layout_lock_));
  const RECT r = slot_rect_;
  LeaveCriticalSection(const_cast<CRITICAL_SECTION*>(&layout_lock_));
  return r;
}

int CPageDisplayEx::HitTestPage(POINT client, RECT* rect) const {
  const RECT slot = GetSlotRect();
  const int page = CurrentSheetPage();
  if (page >= 0 && PtInRect(&slot, client)) {
    if (rect) *rect = slot;
    return page;
  }
  if (rect) SetRectEmpty(rect);
  return -1;
}

// ---- texts ----

std::string CPageDisplayEx::GetPaperText(const PageRef& page) {
  if (!page.file) return "";
  short code = 0;
  int pixels[2] = {0, 0};
  page.file->GetPaperSize(page.page, 1, &code, pixels);
  const int orientation = page.file->GetOrientation(page.page, 1);
  const PaperEntry* entry = nullptr;
  // Built-in papers are searched before custom ones, so a code found in both gets the built-in
  // description. Only a page whose code is in neither is described by its measured size.
  if (code > 0) {
    entry = BuiltinPapers().FindById(static_cast<WORD>(code));
    if (!entry) entry = CustomPapers().FindById(static_cast<WORD>(code));
  }
  if (entry) return entry->GetDescription(orientation, 0);
  const int dpi = page.file->GetResolution();
  if (dpi <= 0) return "";
  const std::string wi = Decimal(static_cast<double>(pixels[0]) / dpi);
  const std::string hi = Decimal(static_cast<double>(pixels[1]) / dpi);
  const std::string wm = Decimal(pixels[0] * 25.4 / dpi);
  const std::string hm = Decimal(pixels[1] * 25.4 / dpi);
  // Millimetres are used only if both are whole and the inches are not. 2550 by 3300 pixels at 300
  // dpi is 215.9 by 279.4 mm, so it reads as 8.5 by 11 inches; 1000 pixels square at 254 dpi reads
  // as 100 by 100 mm.
  const bool inch_whole = wi.find('.') == std::string::npos && hi.find('.') == std::string::npos;
  const bool mm_fraction = wm.find('.') != std::string::npos || hm.find('.') != std::string::npos;
  std::string text = inch_whole || mm_fraction ? Text(IDS_PAPER_SIZE_INCHES, wi.c_str(), hi.c_str())
                                               : Text(IDS_PAPER_SIZE_MM, wm.c_str(), hm.c_str());
  if (text.size() > 127) text.resize(127);
  return text;
}

int CPageDisplayEx::GetStatusTexts(std::string* page_text, std::string* paper_text) {
  // While a pass draws, the reader belongs to the worker: the texts of the last quiet moment.
  if (IsRedrawing()) {
    *page_text = status_page_;
    *paper_text = status_paper_;
    return status_index_;
  }
  const int index = CurrentSheetPage();
  PageRef page;
  paper_text->clear();
  // Without a page to name, the text falls back to the page count, or to nothing for an empty
  // document, and the index becomes -1.
  if (index < 0 || !ResolvePage(index, 0, &page)) {
    if (page_count_ == 1) *page_text = Text(IDS_TITLE_ONE_PAGE);
    else if (page_count_ > 1) *page_text = Text(IDS_TITLE_PAGES, std::to_string(page_count_).c_str());
    else page_text->clear();
    status_index_ = -1;
  } else {
    *page_text = Text(IDS_STATUS_PAGE_OF, std::to_string(index + 1).c_str(), std::to_string(page_count_).c_str());
    *paper_text = GetPaperText(page);
    status_index_ = index;
  }
  // Kept for calls that come while a pass is drawing.
  status_page_ = *page_text;
  status_paper_ = *paper_text;
  return status_index_;
}

std::string CPageDisplayEx::GetZoomText() const {
  // Fitted, the percentage comes from the last layout: 600 of 1123 pixels gives 53. The lower
  // bound of 1 matters before the first layout, as MulDiv returns -1 for a zero divisor.
  const int percent = zoom_ ? zoom_ : MulDiv(displayed_height_, 100, std::max(1, full_height_));
  return Text(IDS_STATUS_ZOOM, std::to_string(percent).c_str());
}

// Returns -1 where no tip belongs: without the menu style or pages, over a child window, or
// outside the page's slot.
INT_PTR CPageDisplayEx::OnToolHitTest(POINT point, TOOLINFOA* info) const {
  if (!(style_ & kMenuAllowed) || page_count_ == 0) return -1;
  HWND child = ChildWindowFromPoint(m_hWnd, point);
  if (child && child != m_hWnd) return -1;
  RECT slot = GetSlotRect();
  if (!PtInRect(&slot, point)) return -1;
  std::string text;
  if (CurrentSheetPage() >= 0) {
    text = Text(IDS_PV_TIP_CLICK) + "\r\n" + Text(IDS_PV_TIP_DOUBLE_CLICK) + "\r\n" + Text(IDS_PV_TIP_MENU);
  } else if (L()->HasDeletions()) {
    text = Text(IDS_PV_TIP_MENU);
  }
  if (text.empty()) return -1;
  info->hwnd = m_hWnd;
  // The whole slot is one tool with a fixed id, so moving within the page does not count as
  // reaching a new tool.
  info->uId = 1;
  info->rect = slot;
  info->uFlags = 0;
  // The tip control copies the text when the tool is added.
  tip_text_ = text;
  // The pointer must stay valid after the return, so it points into the member and not the local
  // string. The next hit that yields a text overwrites it.
  info->lpszText = const_cast<char*>(tip_text_.c_str());
  return 1;
}
