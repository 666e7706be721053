/*
 * Turns an object's place on the label into a place on the sheet and draws the current record's
 * label there. Zeichnen reads the sheet's numbers and edges once and hands the painter a callback
 * into Position, which adds the row step, the feeds and Etikettenversatz. The painter's texts and
 * pictures come back through Druckflaeche to the printer. Einrichten has to run first, as the
 * positions count in the scale it sets.
 */
#include "print/etikettendruck.h"

#include <cmath>

#include "forms/globals.h"
#include "base/vb_convert.h"

namespace etikettendruck {

int Zeilen_pro_Bogen(const Etikettenvorschau& v) { return v.Bogen().Zeilen(); }

Vorschaurand Rand(const Etikettenvorschau& v) { return v.Vorschaurand(); }

std::optional<Punkt> Position(const Etikettenvorschau& v, double links, double oben, int rahmen, Objektart art,
                              bool pruefen, int zeile, int spalte) {
  return Position(v.Bogen().Zahlen(v.einzug_oben, v.einzug_links), v.Vorschaurand(), links, oben, rahmen, art, pruefen,
                  zeile, spalte);
}

std::optional<Punkt> Position(const layoutdatei::Bogen& b, const Vorschaurand& rand, double links, double oben,
                              int rahmen, Objektart art, bool pruefen, int zeile, int spalte) {
  if (pruefen) {
    if (links + b.einzug_links > rand.rechts) return std::nullopt;
    // The top feed stands on both sides and cancels out, unlike the left feed above: with an edge
    // at 70 and a feed of 5, Top 69 passes although it lands at 74.
    if (oben + b.einzug_oben > rand.unten + b.einzug_oben) return std::nullopt;
  }
  const double H = b.hoehe, F = b.faktor_oben;
  auto [dx, dy] = Etikettenversatz(b, zeile, spalte);
  // On the A4 card's second row, pictures sit a millimetre further right and framed objects are
  // placed from the card's frame line.
  if (b.a4_karte && zeile == 1) {
    // The H + 3 taken off here cancels the row step in the result: Top 60 with F = -110 ends at 60
    // + 27 - 110 = -23, plus the feed. The frame is tested first, so a framed picture is placed as
    // a framed object.
    if (rahmen == 1) dx = 146, dy = 27 + F - (H + 3);
    else if (art == Objektart::Bild) dx = 146;
  }
  return Punkt{links + dx + b.einzug_links, oben + dy + b.einzug_oben + zeile * (H + 3)};
}

Punkt Etikettenversatz(const layoutdatei::Bogen& b, int zeile, int spalte) {
  // Takes back the row step that Position adds, so Top 20 with a factor of -110 lands at 130.
  if (b.a4_karte && zeile == 1) return {145, -b.faktor_oben - (b.hoehe + 3)};
  if (b.benutzerdefiniert) return {b.breite * spalte, 0};
  return {0, 0};
}

void Nachrichtenpumpe::operator()() {
  const auto jetzt = std::chrono::steady_clock::now();
  if (letzte_ != std::chrono::steady_clock::time_point{} && jetzt - letzte_ < std::chrono::milliseconds(50)) return;
  forms::DoEvents();
  // Read again after DoEvents, so time spent in message handlers does not count towards the next
  // 50 ms.
  letzte_ = std::chrono::steady_clock::now();
}

Etikettendrucker::Etikettendrucker(Etikettenvorschau& vorschau, forms::PrinterObject& drucker)
    : v_(vorschau), p_(drucker), flaeche_(drucker) {
  // The callback holds this, so the object has to stay where it was built.
  flaeche_.nach_Text = [this] { nachrichten_(); };
}

void Etikettendrucker::Einrichten() {
  alter_massstab_ = p_.ScaleMode();
  p_.ScaleMode(forms::vbMillimeters);
  p_.Orientation(v_.Bogen().quer ? forms::vbPRORLandscape : forms::vbPRORPortrait);
  // Every text prints in the layout's font.
  p_.FontName(v_.Etikett().schriftart);
  // Must follow ScaleMode, as the 20 are millimetres: 287 becomes 307 units over the same paper.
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
  const layoutdatei::Bogen bogen = v_.Bogen().Zahlen(v_.einzug_oben, v_.einzug_links);
  const Vorschaurand rand = v_.Vorschaurand();
  etikettenmaler::Zeichnen(
      flaeche_, e, v_.Hintergrund(),
      [&](double links, double oben, int rahmen, Objektart art, bool pruefen) {
        return Position(bogen, rand, links, oben, rahmen, art, pruefen, zeile, spalte);
      },
      bilder_);
}

}  // namespace etikettendruck
