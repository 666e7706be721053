// The folder in which a test program leaves files for a host check, emptied once before the
// program's first test: the check then sees only what this run wrote, never the files of a case
// that was renamed or removed since an earlier run in the same build folder.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "tests/temp_folder.h"

namespace test {

class FreshFolder : public ::testing::Environment {
 public:
  explicit FreshFolder(std::string path) : path_(std::move(path)) {}
  void SetUp() override { fresh_folder(path_); }

 private:
  std::string path_;
};

// At namespace scope: const auto* const kFresh = test::EmptiedBeforeTheTests(kExchange);
inline ::testing::Environment* EmptiedBeforeTheTests(const std::string& path) {
  return ::testing::AddGlobalTestEnvironment(new FreshFolder(path));
}

}  // namespace test
