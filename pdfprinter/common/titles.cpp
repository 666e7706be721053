/*
 * Turns document titles into job and file names, converts remote names between backslash and comma
 * form, and formats, parses and scans short texts. A title meant for a file name is first
 * shortened by the job-name rules, then loses forbidden characters, a registered extension and
 * surplus underscores. The remote-name functions are thin wrappers that pass their separator to
 * shared helpers. Many loops step with CharLen so that a trail byte isn't taken for a separator.
 * Results go into the caller's buffers, except for the integer list, which is a new array that the
 * caller frees.
 */
#include "common/titles.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <tchar.h>

#include "base/handle.h"
#include "common/msgbox.h"
#include "common/strconv.h"
#include "common/strings.h"
#include "qfx_ids.h"

namespace {


// Works in place and keeps the length. Stepping by whole characters leaves a trail byte equal to
// `from` alone; a null text is ignored.
void ReplaceSingle(TCHAR* text, TCHAR from, TCHAR to) {
  for (TCHAR* p = text; p && *p; p += CharLen(p)) {
    if (*p == from && CharLen(p) == 1) *p = to;
  }
}

// The server part of a remote name whose separator is sep.
int GetServer(const TCHAR* name, TCHAR sep, TCHAR* server, int size, int with_prefix) {
  // The buffer is emptied first, so each failure below leaves an empty text. With size 0 it isn't
  // touched.
  if (server && size != 0) server[0] = 0;
  if (!name || _tcslen(name) < 2) return 0;
  const TCHAR* end = nullptr;
  // The search starts behind the two prefix characters, which would otherwise match as separators
  // themselves.
  for (const TCHAR* p = name + 2; *p; p += CharLen(p)) {
    if (*p == sep) {
      end = p;
      break;
    }
  }
  if (!end) return 0;
  const TCHAR* start = with_prefix ? name : name + 2;
  const int len = static_cast<int>(end - start);
  // The terminator needs a place too: "srv" takes a size of 4. A negative size switches the check
  // off.
  if (size >= 0 && len + 1 > size) return 0;
  // Without a buffer the result still tells whether a server part exists and would fit.
  if (server) {
    std::memcpy(server, start, static_cast<std::size_t>(len) * sizeof(TCHAR));
    server[len] = 0;
  }
  return 1;
}

// The result points into `name` and lives as long as it does. Without a separator it points at the
// terminator, so it is null just for a null name.
const TCHAR* GetRest(const TCHAR* name, TCHAR sep) {
  if (!name) return nullptr;
  if (_tcslen(name) < 2) return name + _tcslen(name);
  for (const TCHAR* p = name + 2; *p; p += CharLen(p)) {
    if (*p == sep) return p + 1;
  }
  return name + _tcslen(name);
}

// Succeeds when both parts are non-empty: "\\srv\" fills in the server but gives 0. The rest is
// stored even on failure, and a null server buffer always gives 0.
int Split(const TCHAR* name, TCHAR sep, TCHAR* server, int size, const TCHAR** rest) {
  const int ok = GetServer(name, sep, server, size, 0);
  const TCHAR* r = GetRest(name, sep);
  if (rest) *rest = r;
  return ok && server && *server && r && *r ? 1 : 0;
}

int CopyAndReplace(const TCHAR* source, TCHAR* dest, TCHAR from, TCHAR to) {
  // Source and destination may be the same buffer, which is then changed in place. Otherwise the
  // destination must have room for the whole text, as no size is checked.
  if (dest != source) _tcscpy(dest, source);
  ReplaceSingle(dest, from, to);
  return static_cast<int>(_tcslen(dest));
}

int CopyAndReplaceN(TCHAR* dest, int size, const TCHAR* source, TCHAR from, TCHAR to) {
  if (size <= 0) return 0;
  TStrCopyBounded(dest, size, source);
  ReplaceSingle(dest, from, to);
  // This is the length after any cut to `size`, not the source's length.
  return static_cast<int>(_tcslen(dest));
}

}  // namespace

