// The page display shown in a window and driven by its messages: the pages of a job drawn as the
// reader library draws them, fitted and zoomed; the numbered sample page of an empty document;
// selection by mouse and keyboard and the page edits it leads to, written into the job files;
// a window that keeps answering while its redraw worker draws; and the conversion window whose
// Preview tab shows the pages, where page edits and job moves reach the converted PDF. The
// screenshots and PDFs stay in preview_pdfs for the host check.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/globals.h"
#include "common/identity.h"
#include "common/packagefolders.h"
#include "common/registry_tree.h"
#include "common/registry.h"
#include "common/testdata/handler_log.h"
#include "common/testdata/msgbox_recorder.h"
#include "handler/pdf_propsheet.h"
#include "handler/pdf_thread.h"
#include "handler/preview/page_display.h"
#include "handler/preview/preview_tab.h"
#include "handler/printing/print_run.h"
#include "handler/testdata/window_script.h"
#include "jobfile/library_pages.h"
#include "jobfile/play_fixture.h"
#include "jobfile/qffile.h"
#include "jobfile/reader_binding.h"
#include "preview_ids.h"
#include "qfx_ids.h"
#include "tests/fresh_folder.h"
#include "tests/temp_folder.h"
#include "tests/white_canvas.h"
#include "tests/window_shot.h"

using namespace play_fixture;

namespace {

const std::string kExchange = "preview_pdfs";
const auto* const kFreshExchange = test::EmptiedBeforeTheTests(kExchange);
const char kPrinter[] = "Quillforge Vorschau Test";

// The colours (0x00RRGGBB as the canvas reads them) and words of the test pages.
const DWORD kColours[] = {0xFF0000, 0x00A000, 0x0000FF, 0xA000A0};
const char* const kWords[] = {"Alpha", "Bravo", "Charlie", "Delta"};

std::string FullPath(const std::string& path) {
  char full[MAX_PATH];
  GetFullPathNameA(path.c_str(), MAX_PATH, full, nullptr);
  return full;
}

QfColor Colour(DWORD rrggbb) { return kQfRgbColor | RGB(rrggbb >> 16, (rrggbb >> 8) & 0xFF, rrggbb & 0xFF); }

// Pages of 6 x 8 inches at 100 dpi: a box of the page's colour at (100, 100, 500, 300) and the
// page's word below it.
bool WritePages(const std::string& path, int first, int count) {
  std::vector<JobPage> pages(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    JobPage& p = pages[static_cast<std::size_t>(i)];
    p.width = 600;
    p.length = 800;
    const int n = (first + i) % 4;
    const DWORD c = kColours[n];
    p.PenAndBrush(Colour(c), 1, 0, Colour(c));
    p.PathEx(OpFillPathEx, {Box(100, 100, 500, 300)});
    p.Add(OpFont, FontRecord(7, L"Arial", 40, FW_NORMAL));
    p.Add(OpTextAttr, TextAttr(7, 0));
    p.Add(OpTextRun, TextRun(true, kWords[n], 100, 500, 24));
  }
  return WriteConvertJob(path, pages, 100) == 1;
}

// Runs the thread's messages until the display has drawn everything; false when that does not
// happen within a minute (a guard against a hang, not a measurement).
bool Settle(CPageDisplayEx& display) {
  const DWORD end = GetTickCount() + 20000;
  while (static_cast<LONG>(GetTickCount() - end) < 0) {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
    if (display.IsSettled()) return true;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
  }
  RECT update = {};
  const BOOL invalid = GetUpdateRect(display.m_hWnd, &update, FALSE);
  ADD_FAILURE() << "not settled: drawing " << display.IsRedrawing() << ", invalid " << invalid << " (" << update.left
                << "," << update.top << "," << update.right << "," << update.bottom << ")";
  return false;
}

std::unique_ptr<test::WhiteCanvas> Capture(HWND window) {
  RECT r = {};
  GetClientRect(window, &r);
  auto canvas = std::make_unique<test::WhiteCanvas>(r.right, r.bottom);
  HDC dc = GetDC(window);
  BitBlt(canvas->dc, 0, 0, r.right, r.bottom, dc, 0, 0, SRCCOPY);
  ReleaseDC(window, dc);
  return canvas;
}

bool Near(DWORD a, DWORD b) {
  for (int shift : {0, 8, 16}) {
    const int x = static_cast<int>((a >> shift) & 0xFF), y = static_cast<int>((b >> shift) & 0xFF);
    if (std::abs(x - y) > 40) return false;
  }
  return true;
}

// The bounding box of the pixels of a colour; empty when there is none.
RECT ColourBox(const test::WhiteCanvas& canvas, DWORD colour) {
  RECT box = {canvas.width, canvas.height, -1, -1};
  const std::vector<DWORD> pixels = canvas.Pixels();
  for (int y = 0; y < canvas.height; ++y) {
    for (int x = 0; x < canvas.width; ++x) {
      if (!Near(pixels[static_cast<std::size_t>(y * canvas.width + x)], colour)) continue;
      box.left = std::min<LONG>(box.left, x);
      box.top = std::min<LONG>(box.top, y);
      box.right = std::max<LONG>(box.right, x + 1);
      box.bottom = std::max<LONG>(box.bottom, y + 1);
    }
  }
  if (box.right < 0) SetRectEmpty(&box);
  return box;
}

int CountColour(const test::WhiteCanvas& canvas, DWORD colour) {
  int n = 0;
  for (DWORD p : canvas.Pixels()) n += p == colour;
  return n;
}

// A top-level window for the display.
class Frame : public CWnd {
 public:
  bool Make(int width, int height) {
    WNDCLASSA wc = {};
    wc.lpfnWndProc = ::DefWindowProcA;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "PageDisplayTestFrame";
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    RegisterClassA(&wc);
    if (!CreateEx(0, wc.lpszClassName, "Page display", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN | WS_VISIBLE,
                  RECT{20, 20, 20 + width, 20 + height}, nullptr, 0))
      return false;
    UpdateWindow(m_hWnd);
    return true;
  }
  ~Frame() override {
    if (m_hWnd) DestroyWindow();
  }
};

void SetKeys(bool shift, bool ctrl) {
  BYTE keys[256] = {};
  GetKeyboardState(keys);
  keys[VK_SHIFT] = shift ? 0x80 : 0;
  keys[VK_CONTROL] = ctrl ? 0x80 : 0;
  SetKeyboardState(keys);
}

struct Gate {
  HANDLE entered = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  HANDLE open = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  std::atomic<int> sequence{0};
  std::atomic<int> released{0};
  std::atomic<int> answered{0};
  HWND window = nullptr;
  ~Gate() {
    CloseHandle(entered);
    CloseHandle(open);
  }
};

// Sends the window a message once the worker is inside a page, then lets the worker go on.
DWORD WINAPI AskWhileDrawing(void* user) {
  auto* g = static_cast<Gate*>(user);
  WaitForSingleObject(g->entered, 60000);
  SendMessageA(g->window, WM_GETDLGCODE, 0, 0);
  g->answered = ++g->sequence;
  SetEvent(g->open);
  return 0;
}

// The command ids of the display's context menu, submenus included, in menu order.
void CollectCommands(HMENU menu, std::string* out) {
  for (int i = 0; i < GetMenuItemCount(menu); ++i) {
    if (HMENU sub = GetSubMenu(menu, i)) {
      // A submenu's items count once: the zoom levels by their first entry.
      const UINT first = GetMenuItemID(sub, 0);
      if (first == CPageDisplayEx::kCmdZoomFit) {
        *out += std::to_string(first) + " ";
      } else {
        CollectCommands(sub, out);
      }
      continue;
    }
    const UINT id = GetMenuItemID(menu, i);
    if (id && id != 0xFFFFFFFF) *out += std::to_string(id) + " ";
  }
}

std::string MenuCommands(CPageDisplayEx& display) {
  HMENU menu = CreatePopupMenu();
  display.BuildMenu(menu);
  std::string ids;
  CollectCommands(menu, &ids);
  DestroyMenu(menu);
  return ids;
}

class PageDisplay : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_EQ(InitCommonLibrary(GetModuleHandle(nullptr)), 1);
    // What the reader library reports about a file shows no box that would stop the test.
    silent_ = new library_pages::SilentBoxes;
    SetQfReaderFolderForTests(TestProgramFolder().c_str());
    exchange_ = FullPath(kExchange);
    INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_WIN95_CLASSES | ICC_COOL_CLASSES | ICC_TAB_CLASSES};
    InitCommonControlsEx(&controls);
  }
  static void TearDownTestSuite() {
    delete silent_;
    silent_ = nullptr;
    SetQfReaderFolderForTests(nullptr);
    FreeResourceDll();
  }
  // The reader library's test binding lets go of the test folder when it ends: every test binds
  // from there again.
  void SetUp() override { SetQfReaderFolderForTests(TestProgramFolder().c_str()); }
  void TearDown() override {
    SetKeys(false, false);
    for (const MsgBoxCall& call : boxes_.calls) ADD_FAILURE() << "box: " << call.text;
  }
  std::string Job(const std::string& name, int first, int count) {
    const std::string path = FullPath(folder_.path() + "\\" + name + ".qf");
    EXPECT_TRUE(WritePages(path, first, count));
    return path;
  }
  static void Shot(HWND window, const std::string& name) {
    EXPECT_TRUE(test::SaveWindowShot(window, exchange_ + "\\" + name + ".bmp")) << name;
  }
  // A display over the whole client area of the frame, showing the list.
  void Show(CPageDisplayEx& display, CSpoolFileList* list) {
    ASSERT_TRUE(frame_.Make(520, 640));
    RECT client = frame_.GetClientRect();
    ASSERT_TRUE(display.Create(frame_.m_hWnd, client, 3094, 0xE0000000));
    if (list) display.SetSpoolDocument(list);
    ASSERT_TRUE(Settle(display));
  }

  test::TempFolder folder_;
  MsgBoxRecorder boxes_;
  Frame frame_;
  static std::string exchange_;
  static library_pages::SilentBoxes* silent_;
};
std::string PageDisplay::exchange_;
library_pages::SilentBoxes* PageDisplay::silent_ = nullptr;

