/*
 * Runs the set-up program, takes snapshots of the registry keys and folders it touches, and
 * compares single installation records with the values they should hold. A snapshot is a sorted
 * map from lower-cased path to a short text, built by two recursive walks, so that two of them
 * taken around a set-up step can be compared entry by entry. The record check gathers a line for
 * each mismatch instead of stopping at the first. The class at the end loads a second registry
 * hive and changes state of the whole process: while its override is in force, the current-user
 * reads here go to that hive.
 */
#include "tests/package_records.h"

#include <windows.h>
#include <objidl.h>
#include <shlobj.h>
#include <wincrypt.h>
#include <winspool.h>

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "common/globals.h"
#include "common/registry.h"
#include "common/registry_tree.h"

namespace package_records {

namespace {

// Two minutes in milliseconds; a program still running after that is ended by force in Run.
constexpr DWORD kSetupMs = 120000;
const char kCurrentVersion[] = "Software\\Microsoft\\Windows\\CurrentVersion";

// The folder comes without a closing backslash ("C:\t\run.exe" gives "C:\t"), so callers add their
// own.
std::string ProgramFolder() {
  char path[MAX_PATH];
  GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string p = path;
  return p.substr(0, p.rfind('\\'));
}

// Registry and file names ignore case, so paths are lowered before they serve as map keys or are
// compared. The cast matters because tolower is undefined for negative values, which a plain char
// above 127 can be.
std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// A program run to its end; its exit code, and its output when asked for.
int Run(std::string line, std::string* output) {
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE read = nullptr, write = nullptr;
  // Without an output string no pipe is made: both handles stay null, and the later steps test
  // them for that.
  if (output && !CreatePipe(&read, &write, &inherit, 0)) return -1;
  // Both pipe ends were created inheritable; the read end is taken back so that the child receives
  // the write end alone.
  if (read) SetHandleInformation(read, HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  if (write) {
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = write;
    startup.hStdError = write;
    // The flag replaces all three standard handles at once, so input has to be passed on too.
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  }
  PROCESS_INFORMATION process{};
  // The program is taken from the first word of the line, hence the quotes callers put around a
  // path. Handles are inherited when there is a pipe to hand over, and not otherwise.
  const BOOL started = CreateProcessA(nullptr, line.data(), nullptr, nullptr, write != nullptr, 0, nullptr, nullptr,
                                      &startup, &process);
  // Our copy of the write end must go before the reading starts: the pipe reports its end when the
  // last write handle is closed, so ReadFile would otherwise wait for ever.
  if (write) CloseHandle(write);
  if (!started) {
    if (read) CloseHandle(read);
    return -1;
  }
  // Reading comes before waiting, because a child that fills the pipe blocks until somebody
  // empties it and would not reach its exit.
  if (read) {
    char buffer[4096];
    DWORD n = 0;
    while (ReadFile(read, buffer, sizeof buffer, &n, nullptr) && n > 0) output->append(buffer, n);
    CloseHandle(read);
  }
  // All bits set reads as -1 in the int returned, the same answer as for a program that did not
  // start. After a timeout it is also the exit code given to the ended process.
  DWORD code = static_cast<DWORD>(-1);
  if (WaitForSingleObject(process.hProcess, kSetupMs) == WAIT_OBJECT_0)
    GetExitCodeProcess(process.hProcess, &code);
  else
    TerminateProcess(process.hProcess, code);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return static_cast<int>(code);
}

// The key itself gets an entry, so a key without values still shows in a comparison; a key that
// cannot be opened adds nothing. Each level starts again from the root with a longer path.
void ListKey(HKEY root, const std::string& root_name, const std::string& path, Listing* out) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return;
  const std::string prefix = Lower(root_name + "\\" + path);
  (*out)[prefix] = "key";
  for (DWORD i = 0;; ++i) {
    // Room for the longest value name the registry allows, 16383 characters, and its terminator.
    char name[16384];
    DWORD name_size = sizeof name, type = 0, size = 0;
    // The first call asks for the size of the data only; the second, with a buffer of that size,
    // fetches it.
    if (RegEnumValueA(key, i, name, &name_size, nullptr, &type, nullptr, &size) != ERROR_SUCCESS) break;
    // Stored strings need not end in a zero. The two extra zero bytes end them here, and keep the
    // buffer valid for a value without data.
    std::vector<BYTE> data(size + 2);
    // The first call left the length of the name here, without its terminator; the second needs
    // the full buffer size again.
    name_size = sizeof name;
    DWORD data_size = size;
    if (RegEnumValueA(key, i, name, &name_size, nullptr, &type, data.data(), &data_size) != ERROR_SUCCESS) break;
    // The text follows the type number: the string "abc" lists as "1:abc", the DWORD 5 as "4:5",
    // twelve bytes of REG_BINARY as "3:12 bytes". Of other types only the length is kept, so equal
    // lengths list alike. Two backslashes before the value name keep a value apart from a subkey
    // of the same name.
    std::string text;
    if (type == REG_SZ || type == REG_EXPAND_SZ)
      text = reinterpret_cast<const char*>(data.data());
    else if (type == REG_DWORD && data_size == 4)
      text = std::to_string(*reinterpret_cast<const DWORD*>(data.data()));
    else
      text = std::to_string(data_size) + " bytes";
    (*out)[prefix + "\\\\" + Lower(name)] = std::to_string(type) + ":" + text;
  }
  // Names are gathered first so that the key can be closed before the recursion, which then holds
  // no handle open at each level.
  std::vector<std::string> subs;
  for (DWORD i = 0;; ++i) {
    char name[256];
    DWORD name_size = sizeof name;
    if (RegEnumKeyExA(key, i, name, &name_size, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    subs.push_back(name);
  }
  RegCloseKey(key);
  for (const std::string& sub : subs) ListKey(root, root_name, path + "\\" + sub, out);
}

// Records only that an entry exists and whether it is a folder; a changed size or content leaves
// the listing as it was. A missing folder adds nothing.
void ListFolder(const std::string& folder, Listing* out) {
  WIN32_FIND_DATAA found{};
  HANDLE find = FindFirstFileA((folder + "\\*").c_str(), &found);
  if (find == INVALID_HANDLE_VALUE) return;
  do {
    const std::string name = found.cFileName;
    // These two entries would send the recursion round in circles. In a do loop, continue still
    // evaluates the condition, so the search moves on.
    if (name == "." || name == "..") continue;
    const std::string path = folder + "\\" + name;
    const bool is_folder = (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    (*out)[Lower(path)] = is_folder ? "folder" : "file";
    if (is_folder) ListFolder(path, out);
  } while (FindNextFileA(find, &found));
  FindClose(find);
}

// Gives an empty string when the value is absent, which callers can test.
std::string ShellFolder(HKEY root, const char* name) {
  char path[MAX_PATH] = {};
  DWORD size = sizeof path;
  if (RegGetValueA(root, "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders", name, RRF_RT_REG_SZ,
                   nullptr, path, &size) != ERROR_SUCCESS)
    return {};
  return path;
}

// A null environment stands for that of the running system. The result of the call is not tested:
// the zeroed buffer gives an empty string when nothing was written.
std::string DriverDirectory(const char* environment) {
  char folder[MAX_PATH] = {};
  DWORD needed = 0;
  GetPrinterDriverDirectoryA(nullptr, const_cast<char*>(environment), 1, reinterpret_cast<BYTE*>(folder),
                             sizeof folder, &needed);
  return folder;
}

// A null name reads the key's default value. NOEXPAND leaves variables in a REG_EXPAND_SZ as
// stored and reports its true type. A failed read, also of data too long for the buffer, gives
// "<missing>", which then appears in the message of Expect.
std::string Value(HKEY root, const std::string& path, const char* name, DWORD* type = nullptr) {
  char data[1024] = {};
  DWORD size = sizeof data - 1, kind = 0;
  if (RegGetValueA(root, path.c_str(), name, RRF_RT_ANY | RRF_NOEXPAND, &kind, data, &size) != ERROR_SUCCESS) {
    if (type) *type = 0;
    return "<missing>";
  }
  if (type) *type = kind;
  return data;
}

// The link's target and arguments, read with the shell's own link object.
bool ReadLink(const std::string& link, std::string* target, std::string* arguments) {
  IShellLinkA* shell_link = nullptr;
  IPersistFile* file = nullptr;
  bool read = false;
  if (SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                                 reinterpret_cast<void**>(&shell_link))) &&
      SUCCEEDED(shell_link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)))) {
    wchar_t wide[MAX_PATH];
    MultiByteToWideChar(CP_ACP, 0, link.c_str(), -1, wide, MAX_PATH);
    char path[MAX_PATH] = {}, args[MAX_PATH] = {};
    if (SUCCEEDED(file->Load(wide, STGM_READ)) &&
        SUCCEEDED(shell_link->GetPath(path, MAX_PATH, nullptr, SLGP_RAWPATH)) &&
        SUCCEEDED(shell_link->GetArguments(args, MAX_PATH))) {
      *target = path;
      *arguments = args;
      read = true;
    }
  }
  // Either pointer may still be null after a failed step, and both objects must be released before
  // LinkText closes COM.
  if (file) file->Release();
  if (shell_link) shell_link->Release();
  return read;
}

// Case does not count in the comparison, but the message shows both texts as they were spelled.
void Expect(std::vector<std::string>* problems, const std::string& what, const std::string& got,
            const std::string& wanted) {
  if (Lower(got) != Lower(wanted)) problems->push_back(what + ": \"" + got + "\", wanted \"" + wanted + "\"");
}

}  // namespace

