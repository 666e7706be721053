/*
 * Builds the printer's document and device property sheets and turns what their pages hold into
 * stored settings. The INIT call allocates one PropSheetContext, hands it to this library's pages
 * through their lParam and keeps it in info->UserData until the DESTROY call deletes it.
 * PageMessage is the shared body of a page procedure: it ties the window to that context, checks
 * the page when it is left and reads it when it is applied. The context counts the pages whose
 * dialogs were created, and the last one applied triggers ApplySheet. Calls without a sheet record
 * bypass this and go to DrvDocumentProperties.
 */
#include "companions/property_sheets.h"

#include <prsht.h>

#include <cstring>
#include <new>
#include <vector>

#include "base/gdi.h"
#include "common/devmode.h"
#include "common/devmode_store.h"
#include "common/dispatcherclient.h"
#include "common/globals.h"
#include "common/identity.h"
#include "common/packageprinters.h"
#include "common/papers.h"
#include "companions/capabilities.h"
#include "common/packagehelp.h"
#include "companions/sheet_pages.h"

namespace {

constexpr WORD kSetupTemplate = 30, kMetricsTemplate = 35, kBitmapsTemplate = 1007, kVersionTemplate = 36;
constexpr int kVersionText = 149, kNoticeText = 317, kVersionPicture = 3087;
// Help: the dialog's own button and the class library's help command.
constexpr int kHelpCommand = 9, kHelpCommandLibrary = 57670;

// The last page to read its controls stores the sheet: into the caller's output in the caller's
// layout, as the user's settings when asked, and reports the result to the common interface.
void ApplySheet(PropSheetContext* context) {
  const auto* layout =
      context->input_layout.empty() ? nullptr : reinterpret_cast<const DEVMODEW*>(context->input_layout.data());
  if (context->output)
    CopyDevModeWithPrivate(context->output, sizeof(DriverDevMode), &context->settings.dm, sizeof(DriverDevMode),
                           layout, static_cast<DWORD>(context->input_layout.size()));
  if (context->mode_flags & kUserDefault) {
    SaveUserDriverDevMode(context->printer, &context->settings);
    WriteSpoolerDevMode(context->printer, &context->settings, IsUserAdmin() != 0, 1);
  }
  // The interface wants a page handle with the result, so the first page's stands for the sheet,
  // whichever page was applied last.
  if (context->info.pfnComPropSheet)
    context->info.pfnComPropSheet(context->info.hComPropSheet, CPSFUNC_SET_RESULT,
                                  reinterpret_cast<LPARAM>(context->pages[0]), CPSUI_OK);
  if (context->mode_flags & kUserDefault) PublishPrinterSettings(context->printer);
}

// Counts down what KeepContext counted up. With two pages opened the first apply leaves 1 and the
// second reaches 0, which stores the sheet. The positive check keeps the count from going below
// zero.
void PageApplied(PropSheetContext* context) {
  if (context->page_count > 0 && --context->page_count == 0) ApplySheet(context);
}

// For WM_INITDIALOG, whose lParam points to the page record; that record's own lParam is the
// context PageRecord put there. Windows creates a page's dialog when it is first shown, so
// page_count covers opened pages, not those merely added.
PropSheetContext* KeepContext(HWND page, LPARAM init) {
  auto* context = reinterpret_cast<PropSheetContext*>(reinterpret_cast<const PROPSHEETPAGEW*>(init)->lParam);
  SetWindowLongPtrW(page, DWLP_USER, reinterpret_cast<LONG_PTR>(context));
  ++context->page_count;
  return context;
}

}  // namespace

// Null until WM_INITDIALOG has stored the context and again after WM_NCDESTROY, so callers must
// check it.
PropSheetContext* ContextOf(HWND page) {
  return reinterpret_cast<PropSheetContext*>(GetWindowLongPtrW(page, DWLP_USER));
}

