// The main window's start-up and shutdown as far as the foundation takes part in them.
#include "queue/frmlabel_queue1.h"

#include <gtest/gtest.h>

#include "forms/globals.h"
#include "foundation/config.h"
#include "foundation/debug1.h"
#include "foundation/oberflaeche.h"
#include "foundation/programm_bezeichnungen.h"
#include "tests/temp_folder.h"

namespace {

using namespace std::chrono;

class MainWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    forms::App_Path_umlenken(dir.path());
    saved_heute = oberflaeche::Heute;
    forms::set_responder(&script);
    script.on_unexpected = [](const std::string& p) { ADD_FAILURE() << "unexpected prompt: " << p; };
    forms::set_launcher([this](const std::string& cmd, int style) {
      started.emplace_back(cmd, style);
      return std::optional<unsigned long>(1);
    });
  }
  void TearDown() override {
    auto& w = forms::Instance<frmlabel_queue1>();
    if (w.Loaded()) w.Unload();
    if (forms::Instance<debug1>().Loaded()) forms::Instance<debug1>().Unload();
    forms::set_responder(nullptr);
    forms::set_launcher(nullptr);
    oberflaeche::Heute = saved_heute;
    forms::App_Path_umlenken("");
    programm_bezeichnungen::Zuruecksetzen();
  }
  void ini(const std::string& key, const std::string& value) { config::INI_schreiben("Einstellungen", key, value); }

  test::TempFolder dir;
  forms::ScriptedResponder script;
  std::vector<std::pair<std::string, int>> started;
  std::function<year_month_day()> saved_heute;
};

TEST_F(MainWindow, StartUpSetsTheEditionAndHooksTheWheel) {
  oberflaeche::Heute = [] { return 2016y / December / 31; };
  auto& w = forms::Loaded<frmlabel_queue1>();
  EXPECT_EQ(w.Caption(), "Orvessa Ruduvuvaduvuru  1.27 [] ");
  EXPECT_FALSE(w.Image_Spende.Visible());
  EXPECT_FALSE(w.Image_feiern[0].Visible()) << "no holiday on 31.12.2016";
  EXPECT_EQ(w.Image_feiern.Count(), 1);

  w.VScroll_grid.Max(100);
  w.VScroll_grid.LargeChange(10);
  w.VScroll_grid.Value(50);
  w.Mausrad_Ziel = "grid";
  SendMessageA(w.hWnd(), WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-WHEEL_DELTA)), 0);
  EXPECT_EQ(w.VScroll_grid.Value(), 60) << "towards the user scrolls down";
  SendMessageA(w.hWnd(), WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA), 0);
  SendMessageA(w.hWnd(), WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA), 0);
  EXPECT_EQ(w.VScroll_grid.Value(), 40);
  w.VScroll_grid.Value(5);
  SendMessageA(w.hWnd(), WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA), 0);
  EXPECT_EQ(w.VScroll_grid.Value(), 0) << "clamped to Min";
}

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
    EXPECT_GE(b.Left(), 0);
    EXPECT_LE(b.Left(), 20000);
    EXPECT_GE(b.Top(), 2280);
    EXPECT_LE(b.Top(), 17280);
    EXPECT_EQ(b.Width(), w.Image_feiern[0].Width());
  }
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
  EXPECT_NEAR(d.Top() + d.Height(), forms::Screen().Height(), 15);
  EXPECT_NEAR(d.Width(), forms::Screen().Width(), 15);
}

TEST_F(MainWindow, BackupAtExitAsksAndStartsXcopy) {
  oberflaeche::Heute = [] { return 2020y / June / 1; };
  ini("Check_dasi", "1");
  ini("txt_dasi_ziel_verz", dir.path() + "\\Meine Sicherung");

  forms::Loaded<frmlabel_queue1>();
  script.expect_msgbox("Datensicherung der Orvessa Tablavis Einstellungen jetzt nach", forms::vbNo);
  forms::Instance<frmlabel_queue1>().Unload();
  EXPECT_TRUE(started.empty()) << "No copies nothing";

  forms::Loaded<frmlabel_queue1>();
  script.expect_msgbox("jetzt nach " + dir.path() + "\\Meine Sicherung starten?", forms::vbYes);
  forms::Instance<frmlabel_queue1>().Unload();
  ASSERT_EQ(started.size(), 1u);
  EXPECT_EQ(started[0].first, "xcopy /E /Y \"" + dir.path() + "\" \"" + dir.path() + "\\Meine Sicherung\"");
  EXPECT_EQ(started[0].second, 6);
  EXPECT_NE(GetFileAttributesA((dir.path() + "\\Meine Sicherung").c_str()), INVALID_FILE_ATTRIBUTES);

  ini("txt_dasi_ziel_verz", "");
  forms::Loaded<frmlabel_queue1>();
  script.expect_msgbox("Datensicherung", forms::vbYes);
  script.expect_msgbox("Erst Zielverzeichnis in den Einstellungen wählen!", forms::vbOK);
  forms::Instance<frmlabel_queue1>().Unload();
  EXPECT_EQ(started.size(), 1u);
  EXPECT_TRUE(script.done());
}

}  // namespace
