/*
 * Lets the user set how links look and shows the result in a sample line that the page draws
 * itself. A change in a control runs Refresh, which reads the controls into the sheet's
 * LinksSettings, shows or hides the dependent controls, repaints the sample and schedules a
 * restart of the conversion. The settings are the shared state: DrawSample and GetLinkStyle first
 * take the current controls into them, and OnApply saves them. LayOutSample and the drawing code
 * must agree on font, texts and margin.
 */
#include "handler/tabs/links_tab.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "base/gdi.h"
#include "common/globals.h"
#include "common/process.h"
#include "handler/pdf_propsheet.h"
#include "handler/tabs/doc_tab_exchange.h"
#include "qfx_ids.h"
#include "window/color_dialog_ex.h"
#include "window/static_link.h"

CLASSLIB_IMPLEMENT_RUNTIME(CLinksTab, CQfsPropertyPage)

namespace {

// Pixels kept free on each side of the sample text for its border; layout and drawing both use it.
constexpr int kSampleMargin = 4;

// The position in these tables is the value kept in the settings, and DrawSample() tests it:
// border 0 draws none, 1 underlines, 2 makes a box; style 1 is dotted; size 0 to 2 means 1 to 3
// lines. Reordering the items would change the meaning of stored values.
const UINT kBorderItems[] = {IDS_LINK_BORDER_NONE, IDS_LINK_BORDER_UNDERLINE, IDS_LINK_BORDER_BOX};
const UINT kStyleItems[] = {IDS_LINK_SOLID, IDS_LINK_DOTTED};
const UINT kSizeItems[] = {IDS_LINK_WIDTH_1, IDS_LINK_WIDTH_2, IDS_LINK_WIDTH_3};

// The cursor is kept after the first successful load. Until then null is returned and the next
// call tries again.
HCURSOR LinkHandCursor() {
  static HCURSOR cursor = nullptr;
  if (!cursor && CommonGlobals.ResourceModule)
    cursor = LoadCursorA(CommonGlobals.ResourceModule, MAKEINTRESOURCEA(IDCUR_QF_HAND));
  return cursor;
}

// How far a text's ink reaches when drawn at x = 0 on a device like `dc` in its selected font: the
// right edge of the rightmost drawn pixel, or 0 for a text that draws nothing.
int InkWidth(HDC dc, const std::string& text, SIZE extent) {
  // The picture is wider than the measured text so that ink running past it is still caught: an
  // extent of 100 by 13 gives 216 by 17 pixels.
  const int width = extent.cx * 2 + 16, height = extent.cy + 4;
  gdi::DC memory(CreateCompatibleDC(dc));
  // Made from `dc` rather than the memory DC, whose initial bitmap is monochrome and would give a
  // monochrome picture.
  gdi::Bitmap picture(CreateCompatibleBitmap(dc, width, height));
  if (!memory || !picture) return 0;
  {
    // The block ends the selection before GetDIBits, which requires that the bitmap is not
    // selected into a DC.
    gdi::Selection selected(memory.get(), picture.get());
    gdi::Selection font(memory.get(), GetCurrentObject(dc, OBJ_FONT));
    const RECT all = {0, 0, width, height};
    FillRect(memory.get(), &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    SetBkMode(memory.get(), TRANSPARENT);
    SetTextColor(memory.get(), RGB(0, 0, 0));
    TextOutA(memory.get(), 0, 0, text.c_str(), static_cast<int>(text.size()));
  }
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  // A negative height stores the top row first, and rows of 32-bit pixels need no padding, so
  // pixel (x, y) is at y * width + x.
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  std::vector<DWORD> pixels(static_cast<size_t>(width) * height);
  if (!GetDIBits(memory.get(), picture.get(), 0, height, pixels.data(), &info, DIB_RGB_COLORS)) return 0;
  int ink = 0;
  // Each row is searched from the right and no further left than the best edge so far, so the
  // result can only grow. The mask leaves out the unused high byte of a pixel.
  for (int y = 0; y < height; ++y)
    for (int x = width - 1; x >= ink; --x)
      if ((pixels[static_cast<size_t>(y) * width + x] & 0xFFFFFF) != 0xFFFFFF) {
        ink = x + 1;
        break;
      }
  return ink;
}

// The room a text takes as it is drawn. Usually its measured extent; but where the display draws
// glyphs hinted for black-and-white output (Wine without antialiasing), their advances are wider
// than the measured ones ("w" 10 pixels in place of 8 in the dialog font) and the text runs past
// its extent: then the room reaches to its last drawn pixel.
SIZE LinkTextSize(HDC dc, const std::string& text) {
  SIZE size = {};
  GetTextExtentPoint32A(dc, text.c_str(), static_cast<int>(text.size()), &size);
  // The larger value wins: measured 80 with ink to 92 gives 92, while ink to 76 keeps 80, so a
  // trailing space still counts. When InkWidth() fails with 0, the measured extent stands.
  size.cx = std::max<LONG>(size.cx, InkWidth(dc, text, size));
  return size;
}

// The texts beside the sample: the one before it ends with a space, the one after starts with one.
std::string SampleBeforeText() { return doc_tabs::LoadText(IDS_LINK_SAMPLE_BEFORE) + " "; }
std::string SampleAfterText() { return std::string(" ").append(doc_tabs::LoadText(IDS_LINK_SAMPLE_AFTER)); }

}  // namespace

// One handler serves the check boxes and lists, since a refresh reads the controls together and
// need not know which one changed.
CLASSLIB_BEGIN_MESSAGE_MAP(CLinksTab, CQfsPropertyPage)
  OnCommand(kAutoLinks, &CLinksTab::HandleRefresh, BN_CLICKED),
  OnCommand(kSetColor, &CLinksTab::HandleRefresh, BN_CLICKED),
  OnCommand(kBorder, &CLinksTab::HandleRefresh, CBN_SELCHANGE),
  OnCommand(kSize, &CLinksTab::HandleRefresh, CBN_SELCHANGE),
  OnCommand(kStyle, &CLinksTab::HandleRefresh, CBN_SELCHANGE),
  OnCommand(kColorButton, &CLinksTab::HandleColor, BN_CLICKED),
  OnCommand(kSample, &CLinksTab::HandleSampleClick, STN_CLICKED),
  OnMessage(WM_DRAWITEM, &CLinksTab::HandleDrawItem),
  OnMessage(WM_SETCURSOR, &CLinksTab::HandleSetCursor),
CLASSLIB_END_MESSAGE_MAP()

CLinksTab::CLinksTab(CPdfPropSheet& sheet) : CQfsPropertyPage(IDD_QF_LINKS_TAB, IDS_LINKS_TAB), sheet_(sheet) {}
CLinksTab::~CLinksTab() = default;

LinksSettings& CLinksTab::Settings() { return sheet_.LinksTab(); }

void CLinksTab::LoadSettings() { Settings().LoadSettings(sheet_.GetPrinterName().c_str()); }

void CLinksTab::SaveSettings() {
  TakeControls();
  Settings().SaveSettings(sheet_.GetPrinterName().c_str());
}

// Takes the controls first, so the caller gets the style now on screen even if it has not been
// applied yet.
const LinkStyle* CLinksTab::GetLinkStyle() {
  TakeControls();
  return Settings().GetLinkStyle();
}

// Before the page has a window there is nothing to read, and the settings stay as they were
// loaded.
void CLinksTab::TakeControls() {
  if (m_hWnd) UpdateData(TRUE);
}

// The full stop belongs to the displayed sentence alone; a click opens the address without it. A
// text over 255 characters is cut.
std::string CLinksTab::SampleText() {
  char text[256] = {};
  std::snprintf(text, sizeof text, "%s.", CommonGlobals.UrlHome);
  return text;
}

// The link colour has no control to exchange; HandleColor() writes it straight into the settings.
void CLinksTab::DoDataExchange(CDataExchange* dx) {
  CQfsPropertyPage::DoDataExchange(dx);
  LinksSettings& s = Settings();
  doc_tabs::ExchangeCheck(dx, kAutoLinks, s.auto_links);
  doc_tabs::ExchangeListIndex(dx, kBorder, s.link_border);
  doc_tabs::ExchangeListIndex(dx, kStyle, s.border_style);
  doc_tabs::ExchangeListIndex(dx, kSize, s.border_size);
  doc_tabs::ExchangeCheck(dx, kSetColor, s.set_link_color);
}

BOOL CLinksTab::OnInitDialog() {
  // The lists need their items before the base class puts the settings into the controls, or there
  // would be no entry to select.
  doc_tabs::FillList(::GetDlgItem(m_hWnd, kBorder), kBorderItems, 3);
  doc_tabs::FillList(::GetDlgItem(m_hWnd, kStyle), kStyleItems, 2);
  doc_tabs::FillList(::GetDlgItem(m_hWnd, kSize), kSizeItems, 3);
  // While the count is above zero, Refresh() does not schedule a conversion, so opening the page
  // does not start one.
  ++filling_;
  CQfsPropertyPage::OnInitDialog();
  --filling_;
  // The callback keeps this pointer and asks for the mode when it is called, so the sheet must
  // outlive restart_.
  CPdfPropSheet* sheet = &sheet_;
  restart_.Attach(sheet_.m_hWnd, m_hWnd, [sheet] { return sheet->GetMode(); });
  LayOutSample();
  UpdateControls();
  ApplyPendingResize();
  return TRUE;
}

// Measuring and drawing both get their font here; with different fonts the texts would not fit the
// sizes computed for them.
HFONT CLinksTab::SampleFont() const {
  // The page's own font; should a page not answer with one, its controls have the template's font.
  HFONT font = reinterpret_cast<HFONT>(::SendMessageA(m_hWnd, WM_GETFONT, 0, 0));
  if (!font) font = reinterpret_cast<HFONT>(::SendDlgItemMessageA(m_hWnd, kSampleBefore, WM_GETFONT, 0, 0));
  return font ? font : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
}

void CLinksTab::LayOutSample() {
  HWND before = GetDlgItem(kSampleBefore), sample = GetDlgItem(kSample), after = GetDlgItem(kSampleAfter);
  if (!before || !sample || !after) return;
  gdi::WindowDC dc(before);
  gdi::Selection font(dc.get(), SampleFont());
  const SIZE b = LinkTextSize(dc.get(), SampleBeforeText()), s = LinkTextSize(dc.get(), SampleText()), a = LinkTextSize(dc.get(), SampleAfterText());
  const RECT r = doc_tabs::ControlRect(m_hWnd, kSampleBefore);
  const UINT flags = SWP_NOZORDER | SWP_NOACTIVATE;
  ::SetWindowPos(before, nullptr, r.left, r.top, b.cx, b.cy, flags);
  // The sample control starts 4 pixels higher than its neighbours and is 8 larger each way. With
  // the line at 100 it sits at 96 and draws its text at 96 + 4 = 100, level with the texts beside
  // it.
  const int sample_left = r.left + b.cx, sample_top = r.top - kSampleMargin;
  const int sample_width = s.cx + 2 * kSampleMargin, sample_height = s.cy + 2 * kSampleMargin;
  ::SetWindowPos(sample, nullptr, sample_left, sample_top, sample_width, sample_height, flags);
  ::SetWindowPos(after, nullptr, sample_left + sample_width, sample_top + kSampleMargin, a.cx, a.cy, flags);
  // The line is centred in the group.
  const RECT group = doc_tabs::ControlRect(m_hWnd, kGroup);
  // The shift is added to each control's present position, so r.left is taken off. A group 300
  // wide and a line of 240 leave 30 on the left; with the line now at 20 the shift is 10.
  const int shift = ((group.right - group.left) - (b.cx + sample_width + a.cx)) / 2 - r.left;
  for (int id : {kSampleLabel, kSampleBefore, kSample, kSampleAfter}) {
    const RECT c = doc_tabs::ControlRect(m_hWnd, id);
    ::SetWindowPos(GetDlgItem(id), nullptr, c.left + shift, c.top, 0, 0, flags | SWP_NOSIZE);
  }
}

void CLinksTab::UpdateControls() {
  if (!m_hWnd) return;
  // Reads the controls first, as what is shown depends on their present state.
  TakeControls();
  const LinksSettings& s = Settings();
  if (!s.auto_links) {
    doc_tabs::ForControls(m_hWnd, kGroup, kSampleAfter, [](HWND c) { ::ShowWindow(c, SW_HIDE); });
  } else {
    for (int id : {kGroup, kBorderLabel, kBorder, kSetColor, kSampleLabel, kSampleBefore, kSample, kSampleAfter})
      doc_tabs::ShowControl(m_hWnd, id, true, true);
    // Line style and size mean nothing without a border, so they are shown only with one; the
    // colour button likewise follows its check box.
    const bool border = s.link_border != 0;
    for (int id : {kStyleLabel, kStyle, kSizeLabel, kSize}) doc_tabs::ShowControl(m_hWnd, id, border, border);
    doc_tabs::ShowControl(m_hWnd, kColorButton, s.set_link_color != 0, s.set_link_color != 0);
  }
  RedrawWindow(m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
}

void CLinksTab::Refresh() {
  UpdateControls();
  if (HWND sample = GetDlgItem(kSample)) InvalidateRect(sample, nullptr, TRUE);
  if (!filling_) restart_.Schedule(0);
}

// Saves before the base class handles the apply, so the stored values are already current by then.
BOOL CLinksTab::OnApply() {
  SaveSettings();
  return CQfsPropertyPage::OnApply();
}

bool CLinksTab::HandleRefresh(Message& m) {
  Refresh();
  m.result = 0;
  return true;
}

bool CLinksTab::HandleColor(Message& m) {
  m.result = 0;
  // A modal dialog would hold up a test window, so the click counts as handled without opening
  // one.
  if (InTestWindow()) return true;
  LinksSettings& s = Settings();
  CColorDialogEx dialog(s.link_color, s.custom_colors, m_hWnd, IDD_QF_COLOR);
  // Cancelling leaves the link colour as it was and schedules no conversion.
  if (dialog.DoModal() == IDOK) {
    s.link_color = dialog.GetColor();
    Refresh();
  }
  return true;
}

bool CLinksTab::HandleSampleClick(Message& m) {
  if (!sheet_.m_hWnd || sheet_.IsTestWindow()) return false;
  // The address comes from settings anyone may change: only a web or mail address is opened.
  const std::string address = CommonGlobals.UrlHome;
  if (CStaticLink::IsOpenableTarget(address.c_str())) OpenDocument(address.c_str(), m_hWnd);
  m.result = 0;
  return true;
}

bool CLinksTab::HandleDrawItem(Message& m) {
  const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(m.lparam);
  if (!item || item->CtlType != ODT_STATIC) return false;
  const int id = static_cast<int>(item->CtlID);
  // Other owner-drawn controls are left to whoever else handles the message.
  if (id != kSampleBefore && id != kSampleAfter && id != kSample) return false;
  gdi::Selection font(item->hDC, SampleFont());
  if (id == kSample) {
    DrawSample(*item);
  } else {
    const std::string text = id == kSampleBefore ? SampleBeforeText() : SampleAfterText();
    SetBkMode(item->hDC, TRANSPARENT);
    SetTextColor(item->hDC, GetSysColor(COLOR_BTNTEXT));
    TextOutA(item->hDC, 0, 0, text.c_str(), static_cast<int>(text.size()));
  }
  m.result = TRUE;
  return true;
}

// Draws the text and then the border inside the margin around it, using the controls' present
// state.
void CLinksTab::DrawSample(const DRAWITEMSTRUCT& item) {
  TakeControls();
  const LinksSettings& s = Settings();
  HDC dc = item.hDC;
  const RECT r = item.rcItem;
  // The sample erases its own area with the page's background, as the texts beside it show it.
  HBRUSH background = reinterpret_cast<HBRUSH>(
      ::SendMessageA(m_hWnd, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(item.hwndItem)));
  FillRect(dc, &r, background ? background : GetSysColorBrush(COLOR_BTNFACE));
  const COLORREF color = s.set_link_color ? s.link_color : RGB(0, 0, 0);
  const std::string text = SampleText();
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, color);
  TextOutA(dc, kSampleMargin, kSampleMargin, text.c_str(), static_cast<int>(text.size()));
  if (s.link_border == 0) return;
  // A pen of width 0 is one pixel wide, and PS_DOT works only at that width. Thicker borders are
  // therefore built from several lines side by side.
  gdi::Pen pen(CreatePen(s.border_style == 1 ? PS_DOT : PS_SOLID, 0, color));
  // Declared after the pen and so destroyed before it: the pen must be out of the DC when it is
  // deleted.
  gdi::Selection with_pen(dc, pen.get());
  gdi::Selection no_brush(dc, GetStockObject(NULL_BRUSH));
  const int lines = static_cast<int>(s.border_size) + 1;
  for (int i = 0; i < lines; ++i) {
    if (s.link_border == 1) {
      // With the bottom at 21 the lines lie at 18, 19 and 20, starting just below the text and
      // growing downward.
      MoveToEx(dc, kSampleMargin, r.bottom + i - 3, nullptr);
      LineTo(dc, r.right - kSampleMargin, r.bottom + i - 3);
      continue;
    }
    // Each round draws a box one pixel further in. At most three lines fit in the margin of 4, so
    // the text is not touched.
    MoveToEx(dc, r.left, r.top + i, nullptr);
    LineTo(dc, r.right, r.top + i);
    MoveToEx(dc, r.right - i - 1, r.top, nullptr);
    LineTo(dc, r.right - i - 1, r.bottom);
    // LineTo leaves out its end point, so the lines drawn backward run to one pixel before the
    // edge in order to cover the corner.
    MoveToEx(dc, r.right - 1, r.bottom - i - 1, nullptr);
    LineTo(dc, r.left - 1, r.bottom - i - 1);
    MoveToEx(dc, r.left + i, r.bottom, nullptr);
    LineTo(dc, r.left + i, r.top - 1);
  }
}

// For WM_SETCURSOR, wparam is the window under the pointer. TRUE keeps the hand; without a loaded
// cursor the usual handling goes on.
bool CLinksTab::HandleSetCursor(Message& m) {
  HWND sample = GetDlgItem(kSample);
  if (!sample || reinterpret_cast<HWND>(m.wparam) != sample || !LinkHandCursor()) return false;
  SetCursor(LinkHandCursor());
  m.result = TRUE;
  return true;
}
