// The print run: the rows Druck_DS_VON to Druck_DS_BIS - 1 of the queue, several labels per
// sheet, each record's label bound and drawn onto the page by the label painter; a second card from the
// substitute layout for records with more medication rows than the layout holds; the print job
// ended after every 8 sheets, with a pause, and for the XML source the batch continued in a fresh
// instance of the program. Where each label goes is planned first (druckplan); the run then draws
// the plan, switching layouts in the window where the plan does.
#pragma once

#include <cstdint>
#include <string>

#include "db/recordset.h"
#include "forms/printer.h"
#include "print/druckplan.h"
#include "render/etikettenvorschau.h"

namespace etikettendruck {

// What the run uses of the main window. The window's state is read and written through the
// members; its controls and the other windows through the hooks. As a Layoutfolge it answers the
// plan's questions about layouts without loading one; by default the run keeps the preview's
// layout, and a record that needs a second card gets it with that layout.
class Druckfenster : public Layoutfolge {
 public:
  // abbruch: the window's cancel request, which the progress box sets while the run yields.
  explicit Druckfenster(bool& abbruch_ziel) : abbruch(abbruch_ziel) {}
  virtual ~Druckfenster();

  virtual Etikettenvorschau& Vorschau() = 0;
  virtual db::Recordset& Datensatz() = 0;
  // The layout in use when the run starts (the preview holds it).
  virtual std::string Layout_in_Gebrauch() { return {}; }

  Bogenmass Mass(const std::string& layout) override;
  std::optional<std::string> Benutzerlayout(long datensatz, const std::string& layout) override;
  bool Medikation_zu_hoch(long datensatz, const std::string& layout) override;
  Ersatz Ersatzlayout(long datensatz, const std::string& layout) override;
  std::optional<std::string> Standardlayout(const std::string& layout) override;

  std::string DRUCKER;
  double Druck_DS_VON = 0;
  std::int32_t Druck_DS_BIS = 0;
  std::int16_t DRUCK_Zeile_Beginn = 0;
  bool& abbruch;
  std::string Anbindung;
  bool Orvessa = false;  // the edition prints second cards
  bool Medikation_Anzahl_zu_hoch = false;
  bool Zweitkarte_aktiv = false;  // the next pass prints the second card of the current record
  bool abgebrochen = false;       // set when the run ended at the user's cancel

  // The window shows the run (grid unbound and hidden, the print message in front) or returns.
  virtual void Druckmodus(bool an) { (void)an; }
  // The progress box and the window's print message; the box is closed by Fortschritt_schliessen.
  // The layout hooks below make in the window the changes the plan foresaw.
  virtual void Fortschritt(long gedruckt, long n) { (void)gedruckt, (void)n; }
  virtual void Pause_melden() {}
  virtual void Fortschritt_schliessen() {}
  virtual void Benutzerlayout_laden() {}
  virtual void Medikation_pruefen() {}
  virtual void Ersatzlayout_laden() {}
  // Back to the layout the user chose, after a second card.
  virtual void Standardlayout_laden() {}
  // The XML batch: whether to go on after 8 sheets; the restart in a fresh instance, which ends this one.
  virtual bool Weiter_drucken() { return false; }
  virtual void Neu_starten() {}
  virtual void Ini_schreiben(const std::string& schluessel, const std::string& wert) { (void)schluessel, (void)wert; }
  virtual void Warten(float sekunden) { (void)sekunden; }
  virtual void Grid_binden() {}
};

// `Drucker_waehlen`: makes the installed printer of exactly this device name the current one.
bool Drucker_waehlen(const std::string& name);

// The sheet of the layout the preview holds.
Bogenmass Bogenmass_von(const Etikettenvorschau& v);

// The plan of a run with the window's range, start row and queue as they are now (a range beyond
// the queue ends with its last record).
Druckplan Plan(Druckfenster& f);

// `Etiketten_drucken`.
void Etiketten_drucken(Druckfenster& f);

}  // namespace etikettendruck
