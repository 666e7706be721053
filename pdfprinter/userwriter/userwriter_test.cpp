// The spooler-side job writer qfxuser2.dll as the spooler drives it, under Wine: a real spooler
// job on the package's printer, the kernel-mode driver's spool data (the settings prefix and the
// streams of make_spool_streams.py) fed to the writer's entry points in chunks, and the real
// dispatcher (qfxdis2a) taking the job file. The dispatcher's handler library is its logging test
// handler, copied into the printer-driver folder for the run, so that the job file it is handed
// stays to be compared. The process's temporary folder is a folder of the test's own, so that
// whatever job file the dispatcher names there can be counted. One written job file stays in
// userwriter_jobs for the host check with the independent dumper.
#include <gtest/gtest.h>
#include <windows.h>
#include <winspool.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

#include "common/devmode.h"
#include "common/devmode_convert.h"
#include "common/dispatcherclient.h"
#include "common/globals.h"
#include "common/packagefolders.h"
#include "common/testdata/fake_dispatcher_launch.h"
#include "common/testdata/handler_log.h"
#include "tests/box_catcher.h"
#include "tests/fresh_folder.h"
#include "tests/temp_folder.h"
#include "tests/wine_printer.h"
#include "userwriter/exports.h"

namespace {

using Bytes = std::vector<BYTE>;

const std::string kStreams = QF_SPOOL_STREAMS;  // made by make_spool_streams.py
const std::string kExchange = "userwriter_jobs";
const auto* const kFreshExchange = test::EmptiedBeforeTheTests(kExchange);
const char kPortFile[] = "/tmp/quillforge_userwriter_test.ps";
constexpr DWORD kWaitMs = 30000;
constexpr DWORD kPrefixSize = 848;
constexpr DWORD kSettingsSize = 840;
// An action word that is neither the printer's default nor what the set-up stores for the user:
// save without asking, then run the command after the delay.
constexpr WORD kPrefixAction = 0x29;

Bytes ReadBytes(const std::string& path) {
  const std::string text = test::read_file(path);
  return Bytes(text.begin(), text.end());
}

void PutU32(Bytes* bytes, size_t at, DWORD value) { std::memcpy(bytes->data() + at, &value, 4); }

// The writer's entry points, bound by name as the spooler binds them.
struct Writer {
  HMODULE module = nullptr;
  DrvSplStartDocFn start_doc = nullptr;
  DrvSplWritePrinterFn write = nullptr;
  DrvSplJobFn start_page = nullptr, end_page = nullptr, end_doc = nullptr, abort = nullptr;
  DrvSplCloseFn close = nullptr;

