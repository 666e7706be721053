#include "app.h"

#include <windows.h>

namespace forms {
namespace {
std::string& umgelenkt() {
  static std::string folder;
  return folder;
}
}  // namespace

std::string App_Path() {
  if (!umgelenkt().empty()) return umgelenkt();
  std::string path(MAX_PATH, '\0');
  for (;;) {
    DWORD n = GetModuleFileNameA(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (n == 0) return {};
    if (n < path.size()) {
      path.resize(n);
      break;
    }
    path.resize(path.size() * 2);
  }
  auto cut = path.find_last_of("\\/");
  if (cut == std::string::npos) return {};
  // A drive root keeps its backslash ("C:\"), every other folder loses it.
  return path.substr(0, cut == 2 && path[1] == ':' ? cut + 1 : cut);
}

void App_Path_umlenken(std::string folder) { umgelenkt() = std::move(folder); }

}  // namespace forms
