// The main window's label preview: a layout file with every kind of object loaded at start-up and
// rendered for the current record of the database queue; moving through the grid renders again.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <cstdlib>

#include "forms/globals.h"
#include "base/vb_convert.h"
#include "foundation/config.h"
#include "foundation/oberflaeche.h"
#include "foundation/programm_bezeichnungen.h"
#include "dateimanager/Dateimanager.h"
#include "layoutfile/layout_format.h"
#include "queue/frmlabel_queue1.h"
#include "queue/hauptfenster_probe.h"
#include "tests/code39.h"
#include "tests/screen.h"
#include "tests/temp_folder.h"

namespace {

using namespace std::chrono;
namespace ld = layoutdatei;
using ld::Art;

// A 24-bit bitmap file of one colour.
std::string bmp(int w, int h, COLORREF c) {
  // Rows of a bitmap are padded to a multiple of 4 bytes: a width of 10 pixels takes 30 bytes and
  // gives 33 / 4 * 4 = 32. The widths used here, 8 and 40, give 24 and 120, which need no padding.
  const int zeile = (w * 3 + 3) / 4 * 4;
  // 54 bytes are the 14-byte file header plus the 40-byte info header. The zero fill serves the
  // padding and the header fields that are not set below; a compression field of 0 means plain
  // pixels.
  std::string b(54 + zeile * h, '\0');
  // Writes the lowest n bytes of v from position at onwards, lowest byte first, as the bitmap
  // headers need them.
  auto put = [&](int at, std::uint32_t v, int n) {
    for (int i = 0; i < n; ++i) b[at + i] = static_cast<char>((v >> (8 * i)) & 255);
  };
  b[0] = 'B', b[1] = 'M';
  put(2, static_cast<std::uint32_t>(b.size()), 4);
  // Start of the pixels, size of the info header, width, height, one plane, 24 bits per pixel. A
  // positive height means the rows run from bottom to top, which makes no difference in a picture
  // of one colour.
  put(10, 54, 4), put(14, 40, 4), put(18, w, 4), put(22, h, 4), put(26, 1, 2), put(28, 24, 2);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const int at = 54 + y * zeile + x * 3;
      // A pixel is stored as blue, green, red, the reverse of the order in which RGB() takes its
      // arguments.
      b[at] = static_cast<char>(GetBValue(c)), b[at + 1] = static_cast<char>(GetGValue(c)), b[at + 2] = static_cast<char>(GetRValue(c));
    }
  return b;
}

// One element to be written to a layout file: its kind, its number and pairs of key part and
// value. The empty key part carries the content, such as a field name, a caption or a combination
// text. The key parts are views and own nothing, so they must point to literals or constants.
struct Objekt {
  Art art;
  int index;
  std::vector<std::pair<std::string_view, std::string>> werte;
};

// Stores the layout's name first, then the values of the layout itself, then those of the
// elements, whose keys also take kind and number. It does not delete an existing file; a caller
// that uses one path for several layouts does that beforehand.
void Layout_schreiben(const std::string& pfad, const std::string& name,
                      const std::vector<std::pair<std::string_view, std::string>>& ebene, const std::vector<Objekt>& objekte) {
  ld::Layoutdatei d(pfad, name);
  d.Name_schreiben(name);
  for (const auto& [k, v] : ebene) d.schreiben(k, v);
  for (const auto& o : objekte)
    for (const auto& [k, v] : o.werte) d.schreiben(o.art, k, o.index, v);
}

// Gives a measure as the text a layout file holds. The tests also use it for expected values, so a
// size can be compared as text after loading.
std::string mm(double v) { return ld::Ortszahl_schreiben(v); }

// Pixels per millimetre of the preview.
double px(double millimeter) { return millimeter * 1440.0 / 25.4 / forms::TwipsPerPixel(); }

// Position of a window among its siblings, 0 at the top.
int stapel(HWND h) {
  // The walk starts at the topmost sibling and counts the steps down to h, so a larger result
  // means further back. The z-order checks compare two such numbers and do not depend on how many
  // windows there are.
  int n = 0;
  for (HWND w = GetWindow(h, GW_HWNDFIRST); w && w != h; w = GetWindow(w, GW_HWNDNEXT)) ++n;
  return n;
}

// Reads the pixel row y of the box's own drawing across its whole client width. An empty result
// means that no Code 39 could be read there, which the tests take as a box without bars.
std::optional<test::Code39> strichcode(forms::PictureBox& box, int y) {
  RECT r{};
  GetClientRect(box.hWnd(), &r);
  return test::code39_lesen(box.hDC(), y, 0, r.right);
}

