// The library's own controls driven through real window messages and read back from the screen:
// the tip window's size, place and text layout, the web link's colours, cursor, clicks and width,
// the bitmap button's layout in its three states, the check list's states and colours, and the
// rebar's guarded erase.
#include <windows.h>
#include <shellapi.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

#include "common/wndplace.h"
#include "qfx_ids.h"
#include "tests/window_shot.h"
#include "testdata/control_host.h"
#include "window/bitmap_button.h"
#include "window/check_list_box_ex.h"
#include "window/info_ctrl.h"
#include "window/rebar_ex.h"
#include "window/static_link.h"

namespace {

using own_controls::CaptureClient;
using own_controls::ClientImage;
using own_controls::Host;

// The library is started once for the suite, before its first test, so the tests share that one
// start and none of them may depend on running first.
class OwnControls : public testing::Test {
 protected:
  static void SetUpTestSuite() { own_controls::StartLibrary(); }
};

// ---- the tip window ----

// The status font's metrics and text widths, measured here the way the tip must measure them.
struct StatusFont {
  // The members stay valid for the object's life: the measuring functions need the font still
  // selected into the memory device context, so nothing is released before the destructor.
  StatusFont() {
    NONCLIENTMETRICSA metrics = {};
    // The size ends before iPaddedBorderWidth, which gives the record its older, shorter form.
    // Systems that do not know that last field refuse the full size.
    metrics.cbSize = offsetof(NONCLIENTMETRICSA, iPaddedBorderWidth);
    SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, metrics.cbSize, &metrics, 0);
    font = CreateFontIndirectA(&metrics.lfStatusFont);
    dc = CreateCompatibleDC(nullptr);
    old = SelectObject(dc, font);
    GetTextMetricsA(dc, &tm);
  }
  // The old font goes back into the device context first, because a font that is still selected
  // must not be deleted.
  ~StatusFont() {
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(font);
  }
  int LineHeight() const { return tm.tmHeight + tm.tmExternalLeading; }
  int Width(const std::string& text) const {
    SIZE size = {};
    GetTextExtentPoint32A(dc, text.c_str(), static_cast<int>(text.size()), &size);
    return size.cx;
  }
  // The tip's width for the widest line.
  int TipWidth(const std::string& widest) const {
    // The product is formed before the division and the fraction is dropped. A text of 100 pixels
    // with a border of 1 gives 102 * 105 / 100 = 107.
    return (Width(widest) + 2 * GetSystemMetrics(SM_CXBORDER)) * 105 / 100;
  }
  HFONT font;
  HDC dc;
  HGDIOBJ old;
  TEXTMETRICA tm = {};
};

RECT WindowRectOf(HWND window) {
  RECT r = {};
  GetWindowRect(window, &r);
  return r;
}

TEST_F(OwnControls, TipIsAsHighAsItsLinesAndStaysInTheWorkArea) {
  StatusFont font;
  const int line = font.LineHeight();
  // The margin is added once, whatever the number of lines. With a line height of 16 and a border
  // of 1 it is 3 + 2 = 5, so one line needs 21 pixels and three lines need 53.
  const int margin = line / 5 + 2 * GetSystemMetrics(SM_CYBORDER);

  CInfoCtrl tip;
  tip.SetText("before the window");  // nothing to show yet
  ASSERT_TRUE(tip.Create(200, 120, CInfoCtrl::kLeftAtAnchor));
  HWND window = tip.m_hWnd;
  // The second call names another anchor and alignment. Both must be ignored, which the checks of
  // 200 and 120 further down confirm.
  EXPECT_TRUE(tip.Create(10, 10, CInfoCtrl::kCentredOnAnchor)) << "an existing tip answers 1";
  EXPECT_EQ(window, tip.m_hWnd);
  EXPECT_EQ(line, tip.GetLineHeight());
  EXPECT_FALSE(IsWindowVisible(window));
  EXPECT_EQ(static_cast<LONG>(WS_EX_TOOLWINDOW), GetWindowLongA(window, GWL_EXSTYLE) & WS_EX_TOOLWINDOW);

  tip.SetText("One line");
  RECT r = WindowRectOf(window);
  EXPECT_TRUE(IsWindowVisible(window));
  EXPECT_EQ(line + margin, r.bottom - r.top);
  EXPECT_EQ(font.TipWidth("One line"), r.right - r.left);
  EXPECT_EQ(200, r.left);
  EXPECT_EQ(120, r.top);

  // The text mixes a carriage return and line feed pair with a bare line feed. Each must count as
  // one line break, or the height would not be three lines.
  tip.SetText("First\r\nthe widest of the three lines\nlast");
  r = WindowRectOf(window);
  EXPECT_EQ(3 * line + margin, r.bottom - r.top) << "three lines are three line heights and the margin high";
  EXPECT_EQ(font.TipWidth("the widest of the three lines"), r.right - r.left);
  EXPECT_EQ(120, r.top) << "the top stays";

  // The anchor's place by alignment.
  const std::string text = "Aligned tip text";
  const int width = font.TipWidth(text);
  // The same anchor at 400 yields three left edges. For a tip 100 pixels wide they are 400, 350
  // and 300.
  struct Case {
    int alignment;
    int left;
  } cases[] = {{CInfoCtrl::kLeftAtAnchor, 400}, {CInfoCtrl::kCentredOnAnchor, 400 - width / 2},
               {CInfoCtrl::kRightAtAnchor, 400 - width}};
  for (const Case& c : cases) {
    CInfoCtrl aligned;
    ASSERT_TRUE(aligned.Create(400, 200, c.alignment));
    aligned.SetText(text.c_str());
    r = WindowRectOf(aligned.m_hWnd);
    EXPECT_EQ(width, r.right - r.left);
    EXPECT_EQ(c.left, r.left) << "alignment " << c.alignment;
  }

  // Near the work area's right edge the tip ends at that edge; wider than the work area it starts
  // at its left edge.
  RECT work;
  GetWorkArea(&work);
  CInfoCtrl edge;
  // The anchor lies 10 pixels inside the right edge and the text is wider than that, so the tip
  // has to move left while keeping its full width.
  ASSERT_TRUE(edge.Create(work.right - 10, 300, CInfoCtrl::kLeftAtAnchor));
  edge.SetText("Near the right edge");
  r = WindowRectOf(edge.m_hWnd);
  EXPECT_EQ(work.right, r.right);
  EXPECT_EQ(font.TipWidth("Near the right edge"), r.right - r.left);
  // Starting from one letter, the text grows by eight at a time until the tip would be strictly
  // wider than the work area, whatever the screen's size.
  std::string wide = "W";
  while (font.TipWidth(wide) <= work.right - work.left) wide += "WWWWWWWW";
  edge.SetText(wide.c_str());
  r = WindowRectOf(edge.m_hWnd);
  EXPECT_EQ(work.left, r.left);
}

