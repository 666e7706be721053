/*
 * Sorts font face names into two list boxes, embedded and available, and keeps the user's choice
 * in the printer's registry key. CFontList gathers the installed fonts the first time they are
 * asked for. RefreshFontLists takes names from that list or from the documents' jobs, divides them
 * and fills the boxes. From then on the boxes themselves are the state: a move changes them,
 * SaveFonts reads them back, and ChosenBefore looks in the embedded one. A change cancels the
 * conversion first, is saved, and then starts it again, so the new run finds the finished choice.
 */
#include "handler/tabs/fonts_tab.h"

#include <cstring>
#include <map>

#include "base/gdi.h"
#include "common/arraytext.h"
#include "common/listbox.h"
#include "common/reboot.h"
#include "common/registry.h"
#include "common/strings.h"
#include "handler/pdf_propsheet.h"
#include "jobfile/spool_file_list.h"
#include "qfx_ids.h"
#include "window/conversion_restart.h"

// ---- the installed fonts ----

namespace {

constexpr DWORD kDeviceFont = DEVICE_FONTTYPE, kTrueTypeFont = TRUETYPE_FONTTYPE;

// Makes the key for seen_names_; Add and Contains must both use it, or a face stored in one case
// would not be found in another.
std::string UpperFace(const char* text) {
  std::string upper(text);
  if (!upper.empty()) CharUpperBuffA(upper.data(), static_cast<DWORD>(upper.size()));
  return upper;
}

}  // namespace

CFontList::CFontList(int accept_truetype, int accept_device)
    : accept_truetype_(accept_truetype), accept_device_(accept_device) {}
CFontList::~CFontList() = default;

// Returning 1 keeps the enumeration going; a 0 would end it and make Enumerate() record a failure.
int CALLBACK CFontList::Found(const LOGFONTA* font, const TEXTMETRICA*, DWORD type, LPARAM self) {
  reinterpret_cast<CFontList*>(self)->Add(*font, type);
  return 1;
}

// The kind must equal one flag exactly. Raster fonts are dropped, and so is a font reported as
// both device and TrueType (2 | 4 = 6), which matches neither constant.
void CFontList::Add(const LOGFONTA& font, DWORD type) {
  const DWORD kind = type & (kDeviceFont | kTrueTypeFont | RASTER_FONTTYPE);
  if (!((kind == kDeviceFont && accept_device_) || (kind == kTrueTypeFont && accept_truetype_))) return;
  char face[LF_FACESIZE] = {};
  lstrcpynA(face, font.lfFaceName, LF_FACESIZE);
  // The set decides by upper-case name, so the list keeps the spelling that was met first.
  if (seen_names_.insert(UpperFace(face)).second) names_.Add(face);
  // The style without sizes, angles and output quality, its name zero-padded.
  LOGFONTA style = font;
  // Weight, italic, character set and pitch stay in the record, so one face can add several styles
  // while its name is added once.
  style.lfHeight = style.lfWidth = style.lfEscapement = style.lfOrientation = 0;
  style.lfOutPrecision = style.lfClipPrecision = style.lfQuality = 0;
  // The styles are compared as raw bytes. Whatever follows the terminator in the name buffer would
  // make two equal styles look different, so the whole field is cleared before the name is copied
  // in.
  std::memset(style.lfFaceName, 0, sizeof style.lfFaceName);
  std::memcpy(style.lfFaceName, face, std::strlen(face));
  if (seen_styles_.insert(std::string(reinterpret_cast<const char*>(&style), sizeof style)).second) styles_.push_back(style);
}

// Names already collected end the call at once, and a recorded failure is not tried again. A run
// that succeeds but finds no names leaves nothing to stop the next call from enumerating anew.
int CFontList::Enumerate() {
  if (names_.GetSize() > 0) return 1;
  if (enumerated_ < 0) return 0;
  gdi::WindowDC screen_owner(nullptr);
  HDC screen = screen_owner.get();
  if (!screen) {
    enumerated_ = -1;
    return 0;
  }
  int ok = 1;
  // lfCharSet is a byte, so 0 to 255 covers each value it can have. The same face comes back for
  // many character sets; the two sets in Add() take out the repeats.
  for (int charset = 0; charset <= 255 && ok; ++charset) {
    LOGFONTA wanted = {};
    wanted.lfCharSet = static_cast<BYTE>(charset);
    if (!EnumFontFamiliesExA(screen, &wanted, reinterpret_cast<FONTENUMPROCA>(Found), reinterpret_cast<LPARAM>(this), 0))
      ok = 0;
  }
  // The order matters to the walks by index; Contains() searches the set instead.
  SortStringArray(names_, names_.GetSize(), 0);
  if (!styles_.empty()) SortLogFonts(styles_.data(), static_cast<int>(styles_.size()));
  enumerated_ = ok ? 1 : -1;
  return ok && names_.GetSize() > 0 ? 1 : 0;
}

