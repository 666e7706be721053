// Document titles turned into job and file names, remote names in backslash and comma form,
// number formatting and parsing, and small scanners. No function here reports a failure.
// 8-bit texts keep double-byte characters whole where the system has double-byte support.
#pragma once

#include <windows.h>

#include <cstdint>

#include "common/globals.h"

// Remote names: \\server\share\rest and its registry-key form ,,server,share,rest.
int IsUncName(const TCHAR* name);
int IsCommaUncName(const TCHAR* name);
// size < 0: unlimited. 0 (and an empty buffer) without a separator after the server or no room.
int GetUncServer(const TCHAR* name, TCHAR* server, int size, int with_backslashes);
int GetCommaUncServer(const TCHAR* name, TCHAR* server, int size);
const TCHAR* GetUncRest(const TCHAR* name);
const TCHAR* GetCommaUncRest(const TCHAR* name);
int SplitUncName(const TCHAR* name, TCHAR* server, int size, const TCHAR** rest);
int SplitCommaUncName(const TCHAR* name, TCHAR* server, int size, const TCHAR** rest);
void BackslashesToCommas(TCHAR* text);
int BackslashesToCommasCopy(const TCHAR* source, TCHAR* dest);
int BackslashesToCommasN(TCHAR* dest, int size, const TCHAR* source);
void CommasToBackslashes(TCHAR* text);
int CommasToBackslashesCopy(const TCHAR* source, TCHAR* dest);
int CommasToBackslashesN(TCHAR* dest, int size, const TCHAR* source);

// Names that Windows opens as devices whatever folder or extension they carry (the name without
// its extension).
bool IsDeviceName(const TCHAR* name);
// Shortens the titles some programs give their documents; `exact_case` matches the programs' patterns
// with their case, as the kernel-mode driver does.
void CleanupJobName(TCHAR* title, bool exact_case = false);
// out holds MAX_PATH characters; 0 with the default name when the title gives no usable name.
int MakeFileNameFromTitle(const TCHAR* title, TCHAR* out);
void CopyWithEllipsis(TCHAR* dest, const TCHAR* source, int size);

TCHAR* FormatDoublePrec(double value, int precision, TCHAR* buffer);
TCHAR* FormatDouble(double value, TCHAR* buffer);
TCHAR* FormatByteSize(DWORD bytes, TCHAR* buffer /* 80 */);
void FormatByteSizeString(tstring& text, DWORD bytes);
int ParseDouble(const TCHAR* text, double* value, int allow_trailing);
int ParseDecimal(const TCHAR* text, long* value, int allow_trailing);
int ParseHex(const TCHAR* text, unsigned long* value, int allow_trailing);
int ParseOctal(const TCHAR* text, long* value, int allow_trailing);
// A new array (free()) of the comma-separated integers and their number.
int ParseIntList(const TCHAR* text, int** values, int* count);

int StartsWith(const TCHAR* prefix, const TCHAR* text, int case_sensitive);
int FindStringNoCase(const TCHAR* const* list, const TCHAR* text);
int FindShort(const std::int16_t* values, int count, std::int16_t value);
int CountCharA(const char* text, int length, char ch, int dbcs);
int CountCharW(const wchar_t* text, int count, wchar_t code);
int GetLastCharEx(const char* text, int length, int dbcs, int* position);
int GetLastCharW(const wchar_t* text, int count, int* position);
int HasDbcsChars(const char* text);
int IsBlankChar(int ch);
int IsBlankCharW(wchar_t ch);
int IsHexDigit(int ch);
const TCHAR* SkipWhitespace(const TCHAR* text);
const TCHAR* SkipToWhitespace(const TCHAR* text);
const TCHAR* FindClosingBracket(const TCHAR* text);
int GetAscii85Length(const void* data, int length, int line_length, int stop_early);

int WideCharToCode(wchar_t code, UINT code_page);
void WideToAnsiInPlace(wchar_t* text, UINT code_page);
int WideToLatin1(const wchar_t* text, char* out);
