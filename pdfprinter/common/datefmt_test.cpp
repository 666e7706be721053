// Dates and times in the user's regional formats: the translation of Windows formats into the
// run-time library's codes, the placeholders it borrows, and real formatting with the formats of
// the [Intl] profile section (the German user's own and formats the tests set).
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <ctime>
#include <string>

#include "common/datefmt.h"
#include "common/testdata/double_byte.h"

namespace {

TEST(TimeFormats, WindowsFormatsBecomeRunTimeCodes) {
  struct Case {
    const char* windows;
    const char* expected;
  } cases[] = {
      {"dd-MMM-yyyy", "%d-%b-%Y"},
      {"dd.MM.yyyy", "%d.%m.%Y"},
      {"d/M/yy", "%#d/%#m/%y"},
      {"hh:mm:ss tt", "%I:%M:%S %p"},
      {"HH:mm", "%H:%M"},
      {"dddd, MMMM dd, yyyy", "%A, %B %d, %Y"},
      {"h:m:s t", "%#I:%#M:%#S %p"},
      {"H.y", "%#H.%#y"},
      {"ddd d MMM", "%a %#d %b"},
      {"dd 'de' MMMM", "%d '%#de' %B"},  // quoted text is not recognised as such
      {"dd%yyyy", "%d%%Y"},              // a percent sign passes untranslated
      {"", ""},
      {"[x]", "[x]"},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatTimeString(c.windows), c.expected) << c.windows;
}

TEST(TimeFormats, PlaceholdersAreTheFirstUnusedCharacters) {
  EXPECT_EQ(FindUnusedChar("hh:mm:ss tt%#dmpHIMS"), 33);  // the format holds a blank
  EXPECT_EQ(FindUnusedChar("hh:mm:ss tt%#dmpHIMS!"), 34);
  EXPECT_EQ(FindUnusedChar("dd-MMM-yyyy%#dmpHIMS"), 32);
  EXPECT_EQ(FindUnusedChar("dd-MMM-yyyy%#dmpHIMS "), 33);
  std::string all;
  for (int c = 32; c <= 127; ++c) all += static_cast<char>(c);
  EXPECT_EQ(FindUnusedChar(all.c_str()), 0);
  all.erase(all.find('~'), 1);
  EXPECT_EQ(FindUnusedChar(all.c_str()), '~');
}

TEST(TimeFormats, WithoutPlaceholdersMonthsDaysHoursAndMinutesStay) {
  // Every character from 32 to 127 occurs, so no placeholder is free: the single and double
  // letters that need one stay, the others are translated.
  std::string filler;
  for (int c = 32; c <= 127; ++c) {
    if (!std::strchr("yMmdHhst%", c)) filler += static_cast<char>(c);
  }
  EXPECT_EQ(FormatTimeString(("yyyy MMMM MM mm dd HH hh ss tt" + filler).c_str()),
            "%Y %B MM mm dd HH %I %S %p" + filler);
}

class DoubleByteFormats : public DoubleByte {};

TEST_F(DoubleByteFormats, TrailBytesAreNeverFormatLetters) {
  // 0x83 0x6D is one katakana character whose trail byte is the letter m.
  EXPECT_EQ(FormatTimeString("\x83\x6D" "d"), "\x83\x6D" "%#d");
  EXPECT_EQ(FormatTimeString("yyyy\x94\x4E" "M\x8C\x8E"), "%Y\x94\x4E%#m\x8C\x8E");
  // The trail byte @ of a full-width blank does not count as a used character.
  std::string used;
  for (int c = 32; c < '@'; ++c) used += static_cast<char>(c);
  EXPECT_EQ(FindUnusedChar((used + "\x81\x40").c_str()), '@');
}

// ---- Real formatting with the formats of the profile. ----

// Sets [Intl] values for one test, in a user profile of the test's own. The section is the user's
// regional settings in the registry, from which every program of the Wine prefix takes its date
// formats (tests of other programs parse and write dates meanwhile): so this process's current
// user is redirected to a scratch key that holds a copy of the user's own settings, and the user's
// own are never written.
class IntlProfile : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, kIntl, 0, KEY_READ, &own_), ERROR_SUCCESS);
    own_short_date_ = OwnValue("sShortDate");
    scratch_name_ = "Software\\Quillforge datefmt test " + std::to_string(GetCurrentProcessId());
    RegDeleteTreeA(HKEY_CURRENT_USER, scratch_name_.c_str());
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, scratch_name_.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                              &scratch_, nullptr),
              ERROR_SUCCESS);
    HKEY copy = nullptr;
    ASSERT_EQ(RegCreateKeyExA(scratch_, kIntl, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &copy, nullptr), ERROR_SUCCESS);
    const LONG copied = RegCopyTreeA(own_, nullptr, copy);
    RegCloseKey(copy);
    ASSERT_EQ(copied, ERROR_SUCCESS);
    ASSERT_EQ(RegOverridePredefKey(HKEY_CURRENT_USER, scratch_), ERROR_SUCCESS);
  }
  void TearDown() override {
    RegOverridePredefKey(HKEY_CURRENT_USER, nullptr);
    if (own_) {
      EXPECT_EQ(OwnValue("sShortDate"), own_short_date_) << "the user's own settings were written";
      RegCloseKey(own_);
    }
    if (scratch_) RegCloseKey(scratch_);
    if (!scratch_name_.empty()) RegDeleteTreeA(HKEY_CURRENT_USER, scratch_name_.c_str());
  }
  static bool ReadRaw(const char* key, std::string* value) {
    char buffer[100];
    GetProfileStringA("Intl", key, "\x01", buffer, sizeof buffer);
    *value = buffer;
    return *value != "\x01";
  }
  static void Set(const char* key, const char* value) { ASSERT_TRUE(WriteProfileStringA("Intl", key, value)); }
  std::string OwnValue(const char* name) const {
    char value[100] = {};
    DWORD size = sizeof value - 1;
    return RegQueryValueExA(own_, name, nullptr, nullptr, reinterpret_cast<BYTE*>(value), &size) == ERROR_SUCCESS
               ? value
               : "";
  }

  static constexpr const char* kIntl = "Control Panel\\International";
  HKEY own_ = nullptr, scratch_ = nullptr;
  std::string scratch_name_, own_short_date_;

  // Thursday, 5 March 2026, 7:08:09 in the local time zone (a day, month and hour of one digit).
  static std::time_t Moment() {
    std::tm tm = {};
    tm.tm_year = 126;
    tm.tm_mon = 2;
    tm.tm_mday = 5;
    tm.tm_hour = 7;
    tm.tm_min = 8;
    tm.tm_sec = 9;
    tm.tm_isdst = -1;
    return std::mktime(&tm);
  }
};

