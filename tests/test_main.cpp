// The main function of every test program: GoogleTest's, ended through test::EndProgram.
#include <gtest/gtest.h>

#include <cstdio>

#include "tests/program_end.h"

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  int result = RUN_ALL_TESTS();
  // GoogleTest passes a run whose filter selects no test: a renamed case would leave a filtered run
  // (a test's child process, a run by hand) checking nothing.
  if (result == 0 && testing::UnitTest::GetInstance()->test_to_run_count() == 0) {
    std::fprintf(stderr, "no test matches the filter\n");
    result = 1;
  }
  test::EndProgram(result);
}