// The pages as the reader library draws them: the box of each page sits in the slot where it sits
// on the page drawn alone, whole sheet fitted and zoomed to 100, 200 and 400 per cent; the sheet
// grows with the zoom; scrolling shows the next page.
TEST_F(PageDisplay, ShowsThePagesAsTheReaderDrawsThemFittedAndZoomed) {
  const std::string job = Job("drei", 0, 3);
  CSpoolFileList list;
  ASSERT_EQ(list.AddFile(job.c_str(), 0, 0, nullptr), 1);
  CPageDisplayEx display;
  Show(display, &list);
  EXPECT_EQ(display.GetPageCount(), 3);

  for (int page = 0; page < 3; ++page) {
    SCOPED_TRACE(page);
    std::string error;
    auto alone = library_pages::DrawPage(job, static_cast<DWORD>(page), 100, &error);
    SetQfReaderFolderForTests(TestProgramFolder().c_str());
    ASSERT_TRUE(alone) << error;
    const RECT expected = ColourBox(*alone, kColours[page]);
    ASSERT_FALSE(IsRectEmpty(&expected));
    auto shown = Capture(display.m_hWnd);
    Shot(display.m_hWnd, "display_fit_page" + std::to_string(page + 1));
    const RECT got = ColourBox(*shown, kColours[page]);
    ASSERT_FALSE(IsRectEmpty(&got));
    const RECT slot = display.GetSlotRect();
    const double sw = slot.right - slot.left, sh = slot.bottom - slot.top;
    EXPECT_NEAR((got.left - slot.left) / sw, expected.left / double(alone->width), 0.03);
    EXPECT_NEAR((got.right - slot.left) / sw, expected.right / double(alone->width), 0.03);
    EXPECT_NEAR((got.top - slot.top) / sh, expected.top / double(alone->height), 0.03);
    EXPECT_NEAR((got.bottom - slot.top) / sh, expected.bottom / double(alone->height), 0.03);
    for (int other = 0; other < 3; ++other) {
      if (other != page) {
        EXPECT_EQ(CountColour(*shown, kColours[other]), 0) << other;
      }
    }
    std::string page_text, paper_text;
    EXPECT_EQ(display.GetStatusTexts(&page_text, &paper_text), page);
    EXPECT_EQ(page_text, "Page " + std::to_string(page + 1) + " of 3") << page_text;
    EXPECT_FALSE(paper_text.empty());
    display.SendMessage(WM_VSCROLL, SB_LINEDOWN, 0);
    ASSERT_TRUE(Settle(display));
  }
  EXPECT_EQ(display.GetCurrentSheet(), 2);  // no sheet after the last

  // Zoomed around the middle of the box of page 1.
  display.SendMessage(WM_VSCROLL, SB_TOP, 0);
  ASSERT_TRUE(Settle(display));
  int width_at_100 = 0;
  for (WORD zoom : {100, 200, 400}) {
    SCOPED_TRACE(zoom);
    const POINT anchor = {500, 250};
    display.SetZoom(0, zoom, &anchor);
    ASSERT_TRUE(Settle(display));
    EXPECT_EQ(display.GetZoom(), zoom);
    const RECT sheet = display.GetSheetRect();
    if (zoom == 100) width_at_100 = sheet.right - sheet.left;
    EXPECT_NEAR(sheet.right - sheet.left, width_at_100 * zoom / 100, 2);
    auto shown = Capture(display.m_hWnd);
    Shot(display.m_hWnd, "display_zoom" + std::to_string(zoom));
    EXPECT_GT(CountColour(*shown, kColours[0]), 100);
    EXPECT_EQ(display.GetZoomText(), std::to_string(zoom) + "%");
    // The page fills the sheet less its narrow margins: a little below the zoom.
    EXPECT_LE(display.GetPageScale(), zoom + 1.0);
    EXPECT_GE(display.GetPageScale(), zoom * 0.9);
  }
  HDC screen = GetDC(nullptr);
  EXPECT_NEAR(width_at_100, MulDiv(6, GetDeviceCaps(screen, LOGPIXELSX), 1), 2);  // 6 inches at 100 %
  ReleaseDC(nullptr, screen);
  display.SendMessage(WM_KEYDOWN, VK_ESCAPE, 0);  // Esc leaves the zoom
  ASSERT_TRUE(Settle(display));
  EXPECT_EQ(display.GetZoom(), 0);
}

