// CPdfPropSheet, the handler object that the handler library's exports drive: one per printer,
// holding the job list that its jobs join and the automatic output of finished jobs. The
// conversion window that the object will show does not exist yet: what the job intake needs of it
// is here without a window (the job list, the automatic conversion on the calling thread, the
// window's start-up counter and the Settings tab's AutoSaveNameUnique). A job meant for the window
// joins the list and is not converted; its file is left for the dispatcher's house-keeping.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "common/qfjob.h"

class CPdfPropSheet {
 public:
  CPdfPropSheet(const char* printer, int mode);
  virtual ~CPdfPropSheet();
  CPdfPropSheet(const CPdfPropSheet&) = delete;
  CPdfPropSheet& operator=(const CPdfPropSheet&) = delete;

  // The end-of-document entry: see the handler library's OnEndDocA.
  void OnEndDoc(QfJob* job, int* result, int* release);
  // Stops a running conversion; the automatic conversion runs on the caller's thread, so there is
  // never one running when another entry is called.
  void StopConversion(int delete_output);
  int IsActive() const;
  int GetMode() const { return mode_; }
  const std::string& GetPrinter() const { return printer_; }

  // The window's job list: 1 when the file was taken (a job file or a packed container).
  int AddJob(const char* path, int temporary);
  // Converts every job of the list into the file, on this thread; 1 success.
  int StartConversion(const std::string& output);
  // The name of the first job file of the list (its title), empty without one.
  std::string FirstJobName() const;
  DWORD GetJobCount() const { return static_cast<DWORD>(jobs_.size()); }

 private:
  struct Job {
    std::string path;
    int temporary = 0;
    int converted = 0;  // a temporary file is deleted with the list only once it went into a PDF
  };
  std::string printer_;
  int mode_ = 0;
  std::vector<Job> jobs_;
  int startup_counter_ = 0;  // non-zero while the window initialises
};

// The Exec command of the printer's stored settings (the user's, then the printer key's
// overrides), empty when none is stored. A job's own command is never used.
std::string StoredExecCommand(const char* printer);
