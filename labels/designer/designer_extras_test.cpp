// The designer's commands around layout files driven as the user drives them: the conversion of the
// fixed pictures, the import of a layout from an older config.ini (file dialog, name dialog and
// question scripted), the backup copy of config.ini, the information centre and the online
// layouts; the files they write checked by reading them back.
#include <gtest/gtest.h>
#include <windows.h>

#include <functional>

#include "designer/designer.h"
#include "designer/designer_InfoText.h"
#include "designer/designer_layout_kopieren.h"
#include "forms/app.h"
#include "forms/globals.h"
#include "foundation/config.h"
#include "foundation/helfer.h"
#include "foundation/oberflaeche.h"
#include "foundation/programm_bezeichnungen.h"
#include "dateimanager/Dateimanager.h"
#include "layoutfile/layout_format.h"
#include "tests/temp_folder.h"

namespace {

namespace ld = layoutdatei;
namespace pb = programm_bezeichnungen;
using ld::Art;

class DesignerExtras : public ::testing::Test {
 protected:
  void SetUp() override {
    forms::App_Path_umlenken(dir.path());
    forms::set_responder(&script);
    script.on_unexpected = [](const std::string& p) { ADD_FAILURE() << "unexpected prompt: " << p; };
    saved_oeffnen = oberflaeche::Oeffnen;
    oberflaeche::Oeffnen = [this](const std::string& ziel) {
      geoeffnet.push_back(ziel);
      return true;
    };
    saved_edition = pb::Edition;
    CreateDirectoryA(layouts.c_str(), nullptr);
    test::write_file(dir.path() + "\\config.ini", "[Einstellungen]\r\nDEBUG= 0\r\n");
  }
  void TearDown() override {
    forms::on_modal<designer_layout_kopieren>(nullptr);
    forms::on_modal<designer_InfoText>(nullptr);
    forms::on_modal<Dateimanager>(nullptr);
    auto& d = forms::Instance<designer>();
    if (d.Loaded()) d.Unload();
    d.layout_nr.clear();
    d.layout_Dateipfad.clear();
    d.DATEI_SPEICHERN.clear();
    oberflaeche::Oeffnen = saved_oeffnen;
    pb::Edition = saved_edition;
    forms::set_responder(nullptr);
    forms::App_Path_umlenken("");
    EXPECT_TRUE(script.done());
    EXPECT_EQ(config::INI_Zieldatei, "") << "every command gives the settings back to config.ini";
  }
  void Dateiantwort(forms::Prompt::Kind art, const std::string& titel, std::optional<std::string> pfad) {
    forms::Answer a;
    a.cancelled = !pfad;
    a.text = pfad.value_or("");
    script.expect(art, titel, a);
  }
  static std::string lesen(const std::string& datei, const std::string& abschnitt, const std::string& key) {
    config::Umleitung u(datei);
    return config::INI_lesen(abschnitt, key);
  }

