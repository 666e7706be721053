// Text between the program's ANSI code page and the UTF-16 of the wide ODBC calls or UTF-8.
#pragma once

#include <string>
#include <string_view>

namespace db {

std::wstring AnsiToWide(std::string_view text);
// Characters the code page lacks become '?'.
std::string WideToAnsi(std::wstring_view text);

// Text between the ANSI code page and UTF-8, the encoding of the local database engine.
std::string AnsiToUtf8(std::string_view text);
std::string Utf8ToAnsi(std::string_view text);

}  // namespace db
