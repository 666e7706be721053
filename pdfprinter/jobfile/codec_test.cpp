// The codecs and compressed streams against real files: round trips of every codec over buffers
// and files, streams made by Python's zlib (decoded here), and streams made here (left in
// codec_data for tools/codec_check.py to decode with Python after this program).
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "common/globals.h"
#include "common/testdata/msgbox_recorder.h"
#include "codec/codec.h"
#include "codec/zstream.h"
#include "tests/temp_folder.h"

namespace {

// The folder shared with the Python cross-check, beside the test's working folder.
const std::string kExchange = "codec_data";

std::string Sample(size_t n, unsigned seed) {
  std::string out;
  unsigned x = seed;
  while (out.size() < n) {
    x = (x * 1103515245u + 12345u) & 0x7FFFFFFF;
    if (x & 1) {
      out += "Quillforge job " + std::to_string(x % 97) + " ";
    } else {
      out += static_cast<char>((x >> 16) & 0xFF);
    }
  }
  out.resize(n);
  return out;
}

class Handle {
 public:
  Handle(const std::string& path, bool create)
      : h_(CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                       create ? CREATE_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)) {}
  ~Handle() {
    if (h_ != INVALID_HANDLE_VALUE) CloseHandle(h_);
  }
  operator HANDLE() const { return h_; }

 private:
  HANDLE h_;
};

class Codecs : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_EQ(InitCommonLibrary(GetModuleHandleA(nullptr)), 1); }
  std::string Path(const std::string& name) const { return folder.path() + "\\" + name; }
  // Decompresses the whole of a file through the registry, into a file and into a buffer.
  std::string Unpack(int id, const std::string& packed_path, DWORD start, DWORD length, size_t expected) {
    Handle source(packed_path, false);
    const std::string out_path = Path("unpacked.bin");
    {
      Handle sink(out_path, true);
      DWORD size = 0;
      EXPECT_EQ(CodecList.DecompressToFile(id, source, start, length, sink, &size, 0, nullptr), 1);
      EXPECT_EQ(size, expected);
    }
    std::vector<char> buffer(expected + 100);
    DWORD size = 0;
    EXPECT_EQ(CodecList.DecompressBuffer(id, source, start, length, buffer.data(), static_cast<DWORD>(buffer.size()),
                                         &size),
              1);
    EXPECT_EQ(size, expected);  // the true size, below the buffer's
    EXPECT_EQ(std::string(buffer.data(), size), test::read_file(out_path));
    return test::read_file(out_path);
  }
  test::TempFolder folder;
  MsgBoxRecorder boxes;
};

TEST_F(Codecs, RegistryHoldsTheThreeCodecsInOrder) {
  ASSERT_EQ(CodecList.GetCount(), 3);
  const int stream_types[] = {ZStreamGzip, ZStreamRawDeflate, ZStreamZlib};
  for (int id = 1; id <= 3; ++id) {
    auto* codec = dynamic_cast<CZCodec*>(CodecList.Find(id));
    ASSERT_NE(codec, nullptr) << id;
    EXPECT_EQ(codec->codec_id, id);
    EXPECT_EQ(codec->GetStreamType(), stream_types[id - 1]);
  }
  EXPECT_EQ(CodecList.Find(0), nullptr);
  EXPECT_EQ(CodecList.Find(4), nullptr);
  const std::string path = Path("x.bin");
  Handle sink(path, true);
  EXPECT_EQ(CodecList.CompressBuffer(4, "abc", 3, sink, nullptr), 0);
  EXPECT_EQ(CodecList.DecompressToFile(0, sink, 0, 3, sink, nullptr, 0, nullptr), 0);
  EXPECT_TRUE(boxes.calls.empty());
}

