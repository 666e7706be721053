#include "common/settings_import.h"

#include <tchar.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/md5.h"
#include "common/msgbox.h"
#include "common/packageprinters.h"
#include "common/printer_profile.h"
#include "common/printer_strings.h"
#include "common/registry.h"
#include "common/reports.h"
#include "common/strings.h"
#include "common/titles.h"
#include "qfx_ids.h"

namespace {

const TCHAR kSettings[] = TEXT("Settings");
const TCHAR kRegistry[] = TEXT("Registry");
const TCHAR kRegistry9x[] = TEXT("Registry-9x");
const TCHAR kRegistryNt[] = TEXT("Registry-NT");
const TCHAR kIniHash[] = TEXT("IniHash");
const TCHAR kTavrinersPart[] = TEXT("\\Tavriners\\");
// Values and keys are handled in buffers of this many characters; longer entries are skipped.
constexpr int kTextChars = 260;

bool Equal(const tstring& a, const TCHAR* b) { return lstrcmpi(a.c_str(), b) == 0; }

bool StartsWithNoCase(const tstring& text, const tstring& prefix) {
  return text.size() >= prefix.size() && lstrcmpi(text.substr(0, prefix.size()).c_str(), prefix.c_str()) == 0;
}

tstring Lower(const TCHAR* text) {
  tstring lower(text);
  if (!lower.empty()) CharLowerBuff(&lower[0], static_cast<DWORD>(lower.size()));
  return lower;
}

tstring CommaName(const TCHAR* printer) {
  tstring name(printer);
  for (TCHAR& c : name) {
    if (c == TEXT('\\')) c = TEXT(',');
  }
  return name;
}

// The key that holds the IniHash record: the product key, or the printer's key.
tstring RecordKeyPath(const TCHAR* printer) {
  TCHAR key_path[MAX_PATH];
  if (printer && *printer) return tstring(GetPrinterKeyPath(printer, key_path)) + TEXT("\\") + kIniHash;
  return tstring(QF_PRODUCT_KEY) + TEXT("\\") + kIniHash;
}

bool IsRegularFile(const TCHAR* path) {
  const DWORD attributes = GetFileAttributes(path);
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool IsFolderValue(const tstring& name) {
  return Equal(name, TEXT("AutoSaveDir")) || Equal(name, TEXT("DataDir")) || Equal(name, TEXT("JobsDir"));
}

// A value taken from the file that begins with a quote and holds a %-variable.
bool IsExpandable(const tstring& value) {
  if (value.empty() || value[0] != TEXT('"')) return false;
  const size_t first = value.find(TEXT('%'));
  const size_t last = value.rfind(TEXT('%'));
  return first != tstring::npos && last != tstring::npos && last > first + 1;
}

// Every printer of the package loses a folder value of its per-user key: the client form of
// that value, taken for the whole product, is to rule.
void RemoveFolderFromPackagePrinters(const TCHAR* name) {
  CPackagePrinters printers;
  const int count = printers.GetSelectedCount();
  for (int i = 0; i < count; ++i) {
    const TCHAR* printer = nullptr;
    if (!printers.GetSelected(i, &printer, nullptr, nullptr) || !printer) continue;
    CPrinterKey key(printer, 1, HKEY_CURRENT_USER);
    if (key.GetKey()) key.DeleteValue(name);
  }
}

// The name under which the printer is shared by its server, when it is a client printer: entries
// for that name apply to it as well.
tstring ServerPrinterName(const TCHAR* printer, const tstring& port) {
  if (!printer || !*printer) return tstring();
  auto after_server = [](const tstring& unc) -> tstring {
    if (unc.size() < 3 || unc.compare(0, 2, TEXT("\\\\")) != 0) return tstring();
    const size_t slash = unc.find(TEXT('\\'), 2);
    return slash == tstring::npos ? tstring() : unc.substr(slash + 1);
  };
  const tstring own = printer;
  if (own.compare(0, 2, TEXT("\\\\")) == 0) return after_server(own);
  if (port.size() > 2 && port.compare(0, 2, TEXT("\\\\")) == 0) {
    const size_t slash = port.find(TEXT('\\'), 2);
    if (slash == tstring::npos) return tstring();
    const tstring server = port.substr(2, slash - 2);
    const tstring share = port.substr(slash + 1);
    TCHAR name[kTextChars] = {};
    if (FindSharedPrinter(server.c_str(), share.c_str(), name, kTextChars)) return name;
    return tstring();
  }
  // The machine-wide ServerPrinter value holds the whole UNC name; the part after the server is
  // what the server's file can name.
  TCHAR unc[kTextChars] = {};
  if (GetServerPrinterName(printer, unc, kTextChars) == TEXT('\\')) return after_server(unc);
  return tstring();
}

bool StoreValue(HKEY root, const tstring& key_path, const tstring& name, const tstring& value, bool expandable) {
  CRegistryKey key;
  if (!key.Create(root, key_path.c_str())) return false;
  if (value[0] == TEXT('"')) {
    const tstring text = value.size() >= 2 ? value.substr(1, value.size() - 2) : tstring();
    // An empty folder value falls back to the folder's default.
    if (text.empty() && IsFolderValue(name)) {
      key.DeleteValue(name.c_str());
      return true;
    }
    return key.SetString(name.c_str(), text.c_str(), expandable ? REG_EXPAND_SZ : REG_SZ) != 0;
  }
  if (value.find(TEXT(',')) == tstring::npos) {
    const DWORD number = static_cast<DWORD>(_tcstoul(value.c_str(), nullptr, 0));
    return key.SetDword(name.c_str(), number) != 0;
  }
  int* numbers = nullptr;
  int count = 0;
  if (!ParseIntList(value.c_str(), &numbers, &count) || !numbers) return false;
  std::vector<BYTE> bytes;
  for (int i = 0; i < count; ++i) {
    const DWORD n = static_cast<DWORD>(numbers[i]);
    for (int b = 0; b < 4; ++b) bytes.push_back(static_cast<BYTE>(n >> (8 * b)));
  }
  std::free(numbers);
  return key.SetBinary(name.c_str(), bytes.data(), static_cast<DWORD>(bytes.size())) != 0;
}

}  // namespace

int SettingsFileChanged(const TCHAR* path, HKEY root, const TCHAR* printer) {
  if (!IsRegularFile(path)) return 0;
  BYTE digest[16];
  Md5OfFile(path, digest);
  CRegistryKey key;
  if (!key.Open(KEY_READ, root, RecordKeyPath(printer).c_str())) return 1;
  BYTE recorded[16];
  const tstring name = Lower(path);
  BYTE* data = nullptr;
  DWORD size = 0;
  if (!key.GetBinary(name.c_str(), &data, &size) || size != 16 || !data) return 1;
  std::memcpy(recorded, data, 16);
  return std::memcmp(recorded, digest, 16) != 0 ? 1 : 0;
}

void ImportSettingsSections(CPrivateProfile& file, const TCHAR* section, HKEY root, const TCHAR* printer,
                            SettingsImportResult* result) {
  const bool has_printer = printer && *printer;
  tstring port;
  if (has_printer) GetPrinterPortFromWinIni(printer, &port);

  bool same_computer = true;
  TCHAR writer[kTextChars] = {};
  if (file.GetStringTo(kSettings, TEXT("ComputerName"), writer, kTextChars) && writer[0]) {
    TCHAR own[MAX_COMPUTERNAME_LENGTH + 1] = {};
    DWORD size = MAX_COMPUTERNAME_LENGTH + 1;
    GetComputerName(own, &size);
    same_computer = lstrcmpi(writer, own) == 0;
  }
  const tstring server = ServerPrinterName(printer, port);
  const tstring target = has_printer ? CommaName(printer) : tstring();
  const TCHAR* root_label = root == HKEY_LOCAL_MACHINE ? TEXT("HKLM") : TEXT("HKCU");
  const tstring product = QF_PRODUCT_KEY;
  const tstring product_prefix = product + TEXT("\\");
  const tstring printers_prefix = product + kTavrinersPart;

  std::vector<tstring> keys;
  for (const TCHAR* k = file.GetFirstKey(section); k; k = file.GetNextKey()) keys.push_back(k);
  for (const tstring& entry : keys) {
    TCHAR buffer[kTextChars] = {};
    GetPrivateProfileString(section, entry.c_str(), TEXT(""), buffer, kTextChars, file.GetPath());
    const tstring value = buffer;
    if (value.empty() || entry.size() >= kTextChars) continue;
    const size_t first = entry.find(TEXT('\\'));
    if (first == tstring::npos) continue;
    if (!Equal(entry.substr(0, first), root_label)) continue;
    tstring rest = entry.substr(first + 1);
    // Only the product's own keys: a file from another machine must not reach keys that other
    // programs act on (what runs at logon, for one).
    if (!StartsWithNoCase(rest, product_prefix) || rest.find(TEXT("\\\\")) != tstring::npos ||
        rest.back() == TEXT('\\')) {
      ++result->refused;
      continue;
    }
    // The printer part of ...\Tavriners\<printer>\...
    bool has_part = false;
    tstring part;
    size_t part_end = 0;
    if (StartsWithNoCase(rest, printers_prefix)) {
      part_end = rest.find(TEXT('\\'), printers_prefix.size());
      if (part_end != tstring::npos) {
        has_part = true;
        part = rest.substr(printers_prefix.size(), part_end - printers_prefix.size());
      }
    }
    if (!has_printer) {
      if (has_part && !Equal(part, TEXT("Default"))) continue;
    } else {
      if (!has_part) continue;
      const bool applies = MatchWildcard(part.c_str(), target.c_str()) ||
                           (!server.empty() && Equal(part, server.c_str()));
      if (!applies) continue;
      rest = rest.substr(0, printers_prefix.size()) + target + rest.substr(part_end);
      if (rest.size() >= kTextChars) continue;
    }
    const size_t last = rest.rfind(TEXT('\\'));
    if (last == tstring::npos) continue;
    const tstring key_path = rest.substr(0, last);
    tstring name = rest.substr(last + 1);
    const bool expandable = IsExpandable(value);
    if (!same_computer && IsFolderValue(name) && !expandable) continue;
    for (const TCHAR* folder : {TEXT("AutoSaveDir"), TEXT("DataDir"), TEXT("JobsDir")}) {
      if (!Equal(name, (tstring(folder) + TEXT("Client")).c_str())) continue;
      name = folder;
      if (!has_printer && lstrcmp(folder, TEXT("DataDir")) != 0) RemoveFolderFromPackagePrinters(folder);
    }
    if (StoreValue(root, key_path, name, value, expandable)) ++result->imported;
  }
}

SettingsImportResult ImportSettingsFile(const TCHAR* path, HKEY root, const TCHAR* printer) {
  SettingsImportResult result;
  if (!path || !*path || lstrlen(path) >= MAX_PATH) return result;
  const tstring lower = Lower(path);
  {
    CRegistryKey record;
    const bool opened = record.Create(root, RecordKeyPath(printer).c_str()) != 0;
    if (opened) {
      if (lower.compare(0, 2, TEXT("\\\\")) == 0) record.DeleteValue(CommaName(lower.c_str()).c_str());
      record.DeleteValue(lower.c_str());
    }
    if (!IsRegularFile(path)) return result;
    BYTE digest[16];
    if (opened && Md5OfFile(path, digest)) record.SetBinary(lower.c_str(), digest, 16);
  }
  // The profile functions keep a copy of the file they last read; this file is read afresh.
  WritePrivateProfileString(nullptr, nullptr, nullptr, path);
  CPrivateProfile file(path);
  ImportSettingsSections(file, kRegistry, root, printer, &result);
  ImportSettingsSections(file, Is9x() ? kRegistry9x : kRegistryNt, root, printer, &result);
  // The import shows nothing; what it refused is noted for whoever keeps the program's record.
  if (result.refused > 0) {
    TCHAR count[16];
    wsprintf(count, TEXT("%d"), result.refused);
    ReportNumbered(QfErrorCode::kNote, IDS_IMPORT_REFUSED_ENTRIES, {path, count});
  }
  return result;
}
