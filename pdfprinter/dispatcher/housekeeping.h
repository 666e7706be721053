// The dispatcher's house-keeping at every start, every change of the printer list and request 205:
// the file operations the installer left for the next start, the version check of clients of a
// print server, the hand-over of job files left from an earlier run, and the installation check
// that brings the per-machine, per-user and per-printer settings in line with the settings file
// qfx2.ini and the printers that use the package's driver.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "common/settings_import.h"

// A job file an earlier run did not finish, with its TempFiles flags (0x10000 opened for reading
// and writing, 0x20000 temporary).
struct LeftOverJob {
  std::string path;
  DWORD flags = 0;
};

// The HKLM Delete and Rename lists of the product key. Only paths inside the package's own
// folders are touched; others are dropped from the lists untouched. The number of paths acted on.
int RunPendingFileOperations();

// Where a print server keeps a file of the package's driver; the test stands in a local folder.
using ServerFileFn = int (*)(const char* server, const char* name, char* out /* MAX_PATH */);
struct ServerPrinter {
  std::string printer;
  std::string server;
};
// 0 when a re-install from a server was prepared into command (the house-keeping ends), else 1.
int CheckServerVersion(std::string* command);
int CheckServerVersionOf(const std::vector<ServerPrinter>& printers, ServerFileFn server_file, std::string* command);
// 1 when the server's installer and driver file are there and command holds the re-install.
int PrepareNetReinstall(const char* server, ServerFileFn server_file, std::string* command);

// Asks whether to convert the left-over job files; Yes: the existing ones sorted by their flags
// and the list emptied, No: the list emptied and the temporary files deleted, nothing answered.
std::vector<LeftOverJob> RecoverTempFiles();

// The steps of the installation bookkeeping that the installation library does (the machine-wide
// set-up with its uninstall entry and import, folders, program group, shortcuts, shared-file
// counts). The dispatcher calls them in its order; this default does none of them.
class CInstallationSteps {
 public:
  virtual ~CInstallationSteps();
  virtual void MachineSetUp();
  virtual void UserSetUp(int admin);
  virtual void NormalizeUserFolders();
  virtual void PrinterSetUp(const char* printer, const char* port, const char* server);
  virtual void PrinterKeyRemoved(const char* key_name);
  virtual void LastPrinterRemoved();
  virtual void MachinePrintersPresent();
};

// The steps as the installation library does them.
class CQfInstallationSteps : public CInstallationSteps {
 public:
  ~CQfInstallationSteps() override;
  void MachineSetUp() override;
  void UserSetUp(int admin) override;
  void NormalizeUserFolders() override;
  // The printer's link in the user's Send To folder.
  void PrinterSetUp(const char* printer, const char* port, const char* server) override;
  void PrinterKeyRemoved(const char* key_name) override;
  void LastPrinterRemoved() override;
  void MachinePrintersPresent() override;
};

// The name of a printer's Send To link: the printer's name, or for a printer of a print server
// (a UNC name, or a port naming a server's share) "<share> on <server>" (message 10080).
std::string SendToLinkName(const char* printer, const char* port);

// The papers a user gets at the per-user installation, unless a paper of the name exists.
void AddExtraPapers();

class CQfInstallationDisp {
 public:
  // The installation check; global only for an administrator. Without steps none of the
  // installation library's steps is done (the per-user registry values and imports are).
  static void Recalc(int global_house, int local_house, CInstallationSteps* steps = nullptr);
};

// The check's printer part runs only while the spooler service runs. In Wine's prefix the service
// never runs (printing works without it), so a test answers in its place; null asks the service
// manager again.
using SpoolerRunningFn = int (*)();
void SetSpoolerRunningForTests(SpoolerRunningFn running);
