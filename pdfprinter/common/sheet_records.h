// The records the spooler hands a printer interface library with a settings question or a sheet,
// as the platform defines them (the compiler's headers lack them), and the mode flag by which the
// caller's settings become the user's.
#pragma once

#include <windows.h>

// DM_USER_DEFAULT: the caller's settings become the user's.
inline constexpr DWORD kUserDefault = 0x40;

struct DocumentPropertyHeader {
  WORD cbSize;
  WORD Reserved;
  HANDLE hPrinter;
  LPWSTR pszPrinterName;
  DEVMODEW* pdmIn;
  DEVMODEW* pdmOut;
  DWORD cbOut;
  DWORD fMode;
};
struct DevicePropertyHeader {
  WORD cbSize;
  WORD Flags;
  HANDLE hPrinter;
  LPWSTR pszPrinterName;
};
