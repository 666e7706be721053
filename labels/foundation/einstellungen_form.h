// The settings window `einstellungen`: the data source of the label queue and its connection
// (database server, CSV file, Access file or none), the column that names a record's own layout,
// the own search columns of the search box and the automatic refresh. It reads its settings from
// config.ini when it opens and writes them when the user saves; the close picture discards the
// edits. Shown modally by the main window's loader when no server is set.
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

  forms::PictureBox Picture6{this};  // title bar
  forms::Label Label_1{this, &Picture6};
  forms::PictureBox Picture4{this, &Picture6};  // closes without saving

  forms::Frame FrameAnbindung{this};
  forms::ControlArray<forms::OptionButton> Option_Anbindung{this, &FrameAnbindung};

  forms::PictureBox pic_sql{this, &FrameAnbindung};
  forms::Label Label_server{this, &pic_sql};
  forms::TextBox txt_server{this, &pic_sql};
  forms::Label Label_Treiber{this, &pic_sql};
  forms::TextBox txt_DBSQL_Driver{this, &pic_sql};
  forms::PictureBox Picture_sql_abfrage_individuell{this, &pic_sql};
  forms::Label Label_individuell{this, &Picture_sql_abfrage_individuell};
  forms::Label Label_Datenbank{this, &Picture_sql_abfrage_individuell};
  forms::TextBox txt_tabelle{this, &Picture_sql_abfrage_individuell};
  forms::TextBox txt_user{this, &Picture_sql_abfrage_individuell};
  forms::Label Label_Passwort{this, &Picture_sql_abfrage_individuell};
  forms::TextBox txt_passwort{this, &Picture_sql_abfrage_individuell};
  forms::Label Label_Select{this, &Picture_sql_abfrage_individuell};
  forms::TextBox txt_spalte{this, &Picture_sql_abfrage_individuell};
  forms::Label Label_from{this, &Picture_sql_abfrage_individuell};
  forms::TextBox txt_tabelle_der_DB{this, &Picture_sql_abfrage_individuell};
  forms::Label Label_where{this, &Picture_sql_abfrage_individuell};
  forms::TextBox txt_Bedingung{this, &Picture_sql_abfrage_individuell};

  forms::PictureBox Picture_mdb{this, &FrameAnbindung};
  forms::Label Label_DateiMDB{this, &Picture_mdb};
  forms::TextBox txt_Imput_DateiMDB{this, &Picture_mdb};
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
  forms::Label Label_Trennzeichen{this, &Picture_csv};
  forms::TextBox txt_csv_Trennzeichen{this, &Picture_csv};
  forms::CheckBox Check_erste_zeile_enthaelt_SpaltenName{this, &Picture_csv};
  forms::CheckBox Check_Variablen_in_Grossbuchstaben_konvertieren{this, &Picture_csv};
  forms::CheckBox Check_Leereichnen_filtern_csv{this, &Picture_csv};

  forms::PictureBox Picture_Bilder_quelle{this, &FrameAnbindung};
  forms::Label Label_Layoutspalte{this, &Picture_Bilder_quelle};
  forms::TextBox etiketten_benutzerDefiniertlayout_Spaltenname{this, &Picture_Bilder_quelle};

  forms::Frame Frame2{this};
  forms::Label Label_Verbinden{this, &Frame2};
  forms::CheckBox Check_DB_auto_reconnect{this, &Frame2};
  forms::TextBox DB_auto_reconnect{this, &Frame2};
  forms::Label Label_diverses{this, &Frame2};
  forms::CheckBox Check_suchfenster_spalteBez_nicht_auslesen_und_anzeigen{this, &Frame2};

  forms::PictureBox picture_Status_Leiste_unten{this};
  forms::PictureBox cmd_SPEICHERN_exit{this, &picture_Status_Leiste_unten};

  void Form_Load() override;
  void cmd_SPEICHERN_exit_Click();
  void Picture4_Click();
  void Titelleiste_MouseDown(int Button);
  void Option_Anbindung_Click(int Index);
  void Check_DB_auto_reconnect_Click();
  void DB_auto_reconnect_Change();
};

}  // namespace formen
