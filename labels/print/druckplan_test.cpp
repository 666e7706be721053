// The print run's plan without a printer: which record goes onto which sheet, row and column with
// which layout, for the label formats, start rows, second cards and print jobs of 8 sheets; and
// the main window's own choice of layouts (per-record layout files, the substitute layout, the
// medication check) read from real files.
#include "print/druckplan.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <fstream>
#include <map>
#include <set>

#include "db/recordset.h"
#include "layoutfile/layout_format.h"
#include "print/ersatzlayout.h"
#include "tests/temp_folder.h"

namespace {

using namespace etikettendruck;
namespace ld = layoutdatei;

const Bogenmass k4Zeilen{"10,5* 7,40 cm (Hochformat)", "75", "105", "", "1"};
const Bogenmass k1Zeile{"9,0*10,5 cm (ELTRON)", "125", "90", "", "1"};
const Bogenmass kA4{"Pellano 1", "150", "140", "", "1", -110};
Bogenmass Benutzer(const char* zeilen, const char* spalten) { return {"Benutzerdefiniert", "60", "60", zeilen, spalten}; }

// Layouts by name; per record its own layout and whether its medication rows overflow; a layout
// "X" has its substitute "X_2" when that is listed. "A" is the standard layout.
class Folge : public Layoutfolge {
 public:
  std::map<std::string, Bogenmass> masse{{"A", k4Zeilen}};
  std::vector<std::string> eigene;  // per record; "" none
  std::set<long> zu_viel;
  Bogenmass Mass(const std::string& layout) override { return masse.at(layout); }
  std::optional<std::string> Benutzerlayout(long d, const std::string& layout) override {
    const std::string eigen = d < static_cast<long>(eigene.size()) ? eigene[d] : "";
    if (!eigen.empty()) return eigen == layout ? std::nullopt : std::optional(eigen);
    return Standardlayout(layout);
  }
  bool Medikation_zu_hoch(long d, const std::string&) override { return zu_viel.count(d) != 0; }
  Ersatz Ersatzlayout(long, const std::string& layout) override {
    if (masse.count(layout + "_2")) return {true, layout + "_2"};
    return {false, Standardlayout(layout)};
  }
  std::optional<std::string> Standardlayout(const std::string& layout) override {
    return layout == "A" ? std::nullopt : std::optional<std::string>("A");
  }
};

// A label as the tables write it.
struct Lage {
  long datensatz;
  int bogen, zeile, spalte;
  bool operator==(const Lage&) const = default;
};
std::ostream& operator<<(std::ostream& o, const Lage& l) {
  return o << "{" << l.datensatz << ", " << l.bogen << ", " << l.zeile << ", " << l.spalte << "}";
}
std::vector<Lage> Lagen(const Druckplan& p) {
  std::vector<Lage> v;
  for (const auto& e : p.etiketten) v.push_back({e.datensatz, static_cast<int>(e.bogen), e.zeile, e.spalte});
  return v;
}

Planvorgaben Vorgaben(long datensaetze, double von = 1, std::int32_t bis = 0, std::int16_t beginn = 0) {
  Planvorgaben v;
  v.Druck_DS_VON = von;
  v.Druck_DS_BIS = bis ? bis : datensaetze + 1;
  v.DRUCK_Zeile_Beginn = beginn;
  v.datensaetze = datensaetze;
  v.layout = "A";
  return v;
}

TEST(Druckplan, BoegenZeilenUndSpalten) {
  struct Fall {
    const char* name;
    Bogenmass format;
    long datensaetze;
    double von;
    std::int32_t bis;
    std::int16_t beginn;
    std::vector<Lage> erwartet;
  };
  const Fall faelle[] = {
      {"4 rows from row 2: rows 0 and 1 stay empty on every sheet", k4Zeilen, 6, 1, 7, 2,
       {{0, 0, 2, 0}, {1, 0, 3, 0}, {2, 1, 2, 0}, {3, 1, 3, 0}, {4, 2, 2, 0}, {5, 2, 3, 0}}},
      {"2 x 3 custom", Benutzer("2", "3"), 7, 1, 8, 0,
       {{0, 0, 0, 0}, {1, 0, 0, 1}, {2, 0, 0, 2}, {3, 0, 1, 0}, {4, 0, 1, 1}, {5, 0, 1, 2}, {6, 1, 0, 0}}},
      {"1 x 3 custom: exactly two labels", Benutzer("1", "3"), 2, 1, 3, 0, {{0, 0, 0, 0}, {1, 0, 0, 1}}},
      {"a range inside the queue", k4Zeilen, 5, 2, 4, 0, {{1, 0, 0, 0}, {2, 0, 1, 0}}},
      {"a range up to the queue's end", k4Zeilen, 3, 2, 4, 0, {{1, 0, 0, 0}, {2, 0, 1, 0}}},
      {"a fraction of a row is rounded half to even: down", k4Zeilen, 5, 2.5, 4, 0, {{1, 0, 0, 0}, {2, 0, 1, 0}}},
      {"a fraction of a row is rounded half to even: up", k4Zeilen, 5, 3.5, 5, 0, {{3, 0, 0, 0}}},
      {"one label a sheet", k1Zeile, 3, 1, 4, 0, {{0, 0, 0, 0}, {1, 1, 0, 0}, {2, 2, 0, 0}}},
      {"the A4 card: two rows a sheet", kA4, 3, 1, 4, 0, {{0, 0, 0, 0}, {1, 0, 1, 0}, {2, 1, 0, 0}}},
      {"a start row beyond the sheet prints nothing", k4Zeilen, 3, 1, 4, 4, {}},
  };
  for (const auto& c : faelle) {
    SCOPED_TRACE(c.name);
    Folge f;
    f.masse["A"] = c.format;
    const auto plan = Druckplan_erstellen(Vorgaben(c.datensaetze, c.von, c.bis, c.beginn), f);
    EXPECT_EQ(Lagen(plan), c.erwartet);
    for (size_t i = 0; i < plan.etiketten.size(); ++i) {
      EXPECT_EQ(plan.etiketten[i].gedruckt, static_cast<long>(i + 1));
      EXPECT_EQ(plan.etiketten[i].layout, "A");
      EXPECT_TRUE(plan.etiketten[i].weiter);
      EXPECT_FALSE(plan.etiketten[i].medikation_danach) << "no medication check outside the edition";
    }
  }
}

TEST(Druckplan, OhneBereichNichts) {
  Folge f;
  for (auto [von, bis] : {std::pair{0.0, 4}, std::pair{1.0, 0}, std::pair{-2.0, 3}}) {
    auto v = Vorgaben(3, von);
    v.Druck_DS_BIS = bis;
    const auto plan = Druckplan_erstellen(v, f);
    EXPECT_TRUE(plan.etiketten.empty()) << von << ".." << bis;
    EXPECT_TRUE(plan.seitenenden.empty());
  }
}

// Where a label lies on the page: rows 3 mm apart, custom columns by the label width, the A4
// card's second row 145 mm to the right and shifted up by its factor.
TEST(Druckplan, OrtAufDerSeite) {
  struct Fall {
    Bogenmass m;
    int zeile, spalte;
    double x, y;
  } faelle[] = {
      {k4Zeilen, 0, 0, 0, 0},       {k4Zeilen, 3, 0, 0, 234},     {k4Zeilen, 0, 2, 0, 0},
      {Benutzer("2", "3"), 1, 2, 120, 63}, {kA4, 0, 0, 0, 0},     {kA4, 1, 0, 145, 110},
      {{"Benutzerdefiniert (Querformat)", "50", "80", "2", "2"}, 1, 1, 80, 53},
  };
  for (const auto& c : faelle) {
    const auto o = Ort(c.m, c.zeile, c.spalte);
    EXPECT_DOUBLE_EQ(o.x, c.x) << c.m.Etikettenformat << " " << c.zeile << "/" << c.spalte;
    EXPECT_DOUBLE_EQ(o.y, c.y) << c.m.Etikettenformat << " " << c.zeile << "/" << c.spalte;
  }
  Folge f;
  f.masse["A"] = kA4;
  const auto plan = Druckplan_erstellen(Vorgaben(2), f);
  ASSERT_EQ(plan.etiketten.size(), 2u);
  EXPECT_DOUBLE_EQ(plan.etiketten[1].ort.x, 145);
  EXPECT_DOUBLE_EQ(plan.etiketten[1].ort.y, 110);
}

// A second card follows its record at once: the next row, the next column of a custom row, or a
// page of its own after the last row; it shows its record's progress number.
TEST(Druckplan, ZweiteKarte) {
  struct Fall {
    const char* name;
    Bogenmass format;
    std::int16_t beginn;
    long datensaetze;
    long zweite;  // the record with too many medication rows
    std::vector<Lage> erwartet;
    std::vector<std::size_t> seitenenden;  // before the labels numbered so
  };
  const Fall faelle[] = {
      {"one column, row 1", k4Zeilen, 1, 2, 0, {{0, 0, 1, 0}, {0, 0, 2, 0}, {1, 0, 3, 0}}, {3}},
      {"one column, last row: a new page", k4Zeilen, 3, 2, 0, {{0, 0, 3, 0}, {0, 1, 0, 0}, {1, 1, 1, 0}}, {1, 3}},
      {"three columns, last row: beside it", Benutzer("2", "3"), 0, 5, 4,
       {{0, 0, 0, 0}, {1, 0, 0, 1}, {2, 0, 0, 2}, {3, 0, 1, 0}, {4, 0, 1, 1}, {4, 0, 1, 2}}, {6}},
  };
  for (const auto& c : faelle) {
    SCOPED_TRACE(c.name);
    Folge f;
    f.masse["A"] = c.format;
    f.masse["A_2"] = c.format;
    f.zu_viel = {c.zweite};
    auto v = Vorgaben(c.datensaetze, 1, 0, c.beginn);
    v.Orvessa = true;
    const auto plan = Druckplan_erstellen(v, f);
    EXPECT_EQ(Lagen(plan), c.erwartet);
    std::vector<std::size_t> enden;
    for (const auto& s : plan.seitenenden) enden.push_back(s.vor);
    EXPECT_EQ(enden, c.seitenenden);
    for (size_t i = 0; i < plan.etiketten.size(); ++i) {
      const auto& e = plan.etiketten[i];
      const bool zweite = i > 0 && plan.etiketten[i - 1].datensatz == e.datensatz;
      EXPECT_EQ(e.zweite_karte, zweite) << i;
      EXPECT_EQ(e.layout, zweite ? "A_2" : "A") << i;
      EXPECT_EQ(e.zweite_karte_folgt, e.datensatz == c.zweite && !zweite) << i;
      EXPECT_EQ(e.standardlayout_danach, zweite) << i;
      EXPECT_EQ(e.medikation_danach, !zweite) << i;
      EXPECT_EQ(e.weiter, !e.zweite_karte_folgt) << i;
      EXPECT_EQ(e.gedruckt, e.datensatz + 1) << i;
    }
  }
}

// Without the substitute layout's file the record gets no second card; the run goes on with the
// standard layout.
TEST(Druckplan, OhneErsatzlayoutKeineZweiteKarte) {
  Folge f;
  f.masse["B"] = k4Zeilen;
  f.eigene = {"", "B", ""};
  f.zu_viel = {1};
  auto v = Vorgaben(3);
  v.Orvessa = true;
  const auto plan = Druckplan_erstellen(v, f);
  EXPECT_EQ(Lagen(plan), (std::vector<Lage>{{0, 0, 0, 0}, {1, 0, 1, 0}, {2, 0, 2, 0}}));
  ASSERT_EQ(plan.etiketten.size(), 3u);
  EXPECT_TRUE(plan.etiketten[1].ersatzlayout_danach);
  EXPECT_FALSE(plan.etiketten[1].zweite_karte_folgt);
  EXPECT_EQ(plan.etiketten[1].layout, "B");
  EXPECT_EQ(plan.etiketten[2].layout, "A");
}

// A run that ended inside a second card left the flag: its first pass is that card's, returns to
// the standard layout and checks nothing.
TEST(Druckplan, ZweiteKarteVomLetztenLauf) {
  Folge f;
  f.masse["A_2"] = k4Zeilen;
  auto v = Vorgaben(2);
  v.Orvessa = true;
  v.Zweitkarte_aktiv = true;
  v.layout = "A_2";
  const auto plan = Druckplan_erstellen(v, f);
  ASSERT_EQ(plan.etiketten.size(), 2u);
  EXPECT_TRUE(plan.etiketten[0].zweite_karte);
  EXPECT_EQ(plan.etiketten[0].layout, "A_2");
  EXPECT_TRUE(plan.etiketten[0].standardlayout_danach);
  EXPECT_FALSE(plan.etiketten[0].medikation_danach);
  EXPECT_FALSE(plan.etiketten[1].zweite_karte);
  EXPECT_EQ(plan.etiketten[1].layout, "A");
}

// Each record after the first is drawn with its own layout; the rows of a sheet are those of the
// layout in use when the sheet begins, the columns those of the layout in use at each label.
TEST(Druckplan, LayoutJeDatensatz) {
  struct Fall {
    const char* name;
    std::vector<std::string> eigene;
    std::vector<Lage> erwartet;
    std::vector<std::string> layouts;
  };
  const Fall faelle[] = {
      {"a record in the middle", {"B", "B", ""}, {{0, 0, 0, 0}, {1, 0, 1, 0}, {2, 0, 2, 0}}, {"A", "B", "A"}},
      {"one label a sheet from the sheet its layout begins",
       {"", "", "", "", "B", ""},
       {{0, 0, 0, 0}, {1, 0, 1, 0}, {2, 0, 2, 0}, {3, 0, 3, 0}, {4, 1, 0, 0}, {5, 2, 0, 0}},
       {"A", "A", "A", "A", "B", "A"}},
  };
  for (const auto& c : faelle) {
    SCOPED_TRACE(c.name);
    Folge f;
    f.masse["B"] = k1Zeile;
    f.eigene = c.eigene;
    const auto plan = Druckplan_erstellen(Vorgaben(static_cast<long>(c.eigene.size())), f);
    EXPECT_EQ(Lagen(plan), c.erwartet);
    std::vector<std::string> layouts;
    for (const auto& e : plan.etiketten) layouts.push_back(e.layout);
    EXPECT_EQ(layouts, c.layouts);
  }
}

// The job ends after every 8 sheets; a second card's page of its own does not count as a sheet.
TEST(Druckplan, AchtBoegenJeAuftrag) {
  struct Fall {
    const char* name;
    bool zweite_karten;
    long datensaetze;
    std::vector<long> auftraege;  // job of each label
    long index;                   // record index at the job's end
  };
  const Fall faelle[] = {
      {"9 sheets", false, 9, {0, 0, 0, 0, 0, 0, 0, 0, 1}, 7},
      {"9 records with second cards", true, 9, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1}, 7},
  };
  for (const auto& c : faelle) {
    SCOPED_TRACE(c.name);
    Folge f;
    f.masse["A"] = k1Zeile;
    f.masse["A_2"] = k1Zeile;
    if (c.zweite_karten)
      for (long d = 0; d < c.datensaetze; ++d) f.zu_viel.insert(d);
    auto v = Vorgaben(c.datensaetze);
    v.Orvessa = c.zweite_karten;
    const auto plan = Druckplan_erstellen(v, f);
    std::vector<long> auftraege;
    for (const auto& e : plan.etiketten) auftraege.push_back(e.auftrag);
    EXPECT_EQ(auftraege, c.auftraege);
    std::vector<Seitenende> jobenden;
    for (const auto& s : plan.seitenenden)
      if (s.auftrag) jobenden.push_back(s);
    const std::size_t im_ersten = c.zweite_karten ? 16 : 8;
    EXPECT_EQ(jobenden, (std::vector<Seitenende>{{im_ersten, true, c.index}}));
    EXPECT_EQ(plan.etiketten.back().bogen, static_cast<long>(plan.etiketten.size()) - 1) << "every label a page";
  }
}

