/*
 * Checks the file lookup against real files in a temporary folder, and the medication check
 * against a map that stands in for the record's columns. A key absent from the map is a column the
 * record set lacks, which ends the check, while a key with empty text is an unfilled row.
 */
#include "print/ersatzlayout.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>

#include "tests/temp_folder.h"

namespace {

using namespace etikettendruck;

TEST(Ersatzlayout, DateinameGenauWieAufDerPlatte) {
  test::TempFolder t;
  std::ofstream(t.path() + "\\Patient.lay") << "x";
  EXPECT_TRUE(Datei_genau_vorhanden(t.path(), "Patient.lay"));
  EXPECT_FALSE(Datei_genau_vorhanden(t.path(), "patient.lay"));
  // The name is matched as it stands, so neither a wildcard nor a path into a subfolder finds the
  // file.
  EXPECT_FALSE(Datei_genau_vorhanden(t.path(), "P*.lay"));
  EXPECT_FALSE(Datei_genau_vorhanden(t.path(), "sub\\Patient.lay"));
  EXPECT_FALSE(Datei_genau_vorhanden(t.path(), ""));
  EXPECT_TRUE(Datei_vorhanden(t.path() + "\\Patient.lay"));
  EXPECT_FALSE(Datei_vorhanden(t.path()));
}

TEST(Medikation, UeberDemMaximum) {
  struct Fall {
    const char* max;
    std::map<std::string, std::string> spalten;  // columns the record set has
    std::optional<int> erwartet;
  };
  auto reihen = [](int filled, int vorhanden) {
    std::map<std::string, std::string> m;
    // Rows past vorhanden get no key at all, so reihen(12, 8) fills a to h and stops: a maximum of
    // 3 gives row 8, a maximum of 8 gives nothing.
    for (int k = 1; k <= vorhanden; ++k)
      m[std::string(1, static_cast<char>('a' + k - 1)) + "Medikation"] = k <= filled ? "Tablette" : "";
    return m;
  };
  const Fall faelle[] = {
      {"2", reihen(4, 20), 4},
      {"2", reihen(1, 20), std::nullopt},
      {"2", reihen(2, 20), std::nullopt},
      {"0", reihen(4, 20), std::nullopt},
      {"abc", reihen(4, 20), std::nullopt},
      {"8", reihen(12, 8), std::nullopt},  // the columns stop after row 8
      {"3", reihen(12, 8), 8},
  };
  for (const auto& c : faelle) {
    auto r = Medikation_ueber_Maximum(c.max, [&](const std::string& s) -> std::optional<std::string> {
      auto it = c.spalten.find(s);
      if (it == c.spalten.end()) return std::nullopt;
      return it->second;
    });
    EXPECT_EQ(r, c.erwartet) << c.max;
  }
}

}  // namespace
