// The dispatcher's hidden window of the class QFX2_DispWndClass: the driver side finds it by its
// class and sends it the job requests as WM_COPYDATA; its timers hand pending ends to the handlers
// and reap released handlers; it refuses the end of the Windows session while a handler is busy.
#pragma once

#include <windows.h>

class CDispatchApp;
class CWtsApi;

// The window of the application (not shown), or null.
HWND CreateDispatcherWindow(CDispatchApp* app, CWtsApi* session);
