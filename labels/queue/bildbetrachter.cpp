#include "queue/bildbetrachter.h"

#include <windows.h>

#include "forms/app.h"
#include "forms/globals.h"
#include "forms/picture.h"
#include "foundation/hauptfenster.h"

bildbetrachter::bildbetrachter() {
  Caption("Bildbetrachter");
  BackColor(0x00F3E7E7);
  bild1.Stretch(true);
  bild1.Move(0, 0, 4600, 3600);
  cmd_SPEICHERN_exit.Visible(false);
  mnu_als_bild_speichern.on.Click = [this] { cmd_SPEICHERN_exit_Click(); };
  zwischenablage.on.Click = [this] { zwischenablage_Click(); };
  mnu_abbruch.on.Click = [this] { mnu_abbruch_Click(); };
}

bildbetrachter::~bildbetrachter() = default;

void bildbetrachter::Form_Load() {
  // Placed by the main window's inner size, but counted from the screen's corner, not from the
  // main window's place: the viewer opens in the same spot wherever the main window stands.
  if (!Hauptfenster_vorhanden()) return;
  forms::Form& haupt = Hauptfenster().Fenster();
  Icon(haupt.Icon());
  Height(3600);
  Width(4600);
  const long breite = static_cast<long>(haupt.ScaleWidth()), hoehe = static_cast<long>(haupt.ScaleHeight());
  Move(static_cast<double>((breite - 4600) / 2), static_cast<double>((hoehe - 3600) / 2));
}

void bildbetrachter::Form_Resize() {
  bild1.Height(Height());
  bild1.Width(Width());
}

void bildbetrachter::cmd_SPEICHERN_exit_Click() {
  const auto name = forms::InputBox("Bitte Dateiname zum Speichern des Bildes angeben.", "Dateiname?",
                                    forms::App().Path() + "\\bild.jpg");
  if (!name || name->empty()) return;
  // Always a bitmap file, whatever the name's extension says; a failure is not reported.
  forms::SavePicture(bild1.Picture(), *name);
}

void bildbetrachter::zwischenablage_Click() { forms::Clipboard::SetData(bild1.Picture()); }

void bildbetrachter::mnu_abbruch_Click() { Unload(); }

void bildbetrachter::Zeigen(const forms::Picture& bild) {
  if (!bild1.Picture(bild) || !Show(forms::vbModeless)) bild1.Picture(forms::Picture{});
}

void OpenContextMenu(forms::Form& fenster, forms::Menu& menu) {
  if (HWND h = fenster.hWnd()) SendMessageA(h, WM_RBUTTONDOWN, MK_RBUTTON, 0);
  fenster.PopupMenu(menu);
}
