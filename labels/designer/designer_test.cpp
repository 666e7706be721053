#include "designer/designer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "designer/designer_bilder.h"
#include "forms/app.h"
#include "forms/globals.h"
#include "base/vb_convert.h"
#include "foundation/programm_bezeichnungen.h"
#include "layoutfile/layout_format.h"
#include "forms/test_bitmap.h"
#include "tests/code39.h"
#include "tests/screen.h"
#include "designer/designer_testfenster.h"
#include "tests/temp_folder.h"

// Readable failures of layout comparisons.
namespace etikettenlayout {
void PrintTo(const Objekt& o, std::ostream* os) {
  auto z = [&](const char* n, const auto& v) {
    if (v) *os << " " << n << "=" << *v;
  };
  *os << "{" << Artnummer(o.art) << "/" << o.index;
  z("inhalt", o.inhalt), z("oben", o.oben), z("links", o.links), z("breite", o.breite), z("hoehe", o.hoehe);
  z("groesse", o.schriftgroesse), z("farbe", o.farbe), z("fett", o.fett), z("kursiv", o.kursiv);
  z("unter", o.unterstrichen), z("rahmen", o.rahmen), z("sh", o.strichhoehe), z("sb", o.strichbreite);
  z("bl", o.bildlauf);
  *os << "}";
}
void PrintTo(const Layout& l, std::ostream* os) {
  *os << l.name << "|" << l.format << "|" << l.benutzerdef_X << "|" << l.benutzerdef_Y << "|" << l.benutzerdef_zeilen
      << "|" << l.benutzerdef_spalten << "|" << l.spezial_oben_Faktor << "|" << l.max_medikationen << "|"
      << l.druck_als_text << "|" << l.schriftart << "|" << l.einzug_oben << "|" << l.einzug_links << "| anzahl";
  for (double a : l.anzahl) *os << " " << a;
  *os << " |" << l.objekte.size() << " objects";
}
}  // namespace etikettenlayout

namespace {

using Art = etikettenlayout::Art;
constexpr COLORREF Markiert = 0xFFC0C0;
constexpr COLORREF Weiss = 0xFFFFFF;

// The designer shown in a program folder of its own; every prompt must be scripted.
class Designer : public DesignerFenster {
 protected:
  void SetUp() override {
    DesignerFenster::SetUp();
    test::pump(50);
  }
  void TearDown() override {
    DesignerFenster::TearDown();
    forms::set_launcher(nullptr);
    programm_bezeichnungen::Edition.clear();
  }
  // The canvas pixel at a point given in millimetres from its top-left corner.
  COLORREF Leinwand_mm(double x, double y) {
    return test::client_pixel(d.picSource.hWnd(), Px(x), Px(y));
  }
  static int Px(double mm) { return static_cast<int>(std::lround(mm * 96 / 25.4)); }
  static SIZE Client(HWND h) {
    RECT rc{};
    GetClientRect(h, &rc);
    return {rc.right, rc.bottom};
  }
  // Inserts one object of a kind at (x, y) pixels through the insert menu.
  void Einfuegen(forms::Menu& item, float x = 0, float y = 0) {
    d.Maus_X = x;
    d.Maus_Y = y;
    forms::fire(item, forms::Click{});
  }
  std::vector<std::string> Loeschliste() {
    std::vector<std::string> v;
    for (int i = 0; i < d.List_zu_loeschen.ListCount(); ++i) v.push_back(*d.List_zu_loeschen.List(i));
    return v;
  }
};

TEST_F(Designer, FontListsAndWheel) {
  ASSERT_GT(d.Combo_Schriftart.ListCount(), 0);
  EXPECT_EQ(d.Combo_Schriftart.Text(), "MS Sans Serif") << "the setting's default";

  // The size list holds the sizes the font really has, each once and rising, and shows 8.
  ASSERT_GT(d.txt_schriftgroesse.ListCount(), 0);
  double last = 0;
  for (int i = 0; i < d.txt_schriftgroesse.ListCount(); ++i) {
    double v = vb::CDbl(*d.txt_schriftgroesse.List(i)).value_or(-1);
    EXPECT_GT(v, last) << i;
    last = v;
  }
  EXPECT_LE(last, 61);
  EXPECT_EQ(d.txt_schriftgroesse.Text(), "8");

  // The wheel moves the canvas bar by its large change, clamped; the first change sets its
  // maximum to 245 and moves the canvas up by the value in millimetres.
  const double oben = d.picSource.Top();
  SendMessageA(d.hWnd(), WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA), 0);
  EXPECT_EQ(d.VScroll_picsource.Value(), 0);
  EXPECT_EQ(d.VScroll_picsource.Max(), 32767) << "no change at 0, so the start maximum stays";
  SendMessageA(d.hWnd(), WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-WHEEL_DELTA)), 0);
  EXPECT_EQ(d.VScroll_picsource.Value(), 1);
  EXPECT_EQ(d.VScroll_picsource.Max(), 245);
  EXPECT_NEAR(d.picSource.Top(), oben - 1, 0.1);
  d.VScroll_picsource.LargeChange(5);
  d.VScroll_picsource.Value(243);
  SendMessageA(d.hWnd(), WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-WHEEL_DELTA)), 0);
  EXPECT_EQ(d.VScroll_picsource.Value(), 245);
  SendMessageA(d.hWnd(), WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA), 0);
  EXPECT_EQ(d.VScroll_picsource.Value(), 240);

  // The horizontal bar: value 1 puts the canvas at the window's edge, 0 one millimetre right of
  // it; its maximum becomes the canvas's width.
  d.HScroll_picsource.Value(1);
  EXPECT_NEAR(d.picSource.Left(), 0, 0.01);
  EXPECT_EQ(d.HScroll_picsource.Max(), 210);
  d.HScroll_picsource.Value(0);
  EXPECT_NEAR(d.picSource.Left(), 1, 0.01);
}

