/*
 * Chooses the path for an automatic save. GetOutputFileSetting looks up a path in the registry,
 * MakeOutputFileName uses it if IsUsableOutputPath accepts it, and MakeTempPdfName builds one from
 * the job's name otherwise. The setting remembers which key a one-shot value came from, so that
 * DeleteOneShotOutputFile can remove it from there later.
 */
#include "base/handle.h"
#include "handler/output_name.h"

#include <cstring>

#include "common/file.h"
#include "common/packagefolders.h"
#include "common/registry.h"
#include "common/titles.h"

namespace {

const char kOutputFile[] = "OutputFile";
const char kOutputFilePerm[] = "OutputFilePerm";

// A closed key, a missing value and a failed read all give an empty string, which the lookup takes
// as "not set" and passes over.
std::string ReadString(CRegistryKey& key, const char* name) {
  if (!key.GetKey() || !key.ValueExists(name)) return std::string();
  char buffer[MAX_PATH] = {};
  if (!key.GetString(name, buffer, MAX_PATH, 1)) return std::string();
  return buffer;
}

// A drive letter and a backslash, or a UNC name.
bool IsFullPath(const char* path) {
  return (((path[0] | 0x20) >= 'a' && (path[0] | 0x20) <= 'z') && path[1] == ':' && path[2] == '\\') ||
         (path[0] == '\\' && path[1] == '\\' && path[2] && path[2] != '?' && path[2] != '.');
}

}  // namespace

OutputFileSetting GetOutputFileSetting(const char* printer) {
  OutputFileSetting setting;
  CPrinterKey printer_key(printer, 0);
  CProductRegistryKey product_key(0);
  CRegistryKey* keys[2] = {&printer_key, &product_key};
  // The printer's key is finished before the product key is looked at, so a permanent value of the
  // printer wins over a one-shot value of the product.
  for (int k = 0; k < 2; ++k) {
    std::string one_shot = ReadString(*keys[k], kOutputFile);
    if (!one_shot.empty()) {
      setting.path = one_shot;
      setting.one_shot_in = k + 1;
      return setting;
    }
    std::string permanent = ReadString(*keys[k], kOutputFilePerm);
    if (!permanent.empty()) {
      setting.path = permanent;
      return setting;
    }
  }
  return setting;
}

void DeleteOneShotOutputFile(const char* printer, const OutputFileSetting& setting) {
  if (setting.one_shot_in == 1) {
    CPrinterKey key(printer, 1);
    if (key.GetKey()) key.DeleteValue(kOutputFile);
  } else if (setting.one_shot_in == 2) {
    CProductRegistryKey key(1);
    if (key.GetKey()) key.DeleteValue(kOutputFile);
  }
}

int IsUsableOutputPath(const char* path) {
  // The shortest path accepted is like "C:\a", 4 characters. A full path contains a backslash, so
  // the strrchr below cannot return null.
  if (!path || std::strlen(path) < 4 || std::strlen(path) >= MAX_PATH || !IsFullPath(path)) return 0;
  const char* name = std::strrchr(path, '\\') + 1;
  if (!*name) return 0;
  // A plain file name: no reserved character, no device name (which opens the device).
  if (std::strpbrk(name, "/:*?<>|\"")) return 0;
  char base[MAX_PATH];
  lstrcpynA(base, name, MAX_PATH);
  // Cuts at the first dot, because Windows also takes a name such as "nul.tar.pdf" for the device.
  if (char* dot = std::strchr(base, '.')) *dot = 0;
  if (IsDeviceName(base)) return 0;
  const DWORD attributes = GetFileAttributesA(path);
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    // For "C:\Out\a.pdf" the name starts at 7, so the folder is the first 6 characters, "C:\Out".
    const std::string folder(path, name - path - 1);
    const DWORD folder_attributes = folder.empty() ? INVALID_FILE_ATTRIBUTES : GetFileAttributesA(folder.c_str());
    return folder_attributes != INVALID_FILE_ATTRIBUTES && (folder_attributes & FILE_ATTRIBUTE_DIRECTORY) ? 1 : 0;
  }
  if (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DEVICE)) return 0;
  // OPEN_EXISTING neither creates nor empties the file; the open only proves that writing is
  // allowed now.
  base::File h(CreateFileA(path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!h) return 0;
  const DWORD type = GetFileType(h.get());
  return type == FILE_TYPE_DISK ? 1 : 0;
}

// unique affects only a generated name; a usable setting is returned unchanged, even if the file
// exists.
std::string MakeOutputFileName(const char* printer, const std::string& setting, const char* job_name, int unique) {
  if (!setting.empty() && IsUsableOutputPath(setting.c_str())) return setting;
  return MakeTempPdfName(printer, job_name, unique);
}

std::string MakeTempPdfName(const char* printer, const char* job_name, int unique) {
  char folder[MAX_PATH] = {};
  if (!GetPrinterAutoSaveDir(printer, 1, folder, 1) || !folder[0]) {
    if (!GetTempPathA(MAX_PATH, folder)) folder[0] = 0;
  }
  std::string path = folder;
  if (!path.empty() && path.back() != '\\') path += '\\';
  char name[MAX_PATH];
  MakeFileNameFromTitle(job_name, name);  // the default name when the job's gives none
  std::string file = std::string(name) + ".pdf";
  // The whole path must fit; the name is shortened, never the folder.
  const std::size_t room = MAX_PATH - 1 - path.size();
  // With a folder of 40 characters, room is 219. A name of 230 is cut to 211, and ".pdf" makes
  // 215, which leaves 4 characters for a suffix such as "_12".
  if (file.size() > room && room > 8) file = std::string(name).substr(0, room - 8) + ".pdf";
  char out[MAX_PATH];
  lstrcpynA(out, (path + file).c_str(), MAX_PATH);
  if (unique) MakeUniqueFileName(out);
  return out;
}
