// Small helpers that many forms of the label program share: file times, the backup of the
// program folder, the internet connection test, dragging and rounding borderless windows,
// colours, waiting and the calendar week.
#pragma once

#include <windows.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace helfer {

// --- file times (DateiDatum) ---
// The last write time of a file in local time as "dd.mm.yyyy hh:mm:ss"; "30.12.1899 00:00:00"
// (the zero date) when the file or its times cannot be read. The file is opened without denying
// other programs any access, so a writer elsewhere is never disturbed.
std::string Datei_Aenderungszeit(const std::string& pfad);

// --- backup of the program folder (Dasi_start) ---
// The xcopy command line that copies the program folder into the target, both paths quoted;
// nullopt when a path holds a quotation mark (it could not be passed as one argument).
std::optional<std::string> Datensicherung_Befehlszeile(const std::string& programmordner, const std::string& ziel);

// --- file names from outside (update list, update folder, command line) ---
// A plain file name that stays in the folder it is put into: no folder parts, drive, stream,
// wildcard or device name, no name that Windows would shorten (trailing dot or blank).
bool Dateiname_zulaessig(const std::string& name);

// --- internet connection (Module1) ---
struct Verbindung {
  bool verbunden;   // the system's own answer
  DWORD flags;      // INTERNET_CONNECTION_* flags
};
// Where the answer comes from; tests replace it.
extern std::function<Verbindung()> Verbindung_abfragen;
bool Online_pruefen();
bool Online_ueber_Proxy();

// --- windows (modSysMenu, move_objekte, dies_und_das) ---
void Fensterprozedur_wiederherstellen(HWND fenster);
// Lets the system move the window (or a child control inside its parent) with the mouse, as if
// its title bar had been pressed. After the first failure it does nothing for the rest of the run.
void Fenster_ziehen(HWND fenster);
bool Fenster_ziehen_gesperrt();
// Rounds the corners of a borderless window of the given size in twips (radius 0 means 20 pixels).
void Fenster_abrunden(HWND fenster, double breite_twips, double hoehe_twips, int radius);

// --- colours (farben) ---
extern std::int16_t Farbe_Rot;
extern std::int16_t Farbe_Gruen;
extern std::int16_t Farbe_Blau;
std::int16_t Rotanteil(std::int32_t farbe);
std::int16_t Gruenanteil(std::int32_t farbe);
std::int16_t Blauanteil(std::int32_t farbe);
// Sets the three bytes above and returns the colour as six hex digits, red, green, blue.
std::string Farbe_zerlegen(std::int32_t farbe);

// --- dies_und_das ---
void Warten_Sekunden(float sekunden);
// ISO 8601 week number of the date.
int Kalenderwoche(std::chrono::year_month_day datum);

}  // namespace helfer
