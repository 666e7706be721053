/*
 * Writes the package's registry settings into a profile file and marks it with a digest, so that a
 * later export can tell whether the file was edited. ExportSettingsFile runs the steps in a fixed
 * order: header with empty sections, computer and printers, machine values, user values, then the
 * digest, which must come last because it covers what the earlier steps wrote. The jobs folder and
 * driver folder functions choose the path and the kind and then go through it. Plain file access
 * and the profile functions work on the same file by turns, so the profile cache is released at
 * each change between them.
 */
#include "handler/settings_export.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/file.h"
#include "common/globals.h"
#include "common/md5.h"
#include "common/msgbox.h"
#include "common/packagefolders.h"
#include "common/packageprinters.h"
#include "common/printerdrivers.h"
#include "common/registry.h"
#include "common/reports.h"
#include "handler/security_settings.h"
#include "qf_version.h"
#include "qfx_ids.h"

namespace {

const char kSettings[] = "Settings";
const char kTavriners[] = "Tavriners";
const char kRegistry[] = "Registry";
const char kRegistry9x[] = "Registry-9x";
const char kHash[] = "Hash";
const char kFileName[] = "qfx2.ini";

// The lists end in nullptr because InList stops there; a new name must go in front of it.
const char* const kLeftOutLM[] = {"AppDir", "NextJobId", "OldVersion", "Silent", "Version", nullptr};
// The recursive export hands this list down, so these names are left out of the sub-keys' values
// too, not just those of the product key.
const char* const kLeftOutCU[] = {"CheckServer",     "Installed",           "OldVersion", "OrderSupplies",
                                  "ProgramGroupVersion", "PublishTo",       "Version",    "WindowRect",
                                  nullptr};
// Matched against the bare sub-key name at each depth, so a TempFiles key further down is skipped
// with its whole tree.
const char* const kLeftOutKeysCU[] = {"AutoSave", "IniHash", "PublishSettings", "Suppress", "TempFiles", nullptr};
// Folders of this machine, left out of the files for other machines' drivers.
const char* const kFolderValues[] = {"AutoSaveDir", "DataDir", "JobsDir", nullptr};

struct DriverKind {
  DWORD bit;
  const char* environment;
  const char* folder;
  const char* suffix;
};
// Two kinds share the environment "Windows NT x86", so the sub-folder, 2 or 3, is what keeps their
// files apart.
const DriverKind kDriverKinds[] = {
    {kDriverKind9x, "Windows 4.0", "0", " for Windows 9x/Me"},
    {kDriverKindNt4, "Windows NT x86", "2", " for Windows NT 4.0 or above"},
    {kDriverKindNt5, "Windows NT x86", "3", " for Windows 2000 or above"},
};

// Takes a single bit: 0 (the jobs folder's file) or a combination such as 12 finds nothing and
// gives nullptr.
const DriverKind* FindKind(DWORD kind) {
  for (const DriverKind& k : kDriverKinds) {
    if (k.bit == kind) return &k;
  }
  return nullptr;
}

// A null list counts as empty. Case is ignored, as the registry does with its names.
bool InList(const char* const* list, const char* name) {
  for (; list && *list; ++list) {
    if (lstrcmpiA(*list, name) == 0) return true;
  }
  return false;
}

// Results longer than 1023 characters are cut. vsnprintf returns the length it wanted, so for 2000
// the string takes the 1023 that are in the buffer; a negative return gives an empty string.
std::string Format(const char* format, ...) {
  char buffer[1024];
  va_list args;
  va_start(args, format);
  const int n = std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  return n < 0 ? std::string() : std::string(buffer, n < static_cast<int>(sizeof buffer) ? n : sizeof buffer - 1);
}

// The profile functions keep a copy of the file they last used; a file written around them is
// read afresh only after that copy was let go.
void ReleaseProfileCache(const char* path) { WritePrivateProfileStringA(nullptr, nullptr, nullptr, path); }

int WriteHeader(const char* path, DWORD kind) {
  const DriverKind* k = FindKind(kind);
  SYSTEMTIME now;
  GetLocalTime(&now);
  std::string text = ";\r\n";
  text += Format("; INI file containing exported %s settings", CommonGlobals.AppTitleFull) + (k ? k->suffix : "") +
          "\r\n";
  text += Format("; file created on %02d/%02d/%04d by %s %s\r\n", now.wMonth, now.wDay, now.wYear,
                 CommonGlobals.AppTitleFull, QF_VERSION_TEXT);
  text += ";\r\n";
  // With the sections laid down in advance, the profile functions add each key to its existing
  // section, and the file keeps this order.
  text += Format("[%s]\r\n\r\n[%s]\r\n\r\n[%s]\r\n", kSettings, kTavriners, kRegistry);
  if (kind == kDriverKind9x) text += Format("\r\n[%s]\r\n", kRegistry9x);
  File file;
  if (!file.Create(path)) return 0;
  const int ok = file.Write(text.data(), static_cast<DWORD>(text.size()));
  file.Close();
  ReleaseProfileCache(path);
  return ok;
}

// 1 when the file's Hash names its content; the Hash key is gone from the file afterwards.
bool HashMatches(const char* path) {
  char hash[64] = {};
  GetPrivateProfileStringA(kSettings, kHash, "", hash, sizeof hash, path);
  // 16 digest bytes make 32 hex digits. A missing Hash reads as empty and so counts as a mismatch.
  if (std::strlen(hash) != 32) return false;
  // The stored digest was taken without the Hash key, so the key has to go, and the change has to
  // reach the disk, before the file is digested again.
  WritePrivateProfileStringA(kSettings, kHash, nullptr, path);
  ReleaseProfileCache(path);
  BYTE stored[16];
  for (int i = 0; i < 16; ++i) {
    unsigned value = 0;
    char pair[3] = {hash[2 * i], hash[2 * i + 1], 0};
    char* end = nullptr;
    // Two digits make one byte: "A7" gives 167. A character that is no hex digit stops strtoul
    // before the pair's end, and the hash is refused.
    value = static_cast<unsigned>(std::strtoul(pair, &end, 16));
    if (end != pair + 2) return false;
    stored[i] = static_cast<BYTE>(value);
  }
  BYTE digest[16];
  return Md5OfFile(path, digest) && std::memcmp(digest, stored, 16) == 0;
}

int WriteComputerAndPrinters(const char* path) {
  int ok = 1;
  char computer[kComputerNameChars];
  if (GetClientComputerName(computer)) ok &= WritePrivateProfileStringA(kSettings, "ComputerName", computer, path) ? 1 : 0;
  char own[MAX_COMPUTERNAME_LENGTH + 1] = {};
  DWORD size = sizeof own;
  GetComputerNameA(own, &size);
  CPackagePrinters printers;
  const int count = printers.GetSelectedCount();
  for (int i = 0; i < count; ++i) {
    const char* printer = nullptr;
    const char* server = nullptr;
    if (!printers.GetSelected(i, &printer, nullptr, &server) || !printer) continue;
    // The server is added only when it is not this computer; a local printer is written by its
    // name alone.
    const std::string value =
        server && *server && lstrcmpiA(server, own) != 0 ? Format("%s,%s", printer, server) : std::string(printer);
    // The number follows the position in the selection, so a skipped entry leaves a gap:
    // Tavriner1, Tavriner3.
    ok &= WritePrivateProfileStringA(kTavriners, Format("Tavriner%d", i + 1).c_str(), value.c_str(), path) ? 1 : 0;
  }
  return ok;
}

}  // namespace

