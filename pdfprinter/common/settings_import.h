// The import of the settings file qfx2.ini: its registry sections go into the registry under one
// root (the machine or the current user), for the whole product or for one printer, and the
// file's digest is recorded under that root's IniHash key, so that the installation check sees
// whether the file changed since it was last taken over.
//
// The file comes from the printer-driver folder or from a print server's driver share, that is
// from another machine: only entries for the product's own keys are taken. The import shows no
// message (entries it refused are noted to the error sink as a note nobody is shown) and never
// looks at the file's Hash, which only the export checks.
#pragma once

#include <windows.h>

#include "common/globals.h"
#include "common/profile.h"

// The settings file published into the printer-driver folder.
inline constexpr TCHAR kSettingsFileName[] = TEXT("qfx2.ini");

// What an import did.
struct SettingsImportResult {
  int refused = 0;         // entries naming keys outside the product's own keys
  int imported = 0;        // values stored or deleted
};

// Renews the IniHash record of the file under root (for the product, or for the printer when one
// is given) and imports the sections Registry and Registry-NT (Registry-9x on Windows 9x).
SettingsImportResult ImportSettingsFile(const TCHAR* path, HKEY root, const TCHAR* printer);
// One section of the open file; refused entries are counted into result.
void ImportSettingsSections(CPrivateProfile& file, const TCHAR* section, HKEY root, const TCHAR* printer,
                            SettingsImportResult* result);
// 1 when the file exists and the IniHash record under root (product key, or the printer's key when a
// printer is given) is missing or differs from the file's digest; a missing file counts as unchanged.
int SettingsFileChanged(const TCHAR* path, HKEY root, const TCHAR* printer);
