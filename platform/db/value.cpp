/*
 * Turns dates into day numbers and back through OLE Automation, and field values into text. ToText
 * follows the user's locale, while IsoDateText and ParseDateText use a fixed order of parts.
 * Failures come back as a null value, an empty string or the unchanged text.
 */
#include "db/value.h"

#include <windows.h>
#include <oleauto.h>

#include <cstdio>

#include "db/text.h"
#include "base/vb_convert.h"

namespace db {

Value Value::Date(int year, int month, int day, int hour, int minute, int second) {
  SYSTEMTIME st = {};
  st.wYear = static_cast<WORD>(year);
  st.wMonth = static_cast<WORD>(month);
  st.wDay = static_cast<WORD>(day);
  st.wHour = static_cast<WORD>(hour);
  st.wMinute = static_cast<WORD>(minute);
  st.wSecond = static_cast<WORD>(second);
  double days = 0;
  // The checks use the int arguments because the WORD casts above wrap: month 65537 would pass as
  // 1.
  if (year < 100 || year > 9999 || month < 1 || month > 12 || day < 1 || day > 31 || hour < 0 || hour > 23 ||
      minute < 0 || minute > 59 || second < 0 || second > 59 || !SystemTimeToVariantTime(&st, &days)) {
    return Value();
  }
  return Value::Date(days);
}

std::string Value::ToText() const {
  switch (kind_) {
    case Kind::Null:
      return {};
    case Kind::Number:
      return vb::CStr(number_);
    case Kind::Date: {
      BSTR b = nullptr;
      if (FAILED(VarBstrFromDate(number_, LOCALE_USER_DEFAULT, 0, &b)) || !b) return {};
      std::string out = WideToAnsi(std::wstring_view(b, SysStringLen(b)));
      SysFreeString(b);
      return out;
    }
    case Kind::Text:
    case Kind::Binary:
      break;
  }
  return text_;
}

Value ParseDateText(const std::string& text) {
  int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
  Value v;
  // A date alone fills three parts and leaves the time at zero. "08:30:00" fills only y before the
  // colon stops it, so the second pattern gets its turn.
  if (std::sscanf(text.c_str(), "%d-%d-%d %d:%d:%d", &y, &mo, &d, &h, &mi, &s) >= 3) {
    v = Value::Date(y, mo, d, h, mi, s);
  } else if (std::sscanf(text.c_str(), "%d:%d:%d", &h, &mi, &s) == 3 && h >= 0 && h < 24 && mi >= 0 &&
             mi < 60 && s >= 0 && s < 60) {
    // A time alone falls on day 0: 08:30:00 is 30600 / 86400, about 0.354.
    v = Value::Date((h * 3600 + mi * 60 + s) / 86400.0);
  }
  return v.IsNull() ? Value::Text(text) : v;
}

std::string IsoDateText(double days) {
  SYSTEMTIME st = {};
  if (!VariantTimeToSystemTime(days, &st)) return {};
  char text[32];
  std::snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u:%02u", st.wYear, st.wMonth, st.wDay, st.wHour,
                st.wMinute, st.wSecond);
  return text;
}

}  // namespace db
