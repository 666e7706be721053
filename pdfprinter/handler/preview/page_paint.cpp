// Drawing of the page display: the background redraw worker and the paint path, the sheet on the
// screen with its frames, the sample page of an empty document and one page through the reader.
#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <new>
#include <optional>
#include <string>

#include "base/gdi.h"
#include "common/globals.h"
#include "common/offscreen.h"
#include "common/strings.h"
#include "common/banding.h"
#include "common/dcquery.h"
#include "common/memory.h"
#include "common/msgbox.h"
#include "handler/printing/print_run.h"
#include "jobfile/qffile.h"
#include "qfx_ids.h"
#include "handler/preview/page_display.h"
#include "handler/printing/sheet_frames.h"

namespace {

// Draws the current sheet on the window, or into a bitmap, a metafile or collected text. With a
// worker, HandlePaint hands the update region to CRedrawThread, which draws one pass and posts a
// message at its end; without one the paint handler draws by itself. Either way PaintSheet leads
// through RenderPage, DrawSheetOnScreen and DrawSlot to DrawPage, where the reader plays the page.
// Worker and window thread use the same reader handles, so CancelRedraw comes before edits and
// output. Selection frames wait until no pass is running.
CPageDisplayEx::RecordHook g_record_hook = nullptr;
void* g_record_hook_user = nullptr;

HBRUSH BackgroundBrush(HWND window) {
  return reinterpret_cast<HBRUSH>(GetClassLongPtrA(window, GCLP_HBRBACKGROUND));
}

}  // namespace

// ---- the redraw worker ----

CRedrawThread::CRedrawThread(CPageDisplayEx* owner)
    : owner_(owner),
      working_(CreateRectRgn(0, 0, 0, 0)),
      pending_(CreateRectRgn(0, 0, 0, 0)),
      idle_(CreateEvent(nullptr, TRUE, TRUE, nullptr)) {
  // idle_ is created set, so the first paint can start a pass at once. It is reset when a pass
  // starts and set again by the window thread after the end has been handled, which is later than
  // the end of the thread itself.
  InitializeCriticalSection(&region_lock_);
}

CRedrawThread::~CRedrawThread() {
  // The thread has to end before the lock and the regions it works with are destroyed.
  Stop(1, 0);
  DeleteCriticalSection(&region_lock_);
}

int CRedrawThread::DoWork() {
  ++owner_->passes_;
  // The pass draws from its own copy of the region, so the lock is held for the copying alone and
  // not during the drawing.
  gdi::Region local(CreateRectRgn(0, 0, 0, 0));
  EnterCriticalSection(&region_lock_);
  CombineRgn(local.get(), working_.get(), nullptr, RGN_COPY);
  LeaveCriticalSection(&region_lock_);
  HWND window = owner_->m_hWnd;
  gdi::WindowDC dc_owner(window);
  HDC dc = dc_owner.get();
  if (dc) {
    // Unlike a paint DC, a window DC is not limited to the area that needs painting, so the clip
    // is set by hand.
    SelectClipRgn(dc, local.get());
    RECT client = {};
    ::GetClientRect(window, &client);
    // Without BeginPaint no erase message clears the background, so the worker fills it with the
    // brush of the window class.
    FillRect(dc, &client, BackgroundBrush(window));
    owner_->PaintSheet(dc, local.get());
    SelectClipRgn(dc, nullptr);
  }
  return 0;  // one pass, then the thread ends
}

int CRedrawThread::OnThreadExit() {
  HWND window = owner_->m_hWnd;
  // Posted and not sent: the window thread may be waiting in Stop for this very thread, and a sent
  // message would leave both waiting.
  if (window && IsWindow(window)) PostMessageA(window, CPageDisplayEx::RedrawDoneMessage(), 0, 0);
  return CThread::OnThreadExit();
}

