/*
 * Turns the range, copies and printer abilities asked for into a plan of plain values.
 * PlanPrintRun clips the range first, because the duplex and collation rules depend on how many
 * sheets are left. It then splits the copies between the printer and the run, and gets the flip
 * mode from the two edge helpers. The draws of one pass are listed last, once order, pairing and
 * repeats are settled.
 */
#include "handler/printing/print_plan.h"

#include <algorithm>

int GetBindingEdge(int value, int display_edge, short sheet_orientation) {
  // Replaced first, so that a display edge of 4 or 5 is still resolved by the tests below.
  if (value == -1) value = display_edge;
  if (value == 4) return sheet_orientation == DMORIENT_PORTRAIT ? 1 : 0;
  if (value == 5) return sheet_orientation == DMORIENT_LANDSCAPE ? 1 : 0;
  return value;
}

short DuplexModeForEdge(int edge, short sheet_orientation, DWORD duplex_correction) {
  short mode = (edge == 1 || edge == 3) ? DMDUP_VERTICAL : DMDUP_HORIZONTAL;
  // 3 - orientation gives mask 2 for portrait (1) and 1 for landscape (2). 5 - mode swaps
  // DMDUP_VERTICAL (2) and DMDUP_HORIZONTAL (3).
  if ((static_cast<DWORD>(3 - sheet_orientation) & duplex_correction) != 0) mode = static_cast<short>(5 - mode);
  return mode;
}

DWORD SheetsFromSides(DWORD sides, bool two_sided) { return two_sided ? (sides + 1) / 2 : sides; }

PrintPlan PlanPrintRun(const PrintPlanInput& in) {
  PrintPlan plan;
  const int n = in.sheet_count;
  // A start past the end falls back to the last sheet. With no sheets, n - 1 is -1 and the outer
  // max keeps 0.
  plan.first = std::max(0, std::min(in.first_sheet, n - 1));
  plan.end = std::min(in.end_sheet, n);
  const int span = plan.end - plan.first;
  if (n <= 0 || span < 1) {
    plan.end = plan.first;
    return plan;
  }
  plan.nothing = false;

  plan.duplex_setting = span < 2 ? 0 : in.duplex_value;
  const int d = plan.duplex_setting;
  plan.two_sided = d == -1 ? (in.devmode_duplex == DMDUP_VERTICAL || in.devmode_duplex == DMDUP_HORIZONTAL) : d != 0;

  // One side or one physical sheet has nothing to collate.
  plan.collate = in.collate;
  if (span < 2 || (span == 2 && plan.two_sided)) plan.collate = 0;
  const int copies = std::max(1, in.copies);
  const int max_copies = std::max(1, in.printer_max_copies);
  // The printer gets the copies only if it can make all of them, and collate them when that is
  // wanted. Otherwise it makes one, and the run makes the rest by passes or repeats, never both.
  if (copies <= max_copies && (!plan.collate || in.printer_can_collate)) {
    plan.printer_copies = static_cast<short>(copies);
    plan.set_printer_collate = true;
    plan.printer_collate = static_cast<short>(plan.collate);
  } else {
    plan.printer_copies = 1;
    if (plan.collate) {
      plan.outer_passes = copies;
    } else {
      plan.repeats = copies;
    }
  }

  plan.reverse = in.reverse != 0;
  if (d != -1) {
    plan.set_duplex = true;
    plan.duplex_mode = DMDUP_SIMPLEX;
    if (d != 0) {
      int edge = GetBindingEdge(in.rotation_value, in.display_binding_edge, in.sheet_orientation);
      plan.duplex_mode = DuplexModeForEdge(edge, in.sheet_orientation, in.duplex_correction);
      // The printer turns the pairs itself: their order stays.
      plan.reverse = false;
    }
  }

  // At most one of the two exceeds 1, so the larger is the number of copies the run makes. The 2
  // added leaves room for one step before the first sheet and one after the last.
  const int k = std::max(plan.outer_passes, plan.repeats);
  plan.progress_low = plan.first * k;
  plan.progress_high = plan.end * k + 2;

  const int step = plan.two_sided ? 2 : 1;
  // In reverse two-sided order the last pair starts at first + 1, so that start must still count
  // as the first sheet for tray1.
  const int later = plan.first + (plan.two_sided ? 1 : 0);
  auto add_group = [&](int i, int partner) {
    WORD tray = i > later ? in.tray2 : in.tray1;
    for (int r = 0; r < plan.repeats; ++r) {
      plan.pass.push_back({i, r == 0 ? tray : WORD(0)});
      if (plan.two_sided) plan.pass.push_back({partner, 0});
    }
  };
  if (!plan.reverse) {
    for (int i = plan.first; i < plan.end; i += step) add_group(i, i + 1);
  } else {
    for (int i = plan.end - 1; i >= plan.first; i -= step) add_group(i, i - 1);
  }
  return plan;
}
