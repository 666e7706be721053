// Per-record layouts, the substitute layout for a second card and the medication check: what the
// main window switches to, worked out from the files and the record's values, so that the window
// and the print run's plan decide alike. The substitute layout's path is the layout file module's
// (layoutdatei::Ersatzlayout_Pfad).
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>

#include "print/druckplan.h"

namespace etikettendruck {

// True when the file exists under exactly this name, case included, as the directory lists it.
bool Datei_genau_vorhanden(const std::string& ordner, const std::string& name);
bool Datei_vorhanden(const std::string& pfad);

// The medication check: the rows "a" to "t" + "Medikation" of the current record, read through
// `spalte` (nothing: the record set has no such column, which ends the check). Gives the highest
// filled row above the maximum, or nothing. A maximum that is not above 0 checks nothing.
std::optional<int> Medikation_ueber_Maximum(const std::string& maximum,
                                            const std::function<std::optional<std::string>(const std::string&)>& spalte);
// The warning the main window shows for that row.
std::string Medikation_Warnung(int zeile, const std::string& maximum);

// A switch of the layout in use: its file and the tooltip of the status bar's layout name.
struct Layoutwechsel {
  std::string pfad, hinweis;
};

// Back to the standard layout: nothing when either path is empty or both are the same.
std::optional<Layoutwechsel> Standardlayout_wahl(const std::string& layout, const std::string& standard);

// The record's own layout, a bare file name in "layouts" below the program folder, when the file
// is there under exactly that name; else the standard layout. tooltip: of the per-record label.
struct Benutzerlayout_Ergebnis {
  std::optional<Layoutwechsel> wechsel;
  std::string tooltip;
};
Benutzerlayout_Ergebnis Benutzerlayout_wahl(const std::string& name, const std::string& programmordner,
                                            const std::string& layout, const std::string& standard);

// The substitute layout of the layout in use, for a second card. Without its file: the message
// the window shows, the per-record label's tooltip, and the standard layout.
struct Ersatzlayout_Ergebnis {
  bool zweite_karte = false;
  std::optional<Layoutwechsel> wechsel;
  std::string meldung;
  std::string tooltip;
};
Ersatzlayout_Ergebnis Ersatzlayout_wahl(const std::string& layout, const std::string& standard);

// The main window's choices during a run, as the plan asks for them: from the layout files and the
// queue's rows, without loading a layout into the preview.
class Layoutwahl : public Layoutfolge {
 public:
  struct Daten {
    std::string programmordner;
    std::string standard;  // the layout the user chose
    // The layout in use when the run starts, as the preview holds it.
    std::string layout;
    Bogenmass mass;
    std::string maximum;  // of medication rows
    // A record's per-record layout name ("" none) and a column of it (nothing: no such column).
    std::function<std::string(long datensatz)> layoutname;
    std::function<std::optional<std::string>(long datensatz, const std::string& spalte)> spalte;
  };
  explicit Layoutwahl(Daten d) : d_(std::move(d)) {}
  ~Layoutwahl() override;

  Bogenmass Mass(const std::string& layout) override;
  std::optional<std::string> Benutzerlayout(long datensatz, const std::string& layout) override;
  bool Medikation_zu_hoch(long datensatz, const std::string& layout) override;
  Ersatz Ersatzlayout(long datensatz, const std::string& layout) override;
  std::optional<std::string> Standardlayout(const std::string& layout) override;

 private:
  struct Gelesen {
    Bogenmass mass;
    std::string maximum;
  };
  const Gelesen& Lesen(const std::string& layout);

  Daten d_;
  std::map<std::string, Gelesen> gelesen_;
};

}  // namespace etikettendruck
