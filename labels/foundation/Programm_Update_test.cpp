// The update window against a real HTTP server on 127.0.0.1 (tests/update_server.py, started by
// the test run), reached through the update server setting: the list is read, newer files are
// fetched through WinINet into data\Update and the starter is handed over; equal or older
// versions, a server that is down, unsafe names in the list and broken transfers change nothing.
#include "foundation/Programm_Update.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <thread>

#include <shlobj.h>
#include <shlwapi.h>
#include <wincrypt.h>

#include "forms/globals.h"
#include "foundation/config.h"
#include "foundation/einstellungen_katalog.h"
#include "foundation/helfer.h"
#include "foundation/programm_bezeichnungen.h"
#include "foundation/signatur.h"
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
    saved_pruefung = signatur::Pruefung;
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
    signatur::Pruefung = saved_pruefung;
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
  std::function<bool(const std::string&)> saved_pruefung;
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
  // These libraries stand for signed ones (the signature's own test is below).
  signatur::Pruefung = [](const std::string&) { return true; };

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

// The roots of the tests' two publishers in the machine's root store while it lives, so that both
// publishers' signatures are valid and only the publisher tells them apart. (Wine's check does not
// ask whether a root is trusted; Windows does.)
class Testwurzeln {
 public:
  Testwurzeln() {
    store_ = CertOpenStore(CERT_STORE_PROV_SYSTEM_A, 0, 0, CERT_SYSTEM_STORE_LOCAL_MACHINE, "Root");
    for (const char* herausgeber : {"eigen", "fremd"}) {
      const std::string der =
          test::read_file(test::WindowsPathOf(TESTSIGNATUR_DIR) + "\\" + herausgeber + "\\wurzel.der");
      PCCERT_CONTEXT cert = nullptr;
      if (store_ && !der.empty() &&
          CertAddEncodedCertificateToStore(store_, X509_ASN_ENCODING, reinterpret_cast<const BYTE*>(der.data()),
                                           static_cast<DWORD>(der.size()), CERT_STORE_ADD_REPLACE_EXISTING, &cert))
        certs_.push_back(cert);
    }
  }
  ~Testwurzeln() {
    for (PCCERT_CONTEXT c : certs_) CertDeleteCertificateFromStore(c);  // frees the context too
    if (store_) CertCloseStore(store_, 0);
  }
  bool da() const { return certs_.size() == 2; }

 private:
  HCERTSTORE store_ = nullptr;
  std::vector<PCCERT_CONTEXT> certs_;
};

std::string signiert(const std::string& name) { return test::read_file(test::WindowsPathOf(SIGNIERT_DIR) + "\\" + name); }

// The bytes with one byte changed where `merkmal` stands, in the part the signature covers.
std::string veraendert(std::string bytes, const std::string& merkmal) {
  const auto i = bytes.find(merkmal);
  if (i != std::string::npos) bytes[i] = static_cast<char>(bytes[i] ^ 0x20);
  return i == std::string::npos ? std::string() : bytes;
}

// The update's files that are run or opened, by kind and by how they are signed.
struct Signaturfall {
  const char* was;
  std::string name;  // as the update lists it
  std::string bytes;
  bool vom_Herausgeber;  // signed validly by the running program's publisher
};
std::vector<Signaturfall> Signaturfaelle() {
  // The driver installer that the settings window's "Treiber neu installieren" opens.
  const std::string installer = "mysql-connector-odbc-5.1.6-win32.msi";
  return {
      {"program signed by the program's publisher", "neu.exe", signiert("eigen_programm.exe"), true},
      {"program signed by another publisher", "neu.exe", signiert("fremd_programm.exe"), false},
      {"program unsigned", "neu.exe", signiert("programm.exe"), false},
      {"program changed after signing", "neu.exe", veraendert(signiert("eigen_programm.exe"), "This program"), false},
      {"installer signed by the program's publisher", installer, signiert("eigen_installer.msi"), true},
      {"installer signed by another publisher", installer, signiert("fremd_installer.msi"), false},
      {"installer unsigned", installer, signiert("installer.msi"), false},
      {"installer changed after signing", installer,
       veraendert(signiert("eigen_installer.msi"), "Treiberdateien"), false},
  };
}

// The signature check itself: valid or not, and whether the running program's publisher made it.
TEST(Signatur, ValidSignaturesAndTheRunningProgramsPublisher) {
  Testwurzeln wurzeln;
  ASSERT_TRUE(wurzeln.da());
  ASSERT_FALSE(signatur::Eigenes_Zertifikat().empty()) << "the test program is signed by the tests' publisher";
  test::TempFolder dir;
  for (const auto& c : Signaturfaelle()) {
    ASSERT_GT(c.bytes.size(), 1000u) << c.was;
    const std::string pfad = dir.path() + "\\" + c.name;
    test::write_file(pfad, c.bytes);
    const bool fremd = std::string(c.was).find("another") != std::string::npos;
    EXPECT_EQ(signatur::Gueltig(pfad), c.vom_Herausgeber || fremd) << c.was;
    EXPECT_EQ(signatur::Vom_eigenen_Herausgeber(pfad), c.vom_Herausgeber) << c.was;
    EXPECT_TRUE(signatur::Signaturpflichtig(c.name)) << c.name;
  }
  for (const char* name : {"VARO.EXE", "x.Dll", "setup.MSI", "start.bat", "hilfe.chm", "Handbuch.pdf", "a.ps1"})
    EXPECT_TRUE(signatur::Signaturpflichtig(name)) << name;
  for (const char* name : {"liesmich.txt", "layout.lay", "paket.rar", "bild.jpg", "exe", "config.ini"})
    EXPECT_FALSE(signatur::Signaturpflichtig(name)) << name;
}