  bool Load() {
    module = LoadLibraryA((TestProgramFolder() + "\\qfxuser2.dll").c_str());
    if (!module) return false;
    auto bind = [&](auto* slot, const char* name) {
      *slot = reinterpret_cast<std::remove_reference_t<decltype(*slot)>>(
          reinterpret_cast<void*>(GetProcAddress(module, name)));
      return *slot != nullptr;
    };
    return bind(&start_doc, "DrvSplStartDoc") && bind(&write, "DrvSplWritePrinter") &&
           bind(&start_page, "DrvSplStartPage") && bind(&end_page, "DrvSplEndPage") &&
           bind(&end_doc, "DrvSplEndDoc") && bind(&abort, "DrvSplAbort") && bind(&close, "DrvSplClose");
  }
};

// The spool data's prefix: its head and the printer's settings block in the wide layout, with
// the automatic save chosen, so that the dispatcher's job shows whose settings it was given.
Bytes Prefix(DWORD size, DWORD version) {
  DriverDevMode block;
  InitDriverDevMode(CommonGlobals.PrinterName, &block);
  block.priv.ShowDlg = kPrefixAction;
  block.priv.ValidFlags |= kValidShowDlg;
  Bytes wide = DevModeAToW(&block.dm, sizeof block);
  wide.resize(kSettingsSize);
  Bytes prefix(8);
  PutU32(&prefix, 0, size);
  PutU32(&prefix, 4, version);
  prefix.insert(prefix.end(), wide.begin(), wide.end());
  return prefix;
}

Bytes SpoolData(const std::string& stream, DWORD size = kPrefixSize, DWORD version = 1) {
  Bytes data = Prefix(size, version);
  const Bytes body = ReadBytes(kStreams + "/" + stream);
  data.insert(data.end(), body.begin(), body.end());
  return data;
}

// The chunk sizes of one delivery: a fixed size, or the listed ones and then the rest.
std::vector<DWORD> Chunks(DWORD total, DWORD size, std::vector<DWORD> first = {}) {
  std::vector<DWORD> chunks;
  DWORD given = 0;
  for (DWORD n : first) {
    chunks.push_back(n);
    given += n;
  }
  while (given < total) {
    const DWORD n = size ? std::min(size, total - given) : total - given;
    chunks.push_back(n);
    given += n;
  }
  return chunks;
}

std::vector<std::string> JobFilesIn(const std::string& folder) {
  std::vector<std::string> names;
  WIN32_FIND_DATAA data;
  HANDLE find = FindFirstFileA((folder + "\\*.QF").c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) return names;
  do names.push_back(data.cFileName);
  while (FindNextFileA(find, &data));
  FindClose(find);
  return names;
}

std::string FieldOf(const std::string& rest, const std::string& name) {
  const size_t at = rest.find(name + "=");
  if (at == std::string::npos) return {};
  const size_t end = rest.find(' ', at);
  return rest.substr(at + name.size() + 1, end == std::string::npos ? std::string::npos : end - at - name.size() - 1);
}

// The stand-in dispatcher while it lives: it ends with its scope, also when a check ends it early.
struct FakeDispatcherRun {
  explicit FakeDispatcherRun(HANDLE p) : process(p) {}
  ~FakeDispatcherRun() {
    if (!process) return;
    HANDLE quit = CreateEventA(nullptr, TRUE, FALSE, "QfFakeDispatcherQuit");
    SetEvent(quit);
    if (WaitForSingleObject(process, kWaitMs) != WAIT_OBJECT_0) TerminateProcess(process, 1);
    ResetEvent(quit);
    CloseHandle(quit);
    CloseHandle(process);
  }
  FakeDispatcherRun(const FakeDispatcherRun&) = delete;
  FakeDispatcherRun& operator=(const FakeDispatcherRun&) = delete;
  HANDLE process;
};

class UserWriter : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_EQ(InitCommonLibrary(GetModuleHandleA(nullptr)), 1);
    root_ = new test::TempFolder;
    temp_ = root_->path() + "\\Temp";
    ASSERT_TRUE(CreateDirectoryA(temp_.c_str(), nullptr));
    // The dispatcher started below inherits it: the job files it names lie there.
    temp_at_ = new test::TempPathAt(temp_);
    SetEnvironmentVariableA("TEMP", temp_.c_str());
    log_ = root_->path() + "\\handler.log";
    SetEnvironmentVariableA("QF_TH_LOG", log_.c_str());
    std::string error;
    ASSERT_TRUE(test::InstallWinePrinter("Quillforge Userwriter PS", test::WindowsPathOf(kPortFile), &error)) << error;
    ASSERT_TRUE(test::InstallStandInDriver(CommonGlobals.DriverName, TestProgramFolder() + "\\qfdrv_none.dll", &error))
        << error;
    ASSERT_TRUE(test::InstallStandInPrinter(CommonGlobals.PrinterName, CommonGlobals.DriverName,
                                            test::WindowsPathOf(kPortFile), &error))
        << error;
    char handler[MAX_PATH];
    ASSERT_TRUE(GetDriverFilePath(CommonGlobals.HandlerFile, handler));
    std::string folder = handler;
    CreateDirectoryA(folder.substr(0, folder.rfind('\\')).c_str(), nullptr);
    ASSERT_TRUE(CopyFileA((TestProgramFolder() + "\\test_handler_full.dll").c_str(), handler, FALSE)) << GetLastError();
    handler_copy_ = handler;
    char jobs[MAX_PATH] = {};
    ASSERT_TRUE(GetPrinterJobsDir(CommonGlobals.PrinterName, 1, jobs, 1));
    jobs_ = jobs;
    ASSERT_TRUE(writer_.Load()) << "qfxuser2.dll with its seven entry points";
  }
  static void TearDownTestSuite() {
    StopDispatcher();
    if (writer_.module) FreeLibrary(writer_.module);
    test::RemoveWinePrinter(CommonGlobals.PrinterName);
    test::RemoveWinePrinter("Quillforge Userwriter PS");
    DeletePrinterDriverA(nullptr, const_cast<char*>("Windows NT x86"), CommonGlobals.DriverName);
    DeleteFileA(handler_copy_.c_str());
    delete temp_at_;
    temp_at_ = nullptr;
    delete root_;
    root_ = nullptr;
    FreeResourceDll();
  }

  static std::string PipeName() {
    char pipe[256];
    MakeDispatcherPipeName(CommonGlobals.DispatcherPipeBase, GetDispatcherSession().session_id, pipe);
    return pipe;
  }
  static bool StartDispatcher() {
    if (dispatcher_ && WaitForSingleObject(dispatcher_, 0) == WAIT_TIMEOUT) return true;
    if (dispatcher_) CloseHandle(dispatcher_);
    dispatcher_ = LaunchBesideAndWait("qfxdis2a.exe", "/autoexit=0 /silent", CommonGlobals.Names.DispWndClass, PipeName());
    return dispatcher_ != nullptr;
  }
  static void StopDispatcher() {
    if (!dispatcher_) return;
    HANDLE kill = CreateEventA(nullptr, TRUE, FALSE, CommonGlobals.Names.DispEvtLocalKill);
    SetEvent(kill);
    if (WaitForSingleObject(dispatcher_, kWaitMs) != WAIT_OBJECT_0) TerminateProcess(dispatcher_, 1);
    ResetEvent(kill);
    CloseHandle(kill);
    CloseHandle(dispatcher_);
    dispatcher_ = nullptr;
  }

  void SetUp() override {
    // What an earlier case failed to clean up does not count against this one.
    for (const std::string& name : JobFilesIn(temp_)) DeleteFileA((temp_ + "\\" + name).c_str());
    ASSERT_TRUE(OpenPrinterA(CommonGlobals.PrinterName, &printer_, nullptr));
  }
  void TearDown() override { ClosePrinter(printer_); }

  // A spooler job of the package's printer; its id.
  DWORD SpoolerJob(const char* name) {
    DOC_INFO_1A doc{const_cast<char*>(name), nullptr, const_cast<char*>("RAW")};
    return StartDocPrinterA(printer_, 1, reinterpret_cast<BYTE*>(&doc));
  }
  void EndSpoolerJob() { EndDocPrinter(printer_); }

  // Feeds the spool data in the chunks; the index of the first refused chunk (chunks.size() when
  // all were taken). Each answer of bytes written must be the chunk's size, or 0 when refused.
  size_t Feed(HANDLE job, const Bytes& data, const std::vector<DWORD>& chunks) {
    DWORD at = 0;
    for (size_t i = 0; i < chunks.size(); ++i) {
      DWORD written = 0xDEADBEEF;
      const BOOL ok = writer_.write(job, const_cast<BYTE*>(data.data() + at), chunks[i], &written);
      EXPECT_EQ(written, ok ? chunks[i] : 0u) << "chunk " << i;
      if (!ok) return i;
      at += chunks[i];
    }
    return chunks.size();
  }

  std::vector<HandlerCall> WaitForCalls(const std::string& entry, size_t count) {
    const DWORD start = GetTickCount();
    std::vector<HandlerCall> calls;
    while ((calls = ReadHandlerLog(log_, entry)).size() < count && GetTickCount() - start < kWaitMs) Sleep(50);
    return calls;
  }

  // Nothing of a refused job is left where job files are written.
  void ExpectNoJobFileLeft(const std::string& what) {
    EXPECT_TRUE(JobFilesIn(temp_).empty()) << what << ": " << temp_;
    EXPECT_TRUE(JobFilesIn(jobs_).empty()) << what << ": " << jobs_;
  }

  static test::TempFolder* root_;
  static test::TempPathAt* temp_at_;
  static std::string temp_, jobs_, log_, handler_copy_;
  static Writer writer_;
  static HANDLE dispatcher_;
  HANDLE printer_ = nullptr;
  test::BoxCatcher boxes_;
};

