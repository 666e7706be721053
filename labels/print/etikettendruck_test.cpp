// Printing labels: placement on the sheet and the print run's loops, over printers that record
// every page as a metafile.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <tuple>

#include "forms/globals.h"
#include "forms/printer_recording.h"
#include "forms/units.h"
#include "base/vb_convert.h"
#include "print/druckablauf.h"
#include "print/etikettendruck.h"
#include "tests/code39.h"
#include "tests/emf_page.h"

namespace {

using namespace etikettendruck;
namespace el = etikettenlayout;
using el::Art;

el::Objekt Objekt(Art art, int index, std::string inhalt, double links, double oben, double breite, double hoehe) {
  el::Objekt o;
  o.art = art, o.index = index, o.inhalt = std::move(inhalt);
  o.links = links, o.oben = oben, o.breite = breite, o.hoehe = hoehe;
  return o;
}

// 254 dots per inch: 10 device units per millimetre; printable area 200 x 287 mm.
const forms::PageGeometry kA4 = forms::SheetGeometry(210, 297, 254, 254, 5);
// The 297 mm sheet less 5 mm at the top and at the bottom. It has to change together with kA4,
// since the tests work out the run's vertical scale from it.
constexpr double kHp = 287;

// The sizes are text because the window's fields take them as text; Etiketten turns them into
// numbers again with Val. An empty row count leaves the number of rows to the label height.
struct Format {
  const char* name;
  const char* hoehe;
  const char* breite;
  const char* zeilen;
  const char* spalten;
};
// By their heights these three give 4 rows (75), 1 row (125) and 2 rows (150) a sheet, which the
// expected sheet numbers below rest on.
const Format k4Zeilen{"10,5* 7,40 cm (Hochformat)", "75", "105", "", "1"};
const Format k1Zeile{"9,0*10,5 cm (ELTRON)", "125", "90", "", "1"};
const Format kPellano{"Pellano 1", "150", "140", "", "1"};
// Labels of 60 by 60 mm: a column is 60 mm across, a row 63 mm down with the gap.
Format Benutzer(const char* zeilen, const char* spalten) { return {"Benutzerdefiniert", "60", "60", zeilen, spalten}; }

// Plays the preview and the run's window in one object. A test fills the queue and the layout,
// sets the fields that answer the run's questions, and afterwards reads what the run called from
// the fields that note it.
class Fenster : public forms::Form, public Etikettenvorschau, public Druckfenster {
 public:
  Fenster() : Etikettenvorschau(this), Druckfenster(abbruch_wert) {
    Anschluss a;
    a.adoPrimaryRS = &rs;
    Vorschau_anschliessen(a);
  }
  Etikettenvorschau& Vorschau() override { return *this; }
  db::Recordset& Datensatz() override { return rs; }

  void Druckmodus(bool an) override { modus.push_back(an); }
  void Fortschritt(long g, long n) override {
    fortschritt = {g, n};
    // The cancel comes when the count reaches abbrechen_bei exactly. Counting starts at 1, so 0
    // means no cancel, and the count goes on over a second run of the same window.
    if (++durchgaenge == abbrechen_bei) abbruch = true;
  }
  bool Medikation_zu_hoch(long datensatz, const std::string&) override {
    db::Value v;
    // The run's record number is one below the number GetAt takes. A record that cannot be read
    // gets no second card. The answer goes by the record's name, so a test picks the records
    // through zweitkarte, and the layout asked about plays no part.
    return rs.GetAt(datensatz + 1, 0, v).ok() && zweitkarte.count(v.ToText()) != 0;
  }
  void Standardlayout_laden() override { ++standard; }
  bool Weiter_drucken() override { return weiter; }
  void Neu_starten() override { ++neustarts; }
  void Ini_schreiben(const std::string& k, const std::string& w) override { ini.emplace_back(k, w); }
  // Adds the time up instead of waiting, so a test can check the pauses without taking that long.
  void Warten(float s) override { pausen += s; }

