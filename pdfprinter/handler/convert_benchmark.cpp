// Converting a large vector job: the scene of pdf_benchmark (1,000 pages of 200 paths: polylines,
// curves and filled rectangles in changing colours and widths) written as a job file at 600 dpi
// with the record builders, then converted to PDF by the converter. Prints pages per second and
// the output size; beside it, in the same process, the reference: zlib deflating the page content
// streams of that PDF alone, which bounds what the conversion can reach. tools/benchmark.sh runs
// pdf_benchmark_cairo.py with the same paths beside it as the native reference.
// Usage: convert_benchmark <job file to write> <PDF to write>
#include <windows.h>
#include <zlib.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "common/testdata/msgbox_printer.h"
#include "handler/benchmark_scene.h"
#include "handler/convert_fixture.h"
#include "handler/pdf_converter.h"
#include "handler/pdf_test_util.h"

namespace {

using namespace benchmark_scene;
constexpr WORD kDpi = 600;

std::int16_t Device(double points) { return static_cast<std::int16_t>(points * kDpi / 72 + 0.5); }

convert_fixture::JobPage ScenePage(int page) {
  convert_fixture::JobPage out;
  out.width = Device(612);
  out.length = Device(792);
  for (int i = 0; i < kPaths; ++i) {
    const ScenePath p = MakePath(page, i);
    const QfColor color = convert_fixture::Rgb(p.color);
    std::vector<Point16> points;
    for (int k = 0; k < 4; ++k) points.push_back({Device(p.x[k]), Device(p.y[k])});
    QfGraphicsState s = {};
    if (p.kind == SceneRect) {
      s.flags = kQfStateBrushColor;
      s.brush_color = color;
      out.State(s);
      const std::int16_t right = static_cast<std::int16_t>(points[0].x + Device(p.w));
      const std::int16_t bottom = static_cast<std::int16_t>(points[0].y + Device(p.h));
      out.PathEx(OpFillPathEx, {convert_fixture::Box(points[0].x, points[0].y, right, bottom)});
      continue;
    }
    s.flags = kQfStatePenColor | kQfStatePenWidth;
    s.pen_color = color;
    s.pen_width = static_cast<WORD>(Device(p.width));
    out.State(s);
    out.PathEx(OpStrokePathEx, {QfFigure{static_cast<BYTE>(p.kind == SceneCurve ? 1 | 2 | 0x10 : 1 | 2), points}});
  }
  return out;
}

double Since(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: convert_benchmark <job file to write> <PDF to write>\n");
    return 2;
  }
  MsgBoxPrinter boxes;
  const std::string job = argv[1], pdf_path = argv[2];
  {
    std::vector<convert_fixture::JobPage> pages;
    pages.reserve(kPages);
    for (int page = 0; page < kPages; ++page) pages.push_back(ScenePage(page));
    if (!convert_fixture::WriteConvertJob(job, pages, kDpi)) return 1;
  }
  auto t0 = std::chrono::steady_clock::now();
  {
    CPdfConverter converter("Quillforge");
    CPdfDocSettings settings;
    settings.Title = "Benchmark";
    if (!converter.Convert({ConversionJob{job, {}}}, pdf_path.c_str(), nullptr, settings, nullptr)) return 1;
  }
  const double convert = Since(t0);
  WIN32_FILE_ATTRIBUTE_DATA data = {};
  GetFileAttributesExA(job.c_str(), GetFileExInfoStandard, &data);
  const double job_kb = data.nFileSizeLow / 1024.0;
  GetFileAttributesExA(pdf_path.c_str(), GetFileExInfoStandard, &data);
  const double pdf_kb = data.nFileSizeLow / 1024.0;

  // The reference: the page content streams of the PDF, inflated back, deflated once more by zlib
  // at the writer's level.
  const pdftest::ParsedPdf parsed = pdftest::ParsePdf(pdf_path);
  if (!parsed.error.empty()) {
    std::fprintf(stderr, "%s\n", parsed.error.c_str());
    return 1;
  }
  std::vector<std::string> contents;
  std::size_t content_bytes = 0;
  for (const auto& [number, object] : parsed.objects) {
    if (object.body.find("/FlateDecode") == std::string::npos || object.body.find("/Subtype") != std::string::npos)
      continue;
    contents.push_back(pdftest::Inflate(pdftest::StreamBytes(parsed, number)));
    content_bytes += contents.back().size();
  }
  std::vector<Bytef> out;
  std::size_t deflated = 0;
  t0 = std::chrono::steady_clock::now();
  for (const std::string& c : contents) {
    uLongf size = compressBound(static_cast<uLong>(c.size()));
    out.resize(size);
    if (compress2(out.data(), &size, reinterpret_cast<const Bytef*>(c.data()), static_cast<uLong>(c.size()),
                  Z_DEFAULT_COMPRESSION) != Z_OK)
      return 1;
    deflated += size;
  }
  const double reference = Since(t0);

  std::printf("%-44s %5d pages  %8.3f s  %8.1f pages/s  %8.1f KB  (job file %.1f KB)\n",
              "converter (Wine), job file to PDF", kPages, convert, kPages / convert, pdf_kb, job_kb);
  std::printf("%-44s %5u strms  %8.3f s  %8.1f pages/s  %8.1f KB  (%.1f KB unpacked)\n",
              "reference, zlib deflate of the content", static_cast<unsigned>(contents.size()), reference,
              kPages / reference, deflated / 1024.0, content_bytes / 1024.0);
  std::printf("the conversion takes %.1f times as long as deflating its content streams alone\n",
              convert / reference);
  return 0;
}
