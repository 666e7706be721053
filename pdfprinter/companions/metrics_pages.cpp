// The Metrics page (the resolution the graphics driver reports and the unprintable margins, or
// both taken from another installed printer) and the Bitmaps page (down-sampling and JPEG
// compression of the job files' bitmaps) of the printer's document sheets.
#include <windows.h>
#include <commctrl.h>
#include <prsht.h>

#include <algorithm>
#include <cstring>
#include <cwchar>

#include "common/devmode_store.h"
#include "common/dlgfields.h"
#include "common/dlgrange.h"
#include "common/globals.h"
#include "common/msgbox.h"
#include "common/printer.h"
#include "common/profile.h"
#include "common/registry.h"
#include "common/strconv.h"
#include "companions/sheet_pages.h"
#include "qfx_ids.h"

namespace metrics_pages {

// Both pages' command handlers answer this id, each resetting its own page's controls.
constexpr int kDefaults = 104;

// Metrics page.
constexpr int kEmulate = 301, kEmulated = 309;
// The First and Last ids are the two ends handed to the range helpers. The ends need not ascend in
// number: the range that starts at 107 ends at kMillimetres, 77.
constexpr int kResolutionFirst = 107, kResolutions = 108, kOwnFirst = 109, kOwnResolution = 110, kOwnSpin = 251,
              kOwnLast = 111;
constexpr int kMarginLeft = 96, kMarginTop = 98, kMarginRight = 100, kMarginBottom = 102;
// CheckRadioButton clears the buttons from its first id to its last, so these two must stay
// neighbours with kInches the lower.
constexpr int kInches = 76, kMillimetres = 77;
// A value's position here is also its index in the combo box, so the box must keep the order of
// insertion: 600 is item 3.
constexpr WORD kStandardResolutions[] = {150, 300, 360, 600, 720, 1200, 1440};
// Must equal the number of standard resolutions, because the item for an own value is added right
// after them.
constexpr int kOwnItem = 7;
// On the Metrics page these limit both the spin control and the value read back. On the Bitmaps
// page they limit the spin control only.
constexpr int kMinResolution = 72, kMaxResolution = 2400;
// The compatibility bit that hides the emulation of another printer.
constexpr DWORD kNoEmulation = 0x40;

// Bitmaps page.
constexpr int kDownSample = 316, kDownSampleList = 3086, kOwnDownFirst = 3187, kOwnDown = 3179, kOwnDownSpin = 3180,
              kDownLast = 3232;
constexpr int kJpeg = 3189, kQuality = 230, kQualityText = 234, kQualityFirst = 231, kQualityLast = 232;
// Used when a stored list holds no usable number, and when the Bitmaps page would otherwise yield
// 0.
constexpr WORD kFallbackDownSample = 96;

bool Checked(HWND page, int id) { return IsDlgButtonChecked(page, id) == BST_CHECKED; }

// The whole text is selected so that typing replaces the old number.
void SelectAllAndFocus(HWND page, int id) {
  SetFocus(GetDlgItem(page, id));
  SendDlgItemMessageW(page, id, EM_SETSEL, 0, -1);
}

// The data goes to the index that CB_ADDSTRING returned, not to an assumed position. A negative
// answer means that the item was not added.
void AddResolutionItem(HWND list, WORD dpi, LPARAM data) {
  wchar_t number[16], text[64] = {};
  swprintf(number, 16, L"%u", dpi);
  LoadStringArgs(text, 64, IDS_DPI_FORMAT, number);
  const LRESULT item = SendMessageW(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
  if (item >= 0) SendMessageW(list, CB_SETITEMDATA, item, data);
}

// Item data 0 marks the entry for a typed value. The numbers offered for down-sampling are
// positive, so none of them can be mistaken for it.
void AddOwnItem(HWND list) {
  wchar_t text[64] = {};
  LoadStringArgs(text, 64, IDS_ZOOM_OWN_VALUE);
  const LRESULT item = SendMessageW(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
  if (item >= 0) SendMessageW(list, CB_SETITEMDATA, item, 0);
}

// ---- Metrics page ----

void ShowMargins(HWND page, const DriverDevMode& s) {
  const int ids[] = {kMarginLeft, kMarginTop, kMarginRight, kMarginBottom};
  const SHORT values[] = {s.priv.MarginLeft, s.priv.MarginTop, s.priv.MarginRight, s.priv.MarginBottom};
  for (int i = 0; i < 4; ++i) {
    // The settings keep thousandths of an inch whatever the unit shown: 250 appears as 0.250 in
    // inches and as 6.35 in millimetres.
    if (s.priv.Units == 1)
      SetDlgItemDouble(page, ids[i], values[i] / 1000.0, 3);
    else
      SetDlgItemDouble(page, ids[i], values[i] * 25.4 / 1000.0, 2);
  }
}

// A margin as typed, in thousandths of an inch; nothing below 0, nothing past what the block holds.
SHORT ReadMargin(HWND page, int id, int units) {
  double value = GetDlgItemDouble(page, id);
  // Written as a negated comparison so that a value that is not a number also gives 0.
  if (!(value > 0)) return 0;
  // Typing 0.5 inches gives 500, and 25.4 millimetres gives 1000.
  value = units == 1 ? value * 1000.0 : value * 1000.0 / 25.4;
  // The limit is applied while the value is still a double, because converting one that does not
  // fit a SHORT is undefined.
  return static_cast<SHORT>(std::min(value, 32767.0));
}

// The units must be those the fields show at this moment, not those about to be chosen, or the
// typed numbers are converted by the wrong factor.
void ReadMargins(HWND page, int units, DriverDevMode* s) {
  s->priv.MarginLeft = ReadMargin(page, kMarginLeft, units);
  s->priv.MarginTop = ReadMargin(page, kMarginTop, units);
  s->priv.MarginRight = ReadMargin(page, kMarginRight, units);
  s->priv.MarginBottom = ReadMargin(page, kMarginBottom, units);
  s->priv.ValidFlags |= kValidMarginLeft | kValidMarginTop | kValidMarginRight | kValidMarginBottom;
}

// A resolution outside the table selects the own item: 400 gives item 7, 600 gives item 3. The
// edit field receives the number in either case, so that a later switch to the own item starts
// from it. The combo box must already be filled.
void SelectResolution(HWND page, int dpi) {
  int item = kOwnItem;
  for (int i = 0; i < kOwnItem; ++i)
    if (kStandardResolutions[i] == dpi) item = i;
  SendDlgItemMessageW(page, kResolutions, CB_SETCURSEL, item, 0);
  SetDlgItemInt(page, kOwnResolution, static_cast<UINT>(dpi), FALSE);
}

// Derives what is shown and enabled from the current selection and check box, so it has to run
// after each change made to them by code. The emulation state is applied last: where the two
// ranges overlap, its disabling wins over the enabling before it.
void UpdateMetricsStates(HWND page) {
  const bool own = SendDlgItemMessageW(page, kResolutions, CB_GETCURSEL, 0, 0) == kOwnItem;
  ShowDlgItemRange(page, kOwnFirst, kOwnLast, own ? 1 : 0, own ? 1 : 0);
  EnableDlgItemRange(page, kResolutionFirst, kMillimetres, Checked(page, kEmulate) ? 0 : 1);
}

// The emulated printer's resolution and unprintable margins, as its driver reports them upright.
void TakePrinterMetrics(HWND page, PropSheetContext* context) {
  HWND list = GetDlgItem(page, kEmulated);
  const LRESULT item = SendMessageW(list, CB_GETCURSEL, 0, 0);
  if (item == CB_ERR) return;
  wchar_t name[260] = {};
  // CB_GETLBTEXT takes no buffer size, so the length is checked first. 259 characters and the
  // terminating zero just fit.
  if (SendMessageW(list, CB_GETLBTEXTLEN, item, 0) >= 260) return;
  SendMessageW(list, CB_GETLBTEXT, item, reinterpret_cast<LPARAM>(name));
  CPrinter printer(name, 0, nullptr, nullptr);
  if (!printer.GetDC() || !printer.GetDevMode()) return;
  // Set before anything is measured, so that left and top mean the same edges whatever orientation
  // the printer is set to.
  printer.SetOrientation(DMORIENT_PORTRAIT);
  const SIZE dpi = printer.GetResolution();
  // Both values are divisors in the margin calculations below.
  if (dpi.cx <= 0 || dpi.cy <= 0) return;
  const RECT sheet = printer.GetPaperRect();
  const RECT printable = printer.GetPrintableRect();
  // The page shows one resolution, and the vertical one is taken. The margins below still use the
  // resolution of their own axis, which matters for a printer with 600 by 1200 dpi.
  SelectResolution(page, dpi.cy);
  UpdateMetricsStates(page);
  // A copy carries the current units to ShowMargins. The settings themselves stay as they are, and
  // the new margins live only in the fields until those are read.
  DriverDevMode shown = context->settings;
  // Pixels become thousandths of an inch, rounded to the nearest: 100 pixels at 600 dpi give 167.
  shown.priv.MarginLeft = static_cast<SHORT>(MulDiv(printable.left - sheet.left, 1000, dpi.cx));
  shown.priv.MarginTop = static_cast<SHORT>(MulDiv(printable.top - sheet.top, 1000, dpi.cy));
  shown.priv.MarginRight = static_cast<SHORT>(MulDiv(sheet.right - printable.right, 1000, dpi.cx));
  shown.priv.MarginBottom = static_cast<SHORT>(MulDiv(sheet.bottom - printable.bottom, 1000, dpi.cy));
  ShowMargins(page, shown);
}

// Selects the stored printer if it is still installed, else the default printer, else the first
// item. Selecting does not take over any metrics, since CB_SETCURSEL sends no CBN_SELCHANGE.
void FillEmulatedPrinters(HWND page, const DriverDevMode& s) {
  HWND list = GetDlgItem(page, kEmulated);
  CProfile profile;
  for (const wchar_t* name = profile.GetFirstKey(L"Devices"); name; name = profile.GetNextKey())
    SendMessageW(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
  // The stored name may fill its field without a terminating zero. The extra zeroed byte ends it
  // here.
  char em[sizeof s.priv.PrinterEm + 1] = {};
  std::memcpy(em, s.priv.PrinterEm, sizeof s.priv.PrinterEm);
  wchar_t wanted[sizeof s.priv.PrinterEm + 1] = {};
  AnsiToWide(wanted, sizeof s.priv.PrinterEm + 1, em, CP_ACP);
  LRESULT item = wanted[0] ? SendMessageW(list, CB_FINDSTRINGEXACT, -1, reinterpret_cast<LPARAM>(wanted)) : CB_ERR;
  if (item == CB_ERR) {
    wchar_t fallback[MAX_PATH] = {};
    DWORD size = MAX_PATH;
    if (GetDefaultPrinterW(fallback, &size))
      item = SendMessageW(list, CB_FINDSTRINGEXACT, -1, reinterpret_cast<LPARAM>(fallback));
  }
  SendMessageW(list, CB_SETCURSEL, item == CB_ERR ? 0 : item, 0);
}

// The order matters. The resolutions must be in the list before one is selected, and
// UpdateMetricsStates comes last because it reads the selection and the check box set above.
void FillMetricsPage(HWND page, PropSheetContext* context) {
  const DriverDevMode& s = context->settings;
  CheckDlgButton(page, kEmulate, s.priv.AutoEm ? BST_CHECKED : BST_UNCHECKED);
  FillEmulatedPrinters(page, s);
  if (CommonGlobals.Compatibility & kNoEmulation) {
    RECT combo{};
    GetWindowRect(GetDlgItem(page, kEmulated), &combo);
    ShowDlgItemRange(page, kEmulate, kEmulated, 0, 0);
    // The remaining controls move up by the height of the hidden combo box, closing the gap.
    OffsetDlgItemRange(page, kResolutionFirst, kMillimetres, 0, -(combo.bottom - combo.top));
  }
  HWND list = GetDlgItem(page, kResolutions);
  for (WORD dpi : kStandardResolutions) AddResolutionItem(list, dpi, dpi);
  AddOwnItem(list);
  SelectResolution(page, s.priv.Resolution);
  SendDlgItemMessageW(page, kOwnSpin, UDM_SETRANGE32, kMinResolution, kMaxResolution);
  ShowMargins(page, s);
  CheckRadioButton(page, kInches, kMillimetres, s.priv.Units == 1 ? kInches : kMillimetres);
  UpdateMetricsStates(page);
}

// Reads the controls alike whether or not a printer is emulated: TakePrinterMetrics has already
// put the other printer's values into the same fields. The units are stored before the margins
// because ReadMargins needs them to interpret the numbers.
int ReadMetricsPage(HWND page, PropSheetContext*, DriverDevMode* s, bool) {
  s->priv.AutoEm = Checked(page, kEmulate) ? 1 : 0;
  s->priv.ValidFlags |= kValidAutoEm;
  HWND list = GetDlgItem(page, kEmulated);
  const LRESULT item = SendMessageW(list, CB_GETCURSEL, 0, 0);
  if (item != CB_ERR && SendMessageW(list, CB_GETLBTEXTLEN, item, 0) < 260) {
    wchar_t name[260] = {};
    SendMessageW(list, CB_GETLBTEXT, item, reinterpret_cast<LPARAM>(name));
    // Starts zeroed and is copied whole, so a shorter name leaves no rest of a longer one in the
    // settings. The last byte is forced to zero, which cuts a name that is too long.
    char em[sizeof s->priv.PrinterEm] = {};
    WideToAnsi(em, sizeof em, name, CP_ACP);
    em[sizeof em - 1] = 0;
    std::memcpy(s->priv.PrinterEm, em, sizeof em);
  }
  const LRESULT chosen = SendDlgItemMessageW(page, kResolutions, CB_GETCURSEL, 0, 0);
  int dpi;
  if (chosen == kOwnItem) {
    BOOL ok = FALSE;
    dpi = static_cast<int>(GetDlgItemInt(page, kOwnResolution, &ok, TRUE));
    // An empty or unreadable field counts as 0 and so becomes 72, and 5000 becomes 2400.
    dpi = std::clamp(ok ? dpi : 0, kMinResolution, kMaxResolution);
  } else {
    // With nothing selected, CB_ERR is -1 and the clamp turns it into item 0, which is 150 dpi.
    dpi = kStandardResolutions[std::clamp(static_cast<int>(chosen), 0, kOwnItem - 1)];
  }
  s->priv.Resolution = static_cast<WORD>(dpi);
  s->priv.ValidFlags |= kValidResolution;
  // The public fields that name the resolution follow, so that the block tells one resolution.
  if (s->dm.dmFields & DM_PRINTQUALITY) s->dm.dmPrintQuality = static_cast<short>(dpi);
  if (s->dm.dmFields & DM_YRESOLUTION) s->dm.dmYResolution = static_cast<short>(dpi);
  s->priv.Units = Checked(page, kInches) ? 1 : 2;
  s->priv.ValidFlags |= kValidUnits;
  ReadMargins(page, s->priv.Units, s);
  return 0;
}

// True means that the command is dealt with, and MetricsPageProc then does not pass it on to
// PageMessage.
bool MetricsCommand(HWND page, int id, int notification) {
  PropSheetContext* context = ContextOf(page);
  if (!context) return false;
  DriverDevMode& s = context->settings;
  switch (id) {
    case kInches:
    case kMillimetres: {
      const WORD units = id == kInches ? 1 : 2;
      // Choosing the unit already in use does nothing, which spares the fields a needless round of
      // conversion.
      if (Checked(page, id) && units != s.priv.Units) {
        // The fields are read in the old unit before the new one is stored, then shown again: 0.5
        // inches becomes 500 and then 12.70 millimetres.
        ReadMargins(page, s.priv.Units, &s);
        s.priv.Units = units;
        ShowMargins(page, s);
      }
      return true;
    }
    case kDefaults: {
      DriverDevMode defaults;
      InitDriverDevMode(nullptr, &defaults);
      CheckDlgButton(page, kEmulate, BST_UNCHECKED);
      SelectResolution(page, 300);
      // The settings' units record what the fields are showing. They must follow the defaults
      // here, or the next change of unit would misread the margins.
      s.priv.Units = defaults.priv.Units;
      ShowMargins(page, defaults);
      CheckRadioButton(page, kInches, kMillimetres, defaults.priv.Units == 1 ? kInches : kMillimetres);
      UpdateMetricsStates(page);
      return true;
    }
    case kResolutions:
      if (notification != CBN_SELCHANGE) return true;
      UpdateMetricsStates(page);
      // Comes after the update of states, because a hidden or disabled field cannot take the
      // focus.
      if (SendDlgItemMessageW(page, kResolutions, CB_GETCURSEL, 0, 0) == kOwnItem) SelectAllAndFocus(page, kOwnResolution);
      return true;
    case kEmulate:
      UpdateMetricsStates(page);
      if (Checked(page, kEmulate)) {
        if (SendDlgItemMessageW(page, kEmulated, CB_GETCURSEL, 0, 0) == CB_ERR)
          SendDlgItemMessageW(page, kEmulated, CB_SETCURSEL, 0, 0);
        TakePrinterMetrics(page, context);
      }
      return true;
    case kEmulated:
      if (notification != CBN_SELCHANGE) return true;
      // Picking a printer implies emulating it. Setting the check box from code sends no click, so
      // the work of the kEmulate case is repeated here.
      CheckDlgButton(page, kEmulate, BST_CHECKED);
      UpdateMetricsStates(page);
      TakePrinterMetrics(page, context);
      return true;
    default:
      return false;
  }
}

// ---- Bitmaps page ----

void SelectDownSample(HWND page, WORD dpi) {
  // Searches by item data, so 0 finds the own item. Without a match the selection stays as it was,
  // which is why FillBitmapsPage clears it first and then tests for CB_ERR.
  HWND list = GetDlgItem(page, kDownSampleList);
  const int count = static_cast<int>(SendMessageW(list, CB_GETCOUNT, 0, 0));
  for (int i = 0; i < count; ++i)
    if (SendMessageW(list, CB_GETITEMDATA, i, 0) == dpi) {
      SendMessageW(list, CB_SETCURSEL, i, 0);
      return;
    }
}

// When the overrides loaded for this printer carry a compression setting, the down-sampling
// controls disappear altogether. Otherwise the check box and the selected item decide. The quality
// controls follow the JPEG box in both cases.
void UpdateBitmapsStates(HWND page, const PropSheetContext* context) {
  DriverDevMode fixed;
  LoadUserDriverDevMode(nullptr, context->printer, kLoadOnlyFound | kLoadOverrides, &fixed);
  if (fixed.priv.ValidFlags & kValidCompression) {
    ShowDlgItemRange(page, kDownSample, kDownLast, 0, 0);
  } else {
    HWND list = GetDlgItem(page, kDownSampleList);
    const bool on = Checked(page, kDownSample);
    // The list is empty when just one value is on offer. FillBitmapsPage has then put that value
    // into the check box's caption.
    if (SendMessageW(list, CB_GETCOUNT, 0, 0) > 0) {
      ShowDlgItemRange(page, kDownSampleList, kDownSampleList, 1, on ? 1 : 0);
      const LRESULT item = SendMessageW(list, CB_GETCURSEL, 0, 0);
      const bool own = item != CB_ERR && SendMessageW(list, CB_GETITEMDATA, item, 0) == 0;
      // The own field appears with the own item, but accepts input only while down-sampling is on.
      ShowDlgItemRange(page, kOwnDownFirst, kDownLast, own ? 1 : 0, own && on ? 1 : 0);
    } else {
      ShowDlgItemRange(page, kDownSampleList, kDownLast, 0, 0);
    }
  }
  const bool jpeg = Checked(page, kJpeg);
  ShowDlgItemRange(page, kQualityFirst, kQualityLast, jpeg ? 1 : 0, jpeg ? 1 : 0);
}

// The check box as wide as its caption, the list right after it.
void FitDownSampleCaption(HWND page) {
  // Measures the caption as it stands, so the text must be set before this runs.
  HWND box = GetDlgItem(page, kDownSample);
  HWND list = GetDlgItem(page, kDownSampleList);
  if (!box) return;
  const SIZE extent = CaptionExtent(box);
  RECT r{};
  GetWindowRect(box, &r);
  // GetWindowRect answers in screen coordinates, while SetWindowPos places a child relative to its
  // page. The rectangle is converted as two points.
  MapWindowPoints(nullptr, page, reinterpret_cast<POINT*>(&r), 2);
  // One and a half check mark widths leave room for the box and its gap: a metric of 15 adds 22 to
  // the text's width.
  const int width = GetSystemMetrics(SM_CXMENUCHECK) * 3 / 2 + extent.cx;
  SetWindowPos(box, nullptr, 0, 0, width, r.bottom - r.top, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  if (!list) return;
  RECT l{};
  GetWindowRect(list, &l);
  MapWindowPoints(nullptr, page, reinterpret_cast<POINT*>(&l), 2);
  SetWindowPos(list, nullptr, r.left + width, l.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void ShowQuality(HWND page) {
  SetDlgItemInt(page, kQualityText, static_cast<UINT>(SendDlgItemMessageW(page, kQuality, TBM_GETPOS, 0, 0)), FALSE);
}

void FillBitmapsPage(HWND page, PropSheetContext* context) {
  // Not const, because a stored value that the list does not offer may be replaced below.
  DriverDevMode& s = context->settings;
  CheckDlgButton(page, kDownSample, (s.priv.Compression & kCompressDownsample) ? BST_CHECKED : BST_UNCHECKED);
  WORD values[kMaxDownSample];
  const int count = LoadDownSampleList(values);
  HWND list = GetDlgItem(page, kDownSampleList);
  bool has_own = false;
  for (int i = 0; i < count; ++i) {
    if (values[i] == kDownSampleOwn) {
      AddOwnItem(list);
      has_own = true;
    } else {
      AddResolutionItem(list, values[i], values[i]);
    }
  }
  SendMessageW(list, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
  SelectDownSample(page, s.priv.ResDownSamp);
  // A value missing from the list goes to the own item if there is one. Otherwise the first value
  // replaces it: with the list "100,200", a stored 130 becomes 100 in the settings too.
  if (SendMessageW(list, CB_GETCURSEL, 0, 0) == CB_ERR) {
    if (has_own) {
      SelectDownSample(page, 0);
    } else {
      SendMessageW(list, CB_SETCURSEL, 0, 0);
      s.priv.ResDownSamp = values[0];
    }
  }
  SetDlgItemInt(page, kOwnDown, s.priv.ResDownSamp, FALSE);
  wchar_t caption[128] = {};
  if (count == 1) {
    wchar_t number[16];
    swprintf(number, 16, L"%u", values[0]);
    LoadStringArgs(caption, 128, IDS_DOWNSAMPLE_ONE, number);
    // Emptied only after the selection above, which needed the item. UpdateBitmapsStates then
    // hides the list, and ReadBitmapsPage finds no selection and keeps the value it was given.
    SendMessageW(list, CB_RESETCONTENT, 0, 0);
  } else {
    LoadStringArgs(caption, 128, IDS_DOWNSAMPLE);
  }
  SetDlgItemTextW(page, kDownSample, caption);
  SendDlgItemMessageW(page, kOwnDownSpin, UDM_SETRANGE32, kMinResolution, kMaxResolution);
  FitDownSampleCaption(page);
  CheckDlgButton(page, kJpeg, (s.priv.Compression & kCompressJpeg) ? BST_CHECKED : BST_UNCHECKED);
  // The range goes before the position, as a trackbar keeps its position within its range.
  SendDlgItemMessageW(page, kQuality, TBM_SETRANGE, TRUE, MAKELPARAM(0, 100));
  SendDlgItemMessageW(page, kQuality, TBM_SETPOS, TRUE, s.priv.JpegQuality);
  ShowQuality(page);
  UpdateBitmapsStates(page, context);
}

int ReadBitmapsPage(HWND page, PropSheetContext*, DriverDevMode* s, bool) {
  // Changes one bit of Compression and keeps the others, so down-sampling and JPEG can be set
  // independently.
  auto set_bit = [s](WORD bit, bool on) {
    s->priv.Compression = static_cast<WORD>(on ? (s->priv.Compression | bit) : (s->priv.Compression & ~bit));
  };
  set_bit(kCompressDownsample, Checked(page, kDownSample));
  HWND list = GetDlgItem(page, kDownSampleList);
  const LRESULT item = SendMessageW(list, CB_GETCURSEL, 0, 0);
  if (item != CB_ERR) {
    UINT dpi = static_cast<UINT>(SendMessageW(list, CB_GETITEMDATA, item, 0));
    if (dpi == 0) {
      BOOL ok = FALSE;
      dpi = GetDlgItemInt(page, kOwnDown, &ok, FALSE);
      // An unreadable number or one above 65535 becomes 0 and then the fallback of 96. Other typed
      // values are kept as they are, even outside the spin control's range.
      if (!ok || dpi > 0xFFFF) dpi = 0;
    }
    s->priv.ResDownSamp = static_cast<WORD>(dpi);
  }
  if (s->priv.ResDownSamp == 0) s->priv.ResDownSamp = kFallbackDownSample;
  set_bit(kCompressJpeg, Checked(page, kJpeg));
  s->priv.JpegQuality = static_cast<WORD>(SendDlgItemMessageW(page, kQuality, TBM_GETPOS, 0, 0));
  s->priv.ValidFlags |= kValidCompression | kValidResDownSamp | kValidJpegQuality;
  return 0;
}

// The defaults go into the controls only. The settings receive them when ReadBitmapsPage reads the
// page.
bool BitmapsCommand(HWND page, int id, int notification) {
  PropSheetContext* context = ContextOf(page);
  if (!context) return false;
  switch (id) {
    case kDefaults: {
      DriverDevMode defaults;
      InitDriverDevMode(nullptr, &defaults);
      CheckDlgButton(page, kDownSample,
                     (defaults.priv.Compression & kCompressDownsample) ? BST_CHECKED : BST_UNCHECKED);
      SelectDownSample(page, defaults.priv.ResDownSamp);
      CheckDlgButton(page, kJpeg, (defaults.priv.Compression & kCompressJpeg) ? BST_CHECKED : BST_UNCHECKED);
      SendDlgItemMessageW(page, kQuality, TBM_SETPOS, TRUE, defaults.priv.JpegQuality);
      ShowQuality(page);
      UpdateBitmapsStates(page, context);
      return true;
    }
    case kDownSample:
    case kJpeg:
      UpdateBitmapsStates(page, context);
      return true;
    case kDownSampleList: {
      if (notification != CBN_SELCHANGE) return true;
      UpdateBitmapsStates(page, context);
      const LRESULT item = SendDlgItemMessageW(page, kDownSampleList, CB_GETCURSEL, 0, 0);
      if (item != CB_ERR && SendDlgItemMessageW(page, kDownSampleList, CB_GETITEMDATA, item, 0) == 0)
        SelectAllAndFocus(page, kOwnDown);
      return true;
    }
    default:
      return false;
  }
}

}  // namespace metrics_pages

// The user's list wins over the machine's, and the built-in one serves when neither exists. The
// result is in ascending order, keeps duplicates and has at least one entry, on which
// FillBitmapsPage relies when it takes the first value. The buffer must hold kMaxDownSample
// values, or may be null when only the count is wanted.
int LoadDownSampleList(WORD* buffer) {
  WORD values[kMaxDownSample];
  int count = 0;
  wchar_t text[1024] = {};
  if (GetSettingString(HKEY_CURRENT_USER, L"DownSample", text, 1024) ||
      GetSettingString(HKEY_LOCAL_MACHINE, L"DownSample", text, 1024)) {
    // Every positive number of the list that a resolution can hold; the first 32 of them.
    for (wchar_t* p = text; *p && count < kMaxDownSample;) {
      wchar_t* end = nullptr;
      const long value = std::wcstol(p, &end, 10);
      // Text without digits leaves end at p. Zero, negative and too large numbers are dropped as
      // well, so "300,0,abc,72" yields 72 and 300.
      if (end != p && value > 0 && value <= 0xFFFF) values[count++] = static_cast<WORD>(value);
      // The walk goes on from the next comma, not from where the number ended, so "150dpi,300"
      // still gives both numbers.
      wchar_t* comma = std::wcschr(p, L',');
      if (!comma) break;
      p = comma + 1;
    }
    if (count == 0) values[count++] = metrics_pages::kFallbackDownSample;
  } else {
    for (WORD value : {72, 75, 96, 100, 120, 150, 200, 300, 0xFFFF}) values[count++] = value;
  }
  std::sort(values, values + count);
  if (buffer) std::copy(values, values + count, buffer);
  return count;
}

// Commands the page knows are finished here. Everything else goes to PageMessage, which is handed
// this page's fill and read functions.
INT_PTR CALLBACK MetricsPageProc(HWND page, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_COMMAND && metrics_pages::MetricsCommand(page, LOWORD(wparam), HIWORD(wparam))) return TRUE;
  return PageMessage(page, message, wparam, lparam, metrics_pages::FillMetricsPage, metrics_pages::ReadMetricsPage);
}

INT_PTR CALLBACK BitmapsPageProc(HWND page, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_COMMAND && metrics_pages::BitmapsCommand(page, LOWORD(wparam), HIWORD(wparam))) return TRUE;
  // The message carries the window of the control that scrolled, which tells the quality slider
  // from any other source.
  if (message == WM_HSCROLL && reinterpret_cast<HWND>(lparam) == GetDlgItem(page, metrics_pages::kQuality)) {
    metrics_pages::ShowQuality(page);
    return TRUE;
  }
  return PageMessage(page, message, wparam, lparam, metrics_pages::FillBitmapsPage, metrics_pages::ReadBitmapsPage);
}
