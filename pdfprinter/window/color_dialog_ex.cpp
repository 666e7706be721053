#include "window/color_dialog_ex.h"

#include <colordlg.h>
#include <dlgs.h>

#include "base/gdi.h"
#include "common/dlgrange.h"
#include "common/globals.h"
#include "common/dialog_resources.h"
#include "common/wndplace.h"
#include "qfx_ids.h"

namespace {

// A dialog control's rectangle in the dialog's client coordinates; false without the control.
bool ColorDialogItemRect(HWND dialog, int id, RECT* rect) {
  HWND control = GetDlgItem(dialog, id);
  if (!control) return false;
  GetChildRect(dialog, control, rect);
  return true;
}

}  // namespace

CColorDialogEx::CColorDialogEx(COLORREF initial, COLORREF* custom_colors, HWND parent, UINT template_id)
    : m_cc(), template_id_(template_id) {
  for (COLORREF& c : no_custom_colors_) c = RGB(255, 255, 255);
  m_cc.lStructSize = sizeof m_cc;
  m_cc.hwndOwner = parent;
  m_cc.rgbResult = initial;
  m_cc.Flags = (m_cc.Flags | CC_RGBINIT | CC_SOLIDCOLOR) & ~static_cast<DWORD>(CC_ANYCOLOR);
  if (custom_colors) {
    m_cc.Flags &= ~static_cast<DWORD>(CC_PREVENTFULLOPEN);
    m_cc.lpCustColors = custom_colors;
  } else {
    m_cc.Flags |= CC_PREVENTFULLOPEN;
    m_cc.lpCustColors = no_custom_colors_;
  }
}

CColorDialogEx::~CColorDialogEx() = default;

INT_PTR CColorDialogEx::DoModal() {
  if (m_hWnd) return IDCANCEL;
  m_cc.Flags &= ~static_cast<DWORD>(CC_ENABLETEMPLATE | CC_ENABLETEMPLATEHANDLE);
  if (template_id_ && CommonGlobals.ResourceModule && HasDialogResource(CommonGlobals.ResourceModule, template_id_)) {
    m_cc.Flags |= CC_ENABLETEMPLATE;
    m_cc.hInstance = reinterpret_cast<HWND>(CommonGlobals.ResourceModule);
    m_cc.lpTemplateName = MAKEINTRESOURCEA(template_id_);
  }
  m_cc.Flags |= CC_ENABLEHOOK;
  m_cc.lpfnHook = Hook;
  m_cc.lCustData = reinterpret_cast<LPARAM>(this);
  const BOOL chosen = ChooseColorA(&m_cc);
  // The dialog is gone; an object still attached (a dialog that failed half way) lets go.
  if (m_hWnd) UnsubclassWindow();
  return chosen ? IDOK : IDCANCEL;
}

UINT_PTR CALLBACK CColorDialogEx::Hook(HWND dialog, UINT message, WPARAM, LPARAM lparam) {
  if (message != WM_INITDIALOG || !lparam) return 0;
  auto* object = reinterpret_cast<CColorDialogEx*>(reinterpret_cast<const CHOOSECOLORA*>(lparam)->lCustData);
  if (!object || !object->SubclassWindow(dialog)) return TRUE;
  try {
    return object->OnInitDialog();
  } catch (...) {
    return TRUE;
  }
}

BOOL CColorDialogEx::OnInitDialog() {
  HWND dialog = m_hWnd;
  RECT first = {}, ok = {};
  if (m_cc.Flags & CC_PREVENTFULLOPEN) {
    // The custom-colour row goes; what lies below it moves up into its place.
    ShowDlgItemRange(dialog, IDC_QF_COLOR_CUSTOM_LABEL, COLOR_MIX, 0, -1);
    SetDlgItemTextA(dialog, IDC_QF_COLOR_BASIC_LABEL, "&Colors:");
    if (ColorDialogItemRect(dialog, IDC_QF_COLOR_CUSTOM_LABEL, &first) && ColorDialogItemRect(dialog, IDOK, &ok)) {
      const int dy = ok.top - first.top;
      OffsetDlgItemRange(dialog, IDOK, pshHelp, 0, -dy);
      GrowWindow(dialog, 0, -dy);
    }
  }
  // Without the Help button, OK and Cancel move half its place to the right. (The dialog itself is
  // not shown yet, so the button's own style tells whether it will be.)
  HWND help = GetDlgItem(pshHelp);
  RECT help_rect = {}, cancel = {};
  if (help && !(GetWindowLongA(help, GWL_STYLE) & WS_VISIBLE) && ColorDialogItemRect(dialog, pshHelp, &help_rect) &&
      ColorDialogItemRect(dialog, IDCANCEL, &cancel)) {
    OffsetDlgItemRange(dialog, IDOK, IDCANCEL, (help_rect.right - cancel.right) / 2, 0);
  }
  return TRUE;
}

LRESULT CColorDialogEx::WindowProc(UINT message, WPARAM wparam, LPARAM lparam) {
  const LRESULT result = CWnd::WindowProc(message, wparam, lparam);
  // The system paints the custom colours even where their row was hidden: the ground goes over them.
  if (message == WM_PAINT && m_hWnd && (m_cc.Flags & CC_PREVENTFULLOPEN)) EraseCustomColors();
  return result;
}

void CColorDialogEx::EraseCustomColors() {
  RECT row = {};
  if (!ColorDialogItemRect(m_hWnd, COLOR_CUSTOM1, &row)) return;
  gdi::WindowDC dc(m_hWnd);
  if (!dc.get()) return;
  IntersectClipRect(dc.get(), row.left, row.top, row.right, row.bottom);
  ::SendMessageA(m_hWnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc.get()), 0);
}
