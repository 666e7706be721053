// The dialog in which the user picks which of the eighteen layout names of an older config.ini
// ("Layout-1" to "Layout-9", "Benutzer-1" to "Benutzer-9") to import. It reads no file: all
// eighteen are offered whatever the file holds. OK with a name chosen writes it into the
// designer's layout_nr; Cancel, the close box and OK without a choice write nothing.
#pragma once

#include <string>

#include "forms/forms.h"

class designer_layout_kopieren : public forms::Form {
 public:
  designer_layout_kopieren();
  ~designer_layout_kopieren() override;

  forms::ControlArray<forms::Label> Label1{this};
  forms::ComboBox Combo_Layout{this};
  forms::PictureBox Picture2{this};
  forms::PictureBox cmd_Abbruch{this, &Picture2};
  forms::PictureBox cmd_ok{this, &Picture2};

  // The name chosen at the start when it is one of the list's; the opener leaves it empty.
  std::string layout_nr_bez;

  void Form_Load() override;
  void cmd_ok_Click();
  void cmd_Abbruch_Click();
};
