// A handler library for the dispatcher's tests: every entry the dispatcher calls writes one line
// into the log file named by QF_TH_LOG ("<tick> <entry> <values>"), and answers as the
// environment says at the time of the call:
//   QF_TH_REFUSE_ENDS n   the first n ends answer result 0 (cannot take it now), release 0
//   QF_TH_END_RESULT r    the answer of later ends (default 1); QF_TH_END_RELEASE r (default 1)
//   QF_TH_END2_ONCE 1     the first end answers 2 (end it with a fresh handler)
//   QF_TH_START_RESULT r  the answer of starts (default: the preset); QF_TH_START_RELEASE r
//   QF_TH_ACTIVE n        IsHandlerActive;  QF_TH_PENDING n  PendingThreads;  QF_TH_STARTUP n  OnDispatcherStartup
//   QF_TH_SET_ACTION n    written into the job's action value by each start
//   QF_TH_END_SLEEP ms    each end takes this long, as the conversion of a long job does
//   QF_TH_END_DIE text    an end whose job file's path holds the text ends the process at once, as a
//                         conversion that dies of whatever it meets in the job does
// The process's count of ends is kept in QF_TH_ENDS_SEEN.
// Built twice: with every entry, and (QF_TH_LEAN) without OnAbortDocA and OnDispatcherStartup.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "base/handle.h"
#include "dispatcher/handler.h"

namespace {

LONG g_handles = 0x100;

std::string Env(const char* name) {
  char value[512];
  const DWORD n = GetEnvironmentVariableA(name, value, sizeof value);
  return n && n < sizeof value ? std::string(value, n) : std::string();
}

bool EnvInt(const char* name, int* out) {
  const std::string v = Env(name);
  if (v.empty()) return false;
  *out = std::atoi(v.c_str());
  return true;
}

int EnvOr(const char* name, int fallback) {
  int v = fallback;
  EnvInt(name, &v);
  return v;
}

// The ends this process has seen, kept in its environment: the library is loaded and unloaded
// with its handlers, and the count must outlive that.
int CountEnd() {
  const int n = EnvOr("QF_TH_ENDS_SEEN", 0) + 1;
  SetEnvironmentVariableA("QF_TH_ENDS_SEEN", std::to_string(n).c_str());
  return n;
}

void Log(const char* format, ...) {
  char line[2048];
  int n = std::snprintf(line, sizeof line, "%lu ", GetTickCount());
  va_list args;
  va_start(args, format);
  n += std::vsnprintf(line + n, sizeof line - n - 2, format, args);
  va_end(args);
  if (n > static_cast<int>(sizeof line) - 2) n = sizeof line - 2;
  line[n++] = '\n';
  const std::string path = Env("QF_TH_LOG");
  if (path.empty()) return;
  for (int attempt = 0; attempt < 100; ++attempt) {
    const base::File f(CreateFileA(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_ALWAYS, 0, nullptr));
    if (f) {
      DWORD written = 0;
      WriteFile(f.get(), line, static_cast<DWORD>(n), &written, nullptr);
      return;
    }
    Sleep(5);
  }
}

void LogJob(const char* entry, HandlerHandle h, const QfJob* job) {
  Log("%s %u %08x action=%u end=%u,%u pdf=%u printer=%s doc=%s file=%s exec=%s", entry, static_cast<unsigned>(h),
      job->job_id, job->action, job->end_value1, job->end_value2, job->pdf_action, job->printer_name,
      job->document_name, job->job_file, job->exec_command);
}

}  // namespace

extern "C" {

HandlerHandle WINAPI CreateHandlerA(const char* printer, HandlerCallbackProc, DWORD mode, DWORD reserved, HandlerHandle* out) {
  const HandlerHandle h = static_cast<HandlerHandle>(InterlockedIncrement(&g_handles));
  Log("CreateHandlerA %u printer=%s mode=%u reserved=%u", static_cast<unsigned>(h), printer ? printer : "(null)", mode,
      reserved);
  if (out) *out = h;
  return h;
}

void WINAPI DeleteHandler(HandlerHandle h) { Log("DeleteHandler %u", static_cast<unsigned>(h)); }

int WINAPI IsHandlerActive(HandlerHandle h) {
  const int active = EnvOr("QF_TH_ACTIVE", 0);
  Log("IsHandlerActive %u -> %d", static_cast<unsigned>(h), active);
  return active;
}

void WINAPI OnStartDocA(HandlerHandle h, QfJob* job, int* result, int* release) {
  LogJob("OnStartDocA", h, job);
  EnvInt("QF_TH_START_RESULT", result);
  EnvInt("QF_TH_START_RELEASE", release);
  int action = 0;
  if (EnvInt("QF_TH_SET_ACTION", &action)) job->action = static_cast<std::uint32_t>(action);
}

void WINAPI OnEndDocA(HandlerHandle h, QfJob* job, int* result, int* release) {
  LogJob("OnEndDocA", h, job);
  const std::string die = Env("QF_TH_END_DIE");
  if (!die.empty() && std::string(job->job_file).find(die) != std::string::npos) TerminateProcess(GetCurrentProcess(), 9);
  Sleep(static_cast<DWORD>(EnvOr("QF_TH_END_SLEEP", 0)));
  const int call = CountEnd();
  if (call <= EnvOr("QF_TH_REFUSE_ENDS", 0)) {
    *result = 0;
    *release = 0;
    return;
  }
  if (EnvOr("QF_TH_END2_ONCE", 0) && call == 1) {
    *result = 2;
    *release = 0;
    return;
  }
  EnvInt("QF_TH_END_RESULT", result);
  EnvInt("QF_TH_END_RELEASE", release);
}

#ifndef QF_TH_LEAN
void WINAPI OnAbortDocA(HandlerHandle h, QfJob* job, int*, int*) { LogJob("OnAbortDocA", h, job); }

int WINAPI OnDispatcherStartup(HandlerCallbackProc, int global_house, int local_house, int resident) {
  Log("OnDispatcherStartup %d %d %d", global_house, local_house, resident);
  return EnvOr("QF_TH_STARTUP", 1);
}
#endif

int WINAPI PendingThreads(int wait) {
  const int pending = EnvOr("QF_TH_PENDING", 0);
  Log("PendingThreads %d -> %d", wait, pending);
  return wait ? 0 : pending;
}

void WINAPI PreUnload() { Log("PreUnload"); }

BOOL WINAPI DllMain(HINSTANCE, DWORD reason, void*) {
  if (reason == DLL_PROCESS_ATTACH) Log("Attach");
  if (reason == DLL_PROCESS_DETACH) Log("Detach");
  return TRUE;
}

}  // extern "C"
