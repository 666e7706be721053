// Reaching outside the process for the user: whether a computer answers on the network at all
// (serverprobe.h), the printer's command run on a finished PDF file, and the computer's and user's
// names as texts. 8-bit modules only.
#pragma once

#include <windows.h>

#include "classlib/classlib.h"
#include "common/serverprobe.h"

// The command with "%1" (in double quotes or bare) standing for the file: the path put in, quoted
// exactly once. A command without the placeholder stays as it is.
CString BuildExecCommandLine(const char* command, const char* path);
// Starts that command line as a program (no command shell), shown normally, without waiting and
// without reporting a failure. The command must come from the printer's stored settings, never
// from a print job. Nothing for a null or empty command.
void RunExecCommand(const char* command, const char* path);

CString GetComputerNameCS();
CString GetUserNameCS();

