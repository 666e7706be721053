// The running program as the forms runtime describes it.
#pragma once

#include <string>

namespace forms {

// Folder of the running program, without a trailing backslash (except for a drive root).
std::string App_Path();

// Tests point the program folder elsewhere; an empty text restores the real one.
void App_Path_umlenken(std::string folder);

}  // namespace forms
