// varo_launch: the update starter. Its one argument is the label program's file name without
// extension (as the label program's update client passes it); it installs the downloaded update
// and starts that program again.
#include <windows.h>

#include <string>

#include "AutoUpdate.h"
#include "forms/globals.h"
#include "foundation/helfer.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR zeile, int) {
  forms::App().Title = "varo_launch";
  std::string argument = zeile ? zeile : "";
  while (!argument.empty() && argument.back() == ' ') argument.pop_back();
  while (!argument.empty() && argument.front() == ' ') argument.erase(0, 1);
  auto& fenster = forms::Instance<AutoUpdate>();
  // Only a plain file name of the program folder is started again; anything else (a path,
  // quotes, further arguments) counts as no argument.
  fenster.Kommandozeile = helfer::Dateiname_zulaessig(argument) ? argument : std::string();
  fenster.Load();
  fenster.Show();
  MSG msg;
  while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  return 0;
}
