// The small class library under the PDF printer's 8-bit modules: a text string, a string array
// and the application's resource handle. Nothing here throws: an allocation that fails is
// reported as a result.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace classlib {

// The module from which the library's own resource loads (CString::LoadString, dialogs) read.
// The process's main module until a resource library is set.
HMODULE GetResourceHandle();
void SetResourceHandle(HMODULE module);

}  // namespace classlib

// An 8-bit text string.
class CString {
 public:
  CString();
  CString(const char* text);  // NOLINT: converts like the platform's string class
  CString(const CString& other);
  CString& operator=(const CString& other);
  CString& operator=(const char* text);
  ~CString();

  int GetLength() const { return static_cast<int>(text_.size()); }
  bool IsEmpty() const { return text_.empty(); }
  void Empty() { text_.clear(); }
  operator const char*() const { return text_.c_str(); }
  const char* c_str() const { return text_.c_str(); }

  // Compares byte by byte / without regard to case (the platform's rule); <0, 0, >0.
  int Compare(const char* text) const;
  int CompareNoCase(const char* text) const;
  bool operator==(const char* text) const { return Compare(text) == 0; }

  // Reads text resource id from the class library's resource handle; false (empty) when missing.
  bool LoadString(unsigned id);

 private:
  std::string text_;
};

// An array of strings. Add answers the new index, or -1 when memory runs out.
class CStringArray {
 public:
  CStringArray();
  ~CStringArray();
  int GetSize() const { return static_cast<int>(items_.size()); }
  const CString& GetAt(int index) const { return items_.at(static_cast<std::size_t>(index)); }
  const CString& operator[](int index) const { return GetAt(index); }
  int Add(const char* text);
  void RemoveAll();

 private:
  std::vector<CString> items_;
};
