/*
 * Finds or starts the dispatcher process and passes it print documents, through its window with
 * WM_COPYDATA or through a named pipe. FindDispatcherEx polls for both ways in, CDispatcher keeps
 * what was found, and SendDispatcherRequest picks the way for a request. A document begins with
 * StartDoc, which stores the job id that EndDoc and AbortDoc send later. Texts such as the job
 * file's name are asked for over the pipe alone. The session source and the jobs folder are shared
 * by the whole process; the folder must be set before a job file name is requested, because the
 * dispatcher's answer is checked against it.
 */
#include "common/dispatcherclient.h"

#include <tchar.h>
#include <winspool.h>

#include <cstdlib>
#include <cstring>
#include <cwchar>

#include "common/devmode_store.h"
#include "common/file.h"
#include "common/globals.h"
#include "common/msgbox.h"
#include "common/packagefolders.h"
#include "common/process.h"
#include "common/pipes.h"
#include "common/driver_versions.h"
#include "common/reports.h"
#include "common/strconv.h"
#include "qfx_ids.h"

namespace {

// Null until a source is installed; GetDispatcherSession then answers with a default
// DispatcherSession.
DispatcherSessionSource g_session_source = nullptr;
// While this is empty no path counts as inside it, and IsTakenJobFilePath is left with its
// temporary-file test.
TCHAR g_jobs_folder[MAX_PATH] = {};

// Polls of the dispatcher's window and pipe while waiting for it.
constexpr DWORD kPollMs = 250;
// In characters, the terminating zero included.
constexpr int kArgumentsSize = 256;
// A dispatcher that answered a start with "ending" (or whose window or pipe went while the start
// was on its way) is given this long to go before the next one is looked for or started; so many
// dispatchers in a row may end under one start before the client reports that none serves.
constexpr DWORD kEndingDispatcherMs = 10000;
constexpr int kStartAttempts = 5;

// Turns an empty name into null, which FindDispatcherEx takes as "do not look this way". The copy
// is released with free.
TCHAR* DupOrNull(const TCHAR* text) { return text && text[0] ? _tcsdup(text) : nullptr; }

}  // namespace

void SetDispatcherSessionSource(DispatcherSessionSource source) { g_session_source = source; }

DispatcherSession GetDispatcherSession() {
  if (g_session_source) return g_session_source();
  return DispatcherSession{};
}

void SetDispatcherJobsFolder(const TCHAR* folder) { TStrCopyBounded(g_jobs_folder, MAX_PATH, folder ? folder : TEXT("")); }

int IsTakenJobFilePath(const TCHAR* path) {
  return IsPathInsideFolder(path, g_jobs_folder) || IsTempFileWithExt(path, kJobFileExtension);
}

// Compares the paths as text after GetFullPathName has resolved relative parts and "..", without
// regard to case. The folder itself is not inside itself.
int IsPathInsideFolder(const TCHAR* path, const TCHAR* folder) {
  if (!path || !path[0] || !folder || !folder[0]) return 0;
  TCHAR full_path[MAX_PATH], full_folder[MAX_PATH];
  const DWORD np = GetFullPathName(path, MAX_PATH, full_path, nullptr);
  const DWORD nf = GetFullPathName(folder, MAX_PATH, full_folder, nullptr);
  // A result of MAX_PATH or more is the size needed, and the buffer then holds no usable path.
  if (np == 0 || np >= MAX_PATH || nf == 0 || nf >= MAX_PATH) return 0;
  // Device and verbatim paths are never job files.
  if (_tcsncmp(full_path, TEXT("\\\\?\\"), 4) == 0 || _tcsncmp(full_path, TEXT("\\\\.\\"), 4) == 0) return 0;
  // Without its closing backslashes the folder's length is the place where the path must have its
  // separator. For C:\jobs, the path C:\jobs\a passes, while C:\jobs2\a fails because a 2 stands
  // there.
  size_t n = _tcslen(full_folder);
  while (n > 0 && full_folder[n - 1] == '\\') full_folder[--n] = 0;
  if (n == 0) return 0;
  return _tcsnicmp(full_path, full_folder, n) == 0 && full_path[n] == '\\' && full_path[n + 1] != 0;
}

// The buffer must hold 256 characters; _sntprintf writes no terminating zero when the text fills
// its limit, so one is set. Session 1 gives the base followed by _00000001.
void MakeDispatcherPipeName(const TCHAR* base, DWORD session_id, TCHAR* out) {
  _sntprintf(out, 255, TEXT("%s_%08X"), base, static_cast<unsigned>(session_id));
  out[255] = 0;
}

