// The process-wide record of a module's start: Windows version kinds, application strings,
// package file names, values of the resource library and the product key's settings.
// Filled once by InitCommonLibrary on the module's start-up thread and read-only afterwards.
#pragma once

#include <windows.h>

#include <string>

using tstring = std::basic_string<TCHAR>;

#define QF_PRODUCT_KEY TEXT("Software\\Tavrin Software\\Quillforge2")

struct OsVersionInfo {
  int Kind9x = 0;        // 0 not 9x; 1 Windows 95; 2 Windows 98; 3 Windows Me and other 9x
  int KindNt = 0;        // 0 not NT; 1 NT 4 and older; 2 2000; 3 XP; 4 Server 2003; 5 Vista and later
  int Architecture = 0;  // native architecture under 64-bit Windows: 0 none, 6 Itanium, 9 x64, 0xFFFF unknown
  WORD Major = 0;
  WORD Minor = 0;
  WORD ServicePackMajor = 0;
};

// The kernel-object and window-class names (see objectnames.h), 64 characters each.
struct ObjectNames {
  TCHAR DispWndClass[64] = {};
  TCHAR SetupProgressWndClass[64] = {};
  TCHAR DispShrMemGlobalCount[64] = {};
  TCHAR DispMtxGlobalCount[64] = {};
  TCHAR DispEvtGlobalLastExit[64] = {};
  TCHAR DispMtxGlobalHouse[64] = {};
  TCHAR DispMtxLocalHouse[64] = {};
  TCHAR DispMtxLocalDisp[64] = {};
  TCHAR DispEvtGlobalKill[64] = {};
  TCHAR DispEvtLocalKill[64] = {};
};

struct CommonGlobalsRecord {
  HMODULE ModuleHandle = nullptr;
  const TCHAR* ResourceFileName = TEXT("qfxr232.dll");  // cleared when the library cannot be used
  HMODULE ResourceModule = nullptr;  // the resource library, or the module itself, or none
  bool ResourceModuleIsLibrary = false;  // ResourceModule was loaded by LoadResourceDll
  int DbcsEnabled = 0;
  int CjkGuiFont = 0;
  OsVersionInfo OsVersionGlobals;
  ObjectNames Names;
  TCHAR AppTitle[128] = {};
  TCHAR AppTitleFull[128] = {};
  TCHAR DriverName[128] = {};
  TCHAR PrinterName[128] = {};
  TCHAR PortName[128] = {};
  TCHAR CompanyName[128] = {};
  TCHAR Copyright[128] = {};
  TCHAR UrlHome[192] = {};
  TCHAR UrlSupport[192] = {};
  TCHAR UrlHomeHost[192] = {};
  const TCHAR* PrinterEnvironment = nullptr;
  const TCHAR* DriverFile = nullptr;
  const TCHAR* InterfaceFile = nullptr;
  const TCHAR* ReaderFile = nullptr;
  const TCHAR* MonitorFile = nullptr;
  // The spooler-side job writer, which turns the kernel-mode driver's spool data into job files.
  const TCHAR* SpoolerSideFile = nullptr;
  const TCHAR* HandlerFile = nullptr;
  const TCHAR* DispatcherFile = nullptr;
  TCHAR SystemLanguageName[80] = {};
  WORD SystemLanguageId = 0;
  TCHAR DispatcherPipeBase[256] = {};
  TCHAR DispatcherTitle[40] = {};
  TCHAR DispatcherTitleVersion[48] = {};
  TCHAR HelpFileName[128] = {};
  TCHAR DefaultFontFace[32] = {};
  int DefaultPaper = 0;
  int ProductNumber = 0;
  TCHAR JobsFolderName[80] = {};
  DWORD Compatibility = 0;
  DWORD Silent = 0;
  TCHAR AppDir[260] = {};
};

extern CommonGlobalsRecord CommonGlobals;

// Whether the system is of the 9x kind (Windows 95, 98, Me).
inline bool Is9x() { return CommonGlobals.OsVersionGlobals.Kind9x != 0; }

// Fills CommonGlobals; 1 when a resource module is set at the end, else 0 (the module must not start).
int InitCommonLibrary(HMODULE module);
void LoadAppString(TCHAR* dest, int size, const TCHAR* default_text, UINT id, const TCHAR* value_name);
void LoadCompatibilitySettings();
int LoadResourceDll(HMODULE module);
int FindResourceDll(HMODULE module, TCHAR* path /* MAX_PATH */, int* copied);
void FreeResourceDll();
// Product version (major.minor) of a module; 1 when its file has a translation table.
int GetModuleVersion(HMODULE module, int* major, int* minor);

// Whether this process has a user who can see windows. Modules inside the spooler or a service
// have none; the start-up's own reports are then not shown. Tests may force the answer (-1 = ask).
bool ProcessHasUser();
void SetProcessHasUserForTests(int has_user);

// Small readers of the product key (HKLM or HKCU); a missing value leaves the default.
bool ReadProductString(HKEY root, const TCHAR* name, TCHAR* dest, int size);
DWORD ReadProductDword(HKEY root, const TCHAR* name, DWORD default_value);
