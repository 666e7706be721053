// The spooler-side printer driver interface of qfxuser2.dll: each entry point works on the job
// object it handed out as the driver handle, inside one guarded frame, so that no exception leaves
// the module into the spooler. A failed write reports nothing as written and aborts the job.
#include "userwriter/exports.h"

#include <new>

#include "common/reports.h"
#include "userwriter/usermode_job.h"

namespace {

CUserModeJob* JobOf(HANDLE handle) { return static_cast<CUserModeJob*>(handle); }

template <typename Result, typename Body>
Result Guarded(Result failure, Body body) {
  try {
    return body();
  } catch (...) {
    return failure;
  }
}

}  // namespace

extern "C" {

HANDLE WINAPI DrvSplStartDoc(HANDLE printer, DWORD job_id) {
  return Guarded<HANDLE>(nullptr, [&]() -> HANDLE {
    CUserModeJob* job = new (std::nothrow) CUserModeJob(printer, job_id);
    if (!job) ReportInternalText(TEXT("could not create CUserModeJob"));
    return job;
  });
}

BOOL WINAPI DrvSplWritePrinter(HANDLE handle, LPVOID buffer, DWORD count, LPDWORD written) {
  if (written) *written = 0;
  CUserModeJob* job = JobOf(handle);
  if (!job) return FALSE;
  return Guarded<BOOL>(FALSE, [&]() -> BOOL {
    if (job->Write(static_cast<const BYTE*>(buffer), count)) {
      if (written) *written = count;
      return TRUE;
    }
    job->Abort();
    return FALSE;
  });
}

BOOL WINAPI DrvSplStartPage(HANDLE handle) {
  CUserModeJob* job = JobOf(handle);
  if (!job) return FALSE;
  return Guarded<BOOL>(FALSE, [&]() -> BOOL { return job->StartPage() ? TRUE : FALSE; });
}

BOOL WINAPI DrvSplEndPage(HANDLE handle) { return handle ? TRUE : FALSE; }

// TRUE only when the job file went to the dispatcher: a job that was refused, had no page or
// could not be completed ends with its file deleted and answers FALSE.
BOOL WINAPI DrvSplEndDoc(HANDLE handle) {
  CUserModeJob* job = JobOf(handle);
  if (!job) return FALSE;
  return Guarded<BOOL>(FALSE, [&]() -> BOOL {
    const int handed_over = job->EndDoc();
    job->Abort();
    return handed_over ? TRUE : FALSE;
  });
}

BOOL WINAPI DrvSplAbort(HANDLE handle) {
  CUserModeJob* job = JobOf(handle);
  if (!job) return FALSE;
  return Guarded<BOOL>(FALSE, [&]() -> BOOL { return job->Abort(); });
}

void WINAPI DrvSplClose(HANDLE handle) {
  CUserModeJob* job = JobOf(handle);
  if (!job) return;
  Guarded<int>(0, [&]() -> int {
    job->Abort();
    delete job;
    return 0;
  });
}

}  // extern "C"
