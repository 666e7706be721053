// Owning wrappers for the handles that are not GDI objects: kernel objects, searches, mapped views,
// menus, windows a function makes for itself, loaded libraries, registry keys, memory blocks,
// printers and services. Whatever is made is given back when the wrapper goes, early returns included.
#pragma once

#include <windows.h>
// The build is lean: the printer and service calls come from headers of their own.
#include <winspool.h>
#include <winsvc.h>

#include <utility>

namespace base {

// A handle given back by Close (a function object) when the wrapper goes; with InvalidIsEmpty,
// INVALID_HANDLE_VALUE means "none" besides null (files).
template <class H, class Close, bool InvalidIsEmpty = false>
class Owned {
 public:
  Owned() = default;
  explicit Owned(H handle) : h_(handle) {}
  ~Owned() { reset(); }
  Owned(Owned&& other) noexcept : h_(other.release()) {}
  Owned& operator=(Owned&& other) noexcept {
    if (this != &other) reset(other.release());
    return *this;
  }
  Owned(const Owned&) = delete;
  Owned& operator=(const Owned&) = delete;

  H get() const { return h_; }
  explicit operator bool() const { return !IsEmpty(h_); }
  void reset(H handle = nullptr) {
    if (!IsEmpty(h_)) Close()(h_);
    h_ = handle;
  }
  // Hands the handle to its new owner.
  H release() { return std::exchange(h_, nullptr); }

 private:
  static bool IsEmpty(H h) {
    if constexpr (InvalidIsEmpty) {
      if (h == INVALID_HANDLE_VALUE) return true;
    }
    return h == nullptr;
  }
  H h_ = nullptr;
};

// The calls that give a handle back.
template <class H, BOOL(WINAPI* Call)(H)>
struct CloseWith {
  void operator()(H handle) const { Call(handle); }
};

// Events, threads, processes, mappings (null when none).
using Handle = Owned<HANDLE, CloseWith<HANDLE, CloseHandle>>;
// Files and pipes (INVALID_HANDLE_VALUE or null when none).
using File = Owned<HANDLE, CloseWith<HANDLE, CloseHandle>, true>;
using Menu = Owned<HMENU, CloseWith<HMENU, DestroyMenu>>;
// A window made for a moment (a hidden helper control), destroyed with the wrapper.
using Window = Owned<HWND, CloseWith<HWND, DestroyWindow>>;
using Library = Owned<HMODULE, CloseWith<HMODULE, FreeLibrary>>;
using Icon = Owned<HICON, CloseWith<HICON, DestroyIcon>>;
// A FindFirstFile search (INVALID_HANDLE_VALUE when none).
using Find = Owned<HANDLE, CloseWith<HANDLE, FindClose>, true>;
// A printer opened with OpenPrinter.
using Printer = Owned<HANDLE, CloseWith<HANDLE, ClosePrinter>>;
// A service control manager or a service opened from it.
using Service = Owned<SC_HANDLE, CloseWith<SC_HANDLE, CloseServiceHandle>>;

// Calls whose answer is not a BOOL.
struct FreeGlobal {
  void operator()(HGLOBAL block) const { GlobalFree(block); }
};
struct FreeLocal {
  void operator()(HLOCAL block) const { LocalFree(block); }
};
struct CloseKey {
  void operator()(HKEY key) const { RegCloseKey(key); }
};
struct UnmapView {
  void operator()(void* view) const { UnmapViewOfFile(view); }
};
// A block of global memory (not one handed to the clipboard, which then owns it).
using Global = Owned<HGLOBAL, FreeGlobal>;
// A block of local memory, as the calls that allocate their answer hand it over (security
// descriptors, SID texts, formatted messages).
using Local = Owned<HLOCAL, FreeLocal>;
using Key = Owned<HKEY, CloseKey>;
// The address of a mapped view of a file mapping, unmapped with the wrapper.
using View = Owned<void*, UnmapView>;

}  // namespace base
