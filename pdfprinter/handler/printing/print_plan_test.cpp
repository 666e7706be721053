// The decisions of a print run without a printer: sheets, copies made by the printer or by
// passes and repeats, collation, two-sided printing and its flip edge, order and paper sources.
#include <gtest/gtest.h>

#include <vector>

#include "handler/printing/print_plan.h"

namespace {

// Drops the paper sources, so that a test can compare the drawing order alone.
std::vector<int> Sheets(const PrintPlan& plan) {
  std::vector<int> sheets;
  for (const SheetDraw& d : plan.pass) sheets.push_back(d.sheet);
  return sheets;
}

// Collated copies that the printer can't make become passes over an unchanged list; uncollated
// ones become repeats inside the list, so only that case alters the order.
TEST(PrintPlan, CopiesGoToThePrinterOrToPassesAndRepeats) {
  struct Case {
    const char* what;
    int copies, collate, max_copies, can_collate;
    short printer_copies;
    int passes, repeats;
    std::vector<int> order;
  };
  const Case cases[] = {
      {"collating printer makes the copies", 3, 1, 99, 1, 3, 1, 1, {0, 1, 2}},
      {"printer without collation: passes", 3, 1, 99, 0, 1, 3, 1, {0, 1, 2}},
      {"copies beyond the printer's limit, collated", 3, 1, 1, 1, 1, 3, 1, {0, 1, 2}},
      {"limit 1, not collated: each sheet twice in a row", 2, 0, 1, 0, 1, 1, 2, {0, 0, 1, 1, 2, 2}},
      {"not collated, within the limit", 2, 0, 5, 0, 2, 1, 1, {0, 1, 2}},
  };
  for (const Case& c : cases) {
    PrintPlanInput in;
    in.sheet_count = 3;
    in.copies = c.copies;
    in.collate = c.collate;
    in.printer_max_copies = c.max_copies;
    in.printer_can_collate = c.can_collate;
    const PrintPlan plan = PlanPrintRun(in);
    // The three counts multiply to the copies asked for: 3 is 3 * 1 * 1 or 1 * 3 * 1, and 2 is 1 *
    // 1 * 2 when each sheet is repeated.
    EXPECT_EQ(plan.printer_copies, c.printer_copies) << c.what;
    EXPECT_EQ(plan.outer_passes, c.passes) << c.what;
    EXPECT_EQ(plan.repeats, c.repeats) << c.what;
    EXPECT_EQ(Sheets(plan), c.order) << c.what;
  }
}

// The end is exclusive: 2 to 3 is one sheet and 2 to 2 is none. A start of 9 in a document of four
// is pulled back to sheet 3, so one sheet still prints.
TEST(PrintPlan, SheetRangeIsClippedToTheDocument) {
  struct Case {
    int count, first, end;
    bool nothing;
    int plan_first, plan_end;
  };
  const Case cases[] = {
      {4, 0, 0x7FFFFFFF, false, 0, 4}, {4, 2, 3, false, 2, 3}, {4, 9, 0x7FFFFFFF, false, 3, 4},
      {4, 2, 2, true, 2, 2},           {0, 0, 0x7FFFFFFF, true, 0, 0},
  };
  for (const Case& c : cases) {
    PrintPlanInput in;
    in.sheet_count = c.count;
    in.first_sheet = c.first;
    in.end_sheet = c.end;
    const PrintPlan plan = PlanPrintRun(in);
    EXPECT_EQ(plan.nothing, c.nothing) << c.first << ".." << c.end;
    EXPECT_EQ(plan.first, c.plan_first) << c.first << ".." << c.end;
    EXPECT_EQ(plan.end, c.plan_end) << c.first << ".." << c.end;
    // By default there is one copy, one-sided, so the pass has one draw for each sheet in the
    // range and stays empty when nothing is to be printed.
    EXPECT_EQ(plan.pass.size(), static_cast<size_t>(c.plan_end - c.plan_first));
  }
}

// One input is changed step by step, and each block inherits what was set before it: the two
// copies and the printer limit of 1 hold to the end.
TEST(PrintPlan, TwoSidedPrinting) {
  // Two sheets and "Duplex" 1: one physical sheet, nothing to collate.
  PrintPlanInput in;
  in.sheet_count = 2;
  in.copies = 2;
  in.collate = 1;
  in.duplex_value = 1;
  in.printer_max_copies = 1;
  PrintPlan plan = PlanPrintRun(in);
  EXPECT_TRUE(plan.two_sided);
  EXPECT_EQ(plan.collate, 0);
  EXPECT_EQ(plan.repeats, 2);
  // A pair is repeated as a whole, front then back. The order 0, 0, 1, 1 would put the same side
  // on both faces of a sheet.
  EXPECT_EQ(Sheets(plan), (std::vector<int>{0, 1, 0, 1}));
  // Sides round up to sheets: (3 + 1) / 2 is 2, because a front without a back still uses a whole
  // sheet.
  EXPECT_EQ(SheetsFromSides(2, true), 1u);
  EXPECT_EQ(SheetsFromSides(3, true), 2u);
  EXPECT_EQ(SheetsFromSides(3, false), 3u);

  // A single sheet is never two-sided.
  in.sheet_count = 1;
  // The input still asks for duplex_value 1; the span of one sheet replaces it with 0.
  EXPECT_FALSE(PlanPrintRun(in).two_sided);
  EXPECT_EQ(PlanPrintRun(in).duplex_setting, 0);

  // "Duplex" -1 follows the DEVMODE and leaves its duplex alone.
  in.sheet_count = 3;
  in.duplex_value = -1;
  in.devmode_duplex = DMDUP_VERTICAL;
  plan = PlanPrintRun(in);
  EXPECT_TRUE(plan.two_sided);
  // The DEVMODE decides the pairing here, but set_duplex stays false so that the job doesn't write
  // a mode over it.
  EXPECT_FALSE(plan.set_duplex);
  in.devmode_duplex = DMDUP_SIMPLEX;
  EXPECT_FALSE(PlanPrintRun(in).two_sided);

  // "Duplex" 0 sets one-sided printing.
  in.duplex_value = 0;
  plan = PlanPrintRun(in);
  // Unlike -1, 0 writes simplex into the job, so a DEVMODE set to two-sided would not prevail.
  EXPECT_TRUE(plan.set_duplex);
  EXPECT_EQ(plan.duplex_mode, DMDUP_SIMPLEX);
}

// Correction 2 matches portrait (3 - 1 = 2) and turns mode 2 into 5 - 2 = 3. Correction 1 leaves
// portrait alone (2 & 1 is 0) but swaps landscape (3 - 2 = 1). Edges 4 and 5 become 1 or 0 before
// the mode is chosen.
TEST(PrintPlan, FlipEdgeFollowsBindingEdgeAndCorrection) {
  struct Case {
    int edge;
    short orientation;
    DWORD correction;
    short mode;
  };
  const Case cases[] = {
      {1, DMORIENT_PORTRAIT, 0, DMDUP_VERTICAL},    {3, DMORIENT_PORTRAIT, 0, DMDUP_VERTICAL},
      {0, DMORIENT_PORTRAIT, 0, DMDUP_HORIZONTAL},  {1, DMORIENT_PORTRAIT, 2, DMDUP_HORIZONTAL},
      {1, DMORIENT_PORTRAIT, 1, DMDUP_VERTICAL},    {1, DMORIENT_LANDSCAPE, 1, DMDUP_HORIZONTAL},
      {4, DMORIENT_PORTRAIT, 0, DMDUP_VERTICAL},    {4, DMORIENT_LANDSCAPE, 0, DMDUP_HORIZONTAL},
      {5, DMORIENT_LANDSCAPE, 0, DMDUP_VERTICAL},   {5, DMORIENT_PORTRAIT, 0, DMDUP_HORIZONTAL},
  };
  for (const Case& c : cases) {
    PrintPlanInput in;
    in.sheet_count = 4;
    in.duplex_value = 1;
    // Asked for in each case, so that the last check shows the plan clearing it.
    in.reverse = 1;
    in.rotation_value = c.edge;
    in.sheet_orientation = c.orientation;
    in.duplex_correction = c.correction;
    const PrintPlan plan = PlanPrintRun(in);
    EXPECT_TRUE(plan.set_duplex);
    EXPECT_EQ(plan.duplex_mode, c.mode) << c.edge << " " << c.orientation << " " << c.correction;
    EXPECT_FALSE(plan.reverse) << "the printer's own two-sided printing keeps the order";
  }
  // -1 stands for the view's edge.
  EXPECT_EQ(GetBindingEdge(-1, 3, DMORIENT_PORTRAIT), 3);
  // The view's edge is itself 4 here, so it is resolved once more, to the top edge of a portrait
  // sheet.
  EXPECT_EQ(GetBindingEdge(-1, 4, DMORIENT_PORTRAIT), 1);
  EXPECT_EQ(GetBindingEdge(2, 0, DMORIENT_LANDSCAPE), 2);
}

// The paper source belongs to the sheet and not to its place in the order: sheet 0 takes tray1
// even when it is drawn last.
TEST(PrintPlan, ReverseOrderAndPaperSources) {
  PrintPlanInput in;
  in.sheet_count = 4;
  in.reverse = 1;
  in.tray1 = 7;
  in.tray2 = 15;
  PrintPlan plan = PlanPrintRun(in);
  EXPECT_EQ(plan.pass, (std::vector<SheetDraw>{{3, 15}, {2, 15}, {1, 15}, {0, 7}}));

  in.reverse = 0;
  in.tray1 = 0;
  plan = PlanPrintRun(in);
  EXPECT_EQ(plan.pass, (std::vector<SheetDraw>{{0, 0}, {1, 15}, {2, 15}, {3, 15}}));

  // Two-sided from the DEVMODE: the first two sides stay on the first source; reverse runs by pairs.
  in.duplex_value = -1;
  in.devmode_duplex = DMDUP_HORIZONTAL;
  in.tray1 = 7;
  plan = PlanPrintRun(in);
  // Backs carry 0, which sets no source, so they stay on that of their front. Sheet 2 is the first
  // front above the limit of 1 and takes 15.
  EXPECT_EQ(plan.pass, (std::vector<SheetDraw>{{0, 7}, {1, 0}, {2, 15}, {3, 0}}));
  in.reverse = 1;
  plan = PlanPrintRun(in);
  // With -1 the plan keeps the reverse order, unlike with duplex_value 1, and walks back in pairs:
  // 3 and 2, then 1 and 0.
  EXPECT_TRUE(plan.reverse);
  EXPECT_EQ(Sheets(plan), (std::vector<int>{3, 2, 1, 0}));

  // An odd number of two-sided sheets: the last front gets an empty back.
  in.reverse = 0;
  in.sheet_count = 3;
  EXPECT_EQ(Sheets(PlanPrintRun(in)), (std::vector<int>{0, 1, 2, 3}));
}

// Sheets 1 to 4 in three passes are 12 draws. One step before and one after make 14, the distance
// from 1 * 3 = 3 to 5 * 3 + 2 = 17.
TEST(PrintPlan, ProgressRangeCoversEveryDrawnSheet) {
  PrintPlanInput in;
  in.sheet_count = 5;
  in.first_sheet = 1;
  in.copies = 3;
  in.collate = 1;
  in.printer_can_collate = 0;
  const PrintPlan plan = PlanPrintRun(in);
  EXPECT_EQ(plan.progress_low, 3);
  EXPECT_EQ(plan.progress_high, 17);
}

}  // namespace
