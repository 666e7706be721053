// The layout designer. So far what the foundation uses of it: its font lists (the designer form
// itself is the probe of the sizes a font offers) and its mouse-wheel scrolling of the canvas.
#pragma once

#include <memory>
#include <string>

#include "forms/forms.h"
#include "foundation/msghook.h"

class designer : public forms::Form {
 public:
  designer();
  ~designer() override;

  forms::PictureBox picSource{this};  // the label canvas, in millimetres
  forms::VScrollBar VScroll_picsource{this};
  forms::ComboBox Combo_Schriftart{this};
  forms::ComboBox txt_schriftgroesse{this};

  std::string layout_nr;         // name of the layout being edited
  std::string layout_Dateipfad;  // its file
  std::string DATEI_SPEICHERN;   // path chosen by the last file dialog, "" for none

  void Form_Load() override;
  void Combo_Schriftart_Click();
  void Msg_Before(UINT& uMsg, WPARAM& wParam, LPARAM& lParam, LRESULT& retVal);

 private:
  std::unique_ptr<MsgHook> Msg;
};
