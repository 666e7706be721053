// The update starter as a real process in a program folder of the test's own: a stand-in label
// program runs there and is ended, replaced (its old file kept as .old) and started again; the
// archiver is used only when it is there; a file that cannot be replaced marks the run.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "launcher/starter_testutil.h"
#include "tests/temp_folder.h"
#include "tests/wine_printer.h"

namespace {

namespace st = starter_test;

class Starter : public ::testing::Test {
 protected:
  void SetUp() override {
    p = dir.path();
    upd = p + "\\data\\Update";
    CreateDirectoryA((p + "\\data").c_str(), nullptr);
    CreateDirectoryA(upd.c_str(), nullptr);
    ASSERT_TRUE(st::copy(st::starter_exe(), p + "\\varo_launch.exe"));
    ASSERT_TRUE(st::copy(st::stand_in_exe(), p + "\\varo.exe"));
    old_program = test::read_file(p + "\\varo.exe");
    // The new program: the same stand-in, signed, as every program file of an update must be.
    new_program = test::read_file(test::WindowsPathOf(SIGNIERT_DIR) + "\\varo_neu.exe");
    ASSERT_GT(new_program.size(), 1000u);
  }
  void TearDown() override {
    st::close(starter);
    st::close(running);
  }
  void start_starter(const std::string& argument) {
    starter = st::start("\"" + p + "\\varo_launch.exe\"" + (argument.empty() ? "" : " " + argument));
    ASSERT_NE(starter.handle, nullptr);
  }
  std::string next_box() {
    auto b = st::box_of(starter.id, 180000);  // a busy machine starts Wine programs slowly
    if (!b) return "(no box)";
    last = *b;
    return b->text;
  }
  std::string started() const { return st::exists(p + "\\started.txt") ? test::read_file(p + "\\started.txt") : ""; }

