// The Bookmarks tab of the conversion window: whether the PDF gets automatic bookmarks, one per
// job, bookmarks from headings, how many heading levels count, the font (heading format) of each
// level, and whether the outline opens expanded. The values are the window's BookmarksSettings,
// which every conversion reads; in the conversion window each change stops the conversion and
// starts it again, so that the bookmark tree shows the effect.
#pragma once

#include <windows.h>

#include <string>

#include "handler/bookmarks_settings.h"
#include "window/clipboard.h"
#include "window/conversion_restart.h"
#include "window/property_page_ext.h"

class CPdfPropSheet;

// The text that names a heading format: face, size in points, bold and italic (or that it is not
// in the document).
std::string DescribeHeadingFormat(const LOGFONTA& format);

class CBookmarksTab : public CQfsPropertyPage {
  CLASSLIB_DECLARE_RUNTIME(CBookmarksTab)
  CLASSLIB_DECLARE_MESSAGE_MAP()

 public:
  static constexpr UINT kTemplate = 324;
  static constexpr int kAuto = 3153, kEachJob = 3048, kFromText = 3049, kLevels = 3051, kLevelSpin = 3052;
  static constexpr int kGroup = 3056, kFirstLevel = 3076, kDocFonts = 3072, kFonts = 3063, kSize = 3066;
  static constexpr int kSizeSpin = 3154, kUnit = 3067, kBold = 3069, kItalic = 3070, kClipboard = 3055;
  static constexpr int kExpand = 3207, kLoad = 190, kSave = 191;

  explicit CBookmarksTab(CPdfPropSheet* sheet);
  ~CBookmarksTab() override;

  void LoadSettings();
  // Reads the controls (when the page has a window) and writes the values.
  void SaveSettings(int force);
  // Scans the documents' fonts and fills the font list.
  void FillFontList();
  int GetCurrentLevel() const { return level_; }

 protected:
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* dx) override;
  BOOL OnApply() override;
  BOOL OnKillActive() override;
  BOOL OnSetActive() override;

  bool HandleAuto(Message& m);
  bool HandleFromText(Message& m);
  bool HandleEachJob(Message& m);
  bool HandleExpand(Message& m);
  bool HandleDocFonts(Message& m);
  bool HandleLevelButton(Message& m);
  bool HandleLevels(Message& m);
  bool HandleFormatChange(Message& m);
  bool HandleTimer(Message& m);
  bool HandleLoad(Message& m);
  bool HandleClipboardButton(Message& m);
  bool HandleDrawClipboard(Message& m);
  bool HandleSave(Message& m);

 private:
  BookmarksSettings& Settings() const;
  int InConversionWindow() const;
  void RefreshRows();
  void ApplyControls();
  void UpdateVisibility();
  void ShowRun(int first, int last, bool show);
  // Offers the rich text's format on the clipboard for the current level, when it is one to take.
  void UpdateClipboardButton();
  // The formats were loaded from a file: level 1 is current and takes them.
  void FormatsLoaded();

  CPdfPropSheet* sheet_;
  int level_ = 1;
  double size_ = 16.0;
  int bold_ = 1, italic_ = 0;
  int doc_fonts_available_ = 1;
  int filling_ = 0;
  CConversionRestart restart_;
  CClipboardWatcher clipboard_watcher_;
  LOGFONTA clipboard_format_ = {};
  RECT group_rect_ = {};  // the frame as the template made it
};
