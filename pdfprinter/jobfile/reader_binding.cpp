// The reader library bound at run time, and the handle of one job file opened through it.
#include "jobfile/reader_binding.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "common/dll.h"
#include "common/globals.h"
#include "common/msgbox.h"
#include "common/packagefolders.h"
#include "common/reports.h"
#include "common/strconv.h"
#include "qfx_ids.h"

// Finds the job file reader library on disk, loads it once for the process and resolves its
// exports by name into a table that typed wrappers call through. CSpoolFile sits on top:
// constructing one takes a reference on the shared library, its methods pass the held handle to
// the wrappers, and destroying it closes an owned handle before giving the reference back. Where
// an export or the library itself is absent, calls give neutral results instead. The names below
// are looked up by position, so their order must match the kQf entry constants, with entries from
// kQfFirstOptionalEntry onward allowed to be absent.
const char* const kQfReaderEntryNames[kQfReaderEntryCount] = {
    "QfOpenFile", "QfCloseFile", "QfDetachEmbeddedFonts", "QfDumpEmbFaceNames", "QfEnumFonts",
    "QfGetComputerName", "QfGetDriverVer", "QfGetEmbFaceNames", "QfGetFileHandle", "QfGetFileName",
    "QfGetFileSize", "QfGetFileVer", "QfGetJobName", "QfSetJobName", "QfGetModuleName", "QfGetPrintToFile",
    "QfGetNumEmbeddedFonts", "QfGetNumPages", "QfGetResolution", "QfGetPageContent", "QfGetPageFlags",
    "QfGetPageRect", "QfGetPaperRect", "QfGetPaperSize", "QfGetOrientation", "QfAntiAlias", "QfSetCallback",
    "QfClearCallback", "QfDrawPage", "QfSetColoredTextType", "QfGetAppData", "QfSetAppData",
    "QfSetEmbFontGraphics", "QfParseObjects", "QfGetDocContent", "QfInsertPage", "QfIsBlankPage",
    "QfIsDeletedPage", "QfIsUnicode", "QfSetRespaceText", "QfGetToc", "QfSetToc", "QfGetReadWrite",
    "QfSetReadWrite", "QfDeletePage", "QfDeleteAllPages", "QfIsFileDeleted", "QfUndeletePage",
    "QfUndeleteAllPages", "QfEnableXorReduction", "QfEnablePathEscapes", "QfScalePage", "QfGetTextLines"};

namespace {

// Null until an AcquireQfReader call succeeds, and null again once the last reference is released.
// The number of users is kept in the RefCount of its CDll, not here.
CQfReaderApi* g_reader = nullptr;
// Empty means that the driver file path is used; a non-empty folder takes precedence over it in
// QfReaderPath.
char g_test_folder[MAX_PATH] = {};

// A drive path ("C:\...") or a share path ("\\server\..."): the only forms the loader takes
// literally, without searching the current folder or the search path.
bool IsFullPath(const char* path) {
  // The tests run left to right and stop at the terminator, so short strings are not read past
  // their end. "C:\jobs" passes; "C:jobs" fails at the third character, because it depends on the
  // current folder of drive C, and a bare "\\" fails because nothing follows it.
  if (!path || !path[0]) return false;
  if (path[0] == '\\' && path[1] == '\\') return path[2] != 0;
  return ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z')) && path[1] == ':' &&
         path[2] == '\\';
}

// Static storage, so a wrapper can return it for a missing export and the caller may keep the
// pointer and read it as a string without a null test.
const char kEmpty[] = "";

}  // namespace

// ---- the binding ----

int QfReaderPath(char* out) {
  // The caller's buffer must hold MAX_PATH characters. It is emptied first, so each early return
  // leaves an empty string together with the result 0.
  out[0] = 0;
  const char* name = CommonGlobals.ReaderFile;
  if (!name || !name[0]) return 0;
  if (g_test_folder[0]) {
    std::string path = std::string(g_test_folder) + "\\" + name;
    // The terminator needs a place too: with MAX_PATH at 260, the longest path accepted is 259
    // characters, and the copy below then moves 260 bytes.
    if (path.size() >= MAX_PATH) return 0;
    std::memcpy(out, path.c_str(), path.size() + 1);
  } else if (!GetDriverFilePath(name, out)) {
    out[0] = 0;
  }
  // Never a bare or relative name: that would load whatever file of the name the current folder holds.
  if (!IsFullPath(out)) out[0] = 0;
  return out[0] ? 1 : 0;
}

