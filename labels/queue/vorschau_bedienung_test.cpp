// Working with the main window's preview: the table's height buttons and keys, the wheel over the
// preview, dragging it, texts changed for the time being (shown and printed, never saved) and the
// picture viewer with its export menu. Events go through the runtime's dispatcher; the wheel
// arrives as a real window message.
#include <gtest/gtest.h>
#include <windows.h>

#include <cmath>
#include <functional>

#include "forms/globals.h"
#include "forms/picture.h"
#include "forms/printer_recording.h"
#include "base/vb_convert.h"
#include "foundation/config.h"
#include "foundation/oberflaeche.h"
#include "layoutfile/layout_format.h"
#include "print/Druck.h"
#include "queue/bildbetrachter.h"
#include "queue/frmlabel_queue1.h"
#include "queue/hauptfenster_probe.h"
#include "tests/eingabe.h"
#include "tests/screen.h"
#include "tests/temp_folder.h"

namespace {

using namespace std::chrono;
namespace ld = layoutdatei;
using ld::Art;

const forms::PageGeometry kA4 = forms::SheetGeometry(210, 297, 254, 254, 5);

// A bitmap file of one colour.
void Bild_schreiben(const std::string& pfad, COLORREF farbe) {
  // Every pixel gets the colour, so the tests can check any point. The size of 8 by 6 is expected
  // again when the picture comes back from the clipboard.
  const forms::Picture p = forms::Picture::Drawn(8, 6, [&](HDC dc) {
    HBRUSH b = CreateSolidBrush(farbe);
    RECT r{0, 0, 8, 6};
    FillRect(dc, &r, b);
    DeleteObject(b);
  });
  // ASSERT leaves just this function, which must return void for it; the calling test goes on.
  ASSERT_TRUE(forms::SavePicture(p, pfad));
}

// Closes the menu that is up: the context menu's loop runs until then.
void CALLBACK Menue_schliessen(HWND, UINT, UINT_PTR id, DWORD) {
  // EndMenu closes the menu active on this thread. The timer then removes itself, so it fires
  // once.
  EndMenu();
  KillTimer(nullptr, id);
}

// Runs the main window on a small CSV queue and a generated layout, with printing recorded and
// questions answered from a script. Tests first call starten and then fire events at the controls.
class Bedienung : public hauptfenster_probe::Hauptfenster_Test {
 protected:
  forms::RecordingPrintSystem system{{"Etiketten A"}, kA4};
  std::string layout;

