/*
 * Wraps the system's property sheets: a page is a dialog whose sheet notifications become virtual
 * calls, and a sheet collects pages and shows them. Each page fills its record in the constructor,
 * and MakeSheet copies the records into one block for PropertySheetA. When the system is about to
 * make a page, PageCallback announces the object so that it takes the window, and OnInitDialog
 * closes that step. DoModal and Create both make a modeless sheet; DoModal adds a disabled owner
 * and a message loop. The sheet stores plain pointers, so the pages must live as long as it uses
 * them.
 */
#include "classlib/propsheet.h"

#include <cstring>

CLASSLIB_IMPLEMENT_RUNTIME(CPropertyPage, CDialog)
CLASSLIB_IMPLEMENT_RUNTIME(CPropertySheet, CWnd)

CLASSLIB_BEGIN_MESSAGE_MAP(CPropertyPage, CDialog)
  OnNotify(static_cast<UINT>(PSN_SETACTIVE), &CPropertyPage::HandleSetActive),
  OnNotify(static_cast<UINT>(PSN_KILLACTIVE), &CPropertyPage::HandleKillActive),
  OnNotify(static_cast<UINT>(PSN_APPLY), &CPropertyPage::HandleApply),
  OnNotify(static_cast<UINT>(PSN_RESET), &CPropertyPage::HandleReset),
  OnNotify(static_cast<UINT>(PSN_QUERYCANCEL), &CPropertyPage::HandleQueryCancel),
  OnNotify(static_cast<UINT>(PSN_WIZBACK), &CPropertyPage::HandleWizardBack),
  OnNotify(static_cast<UINT>(PSN_WIZNEXT), &CPropertyPage::HandleWizardNext),
  OnNotify(static_cast<UINT>(PSN_WIZFINISH), &CPropertyPage::HandleWizardFinish),
  OnNotify(static_cast<UINT>(PSN_HELP), &CPropertyPage::HandleHelpNotify),
CLASSLIB_END_MESSAGE_MAP()

CLASSLIB_BEGIN_MESSAGE_MAP(CPropertySheet, CWnd)
  OnMessage(WM_INITDIALOG, &CPropertySheet::HandleInitDialog),
CLASSLIB_END_MESSAGE_MAP()

CPropertyPage::CPropertyPage(UINT template_id, UINT caption_id) : CDialog(template_id, nullptr) {
  std::memset(&m_psp, 0, sizeof m_psp);
  m_psp.dwSize = kPropSheetPageSize;
  m_psp.dwFlags = PSP_USECALLBACK;
  m_psp.hInstance = classlib::GetResourceHandle();
  m_psp.pszTemplate = MAKEINTRESOURCEA(template_id);
  m_psp.pfnDlgProc = DialogProc;
  // The way back from the system's record to this object; PageCallback reads it.
  m_psp.lParam = reinterpret_cast<LPARAM>(this);
  m_psp.pfnCallback = PageCallback;
  if (caption_id && caption_.LoadString(caption_id)) {
    m_psp.dwFlags |= PSP_USETITLE;
    // Points into caption_, which must stay unchanged while the record is in use. Without a
    // caption the tab shows the template's own title.
    m_psp.pszTitle = caption_;
  }
}

CPropertyPage::~CPropertyPage() = default;

UINT CALLBACK CPropertyPage::PageCallback(HWND, UINT message, PROPSHEETPAGEA* record) {
  if (message == PSPCB_CREATE && record) {
    // The page's window is the next one the thread makes: the object takes it from its first
    // message on, also inside another program's sheet.
    auto* page = reinterpret_cast<CPropertyPage*>(record->lParam);
    // A page that has its window already is not announced again.
    if (page && !page->m_hWnd) {
      BeginCreate(page);
      page->create_pending_ = 1;
    }
  }
  // Zero in answer to PSPCB_CREATE would stop the page from being made.
  return 1;
}

