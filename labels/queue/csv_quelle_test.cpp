/*
 * Loads small CSV files through the CSV source and compares the record set, the column list and
 * the step mark with fixed expectations. The fixture's load writes the text to a file in a
 * temporary folder, hands it to Laden with ";" as separator and leaves the rows in a shared record
 * set, which rows_of and names_of turn into plain tables. Other tests call Laden with settings of
 * their own, read the settings from a config.ini, or check the splitting of lines and fields
 * directly.
 */
#include "queue/csv_quelle.h"

#include <windows.h>
#include <psapi.h>

#include <gtest/gtest.h>

#include <cstdio>

#include "forms/app.h"
#include "foundation/config.h"
#include "tests/temp_folder.h"

namespace {

using Table = std::vector<std::vector<std::string>>;

// Rows as texts; a field without a value shows as "<null>".
Table rows_of(db::Recordset& rs, std::size_t columns) {
  Table t;
  // A closed or empty set gives an empty table, so MoveFirst is reached only when there is a row
  // to stand on.
  if (!rs.IsOpen() || rs.RecordCount() == 0) return t;
  rs.MoveFirst();
  while (!rs.Eof()) {
    std::vector<std::string> row;
    for (std::size_t i = 0; i < columns; ++i) {
      db::Value v;
      rs.Get(i, v);
      row.push_back(v.IsNull() ? "<null>" : v.ToText());
    }
    t.push_back(row);
    rs.MoveNext();
  }
  // The set is left behind its last row; a caller that goes on reading it has to call MoveFirst
  // again.
  return t;
}

std::vector<std::string> names_of(const db::Recordset& rs) {
  std::vector<std::string> n;
  for (std::size_t i = 0; i < rs.FieldCount(); ++i) n.push_back(rs.FieldAt(i).name);
  return n;
}

class CsvSource : public ::testing::Test {
 protected:
  csv_quelle::Ergebnis load(const std::string& content, bool header, bool filter = false, bool caps = false) {
    test::write_file(file, content);
    // The members are filled by position: the filter flag comes before the header flag here, the
    // other way round from load's own parameters.
    csv_quelle::Einstellungen e{file, ";", filter, header, caps};
    return csv_quelle::Laden(e, dir.path(), rs);
  }
  // Has to stay above file, whose initializer asks it for the folder's path.
  test::TempFolder dir;
  std::string file = dir.path() + "\\import.csv";
  db::Recordset rs;
};

TEST_F(CsvSource, HeaderModeWithEitherLineEnd) {
  // LF comes last on purpose of the check below the loop: each load rewrites TEXT.tmp, so that
  // check sees the LF run. There the whole text is one line for Zeilen, which is why a single CR
  // stands only at its very end.
  for (const char* eol : {"\r\n", "\n"}) {
    std::string e = eol;
    auto r = load("Name;Vorname;Ort" + e + "\"Müller\";\"Hans\";Köln" + e + e + "Schmidt;;" + e, true);
    EXPECT_EQ(r.ausgang, csv_quelle::Ausgang::Weiter);
    EXPECT_EQ(r.Schrittmarke, "CSV -A10");
    EXPECT_EQ(names_of(rs), (std::vector<std::string>{"Name", "Vorname", "Ort"}));
    EXPECT_EQ(rows_of(rs, 3), (Table{{"Müller", "Hans", "Köln"}, {"Schmidt", " ", " "}})) << (e == "\n" ? "LF" : "CRLF");
    EXPECT_EQ(r.Spaltenliste, (std::vector<std::string>{"SystemDatum", "SystemZeit", "", "Name", "Vorname", "Ort"}));
    rs.MoveFirst();
    EXPECT_EQ(rs.AbsolutePosition(), 1);
  }
  // The working copy holds the non-empty lines, each closed by a CR, between double quotes.
  EXPECT_EQ(test::read_file(dir.path() + "\\TEXT.tmp"), "\"Name;Vorname;Ort\r\n\"Müller\";\"Hans\";Köln\r\n\r\nSchmidt;;\r\n\r\"\r\n");
}

TEST_F(CsvSource, ShortLinesEmptyFieldsAndCapitals) {
  // The line "1;2" has no third field, so nothing is set and the value stays null; the empty
  // middle field of "x;;z" exists and is stored as one blank.
  auto r = load("a;Bc;d\r\n\r\n1;2\r\nx;;z\r\n", true, false, true);
  EXPECT_EQ(rows_of(rs, 3), (Table{{"1", "2", "<null>"}, {"x", " ", "z"}}));
  EXPECT_EQ(names_of(rs), (std::vector<std::string>{"a", "Bc", "d"})) << "the columns keep their case";
  EXPECT_EQ(r.Spaltenliste.back(), "D");
  // Three fixed entries lead the column list, so index 4 is the second header name.
  EXPECT_EQ(r.Spaltenliste[4], "BC");
}

TEST_F(CsvSource, HeaderOnlyGivesColumnsAndNoRows) {
  // Even here one row is added, from the closing quotation mark of the working copy, and deleted
  // again; that brings the count to 0.
  load("a;b\r\n", true);
  EXPECT_EQ(rs.FieldCount(), 2u);
  EXPECT_EQ(rs.RecordCount(), 0);
}

TEST_F(CsvSource, RefusedHeaderNamesKeepEveryValueInItsColumn) {
  // The patient card's export ends its header with a separator; a name may also come twice.
  load("Name;Name;;Ort;\r\nA;B;C;D;E\r\n", true);
  // Five fields come from four separators. The second "Name" gets the first free suffix, which
  // starts at 2, and an empty name is numbered by its position: 3 and 5.
  EXPECT_EQ(names_of(rs), (std::vector<std::string>{"Name", "Name_2", "Spalte_3", "Ort", "Spalte_5"}));
  EXPECT_EQ(rows_of(rs, 5), (Table{{"A", "B", "C", "D", "E"}}));
}

TEST_F(CsvSource, NumberedColumnsTakeTheFieldCountOfTheFirstLine) {
  // The first line is data and also sets how many fields are stored. Three fields there drop the 7
  // of the second line; a closing separator makes it four, so the 7 stays. In the last case the
  // quotes do not protect the separator: x and y fill the two columns and z is dropped.
  struct Case { const char* content; Table want; } cases[] = {
      {"1;2;3\r\n4;5;6;7\r\n", {{"1", "2", "3", "<null>"}, {"4", "5", "6", "<null>"}}},
      {"1;2;3;\r\n4;5;6;7\r\n", {{"1", "2", "3", " "}, {"4", "5", "6", "7"}}},
      {"1;2\r\n\"x;y\";z\r\n", {{"1", "2", "<null>", "<null>"}, {"x", "y", "<null>", "<null>"}}},
  };
  for (const auto& c : cases) {
    auto r = load(c.content, false);
    EXPECT_EQ(rs.FieldCount(), 1999u);
    EXPECT_EQ(rs.FieldAt(1998).name, "1999");
    EXPECT_EQ(r.Spaltenliste.size(), 3u + 1999u);
    EXPECT_EQ(rows_of(rs, 4), c.want) << c.content;
  }
}

TEST_F(CsvSource, BlankFilterRemovesPairsOfBlanks) {
  load("Text\r\na   b\r\nc  d\r\ne    f\r\n", true, true);
  // Both blanks of a pair go, a single one stays: three leave one, two and four leave none.
  EXPECT_EQ(rows_of(rs, 1), (Table{{"a b"}, {"cd"}, {"ef"}}));
}

TEST_F(CsvSource, MissingSettingsAndFiles) {
  csv_quelle::Einstellungen none{};
  // An empty file name ends the load before the record set is opened or the column list touched.
  auto r = csv_quelle::Laden(none, dir.path(), rs);
  EXPECT_EQ(r.ausgang, csv_quelle::Ausgang::Ladeende);
  EXPECT_FALSE(r.Spaltenliste_neu);

  csv_quelle::Einstellungen missing{dir.path() + "\\fehlt.csv", ";"};
  r = csv_quelle::Laden(missing, dir.path(), rs);
  EXPECT_EQ(r.ausgang, csv_quelle::Ausgang::Weiter);
  EXPECT_EQ(r.Schrittmarke, "CSV -A3");
  EXPECT_FALSE(r.Spaltenliste_neu);
  EXPECT_TRUE(rs.IsOpen()) << "an empty queue the grid can show";
  EXPECT_EQ(rs.RecordCount(), 0);
}

// Without a header every line has 1,999 columns, nearly all of them empty; the record set keeps
// only what a line holds, so a long file fits into the memory of the 32-bit process.
TEST_F(CsvSource, ManyLinesWithoutHeaderFitIntoMemory) {
  std::string content;
  for (int i = 0; i < 100000; ++i) content += "1\r\n";
  auto r = load(content, false);
  ASSERT_EQ(r.ausgang, csv_quelle::Ausgang::Weiter);
  EXPECT_EQ(rs.FieldCount(), 1999u);
  ASSERT_EQ(rs.RecordCount(), 100000);
  db::Value v;
  // GetAt counts rows from 1 and fields from 0, so this is the last row, and 1998 below is the
  // last column.
  ASSERT_TRUE(rs.GetAt(100000, 0, v).ok());
  EXPECT_EQ(v.bytes(), "1");
  ASSERT_TRUE(rs.GetAt(1, 1998, v).ok());
  EXPECT_TRUE(v.IsNull());
  PROCESS_MEMORY_COUNTERS pmc{};
  pmc.cb = sizeof pmc;
  ASSERT_TRUE(GetProcessMemoryInfo(GetCurrentProcess(), &pmc, sizeof pmc));
  // A reading of zero would pass the upper limit below without proving anything.
  ASSERT_GT(pmc.PeakWorkingSetSize, 0u);
  std::printf("peak working set %.1f MB, peak private bytes %.1f MB\n", pmc.PeakWorkingSetSize / 1048576.0,
              pmc.PeakPagefileUsage / 1048576.0);
  // The peak covers the whole process since its start, so tests that ran earlier in it count too.
  EXPECT_LT(pmc.PeakWorkingSetSize, 300u * 1024 * 1024);
}

TEST(CsvSettings, ReadFromDatenimport) {
  test::TempFolder dir;
  forms::App_Path_umlenken(dir.path());
  test::write_file(dir.path() + "\\config.ini",
                   "[Datenimport]\r\ntxt_Imput_Datei=C:\\x.csv\r\ntxt_csv_Trennzeichen=,\r\n"
                   "Check_erste_zeile_enthält_SpaltenName=1\r\nCheck_Leereichnen_filtern_csv=0\r\n");
  auto e = csv_quelle::Einstellungen_lesen();
  EXPECT_EQ(e.Datei, "C:\\x.csv");
  EXPECT_EQ(e.Trennzeichen, ",");
  EXPECT_TRUE(e.Kopfzeile);
  EXPECT_FALSE(e.Leerzeichen_filtern);
  // The file has no line for this setting; a missing entry must read as off.
  EXPECT_FALSE(e.Grossbuchstaben);
  forms::App_Path_umlenken("");
}

TEST(CsvSplit, FieldsAtEverySeparator) {
  struct Case { const char* line; std::size_t max; std::vector<std::string> want; } cases[] = {
      {"a;b", 10, {"a", "b"}},       {"a;b;", 10, {"a", "b", ""}}, {"", 10, {""}},
      {";", 10, {"", ""}},           {"a;b;c", 2, {"a", "b"}},     {"\"x;y\"", 10, {"\"x", "y\""}},
  };
  // The limit cuts the rest off: "a;b;c" with 2 loses c rather than keeping "b;c" as the last
  // field.
  for (const auto& c : cases) EXPECT_EQ(csv_quelle::Felder(c.line, ";", c.max), c.want) << c.line;
  EXPECT_EQ(csv_quelle::Zeilen("a\r\nb\rc\nd\r\n\r\ne"), (std::vector<std::string>{"a", "b", "c\nd", "", "e"}));
}

}  // namespace
