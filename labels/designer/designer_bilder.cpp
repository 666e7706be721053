/*
 * Paints backgrounds, icons and placeholders with GDI calls instead of loading image files. Each
 * public function passes a size and a drawing lambda to forms::Picture::Drawn, and the lambda
 * fills the whole area first because later shapes leave parts of it uncovered. The lambdas share
 * the small helpers for filled areas, outlined labels and dashed lines, which create their own
 * pens and brushes per call.
 */
#include "designer/designer_bilder.h"

#include <algorithm>

#include "base/gdi.h"

namespace designer_bilder {

namespace {

// FillRect leaves out the right and bottom edges, so areas sharing a coordinate touch without
// overlapping.
void Flaeche(HDC dc, int l, int t, int r, int b, COLORREF farbe) {
  gdi::Brush pinsel(CreateSolidBrush(farbe));
  RECT rc{l, t, r, b};
  FillRect(dc, &rc, pinsel.get());
}

// A tan label area with a dark outline.
void Etikett(HDC dc, int l, int t, int r, int b) {
  gdi::Brush pinsel(CreateSolidBrush(Etikettenfarbe));
  // The selections below are declared after the brush and pen, so they end before those objects
  // are destroyed.
  gdi::Pen stift(CreatePen(PS_SOLID, 1, RGB(64, 48, 32)));
  gdi::Selection s1(dc, pinsel.get()), s2(dc, stift.get());
  RoundRect(dc, l, t, r, b, 12, 12);
}

void Abrisslinie(HDC dc, int l, int r, int y) {
  // A PS_DASH pen from CreatePen shows dashes only at width 1; a wider one draws solid.
  gdi::Pen stift(CreatePen(PS_DASH, 1, RGB(64, 48, 32)));
  gdi::Selection s(dc, stift.get());
  MoveToEx(dc, l, y, nullptr);
  LineTo(dc, r, y);
}

}  // namespace

forms::Picture Hintergrund(Format format) {
  struct Groesse {
    int w, h;
  };
  // Indexed by the enum's value, so the rows must stay in the order of Format.
  static constexpr Groesse groessen[] = {{776, 272}, {776, 474}, {1084, 414}, {362, 470}, {561, 791}};
  const Groesse g = groessen[static_cast<int>(format)];
  return forms::Picture::Drawn(g.w, g.h, [&](HDC dc) {
    Flaeche(dc, 0, 0, g.w, g.h, Papierfarbe);
    switch (format) {
      case Format::BG75:
      case Format::BG150:
      case Format::BG_10_5x14_8: {  // two labels side by side
        // The gap between the labels equals the margin: at width 776 they span 8 to 384 and 392 to
        // 768.
        const int rand = 8, mitte = g.w / 2;
        Etikett(dc, rand, rand, mitte - rand / 2, g.h - rand);
        Etikett(dc, mitte + rand / 2, rand, g.w - rand, g.h - rand);
        break;
      }
      case Format::BG_ELTRON:
        Etikett(dc, 8, 8, g.w - 8, g.h - 8);
        Abrisslinie(dc, 8, g.w - 8, g.h * 3 / 10);
        break;
      case Format::BG_Pellano:  // an A4-shaped card, two labels one above the other
        // The card comes first because its fill would cover the lines and labels. At height 791
        // the labels span 60 to 385 and 405 to 731.
        Etikett(dc, 4, 4, g.w - 4, g.h - 4);
        Abrisslinie(dc, 4, g.w - 4, 40);
        Abrisslinie(dc, 4, g.w - 4, g.h - 40);
        Etikett(dc, 40, 60, g.w - 40, g.h / 2 - 10);
        Etikett(dc, 40, g.h / 2 + 10, g.w - 40, g.h - 60);
        break;
    }
  });
}

forms::Picture Icon(Symbol symbol) {
  return forms::Picture::Drawn(20, 20, [&](HDC dc) {
    Flaeche(dc, 0, 0, 20, 20, RGB(236, 233, 216));
    gdi::Pen stift(CreatePen(PS_SOLID, 1, RGB(40, 40, 40)));
    gdi::Selection s(dc, stift.get());
    switch (symbol) {
      case Symbol::oeffnen:  // a folder
        Flaeche(dc, 2, 6, 18, 17, RGB(240, 200, 80));
        Flaeche(dc, 2, 4, 9, 6, RGB(240, 200, 80));
        break;
      case Symbol::speichern:  // a disk
        Flaeche(dc, 3, 3, 17, 17, RGB(60, 80, 160));
        Flaeche(dc, 6, 3, 14, 8, RGB(230, 230, 230));
        break;
      case Symbol::info:  // an i in a circle
        // Only a pen is selected here, so the inside is filled with the context's current brush.
        Ellipse(dc, 2, 2, 18, 18);
        Flaeche(dc, 9, 5, 11, 7, RGB(40, 40, 40));
        Flaeche(dc, 9, 8, 11, 15, RGB(40, 40, 40));
        break;
      case Symbol::farbe:  // three colour spots
        Flaeche(dc, 2, 2, 10, 10, RGB(220, 40, 40));
        Flaeche(dc, 10, 2, 18, 10, RGB(40, 160, 40));
        Flaeche(dc, 6, 10, 14, 18, RGB(40, 40, 220));
        break;
      case Symbol::erzeugen:  // a plus
        Flaeche(dc, 9, 3, 11, 17, RGB(40, 40, 40));
        Flaeche(dc, 3, 9, 17, 11, RGB(40, 40, 40));
        break;
      case Symbol::format:  // a label with a size arrow
        Rectangle(dc, 3, 5, 17, 15);
        MoveToEx(dc, 5, 10, nullptr);
        LineTo(dc, 15, 10);
        break;
    }
  });
}

forms::Picture Platzhalter(int breite, int hoehe) {
  // Zero and negative sizes become 2, so the picture always has an area to draw on.
  breite = std::max(breite, 2);
  hoehe = std::max(hoehe, 2);
  return forms::Picture::Drawn(breite, hoehe, [&](HDC dc) {
    Flaeche(dc, 0, 0, breite, hoehe, RGB(240, 240, 240));
    gdi::Pen stift(CreatePen(PS_SOLID, 1, RGB(128, 128, 128)));
    gdi::Selection s(dc, stift.get());
    // Without the null brush, Rectangle would paint over the grey fill.
    gdi::Selection b(dc, GetStockObject(NULL_BRUSH));
    Rectangle(dc, 0, 0, breite, hoehe);
    MoveToEx(dc, 0, hoehe - 1, nullptr);  // a mountain as the picture sign
    // At 90 x 60 the line runs from (0,59) through (30,30), (45,40) and (67,20) to (89,59).
    LineTo(dc, breite / 3, hoehe / 2);
    LineTo(dc, breite / 2, hoehe * 2 / 3);
    LineTo(dc, breite * 3 / 4, hoehe / 3);
    LineTo(dc, breite - 1, hoehe - 1);
  });
}

}  // namespace designer_bilder