int IsUncName(const TCHAR* name) { return name && name[0] == '\\' && name[1] == '\\'; }
int IsCommaUncName(const TCHAR* name) { return name && name[0] == ',' && name[1] == ','; }
int GetUncServer(const TCHAR* name, TCHAR* server, int size, int with_backslashes) {
  return GetServer(name, '\\', server, size, with_backslashes);
}
int GetCommaUncServer(const TCHAR* name, TCHAR* server, int size) {
  return GetServer(name, ',', server, size, 0);
}
const TCHAR* GetUncRest(const TCHAR* name) { return GetRest(name, '\\'); }
const TCHAR* GetCommaUncRest(const TCHAR* name) { return GetRest(name, ','); }
int SplitUncName(const TCHAR* name, TCHAR* server, int size, const TCHAR** rest) {
  return Split(name, '\\', server, size, rest);
}
int SplitCommaUncName(const TCHAR* name, TCHAR* server, int size, const TCHAR** rest) {
  return Split(name, ',', server, size, rest);
}
void BackslashesToCommas(TCHAR* text) { ReplaceSingle(text, '\\', ','); }
int BackslashesToCommasCopy(const TCHAR* source, TCHAR* dest) { return CopyAndReplace(source, dest, '\\', ','); }
int BackslashesToCommasN(TCHAR* dest, int size, const TCHAR* source) {
  return CopyAndReplaceN(dest, size, source, '\\', ',');
}
void CommasToBackslashes(TCHAR* text) { ReplaceSingle(text, ',', '\\'); }
int CommasToBackslashesCopy(const TCHAR* source, TCHAR* dest) { return CopyAndReplace(source, dest, ',', '\\'); }
int CommasToBackslashesN(TCHAR* dest, int size, const TCHAR* source) {
  return CopyAndReplaceN(dest, size, source, ',', '\\');
}

// ---- titles ----

namespace {

int LastChar(const TCHAR* text, int* position) {
#ifdef UNICODE
  return GetLastCharW(text, -1, position);
#else
  // The first -1 measures the text up to its terminator, the second follows the system's
  // double-byte setting.
  return GetLastCharEx(text, -1, -1, position);
#endif
}

}  // namespace

bool IsDeviceName(const TCHAR* name) {
  static const TCHAR* const kDevices[] = {TEXT("CON"), TEXT("PRN"), TEXT("AUX"), TEXT("NUL"),
                                          TEXT("CLOCK$"), TEXT("CONIN$"), TEXT("CONOUT$")};
  for (const TCHAR* d : kDevices) {
    if (lstrcmpi(name, d) == 0) return true;
  }
  // The length must be exactly four, so COM1 is a device name here while COM10 is not.
  if (_tcslen(name) == 4 && (_tcsnicmp(name, TEXT("COM"), 3) == 0 || _tcsnicmp(name, TEXT("LPT"), 3) == 0))
    return name[3] >= '1' && name[3] <= '9';
  return false;
}

// Edits the title in place. The rules form one else-if chain, so a title loses the mark of the
// first rule that fits and later rules aren't tried on the result.
void CleanupJobName(TCHAR* title, bool exact_case) {
  if (!title) return;
  const int len = static_cast<int>(_tcslen(title));
  // This prefix is matched without regard to case even when exact_case is set.
  if (_tcsnicmp(title, TEXT("http://"), 7) == 0) {
    std::memmove(title, title + 7, (len - 7 + 1) * sizeof(TCHAR));
    int position = 0;
    // LastChar gives 0 for an empty text, and a trail byte that looks like a slash comes back as
    // part of its double-byte code, so neither is cut.
    if (LastChar(title, &position) == '/') title[position] = 0;
  } else if (MatchWildcard(TEXT("Microsoft * - *"), title, exact_case)) {
    // The pattern just matched contains " - ", so the search finds one. It takes the first, so
    // "Microsoft Excel - a - b" becomes "a - b".
    const TCHAR* dash = _tcsstr(title, TEXT(" - "));
    std::memmove(title, dash + 3, (_tcslen(dash + 3) + 1) * sizeof(TCHAR));
  } else if (MatchWildcard(TEXT("Visio-*"), title, exact_case)) {
    std::memmove(title, title + 6, (len - 6 + 1) * sizeof(TCHAR));
  } else if (MatchWildcard(TEXT("* - Notepad"), title, exact_case)) {
    // Ten is the length of " - Notepad".
    title[len - 10] = 0;
  }
}

