// Test helper: the reader library of the build, with the resource library it needs, where an
// installed printer's driver files lie. The handler library binds the reader only from there, so a
// test that loads the handler library copies them over first, as the printer's installation does,
// and takes them away again at its end.
#pragma once

#include <windows.h>

#include <string>

#include "common/globals.h"
#include "common/packagefolders.h"
#include "common/testdata/handler_log.h"

inline bool InstallReaderForTests() {
  for (const char* name : {CommonGlobals.ReaderFile, CommonGlobals.ResourceFileName}) {
    char target[MAX_PATH];
    if (!name || !GetDriverFilePath(name, target)) return false;
    const std::string path = target;
    CreateDirectoryA(path.substr(0, path.find_last_of('\\')).c_str(), nullptr);
    if (!CopyFileA((TestProgramFolder() + "\\" + name).c_str(), target, FALSE)) return false;
  }
  return true;
}

inline void RemoveReaderForTests() {
  for (const char* name : {CommonGlobals.ReaderFile, CommonGlobals.ResourceFileName}) {
    char target[MAX_PATH];
    if (name && GetDriverFilePath(name, target)) DeleteFileA(target);
  }
}