TEST_F(OwnControls, OneLineTipIsCentredSeveralLinesStartTopLeft) {
  CInfoCtrl tip;
  ASSERT_TRUE(tip.Create(60, 380, CInfoCtrl::kLeftAtAnchor));
  const int cx_border = GetSystemMetrics(SM_CXBORDER), cy_border = GetSystemMetrics(SM_CYBORDER);
  // The texts are set, then the window is made larger than they need, so their place shows.
  auto show_large = [&](const char* text) {
    tip.SetText(text);
    // The size is forced after SetText, which would otherwise fit the window tightly round the
    // text and leave no spare room to tell centred from top left.
    SetWindowPos(tip.m_hWnd, nullptr, 0, 0, 240, 90, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    return CaptureClient(tip.m_hWnd);
  };

  ClientImage one = show_large("Centred");
  ASSERT_GT(one.width, 0);
  // Two opposite corners must show the plain background first, because the box round the text is
  // measured against that colour.
  EXPECT_EQ(CInfoCtrl::kBackground, one.at(1, 1));
  EXPECT_EQ(CInfoCtrl::kBackground, one.at(one.width - 2, one.height - 2));
  RECT ink = one.InkBox(CInfoCtrl::kBackground, one.Area());
  // Without any ink the box has no middle to compare, so the test stops here.
  ASSERT_LT(ink.left, ink.right) << "the text is drawn";
  // The tolerances allow for glyphs that do not fill their measured cell evenly: letters have side
  // bearings, and room for descenders stays empty in this word.
  EXPECT_NEAR(one.width / 2, (ink.left + ink.right) / 2, 3) << "one line is centred across";
  EXPECT_NEAR(one.height / 2, (ink.top + ink.bottom) / 2, 4) << "and from top to bottom";

  ClientImage lines = show_large("Top\nleft");
  ink = lines.InkBox(CInfoCtrl::kBackground, lines.Area());
  ASSERT_LT(ink.left, ink.right);
  EXPECT_GE(ink.left, 2 * cx_border);
  EXPECT_LE(ink.left, 2 * cx_border + 3) << "several lines start at the left";
  EXPECT_GE(ink.top, cy_border);
  EXPECT_LT(ink.top, cy_border + tip.GetLineHeight() / 2) << "and at the top";
  // Two lines that end no lower than 10 pixels below the middle cannot have been centred as a
  // block in the enlarged window.
  EXPECT_LT(ink.bottom, lines.height / 2 + 10);
}

// ---- the web link ----

// A file kind and the mail addresses (for the test's time) opened by a command that writes down
// what it was asked to open: what the shell runs shows whether and what a link opened.
class OpenRecorder {
 public:
  // The order matters: a record left from an earlier run is deleted, the present mail command is
  // saved, and then the test's own command replaces it.
  OpenRecorder() {
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    record_ = std::string(temp) + "qf_link_opened.txt";
    target_file_ = std::string(temp) + "qf link target.qflinktest";
    DeleteFileA(record_.c_str());
    char system[MAX_PATH];
    GetSystemDirectoryA(system, MAX_PATH);
    // The shell puts the opened name in place of %1 and cmd redirects the echo into the record.
    // The mere existence of that file therefore shows that something was opened.
    command_ = std::string("\"") + system + "\\cmd.exe\" /c echo %1> \"" + record_ + "\"";
    HKEY key;
    if (RegOpenKeyExA(HKEY_CLASSES_ROOT, "mailto\\shell\\open\\command", 0, KEY_READ, &key) == ERROR_SUCCESS) {
      char old[1024] = {};
      // One byte fewer than the buffer is offered, so the zero from the initialisation remains
      // behind the longest value that fits.
      DWORD size = sizeof old - 1;
      had_mailto_ = RegQueryValueExA(key, nullptr, nullptr, nullptr, reinterpret_cast<BYTE*>(old), &size) == ERROR_SUCCESS;
      old_mailto_ = old;
      RegCloseKey(key);
    }
    SetDefault("mailto\\shell\\open\\command", command_);
    SetDefault("QfLinkTest.File\\shell\\open\\command", command_);
    SetDefault(".qflinktest", "QfLinkTest.File");
    // An empty file is enough: the shell needs an existing name whose extension leads to the
    // command.
    FILE* f = std::fopen(target_file_.c_str(), "wb");
    if (f) std::fclose(f);
  }
  // An ASSERT that fails returns from the test body, which still runs this destructor, so the mail
  // command is put back then too. The command key is deleted when had_mailto_ is false.
  ~OpenRecorder() {
    if (had_mailto_) {
      SetDefault("mailto\\shell\\open\\command", old_mailto_);
    } else {
      RegDeleteKeyA(HKEY_CLASSES_ROOT, "mailto\\shell\\open\\command");
    }
    DeleteFileA(record_.c_str());
    DeleteFileA(target_file_.c_str());
  }
  // What the command wrote, waiting for it a while; empty when nothing was opened.
  std::string Opened(int wait_ms) const {
    // The first wait is for the record to appear, in steps of 50 ms: 500 allows ten steps. It ends
    // as soon as the file exists, so a long limit costs time only when nothing is opened.
    for (int waited = 0; waited < wait_ms && GetFileAttributesA(record_.c_str()) == INVALID_FILE_ATTRIBUTES;
         waited += 50) {
      Sleep(50);
    }
    // The second wait is for content, with up to 40 readings 50 ms apart, about two seconds. If no
    // record exists the loop ends at once and the result is empty. The line end that echo adds is
    // cut off afterwards, so the result can be compared with the address itself.
    std::string text;
    for (int attempt = 0; attempt < 40 && text.empty(); ++attempt) {  // the command may still be writing
      FILE* f = std::fopen(record_.c_str(), "rb");
      if (f) {
        char buffer[512] = {};
        const std::size_t got = std::fread(buffer, 1, sizeof buffer - 1, f);
        std::fclose(f);
        text.assign(buffer, got);
      }
      if (text.empty() && GetFileAttributesA(record_.c_str()) == INVALID_FILE_ATTRIBUTES) break;
      if (text.empty()) Sleep(50);
    }
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
    return text;
  }
  // Needed before each new attempt to open something: an old record would end the wait at once and
  // pass for the new result.
  void Forget() const { DeleteFileA(record_.c_str()); }
  const std::string& target_file() const { return target_file_; }

 private:
  // A null value name addresses the key's default value, where the shell looks for a command or a
  // file kind. The size includes the ending zero, as string data in the registry requires.
  static void SetDefault(const char* key_path, const std::string& value) {
    HKEY key;
    if (RegCreateKeyExA(HKEY_CLASSES_ROOT, key_path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) ==
        ERROR_SUCCESS) {
      RegSetValueExA(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                     static_cast<DWORD>(value.size() + 1));
      RegCloseKey(key);
    }
  }
  std::string record_, target_file_, command_, old_mailto_;
  bool had_mailto_ = false;
};

// Only the press is sent, without a release, so the link has to act on the button going down. The
// point (2, 2) is in client coordinates.
void Click(HWND window) { SendMessageA(window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 2)); }

