// Flate compression of the writer's streams through the zlib codec of the job-file layer.
#include <zlib.h>

#include <vector>

#include "common/msgbox.h"
#include "handler/pdf_stream.h"

namespace {

int WriteAll(HANDLE sink, const BYTE* bytes, DWORD n) {
  DWORD written = 0;
  if (!WriteFile(sink, bytes, n, &written, nullptr) || written != n) {
    MsgBoxLastError(TEXT("WriteFile"));
    return 0;
  }
  return 1;
}

}  // namespace

int PdfCompressToHandle(const void* bytes, DWORD count, HANDLE sink, DWORD* compressed_size) {
  *compressed_size = 0;
  if (count == 0) return 1;
  z_stream z = {};
  // A 4096-byte window, as the zlib codec writes it.
  if (deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 12, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
    MsgBoxInternalError(TEXT("wgzOpenWrite failed"));
    return 0;
  }
  std::vector<BYTE> out(16384);
  z.next_in = static_cast<Bytef*>(const_cast<void*>(bytes));
  z.avail_in = count;
  int result = Z_OK;
  while (result == Z_OK) {
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    result = deflate(&z, Z_FINISH);
    if (result != Z_OK && result != Z_STREAM_END) break;
    const DWORD n = static_cast<DWORD>(out.size() - z.avail_out);
    if (n && !WriteAll(sink, out.data(), n)) {
      deflateEnd(&z);
      return 0;
    }
  }
  *compressed_size = static_cast<DWORD>(z.total_out);
  deflateEnd(&z);
  if (result != Z_STREAM_END) {
    MsgBoxInternalError(TEXT("wgzWrite failed"));
    return 0;
  }
  return 1;
}