// A double click on a page zooms in to at least half as much again as the fitted view, a second
// one goes back; while zoomed, closing leaves the zoom instead.
TEST_F(PageDisplay, DoubleClickTogglesTheZoom) {
  const std::string job = Job("doppelt", 0, 2);
  CSpoolFileList list;
  ASSERT_EQ(list.AddFile(job.c_str(), 0, 0, nullptr), 1);
  CPageDisplayEx display;
  Show(display, &list);
  const std::string fitted = display.GetZoomText();
  const int fitted_percent = std::atoi(fitted.c_str());
  ASSERT_GT(fitted_percent, 0);
  const RECT slot = display.GetSlotRect();
  const LPARAM centre = MAKELPARAM((slot.left + slot.right) / 2, (slot.top + slot.bottom) / 2);
  display.SendMessage(WM_LBUTTONDBLCLK, MK_LBUTTON, centre);
  ASSERT_TRUE(Settle(display));
  EXPECT_GE(display.GetZoom(), 100);
  EXPECT_GE(display.GetZoom(), fitted_percent * 3 / 2);
  display.SendMessage(WM_SYSCOMMAND, SC_CLOSE, 0);
  ASSERT_TRUE(Settle(display));
  EXPECT_EQ(display.GetZoom(), 0);
  EXPECT_TRUE(IsWindow(display.m_hWnd));
  display.SendMessage(WM_LBUTTONDBLCLK, MK_LBUTTON, centre);
  ASSERT_TRUE(Settle(display));
  EXPECT_NE(display.GetZoom(), 0);
  const RECT zoomed_slot = display.GetSlotRect();
  const LPARAM inside = MAKELPARAM(zoomed_slot.left + 5, std::max<LONG>(zoomed_slot.top, 0) + 5);
  display.SendMessage(WM_LBUTTONDBLCLK, MK_LBUTTON, inside);
  ASSERT_TRUE(Settle(display));
  EXPECT_EQ(display.GetZoom(), 0);
}

// Without pages the display shows one light-yellow sample page with grey lines and the number 1,
// and gives no page text.
TEST_F(PageDisplay, EmptyDocumentShowsTheNumberedSamplePage) {
  CPageDisplayEx display;
  Show(display, nullptr);
  EXPECT_EQ(display.GetPageCount(), 0);
  EXPECT_EQ(display.CountSheets(0), 1);
  EXPECT_EQ(display.CountSheets(1), 0);
  auto shown = Capture(display.m_hWnd);
  Shot(display.m_hWnd, "display_empty");
  EXPECT_GT(CountColour(*shown, 0xFFFFC0), 1000);
  EXPECT_GT(CountColour(*shown, 0x808080), 50);
  const RECT label = ColourBox(*shown, 0x000000);
  EXPECT_FALSE(IsRectEmpty(&label));
  std::string page_text = "x", paper_text = "x";
  EXPECT_EQ(display.GetStatusTexts(&page_text, &paper_text), -1);
  EXPECT_EQ(page_text, "");
  TOOLINFOA info = {};
  const RECT slot = display.GetSlotRect();
  EXPECT_EQ(display.OnToolHitTest(POINT{(slot.left + slot.right) / 2, (slot.top + slot.bottom) / 2}, &info), -1);
}

