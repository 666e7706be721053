// The reader library (qfxdes2a.dll) bound at run time: one process-wide table of its exports, shared
// by reference count, and the handle to one job file opened through it. The library is loaded only
// by its full path in the printer-driver folder; the handler library never links against it.
// Page numbers are file pages (every page, deleted or not) or page indexes (only the pages not
// deleted); an allPages flag of 1 says file pages.
#pragma once

#include <windows.h>

#include <vector>

class CDll;

// The reader library's handle of one open job file.
using QfReaderHandle = void*;
// The record (index 0) and text (index 1) callbacks of the reader library.
using QfReaderCallback = int(WINAPI*)(QfReaderHandle handle, const void* item, DWORD user);

// The exports the binding looks up, in table order.
enum QfReaderEntry {
  kQfOpenFile, kQfCloseFile, kQfDetachEmbeddedFonts, kQfDumpEmbFaceNames, kQfEnumFonts, kQfGetComputerName,
  kQfGetDriverVer, kQfGetEmbFaceNames, kQfGetFileHandle, kQfGetFileName, kQfGetFileSize, kQfGetFileVer,
  kQfGetJobName, kQfSetJobName, kQfGetModuleName, kQfGetPrintToFile, kQfGetNumEmbeddedFonts, kQfGetNumPages,
  kQfGetResolution, kQfGetPageContent, kQfGetPageFlags, kQfGetPageRect, kQfGetPaperRect, kQfGetPaperSize,
  kQfGetOrientation, kQfAntiAlias, kQfSetCallback, kQfClearCallback, kQfDrawPage, kQfSetColoredTextType,
  kQfGetAppData, kQfSetAppData, kQfSetEmbFontGraphics, kQfParseObjects, kQfGetDocContent, kQfInsertPage,
  kQfIsBlankPage, kQfIsDeletedPage, kQfIsUnicode, kQfSetRespaceText, kQfGetToc, kQfSetToc, kQfGetReadWrite,
  kQfSetReadWrite, kQfDeletePage, kQfDeleteAllPages, kQfIsFileDeleted, kQfUndeletePage, kQfUndeleteAllPages,
  kQfEnableXorReduction, kQfEnablePathEscapes, kQfScalePage, kQfGetTextLines,
  kQfReaderEntryCount
};
// The export names, indexed by QfReaderEntry.
extern const char* const kQfReaderEntryNames[kQfReaderEntryCount];
// The first of the entries that older libraries may lack; a library without one of the entries
// before it is reported when it is bound.
constexpr int kQfFirstOptionalEntry = kQfEnableXorReduction;

// The table of exports. Every thunk passes its arguments through and answers the export's result;
// a thunk whose export the library lacks calls nothing and answers the neutral result (0, null,
// an empty string, 1 for the orientation) after clearing its outputs.
class CQfReaderApi {
 public:
  CQfReaderApi();
  ~CQfReaderApi();
  CQfReaderApi(const CQfReaderApi&) = delete;
  CQfReaderApi& operator=(const CQfReaderApi&) = delete;

  // Loads the library from its full path and looks the names up; 1 when it is loaded.
  int Bind();
  CDll* Dll() const { return dll_; }
  int HasEntry(int entry) const { return entry >= 0 && entry < kQfReaderEntryCount && entries_[entry] != nullptr; }

  QfReaderHandle OpenFile(const char* path, int read_write, int delete_on_close);
  void CloseFile(QfReaderHandle h);
  HGLOBAL DetachEmbeddedFonts(QfReaderHandle h);
  int DumpEmbFaceNames(QfReaderHandle h, HDC dc);
  int EnumFonts(QfReaderHandle h, LOGFONTA* buffer, DWORD* count);
  const char* GetComputerName(QfReaderHandle h);
  WORD GetDriverVer(QfReaderHandle h);
  void* GetEmbFaceNames(QfReaderHandle h);
  HANDLE GetFileHandle(QfReaderHandle h);
  const char* GetFileName(QfReaderHandle h);
  DWORD GetFileSize(QfReaderHandle h);
  DWORD GetFileVer(QfReaderHandle h);
  const char* GetJobName(QfReaderHandle h);
  int SetJobName(QfReaderHandle h, const char* name);
  int GetModuleName(QfReaderHandle h, char* out, int size);
  const char* GetPrintToFile(QfReaderHandle h);
  DWORD GetNumEmbeddedFonts(QfReaderHandle h);
  DWORD GetNumPages(QfReaderHandle h, int all);
  WORD GetResolution(QfReaderHandle h);
  int GetPageContent(QfReaderHandle h, int page, RECT* r);
  BYTE GetPageFlags(QfReaderHandle h, int page);
  int GetPageRect(QfReaderHandle h, int page, RECT* r);
  int GetPaperRect(QfReaderHandle h, int page, RECT* r);
  void GetPaperSize(QfReaderHandle h, int page, short* code, int* size);
  WORD GetOrientation(QfReaderHandle h, int page);
  void AntiAlias(QfReaderHandle h, int level);
  int SetCallback(QfReaderHandle h, DWORD index, QfReaderCallback callback, DWORD user);
  void ClearCallback(QfReaderHandle h, DWORD index);
  int DrawPage(QfReaderHandle h, int page, HDC dc, RECT* target, int scale_mode, int offscreen, HBITMAP* bitmap);
  void SetColoredTextType(QfReaderHandle h, int type);
  int GetAppData(QfReaderHandle h, DWORD id, void** data, int* length);
  int SetAppData(QfReaderHandle h, DWORD id, void* data, int length);
  void SetEmbFontGraphics(QfReaderHandle h, int on);
  int ParseObjects(QfReaderHandle h);
  int GetDocContent(QfReaderHandle h, int index, RECT* r);
  int InsertPage(QfReaderHandle h, int page);
  int IsBlankPage(QfReaderHandle h, int page);
  int IsDeletedPage(QfReaderHandle h, int page);
  int IsUnicode(QfReaderHandle h);
  void SetRespaceText(QfReaderHandle h, int on);
  void* GetToc(QfReaderHandle h);
  int SetToc(QfReaderHandle h, void* toc);
  int GetReadWrite(QfReaderHandle h);
  void SetReadWrite(QfReaderHandle h, int on);
  int DeletePage(QfReaderHandle h, int page);
  int DeleteAllPages(QfReaderHandle h);
  int IsFileDeleted(QfReaderHandle h);
  int UndeletePage(QfReaderHandle h, int page);
  int UndeleteAllPages(QfReaderHandle h);
  void EnableXorReduction(QfReaderHandle h, int mask);
  void EnablePathEscapes(QfReaderHandle h, int on);
  void ScalePage(QfReaderHandle h, int page, RECT* target, int scale_mode, RECT* source, RECT* placed);
  int GetTextLines(QfReaderHandle h, DWORD a, DWORD b, DWORD c, DWORD d, int* out);

