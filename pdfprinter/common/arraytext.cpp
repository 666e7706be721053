/*
 * Pointer and word arrays are searched and sorted in place through their data, while string arrays
 * are copied to a vector, changed there and written back. The Find functions give positions from
 * 1, with 0 for no match; PtrArrayIndexOf counts from 0 and gives -1. Texts are split at a
 * separator or at line ends, and two sorted lists are compared by a merge. Paths go to the
 * clipboard behind a DROPFILES header, and archived texts follow a 16-bit count.
 */
#include "common/arraytext.h"

#ifndef UNICODE

#include <windows.h>
#include <shlobj.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "common/globals.h"
#include "common/memory.h"
#include "common/strconv.h"
#include "common/strings.h"
#include "common/textsearch.h"
#include "common/titles.h"

namespace {

// Keeps a count inside the array: with 4 elements, -1 and 9 both give 4, 2 stays 2, and 0 covers
// nothing.
int Limit(int count, int size) { return count < 0 || count > size ? size : count; }

std::vector<CString> Items(const CStringArray& array) {
  std::vector<CString> items;
  for (int i = 0; i < array.GetSize(); ++i) items.push_back(array[i]);
  return items;
}

void Refill(CStringArray& array, const std::vector<CString>& items) {
  array.RemoveAll();
  for (const CString& s : items) array.Add(s);
}

// Null and empty separators both fall back to the profile, so the result is empty only when the
// profile entry is.
std::string ListSeparator(const char* separator) {
  if (separator && *separator) return separator;
  char value[16];
  GetProfileStringA("Intl", "sList", ",", value, sizeof value);
  return value;
}

std::string Trim(const char* begin, const char* end) {
  while (begin < end && IsBlankChar(static_cast<unsigned char>(*begin))) ++begin;
  while (end > begin && IsBlankChar(static_cast<unsigned char>(end[-1]))) --end;
  return std::string(begin, end);
}

}  // namespace

int PtrArrayFind(const CPtrArray& array, const void* p, int count) {
  // FindPointer gives -1 for no match, which the added 1 turns into 0.
  return FindPointer(array.GetData(), Limit(count, array.GetSize()), p) + 1;
}

int PtrArrayIndexOf(const CPtrArray& array, const void* p) {
  return FindPointer(array.GetData(), array.GetSize(), p);
}

int PtrArrayRemove(CPtrArray& array, const void* p) {
  // Takes out the first match only; a pointer stored twice needs two calls.
  const int i = PtrArrayIndexOf(array, p);
  if (i < 0) return 0;
  array.RemoveAt(i);
  return 1;
}

int WordArrayFind(const CWordArray& array, unsigned short value, int count) {
  return FindWord(array.GetData(), Limit(count, array.GetSize()), value) + 1;
}

int StringArrayFind(const CStringArray& array, const char* text, int exact) {
  for (int i = 0; i < array.GetSize(); ++i) {
    if ((exact ? array[i].Compare(text) : array[i].CompareNoCase(text)) == 0) return i + 1;
  }
  return 0;
}

// Case is ignored, so the first such match goes even when an exactly equal entry stands further
// on. The order of the others is kept.
int StringArrayRemove(CStringArray& array, const char* text) {
  const int position = StringArrayFind(array, text, 0);
  if (!position) return 0;
  std::vector<CString> items = Items(array);
  items.erase(items.begin() + (position - 1));
  Refill(array, items);
  return 1;
}

CString StringArrayGetAt(const CStringArray& array, int index) { return array.GetAt(index); }

void SortPtrArray(CPtrArray& array, int count) {
  SortPointers(array.GetData(), Limit(count, array.GetSize()));
}

void SortWordArray(CWordArray& array, int count) {
  SortWords(array.GetData(), Limit(count, array.GetSize()));
}

