// The record writer: everything the driver records is appended through here to the open job file
// of a device state, framed as job-file records (a short head below 254 bytes of body, a long one
// otherwise, long bodies deflated as they are written when the settings ask for it, their two
// lengths patched in afterwards). Every function returns 1 or 0; every failure sets the device
// state's failed flag, after which nothing more is written for the document.
#pragma once

#include "driver/qfpdev.h"

int WriteJobData(QfPdev* pdev, const void* bytes, DWORD n);
int WriteJobU8(QfPdev* pdev, BYTE value);
int WriteJobU16(QfPdev* pdev, WORD value);
int WriteJobU32(QfPdev* pdev, DWORD value);
// The low 16 bits of x and y.
int WriteJobPoint(QfPdev* pdev, POINTL point);
int WriteThroughStaging(QfPdev* pdev, const void* bytes, DWORD n);

int BeginRecord(QfPdev* pdev, BYTE type, DWORD length, int suppress_compression);
int BeginCompressedRecord(QfPdev* pdev, BYTE type, BYTE codec, DWORD* placeholder);
int EndRecord(QfPdev* pdev);
int WriteRecord(QfPdev* pdev, BYTE type, DWORD length, const void* body);
int WriteRecordStringW(QfPdev* pdev, BYTE type, const WCHAR* text);
int WriteRecordStringA(QfPdev* pdev, BYTE type, const char* text);
int PatchJobU32(QfPdev* pdev, DWORD offset, DWORD value);

// Drops an open compressed body without writing its end (a document that is thrown away).
void DiscardCompressedBody(QfPdev* pdev);
// Frees the finished compressed body kept for the next compressed record.
void FreeSpareCompressedBody(QfPdev* pdev);
