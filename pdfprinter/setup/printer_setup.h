// The package's PDF printer set up in the running system as the package's own installation leaves
// it: the package's files in the printer-driver folder of the installed driver version, the driver
// registered under the package's driver name with the package's printer interface library as its
// configuration module, the port monitor registered under the port's name, the printer under the
// package's printer name with its own settings
// block, and the printer's settings for unattended work (jobs folder, automatic saving into a
// folder without a window). Removal takes all of it away again. Both end a running dispatcher
// first, so that no file of the package is in use while it is replaced or deleted.
#pragma once

#include <string>
#include <vector>

namespace printer_setup {

// A port the spooler can take every job to without leaving anything behind: the null device of
// the Unix side, as Wine's drive Z: shows it. The driver cancels its spooler jobs and writes its
// own job files; should a job still reach the port, its bytes are discarded, as the package's own
// port does.
extern const char kDiscardPort[];

struct Options {
  std::string driver_module;            // full path of the graphics driver module to install
  std::vector<std::string> dependents;  // further files the driver module needs beside it (full paths)
  std::string autosave_folder;          // the folder the PDFs are saved into, made when missing
  std::string jobs_folder;              // the printer's jobs folder; empty: the package's default
  std::string port = kDiscardPort;
  bool make_default = false;            // the printer becomes the user's default printer
  bool start_at_logon = false;          // the dispatcher starts when the user logs on
};

// The package's files that lie beside the program that installs them: the dispatcher, the handler
// library, the resource library, the printer interface library, the port monitor, the
// spooler-side job writer and the help file are required, the reader library is taken when it is
// there.
struct PackageFile {
  std::string name;
  bool required;
};
std::vector<PackageFile> PackageFiles();

// Beside the printer, the installation records where Windows and the shell look for installed
// programs: the dispatcher's application paths, the uninstall entry, the shared-file counts, the
// user's folder settings, the dispatcher's link in the user's Start menu and, when asked, its start
// at logon. Removal takes these away with the rest.
// Both need the common library's start (InitCommonLibrary) for the package's names. On failure
// `error` says which step failed and why; a failed installation leaves what it did so far.
bool Install(const Options& options, const std::string& source_folder, std::string* error);
bool Remove(std::string* error);

// Ends the session's dispatcher, if one runs, and waits for it to be gone. True when none runs.
bool EndDispatcher();

}  // namespace printer_setup
