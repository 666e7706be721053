// Test steps around the set-up program, for any test that installs and removes the package: run
// qfxsetup, list what the package may leave in the prefix (registry places and folders), and check
// the installation records against what the package writes. Results are read with the platform's
// own registry and shell-link calls and with Wine's reg.exe, not with the package's helpers.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace package_records {

// The set-up program beside the running test, run to its end with the arguments; its exit code,
// or -1 when it did not run or did not end in time.
int RunSetup(const std::string& arguments);

// The package installed for the current user: the stand-in graphics driver beside the test, PDFs
// saved into the folder (made by the set-up), the dispatcher started at logon.
int InstallPackage(const std::string& autosave_folder);
int RemovePackage();

// Every registry value (path\name = type:data) and every file and folder (path = "file"/"folder")
// of the places the package writes to, lower-cased paths.
using Listing = std::map<std::string, std::string>;
Listing ListPackagePlaces();
// The entries that differ between two listings, as "+ added", "- removed", "* changed" lines.
std::vector<std::string> Differences(const Listing& before, const Listing& after);

// The installation records after InstallPackage; the lines say what is wrong (empty: all right).
std::vector<std::string> CheckInstalledRecords();

}  // namespace package_records
