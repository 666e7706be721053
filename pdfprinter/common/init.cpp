/*
 * Brings a module of the printer product to a usable state by filling the shared CommonGlobals
 * record. InitCommonLibrary detects Windows first, since object names and file names depend on it,
 * then loads the resource library and reads titles, URLs and numbers from it. The library is
 * looked for beside the module and then in the printer driver folder, and must carry the module's
 * own version. On a mismatch a second attempt may go through a temporary copy. Texts come from the
 * product's registry key first, then from the resources, then from built-in defaults.
 * FreeResourceDll gives the library back.
 */
#include <windows.h>
#include <tchar.h>
#include <winspool.h>

#include <cstdio>

#include "common/fileversion.h"
#include "base/handle.h"
#include "common/fontmeasure.h"
#include "common/globals.h"
#include "common/msgbox.h"
#include "common/objectnames.h"
#include "common/papers.h"
#include "common/strconv.h"
#include "common/winver.h"
#include "qfx_ids.h"
#ifndef UNICODE
#include "classlib/classlib.h"
#endif

namespace {

// Negative means that Windows is asked; 0 or 1 is an answer forced by SetProcessHasUserForTests.
int g_has_user_override = -1;

// A folder of the right name does not count, and neither does a path whose attributes cannot be
// read.
bool PlainFileExists(const TCHAR* path) {
  const DWORD attributes = GetFileAttributes(path);
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// The folder part of a path, with its final backslash.
tstring FolderOf(const tstring& path) {
  const std::size_t slash = path.find_last_of(TEXT("\\/"));
  return slash == tstring::npos ? tstring() : path.substr(0, slash + 1);
}

// Empty on failure. GetModuleFileName returns the full buffer size when the path was cut, so a
// length of MAX_PATH is refused too.
tstring ModuleFileName(HMODULE module) {
  TCHAR path[MAX_PATH];
  const DWORD n = GetModuleFileName(module, path, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return tstring();
  return path;
}

// A new file in the temporary folder holding a copy of the source, with the source's extension.
bool CopyToTempFile(const TCHAR* source, TCHAR* copy /* MAX_PATH */) {
  TCHAR folder[MAX_PATH], name[MAX_PATH];
  const DWORD n = GetTempPath(MAX_PATH, folder);
  if (n == 0 || n >= MAX_PATH) return false;
  // With 0 as its number argument GetTempFileName creates an empty file to reserve the name. That
  // placeholder ends in .tmp and has to be deleted below on success as well as on failure.
  if (!GetTempFileName(folder, TEXT("qfx"), 0, name)) return false;
  tstring target = name;
  const std::size_t dot = target.find_last_of(TEXT('.'));
  const TCHAR* ext = _tcsrchr(source, TEXT('.'));
  // Only the extension changes: a placeholder qfx1A.tmp and a source qfxr232.dll give qfx1A.dll.
  if (dot != tstring::npos && ext != nullptr) target = target.substr(0, dot) + ext;
  // TRUE makes CopyFile fail rather than overwrite a file that already has the target name.
  if (target.size() >= MAX_PATH || !CopyFile(source, target.c_str(), TRUE)) {
    DeleteFile(name);
    return false;
  }
  if (target != name) DeleteFile(name);
  TStrCopyBounded(copy, MAX_PATH, target.c_str());
  return true;
}

// The start-up's own reports: shown only where there is a user to see them, since the
// modules inside the spooler start before any setting could silence them.
void ReportLoaderProblem(const TCHAR* format, ...) {
  TCHAR text[1024];
  va_list args;
  va_start(args, format);
  const int n = _vsntprintf(text, 1023, format, args);
  va_end(args);
  // _vsntprintf returns a negative number and leaves out the terminator when the text does not
  // fit, so a cut text is closed at the last place, 1023.
  text[n < 0 ? 1023 : n] = 0;
  if (!ProcessHasUser()) {
    OutputDebugString(text);
    return;
  }
  // The finished text is passed as an argument, not as the format, so a percent sign in a path is
  // printed as it stands.
  MsgBoxError(TEXT("%s"), text);
}

// Reads the leading number and ignores what follows it. Text without a number gives 0, which
// InitCommonLibrary replaces by 1 for the paper.
int ParseDecimal(const TCHAR* text) {
  TCHAR* end = nullptr;
  const long value = _tcstol(text, &end, 10);
  if (end == text) return 0;
  return static_cast<int>(value);
}

}  // namespace

// Services normally run on a window station that is not visible, where a message box would wait
// for nobody. If the station cannot be queried a user is assumed, so that reports are shown rather
// than lost.
bool ProcessHasUser() {
  if (g_has_user_override >= 0) return g_has_user_override != 0;
  USEROBJECTFLAGS flags{};
  HWINSTA station = GetProcessWindowStation();
  if (station == nullptr || !GetUserObjectInformation(station, UOI_FLAGS, &flags, sizeof(flags), nullptr))
    return true;
  return (flags.dwFlags & WSF_VISIBLE) != 0;
}

void SetProcessHasUserForTests(int has_user) { g_has_user_override = has_user; }

// On failure dest is left untouched, so a caller can put its default there beforehand. A value
// longer than 255 characters fails as a whole instead of being cut, and variables in a
// REG_EXPAND_SZ value are not expanded.
bool ReadProductString(HKEY root, const TCHAR* name, TCHAR* dest, int size) {
  HKEY key;
  if (size <= 1 || RegOpenKeyEx(root, QF_PRODUCT_KEY, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  TCHAR value[256];
  // One character is held back from the query, so the terminator written below lands at index 255
  // at most.
  DWORD type = 0, bytes = sizeof(value) - sizeof(TCHAR);
  const LONG rc = RegQueryValueEx(key, name, nullptr, &type, reinterpret_cast<BYTE*>(value), &bytes);
  base::Key(key).reset();
  if (rc != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) return false;
  value[bytes / sizeof(TCHAR)] = 0;  // a value stored without its terminator still ends here
  TStrCopyBounded(dest, size, value);
  return true;
}

// Type and size must both fit: four bytes stored as a string or as binary data give the default,
// as does a missing key or value.
DWORD ReadProductDword(HKEY root, const TCHAR* name, DWORD default_value) {
  HKEY key;
  if (RegOpenKeyEx(root, QF_PRODUCT_KEY, 0, KEY_READ, &key) != ERROR_SUCCESS) return default_value;
  DWORD value = 0, type = 0, bytes = sizeof(value);
  const LONG rc = RegQueryValueEx(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &bytes);
  base::Key(key).reset();
  return (rc == ERROR_SUCCESS && type == REG_DWORD && bytes == sizeof(value)) ? value : default_value;
}

// Both numbers are zeroed first, so a module whose path cannot be read counts as version 0.0.
int GetModuleVersion(HMODULE module, int* major, int* minor) {
  if (major) *major = 0;
  if (minor) *minor = 0;
  const tstring path = ModuleFileName(module);
  return path.empty() ? 0 : GetFileVersionStrings(path.c_str(), major, minor, nullptr);
}

// The first source with a non-empty text wins: registry value, resource string, default. An empty
// registry value counts as absent. If all three are empty, dest keeps what it held.
void LoadAppString(TCHAR* dest, int size, const TCHAR* default_text, UINT id, const TCHAR* value_name) {
  TCHAR value[256] = {};
  if (ReadProductString(HKEY_LOCAL_MACHINE, value_name, value, 256) && value[0]) {
    TStrCopyBounded(dest, size, value);
    return;
  }
  if (CommonGlobals.ResourceModule != nullptr && id != 0) {
    value[0] = 0;
    LoadStringArgs(value, 256, id);
    if (value[0]) {
      TStrCopyBounded(dest, size, value);
      return;
    }
  }
  if (default_text != nullptr && default_text[0]) TStrCopyBounded(dest, size, default_text);
}

void LoadCompatibilitySettings() {
  // The bits of machine and user are combined, so a user can add a flag but not clear one set for
  // the machine: 1 and 4 give 5.
  CommonGlobals.Compatibility = ReadProductDword(HKEY_LOCAL_MACHINE, TEXT("Compatibility"), 0) |
                                ReadProductDword(HKEY_CURRENT_USER, TEXT("Compatibility"), 0);
  CommonGlobals.Silent = ReadProductDword(HKEY_LOCAL_MACHINE, TEXT("Silent"), 0) |
                         ReadProductDword(HKEY_CURRENT_USER, TEXT("Silent"), 0);
  // Emptied first because ReadProductString writes nothing when the value is missing.
  CommonGlobals.AppDir[0] = 0;
  ReadProductString(HKEY_LOCAL_MACHINE, TEXT("AppDir"), CommonGlobals.AppDir, 260);
}

// The path buffer must hold MAX_PATH characters. A null copied, or one pointing to 0, asks for the
// file itself; nonzero asks for a temporary copy, and on return it says whether path names one. A
// copy that fails is no error: path then still names the original and the result is 1.
int FindResourceDll(HMODULE module, TCHAR* path, int* copied) {
  const TCHAR* name = CommonGlobals.ResourceFileName;
  if (name == nullptr || !name[0]) return 0;
  tstring candidate = FolderOf(ModuleFileName(module)) + name;
  if (!PlainFileExists(candidate.c_str())) {
    TCHAR driver_dir[MAX_PATH] = {};
    DWORD needed = 0;
    if (!GetPrinterDriverDirectory(nullptr, nullptr, 1, reinterpret_cast<BYTE*>(driver_dir), sizeof(driver_dir),
                                   &needed))
      return 0;
    candidate = tstring(driver_dir) + TEXT("\\") + name;
    if (!PlainFileExists(candidate.c_str())) return 0;
  }
  if (candidate.size() >= MAX_PATH) return 0;
  TStrCopyBounded(path, MAX_PATH, candidate.c_str());
  if (copied != nullptr) {
    TCHAR copy[MAX_PATH];
    if (*copied && CopyToTempFile(path, copy)) {
      TStrCopyBounded(path, MAX_PATH, copy);
      *copied = 1;
    } else {
      *copied = 0;
    }
  }
  return 1;
}

namespace {

// One attempt of LoadResourceDll: 1 loaded and accepted, 0 failed (reported), 2 a version
// mismatch that a second attempt through a copy may cure.
int TryLoadResourceDll(HMODULE module, int module_major, int module_minor, bool through_copy, bool last_chance,
                       TCHAR* path, int* copied) {
  *copied = through_copy ? 1 : 0;
  if (!FindResourceDll(module, path, through_copy ? copied : nullptr)) {
    ReportLoaderProblem(TEXT("Could not find resource DLL %s."), CommonGlobals.ResourceFileName);
    return 0;
  }
  // The library holds texts, dialogs and icons only: it is mapped as data, so no code of it runs.
  base::Library library(LoadLibraryEx(path, nullptr, LOAD_LIBRARY_AS_DATAFILE));
  if (!library) {
    ReportLoaderProblem(TEXT("Could not load resource DLL %s."), path);
    return 0;
  }
  int major = 0, minor = 0;
  // The version is read from the file by its path, so after a second attempt it is that of the
  // copy.
  GetFileVersionStrings(path, &major, &minor, nullptr);
  if (major == module_major && minor == module_minor) {
    CommonGlobals.ResourceModule = library.release();  // FreeResourceDll gives it back
    return 1;
  }
  const tstring module_path = ModuleFileName(module);
  const TCHAR* module_name = _tcsrchr(module_path.c_str(), TEXT('\\'));
  module_name = module_name ? module_name + 1 : module_path.c_str();
  // A mismatch is accepted only for the interface library on the NT family while the setup's
  // progress window exists. This needs InterfaceFile and Names filled in beforehand, as
  // InitCommonLibrary does.
  if (CommonGlobals.OsVersionGlobals.KindNt != 0 && CommonGlobals.InterfaceFile != nullptr &&
      lstrcmpi(module_name, CommonGlobals.InterfaceFile) == 0 &&
      FindWindow(CommonGlobals.Names.SetupProgressWndClass, nullptr) != nullptr) {
    CommonGlobals.ResourceModule = library.release();  // an installation is replacing the files right now
    return 1;
  }
  // Unmapped before the report, so the file is not held while the message box waits for an answer.
  library.reset();
  if (CommonGlobals.OsVersionGlobals.KindNt != 0 && !last_chance) return 2;
  ReportLoaderProblem(
      TEXT("Resource mismatch in file %s: expected %d.%02d, got %d.%02d.\n\nPlease restart your computer.  If this ")
          TEXT("problem persists, you should reinstall %s."),
      module_path.c_str(), module_major, module_minor, major, minor, CommonGlobals.AppTitle);
  return 0;
}

}  // namespace

// Returns 1 at once if a resource module is already set. A failure clears ResourceFileName, so a
// later call returns 0 without trying or reporting again.
int LoadResourceDll(HMODULE module) {
  if (CommonGlobals.ResourceModule != nullptr) return 1;
  if (CommonGlobals.ResourceFileName == nullptr || !CommonGlobals.ResourceFileName[0]) return 0;
  int module_major = 0, module_minor = 0;
  GetModuleVersion(module, &module_major, &module_minor);
  TCHAR path[MAX_PATH] = {};
  int copied = 0;
  int result = TryLoadResourceDll(module, module_major, module_minor, false, false, path, &copied);
  if (result == 2) result = TryLoadResourceDll(module, module_major, module_minor, true, true, path, &copied);
  if (result != 1) {
    if (copied) DeleteFile(path);
    CommonGlobals.ResourceFileName = TEXT("");
    return 0;
  }
  // The copy stays in use while the library is mapped; it goes at the next restart.
  if (copied) MoveFileEx(path, nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
#ifndef UNICODE
  classlib::SetResourceHandle(CommonGlobals.ResourceModule);
#endif
  // Marks the handle as one to be freed; it stays false when the module serves as its own resource
  // module.
  CommonGlobals.ResourceModuleIsLibrary = true;
  return 1;
}

void FreeResourceDll() {
  if (CommonGlobals.ResourceModule != nullptr && CommonGlobals.ResourceModuleIsLibrary) {
#ifndef UNICODE
    // The class library must let go of the handle before it is unmapped, but a handle that someone
    // else has set there since is left alone.
    if (classlib::GetResourceHandle() == CommonGlobals.ResourceModule) classlib::SetResourceHandle(nullptr);
#endif
    base::Library(CommonGlobals.ResourceModule).reset();
  }
  CommonGlobals.ResourceModule = nullptr;
  CommonGlobals.ResourceModuleIsLibrary = false;
}

namespace {

// Runs twice during start-up: before the resource library is there, when only registry and
// defaults can answer, and again afterwards, when its texts replace the defaults.
void LoadAppStrings() {
  LoadAppString(CommonGlobals.AppTitle, 128, TEXT("Quillforge"), IDS_APP_TITLE, TEXT("AppTitle"));
  LoadAppString(CommonGlobals.AppTitleFull, 128, TEXT("Quillforge"), IDS_APP_TITLE_FULL, TEXT("AppTitleFull"));
  LoadAppString(CommonGlobals.DriverName, 128, TEXT("Quillforge 2"), IDS_DRIVER_NAME, TEXT("DriverName"));
  LoadAppString(CommonGlobals.PrinterName, 128, TEXT("Quillforge"), IDS_PRINTER_NAME, TEXT("PrinterName"));
  LoadAppString(CommonGlobals.PortName, 128, TEXT("QFX2:"), IDS_PORT_NAME, TEXT("PortName"));
  LoadAppString(CommonGlobals.CompanyName, 128, TEXT("Tavrin Software"), IDS_COMPANY_NAME, TEXT("CompanyName"));
  LoadAppString(CommonGlobals.Copyright, 128, TEXT("Copyright (C) Tavrin Software"), IDS_COPYRIGHT,
                TEXT("Copyright"));
}

bool ModuleHasOwnPresenceText(HMODULE module) {
  TCHAR text[16];
  return LoadString(module, IDS_PRESENT, text, 16) > 0;
}

}  // namespace

int InitCommonLibrary(HMODULE module) {
  CommonGlobalsRecord& g = CommonGlobals;
  g.ModuleHandle = module;
  g.DbcsEnabled = GetSystemMetrics(SM_DBCSENABLED) ? 1 : 0;
  g.CjkGuiFont = 0;
  if (g.DbcsEnabled) {
    LOGFONT font{};
    if (GetObject(GetStockObject(DEFAULT_GUI_FONT), sizeof(font), &font)) g.CjkGuiFont = IsCjkCharset(&font);
  }
  GetWindowsVersion(&g.OsVersionGlobals.Kind9x, &g.OsVersionGlobals.KindNt, &g.OsVersionGlobals.Architecture,
                    &g.OsVersionGlobals.Major, &g.OsVersionGlobals.Minor, &g.OsVersionGlobals.ServicePackMajor);
  // Must follow the version query, because the namespace prefixes depend on KindNt, and precede
  // LoadResourceDll, which looks for the setup window by its class name.
  MakeObjectNames();
  // This early pass supplies AppTitle for the mismatch report, which may be needed before any
  // resource text can be read.
  LoadAppStrings();
  const bool family9x = g.OsVersionGlobals.Kind9x != 0;
  g.PrinterEnvironment = family9x ? TEXT("Windows 4.0") : TEXT("Windows NT x86");
  g.DriverFile = family9x ? TEXT("qfxdr2.drv") : TEXT("qfxgraf2.dll");
  g.InterfaceFile = family9x ? TEXT("qfxdr2.drv") : TEXT("qfxint2.dll");
  g.ReaderFile = TEXT("qfxdes2a.dll");
  g.MonitorFile = family9x ? TEXT("qfxmon2a.dll") : TEXT("qfxmon2.dll");
  g.SpoolerSideFile = TEXT("qfxuser2.dll");
  g.HandlerFile = TEXT("qfxui2a.dll");
  g.DispatcherFile = TEXT("qfxdis2a.exe");
  TCHAR locale_text[80] = {};
  if (GetLocaleInfo(LOCALE_SYSTEM_DEFAULT, LOCALE_SENGLANGUAGE, locale_text, 80))
    TStrCopyBounded(g.SystemLanguageName, 80, locale_text);
  TCHAR language_id[32] = {};
  // Windows gives this id as hexadecimal digits, hence base 16: "0409" becomes 1033.
  if (GetLocaleInfo(LOCALE_SYSTEM_DEFAULT, LOCALE_IDEFAULTLANGUAGE, language_id, 32))
    g.SystemLanguageId = static_cast<WORD>(_tcstoul(language_id, nullptr, 16));
  TStrCopyBounded(g.DispatcherPipeBase, 256, TEXT("\\\\.\\pipe\\QFX2_Dispatcher"));

  if (!LoadResourceDll(module)) {
    // Without a library the module can still start if it carries the presence text itself; it then
    // becomes its own resource module.
    if (!ModuleHasOwnPresenceText(module)) return 0;
    g.ResourceModule = module;
    g.ResourceModuleIsLibrary = false;
  }
  LoadAppStrings();
  // There is no built-in URL, so without a registry value or resource text the field stays as it
  // was.
  LoadAppString(g.UrlHome, 192, nullptr, IDS_URL_HOME, TEXT("UrlHome"));
  LoadAppString(g.UrlSupport, 192, nullptr, IDS_URL_SUPPORT, TEXT("UrlSupport"));
  const TCHAR* host = g.UrlHome;
  // Only this exact lower-case prefix is removed. Any path after the host stays.
  if (_tcsncmp(host, TEXT("http://"), 7) == 0) host += 7;
  TStrCopyBounded(g.UrlHomeHost, 192, host);

  TCHAR text[512];
  LoadStringArgs(text, 512, IDS_DISPATCHER_TITLE, g.AppTitle);
  if (text[0]) {
    TStrCopyBounded(g.DispatcherTitle, 40, text);
  } else {
    TCHAR* cursor = g.DispatcherTitle;
    int remaining = 40;
    TAppendStringBounded(&cursor, &remaining, g.AppTitle);
    TAppendStringBounded(&cursor, &remaining, TEXT(" Dispatcher"));
  }
  // DispatcherTitle has at most 39 characters, so with " v2" the result is 42 at most and fits in
  // 47.
  _sntprintf(g.DispatcherTitleVersion, 47, TEXT("%s v%d"), g.DispatcherTitle, 2);
  g.DispatcherTitleVersion[47] = 0;

  LoadStringArgs(g.HelpFileName, 128, IDS_HELP_FILE_NAME);
  LoadStringArgs(g.DefaultFontFace, 32, IDS_DEFAULT_FONT_FACE);
  LoadStringArgs(text, 512, IDS_DEFAULT_PAPER);
  g.DefaultPaper = ParseDecimal(text);
  if (g.DefaultPaper == 0) g.DefaultPaper = 1;
  LoadStringArgs(text, 512, IDS_PRODUCT_NUMBER);
  g.ProductNumber = ParseDecimal(text);
  LoadStringArgs(g.JobsFolderName, 80, IDS_JOBS_FOLDER_NAME, g.AppTitle);
  LoadCompatibilitySettings();
  // The user's papers, without writing ids back: a module may run where it must not write.
  CustomPapers().Load(0);
  return g.ResourceModule != nullptr ? 1 : 0;
}
