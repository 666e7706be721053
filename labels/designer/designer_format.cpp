// The toolbar's text formatting: text colour, bold, italic, underline, font name and font size,
// applied to the current object of each kind (each kind with its own guard) and to the marked
// objects.
#include <optional>

#include "designer/designer.h"
#include "designer/designer_ablage.h"
#include "forms/globals.h"
#include "base/vb_convert.h"
#include "foundation/oberflaeche.h"

namespace {

using Art = etikettenlayout::Art;
namespace el = etikettenlayout;

// The kinds of a family, in the order the commands visit the kinds.
std::vector<Art> Arten_der_Familie(el::Familie familie) {
  std::vector<Art> v;
  for (Art art : designer::Folge(&el::Artbeschreibung::befehlsfolge))
    if (el::Beschreibung(art).familie == familie) v.push_back(art);
  return v;
}
using designer_ablage::ist_bild;

}  // namespace

void designer::Bildfarbe_waehlen_Click() {
  const std::vector<Art> textarten = Arten_der_Familie(el::Familie::Text), barcodes = Arten_der_Familie(el::Familie::Barcode);
  const double laenge = vb::Val(txt_laenge.Text()), groesse = vb::Val(txt_schriftgroesse.Text());
  auto besteht = [&](Art art) { return (el::Beschreibung(art).entwurf.schrift_nach_laenge ? laenge : groesse) > 2; };
  std::uint32_t vorgabe = 0;  // black without a current object that gives one
  for (Art art : textarten)
    if (int i = Aktuelles_Objekt(art); i && besteht(art)) vorgabe = Element(art, i)->ForeColor();
  for (Art art : barcodes)
    if (int i = Aktuelles_Objekt(art)) vorgabe = Element(art, i)->ForeColor();
  Textfarbe = forms::ColorDialog(vorgabe).value_or(vorgabe);
  if (Textfarbe == vorgabe) return;  // cancelled, or the colour it had
  for (Art art : textarten)
    if (int i = Aktuelles_Objekt(art); i && besteht(art)) Element(art, i)->ForeColor(Textfarbe);
  for (Art art : barcodes)
    if (int i = Aktuelles_Objekt(art)) {
      auto& box = static_cast<forms::PictureBox&>(*Element(art, i));
      box.Cls();
      box.ForeColor(Textfarbe);
      Barcode_zeichnen(box);
    }
  // Marked barcodes take the colour without being drawn again.
  for (Art art : Folge(&el::Artbeschreibung::befehlsfolge)) {
    if (ist_bild(art)) continue;
    for (int i = 1; i <= Anzahl(art); ++i)
      if (forms::Control* e = Element(art, i); e && Markiert(art, i)) e->ForeColor(Textfarbe);
  }
}

void designer::Schrift_umschalten(int Merkmal) {
  const int schwelle = Merkmal == 2 ? 3 : 2;  // underline needs a longer object
  auto umschalten = [&](forms::Control& c) {
    const forms::Font& f = c.GetFont();
    switch (Merkmal) {
      case 0: c.FontBold(!f.Bold); break;
      case 1: c.FontItalic(!f.Italic); break;
      default: c.FontUnderline(!f.Underline); break;
    }
  };
  const bool lang_genug = vb::Val(txt_laenge.Text()) > schwelle;
  // The current text objects, in the table's order of the commands on the current object.
  for (Art art : Folge(&el::Artbeschreibung::aktuellfolge))
    if (int i = Aktuelles_Objekt(art); i && lang_genug && designer_ablage::ist_textart(art))
      umschalten(*Element(art, i));
  // Each marked object takes the opposite of its own value; the current one was handled above.
  for (Art art : Arten_der_Familie(el::Familie::Text))
    for (int i = 1; i <= Anzahl(art); ++i)
      if (forms::Control* e = Element(art, i); e && Markiert(art, i) && i != Aktuell(art)) umschalten(*e);
}

void designer::cmd_fett_Click() { Schrift_umschalten(0); }
void designer::cmd_kursiv_Click() { Schrift_umschalten(1); }
void designer::cmd_underline_Click() { Schrift_umschalten(2); }

void designer::Combo_Schriftart_Click() {
  // Every text object and the text kinds' templates, so that new objects start with this font too.
  for (Art art : etikettenlayout::Alle_Arten)
    if (designer_ablage::ist_textart(art))
      mit_Feld(art, [&](auto& feld) {
        for (int i : feld.indexes()) feld[i].FontName(Combo_Schriftart.Text());
      });
  oberflaeche::Schriftart_anwenden(*this, Combo_Schriftart, txt_schriftgroesse);
}

void designer::txt_schriftgroesse_Click() {
  const double v = vb::Val(txt_schriftgroesse.Text());
  const double laenge = vb::Val(txt_laenge.Text());
  // A size an object refuses (0, or beyond what a font can take) is passed over.
  for (Art art : Folge(&el::Artbeschreibung::befehlsfolge))
    if (int i = Aktuelles_Objekt(art);
        i && !ist_bild(art) && (el::Beschreibung(art).entwurf.schrift_nach_laenge ? laenge : v) > 2)
      Element(art, i)->FontSize(v);
  if (v <= 2) return;
  for (Art art : Folge(&el::Artbeschreibung::befehlsfolge)) {
    if (!el::Beschreibung(art).markiert_schriftgroesse) continue;
    for (int i = 1; i <= Anzahl(art); ++i)
      if (forms::Control* e = Element(art, i); e && Markiert(art, i)) e->FontSize(v);
  }
}

void designer::txt_schriftgroesse_KeyPress(int& KeyAscii) {
  if (KeyAscii == 13) txt_schriftgroesse_Click();
}
