// The file layer: File over a platform handle, which reports every failing call with the file's
// path and the system's error text; whole-file tests, copies and deletions; path names; and
// temporary names. Offsets and sizes are 32-bit.
#pragma once

#include <windows.h>

#include "base/handle.h"
#include "common/globals.h"

class File {
 public:
  static constexpr int kCreate = 0x1000;
  File() = default;
  File(const TCHAR* path, int flags);
  virtual ~File();
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  int Open(const TCHAR* path, int flags);
  int Create(const TCHAR* path);
  int OpenAppend(const TCHAR* path);
  int OpenRead(const TCHAR* path);
  int Reopen();
  void Close();
  int IsOpen() const { return handle_ ? 1 : 0; }
  const TCHAR* GetPath() const { return path_; }
  HANDLE GetHandle() const { return handle_ ? handle_.get() : INVALID_HANDLE_VALUE; }
  int CloseAndDelete(int quiet);
  void Attach(HANDLE handle);
  HANDLE Detach();

  int Tell(DWORD* offset);
  int GetSize(DWORD* size);
  int Seek(LONG distance, DWORD method);
  // Four levels; a fifth push fails.
  int PushPosition();
  int PopPosition();
  int SetEndOfFile();
  int Truncate();

  // Fails (message 10023) also when fewer than n bytes arrive.
  int Read(void* buffer, DWORD n);
  int Write(const void* buffer, DWORD n);
  int WriteByte(BYTE value) { return Write(&value, 1); }
  int WriteWord(WORD value) { return Write(&value, 2); }
  int WriteDword(DWORD value) { return Write(&value, 4); }
  int WriteString(const char* text, int length);
  int PadToEven();
  int Printf(const char* format, ...);
  int WriteAscii85(const void* data, DWORD n, int line_length);
  int AppendFile(const TCHAR* path);
  // Counted 8-bit or UTF-16 text; a text longer than the buffer is cut but read whole.
  int ReadCountedString(char* buffer, int size);
  int WriteCountedWString(const wchar_t* text, int length);
  int ReadSz(char* buffer, int n);
  int CopyFromHandle(HANDLE source, DWORD offset, DWORD count, class CodecProgress* progress);

 private:
  int Fail(UINT id);
  base::File handle_;
  TCHAR path_[MAX_PATH] = {};
  DWORD saved_[4] = {};
  WORD depth_ = 0;
};

File* OpenFile(const TCHAR* path, int flags);
int FileWriteCallback(const void* data, DWORD size, File* file);

int FileExists(const TCHAR* path, int report);
long GetFileSizeByName(const TCHAR* path);
int FilesEqual(const TCHAR* a, const TCHAR* b, int by_content);
int DeleteFileQuiet(const TCHAR* path, int quiet);
int CopyFileQuiet(const TCHAR* source, const TCHAR* target, int overwrite, int quiet);

TCHAR* CombinePath(const TCHAR* directory, const TCHAR* name, TCHAR* out /* MAX_PATH */);
const TCHAR* FindFileName(const TCHAR* path);
const TCHAR* FindExtension(const TCHAR* path);
// The start of the name of every temporary file the package makes: of the package's prefix the
// system keeps the first three characters ("~QF") and adds up to four hexadecimal digits.
tstring TempFileNameStart();
TCHAR MakeTempFileIn(const TCHAR* directory, TCHAR* out /* MAX_PATH */);
TCHAR MakeTempFile(TCHAR* out);
int FileExistsIn(const TCHAR* directory, const TCHAR* name, int report);
int GetFileSizeChecked(const TCHAR* path, DWORD* size);
int IsFileNewer(const TCHAR* a, const TCHAR* b);
int MakeFileWritable(const TCHAR* path);
int MakeFileWritableIn(const TCHAR* directory, const TCHAR* name);
int DeleteFileIn(const TCHAR* directory, const TCHAR* name, int quiet);
int CopyFileBetweenDirs(const TCHAR* source_dir, const TCHAR* name, const TCHAR* target_dir,
                        const TCHAR* new_name, int overwrite, int quiet);
int CopyFileWithProgress(const TCHAR* source, const TCHAR* target, const TCHAR* class_name, UINT status_id);
TCHAR* GetFileTitle(const TCHAR* path, TCHAR* out);
TCHAR* GetPathDirectory(const TCHAR* path, TCHAR* out /* MAX_PATH */);
int IsDirectoryPath(const TCHAR* path);
TCHAR* GetSystemFilePath(const TCHAR* name, TCHAR* out);
int MakeTempFileWithExtIn(const TCHAR* directory, const TCHAR* extension, TCHAR* out);
int MakeTempFileWithExt(const TCHAR* extension, TCHAR* out);
// A name as MakeTempFileWithExt gives it, taken only when its file could be created new (empty):
// another process asking at the same moment cannot be handed the same file. 0 when none could be.
int ReserveTempFileWithExt(const TCHAR* extension, TCHAR* out /* MAX_PATH */);
// 1 when the path names a file directly in the temporary folder with a name of the package's
// temporary files (as MakeTempFileWithExt gives them) and that extension (without its dot).
int IsTempFileWithExt(const TCHAR* path, const TCHAR* extension);
int CopyToTempFile(const TCHAR* source, TCHAR* out);
void MakeUniqueFileName(TCHAR* path /* MAX_PATH */);

// Writes the block as the whole of a new or emptied file; 1 when written.
int WriteWholeFile(const TCHAR* path, const void* data, DWORD n);
