// A packed DIB compressed to JPEG straight into a file handle: the job file's bitmaps and the
// writer's re-compressed photos.
#pragma once

#include <windows.h>

// 8-bit pictures (their indexes as grey) and 24-bit pictures at `quality`, written at the handle's
// position; *size receives the bytes written. 0 for any other depth or a library error.
int CompressDibToJpeg(const BITMAPINFOHEADER* header, const BYTE* bits, int quality, HANDLE handle, DWORD* size);
