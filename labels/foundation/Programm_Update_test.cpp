// The update window against a real HTTP server on 127.0.0.1 (tests/update_server.py, started by
// the test run), reached through the update server setting: the list is read, newer files are
// fetched through WinINet into data\Update and the starter is handed over; equal or older
// versions, a server that is down, unsafe names in the list and broken transfers change nothing.
#include "foundation/Programm_Update.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "forms/globals.h"
#include "foundation/config.h"
#include "foundation/einstellungen_katalog.h"
#include "foundation/helfer.h"
#include "foundation/programm_bezeichnungen.h"
#include "tests/temp_folder.h"
#include "tests/wine_printer.h"

namespace {

namespace pb = programm_bezeichnungen;

std::string server_state() { return test::WindowsPathOf(VARO_UPDATE_SERVER_DIR); }

std::string port() {
  std::ifstream in(server_state() + "\\port");
  std::string p;
  in >> p;
  return p;
}

bool exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

std::vector<std::string> files_in(const std::string& folder) {
  std::vector<std::string> names;
  WIN32_FIND_DATAA fd;
  HANDLE h = FindFirstFileA((folder + "\\*").c_str(), &fd);
  if (h == INVALID_HANDLE_VALUE) return names;
  do {
    if (!(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) names.push_back(fd.cFileName);
  } while (FindNextFileA(h, &fd));
  FindClose(h);
  std::sort(names.begin(), names.end());
  return names;
}

// Bytes that differ from file to file and fill more than one chunk.
std::string content_of(const std::string& name, std::size_t size) {
  std::string s;
  for (std::size_t i = 0; s.size() < size; ++i) s += name + ":" + std::to_string(i) + "\n";
  s.resize(size);
  return s;
}

class UpdateClient : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(port().empty()) << "the update server of the test run is not running";
    forms::App_Path_umlenken(dir.path());
    // Each test serves its own folder of the server.
    fall = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    served = server_state() + "\\www\\" + fall + "\\orvessadrucker\\update";
    SHCreate(served);
    set_server("http://127.0.0.1:" + port() + "/" + fall);
    script.on_unexpected = [](const std::string& p) { ADD_FAILURE() << "unexpected prompt: " << p; };
    forms::set_responder(&script);
    forms::set_launcher([this](const std::string& line, int style) -> std::optional<unsigned long> {
      launched.push_back(line);
      launch_style = style;
      return 4711;
    });
    Programm_Update::Programm_beenden = [this] { ++ended; };
  }
  void TearDown() override {
    auto& f = forms::Instance<Programm_Update>();
    f.Inet.Cancel();
    if (f.Loaded()) f.Unload();
    EXPECT_TRUE(script.done()) << "an expected prompt did not come";
    forms::set_responder(nullptr);
    forms::set_launcher(nullptr);
    forms::App_Path_umlenken("");
    pb::Zuruecksetzen();
  }
  static void SHCreate(const std::string& folder) {
    for (std::size_t i = 3; i <= folder.size(); ++i)
      if (i == folder.size() || folder[i] == '\\') CreateDirectoryA(folder.substr(0, i).c_str(), nullptr);
  }
  void set_server(const std::string& address) {
    einstellungen::Einstellung_schreiben(einstellungen::Updateserver_1, address);
    pb::Editionsdaten_fuer("ORVESSA");  // installed update number 15
  }
  void serve(const std::string& name, const std::string& bytes) { test::write_file(served + "\\" + name, bytes); }
  // Runs the check and lets the transfers go on until the hand-over or a failure message.
  Programm_Update& check(Programm_Update* form = nullptr) {
    auto& f = form ? *form : forms::Loaded<Programm_Update>();
    f.Programmdatei = "varo";
    f.Command1_Click();
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(180);
    while (std::chrono::steady_clock::now() < until && (f.Inet.StillExecuting() || !script.done())) {
      forms::DoEvents();
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    forms::DoEvents();
    return f;
  }
  std::string update_folder() const { return dir.path() + "\\data\\Update"; }

  test::TempFolder dir;
  std::string fall, served;
  forms::ScriptedResponder script;
  std::vector<std::string> launched;
  int launch_style = -1;
  int ended = 0;
};

TEST_F(UpdateClient, NewerVersionIsFetchedAndHandedOver) {
  serve("upd_start_dat_list.htm",
        "[GLOBAL]\r\nversion=17\r\n[16]\r\nanzahl=3\r\nfile1=a.dll\r\nfile2=B.DLL\r\nfile3=\r\n"
        "[17]\r\nanzahl = 4\r\nfile1=b.dll\r\nfile2=c.txt\r\n");
  const std::string a = content_of("a", 5000), b = content_of("B", 700), c = content_of("c", 1);
  serve("a.dll", a);
  serve("B.DLL", b);
  serve("c.txt", c);
  // A file of an update the program already has is not fetched.
  serve("alt.dll", "alt");
  test::write_file(dir.path() + "\\varo.exe", "installiert");

  script.expect_msgbox("Verfügbare Dateien zum aktualisieren: 3", forms::vbYes)
      .expect_msgbox("Das Programm muss nun erst beendet werden", forms::vbYes);
  auto& f = check();
  ASSERT_TRUE(script.done());
  EXPECT_EQ(script.seen()[0].title, "Download bestätigen");
  EXPECT_NE(script.seen()[0].text.find("Verfügbare Programmversion: 17\rInstallierte Programmversion: 15\r"),
            std::string::npos);
  EXPECT_EQ(script.seen()[1].title, "Update varo");
  ASSERT_EQ(f.Tabelle_dateien.ListCount(), 3);
  EXPECT_EQ(*f.Tabelle_dateien.List(0), "a.dll");
  EXPECT_EQ(*f.Tabelle_dateien.List(1), "B.DLL");
  EXPECT_EQ(*f.Tabelle_dateien.List(2), "c.txt");

  EXPECT_EQ(test::read_file(update_folder() + "\\a.dll"), a);
  EXPECT_EQ(test::read_file(update_folder() + "\\B.DLL"), b);
  EXPECT_EQ(test::read_file(update_folder() + "\\c.txt"), c);
  EXPECT_TRUE(exists(update_folder() + "\\upd_start_dat_list.htm"));
  EXPECT_TRUE(f.Visible());

  ASSERT_EQ(launched.size(), 1u);
  EXPECT_EQ(launched[0], "\"" + dir.path() + "\\varo_launch.exe\" varo");
  EXPECT_EQ(launch_style, 1);
  EXPECT_EQ(ended, 1);
  EXPECT_EQ(test::read_file(dir.path() + "\\varo.exe"), "installiert") << "the starter installs, not the client";
}

TEST_F(UpdateClient, SameOrOlderVersionOrNoServerChangesNothing) {
  struct Case { const char* list; const char* info; } cases[] = {
      {"[GLOBAL]\r\nversion=15\r\n[15]\r\nanzahl=1\r\nfile1=a.dll\r\n", "Programmversion: 15. (Update auf Server: 15)\r"},
      {"[GLOBAL]\r\nversion=14\r\n", ""},
      {"kein Update hier", ""},
  };
  test::write_file(dir.path() + "\\varo.exe", "installiert");
  for (const auto& c : cases) {
    serve("upd_start_dat_list.htm", c.list);
    serve("a.dll", "neu");
    auto& f = check();
    EXPECT_EQ(f.Infotext.Text(), c.info) << c.list;
    EXPECT_EQ(f.lbl_update_info.Caption(), " Sie haben bereits die aktuellste Version.") << c.list;
    EXPECT_EQ(files_in(update_folder()), std::vector<std::string>{"upd_start_dat_list.htm"}) << c.list;
    EXPECT_EQ(test::read_file(update_folder() + "\\upd_start_dat_list.htm"), c.list) << "saved unchanged";
    EXPECT_TRUE(f.Command1.Enabled());
  }

  // Nothing listens on the update server: the same answer, an empty list, nothing else. (The
  // window takes the server address when it loads.)
  forms::Instance<Programm_Update>().Unload();
  set_server("http://127.0.0.1:1/" + fall);
  auto& f = check();
  EXPECT_EQ(f.lbl_update_info.Caption(), " Sie haben bereits die aktuellste Version.");
  EXPECT_EQ(test::read_file(update_folder() + "\\upd_start_dat_list.htm"), "");
  EXPECT_EQ(files_in(dir.path()), std::vector<std::string>({"config.ini", "varo.exe"}));
  EXPECT_TRUE(launched.empty());
  EXPECT_EQ(ended, 0);
}

TEST_F(UpdateClient, NamesOutsideTheFolderRefuseTheWholeUpdate) {
  const char* bad[] = {"..\\evil.exe", "../evil.exe", "C:\\evil.exe", "sub\\x.dll", "x.dll:strom", "CON",
                       "nul.txt", "COM1.dll", "lpt9", "a.dll.", "a?.dll", ".."};
  for (const char* name : bad) EXPECT_FALSE(helfer::Dateiname_zulaessig(name)) << name;
  const char* good[] = {"varo.exe", "B.DLL", "console.dll", "COM10.dll", "upd_start_dat_list.htm"};
  for (const char* name : good) EXPECT_TRUE(helfer::Dateiname_zulaessig(name)) << name;

  serve("upd_start_dat_list.htm", "[GLOBAL]\r\nversion=16\r\n[16]\r\nanzahl=2\r\nfile1=a.dll\r\nfile2=..\\evil.exe\r\n");
  serve("a.dll", "neu");
  script.expect_msgbox("Es wird nichts heruntergeladen", forms::vbOK);
  auto& f = check();
  EXPECT_EQ(f.Tabelle_dateien.ListCount(), 0);
  EXPECT_FALSE(exists(dir.path() + "\\data\\evil.exe"));
  EXPECT_FALSE(exists(dir.path() + "\\evil.exe"));
  EXPECT_EQ(files_in(update_folder()), std::vector<std::string>{"upd_start_dat_list.htm"});
  EXPECT_TRUE(launched.empty());
  EXPECT_EQ(ended, 0);
}

TEST_F(UpdateClient, BrokenOrMissingDownloadStopsWithoutHandOver) {
  serve("upd_start_dat_list.htm",
        "[GLOBAL]\r\nversion=16\r\n[16]\r\nanzahl=2\r\nfile1=a.dll\r\nfile2=varo.exe\r\n");
  serve("a.dll", content_of("a", 3000));
  serve("varo.exe", content_of("v", 20000));
  serve("varo.exe.abbrechen", "");  // the server sends half of it
  test::write_file(dir.path() + "\\varo.exe", "installiert");
  script.expect_msgbox("Verfügbare Dateien zum aktualisieren: 2", forms::vbYes)
      .expect_msgbox("Fehler beim Download", forms::vbOK);
  auto& f = check();
  EXPECT_EQ(f.txtStatus.Text(), "Error");
  EXPECT_FALSE(exists(update_folder() + "\\varo.exe")) << "a cut transfer is not written";
  EXPECT_TRUE(launched.empty());
  EXPECT_EQ(ended, 0);
  EXPECT_EQ(test::read_file(dir.path() + "\\varo.exe"), "installiert");

  // A file the server does not have (404) is no file either.
  DeleteFileA((served + "\\varo.exe").c_str());
  script.expect_msgbox("Verfügbare Dateien zum aktualisieren: 2", forms::vbYes)
      .expect_msgbox("Fehler beim Download", forms::vbOK);
  check(&f);
  EXPECT_FALSE(exists(update_folder() + "\\varo.exe"));
  EXPECT_TRUE(launched.empty());
}

TEST_F(UpdateClient, NoFilesOrNoAnswerYes) {
  serve("upd_start_dat_list.htm", "[GLOBAL]\r\nversion=16\r\n[16]\r\nanzahl=0\r\n");
  script.expect_msgbox("Verfügbare Dateien zum aktualisieren: 0", forms::vbYes)
      .expect_msgbox("Fehler beim Download", forms::vbOK);
  auto& f = check();
  EXPECT_EQ(script.seen().back().title, "Programm Aktualiserung fehlgeschlagen");

  serve("upd_start_dat_list.htm", "[GLOBAL]\r\nversion=16\r\n[16]\r\nanzahl=1\r\nfile1=a.dll\r\n");
  serve("a.dll", "neu");
  script.expect_msgbox("Sollen die neuen Daten nun herunter geladen werden?", forms::vbNo);
  check(&f);
  EXPECT_FALSE(exists(update_folder() + "\\a.dll"));
  EXPECT_TRUE(f.Command1.Enabled());
  EXPECT_TRUE(launched.empty());
}

}  // namespace
