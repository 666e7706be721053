// A form with every control kind, shown under the X server, driven by fired events and by real
// mouse and key input, and checked by probing pixels of its client area.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "forms/forms.h"
#include "forms/globals.h"

namespace {

const COLORREF kMarkiert = RGB(192, 192, 255);

forms::Picture solid_bitmap(int w, int h, COLORREF color) {
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP bmp = CreateCompatibleBitmap(screen, w, h);
  HGDIOBJ old = SelectObject(dc, bmp);
  RECT r{0, 0, w, h};
  HBRUSH b = CreateSolidBrush(color);
  FillRect(dc, &r, b);
  DeleteObject(b);
  SelectObject(dc, old);
  DeleteDC(dc);
  ReleaseDC(nullptr, screen);
  return forms::Picture::FromBitmap(bmp);
}

void key(WORD vk);
void choose_in_open_menu();

class frmAlle : public forms::Form {
 public:
  forms::Label lblMarkiert{this};
  forms::TextBox txtName{this};
  forms::CommandButton cmdOK{this};
  forms::CheckBox chkDruck{this};
  forms::Frame fraAnbindung{this};
  forms::ControlArray<forms::OptionButton> Option_Anbindung{this, &fraAnbindung};
  forms::ComboBox cboFormat{this};
  forms::ComboBox cboDrucker{this};
  forms::ListBox lstDaten{this};
  forms::PictureBox Picture1{this};
  forms::PictureBox picSymbol{this};
  forms::Image Image1{this};
  forms::Line Line1{this};
  forms::HScrollBar HScroll1{this};
  forms::VScrollBar VScroll1{this};
  forms::Timer Timer1{this};
  forms::ProgressBar Fortschritt{this};
  forms::Menu mnuDatei{this, "&Datei"};
  forms::Menu mnuEnde{&mnuDatei, "&Ende"};
  forms::Menu mnuKontext{this, "Kontext"};
  forms::Menu mnuKopieren{&mnuKontext, "&Kopieren"};
  forms::Menu mnuLoeschen{&mnuKontext, "&Löschen"};

  std::vector<std::string> log;
  int wheel = 0;

  frmAlle() {
    const double t = 15;  // twips per pixel here
    Caption("Alle Steuerelemente");
    BorderStyle(0);
    ShowInTaskbar(false);
    Topmost(true);
    Move(50 * t, 50 * t, 640 * t, 480 * t);
    BackColor(0xFFFFFF);
    lblMarkiert.Move(10 * t, 10 * t, 120 * t, 30 * t);
    lblMarkiert.Caption("Markiert");
    lblMarkiert.BackColor(kMarkiert);
    txtName.Move(140 * t, 10 * t, 150 * t, 24 * t);
    txtName.ToolTipText("Name des Etiketts");
    cmdOK.Move(300 * t, 10 * t, 80 * t, 28 * t);
    cmdOK.Caption("OK");
    chkDruck.Move(390 * t, 10 * t, 100 * t, 24 * t);
    chkDruck.Caption("Drucken");
    fraAnbindung.Move(10 * t, 50 * t, 200 * t, 80 * t);
    fraAnbindung.Caption("Anbindung");
    Option_Anbindung[0].Move(10 * t, 20 * t, 150 * t, 22 * t);
    Option_Anbindung[0].Caption("Datei");
    cboFormat.Move(220 * t, 50 * t, 120 * t, 24 * t);
    cboDrucker.Move(350 * t, 50 * t, 120 * t, 24 * t);
    cboDrucker.Style(forms::ComboBox::DropdownList);
    for (auto* s : {"A4", "A5", "Etikett"}) cboFormat.AddItem(s), cboDrucker.AddItem(s), lstDaten.AddItem(s);
    lstDaten.Move(480 * t, 50 * t, 140 * t, 100 * t);
    Picture1.Move(10 * t, 150 * t, 300 * t, 200 * t);
    Picture1.BorderStyle(0);
    Picture1.BackColor(0xFFFFFF);
    Picture1.AutoRedraw(true);
    Picture1.ScaleMode(forms::vbPixels);
    picSymbol.Move(540 * t, 330 * t, 10 * t, 10 * t);
    picSymbol.AutoSize(true);
    Image1.Stretch(true);
    Image1.Move(330 * t, 150 * t, 40 * t, 40 * t);
    Line1.X1(330 * t);
    Line1.Y1(250 * t);
    Line1.X2(600 * t);
    Line1.Y2(250 * t);
    Line1.BorderWidth(3);
    Line1.BorderColor(0xFF0000);
    HScroll1.Move(330 * t, 300 * t, 200 * t, 17 * t);
    VScroll1.Move(600 * t, 160 * t, 17 * t, 80 * t);
    Fortschritt.Move(330 * t, 330 * t, 200 * t, 20 * t);
    mnuKontext.Visible(false);

    cmdOK.on.Click = [this] { log.push_back("cmdOK_Click"); };
    Picture1.on.MouseDown = [this](int b, int, double x, double y) { log.push_back(ev("MouseDown", b, x, y)); };
    Picture1.on.MouseMove = [this](int b, int, double x, double y) {
      if (b) log.push_back(ev("MouseMove", b, x, y));
    };
    Picture1.on.MouseUp = [this](int b, int, double x, double y) {
      log.push_back(ev("MouseUp", b, x, y));
      if (b == forms::vbRightButton) {
        // the item's Click has run when PopupMenu returns
        choose_in_open_menu();
        bool chosen = PopupMenu(mnuKontext);
        log.push_back(chosen ? "popup done" : "popup cancelled");
      }
    };
    Picture1.on.Click = [this] { log.push_back("Click"); };
    Picture1.on.DblClick = [this] { log.push_back("DblClick"); };
    mnuKopieren.on.Click = [this] { log.push_back("mnuKopieren_Click"); };
    mnuLoeschen.on.Click = [this] { log.push_back("mnuLoeschen_Click"); };
    Hook = [this](UINT m, WPARAM w, LPARAM) -> std::optional<LRESULT> {
      if (m == WM_MOUSEWHEEL) wheel += GET_WHEEL_DELTA_WPARAM(w);
      return std::nullopt;
    };
  }

