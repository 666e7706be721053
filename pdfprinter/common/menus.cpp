// Context menus built from the resource library's strings, and where a pop-up menu opens (8-bit build).
#include "common/menus.h"

#include <cstddef>
#include <string>

#include "base/gdi.h"
#include "common/globals.h"

namespace {

// A string that is not found gives an empty text, and one longer than 255 characters is cut.
std::string ResourceText(UINT id) {
  char text[256] = "";
  LoadStringA(CommonGlobals.ResourceModule, id, text, sizeof text);
  return text;
}

}  // namespace

void MenuAppendItem(HMENU menu, UINT command, const char* text) {
  if (menu) AppendMenuA(menu, MF_STRING, command, text);
}

void MenuAppendStringId(HMENU menu, UINT command, UINT string_id, const char* shortcut) {
  std::string text = ResourceText(string_id);
  // The menu draws what follows the tab in a column of its own: "Open" with "Ctrl+O" becomes
  // "Open", tab, "Ctrl+O".
  if (shortcut && *shortcut) text += std::string("\t") + shortcut;
  MenuAppendItem(menu, command, text.c_str());
}

void MenuAppendSeparatorOnce(HMENU menu) {
  if (!menu) return;
  int count = GetMenuItemCount(menu);
  // The count is -1 when the query fails, so that case ends here too.
  if (count <= 0) return;
  MENUITEMINFOA info{};
  info.cbSize = sizeof info;
  info.fMask = MIIM_FTYPE;
  // Asked by position, since a separator has no useful command. If the query fails, a separator is
  // added.
  if (GetMenuItemInfoA(menu, static_cast<UINT>(count - 1), TRUE, &info) && (info.fType & MFT_SEPARATOR)) return;
  AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
}

void MenuAppendPopup(HMENU menu, HMENU submenu, const char* text) {
  // The submenu now belongs to `menu` and is destroyed along with it.
  if (menu) AppendMenuA(menu, MF_STRING | MF_POPUP, reinterpret_cast<UINT_PTR>(submenu), text);
}

void MenuAppendPopup(HMENU menu, HMENU submenu, UINT string_id) {
  MenuAppendPopup(menu, submenu, ResourceText(string_id).c_str());
}

void MenuEnableItem(HMENU menu, UINT command, int enable) {
  if (menu) EnableMenuItem(menu, command, MF_BYCOMMAND | (enable ? MF_ENABLED : MF_GRAYED | MF_DISABLED));
}

int GetMenuHeight(HMENU menu) {
  if (!menu) return 0;
  // The record as it was before the padded border was added: every Windows version accepts it.
  NONCLIENTMETRICSA metrics{};
  metrics.cbSize = offsetof(NONCLIENTMETRICSA, iPaddedBorderWidth);
  if (!SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, metrics.cbSize, &metrics, 0)) return 0;
  // Declared outside the block below, so the font outlives the selection and the device context
  // that use it.
  gdi::Font font(CreateFontIndirectA(&metrics.lfMenuFont));
  if (!font) return 0;
  TEXTMETRICA tm{};
  {
    gdi::WindowDC dc;
    gdi::Selection selected(dc.get(), font.get());
    GetTextMetricsA(dc.get(), &tm);
  }
  // Ten items in a font 15 pixels high give 10 * (15 + 5) = 200.
  return GetMenuItemCount(menu) * (tm.tmHeight + 5);
}

int PlacePopupBelow(HWND window, HMENU menu, POINT* point, UINT* flags) {
  RECT r{};
  if (window) GetWindowRect(window, &r);
  // Without a window the rectangle is all zeros and the menu opens at the screen's origin. A
  // window ending at 700 with a menu of 200 stays below on a screen of 1080, since 900 is less.
  if (r.bottom + GetMenuHeight(menu) < GetSystemMetrics(SM_CYSCREEN)) {
    *point = POINT{r.left, r.bottom};
  } else {
    *point = POINT{r.left, r.top};
    if (flags) *flags |= TPM_BOTTOMALIGN;
  }
  return point->y;
}
