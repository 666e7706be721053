/*
 * Compresses to a file handle or byte sink and decompresses from a handle, using zlib for raw
 * deflate, gzip or zlib data. A ZStream holds the zlib state, its buffer, a running CRC and
 * last_error, which later calls consult. Written data gathers in the output buffer, which goes out
 * when full or on ZStreamFlush; ZStreamClose or ZStreamFinish ends it. When reading, inflate and
 * the gzip header parser draw on the same input buffer. ZInflater works separately, from memory to
 * memory. The handle or sink stays the caller's to close.
 */
#include "codec/zstream.h"

#include <cstdlib>
#include <cstring>

ZByteSink::~ZByteSink() = default;

namespace {

constexpr int kEof = -1;
constexpr BYTE kGzipMagic[2] = {0x1F, 0x8B};

// Gzip header flags.
constexpr int kGzHeaderCrc = 0x02;
constexpr int kGzExtraField = 0x04;
constexpr int kGzOrigName = 0x08;
constexpr int kGzComment = 0x10;
constexpr int kGzReserved = 0xE0;

// Negative bits mean raw deflate with a 32 KB window. Gzip uses them too, because its header and
// trailer are written and parsed by hand here; 12 means a zlib wrapper with a 4 KB window.
int WindowBits(int type) { return type == ZStreamZlib ? 12 : -15; }

bool ValidType(int type) { return type == ZStreamRawDeflate || type == ZStreamGzip || type == ZStreamZlib; }

void* CHeapBlock(size_t size, int zero) { return zero ? std::calloc(1, size) : std::malloc(size); }
void CHeapFree(void* block) { std::free(block); }

// Blocks are freed through whatever g_free is at that moment, so the pair may change only while no
// stream is open.
ZStreamAllocFn g_alloc = CHeapBlock;
ZStreamFreeFn g_free = CHeapFree;

voidpf ZlibAlloc(voidpf, uInt items, uInt size) {
  // The product must fit 32 bits: with size 16, more than 0x0FFFFFFF items are refused, and zlib
  // takes the null as out of memory.
  if (size && items > 0xFFFFFFFFu / size) return Z_NULL;
  return g_alloc(static_cast<size_t>(items) * size, 0);
}
void ZlibFree(voidpf, voidpf block) { g_free(block); }

ZStream* NewStream(int type, int mode) {
  // The zeroed block matters: null buffers, no sink and zlib_ready 0 let ZStreamFree clean up
  // after a failure at any later step of opening.
  ZStream* s = static_cast<ZStream*>(g_alloc(sizeof(ZStream), 1));
  if (!s) return nullptr;
  s->zs.zalloc = ZlibAlloc;
  s->zs.zfree = ZlibFree;
  s->crc = crc32(0L, Z_NULL, 0);
  s->type = type;
  s->mode = mode;
  s->handle = INVALID_HANDLE_VALUE;
  return s;
}

int WriteOut(ZStream* s, const void* data, DWORD n) {
  if (n == 0) return 1;
  if (s->sink) return s->sink->Write(data, n);
  DWORD written = 0;
  // A partial write counts as a failure.
  return WriteFile(s->handle, data, n, &written, nullptr) && written == n;
}

// The start of a write stream's data: an empty output buffer, and the gzip member header.
void BeginWriteData(ZStream* s) {
  s->zs.next_out = s->out_buffer;
  s->zs.avail_out = kZStreamBufferSize;
  if (s->type == ZStreamGzip) {
    const BYTE header[10] = {0x1F, 0x8B, Z_DEFLATED, 0, 0, 0, 0, 0, 0, 11};
    // These bytes go straight to the sink, past the output buffer and deflate, so total_out does
    // not include them.
    for (BYTE b : header) ZStreamWriteByte(s, b);
    s->start = 10;
  }
}

ZStream* OpenWrite(ZStream* s) {
  // From here the stream belongs to this function: on failure it is freed, and the caller gets
  // only null.
  if (deflateInit2(&s->zs, Z_DEFAULT_COMPRESSION, Z_DEFLATED, WindowBits(s->type), 8, Z_DEFAULT_STRATEGY) != Z_OK) {
    ZStreamFree(s);
    return nullptr;
  }
  s->zlib_ready = 1;
  s->out_buffer = static_cast<Bytef*>(g_alloc(kZStreamBufferSize, 0));
  if (!s->out_buffer) {
    ZStreamFree(s);
    return nullptr;
  }
  BeginWriteData(s);
  return s;
}

// The source's position, or 0xFFFFFFFF when it cannot be read.
DWORD SourcePosition(HANDLE handle) {
  LONG high = 0;
  const DWORD low = SetFilePointer(handle, 0, &high, FILE_CURRENT);
  if (low == INVALID_SET_FILE_POINTER && GetLastError() != NO_ERROR) return 0xFFFFFFFF;
  // A position of 4 GB or more is reported as unreadable, since limits here are 32-bit; Refill
  // then treats it as the end of the input.
  return high ? 0xFFFFFFFF : low;
}

// Fills the input buffer from the source within the end limit; 0 bytes sets the end-of-input flag.
int Refill(ZStream* s) {
  s->zs.next_in = s->in_buffer;
  s->zs.avail_in = 0;
  // The limit is an absolute file position, compared with where the handle stands now: at 10000
  // with a limit of 12000, at most 2000 bytes are asked for. Moving the handle between reads would
  // change what is read.
  const DWORD position = SourcePosition(s->handle);
  DWORD want = 0;
  if (position != 0xFFFFFFFF && position < s->end_limit) {
    want = s->end_limit - position;
    if (want > kZStreamBufferSize) want = kZStreamBufferSize;
  }
  DWORD got = 0;
  if (want && !ReadFile(s->handle, s->in_buffer, want, &got, nullptr)) {
    s->last_error = Z_DATA_ERROR;
    return 0;
  }
  s->zs.avail_in = got;
  if (got == 0) s->end_of_input = 1;
  return 1;
}

// Gives the last byte taken from the input back, when it is still in the buffer.
void GiveBack(ZStream* s) {
  if (s->zs.next_in > s->in_buffer) {
    --s->zs.next_in;
    ++s->zs.avail_in;
  }
}

}  // namespace

