// The file dialogs by purpose: each purpose word shows the dialog of its owner, title, filter,
// start folder and flags (seen through the prompt seam) and puts the answer where its requester
// reads it; one run drives the platform's real dialog.
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <functional>
#include <chrono>
#include <thread>

#include "designer/designer.h"
#include "designer/designer_Datenfeld_Auswahl.h"
#include "forms/app.h"
#include "forms/globals.h"
#include "foundation/Datei_oeffnen_speichern_Dialog.h"
#include "foundation/config.h"
#include "foundation/einstellungen_form.h"
#include "tests/temp_folder.h"

namespace {

namespace dd = dateidialog;

// Shared setup for the dialog tests: the application path points into a temporary folder and every
// prompt goes to a script. Both are set through free functions and outlive a test body, so
// TearDown takes them back.
class Dateidialog : public ::testing::Test {
 protected:
  void SetUp() override {
    forms::App_Path_umlenken(dir.path());
    forms::set_responder(&script);
    script.on_unexpected = [](const std::string& p) { ADD_FAILURE() << "unexpected prompt: " << p; };
    CreateDirectoryA(layouts.c_str(), nullptr);
  }
  // Instance hands out the designer without loading it, so a test that never used the window
  // doesn't load it here. The two fields are reset by hand because that one instance is reached by
  // later tests too.
  void TearDown() override {
    auto& d = forms::Instance<designer>();
    if (d.Loaded()) d.Unload();
    d.DATEI_SPEICHERN.clear();
    d.img_Feldnr = 0;
    forms::set_responder(nullptr);
    forms::App_Path_umlenken("");
    EXPECT_TRUE(script.done());
  }
  // Queues one answer for the next prompt of this kind and title. No path means Cancel; the text
  // is then empty as well, and only the cancelled mark tells it from an empty answer.
  void antworten(forms::Prompt::Kind art, const std::string& titel, std::optional<std::string> pfad) {
    forms::Answer a;
    a.cancelled = !pfad;
    a.text = pfad.value_or("");
    script.expect(art, titel, a);
  }
  // Must stay declared before layouts, whose initialiser already calls dir.path(): members are
  // initialised in the order of their declaration.
  test::TempFolder dir;
  const std::string layouts = dir.path() + "\\layouts";
  forms::ScriptedResponder script;
};

// The filter gets its closing bar only where it is missing. The ending is compared with its case:
// "x.ini" stays, while "x.INI" becomes "x.INI.ini", and a foreign ending such as ".txt" is kept
// and added to.
TEST(DateidialogRegeln, FilterAndEnding) {
  EXPECT_EQ(dd::Filter_abschliessen("*.csv (Importdateien)|*.csv"), "*.csv (Importdateien)|*.csv|");
  EXPECT_EQ(dd::Filter_abschliessen("*.csv (Importdateien)|*.csv|"), "*.csv (Importdateien)|*.csv|");
  struct Fall {
    const char* pfad;
    const char* endung;
    const char* ergebnis;
  } faelle[] = {
      {"C:\\x", ".ini", "C:\\x.ini"},          {"C:\\x.ini", ".ini", "C:\\x.ini"},
      {"C:\\x.INI", ".ini", "C:\\x.INI.ini"},  {"C:\\x.txt", ".ini", "C:\\x.txt.ini"},
      {"C:\\a.lay", ".lay", "C:\\a.lay"},      {"C:\\a", ".lay", "C:\\a.lay"},
  };
  for (const Fall& f : faelle) EXPECT_EQ(dd::Endung_sichern(f.pfad, f.endung), f.ergebnis) << f.pfad;
}

TEST_F(Dateidialog, EachPurposeShowsItsDialogAndFillsItsTarget) {
  auto& d = forms::Loaded<designer>();
  const HWND entwurf = d.hWnd();
  const std::string p = dir.path();
  // Gives the designer a first picture object, which the field number on the next line then names;
  // the "designer" rows read their result from that element.
  d.mnu_insert_new_Bild_Click();
  d.img_Feldnr = 1;

  struct Fall {
    const char* zweck;
    bool speichern;
    const char* titel;
    const char* filter;
    std::string start;
    std::optional<std::string> antwort;
    // Read only after the dialog has been answered. The table is built before any dialog runs, so
    // it has to hold a function and not the value.
    std::function<std::string()> ziel;
    std::string erwartet;
  };
  const std::string bilder = "JPG Dateien (*.jpg)|*.jpg|BMP Dateien (*.bmp)|*.bmp|GIF Dateien (*.gif)|*.gif|";
  // The order of the rows matters, as they work on one designer: the last row expects the "a.jpg"
  // that the first row put there.
  const Fall faelle[] = {
      {"designer", false, "Grafik importieren...", bilder.c_str(), p, p + "\\a.jpg",
       [&] { return d.Img_eigene.at(1)->ToolTipText(); }, p + "\\a.jpg"},
      {"designer_Hintergrundbild_Grafik", false, "Bilddatei öffnen", "*.jpg (Bilddateien)|*.jpg|", p, p + "\\h.jpg",
       [&] { return d.Hintergrundbild_Grafik.ToolTipText(); }, p + "\\h.jpg"},
      {"Designer_config_ini_oeffnen", false, "Layout öffnen", "config.ini (Layout aus config.ini)|config.ini|", p,
       p + "\\alt\\config.ini", [&] { return d.DATEI_SPEICHERN; }, p + "\\alt\\config.ini"},
      // No layout remembered yet: the layouts folder.
      {"Designer_Layout_oeffnen", false, "Layout öffnen", "*.lay (Layout Konfigurationsdatei)|*.lay|", p + "\\layouts",
       layouts + "\\M.lay", [&] { return d.DATEI_SPEICHERN; }, layouts + "\\M.lay"},
      {"Designer_Layout_speichern_unter", true, "Layout Konfiguration speichern", "*.lay (lay Dateien)|*.lay|",
       p + "\\layouts", layouts + "\\Neu", [&] { return d.DATEI_SPEICHERN; }, layouts + "\\Neu.lay"},
      {"Designer", true, "Konfiguration speichern", "*.ini (ini Dateien)|*.ini|", p, p + "\\sich.INI",
       [&] { return d.DATEI_SPEICHERN; }, p + "\\sich.INI.ini"},
      // Cancel empties a DATEI_SPEICHERN target, even one filled before.
      {"Designer", true, "Konfiguration speichern", "*.ini (ini Dateien)|*.ini|", p, std::nullopt,
       [&] { return d.DATEI_SPEICHERN; }, ""},
      {"Designer_config_ini_oeffnen", false, "Layout öffnen", "config.ini (Layout aus config.ini)|config.ini|", p,
       std::nullopt, [&] { return d.DATEI_SPEICHERN; }, ""},
      // Cancel leaves other targets as they were.
      {"designer", false, "Grafik importieren...", bilder.c_str(), p, std::nullopt,
       [&] { return d.Img_eigene.at(1)->ToolTipText(); }, p + "\\a.jpg"},
  };
  for (const Fall& f : faelle) {
    // A leftover value makes both "Designer" rows tell something: the answered one must replace
    // it, the cancelled one must empty it.
    if (f.zweck == std::string("Designer")) d.DATEI_SPEICHERN = "von früher";
    antworten(f.speichern ? forms::Prompt::SaveFile : forms::Prompt::OpenFile, f.titel, f.antwort);
    // The count before the call shows that this very row opened a dialog. Without the ASSERT
    // below, a purpose that shows nothing would be checked against the prompt of the row before.
    const std::size_t vorher = script.seen().size();
    if (f.speichern) dd::Datei_speichern_nach_Zweck(f.zweck);
    else dd::Datei_oeffnen_nach_Zweck(f.zweck);
    ASSERT_EQ(script.seen().size(), vorher + 1) << f.zweck;
    const forms::Prompt& gesehen = script.seen().back();
    EXPECT_EQ(gesehen.owner, entwurf) << f.zweck;
    EXPECT_EQ(gesehen.text, f.titel) << f.zweck;
    EXPECT_EQ(gesehen.filter, f.filter) << f.zweck;
    EXPECT_EQ(gesehen.folder, f.start) << f.zweck;
    EXPECT_EQ(gesehen.classic_flags, f.speichern ? 0x200Eu : 0x100Cu) << f.zweck;
    EXPECT_EQ(f.ziel(), f.erwartet) << f.zweck;
  }
  // The designer's layout purpose remembered its path: the next dialog starts from that file.
  test::write_file(layouts + "\\M.lay", "[Einstellungen]\r\nLayout_Name=M\r\n");
  // Cancel is enough here, since only the start folder handed to the prompt is looked at.
  antworten(forms::Prompt::OpenFile, "Layout öffnen", std::nullopt);
  dd::Datei_oeffnen_nach_Zweck("Designer_Layout_oeffnen");
  EXPECT_EQ(script.seen().back().folder, layouts + "\\M.lay");
  // A remembered folder is no file: the layouts folder again.
  config::INI_schreiben("Einstellungen", "Dateipfad_frmlabel_queue1_Layout_oeffnen", layouts);
  antworten(forms::Prompt::OpenFile, "Layout öffnen", std::nullopt);
  dd::Datei_oeffnen_nach_Zweck("Designer_Layout_oeffnen");
  // The entry just written replaced the path of M.lay. If the designer's purpose read another key,
  // the prompt would still start from that file.
  EXPECT_EQ(script.seen().back().folder, layouts);

  // Words are compared exactly: "Designer" is no open purpose, "designer" no save purpose.
  const std::size_t gezeigt = script.seen().size();
  // No answer is queued for these three calls, so a dialog would also be reported as an unexpected
  // prompt, besides raising the count.
  dd::Datei_oeffnen_nach_Zweck("Designer");
  dd::Datei_speichern_nach_Zweck("designer");
  dd::Datei_oeffnen_nach_Zweck("DESIGNER_config_ini_oeffnen");
  EXPECT_EQ(script.seen().size(), gezeigt);

  // The data-field picker's own purpose: its window owns the dialog, its text box takes the
  // answer, and a cancel leaves the box.
  auto& picker = forms::Loaded<designer_Datenfeld_Auswahl>();
  picker.txt_feld.Text("vorher");
  // The path comes first and the cancel second, so both passes expect the same text: the first
  // replaces "vorher", the second must leave "b.gif" standing.
  for (const std::optional<std::string>& antwort : {std::optional<std::string>(p + "\\b.gif"), std::optional<std::string>()}) {
    antworten(forms::Prompt::OpenFile, "Grafik auswählen...", antwort);
    dd::Datei_oeffnen_nach_Zweck("designer_Datenfeld_Auswahl");
    const forms::Prompt& gesehen = script.seen().back();
    EXPECT_EQ(gesehen.owner, picker.hWnd());
    EXPECT_EQ(gesehen.filter, bilder);
    EXPECT_EQ(gesehen.folder, p);
    EXPECT_EQ(gesehen.classic_flags, 0x100Cu);
    EXPECT_EQ(picker.txt_feld.Text(), p + "\\b.gif");
  }
  // TearDown unloads just the designer, so this window has to be closed here.
  picker.Unload();
}

TEST_F(Dateidialog, SettingsPurposesLeaveTheirBoxOnCancel) {
  // The settings form's purposes: start folders and filters; Cancel changes no box (and loads no form).
  struct Fall {
    const char* zweck;
    const char* titel;
    const char* filter;
    std::string start;
  } faelle[] = {
      {"DatenimportCSV", "Importdatei öffnen", "*.csv (Importdateien)|*.csv|", dir.path()},
      {"DatenimportMDB", "Importdatei öffnen", "*.mdb (Importdateien)|*.mdb|", dir.path()},
      {"einstellungen_XML_Pfad", "XML Importdatei öffnen", "*.xml (XML Importdatei)|*.xml|", dir.path() + "\\"},
      {"frmlabel_queue1_Layout_oeffnen", "Layout öffnen", "*.lay (Layout Konfigurationsdatei)|*.lay|", layouts},
  };
  for (const Fall& f : faelle) {
    antworten(forms::Prompt::OpenFile, f.titel, std::nullopt);
    dd::Datei_oeffnen_nach_Zweck(f.zweck);
    const forms::Prompt& gesehen = script.seen().back();
    EXPECT_EQ(gesehen.text, f.titel);
    EXPECT_EQ(gesehen.filter, f.filter);
    EXPECT_EQ(gesehen.folder, f.start);
  }
  // Asked through Instance, because Loaded as used for the other forms would itself load the form
  // and spoil the check.
  EXPECT_FALSE(forms::Instance<formen::einstellungen>().Loaded());
}

// Plays the user of the platform's dialog from another thread: waits (bounded) for the dialog of
// the title, types the name into its file name box and presses its default button.
class Dialognutzer {
 public:
  Dialognutzer(std::string titel, std::string name) {
    // The strings are moved into the thread's function, as the constructor's parameters are gone
    // long before the dialog appears.
    thread_ = std::thread([this, titel = std::move(titel), name = std::move(name)] {
      // The limit lets the thread end even if no dialog opens; otherwise the join in the
      // destructor would wait for ever.
      const auto ende = std::chrono::steady_clock::now() + std::chrono::seconds(90);
      HWND dialog = nullptr;
      while (!dialog && std::chrono::steady_clock::now() < ende) {
        dialog = FindWindowA("#32770", titel.c_str());
        if (!dialog) std::this_thread::sleep_for(std::chrono::milliseconds(50));
      }
      if (!dialog) return;
      // Set before anything is typed, and atomic because the test's thread reads it while this one
      // may still be running.
      gefunden = true;
      HWND name_box = GetDlgItem(dialog, 1148);
      // The second control id is tried only if the dialog has no control with the first.
      if (!name_box) name_box = GetDlgItem(dialog, 1152);
      SendMessageA(name_box, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(name.c_str()));
      // Posted, not sent: the dialog may open a question while it handles the button, and a sent
      // message would hold this thread until that question is answered, which is this thread's own
      // task.
      PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
      // A question the dialog asks about the new file ("create it?") is answered Yes.
      const auto zu = std::chrono::steady_clock::now() + std::chrono::seconds(30);
      while (IsWindow(dialog) && std::chrono::steady_clock::now() < zu) {
        HWND frage = nullptr;
        // Walks all top-level dialog windows by passing the last hit as the starting point. Only a
        // visible one owned by our dialog is answered, so other programs' dialogs are left alone.
        while ((frage = FindWindowExA(nullptr, frage, "#32770", nullptr)) != nullptr)
          if (frage != dialog && GetWindow(frage, GW_OWNER) == dialog && IsWindowVisible(frage))
            PostMessageA(frage, WM_COMMAND, MAKEWPARAM(IDYES, BN_CLICKED), 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
      }
    });
  }
  // Waits for the thread, so the object can't go while its function still uses gefunden.
  ~Dialognutzer() { thread_.join(); }
  std::atomic<bool> gefunden{false};

 private:
  std::thread thread_;
};

TEST_F(Dateidialog, TheRealSaveDialogAnswersThroughThePurpose) {
  // Takes the script away that SetUp installed, so that the call reaches the platform's dialog.
  forms::set_responder(nullptr);
  auto& d = forms::Loaded<designer>();
  d.DATEI_SPEICHERN.clear();
  {
    // Has to exist before the next call, which returns only when the dialog is closed; from then
    // on nobody in this thread could type.
    Dialognutzer nutzer("Konfiguration speichern", dir.path() + "\\Sicherung");
    dd::Datei_speichern_nach_Zweck("Designer");
    EXPECT_TRUE(nutzer.gefunden);
  }
  // The typed name had no ending, so the expected path also shows that ".ini" is added to an
  // answer of the real dialog.
  EXPECT_EQ(d.DATEI_SPEICHERN, dir.path() + "\\Sicherung.ini");
}

}  // namespace
