// The search dialog of the patient data card: a search word in one column of the card's list,
// optionally within a date range of a date column. It hands the search to the card, which reloads
// the source it shows (its own patients or the server's records); the dialog stays open for the
// next search.
#pragma once

#include <optional>

#include "forms/datepicker.h"
#include "forms/forms.h"
#include "patients/patientendatenbank.h"

class varo_connector_suche : public forms::Form {
 public:
  varo_connector_suche();
  ~varo_connector_suche() override;

  forms::PictureBox Picture2{this};  // title strip
  forms::Label Label_Programm_name{this, &Picture2};
  forms::Label Picture4{this, &Picture2};  // close
  forms::Label Label1{this};
  forms::TextBox txt_Suchstring{this};
  forms::Label Label2{this};
  forms::ComboBox Combo_suche_in_Spalte{this};
  forms::Label Label3{this};
  forms::ComboBox Combo_suche_nach_Datum{this};
  forms::DatePicker txt_DATUM_von{this};
  forms::DatePicker txt_DATUM_bis{this};
  forms::Label Image1{this};  // starts the search

  void Form_Load() override;
  void Image1_Click();
  void Picture4_Click();
  void Picture2_MouseMove(int Button);

  // The search the entries describe now; "Nachname" is chosen when no column is.
  patientendatenbank::Suche Suche();
};