// Every file of an update that the programs later run or open must be signed by the running
// program's own publisher, or nothing of the update is installed: a program or an installer signed
// by the publisher passes; signed by another publisher, unsigned or changed after signing, it refuses
// the whole update, the new starter included, with the download failure message, and the window
// names the file.
TEST_F(UpdateClient, UpdateFilesOnlyFromTheProgramsOwnPublisher) {
  Testwurzeln wurzeln;
  ASSERT_TRUE(wurzeln.da());
  const std::string starter = signiert("eigen_programm.exe");
  for (const auto& c : Signaturfaelle()) {
    SCOPED_TRACE(c.was);
    ASSERT_GT(c.bytes.size(), 1000u);
    test::write_file(dir.path() + "\\varo_launch.exe", "alter Starter");
    launched.clear();
    ended = 0;
    serve("upd_start_dat_list.htm", "[GLOBAL]\r\nversion=16\r\n[16]\r\nanzahl=3\r\nfile1=" + c.name +
                                        "\r\nfile2=liesmich.txt\r\nfile3=varo_launch.exe\r\n");
    serve(c.name, c.bytes);
    serve("liesmich.txt", "Neu in 16");
    serve("varo_launch.exe", starter);
    script.expect_msgbox("Sollen die neuen Daten nun herunter geladen werden?", forms::vbYes);
    if (c.vom_Herausgeber) {
      script.expect_msgbox("Eine neue Version des Programm Updater", forms::vbOK)
          .expect_msgbox("Das Programm muss nun erst beendet werden", forms::vbYes);
    } else {
      script.expect_msgbox("Entschuldigung, da gab es einen Fehler beim Download.", forms::vbOK);
    }
    auto& f = check();
    ASSERT_TRUE(script.done());
    if (c.vom_Herausgeber) {
      ASSERT_EQ(launched.size(), 1u);
      EXPECT_EQ(ended, 1);
      EXPECT_TRUE(test::read_file(dir.path() + "\\varo_launch.exe") == starter) << "the new starter, copied";
      EXPECT_TRUE(test::read_file(update_folder() + "\\" + c.name) == c.bytes) << "left for the starter";
      continue;
    }
    const forms::Prompt& p = script.seen().back();
    EXPECT_EQ(p.text,
              "Entschuldigung, da gab es einen Fehler beim Download. Bitte später noch einmal versuchen. Bei "
              "wiederholtem Fehler kann alternativ die aktuellste Komplett Installation manuell heruntergeladen und "
              "installiert werden");
    EXPECT_EQ(p.title, "Programm Aktualiserung fehlgeschlagen");
    EXPECT_EQ(p.buttons, forms::vbCritical);
    EXPECT_EQ(f.Infotext.Text().rfind("Nicht vom Herausgeber des Programms signiert: " + c.name + "\r", 0),
              0u)
        << f.Infotext.Text();
    EXPECT_TRUE(launched.empty());
    EXPECT_EQ(ended, 0);
    EXPECT_EQ(test::read_file(dir.path() + "\\varo_launch.exe"), "alter Starter");
    EXPECT_TRUE(files_in(update_folder()).empty()) << "nothing is left for the starter";
    EXPECT_TRUE(f.Command1.Enabled());
  }
}