ZStream* ZStreamOpenWrite(HANDLE sink, int type) {
  if (!ValidType(type) || !sink || sink == INVALID_HANDLE_VALUE) return nullptr;
  ZStream* s = NewStream(type, 0);
  if (!s) return nullptr;
  s->handle = sink;
  return OpenWrite(s);
}

ZStream* ZStreamOpenWriteTo(ZByteSink* sink, int type) {
  if (!ValidType(type) || !sink) return nullptr;
  ZStream* s = NewStream(type, 0);
  if (!s) return nullptr;
  s->sink = sink;
  return OpenWrite(s);
}

int ZStreamWrite(ZStream* s, const void* data, int n) {
  if (!s || s->mode != 0) return Z_STREAM_ERROR;
  if (n <= 0) return 0;
  s->zs.next_in = static_cast<Bytef*>(const_cast<void*>(data));
  s->zs.avail_in = static_cast<uInt>(n);
  // Returning does not mean the data was written: the tail stays in deflate or the output buffer
  // until a later write, a flush or the close. After an error the result is the count of bytes
  // deflate accepted.
  while (s->zs.avail_in != 0) {
    if (s->zs.avail_out == 0) {
      s->zs.next_out = s->out_buffer;
      if (!WriteOut(s, s->out_buffer, kZStreamBufferSize)) {
        s->last_error = Z_ERRNO;
        break;
      }
      s->zs.avail_out = kZStreamBufferSize;
    }
    s->last_error = deflate(&s->zs, Z_NO_FLUSH);
    if (s->last_error != Z_OK) break;
  }
  s->crc = crc32(s->crc, static_cast<const Bytef*>(data), static_cast<uInt>(n));
  return n - static_cast<int>(s->zs.avail_in);
}