TEST_F(Designer, StartState) {
  EXPECT_EQ(d.Caption(), "Entwurf");
  for (Art art : etikettenlayout::Alle_Arten) EXPECT_EQ(d.Anzahl(art), 0);
  EXPECT_EQ(d.layout_Dateipfad, dir.path() + "\\config.ini");
  EXPECT_FALSE(d.mnu_markierte_objekte_aus_zwischenablage_einfügen.Enabled());
  EXPECT_EQ(d.Combo_varo_hoehe.Text(), "10,5* 7,40 cm (Hochformat)");
  // The text templates lie off the canvas and are white, like every text element after start.
  d.picSource.ScaleMode(forms::vbMillimeters);
  EXPECT_NEAR(d.txtFields[0].Left(), -50, 0.01);
  EXPECT_NEAR(d.Lbl_txtfields[0].Top(), -50, 0.01);
  for (auto* feld : {&d.txtFields, &d.Lbl_txtfields, &d.Kombi_txtFields}) EXPECT_EQ((*feld)[0].BackColor(), Weiss);
  EXPECT_EQ(d.picBarCode[0].BackColor(), 0xC0FFFFu) << "barcode and picture templates keep their colours";
  EXPECT_EQ(d.Img_eigene_Datenpfad[0].BackColor(), 0x80000005u);
  // The legacy pictures stay hidden; the edition decides the two extra items.
  for (forms::PictureBox* b : d.Altbilder()) EXPECT_FALSE(b->Visible());
  EXPECT_FALSE(d.mnu_konvert_old_bilder_in_new_bilder_Objects.Visible());

  // A smaller window moves the status bar and the scroll bars to its edges, never the canvas.
  const double links = d.picSource.Left(), oben = d.picSource.Top(), breite = d.picSource.Width();
  d.Move(0, 0, 9000, 6000);
  test::pump(50);
  EXPECT_NEAR(d.picSource.Left(), links, 0.01);
  EXPECT_NEAR(d.picSource.Top(), oben, 0.01);
  EXPECT_NEAR(d.picSource.Width(), breite, 0.01);
  EXPECT_NEAR(d.picture_Status_Leiste_unten.Top() + d.picture_Status_Leiste_unten.Height(), d.ScaleHeight(), 0.1);
  EXPECT_NEAR(d.VScroll_picsource.Left() + d.VScroll_picsource.Width(), d.ScaleWidth(), 0.1);
  EXPECT_NEAR(d.HScroll_picsource.Top() + d.HScroll_picsource.Height(),
              d.ScaleHeight() - d.picture_Status_Leiste_unten.Height(), 0.1);
}

// Each format sizes the canvas (pixels at 96 dpi) and shows its background; the custom button is
// enabled only for the custom and the A4 card formats.
TEST_F(Designer, LabelFormats) {
  struct Fall {
    const char* text;
    int breite, hoehe;  // mm
    bool knopf;
    POINT etikett;  // a pixel in a label area of this background, outside that of the one before
  };
  const Fall faelle[] = {
      {"10,5*14,80 cm (Hochformat)", 210, 130, false, {30, 460}},
      {"14,8*10,5 cm (Querformat)", 300, 110, false, {388, 30}},
      {"9,0*10,5 cm (ELTRON)", 95, 130, false, {30, 460}},
      {"ZEV-TRIMCARD-VARO A4", 150, 210, true, {100, 600}},
      {"10,5* 7,40 cm (Hochformat)", 210, 75, false, {760, 30}},
  };
  for (const Fall& f : faelle) {
    SCOPED_TRACE(f.text);
    d.Combo_varo_hoehe.Text(f.text);
    forms::fire(d.Combo_varo_hoehe, forms::Click{});
    const SIZE s = Client(d.picSource.hWnd());
    EXPECT_NEAR(s.cx, Px(f.breite), 1);
    EXPECT_NEAR(s.cy, Px(f.hoehe), 1);
    EXPECT_EQ(d.cmd_Benutzerdef_Varo_Format_Einstellungen.Enabled(), f.knopf);
    // The background is drawn unscaled from the corner: its label areas show their tan, the
    // corner pixel the paper.
    EXPECT_EQ(test::client_pixel(d.picSource.hWnd(), f.etikett.x, f.etikett.y), designer_bilder::Etikettenfarbe);
    EXPECT_EQ(test::client_pixel(d.picSource.hWnd(), 1, 1), designer_bilder::Papierfarbe);
  }

  // A text that is no format keeps size and background and disables the button.
  d.Combo_varo_hoehe.Text("ZEV-TRIMCARD-VARO A4");
  forms::fire(d.Combo_varo_hoehe, forms::Click{});
  d.Combo_varo_hoehe.Text("irgendwas");
  forms::fire(d.Combo_varo_hoehe, forms::Click{});
  EXPECT_NEAR(Client(d.picSource.hWnd()).cy, Px(210), 1);
  EXPECT_FALSE(d.cmd_Benutzerdef_Varo_Format_Einstellungen.Enabled());
}

// The custom format grows the canvas (never shrinks it) and draws a grey box of the custom size
// at its corner on the plain back colour.
TEST_F(Designer, CustomFormatBox) {
  d.Combo_varo_hoehe.Text("ZEV-TRIMCARD-VARO A4");
  forms::fire(d.Combo_varo_hoehe, forms::Click{});
  d.benutzerdef_X = vb::CStr(100.0);
  d.benutzerdef_Y = vb::CStr(50.5);  // the locale's decimal form
  d.Combo_varo_hoehe.Text("Benutzerdefiniert");
  forms::fire(d.Combo_varo_hoehe, forms::Click{});
  EXPECT_NEAR(Client(d.picSource.hWnd()).cx, Px(150), 1) << "never shrinks";
  EXPECT_NEAR(Client(d.picSource.hWnd()).cy, Px(210), 1);
  EXPECT_TRUE(d.cmd_Benutzerdef_Varo_Format_Einstellungen.Enabled());
  EXPECT_FALSE(d.Picture_benutzerdef.Visible());
  EXPECT_EQ(Leinwand_mm(5, 5), 0xC0C0C0u);
  EXPECT_EQ(Leinwand_mm(99, 50), 0xC0C0C0u) << "the fraction counts";
  EXPECT_EQ(Leinwand_mm(101, 5), Weiss);
  EXPECT_EQ(Leinwand_mm(5, 52), Weiss);

  // Larger than the canvas: it grows; empty values become 1.
  d.benutzerdef_X = "320";
  d.benutzerdef_Y = "";
  d.Combo_varo_hoehe.Text("Benutzerdefiniert (Querformat)");
  forms::fire(d.Combo_varo_hoehe, forms::Click{});
  EXPECT_NEAR(Client(d.picSource.hWnd()).cx, Px(320), 1);
  EXPECT_EQ(d.benutzerdef_Y, "1");
  EXPECT_EQ(Leinwand_mm(0.5, 2), Weiss) << "a 1 mm high box";

  // Letters cannot size the box: the canvas stays as it is and the window stays usable.
  d.benutzerdef_X = "breit";
  d.picSource.ScaleMode(forms::vbPixels);
  forms::fire(d.Combo_varo_hoehe, forms::Click{});
  EXPECT_NEAR(Client(d.picSource.hWnd()).cx, Px(320), 1);
  EXPECT_EQ(d.picSource.ScaleMode(), forms::vbPixels) << "the scale it had is kept";
}

