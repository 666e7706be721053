// A packed DIB compressed to JPEG straight into a file handle: the job file's bitmaps and the
// writer's re-compressed photos.
#pragma once

#include <windows.h>

// 8-bit pictures (their indexes as grey) and 24-bit pictures at `quality`, written at the handle's
// position; *size receives the bytes written. 0 for any other depth or a library error.
int CompressDibToJpeg(const BITMAPINFOHEADER* header, const BYTE* bits, int quality, HANDLE handle, DWORD* size);
// The same into a writer of bytes (1 when it took them all) instead of a file.
int CompressDibToJpegWriter(const BITMAPINFOHEADER* header, const BYTE* bits, int quality,
                            int (*write)(void* context, const void* bytes, DWORD n), void* context, DWORD* size);

// Decompresses at most `limit` bytes of JPEG data at the handle's position into a packed bottom-up
// DIB (header, a grey table for one component, rows) in a locked global block; null on a library
// error or a picture too large to hold. The block belongs to the caller (FreeJpegDib).
BYTE* DecompressJpegToDib(HANDLE handle, DWORD limit);
void FreeJpegDib(BYTE* dib);
// Reads the JPEG header at the handle's position (which is restored): size, 8 bits for one
// component, 24 for three, 0 otherwise, and when asked an estimate of the quality it was made at
// (75 when its first quantisation table cannot be read). 0 on a library error.
int ReadJpegInfo(HANDLE handle, DWORD limit, int* width, int* height, int* bits_per_pixel, int* quality);
// Whether JPEG data holds together as a PDF reader's decoder walks it: a start marker, segments
// that fit their lengths, only the frame kinds such decoders know (baseline, extended, progressive),
// nothing but data, stuffed bytes and restart markers inside a scan, and an end marker. Data copied
// into a PDF as it stands is decoded there; ReadJpegInfo reads only up to the frame.
bool JpegMarkersHoldTogether(const BYTE* data, DWORD size);
// The largest picture DecompressJpegToDib makes, in bytes of rows.
constexpr DWORD kJpegDibMaxImageBytes = 256u << 20;
