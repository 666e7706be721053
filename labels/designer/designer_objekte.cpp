// Layout objects: creating them from the insert menu, marking and unmarking, deleting the marked or
// the current object (the arrays stay without gaps), removing all; and the toolbar's position and
// length fields.
#include <algorithm>
#include <string>

#include "designer/designer.h"
#include "designer/designer_ablage.h"
#include "forms/globals.h"
#include "base/vb_convert.h"
#include "foundation/helfer.h"
#include "layoutfile/layout_sichern.h"
#include "render/cBarCode.h"

namespace {

using Art = etikettenlayout::Art;
constexpr std::uint32_t Weiss = 0xFFFFFF;

// The kinds in the order the commands visit them.
const std::vector<Art>& Tabellenfolge() {
  static const std::vector<Art> folge = designer::Folge(&etikettenlayout::Artbeschreibung::befehlsfolge);
  return folge;
}

using designer_ablage::ist_textart;
using designer_ablage::ist_barcode;

// The property sets a freed slot takes from the kind's last element; each step on its own.
void Textsatz(forms::TextBox& ziel, const forms::TextBox& von) {
  ziel.Text(von.Text());
  ziel.FontName(von.FontName());
  ziel.FontBold(von.GetFont().Bold);
  ziel.FontItalic(von.GetFont().Italic);
  ziel.FontSize(von.FontSize());
  ziel.FontUnderline(von.GetFont().Underline);
  ziel.ForeColor(von.ForeColor());
  ziel.BackColor(von.BackColor());
  ziel.Top(von.Top());
  ziel.ToolTipText(von.ToolTipText());
  ziel.Height(von.Height());
  ziel.Left(von.Left());
  ziel.Width(von.Width());
}

void Barcodesatz(forms::PictureBox& ziel, const forms::PictureBox& von) {
  ziel.ForeColor(von.ForeColor());
  ziel.BackColor(von.BackColor());
  ziel.Top(von.Top());
  ziel.ToolTipText(von.ToolTipText());
  ziel.Height(von.Height());
  ziel.Left(von.Left());
  ziel.Width(von.Width());
}

}  // namespace

void Bildsatz(forms::PictureBox& ziel, const forms::PictureBox& von) {
  ziel.Picture(forms::Picture());
  ziel.Picture(von.Picture());
  ziel.Top(von.Top());
  ziel.ToolTipText(von.ToolTipText());
  ziel.Height(von.Height());
  ziel.Left(von.Left());
  ziel.Width(von.Width());
}

// ---- creating ----

void designer::Textfarben_zuruecksetzen() {
  for (const Art art : etikettenlayout::Alle_Arten)
    if (ist_textart(art))
      mit_Feld(art, [](auto& feld) {
        for (int i : feld.indexes()) feld[i].BackColor(Weiss);
      });
}

