#include "dispatcher/dispatchapp.h"

#include <objbase.h>
#include <shellapi.h>
#include <tchar.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <utility>

#include "base/byte_cursor.h"
#include "common/dispatcherclient.h"
#include "common/dispatchrequest.h"
#include "common/file.h"
#include "common/globals.h"
#include "common/identity.h"
#include "common/msgbox.h"
#include "common/objectnames.h"
#include "common/packagefind.h"
#include "common/packagefolders.h"
#include "common/packageprinters.h"
#include "common/process.h"
#include "common/reports.h"
#include "common/system_names.h"
#include "common/registry.h"
#include "common/services.h"
#include "common/settings_import.h"
#include "common/strconv.h"
#include "common/tempfiles.h"
#include "common/workerthread.h"
#include "dispatcher/dispatchwnd.h"
#include "dispatcher/fontcleanup.h"
#include "dispatcher/pipeserver.h"
#include "dispatcher/service.h"
#include "dispatcher/watcher.h"
#include "qfx_ids.h"

namespace {

CDispatchApp* g_app = nullptr;

constexpr DWORD kKillWaitMs = 30000;
// A dispatcher asked to end is ended by its own watch this long after the request; "kill" ends it
// itself when it is still there after its wait, and gives it this long to go.
constexpr DWORD kKillGraceMs = 5000;
constexpr DWORD kLastResortMs = 5000;
constexpr UINT kKilledExitCode = 1;

constexpr DWORD kRestartWaitMs = 10000;
// A dispatcher that is ending holds the session's dispatcher mutex until its window is gone and its
// workers have ended; the next one waits this long for it.
constexpr DWORD kTakeOverMs = 10000;
constexpr DWORD kTakeOverPollMs = 100;
constexpr size_t kPathRoom = 260;

// 1 when a wait for all of `count` objects took them (mutexes given up by an ended owner included).
int IsAcquired(DWORD r, int count) {
  return r < WAIT_OBJECT_0 + static_cast<DWORD>(count) ||
         (r >= WAIT_ABANDONED_0 && r < WAIT_ABANDONED_0 + static_cast<DWORD>(count));
}

// The process of the session's dispatcher, found by its window, for waiting and ending; or null.
HANDLE OpenDispatcherProcess() {
  HWND window = FindDispatcherWindow(0);
  DWORD pid = 0;
  if (!window || !GetWindowThreadProcessId(window, &pid) || pid == GetCurrentProcessId()) return nullptr;
  return OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE, FALSE, pid);
}

template <typename List>
void DeleteAll(List& list) {
  for (auto* item : list) delete item;
  list.clear();
}

// Every window of the dispatcher's class is asked to end; 1 when none is left within the time.
int CloseDispatcherWindows(DWORD timeout) {
  const TCHAR* cls = CommonGlobals.Names.DispWndClass;
  for (HWND w = FindWindow(cls, nullptr); w; w = FindWindowEx(nullptr, w, cls, nullptr)) PostMessage(w, WM_QUIT, 0, 0);
  const DWORD start = GetTickCount();
  while (FindWindow(cls, nullptr)) {
    if (GetTickCount() - start >= timeout) return 0;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 100, QS_ALLINPUT);
    PumpMessages(nullptr, 0, 0);
  }
  return 1;
}

}  // namespace

CDispatchApp* TheDispatchApp() { return g_app; }

CDispatchApp::CDispatchApp() { g_app = this; }

CDispatchApp::~CDispatchApp() {
  DeleteAll(open_jobs_);
  DeleteAll(pending_jobs_);
  // Each handler's deletion unloads its library.
  DeleteAll(handlers_);
  delete session_;
  if (g_app == this) g_app = nullptr;
}

// ---- start-up ----

int CDispatchApp::InitInstance(const std::vector<std::string>& arguments) {
  com_initialised_ = SUCCEEDED(CoInitialize(nullptr)) ? 1 : 0;
  if (!InitCommonLibrary(GetModuleHandle(nullptr))) return 0;
  CDispatchCommandLineInfo info(CommonGlobals.OsVersionGlobals.Kind9x ? 0 : 1);
  info.Parse(arguments);
  source_ = info.source;
  HKEY root = nullptr;
  if (_stricmp(source_.c_str(), "HKLM") == 0) root = HKEY_LOCAL_MACHINE;
  if (_stricmp(source_.c_str(), "HKCU") == 0) root = HKEY_CURRENT_USER;
  if (root) {
    const DWORD load = ReadProductDword(root, TEXT("LoadDispatcher"), 1);
    if (load == 0) info.runonce = 1;
    if (load == 1) {
      info.runonce = 0;
      info.autoexit = 0;
    }
  }
  // Service mode has a start-up of its own: the process belongs to the service control manager
  // until the service stops, and never becomes a session's dispatcher (no window, no mutexes, no
  // house-keeping). Start-up then ends and the process exits.
  if (info.service) {
    // Nobody sees a box of a service: each takes its default answer.
    CommonGlobals.Silent = 1;
    command_line_silent_ = 1;
    RunDispatcherService();
    return 0;
  }
  autoexit_ = info.autoexit != 0 ? 1 : 0;
  const ObjectNames& n = CommonGlobals.Names;
  global_house_.reset(CreateMutex(nullptr, FALSE, n.DispMtxGlobalHouse));
  local_house_.reset(CreateMutex(nullptr, FALSE, n.DispMtxLocalHouse));
  local_dispatcher_.reset(CreateMutex(nullptr, FALSE, n.DispMtxLocalDisp));
  kill_event_.reset(CreateEvent(nullptr, TRUE, FALSE, n.DispEvtLocalKill));
  last_exit_event_.reset(CreateEvent(nullptr, TRUE, FALSE, n.DispEvtGlobalLastExit));
  session_ = new (std::nothrow) CWtsApi;
  if (session_) session_->SetInstallMode(0);
  int go_on = ProcessCommandLine(info) && StartDispatcher(info, session_);
  if (go_on) {
    StartKillWatch();
    TCHAR folder[MAX_PATH];
    if (GetModuleDirectory(folder)) SetCurrentDirectory(folder);
    if (info.verbose) ReportNumbered(QfErrorCode::kInfo, IDS_DISP_STARTED, {CommonGlobals.DispatcherTitle});
  } else if (main_window_) {
    DestroyWindow(main_window_);
  }
  return go_on;
}

