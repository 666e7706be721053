// The printer's property sheets as Windows assembles them through its common property-sheet
// interface: the document sheet (an application's print settings, the user's preferences) and the
// device sheet (the printer's own properties). Without a sheet record the document entry answers
// the settings questions the spooler asks through it.
#pragma once

#include <windows.h>
#include <compstui.h>

#include "common/sheet_records.h"

extern "C" {
LONG WINAPI DrvDocumentPropertySheets(PROPSHEETUI_INFO* info, LPARAM param);
LONG WINAPI DrvDevicePropertySheets(PROPSHEETUI_INFO* info, LPARAM param);
}
