/*
 * Converts strings by calling Windows twice, first without a buffer to learn the length and then
 * to fill a string of that size. Windows converts only to or from UTF-16, so the way between ANSI
 * and UTF-8 leads through a wide string.
 */
#include "db/text.h"

#include <windows.h>

#include <climits>

namespace db {

std::wstring AnsiToWide(std::string_view text) {
  // The API takes lengths as int and fails on zero, so empty and oversized input both give an
  // empty result. As the length is passed explicitly, no terminator is counted in n.
  if (text.empty() || text.size() > INT_MAX) return {};
  int n = MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring out(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), out.data(), n);
  return out;
}

std::string WideToAnsi(std::wstring_view text) {
  if (text.empty() || text.size() > INT_MAX) return {};
  int n = WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr,
                              nullptr);
  std::string out(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()), out.data(), n, nullptr, nullptr);
  return out;
}

std::string AnsiToUtf8(std::string_view text) {
  std::wstring wide = AnsiToWide(text);
  if (wide.empty()) return {};
  int n = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), out.data(), n, nullptr, nullptr);
  return out;
}

std::string Utf8ToAnsi(std::string_view text) {
  if (text.empty() || text.size() > INT_MAX) return {};
  int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), n);
  return WideToAnsi(wide);
}

}  // namespace db
