// Test helper: starts a program beside the test program, such as the stand-in dispatcher
// (fake_dispatcher.exe, with the settings already in the environment), and waits until its window
// (when it has a class) and its pipe (when it has one) answer. The process handle, or null when it
// did not come up.
#pragma once

#include <windows.h>

#include <cstring>
#include <string>

#include "base/handle.h"

// Starts a program that lies beside the test program, with its arguments, and waits until its
// window (when a class is given) and its pipe (when one is named) answer.
inline HANDLE LaunchBesideAndWait(const char* program, const char* arguments, const char* window_class,
                                  const std::string& pipe) {
  char path[MAX_PATH];
  GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string line = "\"";
  line.append(path, std::strrchr(path, '\\') + 1);
  line += program;
  line += "\" ";
  line += arguments;
  STARTUPINFOA si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) return nullptr;
  base::Handle(pi.hThread).reset();
  base::Handle process(pi.hProcess);
  // A minute at most: a new Wine process can take that long to start when the machine is busy.
  for (int i = 0; i < 1000; ++i) {
    const bool window = !window_class[0] || FindWindowA(window_class, nullptr);
    const bool piped = pipe.empty() || WaitNamedPipeA(pipe.c_str(), 10);
    if (window && piped) return process.release();  // the caller owns it
    if (WaitForSingleObject(process.get(), 50) == WAIT_OBJECT_0) break;
  }
  TerminateProcess(process.get(), 1);
  return nullptr;
}

inline HANDLE LaunchFakeDispatcher(const char* window_class, const std::string& pipe) {
  return LaunchBesideAndWait("fake_dispatcher.exe", "", window_class, pipe);
}
