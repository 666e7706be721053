// The Links tab's stored values without a window: whether addresses in the text become links, and
// how a link is marked (no mark, an underline or a box; solid or dotted; one to three lines; in a
// colour of its own or the text's). The link colour is per printer; the colour dialog's sixteen
// custom colours are shared by all printers of the user.
#pragma once

#include <windows.h>

#include "handler/pdf_settings.h"

struct LinksSettings {
  DWORD auto_links = 0;  // a new tab's; the stored default is on
  DWORD link_border = 1;   // 0 none, 1 underline, 2 box
  DWORD border_style = 0;  // 0 solid, 1 dotted
  DWORD border_size = 0;   // 0-2: one to three lines
  DWORD set_link_color = 0;
  COLORREF link_color = RGB(0, 0, 255);
  COLORREF custom_colors[16] = {0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF,
                                0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF};

  // The six values of the printer's key and the product key's CustomColors (taken only when it is
  // a binary value of 64 bytes).
  void LoadSettings(const char* printer);
  // The six values to the printer's key and the custom colours (64 bytes) to the product key,
  // each key created; 0 when a key cannot be made.
  int SaveSettings(const char* printer) const;
  // The link style record the conversion gets when automatic links are on; it lives as long as
  // this object.
  const LinkStyle* GetLinkStyle();

 private:
  LinkStyle style_;
};