SIZE CaptionExtent(HWND control) {
  wchar_t text[128] = {};
  GetWindowTextW(control, text, 128);
  gdi::WindowDC dc(control);
  // A fresh window DC holds the system font, so the control's own font is selected first;
  // otherwise the extent would not match what is drawn.
  gdi::Selection font(dc.get(), reinterpret_cast<HGDIOBJ>(SendMessageW(control, WM_GETFONT, 0, 0)));
  SIZE extent{};
  GetTextExtentPoint32W(dc.get(), text, lstrlenW(text), &extent);
  return extent;
}

INT_PTR PageMessage(HWND page, UINT message, WPARAM wparam, LPARAM lparam, FillPage fill, ReadPage read) {
  switch (message) {
    case WM_INITDIALOG:
      // KeepContext is evaluated before fill is called, so messages that filling the controls
      // sends back to the page already find the context.
      fill(page, KeepContext(page, lparam));
      return TRUE;
    case WM_NOTIFY: {
      PropSheetContext* context = ContextOf(page);
      const auto* header = reinterpret_cast<const NMHDR*>(lparam);
      if (!context) return FALSE;
      if (header->code == PSN_KILLACTIVE) {
        // Checked into a scratch copy: the sheet's settings change only when it is applied.
        DriverDevMode scratch = context->settings;
        const int stay = read ? read(page, context, &scratch, true) : 0;
        // The return value TRUE says the message was handled; the sheet takes the answer from
        // DWLP_MSGRESULT, where TRUE keeps the page in front.
        SetWindowLongPtrW(page, DWLP_MSGRESULT, stay ? TRUE : FALSE);
        return TRUE;
      }
      if (header->code == PSN_APPLY) {
        // Applied pages write in turn into the same settings, which ApplySheet stores after the
        // last of them. A page without a read function has nothing to refuse.
        const int invalid = read ? read(page, context, &context->settings, false) : 0;
        if (invalid) {
          SetWindowLongPtrW(page, DWLP_MSGRESULT, PSNRET_INVALID);
          return TRUE;
        }
        PageApplied(context);
        SetWindowLongPtrW(page, DWLP_MSGRESULT, PSNRET_NOERROR);
        return TRUE;
      }
      if (header->code == PSN_HELP) {
        ShowPackageHelp(page);
        return TRUE;
      }
      return FALSE;
    }
    case WM_HELP:
      ShowPackageHelp(page);
      return TRUE;
    case WM_COMMAND:
      if (LOWORD(wparam) == kHelpCommand || LOWORD(wparam) == kHelpCommandLibrary) {
        ShowPackageHelp(page);
        return TRUE;
      }
      return FALSE;
    case WM_NCDESTROY:
      // The window lets go of the context but does not free it: it is shared by the sheet's pages
      // and belongs to the DESTROY call.
      SetWindowLongPtrW(page, DWLP_USER, 0);
      return FALSE;
    default:
      return FALSE;
  }
}

