#include "common/datefmt.h"

#include <windows.h>

#include "common/globals.h"
#include "common/strings.h"
#include "common/textsearch.h"

namespace {

// The letters of the run-time format that a placeholder must never be taken for.
constexpr char kCodeLetters[] = "%#dmpHIMS";

// One step of the translation: every occurrence of the token, from the left, becomes the text.
// A placeholder step names its placeholder by 1 or 2 instead of a token or text.
struct Step {
  const char* token;
  int token_placeholder;
  const char* text;
  int text_placeholder;
};

// Windows letters overlap (M months, m minutes; h and H two clocks; single and double letters),
// so the order matters: longer tokens first, and single letters held in placeholders while their
// run-time codes, which hold letters of their own, are not yet written.
constexpr Step kSteps[] = {
    {"yyyy", 0, "%Y", 0}, {"yy", 0, nullptr, 1},  {"y", 0, nullptr, 2},    {nullptr, 2, "%#y", 0},
    {nullptr, 1, "%y", 0}, {"MMMM", 0, "%B", 0},  {"MMM", 0, "%b", 0},     {"MM", 0, nullptr, 1},
    {"M", 0, nullptr, 2},  {"mm", 0, "%M", 0},    {"m", 0, "%#M", 0},      {nullptr, 1, "%m", 0},
    {nullptr, 2, "%#m", 0}, {"dddd", 0, "%A", 0}, {"ddd", 0, "%a", 0},     {"dd", 0, nullptr, 1},
    {"d", 0, nullptr, 2},  {nullptr, 2, "%#d", 0}, {nullptr, 1, "%d", 0},  {"HH", 0, nullptr, 1},
    {"H", 0, nullptr, 2},  {nullptr, 2, "%#H", 0}, {nullptr, 1, "%H", 0},  {"hh", 0, "%I", 0},
    {"h", 0, "%#I", 0},    {"ss", 0, "%S", 0},    {"s", 0, "%#S", 0},      {"tt", 0, "%p", 0},
    {"t", 0, "%p", 0},
};

// The minute steps sit in the placeholder group: without placeholders minutes stay as they are.
bool UsesPlaceholder(const Step& s, int index) {
  return s.token_placeholder || s.text_placeholder || index == 9 || index == 10;
}

void ReplaceEvery(std::string& text, const char* token, const char* replacement) {
  // A replacement never holds its own token, but a bound keeps a mistaken table from looping.
  for (std::size_t n = 0; n <= text.size() + 1 && ReplaceFirst(text, token, replacement, 1); ++n) {
  }
}

std::string ReadIntl(const char* key, const char* default_text, DWORD size) {
  std::string value(size, '\0');
  const DWORD n = GetProfileStringA("Intl", key, "", value.data(), size);
  value.resize(n);
  return value.empty() && default_text ? std::string(default_text) : value;
}

std::string FormatLocal(std::time_t t, const std::string& format) {
  const std::tm* local = std::localtime(&t);
  if (!local) return std::string();
  char buffer[128];
  const std::size_t n = std::strftime(buffer, sizeof buffer, format.c_str(), local);
  if (n == 0 || n > 127) return std::string();
  return std::string(buffer, n);
}

}  // namespace

char FindUnusedChar(const char* text) {
  for (unsigned code = 32; code <= 127; ++code) {
    if (!StrChrDbcs(text ? text : "", code, -1)) return static_cast<char>(code);
  }
  return 0;
}

std::string FormatTimeString(const char* windows_format) {
  std::string result = windows_format ? windows_format : "";
  std::string probe = result + kCodeLetters;
  const char p1 = FindUnusedChar(probe.c_str());
  char p2 = 0;
  if (p1) {
    probe += p1;
    p2 = FindUnusedChar(probe.c_str());
  }
  const char placeholders[3] = {0, p1, p2};
  for (int i = 0; i < static_cast<int>(sizeof kSteps / sizeof kSteps[0]); ++i) {
    const Step& s = kSteps[i];
    if (UsesPlaceholder(s, i) && !p2) continue;
    const char token_text[2] = {placeholders[s.token_placeholder], 0};
    const char replacement_text[2] = {placeholders[s.text_placeholder], 0};
    ReplaceEvery(result, s.token ? s.token : token_text, s.text ? s.text : replacement_text);
  }
  return result;
}

std::string FormatDate(std::time_t t) {
  return FormatLocal(t, FormatTimeString(ReadIntl("sShortDate", "dd-MMM-yyyy", 80).c_str()));
}

std::string FormatDateTime(std::time_t t, int no_seconds) {
  std::string format = FormatTimeString(ReadIntl("sTimeFormat", "hh:mm:ss tt", 80).c_str());
  if (no_seconds) {
    const std::string separator = ReadIntl("sTime", nullptr, 8);
    if (!separator.empty()) {
      ReplaceEvery(format, (separator + "%S").c_str(), "");
      ReplaceEvery(format, (separator + "%#S").c_str(), "");
    }
  }
  return FormatLocal(t, format);
}

std::string FormatCurrentDate() { return FormatDate(std::time(nullptr)); }

std::string FormatCurrentDateTime(int no_seconds) { return FormatDateTime(std::time(nullptr), no_seconds); }
