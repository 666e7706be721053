/*
 * Reads and writes the spooler's records for a printer handle. Reads go through FetchPrinterInfo,
 * which sizes a buffer and retries; in the 8-bit build on Windows NT, GetPrinterInfo first
 * compares the printer's two names and has GetPrinterInfoA put the converted one into the record
 * when they differ. The DEVMODE functions are thin fronts for GetLevelDevMode and SetLevelDevMode,
 * which choose the record by level. Records hold pointers into their own buffer, so a record may
 * be moved, but not copied or resized, while those pointers are in use.
 */
#include "common/printer.h"

#include <cstring>

#include "common/devmode_convert.h"
#include "common/globals.h"
#include "common/msgbox.h"
#include "common/reports.h"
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

// An answer of 1 with an empty copy means that the record was read but holds no DEVMODE. 0 means
// that the level is not available, or that it could not be read or copied.
int GetLevelDevMode(HANDLE printer, DWORD level, std::vector<BYTE>* copy, int quiet, const TCHAR* who) {
  copy->clear();
  if (printer == nullptr || !HasLevel(level)) return 0;
  std::vector<BYTE> record = GetPrinterInfo(printer, level, quiet);
  if (record.empty()) return 0;
  const DEVMODE* dm = DevModeOf(record, level);
  if (dm == nullptr) return 1;
  // The driver's private bytes follow the public part: dmSize 220 and dmDriverExtra 1000 make a
  // copy of 1220 bytes. The copy is needed because the DEVMODE lies inside the record, which is
  // freed on return.
  const std::size_t whole = std::size_t{dm->dmSize} + dm->dmDriverExtra;
  try {
    copy->assign(reinterpret_cast<const BYTE*>(dm), reinterpret_cast<const BYTE*>(dm) + whole);
  } catch (...) {
    if (!quiet) ReportInternalText(who);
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
  // If the present state cannot be read, nothing is written. A record without a DEVMODE passes
  // with current empty, which equals nothing, so the write goes ahead.
  if (!GetLevelDevMode(printer, level, &current, 1, TEXT(""))) return 0;
#ifdef UNICODE
  // Both sides are converted first because DevModesEqual takes the 8-bit form.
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
    // Level 2 carries the whole printer description, so the present record is read and handed back
    // with its DEVMODE pointer swapped. Levels 8 and 9 consist of that pointer alone.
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
  if (!ok && !quiet) ReportLastError(TEXT("SetPrinter"));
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
    // The access rights are all that is carried over to the UTF-16 call, which is why defaults
    // with a data type or a DEVMODE do not get here.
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

namespace {

// Asks for the size with a null buffer, then fetches the record. `size` is set on success only and
// tells where the spooler's data ends; at least `extra` bytes lie behind that point for the
// caller. On failure the answer is an empty vector.
template <class GetFn>
std::vector<BYTE> FetchPrinterInfo(GetFn get, HANDLE printer, DWORD level, DWORD* size, std::size_t extra, int quiet) {
  std::vector<BYTE> record;
  DWORD needed = 0;
  if (!get(printer, level, nullptr, 0, &needed) && GetLastError() != ERROR_INSUFFICIENT_BUFFER) {
    if (!quiet) {
      if (GetLastError() == ERROR_INVALID_LEVEL) {
        TCHAR what[40];
        wsprintf(what, TEXT("GetPrinter level %d"), static_cast<int>(level));
        ReportLastError(what);
      } else {
        ReportLastError(TEXT("GetPrinter"));
      }
    }
    return record;
  }
  // The record can grow between the two calls. Each refusal for lack of room updates needed, and
  // the next try allocates that much; five tries keep the loop finite. Another error ends it at
  // once.
  for (int tries = 0; tries < 5; ++tries) {
    try {
      record.assign(needed + extra, 0);
    } catch (...) {
      TCHAR what[40];
      wsprintf(what, TEXT("could not allocate PRINTER_INFO_%d"), static_cast<int>(level));
      if (!quiet) ReportInternalText(what);
      record.clear();
      return record;
    }
    // The extra bytes behind the record are the caller's: the spooler is not told of them.
    if (get(printer, level, record.data(), needed, &needed)) {
      *size = needed;
      return record;
    }
    if (GetLastError() != ERROR_INSUFFICIENT_BUFFER) break;
  }
  if (!quiet) ReportLastError(TEXT("GetPrinter"));
  record.clear();
  return record;
}

#ifndef UNICODE
void PutDeviceName(DEVMODEA* dm, const char* name) {
  if (dm) StrCopyBounded(reinterpret_cast<char*>(dm->dmDeviceName), CCHDEVICENAME, name);
}
#endif

}  // namespace

std::vector<BYTE> GetPrinterInfoW(HANDLE printer, DWORD level, int quiet) {
  DWORD size = 0;
  return FetchPrinterInfo(GetPrinterW, printer, level, &size, 0, quiet);
}

#ifndef UNICODE
std::vector<BYTE> GetPrinterInfoA(HANDLE printer, const char* name, DWORD level, int quiet) {
  // Room for the name with its terminator and for a share name of up to 256 bytes: a 6-character
  // name asks for 7 + 256 = 263 extra bytes.
  const std::size_t name_room = name ? std::strlen(name) + 1 : 0;
  DWORD size = 0;
  std::vector<BYTE> record = FetchPrinterInfo(GetPrinterA, printer, level, &size, name ? name_room + 256 : 0, quiet);
  if (record.empty() || name == nullptr) return record;
  // The name goes behind the spooler's data because it may be longer than the one it replaces.
  // Moving the vector out to the caller keeps its buffer, so pointers to this place stay valid.
  char* copy = reinterpret_cast<char*>(record.data() + size);
  std::memcpy(copy, name, name_room);
  switch (level) {
    case 1: reinterpret_cast<PRINTER_INFO_1A*>(record.data())->pName = copy; break;
    case 2: {
      PRINTER_INFO_2A* info = reinterpret_cast<PRINTER_INFO_2A*>(record.data());
      info->pPrinterName = copy;
      PutDeviceName(info->pDevMode, name);
      if (info->pShareName && *info->pShareName) {
        // The share name has the same trouble as the printer's: its UTF-16 form is the true one.
        std::vector<BYTE> wide = GetPrinterInfoW(printer, 2, quiet);
        const PRINTER_INFO_2W* w = wide.empty() ? nullptr : reinterpret_cast<const PRINTER_INFO_2W*>(wide.data());
        if (w && w->pShareName) {
          // The share name starts right after the printer name's terminator, in the 256 bytes
          // reserved above.
          char* share = copy + name_room;
          WideToAnsi(share, 256, w->pShareName, CP_ACP);
          info->pShareName = share;
        }
      }
      break;
    }
    case 4: reinterpret_cast<PRINTER_INFO_4A*>(record.data())->pPrinterName = copy; break;
    case 5: reinterpret_cast<PRINTER_INFO_5A*>(record.data())->pPrinterName = copy; break;
    case 8: PutDeviceName(reinterpret_cast<PRINTER_INFO_8A*>(record.data())->pDevMode, name); break;
    case 9: PutDeviceName(reinterpret_cast<PRINTER_INFO_9A*>(record.data())->pDevMode, name); break;
    default: break;
  }
  return record;
}
#endif

std::vector<BYTE> GetPrinterInfo(HANDLE printer, DWORD level, int quiet) {
#ifdef UNICODE
  return GetPrinterInfoW(printer, level, quiet);
#else
  std::string name;
  if (CommonGlobals.OsVersionGlobals.KindNt != 0) {
    // The spooler's 8-bit name of a printer may differ from its UTF-16 name in the ANSI code
    // page; the latter is the one the printer is opened by.
    DWORD size = 0;
    // Level 4 is read in both forms just for the names, and quietly: if either is missing, name
    // stays empty and the record is fetched without replacing anything. Errors of the real fetch
    // below are reported as the caller asked.
    std::vector<BYTE> a = FetchPrinterInfo(GetPrinterA, printer, 4, &size, 0, 1);
    std::vector<BYTE> w = FetchPrinterInfo(GetPrinterW, printer, 4, &size, 0, 1);
    const char* a_name = a.empty() ? nullptr : reinterpret_cast<const PRINTER_INFO_4A*>(a.data())->pPrinterName;
    const wchar_t* w_name = w.empty() ? nullptr : reinterpret_cast<const PRINTER_INFO_4W*>(w.data())->pPrinterName;
    if (a_name && w_name) {
      std::string converted = WideToAnsiString(w_name, CP_ACP);
      if (converted != a_name) name = std::move(converted);
    }
  }
  return GetPrinterInfoA(printer, name.empty() ? nullptr : name.c_str(), level, quiet);
#endif
}

std::vector<BYTE> GetPrinterInfo2(HANDLE printer, int quiet) { return GetPrinterInfo(printer, 2, quiet); }
std::vector<BYTE> GetPrinterInfo8(HANDLE printer, int quiet) { return GetPrinterInfo(printer, 8, quiet); }
std::vector<BYTE> GetPrinterInfo9(HANDLE printer, int quiet) { return GetPrinterInfo(printer, 9, quiet); }

int CPrinter::GetDfltDevMode(HANDLE printer, std::vector<BYTE>* copy, int quiet) {
  return GetLevelDevMode(printer, 2, copy, quiet, TEXT("CPrinter::GetDfltDevMode could not allocate DEVMODE"));
}
int CPrinter::GetGlobalDevMode(HANDLE printer, std::vector<BYTE>* copy, int quiet) {
  return GetLevelDevMode(printer, 8, copy, quiet, TEXT("CPrinter::GetGlobalDevMode could not allocate DEVMODE"));
}
int CPrinter::GetUserDevMode(HANDLE printer, std::vector<BYTE>* copy, int quiet) {
  return GetLevelDevMode(printer, 9, copy, quiet, TEXT("CPrinter::GetUserDevMode could not allocate DEVMODE"));
}

// In this and the next two functions an answer of 1 also covers a DEVMODE that matched already and
// was not written.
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
  // Windows 9x is settled first. Otherwise the architecture chooses the name, and one not listed
  // gives null, which callers have to test for.
  if (os.Kind9x != 0) return TEXT("Windows 4.0");
  switch (os.Architecture) {
    case 0: return TEXT("Windows NT x86");
    case 6: return TEXT("Windows IA64");
    case 9: return TEXT("Windows x64");
    default: return nullptr;
  }
}
