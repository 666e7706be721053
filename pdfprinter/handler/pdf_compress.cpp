// Flate compression of the writer's streams through the zlib codec of the codec library.
#include "handler/pdf_stream.h"
#include "codec/codec.h"

int PdfCompressToHandle(const void* bytes, DWORD count, HANDLE sink, DWORD* compressed_size) {
  *compressed_size = 0;
  if (count == 0) return 1;
  return CodecList.CompressBuffer(CodecZlib, bytes, count, sink, compressed_size);
}
