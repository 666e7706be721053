/*
 * Collects small writes in a 64 KB buffer and hands them to the file in larger blocks. base_ is
 * the file offset of the first buffered byte, so Tell needs no system call. Calls that work on the
 * file itself flush first, except Truncate and CloseAndDelete, which drop the buffered bytes.
 * Where the file's position moves by an amount not known here, Resync reads it back into base_.
 */
#include "handler/pdf_output.h"

#include <cstring>

namespace {
constexpr std::size_t kBufferSize = 64 * 1024;
}

CPdfOutput::CPdfOutput() { buffer_.reserve(kBufferSize); }

CPdfOutput::~CPdfOutput() { Close(); }

int CPdfOutput::Create(const TCHAR* path) {
  Close();
  buffer_.clear();
  base_ = 0;
  return file_.Create(path ? path : TEXT(""));
}

void CPdfOutput::Close() {
  if (file_.IsOpen()) Flush();
  buffer_.clear();
  base_ = 0;
  file_.Close();
}

int CPdfOutput::CloseAndDelete(int quiet) {
  buffer_.clear();
  base_ = 0;
  return file_.CloseAndDelete(quiet);
}

int CPdfOutput::Write(const void* bytes, DWORD n) {
  // With 65,000 bytes buffered, a write of 1,000 would pass 65,536, so the buffer goes out first
  // and the new bytes start the next one. A block of 65,536 or more skips the buffer; order is
  // kept because the buffer is empty by then.
  if (buffer_.size() + n > kBufferSize) {
    if (!Flush()) return 0;
    if (n >= kBufferSize) {
      if (!file_.Write(bytes, n)) return 0;
      base_ += n;
      return 1;
    }
  }
  buffer_.append(static_cast<const char*>(bytes), n);
  return 1;
}

int CPdfOutput::Write(const char* text) { return Write(text, static_cast<DWORD>(std::strlen(text))); }

int CPdfOutput::Flush() {
  if (buffer_.empty()) return 1;
  const DWORD n = static_cast<DWORD>(buffer_.size());
  const int ok = file_.Write(buffer_.data(), n);
  buffer_.clear();
  if (!ok) return 0;
  base_ += n;
  return 1;
}

int CPdfOutput::Seek(DWORD offset) {
  if (!Flush() || !file_.Seek(static_cast<LONG>(offset), FILE_BEGIN)) return 0;
  base_ = offset;
  return 1;
}

int CPdfOutput::Read(void* bytes, DWORD n) {
  if (!Flush() || !file_.Read(bytes, n)) return 0;
  base_ += n;
  return 1;
}

int CPdfOutput::SetEndOfFile() { return Flush() && file_.SetEndOfFile(); }

int CPdfOutput::Truncate() {
  buffer_.clear();
  if (!file_.Truncate()) return 0;
  base_ = 0;
  return 1;
}

int CPdfOutput::WriteAscii85(const void* bytes, DWORD n, int line_length) {
  return Flush() && file_.WriteAscii85(bytes, n, line_length) && Resync();
}

int CPdfOutput::AppendFrom(CPdfOutput& other) {
  if (!Flush() || !other.Flush()) return 0;
  // The handle is only lent for the copy: Attach returns it before the result is looked at, so the
  // other output gets it back after a failed copy too.
  HANDLE source = other.file_.Detach();
  const int ok = file_.CopyFromHandle(source, 0, 0xFFFFFFFF, nullptr);
  other.file_.Attach(source);
  return other.Resync() && Resync() && ok;
}

HANDLE CPdfOutput::Handle() {
  if (!Flush()) return INVALID_HANDLE_VALUE;
  HANDLE h = file_.Detach();
  file_.Attach(h);
  return h;
}

int CPdfOutput::Resync() {
  DWORD offset = 0;
  if (!file_.Tell(&offset)) return 0;
  base_ = offset;
  return 1;
}