// A portrait page drawn on landscape sheets is turned: its box, at the top of the page, comes to
// lie along a side of the rectangle.
TEST_F(PageDisplay, TurnsAPageWhoseOrientationDiffersFromTheSheets) {
  const std::string job = Job("gedreht", 0, 1);
  CSpoolFileList list;
  ASSERT_EQ(list.AddFile(job.c_str(), 0, 0, nullptr), 1);
  CPageDisplayEx display;
  display.SetSpoolDocument(&list);
  ASSERT_EQ(display.GetPageCount(), 1);
  test::WhiteCanvas upright(300, 400), turned(400, 300);
  PageDrawOptions screen;
  screen.print_order = 0;
  display.SetPagesPortrait(1);
  EXPECT_EQ(display.DrawPage(upright.dc, RECT{0, 0, 300, 400}, 0, screen), 1);
  display.SetPagesPortrait(0);
  EXPECT_EQ(display.DrawPage(turned.dc, RECT{0, 0, 400, 300}, 0, screen), 1);
  const RECT a = ColourBox(upright, kColours[0]), b = ColourBox(turned, kColours[0]);
  ASSERT_FALSE(IsRectEmpty(&a));
  ASSERT_FALSE(IsRectEmpty(&b));
  // Upright the box is wider than high; turned, higher than wide.
  EXPECT_GT(a.right - a.left, a.bottom - a.top);
  EXPECT_GT(b.bottom - b.top, b.right - b.left);
  turned.Save(exchange_ + "\\turned_page.bmp");
}

// Mouse and keyboard through the window's messages: a click selects the page, Shift+Down extends
// the selection to the next page, Del deletes both (written into the job file), Shift+Del on the
// new selection brings it back, Ins inserts a blank page; the context menu offers what the
// selection allows.
TEST_F(PageDisplay, MouseAndKeysSelectAndEditThePages) {
  const std::string job = Job("auswahl", 0, 3);
  CSpoolFileList list;
  ASSERT_EQ(list.AddFile(job.c_str(), 1, 0, nullptr), 1);
  CPreviewDisplay display;  // without a conversion window: no bookmarks, no clipboard command
  Show(display, &list);
  CSpoolFile* file = list.GetFile(0);
  const RECT slot = display.GetSlotRect();
  const LPARAM centre = MAKELPARAM((slot.left + slot.right) / 2, (slot.top + slot.bottom) / 2);
  display.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, centre);
  display.SendMessage(WM_LBUTTONUP, 0, centre);
  ASSERT_TRUE(Settle(display));
  ASSERT_EQ(display.Selection().selected.size(), 1u);
  EXPECT_EQ(display.Selection().selected[0].page, 0);
  EXPECT_TRUE(display.HasFocus());

  // Left and Right leave the focus where it is; Shift+Down selects both pages.
  display.SendMessage(WM_KEYDOWN, VK_RIGHT, 1);
  EXPECT_EQ(display.Selection().focus.page, 0);
  SetKeys(true, false);
  display.SendMessage(WM_KEYDOWN, VK_DOWN, 1);
  SetKeys(false, false);
  ASSERT_TRUE(Settle(display));
  EXPECT_EQ(display.Selection().focus.page, 1);
  EXPECT_EQ(display.Selection().selected.size(), 2u);
  EXPECT_EQ(display.GetCurrentSheet(), 1);
  {
    // The selected page shown has its frame in the caption colour of a focused control.
    const COLORREF c = GetSysColor(COLOR_ACTIVECAPTION);
    auto shown = Capture(display.m_hWnd);
    EXPECT_GT(CountColour(*shown, (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c)), 400);
    shown->Save(exchange_ + "\\display_selected.bmp");
  }

  // Two pages selected: delete them, the job file, and select all or none; no insertion.
  EXPECT_EQ(MenuCommands(display), "2030 2000 2002 2040 2041 ");

  display.SendMessage(WM_KEYDOWN, VK_DELETE, 1);
  ASSERT_TRUE(Settle(display));
  EXPECT_EQ(display.GetPageCount(), 1);
  EXPECT_EQ(file->IsDeletedPage(0), 1);
  EXPECT_EQ(file->IsDeletedPage(1), 1);
  EXPECT_EQ(file->IsDeletedPage(2), 0);
  // The last page left is focused and selected.
  EXPECT_EQ(display.Selection().focus.page, 2);
  ASSERT_EQ(display.Selection().selected.size(), 1u);
  // One page selected: insertion too; and undelete all, since pages are deleted.
  EXPECT_EQ(MenuCommands(display), "2030 2000 2002 2003 2004 2010 2011 2040 2041 ");
  // Nothing selected: the menu still offers to undelete everything and to select.
  SetKeys(true, true);
  display.SendMessage(WM_KEYDOWN, 'A', 1);
  SetKeys(false, false);
  EXPECT_TRUE(display.Selection().selected.empty());
  EXPECT_EQ(MenuCommands(display), "2030 2004 2040 2041 ");
  display.Selection().Click(display.Selection().focus, FALSE, FALSE);
  {
    // Written into the file: another reader sees the deletions.
    CQfFile again;
    ASSERT_EQ(again.Open(job.c_str(), 0, 0, nullptr), 1);
    EXPECT_EQ(again.GetNumPages(0), 1u);
  }

  // With the page filter 1 the deleted pages are shown again (crossed out) and can be undeleted.
  display.SetPageFilter(1);
  ASSERT_TRUE(Settle(display));
  EXPECT_EQ(display.GetPageCount(), 3);
  display.SendMessage(WM_KEYDOWN, VK_HOME, 1);
  SetKeys(true, false);
  display.SendMessage(WM_KEYDOWN, VK_DOWN, 1);
  ASSERT_TRUE(Settle(display));
  Shot(display.m_hWnd, "display_deleted_page");
  display.SendMessage(WM_KEYDOWN, VK_DELETE, 1);  // Shift+Del: undelete
  SetKeys(false, false);
  ASSERT_TRUE(Settle(display));
  EXPECT_EQ(file->IsDeletedPage(0), 0);
  EXPECT_EQ(file->IsDeletedPage(1), 0);
  display.SetPageFilter(0);
  EXPECT_EQ(display.GetPageCount(), 3);

  // Ins with one selected page inserts a blank page before it.
  display.SendMessage(WM_KEYDOWN, VK_HOME, 1);
  display.SendMessage(WM_KEYDOWN, VK_INSERT, 1);
  ASSERT_TRUE(Settle(display));
  EXPECT_EQ(display.GetPageCount(), 4);
  EXPECT_EQ(file->GetNumPages(1), 4);
  EXPECT_EQ(file->IsBlankPage(0, 1), 1);
}

