/*
 * Builds a list of printers once, on the first query, and answers selections and walks from it.
 * Enumerate picks the source: a direct registry walk for local printers plus connections,
 * otherwise, or when that walk gives up, the spooler. Each source fills a local list and moves it
 * into entries_ only on success, so a failed attempt leaves no partial list. Entries start out
 * selected, and the position numbers taken and returned by the query methods count selected
 * entries only, so they shift whenever the selection changes.
 */
#include "common/enumprinters.h"

#include <tchar.h>

#include <cstring>

#include "common/fileversion.h"
#include "common/printer.h"
#include "common/printerdrivers.h"
#include "common/printer_strings.h"
#include "common/registry.h"
#include "common/strconv.h"
#include "common/strings.h"
#include "common/titles.h"

namespace {

const TCHAR kPrintRoot[] = TEXT("SYSTEM\\CurrentControlSet\\Control\\Print");

// Empty for a name that is not UNC, so callers can pass local printer names and ports such as
// "LPT1:" unchecked.
tstring ServerOf(const TCHAR* name) {
  TCHAR server[MAX_PATH];
  if (!IsUncName(name) || !GetUncServer(name, server, MAX_PATH, 0)) return tstring();
  return server;
}

// False when the key or the value is missing, with out left untouched; the registry walks take
// that as a reason to give up.
bool ReadString(HKEY root, const TCHAR* path, const TCHAR* value, tstring* out) {
  CRegistryKey key;
  if (!key.Open(KEY_READ, root, path)) return false;
  const TCHAR* text = key.GetStringPtr(value);
  if (text == nullptr) return false;
  *out = text;
  return true;
}

#ifndef UNICODE
// Turns a UTF-16 text of a spooler record into the ANSI code page where it lies: the 8-bit text
// never needs more bytes than the UTF-16 one.
void ToAnsiInPlace(LPSTR* field) {
  if (*field == nullptr) return;
  const wchar_t* wide = reinterpret_cast<const wchar_t*>(*field);
  const std::size_t room = (wcslen(wide) + 1) * sizeof(wchar_t);
  std::string ansi = WideToAnsiString(wide, CP_ACP);
  // Room is counted in bytes: three UTF-16 characters and their terminator take 8, which leaves at
  // most 7 bytes of text and the closing zero. A longer result is cut so that it cannot run into
  // the neighbouring text in the spooler's block.
  if (ansi.size() + 1 > room) ansi.resize(room - 1);
  std::memcpy(*field, ansi.c_str(), ansi.size() + 1);
}
#endif

}  // namespace

BOOL EnumPrintersEx(DWORD flags, const TCHAR* name, DWORD level, BYTE* buffer, DWORD size, DWORD* needed,
                    DWORD* returned) {
#ifdef UNICODE
  return EnumPrintersW(flags, const_cast<wchar_t*>(name), level, buffer, size, needed, returned);
#else
  // The conversion below knows only the records of levels 2 and 4, so other levels, and systems
  // that are not NT, go straight to the ANSI call.
  if (CommonGlobals.OsVersionGlobals.KindNt == 0 || (level != 2 && level != 4))
    return EnumPrintersA(flags, const_cast<char*>(name), level, buffer, size, needed, returned);
  wchar_t wide_name[260];
  if (name) AnsiToWide(wide_name, 260, name, CP_ACP);
  if (!EnumPrintersW(flags, name ? wide_name : nullptr, level, buffer, size, needed, returned)) {
    // A caller that asks for the size first therefore allocates twice what the UTF-16 call needs.
    if (GetLastError() == ERROR_INSUFFICIENT_BUFFER) *needed *= 2;
    return FALSE;
  }
  for (DWORD i = 0; i < *returned; ++i) {
    if (level == 2) {
      PRINTER_INFO_2A* r = reinterpret_cast<PRINTER_INFO_2A*>(buffer) + i;
      for (LPSTR* f : {&r->pServerName, &r->pPrinterName, &r->pShareName, &r->pPortName, &r->pDriverName,
                       &r->pComment, &r->pLocation, &r->pSepFile, &r->pPrintProcessor, &r->pDatatype,
                       &r->pParameters})
        ToAnsiInPlace(f);
      // The block holds a UTF-16 DEVMODE, whose layout differs from the 8-bit one; null keeps
      // callers from reading it as a DEVMODEA.
      r->pDevMode = nullptr;
    } else {
      PRINTER_INFO_4A* r = reinterpret_cast<PRINTER_INFO_4A*>(buffer) + i;
      ToAnsiInPlace(&r->pPrinterName);
      ToAnsiInPlace(&r->pServerName);
    }
  }
  return TRUE;
#endif
}

