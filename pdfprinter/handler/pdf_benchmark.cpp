// Writing a large vector document: 1,000 pages of 200 paths each (polylines, curves and filled
// rectangles in changing colours and widths), through the PDF writer with Flate compression.
// Prints pages per second and the output size; tools/benchmark.sh runs pdf_benchmark_cairo.py
// with the same paths beside it as the reference.
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "common/report_box.h"
#include "handler/pdf_file.h"

namespace {

constexpr int kPages = 1000;
constexpr int kPaths = 200;

// The same generator as the reference script: a 32-bit linear congruential sequence.
struct Lcg {
  explicit Lcg(unsigned seed) : state(seed) {}
  unsigned Next() {
    state = state * 1664525u + 1013904223u;
    return state >> 8;
  }
  double Unit() { return (Next() & 0xFFFF) / 65535.0; }
  unsigned state;
};

int DrawPage(CPdfFile& pdf, int page) {
  int ok = 1;
  for (int i = 0; i < kPaths && ok; ++i) {
    Lcg r(static_cast<unsigned>(page * 1000 + i));
    const COLORREF color = RGB(r.Next() & 255, r.Next() & 255, r.Next() & 255);
    const double width = 0.5 + 3.5 * r.Unit();
    double x[4], y[4];
    for (int k = 0; k < 4; ++k) {
      x[k] = 20 + 572 * r.Unit();
      y[k] = 20 + 752 * r.Unit();
    }
    switch (i % 3) {
      case 0:
        pdf.SetStrokeColor(color, 0);
        pdf.SetLineWidth(width, 0);
        ok = pdf.MoveTo(x[0], y[0]) && pdf.LineTo(x[1], y[1]) && pdf.LineTo(x[2], y[2]) && pdf.LineTo(x[3], y[3]) &&
             pdf.Stroke(0);
        break;
      case 1:
        pdf.SetStrokeColor(color, 0);
        pdf.SetLineWidth(width, 0);
        ok = pdf.MoveTo(x[0], y[0]) && pdf.CurveTo(x[1], y[1], x[2], y[2], x[3], y[3]) && pdf.Stroke(0);
        break;
      default:
        pdf.SetBrushColor(color);
        ok = pdf.Rectangle(x[0], y[0], 10 + 60 * r.Unit(), 10 + 60 * r.Unit(), 1) && pdf.Fill(2);
        break;
    }
  }
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  const char* path = argc > 1 ? argv[1] : "pdf_benchmark.pdf";
  ScopedMsgBoxReports reports;  // the program edge: what the libraries report is shown in boxes
  const auto t0 = std::chrono::steady_clock::now();
  CPdfFile pdf;
  CPdfDocSettings settings;
  settings.Title = "Benchmark";
  if (!pdf.Open(path, settings)) return 1;
  const RECT paper = {0, 0, 612, 792};
  for (int page = 0; page < kPages; ++page) {
    if (!pdf.StartPage(paper, paper, 72) || !DrawPage(pdf, page) || !pdf.WritePage()) return 1;
  }
  if (!pdf.Close(nullptr, nullptr)) return 1;
  const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  WIN32_FILE_ATTRIBUTE_DATA data = {};
  GetFileAttributesExA(path, GetFileExInfoStandard, &data);
  std::printf("%-44s %5d pages  %8.3f s  %8.1f pages/s  %8.1f KB\n", "PDF writer (Wine), Flate", kPages, secs,
              kPages / secs, data.nFileSizeLow / 1024.0);
  return 0;
}