// The window answers a message sent to it while its redraw worker still draws a page: the answer
// comes before the worker is let go on.
TEST_F(PageDisplay, AnswersWhileTheRedrawWorkerDraws) {
  const std::string job = Job("lang", 0, 200);
  CSpoolFileList list;
  ASSERT_EQ(list.AddFile(job.c_str(), 0, 0, nullptr), 1);
  CPageDisplayEx display;
  Show(display, &list);
  ASSERT_EQ(display.GetPageCount(), 200);

  Gate gate;
  gate.window = display.m_hWnd;
  CPageDisplayEx::SetRecordHookForTests(
      [](void* user) {
        auto* g = static_cast<Gate*>(user);
        SetEvent(g->entered);
        // The guard only keeps a broken display from hanging the test.
        WaitForSingleObject(g->open, 30000);
        int none = 0;
        g->released.compare_exchange_strong(none, ++g->sequence);
        return 1;
      },
      &gate);
  HANDLE asker = CreateThread(nullptr, 0, &AskWhileDrawing, &gate, 0, nullptr);
  for (int i = 0; i < 20; ++i) display.SendMessage(WM_VSCROLL, SB_LINEDOWN, 0);
  EXPECT_TRUE(Settle(display));
  WaitForSingleObject(asker, 60000);
  CloseHandle(asker);
  CPageDisplayEx::SetRecordHookForTests(nullptr, nullptr);
  EXPECT_GT(gate.answered.load(), 0);
  EXPECT_GT(gate.released.load(), 0);
  EXPECT_LT(gate.answered.load(), gate.released.load());
  EXPECT_EQ(display.GetCurrentSheet(), 20);
}

// Areas invalidated three times while a pass draws are drawn by exactly one further pass; the
// view-state stack holds eight entries.
TEST_F(PageDisplay, AreasInvalidatedDuringAPassGetOneFurtherPass) {
  const std::string job = Job("drei_mal", 0, 3);
  CSpoolFileList list;
  ASSERT_EQ(list.AddFile(job.c_str(), 0, 0, nullptr), 1);
  CPageDisplayEx display;
  Show(display, &list);
  Gate gate;
  CPageDisplayEx::SetRecordHookForTests(
      [](void* user) {
        auto* g = static_cast<Gate*>(user);
        SetEvent(g->entered);
        WaitForSingleObject(g->open, 30000);
        return 1;
      },
      &gate);
  const int before = display.GetPassCount();
  InvalidateRect(display.m_hWnd, nullptr, FALSE);
  // The window's messages run until the worker is inside the page.
  bool entered = false;
  for (int i = 0; i < 3000 && !entered; ++i) {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
    entered = MsgWaitForMultipleObjects(1, &gate.entered, FALSE, 20, QS_ALLINPUT) == WAIT_OBJECT_0;
  }
  ASSERT_TRUE(entered);
  for (const RECT& r : {RECT{10, 10, 30, 30}, RECT{100, 100, 140, 120}, RECT{200, 300, 260, 330}}) {
    InvalidateRect(display.m_hWnd, &r, FALSE);
    UpdateWindow(display.m_hWnd);  // its WM_PAINT keeps the area for later
  }
  EXPECT_TRUE(display.IsRedrawing());
  SetEvent(gate.open);
  EXPECT_TRUE(Settle(display));
  CPageDisplayEx::SetRecordHookForTests(nullptr, nullptr);
  EXPECT_EQ(display.GetPassCount(), before + 2);

  for (int i = 0; i < 9; ++i) display.PushState(CPageDisplayEx::kStateZoom);
  EXPECT_EQ(display.GetStateDepth(), 8);
  display.SetZoom(0, 200, nullptr);
  for (int i = 0; i < 9; ++i) display.PopState();
  EXPECT_EQ(display.GetStateDepth(), 0);
  EXPECT_EQ(display.GetZoom(), 0);
}

// A window told of the display's changes: it keeps the flags of each notification.
class Listener : public CWnd {
 public:
  bool Make(HWND parent, bool visible) {
    return CreateEx(0, "STATIC", "", WS_CHILD | (visible ? WS_VISIBLE : 0), RECT{0, 0, 4, 4}, parent, 0);
  }
  bool OnWndMsg(Message& m) override {
    if (m.message == CPageDisplayEx::ChangedMessage()) {
      flags.push_back(static_cast<DWORD>(m.wparam));
      m.result = 0;
      return true;
    }
    return CWnd::OnWndMsg(m);
  }
  std::vector<DWORD> flags;
};

