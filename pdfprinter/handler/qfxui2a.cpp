// The handler library qfxui2a: its start-up and shut-down in the process that loads it, and the
// exports by which the dispatcher drives one handler object per printer. Every export is looked up
// by name and treated as optional by its callers; no exception leaves one.
#include <windows.h>
#include <prsht.h>
#include <winspool.h>

#include <cstring>
#include <new>

#include "codec/codec.h"
#include "base/handle.h"
#include "common/atm.h"
#include "common/devmode_store.h"
#include "common/dispatcherclient.h"
#include "common/dispatchrequest.h"
#include "common/globals.h"
#include "common/msgbox.h"
#include "common/packagehelp.h"
#include "common/registry.h"
#include "common/report_box.h"
#include "common/strconv.h"
#include "common/workerthread.h"
#include "handler/mail/email_settings_dlg.h"
#include "handler/pdf_propsheet.h"
#include "handler/settings_export.h"

namespace {

// Opened (and created) at start-up; the settings export leaves this key out.
CRegistryKey* g_suppress_key = nullptr;
// Whether Adobe Type Manager runs, for the fonts of the job files; from start to end of the module.
CAtmClient* g_atm = nullptr;
// What the libraries report from any entry of this module (conversion window, automatic output,
// publishing) is shown in the package's message boxes; questions are asked in them.
MsgBoxReportSink* g_reports = nullptr;
QfErrorSink* g_previous_sink = nullptr;
QfQuestions* g_previous_questions = nullptr;

CPdfPropSheet* Sheet(HandlerHandle handle) { return reinterpret_cast<CPdfPropSheet*>(handle); }

// Start-up: the common library for this module (which loads the resource library and checks its
// version; a failure refuses the load; message boxes take AppTitle from it), the Suppress key, the
// ATM client. The codec list registers the job file's three stream codecs when the module starts.
BOOL InitInstance(HINSTANCE instance) {
  if (!InitCommonLibrary(instance)) return FALSE;
  g_reports = new (std::nothrow) MsgBoxReportSink;
  if (g_reports) {
    g_previous_sink = SetQfErrorSink(g_reports);
    g_previous_questions = SetQfQuestions(g_reports);
  }
  g_suppress_key = new (std::nothrow) CRegistryKey;
  if (g_suppress_key) g_suppress_key->Create(HKEY_CURRENT_USER, QF_PRODUCT_KEY TEXT("\\Suppress"));
  if (CodecList.GetCount() < 3) return FALSE;
  g_atm = new (std::nothrow) CAtmClient;
  return TRUE;
}

void ExitInstance() {
  delete g_atm;
  g_atm = nullptr;
  delete g_suppress_key;
  g_suppress_key = nullptr;
  if (g_reports) {
    SetQfErrorSink(g_previous_sink);
    SetQfQuestions(g_previous_questions);
  }
  delete g_reports;
  g_reports = nullptr;
  FreeResourceDll();
}

}  // namespace

extern "C" {

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) return InitInstance(instance);
  if (reason == DLL_PROCESS_DETACH) ExitInstance();
  return TRUE;
}

HandlerHandle WINAPI CreateHandlerA(const char* printer, HandlerCallbackProc callback, int mode, int, int* pages) {
  if (pages) *pages = 0;
  // The one notify callback of the process, which learns that a test window has closed: every
  // CreateHandlerA replaces it.
  CQfsPropertySheet::SetNotifyCallback(callback);
  return reinterpret_cast<HandlerHandle>(new (std::nothrow) CPdfPropSheet(printer, mode));
}

// The printer interface library's entry: the handler whose tabs go into the printer's property
// sheets. The sheet object has added its tabs for the mode when it was made; with a page array
// they are handed out as wide page records without a window of its own, and they work in the
// printer's sheet while the handler lives (until DeleteHandler). The records lie 48 bytes apart.
HandlerHandle WINAPI CreateHandlerW(const wchar_t* printer, int, int mode, PROPSHEETPAGEW_V2* pages, int* count) {
  if (count) *count = 0;
  char name[MAX_PATH] = {};
  if (printer) WideToAnsi(name, MAX_PATH, printer, CP_ACP);
  CPdfPropSheet* sheet = new (std::nothrow) CPdfPropSheet(name, mode);
  if (!sheet) {
    MsgBoxInternalError("could not create CPdfPropSheet");
    return 0;
  }
  if (pages && count) *count = sheet->GetPropSheetPagesW(pages);
  return reinterpret_cast<HandlerHandle>(sheet);
}

