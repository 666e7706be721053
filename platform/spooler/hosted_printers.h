// The print system of a program on a platform whose graphics system cannot load a printer's own
// graphics driver (Wine loads none but its PostScript driver). Printers are the system's, listed by
// the spooler. A printer whose driver module was built to import its engine services from our
// engine module (the module lies beside it in the driver folder) is printed on as the Windows
// graphics engine would: every page the program draws is recorded as an enhanced metafile in the
// driver's device units and, when the page ends, played by the engine host into the driver, which
// makes of the document what it makes on Windows. Every other printer opens through the spooler.
#pragma once

#include "forms/printer.h"

namespace spooler {

forms::PrintSystem& HostedPrintSystem();

}  // namespace spooler
