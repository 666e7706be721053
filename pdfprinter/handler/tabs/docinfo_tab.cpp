/*
 * Connects the controls of the document information tab with the DocInfoSettings owned by the
 * sheet; the tab keeps no copy of the values. DoDataExchange carries values in both directions:
 * TakeControls reads the controls and FillControls writes them. A user's change schedules a
 * delayed restart, which the timer, or leaving the tab, flushes. While filling_ is above zero,
 * notifications caused by the tab's own writes schedule nothing. Code that changes members must
 * call FillControls before UpdateControls, because the latter reads the controls back first.
 */
#include "handler/tabs/docinfo_tab.h"

#include <commctrl.h>

#include <cstdio>

#include "handler/pdf_propsheet.h"
#include "handler/tabs/doc_tab_exchange.h"
#include "jobfile/spool_file_list.h"
#include "qfx_ids.h"

CLASSLIB_IMPLEMENT_RUNTIME(CDocInfoTab, CQfsPropertyPage)

namespace {

// The zoom list holds the fitting choices at 0 to 3, percentages at 4 to 11 and the own value at
// 12. OnInitDialog must add the items in this order, since the index is what the settings hold.
constexpr int kOwnZoomItem = 12;
// Major version in the high byte, minor in the low one: 0x0104 is PDF 1.4.
constexpr WORD kDocInfoLevel14 = 0x0104, kDocInfoLevel15 = 0x0105;
constexpr int kMaxZoomPercent = 9999, kMaxSpinPages = 32767;

// The position in these tables is the stored value, so the order must stay. The entries that need
// a higher PDF level come last, which lets OnSetActive leave them out by passing a smaller count.
const UINT kLayoutItems[] = {IDS_LAYOUT_SINGLE, IDS_LAYOUT_ONE_COLUMN, IDS_LAYOUT_TWO_COLUMNS};
const UINT kPanelItems[] = {IDS_PANEL_NONE, IDS_PANEL_BOOKMARKS, IDS_PANEL_THUMBNAILS, IDS_PANEL_LAYERS};
const UINT kCaptionItems[] = {IDS_CAPTION_FILE_NAME, IDS_CAPTION_TITLE};

bool IdBetween(int id, int first, int last) { return id >= first && id <= last; }

}  // namespace

// The range entries name no notification code, so HandleChange has to sort the codes itself.
CLASSLIB_BEGIN_MESSAGE_MAP(CDocInfoTab, CQfsPropertyPage)
  OnCommandRange(kTitle, kKeywords, &CDocInfoTab::HandleChange),
  OnCommand(kInitialPage, &CDocInfoTab::HandleChange, EN_CHANGE),
  OnCommand(kOwnZoom, &CDocInfoTab::HandleOwnZoomText, EN_CHANGE),
  OnCommandRange(kResize, kCenter, &CDocInfoTab::HandleChange),
  OnCommand(kFullScreen, &CDocInfoTab::HandleChange, BN_CLICKED),
  OnCommandRange(kHideMenuBar, kHideWindowUi, &CDocInfoTab::HandleChange),
  OnCommand(kContinuous, &CDocInfoTab::HandleChange, BN_CLICKED),
  OnCommand(kOddLeft, &CDocInfoTab::HandleChange, BN_CLICKED),
  OnCommand(kFitContent, &CDocInfoTab::HandleChange, BN_CLICKED),
  OnCommand(kPanel, &CDocInfoTab::HandleChange, CBN_SELCHANGE),
  OnCommand(kCaption, &CDocInfoTab::HandleChange, CBN_SELCHANGE),
  OnCommand(kLayout, &CDocInfoTab::HandleLayout, CBN_SELCHANGE),
  OnCommand(kZoom, &CDocInfoTab::HandleZoom, CBN_SELCHANGE),
  OnCommand(kDefaults, &CDocInfoTab::HandleDefaults, BN_CLICKED),
  OnMessage(WM_TIMER, &CDocInfoTab::HandleTimer),
