// Test steps around the set-up program, for any test that installs and removes the package: run
// qfxsetup, list what the package may leave in the prefix (registry places and folders), and check
// the installation records against what the package writes. Results are read with the platform's
// own registry and shell-link calls and with Wine's reg.exe, not with the package's helpers.
#pragma once

#include <windows.h>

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
// Other tests may leave the user's printers' key empty, and the removal takes an empty one away:
// a comparison of before and after starts without it.
void DropEmptyPrintersKey();
// The entries that differ between two listings, as "+ added", "- removed", "* changed" lines.
std::vector<std::string> Differences(const Listing& before, const Listing& after);

// The lines one under the other, each ended by a newline (for test messages).
std::string Lines(const std::vector<std::string>& lines);

// The installation records after InstallPackage; the lines say what is wrong (empty: all right).
std::vector<std::string> CheckInstalledRecords();

// A shell link's target and, after a blank, its arguments, as the shell reads them; empty when
// there is no link.
std::string LinkText(const std::string& link);

// The MD5 digest of the file's bytes as 32 upper-case hexadecimal digits, computed with the
// platform's cryptographic provider; empty when the file cannot be read.
std::string FileMd5(const std::string& path);

// A second user of the prefix: an empty registry hive saved into the folder and loaded under
// HKEY_USERS\name. While Become is in force, this process's HKEY_CURRENT_USER is that user's.
class OtherUser {
 public:
  OtherUser(const std::string& folder, const char* name);
  ~OtherUser();
  OtherUser(const OtherUser&) = delete;
  OtherUser& operator=(const OtherUser&) = delete;
  bool Loaded() const { return key_ != nullptr; }
  bool Become();
  bool Leave();

 private:
  std::string name_;
  HKEY key_ = nullptr;
};

}  // namespace package_records
