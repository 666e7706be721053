// The mouse on the designer's canvas: pressing an object makes it current and fills the toolbar;
// moving over an object names it in the status bar, shows its grips, resizes it by them or drags it
// (MoveObject takes every marked object along); on free canvas a rubber band marks objects, and the
// canvas's keys delete, save, reload and switch frames.
//
// Rules that are easy to miss:
// - The window's pointer setting is also the resize mode: a resize changes what the last sizing
//   shape names (9 width, 7 height, 8 both).
// - Text objects report the mouse in twips, pictures in millimetres (their own scale). Barcodes
//   report in their own scale too (millimetres); their handler takes the position in twips, as
//   the text objects give it, since its grip is measured in twips.
// - The status label is the record of the object under the mouse: MoveObject reads the kind back
//   from it, the number from Objekt_unter_Maus.
#include <optional>
#include <string>

#include "designer/designer.h"
#include "designer/designer_ablage.h"
#include "designer/designer_leiste.h"
#include "forms/globals.h"
#include "base/vb_convert.h"

namespace {

using Art = etikettenlayout::Art;
using designer_leiste::Ganz;
using designer_leiste::Positionsfelder_mm;
using designer_leiste::Zehntel;

using designer_ablage::ist_barcode;
using designer_ablage::ist_bild;

// The status texts of the kinds; the picture kinds write their number with a blank for its sign.
std::string Statustext(Art art, int index) {
  return std::string(etikettenlayout::Beschreibung(art).statuswort) + std::to_string(index);
}

// The pointer inside an object: the shortest text of each single-precision number.
std::string Zeigerposition(double X, double Y) {
  return vb::CStrSng(static_cast<float>(X)) + "/" + vb::CStrSng(static_cast<float>(Y));
}

// The position boxes show an object's Left and Top in the canvas's scale of the moment.
void Positionsfelder(designer& d, forms::Control& e) {
  d.txt_position_info_x.Text(Zehntel(e.Left()));
  d.txt_position_info_y.Text(Zehntel(e.Top()));
}

// The grip test: the strips along the right and bottom edge set the sizing shapes and, with the
// left button held, start a resize; inside, the move shape shows unless a resize runs.
void Griffe(designer& d, double X, double Y, double W, double H, double g, int Button) {
  if (X > W - g) {
    d.MousePointer(forms::vbSizeWE);
    if (Button == forms::vbLeftButton) d.Groesse_aendern = true;
    if (Y > H - g) {
      d.MousePointer(forms::vbSizeNWSE);
      if (Button == forms::vbLeftButton) d.Groesse_aendern = true;
    }
  } else if (Y > H - g) {
    d.MousePointer(forms::vbSizeNS);
    if (Button == forms::vbLeftButton) d.Groesse_aendern = true;
  } else if (!d.Groesse_aendern) {
    d.MousePointer(forms::vbSizeAll);
  }
}

// The length box: the width in whole millimetres (its change applies it to the current object).
void Laenge_zeigen(designer& d, forms::Control& e, int skala_danach) {
  d.picSource.ScaleMode(forms::vbMillimeters);
  d.txt_laenge.Text(Ganz(e.Width()));
  d.picSource.ScaleMode(skala_danach);
}

// A canvas event came in the scale the canvas had; its point is taken in pixels, and the canvas
// is left in pixels.
void in_Pixeln(forms::PictureBox& leinwand, double& X, double& Y) {
  if (leinwand.ScaleMode() == forms::vbPixels) return;
  const double x_tw = leinwand.ToTwipsX(X), y_tw = leinwand.ToTwipsY(Y);
  leinwand.ScaleMode(forms::vbPixels);
  X = leinwand.FromTwipsX(x_tw);
  Y = leinwand.FromTwipsY(y_tw);
}

// An object whose content shows its stacking tag goes back when the tag says so.
void Hintergrund_pruefen(designer& d, Art art, int index) {
  if (forms::Control* e = d.Element(art, index))
    if (e->ToolTipText().find("##ZORDER1") != std::string::npos) e->ZOrder(1);
}

// A resize goes to the document first (sizes in the canvas's scale of the moment); the element
// then shows it.
void Groesse_nehmen(designer& d, Art art, int index, std::optional<double> breite, std::optional<double> hoehe) {
  const designer_dokument::Verweis v{art, index};
  const etikettenlayout::Objekt* o = d.dokument.Objekt(v);
  if (!o || (!breite && !hoehe)) return;
  d.dokument.Groesse_setzen(v, breite ? d.Strecke_mm(*breite) : o->breite.value_or(0),
                            hoehe ? d.Strecke_mm(*hoehe, false) : o->hoehe.value_or(0));
}

bool zeigt_Stapelzeichen(Art art) {
  return etikettenlayout::Beschreibung(art).stapel == etikettenlayout::Stapelmenue::gezeigt;
}
bool nach_Stapelplatz(Art art) {
  return etikettenlayout::Beschreibung(art).stapel == etikettenlayout::Stapelmenue::nach_Stapelplatz;
}

}  // namespace