// The longest row of pixels of a colour within the window: an underline is as long as the text.
int LongestRow(const ClientImage& image, COLORREF colour) {
  int longest = 0;
  for (int y = 0; y < image.height; ++y) {
    longest = std::max(longest, image.Count(colour, RECT{0, y, image.width, y + 1}));
  }
  return longest;
}

TEST_F(OwnControls, LinkOpensWebAndMailAddressesOnlyAndTurnsPurple) {
  // Declared before the host and the links, the recorder is destroyed after them, so its commands
  // stay registered for as long as a link could be clicked.
  OpenRecorder recorder;
  Host host;
  const std::string address = "mailto:links@example.invalid";
  HWND text = host.Child("STATIC", address.c_str(), SS_LEFT, RECT{10, 10, 250, 30}, 100);
  CStaticLink link;  // no target: the window's text is opened
  // From here on the link object handles the static's messages, so the capture that follows shows
  // the link's drawing and not the system's.
  ASSERT_TRUE(link.SubclassWindow(text));

  ClientImage before = CaptureClient(text);
  // The width is measured with the stock GUI font, and the old font is selected again before the
  // device context is released.
  const int text_width = [&] {
    HDC dc = GetDC(text);
    HGDIOBJ old = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    SIZE size = {};
    GetTextExtentPoint32A(dc, address.c_str(), static_cast<int>(address.size()), &size);
    SelectObject(dc, old);
    ReleaseDC(text, dc);
    return size.cx;
  }();
  EXPECT_GT(before.Count(CStaticLink::kUnvisited, before.Area()), 0) << "an unopened link is blue";
  EXPECT_EQ(0, before.Count(CStaticLink::kVisited, before.Area()));
  // A tenth of the width is allowed to be missing: a text 150 pixels wide needs a row with at
  // least 135 pixels. Letter strokes alone leave too many gaps to reach that.
  EXPECT_GE(LongestRow(before, CStaticLink::kUnvisited), text_width * 9 / 10) << "and underlined";

  POINT screen = {5, 5};
  ClientToScreen(text, &screen);
  // A static without SS_NOTIFY normally answers HTTRANSPARENT, and the mouse then goes to its
  // parent. The link must answer HTCLIENT to be clicked at all. The message carries screen
  // coordinates, hence the conversion.
  EXPECT_EQ(HTCLIENT, SendMessageA(text, WM_NCHITTEST, 0, MAKELPARAM(screen.x, screen.y)));
  // The answer 1 says the cursor is set. Otherwise the default handling could replace the hand
  // with the class cursor before it is read back.
  EXPECT_EQ(1, SendMessageA(text, WM_SETCURSOR, reinterpret_cast<WPARAM>(text), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE)));
  ICONINFO hand = {};
  ASSERT_TRUE(GetIconInfo(GetCursor(), &hand));
  EXPECT_FALSE(hand.fIcon);
  EXPECT_EQ(5u, hand.xHotspot) << "the resource library's hand points with its finger tip";
  EXPECT_EQ(0u, hand.yHotspot);
  // GetIconInfo makes copies of the bitmaps that belong to the caller. The colour bitmap may be
  // missing in a black and white cursor.
  if (hand.hbmMask) DeleteObject(hand.hbmMask);
  if (hand.hbmColor) DeleteObject(hand.hbmColor);

  // A disabled link does nothing; then a click opens the text through the shell.
  link.m_disabled = 1;
  Click(text);
  EXPECT_EQ("", recorder.Opened(500));
  // A refused click must not adopt the text either: the target is still empty, and is filled by
  // the click that really opens it.
  EXPECT_TRUE(link.m_link.IsEmpty());
  link.m_disabled = 0;
  Click(text);
  EXPECT_EQ(address, recorder.Opened(20000));
  EXPECT_STREQ(address.c_str(), link.m_link) << "the text became the target";
  EXPECT_EQ(CStaticLink::kVisited, link.m_color);
  ClientImage after = CaptureClient(text);
  EXPECT_GT(after.Count(CStaticLink::kVisited, after.Area()), 0) << "an opened link is purple";
  EXPECT_EQ(0, after.Count(CStaticLink::kUnvisited, after.Area()));

  // Targets that are no web or mail address are never handed to the shell, although it would open
  // them; the link stays blue. An empty text without a target does nothing either.
  const std::string refused[] = {recorder.target_file(), "file:///" + recorder.target_file(), "http://",
                                 "mailtox:links@example.invalid"};
  // Besides the file in two spellings, the list holds an http address with nothing after its
  // prefix and a scheme that merely begins like mailto. Each target gets a new window and link, so
  // no state carries over.
  for (const std::string& target : refused) {
    recorder.Forget();
    HWND other = host.Child("STATIC", "Web site", SS_LEFT, RECT{10, 40, 250, 60}, 101);
    CStaticLink refusing(target.c_str());
    ASSERT_TRUE(refusing.SubclassWindow(other));
    Click(other);
    // Proving that nothing opened costs the full wait. The plain file gets 3 seconds, since its
    // registered command would need time to start before it left a record.
    EXPECT_EQ("", recorder.Opened(target == recorder.target_file() ? 3000 : 300)) << target;
    EXPECT_EQ(CStaticLink::kUnvisited, refusing.m_color) << target;
    DestroyWindow(other);
  }
  // A target of its own is opened in place of the text.
  recorder.Forget();
  HWND named = host.Child("STATIC", "Write to us", SS_LEFT, RECT{10, 40, 250, 60}, 103);
  CStaticLink support("mailto:support@example.invalid");
  ASSERT_TRUE(support.SubclassWindow(named));
  // The window's text is no address here, so a record with the support address can come only from
  // the link's own target.
  Click(named);
  EXPECT_EQ("mailto:support@example.invalid", recorder.Opened(20000));
  EXPECT_EQ(CStaticLink::kVisited, support.m_color);

  // The shell does open the file kind: the refusal above is the link's.
  recorder.Forget();
  // ShellExecute reports success with a value above 32; smaller values are error codes.
  EXPECT_GT(reinterpret_cast<INT_PTR>(
                ShellExecuteA(nullptr, "open", recorder.target_file().c_str(), nullptr, nullptr, SW_SHOWNORMAL)),
            32);
  EXPECT_NE("", recorder.Opened(20000));

  recorder.Forget();
  HWND empty = host.Child("STATIC", "", SS_LEFT, RECT{10, 70, 250, 90}, 102);
  CStaticLink nothing;
  ASSERT_TRUE(nothing.SubclassWindow(empty));
  Click(empty);
  EXPECT_TRUE(nothing.m_link.IsEmpty());
  EXPECT_EQ(CStaticLink::kUnvisited, nothing.m_color);
  EXPECT_EQ("", recorder.Opened(300));
}

