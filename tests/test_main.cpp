// The main function of every test program: GoogleTest's, ended through test::EndProgram.
#include <gtest/gtest.h>

#include "tests/program_end.h"

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  test::EndProgram(RUN_ALL_TESTS());
}