int CDispatchApp::ProcessCommandLine(CDispatchCommandLineInfo& info) {
  CommonGlobals.Silent = info.silent ? 1 : 0;
  command_line_silent_ = info.silent ? 1 : 0;
  // The text is shown as it stands: it is never a format.
  if (!info.msg.empty()) ReportMessageText(QfErrorCode::kInfo, info.msg.c_str());
  if (info.kill == 1) {
    if (!kill_event_ || !local_house_ || !local_dispatcher_.get()) {
      ReportNumbered(QfErrorCode::kNumbered, IDS_DISP_NOT_ENDED, {CommonGlobals.DispatcherTitle});
      return 0;
    }
    HANDLE both[2] = {local_house_.get(), local_dispatcher_.get()};
    if (IsAcquired(WaitForMultipleObjects(2, both, TRUE, 0), 2)) {
      ReleaseMutex(local_house_.get());
      ReleaseMutex(local_dispatcher_.get());
      ReportNumbered(QfErrorCode::kInfo, IDS_DISP_NOT_RUNNING, {CommonGlobals.DispatcherTitle});
      return 0;
    }
    if (EndRunningDispatcher())
      ReportNumbered(QfErrorCode::kInfo, IDS_DISP_ENDED, {CommonGlobals.DispatcherTitle});
    else
      ReportNumbered(QfErrorCode::kNumbered, IDS_DISP_NOT_ENDED, {CommonGlobals.DispatcherTitle});
    return 0;
  }
  if (info.restart) {
    CloseDispatcherWindows(kRestartWaitMs);
    if (IsDispatcherRunning(0)) {
      ReportNumbered(QfErrorCode::kNumbered, IDS_DISP_NOT_ENDED, {CommonGlobals.DispatcherTitle});
      return 0;
    }
  }
  if (info.explore == 1) {
    TCHAR printer[MAX_PATH] = {};
    if (IsPackageDriverPrinter(CommonGlobals.PrinterName))
      TStrCopyBounded(printer, MAX_PATH, CommonGlobals.PrinterName);
    else if (!FindPackagePrinter(0, printer) || !IsPackageDriverPrinter(printer))
      printer[0] = 0;
    TCHAR folder[MAX_PATH] = {};
    if (printer[0])
      GetAutoSaveDir(HKEY_CURRENT_USER, printer, 1, folder, 1);
    else
      GetAutoSaveDirUser(1, folder, 1);
    ShellExecute(nullptr, TEXT("explore"), folder, nullptr, nullptr, SW_SHOWNORMAL);
    return 0;
  }
  HWND running = FindDispatcherWindow(0);
  if (!running) return 1;
  std::vector<std::string> left = PrintFilesToDispatcher(info.files, running, nullptr, info.printer, info.show_dialog);
  if (!left.empty()) {
    // That dispatcher was ending: this process becomes the next one, with the files it did not take.
    WaitForWindowGone(running, kTakeOverMs);
    info.files = std::move(left);
    return 1;
  }
  if (info.verbose) ReportNumbered(QfErrorCode::kInfo, IDS_DISP_HANDED_OVER, {CommonGlobals.DispatcherTitle});
  return 0;
}

int CDispatchApp::EndRunningDispatcher() {
  // The process is waited for as well as its mutexes: it lets go of them before its libraries are
  // unloaded, and its program file stays in use until the process has ended.
  const base::Handle process(OpenDispatcherProcess());
  HANDLE waits[3] = {local_house_.get(), local_dispatcher_.get(), process.get()};
  const int count = process ? 3 : 2;
  TCHAR class_name[kObjectNameSize], status[512], button[64];
  MakeObjectName(TEXT("DispWaitLocalKillWndClass"), class_name, kObjectNameSize);
  LoadStringArgs(status, 512, IDS_DISP_ENDING, CommonGlobals.AppTitle);
  LoadStringArgs(button, 64, IDS_CANCEL_BUTTON);
  int ended = SetEvent(kill_event_.get()) && WaitForMultipleObjectsWithProgress(waits, count, 1, kKillWaitMs, class_name,
                                                                         CommonGlobals.AppTitle, status, button);
  if (!ended && process) {
    // The last resort for a dispatcher that neither ended its work nor was ended by its own watch.
    TerminateProcess(process.get(), kKilledExitCode);
    ended = IsAcquired(WaitForMultipleObjects(static_cast<DWORD>(count), waits, TRUE, kLastResortMs), count);
  }
  // Whichever of the two this process holds now goes back.
  ReleaseMutex(local_house_.get());
  ReleaseMutex(local_dispatcher_.get());
  // The request is done: a dispatcher started later in this session must not end at once.
  ResetEvent(kill_event_.get());
  return ended;
}