// Changes inside a bracket reach a notify window once, with their flags together, when the
// bracket closes; a hidden window and one whose mask shares no flag get nothing.
TEST_F(PageDisplay, ChangesInABracketArriveOnceWithTheirFlagsTogether) {
  CPageDisplayEx display;
  Show(display, nullptr);
  Listener shown, hidden, other;
  ASSERT_TRUE(shown.Make(frame_.m_hWnd, true));
  ASSERT_TRUE(hidden.Make(frame_.m_hWnd, false));
  ASSERT_TRUE(other.Make(frame_.m_hWnd, true));
  display.AddNotifyWindow(shown.m_hWnd, 0xFF);
  display.AddNotifyWindow(hidden.m_hWnd, 0xFF);
  display.AddNotifyWindow(other.m_hWnd, CPageDisplayEx::kChangeLayoutSet);
  display.BeginUpdate();
  display.NotifyChange(CPageDisplayEx::kChangeCopies);
  display.NotifyChange(CPageDisplayEx::kChangeBindingEdge);
  EXPECT_TRUE(shown.flags.empty());
  display.EndUpdate(TRUE);
  EXPECT_EQ(shown.flags, std::vector<DWORD>{CPageDisplayEx::kChangeCopies | CPageDisplayEx::kChangeBindingEdge});
  EXPECT_TRUE(hidden.flags.empty());
  EXPECT_TRUE(other.flags.empty());
}

// ---- the conversion window with the Preview tab ----

using windowtest::Script;

bool Converted(CPdfPropSheet& sheet, int starts) {
  ConversionStatus status;
  return sheet.GetConversionStarts() > starts && sheet.GetConversionStatus(&status) &&
         status.State == ConversionDone && !sheet.GetThread()->IsRunning();
}

// The conversion window opens with the Preview tab: the page display shows the first page beside
// the jobs list and the status bar gives the page, paper and zoom. Deleting the second page of
// the first job and moving the second job before the first reach the converted PDF (the host
// check reads its pages and their text).
TEST_F(PageDisplay, ConversionWindowPreviewEditsReachThePdf) {
  {
    char path[MAX_PATH];
    DeleteRegistryTree(HKEY_CURRENT_USER, GetPrinterKeyPath(kPrinter, path));
  }
  const std::string autosave = FullPath(folder_.path() + "\\autosave");
  CreateDirectoryA(autosave.c_str(), nullptr);
  ASSERT_EQ(SetPrinterAutoSaveDir(kPrinter, autosave.c_str()), 1);
  const std::string first = Job("Erster", 0, 2), second = Job("Zweiter", 2, 1);
  auto job_of = [](const std::string& path) {
    QfJob job{};
    job.action = 0;
    job.end_value2 = 1;
    lstrcpynA(job.printer_name, kPrinter, sizeof job.printer_name);
    lstrcpynA(job.job_file, path.c_str(), sizeof job.job_file);
    return job;
  };
  QfJob a = job_of(first), b = job_of(second);
  CPdfPropSheet sheet(kPrinter, 0);
  int starts = 0;
  std::string status_page, status_zoom, before_pdf, after_pdf;
  std::string copy_error, bookmark_title, kept_pages;
  auto keep = [&](const std::string& name) {
    const std::string target = exchange_ + "\\" + name;
    if (!CopyFileA(sheet.GetOutputFile().c_str(), target.c_str(), FALSE)) copy_error += name + " ";
  };
  Script script(&sheet, {
      [&] {
        if (!sheet.m_hWnd || !IsWindowVisible(sheet.m_hWnd)) return false;
        int result = 0, release = 1;
        sheet.OnEndDoc(&b, &result, &release);
        starts = sheet.GetConversionStarts();
        return true;
      },
      [&] { return Converted(sheet, starts) && sheet.PreviewTab().Display().IsSettled(); },
      [&] {
        CPreviewDisplay& display = sheet.PreviewTab().Display();
        EXPECT_EQ(display.GetPageCount(), 3);
        CJobsListCtrl& jobs = sheet.PreviewTab().MiniSheet().JobsTab().List();
        EXPECT_EQ(jobs.GetItemCount(), 2);
        EXPECT_EQ(std::string(jobs.GetItemText(0, 1).c_str()), "2");
        char text[128] = {};
        SendMessageA(sheet.GetStatusBar(), SB_GETTEXTA, 0, reinterpret_cast<LPARAM>(text));
        status_page = text;
        SendMessageA(sheet.GetStatusBar(), SB_GETTEXTA, 2, reinterpret_cast<LPARAM>(text));
        status_zoom = text;
        Shot(sheet.m_hWnd, "preview_window");
        keep("before_edit.pdf");
        // The second page: Down from the first, then Del.
        display.SendMessage(WM_KEYDOWN, VK_HOME, 1);
        display.SendMessage(WM_KEYDOWN, VK_DOWN, 1);
        starts = sheet.GetConversionStarts();
        display.SendMessage(WM_KEYDOWN, VK_DELETE, 1);
        EXPECT_EQ(display.GetPageCount(), 2);
        // The second job before the first, as the jobs list moves it.
        EXPECT_EQ(display.MoveFile(1, 0, 0), 1);
        return true;
      },
      [&] { return Converted(sheet, starts) && sheet.PreviewTab().Display().IsSettled(); },
      [&] {
        keep("after_edit.pdf");
        CJobsListCtrl& jobs = sheet.PreviewTab().MiniSheet().JobsTab().List();
        EXPECT_EQ(jobs.GetItemCount(), 2);
        EXPECT_EQ(std::string(jobs.GetItemText(0, 1).c_str()), "1");  // the moved job first
        EXPECT_EQ(std::string(jobs.GetItemText(1, 1).c_str()), "1 of 2");
        Shot(sheet.m_hWnd, "preview_window_edited");
        // Ctrl+B on the first page: a bookmark of the user for it, edited in the tree at once;
        // ending the edit lets the conversion write it.
        CPreviewDisplay& display = sheet.PreviewTab().Display();
        display.SendMessage(WM_KEYDOWN, VK_HOME, 1);
        SetKeys(false, true);
        display.SendMessage(WM_KEYDOWN, 'B', 1);
        SetKeys(false, false);
        CPreviewBookmarks& marks = sheet.PreviewBookmarks();
        EXPECT_EQ(marks.IsEditing(), 1);
        for (const CPreviewBookmarks::Shown& shown : marks.GetShown()) {
          if (shown.item.Flags & kBookmarkAddedByUser) bookmark_title = shown.item.Title;
        }
        for (const CBookmarkItem& kept : marks.GetKept()) kept_pages += std::to_string(kept.OutputPage) + " ";
        if (marks.GetTree()) marks.GetTree()->SendMessage(TVM_ENDEDITLABELNOW, FALSE, 0);
        starts = sheet.GetConversionStarts();
        marks.SetBookmarkEditing(0, 1);
        return true;
      },
      [&] { return Converted(sheet, starts) && sheet.PreviewTab().Display().IsSettled(); },
      [&] {
        keep("bookmarked.pdf");
        PostMessageA(sheet.m_hWnd, WM_COMMAND, IDCANCEL, 0);
        return true;
      },
  });
  int result = 0, release = 0;
  sheet.OnEndDoc(&a, &result, &release);
  EXPECT_TRUE(script.Finished());
  EXPECT_EQ(copy_error, "");
  EXPECT_EQ(status_page, " Page 1 of 3") << status_page;
  EXPECT_NE(status_zoom.find('%'), std::string::npos) << status_zoom;
  EXPECT_EQ(bookmark_title, "Bookmark (page 1)");
  EXPECT_EQ(kept_pages, "0 ");
  char path[MAX_PATH];
  DeleteRegistryTree(HKEY_CURRENT_USER, GetPrinterKeyPath(kPrinter, path));
}