  test::TempFolder dir;
  std::string p, upd, old_program, new_program;
  st::Process starter, running;
  st::Box last;
};

TEST_F(Starter, EndsTheRunningProgramReplacesItAndStartsItAgain) {
  running = st::start("\"" + p + "\\varo.exe\" wait");
  ASSERT_NE(running.handle, nullptr);
  test::write_file(upd + "\\varo.exe", new_program);
  test::write_file(upd + "\\notiz.txt", "neu");
  test::write_file(p + "\\notiz.txt", "alt");
  test::write_file(upd + "\\varo_launch.exe", "nie kopiert");
  const std::string own_starter = test::read_file(p + "\\varo_launch.exe");

  start_starter("varo");
  // The countdown runs on the button.
  std::string caption;
  for (int i = 0; i < 1200 && caption.empty(); ++i) {
    caption = st::button_caption(starter.id, "Update  ");
    Sleep(100);
  }
  EXPECT_EQ(caption.rfind("Update  ", 0), 0u) << caption;
  EXPECT_EQ(next_box(), "Die Aktualisierung der Anwendung wurde abgeschlossen.");
  EXPECT_TRUE(st::ended(running, 0)) << "the running copy was ended";
  st::answer(last, IDOK);
  ASSERT_TRUE(st::ended(starter, 120000));

  EXPECT_EQ(test::read_file(p + "\\varo.exe"), new_program);
  EXPECT_EQ(test::read_file(p + "\\varo.exe.old"), old_program);
  EXPECT_EQ(test::read_file(p + "\\notiz.txt"), "neu");
  EXPECT_EQ(test::read_file(p + "\\notiz.txt.old"), "alt");
  EXPECT_EQ(test::read_file(p + "\\varo_launch.exe"), own_starter) << "the starter never replaces itself";
  EXPECT_FALSE(st::exists(p + "\\varo_launch.exe.old"));
  EXPECT_FALSE(st::exists(upd + "\\varo.exe")) << "the update folder is emptied";
  EXPECT_FALSE(st::exists(upd + "\\varo_launch.exe"));
  EXPECT_TRUE(st::exists(upd));

  // The new program was started again, without arguments.
  for (int i = 0; i < 1200 && started().find("\n", started().find("\n") + 1) == std::string::npos; ++i) Sleep(100);
  const std::string lines = started();
  const auto second = lines.find('\n') + 1;
  ASSERT_LT(second, lines.size()) << lines;
  EXPECT_EQ(lines.substr(second), "\"" + p + "\\varo.exe\"\n");
}

TEST_F(Starter, WithoutTheMainProgramNothingIsInstalled) {
  test::write_file(upd + "\\notiz.txt", "neu");
  start_starter("varo");
  EXPECT_NE(next_box().find("Soll das Programm Update nun beendet und die Hauptanwendung wieder gestartet werden?"),
            std::string::npos);
  st::answer(last, IDNO);
  EXPECT_FALSE(st::ended(starter, 1000)) << "the window stays";
  ASSERT_TRUE(st::press(starter.id, "Programmende", 120000));
  ASSERT_TRUE(st::ended(starter, 120000));
  EXPECT_FALSE(st::exists(p + "\\notiz.txt"));
  EXPECT_EQ(started(), "");

  // Yes starts the label program again.
  st::close(starter);
  start_starter("varo");
  next_box();
  st::answer(last, IDYES);
  ASSERT_TRUE(st::ended(starter, 120000));
  for (int i = 0; i < 1200 && started().empty(); ++i) Sleep(100);
  EXPECT_EQ(started(), "\"" + p + "\\varo.exe\"\n");
  EXPECT_FALSE(st::exists(p + "\\notiz.txt"));
}

TEST_F(Starter, ArchivesAreUnpackedOnlyByThePresentArchiver) {
  for (bool archiver : {true, false}) {
    SCOPED_TRACE(archiver ? "with rar.exe" : "without rar.exe");
    DeleteFileA((p + "\\x.txt").c_str());
    DeleteFileA((p + "\\rar.exe").c_str());
    DeleteFileA((p + "\\paket.rar").c_str());
    if (archiver) { ASSERT_TRUE(st::copy(st::stand_in_exe(), p + "\\rar.exe")); }
    test::write_file(upd + "\\varo.exe", new_program);
    test::write_file(upd + "\\paket.rar", "x.txt=aus dem Archiv\n");
    st::close(starter);
    start_starter("");
    ASSERT_TRUE(st::press(starter.id, "Update starten", 120000));
    EXPECT_EQ(next_box(), "Die Aktualisierung der Anwendung wurde abgeschlossen.");
    st::answer(last, IDOK);
    ASSERT_TRUE(st::ended(starter, 120000));
    EXPECT_EQ(test::read_file(p + "\\varo.exe"), new_program);
    EXPECT_EQ(st::exists(p + "\\x.txt"), archiver);
    if (archiver) {
      EXPECT_EQ(test::read_file(p + "\\x.txt"), "aus dem Archiv");
      EXPECT_EQ(test::read_file(p + "\\rar_calls.txt"), "\"" + p + "\\rar.exe\" -y e \"" + upd + "\\paket.rar\" \"" +
                                                           upd + "\\\\\"\n");
    }
    EXPECT_EQ(test::read_file(p + "\\paket.rar"), "x.txt=aus dem Archiv\n");
    EXPECT_EQ(started(), "") << "started by hand: no restart";
  }
}

// Every file of the update that the programs later run or open must be signed by the starter's own
// publisher: a program or an installer signed by it is installed; signed by another publisher,
// unsigned or changed after signing, and also an unsigned library or what an archive held, it refuses
// the whole update. The starter then ends as a run with errors does, leaves the installed files as
// they were, removes the untrusted files and starts the label program again. Each case runs in a
// program folder of its own, all starters at once.
TEST(StarterSignatures, OnlyFilesOfTheStartersOwnPublisherAreInstalled) {
  const std::string signiert = test::WindowsPathOf(SIGNIERT_DIR), installer = test::WindowsPathOf(INSTALLER_DIR);
  const std::string eigenes_programm = test::read_file(signiert + "\\varo_neu.exe");
  auto veraendert = [](std::string bytes, const std::string& merkmal) {
    const auto i = bytes.find(merkmal);
    if (i == std::string::npos) return std::string();
    bytes[i] = static_cast<char>(bytes[i] ^ 0x20);
    return bytes;
  };
  const std::string msi = "mysql-connector-odbc-5.1.6-win32.msi";
  struct Fall {
    const char* was;
    std::string name, bytes;
    bool installiert;
    bool archiv = false;  // the file comes inside paket.rar, unpacked by the archiver
  } faelle[] = {
      {"program of the publisher", "neu.exe", eigenes_programm, true},
      {"program of another publisher", "neu.exe", test::read_file(signiert + "\\varo_fremd.exe"), false},
      {"program unsigned", "neu.exe", test::read_file(st::stand_in_exe()), false},
      {"program changed after signing", "neu.exe", veraendert(eigenes_programm, "This program"), false},
      {"installer of the publisher", msi, test::read_file(installer + "\\eigen_installer.msi"), true},
      {"installer of another publisher", msi, test::read_file(installer + "\\fremd_installer.msi"), false},
      {"installer unsigned", msi, test::read_file(installer + "\\installer.msi"), false},
      {"installer changed after signing", msi,
       veraendert(test::read_file(installer + "\\eigen_installer.msi"), "Treiberdateien"), false},
      {"library unsigned", "bib.dll", "keine Signatur", false},
      {"library unsigned, from an archive", "bib.dll", "keine Signatur", false, true},
  };
  struct Lauf {
    test::TempFolder dir;
    std::string p, upd, alter_varo;
    st::Process starter;
    ~Lauf() { st::close(starter); }
  };
  std::vector<std::unique_ptr<Lauf>> laeufe;
  for (const Fall& f : faelle) {
    ASSERT_GT(f.bytes.size(), f.name == "bib.dll" ? 0u : 1000u) << f.was;
    auto l = std::make_unique<Lauf>();
    l->p = l->dir.path();
    l->upd = l->p + "\\data\\Update";
    CreateDirectoryA((l->p + "\\data").c_str(), nullptr);
    CreateDirectoryA(l->upd.c_str(), nullptr);
    ASSERT_TRUE(st::copy(st::starter_exe(), l->p + "\\varo_launch.exe"));
    ASSERT_TRUE(st::copy(st::stand_in_exe(), l->p + "\\varo.exe"));
    l->alter_varo = test::read_file(l->p + "\\varo.exe");
    test::write_file(l->upd + "\\varo.exe", eigenes_programm);
    test::write_file(l->upd + "\\notiz.txt", "neu");
    if (f.archiv) {
      ASSERT_TRUE(st::copy(st::stand_in_exe(), l->p + "\\rar.exe"));
      test::write_file(l->upd + "\\paket.rar", f.name + "=" + f.bytes + "\n");
    } else {
      test::write_file(l->upd + "\\" + f.name, f.bytes);
    }
    l->starter = st::start("\"" + l->p + "\\varo_launch.exe\" varo");
    ASSERT_NE(l->starter.handle, nullptr);
    laeufe.push_back(std::move(l));
  }
  for (std::size_t i = 0; i < laeufe.size(); ++i) {
    const Fall& f = faelle[i];
    Lauf& l = *laeufe[i];
    SCOPED_TRACE(f.was);
    // The countdown installs by itself; a busy machine starts Wine programs slowly.
    const auto box = st::box_of(l.starter.id, 300000);
    ASSERT_TRUE(box);
    EXPECT_EQ(box->text, f.installiert ? "Die Aktualisierung der Anwendung wurde abgeschlossen."
                                       : "Die Aktualisierung der Anwendung wurde mit Fehlern abgeschlossen.");
    st::answer(*box, IDOK);
    ASSERT_TRUE(st::ended(l.starter, 120000));
    const std::string installiert = l.p + "\\" + f.name;
    if (f.installiert) {
      EXPECT_TRUE(test::read_file(l.p + "\\varo.exe") == eigenes_programm);
      EXPECT_TRUE(test::read_file(installiert) == f.bytes);
      EXPECT_EQ(test::read_file(l.p + "\\notiz.txt"), "neu");
    } else {
      EXPECT_TRUE(test::read_file(l.p + "\\varo.exe") == l.alter_varo) << "the installed program stays";
      EXPECT_FALSE(st::exists(installiert));
      EXPECT_FALSE(st::exists(l.p + "\\notiz.txt")) << "nothing of the update";
      EXPECT_FALSE(st::exists(l.upd + "\\" + f.name)) << "the untrusted files go";
      EXPECT_FALSE(st::exists(l.upd + "\\varo.exe"));
    }
    const std::string gestartet = l.p + "\\started.txt";
    for (int k = 0; k < 1200 && test::read_file(gestartet).find("\"" + l.p + "\\varo.exe\"\n") == std::string::npos; ++k)
      Sleep(100);
    EXPECT_NE(test::read_file(gestartet).find("\"" + l.p + "\\varo.exe\"\n"), std::string::npos)
        << "the label program starts again";
  }
}

TEST_F(Starter, AFileThatCannotBeReplacedKeepsTheUpdate) {
  test::write_file(upd + "\\varo.exe", new_program);
  test::write_file(upd + "\\daten.txt", "neu");
  test::write_file(p + "\\daten.txt", "alt");
  // Held open without leave to delete: the old file cannot go.
  HANDLE held = CreateFileA((p + "\\daten.txt").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0,
                            nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  start_starter("varo");
  ASSERT_TRUE(st::press(starter.id, "Update starten", 120000));
  EXPECT_NE(next_box().find("konnte nicht durch eine neuere Version ersetzt werden."), std::string::npos);
  st::answer(last, IDRETRY);
  EXPECT_NE(next_box().find("konnte nicht durch eine neuere Version ersetzt werden."), std::string::npos);
  st::answer(last, IDCANCEL);
  EXPECT_EQ(next_box(), "Die Aktualisierung der Anwendung wurde mit Fehlern abgeschlossen.");
  st::answer(last, IDOK);
  ASSERT_TRUE(st::ended(starter, 120000));
  CloseHandle(held);
  EXPECT_EQ(test::read_file(p + "\\daten.txt"), "alt");
  EXPECT_EQ(test::read_file(p + "\\varo.exe"), new_program);
  EXPECT_TRUE(st::exists(upd + "\\daten.txt")) << "kept for another run";
  EXPECT_TRUE(st::exists(upd + "\\varo.exe"));
  for (int i = 0; i < 1200 && started().empty(); ++i) Sleep(100);
  EXPECT_EQ(started(), "\"" + p + "\\varo.exe\"\n") << "started again all the same";
}

}  // namespace
