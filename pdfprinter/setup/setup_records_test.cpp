// The set-up program's installation records under Wine: after installing, the records are where
// Windows and the shell look for them; after removing, the places the package writes to are as
// they were before, and each record the installation wrote is gone.
#include <gtest/gtest.h>
#include <windows.h>
#include <winspool.h>

#include <functional>
#include <string>
#include <vector>

#include "common/globals.h"
#include "common/identity.h"
#include "tests/package_records.h"
#include "tests/temp_folder.h"

namespace {

using package_records::Lines;

// Compares whole listings of the places the package writes to, so a leftover shows up even when no
// record names it; the other test reads named records one by one.
TEST(SetupRecords, InstallWritesTheRecordsAndRemoveLeavesNothingOfThePackage) {
  ASSERT_EQ(InitCommonLibrary(GetModuleHandleA(nullptr)), 1);
  test::TempFolder temp;
  // What other tests' dispatchers made of the package (its program group, the machine's mark) is
  // the package's as well: the comparison starts from a prefix without it.
  ASSERT_EQ(package_records::RemovePackage(), 0);
  // printer_setup::Remove deletes the printers' key once nothing else is in it, so an empty key
  // standing in the first listing would be gone from the last.
  package_records::DropEmptyPrintersKey();
  const package_records::Listing before = package_records::ListPackagePlaces();
  ASSERT_EQ(package_records::InstallPackage(temp.path() + "\\PDF"), 0);
  // The findings are checked with EXPECT, so a wrong record is reported and the removal below
  // still runs.
  const std::vector<std::string> problems = package_records::CheckInstalledRecords();
  EXPECT_TRUE(problems.empty()) << Lines(problems);
  // Guards the last comparison: if the listing did not see what an installation changes, finding
  // nothing left over would prove nothing.
  EXPECT_FALSE(package_records::Differences(before, package_records::ListPackagePlaces()).empty());
  ASSERT_EQ(package_records::RemovePackage(), 0);
  const std::vector<std::string> left = package_records::Differences(before, package_records::ListPackagePlaces());
  EXPECT_TRUE(left.empty()) << Lines(left);
  FreeResourceDll();
}

// Gives "" for a missing key or value, for a failed read and for data that does not fit the
// buffer, so "" stands for "not there" in the records below. A null name reads the key's default
// value.
std::string Text(HKEY root, const std::string& path, const char* name) {
  char data[1024] = {};
  // The buffer starts zeroed and its last byte is withheld from the call, so the data ends in a
  // zero whatever type the value has.
  DWORD size = sizeof data - 1, type = 0;
  // RRF_NOEXPAND returns the text as stored, with its environment variables unreplaced.
  if (RegGetValueA(root, path.c_str(), name, RRF_RT_ANY | RRF_NOEXPAND, &type, data, &size) != ERROR_SUCCESS) return "";
  // Numbers become decimal text: a DWORD of 558 compares equal to "558", as would a string value
  // holding the same digits.
  if (type == REG_DWORD) return std::to_string(*reinterpret_cast<DWORD*>(data));
  return data;
}

// Turns a yes or no into text, so that files, folders and the printer fit the same string
// comparison as registry values.
std::string Present(bool there, const char* what) { return there ? what : ""; }

std::string Folder(const std::string& path) {
  // INVALID_FILE_ATTRIBUTES has every bit set, the directory bit included, so a missing path must
  // be ruled out first or it would pass for a folder.
  const DWORD attributes = GetFileAttributesA(path.c_str());
  return Present(attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY), "folder");
}

std::string ShellFolder(HKEY root, const char* name) {
  return Text(root, "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders", name);
}

