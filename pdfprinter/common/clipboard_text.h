// Putting a text on the clipboard.
#pragma once

#include <windows.h>

int CopyTextToClipboard(const TCHAR* text);
