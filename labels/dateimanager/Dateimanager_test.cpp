/*
 * Drives the real manager window against a temporary program folder and checks what it leaves
 * behind. The fixture creates small layout files, scripts the answers to message boxes and records
 * what would be opened outside. A test passes its steps to zeigen, which runs them while the form
 * is shown modally and makes sure it is closed afterwards; handed-over paths, files and settings
 * are examined after that. The helper functions for names are tested on their own, without a
 * window.
 */
#include "dateimanager/Dateimanager.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <functional>
#include <vector>

#include "forms/app.h"
#include "forms/globals.h"
#include "foundation/config.h"
#include "foundation/oberflaeche.h"
#include "tests/temp_folder.h"

namespace {

using dateimanager::Speicherziel;

// The rows without a target cover an empty name, a bare extension, folder parts with either slash,
// a drive, a device name and a wildcard.
TEST(FileManagerNames, SaveTargetsAndCompanions) {
  struct Fall {
    const char* name;
    std::optional<std::string> ziel;
  } faelle[] = {
      {"Neu", "C:\\L\\Neu.lay"},
      {"Neu.lay", "C:\\L\\Neu.lay"},
      {"my.layout", "C:\\L\\my.layout.lay"},
      {"Neu.LAY", "C:\\L\\Neu.LAY.lay"},
      {"", std::nullopt},
      {".lay", std::nullopt},
      {"..\\Neu", std::nullopt},
      {"sub\\Neu", std::nullopt},
      {"C:\\Windows\\Neu", std::nullopt},
      {"a/b", std::nullopt},
      {"CON", std::nullopt},
      {"Neu*", std::nullopt},
  };
  // The folder has no final backslash here, so each accepted row also shows that one is inserted.
  // The name is printed to identify a failing row.
  for (const auto& f : faelle) EXPECT_EQ(Speicherziel("C:\\L", f.name), f.ziel) << f.name;
  EXPECT_EQ(Speicherziel("C:\\", "Neu"), "C:\\Neu.lay");
  EXPECT_EQ(dateimanager::Begleit_PDF("C:\\L\\Muster.lay"), "C:\\L\\Muster.pdf");
  EXPECT_EQ(dateimanager::Suchmuster(""), "*.lay");
  EXPECT_EQ(dateimanager::Suchmuster("Mu"), "*Mu*.lay");
}

class FileManager : public ::testing::Test {
 protected:
  void SetUp() override {
    // Redirected before the form is used, so that its default folder is the temporary "layouts"
    // and its settings land in the temporary config.ini.
    forms::App_Path_umlenken(dir.path());
    forms::set_responder(&script);
    // A prompt that no test has announced counts as a failure, so unwanted messages cannot pass
    // unnoticed.
    script.on_unexpected = [](const std::string& p) { ADD_FAILURE() << "unexpected prompt: " << p; };
    saved_oeffnen = oberflaeche::Oeffnen;
    // Replaces the opener by a recorder that reports success, so no viewer or Explorer window
    // starts during the tests.
    oberflaeche::Oeffnen = [this](const std::string& ziel) {
      geoeffnet.push_back(ziel);
      return true;
    };
    CreateDirectoryA(layouts.c_str(), nullptr);
    test::write_file(layouts + "\\Muster.lay",
                     "[Einstellungen]\r\nLayout_Name=Muster\r\n[Designer]\r\nMuster_Info=Erste Zeile\r\n"
                     "Muster_Info3=Dritte\r\nMuster_Felder= 1\r\n");
    test::write_file(layouts + "\\Muster.pdf", "%PDF-1.4\n");
    // Two files carry the same Layout_Name, which lets the tests show that deletion goes by file
    // name and not by layout name.
    test::write_file(layouts + "\\Zweit.lay", "[Einstellungen]\r\nLayout_Name=Zweit\r\n");
    test::write_file(layouts + "\\Zweit_2.lay", "[Einstellungen]\r\nLayout_Name=Zweit\r\n");
    test::write_file(layouts + "\\Zweit.pdf", "%PDF-1.4\n");
    // This one has no Layout_Name: its info lines cannot be saved, and it has no companion PDF
    // either.
    test::write_file(layouts + "\\Ohne.lay", "[Designer]\r\nX_Info=x\r\n");
    // The extension begins with "lay" but is longer, so this file must not appear in the list.
    test::write_file(layouts + "\\kein.layout", "");
    auto& m = forms::Instance<Dateimanager>();
    m.Designer = {&DATEI_SPEICHERN, &layout_nr};
  }
  void TearDown() override {
    forms::on_modal<Dateimanager>(nullptr);
    // The form instance is fetched anew by each test, while the pointers lead into this fixture.
    // They are reset so that none outlives it.
    forms::Instance<Dateimanager>().Designer = {};
    forms::set_responder(nullptr);
    oberflaeche::Oeffnen = saved_oeffnen;
    forms::App_Path_umlenken("");
    // Checks the other direction: every announced prompt has really appeared.
    EXPECT_TRUE(script.done());
  }
  // Shows the manager modally in a mode; `tun` drives it and must end it (it is unloaded after).
  void zeigen(const std::string& modus, std::function<void(Dateimanager&)> tun) {
    auto& m = forms::Instance<Dateimanager>();
    forms::on_modal<Dateimanager>([tun](Dateimanager& f) {
      tun(f);
      // A scenario that has not closed the form itself is ended here, or the modal call would not
      // come back.
      if (f.Loaded()) f.Unload();
    });
    // Set before Show because Form_Load reads the mode word to choose the caption and buttons.
    m.mainfenster_dateimanager = modus;
    m.Show(forms::vbModal);
    EXPECT_FALSE(m.Loaded());
    // Checked after every scenario: no layout file may remain the target of the settings store.
    EXPECT_EQ(config::INI_Zieldatei, "");
  }
  static std::vector<std::string> Liste(Dateimanager& m) {
    std::vector<std::string> v;
    for (int i = 0; i < m.Listbox_externe_texte.ListCount(); ++i) v.push_back(*m.Listbox_externe_texte.List(i));
    return v;
  }
  static void waehlen(Dateimanager& m, const std::string& datei) {
    for (int i = 0; i < m.Listbox_externe_texte.ListCount(); ++i)
      if (*m.Listbox_externe_texte.List(i) == datei) {
        // Setting the index raises the list's Click event, so the manager reads the file just as
        // it would after a mouse click.
        m.Listbox_externe_texte.ListIndex(i);
        return;
      }
    ADD_FAILURE() << "not listed: " << datei;
  }
  static std::string lesen(const std::string& datei, const std::string& abschnitt, const std::string& key) {
    // The store is directed to this file for as long as the local object lives, which is the
    // length of the call.
    config::Umleitung u(datei);
    return config::INI_lesen(abschnitt, key);
  }

