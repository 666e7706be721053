// The update starter as a real process in a program folder of the test's own: a stand-in label
// program runs there and is ended, replaced (its old file kept as .old) and started again; the
// archiver is used only when it is there; a file that cannot be replaced marks the run.
#include <gtest/gtest.h>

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

// One program file without a valid signature, here a library beside the signed program, and
// nothing of the update is installed; the untrusted files go and the label program starts again.
TEST_F(Starter, AnUnsignedProgramFileRefusesTheWholeUpdate) {
  test::write_file(upd + "\\varo.exe", new_program);
  test::write_file(upd + "\\bib.dll", "keine Signatur");
  test::write_file(upd + "\\notiz.txt", "neu");
  start_starter("varo");
  ASSERT_TRUE(st::press(starter.id, "Update starten", 120000));
  const std::string meldung = next_box();
  EXPECT_EQ(meldung.rfind("Folgende Programmdateien im Update Ordner sind nicht gültig signiert: bib.dll", 0), 0u)
      << meldung;
  EXPECT_NE(meldung.find("Die Aktualisierung der Anwendung wurde daher nicht durchgeführt."), std::string::npos);
  st::answer(last, IDOK);
  ASSERT_TRUE(st::ended(starter, 120000));
  EXPECT_TRUE(test::read_file(p + "\\varo.exe") == old_program) << "the installed program stays";
  EXPECT_FALSE(st::exists(p + "\\bib.dll"));
  EXPECT_FALSE(st::exists(p + "\\notiz.txt"));
  EXPECT_FALSE(st::exists(upd + "\\varo.exe"));
  EXPECT_FALSE(st::exists(upd + "\\bib.dll"));
  for (int i = 0; i < 1200 && started().empty(); ++i) Sleep(100);
  EXPECT_EQ(started(), "\"" + p + "\\varo.exe\"\n") << "the label program runs on, not updated";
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
