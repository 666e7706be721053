// The About tab: the product's picture, name and version, the maker's notice line and two links
// to the maker's web pages. In a test window the links open nothing; the links open only web and
// mail addresses, whatever the registry's overrides of their targets say.
#pragma once

#include <windows.h>

#include "window/property_page_ext.h"
#include "window/static_link.h"

// The version the About page names.
inline constexpr char kAboutVersion[] = "2.46";

class CQfsAboutTab : public CQfsPropertyPage {
  CLASSLIB_DECLARE_RUNTIME(CQfsAboutTab)
  CLASSLIB_DECLARE_MESSAGE_MAP()

 public:
  CQfsAboutTab(UINT template_id, UINT caption_id);
  ~CQfsAboutTab() override;

  SIZE OnSizeDelta(int dx, int dy) override;
  const CStaticLink& GetHomeLink() const { return home_; }
  const CStaticLink& GetSupportLink() const { return support_; }

 protected:
  void DoDataExchange(CDataExchange* dx) override;
  BOOL OnInitDialog() override;

 private:
  CStaticLink home_;
  CStaticLink support_;
  CWnd picture_;
  CWnd title_;
};

class CAboutTab : public CQfsAboutTab {
  CLASSLIB_DECLARE_RUNTIME(CAboutTab)
  CLASSLIB_DECLARE_MESSAGE_MAP()

 public:
  CAboutTab();
  ~CAboutTab() override;
};
