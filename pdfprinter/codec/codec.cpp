/*
 * Compresses and unpacks gzip, raw deflate and zlib data between file handles and memory. The
 * three formats share one implementation on top of ZStream and differ in their id and stream type.
 * Callers go through CodecList, which looks up a codec by id and forwards the call; an unknown id
 * gives 0, just as a failure does. The deflate and zlib codecs hold on to one finished write
 * stream under a lock, and CompressBuffer takes it, uses it and gives it back.
 */
#include "codec/codec.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include "codec/report.h"
#include "codec/zstream.h"

CodecProgress::~CodecProgress() = default;
CCodec::~CCodec() = default;

// The base versions answer 0, which callers read as failure, so a codec overrides only the
// operations it supports.
int CCodec::CompressBuffer(const void*, DWORD, HANDLE, DWORD*) { return 0; }
int CCodec::CompressFile(HANDLE, HANDLE, DWORD*, DWORD*, CodecProgress*) { return 0; }
int CCodec::DecompressBuffer(HANDLE, DWORD, DWORD, void*, DWORD, DWORD*) { return 0; }
int CCodec::DecompressFile(HANDLE, DWORD, DWORD, HANDLE, DWORD*, DWORD, CodecProgress*) { return 0; }
int CCodec::UnpacksMemory() const { return 0; }
int CCodec::DecompressMemory(const void*, DWORD, void*, DWORD, DWORD*, ZInflater*) { return 0; }

CZCodec::~CZCodec() { ZStreamFree(kept_); }

// Gzip streams are opened anew each time. For the other types the idle stream is pointed at the
// new sink, and a new one is opened when the slot is empty.
ZStream* CZCodec::TakeWriteStream(HANDLE sink) {
  if (stream_type_ != ZStreamGzip) {
    std::lock_guard<std::mutex> hold(kept_lock_);
    if (ZStream* kept = kept_) {
      // Emptying the slot under the lock makes the caller the sole owner; a second thread finds
      // nothing there and opens its own stream.
      kept_ = nullptr;
      ZStreamSetSink(kept, sink);
      return kept;
    }
  }
  return ZStreamOpenWrite(sink, stream_type_);
}

// A stream whose data was finished is kept when none is; otherwise (or when the finish failed, which
// freed it) it is gone.
void CZCodec::GiveBack(ZStream* stream) {
  {
    // The inner block ends the lock before ZStreamFree runs. When two threads finish together, the
    // first fills the slot and the second frees its stream.
    std::lock_guard<std::mutex> hold(kept_lock_);
    if (!kept_ && stream_type_ != ZStreamGzip) {
      kept_ = stream;
      return;
    }
  }
  ZStreamFree(stream);
}
CGzipCodec::CGzipCodec() : CZCodec(CodecGzip, ZStreamGzip) {}
CGzipCodec::~CGzipCodec() = default;
CDeflateCodec::CDeflateCodec() : CZCodec(CodecDeflate, ZStreamRawDeflate) {}
CDeflateCodec::~CDeflateCodec() = default;
CZlibCodec::CZlibCodec() : CZCodec(CodecZlib, ZStreamZlib) {}
CZlibCodec::~CZlibCodec() = default;

namespace {

// Progress range up to the size raised to the next multiple of the step.
void StartProgress(CodecProgress* progress, DWORD size, DWORD step) {
  if (!progress || size == 0) return;
  // With size 10 and step 4 this gives (10 + 3) / 4 * 4 = 12, three full steps. The 64-bit sum
  // cannot wrap for sizes near 4 GB, and the top is capped at the largest int.
  const unsigned long long top = (static_cast<unsigned long long>(size) + step - 1) / step * step;
  progress->SetRangeStep(0, top > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(top), static_cast<int>(step));
}

// The end of a byte range, or 0 when start + length does not fit in 32 bits.
int RangeEnd(DWORD start, DWORD length, DWORD* end) {
  // Subtracting avoids the wrap that start + length could have: from start 0xFFFFFFF0 a length of
  // 0xF ends at 0xFFFFFFFF, while 0x10 is refused.
  if (length > 0xFFFFFFFF - start) return 0;
  *end = start + length;
  return 1;
}

// A copy buffer; its failure is reported as the moveable global block it replaces was.
std::unique_ptr<BYTE[]> CopyBuffer(DWORD size) {
  // The nothrow form returns null instead of throwing, so callers need only a null check. Size 0
  // still allocates one byte.
  std::unique_ptr<BYTE[]> block(new (std::nothrow) BYTE[size ? size : 1]);
  if (!block) ReportInternalError("GlobalAlloc failed");
  return block;
}

}  // namespace

