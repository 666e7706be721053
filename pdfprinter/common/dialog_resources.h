// Facts of a module's dialog resources (whether one exists, its size on a window) and a window's
// icons from a module.
#pragma once

#include <windows.h>

int HasDialogResource(HMODULE module, UINT id);
int GetDialogSize(HMODULE module, UINT id, HWND window, SIZE* size);
void SetWindowIcons(HWND window, HMODULE module, UINT id);
