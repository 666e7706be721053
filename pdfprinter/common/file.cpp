#include "common/file.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <tchar.h>
#include <new>
#include <vector>
#include <cstdint>

#include "common/memory.h"
#include "common/msgbox.h"
#include "common/strconv.h"
#include "qfx_ids.h"

namespace {

int CharLen(const TCHAR* p) {
#ifdef UNICODE
  (void)p;
  return 1;
#else
  return (IsDbcsLead(static_cast<unsigned char>(*p)) && p[1]) ? 2 : 1;
#endif
}

bool IsRegularFile(const TCHAR* path) {
  const DWORD a = GetFileAttributes(path);
  return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace

File::File(const TCHAR* path, int flags) {
  if (path && *path) Open(path, flags);
}

File::~File() { Close(); }

int File::Fail(UINT id) {
  MsgBoxErrorId(id, path_, GetLastErrorText());
  return 0;
}

int File::Open(const TCHAR* path, int flags) {
  if (flags & kCreate) return Create(path);
  if (flags & 1) return OpenAppend(path);
  return OpenRead(path);
}

int File::Create(const TCHAR* path) {
  Close();
  TCHAR name[MAX_PATH];
  if (!path || !*path) {
    if (!MakeTempFile(name)) return 0;
    path = name;
  }
  TStrCopyBounded(path_, MAX_PATH, path);
  handle_ = CreateFile(path_, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
  return IsOpen() ? 1 : Fail(IDS_FILE_CREATE_FAILED);
}

int File::OpenAppend(const TCHAR* path) {
  Close();
  TCHAR name[MAX_PATH];
  if (!path) {
    if (!MakeTempFile(name)) return 0;
    path = name;
  }
  TStrCopyBounded(path_, MAX_PATH, path);
  handle_ = CreateFile(path_, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
  if (!IsOpen()) return Fail(IDS_FILE_OPEN_FAILED);
  SetFilePointer(handle_, 0, nullptr, FILE_END);
  return 1;
}

int File::OpenRead(const TCHAR* path) {
  Close();
  TStrCopyBounded(path_, MAX_PATH, path ? path : TEXT(""));
  handle_ = CreateFile(path_, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  return IsOpen() ? 1 : Fail(IDS_FILE_OPEN_FAILED);
}

int File::Reopen() {
  TCHAR path[MAX_PATH];
  lstrcpy(path, path_);
  return OpenAppend(path);
}

void File::Close() {
  if (IsOpen()) CloseHandle(handle_);
  handle_ = INVALID_HANDLE_VALUE;
}

int File::CloseAndDelete(int quiet) {
  Close();
  return *path_ ? DeleteFileQuiet(path_, quiet) : 1;
}

void File::Attach(HANDLE handle) {
  Close();
  handle_ = handle;
}

HANDLE File::Detach() {
  HANDLE h = handle_;
  handle_ = INVALID_HANDLE_VALUE;
  return h;
}

int File::Tell(DWORD* offset) {
  const DWORD r = SetFilePointer(handle_, 0, nullptr, FILE_CURRENT);
  if (r == INVALID_SET_FILE_POINTER && GetLastError() != NO_ERROR) return Fail(IDS_FILE_SEEK_FAILED);
  *offset = r;
  return 1;
}

int File::GetSize(DWORD* size) {
  const DWORD r = GetFileSize(handle_, nullptr);
  if (r == INVALID_FILE_SIZE && GetLastError() != NO_ERROR) return Fail(IDS_FILE_SEEK_FAILED);
  *size = r;
  return 1;
}

int File::Seek(LONG distance, DWORD method) {
  SetLastError(NO_ERROR);
  const DWORD r = SetFilePointer(handle_, distance, nullptr, method);
  if (r == INVALID_SET_FILE_POINTER && GetLastError() != NO_ERROR) return Fail(IDS_FILE_SEEK_FAILED);
  return 1;
}

int File::PushPosition() {
  if (depth_ >= 4) return 0;
  DWORD offset;
  if (!Tell(&offset)) return 0;
  saved_[depth_++] = offset;
  return 1;
}

int File::PopPosition() {
  if (depth_ == 0) return 0;
  return Seek(static_cast<LONG>(saved_[--depth_]), FILE_BEGIN);
}

int File::SetEndOfFile() {
  if (::SetEndOfFile(handle_)) return 1;
  MsgBoxLastError(TEXT("SetEndOfFile"));
  return 0;
}

int File::Truncate() { return Seek(0, FILE_BEGIN) && SetEndOfFile(); }

int File::Read(void* buffer, DWORD n) {
  if (n == 0) return 1;
  DWORD got = 0;
  if (!ReadFile(handle_, buffer, n, &got, nullptr)) return Fail(IDS_FILE_READ_FAILED);
  // A short read leaves stale bytes in the buffer: it is a failure like any other.
  if (got != n) {
    SetLastError(ERROR_HANDLE_EOF);
    return Fail(IDS_FILE_READ_FAILED);
  }
  return 1;
}

int File::Write(const void* buffer, DWORD n) {
  if (n == 0) return 1;
  DWORD written = 0;
  if (!WriteFile(handle_, buffer, n, &written, nullptr)) return Fail(IDS_FILE_WRITE_FAILED);
  return 1;
}

int File::WriteString(const char* text, int length) {
  if (length < 0) length = static_cast<int>(std::strlen(text));
  return Write(text, static_cast<DWORD>(length));
}

int File::PadToEven() {
  DWORD offset;
  if (!Tell(&offset)) return 0;
  return (offset & 1) ? WriteByte(0) : 1;
}

int File::Printf(const char* format, ...) {
  char local[516];
  va_list args;
  va_start(args, format);
  int n = _vsnprintf(local, sizeof local, format, args);
  va_end(args);
  if (n >= 0 && n <= static_cast<int>(sizeof local)) return Write(local, static_cast<DWORD>(n));
  for (DWORD size = 4096; size <= 204800; size += 4096) {
    CGlobalMem block;
    if (!block.Alloc(size, GMEM_MOVEABLE, 0)) return 0;
    va_start(args, format);
    n = _vsnprintf(reinterpret_cast<char*>(block.GetAddress()), size, format, args);
    va_end(args);
    if (n >= 0 && static_cast<DWORD>(n) <= size) return Write(block.GetAddress(), static_cast<DWORD>(n));
  }
  return 0;
}

int File::WriteAscii85(const void* data, DWORD n, int line_length) {
  const BYTE* bytes = static_cast<const BYTE*>(data);
  int line = 0;
  for (DWORD i = 0; i < n; i += 4) {
    if (line_length && line >= line_length) {
      if (!Write("\r\n", 2)) return 0;
      line = 0;
    }
    const DWORD k = n - i < 4 ? n - i : 4;
    std::uint32_t value = 0;
    for (DWORD j = 0; j < 4; ++j) value = (value << 8) | (j < k ? bytes[i + j] : 0);
    if (k == 4 && value == 0) {
      if (!Write("z", 1)) return 0;
      line += 1;
      continue;
    }
    char digits[5];
    for (int d = 4; d >= 0; --d) {
      digits[d] = static_cast<char>(value % 85 + '!');
      value /= 85;
    }
    const DWORD count = k == 4 ? 5 : k + 1;
    if (!Write(digits, count)) return 0;
    line += static_cast<int>(count);
  }
  return Write("~>\r\n", 4);
}

int File::AppendFile(const TCHAR* path) {
  File other;
  if (!other.OpenRead(path)) return 0;
  DWORD size = 0;
  if (!other.GetSize(&size)) return 0;
  if (size == 0) return 1;
  std::vector<BYTE> buffer(size < 32767 ? size : 32767);
  while (size > 0) {
    const DWORD piece = size < buffer.size() ? size : static_cast<DWORD>(buffer.size());
    if (!other.Read(buffer.data(), piece) || !Write(buffer.data(), piece)) return 0;
    size -= piece;
  }
  return 1;
}

File* OpenFile(const TCHAR* path, int flags) {
  File* file = new (std::nothrow) File();
  if (!file) {
    MsgBoxInternalError(TEXT("new File failed"));
    return nullptr;
  }
  if (!file->Open(path, flags)) {
    delete file;
    return nullptr;
  }
  return file;
}

int FileExists(const TCHAR* path, int report) {
  if (path && IsRegularFile(path)) return 1;
  if (report) MsgBoxErrorId(IDS_FILE_MISSING, path ? path : TEXT(""));
  return 0;
}

long GetFileSizeByName(const TCHAR* path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesEx(path, GetFileExInfoStandard, &data)) return -1;
  return static_cast<long>(data.nFileSizeLow);
}

int FilesEqual(const TCHAR* a, const TCHAR* b, int by_content) {
  WIN32_FILE_ATTRIBUTE_DATA da, db;
  if (!IsRegularFile(a) || !IsRegularFile(b) || !GetFileAttributesEx(a, GetFileExInfoStandard, &da) ||
      !GetFileAttributesEx(b, GetFileExInfoStandard, &db) || da.nFileSizeLow != db.nFileSizeLow)
    return 0;
  if (!by_content) return CompareFileTime(&da.ftLastWriteTime, &db.ftLastWriteTime) == 0;
  CFileMapping ma, mb;
  const void* va = ma.MapFile(a, 0, 0);
  const void* vb = mb.MapFile(b, 0, 0);
  if (!va || !vb) return 0;
  return std::memcmp(va, vb, ma.GetSize()) == 0;
}

int DeleteFileQuiet(const TCHAR* path, int quiet) {
  SetFileAttributes(path, FILE_ATTRIBUTE_NORMAL);
  if (DeleteFile(path)) {
    if (GetFileAttributes(path) == INVALID_FILE_ATTRIBUTES) return 1;
  } else if (GetLastError() == ERROR_FILE_NOT_FOUND) {
    return 1;
  }
  if (!quiet) MsgBoxErrorId(IDS_FILE_DELETE_FAILED, path);
  return 0;
}

int CopyFileQuiet(const TCHAR* source, const TCHAR* target, int overwrite, int quiet) {
  DeleteFileQuiet(target, quiet);
  if (CopyFile(source, target, !overwrite)) return 1;
  if (!quiet) MsgBoxErrorId(IDS_FILE_COPY_FAILED, FindFileName(source), target);
  return 0;
}

TCHAR* CombinePath(const TCHAR* directory, const TCHAR* name, TCHAR* out) {
  bool plain = true;
  for (const TCHAR* p = name; *p; p += CharLen(p)) {
    if ((*p == ':' || *p == '\\') && CharLen(p) == 1) plain = false;
  }
  if (!plain) {
    TStrCopyBounded(out, MAX_PATH, name);
    return out;
  }
  tstring joined = directory;
  bool ends_with_backslash = false;
  for (const TCHAR* p = directory; *p; p += CharLen(p)) ends_with_backslash = (*p == '\\' && CharLen(p) == 1);
  if (!ends_with_backslash) joined += TEXT("\\");
  joined += name;
  TStrCopyBounded(out, MAX_PATH, joined.c_str());
  return out;
}

const TCHAR* FindFileName(const TCHAR* path) {
  const TCHAR* name = path;
  for (const TCHAR* p = path; *p; p += CharLen(p)) {
    if (*p == '\\' && CharLen(p) == 1) name = p + 1;
  }
  return name;
}

const TCHAR* FindExtension(const TCHAR* path) {
  const TCHAR* dot = nullptr;
  const TCHAR* p = path;
  for (; *p; p += CharLen(p)) {
    if (CharLen(p) != 1) continue;
    if (*p == '.') dot = p;
    if (*p == '\\') dot = nullptr;
  }
  return dot ? dot : p;
}

TCHAR MakeTempFileIn(const TCHAR* directory, TCHAR* out) {
  TCHAR folder[MAX_PATH];
  if (!directory) {
    GetTempPath(MAX_PATH, folder);
    directory = folder;
  }
  out[0] = 0;
  if (!GetTempFileName(directory, TEXT("~QFX"), 0, out)) out[0] = 0;
  return out[0];
}

TCHAR MakeTempFile(TCHAR* out) { return MakeTempFileIn(nullptr, out); }
