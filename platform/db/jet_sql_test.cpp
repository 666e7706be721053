// The Access dialect as the local engine reads it: each feature the programs' statements use.
#include "db/jet_sql.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Case {
  const char* jet;
  // One entry for most statements; the ALTER TABLE with a clock default gives two, in the order
  // they have to run.
  std::vector<std::string> engine;
};

TEST(JetSql, StatementsOfTheDialectBecomeTheEnginesStatements) {
  // Spelled out here as the translator's own constant is local to its file: a change there needs
  // the same change here.
  const std::string now = "datetime('now','localtime')";
  // Besides the rewritten features the cases hold what must not change: double and trailing
  // blanks, names in brackets with a blank, an asterisk outside Like, and columns called date and
  // now without parentheses.
  const Case cases[] = {
      {"CREATE TABLE Kunden (ID AUTOINCREMENT)", {"CREATE TABLE Kunden (ID INTEGER PRIMARY KEY AUTOINCREMENT)"}},
      {"CREATE TABLE t (ID COUNTER(1,1) PRIMARY KEY, n Text(50))",
       {"CREATE TABLE t (ID INTEGER PRIMARY KEY AUTOINCREMENT, n Text(50))"}},
      {"CREATE INDEX [INDEXNAME] ON Kunden ([ID]) WITH PRIMARY;",
       {"CREATE UNIQUE INDEX [Kunden_INDEXNAME] ON Kunden ([ID])"}},
      {"CREATE INDEX ix ON t (a) WITH IGNORE NULL", {"CREATE INDEX [t_ix] ON t (a)"}},
      {"DROP INDEX ix ON t", {"DROP INDEX [t_ix]"}},
      {"ALTER  table Kunden ADD COLUMN Geburtstag date ", {"ALTER  table Kunden ADD COLUMN Geburtstag date "}},
      {"ALTER  table Kunden ADD COLUMN timestamp1 TIMESTAMP DEFAULT NOW",
       {"ALTER  table Kunden ADD COLUMN timestamp1 TIMESTAMP",
        "CREATE TRIGGER [Kunden_timestamp1_default] AFTER INSERT ON [Kunden] WHEN NEW.[timestamp1] IS NULL BEGIN "
        "UPDATE [Kunden] SET [timestamp1] = (" + now + ") WHERE rowid = NEW.rowid; END"}},
      {"CREATE TABLE t (a TIMESTAMP DEFAULT NOW())", {"CREATE TABLE t (a TIMESTAMP DEFAULT (" + now + "))"}},
      {"insert into  Kunden (Nachname,Geburtstag) VALUES ('Mü''ller',#1950-03-07#)",
       {"insert into  Kunden (Nachname,Geburtstag) VALUES ('Mü''ller','1950-03-07 00:00:00')"}},
      {"select * from t where d < #12/24/2026 08:30:00# and n = \"say \"\"x\"\" it's\"",
       {"select * from t where d < '2026-12-24 08:30:00' and n = 'say \"x\" it''s'"}},
      {"select * from t where n Like '*Mei?er*' and m like '%x_'",
       {"select * from t where n Like '%Mei_er%' and m like '%x_'"}},
      {"select n from t where n = '*' and d < Now() and e = Date ( )",
       {"select n from t where n = '*' and d < " + now + " and e = (date('now','localtime')||' 00:00:00')"}},
      {"SELECT DISTINCT TOP 5 Name FROM t ORDER BY Name", {"SELECT DISTINCT Name FROM t ORDER BY Name LIMIT 5"}},
      {"select a & ' ' & b from t", {"select a || ' ' || b from t"}},
      {"select   *  from [Etiketten Liste]  where [x y]=1 ", {"select   *  from [Etiketten Liste]  where [x y]=1 "}},
      {"select date, now from t", {"select date, now from t"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> out;
    db::Error e = db::TranslateJet(c.jet, out);
    EXPECT_TRUE(e.ok()) << c.jet << ": " << e.Description;
    // The whole list is compared, so a statement too many or too few fails as well as a different
    // text.
    EXPECT_EQ(out, c.engine) << c.jet;
  }
}

TEST(JetSql, RefusesSecondStatementsAndBrokenLiterals) {
  // In order: a second statement after the semicolon, a string without its end, a month 13, a date
  // without any number, and a bracket that is not closed.
  const char* bad[] = {
      "select * from t; drop table t",
      "select * from t where n = 'open",
      "select * from t where d = #2026-13-01#",
      "select * from t where d = #yesterday#",
      "select * from [t",
  };
  for (const char* sql : bad) {
    std::vector<std::string> out;
    db::Error e = db::TranslateJet(sql, out);
    // All of them share the number of a faulty command, so callers can treat them like a syntax
    // error from the engine itself.
    EXPECT_EQ(e.Number, db::err::kErrorsInCommand) << sql;
  }
}

}  // namespace
