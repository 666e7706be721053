// The main window's date and week placeholders: "#DATUM_HEUTE#" filled at every layout load, the
// fill button offered while a template waits for a chosen date, and the fill from the date prompt.
#include "foundation/oberflaeche.h"
#include "print/DATUM_WAHL.h"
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
  Datum_setzen({Tageszahl(oberflaeche::Heute()), std::nullopt});
  if (etikettenbindung::Braucht_Datum(Etikett_angelegt())) {
    cmd_variablen_ausfuellen.Visible(true);
    oberflaeche::Knopfbild_malen(cmd_variablen_ausfuellen, "Datum...");
  }
  Kombifelder_zeigen();
}

void frmlabel_queue1::cmd_variablen_ausfuellen_Click() {
  const auto wahl = Datum_erfragen();
  // Closed without OK: nothing is filled, the placeholders and the button wait for a real choice.
  if (!wahl) return;
  akt_Datum = wahl->Datum;
  akt_KW = wahl->KW;
  auto datum = Datum();
  if (!datum.heute) datum.heute = Tageszahl(oberflaeche::Heute());
  datum.gewaehlt = akt_Datum;
  Datum_setzen(datum);
  Kombifelder_zeigen();
  cmd_variablen_ausfuellen.Visible(false);
}