void SortStringArray(CStringArray& array, int count, int case_sensitive) {
  std::vector<CString> items = Items(array);
  const int n = Limit(count, array.GetSize());
  // Only the first n entries move. Ignoring case, strcmp decides between texts that differ only in
  // case, so "A" comes before "a"; the result has the order DiffStringArrays needs.
  std::stable_sort(items.begin(), items.begin() + n, [case_sensitive](const CString& a, const CString& b) {
    if (!case_sensitive) {
      const int c = a.CompareNoCase(b);
      if (c) return c < 0;
    }
    return std::strcmp(a, b) < 0;
  });
  Refill(array, items);
}

CString JoinStringList(const CStringArray& array, const char* separator) {
  const std::string sep = ListSeparator(separator);
  std::string result;
  for (int i = 0; i < array.GetSize(); ++i) {
    // The test is on the text so far, not on the index: empty entries at the front leave no
    // separator, so "", "a", "", "c" joined with "," gives "a,,c".
    if (!result.empty()) result += sep;
    result += array[i].c_str();
  }
  return CString(result.c_str());
}

// Parts are added behind what the array already holds, and the return value is the array's whole
// size, not the number of new parts.
int SplitStringList(const char* text, CStringArray& array, const char* separator) {
  const std::string sep = ListSeparator(separator);
  const char* rest = text ? text : "";
  if (sep.empty()) {
    // Without a separator the whole text is the only part.
    if (*rest) array.Add(Trim(rest, rest + std::strlen(rest)).c_str());
    return array.GetSize();
  }
  // Stops once nothing follows a separator: "a;" gives one part, while "b;;c" keeps the empty one
  // in the middle.
  while (*rest) {
    const char* hit = StrStrDbcs(rest, sep.c_str(), -1);
    if (!hit) {
      array.Add(Trim(rest, rest + std::strlen(rest)).c_str());
      break;
    }
    array.Add(Trim(rest, hit).c_str());
    // This step must move forward for the loop to end, which is why an empty separator is dealt
    // with before it.
    rest = hit + sep.size();
  }
  return array.GetSize();
}

// Replaces the array's contents and gives at least one line: an empty text makes one empty line,
// and "a\r\n" makes "a" and an empty one.
int SplitToStringArray(const char* text, int dbcs, CStringArray& array) {
  array.RemoveAll();
  const char* line = text ? text : "";
  const char* p = line;
  for (;;) {
    if (!*p) {
      array.Add(std::string(line, p).c_str());
      return array.GetSize();
    }
    if (*p == '\r' || *p == '\n') {
      array.Add(std::string(line, p).c_str());
      p += (*p == '\r' && p[1] == '\n') ? 2 : 1;
      line = p;
      continue;
    }
    // A lead byte takes its trail byte along, so a trail byte is not tested as a line end. The
    // check of p[1] keeps a lead byte at the very end from stepping over the terminator.
    p += (IsLeadByteFor(static_cast<unsigned char>(*p), dbcs ? 1 : 0) && p[1]) ? 2 : 1;
  }
}

// Both inputs must be sorted ignoring case, and the outputs must be other arrays, as they are
// emptied first. Equal entries pair off one to one: "a", "a" against "a" leaves one "a" in
// only_in_first.
int DiffStringArrays(const CStringArray& first, const CStringArray& second,
                     CStringArray& only_in_second, CStringArray& only_in_first) {
  only_in_second.RemoveAll();
  only_in_first.RemoveAll();
  int i = 0, j = 0;
  while (i < first.GetSize() && j < second.GetSize()) {
    const int c = first[i].CompareNoCase(second[j]);
    if (c < 0) {
      only_in_first.Add(first[i++]);
    } else if (c == 0) {
      ++i;
      ++j;
    } else {
      only_in_second.Add(second[j++]);
    }
  }
  while (i < first.GetSize()) only_in_first.Add(first[i++]);
  while (j < second.GetSize()) only_in_second.Add(second[j++]);
  return only_in_first.GetSize() || only_in_second.GetSize() ? 1 : 0;
}

