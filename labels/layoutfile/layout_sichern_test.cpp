// Runs with a German locale (decimal comma) and with a US locale (decimal point).
#include "layoutfile/layout_sichern.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <map>
#include <vector>

#include "foundation/config.h"
#include "layoutfile/layout_format.h"
#include "tests/temp_folder.h"

namespace {

using namespace layoutdatei;
namespace el = etikettenlayout;

// The keys of a file's section in their order, with their values as the store reads them.
std::vector<std::pair<std::string, std::string>> Abschnitt(const std::string& pfad, std::string_view abschnitt) {
  // Points the store at the given file until the function returns. The variable needs its name: an
  // unnamed temporary would end on this line, before the section is read.
  config::Umleitung u(pfad);
  return config::INI_Abschnitt_lesen(abschnitt);
}

// Attributes can be read for folders as well as files, so this also answers for the missing folder
// below.
bool vorhanden(const std::string& pfad) { return GetFileAttributesA(pfad.c_str()) != INVALID_FILE_ATTRIBUTES; }

TEST(SaveTarget, WritableOrNotWithoutChangingTheDisk) {
  test::TempFolder dir;
  const std::string da = dir.path() + "\\Da.lay";
  test::write_file(da, "[Einstellungen]\r\nLayout_Name=Da\r\n");
  const std::string schreibgeschuetzt = dir.path() + "\\Geschuetzt.lay";
  test::write_file(schreibgeschuetzt, "[Einstellungen]\r\nLayout_Name=G\r\n");
  // Set after the file is written, since a read-only file can no longer be opened for writing.
  ASSERT_TRUE(SetFileAttributesA(schreibgeschuetzt.c_str(), FILE_ATTRIBUTE_READONLY));
  // The rows reach different exits of the check. The empty path and the missing folder fail before
  // the target itself is looked at; the protected file and the folder fail on their attributes;
  // the existing file is opened as it is, and the new one is created with delete-on-close.
  struct Fall {
    const char* was;
    std::string pfad;
    bool beschreibbar;
  } faelle[] = {
      {"an existing file", da, true},
      {"a new file in an existing folder", dir.path() + "\\Neu.lay", true},
      {"a missing folder", dir.path() + "\\fehlt\\Neu.lay", false},
      {"a write-protected file", schreibgeschuetzt, false},
      {"a folder as the file", dir.path(), false},
      {"no path", "", false},
  };
  for (const auto& f : faelle) {
    EXPECT_EQ(Speicherort_beschreibbar(f.pfad), f.beschreibbar) << f.was;
  }
  EXPECT_FALSE(vorhanden(dir.path() + "\\Neu.lay")) << "the probe leaves no file behind";
  EXPECT_FALSE(vorhanden(dir.path() + "\\fehlt"));
  // Opening with OPEN_EXISTING does not truncate, so the content must be the same as before the
  // probe.
  EXPECT_EQ(test::read_file(da), "[Einstellungen]\r\nLayout_Name=Da\r\n");
  // Windows refuses to delete a read-only file, so the attribute has to go before the temporary
  // folder can be cleared.
  SetFileAttributesA(schreibgeschuetzt.c_str(), FILE_ATTRIBUTE_NORMAL);
}

// A folder that even the system's administrator cannot write into, made by the test command.
TEST(SaveTarget, ALockedFolder) {
  const char* gesperrt = std::getenv("VARO_GESPERRTER_ORDNER");
  if (!gesperrt) GTEST_SKIP() << "no locked folder given";
  const std::string neu = std::string(gesperrt) + "\\Neu.lay";
  const std::string probe = std::string(gesperrt) + "\\probe";
  // Asks the file system in a way that does not use the function under test. If a folder can be
  // made here, the place is not locked for this user and the check below would fail for a reason
  // outside the code, so the probe is removed and the test skipped.
  if (CreateDirectoryA(probe.c_str(), nullptr)) {
    RemoveDirectoryA(probe.c_str());
    GTEST_SKIP() << "this file system lets the test's user write into every folder";
  }
  // With the folder present, the refusal has to come from the attempt to create the file, because
  // a file that does not exist yet has no attributes to judge by.
  EXPECT_FALSE(Speicherort_beschreibbar(neu));
  EXPECT_FALSE(vorhanden(neu));
}

TEST(DeletionList, Entries) {
  // An empty kind marks an entry that must be refused. "x" has the numeric value 0 and fails the
  // lower bound of 1 just as "0" does, and 99999 is beyond the 16-bit range of CInt, which ends at
  // 32767. Blanks around the colon do not matter, so " : 5" and " :5" give the same index.
  struct Fall {
    const char* eintrag;
    std::optional<el::Art> art;
    int index;
  } faelle[] = {
      {"txtFields : 5", el::Art::txtFields, 5},
      {"txtFields :5", el::Art::txtFields, 5},
      {"Lbl_txtFields : 3", el::Art::Lbl_txtfields, 3},
      {"Kombi_txtFields : 12", el::Art::Kombi_txtFields, 12},
      {"Grafik : 1", el::Art::Img_eigene, 1},
      {"Img_eigene_Datenpfad : 2", el::Art::Img_eigene_Datenpfad, 2},
      {"picBarCode : 1", el::Art::picBarCode, 1},
      {"lbl_picBarCode : 4", el::Art::lbl_picBarCode, 4},
      {"txtFields 5", std::nullopt, 0},
      {"Unbekannt : 5", std::nullopt, 0},
      {"txtFields : x", std::nullopt, 0},
      {"txtFields : 0", std::nullopt, 0},
      {"txtFields : 99999", std::nullopt, 0},
      {"", std::nullopt, 0},
  };
  for (const auto& f : faelle) {
    const auto e = Loescheintrag_lesen(f.eintrag);
    // Presence is compared first and ends the test on a mismatch, so both optionals can be
    // dereferenced below once the refused entries are skipped.
    ASSERT_EQ(e.has_value(), f.art.has_value()) << f.eintrag;
    if (!e) continue;
    EXPECT_EQ(e->art, *f.art) << f.eintrag;
    EXPECT_EQ(e->index, f.index) << f.eintrag;
  }
  // The writer puts no blank after the colon, and the reader takes the entry either way. The word
  // has a capital F although the enumerator does not, so it comes from the table and not from the
  // enumerator's name.
  EXPECT_EQ(Loescheintrag_Text(el::Art::Lbl_txtfields, 5), "Lbl_txtFields :5");
  // Own pictures go under the word "Grafik", so this round trip shows that writer and reader use
  // the same table entry.
  EXPECT_EQ(Loescheintrag_lesen(Loescheintrag_Text(el::Art::Img_eigene, 7))->art, el::Art::Img_eigene);
}

// Builds an object with values for the properties its kind has. The save skips a property for
// which Eigenschaft_Text gives nothing, so what is set or left empty here helps decide which keys
// the tests below find.
el::Objekt Text(el::Art art, int i, std::string inhalt) {
  el::Objekt o;
  o.art = art;
  o.index = i;
  o.inhalt = std::move(inhalt);
  // Depends on the index, 1.5 for the first and 6 for the fourth, so that objects of one kind
  // differ.
  o.oben = 1.5 * i;
  o.links = 2;
  o.breite = 30;
  o.hoehe = 5;
  // Pictures from a data path have no colour key in the expected list below, so their colour stays
  // empty.
  if (art != el::Art::Img_eigene_Datenpfad) o.farbe = 255;
  if (art == el::Art::txtFields || art == el::Art::Lbl_txtfields || art == el::Art::Kombi_txtFields) {
    o.schriftgroesse = 10;
    o.fett = true;
    o.kursiv = false;
    o.unterstrichen = false;
  }
  if (art == el::Art::picBarCode || art == el::Art::lbl_picBarCode) {
    // The model holds the three bar code settings as text, so they are given as strings.
    o.strichhoehe = "60";
    o.strichbreite = "2";
    o.bildlauf = "60";
  }
  // Set for every kind, so a missing frame key in the tests below is due to the format and not to
  // an empty value.
  o.rahmen = 1;
  return o;
}

// One object of every kind the designer saves.
el::Layout Muster(std::string format) {
  el::Layout l;
  l.name = "Muster";
  l.format = std::move(format);
  // The custom size and the top offset are filled in whatever the format is. Which of them reach
  // the file is then the save's decision alone, and that is what the format test looks at.
  l.benutzerdef_X = "62.5";
  l.benutzerdef_Y = "40";
  l.benutzerdef_zeilen = "3";
  l.benutzerdef_spalten = "2";
  l.spezial_oben_Faktor = "-100";
  l.max_medikationen = "5";
  l.druck_als_text = "1";
  l.schriftart = "Arial";
  l.einzug_oben = 2;
  l.einzug_links = 1;
  for (el::Art art : {el::Art::Img_eigene_Datenpfad, el::Art::txtFields, el::Art::Kombi_txtFields, el::Art::Lbl_txtfields,
                      el::Art::picBarCode, el::Art::lbl_picBarCode}) {
    // Count and objects have to agree: the save runs from 1 to the count and looks each index up,
    // so an object above its kind's count would not be written.
    l.anzahl[el::Artnummer(art)] = 1;
    l.objekte.push_back(Text(art, 1, art == el::Art::Img_eigene_Datenpfad ? "{BLOB{<<aBild_Daten>>}}" : "<<Name>>"));
  }
  return l;
}

TEST(Save, KeysInTheDesignersOrder) {
  test::TempFolder dir;
  const std::string pfad = dir.path() + "\\Muster.lay";
  // Given by its display name, which the save first turns into the stored name. That one counts as
  // A4, which is why the top offset and the frame keys are in the expected list.
  const auto l = Muster("ZEV-TRIMCARD-VARO A4");
  // The three parts are the layout, no deleted entries and no progress function; the save tests
  // the function before calling it. The layout is passed as a pointer and has to outlive the call.
  ASSERT_TRUE(Layout_sichern(pfad, {&l, {}, {}}));
  std::vector<std::string> keys;
  for (auto& [k, v] : Abschnitt(pfad, "Designer")) keys.push_back(k);
  // The file does not exist before the save, so each key is appended and the order in the file is
  // the order of writing. In an existing file the profile functions replace a value where it
  // stands, and the order would show nothing. Upper and lower case count in this comparison, which
  // also checks the two spellings of the fixed-text keys.
  const std::vector<std::string> erwartet = {
      "Muster_check_Druck_als_text", "Muster_spezial_oben_Faktor", "Muster_max_anzahl_medikationen_auf_etikett",
      "Muster_Bilder_GESAMT_Datenpfad", "Muster_Img_eigene_Datenpfad_TOP 1", "Muster_Img_eigene_Datenpfad_LEFT 1",
      "Muster_Img_eigene_Datenpfad_WIDTH 1", "Muster_Img_eigene_Datenpfad_HEIGHT 1", "Muster_Img_eigene_Datenpfad_PFAD 1",
      "Muster_Img_eigene_Datenpfad_Borderstyle 1", "Muster_Combo_varo_hoehe", "Muster_txt_einzug_oben",
      "Muster_txt_einzug_links", "Muster_Felder", "Muster_Kombi_Felder", "Muster_Schriftart", "Muster_txtFields 1",
      "Muster_txtFields_TOP 1", "Muster_txtFields_LEFT 1", "Muster_txtFields_WIDTH 1", "Muster_txtFields_HEIGHT 1",
      "Muster_txtFields_FontSize 1", "Muster_txtFields_ForeColor 1", "Muster_txtFields_BOLD 1",
      "Muster_txtFields_KURSIV 1", "Muster_txtFields_UNDERLINE 1", "Muster_txtFields_Borderstyle 1",
      "Muster_Kombi_txtFields 1", "Muster_Kombi_txtFields_TOP 1", "Muster_Kombi_txtFields_LEFT 1",
      "Muster_Kombi_txtFields_WIDTH 1", "Muster_Kombi_txtFields_HEIGHT 1", "Muster_Kombi_txtFields_FontSize 1",
      "Muster_Kombi_txtFields_ForeColor 1", "Muster_Kombi_txtFields_BOLD 1", "Muster_Kombi_txtFields_KURSIV 1",
      "Muster_Kombi_txtFields_UNDERLINE 1", "Muster_Kombi_txtFields_Borderstyle 1", "Muster_LBL_Felder",
      "Muster_Lbl_txtfields 1", "Muster_Lbl_txtfields_TOP 1", "Muster_Lbl_txtfields_LEFT 1",
      "Muster_Lbl_txtfields_WIDTH 1", "Muster_Lbl_txtfields_HEIGHT 1", "Muster_Lbl_txtFields_FontSize 1",
      "Muster_Lbl_txtFields_ForeColor 1", "Muster_Lbl_txtfields_BOLD 1", "Muster_Lbl_txtfields_KURSIV 1",
      "Muster_Lbl_txtfields_UNDERLINE 1", "Muster_Lbl_txtFields_Borderstyle 1", "Muster_picBarCode",
      "Muster_picBarCode 1", "Muster_picBarCode_TOP 1", "Muster_picBarCode_LEFT 1", "Muster_picBarCode_WIDTH 1",
      "Muster_picBarCode_HEIGHT 1", "Muster_picBarCode_ForeColor 1", "Muster_picBarCode_VScroll_hoehe 1",
      "Muster_picBarCode_PICBAR_Hoehe 1", "Muster_picBarCode_PICBAR_Breite 1", "Muster_picBarCode_Borderstyle 1",
      "Muster_lbl_picBarCode", "Muster_lbl_picBarCode 1", "Muster_lbl_picBarCode_TOP 1",
      "Muster_lbl_picBarCode_LEFT 1", "Muster_lbl_picBarCode_WIDTH 1", "Muster_lbl_picBarCode_HEIGHT 1",
      "Muster_lbl_picBarCode_ForeColor 1", "Muster_lbl_picBarCode_VScroll_hoehe 1",
      "Muster_lbl_picBarCode_PICBAR_Hoehe 1", "Muster_lbl_picBarCode_PICBAR_Breite 1",
      "Muster_lbl_picBarCode_Borderstyle 1"};
  EXPECT_EQ(keys, erwartet);
  const std::string text = test::read_file(pfad);
  // (The profile functions drop the sign blank of the counts on the way into the file.)
  for (const char* zeile : {"Muster_Combo_varo_hoehe=Pellano 1\r\n", "Muster_Felder=1\r\n",
                            "Muster_check_Druck_als_text=1\r\n", "Muster_max_anzahl_medikationen_auf_etikett=5\r\n",
                            "Muster_spezial_oben_Faktor=-100\r\n"})
    EXPECT_NE(text.find(zeile), std::string::npos) << zeile << text;
  EXPECT_EQ(text.find("Layout_Name"), std::string::npos) << "the name is save as's to write";
}

TEST(Save, WhatEachFormatWrites) {
  // The two flags say which group of keys the format brings: the custom size, the A4 offset with
  // the frames, or neither. The last two rows are the same format under its stored and its display
  // name and must give the same file.
  struct Fall {
    const char* format;
    bool benutzer, a4;
  } faelle[] = {{"Benutzerdefiniert", true, false}, {"Benutzerdefiniert (Querformat)", true, false},
                {"10,5* 7,40 cm (Hochformat)", false, false}, {"Pellano 1", false, true},
                {"ZEV-TRIMCARD-VARO A4", false, true}};
  for (const auto& f : faelle) {
    // A new folder for each format, so that keys written for one format cannot be counted for the
    // next.
    test::TempFolder dir;
    const std::string pfad = dir.path() + "\\Muster.lay";
    // A custom size from an earlier save stays as it was where the format does not write it.
    test::write_file(pfad, "[Designer]\r\nMuster_benutzerdef_X=7\r\n");
    const auto l = Muster(f.format);
    ASSERT_TRUE(Layout_sichern(pfad, {&l, {}, {}})) << f.format;
    std::map<std::string, std::string> k;
    for (auto& [key, v] : Abschnitt(pfad, "Designer")) k[key] = v;
    // The earlier 7 is replaced only by a custom format. The square brackets would add a missing
    // key as empty text, so the checks for absence below use count instead.
    EXPECT_EQ(k["Muster_benutzerdef_X"], f.benutzer ? "62.5" : "7") << f.format;
    EXPECT_EQ(k.count("Muster_benutzerdef_anzahl_spalten"), f.benutzer ? 1u : 0u) << f.format;
    EXPECT_EQ(k.count("Muster_spezial_oben_Faktor"), f.a4 ? 1u : 0u) << f.format;
    EXPECT_EQ(k.count("Muster_txtFields_Borderstyle 1"), f.a4 ? 1u : 0u) << f.format;
    EXPECT_EQ(k.count("Muster_picBarCode_Borderstyle 1"), f.a4 ? 1u : 0u) << f.format;
    EXPECT_EQ(k["Muster_Combo_varo_hoehe"], f.a4 ? std::string("Pellano 1") : f.format);
    EXPECT_EQ(k.count("Muster_Info"), 0u);
  }
}

TEST(Save, KeysOfDeletedObjectsAreRemoved) {
  test::TempFolder dir;
  const std::string pfad = dir.path() + "\\Muster.lay";
  // Five data fields, two fixed texts, an own picture and a barcode in the file.
  {
    // Stands for the file as an earlier save left it. Each property of the kinds is written,
    // frames included, so the deletion has something to remove for every key it goes through.
    Layoutdatei d(pfad, "Muster");
    d.Name_schreiben("Muster");
    d.schreiben(ebene::Felder, " 5");
    for (int i = 1; i <= 5; ++i)
      for (std::string_view e : Eigenschaften(el::Art::txtFields)) d.schreiben(el::Art::txtFields, e, i, "Feld" + std::to_string(i));
    for (int i = 1; i <= 2; ++i)
      for (std::string_view e : Eigenschaften(el::Art::Lbl_txtfields)) d.schreiben(el::Art::Lbl_txtfields, e, i, "L");
    d.schreiben(el::Art::Img_eigene, eig::PFAD, 1, "C:\\bild.jpg");
    for (std::string_view e : Eigenschaften(el::Art::picBarCode)) d.schreiben(el::Art::picBarCode, e, 1, "1");
    d.schreiben(ebene::Info(1), "Info bleibt");
  }
  // Field 2 deleted: the fifth moved into its place; the second fixed text and the barcode gone too.
  el::Layout l;
  l.name = "Muster";
  // Neither a custom nor the A4 format, so this save writes no frames. The removal does not look
  // at the format: the frame key of field 5 has to go as well.
  l.format = "10,5* 7,40 cm (Hochformat)";
  l.anzahl[el::Artnummer(el::Art::txtFields)] = 4;
  l.anzahl[el::Artnummer(el::Art::Lbl_txtfields)] = 1;
  // The counts and indexes are already those after the deletion: four fields, with the former
  // fifth at index 2. The list below therefore names index 5, the place that became free, and not
  // 2.
  for (int i : {1, 2, 3, 4}) l.objekte.push_back(Text(el::Art::txtFields, i, i == 2 ? "Feld5" : "Feld" + std::to_string(i)));
  l.objekte.push_back(Text(el::Art::Lbl_txtfields, 1, "L"));
  std::vector<std::string> schritte;
  // The last two entries remove nothing. "Grafik : 1" is understood, but the save leaves own
  // pictures alone, and "kaputt" has no colon. Both still count as progress steps.
  const Sicherung s{&l, {"txtFields : 5", "Lbl_txtFields : 2", "picBarCode : 1", "Grafik : 1", "kaputt"},
                    [&](const std::string& t) { schritte.push_back(t); }};
  // One, plus four fields, one fixed text and five deleted entries gives 11. The function itself
  // is called ten times, five times for the entries and five times for the objects.
  EXPECT_EQ(Sicherung_Schritte(s), 1 + 4 + 1 + 5);
  ASSERT_TRUE(Layout_sichern(pfad, s));

  const auto keys = Abschnitt(pfad, "Designer");
  std::map<std::string, std::string> k(keys.begin(), keys.end());
  // The index follows a blank at the end of a key, so a search for the blank and the number finds
  // the keys of one object. The barcode count key has no index and may stay; it is written with
  // the new count of 0.
  for (const auto& [key, v] : keys) {
    EXPECT_EQ(key.find(" 5"), std::string::npos) << key;
    EXPECT_EQ(key.rfind("Muster_Lbl_txt", 0) == 0 && key.find(" 2") != std::string::npos, false) << key;
    EXPECT_EQ(key.rfind("Muster_picBarCode", 0) == 0 && key.find(" 1") != std::string::npos, false) << key;
  }
  EXPECT_EQ(k["Muster_Felder"], "4");
  EXPECT_EQ(k["Muster_txtFields 2"], "Feld5");
  EXPECT_EQ(k["Muster_Img_eigene_PFAD 1"], "C:\\bild.jpg") << "own pictures are never written, nor removed";
  EXPECT_EQ(k["Muster_Info"], "Info bleibt");
  ASSERT_GE(schritte.size(), 2u);
  // The double blank comes from the sign place of vb::Str, which also stands before the 11. The
  // entries are counted from 0, so the first step reads 0/5 and the fifth 4/5.
  EXPECT_EQ(schritte[0], "Bereinige Einstellungen für gelöschte Objekte in Layout Datei  0/5 [ 11]");
  // Steps 0 to 4 belong to the deleted entries. The first kind in the save order has a count of 0
  // and reports nothing, so step 5 is the first data field.
  EXPECT_EQ(schritte[5], "Sichere Einstellungen für Datenfeld  1/4 [ 11]");
}

// A layout loaded and saved unchanged keeps every key and value; the save adds only keys it always
// writes, with the values a reader took from their absence.
TEST(Save, TheDemoLayoutUnchanged) {
  test::TempFolder dir;
  const std::string pfad = dir.path() + "\\Demo.lay";
  // Works on a copy, so the save never touches the layout the test is given.
  test::write_file(pfad, test::read_file(VARO_DEMO_LAYOUT));
  const auto vorher = Abschnitt(pfad, "Designer");
  const auto l = Layout_laden(pfad, "Demo");
  ASSERT_TRUE(Layout_sichern(pfad, {&l, {}, {}}));
  const auto nachher = Abschnitt(pfad, "Designer");
  std::map<std::string, std::string> n(nachher.begin(), nachher.end());
  for (const auto& [key, v] : vorher) {
    // Ends the test before the lookup below, which would otherwise add the missing key with an
    // empty value.
    ASSERT_TRUE(n.count(key)) << key;
    EXPECT_EQ(n[key], v) << key;
  }
  std::map<std::string, std::string> v(vorher.begin(), vorher.end());
  // The print flag is written for every format. Where the file did not have it, the empty text
  // reads as 0, and that number is stored.
  for (const auto& [key, wert] : nachher)
    if (!v.count(key)) { EXPECT_EQ(key, "Demo_check_Druck_als_text") << wert; }
  // The save leaves this section alone, so the layout name is still its single entry. The
  // parentheses around the expected value keep the commas in its braces from being read as further
  // macro arguments.
  EXPECT_EQ(Abschnitt(pfad, "Einstellungen"), (std::vector<std::pair<std::string, std::string>>{{"Layout_Name", "Demo"}}));
}

}  // namespace