// A failed write does not stop the walk; it clears the result, which is passed up through the
// recursion. A key that cannot be opened counts as success.
int ExportSettingsValues(HKEY root, const char* key_path, const char* label, const char* file,
                         const char* const* left_out_values, DWORD kind, int recurse, const char* const* left_out_keys) {
  CRegistryKey key;
  if (!key.Open(KEY_READ, root, key_path)) return 1;  // nothing to export
  int ok = 1;
  BYTE* data = nullptr;
  DWORD type = 0, size = 0;
  for (const char* name = key.FirstValue(&data, &type, &size); name; name = key.NextValue(&data, &type, &size)) {
    // The PDF passwords never leave the machine, protected or not, whatever the export is for.
    if (InList(left_out_values, name) || InList(kSecurityPasswordValues, name) ||
        (kind != 0 && InList(kFolderValues, name)))
      continue;
    std::string text;
    if (type == REG_SZ || type == REG_EXPAND_SZ) {
      const char* chars = reinterpret_cast<const char*>(data);
      // Reading a profile value strips one pair of enclosing quotes, so the doubled pair leaves
      // one. That tells text from a number: the string 7 is written as ""7"", the DWORD 7 as 7.
      // The length is bounded by size because registry text need not end in a null.
      text = "\"\"" + std::string(chars, data ? strnlen(chars, size) : 0) + "\"\"";
    } else if (type == REG_DWORD && size >= 4) {
      DWORD value;
      std::memcpy(&value, data, 4);
      text = Format("%lu", static_cast<unsigned long>(value));
    } else {
      continue;  // other types have no form in the file
    }
    const std::string line_key = Format("%s\\%s\\%s", label, key_path, name);
    ok &= WritePrivateProfileStringA(kRegistry, line_key.c_str(), text.c_str(), file) ? 1 : 0;
  }
  if (!recurse) return ok;
  std::vector<std::string> sub_keys;
  for (const char* name = key.FirstSubKey(); name; name = key.NextSubKey()) {
    if (!InList(left_out_keys, name)) sub_keys.push_back(name);
  }
  for (const std::string& sub : sub_keys) {
    const std::string path = std::string(key_path) + "\\" + sub;
    ok &= ExportSettingsValues(root, path.c_str(), label, file, left_out_values, kind, recurse, left_out_keys);
  }
  return ok;
}

