/*
 * Draws job pages through the reader library onto white bitmaps, for tests to compare or write to
 * disk. Each entry point creates a ReaderLibrary, opens the job in an OpenJob and draws, so on
 * return the file closes first, the library is released next and the registry value is put back
 * last. Draw sizes a canvas from the page's paper and fills it through DrawInto; DrawPageOn skips
 * that sizing and uses the caller's canvas. Failures travel back as text, not as exceptions.
 */
#include "jobfile/library_pages.h"

#include "common/globals.h"
#include "common/testdata/handler_log.h"

namespace library_pages {

namespace {

constexpr const char* kProductKey = "Software\\Tavrin Software\\Quillforge2";

// An open job file of the library, closed with the object.
class OpenJob {
 public:
  OpenJob(CQfReaderApi* api, const std::string& path) : api_(api), h_(api->OpenFile(path.c_str(), 0, 0)) {}
  ~OpenJob() {
    if (h_) api_->CloseFile(h_);
  }
  // A copy would close the same handle a second time.
  OpenJob(const OpenJob&) = delete;
  OpenJob& operator=(const OpenJob&) = delete;
  QfReaderHandle get() const { return h_; }

 private:
  CQfReaderApi* api_;
  QfReaderHandle h_;
};

// The page's paper at `dpi` (0: its own resolution) in pixels; false when the page has none.
bool PaperPixels(CQfReaderApi* api, QfReaderHandle h, DWORD page, int dpi, SIZE* size, std::string* error) {
  RECT paper{};
  const int resolution = api->GetResolution(h);
  // The resolution divides in the scaling below, so zero or less is refused together with a
  // missing rectangle.
  if (!api->GetPaperRect(h, static_cast<int>(page), &paper) || resolution <= 0) {
    *error = "no paper or resolution for page " + std::to_string(page);
    return false;
  }
  // With dpi 0 multiplier and divisor are equal and the size stays in device units. Paper 4960
  // units wide at resolution 600 and dpi 100 gives 4960 * 100 / 600 = 826.7, which MulDiv rounds
  // to 827.
  const int scale = dpi ? dpi : resolution;
  // The size pdftoppm gives a page of the paper's size in points at this resolution.
  size->cx = MulDiv(paper.right - paper.left, scale, resolution);
  size->cy = MulDiv(paper.bottom - paper.top, scale, resolution);
  return true;
}

// Mode 1 places the paper on the target, mode 2 the printable page.
bool DrawInto(CQfReaderApi* api, QfReaderHandle h, DWORD page, SIZE size, int mode, HDC dc, std::string* error) {
  RECT target{0, 0, size.cx, size.cy};
  if (api->DrawPage(h, static_cast<int>(page), dc, &target, mode, 0, nullptr) != 1) {
    *error = "page " + std::to_string(page) + " does not draw";
    return false;
  }
  // GDI may hold drawing calls back in a batch; the flush completes them before anything reads the
  // bitmap's memory directly.
  GdiFlush();
  return true;
}

std::unique_ptr<test::WhiteCanvas> Draw(CQfReaderApi* api, QfReaderHandle h, DWORD page, int dpi, std::string* error) {
  SIZE paper{};
  if (!PaperPixels(api, h, page, dpi, &paper, error)) return nullptr;
  auto canvas = std::make_unique<test::WhiteCanvas>(paper.cx, paper.cy);
  if (!DrawInto(api, h, page, paper, 1, canvas->dc, error)) return nullptr;
  return canvas;
}

}  // namespace

SilentBoxes::SilentBoxes() {
  HKEY key = nullptr;
  // If the key cannot be opened, key_ stays empty and the destructor leaves the registry alone.
  if (RegCreateKeyExA(HKEY_CURRENT_USER, kProductKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) !=
      ERROR_SUCCESS)
    return;
  key_.reset(key);
  DWORD size = sizeof old_;
  // Read before the value is overwritten; had_ tells the destructor whether to restore a number or
  // to delete the value.
  had_ = RegQueryValueExA(key, "Silent", nullptr, nullptr, reinterpret_cast<BYTE*>(&old_), &size) == ERROR_SUCCESS;
  const DWORD on = 1;
  RegSetValueExA(key, "Silent", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&on), sizeof on);
}

SilentBoxes::~SilentBoxes() {
  if (!key_) return;
  if (had_) {
    RegSetValueExA(key_.get(), "Silent", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&old_), sizeof old_);
  } else {
    RegDeleteValueA(key_.get(), "Silent");
  }
}

bool ReaderLibrary::StartCommonLibrary() {
  // A reader file name that is already set means start-up has run, so it is not repeated for each
  // object.
  return CommonGlobals.ReaderFile || InitCommonLibrary(GetModuleHandleA(nullptr));
}

ReaderLibrary::ReaderLibrary() {
  // The member initialisers have already run in declaration order: start-up first, then the silent
  // setting. The folder must be set before the library is acquired, because the binding looks
  // there. If acquiring fails, api_ stays null and the destructor releases nothing.
  SetQfReaderFolderForTests(TestProgramFolder().c_str());
  if (AcquireQfReader()) api_ = QfReader();
}

ReaderLibrary::~ReaderLibrary() {
  if (api_) ReleaseQfReader();
  SetQfReaderFolderForTests(nullptr);
}

std::unique_ptr<test::WhiteCanvas> DrawPage(const std::string& job, DWORD page, int dpi, std::string* error) {
  ReaderLibrary library;
  if (!library.Api()) {
    *error = "the reader library is not bound";
    return nullptr;
  }
  OpenJob file(library.Api(), job);
  if (!file.get()) {
    *error = job + " does not open";
    return nullptr;
  }
  return Draw(library.Api(), file.get(), page, dpi, error);
}

std::string DrawPageOn(const std::string& job, DWORD page, test::WhiteCanvas* canvas) {
  ReaderLibrary library;
  if (!library.Api()) return "the reader library is not bound";
  OpenJob file(library.Api(), job);
  if (!file.get()) return job + " does not open";
  RECT printable{};
  if (!library.Api()->GetPageRect(file.get(), static_cast<int>(page), &printable)) return "no page rectangle";
  std::string error;
  // The size is not scaled, so one device unit becomes one pixel: a printable area from 10 to 600
  // is drawn 590 pixels wide.
  const SIZE size{printable.right - printable.left, printable.bottom - printable.top};
  // The result needs no check: the error text is filled on failure and stays empty on success,
  // which is what the caller gets.
  DrawInto(library.Api(), file.get(), page, size, 2, canvas->dc, &error);
  return error;
}

std::string WritePages(const std::string& job, const std::string& stem, int dpi) {
  ReaderLibrary library;
  CQfReaderApi* api = library.Api();
  if (!api) return "the reader library is not bound";
  OpenJob file(api, job);
  if (!file.get()) return job + " does not open";
  const DWORD pages = api->GetNumPages(file.get(), 1);
  int written = 0;
  for (DWORD i = 0; i < pages; ++i) {
    if (api->IsDeletedPage(file.get(), static_cast<int>(i))) continue;
    std::string error;
    const std::unique_ptr<test::WhiteCanvas> canvas = Draw(api, file.get(), i, dpi, &error);
    // The first page that fails ends the run; files written for earlier pages stay on disk.
    if (!canvas) return job + ": " + error;
    // The number grows only for pages that are drawn: with page 1 of pages 0 to 2 deleted, pages 0
    // and 2 become -1 and -2.
    const std::string path = stem + "-" + std::to_string(++written) + ".ppm";
    if (!canvas->WritePpm(path)) return "cannot write " + path;
  }
  return "";
}

}  // namespace library_pages