tstring GetPrinterDriverFileName(const TCHAR* printer) {
  TCHAR file[MAX_PATH];
  GetPrinterStrings(printer, nullptr, nullptr, nullptr, file);
  return file;
}

// Only stores the request. has_name_ keeps a null name apart from an empty one, because the
// spooler must be handed null when no name was given.
CEnumPrinters::CEnumPrinters(DWORD flags, const TCHAR* name)
    : flags_(flags), name_(name ? name : TEXT("")), has_name_(name != nullptr) {}

CEnumPrinters::~CEnumPrinters() = default;

int CEnumPrinters::OnPrinter(int, const TCHAR*, const TCHAR*, const TCHAR*) { return 1; }

// A filled list is reused until Clear. An empty one is not remembered as a result, so with no
// printers every query enumerates again. The registry is tried only for exactly these two flags
// without a name; any other request goes to the spooler.
int CEnumPrinters::Enumerate() {
  if (!entries_.empty()) return 1;
  if (flags_ == (PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS) && !has_name_ &&
      (CommonGlobals.OsVersionGlobals.Kind9x != 0 ? EnumerateRegistry9x() : EnumerateRegistry()))
    return 1;
  return EnumerateSpooler();
}

int CEnumPrinters::EnumerateSpooler() {
  DWORD needed = 0, returned = 0;
  const TCHAR* name = has_name_ ? name_.c_str() : nullptr;
  EnumPrintersEx(flags_, name, 2, nullptr, 0, &needed, &returned);
  // No size means either no printers or a failed call; both report 0.
  if (needed == 0) return 0;
  std::vector<BYTE> block(needed);
  if (!EnumPrintersEx(flags_, name, 2, block.data(), needed, &needed, &returned)) return 0;
  const bool named_server = (flags_ & PRINTER_ENUM_NAME) && has_name_ && IsUncName(name);
  std::vector<Entry> entries;
  for (DWORD i = 0; i < returned; ++i) {
    const PRINTER_INFO_2* r = reinterpret_cast<const PRINTER_INFO_2*>(block.data()) + i;
    Entry e;
    e.printer = r->pPrinterName ? r->pPrinterName : TEXT("");
    e.driver = r->pDriverName ? r->pDriverName : TEXT("");
    // For a named server the driver file stays empty, which keeps those printers out of every
    // driver-file pattern.
    if (!named_server) e.driver_file = GetPrinterDriverFileName(e.printer.c_str());
    e.port = r->pPortName ? r->pPortName : TEXT("");
    // A UNC printer name decides the server; otherwise the port does, so a local printer on port
    // "\\srv\laser" gets "srv" and one on "LPT1:" gets none.
    e.server = IsUncName(e.printer.c_str()) ? ServerOf(e.printer.c_str()) : ServerOf(e.port.c_str());
    // Only this source fills the share; both registry walks leave it empty.
    if (r->pShareName) e.share = r->pShareName;
    entries.push_back(std::move(e));
  }
  entries_ = std::move(entries);
  return 1;
}