// Prepares what the form reads while it loads: the day, the database and the program folder. The
// tests then write a layout, enter its path in the settings and only after that load the form.
class Vorschau : public hauptfenster_probe::Hauptfenster_Test {
 protected:
  void SetUp() override {
    Hauptfenster_Test::SetUp();
    // A fixed day keeps anything that asks for today's date the same on whatever day the tests
    // run.
    oberflaeche::Heute = [] { return 2020y / June / 1; };
    Datenbank_waehlen();
    ini("Check_online_upd", "1");
    // Muster() writes its pictures into these folders, so they must exist first. CreateDirectoryA
    // makes one level at a time, hence data before data\img.
    CreateDirectoryA((dir.path() + "\\bilder").c_str(), nullptr);
    CreateDirectoryA((dir.path() + "\\data").c_str(), nullptr);
    CreateDirectoryA((dir.path() + "\\data\\img").c_str(), nullptr);
  }
  // Every kind of object; a custom format of 100 x 60 mm.
  std::string Muster() {
    const std::string pfad = dir.path() + "\\Muster.lay";
    // The values meet several reading rules at once: feeds with comma and point, switches with 1,
    // 2 and x, info texts with a gap at number 2, and a field count of 3 although only two fields
    // have keys.
    Layout_schreiben(
        pfad, "Muster",
        {{ld::ebene::Combo_varo_hoehe, "Benutzerdefiniert"}, {ld::ebene::benutzerdef_X, mm(100)},
         {ld::ebene::benutzerdef_Y, mm(60)}, {ld::ebene::benutzerdef_anzahl_zeilen, "3"},
         {ld::ebene::Schriftart, "Arial"}, {ld::ebene::txt_einzug_oben, "2,5"}, {ld::ebene::txt_einzug_links, "1.5"},
         {ld::ebene::max_anzahl_medikationen_auf_etikett, "6"}, {ld::ebene::Info(1), "Erste"}, {ld::ebene::Info(3), "Dritte"},
         {ld::ebene::picBarCode, "2"}, {ld::ebene::lbl_picBarCode, "1"}, {ld::ebene::Felder, "3"},
         {ld::ebene::LBL_Felder, "1"}, {ld::ebene::Kombi_Felder, "3"}, {ld::ebene::Bilder_GESAMT_Datenpfad, "2"},
         {ld::ebene::Bilder_GESAMT, "1"}},
        {
            {Art::picBarCode, 1, {{"", "id"}, {"_TOP", mm(2)}, {"_LEFT", mm(2)}, {"_WIDTH", mm(45)}, {"_HEIGHT", mm(12)},
                                  {"_ForeColor", "255"}, {"_PICBAR_Hoehe", "30"}, {"_PICBAR_Breite", "2"}}},
            {Art::picBarCode, 2, {{"", "Vorname"}, {"_TOP", mm(2)}, {"_LEFT", mm(50)}, {"_WIDTH", mm(45)}, {"_HEIGHT", mm(12)},
                                  {"_ForeColor", "0"}, {"_PICBAR_Hoehe", "20"}, {"_PICBAR_Breite", "1"}, {"_Borderstyle", "1"}}},
            {Art::lbl_picBarCode, 1, {{"", "AB-12"}, {"_TOP", mm(45)}, {"_LEFT", mm(2)}, {"_WIDTH", mm(60)},
                                      {"_HEIGHT", mm(12)}, {"_PICBAR_Hoehe", "25"}, {"_PICBAR_Breite", "2"}}},
            {Art::txtFields, 1, {{"", "Name"}, {"_TOP", mm(16)}, {"_LEFT", mm(5)}, {"_WIDTH", mm(40)}, {"_HEIGHT", mm(6.5)},
                                 {"_FontSize", "12"}, {"_ForeColor", "16711680"}, {"_BOLD", "1"}, {"_KURSIV", "2"},
                                 {"_UNDERLINE", "x"}, {"_Borderstyle", "1"}}},
            {Art::txtFields, 2, {{"", "Dosierung_Morgens"}, {"_TOP", mm(24)}, {"_LEFT", mm(5)}, {"_WIDTH", mm(20)},
                                 {"_HEIGHT", mm(5)}}},
            // element 3 has no keys: the template's place and caption
            {Art::Lbl_txtfields, 1, {{"", "Patient:"}, {"_TOP", mm(16)}, {"_LEFT", mm(50)}, {"_WIDTH", mm(25)},
                                     {"_HEIGHT", mm(5)}, {"_FontSize", "10"}, {"_ForeColor", "32768"},
                                     {"_KURSIV", "1"}, {"_UNDERLINE", "1"}}},
            {Art::Kombi_txtFields, 1, {{"", "Medikation: <<aMedikation>>"}, {"_TOP", mm(30)}, {"_LEFT", mm(5)},
                                       {"_WIDTH", mm(50)}, {"_HEIGHT", mm(5)}, {"_FontSize", "9"}}},
            {Art::Kombi_txtFields, 2, {{"", "<<Name>>, <<Vorname>>##ZORDER1"}, {"_TOP", mm(36)}, {"_LEFT", mm(5)},
                                       {"_WIDTH", mm(50)}, {"_HEIGHT", mm(5)}}},
            {Art::Kombi_txtFields, 3, {{"", "Menge <<menge>> Stk##ZORDER0"}, {"_TOP", mm(36)}, {"_LEFT", mm(60)},
                                       {"_WIDTH", mm(30)}, {"_HEIGHT", mm(5)}}},
            {Art::Img_eigene_Datenpfad, 1, {{"_PFAD", "*APLICATION_PATH*\\bilder\\<<ID>>.bmp##ZORDER0"}, {"_TOP", mm(20)},
                                            {"_LEFT", mm(70)}, {"_WIDTH", mm(12)}, {"_HEIGHT", mm(12)}}},
            {Art::Img_eigene_Datenpfad, 2, {{"_PFAD", "{BLOB{<<aBild_Daten>>}}"}, {"_TOP", mm(20)}, {"_LEFT", mm(85)},
                                            {"_WIDTH", mm(10)}, {"_HEIGHT", mm(10)}}},
            {Art::Img_eigene, 1, {{"_PFAD", "C:\\irgendwo.bmp"}, {"_TOP", mm(1)}, {"_LEFT", mm(1)}}},
        });
    // Only records 1 and 3 get a picture file, so the path with <<ID>> leads nowhere for record 2.
    // Blue and magenta tell the two files apart.
    test::write_file(dir.path() + "\\bilder\\1.bmp", bmp(8, 8, RGB(0, 0, 255)));
    test::write_file(dir.path() + "\\bilder\\3.bmp", bmp(8, 8, RGB(255, 0, 255)));
    // The background is found by a name that begins with the layout's name. It holds bitmap data
    // under a .jpg ending, and the tests expect it on the screen, so its loading must not rely on
    // the ending alone.
    test::write_file(dir.path() + "\\data\\img\\Muster_Hintergrundbild_Grafik_.jpg", bmp(40, 40, RGB(255, 255, 0)));
    return pfad;
  }
};

