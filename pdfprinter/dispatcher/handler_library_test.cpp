// The handler library qfxui2a with the dispatcher, end to end in this process: a job arrives over
// the dispatcher's requests, the dispatcher loads the library from its folder and hands the job
// over, and the automatic save writes the PDF into the printer's auto-save folder under the job's
// name. Collected jobs go into one PDF, a one-shot output file is used once and removed, a command
// after saving comes only from the printer's stored settings. The PDFs stay in handler_pdfs for
// the host check (qpdf, Ghostscript, mutool).
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "common/devmode_store.h"
#include "common/dispatchrequest.h"
#include "common/file.h"
#include "common/globals.h"
#include "common/packagefolders.h"
#include "common/registry_tree.h"
#include "common/registry.h"
#include "common/tempfiles.h"
#include "common/testdata/msgbox_recorder.h"
#include "common/testdata/reader_install.h"
#include "dispatcher/dispatchapp.h"
#include "dispatcher/handler.h"
#include "dispatcher/housekeeping.h"
#include "dispatcher/job.h"
#include "common/testdata/handler_log.h"
#include "common/testdata/mail_client.h"
#include "jobfile/play_fixture.h"
#include "jobfile/qffile.h"
#include "tests/box_catcher.h"
#include "tests/fresh_folder.h"
#include "qfx_ids.h"
#include "tests/temp_folder.h"

namespace {

using Bytes = std::vector<BYTE>;

const char kPrinter[] = "Quillforge Auto Test";
const char kLibrary[] = "qfxui2a.dll";
const std::string kExchange = "handler_pdfs";
const auto* const kFreshExchange = test::EmptiedBeforeTheTests(kExchange);

bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }


int PageCount(const std::string& path) {
  const std::string pdf = test::read_file(path);
  int n = 0;
  for (std::size_t at = 0; (at = pdf.find("/Type /Page\n", at)) != std::string::npos; ++at) ++n;
  return n;
}