test::TempFolder* UserWriter::root_ = nullptr;
test::TempPathAt* UserWriter::temp_at_ = nullptr;
std::string UserWriter::temp_, UserWriter::jobs_, UserWriter::log_, UserWriter::handler_copy_;
Writer UserWriter::writer_;
HANDLE UserWriter::dispatcher_ = nullptr;

// However the spooler cuts the spool data, the dispatcher receives the same job file: the stream
// with its lengths patched in and its patch lists gone, as the user-mode driver writes it. The job
// carries the spooler's job id and document name and the prefix's settings.
TEST_F(UserWriter, EveryChunkingGivesTheSameJobFile) {
  ASSERT_TRUE(StartDispatcher());
  const Bytes data = SpoolData("stream.bin");
  const Bytes expected = ReadBytes(kStreams + "/expected.qf");
  ASSERT_GT(expected.size(), 0u);
  const DWORD total = static_cast<DWORD>(data.size());
  struct Delivery {
    const char* name;
    std::vector<DWORD> chunks;
  };
  const Delivery deliveries[] = {
      {"bytes", Chunks(total, 1)},
      {"fives", Chunks(total, 5)},
      {"whole", Chunks(total, 0)},
      {"split in the prefix", Chunks(total, 0, {3, 6, 500, 339, 1, 7})},
  };
  size_t ends = ReadHandlerLog(log_, "OnEndDocA").size();
  for (const Delivery& d : deliveries) {
    SCOPED_TRACE(d.name);
    const std::string document = std::string("Spoolauftrag ") + d.name;
    const DWORD id = SpoolerJob(document.c_str());
    ASSERT_NE(id, 0u);
    HANDLE job = writer_.start_doc(printer_, id);
    ASSERT_NE(job, nullptr);
    EXPECT_TRUE(writer_.start_page(job));
    EXPECT_EQ(Feed(job, data, d.chunks), d.chunks.size());
    EXPECT_TRUE(writer_.end_page(job));
    EXPECT_TRUE(writer_.end_doc(job)) << "the job file was handed over";
    writer_.close(job);
    EndSpoolerJob();
    const std::vector<HandlerCall> calls = WaitForCalls("OnEndDocA", ++ends);
    ASSERT_EQ(calls.size(), ends);
    const std::string& rest = calls.back().rest;
    char id_text[16];
    std::snprintf(id_text, sizeof id_text, "%08x", static_cast<unsigned>(id));
    EXPECT_NE(rest.find(id_text), std::string::npos) << "the spooler's job id: " << rest;
    EXPECT_EQ(FieldOf(rest, "action"), std::to_string(kPrefixAction)) << "the prefix's settings: " << rest;
    EXPECT_NE(rest.find("doc=" + document), std::string::npos) << rest;
    const std::string file = FieldOf(rest, "file");
    EXPECT_EQ(file.substr(0, file.rfind('\\')), temp_) << "the dispatcher's job file";
    const Bytes written = ReadBytes(file);
    EXPECT_TRUE(written == expected) << file << ": " << written.size() << " bytes, " << expected.size() << " expected";
    if (d.chunks.size() == 1) CopyFileA(file.c_str(), (kExchange + "\\written.qf").c_str(), FALSE);
    DeleteFileA(file.c_str());
  }
  EXPECT_TRUE(boxes_.texts().empty()) << boxes_.texts().front();
  ExpectNoJobFileLeft("after the handed-over jobs");
}