// All or nothing: one printer with a missing value, an unknown attribute or no driver file makes
// the whole walk return 0, and Enumerate then asks the spooler. Level 4 supplies just names and
// attributes; driver and port are read from the registry.
int CEnumPrinters::EnumerateRegistry() {
  CRegistryKey root;
  if (!root.Open(KEY_READ, HKEY_LOCAL_MACHINE, kPrintRoot)) return 0;
  DWORD needed = 0, returned = 0;
  EnumPrintersEx(PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS, nullptr, 4, nullptr, 0, &needed, &returned);
  if (needed == 0) return 0;
  std::vector<BYTE> block(needed);
  if (!EnumPrintersEx(PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS, nullptr, 4, block.data(), needed, &needed,
                      &returned))
    return 0;
  std::vector<Entry> entries;
  for (DWORD i = 0; i < returned; ++i) {
    const PRINTER_INFO_4* r = reinterpret_cast<const PRINTER_INFO_4*>(block.data()) + i;
    if (r->pPrinterName == nullptr) return 0;
    Entry e;
    e.printer = r->pPrinterName;
    tstring key_path;
    HKEY key_root = root.GetKey();
    // Declared inside the loop body because key_root may refer to its key until the port has been
    // read further down.
    CPrintServersKey servers(0);
    if (r->Attributes & PRINTER_ATTRIBUTE_NETWORK) {
      if (r->pServerName == nullptr || servers.GetKey() == nullptr) return 0;
      const TCHAR* rest = GetUncRest(r->pPrinterName);
      // A connection's settings lie under the print servers key: server, then "Printers", then the
      // rest of the UNC name. A local printer's lie under the Print key itself.
      key_path = ServerOf(r->pServerName) + TEXT("\\Printers\\") + rest;
      key_root = servers.GetKey();
    } else if (r->Attributes & PRINTER_ATTRIBUTE_LOCAL) {
      key_path = tstring(TEXT("Printers\\")) + r->pPrinterName;
    } else {
      return 0;
    }
    tstring driver_path;
    if (!ReadString(key_root, key_path.c_str(), TEXT("Printer Driver"), &e.driver)) return 0;
    bool found = false;
    // Version 3 is preferred, and skipped where KindNt is below 2. The lookup uses the local Print
    // key for connections too; the first version with a "Driver" value ends it.
    for (int version : {3, 2}) {
      if (version == 3 && CommonGlobals.OsVersionGlobals.KindNt < 2) continue;
      TCHAR path[MAX_PATH];
      _sntprintf(path, MAX_PATH, TEXT("Environments\\Windows NT x86\\Drivers\\Version-%d\\%s"), version,
                 e.driver.c_str());
      // _sntprintf writes no terminator when the text fills the buffer.
      path[MAX_PATH - 1] = 0;
      if (ReadString(root.GetKey(), path, TEXT("Driver"), &driver_path)) {
        found = true;
        break;
      }
    }
    if (!found || driver_path.empty()) return 0;
    e.driver_file = DriverFileBaseName(driver_path.c_str());
    if (!ReadString(key_root, key_path.c_str(), TEXT("Port"), &e.port)) return 0;
    e.server = r->pServerName ? ServerOf(r->pServerName) : tstring();
    // The port may name the server only for printers without the network attribute.
    if (e.server.empty() && !(r->Attributes & PRINTER_ATTRIBUTE_NETWORK)) e.server = ServerOf(e.port.c_str());
    entries.push_back(std::move(e));
  }
  // An empty list counts as failure, so the spooler has the last word on whether there are
  // printers.
  if (entries.empty()) return 0;
  entries_ = std::move(entries);
  return 1;
}

// The same all-or-nothing walk for the Windows 9x layout: each subkey of "Printers" is a printer,
// and driver keys lie directly under the environment without a version folder. Attributes are not
// looked at, and the server can come only from the port.
int CEnumPrinters::EnumerateRegistry9x() {
  CRegistryKey root;
  if (!root.Open(KEY_READ, HKEY_LOCAL_MACHINE, kPrintRoot)) return 0;
  CRegistryKey drivers;
  CRegistryKey printers;
  if (!drivers.OpenReadF(root.GetKey(), TEXT("Environments\\%s\\Drivers"), TEXT("Windows 4.0")) ||
      !printers.Open(KEY_READ, root.GetKey(), TEXT("Printers")))
    return 0;
  std::vector<Entry> entries;
  for (const TCHAR* name = printers.FirstSubKey(); name; name = printers.NextSubKey()) {
    Entry e;
    e.printer = name;
    tstring driver_path;
    if (!ReadString(printers.GetKey(), e.printer.c_str(), TEXT("Printer Driver"), &e.driver) ||
        !ReadString(drivers.GetKey(), e.driver.c_str(), TEXT("Driver"), &driver_path) ||
        !ReadString(printers.GetKey(), e.printer.c_str(), TEXT("Port"), &e.port))
      return 0;
    e.driver_file = DriverFileBaseName(driver_path.c_str());
    e.server = ServerOf(e.port.c_str());
    entries.push_back(std::move(e));
  }
  if (entries.empty()) return 0;
  entries_ = std::move(entries);
  return 1;
}

int CEnumPrinters::FindNewestDriver(int* entry, int* driver, int* major, int* minor) {
  *entry = -1;
  *driver = -1;
  *major = 0;
  *minor = 0;
  Enumerate();
  CPrinterDrivers drivers(CommonGlobals.PrinterEnvironment);
  int position = -1;
  for (const Entry& e : entries_) {
    if (!e.selected) continue;
    // Advanced before the driver lookup, so a printer whose driver is not in the list still counts
    // and the position stays valid for GetSelectedEntry.
    ++position;
    const int index = drivers.Find(e.driver.c_str());
    if (index < 0) continue;
    int file_major = 0, file_minor = 0;
    GetFileVersionStrings(drivers.GetAt(index)->pDriverPath, &file_major, &file_minor, nullptr);
    if (file_major > *major || (file_major == *major && file_minor > *minor)) {
      *entry = position;
      *driver = index;
      *major = file_major;
      *minor = file_minor;
    }
  }
  return *entry >= 0;
}

// Also forgets the selection: the next query enumerates afresh with everything selected. Entry
// pointers and texts handed out earlier become invalid.
void CEnumPrinters::Clear() {
  entries_.clear();
  cursor_ = 0;
}

