// The conversion window's Print button, pressed with a real message while the window runs as the
// dispatcher shows it: the print dialog opens over it, OK prints the window's jobs on the printer
// chosen there (Wine's PostScript printer printing into a file). The printed file stays in the
// folder PRINT_PAGES_OUT names, with what it must show, for the host check.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "common/globals.h"
#include "common/packagefolders.h"
#include "common/registry.h"
#include "common/testdata/handler_log.h"
#include "common/testdata/msgbox_recorder.h"
#include "handler/pdf_propsheet.h"
#include "handler/testdata/window_script.h"
#include "jobfile/drawing_pages.h"
#include "jobfile/play_fixture.h"
#include "jobfile/reader_binding.h"
#include "qfx_ids.h"
#include "tests/temp_folder.h"
#include "tests/window_shot.h"
#include "tests/wine_printer.h"

namespace {

// The first name is the PDF printer, used here for its registry keys and the job; the second is
// the installed printer that the pages go to.
const char kPrinter[] = "Quillforge Print Button Test";
const char kDestination[] = "Quillforge Button Printer";
const char* const kTexts[] = {"Delta sheet", "Echo sheet"};

std::string ReadFile(const std::string& path) {
  // A file that does not exist yet reads as an empty string, which the last step relies on while
  // it waits for the output.
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

BOOL CALLBACK IsPrintDialog(HWND w, LPARAM out) {
  // The dialog is recognised by two of its controls rather than by its title. Returning FALSE ends
  // the enumeration at the first match.
  if (IsWindowVisible(w) && GetDlgItem(w, IDC_QF_PRINT_PRINTER) && GetDlgItem(w, IDC_QF_PRINT_SPIN)) {
    *reinterpret_cast<HWND*>(out) = w;
    return FALSE;
  }
  return TRUE;
}

// The visible print dialog of this thread, if one is open.
HWND FindPrintDialog() {
  HWND found = nullptr;
  EnumThreadWindows(GetCurrentThreadId(), IsPrintDialog, reinterpret_cast<LPARAM>(&found));
  return found;
}

TEST(PrintButton, PrintsTheWindowsJobsOnThePrinterChosenInTheDialog) {
  ASSERT_EQ(InitCommonLibrary(GetModuleHandleA(nullptr)), 1);
  SetQfReaderFolderForTests(TestProgramFolder().c_str());
  const char* out = std::getenv("PRINT_PAGES_OUT");
  ASSERT_NE(out, nullptr) << "PRINT_PAGES_OUT names the folder of the printed files";
  const std::string printed = std::string(out) + "/button.ps";
  // The last step waits for the end mark in this file, so output of an earlier run would end the
  // wait before anything was printed.
  std::remove(printed.c_str());
  std::string error;
  ASSERT_TRUE(test::InstallWinePrinter(kDestination, test::WindowsPathOf(printed), &error)) << error;
  MsgBoxRecorder boxes;
  test::TempFolder folder;
  char path[MAX_PATH];
  RegDeleteTreeA(HKEY_CURRENT_USER, GetPrinterKeyPath(kPrinter, path));
  // With no machine template the spooler gets the bare title, which is what the list for the host
  // check expects.
  CProductRegistryKeyLM(1).DeleteValue("JobName");
  ASSERT_EQ(SetPrinterAutoSaveDir(kPrinter, folder.path().c_str()), 1);
  {
    CPrinterKey key(kPrinter, 1);
    key.SetDword("AutoSave", 0);
    // The print dialog reads its first choice from this value. The block closes the key before the
    // window opens.
    key.SetString("PrinterName", kDestination);
  }

  std::vector<play_fixture::JobPage> pages;
  for (const char* text : kTexts) {
    play_fixture::JobPage page;
    page.Add(OpFont, play_fixture::FontRecord(1, L"DejaVu Sans", 40, FW_NORMAL));
    page.Add(OpTextAttr, play_fixture::TextAttr(1, RGB(0, 0, 0)));
    // Widening the text byte by byte is right only for ASCII, so the page texts must stay within
    // it.
    const std::string narrow = text;
    page.Add(OpTextRun, drawing_pages::WideRun(std::wstring(narrow.begin(), narrow.end()), 40, 100));
    pages.push_back(page);
  }
  char full[MAX_PATH];
  GetFullPathNameA((folder.path() + "\\Knopfdruck.qf").c_str(), MAX_PATH, full, nullptr);
  ASSERT_EQ(play_fixture::WriteConvertJob(full, pages, drawing_pages::kDpi), 1);
  ASSERT_TRUE(play_fixture::SetJobTitle(full, "Knopfdruck"));

  QfJob job{};
  job.action = 0;
  job.end_value2 = 1;
  lstrcpynA(job.printer_name, kPrinter, sizeof job.printer_name);
  lstrcpynA(job.job_file, full, sizeof job.job_file);
  CPdfPropSheet sheet(kPrinter, 0);
  HWND window = nullptr;
  bool dialog_seen = false;
  // Each step returns false while the thing it waits for has not happened yet, and true once it
  // has done its part.
  windowtest::Script steps(&sheet, {
      [&] {
        if (!sheet.m_hWnd || !IsWindowVisible(sheet.m_hWnd)) return false;
        window = sheet.m_hWnd;
        EXPECT_TRUE(IsWindowEnabled(GetDlgItem(window, CPdfPropSheet::kPrintButton)));
        // Posted rather than sent: a sent message would return only after the print dialog had
        // closed, and the step that answers the dialog could not run.
        PostMessageA(window, WM_COMMAND, MAKEWPARAM(CPdfPropSheet::kPrintButton, BN_CLICKED),
                     reinterpret_cast<LPARAM>(GetDlgItem(window, CPdfPropSheet::kPrintButton)));
        return true;
      },
      [&] {
        HWND dialog = FindPrintDialog();
        if (!dialog) return false;
        dialog_seen = true;
        char chosen[300] = {};
        GetDlgItemTextA(dialog, IDC_QF_PRINT_PRINTER, chosen, sizeof chosen);
        // The name comes from the PrinterName value written above, which the dialog selects
        // because that printer is installed.
        EXPECT_STREQ(chosen, kDestination) << "the remembered printer is offered";
        PostMessageA(dialog, WM_COMMAND, IDOK, 0);
        return true;
      },
      [&] {
        // The run is done when the printer's file is complete.
        if (FindPrintDialog()) return false;
        const std::string ps = ReadFile(printed);
        // PostScript output closes with this mark, so a file still being written does not count as
        // done. Only then is the conversion window cancelled.
        if (ps.find("%%EOF") == std::string::npos) return false;
        PostMessageA(window, WM_COMMAND, IDCANCEL, 0);
        return true;
      },
  }, [] {
    // A print dialog still open is cancelled, since its message loop would otherwise keep the
    // window below it from ending.
    if (HWND dialog = FindPrintDialog()) PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
  });
  int result = 0, release = 0;
  // The steps run while this call shows the window, so what they recorded can be checked only
  // after it returns.
  sheet.OnEndDoc(&job, &result, &release);
  EXPECT_TRUE(steps.Finished());
  EXPECT_TRUE(dialog_seen);
  {
    CPrinterAppKey pair(kPrinter, kDestination, 0);
    // The fallback is 0, so a value that was never stored fails the check as well.
    EXPECT_EQ(pair.GetDword("Duplex", 0), 0xFFFFFFFFu) << "two-sided printing as the printer's DEVMODE says";
  }
  // One line for the host check, separated by tabs: the printed file, the job's title and then the
  // text of each page in order.
  std::ofstream list(std::string(out) + "/button_expected.txt");
  list << "button.ps\tKnopfdruck\t" << kTexts[0] << "\t" << kTexts[1] << "\n";
  list.close();
  test::RemoveWinePrinter(kDestination);
  RegDeleteTreeA(HKEY_CURRENT_USER, GetPrinterKeyPath(kPrinter, path));
  // The reader folder is a setting of the whole process and would otherwise stay in force for
  // later tests.
  SetQfReaderFolderForTests(nullptr);
}

}  // namespace
