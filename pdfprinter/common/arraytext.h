// Searches, removals, sorts and text conversions over the class library's arrays, recipient lists
// with the regional list separator, lines of a text, file lists on the clipboard, and the
// length-prefixed short texts of archives. 8-bit build only. A count below 0 means the whole array.
#pragma once

#ifndef UNICODE

#include "classlib/classlib.h"
#include "classlib/collections.h"

int PtrArrayFind(const CPtrArray& array, const void* p, int count);
int PtrArrayIndexOf(const CPtrArray& array, const void* p);
int PtrArrayRemove(CPtrArray& array, const void* p);
int WordArrayFind(const CWordArray& array, unsigned short value, int count);
int StringArrayFind(const CStringArray& array, const char* text, int exact);
int StringArrayRemove(CStringArray& array, const char* text);
CString StringArrayGetAt(const CStringArray& array, int index);

void SortPtrArray(CPtrArray& array, int count);
void SortStringArray(CStringArray& array, int count, int case_sensitive);
void SortWordArray(CWordArray& array, int count);

// The separator is the given one when not empty, else the regional list separator.
CString JoinStringList(const CStringArray& array, const char* separator = nullptr);
int SplitStringList(const char* text, CStringArray& array, const char* separator = nullptr);
int SplitToStringArray(const char* text, int dbcs, CStringArray& array);
int DiffStringArrays(const CStringArray& first, const CStringArray& second,
                     CStringArray& only_in_second, CStringArray& only_in_first);
CString CStringFromChars(const char* text, int size);
int CopyListToClipboard(const CStringArray& paths);
int CopyFileToClipboard(const char* path);

void ArchiveWriteShortString(CArchive& archive, const char* text);
CString ArchiveReadShortString(CArchive& archive);
CString ArchiveReadOldShortString(CArchive& archive);

#endif