CString CStringFromChars(const char* text, int size) {
  if (size <= 0) return CString();
  std::vector<char> buffer(static_cast<std::size_t>(size));
  CopyWithEllipsis(buffer.data(), text ? text : "", size);
  return CString(buffer.data());
}

int CopyListToClipboard(const CStringArray& paths) {
  int size = 0;
  char* list = MszFromArray(paths, &size);
  if (!list) return 0;
  CGlobalMem block;
  // Zeroed memory leaves fWide at 0, which marks the paths as 8-bit text.
  const int ok = block.Alloc(sizeof(DROPFILES) + size, GMEM_MOVEABLE | GMEM_SHARE | GMEM_ZEROINIT, 0);
  if (ok) {
    auto* drop = reinterpret_cast<DROPFILES*>(block.GetAddress());
    // The list's offset from the start of the block, which is where the memcpy puts it.
    drop->pFiles = sizeof(DROPFILES);
    std::memcpy(block.GetAddress() + sizeof(DROPFILES), list, static_cast<std::size_t>(size));
  }
  MszFree(list);
  return ok ? block.SetClipboard(CF_HDROP) : 0;
}

int CopyFileToClipboard(const char* path) {
  CStringArray one;
  one.Add(path);
  return CopyListToClipboard(one);
}

void ArchiveWriteShortString(CArchive& archive, const char* text) {
  const std::size_t length = text ? std::strlen(text) : 0;
  std::size_t n = length;
  // The count field holds 16 bits: longer texts are stored cut, without a split character.
  if (n > 0xFFFF) {
    std::size_t i = 0;
    while (i < 0xFFFF) {
      // Walks by whole characters: a two-byte character that would start at byte 65534 is left
      // out, and the count is then 65534.
      const std::size_t len = (IsDbcsLead(static_cast<unsigned char>(text[i])) && i + 1 < length) ? 2 : 1;
      if (i + len > 0xFFFF) break;
      i += len;
    }
    n = i;
  }
  const std::uint16_t count = static_cast<std::uint16_t>(n);
  archive.Write(&count, 2);
  if (n) archive.Write(text, n);
}

CString ArchiveReadShortString(CArchive& archive) {
  std::uint16_t count = 0;
  if (archive.Read(&count, 2) != 2 || count == 0) return CString();
  std::string text(count, '\0');
  // Shrinks the text to what the archive really delivered when it ends early.
  text.resize(archive.Read(text.data(), count));
  return CString(text.c_str());
}

CString ArchiveReadOldShortString(CArchive& archive) {
  std::uint16_t count = 0;
  if (archive.Read(&count, 2) != 2 || count == 0) return CString();
  // The count means characters on Japanese systems and bytes elsewhere, so a two-byte character
  // uses up one count there and two here.
  const bool characters = lstrcmpiA(CommonGlobals.SystemLanguageName, "Japanese") == 0;
  // The whole stored text is consumed so that the archive stays in step; 259 bytes are kept.
  char buffer[260];
  int kept = 0;
  bool full = false;
  for (int i = 0; i < count; ++i) {
    unsigned char c[2];
    if (archive.Read(c, 1) != 1) break;
    int len = 1;
    // Adds the number of bytes read, so a trail byte missing at the end of the archive is not
    // copied.
    if (characters && IsLeadByteFor(c[0], 1)) len += static_cast<int>(archive.Read(c + 1, 1));
    // Once a character does not fit, no later one is kept: with 258 bytes held, a two-byte
    // character sets full, and a single byte after it cannot slip into the gap.
    if (!full && kept + len <= 259) {
      std::memcpy(buffer + kept, c, static_cast<std::size_t>(len));
      kept += len;
    } else {
      full = true;
    }
  }
  buffer[kept] = 0;
  return CString(buffer);
}

#endif
