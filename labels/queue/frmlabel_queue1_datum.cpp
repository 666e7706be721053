// The main window's date and week placeholders: "#DATUM_HEUTE#" filled at every layout load, the
// fill button offered while a template waits for a chosen date, and the fill from the date prompt.
#include "foundation/oberflaeche.h"
#include "print/DATUM_WAHL.h"
#include "print/datumsvariablen.h"
#include "queue/frmlabel_queue1.h"

void frmlabel_queue1::Datumsknopf_einrichten() {
  cmd_variablen_ausfuellen.Move(7920, 240, 1335, 330);
  cmd_variablen_ausfuellen.BorderStyle(0);
  cmd_variablen_ausfuellen.Visible(false);
  cmd_variablen_ausfuellen.on.Click = [this] { cmd_variablen_ausfuellen_Click(); };
  Datumsdurchgang = [this] { Variablen_ersetzen(); };
}

void frmlabel_queue1::Variablen_ersetzen() {
  cmd_variablen_ausfuellen.Visible(false);
  const double heute = Tageszahl(oberflaeche::Heute());
  bool braucht_Datum = false;
  for (int i : Kombi_txtFields.indexes()) {
    forms::Label* f = Kombi_txtFields.at(i);
    if (!f) continue;
    if (etikettendruck::Braucht_Datum(f->ToolTipText())) braucht_Datum = true;
    f->ToolTipText(etikettendruck::Heute_einsetzen(f->ToolTipText(), heute));
  }
  if (braucht_Datum) {
    cmd_variablen_ausfuellen.Visible(true);
    oberflaeche::Knopfbild_malen(cmd_variablen_ausfuellen, "Datum...");
  }
  for (int i = 1; i <= anzahl_Kombifelder; ++i) {
    akt_Kombifeld_Nr = i;
    KombiFeld_create();
  }
}

void frmlabel_queue1::cmd_variablen_ausfuellen_Click() {
  const auto wahl = Datum_erfragen();
  // Closed without OK: nothing is filled, the placeholders and the button wait for a real choice.
  if (!wahl) return;
  akt_Datum = wahl->Datum;
  akt_KW = wahl->KW;
  const double heute = Tageszahl(oberflaeche::Heute());
  for (int i : Kombi_txtFields.indexes()) {
    forms::Label* f = Kombi_txtFields.at(i);
    if (f) f->ToolTipText(etikettendruck::Datumsvariablen_fuellen(f->ToolTipText(), akt_Datum, heute));
  }
  for (int i = 1; i <= anzahl_Kombifelder; ++i) {
    akt_Kombifeld_Nr = i;
    KombiFeld_create();
  }
  cmd_variablen_ausfuellen.Visible(false);
}
