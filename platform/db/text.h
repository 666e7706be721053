// Text between the program's ANSI code page and the UTF-16 of the wide ODBC calls.
#pragma once

#include <string>
#include <string_view>

namespace db {

std::wstring AnsiToWide(std::string_view text);
// Characters the code page lacks become '?'.
std::string WideToAnsi(std::wstring_view text);

}  // namespace db
