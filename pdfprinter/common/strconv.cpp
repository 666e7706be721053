/*
 * Copies, converts and searches texts in buffers the caller owns, and handles multi-strings in the
 * 8-bit build. The bounded copies are the base: the appends, the short-text forms and the
 * conversions that do not fit pass through them, so cutting and terminating are decided in one
 * place. The double-byte test depends on a global switch and on a code page that tests can
 * override. Multi-string functions walk from entry to entry until they meet an empty one.
 */
#include "common/strconv.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <new>
#include <vector>

#include "common/globals.h"
#ifndef UNICODE
#include "classlib/classlib.h"
#include "codec/report.h"
#endif

namespace {
// 0 selects the system's ANSI code page in IsDbcsLead.
UINT g_dbcs_code_page = 0;
}

void SetDbcsCodePageForTests(UINT code_page) { g_dbcs_code_page = code_page; }

bool IsDbcsLead(unsigned char byte) {
  if (!CommonGlobals.DbcsEnabled) return false;
  return IsDBCSLeadByteEx(g_dbcs_code_page ? g_dbcs_code_page : CP_ACP, byte) != 0;
}

namespace {

// True when the last character of the first len bytes is a lone lead byte: the text was cut
// between a lead byte and its trail byte.
bool EndsInCutLeadByte(const char* s, int len) {
  // The scan has to start at the front, because a trail byte may have a value that is also a lead
  // byte. In code page 932 the bytes 82 82 are one whole character, though the last byte alone
  // looks like a lead; 82 A0 82 does end in a lone one.
  int i = 0;
  bool lone_lead = false;
  while (i < len) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if (IsDbcsLead(c) && i + 1 < len) {
      i += 2;
      lone_lead = false;
    } else {
      lone_lead = IsDbcsLead(c);
      i += 1;
    }
  }
  return lone_lead;
}

}  // namespace

void StrCopyBounded(char* dest, int n, const char* src) {
  if (n <= 0 || dest == nullptr) return;
  dest[0] = 0;
  if (src == nullptr) return;
  const std::size_t len = std::strlen(src);
  // The terminator needs a byte too: "abcd" fits into 5, while 4 gives "abc".
  if (len + 1 <= static_cast<std::size_t>(n)) {
    std::memcpy(dest, src, len + 1);
    return;
  }
  std::memcpy(dest, src, static_cast<std::size_t>(n - 1));
  dest[n - 1] = 0;
  // The last byte kept is at n - 2. Cutting 61 82 A0 82 A2 for n = 5 keeps 61 82 A0 82, and the
  // final 82 is then replaced by the terminator.
  if (CommonGlobals.DbcsEnabled && n >= 2 && EndsInCutLeadByte(dest, n - 1)) dest[n - 2] = 0;
}

void WStrCopyBounded(wchar_t* dest, int n, const wchar_t* src) {
  if (n < 1 || dest == nullptr) return;
  dest[0] = 0;
  if (src == nullptr) return;
  // The whole text when it fits, else its first n - 1 characters: never more than the text has.
  const std::size_t count = std::min(std::wcslen(src), static_cast<std::size_t>(n - 1));
  std::wmemcpy(dest, src, count);
  dest[count] = 0;
}

// The cursor is left on the terminator, and remaining counts that byte, so the next append
// overwrites it. With 8 bytes, "abc" leaves 5 and "defgh" then adds "defg" and leaves 1; from
// there on appends add nothing.
void AppendStringBounded(char** cursor, int* remaining, const char* text) {
  if (cursor == nullptr || *cursor == nullptr || remaining == nullptr) return;
  StrCopyBounded(*cursor, *remaining, text);
  // With no capacity nothing was written, so there may be no terminator for strlen to find.
  if (*remaining <= 0) return;
  // Measured on the copy, not on text, since the copy may have been cut or have lost a lone lead
  // byte.
  const int k = static_cast<int>(std::strlen(*cursor));
  *cursor += k;
  *remaining -= k;
}

