/*
 * Moves the settings between the object and the registry through two tables that pair a value name
 * with a member. Loading takes the first table from the printer's key alone, the second from the
 * printer's key, then the product key, then a new object's defaults. Saving writes both tables to
 * the printer's key, which from then on hides the product key's values for that printer.
 */
#include "handler/general_settings.h"

#include "handler/stored_dwords.h"

namespace {

const StoredDword<GeneralSettings> kGeneralValues[] = {
    {"PdfLevel", &GeneralSettings::pdf_level_index},
    {"ShowMasterPassword", &GeneralSettings::show_owner_password},
    {"AutoSaveNameUnique", &GeneralSettings::auto_save_name_unique},
    {"AutoSave", &GeneralSettings::auto_save},
    {"AskAutoSave", &GeneralSettings::ask_auto_save},
};
// The values a printer may leave to the product key.
const StoredDword<GeneralSettings> kSharedValues[] = {
    {"AutoSaveSessions", &GeneralSettings::auto_save_sessions},
    {"AutoSaveMaxSize", &GeneralSettings::auto_save_max_size},
    {"SaveSettingsOnClose", &GeneralSettings::save_settings_on_close},
};

}  // namespace

void GeneralSettings::LoadSettings(const char* printer) {
  CPrinterKey key(printer, 0);
  ReadStoredDwords(key, kGeneralValues, GeneralSettings(), this);
  CProductRegistryKey product(0);
  for (const StoredDword<GeneralSettings>& value : kSharedValues) {
    const DWORD fallback = product.GetKey() ? product.GetDword(value.name, GeneralSettings().*value.member)
                                            : GeneralSettings().*value.member;
    this->*value.member = key.GetKey() && key.ValueExists(value.name) ? key.GetDword(value.name, fallback) : fallback;
  }
}

// Index 3 picks kLevels[2], 0x0104 for PDF 1.4; an index above 4 counts as automatic.
WORD GeneralSettings::GetPdfLevel() const {
  static const WORD kLevels[] = {0x0102, 0x0103, 0x0104, 0x0105};
  return pdf_level_index >= 1 && pdf_level_index <= 4 ? kLevels[pdf_level_index - 1] : 0;
}

int GeneralSettings::SaveSettings(const char* printer) const {
  CPrinterKey key(printer, 1);
  if (!key.GetKey()) return 0;
  // The single & runs both writes even when the first fails; && would skip the second table.
  return WriteStoredDwords(key, kGeneralValues, *this) & WriteStoredDwords(key, kSharedValues, *this);
}

void GeneralSettings::SetMaxSizeMegabytes(DWORD megabytes) {
  // Clamped before multiplying: 4294 gives 4294000000, which fits a DWORD, while 4295 would wrap
  // to 32704.
  auto_save_max_size = (megabytes > kMaxSizeMegabytes ? kMaxSizeMegabytes : megabytes) * 1000000;
}