// ---------------------------------------------------------------------------------------------
// The main window's choice, from the files of a program folder.

class Hauptfensterwahl : public ::testing::Test {
 protected:
  // A layout file of the format, holding up to `maximum` medication rows.
  std::string Layout(const std::string& pfad, const char* format, const char* maximum, const char* zeilen = "",
                     const char* spalten = "") {
    ld::Layoutdatei d(pfad, "L");
    d.Name_schreiben("L");
    d.schreiben(ld::ebene::Combo_varo_hoehe, format);
    d.schreiben(ld::ebene::max_anzahl_medikationen_auf_etikett, maximum);
    if (*zeilen) d.schreiben(ld::ebene::benutzerdef_anzahl_zeilen, zeilen);
    if (*spalten) d.schreiben(ld::ebene::benutzerdef_anzahl_spalten, spalten);
    if (*zeilen) d.schreiben(ld::ebene::benutzerdef_Y, "50");
    return pfad;
  }
  // The queue: per record its layout name and how many medication rows it fills.
  void Warteschlange(const std::vector<std::pair<const char*, int>>& saetze) {
    std::vector<db::Recordset::Column> spalten{{"Etiketten_Layout"}};
    for (char c = 'a'; c <= 't'; ++c) spalten.push_back({std::string(1, c) + "Medikation"});
    std::vector<db::Recordset::Row> rows;
    for (const auto& [name, reihen] : saetze) {
      db::Recordset::Row r{db::Value::Text(name)};
      for (int k = 1; k <= 20; ++k) r.push_back(db::Value::Text(k <= reihen ? "Tablette" : ""));
      rows.push_back(r);
    }
    rs.Open(spalten, rows);
  }
  Layoutwahl Wahl(const std::string& standard) {
    Layoutwahl::Daten d;
    d.programmordner = dir.path();
    d.standard = standard;
    d.layout = standard;
    d.mass = k4Zeilen;
    d.maximum = "2";
    auto wert = [this](long datensatz, const std::string& spalte) -> std::optional<std::string> {
      db::Value v;
      const long i = rs.FieldIndex(spalte);
      if (i < 0 || !rs.GetAt(datensatz + 1, static_cast<std::size_t>(i), v).ok()) return std::nullopt;
      return v.ToText();
    };
    d.layoutname = [wert](long datensatz) { return wert(datensatz, "Etiketten_Layout").value_or(""); };
    d.spalte = wert;
    return Layoutwahl(d);
  }

