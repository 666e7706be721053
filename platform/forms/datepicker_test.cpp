// The date picker over the system's date and time picker control: its value, typed dates and the
// calendar that drops down and closes again.
#include <windows.h>

#include <commctrl.h>
#include <gtest/gtest.h>

#include "forms/datepicker.h"
#include "forms/globals.h"
#include "tests/date_picker.h"

namespace {

using namespace std::chrono;

class Kalenderform : public forms::Form {
 public:
  forms::DatePicker Datum{this};
  int aenderungen = 0, geschlossen = 0;
  Kalenderform() {
    Caption("Kalender");
    Move(600, 600, 6000, 5000);
    Datum.Move(240, 240, 1815, 315);
    Datum.on.Change = [this] { ++aenderungen; };
    Datum.on.CloseUp = [this] { ++geschlossen; };
  }
};

TEST(DatePicker, ValueRoundTripAndRefusedDates) {
  Kalenderform f;
  f.Load();
  f.Show();
  EXPECT_TRUE(f.Datum.Value(2024y / February / 29));
  EXPECT_EQ(f.Datum.Value(), 2024y / February / 29);
  EXPECT_EQ(f.aenderungen, 1);
  EXPECT_TRUE(f.Datum.Value(2024y / February / 29));
  EXPECT_EQ(f.aenderungen, 1) << "the same date again is no change";
  EXPECT_FALSE(f.Datum.Value(2023y / February / 29));
  EXPECT_FALSE(f.Datum.Value(1700y / January / 1));
  EXPECT_EQ(f.Datum.Value(), 2024y / February / 29);
  SYSTEMTIME s{};
  ASSERT_EQ(SendMessageA(f.Datum.hWnd(), DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&s)), GDT_VALID);
  EXPECT_EQ(s.wYear, 2024);
  EXPECT_EQ(s.wMonth, 2);
  EXPECT_EQ(s.wDay, 29);
  f.Unload();
}

TEST(DatePicker, TypedDayAndTheDroppedCalendar) {
  Kalenderform f;
  f.Load();
  f.Show();
  ASSERT_TRUE(f.Datum.Value(2026y / December / 14));
  f.aenderungen = 0;
  HWND h = f.Datum.hWnd();

  // Two digits into the day field.
  test::date_picker_type(h, "29");
  EXPECT_EQ(f.Datum.Value(), 2026y / December / 29);
  EXPECT_GE(f.aenderungen, 1);
  EXPECT_EQ(f.geschlossen, 0) << "typing opens no calendar";

  // The drop-down button opens the calendar; choosing a day closes it.
  f.aenderungen = 0;
  ASSERT_TRUE(test::date_picker_choose(h, 2026y / December / 3));
  EXPECT_EQ(f.geschlossen, 1);
  EXPECT_EQ(f.aenderungen, 1);
  EXPECT_EQ(f.Datum.Value(), 2026y / December / 3);
  HWND kalender = reinterpret_cast<HWND>(SendMessageA(h, DTM_GETMONTHCAL, 0, 0));
  EXPECT_TRUE(!kalender || !IsWindowVisible(kalender)) << "the calendar is gone";
  f.Unload();
}

}  // namespace