TEST_F(Vorschau, LayoutObjectsTakeTheirKeys) {
  // Must come before the form is loaded, because the start-up opens the layout named by this
  // setting. Muster() runs first as the argument, so the file and its pictures are there by then.
  ini("cmd_layout_oeffnen_PFAD", Muster());
  auto& w = forms::Loaded<frmlabel_queue1>();
  EXPECT_EQ(config::INI_Zieldatei, "");

  // Layout level.
  EXPECT_EQ(w.Etikettenformat, "Benutzerdefiniert");
  // The Y measure of the custom format becomes the height and the X measure the width.
  EXPECT_EQ(w.Varohoehe, mm(60));
  EXPECT_EQ(w.Varobreite, mm(100));
  EXPECT_EQ(w.Ausrichtung, "");
  EXPECT_EQ(w.benutzerdef_anzahl_zeilen, "3");
  EXPECT_EQ(w.benutzerdef_anzahl_spalten, "1");
  EXPECT_DOUBLE_EQ(w.einzug_oben, 2.5) << "a feed reads with either separator";
  EXPECT_DOUBLE_EQ(w.einzug_links, 1.5);
  EXPECT_EQ(w.Combo_Schriftart.Text(), "Arial");
  EXPECT_EQ(w.check_max_med_anzahl.Text(), "6");
  // An empty info text keeps its carriage return: after "Erste" comes the empty second text, so
  // two returns stand before "Dritte".
  EXPECT_EQ(w.cmdInfo.ToolTipText(), "Erste\r\rDritte\r\r");
  EXPECT_EQ(w.picSource.ScaleMode(), forms::vbMillimeters);
  // The size is checked in twips: 60 mm at 55 twips make 3300, and 100 mm at 57 make 5700. The
  // scale then goes back to millimetres, in which the positions further down are checked.
  w.picSource.ScaleMode(forms::vbTwips);
  EXPECT_NEAR(w.picSource.Height(), 60 * 55, 1);
  EXPECT_NEAR(w.picSource.Width(), 100 * 57, 1);
  w.picSource.ScaleMode(forms::vbMillimeters);
  // The window grows with the label: 60 * 55 + 3040 = 6340 twips, but at most the screen height
  // less 200. The min() lets the test hold on small screens too.
  EXPECT_NEAR(w.Height(), std::min(60 * 55 + 3040.0, forms::Screen().Height() - 200), 15);
  EXPECT_NEAR(w.picture_Status_Leiste_unten.Top() + w.picture_Status_Leiste_unten.Height(), w.Height(), 1);

  // Counts; own pictures are not created.
  EXPECT_EQ(w.Anzahl_BarCodes(), 2);
  EXPECT_EQ(w.anzahl_BarCodeLabels, 1);
  EXPECT_EQ(w.anzahl_Datenfelder, 3);
  EXPECT_EQ(w.anzahl_Labels, 1);
  EXPECT_EQ(w.anzahl_Kombifelder, 3);
  EXPECT_EQ(w.anzahl_Bilder_Datenpfad, 2);
  // The layout asks for one own picture, yet the count stays 0. The one element in the array is
  // the template with index 0.
  EXPECT_EQ(w.anzahl_Bilder, 0);
  EXPECT_EQ(w.Img_eigene.Count(), 1);

  // Geometry in millimetres, fonts and colours.
  struct Geo { forms::Control* c; double top, left, width, height; } geo[] = {
      {&w.picBarCode[1], 2, 2, 45, 12},        {&w.lbl_picBarCode[1], 45, 2, 60, 12},
      {&w.txtFields[1], 16, 5, 40, 6.5},       {&w.txtFields[2], 24, 5, 20, 5},
      {&w.Lbl_txtfields[1], 16, 50, 25, 5},    {&w.Kombi_txtFields[3], 36, 60, 30, 5},
      {&w.Img_eigene_Datenpfad_teilfeld_show[2], 20, 85, 10, 10},
      {&w.txtFields[3], w.txtFields[0].Top(), w.txtFields[0].Left(), w.txtFields[0].Width(), w.txtFields[0].Height()},
  };
  for (const auto& g : geo) {
    EXPECT_NEAR(g.c->Top(), g.top, 0.01);
    EXPECT_NEAR(g.c->Left(), g.left, 0.01);
    EXPECT_NEAR(g.c->Width(), g.width, 0.01);
    EXPECT_NEAR(g.c->Height(), g.height, 0.01);
    EXPECT_TRUE(g.c->Visible());
  }
  const auto& f1 = w.txtFields[1].GetFont();
  EXPECT_EQ(f1.Name, "Arial");
  // A font gets a whole number of pixels as its height, so the size read back can differ slightly
  // from the 12 points asked for.
  EXPECT_NEAR(f1.Size, 12, 0.5);
  EXPECT_TRUE(f1.Bold);
  EXPECT_FALSE(f1.Italic) << "only exactly 1 is on";
  EXPECT_FALSE(f1.Underline);
  // Colours are stored as decimal numbers with blue in the highest of the three bytes: 16711680 is
  // 0xFF0000, pure blue. In the same way 32768 is 0x008000, a green.
  EXPECT_EQ(w.txtFields[1].ForeColor(), 0xFF0000u);
  EXPECT_EQ(w.txtFields[1].props().border_style, 0) << "borders only for the A4 card format";
  const auto& f2 = w.Lbl_txtfields[1].GetFont();
  EXPECT_TRUE(f2.Italic && f2.Underline && !f2.Bold);
  EXPECT_EQ(w.Lbl_txtfields[1].ForeColor(), 0x008000u);
  EXPECT_EQ(w.Lbl_txtfields[1].Caption(), "Patient:");
  EXPECT_EQ(w.picBarCode[1].ForeColor(), 255u);
  EXPECT_EQ(w.Kombi_txtFields[2].GetFont().Name, "Arial");

  // Binding texts: converted dosage name, missing key, stacking tags removed, program folder put in.
  EXPECT_EQ(w.txtFields[2].ToolTipText(), "Dosierung_2");
  EXPECT_EQ(w.txtFields[2].Caption(), "1-0-1");
  EXPECT_EQ(w.txtFields[3].Caption(), "txtFields");
  // Without a key the field is bound to nothing, so the template's caption stays.
  EXPECT_EQ(w.txtFields[3].DataSource(), nullptr);
  EXPECT_EQ(w.Kombi_txtFields[2].ToolTipText(), "<<Name>>, <<Vorname>>");
  EXPECT_EQ(w.Kombi_txtFields[3].ToolTipText(), "Menge <<menge>> Stk");
  // Only the program folder is put in while loading. <<ID>> must remain in the text because its
  // value changes with the record.
  EXPECT_EQ(w.Img_eigene_Datenpfad_teilfeld_show[1].ToolTipText(), dir.path() + "\\bilder\\<<ID>>.bmp");
  EXPECT_EQ(w.BarCode_Werte[2].Hoehe, "20");
  EXPECT_EQ(w.BarCodeLabel_Werte[1].Breite, "2");

  // Z-order among the preview's windows: the background at the back, then picture 1, picture 2,
  // then texts; the tag 0 brought combination field 3 in front of the data fields.
  HWND bg = w.Hintergrundbild_Grafik.hWnd();
  EXPECT_TRUE(w.Hintergrundbild_Grafik.Visible());
  EXPECT_GT(stapel(bg), stapel(w.Img_eigene_Datenpfad_teilfeld_show[1].hWnd()));
  EXPECT_GT(stapel(w.Img_eigene_Datenpfad_teilfeld_show[1].hWnd()), stapel(w.Img_eigene_Datenpfad_teilfeld_show[2].hWnd()));
  EXPECT_GT(stapel(w.Img_eigene_Datenpfad_teilfeld_show[2].hWnd()), stapel(w.txtFields[1].hWnd()));
  EXPECT_LT(stapel(w.Kombi_txtFields[3].hWnd()), stapel(w.Lbl_txtfields[1].hWnd()));
  // The tag 1 puts combination field 2 behind field 1, which has no tag; a larger position is
  // further back.
  EXPECT_GT(stapel(w.Kombi_txtFields[2].hWnd()), stapel(w.Kombi_txtFields[1].hWnd()));
}

