/*
 * Gets a printer's texts from the spooler and changes its sharing. GetPrinterStrings does the
 * reading for the thin wrappers: it opens the printer, copies texts out of the level 2 record and,
 * when asked, looks up the driver's file. On Windows NT the share of a UNC name is sought in the
 * print servers' registry key first and then in the spooler. The search from share to printer goes
 * to the server's spooler and then to its network resources. Outputs are emptied before a lookup,
 * so a failed one leaves an empty text.
 */
#include "common/printer_strings.h"

#include <tchar.h>
#include <winnetwk.h>
#include <winspool.h>

#include <vector>

#include "base/handle.h"
#include "common/enumprinters.h"
#include "common/printer.h"
#include "common/registry.h"
#include "common/strconv.h"
#include "common/titles.h"

namespace {

// A null buffer marks a text the caller does not want, and a null text is stored as an empty one.
void Put(TCHAR* buffer, const TCHAR* text) {
  if (buffer) TStrCopyBounded(buffer, MAX_PATH, text ? text : TEXT(""));
}

}  // namespace

// Cuts after the last separator first and only then at the last dot, so a dot in a folder name
// does no harm: "C:\drv.1\wineps.drv" gives "wineps", and "a.b.dll" gives "a.b".
tstring DriverFileBaseName(const TCHAR* path) {
  const TCHAR* base = path;
  for (const TCHAR* p = path; *p; ++p)
    if (*p == '\\' || *p == '/' || *p == ':') base = p + 1;
  tstring name = base;
  const std::size_t dot = name.rfind('.');
  if (dot != tstring::npos) name.resize(dot);
  return name;
}

int GetPrinterStrings(const TCHAR* printer, TCHAR* driver, TCHAR* port, TCHAR* share, TCHAR* driver_file) {
  for (TCHAR* out : {driver, port, share, driver_file}) Put(out, nullptr);
  HANDLE h = nullptr;
  if (!OpenPrinterEx(printer, &h, nullptr, nullptr)) return 0;
  const base::Printer owned_printer(h);
  int ok = 1;
  if (driver || port || share) {
    std::vector<BYTE> record = GetPrinterInfo(h, 2, 0);
    if (record.empty()) {
      ok = 0;
    } else {
      const PRINTER_INFO_2* info = reinterpret_cast<const PRINTER_INFO_2*>(record.data());
      // The pointers lead into the record's own block, so the texts are copied out before the
      // vector goes.
      Put(driver, info->pDriverName);
      Put(port, info->pPortName);
      Put(share, info->pShareName);
    }
  }
  // A driver lookup that fails makes the result 0, but the texts already copied from the printer's
  // record stay in their buffers.
  if (ok && driver_file) {
    TCHAR* environment = const_cast<TCHAR*>(GetPrinterEnvironment());
    DWORD needed = 0;
    // This call has no buffer and only asks for the size; a size still 0 means that there is
    // nothing to fetch.
    GetPrinterDriver(h, environment, 3, nullptr, 0, &needed);
    std::vector<BYTE> info(needed);
    if (needed != 0 && GetPrinterDriver(h, environment, 3, info.data(), needed, &needed)) {
      const DRIVER_INFO_3* d = reinterpret_cast<const DRIVER_INFO_3*>(info.data());
      if (d->pDriverPath) Put(driver_file, DriverFileBaseName(d->pDriverPath).c_str());
    } else {
      ok = 0;
    }
  }
  return ok;
}

int GetPrinterDriverName(const TCHAR* printer, TCHAR* driver) {
  return GetPrinterStrings(printer, driver, nullptr, nullptr, nullptr);
}

int GetPrinterPortName(const TCHAR* printer, TCHAR* port) {
  return GetPrinterStrings(printer, nullptr, port, nullptr, nullptr);
}

