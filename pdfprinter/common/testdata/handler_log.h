// Test helper: the calls the test handler library logged ("<tick> <entry> <values>" per line), and
// the folder of the test program, where the test handlers and the dispatcher are built.
#pragma once

#include <windows.h>

#include <sstream>
#include <string>
#include <vector>

#include "tests/temp_folder.h"

struct HandlerCall {
  unsigned long tick = 0;
  std::string entry;
  std::string rest;  // the values after the entry's name
};

// The calls of one entry (all when `only` is empty), in the order they came.
inline std::vector<HandlerCall> ReadHandlerLog(const std::string& log, const std::string& only = "") {
  std::vector<HandlerCall> calls;
  std::istringstream in(test::read_file(log));
  std::string line;
  while (std::getline(in, line)) {
    HandlerCall c;
    std::istringstream words(line);
    words >> c.tick >> c.entry;
    std::getline(words, c.rest);
    if (!c.rest.empty() && c.rest[0] == ' ') c.rest.erase(0, 1);
    if (only.empty() || c.entry == only) calls.push_back(c);
  }
  return calls;
}

inline std::string TestProgramFolder() {
  char path[MAX_PATH];
  GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string p = path;
  return p.substr(0, p.rfind('\\'));
}