  static std::string ev(const char* what, int b, double x, double y) {
    return std::string(what) + "(" + std::to_string(b) + "," + std::to_string(static_cast<int>(x)) + "," +
           std::to_string(static_cast<int>(y)) + ")";
  }

  void Form_Load() override {
    Image1.Picture(solid_bitmap(2, 2, RGB(0, 160, 0)));
    Picture1.Line(20, 20, 80, 60, 0x0000FF, forms::LineKind::FilledBox);
  }
};

// Lets window messages run until `done` holds; real input arrives asynchronously.
bool pump_until(const std::function<bool()>& done) {
  for (int i = 0; i < 500; ++i) {
    forms::DoEvents();
    if (done()) return true;
    Sleep(10);
  }
  return false;
}

// The form's own pixels, children included (a DC that does not clip them away).
COLORREF probe(HWND h, int x, int y) {
  HDC dc = GetDCEx(h, nullptr, DCX_CACHE);
  COLORREF c = GetPixel(dc, x, y);
  ReleaseDC(h, dc);
  return c;
}

void cursor_to(HWND h, int x, int y) {
  POINT p{x, y};
  ClientToScreen(h, &p);
  SetCursorPos(p.x, p.y);
}

void mouse(DWORD flags, int data = 0) {
  INPUT in{};
  in.type = INPUT_MOUSE;
  in.mi.dwFlags = flags;
  in.mi.mouseData = static_cast<DWORD>(data);
  SendInput(1, &in, sizeof in);
}

void key(WORD vk) {
  INPUT in[2]{};
  in[0].type = in[1].type = INPUT_KEYBOARD;
  in[0].ki.wVk = in[1].ki.wVk = vk;
  in[1].ki.dwFlags = KEYEVENTF_KEYUP;
  SendInput(2, in, sizeof in[0]);
}

int menu_ticks = 0;

void CALLBACK menu_timer(HWND, UINT, UINT_PTR id, DWORD) {
  HWND menu = FindWindowA("#32768", nullptr);
  if (menu && IsWindowVisible(menu)) {
    KillTimer(nullptr, id);
    for (WORD vk : {VK_DOWN, VK_DOWN, VK_RETURN}) key(vk);
  } else if (++menu_ticks > 250) {
    KillTimer(nullptr, id);
    key(VK_ESCAPE);
  }
}

void choose_in_open_menu() {
  menu_ticks = 0;
  SetTimer(nullptr, 0, 20, menu_timer);
}

class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    forms::TwipsPerPixel_festlegen(15);
    forms::set_error_sink([](const std::string& e) { ADD_FAILURE() << e; });
    f.Show();
    SetForegroundWindow(f.hWnd());
    pump_until([] { return true; });
    f.Refresh();
    f.log.clear();
  }
  void TearDown() override {
    f.Unload();
    forms::set_error_sink(nullptr);
    forms::TwipsPerPixel_festlegen(0);
  }
  frmAlle& f = forms::Instance<frmAlle>();
};

