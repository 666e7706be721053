// The removal of fonts that a handler library installed for a job printed on a real printer: the
// spooler must see them until the job has left it, so the handler hands their lists to the
// dispatcher (through the address that callback code 202 answers), whose thread outlives the
// handler, waits for the job and then removes the fonts and their files.
//
// Handler libraries of this version install a job's fonts privately for their own conversion and
// hand over nothing: the clean-up then stays idle. It serves handler libraries that installed fonts
// for the spooler, as earlier versions did.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "classlib/collections.h"
#include "common/workerthread.h"

class CFontCleanupThread : public CThread {
 public:
  // The blocks (font lists in the form RemoveTempFontResources takes) become the thread's.
  CFontCleanupThread(const char* printer, DWORD job, std::vector<HGLOBAL> lists);
  ~CFontCleanupThread() override;
  int DoWork() override;

 private:
  std::string printer_;
  DWORD job_;
  std::vector<HGLOBAL> lists_;
};

// 1 when the clean-up thread started (the blocks are then the dispatcher's); 0 leaves the blocks
// with the caller. The standard calling convention with three arguments, for handler libraries.
int WINAPI StartFontCleanup(const char* printer, DWORD job, const CPtrArray* lists);