TEST_F(IntlProfile, DatesInTheGermanUsersOwnFormat) {
  std::string own;
  ASSERT_TRUE(ReadRaw("sShortDate", &own));
  EXPECT_EQ(own, "d.M.yyyy");  // Wine's German short date
  EXPECT_EQ(FormatDate(Moment()), "5.3.2026");
  std::string time_format;
  ASSERT_TRUE(ReadRaw("sTimeFormat", &time_format));
  EXPECT_EQ(time_format, "HH:mm:ss");
  EXPECT_EQ(FormatDateTime(Moment(), 0), "07:08:09");
  EXPECT_EQ(FormatDateTime(Moment(), 1), "07:08");
}

TEST_F(IntlProfile, DatesInSetFormatsHaveEnglishNames) {
  struct Case {
    const char* format;
    const char* expected;
  } cases[] = {
      {"dd.MM.yyyy", "05.03.2026"},
      {"d/M/yy", "5/3/26"},
      {"dddd, MMMM dd, yyyy", "Thursday, March 05, 2026"},
      {"ddd d-MMM-y", "Thu 5-Mar-26"},
      {"dd 'de' MMMM", "05 '5e' March"},
      {"dd%yyyy", "05%Y"},
  };
  for (const Case& c : cases) {
    Set("sShortDate", c.format);
    EXPECT_EQ(FormatDate(Moment()), c.expected) << c.format;
  }
  Set("sShortDate", "");
  EXPECT_EQ(FormatDate(Moment()), "05-Mar-2026");
  Set("sShortDate", std::string(127, 'x').append("d").c_str());  // too long for the 128 bytes
  EXPECT_EQ(FormatDate(Moment()), std::string(79, 'x'));  // the value is read into 80 characters
  Set("sShortDate", std::string(79, 'd').c_str());
  EXPECT_EQ(FormatDate(Moment()), "");  // 19 day names and more do not fit: empty
}

TEST_F(IntlProfile, TimesWithAndWithoutSeconds) {
  struct Case {
    const char* format;
    const char* separator;  // null: no sTime value
    const char* with_seconds;
    const char* without_seconds;
  } cases[] = {
      {"HH:mm:ss", ":", "07:08:09", "07:08"},
      {"H.m.s", ".", "7.8.9", "7.8"},
      {"hh:mm:ss tt", ":", "07:08:09 AM", "07:08 AM"},
      {"HH:mm:ss", nullptr, "07:08:09", "07:08:09"},
      {"HH:mm:ss", ".", "07:08:09", "07:08:09"},  // another separator removes nothing
      {"", ":", "07:08:09 AM", "07:08 AM"},
  };
  for (const Case& c : cases) {
    Set("sTimeFormat", c.format);
    WriteProfileStringA("Intl", "sTime", c.separator);
    EXPECT_EQ(FormatDateTime(Moment(), 0), c.with_seconds) << c.format;
    EXPECT_EQ(FormatDateTime(Moment(), 1), c.without_seconds) << c.format;
  }
}

TEST_F(IntlProfile, TheCurrentDateAndTime) {
  Set("sShortDate", "yyyy-MM-dd");
  Set("sTimeFormat", "HH:mm");
  const std::time_t before = std::time(nullptr);
  const std::string date = FormatCurrentDate(), time = FormatCurrentDateTime(0);
  const std::time_t after = std::time(nullptr);
  EXPECT_TRUE(date == FormatDate(before) || date == FormatDate(after)) << date;
  EXPECT_TRUE(time == FormatDateTime(before, 0) || time == FormatDateTime(after, 0)) << time;
  EXPECT_EQ(date.size(), 10u);
}

}  // namespace