// Every codec over buffers and files, sizes around the stream buffer (16384) and the transfer
// chunk (32767). The streams stay in the exchange folder for the Python check.
TEST_F(Codecs, RoundTripsOfEveryCodecAndSize) {
  CreateDirectoryA(kExchange.c_str(), nullptr);
  const size_t sizes[] = {0, 1, 16384, 32767, 32768, 100000};
  for (int id = 1; id <= 3; ++id) {
    for (size_t n : sizes) {
      SCOPED_TRACE("codec " + std::to_string(id) + ", " + std::to_string(n) + " bytes");
      const std::string data = Sample(n, static_cast<unsigned>(n + id));
      const std::string name = kExchange + "\\buf" + std::to_string(id) + "_" + std::to_string(n);
      test::write_file(name + ".raw", data);
      const std::string packed = name + ".c" + std::to_string(id);
      DWORD compressed = 0;
      {
        Handle sink(packed, true);
        ASSERT_EQ(CodecList.CompressBuffer(id, data.data(), static_cast<DWORD>(n), sink, &compressed), 1);
      }
      const std::string bytes = test::read_file(packed);
      // Totals leave out the gzip header and trailer.
      EXPECT_EQ(bytes.size(), compressed + (id == CodecGzip && n ? 18u : 0u));
      if (n == 0) {
        EXPECT_TRUE(bytes.empty());  // not even a gzip header
        continue;
      }
      if (id == CodecZlib) {
        EXPECT_EQ(bytes.substr(0, 2), std::string("\x48\x89", 2));
      }
      EXPECT_EQ(Unpack(id, packed, 0, static_cast<DWORD>(bytes.size()), n), data);

      // The same data from a file, with a progress window to drive.
      const std::string from_file = name + "f.c" + std::to_string(id);
      test::write_file(name + "f.raw", data);
      Handle source(name + ".raw", false);
      Handle sink(from_file, true);
      DWORD source_size = 0;
      ASSERT_EQ(CodecList.CompressFile(id, source, sink, &source_size, &compressed, nullptr), 1);
      EXPECT_EQ(source_size, n);
    }
  }
  // An empty source file: success, nothing written, and an empty range decompresses to nothing.
  test::write_file(Path("empty.bin"), "");
  Handle empty(Path("empty.bin"), false);
  Handle sink(Path("empty.c1"), true);
  DWORD source_size = 7, compressed = 7;
  EXPECT_EQ(CodecList.CompressFile(CodecGzip, empty, sink, &source_size, &compressed, nullptr), 1);
  EXPECT_EQ(source_size, 0u);
  EXPECT_EQ(compressed, 0u);
  EXPECT_EQ(GetFileSize(sink, nullptr), 0u);
  DWORD out = 7;
  EXPECT_EQ(CodecList.DecompressToFile(CodecGzip, empty, 0, 0, sink, &out, 0, nullptr), 1);
  EXPECT_EQ(out, 0u);
  EXPECT_TRUE(boxes.calls.empty());
}

// Streams made by Python's zlib (tools/codec_check.py make), decoded here.
TEST_F(Codecs, DecodesStreamsMadeByPython) {
  struct Case {
    const char* name;
    int codec;
    bool accepted;
  };
  const Case cases[] = {
      {"py_gzip_two", CodecGzip, true},   // two members: their concatenation
      {"py_gzip_raw", CodecGzip, true},   // no gzip magic: inflated as raw deflate
      {"py_deflate", CodecDeflate, true},
      {"py_zlib4k", CodecZlib, true},
      {"py_zlib32k", CodecZlib, false},  // a window above 4096 bytes is a data error
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string base = kExchange + "\\" + c.name;
    const std::string packed = test::read_file(base + ".z");
    if (packed.empty()) GTEST_SKIP() << "run through ctest: the Python fixture makes " << base;
    const std::string raw = test::read_file(base + ".raw");
    if (c.accepted) {
      EXPECT_EQ(Unpack(c.codec, base + ".z", 0, static_cast<DWORD>(packed.size()), raw.size()), raw);
      EXPECT_TRUE(boxes.calls.empty());
    } else {
      Handle source(base + ".z", false);
      Handle sink(Path("bad.bin"), true);
      EXPECT_EQ(CodecList.DecompressToFile(c.codec, source, 0, static_cast<DWORD>(packed.size()), sink, nullptr, 0,
                                           nullptr),
                0);
      ASSERT_EQ(boxes.calls.size(), 1u);
      EXPECT_EQ(boxes.calls[0].inserts.at(0), "wgzRead failed");
      boxes.calls.clear();
    }
  }
}