std::string designer_leiste::Zehntel(double v) {
  return vb::CStr(vb::RoundHalfEven(static_cast<float>(v) * 10.0) / 10);
}
std::string designer_leiste::Ganz(double v) { return vb::CStr(vb::RoundHalfEven(static_cast<float>(v))); }

void designer_leiste::Positionsfelder_mm(designer& d, forms::Control& e) {
  d.picSource.ScaleMode(forms::vbMillimeters);
  Positionsfelder(d, e);
  d.picSource.ScaleMode(forms::vbPixels);
}

void designer::Bearbeitung_verbinden() {
  for (const Art art : etikettenlayout::Alle_Arten) {
    const auto& v = etikettenlayout::Beschreibung(art).entwurf;
    auto& on = mit_Feld(art, [](auto& feld) -> forms::ControlArrayBase& { return feld; }).on;
    on.MouseDown = [this, art](int i, int knopf, int shift, double, double) { Objekt_MouseDown(art, i, knopf, shift); };
    on.MouseMove = [this, art](int i, int knopf, int, double x, double y) { Objekt_MouseMove(art, i, knopf, x, y); };
    on.KeyDown = [this, art](int i, int& k, int shift) { Objekt_KeyDown(art, i, k, shift); };
    if (v.loslassen) on.MouseUp = [this, art](int i, int, int, double, double) { Objekt_MouseUp(art, i); };
    if (v.klick) on.Click = [this, art](int i) { Objekt_Click(art, i); };
  }
  picSource.on.MouseDown = [this](int b, int s, double x, double y) { picSource_MouseDown(b, s, x, y); };
  picSource.on.MouseMove = [this](int b, int s, double x, double y) { picSource_MouseMove(b, s, x, y); };
  picSource.on.MouseUp = [this](int b, int s, double x, double y) { picSource_MouseUp(b, s, x, y); };
  picSource.on.KeyDown = [this](int& k, int s) { picSource_KeyDown(k, s); };
  mnu_objekt_in_hintergrund.on.Click = [this] { mnu_objekt_in_hintergrund_Click(); };
  mnu_objekt_ebene_zurueck.on.Click = [this] { mnu_objekt_ebene_zurueck_Click(); };
  mnu_objekt_ebene_vor.on.Click = [this] { mnu_objekt_ebene_vor_Click(); };
  mnu_objekt_in_vordergrund.on.Click = [this] { mnu_objekt_in_vordergrund_Click(); };
}

// ---- selecting an object ----

