// A label made in the designer as a user makes it, from the main window's designer command to the
// printed page: the format, the insert menu, the position fields, the file menu and closing all
// reach the designer as window messages; the layout file manager is answered through its modal
// hook and every prompt is scripted. The main window then takes the saved layout through its
// layout choice, and its preview and a page printed over a recording printer show every object at
// the millimetres the designer gave it.
#include <gtest/gtest.h>
#include <windows.h>

#include <cmath>
#include <iterator>
#include <string>
#include <vector>

#include "designer/designer.h"
#include "designer/designer_datei.h"
#include "forms/app.h"
#include "forms/globals.h"
#include "forms/printer_recording.h"
#include "forms/test_bitmap.h"
#include "forms/units.h"
#include "layoutfile/Dateimanager.h"
#include "layoutfile/layout_format.h"
#include "queue/druckprobe.h"
#include "queue/frmlabel_queue1.h"
#include "tests/emf_page.h"
#include "tests/screen.h"

namespace {

using Art = etikettenlayout::Art;

// 192 dots per inch, as the queue's print tests use.
constexpr int kDpi = 192;
const char kDrucker[] = "Etiketten EMF";
// Two rows of 150 mm a sheet.
const druckprobe::Format kFormat{"10,5*14,80 cm (Hochformat)", 150, 203, 2, 1, false};

// The main window of the queue tests; the designer it opens is closed again whatever the test
// reached.
class DesignerAblauf : public druckprobe::Hauptfenster {
 protected:
  void TearDown() override {
    forms::on_modal<Dateimanager>(nullptr);
    if (auto& d = forms::Instance<designer>(); d.Loaded()) d.Unload();
    Hauptfenster::TearDown();
    EXPECT_TRUE(script.done());
  }
  // A menu item chosen: the command the menu bar sends.
  static void Menue(forms::Form& f, forms::Menu& item) {
    SendMessageA(f.hWnd(), WM_COMMAND, MAKEWPARAM(item.id(), 0), 0);
  }
  // Text typed into a text box: the edit control takes it and notifies its change.
  static void Tippen(forms::TextBox& t, const std::string& text) {
    SendMessageA(t.hWnd(), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
  }
  static void Enter(forms::TextBox& t) {
    SendMessageA(t.hWnd(), WM_KEYDOWN, VK_RETURN, 0);
    SendMessageA(t.hWnd(), WM_KEYUP, VK_RETURN, 0);
  }
};

TEST_F(DesignerAblauf, ALabelMadeInTheDesignerIsPreviewedAndPrintedWhereItWasPut) {
  forms::RecordingPrintSystem system{{"Anderer", kDrucker}, forms::SheetGeometry(210, 297, kDpi, kDpi, 5)};
  forms::set_print_system(&system);
  test::AtScopeEnd kein_drucker([] { forms::set_print_system(nullptr); });
  const std::string layouts = dir.path() + "\\layouts";
  CreateDirectoryA(layouts.c_str(), nullptr);
  CreateDirectoryA((dir.path() + "\\bilder").c_str(), nullptr);
  test::write_file(dir.path() + "\\bilder\\1.bmp", forms::test::Bmp(8, 8, RGB(0, 0, 255)));
  const std::string leer = layouts + "\\Leer.lay";
  layoutdatei::Layoutdatei(leer, "Leer").Name_schreiben("Leer");
  Datenbank_waehlen();
  ini("Check_online_upd", "1");
  ini("cmd_layout_oeffnen_PFAD", leer);
  forms::Instance<frmlabel_queue1>().Standardlayout_Dateipfad.clear();
  auto& w = forms::Loaded<frmlabel_queue1>();
  ASSERT_EQ(w.adoPrimaryRS.RecordCount(), 3) << "the fixture queue";
  w.Show();

  // The designer command, connected as the program connects it.
  w.Entwurf_zeigen = designer_zeigen;
  forms::fire(w.cmd_entwurf, forms::Click{});
  w.Entwurf_zeigen = nullptr;
  auto& d = forms::Instance<designer>();
  ASSERT_TRUE(d.Loaded());
  ASSERT_TRUE(d.Visible());
  EXPECT_EQ(d.mnu_akt_layout_laden.Caption(), leer);

  // The format chosen in its list.
  {
    HWND combo = d.Combo_varo_hoehe.hWnd();
    int i = 0;
    while (i < d.Combo_varo_hoehe.ListCount() && *d.Combo_varo_hoehe.List(i) != kFormat.name) ++i;
    ASSERT_LT(i, d.Combo_varo_hoehe.ListCount());
    SendMessageA(combo, CB_SETCURSEL, static_cast<WPARAM>(i), 0);
    SendMessageA(GetParent(combo), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(combo), CBN_SELCHANGE),
                 reinterpret_cast<LPARAM>(combo));
    EXPECT_EQ(d.Combo_varo_hoehe.Text(), kFormat.name);
  }
  Tippen(d.txt_einzug_oben, druckprobe::mm(druckprobe::kEinzugOben));
  Tippen(d.txt_einzug_links, druckprobe::mm(druckprobe::kEinzugLinks));

