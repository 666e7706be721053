/*
 * Picks one printer by index from the package's selection of local and connected printers and
 * copies its name to the caller.
 */
#include "common/packagefind.h"

#include "common/packageprinters.h"
#include "common/strconv.h"

int FindPackagePrinter(int index, TCHAR* out) {
  out[0] = 0;
  CPackagePrinters printers(PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS, nullptr);
  const CEnumPrinters::Entry* entry = index >= 0 ? printers.GetSelectedEntry(index) : nullptr;
  if (!entry) return 0;
  TStrCopyBounded(out, MAX_PATH, entry->printer.c_str());
  return out[0] != 0;
}