namespace {

// The product picture centred over the version text, in the space above it.
void CenterVersionPicture(HWND page) {
  HWND picture = GetDlgItem(page, kVersionPicture);
  HWND text = GetDlgItem(page, kVersionText);
  if (!picture || !text) return;
  RECT p{}, t{};
  GetWindowRect(picture, &p);
  GetWindowRect(text, &t);
  // SetWindowPos places a child in its parent's client coordinates, so both screen rectangles are
  // converted, each as two points.
  MapWindowPoints(nullptr, page, reinterpret_cast<POINT*>(&p), 2);
  MapWindowPoints(nullptr, page, reinterpret_cast<POINT*>(&t), 2);
  const int width = p.right - p.left, height = p.bottom - p.top;
  // Text from 20 to 220 with its top at 100 puts a 60 by 40 picture at x = (240 - 60) / 2 = 90 and
  // y = (100 - 40) / 2 = 30.
  SetWindowPos(picture, nullptr, (t.left + t.right - width) / 2, (t.top - height) / 2, 0, 0,
               SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// There is nothing to read here, yet the page counts like the others: when it is the one page
// opened, its apply completes the sheet.
INT_PTR CALLBACK VersionPageProc(HWND page, UINT message, WPARAM wparam, LPARAM lparam) {
  return PageMessage(
      page, message, wparam, lparam,
      [](HWND p, PropSheetContext*) {
        CenterVersionPicture(p);
        wchar_t text[300];
        wsprintfW(text, L"%s %s", CommonGlobals.AppTitleFull, L"2.46");
        SetDlgItemTextW(p, kVersionText, text);
        SetDlgItemTextW(p, kNoticeText, CommonGlobals.Copyright);
      },
      nullptr);
}

SheetPageRecord PageRecord(WORD dialog, DLGPROC procedure, PropSheetContext* context) {
  SheetPageRecord page{};
  page.dwSize = 48;  // the record without the later members, as every system reads it
  page.dwFlags = PSP_HASHELP;
  page.hInstance = CommonGlobals.ResourceModule;
  page.pszTemplate = MAKEINTRESOURCEW(dialog);
  page.pfnDlgProc = procedure;
  page.lParam = reinterpret_cast<LPARAM>(context);
  return page;
}

// Answers 1 on every return, also without a header or memory; UserData is then still 0 and DESTROY
// has nothing to delete.
LONG InitSheet(PROPSHEETUI_INFO* info, bool device) {
  {
    CDispatcher client(CommonGlobals.Names.DispWndClass, CommonGlobals.DispatcherPipeBase);
    client.RunOnce(L"HandlePropSheets");
  }
  info->UserData = 0;
  HANDLE printer = nullptr;
  const wchar_t* name = nullptr;
  DWORD mode = 0;
  DEVMODEW* input = nullptr;
  DEVMODEW* output = nullptr;
  int sheet_mode = 2;
  if (device) {
    const auto* header = reinterpret_cast<const DevicePropertyHeader*>(info->lParamInit);
    if (!header) return 1;
    printer = header->hPrinter;
    name = header->pszPrinterName;
    mode = DM_IN_PROMPT;
  } else {
    const auto* header = reinterpret_cast<const DocumentPropertyHeader*>(info->lParamInit);
    if (!header) return 1;
    printer = header->hPrinter;
    name = header->pszPrinterName;
    mode = header->fMode;
    const int kind = CommonGlobals.OsVersionGlobals.KindNt;
    if (kind == 2)
      sheet_mode = CanWritePrinterData(printer) ? 3 : 4;
    else
      sheet_mode = (mode & kUserDefault) ? 3 : 4;
    if (mode & DM_IN_BUFFER) input = header->pdmIn;
    // On this system kind an input for which IsDefault answers true is dropped, except when a user
    // who is no administrator is prompted without kUserDefault. The flag is cleared with the
    // pointer, because later steps test both.
    if (kind == 1 && input && IsDefault(printer, name, input) &&
        !((mode & DM_IN_PROMPT) && !(mode & kUserDefault) && IsUserAdmin() == 0)) {
      input = nullptr;
      mode &= ~DM_IN_BUFFER;
    }
    if (kind == 2 && !(mode & kUserDefault) && CanWritePrinterData(printer)) mode |= kUserDefault;
    if (mode & DM_OUT_BUFFER) output = header->pdmOut;
  }
  // A device sheet has DM_IN_PROMPT set above, so this path serves document calls that want
  // settings without a dialog. No context is made for them.
  if (!(mode & DM_IN_PROMPT)) {
    if ((mode & DM_OUT_BUFFER) && output)
      DrvDocumentProperties(nullptr, printer, const_cast<wchar_t*>(name), output, input,
                            mode & (DM_IN_BUFFER | DM_OUT_BUFFER));
    return 1;
  }
  auto* context = new (std::nothrow) PropSheetContext;
  if (!context) return 1;
  context->handler.Load(CommonGlobals.HandlerFile);
  if (name) lstrcpynW(context->printer, name, 260);
  context->mode_flags = device ? DM_IN_PROMPT : mode;
  BuildJobDevMode(printer, nullptr, name, (mode & DM_IN_BUFFER) ? input : nullptr, ClaimedSize(input),
                  &context->settings);
  context->output = output;
  if (input && (mode & DM_IN_BUFFER)) {
    const BYTE* bytes = reinterpret_cast<const BYTE*>(input);
    context->input_layout.assign(bytes, bytes + ClaimedSize(input));
  }
  context->info = *info;
  // From here on DESTROY can free the context, even if a later step throws.
  info->UserData = reinterpret_cast<ULONG_PTR>(context);

  // This library's pages first, then the handler library's in the records after them.
  std::vector<SheetPageRecord> records(kMaxSheetPages);
  int count = 0;
  if (!device) {
    const struct {
      const wchar_t* policy;
      WORD dialog;
      DLGPROC procedure;
    } own[] = {{L"NoSetupTab", kSetupTemplate, SetupPageProc},
               {L"NoMetricsTab", kMetricsTemplate, MetricsPageProc},
               {L"NoBitmapsTab", kBitmapsTemplate, BitmapsPageProc}};
    for (const auto& page : own)
      if (!GetPolicyDword(name, page.policy, 0)) records[count++] = PageRecord(page.dialog, page.procedure, context);
  }
  context->sheet_mode = sheet_mode;
  // The handler writes its records directly behind this library's and may use no more than the
  // space left. The version page steps in when it gives none, so the sheet has at least one page.
  const int handler_pages =
      context->handler.CreatePages(context->printer, sheet_mode, &records[count], kMaxSheetPages - count);
  if (handler_pages > 0)
    count += handler_pages;
  else
    records[count++] = PageRecord(kVersionTemplate, VersionPageProc, context);
  for (int i = 0; i < count; ++i) {
    const LONG_PTR handle = info->pfnComPropSheet(info->hComPropSheet, CPSFUNC_ADD_PROPSHEETPAGEW,
                                                  reinterpret_cast<LPARAM>(&records[i]), 0);
    context->pages[i] = reinterpret_cast<HANDLE>(handle);
  }
  return 1;
}

LONG AddPropertySheetPages(PROPSHEETUI_INFO* info, LPARAM param, bool device) {
  if (!info) {
    // The settings questions of DocumentProperties come this way, without a sheet.
    auto* header = reinterpret_cast<DocumentPropertyHeader*>(param);
    if (device || !header) return -1;
    const LONG result = DrvDocumentProperties(nullptr, header->hPrinter, header->pszPrinterName, header->pdmOut,
                                              header->pdmIn, header->fMode);
    header->cbOut = static_cast<DWORD>(result);
    return result;
  }
  switch (info->Reason) {
    case PROPSHEETUI_REASON_INIT:
      // A C++ exception must not pass through the C entry points to the system that called them.
      try {
        return InitSheet(info, device);
      } catch (...) {
        return 1;
      }
    case PROPSHEETUI_REASON_GET_INFO_HEADER:
      return 1;
    case PROPSHEETUI_REASON_DESTROY:
      delete reinterpret_cast<PropSheetContext*>(info->UserData);
      info->UserData = 0;
      return 1;
    case PROPSHEETUI_REASON_SET_RESULT: {
      const auto* result = reinterpret_cast<const SETRESULT_INFO*>(param);
      // Carries the result that ApplySheet reported through the interface back to the sheet's
      // caller.
      if (result) info->Result = result->Result;
      return 1;
    }
    default:
      return -1;
  }
}

}  // namespace

extern "C" LONG WINAPI DrvDocumentPropertySheets(PROPSHEETUI_INFO* info, LPARAM param) {
  return AddPropertySheetPages(info, param, false);
}

extern "C" LONG WINAPI DrvDevicePropertySheets(PROPSHEETUI_INFO* info, LPARAM param) {
  return AddPropertySheetPages(info, param, true);
}
