// Runs with a German locale (decimal comma) and with a US locale (decimal point).
#include "layoutfile/layout_format.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <functional>

#include "forms/app.h"
#include "tests/temp_folder.h"

namespace {

using namespace layoutdatei;

// Checks the text forms of a layout file, first as strings and then as whole files. The early
// tests call the key, number, format-name and path functions directly and compare fixed results.
// The tests on the LayoutFile fixture write through Layoutdatei into a temporary folder and read
// back with Layout_laden, so that key building, the profile store and the model are exercised
// together. Expected decimals of the local-number functions depend on the locale, and this helper
// picks them from LC_ALL, which therefore has to match the locale the process runs under.
bool german() {
  const char* lc = std::getenv("LC_ALL");
  // The pointer is tested first because getenv returns null for an unset variable, and building a
  // string from null is undefined. Unset therefore counts as not German, and "de_DE.UTF-8" counts
  // as German because only the start is compared.
  return lc && std::string(lc).rfind("de_", 0) == 0;
}

TEST(Keys, EveryKindAndSuffix) {
  // The spelling of the prefix depends on the property: for fixed texts FontSize, ForeColor and
  // Borderstyle go under "Lbl_txtFields", while content, LEFT and BOLD go under "Lbl_txtfields".
  // The comparison is case-sensitive, so it holds both spellings in place. The content property
  // adds no suffix, and one blank stands before the index.
  struct Case { Art art; std::string_view eig; int index; const char* want; } cases[] = {
      {Art::txtFields, eig::TOP, 3, "Muster_txtFields_TOP 3"},
      {Art::txtFields, eig::Inhalt, 1, "Muster_txtFields 1"},
      {Art::txtFields, eig::KURSIV, 12, "Muster_txtFields_KURSIV 12"},
      {Art::Lbl_txtfields, eig::Inhalt, 2, "Muster_Lbl_txtfields 2"},
      {Art::Lbl_txtfields, eig::LEFT, 2, "Muster_Lbl_txtfields_LEFT 2"},
      {Art::Lbl_txtfields, eig::BOLD, 2, "Muster_Lbl_txtfields_BOLD 2"},
      {Art::Lbl_txtfields, eig::FontSize, 2, "Muster_Lbl_txtFields_FontSize 2"},
      {Art::Lbl_txtfields, eig::ForeColor, 2, "Muster_Lbl_txtFields_ForeColor 2"},
      {Art::Lbl_txtfields, eig::Borderstyle, 2, "Muster_Lbl_txtFields_Borderstyle 2"},
      {Art::Kombi_txtFields, eig::UNDERLINE, 4, "Muster_Kombi_txtFields_UNDERLINE 4"},
      {Art::Img_eigene_Datenpfad, eig::PFAD, 1, "Muster_Img_eigene_Datenpfad_PFAD 1"},
      {Art::picBarCode, eig::Inhalt, 1, "Muster_picBarCode 1"},
      {Art::picBarCode, eig::PICBAR_Hoehe, 1, "Muster_picBarCode_PICBAR_Hoehe 1"},
      {Art::lbl_picBarCode, eig::VScroll_hoehe, 2, "Muster_lbl_picBarCode_VScroll_hoehe 2"},
      {Art::lbl_picBarCode, eig::PICBAR_Breite, 2, "Muster_lbl_picBarCode_PICBAR_Breite 2"},
      {Art::Img_eigene, eig::WIDTH, 1, "Muster_Img_eigene_WIDTH 1"},
  };
  for (const auto& c : cases) EXPECT_EQ(Objektschluessel("Muster", c.art, c.eig, c.index), c.want);

  // For the two barcode kinds the count key equals the content key without its index:
  // "Muster_picBarCode" holds the count, "Muster_picBarCode 1" the content of the first barcode.
  // The blank and the number are all that keep them apart.
  struct Count { Art art; const char* want; } counts[] = {
      {Art::txtFields, "Muster_Felder"},          {Art::Lbl_txtfields, "Muster_LBL_Felder"},
      {Art::Kombi_txtFields, "Muster_Kombi_Felder"}, {Art::Img_eigene_Datenpfad, "Muster_Bilder_GESAMT_Datenpfad"},
      {Art::picBarCode, "Muster_picBarCode"},      {Art::lbl_picBarCode, "Muster_lbl_picBarCode"},
      {Art::Img_eigene, "Muster_Bilder_GESAMT"},
  };
  for (const auto& c : counts) EXPECT_EQ(Schluessel("Muster", Anzahl_Suffix(c.art)), c.want);

  EXPECT_EQ(Schluessel("Muster", ebene::max_anzahl_medikationen_auf_etikett), "Muster_max_anzahl_medikationen_auf_etikett");
  // The first info line carries no number in its key, the fifth has it appended without a blank.
  EXPECT_EQ(Schluessel("Muster", ebene::Info(1)), "Muster_Info");
  EXPECT_EQ(Schluessel("Muster", ebene::Info(5)), "Muster_Info5");
  EXPECT_EQ(Altbild_Schluessel("Muster", 'c', eig::Borderstyle), "Muster_img__bild_c_Borderstyle");
  EXPECT_EQ(Patientenbild_Schluessel("Muster", eig::TOP), "Muster_Image1bildpatient_TOP");
}

TEST(NumberForms, SignBlankCounts) {
  // Numbers that are not negative get a blank in the place of the sign, so 5 becomes " 5" while
  // -100 starts with its minus.
  EXPECT_EQ(Zahl_schreiben(0), " 0");
  EXPECT_EQ(Zahl_schreiben(5), " 5");
  EXPECT_EQ(Zahl_schreiben(-100), "-100");
  EXPECT_EQ(Zahl_schreiben(62.5), " 62.5");  // a custom label size, in any locale
  // Reading stops at the first character that does not fit a number with a decimal point: "62,5"
  // gives 62. Text without a number gives 0, so a caller cannot tell an empty value from a stored
  // zero here.
  struct Case { const char* text; double want; } cases[] = {
      {" 0", 0}, {"", 0}, {"abc", 0}, {" 5 ", 5}, {"62.5", 62.5}, {"62,5", 62}, {"-3", -3},
  };
  for (const auto& c : cases) EXPECT_EQ(Zahl_lesen(c.text), c.want) << c.text;
}

TEST(NumberForms, LocalDecimalsRoundTripAndKeepTheValueOnRubbish) {
  EXPECT_EQ(Ortszahl_schreiben(12.5), german() ? "12,5" : "12.5");
  EXPECT_EQ(Ortszahl_schreiben(10.0), "10");
  // Seven significant digits are written, about what single precision holds, so a third comes back
  // slightly changed.
  EXPECT_EQ(Ortszahl_schreiben(1.0 / 3.0), german() ? "0,3333333" : "0.3333333");
  for (double v : {12.5, 0.0, -3.25, 105.0, 7.4}) {
    // The start value is none of the numbers tried, so a read that reports success without storing
    // anything is noticed.
    double got = -99;
    ASSERT_TRUE(Ortszahl_lesen(Ortszahl_schreiben(v), got)) << v;
    // Compared in single precision because the text has only seven digits and 7.4 has no exact
    // binary form.
    EXPECT_FLOAT_EQ(got, v);
  }
  double kept = 4.5;
  // A failed read must leave the caller's number alone, which lets a default be set before the
  // call. "12mm" is refused as a whole and does not yield 12.
  for (const char* bad : {"", "abc", "12mm"}) {
    EXPECT_FALSE(Ortszahl_lesen(bad, kept)) << bad;
    EXPECT_EQ(kept, 4.5);
  }
}

TEST(NumberForms, FlagsFramesColours) {
  EXPECT_EQ(Schalter_schreiben(true), "1");
  EXPECT_EQ(Schalter_schreiben(false), "0");
  EXPECT_TRUE(Schalter_lesen(" 1"));
  // A flag is on for the number 1 and not for just any nonzero value, so "2" reads as off. Blanks
  // around the 1 do no harm.
  EXPECT_FALSE(Schalter_lesen("2"));
  EXPECT_FALSE(Schalter_lesen(""));
  EXPECT_EQ(Rahmen_schreiben(1), "1");
  EXPECT_EQ(Rahmen_lesen("1"), 1);
  EXPECT_EQ(Rahmen_lesen(""), 0);

  // Colours are stored as signed decimal numbers. 0x8000000F has the top bit set, so as a 32-bit
  // integer it is -2147483648 + 15 = -2147483633, and the reader has to accept the minus to get
  // the same bits back.
  const std::int32_t marked = 0xFFC0C0, button_face = static_cast<std::int32_t>(0x8000000F);
  EXPECT_EQ(Farbe_schreiben(marked), "16761024");
  EXPECT_EQ(Farbe_schreiben(button_face), "-2147483633");
  for (std::int32_t c : {0, marked, button_face}) {
    // Starts at 1, which is none of the three colours, so that reading colour 0 also proves a
    // value was stored.
    std::int32_t got = 1;
    ASSERT_TRUE(Farbe_lesen(Farbe_schreiben(c), got));
    EXPECT_EQ(got, c);
  }
  std::int32_t kept = 7;
  // A colour word is refused and the earlier value stays, the same rule as for local numbers.
  EXPECT_FALSE(Farbe_lesen("rot", kept));
  EXPECT_EQ(kept, 7);
}

TEST(NumberForms, FeedValuesKeepTheirFractionWithEitherSeparator) {
  // The feed arrives as text with a decimal point and leaves with the separator of the locale; a
  // whole number stays as it is.
  EXPECT_EQ(Einzug_schreiben("12.5"), german() ? "12,5" : "12.5");
  EXPECT_EQ(Einzug_schreiben("3"), "3");
  // Comma and point are both taken as the decimal separator whatever the locale, so a file written
  // under one locale loads under the other. Zahl_lesen differs: it would cut "12,5" at the comma
  // and give 12. The fractions here are exact in binary, which allows an exact comparison.
  struct Case { const char* text; double want; } cases[] = {
      {"12,5", 12.5}, {"12.5", 12.5}, {"12", 12}, {" 12 ", 12}, {"", 0}, {"-2,25", -2.25}, {"abc", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(Einzug_lesen(c.text), c.want) << c.text;
  EXPECT_EQ(Einzug_lesen(Einzug_schreiben("12.5")), 12.5);
}

TEST(LabelFormats, PellanoIsTheA4CardFormat) {
  EXPECT_EQ(Etikettenformate.size(), 7u);
  // The A4 card format has one name for display and a shorter one in the file; the other names
  // pass through unchanged in both directions.
  EXPECT_EQ(Format_speichern("ZEV-TRIMCARD-VARO A4"), "Pellano 1");
  EXPECT_EQ(Format_speichern("10,5*14,80 cm (Hochformat)"), "10,5*14,80 cm (Hochformat)");
  // The stored word is also recognised behind other text, and its case matters: "alt Pellano 2"
  // counts as A4, "pellano 1" does not.
  EXPECT_TRUE(ist_A4_Format("Pellano 1"));
  EXPECT_TRUE(ist_A4_Format("alt Pellano 2"));
  EXPECT_FALSE(ist_A4_Format("pellano 1"));
  EXPECT_FALSE(ist_A4_Format("Benutzerdefiniert"));
  EXPECT_EQ(Format_anzeigen(Format_speichern(Format_A4_Liste)), Format_A4_Liste);
  EXPECT_EQ(Format_anzeigen("9,0*10,5 cm (ELTRON)"), "9,0*10,5 cm (ELTRON)");
}

TEST(SubstituteLayout, OnlyTheFileNamesFinalExtensionIsReplaced) {
  // Only a lower-case ".lay" at the very end is taken off before "_2.lay" is added, so "X.LAY"
  // keeps its ending. A ".lay" in a folder name stays. An earlier "_2" is not recognised, so a
  // substitute of a substitute becomes "_2_2". An empty path still yields a name.
  struct Case { const char* path; const char* want; } cases[] = {
      {"C:\\X\\Muster.lay", "C:\\X\\Muster_2.lay"},
      {"C:\\X\\Muster_2.lay", "C:\\X\\Muster_2_2.lay"},
      {"C:\\X\\X.LAY", "C:\\X\\X.LAY_2.lay"},
      {"C:\\my.layouts\\Muster.lay", "C:\\my.layouts\\Muster_2.lay"},
      {"C:\\a.lay\\b.lay", "C:\\a.lay\\b_2.lay"},
      {"C:\\X\\Muster", "C:\\X\\Muster_2.lay"},
      {"", "_2.lay"},
  };
  for (const auto& c : cases) EXPECT_EQ(Ersatzlayout_Pfad(c.path), c.want) << c.path;
}

TEST(PictureStore, FileNamesBelongToTheLayout) {
  EXPECT_EQ(Bildablage("C:\\varo"), "C:\\varo\\data\\img");
  // A drive root already ends in a backslash, and no second one may be added.
  EXPECT_EQ(Bildablage("C:\\"), "C:\\data\\img");
  EXPECT_EQ(Bild_Dateiname("Muster", 3), "Muster_Img_3.jpg");
  EXPECT_EQ(Hintergrundbild_Dateiname("Muster"), "Muster_Hintergrundbild_Grafik_.jpg");
  auto names = Alte_Layoutnamen();
  EXPECT_EQ(names.front(), "Layout-1");
  // Position 8 holds "Layout-9", so the list numbers from 1 while its positions start at 0.
  EXPECT_EQ(names[8], "Layout-9");
  EXPECT_EQ(names.back(), "Benutzer-9");
}

// Gives each test its own folder and redirects the application path to it. The redirection is
// global state, so TearDown sets it back to empty before the folder object is destroyed.
class LayoutFile : public ::testing::Test {
 protected:
  void SetUp() override { forms::App_Path_umlenken(dir.path()); }
  void TearDown() override { forms::App_Path_umlenken(""); }
  // Has to stay above the path member: members are initialised in the order they are declared, and
  // the path is built from this folder.
  test::TempFolder dir;
  std::string path = dir.path() + "\\Muster.lay";
};

TEST_F(LayoutFile, WritesAndReadsThroughTheStoreAndResetsTheOverride) {
  {
    // The inner block matters: while this object lives, the global target of the store is this
    // file, and its end has to reset the target. The check after the block would fail if the
    // object were still alive.
    Layoutdatei f(path, "Muster");
    EXPECT_EQ(config::INI_Zieldatei, path);
    f.Name_schreiben("Muster");
    f.schreiben(ebene::Felder, Zahl_schreiben(3));
    f.schreiben(Art::txtFields, eig::TOP, 3, Ortszahl_schreiben(12.5));
    // Longer than a read gives back: 300 characters go in, and the reading part below gets the
    // first 249.
    f.schreiben(Art::txtFields, eig::Inhalt, 3, std::string(300, 'a'));
  }
  EXPECT_EQ(config::INI_Zieldatei, "");
  std::string text = test::read_file(path);
  // The store hands " 3" to the profile API; Windows keeps the blank, Wine drops it. Readers take
  // numbers with blanks around them either way.
  EXPECT_TRUE(text.find("[Einstellungen]\r\nLayout_Name=Muster\r\n[Designer]\r\nMuster_Felder= 3\r\n") != std::string::npos ||
              text.find("[Einstellungen]\r\nLayout_Name=Muster\r\n[Designer]\r\nMuster_Felder=3\r\n") != std::string::npos)
      << text;
  EXPECT_NE(text.find(german() ? "Muster_txtFields_TOP 3=12,5\r\n" : "Muster_txtFields_TOP 3=12.5\r\n"), std::string::npos);

  // Without a name argument the object takes the name from Layout_Name in the file, and the reads
  // below build their keys with it.
  Layoutdatei f(path);
  EXPECT_EQ(f.Name(), "Muster");
  EXPECT_EQ(Zahl_lesen(f.lesen(ebene::Felder)), 3);
  double top = 0;
  ASSERT_TRUE(Ortszahl_lesen(f.lesen(Art::txtFields, eig::TOP, 3), top));
  EXPECT_EQ(top, 12.5);
  // The same key without the blank before the index is a different key and finds nothing.
  EXPECT_EQ(config::INI_lesen("Designer", "Muster_txtFields_TOP3"), "");
  EXPECT_EQ(f.lesen(Art::txtFields, eig::Inhalt, 3), std::string(249, 'a'));
  // A key that is not there reads as empty text, not as an error, so callers cannot tell it from a
  // key with an empty value.
  EXPECT_EQ(f.lesen(Art::txtFields, eig::TOP, 4), "");
}

TEST_F(LayoutFile, OnlyKeysOfTheStoredNameAreRead) {
  // The file holds keys of two names. Layout_Name says "Neu", so the count is 0 from Neu_Felder
  // and not 7 from Alt_Felder, and the text stored under the other name stays out of reach.
  test::write_file(path,
                   "[Einstellungen]\r\nLayout_Name=Neu\r\n[Designer]\r\n"
                   "Alt_Felder= 7\r\nAlt_txtFields 1=<<Name>>\r\nNeu_Felder= 0\r\n");
  Layoutdatei f(path);
  EXPECT_EQ(f.Name(), "Neu");
  EXPECT_EQ(Zahl_lesen(f.lesen(ebene::Felder)), 0);
  EXPECT_EQ(f.lesen(Art::txtFields, eig::Inhalt, 1), "");
}

// Every kind, every property and every number form, as the file holds them: the model takes each
// value, and a layout saved from the model loads back to the same model.
TEST_F(LayoutFile, TheWholeLayoutSurvivesASaveAndALoad) {
  using etikettenlayout::Objekt;
  const auto mm = [](double v) { return Ortszahl_schreiben(v); };
  // One row serves twice: it says which key is written with which text, and its predicate says
  // what the loaded object has to hold for it.
  struct Fall {
    Art art;
    std::string_view eig;
    int index;
    std::string text;
    std::function<bool(const Objekt&)> gilt;
  };
  // Text that does not fit its property leaves the model's value empty instead of zero, as "hoch"
  // does for the height. The same text can mean different things: "2" is off for the italic flag
  // but a frame of 2. Indexes 2 and 12 are used without their predecessors, to leave gaps in the
  // numbering.
  const Fall faelle[] = {
      {Art::txtFields, eig::Inhalt, 1, "Dosierung_Morgens", [](const Objekt& o) { return o.inhalt == "Dosierung_Morgens"; }},
      {Art::txtFields, eig::TOP, 1, mm(12.5), [](const Objekt& o) { return o.oben == 12.5; }},
      {Art::txtFields, eig::LEFT, 1, mm(-3.25), [](const Objekt& o) { return o.links == -3.25; }},
      {Art::txtFields, eig::WIDTH, 1, mm(40), [](const Objekt& o) { return o.breite == 40.0; }},
      {Art::txtFields, eig::HEIGHT, 1, "hoch", [](const Objekt& o) { return !o.hoehe; }},  // not a number
      {Art::txtFields, eig::FontSize, 1, mm(10.5), [](const Objekt& o) { return o.schriftgroesse == 10.5; }},
      {Art::txtFields, eig::ForeColor, 1, "-2147483633",
       [](const Objekt& o) { return o.farbe == static_cast<std::int32_t>(0x8000000F); }},
      {Art::txtFields, eig::BOLD, 1, "1", [](const Objekt& o) { return o.fett == true; }},
      {Art::txtFields, eig::KURSIV, 1, "2", [](const Objekt& o) { return o.kursiv == false; }},
      {Art::txtFields, eig::UNDERLINE, 1, " 1 ", [](const Objekt& o) { return o.unterstrichen == true; }},
      {Art::txtFields, eig::Borderstyle, 1, "1", [](const Objekt& o) { return o.rahmen == 1.0; }},
      {Art::Lbl_txtfields, eig::Inhalt, 2, "Patient:", [](const Objekt& o) { return o.inhalt == "Patient:"; }},
      {Art::Lbl_txtfields, eig::FontSize, 2, mm(8), [](const Objekt& o) { return o.schriftgroesse == 8.0; }},
      {Art::Lbl_txtfields, eig::ForeColor, 2, "32768", [](const Objekt& o) { return o.farbe == 32768; }},
      {Art::Lbl_txtfields, eig::Borderstyle, 2, "0", [](const Objekt& o) { return o.rahmen == 0.0; }},
      {Art::Kombi_txtFields, eig::Inhalt, 1, "<<Name>>, <<Vorname>>##ZORDER1",
       [](const Objekt& o) { return o.inhalt == "<<Name>>, <<Vorname>>##ZORDER1"; }},
      {Art::Kombi_txtFields, eig::HEIGHT, 1, mm(5), [](const Objekt& o) { return o.hoehe == 5.0; }},
      {Art::Img_eigene_Datenpfad, eig::PFAD, 1, "{BLOB{<<aBild_Daten>>}}",
       [](const Objekt& o) { return o.inhalt == "{BLOB{<<aBild_Daten>>}}"; }},
      {Art::Img_eigene_Datenpfad, eig::WIDTH, 1, mm(10), [](const Objekt& o) { return o.breite == 10.0; }},
      {Art::Img_eigene_Datenpfad, eig::Borderstyle, 1, "2", [](const Objekt& o) { return o.rahmen == 2.0; }},
      {Art::picBarCode, eig::Inhalt, 1, "id", [](const Objekt& o) { return o.inhalt == "id"; }},
      {Art::picBarCode, eig::ForeColor, 1, "255", [](const Objekt& o) { return o.farbe == 255; }},
      {Art::picBarCode, eig::PICBAR_Hoehe, 1, "30", [](const Objekt& o) { return o.strichhoehe == "30"; }},
      {Art::picBarCode, eig::PICBAR_Breite, 1, "2", [](const Objekt& o) { return o.strichbreite == "2"; }},
      {Art::picBarCode, eig::VScroll_hoehe, 1, "15", [](const Objekt& o) { return o.bildlauf == "15"; }},
      {Art::lbl_picBarCode, eig::Inhalt, 12, "AB-12", [](const Objekt& o) { return o.inhalt == "AB-12"; }},
      {Art::lbl_picBarCode, eig::TOP, 12, mm(45), [](const Objekt& o) { return o.oben == 45.0; }},
      {Art::lbl_picBarCode, eig::Borderstyle, 12, "1", [](const Objekt& o) { return o.rahmen == 1.0; }},
      {Art::Img_eigene, eig::PFAD, 1, "C:\\irgendwo.bmp", [](const Objekt& o) { return o.inhalt == "C:\\irgendwo.bmp"; }},
      {Art::Img_eigene, eig::TOP, 1, mm(1), [](const Objekt& o) { return o.oben == 1.0; }},
  };
  {
    Layoutdatei f(path, "Muster");
    f.Name_schreiben("Muster");
    // These texts are stored as given, some with the blank that Zahl_schreiben would put in front.
    // The counts go beyond the objects on purpose: three data fields are announced while only the
    // first has keys, and 1.4 is no whole number.
    const std::pair<std::string_view, std::string> ebene_werte[] = {
        {ebene::Combo_varo_hoehe, "Pellano 1"}, {ebene::benutzerdef_X, " 62.5"}, {ebene::benutzerdef_Y, " 40"},
        {ebene::benutzerdef_anzahl_zeilen, " 3"}, {ebene::benutzerdef_anzahl_spalten, " 2"},
        {ebene::spezial_oben_Faktor, "-100"}, {ebene::max_anzahl_medikationen_auf_etikett, " 6"},
        {ebene::check_Druck_als_text, " 1"}, {ebene::Schriftart, "Arial"}, {ebene::txt_einzug_oben, "2,5"},
        {ebene::txt_einzug_links, mm(1.5)}, {ebene::Info(1), "Erste"}, {ebene::Info(5), "Fünfte"},
        {ebene::Felder, " 3"}, {ebene::LBL_Felder, " 2"}, {ebene::Kombi_Felder, " 1"},
        {ebene::Bilder_GESAMT_Datenpfad, " 1"}, {ebene::picBarCode, " 1.4"}, {ebene::lbl_picBarCode, " 12"},
        {ebene::Bilder_GESAMT, " 1"},
    };
    for (const auto& [k, v] : ebene_werte) f.schreiben(k, v);
    for (const auto& c : faelle) f.schreiben(c.art, c.eig, c.index, c.text);
    // Keys that no reader takes: above the count, without the blank, with a leading zero, of another
    // name, a property the kind does not have.
    f.schreiben(Art::txtFields, eig::Inhalt, 4, "zu weit");
    // Written past the Layoutdatei object, because its own key building would put in the blank and
    // a plain index. INI_Zieldatei still names this file as long as that object lives.
    config::INI_schreiben("Designer", "Muster_txtFields_TOP3", "7");
    config::INI_schreiben("Designer", "Muster_txtFields_LEFT 01", "7");
    config::INI_schreiben("Designer", "Alt_txtFields 2", "Name");
    f.schreiben(Art::picBarCode, eig::FontSize, 1, "12");
  }

  const auto erstes = Layout_laden(path, "Muster");
  EXPECT_EQ(config::INI_Zieldatei, "");
  EXPECT_EQ(erstes.name, "Muster");
  EXPECT_EQ(erstes.format, "Pellano 1");
  EXPECT_EQ(erstes.benutzerdef_X, "62.5");  // the store trims the sign blank
  EXPECT_EQ(erstes.spezial_oben_Faktor, "-100");
  EXPECT_EQ(erstes.max_medikationen, "6");
  EXPECT_EQ(erstes.schriftart, "Arial");
  EXPECT_EQ(erstes.einzug_oben, 2.5);
  EXPECT_EQ(erstes.einzug_links, 1.5);
  EXPECT_EQ(erstes.info[0], "Erste");
  EXPECT_EQ(erstes.info[4], "Fünfte");
  // The model keeps the fractional count as it was read. Rounding happens when elements are
  // counted, so a save can write the same count again.
  EXPECT_EQ(erstes.anzahl[etikettenlayout::Artnummer(Art::picBarCode)], 1.4);
  for (const auto& c : faelle) {
    const Objekt* o = erstes.objekt(c.art, c.index);
    // Stops the test here, since the predicate in the next line dereferences the pointer.
    ASSERT_NE(o, nullptr) << Objektschluessel("Muster", c.art, c.eig, c.index);
    EXPECT_TRUE(c.gilt(*o)) << Objektschluessel("Muster", c.art, c.eig, c.index) << "=" << c.text;
  }
  EXPECT_EQ(erstes.objekte.size(), 7u) << "one object per kind and index that has keys";
  const Objekt& feld = *erstes.objekt(Art::txtFields, 1);
  EXPECT_FALSE(feld.hoehe);
  EXPECT_EQ(erstes.objekt(Art::txtFields, 4), nullptr);
  // The stored FontSize key belongs to no barcode property, so the loaded object must not have
  // picked it up.
  EXPECT_FALSE(erstes.objekt(Art::picBarCode, 1)->schriftgroesse);
  // Elements: a keyless one inside the count keeps its place; the count of 1.4 makes one barcode.
  EXPECT_EQ(erstes.Elemente(Art::txtFields), 3);
  EXPECT_TRUE(erstes.Element(Art::Lbl_txtfields, 1));
  // Just index 12 has keys, yet twelve elements result; the first eleven are positions without an
  // object.
  EXPECT_EQ(erstes.Elemente(Art::lbl_picBarCode), 12);
  EXPECT_EQ(erstes.Elemente(Art::picBarCode), 1);

  const std::string kopie = dir.path() + "\\Kopie.lay";
  ASSERT_TRUE(Layout_speichern(kopie, erstes));
  const auto zweites = Layout_laden(kopie, "Muster");
  EXPECT_EQ(zweites.objekte.size(), erstes.objekte.size());
  // The size check above does not end the test on a mismatch, so the shorter list sets the limit.
  // Comparing one by one names the object that differs; the comparison of the whole layouts then
  // adds names, counts and page values.
  for (std::size_t i = 0; i < std::min(zweites.objekte.size(), erstes.objekte.size()); ++i)
    EXPECT_TRUE(zweites.objekte[i] == erstes.objekte[i]) << i;
  EXPECT_TRUE(zweites == erstes);

  // The copy holds the file's own number forms.
  const std::string text = test::read_file(kopie);
  // Each line is searched together with its line end, so that "BOLD 1=1" cannot match a longer
  // value such as "=12".
  for (std::string zeile : {std::string("Muster_txtFields_TOP 1=") + mm(12.5), std::string("Muster_txtFields_BOLD 1=1"),
                            std::string("Muster_Lbl_txtFields_ForeColor 2=32768"),
                            std::string("Muster_txtFields_ForeColor 1=-2147483633"),
                            std::string("Muster_Img_eigene_Datenpfad_Borderstyle 1=2"),
                            std::string("Layout_Name=Muster")})
    EXPECT_NE(text.find(zeile + "\r\n"), std::string::npos) << zeile << "\n" << text;
  // What the file did not hold as a value is not made one.
  EXPECT_EQ(text.find("Muster_txtFields_HEIGHT 1"), std::string::npos) << "not a number";
  // An empty property must not turn into a key with an empty value or a zero on saving.
  EXPECT_EQ(text.find("Muster_lbl_picBarCode_PICBAR_Hoehe 12"), std::string::npos) << "never stored";
}

// A count the file does not back with keys makes no objects; a layout of 300 objects comes in whole.
TEST_F(LayoutFile, CountsAreCheckedAgainstTheKeysTheFileHolds) {
  // The file announces 32767 objects of one kind and holds no key for any. Neither objects nor
  // elements may come of it, or a damaged count would make every later loop run over thousands of
  // empty places.
  for (std::string_view zaehler : {ebene::picBarCode, ebene::Felder, ebene::Kombi_Felder}) {
    test::write_file(path, "[Einstellungen]\r\nLayout_Name=Muster\r\n[Designer]\r\nMuster" + std::string(zaehler) +
                               "= 32767\r\n");
    const auto l = Layout_laden(path, "Muster");
    EXPECT_TRUE(l.objekte.empty()) << zaehler;
    for (Art art : Alle_Arten) EXPECT_EQ(l.Elemente(art), 0) << zaehler;
  }

  {
    Layoutdatei f(path, "Gross");
    // The loop above left its last file at this path, and its "Muster" count key would otherwise
    // remain beside the new layout's keys.
    DeleteFileA(path.c_str());
    f.Name_schreiben("Gross");
    f.schreiben(ebene::Felder, Zahl_schreiben(300));
    for (int i = 1; i <= 300; ++i) {
      f.schreiben(Art::txtFields, eig::Inhalt, i, "Spalte" + std::to_string(i));
      // Quarters are exact in binary and short in decimal, so the last position, 300 / 4.0 = 75,
      // can be compared exactly. An integer divisor would drop the fractions.
      f.schreiben(Art::txtFields, eig::TOP, i, Ortszahl_schreiben(i / 4.0));
    }
  }
  const auto l = Layout_laden(path, "Gross");
  ASSERT_EQ(l.objekte.size(), 300u);
  EXPECT_EQ(l.Elemente(Art::txtFields), 300);
  // Position 299 holds index 300, so the objects come in the numeric order of their index and not
  // in text order, where "300" would stand before "31".
  EXPECT_EQ(l.objekte[299].inhalt, "Spalte300");
  EXPECT_EQ(l.objekte[299].oben, 75.0);
}

}  // namespace