int ZStreamFlush(ZStream* s, int flush) {
  if (!s || s->mode != 0) return Z_STREAM_ERROR;
  s->zs.avail_in = 0;
  bool done = false;
  for (;;) {
    // Each round empties the buffer and then lets deflate refill it. A completely filled buffer
    // may mean more is pending, so the loop goes on; room left over means deflate is done, and one
    // last round writes the remainder.
    const DWORD len = kZStreamBufferSize - s->zs.avail_out;
    if (len != 0) {
      if (!WriteOut(s, s->out_buffer, len)) {
        s->last_error = Z_ERRNO;
        return Z_ERRNO;
      }
      s->zs.next_out = s->out_buffer;
      s->zs.avail_out = kZStreamBufferSize;
    }
    if (done) break;
    s->last_error = deflate(&s->zs, flush);
    // Nothing left to write and nothing new: not an error.
    if (len == 0 && s->last_error == Z_BUF_ERROR) s->last_error = Z_OK;
    done = s->zs.avail_out != 0 || s->last_error == Z_STREAM_END;
    if (s->last_error != Z_OK && s->last_error != Z_STREAM_END) break;
  }
  return s->last_error == Z_STREAM_END ? Z_OK : s->last_error;
}

ZInflater::~ZInflater() {
  if (ready_) inflateEnd(&zs_);
}

// Only Z_STREAM_END says that the whole stream fitted; a buffer that fills earlier ends the single
// inflate call with another code. For gzip, `stored` must begin behind the member header. The
// state is kept between calls and uses zlib's own allocator, not the one set by
// ZStreamUseAllocator.
int ZInflater::Inflate(int type, const void* stored, DWORD n, void* buffer, DWORD size, DWORD* made) {
  *made = 0;
  const int bits = WindowBits(type);
  if (!ready_) {
    zs_ = z_stream();
    if (inflateInit2(&zs_, bits) != Z_OK) return Z_MEM_ERROR;
    ready_ = 1;
  } else if (inflateReset2(&zs_, bits) != Z_OK) {
    return Z_MEM_ERROR;
  }
  zs_.next_in = const_cast<Bytef*>(static_cast<const Bytef*>(stored));
  zs_.avail_in = n;
  zs_.next_out = static_cast<Bytef*>(buffer);
  zs_.avail_out = size;
  const int rc = inflate(&zs_, Z_NO_FLUSH);
  *made = size - zs_.avail_out;
  return rc == Z_NEED_DICT ? Z_DATA_ERROR : rc;  // no preset dictionaries here
}

ZStream* ZStreamOpenRead(HANDLE source, DWORD start, DWORD end_limit, int type) {
  if (!ValidType(type) || !source || source == INVALID_HANDLE_VALUE) return nullptr;
  ZStream* s = NewStream(type, 1);
  if (!s) return nullptr;
  s->handle = source;
  s->end_limit = end_limit;
  s->in_buffer = static_cast<Bytef*>(g_alloc(kZStreamBufferSize, 0));
  if (!s->in_buffer || inflateInit2(&s->zs, WindowBits(type)) != Z_OK) {
    ZStreamFree(s);
    return nullptr;
  }
  s->zlib_ready = 1;
  s->zs.next_in = s->in_buffer;
  if (SetFilePointer(source, static_cast<LONG>(start), nullptr, FILE_BEGIN) == INVALID_SET_FILE_POINTER &&
      GetLastError() != NO_ERROR) {
    ZStreamFree(s);
    return nullptr;
  }
  // A broken gzip header does not fail the open: the error stays in last_error and the first
  // ZStreamRead returns -1.
  ZStreamCheckHeader(s);
  const DWORD position = SourcePosition(source);
  // The file position of the first compressed byte: if 500 bytes were read and a 10-byte header
  // was taken, 490 remain and start is 10.
  s->start = position - s->zs.avail_in;
  return s;
}

int ZStreamGetByte(ZStream* s) {
  // A read failure and the end of the input both give kEof; only the failure sets last_error here.
  if (s->zs.avail_in == 0) {
    if (s->end_of_input || !Refill(s)) return kEof;
    if (s->zs.avail_in == 0) return kEof;
  }
  --s->zs.avail_in;
  return *s->zs.next_in++;
}

DWORD ZStreamGetLong(ZStream* s) {
  DWORD value = 0;
  for (int i = 0; i < 4; ++i) {
    const int c = ZStreamGetByte(s);
    if (c == kEof) {
      s->last_error = Z_DATA_ERROR;
      return 0;
    }
    // Low byte first: 78 56 34 12 becomes 0x12345678.
    value |= static_cast<DWORD>(c) << (8 * i);
  }
  return value;
}

