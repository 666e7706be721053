// Labels on the printer: how many labels a sheet holds, where the label at a row and column lies,
// and the bound label drawn onto the printer's page. The run reads the sheet as numbers (the
// preview's Bogen) and nothing of the preview's windows. The printer's scale for a label
// is millimetres across and Hp / (Hp + 20) millimetres down (Hp: printable height), the origin the
// printable area's top left corner.
#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "forms/printer.h"
#include "layoutfile/bogen.h"
#include "render/etikettenmaler.h"
#include "render/etikettenvorschau.h"

namespace etikettendruck {

// Rows per sheet: the custom row count when it is above 0, else by the label height.
using layoutdatei::Zeilen_pro_Bogen;
int Zeilen_pro_Bogen(const Etikettenvorschau& v);

using etikettenmaler::Objektart;
using etikettenmaler::Punkt;

// How far the label at (zeile, spalte) lies from the first one, apart from its row (the rows go
// down by the label height and 3 mm each): the A4 card's second row lies beside the first, 145 mm
// across and lifted by its factor; the custom formats set their columns side by side.
Punkt Etikettenversatz(const layoutdatei::Bogen& b, int zeile, int spalte);

// The edges objects are checked against: the preview's right and bottom edge in millimetres, as
// the preview gives them.
using Vorschaurand = Etikettenvorschau::Rand;
Vorschaurand Rand(const Etikettenvorschau& v);

// The printer position of an object at Left/Top of the label, on the label at (zeile, spalte) of
// the sheet; nothing when the object lies beyond the right or bottom edge (pruefen: the
// background is never tested).
std::optional<Punkt> Position(const layoutdatei::Bogen& b, const Vorschaurand& rand, double links, double oben,
                              int rahmen, Objektart art, bool pruefen, int zeile, int spalte);
// The same with the sheet and edges of the layout the preview holds.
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

// The printer as a surface for the label painter: millimetres across and the run's scale down.
// A text is measured in the font the previous text left, and left out when it would run past
// the page.
class Druckflaeche : public etikettenmaler::Flaeche {
 public:
  explicit Druckflaeche(forms::PrinterObject& drucker) : p_(drucker) {}
  void Text(const Punkt& p, const std::string& text, const etikettenmaler::Schrift& schrift) override;
  void Bild(const forms::Picture& bild, const Punkt& p, std::optional<double> breite,
            std::optional<double> hoehe) override;
  // Texts after this are counted for the run's messages.
  std::function<void()> nach_Text;

 private:
  forms::PrinterObject& p_;
};

// The three steps of printing one label, in this order.
class Etikettendrucker {
 public:
  Etikettendrucker(Etikettenvorschau& vorschau, forms::PrinterObject& drucker);
  // The run's messages, let run between the steps of a label.
  Nachrichtenpumpe& Nachrichten() { return nachrichten_; }
  void Einrichten();
  // The current record's label, bound from the preview's layout, drawn onto the page at (zeile,
  // spalte) by the label painter.
  void Zeichnen(int zeile, int spalte);
  void Schliessen();

 private:
  Etikettenvorschau& v_;
  forms::PrinterObject& p_;
  int alter_massstab_ = 1;
  Nachrichtenpumpe nachrichten_;
  Druckflaeche flaeche_;
  etikettenmaler::Bilder bilder_;
};

}  // namespace etikettendruck