int CEnumPrinters::GetCount() {
  Enumerate();
  return static_cast<int>(entries_.size());
}

int CEnumPrinters::SelectAll() {
  Enumerate();
  for (Entry& e : entries_) e.selected = true;
  return static_cast<int>(entries_.size());
}

void CEnumPrinters::DeselectAll() {
  Enumerate();
  for (Entry& e : entries_) e.selected = false;
}

// Adds to the selection and leaves other entries as they are. The result counts matches, including
// entries that were selected already.
int CEnumPrinters::SelectByDriver(const TCHAR* driver) {
  Enumerate();
  int matched = 0;
  for (Entry& e : entries_) {
    if (lstrcmpi(e.driver.c_str(), driver) != 0) continue;
    e.selected = true;
    ++matched;
  }
  return matched;
}

void CEnumPrinters::DeselectByDriver(const TCHAR* driver) {
  Enumerate();
  for (Entry& e : entries_)
    if (lstrcmpi(e.driver.c_str(), driver) == 0) e.selected = false;
}

// Returns the size of the whole selection, not the number of matches, so a pattern that matches
// nothing still gives the earlier count. Entries without a driver file are passed over even for
// "*".
int CEnumPrinters::SelectByDriverFile(const TCHAR* pattern) {
  Enumerate();
  for (Entry& e : entries_)
    if (!e.driver_file.empty() && MatchWildcard(pattern, e.driver_file.c_str())) e.selected = true;
  return GetSelectedCount();
}

int CEnumPrinters::DeselectByDriverFile(const TCHAR* pattern) {
  Enumerate();
  for (Entry& e : entries_)
    if (!e.driver_file.empty() && MatchWildcard(pattern, e.driver_file.c_str())) e.selected = false;
  return GetSelectedCount();
}

int CEnumPrinters::GetSelectedCount() {
  Enumerate();
  int n = 0;
  for (const Entry& e : entries_) n += e.selected ? 1 : 0;
  return n;
}

// Counts n down over selected entries: with the second of three deselected, n = 1 gives the third.
// A negative or too large n gives null.
const CEnumPrinters::Entry* CEnumPrinters::GetSelectedEntry(int n) {
  Enumerate();
  for (const Entry& e : entries_) {
    if (!e.selected) continue;
    if (n-- == 0) return &e;
  }
  return nullptr;
}

// The texts belong to the list and must not be freed. Past the end all requested outputs become
// null; an entry without a server gives a null server, not an empty text.
int CEnumPrinters::GetSelected(int n, const TCHAR** printer, const TCHAR** port, const TCHAR** server) {
  const Entry* e = GetSelectedEntry(n);
  if (printer) *printer = e ? e->printer.c_str() : nullptr;
  if (port) *port = e ? e->port.c_str() : nullptr;
  if (server) *server = e && !e->server.empty() ? e->server.c_str() : nullptr;
  return e != nullptr;
}

const CEnumPrinters::Entry* CEnumPrinters::FirstSelected() {
  cursor_ = 0;
  return NextSelected();
}

// The cursor is a position among the selected, so the selection must not change during a walk:
// after A of A, B, C is returned and then deselected, position 1 is C and B is missed. At the end
// the cursor stays put and further calls keep returning null.
const CEnumPrinters::Entry* CEnumPrinters::NextSelected() {
  const Entry* e = GetSelectedEntry(cursor_);
  if (e) ++cursor_;
  return e;
}

// The index suits GetSelectedEntry while the selection is unchanged. A listed but deselected
// printer gives -1.
int CEnumPrinters::FindSelected(const TCHAR* printer) {
  if (printer == nullptr || *printer == 0) return -1;
  Enumerate();
  int index = 0;
  for (const Entry& e : entries_) {
    if (!e.selected) continue;
    if (lstrcmpi(e.printer.c_str(), printer) == 0) return index;
    ++index;
  }
  return -1;
}

// Replaces the selection rather than adding to it. Without a match the result is 0, nothing stays
// selected, and printer and port are set to null.
int CEnumPrinters::SelectDriverOnly(const TCHAR* driver, const TCHAR** printer, const TCHAR** port) {
  DeselectAll();
  const int n = SelectByDriver(driver);
  GetSelected(0, printer, port, nullptr);
  return n;
}

// Returns 1 when the walk reached the end, even with nothing selected, and 0 when OnPrinter
// stopped it. OnPrinter must not call Clear, because the loop is still iterating over entries_.
int CEnumPrinters::ForEachSelected() {
  Enumerate();
  int index = 0;
  for (const Entry& e : entries_) {
    if (!e.selected) continue;
    if (!OnPrinter(index++, e.printer.c_str(), e.driver.c_str(), e.port.c_str())) return 0;
  }
  return 1;
}
