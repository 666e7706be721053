/*
 * Collects what the system reports about itself into one record, then reduces that record to
 * version kinds or turns it into a sentence. Reading comes first and touches the system;
 * classifying and describing work on the record alone and both take their version number from the
 * same correction against user32. GetWindowsVersion uses the short reading, GetWindowsVersionText
 * the longer one. The language names rest on a table of installed locales that is built at its
 * first use and kept for the life of the process.
 */
#include "common/winver.h"

#include <algorithm>
#include <cstdio>
#include <tchar.h>
#include <vector>

#include "base/handle.h"
#include "common/fileversion.h"
#include "common/msgbox.h"
#include "common/strconv.h"

namespace {

// Cuts the result at 1023 characters. _vsntprintf returns a negative number when the text does not
// fit and may then leave no terminator, so one is written at the last position.
tstring Format(const TCHAR* format, ...) {
  TCHAR buffer[1024];
  va_list args;
  va_start(args, format);
  const int n = _vsntprintf(buffer, 1023, format, args);
  va_end(args);
  buffer[n < 0 ? 1023 : n] = 0;
  return buffer;
}

// The version the kinds are taken from: user32's product version corrects versions reported
// under compatibility settings.
void EffectiveVersion(const OsVersionFacts& f, DWORD* major, DWORD* minor) {
  *major = f.Major;
  *minor = f.Minor;
  // A version of 0.0 means user32 could not be read, and the reported version then stands. With
  // 6.1 reported and 5.1 in user32, the result is 5.1.
  const bool user32_read = f.User32Major != 0 || f.User32Minor != 0;
  if (user32_read && (f.User32Major != f.Major || f.User32Minor != f.Minor)) {
    *major = f.User32Major;
    *minor = f.User32Minor;
  }
}

// A single blank counts as no service pack, just as an empty text does.
bool IsBlankServicePack(const tstring& s) { return s.empty() || s == TEXT(" "); }

}  // namespace

// The index is the system's processor architecture number. Values outside the table, such as the
// 0xFFFF that GetNativeArchitecture can return, give "unknown".
const TCHAR* ArchitectureName(int architecture) {
  static const TCHAR* const kNames[] = {TEXT("x86"),   TEXT("MIPS"),    TEXT("ALPHA"), TEXT("PPC"),
                                        TEXT("SHX"),   TEXT("ARM"),     TEXT("Itanium"), TEXT("ALPHA64"),
                                        TEXT("MSIL"),  TEXT("x64"),     TEXT("IA32_ON_WIN64")};
  if (architecture >= 0 && architecture < 11) return kNames[architecture];
  return TEXT("unknown");
}

OsVersionInfo ClassifyWindowsVersion(const OsVersionFacts& f) {
  OsVersionInfo r;
  // Without a version the result keeps its default values.
  if (!f.HaveVersion) return r;
  DWORD major, minor;
  EffectiveVersion(f, &major, &minor);
  // Puts both numbers into one comparable value: 4.10 becomes 4 * 256 + 10 = 0x40A, and 4.90
  // becomes 0x45A.
  const DWORD v = major * 256 + minor;
  if (f.Platform == VER_PLATFORM_WIN32_WINDOWS) {
    // Every 9x version other than 4.0 and 4.10 falls into kind 3, so 4.90 and an unlisted 4.99 are
    // treated alike.
    r.Kind9x = v == 0x400 ? 1 : v == 0x40A ? 2 : 3;
  } else if (f.Platform == VER_PLATFORM_WIN32_NT) {
    // Version 5.2 is shared by a workstation and by servers, so the product type decides between
    // kinds 3 and 4. Versions not listed go by the major number: 6.1 and 10.0 give 5, while 3.51
    // and 4.0 give 1.
    if (v == 0x500) r.KindNt = 2;
    else if (v == 0x501) r.KindNt = 3;
    else if (v == 0x502) r.KindNt = f.ProductType == VER_NT_WORKSTATION ? 3 : 4;
    else if (v == 0x600) r.KindNt = 5;
    else r.KindNt = major > 4 ? 5 : 1;
  }
  r.Major = static_cast<WORD>(major);
  r.Minor = static_cast<WORD>(minor);
  if (f.Extended) r.ServicePackMajor = f.ServicePackMajor;
  r.Architecture = f.NativeArchitecture;
  return r;
}