void CRedrawThread::QueueUpdateRegion() {
  HWND window = owner_->m_hWnd;
  const bool idle = IsIdle();
  gdi::Region update(CreateRectRgn(0, 0, 0, 0));
  // A paint message can come with an empty region; it is validated too, so that Windows does not
  // repeat the message.
  if (GetUpdateRgn(window, update.get(), FALSE) == NULLREGION) {
    ValidateRect(window, nullptr);
    return;
  }
  // Validating stops further paint messages although nothing is drawn yet. From here on the area
  // is known to working_ or pending_ alone.
  ValidateRgn(window, update.get());
  // A thread that has ended still counts as busy until its message is handled. New areas are
  // joined in pending_ meanwhile, and StartPending draws them in one pass.
  if (IsRunning() || !idle) {
    EnterCriticalSection(&region_lock_);
    pending_state_ = CombineRgn(pending_.get(), pending_.get(), update.get(), RGN_OR);
    LeaveCriticalSection(&region_lock_);
    return;
  }
  ResetEvent(idle_.get());
  EnterCriticalSection(&region_lock_);
  CombineRgn(working_.get(), update.get(), nullptr, RGN_COPY);
  LeaveCriticalSection(&region_lock_);
  // With idle_ left reset, later paints would be queued behind a pass that does not exist.
  if (!Start(THREAD_PRIORITY_NORMAL, 0, nullptr, nullptr)) SetEvent(idle_.get());
}

// Returns 1 if another pass has started. HandleRedrawDone then leaves the frames and the notice to
// the end of that pass.
int CRedrawThread::StartPending() {
  if (pending_state_ == NULLREGION) return 0;
  ResetEvent(idle_.get());
  EnterCriticalSection(&region_lock_);
  CombineRgn(working_.get(), pending_.get(), nullptr, RGN_COPY);
  SetRectRgn(pending_.get(), 0, 0, 0, 0);
  pending_state_ = NULLREGION;
  LeaveCriticalSection(&region_lock_);
  if (!Start(THREAD_PRIORITY_NORMAL, 0, nullptr, nullptr)) {
    SetEvent(idle_.get());
    return 0;
  }
  return 1;
}

// with_working is 1 for a pass that was broken off, whose own area is unfinished, and 0 after a
// pass has ended by itself. No erase is asked for, because the worker clears the background.
void CRedrawThread::InvalidateLeftovers(int with_working) {
  HWND window = owner_->m_hWnd;
  EnterCriticalSection(&region_lock_);
  if (window) {
    if (with_working) InvalidateRgn(window, working_.get(), FALSE);
    if (pending_state_ != NULLREGION) InvalidateRgn(window, pending_.get(), FALSE);
  }
  SetRectRgn(pending_.get(), 0, 0, 0, 0);
  pending_state_ = NULLREGION;
  LeaveCriticalSection(&region_lock_);
}

// ---- paint path ----

void CPageDisplayEx::SetRecordHookForTests(RecordHook hook, void* user) {
  g_record_hook_user = user;
  g_record_hook = hook;
}

BOOL CPageDisplayEx::IsRedrawing() { return worker_ && worker_->IsRunning(); }

BOOL CPageDisplayEx::IsSettled() {
  if (!m_hWnd) return TRUE;
  // A thread that has ended is not enough: its message may still wait in the queue, with frames
  // and notice to come. The message is looked at below without being removed, so asking changes
  // nothing.
  if (IsRedrawing() || (worker_ && !worker_->IsIdle()) || GetUpdateRect(m_hWnd, nullptr, FALSE)) return FALSE;
  MSG msg;
  return !PeekMessageA(&msg, m_hWnd, RedrawDoneMessage(), RedrawDoneMessage(), PM_NOREMOVE);
}

void CPageDisplayEx::CancelRedraw() {
  // Belongs on the window's own thread, since PeekMessage finds just the messages of the thread
  // that calls it.
  if (!worker_ || !m_hWnd) return;
  if (worker_->IsRunning()) {
    worker_->Stop(1, 0);
    // What the stopped pass did not finish, and what waited for the next pass, is painted again.
    worker_->InvalidateLeftovers(1);
  }
  // The message of the ended pass is handled now, or it would later be taken for the end of the
  // next one. cancelling_ keeps HandleRedrawDone from starting the pending areas in the middle of
  // the cancel.
  cancelling_ = 1;
  MSG msg;
  const UINT done = RedrawDoneMessage();
  while (PeekMessageA(&msg, m_hWnd, done, done, PM_REMOVE)) DispatchMessageA(&msg);
  cancelling_ = 0;
  worker_->WaitForExit(0);
  worker_->SetIdle();
}

