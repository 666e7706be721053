#include "AutoUpdate.h"

#include <windows.h>
#include <tlhelp32.h>

#include <algorithm>
#include <cctype>

#include "base/handle.h"
#include "forms/globals.h"
#include "foundation/helfer.h"
#include "foundation/oberflaeche.h"
#include "foundation/signatur.h"

namespace {

constexpr const char* Hauptprogramm = "varo.exe";
constexpr const char* Starterdatei = "varo_launch.exe";

// The message at the end of an installation; `fehler` is empty or " mit Fehlern".
std::string Abschlussmeldung(const std::string& fehler) {
  return "Die Aktualisierung der Anwendung wurde" + fehler + " abgeschlossen.";
}

bool vorhanden(const std::string& pfad) { return GetFileAttributesA(pfad.c_str()) != INVALID_FILE_ATTRIBUTES; }

bool gleich_ohne_gross(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// Runs a program by its full path, hidden, and waits for its end (at most `sekunden`).
void ausfuehren_und_warten(const std::string& programm, std::string zeile, DWORD sekunden) {
  STARTUPINFOA si{};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESHOWWINDOW;
  si.wShowWindow = SW_HIDE;
  PROCESS_INFORMATION pi{};
  if (!CreateProcessA(programm.c_str(), zeile.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) return;
  const base::Handle prozess(pi.hProcess), faden(pi.hThread);
  WaitForSingleObject(prozess.get(), sekunden * 1000);
}

}  // namespace

int Laufende_Kopien_beenden(const std::string& pfad) {
  int beendet = 0;
  // A snapshot is a file-like handle: INVALID_HANDLE_VALUE when none.
  const base::File schnappschuss(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
  if (!schnappschuss) return 0;
  PROCESSENTRY32 eintrag{};
  eintrag.dwSize = sizeof eintrag;
  for (BOOL weiter = Process32First(schnappschuss.get(), &eintrag); weiter;
       weiter = Process32Next(schnappschuss.get(), &eintrag)) {
    if (eintrag.th32ProcessID == GetCurrentProcessId() || eintrag.th32ProcessID == 0) continue;
    const base::Handle h(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | PROCESS_TERMINATE | SYNCHRONIZE, FALSE,
                                     eintrag.th32ProcessID));
    if (!h) continue;
    char bild[MAX_PATH * 2];
    DWORD laenge = sizeof bild;
    if (QueryFullProcessImageNameA(h.get(), 0, bild, &laenge) && gleich_ohne_gross(std::string(bild, laenge), pfad) &&
        TerminateProcess(h.get(), 1)) {
      WaitForSingleObject(h.get(), 5000);
      ++beendet;
    }
  }
  return beendet;
}

AutoUpdate::AutoUpdate() {
  Caption("Automatisches Update");
  BorderStyle(0);
  ShowInTaskbar(false);
  StartUpPosition(2);
  Move(0, 0, 6495, 2295);

  Titel.Move(0, 0, 6495, 330);
  Titel.BorderStyle(0);
  Titel.BackColor(0x00800000);
  Label2.Move(120, 45, 4000, 255);
  Label2.Caption("Update Ruduvuvaduvuru 1.4");
  Label2.BackStyle(0);
  Label2.ForeColor(0x00FFFFFF);
  Picture4.Move(6240, 60, 200, 200);
  Picture4.BorderStyle(0);
  Picture4.BackColor(0x002828C8);
  Label1.Move(120, 480, 6255, 495);
  Label1.Alignment(2);
  Label1.BackStyle(0);
  Label1.ForeColor(0x00000080);
  Label1.Caption("Bitte drücken Sie \"Update\" um die neueren Dateien zu aktualisieren.");
  Label_status.Move(120, 1080, 6255, 255);
  Label_status.BackStyle(0);
  Label_status.Caption("Status");
  Command1.Move(1200, 1560, 1935, 495);
  Command1.Caption("Update starten");
  Command1.Enabled(false);
  Command2.Move(3360, 1560, 1935, 495);
  Command2.Caption("Programmende");
  Timer1.Interval(1000);
  Timer1.Enabled(false);

  Command1.on.Click = [this] { Command1_Click(); };
  Command2.on.Click = [this] { Command2_Click(); };
  Picture4.on.Click = [this] { Picture4_Click(); };
  Timer1.on.Timer = [this] { Timer1_Timer(); };
}

AutoUpdate::~AutoUpdate() = default;

std::string AutoUpdate::Programmordner() const { return forms::App().Path(); }
std::string AutoUpdate::Updateordner() const { return Programmordner() + "\\data\\Update"; }

void AutoUpdate::Form_Load() {
  Countdown_Sekunden = 10;
  oberflaeche::Grauverlauf_malen(*this, 150, 405);
  Label_status.Caption("");
  RoundRegion(10, 10);

  if (vorhanden(Updateordner() + "\\" + Hauptprogramm)) {
    Command1.Enabled(true);
    Timer1.Enabled(true);
    return;
  }
  Timer1.Enabled(false);
  const std::string keine = "Es wurden keine neuen Dateien zum aktualiseren im Update Ordner gefunden.";
  if (Kommandozeile.empty()) {
    forms::MsgBox(keine, forms::vbOKOnly);
    return;
  }
  if (forms::MsgBox(keine + " Soll das Programm Update nun beendet und die Hauptanwendung wieder gestartet werden?",
                    forms::vbYesNo, " ") == forms::vbYes) {
    Programm_starten();
    Ende();
  }
}

void AutoUpdate::Timer1_Timer() {
  Countdown_Sekunden = Countdown_Sekunden - 1;
  Command1.Caption("Update " + std::string(Countdown_Sekunden >= 0 ? " " : "") + std::to_string(Countdown_Sekunden));
  if (Countdown_Sekunden == 0) {
    Timer1.Enabled(false);
    Command1_Click();
  }
}

std::vector<std::string> AutoUpdate::Dateien_auflisten() const {
  std::vector<std::string> namen;
  WIN32_FIND_DATAA fd;
  const base::Find h(FindFirstFileA((Updateordner() + "\\*").c_str(), &fd));
  if (!h) return namen;
  do {
    if (fd.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)) continue;
    namen.push_back(fd.cFileName);
  } while (FindNextFileA(h.get(), &fd));
  // The order of a file list box: by name, without regard to case.
  std::sort(namen.begin(), namen.end(), [](const std::string& a, const std::string& b) {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
      return std::tolower(static_cast<unsigned char>(x)) < std::tolower(static_cast<unsigned char>(y));
    });
  });
  return namen;
}

