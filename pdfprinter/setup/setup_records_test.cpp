// The set-up program's installation records under Wine: after installing, the records are where
// Windows and the shell look for them; after removing, the places the package writes to are as
// they were before.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "common/globals.h"
#include "tests/package_records.h"
#include "tests/temp_folder.h"

namespace {

using package_records::Lines;

TEST(SetupRecords, InstallWritesTheRecordsAndRemoveLeavesNothingOfThePackage) {
  ASSERT_EQ(InitCommonLibrary(GetModuleHandleA(nullptr)), 1);
  test::TempFolder temp;
  package_records::DropEmptyPrintersKey();
  const package_records::Listing before = package_records::ListPackagePlaces();
  ASSERT_EQ(package_records::InstallPackage(temp.path() + "\\PDF"), 0);
  const std::vector<std::string> problems = package_records::CheckInstalledRecords();
  EXPECT_TRUE(problems.empty()) << Lines(problems);
  EXPECT_FALSE(package_records::Differences(before, package_records::ListPackagePlaces()).empty());
  ASSERT_EQ(package_records::RemovePackage(), 0);
  const std::vector<std::string> left = package_records::Differences(before, package_records::ListPackagePlaces());
  EXPECT_TRUE(left.empty()) << Lines(left);
  FreeResourceDll();
}

}  // namespace
