// A stand-in for the programs the update starter deals with, built for its tests only (kept small,
// so that the tests' downloads of it are quick). Named rar.exe it acts as the archiver:
// "-y e <archive> <target folder>\" writes the files an archive lists (lines "name=content") into
// the target folder and notes its command line in rar_calls.txt beside itself. Under any other
// name it notes its command line in started.txt beside itself and, when the command line holds
// "wait", keeps running (a running copy of the program to be replaced).
#include <windows.h>
#include <shellapi.h>

#include <string>

#include "base/handle.h"

namespace {

std::string own_path() {
  char p[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, p, MAX_PATH);
  return p;
}

std::string read_all(const std::string& path) {
  std::string s;
  const base::File h(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
  if (!h) return s;
  char b[4096];
  DWORD n = 0;
  while (ReadFile(h.get(), b, sizeof b, &n, nullptr) && n > 0) s.append(b, n);
  return s;
}

void write(const std::string& path, const std::string& bytes, bool append) {
  const base::File h(CreateFileA(path.c_str(), append ? FILE_APPEND_DATA : GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                 append ? OPEN_ALWAYS : CREATE_ALWAYS, 0, nullptr));
  if (!h) return;
  DWORD n = 0;
  WriteFile(h.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &n, nullptr);
}

std::string narrow(const wchar_t* w) {
  char b[MAX_PATH * 2] = {};
  WideCharToMultiByte(CP_ACP, 0, w, -1, b, sizeof b, nullptr, nullptr);
  return b;
}

void unpack(const std::string& archive, std::string target) {
  while (!target.empty() && target.back() == '\\') target.pop_back();
  const std::string all = read_all(archive);
  std::size_t at = 0;
  while (at < all.size()) {
    std::size_t end = all.find('\n', at);
    if (end == std::string::npos) end = all.size();
    const std::string line = all.substr(at, end - at);
    at = end + 1;
    const auto eq = line.find('=');
    if (eq != std::string::npos) write(target + "\\" + line.substr(0, eq), line.substr(eq + 1), false);
  }
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  const std::string self = own_path();
  const std::string folder = self.substr(0, self.find_last_of('\\'));
  const std::string name = self.substr(self.find_last_of('\\') + 1);
  const std::string command_line = GetCommandLineA();
  if (lstrcmpiA(name.c_str(), "rar.exe") == 0) {
    write(folder + "\\rar_calls.txt", command_line + "\n", true);
    int argc = 0;
    LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (argv && argc == 5 && narrow(argv[1]) == "-y" && narrow(argv[2]) == "e") unpack(narrow(argv[3]), narrow(argv[4]));
    return 0;
  }
  write(folder + "\\started.txt", command_line + "\n", true);
  if (command_line.find("wait") != std::string::npos)
    for (int i = 0; i < 600; ++i) Sleep(500);
  return 0;
}