  // The first object, a data field, appears where the mouse last was over the canvas: before any
  // move, the top-left corner. Marked alone, the position fields move it.
  Menue(d, d.mnu_insert_new_datenfeld);
  ASSERT_EQ(d.Felder_GESAMT, 1);
  Tippen(d.txtFields[1], "Name");
  Menue(d, d.mnu_alle_objekte_markieren);
  Tippen(d.txt_position_info_x, "30");
  Enter(d.txt_position_info_x);
  Tippen(d.txt_position_info_y, "8.5");
  Enter(d.txt_position_info_y);
  Menue(d, d.mnu_objekt_nicht_markieren);

  // The other six kinds, each where the mouse stood (canvas pixels) when the menu was chosen.
  struct Neu {
    forms::Menu designer::*item;
    Art art;
    float x, y;
  };
  const Neu neue[] = {
      {&designer::mnu_insert_new_Label, Art::Lbl_txtfields, 250, 30},
      {&designer::mnu_insert_new_Kombinationsfeld, Art::Kombi_txtFields, 20, 90},
      {&designer::mnu_insert_new_barcode, Art::picBarCode, 20, 140},
      {&designer::mnu_insert_new_barcode_label, Art::lbl_picBarCode, 150, 140},
      {&designer::mnu_insert_new_Bild_daten, Art::Img_eigene_Datenpfad, 300, 140},
      {&designer::mnu_insert_new_Bild, Art::Img_eigene, 400, 140},
  };
  for (const Neu& n : neue) {
    d.Maus_X = n.x;  // the canvas's mouse tracking
    d.Maus_Y = n.y;
    Menue(d, d.*(n.item));
    ASSERT_EQ(d.Anzahl(n.art), 1) << etikettenlayout::Artnummer(n.art);
  }
  Tippen(d.Lbl_txtfields[1], druckprobe::kFesterText);
  Tippen(d.Kombi_txtFields[1], "<<Name>>, <<Vorname>>");
  EXPECT_EQ(d.txtFields[1].Text(), "Name");
  // Contents of barcodes and pictures, as their dialogs leave them.
  d.picBarCode[1].ToolTipText("id");
  d.lbl_picBarCode[1].ToolTipText(druckprobe::kFesterCode);
  d.Img_eigene_Datenpfad[1].ToolTipText("*APLICATION_PATH*\\bilder\\<<ID>>.bmp");

