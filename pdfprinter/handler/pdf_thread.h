// CPdfThread, the conversion worker: a worker thread that runs the converter once over a copied
// job list into one PDF file. The thread's shared-memory member holds the conversion's status
// record; the window reads it and the converter writes it, both under that member's lock.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "common/workerthread.h"
#include "handler/pdf_converter.h"

class CPdfThread : public CThread {
 public:
  // The output file is created empty at once (a file that cannot be created is reported by the
  // file layer; the conversion then fails when the writer opens it). The link style, when given, is
  // copied: addresses in the text become links only with one.
  CPdfThread(const std::string& printer, const std::vector<ConversionJob>& jobs, const std::string& output,
             const CPdfDocSettings& settings, const LinkStyle* link_style);
  ~CPdfThread() override;

  int DoWork() override;
  int OnThreadExit() override;

  // The window's side: map the status block (created, named per conversion) and mark it running.
  int MapStatus();
  // A copy of the 20 bytes taken under the lock; zeros without a mapped block.
  ConversionStatus ReadStatus();
  int IsStatusMapped() const { return lock_.GetView() != nullptr; }
  const char* GetStatusName() const { return lock_.GetName(); }
  CSharedMemory& StatusLock() { return lock_; }

  // Empty after a failed conversion.
  const std::string& GetOutputPath() const { return output_; }
  int GetResult() const { return result_; }
  CPdfConverter& GetConverter() { return converter_; }

 private:
  std::vector<ConversionJob> jobs_;
  std::string output_;
  CPdfDocSettings settings_;
  // The window's bookmark edits as they were when the conversion started: the window changes its
  // own list while the worker runs.
  std::vector<CBookmarkItem> definitions_;
  int link_detection_ = 0;
  LinkStyle link_style_;
  CPdfConverter converter_;
  volatile LONG result_ = 0;
};
