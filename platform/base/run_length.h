// Run-length packed pictures (BI_RLE8: a byte a pixel; BI_RLE4: two pixels a byte) unpacked into
// plain rows, bottom-up as the packing runs. The codes come from outside (a job file, a metafile
// record) and are checked as they are read: a run or literal past its row's bytes, a pixel or a
// delta past the picture's last row, a literal cut short, or codes that end without the
// end-of-picture mark refuse the whole picture; nothing is written outside the rows.
#pragma once

#include <windows.h>

#include "base/byte_cursor.h"

// Unpacks `codes` into `rows` rows of `stride` bytes at `out`, which are zeroed first (pixels the
// codes skip over keep index 0); `four` for BI_RLE4. False when the codes do not hold together.
bool UnpackRunLength(ByteCursor codes, bool four, DWORD stride, DWORD rows, BYTE* out);