int MakeFileNameFromTitle(const TCHAR* title, TCHAR* out) {
  // The default name goes in first, so the early returns below can leave `out` as it is.
  LoadStringArgs(out, MAX_PATH, IDS_DEFAULT_FILE_NAME);
  if (!title || !*title) return 0;
  TCHAR name[MAX_PATH];
  TStrCopyBounded(name, MAX_PATH, title);
  CleanupJobName(name);
  if (!*name) return 0;
  for (TCHAR* p = name; *p; p += CharLen(p)) {
    // Dots are spared here because the extension is still to be found.
    if (CharLen(p) == 1 && _tcschr(TEXT("\\/:*?<>|\"\r\n"), *p)) *p = '_';
  }
  TCHAR* dot = nullptr;
  for (TCHAR* p = name; *p; p += CharLen(p)) {
    if (*p == '.') dot = p;
    if (*p == '\\') dot = nullptr;
  }
  if (dot) {
    HKEY key;
    // `dot` includes the point, which is how extensions are named under HKEY_CLASSES_ROOT. An
    // unregistered ending is taken as part of the title: "a.b.qfdoc" loses a registered .qfdoc,
    // while an unknown one stays and its dot becomes an underscore.
    if (RegOpenKeyEx(HKEY_CLASSES_ROOT, dot, 0, KEY_READ, &key) == ERROR_SUCCESS) {
      // The key was opened just to see that it exists, so it is released at once.
      base::Key(key).reset();
      *dot = 0;
    }
  }
  // This must follow the extension step, which needs the dots.
  ReplaceSingle(name, '.', '_');
  // Leading underscores are skipped by moving `start`, not the text. A title such as "..." has
  // become "___" by now and ends here with the default name.
  TCHAR* start = name;
  while (*start == '_') ++start;
  if (!*start) return 0;
  int len = static_cast<int>(_tcslen(start));
  while (len > 0 && start[len - 1] == '_') start[--len] = 0;
  if (!*start) return 0;
  // The pass repeats until it replaces nothing, so a longer run such as "___" also ends as a
  // single underscore.
  while (ReplaceAll(start, TEXT("__"), TEXT("_")) > 0) {
  }
  // A device name would open the device instead of a file.
  if (IsDeviceName(start)) _tcscat(start, TEXT("_"));
  TStrCopyBounded(out, MAX_PATH, start);
  return 1;
}

void CopyWithEllipsis(TCHAR* dest, const TCHAR* source, int size) {
  if (!dest || size <= 0) return;
  // A text needs one place more than its length and terminator to stay whole: with size 8, six
  // characters stay and seven are shortened. Below size 5 the text is cut without dots.
  if (static_cast<int>(_tcslen(source)) + 1 < size || size < 5) {
    TStrCopyBounded(dest, size, source);
    return;
  }
  // The bound counts a terminator, so size 8 copies up to three characters and "abcdefgh" becomes
  // "abc...".
  TStrCopyBounded(dest, size - 4, source);
  _tcscat(dest, TEXT("..."));
}

// ---- numbers ----

TCHAR* FormatDoublePrec(double value, int precision, TCHAR* buffer) {
  _stprintf(buffer, TEXT("%.*f"), precision, value);
  // Trailing zeros go first, then a point left at the end: "2.500000" gives "2.5" and "3.000000"
  // gives "3".
  for (int i = static_cast<int>(_tcslen(buffer)) - 1; i >= 0; --i) {
    if (buffer[i] == '0') {
      buffer[i] = 0;
    } else {
      // Stopping at the point protects the zeros before it, so "100.000" ends as "100".
      if (buffer[i] == '.') buffer[i] = 0;
      break;
    }
  }
  return buffer;
}