void designer::Objekt_MouseDown(Art art, int Index, int Button, int Shift) {
  // 1. The pressed object becomes the one current object, in the document first.
  dokument.Aktuell_setzen({art, Index});
  for (Art a : etikettenlayout::Alle_Arten) Aktuell(a) = 0;
  Aktuell(art) = Index;
  akt_Bildname.clear();
  Groesse_aendern = false;

  // 2. The stacking submenu belongs to combination fields and data-path pictures.
  const auto stapel = etikettenlayout::Beschreibung(art).stapel;
  if (stapel == etikettenlayout::Stapelmenue::gezeigt) {
    mnu_reihenfolge.Visible(true);
  } else if (stapel == etikettenlayout::Stapelmenue::nach_Stapelplatz) {
    mnu_reihenfolge.Visible(true);
    const bool oben = Index == Anzahl(art);
    mnu_objekt_in_hintergrund.Enabled(true);
    mnu_objekt_ebene_zurueck.Enabled(true);
    mnu_objekt_ebene_vor.Enabled(!oben);
    mnu_objekt_in_vordergrund.Enabled(!oben);
    if (Index == 1) {
      mnu_objekt_in_hintergrund.Enabled(false);
      mnu_objekt_ebene_zurueck.Enabled(false);
    }
  } else if (stapel == etikettenlayout::Stapelmenue::verborgen) {
    mnu_reihenfolge.Visible(false);
  }
  if (Index == 0) return;

  // 4. and 5. The toolbar shows the object in millimetres. Writing the length box applies it.
  picSource.ScaleMode(forms::vbMillimeters);
  if (forms::Control* e = Element(art, Index)) {
    Positionsfelder(*this, *e);
    if (!ist_bild(art)) {
      txt_laenge.Text(Ganz(e->Width()));
      txt_schriftgroesse.Text(Ganz(e->FontSize()));
    }
  }

  // 6. A modifier with the left button goes to a toolbar box; a box that cannot take the focus
  // is passed over.
  if (Button == forms::vbLeftButton) {
    if (Shift == forms::vbShiftMask) txt_position_info_x.SetFocus();
    if (Shift == forms::vbCtrlMask) txt_position_info_y.SetFocus();
    if (Shift == forms::vbAltMask) txt_laenge.SetFocus();
  }

  // 7. and 8. The object menu: data fields and combination fields open it with the canvas in
  // millimetres, the other kinds in pixels; every press leaves the canvas in pixels.
  const bool menue_in_mm = etikettenlayout::Beschreibung(art).menue == etikettenlayout::Menueart::Millimeter;
  if (Button == forms::vbRightButton && menue_in_mm) {
    picSource.ScaleMode(forms::vbMillimeters);
    OpenContextMenu(*this, mnu_aktuelles_objekt_bearbeiten);
  }
  picSource.ScaleMode(forms::vbPixels);
  if (zeigt_Stapelzeichen(art)) Hintergrund_pruefen(*this, art, Index);
  if (nach_Stapelplatz(art)) Datenpfadbilder_nach_hinten();
  if (Button == forms::vbRightButton && !menue_in_mm) OpenContextMenu(*this, mnu_aktuelles_objekt_bearbeiten);
}

void designer::Objekt_MouseUp(Art art, int Index) {
  if (zeigt_Stapelzeichen(art)) {
    Hintergrund_pruefen(*this, art, Index);
    return;
  }
  Groesse_aendern = false;
  if (nach_Stapelplatz(art)) Datenpfadbilder_nach_hinten();
}

void designer::Objekt_Click(Art art, int Index) {
  dokument.Aktuell_setzen({art, Index});
  for (Art a : etikettenlayout::Alle_Arten) Aktuell(a) = 0;
  Aktuell(art) = Index;
  akt_Bildname.clear();
}

void designer::Datenpfadbilder_nach_hinten() {
  for (Art art : etikettenlayout::Alle_Arten)
    if (nach_Stapelplatz(art))
      for (int i = Anzahl(art); i >= 1; --i)
        if (forms::Control* e = Element(art, i)) e->ZOrder(1);
}

// ---- hover status, resizing and dragging ----