// The sheet rendered into output objects: a monochrome bitmap, a bitmap like the screen whose
// page box sits where the reader library puts it on the page drawn alone, an enhanced metafile
// file that plays back the same page, and the text of the page in reading order.
TEST_F(PageDisplay, RendersTheSheetIntoBitmapsMetafilesAndText) {
  const std::string job = Job("ausgabe", 0, 2);
  // A third page of three words: two on one line, one on the next.
  const std::string words = FullPath(folder_.path() + "\\woerter.qf");
  {
    std::vector<JobPage> pages(1);
    JobPage& p = pages[0];
    p.width = 600;
    p.length = 800;
    p.Add(OpFont, FontRecord(7, L"Arial", 40, FW_NORMAL));
    p.Add(OpTextAttr, TextAttr(7, 0));
    p.Add(OpTextRun, TextRun(true, "Echo", 100, 500, 24));
    p.Add(OpTextRun, TextRun(true, "Foxtrot", 300, 500, 24));
    p.Add(OpTextRun, TextRun(true, "Golf", 100, 600, 24));
    ASSERT_EQ(WriteConvertJob(words, pages, 100), 1);
  }
  CSpoolFileList list;
  ASSERT_EQ(list.AddFile(job.c_str(), 0, 0, nullptr), 1);
  ASSERT_EQ(list.AddFile(words.c_str(), 0, 0, nullptr), 1);
  CPageDisplayEx display;
  Show(display, &list);
  ASSERT_EQ(display.GetPageCount(), 3);
  HDC dc = GetDC(display.m_hWnd);
  const RECT sheet = display.GetSheetRect();
  const int sw = sheet.right - sheet.left, sh = sheet.bottom - sheet.top;

  HANDLE out = nullptr;
  ASSERT_EQ(display.RenderPage(dc, 0, nullptr, CPageDisplayEx::kRenderMonoBitmap, nullptr, nullptr, &out), 1);
  BITMAP mono = {};
  ASSERT_NE(GetObjectA(out, sizeof mono, &mono), 0);
  EXPECT_EQ(mono.bmBitsPixel, 1);
  EXPECT_EQ(mono.bmWidth, sw);
  EXPECT_EQ(mono.bmHeight, sh);
  DeleteObject(out);

  // The page box against the reader library's drawing of page 2 alone, as parts of the sheet.
  std::string error;
  auto alone = library_pages::DrawPage(job, 1, 100, &error);
  SetQfReaderFolderForTests(TestProgramFolder().c_str());
  ASSERT_TRUE(alone) << error;
  const RECT expected = ColourBox(*alone, kColours[1]);
  auto check_box = [&](const test::WhiteCanvas& canvas, const char* what) {
    SCOPED_TRACE(what);
    const RECT got = ColourBox(canvas, kColours[1]);
    ASSERT_FALSE(IsRectEmpty(&got));
    EXPECT_EQ(CountColour(canvas, kColours[0]), 0);
    const double cx = (got.left + got.right) / 2.0 / sw, cy = (got.top + got.bottom) / 2.0 / sh;
    EXPECT_NEAR(cx, (expected.left + expected.right) / 2.0 / alone->width, 0.04);
    EXPECT_NEAR(cy, (expected.top + expected.bottom) / 2.0 / alone->height, 0.04);
    EXPECT_NEAR(double(got.right - got.left) / sw, double(expected.right - expected.left) / alone->width, 0.06);
  };
  ASSERT_EQ(display.RenderPage(dc, 1, nullptr, CPageDisplayEx::kRenderBitmap, nullptr, nullptr, &out), 1);
  {
    test::WhiteCanvas canvas(sw, sh);
    HDC memory = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(memory, out);
    BitBlt(canvas.dc, 0, 0, sw, sh, memory, 0, 0, SRCCOPY);
    SelectObject(memory, old);
    DeleteDC(memory);
    DeleteObject(out);
    check_box(canvas, "bitmap");
  }

  const std::string emf = exchange_ + "\\sheet2.emf";
  DeleteFileA(emf.c_str());
  ASSERT_EQ(display.RenderPage(dc, 1, nullptr, CPageDisplayEx::kRenderMetafile, emf.c_str(), nullptr, &out), 1);
  {
    ENHMETAHEADER header = {};
    ASSERT_NE(GetEnhMetaFileHeader(static_cast<HENHMETAFILE>(out), sizeof header, &header), 0u);
    EXPECT_EQ(header.dSignature, static_cast<DWORD>(ENHMETA_SIGNATURE));
    test::WhiteCanvas canvas(sw, sh);
    const RECT all = {0, 0, sw, sh};
    ASSERT_TRUE(PlayEnhMetaFile(canvas.dc, static_cast<HENHMETAFILE>(out), &all));
    DeleteEnhMetaFile(static_cast<HENHMETAFILE>(out));
    check_box(canvas, "metafile");
  }
  EXPECT_NE(GetFileAttributesA(emf.c_str()), INVALID_FILE_ATTRIBUTES);
  // A file that cannot be made is said in a box.
  const std::string nowhere = folder_.path() + "\\no\\such\\folder\\sheet.emf";
  EXPECT_EQ(display.RenderPage(dc, 1, nullptr, CPageDisplayEx::kRenderMetafile, nowhere.c_str(), nullptr, &out), 0);
  ASSERT_EQ(boxes_.calls.size(), 1u);
  EXPECT_EQ(boxes_.calls[0].id, static_cast<UINT>(IDS_FILE_CREATE_FAILED));
  boxes_.calls.clear();

  struct TextCase {
    int sheet;
    int line_breaks;
    const char* text;
  };
  for (const TextCase& c : {TextCase{0, 1, "Alpha"}, TextCase{2, 1, "Echo Foxtrot\r\nGolf"},
                            TextCase{2, 0, "Echo FoxtrotGolf"}}) {
    SCOPED_TRACE(c.text);
    PageTextOptions options;
    options.line_breaks = c.line_breaks;
    out = nullptr;
    ASSERT_EQ(display.RenderPage(dc, c.sheet, nullptr, CPageDisplayEx::kRenderText, nullptr, &options, &out), 1);
    ASSERT_NE(out, nullptr);
    const char* text = static_cast<const char*>(GlobalLock(out));
    EXPECT_STREQ(text, c.text);
    GlobalUnlock(out);
    GlobalFree(out);
  }
  // A display without a window, as a job list uses one to copy pages, collects the same text.
  CPageDisplayEx bare;
  bare.SetSpoolDocument(&list);
  out = nullptr;
  ASSERT_EQ(bare.RenderPage(dc, 2, nullptr, CPageDisplayEx::kRenderText, nullptr, nullptr, &out), 1);
  ASSERT_NE(out, nullptr);
  EXPECT_STREQ(static_cast<const char*>(GlobalLock(out)), "Echo Foxtrot\r\nGolf");
  GlobalUnlock(out);
  GlobalFree(out);
  ReleaseDC(display.m_hWnd, dc);
}