TCHAR* FormatDouble(double value, TCHAR* buffer) { return FormatDoublePrec(value, 6, buffer); }

TCHAR* FormatByteSize(DWORD bytes, TCHAR* buffer) {
  TCHAR number[40];
  if (bytes == 0) {
    _tcscpy(number, TEXT("0"));
    LoadStringArgs(buffer, 80, IDS_SIZE_KB, number);
    return buffer;
  }
  // Rounds to the nearest thousand bytes. The sum is made in 64 bits because adding 500 to a DWORD
  // near its maximum would wrap.
  DWORD kb = static_cast<DWORD>((static_cast<unsigned long long>(bytes) + 500) / 1000);
  // Sizes from 1 to 499 bytes round to 0 but are shown as 1, which keeps 0 for empty data.
  if (kb == 0) kb = 1;
  if (kb < 1000) {
    _stprintf(number, TEXT("%d"), static_cast<int>(kb));
    LoadStringArgs(buffer, 80, IDS_SIZE_KB, number);
  } else {
    // The tenths are cut, not rounded: 1950000 bytes are 1950 thousands and give "1.9".
    _stprintf(number, TEXT("%d.%d"), static_cast<int>(kb / 1000), static_cast<int>((kb % 1000) / 100));
    LoadStringArgs(buffer, 80, IDS_SIZE_MB, number);
  }
  return buffer;
}

void FormatByteSizeString(tstring& text, DWORD bytes) {
  TCHAR buffer[80];
  text = FormatByteSize(bytes, buffer);
}

namespace {

// Shared frame of the number parsers: `convert` is the library call, and T follows from the type
// of `value`. The value is set to 0 before anything can fail, and a null `value` just tests the
// text.
template <class T, class F>
int ParseWith(const TCHAR* text, T* value, int allow_trailing, F convert) {
  if (value) *value = 0;
  if (!text || !*text) return 0;
  TCHAR* end = nullptr;
  // The library sets errno on a range error but doesn't clear it on success, so an old ERANGE
  // would reject a good number.
  errno = 0;
  const T v = convert(text, &end);
  // An end that hasn't moved means no digits were found, which fails even when trailing text is
  // allowed.
  if (end == text || errno == ERANGE) return 0;
  if (*end && !allow_trailing) return 0;
  if (value) *value = v;
  return 1;
}

}  // namespace

int ParseDouble(const TCHAR* text, double* value, int allow_trailing) {
  return ParseWith(text, value, allow_trailing, [](const TCHAR* t, TCHAR** e) { return _tcstod(t, e); });
}
int ParseDecimal(const TCHAR* text, long* value, int allow_trailing) {
  return ParseWith(text, value, allow_trailing, [](const TCHAR* t, TCHAR** e) { return _tcstol(t, e, 10); });
}
int ParseHex(const TCHAR* text, unsigned long* value, int allow_trailing) {
  return ParseWith(text, value, allow_trailing, [](const TCHAR* t, TCHAR** e) { return _tcstoul(t, e, 16); });
}
int ParseOctal(const TCHAR* text, long* value, int allow_trailing) {
  return ParseWith(text, value, allow_trailing, [](const TCHAR* t, TCHAR** e) { return _tcstol(t, e, 8); });
}

int ParseIntList(const TCHAR* text, int** values, int* count) {
  *values = nullptr;
  *count = 0;
  if (!text) return 0;
  int n = 0;
  // Each comma adds an item, so n commas give n + 1 values and an empty text gives a single 0.
  for (const TCHAR* p = text; *p; ++p) n += *p == ',';
  int* array = static_cast<int*>(std::malloc(sizeof(int) * static_cast<std::size_t>(n + 1)));
  if (!array) return 0;
  const TCHAR* p = text;
  for (int i = 0; i <= n; ++i) {
    // Conversion stops at the first character that isn't part of a number, and an empty item
    // counts as 0: "1,,3" gives 1, 0, 3.
    array[i] = _ttoi(p);
    const TCHAR* comma = _tcschr(p, ',');
    // Behind the last item p rests on the terminator.
    p = comma ? comma + 1 : p + _tcslen(p);
  }
  *values = array;
  *count = n + 1;
  return 1;
}