// Works like AppendStringBounded, with remaining counted in UTF-16 units.
void AppendWStringBounded(wchar_t** cursor, int* remaining, const wchar_t* text) {
  if (cursor == nullptr || *cursor == nullptr || remaining == nullptr) return;
  WStrCopyBounded(*cursor, *remaining, text);
  if (*remaining <= 0) return;
  const int k = static_cast<int>(std::wcslen(*cursor));
  *cursor += k;
  *remaining -= k;
}

void CopyShortText(char* dest, int n, const unsigned char* short_text) {
  // An 8-bit length is at most 255, so 256 bytes hold any short text and its terminator.
  char temp[256];
  temp[0] = 0;
  if (short_text != nullptr) {
    std::memcpy(temp, short_text + 1, short_text[0]);
    temp[short_text[0]] = 0;
  }
  StrCopyBounded(dest, n, temp);
}

void AnsiToWide(wchar_t* dest, int n, const char* src, UINT code_page) {
  if (n <= 0 || dest == nullptr) return;
  dest[0] = 0;
  if (src == nullptr) return;
  // A source length of -1 includes the terminator in the conversion and in need.
  const int need = MultiByteToWideChar(code_page, 0, src, -1, nullptr, 0);
  if (need <= 0) return;
  if (need <= n) {
    if (MultiByteToWideChar(code_page, 0, src, -1, dest, n) <= 0) dest[0] = 0;
    return;
  }
  // MultiByteToWideChar fails on a short buffer instead of cutting, so the whole text is converted
  // aside and then cut. If memory runs out, dest stays empty.
  wchar_t* temp = new (std::nothrow) wchar_t[static_cast<std::size_t>(need)];
  if (temp == nullptr) return;
  if (MultiByteToWideChar(code_page, 0, src, -1, temp, need) > 0) WStrCopyBounded(dest, n, temp);
  delete[] temp;
}

void ShortTextToWide(wchar_t* dest, int n, const unsigned char* short_text, UINT code_page) {
  char temp[256];
  temp[0] = 0;
  if (short_text != nullptr) {
    std::memcpy(temp, short_text + 1, short_text[0]);
    temp[short_text[0]] = 0;
  }
  AnsiToWide(dest, n, temp, code_page);
}

std::string WideToAnsiString(const std::wstring& wide, UINT code_page) {
  std::string ansi;
  if (wide.empty()) return ansi;
  // The explicit length carries inner NULs across and keeps a terminator out of the result.
  const int size = static_cast<int>(wide.size());
  const int n = WideCharToMultiByte(code_page, 0, wide.data(), size, nullptr, 0, nullptr, nullptr);
  if (n <= 0) return ansi;
  ansi.resize(n);
  if (WideCharToMultiByte(code_page, 0, wide.data(), size, &ansi[0], n, nullptr, nullptr) <= 0) ansi.clear();
  return ansi;
}

std::wstring AnsiToWideString(const char* text, int length, UINT code_page) {
  std::wstring wide;
  // Refusing negative lengths also keeps -1 from reaching the API, where it would mean a
  // NUL-terminated text.
  if (!text || length <= 0) return wide;
  const int n = MultiByteToWideChar(code_page, 0, text, length, nullptr, 0);
  if (n <= 0) return wide;
  wide.resize(n);
  if (MultiByteToWideChar(code_page, 0, text, length, &wide[0], n) <= 0) wide.clear();
  return wide;
}

