/*
 * Wraps one Win32 file handle in a class and adds free functions that test, copy, delete and name
 * files by path. The opening calls close what was held, store the new path in path_ and then
 * replace handle_; reading, writing and seeking share that handle's single position, so their
 * order matters. Failures in the class mostly go through Fail, which reports path_ with the
 * system's error text and yields 0. Closing keeps path_, so a file can still be reopened or
 * deleted afterwards. Temporary names share one prefix, on which both their makers and the test
 * that recognises them rely.
 */
#include "common/file.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <tchar.h>
#include <new>
#include <vector>
#include <cstdint>

#include "base/handle.h"
#include "common/memory.h"
#include "common/progress.h"
#include <string>
#include <cwchar>
#include "common/msgbox.h"
#include "common/reports.h"
#include "common/strconv.h"
#include "common/strings.h"
#include "qfx_ids.h"

namespace {


// A missing path and a directory both give false, so callers that loop until a name is free treat
// a directory of that name as free.
bool IsRegularFile(const TCHAR* path) {
  const DWORD a = GetFileAttributes(path);
  return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace

// A constructor has no result to return: after a failed Open, or with a null or empty path, the
// object is simply closed, and IsOpen tells.
File::File(const TCHAR* path, int flags) {
  if (path && *path) Open(path, flags);
}

File::~File() { Close(); }

// Must run before any other system call can change the last error, since the text is fetched here.
// The constant 0 lets callers write "return Fail(...)".
int File::Fail(UINT id) {
  ReportNumbered(QfErrorCode::kNumbered, id, {path_, GetLastErrorText()});
  return 0;
}

// kCreate is tested first, so it wins when bit 1 is set as well. With neither bit the file is
// opened for reading and must exist.
int File::Open(const TCHAR* path, int flags) {
  if (flags & kCreate) return Create(path);
  if (flags & 1) return OpenAppend(path);
  return OpenRead(path);
}

// Empties an existing file. A null or empty path stands for a new temporary file, whose name
// GetPath then gives.
int File::Create(const TCHAR* path) {
  Close();
  TCHAR name[MAX_PATH];
  if (!path || !*path) {
    if (!MakeTempFile(name)) return 0;
    path = name;
  }
  // The path is stored before the open so that Fail can name it, and because name is a local that
  // ends with this call.
  TStrCopyBounded(path_, MAX_PATH, path);
  handle_.reset(CreateFile(path_, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr));
  return IsOpen() ? 1 : Fail(IDS_FILE_CREATE_FAILED);
}

// Creates the file when it is missing, otherwise keeps its contents and moves to the end, so
// writing continues after what is there. Here just a null path asks for a temporary file; an empty
// one is tried as it is.
int File::OpenAppend(const TCHAR* path) {
  Close();
  TCHAR name[MAX_PATH];
  if (!path) {
    if (!MakeTempFile(name)) return 0;
    path = name;
  }
  TStrCopyBounded(path_, MAX_PATH, path);
  handle_.reset(CreateFile(path_, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!IsOpen()) return Fail(IDS_FILE_OPEN_FAILED);
  SetFilePointer(handle_.get(), 0, nullptr, FILE_END);
  return 1;
}

int File::OpenRead(const TCHAR* path) {
  Close();
  // A null path becomes an empty one, so the open fails and is reported like any other.
  TStrCopyBounded(path_, MAX_PATH, path ? path : TEXT(""));
  handle_.reset(
      CreateFile(path_, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  return IsOpen() ? 1 : Fail(IDS_FILE_OPEN_FAILED);
}

// Opens the last path again for appending, also when it was first opened for reading. The local
// copy is needed because OpenAppend writes into path_, which must not be source and target at
// once.
int File::Reopen() {
  TCHAR path[MAX_PATH];
  lstrcpy(path, path_);
  return OpenAppend(path);
}

void File::Close() {
  handle_.reset();
}

// The handle has to go first: the opening calls here do not share deletion, so the file could not
// be deleted while it is held. With no path stored there is nothing to delete, which counts as
// success.
int File::CloseAndDelete(int quiet) {
  Close();
  return *path_ ? DeleteFileQuiet(path_, quiet) : 1;
}

// The object takes over the handle and will close it. path_ is left alone, so later reports and
// CloseAndDelete still use the path of the last open.
void File::Attach(HANDLE handle) {
  handle_.reset(handle);
}

// Hands the handle to the caller, who must close it from now on; the object becomes closed but
// remembers its path.
HANDLE File::Detach() {
  if (!IsOpen()) return INVALID_HANDLE_VALUE;
  return handle_.release();
}

int File::Tell(DWORD* offset) {
  const DWORD r = SetFilePointer(handle_.get(), 0, nullptr, FILE_CURRENT);
  if (r == INVALID_SET_FILE_POINTER && GetLastError() != NO_ERROR) return Fail(IDS_FILE_SEEK_FAILED);
  *offset = r;
  return 1;
}

int File::GetSize(DWORD* size) {
  const DWORD r = GetFileSize(handle_.get(), nullptr);
  if (r == INVALID_FILE_SIZE && GetLastError() != NO_ERROR) return Fail(IDS_FILE_SEEK_FAILED);
  *size = r;
  return 1;
}

int File::Seek(LONG distance, DWORD method) {
  // 0xFFFFFFFF is both the failure value and a possible low half of a position, so the last error
  // decides. It is cleared first, or an old error could turn a good seek into a failure.
  SetLastError(NO_ERROR);
  const DWORD r = SetFilePointer(handle_.get(), distance, nullptr, method);
  if (r == INVALID_SET_FILE_POINTER && GetLastError() != NO_ERROR) return Fail(IDS_FILE_SEEK_FAILED);
  return 1;
}

// Saves the current position on a small stack, so a caller can seek away and come back with
// PopPosition. Pushes and pops must pair up, last in, first out.
int File::PushPosition() {
  if (depth_ >= 4) return 0;
  DWORD offset = 0;
  if (!Tell(&offset)) return 0;
  saved_[depth_++] = offset;
  return 1;
}

int File::PopPosition() {
  if (depth_ == 0) return 0;
  // The level is given up even when the seek fails, so a failed pop cannot be repeated.
  return Seek(static_cast<LONG>(saved_[--depth_]), FILE_BEGIN);
}

int File::SetEndOfFile() {
  // The leading :: picks the Win32 function; without it the method's own name would be found
  // first.
  if (::SetEndOfFile(handle_.get())) return 1;
  ReportLastError(TEXT("SetEndOfFile"));
  return 0;
}

// The system cuts a file at its current position, hence the seek to 0 first. If that seek fails,
// nothing is cut.
int File::Truncate() { return Seek(0, FILE_BEGIN) && SetEndOfFile(); }

int File::Read(void* buffer, DWORD n) {
  if (n == 0) return 1;
  DWORD got = 0;
  if (!ReadFile(handle_.get(), buffer, n, &got, nullptr)) return Fail(IDS_FILE_READ_FAILED);
  // A short read leaves stale bytes in the buffer: it is a failure like any other.
  if (got != n) {
    // ReadFile succeeds at the end of the file and sets no error, so one is set here to give Fail
    // a fitting text.
    SetLastError(ERROR_HANDLE_EOF);
    return Fail(IDS_FILE_READ_FAILED);
  }
  return 1;
}

int File::Write(const void* buffer, DWORD n) {
  if (n == 0) return 1;
  DWORD written = 0;
  if (!WriteFile(handle_.get(), buffer, n, &written, nullptr)) return Fail(IDS_FILE_WRITE_FAILED);
  return 1;
}

// A negative length means the text ends at its null, which is not written. A given length may
// include null bytes.
int File::WriteString(const char* text, int length) {
  if (length < 0) length = static_cast<int>(std::strlen(text));
  return Write(text, static_cast<DWORD>(length));
}

// Adds one zero byte when the position is odd: at 7 it writes one and ends at 8, at 8 it writes
// nothing. It goes by the position, not by the file's size.
int File::PadToEven() {
  DWORD offset = 0;
  if (!Tell(&offset)) return 0;
  return (offset & 1) ? WriteByte(0) : 1;
}

// Formats into a local buffer first and turns to growing heap blocks just for longer texts.
int File::Printf(const char* format, ...) {
  char local[516];
  va_list args;
  va_start(args, format);
  int n = _vsnprintf(local, sizeof local, format, args);
  va_end(args);
  // _vsnprintf gives a negative value when the text does not fit, and exactly 516 when it fills
  // the buffer with no room for a null. That case is still complete, because Write goes by the
  // count.
  if (n >= 0 && n <= static_cast<int>(sizeof local)) return Write(local, static_cast<DWORD>(n));
  // Tries 4096, 8192 and so on up to 204800 bytes. A text that fits none of these ends in 0 with
  // nothing written.
  for (DWORD size = 4096; size <= 204800; size += 4096) {
    CGlobalMem block;
    if (!block.Alloc(size, GMEM_MOVEABLE, 0)) return 0;
    // A formatting call uses up the argument list, so it is started afresh for each attempt.
    va_start(args, format);
    n = _vsnprintf(reinterpret_cast<char*>(block.GetAddress()), size, format, args);
    va_end(args);
    if (n >= 0 && static_cast<DWORD>(n) <= size) return Write(block.GetAddress(), static_cast<DWORD>(n));
  }
  return 0;
}

// Turns each four bytes, high byte first, into five base-85 characters from '!' on, and ends with
// the "~>" mark. A line_length of 0 means no line breaks.
int File::WriteAscii85(const void* data, DWORD n, int line_length) {
  const BYTE* bytes = static_cast<const BYTE*>(data);
  int line = 0;
  for (DWORD i = 0; i < n; i += 4) {
    // Checked between groups, never inside one, so a line can run up to four characters over. With
    // 72, a line at 70 still takes a group, reaches 75 and then breaks.
    if (line_length && line >= line_length) {
      if (!Write("\r\n", 2)) return 0;
      line = 0;
    }
    const DWORD k = n - i < 4 ? n - i : 4;
    std::uint32_t value = 0;
    // A last group of fewer than four bytes is filled up with zeros on the right, so its real
    // bytes keep their high places.
    for (DWORD j = 0; j < 4; ++j) value = (value << 8) | (j < k ? bytes[i + j] : 0);
    // Four zero bytes shrink to "z". A short zero tail must not, since its length would be lost: a
    // single zero byte is written as "!!".
    if (k == 4 && value == 0) {
      if (!Write("z", 1)) return 0;
      line += 1;
      continue;
    }
    char digits[5];
    // The remainders come out lowest digit first, so the array is filled from its end.
    for (int d = 4; d >= 0; --d) {
      digits[d] = static_cast<char>(value % 85 + '!');
      value /= 85;
    }
    // A tail of k bytes needs k + 1 characters, so 1, 2 or 3 bytes give 2, 3 or 4, from which a
    // reader can tell the length.
    const DWORD count = k == 4 ? 5 : k + 1;
    if (!Write(digits, count)) return 0;
    line += static_cast<int>(count);
  }
  return Write("~>\r\n", 4);
}

// Copies the other file to this one's current position, which need not be its end. An empty source
// succeeds; a failure midway leaves the slices already written.
int File::AppendFile(const TCHAR* path) {
  File other;
  if (!other.OpenRead(path)) return 0;
  DWORD size = 0;
  if (!other.GetSize(&size)) return 0;
  if (size == 0) return 1;
  // An upper bound of 32767 bytes keeps memory use flat. A file of 70000 bytes goes in slices of
  // 32767, 32767 and 4466.
  std::vector<BYTE> buffer(size < 32767 ? size : 32767);
  while (size > 0) {
    const DWORD slice = size < buffer.size() ? size : static_cast<DWORD>(buffer.size());
    if (!other.Read(buffer.data(), slice) || !Write(buffer.data(), slice)) return 0;
    size -= slice;
  }
  return 1;
}

// The caller owns the result and must delete it. Null means that memory ran out or the open
// failed; either way a report has been made already.
File* OpenFile(const TCHAR* path, int flags) {
  File* file = new (std::nothrow) File();
  if (!file) {
    ReportInternalText(TEXT("new File failed"));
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
  if (report) ReportNumbered(QfErrorCode::kNumbered, IDS_FILE_MISSING, {path ? path : TEXT("")});
  return 0;
}

// Gives -1 when the attributes cannot be read, and makes no report.
long GetFileSizeByName(const TCHAR* path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesEx(path, GetFileExInfoStandard, &data)) return -1;
  return static_cast<long>(data.nFileSizeLow);
}

// Compares sizes first, as that is cheap. Without by_content, equal size and equal last write time
// count as equal and the contents are not read.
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
  // DeleteFile refuses a read-only file, so the attributes are reset first. The result does not
  // matter here: a missing file is dealt with below.
  SetFileAttributes(path, FILE_ATTRIBUTE_NORMAL);
  if (DeleteFile(path)) {
    // A deletion can succeed while another handle keeps the file alive, so the name is looked up
    // again and success means it is really gone.
    if (GetFileAttributes(path) == INVALID_FILE_ATTRIBUTES) return 1;
  } else if (GetLastError() == ERROR_FILE_NOT_FOUND) {
    return 1;
  }
  if (!quiet) ReportNumbered(QfErrorCode::kNumbered, IDS_FILE_DELETE_FAILED, {path});
  return 0;
}

int CopyFileQuiet(const TCHAR* source, const TCHAR* target, int overwrite, int quiet) {
  DeleteFileQuiet(target, quiet);
  if (CopyFile(source, target, !overwrite)) return 1;
  if (!quiet) ReportNumbered(QfErrorCode::kNumbered, IDS_FILE_COPY_FAILED, {FindFileName(source), target});
  return 0;
}

// Joins the two with one backslash between them. A name that holds a colon or backslash is taken
// as a path of its own, and the directory is ignored.
TCHAR* CombinePath(const TCHAR* directory, const TCHAR* name, TCHAR* out) {
  bool plain = true;
  // Path loops here step by whole characters, because in double-byte code pages the second byte of
  // a character can equal a backslash.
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

// Points into path itself, so it lives as long as path does. A path ending in a backslash gives an
// empty name, one without any gives the whole path.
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
    // A dot before a backslash belongs to a folder: "a.b\c" has no extension.
    if (*p == '\\') dot = nullptr;
  }
  // Without an extension this is the end of the string, not null, so callers may read it and
  // measure up to it.
  return dot ? dot : p;
}

namespace {
// The beginning of the name of every temporary file the package makes; the system's temporary
// names take its first three characters, followed by up to four hexadecimal digits.
const TCHAR kTempFilePrefix[] = TEXT("~QFX");
constexpr size_t kTempPrefixUsed = 3;
}  // namespace

tstring TempFileNameStart() { return tstring(kTempFilePrefix, kTempPrefixUsed); }

// Asks for a unique name with number 0, which makes the system create the empty file too; it stays
// until someone deletes it. The result is the first character of out, 0 on failure.
TCHAR MakeTempFileIn(const TCHAR* directory, TCHAR* out) {
  TCHAR folder[MAX_PATH];
  if (!directory) {
    GetTempPath(MAX_PATH, folder);
    directory = folder;
  }
  out[0] = 0;
  if (!GetTempFileName(directory, kTempFilePrefix, 0, out)) out[0] = 0;
  return out[0];
}

// Resolves both paths before comparing, so relative forms and ".." are judged by where they lead.
// With the folder "C:\Temp\", "C:\Temp\~QF1A.pdf" passes for "pdf".
int IsTempFileWithExt(const TCHAR* path, const TCHAR* extension) {
  TCHAR full[MAX_PATH], folder[MAX_PATH];
  TCHAR* name = nullptr;
  const DWORD n = path && path[0] ? GetFullPathName(path, MAX_PATH, full, &name) : 0;
  const DWORD f = GetTempPath(MAX_PATH, folder);
  if (n == 0 || n >= MAX_PATH || !name || f == 0 || f >= MAX_PATH) return 0;
  // Directly in the temporary folder, not below it.
  const size_t at = static_cast<size_t>(name - full);
  TCHAR full_folder[MAX_PATH];
  const DWORD ff = GetFullPathName(folder, MAX_PATH, full_folder, nullptr);
  if (ff == 0 || ff >= MAX_PATH) return 0;
  size_t len = _tcslen(full_folder);
  while (len > 0 && full_folder[len - 1] == '\\') full_folder[--len] = 0;
  // Once its backslashes are trimmed, the folder plus one separator must end exactly where the
  // name begins: "C:\Temp" has length 7, so the name must start at 8. A file one folder deeper
  // starts later and is refused.
  if (at != len + 1 || _tcsnicmp(full, full_folder, len) != 0) return 0;
  if (_tcsnicmp(name, kTempFilePrefix, kTempPrefixUsed) != 0) return 0;
  const TCHAR* digits = name + kTempPrefixUsed;
  const TCHAR* dot = FindExtension(name);
  // There must be an extension and at least one character between prefix and dot; the loop then
  // requires those to be hexadecimal.
  if (*dot != '.' || dot == digits) return 0;
  for (const TCHAR* p = digits; p < dot; ++p)
    if (!_istxdigit(*p)) return 0;
  return lstrcmpi(dot + 1, extension) == 0;
}

TCHAR MakeTempFile(TCHAR* out) { return MakeTempFileIn(nullptr, out); }

// ---- counted texts, copies between handles ----

int File::ReadCountedString(char* buffer, int size) {
  if (size > 0) buffer[0] = 0;
  BYTE n = 0;
  if (!Read(&n, 1)) return 0;
  std::string text;
  if (n == 255) {
    BYTE mark[3];
    if (!Read(mark, 3)) return 0;
    if (mark[0] == 0xFE && mark[1] == 0xFF) {
      std::wstring wide(mark[2], L'\0');
      if (mark[2] && !Read(wide.data(), mark[2] * 2u)) return 0;
      std::vector<char> ansi(wide.size() * 2 + 1);
      WideToAnsi(ansi.data(), static_cast<int>(ansi.size()), wide.c_str(), CP_ACP);
      text = ansi.data();
    } else {
      // Not the wide form: 255 plain bytes, of which three are read already.
      text.assign(reinterpret_cast<char*>(mark), 3);
      std::string rest(252, '\0');
      if (!Read(rest.data(), 252)) return 0;
      text += rest;
    }
  } else {
    text.assign(n, '\0');
    if (n && !Read(text.data(), n)) return 0;
  }
  StrCopyBounded(buffer, size, text.c_str());
  return 1;
}

// Writes a 16-bit count of characters, not bytes, then the text without its null.
// ReadCountedString expects a different layout and cannot read this back.
int File::WriteCountedWString(const wchar_t* text, int length) {
  if (length < 0) length = static_cast<int>(std::wcslen(text));
  if (length > 0xFFFF) length = 0xFFFF;  // the count holds 16 bits
  const WORD count = static_cast<WORD>(length);
  return WriteWord(count) && Write(text, count * 2u);
}

// Reads byte by byte so that the position ends right behind the null. When no null comes within n
// bytes the result is 0 and the buffer is not terminated.
int File::ReadSz(char* buffer, int n) {
  for (int i = 0; i < n; ++i) {
    if (!Read(buffer + i, 1)) return 0;
    if (buffer[i] == 0) return 1;
  }
  return 0;
}

// Copies up to count bytes to this file's current position and moves the source handle's position.
// A count past the end is clipped, so 0xFFFFFFFF means all that is left.
int File::CopyFromHandle(HANDLE source, DWORD offset, DWORD count, CodecProgress* progress) {
  const DWORD size = GetFileSize(source, nullptr);
  if (size == INVALID_FILE_SIZE && GetLastError() != NO_ERROR) {
    ReportLastError(TEXT("GetFileSize"));
    return 0;
  }
  if (offset > size) return 0;
  DWORD n = size - offset < count ? size - offset : count;
  if (n == 0) return 1;
  if (SetFilePointer(source, static_cast<LONG>(offset), nullptr, FILE_BEGIN) == INVALID_SET_FILE_POINTER &&
      GetLastError() != NO_ERROR) {
    ReportLastError(TEXT("SetFilePointer"));
    return 0;
  }
  const DWORD chunk = n < 32767 ? n : 32767;
  std::vector<BYTE> buffer(chunk);
  // The range is rounded up to whole chunks so that the steps fill it: 70000 bytes in chunks of
  // 32767 give 98301, which is three steps.
  if (progress) progress->SetRangeStep(0, static_cast<int>((n + chunk - 1) / chunk * chunk), static_cast<int>(chunk));
  while (n > 0) {
    // A step that returns 0 stops the copy, and the caller is left with a partly written target.
    if (progress && !progress->StepIt()) return 0;
    const DWORD slice = n < chunk ? n : chunk;
    DWORD got = 0;
    if (!ReadFile(source, buffer.data(), slice, &got, nullptr)) {
      ReportLastError(TEXT("ReadFile"));
      return 0;
    }
    // The source ended sooner than its size promised; without this test n would never reach 0.
    if (got == 0) return 0;
    if (!Write(buffer.data(), got)) return 0;
    n -= got;
  }
  return 1;
}

int FileWriteCallback(const void* data, DWORD size, File* file) { return file->Write(data, size); }

// ---- whole files ----

int FileExistsIn(const TCHAR* directory, const TCHAR* name, int report) {
  TCHAR path[MAX_PATH];
  return FileExists(CombinePath(directory, name, path), report);
}

int GetFileSizeChecked(const TCHAR* path, DWORD* size) {
  *size = 0;
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!IsRegularFile(path) || !GetFileAttributesEx(path, GetFileExInfoStandard, &data)) {
    ReportNumbered(QfErrorCode::kNumbered, IDS_FILE_MISSING, {path});
    return 0;
  }
  *size = data.nFileSizeLow;
  return 1;
}

// Strictly newer: equal times give 0, and so does either file missing.
int IsFileNewer(const TCHAR* a, const TCHAR* b) {
  WIN32_FILE_ATTRIBUTE_DATA da, db;
  if (!IsRegularFile(a) || !IsRegularFile(b) || !GetFileAttributesEx(a, GetFileExInfoStandard, &da) ||
      !GetFileAttributesEx(b, GetFileExInfoStandard, &db))
    return 0;
  return CompareFileTime(&da.ftLastWriteTime, &db.ftLastWriteTime) > 0;
}

// Resets the attributes and then proves the result by opening for writing, which leaves the
// contents alone. A missing file counts as writable; one that another program holds open may not.
int MakeFileWritable(const TCHAR* path) {
  if (GetFileAttributes(path) == INVALID_FILE_ATTRIBUTES) return 1;
  SetFileAttributes(path, FILE_ATTRIBUTE_NORMAL);
  return base::File(CreateFile(path, GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr)) ? 1 : 0;
}

int MakeFileWritableIn(const TCHAR* directory, const TCHAR* name) {
  TCHAR path[MAX_PATH];
  return MakeFileWritable(CombinePath(directory, name, path));
}

int DeleteFileIn(const TCHAR* directory, const TCHAR* name, int quiet) {
  TCHAR path[MAX_PATH];
  return DeleteFileQuiet(CombinePath(directory, name, path), quiet);
}

// The target folder must already exist, as it is not created here. A null or empty new_name keeps
// the old name.
int CopyFileBetweenDirs(const TCHAR* source_dir, const TCHAR* name, const TCHAR* target_dir,
                        const TCHAR* new_name, int overwrite, int quiet) {
  TCHAR source[MAX_PATH], target[MAX_PATH];
  CombinePath(source_dir, name, source);
  const DWORD a = GetFileAttributes(target_dir);
  if (!IsRegularFile(source) || a == INVALID_FILE_ATTRIBUTES || !(a & FILE_ATTRIBUTE_DIRECTORY)) return 0;
  CombinePath(target_dir, new_name && *new_name ? new_name : name, target);
  return CopyFileQuiet(source, target, overwrite, quiet);
}

// Without a window class the system copies in one call; with one, the copy runs in chunks behind a
// progress window and can be stopped.
int CopyFileWithProgress(const TCHAR* source, const TCHAR* target, const TCHAR* class_name, UINT status_id) {
  if (!class_name) {
    if (CopyFile(source, target, FALSE)) return 1;
    ReportNumbered(QfErrorCode::kNumbered, IDS_FILE_COPY_FAILED, {source, target});
    return 0;
  }
  File from;
  if (!from.OpenRead(source)) return 0;
  File to;
  if (!to.Create(target)) return 0;
  HMODULE resources = CommonGlobals.ResourceModule ? CommonGlobals.ResourceModule : GetModuleHandle(nullptr);
  CProgressWindow progress(GetModuleHandle(nullptr), resources, class_name, CommonGlobals.AppTitleFull, 11, 11, 1,
                           nullptr);
  progress.SetStatusId(status_id, FindFileName(target));
  const int ok = to.CopyFromHandle(from.GetHandle(), 0, 0xFFFFFFFF, &progress);
  from.Close();
  progress.Destroy();
  // A stopped or failed copy must not leave a partial target behind.
  if (!ok) to.CloseAndDelete(0);
  return ok;
}

// Drops folder and last extension: "C:\a\report.v2.pdf" gives "report.v2". The caller must give
// out room for the name and its null.
TCHAR* GetFileTitle(const TCHAR* path, TCHAR* out) {
  const TCHAR* name = FindFileName(path);
  const TCHAR* ext = FindExtension(name);
  const int n = static_cast<int>(ext - name);
  std::memcpy(out, name, n * sizeof(TCHAR));
  out[n] = 0;
  return out;
}

// A trailing backslash is enough, even if no such folder exists; otherwise the disk is asked.
int IsDirectoryPath(const TCHAR* path) {
  if (!path || !*path) return 0;
  const TCHAR* last = nullptr;
  for (const TCHAR* p = path; *p; p += CharLen(p)) last = p;
  if (*last == '\\' && CharLen(last) == 1) return 1;
  const DWORD a = GetFileAttributes(path);
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

// A directory is returned unchanged. For a file the full path is cut at its last backslash, and
// out is empty when there is none.
TCHAR* GetPathDirectory(const TCHAR* path, TCHAR* out) {
  if (IsDirectoryPath(path)) {
    TStrCopyBounded(out, MAX_PATH, path);
    return out;
  }
  TCHAR full[MAX_PATH];
  if (!GetFullPathName(path, MAX_PATH, full, nullptr)) full[0] = 0;
  TCHAR* last = nullptr;
  for (TCHAR* p = full; *p; p += CharLen(p)) {
    if (*p == '\\' && CharLen(p) == 1) last = p;
  }
  if (!last) {
    out[0] = 0;
    return out;
  }
  *last = 0;
  bool any = false;
  for (TCHAR* p = full; *p; p += CharLen(p)) any = any || (*p == '\\' && CharLen(p) == 1);
  // A file in the root, such as "C:\a.txt", is cut to "C:", which means the drive's current
  // folder; the backslash restores the root.
  if (!any) _tcscat(full, TEXT("\\"));
  TStrCopyBounded(out, MAX_PATH, full);
  return out;
}

TCHAR* GetSystemFilePath(const TCHAR* name, TCHAR* out) {
  TCHAR system[MAX_PATH];
  GetSystemDirectory(system, MAX_PATH);
  return CombinePath(system, name, out);
}

namespace {

// The extension may come with or without its dot: "~QF1A.tmp" with "pdf" or ".pdf" gives
// "~QF1A.pdf".
void WithExtension(const TCHAR* placeholder, const TCHAR* extension, TCHAR* out) {
  tstring name(placeholder, FindExtension(placeholder));
  if (*extension != '.') name += TEXT(".");
  name += extension;
  TStrCopyBounded(out, MAX_PATH, name.c_str());
}

}  // namespace

// Finds a free name and creates no file under it; just the placeholder with the system's own
// extension exists for a while, and it is deleted at the end.
int MakeTempFileWithExtIn(const TCHAR* directory, const TCHAR* extension, TCHAR* out) {
  TCHAR placeholder[MAX_PATH];
  if (!MakeTempFileIn(directory, placeholder)) return 0;
  WithExtension(placeholder, extension, out);
  while (IsRegularFile(out)) {
    TCHAR next[MAX_PATH];
    // The next placeholder is made while the old one still exists, so the system cannot hand out
    // the same name again.
    if (!MakeTempFileIn(directory, next)) break;
    DeleteFileQuiet(placeholder, 1);
    lstrcpy(placeholder, next);
    WithExtension(placeholder, extension, out);
  }
  DeleteFileQuiet(placeholder, 1);
  return 1;
}

int MakeTempFileWithExt(const TCHAR* extension, TCHAR* out) { return MakeTempFileWithExtIn(nullptr, extension, out); }

int ReserveTempFileWithExt(const TCHAR* extension, TCHAR* out) {
  // The name alone is not reserved (its placeholder is gone), so two processes may be given the
  // same one: only the one that creates it new keeps it, the other asks again.
  for (int attempt = 0; attempt < 100; ++attempt) {
    if (!MakeTempFileWithExt(extension, out)) return 0;
    // CREATE_NEW fails if the file exists, which makes test and creation one step. The handle is
    // closed at once and the empty file stays as the reservation.
    if (base::File(CreateFile(out, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr)))
      return 1;
    const DWORD error = GetLastError();
    // Another error would come back on a retry, so just a name already taken is worth a new
    // attempt.
    if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) return 0;
  }
  return 0;
}

// The copy keeps the source's extension. On failure whatever was written under the new name is
// removed, without a report.
int CopyToTempFile(const TCHAR* source, TCHAR* out) {
  if (!MakeTempFileWithExt(FindExtension(source), out)) return 0;
  if (CopyFileQuiet(source, out, 0, 1)) return 1;
  DeleteFileQuiet(out, 1);
  return 0;
}

void MakeUniqueFileName(TCHAR* path) {
  // Both parts are copied before the loop, since path is overwritten in it. Each number is thus
  // added to the original stem: "a.pdf", "a_1.pdf", "a_2.pdf", not "a_1_2.pdf".
  const tstring extension = FindExtension(path);
  const tstring stem(static_cast<const TCHAR*>(path), FindExtension(path));
  for (int n = 1; IsRegularFile(path); ++n) {
    TCHAR number[16];
    _stprintf(number, TEXT("_%d"), n);
    TStrCopyBounded(path, MAX_PATH, (stem + number + extension).c_str());
  }
}

// Works on a bare handle instead of the class, so a failure gives 0 without a report. Sharing is
// off, so no one else can open the file until it is closed.
int WriteWholeFile(const TCHAR* path, const void* data, DWORD n) {
  base::File file(CreateFile(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return 0;
  DWORD written = 0;
  const BOOL ok = WriteFile(file.get(), data, n, &written, nullptr);
  file.reset();
  return ok ? 1 : 0;
}