// The old folder is cleared before the new one is checked, so null, a relative path or an overlong
// one switches back to the driver path. A library that is already loaded stays in use; the folder
// matters at the next Bind.
void SetQfReaderFolderForTests(const char* folder) {
  g_test_folder[0] = 0;
  if (folder && IsFullPath(folder) && std::strlen(folder) < MAX_PATH) StrCopyBounded(g_test_folder, MAX_PATH, folder);
}

CQfReaderApi::CQfReaderApi() = default;

// Covers a failed Bind as well, since dll_ is null then and deleting null does nothing.
CQfReaderApi::~CQfReaderApi() { delete dll_; }

// Returns 1 once the library is loaded, even if exports are missing, and 0 if no full path, no
// memory or no module could be had. AcquireQfReader calls it on a fresh object and discards that
// object on 0.
int CQfReaderApi::Bind() {
  char path[MAX_PATH];
  if (!QfReaderPath(path)) {
    // The loader's own message, as a failed load gives it.
    SetLastError(ERROR_PATH_NOT_FOUND);
    // ReaderFile can itself be the null that made QfReaderPath fail, hence the empty string in its
    // place.
    ReportNumbered(QfErrorCode::kNumbered, IDS_LIBRARY_NOT_LOADED,
                   {CommonGlobals.ReaderFile ? CommonGlobals.ReaderFile : kEmpty, GetLastErrorText()});
    return 0;
  }
  dll_ = new (std::nothrow) CDll();
  if (!dll_) {
    ReportInternalText("new CDll failed");
    return 0;
  }
  if (!dll_->Load(path, 0)) {
    delete dll_;
    // Must be reset, because the caller deletes this object next and the destructor would
    // otherwise delete the same CDll a second time.
    dll_ = nullptr;
    return 0;
  }
  std::string missing;
  for (int i = 0; i < kQfReaderEntryCount; ++i) {
    entries_[i] = GetProcAddress(dll_->Module(), kQfReaderEntryNames[i]);
    // A missing optional export leaves its entry null without being listed. The separator depends
    // on missing being empty, so two absent names read "QfGetToc, QfSetToc" with no leading comma.
    if (!entries_[i] && i < kQfFirstOptionalEntry) missing += std::string(missing.empty() ? "" : ", ") + kQfReaderEntryNames[i];
  }
  // A library of another build: what it offers still works, and every call of what it lacks
  // answers as for no job file; the user learns once which exports are missing.
  if (!missing.empty()) ReportInternalText((std::string(path) + " lacks " + missing).c_str());
  return 1;
}

// Returns the reference count, which callers test as nonzero for success. The first caller takes
// the count as the newly loaded CDll holds it; later callers add one. Each success must be matched
// by one ReleaseQfReader.
int AcquireQfReader() {
  if (g_reader) return ++g_reader->Dll()->RefCount;
  CQfReaderApi* reader = new (std::nothrow) CQfReaderApi();
  if (!reader) {
    ReportInternalText("new CQfReaderApi failed");
    return 0;
  }
  // g_reader is set only after a successful Bind, so a failure leaves it null and the next caller
  // tries the load again.
  if (!reader->Bind()) {
    delete reader;
    return 0;
  }
  g_reader = reader;
  return g_reader->Dll()->RefCount;
}

// Without a loaded library this does nothing. Pointers obtained from QfReader, and handles opened
// through it, must not be used after the last release, because the code behind them is unloaded.
void ReleaseQfReader() {
  if (!g_reader) return;
  if (--g_reader->Dll()->RefCount > 0) return;
  delete g_reader;  // frees the library
  g_reader = nullptr;
}

CQfReaderApi* QfReader() { return g_reader; }

// ---- thunks ----

#define QF_CALL(entry, type, neutral, ...)                  \
  do {                                                      \
    if (!entries_[entry]) return neutral;                   \
    return Entry<type>(entry)(__VA_ARGS__);                 \
  } while (0)

