/*
 * Loads and saves the link values through one table of names and members in the printer's key, and
 * the custom colours as one binary block in the product key. The conversion reads neither: it gets
 * a style record filled from the members on request.
 */
#include "handler/links_settings.h"

#include <iterator>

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
  // Any other size leaves the colours as they were.
  if (!product.GetBinary("CustomColors", &data, &size) || size != sizeof custom_colors) return;
  ByteCursor colors(data, size);
  for (COLORREF& color : custom_colors) color = colors.U32();
}

int LinksSettings::SaveSettings(const char* printer) const {
  CPrinterKey key(printer, 1);
  if (!key.GetKey()) return 0;
  WriteStoredDwords(key, kLinksValues, *this);
  CProductRegistryKey product(1);
  if (!product.GetKey()) return 0;
  BYTE bytes[sizeof custom_colors];
  for (std::size_t i = 0; i < std::size(custom_colors); ++i) {
    // Stored low byte first whatever the machine's order: 0x00FF8040 becomes 40 80 FF 00.
    for (int b = 0; b < 4; ++b) bytes[i * 4 + b] = static_cast<BYTE>(custom_colors[i] >> (8 * b));
  }
  return product.SetBinary("CustomColors", bytes, sizeof bytes);
}

// Refills the same record at each call, so a member changed later reaches the holder of the
// pointer only after another call.
const LinkStyle* LinksSettings::GetLinkStyle() {
  style_.Border = link_border;
  style_.Width = border_size;
  style_.Dashed = border_style;
  style_.Recolor = set_link_color;
  style_.Color = link_color;
  return &style_;
}
