// The font code's dictionary values: three text pointers into a font program and a dictionary entry.
#pragma once

#include <windows.h>

#include <cstdint>

// Three text pointers (not owned).
struct CTextTriple {
  const char* a = nullptr;
  const char* b = nullptr;
  const char* c = nullptr;
  void Set(const char* x, const char* y, const char* z);
  void Copy(const CTextTriple* other);
};

#ifndef UNICODE
#include "classlib/classlib.h"

// A font entry of the font code, as far as its copy goes.
struct CFontEntry {
  std::int32_t id = -1;
  std::uint8_t data[8] = {};
  CString name;
  std::uint32_t flags = 0;
  // Copies another entry, or resets this one (id -1, zero data, empty name, flags 0).
  void Copy(const CFontEntry* other);
};
#endif