  // Where the designer put each object, in millimetres of the label.
  struct Platz {
    Art art;
    double links, oben;
  };
  std::vector<Platz> plaetze;
  d.picSource.ScaleMode(forms::vbMillimeters);
  for (Art art : etikettenlayout::Alle_Arten) plaetze.push_back({art, d.Element(art, 1)->Left(), d.Element(art, 1)->Top()});
  d.picSource.ScaleMode(forms::vbPixels);
  auto platz = [&](Art art) {
    for (const auto& p : plaetze)
      if (p.art == art) return druckprobe::Platz{p.links, p.oben};
    return druckprobe::Platz{-1, -1};
  };
  EXPECT_NEAR(platz(Art::txtFields).links, 30, 0.01) << "moved by the X field";
  EXPECT_NEAR(platz(Art::txtFields).oben, 8.5, 0.01) << "moved by the Y field";

  // Saved as a new layout, its file chosen in the file manager; a layout without a name takes the
  // file manager's "Layout".
  const std::string datei = layouts + "\\Eigenes.lay";
  std::string modus;
  forms::on_modal<Dateimanager>([&](Dateimanager& m) {
    modus = m.mainfenster_dateimanager;
    m.txt_suche1.Text("Eigenes");
    forms::fire(m.cmd_SPEICHERN_exit, forms::Click{});
  });
  script.expect_msgbox("Datei wurde gespeichert in: " + datei, forms::vbOK);
  Menue(d, d.Layout_speichern_unter);
  forms::on_modal<Dateimanager>(nullptr);
  EXPECT_EQ(modus, "speichern");
  ASSERT_EQ(d.layout_Dateipfad, datei);
  EXPECT_EQ(d.layout_nr, "Layout");
  Menue(d, d.mnu_exit);
  EXPECT_FALSE(d.Loaded());

  // The main window's layout choice takes it.
  forms::on_modal<Dateimanager>([](Dateimanager& m) {
    for (int i = 0; i < m.Listbox_externe_texte.ListCount(); ++i)
      if (*m.Listbox_externe_texte.List(i) == "Eigenes.lay") m.Listbox_externe_texte.ListIndex(i);
    forms::fire(m.cmdOK, forms::Click{});
  });
  forms::fire(w.cmd_layout_oeffnen, forms::Click{});
  forms::on_modal<Dateimanager>(nullptr);
  ASSERT_EQ(w.layout_nr, "Layout");
  EXPECT_EQ(w.layout_Dateipfad, datei);
  EXPECT_EQ(w.Etikettenformat, kFormat.name);
  w.Standardlayout_Dateipfad.clear();

  // The preview: each object's window at the designer's millimetres, in screen pixels of the canvas.
  test::pump(300);
  HWND vorschau = w.picSource.hWnd();
  const double px_je_mm = 1440.0 / 25.4 / forms::TwipsPerPixel();
  struct Gezeigt {
    Art art;
    forms::Control* c;
  };
  const Gezeigt gezeigt[] = {
      {Art::txtFields, &w.txtFields[1]},         {Art::Lbl_txtfields, &w.Lbl_txtfields[1]},
      {Art::Kombi_txtFields, &w.Kombi_txtFields[1]}, {Art::picBarCode, &w.picBarCode[1]},
      {Art::lbl_picBarCode, &w.lbl_picBarCode[1]},   {Art::Img_eigene_Datenpfad, &w.Img_eigene_Datenpfad_teilfeld_show[1]},
  };
  for (const auto& g : gezeigt) {
    SCOPED_TRACE(etikettenlayout::Artnummer(g.art));
    ASSERT_NE(g.c->hWnd(), nullptr);
    EXPECT_TRUE(IsWindowVisible(g.c->hWnd()));
    RECT r{};
    GetWindowRect(g.c->hWnd(), &r);
    MapWindowPoints(HWND_DESKTOP, vorschau, reinterpret_cast<POINT*>(&r), 2);
    EXPECT_NEAR(r.left, platz(g.art).links * px_je_mm, 1);
    EXPECT_NEAR(r.top, platz(g.art).oben * px_je_mm, 1);
  }
  EXPECT_EQ(w.Img_eigene.Count(), 1) << "own pictures are the designer's alone";
  // Pixels: the record's picture at its place, the name's dark strokes inside the data field.
  const auto bild = platz(Art::Img_eigene_Datenpfad);
  EXPECT_EQ(test::client_pixel(vorschau, static_cast<int>((bild.links + 1) * px_je_mm),
                               static_cast<int>((bild.oben + 1) * px_je_mm)),
            RGB(0, 0, 255));
  {
    const auto feld = platz(Art::txtFields);
    HDC dc = GetDCEx(vorschau, nullptr, DCX_CACHE | DCX_PARENTCLIP);
    int dunkel = 0, davor = 0;
    for (int y = static_cast<int>(feld.oben * px_je_mm); y < (feld.oben + 4) * px_je_mm; ++y) {
      for (int x = static_cast<int>(feld.links * px_je_mm); x < (feld.links + 15) * px_je_mm; ++x)
        dunkel += test::grey_of(GetPixel(dc, x, y)) < 100;
      for (int x = 0; x < static_cast<int>(15 * px_je_mm); ++x) davor += test::grey_of(GetPixel(dc, x, y)) < 100;
    }
    ReleaseDC(vorschau, dc);
    EXPECT_GT(dunkel, 10) << "\"Meier\" drawn where the field was moved to";
    EXPECT_EQ(davor, 0) << "nothing left where the field was made";
  }

