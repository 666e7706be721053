/*
 * Builds the splash window and fills it with the data of the current edition. The constructor lays
 * out the controls and connects the events; Form_Load then writes the texts, tries the logos and
 * paints the background. The edition data must therefore be set before the window is loaded. A key
 * press closes the window, and a click on one of the two addresses passes it to
 * oberflaeche::Oeffnen.
 */
#include "foundation/frmSplash.h"

#include "forms/globals.h"
#include "foundation/oberflaeche.h"
#include "foundation/programm_bezeichnungen.h"

namespace pb = programm_bezeichnungen;

frmSplash::frmSplash() {
  BorderStyle(0);
  ShowInTaskbar(false);
  StartUpPosition(2);
  BackColor(0x00FFFFFF);
  KeyPreview(true);
  // Measures are in twips: at 15 to a pixel the window is 462 x 335 pixels.
  Move(0, 0, 6930, 5025);

  lblCompanyProduct.Move(1680, 240);
  lblCompanyProduct.AutoSize(true);
  lblCompanyProduct.SetFont({"Arial", 18, true, false, false});
  lblCompanyProduct.ForeColor(0x00404040);
  lblCompanyProduct.BackStyle(0);
  lblVersion.Move(5385, 600);
  lblVersion.AutoSize(true);
  lblVersion.Alignment(1);
  lblVersion.SetFont({"Arial", 9, true, false, false});
  // Colour values hold blue, green, red from high to low byte, so this is a dark blue, not a dark
  // red.
  lblVersion.ForeColor(0x00800000);
  lblVersion.BackStyle(0);
  lblCopyright.Move(1920, 2280, 3375, 255);
  lblCopyright.SetFont({"Arial", 8.25, false, false, false});
  lblCopyright.BackStyle(0);
  lblCopyright.Caption("Vertrieb und Informationen zum Produkt über:");
  lblCopyright.Visible(false);
  Image1.Move(1800, 2640, 1935, 495);
  Image1.Stretch(true);
  Image1.Visible(false);
  imgLogo.Move(3960, 2640, 1335, 1095);
  imgLogo.Stretch(true);
  imgLogo.Visible(false);
  Label2.Move(1680, 3240, 375, 255);
  Label2.SetFont({"Arial", 8.25, false, false, false});
  Label2.BackStyle(0);
  Label2.Caption("Info:");
  for (forms::Label* l : {&lblWarning, &lblWarning2}) {
    l->SetFont({"Arial", 8.25, false, false, false});
    l->ForeColor(0x8000000D);  // system highlight colour
    l->BackStyle(0);
  }
  lblWarning.Move(2160, 3240, 1935, 195);
  lblWarning2.Move(2160, 3480, 2055, 195);
  lbl_Progress_Info.Move(480, 4200, 5775, 255);
  lbl_Progress_Info.Alignment(2);
  lbl_Progress_Info.SetFont({"Tahoma", 8.25, false, false, false});
  lbl_Progress_Info.ForeColor(0x00FFFFFF);
  lbl_Progress_Info.BackColor(0x00808080);
  lbl_Progress_Info.Visible(false);

  on.KeyPress = [this](int& k) { Form_KeyPress(k); };
  lblWarning.on.Click = [this] { lblWarning_Click(); };
  lblWarning2.on.Click = [this] { lblWarning2_Click(); };
}

frmSplash::~frmSplash() = default;

void frmSplash::Form_Load() {
  const auto& app = forms::App();
  lblVersion.Caption("Version " + pb::Anzeigeversion + " : (Build: " + std::to_string(app.Major) + "." +
                     std::to_string(app.Minor) + "." + std::to_string(app.Revision) + ")");
  lblCompanyProduct.Caption(pb::Produktname);
  lbl_Progress_Info.Caption("");
  // The numbering is crossed: lblWarning shows the second address and lblWarning2 the first.
  lblWarning.Caption(pb::Webadresse_2);
  lblWarning2.Caption(pb::Webadresse_1);

  // The first logo that cannot be loaded leaves the rest hidden.
  if (auto logo = forms::LoadPicture(app.Path() + pb::Logodatei_1); logo && *logo) {
    imgLogo.Picture(*logo);
    imgLogo.Visible(true);
    // Tried only once the first logo is shown. The line above the second logo introduces it and so
    // appears together with it or not at all.
    if (auto logo2 = forms::LoadPicture(app.Path() + pb::Logodatei_2); logo2 && *logo2) {
      Image1.Picture(*logo2);
      Image1.Visible(true);
      lblCopyright.Visible(true);
    }
  }

  oberflaeche::Fenster_abrunden(*this, 20);
  oberflaeche::Grauverlauf_malen(*this, 150, 405);
}

void frmSplash::Form_KeyPress(int& KeyAscii) {
  if (KeyAscii != 0) Unload();
}

// The edition's addresses are opened encrypted.
void frmSplash::lblWarning_Click() { oberflaeche::Oeffnen("https://" + lblWarning.Caption()); }
// The scheme is put in front here, so the edition data must hold the addresses without it.
void frmSplash::lblWarning2_Click() { oberflaeche::Oeffnen("https://" + lblWarning2.Caption()); }