void designer::cmd_feld_erzeugen_Click() {
  const double breite = 60, hoehe = 18;  // pixels
  picSource.ScaleMode(forms::vbPixels);
  Textfarben_zuruecksetzen();

  for (const Art art : etikettenlayout::Alle_Arten) {
    const auto& neu = etikettenlayout::Beschreibung(art).entwurf;
    if (akt_Objekttyp != neu.objekttyp) continue;
    int& anzahl = Anzahl(art);
    const int n = anzahl + 1;
    if (n > 32767) break;  // indexes are 16-bit
    if (ist_barcode(art)) {
      VScroll_hoehe.Visible(true);
      HScroll_breite.Visible(false);
    }
    // The document makes the object at the mouse: text objects and barcodes at the designer's new
    // size, pictures at their template's; the element then shows it.
    std::optional<double> breite_mm, hoehe_mm;
    if (!designer_ablage::ist_bild(art)) {
      breite_mm = Strecke_mm(breite), hoehe_mm = Strecke_mm(hoehe, false);
    } else if (forms::Control* vorlage = Element(art, 0)) {
      picSource.ScaleMode(forms::vbMillimeters);
      breite_mm = vorlage->Width(), hoehe_mm = vorlage->Height();
      picSource.ScaleMode(forms::vbPixels);
    }
    const auto objekt = dokument.Anlegen(art, Strecke_mm(Maus_X), Strecke_mm(Maus_Y, false),
                                         ist_textart(art) ? std::string(neu.neu_text) : std::string(),
                                         breite_mm, hoehe_mm);
    // The arrays have no gaps: where the document counts otherwise, the array's next index wins.
    if (objekt && objekt->index != n) dokument.Entfernen(*objekt);
    Element_laden(art, n);
    // A failed load leaves nothing to act on: the count stays (the array keeps no gap).
    forms::Control* e = Element(art, n);
    if (!e) break;
    if (ist_textart(art)) {
      auto& t = static_cast<forms::TextBox&>(*e);
      t.Text(std::string(neu.neu_text));
      t.Move(Maus_X, Maus_Y);
      t.Height(hoehe);
      t.Width(breite);
      t.Visible(true);
      t.BackColor(neu.neu_farbe);
      t.ZOrder(0);
    } else if (!ist_barcode(art)) {
      e->Move(Maus_X, Maus_Y);
      e->Visible(true);
      e->ZOrder(0);
    } else {
      e->Move(Maus_X, Maus_Y, breite, hoehe);
      e->Visible(true);
      e->SetFocus();
      e->BackColor(neu.neu_farbe);
      e->ZOrder(0);
    }
    anzahl = n;
    if (ist_barcode(art)) {
      VScroll_hoehe.Visible(true);
      HScroll_breite.Visible(true);
      if (BarCode_Hoehe == 0) BarCode_Hoehe = VScroll_hoehe.Value();
      if (BarCode_Breite == 0) BarCode_Breite = HScroll_breite.Value();
    }
    break;
  }
  picSource.ScaleMode(forms::vbPixels);
}

void designer::Neues_Objekt(Art art) {
  akt_Objekttyp = std::string(etikettenlayout::Beschreibung(art).entwurf.objekttyp);
  cmd_feld_erzeugen_Click();
}

void designer::mnu_insert_new_Bild_Click() { Neues_Objekt(Art::Img_eigene); }

// ---- marking ----

void designer::mnu_objekt_markieren_Click() {
  for (Art art : Folge(&etikettenlayout::Artbeschreibung::aktuellfolge))
    if (int i = Aktuelles_Objekt(art)) {
      dokument.Markieren({art, i});
      Element(art, i)->BackColor(Markierfarbe);  // shows the mark
    }
  static constexpr const char* namen[] = {"img__bild_a", "img__bild_b", "img__bild_c", "img__bild_d", "img__bild_e",
                                          "img__bild_f", "img__bild_g", "img__bild_h", "img__bild_i",
                                          "Image1bildpatient"};
  auto alt = Altbilder();
  for (int i = 0; i < 10; ++i)
    if (akt_Bildname == namen[i]) alt[i]->BackColor(Markierfarbe);
}

void designer::mnu_alle_objekte_markieren_Click() {
  dokument.Alle_markieren();
  for (Art art : Folge(&etikettenlayout::Artbeschreibung::markierfolge)) {
    const int n = Anzahl(art);
    for (int i = 1; i <= n; ++i)
      if (forms::Control* e = Element(art, i)) e->BackColor(Markierfarbe);
  }
}

void designer::mnu_objekt_nicht_markieren_Click() {
  dokument.Keine_markieren();
  for (Art art : Tabellenfolge()) {
    const int n = Anzahl(art);
    for (int i = 1; i <= n; ++i)
      if (forms::Control* e = Element(art, i)) e->BackColor(Weiss);
  }
  for (forms::PictureBox* b : Altbilder()) b->BackColor(Weiss);
}

// ---- deleting ----

