// The settings block outside memory and the settings of one print job. The block is kept field by
// field as registry values under the package's key of the printer: the user's level in its
// "PrinterDriverData" sub-key, values that override everything in the printer's key itself. A
// job's block is put together from, lowest first: the defaults, the spooler's DEVMODEs, the user's
// values, the printing application's DEVMODE and the printer key's override values.
#pragma once

#include <windows.h>

#include "common/devmode.h"

enum : int {
  kLoadOnlyFound = 1,  // every valid bit cleared first: only what is stored counts
  kLoadOverrides = 2,  // the printer key's own values instead of its PrinterDriverData level
};

void LoadDriverDevModeFromRegistry(HKEY root, const TCHAR* printer, int flags, DriverDevMode* out);
void SaveDriverDevModeToRegistry(HKEY root, const TCHAR* printer, const DriverDevMode* block);
void SaveUserDriverDevMode(const TCHAR* printer, const DriverDevMode* block);
// Stores only the paper: "PaperSize" written; "PaperName", "PaperWidth", "PaperHeight" deleted.
void SetDefaultPaper(const TCHAR* printer, short paper);
// `user` names the user's key under HKEY_USERS (".DEFAULT" or a SID text); empty: HKEY_CURRENT_USER.
void LoadUserDriverDevMode(const TCHAR* user, const TCHAR* printer, int flags, DriverDevMode* out);

// Takes a DEVMODE (`available` bytes held at `source`) into the block: a recognised private
// part's set fields, and the public fields that travel. A source that is not a valid DEVMODE
// changes nothing. An untrusted source (an application's) brings no command (see devmode.h).
void MergeDevMode(const DEVMODE* source, DWORD available, DriverDevMode* target, bool trusted = true);
void MergeDevModePublicFields(const DEVMODE* source, DriverDevMode* target, int resolution);

// The effective block of a print job on the opened printer.
void BuildJobDevMode(HANDLE printer, const TCHAR* user, const TCHAR* printer_name, const DEVMODE* application,
                     DWORD application_size, DriverDevMode* out);

// Writes the block into the spooler's own DEVMODE caches as a UTF-16 DEVMODE: the per-user keys
// of HKEY_CURRENT_USER and, as default, the printer's "Default DevMode". Missing keys are skipped.
void WriteSpoolerDevMode(const TCHAR* printer, const DriverDevMode* block, int as_default, int per_user);

// The names of DocumentProperties mode bits, for logging.
TCHAR* DevModeModeText(DWORD mode, TCHAR* buffer /* 256 */);