// One object of each kind from the insert menu: place, size, colour, front, count; barcodes show
// their bars' scroll bars and take their start values.
TEST_F(Designer, CreatingObjects) {
  struct Fall {
    const char* eintrag;  // the caption of the kind's insert entry
    Art art;
    std::uint32_t farbe;
  };
  const Fall faelle[] = {
      {"neues Kombinationsfeld", Art::Kombi_txtFields, 0xFFFFC0},
      {"neues Datenfeld", Art::txtFields, 0xC0E0FF},
      {"neues Label", Art::Lbl_txtfields, 0xC0C0FF},
      {"neuer Bar Code", Art::picBarCode, 0xC0FFFF},
      {"neues Bar Code Label", Art::lbl_picBarCode, 0x80FF80},
      {"neue Grafik", Art::Img_eigene_Datenpfad, 0x80000005},
      {"neue Grafik", Art::Img_eigene, 0x80000005},
  };
  // The insert menu keeps its order: by kind as the window has always shown them, the clipboard's
  // entry after them.
  const Art menuefolge[] = {Art::Kombi_txtFields, Art::Img_eigene,  Art::Img_eigene_Datenpfad, Art::txtFields,
                            Art::Lbl_txtfields,   Art::picBarCode, Art::lbl_picBarCode};
  const auto& eintraege = d.mnu_insert_new.Items();
  ASSERT_EQ(eintraege.size(), std::size(menuefolge) + 1);
  for (std::size_t i = 0; i < std::size(menuefolge); ++i) EXPECT_EQ(eintraege[i], &d.Eintrag(menuefolge[i])) << i;
  EXPECT_EQ(eintraege.back(), &d.mnu_markierte_objekte_aus_zwischenablage_einfügen);
  EXPECT_TRUE(d.mnu_insert_new_Kombinationsfeld.Visible());
  EXPECT_FALSE(d.mnu_insert_new_datenfeld.Visible()) << "hidden, but still callable";
  d.BarCode_Hoehe = 40;
  int x = 10;
  for (const Fall& f : faelle) {
    SCOPED_TRACE(etikettenlayout::Artnummer(f.art));
    EXPECT_EQ(d.Eintrag(f.art).Caption(), f.eintrag);
    Einfuegen(d.Eintrag(f.art), static_cast<float>(x), 20);
    ASSERT_EQ(d.Anzahl(f.art), 1);
    forms::Control* e = d.Element(f.art, 1);
    ASSERT_NE(e, nullptr);
    EXPECT_TRUE(e->Visible());
    EXPECT_EQ(d.picSource.ScaleMode(), forms::vbPixels);
    EXPECT_NEAR(e->Left(), x, 0.01);
    EXPECT_NEAR(e->Top(), 20, 0.01);
    EXPECT_EQ(e->BackColor(), f.farbe);
    if (f.art == Art::Img_eigene || f.art == Art::Img_eigene_Datenpfad) {
      EXPECT_EQ(e->ToolTipText(), "Maus Doppelklick -> Bild ändern ...");
      EXPECT_NEAR(e->Width(), d.Element(f.art, 0)->Width(), 0.5) << "the template's size";
    } else {
      EXPECT_NEAR(e->Width(), 60, 0.01);
      EXPECT_NEAR(e->Height(), 18, 0.01);
      EXPECT_EQ(test::client_pixel(e->hWnd(), 50, 9), f.farbe) << "the screen shows the creation colour";
    }
    x += 70;
  }
  EXPECT_EQ(d.Lbl_txtfields[1].Text(), "Text");
  EXPECT_TRUE(d.VScroll_hoehe.Visible());
  EXPECT_TRUE(d.HScroll_breite.Visible());
  EXPECT_EQ(d.BarCode_Hoehe, 40) << "a value already set stays";
  EXPECT_EQ(d.BarCode_Breite, 2) << "an unset value takes the bar's";

  // Creating an object whitens the text kinds (the later creations did) but leaves barcodes as
  // they are.
  EXPECT_EQ(d.Kombi_txtFields[1].BackColor(), Weiss);
  EXPECT_EQ(test::client_pixel(d.Kombi_txtFields[1].hWnd(), 50, 9), Weiss);
  d.picBarCode[1].BackColor(Markiert);
  Einfuegen(d.mnu_insert_new_Kombinationsfeld, 10, 20);
  EXPECT_EQ(d.picBarCode[1].BackColor(), Markiert);
  EXPECT_EQ(d.Kombi_Felder_GESAMT, 2);
  // The second one at the same place lies in front of the first.
  // Asked of the canvas's own children in their stacking order: another program's window on the
  // shared screen cannot answer in their place.
  const POINT mitte{40, 29};
  EXPECT_EQ(ChildWindowFromPointEx(d.picSource.hWnd(), mitte, CWP_SKIPINVISIBLE), d.Kombi_txtFields[2].hWnd());
  EXPECT_EQ(test::client_pixel(d.picSource.hWnd(), 40, 29), 0xFFFFC0u);

  // Nothing named: no object, but the text kinds are whitened and the canvas is in pixels.
  d.akt_Objekttyp.clear();
  d.Kombi_txtFields[2].BackColor(Markiert);
  d.picSource.ScaleMode(forms::vbMillimeters);
  forms::fire(d.cmd_feld_erzeugen, forms::Click{});
  EXPECT_EQ(d.Kombi_Felder_GESAMT, 2);
  EXPECT_EQ(d.Kombi_txtFields[2].BackColor(), Weiss);
  EXPECT_EQ(d.picSource.ScaleMode(), forms::vbPixels);
}

