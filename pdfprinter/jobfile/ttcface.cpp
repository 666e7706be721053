// Finding the member of a TrueType collection that carries a face name, for the font classes and
// for the graphics driver alike.
#include "jobfile/ttcface.h"

#include <cstring>

#include "base/byte_cursor.h"

int IsTtcFile(const BYTE* data, DWORD length) { return data && length >= 4 && std::memcmp(data, "ttcf", 4) == 0; }

// numFonts of a collection header that fits the data, or -1.
long TtcMemberCount(const BYTE* data, DWORD length) {
  if (!IsTtcFile(data, length) || length < 12) return -1;
  ByteCursor c(data, length);
  DWORD n = c.At(8, 4).U32BE();
  if (!c.At(12, 4 * n).ok() || n > 0x3FFFFFFF) return -1;
  return long(n);
}

// The offset of member i's offset table (the header has been checked).
DWORD TtcMemberOffset(const BYTE* data, DWORD length, long i) { return ByteCursor(data, length).At(12 + 4 * DWORD(i), 4).U32BE(); }


int TtcFaceHasName(const BYTE* data, DWORD length, DWORD member_offset, const char* name, const WCHAR* wide_name) {
  const ByteCursor whole(data, length);
  ByteCursor head = whole.At(member_offset, 12);
  if (!head.ok()) return 0;
  DWORD tables = head.At(4, 2).U16BE();
  ByteCursor entries = whole.At(member_offset + 12, 16 * tables);
  if (!entries.ok()) return 0;
  for (DWORD t = 0; t < tables; ++t) {
    ByteCursor entry = entries.At(16 * t, 16);
    if (std::memcmp(entry.Take(4), "name", 4) != 0) continue;
    entry.Skip(4);
    DWORD at = entry.U32BE(), size = entry.U32BE();
    ByteCursor table = whole.At(at, size);
    if (!table.ok() || size < 6) return 0;
    DWORD count = table.At(2, 2).U16BE(), strings = table.At(4, 2).U16BE();
    if ((size - 6) / 12 < count) return 0;
    DWORD name_length = DWORD(std::strlen(name)), wide_length = DWORD(lstrlenW(wide_name));
    for (DWORD r = 0; r < count; ++r) {
      ByteCursor rec = table.At(6 + 12 * r, 12);
      WORD platform = rec.U16BE();
      rec.Skip(4);
      if (rec.U16BE() != 1) continue;
      WORD len = rec.U16BE();
      ByteCursor s = table.At(strings + rec.U16BE(), len);
      if (!s.ok()) continue;
      if (platform == 1) {
        if (len == name_length && std::memcmp(s.data(), name, len) == 0) return 1;
      } else if (platform == 0 || platform == 3) {
        if (len != 2 * wide_length) continue;
        DWORD i = 0;
        while (i < wide_length && s.U16BE() == WORD(wide_name[i])) ++i;
        if (i == wide_length) return 1;
      }
    }
    return 0;
  }
  return 0;
}

int FindTtcFaceIndex(const BYTE* data, DWORD length, const char* face) {
  long n = TtcMemberCount(data, length);
  if (n < 0 || !face) return -1;
  if (*face == '@') ++face;
  char name[33];
  lstrcpynA(name, face, sizeof name);
  WCHAR wide[33] = {};
  int w = MultiByteToWideChar(CP_ACP, 0, name, -1, wide, 33);
  if (w <= 0) wide[0] = 0;
  for (long i = 0; i < n; ++i)
    if (TtcFaceHasName(data, length, TtcMemberOffset(data, length, i), name, wide)) return int(i);
  return -1;
}

int FindTtcFaceIndexW(const BYTE* data, DWORD length, const WCHAR* face) {
  long n = TtcMemberCount(data, length);
  if (n < 0 || !face) return -1;
  if (*face == L'@') ++face;
  WCHAR wide[33];
  lstrcpynW(wide, face, 33);
  char name[33] = {};
  if (WideCharToMultiByte(CP_ACP, 0, wide, -1, name, sizeof name, nullptr, nullptr) <= 0) name[0] = 0;
  for (long i = 0; i < n; ++i)
    if (TtcFaceHasName(data, length, TtcMemberOffset(data, length, i), name, wide)) return int(i);
  return -1;
}
