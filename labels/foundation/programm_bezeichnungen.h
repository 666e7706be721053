// The edition of this build and the values that follow from it: names, versions, web addresses,
// logos and update servers. Empty until Editionsdaten_setzen runs at start-up; every form reads
// them afterwards and compares Edition exactly.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace programm_bezeichnungen {

extern std::string Edition;
extern std::string Anzeigeversion;
extern std::int16_t Updatenummer;
extern std::string Versionsbezeichnung;
extern std::string Produktname;
extern std::string Webadresse_1;
extern std::string Webadresse_2;
extern std::string Logodatei_1;
extern std::string Logodatei_2;
extern std::string Menuebilddatei;
extern std::string Updateserver_1;
extern std::string Updatepfad_1;
extern std::string Updateserver_2;
extern std::string Updatepfad_2;

// The program's download host (edition ORVESSA): updates and the online layout collection.
inline constexpr const char* Downloadserver_ORVESSA = "https://download.orvessa.example";
// The page the main window's donation button opens (edition NO-NAME).
inline constexpr const char* Spendenseite = "https://www.ruduvuvaduvuru.example/spenden";

// The main window's donation button; the main window connects it when it loads.
extern std::function<void(bool sichtbar)> Spendenknopf_zeigen;

void Edition_festlegen();
void Editionsdaten_setzen();

// Fills the values of the given key's row (empty values for a key that matches no row); the
// update servers come from config.ini when set there. Editionsdaten_setzen uses it for this
// build's edition; tests use it for the others.
void Editionsdaten_fuer(std::string edition);

// Back to the state before start-up (every value empty).
void Zuruecksetzen();

}  // namespace programm_bezeichnungen