// Slot i takes the last element's set for this deletion, the last element goes, the count drops.
// The document has deleted the object already; the slot's colour then says what the screen shows
// as the slot's mark.
void designer::Luecke_zeigen(Art art, int i, bool markierte) {
  int& n = Anzahl(art);
  forms::Control* ziel = Element(art, i);
  forms::Control* letztes = Element(art, n);
  if (ziel && letztes && ziel != letztes) {
    if (ist_textart(art)) {
      Textsatz(static_cast<forms::TextBox&>(*ziel), static_cast<forms::TextBox&>(*letztes));
    } else if (!markierte && ist_barcode(art)) {
      Barcodesatz(static_cast<forms::PictureBox&>(*ziel), static_cast<forms::PictureBox&>(*letztes));
    } else {
      Bildsatz(static_cast<forms::PictureBox&>(*ziel), static_cast<forms::PictureBox&>(*letztes));
      if (markierte) {
        const bool unmarkiert = etikettenlayout::Beschreibung(art).entwurf.luecke_unmarkiert;
        if (unmarkiert) ziel->BackColor(Weiss);
        if (ist_barcode(art)) ziel->ForeColor(letztes->ForeColor());
        if (!unmarkiert) ziel->BackColor(letztes->BackColor());
      }
    }
  }
  if (ziel && ziel != letztes) Farbe_gemeldet(*ziel);
  if (markierte) List_zu_loeschen.AddItem(layoutdatei::Loescheintrag_Text(art, n));
  Element_entladen(art, n);
  n = n - 1;
}

void designer::markierte_objekte_loeschen_Click() {
  // The document deletes, then the elements show its steps in their order.
  for (const auto& schritt : dokument.Markierte_der_Reihe_nach_loeschen()) {
    const Art art = schritt.luecke.art;
    if (!Element(art, schritt.luecke.index)) continue;
    Luecke_zeigen(art, schritt.luecke.index, true);
    if (etikettenlayout::Beschreibung(art).entwurf.loeschen_wartet) forms::DoEvents();
  }
}

void designer::mnu_Feld_loeschen_Click() {
  // One current object, the first kind in table order; an index above its count names none.
  for (Art art : Tabellenfolge()) {
    if (Aktuell(art) <= 0) continue;
    if (int i = Aktuelles_Objekt(art)) {
      // In the document the kind's last object takes the gap, its mark with it.
      dokument.Loeschen({art, i});
      Luecke_zeigen(art, i, false);
    }
    return;
  }
}

void designer::cmd_alle_felder_loeschen_Click() {
  for (Art art : Tabellenfolge()) {
    const int n = Anzahl(art);
    for (int i = 1; i <= n; ++i) {
      if (forms::Control* e = Element(art, i)) e->Visible(false);
      Element_entladen(art, i);
      forms::DoEvents();
    }
  }
  VScroll_hoehe.Visible(false);
  HScroll_breite.Visible(false);
  for (Art art : Tabellenfolge()) {
    Anzahl(art) = 0;
    Aktuell(art) = 0;  // no index may name an object of the next layout
    dokument.Art_leeren(art);
  }
  max_anzahl_medikationen_auf_etikett = 0;
}

// ---- barcodes ----

void designer::cmdCreate_Click() {
  // Of the barcode kinds with a current object, the one the table ranks highest is drawn; an
  // index above the count names none.
  forms::PictureBox* box = nullptr;
  int vorrang = 0;
  for (const Art art : etikettenlayout::Alle_Arten) {
    const int rang = etikettenlayout::Beschreibung(art).entwurf.strichvorrang;
    if (rang <= vorrang) continue;
    if (int i = Aktuelles_Objekt(art)) {
      box = static_cast<forms::PictureBox*>(Element(art, i));  // barcodes are picture boxes
      vorrang = rang;
    }
  }
  if (!box) return;
  box->Cls();
  Barcode_zeichnen(*box);
  HScroll_breite.Move(box->Left(), box->Top() + box->Height(), box->Width());
  VScroll_hoehe.Move(box->Left() - VScroll_hoehe.Width(), box->Top(), std::nullopt, box->Height());
}

void designer::Barcode_zeichnen(forms::PictureBox& kasten) {
  forms::PictureBox* box = &kasten;
  cBarCode code;  // the renderer the labels are printed with
  const auto farbe = static_cast<std::int32_t>(box->ForeColor());
  code.barcodefarbe = helfer::Rotanteil(farbe) + 256 * helfer::Gruenanteil(farbe) + 65536 * helfer::Blauanteil(farbe);
  code.barcode(box->ToolTipText());
  code.hdc(box->hDC());
  // Sizes from a layout file are limited to what a box can show.
  code.BarHeight(std::clamp(BarCode_Hoehe, -1, 4095) + 1);
  code.NarrowBarWidth(std::clamp(BarCode_Breite, -1, 63) + 1);
  std::int32_t links = 0, oben = 0;
  code.CreateBarCode(links, oben);
  box->Refresh();
}

