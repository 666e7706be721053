// The main window's start-up and shutdown as far as the foundation takes part in them.
#include "queue/frmlabel_queue1.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

#include "base/handle.h"
#include "base/vb_convert.h"
#include "foundation/einstellungen_katalog.h"
#include "foundation/passwort.h"
#include "foundation/Dialog.h"
#include "foundation/frmSplash.h"

#include "forms/globals.h"
#include "foundation/config.h"
#include "foundation/debug1.h"
#include "foundation/einstellungen_form.h"
#include "foundation/oberflaeche.h"
#include "foundation/helfer.h"
#include "foundation/programm_bezeichnungen.h"
#include "tests/screen.h"
#include "tests/stau_relais.h"
#include "queue/hauptfenster_probe.h"
#include "tests/temp_folder.h"

namespace {

using namespace std::chrono;

// Takes the main window through start-up, refresh, toolbar use and shutdown, and checks grid rows,
// messages, settings and started programs. The fixture replaces what would reach outside the test:
// ending the program and the update check only raise counters, and command lines go into a list. A
// test writes its settings before loading the window, since the load reads them, and announces
// each message box before the action that raises it. The window object lives on between tests, so
// values a test relies on are cleared beforehand.
class MainWindow : public hauptfenster_probe::Hauptfenster_Test {
 protected:
  void SetUp() override {
    Hauptfenster_Test::SetUp();
    auto& w = forms::Instance<frmlabel_queue1>();
    // The window calls this hook at shutdown. Really ending the process would take the whole test
    // run with it.
    w.Sofort_beenden = [this] { ++ended; };
    w.Updatepruefung = [this] { ++update_checks; };
    // The load sets the printer name near its end. Starting from an empty name lets a test tell
    // that a load stopped early.
    w.DRUCKER.clear();
    saved_online = helfer::Verbindung_abfragen;
    forms::set_launcher([this](const std::string& cmd, int style) {
      started.emplace_back(cmd, style);
      return std::optional<unsigned long>(1);
    });
  }
  // The window is unloaded while the recorders are still in place, because its shutdown calls the
  // end hook and may start a backup.
  void TearDown() override {
    auto& w = forms::Instance<frmlabel_queue1>();
    if (w.Loaded()) w.Unload();
    if (forms::Instance<debug1>().Loaded()) forms::Instance<debug1>().Unload();
    // The handlers refer to local variables of the test that set them, and those no longer exist
    // here.
    forms::on_modal<formen::einstellungen>(nullptr);
    helfer::Verbindung_abfragen = saved_online;
    Hauptfenster_Test::TearDown();
  }

  std::vector<std::pair<std::string, int>> started;
  std::function<helfer::Verbindung()> saved_online;
  int ended = 0;
  int update_checks = 0;
};

TEST_F(MainWindow, StartUpSetsTheEditionAndHooksTheWheel) {
  oberflaeche::Heute = [] { return 2016y / December / 31; };
  auto& w = forms::Loaded<frmlabel_queue1>();
  EXPECT_EQ(w.Caption(), "Orvessa Ruduvuvaduvuru  1.27 ");
  EXPECT_FALSE(w.Image_Spende.Visible());
  EXPECT_FALSE(w.Image_feiern[0].Visible()) << "no holiday on 31.12.2016";
  EXPECT_EQ(w.Image_feiern.Count(), 1);

  // The values are chosen so that one wheel notch, which moves by LargeChange, is easy to follow:
  // 50 + 10 = 60, then two notches back give 40.
  w.VScroll_grid.Max(100);
  w.VScroll_grid.LargeChange(10);
  w.VScroll_grid.Value(50);
  w.Mausrad_Ziel = "grid";
  // The high word of wParam holds the wheel distance as a signed 16-bit number. A negative one
  // means the wheel was turned towards the user.
  SendMessageA(w.hWnd(), WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-WHEEL_DELTA)), 0);
  EXPECT_EQ(w.VScroll_grid.Value(), 60) << "towards the user scrolls down";
  SendMessageA(w.hWnd(), WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA), 0);
  SendMessageA(w.hWnd(), WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA), 0);
  EXPECT_EQ(w.VScroll_grid.Value(), 40);
  // One notch up from 5 would give 5 - 10 = -5, which must stop at 0.
  w.VScroll_grid.Value(5);
  SendMessageA(w.hWnd(), WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA), 0);
  EXPECT_EQ(w.VScroll_grid.Value(), 0) << "clamped to Min";
}

// On the holiday the window holds the original picture, index 0, and 100 copies of it, hence a
// count of 101. Only the copies carry the greeting as a tooltip.
TEST_F(MainWindow, HolidayPicturesOnChristmasEve) {
  oberflaeche::Heute = [] { return 2014y / December / 24; };
  auto& w = forms::Loaded<frmlabel_queue1>();
  ASSERT_EQ(w.Image_feiern.Count(), 101);
  EXPECT_TRUE(w.Image_feiern[0].Visible());
  EXPECT_EQ(w.Image_feiern[0].Top(), 2280);
  EXPECT_EQ(w.Image_feiern[0].ToolTipText(), "");
  EXPECT_TRUE(w.Image_feiern[0].Picture() == w.weihnachten.Picture());
  for (int i = 1; i <= 100; ++i) {
    auto& b = w.Image_feiern[i];
    ASSERT_TRUE(b.Visible()) << i;
    EXPECT_EQ(b.ToolTipText(), "Frohe Weihnachten 2014 ... Klick auf das Feld damit es wieder verschwindet (-;  ");
    // The test fixes only the range of a copy's place: 0 to 20000 from the left, and from the
    // original's top, 2280, down to 17280.
    EXPECT_GE(b.Left(), 0);
    EXPECT_LE(b.Left(), 20000);
    EXPECT_GE(b.Top(), 2280);
    EXPECT_LE(b.Top(), 17280);
    EXPECT_EQ(b.Width(), w.Image_feiern[0].Width());
  }
  // A click hides just the copy that was clicked; its neighbour has to stay.
  forms::fire(w.Image_feiern[7], forms::Click{});
  EXPECT_FALSE(w.Image_feiern[7].Visible());
  EXPECT_TRUE(w.Image_feiern[8].Visible());
  w.Unload();
  EXPECT_EQ(w.Image_feiern.Count(), 1) << "the copies go with the window";
}