// A link object made with new that counts its end.
int g_links_deleted = 0;
// The object must be made with new and is not deleted by the test: the TRUE passed to the base
// ties its end to that of its window. The destructor is virtual, so a deletion through the base
// class is counted too.
class CountedLink : public CStaticLink {
 public:
  CountedLink() : CStaticLink(nullptr, TRUE) {}
  ~CountedLink() override { ++g_links_deleted; }
};

TEST_F(OwnControls, LinkKeepsItsAlignedEdgeWhenSizedToItsTextAndDrawsOnlyTextStyles) {
  Host host;
  struct Case {
    DWORD style;
    const char* kept;
  } cases[] = {{SS_LEFT, "left"}, {SS_CENTER, "centre"}, {SS_RIGHT, "right"}};
  for (const Case& c : cases) {
    HWND text = host.Child("STATIC", "Quillforge on the web", c.style, RECT{20, 100, 320, 120}, 110);
    CStaticLink link("http://www.example.invalid/");
    ASSERT_TRUE(link.SubclassWindow(text));
    HDC dc = GetDC(text);
    HGDIOBJ old = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    SIZE size = {};
    GetTextExtentPoint32A(dc, "Quillforge on the web", 21, &size);
    SelectObject(dc, old);
    ReleaseDC(text, dc);
    // The control shrinks from 300 pixels, 20 to 320, to the text's width. For a text 120 pixels
    // wide the result is 20 to 140 when left aligned, 110 to 230 when centred and 200 to 320 when
    // right aligned. Top and height stay.
    link.SizeToText();
    RECT r;
    GetChildRect(host.m_hWnd, text, &r);
    EXPECT_EQ(size.cx, r.right - r.left) << c.kept;
    EXPECT_EQ(100, r.top);
    EXPECT_EQ(20, r.bottom - r.top);
    if (c.style == SS_LEFT) {
      EXPECT_EQ(20, r.left);
    } else if (c.style == SS_CENTER) {
      // An odd difference between the two widths cannot be halved evenly, so the centre may be one
      // pixel off.
      EXPECT_NEAR(170, (r.left + r.right) / 2, 1);
    } else {
      EXPECT_EQ(320, r.right);
    }
    DestroyWindow(text);
  }

  // A static of another kind keeps the system's colours.
  HWND plain = host.Child("STATIC", "No link look", SS_LEFTNOWORDWRAP, RECT{20, 130, 220, 150}, 111);
  // Attaching a link to such a static succeeds as well. What differs is the drawing, which must
  // use the window text colour and none of the link's blue.
  CStaticLink other;
  ASSERT_TRUE(other.SubclassWindow(plain));
  ClientImage image = CaptureClient(plain);
  EXPECT_EQ(0, image.Count(CStaticLink::kUnvisited, image.Area()));
  EXPECT_GT(image.Count(GetSysColor(COLOR_WINDOWTEXT), image.Area()), 0);

  // An object that goes with its window.
  g_links_deleted = 0;
  HWND owned = host.Child("STATIC", "Owned", SS_LEFT, RECT{20, 160, 220, 180}, 112);
  // No pointer is kept, since the object passes into the keeping of the window.
  ASSERT_TRUE((new CountedLink)->SubclassWindow(owned));
  // DestroyWindow returns after the window has received its last message, so the count can be read
  // directly afterwards.
  DestroyWindow(owned);
  EXPECT_EQ(1, g_links_deleted);
}