TEST_F(WindowTest, ShowsEveryControlKindAndPaintsWhatWasDrawn) {
  HWND form = f.hWnd();
  ASSERT_TRUE(IsWindowVisible(form));
  for (forms::Control* c : std::vector<forms::Control*>{&f.lblMarkiert, &f.txtName, &f.cmdOK, &f.chkDruck,
                                                        &f.fraAnbindung, &f.Option_Anbindung[0], &f.cboFormat,
                                                        &f.cboDrucker, &f.lstDaten, &f.Picture1, &f.Image1,
                                                        &f.HScroll1, &f.VScroll1, &f.Fortschritt})
    EXPECT_TRUE(c->window() && IsWindowVisible(c->window()));
  EXPECT_EQ(GetParent(f.Option_Anbindung[0].window()), f.fraAnbindung.window());

  struct Probe {
    const char* what;
    int x, y;
    COLORREF color;
  } probes[] = {
      {"filled box in the picture box", 10 + 50, 150 + 40, RGB(255, 0, 0)},
      {"picture box outside the box", 10 + 5, 150 + 5, RGB(255, 255, 255)},
      {"picture box next to the box", 10 + 82, 150 + 40, RGB(255, 255, 255)},
      {"stretched picture", 330 + 30, 150 + 30, RGB(0, 160, 0)},
      {"marked label", 10 + 110, 10 + 25, kMarkiert},
      {"line on the form", 450, 250, RGB(0, 0, 255)},
      {"form back colour", 450, 270, RGB(255, 255, 255)},
  };
  for (const auto& p : probes) EXPECT_EQ(probe(form, p.x, p.y), p.color) << p.what;

  // what was drawn survives a repaint (persistent image), Cls clears it
  InvalidateRect(f.Picture1.window(), nullptr, TRUE);
  UpdateWindow(f.Picture1.window());
  EXPECT_EQ(probe(form, 60, 190), RGB(255, 0, 0));
  EXPECT_EQ(f.Picture1.Image().Pixel(50, 40), RGB(255, 0, 0));
  // and a frame switched at run time (a new window)
  ASSERT_TRUE(f.Picture1.BorderStyle(1));
  EXPECT_EQ(f.Picture1.Image().Pixel(50, 40), RGB(255, 0, 0));
  ASSERT_TRUE(f.Picture1.BorderStyle(0));
  EXPECT_EQ(probe(form, 60, 190), RGB(255, 0, 0));
  ASSERT_TRUE(f.Picture1.Cls());
  f.Picture1.Refresh();
  EXPECT_EQ(probe(form, 60, 190), RGB(255, 255, 255));
  // the line follows its properties; the label follows its colour
  f.Line1.Visible(false);
  f.lblMarkiert.BackColor(0xFFFFFF);
  f.Refresh();
  UpdateWindow(f.lblMarkiert.window());
  EXPECT_EQ(probe(form, 450, 250), RGB(255, 255, 255));
  EXPECT_EQ(probe(form, 120, 35), RGB(255, 255, 255));

  // a picture painted into the image; a box that takes its picture's size
  ASSERT_TRUE(f.Picture1.PaintPicture(solid_bitmap(10, 10, RGB(255, 255, 0)), 200, 100));
  ASSERT_TRUE(f.Picture1.PaintPicture(solid_bitmap(1, 1, RGB(0, 255, 255)), 250, 100, 20, 30));
  f.Picture1.Refresh();
  EXPECT_EQ(probe(form, 10 + 205, 150 + 105), RGB(255, 255, 0));
  EXPECT_EQ(probe(form, 10 + 212, 150 + 105), RGB(255, 255, 255));
  EXPECT_EQ(probe(form, 10 + 269, 150 + 129), RGB(0, 255, 255));  // stretched to 20 x 30
  EXPECT_EQ(probe(form, 10 + 270, 150 + 129), RGB(255, 255, 255));
  ASSERT_TRUE(f.picSymbol.Picture(solid_bitmap(32, 24, RGB(0, 0, 128))));
  RECT rc{};
  GetClientRect(f.picSymbol.window(), &rc);
  EXPECT_EQ(rc.right, 32);
  EXPECT_EQ(rc.bottom, 24);
  f.picSymbol.Refresh();
  EXPECT_EQ(probe(form, 540 + 20, 330 + 20), RGB(0, 0, 128));

  // form-wide things
  EXPECT_TRUE(f.Icon(forms::Picture::FromIcon(CopyIcon(LoadIconA(nullptr, IDI_APPLICATION)))));
  EXPECT_NE(SendMessageA(form, WM_GETICON, ICON_BIG, 0), 0);
  EXPECT_FALSE(f.Icon(solid_bitmap(2, 2, 0)));  // only icons
  EXPECT_TRUE(f.MousePointer(forms::vbSizeAll));
  EXPECT_EQ(f.MousePointer(), forms::vbSizeAll);
  EXPECT_TRUE(GetWindowLongA(form, GWL_EXSTYLE) & WS_EX_TOPMOST);
  EXPECT_FALSE(GetWindowLongA(form, GWL_EXSTYLE) & WS_EX_APPWINDOW);
  EXPECT_TRUE(f.RoundRegion(20, 20));
  EXPECT_NE(GetWindowRgn(form, CreateRectRgn(0, 0, 0, 0)), ERROR);
  EXPECT_GE(SendMessageA(f.tooltip_window(), TTM_GETTOOLCOUNT, 0, 0), 1);
  EXPECT_DOUBLE_EQ(forms::Screen().TwipsPerPixelX(), 15);
  EXPECT_DOUBLE_EQ(forms::Screen().Width(), GetSystemMetrics(SM_CXSCREEN) * 15.0);
}

