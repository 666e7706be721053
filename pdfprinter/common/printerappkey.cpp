// The values of a destination printer below the package printer's key: the destination's own
// DEVMODE, the extent taken off its printable area and the bins of first and further sheets.
#include "common/devmode_convert.h"
#include "common/registry.h"

namespace {

bool IsWholeDevMode(const DEVMODE* dm, DWORD size) {
#ifdef UNICODE
  return IsValidDevModeW(dm, size);
#else
  return IsValidDevModeA(dm, size);
#endif
}

}  // namespace

int CPrinterAppKey::Create(HKEY root, const TCHAR* printer, const TCHAR* destination) {
  Close();
  if (!destination || !*destination) return 0;
  TCHAR path[MAX_PATH];
  GetDestPrinterKeyPath(printer, destination, path);
  return CRegistryKey::Create(root, path);
}

const DEVMODE* CPrinterAppKey::GetDevmode() {
  BYTE* data = nullptr;
  DWORD size = 0;
  if (!GetBinary(TEXT("Devmode"), &data, &size)) return nullptr;
  // Other programs may have left a value cut short: its own sizes must lie within it.
  const DEVMODE* dm = reinterpret_cast<const DEVMODE*>(data);
  return IsWholeDevMode(dm, size) ? dm : nullptr;
}

int CPrinterAppKey::SetDevmode(const DEVMODE* dm) {
  if (dm == nullptr) return DeleteValue(TEXT("Devmode"));
  return SetBinary(TEXT("Devmode"), dm, DWORD{dm->dmSize} + dm->dmDriverExtra);
}

SIZE CPrinterAppKey::GetAddMargin() {
  const LONG extent = static_cast<LONG>(GetDword(TEXT("AddMargin"), 0));
  return SIZE{extent, extent};
}

int CPrinterAppKey::SetAddMargin(int extent) { return SetDword(TEXT("AddMargin"), static_cast<DWORD>(extent)); }

int CPrinterAppKey::SetAddMargin(SIZE extent) { return SetAddMargin(static_cast<int>(extent.cx)); }

void CPrinterAppKey::GetTrays(WORD* tray1, WORD* tray2) {
  *tray1 = static_cast<WORD>(GetDword(TEXT("Tray1"), 0));
  *tray2 = static_cast<WORD>(GetDword(TEXT("Tray2"), 0));
}

int CPrinterAppKey::SetTrays(WORD tray1, WORD tray2) {
  const int first = SetDword(TEXT("Tray1"), tray1);
  const int second = SetDword(TEXT("Tray2"), tray2);
  return first && second;
}
