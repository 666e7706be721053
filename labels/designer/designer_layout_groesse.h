// The custom label size dialog: width and height of a custom label in millimetres, the labels per
// sheet in rows and columns, the medication rows one label holds (edition ORVESSA only) and, for
// the A4 blister-card format, the vertical offset of the record printed on the sheet's right half.
// Seven presets fill width, height, rows and columns at once. OK writes the values into the
// designer's public variables as they stand, unchecked; the close picture writes nothing. The
// designer fills the boxes before it shows the dialog and applies the format again afterwards.
#pragma once

#include <string>

#include "forms/forms.h"

class designer_layout_groeße : public forms::Form {
 public:
  designer_layout_groeße();
  ~designer_layout_groeße() override;

  forms::PictureBox Picture3{this};
  forms::Label Label_Drucker{this, &Picture3};
  forms::PictureBox Picture4{this};
  forms::PictureBox Picture_format_einstellung{this};
  // The captions of the boxes (the original's label array Label1, elements 0, 1 and 4 in the preset
  // area, 3 and 5 on the window).
  forms::Label Label1_0{this, &Picture_format_einstellung}, Label1_1{this, &Picture_format_einstellung},
      Label1_4{this, &Picture_format_einstellung};
  forms::Label Label1_3{this}, Label1_5{this};
  forms::ComboBox Combo_Format{this, &Picture_format_einstellung};
  forms::TextBox breite{this, &Picture_format_einstellung};
  forms::TextBox hoehe{this, &Picture_format_einstellung};
  forms::TextBox anzahl_zeilen{this};
  forms::Label Label_ZEV{this};
  forms::TextBox spezial_oben_Faktor{this};
  forms::TextBox anzahl_spalte{this};
  forms::Label Label_anzahl_medikationen{this};
  forms::TextBox check_max_med_anzahl{this};
  forms::Label Label2{this};
  forms::Image Image_ZEV_erklaerung{this};
  forms::PictureBox Picture2{this};
  forms::PictureBox cmd_ok{this, &Picture2};

  void Form_Load() override;
  void Combo_Format_Click();
  void cmd_ok_Click();
  void Picture4_Click();
  void Erklaerung_zeigen(bool an);

  struct Vorlage {
    const char* name;
    const char* breite;
    const char* hoehe;
    const char* zeilen;
    const char* spalten;
  };
  // The presets in the order of the list; the values are exactly these, also where they differ
  // from the sizes in the names.
  static constexpr Vorlage Vorlagen[] = {
      {"A4", "210", "297", "1", "1"},
      {"A5", "148", "210", "1", "1"},
      {"A4 Doppelletikett 10.5*7.4cm", "210", "74", "4", "1"},
      {"A4 Doppelletikett 10.5*14.8cm", "296", "107", "2", "1"},
      {"A4 Einzeletikett 10.5*7.4cm", "105", "74", "4", "2"},
      {"A4 Einzeletikett 10.5*14.8cm", "148", "107", "2", "2"},
      {"ELTRON Etikett 9*10.5cm", "95", "120", "1", "1"},
  };
};
