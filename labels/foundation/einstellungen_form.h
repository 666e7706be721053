// The settings window `einstellungen`: the data source of the label queue and its connection
// (database server with eight server profiles and the ODBC driver, CSV file, Access file or none),
// the column that names a record's own layout, the standard printer and font, the automatic
// refresh, the browser, the backup target, the update check and a few switches. It reads its
// settings from config.ini when it opens and writes them when the user saves; the close picture
// discards the edits. Shown modally by the main window's settings button and by its loader when
// no server is set.
//
// The class lives in namespace formen because the settings catalogue already uses the name
// einstellungen for its namespace.
#pragma once

#include "forms/forms.h"

namespace formen {

class einstellungen : public forms::Form {
 public:
  einstellungen();
  ~einstellungen() override;

  // The title bar: four pictures across the top; Picture1, Picture6 and Picture8 drag the window.
  forms::PictureBox Picture6{this};
  forms::Label Label_1{this, &Picture6};
  forms::PictureBox Picture7{this};
  forms::PictureBox Picture8{this};
  forms::PictureBox Picture1{this};
  forms::PictureBox Picture4{this, &Picture1};  // closes without saving

  forms::Frame FrameAnbindung{this};
  forms::ControlArray<forms::OptionButton> Option_Anbindung{this, &FrameAnbindung};

  forms::PictureBox pic_sql{this, &FrameAnbindung};
  forms::Label Label_server{this, &pic_sql};
  forms::TextBox txt_server{this, &pic_sql};
  forms::CommandButton cmd_inst_sql_driver{this, &pic_sql};
  forms::Label Label_Treiber{this, &pic_sql};
  forms::TextBox txt_DBSQL_Driver{this, &pic_sql};
  forms::ComboBox Combo1{this, &pic_sql};  // installed ODBC drivers
  forms::ComboBox Combo_txt_server_profil{this, &pic_sql};
  forms::CommandButton cmd_loesche_server_und_tabelle{this, &pic_sql};
  forms::PictureBox Picture_sql_abfrage_individuell{this, &pic_sql};
  forms::Label Label_individuell{this, &Picture_sql_abfrage_individuell};
  forms::Label Label_Datenbank{this, &Picture_sql_abfrage_individuell};
  forms::TextBox txt_tabelle{this, &Picture_sql_abfrage_individuell};
  forms::Label Label_user{this, &Picture_sql_abfrage_individuell};  // hidden
  forms::TextBox txt_user{this, &Picture_sql_abfrage_individuell};
  forms::Label Label_Passwort{this, &Picture_sql_abfrage_individuell};
  forms::TextBox txt_passwort{this, &Picture_sql_abfrage_individuell};
  forms::Label Label_Select{this, &Picture_sql_abfrage_individuell};
  forms::Label Label_Felder{this, &Picture_sql_abfrage_individuell};
  forms::TextBox txt_spalte{this, &Picture_sql_abfrage_individuell};
  forms::Label Label_from{this, &Picture_sql_abfrage_individuell};
  forms::Label Label_Tabelle{this, &Picture_sql_abfrage_individuell};
  forms::TextBox txt_tabelle_der_DB{this, &Picture_sql_abfrage_individuell};
  forms::Label Label_where{this, &Picture_sql_abfrage_individuell};
  forms::Label Label_Bedingung{this, &Picture_sql_abfrage_individuell};
  forms::TextBox txt_Bedingung{this, &Picture_sql_abfrage_individuell};

  forms::PictureBox Picture_mdb{this, &FrameAnbindung};
  forms::Label Label_DateiMDB{this, &Picture_mdb};
  forms::TextBox txt_Imput_DateiMDB{this, &Picture_mdb};
  forms::PictureBox Command2{this, &Picture_mdb};  // chooses the Access file
  forms::Label Label_passwortMDB{this, &Picture_mdb};
  forms::TextBox txt_passwortMDB{this, &Picture_mdb};
  forms::Label Label_tabelleMDB{this, &Picture_mdb};
  forms::TextBox txt_tabelleMDB{this, &Picture_mdb};
  forms::Label Label_SpalteMDB{this, &Picture_mdb};
  forms::TextBox txt_SpalteMDB{this, &Picture_mdb};
  forms::Label Label_BedingungMDB{this, &Picture_mdb};
  forms::TextBox txt_BedingungMDB{this, &Picture_mdb};

