// The Links tab of the conversion window and the printer's settings sheets: whether web and mail
// addresses in the text become links, and how a link is marked (no mark, an underline or a box;
// solid or dotted; one to three lines; in a colour of its own). A sample drawn in the chosen
// style shows the result; clicking it opens the maker's web address. The tab shows and edits the
// window's LinksSettings; every change restarts the conversion at once.
#pragma once

#include <windows.h>

#include <string>

#include "handler/links_settings.h"
#include "window/conversion_restart.h"
#include "window/qfs_property_sheet.h"

class CPdfPropSheet;

class CLinksTab : public CQfsPropertyPage {
  CLASSLIB_DECLARE_RUNTIME(CLinksTab)
  CLASSLIB_DECLARE_MESSAGE_MAP()

 public:
  explicit CLinksTab(CPdfPropSheet& sheet);
  ~CLinksTab() override;
  CLinksTab(const CLinksTab&) = delete;
  CLinksTab& operator=(const CLinksTab&) = delete;

  void LoadSettings();
  void SaveSettings();
  // The style record of the links (from the controls when the tab has a window).
  const LinkStyle* GetLinkStyle();
  // The members from the controls when the tab has a window.
  void TakeControls();
  // The sample's text: the maker's web address followed by a full stop.
  static std::string SampleText();

 protected:
  void DoDataExchange(CDataExchange* dx) override;
  BOOL OnInitDialog() override;
  BOOL OnApply() override;

  bool HandleRefresh(Message& m);
  bool HandleColor(Message& m);
  bool HandleSampleClick(Message& m);
  bool HandleDrawItem(Message& m);
  bool HandleSetCursor(Message& m);

 private:
  LinksSettings& Settings();
  void LayOutSample();
  // The dialog's font, in which the sample line is measured and drawn.
  HFONT SampleFont() const;
  void UpdateControls();
  // After every change: the controls, the sample, and the conversion at once.
  void Refresh();
  void DrawSample(const DRAWITEMSTRUCT& item);

  // The controls of the template.
  enum : int {
    kAutoLinks = 3032, kSize = 3034, kStyle = 3035, kColorButton = 3036, kBorder = 3037, kSampleBefore = 3038,
    kGroup = 3039, kSizeLabel = 3040, kStyleLabel = 3041, kSampleLabel = 3042, kSample = 3043, kSampleAfter = 3044,
    kBorderLabel = 3045, kSetColor = 3152
  };

  CPdfPropSheet& sheet_;
  CConversionRestart restart_;
  int filling_ = 0;
};