TEST_F(MainWindow, DebugOneShowsTheTraceWindowAlongTheBottom) {
  oberflaeche::Heute = [] { return 2020y / June / 1; };
  ini("DEBUG", "1");
  auto& w = forms::Loaded<frmlabel_queue1>();
  EXPECT_EQ(w.debug_test, 1);
  auto& d = forms::Instance<debug1>();
  ASSERT_TRUE(d.Loaded());
  EXPECT_TRUE(d.Visible());
  EXPECT_EQ(d.Left(), 0);
  // Positions are in twips but windows lie on whole pixels, so a difference of one pixel, 15 twips
  // at 96 dpi, is allowed.
  EXPECT_NEAR(d.Top() + d.Height(), forms::Screen().Height(), 15);
  EXPECT_NEAR(d.Width(), forms::Screen().Width(), 15);
}

// Each part loads the window again and unloads it, as the question comes at shutdown. The list of
// started programs is not cleared in between, so its size of 1 at the end shows that the third
// shutdown started nothing.
TEST_F(MainWindow, BackupAtExitAsksAndStartsXcopy) {
  oberflaeche::Heute = [] { return 2020y / June / 1; };
  ini("Check_dasi", "1");
  ini("txt_dasi_ziel_verz", dir.path() + "\\Meine Sicherung");

  forms::Loaded<frmlabel_queue1>();
  // The answer No must end the matter: no program starts and no second message follows.
  script.expect_msgbox("Datensicherung der Orvessa Tablavis Einstellungen jetzt nach", forms::vbNo);
  forms::Instance<frmlabel_queue1>().Unload();
  EXPECT_TRUE(started.empty()) << "No copies nothing";

  forms::Loaded<frmlabel_queue1>();
  script.expect_msgbox("jetzt nach " + dir.path() + "\\Meine Sicherung starten?", forms::vbYes);
  forms::Instance<frmlabel_queue1>().Unload();
  ASSERT_EQ(started.size(), 1u);
  // Source and target are quoted separately, since the target contains a space. /E takes
  // subfolders along, empty ones too, and /Y overwrites without asking.
  EXPECT_EQ(started[0].first, "xcopy /E /Y \"" + dir.path() + "\" \"" + dir.path() + "\\Meine Sicherung\"");
  EXPECT_EQ(started[0].second, 6);
  // The launcher only records, so xcopy never ran. The target folder can exist only because the
  // program created it itself.
  EXPECT_NE(GetFileAttributesA((dir.path() + "\\Meine Sicherung").c_str()), INVALID_FILE_ATTRIBUTES);

  // Without a target the user is still asked first. Only after Yes comes the hint to choose a
  // folder, and nothing is started.
  ini("txt_dasi_ziel_verz", "");
  forms::Loaded<frmlabel_queue1>();
  script.expect_msgbox("Datensicherung", forms::vbYes);
  script.expect_msgbox("Erst Zielverzeichnis in den Einstellungen wählen!", forms::vbOK);
  forms::Instance<frmlabel_queue1>().Unload();
  EXPECT_EQ(started.size(), 1u);
  EXPECT_TRUE(script.done());
}

