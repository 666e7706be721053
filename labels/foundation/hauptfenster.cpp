/*
 * Holds the pointer through which the small forms reach the main window, and sets up the controls
 * they share. The window registers itself with Hauptfenster_anmelden; callers test
 * Hauptfenster_vorhanden before using Hauptfenster, which dereferences the pointer unchecked. The
 * destructor withdraws the pointer and the donation button callback.
 */
#include "foundation/hauptfenster.h"

#include "base/gdi.h"
#include "foundation/programm_bezeichnungen.h"

namespace {
Hauptfenster_Dienste* angemeldet = nullptr;

// The greeting pictures and the donation button are the program's own: a coloured card with its
// text.
forms::Picture Grusskarte(COLORREF farbe, COLORREF schrift, const char* text, int w = 65, int h = 49) {
  return forms::Picture::Drawn(w, h, [&](HDC dc) {
    RECT r{0, 0, w, h};
    const gdi::Brush b(CreateSolidBrush(farbe));
    FillRect(dc, &r, b.get());
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, schrift);
    DrawTextA(dc, text, -1, &r, DT_CENTER | DT_VCENTER | DT_WORDBREAK);
  });
}
}  // namespace

Hauptfenster_Dienste::Hauptfenster_Dienste(forms::Form* fenster)
    : Picture_Menu(fenster),
      Image_Spende(fenster, &Picture_Menu),
      Image_feiern(fenster),
      Ostern(fenster),
      weihnachten(fenster),
      Silvester(fenster),
      fenster_(fenster) {
  // 975 x 735 twips are 65 x 49 pixels at 15 twips each, the default size of Grusskarte.
  Image_feiern[0].Move(0, 2280, 975, 735);
  Image_feiern[0].Stretch(true);
  Image_feiern[0].Visible(false);
  // A clicked picture is hidden, not unloaded, so its element still exists when the pictures are
  // shown again.
  Image_feiern.on.Click = [this](int Index) { Image_feiern[Index].Visible(false); };
  Ostern.Visible(false);
  weihnachten.Visible(false);
  Silvester.Visible(false);
  Ostern.Picture(Grusskarte(RGB(255, 236, 120), RGB(60, 120, 0), "Frohe Ostern"));
  weihnachten.Picture(Grusskarte(RGB(170, 20, 30), RGB(255, 255, 255), "Frohe Weih-nachten"));
  Silvester.Picture(Grusskarte(RGB(20, 20, 80), RGB(255, 215, 0), "Prosit Neujahr"));
  // The callback captures this object, so it must be cleared before the object is gone; the
  // destructor does that.
  programm_bezeichnungen::Spendenknopf_zeigen = [this](bool sichtbar) { Image_Spende.Visible(sichtbar); };
  Image_Spende.Move(8520, 360, 1125, 420);
  Image_Spende.Picture(Grusskarte(RGB(250, 200, 60), RGB(90, 40, 0), "Spenden", 75, 28));
  Image_Spende.Visible(false);
}

Hauptfenster_Dienste::~Hauptfenster_Dienste() {
  // A window that is not the registered one leaves the registration alone.
  if (angemeldet == this) angemeldet = nullptr;
  programm_bezeichnungen::Spendenknopf_zeigen = nullptr;
}

std::vector<std::string> Hauptfenster_Dienste::Spalten() { return {}; }

Hauptfenster_Dienste& Hauptfenster() { return *angemeldet; }
bool Hauptfenster_vorhanden() { return angemeldet != nullptr; }
void Hauptfenster_anmelden(Hauptfenster_Dienste* fenster) { angemeldet = fenster; }