TEST_F(WindowTest, RealMouseAndKeyInputReachesTheHandlers) {
  HWND form = f.hWnd();
  // a click on the button
  cursor_to(form, 340, 24);
  mouse(MOUSEEVENTF_LEFTDOWN);
  mouse(MOUSEEVENTF_LEFTUP);
  ASSERT_TRUE(pump_until([&] { return !f.log.empty(); }));
  EXPECT_EQ(f.log, std::vector<std::string>{"cmdOK_Click"});

  // a double click on the picture box (coordinates in its pixel scale)
  f.log.clear();
  cursor_to(form, 10 + 30, 150 + 20);
  for (int i = 0; i < 2; ++i) {
    mouse(MOUSEEVENTF_LEFTDOWN);
    mouse(MOUSEEVENTF_LEFTUP);
  }
  ASSERT_TRUE(pump_until([&] { return f.log.size() >= 5; }));
  EXPECT_EQ(f.log, (std::vector<std::string>{"MouseDown(1,30,20)", "MouseUp(1,30,20)", "Click", "DblClick",
                                             "MouseUp(1,30,20)"}));

  // a drag that leaves the box: the capture keeps the moves and the release coming
  f.log.clear();
  cursor_to(form, 10 + 100, 150 + 100);
  mouse(MOUSEEVENTF_LEFTDOWN);
  ASSERT_TRUE(pump_until([&] { return !f.log.empty(); }));
  cursor_to(form, 10 + 350, 150 + 120);
  mouse(MOUSEEVENTF_MOVE);
  ASSERT_TRUE(pump_until([&] { return f.log.size() >= 2; }));
  mouse(MOUSEEVENTF_LEFTUP);
  ASSERT_TRUE(pump_until([&] { return f.log.size() >= 3; }));
  EXPECT_EQ(f.log, (std::vector<std::string>{"MouseDown(1,100,100)", "MouseMove(1,350,120)", "MouseUp(1,350,120)"}));

  // a popup menu opened by a right click, its second item chosen by keys
  f.log.clear();
  cursor_to(form, 10 + 50, 150 + 50);
  mouse(MOUSEEVENTF_RIGHTDOWN);
  mouse(MOUSEEVENTF_RIGHTUP);
  ASSERT_TRUE(pump_until([&] { return f.log.size() >= 4; }));
  EXPECT_EQ(f.log, (std::vector<std::string>{"MouseDown(2,50,50)", "MouseUp(2,50,50)", "mnuLoeschen_Click",
                                             "popup done"}));

  // a wheel turn over the text box reaches the form's hook
  f.txtName.SetFocus();
  cursor_to(form, 150, 20);
  mouse(MOUSEEVENTF_WHEEL, -WHEEL_DELTA);
  ASSERT_TRUE(pump_until([&] { return f.wheel != 0; }));
  EXPECT_EQ(f.wheel, -WHEEL_DELTA);
}

}  // namespace

