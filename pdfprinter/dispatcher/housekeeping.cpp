/*
 * Keeps a printer package's installation in order: it finishes deletions and renames noted in the
 * registry, offers a reinstall from a print server, collects left-over jobs, and sets up the
 * machine, the user and each printer. Recalc is the centre. It first voids the registry marks that
 * no longer hold, then does the work for the missing marks and writes those of the user and the
 * printers. Work beyond settings and registry keys mostly goes through a CInstallationSteps
 * object, so a caller can replace or silence it. The server check only builds a command line and
 * hands it back; nothing here starts it.
 */
#include "dispatcher/housekeeping.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/handle.h"
#include "common/file.h"
#include "common/fileversion.h"
#include "common/folders.h"
#include "common/globals.h"
#include "common/devmode.h"
#include "common/devmode_store.h"
#include "common/identity.h"
#include "common/installation.h"
#include "common/msgbox.h"
#include "common/packagefolders.h"
#include "common/packageprinters.h"
#include "common/papers.h"
#include "common/progress.h"
#include "common/registry.h"
#include "common/reports.h"
#include "common/services.h"
#include "common/settings_import.h"
#include "common/shelllink.h"
#include "common/tempfiles.h"
#include "qfx_ids.h"

namespace {

constexpr DWORD kVersion = kInstalledVersion;
constexpr const char* kSettingsFile = kSettingsFileName;
SpoolerRunningFn g_spooler_running = nullptr;
const char kInstaller[] = "dududed2.exe";

// Makes paths comparable: relative parts are resolved and trailing backslashes dropped, so
// "C:\App\..\Data\" becomes "C:\Data". The root "C:\" keeps its backslash because the loop stops
// at three characters. Failure, or a path too long for the buffer, gives an empty string, which
// callers treat as no match.
std::string FullPath(const std::string& path) {
  char full[MAX_PATH] = {};
  const DWORD n = GetFullPathNameA(path.c_str(), MAX_PATH, full, nullptr);
  if (n == 0 || n >= MAX_PATH) return std::string();
  std::string s = full;
  while (s.size() > 3 && s.back() == '\\') s.pop_back();
  return s;
}

// The folders the installer may leave work in: the program folder, the driver folder, the jobs,
// automatic-save and data folders.
std::vector<std::string> PackageFolders() {
  std::vector<std::string> folders;
  char path[MAX_PATH];
  // All lookups share one buffer, so a failed one must be skipped before the buffer is read: it
  // may still hold the folder found before. A path that FullPath cannot resolve is empty and falls
  // to the same length test as a drive root.
  auto add = [&](int ok) {
    if (ok && path[0]) {
      const std::string full = FullPath(path);
      if (full.size() > 3) folders.push_back(full);  // never a whole drive
    }
  };
  lstrcpynA(path, CommonGlobals.AppDir, MAX_PATH);
  add(1);
  add(GetDriverFilePath(nullptr, path));
  add(GetJobsDirRoot(HKEY_LOCAL_MACHINE, 0, path, 1));
  add(GetJobsDirUser(0, path, 1));
  add(GetAutoSaveDirUser(0, path, 1));
  add(GetDataDirUser(0, path, 1));
  return folders;
}

// True for a package folder itself as well as for anything below it, compared without regard to
// case. Both sides must have gone through FullPath, otherwise ".." could lead out of a folder that
// the text seems to lie in.
bool InsidePackage(const std::string& path, const std::vector<std::string>& folders) {
  const std::string full = FullPath(path);
  if (full.empty()) return false;
  for (const std::string& folder : folders) {
    if (lstrcmpiA(full.c_str(), folder.c_str()) == 0) return true;
    // The backslash test keeps a mere common prefix from matching: with the folder "C:\App",
    // "C:\App\x" passes, but "C:\App2\x" has '2' at index 6 and fails.
    if (full.size() > folder.size() + 1 && full[folder.size()] == '\\' &&
        lstrcmpiA(full.substr(0, folder.size()).c_str(), folder.c_str()) == 0)
      return true;
  }
  return false;
}

struct NamedText {
  std::string name;
  std::string text;
};

// Copies all values before the caller acts on them, because RunPendingFileOperations deletes
// values from the same key while it walks the list, which would upset a running enumeration.
std::vector<NamedText> StringValues(CRegistryKey& key) {
  std::vector<NamedText> values;
  const char* text = nullptr;
  for (const char* name = key.FirstStringValue(&text); name; name = key.NextStringValue(&text))
    values.push_back({name, text ? text : ""});
  return values;
}

std::string StripOneBackslash(std::string path) {
  if (!path.empty() && path.back() == '\\') path.pop_back();
  return path;
}

// The ProductVersion text of a program's version resource; empty when it has none.
std::string ProductVersionText(const char* path) {
  DWORD handle = 0;
  const DWORD size = GetFileVersionInfoSizeA(path, &handle);
  if (!size) return std::string();
  std::vector<BYTE> block(size);
  if (!GetFileVersionInfoA(path, 0, size, block.data())) return std::string();
  struct Translation {
    WORD language, code_page;
  }* translations = nullptr;
  UINT length = 0;
  if (!VerQueryValueA(block.data(), "\\VarFileInfo\\Translation", reinterpret_cast<void**>(&translations), &length) ||
      length < sizeof(Translation))
    return std::string();
  char query[64];
  // The strings are filed under language and code page as eight hex digits, and the first
  // translation listed is used. Language 0x0409 with code page 0x04e4 gives
  // "\StringFileInfo\040904e4\ProductVersion".
  wsprintfA(query, "\\StringFileInfo\\%04x%04x\\ProductVersion", translations[0].language, translations[0].code_page);
  char* text = nullptr;
  if (!VerQueryValueA(block.data(), query, reinterpret_cast<void**>(&text), &length) || !text) return std::string();
  // The text pointer leads into the block, which is freed on return, so the result has to be a
  // copy.
  return text;
}

int DefaultServerFile(const char* server, const char* name, char* out) { return GetServerDriverPath(server, name, out); }

// The product title in a server's resource library, read as data: nothing of it runs here.
std::string ServerTitle(const char* library) {
  base::Library module(LoadLibraryExA(library, nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE));
  // Windows before Vista does not know the image-resource flag, so the load is tried again as a
  // plain data file.
  if (!module) module.reset(LoadLibraryExA(library, nullptr, LOAD_LIBRARY_AS_DATAFILE));
  if (!module) return std::string();
  char title[81] = {};
  // A missing string leaves the title empty, which CheckServerVersionOf takes as no title to
  // compare, not as a difference.
  LoadStringA(module.get(), IDS_APP_TITLE, title, sizeof title);
  return title;
}

// The digest test of the installation check: changed when the file exists and the key's record
// is missing or differs.
int Changed(const char* file, HKEY root, const char* printer) {
  return file[0] ? SettingsFileChanged(file, root, printer) : 0;
}

// A printer keeps its own folders only where they differ from what it would have without them.
void NormalizePrinterFolders(const char* printer) {
  // Works by comparison: read the folders in effect, delete the printer's own values, read again
  // to learn what applies without them, then write back what differs. If the printer's folder is
  // D:\Jobs and the inherited one is also D:\Jobs, the value stays deleted and the printer follows
  // later changes of the inherited folder.
  char jobs[MAX_PATH] = {}, autosave[MAX_PATH] = {};
  GetJobsDir(HKEY_CURRENT_USER, printer, 0, jobs, 0);
  GetAutoSaveDir(HKEY_CURRENT_USER, printer, 0, autosave, 0);
  {
    CPrinterKey key(printer, 1, HKEY_CURRENT_USER);
    // Leaving here is harmless to the printer's settings, as nothing has been deleted yet.
    if (!key.GetKey()) return;
    key.DeleteValue("JobsDir");
    key.DeleteValue("AutoSaveDir");
  }
  char jobs_default[MAX_PATH] = {}, autosave_default[MAX_PATH] = {};
  GetJobsDir(HKEY_CURRENT_USER, printer, 0, jobs_default, 0);
  GetAutoSaveDir(HKEY_CURRENT_USER, printer, 0, autosave_default, 0);
  CPrinterKey key(printer, 1, HKEY_CURRENT_USER);
  // An empty first reading is not written back, so a failed lookup cannot store an empty folder.
  if (jobs[0] && lstrcmpiA(jobs, jobs_default) != 0) key.SetString("JobsDir", jobs, REG_EXPAND_SZ);
  if (autosave[0] && lstrcmpiA(autosave, autosave_default) != 0) key.SetString("AutoSaveDir", autosave, REG_EXPAND_SZ);
}

}  // namespace

