// The client of the dispatcher: it finds the dispatcher of the caller's logon session by its
// hidden window or its named pipe, starts it when asked, and sends the requests of
// dispatchrequest.h over whichever channel it found. One client per sender.
#pragma once

#include <windows.h>

#include "base/handle.h"
#include "common/devmode.h"
#include "common/dispatchrequest.h"

// Where the client stands in terminal services: present or not, and the session's number.
struct DispatcherSession {
  int terminal_services = 0;
  DWORD session_id = 0xFFFFFFFF;  // -1 without terminal services
};
// The session the client names its pipe after; terminal services count as absent until a source
// is set (the terminal-services binding sets one; tests set their own).
using DispatcherSessionSource = DispatcherSession (*)();
void SetDispatcherSessionSource(DispatcherSessionSource source);
DispatcherSession GetDispatcherSession();

// The folder that job files named by the dispatcher must lie in; a reply outside it is refused.
// Empty (the default): every such reply is refused.
void SetDispatcherJobsFolder(const TCHAR* folder);
// 1 when the path names a file inside the folder (after both are made full paths).
int IsPathInsideFolder(const TCHAR* path, const TCHAR* folder);
// 1 when a job file that the dispatcher names is taken: a file inside the jobs folder, or a new
// temporary job file directly in the temporary folder as the dispatcher makes them. Whoever
// answers on the pipe does not choose where the job is written.
int IsTakenJobFilePath(const TCHAR* path);

// The pipe's name for a session: base + "_%08X".
void MakeDispatcherPipeName(const TCHAR* base, DWORD session_id, TCHAR* out /* 256 */);

int FindDispatcherEx(const TCHAR* window_class, const TCHAR* pipe_base, DWORD timeout, HWND* window, HANDLE* pipe);
int FindDispatcher(DWORD timeout, HWND* window, HANDLE* pipe);
HWND FindWindowWait(const TCHAR* window_class, DWORD timeout);
HWND FindDispatcherWindow(DWORD timeout);
// Waits, answering the thread's own messages, until the window is gone or the time is up.
void WaitForWindowGone(HWND window, DWORD timeout);
int IsDispatcherRunning(DWORD timeout);
int TriggerDispatcherTimer();

// 0 sent, 6 no dispatcher (message 10066), 7 the pipe transaction failed.
enum { kDispSent = 0, kDispNone = 6, kDispPipeFailure = 7 };
int SendDispatcherRequest(DWORD code, const void* data, DWORD length, DWORD* reply, HWND window, HANDLE pipe);
int TransactPipe(HANDLE pipe, DWORD code, const void* data, DWORD length, void* reply, DWORD reply_size);
int TransactPipeDword(HANDLE pipe, DWORD code, const void* data, DWORD length, DWORD* reply);

// Command lines: the program's path (in the printer-driver folder unless it is a full path),
// quoted when arguments follow. 1, or 0 when the line would not fit in 260 characters.
int BuildProgramCommandLine(const TCHAR* program, const TCHAR* arguments, TCHAR* out /* MAX_PATH */);
int BuildDispatcherCommandLine(const TCHAR* arguments, TCHAR* out);
int StartProgram(const TCHAR* program, const TCHAR* arguments, TCHAR* out);
int StartDispatcher(const TCHAR* arguments, TCHAR* out);

class CDispatcher {
 public:
  CDispatcher(const TCHAR* window_class, const TCHAR* pipe_base);
  CDispatcher(const TCHAR* program, const TCHAR* window_class, const TCHAR* pipe_base);
  ~CDispatcher();
  CDispatcher(const CDispatcher&) = delete;
  CDispatcher& operator=(const CDispatcher&) = delete;

  int Connect(int start_when_missing, DWORD timeout);
  int Start(const TCHAR* source);
  int StartPersistent(const TCHAR* source);
  int RunOnce(const TCHAR* source);
  DWORD StartDoc(HANDLE printer, const TCHAR* user_sid, const TCHAR* printer_name, const DEVMODE* application,
                 DWORD application_size, DWORD preset_job_id, const TCHAR* document_name);
  // 1 when a dispatcher took the document. One that answers "ending" (or goes while the start is
  // on its way) hands it on: the start goes to the next dispatcher, started when allowed.
  int SendStartDoc(CStartDoc* record, int start_when_missing);
  int EndDoc(const TCHAR* job_file);
  void AbortDoc();
  void ClosePipe();
  // Forgets the dispatcher found: the next request looks for one again.
  void Disconnect();
  // A fresh job file named by the dispatcher (inside the jobs folder), else a local temporary one.
  TCHAR GetJobFileName(TCHAR* buffer, int size);
  // The same for a document of the printer: its jobs folder (made when missing) is the folder the
  // dispatcher's answer must lie in.
  TCHAR GetPrinterJobFileName(const TCHAR* printer_name, TCHAR* buffer, int size);
  TCHAR GetUserSid(TCHAR* buffer, int size);

  HWND GetWindow() const { return window_; }
  HANDLE GetPipe() const { return pipe_.get(); }
  DWORD GetJobId() const { return job_id_; }

 private:
  int StartWith(const TCHAR* source, DWORD request, const TCHAR* autoexit);
  TCHAR TransactText(DWORD code, TCHAR* buffer, int size);

  int explicit_program_ = 0;
  TCHAR* program_ = nullptr;
  TCHAR* window_class_ = nullptr;
  TCHAR* pipe_base_ = nullptr;
  HWND window_ = nullptr;
  base::File pipe_;
  DWORD job_id_ = 0;
};
