// A picture of a window as the screen shows it, for looking at a test's window afterwards.
#pragma once

#include <windows.h>

#include <string>

namespace test {

// Copies the window's screen area from the screen into a 24-bit BMP file; false when the window
// has no area or the file cannot be written.
bool SaveWindowShot(HWND window, const std::string& path);

}  // namespace test