  void SetUp() override {
    Hauptfenster_Test::SetUp();
    // Print jobs land in `system`, where a test reads their texts back.
    Druck_aufzeichnen(system, "Etiketten A");
    Csv_waehlen();
    // R1 has a picture file named after it; R2 and R3 have none, so the first picture depends on
    // the current record.
    test::write_file(dir.path() + "\\queue.csv", "Name;Menge\r\nR1;1\r\nR2;2\r\nR3;3\r\n");
    CreateDirectoryA((dir.path() + "\\bilder").c_str(), nullptr);
    Bild_schreiben(dir.path() + "\\bilder\\R1.bmp", RGB(0, 0, 255));
    Bild_schreiben(dir.path() + "\\bilder\\fest.bmp", RGB(0, 160, 0));

    // A data field, a fixed text, a combination field and two data-path pictures.
    layout = dir.path() + "\\Bedienung.lay";
    {
      // The block ends the writer's life before any window reads the file.
      ld::Layoutdatei d(layout, "B");
      d.Name_schreiben("B");
      d.schreiben(ld::ebene::Combo_varo_hoehe, "10,5* 7,40 cm (Hochformat)");
      // These counts have to match the objects written below: one data field, one fixed text, one
      // combination field and two pictures.
      d.schreiben(ld::ebene::Felder, "1");
      d.schreiben(ld::ebene::LBL_Felder, "1");
      d.schreiben(ld::ebene::Kombi_Felder, "1");
      d.schreiben(ld::ebene::Bilder_GESAMT_Datenpfad, "2");
      // Pictures by data path keep their content under "_PFAD", the other kinds under the bare
      // name. Top comes before left in the arguments, and each object is 40 wide and 6 high.
      auto objekt = [&](Art art, int i, const std::string& inhalt, double oben, double links) {
        d.schreiben(art, art == Art::Img_eigene_Datenpfad ? "_PFAD" : "", i, inhalt);
        d.schreiben(art, "_TOP", i, ld::Ortszahl_schreiben(oben));
        d.schreiben(art, "_LEFT", i, ld::Ortszahl_schreiben(links));
        d.schreiben(art, "_WIDTH", i, ld::Ortszahl_schreiben(40));
        d.schreiben(art, "_HEIGHT", i, ld::Ortszahl_schreiben(6));
      };
      objekt(Art::txtFields, 1, "Name", 5, 5);
      objekt(Art::Lbl_txtfields, 1, "Patient:", 15, 5);
      objekt(Art::Kombi_txtFields, 1, "Menge <<Menge>>", 25, 5);
      // The placeholder takes the record's Name, so R1 leads to R1.bmp; the second picture is the
      // same for each record.
      objekt(Art::Img_eigene_Datenpfad, 1, "*APLICATION_PATH*\\bilder\\<<Name>>.bmp", 5, 60);
      objekt(Art::Img_eigene_Datenpfad, 2, "*APLICATION_PATH*\\bilder\\fest.bmp", 15, 60);
    }
    ini("cmd_layout_oeffnen_PFAD", layout);
  }
  void TearDown() override {
    // The print handler, the viewer and the print window outlive a single test. They are cleared
    // before the base class takes the main window down, so nothing carries over.
    forms::on_modal<Druck>(nullptr);
    for (forms::Form* f : {static_cast<forms::Form*>(&forms::Instance<bildbetrachter>()),
                           static_cast<forms::Form*>(&forms::Instance<Druck>())})
      if (f->Loaded()) f->Unload();
    Hauptfenster_Test::TearDown();
    // Fails when an answer was scripted but its question did not come.
    EXPECT_TRUE(script.done());
  }

