// The main window's one-second timer: the unattended mode. Every AUTO_DB_CONNECT_TIME minutes it
// looks once for new data; the database source's new rows are printed after a countdown unless
// the user cancels it, the XML source's changed file starts the window anew and offers the print
// command. Every step stands on its own: one that fails is skipped without a message.
#include <string>

#include "forms/globals.h"
#include "foundation/Dialog.h"
#include "foundation/einstellungen_katalog.h"
#include "foundation/helfer.h"
#include "queue/frmlabel_queue1.h"
#include "queue/zeitgeber.h"

void frmlabel_queue1::Timer1_Timer() {
  Sekundenzaehler = zeitgeber::weiterzaehlen(Sekundenzaehler);
  label_timer_auto_reconnect.Visible(AUTO_DB_CONNECT_TIME > 0);
  label_timer_auto_reconnect.Caption(zeitgeber::Statustext(Sekundenzaehler, AUTO_DB_CONNECT_TIME, letzter_Import));
  // Ticks that come while an acting tick waits in a box or the print run are past the interval.
  if (!zeitgeber::handelt(Sekundenzaehler, AUTO_DB_CONNECT_TIME)) return;
  if (Anbindung == "XML") Xml_pruefen();
  if (Anbindung == "SQL") Neue_Zeilen_pruefen();
  // The next look comes a full interval after this one ended.
  Sekundenzaehler = 0;
}

void frmlabel_queue1::Xml_pruefen() {
  const std::string zeit =
      helfer::Datei_Aenderungszeit(einstellungen::Einstellung_roh(einstellungen::txt_xml_pfad));
  if (!zeitgeber::Xml_neuer(letzter_Import, zeit)) return;
  letzter_Import = zeitgeber::Jetzt_text();
  Form_Load();
  if (forms::MsgBox("Es sind neue Daten zum drucken vorhanden. Wollen Sie diese nun drucken?", forms::vbYesNo,
                    "Drucken") == forms::vbYes)
    cmd_alle_drucken_Click();
}

void frmlabel_queue1::Neue_Zeilen_pruefen() {
  adoPrimaryRS_check = db::Recordset();
  const auto abfrage = zeitgeber::Pruefabfrage(txt_tabelle_der_DB.Text());
  if (!abfrage || !adoVerbindung.IsOpen()) return;
  if (adoVerbindung.Query(*abfrage, adoPrimaryRS_check) || adoPrimaryRS_check.Eof()) return;
  db::Value wert;
  if (adoPrimaryRS_check.Get(std::size_t{0}, wert)) return;
  const auto neu = zeitgeber::Hoechste_ID(wert);
  if (!zeitgeber::Neue_ID(neu, letzte_max_ID)) return;

  AUTO_DB_CONNECT_print_now = false;
  letzte_max_ID = neu;
  Daten_laden();

  auto& box = forms::Loaded<Dialog>();
  box.Timer1_auto_print.Interval(1000);
  box.Timer1_auto_print.Enabled(true);
  box.cmd_ok.Visible(true);
  box.cmd_abbruch.Visible(true);
  box.Fortschritt.Visible(false);
  box.Label1.Caption("Es sind neue Daten zum drucken vorhanden.");
  box.Label2.Caption("Wollen Sie diese nun drucken?");
  // Left alone, the box answers OK at the end of its countdown.
  box.Show(forms::vbModal);
  if (!AUTO_DB_CONNECT_print_now) return;

  // From the current row (counted from 1, as the print command proposes it) to the end of the
  // queue; no print options, copies or verdict, the printer and start row as they stand.
  Druck_DS_VON = static_cast<double>(adoPrimaryRS.AbsolutePosition());
  Druck_DS_BIS = static_cast<std::int32_t>(adoPrimaryRS.RecordCount() + 1);
  Etiketten_drucken();
}
