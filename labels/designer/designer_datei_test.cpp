// The designer's file commands driven as the user drives them: the menu items and buttons fired,
// the layout file manager answered through its modal hook, every message box scripted; the files
// checked by reading their keys back.
#include "designer/designer.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cmath>
#include <functional>
#include <map>

#include "designer/designer_datei.h"
#include "designer/designer_layout_groesse.h"
#include "forms/app.h"
#include "forms/globals.h"
#include "foundation/config.h"
#include "dateimanager/Dateimanager.h"
#include "layoutfile/layout_format.h"
#include "print/ersatzlayout.h"
#include "queue/hauptfenster_probe.h"
#include "tests/temp_folder.h"

namespace {

namespace ld = layoutdatei;
using ld::Art;

class DesignerDatei : public ::testing::Test {
 protected:
  void SetUp() override {
    forms::App_Path_umlenken(dir.path());
    forms::set_responder(&script);
    script.on_unexpected = [](const std::string& p) { ADD_FAILURE() << "unexpected prompt: " << p; };
    CreateDirectoryA(layouts.c_str(), nullptr);
    // A layout of five data fields and its info line, as an earlier save left it.
    ld::Layoutdatei f(muster, "Muster");
    f.Name_schreiben("Muster");
    f.schreiben(ld::ebene::Felder, ld::Zahl_schreiben(5));
    f.schreiben(ld::ebene::Info(1), "Erste Info");
    for (int i = 1; i <= 5; ++i)
      for (std::string_view e : ld::Eigenschaften(Art::txtFields)) f.schreiben(Art::txtFields, e, i, "F" + std::to_string(i));
  }
  void TearDown() override {
    forms::on_modal<Dateimanager>(nullptr);
    auto& d = forms::Instance<designer>();
    if (d.Loaded()) d.Unload();
    d.layout_nr.clear();
    d.layout_Dateipfad.clear();
    d.max_anzahl_medikationen_auf_etikett = 0;
    forms::set_responder(nullptr);
    forms::App_Path_umlenken("");
    EXPECT_TRUE(script.done());
    EXPECT_EQ(config::INI_Zieldatei, "") << "every command gives the settings back to config.ini";
  }
  static std::string lesen(const std::string& datei, const std::string& abschnitt, const std::string& key) {
    config::Umleitung u(datei);
    return config::INI_lesen(abschnitt, key);
  }
  static std::vector<std::pair<std::string, std::string>> Designerschluessel(const std::string& datei) {
    config::Umleitung u(datei);
    return config::INI_Abschnitt_lesen("Designer");
  }
  // The file manager's next showing: select `datei` (none: cancel) and press OK or Save.
  void Manager(const std::string& datei, const std::string& name = {}) {
    forms::on_modal<Dateimanager>([datei, name](Dateimanager& m) {
      for (int i = 0; i < m.Listbox_externe_texte.ListCount(); ++i)
        if (*m.Listbox_externe_texte.List(i) == datei) m.Listbox_externe_texte.ListIndex(i);
      if (!name.empty()) m.txt_suche1.Text(name);
      if (datei.empty() && name.empty()) forms::fire(m.cmdCancel, forms::Click{});
      else if (m.mainfenster_dateimanager == "speichern") forms::fire(m.cmd_SPEICHERN_exit, forms::Click{});
      else forms::fire(m.cmdOK, forms::Click{});
    });
  }

