// Numbered codecs over the compressed streams of zstream.h, and the process-wide registry that
// job files, packed containers and the PDF writer go through. The codec id is what a job file
// stores (a long record head's codec byte, a container member's codec id).
//
// Every operation returns 1 on success and 0 on failure; failures go to the error sink
// (codec/report.h), except an unregistered id, which fails silently for the caller to report.
// Every output argument may be null.
#pragma once

#include <windows.h>

#include <mutex>

class ZInflater;
struct ZStream;

// What a long copy reports its progress to (the common library's progress window is one).
class CodecProgress {
 public:
  virtual ~CodecProgress();
  virtual void SetRangeStep(int low, int high, int step) = 0;
  virtual int StepIt() = 0;
};

enum CodecId {
  CodecStored = 0,   // stored as it is; never looked up in the registry
  CodecGzip = 1,     // gzip member (stream type 1)
  CodecDeflate = 2,  // raw deflate (stream type 0), written by the graphics driver
  CodecZlib = 3,     // zlib framing with a 4096-byte window (stream type 2), written by the PDF writer
};

constexpr DWORD kCodecChunk = 32767;

class CCodec {
 public:
  explicit CCodec(int id) : codec_id(id) {}
  virtual ~CCodec();
  CCodec(const CCodec&) = delete;
  CCodec& operator=(const CCodec&) = delete;

  virtual int CompressBuffer(const void* data, DWORD n, HANDLE sink, DWORD* compressed_size);
  virtual int CompressFile(HANDLE source, HANDLE sink, DWORD* source_size, DWORD* compressed_size,
                           CodecProgress* progress);
  // One read of up to buffer_size bytes from [start, start + stored_length) of the source. Fewer
  // bytes than the buffer holds is success: the caller compares the size with what it expects.
  virtual int DecompressBuffer(HANDLE source, DWORD start, DWORD stored_length, void* buffer,
                               DWORD buffer_size, DWORD* decompressed_size);
  // Decompresses [start, start + stored_length) to the sink. With a non-zero expected size the
  // data must decompress to exactly that many bytes.
  virtual int DecompressFile(HANDLE source, DWORD start, DWORD stored_length, HANDLE sink,
                             DWORD* decompressed_size, DWORD expected_size, CodecProgress* progress);
  // Whether DecompressMemory is offered: the same result as DecompressBuffer over bytes already in
  // memory, without a stream or a file read of its own.
  virtual int UnpacksMemory() const;
  // A reader of many bodies keeps one inflater for them all (null: one for this call).
  virtual int DecompressMemory(const void* stored, DWORD stored_length, void* buffer, DWORD buffer_size,
                               DWORD* decompressed_size, ZInflater* inflater = nullptr);

  int codec_id;
};

class CZCodec : public CCodec {
 public:
  CZCodec(int id, int stream_type) : CCodec(id), stream_type_(stream_type) {}
  ~CZCodec() override;
  CZCodec(const CZCodec&) = delete;
  CZCodec& operator=(const CZCodec&) = delete;
  int CompressBuffer(const void* data, DWORD n, HANDLE sink, DWORD* compressed_size) override;
  int CompressFile(HANDLE source, HANDLE sink, DWORD* source_size, DWORD* compressed_size,
                   CodecProgress* progress) override;
  int DecompressBuffer(HANDLE source, DWORD start, DWORD stored_length, void* buffer, DWORD buffer_size,
                       DWORD* decompressed_size) override;
  int DecompressFile(HANDLE source, DWORD start, DWORD stored_length, HANDLE sink, DWORD* decompressed_size,
                     DWORD expected_size, CodecProgress* progress) override;
  // Raw deflate and zlib framing; gzip members (header checks, several members) stay with the stream.
  int UnpacksMemory() const override;
  int DecompressMemory(const void* stored, DWORD stored_length, void* buffer, DWORD buffer_size,
                       DWORD* decompressed_size, ZInflater* inflater = nullptr) override;
  int GetStreamType() const { return stream_type_; }

 private:
  ZStream* TakeWriteStream(HANDLE sink);
  void GiveBack(ZStream* stream);

  int stream_type_;
  // A finished write stream kept for the next buffer: writers compress many small buffers (a PDF
  // has a stream for every picture), and setting up zlib for each costs more than compressing it.
  std::mutex kept_lock_;
  ZStream* kept_ = nullptr;
};

class CGzipCodec : public CZCodec {
 public:
  CGzipCodec();
  ~CGzipCodec() override;
};

class CDeflateCodec : public CZCodec {
 public:
  CDeflateCodec();
  ~CDeflateCodec() override;
};

class CZlibCodec : public CZCodec {
 public:
  CZlibCodec();
  ~CZlibCodec() override;
};

class CCodecList {
 public:
  CCodecList() = default;
  ~CCodecList();
  CCodecList(const CCodecList&) = delete;
  CCodecList& operator=(const CCodecList&) = delete;

  // The registry keeps the pointer; codecs are not freed by it.
  int Add(CCodec* codec);
  // Takes a codec out of the registry (a module that must not read what it writes); 1 when it was there.
  int Remove(int id);
  CCodec* Find(int id) const;
  int GetCount() const { return count_; }

  int CompressBuffer(int id, const void* data, DWORD n, HANDLE sink, DWORD* compressed_size);
  int CompressFile(int id, HANDLE source, HANDLE sink, DWORD* source_size, DWORD* compressed_size,
                   CodecProgress* progress);
  int DecompressBuffer(int id, HANDLE source, DWORD start, DWORD stored_length, void* buffer, DWORD buffer_size,
                       DWORD* decompressed_size);
  int DecompressToFile(int id, HANDLE source, DWORD start, DWORD stored_length, HANDLE sink,
                       DWORD* decompressed_size, DWORD expected_size, CodecProgress* progress);

 private:
  int count_ = 0;
  CCodec** codecs_ = nullptr;
};

// The process-wide registry, holding the gzip, raw deflate and zlib codecs in that order from
// the module's start-up on.
extern CCodecList CodecList;
