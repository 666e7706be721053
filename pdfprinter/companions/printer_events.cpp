/*
 * Does the registry and printer-data work of a printer's installation and of a user's new
 * connection, and gives fixed answers to the spooler's other calls. DrvPrinterEvent is the way in:
 * on installation it stores the printer's data first and then writes the machine's log-on entries,
 * while a connection leads only to entries for the current user. WriteLogonEntries uses
 * RemoveOwnRunValues to clear the users' hives before the machine's entry is written. The file and
 * class names come from CommonGlobals, which must be filled before an event arrives.
 */
#include "companions/printer_events.h"

#include <tchar.h>
#include <winddiui.h>

#include <cwchar>

#include "base/handle.h"
#include "common/dispatcherclient.h"
#include "common/globals.h"
#include "common/identity.h"
#include "common/installation.h"
#include "common/registry.h"

namespace {

const wchar_t kRunKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";

// The dispatcher starts at log-on from the root's Run key, and at once there is one place to
// send documents to. Root HKLM clears every user's own entries first, so that the machine's is
// the only one.
BOOL WriteLogonEntries(HKEY root, bool may_show) {
  CQfInstallation::WriteAppPaths();
  if (root == HKEY_LOCAL_MACHINE) {
    CUserHives hives(1);
    for (int i = 0;; ++i) {
      const wchar_t* user = hives.EnumSubKey(i);
      if (!user) break;
      CRegistryKey profile;
      if (profile.Open(KEY_READ, HKEY_USERS, user)) RemoveOwnRunValues(profile.GetKey());
    }
  } else if (CQfInstallation::FindRunEntry(HKEY_LOCAL_MACHINE, CommonGlobals.DispatcherFile, nullptr, 0, nullptr,
                                           0)) {
    return TRUE;
  }
  CQfInstallation::WriteRunEntry(root, 0);
  // With a dispatcher already there, the entry just written is enough. Otherwise a second call
  // follows, and its result alone decides the answer.
  if (FindWindow(CommonGlobals.Names.DispWndClass, nullptr) || IsDispatcherRunning(0)) return TRUE;
  return CQfInstallation::WriteRunEntry(root, may_show ? 1 : 0) ? TRUE : FALSE;
}

}  // namespace

const wchar_t* LocalPrinterName(const wchar_t* name) {
  // The result points into the given name and lives only as long as it. Null and names without a
  // printer part come back unchanged.
  if (!name || name[0] != L'\\' || name[1] != L'\\') return name;
  const wchar_t* slash = std::wcschr(name + 2, L'\\');
  return slash ? slash + 1 : name;
}

int WriteInstallationPrinterData(const wchar_t* printer_name) {
  HANDLE printer = nullptr;
  PRINTER_DEFAULTSW defaults = {nullptr, nullptr, PRINTER_ACCESS_ADMINISTER};
  if (!printer_name || !OpenPrinterW(const_cast<wchar_t*>(LocalPrinterName(printer_name)), &printer, &defaults))
    return 0;
  const base::Printer owned_printer(printer);
  wchar_t library_name[] = L"SPLUserModePrinterDriver";
  wchar_t paper_name[] = L"DefaultPaperSize";
  // The text is stored with its terminating zero.
  const DWORD library_bytes = static_cast<DWORD>((std::wcslen(CommonGlobals.SpoolerSideFile) + 1) * sizeof(wchar_t));
  // A default paper of zero or less is stored as 1.
  const DWORD paper = CommonGlobals.DefaultPaper > 0 ? static_cast<DWORD>(CommonGlobals.DefaultPaper) : 1;
  const bool library = SetPrinterDataW(printer, library_name, REG_SZ,
                                       reinterpret_cast<BYTE*>(const_cast<wchar_t*>(CommonGlobals.SpoolerSideFile)),
                                       library_bytes) == ERROR_SUCCESS;
  const bool paper_written =
      SetPrinterDataW(printer, paper_name, REG_DWORD, reinterpret_cast<BYTE*>(const_cast<DWORD*>(&paper)),
                      sizeof paper) == ERROR_SUCCESS;
  return library && paper_written ? 1 : 0;
}

// A value is deleted only if its whole text equals one of the two command lines, ignoring case.
// The passes end when one finds nothing to delete.
int RemoveOwnRunValues(HKEY root) {
  wchar_t machine[MAX_PATH] = {}, user[MAX_PATH] = {};
  if (!BuildDispatcherCommandLine(L"/source=HKLM", machine) || !BuildDispatcherCommandLine(L"/source=HKCU", user))
    return 0;
  CRegistryKey run;
  // Reading is needed for the walk and KEY_SET_VALUE for the deletions.
  if (!run.Open(KEY_READ | KEY_SET_VALUE, root, kRunKey)) return 0;
  int deleted = 0;
  for (bool again = true; again;) {
    again = false;
    const wchar_t* text = nullptr;
    for (const wchar_t* name = run.FirstStringValue(&text); name; name = run.NextStringValue(&text)) {
      if (!text || (_wcsicmp(text, machine) != 0 && _wcsicmp(text, user) != 0)) continue;
      // The walk restarts after each deletion: the value indices move.
      wchar_t copy[MAX_PATH];
      lstrcpynW(copy, name, MAX_PATH);
      // Giving up here keeps the loop finite: a restart would meet the same undeletable value
      // again.
      if (!run.DeleteValue(copy)) return deleted;
      ++deleted;
      again = true;
      break;
    }
  }
  return deleted;
}

extern "C" BOOL WINAPI DrvDriverEvent(DWORD, DWORD, LPBYTE, LPARAM) { return TRUE; }

extern "C" BOOL WINAPI DrvPrinterEvent(LPWSTR printer_name, INT event, DWORD flags, LPARAM) {
  // The failure message is shown only where the spooler allows a window and a user can see it.
  const bool may_show = !(flags & PRINTER_EVENT_FLAG_NO_UI) && ProcessHasUser();
  switch (event) {
    case PRINTER_EVENT_ADD_CONNECTION:
      return WriteLogonEntries(HKEY_CURRENT_USER, may_show);
    case PRINTER_EVENT_INITIALIZE:
      WriteInstallationPrinterData(printer_name);
      return WriteLogonEntries(HKEY_LOCAL_MACHINE, may_show);
    default:
      return TRUE;
  }
}

extern "C" BOOL WINAPI DrvUpgradePrinter(DWORD, LPBYTE) { return TRUE; }

extern "C" BOOL WINAPI DevQueryPrintEx(void*) { return FALSE; }

extern "C" BOOL WINAPI QfPrinterProperties(HWND, HANDLE) { return TRUE; }