void CDispatchApp::StartKillWatch() {
  HANDLE event = nullptr;
  if (!kill_event_ ||
      !DuplicateHandle(GetCurrentProcess(), kill_event_.get(), GetCurrentProcess(), &event, SYNCHRONIZE, FALSE, 0))
    return;
  base::Handle copy(event);
  const base::Handle thread(CreateThread(nullptr, 0, KillWatch, event, 0, nullptr));
  if (thread) copy.release();  // the watch owns it now
}

DWORD WINAPI CDispatchApp::KillWatch(void* event) {
  // The window's thread notices the kill in its message loop, but not while a handler library
  // holds it (a long conversion, a box waiting for an answer): the process then ends here, after a
  // grace for the orderly end. The mutexes it held count as given up for whoever waits for them.
  const base::Handle owned(static_cast<HANDLE>(event));
  if (WaitForSingleObject(owned.get(), INFINITE) != WAIT_OBJECT_0) return 0;
  Sleep(kKillGraceMs);
  TerminateProcess(GetCurrentProcess(), kKilledExitCode);
  return 0;
}

std::vector<std::string> CDispatchApp::PrintFilesToDispatcher(const std::vector<std::string>& files, HWND window,
                                                              HANDLE pipe, const std::string& printer, int show_dialog) {
  std::vector<std::string> left;
  if (files.empty()) return left;
  TCHAR resolved[MAX_PATH];
  if (!ResolvePackagePrinterName(printer.c_str(), resolved, MAX_PATH)) return left;
  CStartDoc* start = new (std::nothrow) CStartDoc;
  if (!start) {
    ReportInternalText(TEXT("could not create a CStartDoc object"));
    return left;
  }
  CEndDoc* end = new (std::nothrow) CEndDoc;
  if (!end) {
    ReportInternalText(TEXT("could not create a CEndDoc object"));
    delete start;
    return left;
  }
  for (const std::string& file : files) {
    if (!left.empty()) {
      left.push_back(file);
      continue;
    }
    start->SetShowDialog(static_cast<std::uint16_t>(show_dialog));
    start->SetString1(file.c_str());
    start->SetString2(resolved);
    start->SetString3(CommonGlobals.HandlerFile);
    start->SetString4("");
    DWORD id = 0;
    const int sent = SendDispatcherRequest(kDispStartDoc, start->GetData(), start->GetSize(), &id, window, pipe);
    if (id == kDispStartEnding || (window && !IsWindow(window))) {
      left.push_back(file);
      continue;
    }
    if (sent != kDispSent || !id) continue;
    char full[MAX_PATH] = {};
    const DWORD n = GetFullPathNameA(file.c_str(), MAX_PATH, full, nullptr);
    if (n == 0 || n >= MAX_PATH) StrCopyBounded(full, MAX_PATH, file.c_str());
    end->SetJobId(id);
    end->SetEndValues(1, 0);
    end->SetPath(full);
    SendDispatcherRequest(kDispEndDoc, end->GetData(), end->GetSize(), nullptr, window, pipe);
  }
  delete start;
  delete end;
  return left;
}

