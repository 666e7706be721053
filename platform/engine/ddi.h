// The graphics-driver interface as the printer driver and our engine see it: MinGW's winddi.h in
// its user-mode form (FLOATOBJ is a plain float, its operations are macros). Include this, never
// winddi.h directly, so that driver and engine agree on that form.
#pragma once

#ifndef USERMODE_DRIVER
#define USERMODE_DRIVER
#endif
#include <windows.h>
#include <winddi.h>