// Marking is the back colour 0xFFC0C0, on the screen too; unmarking paints everything white.
TEST_F(Designer, MarkingObjects) {
  for (int i = 0; i < 4; ++i) Einfuegen(d.mnu_insert_new_Kombinationsfeld, 10, 10 + 25.0f * i);
  Einfuegen(d.mnu_insert_new_barcode_label, 100, 10);
  Einfuegen(d.mnu_insert_new_Bild_daten, 200, 10);

  d.akt_Kombi_txtFields = 2;
  forms::fire(d.mnu_objekt_markieren, forms::Click{});
  EXPECT_EQ(d.Kombi_txtFields[2].BackColor(), Markiert);
  EXPECT_EQ(test::client_pixel(d.Kombi_txtFields[2].hWnd(), 50, 9), Markiert);
  EXPECT_EQ(d.Kombi_txtFields[1].BackColor(), Weiss);
  EXPECT_EQ(d.lbl_picBarCode[1].BackColor(), 0x80FF80u);

  // An index above the count names nothing; a legacy picture named by akt_Bildname is marked.
  d.akt_Kombi_txtFields = 9;
  d.akt_Bildname = "img__bild_c";
  forms::fire(d.mnu_objekt_markieren, forms::Click{});
  EXPECT_EQ(d.img__bild_c.BackColor(), Markiert);
  d.akt_Bildname.clear();

  forms::fire(d.mnu_alle_objekte_markieren, forms::Click{});
  for (int i = 1; i <= 4; ++i) EXPECT_EQ(d.Kombi_txtFields[i].BackColor(), Markiert) << i;
  EXPECT_EQ(d.lbl_picBarCode[1].BackColor(), Markiert);
  EXPECT_EQ(test::client_pixel(d.lbl_picBarCode[1].hWnd(), 30, 9), Markiert);
  EXPECT_EQ(d.Img_eigene_Datenpfad[1].BackColor(), Markiert);
  EXPECT_EQ(d.Kombi_txtFields[0].BackColor(), Weiss) << "templates are no objects";
  EXPECT_EQ(d.img__bild_a.BackColor(), 0x8000000Fu) << "legacy pictures are passed over";

  forms::fire(d.mnu_objekt_nicht_markieren, forms::Click{});
  for (int i = 1; i <= 4; ++i) EXPECT_EQ(d.Kombi_txtFields[i].BackColor(), Weiss) << i;
  EXPECT_EQ(d.lbl_picBarCode[1].BackColor(), Weiss) << "not its creation colour";
  EXPECT_EQ(test::client_pixel(d.lbl_picBarCode[1].hWnd(), 30, 9), Weiss);
  for (forms::PictureBox* b : d.Altbilder()) EXPECT_EQ(b->BackColor(), Weiss);
}

// Deleting the marked objects keeps each array without gaps and lists every unloaded index.
TEST_F(Designer, DeletingMarkedObjects) {
  for (int i = 1; i <= 4; ++i) {
    Einfuegen(d.mnu_insert_new_datenfeld, 10, 20.0f * i);
    d.txtFields[i].Text("feld" + std::to_string(i));
  }
  for (int i = 1; i <= 3; ++i) Einfuegen(d.mnu_insert_new_Label, 100, 20.0f * i);
  for (int i = 1; i <= 3; ++i) {
    Einfuegen(d.mnu_insert_new_barcode, 200, 20.0f * i);
    d.picBarCode[i].ToolTipText("code" + std::to_string(i));
  }
  Einfuegen(d.mnu_insert_new_Bild, 300, 10);
  Einfuegen(d.mnu_insert_new_Bild, 300, 60);
  d.txtFields[2].BackColor(Markiert);
  d.txtFields[4].BackColor(Markiert);
  for (int i = 1; i <= 3; ++i) d.Lbl_txtfields[i].BackColor(Markiert);
  d.picBarCode[3].ForeColor(0x0000FF);
  d.picBarCode[1].BackColor(Markiert);
  d.Img_eigene[1].BackColor(Markiert);
  d.Img_eigene[2].BackColor(Markiert);
  d.List_zu_loeschen.AddItem("alt");

  forms::fire(d.markierte_objekte_loeschen, forms::Click{});
  EXPECT_EQ(Loeschliste(), (std::vector<std::string>{"alt", "txtFields :4", "txtFields :3", "Lbl_txtFields :3",
                                                      "Lbl_txtFields :2", "Lbl_txtFields :1", "Grafik :2",
                                                      "picBarCode :3"}));
  EXPECT_EQ(d.Felder_GESAMT, 2);
  EXPECT_EQ(d.txtFields[1].Text(), "feld1");
  EXPECT_EQ(d.txtFields[2].Text(), "feld3");
  EXPECT_FALSE(d.txtFields.exists(3));
  EXPECT_EQ(d.LBL_Felder_GESAMT, 0);
  EXPECT_EQ(d.BarCodeLabel_GESAMT, 2);
  EXPECT_EQ(d.picBarCode[1].ToolTipText(), "code3");
  EXPECT_EQ(d.picBarCode[1].ForeColor(), 0x0000FFu);
  EXPECT_NE(d.picBarCode[1].BackColor(), Markiert);
  EXPECT_EQ(d.picBarCode[2].ToolTipText(), "code2");
  // A marked own picture moved into a freed slot ends unmarked and stays.
  EXPECT_EQ(d.Bilder_GESAMT, 1);
  EXPECT_EQ(d.Img_eigene[1].BackColor(), Weiss);

  // Nothing marked: nothing happens.
  forms::fire(d.markierte_objekte_loeschen, forms::Click{});
  EXPECT_EQ(Loeschliste().size(), 8u);
  EXPECT_EQ(d.Felder_GESAMT, 2);
}

// The current object: its slot takes the last element's set, no entry; an index above the count
// (after the last object went) deletes nothing.
TEST_F(Designer, DeletingTheCurrentObject) {
  for (int i = 1; i <= 5; ++i) {
    Einfuegen(d.mnu_insert_new_datenfeld, 10, 20.0f * i);
    d.txtFields[i].Text("feld" + std::to_string(i));
  }
  d.txtFields[5].FontBold(true);
  d.txtFields[5].ForeColor(0x00FF00);
  d.akt_txtFields = 2;
  forms::fire(d.mnu_Feld_loeschen, forms::Click{});
  EXPECT_EQ(d.Felder_GESAMT, 4);
  EXPECT_EQ(d.txtFields[2].Text(), "feld5");
  EXPECT_TRUE(d.txtFields[2].GetFont().Bold);
  EXPECT_EQ(d.txtFields[2].ForeColor(), 0x00FF00u);
  EXPECT_NEAR(d.txtFields[2].Top(), 100, 0.01);
  EXPECT_FALSE(d.txtFields.exists(5));
  EXPECT_EQ(d.akt_txtFields, 2);
  EXPECT_EQ(d.List_zu_loeschen.ListCount(), 0);

  d.akt_txtFields = 4;
  forms::fire(d.mnu_Feld_loeschen, forms::Click{});
  EXPECT_EQ(d.Felder_GESAMT, 3);
  forms::fire(d.mnu_Feld_loeschen, forms::Click{});
  EXPECT_EQ(d.Felder_GESAMT, 3) << "index 4 above the count names no object";
  EXPECT_EQ(d.txtFields[3].Text(), "feld3");
}

// An object deleted from inside its own event (its context menu) lives until the event is over;
// later events for it are dropped.
TEST_F(Designer, DeletingFromTheObjectsOwnEvent) {
  Einfuegen(d.mnu_insert_new_datenfeld, 10, 10);
  Einfuegen(d.mnu_insert_new_datenfeld, 10, 40);
  d.txtFields[2].Text("zwei");
  int klicks = 0;
  std::string gelesen;
  d.txtFields.on.MouseDown = [&](int Index, int, int, double, double) {
    d.akt_txtFields = Index;
    forms::fire(d.mnu_Feld_loeschen, forms::Click{});
    gelesen = d.txtFields[Index].Text();  // the slot, not the dead element
  };
  d.txtFields.on.Click = [&](int) { ++klicks; };
  forms::TextBox& zweites = d.txtFields[2];
  forms::fire(zweites, forms::MouseDown{});
  forms::fire(zweites, forms::Click{});
  EXPECT_EQ(d.Felder_GESAMT, 1);
  EXPECT_EQ(gelesen, "");
  EXPECT_EQ(klicks, 0);
  d.txtFields.on = {};
}