int CDispatchApp::StartDispatcher(const CDispatchCommandLineInfo& info, CWtsApi* session) {
  int global_house = 0, local_house = 0, resident = 0;
  if (info.housekeeping != 0) {
    global_house = global_house_ && WaitForSingleObject(global_house_.get(), 0) != WAIT_TIMEOUT;
    local_house = local_house_ && WaitForSingleObject(local_house_.get(), 0) != WAIT_TIMEOUT;
  }
  if (!info.runonce) resident = TakeDispatcherMutex();
  if (!global_house && !local_house && !resident) return 0;
  if (!count_joined_) {
    if (shared_count_.Open(CommonGlobals.Names.DispShrMemGlobalCount, 1, CommonGlobals.Names.DispMtxGlobalCount)) {
      shared_count_.Increment();
      count_joined_ = 1;
    }
  }
  int result = 0;
  int go_on = 1;
  std::vector<LeftOverJob> left_over;
  if (info.housekeeping == 2 && global_house) {
    RunPendingFileOperations();
    // A re-install from the print server was prepared: it runs once this process ends.
    if (!CheckServerVersion(&reinstall_command_)) go_on = 0;
  }
  if (info.housekeeping == 2 && go_on && local_house) left_over = RecoverTempFiles();
  // Files named for a dispatcher of the full level, or left from an earlier run, make it stay
  // until they are handled.
  if (info.housekeeping == 2 && local_house && ((!info.files.empty() && !info.runonce) || !left_over.empty()) &&
      !resident)
    resident = local_dispatcher_ && WaitForSingleObject(local_dispatcher_.get(), 0) != WAIT_TIMEOUT;
  if (go_on) {
    CQfInstallationSteps steps;
    CQfInstallationDisp::Recalc(global_house, local_house, &steps);
  }
  if (info.housekeeping == 2 && go_on) go_on = CallDispatcherStartup(global_house, local_house, resident);
  if (info.housekeeping == 2 && go_on && local_house) BroadcastPublishedSettings(nullptr, global_house && IsUserAdmin() > 0, 1);
  if (go_on && resident && !settings_watcher_) {
    settings_watcher_ = new (std::nothrow) CPublishSettingsWatcher;
    if (settings_watcher_ && !settings_watcher_->Start(THREAD_PRIORITY_BELOW_NORMAL, 0, nullptr, nullptr)) {
      delete settings_watcher_;
      settings_watcher_ = nullptr;
    }
  }
  if (go_on && resident && !settings_file_watcher_) {
    char folder[MAX_PATH] = {};
    if (GetDriverFilePath(kSettingsFileName, folder) && std::strrchr(folder, '\\')) {
      *std::strrchr(folder, '\\') = 0;
      settings_file_watcher_ = new (std::nothrow) CFolderWatcher(folder, &CDispatchApp::OnSettingsFolderChange, this);
      if (settings_file_watcher_ && !settings_file_watcher_->Start(THREAD_PRIORITY_BELOW_NORMAL, 0, nullptr, nullptr)) {
        delete settings_file_watcher_;
        settings_file_watcher_ = nullptr;
      }
    }
  }
  if (go_on && resident && CreateMainWindow(session, info.pipe)) {
    TakeUpLeftJobs(session ? session->GetSessionId() : CWtsApi::kNoSession);
    if (local_house) QueueFilesForHandler(info.files, main_window_, info.printer, info.show_dialog, left_over);
    result = 1;
  }
  if (global_house) ReleaseMutex(global_house_.get());
  if (local_house) ReleaseMutex(local_house_.get());
  if (resident) {
    if (result)
      dispatcher_mutex_held_ = 1;
    else
      ReleaseMutex(local_dispatcher_.get());
  }
  return result;
}

int CDispatchApp::StartServiceWork() {
  // The service's dispatcher serves every session's spooler side until the service stops; it ends
  // by no auto-exit and takes none of a session's mutexes. Without a session its pipe has the name
  // that a client of session 0 tries after its own.
  CommonGlobals.Silent = 1;
  command_line_silent_ = 1;
  SetAutoExit(0);
  // A service already serving the pipe keeps it: this start hands over to it and ends.
  TCHAR name[256];
  MakeDispatcherPipeName(CommonGlobals.DispatcherPipeBase, CWtsApi::kNoSession, name);
  if (WaitNamedPipe(name, 1) || GetLastError() != ERROR_FILE_NOT_FOUND) return 0;
  if (!CreateMainWindow(nullptr, 1)) return 0;
  if (!pipe_server_) {
    Shutdown();
    return 0;
  }
  TakeUpLeftJobs(CWtsApi::kNoSession);
  return 1;
}

void CDispatchApp::TakeUpLeftJobs(DWORD session) {
  journal_.SetSession(session);
  CJobJournal::Left left = journal_.Take();
  for (const CJob& failed : left.failed) {
    // A job file named on the command line has no document name: its path stands for it.
    const std::string& name = failed.document_name.empty() ? failed.job_file : failed.document_name;
    ReportNumbered(QfErrorCode::kNumbered, IDS_DISP_JOB_LOST, {CommonGlobals.DispatcherTitle, name.c_str()});
    // No handler takes the file now; a temporary one would be left behind for good.
    if (failed.end_value2) DeleteFileQuiet(failed.job_file.c_str(), 1);
  }
  for (CJob& waiting : left.waiting) {
    CJob* job = new (std::nothrow) CJob(std::move(waiting));
    if (!job) {
      ReportInternalText(TEXT("could not allocate a CJob"));
      break;
    }
    // This process's handler has not seen the job's start.
    if (!HandlerStartDoc(job, 0)) {
      delete job;
      continue;
    }
    HandlerEndDoc(job, 0);
    QueueEnd(job);
  }
}

void CDispatchApp::QueueEnd(CJob* job) {
  pending_jobs_.push_back(job);
  journal_.Waiting(*job);
  if (main_window_ && !retry_armed_) SetTimer(main_window_, kTimerPending, 0, nullptr);
}

int CDispatchApp::TakeDispatcherMutex() {
  if (!local_dispatcher_.get()) return 0;
  // This process found no dispatcher window. A dispatcher that holds the mutex without one is
  // ending: it is waited for, unless another process becomes the session's dispatcher meanwhile.
  const DWORD start = GetTickCount();
  for (;;) {
    const DWORD r = WaitForSingleObject(local_dispatcher_.get(), kTakeOverPollMs);
    if (r == WAIT_OBJECT_0 || r == WAIT_ABANDONED) return 1;
    if (r != WAIT_TIMEOUT || FindDispatcherWindow(0) || GetTickCount() - start >= kTakeOverMs) return 0;
  }
}