CLASSLIB_END_MESSAGE_MAP()

CDocInfoTab::CDocInfoTab(CPdfPropSheet& sheet) : CQfsPropertyPage(IDD_QF_DOCINFO_TAB, IDS_DOCINFO_TAB), sheet_(sheet) {}
CDocInfoTab::~CDocInfoTab() = default;

DocInfoSettings& CDocInfoTab::Settings() { return sheet_.DocInfoTab(); }

void CDocInfoTab::LoadSettings() { Settings().LoadSettings(sheet_.GetPrinterName().c_str()); }

void CDocInfoTab::SaveSettings(int force) {
  // The mode counts only once the sheet has a window; before that, an unforced call writes too.
  if (sheet_.m_hWnd && sheet_.GetMode() == kSheetWindow && !force) return;
  TakeControls();
  Settings().SaveSettings(sheet_.GetPrinterName().c_str());
}

void CDocInfoTab::GetZoom(int* type, int* value) {
  // Takes in edits still sitting in the controls, so the answer matches the screen; without a
  // window the members answer as they are.
  TakeControls();
  Settings().GetZoom(type, value);
}

int CDocInfoTab::GetInitialPageIndex() {
  TakeControls();
  return Settings().GetInitialPageIndex();
}

void CDocInfoTab::TakeControls() {
  if (m_hWnd) UpdateData(TRUE);
}

void CDocInfoTab::DoDataExchange(CDataExchange* dx) {
  CQfsPropertyPage::DoDataExchange(dx);
  DocInfoSettings& s = Settings();
  doc_tabs::ExchangeText(dx, kAuthor, s.author);
  doc_tabs::ExchangeText(dx, kKeywords, s.keywords);
  doc_tabs::ExchangeText(dx, kSubject, s.subject);
  doc_tabs::ExchangeText(dx, kTitle, s.title);
  doc_tabs::ExchangeCheck(dx, kCenter, s.center_window);
  doc_tabs::ExchangeCheck(dx, kFullScreen, s.full_screen);
  doc_tabs::ExchangeCheck(dx, kHideMenuBar, s.hide_menu_bar);
  doc_tabs::ExchangeCheck(dx, kHideToolBar, s.hide_tool_bar);
  doc_tabs::ExchangeCheck(dx, kHideWindowUi, s.hide_window_controls);
  doc_tabs::ExchangeCheck(dx, kResize, s.resize_window);
  doc_tabs::ExchangeText(dx, kInitialPage, s.initial_page);
  doc_tabs::ExchangeListIndex(dx, kPanel, s.panel);
  doc_tabs::ExchangeListIndex(dx, kCaption, s.caption);
  doc_tabs::ExchangeCheck(dx, kContinuous, s.continuous);
  doc_tabs::ExchangeCheck(dx, kOddLeft, s.odd_pages_left);
  doc_tabs::ExchangeListIndex(dx, kZoom, s.zoom_index);
  doc_tabs::ExchangeText(dx, kOwnZoom, s.custom_zoom);
  doc_tabs::ExchangeCheck(dx, kFitContent, s.fit_content);
  doc_tabs::ExchangeListIndex(dx, kLayout, s.page_layout);
}

void CDocInfoTab::FillControls() {
  // A counter, not a flag, so that a fill during initialisation ends at 1 again and keeps restarts
  // blocked. Edits send EN_CHANGE while their text is being set, so the handlers run inside
  // UpdateData and see the raised count.
  ++filling_;
  UpdateData(FALSE);
  --filling_;
}

