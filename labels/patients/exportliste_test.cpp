// The blister week, the transfer file and the hand-over to the label queue, which loads and prints it.
#include "patients/exportliste.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "forms/app.h"
#include "forms/globals.h"
#include "forms/printer_recording.h"
#include "foundation/config.h"
#include "patients/blisterwoche.h"
#include "print/Druck.h"
#include "queue/csv_quelle.h"
#include "queue/frmlabel_queue1.h"
#include "queue/hauptfenster_probe.h"
#include "tests/temp_folder.h"

namespace {

using blisterwoche::Datumstext;
double tag(int j, int m, int t) { return db::Value::Date(j, m, t).number(); }

// Cuts the text at each CR LF and returns the lines without it. After the last cut p must stand at
// the end of the text, so a final line without CR LF fails the expectation.
std::vector<std::string> zeilen(const std::string& text) {
  std::vector<std::string> out;
  std::size_t p = 0;
  for (std::size_t q; (q = text.find("\r\n", p)) != std::string::npos; p = q + 2) out.push_back(text.substr(p, q - p));
  EXPECT_EQ(p, text.size()) << "every line ends with CR LF";
  return out;
}

// The starts lie around turns of the calendar. Sunday 29.12.2024 still belongs to week 52, while
// the Monday after it opens week 1, and 28.02.2028 runs over a leap day, so the second row must be
// 29.02.
TEST(Blisterwoche, RowsRunDayByDayAcrossTheYearEnd) {
  struct Fall {
    double start;
    std::array<const char*, 7> tage;
    int kw;
  } faelle[] = {
      {tag(2026, 12, 30), {"Mittwoch", "Donnerstag", "Freitag", "Samstag", "Sonntag", "Montag", "Dienstag"}, 53},
      {tag(2027, 12, 27), {"Montag", "Dienstag", "Mittwoch", "Donnerstag", "Freitag", "Samstag", "Sonntag"}, 52},
      {tag(2024, 12, 29), {"Sonntag", "Montag", "Dienstag", "Mittwoch", "Donnerstag", "Freitag", "Samstag"}, 52},
      {tag(2024, 12, 30), {"Montag", "Dienstag", "Mittwoch", "Donnerstag", "Freitag", "Samstag", "Sonntag"}, 1},
      {tag(2028, 2, 28), {"Montag", "Dienstag", "Mittwoch", "Donnerstag", "Freitag", "Samstag", "Sonntag"}, 9},
  };
  for (const auto& f : faelle) {
    auto w = blisterwoche::Woche_ab(f.start + 0.75);  // a time of day is not kept
    EXPECT_EQ(w.KW, f.kw) << Datumstext(f.start);
    for (int k = 0; k < 7; ++k) {
      EXPECT_EQ(w.Zeilendatum[k], f.start + k);
      EXPECT_EQ(w.Wochentag[k], f.tage[k]) << Datumstext(f.start) << " +" << k;
    }
  }
  EXPECT_EQ(blisterwoche::Datum_aus_Text(Datumstext(tag(2027, 1, 5))), tag(2027, 1, 5));
  EXPECT_EQ(blisterwoche::Datum_aus_Text("29.02.2028"), tag(2028, 2, 29));
  EXPECT_EQ(blisterwoche::Datum_aus_Text("30.02.2028"), std::nullopt);
  EXPECT_EQ(blisterwoche::Datum_aus_Text(""), std::nullopt);
}

TEST(Blisterwoche, StoredWeekComesBackAsShown) {
  test::TempFolder dir;
  forms::App_Path_umlenken(dir.path());
  auto w = blisterwoche::Woche_ab(tag(2026, 12, 30));
  blisterwoche::Woche_speichern(w);
  // The key numbers count from 0: row 2 is 30.12.2026 plus two days, so 01.01.2027, and row 6 is
  // the last one, a Tuesday.
  EXPECT_EQ(config::INI_lesen("varo_connector_Programmeinstellungen", "Zeile1Datum_2"), Datumstext(tag(2027, 1, 1)));
  EXPECT_EQ(config::INI_lesen("varo_connector_Programmeinstellungen", "Zeile1_Wochentag_6"), "Dienstag");
  // Spoils one stored date after saving. Row 5 then loses its date but keeps its weekday, which
  // has a key of its own, and the start and the other rows come back unchanged.
  config::INI_schreiben("varo_connector_Programmeinstellungen", "Zeile1Datum_5", "kein Datum");
  auto g = blisterwoche::Woche_lesen();
  forms::App_Path_umlenken("");
  EXPECT_EQ(g.Start, tag(2026, 12, 30));
  for (int k = 0; k < 7; ++k) {
    if (k == 5) EXPECT_EQ(g.Zeilendatum[k], std::nullopt) << "an unreadable date is left out";
    else EXPECT_EQ(g.Zeilendatum[k], w.Zeilendatum[k]) << k;
    EXPECT_EQ(g.Wochentag[k], w.Wochentag[k]) << k;
  }
}

TEST(Transferliste, EntriesFromTheRecordsOfEitherSource) {
  // Builds a record set that stands on its first record. The number lies in column 0, so the
  // fields of an entry are columns 1 to 5, and the values of a row must follow the order of the
  // column names.
  auto quelle = [](std::vector<std::vector<db::Value>> zeilen) {
    db::Recordset rs;
    for (const char* n : {"ID", "Nachname", "Vorname", "Geburtstag", "Einrichtung", "Sektion"}) rs.AppendColumn(n);
    rs.Open();
    for (auto& z : zeilen) {
      rs.AddNew();
      for (std::size_t i = 0; i < z.size(); ++i) rs.Set(i, z[i]);
      rs.Update();
    }
    rs.MoveFirst();
    return rs;
  };
  using db::Value;
  // The record without a number has another one behind it. This tells ending the run, which gives
  // two entries, from merely skipping the record, which would give three.
  auto rs = quelle({
      {Value::Number(4), Value::Text("Müller"), Value::Text("Jörg"), Value::Date(1950, 3, 7), Value::Text("Haus Sonne"), Value()},
      {Value::Number(7), Value::Text("Weiß"), Value(), Value(), Value::Text("Haus Mond"), Value::Text("Süd")},
      {Value(), Value::Text("ohne Nummer"), Value(), Value(), Value(), Value()},
      {Value::Number(9), Value::Text("danach"), Value(), Value(), Value(), Value()},
  });
  auto namen = [](const std::vector<exportliste::Eintrag>& l) {
    std::vector<std::string> out;
    for (const auto& e : l) out.push_back(e.Nachname);
    return out;
  };
  auto mdb = exportliste::Alle_aus(rs, exportliste::Quelle::MDB);
  EXPECT_EQ(namen(mdb), (std::vector<std::string>{"Müller", "Weiß"})) << "a record without a number ends the run";
  EXPECT_TRUE(rs.Eof());
  ASSERT_EQ(mdb.size(), 2u);
  EXPECT_EQ(mdb[0].Geburtstag, Datumstext(tag(1950, 3, 7)));
  EXPECT_EQ(mdb[0].Sektion, "");
  EXPECT_EQ(mdb[1].Vorname, "");
  // The record set still stands past its end from the run before, so four entries here also show
  // that Alle_aus goes back to the first record itself.
  EXPECT_EQ(namen(exportliste::Alle_aus(rs, exportliste::Quelle::SQL)),
            (std::vector<std::string>{"Müller", "Weiß", "ohne Nummer", "danach"}));
  EXPECT_TRUE(exportliste::Aktueller_aus(rs, exportliste::Quelle::SQL).empty()) << "past the end";
  // Positions count from 1: 3 is the record without a number, which the local source refuses and
  // the server source accepts, and 2 is Weiß.
  rs.SetAbsolutePosition(3);
  EXPECT_TRUE(exportliste::Aktueller_aus(rs, exportliste::Quelle::MDB).empty());
  EXPECT_EQ(namen(exportliste::Aktueller_aus(rs, exportliste::Quelle::SQL)), (std::vector<std::string>{"ohne Nummer"}));
  rs.SetAbsolutePosition(2);
  EXPECT_EQ(namen(exportliste::Aktueller_aus(rs, exportliste::Quelle::MDB)), (std::vector<std::string>{"Weiß"}));
  auto leer = quelle({});
  EXPECT_TRUE(exportliste::Alle_aus(leer, exportliste::Quelle::MDB).empty());
  EXPECT_TRUE(exportliste::Alle_aus(leer, exportliste::Quelle::SQL).empty());
}

class Uebergabe : public hauptfenster_probe::Hauptfenster_Test {
 protected:
  static exportliste::Kartenwerte karte() {
    auto w = blisterwoche::Woche_ab(tag(2026, 12, 30));
    exportliste::Kartenwerte k;
    k.Datum_Blisterstart = Datumstext(w.Start);
    k.Zeiten = {"Morgen", "Mittag", "Abend", "Nacht", ""};
    for (int i = 0; i < 7; ++i) {
      k.Zeilendaten[i] = Datumstext(w.Zeilendatum[i]);
      k.Wochentage[i] = w.Wochentag[i];
    }
    k.KW = std::to_string(w.KW);
    return k;
  }
  // The second entry carries a separator, quotes, a line break and no birthday; the test that
  // counts lines and separators in the raw file uses entries 0 and 2 instead.
  const std::vector<exportliste::Eintrag> liste{
      {"Müller", "Jörg", "07.03.1950", "Haus Sonne", "Station 1"},
      {"O'Brien; Jr.", "Zoë \"Zo\"", "", "Haus\r\nMond", "Süd"},
      {"Weiß", "Anna", "24.12.1961", "Haus Sonne", ""},
  };
};

TEST_F(Uebergabe, FileHasTheHeaderAndOneRowPerEntryInTheCodePage) {
  const std::string kopf =
      "Nachname;Vorname;Geburtstag;Einrichtung;Sektion;Datum_Blisterstart;Spalte1-Zeit;Spalte2-Zeit;Spalte3-Zeit;"
      "Spalte4-Zeit;Spalte5-Zeit;Zeile1-Datum;Zeile2-Datum;Zeile3-Datum;Zeile4-Datum;Zeile5-Datum;Zeile6-Datum;"
      "Zeile7-Datum;Zeile1-WT;Zeile2-WT;Zeile3-WT;Zeile4-WT;Zeile5-WT;Zeile6-WT;Zeile7-WT;";
  // An empty list: the header alone, and nothing to report as written.
  auto g = exportliste::Schreiben(dir.path(), "leer", {}, exportliste::Kartenwerte{});
  EXPECT_TRUE(g.fehler.empty());
  EXPECT_FALSE(g.zeilen);
  EXPECT_EQ(g.pfad, dir.path() + "\\data\\export\\leer.csv");
  EXPECT_EQ(test::read_file(g.pfad), kopf + "\r\n");

  g = exportliste::Schreiben(dir.path(), "daten", {liste[0], liste[2]}, karte());
  ASSERT_TRUE(g.fehler.empty()) << g.fehler;
  EXPECT_TRUE(g.zeilen);
  const std::string inhalt = test::read_file(g.pfad);
  // One byte stands for each umlaut, where UTF-8 would need two. A hex escape in C++ runs on over
  // following hex digits; these end in time because l and r are none.
  EXPECT_NE(inhalt.find("M\xFCller;J\xF6rg;"), std::string::npos) << "Windows-1252, no byte-order mark";
  EXPECT_NE(inhalt.substr(0, 3), "\xEF\xBB\xBF");
  auto z = zeilen(inhalt);
  ASSERT_EQ(z.size(), 3u);
  EXPECT_EQ(z[0], kopf);
  std::string tage;
  for (int i = 0; i < 7; ++i) tage += Datumstext(tag(2026, 12, 30) + i) + ";";
  // The two separators after Nacht enclose the empty fifth time, and the 53 at the end is the week
  // number, the one value for which the header has no name.
  EXPECT_EQ(z[1], "M\xFCller;J\xF6rg;07.03.1950;Haus Sonne;Station 1;30.12.2026;Morgen;Mittag;Abend;Nacht;;" + tage +
                      "Mittwoch;Donnerstag;Freitag;Samstag;Sonntag;Montag;Dienstag;53;");
  // Each round sets p just behind the next separator, so after five rounds it stands at the start
  // of value 6, the start date. This holds as long as none of the first five values contains a
  // separator.
  auto werte_ab_6 = [](const std::string& zeile) {
    std::size_t p = 0;
    for (int i = 0; i < 5; ++i) p = zeile.find(';', p) + 1;
    return zeile.substr(p);
  };
  // 5 entry fields, 1 start date, 5 times, 7 dates, 7 weekdays and 1 week number make 26 values,
  // each closed by a separator, also the empty section of this row.
  EXPECT_EQ(std::count(z[2].begin(), z[2].end(), ';'), 26);
  EXPECT_EQ(werte_ab_6(z[2]), werte_ab_6(z[1])) << "values 6 to 26 alike";

  // Names that would lead out of the export folder are refused; nothing is written.
  for (const char* name : {"..\\daten", "a/b", "C:daten", "", "..", "x?"}) {
    auto f = exportliste::Schreiben(dir.path(), name, liste, karte());
    EXPECT_FALSE(f.fehler.empty()) << name;
    EXPECT_FALSE(f.zeilen) << name;
  }
  // This is where the first refused name would have led: data\export\..\daten.csv is
  // data\daten.csv.
  EXPECT_EQ(GetFileAttributesA((dir.path() + "\\data\\daten.csv").c_str()), INVALID_FILE_ATTRIBUTES);

  // A file that cannot be written is reported, not taken for written.
  ASSERT_TRUE(CreateDirectoryA((dir.path() + "\\data\\export\\besetzt.csv").c_str(), nullptr));
  // The folder made above occupies the name besetzt.csv, so it cannot be opened as a file for
  // writing.
  auto f = exportliste::Schreiben(dir.path(), "besetzt", liste, karte());
  EXPECT_FALSE(f.fehler.empty());
  EXPECT_FALSE(f.zeilen);
}

TEST_F(Uebergabe, SeparatorQuoteAndLineBreakInANameKeepEveryValueInItsColumn) {
  auto g = exportliste::Schreiben(dir.path(), "daten", liste, karte());
  ASSERT_TRUE(g.fehler.empty());
  csv_quelle::Einstellungen e;
  e.Datei = g.pfad;
  e.Trennzeichen = ";";
  e.Kopfzeile = true;
  db::Recordset rs;
  auto r = csv_quelle::Laden(e, dir.path(), rs);
  ASSERT_EQ(r.ausgang, csv_quelle::Ausgang::Weiter) << r.fehler.Description;
  ASSERT_EQ(rs.RecordCount(), 3);
  auto wert = [&](const char* spalte) {
    db::Value v;
    EXPECT_TRUE(rs.Get(spalte, v).ok()) << spalte;
    return v.ToText();
  };
  // The special characters do not come back: the separator turns into a space, which with the
  // space after it makes two, the quotes are gone, and CR LF becomes two spaces. Empty values
  // arrive as a single space.
  const std::vector<std::array<const char*, 5>> erwartet = {
      {"Müller", "Jörg", "07.03.1950", "Haus Sonne", "Station 1"},
      {"O'Brien  Jr.", "Zoë Zo", " ", "Haus  Mond", "Süd"},
      {"Weiß", "Anna", "24.12.1961", "Haus Sonne", " "},
  };
  rs.MoveFirst();
  for (const auto& z : erwartet) {
    EXPECT_EQ(wert("Nachname"), z[0]);
    EXPECT_EQ(wert("Vorname"), z[1]);
    EXPECT_EQ(wert("Geburtstag"), z[2]);
    EXPECT_EQ(wert("Einrichtung"), z[3]);
    EXPECT_EQ(wert("Sektion"), z[4]);
    EXPECT_EQ(wert("Datum_Blisterstart"), "30.12.2026");
    EXPECT_EQ(wert("Spalte5-Zeit"), " ");
    EXPECT_EQ(wert("Zeile3-Datum"), Datumstext(tag(2027, 1, 1)));
    EXPECT_EQ(wert("Zeile7-WT"), "Dienstag");
    rs.MoveNext();
  }
}

// 254 dots per inch: 10 device units per millimetre.
const forms::PageGeometry kA4 = forms::SheetGeometry(210, 297, 254, 254, 5);

TEST_F(Uebergabe, QueueShowsAndPrintsExactlyTheChosenPatientsThenKeepsItsSource) {
  forms::RecordingPrintSystem system{{"Büro", "Etiketten A"}, kA4};
  Druck_aufzeichnen(system, "Etiketten A");
  Namenslayout("Nachname");
  // The queue shows another file of its CSV source; the settings name a word the hand-over does not know.
  test::write_file(dir.path() + "\\queue.csv", "Nachname;Menge\r\nAlt;1\r\n");
  Csv_waehlen();
  auto& w = forms::Loaded<frmlabel_queue1>();
  ASSERT_EQ(w.adoPrimaryRS.RecordCount(), 1);
  // Set after the window has loaded its CSV file, so the queue and the stored setting now
  // disagree. The unusual word shows below that the old text itself is put back.
  ini("Option_Anbindung", "XML Quelle");
  w.AUTO_DB_CONNECT_TIME = 5;

  // An empty list changes nothing.
  EXPECT_EQ(exportliste::Uebergeben(w, dir.path(), {}, karte()), exportliste::Uebergabe::Keine_Daten);
  EXPECT_EQ(config::INI_lesen("Datenimport", "txt_Imput_Datei"), dir.path() + "\\queue.csv");

  std::string fehler;
  ASSERT_EQ(exportliste::Uebergeben(w, dir.path(), {liste[0], liste[2]}, karte(), &fehler),
            exportliste::Uebergabe::Uebergeben)
      << fehler;
  EXPECT_EQ(config::INI_lesen("Datenimport", "txt_Imput_Datei"), dir.path() + "\\data\\export\\daten.csv");
  EXPECT_EQ(config::INI_lesen("Datenimport", "txt_csv_Trennzeichen"), ";");
  EXPECT_EQ(config::INI_lesen("Datenimport", "Check_erste_zeile_enthält_SpaltenName"), "1");
  EXPECT_EQ(config::INI_lesen("Datenimport", "Check_Leereichnen_filtern_csv"), "0");
  EXPECT_EQ(config::INI_lesen("Einstellungen", "Option_Anbindung"), "XML Quelle") << "written back as it was";
  // The window itself stays on CSV although the setting has its old word again, so the list it
  // shows is still the transferred one.
  EXPECT_EQ(w.Anbindung, "CSV");
  EXPECT_EQ(w.AUTO_DB_CONNECT_TIME, 0);
  ASSERT_EQ(w.adoPrimaryRS.RecordCount(), 2);
  std::vector<std::string> namen;
  for (w.adoPrimaryRS.MoveFirst(); !w.adoPrimaryRS.Eof(); w.adoPrimaryRS.MoveNext()) {
    db::Value v;
    ASSERT_TRUE(w.adoPrimaryRS.Get("Nachname", v).ok());
    namen.push_back(v.ToText());
  }
  EXPECT_EQ(namen, (std::vector<std::string>{"Müller", "Weiß"}));

  // Has to be registered before Ctrl+P is fired: the dialog is modal, so the test gets control
  // back only after this handler has pressed print. With one copy each name should come out once.
  forms::on_modal<Druck>([&](Druck& d) {
    d.Option_Druck_Auswahl[0].Value(true);
    d.txt_anzahl_exemplare.Text("1");
    forms::fire(d.cmd_drucken, forms::Click{});
  });
  int p = 'P';
  forms::fire(w, forms::KeyDown{p, forms::vbCtrlMask});
  forms::on_modal<Druck>(nullptr);
  if (forms::Instance<Druck>().Loaded()) forms::Instance<Druck>().Unload();
  // Collects the texts in the order of jobs, pages and texts, so the comparison also covers the
  // order of the patients and any extra text or copy.
  std::vector<std::string> gedruckt;
  for (const auto& job : system.jobs())
    for (const auto& seite : job.pages)
      for (const auto& t : seite.texts) gedruckt.push_back(t.text);
  EXPECT_EQ(gedruckt, (std::vector<std::string>{"Müller", "Weiß"}));
}

}  // namespace