// ---- the bitmap button ----

// The resource library's image as the button loads it, pixel by pixel from the top.
ClientImage ButtonImage(UINT id) {
  ClientImage image;
  // LR_LOADMAP3DCOLORS exchanges certain greys for the current system colours. The comparison
  // pixel by pixel holds only if the button's image went through the same exchange.
  HBITMAP bitmap = static_cast<HBITMAP>(
      LoadImageA(CommonGlobals.ResourceModule, MAKEINTRESOURCEA(id), IMAGE_BITMAP, 0, 0, LR_LOADMAP3DCOLORS));
  BITMAP info = {};
  // On failure the image goes back as constructed, before any size or pixel has been set.
  if (!bitmap || !GetObjectA(bitmap, sizeof info, &info)) return image;
  image.width = info.bmWidth;
  image.height = info.bmHeight;
  // With the rows stored from the top, the first element is the top left pixel, the order in which
  // Mismatches compares.
  BITMAPINFO header = own_controls::TopDownBitmapInfo(image.width, image.height);
  std::vector<DWORD> bits(static_cast<std::size_t>(image.width * image.height));
  HDC dc = GetDC(nullptr);
  GetDIBits(dc, bitmap, 0, static_cast<UINT>(image.height), bits.data(), &header, DIB_RGB_COLORS);
  ReleaseDC(nullptr, dc);
  DeleteObject(bitmap);
  // The bitmap's pixels hold red in the higher byte, a COLORREF in the lowest, so the outer bytes
  // change places: 0x00FF8000 becomes 0x000080FF.
  for (DWORD p : bits) image.pixels.push_back(RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF));
  return image;
}

