/*
 * Pins down the row letters and the renumbering of row variables. The shift table sends one text
 * per case through Zeilen_verschieben with its own column list and maximum, because both decide
 * which names move. A last test passes several texts at once and checks that the marker leaves no
 * trace in the results.
 */
#include "layoutfile/ersatzlayout_zeilen.h"

#include <gtest/gtest.h>

namespace {

using layoutdatei::Zeilen_verschieben;
using layoutdatei::Zeilenbuchstabe;

TEST(Rows, LettersOfTheTwentyRows) {
  EXPECT_EQ(Zeilenbuchstabe(1), "a");
  EXPECT_EQ(Zeilenbuchstabe(20), "t");
  // 2.5 lies inside the range yet has no letter, so the whole-number condition is tested apart
  // from the two limits.
  for (double k : {0.0, 21.0, -1.0, 2.5}) EXPECT_EQ(Zeilenbuchstabe(k), "") << k;
}

// The columns a data source of rows "a" to "h" has.
std::vector<std::string> Spalten_bis_h() {
  // Rows a to h with two columns each, plus "Name", which begins with no row letter: a shift by 1
  // finds a target up to row g, while h would need a column of row i.
  std::vector<std::string> s;
  for (char c = 'a'; c <= 'h'; ++c) {
    s.push_back(std::string(1, c) + "Medikation");
    s.push_back(std::string(1, c) + "Bild_Daten");
  }
  s.push_back("Name");
  return s;
}

// The second case guards the marker: column a turns the text into row f, and column f would then
// move it on to row k, whose column exists as well. With a maximum of 10, row a would need row k,
// which the list up to h lacks, so that text stays.
TEST(Rows, ShiftTable) {
  struct Fall {
    const char* was;
    std::vector<std::string> spalten;
    double maximum;
    std::string text, erwartet;
  } faelle[] = {
      {"picture source of row 1, five rows per card", {"aBild_Daten", "fBild_Daten"}, 5,
       "{BLOB{<<aBild_Daten>>}}", "{BLOB{<<fBild_Daten>>}}"},
      {"a shifted name is not shifted again by the later column", {"aBild_Daten", "fBild_Daten", "kBild_Daten"}, 5,
       "<<aBild_Daten>>", "<<fBild_Daten>>"},
      {"two rows in one text move one row each", Spalten_bis_h(), 1, "<<aMedikation>> <<bMedikation>>",
       "<<bMedikation>> <<cMedikation>>"},
      {"a target row the source lacks keeps the old letter", Spalten_bis_h(), 10, "<<aMedikation>>",
       "<<aMedikation>>"},
      {"row 16 has no row 21: the letter goes", {"pBild_Daten"}, 5, "<<pBild_Daten>>", "<<Bild_Daten>>"},
      {"twenty rows or more: every letter goes", Spalten_bis_h(), 20, "<<cMedikation>>/<<hBild_Daten>>",
       "<<Medikation>>/<<Bild_Daten>>"},
      {"upper case, digits and letters after t are no rows", {"ABild", "1Wert", "uMedikation", "Name"}, 1,
       "<<ABild>> <<1Wert>> <<uMedikation>> <<Name>>", "<<ABild>> <<1Wert>> <<uMedikation>> <<Name>>"},
      {"a plain substring outside the brackets moves too", {"aMedikation", "bMedikation"}, 1, "aMedikation!",
       "bMedikation!"},
      {"the match is exact in case", {"aMedikation", "bMedikation"}, 1, "<<AMEDIKATION>>", "<<AMEDIKATION>>"},
      {"no column list: nothing moves", {}, 5, "<<aMedikation>>", "<<aMedikation>>"},
      {"the empty entry of a CSV source names no row", {"", "aMedikation", "bMedikation"}, 1, "<<aMedikation>>",
       "<<bMedikation>>"},
      {"a text without variables stays", Spalten_bis_h(), 3, "Heim Sonnenhof", "Heim Sonnenhof"},
  };
  for (const auto& f : faelle) {
    const auto r = Zeilen_verschieben({f.text}, f.spalten, f.maximum);
    // Stops the test here if the list came back empty, before r[0] is read.
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0], f.erwartet) << f.was;
  }
}

TEST(Rows, EveryTextShiftedAndTheMarkerGone) {
  const auto r = Zeilen_verschieben({"<<aMedikation>>", "<<bBild_Daten>>##ZORDER1", ""}, Spalten_bis_h(), 2);
  EXPECT_EQ(r, (std::vector<std::string>{"<<cMedikation>>", "<<dBild_Daten>>##ZORDER1", ""}));
  // Looks for a single sign of the marker, so a partly removed one is found too.
  for (const auto& t : r) EXPECT_EQ(t.find("§"), std::string::npos) << t;
}

}  // namespace
