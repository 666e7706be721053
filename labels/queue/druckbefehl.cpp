// The print command of the main window: the print options dialog, then the print run once per
// copy, with the window's timer stopped meanwhile.
#include <string>

#include "forms/globals.h"
#include "base/vb_convert.h"
#include "foundation/einstellungen_katalog.h"
#include "print/Druck.h"
#include "queue/frmlabel_queue1.h"

void frmlabel_queue1::cmd_alle_drucken_Click() {
  DRUCKER = einstellungen::Einstellung_roh(einstellungen::Combo_Drucker_Auswahl);
  // No data source loaded (no record set) and an empty queue get the same message; the timer
  // keeps running.
  if (!adoPrimaryRS.IsOpen() || adoPrimaryRS.RecordCount() == 0) {
    forms::MsgBox("Es sind keine Daten zum Drucken vorhanden", forms::vbInformation,
                  "Keine Daten in Datenquelle " + Anbindung + " vorhanden");
    return;
  }
  Timer1.Enabled(false);

  const long anzahl = adoPrimaryRS.RecordCount();
  const long position = adoPrimaryRS.AbsolutePosition();
  auto& d = forms::Instance<Druck>();
  d.max_DS = static_cast<double>(anzahl);
  d.aktueller_DS = static_cast<double>(position);
  d.Vorschau = this;
  d.Werte = {DRUCKER, Druck_DS_VON, Druck_DS_BIS, anzahl_exemplare, DRUCK_Zeile_Beginn, DRUCKWAHL};
  d.Load();
  if (!d.Geladen_ok()) {
    // The current layout gives no label height: nothing can be printed.
    d.Unload();
    Timer1.Enabled(true);
    return;
  }
  // "von" starts at the current row, counted from 1 as the range is.
  d.txt_von.Text(position < 1 ? std::string("1") : std::to_string(position));
  d.txt_bis.Text(vb::Str(static_cast<double>(anzahl)));
  d.Werte.DRUCK_Zeile_Beginn = 0;
  d.Werte.DRUCKWAHL.clear();
  DRUCK_Zeile_Beginn = 0;
  DRUCKWAHL.clear();
  d.Show(forms::vbModal, this);

  DRUCKER = d.Werte.DRUCKER;
  Druck_DS_VON = d.Werte.Druck_DS_VON;
  Druck_DS_BIS = d.Werte.Druck_DS_BIS;
  anzahl_exemplare = d.Werte.anzahl_exemplare;
  DRUCK_Zeile_Beginn = d.Werte.DRUCK_Zeile_Beginn;
  DRUCKWAHL = d.Werte.DRUCKWAHL;
  // Each copy is a complete run over the same range. A cancel in the progress box ends the
  // command's printing, not just the copy under way.
  Druck_abgebrochen = false;
  for (int exemplar = 1; exemplar <= anzahl_exemplare && DRUCKWAHL == "ALLE" && !Druck_abgebrochen; ++exemplar) {
    Etiketten_drucken();
    // A cancel pressed after the run's last label was under way finds every label of this copy
    // sent; it still ends the copies that would follow.
    if (abbruch) {
      abbruch = false;
      Druck_abgebrochen = true;
    }
  }
  Timer1.Enabled(true);
}