void WINAPI DeleteHandler(HandlerHandle handle) { delete Sheet(handle); }

int WINAPI IsHandlerActive(HandlerHandle handle) { return handle ? Sheet(handle)->IsActive() : 0; }

int WINAPI OnStartDocA(HandlerHandle handle, QfJob*, int*, int*) {
  if (handle) Sheet(handle)->StopConversion(1);
  return 1;
}

void WINAPI OnEndDocA(HandlerHandle handle, QfJob* job, int* result, int* release) {
  if (!handle || !job || !result || !release) return;
  Sheet(handle)->OnEndDoc(job, result, release);
}

int WINAPI PendingThreads(int wait) { return PendingThreadCount(wait); }

// The help windows this library opened are closed before it is freed.
void WINAPI PreUnload() { ClosePackageHelp(); }

int WINAPI PublishSettings() {
  try {
    return PublishSettingsToDriverFolders(kDriverKindAll);
  } catch (...) {
    return 0;  // out of memory while writing: not written
  }
}

// An existing job file queued as if the printer had printed it: a start and an end of job to the
// session's dispatcher, with the printer's effective settings. The file is handed over as a
// temporary one: the handler library deletes it once it no longer needs it.
int WINAPI QueueFileA(const char* printer, DWORD job_id, const char* document, const char* job_file, DWORD, DWORD) {
  if (!printer || !job_file) return 0;
  CDispatcher client(CommonGlobals.Names.DispWndClass, CommonGlobals.DispatcherPipeBase);
  HANDLE printer_handle = nullptr;
  if (!OpenPrinterA(const_cast<char*>(printer), &printer_handle, nullptr)) printer_handle = nullptr;
  const base::Printer owned_printer(printer_handle);
  DriverDevMode settings{};
  BuildJobDevMode(printer_handle, nullptr, printer, nullptr, 0, &settings);
  int sent = 0;
  CStartDoc* record = new (std::nothrow) CStartDoc;
  if (!record) {
    MsgBoxInternalError("could not create a CPdfStartDoc2A object");
  } else {
    record->SetJobId(job_id);
    record->SetOrigin(kRequestOriginQueuedFile);
    record->SetShowDialog(settings.priv.ShowDlg);
    record->SetPdfAction(settings.priv.PdfAction);
    record->SetString1(document ? document : "");
    record->SetString2(printer);
    record->SetString3(CommonGlobals.HandlerFile);
    char exec[sizeof settings.priv.Exec + 1] = {};
    std::memcpy(exec, settings.priv.Exec, sizeof settings.priv.Exec);
    record->SetString4(exec);
    sent = client.SendStartDoc(record, 0) && client.EndDoc(job_file) ? 1 : 0;
    delete record;
  }
  return sent;
}

// The printer's settings as a modal dialog over the parent window: its settings tabs with OK and
// Cancel. A dialog that policies leave without any tab is not shown and counts as cancelled.
int WINAPI HandlerPropertiesA(HWND parent, const char* printer) {
  CPdfPropSheet* sheet = new (std::nothrow) CPdfPropSheet(printer, kSheetSettings, parent);
  if (!sheet) {
    MsgBoxInternalError("could not create CPdfPropSheet");
    return IDCANCEL;
  }
  const INT_PTR result = sheet->GetPageCount() > 0 ? sheet->DoModal() : IDCANCEL;
  delete sheet;
  return static_cast<int>(result);
}

// The printer's e-mail settings in their dialog over the parent window; saved when it is
// confirmed. The conversion window itself is never shown.
void WINAPI EmailSettingsA(HWND parent, const char* printer) {
  CPdfPropSheet* sheet = new (std::nothrow) CPdfPropSheet(printer, kSheetWindow, parent);
  if (!sheet) {
    MsgBoxInternalError("could not create CPdfPropSheet");
    return;
  }
  CSettingsTab& tab = sheet->SettingsPage();
  if (tab.RunEmailSettings(parent)) tab.SaveEmailSettings();
  delete sheet;
}

void WINAPI EmailSettingsW(HWND parent, const wchar_t* printer) {
  char name[MAX_PATH] = {};
  if (printer) WideToAnsi(name, MAX_PATH, printer, CP_ACP);
  EmailSettingsA(parent, name);
}

}  // extern "C"
