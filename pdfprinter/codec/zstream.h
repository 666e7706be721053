// Compressed streams: zlib's deflate and inflate run straight over a Win32 file handle (or, for
// writing, over any byte sink such as the graphics driver's own output writer), in one of three
// framings. A read stream never reads at or beyond its end limit, so a compressed record or
// container member is read in place inside a larger file.
//
// Results are zlib's codes: 0 ok, 1 stream end, -1 I/O error, -2 bad stream, -3 data error,
// -5 no progress. Nothing here shows a message; the codecs on top report.
#pragma once

#include <windows.h>

#include <zlib.h>

// Framings a stream knows. Codec ids (codec.h) number them differently.
enum ZStreamType {
  ZStreamRawDeflate = 0,  // raw deflate, windowBits -15
  ZStreamGzip = 1,        // gzip member around raw deflate data
  ZStreamZlib = 2,        // zlib stream with a 4096-byte window (windowBits 12)
};

constexpr DWORD kZStreamBufferSize = 16384;

// One inflate state used for body after body of the raw deflate or zlib framing: reset between
// them instead of set up anew.
class ZInflater {
 public:
  ZInflater() = default;
  ~ZInflater();
  ZInflater(const ZInflater&) = delete;
  ZInflater& operator=(const ZInflater&) = delete;
  // Inflates the n stored bytes into the buffer in one step; *made is the output. Returns zlib's
  // code of that step (Z_NEED_DICT given as Z_DATA_ERROR), or Z_MEM_ERROR when no state is had.
  int Inflate(int type, const void* stored, DWORD n, void* buffer, DWORD size, DWORD* made);

 private:
  z_stream zs_ = {};
  int ready_ = 0;
};

// Where a write stream puts its compressed bytes.
class ZByteSink {
 public:
  virtual ~ZByteSink();
  // 1 when all n bytes were taken.
  virtual int Write(const void* data, DWORD n) = 0;
};

struct ZStream {
  z_stream zs;
  int last_error;     // zlib code of the last step
  int end_of_input;   // a refill delivered nothing
  HANDLE handle;      // read: the source; write: the sink when no sink object is given
  ZByteSink* sink;    // write streams over a sink object
  DWORD end_limit;    // read streams: no byte at or beyond this offset is read
  Bytef* in_buffer;   // read streams
  Bytef* out_buffer;  // write streams
  uLong crc;          // CRC-32 of the uncompressed bytes
  int mode;           // 1 read, 0 write
  DWORD start;        // read: offset of the first compressed byte; write: 10 after a gzip header
  int type;           // ZStreamType
  int zlib_ready;     // deflateInit2 / inflateInit2 succeeded
  int header_found;   // the last header check met a gzip member header
};

// Where the streams of this module and zlib inside them take their memory (a block zeroed when
// asked; free takes null): the C heap unless a module that has another pool says so before it
// opens its first stream (the kernel-mode driver, whose memory is the engine's).
using ZStreamAllocFn = void* (*)(size_t size, int zero);
using ZStreamFreeFn = void (*)(void* block);
void ZStreamUseAllocator(ZStreamAllocFn alloc, ZStreamFreeFn free);

ZStream* ZStreamOpenWrite(HANDLE sink, int type);
// The sink must outlive the stream.
ZStream* ZStreamOpenWriteTo(ZByteSink* sink, int type);
// Input bytes consumed (n unless an error stopped it); -2 for a null or read stream.
int ZStreamWrite(ZStream* stream, const void* data, int n);
// 0, or the zlib or I/O error; -2 for a null or read stream.
int ZStreamFlush(ZStream* stream, int flush);

// Reads [start, end_limit) of the source; the handle must not move while the stream is open.
ZStream* ZStreamOpenRead(HANDLE source, DWORD start, DWORD end_limit, int type);
// Decompressed bytes delivered (0 at the end of the data), -1 after a data or I/O error, -2 for
// a null or write stream. Input that ends inside the compressed data is not an error: the bytes
// made so far are delivered and later calls give 0.
int ZStreamRead(ZStream* stream, void* buffer, int n);

// Finishes a write stream (with the gzip trailer) and frees the stream in every case. The totals
// are zlib's (without gzip header and trailer); they are left alone when the final flush fails.
int ZStreamClose(ZStream* stream, DWORD* bytes_in, DWORD* bytes_out);
int ZStreamFree(ZStream* stream);
// Finishes a write stream's data as ZStreamClose does but keeps the stream for further data, which
// it then compresses as a stream opened anew would (zlib's state is reset, not made again: for many
// small bodies that is most of the work); the totals start again at 0. On failure the stream is
// freed, as by ZStreamClose.
int ZStreamFinish(ZStream* stream, DWORD* bytes_in, DWORD* bytes_out);
// A kept write stream over a file handle (not a sink object) writes its next data to this one;
// not for the gzip framing, whose next member header the finish has written already.
void ZStreamSetSink(ZStream* stream, HANDLE sink);

int ZStreamWriteByte(ZStream* stream, int value);
int ZStreamPutLong(ZStream* stream, DWORD value);
// The next input byte, or -1 at the end of the input.
int ZStreamGetByte(ZStream* stream);
DWORD ZStreamGetLong(ZStream* stream);
// Gzip streams: steps over a member header. Without the gzip magic the bytes read are given back
// and the data is inflated as raw deflate from its first byte.
void ZStreamCheckHeader(ZStream* stream);
