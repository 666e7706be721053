// The designer's editing of objects, driven through its handlers as the window's messages reach
// them: duplicating, the object clipboard between two layouts, the text commands on the current
// object, the data-field picker and the input boxes behind the double clicks, the formatting
// toolbar, and pictures copied into the picture store.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "designer/designer.h"
#include "designer/designer_Datenfeld_Auswahl.h"
#include "forms/app.h"
#include "forms/globals.h"
#include "forms/test_bitmap.h"
#include "foundation/config.h"
#include "tests/code39.h"
#include "tests/screen.h"
#include "designer/designer_testfenster.h"
#include "tests/temp_folder.h"

namespace {

using Art = etikettenlayout::Art;
using Auswahl = designer_Datenfeld_Auswahl;
constexpr std::uint32_t Markiert = 0xFFC0C0;
constexpr std::uint32_t Fensterfarbe = 0x80000005;

class Bearbeiten : public DesignerFenster {
 protected:
  void SetUp() override {
    DesignerFenster::SetUp();
    for (Art art : etikettenlayout::Alle_Arten) d.Aktuell(art) = 0;  // the window's variables outlive it
    test::pump(50);
  }
  void TearDown() override {
    forms::on_modal<Auswahl>(nullptr);
    EXPECT_TRUE(script.done());
    DesignerFenster::TearDown();
  }
  // n objects of a kind through the insert menu, at (x, y), (x, y + 30), ... canvas pixels.
  void Einfuegen(Art art, int n, float x = 10, float y = 10) {
    for (int i = 0; i < n; ++i) {
      d.Maus_X = x;
      d.Maus_Y = y + 30.0f * i;
      forms::fire(d.Eintrag(art), forms::Click{});
    }
  }
  forms::TextBox& Text(Art art, int i) { return static_cast<forms::TextBox&>(*d.Element(art, i)); }
  forms::PictureBox& Bild(Art art, int i) { return static_cast<forms::PictureBox&>(*d.Element(art, i)); }
  void Markieren(Art art, std::initializer_list<int> indexe) {
    for (int i : indexe) d.Element(art, i)->BackColor(Markiert);
  }
  // Runs `schritte` inside the picker when it is shown, then closes it as the last step says.
  void Im_Picker(std::function<void(Auswahl&)> schritte) { forms::on_modal<Auswahl>(std::move(schritte)); }
};

// ---- marking ----

// The document holds the marks: painting an object in the marking colour marks it there, the
// commands decide by the document, and deleting keeps the document's marks on the slots that show
// them.
TEST_F(Bearbeiten, TheDocumentHoldsTheMarks) {
  using designer_dokument::Verweis;
  Einfuegen(Art::txtFields, 3);
  Einfuegen(Art::Img_eigene, 2, 300);
  for (int i = 1; i <= 3; ++i) Text(Art::txtFields, i).Text("F" + std::to_string(i));
  auto markiert = [&] { return std::vector<Verweis>(d.dokument.Markiert().begin(), d.dokument.Markiert().end()); };

  Markieren(Art::txtFields, {1, 3});
  Markieren(Art::Img_eigene, {2});
  EXPECT_EQ(markiert(), (std::vector<Verweis>{{Art::txtFields, 1}, {Art::txtFields, 3}, {Art::Img_eigene, 2}}));
  forms::fire(d.mnu_objekt_nicht_markieren, forms::Click{});
  EXPECT_TRUE(markiert().empty());
  forms::fire(d.mnu_alle_objekte_markieren, forms::Click{});
  EXPECT_EQ(markiert().size(), 5u);
  forms::fire(d.mnu_objekt_nicht_markieren, forms::Click{});

  // A mark the document holds is what the duplication takes, whatever the screen shows.
  ASSERT_TRUE(d.dokument.Markieren({Art::txtFields, 2}));
  forms::fire(d.markierte_objekte_duplizieren, forms::Click{});
  ASSERT_EQ(d.Felder_GESAMT, 4);
  EXPECT_EQ(Text(Art::txtFields, 4).Text(), "F2");
  EXPECT_TRUE(markiert().empty()) << "the copy shows its source's colour, which showed no mark";

  // Deleting the marked 1 and 4: the former third field fills slot 1, unmarked on the screen and
  // in the document.
  Markieren(Art::txtFields, {1, 4});
  forms::fire(d.markierte_objekte_loeschen, forms::Click{});
  ASSERT_EQ(d.Felder_GESAMT, 2);
  EXPECT_EQ(Text(Art::txtFields, 1).Text(), "F3");
  EXPECT_TRUE(markiert().empty());
  EXPECT_EQ(d.dokument.Anzahl(Art::txtFields), 2);
  EXPECT_EQ(d.dokument.Anzahl(Art::Img_eigene), 2);
}

// The document follows the objects: whatever changes an element (a handler, text typed into it, or
// code that sets a property directly, as the original's code and these tests do), the document
// holds the values the element shows, takes up an element that is loaded and lets go of one that
// is unloaded; the save reads the document, not the controls.
TEST_F(Bearbeiten, TheDocumentFollowsTheObjects) {
  using designer_dokument::Verweis;
  Einfuegen(Art::txtFields, 2);
  Einfuegen(Art::picBarCode, 1, 200);
  Einfuegen(Art::Img_eigene_Datenpfad, 1, 300);
  // Every element 1 and up is an object of the document with the values it shows, and the document
  // holds no other object.
  auto folgt = [&](const std::string& was) {
    std::size_t n = 0;
    for (Art art : etikettenlayout::Alle_Arten)
      for (int i : d.mit_Feld(art, [](auto& feld) { return feld.indexes(); })) {
        if (i < 1) continue;
        ++n;
        const etikettenlayout::Objekt* o = d.dokument.Objekt({art, i});
        ASSERT_TRUE(o) << was << ": " << etikettenlayout::Beschreibung(art).name << i;
        EXPECT_EQ(*o, designer::Objektwerte(art, i, *d.Element(art, i)))
            << was << ": " << etikettenlayout::Beschreibung(art).name << i;
      }
    EXPECT_EQ(d.dokument.Layout().objekte.size(), n) << was;
  };
  folgt("inserted");
  auto objekt = [&](Art art, int i) { return d.dokument.Objekt({art, i}); };

  Text(Art::txtFields, 1).Text("Name");
  EXPECT_EQ(objekt(Art::txtFields, 1)->inhalt, "Name");
  ASSERT_TRUE(SetWindowTextA(Text(Art::txtFields, 2).hWnd(), "getippt"));
  EXPECT_EQ(objekt(Art::txtFields, 2)->inhalt, "getippt");
  d.picSource.ScaleMode(forms::vbMillimeters);
  Text(Art::txtFields, 2).Move(12.5, 7, 40);
  EXPECT_NEAR(*objekt(Art::txtFields, 2)->links, 12.5, 1e-4);
  EXPECT_NEAR(*objekt(Art::txtFields, 2)->oben, 7, 1e-4);
  EXPECT_NEAR(*objekt(Art::txtFields, 2)->breite, 40, 1e-4);
  Text(Art::txtFields, 2).FontBold(true);
  Text(Art::txtFields, 2).ForeColor(0x0000FF);
  EXPECT_EQ(objekt(Art::txtFields, 2)->fett, true);
  EXPECT_EQ(objekt(Art::txtFields, 2)->farbe, 0xFF);
  Bild(Art::picBarCode, 1).ToolTipText("4711");
  Bild(Art::picBarCode, 1).BorderStyle(1);
  EXPECT_EQ(objekt(Art::picBarCode, 1)->inhalt, "4711");
  EXPECT_EQ(objekt(Art::picBarCode, 1)->rahmen, 1);
  folgt("properties set");

  // An element loaded beside the designer's count is an object of the document, but the save
  // writes up to the count; unloaded, it is gone.
  ASSERT_TRUE(d.txtFields.Load(3));
  EXPECT_TRUE(objekt(Art::txtFields, 3));
  EXPECT_EQ(d.dokument.Anzahl(Art::txtFields), 3);
  EXPECT_EQ(d.Layout_aus_Objekten().anzahl[etikettenlayout::Artnummer(Art::txtFields)], 2);
  EXPECT_FALSE(d.Layout_aus_Objekten().objekt(Art::txtFields, 3));
  ASSERT_TRUE(d.txtFields.Unload(3));
  EXPECT_FALSE(objekt(Art::txtFields, 3));
  EXPECT_EQ(d.dokument.Anzahl(Art::txtFields), 2);
  folgt("loaded and unloaded");

  // The handlers' commands: duplicate, copy and paste, delete.
  Markieren(Art::txtFields, {1});
  Markieren(Art::picBarCode, {1});
  forms::fire(d.markierte_objekte_duplizieren, forms::Click{});
  folgt("duplicated");
  Markieren(Art::txtFields, {2});
  forms::fire(d.mnu_markierte_objekte_in_zwischenablage_kopieren, forms::Click{});
  forms::fire(d.mnu_markierte_objekte_aus_zwischenablage_einfügen, forms::Click{});
  folgt("pasted");
  Markieren(Art::txtFields, {1});
  forms::fire(d.markierte_objekte_loeschen, forms::Click{});
  folgt("deleted");

  // The save is the document's: the same objects, kind by kind, each by index.
  const etikettenlayout::Layout l = d.Layout_aus_Objekten();
  ASSERT_EQ(l.objekte.size(), d.dokument.Layout().objekte.size());
  for (std::size_t i = 0; i < l.objekte.size(); ++i) {
    EXPECT_EQ(l.objekte[i].art, d.dokument.Layout().objekte[i].art);
    EXPECT_EQ(l.objekte[i].inhalt, d.dokument.Layout().objekte[i].inhalt);
    EXPECT_EQ(l.objekte[i].links, d.dokument.Layout().objekte[i].links);
  }
}

// ---- duplicating ----

TEST_F(Bearbeiten, DuplicatingMarkedObjects) {
  Einfuegen(Art::Lbl_txtfields, 6);
  Einfuegen(Art::txtFields, 1, 200);
  Einfuegen(Art::Img_eigene, 1, 300);
  Einfuegen(Art::picBarCode, 1, 400);
  auto& feld = Text(Art::txtFields, 1);
  feld.Text("Name");
  feld.ForeColor(0x0000FF);
  feld.FontBold(true);
  feld.FontSize(12);
  for (int i = 1; i <= 6; ++i) Text(Art::Lbl_txtfields, i).Text("T" + std::to_string(i));
  Bild(Art::picBarCode, 1).ToolTipText("12345");
  Bild(Art::picBarCode, 1).BorderStyle(1);
  Markieren(Art::Lbl_txtfields, {2, 5});
  Markieren(Art::txtFields, {1});
  Markieren(Art::Img_eigene, {1});
  Markieren(Art::picBarCode, {1});
  d.img__bild_a.BackColor(Markiert);
  d.akt_Lbl_txtfields = 3;

  d.picSource.ScaleMode(forms::vbPixels);
  forms::fire(d.markierte_objekte_duplizieren, forms::Click{});

  EXPECT_EQ(d.LBL_Felder_GESAMT, 8);
  EXPECT_EQ(Text(Art::Lbl_txtfields, 7).Text(), "T2");
  EXPECT_EQ(Text(Art::Lbl_txtfields, 8).Text(), "T5");
  struct Farbe {
    Art art;
    int i;
    std::uint32_t farbe;
  };
  const Farbe farben[] = {{Art::Lbl_txtfields, 2, Fensterfarbe}, {Art::Lbl_txtfields, 5, Fensterfarbe},
                          {Art::Lbl_txtfields, 7, Markiert},     {Art::Lbl_txtfields, 8, Markiert},
                          {Art::txtFields, 1, Fensterfarbe},     {Art::txtFields, 2, Markiert},
                          {Art::Img_eigene, 1, Fensterfarbe},    {Art::Img_eigene, 2, Fensterfarbe},
                          {Art::picBarCode, 1, Fensterfarbe},    {Art::picBarCode, 2, 0xC0FFFF}};
  for (const auto& f : farben) EXPECT_EQ(d.Element(f.art, f.i)->BackColor(), f.farbe) << int(f.art) << "/" << f.i;
  auto& kopie = Text(Art::txtFields, 2);
  EXPECT_EQ(kopie.Text(), "Name");
  EXPECT_EQ(kopie.ForeColor(), 0x0000FFu);
  EXPECT_TRUE(kopie.GetFont().Bold);
  EXPECT_NEAR(kopie.FontSize(), 12, 0.5);
  EXPECT_NEAR(kopie.Left() - feld.Left(), 7, 0.01);
  EXPECT_NEAR(kopie.Top() - feld.Top(), 7, 0.01);
  auto& code = Bild(Art::picBarCode, 2);
  EXPECT_TRUE(code.Visible());
  EXPECT_EQ(code.ToolTipText(), "12345");
  EXPECT_EQ(code.props().border_style, 0) << "the template's frame";
  EXPECT_EQ(Bild(Art::Img_eigene, 2).Picture(), Bild(Art::Img_eigene, 1).Picture()) << "the same picture";
  EXPECT_EQ(d.img__bild_a.BackColor(), Markiert) << "legacy pictures are not duplicated";
  EXPECT_EQ(d.akt_Lbl_txtfields, 3) << "the current object stays";

  // In millimetres the offset is 7 mm; the duplicate made by the first run is still marked and is
  // duplicated again.
  d.picSource.ScaleMode(forms::vbMillimeters);
  const double links = Text(Art::Lbl_txtfields, 7).Left();
  forms::fire(d.markierte_objekte_duplizieren, forms::Click{});
  EXPECT_EQ(d.LBL_Felder_GESAMT, 10);
  EXPECT_NEAR(Text(Art::Lbl_txtfields, 9).Left() - links, 7, 0.01);
  EXPECT_EQ(d.Bilder_GESAMT, 2) << "nothing of the picture kinds was marked any more";

  // Nothing marked: nothing happens.
  d.mnu_objekt_nicht_markieren_Click();
  forms::fire(d.markierte_objekte_duplizieren, forms::Click{});
  EXPECT_EQ(d.LBL_Felder_GESAMT, 10);
}

// ---- object clipboard ----

TEST_F(Bearbeiten, CopyInOneLayoutPasteInAnother) {
  EXPECT_FALSE(d.mnu_markierte_objekte_aus_zwischenablage_einfügen.Enabled()) << "nothing copied yet";
  Einfuegen(Art::Lbl_txtfields, 6);
  Einfuegen(Art::Img_eigene, 1, 300);
  Einfuegen(Art::Kombi_txtFields, 1, 200);
  Einfuegen(Art::lbl_picBarCode, 1, 400);
  for (int i = 1; i <= 6; ++i) Text(Art::Lbl_txtfields, i).Text("T" + std::to_string(i));
  auto& kombi = Text(Art::Kombi_txtFields, 1);
  kombi.Text("Name: <<Name>>");
  kombi.FontItalic(true);
  kombi.ForeColor(0x00FF00);
  Bild(Art::lbl_picBarCode, 1).ToolTipText("FREI");
  Bild(Art::Img_eigene, 1).ToolTipText("x##ZORDER1");
  Markieren(Art::Lbl_txtfields, {2, 5});
  Markieren(Art::Img_eigene, {1});
  Markieren(Art::Kombi_txtFields, {1});
  Markieren(Art::lbl_picBarCode, {1});
  d.img__bild_b.BackColor(Markiert);
  d.picSource.ScaleMode(forms::vbMillimeters);  // copying reads pixels whatever the canvas was left in
  d.picSource.ScaleMode(forms::vbPixels);
  const double x2 = Text(Art::Lbl_txtfields, 2).Left(), y2 = Text(Art::Lbl_txtfields, 2).Top();
  d.picSource.ScaleMode(forms::vbMillimeters);

  forms::fire(d.mnu_markierte_objekte_in_zwischenablage_kopieren, forms::Click{});
  EXPECT_EQ(d.picSource.ScaleMode(), forms::vbPixels);
  EXPECT_TRUE(d.mnu_markierte_objekte_aus_zwischenablage_einfügen.Enabled());
  const std::pair<Art, int> gehalten[] = {{Art::Lbl_txtfields, 2}, {Art::Img_eigene, 1}, {Art::Kombi_txtFields, 1},
                                          {Art::lbl_picBarCode, 1}, {Art::txtFields, 0}, {Art::picBarCode, 0},
                                          {Art::Img_eigene_Datenpfad, 0}};
  for (auto [art, n] : gehalten) EXPECT_EQ(d.Zwischenablage_Objekte.Anzahl(art), n) << int(art);
  for (int i : {2, 5}) EXPECT_EQ(Text(Art::Lbl_txtfields, i).BackColor(), Fensterfarbe);
  EXPECT_EQ(d.img__bild_b.BackColor(), Markiert) << "legacy pictures are not copied";

  // Another layout in the same window: every object goes, the held copies stay.
  forms::fire(d.cmd_alle_felder_loeschen, forms::Click{});
  ASSERT_EQ(d.LBL_Felder_GESAMT, 0);
  Einfuegen(Art::Lbl_txtfields, 3, 500);
  d.akt_Lbl_txtfields = 1;
  forms::fire(d.mnu_markierte_objekte_aus_zwischenablage_einfügen, forms::Click{});

  EXPECT_EQ(d.LBL_Felder_GESAMT, 5) << "after the layout's own three";
  EXPECT_EQ(Text(Art::Lbl_txtfields, 4).Text(), "T2");
  EXPECT_EQ(Text(Art::Lbl_txtfields, 5).Text(), "T5");
  EXPECT_NEAR(Text(Art::Lbl_txtfields, 4).Left(), x2 + 7, 0.01);
  EXPECT_NEAR(Text(Art::Lbl_txtfields, 4).Top(), y2 + 7, 0.01);
  EXPECT_EQ(Text(Art::Lbl_txtfields, 4).BackColor(), Markiert);
  ASSERT_EQ(d.Kombi_Felder_GESAMT, 1);
  EXPECT_EQ(Text(Art::Kombi_txtFields, 1).Text(), "Name: <<Name>>");
  EXPECT_TRUE(Text(Art::Kombi_txtFields, 1).GetFont().Italic);
  EXPECT_EQ(Text(Art::Kombi_txtFields, 1).ForeColor(), 0x00FF00u);
  ASSERT_EQ(d.lbl_BarCodeLabel_GESAMT, 1);
  EXPECT_EQ(Bild(Art::lbl_picBarCode, 1).ToolTipText(), "FREI");
  EXPECT_EQ(Bild(Art::lbl_picBarCode, 1).BackColor(), 0x80FF80u) << "a pasted barcode is not marked";
  ASSERT_EQ(d.Bilder_GESAMT, 1);
  EXPECT_EQ(Bild(Art::Img_eigene, 1).BackColor(), Markiert);
  EXPECT_EQ(d.Lbl_akt_obj.Caption(), "dupliziere Feld: 1 von 1") << "the last kind with copies";
  EXPECT_EQ(d.picSource.ScaleMode(), forms::vbPixels);

  // Pasting again puts the same copies on the same places; the held copies stay.
  forms::fire(d.mnu_markierte_objekte_aus_zwischenablage_einfügen, forms::Click{});
  EXPECT_EQ(d.LBL_Felder_GESAMT, 7);
  EXPECT_EQ(Text(Art::Lbl_txtfields, 6).Left(), Text(Art::Lbl_txtfields, 4).Left());
  EXPECT_EQ(d.Zwischenablage_Objekte.Anzahl(Art::Lbl_txtfields), 2);

  // A copy with nothing marked leaves nothing held.
  d.mnu_objekt_nicht_markieren_Click();
  forms::fire(d.mnu_markierte_objekte_in_zwischenablage_kopieren, forms::Click{});
  for (Art art : etikettenlayout::Alle_Arten) EXPECT_EQ(d.Zwischenablage_Objekte.Anzahl(art), 0);
  forms::fire(d.mnu_markierte_objekte_aus_zwischenablage_einfügen, forms::Click{});
  EXPECT_EQ(d.LBL_Felder_GESAMT, 7);

  // Closing the window drops the copies; the next window starts with paste disabled.
  Markieren(Art::Lbl_txtfields, {1});
  forms::fire(d.mnu_markierte_objekte_in_zwischenablage_kopieren, forms::Click{});
  d.Unload();
  d.Show();
  EXPECT_FALSE(d.mnu_markierte_objekte_aus_zwischenablage_einfügen.Enabled());
  EXPECT_EQ(d.Zwischenablage_Objekte.Anzahl(Art::Lbl_txtfields), 0);
}

// ---- text commands ----

TEST_F(Bearbeiten, TextCommandsOnTheCurrentObject) {
  Einfuegen(Art::Lbl_txtfields, 2);
  Einfuegen(Art::Img_eigene_Datenpfad, 1, 300);
  Text(Art::Lbl_txtfields, 1).Text("eins");
  Text(Art::Lbl_txtfields, 2).Text("zwei");
  Bild(Art::Img_eigene_Datenpfad, 1).ToolTipText("<<Bild>>");

  // No current object: nothing changes, not even the clipboard.
  forms::Clipboard::SetText("vorher");
  for (auto* m : {&d.mnu_Feldinhalt_loeschen, &d.mnu_Feldinhalt_ausZwischenablage, &d.mnu_Feldinhalt_inZwischenablage})
    forms::fire(*m, forms::Click{});
  EXPECT_EQ(Text(Art::Lbl_txtfields, 1).Text(), "eins");
  EXPECT_EQ(forms::Clipboard::GetText(), "vorher");

  d.akt_Lbl_txtfields = 2;
  forms::fire(d.mnu_Feldinhalt_inZwischenablage, forms::Click{});
  EXPECT_EQ(forms::Clipboard::GetText(), "zwei");
  d.akt_Lbl_txtfields = 1;
  forms::fire(d.mnu_Feldinhalt_ausZwischenablage, forms::Click{});
  EXPECT_EQ(Text(Art::Lbl_txtfields, 1).Text(), "zwei");
  forms::fire(d.mnu_Feldinhalt_loeschen, forms::Click{});
  EXPECT_EQ(Text(Art::Lbl_txtfields, 1).Text(), "");
  // A clipboard holding only a picture empties the text.
  Text(Art::Lbl_txtfields, 1).Text("drei");
  forms::Clipboard::SetData(forms::Picture::Drawn(4, 4, [](HDC) {}));
  forms::fire(d.mnu_Feldinhalt_ausZwischenablage, forms::Click{});
  EXPECT_EQ(Text(Art::Lbl_txtfields, 1).Text(), "");

  // A data-path picture: clearing drops the picture, its source stays; an index above the count
  // names none.
  d.akt_Lbl_txtfields = 0;
  d.img_Feldnr_Datenpfad = 1;
  forms::fire(d.mnu_Feldinhalt_loeschen, forms::Click{});
  EXPECT_FALSE(Bild(Art::Img_eigene_Datenpfad, 1).Picture());
  EXPECT_EQ(Bild(Art::Img_eigene_Datenpfad, 1).ToolTipText(), "<<Bild>>");
  d.img_Feldnr_Datenpfad = 0;
  d.akt_Lbl_txtfields = 7;
  Text(Art::Lbl_txtfields, 2).Text("bleibt");
  forms::fire(d.mnu_Feldinhalt_loeschen, forms::Click{});
  EXPECT_EQ(Text(Art::Lbl_txtfields, 2).Text(), "bleibt");

  // Choosing the variable of a fixed text opens its input box with the text as default; an empty
  // answer and Cancel keep the text.
  d.akt_Lbl_txtfields = 2;
  script.expect_input("Hier einen beliebigen immer gleich bleibenden Text eingeben...", "Neu");
  forms::fire(d.mnu_datenbank_variable_waehlen, forms::Click{});
  EXPECT_EQ(Text(Art::Lbl_txtfields, 2).Text(), "Neu");
  EXPECT_EQ(script.seen().back().default_text, "bleibt");
  EXPECT_EQ(script.seen().back().title, "Text?");
  script.expect_input("Hier einen", "").expect_input("Hier einen", std::nullopt);
  forms::fire(d.Lbl_txtfields[2], forms::DblClick{});
  forms::fire(d.Lbl_txtfields[2], forms::DblClick{});
  EXPECT_EQ(Text(Art::Lbl_txtfields, 2).Text(), "Neu");
}

// ---- the data-field picker behind the double clicks ----

TEST_F(Bearbeiten, DataFieldPicker) {
  Einfuegen(Art::txtFields, 1);
  Einfuegen(Art::Kombi_txtFields, 1, 200);
  Einfuegen(Art::picBarCode, 1, 400);
  auto& feld = Text(Art::txtFields, 1);
  feld.Text("alt");

  // First opening: no group chosen, the field's own text in the line; a double click on a date
  // variable returns it bare and closes.
  std::string vorgabe, info;
  int gruppe = -2;
  Im_Picker([&](Auswahl& p) {
    vorgabe = p.txt_feld.Text();
    gruppe = p.List1.ListIndex();
    EXPECT_FALSE(p.Picture_Bild_quelle.Visible());
    p.List1.ListIndex(1);
    ASSERT_EQ(p.List2.ListCount(), 39);
    EXPECT_EQ(*p.List2.List(38), "DATUM-14");
    p.List2.ListIndex(13);  // a single click puts the entry in the line
    EXPECT_EQ(p.txt_feld.Text(), "DATUM+3");
    forms::fire(p.List2, forms::DblClick{});
  });
  forms::fire(d.txtFields[1], forms::DblClick{});
  EXPECT_EQ(vorgabe, "alt");
  EXPECT_EQ(gruppe, -1);
  EXPECT_EQ(feld.Text(), "DATUM+3");
  EXPECT_EQ(config::INI_lesen("designer_Datenfeld_Auswahl", "List1_text"), "Datumsangaben");
  EXPECT_EQ(config::INI_lesen("designer_Datenfeld_Auswahl", "List2_text"), "DATUM+3");

  // Reopened: the remembered choice is selected, the line still shows the field's text; the close
  // picture leaves the field as it was.
  Im_Picker([&](Auswahl& p) {
    EXPECT_EQ(p.List1.ListIndex(), 1);
    EXPECT_EQ(p.List2.Text(), "DATUM+3");
    vorgabe = p.txt_feld.Text();
    // The search: ignoring case, in the list's order; Enter takes the selected result.
    p.txt_spalte_anzeige_eingrenzen.Text("datum+1");
    EXPECT_TRUE(p.List2_suche.Visible());
    std::vector<std::string> treffer;
    for (int i = 0; i < p.List2_suche.ListCount(); ++i) treffer.push_back(*p.List2_suche.List(i));
    EXPECT_EQ(treffer, (std::vector<std::string>{"DATUM+1", "DATUM+10", "DATUM+11", "DATUM+12", "DATUM+13", "DATUM+14"}));
    p.List2_suche.ListIndex(2);
    forms::fire(p.List2_suche, forms::KeyPress{13});
    EXPECT_FALSE(p.List2_suche.Visible());
    EXPECT_EQ(p.List2.Text(), "DATUM+11");
    p.txt_spalte_anzeige_eingrenzen.Text("frage");
    EXPECT_EQ(p.List2_suche.ListCount(), 1);
    p.txt_spalte_anzeige_eingrenzen.Text("");
    EXPECT_FALSE(p.List2_suche.Visible());
    forms::fire(p.Picture4, forms::Click{});
  });
  forms::fire(d.txtFields[1], forms::DblClick{});
  EXPECT_EQ(vorgabe, "DATUM+3");
  EXPECT_EQ(feld.Text(), "DATUM+3");
  EXPECT_EQ(config::INI_lesen("designer_Datenfeld_Auswahl", "List2_text"), "DATUM+11") << "still remembered";

  // Combination field: the help text, entries appended as markers, OK takes the whole line.
  auto& kombi = Text(Art::Kombi_txtFields, 1);
  kombi.Text("Name: ");
  Im_Picker([&](Auswahl& p) {
    info = p.Info.Text();
    p.List1.ListIndex(1);
    p.List2.ListIndex(1);
    forms::fire(p.List2, forms::DblClick{});
    EXPECT_EQ(p.txt_feld.Text(), "Name: #DATUM_HEUTE#") << "the picker stays open";
    p.txt_feld.Text(p.txt_feld.Text() + " <<Name>>");
    forms::fire(p.cmd_SPEICHERN_exit, forms::Click{});
  });
  forms::fire(d.Kombi_txtFields[1], forms::DblClick{});
  EXPECT_EQ(kombi.Text(), "Name: #DATUM_HEUTE# <<Name>>");
  EXPECT_EQ(info.rfind("Beispiel: Name:<<Name>>, Vorname: <<Vorname>>\r", 0), 0u);
  EXPECT_EQ(d.akt_Kombi_txtFields, 1) << "its text change made it current";

  // Data barcode: an empty line, a single click fills nothing; the bare entry returns, the barcode
  // is drawn again.
  auto& code = Bild(Art::picBarCode, 1);
  code.ToolTipText("ALT");
  code.Width(400);
  d.akt_picBarCode = 1;
  d.akt_Kombi_txtFields = 0;
  Im_Picker([&](Auswahl& p) {
    vorgabe = p.txt_feld.Text();
    p.List1.ListIndex(1);
    p.List2.ListIndex(11);
    EXPECT_EQ(p.txt_feld.Text(), "");
    forms::fire(p.List2, forms::DblClick{});
  });
  forms::fire(d.picBarCode[1], forms::DblClick{});
  EXPECT_EQ(vorgabe, "");
  EXPECT_EQ(code.ToolTipText(), "DATUM+1");
  auto gelesen = test::code39_lesen(code.hDC(), 2, 0, 400);
  ASSERT_TRUE(gelesen);
  EXPECT_EQ(gelesen->text, "DATUM+1") << "drawn again";
}

TEST_F(Bearbeiten, PictureSourceThroughThePicker) {
  Einfuegen(Art::Img_eigene_Datenpfad, 1, 300);
  auto& bild = Bild(Art::Img_eigene_Datenpfad, 1);
  d.img_Feldnr_Datenpfad = 1;
  CreateDirectoryA((dir.path() + "\\bilder").c_str(), nullptr);
  test::write_file(dir.path() + "\\bilder\\logo.bmp", forms::test::Bmp(5, 3, RGB(0, 0, 255)));

  struct Fall {
    const char* name;
    std::function<void(Auswahl&)> schritte;
    std::string quelle;  // after the picker
    bool vorschau;
  };
  const Fall faelle[] = {
      {"the file option selected; a column replaces the placeholder",
       [](Auswahl& p) {
         EXPECT_TRUE(p.Option_bild_quelle[1].Value());
         EXPECT_EQ(p.txt_feld.Text(), "Maus Doppelklick -> Bild ändern ...");
         p.List1.ListIndex(1);
         p.List2.ListIndex(1);
         forms::fire(p.List2, forms::DblClick{});
         forms::fire(p.cmd_SPEICHERN_exit, forms::Click{});
       },
       "#DATUM_HEUTE#", false},
      {"the BLOB option wraps the whole line, the file option unwraps it",
       [](Auswahl& p) {
         p.txt_feld.Text("C:\\bilder\\<<ID>>");
         forms::fire(p.Option_bild_quelle[0], forms::MouseDown{});
         p.Option_bild_quelle[0].Value(true);
         EXPECT_EQ(p.txt_feld.Text(), "{BLOB{C:\\bilder\\<<ID>>}}");
         EXPECT_FALSE(p.cmd_bildoeffnen.Visible());
         forms::fire(p.Option_bild_quelle[1], forms::MouseDown{});
         p.Option_bild_quelle[1].Value(true);
         EXPECT_EQ(p.txt_feld.Text(), "C:\\bilder\\<<ID>>");
         EXPECT_TRUE(p.cmd_bildoeffnen.Visible());
         forms::fire(p.Option_bild_quelle[0], forms::MouseDown{});
         p.Option_bild_quelle[0].Value(true);
         forms::fire(p.cmd_SPEICHERN_exit, forms::Click{});
       },
       "{BLOB{C:\\bilder\\<<ID>>}}", false},
      {"a BLOB source opens with the BLOB option; a column goes inside the braces",
       [](Auswahl& p) {
         EXPECT_TRUE(p.Option_bild_quelle[0].Value());
         p.List1.ListIndex(1);
         p.List2.ListIndex(0);
         forms::fire(p.List2, forms::DblClick{});
         forms::fire(p.cmd_SPEICHERN_exit, forms::Click{});
       },
       "{BLOB{C:\\bilder\\<<ID>>#DATUM_Frage#}}", false},
      {"the file button: a file in the program folder is written with the folder's mark",
       [&](Auswahl& p) {
         forms::fire(p.Option_bild_quelle[1], forms::MouseDown{});
         p.Option_bild_quelle[1].Value(true);
         script.expect(forms::Prompt::OpenFile, "Grafik auswählen...",
                       forms::Answer{forms::vbOK, dir.path() + "\\bilder\\logo.bmp"});
         forms::fire(p.cmd_bildoeffnen, forms::Click{});
         p.txt_feld.Text(p.txt_feld.Text() + "##ZORDER1");
         forms::fire(p.cmd_SPEICHERN_exit, forms::Click{});
       },
       "*APLICATION_PATH*\\bilder\\logo.bmp##ZORDER1", true},
      {"closed without OK: source and picture stay", [](Auswahl& p) { forms::fire(p.Picture4, forms::Click{}); },
       "*APLICATION_PATH*\\bilder\\logo.bmp##ZORDER1", true},
  };
  for (const Fall& f : faelle) {
    SCOPED_TRACE(f.name);
    Im_Picker(f.schritte);
    forms::fire(d.Img_eigene_Datenpfad[1], forms::DblClick{});
    EXPECT_EQ(bild.ToolTipText(), f.quelle);
    EXPECT_EQ(bild.Picture().Width() == 5, f.vorschau) << "the preview of the file";
  }
}

TEST_F(Bearbeiten, FixedTextBarcodeInputBox) {
  Einfuegen(Art::lbl_picBarCode, 1);
  auto& code = Bild(Art::lbl_picBarCode, 1);
  code.Width(300);
  d.akt_lbl_picBarCode = 1;
  script.expect_input("Text:", "AB1");
  forms::fire(d.lbl_picBarCode[1], forms::DblClick{});
  EXPECT_EQ(code.ToolTipText(), "AB1");
  EXPECT_EQ(script.seen().back().title, "Freitext als Bar Code");
  ASSERT_TRUE(test::code39_lesen(code.hDC(), 2, 0, 300));
  EXPECT_EQ(test::code39_lesen(code.hDC(), 2, 0, 300)->text, "AB1");
  // Cancel keeps the free text; an empty answer empties it.
  script.expect_input("Text:", std::nullopt);
  forms::fire(d.lbl_picBarCode[1], forms::DblClick{});
  EXPECT_EQ(code.ToolTipText(), "AB1");
  script.expect_input("Text:", "");
  forms::fire(d.lbl_picBarCode[1], forms::DblClick{});
  EXPECT_EQ(code.ToolTipText(), "");
}

// ---- formatting toolbar ----

TEST_F(Bearbeiten, FormattingToolbar) {
  Einfuegen(Art::txtFields, 1);
  Einfuegen(Art::Lbl_txtfields, 2, 200);
  Einfuegen(Art::picBarCode, 2, 400);
  auto& feld = Text(Art::txtFields, 1);
  auto& fest1 = Text(Art::Lbl_txtfields, 1);
  auto& fest2 = Text(Art::Lbl_txtfields, 2);
  feld.FontBold(true);
  fest1.FontBold(true);
  Markieren(Art::Lbl_txtfields, {1, 2});
  Markieren(Art::picBarCode, {2});
  d.akt_txtFields = 1;
  d.txt_laenge.Text("3");

  // Bold, italic: the current field and the marked fixed texts each flip their own value;
  // underline needs a length above 3, so only the marked ones flip.
  forms::fire(d.cmd_fett, forms::Click{});
  EXPECT_FALSE(feld.GetFont().Bold);
  EXPECT_FALSE(fest1.GetFont().Bold);
  EXPECT_TRUE(fest2.GetFont().Bold);
  forms::fire(d.cmd_underline, forms::Click{});
  EXPECT_FALSE(feld.GetFont().Underline);
  EXPECT_TRUE(fest1.GetFont().Underline);
  forms::fire(d.cmd_kursiv, forms::Click{});
  EXPECT_TRUE(feld.GetFont().Italic);

  // Colour: the dialog starts with the current field's colour (its guard is the size field);
  // cancelling changes nothing; another colour reaches the current and the marked objects.
  d.txt_schriftgroesse.Text("10");
  feld.ForeColor(0x112233);
  script.expect(forms::Prompt::ColorDialog, "", forms::Answer{forms::vbCancel, "", 0, true});
  forms::fire(d.Bildfarbe_waehlen, forms::Click{});
  EXPECT_EQ(script.seen().back().color, 0x112233u);
  EXPECT_EQ(fest1.ForeColor(), 0u);
  script.expect(forms::Prompt::ColorDialog, "", forms::Answer{forms::vbOK, "", 0x0000FF});
  forms::fire(d.Bildfarbe_waehlen, forms::Click{});
  for (forms::Control* c : {static_cast<forms::Control*>(&feld), static_cast<forms::Control*>(&fest1),
                            static_cast<forms::Control*>(&fest2), d.Element(Art::picBarCode, 2)})
    EXPECT_EQ(c->ForeColor(), 0x0000FFu);
  EXPECT_NE(Bild(Art::picBarCode, 1).ForeColor(), 0x0000FFu) << "neither current nor marked";
  EXPECT_EQ(d.Textfarbe, 0x0000FFu);
  // A size field of 2 gives no preset: the dialog starts black.
  d.txt_schriftgroesse.Text("2");
  script.expect(forms::Prompt::ColorDialog, "", forms::Answer{forms::vbCancel, "", 0, true});
  forms::fire(d.Bildfarbe_waehlen, forms::Click{});
  EXPECT_EQ(script.seen().back().color, 0u);

  // Size: Enter or a list choice applies; a size of 2 or letters change nothing; "8,25" is 8.
  struct Groesse {
    const char* text;
    double feld, fest;
  };
  const Groesse groessen[] = {{"12", 12, 12}, {"2", 12, 12}, {"abc", 12, 12}, {"8,25", 8, 8}, {"10.5", 10.5, 10.5}};
  for (const auto& g : groessen) {
    SCOPED_TRACE(g.text);
    d.txt_schriftgroesse.Text(g.text);
    int enter = 13;
    forms::fire(d.txt_schriftgroesse, forms::KeyPress{enter});
    EXPECT_NEAR(feld.FontSize(), g.feld, 0.3);
    EXPECT_NEAR(fest2.FontSize(), g.fest, 0.3);
  }
  d.txt_schriftgroesse.Text("14");
  EXPECT_NEAR(feld.FontSize(), 10.5, 0.3) << "typing alone applies nothing";

  // Font: every text object and the templates; the size list shows 8 again, sizes stay.
  d.Combo_Schriftart.Text("Arial");
  forms::fire(d.Combo_Schriftart, forms::Click{});
  for (forms::Control* c : {static_cast<forms::Control*>(&feld), static_cast<forms::Control*>(&fest2),
                            static_cast<forms::Control*>(&d.Kombi_txtFields[0])})
    EXPECT_EQ(c->FontName(), "Arial");
  EXPECT_EQ(d.txt_schriftgroesse.Text(), "8");
  EXPECT_NEAR(feld.FontSize(), 10.5, 0.3);
}

// ---- own pictures into the picture store ----

TEST_F(Bearbeiten, OwnPictureCopiedIntoThePictureStore) {
  Einfuegen(Art::Img_eigene, 3, 300);
  d.img_Feldnr = 3;
  auto& bild = Bild(Art::Img_eigene, 3);
  const std::string foto = dir.path() + "\\foto.bmp", riesig = dir.path() + "\\riesig.bmp",
                    text = dir.path() + "\\kein.jpg", genau = dir.path() + "\\genau.bmp";
  test::write_file(foto, forms::test::Bmp(30, 20, RGB(255, 0, 0)));
  test::write_file(riesig, forms::test::Bmp(756, 300, RGB(0, 255, 0)));  // 200 mm wide at 96 dpi
  test::write_file(genau, forms::test::Bmp(680, 680, RGB(0, 0, 255)));   // 179.9 mm
  test::write_file(text, "kein Bild");
  const std::string ablage = dir.path() + "\\data\\img\\";
  auto waehlen = [&](std::optional<std::string> pfad, const char* meldung = nullptr) {
    forms::Answer a{forms::vbOK, pfad.value_or(""), 0, !pfad};
    script.expect(forms::Prompt::OpenFile, "Grafik importieren...", a);
    if (meldung) script.expect_msgbox(meldung, forms::vbOK);
    forms::fire(d.Img_eigene[3], forms::DblClick{});
  };

  d.layout_nr = "Muster";
  waehlen(foto);
  EXPECT_EQ(bild.ToolTipText(), ablage + "Muster_Img_3.jpg");
  auto kopie = forms::LoadPicture(ablage + "Muster_Img_3.jpg");
  ASSERT_TRUE(kopie && *kopie);
  EXPECT_EQ(kopie->Width(), 30);
  EXPECT_EQ(kopie->Pixel(1, 1), RGB(255, 0, 0));

  // Cancel, or the file it already holds: nothing changes.
  const forms::Picture vorher = bild.Picture();
  waehlen(std::nullopt);
  waehlen(ablage + "Muster_Img_3.jpg");
  EXPECT_EQ(bild.Picture(), vorher);

  // Too big: refused with the message, no picture, the chosen path kept, nothing copied.
  d.layout_nr = "Gross";
  waehlen(riesig, "Die Größe des gewählten Bildes übersteigt die maximale Bildgröße von 180 mm x 180 mm");
  EXPECT_EQ(script.seen().back().title, "Bild zu groß");
  EXPECT_FALSE(bild.Picture());
  EXPECT_EQ(bild.ToolTipText(), riesig);
  EXPECT_EQ(GetFileAttributesA((ablage + "Gross_Img_3.jpg").c_str()), INVALID_FILE_ATTRIBUTES);
  waehlen(genau);
  EXPECT_EQ(bild.ToolTipText(), ablage + "Gross_Img_3.jpg") << "within 180 mm";

  // Not a picture: nothing shown, nothing copied, the chosen path kept.
  d.layout_nr = "Text";
  waehlen(text);
  EXPECT_FALSE(bild.Picture());
  EXPECT_EQ(bild.ToolTipText(), text);
  EXPECT_EQ(GetFileAttributesA((ablage + "Text_Img_3.jpg").c_str()), INVALID_FILE_ATTRIBUTES);

  // A layout name from a file cannot lead out of the store; an unnamed layout stores "_Img_3.jpg".
  struct Name {
    const char* layout;
    const char* datei;
  };
  const Name namen[] = {{"..\\..\\boese", "______boese_Img_3.jpg"}, {"a/b:c", "a_b_c_Img_3.jpg"}, {"", "_Img_3.jpg"}};
  for (const auto& n : namen) {
    SCOPED_TRACE(n.layout);
    d.layout_nr = n.layout;
    bild.ToolTipText("");
    waehlen(foto);
    EXPECT_EQ(bild.ToolTipText(), ablage + n.datei);
    EXPECT_NE(GetFileAttributesA((ablage + n.datei).c_str()), INVALID_FILE_ATTRIBUTES);
  }
  EXPECT_EQ(GetFileAttributesA((dir.path() + "\\boese_Img_3.jpg").c_str()), INVALID_FILE_ATTRIBUTES);
}

// The font size reaches a fixed text when the length box says it is there, any other text object
// when the size box does.
TEST_F(Bearbeiten, FontSizeReachesAFixedTextByTheLengthBox) {
  Einfuegen(Art::txtFields, 1);
  Einfuegen(Art::Lbl_txtfields, 1, 200);
  auto& feld = Text(Art::txtFields, 1);
  auto& fest = Text(Art::Lbl_txtfields, 1);
  const double vorher = fest.FontSize();
  ASSERT_FALSE(vorher > 13 && vorher < 15);
  d.akt_txtFields = 1;
  d.akt_Lbl_txtfields = 1;
  d.txt_laenge.Text("2");
  d.txt_schriftgroesse.Text("14");
  int enter = 13;
  forms::fire(d.txt_schriftgroesse, forms::KeyPress{enter});
  EXPECT_NEAR(feld.FontSize(), 14, 0.3);
  EXPECT_NEAR(fest.FontSize(), vorher, 0.3) << "a length of 2 leaves the fixed text out";
  d.txt_laenge.Text("40");
  enter = 13;
  forms::fire(d.txt_schriftgroesse, forms::KeyPress{enter});
  EXPECT_NEAR(fest.FontSize(), 14, 0.3);
}

}  // namespace