TEST_F(Designer, RemovingAllObjects) {
  Einfuegen(d.mnu_insert_new_datenfeld);
  Einfuegen(d.mnu_insert_new_barcode);
  Einfuegen(d.mnu_insert_new_Bild_daten);
  d.List_zu_loeschen.AddItem("Grafik :1");
  d.max_anzahl_medikationen_auf_etikett = 4;
  d.akt_picBarCode = 1;
  forms::fire(d.cmd_alle_felder_loeschen, forms::Click{});
  for (Art art : etikettenlayout::Alle_Arten) {
    EXPECT_EQ(d.Anzahl(art), 0);
    EXPECT_EQ(d.Aktuell(art), 0) << "no index names an object of the next layout";
    EXPECT_EQ(d.Element(art, 1), nullptr);
  }
  EXPECT_FALSE(d.VScroll_hoehe.Visible());
  EXPECT_FALSE(d.HScroll_breite.Visible());
  EXPECT_EQ(d.max_anzahl_medikationen_auf_etikett, 0);
  EXPECT_EQ(d.List_zu_loeschen.ListCount(), 1);
}

// X and Y apply on Enter to the current and every marked object (hidden legacy pictures too),
// within their bounds; the length applies on every change to the current object only.
TEST_F(Designer, PositionAndLengthFields) {
  Einfuegen(d.mnu_insert_new_datenfeld, 10, 10);
  Einfuegen(d.mnu_insert_new_datenfeld, 10, 40);
  Einfuegen(d.mnu_insert_new_Bild_daten, 100, 10);
  d.akt_txtFields = 1;
  d.Img_eigene_Datenpfad[1].BackColor(Markiert);
  d.img__bild_e.BackColor(Markiert);

  struct Fall {
    forms::TextBox designer::*feld;
    const char* text;
    std::optional<double> mm;  // nothing: not applied
  };
  const Fall faelle[] = {
      {&designer::txt_position_info_x, "12,5", 12},     {&designer::txt_position_info_x, "12.5", 12.5},
      {&designer::txt_position_info_x, "1", {}},        {&designer::txt_position_info_x, "1.01", 1.01},
      {&designer::txt_position_info_x, "abc", {}},      {&designer::txt_position_info_x, "2 0", 20},
      {&designer::txt_position_info_x, "9999", {}},     {&designer::txt_position_info_y, "136", {}},
      {&designer::txt_position_info_y, "135.9", 135.9}, {&designer::txt_position_info_y, "&H10", 16},
  };
  double x = -1, y = -1;
  for (const Fall& f : faelle) {
    SCOPED_TRACE(f.text);
    const bool ist_x = f.feld == &designer::txt_position_info_x;
    (d.*(f.feld)).Text(f.text);
    forms::fire(d.*(f.feld), forms::KeyDown{VK_RETURN, forms::vbShiftMask});
    EXPECT_EQ(d.picSource.ScaleMode(), forms::vbPixels);
    d.picSource.ScaleMode(forms::vbMillimeters);
    if (f.mm) (ist_x ? x : y) = *f.mm;
    for (forms::Control* c : {static_cast<forms::Control*>(&d.txtFields[1]),
                              static_cast<forms::Control*>(&d.Img_eigene_Datenpfad[1]),
                              static_cast<forms::Control*>(&d.img__bild_e)}) {
      if (x >= 0) {
        EXPECT_NEAR(c->Left(), x, 0.01);
      }
      if (y >= 0) {
        EXPECT_NEAR(c->Top(), y, 0.01);
      }
    }
    d.picSource.ScaleMode(forms::vbPixels);
  }
  EXPECT_NEAR(d.txtFields[2].Left(), 10, 0.01) << "neither current nor marked";

  // The X bound is the window's inner width: a wider window takes a larger value.
  d.txt_position_info_x.Text("280");
  forms::fire(d.txt_position_info_x, forms::KeyDown{VK_RETURN, 0});
  d.picSource.ScaleMode(forms::vbMillimeters);
  EXPECT_NEAR(d.txtFields[1].Left(), 20, 0.01);
  d.picSource.ScaleMode(forms::vbPixels);
  d.Width(24000);
  forms::fire(d.txt_position_info_x, forms::KeyDown{VK_RETURN, 0});
  d.picSource.ScaleMode(forms::vbMillimeters);
  EXPECT_NEAR(d.txtFields[1].Left(), 280, 0.01);

  // Length: 3 is too small, 3.5 applies to the current field only; the canvas ends in pixels.
  d.txtFields[2].BackColor(Markiert);
  d.txt_laenge.Text("3");
  d.picSource.ScaleMode(forms::vbMillimeters);
  EXPECT_NEAR(d.txtFields[1].Width(), 60 * 25.4 / 96, 0.01);
  d.txt_laenge.Text("3.5");
  EXPECT_EQ(d.picSource.ScaleMode(), forms::vbPixels);
  d.picSource.ScaleMode(forms::vbMillimeters);
  EXPECT_NEAR(d.txtFields[1].Width(), 3.5, 0.01);
  EXPECT_NEAR(d.txtFields[2].Width(), 60 * 25.4 / 96, 0.01);

  // Focus selects the whole text of X and Y.
  d.txt_position_info_y.Text("123.4");
  forms::fire(d.txt_position_info_y, forms::GotFocus{});
  EXPECT_EQ(d.txt_position_info_y.SelStart(), 0);
  EXPECT_EQ(d.txt_position_info_y.SelLength(), 5);
}