  // The plan's cards in order: record, layout, whether its second card follows, whether it is one.
  struct Karte {
    long datensatz;
    std::string layout;
    bool zweite_karte_folgt, zweite_karte;
  };
  static void Karten_pruefen(const Druckplan& plan, const std::vector<Karte>& soll) {
    ASSERT_EQ(plan.etiketten.size(), soll.size());
    for (size_t i = 0; i < soll.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(plan.etiketten[i].datensatz, soll[i].datensatz);
      EXPECT_EQ(plan.etiketten[i].layout, soll[i].layout);
      EXPECT_EQ(plan.etiketten[i].zweite_karte_folgt, soll[i].zweite_karte_folgt);
      EXPECT_EQ(plan.etiketten[i].zweite_karte, soll[i].zweite_karte);
    }
  }

  test::TempFolder dir;
  db::Recordset rs;
};

TEST_F(Hauptfensterwahl, EigenesLayoutErsatzlayoutUndMedikation) {
  const std::string ordner = dir.path() + "\\layouts";
  ASSERT_TRUE(CreateDirectoryA(ordner.c_str(), nullptr));
  const std::string standard = Layout(dir.path() + "\\Standard.lay", "10,5* 7,40 cm (Hochformat)", "2");
  const std::string patient = Layout(ordner + "\\Patient.lay", "Benutzerdefiniert", "3", "2", "2");
  const std::string patient2 = Layout(ordner + "\\Patient_2.lay", "Benutzerdefiniert", "9", "2", "2");
  // The substitute of the standard layout is missing.
  Warteschlange({{"", 1},               // standard layout, fits
                 {"Patient.lay", 4},    // its own layout, found; rows above its 3: a second card
                 {"patient.lay", 1},    // differs only in case: not found, the standard layout
                 {"Fehlt.lay", 1},      // missing: the standard layout
                 {"Patient.lay", 3},    // its own again, fits
                 {"", 5}});             // too many rows for the standard layout, whose substitute is missing
  Layoutwahl wahl = Wahl(standard);
  auto v = Vorgaben(6);
  v.layout = standard;
  v.Orvessa = true;
  const auto plan = Druckplan_erstellen(v, wahl);
  Karten_pruefen(plan, {{0, standard, false, false},
                        {1, patient, true, false},
                        {1, patient2, false, true},
                        {2, standard, false, false},
                        {3, standard, false, false},
                        {4, patient, false, false},
                        {5, standard, false, false}});
  EXPECT_TRUE(plan.etiketten[6].ersatzlayout_danach) << "the last record's rows overflow";
  EXPECT_EQ(plan.etiketten[6].bogen, 1);
  // The layouts' sheets as their files give them.
  EXPECT_EQ(wahl.Mass(patient).Zeilen(), 2);
  EXPECT_EQ(wahl.Mass(patient).Spalten(), 2);
  EXPECT_EQ(wahl.Mass(patient).Varohoehe, "50");
}

