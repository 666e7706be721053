// Test helper: a picture of a window as it is on the screen, saved as a BMP file, so that a test
// that shows a new window leaves what it showed beside its results.
#pragma once

#include <windows.h>

#include <string>

namespace test {

// Copies the window's screen area (frame included) from the screen into a 24-bit BMP file at the
// path; false when the window has no area or the file cannot be written.
bool SaveWindowShot(HWND window, const std::string& path);

}  // namespace test
