/*
 * Runs a print job in two stages: first a plan of label positions, page ends and layout changes,
 * then its replay on the printer. Etiketten_drucken prepares printer, record set and window, calls
 * Plan, and draws the planned labels in order. During the replay the record set and the window's
 * layout have to move in step with the plan, which assumed the same moves without making them. The
 * Druckfenster defaults answer the plan's layout questions from the preview alone.
 */
#include "print/druckablauf.h"

#include <windows.h>

#include <algorithm>

#include "forms/globals.h"
#include "base/vb_convert.h"
#include "print/etikettendruck.h"

namespace etikettendruck {

Druckfenster::~Druckfenster() = default;

// The layout name is ignored here, so a window that switches layouts has to override this too, or
// the plan measures every layout by the preview's current sheet.
Bogenmass Druckfenster::Mass(const std::string& layout) {
  (void)layout;
  return Bogenmass_von(Vorschau());
}
std::optional<std::string> Druckfenster::Benutzerlayout(long datensatz, const std::string& layout) {
  (void)datensatz, (void)layout;
  return std::nullopt;
}
bool Druckfenster::Medikation_zu_hoch(long datensatz, const std::string& layout) {
  (void)datensatz, (void)layout;
  return false;
}
Layoutfolge::Ersatz Druckfenster::Ersatzlayout(long datensatz, const std::string& layout) {
  (void)datensatz, (void)layout;
  return {true, std::nullopt};
}
std::optional<std::string> Druckfenster::Standardlayout(const std::string& layout) {
  (void)layout;
  return std::nullopt;
}

Bogenmass Bogenmass_von(const Etikettenvorschau& v) {
  return {v.Etikettenformat,           v.Varohoehe, v.Varobreite, v.benutzerdef_anzahl_zeilen,
          v.benutzerdef_anzahl_spalten, static_cast<double>(v.Faktor_oben_spezial)};
}

// The first printer of that name is taken; false means that none matched or that the selection
// itself failed.
bool Drucker_waehlen(const std::string& name) {
  for (const auto& d : forms::Printers())
    if (d.DeviceName == name) return forms::SelectPrinter(d);
  return false;
}

namespace {

std::string Zahltext(long v) { return vb::Str(static_cast<double>(v)); }

}  // namespace

Druckplan Plan(Druckfenster& f) {
  const long anzahl = f.Datensatz().IsOpen() ? f.Datensatz().RecordCount() : 0;
  Planvorgaben v;
  v.Druck_DS_VON = f.Druck_DS_VON;
  // BIS is exclusive: with 10 records a value of 50 becomes 11, which ends at row 10. A negative
  // count leaves the range unchanged.
  v.Druck_DS_BIS = anzahl >= 0 && f.Druck_DS_BIS > anzahl + 1 ? static_cast<std::int32_t>(anzahl + 1) : f.Druck_DS_BIS;
  v.DRUCK_Zeile_Beginn = f.DRUCK_Zeile_Beginn;
  v.datensaetze = anzahl;
  v.Orvessa = f.Orvessa;
  v.Zweitkarte_aktiv = f.Zweitkarte_aktiv;
  v.layout = f.Layout_in_Gebrauch();
  return Druckplan_erstellen(v, f);
}

void Etiketten_drucken(Druckfenster& f) {
  Etikettenvorschau& v = f.Vorschau();
  db::Recordset& rs = f.Datensatz();
  forms::PrinterObject& p = forms::Printer();
  f.abgebrochen = false;  // said of this run only

  // Set ahead of Plan, because Bogenmass_von hands this factor on to the plan.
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

  rs.MoveFirst();
  // Row 3 is two moves past the first record; the plan's cursor starts at the same von - 1.
  rs.Move(von - 1);

  const std::string alter_drucker = p.DeviceName();
  forms::DoEvents();
  if (!Drucker_waehlen(f.DRUCKER)) Drucker_waehlen(alter_drucker);

  f.Druckmodus(true);
  const Druckplan plan = Plan(f);
  // The labels are drawn from the binding; the preview's elements need not follow the record set
  // through the run.
  v.Datenbindung_loesen();

  Etikettendrucker etikett(v, p);
  long index = plan.index_ende;
  std::size_t naechstes_ende = 0;
  enum class Weiter { ja, Ende, Neustart };
  // The page and job ends due before the label numbered i.
  auto Seiten_beenden = [&](std::size_t i) {
    // An end stored with vor 6 is carried out just before label 6 is drawn. naechstes_ende only
    // moves forward, so no end is carried out twice.
    for (; naechstes_ende < plan.seitenenden.size() && plan.seitenenden[naechstes_ende].vor == i; ++naechstes_ende) {
      const Seitenende& s = plan.seitenenden[naechstes_ende];
      if (!s.auftrag) {
        p.NewPage();
        continue;
      }
      // Sleep counts milliseconds, Warten below counts seconds.
      Sleep(2);
      p.EndDoc();
      f.Pause_melden();
      forms::DoEvents();
      f.Warten(2);
      if (f.Anbindung == "XML") {
        if (f.Weiter_drucken()) {
          f.Ini_schreiben("von_rest", Zahltext(s.index));
          f.Ini_schreiben("bis_rest", Zahltext(bis));
          f.Neu_starten();
          return Weiter::Neustart;
        }
        f.Ini_schreiben("von_rest", "0");
        f.Ini_schreiben("bis_rest", "0");
        index = s.index;
        return Weiter::Ende;
      }
    }
    return Weiter::ja;
  };

  bool ende = false;
  for (std::size_t i = 0; i < plan.etiketten.size() && !ende; ++i) {
    const Weiter w = Seiten_beenden(i);
    // Leaves without the closing steps, since Neu_starten ends this instance; the reset of
    // von_rest below would wipe the remainder just saved.
    if (w == Weiter::Neustart) return;
    if (w == Weiter::Ende) {
      ende = true;
      break;
    }
    const Planetikett& e = plan.etiketten[i];
    f.Fortschritt(e.gedruckt, plan.n);
    etikett.Einrichten();
    etikett.Nachrichten()();
    // Tested after messages were handled and before drawing, so the label at hand stays unprinted,
    // while EndDoc below still closes the job with those already drawn.
    if (f.abbruch) {
      f.abbruch = false;
      f.abgebrochen = true;
      f.Fortschritt_schliessen();
      index = e.index;
      ende = true;
      break;
    }
    etikett.Zeichnen(e.zeile, e.spalte);
    etikett.Schliessen();
    etikett.Nachrichten()();

    if (e.standardlayout_danach) {
      f.Zweitkarte_aktiv = false;
      f.Standardlayout_laden();
    }
    if (e.medikation_danach) f.Medikation_pruefen();
    if (e.ersatzlayout_danach) f.Ersatzlayout_laden();
    if (e.standardlayout_danach || e.ersatzlayout_danach) v.Datenbindung_loesen();
    // Skips MoveNext, so the next planned label is drawn from the same record.
    if (e.zweite_karte_folgt) {
      f.Zweitkarte_aktiv = true;
      continue;
    }
    if (e.weiter) {
      etikett.Nachrichten()();
      rs.MoveNext();
      f.Benutzerlayout_laden();
      v.Datenbindung_loesen();  // a layout just loaded is bound again
      etikett.Nachrichten()();
      if (rs.Eof()) rs.MoveLast();
    }
  }
  // The last sheet's end has vor equal to the number of labels, an index the loop does not reach.
  if (!ende) {
    const Weiter w = Seiten_beenden(plan.etiketten.size());
    if (w == Weiter::Neustart) return;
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
  // MoveNext has gone one past the last printed record. After rows 1 to 3 of 10, index is 3 and
  // the cursor steps back from record 3 to 2, counted from 0; after all 10, index is 10 and
  // MoveLast has already put it right.
  if (index < rs.RecordCount()) rs.MovePrevious();
  v.Datenbindung_erneuern();
  f.Grid_binden();
  forms::DoEvents();
  f.Druckmodus(false);
  f.Fortschritt_schliessen();
}

}  // namespace etikettendruck
