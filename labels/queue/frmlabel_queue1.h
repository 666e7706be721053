// The main window: the label queue. Its load handler is the start-up of the whole program, its
// unload handler the shutdown. It holds the queue's record set and loads it from the configured
// data source (database or CSV file).
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "db/connection.h"
#include "db/recordset.h"
#include "forms/datagrid.h"
#include "forms/forms.h"
#include "foundation/hauptfenster.h"
#include "foundation/msghook.h"
#include "queue/sql_quelle.h"
#include "render/etikettenvorschau.h"

class frmlabel_queue1 : public forms::Form, public Hauptfenster_Dienste, public Etikettenvorschau {
 public:
  frmlabel_queue1();
  ~frmlabel_queue1() override;

  forms::VScrollBar VScroll_picsource{this};
  forms::VScrollBar VScroll_grid{this};
  forms::DataGrid grid{this};
  forms::ComboBox Combo_suche_in_Spalte{this};
  forms::TextBox txt_Suchstring{this};
  forms::CommandButton cmd_refresh{this};
  forms::CommandButton cmd_suche_oeffnen{this};
  forms::PictureBox picture_Status_Leiste_unten{this};
  forms::Label benutzerdefiniertes_druckformular{this, &picture_Status_Leiste_unten};
  forms::Label lbl_Orvessa_version_ueberschrift{this, &picture_Status_Leiste_unten};
  forms::Label lbl_Orvessa_version{this, &picture_Status_Leiste_unten};
  forms::Label Lbl_akt_Layout_Name_info{this, &picture_Status_Leiste_unten};

  // Public variables of the window that other windows and the start-up use.
  std::string Befehlszeile;       // the program's command line (a layout path), as it came
  std::string layout_nr;          // name of the current layout
  std::string layout_Dateipfad;   // its file
  std::string Standardlayout_Dateipfad;
  std::string Anbindung;          // "SQL", "CSV", "MDB", "KEINE" or "XML"
  std::string DRUCKER;
  std::string SQL_string;
  std::string GanzerString;
  // Search and order of the queue. The database source takes them as a checked column and a bound
  // search text; the two texts show them as the condition and order parts of the query.
  std::optional<sql_quelle::Suche> Suche;
  std::optional<sql_quelle::Sortierung> Sortierung;
  std::string SQL_STRING_suche;
  std::string SQL_STRING_sortierung;
  std::string Suchspalte_gemerkt;
  std::string Sortierspalte;
  std::string Sortierrichtung;  // "vorwärts" or "rückwärts"
  std::optional<int> letzter_Scrollwert;
  std::string Mausrad_Ziel;       // "vorschau" or "grid": what the mouse wheel scrolls

  db::Recordset adoPrimaryRS;     // the queue
  db::Connection adoVerbindung;
  std::string Layout_Spaltenname;
  bool Layoutspalte_vorhanden = false;
  std::optional<double> letzte_max_ID;
  std::string letzter_Import;
  long Spaltenanzahl = 0;
  bool Start_erledigt = false;
  double Layouts_nicht_konvertieren = 0;
  double Option_Bilder_quelle = 0;

  // The update check of the start-up (the update window's check); empty: none.
  std::function<void()> Updatepruefung;
  // Ends the program at once (shutdown without unloading the other windows); tests replace it.
  std::function<void()> Sofort_beenden;

  void Form_Load() override;
  void Form_Unload(int& Cancel) override;
  void Msg_Before(UINT& uMsg, WPARAM& wParam, LPARAM& lParam, LRESULT& retVal);
  void Anbindung_lesen();
  void Daten_laden();
  void Datensatz_loeschen();

  // Queue operations.
  void Daten_aktualisieren();
  void cmd_refresh_Click();
  void cmd_suche_Click();
  void grid_HeadClick(int ColIndex);
  void grid_MouseMove();
  void VScroll_grid_Change();
  void txt_Suchstring_Change();
  void txt_Suchstring_KeyPress(int& KeyAscii);

 private:
  void Fehlerbericht(const std::string& schrittmarke, const db::Error& fehler);
  void Treiber_anbieten();
  void Server_fehlt_melden();
  std::unique_ptr<MsgHook> Msg;
};
