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
#include "forms/forms.h"
#include "forms/globals.h"
#include "foundation/Dialog.h"
#include "foundation/einstellungen_form.h"
#include "foundation/frmSplash.h"
#include "patients/Input1.h"
#include "patients/varo_connector_suche.h"
#include "print/DATUM_WAHL.h"
#include "queue/frmlabel_queue1.h"
#include "queue/frmlabel_queue1_suche.h"
#include "queue/hauptfenster_probe.h"
#include "tests/cheap_keys.h"
#include "tests/fresh_folder.h"
#include "tests/layout_check.h"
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

}  // namespace