// Runs after Hash was written, so this digest covers the file with its Hash line and differs from
// the value of Hash itself. The file's path is the value name, and just the records that already
// exist are refreshed; roots that cannot be opened for writing are passed over.
void WriteIniHashToRegistry(const char* path) {
  BYTE digest[16];
  if (!Md5OfFile(path, digest)) return;
  const std::string ini_hash = std::string(QF_PRODUCT_KEY) + "\\IniHash";
  for (HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
    CRegistryKey key;
    if (key.Open(KEY_READ | KEY_WRITE, root, ini_hash.c_str()) && key.ValueExists(path)) key.SetBinary(path, digest, 16);
  }
  CRegistryKey printers;
  if (!printers.Open(KEY_READ, HKEY_CURRENT_USER, QF_PRODUCT_KEY "\\Tavriners")) return;
  std::vector<std::string> names;
  for (const char* name = printers.FirstSubKey(); name; name = printers.NextSubKey()) names.push_back(name);
  for (const std::string& name : names) {
    CRegistryKey key;
    const std::string key_path = std::string(QF_PRODUCT_KEY) + "\\Tavriners\\" + name + "\\IniHash";
    if (key.Open(KEY_READ | KEY_WRITE, HKEY_CURRENT_USER, key_path.c_str()) && key.ValueExists(path))
      key.SetBinary(path, digest, 16);
  }
}

// The digest has to match the bytes HashMatches sees once it has deleted the key. Writing a
// placeholder and deleting it brings the file into that same state first.
int WriteSettingsFileHash(const char* path) {
  // The section must exist and hold no hash when the digest is taken.
  WritePrivateProfileStringA(kSettings, kHash, "00000000000000000000000000000000", path);
  WritePrivateProfileStringA(kSettings, kHash, nullptr, path);
  ReleaseProfileCache(path);
  BYTE digest[16];
  if (!Md5OfFile(path, digest)) return 0;
  std::string hex;
  for (BYTE b : digest) hex += Format("%02X", b);
  if (!WritePrivateProfileStringA(kSettings, kHash, hex.c_str(), path)) return 0;
  ReleaseProfileCache(path);
  WriteIniHashToRegistry(path);
  return 1;
}

int ExportSettingsFile(const char* path, int check, DWORD kind) {
  ReleaseProfileCache(path);
  if (check && GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES && !HashMatches(path)) {
    if (AskQuestion(QfQuestion::kSettingsFileChanged, {path}, IDYES) != IDYES) return 0;
  }
  // Starting from no file keeps values that have since left the registry from surviving in the new
  // one.
  DeleteFileQuiet(path, 1);
  if (!WriteHeader(path, kind)) return -1;
  if (!WriteComputerAndPrinters(path)) return -1;
  // The machine key gives its own values without sub-keys; the user key below is walked with its
  // sub-keys.
  if (!ExportSettingsValues(HKEY_LOCAL_MACHINE, QF_PRODUCT_KEY, "HKLM", path, kLeftOutLM, kind, 0, nullptr))
    return -1;
  if (!ExportSettingsValues(HKEY_CURRENT_USER, QF_PRODUCT_KEY, "HKCU", path, kLeftOutCU, kind, 1, kLeftOutKeysCU))
    return -1;
  return WriteSettingsFileHash(path) ? 1 : -1;
}

int ExportSettingsToJobsFolder(int force) {
  if (!force && (CommonGlobals.Compatibility & kCompatNoJobsFolderExport)) return 0;
  char path[MAX_PATH] = {};
  // Room is needed for the backslash, the 8 characters of the name and the ending null: with
  // MAX_PATH 260 a folder of 250 characters fits, one of 251 is refused.
  if (!GetJobsDirUser(1, path, 1) || lstrlenA(path) + 1 + lstrlenA(kFileName) >= MAX_PATH) return -1;
  lstrcatA(path, "\\");
  lstrcatA(path, kFileName);
  return ExportSettingsFile(path, 0, 0);
}

// On failure path is left as an empty string.
int GetDriverSettingsFilePath(DWORD kind, char* path) {
  const DriverKind* k = FindKind(kind);
  path[0] = 0;
  if (!k) return 0;
  char folder[MAX_PATH] = {};
  DWORD needed = 0;
  if (!GetPrinterDriverDirectoryA(nullptr, const_cast<char*>(k->environment), 1, reinterpret_cast<BYTE*>(folder),
                                  sizeof folder, &needed) ||
      !folder[0])
    return 0;
  const std::string full = std::string(folder) + "\\" + k->folder + "\\" + kFileName;
  if (full.size() >= MAX_PATH) return 0;
  lstrcpynA(path, full.c_str(), MAX_PATH);
  return 1;
}

int PublishSettingsToDriverFolders(DWORD flags) { return PublishSettingsToDriverFolders(flags, GetInstalledDriverFlags()); }

// Kinds not installed are dropped: flags 13 with 8 installed writes one file, and no common bit
// writes none and still returns 1. The first failure ends the loop, so later kinds are then not
// written.
int PublishSettingsToDriverFolders(DWORD flags, DWORD installed) {
  flags &= installed;
  for (const DriverKind& k : kDriverKinds) {
    if (!(flags & k.bit)) continue;
    char path[MAX_PATH];
    if (!GetDriverSettingsFilePath(k.bit, path)) return 0;
    if (ExportSettingsFile(path, 1, k.bit) < 0) return 0;
  }
  return 1;
}
