// Every window of the label program as a user first sees it, opened for real on the test display
// with the fonts the tests install: no caption is cut in its control's own font, no two controls
// lie over each other unless the window's design puts them so, and no control is cut off by its
// container. Each window's picture stays in fenster_aussehen for a look.
#include <gtest/gtest.h>
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "designer/designer.h"
#include "designer/designer_Datenfeld_Auswahl.h"
#include "designer/designer_InfoText.h"
#include "designer/designer_layout_groesse.h"
#include "designer/designer_layout_kopieren.h"
#include "forms/forms.h"
#include "forms/globals.h"
#include "foundation/Dialog.h"
#include "foundation/debug1.h"
#include "foundation/einstellungen_form.h"
#include "foundation/frmSplash.h"
#include "dateimanager/Dateimanager.h"
#include "patients/Input1.h"
#include "patients/varo_connector_suche.h"
#include "print/DATUM_WAHL.h"
#include "print/Druck.h"
#include "queue/bildbetrachter.h"
#include "queue/frmlabel_queue1.h"
#include "queue/frmlabel_queue1_suche.h"
#include "queue/hauptfenster_probe.h"
#include "layoutfile/layout_format.h"
#include "tests/cheap_keys.h"
#include "tests/fresh_folder.h"
#include "tests/layout_check.h"
#include "tests/temp_folder.h"
#include "tests/window_shot.h"

namespace {

const std::string kBilder = "fenster_aussehen";
const auto* const kFrisch = test::EmptiedBeforeTheTests(kBilder);
const bool cheap_keys = test::UseCheapKeyRounds();

// A label of the forms runtime draws its caption itself, wrapped at its width, in its own font.
bool Beschriftung(HWND h, test::CaptionLook* look) {
  auto* control = static_cast<forms::Control*>(GetPropA(h, "QfFormsControl"));
  auto* label = dynamic_cast<forms::Label*>(control);
  if (!label || label->window() != h) return false;
  look->text = label->Caption();
  look->font = reinterpret_cast<HFONT>(SendMessageA(h, WM_GETFONT, 0, 0));
  look->wraps = true;
  // Without a background of its own the label shows its container's image, but only a container
  // that draws its labels onto one surface shows the other labels under it too.
  forms::Container* container = label->GetContainer();
  look->opaque = label->BackStyle() == 1 || !container || !container->OneSurface();
  look->alignment = label->Alignment() == 1 ? 1 : label->Alignment() == 2 ? 2 : 0;
  return true;
}

void Pumpen() {
  for (int i = 0; i < 5; ++i) {
    forms::DoEvents();
    Sleep(20);
  }
}

std::string Zeilen(const std::vector<std::string>& lines) {
  std::string all;
  for (const std::string& l : lines) all += "\n  " + l;
  return all;
}

class Aussehen : public hauptfenster_probe::Hauptfenster_Test {
 protected:
  void SetUp() override {
    Hauptfenster_Test::SetUp();
    ini("Check_online_upd", "1");
    auto& w = forms::Instance<frmlabel_queue1>();
    w.Sofort_beenden = [] {};
    w.Updatepruefung = [] {};
    forms::set_launcher([](const std::string&, int) { return std::optional<unsigned long>(1); });
  }
  void TearDown() override {
    for (forms::Form* f : offen_)
      if (f->Loaded()) f->Unload();
    Hauptfenster_Test::TearDown();
  }

  // Shows the form where the user sees it and looks at it as it is now, under the name `bild`.
  void Zeigen(forms::Form& f) {
    offen_.push_back(&f);
    f.Show();
    Pumpen();
  }
  void Pruefen(forms::Form& f, const std::string& bild, test::LayoutRules regeln = {}) {
    Pumpen();
    regeln.lookup = Beschriftung;
    const HWND h = f.hWnd();
    EXPECT_TRUE(test::SaveWindowShot(h, kBilder + "\\" + bild + ".bmp")) << bild;
    const std::vector<std::string> fehler = test::LayoutFaults(h, regeln);
    EXPECT_TRUE(fehler.empty()) << bild << ":" << Zeilen(fehler);
  }

