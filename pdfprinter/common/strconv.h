// Bounded copies and code-page conversions over caller-owned buffers, searches over plain arrays,
// and double-NUL-terminated lists of texts (multi-strings).
//
// A capacity counts bytes for 8-bit texts and UTF-16 units for wide texts; a capacity of 0 or less
// leaves the destination untouched, and every text written is terminated. On double-byte systems
// (CommonGlobals.DbcsEnabled) a cut never keeps the lead byte of a character without its trail byte.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

class CStringArray;

void StrCopyBounded(char* dest, int n, const char* src);
void WStrCopyBounded(wchar_t* dest, int n, const wchar_t* src);
void AppendStringBounded(char** cursor, int* remaining, const char* text);
void AppendWStringBounded(wchar_t** cursor, int* remaining, const wchar_t* text);
// A short text is an 8-bit length followed by that many bytes.
void CopyShortText(char* dest, int n, const unsigned char* short_text);
void AnsiToWide(wchar_t* dest, int n, const char* src, UINT code_page);
void ShortTextToWide(wchar_t* dest, int n, const unsigned char* short_text, UINT code_page);
void WideToAnsi(char* dest, int n, const wchar_t* src, UINT code_page, int* used_default = nullptr);
// The whole UTF-16 text, NULs inside it included, in the code page; empty when it cannot be converted.
std::string WideToAnsiString(const std::wstring& wide, UINT code_page);
// The reverse: `length` bytes of 8-bit text in the code page, widened (empty when it cannot be).
std::wstring AnsiToWideString(const char* text, int length, UINT code_page);

// TCHAR forms for code built both ways.
#ifdef UNICODE
#define TStrCopyBounded WStrCopyBounded
#define TAppendStringBounded AppendWStringBounded
#else
#define TStrCopyBounded StrCopyBounded
#define TAppendStringBounded AppendStringBounded
#endif

// True when the byte is a lead byte of the system's double-byte code page and double-byte
// handling is on. Tests may name the code page the lead-byte test uses (0 = the ANSI code page).
bool IsDbcsLead(unsigned char byte);
void SetDbcsCodePageForTests(UINT code_page);

// Searches: 0-based index of the first match, -1 when absent or when count is 0 or less.
struct IntPair {
  std::int32_t first;
  std::int32_t second;
};
int FindByte(const void* buffer, int count, unsigned char value);
int FindWord(const std::uint16_t* array, int count, std::uint16_t value);
int FindPointer(const void* const* array, int count, const void* value);
int FindIntPair(const IntPair* array, int count, std::int32_t first, std::int32_t second);
int FindStringInList(const char* const* list, const char* text);

#ifndef UNICODE
// Multi-strings (8-bit build only): NUL-terminated entries followed by one more NUL.
int MszSize(const char* list);
int MszContains(const char* list, const char* text, int exact);
int MszFind(const char* list, const char* text, int exact);
void MszRemoveDuplicates(char* list, int exact);
void MszSort(char* list);
// A new list (free it with MszFree) of the array's texts in order; null when memory runs out.
char* MszFromArray(const CStringArray& array, int* size = nullptr);
void MszFree(char* list);
void ArrayFromMsz(const char* list, CStringArray& array);
#endif