class HandlerLibrary : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_EQ(InitCommonLibrary(GetModuleHandle(nullptr)), 1);
    // The handler library reads its jobs through the reader library, which it binds from there.
    ASSERT_TRUE(InstallReaderForTests());
  }
  static void TearDownTestSuite() {
    RemoveReaderForTests();
    FreeResourceDll();
  }

  void SetUp() override {
    SetHandlerFolderForTests(TestProgramFolder().c_str());
    ResetJobIdsForTests();
    CreateDirectoryA(kExchange.c_str(), nullptr);
    char full[MAX_PATH];
    GetFullPathNameA(kExchange.c_str(), MAX_PATH, full, nullptr);
    autosave_ = std::string(full) + "\\" + ::testing::UnitTest::GetInstance()->current_test_info()->name();
    CreateDirectoryA(autosave_.c_str(), nullptr);
    ClearFolder(autosave_);
    ClearSettings();
    ASSERT_EQ(SetPrinterAutoSaveDir(kPrinter, autosave_.c_str()), 1);
  }
  void TearDown() override {
    ClearSettings();
    SetHandlerFolderForTests(nullptr);
  }
  static void ClearFolder(const std::string& folder) {
    WIN32_FIND_DATAA data;
    HANDLE find = FindFirstFileA((folder + "\\*").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE) return;
    do {
      if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) DeleteFileA((folder + "\\" + data.cFileName).c_str());
    } while (FindNextFileA(find, &data));
    FindClose(find);
  }
  // The test printer's own key goes whole; of the product key only the values the tests set.
  static void ClearSettings() {
    char path[MAX_PATH];
    DeleteRegistryTree(HKEY_CURRENT_USER, GetPrinterKeyPath(kPrinter, path));
    CProductRegistryKey product(1);
    if (!product.GetKey()) return;
    for (const char* name : {"CollectJobs", "OutputFile", "OutputFilePerm"}) product.DeleteValue(name);
  }

  // A job file of two drawn pages and a blank one, titled as given, in the test's folder.
  std::string NewJob(const std::string& title) {
    const std::string path = folder_.path() + "\\job" + std::to_string(++jobs_) + ".qf";
    EXPECT_TRUE(play_fixture::WriteTitledJob(path, title));
    return path;
  }

  // Starts and ends one job as the driver side does and lets the dispatcher hand it over.
  void Print(const std::string& job_file, std::uint16_t show, std::uint16_t pdf_action, const char* exec = "") {
    library_boxes_.JobBegins();
    struct Ends {
      test::BoxCatcher& boxes;
      ~Ends() { boxes.JobEnds(); }
    } ends{library_boxes_};
    CStartDoc s;
    s.SetJobId(0);
    s.SetShowDialog(show);
    s.SetPdfAction(pdf_action);
    s.SetString1("Brief");
    s.SetString2(kPrinter);
    s.SetString3(kLibrary);
    s.SetString4(exec);
    const LRESULT id = app_.DispatchCopyData(kDispStartDoc, s.GetData(), s.GetSize());
    ASSERT_NE(id, 0);
    CEndDoc e;
    e.SetJobId(static_cast<std::uint32_t>(id));
    e.SetEndValues(1, 1);  // a temporary file, as printed jobs are
    e.SetPath(job_file.c_str());
    ASSERT_EQ(app_.DispatchCopyData(kDispEndDoc, e.GetData(), e.GetSize()), 1);
    app_.ProcessPendingJobs();
    EXPECT_TRUE(app_.PendingJobs().empty());
  }
  DWORD PrinterDword(const char* name, DWORD missing) {
    CPrinterKey key(kPrinter, 0);
    return key.GetKey() && key.ValueExists(name) ? key.GetDword(name, 0) : missing;
  }

  // What the library told the user, for a failure's message.
  std::string ShownBoxes() const {
    std::string all;
    for (const std::string& text : library_boxes_.texts()) all += "\nmessage: " + text;
    for (const MsgBoxCall& c : boxes_.calls) {
      all += "\nmessage " + std::to_string(c.id) + ": " + c.text;
      for (const auto& insert : c.inserts) all += " [" + insert + "]";
      all += " " + c.details;
    }
    return all;
  }

  test::TempFolder folder_;
  std::string autosave_;
  int jobs_ = 0;
  MsgBoxRecorder boxes_;
  test::BoxCatcher library_boxes_;
  CDispatchApp app_;
};

// Closes every conversion window of this thread that is shown, as its Close button would.
BOOL CALLBACK CloseIfShown(HWND window, LPARAM) {
  char title[64] = {};
  GetWindowTextA(window, title, sizeof title);
  if (IsWindowVisible(window) && std::strncmp(title, "Quillforge", 10) == 0)
    PostMessageA(window, WM_COMMAND, IDCANCEL, 0);
  return TRUE;
}
void CALLBACK CloseShownWindows(HWND, UINT, UINT_PTR, DWORD) { EnumThreadWindows(GetCurrentThreadId(), CloseIfShown, 0); }