 private:
  template <class F>
  F Entry(int entry) const {
    // Through the generic function type, which converts to every other one without a warning.
    return reinterpret_cast<F>(reinterpret_cast<void (*)()>(entries_[entry]));
  }
  CDll* dll_ = nullptr;
  FARPROC entries_[kQfReaderEntryCount] = {};
};

// The reference count after one more reference; 0 when the library cannot be loaded (reported
// by the library loader) or its path cannot be had.
int AcquireQfReader();
void ReleaseQfReader();
// The table while some reference holds it, else null.
CQfReaderApi* QfReader();
// The full path the binding loads (MAX_PATH); 0 and empty when there is none.
int QfReaderPath(char* out);
// Tests: the folder from which the library is loaded instead of the printer-driver folder; null
// goes back to it. Only a full folder path is taken.
void SetQfReaderFolderForTests(const char* folder);

// One job file opened through the reader library, or a non-owning view of one that another object
// opened. Every object, each copy too, holds one reference on the binding while it lives.
class CSpoolFile {
 public:
  CSpoolFile();
  CSpoolFile(const CSpoolFile& other);
  CSpoolFile& operator=(const CSpoolFile& other);
  ~CSpoolFile();

  int Open(const char* path, int read_write, int delete_on_close);
  void Attach(QfReaderHandle handle);
  void Close();
  QfReaderHandle Handle() const { return handle_; }
  int IsOwned() const { return owned_; }

  int PageIndexToFilePage(int index, int all_pages) const;
  int FilePageToPageIndex(int page, int all_pages) const;

  int IsBlankPage(int index, int all_pages) const;
  int GetOrientation(int index, int all_pages) const;
  void GetPaperSize(int index, int all_pages, short* code, int* size) const;

  int DeletePage(int page);
  int UndeletePage(int page);
  int DeleteAllPages();
  int UndeleteAllPages();
  int IsDeletedPage(int page) const;
  int IsFileDeleted() const;
  int InsertPage(int page);
  int GetNumPages(int all_pages) const;
  const char* GetFileName() const;
  const char* GetJobName() const;
  int SetJobName(const char* name);
  int GetModuleName(char* out, int size) const;
  HANDLE GetFileHandle() const;
  DWORD GetFileSize() const;
  DWORD GetFileVer() const;
  WORD GetDriverVer() const;
  DWORD GetNumEmbeddedFonts() const;
  int IsUnicode() const;
  int GetReadWrite() const;
  void SetReadWrite(int on);
  void* GetToc() const;
  int SetToc(void* toc);
  HGLOBAL DetachEmbeddedFonts();
  int EnumFonts(LOGFONTA* buffer, DWORD* count) const;

  int GetDeletedPageCount() const;
  int HasDeletedPages() const;
  // The page table's dots per inch, 0 without a page table.
  WORD GetResolution() const;

 private:
  // The table, when this object holds a reference and the library is bound.
  CQfReaderApi* Api() const;
  QfReaderHandle handle_ = nullptr;
  int owned_ = 0;
  // Whether this object's reference was granted: one that was refused must not be given back.
  int referenced_ = 0;
};

// A page of a job file; the empty reference is {null, -1}.
struct PageRef {
  CSpoolFile* file = nullptr;
  int page = -1;
  int Equals(const PageRef& other) const;
};
void CopyPageRef(PageRef* to, const PageRef& from);

class PageRefArray : public std::vector<PageRef> {
 public:
  int AllPagesDeleted() const;
  int AnyPageDeleted() const;
};

// Non-owning copies of job files.
class SpoolFileArray : public std::vector<CSpoolFile> {
 public:
  int AllFilesDeleted() const;
  int AnyHasDeletedPages() const;
};

// The job files of the references, each once (by reader handle), in the order first met.
int CollectSpoolFiles(const PageRefArray& pages, SpoolFileArray* files);