// A stream without a patch list is copied as it came.
TEST_F(UserWriter, AStreamWithoutPatchesIsCopiedUnchanged) {
  ASSERT_TRUE(StartDispatcher());
  const Bytes data = SpoolData("plain.bin");
  const size_t ends = ReadHandlerLog(log_, "OnEndDocA").size();
  const DWORD id = SpoolerJob("Ohne Korrekturen");
  HANDLE job = writer_.start_doc(printer_, id);
  ASSERT_NE(job, nullptr);
  EXPECT_TRUE(writer_.start_page(job));
  EXPECT_EQ(Feed(job, data, Chunks(static_cast<DWORD>(data.size()), 4096)), Chunks(static_cast<DWORD>(data.size()), 4096).size());
  EXPECT_TRUE(writer_.end_doc(job));
  writer_.close(job);
  EndSpoolerJob();
  const std::vector<HandlerCall> calls = WaitForCalls("OnEndDocA", ends + 1);
  ASSERT_EQ(calls.size(), ends + 1);
  const std::string file = FieldOf(calls.back().rest, "file");
  EXPECT_TRUE(ReadBytes(file) == ReadBytes(kStreams + "/plain.bin"));
  DeleteFileA(file.c_str());
}

// Refused jobs: the write or the end fails, what is refused says why (or nothing, for a document
// without pages), and no job file is left; the dispatcher's job, when one was started, is withdrawn.
TEST_F(UserWriter, RefusedJobsLeaveNoJobFile) {
  ASSERT_TRUE(StartDispatcher());
  Bytes other_word = SpoolData("stream.bin");
  PutU32(&other_word, kPrefixSize + 6, 0xC000000C);
  struct Case {
    const char* name;
    Bytes data;
    bool page;
    bool write_refused;    // else the end
    bool dispatcher_job;   // the dispatcher was told of the job before the refusal
    const char* box;       // a text the refusal's box holds; null: none
  };
  const Case cases[] = {
      {"a prefix of 840 bytes", SpoolData("stream.bin", 840), true, true, false, "version 12, but the printer's data is of version unknown"},
      {"prefix version 2", SpoolData("stream.bin", kPrefixSize, 2), true, true, false, "version unknown"},
      {"the user-mode header word", other_word, true, true, true, "reads job-file version 12, but the printer's data is of version 12."},
      {"a patch past the end", SpoolData("past_end.bin"), true, false, true, "error while patching file"},
      {"a patch into the trailer", SpoolData("into_trailer.bin"), true, false, true, "error while patching file"},
      {"an end without a page", SpoolData("stream.bin"), false, false, true, nullptr},
  };
  const size_t starts = ReadHandlerLog(log_, "OnStartDocA").size();
  size_t started = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const size_t aborts = ReadHandlerLog(log_, "OnAbortDocA").size();
    const size_t boxes_before = boxes_.texts().size();
    const DWORD id = SpoolerJob(c.name);
    HANDLE job = writer_.start_doc(printer_, id);
    ASSERT_NE(job, nullptr);
    if (c.page) { EXPECT_TRUE(writer_.start_page(job)); }
    const std::vector<DWORD> chunks = Chunks(static_cast<DWORD>(c.data.size()), 1000);
    const size_t taken = Feed(job, c.data, chunks);
    if (c.write_refused) {
      EXPECT_LT(taken, chunks.size());
      DWORD written = 7;
      EXPECT_FALSE(writer_.write(job, const_cast<BYTE*>(c.data.data()), 4, &written)) << "nothing after a refusal";
      EXPECT_EQ(written, 0u);
    } else {
      EXPECT_EQ(taken, chunks.size());
    }
    EXPECT_FALSE(writer_.end_doc(job)) << "no job file was handed over";
    writer_.close(job);
    EndSpoolerJob();
    if (c.dispatcher_job) {
      ++started;
      EXPECT_EQ(WaitForCalls("OnAbortDocA", aborts + 1).size(), aborts + 1) << "the dispatcher's job was withdrawn";
    }
    const std::vector<std::string> texts = boxes_.texts();
    if (c.box) {
      ASSERT_EQ(texts.size(), boxes_before + 1);
      EXPECT_NE(texts.back().find(c.box), std::string::npos) << texts.back();
    } else {
      EXPECT_EQ(texts.size(), boxes_before);
    }
    ExpectNoJobFileLeft(c.name);
  }
  EXPECT_EQ(ReadHandlerLog(log_, "OnStartDocA").size(), starts + started) << "only streams past the prefix start a job";
}