BOOL CDocInfoTab::OnInitDialog() {
  CQfsPropertyPage::OnInitDialog();
  CPdfPropSheet* sheet = &sheet_;
  restart_.Attach(sheet_.m_hWnd, m_hWnd, [sheet] { return sheet->GetMode(); });
  // The lists need their items before FillControls, as an index cannot be selected in an empty
  // list.
  doc_tabs::FillList(GetDlgItem(kLayout), kLayoutItems, 3);
  doc_tabs::FillList(GetDlgItem(kPanel), kPanelItems, 4);
  doc_tabs::FillList(GetDlgItem(kCaption), kCaptionItems, 2);
  if (HWND zoom = GetDlgItem(kZoom)) {
    const UINT fitting[] = {IDS_ZOOM_NONE, IDS_ZOOM_FIT_WIDTH, IDS_ZOOM_FIT_HEIGHT, IDS_ZOOM_FIT_PAGE};
    doc_tabs::FillList(zoom, fitting, 4);
    for (int item = 4; item < kOwnZoomItem; ++item) {
      char text[16];
      // The label comes from the same ItemPercent that HandleZoom uses, so the text and the value
      // of an item agree.
      std::snprintf(text, sizeof text, "%d%%", DocInfoSettings::ItemPercent(item));
      ::SendMessageA(zoom, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
    }
    ::SendMessageA(zoom, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(doc_tabs::LoadText(IDS_ZOOM_OWN_VALUE).c_str()));
  }
  ::SendDlgItemMessageA(m_hWnd, kOwnZoomSpin, UDM_SETRANGE32, 1, kMaxZoomPercent);
  FillControls();
  UpdateControls();
  // Opens the way for restarts, after the controls have their first values.
  filling_ = 0;
  ApplyPendingResize();
  return TRUE;
}

// The PDF level belongs to another tab and may have changed since the last visit, so the limits
// and lists are set up again on activation.
BOOL CDocInfoTab::OnSetActive() {
  const WORD level = sheet_.SettingsTab().GetPdfLevel();
  DocInfoSettings& s = Settings();
  // The lists offer what the fixed PDF level can hold; a stored choice beyond them is the first.
  const int panels = level != 0 && level < kDocInfoLevel15 ? 3 : 4;
  // Done before the refill. With level 0x0104 three panels are offered, so a stored 3 (layers)
  // becomes 0; level 0 means no fixed level and leaves four.
  if (s.panel >= static_cast<DWORD>(panels)) s.panel = 0;
  doc_tabs::FillList(GetDlgItem(kPanel), kPanelItems, panels);
  const int captions = level != 0 && level < kDocInfoLevel14 ? 1 : 2;
  if (s.caption >= static_cast<DWORD>(captions)) s.caption = 0;
  doc_tabs::FillList(GetDlgItem(kCaption), kCaptionItems, captions);
  // Stays 0 outside the conversion window or without a job list, and the spin range then ends at
  // kMaxSpinPages.
  int pages = 0;
  if (sheet_.m_hWnd && sheet_.GetMode() == kSheetWindow) {
    if (CSpoolFileList* list = sheet_.JobList()) pages = list->GetTotalPages(0);
  }
  ::SendDlgItemMessageA(m_hWnd, kPageSpin, UDM_SETRANGE32, 1, pages >= 1 ? pages : kMaxSpinPages);
  // Refilling the lists lost their selections; this restores them from the members before
  // UpdateControls reads the controls.
  FillControls();
  UpdateControls();
  return CQfsPropertyPage::OnSetActive();
}

BOOL CDocInfoTab::OnKillActive() {
  // Before the flush, so that a restart still waiting finds the latest values in the members.
  TakeControls();
  restart_.Flush();
  return CQfsPropertyPage::OnKillActive();
}

BOOL CDocInfoTab::OnApply() {
  // Forced, because an unforced save returns early in the conversion window.
  SaveSettings(1);
  return CQfsPropertyPage::OnApply();
}

void CDocInfoTab::UpdateControls() {
  if (!m_hWnd) return;
  // Overwrites the members with the controls' contents; a member changed but not yet shown would
  // be lost here.
  TakeControls();
  const DocInfoSettings& s = Settings();
  // Continuous scrolling has no meaning for the single page layout (0), and the side of odd pages
  // matters for two columns (2) alone.
  doc_tabs::ShowControl(m_hWnd, kContinuous, true, s.page_layout != 0);
  doc_tabs::ShowControl(m_hWnd, kOddLeft, true, s.page_layout == 2);
  const bool fitting = s.zoom_index >= 1 && s.zoom_index <= 3;
  doc_tabs::ShowControl(m_hWnd, kFitContent, fitting, fitting);
  const bool own = s.zoom_index == kOwnZoomItem;
  doc_tabs::ForControls(m_hWnd, kOwnZoomFirst, kOwnZoomLast, [own](HWND c) { ::ShowWindow(c, own ? SW_SHOWNA : SW_HIDE); });
}

void CDocInfoTab::Restart() {
  if (!filling_) restart_.Schedule(kRestartDelayMs);
}

bool CDocInfoTab::HandleChange(Message& m) {
  const int id = LOWORD(m.wparam), code = HIWORD(m.wparam);
  const bool text = IdBetween(id, kTitle, kKeywords) || id == kInitialPage;
  // For example, an edit's EN_KILLFOCUS gives false and is left to others, while its EN_CHANGE
  // restarts. The members are not updated here; TakeControls does that when they are needed.
  if (text ? code != EN_CHANGE : (code != BN_CLICKED && code != CBN_SELCHANGE)) return false;
  Restart();
  m.result = 0;
  return true;
}

bool CDocInfoTab::HandleOwnZoomText(Message& m) {
  m.result = 0;
  // Reading the controls in the middle of a fill would replace members whose controls have not
  // been written yet, such as the page layout.
  if (filling_) return true;
  TakeControls();
  Restart();
  return true;
}

bool CDocInfoTab::HandleLayout(Message& m) {
  UpdateControls();
  Restart();
  m.result = 0;
  return true;
}

bool CDocInfoTab::HandleZoom(Message& m) {
  DocInfoSettings& s = Settings();
  // Must be read before UpdateControls, which replaces zoom_index with the new selection.
  const int previous = s.zoom_index;
  UpdateControls();
  if (s.zoom_index == kOwnZoomItem) {
    if (s.custom_zoom.empty()) {
      // An empty own value starts from the percentage of the item left, or from 100 when that item
      // has none (ItemPercent gives 0). A value already entered is kept.
      const int percent = DocInfoSettings::ItemPercent(previous);
      s.custom_zoom = std::to_string(percent ? percent : 100);
      // Keeps the EN_CHANGE of this write from reading the controls back and scheduling a restart
      // of its own.
      ++filling_;
      SetDlgItemTextA(m_hWnd, kOwnZoom, s.custom_zoom.c_str());
      --filling_;
    }
    doc_tabs::FocusAndSelect(m_hWnd, kOwnZoom);
  }
  Restart();
  m.result = 0;
  return true;
}

bool CDocInfoTab::HandleDefaults(Message& m) {
  m.result = 0;
  if (InTestWindow()) return true;
  // Brings in texts typed but not yet taken, since the four document texts are carried over from
  // the members.
  TakeControls();
  DocInfoSettings& s = Settings();
  const DocInfoSettings fresh;
  // The document's own texts stay.
  DocInfoSettings defaults = fresh;
  defaults.author = s.author;
  defaults.keywords = s.keywords;
  defaults.subject = s.subject;
  defaults.title = s.title;
  s = defaults;
  // Has to come before UpdateControls, which would otherwise read the old controls back over the
  // defaults.
  FillControls();
  UpdateControls();
  Restart();
  return true;
}

bool CDocInfoTab::HandleTimer(Message& m) {
  if (m.wparam == CConversionRestart::kTimerId) restart_.Flush();
  // Not marked as handled, so the message goes on to further handling, also for the timer flushed
  // here.
  return false;
}
