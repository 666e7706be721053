// The job list of a conversion window: the ordered job files of one document (the job the
// dispatcher handed over, jobs added to the window, the members of packed job files), each opened
// through the reader library. Positions count every entry (allPages 1) or only the job files not
// deleted as a whole (allPages 0).
#pragma once

#include <windows.h>

#include <map>
#include <string>
#include <vector>

#include "classlib/collections.h"
#include "jobfile/reader_binding.h"

class File;

class CSpoolFileList : public CPtrArray {
 public:
  CSpoolFileList();
  virtual ~CSpoolFileList();
  CSpoolFileList(const CSpoolFileList&) = delete;
  CSpoolFileList& operator=(const CSpoolFileList&) = delete;

  CSpoolFile* GetFile(int list_index) const { return static_cast<CSpoolFile*>(GetAt(list_index)); }

  // A job file, or every member of a packed job file, at the end; signature gets the file's first
  // four bytes on success, else 0.
  int AddFile(const char* path, int read_write, int delete_on_close, DWORD* signature);
  int AddPackedFile(File* container, int read_write, int delete_on_close);
  // Appended (index < 0) or inserted at the list index.
  int AddSpoolFile(const char* path, int read_write, int delete_on_close, int index);
  // A view of a handle that another object opened and will close.
  int CreateSpoolFile(QfReaderHandle handle, int index);
  // Closes every entry; with fonts, each entry's detached embedded-font list lands at its position.
  void RemoveAll(std::vector<HGLOBAL>* fonts = nullptr);

  int GetFileCount(int all_pages) const;
  int GetTotalPages(int all_pages) const;
  int FileIndexToListIndex(int position, int all_pages) const;
  int FindFile(const CSpoolFile* file, int all_pages) const;
  CSpoolFile* GetFirstFile() const;
  int HasDeletions() const;

  int MoveFile(int from, int to, int all_pages);
  int SwapFiles(int a, int b, int all_pages);

  void UndeleteAll();
  int ParseObjects();
  int EnumFonts(int all_pages, LOGFONTA* buffer, DWORD* count);
  int GetEmbFaceNames(std::map<std::string, std::string>* names);
  int DumpEmbFaceNames(HDC dc);

  // 1 when the list was empty and the file just added by AddFile is a non-empty user's file that
  // is not deleted on close; the owner reads it.
  int UserFile = 0;

 private:
  void InsertAt(int list_index, CSpoolFile* file);
  int Included(int list_index, int all_pages) const;
  int referenced_ = 0;
};