void designer::VScroll_hoehe_Change() {
  BarCode_Hoehe = VScroll_hoehe.Value();
  cmdCreate_Click();
}

void designer::HScroll_breite_Change() {
  BarCode_Breite = HScroll_breite.Value();
  cmdCreate_Click();
}

// ---- position and length fields ----

namespace {
// Scale mode of the canvas back to pixels at the end of a handler, however it ends.
struct Pixel_am_Ende {
  forms::PictureBox& leinwand;
  ~Pixel_am_Ende() { leinwand.ScaleMode(forms::vbPixels); }
};
}  // namespace

void designer::Position_setzen(bool x_achse) {
  picSource.ScaleMode(forms::vbMillimeters);
  const double v = vb::Val((x_achse ? txt_position_info_x : txt_position_info_y).Text());
  const double grenze = x_achse ? ScaleWidth() : 136.0;
  if (!(v > 1 && v < grenze)) {
    picSource.ScaleMode(forms::vbPixels);
    return;
  }
  // Each object's new place goes to the document, then its element shows it; the first step that
  // fails ends the handling, with the canvas left in millimetres.
  auto setzen = [&](forms::Control& c) { return x_achse ? c.Left(v) : c.Top(v); };
  auto objekt_setzen = [&](Art art, int i, forms::Control& c) {
    const std::optional<double> mm = Stelle_mm(v, x_achse);
    dokument.Platz_setzen({art, i}, x_achse ? mm : std::nullopt, x_achse ? std::nullopt : mm);
    return setzen(c);
  };
  for (Art art : Tabellenfolge())
    if (int i = Aktuelles_Objekt(art))
      if (!objekt_setzen(art, i, *Element(art, i))) return;
  for (Art art : Tabellenfolge())
    for (int i = 1; i <= Anzahl(art); ++i) {
      forms::Control* e = Element(art, i);
      if (!e) return;
      if (Markiert(art, i) && !objekt_setzen(art, i, *e)) return;
    }
  for (forms::PictureBox* b : Altbilder())
    if (Altbild_markiert(*b) && !setzen(*b)) return;
  picSource.ScaleMode(forms::vbPixels);
}

void designer::txt_position_info_x_KeyDown(int& KeyCode, int Shift) {
  (void)Shift;
  if (KeyCode == VK_RETURN) Position_setzen(true);
}

void designer::txt_position_info_y_KeyDown(int& KeyCode, int Shift) {
  (void)Shift;
  if (KeyCode == VK_RETURN) Position_setzen(false);
}

void designer::txt_position_info_x_GotFocus() {
  txt_position_info_x.SelStart(0);
  txt_position_info_x.SelLength(static_cast<int>(txt_position_info_x.Text().size()));
}

void designer::txt_position_info_y_GotFocus() {
  txt_position_info_y.SelStart(0);
  txt_position_info_y.SelLength(static_cast<int>(txt_position_info_y.Text().size()));
}

void designer::txt_laenge_Change() {
  Pixel_am_Ende ende{picSource};
  picSource.ScaleMode(forms::vbMillimeters);
  for (Art art : Folge(&etikettenlayout::Artbeschreibung::befehlsfolge)) {
    if (!etikettenlayout::Beschreibung(art).laenge) continue;
    const double v = vb::Val(txt_laenge.Text());  // read afresh for each object
    if (int i = Aktuelles_Objekt(art); i && v > 3) {
      // The document takes the width first; the element then shows it.
      if (const etikettenlayout::Objekt* o = dokument.Objekt({art, i}))
        dokument.Groesse_setzen({art, i}, Strecke_mm(v), o->hoehe.value_or(0));
      Element(art, i)->Width(v);
    }
  }
}