int RunSetup(const std::string& arguments) {
  return Run(std::string("\"").append(ProgramFolder()) + "\\qfxsetup.exe\" " + arguments, nullptr);
}

int InstallPackage(const std::string& autosave_folder) {
  return RunSetup("/install /driver=\"" + ProgramFolder() + "\\qfxgraf2.dll\" /autosave=\"" + autosave_folder +
                  "\" /logon");
}

int RemovePackage() { return RunSetup("/remove"); }

void DropEmptyPrintersKey() {
  char key[MAX_PATH];
  // Cutting the printer's path at its last backslash gives the key above it. The path must contain
  // a backslash, since erase throws when rfind finds none.
  std::string printers = GetPrinterKeyPath(CommonGlobals.PrinterName, key);
  printers.erase(printers.rfind('\\'));
  DeleteKeyIfEmpty(HKEY_CURRENT_USER, printers.c_str());
}

// Places that do not exist add no entries, so the listing works before an installation as well as
// after it. The root names keep equal paths under the two roots apart.
Listing ListPackagePlaces() {
  Listing out;
  for (const char* sub : {"App Paths", "Uninstall", "SharedDLLs", "Run"})
    ListKey(HKEY_LOCAL_MACHINE, "HKLM", std::string(kCurrentVersion) + "\\" + sub, &out);
  ListKey(HKEY_CURRENT_USER, "HKCU", std::string(kCurrentVersion) + "\\Run", &out);
  for (HKEY root : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER})
    ListKey(root, root == HKEY_LOCAL_MACHINE ? "HKLM" : "HKCU", "Software\\Tavrin Software", &out);
  for (const char* print : {"Printers", "Environments\\Windows NT x86\\Drivers", "Monitors"})
    ListKey(HKEY_LOCAL_MACHINE, "HKLM", std::string("System\\CurrentControlSet\\Control\\Print\\") + print, &out);
  ListKey(HKEY_CURRENT_USER, "HKCU", "Printers", &out);
  for (const char* devices : {"Devices", "PrinterPorts", "Windows"})
    ListKey(HKEY_CURRENT_USER, "HKCU", std::string("Software\\Microsoft\\Windows NT\\CurrentVersion\\") + devices, &out);
  // An empty name has to be skipped: with "\*" added it would search the root of the current
  // drive.
  for (const std::string& folder : {ShellFolder(HKEY_CURRENT_USER, "Programs"), ShellFolder(HKEY_CURRENT_USER, "SendTo"),
                                    ShellFolder(HKEY_LOCAL_MACHINE, "Common Programs"), DriverDirectory("Windows NT x86")})
    if (!folder.empty()) ListFolder(folder, &out);
  return out;
}

