// Subsetting speed and size: DejaVu Sans cut down to the glyphs of 100 characters, as the PDF
// writer does it (parse, subset, new family name, the PDF's tables, whole program in memory).
// Prints its figures and writes the glyph list for hb-subset, which tools/benchmark.sh runs on
// the same font and glyphs right after.
// Usage: ttf_benchmark <font> <glyph list out> <subset out>
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "jobfile/ttf.h"
#include "jobfile/ttf_test_support.h"

namespace {

class PdfTtf : public CTtf {
 public:
  using CTtf::CTtf;
  ~PdfTtf() override;
  int IsTableWanted(const CTtfTable* entry, DWORD) override {
    for (const char* tag : {"cmap", "cvt ", "fpgm", "glyf", "head", "hhea", "hmtx", "loca", "maxp", "name", "post", "prep"})
      if (entry->Is(tag)) return 1;
    return 0;
  }
};
PdfTtf::~PdfTtf() = default;

double Seconds(LARGE_INTEGER a, LARGE_INTEGER b) {
  LARGE_INTEGER f;
  QueryPerformanceFrequency(&f);
  return double(b.QuadPart - a.QuadPart) / double(f.QuadPart);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: ttf_benchmark <font> <glyph list out> <subset out>\n");
    return 2;
  }
  fonttest::QuietBoxes boxes;
  const fonttest::Bytes source = fonttest::ReadWhole(argv[1]);
  if (source.empty()) return 1;
  // 100 characters: printable ASCII and six umlauts.
  std::vector<WORD> chars;
  for (WORD c = 0x21; c <= 0x7E; ++c) chars.push_back(c);
  for (WORD c : {0xC4, 0xD6, 0xDC, 0xE4, 0xF6, 0xFC}) chars.push_back(c);
  fonttest::Bytes work = source;
  std::vector<WORD> glyphs(chars.size());
  {
    CTtf probe(work.data(), DWORD(work.size()));
    if (!probe.Parse()) return 1;
    for (size_t i = 0; i < chars.size(); ++i) glyphs[i] = probe.LookupGlyph(chars[i]);
  }
  FILE* list = std::fopen(argv[2], "w");
  for (size_t i = 0; i < glyphs.size(); ++i) std::fprintf(list, "%s%u", i ? "," : "", glyphs[i]);
  std::fclose(list);

  const int kRounds = 40;
  double parse_subset = 0, whole = 0;
  fonttest::Bytes result;
  for (int round = 0; round < kRounds; ++round) {
    std::memcpy(work.data(), source.data(), source.size());
    std::vector<WORD> codes(chars), ask(glyphs);
    LARGE_INTEGER t0, t1, t2;
    QueryPerformanceCounter(&t0);
    PdfTtf ttf(work.data(), DWORD(work.size()));
    if (!ttf.Parse() || !ttf.CreateSubset(codes.data(), ask.data(), int(ask.size()), 0x11)) return 1;
    QueryPerformanceCounter(&t1);
    TtfFaceName entries[2] = {{1, 0, 0, {'S', 'u', 'b'}}, {3, 1, 0x409, {'S', 0, 'u', 0, 'b', 0}}};
    BYTE* out;
    DWORD length;
    ttf.SetFamilyName(entries, 2, nullptr, 0, 0);
    ttf.DropUnwantedTables();
    if (!ttf.GetFontFileData(&out, &length)) return 1;
    QueryPerformanceCounter(&t2);
    parse_subset += Seconds(t0, t1);
    whole += Seconds(t0, t2);
    result.assign(out, out + length);
    std::free(out);
  }
  fonttest::WriteWhole(argv[3], result);
  std::printf("font                  %s (%u bytes)\n", argv[1], unsigned(source.size()));
  std::printf("glyphs asked          %u\n", unsigned(glyphs.size()));
  std::printf("CTtf parse+subset     %.3f ms per font (mean of %d)\n", 1000 * parse_subset / kRounds, kRounds);
  std::printf("CTtf whole program    %.3f ms per font (parse, subset, rename, PDF tables, written)\n",
              1000 * whole / kRounds);
  std::printf("CTtf output size      %u bytes\n", unsigned(result.size()));
  return 0;
}
