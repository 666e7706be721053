// The splash window: product name, version, logos and the edition's web addresses.
#pragma once

#include "forms/forms.h"

class frmSplash : public forms::Form {
 public:
  frmSplash();
  ~frmSplash() override;

  forms::Label lblCompanyProduct{this};
  forms::Label lblVersion{this};
  forms::Label lblCopyright{this};
  forms::Image Image1{this};
  forms::Image imgLogo{this};
  forms::Label Label2{this};
  forms::Label lblWarning{this};
  forms::Label lblWarning2{this};
  forms::Label lbl_Progress_Info{this};

  void Form_Load() override;
  void Form_KeyPress(int& KeyAscii);
  void lblWarning_Click();
  void lblWarning2_Click();
};