TEST_F(Vorschau, RecordsRenderAsTheGridMoves) {
  ini("cmd_layout_oeffnen_PFAD", Muster());
  auto& w = forms::Loaded<frmlabel_queue1>();
  w.Show();
  ASSERT_EQ(w.adoPrimaryRS.RecordCount(), 3);
  // Row 5 lies inside the bars of all three barcodes, whose heights are 30, 20 and 25 pixels.
  auto code = [&](forms::PictureBox& b) { return strichcode(b, 5); };
  auto bild = [&](int i) { return w.Img_eigene_Datenpfad_teilfeld_show[i].Picture(); };

  // What the preview must show for one record. In the third record the first and third
  // combinations are wholly empty, without their fixed words, while the second keeps its comma
  // after the name. Code 39 has no umlauts, so the first name of record 2 gives no bars.
  struct Zeile {
    const char* name;
    const char* kombi1;
    const char* kombi2;
    const char* kombi3;
    const char* code1;
    std::optional<std::string> code2;  // nothing: no bars
    bool pfadbild, blobbild;
    const char* tooltip;
  } zeilen[] = {
      {"Meier", "Medikation: Ramipril 5 mg", "Meier, Anna", "Menge 12,5 Stk", "1", "ANNA", true, false, "Datensatz 0 von 3"},
      {"M\xFCller", "Medikation: Gr\xF6\xDF" "e 10% Salbe", "M\xFCller, J\xFCrgen", "Menge 3 Stk", "2", std::nullopt, false,
       true, "Datensatz 1 von 3"},
      {"\xD6zt\xFCrk", "", "\xD6zt\xFCrk, ", "", "3", std::nullopt, true, false, "Datensatz 2 von 3"},
  };
  for (int r = 0; r < 3; ++r) {
    const Zeile& z = zeilen[r];
    // The second record is reached through the recordset and the third through the grid's
    // bookmark; both ways must render the preview. The first is already current after loading.
    if (r == 1) {
      ASSERT_TRUE(w.adoPrimaryRS.MoveNext().ok());
    }
    if (r == 2) {
      db::Recordset::Bookmark b = 0;
      ASSERT_TRUE(w.adoPrimaryRS.GetBookmarkAt(3, b).ok());
      ASSERT_TRUE(w.grid.Bookmark(static_cast<long>(b)));
    }
    SCOPED_TRACE(z.name);
    EXPECT_EQ(w.grid.ToolTipText(), z.tooltip);
    EXPECT_EQ(w.txtFields[1].Caption(), z.name);
    EXPECT_EQ(w.Kombi_txtFields[1].Caption(), z.kombi1);
    EXPECT_EQ(w.Kombi_txtFields[2].Caption(), z.kombi2);
    EXPECT_EQ(w.Kombi_txtFields[3].Caption(), z.kombi3);
    auto c1 = code(w.picBarCode[1]);
    ASSERT_TRUE(c1);
    EXPECT_EQ(c1->text, z.code1);
    // The narrow bar is as many pixels wide as the layout's _PICBAR_Breite, here 2.
    EXPECT_EQ(c1->schmal, 2);
    auto c2 = code(w.picBarCode[2]);
    // The presence of bars is compared first; the text is compared only if both sides have one,
    // since an empty optional must not be read.
    EXPECT_EQ(c2.has_value(), z.code2.has_value());
    if (c2 && z.code2) {
      EXPECT_EQ(c2->text, *z.code2);
    }
    auto c3 = code(w.lbl_picBarCode[1]);
    ASSERT_TRUE(c3) << "the fixed barcode stays";
    EXPECT_EQ(c3->text, "AB-12");
    EXPECT_EQ(c3->schmal, 2);
    EXPECT_EQ(static_cast<bool>(bild(1)), z.pfadbild);
    EXPECT_EQ(static_cast<bool>(bild(2)), z.blobbild);
  }

  // Bar heights are each barcode's own: 30 and 20 pixels.
  HDC d1 = w.picBarCode[1].hDC();
  // A height of 30 covers rows 0 to 29, so row 30 must no longer be red. Column 0 serves as the
  // probe because a Code 39 begins with a bar.
  EXPECT_EQ(GetPixel(d1, 0, 29), RGB(255, 0, 0)) << "red bars of barcode 1";
  EXPECT_NE(GetPixel(d1, 0, 30), RGB(255, 0, 0));
  // The third record leaves barcode 2 without bars, so its height can only be measured after going
  // back to the first.
  ASSERT_TRUE(w.adoPrimaryRS.MoveFirst().ok());
  HDC d2 = w.picBarCode[2].hDC();
  EXPECT_EQ(GetPixel(d2, 0, 19), RGB(0, 0, 0));
  EXPECT_EQ(GetPixel(d2, 0, 20), RGB(255, 255, 255));
  EXPECT_EQ(GetPixel(d1, 0, 29), RGB(255, 0, 0));

  // What the screen shows: the white preview, the background, the picture of record 1, the bars.
  test::pump(500);
  HWND p = w.picSource.hWnd();
  // The point at 95, 55 mm lies outside all placed elements and beyond the 40-pixel background.
  // The next one, 76, 26 mm, is the middle of picture 1, and the last, 1, 7 mm, lies left of
  // barcode 1, where the background shows.
  EXPECT_EQ(test::client_pixel(p, static_cast<int>(px(95)), static_cast<int>(px(55))), RGB(255, 255, 255));
  EXPECT_EQ(test::client_pixel(p, static_cast<int>(px(76)), static_cast<int>(px(26))), RGB(0, 0, 255));
  EXPECT_EQ(test::client_pixel(p, static_cast<int>(px(1)), static_cast<int>(px(7))), RGB(255, 255, 0));
  {
    test::pump(50);
    // This device context reads what the window has on the screen, while strichcode() reads the
    // box's own drawing. It is released before the ASSERT, which leaves the test at once when it
    // fails.
    HDC dc = GetDCEx(w.picBarCode[1].hWnd(), nullptr, DCX_CACHE | DCX_PARENTCLIP);
    auto c = test::code39_lesen(dc, 10, 0, static_cast<int>(px(45)));
    ReleaseDC(w.picBarCode[1].hWnd(), dc);
    ASSERT_TRUE(c) << "the bars as the window shows them";
    EXPECT_EQ(c->text, "1");
  }
  // Record 2's picture comes from the database field: green.
  ASSERT_TRUE(w.adoPrimaryRS.MoveNext().ok());
  // 90, 25 mm is the middle of picture 2, which reaches from 85 to 95 and from 20 to 30 mm.
  EXPECT_EQ(test::client_pixel(p, static_cast<int>(px(90)), static_cast<int>(px(25))), RGB(0, 0xC0, 0));
  test::pump(50);
  HDC dc = GetDCEx(p, nullptr, DCX_CACHE | DCX_PARENTCLIP);
  int blau = 0;
  // The area is that of data field 1. Counting pure blue pixels, instead of comparing shapes,
  // keeps the check independent of how the font is drawn.
  for (int x = static_cast<int>(px(5)); x < px(45); ++x)
    for (int y = static_cast<int>(px(16)); y < px(22); ++y) {
      if (GetPixel(dc, x, y) == RGB(0, 0, 255)) ++blau;
    }
  ReleaseDC(p, dc);
  EXPECT_GT(blau, 20) << "the name is drawn in its blue";
}

