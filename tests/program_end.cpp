#include "tests/program_end.h"

#include <process.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>

namespace test {

void EndProgram(int result) {
  std::fflush(nullptr);
  _cexit();
  TerminateProcess(GetCurrentProcess(), static_cast<UINT>(result));
  // Only if the process could not end itself.
  _exit(result);
}

}  // namespace test
