/*
 * Stands in for a real printer by keeping each printed page as an enhanced metafile in memory. The
 * print system opens devices that share its list of jobs, so what they record outlives them. A
 * device adds a job, then a page entry for each page opened, and attaches the metafile to that
 * entry when the page closes. Texts and pictures noted meanwhile go to the same entry. Calls must
 * nest: OpenJob, OpenPage, drawing and Noted, ClosePage, CloseJob.
 */
#include "printer_recording.h"

#include <algorithm>
#include <cmath>

namespace forms {

// Rounds sheet and margin separately, then subtracts, so offsets and printable area add up exactly
// to the sheet: 210 mm at 600 dpi gives 4961 units, a 5 mm margin 118, leaving a width of 4725.
PageGeometry SheetGeometry(double width_mm, double height_mm, int dpi_x, int dpi_y, double margin_mm) {
  auto units = [](double mm, int dpi) { return static_cast<int>(std::lround(mm * dpi / 25.4)); };
  PageGeometry g;
  g.dpi_x = dpi_x;
  g.dpi_y = dpi_y;
  g.sheet_width = units(width_mm, dpi_x);
  g.sheet_height = units(height_mm, dpi_y);
  g.offset_x = units(margin_mm, dpi_x);
  g.offset_y = units(margin_mm, dpi_y);
  g.width = g.sheet_width - 2 * g.offset_x;
  g.height = g.sheet_height - 2 * g.offset_y;
  return g;
}

namespace {

// The resolutions swap along with the extents, so a printer with unequal dpi keeps its physical
// sheet size.
PageGeometry turned(const PageGeometry& p) {
  PageGeometry g;
  g.dpi_x = p.dpi_y;
  g.dpi_y = p.dpi_x;
  g.width = p.height;
  g.height = p.width;
  g.offset_x = p.offset_y;
  g.offset_y = p.offset_x;
  g.sheet_width = p.sheet_height;
  g.sheet_height = p.sheet_width;
  return g;
}

class RecordingDevice : public PrintDevice {
 public:
  RecordingDevice(std::string name, PageGeometry portrait, int default_orientation, std::vector<RecordedJob>& jobs)
      : name_(std::move(name)), portrait_(portrait), default_(default_orientation), jobs_(jobs) {}
  ~RecordingDevice() override {
    if (page_dc_) DeleteEnhMetaFile(CloseEnhMetaFile(page_dc_));
    if (measure_dc_) DeleteDC(measure_dc_);
  }
  const std::string& DeviceName() const override { return name_; }
  int DefaultOrientation() const override { return default_; }
  std::optional<PageGeometry> Geometry(int orientation) override {
    return orientation == vbPRORLandscape ? turned(portrait_) : portrait_;
  }
  HDC MeasureDC() override {
    if (!measure_dc_) measure_dc_ = CreateCompatibleDC(nullptr);
    return measure_dc_;
  }
  bool OpenJob(const std::string& doc_name) override {
    jobs_.push_back(RecordedJob{name_, doc_name, {}, false});
    job_ = jobs_.size() - 1;
    return true;
  }
  HDC OpenPage(int orientation) override {
    // Refuses a second page while one is open, and any page without a job.
    if (page_dc_ || job_ >= jobs_.size()) return nullptr;
    const PageGeometry g = *Geometry(orientation);
    // The frame is the sheet in 0.01 mm; the window maps device units onto it, so a playback
    // of the page has the sheet's size whatever the reference screen is.
    RECT frame{0, 0, static_cast<LONG>(std::lround(g.sheet_width * 2540.0 / g.dpi_x)),
               static_cast<LONG>(std::lround(g.sheet_height * 2540.0 / g.dpi_y))};
    HDC dc = CreateEnhMetaFileA(nullptr, nullptr, &frame, nullptr);
    if (!dc) return nullptr;
    const double px_per_mm_x = static_cast<double>(GetDeviceCaps(dc, HORZRES)) / std::max(1, GetDeviceCaps(dc, HORZSIZE));
    const double px_per_mm_y = static_cast<double>(GetDeviceCaps(dc, VERTRES)) / std::max(1, GetDeviceCaps(dc, VERTSIZE));
    SetMapMode(dc, MM_ANISOTROPIC);
    SetWindowExtEx(dc, g.sheet_width, g.sheet_height, nullptr);
    // The viewport is the frame in reference screen pixels: 21002 hundredths of a millimetre at
    // 3.78 pixels per mm give 794. The extents count only because the anisotropic mode was set
    // before them.
    SetViewportExtEx(dc, static_cast<int>(std::lround(frame.right / 100.0 * px_per_mm_x)),
                     static_cast<int>(std::lround(frame.bottom / 100.0 * px_per_mm_y)), nullptr);
    // The negative origin puts logical (0, 0) at the printable area's corner, one margin inside
    // the sheet.
    SetWindowOrgEx(dc, -g.offset_x, -g.offset_y, nullptr);
    RecordedPage page;
    page.orientation = orientation;
    page.geometry = g;
    jobs_[job_].pages.push_back(std::move(page));
    page_dc_ = dc;
    return dc;
  }
  bool ClosePage() override {
    if (!page_dc_) return false;
    HENHMETAFILE emf = CloseEnhMetaFile(page_dc_);
    page_dc_ = nullptr;
    if (!emf) return false;
    // The deleter frees the metafile when the last copy of the pointer goes.
    current().emf_ = std::shared_ptr<void>(emf, [](void* h) { DeleteEnhMetaFile(static_cast<HENHMETAFILE>(h)); });
    return true;
  }
  bool CloseJob() override {
    if (job_ >= jobs_.size()) return false;
    jobs_[job_].ended = true;
    job_ = static_cast<size_t>(-1);
    return true;
  }
  void Noted(const PrintedText& text) override {
    if (page_dc_) current().texts.push_back(text);
  }
  void Noted(const PrintedPicture& picture) override {
    if (page_dc_) current().pictures.push_back(picture);
  }

 private:
  // Valid only with a job open that has a page.
  RecordedPage& current() { return jobs_[job_].pages.back(); }

  std::string name_;
  PageGeometry portrait_;
  int default_;
  std::vector<RecordedJob>& jobs_;
  // An index, as the list may reallocate; the largest value means no job and fails every size
  // check.
  size_t job_ = static_cast<size_t>(-1);
  HDC page_dc_ = nullptr;
  HDC measure_dc_ = nullptr;
};

}  // namespace

RecordingPrintSystem::RecordingPrintSystem(std::vector<std::string> names, PageGeometry portrait,
                                           int default_orientation)
    : names_(std::move(names)), portrait_(portrait), default_orientation_(default_orientation) {}

// Runs while the job list still exists, so the printer object can end its job into it.
RecordingPrintSystem::~RecordingPrintSystem() {
  // The printer object must not keep a device that points into this system.
  if (&print_system() == this) set_print_system(nullptr);
}

// Names must match exactly; only successful opens are counted.
std::unique_ptr<PrintDevice> RecordingPrintSystem::Open(const std::string& device_name) {
  if (!portrait_.usable() || std::find(names_.begin(), names_.end(), device_name) == names_.end()) return nullptr;
  ++opened_;
  return std::make_unique<RecordingDevice>(device_name, portrait_, default_orientation_, jobs_);
}

}  // namespace forms
