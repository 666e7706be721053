// The check of a numeric field against the range of its up-down control (8-bit build only).
#pragma once
#include <windows.h>

// 1 when the up-down control's buddy edit holds an integer within the control's range (any
// integer when the control is disabled or its range is reversed), stored in *value when given.
// Otherwise 0; unless quiet, the buddy gets the focus with its text selected and a warning names
// the range. A null control or one without a buddy answers 0.
int ValidateSpinBuddy(HWND spin, int* value, int quiet);
