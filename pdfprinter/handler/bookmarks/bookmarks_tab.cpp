#include "handler/bookmarks/bookmarks_tab.h"

#include <commctrl.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <set>
#include <vector>

#include "base/gdi.h"
#include "common/dlgfields.h"
#include "common/filedialogs.h"
#include "common/packagefolders.h"
#include "common/wndplace.h"
#include "common/msgbox.h"
#include "handler/pdf_propsheet.h"
#include "handler/pdf_settings.h"
#include "qfx_ids.h"

CLASSLIB_IMPLEMENT_RUNTIME(CBookmarksTab, CQfsPropertyPage)

CLASSLIB_BEGIN_MESSAGE_MAP(CBookmarksTab, CQfsPropertyPage)
  OnCommand(CBookmarksTab::kAuto, &CBookmarksTab::HandleAuto, BN_CLICKED),
  OnCommand(CBookmarksTab::kFromText, &CBookmarksTab::HandleFromText, BN_CLICKED),
  OnCommand(CBookmarksTab::kEachJob, &CBookmarksTab::HandleEachJob, BN_CLICKED),
  OnCommand(CBookmarksTab::kExpand, &CBookmarksTab::HandleExpand, BN_CLICKED),
  OnCommand(CBookmarksTab::kDocFonts, &CBookmarksTab::HandleDocFonts, BN_CLICKED),
  OnCommand(CBookmarksTab::kBold, &CBookmarksTab::HandleFormatChange, BN_CLICKED),
  OnCommand(CBookmarksTab::kItalic, &CBookmarksTab::HandleFormatChange, BN_CLICKED),
  OnCommand(CBookmarksTab::kFonts, &CBookmarksTab::HandleFormatChange, CBN_SELCHANGE),
  OnCommand(CBookmarksTab::kSize, &CBookmarksTab::HandleFormatChange, EN_CHANGE),
  OnCommand(CBookmarksTab::kLevels, &CBookmarksTab::HandleLevels, EN_CHANGE),
  OnCommandRange(CBookmarksTab::kFirstLevel, CBookmarksTab::kFirstLevel + 8, &CBookmarksTab::HandleLevelButton),
  OnMessage(WM_TIMER, &CBookmarksTab::HandleTimer),
  OnCommand(CBookmarksTab::kLoad, &CBookmarksTab::HandleLoad, BN_CLICKED),
  OnCommand(CBookmarksTab::kClipboard, &CBookmarksTab::HandleClipboardButton, BN_CLICKED),
  OnMessage(WM_DRAWCLIPBOARD, &CBookmarksTab::HandleDrawClipboard),
  OnCommand(CBookmarksTab::kSave, &CBookmarksTab::HandleSave, BN_CLICKED),
CLASSLIB_END_MESSAGE_MAP()

namespace {

constexpr BYTE kMissingMark = 1;  // in lfOutPrecision: the format is not in the document

std::string TabText(UINT id, const char* a = "", const char* b = "", const char* c = "", const char* d = "") {
  char buffer[512] = {};
  LoadStringArgs(buffer, sizeof buffer, id, a, b, c, d);
  return buffer;
}

// Points rounded to half points, with up to six decimals and no trailing zeros.
std::string Points(double points) {
  char text[64];
  std::snprintf(text, sizeof text, "%.6f", std::round(points * 2.0) / 2.0);
  std::string s = text;
  while (!s.empty() && s.back() == '0') s.pop_back();
  if (!s.empty() && s.back() == '.') s.pop_back();
  return s;
}

std::string Face(const LOGFONTA& f) { return std::string(f.lfFaceName, strnlen(f.lfFaceName, LF_FACESIZE)); }

int CALLBACK CollectFace(const LOGFONTA* font, const TEXTMETRICA*, DWORD type, LPARAM data) {
  if (font->lfFaceName[0] != '@' && (type & (TRUETYPE_FONTTYPE | DEVICE_FONTTYPE)))
    reinterpret_cast<std::set<std::string>*>(data)->insert(font->lfFaceName);
  return 1;
}

RECT TabChildRect(HWND parent, HWND child) {
  RECT r = {};
  GetChildRect(parent, child, &r);
  return r;
}

}  // namespace