tstring DescribeWindowsVersion(const OsVersionFacts& f, bool verbose) {
  tstring t;
  if (verbose) {
    // Both names appear only when they differ. If they agree, or the native one is unknown, a
    // single name is given, and none at all for architecture 0, the ordinary x86 case.
    if (f.HaveNativeSystemInfo && f.ActualArchitecture != f.ReportedArchitecture)
      t += Format(TEXT("Architecture: %s (reported), %s (actual)\n"), ArchitectureName(f.ReportedArchitecture),
                  ArchitectureName(f.ActualArchitecture));
    else if (f.ReportedArchitecture != 0)
      t += Format(TEXT("Architecture: %s\n"), ArchitectureName(f.ReportedArchitecture));
  }
  // Verbose text may already hold the architecture line, which is returned even without a version.
  if (!f.HaveVersion) return t;
  DWORD major, minor;
  EffectiveVersion(f, &major, &minor);
  const DWORD v = major * 256 + minor;
  const bool nt = f.Platform == VER_PLATFORM_WIN32_NT;
  // The 9x releases are told apart by a letter after a leading blank, so the second character is
  // tested: " B" gives 'B'. Shorter texts give 0 and match nothing.
  const TCHAR sp1 = f.ServicePackText.size() > 1 ? f.ServicePackText[1] : 0;
  bool generic_nt = false;
  if (f.Platform == VER_PLATFORM_WIN32s) {
    t += TEXT("Win32s");
  } else if (f.Platform == VER_PLATFORM_WIN32_WINDOWS) {
    if (v == 0x400) t += sp1 == 'B' ? TEXT("Windows 95 OSR2") : TEXT("Windows 95");
    else if (v == 0x40A) t += sp1 == 'A' ? TEXT("Windows 98 SE") : TEXT("Windows 98");
    else if (v == 0x45A) t += TEXT("Windows Me");
    else t += Format(TEXT("Windows 9x/Me v%d.%02d"), static_cast<int>(major), static_cast<int>(minor));
  } else if (nt) {
    if (v == 0x500) t += TEXT("Windows 2000");
    else if (v == 0x501) t += TEXT("Windows XP");
    else if (v == 0x502) t += f.ProductType == VER_NT_WORKSTATION ? TEXT("Windows XP") : TEXT("Windows Server 2003");
    else if (v == 0x600) t += TEXT("Windows Vista");
    else {
      t += TEXT("Windows NT");
      // The number is held back until the edition has been added, which gives "Windows NT
      // Workstation 4.0" and not "Windows NT 4.0 Workstation".
      generic_nt = true;
    }
  }
  if (nt) {
    // The edition comes from the product type and suite bits when extended information exists,
    // otherwise from the registry's product type, compared without regard to case. If neither
    // names one, no edition is added.
    if (f.Extended) {
      if (f.ProductType == VER_NT_WORKSTATION) {
        // The Home bit is tested before the major version, because such a system would otherwise
        // be called Professional. A workstation of version 6 or later without that bit gets no
        // edition word.
        if (f.SuiteMask & 0x200) t += TEXT(" Home");
        else if (major == 4) t += TEXT(" Workstation");
        else if (major == 5) t += TEXT(" Professional");
      } else if (f.ProductType == 2 || f.ProductType == 3) {
        if (v == 0x502) {
          // The order matters because several bits can be set together: 0x82 holds both 0x80 and
          // 0x2 and has to come out as Datacenter, not Enterprise.
          if (f.SuiteMask & 0x400) t += TEXT(" Web Edition");
          else if (f.SuiteMask & 0x80) t += TEXT(" Datacenter Edition");
          else if (f.SuiteMask & 0x2) t += TEXT(" Enterprise Edition");
          else t += TEXT(" Standard Edition");
        } else if (v == 0x500) {
          // The bits are tested in the same order as for 5.2, but this version has its own edition
          // names.
          if (f.SuiteMask & 0x80) t += TEXT(" Datacenter Server");
          else if (f.SuiteMask & 0x2) t += TEXT(" Advanced Server");
          else t += TEXT(" Server");
        } else if (major <= 4) {
          t += (f.SuiteMask & 0x2) ? TEXT(" Server Enterprise Edition") : TEXT(" Server");
        } else {
          t += TEXT(" Server");
        }
      }
    } else if (lstrcmpi(f.RegistryProductType.c_str(), TEXT("WinNt")) == 0) {
      t += TEXT(" Workstation");
    } else if (lstrcmpi(f.RegistryProductType.c_str(), TEXT("ServerNt")) == 0) {
      t += TEXT(" Server");
    }
    if (generic_nt) t += Format(TEXT(" %d.%d"), static_cast<int>(major), static_cast<int>(minor));
    // The native architecture is 0 unless the process runs under WOW64, so a 32-bit system gets no
    // suffix.
    if (f.NativeArchitecture == 6) t += TEXT(" Itanium");
    else if (f.NativeArchitecture == 9) t += TEXT(" x64");
    if (verbose) {
      if (f.Extended) {
        // The minor number is shown with two digits and only when it is not zero: 1 and 5 give "
        // SP1.05", 2 and 0 give " SP2".
        if (f.ServicePackMajor > 0)
          t += f.ServicePackMinor ? Format(TEXT(" SP%d.%02d"), f.ServicePackMajor, f.ServicePackMinor)
                                  : Format(TEXT(" SP%d"), f.ServicePackMajor);
      } else if (!IsBlankServicePack(f.ServicePackText)) {
        t += Format(TEXT(" %s"), f.ServicePackText.c_str());
      }
      // Only the low word is the build number shown: 0x10000 + 3790 prints as 3790.
      t += Format(TEXT(" Build %d"), static_cast<int>(f.Build & 0xFFFF));
    }
  }
  const tstring& language = verbose ? f.LanguageNameVerbose : f.LanguageNameShort;
  // English is left out under any of its country variants, since only the primary language is
  // compared. A language without a name adds nothing, not even the blank.
  if (PRIMARYLANGID(f.DefaultLanguageId) != LANG_ENGLISH && !language.empty()) t += TEXT(" ") + language;
  if (nt && verbose) {
    if (f.TerminalServer) {
      t += TEXT("\nTerminal Server");
      if (f.SuiteMask & 0x100) t += TEXT(" (single user)");
    }
    if (f.RemoteSession) {
      t += TEXT("\nremote client");
      if (!f.ClientName.empty()) t += Format(TEXT(" (%s)"), f.ClientName.c_str());
    }
    t += f.UserAdmin > 0 ? TEXT("\nadministrative user") : TEXT("\nnon-administrative user");
  }
  // The raw text is quoted on every platform, also where the service pack was already written from
  // its numbers.
  if (verbose && !IsBlankServicePack(f.ServicePackText))
    t += Format(TEXT("\nszCSDVersion = \"%s\""), f.ServicePackText.c_str());
  return t;
}