// F2 in the A4 card format switches the frames of the marked objects, except the one under the
// mouse, and of marked legacy pictures; in other formats nothing.
TEST_F(Designer, FramesInTheA4CardFormat) {
  Einfuegen(d.mnu_insert_new_datenfeld, 10, 10);
  Einfuegen(d.mnu_insert_new_datenfeld, 10, 40);
  Einfuegen(d.mnu_insert_new_Label, 100, 10);
  Einfuegen(d.mnu_insert_new_barcode, 100, 40);
  Einfuegen(d.mnu_insert_new_barcode_label, 100, 80);
  forms::fire(d.mnu_alle_objekte_markieren, forms::Click{});
  d.img__bild_b.BackColor(Markiert);
  d.Lbl_akt_obj.Caption("Datenfeld 2");
  d.Objekt_unter_Maus = 2;

  d.Pellano_Markieren_check();
  EXPECT_EQ(d.txtFields[1].props().border_style, 0) << "not the A4 card format";

  d.Combo_varo_hoehe.Text("ZEV-TRIMCARD-VARO A4");
  d.Pellano_Markieren_check();
  EXPECT_EQ(d.txtFields[1].props().border_style, 1);
  EXPECT_EQ(d.txtFields[2].props().border_style, 0) << "under the mouse";
  EXPECT_EQ(d.img__bild_b.props().border_style, 1);

  // "BarCodeLabel 1" names the fixed-text barcode, not the fixed text or the data barcode.
  d.Lbl_akt_obj.Caption("BarCodeLabel 1");
  d.Objekt_unter_Maus = 1;
  d.Pellano_Markieren_check();
  EXPECT_EQ(d.lbl_picBarCode[1].props().border_style, 1) << "under the mouse: kept";
  EXPECT_EQ(d.Lbl_txtfields[1].props().border_style, 0) << "switched twice";
  EXPECT_EQ(d.picBarCode[1].props().border_style, 0);
  EXPECT_EQ(d.txtFields[1].props().border_style, 0);
  EXPECT_EQ(d.txtFields[2].props().border_style, 1);
}

// Toolbar shortcuts: F1 opens the manual only in edition ORVESSA (path quoted); Ctrl+Shift+S and
// other keys run nothing.
TEST_F(Designer, ToolbarShortcuts) {
  std::vector<std::string> gestartet;
  forms::set_launcher([&](const std::string& cmd, int style) -> std::optional<unsigned long> {
    gestartet.push_back(cmd + " / " + std::to_string(style));
    return 1;
  });
  programm_bezeichnungen::Edition = "ZEV";
  forms::fire(d.Picture1[0], forms::KeyDown{VK_F1, 0});
  EXPECT_TRUE(gestartet.empty());
  programm_bezeichnungen::Edition = "ORVESSA";
  forms::fire(d.Picture1[0], forms::KeyDown{VK_F1, forms::vbShiftMask});
  EXPECT_TRUE(gestartet.empty());
  forms::fire(d.Picture1[0], forms::KeyDown{VK_F1, 0});
  ASSERT_EQ(gestartet.size(), 1u);
  EXPECT_EQ(gestartet[0], "explorer.exe \"" + dir.path() + "\\installation tablavis orvessa unter windows.pdf\" / 3");
  forms::fire(d.Picture1[0], forms::KeyDown{'S', forms::vbCtrlMask | forms::vbShiftMask});
  EXPECT_EQ(d.Tastenkuerzel, "");
}

}  // namespace

