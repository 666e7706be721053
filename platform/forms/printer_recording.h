// A print system for tests: printers that exist only in memory. Every page becomes an enhanced
// metafile (the same drawing calls a printer gets, kept as records), and the jobs, pages,
// orientations, texts and pictures are kept in a list that tests read.
#pragma once

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "printer.h"

namespace forms {

struct RecordedPage {
  int orientation = vbPRORPortrait;
  PageGeometry geometry;
  std::vector<PrintedText> texts;
  std::vector<PrintedPicture> pictures;
  // The page's metafile: logical units are device units, the origin the printable area's corner;
  // its frame is the whole sheet. Null while the page is being drawn or when it failed.
  HENHMETAFILE emf() const { return static_cast<HENHMETAFILE>(emf_.get()); }
  std::shared_ptr<void> emf_;
};

struct RecordedJob {
  std::string device_name, doc_name;
  std::vector<RecordedPage> pages;
  bool ended = false;  // EndDoc came
};

// A sheet of width x height millimetres at a resolution, with an unprintable margin all round.
PageGeometry SheetGeometry(double width_mm, double height_mm, int dpi_x, int dpi_y, double margin_mm);

class RecordingPrintSystem : public PrintSystem {
 public:
  // Printers of these names; each prints on sheets of `portrait` (landscape turns it) and starts
  // in `default_orientation`. The first name is the default printer.
  RecordingPrintSystem(std::vector<std::string> names, PageGeometry portrait,
                       int default_orientation = vbPRORPortrait);
  ~RecordingPrintSystem() override;

  std::vector<std::string> PrinterNames() override { return names_; }
  std::string DefaultPrinterName() override { return names_.empty() ? std::string() : names_.front(); }
  std::unique_ptr<PrintDevice> Open(const std::string& device_name) override;

  const std::vector<RecordedJob>& jobs() const { return jobs_; }
  std::vector<RecordedJob>& jobs() { return jobs_; }
  int opened() const { return opened_; }  // devices opened so far

 private:
  std::vector<std::string> names_;
  PageGeometry portrait_;
  int default_orientation_;
  std::vector<RecordedJob> jobs_;
  int opened_ = 0;
};

}  // namespace forms
