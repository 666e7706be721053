// The conversion window's control of its background conversion: one worker at a time over the
// whole job list, started a little after the last job came, followed through its status record,
// paused, stopped, and waited for behind a progress window before the output commands.
#include <windows.h>

#include <algorithm>
#include <new>

#include "common/file.h"
#include "common/globals.h"
#include "common/msgbox.h"
#include "common/progress.h"
#include "common/reports.h"
#include "handler/output_name.h"
#include "handler/pdf_propsheet.h"
#include "handler/pdf_thread.h"
#include "jobfile/spool_file_list.h"
#include "qfx_ids.h"

namespace {

// Whether a background conversion may start; the Preview tab clears it while bookmarks are edited.
int g_conversion_allowed = 1;

bool FileExists(const std::string& path) {
  return !path.empty() && GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Restores the flag on every way out of a finishing conversion.
class AllowedForNow {
 public:
  AllowedForNow() : saved_(g_conversion_allowed) { g_conversion_allowed = 1; }
  ~AllowedForNow() { g_conversion_allowed = saved_; }
  AllowedForNow(const AllowedForNow&) = delete;
  AllowedForNow& operator=(const AllowedForNow&) = delete;

 private:
  int saved_;
};

}  // namespace

void CPdfPropSheet::SetConversionsAllowed(int allowed) { g_conversion_allowed = allowed ? 1 : 0; }
void CPdfPropSheet::AllowConversions(int allowed) { SetConversionsAllowed(allowed); }
void CPdfPropSheet::FinishConversionForBookmarks() { FinishConversion(nullptr); }
void CPdfPropSheet::StartConversionForBookmarks() { StartConversion(); }
int CPdfPropSheet::IsConversionRunning() { return thread_ && thread_->IsRunning() ? 1 : 0; }

int CPdfPropSheet::OutputPageOf(const std::string& job, int page) const {
  if (!list_bound_) return -2;
  int before = 0;
  for (int i = 0; i < list_->GetSize(); ++i) {
    const CSpoolFile* file = list_->GetFile(i);
    if (file->IsFileDeleted()) continue;  // not converted
    if (page >= 0 && page < file->GetNumPages(1) && lstrcmpiA(file->GetFileName(), job.c_str()) == 0) {
      if (file->IsDeletedPage(page)) return -1;
      return before + file->FilePageToPageIndex(page, 0);
    }
    // A job file without pages still gives one.
    before += std::max(1, file->GetNumPages(0));
  }
  return -1;
}

int CPdfPropSheet::StartConversion() {
  if (!g_conversion_allowed) return 1;
  if (m_hWnd) KillTimer(kStartTimer);
  if (thread_) {
    if (FileExists(output_file_)) {
      if (thread_->IsSuspended()) thread_->Resume();
      if (m_hWnd) SetTimer(kPollTimer, kPollMs);
      return 1;
    }
    StopConversion(1);
  }
  std::vector<ConversionJob> list;
  for (const LiveJob& job : LiveJobs()) list.push_back(ConversionJob{job.path, {}});
  if (list.empty()) return 1;
  CPdfDocSettings settings;
  const LinkStyle* link_style = nullptr;
  CollectDocSettings(settings, link_style);
  // The worker offers its bookmarks to the window and applies the user's edits of them; the
  // tree is filled again by the new conversion.
  settings.Window = this;
  // The worker reads its own copy: the user's bookmarks where their pages are now.
  conversion_bookmarks_ = preview_bookmarks_.KeptForConversion(
      [this](const std::string& job, int page) { return OutputPageOf(job, page); });
  settings.BookmarkDefinitions = &conversion_bookmarks_;
  preview_bookmarks_.OnStartConversion();
  const int unique = settings_tab_.auto_save_name_unique ? 1 : 0;
  const std::string output = MakeOutputFileName(printer_.c_str(), output_name_, FirstJobName().c_str(), unique);
  thread_ = new (std::nothrow) CPdfThread(printer_, list, output, settings, link_style);
  if (!thread_) {
    ReportInternalText("could not create CPdfThread");
    return 0;
  }
  output_file_ = output;
  ++conversion_starts_;
  OfferClipboardRefresh();
  output_state_ = 0;
  thread_->MapStatus();
  thread_->Start(THREAD_PRIORITY_NORMAL, 0, nullptr, nullptr);
  if (m_hWnd) SetTimer(kPollTimer, kPollMs);
  return 1;
}

void CPdfPropSheet::StopConversion(int delete_output) {
  if (m_hWnd) KillTimer(kStartTimer);
  if (!thread_ || stop_guard_) return;
  ++stop_guard_;
  if (m_hWnd) KillTimer(kPollTimer);
  // The worker may be waiting for the window to take a bookmark: the wait lets sent messages in,
  // or neither would ever go on.
  thread_->Stop(0, 0);
  while (thread_->IsRunning()) {
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_SENDMESSAGE);
    MSG msg;
    PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
  }
  thread_->Stop(1, 0);
  delete thread_;
  thread_ = nullptr;
  if (delete_output && output_state_ < 2 && !output_file_.empty()) DeleteFileQuiet(output_file_.c_str(), 1);
  output_file_.clear();
  output_state_ = 0;
  --stop_guard_;
  UpdateStatusFrom(nullptr);
}

