/*
 * Each loader passes its string id and English name to one shared routine; a failed load and a
 * loaded but empty text are treated alike, so a menu never shows a blank name.
 */
#include "window/key_names.h"

#include "qfx_ids.h"

CString LoadStringOrDefault(UINT id, const char* default_text) {
  CString text;
  if (!text.LoadString(id) || text.IsEmpty()) text = default_text;
  return text;
}

CString LoadKeyNameCtrl() { return LoadStringOrDefault(IDS_KEY_CTRL, "Ctrl"); }
CString LoadKeyNameDel() { return LoadStringOrDefault(IDS_KEY_DEL, "Del"); }
CString LoadKeyNameDown() { return LoadStringOrDefault(IDS_KEY_DOWN, "Down"); }
CString LoadKeyNameIns() { return LoadStringOrDefault(IDS_KEY_INS, "Ins"); }
CString LoadKeyNameShift() { return LoadStringOrDefault(IDS_KEY_SHIFT, "Shift"); }
CString LoadKeyNameUp() { return LoadStringOrDefault(IDS_KEY_UP, "Up"); }
