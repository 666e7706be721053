// Runs twice: with a German locale (decimal comma) and with a US locale (decimal point).
#include "base/vb_convert.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

bool german() {
  const char* lc = std::getenv("LC_ALL");
  return lc && std::string(lc).rfind("de_", 0) == 0;
}

// "12#5" with the locale's separator in place of '#'.
std::string loc(std::string s) {
  for (char& c : s)
    if (c == '#') c = german() ? ',' : '.';
  return s;
}

TEST(Locale, SeparatorFollowsTheEnvironment) { EXPECT_EQ(vb::DecimalSeparator(), german() ? ',' : '.'); }

TEST(Val, TakesTheLeadingInvariantNumber) {
  struct Case { const char* text; double want; } cases[] = {
      {"", 0},          {"abc", 0},        {" 5", 5},          {"-3", -3},        {"+7", 7},
      {"12.5", 12.5},   {"12,5", 12},      {"1 2", 12},        {" 12 . 5 mm", 12.5},
      {"3abc", 3},      {".5", 0.5},       {"-.5", -0.5},      {"1e3", 1000},     {"1D2", 100},
      {"1E", 1},        {"2E+x", 2},       {"&H10", 16},       {"&HFFFF", -1},    {"&H10000", 65536},
      {"&O17", 15},     {"&17", 15},       {"&", 0},           {"-", 0},          {".", 0},
      {"\t4\r\n2", 42}, {"1.2.3", 1.2},
  };
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(vb::Val(c.text), c.want) << '"' << c.text << '"';
}

TEST(Str, WritesSignBlankInvariantForm) {
  struct Case { double v; const char* want; } cases[] = {
      {5, " 5"}, {0, " 0"}, {-0.0, " 0"}, {-3, "-3"}, {12.5, " 12.5"}, {0.5, " .5"}, {-0.5, "-.5"},
      {1e16, " 1E+16"}, {0.00001, " 1E-05"}, {0.0001, " .0001"}, {123456789012345.0, " 123456789012345"},
      {0.1 + 0.2, " .3"},
  };
  for (const auto& c : cases) EXPECT_EQ(vb::Str(c.v), c.want) << c.v;
  EXPECT_EQ(vb::StrSng(12.3f), " 12.3");
  EXPECT_EQ(vb::StrSng(1.0f / 3.0f), " .3333333");
}

TEST(Str, RoundTripsThroughVal) {
  for (double v : {0.0, 1.0, -17.25, 3.125, 1e-7, 297.0, -0.001})
    EXPECT_DOUBLE_EQ(vb::Val(vb::Str(v)), v) << v;
}

TEST(CStr, UsesTheLocaleSeparator) {
  EXPECT_EQ(vb::CStr(12.5), loc("12#5"));
  EXPECT_EQ(vb::CStr(0.5), loc("0#5"));
  EXPECT_EQ(vb::CStr(-3.0), "-3");
  EXPECT_EQ(vb::CStrSng(12.5f), loc("12#5"));
  EXPECT_EQ(vb::CStrSng(0.1f), loc("0#1"));            // single precision: seven digits
  EXPECT_EQ(vb::CStrSng(1234567.8f), "1234568");
  EXPECT_EQ(vb::CStr(std::int32_t{-2147483647}), "-2147483647");
}

TEST(CDbl, ParsesInTheLocaleAndFailsOnNonNumbers) {
  EXPECT_EQ(vb::CDbl(loc("12#5")), 12.5);
  EXPECT_EQ(vb::CDbl(loc(" -0#25 ")), -0.25);
  EXPECT_EQ(vb::CDbl("42"), 42.0);
  EXPECT_FALSE(vb::CDbl("abc"));
  EXPECT_FALSE(vb::CDbl(""));
  EXPECT_FALSE(vb::CDbl("12mm"));
  // CStr's own output always reads back.
  for (double v : {12.5, -0.125, 297.0, 1e-3}) EXPECT_EQ(vb::CDbl(vb::CStr(v)), v) << v;
  EXPECT_EQ(vb::CSng(vb::CStrSng(12.5f)), 12.5f);
}

TEST(Integers, RoundHalfToEvenAndFailOnOverflow) {
  struct Case { double v; int want; } cases[] = {
      {2.5, 2}, {3.5, 4}, {-2.5, -2}, {-3.5, -4}, {0.5, 0}, {1.5, 2}, {2.4999, 2}, {2.5001, 3},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(vb::CInt(c.v), c.want) << c.v;
    EXPECT_EQ(vb::CLng(c.v), c.want) << c.v;
  }
  EXPECT_EQ(vb::CInt(32767.4), 32767);
  EXPECT_FALSE(vb::CInt(32767.5));
  EXPECT_FALSE(vb::CInt(-32768.6));
  EXPECT_EQ(vb::CLng(40000.0), 40000);
  EXPECT_FALSE(vb::CLng(2147483648.0));
  EXPECT_EQ(vb::CInt(loc("12#5")), 12);
  EXPECT_EQ(vb::CLng(loc("-7#5")), -8);
  EXPECT_FALSE(vb::CInt("x"));
  EXPECT_FALSE(vb::CLng("99999999999"));
}

}  // namespace
