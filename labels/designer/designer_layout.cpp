// The designer's objects as a layout value and back: what the save writes of each control, and
// how the loader makes controls of a layout.
#include <algorithm>
#include <cmath>
#include <string>

#include "designer/designer.h"
#include "designer/designer_ablage.h"
#include "forms/app.h"
#include "forms/globals.h"
#include "base/vb_convert.h"
#include "layoutfile/layout_format.h"

namespace {

namespace el = etikettenlayout;
namespace ld = layoutdatei;
using Art = el::Art;

double mm_je_twip() { return 1.0 / forms::TwipsPerUnit(forms::vbMillimeters); }
// Positions and sizes are single precision, as the controls keep them.
double mm(double twips) { return static_cast<float>(twips * mm_je_twip()); }

using designer_ablage::ist_textart;
using ld::ist_benutzerdefiniert;

}  // namespace

// The file a data-path picture's source names: its stacking tag removed, the program folder put in.
// A picture field of the record names no file.
std::string designer::Bilddatei(std::string quelle) {
  if (quelle.find("{BLOB{") != std::string::npos) return {};
  if (auto tag = quelle.find("##ZORDER"); tag != std::string::npos)
    quelle.erase(tag, std::min<std::size_t>(quelle.size() - tag, 9));
  const std::string marke = "*APLICATION_PATH*";
  for (std::size_t at; (at = quelle.find(marke)) != std::string::npos;) quelle.replace(at, marke.size(), forms::App_Path());
  return quelle;
}

el::Objekt designer::Objektwerte(Art art, int index, const forms::Control& e) {
  const auto& b = el::Beschreibung(art);
  el::Objekt o;
  o.art = art;
  o.index = index;
  const forms::Props& p = e.props();
  o.oben = mm(p.top);
  o.links = mm(p.left);
  if (b.inhalt == el::Inhaltsart::Bildquelle) {
    // The inner size: what the picture shows, without its frame (the window's, in whole pixels,
    // only where a frame takes its part).
    const auto& box = static_cast<const forms::PictureBox&>(e);
    o.breite = mm(p.border_style ? box.client_w() : p.width);
    o.hoehe = mm(p.border_style ? box.client_h() : p.height);
  } else {
    o.breite = mm(p.width);
    o.hoehe = mm(p.height);
  }
  if (ist_textart(art)) {
    o.inhalt = p.text;
    o.schriftgroesse = p.font.Size;
    o.fett = p.font.Bold;
    o.kursiv = p.font.Italic;
    o.unterstrichen = p.font.Underline;
  } else {
    o.inhalt = p.tooltip;
  }
  if (b.familie != el::Familie::Bild) o.farbe = static_cast<std::int32_t>(p.fore);
  o.rahmen = p.border_style;
  return o;
}

void designer::Objekt_gemeldet(forms::Control& e, const forms::ControlArrayBase* feld) {
  const int i = e.Index();
  if (i < 1 || !feld) return;
  for (Art art : el::Alle_Arten)
    if (mit_Feld(art, [&](auto& f) { return static_cast<const forms::ControlArrayBase*>(&f) == feld; })) {
      if (e.alive()) dokument.Uebernehmen(Objektwerte(art, i, e));
      else dokument.Entfernen({art, i});
      return;
    }
}

void designer::Leiste_gemeldet(const forms::Control& c) {
  using L = el::Layout;
  if (&c == &Combo_varo_hoehe) dokument.Wert(&L::format) = ld::Format_speichern(Combo_varo_hoehe.Text());
  else if (&c == &check_Druck_als_text) dokument.Wert(&L::druck_als_text) = std::to_string(check_Druck_als_text.Value());
  else if (&c == &Combo_Schriftart) dokument.Wert(&L::schriftart) = Combo_Schriftart.Text();
  else if (&c == &txt_einzug_oben) dokument.Wert(&L::einzug_oben) = ld::Einzug_lesen(txt_einzug_oben.Text());
  else if (&c == &txt_einzug_links) dokument.Wert(&L::einzug_links) = ld::Einzug_lesen(txt_einzug_links.Text());
  else if (&c == &VScroll_hoehe) dokument.Strichwerte().bildlauf = VScroll_hoehe.Value();
}

el::Layout designer::Layout_aus_Objekten() const {
  designer_dokument::Sicherungsvorgaben vorgaben;
  vorgaben.anzahl = dokument.Gezeigt();
  vorgaben.rahmen = ld::ist_A4_Format(dokument.Layout().format);
  return dokument.Sicherungsstand(vorgaben);
}

