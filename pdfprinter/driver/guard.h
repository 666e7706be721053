// The common frame of every driver body: no exception leaves a body (the engine's caller is not
// ours); one that escapes ends the body with ERROR_GEN_FAILURE and the body's failure result. A
// body that records for a device state (`mark`) also marks the state failed whenever its result
// is the failure result, so that nothing more is written for the document.
//
// This frame catches what the driver's own code throws (allocation failures, mainly); faults of
// the processor are not exceptions here. The bodies never depend on catching one: what comes
// from outside is checked before use.
#pragma once

#include "driver/kernel.h"
#include "driver/qfpdev.h"

template <typename Result, typename Body>
Result Guarded(QfPdev* mark, Result failure, Body body) {
  Result result = failure;
  try {
    result = body();
  } catch (...) {
    DriverSetLastError(ERROR_GEN_FAILURE);
    result = failure;
  }
  if (mark && result == failure) mark->job.failed = 1;
  return result;
}
