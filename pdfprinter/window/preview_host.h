// The page base of the conversion window's Preview tab: it lays out the tab's working area, a
// page display and, on its left, a mini property sheet with the jobs and bookmarks mini tabs.
// When the derived page supplies a rebar, the two sit in two of its bands so that the user can
// drag the border between them (the sheet saves the band widths and restores them through
// GetBandWidths / SetBandWidths); without one they sit side by side. A mini sheet without tabs
// leaves the whole area to the display. The page routes key-downs to the display and passes its
// activation on to the mini sheet.
//
// The page display is reached through CHostedPageDisplay, what this page needs of it; the page
// display class implements it, and tests stand in a plain child window.
#pragma once

#include <windows.h>

#include <vector>

#include "classlib/propsheet.h"
#include "window/mini_sheet.h"
#include "window/property_page_ext.h"

// The page display as the host page sees it.
class CHostedPageDisplay {
 public:
  virtual ~CHostedPageDisplay();
  // Creates the display window as a child of the parent; style is the display's own style word.
  virtual BOOL Create(HWND parent, const RECT& rect, UINT id, DWORD style) = 0;
  // A key-down (virtual key, repeat count, key flags); TRUE when the display handled it.
  virtual BOOL OnKey(UINT key, UINT repeat, UINT flags) = 0;
  // Stops the background redraw.
  virtual void CancelRedraw() = 0;
  // Forgets the layout state so that the next layout starts afresh.
  virtual void ResetLayoutState() = 0;
  virtual HWND GetDisplayWindow() const = 0;
};

// The Preview tab's page base: the display beside the mini sheet, in a rebar's two bands when the
// derived page supplies one. A size change of the page (the base's size delta) lays them out again.
class CQfsPreviewTab : public CQfsPropertyPage {
  CLASSLIB_DECLARE_RUNTIME(CQfsPreviewTab)
  CLASSLIB_DECLARE_MESSAGE_MAP()

 public:
  static constexpr UINT kRebarId = 3057;
  static constexpr UINT kMiniSheetId = 3093;
  static constexpr UINT kPageDisplayId = 3094;
  // The display's style word (its own bits 29 to 31).
  static constexpr DWORD kPageDisplayStyle = 0xE0000000;

  CQfsPreviewTab(UINT template_id, UINT caption_id);
  ~CQfsPreviewTab() override;

  // What the derived page supplies.
  virtual CHostedPageDisplay* GetPageDisplay() = 0;
  // The rebar control (an object without its window until this page creates it), or none;
  // create asks the derived page to construct its object if needed.
  virtual CWnd* GetRebar(BOOL create);
  // The area of the display and the mini sheet: the page's client rectangle.
  virtual void GetClientArea(RECT* rect);
  virtual CMiniPropertySheet* GetMiniSheet() = 0;
  // Hides the jobs list's hover tip, forgetting its item, when the page is left (whichever mini
  // tab is in front); nothing here.
  virtual void HideJobsTip();

  BOOL PreTranslateMessage(MSG* msg) override;
  BOOL OnInitDialog() override;
  BOOL OnSetActive() override;
  BOOL OnKillActive() override;
  SIZE OnSizeDelta(int dx, int dy) override;

  // Shows or hides the mini sheet and the rebar as the mini sheet's tabs ask, and places the
  // mini sheet and the display into the rebar's bands or side by side.
  void UpdateLayout();
  // The width of every band in order; 0 and an empty array without a rebar window or when a band
  // cannot be read.
  int GetBandWidths(std::vector<DWORD>* widths);
  // Shares the rebar's client width among the bands in the proportions of the saved widths.
  void SetBandWidths(const DWORD* widths, int count);
  BOOL IsMiniSheetMessage(MSG* msg);
  // Fits the rebar (or the mini sheet and the display) to the client area after a size change.
  void LayoutArea();

 protected:
  bool HandleSetFocus(Message& m);

 private:
  HWND RebarWindow();
  int BandCount();
};
