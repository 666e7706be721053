// Writing a large vector document: 1,000 pages of 200 paths each (polylines, curves and filled
// rectangles in changing colours and widths), through the PDF writer with Flate compression.
// Prints pages per second and the output size; tools/benchmark.sh runs pdf_benchmark_cairo.py
// with the same paths beside it as the reference.
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "common/report_box.h"
#include "handler/benchmark_scene.h"
#include "handler/pdf_file.h"

namespace {

using namespace benchmark_scene;

int DrawPage(CPdfFile& pdf, int page) {
  int ok = 1;
  for (int i = 0; i < kPaths && ok; ++i) {
    const ScenePath p = MakePath(page, i);
    switch (p.kind) {
      case ScenePolyline:
        pdf.SetStrokeColor(p.color, 0);
        pdf.SetLineWidth(p.width, 0);
        ok = pdf.MoveTo(p.x[0], p.y[0]) && pdf.LineTo(p.x[1], p.y[1]) && pdf.LineTo(p.x[2], p.y[2]) &&
             pdf.LineTo(p.x[3], p.y[3]) && pdf.Stroke(0);
        break;
      case SceneCurve:
        pdf.SetStrokeColor(p.color, 0);
        pdf.SetLineWidth(p.width, 0);
        ok = pdf.MoveTo(p.x[0], p.y[0]) && pdf.CurveTo(p.x[1], p.y[1], p.x[2], p.y[2], p.x[3], p.y[3]) &&
             pdf.Stroke(0);
        break;
      case SceneRect:
        pdf.SetBrushColor(p.color);
        ok = pdf.Rectangle(p.x[0], p.y[0], p.w, p.h, 1) && pdf.Fill(2);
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