int GetShareNameFromServersKey(const TCHAR* printer, TCHAR* share) {
  Put(share, nullptr);
  TCHAR server[MAX_PATH];
  if (!IsUncName(printer) || !GetUncServer(printer, server, MAX_PATH, 0)) return 0;
  CPrintServersKey servers(0);
  if (servers.GetKey() == nullptr) return 0;
  CRegistryKey key;
  if (!key.OpenReadF(servers.GetKey(), TEXT("%s\\Printers\\%s"), server, GetUncRest(printer))) return 0;
  // The opened key alone decides success: without a "Share Name" value the share stays empty and
  // the answer is still 1.
  key.GetString(TEXT("Share Name"), share, MAX_PATH, 0);
  return 1;
}

int GetPrinterShareName(const TCHAR* printer, TCHAR* share) {
  // An empty share from the registry is an answer too and ends the search; the spooler is asked
  // only when the key gave none.
  if (CommonGlobals.OsVersionGlobals.KindNt != 0 && IsUncName(printer) && GetShareNameFromServersKey(printer, share))
    return 1;
  return GetPrinterStrings(printer, nullptr, nullptr, share, nullptr);
}

int IsPrinterShared(const TCHAR* printer) {
  TCHAR share[MAX_PATH];
  // The result can be ignored, because a failed lookup leaves the text empty and the printer then
  // counts as not shared.
  GetPrinterShareName(printer, share);
  return share[0] != 0;
}

// Reads the whole level 2 record, changes only the share name and the shared bit, and writes it
// back, so that driver, port and the rest keep their values. Writing needs administrative access,
// which is why it is requested on opening.
int SetPrinterShare(const TCHAR* printer, const TCHAR* share) {
  PRINTER_DEFAULTS all = {nullptr, nullptr, PRINTER_ALL_ACCESS};
  HANDLE h = nullptr;
  int by_wide_name = 0;
  if (!OpenPrinterEx(printer, &h, &all, &by_wide_name)) return 0;
  const base::Printer owned_printer(h);
  const bool shared = share && *share;
  BOOL ok = FALSE;
#ifndef UNICODE
  if (by_wide_name) {
    // The 8-bit calls cannot name this printer: its record goes both ways in UTF-16.
    DWORD needed = 0;
    GetPrinterW(h, 2, nullptr, 0, &needed);
    std::vector<BYTE> record(needed);
    if (needed != 0 && GetPrinterW(h, 2, record.data(), needed, &needed)) {
      PRINTER_INFO_2W* info = reinterpret_cast<PRINTER_INFO_2W*>(record.data());
      // The record only points at this text, so it has to live until SetPrinterW has returned.
      wchar_t wide[256] = {};
      if (shared) AnsiToWide(wide, 256, share, CP_ACP);
      info->pShareName = wide;
      info->Attributes = shared ? info->Attributes | PRINTER_ATTRIBUTE_SHARED : info->Attributes & ~PRINTER_ATTRIBUTE_SHARED;
      info->pSecurityDescriptor = nullptr;
      ok = SetPrinterW(h, 2, record.data(), 0);
    }
    return ok ? 1 : 0;
  }
#endif
  std::vector<BYTE> record = GetPrinterInfo(h, 2, 1);
  if (!record.empty()) {
    PRINTER_INFO_2* info = reinterpret_cast<PRINTER_INFO_2*>(record.data());
    info->pShareName = const_cast<TCHAR*>(shared ? share : TEXT(""));
    // Only the bit 8 changes: attributes 0x40 become 0x48 when shared and 0x40 again when not.
    info->Attributes = shared ? info->Attributes | PRINTER_ATTRIBUTE_SHARED : info->Attributes & ~PRINTER_ATTRIBUTE_SHARED;
    // The security descriptor stays as it is: SetPrinter leaves it alone when none is given.
    info->pSecurityDescriptor = nullptr;
    ok = SetPrinter(h, 2, record.data(), 0);
  }
  return ok ? 1 : 0;
}

