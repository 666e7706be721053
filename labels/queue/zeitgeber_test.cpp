// The timer's rules without a window: counting, the status text, which tick acts, and the two
// looks for new data.
#include "queue/zeitgeber.h"

#include <gtest/gtest.h>

namespace {

TEST(Zeitgeber, ZaehltBisZumHoechstwertUndZeigtDenStand) {
  EXPECT_EQ(zeitgeber::weiterzaehlen(0), 1);
  EXPECT_EQ(zeitgeber::weiterzaehlen(32766), 32767);
  EXPECT_EQ(zeitgeber::weiterzaehlen(32767), 32767);
  EXPECT_EQ(zeitgeber::Statustext(65, 5, "13.12.2024 08:15:00"),
            "Timer:00:01:05 von  5 Minute. Letzer Import: 13.12.2024 08:15:00");
  EXPECT_EQ(zeitgeber::Statustext(32767, 0, ""), "Timer:09:06:07 von  0 Minute. Letzer Import: ");
  EXPECT_EQ(zeitgeber::Statustext(3600, -1, "x"), "Timer:01:00:00 von -1 Minute. Letzer Import: x");
}

TEST(Zeitgeber, NurDerTickAufDemIntervallHandelt) {
  struct Fall {
    std::int16_t sekunden, minuten;
    bool handelt;
  } faelle[] = {{300, 5, true},   {299, 5, false},   {301, 5, false}, {60, 1, true},  {0, 0, false},
                {32767, 0, false}, {32760, 546, true}, {32767, 547, false}, {0, -1, false}, {-60, -1, false}};
  for (const auto& f : faelle)
    EXPECT_EQ(zeitgeber::handelt(f.sekunden, f.minuten), f.handelt) << f.sekunden << " / " << f.minuten;
}

TEST(Zeitgeber, XmlDateiNeuerAlsDerLetzteImport) {
  struct Fall {
    const char* import;
    const char* datei;
    bool neuer;
  } faelle[] = {
      {"28.02.2025 17:00:00", "02.03.2025 09:00:00", true},
      {"28.02.2025 17:00:00", "28.02.2025 17:00:01", true},
      {"28.02.2025 17:00:00", "28.02.2025 17:00:00", false},
      {"02.03.2025 09:00:00", "28.02.2025 17:00:00", false},
      {"31.12.2024 23:59:59", "01.01.2025 00:00:01", true},   // the year counts before day and month
      {"01.02.2025 10:00:00", "31.01.2025 11:00:00", false},  // the month before the day
      {"28.02.2025 17:00:00", "30.12.1899 00:00:00", false},  // a missing file
      {"28.02.2025 17:00:00", "03.03.2025 00:00:00", false},  // a time at midnight counts as missing
      {"", "02.03.2025 09:00:00", false},                     // before the first load
      {"kein Datum", "02.03.2025 09:00:00", false},
      {"28.02.2025 17:00:00", "", false},
  };
  for (const auto& f : faelle) EXPECT_EQ(zeitgeber::Xml_neuer(f.import, f.datei), f.neuer) << f.import << " / " << f.datei;
  EXPECT_FALSE(zeitgeber::Zeitpunkt("32.01.2025 10:00:00"));
  EXPECT_FALSE(zeitgeber::Zeitpunkt("01.01.2025 10:00:00 x"));
}

TEST(Zeitgeber, NeueHoechsteIdNurGegenEineGemerkte) {
  using O = std::optional<double>;
  struct Fall {
    O neu, letzte;
    bool neue;
  } faelle[] = {
      {4, 3, true},
      {3, 3, false},
      {2, 3, true},  // rows removed: the queue is not the one last loaded any more
      {O{}, 3, false},
      {0, 3, false},
      {4, O{}, false},  // nothing remembered yet, or an empty table at the last load
      {4, 0, false},
  };
  for (const auto& f : faelle)
    EXPECT_EQ(zeitgeber::Neue_ID(f.neu, f.letzte), f.neue)
        << f.neu.value_or(-1) << " / " << f.letzte.value_or(-1);
  EXPECT_EQ(zeitgeber::Hoechste_ID(db::Value::Number(7)), 7.0);
  EXPECT_EQ(zeitgeber::Hoechste_ID(db::Value::Text("12abc")), 12.0);
  EXPECT_FALSE(zeitgeber::Hoechste_ID(db::Value()));
}

TEST(Zeitgeber, PruefabfrageNurMitEinemTabellennamen) {
  EXPECT_EQ(zeitgeber::Pruefabfrage("label_queue"), "select  max(ID)  from `label_queue`  LIMIT 1  ");
  EXPECT_FALSE(zeitgeber::Pruefabfrage("label_queue; drop table x"));
  EXPECT_FALSE(zeitgeber::Pruefabfrage(""));
}

}  // namespace
