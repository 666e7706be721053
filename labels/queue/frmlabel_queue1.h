// The main window: the label queue. So far its start-up and shutdown as far as the foundation
// is concerned (wheel hook, edition, holiday pictures, debug window, backup at exit).
#pragma once

#include <string>

#include "forms/forms.h"
#include "foundation/hauptfenster.h"
#include "foundation/msghook.h"

class frmlabel_queue1 : public forms::Form, public Hauptfenster_Dienste {
 public:
  frmlabel_queue1();
  ~frmlabel_queue1() override;

  forms::VScrollBar VScroll_picsource{this};
  forms::VScrollBar VScroll_grid{this};
  forms::ComboBox Combo_suche_in_Spalte{this};

  std::string layout_nr;          // name of the current layout
  std::string layout_Dateipfad;   // its file
  std::string Mausrad_Ziel;       // "vorschau" or "grid": what the mouse wheel scrolls

  void Form_Load() override;
  void Form_Unload(int& Cancel) override;
  void Msg_Before(UINT& uMsg, WPARAM& wParam, LPARAM& lParam, LRESULT& retVal);

 private:
  std::unique_ptr<MsgHook> Msg;
};
