// The main window: the label queue. Its load handler is the start-up of the whole program, its
// unload handler the shutdown. It holds the queue's record set and loads it from the configured
// data source (database or CSV file).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "db/connection.h"
#include "db/recordset.h"
#include "forms/bound.h"
#include "forms/datagrid.h"
#include "forms/forms.h"
#include "foundation/hauptfenster.h"
#include "foundation/msghook.h"
#include "print/druckplan.h"
#include "queue/sql_quelle.h"
#include "render/etikettenvorschau.h"

class frmlabel_queue1 : public forms::Form, public Hauptfenster_Dienste, public Etikettenvorschau {
 public:
  frmlabel_queue1();
  ~frmlabel_queue1() override;
  std::vector<std::string> Spalten() override;  // the entries of Combo_suche_in_Spalte

  forms::VScrollBar VScroll_picsource{this};
  forms::VScrollBar VScroll_grid{this};
  forms::DataGrid grid{this};
  // Make the table shorter or taller over the preview (also the numpad's - and + keys).
  forms::CommandButton cmd_zoom_x{this};
  forms::CommandButton cmd_zoom_y{this};
  forms::ComboBox Combo_suche_in_Spalte{this};
  forms::TextBox txt_Suchstring{this};
  // The toolbar: transparent click areas over the icons of the menu bar's picture (Picture_Menu,
  // with the layout's two in the preview and the donation button in the window's services).
  forms::Image ende{this, &Picture_Menu};
  forms::Image Command1{this, &Picture_Menu};
  forms::Image cmd_refresh{this, &Picture_Menu};
  forms::Image cmd_entwurf{this, &Picture_Menu};
  forms::Image cmd_suche_oeffnen{this, &Picture_Menu};
  forms::Image Image_Orvessa{this, &Picture_Menu};
  forms::Image Image1{this, &Picture_Menu};
  forms::PictureBox Picture_Menu_verlaengerung{this};  // continues the menu bar to the right edge
  forms::Image Image_Menu_CV{this};                   // hidden holder of the edition's menu picture
  forms::Image varo_connect_laden{this, &Picture_Menu};  // opens the patient data card (edition ZEV)
  forms::Image cmd_alle_drucken{this, &Picture_Menu};  // the print command, over the menu picture's icon
  forms::Timer Timer1{this};                           // the one-second timer of the window
  forms::PictureBox Picture_Tabelle_Hintergrund{this};
  forms::PictureBox Picture_tabelle_dupluizieren_bereich_sperren{this};
  forms::Label Label_print_msg{this};  // in front of the queue while it prints
  forms::Label lbl_warning_max_med_anzahl{this, &Picture_Menu};  // more medication rows than the layout holds
  // Asks for the date of the layout's date and week placeholders; shown only while they wait for one.
  forms::PictureBox cmd_variablen_ausfuellen{this, &Picture_Menu};
  forms::PictureBox picture_Status_Leiste_unten{this};
  // Shows the current record's own layout file, bound to the per-record layout column.
  forms::BoundLabel benutzerdefiniertes_druckformular{this, &picture_Status_Leiste_unten};
  forms::Label lbl_Orvessa_version_ueberschrift{this, &picture_Status_Leiste_unten};
  forms::Label lbl_Orvessa_version{this, &picture_Status_Leiste_unten};
  forms::Label Lbl_akt_Layout_Name_info{this, &picture_Status_Leiste_unten};
  // How long ago the timer last looked for new data; shown while the automatic refresh is on.
  forms::Label label_timer_auto_reconnect{this, &picture_Status_Leiste_unten};
  // The debug panel: what the last load read from the settings (never a password).
  forms::PictureBox Frame_Debug{this};
  forms::Frame Frame_Debug1{this, &Frame_Debug};
  forms::TextBox txt_server{this, &Frame_Debug1};
  forms::TextBox txt_user{this, &Frame_Debug1};
  forms::TextBox txt_tabelle{this, &Frame_Debug1};
  forms::TextBox txt_tabelle_der_DB{this, &Frame_Debug1};
  forms::TextBox txt_Bedingung{this, &Frame_Debug1};
  forms::TextBox txt_etiketten_benutzerDefiniertlayout_Spaltenname{this, &Frame_Debug1};
  forms::TextBox temp_load{this, &Frame_Debug1};  // a setting passes through it on its way in
  forms::CommandButton cmd_debug_sqls{this, &Frame_Debug1};  // shows the select list of the last query
  forms::Label lbl_debug_obj_nr{this, &Frame_Debug1};  // index of the preview object under the mouse

  // Public variables of the window that other windows and the start-up use (the print flags,
  // debug_test, DATEI_SPEICHERN and AUTO_DB_CONNECT_TIME are in Hauptfenster_Dienste, the label
  // format's sizes in Etikettenvorschau).
  std::string Befehlszeile;       // the program's command line (a layout path), as it came
  std::string DRUCKER;            // device name of the printer the print run uses
  double Druck_DS_VON = 0;          // first row to print, counted from 1
  std::int32_t Druck_DS_BIS = 0;    // one past the last row to print
  std::int16_t anzahl_exemplare = 0;
  std::int16_t DRUCK_Zeile_Beginn = 0;  // label row of each sheet where printing starts, from 0
  std::string DRUCKWAHL;          // "ALLE" after a valid OK of the print options, else empty
  std::string layout_nr;          // name of the current layout
  std::string layout_Dateipfad;   // its file
  std::string Standardlayout_Dateipfad;
  std::string Anbindung;          // "SQL", "CSV", "MDB", "KEINE" or "XML"
  std::string GanzerString;       // line buffer for reading text files
  std::string SQL_string;
  double akt_KW = 0;              // ISO week of the date chosen in the date prompt
  double akt_Datum = 0;           // that date, as a day number (0 = 30.12.1899)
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
  bool Vorschau_ziehen = false;   // a button went down on the preview: moving the mouse drags it
  bool Medikation_Anzahl_zu_hoch = false;  // the current record needs a second card
  bool Zweitkarte_aktiv = false;           // the print run's next pass prints that second card
  bool Druck_abgebrochen = false;          // the last print run ended at the user's cancel

