// The start and end of the package's modules that the system loads (the graphics driver, the
// printer interface library, the port monitor): the common library's start-up, which loads the
// resource library with its version check and the process-wide list of the user's papers; the
// module does not load without it. What the module's libraries report is shown in the package's
// message boxes from start to end of the module.
#include <windows.h>

#include <new>

#include "common/globals.h"
#include "common/report_box.h"

namespace {

MsgBoxReportSink* g_reports = nullptr;
QfErrorSink* g_previous_sink = nullptr;
QfQuestions* g_previous_questions = nullptr;

}  // namespace

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    if (!InitCommonLibrary(instance)) return FALSE;
    g_reports = new (std::nothrow) MsgBoxReportSink;
    if (g_reports) {
      g_previous_sink = SetQfErrorSink(g_reports);
      g_previous_questions = SetQfQuestions(g_reports);
    }
  } else if (reason == DLL_PROCESS_DETACH) {
    if (g_reports) {
      SetQfErrorSink(g_previous_sink);
      SetQfQuestions(g_previous_questions);
    }
    delete g_reports;
    g_reports = nullptr;
    FreeResourceDll();
  }
  return TRUE;
}