void AutoUpdate::Archive_entpacken(const std::vector<std::string>& dateien) {
  const std::string archiver = Programmordner() + "\\rar.exe";
  if (!vorhanden(archiver)) return;
  for (const auto& name : dateien) {
    if (name.find(".rar") == std::string::npos || !helfer::Dateiname_zulaessig(name)) continue;
    Label_status.Caption("Entpacke RAR Archiv: " + name);
    forms::DoEvents();
    // Every path quoted (the folder may hold blanks); the target ends in a backslash, doubled so
    // that it does not escape the closing quote. The archiver is waited for, so that what it
    // unpacked is installed too.
    ausfuehren_und_warten(archiver,
                          "\"" + archiver + "\" -y e \"" + Updateordner() + "\\" + name + "\" \"" + Updateordner() +
                              "\\\\\"",
                          60);
  }
}

bool AutoUpdate::Datei_ersetzen(const std::string& name) {
  const std::string p = Programmordner();
  const std::string alt = p + "\\" + name;
  if (name.find(".exe") != std::string::npos) {
    Label_status.Caption("Beende Programm " + name + " (falls geöffnet)");
    forms::DoEvents();
    // Only copies of this very file, never other programs of the same name elsewhere.
    Laufende_Kopien_beenden(alt);
  }
  if (vorhanden(alt)) {
    Label_status.Caption("Sichere Datei: " + name + " (falls vorhanden)");
    forms::DoEvents();
    // Without its copy the old file is not deleted.
    if (!CopyFileA(alt.c_str(), (alt + ".old").c_str(), FALSE)) return false;
    DeleteFileA(alt.c_str());
  }
  while (vorhanden(alt)) {
    const int antwort = forms::MsgBox(
        "Die Datei " + alt + " konnte nicht durch eine neuere Version ersetzt werden.\rDie alte Datei konnte vor der "
        "Aktualiserung nicht gelöscht werden, Möglicherweise ist die Datei noch geöffnet oder im Speicher aktiv.\r\r"
        "Bitte beenden Sie noch offene Programme oder starten Sie ggf. den Computer neu und wiederholen den Update "
        "Vorgang durch ausführen von:\r" + p + "\\" + Starterdatei,
        forms::vbRetryCancel, " ");
    if (antwort != forms::vbRetry) return false;
    DeleteFileA(alt.c_str());
  }
  Label_status.Caption("Kopiere neuere Datei: " + name);
  forms::DoEvents();
  if (CopyFileA((Updateordner() + "\\" + name).c_str(), alt.c_str(), FALSE)) return true;
  // The program must not be left without the file: the kept copy goes back.
  if (vorhanden(alt + ".old")) CopyFileA((alt + ".old").c_str(), alt.c_str(), FALSE);
  return false;
}

