// The printer interface library's document events: GDI calls them in the printing application's
// process around a document on the package's printer. At the start of a document the dispatcher
// must run for the printing user, so that the graphics driver's start-document request finds a
// receiver.
#pragma once

#include <windows.h>

extern "C" int WINAPI DrvDocumentEvent(HANDLE printer, HDC dc, int event, ULONG in_size, PVOID in, ULONG out_size,
                                       PVOID out);
