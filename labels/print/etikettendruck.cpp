#include "print/etikettendruck.h"

#include <cmath>

#include "forms/globals.h"
#include "forms/vb_convert.h"

namespace etikettendruck {

namespace {

bool enthaelt(const std::string& text, const char* wort) { return text.find(wort) != std::string::npos; }

}  // namespace

int Zeilen_pro_Bogen(const std::string& benutzerdef_anzahl_zeilen, double hoehe) {
  const double z = vb::Val(benutzerdef_anzahl_zeilen);
  if (z > 0) {
    // A fraction counts as its whole rows; a count beyond any sheet is limited so the loops stay
    // in range.
    const double r = vb::RoundHalfEven(z - 1) + 1;
    return r > 32767 ? 32767 : static_cast<int>(r);
  }
  if (hoehe == 75) return 4;
  if (hoehe == 150 || hoehe == 116 || hoehe == 210) return 2;
  return 1;
}

int Zeilen_pro_Bogen(const Etikettenvorschau& v) {
  return Zeilen_pro_Bogen(v.benutzerdef_anzahl_zeilen, vb::Val(v.Varohoehe));
}

Vorschaurand Rand(const Etikettenvorschau& v) {
  return {v.picSource.ScaleLeft() + v.picSource.ScaleWidth(), v.picSource.ScaleTop() + v.picSource.ScaleHeight()};
}

std::optional<Punkt> Position(const Etikettenvorschau& v, double links, double oben, int rahmen, Objektart art,
                              bool pruefen, int zeile, int spalte) {
  return Position(v, Rand(v), links, oben, rahmen, art, pruefen, zeile, spalte);
}

std::optional<Punkt> Position(const Etikettenvorschau& v, const Vorschaurand& rand, double links, double oben,
                              int rahmen, Objektart art, bool pruefen, int zeile, int spalte) {
  if (pruefen) {
    if (links + v.einzug_links > rand.rechts) return std::nullopt;
    if (oben + v.einzug_oben > rand.unten + v.einzug_oben) return std::nullopt;
  }
  const double H = vb::Val(v.Varohoehe), W = vb::Val(v.Varobreite), F = v.Faktor_oben_spezial;
  auto [dx, dy] = Etikettenversatz(v.Etikettenformat, H, W, F, zeile, spalte);
  // On the A4 card's second row, pictures sit a millimetre further right and framed objects are
  // placed from the card's frame line.
  if (enthaelt(v.Etikettenformat, "Pellano") && zeile == 1) {
    if (rahmen == 1) dx = 146, dy = 27 + F - (H + 3);
    else if (art == Objektart::Bild) dx = 146;
  }
  return Punkt{links + dx + v.einzug_links, oben + dy + v.einzug_oben + zeile * (H + 3)};
}

Punkt Etikettenversatz(const std::string& format, double hoehe, double breite, double faktor_oben, int zeile,
                       int spalte) {
  if (enthaelt(format, "Pellano") && zeile == 1) return {145, -faktor_oben - (hoehe + 3)};
  if (enthaelt(format, "Benutzerdefiniert")) return {breite * spalte, 0};
  return {0, 0};
}

void Nachrichtenpumpe::operator()() {
  const auto jetzt = std::chrono::steady_clock::now();
  if (letzte_ != std::chrono::steady_clock::time_point{} && jetzt - letzte_ < std::chrono::milliseconds(50)) return;
  forms::DoEvents();
  letzte_ = std::chrono::steady_clock::now();
}

Etikettendrucker::Etikettendrucker(Etikettenvorschau& vorschau, forms::PrinterObject& drucker)
    : v_(vorschau), p_(drucker), flaeche_(drucker) {
  flaeche_.nach_Text = [this] { nachrichten_(); };
}

void Etikettendrucker::Einrichten() {
  alter_massstab_ = p_.ScaleMode();
  p_.ScaleMode(forms::vbMillimeters);
  p_.Orientation(v_.Ausrichtung == "quer" ? forms::vbPRORLandscape : forms::vbPRORPortrait);
  // Every text prints in the layout's font.
  p_.FontName(v_.Etikett().schriftart);
  p_.ScaleHeight(p_.ScaleHeight() + 20);
}

void Etikettendrucker::Schliessen() { p_.ScaleMode(alter_massstab_); }

void Druckflaeche::Text(const Punkt& pos, const std::string& text, const etikettenmaler::Schrift& s) {
  p_.CurrentX(pos.x);
  p_.CurrentY(pos.y);
  // Measured in the font the previous text left; a text that would run past the page is left out.
  if (auto h = p_.TextHeight(text); h && p_.CurrentY() + *h > p_.ScaleHeight()) return;
  p_.FontBold(s.fett);
  p_.FontItalic(s.kursiv);
  p_.FontUnderline(s.unterstrichen);
  p_.FontSize(s.groesse);
  p_.ForeColor(s.farbe);
  p_.Print(text);
  if (nach_Text) nach_Text();
}

void Druckflaeche::Bild(const forms::Picture& bild, const Punkt& pos, std::optional<double> breite,
                        std::optional<double> hoehe) {
  p_.PaintPicture(bild, pos.x, pos.y, breite, hoehe);
}

void Etikettendrucker::Zeichnen(int zeile, int spalte) {
  const etikettenbindung::Etikett& e = v_.Etikett();
  const Vorschaurand rand = Rand(v_);
  etikettenmaler::Zeichnen(
      flaeche_, e, v_.Hintergrund(),
      [&](double links, double oben, int rahmen, Objektart art, bool pruefen) {
        return Position(v_, rand, links, oben, rahmen, art, pruefen, zeile, spalte);
      },
      bilder_);
}

}  // namespace etikettendruck
