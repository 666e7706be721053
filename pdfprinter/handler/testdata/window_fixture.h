// The ground every test of the conversion window stands on: the common library with the build's
// reader library, a printer whose settings are cleared before and after each test and whose
// automatic-save folder lies in the test's temporary folder, the message boxes recorded, and the
// folder of PDFs and screenshots that the host check reads.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "common/globals.h"
#include "common/qfjob.h"
#include "common/packagefolders.h"
#include "common/registry.h"
#include "common/registry_tree.h"
#include "common/testdata/handler_log.h"
#include "common/testdata/msgbox_recorder.h"
#include "handler/testdata/window_script.h"
#include "jobfile/reader_binding.h"
#include "tests/temp_folder.h"
#include "tests/window_shot.h"

namespace windowtest {

class WindowFixture : public ::testing::Test {
 protected:
  // From the suite's SetUpTestSuite, with the folder the host check reads.
  static void SetUpWindowSuite(const std::string& exchange) {
    ASSERT_EQ(InitCommonLibrary(GetModuleHandleA(nullptr)), 1);
    SetQfReaderFolderForTests(TestProgramFolder().c_str());
    // Saving sets the process's folder to the system folder: the exchange folder is held whole.
    exchange_ = FullPath(exchange);
  }
  static void TearDownTestSuite() {
    SetQfReaderFolderForTests(nullptr);
    FreeResourceDll();
  }
  // From the test's SetUp: the printer's settings cleared, its automatic-save folder made.
  void SetUpPrinter(const char* printer) {
    ClearPrinterKey(printer);
    autosave_ = FullPath(folder_.path() + "\\autosave");
    CreateDirectoryA(autosave_.c_str(), nullptr);
    ASSERT_EQ(SetPrinterAutoSaveDir(printer, autosave_.c_str()), 1);
  }
  static void ClearPrinterKey(const char* printer) {
    char path[MAX_PATH];
    DeleteRegistryTree(HKEY_CURRENT_USER, GetPrinterKeyPath(printer, path));
  }
  // The job file of the temporary folder named after the title.
  std::string JobPath(const std::string& title) const { return FullPath(folder_.path() + "\\" + title + ".qf"); }
  // The printer's job of that file, for the window to show.
  static QfJob ShownJob(const char* printer, const std::string& job_file) {
    QfJob job{};
    job.action = 0;  // show the window
    job.end_value2 = 1;
    lstrcpynA(job.printer_name, printer, sizeof job.printer_name);
    lstrcpynA(job.job_file, job_file.c_str(), sizeof job.job_file);
    return job;
  }
  static void Shot(HWND window, const std::string& name) {
    EXPECT_TRUE(test::SaveWindowShot(window, exchange_ + "\\" + name + ".bmp")) << name;
  }

  test::TempFolder folder_;
  std::string autosave_;
  MsgBoxRecorder boxes_;
  static inline std::string exchange_;
};

}  // namespace windowtest