// The length test makes "a.tmp" a temporary font, while a name that is just ".tmp" goes on to the
// normal lookup.
int CFontList::Contains(const char* face) {
  const std::size_t length = std::strlen(face);
  if (length > 4 && lstrcmpiA(face + length - 4, ".tmp") == 0) return 0;
  // With no list to compare against, the answer is yes. RefreshFontLists embeds what is not
  // installed, so a no here would push each document font into the embedded list.
  if (!Enumerate() && names_.GetSize() == 0) return 1;
  // Checked separately, because an enumeration that failed part way may have left some names, and
  // with names present Enumerate() answers 1.
  if (enumerated_ < 0) return 1;
  return seen_names_.count(UpperFace(face)) ? 1 : 0;
}

const char* CFontList::GetName(int index) {
  return index >= 0 && index < names_.GetSize() ? names_.GetAt(index).c_str() : nullptr;
}

const LOGFONTA* CFontList::GetStyle(int index) {
  return index >= 0 && index < static_cast<int>(styles_.size()) ? &styles_[static_cast<std::size_t>(index)] : nullptr;
}

// The cursor belongs to the list, so two walks over the names cannot be nested. The styles have a
// cursor of their own.
const char* CFontList::FirstName() {
  Enumerate();
  name_cursor_ = 0;
  return NextName();
}

// The cursor keeps rising after the end, so further calls stay null until FirstName() sets it
// back.
const char* CFontList::NextName() { return GetName(name_cursor_++); }

const LOGFONTA* CFontList::FirstStyle() {
  Enumerate();
  style_cursor_ = 0;
  return NextStyle();
}

const LOGFONTA* CFontList::NextStyle() { return GetStyle(style_cursor_++); }

int CFontList::GetNameCount() {
  Enumerate();
  return names_.GetSize();
}

int CFontList::GetStyleCount() {
  Enumerate();
  return static_cast<int>(styles_.size());
}

// ---- the tab ----

CLASSLIB_IMPLEMENT_RUNTIME(CFontsTab, CQfsPropertyPage)

namespace {


// A failed length query gives LB_ERR (-1) and ends as an empty string. The extra byte is for the
// terminator that LB_GETTEXT writes.
std::string ListItemText(HWND list, int index) {
  const LRESULT length = SendMessageA(list, LB_GETTEXTLEN, static_cast<WPARAM>(index), 0);
  std::string text(static_cast<std::size_t>(length > 0 ? length : 0) + 1, '\0');
  if (length > 0) SendMessageA(list, LB_GETTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text.data()));
  // LB_GETTEXTLEN may report more than the text really needs, so the string is cut at its
  // terminator.
  text.resize(std::strlen(text.c_str()));
  return text;
}

// Takes a copy of the texts. A missing list, or LB_ERR as the count, gives an empty vector.
std::vector<std::string> ListItems(HWND list) {
  std::vector<std::string> items;
  const int count = list ? static_cast<int>(SendMessageA(list, LB_GETCOUNT, 0, 0)) : 0;
  for (int i = 0; i < count; ++i) items.push_back(ListItemText(list, i));
  return items;
}

}  // namespace

// The range entries rely on consecutive control ids and name no notification code, so their
// handlers look at the high word of wparam themselves.
CLASSLIB_BEGIN_MESSAGE_MAP(CFontsTab, CQfsPropertyPage)
  OnCommandRange(kMoveSelected, kReturnAll, &CFontsTab::HandleMove),
  OnCommandRange(kAvailable, kEmbedded, &CFontsTab::HandleListNotice),
  OnCommandRange(kDocumentFonts, kInstalledFonts, &CFontsTab::HandleShowFonts),
  OnCommand(kEmbedAll, &CFontsTab::HandleEmbedAll, BN_CLICKED),
