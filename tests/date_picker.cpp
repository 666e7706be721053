/*
 * Drives a date picker by sending mouse and character messages straight to its window, leaving the
 * real pointer alone. Choosing a day needs the drop-down calendar open before it can be searched,
 * so the code pumps between the two.
 */
#include "tests/date_picker.h"

#include <commctrl.h>

#include "tests/screen.h"

namespace test {

namespace {

void click(HWND h, int x, int y) {
  SendMessageA(h, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
  SendMessageA(h, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
}

}  // namespace

void date_picker_type(HWND picker, const std::string& characters) {
  SetFocus(picker);
  click(picker, 6, 8);
  // The cast keeps a character above 127 from being sign-extended into a huge WPARAM.
  for (char c : characters) SendMessageA(picker, WM_CHAR, static_cast<unsigned char>(c), 0);
  pump(50);
}

bool date_picker_choose(HWND picker, std::chrono::year_month_day day) {
  RECT r{};
  GetClientRect(picker, &r);
  click(picker, r.right - 6, r.bottom / 2);
  pump(100);
  HWND calendar = reinterpret_cast<HWND>(SendMessageA(picker, DTM_GETMONTHCAL, 0, 0));
  if (!calendar || !IsWindowVisible(calendar)) return false;
  const int y = static_cast<int>(day.year());
  const unsigned m = static_cast<unsigned>(day.month()), d = static_cast<unsigned>(day.day());
  RECT c{};
  GetClientRect(calendar, &c);
  // The calendar tells where each point lies; the first point on the day is clicked.
  MCHITTESTINFO hit{};
  hit.cbSize = sizeof hit;
  for (int py = 0; py < c.bottom; py += 3)
    for (int px = 0; px < c.right; px += 3) {
      hit.pt = {px, py};
      // Days of the neighbouring months come back as MCHT_CALENDARDATE with MCHT_NEXT or MCHT_PREV
      // added, so the test for equality passes over them.
      if (SendMessageA(calendar, MCM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)) == MCHT_CALENDARDATE &&
          hit.st.wYear == y && hit.st.wMonth == m && hit.st.wDay == d) {
        click(calendar, px, py);
        pump(100);
        return true;
      }
    }
  return false;
}

}  // namespace test
