// Number conversions with the semantics of the forms runtime the label program was written for.
//
// Two families, never mixed:
// - invariant: Val (leading number, point as decimal separator, blanks ignored, 0 when nothing
//   parses) and Str (leading blank for zero and positive numbers, point as decimal separator);
// - user locale: CStr/CStrSng (the locale's decimal separator, no grouping) and CDbl/CSng/CInt/CLng,
//   which fail on text that is not a number. Integer conversions round half to even and fail on
//   overflow.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vb {

double Val(std::string_view text);

// Str$ of a Double (15 significant digits) and of a Single (7 significant digits):
// " 5", "-3", " .5", " 1E+16".
std::string Str(double value);
std::string StrSng(float value);

// CStr in the user locale: "12,5" on a German system, "0,5" with its leading zero.
std::string CStr(double value);
std::string CStrSng(float value);
std::string CStr(std::int32_t value);

std::optional<double> CDbl(std::string_view text);
std::optional<float> CSng(std::string_view text);
std::optional<std::int16_t> CInt(std::string_view text);
std::optional<std::int32_t> CLng(std::string_view text);
std::optional<std::int16_t> CInt(double value);
std::optional<std::int32_t> CLng(double value);

// Round to the nearest integer, halves to the even neighbour (2.5 -> 2, 3.5 -> 4).
double RoundHalfEven(double value);

// The user locale's decimal separator (',' on German systems).
char DecimalSeparator();

}  // namespace vb