  void Datensaetze(int n) {
    std::vector<db::Recordset::Row> rows;
    for (int i = 1; i <= n; ++i) rows.push_back({db::Value::Text("R" + std::to_string(i))});
    rs.Open({{"Name"}}, rows);
  }
  // A layout with one data field showing the record's name at (10, 5) of the label, and the
  // objects given.
  void Layout(const Format& f, std::vector<el::Objekt> weitere = {}, const std::string& schriftart = "") {
    Etikettenformat = f.name, Varohoehe = f.hoehe, Varobreite = f.breite;
    benutzerdef_anzahl_zeilen = f.zeilen, benutzerdef_anzahl_spalten = f.spalten;
    // These become the edges that Position checks against: 100 mm to the right and 70 mm to the
    // bottom. A test that places objects further down has to raise the height after this call.
    picSource.ScaleWidth(100);
    picSource.ScaleHeight(70);
    el::Layout l;
    l.format = f.name;
    l.schriftart = schriftart;
    l.objekte.push_back(Objekt(Art::txtFields, 1, "Name", 10, 5, 30, 5));
    for (auto& o : weitere) l.objekte.push_back(std::move(o));
    // The count kept for a kind of object is its highest index, not how many there are: indexes 1
    // and 3 of one kind give 3.
    for (const auto& o : l.objekte)
      l.anzahl[el::Artnummer(o.art)] = std::max<double>(l.anzahl[el::Artnummer(o.art)], o.index);
    Layoutmodell_setzen(std::move(l));
  }

  bool abbruch_wert = false;
  db::Recordset rs;
  std::vector<bool> modus;
  std::pair<long, long> fortschritt{0, 0};
  long abbrechen_bei = 0;  // the pass (second cards included) in which cancel is pressed
  long durchgaenge = 0;
  std::set<std::string> zweitkarte;
  int standard = 0, neustarts = 0;
  bool weiter = false;
  float pausen = 0;
  std::vector<std::pair<std::string, std::string>> ini;
};

// Puts a recording print system with two printers in place of the real one, so pages are kept as
// data. The jobs gather in the fixture, so a test that runs several cases clears them in between.
class Druck : public ::testing::Test {
 protected:
  forms::RecordingPrintSystem system{{"Etiketten A", "Etiketten B"}, kA4};
  void SetUp() override {
    // 15 twips a pixel is a 96 dpi screen; fixing it keeps sizes independent of the machine's
    // display.
    forms::TwipsPerPixel_festlegen(15);
    forms::set_print_system(&system);
    forms::set_error_sink([](const std::string& e) { fprintf(stderr, "forms: %s\n", e.c_str()); });
  }
  void TearDown() override {
    // The print system is a member of the fixture and is handed over as a pointer, so it is taken
    // out before the member is destroyed.
    forms::set_print_system(nullptr);
    forms::TwipsPerPixel_festlegen(0);
  }

