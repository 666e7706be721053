// Owning wrappers for the handles that are not GDI objects: kernel objects, menus, windows a piece
// of code makes for itself, and loaded libraries. Whatever is made is given back when the wrapper
// goes, early returns included.
#pragma once

#include <windows.h>

#include <utility>

namespace base {

// A handle closed by Close when the wrapper goes; Empty() is the value that means "none" besides
// null (INVALID_HANDLE_VALUE for files).
template <class H, BOOL(WINAPI* Close)(H), bool InvalidIsEmpty = false>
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
    if (!IsEmpty(h_)) Close(h_);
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

// Events, threads, processes, mappings (null when none).
using Handle = Owned<HANDLE, CloseHandle>;
// Files and pipes (INVALID_HANDLE_VALUE or null when none).
using File = Owned<HANDLE, CloseHandle, true>;
using Menu = Owned<HMENU, DestroyMenu>;
// A window made for a moment (a hidden helper control), destroyed with the wrapper.
using Window = Owned<HWND, DestroyWindow>;
using Library = Owned<HMODULE, FreeLibrary>;

}  // namespace base
