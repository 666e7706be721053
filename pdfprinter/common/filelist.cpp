/*
 * Takes a snapshot of a wildcard search as a heap array of WIN32_FIND_DATA and works on that
 * snapshot afterwards. Build has to run first: it fills the array and the folder name, from which
 * the getters, the sort and the bulk copy, move and delete work. Changes on disk do not show up
 * until the next Build. Full paths are put together on demand in one member buffer. The two free
 * functions at the end use a temporary list to total sizes and to prune by age.
 */
#include "common/filelist.h"

#include <tchar.h>

#include <algorithm>
#include <cstdlib>
#include <new>

#include "base/handle.h"
#include "common/file.h"
#include "common/msgbox.h"
#include "common/reports.h"
#include "common/strconv.h"

bool IsDotEntry(const WIN32_FIND_DATA& d) {
  return _tcscmp(d.cFileName, TEXT(".")) == 0 || _tcscmp(d.cFileName, TEXT("..")) == 0;
}

namespace {

// Both passes of Build use this one filter, so the count and the fill agree on what belongs in the
// array.
bool Wanted(const WIN32_FIND_DATA& d, int plain, int directories) {
  if (IsDotEntry(d)) return false;
  return (d.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? directories != 0 : plain != 0;
}

int Compare(const WIN32_FIND_DATA& a, const WIN32_FIND_DATA& b, int key) {
  switch (key) {
    case CFileList::kByName:
      return _tcsicmp(a.cFileName, b.cFileName);
    case CFileList::kByWriteTime:
      return CompareFileTime(&a.ftLastWriteTime, &b.ftLastWriteTime);
    default:
      // Compared instead of subtracted because the sizes are unsigned: 0 minus 3000000000 would
      // wrap to a positive int and reverse the order.
      return a.nFileSizeLow < b.nFileSizeLow ? -1 : a.nFileSizeLow > b.nFileSizeLow ? 1 : 0;
  }
}

}  // namespace

CFileList::~CFileList() { Clear(); }

void CFileList::Clear() {
  std::free(entries_);
  entries_ = nullptr;
  count_ = 0;
}

int CFileList::Build(const TCHAR* pattern, int plain, int directories) {
  Clear();
  TCHAR search[MAX_PATH];
  if (IsDirectoryPath(pattern)) {
    CombinePath(pattern, TEXT("*.*"), search);
  } else {
    TStrCopyBounded(search, MAX_PATH, pattern ? pattern : TEXT(""));
  }
  // The folder is stored as an absolute path, so paths built later still hold after the current
  // directory changes.
  if (!GetFullPathName(search, MAX_PATH, directory_, nullptr)) TStrCopyBounded(directory_, MAX_PATH, search);
  const TCHAR* name = FindFileName(directory_);
  // Cuts at the backslash before the name: in "C:\spool\*.*" the name starts at index 9, index 8
  // becomes the terminator and "C:\spool" remains.
  directory_[name > directory_ ? name - directory_ - 1 : 0] = 0;

  // Two passes: one to count, one to fill. Entries that appear in between are not listed.
  WIN32_FIND_DATA data;
  int wanted = 0;
  base::Find find(FindFirstFile(search, &data));
  if (!find) return 0;
  do {
    if (Wanted(data, plain, directories)) ++wanted;
  } while (FindNextFile(find.get(), &data));
  find.reset();
  if (wanted == 0) return 0;

  entries_ = static_cast<WIN32_FIND_DATA*>(std::malloc(sizeof(WIN32_FIND_DATA) * static_cast<size_t>(wanted)));
  if (!entries_) {
    ReportInternalText(TEXT("could not allocate WIN32_FIND_DATA array"));
    return -1;
  }
  find.reset(FindFirstFile(search, &data));
  if (!find) return 0;
  // The limit is tested before the search moves on, so files that appeared since the first pass
  // cannot run past the array. If some vanished instead, count_ ends below the allocated size.
  do {
    if (Wanted(data, plain, directories)) entries_[count_++] = data;
  } while (count_ < wanted && FindNextFile(find.get(), &data));
  return count_;
}

const TCHAR* CFileList::GetName(int i) const {
  if (!InRange(i) || !entries_[i].cFileName[0]) return nullptr;
  return entries_[i].cFileName;
}

const TCHAR* CFileList::GetPath(int i) {
  const TCHAR* name = GetName(i);
  if (!name) return nullptr;
  tstring path = directory_;
  path += TEXT("\\");
  path += name;
  TStrCopyBounded(path_, MAX_PATH, path.c_str());
  return path_;
}

DWORD CFileList::GetTotalSize() const {
  DWORD total = 0;
  for (int i = 0; i < count_; ++i) total += entries_[i].nFileSizeLow;
  return total;
}

void CFileList::Sort(int key, int ascending) {
  if (key < kByName || key > kBySize || count_ == 0) return;
  std::sort(entries_, entries_ + count_, [key, ascending](const WIN32_FIND_DATA& a, const WIN32_FIND_DATA& b) {
    const int c = Compare(a, b, key);
    // Equal entries give false in both directions. std::sort needs such a strict order; negating
    // the ascending test for the descending case would break it.
    return ascending ? c < 0 : c > 0;
  });
}

int CFileList::Remove(const TCHAR* path_or_name) {
  if (!path_or_name) return count_;
  const TCHAR* name = FindFileName(path_or_name);
  for (int i = 0; i < count_; ++i) {
    if (_tcsicmp(entries_[i].cFileName, name) == 0) {
      // Closes the gap in place without reallocating: with four entries and i = 1, entries 2 and 3
      // move to 1 and 2. The file on disk is not touched.
      std::move(entries_ + i + 1, entries_ + count_, entries_ + i);
      --count_;
      break;
    }
  }
  return count_;
}

int CFileList::CopyEntry(int i, const TCHAR* folder, int mode) {
  const TCHAR* source = GetPath(i);
  if (!source) return 0;
  TCHAR target[MAX_PATH];
  CombinePath(folder, entries_[i].cFileName, target);
  if (mode == 0 && FileExists(target, 0)) return 0;
  if (mode == 2 && FileExists(target, 0) && FilesEqual(source, target, 0)) return 0;
  // The result is ignored, since CopyFile with FALSE replaces a target that is still there, and
  // its own failure decides what is returned.
  DeleteFileQuiet(target, 1);
  if (!CopyFile(source, target, FALSE)) return 0;
  // CopyFile carries the source's attributes over; clearing a read-only flag lets the copy be
  // replaced or deleted later.
  SetFileAttributes(target, FILE_ATTRIBUTE_NORMAL);
  return 1;
}

int CFileList::CopyTo(const TCHAR* folder, int mode) {
  int copied = 0;
  for (int i = 0; i < count_; ++i) copied += CopyEntry(i, folder, mode);
  return copied;
}

int CFileList::DeleteAll(int quietly) {
  int deleted = 0;
  for (int i = 0; i < count_; ++i) {
    const TCHAR* path = GetPath(i);
    if (path && (quietly ? DeleteFileQuiet(path, 1) : DeleteFile(path))) ++deleted;
  }
  Clear();
  return deleted;
}

int CFileList::MoveTo(const TCHAR* folder) {
  // Only what arrived in the folder is deleted here: a file whose copy failed stays where it is.
  int copied = 0, deleted = 0;
  for (int i = 0; i < count_; ++i) {
    // Mode 1 has no skip conditions, so 0 here means a failed copy and the source must be kept.
    if (!CopyEntry(i, folder, 1)) continue;
    ++copied;
    if (DeleteFileQuiet(GetPath(i), 1)) ++deleted;
  }
  Clear();
  return copied + deleted;
}

DWORD GetFilesSize(const TCHAR* pattern) {
  CFileList* list = new (std::nothrow) CFileList;
  if (!list) {
    ReportInternalText(TEXT("could not create CFileList"));
    return 0;
  }
  list->Build(pattern, 1, 0);
  const DWORD total = list->GetTotalSize();
  delete list;
  return total;
}

int PruneOldestFiles(const TCHAR* pattern, int keep) {
  CFileList* list = new (std::nothrow) CFileList;
  if (!list) {
    ReportInternalText(TEXT("could not create CFileList"));
    return 0;
  }
  list->Build(pattern, 1, 0);
  // A negative keep counts as 0. Ten files with keep 7 give a surplus of 3.
  int surplus = list->GetCount() - (keep > 0 ? keep : 0);
  if (surplus > 0) {
    list->Sort(CFileList::kByWriteTime, 1);
    for (int i = 0; i < list->GetCount() && surplus > 0; ++i) {
      // A file that cannot be deleted does not lower the surplus, so the next oldest goes in its
      // place.
      if (DeleteFileQuiet(list->GetPath(i), 1)) --surplus;
    }
  }
  delete list;
  return surplus <= 0 ? 1 : 0;
}
