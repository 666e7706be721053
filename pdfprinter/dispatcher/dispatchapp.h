// The dispatcher program of a logon session: it starts once per session, takes the start, end
// and abort of every print job of the PDF printer over its hidden window (WM_COPYDATA) or its
// named pipe, keeps the jobs and hands each finished job to the handler library named in its
// start. All job and handler state lives on the window's thread; the pipe's threads reach it only
// through the window's messages (and clear the auto-exit flag or run the installation check).
#pragma once

#include <windows.h>

#include <cstdint>
#include <list>
#include <string>
#include <vector>

#include "base/handle.h"
#include "common/sharedmemory.h"
#include "common/wtsapi.h"
#include "dispatcher/commandline.h"
#include "dispatcher/handler.h"
#include "dispatcher/housekeeping.h"
#include "dispatcher/job.h"
#include "dispatcher/jobjournal.h"

class CPipeServerDispatch;
class CPublishSettingsWatcher;
class CFolderWatcher;

// Timers of the dispatcher window: 0 hands pending ends over, 1 reaps released handlers and
// tests auto-exit.
enum : UINT_PTR { kTimerPending = 0, kTimerReap = 1 };
inline constexpr UINT kReapMs = 5000;
// A handler that could not take an end now is offered it again after this pause (not in a loop).
inline constexpr UINT kPendingRetryMs = 200;

class CDispatchApp {
 public:
  CDispatchApp();
  ~CDispatchApp();
  CDispatchApp(const CDispatchApp&) = delete;
  CDispatchApp& operator=(const CDispatchApp&) = delete;

  // The program: 1 when the message loop is to run.
  int InitInstance(const std::vector<std::string>& arguments);
  int Run();
  int ExitInstance();
  void Shutdown();
  int CheckAutoExit(const char* caller);

  // Files that a running dispatcher did not take because it was ending stay in info's files, for
  // this process to handle once it has become the dispatcher.
  int ProcessCommandLine(CDispatchCommandLineInfo& info);
  // The session's information serves only a process that becomes the resident dispatcher; a run-once
  // start may give none.
  int StartDispatcher(const CDispatchCommandLineInfo& info, CWtsApi* session);
  // The installation check of pipe request 205 and of a changed printer list.
  int RunMinimalHouseKeeping();
  // The watch on the published settings file's folder: a file this user has not taken runs the
  // installation check, which imports it.
  static void OnSettingsFolderChange(void* app);
  // The files that the dispatcher did not take because it was ending (or went meanwhile).
  std::vector<std::string> PrintFilesToDispatcher(const std::vector<std::string>& files, HWND window, HANDLE pipe,
                                                  const std::string& printer, int show_dialog);
  int CreateMainWindow(CWtsApi* session, int pipe);
  // The work of the dispatcher's service, on the calling thread: its window and its pipe. 1 when
  // both run.
  int StartServiceWork();
  // Files named on the command line, then job files left from an earlier run (in their order).
  int QueueFilesForHandler(const std::vector<std::string>& files, HWND window, const std::string& printer, int show_dialog,
                           const std::vector<LeftOverJob>& left_over = {});

  // The Compatibility and Silent settings afresh, before each request.
  void ReloadSettings();
  // Requests of the window (and of the pipe, through the window).
  LRESULT DispatchCopyData(DWORD code, const BYTE* data, DWORD length);
  int OnStartDoc(CJob* job);
  int OnEndDoc(CJob* job, int from_timer);
  int OnAbortDoc(CJob* job);
  void ProcessPendingJobs();
  int OnIdle(int count);
  void OnTimer(UINT_PTR id);

  // Handlers.
  CHandler* GetHandlerForJob(CJob* job, int fresh);
  int HandlerStartDoc(CJob* job, int fresh);
  int HandlerEndDoc(CJob* job, int from_timer);
  int HandlerAbortDoc(CJob* job);
  void ReleaseHandler(CHandler* handler);
  int ReapHandlers();
  CHandler* FindHandler(HandlerHandle handle);
  void OnDeleteHandlerMessage(HandlerHandle handle);
  int IsAnyHandlerActive();
  int CallDispatcherStartup(int global_house, int local_house, int resident);

