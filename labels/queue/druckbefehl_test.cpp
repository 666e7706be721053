// The print command of the main window: Ctrl+P or the print button opens the print options
// dialog, and what it chose is printed (over printers that record every page) once per copy. The
// two other ways into the print run too: the timer's unattended print of new rows after its
// countdown, and the rest of an interrupted XML batch at start-up.
#include <gtest/gtest.h>

#include <cmath>

#include "forms/globals.h"
#include "forms/printer_recording.h"
#include "foundation/Dialog.h"
#include "foundation/config.h"
#include "foundation/oberflaeche.h"
#include "foundation/programm_bezeichnungen.h"
#include "layoutfile/layout_format.h"
#include "print/Druck.h"
#include "queue/frmlabel_queue1.h"
#include "queue/hauptfenster_probe.h"
#include "queue/zeitgeber.h"
#include "tests/temp_folder.h"
#include "tests/test_db.h"

namespace {

using namespace std::chrono;
namespace ld = layoutdatei;

// 254 dots per inch: 10 device units per millimetre; printable area 200 x 287 mm.
const forms::PageGeometry kA4 = forms::SheetGeometry(210, 297, 254, 254, 5);
constexpr double kHp = 287;
constexpr double kH = 75;  // label height of the format: four rows per sheet

struct Etikett {
  std::string name;
  int job, seite, zeile;
  bool operator==(const Etikett&) const = default;
};
std::ostream& operator<<(std::ostream& o, const Etikett& e) {
  return o << e.name << "@" << e.job << "/" << e.seite << "/" << e.zeile;
}

class Druckbefehl : public hauptfenster_probe::Hauptfenster_Test {
 protected:
  forms::RecordingPrintSystem system{{"Büro", "Etiketten A"}, kA4};

  void SetUp() override {
    Hauptfenster_Test::SetUp();
    Druck_aufzeichnen(system, "Etiketten A");

    Namenslayout("Name");
    Csv_waehlen();
  }
  void TearDown() override {
    forms::on_modal<Druck>(nullptr);
    auto& d = forms::Instance<Druck>();
    if (d.Loaded()) d.Unload();
    Hauptfenster_Test::TearDown();
  }
  using Hauptfenster_Test::ini;
  static std::string ini(const std::string& key) { return config::INI_lesen("Einstellungen", key); }

  // Prints three copies of twelve labels and presses cancel once the progress shows `ab` labels.
  void Abbruch_bei(int ab);

  // The main window over a queue of R1 .. Rn.
  frmlabel_queue1& queue(int n) {
    std::string csv = "Name;Menge\r\n";
    for (int i = 1; i <= n; ++i) csv += "R" + std::to_string(i) + ";" + std::to_string(i) + "\r\n";
    test::write_file(dir.path() + "\\queue.csv", csv);
    auto& w = forms::Loaded<frmlabel_queue1>();
    EXPECT_EQ(w.adoPrimaryRS.RecordCount(), n);
    EXPECT_EQ(w.Varohoehe, "75");
    return w;
  }

