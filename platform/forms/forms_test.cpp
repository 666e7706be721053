// Forms and controls driven by fired events and by window messages: loading, unloading, control
// arrays, the order of Change and Click, mouse order, key preview, scales, modal forms and prompts.
#include "forms/forms.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "forms/globals.h"

namespace {

using forms::fire;

// Shared by the form's handlers and the tests. Tests compare the whole vector, so a missing, extra
// or misplaced event fails the comparison.
std::vector<std::string> journal;

// One instance serves the whole run through forms::Instance. Plain members such as geladen carry
// over from test to test, and a test that installs its own handler with references to locals has
// to take it off again before it ends.
class frmTest : public forms::Form {
 public:
  forms::TextBox Text1{this};
  forms::CommandButton cmdOK{this};
  forms::CheckBox chkAktiv{this};
  forms::ComboBox cboListe{this};
  forms::ListBox lstDaten{this};
  forms::VScrollBar VScroll1{this};
  forms::ProgressBar Fortschritt{this};
  forms::PictureBox Picture1{this};
  // Its container is Picture1, so its position counts from that box and in that box's scale.
  // Members are built in declaration order, so Picture1 exists by the time its address is passed
  // here.
  forms::Label lblInBox{this, &Picture1};
  forms::ControlArray<forms::TextBox> txtFields{this};
  forms::ControlArray<forms::OptionButton> Option_Anbindung{this};
  forms::Timer Timer1{this};
  forms::Menu mnuDatei{this, "&Datei"};
  forms::Menu mnuNeu{&mnuDatei, "&Neu"};
  forms::Menu mnuKontext{this, "Kontext"};
  forms::Menu mnuKopieren{&mnuKontext, "&Kopieren"};
  forms::Menu mnuEinfuegen{&mnuKontext, "&Einfügen"};

  int geladen = 0;       // a form-level variable: survives Unload
  // Counted up by the timer handler of the modal test, which sets it back to 0 before the dialog
  // opens.
  int ticks = 0;

  // The values set here are the design state that an unload brings back. They are set before the
  // handlers are attached, so building the form leaves nothing in the journal.
  frmTest() {
    Caption("Test");
    Width(7000);
    Height(5000);
    Text1.Move(100, 100, 2000, 300);
    Text1.Text("Entwurf");
    cmdOK.Move(2200, 100, 1000, 375);
    cmdOK.Caption("OK");
    Picture1.Move(100, 600, 3000, 2000);
    // Element 0 is the model for later Load calls: its place, colour, tooltip and font are what a
    // new element starts with.
    txtFields[0].Move(3300, 600, 1500, 300);
    txtFields[0].ForeColor(0x0000FF);
    txtFields[0].ToolTipText("Feld");
    txtFields[0].FontSize(10);
    // Invisible keeps this menu off the menu bar; PopupMenu can still open it.
    mnuKontext.Visible(false);
    // The comma joins two calls, so both lists get the same three items. Valid indexes are 0 to 2,
    // which makes ListIndex(3) the first one refused.
    for (auto* name : {"eins", "zwei", "drei"}) lstDaten.AddItem(name), cboListe.AddItem(name);
    // Sets the upper limit the tests work against: 10 is accepted, 11 is refused, and a line down
    // at 10 goes nowhere.
    VScroll1.Max(10);

    Text1.on.Change = [this] { journal.push_back("Text1_Change:" + Text1.Text()); };
    cmdOK.on.Click = [] { journal.push_back("cmdOK_Click"); };
    chkAktiv.on.Click = [] { journal.push_back("chkAktiv_Click"); };
    cboListe.on.Click = [] { journal.push_back("cboListe_Click"); };
    cboListe.on.Change = [] { journal.push_back("cboListe_Change"); };
    lstDaten.on.Click = [] { journal.push_back("lstDaten_Click"); };
    VScroll1.on.Change = [this] { journal.push_back("VScroll1_Change:" + std::to_string(VScroll1.Value())); };
    VScroll1.on.Scroll = [] { journal.push_back("VScroll1_Scroll"); };
    Picture1.on.MouseDown = [](int b, int, double, double) { journal.push_back("MouseDown:" + std::to_string(b)); };
    Picture1.on.MouseUp = [](int b, int, double, double) { journal.push_back("MouseUp:" + std::to_string(b)); };
    Picture1.on.Click = [] { journal.push_back("Click"); };
    Picture1.on.DblClick = [] { journal.push_back("DblClick"); };
    txtFields.on.Change = [](int i) { journal.push_back("txtFields_Change(" + std::to_string(i) + ")"); };
    // Records the button's value at the moment of the press, so that a test can tell whether the
    // switch happens before or after MouseDown.
    Option_Anbindung.on.MouseDown = [this](int i, int, int, double, double) {
      journal.push_back("Option_MouseDown(" + std::to_string(i) + ") value=" +
                        std::to_string(Option_Anbindung[i].Value()));
    };
    Option_Anbindung.on.Click = [](int i) { journal.push_back("Option_Click(" + std::to_string(i) + ")"); };
    mnuNeu.on.Click = [] { journal.push_back("mnuNeu_Click"); };
    mnuKopieren.on.Click = [] { journal.push_back("mnuKopieren_Click"); };
    mnuEinfuegen.on.Click = [] { journal.push_back("mnuEinfuegen_Click"); };
  }

