#include "handler/links_settings.h"

#include "base/byte_cursor.h"
#include "common/registry.h"

void LinksSettings::LoadSettings(const char* printer) {
  CPrinterKey key(printer, 0);
  auto_links = key.GetDword("AutoLinks", 1);
  link_border = key.GetDword("LinkBorder", 1);
  border_style = key.GetDword("LinkBorderStyle", 0);
  border_size = key.GetDword("LinkBorderSize", 0);
  set_link_color = key.GetDword("SetLinkColor", 0);
  link_color = key.GetDword("LinkColor", RGB(0, 0, 255));

  CProductRegistryKey product(0);
  BYTE* data = nullptr;
  DWORD size = 0;
  if (!product.GetBinary("CustomColors", &data, &size) || size != sizeof custom_colors) return;
  ByteCursor colors(data, size);
  for (COLORREF& color : custom_colors) color = colors.U32();
}

const LinkStyle* LinksSettings::GetLinkStyle() {
  style_.Border = link_border;
  style_.Width = border_size;
  style_.Dashed = border_style;
  style_.Recolor = set_link_color;
  style_.Color = link_color;
  return &style_;
}