// A null window class or pipe base switches that way off, and a null output says the caller does
// not want that handle. An opened pipe belongs to the caller. With a timeout of 0 there is one
// look and no waiting.
int FindDispatcherEx(const TCHAR* window_class, const TCHAR* pipe_base, DWORD timeout, HWND* window, HANDLE* pipe) {
  const DWORD start = GetTickCount();
  if (window) *window = nullptr;
  if (pipe) *pipe = nullptr;
  const TCHAR* cls = window_class && window_class[0] ? window_class : nullptr;
  const TCHAR* base = pipe_base && pipe_base[0] ? pipe_base : nullptr;
  // Windows 9x cannot create named pipes, so the window is the one way left there.
  if (CommonGlobals.OsVersionGlobals.Kind9x) base = nullptr;
  TCHAR first[256] = {}, second[256] = {};
  bool has_second = false;
  if (base) {
    const DispatcherSession session = GetDispatcherSession();
    MakeDispatcherPipeName(base, session.session_id, first);
    if (session.terminal_services && session.session_id == 0) {
      MakeDispatcherPipeName(base, 0xFFFFFFFF, second);
      has_second = true;
    }
  }
  for (;;) {
    HWND found_window = cls ? FindWindow(cls, nullptr) : nullptr;
    HANDLE opened = nullptr;
    int exists = 0;
    if (base) {
      if (pipe) {
        opened = OpenPipe(first, kPollMs);
        if (!opened && has_second) opened = OpenPipe(second, kPollMs);
      } else {
        exists = PipeExists(first) || (has_second && PipeExists(second));
      }
    }
    // When both outputs are wanted, either one is enough and the other may come back null. A
    // window or pipe that was found but not asked for counts just when the other output is not
    // wanted: a caller who needs a pipe is not satisfied by a window.
    if ((window && found_window) || (pipe && opened) || (found_window && !pipe) || (exists && !window)) {
      if (window) *window = found_window;
      if (pipe) *pipe = opened;
      return 1;
    }
    // The unsigned difference stays right when the tick counter wraps to 0.
    if (timeout == 0 || GetTickCount() - start >= timeout) return 0;
    // WaitNamedPipe returns at once when no such pipe exists, so the Sleep behind it is what keeps
    // the loop from spinning.
    if (base) WaitNamedPipe(first, kPollMs);
    Sleep(kPollMs);
    // A 0 from PumpMessages ends the search as not found, even with time left.
    if (!PumpMessages(nullptr, 0, 0)) return 0;
  }
}

int FindDispatcher(DWORD timeout, HWND* window, HANDLE* pipe) {
  return FindDispatcherEx(CommonGlobals.Names.DispWndClass, CommonGlobals.DispatcherPipeBase, timeout, window, pipe);
}

HWND FindWindowWait(const TCHAR* window_class, DWORD timeout) {
  HWND window = nullptr;
  FindDispatcherEx(window_class, nullptr, timeout, &window, nullptr);
  return window;
}

// Looks again every 250 / 5 = 50 ms, or sooner when a message arrives, and handles messages
// meanwhile so that the caller's own windows stay alive. A null window returns at once. The caller
// is not told whether the window went or the time ran out.
void WaitForWindowGone(HWND window, DWORD timeout) {
  const DWORD start = GetTickCount();
  while (window && IsWindow(window) && GetTickCount() - start < timeout) {
    MsgWaitForMultipleObjects(0, nullptr, FALSE, kPollMs / 5, QS_ALLINPUT);
    if (!PumpMessages(nullptr, 0, 0)) return;
  }
}

HWND FindDispatcherWindow(DWORD timeout) { return FindWindowWait(CommonGlobals.Names.DispWndClass, timeout); }

// With both outputs null, a window or an existing pipe is enough, and no handle is left for the
// caller to close.
int IsDispatcherRunning(DWORD timeout) {
  return FindDispatcherEx(CommonGlobals.Names.DispWndClass, CommonGlobals.DispatcherPipeBase, timeout, nullptr, nullptr);
}

int TriggerDispatcherTimer() {
  HWND window = FindWindow(CommonGlobals.Names.DispWndClass, nullptr);
  if (!window) return 0;
  SetTimer(window, 0, 0, nullptr);
  return 1;
}