BOOL CPropertyPage::OnInitDialog() {
  // Pairs with the BeginCreate in PageCallback, once per announced window, and before the controls
  // are loaded.
  if (create_pending_) {
    create_pending_ = 0;
    EndCreate();
  }
  return CDialog::OnInitDialog();
}

BOOL CPropertyPage::OnSetActive() { return TRUE; }
// A failed exchange keeps the user on this page. The sheet also asks this of the current page on
// OK and Apply, so OnApply finds the members already saved.
BOOL CPropertyPage::OnKillActive() { return UpdateData(TRUE); }
BOOL CPropertyPage::OnApply() { return TRUE; }
void CPropertyPage::OnReset() {}
BOOL CPropertyPage::OnQueryCancel() { return TRUE; }
LRESULT CPropertyPage::OnWizardBack() { return 0; }
LRESULT CPropertyPage::OnWizardNext() { return 0; }
BOOL CPropertyPage::OnWizardFinish() { return TRUE; }
// Empty on purpose: CDialog's version would call EndDialog, which destroys the window when no
// modal loop of its own runs, taking the page out from under its sheet.
void CPropertyPage::OnOK() {}
void CPropertyPage::OnCancel() {}

void CPropertyPage::SetModified(BOOL changed) {
  HWND sheet = GetSheetWindow();
  // Turns the sheet's Apply button on or off; the sheet keeps the mark per page, hence the page's
  // handle.
  if (sheet) ::SendMessageA(sheet, changed ? PSM_CHANGED : PSM_UNCHANGED, reinterpret_cast<WPARAM>(m_hWnd), 0);
}

HWND CPropertyPage::GetSheetWindow() const { return m_hWnd ? ::GetParent(m_hWnd) : nullptr; }

bool CPropertyPage::HandleSetActive(Message& m) {
  // -1 refuses the activation and makes the sheet move on to another page.
  m.result = OnSetActive() ? 0 : -1;
  return true;
}
bool CPropertyPage::HandleKillActive(Message& m) {
  // The sheet's sense is the reverse of the virtual's: TRUE here means stay, so a successful
  // OnKillActive answers FALSE. HandleQueryCancel and HandleWizardFinish turn theirs round
  // likewise.
  m.result = OnKillActive() ? FALSE : TRUE;
  return true;
}
bool CPropertyPage::HandleApply(Message& m) {
  // The refusal keeps the sheet open with this page in front.
  m.result = OnApply() ? PSNRET_NOERROR : PSNRET_INVALID_NOCHANGEPAGE;
  return true;
}
bool CPropertyPage::HandleReset(Message& m) {
  OnReset();
  m.result = 0;
  return true;
}
bool CPropertyPage::HandleQueryCancel(Message& m) {
  m.result = OnQueryCancel() ? FALSE : TRUE;
  return true;
}
bool CPropertyPage::HandleWizardBack(Message& m) {
  m.result = OnWizardBack();
  return true;
}
bool CPropertyPage::HandleWizardNext(Message& m) {
  // 0 goes to the following page, -1 stays, and another value names the page to go to by its
  // template id.
  m.result = OnWizardNext();
  return true;
}
bool CPropertyPage::HandleWizardFinish(Message& m) {
  m.result = OnWizardFinish() ? FALSE : TRUE;
  return true;
}

CPropertySheet::CPropertySheet(const char* caption, HWND parent, UINT select_page) : caption_(caption) {
  std::memset(&m_psh, 0, sizeof m_psh);
  // The size tells the system which fields exist, here those of the structure's first version.
  m_psh.dwSize = PROPSHEETHEADERA_V1_SIZE;
  m_psh.dwFlags = PSH_PROPSHEETPAGE;
  m_psh.hwndParent = parent;
  m_psh.hInstance = classlib::GetResourceHandle();
  m_psh.pszCaption = caption_;
  m_psh.nStartPage = select_page;
}