CLASSLIB_END_MESSAGE_MAP()

CFontsTab::CFontsTab(CPdfPropSheet& sheet) : CQfsPropertyPage(IDD_QF_FONTS_TAB, IDS_FONTS_TAB), sheet_(sheet) {}
CFontsTab::~CFontsTab() = default;

FontsSettings& CFontsTab::Settings() { return sheet_.FontsTab(); }

CFontList& CFontsTab::Installed() {
  // Enumerating every character set is slow: one list serves the tab while it lives.
  return installed_;
}

void CFontsTab::LoadSettings() { Settings().LoadSettings(sheet_.GetPrinterName().c_str()); }

// The setting is turned into 0 or 1 before it reaches the check box, and is written back only when
// the controls are being read.
void CFontsTab::DoDataExchange(CDataExchange* dx) {
  CQfsPropertyPage::DoDataExchange(dx);
  int all = Settings().embed_all ? 1 : 0;
  DDX_Check(dx, kEmbedAll, all);
  if (dx->m_bSaveAndValidate) Settings().embed_all = all == BST_CHECKED ? 1 : 0;
}

// The list box is asked first, so a choice on screen counts even when the registry has no value
// for it. Call this before FillLists(), which empties that box. With an empty key path the box
// alone decides.
bool CFontsTab::ChosenBefore(const std::string& face, const std::string& fonts_key_path) {
  if (SendDlgItemMessageA(m_hWnd, kEmbedded, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                          reinterpret_cast<LPARAM>(face.c_str())) != LB_ERR)
    return true;
  CRegistryKey fonts;
  return !fonts_key_path.empty() && fonts.OpenReadF(HKEY_CURRENT_USER, "%s\\Fonts", fonts_key_path.c_str()) &&
         fonts.GetDword(face.c_str(), 0) != 0;
}

void CFontsTab::FillLists(const std::vector<std::string>& embedded, const std::vector<std::string>& available) {
  const std::pair<int, const std::vector<std::string>*> lists[] = {{kEmbedded, &embedded}, {kAvailable, &available}};
  // Drawing is off while a list is refilled, which avoids flicker; turning it on again does not
  // repaint, hence the explicit invalidation.
  for (const auto& [id, names] : lists) {
    HWND list = GetDlgItem(id);
    if (!list) continue;
    ::SendMessageA(list, WM_SETREDRAW, FALSE, 0);
    ::SendMessageA(list, LB_RESETCONTENT, 0, 0);
    for (const std::string& name : *names) ::SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
    ::SendMessageA(list, WM_SETREDRAW, TRUE, 0);
    ::InvalidateRect(list, nullptr, TRUE);
  }
}

