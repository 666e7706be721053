#include "handler/bookmarks/bookmarks_mini_tab.h"

#include "common/wndplace.h"

CLASSLIB_IMPLEMENT_RUNTIME(CBookmarksMiniTab, CMiniPropertyPage)

CBookmarksMiniTab::CBookmarksMiniTab() = default;
CBookmarksMiniTab::~CBookmarksMiniTab() = default;

void CBookmarksMiniTab::DoDataExchange(CDataExchange* dx) {
  CMiniPropertyPage::DoDataExchange(dx);
  DDX_Control(dx, kTreeId, tree_);
}

void CBookmarksMiniTab::OnSizeChanged(int dx, int dy) {
  CMiniPropertyPage::OnSizeChanged(dx, dy);
  if (tree_.m_hWnd) GrowWindow(tree_.m_hWnd, dx, dy);
}
