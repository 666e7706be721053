/*
 * Swaps in the hourglass and later puts the replaced cursor back, and filters out repeated cursor
 * requests.
 */
#include "common/cursor.h"

CWaitCursor::CWaitCursor() { Begin(); }
CWaitCursor::CWaitCursor(int on) {
  if (on) Begin();
}
CWaitCursor::~CWaitCursor() { End(); }

void CWaitCursor::Begin() {
  previous_ = ::SetCursor(LoadCursor(nullptr, IDC_WAIT));
  active_ = true;
}

void CWaitCursor::End() {
  // A replaced cursor of none leaves the hourglass in place.
  if (active_ && previous_ != nullptr) ::SetCursor(previous_);
  // Cleared so that the destructor does nothing after an explicit End.
  previous_ = nullptr;
  active_ = false;
}

CCursorState::CCursorState() = default;

void CCursorState::SetCursor(HCURSOR cursor) {
  if (cursor == cursor_) return;
  cursor_ = cursor;
  ::SetCursor(cursor);
}

void CCursorState::ShowCursor(int show) {
  // The system counts show and hide calls, so repeats would pile up.
  if (show == visibility_) return;
  visibility_ = show;
  ::ShowCursor(show);
}