// The preview box shows a record change in one repaint of its own: none of its elements' windows
// paints, and the box shows the new record's name where the old one was.
LRESULT CALLBACK paints_gezaehlt(HWND h, UINT m, WPARAM w, LPARAM l, UINT_PTR, DWORD_PTR zaehler) {
  // The counter arrives as the address of an int, which must live until the subclass is removed.
  // The message is still passed on, so the window paints as usual.
  if (m == WM_PAINT) ++*reinterpret_cast<int*>(zaehler);
  return DefSubclassProc(h, m, w, l);
}

TEST_F(Vorschau, ARecordChangeRepaintsThePreviewBoxAlone) {
  ini("cmd_layout_oeffnen_PFAD", Muster());
  auto& w = forms::Loaded<frmlabel_queue1>();
  w.Show();
  test::pump(300);
  const HWND p = w.picSource.hWnd();
  auto name_pixels = [&] {
    // Paints what is pending at once, so that the pixels read below belong to the current record.
    UpdateWindow(p);
    test::pump(50);
    std::vector<COLORREF> v;
    HDC dc = GetDCEx(p, nullptr, DCX_CACHE | DCX_PARENTCLIP);
    for (int y = static_cast<int>(px(16)); y < px(22); ++y)
      for (int x = static_cast<int>(px(5)); x < px(45); ++x) v.push_back(GetPixel(dc, x, y));
    ReleaseDC(p, dc);
    return v;
  };
  // The first reading is taken before the counters are attached, so the painting at start-up is
  // not counted.
  const auto meier = name_pixels();
  EXPECT_GT(std::count(meier.begin(), meier.end(), RGB(0, 0, 255)), 20) << "the name in its blue";

  std::vector<HWND> elemente;
  for (forms::Control* c : std::initializer_list<forms::Control*>{
           &w.txtFields[1], &w.txtFields[2], &w.Lbl_txtfields[1], &w.Kombi_txtFields[1], &w.Kombi_txtFields[2],
           &w.Kombi_txtFields[3], &w.picBarCode[1], &w.picBarCode[2], &w.lbl_picBarCode[1],
           &w.Img_eigene_Datenpfad_teilfeld_show[1], &w.Img_eigene_Datenpfad_teilfeld_show[2]})
    elemente.push_back(c->hWnd());
  int element_paints = 0, box_paints = 0;
  for (HWND h : elemente) SetWindowSubclass(h, paints_gezaehlt, 1, reinterpret_cast<DWORD_PTR>(&element_paints));
  SetWindowSubclass(p, paints_gezaehlt, 1, reinterpret_cast<DWORD_PTR>(&box_paints));
  ASSERT_TRUE(w.adoPrimaryRS.MoveNext().ok());
  // Reading the pixels also makes the box paint, and this must happen while the counters are still
  // attached.
  const auto mueller = name_pixels();
  // The counters are local variables, so the subclasses come off before the function ends.
  for (HWND h : elemente) RemoveWindowSubclass(h, paints_gezaehlt, 1);
  RemoveWindowSubclass(p, paints_gezaehlt, 1);

  EXPECT_EQ(w.txtFields[1].Caption(), "M\xFCller");
  EXPECT_EQ(element_paints, 0);
  EXPECT_GE(box_paints, 1);
  EXPECT_NE(mueller, meier) << "the new name is on the screen";
  EXPECT_GT(std::count(mueller.begin(), mueller.end(), RGB(0, 0, 255)), 20);
  auto c1 = strichcode(w.picBarCode[1], 5);
  ASSERT_TRUE(c1);
  EXPECT_EQ(c1->text, "2");
}