int CZCodec::CompressFile(HANDLE source, HANDLE sink, DWORD* source_size, DWORD* compressed_size,
                          CodecProgress* progress) {
  const DWORD size = GetFileSize(source, nullptr);
  // INVALID_FILE_SIZE can also be the low half of a real size, so only the last error tells a
  // failure apart.
  if (size == INVALID_FILE_SIZE && GetLastError() != NO_ERROR) {
    ReportCallFailed(("GetFileSize"));
    return 0;
  }
  if (source_size) *source_size = size;
  if (compressed_size) *compressed_size = 0;
  // An empty source succeeds with nothing written to the sink, not even a header.
  if (size == 0) return 1;
  if (SetFilePointer(source, 0, nullptr, FILE_BEGIN) == INVALID_SET_FILE_POINTER && GetLastError() != NO_ERROR) {
    ReportCallFailed(("SetFilePointer"));
    return 0;
  }
  // Also the progress step: a source smaller than kCodecChunk is read in one portion and makes one
  // step.
  const DWORD chunk = size < kCodecChunk ? size : kCodecChunk;
  const std::unique_ptr<BYTE[]> block = CopyBuffer(chunk);
  if (!block) return 0;
  ZStream* stream = ZStreamOpenWrite(sink, stream_type_);
  if (!stream) {
    ReportInternalError(("wgzOpenWrite failed"));
    return 0;
  }
  StartProgress(progress, size, chunk);
  DWORD remaining = size;
  while (remaining != 0) {
    // One step for each portion, the short last one included, which matches the rounded-up range
    // of StartProgress.
    if (progress) progress->StepIt();
    const DWORD portion = remaining < chunk ? remaining : chunk;
    DWORD got = 0;
    // A short read counts as failure too, for example when the file shrank after its size was
    // taken.
    if (!ReadFile(source, block.get(), portion, &got, nullptr) || got != portion) {
      ReportCallFailed(("ReadFile"));
      ZStreamFree(stream);
      return 0;
    }
    if (ZStreamWrite(stream, block.get(), static_cast<int>(portion)) != static_cast<int>(portion)) {
      ReportInternalError(("wgzWrite failed"));
      ZStreamFree(stream);
      return 0;
    }
    remaining -= portion;
  }
  DWORD total_out = 0;
  if (ZStreamClose(stream, nullptr, &total_out) != Z_OK) return 0;
  if (compressed_size) *compressed_size = total_out;
  return 1;
}

int CZCodec::CompressBuffer(const void* data, DWORD n, HANDLE sink, DWORD* compressed_size) {
  if (compressed_size) *compressed_size = 0;
  if (n == 0) return 1;
  ZStream* stream = TakeWriteStream(sink);
  if (!stream) {
    ReportInternalError(("wgzOpenWrite failed"));
    return 0;
  }
  const BYTE* bytes = static_cast<const BYTE*>(data);
  for (DWORD done = 0; done < n;) {
    const DWORD portion = n - done < kCodecChunk ? n - done : kCodecChunk;
    if (ZStreamWrite(stream, bytes + done, static_cast<int>(portion)) != static_cast<int>(portion)) {
      ReportInternalError(("wgzWrite failed"));
      // A stream that failed midway is freed and never given back; only a finished one may enter
      // the slot.
      ZStreamFree(stream);
      return 0;
    }
    done += portion;
  }
  DWORD total_out = 0;
  // Gzip streams are not kept, so they are closed outright; the others are only finished, which
  // leaves them usable for GiveBack.
  if (stream_type_ == ZStreamGzip) {
    if (ZStreamClose(stream, nullptr, &total_out) != Z_OK) return 0;
  } else {
    if (ZStreamFinish(stream, nullptr, &total_out) != Z_OK) return 0;  // freed on failure
    GiveBack(stream);
  }
  if (compressed_size) *compressed_size = total_out;
  return 1;
}

