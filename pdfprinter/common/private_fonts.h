// The fonts of print jobs are installed for this process alone and kept out of font lists, so that
// no other program sees them and none outlives the process; they are removed with the same flags,
// without which the system keeps them.
#pragma once

#include <windows.h>

constexpr DWORD kPrivateFont = FR_PRIVATE | FR_NOT_ENUM;