void designer::Objekt_MouseMove(Art art, int Index, int Button, double X, double Y) {
  forms::Control* e = Element(art, Index);
  const bool links = Button == forms::vbLeftButton;
  const auto& v = etikettenlayout::Beschreibung(art).entwurf;
  using etikettenlayout::Griffart;

  // Pictures: the status always, the place and the pointer position while current.
  if (ist_bild(art)) {
    if (!Groesse_aendern) MousePointer(forms::vbArrow);
    Lbl_akt_obj.Caption(Statustext(art, Index));
    if (!e) return;
    if (Index == Aktuell(art)) {
      Positionsfelder_mm(*this, *e);
      XYPOS.Caption(Zeigerposition(X, Y));
      Objekt_unter_Maus = Index;
      if (v.griffe == Griffart::keine) MousePointer(forms::vbSizeAll);
    }
  }

  if (v.griffe == Griffart::keine) {
    if (!e) return;
    // No grips: a press anywhere drags.
    if (links && !Groesse_aendern) {
      if (v.zug_beendet_aktuell) Aktuell(art) = 0;
      MoveObject(*e);
      picSource.ScaleMode(forms::vbMillimeters);
      Positionsfelder(*this, *e);
    }
    picSource.ScaleMode(forms::vbPixels);
    return;
  }

  if (v.griffe == Griffart::Millimeter) {
    if (!e) return;
    const double g = v.griffbreite;
    picSource.ScaleMode(forms::vbMillimeters);
    const double W = e->Width(), H = e->Height();
    Griffe(*this, X, Y, W, H, g, Button);
    if (links) {
      if (Groesse_aendern) {
        // The strips are asked again: outside both the picture keeps its size.
        const bool breite = X > W - g, hoehe = Y > H - g;
        Groesse_nehmen(*this, art, Index, breite ? std::optional(X) : std::nullopt,
                       hoehe ? std::optional(Y) : std::nullopt);
        if (breite) e->Width(X);
        if (hoehe) e->Height(Y);
        if (breite && hoehe) MousePointer(forms::vbSizeNWSE);
        else if (breite) MousePointer(forms::vbSizeWE);
        else if (hoehe) MousePointer(forms::vbSizeNS);
      } else if (X <= W - g && Y <= H - g) {
        if (v.zug_beendet_aktuell) Aktuell(art) = 0;
        MoveObject(*e);
        txt_laenge.Text(vb::CStrSng(static_cast<float>(e->Width())));
      }
      picSource.ScaleMode(forms::vbPixels);
      Datenpfadbilder_nach_hinten();
    }
    return;
  }

  // Text objects and barcodes; a barcode answers only while it is the current one of its kind.
  const bool barcode = ist_barcode(art);
  if (e && (!barcode || Index == Aktuell(art))) {
    if (barcode) {
      auto& box = static_cast<forms::Container&>(*e);
      X = box.ToTwipsX(X);
      Y = box.ToTwipsY(Y);
    }
    // 1. Status.
    Lbl_akt_obj.Caption(Statustext(art, Index));
    if (v.pfeil_beim_groessen || !Groesse_aendern) MousePointer(forms::vbArrow);
    XYPOS.Caption(Zeigerposition(X, Y));
    Objekt_unter_Maus = Index;
    // 2. and 3. Grips, in twips.
    picSource.ScaleMode(forms::vbTwips);
    const double g = v.griffbreite;
    const double W = e->Width(), H = e->Height();
    Griffe(*this, X, Y, W, H, g, Button);
    // 4. Resize by the pointer setting, or drag from inside.
    if (links) {
      picSource.ScaleMode(forms::vbTwips);
      if (Groesse_aendern) {
        const int zeiger = MousePointer();
        const bool breite = zeiger == forms::vbSizeWE || zeiger == forms::vbSizeNWSE;
        const bool hoehe = zeiger == forms::vbSizeNS || zeiger == forms::vbSizeNWSE;
        Groesse_nehmen(*this, art, Index, breite ? std::optional(X) : std::nullopt,
                       hoehe ? std::optional(Y) : std::nullopt);
        if (breite) {
          e->Width(X);
          if (!barcode) Laenge_zeigen(*this, *e, forms::vbTwips);
        }
        if (hoehe) e->Height(Y);
      } else if (X <= W - g && Y <= H - g) {
        picSource.ScaleMode(forms::vbMillimeters);
        if (v.zug_beendet_aktuell) Aktuell(art) = 0;
        MoveObject(*e);
        Positionsfelder(*this, *e);
      }
      picSource.ScaleMode(forms::vbPixels);
    }
    // 5. The current object's place in the toolbar.
    if (!barcode) {
      if (Index == Aktuell(art)) Positionsfelder_mm(*this, *e);
    } else {
      picSource.ScaleMode(forms::vbMillimeters);
      Positionsfelder(*this, *e);
      Laenge_zeigen(*this, *e, forms::vbMillimeters);
      // 6. The bar scroll bars beside the barcode: below it as wide, left of it as high.
      HScroll_breite.Move(e->Left(), e->Top() + e->Height(), e->Width());
      VScroll_hoehe.Move(e->Left() - VScroll_hoehe.Width(), e->Top(), std::nullopt, e->Height());
    }
  }
  // 7. While a barcode of the kind is current, the one under the mouse becomes current.
  if (barcode) {
    picSource.ScaleMode(forms::vbMillimeters);
    if (Aktuell(art) == 0) return;
    Aktuell(art) = Index;
    picSource.ScaleMode(forms::vbPixels);
  }
}

