// The search box over the main window: its column list, what it remembers, and the search it
// hands to the main window (against the test run's database server).
#include "queue/frmlabel_queue1_suche.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "forms/globals.h"
#include "foundation/config.h"
#include "foundation/oberflaeche.h"
#include "foundation/programm_bezeichnungen.h"
#include "queue/frmlabel_queue1.h"
#include "queue/hauptfenster_probe.h"
#include "tests/temp_folder.h"

namespace {

using namespace std::chrono;

// Puts the search box over a main window filled from the test database and checks the column list,
// the stored settings and the query that results. Each test writes its settings first, because the
// box reads them while loading, then fires events at the controls and looks at both windows. Form
// objects outlive a single test, so the set-up clears the main window's search and sort state.
// Programs are recorded, not started.
class SearchWindow : public hauptfenster_probe::Hauptfenster_Test {
 protected:
  void SetUp() override {
    Hauptfenster_Test::SetUp();
    oberflaeche::Heute = [] { return 2020y / June / 1; };
    forms::set_launcher([this](const std::string& cmd, int style) {
      started.emplace_back(cmd, style);
      return std::optional<unsigned long>(1);
    });
    // Instance hands out the object without loading its window, so the fields can be emptied
    // before a test loads it.
    auto& w = forms::Instance<frmlabel_queue1>();
    w.Suche.reset();
    w.Sortierung.reset();
    w.SQL_STRING_suche.clear();
    w.SQL_STRING_sortierung.clear();
    w.Sortierspalte.clear();
    config::INI_schreiben("Einstellungen", "Check_online_upd", "1");
  }
  // A test that stops at a failed ASSERT leaves the box open. Closing it writes column and text to
  // the settings, so it happens before the base class tears down.
  void TearDown() override {
    auto& s = forms::Instance<frmlabel_queue1_suche>();
    if (s.Loaded()) s.Unload();
    Hauptfenster_Test::TearDown();
  }
  static void ini(const std::string& section, const std::string& key, const std::string& value) {
    config::INI_schreiben(section, key, value);
  }
  // The data source is chosen before the window loads, since the load reads that choice and fills
  // the grid from it.
  static frmlabel_queue1& database_queue() {
    Datenbank_waehlen();
    return forms::Loaded<frmlabel_queue1>();
  }
  // A list place without an entry becomes "?", so it shows up as a difference in the comparison.
  static std::vector<std::string> entries(const forms::ComboBox& c) {
    std::vector<std::string> v;
    for (int i = 0; i < c.ListCount(); ++i) v.push_back(c.List(i).value_or("?"));
    return v;
  }