bool CPageDisplayEx::HandlePaint(Message& m) {
  m.result = 0;
  // A disabled window draws nothing, but its area is validated so that the paint message does not
  // come back.
  if (!IsWindowEnabled(m_hWnd)) {
    ValidateRect(m_hWnd, nullptr);
    return true;
  }
  // The strips go back while the old picture still stands; later they would cover the new one with
  // old pixels.
  selection_.HideFrames();
  if (worker_) {
    worker_->QueueUpdateRegion();
    return true;
  }
  // BeginPaint empties the update region, so it is copied first for the test in DrawSlot.
  gdi::Region update(CreateRectRgn(0, 0, 0, 0));
  GetUpdateRgn(m_hWnd, update.get(), FALSE);
  {
    gdi::PaintDC paint(m_hWnd);
    PaintSheet(paint.get(), update.get());
  }
  // The paint DC is closed by now, and the frames are drawn through a window DC of their own.
  OnRedrawFinished();
  return true;
}

bool CPageDisplayEx::HandleNcPaint(Message& m) {
  // The window border is left alone during a pass. The flag makes HandleRedrawDone paint it
  // afterwards.
  if (IsRedrawing()) {
    worker_->frame_repaint = 1;
    m.result = 0;
    return true;
  }
  return false;
}

bool CPageDisplayEx::HandleEraseBkgnd(Message& m) {
  if (IsRedrawing()) {
    // Reports the background as erased, because the default handling would wipe what the worker
    // has drawn so far.
    m.result = 1;
    return true;
  }
  return false;
}

bool CPageDisplayEx::HandleRedrawDone(Message& m) {
  m.result = 0;
  if (!worker_) return true;
  // The thread object is used again for the next pass, so its last run has to be over first.
  worker_->WaitForExit(0);
  worker_->SetIdle();
  if (worker_->frame_repaint) {
    worker_->frame_repaint = 0;
    // The 1 in place of a region asks for the whole border.
    DefWindowProc(WM_NCPAINT, 1, 0);
  }
  if (cancelling_) {
    // The pending areas wait for the next paint, after the change that cancelled.
    worker_->InvalidateLeftovers(0);
    return true;
  }
  if (worker_->StartPending()) return true;
  OnRedrawFinished();
  return true;
}

void CPageDisplayEx::OnRedrawFinished() {
  selection_.DrawFrames();
  // Inside a bracket of updates the bit stays in pending_changes_ and no notice goes out yet. The
  // 0 below names no further change, as the bit is already noted.
  pending_changes_ |= kChangeRedrawDone;
  if (update_depth_ == 0) NotifyChange(0);
}

void CPageDisplayEx::PaintSheet(HDC dc, HRGN clip) {
  // The lock covers the layout and not RenderPage, so it is not held while a long page is played.
  EnterCriticalSection(&layout_lock_);
  LayoutCurrentSheet(dc);
  DrawFocusFrame(dc);
  LeaveCriticalSection(&layout_lock_);
  RenderPage(dc, GetCurrentSheet(), clip);
}

namespace {

// What RenderPage draws into besides the given DC, and gives back or puts on that DC.
// The bitmap is unselected before it and its context go, in the members' reverse order.
struct RenderTarget {
  // Not owned: this is the caller's DC, the memory DC or the metafile DC, depending on the kind.
  HDC dc = nullptr;
  gdi::DC memory;
  gdi::Bitmap bitmap;
  std::optional<gdi::Selection> chosen;
  gdi::Metafile metafile;
};

}  // namespace