  test::TempFolder dir;
  // Built from dir, which therefore has to be declared first: members are initialised in the order
  // of their declaration.
  const std::string layouts = dir.path() + "\\layouts";
  forms::ScriptedResponder script;
  std::function<bool(const std::string&)> saved_oeffnen;
  std::vector<std::string> geoeffnet;
  // A leftover value rather than an empty one, so that a test can tell a cleared result from an
  // untouched one.
  std::string DATEI_SPEICHERN = "von früher";
  std::string layout_nr;
};

TEST_F(FileManager, ListsSelectsPreviewsAndLoads) {
  zeigen("laden", [&](Dateimanager& m) {
    EXPECT_EQ(m.Label_Dateimanager_fenster.Caption(), "Druckvorlage laden");
    EXPECT_TRUE(m.cmdOK.Visible());
    EXPECT_TRUE(m.cmd_neue_layouts_im_internet.Visible());
    EXPECT_FALSE(m.cmd_SPEICHERN_exit.Visible());
    EXPECT_EQ(Liste(m), (std::vector<std::string>{"Muster.lay", "Ohne.lay", "Zweit.lay", "Zweit_2.lay"}))
        << "the program's layouts folder, layout files only";

    waehlen(m, "Muster.lay");
    EXPECT_EQ(m.lbl_layout_name.Caption(), "Muster");
    EXPECT_EQ(m.txt_suche1.Text(), "Muster");
    EXPECT_EQ(m.Listbox_externe_texte.Pattern(), "*.lay") << "selecting does not filter";
    EXPECT_EQ(m.Info.Text(), "Erste Zeile");
    // The file has no Muster_Info2; a missing line is shown as an empty box.
    EXPECT_EQ(m.Info2.Text(), "");
    EXPECT_EQ(m.Info3.Text(), "Dritte");
    EXPECT_TRUE(m.Picture_PDF.Visible());
    EXPECT_TRUE(m.cmd_loesche_Datei.Visible());

    // The preview and back; the PDF and the folder open outside.
    forms::fire(m.cmd_pdf_view, forms::Click{});
    EXPECT_TRUE(m.Picture_pdfbrowser.Visible());
    EXPECT_FALSE(m.Picture_textinfos.Visible());
    EXPECT_EQ(m.cmd_pdf_view.Caption(), "PDF Vorschau ausblenden");
    forms::fire(m.cmd_full_screen_pdf, forms::Click{});
    forms::fire(m.Picture3, forms::Click{});
    // The picture beside the button works the same toggle, so this click closes the preview opened
    // above.
    forms::fire(m.Image_pdf, forms::Click{});
    EXPECT_FALSE(m.Picture_pdfbrowser.Visible());
    EXPECT_TRUE(m.Picture_textinfos.Visible());
    EXPECT_EQ(m.cmd_pdf_view.Caption(), "PDF Vorschau anzeigen");

    // A layout without a companion PDF: the info lines, no PDF group.
    forms::fire(m.cmd_pdf_view, forms::Click{});
    // The preview is open at this moment, so the change to a file without a PDF also has to close
    // it.
    waehlen(m, "Ohne.lay");
    EXPECT_FALSE(m.Picture_PDF.Visible());
    EXPECT_FALSE(m.Picture_pdfbrowser.Visible());
    EXPECT_TRUE(m.Picture_textinfos.Visible());
    EXPECT_EQ(m.lbl_layout_name.Caption(), "");

    // Typing filters.
    m.txt_suche1.Text("wei");
    // "wei" becomes "*wei*.lay" and matches in the middle of both names.
    EXPECT_EQ(Liste(m), (std::vector<std::string>{"Zweit.lay", "Zweit_2.lay"}));
    m.txt_suche1.Text("");
    EXPECT_EQ(Liste(m).size(), 4u);

    waehlen(m, "Muster.lay");
    forms::fire(m.cmdOK, forms::Click{});
  });
  EXPECT_EQ(DATEI_SPEICHERN, layouts + "\\Muster.lay");
  // The order follows the clicks: first the PDF, then the folder. The preview toggles have opened
  // nothing outside.
  EXPECT_EQ(geoeffnet, (std::vector<std::string>{layouts + "\\Muster.pdf", layouts}));
  // The folder was stored without a final backslash, exactly as the file list reports it.
  EXPECT_EQ(lesen(dir.path() + "\\config.ini", "Einstellungen", "Dateipfad_frmlabel_queue1_Layout_oeffnen"), layouts);

  // OK without a selection and Cancel hand over nothing; the remembered folder is where it opens.
  DATEI_SPEICHERN = "von früher";
  zeigen("laden", [&](Dateimanager& m) {
    EXPECT_EQ(m.Dir1.Path(), layouts);
    forms::fire(m.cmdOK, forms::Click{});
  });
  EXPECT_EQ(DATEI_SPEICHERN, "");
  DATEI_SPEICHERN = "von früher";
  zeigen("laden", [&](Dateimanager& m) {
    waehlen(m, "Zweit.lay");
    // Although a file is selected, leaving by the close picture has to clear the result.
    forms::fire(m.Picture4, forms::Click{});
  });
  EXPECT_EQ(DATEI_SPEICHERN, "");
  // Any other mode shows only Cancel and writes nothing.
  DATEI_SPEICHERN = "von früher";
  zeigen("anders", [&](Dateimanager& m) {
    EXPECT_EQ(m.Label_Dateimanager_fenster.Caption(), "Dateimanager");
    EXPECT_FALSE(m.cmdOK.Visible());
    EXPECT_FALSE(m.cmd_SPEICHERN_exit.Visible());
    forms::fire(m.cmdCancel, forms::Click{});
  });
  // The earlier value survives, since Cancel clears only for the modes it knows.
  EXPECT_EQ(DATEI_SPEICHERN, "von früher");
}

TEST_F(FileManager, InfoLinesAndDeletion) {
  // The answers are used in this order: one refusal for the layout without a name, then No and Yes
  // for the same file.
  script.expect_msgbox("Infotext kann nur von einem bereits existierenden Layout gespeichert werden.", forms::vbOK)
      .expect_msgbox("Soll die Datei Zweit.lay wirklich gelöscht werden?", forms::vbNo)
      .expect_msgbox("Soll die Datei Zweit.lay wirklich gelöscht werden?", forms::vbYes);
  const std::string ohne_vorher = test::read_file(layouts + "\\Ohne.lay");
  zeigen("frmlabel_queue1_laden", [&](Dateimanager& m) {
    waehlen(m, "Muster.lay");
    EXPECT_FALSE(m.cmd_save_info_text.Visible());
    // Assigning text raises no key event, so the key press is fired separately to bring up the
    // save button.
    m.Info2.Text("Zweite Zeile");
    forms::fire(m.Info2, forms::KeyPress{'Z'});
    EXPECT_TRUE(m.cmd_save_info_text.Visible());
    forms::fire(m.cmd_save_info_text, forms::Click{});
    EXPECT_FALSE(m.cmd_save_info_text.Visible());

    waehlen(m, "Ohne.lay");
    m.Info.Text("nicht speichern");
    forms::fire(m.cmd_save_info_text, forms::Click{});

    waehlen(m, "Zweit.lay");
    forms::fire(m.cmd_loesche_Datei, forms::Click{});
    // After the answer No all four layouts are still listed.
    EXPECT_EQ(Liste(m).size(), 4u);
    forms::fire(m.cmd_loesche_Datei, forms::Click{});
    EXPECT_EQ(Liste(m), (std::vector<std::string>{"Muster.lay", "Ohne.lay", "Zweit_2.lay"}));
    forms::fire(m.cmdCancel, forms::Click{});
  });
  EXPECT_EQ(lesen(layouts + "\\Muster.lay", "Designer", "Muster_Info2"), "Zweite Zeile");
  EXPECT_EQ(lesen(layouts + "\\Muster.lay", "Designer", "Muster_Info"), "Erste Zeile");
  // Compared as a whole, which shows that the refused save changed nothing at all in the file.
  EXPECT_EQ(test::read_file(layouts + "\\Ohne.lay"), ohne_vorher);
  EXPECT_EQ(GetFileAttributesA((layouts + "\\Zweit.lay").c_str()), INVALID_FILE_ATTRIBUTES);
  // The layout with the same inner name and the deleted file's companion PDF both have to remain.
  for (const char* bleibt : {"\\Zweit_2.lay", "\\Zweit.pdf"})
    EXPECT_NE(GetFileAttributesA((layouts + bleibt).c_str()), INVALID_FILE_ATTRIBUTES) << bleibt;
}

TEST_F(FileManager, SaveModeNamesTheTargetInsideItsFolder) {
  // One message for the empty name and one for each of the two names that lead out of the folder.
  script.expect_msgbox("Bitte erst einen Dateinamen wählen", forms::vbOK)
      .expect_msgbox("Bitte erst einen Dateinamen wählen", forms::vbOK)
      .expect_msgbox("Bitte erst einen Dateinamen wählen", forms::vbOK);
  zeigen("speichern", [&](Dateimanager& m) {
    EXPECT_EQ(m.Label_Dateimanager_fenster.Caption(), "Druckvorlage speichern");
    EXPECT_TRUE(m.cmd_SPEICHERN_exit.Visible());
    EXPECT_FALSE(m.cmdOK.Visible());
    // No name, and names that would leave the folder: the manager stays open, nothing is written.
    forms::fire(m.cmd_SPEICHERN_exit, forms::Click{});
    for (const char* boese : {"..\\Boese", "C:\\Boese"}) {
      m.txt_suche1.Text(boese);
      forms::fire(m.cmd_SPEICHERN_exit, forms::Click{});
      EXPECT_TRUE(m.Loaded());
    }
    // Typed with its extension, the name must not end up as "Neu.lay.lay".
    m.txt_suche1.Text("Neu.lay");
    m.Info.Text("Neue Info");
    forms::fire(m.cmd_SPEICHERN_exit, forms::Click{});
  });
  // Seen from the layouts folder, "..\Boese" would have landed here, one level up.
  EXPECT_EQ(GetFileAttributesA((dir.path() + "\\Boese.lay").c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(DATEI_SPEICHERN, layouts + "\\Neu.lay");
  // The designer's number was empty, so the manager has filled in its default, and the info key
  // below starts with it.
  EXPECT_EQ(layout_nr, "Layout");
  EXPECT_EQ(lesen(layouts + "\\Neu.lay", "Designer", "Layout_Info"), "Neue Info");
  config::Umleitung u(layouts + "\\Neu.lay");
  EXPECT_EQ(config::INI_Abschnitt_lesen("Designer").size(), 5u) << "all five info lines, empty ones too";
}

TEST_F(FileManager, ADoubleClickInSaveModeSavesUnderTheClickedName) {
  // A number that is already set has to be kept, although the clicked file carries the layout name
  // "Zweit".
  layout_nr = "Muster";
  zeigen("speichern", [&](Dateimanager& m) {
    // The selection puts "Zweit" into the name box, and the double click then saves under that
    // name without a prompt.
    waehlen(m, "Zweit.lay");
    forms::fire(m.Listbox_externe_texte, forms::DblClick{});
  });
  EXPECT_EQ(DATEI_SPEICHERN, layouts + "\\Zweit.lay");
  EXPECT_EQ(layout_nr, "Muster");
}

TEST_F(FileManager, AMissingDriveLeavesTheFolder) {
  script.expect_msgbox("Kein Datenträger", forms::vbOK);
  zeigen("laden", [&](Dateimanager& m) {
    const std::string vorher = m.Dir1.Path();
    char frei = 0;
    const DWORD belegt = GetLogicalDrives();
    // Bit 0 of the mask stands for drive A, so 'q' is tested with bit 16. The search takes the
    // first letter from q to y that is not in use.
    for (char c = 'q'; c <= 'y' && !frei; ++c)
      if (!(belegt & (1u << (c - 'a')))) frei = c;
    // If all these letters are taken the scenario stops here, and zeigen still unloads the form.
    ASSERT_NE(frei, 0);
    // Choosing the drive raises Change, whose handler tries the folder list, fails and shows the
    // expected message.
    m.Drive1.Drive(std::string(1, frei) + ":");
    EXPECT_EQ(m.Dir1.Path(), vorher);
    forms::fire(m.cmdCancel, forms::Click{});
  });
}

}  // namespace
