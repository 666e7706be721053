/*
 * Builds a label from a layout in two steps. Anlegen walks the layout once and settles what no
 * record can change: geometry, style, fixed texts, dates and the program folder; what still
 * depends on the record waits in quelle. Fuellen reads quelle and writes text, bildpfad or
 * bildbytes, without touching quelle, so one made label can be filled again for the next record.
 * Both steps switch on the kind's content type, so a new content type needs a case in each.
 */
#include "render/etikettenbindung.h"

#include "base/vb_convert.h"
#include "layoutfile/layout_format.h"
#include "render/datumsvariablen.h"

namespace etikettenbindung {

namespace db_ = datenbindung;
using el::Art;

// A linear search over the label. The pointer leads into objekte, so it holds only until that
// vector changes; no match gives null.
const Objekt* Etikett::objekt(Art art, int index) const {
  for (const auto& o : objekte)
    if (o.art == art && o.index == index) return &o;
  return nullptr;
}

namespace {

// The place and size an object takes where the layout holds none: its kind's template.
void Vorgabe(Objekt& o) {
  const auto& b = el::Beschreibung(o.art);
  o.breite = b.vorlage_breite, o.hoehe = b.vorlage_hoehe;
  o.text = b.vorlage_text;
}

// Bold, italic and underline only when the layout says exactly 1; a frame only on blister cards,
// and there a text shows it only for 1, a barcode for any number a box takes (0 or 1).
Objekt Objekt_anlegen(const el::Layout& l, Art art, int index, bool blister) {
  Objekt o;
  o.art = art;
  o.index = index;
  Vorgabe(o);
  const el::Objekt* m = l.objekt(art, index);
  // Without an entry of its own the object keeps the template's size and text and lies at 0, 0.
  if (!m) return o;
  if (m->oben) o.oben = *m->oben;
  if (m->links) o.links = *m->links;
  if (m->breite) o.breite = *m->breite;
  if (m->hoehe) o.hoehe = *m->hoehe;
  if (m->schriftgroesse) o.schriftgroesse = *m->schriftgroesse;
  if (m->farbe) o.farbe = static_cast<std::uint32_t>(*m->farbe);
  o.fett = m->fett.value_or(false);
  o.kursiv = m->kursiv.value_or(false);
  o.unterstrichen = m->unterstrichen.value_or(false);
  if (blister) {
    const double r = m->rahmen.value_or(0);
    switch (el::Beschreibung(art).familie) {
      // A barcode's 1.4 becomes 1 through CInt and gives a frame, while a text's 1.4 fails the
      // exact comparison below. A number CInt has no result for counts as no frame.
      case el::Familie::Barcode: o.rahmen = vb::CInt(r).value_or(0) == 1 ? 1 : 0; break;
      case el::Familie::Text: o.rahmen = r == 1 ? 1 : 0; break;
      case el::Familie::Bild: break;
    }
  }
  o.strichhoehe = m->strichhoehe.value_or("");
  o.strichbreite = m->strichbreite.value_or("");
  return o;
}

}  // namespace

Etikett Anlegen(const el::Layout& l, const Datumskontext& datum, const Optionen& optionen) {
  Etikett e;
  e.schriftart = l.schriftart.empty() ? kSchrift_vorgabe : l.schriftart;
  e.rahmen = layoutdatei::ist_A4_Format(l.format);
  // Applied to column names and combination templates only; fixed texts and picture sources keep
  // the old names.
  auto umstellen = [&](std::string s) { return optionen.Dosierung_umstellen ? db_::Dosierung_umstellen(std::move(s)) : s; };
  static const std::vector<Art> reihenfolge = el::Arten_nach(&el::Artbeschreibung::ladefolge);
  for (Art art : reihenfolge) {
    const int n = l.Elemente(art);
    for (int i = 1; i <= n; ++i) {
      // Numbers without an element are passed over, so a position in objekte says nothing about an
      // object's index; look objects up with objekt().
      if (!l.Element(art, i)) continue;
      Objekt o = Objekt_anlegen(l, art, i, e.rahmen);
      const el::Objekt* m = l.objekt(art, i);
      const std::string inhalt = m && m->inhalt ? *m->inhalt : std::string();
      const el::Familie familie = el::Beschreibung(art).familie;
      switch (el::Beschreibung(art).inhalt) {
        case el::Inhaltsart::Spalte:
          // A data field shows its template's text only while it names no column.
          if (!inhalt.empty() || familie != el::Familie::Text) o.text.clear();
          o.quelle = umstellen(inhalt);
          // Fuellen overwrites the text of bound fields only, which is why a field without a
          // column goes on showing the template's text.
          o.gebunden = !o.quelle.empty();
          break;
        case el::Inhaltsart::Fest:
          o.text = inhalt;
          if (familie == el::Familie::Barcode) o.quelle = inhalt;  // the code is its tooltip too
          break;
        case el::Inhaltsart::Vorlage: {
          // The tag comes off before anything else reads the template: "<<Name>>##ZORDER0" leaves
          // z = 0 and the template "<<Name>>".
          auto t = db_::ZOrder_lesen(umstellen(inhalt));
          o.z = t.z;
          std::string vorlage = std::move(t.text);
          if (datum.heute) vorlage = db_::Heute_einsetzen(std::move(vorlage), *datum.heute);
          // The chosen date alone is not enough: without today these placeholders stay as written.
          if (datum.gewaehlt && datum.heute)
            vorlage = db_::Datumsvariablen_fuellen(std::move(vorlage), *datum.gewaehlt, *datum.heute);
          o.quelle = std::move(vorlage);
          break;
        }
        case el::Inhaltsart::Bildquelle: {
          auto t = db_::ZOrder_lesen(inhalt);
          o.z = t.z;
          o.quelle = db_::Programmordner_einsetzen(std::move(t.text), optionen.programmordner);
          o.blob = db_::ist_BLOB(o.quelle);
          break;
        }
        case el::Inhaltsart::keiner:
          break;
      }
      e.objekte.push_back(std::move(o));
    }
  }
  return e;
}

void Fuellen(Etikett& e, const Datensatz& satz) {
  // Calling an empty std::function throws, so a record without a lookup gets one that answers
  // every column with empty text.
  const db_::Nachschlagen leer = [](const std::string&) { return std::string(); };
  const db_::Nachschlagen& wert = satz.wert ? satz.wert : leer;
  for (Objekt& o : e.objekte) {
    switch (el::Beschreibung(o.art).inhalt) {
      case el::Inhaltsart::Spalte:
        if (o.gebunden) o.text = wert(o.quelle);
        break;
      case el::Inhaltsart::Vorlage:
        o.text = db_::Kombitext(o.quelle, wert);
        break;
      case el::Inhaltsart::Bildquelle:
        if (o.blob) {
          // Assigned even when there are no bytes, so that a label filled again does not keep the
          // previous record's picture.
          o.bildbytes = satz.bytes ? satz.bytes(db_::BLOB_Spalte(o.quelle)) : std::nullopt;
        } else {
          o.bildpfad = db_::Bildpfad(o.quelle, wert);
        }
        break;
      case el::Inhaltsart::Fest:
      case el::Inhaltsart::keiner:
        break;
    }
  }
}

Etikett Binden(const el::Layout& l, const Datensatz& satz, const Datumskontext& datum, const Optionen& optionen) {
  Etikett e = Anlegen(l, datum, optionen);
  Fuellen(e, satz);
  return e;
}

// Anlegen has already put the given dates into quelle, so this looks at what is left:
// "#DATUM_Frage#" gives true without a chosen date and false once both dates were passed.
bool Braucht_Datum(const Etikett& e) {
  for (const Objekt& o : e.objekte)
    if (el::Beschreibung(o.art).inhalt == el::Inhaltsart::Vorlage && db_::Braucht_Datum(o.quelle)) return true;
  return false;
}

}  // namespace etikettenbindung
