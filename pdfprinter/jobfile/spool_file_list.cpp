// The job list of a conversion window.
#include "jobfile/spool_file_list.h"

#include <cstdio>
#include <cstdlib>
#include <new>

#include "base/handle.h"
#include "common/file.h"
#include "common/globals.h"
#include "common/msgbox.h"
#include "common/progress.h"
#include "common/reports.h"
#include "common/strconv.h"
#include "common/tempfiles.h"
#include "jobfile/jobformat.h"
#include "jobfile/packed.h"
#include "qfx_ids.h"

namespace {

// Stands where a member's number of deleted pages is read; no page numbers follow it.
constexpr DWORD kWholeMemberDeleted = 0xFFFFFFFF;

void ReportNotAJobFile(const char* path) {
  ReportNumbered(QfErrorCode::kNumbered, IDS_NOT_A_JOB_FILE, {path, CommonGlobals.AppTitle});
}

}  // namespace

CSpoolFileList::CSpoolFileList() { referenced_ = AcquireQfReader() ? 1 : 0; }

// The entries are closed while the reference to the reader library is still held. The reference is
// given back only if the constructor obtained it.
CSpoolFileList::~CSpoolFileList() {
  RemoveAll();
  if (referenced_) ReleaseQfReader();
}

// An index outside the list, such as the -1 that AddFile passes, appends. Otherwise the list grows
// by one empty slot and the entries move up from the end, so none is overwritten before it is
// copied: X inserted at 1 into A, B, C gives A, X, B, C.
void CSpoolFileList::InsertAt(int list_index, CSpoolFile* file) {
  if (list_index < 0 || list_index >= GetSize()) {
    Add(file);
    return;
  }
  Add(nullptr);
  for (int i = GetSize() - 1; i > list_index; --i) SetAt(i, GetAt(i - 1));
  SetAt(list_index, file);
}

// Reads the first four bytes to choose between a packed container and a single job file, and
// reports anything else. The signature reaches the caller only on success and is 0 otherwise.
int CSpoolFileList::AddFile(const char* path, int read_write, int delete_on_close, DWORD* signature) {
  if (signature) *signature = 0;
  UserFile = 0;
  File* file = OpenFile(path, 0);
  if (!file) return 0;
  const int was_empty = GetSize() == 0;
  DWORD sig = 0;
  DWORD size = 0;
  int ok = file->Read(&sig, sizeof sig);
  // The size matters just for the first file of a list. Failing to get it does not fail the call;
  // it only keeps UserFile at 0.
  if (ok && was_empty && !file->GetSize(&size)) size = 0;
  // True while this function is still the one to delete the file.
  bool held = true;
  if (ok) {
    if (sig == kQfPackedSignature) {
      ok = AddPackedFile(file, read_write, delete_on_close);
    } else if (sig == kQfSignature) {
      // Closed first because AddSpoolFile opens the same path again through the reader library.
      file->Close();
      ok = AddSpoolFile(path, read_write, delete_on_close, -1);
      // The reader library deletes the file when its entry is closed.
      if (ok && delete_on_close) held = false;
    } else {
      ReportNotAJobFile(path);
      ok = 0;
    }
  }
  if (ok) {
    // Has to come after the adding, because AddSpoolFile sets UserFile back to 0 on each call.
    UserFile = was_empty && size != 0 && !delete_on_close ? 1 : 0;
    if (signature) *signature = sig;
  }
  if (held && delete_on_close) file->CloseAndDelete(1);
  delete file;
  return ok ? 1 : 0;
}

// Unpacks each member to a file of its own, adds it to the list and then applies the deletions
// stored for it. Members added before a failure stay in the list, although the result is 0.
int CSpoolFileList::AddPackedFile(File* container, int read_write, int delete_on_close) {
  DWORD kind = 0;
  DWORD count = 0;
  // Skips the signature that AddFile has already checked; the kind and the number of members
  // follow.
  if (!container->Seek(4, FILE_BEGIN) || !container->Read(&kind, sizeof kind)) return 0;
  if (kind == 0 || kind > 2) {
    ReportNotAJobFile(container->GetPath());
    if (delete_on_close) container->CloseAndDelete(1);
    return 0;
  }
  // A failed read does not return at once: the loop is skipped and the cleanup at the end still
  // runs.
  int ok = container->Read(&count, sizeof count);
  HMODULE resources = CommonGlobals.ResourceModule ? CommonGlobals.ResourceModule : GetModuleHandle(nullptr);
  CProgressWindow progress(GetModuleHandle(nullptr), resources, TEXT("Vu5_UiProgressWndClass"), CommonGlobals.AppTitle,
                           11, 11, 0, nullptr);
  progress.SetDelayedShow(1);
  char pending[MAX_PATH] = {};  // a member unpacked but not yet in the list
  for (DWORD j = 0; ok && j < count; ++j) {
    progress.SetStatusId(IDS_UNPACKING_MEMBER, static_cast<int>(j + 1), static_cast<int>(count));
    progress.Show(1);
    if (!ExtractPackedJobEntry(container->GetHandle(), j, pending, &progress)) {
      pending[0] = 0;
      ReportNotAJobFile(container->GetPath());
      ok = 0;
      break;
    }
    // AddSpoolFile deletes a member that the reader library refuses.
    const int added = AddSpoolFile(pending, read_write, 1, -1);
    // Cleared on success and on refusal alike, since the file is no longer this function's to
    // delete: an added member goes when its entry is closed, and a refused one is already gone.
    pending[0] = 0;
    if (!added) {
      ok = 0;
      break;
    }
    // Index -1 appended the member, so it is the last entry.
    CSpoolFile* member = GetFile(GetSize() - 1);
    DWORD deleted = 0;
    // There is no Seek here: the count is read from where the container stands once the member has
    // been unpacked.
    if (!container->Read(&deleted, sizeof deleted)) {
      ok = 0;
      break;
    }
    if (deleted == kWholeMemberDeleted) {
      member->DeleteAllPages();
      continue;
    }
    for (DWORD k = 0; ok && k < deleted; ++k) {
      DWORD page = 0;
      ok = container->Read(&page, sizeof page);
      if (ok) member->DeletePage(static_cast<int>(page));
    }
  }
  if (delete_on_close) container->CloseAndDelete(1);
  progress.Destroy();
  if (pending[0]) DeleteFileQuiet(pending, 1);
  return ok ? 1 : 0;
}