namespace {

// A reply longer than the buffer is read to its end, so that it cannot pass for the next one; it
// counts as received (cut) only when partial replies are allowed.
int Transact(HANDLE pipe, DWORD code, const void* data, DWORD length, void* reply, DWORD reply_size, DWORD* got,
             int allow_partial = 0) {
  *got = 0;
  if (!pipe) return 0;
  // A request on the pipe is the four-byte code followed directly by its data.
  BYTE* message = static_cast<BYTE*>(std::malloc(length + 4));
  if (!message) return 0;
  std::memcpy(message, &code, 4);
  if (length) std::memcpy(message + 4, data, length);
  BYTE scratch[4];
  // TransactNamedPipe still needs somewhere to put the answer. With this stand-by buffer a reply
  // of more than four bytes counts as too long.
  if (!reply) {
    reply = scratch;
    reply_size = sizeof scratch;
  }
  BOOL ok = TransactNamedPipe(pipe, message, length + 4, reply, reply_size, got, nullptr);
  std::free(message);
  if (!ok && GetLastError() == ERROR_MORE_DATA) {
    BYTE rest[256];
    DWORD n = 0;
    // ReadFile fails with ERROR_MORE_DATA as long as part of the message remains; the read that
    // takes the last part succeeds and ends the loop, as does any other error.
    while (!ReadFile(pipe, rest, sizeof rest, &n, nullptr) && GetLastError() == ERROR_MORE_DATA) {
    }
    ok = allow_partial;
  }
  return ok ? 1 : 0;
}

}  // namespace

// The length received is dropped, so a reply shorter than the buffer is a success too;
// TransactPipeDword is stricter.
int TransactPipe(HANDLE pipe, DWORD code, const void* data, DWORD length, void* reply, DWORD reply_size) {
  DWORD got = 0;
  return Transact(pipe, code, data, length, reply, reply_size, &got);
}

int TransactPipeDword(HANDLE pipe, DWORD code, const void* data, DWORD length, DWORD* reply) {
  DWORD value = 0, got = 0;
  if (!Transact(pipe, code, data, length, &value, sizeof value, &got)) return 0;
  // A reply of another length is not the dispatcher's.
  if (got != sizeof value) return 0;
  if (reply) *reply = value;
  return 1;
}

// The result tells whether the request was delivered, not whether the dispatcher agreed: that is
// in the reply, which is set to 0 first so that it is defined on failure too. With neither window
// nor pipe the user gets a message.
int SendDispatcherRequest(DWORD code, const void* data, DWORD length, DWORD* reply, HWND window, HANDLE pipe) {
  if (reply) *reply = 0;
  if (!window && !pipe) {
    ReportNumbered(QfErrorCode::kNumbered, IDS_NO_DISPATCHER,
                   {CommonGlobals.DispatcherTitle, CommonGlobals.AppTitleFull});
    return kDispNone;
  }
  // What the receiver would refuse is not sent.
  if (!IsValidRequestLength(code, length) || (length && !data)) return kDispPipeFailure;
  // The window takes the document requests alone and answers any other with nothing done (the
  // house-keeping and stay-resident requests would be lost there, and wait for whatever the
  // window's thread is busy with): those go through the pipe when there is one.
  const bool window_takes = code >= kDispStartDoc && code <= kDispAbortDoc;
  if (window && (window_takes || !pipe)) {
    COPYDATASTRUCT copy{};
    copy.dwData = code;
    copy.cbData = length;
    copy.lpData = const_cast<void*>(data);
    // SendMessage returns after the receiver has handled the data, so the buffer need not outlive
    // the call. If the window has just gone the result is 0 and still counts as sent, which is why
    // SendStartDoc checks the window afterwards.
    const LRESULT r = SendMessage(window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&copy));
    if (reply) *reply = static_cast<DWORD>(r);
    return kDispSent;
  }
  return TransactPipeDword(pipe, code, data, length, reply) ? kDispSent : kDispPipeFailure;
}

