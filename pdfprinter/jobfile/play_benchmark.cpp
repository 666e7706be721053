// Playback speed: a 1,000-page job file of mixed records (state changes, clipping, paths, packed
// paths, bitmaps, text runs, old-style text, shapes, image heads), written with the record
// builders and played by the job-file class in whole-document and page-by-page playback. Beside
// it, in the same run, the reference: a plain raw inflate (zlib) of the same packed record bodies
// that playback unpacks, which is a floor for what reading those records can cost.
// Usage: play_benchmark <job file to write>
#include <windows.h>
#include <zlib.h>

#include <cstdio>
#include <string>
#include <vector>

#include "common/testdata/msgbox_printer.h"
#include "jobfile/play_fixture.h"
#include "jobfile/qffile.h"

namespace {

double Seconds(LARGE_INTEGER a, LARGE_INTEGER b) {
  LARGE_INTEGER f;
  QueryPerformanceFrequency(&f);
  return double(b.QuadPart - a.QuadPart) / double(f.QuadPart);
}

LARGE_INTEGER Now() {
  LARGE_INTEGER t;
  QueryPerformanceCounter(&t);
  return t;
}

// A player that draws nothing and counts what reaches it.
class CountingPlayer : public CQfFile {
 public:
  DWORD records = 0;
  DWORD texts = 0;

 protected:
  int FilterOpcode(QfOpcode*) override {
    ++records;
    return 1;
  }
  int DrawTextRun(Point16, const char*, DWORD, const int*, const wchar_t*, DWORD, const int*, const WORD*,
                  const Rect16*) override {
    ++texts;
    return 1;
  }
};

struct Packed {
  std::vector<BYTE> stored;
  DWORD unpacked = 0;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: play_benchmark <job file to write>\n");
    return 2;
  }
  MsgBoxPrinter boxes;
  const std::string path = argv[1];
  play_fixture::Options options;
  options.pages = 1000;
  LARGE_INTEGER t0 = Now();
  const play_fixture::Facts facts = play_fixture::WriteJob(path, options);
  const double write_time = Seconds(t0, Now());

  // The packed bodies, read as stored.
  std::vector<Packed> packed;
  DWORD file_size = 0, stored_bytes = 0, unpacked_bytes = 0;
  {
    CQfFile file;
    if (!file.Open(path.c_str(), 0, 0, nullptr)) return 1;
    file_size = file.GetFileSize();
    file.Seek(4);
    for (QfOpcode op; file.ReadOpcodeHeader(&op, CQfFile::ReadHeadOnly);) {
      if (op.codec) {
        Packed p;
        p.stored.resize(QfStoredLength(op));
        if (!file.Read(p.stored.data(), QfStoredLength(op))) return 1;
        p.unpacked = op.decompressed_length;
        stored_bytes += QfStoredLength(op);
        unpacked_bytes += op.decompressed_length;
        packed.push_back(std::move(p));
      }
      if (op.type == OpEndOfData || !file.SkipOpcode(&op)) break;
    }
  }
  std::printf("job file: %lu pages, %lu records, %lu bytes, %u packed records (%lu bytes, %lu unpacked); written in %.1f ms\n",
              static_cast<unsigned long>(options.pages), static_cast<unsigned long>(facts.records),
              static_cast<unsigned long>(file_size), static_cast<unsigned>(packed.size()),
              static_cast<unsigned long>(stored_bytes), static_cast<unsigned long>(unpacked_bytes), write_time * 1000);

  const int kRounds = 5;
  // Whole document. One pass first, untimed for both sides: under an emulator the first run of
  // any code includes translating it.
  CountingPlayer player;
  if (!player.Open(path.c_str(), 0, 0, nullptr) || !player.Play(CQfFile::PlayDocument, 0)) return 1;
  player.records = 0;
  t0 = Now();
  for (int r = 0; r < kRounds; ++r) {
    if (!player.Play(CQfFile::PlayDocument, 0)) return 1;
  }
  const double whole = Seconds(t0, Now());
  const DWORD whole_records = player.records;
  // Page by page.
  player.records = 0;
  t0 = Now();
  for (int r = 0; r < kRounds; ++r) {
    for (DWORD p = 0; p < player.GetNumPages(1); ++p) {
      if (!player.Play(CQfFile::PlayPage, p)) return 1;
    }
  }
  const double pages = Seconds(t0, Now());
  const DWORD page_records = player.records;

  // The reference: the same packed bodies through zlib's raw inflate.
  std::vector<BYTE> out;
  DWORD inflated = 0;
  for (int r = -1; r < kRounds; ++r) {
    if (r == 0) {
      t0 = Now();
      inflated = 0;
    }
    for (const Packed& p : packed) {
      out.resize(p.unpacked);
      z_stream z = {};
      if (inflateInit2(&z, -MAX_WBITS) != Z_OK) return 1;
      z.next_in = const_cast<BYTE*>(p.stored.data());
      z.avail_in = static_cast<uInt>(p.stored.size());
      z.next_out = out.data();
      z.avail_out = static_cast<uInt>(out.size());
      const int rc = inflate(&z, Z_FINISH);
      inflateEnd(&z);
      if (rc != Z_STREAM_END || z.total_out != p.unpacked) return 1;
      inflated += p.unpacked;
    }
  }
  const double reference = Seconds(t0, Now());

  const double mb = 1024.0 * 1024.0;
  std::printf("playback, whole document: %.1f ms per pass, %.0f records/s, %.1f MB/s of job file\n",
              whole / kRounds * 1000, whole_records / whole, file_size * double(kRounds) / whole / mb);
  std::printf("playback, page by page:   %.1f ms per pass, %.0f records/s\n", pages / kRounds * 1000,
              page_records / pages);
  std::printf("reference, zlib raw inflate of the same packed bodies: %.2f ms per pass, %.0f bodies/s, %.1f MB/s unpacked\n",
              reference / kRounds * 1000, packed.size() * double(kRounds) / reference, inflated / reference / mb);
  std::printf("playback of the whole document takes %.1f times as long as inflating its packed bodies alone\n",
              whole / reference);
  return 0;
}