void designer::MoveObject(forms::Control& Obj) {
  // 1. to 3. The dragged object as the status bar names it, and where it stood.
  const int N = Objekt_unter_Maus;
  const std::optional<Art> art = Art_unter_Maus();
  forms::Control* gezogen = art ? Element(*art, N) : nullptr;
  if (art && !gezogen) return;  // no such element: nothing is dragged, nothing moves
  const float links0 = gezogen ? static_cast<float>(gezogen->Left()) : 0.0f;
  const float oben0 = gezogen ? static_cast<float>(gezogen->Top()) : 0.0f;

  // 4. and 5. The system drags the window until the button is released.
  ReleaseCapture();
  if (HWND h = Obj.alive() ? Obj.hWnd() : nullptr) SendMessageA(h, WM_NCLBUTTONDOWN, HTCAPTION, 0);

  // 6. How far it went.
  float dx = 0, dy = 0;
  if (art) {
    forms::Control* danach = Element(*art, N);
    if (danach) {
      dx = static_cast<float>(danach->Left()) - links0;
      dy = static_cast<float>(danach->Top()) - oben0;
    }
  }

  // 7. and 8. The document takes every other marked object along; their elements show it, then
  // the marked legacy pictures go as far.
  auto verschieben = [&](forms::Control& c) {
    c.Left(static_cast<float>(c.Left()) + dx);
    c.Top(static_cast<float>(c.Top()) + dy);
  };
  std::optional<designer_dokument::Verweis> ohne;
  if (art) ohne = designer_dokument::Verweis{*art, N};
  for (const auto& v : dokument.Mitziehen(ohne, Strecke_mm(dx), Strecke_mm(dy, false)))
    if (forms::Control* c = v.index <= Anzahl(v.art) ? Element(v.art, v.index) : nullptr) verschieben(*c);
  for (forms::PictureBox* b : Altbilder())
    if (Altbild_markiert(*b)) verschieben(*b);
}

// ---- the free canvas: rubber band, insert menu, keys ----

void designer::picSource_MouseDown(int Button, int Shift, double X, double Y) {
  if (Button == forms::vbRightButton) {
    OpenContextMenu(*this, mnu_insert_new);
    return;
  }
  if (Button != forms::vbLeftButton) return;
  in_Pixeln(picSource, X, Y);
  for (forms::Line* l : {&Line1, &Line2, &Line3, &Line4}) l->Visible(true);
  if (Shift == 0) mnu_objekt_nicht_markieren_Click();
  if (Rahmen_Start_X == 0) Rahmen_Start_X = static_cast<float>(X);
  if (Rahmen_Start_Y == 0) Rahmen_Start_Y = static_cast<float>(Y);
  Rahmen_aktiv = true;
}

