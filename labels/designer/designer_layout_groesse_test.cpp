// The custom label size dialog from the user's input to the printed sheet: the dialog is driven
// through its modal hook, the designer saves the layout, and the print run's plan, reading the
// saved file, places the labels.
#include "designer/designer_layout_groesse.h"

#include <gtest/gtest.h>

#include <functional>

#include "designer/designer.h"
#include "forms/app.h"
#include "forms/globals.h"
#include "base/vb_convert.h"
#include "foundation/config.h"
#include "foundation/programm_bezeichnungen.h"
#include "layoutfile/layout_format.h"
#include "print/druckplan.h"
#include "print/ersatzlayout.h"
#include "tests/temp_folder.h"

namespace {

namespace pb = programm_bezeichnungen;
namespace ed = etikettendruck;

// Where one label lands: sheet, row and column count from 0, x and y are millimetres. The
// defaulted comparison is exact on the doubles, so expected positions must be values the plan
// reaches without rounding error.
struct Lage {
  long bogen;
  int zeile, spalte;
  double x, y;
  bool operator==(const Lage&) const = default;
};
// Lets a failed comparison print the positions instead of raw bytes.
std::ostream& operator<<(std::ostream& o, const Lage& l) {
  return o << "{" << l.bogen << ", " << l.zeile << ", " << l.spalte << ", " << l.x << ", " << l.y << "}";
}

// Points the program at a temporary folder and answers its prompts from a script. Designer,
// edition, application path and responder are shared by the whole process, so whatever a test
// changes has to be put back in TearDown.
class Groesse : public ::testing::Test {
 protected:
  void SetUp() override {
    forms::App_Path_umlenken(dir.path());
    forms::set_responder(&script);
    // A prompt that nobody scripted fails the test.
    script.on_unexpected = [](const std::string& p) { ADD_FAILURE() << "unexpected prompt: " << p; };
    saved_edition = pb::Edition;
  }
  void TearDown() override {
    // The hook goes first, so no callback of a finished test stays registered.
    forms::on_modal<designer_layout_groeße>(nullptr);
    auto& d = forms::Instance<designer>();
    if (d.Loaded()) d.Unload();
    // The designer instance outlives the test, and these fields are cleared by hand after
    // unloading so that the next test does not inherit a layout name or path.
    d.layout_nr.clear();
    d.layout_Dateipfad.clear();
    d.max_anzahl_medikationen_auf_etikett = 0;
    pb::Edition = saved_edition;
    forms::set_responder(nullptr);
    forms::App_Path_umlenken("");
    EXPECT_TRUE(script.done());
    EXPECT_EQ(config::INI_Zieldatei, "");
  }
  test::TempFolder dir;
  forms::ScriptedResponder script;
  std::string saved_edition;
};

// Each case runs the whole chain: start values in the designer, input in the dialog, OK, save,
// then a plan built from the saved file alone. A value lost at one step shows up in the designer's
// fields or in the label positions.
TEST_F(Groesse, DialogValuesReachTheLayoutFileAndThePrintedSheet) {
  struct Fall {
    const char* name;
    const char* edition;
    std::string_view format;
    std::function<void(designer_layout_groeße&)> eingabe;
    // What the designer holds afterwards.
    const char* X;
    const char* Y;
    const char* zeilen;
    const char* spalten;
    double medikationen;
    const char* versatz;
    long datensaetze;
    std::vector<Lage> etiketten;
  };
  // Builds the input step for typed values. A null m leaves the medication box alone, so the start
  // value 3 is expected back. The pointers are captured by value and refer to string literals,
  // which outlive the call.
  auto tippen = [](const char* b, const char* h, const char* z, const char* s, const char* m) {
    return [=](designer_layout_groeße& g) {
      g.Combo_Format.Text("A4");  // typed, not chosen: no box changes
      // The designer held "50,5"; reading stops at the comma, which leaves 50.
      EXPECT_EQ(g.breite.Text(), "50");
      g.breite.Text(b);
      g.hoehe.Text(h);
      g.anzahl_zeilen.Text(z);
      g.anzahl_spalte.Text(s);
      if (m) g.check_max_med_anzahl.Text(m);
    };
  };
  // Rows are expected 3 mm further apart than the label height: 40 gives 43, 74 gives 77, 75 gives
  // 78. In the first case two rows of three fill a sheet with six labels, so the seventh record
  // opens sheet 1 at the origin.
  const Fall faelle[] = {
      {"typed 60 x 40, two rows of three", "ORVESSA", layoutdatei::Format_Benutzerdefiniert, tippen("60", "40", "2", "3", "5"), "60", "40",
       " 2", " 3", 5, "-110", 7,
       {{0, 0, 0, 0, 0}, {0, 0, 1, 60, 0}, {0, 0, 2, 120, 0}, {0, 1, 0, 0, 43}, {0, 1, 1, 60, 43}, {0, 1, 2, 120, 43},
        {1, 0, 0, 0, 0}}},
      {"a preset chosen from the list", "ORVESSA", layoutdatei::Format_Benutzerdefiniert,
       [](designer_layout_groeße& g) { g.Combo_Format.ListIndex(4); }, "105", "74", " 4", " 2", 3, "-110", 3,
       {{0, 0, 0, 0, 0}, {0, 0, 1, 105, 0}, {0, 1, 0, 0, 77}}},
      {"rows that are no number count as 0: the height decides", "ZEV", layoutdatei::Format_Benutzerdefiniert,
       tippen("100", "75", "a1", "1", nullptr), "100", "75", " 0", " 1", 3, "-110", 2,
       {{0, 0, 0, 0, 0}, {0, 1, 0, 0, 78}}},
      {"the A4 card takes the offset typed", "ORVESSA", layoutdatei::Format_A4_Liste,
       [](designer_layout_groeße& g) {
         EXPECT_FALSE(g.Combo_Format.Visible());
         EXPECT_FALSE(g.anzahl_zeilen.Enabled());
         EXPECT_TRUE(g.spezial_oben_Faktor.Enabled());
         EXPECT_EQ(g.spezial_oben_Faktor.Text(), "-110");
         // With -90 typed, the second label is expected at y 90. Width and height are not touched,
         // yet OK still turns the designer's "50,5" into "50".
         g.spezial_oben_Faktor.Text("-90");
       },
       "50", "30", " 1", " 1", 3, "-90", 2, {{0, 0, 0, 0, 0}, {0, 1, 0, 145, 90}}},
  };
  for (const Fall& f : faelle) {
    SCOPED_TRACE(f.name);
    pb::Edition = f.edition;
    auto& d = forms::Loaded<designer>();
    d.Combo_varo_hoehe.Text(std::string(f.format));
    // The click handler runs before the start values are written, so those hold whatever the
    // handler itself sets.
    d.Combo_varo_hoehe_Click();
    d.benutzerdef_X = "50,5";
    d.benutzerdef_Y = "30";
    d.benutzerdef_anzahl_zeilen = " 1";
    d.benutzerdef_anzahl_spalten = " 1";
    d.max_anzahl_medikationen_auf_etikett = 3;
    d.spezial_oben_Faktor = "-110";
    bool gezeigt = false;
    // The hook stands in for the user while the dialog is open. It captures locals by reference,
    // which is valid because the next pass replaces it and TearDown removes it.
    forms::on_modal<designer_layout_groeße>([&](designer_layout_groeße& g) {
      gezeigt = true;
      EXPECT_EQ(g.check_max_med_anzahl.Visible(), pb::Edition == "ORVESSA");
      EXPECT_EQ(g.check_max_med_anzahl.Text(), " 3");
      f.eingabe(g);
      forms::fire(g.cmd_ok, forms::Click{});
    });
    d.cmd_Benutzerdef_Varo_Format_Einstellungen_Click();
    // Without this check a dialog that never opened would skip the expectations inside the hook
    // unnoticed.
    ASSERT_TRUE(gezeigt);
    EXPECT_EQ(d.benutzerdef_X, f.X);
    EXPECT_EQ(d.benutzerdef_Y, f.Y);
    // Row and column counts come back with a leading blank in the sign's place, " 2" for 2; width
    // and height do not.
    EXPECT_EQ(d.benutzerdef_anzahl_zeilen, f.zeilen);
    EXPECT_EQ(d.benutzerdef_anzahl_spalten, f.spalten);
    EXPECT_EQ(d.max_anzahl_medikationen_auf_etikett, f.medikationen);
    EXPECT_EQ(d.spezial_oben_Faktor, f.versatz);

    // Saved, and planned by the print run from the file.
    const std::string datei = dir.path() + "\\T.lay";
    // All cases share one folder, so the previous case's file must go or its values could leak
    // into this one. On the first pass there is nothing to delete, and the result is ignored.
    DeleteFileA(datei.c_str());
    // A layout file carries its name from the moment it was made (new or save as); a plain save
    // writes the layout under it.
    layoutdatei::Layoutdatei(datei, "T").Name_schreiben("T");
    d.layout_nr = "T";
    d.layout_Dateipfad = datei;
    d.cmd_SPEICHERN_Click();
    ed::Layoutwahl::Daten daten;
    daten.programmordner = dir.path();
    daten.standard = datei;
    ed::Layoutwahl wahl(daten);
    ed::Planvorgaben v;
    v.Druck_DS_VON = 1;
    // The upper bound lies one past the last record: seven records give 1 to 8 and seven expected
    // labels.
    v.Druck_DS_BIS = static_cast<std::int32_t>(f.datensaetze + 1);
    v.datensaetze = f.datensaetze;
    v.layout = datei;
    const ed::Druckplan plan = ed::Druckplan_erstellen(v, wahl);
    std::vector<Lage> lagen;
    for (const ed::Planetikett& e : plan.etiketten) lagen.push_back({e.bogen, e.zeile, e.spalte, e.ort.x, e.ort.y});
    // Order counts as well as position, since the vectors are compared element by element.
    EXPECT_EQ(lagen, f.etiketten);
    EXPECT_EQ(vb::Val(layoutdatei::Layout_laden(datei, "T").max_medikationen), f.medikationen);
    // Unloading here lets the next case load the designer afresh under its own edition.
    d.Unload();
  }
}

// Checks what the dialog shows on opening, then leaves it through Picture4 instead of OK.
TEST_F(Groesse, CloseWritesNothingAndTheExplanationFollowsTheMouse) {
  auto& d = forms::Loaded<designer>();
  d.Combo_varo_hoehe.Text(std::string(layoutdatei::Format_Benutzerdefiniert));
  d.benutzerdef_X = "10,5";
  d.benutzerdef_Y = "74.5";
  d.benutzerdef_anzahl_zeilen = "";
  forms::on_modal<designer_layout_groeße>([](designer_layout_groeße& g) {
    // Number texts: the leading number with a point, an empty value 0.
    EXPECT_EQ(g.breite.Text(), "10");
    EXPECT_EQ(g.hoehe.Text(), "74.5");
    EXPECT_EQ(g.anzahl_zeilen.Text(), "0");
    // Both characters of "10" are selected, so typing replaces the value.
    EXPECT_EQ(g.breite.SelLength(), 2);
    EXPECT_TRUE(g.Combo_Format.Visible());
    EXPECT_FALSE(g.spezial_oben_Faktor.Enabled());
    EXPECT_EQ(g.spezial_oben_Faktor.Text(), "-100");
    EXPECT_EQ(g.Combo_Format.ListCount(), 7);
    EXPECT_TRUE(g.Label2.Visible());
    forms::fire(g.Label_ZEV, forms::Click{});
    EXPECT_TRUE(g.Image_ZEV_erklaerung.Visible());
    EXPECT_FALSE(g.Label2.Visible());
    // A move over the form itself takes the explanation away again.
    forms::fire(g, forms::MouseMove{0, 0, 10, 10});
    EXPECT_FALSE(g.Image_ZEV_erklaerung.Visible());
    // This value must not reach the designer.
    g.breite.Text("999");
    forms::fire(g.Picture4, forms::Click{});
  });
  d.cmd_Benutzerdef_Varo_Format_Einstellungen_Click();
  // Even the spelling survives: "10,5" stays, where OK would have written the number read from it.
  EXPECT_EQ(d.benutzerdef_X, "10,5");
  EXPECT_EQ(d.benutzerdef_Y, "74.5");
}

}  // namespace