int CPageDisplayEx::RenderPage(HDC dc, int sheet, HRGN clip, int kind, const char* file_name,
                               const PageTextOptions* text_options, HANDLE* out) {
  // With out, the finished object goes to the caller, who then owns it. Without out, a bitmap or
  // metafile is put on dc at the place of the sheet.
  if (out) *out = nullptr;
  // Output objects are made on the window thread with the reader that the worker also uses.
  if (kind != kRenderScreen) CancelRedraw();
  // A sheet may have a paper of its own. The members take its values for this call and get the
  // display's values back at the end, so an early return in between would leave the wrong paper
  // behind.
  const short code = paper_code_;
  const int size[2] = {paper_size_[0], paper_size_[1]};
  const short orientation = orientation_;
  const int portrait = pages_portrait_;
  int o = orientation_, p = pages_portrait_;
  if (GetPagePaper(sheet, &paper_code_, paper_size_, &o, &p)) {
    orientation_ = static_cast<short>(o);
    pages_portrait_ = p;
  }
  RECT sheet_rect, inner;
  ComputeSheetRect(dc, 0, nullptr, &sheet_rect, &inner, FALSE);
  if (zoom_) {
    OffsetRect(&sheet_rect, origin_x_, origin_y_);
    OffsetRect(&inner, origin_x_, origin_y_);
  }
  // A sheet from 30, 20 to 230, 320 moves to 0, 0 to 200, 300 inside an output object, while
  // placed still tells where it belongs on dc.
  const RECT placed = sheet_rect;
  RenderTarget t;
  t.dc = dc;
  int result = 1;
  CGlobalMem text;
  if (kind != kRenderScreen) {
    // Output objects hold the sheet alone, from their origin.
    OffsetRect(&inner, -sheet_rect.left, -sheet_rect.top);
    OffsetRect(&sheet_rect, -sheet_rect.left, -sheet_rect.top);
  }
  const int w = sheet_rect.right - sheet_rect.left, h = sheet_rect.bottom - sheet_rect.top;
  // Text needs a bitmap as well, because the runs reach TextCollector while the page is being
  // played. The picture itself is not used.
  if (kind == kRenderMonoBitmap || kind == kRenderBitmap || kind == kRenderText) {
    t.memory.reset(CreateCompatibleDC(dc));
    // A memory DC starts with a one-bit bitmap: a bitmap made for it is monochrome.
    if (t.memory)
      t.bitmap.reset(CreateCompatibleBitmap(kind == kRenderBitmap ? dc : t.memory.get(), std::max(w, 1), std::max(h, 1)));
    if (!t.memory || !t.bitmap) {
      // The later steps test t.memory, so emptying it makes them skip the missing bitmap.
      t.memory.reset();
      result = 0;
    } else {
      t.chosen.emplace(t.memory.get(), t.bitmap.get());
      PatBlt(t.memory.get(), 0, 0, w, h, WHITENESS);
      t.dc = t.memory.get();
    }
  } else if (kind == kRenderMetafile) {
    t.dc = CreateEnhMetaFileA(dc, file_name, nullptr, nullptr);
    if (!t.dc) {
      if (file_name) MsgBoxErrorId(IDS_FILE_CREATE_FAILED, file_name, GetLastErrorText());
      result = 0;
    }
  }
  if (result && kind == kRenderText) {
    if (!text.Alloc(4096, GMEM_MOVEABLE, 4096)) {
      result = 0;
    } else {
      text_ = TextCollection();
      text_.block = &text;
      text_.options = text_options;
    }
  }
  if (result) {
    if (zoom_) {
      // A zoomed sheet gets a plain white ground with a black edge in place of the page frame, and
      // an object returned through out gets neither.
      if (!out && t.dc) {
        gdi::Brush white(CreateSolidBrush(0xFFFFFF));
        FillRect(t.dc, &sheet_rect, white.get());
        FrameRect(t.dc, &sheet_rect, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
      }
    } else {
      ::DrawPageFrame(t.dc, sheet_rect, 1);
    }
    result = DrawSheetOnScreen(t.dc, inner, sheet, kind == kRenderScreen ? clip : nullptr);
    if (!zoom_) ::DrawPageFrame(t.dc, sheet_rect, 0);
  }
  // Both pointers lead to things that end with this call or belong to the caller. A block left set
  // would also make DrawPage collect text during the next screen pass.
  text_.block = nullptr;
  text_.options = nullptr;

  if (kind == kRenderMonoBitmap || kind == kRenderBitmap) {
    if (t.memory) {
      if (!out) BitBlt(dc, placed.left, placed.top, w, h, t.memory.get(), 0, 0, SRCCOPY);
      // The copy to dc needs the bitmap selected, but a bitmap that is handed out must be free of
      // its DC, so it is unselected between the two.
      t.chosen.reset();
      if (out) *out = t.bitmap.release();
    }
  } else if (kind == kRenderMetafile) {
    if (t.dc) {
      // Closing ends the metafile DC and yields the metafile, so t.dc is not used after this.
      t.metafile.reset(CloseEnhMetaFile(t.dc));
      if (!t.metafile) {
        if (file_name) MsgBoxErrorId(IDS_FILE_CREATE_FAILED, file_name, GetLastErrorText());
        result = 0;
      } else if (out) {
        *out = t.metafile.release();
      } else {
        PlayEnhMetaFile(dc, t.metafile.get(), &placed);
      }
    }
  } else if (kind == kRenderText) {
    // The added zero byte makes the block a C string before it is handed over.
    if (result && out && text.AppendByte(0)) *out = text.Detach();
  }
  paper_code_ = code;
  paper_size_[0] = size[0];
  paper_size_[1] = size[1];
  orientation_ = orientation;
  pages_portrait_ = portrait;
  return result;
}

int CPageDisplayEx::DrawSheetOnScreen(HDC dc, const RECT& content, int sheet, HRGN clip) {
  std::vector<int> pages;
  EnterCriticalSection(&layout_lock_);
  // Set before the pages are looked up, so a sheet without pages has its slot too.
  slot_rect_ = content;
  LeaveCriticalSection(&layout_lock_);
  if (!GetSheetPages(0, sheet, &pages)) return 1;
  if (page_count_ == 0) {
    // A COLORREF keeps blue in its high byte: 0xC0FFFF is red 255, green 255 and blue 192, a pale
    // yellow.
    gdi::Brush yellow(CreateSolidBrush(0xC0FFFF));
    FillRect(dc, &content, yellow.get());
  }
  const int result = DrawSlot(dc, content, pages[0], clip);
  // A failed page counts on the worker alone, where a stop can break it off. On the window thread
  // the sheet is reported as drawn.
  if (!result && worker_ && GetCurrentThreadId() != GetWindowThreadProcessId(m_hWnd, nullptr)) return 0;
  return 1;
}

int CPageDisplayEx::DrawSlot(HDC dc, const RECT& slot, int index, HRGN clip) {
  // A slot wholly outside the area to paint is skipped and counts as drawn. Without a clip it is
  // drawn in any case.
  if (clip && !RectInRegion(clip, &slot)) return 1;
  if (page_count_ > 0) {
    PageDrawOptions screen;
    screen.print_order = 0;
    return DrawPage(dc, slot, index, screen);
  }
  if (dc) ::DrawSamplePage(dc, slot, index, CommonGlobals.DefaultFontFace);
  return 1;
}

int CALLBACK CPageDisplayEx::WorkerRecordFilter(void*, const void*, DWORD user) {
  auto* worker = reinterpret_cast<CRedrawThread*>(static_cast<UINT_PTR>(user));
  if (g_record_hook && !g_record_hook(g_record_hook_user)) return 0;
  // The wait of zero looks at the stop event without blocking. Once it is set, the filter answers
  // 0, which is how Stop can end a pass in the middle of a page.
  return WaitForSingleObject(worker->GetStopEvent(), 0) == WAIT_OBJECT_0 ? 0 : 1;
}

int CALLBACK CPageDisplayEx::WindowRecordFilter(void*, const void*, DWORD) { return 1; }

int CALLBACK CPageDisplayEx::TextCollector(void*, const void* item, DWORD user) {
  auto* self = reinterpret_cast<CPageDisplayEx*>(static_cast<UINT_PTR>(user));
  const auto* run = static_cast<const QfTextCallbackRecord*>(item);
  if (!self || !run || !self->text_.block) return 0;
  self->CollectText(*run);
  return 0;
}

void CPageDisplayEx::CollectText(const QfTextCallbackRecord& run) {
  TextCollection& c = text_;
  const char* text = run.ansi;
  int count = run.ansi_count;
  const int* advances = run.ansi_advances;
  char converted[512];
  // The ANSI text is taken if there is any; the wide text is converted only in its absence.
  if (!text || count == 0) {
    if (!run.wide || run.wide_count == 0) return;
    // The text in the code page of the font's character set.
    UINT code_page = CP_ACP;
    CHARSETINFO charset = {};
    if (run.font && TranslateCharsetInfo(reinterpret_cast<DWORD*>(static_cast<UINT_PTR>(run.font->lfCharSet)), &charset,
                                         TCI_SRCCHARSET)) {
      code_page = charset.ciACP;
    }
    count = WideCharToMultiByte(code_page, 0, run.wide, run.wide_count, converted, sizeof converted, nullptr, nullptr);
    text = converted;
    advances = run.wide_advances;
    if (count <= 0) return;
  }
  int width = 0;
  // The advances belong to the characters before conversion, and the number of bytes may differ
  // from them, so the wide count applies then. Without advances the width is 0.
  const int advance_count = advances ? (text == converted ? run.wide_count : count) : 0;
  for (int i = 0; i < advance_count; ++i) width += advances[i];
  const char last = text[count - 1];
  if (c.items > 0) {
    // A new y starts a line. On the same y a gap becomes one space unless either side has one:
    // after a run that ends at 140, a run at 150 gets a space and a run at 140 does not.
    if (run.position.y != c.y) {
      if (!c.options || c.options->line_breaks) c.block->Append("\r\n", 2);
    } else if (c.end_x < run.position.x && c.last != ' ' && last != ' ') {
      c.block->AppendByte(' ');
    }
  }
  c.block->Append(text, static_cast<DWORD>(count));
  c.x = run.position.x;
  c.y = run.position.y;
  c.end_x = run.position.x + width;
  c.last = last;
  ++c.items;
}

int CPageDisplayEx::DrawPage(HDC dc, const RECT& rect, int index, const PageDrawOptions& options) {
  CQfReaderApi* api = QfReader();
  if (!api) return 0;
  PageRef page;
  if (!ResolvePage(index, options.print_order, &page)) return 0;
  QfReaderHandle h = page.file->Handle();
  // A print_order other than 0 also marks the drawing as printing, which decides on the raster
  // way, the escapes and the scale below.
  const int print = options.print_order;
  const int w = rect.right - rect.left, ht = rect.bottom - rect.top;
  // A negative option stands for the orientation of the display itself.
  const int sheet_portrait = options.pages_portrait >= 0 ? options.pages_portrait : pages_portrait_;
  const int page_portrait = api->GetOrientation(h, page.page) == 1 ? 1 : 0;
  // A monochrome PostScript printer cannot combine a page that reads what is under it: such a
  // page is drawn into a bitmap first.
  const bool raster = print && dc && SupportsPostScriptPassthrough(dc) && !IsColorDC(dc) && (api->GetPageFlags(h, page.page) & 1);
  // A page that does not match the sheet is turned, unless page_rotation is 2.
  const bool turn = dc && page_portrait != (sheet_portrait ? 1 : 0) && options.page_rotation != 2;
  HDC target = dc;
  RECT target_rect = rect;
  gdi::DC memory_owner;
  gdi::Bitmap bitmap_owner;
  HDC memory = nullptr;
  HBITMAP bitmap = nullptr;
  HGDIOBJ old = nullptr;
  bool turned = false;
  if (raster || turn) {
    memory_owner.reset(CreateCompatibleDC(dc));
    memory = memory_owner.get();
    // For a turned page the sides change places: a slot 300 wide and 200 high gets a bitmap 200 by
    // 300, where the page is drawn upright and turned on its way back.
    const SIZE size = turn ? SIZE{ht, w} : SIZE{w, ht};
    if (memory && CreateBitmapForDC(dc, size, memory, &bitmap, &old)) {
      bitmap_owner.reset(bitmap);
      target = memory;
      target_rect = RECT{0, 0, size.cx, size.cy};
      turned = turn;
    } else if (memory) {
      // Without the bitmap the page is drawn straight into its place, not turned.
      memory_owner.reset();
      memory = nullptr;
    }
  }
  api->SetColoredTextType(h, colored_text_);
  api->SetEmbFontGraphics(h, emb_font_graphics_);
  api->SetRespaceText(h, 1);
  if (text_.block) {
    api->SetCallback(h, 1, reinterpret_cast<QfReaderCallback>(&TextCollector),
                     static_cast<DWORD>(reinterpret_cast<UINT_PTR>(this)));
  }
  // The window thread comes here too, for output and without a worker. It gets the filter that
  // lets all records pass, since the stop event is meant for the worker.
  const bool on_worker = worker_ && m_hWnd && GetCurrentThreadId() != GetWindowThreadProcessId(m_hWnd, nullptr);
  if (on_worker) {
    api->SetCallback(h, 0, reinterpret_cast<QfReaderCallback>(&WorkerRecordFilter),
                     static_cast<DWORD>(reinterpret_cast<UINT_PTR>(worker_)));
  } else {
    api->SetCallback(h, 0, reinterpret_cast<QfReaderCallback>(&WindowRecordFilter), 0);
  }
  int result = 1;
  if (api->IsBlankPage(h, page.page)) {
    // A page the application left empty shows the blank-page file, as an empty sheet does.
    DrawBlankPageFile(target, target_rect);
  } else {
    // The handle serves screen and printer in turn, so both settings are switched off before the
    // printer case may switch them on.
    api->EnablePathEscapes(h, 0);
    api->EnableXorReduction(h, 0);
    // A foreign printer gets clip paths through its escapes; the package's own printer records
    // the drawing as it is.
    if (print && !memory && !options.target_is_pdf_printer) {
      api->EnablePathEscapes(h, 1);
      api->EnableXorReduction(h, 6);
    }
    result = api->DrawPage(h, page.page, target, &target_rect, 1, 0, nullptr);
  }
  // The handle outlives this call, and the callbacks hold pointers to the display and its worker,
  // so they are taken off after the page.
  api->ClearCallback(h, 0);
  api->ClearCallback(h, 1);
  if (dc && api->IsDeletedPage(h, page.page)) {
    // The pen is a fortieth of an inch wide: 2 pixels at 96 dpi and 15 at 600, but at least 1. The
    // cross goes on the target, so it is turned together with the page.
    const int width = std::max(1, GetDeviceCaps(target, LOGPIXELSX) / 40);
    gdi::Pen red(CreatePen(PS_SOLID, width, 0x0000FF));
    gdi::Selection pen(target, red.get());
    const RECT& r = target_rect;
    const int mx = (r.right - r.left) / 5, my = (r.bottom - r.top) / 5;
    MoveToEx(target, r.left + mx, r.top + my, nullptr);
    LineTo(target, r.right - mx, r.bottom - my);
    MoveToEx(target, r.right - mx, r.top + my, nullptr);
    LineTo(target, r.left + mx, r.bottom - my);
  }
  if (memory) {
    // The bits of a bitmap can be read only while it is not selected, so the old object goes back
    // first. The plain copy needs it selected and puts it in again.
    SelectObject(memory, old);
    if (turned) {
      void* bits = nullptr;
      BITMAPINFO* info = nullptr;
      if (GetDIBitsRotate90(dc, bitmap, &bits, &info)) {
        // The height of a top-down bitmap is negative, so its absolute value is passed.
        StretchDIBitsBanded(dc, rect.left, rect.top, w, ht, 0, 0, info->bmiHeader.biWidth,
                            std::abs(info->bmiHeader.biHeight), bits, info, DIB_RGB_COLORS, SRCCOPY,
                            options.page_rotation == 1 ? 0xFFFF : 0);
        std::free(bits);
        std::free(info);
      }
    } else {
      old = SelectObject(memory, bitmap);
      BitBlt(dc, rect.left, rect.top, w, ht, memory, 0, 0, SRCCOPY);
      SelectObject(memory, old);
    }
  }
  if (!print && dc) {
    // The scale of the drawn page against its own size at the resolution of the target.
    RECT source = {}, drawn = {};
    // A turned page was fitted into the swapped sides, so it is measured the same way.
    RECT fit = turned ? RECT{0, 0, ht, w} : rect;
    api->ScalePage(h, page.page, &fit, 1, &source, &drawn);
    const int dpi = page.file->GetResolution();
    const int sw = source.right - source.left, dw = drawn.right - drawn.left;
    const int screen_dpi = GetDeviceCaps(dc, LOGPIXELSX);
    // A page 6000 units wide at 600 dpi measures 10 inches. Drawn 480 pixels wide at 96 dpi it
    // takes 5 inches, and 100 * 480 * 600 / (6000 * 96) gives 50 percent.
    if (sw > 0 && dpi > 0 && screen_dpi > 0) page_scale_ = 100.0 * dw * dpi / (static_cast<double>(sw) * screen_dpi);
  }
  return result;
}

// ---- frames ----

void CPageDisplayEx::DrawFocusFrame(HDC given) {
  if (m_hWnd) ::DrawFocusFrame(m_hWnd, given, sheet_rect_, has_focus_ ? 1 : 0);
}

bool CPageDisplayEx::HandleFocus(Message& m) {
  m.result = Default();
  if (!(style_ & kTakesFocus)) return true;
  has_focus_ = m.message == WM_SETFOCUS;
  // During a pass the selection frames are left to OnRedrawFinished, which finds the new
  // has_focus_.
  if (IsRedrawing()) return true;
  // The sheet rectangle is read under the same lock that PaintSheet holds while it lays out the
  // sheet.
  EnterCriticalSection(&layout_lock_);
  DrawFocusFrame(nullptr);
  LeaveCriticalSection(&layout_lock_);
  selection_.DrawFrames();
  return true;
}
