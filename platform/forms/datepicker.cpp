/*
 * Shows a calendar date in the system's date and time picker and keeps it as a day count in the
 * properties. create_window pushes that count into the new window, and Value(date) stores a new
 * count and pushes it too. What the user picks comes back through notified, which stores the date
 * before it fires Change, so a handler reads the new value. A date equal to the old one fires
 * nothing.
 */
#include "forms/datepicker.h"

#include <windows.h>

#include <commctrl.h>

namespace forms {

namespace {

using namespace std::chrono;

// The date is kept in the control's value as days since 1.1.1970.
int tage(year_month_day d) { return static_cast<int>(sys_days{d}.time_since_epoch().count()); }
// The inverse of tage: 0 is 1.1.1970 and 31 is 1.2.1970.
year_month_day datum(int t) { return year_month_day{sys_days{days{t}}}; }

bool darstellbar(year_month_day d) { return d.ok() && d.year() >= year{1753} && d.year() <= year{9999}; }

SYSTEMTIME systemzeit(year_month_day d) {
  SYSTEMTIME s{};
  s.wYear = static_cast<WORD>(static_cast<int>(d.year()));
  s.wMonth = static_cast<WORD>(static_cast<unsigned>(d.month()));
  s.wDay = static_cast<WORD>(static_cast<unsigned>(d.day()));
  // c_encoding counts from Sunday as 0, just as wDayOfWeek does.
  s.wDayOfWeek = static_cast<WORD>(weekday{sys_days{d}}.c_encoding());
  return s;
}

year_month_day heute() {
  SYSTEMTIME t;
  GetLocalTime(&t);
  return year{t.wYear} / month{t.wMonth} / day{t.wDay};
}

}  // namespace

DatePicker::DatePicker(Form* form, Container* container) : Control(form, container ? container : form) {
  p_.width = 1815;
  p_.height = 315;
  p_.value = tage(heute());
}

DatePicker::~DatePicker() = default;

void DatePicker::create_window() {
  static const bool klasse = [] {
    INITCOMMONCONTROLSEX icc{sizeof icc, ICC_DATE_CLASSES};
    return InitCommonControlsEx(&icc) != FALSE;
  }();
  (void)klasse;
  if (make_window(DATETIMEPICK_CLASSA, DTS_SHORTDATEFORMAT | WS_TABSTOP, 0, "")) push_value();
}

bool DatePicker::push_value() {
  // Without a window this is a success, as create_window pushes the stored value later.
  if (!hwnd_) return true;
  SYSTEMTIME s = systemzeit(datum(p_.value));
  return SendMessageA(hwnd_, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&s)) != 0;
}

year_month_day DatePicker::Value() const {
  touch();
  if (hwnd_) {
    SYSTEMTIME s{};
    if (SendMessageA(hwnd_, DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&s)) == GDT_VALID) {
      const year_month_day d = year{s.wYear} / month{s.wMonth} / day{s.wDay};
      if (darstellbar(d)) return d;
    }
  }
  return datum(p_.value);
}

bool DatePicker::Value(year_month_day d) {
  if (!usable() || !darstellbar(d)) return false;
  // Read before the value is overwritten, and from the window if there is one, so that Change
  // depends on the date last shown.
  const int vorher = tage(Value());
  const int alt = p_.value;
  p_.value = tage(d);
  if (!push_value()) {
    p_.value = alt;
    return false;
  }
  value_changed();
  if (p_.value != vorher) fire(*this, Change{});
  return true;
}

bool DatePicker::notified(const NMHDR& n, LRESULT& r) {
  if (n.code == DTN_DATETIMECHANGE) {
    const auto& c = reinterpret_cast<const NMDATETIMECHANGE&>(n);
    r = 0;
    if (c.dwFlags != GDT_VALID) return true;
    const year_month_day d = year{c.st.wYear} / month{c.st.wMonth} / day{c.st.wDay};
    // The control can report one change twice; the second report matches the stored count and ends
    // here.
    if (!darstellbar(d) || tage(d) == p_.value) return true;
    p_.value = tage(d);
    value_changed();
    fire(*this, Change{});
    return true;
  }
  if (n.code == DTN_CLOSEUP) {
    r = 0;
    fire(*this, CloseUp{});
    return true;
  }
  return false;
}

}  // namespace forms
