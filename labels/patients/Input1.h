// The patient data card: a borderless window over the patient database (patientendatenbank) in which
// the pharmacy enters, changes, filters and deletes patients, sets the blister week (blisterwoche),
// shows the patients of the MySQL server instead (patientenimport), and collects patients into the
// transfer list that it exports or hands to the label queue (exportliste). The window only shows
// the model and passes the user's actions to it.
//
// The search dialog sets the list's filter: SUCHSTRING is its text as the user reads it, the search
// itself (Suchbedingung) is what the queries run, with the typed word as a bound value.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "db/connection.h"
#include "db/recordset.h"
#include "forms/datagrid.h"
#include "forms/datepicker.h"
#include "forms/forms.h"
#include "forms/listview.h"
#include "patients/exportliste.h"
#include "patients/patientendatenbank.h"

class frmlabel_queue1;

class Input1 : public forms::Form {
 public:
  Input1();
  ~Input1() override;

  // Title bar.
  forms::PictureBox Picture_Menu{this};
  forms::Label Label_Programm_name{this, &Picture_Menu};
  forms::Label Label_layout{this, &Picture_Menu};
  forms::Label Picture_minimieren{this, &Picture_Menu};
  forms::Label Picture_beenden{this, &Picture_Menu};

  // Labels 0 to 10 of the design; those the window does not use stay hidden.
  forms::ControlArray<forms::Label> Label{this};
  forms::ControlArray<forms::Label> Label1{this};
  forms::ControlArray<forms::Label> Label3{this};
  forms::Label Label2{this};

  // The edit fields of a patient.
  forms::TextBox Vorname{this};
  forms::TextBox Nachname{this};
  forms::Label suche_zeigen{this};  // opens the search
  forms::DatePicker DTPicker_Geburtstag{this};
  forms::ComboBox Combo_Einrichtung{this};
  forms::ComboBox Combo_Sektion{this};
  forms::Label lbl_Datensaetze_Gesamt{this};
  forms::Label ID_Nr{this};
  forms::DataGrid grid{this};
  forms::Label Label_DS_Status{this};
  forms::CommandButton cmd_neu_DS{this};
  forms::CommandButton cmd_loesche_DS{this};
  forms::CommandButton cmd_SPEICHERN{this};
  forms::CommandButton cmd_alle_loesch{this};
  forms::CommandButton Start_cmd_mdb_connect{this};
  forms::CommandButton Start_adress_from_sql{this};

  // The blister week.
  forms::DatePicker txt_DATUM_von{this};
  forms::ControlArray<forms::DatePicker> Zeile1Datum{this};
  forms::ControlArray<forms::ComboBox> Zeile1_Wochentag{this};
  forms::Label lbl_KW{this};
  forms::ComboBox Combo_spalte1_zeit{this};
  forms::ComboBox Combo_spalte2_zeit{this};
  forms::ComboBox Combo_spalte3_zeit{this};
  forms::ComboBox Combo_spalte4_zeit{this};
  forms::ComboBox Combo_spalte5_zeit{this};

  // The transfer list and its commands.
  forms::Label Label_uebernommene{this};
  forms::Label lbl_uebernommene_Adressen{this};
  forms::ListView List_uebernommene_Daten{this};
  forms::CommandButton cmd_uebernehme_alle_Adr{this};
  forms::CommandButton cmd_uebernehme_selektierte_Adr{this};
  forms::CommandButton cmd_entferne_selektierte_Adr{this};
  forms::CommandButton cmd_alle_selektierte_Adr{this};
  forms::CommandButton cmd_export_liste_to_csv{this};
  forms::CommandButton cmd_export_liste_an_varo{this};

  // Public state that the search dialog and the queue's hand-over use.
  std::string DB_ART;     // "MDB": the local list; "SQL": the server's records
  std::string SUCHSTRING; // the filter as the search dialog shows it; empty: all patients
  std::optional<patientendatenbank::Suche> Suchbedingung;  // the same filter, as it is run
  std::string Abfrage_SQL;

  // Form-level state.
  patientendatenbank::Datei Datenbank;
  db::Recordset Datensaetze;      // the local patients the grid shows
  db::Recordset Datensaetze_SQL;  // the server's records the grid shows
  db::Connection Verbindung_SQL;
  std::optional<patientendatenbank::Suche> Suche_Kopie;  // the filter behind the list shown
  std::string Wochentag_Text;
  std::string Export_Dateiname;
  std::string Export_Dateipfad;
  bool Export_geschrieben = false;

  void Form_Load() override;
  void Form_KeyDown(int& KeyCode, int Shift);

  void cmd_mdb_connect_Click();
  void cmd_adress_from_sql_Click();
  void suche_start();
  void suche_zeigen_Click();
  void Datensatzstatus_anzeigen();
  void cmd_neu_DS_Click();
  void cmd_SPEICHERN_Click();
  void cmd_loesche_DS_Click();
  void cmd_alle_loesch_Click();
  void Datensaetze_loeschen(const std::string& modus);  // "ALLE" or "EINZEL"
  void grid_RowColChange();
  void grid_DblClick();
  void grid_KeyDown(int& KeyCode, int Shift);

  void Wochentag_Name(double datum);
  void txt_DATUM_von_CloseUp();
  void Zeile1Datum_CloseUp(int Index);
  void Zeile1_Wochentag_Click(int Index);

  void cmd_uebernehme_alle_Adr_Click();
  void cmd_uebernehme_selektierte_Adr_Click();
  void cmd_entferne_selektierte_Adr_Click();
  void cmd_alle_selektierte_Adr_Click();
  void cmd_export_liste_to_csv_Click();
  void cmd_export_liste_an_varo_Click();

  std::array<forms::ComboBox*, 5> Zeitspalten();
  // The card's blister week as every row of the transfer file carries it.
  exportliste::Kartenwerte Kartenwerte();
  std::vector<exportliste::Eintrag> Transferliste();

 private:
  void Auswahllisten_fuellen(std::string_view tabelle, const std::vector<std::string>& namen);
  void Bearbeitung_zeigen(bool sichtbar);
  void Eintraege_hinzufuegen(const std::vector<exportliste::Eintrag>& eintraege);
  void Anzahl_uebernommen_zeigen();
  void Zeile_speichern(int Index);
  void KW_zeigen(std::chrono::year_month_day datum);
  db::Recordset& Angezeigte_Quelle();
  bool Liste_laedt_ = false;  // the grid is being bound again: its row changes are not the user's
  bool Laedt_ = false;        // inside the load: a list that cannot be read is passed over
};

// The main window's data card image opens the card modeless (the card lies above the queue's
// library, so the program connects the two).
void Datenkarte_anbinden(frmlabel_queue1& hauptfenster);