CPropertySheet::~CPropertySheet() = default;

void CPropertySheet::SetTitle(const char* caption) {
  caption_ = caption;
  // The assignment may have moved the text, so the header's pointer is taken anew.
  m_psh.pszCaption = caption_;
  if (m_hWnd) ::SetWindowTextA(m_hWnd, caption_);
}

void CPropertySheet::AddPage(CPropertyPage* page) {
  if (!page) return;
  try {
    pages_.push_back(page);
  } catch (...) {
    return;
  }
  if (m_hWnd) {
    HPROPSHEETPAGE handle = CreatePropertySheetPageA(&page->m_psp);
    // A sheet that accepts the handle owns it from then on; a refused one must be destroyed here.
    if (handle && !PropSheet_AddPage(m_hWnd, handle)) DestroyPropertySheetPage(handle);
  }
}

void CPropertySheet::RemovePage(int index) {
  if (index < 0 || index >= GetPageCount()) return;
  // The window goes first, while index still means the same page in the sheet and in pages_.
  if (m_hWnd) PropSheet_RemovePage(m_hWnd, index, nullptr);
  pages_.erase(pages_.begin() + index);
}

CPropertyPage* CPropertySheet::GetPage(int index) const {
  return index >= 0 && index < GetPageCount() ? pages_[static_cast<std::size_t>(index)] : nullptr;
}

int CPropertySheet::GetPageIndex(const CPropertyPage* page) const {
  for (int i = 0; i < GetPageCount(); ++i) {
    if (pages_[static_cast<std::size_t>(i)] == page) return i;
  }
  return -1;
}

int CPropertySheet::GetActiveIndex() const {
  // Before there is a window, the start page stands in for the active one; SetActivePage sets the
  // same field.
  if (!m_hWnd) return static_cast<int>(m_psh.nStartPage);
  HWND current = PropSheet_GetCurrentPageHwnd(m_hWnd);
  return current ? static_cast<int>(PropSheet_HwndToIndex(m_hWnd, current)) : -1;
}

BOOL CPropertySheet::SetActivePage(int index) {
  if (index < 0 || index >= GetPageCount()) return FALSE;
  if (!m_hWnd) {
    m_psh.nStartPage = static_cast<UINT>(index);
    return TRUE;
  }
  return PropSheet_SetCurSel(m_hWnd, nullptr, index);
}

HWND CPropertySheet::GetTabControl() const { return m_hWnd ? PropSheet_GetTabControl(m_hWnd) : nullptr; }

HWND CPropertySheet::MakeSheet(HWND parent, DWORD extra_flags) {
  if (m_hWnd || pages_.empty()) return nullptr;
  try {
    // The system wants the records side by side and steps by their dwSize, so the third page's
    // record starts at 2 * kPropSheetPageSize.
    records_.assign(pages_.size() * kPropSheetPageSize, 0);
  } catch (...) {
    return nullptr;
  }
  for (std::size_t i = 0; i < pages_.size(); ++i) {
    std::memcpy(&records_[i * kPropSheetPageSize], &pages_[i]->m_psp, kPropSheetPageSize);
  }
  m_psh.dwFlags |= PSH_PROPSHEETPAGE | extra_flags;
  m_psh.hwndParent = parent;
  m_psh.nPages = static_cast<UINT>(pages_.size());
  m_psh.ppsp = reinterpret_cast<LPCPROPSHEETPAGEA>(records_.data());
  // The constructor takes select_page unchecked: 5 with three pages opens the first.
  if (m_psh.nStartPage >= m_psh.nPages) m_psh.nStartPage = 0;
  BeginCreate(this);
  const INT_PTR made = PropertySheetA(&m_psh);
  EndCreate();
  HWND window = reinterpret_cast<HWND>(made);
  // Failure comes back as 0 or -1, success as the window's handle, which must be the one this
  // object took.
  if (made <= 0 || window != m_hWnd) {
    if (made > 0 && ::IsWindow(window)) ::DestroyWindow(window);
    return nullptr;
  }
  return window;
}

