// Record sets from a real MariaDB server through the 32-bit ODBC driver under Wine. test.sh starts
// the server with the fixture database (tests/fixtures/label_queue.sql) and exports its port.
#include "db/connection.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/test_db.h"

namespace {

// Reads one field of the current row as its raw bytes. A failed read is reported with EXPECT, as
// ASSERT returns without a value and so cannot stand in a function that returns a string; the test
// goes on after it.
std::string Text(const db::Recordset& rs, const char* field) {
  db::Value v;
  db::Error e = rs.Get(field, v);
  EXPECT_TRUE(e.ok()) << field << ": " << e.Number << " " << e.Description;
  return v.bytes();
}

class QueueDb : public test::QueueDbTest {
 protected:
  // The ASSERT leaves this helper and not the test that called it, so a test goes on after a
  // failed query. The checks on the record set that follow in each test have to hold on their own.
  void Query(const std::string& sql, db::Recordset& rs, const std::vector<db::Value>& params = {}) {
    db::Error e = con.Query(sql, params, rs);
    ASSERT_TRUE(e.ok()) << sql << ": " << e.Number << " " << e.Description;
  }
};

TEST_F(QueueDb, ColumnsComeInTableOrderAndAreFoundWithoutRegardToCase) {
  db::Recordset rs;
  Query("select  *  from  label_queue  LIMIT 1  ", rs);
  std::vector<std::string> names;
  for (std::size_t i = 0; i < rs.FieldCount(); ++i) names.push_back(rs.FieldAt(i).name);
  // An ASSERT, because the names below are read by index up to 29 and a shorter list would be read
  // past its end.
  ASSERT_EQ(names.size(), 30u);
  EXPECT_EQ(names[0], "id");
  EXPECT_EQ(names[1], "Orvessa_Version");
  EXPECT_EQ(names[2], "Etiketten_Layout");
  EXPECT_EQ(names[6], "aMedikation");
  EXPECT_EQ(names[25], "tMedikation");
  EXPECT_EQ(names[29], "aBild_Daten");
  // The lookup gives the position in the select list, whatever the case of the name. Only a whole
  // name counts: "Bild_Daten" is the tail of "aBild_Daten" and is still not found, which shows as
  // -1.
  EXPECT_EQ(rs.FieldIndex("ETIKETTEN_layout"), 2);
  EXPECT_EQ(rs.FieldIndex("amedikation"), 6);
  EXPECT_EQ(rs.FieldIndex("Bild_Daten"), -1);
  EXPECT_EQ(rs.RecordCount(), 1);
}

TEST_F(QueueDb, ValuesKeepTheirKind) {
  db::Recordset rs;
  // The order by id matters: the values below are those of row 1, and MoveLast further down has to
  // reach row 3. The time() expression adds a column that has a time of day and no date.
  Query("select id, Menge, Name, aBild_Daten, Orvessa_Version, Druckdatum, Geburtsdatum, "
        "time(Druckdatum) as Uhrzeit from label_queue order by id", rs);
  ASSERT_EQ(rs.RecordCount(), 3);
  db::Value v;
  ASSERT_TRUE(rs.Get("id", v).ok());
  EXPECT_EQ(v, db::Value::Number(1));
  ASSERT_TRUE(rs.Get("Menge", v).ok());
  EXPECT_EQ(v, db::Value::Number(12.5));
  EXPECT_EQ(v.ToText(), "12,5");  // German user locale
  ASSERT_TRUE(rs.Get("Name", v).ok());
  EXPECT_EQ(v, db::Value::Text("Meier"));
  ASSERT_TRUE(rs.Get("aBild_Daten", v).ok());
  // The length 7 has to be given, since the value starts with a zero byte and a plain C string
  // would end there. The bytes 0D 0A and 1A would show any handling as text on the way.
  EXPECT_EQ(v, db::Value::Binary(std::string("\x00\xFF\x0D\x0A\x1A\x7F\x80", 7)));
  // Dates show in the system short date form (two-digit days and months here, as the form may
  // drop leading zeros), a date without a time without one.
  struct DateCase {
    const char* field;
    double days;
    const char* text;
  };
  // Dates are numbers of days since 30.12.1899 with the time as a fraction: 24.12.2026 is day
  // 46380, and 08:30 is 8.5 / 24, about 0.354. A time alone is just the fraction, so its whole
  // part is 0.
  const DateCase dates[] = {
      {"Druckdatum", 46380 + 8.5 / 24, "24.12.2026 08:30:00"},
      {"Geburtsdatum", 18582, "15.11.1950"},
      {"Uhrzeit", 8.5 / 24, "08:30:00"},
  };
  for (const DateCase& d : dates) {
    ASSERT_TRUE(rs.Get(d.field, v).ok());
    EXPECT_EQ(v.kind(), db::Value::Kind::Date) << d.field << " " << v.bytes();
    // A billionth of a day is under a tenth of a millisecond, enough to absorb rounding of the
    // fraction and still tell one second from the next.
    EXPECT_NEAR(v.number(), d.days, 1e-9) << d.field;
    EXPECT_EQ(v.ToText(), d.text);
  }

  // Row 3 holds nulls; a null is neither an empty text nor zero.
  ASSERT_TRUE(rs.MoveLast().ok());
  ASSERT_TRUE(rs.Get("Menge", v).ok());
  EXPECT_TRUE(v.IsNull());
  EXPECT_EQ(v.ToText(), "");
  ASSERT_TRUE(rs.Get("Orvessa_Version", v).ok());
  EXPECT_TRUE(v.IsNull());
}

TEST_F(QueueDb, BlobLargerThanOneReadArrivesWhole) {
  db::Recordset rs;
  Query("select aBild_Daten from label_queue where id = 3", rs);
  con.Close();  // the rows are in memory; the record set needs no connection any more
  db::Value v;
  ASSERT_TRUE(rs.Get(0u, v).ok());
  ASSERT_EQ(v.kind(), db::Value::Kind::Binary);
  // 5000 times 4 bytes make 20000 bytes. The pattern holds zero bytes and bytes from 0x80 up, so a
  // cut at a zero, a lost piece between two reads or a conversion as text all change the result.
  std::string expected;
  for (int i = 0; i < 5000; ++i) expected += std::string("\x00\xFF\x7F\x80", 4);
  EXPECT_EQ(v.bytes(), expected);
}

TEST_F(QueueDb, UmlautsTravelInTheAnsiCodePage) {
  db::Recordset rs;
  // The statement text carries umlauts too.
  Query("select Name, Vorname, aMedikation from label_queue where Name in ('Müller', 'Öztürk') order by id", rs);
  ASSERT_EQ(rs.RecordCount(), 2);
  // The expected texts are spelled as single bytes of the ANSI code page, so they do not depend on
  // how this source is encoded.
  EXPECT_EQ(Text(rs, "Name"), "M\xFCller");
  EXPECT_EQ(Text(rs, "Vorname"), "J\xFCrgen");
  // The literal is split after \xDF because a hex escape takes all hex digits that follow, and the
  // "e" of the next word is one.
  EXPECT_EQ(Text(rs, "aMedikation"), "Gr\xF6\xDF" "e 10% Salbe");
  ASSERT_TRUE(rs.MoveNext().ok());
  EXPECT_EQ(Text(rs, "Name"), "\xD6zt\xFCrk");
}

TEST_F(QueueDb, DeleteDropsTheRowFromMemoryOnly) {
  db::Recordset rs;
  // The queue query: the first row twice, the copy to be dropped again.
  Query("(select    *  from  label_queue     LIMIT 1 ) UNION ALL (select   *  from  label_queue    )", rs);
  // One row from the first select and three from the second. UNION ALL keeps the duplicate; a
  // plain UNION would merge it away and leave nothing to drop.
  ASSERT_EQ(rs.RecordCount(), 4);
  ASSERT_TRUE(rs.Delete().ok());
  EXPECT_TRUE(rs.Update().ok());  // nothing is pending; the delete is done
  ASSERT_TRUE(rs.MoveFirst().ok());
  EXPECT_EQ(rs.RecordCount(), 3);
  // The first row is still Meier: the copy is gone, and the same row from the second select has
  // moved up into its place.
  EXPECT_EQ(Text(rs, "Name"), "Meier");

  db::Recordset check;
  Query("select count(*) from label_queue where id = 1", check);
  db::Value n;
  ASSERT_TRUE(check.Get(0u, n).ok());
  EXPECT_EQ(n, db::Value::Number(1));
}

TEST_F(QueueDb, BoundParametersStayData) {
  struct Case {
    const char* search;
    std::vector<std::string> names;
  };
  // The texts are search patterns with the names they have to find. In the first one the C++
  // literal gives %10\%%: the escaped sign is a real per cent sign and the last one is the
  // wildcard, so it finds "10% Salbe".
  const Case cases[] = {
      {"%10\\%%", {"M\xFCller"}},        // a per cent sign escaped for LIKE
      {"%O'Brien's%", {"M\xFCller"}},     // apostrophes need no doubling
      {"%Gr\xF6\xDF" "e%", {"M\xFCller"}},  // umlauts in a parameter
      {"%' or '1'='1%", {}},              // no injection
      {"%Ram%", {"Meier"}},
  };
  for (const Case& c : cases) {
    db::Recordset rs;
    // Each question mark takes its own value in order, so the same pattern is passed twice.
    Query("select Name from label_queue where aMedikation like ? or bMedikation like ? order by id", rs,
          {db::Value::Text(c.search), db::Value::Text(c.search)});
    std::vector<std::string> names;
    for (rs.MoveFirst(); !rs.Eof(); rs.MoveNext()) names.push_back(Text(rs, "Name"));
    EXPECT_EQ(names, c.names) << c.search;
  }
  db::Recordset rs;
  Query("select Name from label_queue where id = ?", rs, {db::Value::Number(3)});
  EXPECT_EQ(Text(rs, "Name"), "\xD6zt\xFCrk");
  // A date goes in as a date value and has to equal the stored date and time to the second.
  Query("select Name from label_queue where Druckdatum = ?", rs, {db::Value::Date(2026, 12, 24, 8, 30, 0)});
  EXPECT_EQ(Text(rs, "Name"), "Meier");
  // A default Value is null. Row 3 has a null in this column, yet "= null" is not true for it
  // either, so the count is 0 and not 1.
  Query("select count(*) from label_queue where Orvessa_Version = ?", rs, {db::Value()});
  db::Value n;
  ASSERT_TRUE(rs.Get(0u, n).ok());
  EXPECT_EQ(n, db::Value::Number(0));  // a null parameter equals nothing
}

TEST_F(QueueDb, FailedStatementsAreErrorValues) {
  struct Case {
    const char* sql;
    long number;
    const char* in_description;
  };
  // A missing table has a number of its own, while a missing column and a syntax error share one.
  // The description has to carry the server's own words, since they name what was wrong.
  const Case cases[] = {
      {"select  *  from  no_such_table  LIMIT 1  ", db::err::kNoSuchTable, "no_such_table"},
      {"select  no_such_column  from  label_queue", db::err::kErrorsInCommand, "no_such_column"},
      {"selct * from label_queue", db::err::kErrorsInCommand, "syntax"},
  };
  for (const Case& c : cases) {
    db::Recordset rs;
    db::Error e = con.Query(c.sql, rs);
    EXPECT_EQ(e.Number, c.number) << c.sql << ": " << e.Description;
    EXPECT_NE(e.Description.find(c.in_description), std::string::npos) << e.Description;
    // The record set stays closed after a failure, so a caller can tell it from an empty result.
    EXPECT_FALSE(rs.IsOpen());
  }
  // The connection is still good afterwards.
  db::Recordset rs;
  Query("select  max(id)  from label_queue ", rs);
  db::Value max;
  ASSERT_TRUE(rs.Get(0u, max).ok());
  EXPECT_EQ(max, db::Value::Number(3));
}

TEST_F(QueueDb, ExecuteChangesTheDatabase) {
  // The other tests read the fixture row as it was: it goes back however this test ends.
  test::AtScopeEnd restore([&] {
    db::Error back = con.Execute("update label_queue set Dosierung_2 = '0-0-1' where id = 2");
    EXPECT_TRUE(back.ok()) << "the fixture row was not restored: " << back.Description;
  });
  long affected = 0;
  db::Error e = con.Execute("update label_queue set Dosierung_2 = ? where id = ?",
                            {db::Value::Text("2-0-0"), db::Value::Number(2)}, &affected);
  ASSERT_TRUE(e.ok()) << e.Description;
  EXPECT_EQ(affected, 1);
  db::Recordset rs;
  Query("select Dosierung_2 from label_queue where id = 2", rs);
  EXPECT_EQ(Text(rs, "Dosierung_2"), "2-0-0");
  // A statement without a result gives no record set.
  ASSERT_TRUE(con.Query("update label_queue set Dosierung_2 = '2-0-1' where id = 2", rs).ok());
  EXPECT_FALSE(rs.IsOpen());
}

TEST(Connection, RefusedConnectionIsTheUnspecifiedFailure) {
  db::Connection con;
  // Nothing listens on port 1.
  db::Error e = con.Open(test::QueueConnectionText("1"));
  // This is 0x80004005, the general failure code of COM, written as the signed number that callers
  // compare with.
  EXPECT_EQ(e.Number, -2147467259);
  EXPECT_NE(e.Description.find("127.0.0.1"), std::string::npos) << e.Description;
  EXPECT_FALSE(con.IsOpen());

  db::Recordset rs;
  // A query on a connection that did not open gives an error value of its own and does not reach
  // the driver.
  EXPECT_EQ(con.Query("select 1", rs).Number, db::err::kObjectClosed);
}

TEST(Connection, UnknownDriverIsTheUnspecifiedFailure) {
  db::Connection con;
  db::Error e = con.Open("PROVIDER=MSDASQL;driver={No Such Driver};server=127.0.0.1;");
  EXPECT_EQ(e.Number, -2147467259);
  EXPECT_FALSE(e.Description.empty());
}

TEST(Connection, OnlyTheOdbcAndJetProvidersAreKnown) {
  db::Connection con;
  EXPECT_EQ(con.Open("Provider=SQLOLEDB.1;Data Source=x").Number, db::err::kProviderNotFound);
}

TEST(ConnectionText, ValuesAreBraced) {
  // A value is wrapped in braces and a closing brace inside it is doubled. The semicolon and the
  // opening brace need nothing more: a;b}c{ becomes {a;b}}c{}. An empty value still gets its
  // braces.
  EXPECT_EQ(db::ConnectionAttribute("PWD", "a;b}c{"), "PWD={a;b}}c{};");
  EXPECT_EQ(db::ConnectionText({{"UID", "x"}, {"PWD", ""}}), "UID={x};PWD={};");
}

TEST(ConnectionText, APasswordWithSeparatorsConnects) {
  ASSERT_FALSE(test::DbPort().empty());
  db::Connection con;
  std::string text = db::ConnectionText({{"DRIVER", "MySQL ODBC 5.1 Driver"},
                                         {"SERVER", "127.0.0.1"},
                                         {"PORT", test::DbPort()},
                                         {"DATABASE", "bz"},
                                         {"UID", "quoted"},
                                         {"PWD", "se;cr}et{=x"}});
  db::Error e = con.Open(text);
  ASSERT_TRUE(e.ok()) << text << ": " << e.Description;
  db::Recordset rs;
  ASSERT_TRUE(con.Query("select database(), current_user()", rs).ok());
  // The column of an expression without an alias is named by the text of the expression.
  EXPECT_EQ(Text(rs, "database()"), "bz");

  // A value cannot smuggle in an attribute: this password is wrong as a whole.
  std::string smuggled = db::ConnectionText({{"DRIVER", "MySQL ODBC 5.1 Driver"},
                                             {"SERVER", "127.0.0.1"},
                                             {"PORT", test::DbPort()},
                                             {"UID", "quoted"},
                                             {"PWD", "x};PWD={se;cr}et{=x"}});
  EXPECT_EQ(con.Open(smuggled).Number, -2147467259);
}

}  // namespace
