/*
 * Backs the library's string and string array with standard containers, and keeps one shared
 * module handle that SetResourceHandle stores and CString::LoadString reads its texts through.
 */
#include "classlib/classlib.h"

#include <new>

namespace classlib {
namespace {
HMODULE g_resource_handle = nullptr;
}

HMODULE GetResourceHandle() { return g_resource_handle ? g_resource_handle : GetModuleHandleA(nullptr); }
void SetResourceHandle(HMODULE module) { g_resource_handle = module; }

}  // namespace classlib

CString::CString() = default;
CString::CString(const char* text) : text_(text ? text : "") {}
CString::CString(const CString& other) = default;
CString& CString::operator=(const CString& other) = default;
CString& CString::operator=(const char* text) {
  text_ = text ? text : "";
  return *this;
}
CString::~CString() = default;

int CString::Compare(const char* text) const { return lstrcmpA(text_.c_str(), text ? text : ""); }
int CString::CompareNoCase(const char* text) const { return lstrcmpiA(text_.c_str(), text ? text : ""); }

bool CString::LoadString(unsigned id) {
  char buffer[1024];
  // The count excludes the terminator and is 0 for a missing text; a text of over 1023 characters
  // arrives cut to the buffer.
  const int n = ::LoadStringA(classlib::GetResourceHandle(), id, buffer, sizeof buffer);
  text_.assign(buffer, n > 0 ? static_cast<std::size_t>(n) : 0);
  return n > 0;
}

CStringArray::CStringArray() = default;
CStringArray::~CStringArray() = default;

int CStringArray::Add(const char* text) {
  try {
    items_.emplace_back(text);
  } catch (const std::bad_alloc&) {
    // The failed append leaves the array as it was, so earlier indexes stay valid.
    return -1;
  }
  return GetSize() - 1;
}

void CStringArray::RemoveAll() { items_.clear(); }
