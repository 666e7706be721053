// The PDF printer's set-up program for a system whose spooler cannot load the package's own
// driver files (Wine): installs the package's printer for unattended saving of PDFs, or removes
// it again.
//   qfxsetup /install /driver=<module> /autosave=<folder> [/jobs=<folder>] [/dependent=<file>]...
//            [/port=<port>] [/default] [/logon]
//   qfxsetup /remove
// Paths are Windows paths (Z:\... for the Unix side); relative ones count from the current
// folder. The package's own files are taken from this program's folder. Exit code 0 done,
// 1 failed (the reason on the error output), 2 a command line it does not understand.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "common/globals.h"
#include "common/report_box.h"
#include "common/system_names.h"
#include "setup/printer_setup.h"

namespace {

const char kUsage[] =
    "usage: qfxsetup /install /driver=<module> /autosave=<folder> [/jobs=<folder>] [/dependent=<file>]...\n"
    "                [/port=<port>] [/default] [/logon]\n"
    "       qfxsetup /remove\n";

std::string FullPath(const char* path) {
  char full[MAX_PATH];
  const DWORD n = GetFullPathNameA(path, MAX_PATH, full, nullptr);
  return n > 0 && n < MAX_PATH ? std::string(full) : std::string();
}

// The value of "/name=value" when the argument is that switch (without regard to case).
bool Value(const char* argument, const char* name, const char** value) {
  const size_t n = std::strlen(name);
  if (_strnicmp(argument, name, n) != 0 || argument[n] != '=') return false;
  *value = argument + n + 1;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  // What the common library reports on the way is shown in the package's message boxes.
  ScopedMsgBoxReports reports;
  bool install = false, remove = false;
  printer_setup::Options options;
  for (int i = 1; i < argc; ++i) {
    const char* a = argv[i];
    const char* value = nullptr;
    if (_stricmp(a, "/install") == 0) {
      install = true;
    } else if (_stricmp(a, "/remove") == 0) {
      remove = true;
    } else if (_stricmp(a, "/default") == 0) {
      options.make_default = true;
    } else if (_stricmp(a, "/logon") == 0) {
      options.start_at_logon = true;
    } else if (Value(a, "/driver", &value)) {
      options.driver_module = FullPath(value);
    } else if (Value(a, "/autosave", &value)) {
      options.autosave_folder = FullPath(value);
    } else if (Value(a, "/jobs", &value)) {
      options.jobs_folder = FullPath(value);
    } else if (Value(a, "/dependent", &value)) {
      options.dependents.push_back(FullPath(value));
    } else if (Value(a, "/port", &value) && *value) {
      options.port = value;
    } else {
      std::fprintf(stderr, "qfxsetup: unknown argument %s\n%s", a, kUsage);
      return 2;
    }
  }
  if (install == remove || (install && (options.driver_module.empty() || options.autosave_folder.empty()))) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  if (!InitCommonLibrary(GetModuleHandleA(nullptr))) {
    std::fputs("qfxsetup: the package's resource library cannot be used\n", stderr);
    return 1;
  }
  std::string error;
  if (install) {
    char folder[MAX_PATH];
    std::string source = GetModuleDirectory(folder);
    while (!source.empty() && source.back() == '\\') source.pop_back();
    if (!printer_setup::Install(options, source, &error)) {
      std::fprintf(stderr, "qfxsetup: installing the printer %s: %s\n", CommonGlobals.PrinterName, error.c_str());
      return 1;
    }
    std::printf("qfxsetup: printer %s installed on driver %s, port %s; PDFs are saved into %s\n",
                CommonGlobals.PrinterName, CommonGlobals.DriverName, options.port.c_str(),
                options.autosave_folder.c_str());
    return 0;
  }
  if (!printer_setup::Remove(&error)) {
    std::fprintf(stderr, "qfxsetup: removing the printer %s: %s\n", CommonGlobals.PrinterName, error.c_str());
    return 1;
  }
  std::printf("qfxsetup: printer %s and driver %s removed\n", CommonGlobals.PrinterName, CommonGlobals.DriverName);
  return 0;
}
