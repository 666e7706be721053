/*
 * Checks the filling of date and week placeholders against a fixed today and chosen dates near
 * month and year ends. Expected dates go through the same conversion as the code, so the cases do
 * not depend on how a short date is written.
 */
#include "render/datumsvariablen.h"

#include <gtest/gtest.h>

#include "db/value.h"

namespace {

using namespace datenbindung;

double tag(int j, int m, int t) { return db::Value::Date(j, m, t).number(); }
std::string text(int j, int m, int t) { return db::Value::Date(j, m, t).ToText(); }

TEST(Datumsvariablen, Fuellen) {
  // Differs from every chosen date below, so a mix-up of today and the chosen date would show in
  // the "#DATUM_HEUTE#" case.
  const double heute = tag(2026, 12, 14);
  struct Fall {
    const char* vorlage;
    double datum;
    std::string erwartet;
  } faelle[] = {
      {"ab #DATUM+3#", tag(2026, 12, 29), "ab " + text(2027, 1, 1)},
      {"#DATUM-5#", tag(2026, 3, 3), text(2026, 2, 26)},
      {"#DATUM+0#|#DATUM_Frage#", tag(2026, 3, 3), text(2026, 3, 3) + "|" + text(2026, 3, 3)},
      {"#DATUM+41#|#DATUM-41#", tag(2026, 3, 3), "#DATUM+41#|#DATUM-41#"},
      {"#DATUM_HEUTE#", tag(2026, 3, 3), text(2026, 12, 14)},
      {"KW #Aktuelle_KalenderWoche#", tag(2026, 12, 21), "KW 52"},
      // Weeks pass into the next or previous year as the calendar does (2026 has 53 weeks).
      {"#Aktuelle_KalenderWo+2#", tag(2026, 12, 21), "1"},
      {"#Aktuelle_KalenderWo-4#", tag(2026, 12, 21), "48"},
      {"#Aktuelle_KalenderWo-1#", tag(2027, 1, 4), "53"},
      {"#Aktuelle_KalenderWo+4# #Aktuelle_KalenderWo+1#", tag(2026, 6, 1), "27 24"},
      {"#UNBEKANNT#", tag(2026, 6, 1), "#UNBEKANNT#"},
  };
  for (const auto& f : faelle) EXPECT_EQ(Datumsvariablen_fuellen(f.vorlage, f.datum, heute), f.erwartet) << f.vorlage;
}

// Heute_einsetzen must leave offsets alone, and offsets or today by themselves do not ask for a
// chosen date.
TEST(Datumsvariablen, HeuteUndFuellknopf) {
  EXPECT_EQ(Heute_einsetzen("am #DATUM_HEUTE#, #DATUM+1#", tag(2026, 5, 4)), "am " + text(2026, 5, 4) + ", #DATUM+1#");
  EXPECT_TRUE(Braucht_Datum("KW #Aktuelle_KalenderWo+1#"));
  EXPECT_TRUE(Braucht_Datum("#DATUM_Frage#"));
  EXPECT_FALSE(Braucht_Datum("#DATUM+3# #DATUM_HEUTE#"));
}

}  // namespace
