// Named pipes between the package's programs: whether one exists, opening one in message mode, and
// reading and writing length-prefixed records.
#pragma once

#include <windows.h>

int PipeExists(const TCHAR* name);
HANDLE OpenPipe(const TCHAR* name, DWORD timeout);
// Exactly n bytes (free()), or null. Callers bound n by the largest record they accept.
void* ReadFromPipe(HANDLE pipe, DWORD n);
int WriteToPipe(HANDLE pipe, const void* data, DWORD n, DWORD chunk);
