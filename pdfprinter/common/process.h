// Starting programs and waiting for them or for kernel objects while the user interface stays
// alive, the thread's message pump, privileges, registry trees, environment texts, pipes and
// access lists for kernel objects. Failures are reported through the package's message boxes.
#pragma once

#include <windows.h>

// Time-outs in milliseconds; kInfinite waits without end.
constexpr DWORD kInfinite = 0xFFFFFFFF;

int RunProcess(const TCHAR* command_line, int show, int tries, DWORD timeout, const TCHAR* class_name,
               const TCHAR* title, const TCHAR* status, const TCHAR* button_text);
int MyCreateProcess(const TCHAR* command_line, int show, int tries, int wait, DWORD timeout, int quiet);
int WaitForMultipleObjectsWithProgress(const HANDLE* handles, int count, int wait_all, DWORD timeout,
                                       const TCHAR* class_name, const TCHAR* title, const TCHAR* status,
                                       const TCHAR* button_text);
int PumpMessages(HWND window, UINT first, UINT last);
// Print-job waits: they return once the job has printed or is gone (NT family) or the printer
// holds no job (Windows 9x), or when the spooler cannot say; the thread's messages are pumped.
void WaitForPrintJob(const TCHAR* printer, DWORD job);
void WaitForPrinterIdle(const TCHAR* printer, DWORD flag);
void WaitForJobDone(const TCHAR* printer, DWORD job);

int EnablePrivilege(const TCHAR* name, int on);
void* CheckedMalloc(size_t size, int zero);
void SafeFree(void* block);

int DeleteRegistryTree(HKEY parent, const TCHAR* name);
int MyDeleteKeyW(HKEY parent, const wchar_t* name);
TCHAR* MyExpandEnvironmentStrings(const TCHAR* text);  // free()
TCHAR* ExpandInPlace(TCHAR* buffer, int size);
TCHAR* GetModuleDirectory(TCHAR* buffer /* MAX_PATH */);
const TCHAR* StripNtPathPrefix(const TCHAR* path);

int PipeExists(const TCHAR* name);
HANDLE OpenPipe(const TCHAR* name, DWORD timeout);
// Exactly n bytes (free()), or null. Callers bound n by the largest record they accept.
void* ReadFromPipe(HANDLE pipe, DWORD n);
int WriteToPipe(HANDLE pipe, const void* data, DWORD n, DWORD chunk);
int WriteWholeFile(const TCHAR* path, const void* data, DWORD n);

// Security attributes for kernel objects that the system, administrators and the session's user
// may use, also from other processes of that user (the spooler-side clients among them).
// Without administrators (0), only the system and the user: the form of the dispatcher's pipe.
class CNullDacl {
 public:
  explicit CNullDacl(int with_administrators = 1);
  ~CNullDacl();
  CNullDacl(const CNullDacl&) = delete;
  CNullDacl& operator=(const CNullDacl&) = delete;
  SECURITY_ATTRIBUTES* Get() { return valid_ ? &attributes_ : nullptr; }
  PACL GetAcl() const { return acl_; }

 private:
  int valid_ = 0;
  SECURITY_ATTRIBUTES attributes_{};
  SECURITY_DESCRIPTOR descriptor_{};
  PACL acl_ = nullptr;
  PSID user_ = nullptr;
  PSID system_ = nullptr;
  PSID admins_ = nullptr;
};

// System paths, names, printers and ports, the clipboard's text and dialog resources.
int RebootWindows();
int UnloadLibraryCompletely(const TCHAR* name);
void HideOwnConsole();
TCHAR* GetSystemPath();  // free(); ends with ";"
TCHAR GetDevicePath(TCHAR* buffer /* MAX_PATH */);
int GetUserEnvironmentString(const TCHAR* name, TCHAR* buffer /* 256 bytes */);
TCHAR GetComputerName(TCHAR* buffer /* 65 */);
TCHAR GetUserName(TCHAR* buffer /* 257 */);
TCHAR GetDefaultPrinterName(TCHAR* buffer /* MAX_PATH */, int name_only);
int PrinterExists(const TCHAR* name);
// "3" or "2": the newest version of the package's driver installed for Windows NT x86 ("3" when none).
const TCHAR* GetInstalledDriverVersion();
// The version folder of the driver directory this program runs from, else the installed version.
const TCHAR* GetDriverDirectoryVersion();
void GetDriverVersions(TCHAR* installed, TCHAR* directory);  // buffers of 4 characters or null
// 1 when the shell accepted to open the file; the owner is disabled meanwhile.
int OpenDocument(const TCHAR* file, HWND owner);
int PortExists(const TCHAR* name);
int CopyTextToClipboard(const TCHAR* text);
int HasDialogResource(HMODULE module, UINT id);
int GetDialogSize(HMODULE module, UINT id, HWND window, SIZE* size);
void SetWindowIcons(HWND window, HMODULE module, UINT id);