// Replaces the spooler query in Recalc for the whole process; passing null brings back
// IsSpoolerRunning.
void SetSpoolerRunningForTests(SpoolerRunningFn running) { g_spooler_running = running; }

CInstallationSteps::~CInstallationSteps() = default;
// The base steps do nothing, so a derived class overrides just those it needs, and Recalc can use
// a plain instance when it is given null.
void CInstallationSteps::MachineSetUp() {}
void CInstallationSteps::UserSetUp(int) {}
void CInstallationSteps::NormalizeUserFolders() {}
void CInstallationSteps::PrinterSetUp(const char*, const char*, const char*) {}
void CInstallationSteps::PrinterKeyRemoved(const char*) {}
void CInstallationSteps::LastPrinterRemoved() {}
void CInstallationSteps::MachinePrintersPresent() {}

CQfInstallationSteps::~CQfInstallationSteps() = default;

void CQfInstallationSteps::MachineSetUp() {
  // The folders first: the import may bring the machine's own.
  CQfInstallation::NormalizeFolderSettings(HKEY_LOCAL_MACHINE, nullptr);
  CQfInstallation::InstallMachineSettings(0, nullptr, nullptr);
}

void CQfInstallationSteps::UserSetUp(int admin) {
  CQfInstallation::MakeUserProgramGroup(admin);
  AddExtraPapers();
}