  void Form_Load() override {
    ++geladen;
    journal.push_back("Form_Load");
  }
  void Form_Unload(int&) override { journal.push_back("Form_Unload"); }
};

class FormsTest : public ::testing::Test {
 protected:
  // The sink goes in before Load, so errors reported while loading fail the test too. The journal
  // is cleared last, which keeps Form_Load out of what the tests compare.
  void SetUp() override {
    forms::set_error_sink([](const std::string& e) { ADD_FAILURE() << e; });
    f.Load();
    journal.clear();
  }
  // Unloads while the error sink is still in place, so an error during unloading still counts
  // against the test that caused it.
  void TearDown() override {
    forms::Instance<frmTest>().Unload();
    forms::set_error_sink(nullptr);
  }
  frmTest& f = forms::Instance<frmTest>();
};

TEST_F(FormsTest, FirstTouchLoadsHiddenAndUnloadRestoresDesignButKeepsVariables) {
  // SetUp has already loaded the form, so it has to go first for the next access to count as a
  // first touch.
  f.Unload();
  journal.clear();
  int before = f.geladen;
  EXPECT_FALSE(f.Loaded());
  EXPECT_EQ(f.Text1.Text(), "Entwurf");  // touching a control loads the form first
  EXPECT_TRUE(f.Loaded());
  EXPECT_EQ(journal, std::vector<std::string>{"Form_Load"});
  // Loading creates the windows but does not show the form; that takes Show.
  EXPECT_FALSE(IsWindowVisible(f.hWnd()));
  EXPECT_NE(f.Text1.window(), nullptr);

  f.Text1.Text("geändert");
  f.Text1.Move(500, 500);
  ASSERT_TRUE(f.txtFields.Load(3));
  f.Unload();
  EXPECT_EQ(f.Text1.window(), nullptr);
  // Read through props() and not Text(), because Text() would load the form again and hide whether
  // the unload itself restored the value.
  EXPECT_EQ(f.Text1.props().text, "Entwurf");
  EXPECT_EQ(f.Text1.props().left, 100);
  EXPECT_FALSE(f.txtFields.exists(3));
  // Only the load caused by Text() above may have been counted. If props(), window() or exists()
  // loaded the form as well, this would be more than before + 1.
  EXPECT_EQ(f.geladen, before + 1);
  f.Load();
  EXPECT_EQ(f.Text1.Text(), "Entwurf");
  EXPECT_EQ(f.geladen, before + 2);
}

TEST_F(FormsTest, ArrayElementsCloneElementZeroStartHiddenAndCarryTheirIndex) {
  ASSERT_TRUE(f.txtFields.Load(2));
  auto& e = f.txtFields[2];
  EXPECT_EQ(e.Index(), 2);
  // A loaded element stays hidden even though element 0 is visible; the program shows it when its
  // place is set.
  EXPECT_FALSE(e.Visible());
  EXPECT_FALSE(IsWindowVisible(e.window()));
  EXPECT_EQ(e.Left(), f.txtFields[0].Left());
  EXPECT_EQ(e.Width(), f.txtFields[0].Width());
  EXPECT_EQ(e.ForeColor(), 0x0000FFu);
  EXPECT_EQ(e.ToolTipText(), "Feld");
  EXPECT_EQ(e.FontSize(), f.txtFields[0].FontSize());

  // The calls run while the array is being initialised, from top to bottom, and the loop below
  // only checks their results. Index 7 was never loaded: indexing it still yields something whose
  // setters can be called and answer false.
  struct Case {
    const char* what;
    bool ok;
  } cases[] = {
      {"load an existing index", f.txtFields.Load(2)},
      {"load index 0", f.txtFields.Load(0)},
      {"load a negative index", f.txtFields.Load(-1)},
      {"unload element 0", f.txtFields.Unload(0)},
      {"unload a missing element", f.txtFields.Unload(7)},
      {"set a property of a missing element", f.txtFields[7].Left(10)},
      {"set the text of a missing element", f.txtFields[7].Text("x")},
  };
  // A refusal has to be a plain false. If one of these calls also reached the error sink, the test
  // would fail through the sink.
  for (const auto& c : cases) EXPECT_FALSE(c.ok) << c.what;

  // Element 2 raises Change because its text changes; element 0 gets the event straight from fire,
  // without a new text. Both end in the array's one handler and differ only by index.
  e.Text("zwei");
  fire(f.txtFields[0], forms::Change{});
  EXPECT_EQ(journal, (std::vector<std::string>{"txtFields_Change(2)", "txtFields_Change(0)"}));
  EXPECT_TRUE(f.txtFields.Unload(2));
  EXPECT_FALSE(f.txtFields.exists(2));
  EXPECT_TRUE(f.txtFields.Load(2));  // the index is free again
}

// A handler that unloads its own element still runs to its end with the element intact.
TEST_F(FormsTest, AnElementUnloadedInItsOwnEventGoesWhenTheEventIsOver) {
  ASSERT_TRUE(f.txtFields.Load(4));
  f.txtFields[4].Text("vier");
  std::string read_after;
  f.txtFields.on.KeyPress = [&](int i, int& key) {
    // The reference is taken before Unload, since afterwards the index no longer leads to this
    // element.
    forms::TextBox& self = f.txtFields[i];
    EXPECT_TRUE(f.txtFields.Unload(i));
    EXPECT_FALSE(f.txtFields.exists(i));
    read_after = self.Text();  // the object is still there until the event is over
    // Zero swallows the key, so the 'a' is not typed into a box that is on its way out.
    key = 0;
  };
  // The handle is kept because the element can't be asked for it once it is gone.
  HWND h = f.txtFields[4].window();
  // SendMessage returns only after the handler has finished, so the postponed removal must be
  // complete by the next line.
  SendMessageA(h, WM_CHAR, 'a', 0);
  EXPECT_EQ(read_after, "vier");
  EXPECT_FALSE(IsWindow(h));
  // The handler refers to locals of this test and must not outlive them.
  f.txtFields.on.KeyPress = nullptr;
}

// Change and Click come when a value really changes, by code or by the user, and never for a
// refused value.
TEST_F(FormsTest, ChangeAndClickOnlyOnRealChanges) {
  f.Load();
  // The cases build on each other and must keep their order. The caret at 3 stands behind "neu",
  // so typing x gives "neux"; the scroll bar goes from 5 to 6 by one line down; the check box set
  // to 1 is clicked back to 0. Turning the combo into a pure list makes "frei" a refused text,
  // while "eins" selects index 0 and so raises Click instead of Change.
  struct Case {
    const char* what;
    std::function<bool()> act;
    // What act returns: false for a value the control refuses, true for an accepted one even if it
    // was already set.
    bool ok;
    std::vector<std::string> events;
  } cases[] = {
      {"text by code", [&] { return f.Text1.Text("neu"); }, true, {"Text1_Change:neu"}},
      {"same text by code", [&] { return f.Text1.Text("neu"); }, true, {}},
      {"text typed", [&] { f.Text1.SelStart(3); SendMessageA(f.Text1.window(), WM_CHAR, 'x', 0); return true; }, true,
       {"Text1_Change:neux"}},
      {"scroll value by code", [&] { return f.VScroll1.Value(5); }, true, {"VScroll1_Change:5"}},
      {"same scroll value", [&] { return f.VScroll1.Value(5); }, true, {}},
      {"scroll value above Max", [&] { return f.VScroll1.Value(11); }, false, {}},
      {"scroll value below Min", [&] { return f.VScroll1.Value(-1); }, false, {}},
      {"scroll line down by the user",
       [&] { SendMessageA(f.hWnd(), WM_VSCROLL, SB_LINEDOWN, (LPARAM)f.VScroll1.window()); return true; }, true,
       {"VScroll1_Change:6"}},
      {"thumb dragged", [&] { SendMessageA(f.hWnd(), WM_VSCROLL, MAKEWPARAM(SB_THUMBTRACK, 9), (LPARAM)f.VScroll1.window()); return true; }, true,
       {"VScroll1_Scroll"}},
      {"line down at Max", [&] { f.VScroll1.Value(10); journal.clear(); SendMessageA(f.hWnd(), WM_VSCROLL, SB_LINEDOWN, (LPARAM)f.VScroll1.window()); return true; }, true,
       {}},
      {"check box by code", [&] { return f.chkAktiv.Value(1); }, true, {"chkAktiv_Click"}},
      {"check box to the same value", [&] { return f.chkAktiv.Value(1); }, true, {}},
      {"check box out of range", [&] { return f.chkAktiv.Value(3); }, false, {}},
      {"check box clicked", [&] { SendMessageA(f.hWnd(), WM_COMMAND, MAKEWPARAM(0, BN_CLICKED), (LPARAM)f.chkAktiv.window()); return f.chkAktiv.Value() == 0; }, true,
       {"chkAktiv_Click"}},
      {"list index by code", [&] { return f.lstDaten.ListIndex(1); }, true, {"lstDaten_Click"}},
      {"list index out of range", [&] { return f.lstDaten.ListIndex(3); }, false, {}},
      {"combo pick by code", [&] { return f.cboListe.ListIndex(2) && f.cboListe.Text() == "drei"; }, true,
       {"cboListe_Click"}},
      {"combo text by code", [&] { return f.cboListe.Text("frei"); }, true, {"cboListe_Change"}},
      {"combo list: text not in the list", [&] { f.cboListe.Style(forms::ComboBox::DropdownList); return f.cboListe.Text("frei"); }, false, {}},
      {"combo list: text in the list", [&] { return f.cboListe.Text("eins") && f.cboListe.ListIndex() == 0; }, true,
       {"cboListe_Click"}},
      {"progress above Max", [&] { return f.Fortschritt.Value(101); }, false, {}},
      {"progress at Max", [&] { return f.Fortschritt.Value(100); }, true, {}},
      {"button clicked", [&] { SendMessageA(f.cmdOK.window(), BM_CLICK, 0, 0); return true; }, true, {"cmdOK_Click"}},
  };
  for (auto& c : cases) {
    // Cleared before each case, so events holds that case alone. The case at Max clears once more
    // inside act, because moving the bar to 10 first raises a Change of its own.
    journal.clear();
    EXPECT_EQ(c.act(), c.ok) << c.what;
    EXPECT_EQ(journal, c.events) << c.what;
  }
}

// A hidden text box takes new texts at once (Change included) and hands its window the text when
// the window is asked (its text, a selection) or shown.
TEST_F(FormsTest, AHiddenTextBoxGivesItsWindowTheTextWhenAskedOrShown) {
  // The handle is fetched once and used to the end, so hiding and showing must not replace the
  // window.
  const HWND h = f.Text1.hWnd();
  // Asks Windows directly instead of the control, to see what the window itself holds.
  auto asked = [&] {
    char t[64] = "";
    GetWindowTextA(h, t, sizeof t);
    return std::string(t);
  };
  ASSERT_TRUE(f.Text1.Visible(false));
  f.Text1.Text("vorher");
  EXPECT_EQ(asked(), "vorher");
  journal.clear();
  EXPECT_TRUE(f.Text1.Text("verborgen"));
  EXPECT_EQ(journal, std::vector<std::string>{"Text1_Change:verborgen"});
  EXPECT_EQ(f.Text1.Text(), "verborgen");
  EXPECT_EQ(asked(), "verborgen");
  f.Text1.Text("zweiter");
  // "zweiter" has 7 letters, so 7 is the position right behind the last one.
  EXPECT_TRUE(f.Text1.SelStart(7)) << "a selection within the new text";
  EXPECT_EQ(asked(), "zweiter");
  f.Text1.Text("dritter");
  EXPECT_TRUE(f.Text1.Visible(true));
  EXPECT_EQ(asked(), "dritter") << "shown";
  journal.clear();
  // Puts the caret behind the 7 letters of "dritter", so the typed x lands at the end.
  f.Text1.SelStart(7);
  SendMessageA(h, WM_CHAR, 'x', 0);
  EXPECT_EQ(f.Text1.Text(), "dritterx");
  EXPECT_EQ(journal, std::vector<std::string>{"Text1_Change:dritterx"});
}

// press, release, click / press, release, click, dblclick, release; moves without a new
// position give nothing; a release after the capture was taken gives no Click.
TEST_F(FormsTest, MouseMessagesArriveInTheOriginalOrder) {
  f.Load();
  HWND h = f.Picture1.window();
  const LPARAM at = MAKELPARAM(10, 10);
  // Windows sends WM_LBUTTONDBLCLK in place of the second button-down, which is why a double click
  // shows one MouseDown but two MouseUps. The right button gives no Click at all.
  struct Case {
    const char* what;
    std::vector<UINT> messages;
    std::vector<std::string> events;
  } cases[] = {
      {"click", {WM_LBUTTONDOWN, WM_LBUTTONUP}, {"MouseDown:1", "MouseUp:1", "Click"}},
      {"double click",
       {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_LBUTTONUP},
       {"MouseDown:1", "MouseUp:1", "Click", "DblClick", "MouseUp:1"}},
      {"right click", {WM_RBUTTONDOWN, WM_RBUTTONUP}, {"MouseDown:2", "MouseUp:2"}},
      {"capture taken before the release", {WM_LBUTTONDOWN, WM_CAPTURECHANGED, WM_LBUTTONUP}, {"MouseDown:1", "MouseUp:1"}},
  };
  for (auto& c : cases) {
    journal.clear();
    for (UINT m : c.messages)
      SendMessageA(h, m, m == WM_LBUTTONDOWN || m == WM_LBUTTONDBLCLK ? MK_LBUTTON : 0, m == WM_CAPTURECHANGED ? 0 : at);
    EXPECT_EQ(journal, c.events) << c.what;
  }
  // capture on press: moves and the release keep arriving outside the box
  SendMessageA(h, WM_LBUTTONDOWN, MK_LBUTTON, at);
  EXPECT_EQ(GetCapture(), h);
  SendMessageA(h, WM_LBUTTONUP, 0, at);
  EXPECT_NE(GetCapture(), h);

  int moves = 0;
  f.Picture1.on.MouseMove = [&](int, int, double, double) { ++moves; };
  // The first point is new, the second repeats it and the third moves one pixel to the right:
  // three messages, two events.
  for (LPARAM p : {MAKELPARAM(3, 3), MAKELPARAM(3, 3), MAKELPARAM(4, 3)}) SendMessageA(h, WM_MOUSEMOVE, 0, p);
  EXPECT_EQ(moves, 2);
  f.Picture1.on.MouseMove = nullptr;
}

// An option button reports MouseDown while it is still off, then Click; the others go off.
TEST_F(FormsTest, OptionButtonsOfAnArray) {
  ASSERT_TRUE(f.Option_Anbindung.Load(1));
  f.Option_Anbindung[1].Visible(true);
  // Button 0 starts switched on so that its going off can be seen. The journal is cleared
  // afterwards, so only the events of the mouse press are compared.
  f.Option_Anbindung[0].Value(true);
  journal.clear();
  HWND h = f.Option_Anbindung[1].window();
  SendMessageA(h, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 2));
  SendMessageA(h, WM_LBUTTONUP, 0, MAKELPARAM(2, 2));
  EXPECT_EQ(journal, (std::vector<std::string>{"Option_MouseDown(1) value=0", "Option_Click(1)"}));
  EXPECT_TRUE(f.Option_Anbindung[1].Value());
  EXPECT_FALSE(f.Option_Anbindung[0].Value());
}

