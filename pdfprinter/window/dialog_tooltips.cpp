/*
 * Answers a tip control's requests for text from a table of control and string ids. Attach copies
 * the rows into one memory block and switches the window's tips on; HitTest then describes the
 * tool under a point but leaves its text to a callback. When the tip control calls back,
 * OnNeedTextA or OnNeedTextW has TipText find the row and load the string. The result is kept in
 * members, because the tip control reads it through a bare pointer after the handler has returned.
 */
#include "window/dialog_tooltips.h"

#include "common/globals.h"
#include "common/msgbox.h"
#include "window/dialog_hit.h"

namespace {

constexpr DWORD kTipRowSize = sizeof(DialogTip);
// A tip is one resource text with its inserts.
constexpr int kTipChars = 512;

int CountTipRows(const DialogTip* table) {
  int rows = 0;
  while (table && table[rows].control_id != 0) ++rows;
  return rows;
}

}  // namespace

CDialogToolTips::CDialogToolTips() = default;
CDialogToolTips::~CDialogToolTips() { Detach(); }

int CDialogToolTips::GetTipCount() const {
  return table_.GetAddress() ? CountTipRows(reinterpret_cast<const DialogTip*>(table_.GetAddress())) : 0;
}

int CDialogToolTips::Attach(CWnd* window, const DialogTip* table) {
  if (window_ && window_ != window) Detach();
  const int rows = CountTipRows(table);
  const DialogTip terminator = {0, 0};
  if (!table_.GetHandle()) {
    // One row more than counted leaves room for the terminator: two rows of 8 bytes take 24.
    if (!table_.Alloc((static_cast<DWORD>(rows) + 1) * kTipRowSize, GMEM_MOVEABLE, 0)) return 0;
  } else {
    // The new rows take the place of the old terminator.
    table_.SetPos(static_cast<DWORD>(GetTipCount()) * kTipRowSize);
  }
  if (!table_.Append(table, static_cast<DWORD>(rows) * kTipRowSize) || !table_.Append(&terminator, kTipRowSize)) {
    return 0;
  }
  window_ = window;
  if (window_) window_->EnableToolTips(TRUE);
  return 1;
}

void CDialogToolTips::Detach() {
  if (window_) window_->EnableToolTips(FALSE);
  window_ = nullptr;
  table_.Free();
}

INT_PTR CDialogToolTips::HitTest(POINT point, TOOLINFOA* tool) const {
  if (!tool || !window_ || !window_->m_hWnd || !table_.GetAddress()) return -1;
  const int id = DialogToolHitTest(window_->m_hWnd, point, tool);
  if (id == -1) return -1;
  // The callback value makes the tip control send TTN_NEEDTEXT when it needs the text, which is
  // what the two OnNeedText handlers answer.
  tool->lpszText = LPSTR_TEXTCALLBACKA;
  return id;
}

std::string CDialogToolTips::TipText(const NMHDR* header, UINT flags) const {
  // Only with TTF_IDISHWND does idFrom hold a window handle; without the flag it is a plain number
  // and must not be cast to one.
  if (!header || !(flags & TTF_IDISHWND) || !table_.GetAddress()) return {};
  const int control = GetDlgCtrlID(reinterpret_cast<HWND>(header->idFrom));
  if (control == 0) return {};
  // The first matching row decides, so a string id of 0 there also hides rows for the same control
  // that a later Attach added.
  for (auto* row = reinterpret_cast<const DialogTip*>(table_.GetAddress()); row->control_id; ++row) {
    if (row->control_id != static_cast<UINT>(control)) continue;
    if (row->string_id == 0) return {};
    char text[kTipChars] = {};
    // ^1 is the title; a text naming further inserts gets empty ones rather than reading past
    // the arguments given.
    LoadStringArgs(text, kTipChars, row->string_id, CommonGlobals.AppTitle, "", "", "", "", "", "", "");
    std::string tip = text;
    // Long tips wrap instead of running off the screen.
    if (!tip.empty() && header->hwndFrom) {
      ::SendMessageA(header->hwndFrom, TTM_SETMAXTIPWIDTH, 0, GetSystemMetrics(SM_CXSCREEN));
    }
    return tip;
  }
  return {};
}

LRESULT CDialogToolTips::OnNeedTextA(NMHDR* header) {
  auto* info = reinterpret_cast<NMTTDISPINFOA*>(header);
  if (!info) return 0;
  current_ = TipText(header, info->uFlags);
  if (!current_.empty()) {
    info->hinst = nullptr;
    info->lpszText = current_.data();
  }
  return 0;
}

LRESULT CDialogToolTips::OnNeedTextW(NMHDR* header) {
  auto* info = reinterpret_cast<NMTTDISPINFOW*>(header);
  if (!info) return 0;
  current_ = TipText(header, info->uFlags);
  if (current_.empty()) return 0;
  // The -1 makes the count include the terminating null: "Tip" gives 4 characters, thus 8 bytes.
  const int length = MultiByteToWideChar(CP_ACP, 0, current_.c_str(), -1, nullptr, 0);
  if (length <= 0) return 0;
  const DWORD bytes = static_cast<DWORD>(length) * sizeof(WCHAR);
  if (!wide_.Alloc(bytes, GMEM_MOVEABLE, 0) || !wide_.GetAddress()) return 0;
  auto* text = reinterpret_cast<WCHAR*>(wide_.GetAddress());
  MultiByteToWideChar(CP_ACP, 0, current_.c_str(), -1, text, length);
  info->hinst = nullptr;
  info->lpszText = text;
  return 0;
}
