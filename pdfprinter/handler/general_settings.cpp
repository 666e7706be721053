#include "handler/general_settings.h"

#include "common/registry.h"

void GeneralSettings::LoadSettings(const char* printer) {
  const GeneralSettings fresh;
  CPrinterKey key(printer, 0);
  pdf_level_index = key.GetDword("PdfLevel", fresh.pdf_level_index);
  show_owner_password = key.GetDword("ShowMasterPassword", fresh.show_owner_password);
  auto_save_name_unique = key.GetDword("AutoSaveNameUnique", fresh.auto_save_name_unique);
}

WORD GeneralSettings::GetPdfLevel() const {
  static const WORD kLevels[] = {0x0102, 0x0103, 0x0104, 0x0105};
  return pdf_level_index >= 1 && pdf_level_index <= 4 ? kLevels[pdf_level_index - 1] : 0;
}