// Added and changed entries come first, mixed in path order, then the removed ones. From {a=1,
// b=2} to {b=3, c=4} the lines are "* b = 2 -> 3", "+ c = 4", "- a = 1".
std::vector<std::string> Differences(const Listing& before, const Listing& after) {
  std::vector<std::string> lines;
  for (const auto& [path, value] : after) {
    const auto old = before.find(path);
    if (old == before.end())
      lines.push_back("+ " + path + " = " + value);
    else if (old->second != value)
      lines.push_back("* " + path + " = " + old->second + " -> " + value);
  }
  for (const auto& [path, value] : before)
    if (!after.count(path)) lines.push_back("- " + path + " = " + value);
  return lines;
}

std::string Lines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

std::vector<std::string> CheckInstalledRecords() {
  std::vector<std::string> problems;
  const std::string folder = DriverDirectory(nullptr) + "\\3";
  const std::string dispatcher = folder + "\\" + CommonGlobals.DispatcherFile;
  if (GetFileAttributesA(dispatcher.c_str()) == INVALID_FILE_ATTRIBUTES)
    problems.push_back("no dispatcher at " + dispatcher);
  // The spooler loads the job writer of the kernel-mode driver from the same folder.
  const std::string writer = folder + "\\" + CommonGlobals.SpoolerSideFile;
  if (GetFileAttributesA(writer.c_str()) == INVALID_FILE_ATTRIBUTES)
    problems.push_back("no spooler-side job writer at " + writer);
  // Both application paths: the plain path and its folder.
  for (const char* name : {"qfxdis2a.exe", "qfxdis2.exe"}) {
    const std::string key = std::string(kCurrentVersion) + "\\App Paths\\" + name;
    DWORD type = 0;
    Expect(&problems, key + " default", Value(HKEY_LOCAL_MACHINE, key, nullptr, &type), dispatcher);
    // Expect compares text alone, so a value of another string type with the same text would pass
    // without this test.
    if (type != REG_SZ) problems.push_back(key + " default is not REG_SZ");
    Expect(&problems, key + " Path", Value(HKEY_LOCAL_MACHINE, key, "Path"), folder);
  }
  // Wine's own registry tool sees the same.
  std::string reg;
  // The tool prints the key and type around the value, so the path is searched for within its
  // output. The exit code is not needed: a failed query shows as a missing path.
  Run("reg.exe query \"HKLM\\" + std::string(kCurrentVersion) + "\\App Paths\\qfxdis2.exe\" /ve", &reg);
  if (Lower(reg).find(Lower(dispatcher)) == std::string::npos) problems.push_back("reg.exe shows: " + reg);
  // The uninstall entry: the full title and the quoted uninstaller.
  const std::string uninstall = std::string(kCurrentVersion) + "\\Uninstall\\" + CommonGlobals.AppTitleFull;
  Expect(&problems, "DisplayName", Value(HKEY_LOCAL_MACHINE, uninstall, "DisplayName"), CommonGlobals.AppTitleFull);
  Expect(&problems, "UninstallString", Value(HKEY_LOCAL_MACHINE, uninstall, "UninstallString"),
         "\"" + folder + "\\dududed2.exe\" /uninstall");
  // The logon start of the user: the quoted dispatcher with its source.
  Expect(&problems, "Run", Value(HKEY_CURRENT_USER, std::string(kCurrentVersion) + "\\Run",
                                 CommonGlobals.DispatcherTitleVersion),
         "\"" + dispatcher + "\" /source=HKCU");
  // The package's record of counted files is there; the one shared file of the package is the
  // resource library in the system folder, beside the port monitor that starts with it.
  HKEY record = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, QF_PRODUCT_KEY "\\SharedDlls", 0, KEY_READ, &record) != ERROR_SUCCESS) {
    problems.push_back("no record of shared files");
  } else {
    char system[MAX_PATH] = {};
    GetSystemDirectoryA(system, MAX_PATH);
    const std::string resources = Lower(std::string(system) + "\\" + CommonGlobals.ResourceFileName);
    // The value names are the file paths, so no data is read. Each name must be the resource
    // library; a record without values adds no problem.
    for (DWORD i = 0;; ++i) {
      char name[MAX_PATH];
      DWORD size = MAX_PATH;
      if (RegEnumValueA(record, i, name, &size, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
      if (Lower(name) != resources) problems.push_back(std::string("shared file counted: ") + name);
    }
    RegCloseKey(record);
  }
  // The dispatcher's link in the user's program group of the package.
  const std::string link = ShellFolder(HKEY_CURRENT_USER, "Programs") + "\\" + CommonGlobals.AppTitleFull + "\\" +
                           CommonGlobals.DispatcherTitle + ".lnk";
  // LinkText joins target and arguments with one blank, so one comparison covers both. A link that
  // cannot be read gives an empty text and is reported as a mismatch.
  Expect(&problems, "dispatcher's link", LinkText(link), dispatcher + " /verbose /restart /autoexit=0");
  return problems;
}

std::string LinkText(const std::string& link) {
  // A failure here does not end the work, as COM may already run on this thread in another mode.
  // Only a successful call, which includes "already initialised", is balanced by CoUninitialize.
  const HRESULT com = CoInitialize(nullptr);
  std::string target, arguments, text;
  if (ReadLink(link, &target, &arguments)) text = arguments.empty() ? target : target + " " + arguments;
  if (SUCCEEDED(com)) CoUninitialize();
  return text;
}

std::string FileMd5(const std::string& path) {
  HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return {};
  std::string text;
  HCRYPTPROV provider = 0;
  HCRYPTHASH hash = 0;
  // VERIFYCONTEXT asks for no stored key container, which hashing does not need.
  if (CryptAcquireContextA(&provider, nullptr, nullptr, PROV_RSA_FULL, CRYPT_VERIFYCONTEXT) &&
      CryptCreateHash(provider, CALG_MD5, 0, 0, &hash)) {
    BYTE buffer[4096];
    DWORD n = 0;
    // Tells the two ends of the loop apart: a successful read of zero bytes is the end of the
    // file, a failed read leaves the text empty. An empty file therefore still gets a digest.
    bool read = true;
    while ((read = ReadFile(file, buffer, sizeof buffer, &n, nullptr) != 0) && n > 0) CryptHashData(hash, buffer, n, 0);
    BYTE digest[16];
    DWORD size = sizeof digest;
    if (read && CryptGetHashParam(hash, HP_HASHVAL, digest, &size, 0) && size == 16) {
      // Two digits and the terminator; the byte 10 becomes "0A".
      char hex[3];
      for (BYTE b : digest) {
        std::snprintf(hex, sizeof hex, "%02X", b);
        text += hex;
      }
    }
  }
  // The hash belongs to the provider and has to be destroyed before it is released.
  if (hash) CryptDestroyHash(hash);
  if (provider) CryptReleaseContext(provider, 0);
  CloseHandle(file);
  return text;
}

namespace {

bool EnablePrivilege(const char* name) {
  HANDLE token;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &token)) return false;
  TOKEN_PRIVILEGES p = {};
  p.PrivilegeCount = 1;
  p.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
  // AdjustTokenPrivileges reports success even when the account does not hold the privilege; only
  // the last error tells, so it is read directly after the call. The privilege then stays enabled
  // for the process.
  const bool ok = LookupPrivilegeValueA(nullptr, name, &p.Privileges[0].Luid) &&
                  AdjustTokenPrivileges(token, FALSE, &p, 0, nullptr, nullptr) && GetLastError() == ERROR_SUCCESS;
  CloseHandle(token);
  return ok;
}

}  // namespace