  // Loads the window and confirms what the tests build on: three records and layout B.
  frmlabel_queue1& starten() {
    auto& w = forms::Loaded<frmlabel_queue1>();
    EXPECT_EQ(w.adoPrimaryRS.RecordCount(), 3);
    EXPECT_EQ(w.layout_nr, "B");
    return w;
  }
  // Prints the whole queue through the print command; the texts of the one job, in order.
  std::vector<std::string> alles_drucken(frmlabel_queue1& w) {
    const std::size_t jobs = system.jobs().size();
    // Registered before the command runs, since the print window is modal and the handler has to
    // operate it from inside that call.
    forms::on_modal<Druck>([](Druck& d) {
      d.Option_Druck_Auswahl[0].Value(true);
      d.txt_anzahl_exemplare.Text("1");
      forms::fire(d.cmd_drucken, forms::Click{});
    });
    w.cmd_alle_drucken_Click();
    std::vector<std::string> texte;
    EXPECT_EQ(system.jobs().size(), jobs + 1);
    // Without a new job, back() would give an older job or touch an empty list.
    if (system.jobs().size() != jobs + 1) return texte;
    for (const auto& seite : system.jobs().back().pages)
      for (const auto& t : seite.texts) texte.push_back(t.text);
    return texte;
  }
  // An empty prompt when nothing was asked, so callers need no check of their own.
  forms::Prompt letzte_Frage() { return script.seen().empty() ? forms::Prompt{} : script.seen().back(); }
};

TEST_F(Bedienung, TableButtonsAndNumpadKeysChangeTheTableHeight) {
  auto& w = starten();
  EXPECT_EQ(w.cmd_zoom_x.Caption(), "-");
  EXPECT_EQ(w.cmd_zoom_y.Caption(), "+");
  EXPECT_EQ(w.cmd_zoom_x.ToolTipText(), "Vorschau Tabelle kleiner darstellen [- Taste]");
  EXPECT_EQ(w.cmd_zoom_y.ToolTipText(), "Vorschau Tabelle größer darstellen [+ Taste]");
  EXPECT_EQ(w.grid.Height(), 1275);
  auto& sperre = w.Picture_tabelle_dupluizieren_bereich_sperren;
  // The helpers build actions that run later, inside the loop, after the starting height has been
  // set.
  auto klick = [](forms::CommandButton& b) { return [&b] { forms::fire(b, forms::Click{}); }; };
  auto taste = [&w](int code) {
    return [&w, code] {
      int k = code;
      forms::fire(w, forms::KeyDown{k, 0});
    };
  };
  // The upper limit for growing, taken from the window's actual height. The limit itself still
  // lets the table grow one step.
  const double grenze = w.Height() - 1300;
  // The cases pin down both edges: a step is 150, shrinking needs at least 1285, and growing needs
  // a height of at most `grenze`. So 1285 goes to 1135, while 1284 stays.
  struct Fall {
    const char* name;
    double vorher;
    std::function<void()> tun;
    double nachher;  // the table's height afterwards; unchanged: nothing else moved either
  } faelle[] = {
      {"the designed height cannot shrink", 1275, klick(w.cmd_zoom_x), 1275},
      {"1285 shrinks to 1135", 1285, klick(w.cmd_zoom_x), 1135},
      {"1284 stays", 1284, klick(w.cmd_zoom_x), 1284},
      {"grows by 150", 1275, klick(w.cmd_zoom_y), 1425},
      {"numpad - shrinks", 1435, taste(VK_SUBTRACT), 1285},
      {"numpad + grows, with any shift state", 1275, [&w] { int k = VK_ADD; forms::fire(w, forms::KeyDown{k, 1}); }, 1425},
      {"at the window's height less 1300 it still grows", grenze, klick(w.cmd_zoom_y), grenze + 150},
      {"above it, not", grenze + 1, klick(w.cmd_zoom_y), grenze + 1},
  };
  for (const Fall& f : faelle) {
    SCOPED_TRACE(f.name);
    w.grid.Height(f.vorher);
    // Marker positions: if the height does not change, they must survive, which shows that the
    // command returned before moving anything.
    sperre.Top(777);
    w.Picture_Tabelle_Hintergrund.Height(888);
    const double preview_top = w.picSource.Top();
    f.tun();
    EXPECT_DOUBLE_EQ(w.grid.Height(), f.nachher);
    EXPECT_DOUBLE_EQ(w.picSource.Top(), preview_top) << "the preview keeps its place";
    if (f.nachher == f.vorher) {
      EXPECT_DOUBLE_EQ(sperre.Top(), 777);
      EXPECT_DOUBLE_EQ(w.Picture_Tabelle_Hintergrund.Height(), 888);
    } else {
      // For a new height of 1425 the cover's top is 960 + 1425 - 220 - 20 = 2145, and the
      // background is 960 + 1425 + 60 = 2445 high.
      EXPECT_DOUBLE_EQ(sperre.Top(), 960 + f.nachher - 220 - 20);
      EXPECT_DOUBLE_EQ(w.Picture_Tabelle_Hintergrund.Height(), 960 + f.nachher + 60);
    }
  }
}

TEST_F(Bedienung, TheWheelScrollsThePreviewOnlyAfterTheMouseWasOverIt) {
  auto& w = starten();
  w.Show();
  EXPECT_DOUBLE_EQ(w.picSource.Top(), 2280);
  EXPECT_EQ(w.VScroll_picsource.Max(), 32767);
  const double links = w.picSource.Left();
  // A positive count scrolls down. Each notch is a message of its own, sent synchronously, so the
  // preview has moved when this returns.
  auto rad = [&](int rasten) {
    // One message per notch; towards the user (negative) scrolls down.
    for (int i = 0; i < std::abs(rasten); ++i)
      SendMessageA(w.hWnd(), WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(rasten > 0 ? -120 : 120)), 0);
  };
  // Clears the target, so the first notch has nothing to scroll.
  w.Mausrad_Ziel.clear();
  rad(1);
  EXPECT_DOUBLE_EQ(w.picSource.Top(), 2280) << "no target yet";