void CDispatchApp::OnSettingsFolderChange(void* context) {
  // Only a file this user has not taken yet starts the check: the user who published it holds its
  // digest already, and every other change in the driver folder is none of the check's business.
  char file[MAX_PATH] = {};
  if (GetDriverFilePath(kSettingsFileName, file) && SettingsFileChanged(file, HKEY_CURRENT_USER, nullptr))
    static_cast<CDispatchApp*>(context)->RunMinimalHouseKeeping();
}

int CDispatchApp::RunMinimalHouseKeeping() {
  CDispatchCommandLineInfo info(CommonGlobals.OsVersionGlobals.Kind9x ? 0 : 1);
  info.runonce = 1;
  info.housekeeping = 1;
  // A run-once start never becomes the resident dispatcher, the only use of the session's
  // information: it is not looked up (binding the terminal-services library and asking the service
  // manager about its service took most of the time of every printed document's request).
  return StartDispatcher(info, nullptr);
}

int CDispatchApp::CreateMainWindow(CWtsApi* session, int pipe) {
  HWND window = CreateDispatcherWindow(this, session);
  if (!window) {
    ReportInternalText(TEXT("could not create main dispatcher window"));
    return 0;
  }
  main_window_ = window;
  if (pipe) {
    // The session's name in a buffer of its own: the base stays as it is for the next call.
    MakeDispatcherPipeName(CommonGlobals.DispatcherPipeBase, session ? session->GetSessionId() : CWtsApi::kNoSession,
                           pipe_name_);
    StartPipeServer();
  }
  return 1;
}

void CDispatchApp::StartPipeServer() {
  PipeDispatchHost host;
  host.house_keeping = [this] { return RunMinimalHouseKeeping(); };
  host.stay_resident = [this] { SetAutoExit(0); };
  host.window = [this] { return GetMainWindowHandle(); };
  pipe_server_ = new (std::nothrow) CPipeServerDispatch(pipe_name_, std::move(host));
  if (pipe_server_ && !pipe_server_->Start(THREAD_PRIORITY_NORMAL, 0, nullptr, nullptr)) {
    delete pipe_server_;
    pipe_server_ = nullptr;
  }
}

int CDispatchApp::QueueFilesForHandler(const std::vector<std::string>& files, HWND window, const std::string& printer,
                                       int show_dialog, const std::vector<LeftOverJob>& left_over) {
  if (files.empty() && left_over.empty()) return 0;
  TCHAR resolved[MAX_PATH];
  if (!ResolvePackagePrinterName(printer.c_str(), resolved, MAX_PATH)) {
    ReportMessageText(QfErrorCode::kMessage, TEXT("could not find a handler for the QF file."));
    return 0;
  }
  int accepted = 0;
  // Command-line files are shown as asked and end as printed; a left-over file is shown, and its
  // flags say whether it was open for writing and whether it is temporary.
  struct Entry {
    std::string file;
    std::uint32_t action, end1, end2;
  };
  std::vector<Entry> entries;
  for (const std::string& file : files) entries.push_back({file, static_cast<std::uint32_t>(show_dialog), 1, 0});
  for (const LeftOverJob& j : left_over)
    entries.push_back({j.path, 1, (j.flags & CTempFilesKey::kReadWrite) >> 16, (j.flags & CTempFilesKey::kTemporary) >> 16});
  for (const Entry& entry : entries) {
    const std::string& file = entry.file;
    CJob* job = new (std::nothrow) CJob;
    if (!job) {
      ReportInternalText(TEXT("could not allocate a CJob"));
      break;
    }
    job->kind = kRequestKindStartDoc;
    job->action = entry.action;
    job->end_value1 = entry.end1;
    job->end_value2 = entry.end2;
    job->printer_name = resolved;
    job->handler_library = CommonGlobals.HandlerFile;
    char full[MAX_PATH] = {};
    const DWORD n = GetFullPathNameA(file.c_str(), MAX_PATH, full, nullptr);
    job->job_file = n && n < MAX_PATH ? full : file.substr(0, kPathRoom - 1);
    if (HandlerStartDoc(job, 0)) {
      ++accepted;
      HandlerEndDoc(job, 0);
      QueueEnd(job);
    } else {
      delete job;
    }
  }
  if (accepted && window) SetTimer(window, kTimerPending, 0, nullptr);
  return accepted;
}

// ---- message loop and end ----

int CDispatchApp::Run() {
  int idle = 1, count = 0;
  MSG msg;
  for (;;) {
    while (idle && !PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE))
      if (!OnIdle(count++)) idle = 0;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.message == WM_QUIT) return ExitInstance();
      TranslateMessage(&msg);
      DispatchMessage(&msg);
      if (msg.message != WM_PAINT && msg.message != 0x0118 /* the system's caret timer */) {
        idle = 1;
        count = 0;
      }
    }
    if (!kill_event_.get()) {
      WaitMessage();
      continue;
    }
    HANDLE kill = kill_event_.get();
    const DWORD r = MsgWaitForMultipleObjects(1, &kill, FALSE, INFINITE, QS_ALLINPUT);
    if (r == WAIT_OBJECT_0 + 1) continue;
    if (r == WAIT_OBJECT_0) {
      // The window's end posts the quit; without a window there is nothing to wait for.
      if (main_window_ && IsWindow(main_window_)) {
        DestroyWindow(main_window_);
        continue;
      }
      break;
    }
    ReportLastError(TEXT("MsgWaitForMultipleObjects"));
    break;
  }
  return ExitInstance();
}

