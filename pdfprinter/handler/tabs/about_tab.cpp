/*
 * Fills and lays out the About page once its dialog exists. OnInitDialog lets the base page set
 * itself up, then centres the picture, writes the texts and binds the two link members to their
 * controls. Titles, notice and link targets come from the shared CommonGlobals, and the version
 * from kAboutVersion. Later size changes go through OnSizeDelta, which adds one step to the base
 * page's layout.
 */
#include "handler/tabs/about_tab.h"

#include <string>

#include "common/dlgfields.h"
#include "common/globals.h"
#include "common/strings.h"
#include "common/wndgeometry.h"
#include "qfx_ids.h"

CLASSLIB_IMPLEMENT_RUNTIME(CQfsAboutTab, CQfsPropertyPage)
CLASSLIB_IMPLEMENT_RUNTIME(CAboutTab, CQfsAboutTab)

CLASSLIB_BEGIN_MESSAGE_MAP(CQfsAboutTab, CQfsPropertyPage)
CLASSLIB_END_MESSAGE_MAP()

CLASSLIB_BEGIN_MESSAGE_MAP(CAboutTab, CQfsAboutTab)
CLASSLIB_END_MESSAGE_MAP()

CQfsAboutTab::CQfsAboutTab(UINT template_id, UINT caption_id) : CQfsPropertyPage(template_id, caption_id) {}
CQfsAboutTab::~CQfsAboutTab() = default;

void CQfsAboutTab::DoDataExchange(CDataExchange* dx) {
  CQfsPropertyPage::DoDataExchange(dx);
  DDX_Control(dx, IDC_QF_ABOUT_PICTURE, picture_);
  DDX_Control(dx, IDC_QF_ABOUT_TITLE, title_);
}

BOOL CQfsAboutTab::OnInitDialog() {
  CQfsPropertyPage::OnInitDialog();
  // The picture sits centred above the title.
  RECT picture = {}, title = {};
  GetWindowRectInParent(GetDlgItem(IDC_QF_ABOUT_PICTURE), &picture);
  GetWindowRectInParent(GetDlgItem(IDC_QF_ABOUT_TITLE), &title);
  const int width = picture.right - picture.left, height = picture.bottom - picture.top;
  // Vertically the picture is centred between the page's top edge and the title: with title.top
  // 100 and a height of 40 it goes to y = 30, leaving 30 above and 30 below.
  MoveWnd(GetDlgItem(IDC_QF_ABOUT_PICTURE), (title.left + title.right) / 2 - width / 2, (title.top - height) / 2);

  const std::string text = std::string(CommonGlobals.AppTitleFull) + " " + kAboutVersion;
  ::SetDlgItemTextA(m_hWnd, IDC_QF_ABOUT_TITLE, text.c_str());
  ::SetDlgItemTextA(m_hWnd, IDC_QF_ABOUT_NOTICE, CommonGlobals.Copyright);

  home_.m_link = CommonGlobals.UrlHome;
  support_.m_link = CommonGlobals.UrlSupport;
  for (CStaticLink* link : {&home_, &support_}) {
    const int id = link == &home_ ? IDC_QF_ABOUT_HOME : IDC_QF_ABOUT_SUPPORT;
    // A link object that already has a window is not subclassed a second time.
    if (!link->m_hWnd) link->SubclassDlgItem(id, m_hWnd);
    link->SizeToText();
    // A test window shows the tab as it will look: its links are not followed.
    link->m_disabled = InTestWindow() ? 1 : 0;
  }
  FormatDlgItemText(m_hWnd, IDC_QF_ABOUT_TEXT, StripAccelerator(text.c_str()).c_str());
  static const DialogTip kTips[] = {{IDC_QF_ABOUT_HOME, IDS_HOME_TIP}, {IDC_QF_ABOUT_SUPPORT, IDS_SUPPORT_TIP}, {0, 0}};
  tool_tips_.Attach(this, kTips);
  ApplyPendingResize();
  MoveWndOffscreen(GetDlgItem(IDC_QF_ABOUT_HIDDEN));
  return TRUE;
}

SIZE CQfsAboutTab::OnSizeDelta(int dx, int dy) {
  const SIZE delta = CQfsPropertyPage::OnSizeDelta(dx, dy);
  // The base layout may have moved the control, so it is sent offscreen again after each resize.
  // Before the dialog exists there is nothing to move.
  if (m_hWnd) MoveWndOffscreen(GetDlgItem(IDC_QF_ABOUT_HIDDEN));
  return delta;
}

CAboutTab::CAboutTab() : CQfsAboutTab(IDD_QF_ABOUT_TAB, IDS_ABOUT_TAB) {}
CAboutTab::~CAboutTab() = default;
