/*
 * Polls a folder until a PDF in it is complete. Each round looks at the named file or at every
 * match in turn, and a file passes only if it can be opened without sharing write access and its
 * tail ends in the marker. A file that fails either test is simply tried again next round.
 */
#include "tests/finished_pdf.h"

namespace test {

namespace {

constexpr DWORD kPollMs = 20;
constexpr DWORD kTailBytes = 64;

std::string FindFinished(const std::string& folder, const std::string& name) {
  if (!name.empty()) {
    const std::string path = folder + "\\" + name;
    return IsFinishedPdf(path) ? path : std::string();
  }
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA((folder + "\\*.pdf").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return {};
  std::string result;
  do {
    const std::string path = folder + "\\" + found.cFileName;
    // The first finished file ends the search; unfinished ones are passed over.
    if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && IsFinishedPdf(path)) result = path;
  } while (result.empty() && FindNextFileA(search, &found));
  FindClose(search);
  return result;
}

}  // namespace

bool IsFinishedPdf(const std::string& path) {
  // Sharing only reading: refused while the writer still holds the file open for writing.
  HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                         nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  LARGE_INTEGER size{};
  char tail[kTailBytes + 1] = {};
  DWORD got = 0;
  bool read = GetFileSizeEx(h, &size) && size.QuadPart > 0;
  if (read) {
    LARGE_INTEGER from{};
    // A file of 1000 bytes is read from 936, one of 40 bytes from 0; got then holds the 40 bytes
    // really read.
    from.QuadPart = size.QuadPart > kTailBytes ? size.QuadPart - kTailBytes : 0;
    read = SetFilePointerEx(h, from, nullptr, FILE_BEGIN) && ReadFile(h, tail, kTailBytes, &got, nullptr);
  }
  CloseHandle(h);
  if (!read) return false;
  std::string end(tail, got);
  while (!end.empty() && (end.back() == ' ' || end.back() == '\t' || end.back() == '\r' || end.back() == '\n'))
    end.pop_back();
  return end.size() >= 5 && end.compare(end.size() - 5, 5, "%%EOF") == 0;
}

bool WaitForFinishedPdf(const std::string& folder, const std::string& name, DWORD timeout_ms, std::string* path) {
  const DWORD start = GetTickCount();
  for (;;) {
    const std::string found = FindFinished(folder, name);
    if (!found.empty()) {
      if (path) *path = found;
      return true;
    }
    // Unsigned subtraction stays right when the tick count wraps. The test comes after the look,
    // so a timeout of 0 still looks once.
    if (GetTickCount() - start >= timeout_ms) return false;
    Sleep(kPollMs);
  }
}

}  // namespace test
