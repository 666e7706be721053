/*
 * Takes the current member value as the fallback, so a missing AlwaysEmbed leaves the setting as
 * it was.
 */
#include "handler/fonts_settings.h"

#include "common/registry.h"

void FontsSettings::LoadSettings(const char* printer) {
  char path[MAX_PATH] = {};
  if (!GetPrinterKeyPath(printer, path)) return;
  CRegistryKey key;
  if (!key.OpenReadF(HKEY_CURRENT_USER, "%s\\Fonts", path)) return;
  embed_all = key.GetDword("AlwaysEmbed", embed_all);
}