// After an abort, and with no buffer, nothing more is written, and the abort deletes the file.
TEST_F(UserWriter, AnAbortedJobTakesNothingMore) {
  ASSERT_TRUE(StartDispatcher());
  const Bytes data = SpoolData("stream.bin");
  const size_t aborts = ReadHandlerLog(log_, "OnAbortDocA").size();
  const DWORD id = SpoolerJob("Abgebrochen");
  HANDLE job = writer_.start_doc(printer_, id);
  ASSERT_NE(job, nullptr);
  DWORD written = 1;
  EXPECT_FALSE(writer_.write(job, nullptr, 16, &written)) << "a null buffer";
  EXPECT_EQ(written, 0u);
  writer_.close(job);
  EndSpoolerJob();

  const DWORD second = SpoolerJob("Abgebrochen 2");
  job = writer_.start_doc(printer_, second);
  ASSERT_NE(job, nullptr);
  EXPECT_TRUE(writer_.start_page(job));
  EXPECT_EQ(Feed(job, data, {2000}), 1u);
  EXPECT_EQ(JobFilesIn(temp_).size(), 1u) << "the job file is open";
  EXPECT_TRUE(writer_.abort(job));
  written = 1;
  EXPECT_FALSE(writer_.write(job, const_cast<BYTE*>(data.data() + 2000), 100, &written));
  EXPECT_EQ(written, 0u);
  EXPECT_FALSE(writer_.end_doc(job));
  writer_.close(job);
  EndSpoolerJob();
  EXPECT_EQ(WaitForCalls("OnAbortDocA", aborts + 1).size(), aborts + 1);
  EXPECT_TRUE(boxes_.texts().empty());
  ExpectNoJobFileLeft("after the abort");
}

