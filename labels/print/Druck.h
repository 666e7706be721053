// The print options dialog: printer, range (the whole queue, rows from-to, the current row),
// copies and the label row of each sheet where printing starts. The print command opens it
// modally; its results are the values under "Ergebnis", which the command hands to the main
// window's public variables when it has closed. The range option and the copies are kept in
// config.ini, section Einstellungen.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "forms/forms.h"
#include "render/etikettenvorschau.h"

namespace druckoptionen {

// The start rows offered for a label height read strictly as a number (a height that is not a
// number gives nothing: the dialog cannot open), followed by 1 up to the custom row count.
// Every entry is number text (" 1").
std::optional<std::vector<std::string>> Startzeilen(std::string_view Varohoehe,
                                                     std::string_view benutzerdef_anzahl_zeilen);

// The start row taken from the text of the start-row box: the text read as a number, minus 1,
// rounded (counted from 0).
double Startzeile_aus(std::string_view text);

// What OK makes of the dialog's entries.
struct Eingaben {
  int Auswahl_Nr = 0;
  std::string von, bis;      // txt_von, txt_bis
  double aktueller_DS = 0;   // the record set's position of its current row
  double max_DS = 0;         // rows of the queue
  double Zeile_Beginn = 0;   // the start row taken, counted from 0
  int Zeilen_pro_Bogen = 1;  // label rows on a sheet of the current layout
  std::string Exemplare;     // txt_anzahl_exemplare
};
struct Ergebnis {
  // A refusal: the message (with the exclamation icon); the dialog stays open, nothing is written.
  std::string Meldung;
  bool Bereich = false;  // the range and DRUCKWAHL are written (a valid range option)
  double Druck_DS_VON = 0;
  std::int32_t Druck_DS_BIS = 0;
  std::int16_t anzahl_exemplare = 0;
};
Ergebnis OK_pruefen(const Eingaben& e);

}  // namespace druckoptionen

class Druck : public forms::Form {
 public:
  Druck();
  ~Druck() override;

  forms::PictureBox Picture3{this};  // title bar
  forms::Label Label_Drucker{this, &Picture3};
  forms::PictureBox Picture4{this};  // close picture
  forms::ControlArray<forms::Label> Label1{this};  // elements 0, 1 and 4; element 2 is Label1_2
  forms::ComboBox Combo_Drucker_Auswahl{this};
  forms::Label lbl_max_DS{this};
  forms::ControlArray<forms::OptionButton> Option_Druck_Auswahl{this};
  forms::TextBox txt_von{this};
  forms::TextBox txt_bis{this};
  forms::PictureBox Picture_DRUCK_Zeile_Beginn{this};
  forms::Label Label1_2{this, &Picture_DRUCK_Zeile_Beginn};  // "Druckbeginn auf Blatt in Zeile:"
  forms::ComboBox Combo_DRUCK_Zeile_Beginn{this, &Picture_DRUCK_Zeile_Beginn};
  forms::Line Line1{this};
  forms::Label Label2{this};
  forms::TextBox txt_anzahl_exemplare{this};
  forms::PictureBox Picture1{this};  // bottom bar
  forms::PictureBox cmd_Abbruch{this, &Picture1};
  forms::PictureBox cmd_drucken{this, &Picture1};

  // Set by the print command before the dialog loads.
  double max_DS = 0;
  double aktueller_DS = 0;
  const Etikettenvorschau* Vorschau = nullptr;  // the main window's label format

  // The main window's print variables: the command fills them in before the dialog opens and
  // takes them back when it has closed.
  struct Druckwerte {
    std::string DRUCKER;
    double Druck_DS_VON = 0;
    std::int32_t Druck_DS_BIS = 0;
    std::int16_t anzahl_exemplare = 0;
    std::int16_t DRUCK_Zeile_Beginn = 0;
    std::string DRUCKWAHL;
  } Werte;

  // False when the load stopped at a label height that is not a number; the dialog then must not
  // be shown.
  bool Geladen_ok() const { return geladen_ok_; }

  void Form_Load() override;
  void Form_Unload(int& Cancel) override;
  void Form_KeyDown(int& KeyCode, int Shift);
  void cmd_drucken_Click();
  void cmd_Abbruch_Click();
  void Picture4_Click();
  void Option_Druck_Auswahl_Click(int Index);
  void Option_Druck_Auswahl_KeyPress(int Index, int& KeyAscii);
  void Combo_DRUCK_Zeile_Beginn_Click();
  void Combo_DRUCK_Zeile_Beginn_KeyPress(int& KeyAscii);
  void txt_bis_KeyPress(int& KeyAscii);
  void Picture3_MouseDown(int Button);

  std::int16_t Auswahl_Nr() const { return Auswahl_Nr_; }

 private:
  void Startzeile_uebernehmen();

  std::int16_t Auswahl_Nr_ = 0;
  std::optional<double> genommen_;  // the last start row taken, also one beyond 16 bits
  bool offen_ = false;              // between a complete load and the unload
  bool geladen_ok_ = false;
};