  // A printed label: record name, sheet (counted over all jobs), row and column, taken back from
  // the text's position (a data field at Left 10, Top 5; feeds 0).
  struct Etikett {
    std::string name;
    int bogen, zeile, spalte;
    bool operator==(const Etikett&) const = default;
  };
  // Works backwards from the recorded position, so it holds just for layouts whose texts are the
  // one data field, with feeds of 0. A fixed text in the layout would be read as a further label.
  std::vector<Etikett> Etiketten(const Fenster& f) const {
    std::vector<Etikett> e;
    const double H = vb::Val(f.Varohoehe), W = vb::Val(f.Varobreite);
    int bogen = 0;
    for (const auto& job : system.jobs())
      for (const auto& page : job.pages) {
        for (const auto& t : page.texts) {
          // Device units to millimetres across, and to the run's stretched units down. Row 3 of a
          // 75 mm label prints at 5 + 3 * 78 = 239 units, which is 2234 device units; back through
          // this line that is 238.97, and (238.97 - 5) / 78 rounds to row 3.
          const double x = t.x / 10.0, y = t.y / 10.0 * (kHp + 20) / kHp;
          e.push_back({t.text, bogen, static_cast<int>(std::lround((y - 5) / (H + 3))),
                       static_cast<int>(std::lround((x - 10) / W))});
        }
        // Counts a page without texts too and is not reset between jobs, so a blank sheet would
        // show as a gap in the numbers.
        ++bogen;
      }
    return e;
  }
  int Seiten() const {
    int n = 0;
    for (const auto& j : system.jobs()) n += static_cast<int>(j.pages.size());
    return n;
  }
};

// ---------------------------------------------------------------------------------------------

TEST(Zeilen, ProBogenNachFormatUndZeilenzahl) {
  // A usable custom count wins over the height: "3" at 75 mm gives 3 instead of 4. Zero, a
  // negative count and text that is no number fall back to the height, so "x" at 150 gives 2. The
  // height is not divided into the page: 75 gives 4 rows, but 74.5 gives 1.
  struct Fall {
    const char* zeilen;
    double hoehe;
    int R;
  } faelle[] = {{"", 75, 4}, {"", 150, 2}, {"", 116, 2}, {"", 210, 2}, {"", 125, 1}, {"", 74.5, 1},
                {"3", 75, 3}, {"0", 75, 4}, {"2.5", 125, 3}, {"1.5", 125, 1}, {"x", 150, 2}, {"-2", 75, 4}};
  for (const auto& f : faelle) EXPECT_EQ(Zeilen_pro_Bogen(f.zeilen, f.hoehe), f.R) << f.zeilen << " " << f.hoehe;
}

TEST_F(Druck, PositionenNachFormatZeileUndSpalte) {
  Fenster f;
  struct Fall {
    Format format;
    double einzug_oben, einzug_links;
    double links, oben;
    int rahmen;
    Objektart art;
    int zeile, spalte;
    std::optional<Punkt> erwartet;
  };
  // Width and height differ here, so mixing them up would show: row 1, column 2 is 4 + 2 * 70 =
  // 144 across and 5 + 63 = 68 down.
  const Format benutzer{"Benutzerdefiniert", "60", "70", "", "3"};
  // The edge cases use edges of 100 and 70. Left 97 with a feed of 5 makes 102 and is dropped,
  // while 95 just reaches 100 and stays. Downwards the feed does not count, so Top 69 stays and 71
  // is dropped. The background at 97 is placed all the same, because it is asked for without the
  // check.
  const Fall faelle[] = {
      {k4Zeilen, 0, 0, 10, 5, 0, Objektart::Text, 0, 0, Punkt{10, 5}},
      {k4Zeilen, 0, 0, 10, 5, 0, Objektart::Text, 3, 0, Punkt{10, 239}},
      {k4Zeilen, 0, 0, 10, 5, 0, Objektart::Text, 0, 2, Punkt{10, 5}},  // columns only in custom formats
      {benutzer, 0, 0, 4, 5, 0, Objektart::Text, 0, 0, Punkt{4, 5}},
      {benutzer, 0, 0, 4, 5, 0, Objektart::Text, 0, 1, Punkt{74, 5}},
      {benutzer, 0, 0, 4, 5, 0, Objektart::Text, 1, 2, Punkt{144, 68}},
      {kPellano, 0, 0, 10, 60, 1, Objektart::Text, 0, 0, Punkt{10, 60}},
      {kPellano, 0, 0, 10, 60, 1, Objektart::Barcode, 1, 0, Punkt{156, 60 + 27 - 110}},
      {kPellano, 0, 0, 10, 20, 0, Objektart::Text, 1, 0, Punkt{155, 130}},
      {kPellano, 0, 0, 10, 20, 0, Objektart::Bild, 1, 0, Punkt{156, 130}},
      {kPellano, 0, 0, 10, 20, 0, Objektart::Hintergrund, 1, 0, Punkt{155, 130}},
      {k4Zeilen, 5, 0, 10, 71, 0, Objektart::Text, 0, 0, std::nullopt},        // 1 mm below the bottom edge
      {k4Zeilen, 5, 0, 10, 69, 0, Objektart::Text, 0, 0, Punkt{10, 74}},       // 1 mm above it
      {k4Zeilen, 0, 5, 97, 10, 0, Objektart::Text, 0, 0, std::nullopt},        // Left + 5 passes the right edge
      {k4Zeilen, 0, 5, 95, 10, 0, Objektart::Text, 0, 0, Punkt{100, 10}},
      {k4Zeilen, 0, 5, 97, 10, 0, Objektart::Hintergrund, 0, 0, Punkt{102, 10}},  // never tested
  };
  for (const auto& c : faelle) {
    f.Layout(c.format);
    f.Faktor_oben_spezial = -110;
    // One window serves all the cases, so both feeds are set afresh for each; otherwise a feed of
    // 5 would carry over into the next case.
    f.einzug_oben = c.einzug_oben, f.einzug_links = c.einzug_links;
    auto p = Position(f, c.links, c.oben, c.rahmen, c.art, c.art != Objektart::Hintergrund, c.zeile, c.spalte);
    SCOPED_TRACE(std::string(c.format.name) + " row " + std::to_string(c.zeile) + " col " + std::to_string(c.spalte));
    ASSERT_EQ(p.has_value(), c.erwartet.has_value());
    if (p) {
      EXPECT_NEAR(p->x, c.erwartet->x, 1e-9);
      EXPECT_NEAR(p->y, c.erwartet->y, 1e-9);
    }
  }
}

// Pellano: an object marked in the designer lands 27 + F below its own place on the second card.
TEST_F(Druck, PellanoMarkierteObjekte) {
  Fenster f;
  f.Layout(kPellano);
  // Raised after Layout, which sets 70: Top 120 would otherwise lie beyond the bottom edge and
  // give no position. With the factor of -110 the result is 120 + 27 - 110 = 37.
  f.picSource.ScaleHeight(150);
  f.Faktor_oben_spezial = -110;
  auto p = Position(f, 10, 120, 1, Objektart::Text, true, 1, 0);
  ASSERT_TRUE(p);
  EXPECT_NEAR(p->x, 156, 1e-9);
  EXPECT_NEAR(p->y, 37, 1e-9);
}

TEST_F(Druck, EtikettAufDerSeite) {
  Fenster f;
  f.Datensaetze(1);
  el::Objekt fest = Objekt(Art::Lbl_txtfields, 1, "fest", 20, 30, 30, 5);
  fest.fett = true, fest.schriftgroesse = 14, fest.farbe = 0x0000FF;
  // Top 69 is inside the preview's edge of 70, so it is the page check in Druckflaeche::Text that
  // has to drop "unten": in row 3 it starts at 69 + 234 = 303 of 307 units, which leaves too
  // little for its height. The label with empty text must leave no text on the page either.
  f.Layout(k4Zeilen,
           {fest, Objekt(Art::Lbl_txtfields, 2, "", 20, 40, 30, 5),
            // in row 3 its text would run past the page
            Objekt(Art::Lbl_txtfields, 3, "unten", 20, 69, 30, 5)},
           "Arial");
  f.Ausrichtung = "";
  // The end of the range is one past the last record, so 1 to 2 prints one record. Rows count from
  // 0, which makes 3 the last of the four.
  f.Druck_DS_VON = 1, f.Druck_DS_BIS = 2, f.DRUCK_Zeile_Beginn = 3;
  Etiketten_drucken(f);

  ASSERT_EQ(system.jobs().size(), 1u);
  ASSERT_EQ(system.jobs()[0].pages.size(), 1u);
  const auto& page = system.jobs()[0].pages[0];
  auto seite = test::ReadEmf(page.emf());
  std::vector<std::string> texte;
  for (const auto& t : seite.texts) texte.push_back(t.text);
  EXPECT_EQ(texte, (std::vector<std::string>{"R1", "fest"}));
  ASSERT_EQ(seite.texts.size(), 2u);
  // Device units for one unit down: 10 a millimetre, squeezed by 287 / 307, so about 9.35. The
  // name at 5 + 234 = 239 units is expected near 2234. Across there is no squeeze, and Left 10 is
  // simply 100.
  const double y_einheit = kHp / (kHp + 20) * 10;
  EXPECT_NEAR(seite.texts[0].x, 100, 1);
  EXPECT_NEAR(seite.texts[0].y, (5 + 3 * 78) * y_einheit, 1);
  EXPECT_NEAR(seite.texts[1].x, 200, 1);
  EXPECT_NEAR(seite.texts[1].y, (30 + 3 * 78) * y_einheit, 1);
  // Every text takes the layout's font name, its other properties are its own.
  EXPECT_EQ(std::wstring(seite.texts[1].font.lfFaceName), L"Arial");
  EXPECT_GE(seite.texts[1].font.lfWeight, FW_BOLD);
  // The layout's 0x0000FF is red, since the low byte of a colour holds the red part.
  EXPECT_EQ(seite.texts[1].color, RGB(255, 0, 0));
  EXPECT_EQ(page.orientation, forms::vbPRORPortrait);
}

TEST_F(Druck, QuerformatFuerJedesEtikett) {
  Fenster f;
  f.Datensaetze(1);
  f.Layout({"14,8*10,5 cm (Querformat)", "150", "105", "", "1"});
  f.Ausrichtung = "quer";
  f.Druck_DS_VON = 1, f.Druck_DS_BIS = 2;
  Etiketten_drucken(f);
  ASSERT_EQ(Seiten(), 1);
  EXPECT_EQ(system.jobs()[0].pages[0].orientation, forms::vbPRORLandscape);
}

// A data barcode and a fixed one, drawn for each record: played back, the page's bars read as the
// texts. 192 dots per inch: two device units a screen pixel, so the bars keep whole widths.
TEST_F(Druck, BarcodesLesenSichZurueck) {
  forms::RecordingPrintSystem fein{{"Fein"}, forms::SheetGeometry(210, 297, 192, 192, 5)};
  forms::set_print_system(&fein);
  // Puts the fixture's print system back even when an ASSERT leaves the test early. Declared after
  // fein, it is destroyed before it, so the global pointer does not outlive the object it points
  // to.
  struct Zurueck {
    forms::PrintSystem* s;
    ~Zurueck() { forms::set_print_system(s); }
  } zurueck{&system};
  Fenster f;
  ASSERT_TRUE(f.Load());  // the boxes draw into their windows' images
  f.Datensaetze(2);
  el::Objekt daten = Objekt(Art::picBarCode, 1, "Name", 10, 20, 60, 12);
  el::Objekt fest = Objekt(Art::lbl_picBarCode, 1, "FEST-1", 10, 40, 60, 12);
  for (el::Objekt* o : {&daten, &fest}) o->strichhoehe = "30", o->strichbreite = "2";
  f.Layout(k4Zeilen, {daten, fest});
  f.Druck_DS_VON = 1, f.Druck_DS_BIS = 3;
  Etiketten_drucken(f);
  ASSERT_EQ(fein.jobs().size(), 1u);
  ASSERT_EQ(fein.jobs()[0].pages.size(), 1u);
  const auto& page = fein.jobs()[0].pages[0];
  // Two barcodes for each of two records; both labels fit on one sheet of four rows.
  ASSERT_EQ(page.pictures.size(), 4u);
  const auto& g = page.geometry;
  test::Playback bild(page.emf(), g.sheet_width, g.sheet_height);
  ASSERT_TRUE(bild.ok());
  std::vector<std::string> gelesen;
  for (const auto& p : page.pictures) {
    // Scans one line through the middle of the picture. The rectangle counts from the printable
    // area and the played back bitmap from the sheet's corner, hence the added offsets. Four extra
    // pixels on either side give the reader a light margin before the first bar and after the
    // last.
    const int y = (p.rect.top + p.rect.bottom) / 2 + g.offset_y;
    std::vector<bool> dunkel;
    for (int x = p.rect.left + g.offset_x - 4; x < p.rect.right + g.offset_x + 4; ++x)
      dunkel.push_back(GetRValue(bild.pixel(x, y)) < 128);
    auto c = test::code39_lesen(dunkel);
    gelesen.push_back(c ? c->text : "?");
  }
  EXPECT_EQ(gelesen, (std::vector<std::string>{"R1", "FEST-1", "R2", "FEST-1"}));
}

// ---------------------------------------------------------------------------------------------
// The run's loops.

TEST_F(Druck, BoegenZeilenUndSpalten) {
  struct Fall {
    const char* name;
    Format format;
    int datensaetze;
    double von;
    std::int32_t bis;
    std::int16_t beginn;
    std::vector<Etikett> erwartet;
  };
  // The start row holds for later sheets too: from row 2 of 4 there are two labels a sheet, so R3
  // opens sheet 1 in row 2 again and six records take three sheets. In the last case R2 is found
  // at x = 155 and y = 115, and (155 - 10) / 140 and (115 - 5) / 153 round to 1 and 1.
  const Fall faelle[] = {
      {"4 rows from row 2", k4Zeilen, 6, 1, 7, 2,
       {{"R1", 0, 2, 0}, {"R2", 0, 3, 0}, {"R3", 1, 2, 0}, {"R4", 1, 3, 0}, {"R5", 2, 2, 0}, {"R6", 2, 3, 0}}},
      {"2 x 3 custom", Benutzer("2", "3"), 7, 1, 8, 0,
       {{"R1", 0, 0, 0}, {"R2", 0, 0, 1}, {"R3", 0, 0, 2}, {"R4", 0, 1, 0}, {"R5", 0, 1, 1}, {"R6", 0, 1, 2},
        {"R7", 1, 0, 0}}},
      {"1 x 3 custom", Benutzer("1", "3"), 2, 1, 3, 0, {{"R1", 0, 0, 0}, {"R2", 0, 0, 1}}},
      {"a range inside the queue", k4Zeilen, 5, 2, 4, 0, {{"R2", 0, 0, 0}, {"R3", 0, 1, 0}}},
      {"a range beyond the queue ends with its last record", k4Zeilen, 3, 2, 10, 0,
       {{"R2", 0, 0, 0}, {"R3", 0, 1, 0}}},
      {"one label a sheet", k1Zeile, 3, 1, 4, 0, {{"R1", 0, 0, 0}, {"R2", 1, 0, 0}, {"R3", 2, 0, 0}}},
      // The second row lies 145 mm to the right and 110 mm below its Top (F = -110): read back
      // as column 1 of row 1.
      {"Pellano: the second row beside the first", kPellano, 3, 1, 4, 0,
       {{"R1", 0, 0, 0}, {"R2", 0, 1, 1}, {"R3", 1, 0, 0}}},
  };
  for (const auto& c : faelle) {
    SCOPED_TRACE(c.name);
    system.jobs().clear();
    Fenster f;
    f.Datensaetze(c.datensaetze);
    f.Layout(c.format);
    f.Druck_DS_VON = c.von, f.Druck_DS_BIS = c.bis, f.DRUCK_Zeile_Beginn = c.beginn;
    Etiketten_drucken(f);
    auto e = Etiketten(f);
    EXPECT_EQ(e, c.erwartet);
    // Progress has to end at the number of labels printed, also where the range reaches past the
    // queue.
    EXPECT_EQ(f.fortschritt.first, static_cast<long>(c.erwartet.size()));
    EXPECT_EQ(f.modus, (std::vector<bool>{true, false}));
    // A finished run ends by clearing the stored rest, so nothing is left to be continued.
    EXPECT_EQ(f.ini.back(), (std::pair<std::string, std::string>{"von_rest", "0"}));
  }
}

TEST_F(Druck, OhneBereichGeschiehtNichts) {
  Fenster f;
  f.Datensaetze(3);
  f.Layout(k4Zeilen);
  f.Druck_DS_VON = 0, f.Druck_DS_BIS = 0;
  Etiketten_drucken(f);
  // A range of 0 to 0 has to end the run before it touches anything: no job, no switch to print
  // mode, and no ini entry, so a rest stored earlier keeps its value.
  EXPECT_TRUE(system.jobs().empty());
  EXPECT_TRUE(f.modus.empty());
  EXPECT_TRUE(f.ini.empty());
}

TEST_F(Druck, DruckerNachGeraetenamen) {
  // The device name is compared with its case, so "etiketten b" counts as unknown. An unknown name
  // is no error; the run stays with the printer already selected.
  for (auto [name, erwartet] : {std::pair{"Etiketten B", "Etiketten B"}, std::pair{"etiketten b", "Etiketten A"},
                                std::pair{"Nirgends", "Etiketten A"}}) {
    system.jobs().clear();
    // The pass before may have left "Etiketten B" selected, which would then be the printer an
    // unknown name falls back to.
    forms::SelectPrinter({"Etiketten A"});
    Fenster f;
    f.Datensaetze(1);
    f.Layout(k4Zeilen);
    f.DRUCKER = name;
    f.Druck_DS_VON = 1, f.Druck_DS_BIS = 2;
    Etiketten_drucken(f);
    ASSERT_EQ(system.jobs().size(), 1u);
    EXPECT_EQ(system.jobs()[0].device_name, erwartet) << name;
  }
}

TEST_F(Druck, ZweiteKarte) {
  struct Fall {
    const char* name;
    Format format;
    std::int16_t beginn;
    int datensaetze;
    std::vector<Etikett> erwartet;
  };
  // The second card takes the next free place after the first. From the last row that is row 0 of
  // a new sheet, not the start row 3, and R2 goes on in row 1. With three columns it stays in the
  // same row: R1 in column 1, its second card in column 2.
  const Fall faelle[] = {
      {"one column, row 1", k4Zeilen, 1, 2, {{"R1", 0, 1, 0}, {"R1", 0, 2, 0}, {"R2", 0, 3, 0}}},
      {"one column, last row", k4Zeilen, 3, 2, {{"R1", 0, 3, 0}, {"R1", 1, 0, 0}, {"R2", 1, 1, 0}}},
      {"three columns, last row", Benutzer("2", "3"), 0, 5,
       {{"R2", 0, 0, 0}, {"R3", 0, 0, 1}, {"R4", 0, 0, 2}, {"R5", 0, 1, 0}, {"R1", 0, 1, 1}, {"R1", 0, 1, 2}}},
  };
  for (const auto& c : faelle) {
    SCOPED_TRACE(c.name);
    system.jobs().clear();
    Fenster f;
    f.Orvessa = true;
    f.Datensaetze(c.datensaetze);
    f.Layout(c.format);
    f.DRUCK_Zeile_Beginn = c.beginn;
    if (c.datensaetze == 5) {
      // R1 comes last: its first card in column 1 of the last row, the second beside it.
      db::Recordset::Row r1 = {db::Value::Text("R1")};
      std::vector<db::Recordset::Row> rows;
      for (int i = 2; i <= 5; ++i) rows.push_back({db::Value::Text("R" + std::to_string(i))});
      rows.push_back(r1);
      f.rs.Open({{"Name"}}, rows);
      f.Druck_DS_VON = 1, f.Druck_DS_BIS = 6;
    } else {
      f.Druck_DS_VON = 1, f.Druck_DS_BIS = c.datensaetze + 1;
    }
    f.zweitkarte = {"R1"};
    Etiketten_drucken(f);
    EXPECT_EQ(Etiketten(f), c.erwartet);
    // The second card prints with another layout, so the standard one has to be loaded again
    // afterwards, and once is enough for one such record.
    EXPECT_EQ(f.standard, 1);
    EXPECT_FALSE(f.Zweitkarte_aktiv);
    // The extra pass for the second card must not leave the progress short of its total or past
    // it.
    EXPECT_EQ(f.fortschritt.first, f.fortschritt.second);
  }
}

TEST_F(Druck, AchtBoegenJeAuftrag) {
  Fenster f;
  f.Datensaetze(9);
  f.Layout(k1Zeile);
  f.Druck_DS_VON = 1, f.Druck_DS_BIS = 10;
  Etiketten_drucken(f);
  // One label a sheet makes nine sheets, which are split into a job of eight and a job of one.
  // Both have to be ended, with pauses that add up to 2.
  ASSERT_EQ(system.jobs().size(), 2u);
  EXPECT_EQ(system.jobs()[0].pages.size(), 8u);
  EXPECT_EQ(system.jobs()[1].pages.size(), 1u);
  EXPECT_TRUE(system.jobs()[0].ended && system.jobs()[1].ended);
  EXPECT_EQ(f.pausen, 2.0f);
  EXPECT_EQ(Etiketten(f).size(), 9u);
}

TEST_F(Druck, XmlStapelFortsetzen) {
  for (bool weiter : {true, false}) {
    SCOPED_TRACE(weiter);
    system.jobs().clear();
    Fenster f;
    f.Anbindung = "XML";
    f.weiter = weiter;
    f.Datensaetze(20);
    f.Layout(k1Zeile);
    f.Druck_DS_VON = 1, f.Druck_DS_BIS = 21;
    Etiketten_drucken(f);
    // With this connection the run stops after the first eight sheets whatever the answer is; the
    // answer decides whether the rest is stored or dropped.
    EXPECT_EQ(Etiketten(f).size(), 8u);
    using Paar = std::pair<std::string, std::string>;
    if (weiter) {
      EXPECT_EQ(f.neustarts, 1);
      // The blank before the numbers is the place for the sign that VB's Str leaves in front of a
      // positive number. The list ends here: a closing "0" for von_rest, as in other runs, would
      // wipe out the rest just stored for the restart.
      EXPECT_EQ(f.ini, (std::vector<Paar>{{"von_rest", " 7"}, {"bis_rest", " 21"}}));
    } else {
      EXPECT_EQ(f.neustarts, 0);
      // Declining clears both ends of the rest, and the normal end of the run then writes von_rest
      // once more.
      EXPECT_EQ(f.ini, (std::vector<Paar>{{"von_rest", "0"}, {"bis_rest", "0"}, {"von_rest", "0"}}));
      EXPECT_EQ(f.modus, (std::vector<bool>{true, false}));
    }
  }
}

TEST_F(Druck, AbbrechenUndAlterAbbruch) {
  {
    Fenster f;
    f.Datensaetze(6);
    f.Layout(k4Zeilen);
    f.Druck_DS_VON = 1, f.Druck_DS_BIS = 7;
    f.abbrechen_bei = 3;
    Etiketten_drucken(f);
    // Progress is reported before the label is drawn, so a cancel on the third pass leaves two
    // labels. The flag is taken back, the outcome stays in abgebrochen, and the job is still ended
    // properly.
    EXPECT_EQ(Etiketten(f).size(), 2u);
    EXPECT_FALSE(f.abbruch);
    EXPECT_TRUE(f.abgebrochen);
    EXPECT_TRUE(system.jobs().back().ended);
    // The next run of the same window is not taken as cancelled.
    f.abbrechen_bei = 0;
    Etiketten_drucken(f);
    EXPECT_FALSE(f.abgebrochen);
  }
  {
    // A cancel left from an earlier countdown does not stop the next run.
    system.jobs().clear();
    Fenster f;
    f.Datensaetze(3);
    f.Layout(k4Zeilen);
    f.Druck_DS_VON = 1, f.Druck_DS_BIS = 4;
    // Set before the run begins, so the run has to reset it at its start for the three labels to
    // print.
    f.abbruch = true;
    Etiketten_drucken(f);
    EXPECT_EQ(Etiketten(f).size(), 3u);
  }
  {
    // A cancel on the second card's pass returns to the standard layout.
    system.jobs().clear();
    Fenster f;
    f.Orvessa = true;
    f.zweitkarte = {"R1"};
    f.Datensaetze(3);
    f.Layout(k4Zeilen);
    f.Druck_DS_VON = 1, f.Druck_DS_BIS = 4;
    // R1's first card is pass 1 and its second card pass 2, so the cancel falls while the second
    // card is active and one label is on paper.
    f.abbrechen_bei = 2;
    f.Etikettenvorschau::Medikation_pruefen = nullptr;
    Etiketten_drucken(f);
    EXPECT_EQ(Etiketten(f).size(), 1u);
    EXPECT_FALSE(f.Zweitkarte_aktiv);
    EXPECT_EQ(f.standard, 1);
  }
}

}  // namespace
