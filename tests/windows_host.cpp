#include "tests/windows_host.h"

#include <cstdlib>
#include <cstring>

namespace test {

bool windows_64bit() {
  const char* kind = std::getenv("TEST_WINDOWS");
  return !kind || std::strcmp(kind, "win32") != 0;
}

}  // namespace test
