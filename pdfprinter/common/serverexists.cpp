#include "common/serverexists.h"

#include <string>

#include "common/process.h"
#include "common/system_names.h"

CString GetComputerNameCS() {
  char name[65];
  GetComputerName(name);
  return CString(name);
}

CString GetUserNameCS() {
  char name[257];
  GetUserName(name);
  return CString(name);
}

namespace {

// Puts the quoted path in place of every placeholder, a quoted one with its quotes, and goes on
// behind each inserted path, so that a path that itself holds "%1" is not found again.
void ReplacePlaceholders(std::string& text, const std::string& quoted) {
  size_t at = 0;
  while ((at = text.find("%1", at)) != std::string::npos) {
    size_t start = at, length = 2;
    if (at > 0 && text[at - 1] == '"' && at + 2 < text.size() && text[at + 2] == '"') {
      start = at - 1;
      length = 4;
    }
    text.replace(start, length, quoted);
    at = start + quoted.size();
  }
}

}  // namespace

CString BuildExecCommandLine(const char* command, const char* path) {
  std::string line = command ? command : "";
  const std::string quoted = std::string("\"") + (path ? path : "") + "\"";
  ReplacePlaceholders(line, quoted);
  return CString(line.c_str());
}

void RunExecCommand(const char* command, const char* path) {
  if (!command || !command[0]) return;
  MyCreateProcess(BuildExecCommandLine(command, path), SW_SHOWNORMAL, 1, 0, 0, 1);
}
