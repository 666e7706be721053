// Test helper: the main window, which lives for the whole test program, started in a program folder
// of its own as a fresh program would be, with every prompt answered by a script; the date, the
// launcher and the prompts are put back afterwards. Fixtures derive from it and add their own.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>

#include "forms/app.h"
#include "forms/globals.h"
#include "forms/printer.h"
#include "forms/units.h"
#include "foundation/config.h"
#include "foundation/oberflaeche.h"
#include "foundation/programm_bezeichnungen.h"
#include "layoutfile/layout_format.h"
#include "queue/frmlabel_queue1.h"
#include "tests/temp_folder.h"
#include "tests/test_db.h"

namespace hauptfenster_probe {

class Hauptfenster_Test : public ::testing::Test {
 protected:
  void SetUp() override {
    forms::App_Path_umlenken(dir.path());
    saved_heute = oberflaeche::Heute;
    forms::set_responder(&script);
    script.on_unexpected = [](const std::string& p) { ADD_FAILURE() << "unexpected prompt: " << p; };
    auto& w = forms::Instance<frmlabel_queue1>();
    w.Sofort_beenden = [] {};
    w.Befehlszeile.clear();
    w.Anbindung.clear();
    w.Start_erledigt = false;
  }
  void TearDown() override {
    auto& w = forms::Instance<frmlabel_queue1>();
    if (w.Loaded()) w.Unload();
    forms::set_responder(nullptr);
    forms::set_launcher(nullptr);
    oberflaeche::Heute = saved_heute;
    forms::App_Path_umlenken("");
    programm_bezeichnungen::Zuruecksetzen();
    if (aufzeichnend_) {
      forms::set_print_system(nullptr);
      forms::TwipsPerPixel_festlegen(0);
      aufzeichnend_ = false;
    }
  }
  static void ini(const std::string& key, const std::string& value) { config::INI_schreiben("Einstellungen", key, value); }
  // The test database's queue as the window's data source (port from the test command).
  static void Datenbank_waehlen() {
    ini("Option_Anbindung", "SQL");
    ini("txt_server", test::DbServer());
  }

  // Printing goes to `system` (which records every page) on the printer `drucker`; pixels of 15
  // twips on every display; a fixed date; no update check at start.
  void Druck_aufzeichnen(forms::PrintSystem& system, const std::string& drucker) {
    using namespace std::chrono;
    forms::TwipsPerPixel_festlegen(15);
    forms::set_print_system(&system);
    aufzeichnend_ = true;
    oberflaeche::Heute = [] { return 2020y / June / 1; };
    ini("Check_online_upd", "1");
    ini("Combo_Drucker_Auswahl", drucker);
  }
  // The file queue.csv of the program folder as the data source: ';' between values, the column
  // names in the first line.
  void Csv_waehlen() {
    ini("Option_Anbindung", "CSV");
    config::INI_schreiben("Datenimport", "txt_Imput_Datei", dir.path() + "\\queue.csv");
    config::INI_schreiben("Datenimport", "txt_csv_Trennzeichen", ";");
    config::INI_schreiben("Datenimport", "Check_erste_zeile_enthält_SpaltenName", "1");
  }

  // The layout Namen.lay in the program folder, opened at start: a label 75 mm high with one data
  // field, the record's column `spalte`, at (10, 5) mm, 40 by 6 mm.
  void Namenslayout(const std::string& spalte) {
    namespace ld = layoutdatei;
    const std::string layout = dir.path() + "\\Namen.lay";
    {
      ld::Layoutdatei d(layout, "Namen");
      d.Name_schreiben("Namen");
      d.schreiben(ld::ebene::Combo_varo_hoehe, "10,5* 7,40 cm (Hochformat)");
      d.schreiben(ld::ebene::Felder, "1");
      d.schreiben(ld::Art::txtFields, "", 1, spalte);
      d.schreiben(ld::Art::txtFields, "_TOP", 1, ld::Ortszahl_schreiben(5));
      d.schreiben(ld::Art::txtFields, "_LEFT", 1, ld::Ortszahl_schreiben(10));
      d.schreiben(ld::Art::txtFields, "_WIDTH", 1, ld::Ortszahl_schreiben(40));
      d.schreiben(ld::Art::txtFields, "_HEIGHT", 1, ld::Ortszahl_schreiben(6));
    }
    ini("cmd_layout_oeffnen_PFAD", layout);
  }

  test::TempFolder dir;
  forms::ScriptedResponder script;
  std::function<std::chrono::year_month_day()> saved_heute;
  bool aufzeichnend_ = false;
};

}  // namespace hauptfenster_probe