  forms::PictureBox Picture_csv{this, &FrameAnbindung};
  forms::Label Label_Datei{this, &Picture_csv};
  forms::TextBox txt_Imput_Datei{this, &Picture_csv};
  forms::PictureBox Cmd_Imput_Datei_waehlen{this, &Picture_csv};  // chooses the CSV file
  forms::Label Label_Trennzeichen{this, &Picture_csv};
  forms::TextBox txt_csv_Trennzeichen{this, &Picture_csv};
  forms::CheckBox Check_erste_zeile_enthaelt_SpaltenName{this, &Picture_csv};
  forms::CheckBox Check_Variablen_in_Grossbuchstaben_konvertieren{this, &Picture_csv};
  forms::CheckBox Check_Leereichnen_filtern_csv{this, &Picture_csv};

  // In the head of the database panel, above it.
  forms::PictureBox Picture_Anbindung_SQL_Default{this, &FrameAnbindung};

  // The XML source is no longer offered: its panel stays hidden.
  forms::PictureBox picture_xml{this, &FrameAnbindung};
  forms::TextBox txt_xml_pfad{this, &picture_xml};

  forms::PictureBox Picture_Bilder_quelle{this, &FrameAnbindung};
  forms::Label Label_Bilder_quelle{this, &Picture_Bilder_quelle};
  forms::PictureBox Picture_Anbindung_Bilder_quelle_Default{this, &Picture_Bilder_quelle};
  forms::Label Label_Layoutspalte{this, &Picture_Bilder_quelle};
  forms::TextBox etiketten_benutzerDefiniertlayout_Spaltenname{this, &Picture_Bilder_quelle};

  forms::Frame Frame2{this};
  forms::Label Label_Drucker{this, &Frame2};
  forms::ComboBox Combo_Drucker_Auswahl{this, &Frame2};
  forms::Label Label_Schriftart{this, &Frame2};
  forms::ComboBox Combo_Schriftart{this, &Frame2};
  forms::Label Label_Verbinden{this, &Frame2};
  forms::CheckBox Check_DB_auto_reconnect{this, &Frame2};
  forms::TextBox DB_auto_reconnect{this, &Frame2};
  forms::Label Label4{this, &Frame2};
  forms::Label Label_Browser{this, &Frame2};
  forms::PictureBox Command1{this, &Frame2};  // fills in the browser default
  forms::TextBox txt_mozilla{this, &Frame2};
  forms::Label Label_Datensicherung{this, &Frame2};
  forms::PictureBox Picture3{this, &Frame2};  // fills in the backup default
  forms::Label Label_Zielordner{this, &Frame2};
  forms::TextBox txt_dasi_ziel_verz{this, &Frame2};
  forms::CheckBox Check_dasi{this, &Frame2};
  forms::CommandButton cmd_dasi{this, &Frame2};
  forms::Label Label_diverses{this, &Frame2};
  forms::CheckBox Check_online_upd{this, &Frame2};
  forms::TextBox txt_update_intervall{this, &Frame2};  // in the gap of the check box's caption
  forms::CheckBox Check_debug{this, &Frame2};
  forms::CheckBox Check_suchfenster_spalteBez_nicht_auslesen_und_anzeigen{this, &Frame2};
  forms::CheckBox Check_taskkill{this, &Frame2};

  // Kept for older layouts only: loaded and saved, but out of sight.
  forms::Frame Frame_Layoutfelder{this};
  forms::CheckBox NOT_auto_convert_layouts{this, &Frame_Layoutfelder};

  forms::PictureBox picture_Status_Leiste_unten{this};
  forms::PictureBox cmd_SPEICHERN_exit{this, &picture_Status_Leiste_unten};
  forms::PictureBox cmd_update{this, &picture_Status_Leiste_unten};

  void Form_Load() override;
  void cmd_SPEICHERN_exit_Click();
  void Picture4_Click();
  void Titelleiste_MouseDown(int Button);
  void Option_Anbindung_Click(int Index);
  void Check_DB_auto_reconnect_Click();
  void DB_auto_reconnect_Change();
  void Combo_txt_server_profil_Click();
  void Server_Profil_Change();
  void cmd_loesche_server_und_tabelle_Click();
  void Combo1_Click();
  void cmd_inst_sql_driver_Click();
  void Picture_Anbindung_SQL_Default_Click();
  void Picture_Anbindung_Bilder_quelle_Default_Click();
  void Command1_Click();
  void Cmd_Imput_Datei_waehlen_Click();
  void Command2_Click();
  void Picture3_Click();
  void cmd_dasi_Click();
  void cmd_update_Click();

  static constexpr int Profilanzahl = 8;

  // The fixed defaults behind the default buttons: a server of the pharmacy's network and a share
  // on it for the backup.
  static constexpr const char* Standardserver = "192.168.1.10";
  static constexpr const char* Standard_Sicherungsziel = "\\\\SERVER\\Datensicherung";
  static constexpr const char* Firefox = "C:\\Programme\\Mozilla Firefox\\firefox.exe";

 private:
  void Aktualisierung_zeigen();
  void Intervall_in_die_Luecke();
};

}  // namespace formen
