// One spooler job of the kernel-mode driver, as the spooler-side job writer sees it: the spool data
// arrives in chunks of any size; the settings prefix is collected first, the first stream byte
// announces the job to the dispatcher (with the prefix's settings and the spooler's job id) and
// creates the job file that the dispatcher names, the stream is checked at its start and copied
// into the file, and the end of the document applies the length patches and hands the file over.
// The spooler's own job is cancelled at every end, so that nothing reaches the port. Failures go
// to the error sink; the job is then aborted: its file deleted, the dispatcher's job withdrawn.
#pragma once

#include <windows.h>

#include <memory>

#include "base/handle.h"
#include "common/dispatcherclient.h"
#include "userwriter/spool_stream.h"

class CUserModeJob {
 public:
  // The printer's and the document's names are read from the spooler at once (left empty when it
  // has none to give).
  CUserModeJob(HANDLE printer, DWORD job_id);
  ~CUserModeJob();
  CUserModeJob(const CUserModeJob&) = delete;
  CUserModeJob& operator=(const CUserModeJob&) = delete;

  // Takes the spool bytes; 1 when all were taken. On 0 the caller aborts the job.
  int Write(const BYTE* data, DWORD count);
  // 0 once the page count would wrap around.
  int StartPage();
  // 1 when the job file was completed and handed to the dispatcher. Whatever is left to clean up
  // afterwards is Abort's.
  int EndDoc();
  // Closes and deletes a job file that was not handed over, cancels the spooler's job and
  // withdraws the dispatcher's.
  BOOL Abort();

  DWORD GetJobId() const { return job_id_; }

 private:
  void TakePrefix(const BYTE*& data, DWORD& count);
  int OpenJobFile();
  int CheckStreamStart(const BYTE* data, DWORD count);
  int WriteToFile(const BYTE* data, DWORD count);
  BOOL CancelSpoolerJob();

  HANDLE printer_ = nullptr;
  DWORD job_id_ = 0;  // 0 once cancelled or finished
  WCHAR printer_name_[MAX_PATH] = {};
  WCHAR document_name_[256] = {};
  WCHAR path_[MAX_PATH] = {};  // empty until named, and again once handed over or deleted
  base::File file_;
  DWORD file_bytes_ = 0;
  DWORD pages_ = 0;
  DWORD prefix_received_ = 0;
  BYTE prefix_head_[kSpoolPrefixHeadSize] = {};
  std::unique_ptr<BYTE[]> prefix_;  // the whole prefix, once its head was taken
  DWORD stream_head_received_ = 0;
  BYTE stream_head_[kSpoolStreamHeadSize] = {};
  std::unique_ptr<CDispatcher> dispatcher_;  // made at the first stream byte
};