void designer::Objekte_aus_Layout(const el::Layout& layout) {
  cmd_alle_felder_loeschen_Click();
  layout_nr = layout.name;
  picSource.ScaleMode(forms::vbMillimeters);

  // Format and sheet first: the frames depend on the format.
  Combo_varo_hoehe.Text(ld::Format_anzeigen(layout.format));
  if (Combo_varo_hoehe.Text().empty()) Combo_varo_hoehe.Text(std::string(ld::Etikettenformate[0]));
  const std::string format = Combo_varo_hoehe.Text();
  const bool a4 = ld::ist_A4_Listentext(format);
  spezial_oben_Faktor = a4 ? layout.spezial_oben_Faktor : "0";
  max_anzahl_medikationen_auf_etikett = vb::Val(layout.max_medikationen);
  if (ist_benutzerdefiniert(format)) {
    benutzerdef_X = layout.benutzerdef_X;
    benutzerdef_Y = layout.benutzerdef_Y;
    benutzerdef_anzahl_zeilen = layout.benutzerdef_zeilen;
    benutzerdef_anzahl_spalten = layout.benutzerdef_spalten;
  }
  Combo_Schriftart.Text(layout.schriftart.empty() ? "MS Sans Serif" : layout.schriftart);
  check_Druck_als_text.Value(vb::RoundHalfEven(vb::Val(layout.druck_als_text)) == 1 ? forms::vbChecked
                                                                                     : forms::vbUnchecked);

  // Each value the layout holds is set; a value it does not hold keeps the template's.
  auto geometrie = [](forms::Control& c, const el::Objekt* o, bool groesse) {
    if (!o) return;
    if (o->oben) c.Top(*o->oben);
    if (o->links) c.Left(*o->links);
    if (groesse && o->breite) c.Width(*o->breite);
    if (groesse && o->hoehe) c.Height(*o->hoehe);
  };
  auto rahmen = [&](forms::Control& c, const el::Objekt* o) {
    if (a4 && o && o->rahmen) Rahmen(c, static_cast<int>(vb::RoundHalfEven(*o->rahmen)));
  };
  auto laden = [this](Art art, int i) -> forms::Control* {
    Element_laden(art, i);
    forms::Control* e = Element(art, i);
    if (e) Anzahl(art) = i;  // the count only ever names loaded elements: a failed load ends the kind
    return e;
  };

  // The kinds in the designer's load order: barcodes (each made current and drawn), texts in the
  // layout's font, then pictures (own pictures from their file as named, data-path pictures by
  // the path rule; a picture that does not load keeps the placeholder; both size themselves to
  // what they show).
  for (Art art : Folge(&el::Artbeschreibung::entwurfladefolge)) {
    const auto& b = el::Beschreibung(art);
    const int n = layout.Elemente(art);
    for (int i = 1; i <= n; ++i) {
      forms::Control* e = laden(art, i);
      if (!e) break;
      const el::Objekt* o = layout.objekt(art, i);
      switch (b.familie) {
        case el::Familie::Barcode: {
          geometrie(*e, o, true);
          if (o && o->inhalt) e->ToolTipText(*o->inhalt);
          if (o && o->farbe) e->ForeColor(static_cast<std::uint32_t>(*o->farbe));
          const double h = o && o->strichhoehe ? vb::Val(*o->strichhoehe) : 0;
          const double w = o && o->strichbreite ? vb::Val(*o->strichbreite) : 0;
          BarCode_Hoehe = h != 0 ? static_cast<int>(std::clamp(h, -1e6, 1e6)) : VScroll_hoehe.Value();
          BarCode_Breite = w != 0 ? static_cast<int>(std::clamp(w, -1e6, 1e6)) : HScroll_breite.Value();
          VScroll_hoehe.Value(BarCode_Hoehe);  // refused out of range: the bar keeps its value
          HScroll_breite.Value(BarCode_Breite);
          Aktuell(art) = i;
          e->Visible(true);
          cmdCreate_Click();
          rahmen(*e, o);
          break;
        }
        case el::Familie::Text: {
          auto* t = static_cast<forms::TextBox*>(e);
          t->FontName(Combo_Schriftart.Text());
          t->Text("");
          if (o && o->inhalt) {
            t->Text(*o->inhalt);
            if (b.inhalt != el::Inhaltsart::Fest) t->ToolTipText(*o->inhalt);
          }
          geometrie(*t, o, true);
          if (o && o->farbe) t->ForeColor(static_cast<std::uint32_t>(*o->farbe));
          if (o && o->schriftgroesse) t->FontSize(*o->schriftgroesse);
          if (o) {
            t->FontBold(o->fett.value_or(false));
            t->FontItalic(o->kursiv.value_or(false));
            t->FontUnderline(o->unterstrichen.value_or(false));
          }
          rahmen(*t, o);
          t->Visible(true);
          break;
        }
        case el::Familie::Bild: {
          auto* bild = static_cast<forms::PictureBox*>(e);
          const bool quelle = b.inhalt == el::Inhaltsart::Bildquelle;
          bild->AutoSize(true);
          geometrie(*bild, o, quelle);
          if (o && o->inhalt) {
            bild->ToolTipText(*o->inhalt);
            const std::string datei = quelle ? Bilddatei(*o->inhalt) : *o->inhalt;
            if (!datei.empty())
              if (auto p = forms::LoadPicture(datei); p && *p) bild->Picture(*p);
          }
          bild->Visible(true);
          if (!quelle) bild->ZOrder(1);
          rahmen(*bild, o);
          break;
        }
      }
      forms::DoEvents();
    }
    if (b.familie == el::Familie::Barcode) {
      if (n > 0) {
        VScroll_hoehe.Visible(true);
        HScroll_breite.Visible(true);
      }
      // Only the fixed-text barcodes keep the current one their load left.
      if (b.inhalt == el::Inhaltsart::Spalte) Aktuell(art) = 0;
    }
    // Data-path pictures lie under everything, the first lowest.
    if (b.inhalt == el::Inhaltsart::Bildquelle)
      for (int k = n; k >= 1; --k)
        if (forms::Control* e = Element(art, k)) e->ZOrder(1);
  }

  txt_einzug_oben.Text(vb::CStr(layout.einzug_oben));
  txt_einzug_links.Text(vb::CStr(layout.einzug_links));
  Etikettformat = format;
  Combo_varo_hoehe_Click();
  picSource.ScaleMode(forms::vbPixels);
}