// QF_CALL returns the neutral value if the entry is null and otherwise casts it to the given type
// and calls it. GetProcAddress supplies no signature, so parameters, result and the WINAPI
// convention written here must agree with the export; the compiler can't check them, and a
// mismatch corrupts the call.
QfReaderHandle CQfReaderApi::OpenFile(const char* path, int read_write, int delete_on_close) {
  QF_CALL(kQfOpenFile, QfReaderHandle(WINAPI*)(const char*, int, int), nullptr, path, read_write, delete_on_close);
}
// Wrappers without a result test the entry themselves, since QF_CALL needs a value to return.
void CQfReaderApi::CloseFile(QfReaderHandle h) {
  if (entries_[kQfCloseFile]) Entry<void(WINAPI*)(QfReaderHandle)>(kQfCloseFile)(h);
}
HGLOBAL CQfReaderApi::DetachEmbeddedFonts(QfReaderHandle h) {
  QF_CALL(kQfDetachEmbeddedFonts, HGLOBAL(WINAPI*)(QfReaderHandle), nullptr, h);
}
int CQfReaderApi::DumpEmbFaceNames(QfReaderHandle h, HDC dc) {
  QF_CALL(kQfDumpEmbFaceNames, int(WINAPI*)(QfReaderHandle, HDC), 0, h, dc);
}
int CQfReaderApi::EnumFonts(QfReaderHandle h, LOGFONTA* buffer, DWORD* count) {
  // With the export missing nobody else would write the count, and the caller would read its own
  // old value as a number of fonts.
  if (!entries_[kQfEnumFonts] && count) *count = 0;
  QF_CALL(kQfEnumFonts, int(WINAPI*)(QfReaderHandle, LOGFONTA*, DWORD*), 0, h, buffer, count);
}
const char* CQfReaderApi::GetComputerName(QfReaderHandle h) {
  QF_CALL(kQfGetComputerName, const char*(WINAPI*)(QfReaderHandle), kEmpty, h);
}
WORD CQfReaderApi::GetDriverVer(QfReaderHandle h) { QF_CALL(kQfGetDriverVer, WORD(WINAPI*)(QfReaderHandle), 0, h); }
void* CQfReaderApi::GetEmbFaceNames(QfReaderHandle h) {
  QF_CALL(kQfGetEmbFaceNames, void*(WINAPI*)(QfReaderHandle), nullptr, h);
}
HANDLE CQfReaderApi::GetFileHandle(QfReaderHandle h) {
  QF_CALL(kQfGetFileHandle, HANDLE(WINAPI*)(QfReaderHandle), nullptr, h);
}
const char* CQfReaderApi::GetFileName(QfReaderHandle h) {
  QF_CALL(kQfGetFileName, const char*(WINAPI*)(QfReaderHandle), kEmpty, h);
}
DWORD CQfReaderApi::GetFileSize(QfReaderHandle h) { QF_CALL(kQfGetFileSize, DWORD(WINAPI*)(QfReaderHandle), 0, h); }
DWORD CQfReaderApi::GetFileVer(QfReaderHandle h) { QF_CALL(kQfGetFileVer, DWORD(WINAPI*)(QfReaderHandle), 0, h); }
const char* CQfReaderApi::GetJobName(QfReaderHandle h) {
  QF_CALL(kQfGetJobName, const char*(WINAPI*)(QfReaderHandle), kEmpty, h);
}
int CQfReaderApi::SetJobName(QfReaderHandle h, const char* name) {
  QF_CALL(kQfSetJobName, int(WINAPI*)(QfReaderHandle, const char*), 0, h, name);
}
int CQfReaderApi::GetModuleName(QfReaderHandle h, char* out, int size) {
  // Cleared whether or not the export exists, so the caller finds a terminated string even if the
  // library writes nothing.
  if (out && size > 0) out[0] = 0;
  QF_CALL(kQfGetModuleName, int(WINAPI*)(QfReaderHandle, char*, int), 0, h, out, size);
}
const char* CQfReaderApi::GetPrintToFile(QfReaderHandle h) {
  QF_CALL(kQfGetPrintToFile, const char*(WINAPI*)(QfReaderHandle), kEmpty, h);
}
DWORD CQfReaderApi::GetNumEmbeddedFonts(QfReaderHandle h) {
  QF_CALL(kQfGetNumEmbeddedFonts, DWORD(WINAPI*)(QfReaderHandle), 0, h);
}
DWORD CQfReaderApi::GetNumPages(QfReaderHandle h, int all) {
  QF_CALL(kQfGetNumPages, DWORD(WINAPI*)(QfReaderHandle, int), 0, h, all);
}
WORD CQfReaderApi::GetResolution(QfReaderHandle h) { QF_CALL(kQfGetResolution, WORD(WINAPI*)(QfReaderHandle), 0, h); }
int CQfReaderApi::GetPageContent(QfReaderHandle h, int page, RECT* r) {
  // The same holds for the other rectangle getters: without the export the caller gets an empty
  // rectangle rather than uninitialized coordinates. With it, the contents are left to the
  // library.
  if (!entries_[kQfGetPageContent] && r) SetRectEmpty(r);
  QF_CALL(kQfGetPageContent, int(WINAPI*)(QfReaderHandle, int, RECT*), 0, h, page, r);
}
BYTE CQfReaderApi::GetPageFlags(QfReaderHandle h, int page) {
  QF_CALL(kQfGetPageFlags, BYTE(WINAPI*)(QfReaderHandle, int), 0, h, page);
}
int CQfReaderApi::GetPageRect(QfReaderHandle h, int page, RECT* r) {
  if (!entries_[kQfGetPageRect] && r) SetRectEmpty(r);
  QF_CALL(kQfGetPageRect, int(WINAPI*)(QfReaderHandle, int, RECT*), 0, h, page, r);
}
int CQfReaderApi::GetPaperRect(QfReaderHandle h, int page, RECT* r) {
  if (!entries_[kQfGetPaperRect] && r) SetRectEmpty(r);
  QF_CALL(kQfGetPaperRect, int(WINAPI*)(QfReaderHandle, int, RECT*), 0, h, page, r);
}
// Without the export, code and size keep what the caller put there; CSpoolFile::GetPaperSize
// relies on this by storing its defaults first.
void CQfReaderApi::GetPaperSize(QfReaderHandle h, int page, short* code, int* size) {
  if (entries_[kQfGetPaperSize]) Entry<void(WINAPI*)(QfReaderHandle, int, short*, int*)>(kQfGetPaperSize)(h, page, code, size);
}
WORD CQfReaderApi::GetOrientation(QfReaderHandle h, int page) {
  // The neutral value here is 1, not 0, matching what CSpoolFile::GetOrientation answers without a
  // library.
  QF_CALL(kQfGetOrientation, WORD(WINAPI*)(QfReaderHandle, int), 1, h, page);
}
void CQfReaderApi::AntiAlias(QfReaderHandle h, int level) {
  if (entries_[kQfAntiAlias]) Entry<void(WINAPI*)(QfReaderHandle, int)>(kQfAntiAlias)(h, level);
}
int CQfReaderApi::SetCallback(QfReaderHandle h, DWORD index, QfReaderCallback callback, DWORD user) {
  QF_CALL(kQfSetCallback, int(WINAPI*)(QfReaderHandle, DWORD, QfReaderCallback, DWORD), 0, h, index, callback, user);
}
void CQfReaderApi::ClearCallback(QfReaderHandle h, DWORD index) {
  if (entries_[kQfClearCallback]) Entry<void(WINAPI*)(QfReaderHandle, DWORD)>(kQfClearCallback)(h, index);
}
int CQfReaderApi::DrawPage(QfReaderHandle h, int page, HDC dc, RECT* target, int scale_mode, int offscreen,
                           HBITMAP* bitmap) {
  QF_CALL(kQfDrawPage, int(WINAPI*)(QfReaderHandle, int, HDC, RECT*, int, int, HBITMAP*), 0, h, page, dc, target,
          scale_mode, offscreen, bitmap);
}
void CQfReaderApi::SetColoredTextType(QfReaderHandle h, int type) {
  if (entries_[kQfSetColoredTextType]) Entry<void(WINAPI*)(QfReaderHandle, int)>(kQfSetColoredTextType)(h, type);
}
int CQfReaderApi::GetAppData(QfReaderHandle h, DWORD id, void** data, int* length) {
  // Both outputs are reset so that a caller who ignores the result 0 does not follow a stale
  // pointer or length.
  if (!entries_[kQfGetAppData]) {
    if (data) *data = nullptr;
    if (length) *length = 0;
  }
  QF_CALL(kQfGetAppData, int(WINAPI*)(QfReaderHandle, DWORD, void**, int*), 0, h, id, data, length);
}
int CQfReaderApi::SetAppData(QfReaderHandle h, DWORD id, void* data, int length) {
  QF_CALL(kQfSetAppData, int(WINAPI*)(QfReaderHandle, DWORD, void*, int), 0, h, id, data, length);
}
void CQfReaderApi::SetEmbFontGraphics(QfReaderHandle h, int on) {
  if (entries_[kQfSetEmbFontGraphics]) Entry<void(WINAPI*)(QfReaderHandle, int)>(kQfSetEmbFontGraphics)(h, on);
}
int CQfReaderApi::ParseObjects(QfReaderHandle h) { QF_CALL(kQfParseObjects, int(WINAPI*)(QfReaderHandle), 0, h); }
int CQfReaderApi::GetDocContent(QfReaderHandle h, int index, RECT* r) {
  if (!entries_[kQfGetDocContent] && r) SetRectEmpty(r);
  QF_CALL(kQfGetDocContent, int(WINAPI*)(QfReaderHandle, int, RECT*), 0, h, index, r);
}
int CQfReaderApi::InsertPage(QfReaderHandle h, int page) {
  QF_CALL(kQfInsertPage, int(WINAPI*)(QfReaderHandle, int), 0, h, page);
}
int CQfReaderApi::IsBlankPage(QfReaderHandle h, int page) {
  QF_CALL(kQfIsBlankPage, int(WINAPI*)(QfReaderHandle, int), 0, h, page);
}
int CQfReaderApi::IsDeletedPage(QfReaderHandle h, int page) {
  QF_CALL(kQfIsDeletedPage, int(WINAPI*)(QfReaderHandle, int), 0, h, page);
}
int CQfReaderApi::IsUnicode(QfReaderHandle h) { QF_CALL(kQfIsUnicode, int(WINAPI*)(QfReaderHandle), 0, h); }
void CQfReaderApi::SetRespaceText(QfReaderHandle h, int on) {
  if (entries_[kQfSetRespaceText]) Entry<void(WINAPI*)(QfReaderHandle, int)>(kQfSetRespaceText)(h, on);
}
void* CQfReaderApi::GetToc(QfReaderHandle h) { QF_CALL(kQfGetToc, void*(WINAPI*)(QfReaderHandle), nullptr, h); }
int CQfReaderApi::SetToc(QfReaderHandle h, void* toc) {
  QF_CALL(kQfSetToc, int(WINAPI*)(QfReaderHandle, void*), 0, h, toc);
}
int CQfReaderApi::GetReadWrite(QfReaderHandle h) { QF_CALL(kQfGetReadWrite, int(WINAPI*)(QfReaderHandle), 0, h); }
void CQfReaderApi::SetReadWrite(QfReaderHandle h, int on) {
  if (entries_[kQfSetReadWrite]) Entry<void(WINAPI*)(QfReaderHandle, int)>(kQfSetReadWrite)(h, on);
}
int CQfReaderApi::DeletePage(QfReaderHandle h, int page) {
  QF_CALL(kQfDeletePage, int(WINAPI*)(QfReaderHandle, int), 0, h, page);
}
int CQfReaderApi::DeleteAllPages(QfReaderHandle h) {
  QF_CALL(kQfDeleteAllPages, int(WINAPI*)(QfReaderHandle), 0, h);
}
int CQfReaderApi::IsFileDeleted(QfReaderHandle h) { QF_CALL(kQfIsFileDeleted, int(WINAPI*)(QfReaderHandle), 0, h); }
int CQfReaderApi::UndeletePage(QfReaderHandle h, int page) {
  QF_CALL(kQfUndeletePage, int(WINAPI*)(QfReaderHandle, int), 0, h, page);
}
int CQfReaderApi::UndeleteAllPages(QfReaderHandle h) {
  QF_CALL(kQfUndeleteAllPages, int(WINAPI*)(QfReaderHandle), 0, h);
}
void CQfReaderApi::EnableXorReduction(QfReaderHandle h, int mask) {
  if (entries_[kQfEnableXorReduction]) Entry<void(WINAPI*)(QfReaderHandle, int)>(kQfEnableXorReduction)(h, mask);
}
void CQfReaderApi::EnablePathEscapes(QfReaderHandle h, int on) {
  if (entries_[kQfEnablePathEscapes]) Entry<void(WINAPI*)(QfReaderHandle, int)>(kQfEnablePathEscapes)(h, on);
}
void CQfReaderApi::ScalePage(QfReaderHandle h, int page, RECT* target, int scale_mode, RECT* source, RECT* placed) {
  // Both outputs are emptied before the entry is tested, so they can't carry input to the library.
  // The target rectangle is passed on untouched.
  if (source) SetRectEmpty(source);
  if (placed) SetRectEmpty(placed);
  if (!entries_[kQfScalePage]) return;
  Entry<void(WINAPI*)(QfReaderHandle, int, RECT*, int, RECT*, RECT*)>(kQfScalePage)(h, page, target, scale_mode,
                                                                                    source, placed);
}
int CQfReaderApi::GetTextLines(QfReaderHandle h, DWORD a, DWORD b, DWORD c, DWORD d, int* out) {
  if (out) *out = 0;
  if (!entries_[kQfGetTextLines]) return 0;
  return Entry<int(WINAPI*)(QfReaderHandle, DWORD, DWORD, DWORD, DWORD, int*)>(kQfGetTextLines)(h, a, b, c, d, out);
}

