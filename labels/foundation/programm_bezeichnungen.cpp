/*
 * Copies one row of a fixed table of editions into the global values that the rest of the program
 * reads. Start-up goes through Editionsdaten_setzen, which first names the edition and then has
 * its row loaded. Loading empties the old values, copies the row, lets the configuration replace
 * the update servers and finally sets the donation button. The values are plain globals without
 * locking, so they should be loaded before other threads read them.
 */
#include "foundation/programm_bezeichnungen.h"

#include "foundation/einstellungen_katalog.h"

namespace programm_bezeichnungen {

std::string Edition;
std::string Anzeigeversion;
std::int16_t Updatenummer = 0;
std::string Versionsbezeichnung;
std::string Produktname;
std::string Webadresse_1;
std::string Webadresse_2;
std::string Logodatei_1;
std::string Logodatei_2;
std::string Menuebilddatei;
std::string Updateserver_1;
std::string Updatepfad_1;
std::string Updateserver_2;
std::string Updatepfad_2;
// May be empty, so it is tested before each call. If nothing is connected when the edition is
// loaded, the calls are skipped and not made up for here.
std::function<void(bool)> Spendenknopf_zeigen;

namespace {

// The hosts are ours; every address goes out encrypted.
constexpr const char* Downloadserver = Downloadserver_ORVESSA;
constexpr const char* Dova_Infoserver = "https://info.dova-netz.example";

// The table fills these fields by position. Most neighbours have the same type, so a swapped pair
// would compile and only show up as wrong texts; change the order here and in the rows together.
struct Zeile {
  const char* edition;
  const char* anzeigeversion;
  std::int16_t updatenummer;
  const char* versionsbezeichnung;
  const char* produktname;
  const char* web1;
  const char* web2;
  const char* logo1;
  const char* logo2;
  const char* menuebild;
  const char* server1;
  const char* pfad1;
  const char* server2;
  const char* pfad2;
};

// An empty server means that the edition has none, and then the configuration cannot supply one
// either. Trailing blanks in the versions are copied as they stand.
constexpr Zeile Tabelle[] = {
    {"ORVESSA", "1.27", 15, "Orvessa Version:", "Orvessa Ruduvuvaduvuru ", "www.orvessa.example", "www.corvanta.example",
     "\\orvessa.bmp", "\\corvanta_logo_klein.jpg", "\\all_picmenu_orvessa_cv.bmp", Downloadserver,
     "/orvessadrucker/update/", "", ""},
    {"ZEV", "1.6 ", 4, "Datenbank Version:", "ZEV Ruduvuvaduvuru", "www.zev.example", "info.dova-netz.example",
     "\\zev_logo.jpg", "\\zev_logo2.jpg", "\\all_picmenu_zev.bmp", Dova_Infoserver,
     "/software/download/orvessadrucker-zev/update/", Dova_Infoserver, "/software/download/orvessadrucker-zev/update/"},
    {"DOVA-NETZ", "1.4 ", 3, "Datenbank Version:", "Ruduvuvaduvuru", "www.dova-netz.example", "www.dova-netz.example",
     "\\dova_logo.jpg", "\\dova_logo2.jpg", "\\all_picmenu.bmp", Dova_Infoserver,
     "/software/download/orvessadrucker/update/", Dova_Infoserver, "/software/download/orvessadrucker/update/"},
    {"NO-NAME", "1.3 ", 2, "Datenbank Version:", "Ruduvuvaduvuru", "kontakt@ruduvuvaduvuru.example",
     "kontakt@ruduvuvaduvuru.example", "\\logo.jpg", "\\logo2.jpg", "\\all_picmenu.bmp", "", "", "", ""},
};

}  // namespace

// A value added to the row must be cleared here too, or it would survive from the previous edition
// when the next key matches no row. The connected button function is left in place.
void Zuruecksetzen() {
  Edition.clear();
  Anzeigeversion.clear();
  Updatenummer = 0;
  Versionsbezeichnung.clear();
  Produktname.clear();
  Webadresse_1.clear();
  Webadresse_2.clear();
  Logodatei_1.clear();
  Logodatei_2.clear();
  Menuebilddatei.clear();
  Updateserver_1.clear();
  Updatepfad_1.clear();
  Updateserver_2.clear();
  Updatepfad_2.clear();
}

void Edition_festlegen() { Edition = "ORVESSA"; }

// The key is taken by value on purpose: Editionsdaten_setzen passes the global Edition, which
// Zuruecksetzen clears, so a reference would be empty before the search starts. An unknown key is
// still stored in Edition.
void Editionsdaten_fuer(std::string edition) {
  Zuruecksetzen();
  Edition = edition;
  if (Spendenknopf_zeigen) Spendenknopf_zeigen(false);
  for (const Zeile& z : Tabelle) {
    if (edition != z.edition) continue;  // exact and case-sensitive
    Anzeigeversion = z.anzeigeversion;
    Updatenummer = z.updatenummer;
    Versionsbezeichnung = z.versionsbezeichnung;
    Produktname = z.produktname;
    Webadresse_1 = z.web1;
    Webadresse_2 = z.web2;
    Logodatei_1 = z.logo1;
    Logodatei_2 = z.logo2;
    Menuebilddatei = z.menuebild;
    Updateserver_1 = z.server1;
    Updatepfad_1 = z.pfad1;
    Updateserver_2 = z.server2;
    Updatepfad_2 = z.pfad2;
    // An edition with an update server can be pointed at another one (a test installation).
    auto umlenken = [](std::string& server, const einstellungen::Eintrag& schluessel) {
      std::string s = einstellungen::Einstellung_roh(schluessel);
      if (!server.empty() && !s.empty()) server = s;
    };
    // The qualified name is the settings key, the plain one the value just copied from the row.
    // Only the server is replaced; the path stays that of the table.
    umlenken(Updateserver_1, einstellungen::Updateserver_1);
    umlenken(Updateserver_2, einstellungen::Updateserver_2);
  }
  if (edition == "NO-NAME" && Spendenknopf_zeigen) Spendenknopf_zeigen(true);
}

void Editionsdaten_setzen() {
  Edition_festlegen();
  Editionsdaten_fuer(Edition);
}

}  // namespace programm_bezeichnungen
