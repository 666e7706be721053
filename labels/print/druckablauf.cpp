#include "print/druckablauf.h"

#include <windows.h>

#include <algorithm>

#include "forms/globals.h"
#include "forms/vb_convert.h"
#include "print/etikettendruck.h"

namespace etikettendruck {

Druckfenster::~Druckfenster() = default;

bool Drucker_waehlen(const std::string& name) {
  for (const auto& d : forms::Printers())
    if (d.DeviceName == name) return forms::SelectPrinter(d);
  return false;
}

namespace {

std::string Zahltext(long v) { return vb::Str(static_cast<double>(v)); }

}  // namespace

void Etiketten_drucken(Druckfenster& f) {
  Etikettenvorschau& v = f.Vorschau();
  db::Recordset& rs = f.Datensatz();
  forms::PrinterObject& p = forms::Printer();
  f.abgebrochen = false;  // said of this run only

  if (v.Faktor_oben_spezial == 0) v.Faktor_oben_spezial = -110;
  if (f.Druck_DS_VON < 1 || f.Druck_DS_BIS < 1) return;
  if (!rs.IsOpen()) return;
  // A cancel left from before (the countdown of the auto print) does not stop this run.
  f.abbruch = false;
  // A range beyond the queue ends with its last record rather than printing that one again.
  const long anzahl = rs.RecordCount();
  if (anzahl >= 0 && f.Druck_DS_BIS > anzahl + 1) f.Druck_DS_BIS = static_cast<std::int32_t>(anzahl + 1);
  const long von = static_cast<long>(vb::RoundHalfEven(f.Druck_DS_VON));
  const long bis = f.Druck_DS_BIS;
  const long n = bis - von;

  rs.MoveFirst();
  rs.Move(von - 1);

  const std::string alter_drucker = p.DeviceName();
  forms::DoEvents();
  if (!Drucker_waehlen(f.DRUCKER)) Drucker_waehlen(alter_drucker);

  f.Druckmodus(true);
  long gedruckt = 0, spalte = 0, boegen = 0;
  long index = von - 1;
  Etikettendrucker etikett(v, p);
  auto C = [&] { return vb::Val(v.benutzerdef_anzahl_spalten); };

  bool ende = false;
  for (; !ende && index <= bis - 1; ++index) {
    if (index >= bis - 1) break;
    const long R = Zeilen_pro_Bogen(v);
    for (long zeile = f.DRUCK_Zeile_Beginn; !ende && zeile <= R - 1; ++zeile) {
      bool nochmal = true;
      while (nochmal) {
        nochmal = false;
        if (C() == spalte) spalte = 0;
        if (C() == 0) spalte = 0;
        if (spalte > 0) --zeile;

        ++gedruckt;
        f.Fortschritt(gedruckt, n);
        etikett.Einrichten();
        etikett.Nachrichten()();
        if (f.abbruch) {
          f.abbruch = false;
          f.abgebrochen = true;
          f.Fortschritt_schliessen();
          ende = true;
          break;
        }
        v.Datenbindung_erneuern();
        etikett.Nachrichten()();
        etikett.Zeichnen(static_cast<int>(zeile), static_cast<int>(spalte));
        etikett.Schliessen();
        etikett.Nachrichten()();

        if (f.Orvessa) {
          if (f.Zweitkarte_aktiv) {
            f.Zweitkarte_aktiv = false;
            f.Standardlayout_laden();
          } else {
            f.Medikation_pruefen();
            if (f.Medikation_Anzahl_zu_hoch) f.Ersatzlayout_laden();
            if (f.Medikation_Anzahl_zu_hoch) {
              if (C() > 0 || v.Etikettenformat.find("Pellano") != std::string::npos) {
                ++spalte;
                if (spalte >= C()) spalte = 0;
              }
              v.Datenbindung_erneuern();
              if (spalte > 0) {
                ++zeile;  // the pass takes the row back: the card stays on this row
              } else if (zeile < R - 1) {
                ++zeile;
              } else {
                p.NewPage();
                zeile = 0;
              }
              --gedruckt;
              f.Zweitkarte_aktiv = true;
              nochmal = true;
              continue;
            }
          }
        }

        bool letzte_zeile = false;
        if (gedruckt == n) {
          zeile = R - 1;
        } else if (index == rs.RecordCount() - 1) {
          zeile = R - 1;
        } else if (zeile < R - 1) {
          ++index, ++spalte;
        } else {
          letzte_zeile = true;
        }

        etikett.Nachrichten()();
        v.Datenbindung_erneuern();
        etikett.Nachrichten()();
        rs.MoveNext();
        f.Benutzerlayout_laden();
        etikett.Nachrichten()();
        if (rs.Eof()) rs.MoveLast();

        if (letzte_zeile && C() > 0) {
          ++spalte;
          if (spalte < C()) {
            ++index, ++zeile;
            nochmal = true;
          }
        }
      }
    }
    if (ende) break;

    if (++boegen == 8) {
      Sleep(2);
      p.EndDoc();
      f.Pause_melden();
      forms::DoEvents();
      f.Warten(2);
      boegen = 0;
      if (f.Anbindung == "XML") {
        if (f.Weiter_drucken()) {
          f.Ini_schreiben("von_rest", Zahltext(index));
          f.Ini_schreiben("bis_rest", Zahltext(bis));
          f.Neu_starten();
          return;
        }
        f.Ini_schreiben("von_rest", "0");
        f.Ini_schreiben("bis_rest", "0");
        break;
      }
    } else {
      p.NewPage();
      spalte = 0;
    }
  }

  p.EndDoc();
  f.Ini_schreiben("von_rest", "0");
  // A run that ends inside a second card (a cancel) returns to the layout the user chose, so the
  // next run starts with it.
  if (f.Zweitkarte_aktiv) {
    f.Zweitkarte_aktiv = false;
    f.Medikation_Anzahl_zu_hoch = false;
    f.Standardlayout_laden();
  }
  if (index < rs.RecordCount()) rs.MovePrevious();
  f.Grid_binden();
  forms::DoEvents();
  f.Druckmodus(false);
  f.Fortschritt_schliessen();
}

}  // namespace etikettendruck