#undef QF_CALL

// ---- one job file ----

CSpoolFile::CSpoolFile() { referenced_ = AcquireQfReader() ? 1 : 0; }

// Shares the handle without reopening the file, and owned_ is not taken from other. The handle is
// valid only while its owner keeps it open.
CSpoolFile::CSpoolFile(const CSpoolFile& other) : handle_(other.handle_) {
  // Each object needs a reference of its own, because each destructor gives one back; a copied
  // flag would make the count drop too early.
  referenced_ = AcquireQfReader() ? 1 : 0;
}

CSpoolFile& CSpoolFile::operator=(const CSpoolFile& other) {
  // Assigning an object to itself has to be skipped: Attach would close the owned handle and then
  // store that closed handle again. The library reference stays as the constructor took it.
  if (this != &other) Attach(other.handle_);
  return *this;
}

CSpoolFile::~CSpoolFile() {
  // The file must be closed before the reference goes, since the release may unload the library
  // that CloseFile calls into.
  Close();
  if (referenced_) ReleaseQfReader();
}

// The flag is set only by the constructors. An object that failed to get the library therefore
// stays without it for life, even if another object loads it later.
CQfReaderApi* CSpoolFile::Api() const { return referenced_ ? g_reader : nullptr; }

int CSpoolFile::Open(const char* path, int read_write, int delete_on_close) {
  // The previous file is given up first, so after a failed open the object holds no file rather
  // than the old one.
  Close();
  CQfReaderApi* api = Api();
  if (!api) return 0;
  handle_ = api->OpenFile(path, read_write, delete_on_close);
  owned_ = handle_ ? 1 : 0;
  return handle_ ? 1 : 0;
}

