// Names of the kernel objects and window classes through which the package's processes meet.
// Every module, 8-bit or wide, builds the same names by one rule: "QFX", the product number 2 and
// the object's own name, with the `Global\` or `Local\` namespace in front where Windows has them
// (from Windows 2000 on). Texts that do not fit are cut to the room given.
#pragma once

#include <windows.h>

inline constexpr int kObjectNameSize = 64;

void MakeObjectName(const TCHAR* name, TCHAR* out, int size);
void MakeGlobalObjectName(const TCHAR* name, TCHAR* out, int size);
void MakeLocalObjectName(const TCHAR* name, TCHAR* out, int size);
// Fills the ten names of CommonGlobals; needs the Windows version kinds.
void MakeObjectNames();