// Whoever owns the dispatcher's pipe does not choose where the job is written: a path outside the
// jobs folder and the temporary job files is not taken; the writer makes its own temporary job
// file, and the file named stays as it was. A name in the jobs folder is taken, and a file that
// cannot be made there fails the write with the file's message.
TEST_F(UserWriter, APipeOwnersPathIsNotTaken) {
  StopDispatcher();
  const std::string elsewhere = root_->path() + "\\Anderswo";
  ASSERT_TRUE(CreateDirectoryA(elsewhere.c_str(), nullptr));
  const std::string victim = elsewhere + "\\~QF1234.QF";
  test::write_file(victim, "unberuehrt");
  const std::string fake_log = root_->path() + "\\fake.log";
  SetEnvironmentVariableA("QF_FAKE_LOG", fake_log.c_str());
  SetEnvironmentVariableA("QF_FAKE_CLASS", "");
  SetEnvironmentVariableA("QF_FAKE_PIPE", PipeName().c_str());
  SetEnvironmentVariableA("QF_FAKE_REPLY", "1");
  // No user named: the settings are the current user's.
  SetEnvironmentVariableA("QF_FAKE_HIVE", "");
  const Bytes data = SpoolData("stream.bin");
  // One job with a stand-in that answers the path with `answer` (it reads its settings when it
  // starts); whether the writer took the spool data and handed the file over.
  auto job_with_answer = [&](const std::string& answer, const char* document) {
    SetEnvironmentVariableA("QF_FAKE_JOB_PATH", answer.c_str());
    FakeDispatcherRun fake(LaunchFakeDispatcher("", PipeName()));
    EXPECT_NE(fake.process, nullptr);
    HANDLE job = writer_.start_doc(printer_, SpoolerJob(document));
    EXPECT_TRUE(writer_.start_page(job));
    const bool taken = Feed(job, data, {static_cast<DWORD>(data.size())}) == 1;
    const bool handed_over = writer_.end_doc(job);
    writer_.close(job);
    EndSpoolerJob();
    EXPECT_EQ(taken, handed_over);
    return handed_over;
  };
  EXPECT_TRUE(job_with_answer(victim, "Fremde Pfade"));
  EXPECT_TRUE(test::read_file(victim) == "unberuehrt") << "the file the pipe named was written";
  EXPECT_TRUE(boxes_.texts().empty());
  // A name in the jobs folder is taken; when no file can be made there (a folder has the name),
  // the write fails with the file's message.
  const std::string taken = jobs_ + "\\Ordner.QF";
  ASSERT_TRUE(CreateDirectoryA(taken.c_str(), nullptr));
  EXPECT_FALSE(job_with_answer(taken, "Kein Platz"));
  RemoveDirectoryA(taken.c_str());
  const std::vector<std::string> texts = boxes_.texts();
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_NE(texts[0].find("The file " + taken + " could not be written"), std::string::npos) << texts[0];
  // The requests in their order: the user's SID, the start, the path, the end with the writer's
  // own job file; then the second job's, withdrawn.
  std::vector<std::string> codes;
  std::string end_record;
  std::istringstream lines(test::read_file(fake_log));
  for (std::string line; std::getline(lines, line);) {
    std::istringstream words(line);
    std::string channel, code, length, hex;
    words >> channel >> code >> length >> hex;
    if (channel != "P") continue;
    codes.push_back(code);
    if (code == "2") end_record = hex;
  }
  EXPECT_EQ(codes, (std::vector<std::string>{"201", "1", "200", "2", "201", "1", "200", "3"}));
  std::string path;
  for (size_t i = 32; i + 1 < end_record.size(); i += 2) {
    const char c = static_cast<char>(std::stoi(end_record.substr(i, 2), nullptr, 16));
    if (!c) break;
    path += c;
  }
  EXPECT_EQ(path.substr(0, path.rfind('\\')), temp_);
  EXPECT_TRUE(ReadBytes(path) == ReadBytes(kStreams + "/expected.qf")) << path;
  DeleteFileA(path.c_str());
  ExpectNoJobFileLeft("after the jobs");
}

}  // namespace
