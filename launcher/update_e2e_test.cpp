// End to end: the update window finds a newer version on the test's HTTP server, fetches its
// files, starts the real update starter of the program folder, which ends the running program,
// installs the files and starts the new program.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "forms/globals.h"
#include "foundation/Programm_Update.h"
#include "foundation/einstellungen_katalog.h"
#include "foundation/programm_bezeichnungen.h"
#include "launcher/starter_testutil.h"
#include "tests/temp_folder.h"
#include "tests/wine_printer.h"

namespace {

namespace st = starter_test;
namespace pb = programm_bezeichnungen;

TEST(UpdateEndToEnd, NewerVersionIsInstalledAndTheProgramRestarted) {
  std::string port;
  std::ifstream(test::WindowsPathOf(VARO_UPDATE_SERVER_DIR) + "\\port") >> port;
  ASSERT_FALSE(port.empty()) << "the update server of the test run is not running";
  const std::string served = test::WindowsPathOf(VARO_UPDATE_SERVER_DIR) + "\\www\\e2e\\orvessadrucker\\update";
  for (std::size_t i = 3; i <= served.size(); ++i)
    if (i == served.size() || served[i] == '\\') CreateDirectoryA(served.substr(0, i).c_str(), nullptr);

  test::TempFolder dir;
  const std::string p = dir.path();
  ASSERT_TRUE(st::copy(st::starter_exe(), p + "\\varo_launch.exe"));
  ASSERT_TRUE(st::copy(st::stand_in_exe(), p + "\\varo.exe"));
  const std::string old_program = test::read_file(p + "\\varo.exe");
  // The new program is signed: an update installs program files only with a valid signature.
  const std::string new_program = test::read_file(test::WindowsPathOf(SIGNIERT_DIR) + "\\varo_neu.exe");
  ASSERT_GT(new_program.size(), 1000u);
  test::write_file(served + "\\upd_start_dat_list.htm",
                   "[GLOBAL]\r\nversion=16\r\n[16]\r\nanzahl=2\r\nfile1=varo.exe\r\nfile2=liesmich.txt\r\n");
  test::write_file(served + "\\varo.exe", new_program);
  test::write_file(served + "\\liesmich.txt", "Neu in 16");

  // The label program runs from the program folder while the update comes in.
  st::Process running = st::start("\"" + p + "\\varo.exe\" wait");
  ASSERT_NE(running.handle, nullptr);
  // Whatever fails, no program of the folder outlives the test.
  struct Cleanup {
    st::Process& running;
    std::string starter;
    ~Cleanup() {
      st::close(running);
      if (auto id = st::process_of(starter, 0)) {
        st::Process s{OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, *id), *id};
        st::close(s);
      }
    }
  } cleanup{running, p + "\\varo_launch.exe"};

  forms::App_Path_umlenken(p);
  einstellungen::Einstellung_schreiben(einstellungen::Updateserver_1, "http://127.0.0.1:" + port + "/e2e");
  pb::Editionsdaten_fuer("ORVESSA");
  forms::ScriptedResponder script;
  script.on_unexpected = [](const std::string& t) { ADD_FAILURE() << "unexpected prompt: " << t; };
  script.expect_msgbox("Sollen die neuen Daten nun herunter geladen werden?", forms::vbYes)
      .expect_msgbox("Das Programm muss nun erst beendet werden", forms::vbYes);
  forms::set_responder(&script);
  int ended = 0;
  Programm_Update::Programm_beenden = [&] { ++ended; };

  auto& f = forms::Loaded<Programm_Update>();
  f.Programmdatei = "varo";
  f.Command1_Click();
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(300);
  while (std::chrono::steady_clock::now() < until && ended == 0) {
    forms::DoEvents();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_EQ(ended, 1) << "handed over";
  EXPECT_TRUE(script.done());
  f.Unload();
  forms::set_responder(nullptr);
  forms::App_Path_umlenken("");

  // The starter counts down, installs and reports.
  auto starter_id = st::process_of(p + "\\varo_launch.exe", 60000);
  ASSERT_TRUE(starter_id);
  // A busy machine starts Wine programs slowly.
  auto box = st::box_of(*starter_id, 180000);
  ASSERT_TRUE(box);
  EXPECT_EQ(box->text, "Die Aktualisierung der Anwendung wurde abgeschlossen.");
  EXPECT_TRUE(st::ended(running, 0)) << "the running program was ended";
  st::answer(*box, IDOK);
  HANDLE starter = OpenProcess(SYNCHRONIZE, FALSE, *starter_id);
  if (starter) {
    EXPECT_EQ(WaitForSingleObject(starter, 120000), WAIT_OBJECT_0);
    CloseHandle(starter);
  }

  EXPECT_EQ(test::read_file(p + "\\varo.exe"), new_program);
  EXPECT_EQ(test::read_file(p + "\\varo.exe.old"), old_program);
  EXPECT_EQ(test::read_file(p + "\\liesmich.txt"), "Neu in 16");
  EXPECT_FALSE(st::exists(p + "\\data\\Update\\varo.exe"));
  std::string started;
  for (int i = 0; i < 1200; ++i, Sleep(100)) {
    started = test::read_file(p + "\\started.txt");
    if (started.find("\"" + p + "\\varo.exe\"\n") != std::string::npos) break;
  }
  EXPECT_NE(started.find("\"" + p + "\\varo.exe\"\n"), std::string::npos) << started;
  pb::Zuruecksetzen();
}

}  // namespace