// Each record of the installation read on its own: what /install leaves there, and that /remove
// takes it away again (nothing of it is there before the installation either).
TEST(SetupRecords, EachRecordTheInstallationWritesTheRemovalTakesAway) {
  ASSERT_EQ(InitCommonLibrary(GetModuleHandleA(nullptr)), 1);
  test::TempFolder temp;
  ASSERT_EQ(package_records::RemovePackage(), 0);
  char drivers[MAX_PATH] = {}, system[MAX_PATH] = {}, windows[MAX_PATH] = {};
  DWORD needed = 0;
  ASSERT_TRUE(GetPrinterDriverDirectoryA(nullptr, nullptr, 1, reinterpret_cast<BYTE*>(drivers), sizeof drivers, &needed));
  GetSystemDirectoryA(system, MAX_PATH);
  GetWindowsDirectoryA(windows, MAX_PATH);
  // The spooler keeps driver files of version 3 in the subfolder "3", the version the set-up
  // registers the driver with.
  const std::string folder = std::string(drivers) + "\\3", dispatcher = folder + "\\" + CommonGlobals.DispatcherFile;
  const std::string group = ShellFolder(HKEY_CURRENT_USER, "Programs") + "\\" + CommonGlobals.AppTitleFull;
  const std::string title = CommonGlobals.AppTitle, current = "Software\\Microsoft\\Windows\\CurrentVersion";
  const std::string product = QF_PRODUCT_KEY;
  auto link = [&](const std::string& name) { return package_records::LinkText(group + "\\" + name + ".lnk"); };
  // `read` runs anew at each of the three stages, while `installed` is fixed before the
  // installation, so the expected text never comes from what was written. The readers capture the
  // locals above by reference, so those must outlive the table.
  struct Record {
    std::string what;
    std::function<std::string()> read;
    std::string installed;
  };
  std::vector<Record> records = {
      {"application path", [&] { return Text(HKEY_LOCAL_MACHINE, current + "\\App Paths\\qfxdis2a.exe", nullptr); },
       dispatcher},
      {"application path without the a",
       [&] { return Text(HKEY_LOCAL_MACHINE, current + "\\App Paths\\qfxdis2.exe", "Path"); }, folder},
      {"uninstall entry",
       [&] { return Text(HKEY_LOCAL_MACHINE, current + "\\Uninstall\\" + CommonGlobals.AppTitleFull, "UninstallString"); },
       "\"" + folder + "\\dududed2.exe\" /uninstall"},
      {"logon start",
       [&] { return Text(HKEY_CURRENT_USER, current + "\\Run", CommonGlobals.DispatcherTitleVersion); },
       "\"" + dispatcher + "\" /source=HKCU"},
      {"counted shared file",
       [&] { return Text(HKEY_LOCAL_MACHINE, product + "\\SharedDlls", (std::string(system) + "\\qfxr232.dll").c_str()); },
       "1"},
      {"machine's version mark", [&] { return Text(HKEY_LOCAL_MACHINE, product, "Version"); }, "558"},
      {"program group's version mark", [&] { return Text(HKEY_CURRENT_USER, product, "ProgramGroupVersion"); }, "558"},
      {"program group", [&] { return Folder(group); }, "folder"},
      {"read-me link", [&] { return link(title + " Read Me"); }, folder + "\\qfxread2.txt"},
      {"help link", [&] { return link(title + " Help"); }, folder + "\\" + CommonGlobals.HelpFileName},
      {"dispatcher's link", [&] { return link(CommonGlobals.DispatcherTitle); },
       dispatcher + " /verbose /restart /autoexit=0"},
      {"saved PDFs' link", [&] { return link(title + " PDF Files"); }, dispatcher + " /explore=1"},
      {"printer", [&] {
         HANDLE printer = nullptr;
         const bool there = OpenPrinterA(const_cast<char*>(CommonGlobals.PrinterName), &printer, nullptr) != 0;
         // Closed at once, so that the test holds no handle to the printer while it is being
         // removed.
         if (there) ClosePrinter(printer);
         return Present(there, "printer");
       }, "printer"},
      {"dispatcher in the driver folder",
       [&] { return Present(GetFileAttributesA(dispatcher.c_str()) != INVALID_FILE_ATTRIBUTES, "file"); }, "file"},
  };
  // The uninstaller is linked for an administrator only.
  if (IsUserAdmin() == 1)
    records.push_back({"uninstaller's link", [&] { return link("Uninstall " + title); },
                       folder + "\\dududed2.exe /uninstall"});
  // A record already present here would make the check after installing meaningless.
  for (const Record& r : records) EXPECT_EQ(r.read(), "") << "before: " << r.what;
  ASSERT_EQ(package_records::InstallPackage(temp.path() + "\\PDF"), 0);
  for (const Record& r : records) EXPECT_EQ(r.read(), r.installed) << "installed: " << r.what;
  ASSERT_EQ(package_records::RemovePackage(), 0);
  for (const Record& r : records) EXPECT_EQ(r.read(), "") << "removed: " << r.what;
  FreeResourceDll();
}

}  // namespace