int CDispatchApp::OnIdle(int) {
  // A refused end waits for its retry timer; the idle loop does not offer it again and again.
  if (!retry_armed_) ProcessPendingJobs();
  return 0;
}

void CDispatchApp::StopPipeServer() {
  if (!pipe_server_) return;
  // A conversation may be waiting in a sent message to this thread: those are answered while the
  // server's threads end.
  pipe_server_->Stop(0, 0);
  while (pipe_server_->IsRunning()) {
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_SENDMESSAGE);
    MSG msg;
    PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
  }
  delete pipe_server_;
  pipe_server_ = nullptr;
}

void CDispatchApp::AnswerSentRequests() {
  MSG msg;
  PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
}

void CDispatchApp::Shutdown() {
  if (shutdown_guard_++ > 0) return;
  // No job is taken from here on: whoever sends a start now is told to go to the next dispatcher.
  ending_ = 1;
  StopPipeServer();
  AnswerSentRequests();
  // The window goes before the mutex: a dispatcher started next finds either this one's window
  // (and is answered "ending") or the mutex free once this one is done with its workers.
  HWND window = main_window_;
  if (window && IsWindow(window)) DestroyWindow(window);
  if (dispatcher_mutex_held_) {
    ReleaseMutex(local_dispatcher_.get());
    dispatcher_mutex_held_ = 0;
  }
  local_dispatcher_.reset();
  // The deletion stops the watcher's thread and waits for it.
  delete settings_watcher_;
  settings_watcher_ = nullptr;
  delete settings_file_watcher_;
  settings_file_watcher_ = nullptr;
  for (base::Handle* h : {&global_house_, &local_house_, &kill_event_}) h->reset();
}

void CDispatchApp::LeaveSharedCount() {
  if (!count_joined_) return;
  count_joined_ = 0;
  if (shared_count_.Decrement() == 0 && last_exit_event_.get()) SetEvent(last_exit_event_.get());
}

int CDispatchApp::ExitInstance() {
  Shutdown();
  LeaveSharedCount();
  last_exit_event_.reset();
  FreeResourceDll();
  if (com_initialised_) CoUninitialize();
  com_initialised_ = 0;
  if (!reinstall_command_.empty()) {
    MyCreateProcess(reinstall_command_.c_str(), SW_SHOWNORMAL, 1, 0, 0, 1);
    reinstall_command_.clear();
  }
  return 0;
}

int CDispatchApp::IsBusy() { return IsAnyHandlerActive() || !open_ids_.empty() || !pending_jobs_.empty(); }

int CDispatchApp::CheckAutoExit(const char*) {
  if (!autoexit_ || ending_ || IsBusy() || ReapHandlers() != 0) return 0;
  // The dispatcher stops taking jobs before it looks for work one last time: a start that comes
  // from now on (the next document of a program that found this dispatcher a moment ago) is
  // answered "ending", and its sender hands it to the next dispatcher, since nobody would hand
  // that job to a handler once this window is gone. Requests already on their way over the pipe
  // or to the window are answered so while the pipe server's threads end.
  ending_ = 1;
  if (ending_hook_) ending_hook_(ending_hook_context_);
  const int had_pipe = pipe_server_ != nullptr;
  StopPipeServer();
  AnswerSentRequests();
  // Asked meanwhile to stay resident, or work that came by another way: the end is called off.
  if (!autoexit_ || IsBusy()) {
    ending_ = 0;
    if (had_pipe) StartPipeServer();
    return 0;
  }
  Shutdown();
  return 1;
}

// ---- requests ----

void CDispatchApp::ReloadSettings() {
  LoadCompatibilitySettings();
  // Silence asked for on the command line outlasts the reload.
  if (command_line_silent_) CommonGlobals.Silent = 1;
}

void CDispatchApp::ArmReapTimer() {
  if (main_window_) SetTimer(main_window_, kTimerReap, kReapMs, nullptr);
}

void CDispatchApp::RemoveOpenId(std::uint32_t id) {
  auto it = std::find(open_ids_.begin(), open_ids_.end(), id);
  if (it != open_ids_.end()) open_ids_.erase(it);
}

CJob* CDispatchApp::TakeOpenJob(std::uint32_t id) {
  for (auto it = open_jobs_.begin(); it != open_jobs_.end(); ++it) {
    if ((*it)->job_id != id) continue;
    CJob* job = *it;
    open_jobs_.erase(it);
    return job;
  }
  return nullptr;
}

LRESULT CDispatchApp::DispatchCopyData(DWORD code, const BYTE* data, DWORD length) {
  switch (code) {
    case kDispStartDoc:
      return StartRequest(data, length);
    case kDispEndDoc:
      return EndRequest(data, length);
    case kDispAbortDoc:
      return AbortRequest(data, length);
    default:
      return 0;
  }
}

