#include "common/printer.h"

#include <cstring>

#include "common/devmode_convert.h"
#include "common/globals.h"
#include "common/msgbox.h"
#include "common/strconv.h"

namespace {

// The DEVMODE pointer of a level-2, -8 or -9 record.
DEVMODE* DevModeOf(std::vector<BYTE>& record, DWORD level) {
  if (record.empty()) return nullptr;
  switch (level) {
    case 2: return reinterpret_cast<PRINTER_INFO_2*>(record.data())->pDevMode;
    case 8: return reinterpret_cast<PRINTER_INFO_8*>(record.data())->pDevMode;
    case 9: return reinterpret_cast<PRINTER_INFO_9*>(record.data())->pDevMode;
    default: return nullptr;
  }
}

// Levels 8 and 9 exist from Windows 2000 on.
bool HasLevel(DWORD level) { return level == 2 || CommonGlobals.OsVersionGlobals.KindNt > 1; }

int GetLevelDevMode(HANDLE printer, DWORD level, std::vector<BYTE>* copy, int quiet, const TCHAR* who) {
  copy->clear();
  if (printer == nullptr || !HasLevel(level)) return 0;
  std::vector<BYTE> record = GetPrinterInfo(printer, level, quiet);
  if (record.empty()) return 0;
  const DEVMODE* dm = DevModeOf(record, level);
  if (dm == nullptr) return 1;
  const std::size_t whole = std::size_t{dm->dmSize} + dm->dmDriverExtra;
  try {
    copy->assign(reinterpret_cast<const BYTE*>(dm), reinterpret_cast<const BYTE*>(dm) + whole);
  } catch (...) {
    if (!quiet) MsgBoxInternalError(who);
    return 0;
  }
  return 1;
}

int SetLevelDevMode(HANDLE printer, DWORD level, const DEVMODE* dm, DWORD size, int quiet) {
#ifdef UNICODE
  if (!IsValidDevModeW(dm, size)) return 0;
#else
  if (!IsValidDevModeA(dm, size)) return 0;
#endif
  std::vector<BYTE> current;
  if (!GetLevelDevMode(printer, level, &current, 1, TEXT(""))) return 0;
#ifdef UNICODE
  const std::vector<BYTE> a = DevModeWToA(dm, size);
  const std::vector<BYTE> b = current.empty() ? current : DevModeWToA(reinterpret_cast<const DEVMODEW*>(current.data()), DWORD(current.size()));
  const bool equal = !b.empty() && DevModesEqual(reinterpret_cast<const DEVMODEA*>(a.data()), DWORD(a.size()),
                                                 reinterpret_cast<const DEVMODEA*>(b.data()), DWORD(b.size()));
#else
  const bool equal = !current.empty() && DevModesEqual(dm, size, reinterpret_cast<const DEVMODEA*>(current.data()),
                                                       DWORD(current.size()));
#endif
  if (equal) return 1;
  BOOL ok = FALSE;
  DEVMODE* record_dm = const_cast<DEVMODE*>(dm);
  if (level == 2) {
    std::vector<BYTE> record = GetPrinterInfo(printer, 2, quiet);
    if (record.empty()) return 0;
    PRINTER_INFO_2* info = reinterpret_cast<PRINTER_INFO_2*>(record.data());
    info->pDevMode = record_dm;
    // The security descriptor stays as it is: SetPrinter leaves it alone when none is given.
    info->pSecurityDescriptor = nullptr;
    ok = SetPrinter(printer, 2, record.data(), 0);
  } else if (level == 8) {
    PRINTER_INFO_8 info = {record_dm};
    ok = SetPrinter(printer, 8, reinterpret_cast<BYTE*>(&info), 0);
  } else {
    PRINTER_INFO_9 info = {record_dm};
    ok = SetPrinter(printer, 9, reinterpret_cast<BYTE*>(&info), 0);
  }
  if (!ok && !quiet) MsgBoxLastError(TEXT("SetPrinter"));
  return ok ? 1 : 0;
}

}  // namespace

