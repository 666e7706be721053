// Reaching outside the process for the user: whether a computer answers on the network at all
// (asked on a worker thread that is given up after a short time, so that an absent server does not
// freeze the caller for the network's own time-outs), the printer's command run on a finished PDF
// file, and the computer's and user's names as texts. 8-bit modules only.
#pragma once

#include <windows.h>
#include <winnetwk.h>

#include "classlib/classlib.h"

// 1 the server answered (or is this computer), 0 no answer within the time-out, -1 no answer was
// obtained (no worker, or it ended without one). The name may start with two backslashes.
int ServerExists(const char* name, DWORD timeout, int quiet);

// The command with "%1" (in double quotes or bare) standing for the file: the path put in, quoted
// exactly once. A command without the placeholder stays as it is.
CString BuildExecCommandLine(const char* command, const char* path);
// Starts that command line as a program (no command shell), shown normally, without waiting and
// without reporting a failure. The command must come from the printer's stored settings, never
// from a print job. Nothing for a null or empty command.
void RunExecCommand(const char* command, const char* path);

CString GetComputerNameCS();
CString GetUserNameCS();

// Test seam: the network query of the server check (WNetGetResourceInformation's signature).
using ServerQueryFunction = DWORD(WINAPI*)(NETRESOURCEA* resource, void* buffer, DWORD* size, char** system);
void SetServerQueryForTests(ServerQueryFunction query);  // null: the platform's