  std::vector<std::pair<std::string, int>> started;
};

// The steps build on each other: the search for "üll" leaves one row in the grid, closing by the
// picture must keep that row, and the refused column at the end must remove it.
TEST_F(SearchWindow, SearchesTheQueueThroughTheMainWindowAndRemembers) {
  auto& w = database_queue();
  ASSERT_EQ(w.grid.RowCount(), 3);
  ini("Suche", "Combo_suche_in_Spalte", "Name");
  ini("Suche", "txt_Suchstring", "Mei");

  forms::fire(w.cmd_suche_oeffnen, forms::Click{});
  auto& s = forms::Instance<frmlabel_queue1_suche>();
  ASSERT_TRUE(s.Loaded());
  HWND h = s.hWnd();
  EXPECT_TRUE(IsWindowVisible(h));
  EXPECT_TRUE(GetWindowLongA(h, GWL_EXSTYLE) & WS_EX_TOPMOST);
  RECT r;
  GetWindowRect(h, &r);
  // Form sizes are in twips, 15 to a pixel at 96 dpi: 5640 / 15 = 376 pixels wide and 1995 / 15 =
  // 133 high.
  EXPECT_EQ(r.right - r.left, 5640 / 15);
  EXPECT_EQ(r.bottom - r.top, 1995 / 15);
  EXPECT_FALSE(s.cmd_edit_suchspalten.Visible()) << "no presets in use";
  EXPECT_EQ(entries(s.Combo_suche_in_Spalte), entries(w.Combo_suche_in_Spalte));
  EXPECT_EQ(s.Combo_suche_in_Spalte.Text(), "Name");
  EXPECT_EQ(s.txt_suche_in_Spalte.Text(), "Name");
  EXPECT_EQ(s.txt_Suchstring.Text(), "Mei");
  EXPECT_EQ(GetFocus(), s.txt_Suchstring.window());

  // Enter in the text moves on to the list; Enter in the list starts the search.
  s.txt_Suchstring.Text("üll");
  // fire returns the event as the handler left it. A KeyAscii of 0 means Enter was consumed and
  // does not reach the text field as a character.
  auto e = forms::fire(s.txt_Suchstring, forms::KeyPress{13});
  EXPECT_EQ(std::get<forms::KeyPress>(e).KeyAscii, 0);
  EXPECT_EQ(GetFocus(), s.Combo_suche_in_Spalte.window());
  // The handler unloads the box while the event is still running. The reference s stays usable
  // afterwards, because only the window goes and not the object.
  forms::fire(s.Combo_suche_in_Spalte, forms::KeyPress{13});
  EXPECT_FALSE(s.Loaded());
  EXPECT_EQ(w.SQL_STRING_suche, " where Name Like '%üll%'");
  ASSERT_EQ(w.grid.RowCount(), 1);
  EXPECT_EQ(w.grid.CellText(0, static_cast<int>(w.adoPrimaryRS.FieldIndex("Name"))), "Müller");
  EXPECT_EQ(config::INI_lesen("Suche", "Combo_suche_in_Spalte"), "Name");
  EXPECT_EQ(config::INI_lesen("Suche", "txt_Suchstring"), "üll");

  // Ctrl+F opens it again with the stored column and text; the close picture stores them too.
  int ctrl_f = 'F';
  forms::fire(w, forms::KeyDown{ctrl_f, forms::vbCtrlMask});
  ASSERT_TRUE(s.Loaded());
  EXPECT_EQ(s.txt_suche_in_Spalte.Text(), "Name");
  EXPECT_EQ(s.txt_Suchstring.Text(), "üll");
  // Choosing by index must also reach the text field that lies over the list, as that is what the
  // user sees.
  s.Combo_suche_in_Spalte.ListIndex(0);
  EXPECT_EQ(s.txt_suche_in_Spalte.Text(), "id");
  s.txt_Suchstring.Text("abc");
  forms::fire(s.Picture4, forms::Click{});
  EXPECT_FALSE(s.Loaded());
  EXPECT_EQ(config::INI_lesen("Suche", "Combo_suche_in_Spalte"), "id");
  EXPECT_EQ(config::INI_lesen("Suche", "txt_Suchstring"), "abc");
  EXPECT_EQ(w.grid.RowCount(), 1) << "closing does not search";

  // A typed column goes to the main window as typed; there it is no column of the queue, so the
  // query is refused and nothing of the text reaches the server.
  forms::fire(w.cmd_suche_oeffnen, forms::Click{});
  s.txt_suche_in_Spalte.Text("1=1 or Name");
  s.txt_Suchstring.Text("x");
  // The message box is announced before the click, because the click does not return until the box
  // has been answered.
  script.expect_msgbox("konnte nicht ausgeführt werden", forms::vbOK);
  forms::fire(s.Image1, forms::Click{});
  EXPECT_TRUE(script.done());
  EXPECT_EQ(w.Combo_suche_in_Spalte.Text(), "1=1 or Name");
  EXPECT_EQ(w.grid.RowCount(), 0);
  EXPECT_FALSE(s.Loaded());
}

// The stored name must match a column exactly, including letter case: "name" does not find "Name".
// Without a match the first column, id, is chosen.
TEST_F(SearchWindow, QueueColumnChosenFromWhatWasStored) {
  auto& w = database_queue();
  struct Case { const char* stored; const char* chosen; } cases[] = {
      {"Name", "Name"}, {"Nachname", "id"}, {"", "id"}, {"name", "id"},
  };
  for (const auto& c : cases) {
    ini("Suche", "Combo_suche_in_Spalte", c.stored);
    w.cmd_suche_oeffnen_Click();
    auto& s = forms::Instance<frmlabel_queue1_suche>();
    EXPECT_EQ(s.Combo_suche_in_Spalte.Text(), c.chosen) << c.stored;
    EXPECT_EQ(s.txt_suche_in_Spalte.Text(), c.chosen) << c.stored;
    // Closing stores the column shown, so every round has to write its own value again before it
    // opens the box.
    s.Unload();
  }

  // Before any data is loaded the list is empty and nothing is chosen.
  w.Combo_suche_in_Spalte.Clear();
  ini("Suche", "Combo_suche_in_Spalte", "Name");
  w.cmd_suche_oeffnen_Click();
  auto& s = forms::Instance<frmlabel_queue1_suche>();
  EXPECT_EQ(s.Combo_suche_in_Spalte.ListCount(), 0);
  EXPECT_EQ(s.txt_suche_in_Spalte.Text(), "");
}

// With the setting on, the list comes from the file alone. An empty file gives the single entry
// "-", while a missing file gives no entries and leaves the stored column "Name" in the text
// field.
TEST_F(SearchWindow, PresetColumnsFromTheUsersFile) {
  ini("Einstellungen", "Check_suchfenster_spalteBez_nicht_auslesen_und_anzeigen", "1");
  const std::string datei = dir.path() + "\\such_SPALTEN_Voreinstellung.dat";
  struct Case {
    const char* what;
    const char* file;  // nullptr: no file
    std::vector<std::string> want;
    const char* shown;
  } cases[] = {
      {"lines", "Sections.Name\r\n\r\nfacilities.Name\r\n", {"Sections.Name", "facilities.Name"}, "Sections.Name"},
      {"blanks kept, CR alone ends a line", " a b \rc", {" a b ", "c"}, " a b "},
      {"empty file", "", {"-"}, "-"},
      {"no file", nullptr, {}, "Name"},
  };
  auto& s = forms::Instance<frmlabel_queue1_suche>();
  for (const auto& c : cases) {
    // The file of the round before has to go, or the case without a file would read its lines.
    DeleteFileA(datei.c_str());
    if (c.file) test::write_file(datei, c.file);
    ini("Suche", "Combo_suche_in_Spalte", "Name");  // every closing stores the column shown
    s.Load();
    EXPECT_TRUE(s.cmd_edit_suchspalten.Visible()) << c.what;
    EXPECT_EQ(entries(s.Combo_suche_in_Spalte), c.want) << c.what;
    EXPECT_EQ(s.txt_suche_in_Spalte.Text(), c.shown) << c.what;
    s.Unload();
  }

  // "..." explains and opens the file in Notepad, without waiting for it.
  s.Load();
  script.expect_msgbox("Es wird nun Notepad gestartet zum editieren der  Datei " + datei +
                           "\r\rUm die eigene Auswahliste mit vordefinierten Spalten Bezeichnungen zu erstellen",
                       forms::vbOK);
  forms::fire(s.cmd_edit_suchspalten, forms::Click{});
  EXPECT_TRUE(script.done());
  EXPECT_EQ(script.seen().back().buttons, forms::vbOKOnly);
  EXPECT_NE(script.seen().back().text.find("\r\rZum Beispiel:\rSections.Name\rfacilities.Name\rusw.\rusw."),
            std::string::npos);
  ASSERT_EQ(started.size(), 1u);
  // The path is in quotes so that a folder name with spaces stays one argument.
  EXPECT_EQ(started[0].first, "notepad.exe \"" + datei + "\"");
  EXPECT_EQ(started[0].second, 1);
  EXPECT_TRUE(GetWindowLongA(s.hWnd(), GWL_EXSTYLE) & WS_EX_TOPMOST) << "on top again";
}

}  // namespace
