/*
 * Loads and saves the document information and viewer options of a printer, and translates between
 * the zoom list's item and the stored zoom type and percentage. Page number and own zoom are held
 * as typed text and become numbers when saved or queried. GetZoom turns the chosen item into type
 * and value, and LoadSettings reverses it by searching the percentage table, so the table and the
 * item constants must change together.
 */
#include "handler/docinfo_settings.h"

#include <cstdio>
#include <iterator>

#include "common/titles.h"
#include "handler/stored_dwords.h"

namespace {

using DocInfo = DocInfoSettings;
const StoredDword<DocInfo> kDocInfoValues[] = {
    {"ViewerPageLayout", &DocInfo::page_layout},
    {"ViewerContinuous", &DocInfo::continuous},
    {"ViewerOddLeft", &DocInfo::odd_pages_left},
    {"ViewerShowPanel", &DocInfo::panel},
    {"ViewerCaption", &DocInfo::caption},
    {"ViewerResizeWindow", &DocInfo::resize_window},
    {"ViewerCenterWindow", &DocInfo::center_window},
    {"ViewerFullScreen", &DocInfo::full_screen},
    {"ViewerHideMenuBar", &DocInfo::hide_menu_bar},
    {"ViewerHideToolbar", &DocInfo::hide_tool_bar},
    {"ViewerHideWindowUI", &DocInfo::hide_window_controls},
    {"ViewerFitContent", &DocInfo::fit_content},
};

// The percentages of the zoom list's items 4 to 11.
const int kZoomPercents[] = {25, 50, 75, 100, 150, 200, 300, 400};
// Items 4 to 11 index kZoomPercents after subtracting 4, and item 12 takes the typed percentage; a
// longer table has to move item 12 as well.
constexpr int kFirstPercentItem = 4;
constexpr int kOwnValueItem = 12;
constexpr DWORD kZoomPercentType = 4;

// Sixteen bytes hold any 32-bit long, at most 11 characters with its sign, and the terminator.
std::string DecimalText(long value) {
  char text[16];
  std::snprintf(text, sizeof text, "%ld", value);
  return text;
}

// A typed number as the window reads it: the leading digits, 0 for none.
long TypedNumber(const std::string& text) {
  long value = 0;
  return ParseDecimal(text.c_str(), &value, 1) ? value : 0;
}

}  // namespace

void DocInfoSettings::LoadSettings(const char* printer) {
  const DocInfoSettings fresh;
  CPrinterKey key(printer, 0);
  author = key.GetStringPtrDef("Author", "");
  keywords = key.GetStringPtrDef("Keywords", "");
  subject = key.GetStringPtrDef("Subject", "");
  title = key.GetStringPtrDef("Title", "");
  ReadStoredDwords(key, kDocInfoValues, fresh, this);
  initial_page = DecimalText(static_cast<LONG>(key.GetDword("ViewerInitialPage", 1)));

  int type = 0, value = 0;
  // The default zoom type comes from a fresh object, so a key without a stored type gives the same
  // zoom as new settings.
  fresh.GetZoom(&type, &value);
  const DWORD zoom_type = key.GetDword("ViewerZoomType", static_cast<DWORD>(type));
  if (zoom_type == kZoomPercentType) {
    const LONG percent = static_cast<LONG>(key.GetDword("ViewerZoomPct", 100));
    // Assumes an own value until the table has a match: 150 becomes item 8, while 120 stays item
    // 12 and fills the own text.
    zoom_index = kOwnValueItem;
    for (int p = 0; p < static_cast<int>(std::size(kZoomPercents)); ++p) {
      if (kZoomPercents[p] == percent) zoom_index = p + kFirstPercentItem;
    }
    if (zoom_index == kOwnValueItem) custom_zoom = DecimalText(percent);
  } else {
    zoom_index = static_cast<int>(zoom_type);
  }
  // The own percentage is stored separately, so the typed text comes back even when another item
  // is selected. A typed 100 returns as item 7, with "100" still in the own text.
  const LONG own = static_cast<LONG>(key.GetDword("ViewerCustomZoom", 0));
  if (own > 0) custom_zoom = DecimalText(own);
}

int DocInfoSettings::SaveSettings(const char* printer) const {
  CPrinterKey key(printer, 1);
  if (!key.GetKey()) return 0;
  key.SetString("Author", author.c_str());
  key.SetString("Keywords", keywords.c_str());
  key.SetString("Subject", subject.c_str());
  key.SetString("Title", title.c_str());
  WriteStoredDwords(key, kDocInfoValues, *this);
  const long page = TypedNumber(initial_page);
  // Text without a positive number removes the value, and the next load then shows page 1.
  if (page > 0) key.SetDword("ViewerInitialPage", static_cast<DWORD>(page));
  else key.DeleteValue("ViewerInitialPage");
  int type = 0, value = 0;
  GetZoom(&type, &value);
  key.SetDword("ViewerZoomType", static_cast<DWORD>(type));
  if (type == static_cast<int>(kZoomPercentType)) key.SetDword("ViewerZoomPct", static_cast<DWORD>(value));
  const long own = TypedNumber(custom_zoom);
  if (own > 0) key.SetDword("ViewerCustomZoom", static_cast<DWORD>(own));
  else key.DeleteValue("ViewerCustomZoom");
  return 1;
}

void DocInfoSettings::GetZoom(int* type, int* value) const {
  *type = 0;
  *value = 0;
  // Items 1 to 3 are their own type and carry the fit_content flag as value; item 0, or an index
  // outside the list, leaves both at 0.
  if (zoom_index >= 1 && zoom_index < kFirstPercentItem) {
    *type = zoom_index;
    *value = static_cast<int>(fit_content);
  } else if (zoom_index >= kFirstPercentItem && zoom_index <= kOwnValueItem) {
    *type = static_cast<int>(kZoomPercentType);
    const long percent =
        zoom_index == kOwnValueItem ? TypedNumber(custom_zoom) : kZoomPercents[zoom_index - kFirstPercentItem];
    // Nothing usable typed: the reader's own size.
    *value = percent > 0 ? static_cast<int>(percent) : 100;
  }
}

int DocInfoSettings::ItemPercent(int index) {
  // Gives 0 for items without a fixed percentage, including the own value; item 9 gives 200.
  return index >= kFirstPercentItem && index < kOwnValueItem ? kZoomPercents[index - kFirstPercentItem] : 0;
}

// Zero-based: "3" gives 2, and text without a number gives -1.
int DocInfoSettings::GetInitialPageIndex() const { return static_cast<int>(TypedNumber(initial_page) - 1); }