// Three rules of the second card that keep a label from being wrong: a record without a layout of its
// own whose rows do not fit gets its second card from the substitute of the layout in use (else the
// rows above the maximum were left off without any card); after a record with a second card, a record
// whose layout sets no maximum gets none (a flag left from the record before is no reason for a
// card); and the substitute beside a layout in a folder with ".lay" in its name is looked for there,
// not in a folder of another name.
TEST_F(Hauptfensterwahl, ZweiteKarteNurWennDieZeilenDesEigenenLayoutsNichtReichen) {
  const std::string vorlagen = dir.path() + "\\Vorlagen.layouts";
  ASSERT_TRUE(CreateDirectoryA(vorlagen.c_str(), nullptr));
  ASSERT_TRUE(CreateDirectoryA((dir.path() + "\\layouts").c_str(), nullptr));
  const char* format = "10,5* 7,40 cm (Hochformat)";
  const std::string standard = Layout(vorlagen + "\\Standard.lay", format, "2");
  const std::string ersatz = Layout(vorlagen + "\\Standard_2.lay", format, "9");
  const std::string ohne_maximum = Layout(dir.path() + "\\layouts\\OhneMaximum.lay", format, "");
  Layout(dir.path() + "\\layouts\\OhneMaximum_2.lay", format, "9");
  Warteschlange({{"", 4},                 // no layout of its own, rows above the standard's 2
                 {"OhneMaximum.lay", 5},  // its own layout sets no maximum
                 {"", 1}});               // fits
  Layoutwahl wahl = Wahl(standard);
  auto v = Vorgaben(3);
  v.layout = standard;
  v.Orvessa = true;
  const auto plan = Druckplan_erstellen(v, wahl);
  Karten_pruefen(plan, {{0, standard, true, false},
                        {0, ersatz, false, true},
                        {1, ohne_maximum, false, false},
                        {2, standard, false, false}});
  EXPECT_FALSE(plan.etiketten[2].ersatzlayout_danach) << "no maximum, no check";
}