TEST_F(FormsTest, KeyPreviewLetsTheFormSeeAndEatKeysFirst) {
  f.Load();
  std::vector<std::string> seen;
  // The form's handler gets the key by reference. Setting it to 0 stops it there, so 'q' never
  // reaches the text box, while 'b' passes through both.
  f.on.KeyPress = [&](int& k) {
    seen.push_back("form:" + std::string(1, static_cast<char>(k)));
    if (k == 'q') k = 0;
  };
  f.Text1.on.KeyPress = [&](int& k) { seen.push_back("text:" + std::string(1, static_cast<char>(k))); };
  // KeyPreview is still off here, so only the text box sees 'a'.
  fire(f.Text1, forms::KeyPress{'a'});
  f.KeyPreview(true);
  fire(f.Text1, forms::KeyPress{'b'});
  // fire hands back the event as the handlers left it, so the key set to 0 can be read from the
  // result.
  auto back = fire(f.Text1, forms::KeyPress{'q'});
  EXPECT_EQ(std::get<forms::KeyPress>(back).KeyAscii, 0);
  EXPECT_EQ(seen, (std::vector<std::string>{"text:a", "form:b", "text:b", "form:q"}));
  f.on.KeyPress = nullptr;
  f.Text1.on.KeyPress = nullptr;
}

