/*
 * Turns one spooler job's chunks into a job file and passes it to the dispatcher. Write fills the
 * settings prefix through TakePrefix; the first stream byte then opens the file in OpenJobFile,
 * and stream bytes go through CheckStreamStart and WriteToFile. EndDoc patches, closes and hands
 * over the file, or leaves path_ set for a following Abort to delete. A zero job_id_ and an empty
 * path_ mark what is already done, so Abort can follow any ending.
 */
#include "userwriter/usermode_job.h"

#include <winspool.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "common/file.h"
#include "common/globals.h"
#include "common/msgbox.h"
#include "common/printer.h"
#include "common/reports.h"
#include "common/strconv.h"
#include "qfx_ids.h"

namespace {

// A dispatcher that is already up answers its pipe at once; one that is not is started by the
// start of the job.
constexpr DWORD kFindDispatcherMs = 250;
constexpr int kSidSize = 256;
// The version the writer reads, as the refusals name it.
constexpr TCHAR kReadVersion[] = TEXT("12");

// The first call passes no buffer just to learn the size, so it is expected to fail with
// ERROR_INSUFFICIENT_BUFFER. A record that outgrows that size before the second call gives an
// empty vector.
std::vector<BYTE> JobRecord(HANDLE printer, DWORD job_id) {
  DWORD needed = 0;
  if (GetJobW(printer, job_id, 2, nullptr, 0, &needed) || GetLastError() != ERROR_INSUFFICIENT_BUFFER || needed == 0)
    return {};
  std::vector<BYTE> record(needed);
  if (!GetJobW(printer, job_id, 2, record.data(), needed, &needed)) return {};
  return record;
}

void ReportVersion(const TCHAR* found) {
  ReportNumbered(QfErrorCode::kNumbered, IDS_SPOOL_VERSION, {kReadVersion, found, CommonGlobals.AppTitle});
}

}  // namespace

CUserModeJob::CUserModeJob(HANDLE printer, DWORD job_id) : printer_(printer), job_id_(job_id) {
  const std::vector<BYTE> info = GetPrinterInfo2(printer, 1);
  if (info.size() >= sizeof(PRINTER_INFO_2W)) {
    const auto* p = reinterpret_cast<const PRINTER_INFO_2W*>(info.data());
    if (p->pPrinterName) WStrCopyBounded(printer_name_, MAX_PATH, p->pPrinterName);
  }
  const std::vector<BYTE> job = JobRecord(printer, job_id);
  if (job.size() >= sizeof(JOB_INFO_2W)) {
    // The record's strings lie in the same buffer, so the name is copied out before the vector
    // goes.
    const auto* j = reinterpret_cast<const JOB_INFO_2W*>(job.data());
    if (j->pDocument) WStrCopyBounded(document_name_, 256, j->pDocument);
  }
}

CUserModeJob::~CUserModeJob() = default;

// Moves data and count past what it takes. It stops after the 8 head bytes until prefix_ exists:
// with chunks of 3 and 6 bytes, the second call takes 5 and leaves 1; Write then checks the head,
// allocates prefix_ and calls again for that byte, which brings prefix_received_ to 9.
void CUserModeJob::TakePrefix(const BYTE*& data, DWORD& count) {
  if (prefix_received_ < kSpoolPrefixHeadSize) {
    const DWORD take = std::min(count, kSpoolPrefixHeadSize - prefix_received_);
    std::memcpy(prefix_head_ + prefix_received_, data, take);
    prefix_received_ += take;
    data += take;
    count -= take;
  }
  if (prefix_received_ < kSpoolPrefixHeadSize || !prefix_) return;
  const DWORD take = std::min(count, kSpoolPrefixSize - prefix_received_);
  std::memcpy(prefix_.get() + prefix_received_, data, take);
  prefix_received_ += take;
  data += take;
  count -= take;
}

int CUserModeJob::Write(const BYTE* data, DWORD count) {
  if (!job_id_ || !data) return 0;
  if (file_bytes_ == 0 && prefix_received_ < kSpoolPrefixSize) {
    TakePrefix(data, count);
    if (prefix_received_ >= kSpoolPrefixHeadSize && !prefix_) {
      if (!IsKernelPrefixHead(prefix_head_)) {
        TCHAR unknown[128] = {};
        LoadStringArgs(unknown, 128, IDS_SPOOL_PREFIX_UNKNOWN);
        ReportVersion(unknown);
        return 0;
      }
      prefix_.reset(new (std::nothrow) BYTE[kSpoolPrefixSize]);
      if (!prefix_) {
        ReportInternalText(TEXT("could not allocate pre-file header"));
        return 0;
      }
      std::memcpy(prefix_.get(), prefix_head_, kSpoolPrefixHeadSize);
      TakePrefix(data, count);
    }
    if (prefix_received_ < kSpoolPrefixSize) return 1;
  }
  // A chunk that ends exactly with the prefix starts no job yet.
  if (count == 0) return 1;
  if (!path_[0] && !OpenJobFile()) return 0;
  if (stream_head_received_ < kSpoolStreamHeadSize && !CheckStreamStart(data, count)) return 0;
  return WriteToFile(data, count);
}