namespace {

// A combo box that takes typed text: the keys typed into its edit field and the focus of that
// field are the combo box's events, once each.
TEST_F(WindowTest, EditableComboBoxOwnsTheKeysAndFocusOfItsField) {
  std::vector<std::string> log;
  f.cboFormat.on.KeyPress = [&](int& k) {
    log.push_back("KeyPress " + std::to_string(k));
    if (k == 'x') k = 0;        // swallowed
    if (k == 'a') k = 'b';      // changed
  };
  f.cboFormat.on.KeyDown = [&](int& k, int) { log.push_back("KeyDown " + std::to_string(k)); };
  f.cboFormat.on.GotFocus = [&] { log.push_back("GotFocus"); };
  f.cboFormat.on.LostFocus = [&] { log.push_back("LostFocus"); };
  HWND edit = FindWindowExA(f.cboFormat.hWnd(), nullptr, "Edit", nullptr);
  ASSERT_NE(edit, nullptr);

  f.cboFormat.SetFocus();
  pump_until([] { return true; });
  EXPECT_EQ(GetFocus(), edit);
  EXPECT_EQ(log, std::vector<std::string>{"GotFocus"});
  log.clear();
  f.cboFormat.Text("");
  for (char c : std::string("axc")) SendMessageA(edit, WM_CHAR, static_cast<WPARAM>(c), 1);
  SendMessageA(edit, WM_KEYDOWN, VK_RETURN, 1);
  SendMessageA(edit, WM_CHAR, 13, 1);
  EXPECT_EQ(log, (std::vector<std::string>{"KeyPress 97", "KeyPress 120", "KeyPress 99", "KeyDown 13", "KeyPress 13"}));
  EXPECT_EQ(f.cboFormat.Text(), "bc");

  log.clear();
  f.txtName.SetFocus();
  pump_until([] { return true; });
  EXPECT_EQ(log, std::vector<std::string>{"LostFocus"});
  f.cboFormat.on = {};
}

}  // namespace

