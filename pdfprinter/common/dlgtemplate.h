// Turns a child-dialog template of the resource library into a stand-alone window's template (8-bit build).
#pragma once

// Clears WS_CHILD and WS_DISABLED and sets WS_POPUP, WS_VISIBLE, WS_CAPTION, WS_SYSMENU and
// DS_MODALFRAME in the loaded template `name`, so that every later load sees a framed window.
// 1 on success, 0 when the template is missing or cannot be changed.
int LoadDialogTemplate(const char* name);
