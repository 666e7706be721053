// Labels on the printer: how many labels a sheet holds, where the label at a row and column lies,
// and the copy of the preview's objects onto the printer's page. The printer's scale for a label
// is millimetres across and Hp / (Hp + 20) millimetres down (Hp: printable height), the origin the
// printable area's top left corner.
#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "forms/printer.h"
#include "render/etikettenvorschau.h"

namespace etikettendruck {

// Rows per sheet: the custom row count when it is above 0, else by the label height.
int Zeilen_pro_Bogen(const std::string& benutzerdef_anzahl_zeilen, double hoehe);
int Zeilen_pro_Bogen(const Etikettenvorschau& v);

// What an object is for the offsets of the blister-card format.
enum class Objektart { Hintergrund, Bild, Barcode, Text };

struct Punkt {
  double x = 0, y = 0;
};

// The printer position of an object at Left/Top of the preview, on the label at (zeile, spalte);
// nothing when the object lies beyond the preview's right or bottom edge (pruefen: the
// background is never tested).
std::optional<Punkt> Position(const Etikettenvorschau& v, double links, double oben, int rahmen, Objektart art,
                              bool pruefen, int zeile, int spalte);

// Pending window messages during a run: let run at most every 50 ms, so the cancel button and
// repainting keep working without the message loop's cost after every text.
class Nachrichtenpumpe {
 public:
  void operator()();

 private:
  std::chrono::steady_clock::time_point letzte_{};
};

// The three steps of printing one label, in this order.
class Etikettendrucker {
 public:
  Etikettendrucker(Etikettenvorschau& vorschau, forms::PrinterObject& drucker) : v_(vorschau), p_(drucker) {}
  // The run's messages, let run between the steps of a label.
  Nachrichtenpumpe& Nachrichten() { return nachrichten_; }
  void Einrichten();
  // Renders the record's combination fields, pictures and barcodes into the preview and copies
  // every object onto the page.
  void Zeichnen(int zeile, int spalte);
  void Schliessen();

 private:
  void Text(const forms::Control& c, const std::string& caption, int zeile, int spalte);
  void Barcode(forms::PictureBox& box, int zeile, int spalte);

  Etikettenvorschau& v_;
  forms::PrinterObject& p_;
  int alter_massstab_ = 1;
  Nachrichtenpumpe nachrichten_;
};

}  // namespace etikettendruck
