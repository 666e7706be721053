// The date prompt: a small borderless window that asks for the day on which the new blister week
// begins, so that the date and week placeholders of the layout can be filled from it. It shows the
// calendar week of the date in the picker; OK hands the date and its week to whoever opened the
// prompt, the close picture hands over nothing.
#pragma once

#include <chrono>
#include <optional>

#include "forms/datepicker.h"
#include "forms/forms.h"

class DATUM_WAHL : public forms::Form {
 public:
  DATUM_WAHL();
  ~DATUM_WAHL() override;

  forms::PictureBox Picture2{this};  // title strip
  forms::Label Label_Drucker{this, &Picture2};
  forms::PictureBox Picture4{this, &Picture2};  // close
  forms::Label Label2{this};
  forms::ControlArray<forms::Label> Label1{this};
  forms::DatePicker txt_DATUM_von{this};
  forms::Label lbl_KW{this};
  forms::PictureBox Picture1{this};  // bottom strip
  forms::PictureBox cmd_ok{this, &Picture1};

  // The choice of the last OK: the date (days since 30.12.1899) and its ISO week. Empty after a
  // close without OK, so that the caller changes nothing.
  struct Wahl {
    double Datum = 0;
    int KW = 0;
  };
  std::optional<Wahl> Ergebnis;

  void Form_Load() override;
  void txt_DATUM_von_CloseUp();
  void txt_DATUM_von_Change();
  void cmd_ok_Click();
  void Picture4_Click();
  void Titelleiste_MouseMove(int Button);

 private:
  bool Woche_zeigen();
};

// A calendar date as the day number the program keeps dates in (0 = 30.12.1899).
double Tageszahl(std::chrono::year_month_day datum);

// Shows the prompt modally and gives the choice, or nothing when it was closed without OK.
std::optional<DATUM_WAHL::Wahl> Datum_erfragen();