namespace {

bool FindInSharedPrinters(const TCHAR* server, const TCHAR* share, TCHAR* name, int size) {
  TCHAR unc[MAX_PATH];
  _sntprintf(unc, MAX_PATH, TEXT("\\\\%s"), server);
  // _sntprintf writes no end when the text fills the buffer.
  unc[MAX_PATH - 1] = 0;
  const DWORD flags = PRINTER_ENUM_SHARED | PRINTER_ENUM_NAME;
  DWORD needed = 0, returned = 0;
  EnumPrintersEx(flags, unc, 2, nullptr, 0, &needed, &returned);
  // Also reached when the server cannot be asked, which lets the caller go on to the network
  // resources.
  if (needed == 0) return false;
  std::vector<BYTE> block(needed);
  if (!EnumPrintersEx(flags, unc, 2, block.data(), needed, &needed, &returned)) return false;
  const PRINTER_INFO_2* records = reinterpret_cast<const PRINTER_INFO_2*>(block.data());
  for (DWORD i = 0; i < returned; ++i) {
    if (records[i].pShareName == nullptr || records[i].pPrinterName == nullptr) continue;
    if (lstrcmpi(records[i].pShareName, share) != 0) continue;
    TStrCopyBounded(name, size, records[i].pPrinterName);
    return true;
  }
  return false;
}

bool FindInNetworkResources(const TCHAR* server, const TCHAR* share, TCHAR* name, int size) {
  TCHAR unc[MAX_PATH];
  _sntprintf(unc, MAX_PATH, TEXT("\\\\%s"), server);
  unc[MAX_PATH - 1] = 0;
  NETRESOURCE where = {};
  where.dwScope = RESOURCE_GLOBALNET;
  where.dwType = RESOURCETYPE_ANY;
  where.dwUsage = RESOURCEUSAGE_CONTAINER;
  where.lpRemoteName = unc;
  HANDLE walk = nullptr;
  if (WNetOpenEnum(RESOURCE_GLOBALNET, RESOURCETYPE_ANY, 0, &where, &walk) != NO_ERROR) return false;
  std::vector<BYTE> buffer(16384);
  bool found = false;
  while (!found) {
    // Both values are overwritten by each call and so are set anew: -1 asks for as many entries as
    // fit.
    DWORD count = DWORD(-1);
    DWORD bytes = static_cast<DWORD>(buffer.size());
    DWORD result = WNetEnumResource(walk, &count, buffer.data(), &bytes);
    // The buffer was too small for even one entry; `bytes` now holds the size needed, and the same
    // entry is asked for again.
    if (result == ERROR_MORE_DATA) {
      buffer.resize(bytes);
      continue;
    }
    // The end of the list arrives here as well, as a result other than NO_ERROR.
    if (result != NO_ERROR) break;
    const NETRESOURCE* resources = reinterpret_cast<const NETRESOURCE*>(buffer.data());
    for (DWORD i = 0; i < count && !found; ++i) {
      const NETRESOURCE& r = resources[i];
      if (r.dwType != RESOURCETYPE_PRINT || (r.dwUsage & RESOURCEUSAGE_CONTAINER) || r.lpRemoteName == nullptr) continue;
      const TCHAR* rest = IsUncName(r.lpRemoteName) ? GetUncRest(r.lpRemoteName) : nullptr;
      if (rest == nullptr || lstrcmpi(rest, share) != 0) continue;
      // The printer's name is taken from the resource's comment, since the remote name holds only
      // server and share.
      TStrCopyBounded(name, size, r.lpComment ? r.lpComment : TEXT(""));
      found = true;
    }
  }
  WNetCloseEnum(walk);
  return found;
}

}  // namespace

int FindSharedPrinter(const TCHAR* server, const TCHAR* share, TCHAR* name, int size) {
  if (size > 0) name[0] = 0;
  if (size <= 0 || !FindInSharedPrinters(server, share, name, size)) {
    if (size > 0) FindInNetworkResources(server, share, name, size);
  }
  // The text decides, not the helpers' answers: a matching resource without a comment leaves the
  // name empty and counts as not found.
  return size > 0 && name[0] != 0;
}