TEST_F(Vorschau, PictureSourcesOfTheXmlSourceStayClear) {
  ini("cmd_layout_oeffnen_PFAD", Muster());
  auto& w = forms::Loaded<frmlabel_queue1>();
  // Makes sure that a picture was there, otherwise the empty one below would prove nothing.
  ASSERT_TRUE(w.Img_eigene_Datenpfad_teilfeld_show[1].Picture());
  w.Anbindung = "XML";
  w.Option_Bilder_quelle = 1;
  // The two values above take effect only with this renewal, which must empty the pictures and
  // leave the captions of the data fields alone.
  w.Datenbindung_erneuern();
  EXPECT_FALSE(w.Img_eigene_Datenpfad_teilfeld_show[1].Picture());
  EXPECT_EQ(w.txtFields[1].Caption(), "Meier") << "data fields stay bound as they were";
  // The form object keeps its values beyond this test, so both are put back for the tests that
  // follow.
  w.Option_Bilder_quelle = 0;
  w.Anbindung = "SQL";
}

TEST_F(Vorschau, CardFormatReadsBordersAndAReloadWaitsForTheRunningOne) {
  const std::string pfad = dir.path() + "\\A4.lay";
  Layout_schreiben(pfad, "Karte",
                   {{ld::ebene::Combo_varo_hoehe, "Pellano 1"}, {ld::ebene::spezial_oben_Faktor, "-110.6"},
                    {ld::ebene::benutzerdef_anzahl_spalten, "0"}, {ld::ebene::Felder, "2"}, {ld::ebene::picBarCode, "1.5"},
                    {ld::ebene::Kombi_Felder, "1"}},
                   {{Art::txtFields, 1, {{"", "Name"}, {"_Borderstyle", "1"}}},
                    {Art::txtFields, 2, {{"", "Name"}, {"_Borderstyle", "2"}}},
                    {Art::picBarCode, 1, {{"", "id"}, {"_Borderstyle", "1"}, {"_PICBAR_Hoehe", "10"}, {"_PICBAR_Breite", "1"}}},
                    {Art::picBarCode, 2, {{"", "Name"}, {"_PICBAR_Hoehe", "10"}, {"_PICBAR_Breite", "1"}}},
                    {Art::Kombi_txtFields, 1, {{"", "<<Name>>"}, {"_Borderstyle", "1"}}}});
  ini("cmd_layout_oeffnen_PFAD", pfad);
  auto& w = forms::Loaded<frmlabel_queue1>();
  EXPECT_EQ(w.Varohoehe, "210");
  EXPECT_EQ(w.Varobreite, "146");
  EXPECT_EQ(w.Ausrichtung, "quer");
  EXPECT_EQ(w.Faktor_oben_spezial, -111) << "-110.6 to the nearest whole number";
  // A column count of 0 becomes 1, while the missing row count stays an empty text.
  EXPECT_EQ(w.benutzerdef_anzahl_spalten, "1");
  EXPECT_EQ(w.benutzerdef_anzahl_zeilen, "") << "missing, not 0";
  EXPECT_EQ(w.check_max_med_anzahl.Text(), "") << "the design text does not survive a load";
  EXPECT_EQ(w.txtFields[1].props().border_style, 1);
  // As with the font switches, only a value of exactly 1 gives a border; 2 gives none.
  EXPECT_EQ(w.txtFields[2].props().border_style, 0);
  EXPECT_EQ(w.picBarCode[1].props().border_style, 1);
  EXPECT_EQ(w.Kombi_txtFields[1].props().border_style, 1);
  EXPECT_EQ(w.Anzahl_BarCodes(), 2) << "1.5 rounds to 2";
  EXPECT_NEAR(w.Height(), std::min(210 * 55 + 3040.0, forms::Screen().Height() - 200), 15);

  // A load started while one runs (an event during its message pumping) is refused.
  int gesehen = 0;
  bool lief = false;
  int elemente_vorher = 0, elemente_nachher = 0;
  // The hook sees the window's messages: an empty result lets a message go on as usual, a value
  // answers it. It tries a second load from inside the first and counts the elements before and
  // after.
  w.Hook = [&](UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (m != WM_APP + 7) return std::nullopt;
    ++gesehen;
    lief = w.Layout_laedt();
    elemente_vorher = w.txtFields.Count();
    w.Layout_einlesen();
    elemente_nachher = w.txtFields.Count();
    return 0;
  };
  // The message must be posted, not sent: it waits in the queue until the load below pumps
  // messages and so arrives in the middle of it.
  PostMessageA(w.hWnd(), WM_APP + 7, 0, 0);
  w.Layout_einlesen();
  // The hook refers to local variables and must be gone before they are.
  w.Hook = nullptr;
  EXPECT_EQ(gesehen, 1);
  EXPECT_TRUE(lief);
  EXPECT_EQ(elemente_vorher, elemente_nachher);
  // Two fields and the template with index 0.
  EXPECT_EQ(w.txtFields.Count(), 3);
  EXPECT_FALSE(w.Layout_laedt());

  // The right mouse button asks before it reloads; the left one does not.
  script.expect_msgbox("Soll das aktuelle Layout neu geladen werden?\r\rDateiname:" + pfad, forms::vbNo);
  forms::fire(w.cmd_layout_oeffnen, forms::MouseDown{forms::vbRightButton, 0, 0, 0});
  EXPECT_TRUE(script.done());
}

