// Finding the printers that use the package's own driver.
#pragma once

#include <windows.h>

// The name of the package printer at the 0-based index (out of MAX_PATH characters); nonzero when
// there is one, else 0 with out empty.
int FindPackagePrinter(int index, TCHAR* out);