// Positions are read and written in the container's current scale, which changes at run time.
TEST_F(FormsTest, ChildGeometryFollowsTheContainersScale) {
  f.Load();
  // Fixes the ratio at 15 twips to the pixel, so the expected pixel values do not depend on the
  // screen's settings.
  forms::TwipsPerPixel_festlegen(15);
  auto& box = f.Picture1;
  auto& lbl = f.lblInBox;
  // An inch is 1440 twips or 25.4 mm, so the left edge is 10 mm, about 566.9 twips. The width of
  // 600 twips is 40 pixels.
  ASSERT_TRUE(lbl.Move(1440 / 25.4 * 10, 300, 600, 300));  // twips
  // Taken in twips before any switch, as the base for the user scale and for the half-height check
  // below.
  const double cw = box.client_w(), ch = box.client_h();
  struct Case {
    const char* what;
    std::function<bool()> switch_to;
    double left, width;
  } cases[] = {
      {"millimetres", [&] { return box.ScaleMode(forms::vbMillimeters); }, 10, 600 / (1440 / 25.4)},
      {"pixels", [&] { return box.ScaleMode(forms::vbPixels); }, 1440 / 25.4 * 10 / 15, 40},
      {"user width 1000", [&] { return box.ScaleMode(forms::vbTwips) && box.ScaleWidth(1000); },
       1440 / 25.4 * 10 / cw * 1000, 600 / cw * 1000},
      {"twips again", [&] { return box.ScaleMode(forms::vbTwips); }, 1440 / 25.4 * 10, 600},
  };
  // The label is never moved in this loop. Only the unit it is read in changes, so each expected
  // value is the same place converted.
  for (auto& c : cases) {
    ASSERT_TRUE(c.switch_to()) << c.what;
    EXPECT_NEAR(lbl.Left(), c.left, 1e-6) << c.what;
    EXPECT_NEAR(lbl.Width(), c.width, 1e-6) << c.what;
  }
  // ScaleHeight = 512: vertical units stretch over the client, the width keeps its mode.
  box.ScaleMode(forms::vbMillimeters);
  ASSERT_TRUE(box.ScaleHeight(512));
  EXPECT_EQ(box.ScaleMode(), forms::vbUser);
  // 256 of 512 units is half the client height. props() keeps twips whatever the scale, hence ch /
  // 2.
  ASSERT_TRUE(lbl.Top(256));
  EXPECT_NEAR(lbl.props().top, ch / 2, 1e-6);
  RECT rc{};
  GetWindowRect(lbl.window(), &rc);
  // GetWindowRect answers in screen coordinates, so the corner is converted to the box's client
  // area before it is compared in pixels.
  POINT pt{rc.left, rc.top};
  ScreenToClient(box.window(), &pt);
  EXPECT_EQ(pt.y, static_cast<int>(std::lround(ch / 2 / 15)));
  // mouse positions of a picture box come in its own scale
  double y = -1;
  box.on.MouseDown = [&](int, int, double, double Y) { y = Y; };
  // Presses at the full client height in pixels, which is 512 in the box's own units.
  SendMessageA(box.window(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(0, static_cast<int>(ch / 15)));
  SendMessageA(box.window(), WM_LBUTTONUP, 0, MAKELPARAM(0, 0));
  EXPECT_NEAR(y, 512, 1e-6);
  // Puts the form's usual journal handler back; the one above refers to the local y.
  box.on.MouseDown = [](int b, int, double, double) { journal.push_back("MouseDown:" + std::to_string(b)); };
  forms::TwipsPerPixel_festlegen(0);
}

class Dialog : public forms::Form {
 public:
  forms::TextBox txt_feld{this};
  forms::CommandButton cmdOK{this};
  std::string antwort;
  Dialog() {
    BorderStyle(3);
    StartUpPosition(2);
    ShowInTaskbar(false);
    // The text is read before Unload, which puts the design text back into the box. antwort is a
    // plain member and survives, so the caller can read it after the dialog is gone.
    cmdOK.on.Click = [this] {
      if (forms::MsgBox("Übernehmen?", forms::vbYesNo | forms::vbQuestion) == forms::vbYes) antwort = txt_feld.Text();
      Unload();
    };
  }
};

// A modal form runs its own loop: the owner's timer keeps ticking, the hook drives the dialog,
// the message box is answered by the script, and Show returns after the dialog is gone.
TEST_F(FormsTest, ModalShowWithScriptedPrompts) {
  forms::ScriptedResponder script;
  std::vector<std::string> unexpected;
  script.on_unexpected = [&](const std::string& e) { unexpected.push_back(e); };
  script.expect_msgbox("Übernehmen", forms::vbYes);
  forms::set_responder(&script);

  auto& dlg = forms::Instance<Dialog>();
  f.Timer1.Interval(10);
  // Comparing with exactly 3 presses the button once. That click gets vbYes from the script,
  // stores the text and unloads the dialog, which ends the modal Show below.
  f.Timer1.on.Timer = [&] {
    if (++f.ticks == 3 && dlg.Loaded()) fire(dlg.cmdOK, forms::Click{});
  };
  // Runs while the dialog is up and its owner is locked, the only moment to check that state and
  // to fill in the text.
  forms::on_modal<Dialog>([&](Dialog& d) {
    EXPECT_TRUE(IsWindowVisible(d.hWnd()));
    EXPECT_FALSE(IsWindowEnabled(f.hWnd()));
    EXPECT_NE(GetWindow(d.hWnd(), GW_OWNER), nullptr);  // owned, so off the taskbar
    d.txt_feld.Text("ABC");
  });
  f.Show();
  // Ticks counted since the form was shown would otherwise use up the 3 before the dialog is
  // loaded; nothing would press the button and Show would not return.
  f.ticks = 0;
  EXPECT_TRUE(dlg.Show(forms::vbModal));
  EXPECT_FALSE(dlg.Loaded());
  // No tick follows the one that closed the dialog, so the count stays where the click happened.
  EXPECT_EQ(f.ticks, 3);
  EXPECT_EQ(dlg.antwort, "ABC");
  EXPECT_TRUE(IsWindowEnabled(f.hWnd()));
  EXPECT_TRUE(script.done());
  EXPECT_TRUE(unexpected.empty());
  // Stops the timer before its handler goes; the handler refers to locals of this test.
  f.Timer1.Enabled(false);
  f.Timer1.on.Timer = nullptr;

  // a prompt nobody expected is reported and cancelled, not shown
  EXPECT_EQ(forms::InputBox("Text?"), std::nullopt);
  ASSERT_EQ(unexpected.size(), 1u);
  EXPECT_NE(unexpected[0].find("Text?"), std::string::npos);
  script.expect_input("Text?", "ABC").expect(forms::Prompt::ColorDialog, "", {forms::vbOK, "", 0x0000FF, false});
  EXPECT_EQ(forms::InputBox("Text?"), "ABC");
  EXPECT_EQ(forms::ColorDialog(0xFFFFFF), 0x0000FFu);
  // The starting colour passed to the dialog is recorded with the prompt, apart from the colour
  // the script answers with.
  EXPECT_EQ(script.seen().back().color, 0xFFFFFFu);
  // The hook and the responder are global and point at locals here, so both are taken out before
  // the test ends.
  forms::on_modal<Dialog>(nullptr);
  forms::set_responder(nullptr);
}

// The chosen item's Click has run when PopupMenu returns; keys reach the menu's own loop.
TEST_F(FormsTest, MenusClickThroughTheDispatcher) {
  f.Show();
  // The menu id sits in the low word, and the zero lParam marks the command as coming from a menu
  // and not from a control.
  SendMessageA(f.hWnd(), WM_COMMAND, MAKEWPARAM(f.mnuNeu.id(), 0), 0);
  EXPECT_EQ(journal, std::vector<std::string>{"mnuNeu_Click"});
  journal.clear();
  EXPECT_NE(GetMenu(f.hWnd()), nullptr);
  // Posted, not sent: the keys wait in the queue until the popup's loop fetches them. The first
  // down selects Kopieren, the second Einfügen, and Return chooses it.
  for (WPARAM key : {VK_DOWN, VK_DOWN, VK_RETURN}) PostMessageA(f.hWnd(), WM_KEYDOWN, key, 0);
  EXPECT_TRUE(f.PopupMenu(f.mnuKontext));
  EXPECT_EQ(journal, std::vector<std::string>{"mnuEinfuegen_Click"});
}

TEST_F(FormsTest, LauncherAndAppDefaults) {
  std::vector<std::string> started;
  // Takes the place of starting a process: it notes the command line and style, and the 42 it
  // returns is what Shell gives back.
  forms::set_launcher([&](const std::string& line, int style) -> std::optional<unsigned long> {
    started.push_back(line + "|" + std::to_string(style));
    return 42;
  });
  EXPECT_EQ(forms::Shell("explorer.exe C:\\daten", 1), 42ul);
  EXPECT_EQ(started, std::vector<std::string>{"explorer.exe C:\\daten|1"});
  forms::set_launcher(nullptr);
  // Depends on the name of the test program; the title, which no test sets, reads the same.
  EXPECT_EQ(forms::App().EXEName(), "forms_test");
  EXPECT_EQ(forms::App().title(), "forms_test");
}

// ---- the hook a model beside the controls follows ----

// A control that writes each change it reports as "name:what it now reads".
std::vector<std::string> meldungen;

// Wraps any control type and overrides its value_changed hook. The name is kept as a bare pointer,
// so it has to outlive the control, as string literals do.
template <class T>
class Gemeldet : public T {
 public:
  Gemeldet(forms::Form* form, forms::Container* container, const char* name = "Feld")
      : T(form, container), name_(name) {}

 protected:
  void value_changed() override {
    std::string name = name_;
    // A control outside an array has a negative index and reports just its name, such as "Text1";
    // an element reports "Feld(2)".
    if (this->Index() >= 0) name += "(" + std::to_string(this->Index()) + ")";
    // While an element is being taken away alive() is already false, which turns its last report
    // into "Feld(2):entladen".
    meldungen.push_back(name + (this->alive() ? "" : ":entladen"));
  }

 private:
  const char* name_;
};

class frmMeldungen : public forms::Form {
 public:
  Gemeldet<forms::TextBox> Text1{this, nullptr, "Text1"};
  Gemeldet<forms::PictureBox> Bild{this, nullptr, "Bild"};
  Gemeldet<forms::ComboBox> Liste{this, nullptr, "Liste"};
  Gemeldet<forms::VScrollBar> Leiste{this, nullptr, "Leiste"};
  Gemeldet<forms::CheckBox> Haken{this, nullptr, "Haken"};
  forms::ControlArray<Gemeldet<forms::TextBox>> Feld{this, nullptr};
  std::vector<std::string> beim_Change;  // what the hook had heard when Change ran

  frmMeldungen() {
    Move(0, 0, 6000, 5000);
    Text1.Move(100, 100, 2000, 300);
    Bild.Move(100, 600, 2000, 2000);
    Leiste.Max(10);
    // Copies the reports as they stand when Change runs, so the order of hook and handler can be
    // checked afterwards.
    Text1.on.Change = [this] { beim_Change = meldungen; };
  }
};

TEST_F(FormsTest, EveryChangeAProgramCanReadReachesTheValueChangedHook) {
  // Hides the fixture's f. TearDown unloads only frmTest, so this form is unloaded by the test
  // itself.
  auto& f = forms::Instance<frmMeldungen>();
  ASSERT_TRUE(f.Load());
  // Stays loaded to the end, so that unloading the form has an element to take away.
  ASSERT_TRUE(f.Feld.Load(1));
  struct Fall {
    const char* was;
    std::function<bool()> aendern;
    std::vector<std::string> erwartet;  // the reports, in order
  };
  const HBITMAP bitmap = CreateBitmap(20, 10, 1, 32, nullptr);
  const forms::Picture bild = forms::Picture::FromBitmap(bitmap);
  // Each accepted assignment counts as one report, so font name and size style calls made in pairs
  // give two. The cases share one form and run in order.
  const Fall faelle[] = {
      {"text by code", [&] { return f.Text1.Text("neu"); }, {"Text1"}},
      {"the same text again: no change", [&] { return f.Text1.Text("neu"); }, {}},
      {"text typed into the window",
       [&] { return SetWindowTextA(f.Text1.hWnd(), "getippt") && f.Text1.Text() == "getippt"; }, {"Text1"}},
      {"place and size", [&] { return f.Text1.Move(200, 300, 1500, 400); }, {"Text1"}},
      {"one side", [&] { return f.Text1.Width(900); }, {"Text1"}},
      {"a size below zero is refused", [&] { return !f.Text1.Width(-1); }, {}},
      {"a place the system gives the window",
       [&] {
         // Moves the window past the control's own Move. SWP_NOSIZE makes the two zeros for the
         // size meaningless, and 40 and 50 pixels have to read back as 600 and 750 twips.
         SetWindowPos(f.Text1.hWnd(), nullptr, 40, 50, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
         return f.Text1.Left() == 40 * 15 && f.Text1.Top() == 50 * 15;
       },
       {"Text1"}},
      {"visibility", [&] { return f.Text1.Visible(false); }, {"Text1"}},
      {"font", [&] { return f.Text1.FontBold(true) && f.Text1.FontSize(12); }, {"Text1", "Text1"}},
      {"colours and tooltip",
       [&] { return f.Text1.ForeColor(0xFF) && f.Text1.BackColor(0xFFC0C0) && f.Text1.ToolTipText("T"); },
       {"Text1", "Text1", "Text1"}},
      {"selection", [&] { return f.Text1.SelStart(1) && f.Text1.SelLength(2); }, {"Text1", "Text1"}},
      {"frame and stacking place", [&] { return f.Text1.BorderStyle(0) && f.Text1.ZOrder(1); }, {"Text1", "Text1"}},
      {"tag", [&] { f.Text1.Tag("x"); return f.Text1.Tag() == "x"; }, {"Text1"}},
      {"a picture that sizes its box",
       [&] {
         // Switched on before the picture is set, so that the picture sizes the box: 20 pixels
         // plus 4 make 24, or 360 twips. The new size is reported in addition to the two
         // assignments.
         f.Bild.AutoSize(true);
         return f.Bild.Picture(bild) && f.Bild.props().width == 20 * 15 + 4 * 15;
       },
       {"Bild", "Bild", "Bild"}},
      {"scale mode changes no value", [&] { return f.Bild.ScaleMode(forms::vbPixels); }, {}},
      {"list items and the chosen one",
       [&] { return f.Liste.AddItem("a") && f.Liste.AddItem("b") && f.Liste.ListIndex(1) && f.Liste.Text("c"); },
       {"Liste", "Liste", "Liste", "Liste"}},
      {"scroll value; one out of range is refused",
       [&] { return f.Leiste.Value(4) && !f.Leiste.Value(11); }, {"Leiste"}},
      {"check box", [&] { return f.Haken.Value(forms::vbChecked); }, {"Haken"}},
      {"an element loaded and unloaded", [&] { return f.Feld.Load(2) && f.Feld.Unload(2); },
       {"Feld(2)", "Feld(2):entladen"}},
  };
  for (const Fall& fall : faelle) {
    meldungen.clear();
    EXPECT_TRUE(fall.aendern()) << fall.was;
    EXPECT_EQ(meldungen, fall.erwartet) << fall.was;
  }
  // The hook has heard of a change before the program's Change handler runs.
  meldungen.clear();
  f.Text1.Text("vorher gemeldet");
  // If Change ran before the hook, the copy would be empty, since the reports were cleared just
  // before.
  EXPECT_EQ(f.beim_Change, std::vector<std::string>{"Text1"});
  // Unloading the form takes the elements away and puts back the design values, each reported.
  meldungen.clear();
  f.Unload();
  // Searched for instead of compared as a whole, because other controls may report their restored
  // values too.
  EXPECT_NE(std::find(meldungen.begin(), meldungen.end(), "Feld(1):entladen"), meldungen.end());
  EXPECT_NE(std::find(meldungen.begin(), meldungen.end(), "Text1"), meldungen.end());
  // The constructor gives Text1 no text, so its design value is empty. props() reads it without
  // loading the form again.
  EXPECT_EQ(f.Text1.props().text, "");
}

}  // namespace