INT_PTR CPropertySheet::DoModal() {
  HWND owner = m_psh.hwndParent ? GetAncestor(m_psh.hwndParent, GA_ROOT) : nullptr;
  const BOOL owner_was_enabled = owner && IsWindowEnabled(owner);
  // A modeless sheet returns at once, which lets the loop below be the library's own, with its
  // pre-translation of messages.
  HWND window = MakeSheet(m_psh.hwndParent, PSH_MODELESS);
  if (!window) return -1;
  if (owner_was_enabled) EnableWindow(owner, FALSE);
  // A sheet that its initialisation has shown already keeps its state. Every part is drawn
  // before the loop takes the work the initialisation posted, so the window never shows half.
  if (!::IsWindowVisible(window)) ::ShowWindow(window, show_command_);
  ::UpdateWindow(window);
  // A modeless sheet has ended once it has no current page (OK, Cancel or close pressed).
  RunModalLoop([this] { return !m_hWnd || PropSheet_GetCurrentPageHwnd(m_hWnd) == nullptr; });
  INT_PTR result = IDCANCEL;
  if (m_hWnd) {
    // The result has to be asked for while the window still exists. Any positive status counts as
    // OK, a request to restart included.
    const LRESULT status = ::SendMessageA(m_hWnd, PSM_GETRESULT, 0, 0);
    if (status > 0) result = IDOK;
  }
  // The owner is enabled and activated before the sheet goes, so that the activation does not pass
  // to another program.
  if (owner_was_enabled) EnableWindow(owner, TRUE);
  if (owner) SetActiveWindow(owner);
  DestroyWindow();
  return result;
}

BOOL CPropertySheet::Create(HWND parent) {
  HWND window = MakeSheet(parent, PSH_MODELESS);
  if (!window) return FALSE;
  // Skipped only when the sheet is visible already and no special show command was asked for.
  if (show_command_ != SW_SHOWNORMAL || !::IsWindowVisible(window)) ::ShowWindow(window, show_command_);
  return TRUE;
}

// The Help button reaches the page as a command, where dialogs and pages handle help alike.
bool CPropertyPage::HandleHelpNotify(Message& m) {
  // Sent to the page's own window, so its message table sees ID_HELP like a menu or button
  // command.
  SendMessage(WM_COMMAND, ID_HELP, 0);
  m.result = 0;
  return true;
}

bool CPropertySheet::HandleInitDialog(Message& m) {
  // The system's initialisation runs first, so that the tab style and OnInitDialog work on a sheet
  // that is set up.
  m.result = Default();
  if (!stacked_) {
    HWND tabs = GetTabControl();
    // Without this style the tabs stay in one row and scroll when they do not fit.
    if (tabs) SetWindowLongA(tabs, GWL_STYLE, GetWindowLongA(tabs, GWL_STYLE) & ~TCS_MULTILINE);
  }
  try {
    OnInitDialog();
  } catch (...) {
  }
  // An initialisation that asked for another show command (maximised, say) is shown with it now
  // that it is over, before the dialog manager would show it as it is.
  if (show_command_ != SW_SHOWNORMAL && !::IsWindowVisible(m_hWnd)) ::ShowWindow(m_hWnd, show_command_);
  return true;
}

BOOL CPropertySheet::OnInitDialog() { return TRUE; }

BOOL CPropertySheet::PreTranslateMessage(MSG* msg) {
  if (CWnd::PreTranslateMessage(msg)) return TRUE;
  if (!m_hWnd || msg->message < WM_KEYFIRST || msg->message > WM_KEYLAST) return FALSE;
  // Beyond Tab, Enter and Esc this handles the sheet's own keys, such as Ctrl+Tab to change pages.
  return PropSheet_IsDialogMessage(m_hWnd, msg);
}
