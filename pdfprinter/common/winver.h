// The Windows version reduced to the 9x kind and the NT kind, and the system described in words.
// The classification and the text are pure functions of the facts the system reports, so every
// Windows family can be tested; the Get... functions only gather the facts.
#pragma once

#include <windows.h>

#include "common/globals.h"

struct OsVersionFacts {
  bool HaveVersion = false;  // a version could be read at all
  bool Extended = false;     // the extended version information was available
  DWORD Platform = 0;        // VER_PLATFORM_WIN32s / _WINDOWS / _NT
  DWORD Major = 0, Minor = 0, Build = 0;
  tstring ServicePackText;   // szCSDVersion
  WORD ServicePackMajor = 0, ServicePackMinor = 0;
  WORD SuiteMask = 0;
  BYTE ProductType = 0;      // 1 workstation, 2 domain controller, 3 server
  WORD User32Major = 0, User32Minor = 0;  // product version of user32.dll, 0.0 when unread
  int NativeArchitecture = 0;
  // For the text only.
  bool HaveNativeSystemInfo = false;
  WORD ReportedArchitecture = 0, ActualArchitecture = 0;
  tstring RegistryProductType;  // ProductOptions\ProductType, used without extended information
  WORD DefaultLanguageId = 0;
  tstring LanguageNameShort, LanguageNameVerbose;  // GetLanguageName without / with country
  bool TerminalServer = false, RemoteSession = false;
  tstring ClientName;
  int UserAdmin = 0;
};

// The kinds and the version used for them (user32's version wins when it differs and is not 0.0).
OsVersionInfo ClassifyWindowsVersion(const OsVersionFacts& facts);
tstring DescribeWindowsVersion(const OsVersionFacts& facts, bool verbose);
const TCHAR* ArchitectureName(int architecture);

// Gathers the facts of this system (the text-only ones when for_text is set).
OsVersionFacts ReadOsVersionFacts(bool for_text, bool verbose);

int GetWindowsVersion(int* kind9x, int* kindnt, int* architecture = nullptr, WORD* major = nullptr,
                      WORD* minor = nullptr, WORD* service_pack = nullptr);
int GetNativeArchitecture();
int IsServerWindows();
// Writes the description into text (260 characters short, 512 verbose) and returns its first character.
TCHAR GetWindowsVersionText(TCHAR* text, int verbose);
int ShowWindowsVersion(int verbose);
// English name of the language id, with the country when asked; returns the first character.
TCHAR GetLanguageName(WORD language_id, int with_country, TCHAR* text, int size);
