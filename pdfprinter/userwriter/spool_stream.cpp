#include "userwriter/spool_stream.h"

#include <memory>
#include <new>

#include "base/byte_cursor.h"

namespace {

// The trailer holds the page table, the document's texts and the patch lists; more than this is
// not a trailer the driver wrote.
constexpr DWORD kMaxTrailerSize = 2 * kQfMaxBodySize;
constexpr DWORD kNone = 0xFFFFFFFF;

int ReadAt(HANDLE file, DWORD offset, void* buffer, DWORD n) {
  if (SetFilePointer(file, static_cast<LONG>(offset), nullptr, FILE_BEGIN) == INVALID_SET_FILE_POINTER) return 0;
  DWORD got = 0;
  return ReadFile(file, buffer, n, &got, nullptr) && got == n;
}

int WriteAt(HANDLE file, DWORD offset, const void* data, DWORD n) {
  if (SetFilePointer(file, static_cast<LONG>(offset), nullptr, FILE_BEGIN) == INVALID_SET_FILE_POINTER) return 0;
  DWORD written = 0;
  return WriteFile(file, data, n, &written, nullptr) && written == n;
}

// One walk of the trailer's records (its bytes from its start to the file's end). Without a file
// it only checks; with one it writes the patches and the new end. *first_patch: where the first
// patch list began, relative to the trailer's start (kNone without one).
int WalkTrailer(ByteCursor trailer, DWORD trailer_offset, HANDLE file, DWORD* first_patch) {
  *first_patch = kNone;
  for (;;) {
    const DWORD start = trailer.pos();
    const BYTE type = trailer.U8();
    const BYTE code = trailer.U8();
    DWORD length = code;
    if (code == 254) {
      length = trailer.U16();
    } else if (code == 255) {
      const BYTE codec = trailer.U8();
      length = trailer.U32();
      if (codec != 0) trailer.U32();  // the unpacked length, which a stored body does not need
    }
    const BYTE* body = trailer.Take(length);
    if (!body) return 0;
    if (type == OpPatchList) {
      if (*first_patch == kNone) *first_patch = start;
      ByteCursor pairs(body, length);
      for (DWORD i = 0; i < length / 8; ++i) {
        const DWORD offset = pairs.U32();
        const BYTE* value = pairs.Take(4);
        // Only the record stream before the trailer carries placeholders.
        if (!value || offset > trailer_offset || trailer_offset - offset < 4) return 0;
        if (file && !WriteAt(file, offset, value, 4)) return 0;
      }
    } else if (type == OpTrailerEnd) {
      if (!file || *first_patch == kNone) return 1;
      BYTE end[6] = {OpTrailerEnd, 4};
      StoreU32LE(end + 2, trailer_offset);
      const DWORD at = trailer_offset + *first_patch;
      return WriteAt(file, at, end, sizeof end) && SetEndOfFile(file);
    }
  }
}

}  // namespace

int IsKernelPrefixHead(const BYTE head[kSpoolPrefixHeadSize]) {
  ByteCursor c(head, kSpoolPrefixHeadSize);
  const DWORD size = c.U32();
  const DWORD version = c.U32();
  return size == kSpoolPrefixSize && version == kSpoolPrefixVersion;
}

int CheckStreamHead(const BYTE head[kSpoolStreamHeadSize], DWORD* found) {
  ByteCursor c(head, kSpoolStreamHeadSize);
  if (c.U32() != kQfSignature) return 1;
  const BYTE type = c.U8();
  c.U8();
  const DWORD word = c.U32();
  *found = word & kQfVersionMask;
  return type == OpHeader && word == kKernelHeaderWord;
}

int ApplySpoolPatches(HANDLE file) {
  const DWORD size = GetFileSize(file, nullptr);
  BYTE last[4];
  if (size == INVALID_FILE_SIZE || size < kSpoolStreamHeadSize + 4 || !ReadAt(file, size - 4, last, 4)) return 0;
  const DWORD trailer_offset = LoadU32LE(last);
  // The trailer follows the stream's head and holds at least its end record.
  if (trailer_offset < kSpoolStreamHeadSize || trailer_offset >= size - 4 || size - trailer_offset > kMaxTrailerSize)
    return 0;
  const DWORD n = size - trailer_offset;
  std::unique_ptr<BYTE[]> bytes(new (std::nothrow) BYTE[n]);
  if (!bytes || !ReadAt(file, trailer_offset, bytes.get(), n)) return 0;
  // Checked whole before anything is written, so that a refused trailer changes nothing.
  DWORD first_patch = kNone;
  if (!WalkTrailer(ByteCursor(bytes.get(), n), trailer_offset, nullptr, &first_patch)) return 0;
  if (first_patch == kNone) return 1;
  return WalkTrailer(ByteCursor(bytes.get(), n), trailer_offset, file, &first_patch);
}
