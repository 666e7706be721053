// One kind of layout object more, in a test build of its own (QF_PROBEART): its row in the kind
// table is all the layout file, the binding, the painter and the deletion list need of it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "layoutfile/layout_format.h"
#include "layoutfile/layout_sichern.h"
#include "render/etikettenbindung.h"
#include "render/etikettenmaler.h"
#include "tests/temp_folder.h"

namespace {

namespace ld = layoutdatei;
namespace el = etikettenlayout;
namespace eb = etikettenbindung;
namespace em = etikettenmaler;
using el::Art;

// The texts a label paints, in their order.
class Aufzeichnung : public em::Flaeche {
 public:
  std::vector<std::string> texte;
  void Text(const em::Punkt&, const std::string& text, const em::Schrift&) override { texte.push_back(text); }
  void Bild(const forms::Picture&, const em::Punkt&, std::optional<double>, std::optional<double>) override {}
};

TEST(Probeart, EineZeileDerTafelGenuegt) {
  const test::TempFolder dir;
  const std::string pfad = dir.path() + "\\P.lay";
  {
    ld::Layoutdatei d(pfad, "P");
    d.Name_schreiben("P");
    d.schreiben(ld::Anzahl_Suffix(Art::txtFields), "1");
    d.schreiben(Art::txtFields, ld::eig::Inhalt, 1, "Name");
    d.schreiben(ld::Anzahl_Suffix(Art::Probe), "2");
    d.schreiben(Art::Probe, ld::eig::Inhalt, 2, "Probetext");
    d.schreiben(Art::Probe, ld::eig::TOP, 2, ld::Ortszahl_schreiben(3));
    d.schreiben(Art::Probe, ld::eig::FontSize, 2, ld::Ortszahl_schreiben(12));
  }
  EXPECT_EQ(ld::Objektschluessel("P", Art::Probe, ld::eig::TOP, 2), "P_Probe_TOP 2");

  // The layout file module reads and writes the kind by its row.
  const el::Layout l = ld::Layout_laden(pfad, "P");
  const el::Objekt* o = l.objekt(Art::Probe, 2);
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(o->inhalt, "Probetext");
  EXPECT_EQ(o->oben, 3);
  EXPECT_EQ(o->schriftgroesse, 12);
  EXPECT_EQ(l.Elemente(Art::Probe), 2);
  const std::string kopie = dir.path() + "\\Q.lay";
  ASSERT_TRUE(ld::Layout_speichern(kopie, l));
  EXPECT_EQ(ld::Layout_laden(kopie, "P"), l);

  // The binding makes its objects (a fixed text, and the one without keys at its template's size),
  // and the painter draws its text after every other kind's.
  const eb::Etikett e = eb::Binden(l, {[](const std::string& s) { return s == "Name" ? "Muster" : ""; }, {}}, {}, {});
  const eb::Objekt* b = e.objekt(Art::Probe, 1);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->breite, 30);
  ASSERT_NE(e.objekt(Art::Probe, 2), nullptr);
  EXPECT_EQ(e.objekt(Art::Probe, 2)->text, "Probetext");
  Aufzeichnung a;
  em::Bilder bilder;
  em::Zeichnen(a, e, {}, [](double x, double y, int, em::Objektart, bool) { return std::optional<em::Punkt>({x, y}); },
               bilder);
  EXPECT_EQ(a.texte, (std::vector<std::string>{"Muster", "Probetext"}));

  // The designer's deletion list names it by its word.
  EXPECT_EQ(ld::Loescheintrag_Text(Art::Probe, 2), "Probe :2");
  const auto eintrag = ld::Loescheintrag_lesen("Probe :2");
  ASSERT_TRUE(eintrag);
  EXPECT_EQ(eintrag->art, Art::Probe);
}

// The designer's save writes the kind after every other, by its row: its count, its keys and its
// progress text.
TEST(Probeart, DerDesignerSichertSie) {
  const test::TempFolder dir;
  el::Layout l;
  l.name = "P";
  l.anzahl[el::Artnummer(Art::Probe)] = 1;
  el::Objekt o;
  o.art = Art::Probe, o.index = 1, o.inhalt = "Probetext", o.oben = 4;
  l.objekte.push_back(o);
  std::vector<std::string> schritte;
  ld::Sicherung s{&l, {}, [&](const std::string& t) { schritte.push_back(t); }};
  const std::string pfad = dir.path() + "\\S.lay";
  ASSERT_TRUE(ld::Layout_sichern(pfad, s));
  const el::Layout gelesen = ld::Layout_laden(pfad, "P");
  ASSERT_NE(gelesen.objekt(Art::Probe, 1), nullptr);
  EXPECT_EQ(gelesen.objekt(Art::Probe, 1)->inhalt, "Probetext");
  EXPECT_EQ(gelesen.objekt(Art::Probe, 1)->oben, 4);
  EXPECT_EQ(gelesen.Elemente(Art::Probe), 1);
  ASSERT_FALSE(schritte.empty());
  EXPECT_EQ(schritte.back(), "Probe  1/1 [ 2]");
}

}  // namespace