TEST(Layoutwahl, TexteDesHauptfensters) {
  test::TempFolder t;
  const std::string ordner = t.path() + "\\layouts";
  ASSERT_TRUE(CreateDirectoryA(ordner.c_str(), nullptr));
  {
    std::ofstream(ordner + "\\Patient.lay") << "x";
    std::ofstream(ordner + "\\Patient_2.lay") << "x";
  }
  const std::string std_pfad = t.path() + "\\Standard.lay";
  const std::string eigen = ordner + "\\Patient.lay";

  auto b = Benutzerlayout_wahl("Patient.lay", t.path(), std_pfad, std_pfad);
  ASSERT_TRUE(b.wechsel);
  EXPECT_EQ(b.wechsel->pfad, eigen);
  EXPECT_EQ(b.wechsel->hinweis, "Dateiname: " + eigen + " (Benutzerdefiniertes Etikettenlayout)");
  EXPECT_EQ(b.tooltip, "Benutzerdefiniertes Etikettenlayout erfolgreich geladen.");

  b = Benutzerlayout_wahl("Patient.lay", t.path(), eigen, std_pfad);
  EXPECT_FALSE(b.wechsel) << "in use already";
  EXPECT_EQ(b.tooltip, "");

  for (const char* name : {"patient.lay", "Fehlt.lay", "layouts\\Patient.lay"}) {
    b = Benutzerlayout_wahl(name, t.path(), eigen, std_pfad);
    ASSERT_TRUE(b.wechsel) << name;
    EXPECT_EQ(b.wechsel->pfad, std_pfad);
    EXPECT_EQ(b.wechsel->hinweis, " Dateiname: " + std_pfad);
    EXPECT_EQ(b.tooltip, eigen + "(Benutzerdefiniertes Etikettenlayout) Datei nicht gefunden. Nutze aktuelles Standard "
                                 "Formular " + std_pfad);
  }
  EXPECT_FALSE(Benutzerlayout_wahl("", t.path(), std_pfad, std_pfad).wechsel);
  EXPECT_FALSE(Benutzerlayout_wahl("", t.path(), eigen, "").wechsel) << "no standard layout to go back to";

  auto e = Ersatzlayout_wahl(eigen, std_pfad);
  EXPECT_TRUE(e.zweite_karte);
  ASSERT_TRUE(e.wechsel);
  EXPECT_EQ(e.wechsel->pfad, ordner + "\\Patient_2.lay");
  EXPECT_EQ(e.meldung, "");
  e = Ersatzlayout_wahl(std_pfad, std_pfad);
  EXPECT_FALSE(e.zweite_karte);
  EXPECT_FALSE(e.wechsel);
  EXPECT_EQ(e.meldung, "Ersatzlayout für 2. Aufkleber wurde nicht gefunden: " + t.path() + "\\Standard_2.lay");
  EXPECT_EQ(e.tooltip, std_pfad + " ErsatzLayout zum Druck der 2. Karte nicht gefunden. Nutze aktuelles Standard "
                                  "Formular " + std_pfad);

  EXPECT_EQ(Medikation_Warnung(4, "2"),
            "Achtung: Die Medikation Nr.  4 ist höher als in diesem Etikett Layout als maximale Anzahl Druckzeilen "
            "definiert wurde (2)");
}

}  // namespace