// With delete_on_close the file is handed over for good: if the reader library refuses it, it is
// deleted here, after the object that tried to open it.
int CSpoolFileList::AddSpoolFile(const char* path, int read_write, int delete_on_close, int index) {
  UserFile = 0;
  CSpoolFile* file = new (std::nothrow) CSpoolFile();
  if (!file) {
    ReportInternalText("could not create a CSpoolFile");
    return 0;
  }
  if (!file->Open(path, read_write, delete_on_close)) {
    delete file;
    if (delete_on_close) DeleteFileQuiet(path, 1);
    return 0;
  }
  InsertAt(index, file);
  return 1;
}

int CSpoolFileList::CreateSpoolFile(QfReaderHandle handle, int index) {
  UserFile = 0;
  CSpoolFile* file = new (std::nothrow) CSpoolFile();
  if (!file) {
    ReportInternalText("could not create a CSpoolFile");
    return 0;
  }
  file->Attach(handle);
  InsertAt(index, file);
  return 1;
}

// Empties the list from the front, so position is the index an entry had before the call, and
// fonts receives each handle in the slot of its file. The fonts must be detached before the entry
// is deleted, and the caller then holds them.
void CSpoolFileList::RemoveAll(std::vector<HGLOBAL>* fonts) {
  if (fonts) fonts->assign(static_cast<size_t>(GetSize()), nullptr);
  CTempFilesKey temp_files;
  for (int position = 0; GetSize() > 0; ++position) {
    CSpoolFile* file = GetFile(0);
    char name[MAX_PATH];
    // The name is copied because it is needed after the object it came from has been deleted; the
    // temporary file is removed only then.
    StrCopyBounded(name, MAX_PATH, file->GetFileName());
    RemoveAt(0);
    if (fonts) (*fonts)[static_cast<size_t>(position)] = file->DetachEmbeddedFonts();
    delete file;
    if (name[0]) temp_files.Remove(name, 1);
  }
  UserFile = 0;
}

// The filter shared by the counting and searching methods: with all_pages 0, a file that is
// deleted as a whole does not count. It returns exactly 0 or 1, so GetFileCount can add up the
// results.
int CSpoolFileList::Included(int list_index, int all_pages) const {
  return all_pages || !GetFile(list_index)->IsFileDeleted() ? 1 : 0;
}

int CSpoolFileList::GetFileCount(int all_pages) const {
  int n = 0;
  for (int i = 0; i < GetSize(); ++i) n += Included(i, all_pages);
  return n;
}

int CSpoolFileList::GetTotalPages(int all_pages) const {
  int n = 0;
  for (int i = 0; i < GetSize(); ++i)
    if (Included(i, all_pages)) n += GetFile(i)->GetNumPages(all_pages);
  return n;
}

// Turns a position among the counted files into an index of the list. With A, B, C and B deleted,
// position 1 is index 2. With all_pages the position is returned without an upper check, which is
// why MoveFile and SwapFiles compare the result with GetSize().
int CSpoolFileList::FileIndexToListIndex(int position, int all_pages) const {
  if (position < 0) return -1;
  if (all_pages) return position;
  int seen = 0;
  for (int i = 0; i < GetSize(); ++i) {
    if (!Included(i, 0)) continue;
    if (seen == position) return i;
    ++seen;
  }
  return -1;
}

// The inverse of FileIndexToListIndex. Entries are matched by reader handle, not by object
// address, and a deleted file is not found unless all_pages is set.
int CSpoolFileList::FindFile(const CSpoolFile* file, int all_pages) const {
  if (!file) return -1;
  int position = 0;
  for (int i = 0; i < GetSize(); ++i) {
    if (!Included(i, all_pages)) continue;
    if (GetFile(i)->Handle() == file->Handle()) return position;
    ++position;
  }
  return -1;
}

