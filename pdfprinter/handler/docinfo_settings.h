// The Document information tab's stored values without a window: the four document information
// texts and the viewer preferences a PDF asks its reader to apply when it opens. Stored per
// printer and user in the printer's key; the tab of the conversion window shows and edits this
// object, and every conversion copies it into its document settings.
#pragma once

#include <windows.h>

#include <string>

struct DocInfoSettings {
  std::string author, keywords, subject, title;
  DWORD center_window = 0, full_screen = 0, hide_menu_bar = 0, hide_tool_bar = 0, hide_window_controls = 0;
  DWORD resize_window = 0;
  std::string initial_page = "1";  // 1-based page number as typed
  DWORD panel = 0;                 // list index: the PDF's page mode
  DWORD caption = 0;               // list index: 1 shows the document title
  DWORD continuous = 0, odd_pages_left = 1;
  int zoom_index = 0;  // 0 none, 1-3 the fitting modes, 4-11 the percentages, 12 own value
  std::string custom_zoom;  // per cent as typed
  DWORD fit_content = 0;
  DWORD page_layout = 0;

  // The registry values of the printer's key; a missing value keeps the default of a new object.
  void LoadSettings(const char* printer);
  // Every value to the printer's key (created); the initial page and the own zoom value are
  // deleted when their texts read as 0 or less, the percentage is written only for a percentage
  // zoom. 0 when the key cannot be made.
  int SaveSettings(const char* printer) const;
  // The zoom for the document settings: (0, 0) none, (1-3, fit content) a fitting mode, (4, per
  // cent) a percentage. A zoom index outside the list counts as none.
  void GetZoom(int* type, int* value) const;
  // The percentage of the zoom list's item (4 to 11), else 0.
  static int ItemPercent(int index);
  // The initial page as a zero-based page index: -1 when the text reads as 0 or nothing.
  int GetInitialPageIndex() const;
};
