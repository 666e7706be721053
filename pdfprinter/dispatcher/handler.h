// The handler libraries that take the dispatcher's jobs: the binding of one library with its
// optional entries (CHandlerDll), the handler object that serves the jobs of one printer and one
// library (CHandler), over the job record and callback of common/qfjob.h. A library named in a
// request is a plain file name; it is loaded by its full path in the printer-driver folder, never
// through the search path.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>

#include "base/handle.h"
#include "common/qfjob.h"

class CJob;

// Fills the record from the job; 0 (record untouched) when a text of the job does not fit its field.
int FillQfJob(const CJob& job, QfJob* record);

// 1 when the name can name a handler library: a plain file name, no folder, drive or stream part.
int IsPlainLibraryName(const char* name);
// The full path of a handler library in the printer-driver folder; 0 when the name is not plain
// or the folder cannot be had.
int HandlerLibraryPath(const char* name, char* out /* MAX_PATH */);
// Tests put their own folder in place of the printer-driver folder; null goes back to it.
void SetHandlerFolderForTests(const char* folder);

class CHandlerDll {
 public:
  // Binds the library (a plain name, empty for none); printer may be null.
  CHandlerDll(const char* printer, const char* library);
  virtual ~CHandlerDll();
  CHandlerDll(const CHandlerDll&) = delete;
  CHandlerDll& operator=(const CHandlerDll&) = delete;
  virtual int IsLoaded() const { return module_ ? 1 : 0; }

  int Create(HandlerCallbackProc callback, DWORD mode, DWORD reserved, HandlerHandle* out);
  void Delete();
  int EmailSettings(DWORD_PTR a, DWORD_PTR b);
  int IsActive();
  int DispatcherStartup(HandlerCallbackProc callback, int global_house, int local_house, int resident);
  int PendingThreads(int wait);
  void PreUnload();
  int PublishSettings();
  int QueueFile(DWORD_PTR a, DWORD_PTR b, DWORD_PTR c, DWORD_PTR d, DWORD_PTR e, DWORD_PTR f);

  HandlerHandle Handle() const { return handle_; }
  const char* PrinterName() const { return printer_; }
  const char* LibraryName() const { return library_; }
  int HasEntry(const char* name) const;

 protected:
  using JobEntry = void(WINAPI*)(HandlerHandle handle, QfJob* job, int* result, int* release);
  JobEntry start_doc_ = nullptr;
  JobEntry end_doc_ = nullptr;
  JobEntry abort_doc_ = nullptr;

 private:
  base::Library module_;
  HandlerHandle(WINAPI* create_handler_a_)(const char*, HandlerCallbackProc, DWORD, DWORD, HandlerHandle*) = nullptr;
  FARPROC create_handler_w_ = nullptr;  // taken, not called
  void(WINAPI* delete_handler_)(HandlerHandle) = nullptr;
  int(WINAPI* email_settings_a_)(DWORD_PTR, DWORD_PTR) = nullptr;
  FARPROC email_settings_w_ = nullptr;  // taken, not called
  int(WINAPI* is_handler_active_)(HandlerHandle) = nullptr;
  int(WINAPI* dispatcher_startup_)(HandlerCallbackProc, int, int, int) = nullptr;
  int(WINAPI* pending_threads_)(int) = nullptr;
  void(WINAPI* pre_unload_)() = nullptr;
  int(WINAPI* publish_settings_)() = nullptr;
  int(WINAPI* queue_file_a_)(DWORD_PTR, DWORD_PTR, DWORD_PTR, DWORD_PTR, DWORD_PTR, DWORD_PTR) = nullptr;
  HandlerHandle handle_ = 0;
  char printer_[260] = {};
  char library_[MAX_PATH] = {};
};

class CHandler : public CHandlerDll {
 public:
  CHandler(const char* printer, const char* library);
  ~CHandler() override;

  // The job entries; result and release come back with the entry's answer or the presets.
  void StartDoc(CJob* job, int* result, int* release);
  void EndDoc(CJob* job, int* result, int* release);
  void AbortDoc(CJob* job, int* result, int* release);

  int reusable = 1;

 private:
  void CallJobEntry(CJob* job, JobEntry entry, int* result, int* release);
};
