// Drawing of the page display: the background redraw worker and the paint path, the sheet on the
// screen with its frames, the sample page of an empty document and one page through the reader.
#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <new>
#include <string>

#include "base/gdi.h"
#include "common/globals.h"
#include "common/offscreen.h"
#include "common/strings.h"
#include "common/banding.h"
#include "handler/preview/page_display.h"
#include "handler/printing/sheet_frames.h"

namespace {

CPageDisplayEx::RecordHook g_record_hook = nullptr;
void* g_record_hook_user = nullptr;

HBRUSH BackgroundBrush(HWND window) {
  return reinterpret_cast<HBRUSH>(GetClassLongPtrA(window, GCLP_HBRBACKGROUND));
}

}  // namespace

// ---- saved screen areas ----

SavedAreas::~SavedAreas() { Forget(); }

void SavedAreas::Save(HDC dc, const RECT& rect) {
  const int w = rect.right - rect.left, h = rect.bottom - rect.top;
  if (w <= 0 || h <= 0) return;
  HBITMAP bits = CreateCompatibleBitmap(dc, w, h);
  if (!bits) return;
  HDC memory = CreateCompatibleDC(dc);
  HGDIOBJ old = SelectObject(memory, bits);
  BitBlt(memory, 0, 0, w, h, dc, rect.left, rect.top, SRCCOPY);
  SelectObject(memory, old);
  DeleteDC(memory);
  areas_.push_back(Area{rect, bits});
}

void SavedAreas::Restore(HDC dc) {
  // Last saved first: overlapping strips come back in the order they were covered.
  for (auto it = areas_.rbegin(); it != areas_.rend(); ++it) {
    HDC memory = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(memory, it->bits);
    BitBlt(dc, it->rect.left, it->rect.top, it->rect.right - it->rect.left, it->rect.bottom - it->rect.top, memory, 0,
           0, SRCCOPY);
    SelectObject(memory, old);
    DeleteDC(memory);
  }
  Forget();
}

void SavedAreas::Forget() {
  for (Area& a : areas_) DeleteObject(a.bits);
  areas_.clear();
}

void SavedAreas::Offset(int dx, int dy) {
  for (Area& a : areas_) OffsetRect(&a.rect, dx, dy);
}

// ---- the redraw worker ----

CRedrawThread::CRedrawThread(CPageDisplayEx* owner) : owner_(owner) {
  working_ = CreateRectRgn(0, 0, 0, 0);
  pending_ = CreateRectRgn(0, 0, 0, 0);
  idle_ = CreateEvent(nullptr, TRUE, TRUE, nullptr);
  InitializeCriticalSection(&region_lock_);
}

CRedrawThread::~CRedrawThread() {
  Stop(1, 0);
  if (working_) DeleteObject(working_);
  if (pending_) DeleteObject(pending_);
  if (idle_) CloseHandle(idle_);
  DeleteCriticalSection(&region_lock_);
}

int CRedrawThread::DoWork() {
  ++owner_->passes_;
  gdi::Region local(CreateRectRgn(0, 0, 0, 0));
  EnterCriticalSection(&region_lock_);
  CombineRgn(local.get(), working_, nullptr, RGN_COPY);
  LeaveCriticalSection(&region_lock_);
  HWND window = owner_->m_hWnd;
  HDC dc = GetDC(window);
  if (dc) {
    SelectClipRgn(dc, local.get());
    RECT client = {};
    ::GetClientRect(window, &client);
    FillRect(dc, &client, BackgroundBrush(window));
    owner_->PaintSheet(dc, local.get());
    SelectClipRgn(dc, nullptr);
    ReleaseDC(window, dc);
  }
  return 0;  // one pass, then the thread ends
}

int CRedrawThread::OnThreadExit() {
  HWND window = owner_->m_hWnd;
  if (window && IsWindow(window)) PostMessageA(window, CPageDisplayEx::RedrawDoneMessage(), 0, 0);
  return CThread::OnThreadExit();
}

void CRedrawThread::QueueUpdateRegion() {
  HWND window = owner_->m_hWnd;
  const bool idle = IsIdle();
  gdi::Region update(CreateRectRgn(0, 0, 0, 0));
  if (GetUpdateRgn(window, update.get(), FALSE) == NULLREGION) {
    ValidateRect(window, nullptr);
    return;
  }
  ValidateRgn(window, update.get());
  if (IsRunning() || !idle) {
    EnterCriticalSection(&region_lock_);
    pending_state_ = CombineRgn(pending_, pending_, update.get(), RGN_OR);
    LeaveCriticalSection(&region_lock_);
    return;
  }
  ResetEvent(idle_);
  EnterCriticalSection(&region_lock_);
  CombineRgn(working_, update.get(), nullptr, RGN_COPY);
  LeaveCriticalSection(&region_lock_);
  if (!Start(THREAD_PRIORITY_NORMAL, 0, nullptr, nullptr)) SetEvent(idle_);
}