// Borrows the handle: with owned_ at 0, Close will forget it without closing it, and the caller
// must keep it open for as long as this object uses it.
void CSpoolFile::Attach(QfReaderHandle handle) {
  Close();
  handle_ = handle;
  owned_ = 0;
}

void CSpoolFile::Close() {
  CQfReaderApi* api = Api();
  if (handle_ && owned_ && api) api->CloseFile(handle_);
  // Cleared for borrowed handles as well, so a second Close, such as the one in the destructor
  // after an explicit call, has nothing left to close.
  handle_ = nullptr;
  owned_ = 0;
}

// Turns a position among the pages that are not deleted into a page number in the file. With five
// pages, 1 and 3 deleted, index 2 skips those two and gives page 4. If all_pages is set, the two
// numberings are the same and index comes back unchecked; -1 is the answer without a library.
int CSpoolFile::PageIndexToFilePage(int index, int all_pages) const {
  CQfReaderApi* api = Api();
  if (!api) return -1;
  if (all_pages) return index;
  // The argument 1 counts deleted pages too. With 0 the loop would stop short of the last live
  // pages as soon as one is deleted.
  const int pages = static_cast<int>(api->GetNumPages(handle_, 1));
  int seen = 0;
  for (int page = 0; page < pages; ++page) {
    if (api->IsDeletedPage(handle_, page)) continue;
    if (seen == index) return page;
    ++seen;
  }
  return 0;
}