// How many pixels of the picture differ from the image placed at (x, y) in the capture.
int Mismatches(const ClientImage& shown, const ClientImage& image, int x, int y) {
  // Each comparison adds 0 or 1, so a result of 0 means that the whole image was found at that
  // place.
  int wrong = 0;
  for (int j = 0; j < image.height; ++j) {
    for (int i = 0; i < image.width; ++i) wrong += shown.at(x + i, y + j) != image.at(i, j);
  }
  return wrong;
}

TEST_F(OwnControls, BitmapButtonCentresItsImageShiftsItPressedAndGreysItDisabled) {
  const ClientImage image = ButtonImage(IDB_QF_PRINT);
  ASSERT_EQ(16, image.width);
  Host host;
  HWND button = host.Child("BUTTON", "", BS_OWNERDRAW, RECT{10, 50, 90, 90}, 300);
  CBitmapButtonEx printer;
  ASSERT_TRUE(printer.SubclassWindow(button));
  // An identifier without a bitmap must fail and leave the button without an image, not with a
  // broken handle.
  EXPECT_FALSE(printer.SetBitmap(4711));
  EXPECT_EQ(nullptr, printer.GetBitmap());
  ASSERT_TRUE(printer.SetBitmap(IDB_QF_PRINT));

  const int cx = GetSystemMetrics(SM_CXEDGE) + GetSystemMetrics(SM_CXBORDER);
  const int cy = GetSystemMetrics(SM_CYEDGE) + GetSystemMetrics(SM_CYBORDER);
  // The button is 80 by 40. With an edge of 2 and a border of 1 the inner area is 3 to 77 across
  // and 3 to 37 down, which puts an image of 16 by 16 at x = 3 + 58 / 2 = 32 and y = 3 + 18 / 2 =
  // 12.
  const RECT inner = {cx, cy, 80 - cx, 40 - cy};
  const int x = inner.left + (inner.right - inner.left - image.width) / 2;
  const int y = inner.top + (inner.bottom - inner.top - image.height) / 2;

  ClientImage shown = CaptureClient(button);
  EXPECT_EQ(0, Mismatches(shown, image, x, y)) << "without caption the image is centred";
  const COLORREF face = GetSysColor(COLOR_BTNFACE);
  // The second pixel on either side of the image must be plain face colour, so the image is
  // neither stretched nor repeated.
  EXPECT_EQ(face, shown.at(x - 2, y + 8));
  EXPECT_EQ(face, shown.at(x + image.width + 1, y + 8));

  // BM_SETSTATE shows the button pressed without any mouse input. It is taken back below, so the
  // disabled picture starts from the unpressed place.
  SendMessageA(button, BM_SETSTATE, TRUE, 0);
  shown = CaptureClient(button);
  EXPECT_EQ(0, Mismatches(shown, image, x + GetSystemMetrics(SM_CXBORDER), y + GetSystemMetrics(SM_CYBORDER)))
      << "pressed, the image moves by a border";
  SendMessageA(button, BM_SETSTATE, FALSE, 0);

  EnableWindow(button, FALSE);
  shown = CaptureClient(button);
  int not_face = 0, image_kept = 0, image_odd = 0;
  for (int j = inner.top; j < inner.bottom; ++j) {
    for (int i = inner.left; i < inner.right; ++i) {
      // The grid counts from the inner area's corner, not the image's. In each block of two by
      // two, one pixel takes the face colour and three stay; of a 16 by 16 image, 64 are covered
      // and 192 remain.
      const bool even = (i - inner.left) % 2 == 0 && (j - inner.top) % 2 == 0;
      if (even) not_face += shown.at(i, j) != face;
      const bool in_image = i >= x && i < x + image.width && j >= y && j < y + image.height;
      if (!even && in_image) {
        ++image_odd;
        image_kept += shown.at(i, j) == image.at(i - x, j - y);
      }
    }
  }
  EXPECT_EQ(0, not_face) << "every second pixel both ways is the face colour";
  EXPECT_EQ(image_odd, image_kept) << "the others still show the image";
  // The image needs black pixels of its own: if it were all face colour, the counts above would
  // hold without any image being drawn.
  EXPECT_GT(image.Count(RGB(0, 0, 0), image.Area()), 0);
}

// ---- the check list ----

