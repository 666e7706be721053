/*
 * Loads the handler library, binds its entry points by name and passes calls on to those it found.
 * CreatePages keeps the handler's handle for Release, which also runs before each new load.
 */
#include "companions/handler_binding.h"

#include <cwchar>

#include "common/packagefolders.h"

namespace {

template <typename Entry>
void Bind(HMODULE module, const char* name, Entry* entry) {
  *entry = reinterpret_cast<Entry>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

}  // namespace

bool HandlerBinding::Load(const wchar_t* file) {
  Release();
  if (!file || !file[0]) return false;
  wchar_t path[MAX_PATH] = {};
  // A backslash marks a full path, which is used as given; a plain name is completed with the
  // driver folder.
  if (std::wcschr(file, L'\\')) {
    lstrcpynW(path, file, MAX_PATH);
  } else if (!GetDriverFilePath(file, path)) {
    return false;
  }
  // Its own imports come from its own folder: the current directory has no say in what runs here.
  module_.reset(LoadLibraryExW(path, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH));
  if (!module_) return false;
  Bind(module_.get(), "CreateHandlerW", &create_);
  Bind(module_.get(), "DeleteHandler", &delete_);
  Bind(module_.get(), "PreUnload", &pre_unload_);
  Bind(module_.get(), "PendingThreads", &pending_threads_);
  Bind(module_.get(), "EmailSettingsW", &email_settings_);
  return true;
}

int HandlerBinding::CreatePages(const wchar_t* printer, int sheet_mode, SheetPageRecord* pages, int room) {
  if (!create_ || room <= 0) return 0;
  int count = 0;
  handle_ = create_(printer, 0, sheet_mode, pages, &count);
  if (!handle_) return 0;
  return count < 0 ? 0 : (count > room ? room : count);
}

void HandlerBinding::EmailSettings(HWND owner, const wchar_t* printer) {
  if (email_settings_) email_settings_(owner, printer);
}

// The order matters: the handler is deleted and the threads are waited for while the library's
// code is still mapped. The pointers are cleared afterwards because they would lead into unloaded
// memory. A second call finds no module and returns.
void HandlerBinding::Release() {
  if (!module_) return;
  if (delete_) delete_(handle_);
  handle_ = 0;
  if (pre_unload_) pre_unload_();
  if (pending_threads_) pending_threads_(1);
  module_.reset();
  create_ = nullptr;
  delete_ = nullptr;
  pre_unload_ = nullptr;
  pending_threads_ = nullptr;
  email_settings_ = nullptr;
}
