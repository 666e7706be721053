// The stacking order: data-path pictures lie by their index (1 lowest) below every other object,
// and the four "Reihenfolge" entries move the current data-path picture to another index by
// exchanging picture, position, size and source between neighbouring elements; the border, the
// back colour (the mark) and the visibility stay with the element. objekt_Reihenfolge_festlegen
// brings the current objects to the front or back and records the choice as a "##ZORDER" tag.
#include <string>

#include "designer/designer.h"

namespace {

using Art = etikettenlayout::Art;

// "##ZORDER" and the order at the end; a tag elsewhere (with its digit) goes.
std::string Umkennzeichnen(std::string text, int order) {
  if (const auto p = text.find("##ZORDER"); p != std::string::npos) {
    const std::string tag = text.substr(p, 9);
    for (std::size_t q; (q = text.find(tag)) != std::string::npos;) text.erase(q, tag.size());
  }
  return text + "##ZORDER" + std::to_string(order);
}

// Moves the current data-path picture: `schritt` +1 up, -1 down; `ganz` to the top or bottom.
void Ebene_wechseln(designer& d, int schritt, bool ganz) {
  const int n = d.img_Feldnr_Datenpfad, c = d.Bilder_GESAMT_Datenpfad;
  if (schritt > 0 ? (n < 1 || n >= c) : (n <= 1 || n > c)) return;
  forms::PictureBox& zwischen = d.Img_eigene_Datenpfad_temp;
  zwischen.Picture(forms::Picture());
  zwischen.Top(0);
  zwischen.ToolTipText("");
  zwischen.Height(0);
  zwischen.Left(0);
  zwischen.Width(0);
  const int ende = ganz ? (schritt > 0 ? c : 1) : n + schritt;
  for (int a = n; a != ende; a += schritt) {
    forms::PictureBox* x = d.Img_eigene_Datenpfad.at(a);
    forms::PictureBox* y = d.Img_eigene_Datenpfad.at(a + schritt);
    if (!x || !y) continue;
    Bildsatz(zwischen, *x);
    Bildsatz(*x, *y);
    Bildsatz(*y, zwischen);
  }
  d.Datenpfadbilder_nach_hinten();
}

}  // namespace

void designer::mnu_objekt_in_hintergrund_Click() { Ebene_wechseln(*this, -1, true); }
void designer::mnu_objekt_ebene_zurueck_Click() { Ebene_wechseln(*this, -1, false); }
void designer::mnu_objekt_ebene_vor_Click() { Ebene_wechseln(*this, +1, false); }
void designer::mnu_objekt_in_vordergrund_Click() { Ebene_wechseln(*this, +1, true); }

void designer::objekt_Reihenfolge_festlegen(int order) {
  if (order != 0 && order != 1) return;
  if (forms::Control* e = txtFields.at(akt_txtFields); e && akt_txtFields > 0) e->ZOrder(0);  // always in front
  for (Art art : {Art::Lbl_txtfields, Art::Img_eigene, Art::Img_eigene_Datenpfad, Art::picBarCode, Art::lbl_picBarCode,
                  Art::Kombi_txtFields}) {
    const int i = Aktuell(art);
    forms::Control* e = i > 0 ? Element(art, i) : nullptr;
    if (!e) continue;
    e->ZOrder(order);
    if (art == Art::Img_eigene_Datenpfad) e->ToolTipText(Umkennzeichnen(e->ToolTipText(), order));
    if (art == Art::Kombi_txtFields) {
      // A field edited since loading keeps its edit: its own text is retagged.
      auto& t = static_cast<forms::TextBox&>(*e);
      const bool gleich = t.Text() == t.ToolTipText();
      t.ToolTipText(Umkennzeichnen(t.ToolTipText(), order));
      t.Text(gleich ? t.ToolTipText() : Umkennzeichnen(t.Text(), order));
    }
  }
}