// Below the window's height, out of sight: a panel with the headers of the last response and the
// address to fetch with its button, which starts that download; and the hidden hand-over button.
TEST_F(UpdateClient, HiddenPanelFetchesTheAddressOfItsField) {
  auto& f = forms::Loaded<Programm_Update>();
  EXPECT_EQ(f.cmd_start_varo_launch.Caption(), "bereits heruntergeladene neue Dateien erneut entpacken");
  EXPECT_FALSE(f.cmd_start_varo_launch.Visible());

  EXPECT_EQ(f.Picture1.Left(), 0);
  EXPECT_EQ(f.Picture1.Top(), 6000);
  EXPECT_GE(f.Picture1.Top(), f.Height()) << "not seen";
  struct Teil {
    forms::Control& control;
    const char* caption;
    bool sichtbar;
  } teile[] = {
      {f.Label2, "weitere Download Informationen:", true},
      {f.txtMain, nullptr, true},
      {f.txtFile, nullptr, false},
      {f.cmdGetFile, "&Get File", false},
  };
  for (const Teil& t : teile) {
    EXPECT_EQ(t.control.GetContainer(), &f.Picture1);
    EXPECT_EQ(t.control.Visible(), t.sichtbar);
    // Inside the panel.
    EXPECT_GE(t.control.Left(), 0);
    EXPECT_GE(t.control.Top(), 0);
    EXPECT_LE(t.control.Left() + t.control.Width(), f.Picture1.Width());
    EXPECT_LE(t.control.Top() + t.control.Height(), f.Picture1.Height());
  }
  EXPECT_EQ(f.Label2.Caption(), "weitere Download Informationen:");
  EXPECT_EQ(f.cmdGetFile.Caption(), "&Get File");

  // The button fetches what the field names; the headers of the answer show in the panel.
  serve("probe.txt", content_of("probe", 3000));
  f.txtFile.Text("http://127.0.0.1:" + port() + "/" + fall + "/orvessadrucker/update/probe.txt");
  forms::fire(f.cmdGetFile, forms::Click{});
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  while (std::chrono::steady_clock::now() < until && f.txtStatus.Text() != "Download complete") {
    forms::DoEvents();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(f.txtStatus.Text(), "Download complete");
  EXPECT_EQ(f.txtMain.Text().rfind("Header: \r\n", 0), 0u) << f.txtMain.Text();
  EXPECT_NE(f.txtMain.Text().find("Content-Length: 3000"), std::string::npos) << f.txtMain.Text();
  EXPECT_TRUE(launched.empty()) << "no file of an update: nothing handed over";
}

TEST_F(UpdateClient, ProductPageOpensInTheBrowser) {
  Programm_Update::Produktseite_oeffnen();
  ASSERT_EQ(launched.size(), 1u);
  EXPECT_EQ(launched[0], "explorer.exe https://www.orvessa.example/");
  EXPECT_EQ(launch_style, 1);
}

// The names the recycle bin lists.
std::vector<std::string> im_papierkorb() {
  std::vector<std::string> namen;
  IShellFolder* desktop = nullptr;
  if (FAILED(SHGetDesktopFolder(&desktop))) return namen;
  LPITEMIDLIST ort = nullptr;
  IShellFolder* korb = nullptr;
  if (SUCCEEDED(SHGetSpecialFolderLocation(nullptr, CSIDL_BITBUCKET, &ort)) &&
      SUCCEEDED(desktop->BindToObject(ort, nullptr, IID_IShellFolder, reinterpret_cast<void**>(&korb)))) {
    IEnumIDList* liste = nullptr;
    if (korb->EnumObjects(nullptr, SHCONTF_FOLDERS | SHCONTF_NONFOLDERS | SHCONTF_INCLUDEHIDDEN, &liste) == S_OK) {
      LPITEMIDLIST eintrag = nullptr;
      while (liste->Next(1, &eintrag, nullptr) == S_OK) {
        STRRET name;
        char text[MAX_PATH] = {};
        if (SUCCEEDED(korb->GetDisplayNameOf(eintrag, SHGDN_NORMAL, &name)))
          StrRetToBufA(&name, eintrag, text, sizeof text);
        namen.push_back(text);
        CoTaskMemFree(eintrag);
      }
      liste->Release();
    }
    korb->Release();
  }
  if (ort) CoTaskMemFree(ort);
  desktop->Release();
  return namen;
}

TEST_F(UpdateClient, FilesGoToTheRecycleBinAfterTheShellsQuestion) {
  CoInitialize(nullptr);
  // Names of this run only: the bin keeps what earlier runs put there.
  const std::string lauf = std::to_string(GetCurrentProcessId()) + "_" + std::to_string(GetTickCount());
  const std::string name_a = "papierkorb_" + lauf + "_a.dll", name_b = "papierkorb " + lauf + " b.txt";
  const std::string a = dir.path() + "\\" + name_a, b = dir.path() + "\\" + name_b;
  test::write_file(a, "a");
  test::write_file(b, "b");
  // The user answers the shell's question with Yes (the shell's own dialog, in this process).
  std::atomic<bool> fertig{false};
  std::atomic<int> gefragt{0};
  std::thread nutzer([&] {
    const auto ende = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (!fertig && std::chrono::steady_clock::now() < ende) {
      HWND w = nullptr;
      while ((w = FindWindowExA(nullptr, w, "#32770", nullptr)) != nullptr) {
        DWORD prozess = 0;
        GetWindowThreadProcessId(w, &prozess);
        if (prozess == GetCurrentProcessId() && IsWindowVisible(w)) {
          ++gefragt;
          PostMessageA(w, WM_COMMAND, MAKEWPARAM(IDYES, BN_CLICKED), 0);
        }
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  });
  const std::int32_t ergebnis = Programm_Update::Dateien_in_Papierkorb({a, b});
  fertig = true;
  nutzer.join();
  EXPECT_EQ(ergebnis, 0);
  EXPECT_GT(gefragt.load(), 0) << "the shell asked first";
  EXPECT_FALSE(exists(a));
  EXPECT_FALSE(exists(b));
  const auto korb = im_papierkorb();
  std::string alle;
  for (const auto& n : korb) alle += n + "|";
  EXPECT_NE(alle.find(name_a), std::string::npos) << alle;
  EXPECT_NE(alle.find(name_b), std::string::npos) << alle;
  CoUninitialize();
}

}  // namespace