int CZCodec::DecompressFile(HANDLE source, DWORD start, DWORD stored_length, HANDLE sink,
                            DWORD* decompressed_size, DWORD expected_size, CodecProgress* progress) {
  if (decompressed_size) *decompressed_size = 0;
  // An expected_size of 0 means the size is not known. Nothing stored is therefore fine for 0 and
  // a mismatch for any other value.
  if (stored_length == 0) return expected_size == 0;
  DWORD end = 0;
  if (!RangeEnd(start, stored_length, &end)) return 0;
  const std::unique_ptr<BYTE[]> block = CopyBuffer(kCodecChunk);
  if (!block) return 0;
  ZStream* stream = ZStreamOpenRead(source, start, end, stream_type_);
  if (!stream) {
    ReportInternalError(("wgzOpenRead failed"));
    return 0;
  }
  // Without an expected size no range is set, though StepIt is still called for each block.
  StartProgress(progress, expected_size, kCodecChunk);
  DWORD written_total = 0;
  for (;;) {
    const int got = ZStreamRead(stream, block.get(), static_cast<int>(kCodecChunk));
    if (got < 0) {
      ReportInternalError(("wgzRead failed"));
      ZStreamFree(stream);
      return 0;
    }
    if (got == 0) break;
    // A declared size bounds what the data may make, so a forged member cannot fill the disk.
    if (expected_size != 0 && static_cast<DWORD>(got) > expected_size - written_total) {
      ZStreamFree(stream);
      return 0;
    }
    if (progress) progress->StepIt();
    DWORD written = 0;
    if (!WriteFile(sink, block.get(), static_cast<DWORD>(got), &written, nullptr) ||
        written != static_cast<DWORD>(got)) {
      ReportCallFailed(("WriteFile"));
      ZStreamFree(stream);
      return 0;
    }
    written_total += written;
  }
  DWORD total_out = 0;
  const int closed = ZStreamClose(stream, nullptr, &total_out);
  if (decompressed_size) *decompressed_size = total_out;
  // A broken checksum or unreadable data fails; input that simply ends does not.
  if (closed == Z_DATA_ERROR || closed == Z_ERRNO) return 0;
  // Input that ended early passes the check above but still fails here when a size was declared,
  // since the total must match exactly.
  return expected_size == 0 || total_out == expected_size;
}

int CZCodec::DecompressBuffer(HANDLE source, DWORD start, DWORD stored_length, void* buffer, DWORD buffer_size,
                              DWORD* decompressed_size) {
  if (decompressed_size) *decompressed_size = 0;
  if (stored_length == 0) return 1;
  DWORD end = 0;
  // ZStreamRead takes its length as an int, so larger buffers are refused before the cast.
  if (!RangeEnd(start, stored_length, &end) || buffer_size > 0x7FFFFFFF) return 0;
  ZStream* stream = ZStreamOpenRead(source, start, end, stream_type_);
  if (!stream) {
    ReportInternalError(("wgzOpenRead failed"));
    return 0;
  }
  // There is no loop: this one read must fetch everything, so the caller has to provide a buffer
  // big enough for the whole data.
  const int got = ZStreamRead(stream, buffer, static_cast<int>(buffer_size));
  if (got < 0) {
    ReportInternalError(("wgzRead failed"));
    ZStreamFree(stream);
    return 0;
  }
  DWORD total_out = 0;
  const int closed = ZStreamClose(stream, nullptr, &total_out);
  if (decompressed_size) *decompressed_size = total_out;
  return closed != Z_DATA_ERROR && closed != Z_ERRNO;
}

// Lets a caller ask beforehand; DecompressMemory refuses gzip by the same test.
int CZCodec::UnpacksMemory() const { return stream_type_ != ZStreamGzip; }