void ZStreamCheckHeader(ZStream* s) {
  if (s->type != ZStreamGzip) return;
  s->header_found = 0;
  for (int i = 0; i < 2; ++i) {
    const int c = ZStreamGetByte(s);
    if (c != kGzipMagic[i]) {
      if (i != 0) GiveBack(s);
      if (c != kEof) GiveBack(s);
      // Without the magic the bytes are left for inflate as raw deflate; with none left the stream
      // is simply at its end, so an empty file reads as no data.
      s->last_error = s->zs.avail_in != 0 ? Z_OK : Z_STREAM_END;
      return;
    }
  }
  const int method = ZStreamGetByte(s);
  const int flags = ZStreamGetByte(s);
  if (method != Z_DEFLATED || flags == kEof || (flags & kGzReserved) != 0) {
    s->last_error = Z_DATA_ERROR;
    return;
  }
  for (int i = 0; i < 6; ++i) ZStreamGetByte(s);  // time, extra flags, operating system
  // The optional fields follow in a fixed order, so these checks must keep theirs. An extra
  // field's length is low byte first: 5 and 1 give 261.
  if (flags & kGzExtraField) {
    int length = ZStreamGetByte(s);
    length += ZStreamGetByte(s) << 8;
    // At the end of the input the length comes out negative and the loop ends at once.
    while (length-- > 0 && ZStreamGetByte(s) != kEof) {
    }
  }
  int c;
  if (flags & kGzOrigName) {
    while ((c = ZStreamGetByte(s)) != 0 && c != kEof) {
    }
  }
  if (flags & kGzComment) {
    while ((c = ZStreamGetByte(s)) != 0 && c != kEof) {
    }
  }
  if (flags & kGzHeaderCrc) {
    ZStreamGetByte(s);
    ZStreamGetByte(s);
  }
  s->last_error = s->end_of_input ? Z_DATA_ERROR : Z_OK;
  s->header_found = 1;
}

int ZStreamRead(ZStream* s, void* buffer, int n) {
  if (!s || s->mode != 1) return Z_STREAM_ERROR;
  // Z_BUF_ERROR only means that inflate could not progress last time, so another call may go on.
  if (s->last_error < 0 && s->last_error != Z_BUF_ERROR) return -1;
  if (s->last_error == Z_STREAM_END) return 0;
  if (n <= 0) return 0;
  Bytef* const out_start = static_cast<Bytef*>(buffer);
  Bytef* unfolded = out_start;  // output not yet in the CRC
  s->zs.next_out = out_start;
  s->zs.avail_out = static_cast<uInt>(n);
  while (s->zs.avail_out != 0) {
    if (s->zs.avail_in == 0 && !s->end_of_input) {
      if (!Refill(s)) return -1;
    }
    s->last_error = inflate(&s->zs, Z_NO_FLUSH);
    if (s->last_error == Z_NEED_DICT) s->last_error = Z_DATA_ERROR;  // no preset dictionaries here
    // Data without a gzip header was inflated as raw deflate: no trailer follows it either.
    if (s->last_error == Z_STREAM_END && s->type == ZStreamGzip && s->header_found) {
      // The member's last output must enter the CRC before the comparison. If a member ends 300
      // bytes into this call, those 300 are folded here and the final fold covers only what the
      // next member adds.
      s->crc = crc32(s->crc, unfolded, static_cast<uInt>(s->zs.next_out - unfolded));
      unfolded = s->zs.next_out;
      if (ZStreamGetLong(s) != s->crc) {
        s->last_error = Z_DATA_ERROR;
      } else {
        ZStreamGetLong(s);  // the member's length: the CRC already vouches for the data
        // inflateReset clears the totals; saving them keeps the counts ZStreamClose reports
        // running across all members.
        const uLong total_in = s->zs.total_in;
        const uLong total_out = s->zs.total_out;
        ZStreamCheckHeader(s);
        // Another member only when its magic was there; trailing bytes of any other kind end the data.
        const bool member = s->last_error == Z_OK && s->header_found;
        if (member) {
          inflateReset(&s->zs);
          s->zs.total_in = total_in;
          s->zs.total_out = total_out;
          s->crc = crc32(0L, Z_NULL, 0);
        } else if (s->last_error == Z_OK) {
          s->last_error = Z_STREAM_END;
        }
      }
    }
    if (s->last_error != Z_OK || s->end_of_input) break;
  }
  s->crc = crc32(s->crc, unfolded, static_cast<uInt>(s->zs.next_out - unfolded));
  // An error before any output of this call must not read as the end of the data.
  if (s->last_error < 0 && s->last_error != Z_BUF_ERROR && s->zs.next_out == out_start) return -1;
  return n - static_cast<int>(s->zs.avail_out);
}