void WideToAnsi(char* dest, int n, const wchar_t* src, UINT code_page, int* used_default) {
  if (n <= 0 || dest == nullptr) return;
  dest[0] = 0;
  // Stays 0 unless the text fits and the conversion reports a default character; the cutting path
  // below does not ask.
  if (used_default) *used_default = 0;
  if (src == nullptr) return;
  const int need = WideCharToMultiByte(code_page, 0, src, -1, nullptr, 0, nullptr, nullptr);
  if (need <= 0) return;
  if (need <= n) {
    BOOL used = FALSE;
    // UTF-7 and UTF-8 refuse the used-default question.
    const bool ask = code_page != CP_UTF8 && code_page != CP_UTF7;
    if (WideCharToMultiByte(code_page, 0, src, -1, dest, n, nullptr, ask ? &used : nullptr) <= 0) {
      dest[0] = 0;
      return;
    }
    if (used_default) *used_default = used ? 1 : 0;
    return;
  }
  char* temp = new (std::nothrow) char[static_cast<std::size_t>(need)];
  if (temp == nullptr) return;
  // The cut is left to StrCopyBounded so that a split double-byte character is dropped whole.
  if (WideCharToMultiByte(code_page, 0, src, -1, temp, need, nullptr, nullptr) > 0) StrCopyBounded(dest, n, temp);
  delete[] temp;
}

int FindByte(const void* buffer, int count, unsigned char value) {
  const unsigned char* p = static_cast<const unsigned char*>(buffer);
  for (int i = 0; i < count; ++i)
    if (p[i] == value) return i;
  return -1;
}

int FindWord(const std::uint16_t* array, int count, std::uint16_t value) {
  for (int i = 0; i < count; ++i)
    if (array[i] == value) return i;
  return -1;
}

// Compares addresses, not what they point to.
int FindPointer(const void* const* array, int count, const void* value) {
  for (int i = 0; i < count; ++i)
    if (array[i] == value) return i;
  return -1;
}

int FindIntPair(const IntPair* array, int count, std::int32_t first, std::int32_t second) {
  for (int i = 0; i < count; ++i)
    if (array[i].first == first && array[i].second == second) return i;
  return -1;
}

// The list ends with a null pointer instead of having a count; the comparison is case-sensitive.
int FindStringInList(const char* const* list, const char* text) {
  if (list == nullptr || text == nullptr) return -1;
  for (int i = 0; list[i] != nullptr; ++i)
    if (std::strcmp(list[i], text) == 0) return i;
  return -1;
}

#ifndef UNICODE

namespace {

// Substring search that counts a match only where it starts on a character boundary.
bool ContainsDbcs(const char* text, const char* part) {
  const std::size_t m = std::strlen(part);
  for (const char* p = text; *p;) {
    if (std::strncmp(p, part, m) == 0) return true;
    // Testing p[1] keeps a lone lead byte at the end from carrying p past the terminator.
    p += (IsDbcsLead(static_cast<unsigned char>(*p)) && p[1]) ? 2 : 1;
  }
  // Reached with an empty part only when text is empty as well; an empty part is found in any
  // text.
  return m == 0;
}

// The copy comes from malloc, and the caller frees it.
char* LowerCopy(const char* s) {
  const std::size_t len = std::strlen(s);
  char* copy = static_cast<char*>(std::malloc(len + 1));
  if (copy == nullptr) return nullptr;
  std::memcpy(copy, s, len + 1);
  CharLowerA(copy);
  return copy;
}

}  // namespace

// Counts the closing NUL: entries "ab" and "c" give 3 + 2 + 1 = 6, an empty list 1, null 0. An
// empty entry cannot be stored, as its NUL reads as the end of the list.
int MszSize(const char* list) {
  if (list == nullptr) return 0;
  const char* p = list;
  while (*p) p += std::strlen(p) + 1;
  return static_cast<int>(p - list) + 1;
}

// Matches whole entries, unlike MszFind, which looks for text inside them.
int MszContains(const char* list, const char* text, int exact) {
  if (list == nullptr || text == nullptr) return 0;
  for (const char* p = list; *p; p += std::strlen(p) + 1)
    if ((exact ? std::strcmp(p, text) : lstrcmpiA(p, text)) == 0) return 1;
  return 0;
}

