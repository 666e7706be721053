// Timers: a thread timer, so that it runs in every message loop, nested ones too.
#include "runtime.h"

#include <map>

namespace forms {

namespace {
std::map<UINT_PTR, Timer*>& timers() {
  static std::map<UINT_PTR, Timer*> m;
  return m;
}
}  // namespace

void CALLBACK detail::Runtime::timer_proc(HWND, UINT, UINT_PTR id, DWORD) {
  auto it = timers().find(id);
  if (it != timers().end()) it->second->tick();
}

Timer::Timer(Form* form, Container*) : Control(form, nullptr) { p_.enabled = true; }

Timer::~Timer() { Timer::destroy_window(); }

void Timer::tick() {
  if (p_.enabled && p_.interval > 0) fire(*this, TimerTick{});
}

void Timer::restart() {
  Timer::destroy_window();
  if (!alive_ || !form_ || !form_->Loaded() || !p_.enabled || p_.interval <= 0) return;
  id_ = SetTimer(nullptr, 0, static_cast<UINT>(p_.interval), detail::Runtime::timer_proc);
  if (id_) timers()[id_] = this;
}

void Timer::create_window() { restart(); }

// A timer has no window: its thread timer stands in for one.
void Timer::destroy_window() {
  if (id_) {
    KillTimer(nullptr, id_);
    timers().erase(id_);
    id_ = 0;
  }
}

bool Timer::Interval(int ms) { return set(p_.interval, ms, ms >= 0 && ms <= 65535, [&] { restart(); }); }

bool Timer::Enabled(bool on) { return set(p_.enabled, on, true, [&] { restart(); }); }

}  // namespace forms
