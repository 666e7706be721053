// Dates and times of the page overlays in the user's regional formats: the short-date and time
// formats of the system profile's [Intl] section, translated into the run-time library's time
// formatting codes. Names of days, months and the AM/PM marker come from the run-time library's
// default locale, so they are English whatever the system's language. 8-bit build only.
#pragma once

#include <ctime>
#include <string>

// The run-time format of a Windows date or time format (dd-MMM-yyyy gives %d-%b-%Y). Letters
// the translation does not know, separators and quoted text pass through unchanged.
std::string FormatTimeString(const char* windows_format);
// The first character from code 32 to 127 that the text does not hold, or 0.
char FindUnusedChar(const char* text);

// Empty texts when the local time cannot be computed or the result exceeds 127 characters.
std::string FormatDate(std::time_t t);
// The time of day only; without seconds when asked and the profile names a time separator.
std::string FormatDateTime(std::time_t t, int no_seconds);
std::string FormatCurrentDate();
std::string FormatCurrentDateTime(int no_seconds);