// A compressed stream inside a larger file is read in place: nothing beyond its range is read,
// a range that ends early gives what it holds and then 0, and damage fails the read.
TEST_F(Codecs, ByteRangesAndDamage) {
  const std::string data = Sample(50000, 9);
  const std::string packed_path = Path("packed.c1");
  {
    Handle sink(packed_path, true);
    ASSERT_EQ(CodecList.CompressBuffer(CodecGzip, data.data(), static_cast<DWORD>(data.size()), sink, nullptr), 1);
  }
  const std::string packed = test::read_file(packed_path);
  const std::string prefix(37, 'P');
  // A second, different member right behind the range must not be read.
  const std::string framed_path = Path("framed.bin");
  test::write_file(framed_path, prefix + packed + packed);
  EXPECT_EQ(Unpack(CodecGzip, framed_path, 37, static_cast<DWORD>(packed.size()), data.size()), data);

  // Cut inside the data: the bytes made so far, then 0, no error.
  {
    Handle source(framed_path, false);
    ZStream* s = ZStreamOpenRead(source, 37, 37 + static_cast<DWORD>(packed.size() / 2), ZStreamGzip);
    ASSERT_NE(s, nullptr);
    std::vector<char> buffer(data.size());
    const int got = ZStreamRead(s, buffer.data(), static_cast<int>(buffer.size()));
    EXPECT_GT(got, 0);
    EXPECT_LT(got, static_cast<int>(data.size()));
    EXPECT_EQ(std::string(buffer.data(), got), data.substr(0, got));
    EXPECT_EQ(ZStreamRead(s, buffer.data(), 100), 0);
    ZStreamClose(s, nullptr, nullptr);
  }
  // A wrong CRC in the gzip trailer, and corrupt deflate data.
  std::string bad_crc = packed;
  bad_crc[bad_crc.size() - 8] ^= 0x01;
  std::string bad_data = packed;
  for (size_t i = 20; i < 60; ++i) bad_data[i] = static_cast<char>(0xFF);
  for (const std::string& damaged : {bad_crc, bad_data}) {
    test::write_file(Path("damaged.c1"), damaged);
    Handle source(Path("damaged.c1"), false);
    Handle sink(Path("out.bin"), true);
    EXPECT_EQ(CodecList.DecompressToFile(CodecGzip, source, 0, static_cast<DWORD>(damaged.size()), sink, nullptr, 0,
                                         nullptr),
              0);
    std::vector<char> buffer(data.size() + 1);
    EXPECT_EQ(CodecList.DecompressBuffer(CodecGzip, source, 0, static_cast<DWORD>(damaged.size()), buffer.data(),
                                         static_cast<DWORD>(buffer.size()), nullptr),
              0);
  }
  // A declared size that the data does not make, in either direction, fails.
  Handle source(packed_path, false);
  for (DWORD expected : {static_cast<DWORD>(data.size() - 1), static_cast<DWORD>(data.size() + 1)}) {
    Handle sink(Path("out.bin"), true);
    EXPECT_EQ(CodecList.DecompressToFile(CodecGzip, source, 0, static_cast<DWORD>(packed.size()), sink, nullptr,
                                         expected, nullptr),
              0);
  }
  // A range whose end does not fit in 32 bits.
  EXPECT_EQ(CodecList.DecompressBuffer(CodecGzip, source, 0xFFFFFF00, 0x200, nullptr, 0, nullptr), 0);
}

// Bodies already in memory unpack as the stream over the file unpacks them: whole, cut short,
// damaged, and through one inflater kept across bodies of both framings.
TEST_F(Codecs, MemoryUnpackingGivesTheStreamsResults) {
  const std::string data = Sample(20000, 5);
  ZInflater kept;
  for (int id : {CodecDeflate, CodecZlib, CodecDeflate}) {
    SCOPED_TRACE(id);
    ASSERT_EQ(CodecList.Find(id)->UnpacksMemory(), 1);
    const std::string packed_path = Path("packed.bin");
    {
      Handle sink(packed_path, true);
      ASSERT_EQ(CodecList.CompressBuffer(id, data.data(), static_cast<DWORD>(data.size()), sink, nullptr), 1);
    }
    const std::string packed = test::read_file(packed_path);
    std::string damaged = packed;
    for (size_t i = 4; i < 40; ++i) damaged[i] = static_cast<char>(0xFF);
    const struct {
      const char* what;
      std::string stored;
    } cases[] = {{"whole", packed}, {"cut in half", packed.substr(0, packed.size() / 2)}, {"damaged", damaged}};
    for (const auto& c : cases) {
      SCOPED_TRACE(c.what);
      test::write_file(Path("case.bin"), c.stored);
      Handle source(Path("case.bin"), false);
      std::vector<char> by_stream(data.size() + 1), by_memory(data.size() + 1, 'x'), by_kept(data.size() + 1, 'y');
      DWORD stream_size = 0, memory_size = 0, kept_size = 0;
      const int stream_ok = CodecList.DecompressBuffer(id, source, 0, static_cast<DWORD>(c.stored.size()),
                                                       by_stream.data(), static_cast<DWORD>(by_stream.size()),
                                                       &stream_size);
      const DWORD n = static_cast<DWORD>(c.stored.size());
      EXPECT_EQ(CodecList.Find(id)->DecompressMemory(c.stored.data(), n, by_memory.data(),
                                                     static_cast<DWORD>(by_memory.size()), &memory_size),
                stream_ok);
      EXPECT_EQ(CodecList.Find(id)->DecompressMemory(c.stored.data(), n, by_kept.data(),
                                                     static_cast<DWORD>(by_kept.size()), &kept_size, &kept),
                stream_ok);
      EXPECT_EQ(memory_size, stream_size);
      EXPECT_EQ(kept_size, stream_size);
      EXPECT_EQ(std::string(by_memory.data(), memory_size), std::string(by_stream.data(), stream_size));
      EXPECT_EQ(std::string(by_kept.data(), kept_size), std::string(by_stream.data(), stream_size));
      if (c.stored == packed) { EXPECT_EQ(std::string(by_stream.data(), stream_size), data); }
    }
  }
  // Gzip members (header checks, several members) stay with the stream.
  EXPECT_EQ(CodecList.Find(CodecGzip)->UnpacksMemory(), 0);
}

