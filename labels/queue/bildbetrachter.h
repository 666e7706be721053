// The picture viewer: shows a data picture of the preview in a window of its own and lets the user
// save it as a bitmap file or put it on the clipboard. The main window fills it on a double click.
#pragma once

#include "forms/forms.h"

class bildbetrachter : public forms::Form {
 public:
  bildbetrachter();
  ~bildbetrachter() override;

  forms::Image bild1{this};
  forms::PictureBox cmd_SPEICHERN_exit{this};  // hidden; nothing uses it
  forms::Menu mnu_export{this, "Export"};
  forms::Menu mnu_als_bild_speichern{&mnu_export, "als Bild speichern"};
  forms::Menu zwischenablage{&mnu_export, "in Zwischenablage kopieren"};
  forms::Menu mnu_abbruch{&mnu_export, "Abbruch"};

  void Form_Load() override;
  void Form_Resize() override;
  void cmd_SPEICHERN_exit_Click();
  void zwischenablage_Click();
  void mnu_abbruch_Click();
  // Shows the picture; when it cannot, the viewer stays hidden and shows nothing.
  void Zeigen(const forms::Picture& bild);
};

// Sends the form's window a right-button press, then pops the menu up at the mouse; a failure
// does nothing.
void OpenContextMenu(forms::Form& fenster, forms::Menu& menu);