CSpoolFile* CSpoolFileList::GetFirstFile() const { return GetSize() ? GetFile(0) : nullptr; }

int CSpoolFileList::HasDeletions() const {
  for (int i = 0; i < GetSize(); ++i)
    if (GetFile(i)->IsFileDeleted() || GetFile(i)->HasDeletedPages()) return 1;
  return 0;
}

int CSpoolFileList::MoveFile(int from, int to, int all_pages) {
  const int a = FileIndexToListIndex(from, all_pages);
  const int b = FileIndexToListIndex(to, all_pages);
  if (a < 0 || b < 0 || a >= GetSize() || b >= GetSize()) return 0;
  if (a != b) {
    CSpoolFile* file = GetFile(a);
    RemoveAt(a);
    // Here b counts in the list without the moved file, so the file ends up at index b of the full
    // list: moving 0 to 2 in A, B, C leaves B, C, and the insertion at 2 appends, giving B, C, A.
    InsertAt(b, file);
  }
  return 1;
}

int CSpoolFileList::SwapFiles(int a, int b, int all_pages) {
  const int i = FileIndexToListIndex(a, all_pages);
  const int j = FileIndexToListIndex(b, all_pages);
  if (i < 0 || j < 0 || i >= GetSize() || j >= GetSize()) return 0;
  void* first = GetAt(i);
  SetAt(i, GetAt(j));
  SetAt(j, first);
  return 1;
}

void CSpoolFileList::UndeleteAll() {
  if (!QfReader()) return;
  for (int i = 0; i < GetSize(); ++i) GetFile(i)->UndeleteAllPages();
}

// Covers deleted files too, unlike DumpEmbFaceNames, and stops at the first one that fails.
int CSpoolFileList::ParseObjects() {
  CQfReaderApi* api = QfReader();
  if (!api) return 0;
  for (int i = 0; i < GetSize(); ++i)
    if (!api->ParseObjects(GetFile(i)->Handle())) return 0;
  return 1;
}

int CSpoolFileList::DumpEmbFaceNames(HDC dc) {
  CQfReaderApi* api = QfReader();
  if (!api) return 0;
  for (int i = 0; i < GetSize(); ++i)
    if (Included(i, 0) && !api->DumpEmbFaceNames(GetFile(i)->Handle(), dc)) return 0;
  return 1;
}

int CSpoolFileList::GetEmbFaceNames(std::map<std::string, std::string>* names) {
  CQfReaderApi* api = QfReader();
  if (!api) return 0;
  for (int i = 0; i < GetSize(); ++i) {
    if (!Included(i, 0)) continue;
    void* given = api->GetEmbFaceNames(GetFile(i)->Handle());
    if (!given) continue;
    // The block is global memory of the reader library's allocation, handed over either locked
    // (its bytes) or as its handle; either way it is read, unlocked and freed here.
    const HGLOBAL handle = GlobalHandle(given);
    // For a locked movable block GlobalHandle returns a handle that differs from the address. If
    // it returns null or the same value, the value given is itself taken as the handle and locked
    // below.
    const bool locked = handle && handle != given;
    const base::Global owned(locked ? handle : static_cast<HGLOBAL>(given));
    const char* block = static_cast<const char*>(locked ? given : GlobalLock(owned.get()));
    // The block is a row of zero-terminated strings, name and value in turn, ended by an empty
    // name. An empty value does not end it. A name that occurs again replaces the earlier value,
    // also across files.
    for (const char* p = block; p && *p;) {
      const std::string name = p;
      p += name.size() + 1;
      const std::string value = p;
      p += value.size() + 1;
      (*names)[name] = value;
    }
    if (block) GlobalUnlock(owned.get());
  }
  return 1;
}

// Called without a buffer it counts the fonts; with one, *count gives the room in entries on the
// way in and the number filled on the way out. If a file fails, *count is not updated.
int CSpoolFileList::EnumFonts(int all_pages, LOGFONTA* buffer, DWORD* count) {
  if (!buffer) *count = 0;
  CQfReaderApi* api = QfReader();
  if (!api) return 0;
  const DWORD capacity = *count;
  DWORD used = 0;
  for (int i = 0; i < GetSize(); ++i) {
    if (!Included(i, all_pages)) continue;
    CSpoolFile* file = GetFile(i);
    // The files share one buffer: with room for 10 and 4 used by the first file, the second gets 6
    // entries starting at buffer + 4.
    DWORD n = buffer ? capacity - used : 0;
    LOGFONTA* at = buffer ? buffer + used : nullptr;
    if (!api->EnumFonts(file->Handle(), at, &n)) return 0;
    if (at) {
      const int dpi = file->GetResolution();
      for (DWORD k = 0; k < n; ++k) {
        // A negative lfHeight gives the character height, so the sign is dropped. The conversion
        // rounds up: 51 units at 600 dpi are 61.2, stored as 62.
        const int height = std::abs(static_cast<int>(at[k].lfHeight));
        // Without a resolution the height cannot be brought to 1/720 inch; it stays as it is.
        at[k].lfHeight = dpi ? (height * 720 + dpi - 1) / dpi : height;
      }
    }
    used += n;
  }
  *count = used;
  return 1;
}
