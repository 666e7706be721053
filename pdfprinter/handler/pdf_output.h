// A file the PDF writer writes through: a File with a write buffer in front of it, so that the
// many short operators of a content stream reach the system in large blocks. Positions count the
// buffered bytes; anything that reads, seeks or hands out the handle writes the buffer out first.
#pragma once

#include <windows.h>

#include <string>

#include "common/file.h"

class CPdfOutput {
 public:
  CPdfOutput();
  ~CPdfOutput();
  CPdfOutput(const CPdfOutput&) = delete;
  CPdfOutput& operator=(const CPdfOutput&) = delete;

  // An empty path creates a new temporary file.
  int Create(const TCHAR* path);
  int IsOpen() const { return file_.IsOpen(); }
  const TCHAR* GetPath() const { return file_.GetPath(); }
  void Close();
  int CloseAndDelete(int quiet);

  int Write(const void* bytes, DWORD n);
  int Write(const std::string& text) { return Write(text.data(), static_cast<DWORD>(text.size())); }
  int Write(const char* text);
  int Flush();
  DWORD Tell() const { return base_ + static_cast<DWORD>(buffer_.size()); }
  int Seek(DWORD offset);
  int Read(void* bytes, DWORD n);
  // Cuts the file at the current position.
  int SetEndOfFile();
  // Empties the file.
  int Truncate();
  int WriteAscii85(const void* bytes, DWORD n, int line_length);
  int AppendFrom(CPdfOutput& other);
  // The handle for a direct call (after writing the buffer out); Resync after the call.
  HANDLE Handle();
  int Resync();

 private:
  File file_;
  std::string buffer_;
  DWORD base_ = 0;  // file offset of the first buffered byte
};
