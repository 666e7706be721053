#include "db/value.h"

#include <windows.h>
#include <oleauto.h>

#include "db/text.h"
#include "forms/vb_convert.h"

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

}  // namespace db