TEST_F(Vorschau, EmptyLayoutAndFormatsOutsideTheTable) {
  // No layout file at all: every key reads empty.
  ini("cmd_layout_oeffnen_PFAD", dir.path() + "\\fehlt.lay");
  forms::Instance<frmlabel_queue1>().Varohoehe.clear();  // as after the program's start
  auto& w = forms::Loaded<frmlabel_queue1>();
  EXPECT_EQ(w.Combo_Schriftart.Text(), "MS Sans Serif");
  EXPECT_EQ(w.anzahl_Datenfelder + w.anzahl_Kombifelder + w.anzahl_Labels, 0);
  // A format outside the table keeps the last size; after the clearing above there is none, and
  // the height becomes 75.
  EXPECT_EQ(w.Varohoehe, "75");
  EXPECT_EQ(w.cmdInfo.ToolTipText(), "\r\r\r\r");

  // Formats of the table, then one outside it, which keeps the last size.
  struct Fall { const char* format; const char* hoehe; const char* breite; const char* ausrichtung; } faelle[] = {
      {"10,5* 7,40 cm (Hochformat)", "75", "203", ""},  {"10,5*14,80 cm (Hochformat)", "150", "203", ""},
      {"14,8*10,5 cm (Querformat)", "116", "260", "quer"}, {"9,0*10,5 cm (ELTRON)", "125", "90", ""},
      {"Pellano 2", "125", "90", ""},                       {"Benutzerdefiniert (Querformat)", "75", "", "quer"},
  };
  // The order of the cases counts: "Pellano 2" is not in the table and must keep the 125 and 90 of
  // the case before it. In the last case the height text "hoch" is no number and gives 75, and the
  // missing width stays empty.
  for (const auto& f : faelle) {
    const std::string pfad = dir.path() + "\\f.lay";
    // Without this, keys of the previous case could remain in the file.
    DeleteFileA(pfad.c_str());
    Layout_schreiben(pfad, "F", {{ld::ebene::Combo_varo_hoehe, f.format}, {ld::ebene::benutzerdef_Y, "hoch"}}, {});
    w.layout_Dateipfad = pfad;
    // The keys in the file begin with the layout's name, so this must be the name the file was
    // written with.
    w.layout_nr = "F";
    w.Layout_einlesen();
    EXPECT_EQ(w.Varohoehe, f.hoehe) << f.format;
    EXPECT_EQ(w.Varobreite, f.breite) << f.format;
    EXPECT_EQ(w.Ausrichtung, f.ausrichtung) << f.format;
  }
}

