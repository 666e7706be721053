#include "handler/general_settings.h"

#include "handler/stored_dwords.h"

namespace {

const StoredDword<GeneralSettings> kGeneralValues[] = {
    {"PdfLevel", &GeneralSettings::pdf_level_index},
    {"ShowMasterPassword", &GeneralSettings::show_owner_password},
    {"AutoSaveNameUnique", &GeneralSettings::auto_save_name_unique},
};

}  // namespace

void GeneralSettings::LoadSettings(const char* printer) {
  CPrinterKey key(printer, 0);
  ReadStoredDwords(key, kGeneralValues, GeneralSettings(), this);
}

WORD GeneralSettings::GetPdfLevel() const {
  static const WORD kLevels[] = {0x0102, 0x0103, 0x0104, 0x0105};
  return pdf_level_index >= 1 && pdf_level_index <= 4 ? kLevels[pdf_level_index - 1] : 0;
}