void CQfInstallationSteps::NormalizeUserFolders() { CQfInstallation::NormalizeUserFolderSettings(); }

std::string SendToLinkName(const char* printer, const char* port) {
  auto is_unc = [](const char* name) { return name && name[0] == '\\' && name[1] == '\\'; };
  // A UNC printer name takes precedence over a UNC port. With neither, the printer name is used
  // unchanged. UNC names need rewriting because a file name cannot contain backslashes:
  // "\\srv\Laser" is split into server "srv" and share "Laser", which fill the resource text,
  // share first.
  const char* unc = is_unc(printer) ? printer : is_unc(port) ? port : nullptr;
  if (!unc) return printer ? printer : "";
  const std::string text = unc + 2;
  const size_t slash = text.find('\\');
  if (slash == std::string::npos) return printer;
  const std::string server = text.substr(0, slash), share = text.substr(slash + 1);
  char name[MAX_PATH];
  LoadStringArgs(name, MAX_PATH, IDS_LINK_SERVER_PRINTER, share.c_str(), server.c_str());
  return name;
}

void CQfInstallationSteps::PrinterSetUp(const char* printer, const char* port, const char*) {
  char send_to[MAX_PATH] = {};
  if (!GetShellFolder(HKEY_CURRENT_USER, "SendTo", send_to)) return;
  const std::string link = std::string(send_to) + "\\" + SendToLinkName(printer, port) + ".lnk";
  if (link.size() >= MAX_PATH) return;
  const HRESULT com = CoInitialize(nullptr);
  CreatePrinterShortcut(printer, link.c_str());
  // Each successful CoInitialize needs its own CoUninitialize, including S_FALSE when COM was
  // already running. A failure such as a different threading mode must not be balanced, and the
  // shortcut is still tried because COM is then in use on this thread.
  if (SUCCEEDED(com)) CoUninitialize();
}

// The name is the registry key's form, with commas where the printer name has backslashes, as
// Recalc passes it.
void CQfInstallationSteps::PrinterKeyRemoved(const char* key_name) {
  CQfInstallation::RemoveSendToShortcuts(HKEY_CURRENT_USER, key_name);
}

