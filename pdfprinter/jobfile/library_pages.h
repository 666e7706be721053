// Tests: pages of a job file drawn by the package's reader library, bound by the tests as the
// handler binds it (by full path, from the test program's own folder, where the build leaves it).
// This is the one drawing of job pages that the tests compare with converted PDFs and with what an
// application drew.
#pragma once

#include <windows.h>

#include <memory>
#include <string>

#include "base/handle.h"
#include "jobfile/reader_binding.h"
#include "tests/white_canvas.h"

namespace library_pages {

// The resolution at which the tests compare a page with the converted PDF (pdftoppm -r 100).
constexpr int kDpi = 100;

// The package's boxes stay shut while the reader library is loaded (it reads the value at its start):
// what it reports about a file cannot stop a test. Tests that use it hold the product-settings lock.
class SilentBoxes {
 public:
  SilentBoxes();
  ~SilentBoxes();
  SilentBoxes(const SilentBoxes&) = delete;
  SilentBoxes& operator=(const SilentBoxes&) = delete;

 private:
  base::Key key_;
  bool had_ = false;
  DWORD old_ = 0;
};

// The reader library bound for the life of the object, with the boxes shut.
class ReaderLibrary {
 public:
  ReaderLibrary();
  ~ReaderLibrary();
  ReaderLibrary(const ReaderLibrary&) = delete;
  ReaderLibrary& operator=(const ReaderLibrary&) = delete;
  // Null when the library could not be bound.
  CQfReaderApi* Api() const { return api_; }

 private:
  // The binding takes the library's file name from the common library's start-up, which also reads
  // the setting that keeps boxes shut: it runs before that setting is changed.
  static bool StartCommonLibrary();
  bool started_ = StartCommonLibrary();
  SilentBoxes silent_;
  CQfReaderApi* api_ = nullptr;
};

// File page `page` of the job drawn by the library onto a white canvas: the page's paper at `dpi`
// (0: one pixel per device unit). Null, with the reason in *error, when the file does not open,
// the page does not draw or the library is missing.
std::unique_ptr<test::WhiteCanvas> DrawPage(const std::string& job, DWORD page, int dpi, std::string* error);

// File page `page` of the job drawn onto the caller's canvas at one pixel a device unit, the
// printable page's top left (the device's origin) at the canvas's; what lies beyond the canvas is
// cut off. "" or the reason.
std::string DrawPageOn(const std::string& job, DWORD page, test::WhiteCanvas* canvas);

// Every file page of the job that is not deleted, drawn at `dpi`, written as <stem>-N.ppm with N
// counting the pages written from 1 (the PDF's page numbers); blank pages draw white. "" or the
// reason it failed.
std::string WritePages(const std::string& job, const std::string& stem, int dpi = kDpi);

}  // namespace library_pages
