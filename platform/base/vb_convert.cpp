#include "base/vb_convert.h"

#include <windows.h>
#include <oleauto.h>

#include <charconv>
#include <cfenv>
#include <cmath>
#include <limits>

namespace vb {
namespace {

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

int hex_digit(char c) {
  if (is_digit(c)) return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// &H and &O literals: up to 16 bits they are an Integer, up to 32 bits a Long, as the runtime's
// own literals are ("&HFFFF" is -1).
double radix_value(std::string_view digits, int radix) {
  std::uint64_t v = 0;
  int bits = 0;
  for (char c : digits) {
    int d = radix == 16 ? hex_digit(c) : (c >= '0' && c <= '7' ? c - '0' : -1);
    if (d < 0) break;
    v = v * radix + d;
    if (v > 0xFFFFFFFFull) return static_cast<double>(v);
    bits = v > 0xFFFF ? 32 : 16;
  }
  if (bits == 16) return static_cast<double>(static_cast<std::int16_t>(static_cast<std::uint16_t>(v)));
  return static_cast<double>(static_cast<std::int32_t>(static_cast<std::uint32_t>(v)));
}

// Writes value with the given number of significant digits in the runtime's general form: plain
// digits unless the exponent is below -4 or reaches the digit count, "E+16" / "E-05" otherwise.
template <class T>
std::string general(T value, int digits) {
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, digits);
  std::string s(buf, r.ptr);
  for (char& c : s)
    if (c == 'e') c = 'E';
  return s;
}

std::string sign_blank(std::string s) {
  if (s == "-0") s = "0";
  bool negative = !s.empty() && s[0] == '-';
  std::string digits = negative ? s.substr(1) : s;
  if (digits.size() > 1 && digits[0] == '0' && digits[1] == '.') digits.erase(0, 1);
  return (negative ? "-" : " ") + digits;
}

std::string localised(std::string s) {
  if (s == "-0") s = "0";
  char sep = DecimalSeparator();
  for (char& c : s)
    if (c == '.') c = sep;
  return s;
}

}  // namespace

double Val(std::string_view text) {
  std::string s;
  s.reserve(text.size());
  for (char c : text)
    if (!is_blank(c)) s.push_back(c);

  if (s.size() >= 2 && s[0] == '&') {
    char k = s[1];
    if (k == 'H' || k == 'h') return radix_value(std::string_view(s).substr(2), 16);
    if (k == 'O' || k == 'o') return radix_value(std::string_view(s).substr(2), 8);
    if (is_digit(k)) return radix_value(std::string_view(s).substr(1), 8);
    return 0.0;
  }

  // The longest prefix of the form [sign] digits [. digits] [E|D [sign] digits].
  std::string num;
  std::size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) num.push_back(s[i++]);
  bool mantissa = false;
  while (i < s.size() && is_digit(s[i])) { num.push_back(s[i++]); mantissa = true; }
  if (i < s.size() && s[i] == '.') {
    num.push_back(s[i++]);
    while (i < s.size() && is_digit(s[i])) { num.push_back(s[i++]); mantissa = true; }
  }
  if (!mantissa) return 0.0;
  if (i < s.size() && (s[i] == 'E' || s[i] == 'e' || s[i] == 'D' || s[i] == 'd')) {
    std::size_t j = i + 1;
    std::string exp = "e";
    if (j < s.size() && (s[j] == '+' || s[j] == '-')) exp.push_back(s[j++]);
    std::size_t start = j;
    while (j < s.size() && is_digit(s[j])) exp.push_back(s[j++]);
    if (j > start) num += exp;
  }
  if (num[0] == '+') num.erase(0, 1);
  double v = 0.0;
  auto r = std::from_chars(num.data(), num.data() + num.size(), v);
  if (r.ec == std::errc::result_out_of_range) {
    return num[0] == '-' ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
  }
  return v;
}

std::string Str(double value) { return sign_blank(general(value, 15)); }
std::string StrSng(float value) { return sign_blank(general(value, 7)); }

std::string CStr(double value) { return localised(general(value, 15)); }
std::string CStrSng(float value) { return localised(general(value, 7)); }
std::string CStr(std::int32_t value) { return std::to_string(value); }

std::optional<double> CDbl(std::string_view text) {
  int n = MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring w(static_cast<std::size_t>(n), L'\0');
  if (n > 0) MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), w.data(), n);
  BSTR b = SysAllocStringLen(w.data(), static_cast<UINT>(w.size()));
  if (!b) return std::nullopt;
  double v = 0.0;
  HRESULT hr = VarR8FromStr(b, LOCALE_USER_DEFAULT, 0, &v);
  SysFreeString(b);
  if (FAILED(hr)) return std::nullopt;
  return v;
}

std::optional<float> CSng(std::string_view text) {
  auto d = CDbl(text);
  if (!d || std::fabs(*d) > std::numeric_limits<float>::max()) return std::nullopt;
  return static_cast<float>(*d);
}

double RoundHalfEven(double value) {
  int old = std::fegetround();
  std::fesetround(FE_TONEAREST);
  double r = std::nearbyint(value);
  std::fesetround(old);
  return r;
}

std::optional<std::int16_t> CInt(double value) {
  double r = RoundHalfEven(value);
  if (!(r >= -32768.0 && r <= 32767.0)) return std::nullopt;
  return static_cast<std::int16_t>(r);
}

std::optional<std::int32_t> CLng(double value) {
  double r = RoundHalfEven(value);
  if (!(r >= -2147483648.0 && r <= 2147483647.0)) return std::nullopt;
  return static_cast<std::int32_t>(r);
}

std::optional<std::int16_t> CInt(std::string_view text) {
  auto d = CDbl(text);
  if (!d) return std::nullopt;
  return CInt(*d);
}

std::optional<std::int32_t> CLng(std::string_view text) {
  auto d = CDbl(text);
  if (!d) return std::nullopt;
  return CLng(*d);
}

char DecimalSeparator() {
  char buf[8] = {};
  if (GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, buf, sizeof buf) > 0 && buf[0]) return buf[0];
  return '.';
}

}  // namespace vb