// The reverse of PageIndexToFilePage. With pages 1 and 3 of five deleted, page 4 has the live
// pages 0 and 2 before it and gives index 2, while page 3 gives -1 because a deleted page has no
// index. A page outside the file gives -1 too, unless all_pages is set.
int CSpoolFile::FilePageToPageIndex(int page, int all_pages) const {
  CQfReaderApi* api = Api();
  if (!api) return -1;
  if (all_pages) return page;
  if (page < 0 || page >= static_cast<int>(api->GetNumPages(handle_, 1)) || api->IsDeletedPage(handle_, page)) return -1;
  int index = 0;
  for (int p = 0; p < page; ++p)
    if (!api->IsDeletedPage(handle_, p)) ++index;
  return index;
}

// This query and the two after it take a view index and convert it, unlike DeletePage and
// IsDeletedPage below, which expect the page number in the file.
int CSpoolFile::IsBlankPage(int index, int all_pages) const {
  CQfReaderApi* api = Api();
  return api ? api->IsBlankPage(handle_, PageIndexToFilePage(index, all_pages)) : 0;
}

int CSpoolFile::GetOrientation(int index, int all_pages) const {
  CQfReaderApi* api = Api();
  return api ? api->GetOrientation(handle_, PageIndexToFilePage(index, all_pages)) : 1;
}

