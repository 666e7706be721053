// The sheet a layout prints on: the label format, the label's size, rows and columns per sheet, the
// A4 card's shift of its second row and the layout's indents. Worked out from the layout in one
// place, for the preview (which shows it), the print plan and the print run (which place labels by
// it), so the three cannot disagree.
#pragma once

#include <string>

#include "layoutmodel/etikettenlayout.h"

namespace layoutdatei {

// The sheet as numbers, taken once from its texts.
struct Bogen {
  std::string format;
  double hoehe = 0, breite = 0;  // the label, millimetres
  int zeilen = 1;                // rows per sheet
  double spalten = 1;            // columns, as the stored number (0 counts as 1 where it is used)
  double faktor_oben = 0;        // the A4 card's shift of its second row
  double einzug_oben = 0, einzug_links = 0;
  bool quer = false;
  bool a4_karte = false;
  bool benutzerdefiniert = false;  // a custom format: its columns stand side by side
};

// The sheet as the preview keeps it after loading a layout: the texts it shows, as the layout or
// the format list give them.
struct Bogenmass {
  std::string Etikettenformat;
  std::string Varohoehe, Varobreite;  // label height and width (millimetres, as text)
  std::string benutzerdef_anzahl_zeilen, benutzerdef_anzahl_spalten;
  double Faktor_oben_spezial = 0;  // the A4 card's shift of its second row
  bool quer = false;

  int Zeilen() const;      // R
  double Spalten() const;  // C, read as a number
  bool A4_Karte() const;
  Bogen Zahlen(double einzug_oben = 0, double einzug_links = 0) const;
};

// Rows per sheet: the custom row count when it is above 0, else by the label height.
int Zeilen_pro_Bogen(const std::string& benutzerdef_anzahl_zeilen, double hoehe);

// The sheet of a layout. A format the program does not know keeps the size of the sheet before
// (none: no size); a height that is no number or 0 is 75 mm; no columns is one column. The A4
// card's shift is the stored number to the nearest whole (a value beyond 16 bits: none).
Bogenmass Bogenmass_aus(const etikettenlayout::Layout& l, const Bogenmass* vorher = nullptr);

}  // namespace layoutdatei
