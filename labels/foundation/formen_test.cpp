// The small forms of the foundation, shown under Xvfb.
#include <gtest/gtest.h>

#include <algorithm>

#include "forms/globals.h"
#include "foundation/Dialog.h"
#include "foundation/debug1.h"
#include "foundation/frmSplash.h"
#include "foundation/hauptfenster.h"
#include "foundation/oberflaeche.h"
#include "foundation/programm_bezeichnungen.h"
#include "tests/screen.h"
#include "tests/temp_folder.h"

namespace {

// Stands in for the main window, which belongs to the queue.
class TestHauptfenster : public forms::Form, public Hauptfenster_Dienste {
 public:
  // Registers itself just as the real main window does, so that forms calling Hauptfenster() reach
  // this object.
  TestHauptfenster() : Hauptfenster_Dienste(this) { Hauptfenster_anmelden(this); }
};

// One instance is built on first use and shared by the tests of this program, so flags set in one
// test are still set in the next. Tests therefore set the flags they depend on.
TestHauptfenster& haupt() {
  static TestHauptfenster h;
  return h;
}

class Forms : public ::testing::Test {
 protected:
  // The main window has to be registered before a form runs, and the program path points to an
  // empty temporary folder so that a test decides which files exist.
  void SetUp() override {
    haupt();
    forms::App_Path_umlenken(dir.path());
  }
  void TearDown() override { forms::App_Path_umlenken(""); }
  test::TempFolder dir;
};

TEST_F(Forms, DialogCountsDownAndAnswersOkOnTheTwentyFirstTick) {
  auto& d = forms::Loaded<Dialog>();
  haupt().AUTO_DB_CONNECT_print_now = false;
  EXPECT_EQ(d.Label3.Caption(), "");
  // Tick 1 shows " 19" and tick 20 shows " 0". The dialog is still open at zero; it takes one more
  // tick to answer and close.
  for (int tick = 1; tick <= 20; ++tick) {
    d.Timer1_auto_print_Timer();
    EXPECT_EQ(d.Label3.Caption(), " " + std::to_string(20 - tick)) << tick;
    EXPECT_TRUE(d.Loaded());
  }
  EXPECT_FALSE(haupt().AUTO_DB_CONNECT_print_now);
  d.Timer1_auto_print_Timer();
  EXPECT_TRUE(haupt().AUTO_DB_CONNECT_print_now);
  EXPECT_FALSE(d.Loaded());

  // The next question counts from 19 again.
  d.Load();
  // d is still usable after the unload, so loading it again shows whether the counter was reset
  // with the window.
  d.Timer1_auto_print_Timer();
  EXPECT_EQ(d.Label3.Caption(), " 19");
  d.Unload();
}

TEST_F(Forms, DialogButtonsAndClicksAnswerTheMainWindow) {
  // The two flags expected after each action: the buttons set one flag each, while a click on the
  // label or the form closes the dialog and leaves both false.
  struct Case { const char* what; bool print_now; bool abbruch; } cases[] = {
      {"ok", true, false}, {"abbruch", false, true}, {"label1", false, false}, {"form", false, false},
  };
  for (const auto& c : cases) {
    // Reset in every round because the main window is shared; otherwise the "ok" case would leave
    // its flag set for the later ones.
    haupt().AUTO_DB_CONNECT_print_now = false;
    haupt().abbruch = false;
    auto& d = forms::Loaded<Dialog>();
    std::string w = c.what;
    if (w == "ok") forms::fire(d.cmd_ok, forms::Click{});
    if (w == "abbruch") forms::fire(d.cmd_abbruch, forms::Click{});
    if (w == "label1") forms::fire(d.Label1, forms::Click{});
    if (w == "form") forms::fire(d, forms::Click{});
    EXPECT_EQ(haupt().AUTO_DB_CONNECT_print_now, c.print_now) << w;
    EXPECT_EQ(haupt().abbruch, c.abbruch) << w;
    EXPECT_FALSE(d.Loaded()) << w;
  }
}

TEST_F(Forms, DialogLooksAsDesigned) {
  auto& d = forms::Loaded<Dialog>();
  EXPECT_FALSE(d.cmd_ok.Visible());
  EXPECT_FALSE(d.cmd_abbruch.Visible());
  // Loading the dialog alone must not start the countdown.
  EXPECT_FALSE(d.Timer1_auto_print.Enabled());
  d.Label1.Caption("Aktualisiere Daten...");
  d.Show();
  HWND h = d.hWnd();
  RECT r;
  GetWindowRect(h, &r);
  // Sizes are designed in twips, 15 to a pixel at 96 dpi: 5430 x 1980 twips give 362 x 132 pixels.
  EXPECT_EQ(r.right - r.left, 5430 / 15);
  EXPECT_EQ(r.bottom - r.top, 1980 / 15);
  EXPECT_TRUE(GetWindowLongA(h, GWL_EXSTYLE) & WS_EX_TOPMOST);
  // Grey 150 at the top, lighter further down, white from about 41 % of the height.
  int top = test::grey_of(test::client_pixel(h, 4, 2));
  int mid = test::grey_of(test::client_pixel(h, 4, 30));
  int low = test::grey_of(test::client_pixel(h, 4, 70));
  EXPECT_NEAR(top, 152, 4);
  // The grey rises by 256 over the height of 132 pixels: at row 30 that is 150 + 58 = 208.
  EXPECT_NEAR(mid, 150 + 30 * 256 / 132, 6);
  // Row 70 would reach 150 + 135 = 285, beyond the largest grey value, so plain white is expected.
  EXPECT_EQ(low, 255);
  // Rounded corners: the corner is not part of the window.
  HRGN rgn = CreateRectRgn(0, 0, 0, 0);
  ASSERT_NE(GetWindowRgn(h, rgn), ERROR);
  EXPECT_FALSE(PtInRegion(rgn, 0, 0));
  EXPECT_TRUE(PtInRegion(rgn, 6, 0));
  DeleteObject(rgn);
  d.Unload();
}

// A picture button in a bar that a gradient was painted into: the bar counts in pixels and 512
// units over its height from then on, and the button's caption still spans the button.
class Knopfprobe : public forms::Form {
 public:
  Knopfprobe() {
    BorderStyle(0);
    Move(0, 0, 3000, 1200);
    leiste.Move(0, 0, 3000, 600);
    knopf.Move(600, 80, 1185, 350);
    knopf.BorderStyle(0);
  }
  forms::PictureBox leiste{this};
  forms::PictureBox knopf{this, &leiste};
};

TEST_F(Forms, ButtonPictureCaptionSpansItsButton) {
  Knopfprobe f;
  f.Show();
  // The bar has to be painted before the button, because the changed scale of the parent is the
  // condition this test is about.
  oberflaeche::Grauverlauf_malen(f.leiste, 150, 405);
  oberflaeche::Knopfbild_malen(f.knopf, "Speichern");
  RECT box{};
  GetClientRect(f.knopf.hWnd(), &box);
  const forms::Picture bild = f.knopf.Image();
  // Start values lie beyond the opposite edges, so the first dark pixel replaces both. If none is
  // found, rechts stays -1 and the assertion below stops the test.
  int links = box.right, rechts = -1;
  for (int y = 0; y < box.bottom; ++y)
    for (int x = 0; x < box.right; ++x)
      if (auto p = bild.Pixel(x, y); p && test::grey_of(*p) < 100) {
        links = std::min(links, x);
        rechts = std::max(rechts, x);
      }
  ASSERT_GE(rechts, 0) << "no caption drawn";
  EXPECT_GT(rechts - links, box.right / 2) << "the caption is cut to a few letters";
  // With equal margins the leftmost and rightmost column add up to the width: on a button 79
  // pixels wide, a caption from 10 to 69 gives 79.
  EXPECT_NEAR(links + rechts, box.right, 6) << "centred";
  f.Unload();
}

TEST_F(Forms, SplashShowsTheEditionAndClosesOnAKey) {
  // Edition data and version numbers must be in place before the form is loaded, since Form_Load
  // copies them into the labels once.
  programm_bezeichnungen::Editionsdaten_setzen();
  forms::App().Major = 1;
  forms::App().Minor = 2;
  forms::App().Revision = 729;
  // Only the first logo exists: the second and the copyright line stay hidden.
  HDC screen = GetDC(nullptr);
  HDC mem = CreateCompatibleDC(screen);
  HBITMAP bmp = CreateCompatibleBitmap(screen, 40, 30);
  ReleaseDC(nullptr, screen);
  HGDIOBJ old = SelectObject(mem, bmp);
  RECT all{0, 0, 40, 30};
  HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
  FillRect(mem, &all, red);
  DeleteObject(red);
  // The bitmap is taken out of the device context before it is handed on, as GDI allows a bitmap
  // to be selected in one context at a time.
  SelectObject(mem, old);
  DeleteDC(mem);
  ASSERT_TRUE(forms::SavePicture(forms::Picture::FromBitmap(bmp), dir.path() + "\\orvessa.bmp"));

  std::vector<std::string> opened;
  auto saved = oberflaeche::Oeffnen;
  // Records the address instead of opening a browser; the previous function is put back after the
  // click.
  oberflaeche::Oeffnen = [&](const std::string& z) { opened.push_back(z); return true; };

  auto& s = forms::Loaded<frmSplash>();
  EXPECT_EQ(s.lblVersion.Caption(), "Version 1.27 : (Build: 1.2.729)");
  EXPECT_EQ(s.lblCompanyProduct.Caption(), "Orvessa Ruduvuvaduvuru ");
  EXPECT_TRUE(s.imgLogo.Visible());
  EXPECT_FALSE(s.Image1.Visible());
  EXPECT_FALSE(s.lblCopyright.Visible());
  s.Show();
  HWND h = s.hWnd();
  RECT r;
  GetWindowRect(h, &r);
  EXPECT_EQ(r.right - r.left, 6930 / 15);
  EXPECT_EQ(r.bottom - r.top, 5025 / 15);
  EXPECT_NEAR(test::grey_of(test::client_pixel(h, 30, 2)), 151, 4);
  EXPECT_EQ(test::grey_of(test::client_pixel(h, 30, 300)), 255);
  // The point lies 20 pixels inside imgLogo, whose corner is at 264, 176. Red there shows that the
  // bitmap from the temporary folder was loaded and drawn.
  EXPECT_EQ(test::client_pixel(h, 3960 / 15 + 20, 2640 / 15 + 20), RGB(255, 0, 0)) << "the logo is drawn";
  HRGN rgn = CreateRectRgn(0, 0, 0, 0);
  ASSERT_NE(GetWindowRgn(h, rgn), ERROR);
  EXPECT_FALSE(PtInRegion(rgn, 2, 2)) << "radius 20";
  DeleteObject(rgn);

  forms::fire(s.lblWarning2, forms::Click{});
  EXPECT_EQ(opened, std::vector<std::string>{"https://" + programm_bezeichnungen::Webadresse_1});
  oberflaeche::Oeffnen = saved;

  // 27 is Escape, but Form_KeyPress closes the window on whatever character is not zero.
  forms::fire(s, forms::KeyPress{27});
  EXPECT_FALSE(s.Loaded());
  programm_bezeichnungen::Zuruecksetzen();
}

TEST_F(Forms, DebugTracesCollectOnlyInDebugMode) {
  haupt().debug_test = 0;
  Debug_Spur("nicht");
  auto& d = forms::Instance<debug1>();
  // If the window was never loaded there is no text to search, and npos stands for "not found" in
  // that case too.
  EXPECT_EQ(d.Loaded() ? d.Text1.Text().find("nicht") : std::string::npos, std::string::npos);

  haupt().debug_test = 2;  // traces without a window
  Debug_Spur("lade Img_eigene_Datenpfad_teilfeld_show(1).Height: 5");
  EXPECT_TRUE(d.Loaded());
  EXPECT_FALSE(IsWindowVisible(d.window()));
  // The text box keeps its initial "Text1" as the first line, and the trace is appended after a
  // line break.
  EXPECT_EQ(d.Text1.Text(), "Text1\r\nlade Img_eigene_Datenpfad_teilfeld_show(1).Height: 5");
  EXPECT_EQ(d.Text1.SelStart(), static_cast<int>(d.Text1.Text().size()) - 1);

  d.Show();
  d.Width(3000);
  // Called directly, so the check does not depend on a resize message arriving. The tolerance of
  // 15 twips is one pixel at 96 dpi.
  d.Form_Resize();
  EXPECT_NEAR(d.Width(), forms::Screen().Width(), 15);
  EXPECT_NEAR(d.Text1.Width(), d.Width(), 15);
  d.Unload();
  haupt().debug_test = 0;
}

TEST_F(Forms, OnlineLayoutsOnlyForOrvessa) {
  forms::ScriptedResponder script;
  // A prompt outside the script fails the test.
  script.on_unexpected = [](const std::string& p) { ADD_FAILURE() << "unexpected prompt: " << p; };
  forms::set_responder(&script);
  std::vector<std::string> opened;
  auto saved = oberflaeche::Oeffnen;
  oberflaeche::Oeffnen = [&](const std::string& z) { opened.push_back(z); return true; };

  programm_bezeichnungen::Editionsdaten_setzen();
  script.expect_msgbox("Laden Sie das selbstentpackende Archiv layouts.exe herunter", forms::vbOK);
  oberflaeche::Online_Layouts_suchen();
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0], "https://download.orvessa.example/orvessadrucker/layouts/");
  EXPECT_EQ(script.seen().back().title, "Neue Vorlagen online suchen");

  // The second edition gets a message but no download page, so the number of opened addresses must
  // stay at one.
  programm_bezeichnungen::Editionsdaten_fuer("ZEV");
  script.expect_msgbox("keine Layout Vorlagen", forms::vbOK);
  oberflaeche::Online_Layouts_suchen();
  EXPECT_EQ(opened.size(), 1u);
  EXPECT_TRUE(script.done());

  oberflaeche::Oeffnen = saved;
  // The responder is a local object; the pointer to it must be withdrawn before the test returns.
  forms::set_responder(nullptr);
  programm_bezeichnungen::Zuruecksetzen();
}

}  // namespace
