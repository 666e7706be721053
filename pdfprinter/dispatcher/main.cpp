// The dispatcher program (qfxdis2a.exe): one resident copy per logon session.
#include <windows.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "common/report_box.h"
#include "dispatcher/dispatchapp.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  std::vector<std::string> arguments;
  for (int i = 1; i < __argc; ++i) arguments.emplace_back(__argv[i]);
  // What the dispatcher's libraries report is shown in the package's message boxes.
  ScopedMsgBoxReports reports;
  CDispatchApp app;
  if (!app.InitInstance(arguments)) return app.ExitInstance();
  return app.Run();
}