TEST_F(HandlerLibrary, AnAutomaticSaveWritesThePdfUnderTheJobsName) {
  const std::string first = NewJob("Brief an Frau Mueller");
  Print(first, 4, 0);  // 4: save only
  // The job's name names the file; the temporary job file is gone with the handler.
  const std::string pdf = autosave_ + "\\Brief an Frau Mueller.pdf";
  ASSERT_TRUE(Exists(pdf)) << pdf << ShownBoxes();
  EXPECT_EQ(test::read_file(pdf).rfind("%PDF-1.", 0), 0u);
  EXPECT_EQ(PageCount(pdf), 3);
  EXPECT_FALSE(Exists(first));
  EXPECT_TRUE(app_.Handlers().empty());
  // The same name again: "_1" before the extension; a name made of path characters stays inside
  // the folder.
  Print(NewJob("Brief an Frau Mueller"), 2, 0);
  EXPECT_TRUE(Exists(autosave_ + "\\Brief an Frau Mueller_1.pdf"));
  Print(NewJob("..\\..\\boot:ini"), 2, 0);
  EXPECT_TRUE(Exists(autosave_ + "\\_boot_ini.pdf") || Exists(autosave_ + "\\boot_ini.pdf"));
  // Action word 1 shows the conversion window, modal inside the job's end; closed at once, it
  // keeps the PDF in the automatic-save folder, and the temporary job file goes with the handler.
  const std::string shown = NewJob("Gezeigt");
  const UINT_PTR closer = SetTimer(nullptr, 0, 50, CloseShownWindows);
  Print(shown, 1, 0);
  KillTimer(nullptr, closer);
  EXPECT_TRUE(Exists(autosave_ + "\\Gezeigt.pdf")) << ShownBoxes();
  EXPECT_FALSE(Exists(shown));
  EXPECT_TRUE(boxes_.calls.empty()) << ShownBoxes();
  EXPECT_TRUE(library_boxes_.texts().empty()) << ShownBoxes();
}

TEST_F(HandlerLibrary, CollectedJobsBecomeOnePdf) {
  {
    CPrinterKey key(kPrinter, 1);
    ASSERT_EQ(key.SetDword("CollectJobs", 3), 1);
  }
  Print(NewJob("Teil eins"), 4, 0);
  EXPECT_EQ(PrinterDword("CollectJobs", 99), 2u);
  Print(NewJob("Teil zwei"), 4, 0);
  EXPECT_EQ(PrinterDword("CollectJobs", 99), 1u);
  EXPECT_EQ(app_.Handlers().size(), 1u);  // kept: the jobs wait in its list
  Print(NewJob("Teil drei"), 4, 0);
  EXPECT_EQ(PrinterDword("CollectJobs", 99), 0u);
  const std::string pdf = autosave_ + "\\Teil eins.pdf";
  ASSERT_TRUE(Exists(pdf));
  EXPECT_EQ(PageCount(pdf), 9);
  EXPECT_FALSE(Exists(autosave_ + "\\Teil drei.pdf"));
  EXPECT_TRUE(app_.Handlers().empty());

  // A negative count drops the next job (its temporary file goes) and resets the value.
  {
    CPrinterKey key(kPrinter, 1);
    ASSERT_EQ(key.SetDword("CollectJobs", static_cast<DWORD>(-1)), 1);
  }
  const std::string dropped = NewJob("Verworfen");
  Print(dropped, 4, 0);
  EXPECT_FALSE(Exists(dropped));
  EXPECT_FALSE(Exists(autosave_ + "\\Verworfen.pdf"));
  EXPECT_EQ(PrinterDword("CollectJobs", 99), 0u);
  EXPECT_TRUE(boxes_.calls.empty());
  EXPECT_TRUE(library_boxes_.texts().empty());
}

