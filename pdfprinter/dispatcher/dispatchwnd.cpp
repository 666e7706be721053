/*
 * Registers and creates the dispatcher's main window and turns the messages it receives into calls
 * on the one CDispatchApp kept in g_window_app. CreateDispatcherWindow stores that pointer before
 * the window exists; the window procedure then routes job requests, timers, printer changes, the
 * session's end and two registered messages to it. Destroying the window stops the application's
 * work and ends the message loop.
 */
#include "dispatcher/dispatchwnd.h"

#include "common/globals.h"
#include "common/msgbox.h"
#include "common/services.h"
#include "common/winver.h"
#include "common/workerthread.h"
#include "common/wtsapi.h"
#include "dispatcher/dispatchapp.h"
#include "qfx_ids.h"

namespace {

CDispatchApp* g_window_app = nullptr;
LONG g_setting_change_depth = 0;

LRESULT OnCopyData(const COPYDATASTRUCT* copy) {
  if (!copy) return 0;
  const DWORD code = static_cast<DWORD>(copy->dwData);
  // Codes such as 0 or 4 are refused before the settings are read again; the sender sees the same
  // 0 as for a missing record.
  if (code < 1 || code > 3) return 0;
  g_window_app->ReloadSettings();
  return g_window_app->DispatchCopyData(code, static_cast<const BYTE*>(copy->lpData), copy->cbData);
}

void OnSettingChange(const TCHAR* section) {
  if (!section || lstrcmpi(section, TEXT("devices")) != 0) return;
  if (!CommonGlobals.OsVersionGlobals.Kind9x && !IsSpoolerRunning()) return;
  // A "devices" change that arrives while the check below is still running is dropped, not queued,
  // so the check never nests.
  if (g_setting_change_depth > 0) return;
  ++g_setting_change_depth;
  // A printer was added or removed: the installation check of the minimal level.
  g_window_app->RunMinimalHouseKeeping();
  --g_setting_change_depth;
}

LRESULT CALLBACK DispatcherWindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  CDispatchApp* app = g_window_app;
  if (!app) return DefWindowProc(window, message, wparam, lparam);
  // Registered message ids are known only at run time, so they are compared here and cannot be
  // case labels in the switch.
  if (message == DeleteHandlerMessage()) {
    app->OnDeleteHandlerMessage(static_cast<HandlerHandle>(wparam));
    app->CheckAutoExit("CDispatcherWnd::OnDeleteHandler");
    return 1;
  }
  if (message == NoShutdownMessage()) {
    MsgBoxWarningId(IDS_DISP_NO_SHUTDOWN, CommonGlobals.AppTitle);
    return 1;
  }
  switch (message) {
    case WM_COPYDATA:
      return OnCopyData(reinterpret_cast<const COPYDATASTRUCT*>(lparam));
    case WM_QUERYENDSESSION:
      if (app->IsAnyHandlerActive()) {
        // Posted, so that the query is answered at once; a box opened here would hold up the
        // answer until the user closed it.
        PostMessage(window, NoShutdownMessage(), 0, 0);
        return 0;
      }
      return 1;
    case WM_SETTINGCHANGE:
      OnSettingChange(reinterpret_cast<const TCHAR*>(lparam));
      return 0;
    case WM_TIMER:
      app->OnTimer(wparam);
      return 0;
    case WM_NCDESTROY:
      // The application's end: its work stops, the workers of the handler libraries are waited
      // for, and the message loop ends.
      app->SetMainWindowHandle(nullptr);
      app->Shutdown();
      WaitForPendingThreads();
      PostQuitMessage(0);
      return 0;
    default:
      return DefWindowProc(window, message, wparam, lparam);
  }
}

}  // namespace

UINT DeleteHandlerMessage() {
  // Windows gives the same id to each program that registers this text, so a sender in another
  // process needs only the text.
  static const UINT id = RegisterWindowMessage(TEXT("QFS_WM_DELETEHANDLER"));
  return id;
}

UINT NoShutdownMessage() {
  static const UINT id = RegisterWindowMessage(TEXT("QFS_WM_NOSHUTDOWN"));
  return id;
}

HWND CreateDispatcherWindow(CDispatchApp* app, CWtsApi* session) {
  g_window_app = app;
  DeleteHandlerMessage();
  NoShutdownMessage();
  const HINSTANCE instance = GetModuleHandle(nullptr);
  WNDCLASS wc{};
  wc.lpfnWndProc = DispatcherWindowProc;
  wc.hInstance = instance;
  HMODULE icons = CommonGlobals.ResourceModule ? CommonGlobals.ResourceModule : instance;
  wc.hIcon = LoadIcon(icons, MAKEINTRESOURCE(IDI_QF_11));
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  // A window class takes a system colour in place of a brush as its index plus 1.
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  wc.lpszClassName = CommonGlobals.Names.DispWndClass;
  // A class left from an earlier call in this process is used again; any other failure gives null.
  if (!RegisterClass(&wc) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) return nullptr;
  HWND window = CreateWindow(CommonGlobals.Names.DispWndClass, CommonGlobals.AppTitleFull, WS_OVERLAPPEDWINDOW,
                             CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, instance, nullptr);
  if (!window) return nullptr;
  // In a session that runs one published program, the handler's windows may come to the front.
  TCHAR program[MAX_PATH];
  if (session && session->IsLoaded() && session->GetInitialProgram(program, MAX_PATH) &&
      CommonGlobals.OsVersionGlobals.KindNt >= 2) {
    DWORD lock = 0;
    SystemParametersInfo(SPI_GETFOREGROUNDLOCKTIMEOUT, 0, &lock, 0);
    // The new timeout travels in the pointer argument itself, so null means 0 milliseconds. The
    // flags also store it in the user's profile and announce the change.
    SystemParametersInfo(SPI_SETFOREGROUNDLOCKTIMEOUT, 0, nullptr, SPIF_SENDCHANGE | SPIF_UPDATEINIFILE);
  }
  return window;
}
