// TrueType collections at the level of their header and their members' names: what the font
// classes and the graphics driver (a wide module without the font classes) share.
#pragma once

#include <windows.h>

// 1 when the data begins with a collection's tag "ttcf".
int IsTtcFile(const BYTE* data, DWORD length);
// numFonts of a collection header that fits the data, or -1.
long TtcMemberCount(const BYTE* data, DWORD length);
// The offset of member i's offset table (the header has been checked).
DWORD TtcMemberOffset(const BYTE* data, DWORD length, long i);
// Index of the first member whose family name (name id 1) equals the face name exactly, or -1
// (also for data that is not a collection). A leading "@" (vertical form) is skipped.
int FindTtcFaceIndex(const BYTE* data, DWORD length, const char* face);
// The same for a face name in UTF-16 (compared with the Macintosh names in the system's code page).
int FindTtcFaceIndexW(const BYTE* data, DWORD length, const WCHAR* face);
// 1 when the member whose offset table lies at member_offset has that family name.
int TtcFaceHasName(const BYTE* data, DWORD length, DWORD member_offset, const char* name, const WCHAR* wide_name);
