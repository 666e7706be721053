// The designer edited with the real mouse and keyboard: presses, drags, grips, rubber bands, Ctrl
// with the arrow keys, F2, Del, Ctrl+S and the stacking entries reach the designer's windows as
// input from the system (SendInput), so the system's own drag of a child window runs as it does for
// the user. After each gesture the layout value the objects make holds the expected geometry, and
// the file Ctrl+S wrote holds the same.
//
// Real input goes to the window in front, so this program runs alone (SERIAL); which of the
// canvas's children lies under a point is asked of the canvas, not of the shared screen.
#include <gtest/gtest.h>
#include <windows.h>

#include <cmath>
#include <functional>
#include <optional>
#include <string>

#include "designer/designer.h"
#include "forms/app.h"
#include "forms/globals.h"
#include "base/vb_convert.h"
#include "layoutfile/layout_format.h"
#include "tests/eingabe.h"
#include "tests/screen.h"
#include "designer/designer_testfenster.h"
#include "tests/temp_folder.h"

namespace {

using Art = etikettenlayout::Art;
namespace ld = layoutdatei;
constexpr std::uint32_t Markiert = 0xFFC0C0;

class DesignerMaus : public DesignerFenster {
 protected:
  void SetUp() override {
    DesignerFenster::SetUp();
    // In front of every other window of the display, so that the input reaches it.
    SetWindowPos(d.hWnd(), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    SetForegroundWindow(d.hWnd());
    // Shown on the display and in front before any input is sent.
    EXPECT_TRUE(test::wait_until([&] {
      const POINT mitte = test::to_screen(Leinwand(), POINT{300, 150});
      return GetForegroundWindow() == d.hWnd() && GetAncestor(WindowFromPoint(mitte), GA_ROOT) == d.hWnd();
    }));
    test::pump(50);
    d.layout_Dateipfad = dir.path() + "\\Maus.lay";
    d.layout_nr = "Maus";
    ld::Layoutdatei(d.layout_Dateipfad, "Maus").Name_schreiben("Maus");
  }
  void TearDown() override {
    test::send_input(MOUSEEVENTF_LEFTUP);
    for (WORD k : {VK_CONTROL, VK_SHIFT}) test::send_input(KEYEVENTF_KEYUP, k);
    DesignerFenster::TearDown();
    d.layout_nr.clear();
    d.layout_Dateipfad.clear();
    EXPECT_TRUE(script.done());
  }
  void Einfuegen(forms::Menu& item, float x, float y) {
    d.Maus_X = x;
    d.Maus_Y = y;
    forms::fire(item, forms::Click{});
  }
  HWND Leinwand() { return d.picSource.hWnd(); }
  // Which child of the canvas lies in front at a canvas point.
  HWND vorne(int x, int y) { return ChildWindowFromPointEx(Leinwand(), POINT{x, y}, CWP_SKIPINVISIBLE); }
  // The pointer to a canvas point (pixels), and the moves it caused handled.
  void hin(int x, int y) {
    const POINT p = test::to_screen(Leinwand(), POINT{x, y});
    test::pointer_to(p);
    EXPECT_TRUE(test::wait_until([&] {
      POINT c{};
      GetCursorPos(&c);
      return c.x == p.x && c.y == p.y && GetAncestor(WindowFromPoint(p), GA_ROOT) == d.hWnd();
    }));
    test::pump(30);
  }
  // A left click at a canvas point on `ziel` (checked first), optionally with a modifier held.
  void klicken(int x, int y, HWND ziel, WORD mit = 0) {
    ASSERT_EQ(vorne(x, y), ziel);
    hin(x, y);
    if (mit) test::send_input(0, mit);
    test::send_input(MOUSEEVENTF_LEFTDOWN);
    test::send_input(MOUSEEVENTF_LEFTUP);
    if (mit) test::send_input(KEYEVENTF_KEYUP, mit);
    test::pump(150);
  }
  // Press at one canvas point, move to another, release; no system drag.
  void ziehen_ohne_systemzug(POINT von, POINT nach) {
    hin(von.x, von.y);
    test::send_input(MOUSEEVENTF_LEFTDOWN);
    test::pump(50);
    const POINT a = test::to_screen(Leinwand(), von), b = test::to_screen(Leinwand(), nach);
    for (int i = 1; i <= 4; ++i) {
      test::pointer_to(POINT{a.x + (b.x - a.x) * i / 4, a.y + (b.y - a.y) * i / 4});
      test::pump(30);
    }
    test::send_input(MOUSEEVENTF_LEFTUP);
    test::pump(100);
  }
  // Press on an object and drag it by (dx, dy) screen pixels: the first move starts the system's
  // drag. Returns how far the pointer went while the system dragged.
  POINT systemzug(POINT von, int dx, int dy) {
    hin(von.x, von.y);
    test::send_input(MOUSEEVENTF_LEFTDOWN);
    test::pump(80);
    const test::SystemDrag zug = test::system_drag(test::to_screen(Leinwand(), von), dx, dy);
    EXPECT_TRUE(zug.ran) << "the system's drag ran";
    return zug.moved;
  }
  // Geometry in canvas pixels.
  static double L(forms::Control* c) { return c->Left(); }
  static double T(forms::Control* c) { return c->Top(); }
  // The saved file read back.
  etikettenlayout::Layout gespeichert() { return ld::Layout_laden(d.layout_Dateipfad, "Maus"); }
  const etikettenlayout::Objekt* objekt(const etikettenlayout::Layout& l, Art art, int i) { return l.objekt(art, i); }
};

double Px_in_mm(double px) { return px * 25.4 / 96; }

// Press, drag of an unmarked field with marked objects following, Ctrl+S: the objects, the layout
// value and the saved file agree.
TEST_F(DesignerMaus, SelectDragAndSave) {
  Einfuegen(d.mnu_insert_new_datenfeld, 40, 40);
  Einfuegen(d.mnu_insert_new_datenfeld, 40, 100);
  Einfuegen(d.mnu_insert_new_Label, 200, 40);
  Einfuegen(d.mnu_insert_new_barcode, 200, 120);
  Einfuegen(d.mnu_insert_new_Bild_daten, 400, 200);
  d.txtFields[1].Text("eins");
  d.txtFields[2].Text("zwei");
  d.Lbl_txtfields[1].BackColor(Markiert);
  d.picBarCode[1].BackColor(Markiert);
  d.Img_eigene_Datenpfad[1].BackColor(Markiert);
  d.img__bild_c.BackColor(Markiert);
  d.picSource.ScaleMode(forms::vbPixels);
  const double bild_l = L(&d.img__bild_c), bild_t = T(&d.img__bild_c);

  // A click makes data field 2 current and shows its place in the toolbar; nothing moves.
  klicken(50, 108, d.txtFields[2].hWnd());
  EXPECT_EQ(d.akt_txtFields, 2);
  EXPECT_EQ(d.akt_picBarCode, 0);
  EXPECT_EQ(d.txt_position_info_x.Text(), vb::CStr(std::round(Px_in_mm(40) * 10) / 10));
  EXPECT_EQ(d.txt_position_info_y.Text(), vb::CStr(std::round(Px_in_mm(100) * 10) / 10));
  EXPECT_EQ(d.txt_laenge.Text(), "16") << "60 pixels are 15.9 mm";
  EXPECT_EQ(d.picSource.ScaleMode(), forms::vbPixels);
  EXPECT_NEAR(L(d.txtFields.at(2)), 40, 0.01);
  d.picSource.ScaleMode(forms::vbMillimeters);
  EXPECT_NEAR(d.txtFields[2].Width(), 16, 0.01) << "the length box applied the whole millimetres";
  d.picSource.ScaleMode(forms::vbPixels);
  EXPECT_EQ(GetFocus(), d.txtFields[2].hWnd());

  // Shift with the press puts the focus into the X box.
  klicken(50, 44, d.txtFields[1].hWnd(), VK_SHIFT);
  EXPECT_EQ(d.akt_txtFields, 1);
  EXPECT_EQ(GetFocus(), d.txt_position_info_x.hWnd());

  // Dragging data field 2 (unmarked) takes every marked object along, the hidden legacy picture
  // too; data field 1 (not marked) stays.
  const POINT weg = systemzug(POINT{50, 108}, 60, 30);
  d.picSource.ScaleMode(forms::vbPixels);
  const double dx = L(d.txtFields.at(2)) - 40, dy = T(d.txtFields.at(2)) - 100;
  EXPECT_NEAR(dx, weg.x, 2) << "the field went where the pointer went";
  EXPECT_NEAR(dy, weg.y, 2);
  RECT r{};
  GetWindowRect(d.txtFields[2].hWnd(), &r);
  MapWindowPoints(nullptr, Leinwand(), reinterpret_cast<POINT*>(&r), 2);
  EXPECT_EQ(r.left, std::lround(L(d.txtFields.at(2)))) << "the object holds the place its window shows";
  EXPECT_NEAR(L(d.Lbl_txtfields.at(1)), 200 + dx, 0.01);
  EXPECT_NEAR(T(d.Lbl_txtfields.at(1)), 40 + dy, 0.01);
  EXPECT_NEAR(L(d.picBarCode.at(1)), 200 + dx, 0.01);
  EXPECT_NEAR(T(d.Img_eigene_Datenpfad.at(1)), 200 + dy, 0.01);
  EXPECT_NEAR(L(&d.img__bild_c), bild_l + dx, 0.01);
  EXPECT_NEAR(T(&d.img__bild_c), bild_t + dy, 0.01);
  EXPECT_NEAR(L(d.txtFields.at(1)), 40, 0.01);
  EXPECT_EQ(d.txtFields[2].BackColor(), 0xFFFFFFu) << "the dragged field stays unmarked";
  EXPECT_EQ(d.Lbl_akt_obj.Caption(), "Datenfeld 2");
  EXPECT_EQ(d.Objekt_unter_Maus, 2);

  // Ctrl+S on the canvas (focused by a Shift click on free canvas, which keeps the marks).
  klicken(600, 20, Leinwand(), VK_SHIFT);
  EXPECT_EQ(d.Lbl_txtfields[1].BackColor(), Markiert);
  test::key_press('S', VK_CONTROL);
  test::pump(200);
  const etikettenlayout::Layout datei = gespeichert();
  const etikettenlayout::Layout modell = d.Layout_aus_Objekten();
  ASSERT_NE(objekt(datei, Art::txtFields, 2), nullptr);
  EXPECT_NEAR(*objekt(datei, Art::txtFields, 2)->links, Px_in_mm(40 + dx), 0.01);
  EXPECT_NEAR(*objekt(datei, Art::txtFields, 2)->oben, Px_in_mm(100 + dy), 0.01);
  EXPECT_NEAR(*objekt(datei, Art::Lbl_txtfields, 1)->links, Px_in_mm(200 + dx), 0.01);
  EXPECT_NEAR(*objekt(datei, Art::Img_eigene_Datenpfad, 1)->oben, Px_in_mm(200 + dy), 0.01);
  ASSERT_EQ(datei.objekte.size(), modell.objekte.size());
  for (std::size_t i = 0; i < modell.objekte.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_NEAR(*datei.objekte[i].links, *modell.objekte[i].links, 0.01);
    EXPECT_NEAR(*datei.objekte[i].oben, *modell.objekte[i].oben, 0.01);
    EXPECT_NEAR(*datei.objekte[i].breite, *modell.objekte[i].breite, 0.01);
  }
}

// The grips: the right edge and the bottom-right corner follow the pointer; the length box shows
// (and so applies) the width in whole millimetres; the pointer names the grip.
TEST_F(DesignerMaus, ResizingByTheGrips) {
  Einfuegen(d.mnu_insert_new_Label, 40, 40);     // 60 x 18 pixels
  Einfuegen(d.mnu_insert_new_datenfeld, 40, 120);
  auto* label = d.Lbl_txtfields.at(1);
  auto* feld = d.txtFields.at(1);

  // Hover over the right strip shows the west-east shape; over the inside the move shape.
  hin(98, 45);
  EXPECT_EQ(d.MousePointer(), forms::vbSizeWE);
  EXPECT_EQ(d.Lbl_akt_obj.Caption(), "Label 1");
  hin(60, 45);
  EXPECT_EQ(d.MousePointer(), forms::vbSizeAll);
  EXPECT_EQ(d.XYPOS.Caption(), "300/75") << "twips inside the text object";

  // The right edge dragged 40 pixels to the right: 98 pixels, 25.9 mm, shown and applied as 26 mm.
  ziehen_ohne_systemzug(POINT{98, 45}, POINT{138, 47});
  EXPECT_EQ(d.akt_Lbl_txtfields, 1);
  EXPECT_TRUE(d.Groesse_aendern) << "a fixed text has no release handling";
  EXPECT_EQ(d.txt_laenge.Text(), "26");
  d.picSource.ScaleMode(forms::vbMillimeters);
  EXPECT_NEAR(label->Width(), 26, 0.01);
  d.picSource.ScaleMode(forms::vbPixels);
  EXPECT_NEAR(label->Height(), 18, 0.01) << "the height stays";
  EXPECT_NEAR(label->Left(), 40, 0.01);

  // The corner of the data field: width and height.
  ziehen_ohne_systemzug(POINT{98, 136}, POINT{118, 156});
  EXPECT_EQ(d.akt_txtFields, 1);
  EXPECT_FALSE(d.Groesse_aendern) << "the release of a data field ends the resize";
  EXPECT_NEAR(feld->Height(), 36, 1);
  d.picSource.ScaleMode(forms::vbMillimeters);
  EXPECT_NEAR(feld->Width(), 21, 0.01) << "78 pixels, 20.6 mm, shown as 21";
  d.picSource.ScaleMode(forms::vbPixels);

  // Saved as the objects stand.
  klicken(600, 20, Leinwand());
  test::key_press('S', VK_CONTROL);
  test::pump(200);
  const etikettenlayout::Layout datei = gespeichert();
  ASSERT_NE(objekt(datei, Art::Lbl_txtfields, 1), nullptr);
  EXPECT_NEAR(*objekt(datei, Art::Lbl_txtfields, 1)->breite, 26, 0.01);
  EXPECT_NEAR(*objekt(datei, Art::txtFields, 1)->breite, 21, 0.01);
  EXPECT_NEAR(*objekt(datei, Art::txtFields, 1)->hoehe, Px_in_mm(36), 0.3);
}

// A rubber band marks the objects whose top-left corner lies inside it; a plain click on free
// canvas removes every mark first, Shift keeps them; Del asks and deletes the marked objects.
TEST_F(DesignerMaus, RubberBandAndDelete) {
  Einfuegen(d.mnu_insert_new_datenfeld, 40, 40);
  Einfuegen(d.mnu_insert_new_datenfeld, 150, 40);
  Einfuegen(d.mnu_insert_new_Label, 40, 150);
  Einfuegen(d.mnu_insert_new_barcode_label, 10, 10);  // its corner lies outside every band
  d.txtFields[2].BackColor(Markiert);

  // Band from lower right to upper left around data field 1 and the fixed text.
  ziehen_ohne_systemzug(POINT{120, 200}, POINT{30, 30});
  EXPECT_EQ(d.txtFields[1].BackColor(), Markiert);
  EXPECT_EQ(d.Lbl_txtfields[1].BackColor(), Markiert);
  EXPECT_NE(d.txtFields[2].BackColor(), Markiert) << "the press without Shift removed its mark";
  EXPECT_NE(d.lbl_picBarCode[1].BackColor(), Markiert);
  EXPECT_EQ(d.Rahmen_Start_X, 0);
  EXPECT_EQ(d.Line1.X2(), 0) << "the lines collapse";
  EXPECT_TRUE(d.Line1.Visible());

  // With Shift the band adds data field 2 and keeps the others.
  hin(140, 30);
  test::send_input(0, VK_SHIFT);
  ziehen_ohne_systemzug(POINT{140, 30}, POINT{220, 80});
  test::send_input(KEYEVENTF_KEYUP, VK_SHIFT);
  EXPECT_EQ(d.txtFields[2].BackColor(), Markiert);
  EXPECT_EQ(d.txtFields[1].BackColor(), Markiert);

  // Del on the canvas: the question, No keeps everything, Yes deletes the three.
  script.expect_msgbox("Sollen alle markierten Objekte", forms::vbNo);
  test::key_press(VK_DELETE);
  test::pump(150);
  EXPECT_EQ(d.Felder_GESAMT, 2);
  script.expect_msgbox("Sollen alle markierten Objekte", forms::vbYes);
  test::key_press(VK_DELETE);
  test::pump(150);
  EXPECT_EQ(d.Felder_GESAMT, 0);
  EXPECT_EQ(d.LBL_Felder_GESAMT, 0);
  EXPECT_EQ(d.lbl_BarCodeLabel_GESAMT, 1);
  EXPECT_EQ(script.seen().back().title, "Löschen");

  test::key_press('S', VK_CONTROL);
  test::pump(200);
  const etikettenlayout::Layout datei = gespeichert();
  EXPECT_EQ(datei.Elemente(Art::txtFields), 0);
  EXPECT_EQ(datei.Elemente(Art::lbl_picBarCode), 1);
}

// Ctrl with the arrow keys nudges the focused object by half a pixel a press (marked objects stay);
// F2 switches a data field's frame.
TEST_F(DesignerMaus, ObjectKeys) {
  Einfuegen(d.mnu_insert_new_datenfeld, 40, 40);
  Einfuegen(d.mnu_insert_new_datenfeld, 40, 100);
  d.txtFields[2].BackColor(Markiert);
  klicken(50, 44, d.txtFields[1].hWnd());
  ASSERT_EQ(GetFocus(), d.txtFields[1].hWnd());
  for (WORD k : {VK_RIGHT, VK_RIGHT, VK_RIGHT, VK_DOWN}) test::key_press(k, VK_CONTROL);
  test::pump(150);
  d.picSource.ScaleMode(forms::vbPixels);
  EXPECT_NEAR(d.txtFields[1].Left(), 41.5, 0.001);
  EXPECT_NEAR(d.txtFields[1].Top(), 40.5, 0.001);
  EXPECT_NEAR(d.txtFields[2].Left(), 40, 0.001) << "marked objects do not follow keys";
  EXPECT_EQ(d.txtFields[1].SelStart(), 0);
  EXPECT_EQ(d.txt_position_info_x.Text(), vb::CStr(std::round(Px_in_mm(41.5) * 10) / 10));

  test::key_press(VK_F2);
  test::pump(100);
  EXPECT_EQ(d.txtFields[1].props().border_style, 1);
  EXPECT_EQ(GetFocus(), d.txtFields[1].hWnd()) << "the new frame keeps the focus";
  test::key_press(VK_RIGHT, VK_CONTROL);
  test::pump(100);
  EXPECT_NEAR(d.txtFields[1].Left(), 42, 0.001);

  klicken(600, 20, Leinwand());
  test::key_press('S', VK_CONTROL);
  test::pump(200);
  const auto* gespeichert_1 = gespeichert().objekt(Art::txtFields, 1);
  ASSERT_NE(gespeichert_1, nullptr);
  EXPECT_NEAR(*gespeichert_1->links, Px_in_mm(42), 0.01);
  EXPECT_NEAR(*gespeichert_1->oben, Px_in_mm(40.5), 0.01);
}

// Three overlapping data-path pictures: a press on picture 1 and "in den Vordergrund" from the
// menu bar move its source, place and size to level 3; the file stores the new order.
TEST_F(DesignerMaus, StackingOrder) {
  const int x[] = {300, 340, 380};
  for (int i = 0; i < 3; ++i) {
    Einfuegen(d.mnu_insert_new_Bild_daten, static_cast<float>(x[i]), static_cast<float>(x[i] - 280));
    d.Img_eigene_Datenpfad[i + 1].ToolTipText(std::string(1, static_cast<char>('a' + i)));
  }
  Einfuegen(d.mnu_insert_new_datenfeld, 390, 105);
  ASSERT_EQ(vorne(395, 110), d.txtFields[1].hWnd());
  d.Img_eigene_Datenpfad[3].ZOrder(0);  // in front of the text: the next press restacks
  ASSERT_EQ(vorne(395, 110), d.Img_eigene_Datenpfad[3].hWnd());

  klicken(310, 30, d.Img_eigene_Datenpfad[1].hWnd());
  EXPECT_EQ(d.img_Feldnr_Datenpfad, 1);
  EXPECT_TRUE(d.mnu_reihenfolge.Visible());
  EXPECT_FALSE(d.mnu_objekt_in_hintergrund.Enabled());
  EXPECT_TRUE(d.mnu_objekt_in_vordergrund.Enabled());
  EXPECT_EQ(vorne(395, 110), d.txtFields[1].hWnd()) << "data-path pictures lie below the other objects";
  EXPECT_EQ(vorne(400, 130), d.Img_eigene_Datenpfad[3].hWnd()) << "element 3 highest";

  SendMessageA(d.hWnd(), WM_COMMAND, MAKEWPARAM(d.mnu_objekt_in_vordergrund.id(), 0), 0);
  test::pump(100);
  EXPECT_EQ(d.img_Feldnr_Datenpfad, 1) << "the current index stays";
  EXPECT_EQ(d.Img_eigene_Datenpfad[1].ToolTipText(), "b");
  EXPECT_EQ(d.Img_eigene_Datenpfad[2].ToolTipText(), "c");
  EXPECT_EQ(d.Img_eigene_Datenpfad[3].ToolTipText(), "a");
  d.picSource.ScaleMode(forms::vbPixels);
  EXPECT_NEAR(d.Img_eigene_Datenpfad[3].Left(), 300, 0.01) << "the place goes with the picture";
  EXPECT_NEAR(d.Img_eigene_Datenpfad[1].Left(), 340, 0.01);
  EXPECT_EQ(vorne(400, 130), d.Img_eigene_Datenpfad[3].hWnd()) << "picture a is on top now";

  klicken(600, 20, Leinwand());
  test::key_press('S', VK_CONTROL);
  test::pump(200);
  const etikettenlayout::Layout datei = gespeichert();
  const char* quellen[] = {"b", "c", "a"};
  for (int i = 1; i <= 3; ++i) {
    ASSERT_NE(datei.objekt(Art::Img_eigene_Datenpfad, i), nullptr);
    EXPECT_EQ(*datei.objekt(Art::Img_eigene_Datenpfad, i)->inhalt, quellen[i - 1]) << i;
  }
  EXPECT_NEAR(*datei.objekt(Art::Img_eigene_Datenpfad, 3)->links, Px_in_mm(300), 0.01);
}

// ---- the same handlers fired through the runtime's dispatcher: the rules of each kind ----

// A press makes the object the one current object of all kinds, shows or hides the stacking
// submenu, fills the toolbar (pictures: only the place) and leaves the canvas in pixels.
TEST_F(DesignerMaus, PressRulesOfEachKind) {
  struct Fall {
    Art art;
    std::optional<bool> reihenfolge;  // nothing: unchanged
    bool laenge;
  };
  const Fall faelle[] = {
      {Art::Kombi_txtFields, true, true},
      {Art::Img_eigene, std::nullopt, false},
      {Art::txtFields, false, true},
      {Art::Img_eigene_Datenpfad, true, false},
      {Art::Lbl_txtfields, false, true},
      {Art::picBarCode, false, true},
      {Art::lbl_picBarCode, false, true},
  };
  float x = 10;
  for (const Fall& f : faelle) {
    Einfuegen(d.Eintrag(f.art), x, 30);
    x += 100;
  }
  d.Groesse_aendern = true;
  d.akt_Bildname = "img__bild_a";
  for (const Fall& f : faelle) {
    SCOPED_TRACE(etikettenlayout::Artnummer(f.art));
    const bool vorher = d.mnu_reihenfolge.Visible();
    d.txt_laenge.Text("99");
    d.picSource.ScaleMode(forms::vbMillimeters);
    forms::fire(*d.Element(f.art, 1), forms::MouseDown{forms::vbMiddleButton, 0, 1, 1});
    for (Art a : etikettenlayout::Alle_Arten) EXPECT_EQ(d.Aktuell(a), a == f.art ? 1 : 0);
    EXPECT_EQ(d.akt_Bildname, "");
    EXPECT_FALSE(d.Groesse_aendern);
    EXPECT_EQ(d.mnu_reihenfolge.Visible(), f.reihenfolge.value_or(vorher));
    EXPECT_EQ(d.txt_laenge.Text() != "99", f.laenge);
    EXPECT_EQ(d.picSource.ScaleMode(), forms::vbPixels);
    d.picSource.ScaleMode(forms::vbMillimeters);
    EXPECT_EQ(d.txt_position_info_x.Text(), vb::CStr(vb::RoundHalfEven(d.Element(f.art, 1)->Left() * 10) / 10));
    d.picSource.ScaleMode(forms::vbPixels);
  }
  // A click sets the current object again (data fields, fixed texts, barcodes) but leaves a resize.
  d.Groesse_aendern = true;
  forms::fire(d.txtFields[1], forms::Click{});
  EXPECT_EQ(d.akt_txtFields, 1);
  EXPECT_EQ(d.akt_lbl_picBarCode, 0);
  EXPECT_TRUE(d.Groesse_aendern);
  forms::fire(d.Img_eigene[1], forms::Click{});
  EXPECT_EQ(d.akt_txtFields, 1) << "a picture's click does nothing";
}

// Toolbar numbers: halves to the even digit, whole numbers without decimals; a press rounds the
// field's width to whole millimetres through the length box.
TEST_F(DesignerMaus, ToolbarNumbersOfAPress) {
  Einfuegen(d.mnu_insert_new_datenfeld, 10, 10);
  auto& f = d.txtFields[1];
  d.picSource.ScaleMode(forms::vbMillimeters);
  f.Move(12.25, 12, 44.5);
  f.FontSize(8.25);
  forms::fire(f, forms::MouseDown{});
  EXPECT_EQ(d.txt_position_info_x.Text(), vb::CStr(12.2));
  EXPECT_EQ(d.txt_position_info_y.Text(), "12");
  EXPECT_EQ(d.txt_laenge.Text(), "44");
  EXPECT_EQ(d.txt_schriftgroesse.Text(), "8");
  d.picSource.ScaleMode(forms::vbMillimeters);
  EXPECT_NEAR(f.Width(), 44, 0.001);
}

// The stacking entries are enabled by the level of the pressed data-path picture.
TEST_F(DesignerMaus, StackingEntriesByLevel) {
  struct Fall {
    int anzahl, index;
    bool hintergrund, zurueck, vor, vordergrund;
  };
  const Fall faelle[] = {{3, 3, true, true, false, false}, {3, 1, false, false, true, true},
                         {3, 2, true, true, true, true},   {1, 1, false, false, false, false}};
  for (const Fall& f : faelle) {
    SCOPED_TRACE(std::to_string(f.anzahl) + "/" + std::to_string(f.index));
    forms::fire(d.cmd_alle_felder_loeschen, forms::Click{});
    for (int i = 0; i < f.anzahl; ++i) Einfuegen(d.mnu_insert_new_Bild_daten, 10.0f + 130 * i, 10);
    forms::fire(d.Img_eigene_Datenpfad[f.index], forms::MouseDown{});
    EXPECT_EQ(d.mnu_objekt_in_hintergrund.Enabled(), f.hintergrund);
    EXPECT_EQ(d.mnu_objekt_ebene_zurueck.Enabled(), f.zurueck);
    EXPECT_EQ(d.mnu_objekt_ebene_vor.Enabled(), f.vor);
    EXPECT_EQ(d.mnu_objekt_in_vordergrund.Enabled(), f.vordergrund);
  }
}

// Five data-path pictures, the one at level 3 current: each entry moves it and shifts the others;
// a lone picture and a current combination field change nothing.
TEST_F(DesignerMaus, StackingEntries) {
  struct Fall {
    forms::Menu designer::*item;
    int aktuell;
    const char* danach;  // the sources of levels 1 to 5
  };
  const Fall faelle[] = {
      {&designer::mnu_objekt_in_vordergrund, 3, "abdec"}, {&designer::mnu_objekt_in_hintergrund, 3, "cabde"},
      {&designer::mnu_objekt_ebene_vor, 3, "abdce"},      {&designer::mnu_objekt_ebene_zurueck, 3, "acbde"},
      {&designer::mnu_objekt_ebene_vor, 5, "abcde"},      {&designer::mnu_objekt_ebene_zurueck, 1, "abcde"},
      {&designer::mnu_objekt_in_vordergrund, 0, "abcde"}, {&designer::mnu_objekt_in_hintergrund, 9, "abcde"},
  };
  for (const Fall& f : faelle) {
    SCOPED_TRACE(std::string(f.danach) + " " + std::to_string(f.aktuell));
    forms::fire(d.cmd_alle_felder_loeschen, forms::Click{});
    for (int i = 1; i <= 5; ++i) {
      Einfuegen(d.mnu_insert_new_Bild_daten, 10.0f * i, 20.0f * i);
      d.Img_eigene_Datenpfad[i].ToolTipText(std::string(1, static_cast<char>('a' + i - 1)));
    }
    d.Img_eigene_Datenpfad[3].BackColor(Markiert);
    d.img_Feldnr_Datenpfad = f.aktuell;
    forms::fire(d.*(f.item), forms::Click{});
    std::string quellen;
    for (int i = 1; i <= 5; ++i) quellen += d.Img_eigene_Datenpfad[i].ToolTipText();
    EXPECT_EQ(quellen, f.danach);
    EXPECT_EQ(d.img_Feldnr_Datenpfad, f.aktuell);
    EXPECT_EQ(d.Img_eigene_Datenpfad[3].BackColor(), Markiert) << "the mark stays with the element";
    // Places go with the sources: the picture "a" + k stands at 10 (k + 1) pixels.
    d.picSource.ScaleMode(forms::vbPixels);
    for (int i = 1; i <= 5; ++i)
      EXPECT_NEAR(d.Img_eigene_Datenpfad[i].Left(), 10.0 * (f.danach[i - 1] - 'a' + 1), 0.01) << i;
  }
}

// The public stacking method: the current objects to the front or back, the tag at the end.
TEST_F(DesignerMaus, StackingMethodRetags) {
  Einfuegen(d.mnu_insert_new_Kombinationsfeld, 10, 10);
  Einfuegen(d.mnu_insert_new_Kombinationsfeld, 10, 10);
  auto& k = d.Kombi_txtFields[2];
  const struct {
    const char* vorher;
    int order;
    const char* nachher;
  } faelle[] = {{"<<Name>>##ZORDER0", 1, "<<Name>>##ZORDER1"},
                {"<<Name>>", 1, "<<Name>>##ZORDER1"},
                {"a##ZORDER1b##ZORDER1", 0, "ab##ZORDER0"}};
  for (const auto& f : faelle) {
    SCOPED_TRACE(f.vorher);
    k.ToolTipText(f.vorher);
    k.Text(f.vorher);
    d.akt_Kombi_txtFields = 2;
    d.objekt_Reihenfolge_festlegen(f.order);
    EXPECT_EQ(k.ToolTipText(), f.nachher);
    EXPECT_EQ(k.Text(), f.nachher);
  }
  EXPECT_EQ(vorne(20, 15), d.Kombi_txtFields[2].hWnd()) << "order 0: in front";
  d.objekt_Reihenfolge_festlegen(1);
  EXPECT_EQ(vorne(20, 15), d.Kombi_txtFields[1].hWnd()) << "order 1: at the back";
  // An edited field keeps its edit.
  k.ToolTipText("alt");
  k.Text("neu");
  d.objekt_Reihenfolge_festlegen(1);
  EXPECT_EQ(k.Text(), "neu##ZORDER1");
  EXPECT_EQ(k.ToolTipText(), "alt##ZORDER1");
}

// Object keys by kind: Ctrl alone with the arrows nudges (not data-path pictures); F2 switches the
// frame of data fields and fixed texts always, of the other kinds only in the A4 card format.
TEST_F(DesignerMaus, ObjectKeysByKind) {
  struct Fall {
    Art art;
    bool schiebt, f2_immer;
  };
  const Fall faelle[] = {
      {Art::txtFields, true, true},
      {Art::Lbl_txtfields, true, true},
      {Art::Kombi_txtFields, true, false},
      {Art::picBarCode, true, false},
      {Art::lbl_picBarCode, true, false},
      {Art::Img_eigene, true, false},
      {Art::Img_eigene_Datenpfad, false, false},
  };
  for (const Fall& f : faelle) {
    SCOPED_TRACE(etikettenlayout::Artnummer(f.art));
    Einfuegen(d.Eintrag(f.art), 20, 20);
    forms::Control& e = *d.Element(f.art, 1);
    d.picSource.ScaleMode(forms::vbPixels);
    forms::fire(e, forms::KeyDown{VK_RIGHT, forms::vbCtrlMask | forms::vbShiftMask});
    EXPECT_NEAR(e.Left(), 20, 0.001) << "Ctrl+Shift moves nothing";
    forms::fire(e, forms::KeyDown{VK_RIGHT, forms::vbCtrlMask});
    forms::fire(e, forms::KeyDown{VK_UP, forms::vbCtrlMask});
    EXPECT_NEAR(e.Left(), f.schiebt ? 20.5 : 20, 0.001);
    EXPECT_NEAR(e.Top(), f.schiebt ? 19.5 : 20, 0.001);
    d.Combo_varo_hoehe.Text("10,5* 7,40 cm (Hochformat)");
    forms::fire(e, forms::KeyDown{VK_F2, 0});
    EXPECT_EQ(e.props().border_style, f.f2_immer ? 1 : 0);
    d.Combo_varo_hoehe.Text("ZEV-TRIMCARD-VARO A4");
    forms::fire(e, forms::KeyDown{VK_F2, forms::vbCtrlMask});
    EXPECT_EQ(e.props().border_style, f.f2_immer ? 0 : 1);
  }
  // While the canvas is still in millimetres, a nudge is half a millimetre.
  d.picSource.ScaleMode(forms::vbMillimeters);
  const double l = d.txtFields[1].Left();
  forms::fire(d.txtFields[1], forms::KeyDown{VK_LEFT, forms::vbCtrlMask});
  EXPECT_NEAR(d.txtFields[1].Left(), l - 0.5, 0.001);
}

// The band's edges: strictly inside, in either direction; a band with an edge at 0 or of no width
// marks nothing; the middle button does nothing.
TEST_F(DesignerMaus, RubberBandEdges) {
  Einfuegen(d.mnu_insert_new_datenfeld, 50, 50);
  struct Fall {
    int button;
    double sx, sy, x, y;
    bool markiert;
  };
  const Fall faelle[] = {
      {1, 40, 40, 60, 60, true},  {1, 60, 60, 40, 40, true},    {1, 50, 40, 60, 60, false},
      {1, 40, 40, 40, 60, false}, {1, 40, 40, 60, 40, false},   {4, 40, 40, 60, 60, false},
      {1, 40, 40, 51, 51, true},  {1, 40, 40, 50, 50, false},
  };
  for (const Fall& f : faelle) {
    SCOPED_TRACE(std::to_string(f.sx) + "," + std::to_string(f.sy) + " " + std::to_string(f.x));
    forms::fire(d.mnu_objekt_nicht_markieren, forms::Click{});
    forms::fire(d.picSource, forms::MouseMove{0, 0, f.sx, f.sy});
    forms::fire(d.picSource, forms::MouseDown{f.button, 0, f.sx, f.sy});
    forms::fire(d.picSource, forms::MouseMove{f.button, 0, f.x, f.y});
    forms::fire(d.picSource, forms::MouseUp{f.button, 0, f.x, f.y});
    EXPECT_EQ(d.txtFields[1].BackColor() == Markiert, f.markiert);
    d.Rahmen_Start_X = d.Rahmen_Start_Y = 0;
  }
  // The mouse over free canvas is the insert point, in pixels whatever scale the canvas had.
  d.picSource.ScaleMode(forms::vbMillimeters);
  forms::fire(d.picSource, forms::MouseMove{0, 0, 10, 5});
  EXPECT_NEAR(d.Maus_X, 10 * 96 / 25.4, 0.01);
  EXPECT_NEAR(d.Maus_Y, 5 * 96 / 25.4, 0.01);
  EXPECT_EQ(d.Lbl_akt_obj.Caption(), "");
  // Shift, Ctrl and Alt with Del ask nothing.
  for (int s : {forms::vbShiftMask, forms::vbCtrlMask, forms::vbAltMask})
    forms::fire(d.picSource, forms::KeyDown{VK_DELETE, s});
  EXPECT_EQ(d.Felder_GESAMT, 1);
}

// Hover: status texts (pictures with a sign blank), the barcode answering only while current and
// making the hovered one of its kind current.
TEST_F(DesignerMaus, HoverStatus) {
  Einfuegen(d.mnu_insert_new_Bild, 10, 10);
  Einfuegen(d.mnu_insert_new_Bild, 100, 10);
  Einfuegen(d.mnu_insert_new_barcode, 10, 150);
  Einfuegen(d.mnu_insert_new_barcode, 100, 150);
  forms::fire(d.Img_eigene[2], forms::MouseMove{0, 0, 1, 1});
  EXPECT_EQ(d.Lbl_akt_obj.Caption(), "Eigene Grafik  2");
  EXPECT_EQ(d.MousePointer(), forms::vbArrow) << "not the current own picture";

  d.Lbl_akt_obj.Caption("x");
  forms::fire(d.picBarCode[2], forms::MouseMove{0, 0, 1, 1});
  EXPECT_EQ(d.Lbl_akt_obj.Caption(), "x") << "no barcode current: nothing";
  d.akt_picBarCode = 1;
  forms::fire(d.picBarCode[2], forms::MouseMove{0, 0, 1, 1});
  EXPECT_EQ(d.akt_picBarCode, 2);
  EXPECT_EQ(d.Lbl_akt_obj.Caption(), "x");
  forms::fire(d.picBarCode[2], forms::MouseMove{0, 0, 1, 1});
  EXPECT_EQ(d.Lbl_akt_obj.Caption(), "BarCode 2");
  d.picSource.ScaleMode(forms::vbPixels);
  EXPECT_NEAR(d.HScroll_breite.Left(), 100, 0.01) << "the bar scroll bars follow";
  EXPECT_NEAR(d.HScroll_breite.Top(), 168, 0.01);
}

// A barcode's grips are wider than a fixed-text barcode's: 100 twips inside the right edge is a
// grip of the one and the inside of the other.
TEST_F(DesignerMaus, BarcodeGripWidths) {
  Einfuegen(d.mnu_insert_new_barcode, 10, 150);        // 60 x 18 pixels: 900 x 270 twips
  Einfuegen(d.mnu_insert_new_barcode_label, 100, 150);
  struct Fall {
    forms::ControlArray<Objektelement<forms::PictureBox>>& feld;
    int& aktuell;
    int zeiger;
  };
  const Fall faelle[] = {{d.picBarCode, d.akt_picBarCode, forms::vbSizeWE},
                         {d.lbl_picBarCode, d.akt_lbl_picBarCode, forms::vbSizeAll}};
  for (const Fall& f : faelle) {
    d.akt_picBarCode = d.akt_lbl_picBarCode = 0;
    f.aktuell = 1;
    auto& box = f.feld[1];
    d.picSource.ScaleMode(forms::vbTwips);
    ASSERT_NEAR(box.Width(), 900, 1);
    forms::fire(box, forms::MouseMove{0, 0, box.FromTwipsX(800), box.FromTwipsY(60)});
    EXPECT_EQ(d.MousePointer(), f.zeiger) << box.Index();
  }
}

}  // namespace
