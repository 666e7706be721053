// The page of the Preview tab's mini sheet that holds the bookmark tree (control 3058 of its
// template); the tree follows the page's size.
#pragma once

#include "handler/bookmarks/bookmark_tree.h"
#include "window/mini_sheet.h"

class CBookmarksMiniTab : public CMiniPropertyPage {
  CLASSLIB_DECLARE_RUNTIME(CBookmarksMiniTab)

 public:
  static constexpr UINT kTemplate = 338;
  static constexpr UINT kTreeId = 3058;

  CBookmarksMiniTab();
  ~CBookmarksMiniTab() override;

  CBookmarkTreeCtrl& GetTree() { return tree_; }
  void OnSizeChanged(int dx, int dy) override;

 protected:
  void DoDataExchange(CDataExchange* dx) override;

 private:
  CBookmarkTreeCtrl tree_;
};