// A byte sink of the caller's own that keeps what it is given and refuses after a number of writes.
struct Collect : ZByteSink {
  int Write(const void* data, DWORD n) override {
    bytes.append(static_cast<const char*>(data), n);
    return fail_after-- > 0;
  }
  std::string bytes;
  int fail_after = 1000;
};

// The stream layer over a byte sink of the caller's own, as the graphics driver writes.
TEST_F(Codecs, WriteStreamOverASinkObject) {
  Collect sink;
  const std::string data = Sample(70000, 3);
  ZStream* s = ZStreamOpenWriteTo(&sink, ZStreamRawDeflate);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(ZStreamWrite(s, data.data(), static_cast<int>(data.size())), static_cast<int>(data.size()));
  DWORD in = 0, out = 0;
  EXPECT_EQ(ZStreamClose(s, &in, &out), 0);
  EXPECT_EQ(in, data.size());
  EXPECT_EQ(out, sink.bytes.size());
  test::write_file(Path("sink.c2"), sink.bytes);
  EXPECT_EQ(Unpack(CodecDeflate, Path("sink.c2"), 0, out, data.size()), data);

  // A sink that refuses fails the close and leaves the totals alone.
  Collect refusing;
  refusing.fail_after = 0;
  s = ZStreamOpenWriteTo(&refusing, ZStreamZlib);
  ASSERT_NE(s, nullptr);
  ZStreamWrite(s, data.data(), 100);
  in = out = 5;
  EXPECT_EQ(ZStreamClose(s, &in, &out), Z_ERRNO);
  EXPECT_EQ(in, 5u);
  EXPECT_EQ(ZStreamWrite(nullptr, "x", 1), Z_STREAM_ERROR);
  EXPECT_EQ(ZStreamRead(nullptr, nullptr, 1), Z_STREAM_ERROR);
  EXPECT_EQ(ZStreamOpenWriteTo(&sink, 3), nullptr);
}

// A finished stream kept for the next data gives, body after body, the bytes a stream opened anew
// for each gives, with totals of each body alone; a finish that fails frees the stream.
TEST_F(Codecs, AFinishedStreamCompressesTheNextBodyAsANewStream) {
  const std::string bodies[] = {Sample(300, 1), Sample(70000, 2), Sample(1, 3), Sample(5000, 4)};
  for (int type : {ZStreamRawDeflate, ZStreamZlib}) {
    SCOPED_TRACE("stream type " + std::to_string(type));
    Collect kept_sink;
    ZStream* kept = ZStreamOpenWriteTo(&kept_sink, type);
    ASSERT_NE(kept, nullptr);
    for (const std::string& body : bodies) {
      Collect fresh_sink;
      ZStream* fresh = ZStreamOpenWriteTo(&fresh_sink, type);
      ASSERT_NE(fresh, nullptr);
      ZStreamWrite(fresh, body.data(), static_cast<int>(body.size()));
      DWORD fresh_in = 0, fresh_out = 0;
      ASSERT_EQ(ZStreamClose(fresh, &fresh_in, &fresh_out), 0);
      kept_sink.bytes.clear();
      ZStreamWrite(kept, body.data(), static_cast<int>(body.size()));
      DWORD in = 0, out = 0;
      ASSERT_EQ(ZStreamFinish(kept, &in, &out), 0);
      EXPECT_EQ(kept_sink.bytes, fresh_sink.bytes) << body.size() << " bytes";
      EXPECT_EQ(in, body.size());
      EXPECT_EQ(out, fresh_out);
    }
    // A sink that refuses fails the finish; the stream is gone with it (nothing leaks, nothing
    // to free).
    kept_sink.fail_after = 0;
    ZStreamWrite(kept, bodies[1].data(), static_cast<int>(bodies[1].size()));
    EXPECT_EQ(ZStreamFinish(kept, nullptr, nullptr), Z_ERRNO);
  }
  EXPECT_EQ(ZStreamFinish(nullptr, nullptr, nullptr), Z_STREAM_ERROR);
}

}  // namespace
