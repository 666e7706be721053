// The end of a test program (and of a helper program whose exit status a script reads): its own
// exit work, then the process ends at once.
//
// An ordinary exit says goodbye to the Wine server before the C libraries on the Linux side do
// their own exit work, and the server kills (SIGKILL) a process that is still there a second after
// that goodbye. On a loaded machine, and above all where the 32-bit Wine runs under QEMU, that
// work can take longer: ctest then reports a test whose cases all passed as killed. A process that
// is ended as TerminateProcess ends it leaves at once, and the server's late signal finds it gone.
#pragma once

namespace test {

// Runs the program's exit work (static destructors, functions given to atexit, streams flushed)
// and ends the process with `result` as its exit code.
[[noreturn]] void EndProgram(int result);

}  // namespace test
