// Whether a computer answers on the network at all, asked on a worker thread that is given up
// after a short time, so that an absent server does not freeze the caller for the network's own
// time-outs. Both builds; the server's name is 8-bit in both.
#pragma once

#include <windows.h>
#include <winnetwk.h>

// 1 the server answered (or is this computer), 0 no answer within the time-out, -1 no answer was
// obtained (no worker, or it ended without one). The name may start with two backslashes.
int ServerExists(const char* name, DWORD timeout, int quiet);

// Test seam: the network query of the server check (WNetGetResourceInformation's signature).
using ServerQueryFunction = DWORD(WINAPI*)(NETRESOURCEA* resource, void* buffer, DWORD* size, char** system);
// `least_wait_ms` lengthens every caller's wait for the answer to at least that (0: as the caller
// asks): a loaded test machine may start the query's thread later than a short wait allows.
void SetServerQueryForTests(ServerQueryFunction query, DWORD least_wait_ms = 0);  // null: the platform's
