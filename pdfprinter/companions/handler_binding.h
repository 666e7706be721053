// The handler library as the printer's property sheets use it: its pages placed into the sheet,
// its e-mail settings, and its handler released with the sheet. The library is loaded by its full
// path in the printer-driver folder (never through the search path); a missing library or entry
// point is no error, it only gives no pages.
#pragma once

#include <windows.h>
#include <prsht.h>

#include "base/handle.h"

// A page record as the handler library fills them, one after another: the record without its later
// members (the activation context), 48 bytes, as every system reads it. The platform's full record
// is longer, so an array of those would not line up with what the library writes.
using SheetPageRecord = PROPSHEETPAGEW_V2;
static_assert(sizeof(SheetPageRecord) == 48);

class HandlerBinding {
 public:
  HandlerBinding() = default;
  ~HandlerBinding() { Release(); }
  HandlerBinding(const HandlerBinding&) = delete;
  HandlerBinding& operator=(const HandlerBinding&) = delete;

  // `file`: a plain file name, looked for in the printer-driver folder, or a full path.
  bool Load(const wchar_t* file);
  bool IsLoaded() const { return static_cast<bool>(module_); }
  // The handler for the printer in the sheet mode, whose pages fill the records from `pages` on
  // (room for `room`); the number of records filled, 0 without library, entry or handler.
  int CreatePages(const wchar_t* printer, int sheet_mode, SheetPageRecord* pages, int room);
  void EmailSettings(HWND owner, const wchar_t* printer);
  // The handler deleted, the library's threads waited for, the library freed.
  void Release();

 private:
  using HandlerHandle = ULONG_PTR;
  base::Library module_;
  HandlerHandle handle_ = 0;
  HandlerHandle(WINAPI* create_)(const wchar_t*, int, int, SheetPageRecord*, int*) = nullptr;
  void(WINAPI* delete_)(HandlerHandle) = nullptr;
  void(WINAPI* pre_unload_)() = nullptr;
  int(WINAPI* pending_threads_)(int) = nullptr;
  void(WINAPI* email_settings_)(HWND, const wchar_t*) = nullptr;
};
