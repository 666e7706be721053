/*
 * Checks the INI store against real files in a temporary folder, so the behaviour of the Windows
 * profile API is tested along with the wrappers. Tests prepare a file either through INI_schreiben
 * or as raw text with write_file, then look at the result through INI_lesen or as raw bytes with
 * read_file. The raw route shows what a read hides, such as trimmed blanks, cut values and lines
 * without a key. All tests share the global INI_Zieldatei, which decides the file every call works
 * on.
 */
#include "foundation/config.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "forms/app.h"
#include "tests/temp_folder.h"

namespace {

// GoogleTest builds a new fixture object for each test, so dir is constructed anew and no settings
// carry over from one test to the next.
class ConfigStore : public ::testing::Test {
 protected:
  // Aktuelle_Datei builds its default path from App_Path, so this must run before the first read
  // or write; from then on the default file is the one ini() names.
  void SetUp() override { forms::App_Path_umlenken(dir.path()); }
  void TearDown() override {
    forms::App_Path_umlenken("");
    // A global outlives the fixture. AFailedWriteChangesNothing ends with a path still set, and
    // without this line the next test would work on that path.
    config::INI_Zieldatei.clear();
  }
  std::string ini() const { return dir.path() + "\\config.ini"; }
  test::TempFolder dir;
};

TEST_F(ConfigStore, ReadsTheEmptyTextForWhatIsMissing) {
  EXPECT_EQ(config::INI_lesen("Einstellungen", "DEBUG"), "");  // no file at all
  test::write_file(ini(),
                   "[Einstellungen]\r\nleer=\r\nblank=   \r\nDEBUG=1\r\n[Suche]\r\nfeld=Name\r\n");
  // The last row asks for feld in Einstellungen although only Suche has it: a key is looked up in
  // its own section and nowhere else.
  struct Case { const char* section; const char* key; const char* want; } cases[] = {
      {"Einstellungen", "fehlt", ""},   {"Einstellungen", "leer", ""}, {"Einstellungen", "blank", ""},
      {"Fehlt", "DEBUG", ""},           {"Einstellungen", "DEBUG", "1"}, {"Suche", "feld", "Name"},
      {"Einstellungen", "feld", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(config::INI_lesen(c.section, c.key), c.want) << c.section << "/" << c.key;
}

TEST_F(ConfigStore, NamesMatchWithoutCaseAndSurroundingBlanks) {
  // The blank after the key is deliberate: callers pass names like this, and both spellings must
  // reach the same entry.
  config::INI_schreiben("Einstellungen", "txt_server ", "db1");
  EXPECT_EQ(config::INI_lesen("Einstellungen", "txt_server"), "db1");
  EXPECT_EQ(config::INI_lesen("einstellungen", "TXT_SERVER"), "db1");
  config::INI_schreiben("EINSTELLUNGEN", "txt_server", "db2");
  EXPECT_EQ(config::INI_lesen("Einstellungen", "txt_server "), "db2");
  // One entry, replaced in place, not a second one.
  std::string text = test::read_file(ini());
  EXPECT_EQ(text.find("db1"), std::string::npos);
  // Equal first and last positions mean the name occurs no more than once; the successful read of
  // db2 above rules out that it is absent.
  EXPECT_EQ(text.find("txt_server"), text.rfind("txt_server")) << text;
}

TEST_F(ConfigStore, ValuesLoseSurroundingBlanksAndOnePairOfQuotes) {
  test::write_file(ini(),
                   "[Einstellungen]\r\n"
                   "a=  mit Blanks  \r\n"
                   "b='einfach'\r\n"
                   "c=\"doppelt\"\r\n"
                   "d=Nachname like '%Musterman%'\r\n"
                   "e='gemischt\"\r\n"
                   "f='\r\n"
                   "g=''\r\n");
  // Quotes go only when the first and last characters are the same quote mark and are two separate
  // characters. So d keeps its inner quotes, e has two different marks, f is one lone mark, and g
  // is a pair around nothing.
  struct Case { const char* key; const char* want; } cases[] = {
      {"a", "mit Blanks"}, {"b", "einfach"}, {"c", "doppelt"}, {"d", "Nachname like '%Musterman%'"},
      {"e", "'gemischt\""}, {"f", "'"}, {"g", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(config::INI_lesen("Einstellungen", c.key), c.want) << c.key;
}

TEST_F(ConfigStore, ReadsAtMost249CharactersButStoresEverything) {
  // The lengths straddle the limit of the 250-character buffer, whose last place holds the closing
  // zero. The final E shows the cut: 249 characters come back with it, while 250 come back as 249
  // times x.
  for (std::size_t len : {248u, 249u, 250u, 300u}) {
    std::string value(len, 'x');
    value.back() = 'E';
    config::INI_schreiben("Designer", "lang", value);
    std::string got = config::INI_lesen("Designer", "lang");
    EXPECT_EQ(got, value.substr(0, 249)) << len;
    // The limit applies to reading only; the file holds all 300 characters of the longest value.
    EXPECT_NE(test::read_file(ini()).find(value), std::string::npos) << len;
  }
}

TEST_F(ConfigStore, WritesCreateFileSectionAndKeyAndKeepForeignLines) {
  config::INI_schreiben("Einstellungen", "Edition", "ORVESSA");
  EXPECT_EQ(test::read_file(ini()), "[Einstellungen]\r\nEdition=ORVESSA\r\n");

  test::write_file(ini(),
                   "; Kommentar\r\n[Einstellungen]\r\nEdition=ALT\r\nfremd zeile\r\n\r\n[Anderes]\r\nx=1\r\n");
  config::INI_schreiben("Einstellungen", "Edition", "ZEV");
  config::INI_schreiben("Einstellungen", "neu", "2");
  config::INI_schreiben("Suche", "feld", "Name");
  std::string text = test::read_file(ini());
  EXPECT_NE(text.find("; Kommentar\r\n[Einstellungen]\r\nEdition=ZEV\r\n"), std::string::npos) << text;
  EXPECT_NE(text.find("fremd zeile"), std::string::npos) << text;
  EXPECT_NE(text.find("[Anderes]\r\nx=1"), std::string::npos) << text;
  // If the key were missing, find would give npos, the largest value, and the comparison would
  // fail too.
  EXPECT_LT(text.find("neu=2"), text.find("[Anderes]")) << "a new key goes to the end of its own section";
  EXPECT_GT(text.find("[Suche]\r\nfeld=Name"), text.find("[Anderes]")) << "a new section goes to the end";
  EXPECT_EQ(config::INI_lesen("Anderes", "x"), "1");
}

TEST_F(ConfigStore, TextIsStoredInTheAnsiCodePage) {
  config::INI_schreiben("Einstellungen", "Check_erste_zeile_enthält_SpaltenName", "Größe");
  EXPECT_EQ(config::INI_lesen("Einstellungen", "Check_erste_zeile_enthält_SpaltenName"), "Größe");
  // The literal is split before the e because a hex escape takes in every hex digit that follows,
  // and e is one. The bytes F6 and DF are ö and ß in Windows-1252, one byte each.
  EXPECT_NE(test::read_file(ini()).find("Gr\xF6\xDF" "e"), std::string::npos);
}

TEST_F(ConfigStore, OverridePathRedirectsUntilReset) {
  const std::string lay = dir.path() + "\\Muster.lay";
  config::INI_schreiben("Einstellungen", "Layout_Name", "aus config");
  test::write_file(lay, "[Einstellungen]\r\nLayout_Name=Muster\r\n");

  // Both files hold Layout_Name with different values, so the text returned tells which file was
  // read.
  config::INI_Zieldatei = lay;
  EXPECT_EQ(config::INI_lesen("Einstellungen", "Layout_Name"), "Muster");
  config::INI_schreiben("Designer", "Muster_Felder", "3");
  config::INI_Zieldatei = "";
  EXPECT_EQ(config::INI_lesen("Einstellungen", "Layout_Name"), "aus config");
  EXPECT_EQ(config::INI_lesen("Designer", "Muster_Felder"), "");
  EXPECT_NE(test::read_file(lay).find("Muster_Felder=3"), std::string::npos);

  // The exception leaves the block while um is alive; unwinding runs its destructor, which empties
  // INI_Zieldatei. The read inside finds the 3 written to the same file further up, so the order
  // of the steps matters.
  try {
    config::Umleitung um(lay);
    EXPECT_EQ(config::INI_lesen("Designer", "Muster_Felder"), "3");
    throw std::runtime_error("error path");
  } catch (const std::runtime_error&) {
  }
  EXPECT_EQ(config::INI_Zieldatei, "");
  EXPECT_EQ(config::Aktuelle_Datei(), ini());
}

TEST_F(ConfigStore, AFailedWriteChangesNothing) {
  // The API creates a missing file but not a missing folder, which makes the write fail.
  config::INI_Zieldatei = dir.path() + "\\fehlt\\x.lay";
  EXPECT_FALSE(config::INI_schreiben("Designer", "k", "v"));
  EXPECT_EQ(config::INI_lesen("Designer", "k"), "");
  EXPECT_EQ(GetFileAttributesA((dir.path() + "\\fehlt").c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST_F(ConfigStore, AnEmptiedValueReachesItsReaderAsEmpty) {
  config::INI_schreiben("Einstellungen", "txt_server", "db1");
  // An empty value is passed on as a pointer to empty text, which keeps the key with nothing after
  // the equals sign. Only a null pointer, as in INI_loeschen, removes the line.
  config::INI_schreiben("Einstellungen", "txt_server ", "");
  EXPECT_EQ(config::INI_lesen("Einstellungen", "txt_server"), "");
}

// The whole section in one read gives every key the value a read of that key alone gives.
TEST_F(ConfigStore, ASectionReadsAsItsKeysDoOneByOne) {
  // Longer than the 249 characters a single read delivers, so the section read has to cut at the
  // same place.
  const std::string lang(300, 'x');
  test::write_file(ini(), "[Designer]\r\n"
                          "plain=Wert\r\n"
                          "  blanks  =   in der Mitte  \r\n"
                          "doppelt=\"in Anfuehrung\"\r\n"
                          "einfach='halb'\r\n"
                          "offen=\"nur vorn\r\n"
                          "gemischt=\"anders'\r\n"
                          "leer=\r\n"
                          "lang=" + lang + "\r\n"
                          "zweimal=erstes\r\n"
                          "ZWEIMAL=zweites\r\n"
                          "ohne Gleichheitszeichen\r\n"
                          "[Andere]\r\n"
                          "fremd=1\r\n");
  const auto alle = config::INI_Abschnitt_lesen("Designer");
  std::vector<std::string> namen;
  for (const auto& [k, v] : alle) {
    namen.push_back(k);
    // Compares the two readers directly: INI_Abschnitt_lesen trims, unquotes and cuts in its own
    // code, and a change to either reader that the other does not follow shows up here.
    EXPECT_EQ(v, config::INI_lesen("Designer", k)) << k;
  }
  // File order, with names trimmed. ZWEIMAL is dropped because its lower-case form has been seen,
  // the line without an equals sign is skipped, and fremd belongs to the next section.
  const std::vector<std::string> erwartet = {"plain", "blanks", "doppelt", "einfach", "offen", "gemischt",
                                             "leer",  "lang",   "zweimal"};
  EXPECT_EQ(namen, erwartet);
  EXPECT_EQ(alle[2].second, "in Anfuehrung");
  EXPECT_EQ(alle[7].second.size(), 249u);
  EXPECT_EQ(alle[8].second, "erstes");
  EXPECT_TRUE(config::INI_Abschnitt_lesen("Fehlt").empty());
}

}  // namespace
