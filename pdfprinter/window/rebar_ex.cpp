#include "window/rebar_ex.h"

#include <cstddef>

#include "common/wndplace.h"

namespace {

// The band record as the version 5 controls know it; later fields are left out so that every
// version of the control accepts it.
constexpr UINT kReBarBandInfoSize = 80;
static_assert(offsetof(REBARBANDINFOA, rcChevronLocation) == kReBarBandInfoSize, "the record ends before the chevron");

}  // namespace

CLASSLIB_BEGIN_MESSAGE_MAP(CReBarEx, CWnd)
  OnMessage(WM_ERASEBKGND, &CReBarEx::OnEraseBkgnd),
CLASSLIB_END_MESSAGE_MAP()

CReBarEx::CReBarEx() = default;
CReBarEx::~CReBarEx() = default;

bool CReBarEx::OnEraseBkgnd(Message& m) {
  m.result = 1;
  if (repaint_ > 0) return true;
  ++repaint_;
  Default();
  const int bands = static_cast<int>(SendMessage(RB_GETBANDCOUNT));
  for (int i = 0; i < bands; ++i) {
    REBARBANDINFOA band = {};
    band.cbSize = kReBarBandInfoSize;
    band.fMask = RBBIM_CHILD;
    if (!SendMessage(RB_GETBANDINFOA, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&band)) || !band.hwndChild) {
      continue;
    }
    PaintClassBackground(band.hwndChild);
    RedrawWindowFrame(band.hwndChild);
  }
  --repaint_;
  return true;
}