// Needs room for MAX_PATH characters in the output, which is left empty on failure.
int BuildProgramCommandLine(const TCHAR* program, const TCHAR* arguments, TCHAR* out) {
  out[0] = 0;
  TCHAR path[MAX_PATH] = {};
  if (!program || !program[0]) return 0;
  // A name with a backslash or colon is taken as a path and used as it stands.
  if (_tcschr(program, '\\') || _tcschr(program, ':')) {
    if (_tcslen(program) >= MAX_PATH) return 0;
    _tcscpy(path, program);
  } else {
    // The package's programs lie in the printer-driver folder of the installed driver version.
    TCHAR folder[MAX_PATH] = {};
    DWORD needed = 0;
    if (!GetPrinterDriverDirectory(nullptr, nullptr, 1, reinterpret_cast<BYTE*>(folder), sizeof folder, &needed))
      return 0;
    const int n = _sntprintf(path, MAX_PATH, TEXT("%s\\%s\\%s"), folder, GetDriverDirectoryVersion(), program);
    if (n < 0 || n >= MAX_PATH) return 0;
  }
  int n = 0;
  if (arguments && arguments[0])
    n = _sntprintf(out, MAX_PATH, TEXT("\"%s\" %s"), path, arguments);
  else
    n = _sntprintf(out, MAX_PATH, TEXT("%s"), path);
  // A result of exactly MAX_PATH means there was no room for the terminating zero. The text is
  // emptied so that a cut command line is never run.
  if (n < 0 || n >= MAX_PATH) {
    out[0] = 0;
    return 0;
  }
  return 1;
}

int BuildDispatcherCommandLine(const TCHAR* arguments, TCHAR* out) {
  return BuildProgramCommandLine(CommonGlobals.DispatcherFile, arguments, out);
}

// With an output buffer the command line is just built there and nothing is started.
int StartProgram(const TCHAR* program, const TCHAR* arguments, TCHAR* out) {
  if (out) return BuildProgramCommandLine(program, arguments, out);
  TCHAR line[MAX_PATH];
  if (!BuildProgramCommandLine(program, arguments, line)) return 0;
  const bool run_once = arguments && _tcsstr(arguments, TEXT("/runonce")) != nullptr;
  return MyCreateProcess(line, SW_SHOWNORMAL, 3, run_once ? 1 : 0, 10000, 1);
}

int StartDispatcher(const TCHAR* arguments, TCHAR* out) {
  return StartProgram(CommonGlobals.DispatcherFile, arguments, out);
}

CDispatcher::CDispatcher(const TCHAR* window_class, const TCHAR* pipe_base)
    : program_(_tcsdup(CommonGlobals.DispatcherFile ? CommonGlobals.DispatcherFile : TEXT(""))),
      window_class_(DupOrNull(window_class)),
      pipe_base_(DupOrNull(pipe_base)) {}

// An object made for a program of the caller's choice is marked, and StartDoc refuses to work on
// it.
CDispatcher::CDispatcher(const TCHAR* program, const TCHAR* window_class, const TCHAR* pipe_base)
    : explicit_program_(1),
      program_(_tcsdup(program ? program : TEXT(""))),
      window_class_(DupOrNull(window_class)),
      pipe_base_(DupOrNull(pipe_base)) {}

CDispatcher::~CDispatcher() {
  ClosePipe();
  free(program_);
  free(window_class_);
  free(pipe_base_);
}

void CDispatcher::ClosePipe() {
  pipe_.reset();
}

// Keeps a connection it already has without testing it; Disconnect must come first to make it look
// again. Success may mean a window without a pipe or the reverse.
int CDispatcher::Connect(int start_when_missing, DWORD timeout) {
  if (window_ || pipe_) return 1;
  int found = 0;
  HANDLE pipe = nullptr;
  // With terminal services the window is not looked for: the pipe's name carries the session, a
  // window class does not.
  if (GetDispatcherSession().terminal_services)
    found = FindDispatcherEx(nullptr, pipe_base_, timeout, nullptr, &pipe);
  else
    found = FindDispatcherEx(window_class_, pipe_base_, timeout, &window_, &pipe);
  pipe_.reset(pipe);
  if (found) return 1;
  // Start calls back into Connect, but with 0 for this argument, so the two do not recurse.
  return start_when_missing ? Start(TEXT("FindDispatcher")) : 0;
}

