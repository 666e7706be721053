// The Fonts tab's stored choice without a window: whether every font is embedded. The names of the
// fonts that are always embedded are read by the converter itself at every conversion, and the
// tab writes each change at once, so this object holds nothing else.
#pragma once

#include <windows.h>

struct FontsSettings {
  DWORD embed_all = 0;

  // AlwaysEmbed of the printer key's sub-key Fonts; nothing changes when either cannot be opened.
  void LoadSettings(const char* printer);
};