int CRedrawThread::StartPending() {
  if (pending_state_ == NULLREGION) return 0;
  ResetEvent(idle_);
  EnterCriticalSection(&region_lock_);
  CombineRgn(working_, pending_, nullptr, RGN_COPY);
  SetRectRgn(pending_, 0, 0, 0, 0);
  pending_state_ = NULLREGION;
  LeaveCriticalSection(&region_lock_);
  if (!Start(THREAD_PRIORITY_NORMAL, 0, nullptr, nullptr)) {
    SetEvent(idle_);
    return 0;
  }
  return 1;
}

void CRedrawThread::InvalidateLeftovers(int with_working) {
  HWND window = owner_->m_hWnd;
  EnterCriticalSection(&region_lock_);
  if (window) {
    if (with_working) InvalidateRgn(window, working_, FALSE);
    if (pending_state_ != NULLREGION) InvalidateRgn(window, pending_, FALSE);
  }
  SetRectRgn(pending_, 0, 0, 0, 0);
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
  if (IsRedrawing() || (worker_ && !worker_->IsIdle()) || GetUpdateRect(m_hWnd, nullptr, FALSE)) return FALSE;
  MSG msg;
  return !PeekMessageA(&msg, m_hWnd, RedrawDoneMessage(), RedrawDoneMessage(), PM_NOREMOVE);
}

void CPageDisplayEx::CancelRedraw() {
  if (!worker_ || !m_hWnd) return;
  if (worker_->IsRunning()) {
    worker_->Stop(1, 0);
    // What the stopped pass did not finish, and what waited for the next pass, is painted again.
    worker_->InvalidateLeftovers(1);
  }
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
  if (!IsWindowEnabled(m_hWnd)) {
    ValidateRect(m_hWnd, nullptr);
    return true;
  }
  selection_.HideFrames();
  if (worker_) {
    worker_->QueueUpdateRegion();
    return true;
  }
  gdi::Region update(CreateRectRgn(0, 0, 0, 0));
  GetUpdateRgn(m_hWnd, update.get(), FALSE);
  {
    gdi::PaintDC paint(m_hWnd);
    PaintSheet(paint.get(), update.get());
  }
  OnRedrawFinished();
  return true;
}

bool CPageDisplayEx::HandleNcPaint(Message& m) {
  if (IsRedrawing()) {
    worker_->frame_repaint = 1;
    m.result = 0;
    return true;
  }
  return false;
}

bool CPageDisplayEx::HandleEraseBkgnd(Message& m) {
  if (IsRedrawing()) {
    m.result = 1;
    return true;
  }
  return false;
}

