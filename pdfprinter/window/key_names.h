// The names of keys in the shortcut column of menus: texts of the resource library, with English
// names where the library has none.
#pragma once

#include <windows.h>

#include "classlib/classlib.h"

// The resource string (class library's resource handle), or `default_text` when it is missing
// or empty.
CString LoadStringOrDefault(UINT id, const char* default_text);

CString LoadKeyNameCtrl();   // 10619, "Ctrl"
CString LoadKeyNameDel();    // 10616, "Del"
CString LoadKeyNameDown();   // 10621, "Down"
CString LoadKeyNameIns();    // 10617, "Ins"
CString LoadKeyNameShift();  // 10618, "Shift"
CString LoadKeyNameUp();     // 10620, "Up"
