// The print run as a plan: for a run's range and start row and the queue, every label in the
// order the run draws it (record, first or second card, layout, sheet, print job, row, column and
// place on the page), worked out without a window or a printer. The drawing step (druckablauf)
// walks the list. The rules are the run's own: rows from the start row on every sheet, columns of
// the custom formats, the A4 card's second row beside the first, a second card for a record with
// more medication rows than its layout holds (without a page of its own in the count of sheets),
// and the print job ended after every 8 sheets.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "layoutfile/bogen.h"

namespace etikettendruck {

// A layout's sheet, as the sheet function works it out (the preview holds it after loading the
// layout).
using layoutdatei::Bogen;
using layoutdatei::Bogenmass;

// The place of a label's top-left corner on the page (millimetres across, the printer's units
// down), before the layout's indents: where an unmarked text at the label's origin lands. Pictures
// and marked objects of the A4 card's second row lie by the painter's own offsets.
struct Etikettenort {
  double x = 0, y = 0;
};
Etikettenort Ort(const Bogenmass& m, int zeile, int spalte);

// The run's questions about layouts, answered without loading one: the layout in use is named by
// its path ("" for the one loaded from the settings).
class Layoutfolge {
 public:
  virtual ~Layoutfolge();
  virtual Bogenmass Mass(const std::string& layout) = 0;
  // The layout in use after the cursor reached the record (counted from 0); nothing: it stays.
  virtual std::optional<std::string> Benutzerlayout(long datensatz, const std::string& layout) = 0;
  // Whether the record has more medication rows than the layout holds.
  virtual bool Medikation_zu_hoch(long datensatz, const std::string& layout) = 0;
  struct Ersatz {
    bool zweite_karte = false;
    std::optional<std::string> layout;  // the layout in use afterwards; nothing: it stays
  };
  // The substitute layout for the record's second card; without one, the layout to go on with.
  virtual Ersatz Ersatzlayout(long datensatz, const std::string& layout) = 0;
  // Back to the layout the user chose; nothing: it stays.
  virtual std::optional<std::string> Standardlayout(const std::string& layout) = 0;
};

struct Planvorgaben {
  double Druck_DS_VON = 0;           // first row, counted from 1 (a fraction is rounded)
  std::int32_t Druck_DS_BIS = 0;     // one past the last row, at most the queue's rows + 1
  std::int16_t DRUCK_Zeile_Beginn = 0;
  long datensaetze = 0;              // rows of the queue
  bool Orvessa = false;              // the edition prints second cards
  bool Zweitkarte_aktiv = false;     // left from a run that ended inside a second card
  std::string layout;                // the layout in use when the run starts
};

struct Planetikett {
  long datensatz = 0;  // the record under the cursor, counted from 0
  bool zweite_karte = false;
  std::string layout;
  long bogen = 0;    // page of the run, counted from 0 over all jobs
  long auftrag = 0;  // print job, counted from 0
  int zeile = 0, spalte = 0;
  Etikettenort ort;
  long gedruckt = 0;  // the progress number (a second card shows its record's)
  long index = 0;     // the run's record index while it is drawn
  // What the window does after the label, in this order.
  bool standardlayout_danach = false;  // the second card is done: back to the standard layout
  bool medikation_danach = false;      // the medication check of the record
  bool ersatzlayout_danach = false;    // the substitute layout for its second card
  bool zweite_karte_folgt = false;     // the substitute was found: its second card comes next
  bool weiter = false;                 // the cursor moves on and the next record's layout is loaded
  bool operator==(const Planetikett&) const = default;
};

// A page or job ends before the label numbered `vor` (the end of the list: after the last one).
struct Seitenende {
  std::size_t vor = 0;
  bool auftrag = false;  // the 8th sheet: the job ends, the run pauses
  long index = 0;        // the record index at that point (what a restarted batch resumes from)
  bool operator==(const Seitenende&) const = default;
};

struct Druckplan {
  std::vector<Planetikett> etiketten;
  std::vector<Seitenende> seitenenden;
  long n = 0;           // the range's size, as the progress shows it
  long index_ende = 0;  // the record index when the run ends after its last label
};

Druckplan Druckplan_erstellen(const Planvorgaben& v, Layoutfolge& layouts);

}  // namespace etikettendruck