  test::TempFolder dir;
  const std::string layouts = dir.path() + "\\layouts";
  const std::string muster = layouts + "\\Muster.lay";
  forms::ScriptedResponder script;
};

TEST_F(DesignerDatei, OpenThroughTheManagerAndReloadFromTheMainWindowsEntry) {
  // The main window's designer command offers its layout; the designer loads it only on demand.
  designer_zeigen(muster);
  auto& d = forms::Instance<designer>();
  ASSERT_TRUE(d.Loaded());
  EXPECT_TRUE(d.Visible());
  EXPECT_EQ(d.mnu_akt_layout_laden.Caption(), muster);
  EXPECT_EQ(d.layout_nr, "");
  d.List_zu_loeschen.AddItem("txtFields :3");
  forms::fire(d.mnu_akt_layout_laden, forms::Click{});
  EXPECT_EQ(d.layout_nr, "Muster");
  EXPECT_EQ(d.layout_Dateipfad, muster);
  EXPECT_EQ(d.Caption(), "Entwurf Layout: Muster : " + muster);
  EXPECT_EQ(d.Label_layout.Caption(), "Bearbeite Muster");
  EXPECT_EQ(d.List_zu_loeschen.ListCount(), 0) << "opening forgets deletions of the layout before";
  EXPECT_TRUE(d.picSource.Visible());

  // Another layout through the file manager; a cancelled choice changes nothing.
  ld::Layoutdatei(layouts + "\\Zweit.lay", "Zweit").Name_schreiben("Zweit");
  Manager("");
  forms::fire(d.menu_externes_layouit_laden, forms::Click{});
  EXPECT_EQ(d.layout_nr, "Muster");
  Manager("Zweit.lay");
  forms::fire(d.menu_externes_layouit_laden, forms::Click{});
  EXPECT_EQ(d.layout_nr, "Zweit");
  EXPECT_EQ(d.Caption(), "Entwurf Layout: Zweit : " + layouts + "\\Zweit.lay");
}

TEST_F(DesignerDatei, SaveNeedsANameAndAWritableFile) {
  auto& d = forms::Loaded<designer>();
  const std::string vorher = test::read_file(muster);

  // No name: the warning, nothing written.
  d.layout_Dateipfad = muster;
  script.expect_msgbox("Layout Bezeichnung fehlt. Bitte ein neues Layout über [speichern unter...] sichern.", forms::vbOK);
  forms::fire(d.Layout_speichern, forms::Click{});
  EXPECT_EQ(test::read_file(muster), vorher);

  // A missing folder and a write-protected file: said so, and the disk is as it was.
  d.layout_nr = "Muster";
  d.layout_Dateipfad = dir.path() + "\\fehlt\\Muster.lay";
  script.expect_msgbox("Datei konnte nicht gespeichert werden.\r" + d.layout_Dateipfad, forms::vbOK);
  forms::fire(d.cmd_SPEICHERN, forms::Click{});
  EXPECT_EQ(GetFileAttributesA((dir.path() + "\\fehlt").c_str()), INVALID_FILE_ATTRIBUTES);

  ASSERT_TRUE(SetFileAttributesA(muster.c_str(), FILE_ATTRIBUTE_READONLY));
  d.layout_Dateipfad = muster;
  d.List_zu_loeschen.AddItem("txtFields :5");
  script.expect_msgbox("Datei konnte nicht gespeichert werden.\r" + muster, forms::vbOK);
  forms::fire(d.cmd_SPEICHERN, forms::Click{});
  EXPECT_EQ(test::read_file(muster), vorher);
  // Save as onto it: refused as well, and the designer stays on its file.
  d.layout_Dateipfad = layouts + "\\Anders.lay";
  Manager("Muster.lay");
  script.expect_msgbox("Datei konnte nicht gespeichert werden.\r" + muster, forms::vbOK);
  forms::fire(d.Layout_speichern_unter, forms::Click{});
  EXPECT_EQ(test::read_file(muster), vorher);
  EXPECT_EQ(d.layout_Dateipfad, layouts + "\\Anders.lay");
  SetFileAttributesA(muster.c_str(), FILE_ATTRIBUTE_NORMAL);

  // Writable again: the deleted object's keys leave the file.
  d.layout_Dateipfad = muster;
  forms::fire(d.cmd_SPEICHERN, forms::Click{});
  EXPECT_EQ(d.List_zu_loeschen.ListCount(), 0);
  for (const auto& [key, wert] : Designerschluessel(muster)) EXPECT_EQ(key.find(" 5"), std::string::npos) << key;
  EXPECT_EQ(lesen(muster, "Designer", "Muster_txtFields_TOP 4"), "F4");
  EXPECT_EQ(lesen(muster, "Designer", "Muster_Info"), "Erste Info");
}

TEST_F(DesignerDatei, SaveAsNamesTheNewFileAndKeepsTheOld) {
  auto& d = forms::Loaded<designer>();
  d.layout_Dateipfad = muster;
  forms::fire(d.Layout_oeffnen, forms::Click{});  // F5's menu entry
  ASSERT_EQ(d.layout_nr, "Muster");
  const std::string vorher = test::read_file(muster);
  const std::string neu = layouts + "\\Kopie.lay";
  Manager("", "Kopie");
  script.expect_msgbox("Datei wurde gespeichert in: " + neu, forms::vbOK);
  forms::fire(d.Layout_speichern_unter, forms::Click{});
  EXPECT_EQ(d.layout_Dateipfad, neu);
  EXPECT_EQ(d.layout_nr, "Muster");
  EXPECT_EQ(d.Caption(), "Entwurf Layout: Muster : " + neu);
  EXPECT_EQ(lesen(neu, "Einstellungen", "Layout_Name"), "Muster");
  bool gesichert = false;
  for (const auto& [key, wert] : Designerschluessel(neu)) gesichert |= key == "Muster_Felder";
  EXPECT_TRUE(gesichert) << "the layout saved into the new file";
  EXPECT_EQ(test::read_file(muster), vorher);

  // Cancelled: nothing saved, said so.
  Manager("");
  script.expect_msgbox("Datei konnte nicht gespeichert werden.", forms::vbOK);
  forms::fire(d.Layout_speichern_unter, forms::Click{});
  EXPECT_EQ(d.layout_Dateipfad, neu);
}

TEST_F(DesignerDatei, ANewLayoutIsEmptyAndHasNoFileYet) {
  auto& d = forms::Loaded<designer>();
  d.layout_Dateipfad = muster;
  forms::fire(d.Layout_oeffnen, forms::Click{});
  const std::string vorher = test::read_file(muster);
  // The custom size dialog opens last; closed, it changes nothing.
  bool gezeigt = false;
  forms::on_modal<designer_layout_groeße>([&](designer_layout_groeße& g) {
    gezeigt = true;
    forms::fire(g.Picture4, forms::Click{});
  });
  forms::fire(d.mnu_neu, forms::Click{});
  forms::on_modal<designer_layout_groeße>(nullptr);
  EXPECT_TRUE(gezeigt);
  for (Art art : etikettenlayout::Alle_Arten) EXPECT_EQ(d.Anzahl(art), 0);
  EXPECT_EQ(d.max_anzahl_medikationen_auf_etikett, 0);
  EXPECT_EQ(d.Combo_varo_hoehe.Text(), "Benutzerdefiniert");
  // Ctrl+S does not write the new layout over the one open before.
  script.expect_msgbox("Layout Bezeichnung fehlt.", forms::vbOK);
  forms::fire(d.Layout_speichern, forms::Click{});
  EXPECT_EQ(test::read_file(muster), vorher);
}

TEST_F(DesignerDatei, TheSubstituteLayoutIsBuiltOfferedAndFoundByThePrintRun) {
  auto& d = forms::Loaded<designer>();
  d.layout_Dateipfad = muster;
  forms::fire(d.Layout_oeffnen, forms::Click{});
  const std::string ersatz = layouts + "\\Muster_2.lay";
  const auto frage = "Diese Funktion wird derzeit noch nicht auf allen Windows Systemen";

  // Without a maximum, or without a file: the messages, nothing written.
  script.expect_msgbox(frage, forms::vbYes).expect_msgbox("Bitte in den Eigenschaften dieses Layout", forms::vbOK);
  forms::fire(d.Mnu_Org_layout_in_ersatz_layout_nach_Medi_anzahl_pruefung_konvertieren, forms::Click{});
  d.max_anzahl_medikationen_auf_etikett = 5;
  d.layout_Dateipfad.clear();
  script.expect_msgbox(frage, forms::vbYes).expect_msgbox("Bitte erst eine existierene Druckvorlage", forms::vbOK);
  forms::fire(d.Mnu_Org_layout_in_ersatz_layout_nach_Medi_anzahl_pruefung_konvertieren, forms::Click{});
  d.layout_Dateipfad = muster;
  script.expect_msgbox(frage, forms::vbYes).expect_msgbox("Soll das veränderte Layout nun als Erstatzlayout", forms::vbNo);
  forms::fire(d.Mnu_Org_layout_in_ersatz_layout_nach_Medi_anzahl_pruefung_konvertieren, forms::Click{});
  EXPECT_EQ(GetFileAttributesA(ersatz.c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(d.layout_Dateipfad, muster);
  EXPECT_FALSE(etikettendruck::Ersatzlayout_wahl(muster, muster).zweite_karte);

  // Built: the designer now works on the substitute, which the print run finds beside the layout.
  script.expect_msgbox(frage, forms::vbYes)
      .expect_msgbox("Soll das veränderte Layout nun als Erstatzlayout für den zweiten Aufkleber gespeichert werden "
                     "nach:\r" + ersatz,
                     forms::vbYes)
      .expect_msgbox("Die Datei wurde gespeichert in: " + ersatz, forms::vbOK);
  forms::fire(d.Mnu_Org_layout_in_ersatz_layout_nach_Medi_anzahl_pruefung_konvertieren, forms::Click{});
  EXPECT_EQ(d.layout_Dateipfad, ersatz);
  EXPECT_EQ(d.layout_nr, "Muster");
  EXPECT_EQ(d.Caption(), "Entwurf Layout: Muster : " + ersatz);
  EXPECT_EQ(d.mnu_akt_layout_laden.Caption(), ersatz);
  EXPECT_EQ(lesen(ersatz, "Einstellungen", "Layout_Name"), "Muster");
  EXPECT_NE(lesen(ersatz, "Designer", "Muster_Felder"), "");
  const auto wahl = etikettendruck::Ersatzlayout_wahl(muster, muster);
  EXPECT_TRUE(wahl.zweite_karte);
  ASSERT_TRUE(wahl.wechsel);
  EXPECT_EQ(wahl.wechsel->pfad, ersatz);

  // A save of the layout offers to bring the substitute up to date; No leaves it.
  d.layout_Dateipfad = muster;
  const std::string ersatz_vorher = test::read_file(ersatz);
  script.expect_msgbox("Die maximale Anzahl der bedruckbaren Medikationen wurde in den Einstellungen dieses Layout auf 5",
                       forms::vbNo);
  forms::fire(d.cmd_SPEICHERN, forms::Click{});
  EXPECT_EQ(test::read_file(ersatz), ersatz_vorher);
}

}  // namespace

namespace {

// The substitute layout renumbers the rows by the columns the main window's data source has: the
// test database's queue with its rows "a" to "t" of medications and only row "a" of pictures.
class Ersatzzeilen : public hauptfenster_probe::Hauptfenster_Test {};

TEST_F(Ersatzzeilen, RowsMoveByTheSourcesColumnsAndComeBackOnNo) {
  Datenbank_waehlen();
  auto& w = forms::Loaded<frmlabel_queue1>();
  ASSERT_GT(w.Combo_suche_in_Spalte.ListCount(), 20);
  const std::string pfad = dir.path() + "\\Karte.lay";
  ld::Layoutdatei(pfad, "Karte").Name_schreiben("Karte");

  auto& d = forms::Loaded<designer>();
  d.layout_Dateipfad = pfad;
  forms::fire(d.Layout_oeffnen, forms::Click{});
  d.max_anzahl_medikationen_auf_etikett = 5;
  ASSERT_TRUE(d.txtFields.Load(1) && d.Kombi_txtFields.Load(1) && d.Img_eigene_Datenpfad.Load(1));
  d.Felder_GESAMT = d.Kombi_Felder_GESAMT = d.Bilder_GESAMT_Datenpfad = 1;
  d.txtFields[1].Text("<<aMedikation>>");
  d.Kombi_txtFields[1].Text("<<aMedikation>>, <<bMedikation>> und <<pMedikation>>; <<Name>>");
  d.Img_eigene_Datenpfad[1].ToolTipText("{BLOB{<<aBild_Daten>>}}");
  auto texte = [&] {
    return std::vector<std::string>{d.txtFields[1].Text(), d.Kombi_txtFields[1].Text(),
                                    d.Img_eigene_Datenpfad[1].ToolTipText()};
  };
  const auto vorher = texte();

  const auto frage = "Diese Funktion wird derzeit noch nicht auf allen Windows Systemen";
  script.expect_msgbox(frage, forms::vbYes).expect_msgbox("Soll das veränderte Layout nun als Erstatzlayout", forms::vbNo);
  forms::fire(d.Mnu_Org_layout_in_ersatz_layout_nach_Medi_anzahl_pruefung_konvertieren, forms::Click{});
  EXPECT_EQ(texte(), vorher) << "declined: the open layout keeps its rows";
  EXPECT_EQ(d.layout_Dateipfad, pfad);

  const std::string ersatz = dir.path() + "\\Karte_2.lay";
  script.expect_msgbox(frage, forms::vbYes)
      .expect_msgbox("Soll das veränderte Layout nun als Erstatzlayout", forms::vbYes)
      .expect_msgbox("Die Datei wurde gespeichert in: " + ersatz, forms::vbOK);
  forms::fire(d.Mnu_Org_layout_in_ersatz_layout_nach_Medi_anzahl_pruefung_konvertieren, forms::Click{});
  EXPECT_EQ(texte(), (std::vector<std::string>{"<<fMedikation>>",
                                               "<<fMedikation>>, <<gMedikation>> und <<Medikation>>; <<Name>>",
                                               "{BLOB{<<aBild_Daten>>}}"}))
      << "row 16 has no row 21; the source has no picture of row 6";
  EXPECT_EQ(d.layout_Dateipfad, ersatz);
  d.Unload();
}

}  // namespace

namespace {

// Damaged layout files open as far as they can be read, and the designer can save them again.
TEST_F(DesignerDatei, DamagedFilesOpenAsFarAsTheyGo) {
  const std::string lang(400, 'x');
  const std::string faelle[] = {
      // missing counts and keys
      "[Einstellungen]\r\nLayout_Name=Kaputt\r\n[Designer]\r\nKaputt_txtFields 1=Name\r\n",
      // duplicated keys and sections
      "[Einstellungen]\r\nLayout_Name=Kaputt\r\n[Designer]\r\nKaputt_Felder=1\r\nKaputt_Felder=7\r\n"
      "Kaputt_txtFields_TOP 1=3\r\nKaputt_txtFields_TOP 1=4\r\n[Designer]\r\nKaputt_Felder=2\r\n",
      // counts out of range, negative, huge
      "[Einstellungen]\r\nLayout_Name=Kaputt\r\n[Designer]\r\nKaputt_Felder=99999999\r\nKaputt_LBL_Felder=-3\r\n"
      "Kaputt_picBarCode=1E+300\r\nKaputt_lbl_picBarCode=32768\r\nKaputt_picBarCode_PICBAR_Hoehe 1=121\r\n",
      // non-numeric numbers and an over-long text
      "[Einstellungen]\r\nLayout_Name=Kaputt\r\n[Designer]\r\nKaputt_Felder=zwei\r\nKaputt_Kombi_Felder= 1\r\n"
      "Kaputt_Kombi_txtFields_TOP 1=oben\r\nKaputt_Kombi_txtFields_FontSize 1=-\r\nKaputt_Kombi_txtFields_ForeColor 1=rot\r\n"
      "Kaputt_Kombi_txtFields 1=" + lang + "\r\nKaputt_txt_einzug_oben=,,\r\nKaputt_Combo_varo_hoehe=" + lang + "\r\n",
      // no name, and lines that are no keys at all
      "[Designer]\r\n=\r\nohne Gleichheitszeichen\r\n[\r\n_Felder=3\r\n",
      "",
  };
  auto& d = forms::Loaded<designer>();
  const std::string pfad = layouts + "\\Kaputt.lay";
  for (const auto& text : faelle) {
    test::write_file(pfad, text);
    d.layout_Dateipfad = pfad;
    forms::fire(d.Layout_oeffnen, forms::Click{});
    const std::string name = text.find("Layout_Name=Kaputt") != std::string::npos ? "Kaputt" : "";
    EXPECT_EQ(d.layout_nr, name) << text;
    EXPECT_EQ(d.Caption(), "Entwurf Layout: " + name + " : " + pfad);
    EXPECT_EQ(config::INI_Zieldatei, "");
    for (Art art : etikettenlayout::Alle_Arten) EXPECT_LE(d.Anzahl(art), 2) << text;
    if (name.empty()) {
      script.expect_msgbox("Layout Bezeichnung fehlt.", forms::vbOK);
      forms::fire(d.cmd_SPEICHERN, forms::Click{});
    } else {
      forms::fire(d.cmd_SPEICHERN, forms::Click{});
      EXPECT_EQ(lesen(pfad, "Einstellungen", "Layout_Name"), "Kaputt");
    }
  }
  // A file that is not there opens as an empty layout without a name.
  d.layout_Dateipfad = layouts + "\\fehlt.lay";
  forms::fire(d.Layout_oeffnen, forms::Click{});
  EXPECT_EQ(d.layout_nr, "");
  EXPECT_EQ(GetFileAttributesA(d.layout_Dateipfad.c_str()), INVALID_FILE_ATTRIBUTES);
}

}  // namespace

namespace {

// A layout opened in the designer and saved unchanged keeps every key and value it had; the save
// adds only keys of values the designer always holds. Font sizes come back as the size the font
// realises on the screen (8 as 8,25), as the designer's text boxes report them.
TEST_F(DesignerDatei, ALayoutOpenedAndSavedUnchangedKeepsItsKeys) {
  const std::string pfad = layouts + "\\Demo.lay";
  test::write_file(pfad, test::read_file(VARO_DEMO_LAYOUT));
  const auto vorher = Designerschluessel(pfad);
  auto& d = forms::Loaded<designer>();
  d.layout_Dateipfad = pfad;
  forms::fire(d.Layout_oeffnen, forms::Click{});
  ASSERT_EQ(d.layout_nr, "Demo");
  forms::fire(d.cmd_SPEICHERN, forms::Click{});
  const auto nachher = Designerschluessel(pfad);
  std::map<std::string, std::string> n(nachher.begin(), nachher.end());
  for (const auto& [key, wert] : vorher) {
    ASSERT_TRUE(n.count(key)) << key;
    if (key.find("_FontSize ") != std::string::npos) {
      double alt = 0, neu = 0;
      ASSERT_TRUE(ld::Ortszahl_lesen(wert, alt) && ld::Ortszahl_lesen(n[key], neu)) << key;
      EXPECT_LT(std::abs(neu - alt), 0.5) << key << " " << wert << " " << n[key];
    } else {
      EXPECT_EQ(n[key], wert) << key;
    }
  }
  EXPECT_EQ(lesen(pfad, "Einstellungen", "Layout_Name"), "Demo");
  // A second save writes what the first one did.
  forms::fire(d.Layout_oeffnen, forms::Click{});
  forms::fire(d.cmd_SPEICHERN, forms::Click{});
  EXPECT_EQ(Designerschluessel(pfad), nachher);
}

}  // namespace

namespace {

// Field 2 of 5 marked and deleted: the former fifth field is saved under index 2, the count is 4,
// and no key of index 5 is left in the file.
TEST_F(DesignerDatei, DeletedObjectsLeaveNoKeysBehind) {
  ld::Layoutdatei(muster, "Muster").schreiben(Art::txtFields, ld::eig::TOP, 5, ld::Ortszahl_schreiben(12.5));
  auto& d = forms::Loaded<designer>();
  d.layout_Dateipfad = muster;
  forms::fire(d.Layout_oeffnen, forms::Click{});
  ASSERT_EQ(d.Felder_GESAMT, 5);
  d.txtFields[2].BackColor(designer::Markierfarbe);
  forms::fire(d.markierte_objekte_loeschen, forms::Click{});
  ASSERT_EQ(d.Felder_GESAMT, 4);
  forms::fire(d.cmd_SPEICHERN, forms::Click{});
  EXPECT_EQ(lesen(muster, "Designer", "Muster_Felder"), "4");
  EXPECT_EQ(lesen(muster, "Designer", "Muster_txtFields 2"), "F5");
  EXPECT_EQ(lesen(muster, "Designer", "Muster_txtFields_TOP 2"), ld::Ortszahl_schreiben(12.5));
  for (const auto& [key, wert] : Designerschluessel(muster)) EXPECT_EQ(key.find(" 5"), std::string::npos) << key;
}

}  // namespace
