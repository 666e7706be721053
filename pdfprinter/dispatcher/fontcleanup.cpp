/*
 * Runs the font clean-up of one print job on an idle-priority thread: StartFontCleanup copies the
 * handles out of the caller's list, and the thread waits for the job before it removes the fonts.
 */
#include "dispatcher/fontcleanup.h"

#include <new>
#include <utility>

#include "common/spooler_queries.h"
#include "common/tempfiles.h"

CFontCleanupThread::CFontCleanupThread(const char* printer, DWORD job, std::vector<HGLOBAL> lists)
    : printer_(printer ? printer : ""), job_(job), lists_(std::move(lists)) {}

// Frees no blocks: when the start fails and the thread object is deleted, they must still be valid
// for the caller.
CFontCleanupThread::~CFontCleanupThread() = default;

int CFontCleanupThread::DoWork() {
  WaitForPrintJob(printer_.c_str(), job_);
  for (HGLOBAL block : lists_) RemoveTempFontResources(block);
  lists_.clear();
  return 0;
}

int WINAPI StartFontCleanup(const char* printer, DWORD job, const CPtrArray* lists) {
  std::vector<HGLOBAL> blocks;
  if (lists) {
    for (int i = 0; i < lists->GetSize(); ++i) blocks.push_back(static_cast<HGLOBAL>(lists->GetAt(i)));
  }
  auto* thread = new (std::nothrow) CFontCleanupThread(printer, job, std::move(blocks));
  if (!thread) return 0;
  // Registered, the thread deletes itself at its end and the dispatcher's end waits for it.
  if (!thread->Start(THREAD_PRIORITY_IDLE, 1, nullptr, nullptr)) {
    delete thread;
    return 0;
  }
  return 1;
}