int ZStreamWriteByte(ZStream* s, int value) {
  const BYTE b = static_cast<BYTE>(value);
  // Bypasses the output buffer, so it keeps the byte order only while that buffer is empty: before
  // the first deflate or after a finishing flush.
  if (!WriteOut(s, &b, 1)) {
    s->last_error = Z_ERRNO;
    return 0;
  }
  return 1;
}

int ZStreamPutLong(ZStream* s, DWORD value) {
  int ok = 1;
  for (int i = 0; i < 4; ++i) ok &= ZStreamWriteByte(s, static_cast<int>((value >> (8 * i)) & 0xFF));
  return ok;
}

// The end of a written stream: what deflate still holds, then a gzip member's trailer.
static int FinishWriting(ZStream* s) {
  const int flushed = ZStreamFlush(s, Z_FINISH);
  if (flushed != Z_OK) return flushed;
  if (s->type == ZStreamGzip) {
    // A failed trailer write shows only in last_error, which ZStreamFree and ZStreamFinish check.
    // The length is kept modulo 2^32, as gzip defines it.
    ZStreamPutLong(s, s->crc);
    ZStreamPutLong(s, s->zs.total_in);
  }
  return Z_OK;
}

int ZStreamClose(ZStream* s, DWORD* bytes_in, DWORD* bytes_out) {
  if (!s) return Z_STREAM_ERROR;
  if (s->mode == 0) {
    const int flushed = FinishWriting(s);
    if (flushed != Z_OK) {
      ZStreamFree(s);
      return flushed;
    }
  }
  // The totals must be read before the stream is freed. For gzip, bytes_out leaves out the header
  // and trailer.
  if (bytes_in) *bytes_in = s->zs.total_in;
  if (bytes_out) *bytes_out = s->zs.total_out;
  return ZStreamFree(s);
}

// Ends the data but keeps the stream and its memory for another run into the same sink. If
// finishing or resetting fails, the stream is already freed and must not be used again.
int ZStreamFinish(ZStream* s, DWORD* bytes_in, DWORD* bytes_out) {
  if (!s || s->mode != 0) return Z_STREAM_ERROR;
  const int flushed = FinishWriting(s);
  if (flushed != Z_OK) {
    ZStreamFree(s);
    return flushed;
  }
  if (s->last_error < 0) {
    const int failed = s->last_error;
    ZStreamFree(s);
    return failed;
  }
  if (bytes_in) *bytes_in = s->zs.total_in;
  if (bytes_out) *bytes_out = s->zs.total_out;
  const int reset = deflateReset(&s->zs);
  if (reset != Z_OK) {
    ZStreamFree(s);
    return reset;
  }
  s->crc = crc32(0L, Z_NULL, 0);
  s->last_error = Z_OK;
  BeginWriteData(s);
  return Z_OK;
}

void ZStreamUseAllocator(ZStreamAllocFn alloc, ZStreamFreeFn free) {
  g_alloc = alloc ? alloc : CHeapBlock;
  g_free = free ? free : CHeapFree;
}

void ZStreamSetSink(ZStream* s, HANDLE sink) {
  // Gzip is excluded because its header already went to the first handle. Output still buffered
  // goes to the new handle, so flush first if it belongs to the old one.
  if (s && s->mode == 0 && !s->sink && s->type != ZStreamGzip) s->handle = sink;
}

int ZStreamFree(ZStream* s) {
  if (!s) return Z_STREAM_ERROR;
  int result = Z_OK;
  if (s->zlib_ready) result = s->mode == 0 ? deflateEnd(&s->zs) : inflateEnd(&s->zs);
  g_free(s->in_buffer);
  g_free(s->out_buffer);
  // Saved before the block goes. An earlier negative error outranks zlib's own closing result.
  const int last = s->last_error;
  g_free(s);
  return last < 0 ? last : result;
}
