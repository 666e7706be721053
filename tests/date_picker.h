// Test helpers for date pickers (the system's date and time picker control): what a user does
// with the mouse and the keyboard, sent to the control's window.
#pragma once

#include <windows.h>

#include <chrono>
#include <string>

namespace test {

// A click on the first field of the date (the day in the German short date), then one character
// message per character.
void date_picker_type(HWND picker, const std::string& characters);
// Drops the calendar down by its button, finds the day on it and clicks it, which closes the
// calendar. False when the calendar did not open or does not show the day.
bool date_picker_choose(HWND picker, std::chrono::year_month_day day);

}  // namespace test
