// The debug window along the bottom of the screen; the layout code appends trace lines to Text1
// while the main window's debug_test is above 0, also while the window is hidden.
#pragma once

#include <string>

#include "forms/forms.h"

class debug1 : public forms::Form {
 public:
  debug1();
  ~debug1() override;

  forms::TextBox Text1{this};

  void Form_Resize() override;
  void Text1_Change();
};

// Appends CR LF and the line to debug1.Text1 when the main window is in debug mode.
void Debug_Spur(const std::string& zeile);
