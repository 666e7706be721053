// Duplicating marked objects, copying them into the designer's object clipboard and pasting the
// held copies, in this or in another layout of the same designer window.
#include "designer/designer_ablage.h"

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "designer/designer.h"
#include "forms/globals.h"

namespace designer_ablage {

bool ist_textart(Art art) { return etikettenlayout::Beschreibung(art).familie == etikettenlayout::Familie::Text; }
bool ist_barcode(Art art) { return etikettenlayout::Beschreibung(art).familie == etikettenlayout::Familie::Barcode; }
bool ist_bild(Art art) { return etikettenlayout::Beschreibung(art).familie == etikettenlayout::Familie::Bild; }

Objektwerte lesen(Art art, forms::Control& e) {
  Objektwerte w;
  w.art = art;
  if (ist_textart(art)) {
    auto& t = static_cast<forms::TextBox&>(e);
    w.text = t.Text();
    w.schriftart = t.FontName();
    w.fett = t.GetFont().Bold;
    w.kursiv = t.GetFont().Italic;
    w.groesse = t.FontSize();
    w.unterstrichen = t.GetFont().Underline;
    w.vordergrund = t.ForeColor();
    w.hintergrund = t.BackColor();
  } else {
    w.bild = static_cast<forms::PictureBox&>(e).Picture();
  }
  w.oben = e.Top();
  w.tipp = e.ToolTipText();
  w.hoehe = e.Height();
  w.links = e.Left();
  w.breite = e.Width();
  return w;
}

void schreiben(const Objektwerte& w, forms::Control& e) {
  if (ist_textart(w.art)) {
    auto& t = static_cast<forms::TextBox&>(e);
    t.Text(w.text);
    t.FontName(w.schriftart);
    t.FontBold(w.fett);
    t.FontItalic(w.kursiv);
    t.FontSize(w.groesse);
    t.FontUnderline(w.unterstrichen);
    t.ForeColor(w.vordergrund);
    t.BackColor(w.hintergrund);
  } else {
    static_cast<forms::PictureBox&>(e).Picture(w.bild);
  }
  e.Top(w.oben);
  e.ToolTipText(w.tipp);
  e.Height(w.hoehe);
  e.Left(w.links);
  e.Width(w.breite);
}

}  // namespace designer_ablage

namespace {

using designer_ablage::Art;
namespace da = designer_ablage;

// The system colour of a window's background: what a duplicated or copied source is left with.
constexpr std::uint32_t Fensterfarbe = 0x80000005;
constexpr double Versatz = 7;

// A command of the object clipboard runs once at a time: copying and pasting let window events
// run after each object, and a second command arriving then would work on half-changed counts.
struct Sperre {
  bool& belegt;
  bool frei;
  explicit Sperre(bool& b) : belegt(b), frei(!b) { belegt = true; }
  ~Sperre() {
    if (frei) belegt = false;
  }
};

}  // namespace

bool designer::Element_laden(Art art, int index) {
  if (!mit_Feld(art, [&](auto& feld) { return feld.Load(index); })) return false;
  // The new element is an object of the document, marked when its template's colour says so.
  forms::Control* e = Element(art, index);
  if (!e || !dokument.Aufnehmen({art, index})) return false;
  Farbe_gemeldet(*e);
  return true;
}

void designer::markierte_objekte_duplizieren_Click() {
  // The offset is 7 in whatever scale the canvas was left in by the last handler. The document
  // makes the copies; each copy's element then takes its original's values (a copy's mark shows
  // what its element's colour says).
  const auto paare = dokument.Duplikate(Strecke_mm(Versatz));
  for (Art art : Folge(&etikettenlayout::Artbeschreibung::befehlsfolge)) {
    for (const auto& [von, nach] : paare) {
      if (von.art != art) continue;
      const int i = von.index;
      forms::Control* quelle = Element(art, i);
      const int neu = Anzahl(art) + 1;
      if (!quelle || nach.index != neu || neu > 32767 || !Element_laden(art, neu)) {
        dokument.Entfernen(nach);  // a failed load adds nothing
        continue;
      }
      forms::Control* kopie = Element(art, neu);
      if (!kopie) continue;
      da::Objektwerte w = da::lesen(art, *quelle);
      w.oben += Versatz;
      w.links += Versatz;
      da::schreiben(w, *kopie);
      quelle->BackColor(Fensterfarbe);
      kopie->Visible(true);
      kopie->ZOrder(0);
      Anzahl(art) = neu;
    }
  }
}

