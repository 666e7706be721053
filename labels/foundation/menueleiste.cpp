/*
 * Draws the menu bar's background with its icons and puts the click areas over them. platzieren
 * and Grafik both read the table Plaetze, which is what keeps an icon and its area together.
 * Grafik turns twips into pixels, paints the band row by row and then calls Symbol for each place;
 * Symbol draws with plain GDI calls, using Stift for pen and brush. A new tool needs an entry in
 * the table, a tooltip and a case in Symbol.
 */
#include "foundation/menueleiste.h"

#include <windows.h>

#include <cmath>

#include "base/gdi.h"
#include "forms/units.h"

namespace menueleiste {

namespace {

std::string_view Tooltip(Werkzeug w) {
  switch (w) {
    case Werkzeug::ende: return "Programm beenden [ALT]+[F4]";
    case Werkzeug::Command1: return "Programm Einstellungen ändern";
    case Werkzeug::cmd_refresh: return "Daten aktualisieren (F5)";
    case Werkzeug::cmd_layout_oeffnen:
      return "linke Maustaste: anderes Layout öffnen / rechte Maustaste: aktuelles Layout neu laden";
    case Werkzeug::cmdInfo: return "Informationen des aktuellen Layouts und zum Programm aufrufen";
    case Werkzeug::cmd_entwurf: return "Etiketten Layouts bearbeiten";
    case Werkzeug::cmd_alle_drucken: return "Drucken [STRG+P]";
    case Werkzeug::cmd_suche_oeffnen: return "Suche starten [STRG+F]";
    case Werkzeug::Image_Orvessa: return "Firefox Browser starten und Orvessa aufrufen...";
    case Werkzeug::Image1:
      return "Fernwartung einschalten: ein Mitarbeiter hilft Ihnen direkt an diesem Rechner";
  }
  return {};
}

const Platz& Platz_von(Werkzeug w) {
  for (const Platz& p : Plaetze)
    if (p.werkzeug == w) return p;
  // Reached only by a value without an entry in the table; the reference returned is valid even
  // then.
  return Plaetze.front();
}

// GDI objects selected for the time of one icon and deleted with it; the selections are undone
// before the objects go (members go in reverse order).
class Stift {
 public:
  // The selections come last among the members because they need the finished pen and brush.
  // Without filling, the null brush makes closed shapes mere outlines that leave the band visible
  // inside.
  Stift(HDC dc, COLORREF farbe, int breite, bool fuellen)
      : pen_(CreatePen(PS_SOLID, breite, farbe)),
        brush_(fuellen ? CreateSolidBrush(farbe) : nullptr),
        mit_pen_(dc, pen_.get()),
        mit_brush_(dc, fuellen ? static_cast<HGDIOBJ>(brush_.get()) : GetStockObject(NULL_BRUSH)) {}