void CQfInstallationSteps::LastPrinterRemoved() {
  CShortcutV2 shortcuts;
  if (shortcuts.IsValid()) shortcuts.RemoveQfxShortcuts(HKEY_CURRENT_USER);
  CQfInstallation::RemoveSendToShortcuts(HKEY_CURRENT_USER, nullptr);
  // The resident dispatcher ends (CloseDispatcherWindows by the class's name: the dispatcher's
  // start-up has a waiting form of its own under that name).
  CloseWindowsOfClass(CommonGlobals.Names.DispWndClass, 0);
}

void CQfInstallationSteps::MachinePrintersPresent() { CQfInstallation::AddSharedDllReferences(); }

void AddExtraPapers() {
  struct Extra {
    WORD id;
    const char* name;
    DWORD width, height;
    WORD units;
  };
  // Sizes are in thousandths of a millimetre: ANSI A is 215900 by 279400, that is 215.9 by 279.4
  // mm or 8.5 by 11 inches.
  static const Extra kExtra[] = {
      {270, "A0", 841000, 1189000, 2},      {271, "A1", 594000, 841000, 2},
      {272, "ANSI A", 215900, 279400, 1},   {273, "ANSI B", 279400, 431800, 1},
      {274, "ANSI C", 431800, 558800, 1},   {275, "ANSI D", 558800, 863600, 1},
      {276, "ANSI E", 863600, 1117600, 1},  {277, "ARCH A", 228600, 304800, 1},
      {278, "ARCH B", 304800, 457200, 1},   {279, "ARCH C", 457200, 609600, 1},
      {280, "ARCH D", 609600, 914400, 1},   {281, "ARCH E", 914400, 1219200, 1},
  };
  CCustomPaperList& papers = CustomPapers();
  papers.Load(0);
  for (const Extra& e : kExtra) {
    // A name found in either list is left alone, so repeated calls add no duplicates and an
    // existing custom paper of that name keeps its size. The custom list must be loaded first for
    // this test to see stored entries.
    if (BuiltinPapers().FindByName(e.name) || papers.FindByName(e.name)) continue;
    PaperEntry entry{};
    entry.id = e.id;
    lstrcpynA(entry.name, e.name, kPaperNameSize);
    entry.width = e.width;
    entry.height = e.height;
    entry.units = e.units;
    papers.AddOrUpdate(entry);
  }
}

// Deletions come before renames. The result counts the entries acted on, not those that succeeded,
// and is 0 when neither key can be opened for writing.
int RunPendingFileOperations() {
  const std::vector<std::string> folders = PackageFolders();
  int done = 0;
  CRegistryKey deletes;
  if (deletes.Open(KEY_READ | KEY_WRITE, HKEY_LOCAL_MACHINE, QF_PRODUCT_KEY "\\Delete")) {
    for (const NamedText& v : StringValues(deletes)) {
      const std::string path = StripOneBackslash(v.text);
      // A path outside the package's folders is not the installer's to delete.
      if (!InsidePackage(path, folders)) {
        deletes.DeleteValue(v.name.c_str());
        continue;
      }
      ++done;
      // The start of the value's name selects the action: "IfEmptyDir..." removes a folder only if
      // it is empty, "Dir..." a whole tree, and any other name a single file. The first kind is
      // tried once and its entry dropped whatever happens, since a folder still in use by other
      // files is meant to stay.
      if (_strnicmp(v.name.c_str(), "IfEmptyDir", 10) == 0) {
        RemoveDirectoryA(path.c_str());
        deletes.DeleteValue(v.name.c_str());
      } else if (_strnicmp(v.name.c_str(), "Dir", 3) == 0) {
        DeleteDirectoryTree(path.c_str(), 1);
        // The entry goes only when the target is really gone; a tree with a locked file keeps its
        // entry and is tried again on the next call. Single files follow the same rule.
        if (GetFileAttributesA(path.c_str()) == INVALID_FILE_ATTRIBUTES) deletes.DeleteValue(v.name.c_str());
      } else {
        DeleteFileQuiet(v.text.c_str(), 1);
        if (GetFileAttributesA(v.text.c_str()) == INVALID_FILE_ATTRIBUTES) deletes.DeleteValue(v.name.c_str());
      }
    }
  }
  CRegistryKey renames;
  if (renames.Open(KEY_READ | KEY_WRITE, HKEY_LOCAL_MACHINE, QF_PRODUCT_KEY "\\Rename")) {
    for (const NamedText& v : StringValues(renames)) {
      // Here the value's name is the source and its text the target, and both must lie in the
      // package's folders.
      if (InsidePackage(v.name, folders) && InsidePackage(v.text, folders) &&
          GetFileAttributesA(v.name.c_str()) != INVALID_FILE_ATTRIBUTES) {
        ++done;
        // MoveFileA fails when the target exists, so the old file has to go first.
        DeleteFileQuiet(v.text.c_str(), 1);
        MoveFileA(v.name.c_str(), v.text.c_str());
      }
      // Unlike a deletion, a rename gets one attempt: the entry is dropped even if the move was
      // refused or failed.
      renames.DeleteValue(v.name.c_str());
    }
  }
  return done;
}

