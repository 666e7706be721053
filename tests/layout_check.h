// Test helper: whether a window looks finished. It walks the visible controls of a window (every
// level of child windows) and reports each caption whose text, measured and drawn in the control's
// own font, does not fit its control, each owner-drawn control that draws beyond its box, each two
// sibling controls that overlap, each control that its parent cuts off, and each entry field
// without a label beside or above it. What a window's design places
// so on purpose is named by the caller.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace test {

// How a control shows its caption, when the walk cannot tell from its window class: the text and
// the font it is drawn in, and whether it wraps at the control's width (a label) or stays on one
// line. A control that shows no caption of its own answers false.
struct CaptionLook {
  std::string text;
  HFONT font = nullptr;
  bool wraps = true;
  bool opaque = true;  // paints its whole area, so that it covers what lies under it
  int alignment = 0;   // 0 left, 1 right, 2 centred
};
using CaptionLookup = std::function<bool(HWND control, CaptionLook* look)>;

struct LayoutRules {
  // Sibling pairs whose overlap the window's design asks for (either order); a label's caption
  // must still show whole.
  std::vector<std::pair<HWND, HWND>> overlaps;
  // Controls that may reach beyond their parent's area (scrolled canvases, title bars wider than
  // their window).
  std::vector<HWND> may_stick_out;
  // Controls whose caption may be cut or partly covered (a size or place the design fixes that no
  // font here can hold).
  std::vector<HWND> may_cut;
  // Controls not looked at, with all their children.
  std::vector<HWND> skip;
  // Pictures and panels the design lays behind other controls: what lies on them is no overlap.
  std::vector<HWND> backdrops;
  // Entry fields (edit and combo boxes) that the design shows without a label of their own.
  std::vector<HWND> unlabelled;
  // Captions of controls of other window classes (the label program's forms runtime).
  CaptionLookup lookup;
};

// One line for each fault, naming the window, the control (class, id, caption) and what is wrong;
// empty when the window looks finished.
std::vector<std::string> LayoutFaults(HWND window, const LayoutRules& rules = {});

// A name for a control in the lines above: its class, id and caption.
std::string DescribeControl(HWND control);

}  // namespace test