namespace {

// Two picture boxes with the same children side by side: one draws them onto its one surface, in
// the other each child's window paints itself. The screen must show both alike, before and after
// the children change, while the one surface repaints only itself.
class frmFlaeche : public forms::Form {
 public:
  struct Satz {
    forms::PictureBox box;
    forms::Image bild;
    forms::Label text, rahmen;
    forms::PictureBox code;
    forms::Label verdeckt;
    Satz(forms::Form* f)
        : box(f), bild(f, &box), text(f, &box), rahmen(f, &box), code(f, &box), verdeckt(f, &box) {}
  };
  Satz eine{this}, einzeln{this};
  frmFlaeche() {
    Move(0, 0, 9000, 4500);
    eine.box.OneSurface(true);
    int n = 0;
    for (Satz* s : {&eine, &einzeln}) {
      s->box.Move(150 + 4300 * n++, 150, 4200, 3000);
      s->box.BorderStyle(0);
      s->box.BackColor(RGB(255, 255, 255));
      s->box.AutoRedraw(true);
      s->bild.Stretch(true);
      s->bild.Move(300, 150, 1500, 1500);
      s->bild.Picture(solid_bitmap(8, 8, RGB(255, 0, 0)));
      s->text.BackStyle(0);
      s->text.ForeColor(RGB(0, 0, 255));
      s->text.FontSize(14);
      s->text.Caption("Meier Anna");
      s->text.Move(150, 900, 2400, 900);
      s->rahmen.BorderStyle(1);
      s->rahmen.BackColor(RGB(200, 255, 200));
      s->rahmen.Caption("fest");
      s->rahmen.Move(2700, 150, 1200, 600);
      s->code.BorderStyle(1);
      s->code.BackColor(RGB(255, 255, 255));
      s->code.AutoRedraw(true);
      s->code.Move(300, 2000, 2400, 750);
      s->verdeckt.Caption("unter dem Bild");
      s->verdeckt.Move(900, 600, 1800, 300);
      s->verdeckt.ZOrder(1);
    }
  }
  // Lets every change reach the screen: messages, then the window's repaint, then what it sent.
  void auf_den_schirm() {
    pump_until([] { return true; });
    UpdateWindow(hWnd());
    pump_until([] { return true; });
  }
  // What is drawn into the persistent images, once the windows are there.
  void zeichnen() {
    for (Satz* s : {&eine, &einzeln}) {
      s->box.Line(0, 0, 4000, 300, RGB(255, 255, 0), forms::LineKind::FilledBox);
      s->code.Line(0, 0, 600, 300, RGB(0, 128, 0), forms::LineKind::FilledBox);
    }
  }
};

std::vector<COLORREF> on_screen(HWND h) {
  RECT r{};
  GetClientRect(h, &r);
  std::vector<COLORREF> pixels;
  HDC dc = GetDCEx(h, nullptr, DCX_CACHE | DCX_PARENTCLIP);
  for (int y = 0; y < r.bottom; ++y)
    for (int x = 0; x < r.right; ++x) pixels.push_back(GetPixel(dc, x, y));
  ReleaseDC(h, dc);
  return pixels;
}

int differing(const std::vector<COLORREF>& a, const std::vector<COLORREF>& b) {
  if (a.size() != b.size()) return -1;
  int n = 0;
  for (std::size_t i = 0; i < a.size(); ++i) n += a[i] != b[i];
  return n;
}

// Fifteen twips a pixel whatever the screen, and any error of the runtime fails the test; both are
// given back afterwards, also when a test stops early.
class OneSurface : public ::testing::Test {
 protected:
  void SetUp() override {
    forms::TwipsPerPixel_festlegen(15);
    forms::set_error_sink([](const std::string& e) { ADD_FAILURE() << e; });
  }
  void TearDown() override {
    forms::set_error_sink(nullptr);
    forms::TwipsPerPixel_festlegen(0);
  }
};

TEST_F(OneSurface, ShowsWhatTheChildWindowsWouldAndRepaintsOnlyItself) {
  frmFlaeche f;
  f.Show();
  f.zeichnen();
  f.auf_den_schirm();
  const HWND eine = f.eine.box.hWnd(), einzeln = f.einzeln.box.hWnd();
  EXPECT_FALSE(GetWindowLongA(eine, GWL_STYLE) & WS_CLIPCHILDREN);
  EXPECT_TRUE(GetWindowLongA(einzeln, GWL_STYLE) & WS_CLIPCHILDREN);
  const auto vorher = on_screen(eine);
  EXPECT_EQ(differing(vorher, on_screen(einzeln)), 0) << "frames, stacking, see-through text and pictures alike";
  EXPECT_GT(std::count(vorher.begin(), vorher.end(), RGB(255, 0, 0)), 100) << "the picture is there";
  EXPECT_GT(std::count(vorher.begin(), vorher.end(), RGB(0, 128, 0)), 100) << "the drawing of the inner box";
  EXPECT_GT(std::count(vorher.begin(), vorher.end(), RGB(255, 255, 0)), 100) << "the drawing of the box itself";

  // Everything the children change: a caption, a picture, the drawing in the inner box, a colour.
  for (auto* s : {&f.eine, &f.einzeln}) {
    s->text.Caption("M\xFCller J\xFCrgen");
    s->bild.Picture(solid_bitmap(8, 8, RGB(0, 0, 128)));
    s->code.Cls();
    s->code.Line(300, 0, 900, 300, RGB(128, 0, 128), forms::LineKind::FilledBox);
    s->rahmen.ForeColor(RGB(255, 0, 0));
  }
  RECT wo{};
  for (forms::Control* c : std::initializer_list<forms::Control*>{&f.eine.text, &f.eine.bild, &f.eine.code, &f.eine.rahmen})
    EXPECT_FALSE(GetUpdateRect(c->hWnd(), &wo, FALSE)) << "no child window repaints itself";
  EXPECT_TRUE(GetUpdateRect(eine, &wo, FALSE)) << "the one surface does";
  EXPECT_TRUE(GetUpdateRect(f.einzeln.text.hWnd(), &wo, FALSE));
  f.auf_den_schirm();
  const auto nachher = on_screen(eine);
  EXPECT_EQ(differing(nachher, on_screen(einzeln)), 0);
  EXPECT_GT(differing(nachher, vorher), 100) << "the new text, picture and drawing are on the screen";
  EXPECT_EQ(std::count(nachher.begin(), nachher.end(), RGB(255, 0, 0)) > 0, true) << "the red caption";
  EXPECT_GT(std::count(nachher.begin(), nachher.end(), RGB(128, 0, 128)), 100);

  // Moving, hiding and restacking children: the same again.
  for (auto* s : {&f.eine, &f.einzeln}) {
    s->rahmen.Move(2400, 1500);
    s->verdeckt.ZOrder(0);
    s->code.Visible(false);
  }
  f.auf_den_schirm();
  EXPECT_EQ(differing(on_screen(eine), on_screen(einzeln)), 0);
  f.Unload();
}

// A picture box that shows a picture alone over its background looks as after Cls and
// PaintPicture, on its owner's one surface and in its own window alike, and its image holds the
// picture once something reads or draws on it, also when a second picture replaced the first
// before anyone looked.
TEST_F(OneSurface, ShownPictureIsWhatClsAndPaintPictureDraw) {
  frmFlaeche f;
  f.Show();
  f.zeichnen();
  f.auf_den_schirm();
  const forms::Picture blau = solid_bitmap(20, 10, RGB(0, 0, 200));
  const forms::Picture gelb = solid_bitmap(30, 20, RGB(200, 200, 0));
  struct Fall {
    const char* was;
    std::vector<forms::Picture> gezeigt;  // shown one after the other; the last one stays
    bool zeichnen_danach;                  // a line drawn over it afterwards
  } faelle[] = {
      {"one picture", {blau}, false},
      {"replaced before anyone looked", {blau, gelb}, false},
      {"drawn over", {gelb}, true},
      {"an empty picture clears", {blau, forms::Picture{}}, false},
  };
  for (const Fall& fall : faelle) {
    SCOPED_TRACE(fall.was);
    for (const forms::Picture& p : fall.gezeigt) {
      f.eine.code.ShowPicture(p);
      f.einzeln.code.Cls();
      f.einzeln.code.PaintPicture(p, 0, 0);
    }
    if (fall.zeichnen_danach)
      for (auto* s : {&f.eine, &f.einzeln}) s->code.Line(150, 0, 450, 150, RGB(128, 0, 128), forms::LineKind::FilledBox);
    f.auf_den_schirm();
    EXPECT_EQ(differing(on_screen(f.eine.box.hWnd()), on_screen(f.einzeln.box.hWnd())), 0) << "on the screen alike";
    const forms::Picture& letzte = fall.gezeigt.back();
    const COLORREF farbe = !letzte ? RGB(255, 255, 255) : letzte == blau ? RGB(0, 0, 200) : RGB(200, 200, 0);
    EXPECT_EQ(GetPixel(f.eine.code.hDC(), 2, 8), farbe) << "the image holds it when read";
    EXPECT_EQ(GetPixel(f.einzeln.code.hDC(), 2, 8), farbe);
    EXPECT_EQ(GetPixel(f.eine.code.hDC(), 40, 8), RGB(255, 255, 255)) << "beside it the background";
    EXPECT_EQ(GetPixel(f.eine.code.hDC(), 12, 5), fall.zeichnen_danach ? RGB(128, 0, 128) : farbe);
  }
  f.Unload();
}

// A few children change: the one surface's window is told to repaint their places only, and what
// the screen shows then is what the children's own windows show, and what the whole surface drawn
// anew shows. A see-through text lies over another element, whose pixels it hides as its window
// does.
TEST_F(OneSurface, RepaintsOnlyTheChangedPlacesAsTheWholeWouldShow) {
  frmFlaeche f;
  f.Show();
  f.zeichnen();
  for (auto* s : {&f.eine, &f.einzeln}) s->verdeckt.Move(900, 1000);  // under the text and the picture
  f.auf_den_schirm();
  const HWND eine = f.eine.box.hWnd(), einzeln = f.einzeln.box.hWnd();
  ASSERT_EQ(differing(on_screen(eine), on_screen(einzeln)), 0);
  using Satz = frmFlaeche::Satz;
  struct Fall {
    const char* was;
    std::function<void(Satz&)> aendern;
    forms::Label Satz::*erstes;  // the first child changed
  } faelle[] = {
      {"a caption", [](Satz& s) { s.text.Caption("Schulz Eva"); }, &Satz::text},
      {"a caption and a colour elsewhere",
       [](Satz& s) {
         s.text.Caption("Lehmann Otto");
         s.rahmen.ForeColor(RGB(0, 128, 0));
       },
       &Satz::text},
      {"the element under the text, then a picture",
       [](Satz& s) {
         s.verdeckt.Caption("jetzt anders unter dem Bild");
         s.bild.Picture(solid_bitmap(8, 8, RGB(0, 160, 160)));
       },
       &Satz::verdeckt},
  };
  for (const Fall& fall : faelle) {
    SCOPED_TRACE(fall.was);
    for (Satz* s : {&f.eine, &f.einzeln}) fall.aendern(*s);
    RECT erstes{}, wo{};
    const HWND kind = (f.eine.*fall.erstes).hWnd();
    GetWindowRect(kind, &erstes);
    MapWindowPoints(nullptr, eine, reinterpret_cast<POINT*>(&erstes), 2);
    gdi::Region offen(CreateRectRgn(0, 0, 0, 0));
    ASSERT_NE(GetUpdateRgn(eine, offen.get(), FALSE), ERROR);
    ASSERT_NE(GetRgnBox(offen.get(), &wo), NULLREGION) << "the window is told to repaint";
    EXPECT_TRUE(wo.left >= erstes.left && wo.top >= erstes.top && wo.right <= erstes.right && wo.bottom <= erstes.bottom)
        << "only where the first change lies, until it repaints";
    f.auf_den_schirm();
    const auto nachher = on_screen(eine);
    EXPECT_EQ(differing(nachher, on_screen(einzeln)), 0) << "as the children's own windows show it";
    // The whole surface drawn anew.
    f.eine.box.OneSurface(false);
    f.eine.box.OneSurface(true);
    f.auf_den_schirm();
    EXPECT_EQ(differing(on_screen(eine), nachher), 0) << "as the whole surface drawn anew shows it";
  }
  f.Unload();
}

// A tip text that changes reaches the tip window, whether the tool is new, kept with a new text,
// or taken out and added again.
TEST(ToolTip, TheTipWindowHoldsTheCurrentText) {
  forms::set_error_sink([](const std::string& e) { ADD_FAILURE() << e; });
  frmFlaeche f;
  f.Show();
  pump_until([] { return true; });
  auto gehalten = [&]() -> std::optional<std::string> {
    char text[1024] = {};
    TTTOOLINFOA ti{};
    ti.cbSize = TTTOOLINFOA_V2_SIZE;
    ti.hwnd = f.hWnd();
    ti.uId = reinterpret_cast<UINT_PTR>(f.eine.text.hWnd());
    ti.lpszText = text;
    if (!SendMessageA(f.tooltip_window(), TTM_GETTOOLINFOA, 0, reinterpret_cast<LPARAM>(&ti))) return std::nullopt;
    return std::string(text);
  };
  const LRESULT vorher = SendMessageA(f.tooltip_window(), TTM_GETTOOLCOUNT, 0, 0);
  const char* texte[] = {"Datensatz 0 von 3", "Datensatz 1 von 3", "", "Datensatz 2 von 3"};
  for (const char* t : texte) {
    SCOPED_TRACE(t);
    f.eine.text.ToolTipText(t);
    if (*t) {
      EXPECT_EQ(gehalten(), std::optional<std::string>(t));
      EXPECT_EQ(SendMessageA(f.tooltip_window(), TTM_GETTOOLCOUNT, 0, 0), vorher + 1) << "one tool for the window";
    } else {
      EXPECT_EQ(gehalten(), std::nullopt);
      EXPECT_EQ(SendMessageA(f.tooltip_window(), TTM_GETTOOLCOUNT, 0, 0), vorher);
    }
  }
  f.Unload();
  forms::set_error_sink(nullptr);
}

}  // namespace
