// Enabled states of a dialog's controls saved while the dialog is busy and given back afterwards
// (8-bit build only). The map is optional: without one nothing is saved. A null window is ignored.
#pragma once
#include <windows.h>

#include "classlib/maps.h"

// Empties the map, then for every child window of the parent saves its enabled state, enables or
// disables it and redraws it when visible; finally updates the parent.
void EnableChildWindowsSaved(HWND parent, int enable, CMapHandleToFlag* saved);
// Gives every window of the map its saved enabled state back and redraws it when visible.
void RestoreChildWindowsEnabled(const CMapHandleToFlag& saved);
// As EnableChildWindowsSaved (disabling) for the controls of a dialog range (see dlgrange.h).
void DisableDlgItemRangeSaved(HWND dialog, int first, int last, CMapHandleToFlag* saved);