TEST_F(OwnControls, CheckListKeepsItemStatesAndDrawsTheirColours) {
  Host host;
  HWND box = host.Child("LISTBOX", nullptr, WS_BORDER | LBS_OWNERDRAWFIXED | LBS_HASSTRINGS | LBS_NOTIFY,
                        RECT{10, 10, 210, 150}, 3253);
  CCheckListBoxEx list;
  ASSERT_TRUE(list.SubclassWindow(box));
  ASSERT_EQ(0, list.AddString("Alpha"));
  ASSERT_EQ(1, list.AddString("Beta"));
  ASSERT_EQ(2, list.AddString("Gamma"));
  list.SetCheck(0, 1);
  list.Enable(1, FALSE);

  // The states follow their items when items come and go.
  ASSERT_EQ(0, SendMessageA(box, LB_INSERTSTRING, 0, reinterpret_cast<LPARAM>("Zero")));
  EXPECT_EQ(1, list.GetCheck(1));
  EXPECT_FALSE(list.IsEnabled(2));
  EXPECT_TRUE(list.IsEnabled(0));
  SendMessageA(box, LB_DELETESTRING, 0, 0);
  EXPECT_EQ(1, list.GetCheck(0));
  EXPECT_EQ(0, list.GetCheck(1));
  EXPECT_FALSE(list.IsEnabled(1));

  // A click on an enabled item's box changes it and tells the parent; a disabled item's does not.
  auto click_box = [&](int index) {
    RECT item = {};
    SendMessageA(box, LB_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item));
    const RECT check = CCheckListBoxEx::CheckBoxRect(item);
    const LPARAM at = MAKELPARAM((check.left + check.right) / 2, (check.top + check.bottom) / 2);
    SendMessageA(box, WM_LBUTTONDOWN, MK_LBUTTON, at);
    SendMessageA(box, WM_LBUTTONUP, 0, at);
  };
  // Notifications from the earlier steps are dropped, so the count below covers just the two
  // clicks that follow.
  host.commands.clear();
  click_box(0);
  EXPECT_EQ(0, list.GetCheck(0));
  click_box(1);
  EXPECT_EQ(0, list.GetCheck(1));
  int changes = 0;
  // A command carries the notification code in its high word and the control's number in its low
  // word. Other notifications, such as a changed selection, are passed over.
  for (WPARAM w : host.commands) changes += HIWORD(w) == CCheckListBoxEx::kCheckChange && LOWORD(w) == 3253;
  EXPECT_EQ(1, changes);
  // The third click checks Alpha again, after the notifications have been counted.
  click_box(0);
  EXPECT_EQ(1, list.GetCheck(0));

  // Selecting Gamma takes the selection off the first two rows, whose text could otherwise appear
  // in the highlight colours and spoil the counts.
  SendMessageA(box, LB_SETCURSEL, 2, 0);
  ClientImage shown = CaptureClient(box);
  const int height = static_cast<int>(SendMessageA(box, LB_GETITEMHEIGHT, 0, 0));
  ASSERT_GT(height, 0);
  // Only the text part of a row is examined, because the check box has colours of its own.
  auto row = [&](int index) {
    RECT item = {};
    SendMessageA(box, LB_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item));
    return CCheckListBoxEx::TextRect(item);
  };
  const COLORREF text = GetSysColor(COLOR_WINDOWTEXT);
  EXPECT_GT(shown.Count(text, row(0)), 0) << "an enabled item in the window's text colour";
  EXPECT_EQ(0, shown.Count(CCheckListBoxEx::kDisabledText, row(0)));
  EXPECT_GT(shown.Count(CCheckListBoxEx::kDisabledText, row(1)), 0) << "a disabled item grey";
  EXPECT_EQ(0, shown.Count(text, row(1)));
  const RECT selected = row(2);
  // The point is 3 pixels from the right end, beyond the short word, where the highlight shows
  // without text.
  EXPECT_EQ(GetSysColor(COLOR_HIGHLIGHT), shown.at(selected.right - 3, (selected.top + selected.bottom) / 2));
  EXPECT_GT(shown.Count(GetSysColor(COLOR_HIGHLIGHTTEXT), selected), 0);
  // The text starts 4 % of an inch into its part of the row.
  HDC dc = GetDC(box);
  // MulDiv rounds to the nearest whole number: at 96 pixels to the inch, 3.84 becomes 4.
  const int indent = MulDiv(GetDeviceCaps(dc, LOGPIXELSX), 4, 100);
  ReleaseDC(box, dc);
  const RECT first = row(0);
  const RECT ink = shown.InkBox(GetSysColor(COLOR_WINDOW), first);
  EXPECT_GE(ink.left, first.left + indent);
  // Two more pixels are allowed for the empty space some glyphs have at their left.
  EXPECT_LE(ink.left, first.left + indent + 2);
}

// ---- the rebar ----

// A band's window whose background is its parent's, as a transparent tool bar's: erasing it asks
// the parent to erase first.
int g_band_erases = 0, g_band_depth = 0, g_band_deepest = 0;
// The rebar's reply to the latest nested request, kept for the test to read after the outer erase
// has finished.
LRESULT g_parent_answer = 0;
LRESULT CALLBACK BandWindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_ERASEBKGND) {
    ++g_band_erases;
    ++g_band_depth;
    if (g_band_depth > g_band_deepest) g_band_deepest = g_band_depth;
    // SendMessage to a window of the same thread runs its procedure before it returns, so the
    // depth shows real nesting. The limit of 4 ends the recursion if the rebar does not stop it,
    // and the test then fails on a number and not on a full stack.
    if (g_band_depth < 4) g_parent_answer = SendMessageA(GetParent(window), WM_ERASEBKGND, wparam, 0);
    --g_band_depth;
    return 1;
  }
  return DefWindowProcA(window, message, wparam, lparam);
}