int CUserModeJob::OpenJobFile() {
  if (!dispatcher_) {
    dispatcher_.reset(new (std::nothrow) CDispatcher(CommonGlobals.Names.DispWndClass, CommonGlobals.DispatcherPipeBase));
    if (!dispatcher_) {
      ReportInternalText(TEXT("could not create a CDispatcher object"));
      return 0;
    }
  }
  WCHAR sid[kSidSize] = {};
  // Without a connection sid stays empty, and StartDoc is still called.
  if (dispatcher_->Connect(0, kFindDispatcherMs)) dispatcher_->GetUserSid(sid, kSidSize);
  const auto* settings = reinterpret_cast<const DEVMODEW*>(prefix_.get() + kSpoolPrefixHeadSize);
  if (!dispatcher_->StartDoc(printer_, sid, printer_name_, settings, kSpoolSettingsSize, job_id_, document_name_))
    return 0;
  // Only a file in the printer's jobs folder, or the package's own temporary job file, is taken,
  // whatever the one answering on the pipe names.
  if (!dispatcher_->GetPrinterJobFileName(printer_name_, path_, MAX_PATH)) return 0;
  // Read access is needed because ApplySpoolPatches reads the trailer back through this handle.
  file_.reset(CreateFileW(path_, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                          FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file_) {
    ReportNumbered(QfErrorCode::kNumbered, IDS_FILE_WRITE_FAILED, {path_, GetLastErrorText()});
    return 0;
  }
  return 1;
}

// Copies the bytes without consuming them, as WriteToFile needs the whole chunk. With chunks of 5
// bytes the verdict falls on the third, when 10 bytes are already in the file, so a refusal relies
// on Abort to delete it.
int CUserModeJob::CheckStreamStart(const BYTE* data, DWORD count) {
  const DWORD take = std::min(count, kSpoolStreamHeadSize - stream_head_received_);
  std::memcpy(stream_head_ + stream_head_received_, data, take);
  stream_head_received_ += take;
  if (stream_head_received_ < kSpoolStreamHeadSize) return 1;
  DWORD found = 0;
  if (CheckStreamHead(stream_head_, &found)) return 1;
  TCHAR version[16];
  wsprintfW(version, L"%lu", static_cast<unsigned long>(found));
  ReportVersion(version);
  return 0;
}

int CUserModeJob::WriteToFile(const BYTE* data, DWORD count) {
  DWORD written = 0;
  if (!WriteFile(file_.get(), data, count, &written, nullptr) || written != count) {
    ReportNumbered(QfErrorCode::kNumbered, IDS_FILE_WRITE_FAILED, {path_, GetLastErrorText()});
    return 0;
  }
  file_bytes_ += count;
  return 1;
}

int CUserModeJob::StartPage() {
  // Past 0xFFFFFFFF the count becomes 0, which EndDoc would take for a document without pages.
  if (++pages_ == 0) {
    Abort();
    return 0;
  }
  return 1;
}

int CUserModeJob::EndDoc() {
  int handed_over = 0;
  if (file_ && pages_ > 0) {
    if (!ApplySpoolPatches(file_.get())) {
      ReportInternalText(TEXT("error while patching file"));
    } else {
      // Closed before the handover, since this handle lets others open the file for reading only.
      file_.reset();
      if (dispatcher_ && dispatcher_->EndDoc(path_)) {
        // The file is the dispatcher's now.
        path_[0] = 0;
        handed_over = 1;
      }
    }
  }
  // Zeroes job_id_, so the Abort that follows in DrvSplEndDoc does not withdraw the dispatcher's
  // job again.
  if (job_id_) {
    CancelSpoolerJob();
    if (!handed_over && dispatcher_) dispatcher_->AbortDoc();
  }
  return handed_over;
}

BOOL CUserModeJob::CancelSpoolerJob() {
  const BOOL cancelled = SetJobW(printer_, job_id_, 0, nullptr, JOB_CONTROL_CANCEL);
  // Cleared even when the cancel failed, so it is not tried again and Write refuses further data.
  job_id_ = 0;
  return cancelled;
}

BOOL CUserModeJob::Abort() {
  // Closed first: the handle does not share deletion, so the delete would fail while it is open.
  file_.reset();
  BOOL result = TRUE;
  if (path_[0]) {
    result = DeleteFileQuiet(path_, 1);
    path_[0] = 0;
  }
  if (job_id_) {
    const BOOL cancelled = CancelSpoolerJob();
    // The dispatcher's withdrawal stands for the cancel: it has no spooler job of its own to lose.
    if (dispatcher_)
      dispatcher_->AbortDoc();
    else
      result = result && cancelled;
  }
  return result;
}
