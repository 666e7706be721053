// The dialog in which the user makes, changes and deletes an own paper size, opened from the
// Setup page on a copy of the selected paper.
#pragma once

#include <windows.h>

#include "common/papers.h"

// The dialog's answer when the paper was deleted.
inline constexpr int kCustomPaperDeleted = 78;

// Modal on the owner; IDOK (the paper is stored among the user's papers and `entry` holds it),
// IDCANCEL or kCustomPaperDeleted.
INT_PTR DoCustomPaperDialog(HWND owner, PaperEntry* entry);