LRESULT CDispatchApp::StartRequest(const BYTE* data, DWORD length) {
  // Records that do not fit the start record, or whose texts run past what arrived or past the
  // handler's fields, are refused before anything is built from them.
  if (CheckStartRecord(data, length) != StartCheck::kOk) return 0;
  if (ending_) return kDispStartEnding;
  CStartDoc* record = new (std::nothrow) CStartDoc(data, length);
  if (!record) {
    ReportInternalText(TEXT("could not allocate a CStartDoc object"));
    return 0;
  }
  const DispRequestHeader h = record->GetHeader();
  if (h.format != kRequestFormat || h.version != kRequestVersion) {
    int major = 0, minor = 0;
    GetModuleVersion(GetModuleHandle(nullptr), &major, &minor);
    const int own_major = kRequestVersion >> 8, own_minor = kRequestVersion & 0xFF;
    if (major == own_major && minor == own_minor) {
      char details[160];
      std::snprintf(details, sizeof details, "dispatcher version: %d.%02d\ndriver version: %d.%02d", own_major,
                    own_minor, h.version >> 8, h.version & 0xFF);
      ReportNumbered(QfErrorCode::kNumbered, IDS_DISP_VERSION_DRIVER, {CommonGlobals.AppTitle}, details);
    } else {
      char details[160];
      std::snprintf(details, sizeof details,
                    "dispatcher version: %d.%02d (in memory), %d.%02d (on disk)\ndriver version: %d.%02d", own_major,
                    own_minor, major, minor, h.version >> 8, h.version & 0xFF);
      ReportNumbered(QfErrorCode::kNumbered, IDS_DISP_VERSION_FILES, {CommonGlobals.AppTitle}, details);
    }
    delete record;
    return 0;
  }
  // A library named by the sender is a plain name in the driver folder; anything else is refused.
  const char* library = record->GetString3();
  if (library[0] && !IsPlainLibraryName(library)) {
    delete record;
    return 0;
  }
  CJob* job = new (std::nothrow) CJob(*record);
  delete record;
  if (!job) {
    ReportInternalText(TEXT("could not allocate a CJob"));
    return 0;
  }
  job->end_value1 = 1;
  job->end_value2 = 1;
  if (!OnStartDoc(job)) {
    delete job;
    return 0;
  }
  open_jobs_.push_back(job);
  return (job->job_id & 0x80000000u) ? static_cast<LRESULT>(job->job_id) : 1;
}

LRESULT CDispatchApp::EndRequest(const BYTE* data, DWORD length) {
  // An end whose path does not end within the bytes received is not taken.
  if (!CheckEndRecord(data, length)) return 0;
  const CEndDoc record(data, length);
  CJob* job = TakeOpenJob(record.Record().job_id);
  if (!job) return 1;
  job->end_value1 = record.Record().end_value1;
  job->end_value2 = record.Record().end_value2;
  job->job_file = record.Record().path;
  if (OnEndDoc(job, 0)) {
    delete job;
  } else {
    QueueEnd(job);
  }
  return 1;
}

LRESULT CDispatchApp::AbortRequest(const BYTE* data, DWORD length) {
  if (!data || !IsValidRequestLength(kDispAbortDoc, length)) return 0;
  CJob* job = TakeOpenJob(LoadU32LE(data));
  if (!job) return 0;
  OnAbortDoc(job);
  delete job;
  return 0;
}

int CDispatchApp::OnStartDoc(CJob* job) {
  open_ids_.push_back(job->job_id);
  const int result = job->handler_library.empty() ? 0 : HandlerStartDoc(job, 0);
  if (!result) {
    RemoveOpenId(job->job_id);
    if (autoexit_) ArmReapTimer();
  }
  return result;
}

int CDispatchApp::OnEndDoc(CJob* job, int from_timer) {
  const int result = job->handler_library.empty() ? 1 : HandlerEndDoc(job, from_timer);
  if (!result) return 0;
  RemoveOpenId(job->job_id);
  // Not at once after a job: a program printing several documents starts the next one a moment
  // later, and its printer interface finds this dispatcher while it would be ending. The end comes
  // from the reaping timer once the dispatcher has been idle for its interval.
  if (autoexit_) ArmReapTimer();
  return result;
}

int CDispatchApp::OnAbortDoc(CJob* job) {
  const int result = job->handler_library.empty() ? 1 : HandlerAbortDoc(job);
  RemoveOpenId(job->job_id);
  if (autoexit_) ArmReapTimer();
  return result;
}

void CDispatchApp::ProcessPendingJobs() {
  while (!pending_jobs_.empty() && !IsShutDown()) {
    CJob* job = pending_jobs_.front();
    pending_jobs_.pop_front();
    // A conversion that ends this process leaves the job noted as with its handler.
    journal_.WithHandler(*job);
    if (OnEndDoc(job, 1)) {
      journal_.Done(*job);
      delete job;
      continue;
    }
    // The handler cannot take it now: it goes behind the others, and all wait for the retry.
    pending_jobs_.push_back(job);
    journal_.Waiting(*job);
    if (main_window_) {
      retry_armed_ = 1;
      SetTimer(main_window_, kTimerPending, kPendingRetryMs, nullptr);
    }
    return;
  }
}