// Returns 0 when the process does not run under WOW64 or this cannot be found out, 6 or 9 for the
// two known 64-bit machines, and 0xFFFF when it does run under WOW64 but the machine is another
// one or cannot be asked.
int GetNativeArchitecture() {
  HMODULE kernel = GetModuleHandle(TEXT("kernel32.dll"));
  using IsWow64Fn = BOOL(WINAPI*)(HANDLE, PBOOL);
  using NativeInfoFn = void(WINAPI*)(LPSYSTEM_INFO);
  // Looked up at run time, because a direct import would keep the program from loading on a
  // Windows whose kernel32 lacks the function.
  auto is_wow64 = reinterpret_cast<IsWow64Fn>(reinterpret_cast<void*>(GetProcAddress(kernel, "IsWow64Process")));
  BOOL wow64 = FALSE;
  if (is_wow64 == nullptr || !is_wow64(GetCurrentProcess(), &wow64) || !wow64) return 0;
  auto native = reinterpret_cast<NativeInfoFn>(reinterpret_cast<void*>(GetProcAddress(kernel, "GetNativeSystemInfo")));
  if (native == nullptr) return 0xFFFF;
  SYSTEM_INFO si{};
  native(&si);
  return (si.wProcessorArchitecture == 6 || si.wProcessorArchitecture == 9) ? si.wProcessorArchitecture : 0xFFFF;
}

