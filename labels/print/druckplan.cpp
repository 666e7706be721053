/*
 * Works out a whole print run in advance, without touching printer or record set.
 * Druckplan_erstellen simulates the cursor, the current layout and the row and column on the
 * sheet, asking the Layoutfolge wherever a layout could change. It stores each label with the
 * actions due after it, and each page or job end with the number of labels before it.
 */
#include "print/druckplan.h"

#include "base/vb_convert.h"
#include "layoutfile/layout_format.h"
#include "print/etikettendruck.h"

namespace etikettendruck {

// With a height of 50, row 2 starts at 2 * 53 = 106, plus the offset; x comes from the offset
// alone.
Etikettenort Ort(const Bogenmass& m, int zeile, int spalte) {
  const Bogen b = m.Zahlen();
  const Punkt v = Etikettenversatz(b, zeile, spalte);
  return {v.x, zeile * (b.hoehe + 3) + v.y};
}

Layoutfolge::~Layoutfolge() = default;

Druckplan Druckplan_erstellen(const Planvorgaben& v, Layoutfolge& layouts) {
  Druckplan plan;
  if (v.Druck_DS_VON < 1 || v.Druck_DS_BIS < 1) return plan;
  const long von = static_cast<long>(vb::RoundHalfEven(v.Druck_DS_VON));
  const long bis = v.Druck_DS_BIS;
  const long n = bis - von;
  plan.n = n;

  std::string layout = v.layout;
  bool zweitkarte = v.Zweitkarte_aktiv;
  long cursor = von - 1;  // the record under the cursor
  long gedruckt = 0, spalte = 0, boegen = 0, bogen = 0, auftrag = 0;
  long index = von - 1;
  // Asked afresh each time, because the layout can change between labels; the row count R is fixed
  // per sheet.
  auto C = [&] { return layouts.Mass(layout).Spalten(); };
  auto seitenende = [&](bool auftragsende) {
    plan.seitenenden.push_back({plan.etiketten.size(), auftragsende, index});
    ++bogen;
    if (auftragsende) ++auftrag;
  };

  for (; index <= bis - 1; ++index) {
    if (index >= bis - 1) break;
    const long R = layouts.Mass(layout).Zeilen();
    for (long zeile = v.DRUCK_Zeile_Beginn; zeile <= R - 1; ++zeile) {
      bool nochmal = true;
      while (nochmal) {
        nochmal = false;
        if (C() == spalte) spalte = 0;
        if (C() == 0) spalte = 0;
        // The for loop has already moved on a row, so later columns take it back: with two columns
        // the order is (0,0), (0,1), (1,0).
        if (spalte > 0) --zeile;

        ++gedruckt;
        Planetikett e;
        e.datensatz = cursor;
        e.zweite_karte = v.Orvessa && zweitkarte;
        e.layout = layout;
        e.bogen = bogen;
        e.auftrag = auftrag;
        e.zeile = static_cast<int>(zeile);
        e.spalte = static_cast<int>(spalte);
        e.ort = Ort(layouts.Mass(layout), e.zeile, e.spalte);
        e.gedruckt = gedruckt;
        e.index = index;

        if (v.Orvessa) {
          if (zweitkarte) {
            zweitkarte = false;
            e.standardlayout_danach = true;
            if (auto s = layouts.Standardlayout(layout)) layout = *s;
          } else {
            e.medikation_danach = true;
            if (layouts.Medikation_zu_hoch(cursor, layout)) {
              e.ersatzlayout_danach = true;
              const auto ersatz = layouts.Ersatzlayout(cursor, layout);
              if (ersatz.layout) layout = *ersatz.layout;
              if (ersatz.zweite_karte) {
                e.zweite_karte_folgt = true;
                // Stored before any seitenende below, so that a page end falls between the two
                // cards.
                plan.etiketten.push_back(e);
                const Bogenmass m = layouts.Mass(layout);
                if (m.Spalten() > 0 || m.A4_Karte()) {
                  ++spalte;
                  if (spalte >= m.Spalten()) spalte = 0;
                }
                if (spalte > 0) {
                  ++zeile;  // the pass takes the row back: the card stays on this row
                } else if (zeile < R - 1) {
                  ++zeile;
                } else {
                  seitenende(false);  // a page of its own, not counted as a sheet
                  zeile = 0;
                }
                // Both cards share one number; otherwise the second would use up one of the n
                // records.
                --gedruckt;
                zweitkarte = true;
                nochmal = true;
                continue;
              }
            }
          }
        }

        bool letzte_zeile = false;
        // Jumping to the last row ends the sheet early, and letzte_zeile stays false so that no
        // further column is filled.
        if (gedruckt == n) {
          zeile = R - 1;
        } else if (index == v.datensaetze - 1) {
          zeile = R - 1;
        } else if (zeile < R - 1) {
          ++index, ++spalte;
        } else {
          letzte_zeile = true;
        }
        e.weiter = true;
        plan.etiketten.push_back(e);
        // The cursor stops on the last record; the record set has no layout past its end.
        ++cursor;
        if (cursor < v.datensaetze) {
          if (auto b = layouts.Benutzerlayout(cursor, layout)) layout = *b;
        } else {
          cursor = v.datensaetze - 1;
        }

        // The for loop would stop here, so the remaining columns of the last row are filled by
        // repeating the pass.
        if (letzte_zeile && C() > 0) {
          ++spalte;
          if (spalte < C()) {
            ++index, ++zeile;
            nochmal = true;
          }
        }
      }
    }

    if (++boegen == 8) {
      seitenende(true);
      boegen = 0;
    } else {
      seitenende(false);
      spalte = 0;
    }
  }
  // For von 1 and bis 4 the labels have index 0 to 2 and this is 3.
  plan.index_ende = index;
  return plan;
}

}  // namespace etikettendruck
