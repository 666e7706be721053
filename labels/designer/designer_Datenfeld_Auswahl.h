// The data-field picker ("Auswahl Datenbank Feld"): the modal dialog through which the designer
// gives a data field, combination field, data barcode or data-path picture its content. It offers
// the columns of the queue's current data source and the date variables, builds the content in
// txt_feld in the form the caller asked for (Variable_art), and hands it back through the
// designer's Datenbankfeld; an empty result means "leave the object as it is".
//
// Opening, as every caller does it: set Variable_art (the picker is not loaded by that), touch a
// control (the first touch loads it and runs the opening with the new Variable_art), pre-fill
// txt_feld (and Info, the picture-source option), show it modally, then read Datenbankfeld.
#pragma once

#include <string>
#include <vector>

#include "forms/forms.h"

class designer_Datenfeld_Auswahl : public forms::Form {
 public:
  designer_Datenfeld_Auswahl();
  ~designer_Datenfeld_Auswahl() override;

  forms::PictureBox Picture2{this}, Picture8{this};  // title strip: a press drags the window
  forms::PictureBox Picture4{this};                  // close without a result
  forms::Label Label1{this}, Label2{this}, Label3{this}, Label4{this};
  forms::ListBox List1{this};  // the groups
  forms::TextBox txt_spalte_anzeige_eingrenzen{this};
  forms::ListBox List2{this};       // the entries of the group
  forms::ListBox List2_suche{this};  // search results, over List2
  forms::TextBox Info{this};         // help text
  forms::TextBox txt_feld{this};     // the content being built
  forms::PictureBox Picture_Bild_quelle{this};
  forms::ControlArray<forms::OptionButton> Option_bild_quelle{this, &Picture_Bild_quelle};  // 0 BLOB, 1 file
  forms::PictureBox cmd_bildoeffnen{this, &Picture_Bild_quelle};
  forms::PictureBox Picture1{this};  // bottom strip
  forms::PictureBox cmd_SPEICHERN_exit{this, &Picture1};

  // "Datenfeld", "Kombi", "Kombi-Bild"; anything else (the barcode sets "") is the plain mode.
  std::string Variable_art;

  // The 39 date variables of the group "Datumsangaben", in the list's order.
  static const std::vector<std::string>& Datumsvariablen();
  // Help texts; the combination help is put into Info by the combination field's caller.
  static std::string Kombi_Hilfe();

  void Form_Load() override;
  void Form_Unload(int& Cancel) override;
  // Accept: a non-empty txt_feld becomes the designer's Datenbankfeld.
  void Datenbankfeld();
  // Formats txt_feld as a picture source for the selected option.
  void tue_bildquelle_datenstruktur_formatieren();

  void List1_Click();
  void List2_Click();
  void List2_DblClick();
  void txt_spalte_anzeige_eingrenzen_Change();
  void txt_spalte_anzeige_eingrenzen_KeyUp(int& KeyCode, int Shift);
  void List2_suche_KeyPress(int& KeyAscii);
  void List2_suche_MouseDown(int Button, int Shift, double X, double Y);
  void Option_bild_quelle_Click(int Index);
  void Option_bild_quelle_MouseDown(int Index, int Button, int Shift, double X, double Y);
  void cmd_bildoeffnen_Click();
  void cmd_SPEICHERN_exit_Click();
  void Picture4_Click();
  void Titel_MouseDown(int Button);

 private:
  std::string blob_hilfe_, datei_hilfe_;
  void Suchergebnis_nehmen();
};
