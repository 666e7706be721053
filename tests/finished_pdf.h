// Test helper: waiting for a PDF that another process writes (the PDF printer's handler library in
// the dispatcher saves each job's PDF into the printer's automatic-save folder). A PDF counts as
// finished once its writer has let go of it and it ends with the end-of-file marker: the writer
// keeps the file open for writing, sharing only reading, from its first byte to its last, and a
// conversion that fails deletes its file.
#pragma once

#include <windows.h>

#include <string>

namespace test {

// True when the file can be opened while refusing others write access (no writer holds it) and
// its last bytes are "%%EOF" with at most white space after it.
bool IsFinishedPdf(const std::string& path);

// Waits until the folder holds a finished PDF named `name` or, with an empty name, any finished
// "*.pdf"; its full path goes to `path`. Looks every 20 ms; false when none is there after
// `timeout_ms` milliseconds.
bool WaitForFinishedPdf(const std::string& folder, const std::string& name, DWORD timeout_ms, std::string* path);

}  // namespace test
