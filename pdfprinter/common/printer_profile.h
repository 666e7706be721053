// The printers of the user's profile ("win.ini"): the port a printer's "Devices" entry names, and
// the user's default printer as the profile's "Device" entry of section "Windows".
#pragma once

#include <windows.h>

#include "common/globals.h"

// The port of the printer's "Devices" entry (the text after its first comma); false without one.
bool GetPrinterPortFromWinIni(const TCHAR* printer, tstring* port);
// Whether the driver, asked with the port of the "Devices" entry, can print both sides.
int PrinterHasDuplex(const TCHAR* printer);
// Whether the printer opens and gives a DEVMODE.
int PrinterIsUsable(const TCHAR* printer);
// Makes the printer the user's default: a text with a comma is written as the whole entry, a bare
// name gets the driver (Windows 9x: its file's base name; Windows NT: "WINSPOOL") and the port.
// Every top-level window is then told of the change.
int SetDefaultPrinter(const TCHAR* printer);
