// What the Setup page offers beside its page procedure (sheet_pages.h).
#pragma once

#include <windows.h>

// The program a command line names (MAX_PATH): up to the next double quote when the line begins
// with one, else up to the first space; empty when it does not fit.
void CommandProgram(const wchar_t* command, wchar_t* program);