namespace {

tstring ReadRegistryProductType() {
  TCHAR value[64] = {};
  HKEY key;
  if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, TEXT("System\\CurrentControlSet\\Control\\ProductOptions"), 0, KEY_READ,
                   &key) != ERROR_SUCCESS)
    return tstring();
  const base::Key owned_key(key);
  // One character is held back from the size. Registry strings need not be stored with a
  // terminator, and the zeroed last element then ends the text.
  DWORD type = 0, size = sizeof(value) - sizeof(TCHAR);
  // A failed read may leave something in the buffer, and a value of another type is no text, so
  // both are turned into an empty string.
  if (RegQueryValueEx(key, TEXT("ProductType"), nullptr, &type, reinterpret_cast<BYTE*>(value), &size) !=
          ERROR_SUCCESS ||
      type != REG_SZ)
    value[0] = 0;
  return value;
}

WORD ReadDefaultLanguageId() {
  TCHAR text[32] = {};
  if (!GetLocaleInfo(LOCALE_SYSTEM_DEFAULT, LOCALE_IDEFAULTLANGUAGE, text, 32)) return 0;
  // The locale setting is text in hexadecimal: "0407" becomes 0x0407. A failed query returns 0
  // above.
  return static_cast<WORD>(_tcstoul(text, nullptr, 16));
}

bool IsUserInAdministrators() {
  SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
  PSID admins = nullptr;
  if (!AllocateAndInitializeSid(&nt, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS, 0, 0, 0, 0, 0, 0,
                                &admins))
    return false;
  BOOL member = FALSE;
  // The null token means the caller's current identity. Membership must be enabled in it, so an
  // administrator running with a filtered token counts as an ordinary user.
  if (!CheckTokenMembership(nullptr, admins, &member)) member = FALSE;
  FreeSid(admins);
  return member != FALSE;
}

}  // namespace

// A record with HaveVersion still false means that both version queries failed, and nothing else
// in it is filled.
OsVersionFacts ReadOsVersionFacts(bool for_text, bool verbose) {
  OsVersionFacts f;
  OSVERSIONINFOEX ex{};
  // GetVersionEx tells the two structures apart by this size. The extended one is tried first; a
  // system that refuses it is asked again with the smaller size, on the same buffer.
  ex.dwOSVersionInfoSize = sizeof(ex);
  if (GetVersionEx(reinterpret_cast<OSVERSIONINFO*>(&ex))) {
    f.Extended = true;
  } else {
    ex.dwOSVersionInfoSize = sizeof(OSVERSIONINFO);
    if (!GetVersionEx(reinterpret_cast<OSVERSIONINFO*>(&ex))) return f;
  }
  f.HaveVersion = true;
  f.Platform = ex.dwPlatformId;
  f.Major = ex.dwMajorVersion;
  f.Minor = ex.dwMinorVersion;
  f.Build = ex.dwBuildNumber;
  f.ServicePackText = ex.szCSDVersion;
  if (f.Extended) {
    f.ServicePackMajor = ex.wServicePackMajor;
    f.ServicePackMinor = ex.wServicePackMinor;
    f.SuiteMask = ex.wSuiteMask;
    f.ProductType = ex.wProductType;
  }
  TCHAR user32[MAX_PATH];
  const UINT n = GetSystemDirectory(user32, MAX_PATH - 12);
  if (n > 0 && n < MAX_PATH - 12) {
    lstrcat(user32, TEXT("\\user32.dll"));
    int major = 0, minor = 0;
    GetFileVersionStrings(user32, &major, &minor, nullptr);
    f.User32Major = static_cast<WORD>(major);
    f.User32Minor = static_cast<WORD>(minor);
  }
  f.NativeArchitecture = GetNativeArchitecture();
  // The kinds need nothing beyond this point, which spares those callers the locale table and the
  // group check.
  if (!for_text) return f;
  SYSTEM_INFO reported{};
  GetSystemInfo(&reported);
  f.ReportedArchitecture = reported.wProcessorArchitecture;
  using NativeInfoFn = void(WINAPI*)(LPSYSTEM_INFO);
  auto native = reinterpret_cast<NativeInfoFn>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandle(TEXT("kernel32.dll")), "GetNativeSystemInfo")));
  if (native != nullptr) {
    SYSTEM_INFO actual{};
    native(&actual);
    f.HaveNativeSystemInfo = true;
    f.ActualArchitecture = actual.wProcessorArchitecture;
  }
  // Needed only where the product type above could not be read.
  if (!f.Extended) f.RegistryProductType = ReadRegistryProductType();
  f.DefaultLanguageId = ReadDefaultLanguageId();
  TCHAR name[256];
  GetLanguageName(f.DefaultLanguageId, verbose ? 1 : 0, name, 256);
  (verbose ? f.LanguageNameVerbose : f.LanguageNameShort) = name;
  // Matches the text, which mentions these three only in its verbose form and on the NT platform.
  if (verbose && f.Platform == VER_PLATFORM_WIN32_NT) {
    f.TerminalServer = (f.SuiteMask & VER_SUITE_TERMINAL) != 0;
    f.RemoteSession = GetSystemMetrics(SM_REMOTESESSION) != 0;
    f.UserAdmin = IsUserInAdministrators() ? 1 : 0;
  }
  return f;
}

