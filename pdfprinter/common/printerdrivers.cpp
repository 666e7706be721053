/*
 * Takes a snapshot of the spooler's driver list for one environment and answers lookups in it by
 * position, by name or by a walk. First and Next share one cursor, while Find and HasDriver leave
 * it alone. Records handed out point into the object's own block, so they end with the next Load
 * or with the object.
 */
#include "common/printerdrivers.h"

#include "common/globals.h"

CPrinterDrivers::CPrinterDrivers(const TCHAR* environment) {
  if (environment) Load(environment);
}

CPrinterDrivers::~CPrinterDrivers() = default;

int CPrinterDrivers::Load(const TCHAR* environment) {
  // Emptied first, so a failed load leaves no records of the former environment.
  block_.clear();
  count_ = 0;
  cursor_ = 0;
  TCHAR* env = const_cast<TCHAR*>(environment);
  DWORD needed = 0, returned = 0;
  EnumPrinterDrivers(nullptr, env, 3, nullptr, 0, &needed, &returned);
  // The sizing call is expected to fail; a size of 0 stands for an empty list or an error, and
  // both return 0.
  if (needed == 0) return 0;
  std::vector<BYTE> block(needed);
  if (!EnumPrinterDrivers(nullptr, env, 3, block.data(), needed, &needed, &returned)) return 0;
  // The records' strings lie in this same buffer; a move keeps its address, where a copy would
  // leave their pointers dangling.
  block_ = std::move(block);
  count_ = static_cast<int>(returned);
  return 1;
}

const DRIVER_INFO_3* CPrinterDrivers::First(const TCHAR* environment) {
  if (environment) Load(environment);
  cursor_ = 0;
  return Next();
}

const DRIVER_INFO_3* CPrinterDrivers::Next() {
  const DRIVER_INFO_3* record = GetAt(cursor_);
  if (record) ++cursor_;
  return record;
}

int CPrinterDrivers::Find(const TCHAR* driver) {
  for (int i = 0; i < count_; ++i) {
    const DRIVER_INFO_3* record = GetAt(i);
    if (record->pName && lstrcmpi(record->pName, driver) == 0) return i;
  }
  return -1;
}

const DRIVER_INFO_3* CPrinterDrivers::GetAt(int index) const {
  if (index < 0 || index >= count_) return nullptr;
  return reinterpret_cast<const DRIVER_INFO_3*>(block_.data()) + index;
}

int CPrinterDrivers::HasDriver(DWORD version, const TCHAR* driver) {
  const DRIVER_INFO_3* record = GetAt(Find(driver));
  return record != nullptr && (version == 0 || record->cVersion == version);
}

CPrinterDrivers9x::CPrinterDrivers9x() : CPrinterDrivers(TEXT("Windows 4.0")) {}
CPrinterDrivers9x::~CPrinterDrivers9x() = default;
CPrinterDriversNT::CPrinterDriversNT() : CPrinterDrivers(TEXT("Windows NT x86")) {}
CPrinterDriversNT::~CPrinterDriversNT() = default;
CPrinterDriversX64::CPrinterDriversX64() : CPrinterDrivers(TEXT("Windows x64")) {}
CPrinterDriversX64::~CPrinterDriversX64() = default;
CPrinterDriversIA64::CPrinterDriversIA64() : CPrinterDrivers(TEXT("Windows IA64")) {}
CPrinterDriversIA64::~CPrinterDriversIA64() = default;

DWORD GetInstalledDriverFlags() {
  DWORD flags = 0;
  CPrinterDrivers9x drivers9x;
  if (drivers9x.Find(CommonGlobals.DriverName) >= 0) flags |= 1;
  if (CommonGlobals.OsVersionGlobals.KindNt != 0) {
    // Each version of the driver is a record of its own under the same name.
    CPrinterDriversNT drivers;
    for (const DRIVER_INFO_3* d = drivers.First(); d; d = drivers.Next()) {
      // Versions 2 and 3 beside the 9x driver give 1 | 4 | 8 = 13. The bound keeps the shift
      // within a DWORD.
      if (d->pName && lstrcmpi(d->pName, CommonGlobals.DriverName) == 0 && d->cVersion < 32) flags |= 1u << d->cVersion;
    }
  }
  return flags;
}
