// The stacking order: data-path pictures (the kinds the table stacks by index) lie by their index
// (1 lowest) below every other object, and the four "Reihenfolge" entries move the current one to
// another index by exchanging picture, position, size and source between neighbouring elements;
// the border, the back colour (the mark) and the visibility stay with the element. objekt_Reihenfolge_festlegen
// brings the current objects to the front or back and records the choice as a "##ZORDER" tag.
#include <string>

#include "designer/designer.h"
#include "designer/designer_dokument.h"

namespace {

using Art = etikettenlayout::Art;

// Moves the current object of a kind that stacks by its index: `schritt` +1 up, -1 down; `ganz`
// to the top or bottom. The document exchanges the places first; the elements then show each
// exchange in its order.
void Ebene_wechseln(designer& d, Art art, int schritt, bool ganz) {
  const auto paare = d.dokument.Stapelplaetze_tauschen({art, d.Aktuell(art)}, schritt, ganz);
  if (paare.empty()) return;
  forms::PictureBox& zwischen = d.Img_eigene_Datenpfad_temp;
  zwischen.Picture(forms::Picture());
  zwischen.Top(0);
  zwischen.ToolTipText("");
  zwischen.Height(0);
  zwischen.Left(0);
  zwischen.Width(0);
  // The kinds that stack by index are pictures (the table's static check in designer_felder).
  auto bild = [&](int i) { return static_cast<forms::PictureBox*>(d.Element(art, i)); };
  for (const auto& [a, b] : paare) {
    forms::PictureBox* x = bild(a);
    forms::PictureBox* y = bild(b);
    if (!x || !y) continue;
    Bildsatz(zwischen, *x);
    Bildsatz(*x, *y);
    Bildsatz(*y, zwischen);
  }
  d.Datenpfadbilder_nach_hinten();
}

void Ebene_wechseln(designer& d, int schritt, bool ganz) {
  for (Art art : etikettenlayout::Alle_Arten)
    if (etikettenlayout::Beschreibung(art).stapel == etikettenlayout::Stapelmenue::nach_Stapelplatz)
      Ebene_wechseln(d, art, schritt, ganz);
}

}  // namespace

void designer::mnu_objekt_in_hintergrund_Click() { Ebene_wechseln(*this, -1, true); }
void designer::mnu_objekt_ebene_zurueck_Click() { Ebene_wechseln(*this, -1, false); }
void designer::mnu_objekt_ebene_vor_Click() { Ebene_wechseln(*this, +1, false); }
void designer::mnu_objekt_in_vordergrund_Click() { Ebene_wechseln(*this, +1, true); }

void designer::objekt_Reihenfolge_festlegen(int order) {
  if (order != 0 && order != 1) return;
  namespace el = etikettenlayout;
  for (Art art : Folge(&el::Artbeschreibung::aktuellfolge)) {
    const int i = Aktuell(art);
    forms::Control* e = i > 0 ? Element(art, i) : nullptr;
    if (!e) continue;
    const auto& b = el::Beschreibung(art);
    // The document records the choice in the object's content; the element then shows it.
    dokument.Stapeln({art, i}, order);
    e->ZOrder(b.entwurf.immer_vorn ? 0 : order);
    const el::Stapelmenue stapel = b.stapel;
    // The kinds whose content records the choice: in the tooltip, and for the shown kinds in the
    // text too.
    if (stapel == el::Stapelmenue::nach_Stapelplatz)
      e->ToolTipText(designer_dokument::Stapelzeichen_setzen(e->ToolTipText(), order));
    if (stapel == el::Stapelmenue::gezeigt && designer_ablage::ist_textart(art)) {
      // A field edited since loading keeps its edit: its own text is retagged.
      auto& t = static_cast<forms::TextBox&>(*e);
      const bool gleich = t.Text() == t.ToolTipText();
      t.ToolTipText(designer_dokument::Stapelzeichen_setzen(t.ToolTipText(), order));
      t.Text(gleich ? t.ToolTipText() : designer_dokument::Stapelzeichen_setzen(t.Text(), order));
    }
  }
}
