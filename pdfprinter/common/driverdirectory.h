// A stretch of code that runs inside the printer-driver folder of the package's own files (the
// driver-version folder of the spooler's driver directory): loading a library that finds its
// neighbours there, or opening the help. It changes the process-wide current directory, so it is
// held on one thread and for short stretches only.
#pragma once

#include "common/folders.h"

class CDriverDirectory : public CCurrentDirectory {
 public:
  // Remembers the current directory and changes into the driver file folder; when that folder
  // cannot be had, the current directory stays.
  CDriverDirectory();
  // Changes back.
  ~CDriverDirectory() override;
};
