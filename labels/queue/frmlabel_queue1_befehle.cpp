// The main window's own commands: the toolbar areas that start outside programs (the browser on
// the served system, remote maintenance, the donation page, the manual), the information centre
// and the data card, the menu bar's gestures, the width drag at the window's right edge and the
// debug panel. Addresses and files go to the shell's open verb as one argument, programs are
// started with a quoted command line; nothing passes through a command interpreter.
#include <windows.h>

#include <cctype>
#include <optional>
#include <string>

#include "forms/globals.h"
#include "base/handle.h"
#include "foundation/einstellungen_katalog.h"
#include "foundation/helfer.h"
#include "foundation/oberflaeche.h"
#include "foundation/programm_bezeichnungen.h"
#include "foundation/signatur.h"
#include "queue/frmlabel_queue1.h"

namespace pb = programm_bezeichnungen;

namespace {

// The browser on the served system's server: the configured program with the address as its one
// argument. Nothing when the program is not an .exe path that can be quoted, or when the server
// is not a plain host name or address with an optional port.
std::optional<std::string> Browser_Befehlszeile(const std::string& browser, const std::string& server) {
  if (browser.size() < 5 || browser.find('"') != std::string::npos) return std::nullopt;
  std::string endung = browser.substr(browser.size() - 4);
  for (char& c : endung) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (endung != ".exe") return std::nullopt;
  if (server.empty()) return std::nullopt;
  for (unsigned char c : server)
    if (!std::isalnum(c) && c != '.' && c != '-' && c != ':' && c != '_') return std::nullopt;
  return "\"" + browser + "\" \"http://" + server + "\"";
}

// The exact name of a file in the folder, as the file system keeps it; empty when there is none.
std::string Dateiname_wie_abgelegt(const std::string& pfad) {
  WIN32_FIND_DATAA d;
  if (!base::Find(FindFirstFileA(pfad.c_str(), &d))) return {};
  return d.cFileName;
}

}  // namespace

void frmlabel_queue1::Befehle_einrichten() {
  cmdInfo.on.Click = [this] { cmdInfo_Click(); };
  Image_Orvessa.on.Click = [this] { Image_Orvessa_Click(); };
  Image1.on.Click = [this] { Image1_Click(); };
  Image_Spende.on.Click = [this] { Image_Spende_Click(); };
  varo_connect_laden.on.Click = [this] {
    if (Datenkarte_zeigen) Datenkarte_zeigen();
  };
  for (forms::PictureBox* leiste : {&Picture_Menu, &Picture_Menu_verlaengerung}) {
    leiste->on.DblClick = [this] { Fenster_maximieren_umschalten(); };
    leiste->on.MouseDown = [this](int Button, int, double, double) {
      if (Button == forms::vbLeftButton) oberflaeche::Fenster_ziehen(*this);
    };
    leiste->on.MouseMove = [this](int, int, double, double) { MousePointer(forms::vbArrow); };
  }
  on.MouseMove = [this](int Button, int Shift, double X, double Y) { Form_MouseMove(Button, Shift, X, Y); };
  on.MouseUp = [this](int, int, double, double) { Form_MouseUp(); };
  picSource.on.MouseMove = [this](int, int, double, double) { Mausrad_Ziel = "vorschau"; };
  Frame_Debug.on.MouseDown = [this](int, int, double, double) { oberflaeche::Fenster_ziehen(Frame_Debug); };
  Frame_Debug1.on.MouseDown = [this](int, int, double, double) { oberflaeche::Fenster_ziehen(Frame_Debug); };
  cmd_debug_sqls.Caption("SQL_Abfrage");
  cmd_debug_sqls.Move(120, 240 + 270 * 7, 1500, 255);
  cmd_debug_sqls.on.Click = [this] { cmd_debug_sqls_Click(); };
}

void frmlabel_queue1::Form_MouseMove(int Button, int Shift, double X, double Y) {
  (void)Shift, (void)Y;
  Mausrad_Ziel = "vorschau";
  // A refused step ends the drag's handling, as any failure there does.
  if (Breite_ziehen) {
    if (!MousePointer(forms::vbSizeWE)) return;
    if (X > 0 && !Width(X)) return;
  }
  // Never narrower than 5300 twips (it jumps to 5400), nor than the preview and a margin.
  if (Width() < 5300) {
    Breite_ziehen = false;
    if (!Width(5400)) return;
  }
  if (picSource.Width() + 200 > Width()) {
    Breite_ziehen = false;
    if (!Width(picSource.Width() + 200)) return;
  }
  if (X > Width() - 80) {
    MousePointer(forms::vbSizeWE);
    if (Button == forms::vbLeftButton) Breite_ziehen = true;
  } else {
    MousePointer(forms::vbDefault);
  }
}

void frmlabel_queue1::Form_MouseUp() { Breite_ziehen = false; }

void frmlabel_queue1::Fenster_maximieren_umschalten() { WindowState(WindowState() == 0 ? 2 : 0); }

void frmlabel_queue1::cmdInfo_Click() {
  if (Info_zeigen) Info_zeigen();
}

void frmlabel_queue1::Image_Orvessa_Click() {
  if (pb::Edition != "ORVESSA") return;
  namespace e = einstellungen;
  if (auto befehl = Browser_Befehlszeile(e::Einstellung_roh(e::txt_mozilla), e::Einstellung_roh(e::txt_server)))
    forms::Shell(*befehl, 1);
}

void frmlabel_queue1::Image1_Click() {
  if (pb::Edition != "ORVESSA") return;
  if (!helfer::Online_pruefen()) {
    forms::MsgBox("Bitte eine Internetverbindung herstellen!", forms::vbExclamation, "Online Verbindung");
    return;
  }
  const std::string ordner = forms::App().Path();
  const std::string programm = ordner + "\\fernwartung.exe";
  // Only the exact name counts: a file saved in other letter case is taken as missing.
  if (Dateiname_wie_abgelegt(programm) == "fernwartung.exe") {
    // The program came from the internet through the browser: it runs only with a valid signature.
    if (signatur::Gueltig(programm)) {
      forms::Shell("\"" + programm + "\"", 1);
    } else {
      forms::MsgBox("Die Datei " + programm +
                        " ist nicht gültig signiert und wird nicht gestartet. Bitte laden Sie diese erneut vom "
                        "Update-Server herunter.",
                    forms::vbExclamation, "Fernwartung starten");
    }
    return;
  }
  forms::MsgBox("Es wird nun die Datei fernwartung.exe vom Update-Server heruntergeladen geladen. Diese muss nach dem "
                "Download ausgeführt werden und dann die Fernwartungs ID Nummer Ihren zuständigigen CV Mitarbeiter "
                "genannt werden damit Ihnen per Fernwartung auf diesem Windows Rechner direkt geholfen werden kann.\r\r"
                "Wenn Sie die heruntergeladene Datei fernwartung.exe direkt nach " +
                    ordner +
                    " speichern, kann diese bei späterer erneuter Auswahl dieses Punktes automatisch wieder gestartet "
                    "werden.",
                forms::vbInformation, "Fernwartung starten");
  oberflaeche::Oeffnen(std::string(pb::Downloadserver_ORVESSA) + "/fernwartung.exe");
}

void frmlabel_queue1::Image_Spende_Click() { oberflaeche::Oeffnen(pb::Spendenseite); }

void frmlabel_queue1::Handbuch_oeffnen() {
  oberflaeche::Oeffnen(forms::App().Path() + "\\installation tablavis orvessa unter windows.pdf");
}

void frmlabel_queue1::cmd_debug_sqls_Click() { forms::MsgBox(SQL_Spaltenliste); }