 private:
  gdi::Pen pen_;
  gdi::Brush brush_;  // none without filling: the stock null brush is nobody's to delete
  gdi::Selection mit_pen_, mit_brush_;
};

constexpr COLORREF kHell = RGB(240, 232, 220);
constexpr COLORREF kAkzent = RGB(255, 196, 72);

void Linie(HDC dc, int x1, int y1, int x2, int y2) {
  MoveToEx(dc, x1, y1, nullptr);
  LineTo(dc, x2, y2);
}

void Buchstabe(HDC dc, const RECT& r, const char* text, int hoehe, COLORREF farbe) {
  // A negative height asks for the height of the characters themselves, not of the cell with its
  // internal leading. The font is declared before its selection, so it is deselected before it is
  // deleted.
  const gdi::Font f(CreateFontA(-hoehe, 0, 0, 0, FW_BOLD, FALSE, FALSE, FALSE, ANSI_CHARSET, OUT_DEFAULT_PRECIS,
                                CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY, DEFAULT_PITCH, "Arial"));
  const gdi::Selection mit(dc, f.get());
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, farbe);
  RECT t = r;
  DrawTextA(dc, text, -1, &t, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
}

// Each icon fills a square of side s at (x, y).
void Symbol(HDC dc, Werkzeug w, int x, int y, int s) {
  // The numbers in the cases below suit a side of about 31 pixels, which Grafik passes at 15 twips
  // per pixel; s / 2 is then 15.
  const int cx = x + s / 2, cy = y + s / 2;
  // The braces round each case end its Stift there and keep the switch from jumping over an
  // initialisation.
  switch (w) {
    case Werkzeug::ende: {  // the power switch
      Stift st(dc, kHell, 3, false);
      const int r = s / 2 - 3;
      // Arcs run counter-clockwise: from the gap's left end round the bottom to its right end.
      Arc(dc, cx - r, cy - r + 2, cx + r, cy + r + 2, cx - r / 2, cy - r, cx + r / 2, cy - r);
      Linie(dc, cx, cy - r - 1, cx, cy + 1);
      break;
    }
    case Werkzeug::Command1: {  // a cog wheel
      Stift st(dc, kHell, 3, false);
      const int r = s / 2 - 6;
      // Eight teeth, 45 degrees apart, each 5 pixels long outside the wheel. With s = 31, r is 9,
      // so the tooth for i = 1 runs from (cx + 6, cy + 6) to (cx + 10, cy + 10).
      for (int i = 0; i < 8; ++i) {
        const double a = i * 3.14159265 / 4;
        Linie(dc, cx + static_cast<int>(std::lround(r * std::cos(a))), cy + static_cast<int>(std::lround(r * std::sin(a))),
              cx + static_cast<int>(std::lround((r + 5) * std::cos(a))),
              cy + static_cast<int>(std::lround((r + 5) * std::sin(a))));
      }
      Ellipse(dc, cx - r, cy - r, cx + r, cy + r);
      Ellipse(dc, cx - 3, cy - 3, cx + 3, cy + 3);
      break;
    }
    case Werkzeug::cmd_refresh: {  // a circular arrow
      Stift st(dc, kHell, 3, false);
      const int r = s / 2 - 4;
      // Counter-clockwise from the top over the left and the bottom to the right, which leaves the
      // upper right quarter open. The filled triangle sits on the right end and points up into the
      // gap.
      Arc(dc, cx - r, cy - r, cx + r, cy + r, cx, cy - r, cx + r, cy);
      Stift spitze(dc, kHell, 1, true);
      const POINT p[3] = {{cx + r - 6, cy + 1}, {cx + r + 6, cy + 1}, {cx + r, cy - 7}};
      Polygon(dc, p, 3);
      break;
    }
    case Werkzeug::cmd_layout_oeffnen: {  // a folder
      Stift st(dc, kAkzent, 1, true);
      // The first three points form the tab at the upper left; the rest is the body.
      const POINT p[6] = {{x + 2, y + 8},      {x + 12, y + 8},     {x + 15, y + 11},
                          {x + s - 2, y + 11}, {x + s - 2, y + s - 5}, {x + 2, y + s - 5}};
      Polygon(dc, p, 6);
      break;
    }
    case Werkzeug::cmdInfo: {  // "i" in a circle
      Stift st(dc, kHell, 2, false);
      Ellipse(dc, x + 3, y + 3, x + s - 3, y + s - 3);
      const RECT r{x, y, x + s, y + s};
      Buchstabe(dc, r, "i", s - 12, kHell);
      break;
    }
    case Werkzeug::cmd_entwurf: {  // a pencil on a label
      {
        Stift st(dc, kHell, 1, false);
        Rectangle(dc, x + 3, y + 6, x + s - 3, y + s - 6);
      }
      Stift st(dc, kAkzent, 1, true);
      const POINT p[4] = {{x + 10, y + s - 8}, {x + s - 6, y + 6}, {x + s - 2, y + 10}, {x + 14, y + s - 4}};
      Polygon(dc, p, 4);
      break;
    }
    case Werkzeug::cmd_alle_drucken: {  // a printer with its sheet
      Stift st(dc, kHell, 2, false);
      Rectangle(dc, x + 9, y + 3, x + s - 9, y + 12);
      Rectangle(dc, x + 3, y + 12, x + s - 3, y + s - 10);
      // Drawn last and filled, so the sheet covers the middle of the printer's lower edge.
      Stift blatt(dc, kHell, 1, true);
      Rectangle(dc, x + 9, y + s - 14, x + s - 9, y + s - 3);
      break;
    }
    case Werkzeug::cmd_suche_oeffnen: {  // a magnifying glass
      Stift st(dc, kHell, 3, false);
      // With s = 31, r is 10: the lens spans 3 to 23, and the handle starts at 21 to meet its rim
      // before running to 27.
      const int r = s / 3;
      Ellipse(dc, x + 3, y + 3, x + 3 + 2 * r, y + 3 + 2 * r);
      Stift griff(dc, kAkzent, 5, false);
      Linie(dc, x + 3 + 2 * r - 2, y + 3 + 2 * r - 2, x + s - 4, y + s - 4);
      break;
    }
    case Werkzeug::Image_Orvessa: {  // a globe
      Stift st(dc, kHell, 2, false);
      const int r = s / 2 - 3;
      Ellipse(dc, cx - r, cy - r, cx + r, cy + r);
      // Half as wide as the globe and equally high, so it reads as a pair of meridians.
      Ellipse(dc, cx - r / 2, cy - r, cx + r / 2, cy + r);
      Linie(dc, cx - r, cy, cx + r, cy);
      Linie(dc, cx, cy - r, cx, cy + r);
      break;
    }
    case Werkzeug::Image1: {  // a screen with a helping hand's question mark
      Stift st(dc, kHell, 2, false);
      Rectangle(dc, x + 3, y + 4, x + s - 3, y + s - 9);
      Linie(dc, cx, y + s - 9, cx, y + s - 4);
      Linie(dc, cx - 6, y + s - 3, cx + 7, y + s - 3);
      const RECT r{x + 3, y + 4, x + s - 3, y + s - 9};
      Buchstabe(dc, r, "?", s / 2, kAkzent);
      break;
    }
  }
}

// At 15 twips per pixel, 495 twips become 33 pixels.
int Pixel(double twips) { return static_cast<int>(std::lround(twips / forms::TwipsPerPixel())); }

}  // namespace

void platzieren(forms::Image& bereich, Werkzeug werkzeug) {
  const Platz& p = Platz_von(werkzeug);
  bereich.Move(p.links, Oben, p.breite, Hoehe);
  bereich.ToolTipText(std::string(Tooltip(werkzeug)));
}

forms::Picture Grafik(int breite, int hoehe, bool symbole) {
  const int w = Pixel(breite), h = Pixel(hoehe);
  return forms::Picture::Drawn(w, h, [w, h, symbole](HDC dc) {
    // The band darkens towards its lower edge, from the window's own colour.
    for (int y = 0; y < h; ++y) {
      RECT r{0, y, w, y + 1};
      // h - y falls from h to 1, so with h = 72 the red part goes from 98 + 24 = 122 down to 98.
      // Red stays within its byte up to h = 473.
      const gdi::Brush b(CreateSolidBrush(RGB(0x62 + (h - y) / 3, 0x18 + (h - y) / 6, 0x09 + (h - y) / 8)));
      FillRect(dc, &r, b.get());
    }
    if (!symbole) return;
    for (const Platz& p : Plaetze) {
      // Two pixels less than the area, so that one stays free above and below.
      const int s = Pixel(Hoehe) - 2;
      // Centres the icon on its area. At 15 twips per pixel the print area starts at 256 and is 41
      // wide, so x is 256 + (41 - 31) / 2 = 261. The narrow area at 8 is only 25 wide; the offset
      // is then -3 and the icon reaches over both sides equally.
      const int x = Pixel(p.links) + (Pixel(p.breite) - s) / 2;
      Symbol(dc, p.werkzeug, x, Pixel(Oben) + 1, s);
    }
  });
}

}  // namespace menueleiste