// ---- scanners ----

int StartsWith(const TCHAR* prefix, const TCHAR* text, int case_sensitive) {
  const std::size_t n = _tcslen(prefix);
  // A text shorter than the prefix can't match; an empty prefix matches any text.
  if (_tcslen(text) < n) return 0;
  return (case_sensitive ? _tcsncmp(prefix, text, n) : _tcsnicmp(prefix, text, n)) == 0;
}

// The list ends with a null pointer. Positions count from 1, so that 0 can mean not found.
int FindStringNoCase(const TCHAR* const* list, const TCHAR* text) {
  for (int i = 0; list && list[i]; ++i) {
    if (lstrcmpi(list[i], text) == 0) return i + 1;
  }
  return 0;
}

int FindShort(const std::int16_t* values, int count, std::int16_t value) {
  for (int i = 0; i < count; ++i) {
    if (values[i] == value) return i + 1;
  }
  return 0;
}

int CountCharA(const char* text, int length, char ch, int dbcs) {
  int n = 0;
  for (int i = 0; i < length;) {
    // A lead byte in the last place has no trail byte within `length` and is compared as a single
    // byte.
    if (dbcs && IsDbcsLead(static_cast<unsigned char>(text[i])) && i + 1 < length) {
      i += 2;
      continue;
    }
    n += text[i] == ch;
    ++i;
  }
  return n;
}

int CountCharW(const wchar_t* text, int count, wchar_t code) {
  int n = 0;
  for (int i = 0; i < count; ++i) n += text[i] == code;
  return n;
}

int GetLastCharEx(const char* text, int length, int dbcs, int* position) {
  if (length < 0) length = static_cast<int>(std::strlen(text));
  if (position) *position = 0;
  if (length == 0) return 0;
  const bool on = dbcs < 0 ? CommonGlobals.DbcsEnabled != 0 : dbcs != 0;
  if (!on) {
    if (position) *position = length - 1;
    // The byte is sign-extended here: 0xE9 comes back as -23, while the double-byte path below
    // returns it as 233.
    return static_cast<signed char>(text[length - 1]);
  }
  int last = 0, value = 0;
  // The scan has to start at the front, because a byte seen from the end can't be told apart as a
  // trail byte or a character of its own.
  for (int i = 0; i < length;) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    last = i;
    if (IsDbcsLead(c) && i + 1 < length) {
      value = (c << 8) | static_cast<unsigned char>(text[i + 1]);
      i += 2;
    } else {
      value = c;
      i += 1;
    }
  }
  if (position) *position = last;
  return value;
}

int GetLastCharW(const wchar_t* text, int count, int* position) {
  if (count < 0) count = static_cast<int>(std::wcslen(text));
  if (position) *position = count > 0 ? count - 1 : 0;
  return count > 0 ? text[count - 1] : 0;
}

int HasDbcsChars(const char* text) {
  if (!CommonGlobals.DbcsEnabled) return 0;
  for (const char* p = text; *p; ++p) {
    // Stepping byte by byte is enough, since the first lead byte already ends the search.
    if (IsDbcsLead(static_cast<unsigned char>(*p))) return 1;
  }
  return 0;
}

int IsBlankChar(int ch) { return ch == '\t' || ch == '\n' || ch == '\r' || ch == ' '; }
int IsBlankCharW(wchar_t ch) { return IsBlankChar(ch); }
int IsHexDigit(int ch) {
  return (ch >= '0' && ch <= '9') || (ch >= 'a' && ch <= 'f') || (ch >= 'A' && ch <= 'F');
}

const TCHAR* SkipWhitespace(const TCHAR* text) {
  while (*text && IsBlankChar(*text)) ++text;
  return text;
}

