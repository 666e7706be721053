// Which control of a dialog or page lies under a point, and the tool-tip description of it: pages
// and dialogs route their tool hit tests here, the page display uses it directly.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include "classlib/window.h"

// The child of `window` under the point (client coordinates of `window`). First the children in
// Z order with an id other than 0xFFFF that are visible, enabled (unless disabled ones count) and
// not static; then the static ones of the same kind; then `window` itself when it is a child
// window holding the point. Null when none.
HWND FindDialogChildAt(HWND window, POINT point, int include_disabled);

// The id of the enabled control under the point, with `tool` describing it (the window as hwnd,
// the control as uId, TTF_IDISHWND, and TTF_NOTBUTTON for a control that is not a button); -1
// when there is none or its id is 0.
int DialogToolHitTest(HWND window, POINT point, TOOLINFOA* tool);
