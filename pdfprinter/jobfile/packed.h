// Packed job files: containers ("TAVC") whose members are job files, stored as they are or
// compressed by a codec; a member is unpacked into a temporary job file of its own.
#pragma once

#include <windows.h>

class CodecProgress;

// The member count of a packed job file (0 when its kind is not 1 or 2, its directory does not
// fit in the file or it cannot be read); the handle stays open, positioned behind the count.
DWORD GetPackedJobEntryCount(HANDLE container);
// Unpacks member index into a new temporary job file ("~QFX....QF" in the temporary folder) whose
// path goes to out (MAX_PATH); returns out's first character (0 on failure, with out empty). The
// handle stays open, positioned behind the member's stored bytes.
char ExtractPackedJobEntry(HANDLE container, DWORD index, char* out, CodecProgress* progress);