int CZCodec::DecompressMemory(const void* stored, DWORD stored_length, void* buffer, DWORD buffer_size,
                              DWORD* decompressed_size, ZInflater* inflater) {
  if (decompressed_size) *decompressed_size = 0;
  if (stored_length == 0) return 1;
  if (!UnpacksMemory() || buffer_size > 0x7FFFFFFF) return 0;
  // Used only when the caller passes no inflater; one passed in can serve several calls.
  ZInflater own;
  DWORD made = 0;
  const int rc = (inflater ? inflater : &own)->Inflate(stream_type_, stored, stored_length, buffer, buffer_size, &made);
  if (rc == Z_MEM_ERROR && made == 0) {
    ReportInternalError(("wgzOpenRead failed"));
    return 0;
  }
  // As with the stream: input that ends early delivers what was made, and an error counts only
  // when nothing was made before it.
  if (rc < 0 && rc != Z_BUF_ERROR && made == 0) {
    ReportInternalError(("wgzRead failed"));
    return 0;
  }
  // Data that breaks after 500 bytes still returns 1 with a size of 500, so success alone does not
  // prove the data complete.
  if (decompressed_size) *decompressed_size = made;
  return 1;
}

// Frees only the pointer array. The list does not own its codecs; those registered below are
// static objects.
CCodecList::~CCodecList() {
  std::free(codecs_);
  codecs_ = nullptr;
  count_ = 0;
}

// Builds an array one longer and swaps it in only once it is filled, so a failed allocation leaves
// the list as it was. Ids are not checked for duplicates; Find returns the one added first.
int CCodecList::Add(CCodec* codec) {
  CCodec** grown = static_cast<CCodec**>(std::malloc((count_ + 1) * sizeof(CCodec*)));
  if (!grown) {
    ReportInternalError(("could not create a new codec"));
    return 0;
  }
  if (count_) std::memcpy(grown, codecs_, count_ * sizeof(CCodec*));
  grown[count_] = codec;
  std::free(codecs_);
  codecs_ = grown;
  ++count_;
  return 1;
}

// Takes out the first codec with this id and moves the later ones down, keeping their order. The
// codec itself is not destroyed and the array keeps its length.
int CCodecList::Remove(int id) {
  for (int i = 0; i < count_; ++i) {
    if (codecs_[i]->codec_id != id) continue;
    for (int j = i + 1; j < count_; ++j) codecs_[j - 1] = codecs_[j];
    --count_;
    return 1;
  }
  return 0;
}

CCodec* CCodecList::Find(int id) const {
  for (int i = 0; i < count_; ++i) {
    if (codecs_[i]->codec_id == id) return codecs_[i];
  }
  return nullptr;
}

int CCodecList::CompressBuffer(int id, const void* data, DWORD n, HANDLE sink, DWORD* compressed_size) {
  CCodec* codec = Find(id);
  return codec ? codec->CompressBuffer(data, n, sink, compressed_size) : 0;
}

int CCodecList::CompressFile(int id, HANDLE source, HANDLE sink, DWORD* source_size, DWORD* compressed_size,
                             CodecProgress* progress) {
  CCodec* codec = Find(id);
  return codec ? codec->CompressFile(source, sink, source_size, compressed_size, progress) : 0;
}

int CCodecList::DecompressBuffer(int id, HANDLE source, DWORD start, DWORD stored_length, void* buffer,
                                 DWORD buffer_size, DWORD* decompressed_size) {
  CCodec* codec = Find(id);
  return codec ? codec->DecompressBuffer(source, start, stored_length, buffer, buffer_size, decompressed_size) : 0;
}

int CCodecList::DecompressToFile(int id, HANDLE source, DWORD start, DWORD stored_length, HANDLE sink,
                                 DWORD* decompressed_size, DWORD expected_size, CodecProgress* progress) {
  CCodec* codec = Find(id);
  return codec ? codec->DecompressFile(source, start, stored_length, sink, decompressed_size, expected_size, progress)
               : 0;
}

// The module's codecs, registered at its start-up in the order gzip, raw deflate, zlib.
CCodecList CodecList;

namespace {

// Objects in one source file are constructed in order of definition, so CodecList and these three
// must stay above register_codecs. At exit they go in reverse order, codecs before the list, whose
// destructor does not touch them.
CGzipCodec gzip_codec;
CDeflateCodec deflate_codec;
CZlibCodec zlib_codec;

// Its constructor does the registering during static initialisation, so static initialisers in
// other source files cannot count on the codecs being there yet.
struct RegisterCodecs {
  RegisterCodecs() {
    CodecList.Add(&gzip_codec);
    CodecList.Add(&deflate_codec);
    CodecList.Add(&zlib_codec);
  }
} register_codecs;

}  // namespace