// Names are divided into two vectors first and the boxes are filled at the end, because
// ChosenBefore() still needs the old contents of the embedded box.
int CFontsTab::RefreshFontLists(int force) {
  if (!m_hWnd) return 1;
  // A hidden page notes the request and OnSetActive() carries it out, which spares reading the
  // fonts while nobody sees them.
  if (!force && sheet_.m_hWnd && sheet_.GetActivePage() != this) {
    refresh_pending_ = 1;
    return 1;
  }
  refresh_pending_ = 0;
  char path[MAX_PATH] = {};
  const std::string key_path = GetPrinterKeyPath(sheet_.GetPrinterName().c_str(), path) ? path : "";
  DWORD show_installed = 0;
  {
    CPrinterKey key(sheet_.GetPrinterName().c_str(), 0);
    show_installed = key.GetDword("ShowFonts", 0);
  }
  const bool embed_all = Settings().embed_all != 0;
  std::vector<std::string> embedded, available;
  // The documents' fonts are an option of the conversion window alone; anywhere else the installed
  // fonts are listed.
  if (!sheet_.m_hWnd || sheet_.GetMode() != kSheetWindow || show_installed == 1) {
    CFontList& installed = Installed();
    for (const char* name = installed.FirstName(); name; name = installed.NextName())
      (ChosenBefore(name, key_path) ? embedded : available).push_back(name);
    FillLists(embedded, available);
    UpdateControls();
    return 1;
  }
  // The fonts of the documents, through the job list's reader.
  CSpoolFileList* jobs = sheet_.JobList();
  std::vector<LOGFONTA> fonts;
  std::map<std::string, std::string> faces;
  if (jobs) {
    // The first call, without a buffer, asks for the number and the second fetches the records. A
    // failure of either leaves both boxes as they were.
    DWORD count = 0;
    if (!jobs->EnumFonts(0, nullptr, &count)) return 0;
    fonts.resize(count);
    if (count && !jobs->EnumFonts(0, fonts.data(), &count)) return 0;
    // The second call may change the count. The smaller number keeps the result within the buffer
    // and adds no blank records.
    fonts.resize(std::min<std::size_t>(count, fonts.size()));
    // Substitutes are applied before sorting, as the loop below recognises a repeated name by
    // comparing it with the one just before it.
    for (LOGFONTA& font : fonts) ApplyFontSubstitute(&font);
    if (!fonts.empty()) SortLogFonts(fonts.data(), static_cast<int>(fonts.size()));
    jobs->GetEmbFaceNames(&faces);
  }
  std::string previous;
  for (const LOGFONTA& font : fonts) {
    std::string name = font.lfFaceName;
    const auto mapped = faces.find(name);
    if (mapped != faces.end()) name = mapped->second;
    if (name == previous) continue;
    // The test below stops at its first yes, so the slow enumeration behind Contains() is put off
    // until a font is neither chosen nor covered by the switch.
    previous = name;
    // A font that is not installed (or a job's temporary font) is always embedded.
    const bool embed = embed_all || ChosenBefore(name, key_path) || !Installed().Contains(name.c_str());
    (embed ? embedded : available).push_back(name);
  }
  FillLists(embedded, available);
  UpdateControls();
  return 1;
}

// Saves what the boxes show, so they must be filled before this is called.
void CFontsTab::SaveFonts() {
  CPrinterKey printer(sheet_.GetPrinterName().c_str(), 1);
  if (!printer.GetKey()) return;
  CRegistryKey fonts;
  char path[MAX_PATH] = {};
  if (!GetPrinterKeyPath(sheet_.GetPrinterName().c_str(), path) || !fonts.CreateF(HKEY_CURRENT_USER, "%s\\Fonts", path))
    return;
  // While everything is embedded the single values stay untouched. They are what brings the
  // earlier division back when the switch is turned off.
  if (!Settings().embed_all) {
    // Fonts that are not installed are embedded anyway; their names are not kept.
    for (const std::string& name : ListItems(GetDlgItem(kEmbedded))) {
      // Contains() also refuses ".tmp" names, so the temporary fonts of jobs do not collect in the
      // registry.
      if (Installed().Contains(name.c_str())) fonts.SetDword(name.c_str(), 1);
    }
    // Deletes just the names shown; choices made for fonts of other documents remain.
    for (const std::string& name : ListItems(GetDlgItem(kAvailable))) fonts.DeleteValue(name.c_str());
  }
  fonts.SetDword("AlwaysEmbed", Settings().embed_all);
}

// SendMessage returns after the sheet has handled the message, so a cancel is dealt with before
// the caller goes on.
void CFontsTab::SendToSheet(UINT message) {
  if (sheet_.m_hWnd) ::SendMessageA(sheet_.m_hWnd, message, 0, 0);
}

// The order matters: the conversion is stopped before the choice changes and started after it is
// saved, since it reads the fonts from the key.
void CFontsTab::MoveFonts(int from, int to, int all) {
  SendToSheet(CancelConversionMessage());
  ListBoxMoveItems(GetDlgItem(from), GetDlgItem(to), all);
  SaveFonts();
  UpdateControls();
  SendToSheet(StartConversionMessage());
}

