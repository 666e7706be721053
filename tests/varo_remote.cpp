// varo_remote: drives the label program varo, running in the same Wine session, as a user would,
// for the end-to-end print checks and `./run.sh --pdf`:
//   varo_remote choose <name> <config.ini>
//       chooses the printer <name> in the program's settings <config.ini>, as its print options
//       dialog would, and prints the printer's sheet as one JSON line: dots per inch, the printable
//       area's offset and size in dots, the sheet's size in dots
//   varo_remote print
//       once the main window is up: Ctrl+P, and in the print options dialog a click on "Drucken",
//       so the whole queue prints on the printer the program's settings name; returns when the
//       dialog has closed (the run itself goes on in the program)
//   varo_remote close
//       waits until the main window no longer shows that it prints, closes it and waits until the
//       program has ended
// Exits with 0 when done, else 1 with the reason on stderr. Each wait gives up after two minutes.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "forms/printer.h"
#include "spooler/hosted_printers.h"
#include "tests/eingabe.h"
#include "tests/program_end.h"
#include "tests/screen.h"

namespace {

// The main window's caption begins with the product name.
const char kHauptfenster[] = "Orvessa Ruduvuvaduvuru";
// The print options dialog, and the place of its "Drucken" button in twips on the dialog (a form
// without border or caption): the button bar at 3720 down, the button at 2640, 80 in it, 1080 x 330.
const char kDruckdialog[] = "Drucken";
constexpr int kKnopfMitteX = 2640 + 1080 / 2, kKnopfMitteY = 3720 + 80 + 330 / 2;
// The main window shows this text while a print run is under way.
const char kDruckmeldung[] = "Daten werden gedruckt";

constexpr DWORD kGeduld = 120000;

bool warten(const std::function<bool()>& fertig) {
  const DWORD ende = GetTickCount() + kGeduld;
  while (!fertig()) {
    if (static_cast<LONG>(ende - GetTickCount()) < 0) return false;
    test::pump(100);
  }
  return true;
}

std::string text_von(HWND h) {
  char t[512] = "";
  GetWindowTextA(h, t, sizeof t);
  return t;
}

bool beginnt(const std::string& text, const char* anfang) { return text.rfind(anfang, 0) == 0; }

struct Suche {
  DWORD prozess;
  std::vector<HWND> gefunden;
};
BOOL CALLBACK sichtbar_sammeln(HWND h, LPARAM p) {
  auto* s = reinterpret_cast<Suche*>(p);
  DWORD pid = 0;
  GetWindowThreadProcessId(h, &pid);
  if (IsWindowVisible(h) && (s->prozess == 0 || pid == s->prozess)) s->gefunden.push_back(h);
  return TRUE;
}

// The visible top-level windows, optionally of one process only.
std::vector<HWND> fenster(DWORD prozess = 0) {
  Suche s{prozess, {}};
  EnumWindows(sichtbar_sammeln, reinterpret_cast<LPARAM>(&s));
  return s.gefunden;
}
// The visible child windows of a window.
std::vector<HWND> kinder(HWND h) {
  Suche s{0, {}};
  EnumChildWindows(h, sichtbar_sammeln, reinterpret_cast<LPARAM>(&s));
  return s.gefunden;
}

HWND hauptfenster() {
  for (HWND h : fenster())
    if (beginnt(text_von(h), kHauptfenster)) return h;
  return nullptr;
}

DWORD prozess_von(HWND h) {
  DWORD pid = 0;
  GetWindowThreadProcessId(h, &pid);
  return pid;
}

HWND fenster_des_programms(DWORD prozess, const char* titel) {
  for (HWND h : fenster(prozess))
    if (text_von(h) == titel) return h;
  return nullptr;
}

bool druckt(HWND haupt) {
  for (HWND h : kinder(haupt))
    if (beginnt(text_von(h), kDruckmeldung)) return true;
  return false;
}

int scheitern(const std::string& grund, DWORD prozess = 0) {
  std::fprintf(stderr, "varo_remote: %s\n", grund.c_str());
  if (prozess) {
    // What the program shows instead, a message box for instance.
    for (HWND h : fenster(prozess)) {
      std::fprintf(stderr, "  window \"%s\"", text_von(h).c_str());
      for (HWND k : kinder(h))
        if (!text_von(k).empty()) std::fprintf(stderr, " | %s", text_von(k).c_str());
      std::fprintf(stderr, "\n");
    }
  }
  return 1;
}

HWND hauptfenster_abwarten() {
  HWND h = nullptr;
  warten([&] { return (h = hauptfenster()) != nullptr && IsWindowEnabled(h); });
  return h;
}

int waehlen(const std::string& name, const std::string& einstellungen) {
  if (!WritePrivateProfileStringA("Einstellungen", "Combo_Drucker_Auswahl", name.c_str(), einstellungen.c_str()))
    return scheitern("cannot write " + einstellungen);
  // The sheet as the program's printer object sees it, through the same print system.
  forms::set_print_system(&spooler::HostedPrintSystem());
  auto drucker = forms::print_system().Open(name);
  const auto g = drucker ? drucker->Geometry(forms::vbPRORPortrait) : std::nullopt;
  if (!g) return scheitern("the printer " + name + " does not open");
  std::printf(
      "{\"dpi_x\": %d, \"dpi_y\": %d, \"offset_x\": %d, \"offset_y\": %d, \"width\": %d, \"height\": %d, "
      "\"sheet_width\": %d, \"sheet_height\": %d}\n",
      g->dpi_x, g->dpi_y, g->offset_x, g->offset_y, g->width, g->height, g->sheet_width, g->sheet_height);
  return 0;
}

int drucken() {
  HWND haupt = hauptfenster_abwarten();
  if (!haupt) return scheitern("the main window did not come up");
  const DWORD prozess = prozess_von(haupt);
  // Keys go to the window in front.
  if (!warten([&] {
        SetForegroundWindow(haupt);
        return GetForegroundWindow() == haupt;
      }))
    return scheitern("the main window does not come to the front", prozess);
  test::key_press('P', VK_CONTROL);
  HWND dialog = nullptr;
  if (!warten([&] { return (dialog = fenster_des_programms(prozess, kDruckdialog)) != nullptr; }))
    return scheitern("Ctrl+P opened no print options dialog", prozess);

  HDC bildschirm = GetDC(nullptr);
  const int dpi_x = GetDeviceCaps(bildschirm, LOGPIXELSX), dpi_y = GetDeviceCaps(bildschirm, LOGPIXELSY);
  ReleaseDC(nullptr, bildschirm);
  RECT r{};
  GetWindowRect(dialog, &r);
  const POINT knopf{r.left + MulDiv(kKnopfMitteX, dpi_x, 1440), r.top + MulDiv(kKnopfMitteY, dpi_y, 1440)};
  test::pointer_to(knopf);
  test::pump(100);
  test::send_input(MOUSEEVENTF_LEFTDOWN);
  test::send_input(MOUSEEVENTF_LEFTUP);
  if (!warten([&] { return !IsWindow(dialog) || !IsWindowVisible(dialog); }))
    return scheitern("the print options dialog did not close on \"Drucken\"", prozess);
  return 0;
}

int schliessen() {
  HWND haupt = hauptfenster();
  if (!haupt) return scheitern("no main window");
  const DWORD prozess = prozess_von(haupt);
  if (!warten([&] { return !druckt(haupt); })) return scheitern("the print run does not end", prozess);
  HANDLE p = OpenProcess(SYNCHRONIZE, FALSE, prozess);
  PostMessageA(haupt, WM_CLOSE, 0, 0);
  const bool zu = p ? WaitForSingleObject(p, kGeduld) == WAIT_OBJECT_0 : warten([&] { return !IsWindow(haupt); });
  if (p) CloseHandle(p);
  return zu ? 0 : scheitern("the program does not end", prozess);
}

}  // namespace

int main(int argc, char** argv) {
  // The scripts that run it read its exit status.
  if (argc == 4 && std::strcmp(argv[1], "choose") == 0) test::EndProgram(waehlen(argv[2], argv[3]));
  if (argc == 2 && std::strcmp(argv[1], "print") == 0) test::EndProgram(drucken());
  if (argc == 2 && std::strcmp(argv[1], "close") == 0) test::EndProgram(schliessen());
  std::fprintf(stderr, "usage: varo_remote choose <name> <config.ini> | print | close\n");
  test::EndProgram(2);
}
