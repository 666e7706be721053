// Scroll bars and progress bars: a value inside a range, refused outside it.
#include "runtime.h"

#include <commctrl.h>

#include <algorithm>

namespace forms {

ScrollBar::ScrollBar(Form* form, Container* container, bool vertical)
    : Control(form, container ? container : form), vertical_(vertical) {
  p_.width = vertical ? 255 : 1215;
  p_.height = vertical ? 1215 : 255;
}

void ScrollBar::create_window() {
  if (make_window("SCROLLBAR", (vertical_ ? SBS_VERT : SBS_HORZ) | WS_TABSTOP, 0, "")) push_range();
}

void ScrollBar::push_range() {
  if (!hwnd_) return;
  SCROLLINFO si{};
  si.cbSize = sizeof si;
  si.fMask = SIF_RANGE | SIF_POS;
  si.nMin = std::min(p_.min, p_.max);
  si.nMax = std::max(p_.min, p_.max);
  si.nPos = p_.value;
  SetScrollInfo(hwnd_, SB_CTL, &si, TRUE);
}

bool ScrollBar::in_range(int v) const { return v >= std::min(p_.min, p_.max) && v <= std::max(p_.min, p_.max); }

bool ScrollBar::Value(int v) {
  if (!usable() || !in_range(v)) return false;
  if (v == p_.value) return true;
  p_.value = v;
  push_range();
  value_changed();
  fire(*this, Change{});
  return true;
}

// A new end of the range pulls the value into it (with Change).
void ScrollBar::range_changed() {
  push_range();
  if (!in_range(p_.value)) Value(std::clamp(p_.value, std::min(p_.min, p_.max), std::max(p_.min, p_.max)));
}

bool ScrollBar::Min(int v) { return set(p_.min, v, v >= -32768 && v <= 32767, [&] { range_changed(); }); }
bool ScrollBar::Max(int v) { return set(p_.max, v, v >= -32768 && v <= 32767, [&] { range_changed(); }); }
bool ScrollBar::SmallChange(int v) { return set(p_.small_change, v, v >= 1 && v <= 32767); }
bool ScrollBar::LargeChange(int v) { return set(p_.large_change, v, v >= 1 && v <= 32767); }

void ScrollBar::scrolled(int code, int pos) {
  const int lo = std::min(p_.min, p_.max), hi = std::max(p_.min, p_.max);
  int v = p_.value;
  bool tracking = false;
  switch (code) {
    case SB_LINEUP: v -= p_.small_change; break;
    case SB_LINEDOWN: v += p_.small_change; break;
    case SB_PAGEUP: v -= p_.large_change; break;
    case SB_PAGEDOWN: v += p_.large_change; break;
    case SB_TOP: v = lo; break;
    case SB_BOTTOM: v = hi; break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION:  // values stay within 16 bits, so the message's position is enough
      v = pos;
      tracking = code == SB_THUMBTRACK;
      break;
    default: return;
  }
  v = std::clamp(v, lo, hi);
  if (v == p_.value) return;
  p_.value = v;
  push_range();
  value_changed();
  fire(*this, tracking ? Event(Scroll{}) : Event(Change{}));
}

ProgressBar::ProgressBar(Form* form, Container* container) : Control(form, container ? container : form) {
  p_.max = 100;
  p_.height = 255;
  p_.width = 2000;
}

void ProgressBar::create_window() {
  if (make_window(PROGRESS_CLASSA, 0, 0, "")) {
    SendMessageA(hwnd_, PBM_SETRANGE32, static_cast<WPARAM>(p_.min), p_.max);
    SendMessageA(hwnd_, PBM_SETPOS, static_cast<WPARAM>(p_.value), 0);
  }
}

bool ProgressBar::Value(int v) {
  return set(p_.value, v, v >= p_.min && v <= p_.max, [&] {
    if (hwnd_) SendMessageA(hwnd_, PBM_SETPOS, static_cast<WPARAM>(v), 0);
  });
}

// The value stays inside the new range (the bar itself keeps its position inside it).
void ProgressBar::range_changed() {
  p_.value = std::clamp(p_.value, p_.min, p_.max);
  if (hwnd_) SendMessageA(hwnd_, PBM_SETRANGE32, static_cast<WPARAM>(p_.min), p_.max);
}

bool ProgressBar::Min(int v) { return set(p_.min, v, v < p_.max, [&] { range_changed(); }); }
bool ProgressBar::Max(int v) { return set(p_.max, v, v > p_.min, [&] { range_changed(); }); }

}  // namespace forms
