// Test helper for printing the queue as the program does: a layout file with data texts, a fixed
// text, a combination field and two Code 39 barcodes (one bound to the record's id, one fixed),
// and the main window started on the fixture database (bz.label_queue, three records) with that
// layout. The expected placement of every object is worked out here from the layout's
// millimetres, apart from the program's own placement code.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "forms/app.h"
#include "forms/globals.h"
#include "foundation/config.h"
#include "foundation/programm_bezeichnungen.h"
#include "layoutfile/layout_format.h"
#include "queue/frmlabel_queue1.h"
#include "queue/hauptfenster_probe.h"
#include "tests/temp_folder.h"

namespace druckprobe {

namespace ld = layoutdatei;

// A label format as the layout file names it, with what it means on the sheet.
struct Format {
  const char* name;
  double hoehe, breite;  // H and W in millimetres
  int zeilen;            // rows per sheet
  int spalten;           // columns (side by side only in custom formats)
  bool benutzerdefiniert;
};
inline const Format k4Zeilen{"10,5* 7,40 cm (Hochformat)", 75, 203, 4, 1, false};
inline Format Benutzer(double hoehe, double breite, int zeilen, int spalten) {
  return {"Benutzerdefiniert", hoehe, breite, zeilen, spalten, true};
}

inline constexpr double kEinzugOben = 2, kEinzugLinks = 3;
inline constexpr const char* kFesterCode = "VARO-42";
inline constexpr const char* kFesterText = "Patient:";
inline constexpr int kStrichHoehe = 30;  // bar height in screen pixels, both barcodes
// Narrow bars in screen pixels. Both boxes are little wider than their bars, so the bars cover the
// middle of the box.
inline constexpr int kSchmalId = 1, kSchmalFest = 2;

// One object of the layout as printed: its place on the label (millimetres).
struct Platz {
  double links, oben;
};
inline constexpr Platz kName{5, 3}, kVorname{5, 10}, kFest{50, 3}, kKombi{5, 17}, kCodeId{5, 25}, kCodeFest{5, 40};

// The fixture's records, in the queue's order; texts in the ANSI code page.
struct Satz {
  std::string id, name, vorname;
};
inline std::vector<Satz> Fixture() {
  return {{"1", "Meier", "Anna"}, {"2", "M\xFCller", "J\xFCrgen"}, {"3", "\xD6zt\xFCrk", ""}};
}

// What one label carries, in the order it is drawn: the two barcodes first, then data fields,
// fixed text and combination field; an empty data field prints nothing.
struct Text {
  std::string text;
  Platz platz;
};
inline std::vector<Text> Texte(const Satz& s) {
  std::vector<Text> t{{s.name, kName}};
  if (!s.vorname.empty()) t.push_back({s.vorname, kVorname});
  t.push_back({kFesterText, kFest});
  t.push_back({s.name + ", " + s.vorname, kKombi});
  return t;
}
struct Code {
  std::string text;
  Platz platz;
  int schmal;
};
inline std::vector<Code> Codes(const Satz& s) { return {{s.id, kCodeId, kSchmalId}, {kFesterCode, kCodeFest, kSchmalFest}}; }

// Where a record's label lies: the sheet counted from 0, its row and column. The run fills each
// sheet from the start row on, row after row, each row column after column.
struct Lage {
  int bogen, zeile, spalte;
};
inline Lage Lage_von(const Format& f, int start_zeile, int nummer) {
  const int je_bogen = (f.zeilen - start_zeile) * f.spalten;
  const int auf_bogen = nummer % je_bogen;
  return {nummer / je_bogen, start_zeile + auf_bogen / f.spalten, auf_bogen % f.spalten};
}

// A point of the label in device units of the printable area: millimetres across; downwards the
// printer's scale of Hp + 20 units over the printable height Hp.
struct Geraetepunkt {
  double x, y;
};
inline Geraetepunkt Geraet(const Format& f, const Lage& l, Platz p, int dpi_x, int dpi_y, int druckhoehe) {
  const double hp = druckhoehe * 25.4 / dpi_y;
  const double x_mm = p.links + kEinzugLinks + (f.benutzerdefiniert ? f.breite * l.spalte : 0);
  const double y_einheiten = p.oben + kEinzugOben + l.zeile * (f.hoehe + 3);
  return {x_mm * dpi_x / 25.4, y_einheiten * hp / (hp + 20) * dpi_y / 25.4};
}

inline std::string mm(double v) { return ld::Ortszahl_schreiben(v); }

// Writes the layout file for a format.
inline std::string Layout_schreiben(const std::string& ordner, const Format& f) {
  const std::string pfad = ordner + "\\Probe.lay";
  DeleteFileA(pfad.c_str());
  ld::Layoutdatei d(pfad, "Probe");
  d.Name_schreiben("Probe");
  using ld::Art;
  namespace e = ld::ebene;
  namespace eig = ld::eig;
  d.schreiben(e::Combo_varo_hoehe, f.name);
  if (f.benutzerdefiniert) {
    d.schreiben(e::benutzerdef_X, mm(f.breite));
    d.schreiben(e::benutzerdef_Y, mm(f.hoehe));
    d.schreiben(e::benutzerdef_anzahl_zeilen, std::to_string(f.zeilen));
    d.schreiben(e::benutzerdef_anzahl_spalten, std::to_string(f.spalten));
  }
  d.schreiben(e::txt_einzug_oben, mm(kEinzugOben));
  d.schreiben(e::txt_einzug_links, mm(kEinzugLinks));
  d.schreiben(e::Schriftart, "Arial");
  d.schreiben(e::Felder, "2");
  d.schreiben(e::LBL_Felder, "1");
  d.schreiben(e::Kombi_Felder, "1");
  d.schreiben(e::picBarCode, "1");
  d.schreiben(e::lbl_picBarCode, "1");
  auto platz = [&](Art art, int i, Platz p, double w, double h) {
    d.schreiben(art, eig::TOP, i, mm(p.oben));
    d.schreiben(art, eig::LEFT, i, mm(p.links));
    d.schreiben(art, eig::WIDTH, i, mm(w));
    d.schreiben(art, eig::HEIGHT, i, mm(h));
  };
  d.schreiben(Art::txtFields, eig::Inhalt, 1, "Name");
  platz(Art::txtFields, 1, kName, 40, 6);
  d.schreiben(Art::txtFields, eig::FontSize, 1, "12");
  d.schreiben(Art::txtFields, eig::BOLD, 1, "1");
  d.schreiben(Art::txtFields, eig::Inhalt, 2, "Vorname");
  platz(Art::txtFields, 2, kVorname, 40, 6);
  d.schreiben(Art::Lbl_txtfields, eig::Inhalt, 1, kFesterText);
  platz(Art::Lbl_txtfields, 1, kFest, 30, 6);
  d.schreiben(Art::Kombi_txtFields, eig::Inhalt, 1, "<<Name>>, <<Vorname>>");
  platz(Art::Kombi_txtFields, 1, kKombi, 60, 6);
  d.schreiben(Art::picBarCode, eig::Inhalt, 1, "id");
  platz(Art::picBarCode, 1, kCodeId, 12, 12);
  d.schreiben(Art::lbl_picBarCode, eig::Inhalt, 1, kFesterCode);
  platz(Art::lbl_picBarCode, 1, kCodeFest, 70, 12);
  for (Art art : {Art::picBarCode, Art::lbl_picBarCode}) d.schreiben(art, eig::PICBAR_Hoehe, 1, std::to_string(kStrichHoehe));
  d.schreiben(Art::picBarCode, eig::PICBAR_Breite, 1, std::to_string(kSchmalId));
  d.schreiben(Art::lbl_picBarCode, eig::PICBAR_Breite, 1, std::to_string(kSchmalFest));
  return pfad;
}

// The main window in a program folder of its own, on the test database; the layout is loaded at
// start-up as the program does with the remembered layout path.
class Hauptfenster : public hauptfenster_probe::Hauptfenster_Test {
 protected:
  // Loads the window with the layout for `format`; nothing when the queue is not there.
  frmlabel_queue1* Starten(const Format& format) {
    auto& vorher = forms::Instance<frmlabel_queue1>();
    if (vorher.Loaded()) vorher.Unload();
    Datenbank_waehlen();
    ini("Check_online_upd", "1");
    ini("cmd_layout_oeffnen_PFAD", Layout_schreiben(dir.path(), format));
    auto& w = forms::Instance<frmlabel_queue1>();
    w.Sofort_beenden = [] {};
    w.Befehlszeile.clear();
    forms::Loaded<frmlabel_queue1>();
    if (w.adoPrimaryRS.RecordCount() != 3) {
      ADD_FAILURE() << "the fixture queue did not load";
      return nullptr;
    }
    return &w;
  }
};

}  // namespace druckprobe