// A dispatcher already running gets the request, and its answer is ignored; otherwise the program
// is started with the tail on its command line. Both must therefore ask for the same behaviour.
int CDispatcher::StartWith(const TCHAR* source, DWORD request, const TCHAR* tail) {
  if (Connect(0, 0)) {
    SendDispatcherRequest(request, nullptr, 0, nullptr, window_, pipe_.get());
    return 1;
  }
  TCHAR arguments[kArgumentsSize];
  const int n = _sntprintf(arguments, kArgumentsSize, TEXT("/source=%s /housekeeping=minimal %s"), source, tail);
  if (n < 0 || n >= kArgumentsSize) return 0;
  StartProgram(program_, arguments, nullptr);
  // Whether the start worked is judged by a connection appearing within 10 seconds. Choosing retry
  // waits another 10 seconds and does not start the program again.
  for (;;) {
    if (Connect(0, 10000)) return 1;
    if (AskQuestion(QfQuestion::kDispatcherRetry, {CommonGlobals.DispatcherTitle, CommonGlobals.AppTitle}, IDCANCEL) !=
        IDRETRY)
      return 0;
  }
}

int CDispatcher::Start(const TCHAR* source) { return StartWith(source, kDispHouseKeeping, TEXT("/autoexit=1")); }

int CDispatcher::StartPersistent(const TCHAR* source) {
  return StartWith(source, kDispStayResident, TEXT("/autoexit=0"));
}

// Unlike StartWith it does not wait for the new process, so there is no connection afterwards when
// none was there before.
int CDispatcher::RunOnce(const TCHAR* source) {
  if (Connect(0, 0)) {
    SendDispatcherRequest(kDispHouseKeeping, nullptr, 0, nullptr, window_, pipe_.get());
    return 1;
  }
  TCHAR arguments[kArgumentsSize];
  const int n = _sntprintf(arguments, kArgumentsSize, TEXT("/source=%s /housekeeping=minimal /runonce"), source);
  if (n < 0 || n >= kArgumentsSize) return 0;
  return StartProgram(program_, arguments, nullptr);
}

// Returns the job id, or 0 when no document was started.
DWORD CDispatcher::StartDoc(HANDLE printer, const TCHAR* user_sid, const TCHAR* printer_name, const DEVMODE* application,
                            DWORD application_size, DWORD preset_job_id, const TCHAR* document_name) {
  if (explicit_program_) return 0;
  DriverDevMode settings{};
  BuildJobDevMode(printer, user_sid, printer_name, application, application_size, &settings);
  CStartDoc* record = new (std::nothrow) CStartDoc;
  if (!record) {
    ReportInternalText(TEXT("could not create a CStartDoc object"));
    return 0;
  }
  record->SetJobId(preset_job_id);
  record->SetShowDialog(settings.priv.ShowDlg);
#ifdef UNICODE
  record->SetString1W(document_name);
  record->SetString2W(printer_name);
  record->SetString3W(CommonGlobals.HandlerFile);
#else
  record->SetString1(document_name);
  record->SetString2(printer_name);
  record->SetString3(CommonGlobals.HandlerFile);
#endif
  record->SetPdfAction(settings.priv.PdfAction);
  // The stored command may fill its field without a terminating zero; the extra byte supplies one.
  char exec[sizeof settings.priv.Exec + 1] = {};
  std::memcpy(exec, settings.priv.Exec, sizeof settings.priv.Exec);
  record->SetString4(exec);
  // The printer interface made sure of a dispatcher a moment ago, but one that ends by itself once
  // idle may have ended since: it is started again rather than the document given up.
  const DWORD result = SendStartDoc(record, 1) ? job_id_ : 0;
  delete record;
  return result;
}

void CDispatcher::Disconnect() {
  window_ = nullptr;
  ClosePipe();
}

// Tries up to five dispatchers in a row. A job id already in the record takes precedence over the
// one in the reply.
int CDispatcher::SendStartDoc(CStartDoc* record, int start_when_missing) {
  const DWORD preset = record->GetHeader().job_id;
  for (int attempt = 1;; ++attempt) {
    if (!Connect(start_when_missing, kPollMs)) break;
    DWORD reply = 0;
    // Kept because Disconnect clears the member, while the wait below still needs the handle.
    const HWND window = window_;
    const int sent = SendDispatcherRequest(kDispStartDoc, record->GetData(), record->GetSize(), &reply, window_, pipe_.get());
    if (sent == kDispSent && reply != 0 && reply != kDispStartEnding) {
      job_id_ = preset ? preset : reply;
      return 1;
    }
    // A dispatcher that goes on serving refused the job: its handler has said why.
    const int ending = sent != kDispSent || reply == kDispStartEnding || (window && !IsWindow(window));
    if (!ending) return 0;
    // That dispatcher is ending (its idle time was up, or it was asked to end) and took nothing:
    // the document goes to the next one, started afresh when the caller allows it.
    Disconnect();
    if (attempt == kStartAttempts) break;
    // Without this wait the next search could find the ending window again. When there was just a
    // pipe, nothing can be watched and a short pause has to do.
    WaitForWindowGone(window, kEndingDispatcherMs);
    if (!window) Sleep(kPollMs);
  }
  TCHAR details[512];
  LoadStringArgs(details, 512, IDS_DISPATCHER_DETAILS, CommonGlobals.AppTitle, CommonGlobals.DispatcherTitle);
  ReportNumbered(QfErrorCode::kNumbered, IDS_DISPATCHER_MISSING, {CommonGlobals.DispatcherTitle}, details);
  return 0;
}

