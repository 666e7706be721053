/*
 * Runs one conversion on a worker thread from its own copies of the jobs and settings. DoWork
 * converts and stores the result, and the exit hook then has the converter release its fonts.
 * Progress passes through a shared-memory record, which is zeroed and marked running under its
 * lock; until it is mapped, ReadStatus returns zeros.
 */
#include "handler/pdf_thread.h"

#include <cstring>

#include "common/file.h"

CPdfThread::CPdfThread(const std::string& printer, const std::vector<ConversionJob>& jobs, const std::string& output,
                       const CPdfDocSettings& settings, const LinkStyle* link_style)
    : jobs_(jobs),
      output_(output),
      settings_(settings),
      link_detection_(link_style != nullptr),
      link_style_(link_style ? *link_style : LinkStyle()),
      converter_(printer) {
  if (settings.BookmarkDefinitions) {
    // The settings carry only a pointer to the definitions, so it is redirected to the copy kept
    // here.
    definitions_ = *settings.BookmarkDefinitions;
    settings_.BookmarkDefinitions = &definitions_;
  }
  File file;
  if (file.Create(output_.c_str())) file.Close();
}

CPdfThread::~CPdfThread() {
  // The worker uses the converter and the job list: it ends before they go.
  Stop(1, 0);
}

int CPdfThread::DoWork() {
  const LinkStyle* style = link_detection_ ? &link_style_ : nullptr;
  const int result = converter_.Convert(jobs_, output_.c_str(), this, settings_, style);
  // Convert is given this string's own buffer, so it is cleared only after the call.
  if (!result) output_.clear();
  InterlockedExchange(&result_, result);
  return 0;
}

int CPdfThread::OnThreadExit() {
  converter_.ReleaseFonts();
  return CThread::OnThreadExit();
}

int CPdfThread::MapStatus() {
  if (!lock_.Map(1, MakeConversionStatusName().c_str(), kConversionStatusSize)) return 0;
  lock_.Lock();
  auto* status = static_cast<ConversionStatus*>(lock_.GetView());
  std::memset(status, 0, sizeof *status);
  status->State = ConversionRunning;
  lock_.Unlock();
  return 1;
}

ConversionStatus CPdfThread::ReadStatus() {
  ConversionStatus copy = {};
  if (!lock_.GetView()) return copy;
  lock_.Lock();
  std::memcpy(&copy, lock_.GetView(), sizeof copy);
  lock_.Unlock();
  return copy;
}
