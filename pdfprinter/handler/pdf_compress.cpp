// Flate compression of the writer's streams through the zlib codec of the codec library.
#include "handler/pdf_stream.h"
#include "codec/codec.h"

int PdfCompressToHandle(const void* bytes, DWORD count, HANDLE sink, DWORD* compressed_size) {
  *compressed_size = 0;
  if (count == 0) {
    // The codec writes nothing for nothing, but a stream that names /FlateDecode must hold a
    // complete zlib stream: the compressed form of no bytes.
    static const BYTE kEmpty[] = {0x78, 0x9C, 0x03, 0x00, 0x00, 0x00, 0x00, 0x01};
    DWORD written = 0;
    if (!WriteFile(sink, kEmpty, sizeof kEmpty, &written, nullptr) || written != sizeof kEmpty) return 0;
    *compressed_size = sizeof kEmpty;
    return 1;
  }
  return CodecList.CompressBuffer(CodecZlib, bytes, count, sink, compressed_size);
}