std::string DescribeHeadingFormat(const LOGFONTA& f) {
  if (f.lfOutPrecision == kMissingMark) return TabText(IDS_FORMAT_NOT_IN_DOC);
  const std::string size = Points(std::abs(f.lfHeight) / 10.0);
  const std::string bold = f.lfWeight >= 700 ? std::string(" ").append(TabText(IDS_FORMAT_BOLD)) : std::string();
  const std::string italic = f.lfItalic ? std::string(" ").append(TabText(IDS_FORMAT_ITALIC)) : std::string();
  return TabText(IDS_FORMAT_DESCRIPTION, Face(f).c_str(), size.c_str(), bold.c_str(), italic.c_str());
}

CBookmarksTab::CBookmarksTab(CPdfPropSheet* sheet) : CQfsPropertyPage(kTemplate, IDS_BOOKMARKS_CAPTION), sheet_(sheet) {}
CBookmarksTab::~CBookmarksTab() = default;

BookmarksSettings& CBookmarksTab::Settings() const { return sheet_->BookmarksTab(); }

int CBookmarksTab::InConversionWindow() const { return sheet_->GetMode() == kSheetWindow; }

void CBookmarksTab::LoadSettings() { Settings().LoadSettings(sheet_->GetPrinterName().c_str()); }

void CBookmarksTab::SaveSettings(int) {
  if (m_hWnd) UpdateData(TRUE);
  // The property pages have no document: they never change the document-fonts choice.
  Settings().SaveSettings(sheet_->GetPrinterName().c_str(), doc_fonts_available_);
}

BOOL CBookmarksTab::OnApply() {
  SaveSettings(0);
  return CQfsPropertyPage::OnApply();
}