int OpenPrinterEx(const TCHAR* name, HANDLE* handle, PRINTER_DEFAULTS* defaults, int* by_wide_name) {
  *handle = nullptr;
  if (by_wide_name) *by_wide_name = 0;
  if (OpenPrinter(const_cast<TCHAR*>(name), handle, defaults)) return 1;
  *handle = nullptr;
#ifndef UNICODE
  // A name that the ANSI code page cannot hold is accepted only in its UTF-16 form.
  if (CommonGlobals.OsVersionGlobals.KindNt != 0 && GetLastError() == ERROR_INVALID_PRINTER_NAME &&
      (defaults == nullptr || (defaults->pDatatype == nullptr && defaults->pDevMode == nullptr))) {
    wchar_t wide[MAX_PATH];
    AnsiToWide(wide, MAX_PATH, name, CP_ACP);
    PRINTER_DEFAULTSW wide_defaults = {nullptr, nullptr, defaults ? defaults->DesiredAccess : 0};
    if (OpenPrinterW(wide, handle, &wide_defaults)) {
      if (by_wide_name) *by_wide_name = 1;
      return 1;
    }
    *handle = nullptr;
  }
#endif
  return 0;
}

std::vector<BYTE> GetPrinterInfo(HANDLE printer, DWORD level, int quiet) {
  std::vector<BYTE> record;
  DWORD needed = 0;
  if (!GetPrinter(printer, level, nullptr, 0, &needed) && GetLastError() != ERROR_INSUFFICIENT_BUFFER) {
    if (!quiet) {
      if (GetLastError() == ERROR_INVALID_LEVEL) {
        TCHAR what[40];
        wsprintf(what, TEXT("GetPrinter level %d"), static_cast<int>(level));
        MsgBoxLastError(what);
      } else {
        MsgBoxLastError(TEXT("GetPrinter"));
      }
    }
    return record;
  }
  for (int tries = 0; tries < 5; ++tries) {
    record.assign(needed, 0);
    if (GetPrinter(printer, level, record.data(), needed, &needed)) return record;
    if (GetLastError() != ERROR_INSUFFICIENT_BUFFER) break;
  }
  if (!quiet) MsgBoxLastError(TEXT("GetPrinter"));
  record.clear();
  return record;
}

int CPrinter::GetDfltDevMode(HANDLE printer, std::vector<BYTE>* copy, int quiet) {
  return GetLevelDevMode(printer, 2, copy, quiet, TEXT("CPrinter::GetDfltDevMode could not allocate DEVMODE"));
}
int CPrinter::GetGlobalDevMode(HANDLE printer, std::vector<BYTE>* copy, int quiet) {
  return GetLevelDevMode(printer, 8, copy, quiet, TEXT("CPrinter::GetGlobalDevMode could not allocate DEVMODE"));
}
int CPrinter::GetUserDevMode(HANDLE printer, std::vector<BYTE>* copy, int quiet) {
  return GetLevelDevMode(printer, 9, copy, quiet, TEXT("CPrinter::GetUserDevMode could not allocate DEVMODE"));
}

int SetDfltDevMode(HANDLE printer, const DEVMODE* dm, DWORD size, int quiet) {
  return SetLevelDevMode(printer, 2, dm, size, quiet);
}
int SetGlobalDevMode(HANDLE printer, const DEVMODE* dm, DWORD size, int quiet) {
  return SetLevelDevMode(printer, 8, dm, size, quiet);
}
int SetUserDevMode(HANDLE printer, const DEVMODE* dm, DWORD size, int quiet) {
  return SetLevelDevMode(printer, 9, dm, size, quiet);
}

const TCHAR* GetPrinterEnvironment() {
  const OsVersionInfo& os = CommonGlobals.OsVersionGlobals;
  if (os.Kind9x != 0) return TEXT("Windows 4.0");
  switch (os.Architecture) {
    case 0: return TEXT("Windows NT x86");
    case 6: return TEXT("Windows IA64");
    case 9: return TEXT("Windows x64");
    default: return nullptr;
  }
}