// Returns 1 with the command filled in, or 0 with it untouched. Both the installer and the driver
// file must be reachable on the server, so an incomplete share is not offered. A null file name
// asks server_file for the folder itself.
int PrepareNetReinstall(const char* server, ServerFileFn server_file, std::string* command) {
  char installer[MAX_PATH] = {}, driver[MAX_PATH] = {}, folder[MAX_PATH] = {};
  if (!server_file(server, kInstaller, installer) || !server_file(server, CommonGlobals.DriverFile, driver) ||
      !server_file(server, nullptr, folder))
    return 0;
  if (GetFileAttributesA(installer) == INVALID_FILE_ATTRIBUTES || GetFileAttributesA(driver) == INVALID_FILE_ATTRIBUTES)
    return 0;
  // Quoted, so that a folder with blanks names the installer and not a program in front of it.
  std::string line = std::string("\"") + installer + "\" /quiet=69 /netreinstall=\"" + folder + "\"";
  // A line that is too long is refused as a whole, because a shortened one would lose part of the
  // folder or its closing quote.
  if (line.size() >= 780) return 0;
  *command = line;
  return 1;
}

// Returns 0 when the user accepted a reinstall and the command is ready, otherwise 1. The loop
// leaves by continue or break, never by return, so that the cursor is restored at the end. The
// file lookup is a parameter so that the check can run without real servers.
int CheckServerVersionOf(const std::vector<ServerPrinter>& printers, ServerFileFn server_file, std::string* command) {
  HCURSOR old_cursor = SetCursor(LoadCursor(nullptr, IDC_WAIT));
  char own_program[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, own_program, MAX_PATH);
  const std::string local_version = ProductVersionText(own_program);
  int answer = 1;
  for (const ServerPrinter& p : printers) {
    char program[MAX_PATH] = {};
    if (!server_file(p.server.c_str(), CommonGlobals.DispatcherFile, program)) continue;
    int major = 0, minor = 0;
    DWORD file_version = 0;
    if (GetFileAttributesA(program) == INVALID_FILE_ATTRIBUTES) continue;
    const std::string server_version = ProductVersionText(program);
    GetFileVersionStrings(program, &major, &minor, &file_version);
    // Packs major and minor into one comparable number: 1.23 gives (1 << 8) | 23 = 0x117, the
    // lowest version whose title is read. For older programs the title stays empty and only the
    // versions are compared.
    const WORD word = static_cast<WORD>(((major & 0xFF) << 8) | (minor & 0xFF));
    std::string title;
    if (word >= 0x117) {
      char library[MAX_PATH] = {};
      if (server_file(p.server.c_str(), "qfxr232.dll", library)) title = ServerTitle(library);
    }
    // A version that could not be read on either side is not a difference, so a missing version
    // resource never causes a question by itself.
    const bool versions_differ = !local_version.empty() && !server_version.empty() &&
                                 lstrcmpiA(local_version.c_str(), server_version.c_str()) != 0;
    const bool titles_differ = !title.empty() && title != CommonGlobals.AppTitle;
    if (!versions_differ && !titles_differ) continue;
    std::string local_text = local_version, server_text = server_version;
    if (titles_differ) {
      local_text = std::string(CommonGlobals.AppTitle) + " " + local_version;
      server_text = title + " " + server_version;
    }
    // The installer from the server runs only when the user says so; a silent dispatcher never
    // starts a program from the network.
    if (CommonGlobals.Silent) continue;
    int answer_of_user;
    {
      // While the message is up, the installation's progress window tells the package's modules
      // that an installation is under way (the printer interface library then bears a resource
      // library of another version).
      std::unique_ptr<CProgressWindow> progress;
      if (CommonGlobals.OsVersionGlobals.KindNt != 0) {
        progress = std::make_unique<CProgressWindow>(GetModuleHandle(nullptr), CommonGlobals.ResourceModule,
                                                     CommonGlobals.Names.SetupProgressWndClass, TEXT(""), 0, 0, 0,
                                                     nullptr);
        progress->Show(1);
      }
      answer_of_user = AskQuestion(QfQuestion::kServerVersion,
                                   {p.server.c_str(), local_text.c_str(), server_text.c_str(),
                                    CommonGlobals.AppTitleFull},
                                   IDYES);
    }
    if (answer_of_user != IDYES) continue;
    // If the command cannot be prepared, the search goes on with the next printer, as it does
    // after a No.
    if (PrepareNetReinstall(p.server.c_str(), server_file, command)) {
      answer = 0;
      break;
    }
  }
  SetCursor(old_cursor);
  return answer;
}