// Each part unloads the window and loads it again, because the layout is picked during the load.
// The reference w stays valid throughout.
TEST_F(MainWindow, StartLayoutFromCommandLineRememberedFileOrSetting) {
  oberflaeche::Heute = [] { return 2020y / June / 1; };
  const std::string cfg = dir.path() + "\\autoloadLayout_Name.cfg";
  test::write_file(dir.path() + "\\Muster.lay", "[Einstellungen]\r\nLayout_Name=Muster\r\n");

  // No command line, no remembered file: the setting's value, remembered from now on.
  ini("cmd_layout_oeffnen_PFAD", dir.path() + "\\Muster.lay");
  auto& w = forms::Loaded<frmlabel_queue1>();
  EXPECT_EQ(w.layout_Dateipfad, dir.path() + "\\Muster.lay");
  EXPECT_EQ(w.layout_nr, "Muster");
  // The remembered path is written as one line ending in CR LF, without quotes.
  EXPECT_EQ(test::read_file(cfg), dir.path() + "\\Muster.lay\r\n");
  EXPECT_EQ(w.Lbl_akt_Layout_Name_info.Caption(), " aktuelles Layout: Muster");
  EXPECT_EQ(config::INI_Zieldatei, "");
  w.Unload();

  // A remembered path over two lines is joined.
  test::write_file(cfg, dir.path() + "\\Mus\r\nter.lay\r\n");
  forms::Loaded<frmlabel_queue1>();
  EXPECT_EQ(w.layout_Dateipfad, dir.path() + "\\Muster.lay");
  w.Unload();

  // A quoted command line: the path without quotes, remembered; DATEI_SPEICHERN keeps the quotes.
  w.Befehlszeile = "\"" + dir.path() + "\\Muster.lay\"";
  forms::Loaded<frmlabel_queue1>();
  EXPECT_EQ(w.layout_Dateipfad, dir.path() + "\\Muster.lay");
  EXPECT_EQ(w.DATEI_SPEICHERN, w.Befehlszeile);
  EXPECT_EQ(test::read_file(cfg), dir.path() + "\\Muster.lay\r\n");
  // The load also leaves a folder named layouts in the program folder.
  EXPECT_NE(GetFileAttributesA((dir.path() + "\\layouts").c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST_F(MainWindow, WidthFromTheSettings) {
  oberflaeche::Heute = [] { return 2020y / June / 1; };
  // A stored width counts only above 5300. So 5300 itself falls back to the default of 15160, 5301
  // is taken as it is, and text that is no number gives the default too.
  struct Case { const char* stored; double want; } cases[] = {{"5300", 15160}, {"5301", 5301}, {"breit", 15160}};
  for (const auto& c : cases) {
    ini("Hauptfenster_Breite", c.stored);
    auto& w = forms::Loaded<frmlabel_queue1>();
    EXPECT_NEAR(w.Width(), c.want, 15) << c.stored;
    // Shutdown writes the current width back to the settings, which is why each round stores its
    // own value before loading.
    w.Unload();
  }
  EXPECT_EQ(config::INI_lesen("Einstellungen", "Hauptfenster_Breite"), vb::CStr(15160.0)) << "written at shutdown";
}

TEST_F(MainWindow, CsvQueueLoadsAtStartUp) {
  oberflaeche::Heute = [] { return 2020y / June / 1; };
  // The first line holds the column names and two records follow. The second record has an empty
  // last field and must still count.
  test::write_file(dir.path() + "\\queue.csv", "Name;aMedikation\r\nMüller;ASS\r\nSchmidt;\r\n");
  ini("Option_Anbindung", "CSV");
  config::INI_schreiben("Datenimport", "txt_Imput_Datei", dir.path() + "\\queue.csv");
  config::INI_schreiben("Datenimport", "txt_csv_Trennzeichen", ";");
  config::INI_schreiben("Datenimport", "Check_erste_zeile_enthält_SpaltenName", "1");
  ini("Combo_Drucker_Auswahl", "Etikettendrucker");
  auto& w = forms::Loaded<frmlabel_queue1>();
  EXPECT_EQ(w.Anbindung, "CSV");
  EXPECT_FALSE(w.cmd_suche_oeffnen.Enabled());
  EXPECT_EQ(w.adoPrimaryRS.RecordCount(), 2);
  // The grid must be bound to the window's own record set, not to a copy, hence the comparison of
  // addresses.
  EXPECT_EQ(w.grid.DataSource(), &w.adoPrimaryRS);
  EXPECT_EQ(w.grid.RowCount(), 2);
  EXPECT_EQ(w.grid.CurrentRow(), 0) << "the first row is current after the load";
  // The file has two columns but the list has five entries. Counted from 0, "Name" is entry 3, so
  // three entries stand before the file's own columns.
  ASSERT_EQ(w.Combo_suche_in_Spalte.ListCount(), 5);
  EXPECT_EQ(*w.Combo_suche_in_Spalte.List(3), "Name");
  EXPECT_EQ(w.DRUCKER, "Etikettendrucker");
  EXPECT_EQ(w.letzter_Import.size(), 19u);
  EXPECT_EQ(update_checks, 0) << "only the database source checks for updates";
}

TEST_F(MainWindow, DatabaseStartCountsStartsAndChecksForUpdates) {
  oberflaeche::Heute = [] { return 2020y / June / 1; };
  Datenbank_waehlen();
  // With the counter at 15 the start runs the update check once and puts the counter back to 0,
  // while intervall holds 15 afterwards.
  ini("intervall_aktuell", "15");
  // The connection query is replaced so that the result does not depend on whether the test
  // machine is online.
  helfer::Verbindung_abfragen = [] { return helfer::Verbindung{true, 0}; };
  auto& w = forms::Loaded<frmlabel_queue1>();
  EXPECT_EQ(w.Anbindung, "SQL");
  EXPECT_EQ(w.adoPrimaryRS.RecordCount(), 3) << "every row of the table once";
  EXPECT_EQ(w.grid.RowCount(), 3);
  EXPECT_EQ(w.letzte_max_ID, 3.0);
  EXPECT_EQ(w.lbl_Orvessa_version.Caption(), "1.27");
  EXPECT_EQ(w.lbl_Orvessa_version_ueberschrift.Caption(), "Orvessa Version:");
  EXPECT_EQ(config::INI_lesen("Einstellungen", "intervall"), "15");
  EXPECT_EQ(config::INI_lesen("Einstellungen", "intervall_aktuell"), "0");
  EXPECT_EQ(update_checks, 1);
  EXPECT_FALSE(forms::Instance<frmSplash>().Loaded()) << "the splash goes when the records are there";
  w.Unload();

  // A later start in the same process: no splash and no counting any more.
  ini("intervall_aktuell", "3");
  forms::Loaded<frmlabel_queue1>();
  EXPECT_EQ(config::INI_lesen("Einstellungen", "intervall_aktuell"), "3");
  EXPECT_EQ(update_checks, 1);
}

TEST_F(MainWindow, SearchSortAndRefreshTheDatabaseQueue) {
  oberflaeche::Heute = [] { return 2020y / June / 1; };
  Datenbank_waehlen();
  ini("Check_online_upd", "1");
  auto& w = forms::Loaded<frmlabel_queue1>();
  // Sort column and direction survive a refresh and the window outlives a test, so values from an
  // earlier test would change the first header click below.
  w.Sortierspalte.clear();
  w.Sortierrichtung.clear();
  // The names are read row by row from the grid, so a comparison checks the order as well as the
  // content. The column is looked up each time, because every query brings a new result.
  auto names = [&] {
    std::vector<std::string> n;
    for (long i = 0; i < w.grid.RowCount(); ++i) n.push_back(w.grid.CellText(i, static_cast<int>(w.adoPrimaryRS.FieldIndex("Name"))));
    return n;
  };
  ASSERT_EQ(w.grid.RowCount(), 3);

  script.expect_msgbox("Bitte erst eine Spalte wählen", forms::vbOK);
  w.cmd_suche_Click();
  EXPECT_EQ(w.grid.RowCount(), 3) << "nothing changes without a column";

  w.Combo_suche_in_Spalte.Text("Name");
  // The blanks around the text must not get into the query: "  Mü " searches for "Mü".
  w.txt_Suchstring.Text("  Mü ");
  w.cmd_suche_Click();
  EXPECT_EQ(w.SQL_STRING_suche, " where Name Like '%Mü%'");
  EXPECT_EQ(names(), std::vector<std::string>{"Müller"});
  // An empty search text is replaced by "%", in the text field as well. The pattern then fits
  // every name that is not null.
  w.txt_Suchstring.Text("");
  w.cmd_suche_Click();
  EXPECT_EQ(w.txt_Suchstring.Text(), "%");
  EXPECT_EQ(w.grid.RowCount(), 3) << "every row with a name";

  // An apostrophe would end the quoted text inside the query, so it is dropped as soon as the text
  // is set.
  w.txt_Suchstring.Text("O'Neil");
  EXPECT_EQ(w.txt_Suchstring.Text(), "ONeil");

  // Header clicks toggle one direction for the whole grid.
  const int id = static_cast<int>(w.adoPrimaryRS.FieldIndex("id"));
  const int name = static_cast<int>(w.adoPrimaryRS.FieldIndex("Name"));
  // The search is taken back first, so that the header clicks sort all three rows.
  w.txt_Suchstring.Text("%");
  w.Combo_suche_in_Spalte.Text("");
  w.Suche.reset();
  w.grid_HeadClick(id);
  EXPECT_EQ(w.SQL_STRING_sortierung, " Order by id ASC ");
  EXPECT_EQ(w.Sortierrichtung, "vorwärts");
  // The direction belongs to the grid and not to the column: the first click on id sorted
  // ascending, so the first click on Name already sorts descending.
  forms::fire(w.grid, forms::HeadClick{name});
  EXPECT_EQ(w.SQL_STRING_sortierung, " Order by Name DESC ");
  EXPECT_EQ(names(), (std::vector<std::string>{"Öztürk", "Müller", "Meier"}));

  // A search keeps the last order without toggling it.
  w.Combo_suche_in_Spalte.Text("Name");
  // "e" occurs in Müller and Meier but not in Öztürk. Müller still comes first, which shows that
  // the descending order was kept.
  w.txt_Suchstring.Text("e");
  w.cmd_suche_Click();
  EXPECT_EQ(w.Sortierrichtung, "rückwärts");
  EXPECT_EQ(names(), (std::vector<std::string>{"Müller", "Meier"}));

  // A refresh drops search and order, keeps the sort column and direction.
  ini("DB_auto_reconnect", "5");
  w.cmd_refresh_Click();
  EXPECT_EQ(w.SQL_STRING_suche, "");
  EXPECT_EQ(w.SQL_STRING_sortierung, "");
  EXPECT_EQ(w.Combo_suche_in_Spalte.Text(), "");
  EXPECT_EQ(w.AUTO_DB_CONNECT_TIME, 5);
  EXPECT_EQ(w.grid.RowCount(), 3);
  EXPECT_EQ(w.Sortierspalte, "Name");

  // An interval that does not fit keeps everything but still reloads.
  w.Combo_suche_in_Spalte.Text("Name");
  w.txt_Suchstring.Text("Mü");
  w.cmd_suche_Click();
  // This value is refused: the interval stays at 5 and the search stays in force. That is why the
  // reloaded grid shows one row here and not three.
  ini("DB_auto_reconnect", "99999");
  w.cmd_refresh_Click();
  EXPECT_EQ(w.AUTO_DB_CONNECT_TIME, 5);
  EXPECT_EQ(w.SQL_STRING_suche, " where Name Like '%Mü%'");
  EXPECT_EQ(w.grid.RowCount(), 1);
  EXPECT_FALSE(forms::Instance<Dialog>().Loaded()) << "the waiting box goes after the reload";

  // The grid's scroll bar remembers only values within the rows.
  w.letzter_Scrollwert.reset();
  // The grid has a single row at this point. Position 150 lies beyond it and is not remembered;
  // position 1 is, and the bar's maximum then shrinks from 200 to 1.
  w.VScroll_grid.Max(200);
  w.VScroll_grid.Value(150);
  EXPECT_FALSE(w.letzter_Scrollwert);
  w.VScroll_grid.Value(1);
  EXPECT_EQ(w.letzter_Scrollwert, 1);
  EXPECT_EQ(w.VScroll_grid.Max(), 1);
}

TEST_F(MainWindow, RefusedConnectionReportsAndOffersTheDriver) {
  oberflaeche::Heute = [] { return 2020y / June / 1; };
  ini("Option_Anbindung", "SQL");
  // Nothing is expected to listen on port 1 of the own machine, so the connection is refused at
  // once without a wait.
  ini("txt_server", "127.0.0.1:1");
  ini("Check_online_upd", "1");
  // Two boxes are expected in this order: first the report of the error, then the offer to install
  // a driver, which is declined.
  script.expect_msgbox("SQL -A3 Es ist leider ein Fehler beim laden der Daten aufgetreten", forms::vbOK);
  script.expect_msgbox("Installation eines SQL Treibers  dieses Problem", forms::vbNo);
  auto& w = forms::Loaded<frmlabel_queue1>();
  EXPECT_TRUE(script.done());
  EXPECT_EQ(script.seen().front().title, "ORVESSA Ruduvuvaduvuru - Verbindung Fehler");
  // The number is 0x80004005 read as a signed 32-bit value, the unspecified error that ADO reports
  // for a failed connection.
  EXPECT_NE(script.seen().front().text.find("Fehlernummer: -2147467259"), std::string::npos);
  EXPECT_TRUE(w.DRUCKER.empty()) << "the load ended before its tail";
  // The queue is empty, whatever an earlier load (the window lives for the whole test program) held.
  EXPECT_EQ(w.grid.RowCount(), 0);
  EXPECT_FALSE(w.adoPrimaryRS.IsOpen());
}

TEST_F(MainWindow, MissingServerShowsTheSettingsWindowThenEndsTheLoad) {
  oberflaeche::Heute = [] { return 2020y / June / 1; };
  const std::string server = test::DbServer();
  ini("Option_Anbindung", "SQL");
  ini("Check_online_upd", "1");
  ini("Combo_Drucker_Auswahl", "Etikettendrucker");
  script.expect_msgbox("Bitte in den Einstellungen erst eine Verbindung zu einem Server eintragen", forms::vbOK);
  // Counts how often the settings window appears. The load must show it once and must not come
  // back to it after saving.
  int shown = 0;
  // The handler acts in place of the user while the settings window is shown modally. It has to
  // close the window itself, here through the save button, for the load to go on.
  forms::on_modal<formen::einstellungen>([&](formen::einstellungen& e) {
    ++shown;
    EXPECT_FALSE(forms::Instance<frmSplash>().Loaded()) << "the splash does not hide the settings";
    EXPECT_TRUE(e.Option_Anbindung[1].Value());
    EXPECT_TRUE(e.pic_sql.Visible());
    EXPECT_EQ(e.txt_server.Text(), "");
    e.txt_server.Text(server);
    forms::fire(e.cmd_SPEICHERN_exit, forms::Click{});
  });
  auto& w = forms::Loaded<frmlabel_queue1>();
  EXPECT_EQ(shown, 1);
  EXPECT_TRUE(script.done());
  EXPECT_EQ(script.seen().front().buttons, forms::vbExclamation);
  EXPECT_FALSE(forms::Instance<formen::einstellungen>().Loaded());
  EXPECT_EQ(config::INI_lesen("Einstellungen", "txt_server"), server);
  EXPECT_EQ(w.grid.RowCount(), 0) << "the load ended after the settings, with an empty queue";
  EXPECT_FALSE(w.adoPrimaryRS.IsOpen());
  EXPECT_TRUE(w.DRUCKER.empty()) << "without its tail";

  // The next load finds the server that was entered.
  w.cmd_refresh_Click();
  // Entering the server did not resume the load that had asked for it, so it takes this refresh to
  // fill the queue.
  EXPECT_EQ(w.grid.RowCount(), 3);
  EXPECT_EQ(w.txt_server.Text(), server);
  EXPECT_EQ(w.txt_user.Text(), "mqczcxhbn");
  EXPECT_EQ(w.txt_tabelle_der_DB.Text(), "label_queue");
  EXPECT_EQ(w.SQL_Treiber, "MySQL ODBC 5.1 Driver");
  // The label is bound to a field of the record set, so its caption follows the current record,
  // which is the first one after a load.
  EXPECT_EQ(w.benutzerdefiniertes_druckformular.DataField(), "Etiketten_Layout");
  EXPECT_EQ(w.benutzerdefiniertes_druckformular.Caption(), "standard.lay") << "the first record's own layout";
  EXPECT_EQ(w.DRUCKER, "Etikettendrucker");
}

// One rule for every way a refresh can fail: the queue is empty, so the grid shows no row and the
// print command finds none, and the user sees that failure's own message and no other (a missing CSV
// file none at all). Each case starts from the database's queue of three rows.
TEST_F(MainWindow, EveryFailedRefreshEmptiesTheQueueAndShowsItsMessage) {
  oberflaeche::Heute = [] { return 2020y / June / 1; };
  ini("Check_online_upd", "1");
  // The relays below turn the port into a number, which would throw on an empty text.
  ASSERT_FALSE(test::DbPort().empty());
  // Brings back a working database set-up. Each case spoils it in its own way, so everything a
  // case may have changed has to be reset here.
  auto gut = [this] {
    Datenbank_waehlen();
    for (const char* key : {"txt_user", "txt_tabelle", "txt_tabelle_der_DB"}) ini(key, "");
    einstellungen::Passwort_schreiben(einstellungen::txt_passwort, "");
  };
  gut();
  auto& w = forms::Loaded<frmlabel_queue1>();
  ASSERT_EQ(w.grid.RowCount(), 3);

  // A server that stops answering in the middle of the load: the relay in front of the real one
  // stops passing bytes at the queue's first query.
  std::optional<test::StauRelais> stau;
  // A CSV file that another program holds open without leave to read it.
  const std::string gesperrt = dir.path() + "\\gesperrt.csv";
  test::write_file(gesperrt, "Name;Menge\r\nA;1\r\n");
  // A share mode of 0 makes every other attempt to open the file fail for as long as this handle
  // is open. The handle therefore has to live until the loop is through.
  base::File sperre(CreateFileA(gesperrt.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
  ASSERT_TRUE(sperre);
  auto csv = [this](const std::string& datei) {
    Csv_waehlen();
    config::INI_schreiben("Datenimport", "txt_Imput_Datei", datei);
  };

  // The text in front of the report tells how far the load came. With the database server, A3
  // stands before a connection that failed, as with a wrong password, and A4 before a failed
  // query, as with a missing table.
  const std::string bericht = " Es ist leider ein Fehler beim laden der Daten aufgetreten";
  const std::string kein_server = "Bitte in den Einstellungen erst eine Verbindung zu einem Server eintragen";
  struct Fall {
    const char* was;
    // Breaks one thing in the working set-up. It runs after the queue has been loaded, so the
    // failure meets a full grid.
    std::function<void()> einstellen;
    std::string meldung;  // the start of the one message, "" none
    bool treiberangebot;   // the driver offer follows the report
  } faelle[] = {
      {"wrong password", [] { einstellungen::Passwort_schreiben(einstellungen::txt_passwort, "falsch"); }, "SQL -A3" + bericht,
       true},
      {"unknown database", [] { ini("txt_tabelle", "gibtsnicht"); }, "SQL -A3" + bericht, true},
      {"server stopped",
       [] {
         // The port where a server listened until a moment ago.
         int port = 0;
         {
           // This relay serves only to obtain a port number. It is gone at the closing brace, so
           // nothing listens there when the refresh tries to connect, and its stop text never
           // comes into play.
           test::StauRelais beendet(std::stoi(test::DbPort()), "nie");
           port = beendet.port();
         }
         ini("txt_server", "127.0.0.1:" + std::to_string(port));
       },
       "SQL -A3" + bericht, true},
      {"server frozen",
       [&] {
         // The relay lets the connection through and stops at the query containing this text, so
         // the failure is reported as A4. It is kept outside the case because it must still be
         // running during the refresh.
         stau.emplace(std::stoi(test::DbPort()), "LIMIT 1");
         ini("txt_server", "127.0.0.1:" + std::to_string(stau->port()));
       },
       "SQL -A4" + bericht, true},
      {"no server named", [] { ini("txt_server", ""); }, kein_server, false},
      {"table missing", [] { ini("txt_tabelle_der_DB", "gibt_es_nicht"); }, "SQL -A4" + bericht, false},
      {"CSV file missing", [&] { csv(dir.path() + "\\fehlt.csv"); }, "", false},
      {"CSV file unreadable", [&] { csv(gesperrt); }, "CSV -A3" + bericht, false},
      {"local database file missing",
       [&] {
         ini("Option_Anbindung", "MDB");
         ini("txt_Imput_DateiMDB", dir.path() + "\\fehlt.mdb");
         ini("txt_tabelleMDB", "label_queue");
       },
       "MDB -A3" + bericht, true},
  };
  // Needed for the case without a server, which opens the settings window. Closing it without an
  // entry leaves the server missing, so the load has to end.
  forms::on_modal<formen::einstellungen>([](formen::einstellungen& e) { e.Unload(); });
  for (const Fall& f : faelle) {
    SCOPED_TRACE(f.was);
    // Every case starts again from three rows. Otherwise an empty grid could be left over from the
    // case before and would prove nothing.
    gut();
    w.cmd_refresh_Click();
    ASSERT_EQ(w.grid.RowCount(), 3);
    f.einstellen();
    if (!f.meldung.empty()) script.expect_msgbox(f.meldung, forms::vbOK);
    if (f.treiberangebot) script.expect_msgbox("Installation eines SQL Treibers  dieses Problem", forms::vbNo);
    // The script keeps all boxes seen so far. Remembering their number gives the index of this
    // refresh's first box and lets the test count exactly how many were added.
    const size_t vorher = script.seen().size();
    const auto start = steady_clock::now();
    w.cmd_refresh_Click();
    const auto dauer = duration_cast<seconds>(steady_clock::now() - start);
    EXPECT_TRUE(script.done());
    ASSERT_EQ(script.seen().size(), vorher + (f.meldung.empty() ? 0u : 1u) + (f.treiberangebot ? 1u : 0u))
        << "no other message";
    // The hint about the missing server is left out here, because only the error reports are
    // checked for this title and icon.
    if (!f.meldung.empty() && f.meldung != kein_server) {
      const forms::Prompt& p = script.seen()[vorher];
      EXPECT_EQ(p.title, "ORVESSA Ruduvuvaduvuru - Verbindung Fehler");
      EXPECT_EQ(p.buttons, forms::vbExclamation);
    }
    EXPECT_EQ(w.grid.RowCount(), 0);
    // The record set may be closed or open without records after a failure. Both count as empty,
    // and the number of records is asked for only when it is open.
    EXPECT_EQ(w.adoPrimaryRS.IsOpen() ? w.adoPrimaryRS.RecordCount() : 0, 0) << "nothing left to print";
    auto& d = forms::Instance<Dialog>();
    EXPECT_FALSE(d.Loaded() && d.Visible()) << "the waiting box is gone";
    // True only in the frozen case. It first makes sure that the relay really held the connection
    // back, since another error could have produced a similar report.
    if (stau) {
      EXPECT_TRUE(stau->gestaut());
      EXPECT_NE(script.seen()[vorher].text.find("Lost connection"), std::string::npos) << script.seen()[vorher].text;
      EXPECT_LT(dauer.count(), 120) << "the load must end by its own timeout, not by the relay giving up";
      // Without this the cases that follow would be checked as if they had gone through the relay
      // too.
      stau.reset();
    }
  }
}

// A field list naming a column the queue lacks: the query's own message, then the grid cannot take
// the failed query's record set, and the refresh says that the data is not complete. A search that
// meets the same failure has no message of its own.
TEST_F(MainWindow, RefreshTellsWhenTheQueueCouldNotBeLoadedCompletely) {
  oberflaeche::Heute = [] { return 2020y / June / 1; };
  ini("Check_online_upd", "1");
  Datenbank_waehlen();
  auto& w = forms::Loaded<frmlabel_queue1>();
  ASSERT_EQ(w.grid.RowCount(), 3);
  // The load takes its field list from this file. "Unbekannt" is no column of the queue, so the
  // server refuses the query although the connection itself works.
  test::write_file(dir.path() + "\\txt_spalte_SQL", "id, Unbekannt\r\n");
  const std::string unvollstaendig =
      "Die Daten konnten nicht vollständig geladen werden. Bitte starten Sie das Programm einmal neu.";
  struct Fall {
    const char* was;
    std::function<void()> ausloesen;
    // True where the second message, about incomplete data, has to follow the query's own.
    bool meldung;
  } faelle[] = {
      {"refresh", [&] { forms::fire(w.cmd_refresh, forms::Click{}); }, true},
      {"search", [&] {
         w.Combo_suche_in_Spalte.Text("Name");
         w.txt_Suchstring.Text("e");
         w.cmd_suche_Click();
       }, false},
  };
  for (const Fall& f : faelle) {
    script.expect_msgbox("konnte nicht ausgeführt werden", forms::vbOK);
    if (f.meldung) script.expect_msgbox(unvollstaendig, forms::vbOK);
    // Counting from here catches a surplus message as well: the refresh must bring two boxes and
    // the search just one.
    const size_t vorher = script.seen().size();
    f.ausloesen();
    EXPECT_TRUE(script.done()) << f.was;
    ASSERT_EQ(script.seen().size(), vorher + (f.meldung ? 2u : 1u)) << f.was;
    if (f.meldung) {
      // The last box is the one about incomplete data, because the message of the query comes
      // first.
      const forms::Prompt& p = script.seen().back();
      EXPECT_EQ(p.text, unvollstaendig);
      EXPECT_EQ(p.buttons, forms::vbInformation);
      EXPECT_EQ(p.title, forms::App().title());
    }
    EXPECT_EQ(w.grid.RowCount(), 0) << f.was;
    auto& d = forms::Instance<Dialog>();
    EXPECT_FALSE(d.Loaded() && d.Visible()) << f.was;
  }

  // With the field list mended the refresh loads the queue again, without a message.
  DeleteFileA((dir.path() + "\\txt_spalte_SQL").c_str());
  w.cmd_refresh_Click();
  EXPECT_EQ(w.grid.RowCount(), 3);
}

// Shuts the window down twice, first without the setting and then with it. In both cases the other
// open window has to be closed as well.
TEST_F(MainWindow, ShutdownEndsOnlyThisProgramAfterTheOtherWindows) {
  oberflaeche::Heute = [] { return 2020y / June / 1; };
  auto& w = forms::Loaded<frmlabel_queue1>();
  forms::Loaded<debug1>();
  w.Unload();  // Check_taskkill missing
  EXPECT_EQ(ended, 1);
  EXPECT_FALSE(forms::Instance<debug1>().Loaded()) << "the other windows were asked first";
  EXPECT_TRUE(started.empty()) << "no taskkill by name";

  ini("Check_taskkill", "1");
  forms::Loaded<frmlabel_queue1>();
  forms::Loaded<debug1>();
  w.Unload();
  // Still 1 from the first shutdown: with the setting at "1" the end hook is not called.
  EXPECT_EQ(ended, 1);
  EXPECT_FALSE(forms::Instance<debug1>().Loaded());
}

// The toolbar is the menu bar's picture with transparent click areas over it: every area shows
// an icon of the picture (light pixels on the dark band), and the ones that act do.
TEST_F(MainWindow, ToolbarAreasLieOverTheirIconsAndAct) {
  oberflaeche::Heute = [] { return 2020y / June / 1; };
  auto& w = forms::Loaded<frmlabel_queue1>();
  // The pixels are read from the screen further down, so the window has to be visible and must
  // have had time to draw itself.
  w.Show();
  test::pump(200);
  // The areas are listed in their order on the toolbar, which the loop relies on when it compares
  // the left edges.
  struct Area {
    const char* name;
    forms::Image& image;
  } areas[] = {{"ende", w.ende},
               {"Command1", w.Command1},
               {"cmd_refresh", w.cmd_refresh},
               {"cmd_layout_oeffnen", w.cmd_layout_oeffnen},
               {"cmdInfo", w.cmdInfo},
               {"cmd_entwurf", w.cmd_entwurf},
               {"cmd_alle_drucken", w.cmd_alle_drucken},
               {"cmd_suche_oeffnen", w.cmd_suche_oeffnen},
               {"Image_Orvessa", w.Image_Orvessa},
               {"Image1", w.Image1}};
  int left_before = -1;
  for (const Area& a : areas) {
    ASSERT_EQ(a.image.GetContainer(), &w.Picture_Menu) << a.name;
    EXPECT_TRUE(a.image.Visible()) << a.name;
    EXPECT_FALSE(a.image.ToolTipText().empty()) << a.name;
    HWND h = a.image.window();
    ASSERT_NE(h, nullptr) << a.name;
    RECT r{};
    GetClientRect(h, &r);
    RECT on_screen = r;
    // Two points are converted at once, the top left and bottom right corners of the rectangle.
    // Screen coordinates make the areas comparable with each other.
    MapWindowPoints(h, nullptr, reinterpret_cast<POINT*>(&on_screen), 2);
    EXPECT_GT(on_screen.left, left_before) << a.name << ": the areas run from left to right";
    left_before = on_screen.left;
    UpdateWindow(h);
    // DCX_PARENTCLIP uses the visible region of the parent, so what the menu bar drew beneath the
    // transparent area can be read.
    HDC dc = GetDCEx(h, nullptr, DCX_CACHE | DCX_PARENTCLIP);
    int light = 0, white = 0, unreadable = 0;
    for (int y = 0; y < r.bottom; ++y)
      for (int x = 0; x < r.right; ++x) {
        const COLORREF c = GetPixel(dc, x, y);
        // GetPixel returns CLR_INVALID for a point outside the clipping region, for example where
        // the window reaches beyond the screen. Such points are counted apart, so that they do not
        // pass for a missing icon.
        if (c == CLR_INVALID) ++unreadable;
        else if (c == RGB(255, 255, 255)) ++white;
        else if (test::grey_of(c) > 150) ++light;
      }
    ReleaseDC(h, dc);
    ASSERT_EQ(unreadable, 0) << a.name << ": not on the screen";
    EXPECT_GT(light, 20) << a.name << ": no icon under the area";
    // Pure white in quantity would mean that the area paints a background of its own over the
    // picture. Less than a quarter is allowed: of 40 by 40 pixels, at most 399.
    EXPECT_LT(white, r.right * r.bottom / 4) << a.name << ": the area hides the picture";
  }

  int shown = 0;
  forms::on_modal<formen::einstellungen>([&](formen::einstellungen& e) {
    ++shown;
    e.Unload();
  });
  forms::fire(w.Command1, forms::Click{});
  EXPECT_EQ(shown, 1) << "the settings window";
  // This click closes the window, so it has to come last.
  forms::fire(w.ende, forms::Click{});
  EXPECT_FALSE(w.Loaded());
  EXPECT_EQ(ended, 1) << "the program ended";
}

// The toolbar's outside programs: addresses and files go to the shell's open verb as one
// argument, programs start with a quoted command line.
TEST_F(MainWindow, BrowserFernwartungSpendeUndHandbuch) {
  oberflaeche::Heute = [] { return 2020y / June / 1; };
  std::vector<std::string> opened;
  auto saved_open = oberflaeche::Oeffnen;
  oberflaeche::Oeffnen = [&](const std::string& ziel) {
    opened.push_back(ziel);
    return true;
  };
  // Puts the real function back even when a failed ASSERT leaves the test early. It is declared
  // after the list, so it is destroyed first and the recorder never outlives the list it writes
  // to.
  struct Zurueck {
    std::function<bool(const std::string&)> f;
    ~Zurueck() { oberflaeche::Oeffnen = f; }
  } zurueck{saved_open};
  auto& w = forms::Loaded<frmlabel_queue1>();
  // The actions below depend on the edition, so the test makes sure of it before relying on them.
  ASSERT_EQ(programm_bezeichnungen::Edition, "ORVESSA");

  // The browser on the served system: only a program path and a plain server make a command.
  const std::string firefox = "C:\\Programme\\Mozilla Firefox\\firefox.exe";
  // An empty befehl means that nothing may start. That holds for a missing browser or server, a
  // server text with blanks and "&", a batch file, and a path whose own quotes would end the
  // quoted part of the command line early.
  struct Fall {
    std::string browser, server, befehl;
  } faelle[] = {
      {firefox, "server1:8080", "\"" + firefox + "\" \"http://server1:8080\""},
      {firefox, "192.168.0.5", "\"" + firefox + "\" \"http://192.168.0.5\""},
      {"", "server1", ""},
      {firefox, "", ""},
      {firefox, "server1 & calc", ""},
      {"C:\\tools\\start.bat", "server1", ""},
      {"C:\\a\" \"b.exe", "server1", ""},
  };
  for (const auto& f : faelle) {
    ini("txt_mozilla", f.browser);
    ini("txt_server", f.server);
    started.clear();
    forms::fire(w.Image_Orvessa, forms::Click{});
    if (f.befehl.empty()) {
      EXPECT_TRUE(started.empty()) << f.browser << " / " << f.server;
    } else {
      ASSERT_EQ(started.size(), 1u) << f.server;
      EXPECT_EQ(started[0].first, f.befehl);
      EXPECT_EQ(started[0].second, 1);
    }
  }
  started.clear();

  // Remote maintenance: offline only a message.
  helfer::Verbindung_abfragen = [] { return helfer::Verbindung{false, 0}; };
  script.expect_msgbox("Bitte eine Internetverbindung herstellen!", forms::vbOK);
  forms::fire(w.Image1, forms::Click{});
  ASSERT_TRUE(script.done());
  EXPECT_EQ(script.seen().back().title, "Online Verbindung");
  EXPECT_EQ(script.seen().back().buttons, forms::vbExclamation);
  EXPECT_TRUE(opened.empty());

  // Online without the program (or with it under another letter case): the download page.
  helfer::Verbindung_abfragen = [] { return helfer::Verbindung{true, 0}; };
  const std::string text_ende = "fernwartung.exe direkt nach " + dir.path() +
                                " speichern, kann diese bei späterer erneuter Auswahl dieses Punktes automatisch "
                                "wieder gestartet werden.";
  // Windows finds files regardless of letter case, so a plain check for existence would accept the
  // second name. The download page must still open, which shows that the name is compared exactly.
  for (const char* vorhanden : {"", "Fernwartung.exe"}) {
    if (*vorhanden) test::write_file(dir.path() + "\\" + vorhanden, "MZ");
    script.expect_msgbox("Es wird nun die Datei fernwartung.exe vom Update-Server heruntergeladen", forms::vbOK);
    forms::fire(w.Image1, forms::Click{});
    ASSERT_TRUE(script.done()) << vorhanden;
    const auto& box = script.seen().back();
    EXPECT_EQ(box.title, "Fernwartung starten");
    EXPECT_EQ(box.buttons, forms::vbInformation);
    EXPECT_NE(box.text.find("geholfen werden kann.\r\rWenn Sie"), std::string::npos);
    // The end of the message contains the program folder, so the comparison also shows that the
    // user is told the right place to save to.
    EXPECT_EQ(box.text.substr(box.text.size() - text_ende.size()), text_ende);
    ASSERT_FALSE(opened.empty());
    EXPECT_EQ(opened.back(), "https://download.orvessa.example/fernwartung.exe");
  }
  EXPECT_EQ(opened.size(), 2u);
  EXPECT_TRUE(started.empty());
  // Writing to an existing file keeps the letter case of its name. It has to be deleted so that
  // the next one really gets the lower-case name.
  DeleteFileA((dir.path() + "\\Fernwartung.exe").c_str());

  // The saved program without a valid signature is not started.
  test::write_file(dir.path() + "\\fernwartung.exe", "MZ nicht signiert");
  script.expect_msgbox("ist nicht gültig signiert und wird nicht gestartet", forms::vbOK);
  forms::fire(w.Image1, forms::Click{});
  EXPECT_TRUE(script.done());
  EXPECT_TRUE(started.empty());
  EXPECT_EQ(opened.size(), 2u);

  // F1 opens the manual, the donation button its page, each through the shell.
  int f1 = VK_F1;
  forms::fire(w, forms::KeyDown{f1, forms::vbShiftMask});
  EXPECT_EQ(opened.size(), 2u) << "F1 with a modifier does nothing";
  forms::fire(w, forms::KeyDown{f1, 0});
  ASSERT_EQ(opened.size(), 3u);
  EXPECT_EQ(opened.back(), dir.path() + "\\installation tablavis orvessa unter windows.pdf");
  forms::fire(w.Image_Spende, forms::Click{});
  ASSERT_EQ(opened.size(), 4u);
  EXPECT_EQ(opened.back(), programm_bezeichnungen::Spendenseite);

  // The information centre and the data card are the program's windows.
  int info = 0, karte = 0;
  // The two windows are replaced by counters, so the test shows that each button reaches its own
  // window without opening it.
  w.Info_zeigen = [&] { ++info; };
  w.Datenkarte_zeigen = [&] { ++karte; };
  forms::fire(w.cmdInfo, forms::Click{});
  forms::fire(w.varo_connect_laden, forms::Click{});
  EXPECT_EQ(info, 1);
  EXPECT_EQ(karte, 1);
  // The hooks refer to local counters, while the window object lives on after this test.
  w.Info_zeigen = nullptr;
  w.Datenkarte_zeigen = nullptr;

  // The debug panel's button shows the select list of the last query.
  w.SQL_Spaltenliste = " * ";
  EXPECT_EQ(w.cmd_debug_sqls.Caption(), "SQL_Abfrage");
  script.expect_msgbox(" * ", forms::vbOK);
  forms::fire(w.cmd_debug_sqls, forms::Click{});
  ASSERT_TRUE(script.done());
  EXPECT_EQ(script.seen().back().text, " * ");

  // Another edition: neither the manual, the browser nor remote maintenance.
  programm_bezeichnungen::Edition = "ZEV";
  forms::fire(w, forms::KeyDown{f1, 0});
  forms::fire(w.Image_Orvessa, forms::Click{});
  forms::fire(w.Image1, forms::Click{});
  EXPECT_EQ(opened.size(), 4u);
  EXPECT_TRUE(started.empty());
}

TEST_F(MainWindow, BreiteAmRechtenRandZiehenUndMenueleiste) {
  oberflaeche::Heute = [] { return 2020y / June / 1; };
  auto& w = forms::Loaded<frmlabel_queue1>();
  w.Show();
  test::pump(100);
  // A narrow preview first: the window's own limit of 5300 (it jumps to 5400) applies.
  ASSERT_TRUE(w.picSource.Width(3000));
  const double mindestens = 5400;
  // X is given in twips from the left edge of the window. The height of the mouse plays no part
  // here and stays at 500.
  auto bewegen = [&](int Button, double X) { forms::fire(w, forms::MouseMove{Button, 0, X, 500}); };

  w.Mausrad_Ziel = "grid";
  // Far from the edge a move only sets the normal pointer and directs the wheel to the preview.
  bewegen(0, 1000);
  EXPECT_EQ(w.Mausrad_Ziel, "vorschau");
  EXPECT_EQ(w.MousePointer(), forms::vbDefault);
  EXPECT_FALSE(w.Breite_ziehen);

  // Pressed within 80 twips of the right edge: the drag follows the mouse.
  const double W = w.Width();
  bewegen(0, W - 40);
  EXPECT_EQ(w.MousePointer(), forms::vbSizeWE);
  EXPECT_FALSE(w.Breite_ziehen) << "without the button only the pointer";
  bewegen(forms::vbLeftButton, W - 40);
  EXPECT_TRUE(w.Breite_ziehen);
  // During a drag the right edge goes to the mouse position, so X itself becomes the new width.
  bewegen(forms::vbLeftButton, W + 900);
  EXPECT_NEAR(w.Width(), W + 900, 15);
  EXPECT_TRUE(w.Breite_ziehen);
  // Too narrow: the width snaps back and the drag ends.
  bewegen(forms::vbLeftButton, 3000);
  EXPECT_NEAR(w.Width(), mindestens, 15);
  EXPECT_FALSE(w.Breite_ziehen);
  // The button is still down, but 4000 is more than 80 twips away from the edge at 5400, so no new
  // drag begins and the width stays.
  bewegen(forms::vbLeftButton, 4000);
  EXPECT_NEAR(w.Width(), mindestens, 15) << "no drag any more";

  // A release anywhere ends a drag.
  w.Width(W);
  bewegen(forms::vbLeftButton, W - 40);
  ASSERT_TRUE(w.Breite_ziehen);
  forms::fire(w, forms::MouseUp{forms::vbLeftButton, 0, W - 40, 500});
  EXPECT_FALSE(w.Breite_ziehen);

  // Made narrower from outside, the window widens at the next move over it.
  w.Width(5000);
  bewegen(0, 100);
  EXPECT_NEAR(w.Width(), mindestens, 15);
  // A wide preview: never narrower than the preview and 200 twips.
  ASSERT_TRUE(w.picSource.Width(8000));
  // Here the preview decides: 8000 + 200 = 8200, which is more than the window's present 5400.
  bewegen(0, 100);
  EXPECT_NEAR(w.Width(), 8200, 15);
  w.Width(W);

  // The menu bar: the arrow pointer, and double clicks toggle maximized and normal.
  w.MousePointer(forms::vbSizeWE);
  forms::fire(w.Picture_Menu, forms::MouseMove{});
  EXPECT_EQ(w.MousePointer(), forms::vbArrow);
  forms::fire(w.Picture_Menu, forms::DblClick{});
  EXPECT_EQ(w.WindowState(), 2);
  EXPECT_TRUE(IsZoomed(w.hWnd()));
  // The toggle goes by the state of the window and not by the picture clicked: one picture
  // maximizes, the other brings the normal size back.
  forms::fire(w.Picture_Menu_verlaengerung, forms::DblClick{});
  EXPECT_EQ(w.WindowState(), 0);
  EXPECT_FALSE(IsZoomed(w.hWnd()));

  // Over the preview the wheel scrolls the preview.
  w.Mausrad_Ziel = "grid";
  forms::fire(w.picSource, forms::MouseMove{});
  EXPECT_EQ(w.Mausrad_Ziel, "vorschau");
}

}  // namespace