void CBookmarksTab::DoDataExchange(CDataExchange* dx) {
  CQfsPropertyPage::DoDataExchange(dx);
  BookmarksSettings& s = Settings();
  struct Check {
    int id;
    DWORD* value;
  } const checks[] = {{kAuto, &s.auto_bookmarks}, {kEachJob, &s.bookmark_each_job}, {kFromText, &s.bookmark_text},
                      {kDocFonts, &s.doc_fonts},     {kExpand, &s.expand_bookmarks}};
  s.max_bookmark_level = std::clamp<DWORD>(s.max_bookmark_level, 1, 9);
  if (dx->m_bSaveAndValidate) {
    for (const Check& c : checks) *c.value = IsDlgButtonChecked(m_hWnd, c.id) == BST_CHECKED ? 1 : 0;
    BOOL ok = FALSE;
    const int levels = static_cast<int>(GetDlgItemInt(m_hWnd, kLevels, &ok, FALSE));
    if (ok) s.max_bookmark_level = static_cast<DWORD>(std::clamp(levels, 1, 9));
    int read = 0;
    const double size = GetDlgItemDouble(m_hWnd, kSize, &read);
    if (read) size_ = size;
    bold_ = IsDlgButtonChecked(m_hWnd, kBold) == BST_CHECKED ? 1 : 0;
    italic_ = IsDlgButtonChecked(m_hWnd, kItalic) == BST_CHECKED ? 1 : 0;
  } else {
    ++filling_;
    for (const Check& c : checks) CheckDlgButton(m_hWnd, c.id, *c.value ? BST_CHECKED : BST_UNCHECKED);
    SetDlgItemInt(m_hWnd, kLevels, s.max_bookmark_level, FALSE);
    SetDlgItemDouble(m_hWnd, kSize, size_, 1);
    CheckDlgButton(m_hWnd, kBold, bold_ ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(m_hWnd, kItalic, italic_ ? BST_CHECKED : BST_UNCHECKED);
    --filling_;
  }
}

BOOL CBookmarksTab::OnInitDialog() {
  const BOOL result = CQfsPropertyPage::OnInitDialog();
  restart_.Attach(sheet_->m_hWnd, m_hWnd, [this] { return sheet_->GetMode(); });
  ::SendMessageA(GetDlgItem(kLevelSpin), UDM_SETRANGE32, 1, 9);
  ::SendMessageA(GetDlgItem(kSizeSpin), UDM_SETRANGE32, 4, 128);
  group_rect_ = TabChildRect(m_hWnd, GetDlgItem(kGroup));
  if (!InConversionWindow() || !sheet_->m_hWnd) {
    Settings().doc_fonts = 0;
    doc_fonts_available_ = 0;
    UpdateData(FALSE);
  }
  RefreshRows();
  FillFontList();
  ApplyPendingResize();
  return result;
}

BOOL CBookmarksTab::OnSetActive() {
  // The clipboard button follows what is copied while the page is shown.
  if (!InTestWindow()) clipboard_watcher_.Start(m_hWnd, 0, 1);
  return CQfsPropertyPage::OnSetActive();
}

BOOL CBookmarksTab::OnKillActive() {
  clipboard_watcher_.Stop();
  UpdateData(TRUE);
  restart_.Flush();
  return CQfsPropertyPage::OnKillActive();
}

void CBookmarksTab::FillFontList() {
  if (!m_hWnd) return;
  BookmarksSettings& s = Settings();
  sheet_->ScanDocumentFonts();
  HWND combo = GetDlgItem(kFonts);
  ++filling_;
  ::SendMessageA(combo, CB_RESETCONTENT, 0, 0);
  std::vector<std::string> items;
  if (s.doc_fonts) {
    items.push_back(TabText(IDS_FORMAT_NOT_IN_DOC));
    ::SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(items.back().c_str()));
    std::string last;
    for (std::size_t i = 0; i < s.document_fonts.size(); ++i) {
      const std::string text = DescribeHeadingFormat(s.document_fonts[i]);
      if (text == last) continue;
      last = text;
      const LRESULT at = ::SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
      if (at < 0) break;
      ::SendMessageA(combo, CB_SETITEMDATA, static_cast<WPARAM>(at), static_cast<LPARAM>(i));
      items.push_back(text);
    }
  } else {
    items.push_back(TabText(IDS_NO_FONT));
    ::SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(items.back().c_str()));
    std::set<std::string> faces;
    gdi::WindowDC dc_owner(m_hWnd);
    HDC dc = dc_owner.get();
    LOGFONTA any = {};
    any.lfCharSet = DEFAULT_CHARSET;
    EnumFontFamiliesExA(dc, &any, CollectFace, reinterpret_cast<LPARAM>(&faces), 0);
    for (const std::string& face : faces) {
      if (::SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(face.c_str())) < 0) break;
      items.push_back(face);
    }
  }
  // As wide as the widest item.
  gdi::WindowDC dc_owner(combo);
  HDC dc = dc_owner.get();
  HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(::SendMessageA(combo, WM_GETFONT, 0, 0)));
  int widest = 0;
  for (const std::string& text : items) {
    SIZE size = {};
    GetTextExtentPoint32A(dc, text.c_str(), static_cast<int>(text.size()), &size);
    widest = std::max(widest, static_cast<int>(size.cx));
  }
  SelectObject(dc, old);
  const RECT r = TabChildRect(m_hWnd, combo);
  SetWindowPos(combo, nullptr, 0, 0, widest + 2 * GetSystemMetrics(SM_CXEDGE) + 2 * GetSystemMetrics(SM_CXVSCROLL),
               r.bottom - r.top, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  --filling_;
  UpdateVisibility();
}