void designer::mnu_markierte_objekte_in_zwischenablage_kopieren_Click() {
  if (Ablage_belegt) return;
  Sperre sperre(Ablage_belegt);
  const auto folge = Folge(&etikettenlayout::Artbeschreibung::ablagefolge);
  // The document holds the copies and lets the marks go; the held values the elements need to
  // show a pasted copy (font name, picture) are read from the marked elements.
  const std::set<designer_dokument::Verweis> markiert = dokument.Markiert();
  picSource.ScaleMode(forms::vbPixels);
  dokument.Kopieren(Strecke_mm(Versatz));
  Zwischenablage_Objekte.leeren();
  mnu_markierte_objekte_aus_zwischenablage_einfügen.Enabled(true);
  for (Art art : folge) {
    const int n = Anzahl(art);
    if (da::ist_textart(art)) picSource.ScaleMode(forms::vbPixels);
    for (int i = 1; i <= n; ++i) {
      forms::Control* quelle = Element(art, i);
      if (!quelle || !markiert.count({art, i})) continue;
      picSource.ScaleMode(forms::vbPixels);
      da::Objektwerte w = da::lesen(art, *quelle);
      w.oben += Versatz;
      w.links += Versatz;
      Zwischenablage_Objekte.ablegen(std::move(w));
      quelle->BackColor(Fensterfarbe);
      forms::DoEvents();
    }
  }
  picSource.ScaleMode(forms::vbPixels);
}

void designer::mnu_markierte_objekte_aus_zwischenablage_einfügen_Click() {
  if (Ablage_belegt) return;
  Sperre sperre(Ablage_belegt);
  const auto folge = Folge(&etikettenlayout::Artbeschreibung::ablagefolge);
  picSource.ScaleMode(forms::vbPixels);
  // The document adds its held copies as new objects; each element then shows one.
  const std::vector<designer_dokument::Verweis> eingefuegt = dokument.Einfuegen();
  auto vom_Dokument = [&](Art art, int index) {
    return std::find(eingefuegt.begin(), eingefuegt.end(), designer_dokument::Verweis{art, index}) != eingefuegt.end();
  };
  forms::DoEvents();
  for (Art art : folge) {
    const auto& kopien = Zwischenablage_Objekte.kopien(art);
    const int n = static_cast<int>(kopien.size());
    for (int i = 1; i <= n; ++i) {
      const int neu = Anzahl(art) + 1;
      if (neu > 32767 || !Element_laden(art, neu)) {
        // The count keeps describing loaded elements, and the document what they show.
        if (vom_Dokument(art, neu)) dokument.Entfernen({art, neu});
        continue;
      }
      forms::Control* e = Element(art, neu);
      if (!e) continue;
      Lbl_akt_obj.Caption("dupliziere Feld: " + std::to_string(i) + " von " + std::to_string(n));
      forms::DoEvents();
      const auto& v = etikettenlayout::Beschreibung(art).entwurf;
      if (v.einfuegen_an_null) picSource.ScaleMode(forms::vbPixels);
      if (v.einfuegen_wartet) forms::DoEvents();
      e->Visible(true);
      if (v.einfuegen_an_null) e->Move(0, 0);
      const da::Objektwerte& w = kopien[static_cast<std::size_t>(i - 1)];
      da::schreiben(w, *e);
      if (v.einfuegen_markiert) e->BackColor(Markierfarbe);
      const bool nach_hinten = v.einfuegen_nach_tag && w.tipp.find("##ZORDER1") != std::string::npos;
      e->ZOrder(nach_hinten ? 1 : 0);
      Anzahl(art) = neu;
      forms::DoEvents();
    }
  }
}