  forms::fire(w.picSource, forms::MouseMove{0, 0, 10, 10});
  EXPECT_EQ(w.Mausrad_Ziel, "vorschau");
  // The tops fit 2240 - 100 * value, with the value held between 0 and 45: one notch down gives
  // 2140, 50 notches stop at 45 and give -2260, and two back give -2060. The starting 2280 lies
  // outside this row, so scrolling back up ends at 2240.
  struct Schritt {
    int rasten;
    double top;
  } schritte[] = {{1, 2140}, {-1, 2240}, {-3, 2240}, {50, -2260}, {-2, -2060}};
  for (const Schritt& s : schritte) {
    rad(s.rasten);
    EXPECT_DOUBLE_EQ(w.picSource.Top(), s.top) << s.rasten;
    // The range was 32767 before; the wheel sets it to the 45 steps used here.
    EXPECT_EQ(w.VScroll_picsource.Max(), 45);
    EXPECT_DOUBLE_EQ(w.picSource.Left(), links);
  }
  // The mouse was last over the table: the preview stays.
  w.Mausrad_Ziel = "grid";
  // Following this value would put the preview at 1240 or, after the notch, at 1140; staying at
  // -2060 shows that it ignores both.
  w.VScroll_picsource.Value(10);
  rad(1);
  EXPECT_DOUBLE_EQ(w.picSource.Top(), -2060);
}

TEST_F(Bedienung, APressOnThePreviewMakesMovesDragItUntilItLosesTheFocus) {
  auto& w = starten();
  EXPECT_FALSE(w.Vorschau_ziehen);
  forms::fire(w.picSource, forms::MouseDown{forms::vbRightButton, 0, 3, 3});
  EXPECT_TRUE(w.Vorschau_ziehen) << "any button";
  forms::fire(w.picSource, forms::LostFocus{});
  EXPECT_FALSE(w.Vorschau_ziehen);
  // After the focus is lost, a move still makes the preview the wheel's target but no longer
  // shifts it.
  w.Mausrad_Ziel = "grid";
  const double top = w.picSource.Top();
  forms::fire(w.picSource, forms::MouseMove{0, 0, 5, 5});
  EXPECT_EQ(w.Mausrad_Ziel, "vorschau");
  EXPECT_DOUBLE_EQ(w.picSource.Top(), top);

  // The index of the object under the mouse, in the debug panel.
  struct Fall {
    std::function<void()> tun;
    const char* nummer;
  } faelle[] = {
      {[&] { forms::fire(w.txtFields[1], forms::MouseMove{}); }, "1"},
      {[&] { w.lbl_debug_obj_nr.Caption(""); forms::fire(w.Kombi_txtFields[1], forms::MouseMove{}); }, "1"},
      {[&] { w.lbl_debug_obj_nr.Caption(""); forms::fire(w.Lbl_txtfields[1], forms::MouseDown{1, 0, 0, 0}); }, "1"},
      {[&] { w.lbl_debug_obj_nr.Caption(""); forms::fire(w.Lbl_txtfields[1], forms::MouseMove{}); }, ""},
  };
  for (const Fall& f : faelle) {
    f.tun();
    EXPECT_EQ(w.lbl_debug_obj_nr.Caption(), f.nummer);
  }
}

