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

std::optional<Punkt> Position(const Etikettenvorschau& v, double links, double oben, int rahmen, Objektart art,
                              bool pruefen, int zeile, int spalte) {
  if (pruefen) {
    const double rechts = v.picSource.ScaleLeft() + v.picSource.ScaleWidth();
    const double unten = v.picSource.ScaleTop() + v.picSource.ScaleHeight();
    if (links + v.einzug_links > rechts) return std::nullopt;
    if (oben + v.einzug_oben > unten + v.einzug_oben) return std::nullopt;
  }
  const double H = vb::Val(v.Varohoehe), W = vb::Val(v.Varobreite), F = v.Faktor_oben_spezial;
  double dx = 0, dy = 0;
  if (enthaelt(v.Etikettenformat, "Pellano") && zeile == 1) {
    if (rahmen == 1) {
      dx = 146, dy = 27 + F - (H + 3);
    } else {
      dx = art == Objektart::Bild ? 146 : 145;
      dy = -F - (H + 3);
    }
  } else if (enthaelt(v.Etikettenformat, "Benutzerdefiniert")) {
    dx = W * spalte;
  }
  return Punkt{links + dx + v.einzug_links, oben + dy + v.einzug_oben + zeile * (H + 3)};
}

void Nachrichtenpumpe::operator()() {
  const auto jetzt = std::chrono::steady_clock::now();
  if (letzte_ != std::chrono::steady_clock::time_point{} && jetzt - letzte_ < std::chrono::milliseconds(50)) return;
  forms::DoEvents();
  letzte_ = std::chrono::steady_clock::now();
}

void Etikettendrucker::Einrichten() {
  alter_massstab_ = p_.ScaleMode();
  p_.ScaleMode(forms::vbMillimeters);
  p_.Orientation(v_.Ausrichtung == "quer" ? forms::vbPRORLandscape : forms::vbPRORPortrait);
  if (auto* feld = v_.txtFields.at(1)) p_.FontName(feld->FontName());
  p_.ScaleHeight(p_.ScaleHeight() + 20);
}

void Etikettendrucker::Schliessen() { p_.ScaleMode(alter_massstab_); }

void Etikettendrucker::Text(const forms::Control& c, const std::string& caption, int zeile, int spalte) {
  if (caption.empty()) return;
  auto pos = Position(v_, c.Left(), c.Top(), c.props().border_style, Objektart::Text, true, zeile, spalte);
  if (!pos) return;
  p_.CurrentX(pos->x);
  p_.CurrentY(pos->y);
  // Measured in the font the previous text left; a text that would run past the page is left out.
  if (auto h = p_.TextHeight(caption); h && p_.CurrentY() + *h > p_.ScaleHeight()) return;
  const forms::Font& f = c.GetFont();
  p_.FontBold(f.Bold);
  p_.FontItalic(f.Italic);
  p_.FontUnderline(f.Underline);
  p_.FontSize(f.Size);
  p_.ForeColor(c.ForeColor());
  p_.Print(caption);
  nachrichten_();
}

void Etikettendrucker::Barcode(forms::PictureBox& box, int zeile, int spalte) {
  v_.cmdCreate_Click();
  // The drawn bars are laid back one unit larger each way, so the box's edge does not cut the last
  // bar. The unit is a twip: the box draws in pixels, and a picture stretched by one pixel doubles
  // a column somewhere inside the bars, which widens that bar and changes what the code reads as.
  forms::Picture bild = box.Image();
  box.Picture(forms::Picture{});
  box.Cls();
  const int modus = box.ScaleMode();
  box.ScaleMode(forms::vbTwips);
  box.PaintPicture(bild, 0, 0, 100 * box.ScaleWidth() / 100 + 1, 100 * box.ScaleHeight() / 100 + 1);
  box.ScaleMode(modus);
  auto pos = Position(v_, box.Left(), box.Top(), box.props().border_style, Objektart::Barcode, true, zeile, spalte);
  if (pos) p_.PaintPicture(box.Image(), pos->x, pos->y);
}

void Etikettendrucker::Zeichnen(int zeile, int spalte) {
  auto& hg = v_.Hintergrundbild_Grafik;
  if (auto pos = Position(v_, hg.Left(), hg.Top(), hg.props().border_style, Objektart::Hintergrund, false, zeile, spalte);
      pos && hg.Picture())
    p_.PaintPicture(hg.Picture(), pos->x, pos->y);

  for (int i = 1; i <= v_.anzahl_Bilder; ++i) {
    auto* b = v_.Img_eigene.at(i);
    if (!b) continue;
    auto pos = Position(v_, b->Left(), b->Top(), b->props().border_style, Objektart::Bild, true, zeile, spalte);
    if (pos && b->Picture()) p_.PaintPicture(b->Picture(), pos->x, pos->y);
  }
  for (int i = 1; i <= v_.anzahl_Bilder_Datenpfad; ++i) {
    v_.akt_Bild_Nr = i;
    v_.BildFeld_create();
    auto* b = v_.Img_eigene_Datenpfad_teilfeld_show.at(i);
    if (!b) continue;
    auto pos = Position(v_, b->Left(), b->Top(), b->props().border_style, Objektart::Bild, true, zeile, spalte);
    if (pos && b->Picture()) p_.PaintPicture(b->Picture(), pos->x, pos->y, b->Width(), b->Height());
  }
  v_.akt_BarCodeLabel_Nr = 0;
  for (int i = 1; i <= v_.Anzahl_BarCodes(); ++i) {
    v_.akt_BarCode_Nr = i;
    v_.akt_PICBAR_Hoehe = v_.BarCode_Werte[i].Hoehe;
    v_.akt_PICBAR_Breite = v_.BarCode_Werte[i].Breite;
    if (auto* box = v_.picBarCode.at(i)) Barcode(*box, zeile, spalte);
  }
  v_.akt_BarCode_Nr = 0;
  for (int i = 1; i <= v_.anzahl_BarCodeLabels; ++i) {
    v_.akt_BarCodeLabel_Nr = i;
    v_.akt_PICBAR_Hoehe = v_.BarCodeLabel_Werte[i].Hoehe;
    v_.akt_PICBAR_Breite = v_.BarCodeLabel_Werte[i].Breite;
    if (auto* box = v_.lbl_picBarCode.at(i)) Barcode(*box, zeile, spalte);
  }
  for (int i = 1; i <= v_.anzahl_Datenfelder; ++i)
    if (auto* t = v_.txtFields.at(i)) Text(*t, t->Caption(), zeile, spalte);
  for (int i = 1; i <= v_.anzahl_Labels; ++i)
    if (auto* t = v_.Lbl_txtfields.at(i)) Text(*t, t->Caption(), zeile, spalte);
  for (int i = 1; i <= v_.anzahl_Kombifelder; ++i) {
    v_.akt_Kombifeld_Nr = i;
    v_.KombiFeld_create();
    if (auto* t = v_.Kombi_txtFields.at(i)) Text(*t, t->Caption(), zeile, spalte);
  }
}

}  // namespace etikettendruck