// The two kinds must not be null; the other outputs may be. All are zeroed first, so they are
// defined even when 0 is returned.
int GetWindowsVersion(int* kind9x, int* kindnt, int* architecture, WORD* major, WORD* minor, WORD* service_pack) {
  *kind9x = 0;
  *kindnt = 0;
  if (architecture) *architecture = 0;
  if (major) *major = 0;
  if (minor) *minor = 0;
  if (service_pack) *service_pack = 0;
  const OsVersionFacts facts = ReadOsVersionFacts(false, false);
  if (!facts.HaveVersion) return 0;
  const OsVersionInfo info = ClassifyWindowsVersion(facts);
  *kind9x = info.Kind9x;
  *kindnt = info.KindNt;
  if (architecture) *architecture = info.Architecture;
  if (major) *major = info.Major;
  if (minor) *minor = info.Minor;
  if (service_pack) *service_pack = info.ServicePackMajor;
  return 1;
}

int IsServerWindows() {
  // -1 means not yet asked. The answer cannot change while the process runs, so later calls return
  // it directly.
  static int cached = -1;
  if (cached >= 0) return cached;
  int answer = 0;
  OSVERSIONINFOEX ex{};
  ex.dwOSVersionInfoSize = sizeof(ex);
  if (GetVersionEx(reinterpret_cast<OSVERSIONINFO*>(&ex))) {
    // Product types 2 and 3 are both servers. A 9x system keeps the answer 0.
    if (ex.dwPlatformId == VER_PLATFORM_WIN32_NT) answer = (ex.wProductType == 2 || ex.wProductType == 3) ? 1 : 0;
  } else {
    ex.dwOSVersionInfoSize = sizeof(OSVERSIONINFO);
    if (GetVersionEx(reinterpret_cast<OSVERSIONINFO*>(&ex)) && ex.dwPlatformId == VER_PLATFORM_WIN32_NT)
      answer = lstrcmpi(ReadRegistryProductType().c_str(), TEXT("ServerNt")) == 0 ? 1 : 0;
  }
  cached = answer;
  return answer;
}

TCHAR GetWindowsVersionText(TCHAR* text, int verbose) {
  const tstring t = DescribeWindowsVersion(ReadOsVersionFacts(true, verbose != 0), verbose != 0);
  // The caller's buffer must hold 512 characters for verbose text and 260 otherwise; longer
  // descriptions are bounded to that.
  TStrCopyBounded(text, verbose ? 512 : 260, t.c_str());
  return text[0];
}