TEST_F(HandlerLibrary, AOneShotOutputFileIsUsedOnceAndRemoved) {
  const std::string once = autosave_ + "\\einmal.pdf";
  const std::string always = autosave_ + "\\immer.pdf";
  {
    CPrinterKey printer(kPrinter, 1);
    ASSERT_EQ(printer.SetString("OutputFile", once.c_str()), 1);
    CProductRegistryKey product(1);
    ASSERT_EQ(product.SetString("OutputFilePerm", always.c_str()), 1);
  }
  Print(NewJob("Erster"), 4, 0);
  EXPECT_TRUE(Exists(once));
  EXPECT_FALSE(Exists(autosave_ + "\\Erster.pdf"));
  {
    CPrinterKey printer(kPrinter, 0);
    EXPECT_FALSE(printer.ValueExists("OutputFile"));
  }
  Print(NewJob("Zweiter"), 4, 0);
  EXPECT_TRUE(Exists(always));
  Print(NewJob("Dritter"), 4, 0);  // the permanent value stays and is written again
  EXPECT_EQ(PageCount(always), 3);
  EXPECT_FALSE(Exists(autosave_ + "\\Dritter.pdf"));

  // Paths that cannot be a file to write give the generated name: a folder, a device, a missing
  // folder, a read-only file.
  const std::string read_only = autosave_ + "\\schreibgeschuetzt.pdf";
  {
    FILE* f = std::fopen(read_only.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    SetFileAttributesA(read_only.c_str(), FILE_ATTRIBUTE_READONLY);
  }
  const std::string unusable[] = {autosave_, autosave_ + "\\CON.pdf", autosave_ + "\\fehlt\\x.pdf", read_only,
                                  "relativ.pdf"};
  int n = 0;
  for (const std::string& path : unusable) {
    SCOPED_TRACE(path);
    {
      CPrinterKey printer(kPrinter, 1);
      ASSERT_EQ(printer.SetString("OutputFile", path.c_str()), 1);
    }
    const std::string title = "Ersatz" + std::to_string(++n);
    Print(NewJob(title), 4, 0);
    EXPECT_TRUE(Exists(autosave_ + "\\" + title + ".pdf"));
  }
  EXPECT_EQ(test::read_file(read_only), "");
  EXPECT_EQ(GetFileAttributesA(read_only.c_str()) & FILE_ATTRIBUTE_READONLY, static_cast<DWORD>(FILE_ATTRIBUTE_READONLY));
  SetFileAttributesA(read_only.c_str(), FILE_ATTRIBUTE_NORMAL);
  DeleteFileA(read_only.c_str());  // not a PDF: the host check reads every one left here
  EXPECT_TRUE(boxes_.calls.empty());
  EXPECT_TRUE(library_boxes_.texts().empty());
}

TEST_F(HandlerLibrary, OnlyTheStoredCommandRunsAfterSaving) {
  char system[MAX_PATH];
  GetSystemDirectoryA(system, MAX_PATH);
  // The command shell takes the text between the outer quotes as the command.
  const std::string cmd = std::string("\"") + system + "\\cmd.exe\" /c \"copy %1 ";
  const std::string by_job = autosave_ + "\\vom_auftrag.pdf";
  const std::string by_settings = autosave_ + "\\gespeichert.pdf";
  // A job that brings its own command: nothing runs, since the printer stores none.
  Print(NewJob("Auftrag"), 2, 3, (cmd + "\"" + by_job + "\"\"").c_str());
  ASSERT_TRUE(Exists(autosave_ + "\\Auftrag.pdf"));
  // The printer's stored command runs on the saved file, with the path quoted; the job's does not.
  DriverDevMode stored;
  InitDriverDevMode(kPrinter, &stored);
  stored.priv.ValidFlags = kValidExec;
  lstrcpynA(stored.priv.Exec, (cmd + "\"" + by_settings + "\"\"").c_str(), sizeof stored.priv.Exec);
  SaveUserDriverDevMode(kPrinter, &stored);
  Print(NewJob("Mit Leerzeichen"), 2, 3, (cmd + "\"" + by_job + "\"\"").c_str());
  ASSERT_TRUE(Exists(autosave_ + "\\Mit Leerzeichen.pdf"));
  bool copied = false;
  for (int i = 0; i < 600 && !copied; ++i) {
    copied = Exists(by_settings) && test::read_file(by_settings).size() == test::read_file(autosave_ + "\\Mit Leerzeichen.pdf").size();
    if (!copied) Sleep(50);
  }
  EXPECT_TRUE(copied);
  EXPECT_FALSE(Exists(by_job));
  EXPECT_TRUE(boxes_.calls.empty());
  EXPECT_TRUE(library_boxes_.texts().empty());
}

TEST_F(HandlerLibrary, AMailedPdfGoesToThePrintersRecipientsThroughTheMailClient) {
  const std::string log = folder_.path() + "\\mapi.log";
  test::MailClient client(log);
  char separator[8] = {};
  GetProfileStringA("Intl", "sList", ",", separator, sizeof separator);
  {
    CPrinterKey key(kPrinter, 1);
    ASSERT_EQ(key.SetString("EmailTo", (std::string("Anna Muster") + separator + "unbekannt").c_str()), 1);
    ASSERT_EQ(key.SetString("EmailBcc", "Archiv"), 1);
    ASSERT_EQ(key.SetString("EmailSubject", "Rechnung"), 1);
    ASSERT_EQ(key.SetDword("EmailViewMessage", 0), 1);
    ASSERT_EQ(key.SetDword("EmailUseProfile", 1), 1);
    ASSERT_EQ(key.SetString("EmailProfile", "Buero"), 1);
  }
  Print(NewJob("Zu senden"), 3, 0);  // 3: save and mail
  const std::string pdf = autosave_ + "\\Zu senden.pdf";
  ASSERT_TRUE(Exists(pdf));
  const std::string calls = test::read_file(log);
  EXPECT_NE(calls.find("logon \"Buero\" 3\n"), std::string::npos) << calls;
  EXPECT_NE(calls.find("resolve \"Anna Muster\" 9\n"), std::string::npos) << calls;
  // The unknown name is reported and left out; the others and the file still go, once.
  ASSERT_EQ(library_boxes_.texts().size(), 1u) << testing::PrintToString(library_boxes_.texts());
  EXPECT_NE(library_boxes_.texts()[0].find("MAPIResolveName"), std::string::npos) << library_boxes_.texts()[0];
  const std::size_t send = calls.find("send 77 0 subject=\"Rechnung\" body=null recipient=1:\"Anna Muster\":\"SMTP:Anna Muster\" "
                                      "recipient=3:\"Archiv\":\"SMTP:Archiv\" file=-1:\"" + pdf + "\":\"Zu senden.pdf\"\n");
  EXPECT_NE(send, std::string::npos) << calls;
  EXPECT_EQ(calls.find("send ", send + 1), std::string::npos);
  EXPECT_NE(calls.find("logoff 77\n"), std::string::npos) << calls;

  // Without the system's MAPI switch nothing is loaded and nothing is shown.
  WriteProfileStringA("Mail", "MAPI", "0");
  Print(NewJob("Nicht gesendet"), 3, 0);
  EXPECT_TRUE(Exists(autosave_ + "\\Nicht gesendet.pdf"));
  EXPECT_EQ(test::read_file(log), calls);
  EXPECT_EQ(library_boxes_.texts().size(), 1u);
  EXPECT_TRUE(boxes_.calls.empty());
}

TEST_F(HandlerLibrary, AFileThatIsNoJobFileIsReportedAndDropped) {
  const std::string path = folder_.path() + "\\kein_auftrag.qf";
  {
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("%PDF-1.4 not a job", f);
    std::fclose(f);
  }
  Print(path, 4, 0);
  ASSERT_EQ(library_boxes_.texts().size(), 1u);
  EXPECT_NE(library_boxes_.texts()[0].find("kein_auftrag.qf"), std::string::npos) << library_boxes_.texts()[0];
  EXPECT_FALSE(Exists(path));  // temporary: deleted at once
  EXPECT_TRUE(app_.Handlers().empty());
}

// With a collecting sink in place, converting, publishing and house-keeping open no box of this
// program's libraries, and what goes wrong on the way arrives as a value with its number: a
// handler library that is not there, a start record of another version, a job for an unknown
// printer and a missing file. The question about left-over jobs goes to the question interface.
TEST_F(HandlerLibrary, LibraryCodeReportsToTheSinkInsteadOfOpeningBoxes) {
  QfCollectingSink sink;  // after the recorder's box sink, which it replaces while it lives
  sink.answers = {IDNO};
  Print(NewJob("Still gespeichert"), 4, 0);
  EXPECT_TRUE(Exists(autosave_ + "\\Still gespeichert.pdf")) << ShownBoxes();

  HMODULE library = LoadLibraryA(kLibrary);
  ASSERT_NE(library, nullptr);
  auto publish = reinterpret_cast<int(WINAPI*)()>(GetProcAddress(library, "PublishSettings"));
  ASSERT_NE(publish, nullptr);
  publish();
  FreeLibrary(library);

  const std::string left_over = folder_.path() + "\\liegen_geblieben.qf";
  test::write_file(left_over, "qf");
  CTempFilesKey().Add(left_over.c_str(), 1, 0, 1);
  EXPECT_TRUE(RecoverTempFiles().empty());  // declined through the question interface
  app_.RunMinimalHouseKeeping();

  CStartDoc missing;
  missing.SetString1("Ohne Bibliothek");
  missing.SetString2(kPrinter);
  missing.SetString3("kein_handler.dll");
  const LRESULT id = app_.DispatchCopyData(kDispStartDoc, missing.GetData(), missing.GetSize());
  if (id != 0) {
    CEndDoc e;
    e.SetJobId(static_cast<std::uint32_t>(id));
    e.SetEndValues(1, 0);
    e.SetPath(NewJob("Ohne Bibliothek").c_str());
    app_.DispatchCopyData(kDispEndDoc, e.GetData(), e.GetSize());
    app_.ProcessPendingJobs();
  }
  CStartDoc other;
  other.SetString2(kPrinter);
  Bytes record(other.GetData(), other.GetData() + other.GetSize());
  record[2] = static_cast<BYTE>(kRequestVersion + 1);  // the version's low byte
  EXPECT_EQ(app_.DispatchCopyData(kDispStartDoc, record.data(), static_cast<DWORD>(record.size())), 0);
  EXPECT_EQ(app_.QueueFilesForHandler({NewJob("Niemandes")}, nullptr, "Kein solcher Drucker", 4, {}), 0);
  const std::string gone = folder_.path() + "\\fehlt.qf";
  EXPECT_EQ(FileExists(gone.c_str(), 1), 0);

  EXPECT_TRUE(boxes_.calls.empty()) << ShownBoxes();
  EXPECT_TRUE(library_boxes_.texts().empty()) << ShownBoxes();
  ASSERT_EQ(sink.questions.size(), 1u);
  EXPECT_EQ(sink.questions[0], QfQuestion::kLeftoverJobs);
  EXPECT_FALSE(Exists(left_over));  // declined: the temporary file went
  struct Expected {
    QfErrorCode code;
    int number;
    const char* in_detail;
    const char* in_details;
  };
  const Expected expected[] = {
      {QfErrorCode::kNumbered, IDS_LIBRARY_NOT_LOADED, "kein_handler.dll", ""},
      {QfErrorCode::kNumbered, IDS_DISP_VERSION_DRIVER, "", "driver version: 2."},
      {QfErrorCode::kMessage, 0, "could not find a handler", ""},
      {QfErrorCode::kNumbered, IDS_FILE_MISSING, "fehlt.qf", ""},
  };
  std::string all;
  for (const QfError& e : sink.errors)
    all += "\n" + std::to_string(static_cast<int>(e.code)) + " " + std::to_string(e.number) + " " + e.detail + " | " +
           e.details;
  ASSERT_EQ(sink.errors.size(), std::size(expected)) << all;
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    const QfError& e = sink.errors[i];
    EXPECT_EQ(e.code, expected[i].code) << all;
    // The start record's version check names the driver or the files, as the program's own
    // version stands to the record's.
    if (expected[i].number == IDS_DISP_VERSION_DRIVER)
      EXPECT_TRUE(e.number == IDS_DISP_VERSION_DRIVER || e.number == IDS_DISP_VERSION_FILES) << all;
    else
      EXPECT_EQ(e.number, expected[i].number) << all;
    EXPECT_NE(e.detail.find(expected[i].in_detail), std::string::npos) << all;
    EXPECT_NE(e.details.find(expected[i].in_details), std::string::npos) << all;
  }
}

}  // namespace