void AutoUpdate::Command1_Click() {
  Timer1.Enabled(false);
  Command1.Caption("Update läuft...");
  const std::string p = Programmordner();
  CreateDirectoryA((p + "\\data").c_str(), nullptr);
  CreateDirectoryA((p + "\\data\\Update").c_str(), nullptr);
  auto dateien = Dateien_auflisten();
  if (dateien.empty()) {
    forms::MsgBox(
        "Es wurden keine neuen Dateien zum aktualiseren der Anwendung im UPDATE Verzeichnis gefunden. Programm wird "
        "nun beendet.",
        forms::vbInformation, " ");
    Ende();
    return;
  }
  Label1.Caption("Updatevorgang wurde gestartet. Bitte warten...");
  forms::DoEvents();

  Archive_entpacken(dateien);
  dateien = Dateien_auflisten();

  // Every file that the programs later run or open, what the archives held included, must be signed
  // by this program's own publisher, and the update comes only whole: one file without it installs
  // nothing, empties the folder of the untrusted files and ends as a run with errors does.
  std::vector<std::string> zu_pruefen;
  for (const auto& name : dateien)
    if (!gleich_ohne_gross(name, Starterdatei)) zu_pruefen.push_back(name);
  if (const auto ohne = signatur::Nicht_vom_Herausgeber(Updateordner() + "\\", zu_pruefen); !ohne.empty()) {
    std::string liste;
    for (const auto& n : ohne) liste += (liste.empty() ? "" : ", ") + n;
    for (const auto& name : Dateien_auflisten()) DeleteFileA((Updateordner() + "\\" + name).c_str());
    Command1.Caption("Update");
    Label1.Caption("Bitte drücken Sie [Update] um die neueren Dateien zu aktualisieren.");
    Label_status.Caption("Nicht vom Herausgeber signiert: " + liste);
    forms::MsgBox(Abschlussmeldung(" mit Fehlern"), forms::vbInformation, " ");
    if (!Kommandozeile.empty()) Programm_starten();
    Ende();
    return;
  }

  Fehler = "";
  for (const auto& name : dateien) {
    // The starter never replaces itself.
    if (gleich_ohne_gross(name, Starterdatei)) continue;
    if (!helfer::Dateiname_zulaessig(name) || !Datei_ersetzen(name)) Fehler = " mit Fehlern";
  }

  Command1.Caption("Update");
  Label_status.Caption("");
  Label1.Caption("Bitte drücken Sie [Update] um die neueren Dateien zu aktualisieren.");
  forms::MsgBox(Abschlussmeldung(Fehler), forms::vbInformation, " ");
  if (Fehler.empty()) {
    for (const auto& name : Dateien_auflisten()) DeleteFileA((Updateordner() + "\\" + name).c_str());
  }
  if (!Kommandozeile.empty()) Programm_starten();
  Ende();
}

void AutoUpdate::Programm_starten() {
  // The label program by its full path, quoted; the name from the command line gets ".exe".
  std::string datei = Kommandozeile;
  if (datei.size() < 4 || !gleich_ohne_gross(datei.substr(datei.size() - 4), ".exe")) datei += ".exe";
  forms::Shell(std::string("\"").append(Programmordner()) + "\\" + datei + "\"", 1);
}

void AutoUpdate::Command2_Click() { Ende(); }
void AutoUpdate::Picture4_Click() { Ende(); }

// The message loop of the program ends at the quit message, also when it comes before the loop
// started (from the load).
void AutoUpdate::Ende() {
  Timer1.Enabled(false);
  Visible(false);
  PostQuitMessage(0);
}
