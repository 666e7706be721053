/*
 * Counts the members of a packed container and unpacks one of them into a reserved temporary file.
 * Both functions read the directory afresh, so neither needs the other to run first.
 */
#include "jobfile/packed.h"

#include <vector>

#include "codec/codec.h"
#include "common/file.h"
#include "jobfile/jobformat.h"

DWORD GetPackedJobEntryCount(HANDLE container) {
  DWORD kind = 0;
  std::vector<QfPackedEntry> entries;
  if (!ReadPackedDirectory(container, &kind, &entries)) return 0;
  // Mark, kind and count take four bytes each, so the entries start at 12.
  SetFilePointer(container, 12, nullptr, FILE_BEGIN);
  return static_cast<DWORD>(entries.size());
}

char ExtractPackedJobEntry(HANDLE container, DWORD index, char* out, CodecProgress* progress) {
  // Emptied first, so that each failing return below leaves an empty path.
  out[0] = 0;
  DWORD kind = 0;
  std::vector<QfPackedEntry> entries;
  if (!ReadPackedDirectory(container, &kind, &entries) || index >= entries.size()) return 0;
  const QfPackedEntry& entry = entries[index];
  // A compressed member that claims to unpack to nothing is damaged.
  if (entry.codec != 0 && entry.stored_length != 0 && entry.unpacked_length == 0) return 0;
  char path[MAX_PATH];
  if (!ReserveTempFileWithExt("QF", path)) return 0;
  File* file = OpenFile(path, File::kCreate | 1);
  if (!file) {
    // Without a File object there is no CloseAndDelete, so the reserved name is removed directly.
    DeleteFileA(path);
    return 0;
  }
  int ok;
  if (entry.codec == 0) {
    ok = file->CopyFromHandle(container, entry.offset, entry.stored_length, progress);
  } else {
    // The unpacked length bounds the output exactly: a forged member cannot fill the disk.
    ok = CodecList.DecompressToFile(static_cast<int>(entry.codec), container, entry.offset, entry.stored_length,
                                    file->GetHandle(), nullptr, entry.unpacked_length, progress);
    // The position is set explicitly, so it does not depend on how far the codec read.
    if (ok) SetFilePointer(container, static_cast<LONG>(entry.offset + entry.stored_length), nullptr, FILE_BEGIN);
  }
  if (!ok) {
    file->CloseAndDelete(0);
    delete file;
    return 0;
  }
  file->Close();
  delete file;
  lstrcpyA(out, path);
  return out[0];
}