int CheckServerVersion(std::string* command) {
  std::vector<ServerPrinter> printers;
  CPackagePrinters list;
  const int count = list.GetSelectedCount();
  for (int i = 0; i < count; ++i) {
    const char *printer = nullptr, *server = nullptr;
    if (list.GetSelected(i, &printer, nullptr, &server) && printer && server && *server)
      printers.push_back({printer, server});
  }
  return CheckServerVersionOf(printers, DefaultServerFile, command);
}

// Returns the files to take up again, sorted by their stored value, or nothing if none exist or
// the user declines. The question is asked only when at least one listed file still exists.
std::vector<LeftOverJob> RecoverTempFiles() {
  std::vector<LeftOverJob> jobs;
  CTempFilesKey key;
  if (key.CountExisting() == 0) return jobs;
  if (AskQuestion(QfQuestion::kLeftoverJobs, {CommonGlobals.AppTitle}, IDYES) != IDYES) {
    key.DeleteAll(1);
    return jobs;
  }
  DWORD value = 0;
  for (const char* name = key.FirstDwordValue(&value); name; name = key.NextDwordValue(&value)) {
    if (GetFileAttributesA(name) != INVALID_FILE_ATTRIBUTES) jobs.push_back({name, value});
  }
  std::stable_sort(jobs.begin(), jobs.end(), [](const LeftOverJob& a, const LeftOverJob& b) {
    // The signed difference orders values correctly across a wrap of the counter: 0xFFFFFFFE minus
    // 1 is negative as a LONG, so it sorts before 1. This needs values less than 2^31 apart. Equal
    // ones keep the key's order.
    return static_cast<LONG>(a.flags - b.flags) < 0;
  });
  // The list has to be complete before the key is cleared, as the names are read from it.
  key.DeleteAll(0);
  return jobs;
}