void CPdfPropSheet::PauseConversion() {
  if (!thread_ || stop_guard_) return;
  ++stop_guard_;
  if (m_hWnd) KillTimer(kPollTimer);
  thread_->Suspend(1);
  --stop_guard_;
  UpdateStatusFrom(nullptr);
}

int CPdfPropSheet::GetConversionStatus(ConversionStatus* status) {
  *status = ConversionStatus{};
  if (thread_ && !FileExists(output_file_)) StopConversion(1);
  if (!thread_ || !thread_->IsStatusMapped()) return 0;
  *status = thread_->ReadStatus();
  return 1;
}

void CPdfPropSheet::RefreshStatus() {
  ConversionStatus status;
  if (GetConversionStatus(&status)) {
    UpdateStatusFrom(&status);
  } else {
    UpdateStatusFrom(nullptr);
  }
}

bool CPdfPropSheet::HandleTimer(Message& m) {
  if (m.wparam == kPollTimer) {
    ConversionStatus status;
    const int have = GetConversionStatus(&status);
    if (!have || status.State != ConversionRunning) KillTimer(kPollTimer);
    UpdateStatusFrom(have ? &status : nullptr);
    m.result = 0;
    return true;
  }
  if (m.wparam == kStartTimer) {
    KillTimer(kStartTimer);
    if (GetMenuLoopDepth() > 0) {
      pending_start_ = 1;  // starts when the menu closes
    } else {
      StartConversion();
    }
    m.result = 0;
    return true;
  }
  return CQfsPropertySheet::HandleTimer(m);
}

bool CPdfPropSheet::HandleExitMenuLoop(Message& m) {
  CQfsPropertySheet::HandleMenuLoop(m);
  if (pending_start_) {
    pending_start_ = 0;
    StartConversion();
  }
  return true;
}

int CPdfPropSheet::FinishConversion(const char* name) {
  AllowedForNow allowed;
  // Repeated passwords that do not match keep the document from being finished (the tab says why).
  if (HasPage(&security_page_) && !security_page_.ValidatePasswords()) return 0;
  if (!StartConversion() || output_file_.empty()) return 0;
  ConversionStatus status;
  if (thread_ && thread_->IsRunning() && thread_->IsStatusMapped()) {
    thread_->SetPriority(THREAD_PRIORITY_ABOVE_NORMAL);
    if (m_hWnd) KillTimer(kPollTimer);
    UpdateStatusFrom(nullptr);
    HMODULE resources = CommonGlobals.ResourceModule ? CommonGlobals.ResourceModule : GetModuleHandleA(nullptr);
    CProgressWindow progress(GetModuleHandleA(nullptr), resources, "Vo2Ruz_ProgressWndClass", CommonGlobals.AppTitle,
                             11, 11, 1, nullptr);
    progress.SetStatusId(IDS_WRITING_FILE, FindFileName(name && *name ? name : output_file_.c_str()));
    progress.Show(1);
    bool ranged = false;
    for (;;) {
      status = thread_->ReadStatus();
      if (status.BytesTotal > 0) {
        if (!ranged) {
          progress.SetRange(static_cast<int>(status.BytesDone), static_cast<int>(status.BytesTotal));
          ranged = true;
        }
        progress.SetPos(static_cast<int>(status.BytesDone));
      }
      if (status.State == ConversionDone || status.State == ConversionFailed) break;
      if (status.State == ConversionIdle && !thread_->IsRunning()) break;
      if (!progress.PumpMessages()) {
        // Cancelled: the conversion is given up.
        progress.Destroy();
        StopConversion(1);
        return 0;
      }
      MsgWaitForMultipleObjects(0, nullptr, FALSE, kPollMs, QS_ALLINPUT);
    }
    progress.Destroy();
    if (status.State != ConversionDone) return 0;
  }
  if (!thread_) return 0;
  thread_->WaitForExit(0);
  if (!thread_->GetResult()) return 0;
  if (output_state_ == 0) output_state_ = 1;
  return 1;
}
