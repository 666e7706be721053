// The placeholder syntax of layout objects, filled against a record given as a table.
#include "render/datenbindung.h"

#include <gtest/gtest.h>

#include <map>

namespace {

using namespace datenbindung;

// Column names compare without regard to case, as the record set's lookup does.
struct Satz {
  std::map<std::string, std::string> werte;
  Nachschlagen nach() {
    return [this](const std::string& s) {
      for (auto& [k, v] : werte)
        if (_stricmp(k.c_str(), s.c_str()) == 0) return v;
      return std::string();
    };
  }
};

TEST(Platzhalter, CombinationFieldTexts) {
  Satz satz{{{"Name", "Meier"}, {"Vorname", "Anna"}, {"leer", ""}, {"ID", "7"}, {"Wert", "<<Name>>"}}};
  std::string hundert_eins;
  for (int i = 0; i <= 100; ++i) {
    hundert_eins += "<<c" + std::to_string(i) + ">>";
    satz.werte["c" + std::to_string(i)] = "v";
  }
  struct Fall { std::string vorlage, text; } faelle[] = {
      {"Name: <<Name>>", "Name: Meier"},
      {"Name: <<leer>>", ""},                           // a label with its only value empty vanishes
      {"Name: <<fehlt>>", ""},                          // a column the record lacks reads as empty
      {"A <<leer>> B <<Name>>", "A  B Meier"},
      {"<<Name>> und <<Name>>", "Meier und Meier"},
      {"ohne Platzhalter", "ohne Platzhalter"},
      {"", ""},
      {"<<name>>", "Meier"},                            // case of the column name does not matter
      {"<<Name>>, <<Vorname>> <<offen", "Meier, Anna offen"},  // unclosed: filled values stay, brackets go
      {"x < y > z <<Name", "x  y  z Name"},
      {"<<Na<me>>", "<<Na<me>>"},                       // the name loses its brackets, so it is not found again
      {"<<Wert>> <<Name>>", "Meier Meier"},             // a later placeholder is replaced inside earlier values
      {hundert_eins, std::string(100, 'v') + "<<c100>>"},  // the 101st stays as written
      {"<<leer>><<leer>>", ""},
  };
  for (const auto& f : faelle) EXPECT_EQ(Kombitext(f.vorlage, satz.nach()), f.text) << f.vorlage;

  Fuellung g = Platzhalter_fuellen(hundert_eins, satz.nach());
  EXPECT_EQ(g.ende, Ende::Grenze);
  EXPECT_EQ(Platzhalter_fuellen("<<Name>> <<Vorname>>", satz.nach()).ende, Ende::normal);
  std::string hundert_leer;
  for (int i = 0; i < 100; ++i) hundert_leer += "<<leer>>";
  EXPECT_EQ(Kombitext(hundert_leer + "x", satz.nach()), "x") << "after 100 the empty rule is not applied";
}

TEST(Platzhalter, EveryFillStandsAlone) {
  Satz eins{{{"a", "1"}}}, leer{{{"a", ""}}};
  EXPECT_EQ(Kombitext("Wert <<a>>", eins.nach()), "Wert 1");
  EXPECT_EQ(Kombitext("Wert <<a>>", leer.nach()), "");
  bool gefuellt = false;
  Kombitext("ohne", eins.nach(), &gefuellt);
  EXPECT_FALSE(gefuellt);
  Kombitext("<<a>>", leer.nach(), &gefuellt);
  EXPECT_TRUE(gefuellt);
}

TEST(Platzhalter, PicturePathsRefuseValuesThatLeaveTheirFolder) {
  struct Fall { std::string id, pfad; } faelle[] = {
      {"17", "C:\\prog\\bilder\\17.bmp"},
      {"", ""},                    // no value: no picture
      {"..", ""},
      {"..\\..\\geheim", ""},
      {"a/b", ""},
      {"C:", ""},
      {"\\\\server\\freigabe", ""},
      {"x..y", ""},
      {"Meier Anna", "C:\\prog\\bilder\\Meier Anna.bmp"},
  };
  for (const auto& f : faelle) {
    Satz s{{{"ID", f.id}}};
    EXPECT_EQ(Bildpfad("C:\\prog\\bilder\\<<ID>>.bmp", s.nach()), f.pfad) << f.id;
  }
  Satz s{{{"ID", "5"}}};
  EXPECT_EQ(Bildpfad("C:\\b\\<<ID>>_<<ID.bmp", s.nach()), "C:\\b\\5_ID.bmp") << "unclosed keeps the name";
  EXPECT_EQ(Bildpfad("C:\\b\\fest.bmp", s.nach()), "C:\\b\\fest.bmp");
  EXPECT_EQ(Programmordner_einsetzen("*APLICATION_PATH*\\data\\*APLICATION_PATH*", "C:\\p"), "C:\\p\\data\\C:\\p");
  EXPECT_EQ(Programmordner_einsetzen("*APPLICATION_PATH*\\x", "C:\\p"), "*APPLICATION_PATH*\\x");
}

TEST(Platzhalter, BlobSourcesStackingTagsAndDosageNames) {
  EXPECT_TRUE(ist_BLOB("{BLOB{<<aBild_Daten>>}}"));
  EXPECT_FALSE(ist_BLOB("<<aBild_Daten>>"));
  EXPECT_EQ(BLOB_Spalte("{BLOB{<<aBild_Daten>>}}"), "aBild_Daten");

  struct Z { std::string text; std::optional<int> z; std::string rest; } tags[] = {
      {"bild.bmp##ZORDER1", 1, "bild.bmp"},
      {"<<a>>##ZORDER0", 0, "<<a>>"},
      {"x##ZORDER7", 7, "x"},
      {"x##ZORDERy", 0, "x##ZORDERy"},   // no digit: reads as 0 (front), the tag stays
      {"x##ZORDER", 0, "x##ZORDER"},
      {"##ZORDER1a##ZORDER1", 1, "a"},
      {"ohne", std::nullopt, "ohne"},
  };
  for (const auto& t : tags) {
    auto r = ZOrder_lesen(t.text);
    EXPECT_EQ(r.z, t.z) << t.text;
    EXPECT_EQ(r.text, t.rest) << t.text;
  }

  EXPECT_EQ(Dosierung_umstellen("<<aDosierung_Morgens>>-<<Dosierung_Mittags>>-<<Dosierung_Abends>>-<<Dosierung_Nachts>>"),
            "<<aDosierung_2>>-<<Dosierung_3>>-<<Dosierung_4>>-<<Dosierung_5>>");
  EXPECT_EQ(Dosierung_umstellen("dosierung_morgens"), "dosierung_morgens");
}

}  // namespace