  std::vector<forms::Form*> offen_;
};

HWND F(forms::Control& c) { return c.window(); }

// What the windows' designs place so on purpose; the comments say where.
TEST_F(Aussehen, Hauptfenster) {
  auto& w = forms::Loaded<frmlabel_queue1>();
  Zeigen(w);
  test::LayoutRules r;
  // The menu picture starts above the window and its extension runs past it; the status bar and
  // the table's background are wider than the window.
  r.may_stick_out = {F(w.Picture_Menu), F(w.Picture_Menu_verlaengerung), F(w.picture_Status_Leiste_unten),
                     F(w.Picture_Tabelle_Hintergrund)};
  r.overlaps = {{F(w.Picture_Menu), F(w.Picture_Menu_verlaengerung)}};
  r.backdrops = {F(w.Picture_Tabelle_Hintergrund)};
  // The zoom buttons and the small picture lie on the table's corners.
  for (forms::Control* c : std::initializer_list<forms::Control*>{&w.cmd_zoom_x, &w.cmd_zoom_y,
                                                                   &w.Picture_tabelle_dupluizieren_bereich_sperren})
    r.overlaps.emplace_back(F(*c), F(w.grid));
  // 145 x 230 twips: no font here draws "+" and "-" inside such a button's edges.
  r.may_cut = {F(w.cmd_zoom_x), F(w.cmd_zoom_y)};
  Pruefen(w, "hauptfenster", r);
}

TEST_F(Aussehen, EinstellungenMitJederSchnittstelle) {
  auto& e = forms::Instance<formen::einstellungen>();
  Zeigen(e);
  test::LayoutRules r;
  // The default button in the head of the SQL panel; the interval's field in the gap of its check
  // box's caption; the drivers' list under the driver field.
  r.overlaps = {{F(e.Picture_Anbindung_SQL_Default), F(e.pic_sql)},
                {F(e.Check_online_upd), F(e.txt_update_intervall)},
                {F(e.Combo1), F(e.txt_DBSQL_Driver)}};
  // The profiles' list has no label; the database user's label is hidden.
  r.unlabelled = {F(e.Combo_txt_server_profil), F(e.txt_user)};
  for (int k : {1, 2, 3, 4}) {
    e.Option_Anbindung[k].Value(true);
    Pruefen(e, "einstellungen_" + std::to_string(k), r);
  }
}

TEST_F(Aussehen, Designer) {
  auto& d = forms::Instance<designer>();
  Zeigen(d);
  test::LayoutRules r;
  // The toolbar and the status bar are 15 twips wider than the window; the toolbar's lower edge,
  // the canvas and the scroll bar share 15 twips, as do the bold and italic buttons, the two feed
  // boxes and the two feed labels.
  r.may_stick_out = {F(d.Picture1[0]), F(d.picture_Status_Leiste_unten)};
  r.overlaps = {{F(d.Picture1[0]), F(d.picSource)}, {F(d.Picture1[0]), F(d.VScroll_picsource)},
                {F(d.cmd_fett), F(d.cmd_kursiv)}, {F(d.txt_einzug_oben), F(d.txt_einzug_links)},
                {F(d.Label2[1]), F(d.Label2[2])}, {F(d.Label2[0]), F(d.Combo_varo_hoehe)},
                {F(d.lbl_position_info), F(d.txt_position_info_y)}, {F(d.l1), F(d.Lbl_akt_obj)},
                {F(d.XYPOS1), F(d.XYPOS)}};
  // The font size list has a tool tip but no label.
  r.unlabelled = {F(d.txt_schriftgroesse)};
  // "Etikett Format:" in Arial 8.25 is 72 pixels wide; its list starts 65 pixels after it.
  r.may_cut = {F(d.Label2[0])};
  Pruefen(d, "designer", r);
}

TEST_F(Aussehen, Patientenkarte) {
  auto& k = forms::Instance<Input1>();
  Zeigen(k);
  test::LayoutRules r;
  // The title bar starts left of the window; the calendar week's label runs 30 twips past it.
  r.may_stick_out = {F(k.Picture_Menu), F(k.lbl_KW)};
  // Neighbours that share 15 twips: the five time lists, the new and delete buttons, the save and
  // delete-all buttons; the number of patients inside its bracket's label and over the record's id.
  r.overlaps = {{F(k.Combo_spalte1_zeit), F(k.Combo_spalte2_zeit)}, {F(k.Combo_spalte2_zeit), F(k.Combo_spalte3_zeit)},
                {F(k.Combo_spalte3_zeit), F(k.Combo_spalte4_zeit)}, {F(k.Combo_spalte4_zeit), F(k.Combo_spalte5_zeit)},
                {F(k.cmd_neu_DS), F(k.cmd_loesche_DS)}, {F(k.cmd_SPEICHERN), F(k.cmd_alle_loesch)},
                {F(k.lbl_Datensaetze_Gesamt), F(k.Label1[2])}, {F(k.lbl_Datensaetze_Gesamt), F(k.ID_Nr)}};
  // The count's label (495 x 255 twips) lies over the blanks of its bracket's caption and over
  // the corner of the record's id below it.
  r.may_cut = {F(k.Label1[2]), F(k.ID_Nr)};
  Pruefen(k, "patientenkarte", r);
  auto& s = forms::Instance<varo_connector_suche>();
  Zeigen(s);
  Pruefen(s, "patientensuche");
}

TEST_F(Aussehen, KleineFenster) {
  auto& dialog = forms::Instance<Dialog>();
  auto& suche = forms::Instance<frmlabel_queue1_suche>();
  struct Fall {
    forms::Form* form;
    const char* bild;
    std::function<test::LayoutRules()> regeln;
  } const faelle[] = {
      // The progress bar reaches 45 twips into the button bar below it.
      {&dialog, "dialog",
       [&] {
         test::LayoutRules r;
         r.overlaps = {{F(dialog.Fortschritt), F(dialog.Picture2)}};
         return r;
       }},
      {&forms::Instance<frmSplash>(), "splash", {}},
      {&forms::Instance<DATUM_WAHL>(), "datum_wahl", {}},
      // The title bar is 15 twips wider than the window; the column's text box lies over the text
      // field of its list.
      {&suche, "suche",
       [&] {
         test::LayoutRules r;
         r.may_stick_out = {F(suche.Picture2)};
         r.overlaps = {{F(suche.txt_suche_in_Spalte), F(suche.Combo_suche_in_Spalte)}};
         return r;
       }},
  };
  for (const Fall& f : faelle) {
    SCOPED_TRACE(f.bild);
    Zeigen(*f.form);
    Pruefen(*f.form, f.bild, f.regeln ? f.regeln() : test::LayoutRules{});
    f.form->Unload();
  }
}

// The dialogs the main window and the designer open, each opened as its opener opens it: through
// the opener's own command where the test can answer the dialog (its modal hook looks and closes
// it), else with the opener's steps.
TEST_F(Aussehen, Dialoge) {
  Namenslayout("Name");
  Csv_waehlen();
  std::string csv = "Name;Menge\r\n";
  for (int i = 1; i <= 12; ++i) csv += "R" + std::to_string(i) + ";" + std::to_string(i) + "\r\n";
  test::write_file(dir.path() + "\\queue.csv", csv);
  auto& w = forms::Loaded<frmlabel_queue1>();
  Zeigen(w);
  ASSERT_EQ(w.adoPrimaryRS.RecordCount(), 12);
  int gesehen = 0;

  // The print command's options.
  forms::on_modal<Druck>([&](Druck& d) {
    ++gesehen;
    test::LayoutRules r;
    // The title bar starts 120 twips left of the window and the bottom bar is 30 twips wider; the
    // close picture lies on the title bar; the range's boxes sit in the gaps of its caption.
    r.may_stick_out = {F(d.Picture3), F(d.Picture1)};
    r.overlaps = {{F(d.Picture4), F(d.Picture3)},
                  {F(d.txt_von), F(d.Option_Druck_Auswahl[1])},
                  {F(d.txt_bis), F(d.Option_Druck_Auswahl[1])}};
    Pruefen(d, "druck", r);
    forms::fire(d.cmd_Abbruch, forms::Click{});
  });
  forms::fire(w.cmd_alle_drucken, forms::Click{});
  forms::on_modal<Druck>(nullptr);

  // The layout file manager of the main window's layout choice.
  forms::on_modal<Dateimanager>([&](Dateimanager& m) {
    ++gesehen;
    test::LayoutRules r;
    // The title bar's three strips share their ends and the right one and the bottom bar run past
    // the window; the bottom bar's caption and name lines share a pixel row, and the name's label
    // reaches under the picture buttons. The drive list and the name box go without labels (the
    // name box has its tool tip); the five info lines stand without labels under their heading's
    // strip, each 375 twips high at steps of 360.
    r.may_stick_out = {F(m.Picture2), F(m.Picture_menu)};
    r.overlaps = {{F(m.Picture1), F(m.Picture8)}, {F(m.Picture8), F(m.Picture2)},
                  {F(m.Label_Drucker), F(m.Label1)}, {F(m.Label_Drucker), F(m.lbl_layout_name)}};
    for (forms::Control* k : std::initializer_list<forms::Control*>{&m.cmd_neue_layouts_im_internet, &m.Picture3,
                                                                      &m.cmdCancel, &m.cmdOK, &m.cmd_SPEICHERN_exit})
      r.overlaps.emplace_back(F(*k), F(m.lbl_layout_name));
    r.unlabelled = {F(m.Drive1), F(m.txt_suche1), F(m.Info), F(m.Info2), F(m.Info3), F(m.Info4), F(m.Info5)};
    r.overlaps.insert(r.overlaps.end(), {{F(m.Info), F(m.Info2)}, {F(m.Info2), F(m.Info3)}, {F(m.Info3), F(m.Info4)},
                                         {F(m.Info4), F(m.Info5)}});
    Pruefen(m, "dateimanager", r);
    forms::fire(m.cmdCancel, forms::Click{});
  });
  forms::fire(w.cmd_layout_oeffnen, forms::Click{});
  forms::on_modal<Dateimanager>(nullptr);

  // The picture viewer, as a double click on a data picture of the preview opens it.
  auto& bilder = forms::Instance<bildbetrachter>();
  bilder.Zeigen(forms::Picture::Drawn(120, 90, [](HDC dc) {
    const RECT r{0, 0, 120, 90};
    FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH)));
  }));
  offen_.push_back(&bilder);
  {
    // The picture takes the viewer's outer size, its title bar and frame included.
    test::LayoutRules r;
    r.may_stick_out = {F(bilder.bild1)};
    Pruefen(bilder, "bildbetrachter", r);
  }
  bilder.Unload();

  // The debug window, as the main window shows it at start in debug mode: along the bottom of the
  // screen.
  auto& spur = forms::Loaded<debug1>();
  Zeigen(spur);
  spur.Left(0);
  spur.Top(forms::Screen().Height() - spur.Height());
  spur.Width(forms::Screen().Width());
  {
    // The trace box takes the window's outer width at 120 twips from its left edge and keeps its
    // design height of 1335 twips under a window 1530 twips high: it runs past the right and the
    // bottom edge. It is the window's only control, without a label.
    test::LayoutRules r;
    r.may_stick_out = {F(spur.Text1)};
    r.unlabelled = {F(spur.Text1)};
    Pruefen(spur, "debug1", r);
  }
  spur.Unload();

  // The designer's dialogs.
  auto& d = forms::Loaded<designer>();
  d.Combo_varo_hoehe.Text(std::string(layoutdatei::Format_Benutzerdefiniert));
  forms::on_modal<designer_layout_groeße>([&](designer_layout_groeße& g) {
    ++gesehen;
    test::LayoutRules r;
    // The title bar, the preset area and the bottom bar are wider than the window; the close
    // picture lies on the title bar; the labels end 15 twips into the boxes beside them.
    // "ZEV Etikett Diferenz y in mm:" does not fit its 1815 twips on one line in the fonts here.
    r.may_stick_out = {F(g.Picture3), F(g.Picture_format_einstellung), F(g.Picture2)};
    r.overlaps = {{F(g.Picture4), F(g.Picture3)}, {F(g.Label1_4), F(g.Combo_Format)}, {F(g.Label1_1), F(g.hoehe)},
                  {F(g.Label1_3), F(g.anzahl_zeilen)}, {F(g.Label1_5), F(g.anzahl_spalte)}};
    r.may_cut = {F(g.Label_ZEV)};
    Pruefen(g, "designer_layout_groesse", r);
    forms::fire(g.Picture4, forms::Click{});
  });
  d.cmd_Benutzerdef_Varo_Format_Einstellungen_Click();
  forms::on_modal<designer_layout_groeße>(nullptr);

  d.layout_nr = "Namen";
  d.layout_Dateipfad = dir.path() + "\\Namen.lay";
  forms::on_modal<designer_InfoText>([&](designer_InfoText& i) {
    ++gesehen;
    test::LayoutRules r;
    // The title bar's two strips share their ends and run past the window, as does the bottom
    // strip; the panels, the text box, the five info lines and the bottom strip share 15 twips
    // each; the layout's name reaches under the save button. The text box and the info lines
    // stand without labels under their panels' headings.
    r.may_stick_out = {F(i.Picture3), F(i.Picture2), F(i.Picture1)};
    r.overlaps = {{F(i.Picture3), F(i.Picture2)}, {F(i.Picture5), F(i.lbl_pr_info)}, {F(i.Picture6), F(i.Info)},
                  {F(i.Info), F(i.Info2)}, {F(i.Info2), F(i.Info3)}, {F(i.Info3), F(i.Info4)},
                  {F(i.Info4), F(i.Info5)}, {F(i.Info5), F(i.Picture1)},
                  {F(i.lbl_layout_name), F(i.cmd_SPEICHERN_exit)}};
    r.unlabelled = {F(i.lbl_pr_info), F(i.Info), F(i.Info2), F(i.Info3), F(i.Info4), F(i.Info5)};
    Pruefen(i, "designer_infotext", r);
    forms::fire(i.Picture4, forms::Click{});
  });
  d.cmd_info_Click();
  forms::on_modal<designer_InfoText>(nullptr);
  d.layout_nr.clear();
  d.layout_Dateipfad.clear();

  // The data-field picker as a new data field opens it; the layout import's choice of names.
  auto& feld = forms::Instance<designer_Datenfeld_Auswahl>();
  feld.Variable_art = "Datenfeld";
  feld.Load();
  Zeigen(feld);
  {
    // The two title strips share their ends, the right one and the bottom strip run past the
    // window, and the close picture lies on the right strip; the last caption ends 15 twips into
    // its field.
    test::LayoutRules r;
    r.may_stick_out = {F(feld.Picture8), F(feld.Picture1)};
    r.overlaps = {{F(feld.Picture2), F(feld.Picture8)}, {F(feld.Picture4), F(feld.Picture8)},
                  {F(feld.Label4), F(feld.txt_feld)}};
    Pruefen(feld, "designer_datenfeld_auswahl", r);
  }
  feld.Unload();
  auto& kopieren = forms::Instance<designer_layout_kopieren>();
  kopieren.layout_nr_bez.clear();
  Zeigen(kopieren);
  {
    // The prompt above the list names it, 825 twips higher up.
    test::LayoutRules r;
    r.unlabelled = {F(kopieren.Combo_Layout)};
    Pruefen(kopieren, "designer_layout_kopieren", r);
  }
  kopieren.Unload();
  d.Unload();
  EXPECT_EQ(gesehen, 4);
}

}  // namespace