// Real input: a press on an empty spot of the preview and a move drag it inside the window (the
// system's own move loop), and it goes behind the window's other controls.
TEST_F(Bedienung, TheMouseDragsThePreviewInsideTheWindow) {
  auto& w = starten();
  w.Show();
  // Another window above this spot would catch the real mouse input, so the window goes on top and
  // to the front first.
  SetWindowPos(w.hWnd(), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  SetForegroundWindow(w.hWnd());
  // At 96 dpi 150 mm are about 567 pixels and 50 mm about 189.
  const HWND vorschau = w.picSource.hWnd();
  // 150 mm across, 50 mm down: no object lies there.
  const POINT start = test::to_screen(vorschau, POINT{567, 189});
  ASSERT_TRUE(test::wait_until([&] { return GetForegroundWindow() == w.hWnd() && WindowFromPoint(start) == vorschau; }));
  test::pump(50);
  const double links = w.picSource.Left(), oben = w.picSource.Top();
  test::pointer_to(start);
  // The pointer moves asynchronously; a press sent too early would land on the old spot.
  ASSERT_TRUE(test::wait_until([&] {
    POINT c{};
    GetCursorPos(&c);
    return c.x == start.x && c.y == start.y;
  }));
  test::pump(30);
  test::send_input(MOUSEEVENTF_LEFTDOWN);
  ASSERT_TRUE(test::wait_until([&] { return w.Vorschau_ziehen; }));
  const test::SystemDrag zug = test::system_drag(start, -40, 30);
  // The button is released before the drag is judged, so a failing assertion cannot leave it
  // pressed for the tests that follow.
  test::send_input(MOUSEEVENTF_LEFTUP);
  ASSERT_TRUE(zug.ran) << "the system's drag ran";
  // The drag is measured in pixels, the control in twips, 15 to a pixel; two pixels of difference
  // are accepted.
  EXPECT_NEAR(w.picSource.Left(), links + zug.moved.x * 15, 2 * 15);
  EXPECT_NEAR(w.picSource.Top(), oben + zug.moved.y * 15, 2 * 15);
  // No next sibling means that the preview is the lowest in the window order.
  EXPECT_EQ(GetWindow(vorschau, GW_HWNDNEXT), nullptr) << "at the back of the window's controls";
  EXPECT_EQ(w.Mausrad_Ziel, "vorschau");
}

TEST_F(Bedienung, ChangedTextsShowAndPrintForEveryRecordUntilTheLayoutIsRead) {
  auto& w = starten();
  // The layout's bytes before any change, compared again at the end.
  const std::string datei = test::read_file(layout);
  EXPECT_EQ(w.Lbl_txtfields[1].ToolTipText(), "Mit Doppelklick können Textinhalten von Label Objekten temporär geändert werden...");
  EXPECT_EQ(alles_drucken(w), (std::vector<std::string>{"R1", "Patient:", "Menge 1", "R2", "Patient:", "Menge 2", "R3",
                                                        "Patient:", "Menge 3"}));
  // Back to R1, because the next questions offer the text shown for the current record.
  ASSERT_TRUE(w.adoPrimaryRS.MoveFirst().ok());

  // The answer is scripted before the double click, since the question is asked inside the event.
  script.expect_input("Geben Sie hier einen neuen Text ein:", "Station 3");
  forms::fire(w.Lbl_txtfields[1], forms::DblClick{});
  EXPECT_EQ(letzte_Frage().title, "Vorschau Text ändern");
  EXPECT_EQ(letzte_Frage().default_text, "Patient:");
  EXPECT_EQ(w.Lbl_txtfields[1].Caption(), "Station 3");

  script.expect_input("Text temporär ändern:", "Neu <<Name>>/<<Menge>>");
  forms::fire(w.Kombi_txtFields[1], forms::DblClick{});
  EXPECT_EQ(letzte_Frage().title, "Vorschau Text ändern");
  EXPECT_EQ(letzte_Frage().default_text, "Menge 1") << "the text as shown for the record";
  // The answer is shown as typed, placeholders included, until the next record change fills them
  // in.
  EXPECT_EQ(w.Kombi_txtFields[1].Caption(), "Neu <<Name>>/<<Menge>>");
  EXPECT_EQ(w.Kombi_txtFields[1].ToolTipText(), "Neu <<Name>>/<<Menge>>");

  // Data fields cannot be changed: no question at all.
  forms::fire(w.txtFields[1], forms::DblClick{});

  // Moving to R2 turns "Neu <<Name>>/<<Menge>>" into "Neu R2/2", while the fixed text stays the
  // same for every record.
  ASSERT_TRUE(w.adoPrimaryRS.MoveNext().ok());
  EXPECT_EQ(w.Kombi_txtFields[1].Caption(), "Neu R2/2") << "the answer is the template now";
  EXPECT_EQ(w.Lbl_txtfields[1].Caption(), "Station 3");
  EXPECT_EQ(alles_drucken(w), (std::vector<std::string>{"R1", "Station 3", "Neu R1/1", "R2", "Station 3", "Neu R2/2", "R3",
                                                        "Station 3", "Neu R3/3"}));

  // Cancelled: the object is empty, and the labels leave it out.
  script.expect_input("Geben Sie hier einen neuen Text ein:", std::nullopt);
  forms::fire(w.Lbl_txtfields[1], forms::DblClick{});
  script.expect_input("Text temporär ändern:", std::nullopt);
  forms::fire(w.Kombi_txtFields[1], forms::DblClick{});
  EXPECT_EQ(w.Lbl_txtfields[1].Caption(), "");
  // Each label now prints its data field alone.
  EXPECT_EQ(alles_drucken(w), (std::vector<std::string>{"R1", "R2", "R3"}));

  // Never saved; reading the layout again brings back the file's texts.
  EXPECT_EQ(test::read_file(layout), datei);
  ASSERT_TRUE(w.adoPrimaryRS.MoveFirst().ok());
  // Reading the layout replaces the changed texts and templates with those of the file, filled for
  // R1 again.
  w.Layout_einlesen();
  EXPECT_EQ(w.Lbl_txtfields[1].Caption(), "Patient:");
  EXPECT_EQ(w.Kombi_txtFields[1].ToolTipText(), "Menge <<Menge>>");
  EXPECT_EQ(w.Kombi_txtFields[1].Caption(), "Menge 1");
}

TEST_F(Bedienung, ThePictureViewerShowsSavesAndCopiesAPreviewPicture) {
  auto& w = starten();
  w.Show();
  auto& b = forms::Instance<bildbetrachter>();
  auto& bild1 = w.Img_eigene_Datenpfad_teilfeld_show[1];
  auto& bild2 = w.Img_eigene_Datenpfad_teilfeld_show[2];
  // Holds on the first record, whose R1.bmp exists.
  ASSERT_TRUE(bild1.Picture());
  ASSERT_TRUE(bild2.Picture());

  forms::fire(bild1, forms::DblClick{});
  ASSERT_TRUE(b.Loaded());
  EXPECT_TRUE(b.Visible());
  EXPECT_EQ(b.Caption(), "Bildbetrachter");
  EXPECT_EQ(b.BackColor(), 0x00F3E7E7u);
  EXPECT_TRUE(b.bild1.Picture() == bild1.Picture()) << "the same picture, no copy";
  EXPECT_TRUE(b.bild1.Stretch());
  EXPECT_TRUE(b.Icon() == w.Icon());
  // Placed by the main window's inner size, counted from the screen's corner.
  EXPECT_NEAR(b.Left(), std::trunc((vb::RoundHalfEven(w.ScaleWidth()) - 4600) / 2), 15);
  EXPECT_NEAR(b.Top(), std::trunc((vb::RoundHalfEven(w.ScaleHeight()) - 3600) / 2), 15);
  EXPECT_NEAR(b.Width(), 4600, 15);
  EXPECT_NEAR(b.Height(), 3600, 15);
  EXPECT_DOUBLE_EQ(b.bild1.Width(), b.Width());
  EXPECT_DOUBLE_EQ(b.bild1.Height(), b.Height());

  // The user makes it larger and moves it; a second picture keeps that.
  b.Move(300, 450, 6000, 4000);
  EXPECT_DOUBLE_EQ(b.bild1.Width(), b.Width());
  forms::fire(bild2, forms::DblClick{});
  EXPECT_TRUE(b.bild1.Picture() == bild2.Picture());
  EXPECT_NEAR(b.Left(), 300, 15);
  EXPECT_NEAR(b.Width(), 6000, 15);

  // Saved as a bitmap under the offered name, whatever its extension says.
  const std::string vorgabe = dir.path() + "\\bild.jpg";
  script.expect_input("Bitte Dateiname zum Speichern des Bildes angeben.", vorgabe);
  forms::fire(b.mnu_als_bild_speichern, forms::Click{});
  EXPECT_EQ(letzte_Frage().title, "Dateiname?");
  EXPECT_EQ(letzte_Frage().default_text, vorgabe);
  const std::string inhalt = test::read_file(vorgabe);
  // "BM" opens every Windows bitmap file, so the name's ".jpg" did not choose the format.
  EXPECT_EQ(inhalt.substr(0, 2), "BM");
  auto gelesen = forms::LoadPicture(vorgabe);
  ASSERT_TRUE(gelesen && *gelesen);
  // The green of fest.bmp: the picture opened last is the one saved.
  EXPECT_EQ(gelesen->Pixel(2, 2), RGB(0, 160, 0));
  // An empty name, a cancel or a folder that is not there: nothing written, nothing said.
  DeleteFileA(vorgabe.c_str());
  script.expect_input("Bitte Dateiname", "");
  forms::fire(b.mnu_als_bild_speichern, forms::Click{});
  script.expect_input("Bitte Dateiname", std::nullopt);
  forms::fire(b.mnu_als_bild_speichern, forms::Click{});
  script.expect_input("Bitte Dateiname", dir.path() + "\\fehlt\\b.bmp");
  forms::fire(b.mnu_als_bild_speichern, forms::Click{});
  EXPECT_EQ(GetFileAttributesA(vorgabe.c_str()), INVALID_FILE_ATTRIBUTES);

  // The clipboard.
  ASSERT_TRUE(forms::Clipboard::SetText("vorher"));
  forms::fire(b.zwischenablage, forms::Click{});
  auto ablage = forms::Clipboard::GetData();
  ASSERT_TRUE(ablage && *ablage);
  EXPECT_EQ(ablage->Width(), 8);
  EXPECT_EQ(ablage->Pixel(3, 3), RGB(0, 160, 0));

  // The context menu: the window sees the right button first.
  int rechts = 0;
  // Counts the press and returns nullopt, which leaves the message to its normal handling.
  b.Hook = [&](UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (m == WM_RBUTTONDOWN) ++rechts;
    return std::nullopt;
  };
  // Started before the menu opens, because OpenContextMenu does not return until the menu closes.
  SetTimer(nullptr, 0, 200, Menue_schliessen);
  OpenContextMenu(b, b.mnu_export);
  // The hook refers to the local counter and must not outlive it.
  b.Hook = nullptr;
  EXPECT_EQ(rechts, 1);

  // Abbruch unloads; the next picture opens it in its place again.
  forms::fire(b.mnu_abbruch, forms::Click{});
  EXPECT_FALSE(b.Loaded());
  forms::fire(bild1, forms::DblClick{});
  EXPECT_TRUE(b.Visible());
  EXPECT_NEAR(b.Width(), 4600, 15);
  EXPECT_NEAR(b.Left(), std::trunc((vb::RoundHalfEven(w.ScaleWidth()) - 4600) / 2), 15);
}

}  // namespace