  // The printed page of record 1: texts and pictures at the designer's millimetres.
  w.DRUCKER = kDrucker;
  w.Druck_DS_VON = 1;
  w.Druck_DS_BIS = 2;
  w.DRUCK_Zeile_Beginn = 0;
  w.Etiketten_drucken();
  ASSERT_EQ(system.jobs().size(), 1u);
  const auto& job = system.jobs()[0];
  ASSERT_EQ(job.pages.size(), 1u);
  const auto& g = job.pages[0].geometry;
  const auto seite = test::ReadEmf(job.pages[0].emf());
  auto geraet = [&](Art art) {
    return druckprobe::Geraet(kFormat, druckprobe::Lage{0, 0, 0}, platz(art), g.dpi_x, g.dpi_y, g.height);
  };
  struct Text {
    Art art;
    std::string text;
  };
  const Text texte[] = {{Art::txtFields, "Meier"}, {Art::Lbl_txtfields, druckprobe::kFesterText},
                        {Art::Kombi_txtFields, "Meier, Anna"}};
  ASSERT_EQ(seite.texts.size(), std::size(texte));
  for (const auto& t : texte) {
    SCOPED_TRACE(t.text);
    const auto p = geraet(t.art);
    bool gefunden = false;
    for (const auto& e : seite.texts)
      gefunden |= e.text == t.text && std::abs(e.x - p.x) <= 1 && std::abs(e.y - p.y) <= 1;
    EXPECT_TRUE(gefunden) << "expected at " << p.x << ", " << p.y;
  }
  test::Playback blatt(job.pages[0].emf(), g.sheet_width, g.sheet_height);
  ASSERT_TRUE(blatt.ok());
  for (Art art : {Art::picBarCode, Art::lbl_picBarCode, Art::Img_eigene_Datenpfad}) {
    SCOPED_TRACE(etikettenlayout::Artnummer(art));
    const auto p = geraet(art);
    bool gefunden = false;
    for (const auto& b : seite.bitmaps) gefunden |= std::abs(b.dest.left - p.x) <= 1 && std::abs(b.dest.top - p.y) <= 1;
    EXPECT_TRUE(gefunden) << "expected at " << p.x << ", " << p.y;
  }
  const auto bp = geraet(Art::Img_eigene_Datenpfad);
  EXPECT_EQ(blatt.pixel(static_cast<int>(bp.x) + g.offset_x + 4, static_cast<int>(bp.y) + g.offset_y + 4), RGB(0, 0, 255))
      << "the record's picture on the played-back page";
}

}  // namespace