  test::TempFolder dir;
  const std::string layouts = dir.path() + "\\layouts";
  forms::ScriptedResponder script;
  std::function<bool(const std::string&)> saved_oeffnen;
  std::string saved_edition;
  std::vector<std::string> geoeffnet;
};

TEST_F(DesignerExtras, FixedAndOwnPicturesBecomeDataPathPictures) {
  auto& d = forms::Loaded<designer>();
  // Three own pictures with their files and places.
  d.picSource.ScaleMode(forms::vbPixels);
  for (int i = 1; i <= 3; ++i) {
    d.mnu_insert_new_Bild_Click();
    forms::PictureBox* b = d.Img_eigene.at(i);
    ASSERT_NE(b, nullptr);
    b->ToolTipText("C:\\bilder\\eigen" + std::to_string(i) + ".jpg");
    b->Move(10 * i, 20 * i, 30 + i, 40 + i);
    b->BorderStyle(i == 2 ? 1 : 0);
  }
  // Two fixed boxes with a frame: c keeps the new picture's frame, a takes its own.
  d.img__bild_a.BorderStyle(1);
  d.img__bild_c.BorderStyle(1);
  d.img__bild_a.Move(5, 6, 7, 8);
  const int neu_rahmen = d.Img_eigene_Datenpfad.at(0)->props().border_style;

  d.mnu_konvert_old_bilder_in_new_bilder_Objects_Click();

  EXPECT_EQ(d.Bilder_GESAMT, 0);
  ASSERT_EQ(d.Bilder_GESAMT_Datenpfad, 13);
  const char* quellen[] = {"a", "b", "c", "d", "e", "f", "g", "h", "i"};
  for (int i = 1; i <= 9; ++i)
    EXPECT_EQ(d.Img_eigene_Datenpfad.at(i)->ToolTipText(), std::string("{BLOB{<<") + quellen[i - 1] + "Bild_Daten>>}}");
  EXPECT_EQ(d.Img_eigene_Datenpfad.at(10)->ToolTipText(), "{BLOB{<<Patientenfoto_Daten>>}}");
  d.picSource.ScaleMode(forms::vbPixels);
  forms::PictureBox* a = d.Img_eigene_Datenpfad.at(1);
  EXPECT_EQ(a->props().border_style, 1);
  EXPECT_NEAR(a->Left(), d.img__bild_a.Left(), 0.01);
  EXPECT_NEAR(a->Width(), d.img__bild_a.Width(), 0.01);
  EXPECT_EQ(d.Img_eigene_Datenpfad.at(3)->props().border_style, neu_rahmen);
  for (int i = 1; i <= 3; ++i) {
    forms::PictureBox* b = d.Img_eigene_Datenpfad.at(10 + i);
    EXPECT_EQ(b->ToolTipText(), "C:\\bilder\\eigen" + std::to_string(i) + ".jpg");
    EXPECT_NEAR(b->Left(), 10 * i, 0.01);
    EXPECT_NEAR(b->Top(), 20 * i, 0.01);
    EXPECT_NEAR(b->Width(), 30 + i, 0.01);
    EXPECT_NEAR(b->Height(), 40 + i, 0.01);
    EXPECT_EQ(b->props().border_style, i == 2 ? 1 : 0);
  }
  // The canvas, in the window's millimetres.
  EXPECT_NEAR(d.picSource.Width(), 2100, 0.5);
  EXPECT_NEAR(d.picSource.Height(), 750, 0.5);
  EXPECT_EQ(d.img_Feldnr, 0);
  // A second run adds ten more and finds no own picture.
  d.mnu_konvert_old_bilder_in_new_bilder_Objects_Click();
  EXPECT_EQ(d.Bilder_GESAMT_Datenpfad, 23);
}

// An older config.ini as older versions wrote it: the program's own settings and, in section
// Designer, two layouts under the old fixed names.
std::string Alte_config() {
  return "[Einstellungen]\r\nLayout_Name=Layout-1\r\nDEBUG= 0\r\n[Designer]\r\n"
         "Layout-1_Felder= 1\r\nLayout-1_txtFields 1=Alt\r\n"
         "Layout-2_Combo_varo_hoehe=10,5* 7,40 cm (Hochformat)\r\n"
         "Layout-2_Felder= 2\r\n"
         "Layout-2_txtFields 1=Name\r\nLayout-2_txtFields_TOP 1=10\r\nLayout-2_txtFields_LEFT 1=5\r\n"
         "Layout-2_txtFields_WIDTH 1=40\r\nLayout-2_txtFields_HEIGHT 1=6\r\n"
         "Layout-2_txtFields 2=Vorname\r\nLayout-2_txtFields_TOP 2=20\r\nLayout-2_txtFields_LEFT 2=5\r\n"
         "Layout-2_txtFields_WIDTH 2=40\r\nLayout-2_txtFields_HEIGHT 2=6\r\n"
         "Layout-2_LBL_Felder= 1\r\nLayout-2_Lbl_txtfields 1=Apotheke\r\nLayout-2_Lbl_txtfields_TOP 1=30\r\n"
         "Layout-2_Lbl_txtfields_LEFT 1=5\r\nLayout-2_Lbl_txtfields_WIDTH 1=50\r\nLayout-2_Lbl_txtfields_HEIGHT 1=6\r\n"
         "Layout-2_Info=aus alter Version\r\n";
}

TEST_F(DesignerExtras, ImportsALayoutFromAnOlderConfigAndSavesItAsALayoutFile) {
  const std::string alt = dir.path() + "\\alt_config.ini";
  test::write_file(alt, Alte_config());
  auto& d = forms::Loaded<designer>();
  std::vector<std::string> angeboten;
  forms::on_modal<designer_layout_kopieren>([&](designer_layout_kopieren& k) {
    EXPECT_EQ(k.Caption(), "Layout aus config.ini importieren");
    EXPECT_EQ(config::INI_Zieldatei, alt) << "the store points at the chosen file while the name is chosen";
    EXPECT_EQ(k.Combo_Layout.ListIndex(), -1);
    for (int i = 0; i < k.Combo_Layout.ListCount(); ++i) angeboten.push_back(*k.Combo_Layout.List(i));
    k.Combo_Layout.ListIndex(1);
    forms::fire(k.cmd_ok, forms::Click{});
  });
  // The info lines of the new file are the ones the file manager shows when it saves: the old
  // file's own info line is not carried over by itself.
  forms::on_modal<Dateimanager>([](Dateimanager& m) {
    m.txt_suche1.Text("Alt");
    EXPECT_EQ(m.Info.Text(), "");
    m.Info2.Text("im Dateimanager getippt");
    forms::fire(m.cmd_SPEICHERN_exit, forms::Click{});
  });
  Dateiantwort(forms::Prompt::OpenFile, "Layout öffnen", alt);
  script.expect_msgbox("Das Layout Layout-2 wurde geöffnet. Soll es nun als neues Layout übernommen werden?",
                       forms::vbYes);
  script.expect_msgbox("Datei wurde gespeichert in: " + layouts + "\\Alt.lay", forms::vbOK);
  forms::fire(d.mnu_import_layouts, forms::Click{});

  ASSERT_EQ(angeboten.size(), 18u);
  EXPECT_EQ(angeboten.front(), "Layout-1");
  EXPECT_EQ(angeboten[9], "Benutzer-1");
  EXPECT_EQ(angeboten.back(), "Benutzer-9");
  EXPECT_EQ(d.Felder_GESAMT, 2);
  EXPECT_EQ(d.LBL_Felder_GESAMT, 1);
  EXPECT_EQ(d.txtFields.at(2)->Text(), "Vorname");
  // The old file names the imported layout now; its layouts are as they were.
  EXPECT_EQ(lesen(alt, "Einstellungen", "Layout_Name"), "Layout-2");
  EXPECT_EQ(lesen(alt, "Designer", "Layout-1_txtFields 1"), "Alt");
  // The new layout file keeps the imported name and loads with every object.
  const std::string neu = layouts + "\\Alt.lay";
  EXPECT_EQ(d.layout_Dateipfad, neu);
  EXPECT_EQ(lesen(neu, "Einstellungen", "Layout_Name"), "Layout-2");
  const etikettenlayout::Layout l = ld::Layout_laden(neu, "Layout-2");
  EXPECT_EQ(l.Elemente(Art::txtFields), 2);
  EXPECT_EQ(l.Elemente(Art::Lbl_txtfields), 1);
  ASSERT_NE(l.objekt(Art::Lbl_txtfields, 1), nullptr);
  EXPECT_EQ(l.format, "10,5* 7,40 cm (Hochformat)");
  EXPECT_EQ(l.info[0], "");
  EXPECT_EQ(l.info[1], "im Dateimanager getippt");
  // Loaded again in the designer, from the new file.
  d.cmd_alle_felder_loeschen_Click();
  d.Layoutdatei_oeffnen();
  EXPECT_EQ(d.Felder_GESAMT, 2);
  EXPECT_EQ(d.Lbl_txtfields.at(1)->Text(), "Apotheke");
}

TEST_F(DesignerExtras, ImportEndsWithoutTouchingAnythingWhenNothingIsChosen) {
  const std::string alt = dir.path() + "\\alt_config.ini";
  test::write_file(alt, Alte_config());
  auto& d = forms::Loaded<designer>();
  d.layout_nr = "Offen";
  d.layout_Dateipfad = layouts + "\\Offen.lay";
  // Cancel in the file dialog: the designer stays on its layout.
  Dateiantwort(forms::Prompt::OpenFile, "Layout öffnen", std::nullopt);
  forms::fire(d.mnu_import_layouts, forms::Click{});
  EXPECT_EQ(d.layout_Dateipfad, layouts + "\\Offen.lay");
  // Cancel, or OK without a name, in the name dialog: nothing is written into the old file, and
  // the open layout keeps its name and path.
  for (bool ok : {false, true}) {
    forms::on_modal<designer_layout_kopieren>([ok](designer_layout_kopieren& k) {
      forms::fire(ok ? k.cmd_ok : k.cmd_Abbruch, forms::Click{});
    });
    Dateiantwort(forms::Prompt::OpenFile, "Layout öffnen", alt);
    forms::fire(d.mnu_import_layouts, forms::Click{});
    EXPECT_EQ(test::read_file(alt), Alte_config());
    EXPECT_EQ(d.layout_nr, "Offen");
    EXPECT_EQ(d.layout_Dateipfad, layouts + "\\Offen.lay");
  }
}

TEST_F(DesignerExtras, BackupCopiesConfigOrSaysItCouldNot) {
  auto& d = forms::Loaded<designer>();
  d.layout_nr = "Muster";
  const std::string config_ini = dir.path() + "\\config.ini";
  const std::string vorher = test::read_file(config_ini);
  Dateiantwort(forms::Prompt::SaveFile, "Konfiguration speichern", dir.path() + "\\sicherung");
  script.expect_msgbox("Datei wurde gespeichert in: " + dir.path() + "\\sicherung.ini", forms::vbOK);
  forms::fire(d.mnu_Konfiguration_sichern, forms::Click{});
  EXPECT_EQ(test::read_file(dir.path() + "\\sicherung.ini"), vorher);
  EXPECT_EQ(test::read_file(config_ini), vorher);
  EXPECT_EQ(d.Caption(), "Entwurf Layout: Muster : " + dir.path() + "\\sicherung.ini");

  // config.ini itself, or a folder that is not there: no copy, and no word of saving.
  for (const std::string& ziel : {config_ini, dir.path() + "\\fehlt\\x.ini"}) {
    Dateiantwort(forms::Prompt::SaveFile, "Konfiguration speichern", ziel);
    script.expect_msgbox("Datei konnte nicht gespeichert werden.", forms::vbOK);
    forms::fire(d.mnu_Konfiguration_sichern, forms::Click{});
  }
  EXPECT_EQ(test::read_file(config_ini), vorher);
  // Cancel: nothing.
  Dateiantwort(forms::Prompt::SaveFile, "Konfiguration speichern", std::nullopt);
  forms::fire(d.mnu_Konfiguration_sichern, forms::Click{});
}

TEST_F(DesignerExtras, InformationCentreReadsAndSavesTheFiveLines) {
  const std::string datei = layouts + "\\Probe.lay";
  test::write_file(datei, "[Einstellungen]\r\nLayout_Name=Probe\r\n[Designer]\r\nProbe_Info=eins\r\nProbe_Info3=drei\r\n");
  auto& d = forms::Loaded<designer>();
  // Without a layout only the message.
  script.expect_msgbox("Infotext kann nur von einem bereits existierenden Layout gespeichert werden.", forms::vbOK);
  forms::fire(d.cmd_info, forms::Click{});

  d.layout_nr = "Probe";
  d.layout_Dateipfad = datei;
  const std::string lang(300, 'x');
  forms::on_modal<designer_InfoText>([&](designer_InfoText& f) {
    EXPECT_EQ(f.lbl_layout_name.Caption(), "Probe");
    EXPECT_EQ(f.Lbl_layout_pfad.Caption(), datei);
    EXPECT_EQ(f.Info.Text(), "eins");
    EXPECT_EQ(f.Info2.Text(), "");
    EXPECT_EQ(f.Info3.Text(), "drei");
    f.Info2.Text("zwei");
    f.Info3.Text("");
    SendMessageA(f.Info5.hWnd(), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(lang.c_str()));
    forms::fire(f.cmd_SPEICHERN_exit, forms::Click{});
  });
  // The store may point elsewhere while the window opens: it gets that path back.
  config::INI_Zieldatei = dir.path() + "\\anders.ini";
  forms::fire(d.cmd_info, forms::Click{});
  EXPECT_EQ(config::INI_Zieldatei, dir.path() + "\\anders.ini");
  config::INI_Zieldatei.clear();
  EXPECT_EQ(lesen(datei, "Designer", "Probe_Info"), "eins");
  EXPECT_EQ(lesen(datei, "Designer", "Probe_Info2"), "zwei");
  EXPECT_EQ(lesen(datei, "Designer", "Probe_Info3"), "");
  EXPECT_EQ(lesen(datei, "Designer", "Probe_Info4"), "");
  // What was saved is what reads back: a line takes no more than the store reads.
  EXPECT_EQ(lesen(datei, "Designer", "Probe_Info5"), std::string(249, 'x'));
  EXPECT_NE(test::read_file(datei).find("Probe_Info4="), std::string::npos) << "all five keys are written";

  // Closing through the close picture writes nothing.
  forms::on_modal<designer_InfoText>([](designer_InfoText& f) {
    f.Info.Text("verworfen");
    forms::fire(f.Picture4, forms::Click{});
  });
  forms::fire(d.cmd_info, forms::Click{});
  EXPECT_EQ(lesen(datei, "Designer", "Probe_Info"), "eins");
}

TEST_F(DesignerExtras, HelpAndOnlinePagesOpenThroughTheShellByEdition) {
  test::write_file(dir.path() + "\\Update_Info-OrvessaRuduvuvaduvuru.txt", "Neu in 1.27");
  auto& d = forms::Loaded<designer>();
  d.layout_nr = "Probe";
  d.layout_Dateipfad = layouts + "\\Probe.lay";
  const auto saved_verbindung = helfer::Verbindung_abfragen;
  helfer::Verbindung_abfragen = [] { return helfer::Verbindung{false, 0}; };
  const std::string host = pb::Downloadserver_ORVESSA;
  ASSERT_EQ(host.rfind("https://", 0), 0u);

  struct Fall {
    const char* edition;
    std::string box_beim_oeffnen;
    std::vector<std::string> seiten;  // help, seminar, support, in this order
  };
  const Fall faelle[] = {
      {"ORVESSA", "Neu in 1.27",
       {host + "/orvessadrucker/Installationshinweise-OrvessaRuduvuvaduvuru.pdf", host + "/zev/schulungsmaterial/",
        host + "/mail/send_mail_ruduvuvaduvuru.php"}},
      {"DOVA-NETZ", "", {host + "/mail/send_mail_ruduvuvaduvuru.php"}},
  };
  for (const Fall& f : faelle) {
    pb::Edition = f.edition;
    geoeffnet.clear();
    std::string box, update;
    forms::on_modal<designer_InfoText>([&](designer_InfoText& w) {
      box = w.lbl_pr_info.Text();
      forms::fire(w.Command3, forms::Click{});
      forms::fire(w.online_schulung, forms::Click{});
      forms::fire(w.support_anfrage, forms::Click{});
      EXPECT_TRUE(w.WebBrowser.Visible());
      forms::fire(w.Command2, forms::Click{});
      update = w.lbl_pr_info.Text();
      forms::fire(w.Picture4, forms::Click{});
    });
    forms::fire(d.cmd_info, forms::Click{});
    EXPECT_EQ(box, f.box_beim_oeffnen) << f.edition;
    EXPECT_EQ(geoeffnet, f.seiten) << f.edition;
    // Offline ORVESSA reads the program folder's copy; DOVA-NETZ's document is not there.
    EXPECT_EQ(update, pb::Edition == "ORVESSA" ? "Neu in 1.27" : "Es wurden keine Informationen zu diesem Thema gefunden.");
  }

  // Local help: ORVESSA offers the online help when its document is missing; present, it opens.
  pb::Edition = "ORVESSA";
  geoeffnet.clear();
  forms::on_modal<designer_InfoText>([](designer_InfoText& w) {
    forms::fire(w.Hilfe, forms::Click{});
    forms::fire(w.Picture4, forms::Click{});
  });
  script.expect_msgbox("Die lokale Programm Hilfe wurde nicht gefunden!", forms::vbYes);
  forms::fire(d.cmd_info, forms::Click{});
  const std::string pdf = dir.path() + "\\Installationshinweise-OrvessaRuduvuvaduvuru.pdf";
  test::write_file(pdf, "%PDF-1.4\n");
  forms::fire(d.cmd_info, forms::Click{});
  EXPECT_EQ(geoeffnet, (std::vector<std::string>{host + "/orvessadrucker/Installationshinweise-OrvessaRuduvuvaduvuru.pdf",
                                                 pdf}));
  helfer::Verbindung_abfragen = saved_verbindung;
}

TEST_F(DesignerExtras, OnlineLayoutsOpenTheCollection) {
  auto& d = forms::Loaded<designer>();
  pb::Edition = "ORVESSA";
  script.expect_msgbox("Laden Sie das selbstentpackende Archiv layouts.exe herunter", forms::vbOK);
  forms::fire(d.mnu_online_layouts_download, forms::Click{});
  ASSERT_EQ(geoeffnet.size(), 1u);
  EXPECT_EQ(geoeffnet[0], std::string(pb::Downloadserver_ORVESSA) + "/orvessadrucker/layouts/");
}

}  // namespace