// Both pointers must be valid, and size must have room for two values. The default paper, or 1 if
// none is set, and a zero size are stored first and remain if the library can't be asked.
void CSpoolFile::GetPaperSize(int index, int all_pages, short* code, int* size) const {
  *code = static_cast<short>(CommonGlobals.DefaultPaper ? CommonGlobals.DefaultPaper : 1);
  size[0] = size[1] = 0;
  CQfReaderApi* api = Api();
  if (api) api->GetPaperSize(handle_, PageIndexToFilePage(index, all_pages), code, size);
}

// The page number goes to the library unconverted. Deleting changes the indexes of later live
// pages but not their file page numbers, so indexes computed earlier must be worked out again.
int CSpoolFile::DeletePage(int page) { return Api() ? Api()->DeletePage(handle_, page) : 0; }
int CSpoolFile::UndeletePage(int page) { return Api() ? Api()->UndeletePage(handle_, page) : 0; }
int CSpoolFile::DeleteAllPages() { return Api() ? Api()->DeleteAllPages(handle_) : 0; }
int CSpoolFile::UndeleteAllPages() { return Api() ? Api()->UndeleteAllPages(handle_) : 0; }
int CSpoolFile::IsDeletedPage(int page) const { return Api() ? Api()->IsDeletedPage(handle_, page) : 0; }
int CSpoolFile::IsFileDeleted() const { return Api() ? Api()->IsFileDeleted(handle_) : 0; }
int CSpoolFile::InsertPage(int page) { return Api() ? Api()->InsertPage(handle_, page) : 0; }
int CSpoolFile::GetNumPages(int all_pages) const {
  return Api() ? static_cast<int>(Api()->GetNumPages(handle_, all_pages)) : 0;
}
const char* CSpoolFile::GetFileName() const { return Api() ? Api()->GetFileName(handle_) : kEmpty; }
const char* CSpoolFile::GetJobName() const { return Api() ? Api()->GetJobName(handle_) : kEmpty; }
int CSpoolFile::SetJobName(const char* name) { return Api() ? Api()->SetJobName(handle_, name) : 0; }
int CSpoolFile::GetModuleName(char* out, int size) const {
  // Repeated here because the wrapper, which also clears the buffer, is not reached without a
  // library.
  if (out && size > 0) out[0] = 0;
  return Api() ? Api()->GetModuleName(handle_, out, size) : 0;
}
HANDLE CSpoolFile::GetFileHandle() const { return Api() ? Api()->GetFileHandle(handle_) : nullptr; }
DWORD CSpoolFile::GetFileSize() const { return Api() ? Api()->GetFileSize(handle_) : 0; }
DWORD CSpoolFile::GetFileVer() const { return Api() ? Api()->GetFileVer(handle_) : 0; }
WORD CSpoolFile::GetDriverVer() const { return Api() ? Api()->GetDriverVer(handle_) : 0; }
DWORD CSpoolFile::GetNumEmbeddedFonts() const { return Api() ? Api()->GetNumEmbeddedFonts(handle_) : 0; }
int CSpoolFile::IsUnicode() const { return Api() ? Api()->IsUnicode(handle_) : 0; }
int CSpoolFile::GetReadWrite() const { return Api() ? Api()->GetReadWrite(handle_) : 0; }
void CSpoolFile::SetReadWrite(int on) {
  if (Api()) Api()->SetReadWrite(handle_, on);
}
void* CSpoolFile::GetToc() const { return Api() ? Api()->GetToc(handle_) : nullptr; }
int CSpoolFile::SetToc(void* toc) { return Api() ? Api()->SetToc(handle_, toc) : 0; }
HGLOBAL CSpoolFile::DetachEmbeddedFonts() { return Api() ? Api()->DetachEmbeddedFonts(handle_) : nullptr; }
int CSpoolFile::EnumFonts(LOGFONTA* buffer, DWORD* count) const {
  // With no buffer the count starts from 0 instead of whatever the caller left in it, so count
  // must not be null in that case.
  if (!buffer) *count = 0;
  return Api() ? Api()->EnumFonts(handle_, buffer, count) : 0;
}