void CBookmarksTab::RefreshRows() {
  if (!m_hWnd) return;
  BookmarksSettings& s = Settings();
  ++filling_;
  const int edge = GetSystemMetrics(SM_CXEDGE);
  int last = static_cast<int>(s.GetLevelCount());
  gdi::WindowDC dc_owner(m_hWnd);
  HDC dc = dc_owner.get();
  HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessage(WM_GETFONT)));
  for (int r = 1; r <= last; ++r) {
    HWND row = GetDlgItem(kFirstLevel + r - 1);
    const LOGFONTA& f = s.heading_formats[r - 1];
    const std::string number = std::to_string(r);
    const std::string text = r == level_ ? TabText(IDS_BOOKMARK_LEVEL_CURRENT, number.c_str())
                                         : TabText(IDS_BOOKMARK_LEVEL_ROW, number.c_str(), DescribeHeadingFormat(f).c_str());
    ::SetWindowTextA(row, text.c_str());
    SIZE size = {};
    GetTextExtentPoint32A(dc, text.c_str(), static_cast<int>(text.size()), &size);
    const RECT rr = TabChildRect(m_hWnd, row);
    SetWindowPos(row, nullptr, 0, 0, size.cx + 6 * edge, rr.bottom - rr.top, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    ::ShowWindow(row, SW_SHOW);
    ::EnableWindow(row, TRUE);
    // With the document's fonts, the first format the document lacks ends the levels.
    if (s.doc_fonts && f.lfOutPrecision == kMissingMark) {
      last = r;
      s.max_bookmark_level = static_cast<DWORD>(r);
      level_ = std::min(level_, r);
      SetDlgItemInt(m_hWnd, kLevels, static_cast<UINT>(r), FALSE);
      break;
    }
  }
  SelectObject(dc, old);
  for (int r = last + 1; r <= 9; ++r) ::ShowWindow(GetDlgItem(kFirstLevel + r - 1), SW_HIDE);
  // Controls move below: what they leave is painted anew.
  InvalidateRect(m_hWnd, nullptr, TRUE);
  level_ = std::clamp(level_, 1, last);

  // The font controls stand right of the current level's row.
  const RECT row = TabChildRect(m_hWnd, GetDlgItem(kFirstLevel + level_ - 1));
  const int middle = (row.top + row.bottom) / 2;
  int x = row.right + edge;
  auto place = [&](int id, int gap) {
    HWND w = GetDlgItem(id);
    const RECT r = TabChildRect(m_hWnd, w);
    x += gap;
    SetWindowPos(w, nullptr, x, middle - (r.bottom - r.top) / 2, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    x += r.right - r.left;
  };
  HWND combo = GetDlgItem(kFonts);
  const RECT c = TabChildRect(m_hWnd, combo);
  const int edit_height = TabChildRect(m_hWnd, GetDlgItem(kSize)).bottom - TabChildRect(m_hWnd, GetDlgItem(kSize)).top;
  SetWindowPos(combo, nullptr, x, middle - edit_height / 2 - 1, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  x += c.right - c.left;
  const LOGFONTA& current = s.heading_formats[level_ - 1];
  if (s.doc_fonts) {
    int select = 0;
    const int count = static_cast<int>(::SendMessageA(combo, CB_GETCOUNT, 0, 0));
    for (int i = 1; i < count; ++i) {
      const auto k = static_cast<std::size_t>(::SendMessageA(combo, CB_GETITEMDATA, static_cast<WPARAM>(i), 0));
      if (k < s.document_fonts.size() && std::memcmp(&s.document_fonts[k], &current, sizeof current) == 0) select = i;
    }
    ::SendMessageA(combo, CB_SETCURSEL, static_cast<WPARAM>(select), 0);
  } else {
    place(kSize, edge);
    place(kSizeSpin, 0);
    place(kUnit, edge);
    place(kBold, 2 * edge);
    place(kItalic, 2 * edge);
    const std::string face = Face(current);
    LRESULT at = face.empty() ? 0 : ::SendMessageA(combo, CB_FINDSTRINGEXACT, 0, reinterpret_cast<LPARAM>(face.c_str()));
    if (at == CB_ERR) {
      // A face that is not installed is kept, in alphabetical place after the first item.
      const int count = static_cast<int>(::SendMessageA(combo, CB_GETCOUNT, 0, 0));
      int position = count;
      char text[LF_FACESIZE + 1] = {};
      for (int i = 1; i < count; ++i) {
        ::SendMessageA(combo, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
        if (lstrcmpiA(face.c_str(), text) < 0) {
          position = i;
          break;
        }
      }
      at = ::SendMessageA(combo, CB_INSERTSTRING, static_cast<WPARAM>(position), reinterpret_cast<LPARAM>(face.c_str()));
    }
    ::SendMessageA(combo, CB_SETCURSEL, static_cast<WPARAM>(at == CB_ERR ? 0 : at), 0);
    size_ = std::round(current.lfHeight / 10.0 * 2.0) / 2.0;
    bold_ = current.lfWeight >= 700 ? 1 : 0;
    italic_ = current.lfItalic ? 1 : 0;
    SetDlgItemDouble(m_hWnd, kSize, size_, 1);
    CheckDlgButton(m_hWnd, kBold, bold_ ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(m_hWnd, kItalic, italic_ ? BST_CHECKED : BST_UNCHECKED);
    ::SendMessageA(GetDlgItem(kSizeSpin), UDM_SETPOS32, 0, static_cast<LPARAM>(size_));
  }
  --filling_;
}

void CBookmarksTab::ApplyControls() {
  UpdateData(TRUE);
  BookmarksSettings& s = Settings();
  LOGFONTA& format = s.heading_formats[level_ - 1];
  HWND combo = GetDlgItem(kFonts);
  const LRESULT selected = ::SendMessageA(combo, CB_GETCURSEL, 0, 0);
  if (s.doc_fonts) {
    const auto k = selected > 0 ? static_cast<std::size_t>(::SendMessageA(combo, CB_GETITEMDATA, static_cast<WPARAM>(selected), 0))
                                : s.document_fonts.size();
    if (k < s.document_fonts.size()) {
      format = s.document_fonts[k];
    } else {
      format.lfOutPrecision = kMissingMark;
    }
  } else {
    format = LOGFONTA();
    if (selected > 0) {
      char face[256] = {};
      if (::SendMessageA(combo, CB_GETLBTEXTLEN, static_cast<WPARAM>(selected), 0) < static_cast<LRESULT>(sizeof face)) {
        ::SendMessageA(combo, CB_GETLBTEXT, static_cast<WPARAM>(selected), reinterpret_cast<LPARAM>(face));
        lstrcpynA(format.lfFaceName, face, LF_FACESIZE);
      }
    }
    format.lfHeight = static_cast<LONG>(std::lround(size_ * 10.0));
    format.lfWeight = bold_ ? 700 : 400;
    format.lfItalic = italic_ ? 1 : 0;
  }
  restart_.Schedule(2000);
}

void CBookmarksTab::ShowRun(int first, int last, bool show) {
  for (HWND w = GetDlgItem(first); w; w = ::GetWindow(w, GW_HWNDNEXT)) {
    ::ShowWindow(w, show ? SW_SHOW : SW_HIDE);
    ::EnableWindow(w, show);
    if (GetDlgCtrlID(w) == last) break;
  }
}

void CBookmarksTab::UpdateVisibility() {
  if (!m_hWnd) return;
  UpdateData(TRUE);
  const BookmarksSettings& s = Settings();
  ShowRun(kEachJob, kLoad, false);
  if (!s.auto_bookmarks) return;
  ShowRun(kEachJob, kFromText, true);
  if (!s.bookmark_text) return;
  ShowRun(kGroup, kLevelSpin, true);
  const bool doc_fonts_shown = InConversionWindow() && sheet_->m_hWnd && doc_fonts_available_;
  ::ShowWindow(GetDlgItem(kDocFonts), doc_fonts_shown ? SW_SHOW : SW_HIDE);
  ::EnableWindow(GetDlgItem(kDocFonts), doc_fonts_shown);
  RefreshRows();
  ::ShowWindow(GetDlgItem(kFonts), SW_SHOW);
  ::EnableWindow(GetDlgItem(kFonts), TRUE);
  if (!s.doc_fonts) ShowRun(kSize, kItalic, true);
  ShowRun(kSave, kLoad, true);
  UpdateClipboardButton();
}

void CBookmarksTab::UpdateClipboardButton() {
  if (!m_hWnd) return;
  const BookmarksSettings& s = Settings();
  HWND button = GetDlgItem(kClipboard), group = GetDlgItem(kGroup);
  bool offered = false;
  CHARFORMATA rich = {};
  rich.cbSize = sizeof rich;
  if (s.auto_bookmarks && s.bookmark_text && CClipboard(m_hWnd).GetRtfCharFormat(&rich)) {
    LOGFONTA format = {};
    lstrcpynA(format.lfFaceName, rich.szFaceName, LF_FACESIZE);
    // Twips to points, rounded to half points, kept in tenths.
    format.lfHeight = static_cast<LONG>(std::lround(std::round(rich.yHeight * 72.0 / 1440.0 * 2.0) / 2.0 * 10.0));
    format.lfWeight = (rich.dwEffects & CFE_BOLD) ? 700 : 400;
    format.lfItalic = (rich.dwEffects & CFE_ITALIC) ? 1 : 0;
    NormalizeLogFont(&format);
    LOGFONTA current = s.heading_formats[level_ - 1];
    NormalizeLogFont(&current);
    const bool differs = std::memcmp(&format, &current, sizeof format) != 0;
    const bool in_document = !s.doc_fonts || std::any_of(s.document_fonts.begin(), s.document_fonts.end(), [&](const LOGFONTA& f) {
                               return std::memcmp(&f, &format, sizeof f) == 0;
                             });
    if (format.lfFaceName[0] && differs && in_document) {
      offered = true;
      clipboard_format_ = format;
    }
  }
  if (offered) {
    const std::string text = TabText(IDS_CLIPBOARD_FORMAT, DescribeHeadingFormat(clipboard_format_).c_str());
    ::SetWindowTextA(button, text.c_str());
    gdi::WindowDC dc_owner(m_hWnd);
    HDC dc = dc_owner.get();
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessage(WM_GETFONT)));
    SIZE size = {};
    GetTextExtentPoint32A(dc, text.c_str(), static_cast<int>(text.size()), &size);
    const int dpi = GetDeviceCaps(dc, LOGPIXELSX);
    SelectObject(dc, old);
    const RECT b = TabChildRect(m_hWnd, button);
    SetWindowPos(button, nullptr, 0, 0, size.cx + dpi / 4, b.bottom - b.top, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    const int right = std::max<int>(group_rect_.right, b.left + size.cx + dpi / 4 + dpi / 8);
    SetWindowPos(group, nullptr, 0, 0, right - group_rect_.left, group_rect_.bottom - group_rect_.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    ::ShowWindow(button, SW_SHOW);
    ::EnableWindow(button, TRUE);
  } else {
    SetWindowPos(group, nullptr, 0, 0, group_rect_.right - group_rect_.left, group_rect_.bottom - group_rect_.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    ::ShowWindow(button, SW_HIDE);
  }
}

bool CBookmarksTab::HandleDrawClipboard(Message& m) {
  UpdateClipboardButton();
  if (HWND next = clipboard_watcher_.GetNextViewer()) ::SendMessageA(next, WM_DRAWCLIPBOARD, m.wparam, m.lparam);
  m.result = 0;
  return true;
}

bool CBookmarksTab::HandleClipboardButton(Message& m) {
  m.result = 0;
  const BookmarksSettings& s = Settings();
  HWND combo = GetDlgItem(kFonts);
  const std::string description = DescribeHeadingFormat(clipboard_format_);
  ++filling_;
  if (s.doc_fonts) {
    ::SendMessageA(combo, CB_SETCURSEL, 0, 0);
    ::SendMessageA(combo, CB_SELECTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(description.c_str()));
  } else {
    const std::string face = Face(clipboard_format_);
    LRESULT at = ::SendMessageA(combo, CB_FINDSTRINGEXACT, 0, reinterpret_cast<LPARAM>(face.c_str()));
    if (at == CB_ERR) at = ::SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(face.c_str()));
    ::SendMessageA(combo, CB_SETCURSEL, static_cast<WPARAM>(at), 0);
    size_ = clipboard_format_.lfHeight / 10.0;
    bold_ = clipboard_format_.lfWeight >= 700 ? 1 : 0;
    italic_ = clipboard_format_.lfItalic ? 1 : 0;
    SetDlgItemDouble(m_hWnd, kSize, size_, 1);
    CheckDlgButton(m_hWnd, kBold, bold_ ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(m_hWnd, kItalic, italic_ ? BST_CHECKED : BST_UNCHECKED);
  }
  --filling_;
  ApplyControls();
  RefreshRows();
  UpdateClipboardButton();
  return true;
}

bool CBookmarksTab::HandleAuto(Message& m) {
  UpdateVisibility();
  // Switching automatic bookmarks makes them anew: the user's edits of the old ones go. The
  // running conversion stops first, or a bookmark it still offers would bring its edit back.
  restart_.Schedule(-1);
  if (sheet_->m_hWnd) sheet_->PreviewBookmarks().RemoveEditedKept();
  restart_.Schedule(0);
  m.result = 0;
  return true;
}

bool CBookmarksTab::HandleFromText(Message& m) {
  UpdateVisibility();
  restart_.Schedule(0);
  m.result = 0;
  return true;
}

bool CBookmarksTab::HandleEachJob(Message& m) {
  UpdateData(TRUE);
  restart_.Schedule(0);
  m.result = 0;
  return true;
}

bool CBookmarksTab::HandleExpand(Message& m) {
  UpdateData(TRUE);
  restart_.Schedule(2000);
  m.result = 0;
  return true;
}

bool CBookmarksTab::HandleDocFonts(Message& m) {
  UpdateData(TRUE);
  FillFontList();
  m.result = 0;
  return true;
}

bool CBookmarksTab::HandleLevelButton(Message& m) {
  if (HIWORD(m.wparam) != BN_CLICKED) return false;
  UpdateData(TRUE);
  level_ = static_cast<int>(LOWORD(m.wparam)) - kFirstLevel + 1;
  RefreshRows();
  UpdateClipboardButton();
  m.result = 0;
  return true;
}

bool CBookmarksTab::HandleLevels(Message& m) {
  if (filling_ || !GetDlgItem(kLevelSpin)) return false;
  UpdateData(TRUE);
  level_ = static_cast<int>(Settings().GetLevelCount());
  // A number out of range shows as the level count it gives.
  BOOL ok = FALSE;
  if (GetDlgItemInt(m_hWnd, kLevels, &ok, FALSE) != static_cast<UINT>(level_) && ok) {
    ++filling_;
    SetDlgItemInt(m_hWnd, kLevels, static_cast<UINT>(level_), FALSE);
    --filling_;
  }
  RefreshRows();
  restart_.Schedule(2000);
  m.result = 0;
  return true;
}

bool CBookmarksTab::HandleFormatChange(Message& m) {
  if (filling_) return false;
  ApplyControls();
  if (LOWORD(m.wparam) == kSize) ::SendMessageA(GetDlgItem(kSizeSpin), UDM_SETPOS32, 0, static_cast<LPARAM>(size_));
  RefreshRows();
  m.result = 0;
  return true;
}

bool CBookmarksTab::HandleTimer(Message& m) {
  if (m.wparam != CConversionRestart::kTimerId) return false;
  restart_.Flush();
  m.result = 0;
  return true;
}

namespace {

// The file types of the heading-format files: "fmt", and every file.
void FormatFileTypes(BrowseFileType (&types)[2]) {
  types[0] = BrowseFileType{};
  types[1] = BrowseFileType{};
  lstrcpynA(types[0].Extension, "fmt", sizeof types[0].Extension);
  LoadStringArgs(types[0].Description, sizeof types[0].Description, IDS_FORMAT_FILES);
  lstrcpynA(types[1].Extension, "*", sizeof types[1].Extension);
  LoadStringArgs(types[1].Description, sizeof types[1].Description, IDS_ALL_FILES);
}

}  // namespace

void CBookmarksTab::FormatsLoaded() {
  Settings().MarkMissingFormats();
  level_ = 1;
  UpdateData(FALSE);
  RefreshRows();
  ApplyControls();
}

bool CBookmarksTab::HandleLoad(Message& m) {
  m.result = 0;
  if (InTestWindow()) return true;
  BrowseFileType types[2];
  FormatFileTypes(types);
  char folder[MAX_PATH] = {}, path[MAX_PATH] = {};
  GetJobFilesDir(0, folder);
  UpdateData(TRUE);
  if (GetOpenFileNameEx(m_hWnd, nullptr, folder, types, 2, path) && Settings().LoadFormatFile(path)) FormatsLoaded();
  return true;
}

bool CBookmarksTab::HandleSave(Message& m) {
  m.result = 0;
  if (InTestWindow()) return true;
  BrowseFileType types[1];
  BrowseFileType both[2];
  FormatFileTypes(both);
  types[0] = both[0];
  char folder[MAX_PATH] = {}, path[MAX_PATH] = {};
  GetCurDir(folder, MAX_PATH);
  LoadStringArgs(path, MAX_PATH, IDS_DEFAULT_FILE_NAME);
  UpdateData(TRUE);
  if (!GetSaveFileNameEx(m_hWnd, nullptr, folder, types, 1, "fmt", nullptr, nullptr, nullptr, nullptr, path, nullptr))
    return true;
  // The folder is where the next save starts.
  std::string chosen = path;
  const std::size_t slash = chosen.rfind('\\');
  if (slash != std::string::npos) SetCurDir(chosen.substr(0, slash).c_str());
  Settings().SaveFormatFile(path);
  return true;
}
