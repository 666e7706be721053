// The decisions of a print run, made before anything is drawn: which sheets, how many copies the
// printer makes itself and how many the run makes by passes or repeats, collation, two-sided
// printing and its flip edge, the order of the sheets and the paper source of each. Pure values,
// so that every rule can be checked without a printer.
#pragma once

#include <windows.h>

#include <vector>

// The binding edge for a value: 0 to 3 (left, top, right, bottom) stay; 4 is the top edge (1) on
// a portrait sheet and the left one (0) otherwise; 5 the top edge on a landscape sheet and the left
// one otherwise; -1 stands for `display_edge`, the edge the view is set to. Other values stay.
int GetBindingEdge(int value, int display_edge, short sheet_orientation);

// The duplex mode of two-sided printing for a binding edge: the long-edge flip of a portrait sheet
// (DMDUP_VERTICAL) for the top and bottom edges, else DMDUP_HORIZONTAL; "DuplexCorrection" bit 1
// swaps them on portrait sheets, bit 0 on landscape ones.
short DuplexModeForEdge(int edge, short sheet_orientation, DWORD duplex_correction);

struct PrintPlanInput {
  int sheet_count = 0;        // sheets in print order
  int first_sheet = 0;        // asked for: first sheet and the sheet after the last
  int end_sheet = 0x7FFFFFFF;
  int copies = 1;
  int collate = 1;
  int reverse = 0;
  int duplex_value = 0;       // "Duplex": 0 one-sided, 1 two-sided, -1 as the DEVMODE says
  short devmode_duplex = DMDUP_SIMPLEX;
  int printer_max_copies = 1;  // what the printer says it can copy (DC_COPIES)
  int printer_can_collate = 0;  // the DEVMODE takes DM_COLLATE
  int rotation_value = -1;    // the binding edge value handed to the start of the job
  int display_binding_edge = -1;
  short sheet_orientation = DMORIENT_PORTRAIT;
  DWORD duplex_correction = 0;
  WORD tray1 = 0;  // paper source of the first sheet, 0 leaves the DEVMODE's
  WORD tray2 = 0;  // paper source of every later sheet
};

// One sheet drawn, with the paper source set just before it (0: none set).
struct SheetDraw {
  int sheet = 0;
  WORD tray = 0;
  bool operator==(const SheetDraw& other) const { return sheet == other.sheet && tray == other.tray; }
};

struct PrintPlan {
  bool nothing = true;  // no sheet to print: the run ends without a job
  int first = 0;
  int end = 0;
  int duplex_setting = 0;  // the "Duplex" value that applies (0 for a single sheet)
  bool two_sided = false;
  int collate = 0;
  // The DEVMODE of the job: copies and collation the printer makes, the duplex mode when one is
  // set (false leaves the DEVMODE's).
  short printer_copies = 1;
  bool set_printer_collate = false;
  short printer_collate = 0;
  bool set_duplex = false;
  short duplex_mode = DMDUP_SIMPLEX;
  // Copies the run makes itself: passes over all sheets, repeats of each sheet in a row.
  int outer_passes = 1;
  int repeats = 1;
  bool reverse = false;  // after the start of the job: two-sided printing of its own keeps order
  int progress_low = 0;
  int progress_high = 0;
  // The sheets of one pass in the order they are drawn.
  std::vector<SheetDraw> pass;
};

PrintPlan PlanPrintRun(const PrintPlanInput& input);

// Sheets counted from sheet sides printed.
DWORD SheetsFromSides(DWORD sides, bool two_sided);