  // Every printed label: its text, job, page within the job and label row (from the position).
  std::vector<Etikett> gedruckt() const {
    std::vector<Etikett> e;
    for (size_t j = 0; j < system.jobs().size(); ++j) {
      const auto& job = system.jobs()[j];
      EXPECT_EQ(job.device_name, "Etiketten A");
      for (size_t s = 0; s < job.pages.size(); ++s)
        for (const auto& t : job.pages[s].texts) {
          const double y = t.y / 10.0 * (kHp + 20) / kHp;
          e.push_back({t.text, static_cast<int>(j), static_cast<int>(s), static_cast<int>(std::lround((y - 5) / (kH + 3)))});
        }
    }
    return e;
  }
  // Labels R<von> .. R<bis> in one job from row 0, four to a page.
  static std::vector<Etikett> reihe(int von, int bis, int job = 0) {
    std::vector<Etikett> e;
    for (int i = von; i <= bis; ++i) e.push_back({"R" + std::to_string(i), job, (i - von) / 4, (i - von) % 4});
    return e;
  }
};

TEST_F(Druckbefehl, StrgPDrucktAllesSooftWieExemplare) {
  auto& w = queue(12);
  ASSERT_EQ(w.adoPrimaryRS.SetAbsolutePosition(5).ok(), true);
  EXPECT_EQ(w.cmd_alle_drucken.ToolTipText(), "Drucken [STRG+P]");
  ASSERT_TRUE(w.Timer1.Enabled());
  int geoeffnet = 0;
  forms::on_modal<Druck>([&](Druck& d) {
    ++geoeffnet;
    EXPECT_FALSE(w.Timer1.Enabled()) << "the timer is stopped while the dialog is open";
    EXPECT_EQ(d.lbl_max_DS.Caption(), " 12");
    EXPECT_EQ(d.txt_von.Text(), "5") << "the current row, counted from 1";
    EXPECT_EQ(d.txt_bis.Text(), " 12");
    EXPECT_EQ(d.Combo_Drucker_Auswahl.Text(), "Etiketten A");
    d.Option_Druck_Auswahl[0].Value(true);
    d.txt_anzahl_exemplare.Text("2");
    forms::fire(d.cmd_drucken, forms::Click{});
  });
  // Ctrl+Shift+P does nothing; Ctrl+P prints.
  int p = 'P';
  forms::fire(w, forms::KeyDown{p, forms::vbCtrlMask | forms::vbShiftMask});
  EXPECT_EQ(geoeffnet, 0);
  forms::fire(w, forms::KeyDown{p, forms::vbCtrlMask});
  EXPECT_EQ(geoeffnet, 1);
  EXPECT_EQ(w.Druck_DS_VON, 1);
  EXPECT_EQ(w.Druck_DS_BIS, 13);
  EXPECT_EQ(w.DRUCKWAHL, "ALLE");
  EXPECT_EQ(w.anzahl_exemplare, 2);
  EXPECT_EQ(w.DRUCKER, "Etiketten A");
  EXPECT_TRUE(w.Timer1.Enabled()) << "started again at the end";

  // Two complete runs, one after the other: each its own job of three sheets.
  auto erwartet = reihe(1, 12, 0);
  for (const auto& e : reihe(1, 12, 1)) erwartet.push_back(e);
  EXPECT_EQ(gedruckt(), erwartet);
  ASSERT_EQ(system.jobs().size(), 2u);
  EXPECT_TRUE(system.jobs()[1].ended);
  EXPECT_EQ(ini("DRUCK_txt_anzahl_exemplare"), "2");
  EXPECT_EQ(ini("DRUCK_Option_Druck_Auswahl"), "0");
  EXPECT_TRUE(script.done());
}

TEST_F(Druckbefehl, BereichUndAktuellerDatensatzMitStartzeile) {
  auto& w = queue(12);
  // From-to 3 to 7 through the print button; the stored range option opens the next time.
  forms::on_modal<Druck>([&](Druck& d) {
    EXPECT_EQ(d.txt_von.Text(), "1") << "the first row is current after the load";
    forms::fire(d.txt_von, forms::Click{});
    d.txt_von.Text("3");
    d.txt_bis.Text("7");
    forms::fire(d.txt_bis, forms::KeyPress{13});
  });
  forms::fire(w.cmd_alle_drucken, forms::Click{});
  EXPECT_EQ(w.Druck_DS_VON, 3);
  EXPECT_EQ(w.Druck_DS_BIS, 8);
  EXPECT_EQ(gedruckt(), reihe(3, 7));
  system.jobs().clear();

  // The current row (4), printed from the third label row of the sheet.
  ASSERT_TRUE(w.adoPrimaryRS.SetAbsolutePosition(4).ok());
  forms::on_modal<Druck>([&](Druck& d) {
    EXPECT_EQ(d.Auswahl_Nr(), 1) << "the option chosen last time";
    EXPECT_EQ(d.txt_von.Text(), "4");
    d.Option_Druck_Auswahl[2].Value(true);
    d.Combo_DRUCK_Zeile_Beginn.ListIndex(2);
    forms::fire(d.cmd_drucken, forms::Click{});
  });
  forms::fire(w.cmd_alle_drucken, forms::Click{});
  EXPECT_EQ(w.DRUCK_Zeile_Beginn, 2);
  EXPECT_EQ(w.Druck_DS_VON, 4);
  EXPECT_EQ(w.Druck_DS_BIS, 5);
  EXPECT_EQ(gedruckt(), (std::vector<Etikett>{{"R4", 0, 0, 2}}));
  system.jobs().clear();

  // A start row off the sheet is refused; the user cancels: nothing prints.
  ASSERT_TRUE(w.adoPrimaryRS.SetAbsolutePosition(4).ok());
  forms::on_modal<Druck>([&](Druck& d) {
    d.Combo_DRUCK_Zeile_Beginn.Text("9");
    forms::fire(d.Combo_DRUCK_Zeile_Beginn, forms::KeyPress{13});
    EXPECT_TRUE(d.Loaded());
    forms::fire(d.cmd_Abbruch, forms::Click{});
  });
  script.expect_msgbox("Druckbeginn in Zeile 9 ist nicht möglich! Ein Blatt dieses Layouts hat die Zeilen 1 bis 4.",
                       forms::vbOK);
  forms::fire(w.cmd_alle_drucken, forms::Click{});
  EXPECT_EQ(w.Druck_DS_VON, 0);
  EXPECT_EQ(w.Druck_DS_BIS, 0);
  EXPECT_EQ(w.DRUCKWAHL, "");
  EXPECT_TRUE(system.jobs().empty());
  EXPECT_TRUE(w.Timer1.Enabled());
  EXPECT_EQ(ini("DRUCK_Option_Druck_Auswahl"), "2");
  EXPECT_TRUE(script.done());
}

// Presses the progress box's cancel button at the first chance once the progress shows at least
// abbruch_ab labels; the number of jobs begun by then goes to jobs_beim_abbruch.
UINT_PTR abbruch_timer = 0;
int abbruch_ab = 0;
size_t jobs_beim_abbruch = 0;
forms::RecordingPrintSystem* abbruch_system = nullptr;
void CALLBACK abbrechen(HWND, UINT, UINT_PTR, DWORD) {
  auto& box = forms::Instance<Dialog>();
  if (!box.Loaded() || box.Fortschritt.Value() < abbruch_ab) return;
  KillTimer(nullptr, abbruch_timer);
  abbruch_timer = 0;
  jobs_beim_abbruch = abbruch_system->jobs().size();
  forms::fire(box.cmd_abbruch, forms::Click{});
}

// The cancel ends the copy under way and no further copy begins, also when it comes while the
// copy's last label is drawn or its job ends (when the window's messages run next), after the
// run's last look at it. Where within the first copy the cancel lands depends on when the run
// lets messages through, so the labels sent are those of the first copy up to some label.
void Druckbefehl::Abbruch_bei(int ab) {
  auto& w = queue(12);
  abbruch_ab = ab;
  abbruch_system = &system;
  jobs_beim_abbruch = 0;
  forms::on_modal<Druck>([&](Druck& d) {
    d.txt_anzahl_exemplare.Text("3");
    abbruch_timer = SetTimer(nullptr, 0, 10, abbrechen);
    forms::fire(d.cmd_drucken, forms::Click{});
  });
  forms::fire(w.cmd_alle_drucken, forms::Click{});
  if (abbruch_timer) KillTimer(nullptr, abbruch_timer);
  EXPECT_EQ(abbruch_timer, 0u) << "the cancel came while the first copy printed";
  EXPECT_EQ(jobs_beim_abbruch, 1u);
  EXPECT_EQ(w.anzahl_exemplare, 3);
  ASSERT_EQ(system.jobs().size(), 1u) << "no further copy after the cancel";
  auto e = gedruckt();
  EXPECT_GE(e.size(), static_cast<size_t>(ab - 1));
  EXPECT_LE(e.size(), 12u);
  EXPECT_EQ(e, reihe(1, static_cast<int>(e.size())));
  EXPECT_TRUE(system.jobs()[0].ended);
  EXPECT_FALSE(w.abbruch);
  EXPECT_TRUE(w.Timer1.Enabled());
}

TEST_F(Druckbefehl, AbbruchImFortschrittEndetAuchDieWeiterenExemplare) { Abbruch_bei(6); }

TEST_F(Druckbefehl, AbbruchNachDemLetztenEtikettEndetDieWeiterenExemplare) { Abbruch_bei(12); }

TEST_F(Druckbefehl, LeereWarteschlangeMeldetUndLaesstDenTimer) {
  auto& w = queue(0);
  w.Timer1.Enabled(false);
  forms::on_modal<Druck>([&](Druck&) { ADD_FAILURE() << "no dialog for an empty queue"; });
  script.expect_msgbox("Es sind keine Daten zum Drucken vorhanden", forms::vbOK);
  int p = 'P';
  forms::fire(w, forms::KeyDown{p, forms::vbCtrlMask});
  ASSERT_EQ(script.seen().size(), 1u);
  EXPECT_EQ(script.seen()[0].title, "Keine Daten in Datenquelle CSV vorhanden");
  EXPECT_EQ(script.seen()[0].buttons, forms::vbInformation);
  EXPECT_FALSE(w.Timer1.Enabled()) << "not touched";
  EXPECT_TRUE(system.jobs().empty());
}

// The timer acts on the tick that reaches its interval; the test's ticks go through the same
// dispatch as the window's own, which are stopped.
void Tick_auf_dem_Intervall(frmlabel_queue1& w) {
  w.Sekundenzaehler = static_cast<std::int16_t>(w.AUTO_DB_CONNECT_TIME * 60 - 1);
  forms::fire(w.Timer1, forms::TimerTick{});
}

TEST_F(Druckbefehl, TimerDrucktNeueZeilenDerDatenbankNachDemCountdown) {
  // A queue table of this test's own, so that the rows it adds reach no other test.
  db::Connection con;
  ASSERT_FALSE(con.Open(test::QueueConnectionText()));
  test::AtScopeEnd weg([&] { con.Execute("drop table if exists timer_queue"); });
  ASSERT_FALSE(con.Execute("drop table if exists timer_queue"));
  ASSERT_FALSE(con.Execute("create table timer_queue like label_queue"));
  ASSERT_FALSE(con.Execute("insert into timer_queue select * from label_queue"));
  Datenbank_waehlen();
  ini("txt_tabelle_der_DB", "timer_queue");
  ini("DB_auto_reconnect", "1");
  auto& w = forms::Loaded<frmlabel_queue1>();
  w.Timer1.Enabled(false);
  ASSERT_EQ(w.adoPrimaryRS.RecordCount(), 3);
  ASSERT_EQ(w.letzte_max_ID, 3.0);
  ASSERT_EQ(w.AUTO_DB_CONNECT_TIME, 1);

  enum class Antwort { Countdown, Abbrechen };
  Antwort antwort = Antwort::Countdown;
  int boxen = 0;
  std::string erste_Anzeige;
  forms::on_modal<Dialog>([&](Dialog& d) {
    ++boxen;
    EXPECT_EQ(d.Label1.Caption(), "Es sind neue Daten zum drucken vorhanden.");
    EXPECT_EQ(d.Label2.Caption(), "Wollen Sie diese nun drucken?");
    EXPECT_TRUE(d.cmd_ok.Visible());
    EXPECT_TRUE(d.cmd_abbruch.Visible());
    EXPECT_FALSE(d.Fortschritt.Visible());
    EXPECT_TRUE(d.Timer1_auto_print.Enabled());
    EXPECT_EQ(d.Timer1_auto_print.Interval(), 1000);
    EXPECT_FALSE(w.AUTO_DB_CONNECT_print_now);
    if (antwort == Antwort::Abbrechen) {
      forms::fire(d.cmd_abbruch, forms::Click{});
      return;
    }
    // Nobody answers: the countdown's own ticks, fired here instead of waited for.
    d.Timer1_auto_print.Enabled(false);
    int ticks = 0;
    while (d.Loaded() && ticks < 30) {
      forms::fire(d.Timer1_auto_print, forms::TimerTick{});
      if (++ticks == 1) erste_Anzeige = d.Label3.Caption();
    }
    EXPECT_EQ(ticks, 21) << "the box answers OK after its twentieth second";
  });
  struct Ende {
    ~Ende() { forms::on_modal<Dialog>(nullptr); }
  } ende;

  // The same highest id: nothing to do, and the count starts again.
  Tick_auf_dem_Intervall(w);
  EXPECT_EQ(boxen, 0);
  EXPECT_EQ(w.Sekundenzaehler, 0);
  EXPECT_TRUE(w.label_timer_auto_reconnect.Visible());

  // A new row: reload, countdown, then the queue from the current row to its end.
  ASSERT_FALSE(con.Execute("insert into timer_queue (id, Name) values (4, 'Neu')"));
  Tick_auf_dem_Intervall(w);
  EXPECT_EQ(boxen, 1);
  EXPECT_EQ(erste_Anzeige, " 19");
  EXPECT_TRUE(w.AUTO_DB_CONNECT_print_now);
  EXPECT_EQ(w.letzte_max_ID, 4.0);
  EXPECT_EQ(w.adoPrimaryRS.RecordCount(), 4);
  EXPECT_EQ(w.Druck_DS_VON, 1);
  EXPECT_EQ(w.Druck_DS_BIS, 5);
  EXPECT_EQ(gedruckt(), (std::vector<Etikett>{{"Meier", 0, 0, 0}, {"Müller", 0, 0, 1}, {"Öztürk", 0, 0, 2}, {"Neu", 0, 0, 3}}));
  EXPECT_EQ(w.Sekundenzaehler, 0);
  system.jobs().clear();

  // A cancelled countdown prints nothing, and the same rows do not ask again.
  ASSERT_FALSE(con.Execute("insert into timer_queue (id, Name) values (5, 'Noch einer')"));
  antwort = Antwort::Abbrechen;
  Tick_auf_dem_Intervall(w);
  EXPECT_EQ(boxen, 2);
  EXPECT_FALSE(w.AUTO_DB_CONNECT_print_now);
  EXPECT_EQ(w.letzte_max_ID, 5.0);
  Tick_auf_dem_Intervall(w);
  EXPECT_EQ(boxen, 2);
  EXPECT_TRUE(system.jobs().empty());

  // Rows removed: the queue is not the one loaded any more, so it is loaded and offered again.
  ASSERT_FALSE(con.Execute("delete from timer_queue where id > 3"));
  Tick_auf_dem_Intervall(w);
  EXPECT_EQ(boxen, 3);
  EXPECT_EQ(w.letzte_max_ID, 3.0);
  EXPECT_EQ(w.adoPrimaryRS.RecordCount(), 3);

  // Only the tick on the interval acts: one before and after it only count.
  ASSERT_FALSE(con.Execute("insert into timer_queue (id, Name) values (6, 'Später')"));
  w.Sekundenzaehler = 58;
  forms::fire(w.Timer1, forms::TimerTick{});
  w.Sekundenzaehler = 60;
  forms::fire(w.Timer1, forms::TimerTick{});
  EXPECT_EQ(boxen, 3);
  EXPECT_EQ(w.Sekundenzaehler, 61);
  EXPECT_TRUE(system.jobs().empty());
  EXPECT_TRUE(script.done());
}

TEST_F(Druckbefehl, TimerZeigtSeinenStandUndRuhtOhneIntervall) {
  auto& w = queue(2);
  w.Timer1.Enabled(false);
  w.letzter_Import = "13.12.2024 08:15:00";
  w.AUTO_DB_CONNECT_TIME = 5;
  w.Sekundenzaehler = 64;
  forms::fire(w.Timer1, forms::TimerTick{});
  EXPECT_TRUE(w.label_timer_auto_reconnect.Visible());
  EXPECT_EQ(w.label_timer_auto_reconnect.Caption(), "Timer:00:01:05 von  5 Minute. Letzer Import: 13.12.2024 08:15:00");
  // The CSV source is left alone on the interval; the count starts again all the same.
  w.Sekundenzaehler = 299;
  forms::fire(w.Timer1, forms::TimerTick{});
  EXPECT_EQ(w.Sekundenzaehler, 0);
  EXPECT_EQ(w.adoPrimaryRS.RecordCount(), 2);

  w.AUTO_DB_CONNECT_TIME = 0;
  w.Sekundenzaehler = 32766;
  forms::fire(w.Timer1, forms::TimerTick{});
  forms::fire(w.Timer1, forms::TimerTick{});
  EXPECT_EQ(w.Sekundenzaehler, 32767);
  EXPECT_FALSE(w.label_timer_auto_reconnect.Visible());

  // The window's own timer ticks: the count rises by itself.
  w.Sekundenzaehler = 0;
  w.Timer1.Enabled(true);
  const DWORD bis = GetTickCount() + 20000;
  while (w.Sekundenzaehler < 2 && GetTickCount() < bis) {
    forms::DoEvents();
    Sleep(20);
  }
  EXPECT_GE(w.Sekundenzaehler, 2);
  EXPECT_TRUE(system.jobs().empty());
}

// Sets a file's last write time to a local date and time.
void Schreibzeit_setzen(const std::string& pfad, WORD jahr, WORD monat, WORD tag, WORD stunde) {
  SYSTEMTIME st{};
  st.wYear = jahr;
  st.wMonth = monat;
  st.wDay = tag;
  st.wHour = stunde;
  FILETIME lokal, utc;
  ASSERT_TRUE(SystemTimeToFileTime(&st, &lokal));
  ASSERT_TRUE(LocalFileTimeToFileTime(&lokal, &utc));
  HANDLE h = CreateFileA(pfad.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                         nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  EXPECT_TRUE(SetFileTime(h, nullptr, nullptr, &utc));
  CloseHandle(h);
}

TEST_F(Druckbefehl, TimerStartetBeiNeuerXmlDateiNeuUndBietetDenDruckAn) {
  auto& w = queue(3);
  w.Timer1.Enabled(false);
  const std::string xml = dir.path() + "\\auftrag.xml";
  test::write_file(xml, "<daten/>");
  Schreibzeit_setzen(xml, 2025, 3, 2, 9);
  ini("Option_Anbindung", "XML");
  ini("txt_xml_pfad", xml);
  ini("DB_auto_reconnect", "1");
  w.Anbindung = "XML";
  w.AUTO_DB_CONNECT_TIME = 1;
  const std::string vorher = "28.02.2025 17:00:00";

  // Written since the last import: the window starts anew, then asks; No prints nothing.
  w.letzter_Import = vorher;
  w.Width(6000);
  script.expect_msgbox("Es sind neue Daten zum drucken vorhanden. Wollen Sie diese nun drucken?", forms::vbNo);
  Tick_auf_dem_Intervall(w);
  ASSERT_TRUE(script.done());
  EXPECT_EQ(script.seen().back().title, "Drucken");
  EXPECT_EQ(script.seen().back().buttons, forms::vbYesNo);
  EXPECT_NEAR(w.Width(), 15160, 15) << "the start-up ran again";
  EXPECT_NE(w.letzter_Import, vorher);
  EXPECT_EQ(zeitgeber::Zeitpunkt(w.letzter_Import).has_value(), true);
  EXPECT_EQ(w.Sekundenzaehler, 0);

  // The file is older than the import now: nothing happens.
  Tick_auf_dem_Intervall(w);
  EXPECT_EQ(script.seen().size(), 1u);

  // Yes: the print command with its options dialog, over the queue the window holds.
  w.letzter_Import = vorher;
  int dialoge = 0;
  forms::on_modal<Druck>([&](Druck& d) {
    ++dialoge;
    forms::fire(d.cmd_Abbruch, forms::Click{});
  });
  script.expect_msgbox("Es sind neue Daten zum drucken vorhanden.", forms::vbYes);
  Tick_auf_dem_Intervall(w);
  EXPECT_EQ(dialoge, 1);
  EXPECT_TRUE(script.done());

  // A missing file, and no import yet: nothing happens.
  w.letzter_Import = vorher;
  ini("txt_xml_pfad", dir.path() + "\\fehlt.xml");
  Tick_auf_dem_Intervall(w);
  EXPECT_EQ(w.letzter_Import, vorher);
  ini("txt_xml_pfad", xml);
  w.letzter_Import.clear();
  Tick_auf_dem_Intervall(w);
  EXPECT_EQ(w.letzter_Import, "");
  EXPECT_EQ(script.seen().size(), 2u);
  EXPECT_TRUE(system.jobs().empty());
}

TEST_F(Druckbefehl, UnterbrochenerXmlStapelWirdBeimStartZuEndeGedruckt) {
  auto& w = queue(12);
  w.Unload();
  // The previous instance printed up to the record with index 3 (R4) of the range 1 to 11
  // (one past R10) and handed the rest over; the queue it printed is still the window's.
  ini("Option_Anbindung", "XML");
  ini("von_rest", " 3");
  ini("bis_rest", " 11");
  forms::Loaded<frmlabel_queue1>();
  EXPECT_EQ(w.Druck_DS_VON, 5);
  EXPECT_EQ(w.Druck_DS_BIS, 11);
  EXPECT_EQ(gedruckt(), reihe(5, 10));
  EXPECT_EQ(ini("von_rest"), "0");
  EXPECT_EQ(ini("bis_rest"), "0");
  w.Unload();

  // Nothing handed over: a start prints nothing.
  system.jobs().clear();
  forms::Loaded<frmlabel_queue1>();
  EXPECT_TRUE(system.jobs().empty());
  w.Unload();

  // Only the XML source resumes.
  ini("Option_Anbindung", "CSV");
  ini("von_rest", " 3");
  ini("bis_rest", " 11");
  forms::Loaded<frmlabel_queue1>();
  EXPECT_TRUE(system.jobs().empty());
  EXPECT_EQ(ini("von_rest"), "3") << "kept";
}

}  // namespace
