// The import of the settings file qfx2.ini: its registry sections go into the registry under one
// root (the machine or the current user), for the whole product or for one printer, and the
// file's digest is recorded under that root's IniHash key, so that the installation check sees
// whether the file changed since it was last taken over.
//
// The file comes from the printer-driver folder or from a print server's driver share, that is
// from another machine: only entries for the product's own keys are taken, and a file whose Hash
// does not name its content (edited after it was written) is still imported but not silently.
#pragma once

#include <windows.h>

#include "common/globals.h"
#include "common/profile.h"

// What an import saw besides the values it took.
struct SettingsImportResult {
  int refused = 0;         // entries naming keys outside the product's own keys
  int hash_matches = 0;    // the file's Hash names its content
  int imported = 0;        // values stored or deleted
};

// Renews the IniHash record of the file under root (for the product, or for the printer when one
// is given) and imports the sections Registry and Registry-NT (Registry-9x on Windows 9x). A file
// with refused entries or a Hash that does not match is reported with a warning box.
SettingsImportResult ImportSettingsFile(const TCHAR* path, HKEY root, const TCHAR* printer);
// One section of the open file; refused entries are counted into result.
void ImportSettingsSections(CPrivateProfile& file, const TCHAR* section, HKEY root, const TCHAR* printer,
                            SettingsImportResult* result);
// 1 when the file exists and the IniHash record under root (product key, or the printer's key when a
// printer is given) is missing or differs from the file's digest; a missing file counts as unchanged.
int SettingsFileChanged(const TCHAR* path, HKEY root, const TCHAR* printer);
// 1 when the file's Hash key names the digest of the file without that key (as the export wrote it).
int SettingsFileHashMatches(const TCHAR* path);