void CFontsTab::UpdateControls() {
  if (!m_hWnd) return;
  const bool hidden_choice = !sheet_.m_hWnd || sheet_.GetMode() != kSheetWindow;
  if (Settings().embed_all) {
    // Walks the siblings in window order from the first label to the last radio button, so it
    // depends on the order of controls in the template.
    for (HWND c = GetDlgItem(kAvailableLabel); c; c = ::GetWindow(c, GW_HWNDNEXT)) {
      const int id = ::GetDlgCtrlID(c);
      if (!(hidden_choice && id >= kListGroup && id <= kInstalledFonts)) ::ShowWindow(c, SW_SHOWNA);
      ::EnableWindow(c, FALSE);
      if (id == kInstalledFonts) break;
    }
  } else {
    for (int id : {kAvailableLabel, kAvailable, kEmbeddedLabel, kEmbedded, kListGroup, kDocumentFonts, kInstalledFonts})
      ::EnableWindow(GetDlgItem(id), hidden_choice && id >= kListGroup ? FALSE : TRUE);
    // LB_ERR is negative, so a failed count disables the button just as an empty list does.
    auto count = [this](int id, UINT message) { return static_cast<int>(::SendDlgItemMessageA(m_hWnd, id, message, 0, 0)); };
    ::EnableWindow(GetDlgItem(kMoveSelected), count(kAvailable, LB_GETSELCOUNT) > 0);
    ::EnableWindow(GetDlgItem(kReturnSelected), count(kEmbedded, LB_GETSELCOUNT) > 0);
    ::EnableWindow(GetDlgItem(kMoveAll), count(kAvailable, LB_GETCOUNT) > 0);
    ::EnableWindow(GetDlgItem(kReturnAll), count(kEmbedded, LB_GETCOUNT) > 0);
  }
  ::RedrawWindow(m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
}

BOOL CFontsTab::OnInitDialog() {
  CQfsPropertyPage::OnInitDialog();
  if (!sheet_.m_hWnd || sheet_.GetMode() != kSheetWindow) {
    CheckRadioButton(m_hWnd, kDocumentFonts, kInstalledFonts, kInstalledFonts);
    for (int id : {kListGroup, kDocumentFonts, kInstalledFonts}) {
      ::ShowWindow(GetDlgItem(id), SW_HIDE);
      ::EnableWindow(GetDlgItem(id), FALSE);
    }
  } else {
    CPrinterKey key(sheet_.GetPrinterName().c_str(), 0);
    CheckRadioButton(m_hWnd, kDocumentFonts, kInstalledFonts,
                     key.GetDword("ShowFonts", 0) == 1 ? kInstalledFonts : kDocumentFonts);
  }
  // The resize comes first because the buttons are placed from the list's final lower edge.
  ApplyPendingResize();
  // The buttons that move all fonts stand half a button below the end of the embedded list.
  const RECT list = [this] {
    RECT r = {};
    ::GetWindowRect(GetDlgItem(kEmbedded), &r);
    ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(&r), 2);
    return r;
  }();
  RECT all = {}, back = {};
  ::GetWindowRect(GetDlgItem(kMoveAll), &all);
  ::GetWindowRect(GetDlgItem(kReturnAll), &back);
  ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(&all), 2);
  ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(&back), 2);
  // With a list ending at 200 and buttons 24 high, the new top is 212. A button now at 190 gives
  // dy = 22, and both buttons move by that, keeping their distance.
  const int height = all.bottom - all.top, top = list.bottom + height / 2, dy = top - all.top;
  ::SetWindowPos(GetDlgItem(kMoveAll), nullptr, all.left, all.top + dy, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  ::SetWindowPos(GetDlgItem(kReturnAll), nullptr, back.left, back.top + dy, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  RefreshFontLists(1);
  // RefreshFontLists() returns early when the documents' fonts cannot be read; this call sets the
  // buttons in that case too.
  UpdateControls();
  ::SetFocus(GetDlgItem(kAvailable));
  return FALSE;  // the focus is set
}

BOOL CFontsTab::OnSetActive() {
  // Forced, so that the test for the active page cannot put the refresh off again.
  if (refresh_pending_) RefreshFontLists(1);
  const BOOL result = CQfsPropertyPage::OnSetActive();
  ::SetFocus(GetDlgItem(kAvailable));
  return result;
}

SIZE CFontsTab::OnSizeDelta(int dx, int dy) {
  SIZE delta = CQfsPropertyPage::OnSizeDelta(dx, dy);
  if (!m_hWnd || (!delta.cx && !delta.cy)) return delta;
  // The lists grow by whole items; the rest waits for the next change.
  const int item = static_cast<int>(::SendDlgItemMessageA(m_hWnd, kEmbedded, LB_GETITEMHEIGHT, 0, 0));
  // With items 13 high, a rest of 5 and a change of 10, the sum is 15: the lists grow by 13 and 2
  // is kept. Division truncates toward zero, so a sum of -5 shrinks nothing and is carried on. If
  // the item height is unknown the whole change is used.
  const int change = delta.cy + height_rest_;
  const int grow = item > 0 ? change / item * item : change;
  height_rest_ = change - grow;
  // The 20 is a starting size, not a limit. Each DeferWindowPos call may return a new handle,
  // which must replace the old one; after a null, nothing more is queued and the batch is not
  // ended.
  HDWP batch = ::BeginDeferWindowPos(20);
  for (int id : {kAvailable, kEmbedded}) {
    RECT r = {};
    ::GetWindowRect(GetDlgItem(id), &r);
    if (batch) batch = ::DeferWindowPos(batch, GetDlgItem(id), nullptr, 0, 0, r.right - r.left, r.bottom - r.top + grow,
                                        SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  // These controls keep their size and shift by the amount the lists grew, so the gaps stay the
  // same.
  for (int id : {kMoveAll, kReturnAll, kListGroup, kDocumentFonts, kInstalledFonts, kEmbedAll}) {
    RECT r = {};
    ::GetWindowRect(GetDlgItem(id), &r);
    ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(&r), 2);
    if (batch) batch = ::DeferWindowPos(batch, GetDlgItem(id), nullptr, r.left, r.top + grow, 0, 0,
                                        SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  if (batch) ::EndDeferWindowPos(batch);
  return delta;
}

bool CFontsTab::HandleMove(Message& m) {
  if (HIWORD(m.wparam) != BN_CLICKED) return false;
  // After a move of selected items the focus goes to the source list, because UpdateControls() may
  // have just disabled the button that was clicked.
  switch (LOWORD(m.wparam)) {
    case kMoveSelected:
      MoveFonts(kAvailable, kEmbedded, 0);
      ::SetFocus(GetDlgItem(kAvailable));
      break;
    case kReturnSelected:
      MoveFonts(kEmbedded, kAvailable, 0);
      ::SetFocus(GetDlgItem(kEmbedded));
      break;
    case kMoveAll:
      MoveFonts(kAvailable, kEmbedded, 1);
      break;
    default:
      MoveFonts(kEmbedded, kAvailable, 1);
      break;
  }
  m.result = 0;
  return true;
}

bool CFontsTab::HandleListNotice(Message& m) {
  const int id = LOWORD(m.wparam), code = HIWORD(m.wparam);
  // The first click of a double click has already selected the item, so moving the selection of
  // the clicked list is enough.
  if (code == LBN_DBLCLK) {
    MoveFonts(id, id == kAvailable ? kEmbedded : kAvailable, 0);
    ::SetFocus(GetDlgItem(id));
  } else if (code == LBN_SELCHANGE || code == LBN_SELCANCEL) {
    UpdateControls();
  } else {
    return false;
  }
  m.result = 0;
  return true;
}

bool CFontsTab::HandleShowFonts(Message& m) {
  if (HIWORD(m.wparam) != BN_CLICKED) return false;
  {
    // Stored before the refresh, which reads ShowFonts back from the key to decide what to list.
    // The block ends the key object first.
    CPrinterKey key(sheet_.GetPrinterName().c_str(), 1);
    if (key.GetKey()) key.SetDword("ShowFonts", LOWORD(m.wparam) == kInstalledFonts ? 1 : 0);
  }
  RefreshFontLists(1);
  m.result = 0;
  return true;
}

bool CFontsTab::HandleEmbedAll(Message& m) {
  // Brings the new state of the check box into the settings, on which the branch below and
  // SaveFonts() depend.
  UpdateData(TRUE);
  if (Settings().embed_all) {
    MoveFonts(kAvailable, kEmbedded, 1);
    UpdateControls();
  } else {
    // Both boxes are emptied before the refresh. The embedded one holds everything at this point,
    // and ChosenBefore() would take each name in it as chosen; once it is empty, the registry
    // values decide.
    SendToSheet(CancelConversionMessage());
    ::SendDlgItemMessageA(m_hWnd, kAvailable, LB_RESETCONTENT, 0, 0);
    ::SendDlgItemMessageA(m_hWnd, kEmbedded, LB_RESETCONTENT, 0, 0);
    RefreshFontLists(0);
    SaveFonts();
    SendToSheet(StartConversionMessage());
  }
  m.result = 0;
  return true;
}
