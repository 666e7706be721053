// What a folder or a wildcard pattern holds, as the platform's directory search delivers it: a
// list that can be sorted, copied, moved, pruned and deleted. Both builds.
#pragma once

#include <windows.h>

// "." and "..", the entries a directory search delivers for the folder itself and its parent.
bool IsDotEntry(const WIN32_FIND_DATA& d);

class CFileList {
 public:
  static constexpr int kByName = 1;       // case-insensitive
  static constexpr int kByWriteTime = 2;  // last-write time
  static constexpr int kBySize = 3;       // low 32 bits of the size

  CFileList() = default;
  ~CFileList();
  CFileList(const CFileList&) = delete;
  CFileList& operator=(const CFileList&) = delete;

  void Clear();
  // Lists the plain entries and/or the folders (never "." and "..") of a pattern; a folder path
  // lists the folder. The count, or -1 when the list cannot be allocated (reported).
  int Build(const TCHAR* pattern, int plain, int directories);
  int GetCount() const { return count_; }
  const WIN32_FIND_DATA* GetEntry(int i) const { return InRange(i) ? &entries_[i] : nullptr; }
  // The folder of the entries, without a trailing backslash.
  const TCHAR* GetDirectory() const { return directory_; }
  // Null outside 0..count-1 and for an empty name.
  const TCHAR* GetName(int i) const;
  // The folder, a backslash and the name, in a buffer the next call overwrites.
  const TCHAR* GetPath(int i);
  DWORD GetTotalSize() const;
  // Another key or an empty list leaves the order as it is; equal keys keep no particular order.
  void Sort(int key, int ascending);
  // Removes the first entry named like the file-name part of the argument; the new count.
  int Remove(const TCHAR* path_or_name);
  // Mode 0 copies only where the folder holds no file of the name, 2 where the target is missing
  // or differs by time, 1 (and any other) always; the number of files copied.
  int CopyTo(const TCHAR* folder, int mode);
  // Deletes every entry and clears the list; the number of files deleted.
  int DeleteAll(int quietly);
  // Copies every entry and deletes the ones copied; copies plus deletions. The list is cleared.
  int MoveTo(const TCHAR* folder);

 private:
  bool InRange(int i) const { return i >= 0 && i < count_; }
  int CopyEntry(int i, const TCHAR* folder, int mode);

  int count_ = 0;
  WIN32_FIND_DATA* entries_ = nullptr;
  TCHAR directory_[MAX_PATH] = {};
  TCHAR path_[MAX_PATH] = {};
};

// Total size of the regular files of the pattern.
DWORD GetFilesSize(const TCHAR* pattern);
// Deletes the oldest regular files of the pattern until at most keep are left; 1 when nothing had
// to go or the whole surplus went, else 0.
int PruneOldestFiles(const TCHAR* pattern, int keep);