int ShowWindowsVersion(int verbose) {
  TCHAR text[512];
  GetWindowsVersionText(text, verbose);
  MessageBox(nullptr, text, TEXT("GetVersionEx"), MB_OK | MB_ICONINFORMATION);
  return 1;
}

namespace {

struct LocaleEntry {
  WORD id;
  tstring language, country;
};

std::vector<LocaleEntry>* g_locales = nullptr;
// EnumSystemLocales passes no context to its callback, so the table being filled is reached
// through this pointer, which is set only during the enumeration.
std::vector<LocaleEntry>* g_collecting = nullptr;

// The locale arrives as hexadecimal text. One whose names cannot be read is skipped, and returning
// TRUE goes on with the next.
BOOL CALLBACK CollectLocale(LPTSTR text) {
  const LCID lcid = static_cast<LCID>(_tcstoul(text, nullptr, 16));
  TCHAR language[80], country[80];
  if (GetLocaleInfo(lcid, LOCALE_SENGLANGUAGE, language, 80) && GetLocaleInfo(lcid, LOCALE_SENGCOUNTRY, country, 80)) {
    // An exception must not travel through the system's enumeration code, so running out of memory
    // ends the enumeration with what was collected so far.
    try {
      g_collecting->push_back({LANGIDFROMLCID(lcid), language, country});
    } catch (...) {
      return FALSE;
    }
  }
  return TRUE;
}

const std::vector<LocaleEntry>& Locales() {
  if (g_locales) return *g_locales;
  static std::vector<LocaleEntry> table;
  g_collecting = &table;
  EnumSystemLocales(CollectLocale, LCID_INSTALLED);
  g_collecting = nullptr;
  // Brings the entries of one language next to each other, which the pass below relies on to see
  // them as one run.
  std::sort(table.begin(), table.end(), [](const LocaleEntry& a, const LocaleEntry& b) {
    const int c = lstrcmpi(a.language.c_str(), b.language.c_str());
    return c != 0 ? c < 0 : lstrcmpi(a.country.c_str(), b.country.c_str()) < 0;
  });
  // A language spoken in one country only (all its entries name the same country) goes without it.
  for (std::size_t i = 0; i < table.size();) {
    // Entries i to j - 1 share a language. A run naming both Germany and Austria keeps its
    // countries; one naming only Iceland loses them, so the name is later given without brackets.
    std::size_t j = i + 1;
    bool same_country = true;
    while (j < table.size() && lstrcmpi(table[j].language.c_str(), table[i].language.c_str()) == 0) {
      if (lstrcmpi(table[j].country.c_str(), table[i].country.c_str()) != 0) same_country = false;
      ++j;
    }
    if (same_country)
      for (std::size_t k = i; k < j; ++k) table[k].country.clear();
    i = j;
  }
  // Published only after sorting and clearing, since a set pointer makes later calls skip the
  // whole build.
  g_locales = &table;
  return table;
}

}  // namespace

TCHAR GetLanguageName(WORD language_id, int with_country, TCHAR* text, int size) {
  // Without a usable buffer nothing is written, not even a terminator.
  if (text == nullptr || size <= 0) return 0;
  text[0] = 0;
  if (with_country) {
    for (const LocaleEntry& e : Locales()) {
      if (e.id != language_id) continue;
      tstring name = e.language;
      if (!e.country.empty()) name += TEXT(" (") + e.country + TEXT(")");
      TStrCopyBounded(text, size, name.c_str());
      break;
    }
  }
  // The plain name steps in when it is longer than what the text holds, which covers a request
  // without country and an id missing from the table. A cut name at least as long as the plain one
  // stays.
  TCHAR plain[256];
  if (GetLocaleInfo(MAKELCID(language_id, SORT_DEFAULT), LOCALE_SENGLANGUAGE, plain, 256) &&
      lstrlen(text) < lstrlen(plain))
    TStrCopyBounded(text, size, plain);
  return text[0];
}
