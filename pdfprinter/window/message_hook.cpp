#include "window/message_hook.h"

#include <map>
#include <new>
#include <utility>
#include <vector>

#include "common/msgbox.h"
#include "common/wndplace.h"

namespace {

using HookMap = std::map<HWND, CGetMessageHook*>;

HHOOK g_hook = nullptr;
// Made with the first entry, freed with the last.
HookMap* g_map = nullptr;

// Without entries neither the map nor the hook is kept.
void ReleaseIfEmpty() {
  if (g_map && !g_map->empty()) return;
  delete g_map;
  g_map = nullptr;
  if (g_hook) UnhookWindowsHookEx(g_hook);
  g_hook = nullptr;
}

bool IsRegistered(HWND window, CGetMessageHook* hook) {
  if (!g_map) return false;
  auto found = g_map->find(window);
  return found != g_map->end() && found->second == hook;
}

void OfferMessage(MSG* message) {
  // OnMessage may register or unregister windows (a shortcut that closes a window): walk a copy
  // and skip entries that went meanwhile.
  std::vector<std::pair<HWND, CGetMessageHook*>> entries(g_map->begin(), g_map->end());
  for (const auto& [window, hook] : entries) {
    if (!IsRegistered(window, hook) || !IsWindowAncestor(window, message->hwnd)) continue;
    if (!hook->OnMessage(window, message)) {
      ZeroMemory(message, sizeof *message);
      break;
    }
  }
}

LRESULT CALLBACK GetMessageProc(int code, WPARAM wparam, LPARAM lparam) {
  const HHOOK hook = g_hook;
  if (code >= 0 && wparam == PM_REMOVE && lparam && g_map) {
    // Nothing may unwind into the system's message retrieval.
    try {
      OfferMessage(reinterpret_cast<MSG*>(lparam));
    } catch (...) {
    }
  }
  return CallNextHookEx(hook, code, wparam, lparam);
}

}  // namespace

CGetMessageHook::CGetMessageHook() : watch_(this) {}

CGetMessageHook::~CGetMessageHook() { Unhook(); }

HHOOK CGetMessageHook::GetSharedHook() { return g_hook; }

int CGetMessageHook::HookMessages(HWND window, int delete_with_window, int quiet) {
  if (window_) return 0;
  if (!g_hook) {
    g_hook = SetWindowsHookExA(WH_GETMESSAGE, GetMessageProc, nullptr, GetCurrentThreadId());
    if (!g_hook) {
      if (!quiet) MsgBoxLastError(TEXT("SetWindowsHookEx"));
      ReleaseIfEmpty();
      return 0;
    }
  }
  bool entered = false;
  try {
    if (!g_map) g_map = new HookMap;
    (*g_map)[window] = this;
    entered = true;
  } catch (const std::bad_alloc&) {
  }
  if (!entered) {
    if (!quiet) MsgBoxInternalError(TEXT("CGetMessageHook::HookMessages"));
    ReleaseIfEmpty();
    return 0;
  }
  if (!watch_.Subclass(window, 0, quiet)) {
    g_map->erase(window);
    ReleaseIfEmpty();
    return 0;
  }
  window_ = window;
  delete_with_window_ = delete_with_window;
  return 1;
}

void CGetMessageHook::Unhook() {
  watch_.Unsubclass();
  if (window_ && IsRegistered(window_, this)) g_map->erase(window_);
  window_ = nullptr;
  // Only a registration's end may take the hook away: the map may be empty just after the hook
  // was made, while the first entry is being entered.
  if (g_map) ReleaseIfEmpty();
}

CGetMessageHook::Watch::~Watch() = default;

void CGetMessageHook::Watch::AfterMessage(HWND window, UINT message, WPARAM, LPARAM, LRESULT*) {
  if (message != WM_NCDESTROY || window != owner_->window_) return;
  const int delete_self = owner_->delete_with_window_;
  owner_->Unhook();
  if (delete_self) delete owner_;
}
