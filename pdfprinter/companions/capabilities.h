// What the printer interface library tells Windows and applications about the PDF printer without
// drawing: its papers, bins, resolutions and limits, the size and content of its settings block
// for a printer, user and application, and the block converted for the spooler. Every answer is
// taken from the settings a job would really use (BuildJobDevMode), never from a second copy.
#pragma once

#include <windows.h>

#include "common/sheet_records.h"

// The spooler's conversion modes this library serves.
inline constexpr DWORD kConvertDevMode = 1;        // CDM_CONVERT
inline constexpr DWORD kConvertDriverDefault = 4;  // CDM_DRIVER_DEFAULT

extern "C" {
DWORD WINAPI DrvDeviceCapabilities(HANDLE printer, PWSTR device_name, WORD capability, PVOID output,
                                   PDEVMODEW devmode);
BOOL WINAPI DrvConvertDevMode(LPWSTR printer_name, PDEVMODEW input, PDEVMODEW output, PLONG size, DWORD mode);
LONG WINAPI DrvDocumentProperties(HWND window, HANDLE printer, PWSTR device_name, PDEVMODEW output, PDEVMODEW input,
                                  DWORD mode);
}

// 1 when `devmode` equals the printer's default settings apart from the device name and the
// recorded printing program (both differ between callers without changing a job); else 0.
int IsDefault(HANDLE printer, const wchar_t* device_name, const DEVMODEW* devmode);
// 1 when the caller may change the printer's data (the spooler accepts a trial value); else 0.
int CanWritePrinterData(HANDLE printer);
// The bytes a DEVMODE says it spans (public and private part); 0 for none.
DWORD ClaimedSize(const DEVMODEW* devmode);
