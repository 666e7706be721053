// The print system of a program on a platform whose graphics system cannot load a printer's own
// graphics driver (Wine loads none but its PostScript driver). Printers are the system's, listed by
// the spooler. A printer whose driver module was built to import its engine services from our
// engine module (the module lies beside it in the driver folder) is printed on as the Windows
// graphics engine would: every page the program draws is recorded as an enhanced metafile in the
// driver's device units and, when the page ends, played by the engine host into the driver, which
// makes of the document what it makes on Windows. As the system's spooler does, a thread of the
// printer's own plays the pages into the driver while the program draws the next ones; the program
// waits only while the pages it handed over fill a bounded queue. Every other printer opens through
// the spooler.
#pragma once

#include "forms/printer.h"

namespace spooler {

forms::PrintSystem& HostedPrintSystem();

// Where the hosted printers of this process spent their time so far, in seconds.
struct HostedPrintTimes {
  double handing_over = 0;  // the program's thread: document starts, capabilities, waiting for room
  double waiting_for_room = 0;  // of that, waiting while the queue was full
  double starting = 0;      // the printer's thread: starting documents in the driver
  double playing = 0;       // playing pages into the driver
  double playing_cpu = 0;   // of that, the processor time of the printer's thread
  double ending = 0;        // ending documents in the driver
  long documents = 0, pages = 0;
  unsigned long printer_thread = 0;  // the id of the thread that played the latest page
};
HostedPrintTimes HostedPrintTimesSoFar();

}  // namespace spooler
