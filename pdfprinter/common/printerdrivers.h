// The printer drivers installed for one spooler environment, as the spooler lists them.
#pragma once

#include <windows.h>
#include <winspool.h>

#include <vector>

class CPrinterDrivers {
 public:
  // Loads at once when an environment is given.
  explicit CPrinterDrivers(const TCHAR* environment = nullptr);
  virtual ~CPrinterDrivers();
  CPrinterDrivers(const CPrinterDrivers&) = delete;
  CPrinterDrivers& operator=(const CPrinterDrivers&) = delete;

  int Load(const TCHAR* environment);
  int GetCount() const { return count_; }
  // The record at the cursor, advancing it; First with an environment loads that list first.
  const DRIVER_INFO_3* First(const TCHAR* environment = nullptr);
  const DRIVER_INFO_3* Next();
  // Index of the driver of that name (without regard to case), or -1.
  int Find(const TCHAR* driver);
  const DRIVER_INFO_3* GetAt(int index) const;
  // Whether the driver is installed, in that driver version unless the version is 0.
  int HasDriver(DWORD version, const TCHAR* driver);

 private:
  int cursor_ = 0;
  int count_ = 0;
  std::vector<BYTE> block_;
};

class CPrinterDrivers9x : public CPrinterDrivers {
 public:
  CPrinterDrivers9x();
  ~CPrinterDrivers9x() override;
};

class CPrinterDriversNT : public CPrinterDrivers {
 public:
  CPrinterDriversNT();
  ~CPrinterDriversNT() override;
};

class CPrinterDriversX64 : public CPrinterDrivers {
 public:
  CPrinterDriversX64();
  ~CPrinterDriversX64() override;
};

class CPrinterDriversIA64 : public CPrinterDrivers {
 public:
  CPrinterDriversIA64();
  ~CPrinterDriversIA64() override;
};

// The kinds of the package's driver installed here: bit 1 for the Windows 9x driver, and on the NT
// family bit (1 << version) for each installed version of the NT driver (4 for 2, 8 for 3).
DWORD GetInstalledDriverFlags();