int MszFind(const char* list, const char* text, int exact) {
  if (list == nullptr || text == nullptr) return 0;
  if (exact) {
    for (const char* p = list; *p; p += std::strlen(p) + 1)
      if (ContainsDbcs(p, text)) return 1;
    return 0;
  }
  // Ignoring case works by lowering both sides; the searched text is lowered once for all entries.
  // If memory runs out, the answer is 0.
  char* lower_text = LowerCopy(text);
  if (lower_text == nullptr) return 0;
  int found = 0;
  for (const char* p = list; *p && !found; p += std::strlen(p) + 1) {
    char* lower_entry = LowerCopy(p);
    if (lower_entry == nullptr) break;
    found = ContainsDbcs(lower_entry, lower_text) ? 1 : 0;
    std::free(lower_entry);
  }
  std::free(lower_text);
  return found;
}

void MszRemoveDuplicates(char* list, int exact) {
  if (list == nullptr) return;
  char* p = list;
  while (*p) {
    const std::size_t len = std::strlen(p) + 1;
    char* rest = p + len;
    // Only the entries after p are checked, so the last of several equal ones survives: b, a, B, c
    // without regard to case becomes a, B, c.
    if (MszContains(rest, p, exact)) {
      // Closes the gap with the tail and its final NUL. The next entry now starts at p, so p must
      // not advance; the ranges overlap, hence memmove.
      std::memmove(p, rest, static_cast<std::size_t>(MszSize(rest)));
    } else {
      p = rest;
    }
  }
}

void MszSort(char* list) {
  if (list == nullptr) return;
  std::vector<char*> copies;
  bool ok = true;
  try {
    for (const char* p = list; *p; p += std::strlen(p) + 1) {
      char* copy = static_cast<char*>(std::malloc(std::strlen(p) + 1));
      if (copy == nullptr) {
        ok = false;
        break;
      }
      std::strcpy(copy, p);
      copies.push_back(copy);
    }
  } catch (const std::bad_alloc&) {
    ok = false;
  }
  // The list is rewritten only when every entry was copied; otherwise it keeps its old order. The
  // same entries return, so they fill exactly the old space.
  if (ok) {
    // A stable sort keeps entries that differ only in case in their former order.
    std::stable_sort(copies.begin(), copies.end(), [](const char* a, const char* b) { return lstrcmpiA(a, b) < 0; });
    char* out = list;
    for (const char* c : copies) {
      const std::size_t len = std::strlen(c) + 1;
      std::memcpy(out, c, len);
      out += len;
    }
    *out = 0;
  }
  for (char* c : copies) std::free(c);
}

char* MszFromArray(const CStringArray& array, int* size) {
  if (size) *size = 0;
  // Starts at 1 for the closing NUL; "one" and "two" make 1 + 4 + 4 = 9.
  std::size_t total = 1;
  for (int i = 0; i < array.GetSize(); ++i) total += static_cast<std::size_t>(array[i].GetLength()) + 1;
  char* list = static_cast<char*>(std::malloc(total));
  if (list == nullptr) {
    ReportInternalError("MszFromArray could not allocate a buffer");
    return nullptr;
  }
  char* p = list;
  for (int i = 0; i < array.GetSize(); ++i) {
    const std::size_t len = static_cast<std::size_t>(array[i].GetLength()) + 1;
    std::memcpy(p, array[i].c_str(), len);
    p += len;
  }
  *p = 0;
  if (size) *size = static_cast<int>(total);
  return list;
}

// Pairs with the malloc in MszFromArray, so callers need not know the allocator.
void MszFree(char* list) { std::free(list); }

void ArrayFromMsz(const char* list, CStringArray& array) {
  // Emptied before the null test, so a null list gives an empty array rather than the old
  // contents.
  array.RemoveAll();
  if (list == nullptr) return;
  for (const char* p = list; *p; p += std::strlen(p) + 1) array.Add(p);
}

#endif  // UNICODE
