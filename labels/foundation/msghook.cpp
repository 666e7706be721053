/*
 * Replaces the window procedure of hooked windows and routes their messages through a MsgHook's
 * handlers. HookWindow gives the lowest free slot to the owner and keeps the previous procedure
 * there; HookWindowProc then runs Before, that procedure and After; UnhookWindow puts the
 * procedure back. The table has no lock, so hooking and the hooked windows must stay on one
 * thread.
 */
#include "foundation/msghook.h"

#include <array>
#include <map>
#include <set>
#include <utility>

namespace {

struct HookSlot {
  HWND hWnd = nullptr;
  MsgHook* Owner = nullptr;  // no ownership: the owner unhooks when it ends
  WNDPROC OldWndProc = nullptr;
  WNDPROC WndProc = nullptr;
  long MsgCount = 0;  // 0: every message is reported
  // Quick filter by message number modulo 257; 522 and 8 both land on flag 8, so MsgKeys has the
  // final word.
  std::array<bool, 257> MsgFlags{};
  std::set<UINT> MsgKeys;
};

std::vector<HookSlot> Slots;  // index 0 unused, slots numbered from 1
std::map<HWND, long> SlotByWindow;
bool SlotsReady = false;
// A counter and not a flag, because window procedures nest when a handler sends further messages.
int pinned = 0;  // window procedures of the table currently running

struct Pin {
  Pin() { ++pinned; }
  ~Pin() { --pinned; }
};

LRESULT HookWindowProc(long slot, HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  Pin pin;
  if (slot <= 0 || slot >= static_cast<long>(Slots.size())) return DefWindowProcA(hwnd, uMsg, wParam, lParam);
  HookSlot& s = Slots[slot];
  MsgHook* owner = s.Owner;
  bool reported = owner && (s.MsgCount <= 0 || (s.MsgFlags[uMsg % 257] && s.MsgKeys.count(uMsg) != 0));
  if (!reported) return CallWindowProcA(s.OldWndProc, hwnd, uMsg, wParam, lParam);

  // Copied before Before runs: a handler may unhook the window and another hook may take over the
  // slot.
  WNDPROC old = s.OldWndProc;
  LRESULT retVal = 0;
  if (owner->Before) owner->Before(uMsg, wParam, lParam, retVal);
  // 0 means Before swallowed the message, and its retVal stands; otherwise the previous
  // procedure's result replaces it.
  if (uMsg != 0) {
    retVal = CallWindowProcA(old, hwnd, uMsg, wParam, lParam);
    // The owner may have let go of the window meanwhile (a nested message unhooked it).
    if (Slots[slot].Owner == owner && owner->After) owner->After(uMsg, wParam, lParam);
  }
  return retVal;
}

// Windows hands a window procedure no slot number, so each fixed slot has an instance with the
// number built in.
template <long N>
LRESULT CALLBACK WindowProcN(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  return HookWindowProc(N, hwnd, uMsg, wParam, lParam);
}

LRESULT CALLBACK WindowProcByCollection(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  auto it = SlotByWindow.find(hwnd);
  if (it == SlotByWindow.end()) return 0;
  return HookWindowProc(it->second, hwnd, uMsg, wParam, lParam);
}

constexpr WNDPROC FixedProcs[10] = {nullptr,        WindowProcN<1>, WindowProcN<2>, WindowProcN<3>, WindowProcN<4>,
                                    WindowProcN<5>, WindowProcN<6>, WindowProcN<7>, WindowProcN<8>, WindowProcN<9>};

long HookWindow(MsgHook* owner, HWND hWnd, const std::vector<UINT>& messages) {
  if (!SlotsReady) {
    Slots.assign(10, HookSlot{});
    for (long i = 1; i <= 9; ++i) Slots[i].WndProc = FixedProcs[i];
    SlotByWindow.clear();
    SlotsReady = true;
  }
  std::set<UINT> keys;
  // Checked before the table or the window is touched, so a refusal changes nothing.
  for (UINT m : messages)
    if (!keys.insert(m).second) return 0;  // the same message twice

  long slot = 1;
  const long top = static_cast<long>(Slots.size()) - 1;
  while (slot <= top && Slots[slot].Owner) ++slot;
  if (slot > top) {
    // Growing moves the slots, which a running window procedure of the table may be using.
    if (pinned > 0) return 0;
    // A top slot of 9 gives 19 entries and a new top of 18, then 37 and 36.
    Slots.resize(static_cast<std::size_t>(top) * 2 + 1);
  }
  HookSlot& s = Slots[slot];
  if (slot > 9) {
    SlotByWindow[hWnd] = slot;
    s.WndProc = WindowProcByCollection;
  }
  s.MsgCount = static_cast<long>(messages.size());
  s.MsgFlags.fill(false);
  s.MsgKeys.clear();
  for (UINT m : messages) s.MsgFlags[m % 257] = true;
  s.MsgKeys = std::move(keys);
  s.hWnd = hWnd;
  s.Owner = owner;
  s.OldWndProc = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrA(hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(s.WndProc)));
  return slot;
}

void UnhookWindow(long slot) {
  if (slot <= 0 || slot >= static_cast<long>(Slots.size())) return;
  Pin pin;
  HookSlot& s = Slots[slot];
  // A window already destroyed has no procedure to restore; its slot is still freed below.
  if (IsWindow(s.hWnd)) SetWindowLongPtrA(s.hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(s.OldWndProc));
  // OldWndProc stays, so a message still arriving through a fixed procedure is passed on to it.
  s.Owner = nullptr;
  s.MsgFlags.fill(false);
  s.MsgKeys.clear();
  if (slot > 9) SlotByWindow.erase(s.hWnd);
}

}  // namespace

MsgHook::MsgHook() = default;

MsgHook::~MsgHook() {
  if (slot_ != 0) UnhookWindow(slot_);
}

bool MsgHook::Hook(HWND hWnd, std::initializer_list<UINT> messages) {
  return Hook(hWnd, std::vector<UINT>(messages));
}

bool MsgHook::Hook(HWND hWnd, const std::vector<UINT>& messages) {
  if (slot_ != 0) {
    // Released first, so the search can find this same slot again; if the new hook fails, the
    // object holds none.
    UnhookWindow(slot_);
    slot_ = 0;
  }
  slot_ = HookWindow(this, hWnd, messages);
  return slot_ != 0;
}

void MsgHook::Unhook() {
  UnhookWindow(slot_);
  slot_ = 0;
}

long MsgHookProc::Slotanzahl() { return SlotsReady ? static_cast<long>(Slots.size()) - 1 : 0; }
WNDPROC MsgHookProc::Sammelprozedur() { return WindowProcByCollection; }
WNDPROC MsgHookProc::Slotprozedur(long slot) {
  return slot > 0 && slot < static_cast<long>(Slots.size()) ? Slots[slot].WndProc : nullptr;
}