void CDispatchApp::OnTimer(UINT_PTR id) {
  if (!main_window_) return;
  if (id == kTimerPending) {
    KillTimer(main_window_, kTimerPending);
    retry_armed_ = 0;
    ProcessPendingJobs();
  } else if (id == kTimerReap) {
    if (ReapHandlers() == 0) {
      KillTimer(main_window_, kTimerReap);
      CheckAutoExit("CDispatcherWnd::OnTimer");
    }
  }
}

// ---- handlers ----

INT_PTR WINAPI HandlerCallback(DWORD code, INT_PTR value) {
  if (code == kCallbackDeleteHandler) {
    CDispatchApp* app = TheDispatchApp();
    HWND window = app ? app->GetMainWindowHandle() : nullptr;
    if (window) PostMessage(window, DeleteHandlerMessage(), static_cast<WPARAM>(value), 0);
  }
  // Code 202 asks for the starter of the font clean-up, which outlives the asking handler.
  if (code == kCallbackFontCleanup) return reinterpret_cast<INT_PTR>(&StartFontCleanup);
  return 0;
}

CHandler* CDispatchApp::GetHandlerForJob(CJob* job, int fresh) {
  if (!fresh) {
    for (CHandler* h : handlers_) {
      if (h->reusable && _stricmp(h->PrinterName(), job->printer_name.c_str()) == 0 &&
          _stricmp(h->LibraryName(), job->handler_library.c_str()) == 0) {
        job->handler = h;
        return h;
      }
    }
  }
  CHandler* handler = new (std::nothrow) CHandler(job->printer_name.c_str(), job->handler_library.c_str());
  if (!handler) {
    ReportInternalText(TEXT("could not create a CHandler"));
    return nullptr;
  }
  if (!handler->IsLoaded()) {
    delete handler;
    return nullptr;
  }
  handler->Create(HandlerCallback, 0, 0, nullptr);
  job->handler = handler;
  handlers_.push_back(handler);
  return handler;
}

int CDispatchApp::HandlerStartDoc(CJob* job, int fresh) {
  CHandler* handler = GetHandlerForJob(job, fresh);
  if (!handler) return 0;
  int result = 0, release = 0;
  handler->StartDoc(job, &result, &release);
  if (release) ReleaseHandler(handler);
  return result;
}

int CDispatchApp::HandlerEndDoc(CJob* job, int from_timer) {
  if (!from_timer) return 0;
  CHandler* handler = job->handler ? job->handler : GetHandlerForJob(job, 0);
  if (!handler) return 1;
  int result = 0, release = 0;
  handler->EndDoc(job, &result, &release);
  if (release) ReleaseHandler(handler);
  if (result == 2) {
    if (!HandlerStartDoc(job, 1)) return 0;
    return HandlerEndDoc(job, 1);
  }
  return result;
}

int CDispatchApp::HandlerAbortDoc(CJob* job) {
  CHandler* handler = job->handler;
  if (!handler) return 1;
  int result = 0, release = 0;
  handler->AbortDoc(job, &result, &release);
  if (release) ReleaseHandler(handler);
  return result;
}

void CDispatchApp::ClearHandlerFromJobs(CHandler* handler) {
  for (CJob* j : open_jobs_)
    if (j->handler == handler) j->handler = nullptr;
  for (CJob* j : pending_jobs_)
    if (j->handler == handler) j->handler = nullptr;
}

void CDispatchApp::DeleteHandlerObject(CHandler* handler) {
  handlers_.remove(handler);
  delete handler;
}

void CDispatchApp::ReleaseHandler(CHandler* handler) {
  ClearHandlerFromJobs(handler);
  if (handler->PendingThreads(0) != 0) {
    handler->reusable = 0;
    ArmReapTimer();
    return;
  }
  DeleteHandlerObject(handler);
}

int CDispatchApp::ReapHandlers() {
  int busy = 0;
  for (auto it = handlers_.begin(); it != handlers_.end();) {
    CHandler* h = *it;
    if (h->reusable) {
      ++it;
    } else if (h->PendingThreads(0) != 0) {
      ++busy;
      ++it;
    } else {
      it = handlers_.erase(it);
      delete h;
    }
  }
  return busy;
}

CHandler* CDispatchApp::FindHandler(HandlerHandle handle) {
  for (CHandler* h : handlers_)
    if (h->Handle() == handle) return h;
  return nullptr;
}

void CDispatchApp::OnDeleteHandlerMessage(HandlerHandle handle) {
  if (CHandler* h = FindHandler(handle)) ReleaseHandler(h);
}

int CDispatchApp::IsAnyHandlerActive() {
  for (CHandler* h : handlers_)
    if (h->IsActive()) return 1;
  return 0;
}

int CDispatchApp::CallDispatcherStartup(int global_house, int local_house, int resident) {
  CHandlerDll binding(nullptr, CommonGlobals.HandlerFile);
  if (!binding.IsLoaded()) return 1;
  return binding.DispatcherStartup(HandlerCallback, global_house, local_house, resident);
}