// A blank page (inserted into the job) shows the first page of "blank.qf" in the user's jobs
// folder while that file exists, and nothing without it.
TEST_F(PageDisplay, BlankPagesShowTheBlankPageFile) {
  const std::string job = Job("leer", 0, 1);
  CSpoolFileList list;
  ASSERT_EQ(list.AddFile(job.c_str(), 1, 0, nullptr), 1);
  char jobs[MAX_PATH] = {};
  ASSERT_NE(GetJobsDirUser(1, jobs, 1), 0);
  const std::string blank = BlankPageFilePath();
  ASSERT_FALSE(blank.empty());
  ASSERT_TRUE(WritePages(blank, 3, 1));
  CPageDisplayEx display;
  Show(display, &list);
  PageRef first;
  ASSERT_EQ(display.ResolvePage(0, 0, &first), 1);
  display.InsertPageAfter(first);
  ASSERT_EQ(display.GetPageCount(), 2);
  HDC dc = GetDC(display.m_hWnd);
  const RECT sheet = display.GetSheetRect();
  const int sw = sheet.right - sheet.left, sh = sheet.bottom - sheet.top;
  auto render = [&](int index) {
    auto canvas = std::make_unique<test::WhiteCanvas>(sw, sh);
    HANDLE out = nullptr;
    EXPECT_EQ(display.RenderPage(dc, index, nullptr, CPageDisplayEx::kRenderBitmap, nullptr, nullptr, &out), 1);
    HDC memory = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(memory, out);
    BitBlt(canvas->dc, 0, 0, sw, sh, memory, 0, 0, SRCCOPY);
    SelectObject(memory, old);
    DeleteDC(memory);
    DeleteObject(out);
    return canvas;
  };
  auto with_file = render(1);
  EXPECT_GT(CountColour(*with_file, kColours[3]), 100);
  EXPECT_EQ(CountColour(*with_file, kColours[0]), 0);
  DeleteFileA(blank.c_str());
  auto without = render(1);
  EXPECT_EQ(CountColour(*without, kColours[3]), 0);
  EXPECT_EQ(CountColour(*without, kColours[0]), 0);
  ReleaseDC(display.m_hWnd, dc);
}

// Every text the page display and the Preview tab name is in the resource library.
TEST_F(PageDisplay, ItsTextsAreInTheResourceLibrary) {
  for (UINT id : {IDS_PV_UNTITLED, IDS_PV_TIP_CLICK, IDS_PV_DELETE_PAGE, IDS_PV_UNDELETE_ALL, IDS_PV_JOBS_CAPTION,
                  IDS_PV_PREVIEW_CAPTION, IDS_PV_PAGES_WITH_DELETED, IDS_PV_SCROLL_JOB, IDS_PV_COPY_PDF}) {
    CString text;
    EXPECT_TRUE(text.LoadString(id)) << id;
  }
}

}  // namespace
