/*
 * Turns the texts a layout stores about its sheet into the numbers that printing works with.
 * Bogenmass_aus picks the label size from the format, falls back to the previous sheet or a
 * default, and keeps the results as text. Zahlen later converts those texts into a Bogen; rows and
 * columns are worked out afresh on each call, so a changed text takes effect at once.
 */
#include "layoutfile/bogen.h"

#include "base/vb_convert.h"
#include "layoutfile/layout_format.h"

namespace layoutdatei {

int Zeilen_pro_Bogen(const std::string& benutzerdef_anzahl_zeilen, double hoehe) {
  const double z = vb::Val(benutzerdef_anzahl_zeilen);
  if (z > 0) {
    // A fraction counts as its whole rows; a count beyond any sheet is limited so the loops stay
    // in range.
    const double r = vb::RoundHalfEven(z - 1) + 1;
    return r > 32767 ? 32767 : static_cast<int>(r);
  }
  // Without a custom count the height must match exactly: 75 gives 4 rows, 150 gives 2, and 125
  // falls through to 1.
  if (hoehe == 75) return 4;
  if (hoehe == 150 || hoehe == 116 || hoehe == 210) return 2;
  return 1;
}

int Bogenmass::Zeilen() const { return Zeilen_pro_Bogen(benutzerdef_anzahl_zeilen, vb::Val(Varohoehe)); }
double Bogenmass::Spalten() const { return vb::Val(benutzerdef_anzahl_spalten); }
bool Bogenmass::A4_Karte() const { return ist_A4_Format(Etikettenformat); }

Bogen Bogenmass::Zahlen(double einzug_oben, double einzug_links) const {
  Bogen b;
  b.format = Etikettenformat;
  b.hoehe = vb::Val(Varohoehe);
  b.breite = vb::Val(Varobreite);
  b.zeilen = Zeilen();
  b.spalten = Spalten();
  b.faktor_oben = Faktor_oben_spezial;
  b.einzug_oben = einzug_oben, b.einzug_links = einzug_links;
  b.quer = quer;
  b.a4_karte = A4_Karte();
  b.benutzerdefiniert = Etikettenformat.find("Benutzerdefiniert") != std::string::npos;
  return b;
}

Bogenmass Bogenmass_aus(const etikettenlayout::Layout& l, const Bogenmass* vorher) {
  Bogenmass m;
  m.Etikettenformat = l.format;
  if (const auto g = Etikettengroesse_von(l.format, l.benutzerdef_X, l.benutzerdef_Y)) {
    m.Varohoehe = g->hoehe, m.Varobreite = g->breite, m.quer = g->quer;
  } else if (vorher) {
    // The previous sheet lends its height and width but not quer, which stays false.
    m.Varohoehe = vorher->Varohoehe, m.Varobreite = vorher->Varobreite;
  }
  // This replacement also settles the rows: without a custom count, 75 gives 4.
  if (const auto h = vb::CDbl(m.Varohoehe); !h || *h == 0) m.Varohoehe = "75";
  m.benutzerdef_anzahl_zeilen = l.benutzerdef_zeilen;
  m.benutzerdef_anzahl_spalten = vb::Val(l.benutzerdef_spalten) == 0 ? "1" : l.benutzerdef_spalten;
  if (ist_A4_Format(l.format))
    if (const auto f = vb::CInt(vb::Val(l.spezial_oben_Faktor))) m.Faktor_oben_spezial = *f;
  return m;
}

}  // namespace layoutdatei
