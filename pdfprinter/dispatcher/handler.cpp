/*
 * Connects the dispatcher's jobs to a handler library. The constructor turns a plain library name
 * into a full path, loads the module and looks up its entries; each wrapper then calls its entry,
 * or gives a fixed answer when the library lacks it. StartDoc, EndDoc and AbortDoc set default
 * answers and share CallJobEntry, which passes the job as a QfJob record and takes two fields
 * back. The destructor calls the library's closing entries before it unloads the module.
 */
#include "dispatcher/handler.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "common/msgbox.h"
#include "common/packagefolders.h"
#include "common/reports.h"
#include "common/strconv.h"
#include "dispatcher/job.h"
#include "qfx_ids.h"

namespace {

char g_test_folder[MAX_PATH] = {};

// Copies a text with its NUL into a field; 0 when it does not fit.
int PutText(char* field, size_t room, const std::string& text) {
  // The NUL counts: a field of 260 bytes takes a text of 259 characters and refuses one of 260,
  // without cutting it.
  if (text.size() + 1 > room) return 0;
  std::memcpy(field, text.c_str(), text.size() + 1);
  return 1;
}

// An entry that the library does not export leaves the pointer null, which the wrappers test
// before each call.
template <typename T>
void Bind(HMODULE module, const char* name, T* entry) {
  *entry = reinterpret_cast<T>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

}  // namespace

int FillQfJob(const CJob& job, QfJob* record) {
  // Filled as a local and copied out at the end, so a text that fails late, such as exec_command,
  // leaves the caller's record as it was.
  QfJob r{};
  r.always_one = 1;
  r.job_id = job.job_id;
  r.kind = job.kind;
  r.origin = job.origin;
  r.action = job.action;
  r.end_value1 = job.end_value1;
  r.end_value2 = job.end_value2;
  r.extra = job.extra;
  r.pdf_action = job.pdf_action;
  if (!PutText(r.document_name, sizeof r.document_name, job.document_name) ||
      !PutText(r.printer_name, sizeof r.printer_name, job.printer_name) ||
      !PutText(r.job_file, sizeof r.job_file, job.job_file) ||
      !PutText(r.exec_command, sizeof r.exec_command, job.exec_command))
    return 0;
  *record = r;
  return 1;
}

int IsPlainLibraryName(const char* name) {
  if (!name || !name[0] || std::strlen(name) >= MAX_PATH) return 0;
  // No folder, drive or alternate stream; "." and ".." name folders.
  if (std::strpbrk(name, "\\/:") || std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) return 0;
  return 1;
}

void SetHandlerFolderForTests(const char* folder) { StrCopyBounded(g_test_folder, MAX_PATH, folder ? folder : ""); }

int HandlerLibraryPath(const char* name, char* out) {
  out[0] = 0;
  if (!IsPlainLibraryName(name)) return 0;
  if (g_test_folder[0]) {
    const int n = std::snprintf(out, MAX_PATH, "%s\\%s", g_test_folder, name);
    // snprintf returns the length the whole path needs. A folder of 250 characters, the backslash
    // and a name of 9 give 260, which leaves no room for the NUL, so the cut path is cleared and
    // refused.
    if (n < 0 || n >= MAX_PATH) out[0] = 0;
    return out[0] ? 1 : 0;
  }
  return GetDriverFilePath(name, out);
}

CHandlerDll::CHandlerDll(const char* printer, const char* library) {
  StrCopyBounded(printer_, sizeof printer_, printer ? printer : "");
  // No library is a valid state and is not reported: module_ stays empty, and the wrappers give
  // their fixed answers.
  if (!library || !library[0]) return;
  StrCopyBounded(library_, sizeof library_, library);
  char path[MAX_PATH];
  if (!HandlerLibraryPath(library, path)) {
    // No load was tried at this point, so the error is set by hand for the text that the report
    // takes from GetLastErrorText.
    SetLastError(ERROR_INVALID_NAME);
    ReportNumbered(QfErrorCode::kNumbered, IDS_LIBRARY_NOT_LOADED, {library, GetLastErrorText()});
    return;
  }
  // By its full path, and its own imports from its own folder: neither the current directory nor
  // the search path has a say in which code runs in the dispatcher.
  module_.reset(LoadLibraryExA(path, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH));
  if (!module_) {
    ReportNumbered(QfErrorCode::kNumbered, IDS_LIBRARY_NOT_LOADED, {library, GetLastErrorText()});
    return;
  }
  Bind(module_.get(), "CreateHandlerA", &create_handler_a_);
  create_handler_w_ = GetProcAddress(module_.get(), "CreateHandlerW");
  Bind(module_.get(), "DeleteHandler", &delete_handler_);
  Bind(module_.get(), "EmailSettingsA", &email_settings_a_);
  email_settings_w_ = GetProcAddress(module_.get(), "EmailSettingsW");
  Bind(module_.get(), "IsHandlerActive", &is_handler_active_);
  Bind(module_.get(), "OnAbortDocA", &abort_doc_);
  Bind(module_.get(), "OnEndDocA", &end_doc_);
  Bind(module_.get(), "OnDispatcherStartup", &dispatcher_startup_);
  Bind(module_.get(), "OnStartDocA", &start_doc_);
  Bind(module_.get(), "PendingThreads", &pending_threads_);
  Bind(module_.get(), "PreUnload", &pre_unload_);
  Bind(module_.get(), "PublishSettings", &publish_settings_);
  Bind(module_.get(), "QueueFileA", &queue_file_a_);
}

// The order matters: the handler is deleted and the library told of the unload while its code is
// still mapped, and its threads are asked for with wait = 1 last, since a thread still running
// after the unload would have lost its code.
CHandlerDll::~CHandlerDll() {
  if (!module_) return;
  Delete();
  PreUnload();
  PendingThreads(1);
  module_.reset();
}

// The condition groups as (module_ && address) ? 1 : 0, so without a module the answer is 0 and
// GetProcAddress is not called.
int CHandlerDll::HasEntry(const char* name) const { return module_ && GetProcAddress(module_.get(), name) ? 1 : 0; }

// The library's return value becomes handle_, while out is cleared here and then left to the
// library. A second call overwrites handle_, so an earlier handler has to be deleted first.
int CHandlerDll::Create(HandlerCallbackProc callback, DWORD mode, DWORD reserved, HandlerHandle* out) {
  if (out) *out = 0;
  if (!create_handler_a_) return 0;
  handle_ = create_handler_a_(printer_, callback, mode, reserved, out);
  return handle_ != 0;
}

void CHandlerDll::Delete() {
  // Called even when handle_ is 0, as when the destructor follows an explicit Delete.
  if (delete_handler_) delete_handler_(handle_);
  handle_ = 0;
}

int CHandlerDll::EmailSettings(DWORD_PTR a, DWORD_PTR b) { return email_settings_a_ ? email_settings_a_(a, b) : 0; }

int CHandlerDll::IsActive() { return is_handler_active_ ? is_handler_active_(handle_) : 0; }

int CHandlerDll::DispatcherStartup(HandlerCallbackProc callback, int global_house, int local_house, int resident) {
  // A library without this entry counts as started: the answer is 1, where the other wrappers give
  // 0.
  return dispatcher_startup_ ? dispatcher_startup_(callback, global_house, local_house, resident) : 1;
}

int CHandlerDll::PendingThreads(int wait) { return pending_threads_ ? pending_threads_(wait) : 0; }

void CHandlerDll::PreUnload() {
  if (pre_unload_) pre_unload_();
}

int CHandlerDll::PublishSettings() { return publish_settings_ ? publish_settings_() : 0; }

int CHandlerDll::QueueFile(DWORD_PTR a, DWORD_PTR b, DWORD_PTR c, DWORD_PTR d, DWORD_PTR e, DWORD_PTR f) {
  return queue_file_a_ ? queue_file_a_(a, b, c, d, e, f) : 0;
}

CHandler::CHandler(const char* printer, const char* library) : CHandlerDll(printer, library) {}

CHandler::~CHandler() = default;

// Leaves result and release at the caller's presets when the entry is missing, the record cannot
// be allocated or a text does not fit.
void CHandler::CallJobEntry(CJob* job, JobEntry entry, int* result, int* release) {
  if (!entry) return;
  QfJob* record = new (std::nothrow) QfJob;
  if (!record) {
    ReportInternalText(TEXT("could not allocate QfJob"));
    return;
  }
  // The texts were checked against these fields when the job was accepted.
  if (FillQfJob(*job, record)) {
    entry(Handle(), record, result, release);
    // Only action and extra travel back; whatever else the entry changes in the record is lost
    // with it.
    job->action = record->action;
    job->extra = record->extra;
  }
  delete record;
}

void CHandler::StartDoc(CJob* job, int* result, int* release) {
  *result = 1;
  *release = 0;
  CallJobEntry(job, start_doc_, result, release);
}

void CHandler::EndDoc(CJob* job, int* result, int* release) {
  *result = 1;
  *release = 1;
  CallJobEntry(job, end_doc_, result, release);
}

void CHandler::AbortDoc(CJob* job, int* result, int* release) {
  *result = 1;
  *release = 1;
  // Without an abort entry nobody has told the library to stop, so a handler that is still active
  // gets release 0. With the entry, the preset 1 stands unless the entry changes it.
  if (!abort_doc_ && IsActive()) *release = 0;
  CallJobEntry(job, abort_doc_, result, release);
}
