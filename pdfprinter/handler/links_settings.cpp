#include "handler/links_settings.h"

#include "base/byte_cursor.h"
#include "handler/stored_dwords.h"

namespace {

const StoredDword<LinksSettings> kLinksValues[] = {
    {"AutoLinks", &LinksSettings::auto_links},        {"LinkBorder", &LinksSettings::link_border},
    {"LinkBorderStyle", &LinksSettings::border_style}, {"LinkBorderSize", &LinksSettings::border_size},
    {"SetLinkColor", &LinksSettings::set_link_color}, {"LinkColor", &LinksSettings::link_color},
};

}  // namespace

void LinksSettings::LoadSettings(const char* printer) {
  // A new tab has automatic links off; stored, they are on unless switched off.
  LinksSettings stored_defaults;
  stored_defaults.auto_links = 1;
  CPrinterKey key(printer, 0);
  ReadStoredDwords(key, kLinksValues, stored_defaults, this);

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