void designer::picSource_MouseMove(int Button, int Shift, double X, double Y) {
  (void)Shift;
  in_Pixeln(picSource, X, Y);
  Maus_X = static_cast<float>(X);
  Maus_Y = static_cast<float>(Y);
  MousePointer(forms::vbArrow);
  Lbl_akt_obj.Caption("");
  if (Button == forms::vbLeftButton && Rahmen_aktiv && Rahmen_Start_X > 0 && Rahmen_Start_Y > 0) {
    const double sx = Rahmen_Start_X, sy = Rahmen_Start_Y;
    auto linie = [](forms::Line& l, double x1, double y1, double x2, double y2) {
      l.X1(x1);
      l.Y1(y1);
      l.X2(x2);
      l.Y2(y2);
    };
    linie(Line1, sx, sy, X, sy);
    linie(Line2, sx, sy, sx, Y);
    linie(Line3, X, sy, X, Y);
    linie(Line4, sx, Y, X, Y);
  }
}

void designer::picSource_MouseUp(int Button, int Shift, double X, double Y) {
  (void)Shift;
  if (Button != forms::vbLeftButton) return;
  in_Pixeln(picSource, X, Y);
  Rahmen_aktiv = false;
  const double sx = Rahmen_Start_X, sy = Rahmen_Start_Y;
  // An edge stays unset when start and release agree on that axis.
  std::optional<double> links, rechts, oben, unten;
  if (sx < X) links = sx, rechts = X;
  if (sx > X) links = X, rechts = sx;
  if (sy < Y) oben = sy, unten = Y;
  if (sy > Y) oben = Y, unten = sy;
  const bool band = links && rechts && oben && unten && *links != 0 && *rechts != 0 && *oben != 0 && *unten != 0;
  if (band) {
    // Only the top-left corner counts, strictly inside.
    auto drin = [&](const forms::Control& c) {
      const double l = c.Left(), t = c.Top();
      return *links < l && l < *rechts && *oben < t && t < *unten;
    };
    for (Art a : Folge(&etikettenlayout::Artbeschreibung::markierfolge))
      for (int i = 1; i <= Anzahl(a); ++i)
        if (forms::Control* c = Element(a, i); c && drin(*c)) {
          dokument.Markieren({a, i});
          c->BackColor(Markierfarbe);  // shows the mark
        }
    auto altbild = [&](forms::Control& c) {
      if (drin(c)) c.BackColor(Markierfarbe);
    };
    altbild(Image1bildpatient);
    for (forms::PictureBox* b : Altbilder())
      if (b != &Image1bildpatient) altbild(*b);
  }
  Rahmen_Start_X = 0;
  Rahmen_Start_Y = 0;
  for (forms::Line* l : {&Line1, &Line2, &Line3, &Line4}) {
    l->X1(0);
    l->Y1(0);
    l->X2(0);
    l->Y2(0);
  }
}

void designer::picSource_KeyDown(int& KeyCode, int Shift) {
  if (KeyCode == VK_DELETE && Shift == 0) {
    const int antwort = forms::MsgBox(
        "Sollen alle markierten Objekte (Datenfelder, Label, Kombi Felder, Eigene Grafiken, Bar Codes) gelöscht werden?",
        forms::vbYesNo, "Löschen");
    if (antwort == forms::vbYes) markierte_objekte_loeschen_Click();
  }
  // F5, Ctrl+S and F1 as on the toolbar.
  Picture1_KeyDown(0, KeyCode, Shift);
  if (KeyCode == VK_F2 && Shift == 0) Pellano_Markieren_check();
}