namespace {

namespace ld = layoutdatei;

// The current barcode is drawn by the labels' renderer with the designer-wide sizes plus one, in
// the low three bytes of its colour; the bar scroll bars redraw it and lie beside it.
TEST_F(Designer, DrawingTheCurrentBarcode) {
  Einfuegen(d.mnu_insert_new_barcode, 20, 30);
  auto& b = d.picBarCode[1];
  b.Width(300);
  b.Height(40);
  b.ToolTipText("ab12");
  b.ForeColor(0x800000FF);  // only the low bytes count: red
  d.akt_picBarCode = 1;
  d.HScroll_breite.Value(1);  // Change draws
  auto gelesen = test::code39_lesen(b.hDC(), 5, 0, 300);
  ASSERT_TRUE(gelesen);
  EXPECT_EQ(gelesen->text, "AB12");
  EXPECT_EQ(gelesen->schmal, 2);
  const COLORREF balken = test::client_pixel(b.hWnd(), gelesen->links, 5);
  EXPECT_TRUE(GetRValue(balken) > 200 && GetGValue(balken) < 16 && GetBValue(balken) < 16) << "the screen shows red bars";
  d.VScroll_hoehe.Value(9);  // bars of 10 pixels
  EXPECT_TRUE(test::code39_lesen(b.hDC(), 9, 0, 300));
  EXPECT_EQ(GetPixel(b.hDC(), gelesen->links, 10), 0xC0FFFFu) << "below the bars the box's own colour";
  EXPECT_EQ(d.BarCode_Hoehe, 9);
  EXPECT_NEAR(d.HScroll_breite.Left(), 20, 0.01);
  EXPECT_NEAR(d.HScroll_breite.Top(), 70, 0.01);
  EXPECT_NEAR(d.VScroll_hoehe.Left() + d.VScroll_hoehe.Width(), 20, 0.01);

  // A fixed-text barcode that is current wins; an index above the count names none.
  d.akt_lbl_picBarCode = 3;
  b.ToolTipText("X");
  forms::fire(d.cmdCreate, forms::Click{});
  EXPECT_EQ(test::code39_lesen(b.hDC(), 5, 0, 300)->text, "X");
}

struct Testobjekt {
  Art art;
  int index;
  std::vector<std::pair<std::string_view, std::string>> werte;
};

void Layout_schreiben(const std::string& pfad, const std::string& name,
                      const std::vector<std::pair<std::string_view, std::string>>& ebene,
                      const std::vector<Testobjekt>& objekte) {
  ld::Layoutdatei datei(pfad, name);
  datei.Name_schreiben(name);
  for (const auto& [k, v] : ebene) datei.schreiben(k, v);
  for (const auto& o : objekte)
    for (const auto& [k, v] : o.werte) datei.schreiben(o.art, k, o.index, v);
}

std::string mm(double v) { return ld::Ortszahl_schreiben(v); }

// A layout made into objects and taken back is the layout the file holds: every value the save
// writes, in the file's own forms; the objects stand where the file puts them.
TEST_F(Designer, LayoutRoundTrip) {
  CreateDirectoryA((dir.path() + "\\bilder").c_str(), nullptr);
  test::write_file(dir.path() + "\\bilder\\logo.bmp", forms::test::Bmp(8, 6, RGB(0, 0, 255)));
  auto text = [](const char* inhalt, double oben, double links, const char* groesse, const char* farbe,
                 const char* fett, const char* rahmen) {
    return std::vector<std::pair<std::string_view, std::string>>{
        {"", inhalt},       {"_TOP", mm(oben)}, {"_LEFT", mm(links)}, {"_WIDTH", mm(40.3)}, {"_HEIGHT", mm(5.5)},
        {"_FontSize", groesse}, {"_ForeColor", farbe}, {"_BOLD", fett}, {"_KURSIV", "0"},  {"_UNDERLINE", "1"},
        {"_Borderstyle", rahmen}};
  };
  auto code = [](const char* inhalt, double oben, const char* farbe, const char* rahmen) {
    return std::vector<std::pair<std::string_view, std::string>>{
        {"", inhalt},         {"_TOP", mm(oben)},       {"_LEFT", mm(60)},       {"_WIDTH", mm(60)},
        {"_HEIGHT", mm(12)},  {"_ForeColor", farbe},    {"_VScroll_hoehe", "30"}, {"_PICBAR_Hoehe", "30"},
        {"_PICBAR_Breite", "1"}, {"_Borderstyle", rahmen}};
  };
  const std::string pfad = dir.path() + "\\Karte.lay";
  Layout_schreiben(
      pfad, "Karte",
      {{ld::ebene::Combo_varo_hoehe, "Pellano 1"}, {ld::ebene::spezial_oben_Faktor, "-110.6"},
       {ld::ebene::max_anzahl_medikationen_auf_etikett, "6"}, {ld::ebene::check_Druck_als_text, "1"},
       {ld::ebene::Schriftart, "Arial"}, {ld::ebene::txt_einzug_oben, mm(2.5)}, {ld::ebene::txt_einzug_links, "0"},
       {ld::ebene::Felder, " 2"}, {ld::ebene::LBL_Felder, " 1"}, {ld::ebene::Kombi_Felder, " 1"},
       {ld::ebene::picBarCode, " 1"}, {ld::ebene::lbl_picBarCode, " 1"}, {ld::ebene::Bilder_GESAMT_Datenpfad, " 2"},
       {ld::ebene::Bilder_GESAMT, " 0"}},
      {{Art::txtFields, 1, text("Name", 16.3, 5, "12", "16711680", "1", "1")},
       {Art::txtFields, 2, text("Vorname", 24, 5, "9", "0", "0", "0")},
       {Art::Lbl_txtfields, 1, text("Patient:", 16.3, 50, "8,25", "32768", "0", "1")},
       {Art::Kombi_txtFields, 1, text("<<Name>>, <<Vorname>>##ZORDER1", 36, 5, "12", "255", "1", "0")},
       {Art::picBarCode, 1, code("id", 50, "255", "1")},
       {Art::lbl_picBarCode, 1, code("AB-12", 70, "0", "0")},
       {Art::Img_eigene_Datenpfad, 1,
        {{"_PFAD", "{BLOB{<<aBild_Daten>>}}"}, {"_TOP", mm(20)}, {"_LEFT", mm(100)}, {"_WIDTH", mm(10.5)},
         {"_HEIGHT", mm(12)}, {"_Borderstyle", "0"}}},
       {Art::Img_eigene_Datenpfad, 2,
        {{"_PFAD", "*APLICATION_PATH*\\bilder\\logo.bmp##ZORDER0"}, {"_TOP", mm(40)}, {"_LEFT", mm(100)},
         {"_WIDTH", mm(30)}, {"_HEIGHT", mm(30)}, {"_Borderstyle", "0"}}}});
  const etikettenlayout::Layout geladen = ld::Layout_laden(pfad, "Karte");
  ASSERT_EQ(geladen.objekte.size(), 8u);

  d.Objekte_aus_Layout(geladen);
  EXPECT_EQ(d.Combo_varo_hoehe.Text(), "ZEV-TRIMCARD-VARO A4");
  EXPECT_TRUE(d.cmd_Benutzerdef_Varo_Format_Einstellungen.Enabled());
  EXPECT_NEAR(Client(d.picSource.hWnd()).cy, Px(210), 1);
  EXPECT_EQ(d.Felder_GESAMT, 2);
  EXPECT_EQ(d.picSource.ScaleMode(), forms::vbPixels);
  EXPECT_EQ(d.txtFields[1].FontName(), "Arial");
  EXPECT_EQ(d.Kombi_txtFields[1].ToolTipText(), "<<Name>>, <<Vorname>>##ZORDER1");
  EXPECT_EQ(d.akt_lbl_picBarCode, 1) << "the last fixed-text barcode is current";
  EXPECT_EQ(d.akt_picBarCode, 0);
  EXPECT_TRUE(d.VScroll_hoehe.Visible());
  EXPECT_EQ(d.txt_einzug_oben.Text(), vb::CStr(2.5));
  // On the screen: the data field where the file puts it, the barcodes drawn.
  RECT r{};
  GetWindowRect(d.txtFields[1].hWnd(), &r);
  MapWindowPoints(nullptr, d.picSource.hWnd(), reinterpret_cast<POINT*>(&r), 2);
  EXPECT_NEAR(r.left, Px(5), 1);
  EXPECT_NEAR(r.top, Px(16.3), 1);
  auto strich = test::code39_lesen(d.lbl_picBarCode[1].hDC(), 10, 0, Px(60));
  ASSERT_TRUE(strich);
  EXPECT_EQ(strich->text, "AB-12");
  EXPECT_EQ(strich->schmal, 2);
  EXPECT_EQ(test::code39_lesen(d.picBarCode[1].hDC(), 10, 0, Px(60))->text, "ID");
  // The picture from the file sizes its box; the picture field keeps the placeholder and its size.
  EXPECT_EQ(Client(d.Img_eigene_Datenpfad[2].hWnd()).cx, 8);
  EXPECT_EQ(Client(d.Img_eigene_Datenpfad[1].hWnd()).cx, Px(10.5));

  etikettenlayout::Layout zurueck = d.Layout_aus_Objekten();
  ASSERT_EQ(zurueck.objekte.size(), 8u);
  // The file's picture gave its own size.
  ASSERT_EQ(zurueck.objekte[5].index, 2);
  EXPECT_NEAR(*zurueck.objekte[5].breite, 8 * 25.4 / 96, 0.01);
  EXPECT_NEAR(*zurueck.objekte[5].hoehe, 6 * 25.4 / 96, 0.01);
  zurueck.objekte[5].breite = geladen.objekte[5].breite;
  zurueck.objekte[5].hoehe = geladen.objekte[5].hoehe;
  EXPECT_EQ(zurueck.anzahl, geladen.anzahl);
  for (std::size_t i = 0; i < geladen.objekte.size(); ++i) EXPECT_EQ(zurueck.objekte[i], geladen.objekte[i]) << i;
  EXPECT_EQ(zurueck, geladen);

  // After a change the value follows the objects; a custom format keeps its sizes, the card's
  // offset goes.
  d.akt_txtFields = 2;
  forms::fire(d.mnu_Feld_loeschen, forms::Click{});
  d.benutzerdef_X = "100";
  d.benutzerdef_Y = "60";
  d.Combo_varo_hoehe.Text("Benutzerdefiniert");
  zurueck = d.Layout_aus_Objekten();
  EXPECT_EQ(zurueck.anzahl[etikettenlayout::Artnummer(Art::txtFields)], 1);
  EXPECT_EQ(zurueck.format, "Benutzerdefiniert");
  EXPECT_EQ(zurueck.benutzerdef_X, "100");
  EXPECT_EQ(zurueck.spezial_oben_Faktor, "");
  EXPECT_FALSE(zurueck.objekte[0].rahmen) << "frames only in the card format";
}

// The toolbar's layout-level values reach the document as they change, the public members are
// the document's own values, and a save takes both from the document alone.
TEST_F(Designer, LayoutLevelValuesInTheDocument) {
  using L = etikettenlayout::Layout;
  struct Fall {
    const char* was;
    std::function<void()> tun;
    std::function<bool()> gehalten;
  };
  const Fall faelle[] = {
      {"the A4 card's list text is held as stored", [&] { d.Combo_varo_hoehe.Text("ZEV-TRIMCARD-VARO A4"); },
       [&] { return d.dokument.Layout().format == "Pellano 1"; }},
      {"a custom format as listed", [&] { d.Combo_varo_hoehe.Text("Benutzerdefiniert (Querformat)"); },
       [&] { return d.dokument.Layout().format == "Benutzerdefiniert (Querformat)"; }},
      {"print as text", [&] { d.check_Druck_als_text.Value(forms::vbUnchecked); },
       [&] { return d.dokument.Layout().druck_als_text == "0"; }},
      {"font", [&] { d.Combo_Schriftart.Text("Arial"); }, [&] { return d.dokument.Layout().schriftart == "Arial"; }},
      {"top feed in the locale's form", [&] { d.txt_einzug_oben.Text("2,5"); },
       [&] { return d.dokument.Layout().einzug_oben == 2.5; }},
      {"left feed", [&] { d.txt_einzug_links.Text("4"); }, [&] { return d.dokument.Layout().einzug_links == 4; }},
      {"name", [&] { d.layout_nr = "Werte"; }, [&] { return d.dokument.Layout().name == "Werte"; }},
      {"custom width", [&] { d.benutzerdef_X = "80"; },
       [&] { return d.dokument.Wert(&L::benutzerdef_X) == "80"; }},
      {"medication rows", [&] { d.max_anzahl_medikationen_auf_etikett = 3; },
       [&] { return d.dokument.Medikationen() == 3; }},
  };
  for (const Fall& f : faelle) {
    f.tun();
    EXPECT_TRUE(f.gehalten()) << f.was;
  }

  // The save: the custom sizes for the custom format, the top offset for the card only.
  d.spezial_oben_Faktor = "-110";
  L l = d.Layout_aus_Objekten();
  EXPECT_EQ(l.name, "Werte");
  EXPECT_EQ(l.benutzerdef_X, "80");
  EXPECT_EQ(l.spezial_oben_Faktor, "");
  EXPECT_EQ(l.max_medikationen, "3");
  EXPECT_EQ(l.schriftart, "Arial");
  EXPECT_EQ(l.druck_als_text, "0");
  EXPECT_EQ(l.einzug_oben, 2.5);
  d.Combo_varo_hoehe.Text("ZEV-TRIMCARD-VARO A4");
  l = d.Layout_aus_Objekten();
  EXPECT_EQ(l.format, "Pellano 1");
  EXPECT_EQ(l.benutzerdef_X, "");
  EXPECT_EQ(l.spezial_oben_Faktor, "-110");
}

// Values a layout file may hold that no control can take are passed over: the load runs to its end.
TEST_F(Designer, LayoutWithBadValues) {
  etikettenlayout::Layout l;
  l.name = "Kaputt";
  l.format = "Benutzerdefiniert";
  l.benutzerdef_X = "breit";
  l.anzahl[etikettenlayout::Artnummer(Art::picBarCode)] = 2;
  l.anzahl[etikettenlayout::Artnummer(Art::txtFields)] = 1;
  etikettenlayout::Objekt b;
  b.art = Art::picBarCode;
  b.index = 1;
  b.inhalt = "x*y";
  b.strichhoehe = "abc";
  b.strichbreite = "1e9";
  b.breite = -5;
  l.objekte.push_back(b);
  b.index = 2;
  b.strichhoehe = "500";
  l.objekte.push_back(b);
  etikettenlayout::Objekt t;
  t.art = Art::txtFields;
  t.index = 1;
  t.schriftgroesse = 0;
  t.rahmen = 7;
  l.objekte.push_back(t);
  d.Objekte_aus_Layout(l);
  EXPECT_EQ(d.BarCodeLabel_GESAMT, 2);
  EXPECT_EQ(d.Felder_GESAMT, 1);
  EXPECT_EQ(d.BarCode_Hoehe, 500);
  EXPECT_EQ(d.VScroll_hoehe.Value(), 60) << "out of the bar's range: the bar keeps its value";
  EXPECT_GT(d.txtFields[1].FontSize(), 0);
  EXPECT_EQ(d.layout_nr, "Kaputt");
}

// The bar scroll bars and the public bar members hold the document's bar values: what either
// shows or sets, the save writes on every barcode of both kinds. (The window outlives a test: the
// values are set before they are read.)
TEST_F(Designer, BarValuesAreTheDocuments) {
  Einfuegen(d.mnu_insert_new_barcode, 20, 30);
  Einfuegen(d.mnu_insert_new_barcode_label, 20, 80);
  d.akt_picBarCode = 1;
  struct Fall {
    const char* was;
    std::function<void()> tun;
    const char* hoehe;
    const char* breite;
    const char* bildlauf;
  };
  const Fall faelle[] = {
      {"the public members and the height bar set",
       [&] {
         d.BarCode_Hoehe = 60, d.BarCode_Breite = 2;
         d.VScroll_hoehe.Value(60);
       },
       "60", "2", "60"},
      {"the height bar moved", [&] { d.VScroll_hoehe.Value(25); }, "25", "2", "25"},
      {"the width bar moved", [&] { d.HScroll_breite.Value(3); }, "25", "3", "25"},
      {"a public member set by another window", [&] { d.BarCode_Hoehe = 90; }, "90", "3", "25"},
  };
  for (const Fall& f : faelle) {
    SCOPED_TRACE(f.was);
    f.tun();
    const etikettenlayout::Layout l = d.Layout_aus_Objekten();
    for (Art art : {Art::picBarCode, Art::lbl_picBarCode}) {
      const etikettenlayout::Objekt* o = l.objekt(art, 1);
      ASSERT_NE(o, nullptr);
      EXPECT_EQ(o->strichhoehe.value_or("-"), f.hoehe);
      EXPECT_EQ(o->strichbreite.value_or("-"), f.breite);
      EXPECT_EQ(o->bildlauf.value_or("-"), f.bildlauf);
    }
  }
  EXPECT_EQ(d.dokument.Strichwerte().hoehe, 90);
  EXPECT_EQ(d.dokument.Strichwerte().bildlauf, 25);
}

}  // namespace