  db::Recordset adoPrimaryRS;     // the queue
  db::Connection adoVerbindung;
  std::string Layout_Spaltenname;
  bool Layoutspalte_vorhanden = false;
  std::string SQL_Treiber;        // ODBC driver of the database source
  std::string SQL_Spaltenliste;   // select list of the queue query
  std::optional<double> letzte_max_ID;  // the queue table's highest id at the last look
  std::string letzter_Import;           // "dd.mm.yyyy hh:mm:ss" of the last import
  std::int16_t Sekundenzaehler = 0;     // seconds since the timer last acted
  db::Recordset adoPrimaryRS_check;     // the timer's highest-id query
  long Spaltenanzahl = 0;
  bool Start_erledigt = false;
  double Layouts_nicht_konvertieren = 0;
  double Option_Bilder_quelle = 0;

  // The update check of the start-up (the update window's check); empty: none.
  std::function<void()> Updatepruefung;
  // Ends the program at once (shutdown without unloading the other windows); tests replace it.
  std::function<void()> Sofort_beenden;
  // Opens the layout designer, offering it the given layout to load. The program connects it: the
  // designer lies above this library.
  std::function<void(const std::string& layoutpfad)> Entwurf_zeigen;
  // Shows the information centre modally for this window's layout, and the patient data card
  // modeless. The program connects them: those windows lie above this library.
  std::function<void()> Info_zeigen;
  std::function<void()> Datenkarte_zeigen;
  bool Breite_ziehen = false;  // the user drags the window's width at its right edge

  void Form_Load() override;
  void Form_Resize() override;
  void Form_Unload(int& Cancel) override;
  void Form_KeyDown(int& KeyCode, int Shift);
  // The one-second tick: the status text, and every AUTO_DB_CONNECT_TIME minutes a look for new
  // data (the watched XML file, new rows of the database queue) with the offer to print it.
  void Timer1_Timer();
  // The print command: the print options dialog, then the print run once per copy.
  void cmd_alle_drucken_Click();
  // Blocks the window for the given seconds.
  void Wait(float Seconds);
  void Msg_Before(UINT& uMsg, WPARAM& wParam, LPARAM& lParam, LRESULT& retVal);
  void Anbindung_lesen();
  // False when a failure that the load did not report itself goes to its caller: a second failure
  // after the load had already reported one (the grid cannot take a queue whose query failed).
  bool Daten_laden();
  void Warteschlange_leeren();
  void Datensatz_loeschen();
  // Prints the queue's rows Druck_DS_VON to Druck_DS_BIS - 1 on the printer DRUCKER.
  void Etiketten_drucken();
  // Where the print run would put each label now, with the layouts the window would choose.
  etikettendruck::Druckplan Druckplan();
  // The medication check of the current record and the substitute layout for its second card.
  void Medikation_pruefen();
  void Ersatzlayout_laden();
  void Standardlayout_zurueck();
  // Makes the file the current layout: its name read from the file, shown in the status bar with
  // the tooltip given, and the preview loaded from it.
  void Layout_wechseln(const std::string& pfad, const std::string& hinweis);
  // The current record's own layout file (in "layouts" below the program folder), else the standard one.
  void Benutzerlayout_laden();
  // The designer command, and the left-button layout choice through the layout file manager.
  void cmd_entwurf_Click();
  void cmd_layout_oeffnen_Click();
  // The window's own commands: the toolbar's outside programs, the menu bar's gestures, the width
  // drag at the right edge, the debug panel.
  void Form_MouseMove(int Button, int Shift, double X, double Y);
  void Form_MouseUp();
  void Fenster_maximieren_umschalten();
  void cmdInfo_Click();
  void Image_Orvessa_Click();
  void Image1_Click();
  void Image_Spende_Click();
  void cmd_debug_sqls_Click();
  void Handbuch_oeffnen();
  void Befehle_einrichten();
  // Date placeholders: today's date after every layout load, the chosen date on the fill button.
  void cmd_variablen_ausfuellen_Click();

  // Queue operations.
  bool Daten_aktualisieren();  // false as the load's, the waiting box then left as it is
  void cmd_refresh_Click();
  void cmd_suche_Click();
  void cmd_suche_oeffnen_Click();
  void grid_HeadClick(int ColIndex);
  void grid_MouseMove();
  void VScroll_grid_Change();
  void txt_Suchstring_Change();
  void txt_Suchstring_KeyPress(int& KeyAscii);

  // The preview: table height, scrolling, dragging, temporary texts and the picture viewer.
  void cmd_zoom_x_Click();
  void cmd_zoom_y_Click();
  void VScroll_picsource_Change();
  void picSource_MouseDown();
  void picSource_LostFocus();
  void picSource_MouseMove();
  void Lbl_txtfields_DblClick(int Index);
  void Kombi_txtFields_DblClick(int Index);
  void Img_eigene_Datenpfad_teilfeld_show_DblClick(int Index);
  void Objektnummer_zeigen(int Index);

 private:
  void Xml_pruefen();
  void Neue_Zeilen_pruefen();
  void Datumsknopf_einrichten();
  void Variablen_ersetzen();
  void Fehlerbericht(const std::string& schrittmarke, const db::Error& fehler);
  void Treiber_anbieten();
  void Server_fehlt_melden();
  std::unique_ptr<MsgHook> Msg;
};