// All pages minus the live ones: five pages with two deleted give 5 - 3 = 2. Without a library
// both counts are 0, and so is the difference.
int CSpoolFile::GetDeletedPageCount() const { return GetNumPages(1) - GetNumPages(0); }
int CSpoolFile::HasDeletedPages() const { return GetDeletedPageCount() > 0 ? 1 : 0; }

// Takes the value from the table that GetToc returns rather than from the reader's own resolution
// export. 0 means that there is no table.
WORD CSpoolFile::GetResolution() const {
  const BYTE* toc = static_cast<const BYTE*>(GetToc());
  if (!toc) return 0;
  WORD dpi = 0;
  // Copying the bytes avoids reading a WORD through a pointer that may not be suitably aligned.
  // The table must be at least 32 bytes long.
  std::memcpy(&dpi, toc + 30, sizeof dpi);
  return dpi;
}

// ---- page references and arrays ----

int PageRef::Equals(const PageRef& other) const { return file == other.file && page == other.page ? 1 : 0; }

void CopyPageRef(PageRef* to, const PageRef& from) { *to = from; }

int PageRefArray::AllPagesDeleted() const {
  // Without this test the loop would find no counterexample and report an empty array as fully
  // deleted.
  if (empty()) return 0;
  for (const PageRef& r : *this)
    if (!r.file || !r.file->IsDeletedPage(r.page)) return 0;
  return 1;
}

// References without a file are passed over here, and an empty array gives 0.
int PageRefArray::AnyPageDeleted() const {
  for (const PageRef& r : *this)
    if (r.file && r.file->IsDeletedPage(r.page)) return 1;
  return 0;
}

int SpoolFileArray::AllFilesDeleted() const {
  // No files means 0 here too, as for pages in AllPagesDeleted.
  if (empty()) return 0;
  for (const CSpoolFile& f : *this)
    if (!f.IsFileDeleted()) return 0;
  return 1;
}

int SpoolFileArray::AnyHasDeletedPages() const {
  for (const CSpoolFile& f : *this)
    if (f.HasDeletedPages()) return 1;
  return 0;
}

// Lists each file behind the pages once, in order of first appearance, and returns how many there
// are: pages from files A, B, A give A, B and 2. The page references must not point into files,
// because clearing it destroys those objects before they are read.
int CollectSpoolFiles(const PageRefArray& pages, SpoolFileArray* files) {
  files->clear();
  for (const PageRef& r : pages) {
    if (!r.file) continue;
    bool known = false;
    for (const CSpoolFile& f : *files)
      if (f.Handle() == r.file->Handle()) known = true;
    // Stores a copy that shares the handle, so the original must keep its file open while the list
    // is in use.
    if (!known) files->push_back(*r.file);
  }
  return static_cast<int>(files->size());
}