// Saving a hive needs the backup privilege, loading one needs both. Any failure returns early with
// key_ null, which Loaded reports.
OtherUser::OtherUser(const std::string& folder, const char* name) : name_(name) {
  if (!EnablePrivilege(SE_BACKUP_NAME) || !EnablePrivilege(SE_RESTORE_NAME)) return;
  // Drops a hive still loaded under this name; when there is none the call fails without effect.
  RegUnLoadKeyA(HKEY_USERS, name);
  // An empty hive: saved from an empty key of the current user, which goes again at once.
  const std::string hive = folder + "\\" + name + ".hiv";
  const std::string seed_path = std::string("Software\\") + name + "Seed";
  HKEY seed = nullptr;
  if (RegCreateKeyExA(HKEY_CURRENT_USER, seed_path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &seed, nullptr) !=
      ERROR_SUCCESS)
    return;
  // The result is kept rather than tested at once, so that the seed key is removed whether or not
  // the save worked.
  const LONG saved = RegSaveKeyA(seed, hive.c_str(), nullptr);
  RegCloseKey(seed);
  RegDeleteKeyA(HKEY_CURRENT_USER, seed_path.c_str());
  if (saved != ERROR_SUCCESS || RegLoadKeyA(HKEY_USERS, name, hive.c_str()) != ERROR_SUCCESS) return;
  if (RegOpenKeyExA(HKEY_USERS, name, 0, KEY_ALL_ACCESS, &key_) != ERROR_SUCCESS) key_ = nullptr;
}

// The order counts: the override ends first, then the key is closed, because a hive with an open
// handle cannot be unloaded.
OtherUser::~OtherUser() {
  Leave();
  if (key_) RegCloseKey(key_);
  RegUnLoadKeyA(HKEY_USERS, name_.c_str());
}

// False when no hive was loaded. The override holds for this process alone; programs started
// through Run keep their own HKEY_CURRENT_USER.
bool OtherUser::Become() { return key_ && RegOverridePredefKey(HKEY_CURRENT_USER, key_) == ERROR_SUCCESS; }

// A null key restores the normal mapping, so the call also works without a Become before it, as in
// the destructor.
bool OtherUser::Leave() { return RegOverridePredefKey(HKEY_CURRENT_USER, nullptr) == ERROR_SUCCESS; }

}  // namespace package_records