const TCHAR* SkipToWhitespace(const TCHAR* text) {
  while (*text && !IsBlankChar(*text)) ++text;
  return text;
}

const TCHAR* FindClosingBracket(const TCHAR* text) {
  if (!text) return nullptr;
  const TCHAR* open = _tcschr(TEXT("([{"), *text);
  // _tcschr also finds the terminator of the bracket list, so an empty text needs its own check.
  if (!*text || !open) return nullptr;
  const TCHAR opening = *text;
  // The opening bracket's index picks its partner from a list in the same order.
  const TCHAR closing = TEXT(")]}")[open - TEXT("([{")];
  int depth = 0;
  for (const TCHAR* p = text; *p; p += CharLen(p)) {
    // Just the starting kind of bracket is counted, so the "[" in "(a[b)" doesn't disturb the
    // match at offset 4.
    if (*p == opening) ++depth;
    if (*p == closing && --depth == 0) return p;
  }
  return nullptr;
}

int GetAscii85Length(const void* data, int length, int line_length, int stop_early) {
  const unsigned char* bytes = static_cast<const unsigned char*>(data);
  int sum = 0, line = 0;
  for (int i = 0; i < length; i += 4) {
    if (line_length && line >= line_length) {
      // A line break counts as two characters and comes before a group once the line is full, so
      // groups are not split.
      sum += 2;
      line = 0;
    }
    const int k = length - i < 4 ? length - i : 4;
    int add;
    if (k == 4) {
      // Four zero bytes encode as one character, any other full group as five. A last group of k
      // bytes takes k + 1.
      add = (bytes[i] | bytes[i + 1] | bytes[i + 2] | bytes[i + 3]) == 0 ? 1 : 5;
    } else {
      add = k + 1;
    }
    sum += add;
    line += add;
    // Returns as soon as the encoded form is longer than the data, without the 4 added below.
    if (stop_early && sum > length) return sum;
  }
  return sum + 4;
}

// ---- single characters and texts across code pages ----

int WideCharToCode(wchar_t code, UINT code_page) {
  char out[4] = {};
  BOOL used_default = FALSE;
  // For UTF-8 and UTF-7 WideCharToMultiByte fails if it is given a used-default pointer.
  const bool utf = code_page == CP_UTF8 || code_page == CP_UTF7;
  const int n = WideCharToMultiByte(code_page, 0, &code, 1, out, sizeof out, nullptr,
                                    utf ? nullptr : &used_default);
  // A replaced character counts as having no code, and so does one that needs more than two bytes,
  // such as the euro sign in UTF-8.
  if (n <= 0 || n > 2 || used_default) return 0;
  const int value = n == 1 ? static_cast<unsigned char>(out[0])
                           : (static_cast<unsigned char>(out[0]) << 8) | static_cast<unsigned char>(out[1]);
  return value;
}

void WideToAnsiInPlace(wchar_t* text, UINT code_page) {
  if (!text || !*text) return;
  const std::size_t len = std::wcslen(text);
  // The result overwrites its own source, so the conversion must read from a copy.
  wchar_t* copy = static_cast<wchar_t*>(std::malloc((len + 1) * sizeof(wchar_t)));
  if (!copy) {
    *text = 0;
    return;
  }
  std::memcpy(copy, text, (len + 1) * sizeof(wchar_t));
  // The room is that of the wide text with its terminator, which fits up to two bytes per
  // character.
  WideToAnsi(reinterpret_cast<char*>(text), static_cast<int>(len * 2 + 2), copy, code_page);
  std::free(copy);
}

int WideToLatin1(const wchar_t* text, char* out) {
  int i = 0;
  for (; text[i]; ++i) {
    // The first 256 Unicode codes equal Latin-1. On a larger one the bytes written so far stay
    // without a terminator, and the 0 returned is also the result for an empty text.
    if (text[i] >= 256) return 0;
    out[i] = static_cast<char>(text[i]);
  }
  out[i] = 0;
  return i;
}