// The order matters: void the marks, collect the printers, void the printers' marks, then do the
// machine's, the user's and the printers' work. The machine's part is dropped without a message
// when the user is no administrator, while the user's part still runs.
void CQfInstallationDisp::Recalc(int global_house, int local_house, CInstallationSteps* steps) {
  CInstallationSteps none;
  if (!steps) steps = &none;
  const int admin = IsUserAdmin() == 1;
  int global = global_house && admin;
  int local = local_house;
  if (!global && !local) return;
  CRegistryKey machine, user;
  if (global && !machine.Create(HKEY_LOCAL_MACHINE, QF_PRODUCT_KEY)) {
    ReportInternalText(TEXT("CQfInstallationDisp::Recalc could not access global settings"));
    return;
  }
  if (local && !user.Create(HKEY_CURRENT_USER, QF_PRODUCT_KEY)) {
    ReportInternalText(TEXT("CQfInstallationDisp::Recalc could not access user settings"));
    return;
  }
  // Users of versions that took Arial as the default font get Courier New instead.
  if (local && lstrcmpiA(CommonGlobals.DefaultFontFace, "Arial") == 0) {
    const DWORD version = user.GetDword("Version", 0);
    // A missing Version reads as 0 and is passed over. This must run before the user's part below
    // writes the current version, which would hide the old one.
    if (version >= 1 && version <= 295) {
      CPackagePrinters list;
      const int count = list.GetSelectedCount();
      for (int i = 0; i < count; ++i) {
        const char* name = nullptr;
        if (!list.GetSelected(i, &name, nullptr, nullptr) || !name) continue;
        DriverDevMode block{};
        LoadUserDriverDevMode("", name, 0, &block);
        // A printer with no font of its own, or with Arial, is changed; any other choice of the
        // user is kept. Afterwards only the font is flagged as valid in the block that is saved.
        if (!(block.priv.ValidFlags & kValidDefaultFont) || lstrcmpiA(block.priv.DefaultFont, "Arial") == 0) {
          lstrcpynA(block.priv.DefaultFont, "Courier New", sizeof block.priv.DefaultFont);
          block.dm.dmFields = 0;
          block.priv.ValidFlags = kValidDefaultFont;
          SaveUserDriverDevMode(name, &block);
        }
      }
    }
  }
  // Marks of another version are void.
  if (global && machine.ValueExists("Version") && machine.GetDword("Version", 0) != kVersion)
    machine.DeleteValue("Version");
  // For the user, Installed is the mark that triggers set-up and Version just tells who wrote it,
  // so Installed is what goes.
  if (local && user.ValueExists("Version") && user.GetDword("Version", 0) != kVersion) user.DeleteValue("Installed");

  char file[MAX_PATH] = {};
  GetDriverFilePath(kSettingsFile, file);
  // Voids the marks whose settings file has changed. It is a lambda because it must run again if a
  // server's file replaces the local one further down.
  auto settings_file_test = [&]() {
    if (global && Changed(file, HKEY_LOCAL_MACHINE, nullptr)) machine.DeleteValue("Version");
    if (local && Changed(file, HKEY_CURRENT_USER, nullptr)) user.DeleteValue("Installed");
  };
  settings_file_test();

  struct Printer {
    std::string name, port, server;
  };
  std::vector<Printer> printers;
  const int spooler = g_spooler_running ? g_spooler_running() : IsSpoolerRunning();
  // With the spooler stopped the list stays empty, which must not be taken for "no printers": the
  // printer part below tests the spooler again before it removes keys and links.
  if (local && spooler) {
    CPackagePrinters list;
    const int count = list.GetSelectedCount();
    for (int i = 0; i < count; ++i) {
      const char *name = nullptr, *port = nullptr, *server = nullptr;
      if (list.GetSelected(i, &name, &port, &server) && name)
        printers.push_back({name, port ? port : "", server ? server : ""});
    }
  }
  // A local printer uses the machine's settings file, a server printer the one on its server. The
  // buffer is emptied first, so callers can rely on out[0] if the lookup fails without writing.
  auto printer_file = [&](const Printer& p, char* out) {
    out[0] = 0;
    if (p.server.empty()) return lstrcpynA(out, file, MAX_PATH) != nullptr;
    return GetServerDriverPath(p.server.c_str(), kSettingsFile, out) != 0;
  };

  int installed = 0;
  if (local) {
    installed = static_cast<LONG>(user.GetDword("Installed", 0)) > 0 ? 1 : 0;
    bool copied = false;
    for (const Printer& p : printers) {
      CPrinterKey key(p.name.c_str(), 1, HKEY_CURRENT_USER);
      if (!key.GetKey() || !key.ValueExists("Installed")) continue;
      // When the user's part is due, every printer that was set up is due again; otherwise only
      // those whose own settings file has changed. Deleting the printer's mark makes the later
      // loop set it up.
      bool due = !installed;
      if (!due) {
        char own[MAX_PATH];
        printer_file(p, own);
        due = Changed(own, HKEY_CURRENT_USER, p.name.c_str()) != 0;
        // A server's newer file becomes the machine's own once the machine's part may write it.
        if (due && !p.server.empty() && global && file[0] && CopyFileQuiet(own, file, 0, 1)) copied = true;
      }
      if (due) key.DeleteValue("Installed");
    }
    if (copied) {
      // The local file is now a different one, so the marks tested earlier may have become void,
      // and installed has to follow.
      settings_file_test();
      if (!user.ValueExists("Installed")) installed = 0;
    }
  }

  // A Version deleted above reads as 0 and passes this test. Recalc does not write the machine's
  // Version itself, so the step is due again until something else records it.
  if (global && machine.GetDword("Version", 0) <= 274) steps->MachineSetUp();
  if (local) {
    // A program group the policy or the Compatibility setting forbids goes.
    char group[MAX_PATH] = {};
    if (installed && CQfInstallation::GetProgramsGroupPath(HKEY_CURRENT_USER, group) && DirectoryExists(group) &&
        CQfInstallation::IsProgramGroupForbidden())
      DeleteDirectoryTree(group, 0);
    if (!installed) {
      // The settings are imported first, so that the compatibility settings and the user's step
      // work with the imported values.
      if (file[0]) ImportSettingsFile(file, HKEY_CURRENT_USER, nullptr);
      LoadCompatibilitySettings();
      steps->UserSetUp(admin);
      // Written after the step, so a run broken off before this point is repeated next time.
      user.SetDword("Installed", 1);
      user.SetDword("Version", kVersion);
    }
    steps->NormalizeUserFolders();
    user.SetDword("CheckServer", 1);
  }
  if (local && spooler) {
    for (const Printer& p : printers) {
      NormalizePrinterFolders(p.name.c_str());
      CPrinterKey existing(p.name.c_str(), 0, HKEY_CURRENT_USER);
      // Folders are normalized for every printer on each run, but a printer that still has its
      // mark needs no further set-up.
      if (existing.GetKey() && existing.ValueExists("Installed")) continue;
      existing.Close();
      steps->PrinterSetUp(p.name.c_str(), p.port.c_str(), p.server.c_str());
      char own[MAX_PATH];
      if (printer_file(p, own) && own[0]) {
        ImportSettingsFile(own, HKEY_CURRENT_USER, p.name.c_str());
        // Without administrator rights the server's file was not copied over the local one above,
        // so the user's general settings are taken from it directly.
        if (!p.server.empty() && !admin) ImportSettingsFile(own, HKEY_CURRENT_USER, nullptr);
      }
      CRegistryKey key;
      char key_path[MAX_PATH];
      if (key.Create(HKEY_CURRENT_USER, GetPrinterKeyPath(p.name.c_str(), key_path))) key.SetDword("Installed", 1);
    }
    // Keys of printers that are gone go with their links.
    CRegistryKey all;
    if (all.Open(KEY_READ | KEY_WRITE, HKEY_CURRENT_USER, QF_PRODUCT_KEY "\\Tavriners")) {
      std::vector<std::string> names;
      // The names are gathered first because the loop below deletes subkeys, which would disturb
      // the enumeration.
      for (const char* name = all.LastSubKey(); name; name = all.PrevSubKey()) names.push_back(name);
      for (const std::string& name : names) {
        std::string printer = name;
        // Key names hold commas in place of backslashes, so ",,srv,Laser" is compared as
        // "\\srv\Laser".
        std::replace(printer.begin(), printer.end(), ',', '\\');
        const bool known = std::any_of(printers.begin(), printers.end(), [&](const Printer& p) {
          return lstrcmpiA(p.name.c_str(), printer.c_str()) == 0;
        });
        if (known) continue;
        steps->PrinterKeyRemoved(name.c_str());
        RegDeleteTreeA(all.GetKey(), name.c_str());
        RegDeleteKeyA(all.GetKey(), name.c_str());
      }
    }
    if (printers.empty()) {
      // Without the mark, the user's part is set up from the start when a printer appears again.
      user.DeleteValue("Installed");
      steps->LastPrinterRemoved();
    } else if (global) {
      steps->MachinePrintersPresent();
    }
  }
}