TEST_F(OwnControls, RebarEraseDoesNotReenterFromItsBands) {
  WNDCLASSA wc = {};
  wc.lpfnWndProc = BandWindowProc;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.hbrBackground = CreateSolidBrush(RGB(0, 160, 200));
  wc.lpszClassName = "QfTestBand";
  RegisterClassA(&wc);
  Host host;
  HWND bar = host.Child(REBARCLASSNAMEA, nullptr, RBS_VARHEIGHT | CCS_NODIVIDER | CCS_TOP, RECT{0, 0, 400, 40}, 120);
  ASSERT_NE(nullptr, bar);
  CReBarEx rebar;
  ASSERT_TRUE(rebar.SubclassWindow(bar));
  HWND child = CreateWindowA("QfTestBand", nullptr, WS_CHILD | WS_VISIBLE, 0, 0, 200, 24, bar, nullptr,
                             GetModuleHandleA(nullptr), nullptr);
  REBARBANDINFOA band = {};
  // The shorter record size is accepted by older and newer versions of the common controls alike.
  band.cbSize = REBARBANDINFOA_V6_SIZE;
  band.fMask = RBBIM_CHILD | RBBIM_CHILDSIZE | RBBIM_SIZE | RBBIM_STYLE;
  band.fStyle = RBBS_CHILDEDGE;
  band.hwndChild = child;
  band.cxMinChild = 100;
  band.cyMinChild = 24;
  band.cx = 300;
  ASSERT_TRUE(SendMessageA(bar, RB_INSERTBANDA, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&band)));
  // Inserting the band causes painting of its own. It is worked off here, before the counters are
  // set to zero.
  test::pump(50);

  g_band_erases = g_band_depth = g_band_deepest = 0;
  g_parent_answer = 0;
  HDC dc = GetDC(bar);
  // The expected path is rebar, band, rebar: the band's handler runs at depth 1 and asks its
  // parent, which answers 1 at once without erasing the band again. Without that guard the depth
  // would climb to 4.
  EXPECT_EQ(1, SendMessageA(bar, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0));
  ReleaseDC(bar, dc);
  // More than one erase is allowed, as long as none begins inside another.
  EXPECT_GE(g_band_erases, 1) << "the band's window was redrawn with the rebar";
  EXPECT_EQ(1, g_band_deepest) << "the band's request to erase the rebar did not start another round";
  EXPECT_EQ(1, g_parent_answer) << "the nested request was answered at once";
  const ClientImage band_pixels = CaptureClient(child);
  EXPECT_EQ(RGB(0, 160, 200), band_pixels.at(5, 5));
}

// ---- a picture of the controls together ----

TEST_F(OwnControls, ScreenshotOfTheControls) {
  Host host(360, 200);
  HWND text = host.Child("STATIC", "http://www.example.invalid/quillforge", SS_LEFT, RECT{10, 10, 300, 30}, 100);
  CStaticLink link;
  ASSERT_TRUE(link.SubclassWindow(text));
  HWND button = host.Child("BUTTON", "&Print", BS_OWNERDRAW, RECT{10, 40, 110, 76}, 300);
  CBitmapButtonEx print;
  ASSERT_TRUE(print.SubclassWindow(button));
  ASSERT_TRUE(print.SetBitmap(IDB_QF_PRINT));
  HWND plain = host.Child("BUTTON", "", BS_OWNERDRAW | WS_DISABLED, RECT{120, 40, 170, 76}, 301);
  CBitmapButtonEx disabled;
  ASSERT_TRUE(disabled.SubclassWindow(plain));
  ASSERT_TRUE(disabled.SetBitmap(IDB_QF_PRINT));
  POINT tip_at = {10, 90};
  // The tip is placed in screen coordinates while the other controls lie in the host's, so the
  // point is converted to make the tip appear below the buttons.
  ClientToScreen(host.m_hWnd, &tip_at);
  CInfoCtrl tip;
  ASSERT_TRUE(tip.Create(tip_at.x, tip_at.y, CInfoCtrl::kLeftAtAnchor));
  tip.SetText("Page 3 of 12\r\nQuarterly report.doc");
  // The host comes to the front first and the tip is then put above it as a topmost window, so
  // neither is covered when the picture is taken.
  SetWindowPos(host.m_hWnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  SetWindowPos(tip.m_hWnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  // Everything is painted at once, children included, and the short pump afterwards handles what
  // is still queued before the shot.
  RedrawWindow(host.m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
  UpdateWindow(tip.m_hWnd);
  test::pump(100);
  EXPECT_TRUE(test::SaveWindowShot(host.m_hWnd, "own_controls.bmp"));
  FILE* f = std::fopen("own_controls.bmp", "rb");
  ASSERT_NE(nullptr, f);
  std::fclose(f);
}

}  // namespace
