/*
 * Connects to a named pipe as a client and moves data over it in pieces. A record goes out as a
 * 4-byte length followed by chunks of data, so a reader needs those 4 bytes before it knows which
 * n to ask ReadFromPipe for. Failures end in a 0 or null answer.
 */
#include "common/pipes.h"

#include <cstdlib>
#include "base/handle.h"
#include "common/msgbox.h"
#include "common/reports.h"

int PipeExists(const TCHAR* name) {
  if (WaitNamedPipe(name, NMPWAIT_USE_DEFAULT_WAIT)) return 1;
  const DWORD e = GetLastError();
  // A timeout or a busy pipe still proves that the name exists; these three errors alone count as
  // absence.
  return e == ERROR_FILE_NOT_FOUND || e == ERROR_BAD_NETPATH || e == ERROR_UNEXP_NET_ERR ? 0 : 1;
}

HANDLE OpenPipe(const TCHAR* name, DWORD timeout) {
  if (!WaitNamedPipe(name, timeout)) return nullptr;
  base::File pipe(CreateFile(name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr));
  if (!pipe) return nullptr;
  // The client end of a pipe starts in byte mode, so reading by messages has to be switched on.
  DWORD mode = PIPE_READMODE_MESSAGE;
  if (!SetNamedPipeHandleState(pipe.get(), &mode, nullptr, nullptr)) return nullptr;
  return pipe.release();  // the caller owns the connection
}

void* ReadFromPipe(HANDLE pipe, DWORD n) {
  if (n == 0) return nullptr;
  char* buffer = static_cast<char*>(std::malloc(n));
  if (!buffer) {
    ReportInternalText(TEXT("ReadFromPipe cannot allocate a buffer"));
    return nullptr;
  }
  DWORD have = 0;
  while (have < n) {
    DWORD got = 0;
    // ERROR_MORE_DATA means that the message is longer than the room left; the bytes received
    // still count.
    if (!ReadFile(pipe, buffer + have, n - have, &got, nullptr) && GetLastError() != ERROR_MORE_DATA) {
      ReportLastError(TEXT("ReadFile"));
      std::free(buffer);
      return nullptr;
    }
    if (got == 0) {
      std::free(buffer);
      return nullptr;
    }
    have += got;
  }
  return buffer;
}

int WriteToPipe(HANDLE pipe, const void* data, DWORD n, DWORD chunk) {
  if (chunk == 0) chunk = 2048;  // a chunk of 0 bytes would never finish
  DWORD written = 0;
  if (!WriteFile(pipe, &n, 4, &written, nullptr) || written != 4) {
    ReportLastError(TEXT("WriteFile"));
    return 0;
  }
  const char* p = static_cast<const char*>(data);
  for (DWORD done = 0; done < n;) {
    const DWORD slice = n - done < chunk ? n - done : chunk;
    if (!WriteFile(pipe, p + done, slice, &written, nullptr)) {
      ReportLastError(TEXT("WriteFile"));
      return 0;
    }
    done += written;
  }
  return 1;
}