bool CPageDisplayEx::HandleRedrawDone(Message& m) {
  m.result = 0;
  if (!worker_) return true;
  worker_->WaitForExit(0);
  worker_->SetIdle();
  if (worker_->frame_repaint) {
    worker_->frame_repaint = 0;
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
  pending_changes_ |= kChangeRedrawDone;
  if (update_depth_ == 0) NotifyChange(0);
}

void CPageDisplayEx::PaintSheet(HDC dc, HRGN clip) {
  EnterCriticalSection(&layout_lock_);
  LayoutCurrentSheet(dc);
  DrawFocusFrame(dc);
  LeaveCriticalSection(&layout_lock_);
  RenderPage(dc, GetCurrentSheet(), clip);
}

int CPageDisplayEx::RenderPage(HDC dc, int sheet, HRGN clip) {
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
    gdi::Brush white(CreateSolidBrush(0xFFFFFF));
    FillRect(dc, &sheet_rect, white.get());
    FrameRect(dc, &sheet_rect, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  } else {
    ::DrawPageFrame(dc, sheet_rect, 1);
  }
  const int result = DrawSheetOnScreen(dc, inner, sheet, clip);
  if (!zoom_) ::DrawPageFrame(dc, sheet_rect, 0);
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
  slot_rect_ = content;
  LeaveCriticalSection(&layout_lock_);
  if (!GetSheetPages(0, sheet, &pages)) return 1;
  if (page_count_ == 0) {
    gdi::Brush yellow(CreateSolidBrush(0xC0FFFF));
    FillRect(dc, &content, yellow.get());
  }
  const int result = DrawSlot(dc, content, pages[0], clip);
  if (!result && worker_ && GetCurrentThreadId() != GetWindowThreadProcessId(m_hWnd, nullptr)) return 0;
  return 1;
}

int CPageDisplayEx::DrawSlot(HDC dc, const RECT& slot, int index, HRGN clip) {
  if (clip && !RectInRegion(clip, &slot)) return 1;
  if (page_count_ > 0) return DrawPage(dc, slot, index, 0);
  if (dc) ::DrawSamplePage(dc, slot, index, CommonGlobals.DefaultFontFace);
  return 1;
}

int CALLBACK CPageDisplayEx::WorkerRecordFilter(void*, const void*, DWORD user) {
  auto* worker = reinterpret_cast<CRedrawThread*>(static_cast<UINT_PTR>(user));
  if (g_record_hook && !g_record_hook(g_record_hook_user)) return 0;
  return WaitForSingleObject(worker->GetStopEvent(), 0) == WAIT_OBJECT_0 ? 0 : 1;
}

int CALLBACK CPageDisplayEx::WindowRecordFilter(void*, const void*, DWORD) { return 1; }

int CPageDisplayEx::DrawPage(HDC dc, const RECT& rect, int index, int print) {
  CQfReaderApi* api = QfReader();
  if (!api) return 0;
  PageRef page;
  if (!ResolvePage(index, print, &page)) return 0;
  QfReaderHandle h = page.file->Handle();
  const int w = rect.right - rect.left, ht = rect.bottom - rect.top;
  const int page_portrait = api->GetOrientation(h, page.page) == 1 ? 1 : 0;
  const bool turn = page_portrait != (pages_portrait_ ? 1 : 0);
  HDC target = dc;
  RECT target_rect = rect;
  HDC memory = nullptr;
  HBITMAP bitmap = nullptr;
  HGDIOBJ old = nullptr;
  if (turn) {
    memory = CreateCompatibleDC(dc);
    if (memory && CreateBitmapForDC(dc, SIZE{ht, w}, memory, &bitmap, &old)) {
      target = memory;
      target_rect = RECT{0, 0, ht, w};
    } else if (memory) {
      DeleteDC(memory);
      memory = nullptr;
    }
  }
  api->SetColoredTextType(h, colored_text_);
  api->SetEmbFontGraphics(h, emb_font_graphics_);
  api->SetRespaceText(h, 1);
  const bool on_worker = worker_ && GetCurrentThreadId() != GetWindowThreadProcessId(m_hWnd, nullptr);
  if (on_worker) {
    api->SetCallback(h, 0, reinterpret_cast<QfReaderCallback>(&WorkerRecordFilter),
                     static_cast<DWORD>(reinterpret_cast<UINT_PTR>(worker_)));
  } else {
    api->SetCallback(h, 0, reinterpret_cast<QfReaderCallback>(&WindowRecordFilter), 0);
  }
  int result = 1;
  if (!api->IsBlankPage(h, page.page)) {
    api->EnablePathEscapes(h, 0);
    api->EnableXorReduction(h, 0);
    result = api->DrawPage(h, page.page, target, &target_rect, 1, 0, nullptr);
  }
  api->ClearCallback(h, 0);
  api->ClearCallback(h, 1);
  if (memory) {
    SelectObject(memory, old);
    void* bits = nullptr;
    BITMAPINFO* info = nullptr;
    if (GetDIBitsRotate90(dc, bitmap, &bits, &info)) {
      StretchDIBitsBanded(dc, rect.left, rect.top, w, ht, 0, 0, info->bmiHeader.biWidth,
                          std::abs(info->bmiHeader.biHeight), bits, info, DIB_RGB_COLORS, SRCCOPY, 0);
      std::free(bits);
      std::free(info);
    }
    DeleteObject(bitmap);
    DeleteDC(memory);
  }
  if (dc && api->IsDeletedPage(h, page.page)) {
    const int width = std::max(1, GetDeviceCaps(dc, LOGPIXELSX) / 40);
    gdi::Pen red(CreatePen(PS_SOLID, width, 0x0000FF));
    gdi::Selection pen(dc, red.get());
    const int mx = w / 5, my = ht / 5;
    MoveToEx(dc, rect.left + mx, rect.top + my, nullptr);
    LineTo(dc, rect.right - mx, rect.bottom - my);
    MoveToEx(dc, rect.right - mx, rect.top + my, nullptr);
    LineTo(dc, rect.left + mx, rect.bottom - my);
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
  if (IsRedrawing()) return true;
  EnterCriticalSection(&layout_lock_);
  DrawFocusFrame(nullptr);
  LeaveCriticalSection(&layout_lock_);
  selection_.DrawFrames();
  return true;
}
