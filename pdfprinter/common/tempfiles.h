// Temporary files of the PDF printer: the registry list "TempFiles" of job files that conversion
// windows hold, fonts installed for the page display, and files deleted once their process has
// ended. 8-bit build only: the driver side has none of them.
#pragma once

#include <windows.h>

#include "common/registry.h"

// HKCU <product key>\TempFiles, created when missing; one DWORD value per listed file, named by
// its full path: the position in the job list that added it (low 16 bits), bit 0x10000 opened for
// reading and writing, bit 0x20000 temporary (deleted at clean-up). Fails silently when the key
// cannot be opened.
class CTempFilesKey : public CRegistryKey {
 public:
  static constexpr DWORD kReadWrite = 0x10000;
  static constexpr DWORD kTemporary = 0x20000;
  CTempFilesKey();
  ~CTempFilesKey() override;
  int Add(const char* path, int position, int read_write, int temporary);
  void Remove(const char* path, int delete_file);
  void DeleteAll(int delete_files);
  int CountExisting();
};

void CleanupTempFiles();

// Walks a list of fonts installed for display {u32 count; per entry u32 id, job-file path, FOT
// path, TTF path, name/value pairs, an empty pair}, removes each font resource and deletes its
// files, frees the block; the number of entries whose files were all removed.
int RemoveTempFontResources(HGLOBAL block);

// Starts a hidden batch at idle priority that deletes the file once nothing holds it any longer,
// then deletes itself; 1 when it was started.
int DeleteFileAfterExit(const char* path);
