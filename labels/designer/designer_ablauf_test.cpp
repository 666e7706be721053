// A label made in the designer as a user makes it, from the main window's designer command to the
// printed page: the format, the insert menu, the position fields, the file menu and closing all
// reach the designer as window messages; the layout file manager is answered through its modal
// hook and every prompt is scripted. The main window then takes the saved layout through its
// layout choice, and its preview and a page printed over a recording printer show every object at
// the millimetres the designer gave it.
#include <gtest/gtest.h>
#include <windows.h>

#include <cmath>
#include <cstdlib>
#include <iterator>
#include <string>
#include <vector>

#include "designer/designer.h"
#include "designer/designer_Datenfeld_Auswahl.h"
#include "designer/designer_datei.h"
#include "forms/app.h"
#include "forms/globals.h"
#include "forms/printer_recording.h"
#include "forms/test_bitmap.h"
#include "forms/units.h"
#include "dateimanager/Dateimanager.h"
#include "layoutfile/layout_format.h"
#include "queue/druckprobe.h"
#include "queue/frmlabel_queue1.h"
#include "tests/emf_page.h"
#include "tests/screen.h"
#include "tests/wine_printer.h"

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
  // The main window on the fixture queue, with `layout` as the last layout opened, runs its
  // designer command as the program connects it.
  designer& Entwurf_oeffnen(const std::string& layout) {
    Datenbank_waehlen();
    ini("Check_online_upd", "1");
    ini("cmd_layout_oeffnen_PFAD", layout);
    forms::Instance<frmlabel_queue1>().Standardlayout_Dateipfad.clear();
    auto& w = forms::Loaded<frmlabel_queue1>();
    w.Show();
    w.Entwurf_zeigen = designer_zeigen;
    forms::fire(w.cmd_entwurf, forms::Click{});
    w.Entwurf_zeigen = nullptr;
    return forms::Instance<designer>();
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
  auto& d = Entwurf_oeffnen(leer);
  auto& w = forms::Instance<frmlabel_queue1>();
  ASSERT_EQ(w.adoPrimaryRS.RecordCount(), 3) << "the fixture queue";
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
    Art art;
    float x, y;
  };
  const Neu neue[] = {
      {Art::Lbl_txtfields, 250, 30},
      {Art::Kombi_txtFields, 20, 90},
      {Art::picBarCode, 20, 140},
      {Art::lbl_picBarCode, 150, 140},
      {Art::Img_eigene_Datenpfad, 300, 140},
      {Art::Img_eigene, 400, 140},
  };
  for (const Neu& n : neue) {
    d.Maus_X = n.x;  // the canvas's mouse tracking
    d.Maus_Y = n.y;
    Menue(d, d.Eintrag(n.art));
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


// Content, formatting and the object clipboard, as a user reaches them: menu commands and double
// clicks arrive as window messages, the data-field picker is worked through its list messages, the
// input and colour boxes are scripted. What the designer made is checked in the layout files.
TEST_F(DesignerAblauf, ContentFormattingAndCopiedObjectsReachTheSavedLayouts) {
  // The barcode's picture for the host check comes from this run or from none.
  const char* barcode_bild = std::getenv("VARO_DESIGNER_BARCODE");
  if (barcode_bild) DeleteFileA(test::WindowsPathOf(barcode_bild).c_str());
  const std::string layouts = dir.path() + "\\layouts";
  CreateDirectoryA(layouts.c_str(), nullptr);
  const std::string a = layouts + "\\A.lay", b = layouts + "\\B.lay";
  layoutdatei::Layoutdatei(a, "A").Name_schreiben("A");
  layoutdatei::Layoutdatei(b, "B").Name_schreiben("B");
  auto& d = Entwurf_oeffnen(a);
  ASSERT_TRUE(d.Loaded());
  d.mnu_akt_layout_laden.Caption(a);
  Menue(d, d.mnu_akt_layout_laden);
  ASSERT_EQ(d.layout_nr, "A");

  const std::pair<Art, POINT> neue[] = {{Art::txtFields, {10, 10}},       {Art::Lbl_txtfields, {10, 40}},
                                        {Art::Kombi_txtFields, {10, 70}}, {Art::picBarCode, {10, 110}},
                                        {Art::lbl_picBarCode, {200, 110}}};
  for (const auto& [art, p] : neue) {
    d.Maus_X = static_cast<float>(p.x);
    d.Maus_Y = static_cast<float>(p.y);
    Menue(d, d.Eintrag(art));
  }
  ASSERT_EQ(d.Felder_GESAMT + d.LBL_Felder_GESAMT + d.Kombi_Felder_GESAMT + d.BarCodeLabel_GESAMT +
                d.lbl_BarCodeLabel_GESAMT,
            5);

  // A double click as the mouse gives it: press, release, second press as double click, release.
  auto doppelklick = [](forms::Control& c) {
    HWND h = c.hWnd();
    for (UINT m : {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_LBUTTONUP}) SendMessageA(h, m, 0, MAKELPARAM(3, 3));
  };
  // A list entry picked, or double clicked, as the list box tells its parent.
  auto liste = [](forms::ListBox& l, const std::string& eintrag, bool doppelt) {
    HWND h = l.hWnd();
    const int i = static_cast<int>(SendMessageA(h, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                                reinterpret_cast<LPARAM>(eintrag.c_str())));
    ASSERT_GE(i, 0) << eintrag;
    SendMessageA(h, LB_SETCURSEL, static_cast<WPARAM>(i), 0);
    SendMessageA(GetParent(h), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(h), LBN_SELCHANGE), reinterpret_cast<LPARAM>(h));
    if (doppelt)
      SendMessageA(GetParent(h), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(h), LBN_DBLCLK), reinterpret_cast<LPARAM>(h));
  };
  auto klick = [](forms::Control& c) {
    SendMessageA(c.hWnd(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 2));
    SendMessageA(c.hWnd(), WM_LBUTTONUP, 0, MAKELPARAM(2, 2));
  };

  // The data field takes the queue's column "Name" by a double click in the picker's group "ALLE".
  forms::on_modal<designer_Datenfeld_Auswahl>([&](designer_Datenfeld_Auswahl& p) {
    liste(p.List1, "ALLE", false);
    liste(p.List2, "Name", true);
  });
  doppelklick(d.txtFields[1]);
  EXPECT_EQ(d.txtFields[1].Text(), "Name");
  // The combination field: a template with two columns, taken with OK.
  forms::on_modal<designer_Datenfeld_Auswahl>([&](designer_Datenfeld_Auswahl& p) {
    liste(p.List1, "ALLE", false);
    liste(p.List2, "Vorname", true);
    SendMessageA(p.txt_feld.hWnd(), WM_SETTEXT, 0, reinterpret_cast<LPARAM>((p.txt_feld.Text() + " ").c_str()));
    liste(p.List2, "Name", true);
    klick(p.cmd_SPEICHERN_exit);
  });
  doppelklick(d.Kombi_txtFields[1]);
  EXPECT_EQ(d.Kombi_txtFields[1].Text(), "<<Vorname>> <<Name>>");
  // The data barcode: the column "id".
  d.akt_picBarCode = 1;
  forms::on_modal<designer_Datenfeld_Auswahl>([&](designer_Datenfeld_Auswahl& p) {
    liste(p.List1, "ALLE", false);
    liste(p.List2, "id", true);
  });
  doppelklick(d.picBarCode[1]);
  forms::on_modal<designer_Datenfeld_Auswahl>(nullptr);
  EXPECT_EQ(d.picBarCode[1].ToolTipText(), "id");
  // The fixed text and the fixed-text barcode through their input boxes.
  script.expect_input("Hier einen beliebigen immer gleich bleibenden Text eingeben...", "Fester Text");
  doppelklick(d.Lbl_txtfields[1]);
  EXPECT_EQ(d.Lbl_txtfields[1].Text(), "Fester Text");
  d.akt_picBarCode = 0;
  d.akt_lbl_picBarCode = 1;
  d.lbl_picBarCode[1].Width(400);  // pixels: room for the stop character
  d.lbl_picBarCode[1].Height(60);
  script.expect_input("Text:", "VARO-7");
  doppelklick(d.lbl_picBarCode[1]);
  EXPECT_EQ(d.lbl_picBarCode[1].ToolTipText(), "VARO-7");

  // The bars drawn on the canvas, with a white margin, for zbarimg on the host.
  if (barcode_bild) {
    const forms::Picture balken = d.lbl_picBarCode[1].Image();
    const int rand = 40;
    const forms::Picture bild = forms::Picture::Drawn(balken.Width() + 2 * rand, balken.Height() + 2 * rand, [&](HDC dc) {
      RECT r{0, 0, balken.Width() + 2 * rand, balken.Height() + 2 * rand};
      FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
      balken.Draw(dc, rand, rand, balken.Width(), balken.Height());
    });
    EXPECT_TRUE(forms::SavePicture(bild, test::WindowsPathOf(barcode_bild)));
  }

  // Formatting the fixed text with the toolbar: bold by its button, red through the colour box,
  // 12 points typed into the size box and taken with Enter.
  d.akt_lbl_picBarCode = 0;
  d.akt_Lbl_txtfields = 1;
  Tippen(d.txt_laenge, "20");
  SendMessageA(d.cmd_fett.hWnd(), BM_CLICK, 0, 0);
  test::pump(50);
  EXPECT_TRUE(d.Lbl_txtfields[1].GetFont().Bold);
  script.expect(forms::Prompt::ColorDialog, "", forms::Answer{forms::vbOK, "", 0x0000FF});
  klick(d.Bildfarbe_waehlen);
  EXPECT_EQ(d.Lbl_txtfields[1].ForeColor(), 0x0000FFu);
  HWND groesse = d.txt_schriftgroesse.hWnd();
  SetWindowTextA(groesse, "12");
  SendMessageA(groesse, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(groesse), CBN_EDITCHANGE), 0);
  d.txt_schriftgroesse.Text("12");
  int enter = 13;
  forms::fire(d.txt_schriftgroesse, forms::KeyPress{enter});
  EXPECT_NEAR(d.Lbl_txtfields[1].FontSize(), 12, 0.3);

  // Duplicated: the marked fixed text gets a twin 7 pixels lower and further right.
  d.Lbl_txtfields[1].BackColor(0xFFC0C0);
  d.picSource.ScaleMode(forms::vbPixels);
  Menue(d, d.markierte_objekte_duplizieren);
  ASSERT_EQ(d.LBL_Felder_GESAMT, 2);
  EXPECT_EQ(d.Lbl_txtfields[2].Text(), "Fester Text");
  EXPECT_NEAR(d.Lbl_txtfields[2].Top() - d.Lbl_txtfields[1].Top(), 7, 0.01);
  Menue(d, d.mnu_objekt_nicht_markieren);

  // Every object marked and copied, layout A saved, layout B opened, the copies pasted, B saved.
  Menue(d, d.mnu_alle_objekte_markieren);
  Menue(d, d.mnu_markierte_objekte_in_zwischenablage_kopieren);
  EXPECT_EQ(d.Zwischenablage_Objekte.Anzahl(Art::Lbl_txtfields), 2);
  Menue(d, d.Layout_speichern);
  d.mnu_akt_layout_laden.Caption(b);
  Menue(d, d.mnu_akt_layout_laden);
  ASSERT_EQ(d.layout_nr, "B");
  ASSERT_EQ(d.LBL_Felder_GESAMT, 0);
  Menue(d, d.mnu_markierte_objekte_aus_zwischenablage_einfügen);
  EXPECT_EQ(d.LBL_Felder_GESAMT, 2);
  EXPECT_EQ(d.lbl_BarCodeLabel_GESAMT, 1);
  Menue(d, d.Layout_speichern);

  const auto in_a = layoutdatei::Layout_laden(a, "A");
  const auto in_b = layoutdatei::Layout_laden(b, "B");
  struct Erwartet {
    Art art;
    int index;
    std::string inhalt;
  };
  const Erwartet erwartet[] = {{Art::txtFields, 1, "Name"},
                               {Art::Lbl_txtfields, 1, "Fester Text"},
                               {Art::Lbl_txtfields, 2, "Fester Text"},
                               {Art::Kombi_txtFields, 1, "<<Vorname>> <<Name>>"},
                               {Art::picBarCode, 1, "id"},
                               {Art::lbl_picBarCode, 1, "VARO-7"}};
  for (const auto* l : {&in_a, &in_b}) {
    SCOPED_TRACE(l->name);
    for (const auto& e : erwartet) {
      const etikettenlayout::Objekt* o = l->objekt(e.art, e.index);
      ASSERT_NE(o, nullptr) << etikettenlayout::Artnummer(e.art) << "/" << e.index;
      EXPECT_EQ(o->inhalt.value_or("?"), e.inhalt);
      if (e.art == Art::Lbl_txtfields) {
        EXPECT_EQ(o->fett, true);
        EXPECT_EQ(o->farbe, 255) << "red";
        EXPECT_NEAR(o->schriftgroesse.value_or(0), 12, 0.3);
      }
    }
  }
  // Pasted where the copies lay: 7 pixels right of and below the objects of A.
  const double px = 25.4 / 96;
  EXPECT_NEAR(*in_b.objekt(Art::txtFields, 1)->links - *in_a.objekt(Art::txtFields, 1)->links, 7 * px, 0.05);
  EXPECT_NEAR(*in_b.objekt(Art::txtFields, 1)->oben - *in_a.objekt(Art::txtFields, 1)->oben, 7 * px, 0.05);
}

}  // namespace