// A count of 32767 over a file that holds nothing else makes no elements: the load costs no
// windows and comes back at once.
TEST_F(Vorschau, CountsBeyondTheFileMakeNoElements) {
  auto& w = forms::Loaded<frmlabel_queue1>();
  for (std::string_view zaehler : {ld::ebene::picBarCode, ld::ebene::Felder, ld::ebene::Kombi_Felder}) {
    const std::string pfad = dir.path() + "\\gross.lay";
    // Written as plain text, which shows the form of the file: the name under [Einstellungen], and
    // under [Designer] the keys, each led by that name. The blank before the number belongs to the
    // test.
    test::write_file(pfad, "[Einstellungen]\r\nLayout_Name=G\r\n[Designer]\r\nG" + std::string(zaehler) + "= 32767\r\n");
    w.layout_Dateipfad = pfad;
    w.layout_nr = "G";
    w.Layout_einlesen();
    // The four are the templates, one in each of the four arrays.
    EXPECT_EQ(w.picBarCode.Count() + w.picBarCode_Data.Count() + w.txtFields.Count() + w.Kombi_txtFields.Count(), 4)
        << zaehler;
    EXPECT_EQ(w.Anzahl_BarCodes() + w.anzahl_Datenfelder + w.anzahl_Kombifelder, 0) << zaehler;
  }
}

}  // namespace

namespace {

// The left button chooses another layout through the layout file manager: the preview shows it,
// the status bar names it, and the next start opens it; a cancelled choice changes nothing.
TEST_F(Vorschau, TheLayoutChoiceThroughTheFileManager) {
  const std::string layouts = dir.path() + "\\layouts";
  CreateDirectoryA(layouts.c_str(), nullptr);
  const std::string erstes = layouts + "\\Erstes.lay", zweites = layouts + "\\Zweites.lay";
  Layout_schreiben(erstes, "Erstes", {{ld::ebene::Felder, " 1"}}, {{Art::txtFields, 1, {{ld::eig::Inhalt, "Name"}}}});
  Layout_schreiben(zweites, "Zweites", {{ld::ebene::LBL_Felder, " 2"}},
                   {{Art::Lbl_txtfields, 1, {{ld::eig::Inhalt, "Eins"}}}, {Art::Lbl_txtfields, 2, {{ld::eig::Inhalt, "Zwei"}}}});
  ini("cmd_layout_oeffnen_PFAD", erstes);
  forms::Instance<frmlabel_queue1>().Standardlayout_Dateipfad.clear();
  auto& w = forms::Loaded<frmlabel_queue1>();
  ASSERT_EQ(w.layout_nr, "Erstes");
  const std::string merkdatei = dir.path() + "\\autoloadLayout_Name.cfg";
  // Taken before the cancelled choice, to prove afterwards that the remembered path was not
  // touched.
  const std::string gemerkt = test::read_file(merkdatei);

  std::string modus;
  // Chooses a file in the manager, or cancels when the name is empty. The handler must be in place
  // before the click, because the dialog is modal and the click returns only after it has closed.
  // Afterwards the handler is removed so that it does not answer a later dialog.
  auto waehlen = [&](const std::string& datei) {
    forms::on_modal<Dateimanager>([&, datei](Dateimanager& m) {
      modus = m.mainfenster_dateimanager;
      for (int i = 0; i < m.Listbox_externe_texte.ListCount(); ++i)
        if (*m.Listbox_externe_texte.List(i) == datei) m.Listbox_externe_texte.ListIndex(i);
      forms::fire(datei.empty() ? m.cmdCancel : m.cmdOK, forms::Click{});
    });
    forms::fire(w.cmd_layout_oeffnen, forms::Click{});
    forms::on_modal<Dateimanager>(nullptr);
  };

  waehlen("");
  EXPECT_EQ(modus, "frmlabel_queue1_laden");
  EXPECT_EQ(w.layout_nr, "Erstes");
  EXPECT_EQ(test::read_file(merkdatei), gemerkt);

  waehlen("Zweites.lay");
  EXPECT_EQ(w.layout_Dateipfad, zweites);
  EXPECT_EQ(w.layout_nr, "Zweites");
  EXPECT_EQ(w.Standardlayout_Dateipfad, zweites);
  EXPECT_EQ(w.Lbl_akt_Layout_Name_info.Caption(), " aktuelles Layout: Zweites");
  EXPECT_EQ(w.Layoutmodell().name, "Zweites");
  EXPECT_EQ(w.anzahl_Labels, 2);
  // The first layout had a data field; choosing the second must remove it and not just add the new
  // labels.
  EXPECT_EQ(w.anzahl_Datenfelder, 0);
  EXPECT_EQ(test::read_file(merkdatei), zweites + "\r\n");
  // The choice would otherwise stay in the form object and decide which layout a later test starts
  // with.
  w.Standardlayout_Dateipfad.clear();
}

// The designer command hands the designer the current layout; the program connects the designer.
TEST_F(Vorschau, TheDesignerCommandOffersTheCurrentLayout) {
  const std::string pfad = dir.path() + "\\Muster.lay";
  Layout_schreiben(pfad, "Muster", {}, {});
  ini("cmd_layout_oeffnen_PFAD", pfad);
  // A choice of an earlier test would be the layout the start-up returns to.
  forms::Instance<frmlabel_queue1>().Standardlayout_Dateipfad.clear();
  auto& w = forms::Loaded<frmlabel_queue1>();
  std::vector<std::string> angeboten;
  w.Entwurf_zeigen = [&](const std::string& p) { angeboten.push_back(p); };
  forms::fire(w.cmd_entwurf, forms::Click{});
  w.Entwurf_zeigen = nullptr;
  // With no designer connected the click must do nothing, so the list still holds the single path
  // from the first click.
  forms::fire(w.cmd_entwurf, forms::Click{});
  EXPECT_EQ(angeboten, std::vector<std::string>{pfad});
}

}  // namespace
