// The queue of the test database printed from the main window onto printers that record every
// page as a metafile: the texts and pictures of the pages lie where the layout's millimetres, the
// label format, the rows per sheet and the start row put them, and every barcode on a played-back
// page reads as its record's text.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "forms/printer_recording.h"
#include "forms/units.h"
#include "queue/druckprobe.h"
#include "tests/code39.h"
#include "tests/emf_page.h"

namespace {

using namespace druckprobe;

// 192 dots per inch: two device units a screen pixel, so the bars keep whole widths.
constexpr int kDpi = 192;
const char kDrucker[] = "Etiketten EMF";

class Warteschlange : public Hauptfenster {
 protected:
  forms::RecordingPrintSystem system{{"Anderer", kDrucker}, forms::SheetGeometry(210, 297, kDpi, kDpi, 5)};
  void SetUp() override {
    Hauptfenster::SetUp();
    forms::set_print_system(&system);
  }
  void TearDown() override {
    Hauptfenster::TearDown();
    forms::set_print_system(nullptr);
  }
  // The run printed one job of one page of the four-row format: its texts are the cards' texts,
  // card by card from row 0 down, each where the layout puts it.
  void Karten_pruefen(const std::vector<std::vector<druckprobe::Text>>& karten);
};

struct GedruckterText {
  int seite;
  std::string text;
  double x, y;
};
struct GedrucktesBild {
  int seite;
  RECT rect;
  std::string code;  // what the bars read as, "?" when nothing
  int schmal = 0;    // narrow bar in device units
};

void Warteschlange::Karten_pruefen(const std::vector<std::vector<Text>>& karten) {
  ASSERT_EQ(system.jobs().size(), 1u);
  const auto& job = system.jobs()[0];
  ASSERT_EQ(job.pages.size(), 1u);
  const auto& g = job.pages[0].geometry;
  const auto seite = test::ReadEmf(job.pages[0].emf());
  std::vector<GedruckterText> soll;
  for (size_t zeile = 0; zeile < karten.size(); ++zeile)
    for (const auto& t : karten[zeile]) {
      const auto p = Geraet(k4Zeilen, Lage{0, static_cast<int>(zeile), 0}, t.platz, g.dpi_x, g.dpi_y, g.height);
      soll.push_back({0, t.text, p.x, p.y});
    }
  ASSERT_EQ(seite.texts.size(), soll.size());
  for (size_t i = 0; i < soll.size(); ++i) {
    SCOPED_TRACE("text " + std::to_string(i) + " " + soll[i].text);
    EXPECT_EQ(seite.texts[i].text, soll[i].text);
    EXPECT_NEAR(seite.texts[i].x, soll[i].x, 1);
    EXPECT_NEAR(seite.texts[i].y, soll[i].y, 1);
  }
}

TEST_F(Warteschlange, SeitenTragenJedesEtikettAnSeinemPlatz) {
  struct Fall {
    const char* name;
    Format format;
    std::int16_t start_zeile;
  };
  const Fall faelle[] = {
      {"4 rows from row 2: two sheets", k4Zeilen, 2},
      {"custom 2 x 2 from row 0: one sheet", Benutzer(60, 90, 2, 2), 0},
      {"custom 3 x 2 from row 1", Benutzer(60, 90, 3, 2), 1},
  };
  const auto saetze = Fixture();
  for (const auto& fall : faelle) {
    SCOPED_TRACE(fall.name);
    system.jobs().clear();
    frmlabel_queue1* w = Starten(fall.format);
    ASSERT_NE(w, nullptr);
    w->DRUCKER = kDrucker;
    w->Druck_DS_VON = 1;
    w->Druck_DS_BIS = 4;
    w->DRUCK_Zeile_Beginn = fall.start_zeile;
    w->Etiketten_drucken();

    ASSERT_EQ(system.jobs().size(), 1u);
    const auto& job = system.jobs()[0];
    EXPECT_EQ(job.device_name, kDrucker);
    EXPECT_TRUE(job.ended);

    // Expected, from the layout alone.
    std::vector<GedruckterText> soll_texte;
    std::vector<GedrucktesBild> soll_bilder;
    int seiten = 0;
    const auto& g = job.pages.empty() ? forms::PageGeometry{} : job.pages[0].geometry;
    ASSERT_FALSE(job.pages.empty());
    for (int i = 0; i < static_cast<int>(saetze.size()); ++i) {
      const Lage l = Lage_von(fall.format, fall.start_zeile, i);
      seiten = std::max(seiten, l.bogen + 1);
      for (const auto& c : Codes(saetze[i])) {
        const auto p = Geraet(fall.format, l, c.platz, g.dpi_x, g.dpi_y, g.height);
        soll_bilder.push_back(
            {l.bogen, RECT{static_cast<LONG>(std::lround(p.x)), static_cast<LONG>(std::lround(p.y)), 0, 0}, c.text,
             c.schmal * kDpi / 96});
      }
      for (const auto& t : Texte(saetze[i])) {
        const auto p = Geraet(fall.format, l, t.platz, g.dpi_x, g.dpi_y, g.height);
        soll_texte.push_back({l.bogen, t.text, p.x, p.y});
      }
    }
    ASSERT_EQ(static_cast<int>(job.pages.size()), seiten);

    // As printed: the metafiles' records, and each picture's bars read from the played-back page.
    std::vector<GedruckterText> ist_texte;
    std::vector<GedrucktesBild> ist_bilder;
    for (int s = 0; s < seiten; ++s) {
      const auto& page = job.pages[s];
      ASSERT_NE(page.emf(), nullptr);
      const auto seite = test::ReadEmf(page.emf());
      for (const auto& t : seite.texts) ist_texte.push_back({s, t.text, static_cast<double>(t.x), static_cast<double>(t.y)});
      test::Playback bild(page.emf(), page.geometry.sheet_width, page.geometry.sheet_height);
      ASSERT_TRUE(bild.ok());
      for (const auto& b : seite.bitmaps) {
        // Pictures at their natural size: their screen pixels at the printer's resolution.
        EXPECT_NEAR(b.dest.right - b.dest.left, b.source_width * kDpi / 96.0, 1);
        EXPECT_NEAR(b.dest.bottom - b.dest.top, b.source_height * kDpi / 96.0, 1);
        const int y = b.dest.top + kStrichHoehe * kDpi / 96 / 2 + page.geometry.offset_y;
        std::vector<bool> dunkel;
        for (int x = b.dest.left + page.geometry.offset_x - 4; x < b.dest.right + page.geometry.offset_x + 4; ++x)
          dunkel.push_back(GetRValue(bild.pixel(x, y)) < 128 || GetGValue(bild.pixel(x, y)) < 128);
        const auto c = test::code39_lesen(dunkel);
        ist_bilder.push_back({s, b.dest, c ? c->text : "?", c ? c->schmal : 0});
      }
    }

    ASSERT_EQ(ist_texte.size(), soll_texte.size());
    for (size_t i = 0; i < soll_texte.size(); ++i) {
      SCOPED_TRACE("text " + std::to_string(i) + " " + soll_texte[i].text);
      EXPECT_EQ(ist_texte[i].seite, soll_texte[i].seite);
      EXPECT_EQ(ist_texte[i].text, soll_texte[i].text);
      EXPECT_NEAR(ist_texte[i].x, soll_texte[i].x, 1);
      EXPECT_NEAR(ist_texte[i].y, soll_texte[i].y, 1);
    }
    ASSERT_EQ(ist_bilder.size(), soll_bilder.size());
    for (size_t i = 0; i < soll_bilder.size(); ++i) {
      SCOPED_TRACE("picture " + std::to_string(i) + " " + soll_bilder[i].code);
      EXPECT_EQ(ist_bilder[i].seite, soll_bilder[i].seite);
      EXPECT_NEAR(ist_bilder[i].rect.left, soll_bilder[i].rect.left, 1);
      EXPECT_NEAR(ist_bilder[i].rect.top, soll_bilder[i].rect.top, 1);
      EXPECT_EQ(ist_bilder[i].code, soll_bilder[i].code);
      EXPECT_EQ(ist_bilder[i].schmal, soll_bilder[i].schmal);
    }
    // The window is back as it was: the grid shows the queue again.
    EXPECT_TRUE(w->grid.Visible());
    EXPECT_FALSE(w->Label_print_msg.Visible());
  }
}

// A record with more medication rows than the layout holds gets a second card from the substitute
// layout beside the layout file, also when a folder of the path has ".lay" in its name; the run
// then goes on with the layout the user chose.
TEST_F(Warteschlange, ZweiteKarteAusDemErsatzlayoutImOrdnerMitPunktLay) {
  frmlabel_queue1* w = Starten(k4Zeilen);
  ASSERT_NE(w, nullptr);
  const std::string ordner = dir.path() + "\\Vorlagen.layouts";
  ASSERT_TRUE(CreateDirectoryA(ordner.c_str(), nullptr));
  const std::string pfad = Layout_schreiben(ordner, k4Zeilen);
  {
    // Record 1 fills rows a, b and t; record 2 rows a and b.
    ld::Layoutdatei d(pfad, "Probe");
    d.schreiben(ld::ebene::max_anzahl_medikationen_auf_etikett, "2");
  }
  const char* kZweite = "Zweite Karte";
  {
    ld::Layoutdatei d(ordner + "\\Probe_2.lay", "Ersatz");
    d.Name_schreiben("Ersatz");
    d.schreiben(ld::ebene::Combo_varo_hoehe, k4Zeilen.name);
    d.schreiben(ld::ebene::txt_einzug_oben, mm(kEinzugOben));
    d.schreiben(ld::ebene::txt_einzug_links, mm(kEinzugLinks));
    d.schreiben(ld::ebene::LBL_Felder, "1");
    d.schreiben(ld::Art::Lbl_txtfields, ld::eig::Inhalt, 1, kZweite);
    d.schreiben(ld::Art::Lbl_txtfields, ld::eig::TOP, 1, mm(kFest.oben));
    d.schreiben(ld::Art::Lbl_txtfields, ld::eig::LEFT, 1, mm(kFest.links));
  }
  w->Standardlayout_Dateipfad = pfad;
  w->Layout_wechseln(pfad, " Dateiname: " + pfad);
  ASSERT_EQ(w->layout_nr, "Probe");
  w->DRUCKER = kDrucker;
  w->Druck_DS_VON = 1;
  w->Druck_DS_BIS = 4;
  w->DRUCK_Zeile_Beginn = 0;
  w->Etiketten_drucken();

  // The cards in order: record 1, its second card on the next row, records 2 and 3 below.
  const auto saetze = Fixture();
  Karten_pruefen({Texte(saetze[0]), {{kZweite, kFest}}, Texte(saetze[1]), Texte(saetze[2])});
  EXPECT_EQ(w->layout_Dateipfad, pfad);
  EXPECT_EQ(w->layout_nr, "Probe");
  EXPECT_FALSE(w->Zweitkarte_aktiv);
}

// A layout that sets no maximum of medication rows checks nothing: no warning, and no record counts
// as needing a second card, whatever the record checked before needed.
TEST_F(Warteschlange, OhneMaximumKeineWarnungUndKeineZweiteKarte) {
  frmlabel_queue1* w = Starten(k4Zeilen);
  ASSERT_NE(w, nullptr);
  w->adoPrimaryRS.MoveFirst();  // record 1 fills rows a, b and t
  w->check_max_med_anzahl.Text("2");
  w->Medikation_pruefen();
  EXPECT_TRUE(w->Medikation_Anzahl_zu_hoch);
  EXPECT_TRUE(w->lbl_warning_max_med_anzahl.Visible());
  for (const char* ohne : {"0", "", "keine"}) {
    SCOPED_TRACE(ohne);
    w->Medikation_Anzahl_zu_hoch = true;
    w->check_max_med_anzahl.Text(ohne);
    w->Medikation_pruefen();
    EXPECT_FALSE(w->lbl_warning_max_med_anzahl.Visible());
    EXPECT_FALSE(w->Medikation_Anzahl_zu_hoch);
  }
}

// The window's own choice of layouts while it prints: record 1 names "standard.lay" in the
// program's "layouts" folder, which is there; its medication rows overflow that layout, whose
// substitute is missing (a message, no second card). Record 2 names "gross.lay": on disk once as
// "Gross.lay" (not found: the standard layout), once under its exact name (its own layout). The plan
// the window makes beforehand names the layouts the printed cards show.
TEST_F(Warteschlange, EigenesLayoutJeDatensatzUndMedikationswarnung) {
  frmlabel_queue1* w = Starten(k4Zeilen);
  ASSERT_NE(w, nullptr);
  const std::string standard = dir.path() + "\\Probe.lay";
  const std::string ordner = dir.path() + "\\layouts";
  auto Karte = [&](const std::string& pfad, const char* text, const char* maximum) {
    DeleteFileA(pfad.c_str());
    ld::Layoutdatei d(pfad, "Eigen");
    d.Name_schreiben("Eigen");
    d.schreiben(ld::ebene::Combo_varo_hoehe, k4Zeilen.name);
    d.schreiben(ld::ebene::txt_einzug_oben, mm(kEinzugOben));
    d.schreiben(ld::ebene::txt_einzug_links, mm(kEinzugLinks));
    if (*maximum) d.schreiben(ld::ebene::max_anzahl_medikationen_auf_etikett, maximum);
    d.schreiben(ld::ebene::LBL_Felder, "1");
    d.schreiben(ld::Art::Lbl_txtfields, ld::eig::Inhalt, 1, text);
    d.schreiben(ld::Art::Lbl_txtfields, ld::eig::TOP, 1, mm(kFest.oben));
    d.schreiben(ld::Art::Lbl_txtfields, ld::eig::LEFT, 1, mm(kFest.links));
  };
  const char* kEigen = "Eigenes Layout";
  const char* kGross = "Grosses Layout";
  // Record 1 fills rows a, b and t: above this layout's 2.
  Karte(ordner + "\\standard.lay", kEigen, "2");

  struct Fall {
    const char* name;
    const char* datei;  // record 2's layout as it lies on disk
    bool eigenes;       // record 2 prints with it
  };
  for (const Fall& fall : {Fall{"differs in case", "Gross.lay", false}, Fall{"exact name", "gross.lay", true}}) {
    SCOPED_TRACE(fall.name);
    system.jobs().clear();
    for (const char* alt : {"Gross.lay", "gross.lay"}) DeleteFileA((ordner + "\\" + alt).c_str());
    Karte(ordner + "\\" + fall.datei, kGross, "");
    // The window stands on record 1 with its own layout, as the row change leaves it.
    w->Standardlayout_Dateipfad = standard;
    w->Layout_wechseln(standard, " Dateiname: " + standard);
    w->adoPrimaryRS.MoveFirst();
    w->Benutzerlayout_laden();
    ASSERT_EQ(w->layout_Dateipfad, ordner + "\\standard.lay");
    w->DRUCKER = kDrucker;
    w->Druck_DS_VON = 1;
    w->Druck_DS_BIS = 4;
    w->DRUCK_Zeile_Beginn = 0;

    const std::string zweites = fall.eigenes ? ordner + "\\gross.lay" : standard;
    const auto plan = w->Druckplan();
    std::vector<std::string> layouts;
    for (const auto& e : plan.etiketten) layouts.push_back(e.layout);
    EXPECT_EQ(layouts, (std::vector<std::string>{ordner + "\\standard.lay", zweites, standard}));

    script.expect_msgbox("Ersatzlayout für 2. Aufkleber wurde nicht gefunden: " + ordner + "\\standard_2.lay", forms::vbOK);
    w->Etiketten_drucken();
    EXPECT_TRUE(script.done());
    EXPECT_EQ(w->lbl_warning_max_med_anzahl.Caption(),
              "Achtung: Die Medikation Nr.  20 ist höher als in diesem Etikett Layout als maximale Anzahl Druckzeilen "
              "definiert wurde (2)");

    const auto saetze = Fixture();
    Karten_pruefen({{{kEigen, kFest}}, fall.eigenes ? std::vector<Text>{{kGross, kFest}} : Texte(saetze[1]),
                    Texte(saetze[2])});
    // Back on the first record, the window shows that record's layout again.
    EXPECT_EQ(w->layout_Dateipfad, ordner + "\\standard.lay");
    EXPECT_FALSE(w->Zweitkarte_aktiv);
  }
}

}  // namespace