// On failure the job is aborted here, so the caller need not do it.
int CDispatcher::EndDoc(const TCHAR* job_file) {
  CEndDoc* record = new (std::nothrow) CEndDoc;
  if (!record) {
    ReportInternalText(TEXT("could not create a CEndDoc object"));
    AbortDoc();
    return 0;
  }
  record->SetJobId(job_id_);
  record->SetEndValues(1, 1);
#ifdef UNICODE
  record->SetPathW(job_file);
#else
  record->SetPath(job_file);
#endif
  const int sent = SendDispatcherRequest(kDispEndDoc, record->GetData(), record->GetSize(), nullptr, window_, pipe_.get());
  delete record;
  if (sent == kDispSent) {
    ClosePipe();
    return 1;
  }
  AbortDoc();
  return 0;
}

// Clearing the id makes a second call send nothing; without a started job the pipe is merely
// closed.
void CDispatcher::AbortDoc() {
  if (job_id_) {
    const std::uint32_t id = job_id_;
    SendDispatcherRequest(kDispAbortDoc, &id, sizeof id, nullptr, window_, pipe_.get());
    job_id_ = 0;
  }
  ClosePipe();
}

// The reply is UTF-16 in both builds and is converted for the ANSI one. Returns the first
// character, thus 0 for no text, which is also the outcome without a pipe; a text too long for the
// buffer arrives cut.
TCHAR CDispatcher::TransactText(DWORD code, TCHAR* buffer, int size) {
  if (size <= 0) return 0;
  buffer[0] = 0;
  wchar_t* reply = static_cast<wchar_t*>(std::calloc(static_cast<size_t>(size), sizeof(wchar_t)));
  if (!reply) return 0;
  DWORD got = 0;
  if (pipe_ && Transact(pipe_.get(), code, nullptr, 0, reply, static_cast<DWORD>(size) * sizeof(wchar_t), &got, 1)) {
    // Whatever arrived ends within the buffer.
    const DWORD units = got / sizeof(wchar_t);
    // With size = 10 and 20 bytes received there are 10 units, so the zero goes to index 9 and
    // replaces the last character.
    reply[units < static_cast<DWORD>(size) ? units : static_cast<DWORD>(size) - 1] = 0;
#ifdef UNICODE
    WStrCopyBounded(buffer, size, reply);
#else
    WideToAnsi(buffer, size, reply, CP_ACP);
#endif
  }
  std::free(reply);
  return buffer[0];
}

TCHAR CDispatcher::GetJobFileName(TCHAR* buffer, int size) {
  if (size <= 0) return 0;
  TransactText(kDispNewJobFile, buffer, size);
  // A name outside the jobs folder that is no temporary job file either is dropped, and a local
  // temporary file takes its place. If that cannot be made, the answer stays empty.
  if (buffer[0] && !IsTakenJobFilePath(buffer)) buffer[0] = 0;
  if (!buffer[0]) {
    TCHAR local[MAX_PATH] = {};
    if (MakeTempFileWithExt(kJobFileExtension, local)) TStrCopyBounded(buffer, size, local);
  }
  return buffer[0];
}

TCHAR CDispatcher::GetPrinterJobFileName(const TCHAR* printer_name, TCHAR* buffer, int size) {
  TCHAR jobs[MAX_PATH] = {};
  GetPrinterJobsDir(printer_name, 1, jobs, 1);
  // Has to come before GetJobFileName, which checks the dispatcher's answer against this folder.
  // The setting stays in force for later calls.
  SetDispatcherJobsFolder(jobs);
  return GetJobFileName(buffer, size);
}

TCHAR CDispatcher::GetUserSid(TCHAR* buffer, int size) { return TransactText(kDispUserHive, buffer, size); }