  HWND GetMainWindowHandle() const { return main_window_; }
  void SetMainWindowHandle(HWND window) { main_window_ = window; }
  int GetAutoExit() const { return autoexit_; }
  void SetAutoExit(int on) { InterlockedExchange(&autoexit_, on ? 1 : 0); }
  const std::list<CHandler*>& Handlers() const { return handlers_; }
  const std::list<CJob*>& OpenJobs() const { return open_jobs_; }
  const std::list<CJob*>& PendingJobs() const { return pending_jobs_; }
  const std::vector<std::uint32_t>& OpenIds() const { return open_ids_; }
  const TCHAR* GetPipeName() const { return pipe_name_; }
  int IsShutDown() const { return shutdown_guard_ > 0; }
  // 1 once the dispatcher has decided to end: starts are answered kDispStartEnding from then on.
  int IsEnding() const { return ending_; }
  // Called once the dispatcher has decided to end by itself, before it closes anything: a test
  // sends its requests there to meet the end half-way.
  void SetEndingHookForTests(void (*hook)(void* context), void* context) {
    ending_hook_ = hook;
    ending_hook_context_ = context;
  }

 private:
  void ArmReapTimer();
  // Work that keeps the dispatcher: an active handler, an open job or an end still to hand over.
  int IsBusy();
  // Requests that other threads have sent to this thread's window are answered now.
  static void AnswerSentRequests();
  int TakeDispatcherMutex();
  // What the session's last dispatcher left when it ended with jobs in hand: the job its handler
  // had is reported as failed, the ends that waited are queued again. Only for the process that
  // has become the session's dispatcher.
  void TakeUpLeftJobs(DWORD session);
  // A job's end joins the queue (and the note of jobs in hand).
  void QueueEnd(CJob* job);
  // "kill": 1 once the session's dispatcher has ended (by itself, or ended here as a last resort).
  int EndRunningDispatcher();
  void StartKillWatch();
  static DWORD WINAPI KillWatch(void* event);
  void RemoveOpenId(std::uint32_t id);
  void ClearHandlerFromJobs(CHandler* handler);
  void DeleteHandlerObject(CHandler* handler);
  LRESULT StartRequest(const BYTE* data, DWORD length);
  LRESULT EndRequest(const BYTE* data, DWORD length);
  LRESULT AbortRequest(const BYTE* data, DWORD length);
  CJob* TakeOpenJob(std::uint32_t id);
  void LeaveSharedCount();
  void StartPipeServer();
  void StopPipeServer();

  std::list<CHandler*> handlers_;
  std::list<CJob*> open_jobs_;
  std::list<CJob*> pending_jobs_;
  CJobJournal journal_;
  volatile LONG autoexit_ = 0;
  std::vector<std::uint32_t> open_ids_;
  std::string source_;
  CPipeServerDispatch* pipe_server_ = nullptr;
  CPublishSettingsWatcher* settings_watcher_ = nullptr;
  // The published settings file's folder: a changed file is taken over by the installation check.
  CFolderWatcher* settings_file_watcher_ = nullptr;
  CSharedCounter shared_count_;
  int count_joined_ = 0;
  base::Handle global_house_;
  base::Handle local_house_;
  base::Handle local_dispatcher_;
  base::Handle kill_event_;
  base::Handle last_exit_event_;
  int dispatcher_mutex_held_ = 0;
  int shutdown_guard_ = 0;
  int ending_ = 0;
  void (*ending_hook_)(void*) = nullptr;
  void* ending_hook_context_ = nullptr;
  int retry_armed_ = 0;
  volatile HWND main_window_ = nullptr;
  CWtsApi* session_ = nullptr;
  int com_initialised_ = 0;
  int command_line_silent_ = 0;
  TCHAR pipe_name_[256] = {};
  // The re-install from a print server that the version check prepared; run at the end.
  std::string reinstall_command_;
};

// The process's application object (set by its constructor).
CDispatchApp* TheDispatchApp();
// The callback handed to every handler library.
INT_PTR WINAPI HandlerCallback(DWORD code, INT_PTR value);
// The registered messages of the dispatcher window.
UINT DeleteHandlerMessage();
UINT NoShutdownMessage();
