// The reader library's binding and the job list over it, against stand-ins of the library
// (testdata/fake_reader.cpp) that log every export called: one with every export, one lacking
// some, and none at all. The stand-ins read small job files of their own ("TAVN" + key=value lines).
// Where the package's own reader library is built beside the test, a real job file goes through
// it as well.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "common/dll.h"
#include "common/globals.h"
#include "common/testdata/handler_log.h"
#include "common/testdata/msgbox_recorder.h"
#include "jobfile/jobfile_fixture.h"
#include "jobfile/reader_binding.h"
#include "jobfile/spool_file_list.h"
#include "qfx_ids.h"
#include "tests/temp_folder.h"

namespace {

// Lowercases its own copy, so paths can be compared without regard to case, as Windows treats
// them. The length is passed along, so an empty string is no special case.
std::string Lower(std::string s) {
  CharLowerBuffA(s.data(), static_cast<DWORD>(s.size()));
  return s;
}

// True for a folder as well as a file. Any failure to read the attributes counts as not there.
bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// Gives each test its own temporary folder, call log and message box record, and binds nothing
// itself: the library comes in with the first handle or AcquireQfReader of the test. Tests must
// let every handle go before they end, because TearDown expects the binding to be gone.
class ReaderBinding : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_EQ(InitCommonLibrary(GetModuleHandle(nullptr)), 1); }
  static void TearDownTestSuite() { FreeResourceDll(); }

  void SetUp() override {
    log_ = folder_.path() + "\\reader.log";
    SetEnvironmentVariableA("QF_FR_LOG", log_.c_str());
    UseReader("fake_reader_full");
  }
  void TearDown() override {
    SetQfReaderFolderForTests(nullptr);
    SetEnvironmentVariableA("QF_FR_LOG", nullptr);
    // Every test gives back what it took: the library is unloaded again.
    EXPECT_EQ(QfReader(), nullptr);
    // A test that stopped early must not hand its references on to the next one.
    while (QfReader()) ReleaseQfReader();
  }

  static std::string ReaderFolder(const char* kind) { return TestProgramFolder() + "\\" + kind; }
  static void UseReader(const char* kind) { SetQfReaderFolderForTests(ReaderFolder(kind).c_str()); }

  // Writes a small job file whose first four bytes, "TAVN", read as a little-endian DWORD give
  // 0x4E564154, the signature that AddFile is expected to report for a plain job.
  std::string Job(const std::string& name, const std::string& lines) {
    const std::string path = folder_.path() + "\\" + name;
    test::write_file(path, "TAVN" + lines);
    return path;
  }
  // The names of the exports called since the last look, one per call.
  std::vector<std::string> Calls(bool with_values = false) {
    // Reading the log also empties it, so a bare Calls() serves to drop whatever was logged up to
    // that point. A log that does not exist yet gives an empty list.
    std::vector<std::string> calls;
    std::ifstream in(log_);
    std::string line;
    while (std::getline(in, line)) calls.push_back(with_values ? line : line.substr(0, line.find(' ')));
    // The stream must be closed before the delete; Windows would refuse to delete the file while
    // it is open here, and old calls would turn up in the next look.
    in.close();
    DeleteFileA(log_.c_str());
    return calls;
  }
  std::vector<UINT> BoxIds() const {
    std::vector<UINT> ids;
    for (const MsgBoxCall& c : boxes_.calls) ids.push_back(c.id);
    return ids;
  }

  test::TempFolder folder_;
  // Must stay declared after folder_, since members are built in order of declaration and this one
  // takes its path from the folder.
  test::TempPathAt temp_at_{folder_.path()};
  std::string log_;
  MsgBoxRecorder boxes_;
};

// ---- the binding ----

TEST_F(ReaderBinding, EveryNameIsBoundFromTheFullPathAndEachThunkReachesItsExport) {
  char path[MAX_PATH];
  ASSERT_EQ(QfReaderPath(path), 1);
  EXPECT_EQ(Lower(path), Lower(ReaderFolder("fake_reader_full") + "\\qfxdes2a.dll"));
  ASSERT_EQ(AcquireQfReader(), 1);
  CQfReaderApi* api = QfReader();
  ASSERT_NE(api, nullptr);
  EXPECT_EQ(Lower(api->Dll()->Path()), Lower(path));
  for (int i = 0; i < kQfReaderEntryCount; ++i) EXPECT_TRUE(api->HasEntry(i)) << kQfReaderEntryNames[i];
  EXPECT_TRUE(boxes_.calls.empty());

  const std::string job = Job("a.qf", "pages=2\ndpi=600\njob=Brief\n");
  // Opening logs the first entry of the table. The Calls() below drops it, so the log then starts
  // with entry 1.
  QfReaderHandle h = api->OpenFile(job.c_str(), 0, 0);
  ASSERT_NE(h, nullptr);
  Calls();
  RECT r;
  short code = 0;
  int size[2];
  DWORD count = 0;
  char module[40];
  void* data = nullptr;
  int length = 0;
  LOGFONTA fonts[4];
  int lines = 0;
  // From here on the calls follow the order of QfReaderEntry, one per export, because the loop at
  // the end compares them by position. Closing a null handle puts QfCloseFile in its place while h
  // stays usable for the rest. A new export needs its call at the matching spot.
  api->CloseFile(nullptr);
  EXPECT_EQ(api->DetachEmbeddedFonts(nullptr), nullptr);
  api->DumpEmbFaceNames(h, nullptr);
  api->EnumFonts(h, nullptr, &count);
  EXPECT_STREQ(api->GetComputerName(h), "FAKEHOST");
  EXPECT_EQ(api->GetDriverVer(h), 0x0203);
  api->GetEmbFaceNames(h);
  EXPECT_EQ(api->GetFileHandle(h), reinterpret_cast<HANDLE>(0x1234));
  EXPECT_EQ(Lower(api->GetFileName(h)), Lower(job));
  EXPECT_EQ(api->GetFileSize(h), 4711u);
  EXPECT_EQ(api->GetFileVer(h), 12u);
  EXPECT_STREQ(api->GetJobName(h), "Brief");
  // Comes after the name was read as "Brief", since it changes the name.
  EXPECT_EQ(api->SetJobName(h, "Neu"), 1);
  api->GetModuleName(h, module, sizeof module);
  EXPECT_STREQ(module, "fakeapp.exe");
  EXPECT_STREQ(api->GetPrintToFile(h), "out.pdf");
  EXPECT_EQ(api->GetNumEmbeddedFonts(h), 2u);
  EXPECT_EQ(api->GetNumPages(h, 1), 2u);
  EXPECT_EQ(api->GetResolution(h), 600);
  api->GetPageContent(h, 0, &r);
  api->GetPageFlags(h, 1);
  api->GetPageRect(h, 0, &r);
  api->GetPaperRect(h, 0, &r);
  EXPECT_EQ(r.right, 2100);
  api->GetPaperSize(h, 1, &code, size);
  EXPECT_EQ(size[0], 2101);
  EXPECT_EQ(api->GetOrientation(h, 1), 2);
  api->AntiAlias(h, 4);
  // Only index 0 (record) and 1 (text) are callbacks, so index 2 is refused with 0.
  EXPECT_EQ(api->SetCallback(h, 2, nullptr, 0), 0);
  api->ClearCallback(h, 1);
  EXPECT_EQ(api->DrawPage(h, 0, nullptr, &r, 0, 0, nullptr), 1);
  api->SetColoredTextType(h, 2);
  api->GetAppData(h, 77, &data, &length);
  api->SetAppData(h, 78, nullptr, 0);
  api->SetEmbFontGraphics(h, 1);
  api->ParseObjects(h);
  api->GetDocContent(h, 2, &r);
  EXPECT_EQ(r.left, 9);
  api->InsertPage(h, 9);
  EXPECT_EQ(api->IsBlankPage(h, 5), 1);
  api->IsDeletedPage(h, 0);
  EXPECT_EQ(api->IsUnicode(h), 1);
  api->SetRespaceText(h, 0);
  void* toc = api->GetToc(h);
  api->SetToc(h, toc);
  api->GetReadWrite(h);
  api->SetReadWrite(h, 1);
  api->DeletePage(h, 0);
  api->DeleteAllPages(h);
  // Answers 1 because all pages were deleted by the call just before; the undelete calls have to
  // follow this check.
  EXPECT_EQ(api->IsFileDeleted(h), 1);
  api->UndeletePage(h, 0);
  api->UndeleteAllPages(h);
  api->EnableXorReduction(h, 7);
  api->EnablePathEscapes(h, 0);
  RECT source, placed;
  api->ScalePage(h, 0, &r, 1, &source, &placed);
  EXPECT_EQ(source.bottom, 200);
  EXPECT_EQ(api->GetTextLines(h, 1, 2, 3, 4, &lines), 0);
  EXPECT_EQ(lines, 7);  // the stand-in's own answer: the call went through
  (void)fonts;
  const std::vector<std::string> calls = Calls();
  // One call for each entry except QfOpenFile, whose log line was dropped above. A thunk that
  // reached two exports, or none, would break the count.
  EXPECT_EQ(calls.size(), static_cast<size_t>(kQfReaderEntryCount) - 1);
  // Call i - 1 belongs to entry i, so a thunk wired to a neighbouring entry shows up here by name.
  // The bounds check keeps a short log from being read past its end.
  for (int i = 1; i < kQfReaderEntryCount; ++i)
    EXPECT_EQ(i - 1 < static_cast<int>(calls.size()) ? calls[i - 1] : "", kQfReaderEntryNames[i]);
  // The file has to be closed while the reference is still held; after the release there is no
  // table to close it through.
  api->CloseFile(h);
  ReleaseQfReader();
  // Asked by full path, so another module of the same file name could not satisfy or spoil the
  // check.
  EXPECT_EQ(GetModuleHandleA(path), nullptr);
}

TEST_F(ReaderBinding, EveryJobFileHandleAndCopyHoldsOneReferenceAndTheLastUnloadsTheLibrary) {
  char path[MAX_PATH];
  ASSERT_EQ(QfReaderPath(path), 1);
  {
    CSpoolFile a;
    // Never opens a file: it is here to show that an empty handle counts as a reference too.
    CSpoolFile b;
    ASSERT_EQ(a.Open(Job("a.qf", "pages=1\n").c_str(), 0, 0), 1);
    {
      CSpoolFile copy(a);
      // One each for a, b and the copy. The copy shares the handle of a but does not own it, so
      // its end drops the count to 2 and leaves the file open.
      EXPECT_EQ(QfReader()->Dll()->RefCount, 3);
      EXPECT_EQ(copy.Handle(), a.Handle());
      EXPECT_EQ(copy.IsOwned(), 0);
    }
    // The copy closed nothing: the file is still open.
    EXPECT_EQ(a.GetNumPages(1), 1);
    EXPECT_EQ(QfReader()->Dll()->RefCount, 2);
    EXPECT_NE(GetModuleHandleA(path), nullptr);
    Calls();
  }
  // Exactly one close, from a, the only object that owned a handle. It must run before a gives up
  // its reference, as that may be the last one.
  EXPECT_EQ(Calls(), std::vector<std::string>{"QfCloseFile"});
  EXPECT_EQ(QfReader(), nullptr);
  EXPECT_EQ(GetModuleHandleA(path), nullptr);
}

TEST_F(ReaderBinding, ALibraryLackingNamesIsReportedOnceAndItsMissingEntriesAnswerNeutrally) {
  UseReader("fake_reader_lean");
  // Constructing the handle already binds the library, so the message about missing names appears
  // before any file is opened.
  CSpoolFile file;
  ASSERT_NE(QfReader(), nullptr);  // what it offers still works
  ASSERT_EQ(boxes_.calls.size(), 1u);
  EXPECT_EQ(boxes_.calls[0].id, static_cast<UINT>(IDS_INTERNAL_ERROR));
  ASSERT_EQ(boxes_.calls[0].inserts.size(), 1u);
  const std::string text = boxes_.calls[0].inserts[0];
  for (const char* name : {"QfGetJobName", "QfEnumFonts", "QfGetOrientation"})
    EXPECT_NE(text.find(name), std::string::npos) << text;
  // The newest exports may be missing from older libraries without a word.
  for (const char* name : {"QfScalePage", "QfGetTextLines", "QfGetNumPages"})
    EXPECT_EQ(text.find(name), std::string::npos) << text;

  // The file does have a job name and fonts, so the empty answers below come from the missing
  // exports and not from an empty job.
  ASSERT_EQ(file.Open(Job("a.qf", "pages=3\njob=Brief\nfonts=2\n").c_str(), 0, 0), 1);
  EXPECT_EQ(file.GetNumPages(1), 3);
  EXPECT_STREQ(file.GetJobName(), "");
  EXPECT_EQ(file.GetOrientation(1, 1), 1);
  // Starts at a value other than 0 to prove that the output is cleared and not merely left alone.
  // The rectangles and the line count below are preset for the same reason.
  DWORD count = 5;
  LOGFONTA fonts[5];
  EXPECT_EQ(file.EnumFonts(fonts, &count), 0);
  EXPECT_EQ(count, 0u);
  CQfReaderApi* api = QfReader();
  RECT target{0, 0, 10, 10};
  RECT source{1, 2, 3, 4};
  RECT placed{5, 6, 7, 8};
  api->ScalePage(file.Handle(), 0, &target, 1, &source, &placed);
  EXPECT_TRUE(IsRectEmpty(&source) && source.left == 0 && placed.right == 0);
  int lines = 9;
  EXPECT_EQ(api->GetTextLines(file.Handle(), 1, 2, 3, 4, &lines), 0);
  EXPECT_EQ(lines, 0);
  std::vector<std::string> calls = Calls();
  for (const char* name : {"QfGetJobName", "QfGetOrientation", "QfEnumFonts", "QfScalePage", "QfGetTextLines"})
    EXPECT_EQ(std::count(calls.begin(), calls.end(), name), 0) << name;
  // Using the missing entries adds no message: the report belongs to binding, not to each call.
  EXPECT_EQ(boxes_.calls.size(), 1u);
}

TEST_F(ReaderBinding, WithoutTheLibraryTheLoaderReportsItAndEveryQueryAnswersNeutrally) {
  SetQfReaderFolderForTests(folder_.path().c_str());  // no qfxdes2a.dll in it
  {
    CSpoolFile file;
    EXPECT_EQ(QfReader(), nullptr);
    // Checked before anything else asks for the library, so this one box comes from the first
    // handle's own attempt.
    ASSERT_EQ(BoxIds(), std::vector<UINT>{IDS_LIBRARY_NOT_LOADED});
    EXPECT_NE(Lower(boxes_.calls[0].inserts.at(0)).find(Lower(folder_.path())), std::string::npos);
    EXPECT_EQ(file.Open(Job("a.qf", "pages=2\n").c_str(), 0, 0), 0);
    EXPECT_STREQ(file.GetJobName(), "");
    EXPECT_STREQ(file.GetFileName(), "");
    EXPECT_EQ(file.GetOrientation(0, 0), 1);
    short code = 0;
    int size[2] = {5, 5};
    file.GetPaperSize(0, 0, &code, size);
    // The job file handle answers the default paper here, not the 0 one might expect of a failed
    // query, while both sizes are cleared from 5 to 0.
    EXPECT_EQ(code, CommonGlobals.DefaultPaper);
    EXPECT_TRUE(code != 0 && size[0] == 0 && size[1] == 0);
    // Without the library both mappings answer -1. With it, an index past the end maps to file
    // page 0 instead, so the two failures look different to a caller.
    EXPECT_EQ(file.PageIndexToFilePage(0, 0), -1);
    EXPECT_EQ(file.FilePageToPageIndex(0, 1), -1);
    EXPECT_EQ(file.GetNumPages(1), 0);
    CSpoolFileList list;
    DWORD signature = 1;
    EXPECT_EQ(list.AddFile(Job("b.qf", "pages=2\n").c_str(), 0, 0, &signature), 0);
    EXPECT_EQ(list.GetSize(), 0);
    EXPECT_EQ(list.ParseObjects(), 0);
    // The next handle tries again, and finds the library once it is there.
    UseReader("fake_reader_full");
    // Retrying works because a failed bind is not remembered. At the end of the block this handle
    // returns the only reference granted, and the table must then be gone.
    CSpoolFile second;
    EXPECT_NE(QfReader(), nullptr);
    EXPECT_EQ(second.Open(Job("c.qf", "pages=2\n").c_str(), 0, 0), 1);
    // The first handle never got a reference, so it gives none back.
  }
  EXPECT_EQ(QfReader(), nullptr);
}

TEST_F(ReaderBinding, ABareNameIsNeverLoadedFromTheCurrentFolder) {
  // A working library with the right name lies in the current folder, where a load by bare name
  // could find it.
  const std::string planted = folder_.path() + "\\qfxdes2a.dll";
  ASSERT_TRUE(CopyFileA((ReaderFolder("fake_reader_full") + "\\qfxdes2a.dll").c_str(), planted.c_str(), FALSE));
  char old_dir[MAX_PATH];
  GetCurrentDirectoryA(MAX_PATH, old_dir);
  ASSERT_TRUE(SetCurrentDirectoryA(folder_.path().c_str()));
  // A relative test folder is not taken either.
  SetQfReaderFolderForTests(".");
  char path[MAX_PATH];
  // Whether the printer-driver folder has a path, or a library in it, depends on the machine. Both
  // outcomes are accepted, as long as the planted copy is never the one used.
  if (QfReaderPath(path)) {
    // A full path starts with a drive letter and colon or with two backslashes; anything else
    // would be resolved against the current folder.
    EXPECT_TRUE(path[1] == ':' || (path[0] == '\\' && path[1] == '\\')) << path;
    EXPECT_NE(Lower(path), Lower(planted));
  }
  // Kept to show at the end that neither a successful nor a failed bind changes this global.
  const std::string saved = CommonGlobals.ReaderFile;
  const int count = AcquireQfReader();
  if (count) {
    // Bound from the printer-driver folder, where the package installs it.
    EXPECT_EQ(Lower(QfReader()->Dll()->Path()), Lower(path));
    EXPECT_EQ(GetModuleHandleA(planted.c_str()), nullptr);
    ReleaseQfReader();
  } else {
    EXPECT_EQ(BoxIds(), std::vector<UINT>{IDS_LIBRARY_NOT_LOADED});
    EXPECT_EQ(GetModuleHandleA("qfxdes2a.dll"), nullptr);
  }
  EXPECT_EQ(Calls().size(), 0u);  // the planted library ran no code
  // Goes back before the temporary folder is cleaned up, since Windows does not remove a directory
  // that is the current one of a process.
  SetCurrentDirectoryA(old_dir);
  EXPECT_EQ(saved, CommonGlobals.ReaderFile);
}

// ---- one job file ----

TEST_F(ReaderBinding, PageIndexesSkipDeletedPagesAndMapBackToFilePages) {
  CSpoolFile file;
  ASSERT_EQ(file.Open(Job("a.qf", "pages=5\ndpi=600\n").c_str(), 0, 0), 1);
  // Deleting file pages 1 and 3 leaves 0, 2 and 4, which become page indexes 0, 1 and 2.
  EXPECT_EQ(file.DeletePage(1), 1);
  EXPECT_EQ(file.DeletePage(3), 1);
  struct Case {
    int index, file_page;
  } to_file[] = {{0, 0}, {1, 2}, {2, 4}, {3, 0}, {7, 0}};
  // Indexes 3 and 7 are past the last remaining page and give file page 0, not -1. A caller cannot
  // tell this from a true answer for index 0 and has to check the range itself.
  for (const Case& c : to_file) EXPECT_EQ(file.PageIndexToFilePage(c.index, 0), c.file_page) << c.index;
  // With all_pages set the number is already a file page and comes back as it is, even though page
  // 3 is deleted.
  EXPECT_EQ(file.PageIndexToFilePage(3, 1), 3);
  struct Back {
    int file_page, index;
  } to_index[] = {{0, 0}, {1, -1}, {2, 1}, {3, -1}, {4, 2}, {5, -1}};
  // The way back does answer -1, both for the deleted pages 1 and 3 and for page 5, which the file
  // does not have.
  for (const Back& c : to_index) EXPECT_EQ(file.FilePageToPageIndex(c.file_page, 0), c.index) << c.file_page;
  EXPECT_EQ(file.FilePageToPageIndex(3, 1), 3);
  // Queries by page index reach the file page: the stand-in's odd pages are landscape.
  EXPECT_EQ(file.GetOrientation(1, 0), 1);  // file page 2
  EXPECT_EQ(file.GetOrientation(1, 1), 2);  // file page 1
  short code = 0;
  int size[2] = {};
  // Index 2 is file page 4, hence the width 2100 + 4 below.
  file.GetPaperSize(2, 0, &code, size);
  EXPECT_EQ(code, 9);
  EXPECT_EQ(size[0], 2104);
  EXPECT_EQ(file.IsBlankPage(2, 0), 0);
  EXPECT_EQ(file.GetDeletedPageCount(), 2);
  EXPECT_EQ(file.HasDeletedPages(), 1);
  EXPECT_EQ(file.GetResolution(), 600);
  char module[4] = "xyz";
  // The result is the first character of the name, not a length or a 1. Four bytes hold "fak" and
  // the terminator, so "fakeapp.exe" is cut but still terminated.
  EXPECT_EQ(file.GetModuleName(module, sizeof module), 'f');
  EXPECT_STREQ(module, "fak");
}

TEST_F(ReaderBinding, CollectedJobFilesAreTheReferencedFilesOnceInTheOrderFirstMet) {
  CSpoolFile a;
  CSpoolFile b;
  ASSERT_EQ(a.Open(Job("a.qf", "pages=4\n").c_str(), 0, 0), 1);
  ASSERT_EQ(b.Open(Job("b.qf", "pages=3\n").c_str(), 0, 0), 1);
  PageRefArray pages;
  // The references hold plain pointers to a and b, so both must outlive the array. File a is met
  // three times but may be collected only once.
  for (PageRef r : {PageRef{&a, 0}, PageRef{&a, 3}, PageRef{&a, 1}, PageRef{&b, 2}}) pages.push_back(r);
  SpoolFileArray files;
  EXPECT_EQ(CollectSpoolFiles(pages, &files), 2);
  ASSERT_EQ(files.size(), 2u);
  EXPECT_EQ(files[0].Handle(), a.Handle());
  EXPECT_EQ(files[1].Handle(), b.Handle());
  EXPECT_EQ(files[0].IsOwned(), 0);
  // The objects a and b plus the two copies in files, each with its own reference.
  EXPECT_EQ(QfReader()->Dll()->RefCount, 4);
  EXPECT_EQ(pages.AnyPageDeleted(), 0);
  // Page 3 of a is what pages[1] refers to. The collected copy of a sees the deletion too, because
  // it shares the reader handle.
  a.DeletePage(3);
  EXPECT_EQ(pages.AnyPageDeleted(), 1);
  EXPECT_EQ(pages.AllPagesDeleted(), 0);
  EXPECT_EQ(files.AnyHasDeletedPages(), 1);
  EXPECT_EQ(files.AllFilesDeleted(), 0);
  a.DeleteAllPages();
  b.DeleteAllPages();
  EXPECT_EQ(pages.AllPagesDeleted(), 1);
  EXPECT_EQ(files.AllFilesDeleted(), 1);
  PageRef empty;
  EXPECT_EQ(empty.Equals(PageRef{nullptr, -1}), 1);
  PageRef copy;
  CopyPageRef(&copy, pages[1]);
  EXPECT_EQ(copy.Equals(pages[1]), 1);
  // pages[0] and pages[1] name the same file and differ only in the page, 0 against 3, so the page
  // has to take part in the comparison.
  EXPECT_EQ(copy.Equals(pages[0]), 0);
}

// ---- the job list ----

std::string U32(DWORD v) { return std::string(reinterpret_cast<const char*>(&v), 4); }

// A packed job file of the kind with its members stored as they are; lists[j] is the deleted-page
// list behind member j (the count first).
std::string Packed(DWORD kind, const std::vector<std::string>& members, const std::vector<std::vector<DWORD>>& lists) {
  const DWORD entry_size = kind == 1 ? 8 : 16;
  // The first member follows the 12-byte header and the directory. With three members of kind 1
  // that is 12 + 3 * 8 = 36; in kind 2 it is 12 + 3 * 16 = 60. There must be a list for each
  // member, even if it holds only a count of 0.
  DWORD offset = 12 + entry_size * static_cast<DWORD>(members.size());
  std::string directory;
  std::string body;
  for (size_t j = 0; j < members.size(); ++j) {
    const DWORD length = static_cast<DWORD>(members[j].size());
    directory += U32(offset);
    if (kind != 1) directory += U32(0);
    directory += U32(length);
    if (kind != 1) directory += U32(length);
    body += members[j];
    for (DWORD v : lists[j]) body += U32(v);
    // The next offset skips the member and its list. A 12-byte member at 36 with the list {0} puts
    // the next one at 36 + 12 + 4 = 52.
    offset += length + 4 * static_cast<DWORD>(lists[j].size());
  }
  return "TAVC" + U32(kind) + U32(static_cast<DWORD>(members.size())) + directory + body;
}

TEST_F(ReaderBinding, APackedJobFileBecomesOneEntryPerMemberWithItsDeletedPages) {
  for (DWORD kind : {1u, 2u}) {
    const std::string container = folder_.path() + "\\pack.qfc";
    // The three lists cover the cases: a count of 0 deletes nothing, 0xFFFFFFFF stands for the
    // whole file, and {2, 0, 2} deletes the two pages 0 and 2. The container is written anew for
    // each kind, as adding it deletes it.
    test::write_file(container, Packed(kind, {"TAVNpages=2\n", "TAVNpages=3\n", "TAVNpages=4\nfonts=1\n"},
                                       {{0}, {0xFFFFFFFF}, {2, 0, 2}}));
    CSpoolFileList list;
    DWORD signature = 0;
    ASSERT_EQ(list.AddFile(container.c_str(), 0, 1, &signature), 1) << kind;
    EXPECT_EQ(signature, 0x43564154u);
    EXPECT_FALSE(Exists(container));  // added with deleteOnClose: gone after expansion
    EXPECT_EQ(list.UserFile, 0);
    ASSERT_EQ(list.GetSize(), 3);
    EXPECT_EQ(list.GetFile(1)->IsFileDeleted(), 1);
    EXPECT_EQ(list.GetFileCount(1), 3);
    EXPECT_EQ(list.GetFileCount(0), 2);
    // Counting only files not deleted, position 1 is the third entry, since the second is wholly
    // deleted. Position 2 then no longer exists.
    EXPECT_EQ(list.FileIndexToListIndex(1, 0), 2);
    EXPECT_EQ(list.FileIndexToListIndex(2, 0), -1);
    EXPECT_EQ(list.FileIndexToListIndex(-1, 1), -1);
    EXPECT_EQ(list.GetFile(2)->IsDeletedPage(0), 1);
    EXPECT_EQ(list.GetFile(2)->IsDeletedPage(1), 0);
    EXPECT_EQ(list.GetFile(2)->IsDeletedPage(2), 1);
    // All pages are 2 + 3 + 4; without the deleted ones the second file drops out and the third
    // keeps 2 of its 4.
    EXPECT_EQ(list.GetTotalPages(1), 9);
    EXPECT_EQ(list.GetTotalPages(0), 2 + 2);
    EXPECT_EQ(list.FindFile(list.GetFile(2), 0), 1);
    EXPECT_EQ(list.FindFile(list.GetFile(1), 0), -1);
    EXPECT_EQ(list.FindFile(list.GetFile(1), 1), 1);
    EXPECT_EQ(list.HasDeletions(), 1);
    std::vector<std::string> members;
    // The names are copied now because they are read through the handles, which RemoveAll closes.
    for (int i = 0; i < list.GetSize(); ++i) members.push_back(list.GetFile(i)->GetFileName());
    for (const std::string& m : members) EXPECT_TRUE(Exists(m)) << m;
    list.UndeleteAll();
    EXPECT_EQ(list.HasDeletions(), 0);
    std::vector<HGLOBAL> fonts;
    // Hands over each entry's font block before closing it; from then on the caller owns the
    // blocks and frees them. The vector has one place per entry, the deleted file included.
    list.RemoveAll(&fonts);
    EXPECT_EQ(list.GetSize(), 0);
    ASSERT_EQ(fonts.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
      ASSERT_NE(fonts[i], nullptr);
      EXPECT_EQ(static_cast<const char*>(fonts[i]), members[i]);  // each entry's own list, at its place
      GlobalFree(fonts[i]);
    }
    // The members were temporary files: closing their entries deleted them.
    for (const std::string& m : members) EXPECT_FALSE(Exists(m)) << m;
  }
  // Unpacking writes its members to the temporary folder, which the fixture points at its own, so
  // leftovers of either pass would be found here.
  EXPECT_EQ(test::count_files(folder_.path() + "\\~QF*"), 0);
}

TEST_F(ReaderBinding, WhatIsNoJobFileIsReportedAndLeavesTheListAsItWas) {
  CSpoolFileList list;
  // One good entry beforehand, so that a failed add that removed or appended something would
  // change the size.
  ASSERT_EQ(list.AddFile(Job("a.qf", "pages=1\n").c_str(), 0, 0, nullptr), 1);
  struct Case {
    const char* name;
    std::string bytes;
    bool packed_member;
  } cases[] = {
      {"plain.txt", "Hallo Welt", false},
      {"kind3.qfc", Packed(3, {"TAVNpages=1\n"}, {{0}}), false},
      {"kind0.qfc", Packed(0, {"TAVNpages=1\n"}, {{0}}), false},
  };
  for (const Case& c : cases) {
    boxes_.calls.clear();
    const std::string path = folder_.path() + "\\" + c.name;
    test::write_file(path, c.bytes);
    // Preset to 7 to show that a failure sets the signature to 0.
    DWORD signature = 7;
    EXPECT_EQ(list.AddFile(path.c_str(), 0, 0, &signature), 0) << c.name;
    EXPECT_EQ(signature, 0u);
    EXPECT_EQ(list.GetSize(), 1) << c.name;
    ASSERT_EQ(BoxIds(), std::vector<UINT>{IDS_NOT_A_JOB_FILE}) << c.name;
    EXPECT_EQ(Lower(boxes_.calls[0].inserts.at(0)), Lower(path));
    EXPECT_TRUE(Exists(path));  // a user's file stays
  }
  // A temporary job file that fails goes.
  const std::string temporary = folder_.path() + "\\temp.txt";
  test::write_file(temporary, "Kein Auftrag");
  EXPECT_EQ(list.AddFile(temporary.c_str(), 0, 1, nullptr), 0);
  EXPECT_FALSE(Exists(temporary));
  // So does one that the reader library refuses.
  test::write_file(temporary, "Kein Auftrag");
  // Goes straight to adding a single job, without AddFile's look at the signature first, so the
  // refusal comes from opening the file.
  EXPECT_EQ(list.AddSpoolFile(temporary.c_str(), 0, 1, -1), 0);
  EXPECT_FALSE(Exists(temporary));
  EXPECT_EQ(list.GetSize(), 1);
}

TEST_F(ReaderBinding, TheUserFileFlagMarksAUsersFileAddedToAnEmptyList) {
  CSpoolFileList list;
  const std::string a = Job("a.qf", "pages=1\n");
  DWORD signature = 0;
  ASSERT_EQ(list.AddFile(a.c_str(), 1, 0, &signature), 1);
  EXPECT_EQ(signature, 0x4E564154u);
  EXPECT_EQ(list.UserFile, 1);
  ASSERT_EQ(list.AddFile(Job("b.qf", "pages=1\n").c_str(), 0, 0, nullptr), 1);
  // A second file ends the single-user-file state, even though it too is a user's file.
  EXPECT_EQ(list.UserFile, 0);
  list.RemoveAll();
  EXPECT_TRUE(Exists(a));  // a user's file is only closed
  // A temporary job handed over is no user's file; the reader library deletes it on close.
  const std::string t = Job("t.qf", "pages=1\n");
  ASSERT_EQ(list.AddFile(t.c_str(), 0, 1, nullptr), 1);
  EXPECT_EQ(list.UserFile, 0);
  // The file must last as long as its entry; only closing it in RemoveAll deletes it.
  EXPECT_TRUE(Exists(t));
  list.RemoveAll();
  EXPECT_FALSE(Exists(t));
}

TEST_F(ReaderBinding, FilesMoveAndSwapByPositionsCountedAsAsked) {
  CSpoolFileList list;
  for (const char* n : {"A", "B", "C", "D"})
    ASSERT_EQ(list.AddFile(Job(std::string(n) + ".qf", std::string("pages=1\njob=") + n + "\n").c_str(), 0, 0, nullptr), 1);
  auto order = [&list] {
    std::string s;
    for (int i = 0; i < list.GetSize(); ++i) s += list.GetFile(i)->GetJobName();
    return s;
  };
  // The target is the position the file has afterwards: A is taken out, leaving BCD, and put back
  // at 2, giving BCAD.
  EXPECT_EQ(list.MoveFile(0, 2, 1), 1);
  EXPECT_EQ(order(), "BCAD");
  EXPECT_EQ(list.MoveFile(3, 0, 1), 1);
  EXPECT_EQ(order(), "DBCA");
  EXPECT_EQ(list.SwapFiles(0, 3, 1), 1);
  EXPECT_EQ(order(), "ABCD");
  // Counting only files not deleted: with B deleted, position 1 is C.
  list.GetFile(1)->DeleteAllPages();
  // The files not deleted are A, C and D, so 1 means C and 0 means A. C goes in front of A, and
  // the deleted B keeps its place behind A.
  EXPECT_EQ(list.MoveFile(1, 0, 0), 1);
  EXPECT_EQ(order(), "CABD");
  EXPECT_EQ(list.SwapFiles(0, 2, 0), 1);  // C and D
  EXPECT_EQ(order(), "DABC");
  // Only three files are not deleted, so position 3 is out of range here although the list has
  // four entries. The order stays as it was.
  EXPECT_EQ(list.MoveFile(3, 0, 0), 0);
  EXPECT_EQ(list.SwapFiles(-1, 0, 1), 0);
  EXPECT_EQ(order(), "DABC");
  ASSERT_EQ(list.GetFirstFile(), list.GetFile(0));
  EXPECT_STREQ(list.GetFirstFile()->GetJobName(), "D");
  // A second list of views of the same handles closes nothing when it goes.
  {
    CSpoolFileList views;
    ASSERT_EQ(views.CreateSpoolFile(list.GetFile(1)->Handle(), -1), 1);
    // Position 0 puts this view in front of the one added with -1, so views holds D and then A.
    ASSERT_EQ(views.CreateSpoolFile(list.GetFile(0)->Handle(), 0), 1);
    EXPECT_STREQ(views.GetFile(0)->GetJobName(), "D");
    // The file passed in is an object of the other list, so it can be found only by its reader
    // handle, not by its address.
    EXPECT_EQ(views.FindFile(list.GetFile(1), 1), 1);
    Calls();
  }
  const std::vector<std::string> calls = Calls();
  EXPECT_EQ(std::count(calls.begin(), calls.end(), std::string("QfCloseFile")), 0);
  EXPECT_STREQ(list.GetFile(1)->GetJobName(), "A");
}

TEST_F(ReaderBinding, FontsOfAllFilesAreListedWithHeightsInTenthsOfAPoint) {
  CSpoolFileList list;
  ASSERT_EQ(list.AddFile(Job("a.qf", "pages=1\ndpi=600\nfonts=2\nface=Arial:QF1\nface=Times:QF2\n").c_str(), 0, 0, nullptr), 1);
  ASSERT_EQ(list.AddFile(Job("b.qf", "pages=1\ndpi=300\nfonts=1\nface=Arial:QF9\nface=Courier:QF3\nhandle=1\n").c_str(), 0, 0, nullptr), 1);
  ASSERT_EQ(list.AddFile(Job("c.qf", "pages=1\ndpi=300\nfonts=3\nface=Gone:QF0\n").c_str(), 0, 0, nullptr), 1);
  list.GetFile(2)->DeleteAllPages();
  DWORD count = 99;
  // A null buffer asks only for the number: 2 + 1 + 3 fonts with the deleted file, 3 without it.
  EXPECT_EQ(list.EnumFonts(1, nullptr, &count), 1);
  EXPECT_EQ(count, 6u);
  EXPECT_EQ(list.EnumFonts(0, nullptr, &count), 1);
  EXPECT_EQ(count, 3u);
  LOGFONTA fonts[4] = {};
  // On the way in the count is the room in the buffer, on the way out the number of fonts written.
  count = 4;
  ASSERT_EQ(list.EnumFonts(0, fonts, &count), 1);
  EXPECT_EQ(count, 3u);
  // A tenth of a point is 1/720 inch, so 100 dots at 600 dpi are 100 * 720 / 600 = 120, and at 300
  // dpi 240. The result is positive although the logical height was negative.
  EXPECT_EQ(fonts[0].lfHeight, 120);  // -100 at 600 dpi
  EXPECT_EQ(fonts[1].lfHeight, 120);
  EXPECT_EQ(fonts[2].lfHeight, 240);  // -100 at 300 dpi
  count = 2;
  EXPECT_EQ(list.EnumFonts(0, fonts, &count), 0);  // no room for the second file's font

  std::map<std::string, std::string> names;
  EXPECT_EQ(list.GetEmbFaceNames(&names), 1);
  // Both remaining files name Arial; the later one wins, so QF9 replaces QF1. The face of the
  // deleted third file is left out.
  EXPECT_EQ(names, (std::map<std::string, std::string>{{"Arial", "QF9"}, {"Courier", "QF3"}, {"Times", "QF2"}}));
  Calls();
  EXPECT_EQ(list.DumpEmbFaceNames(nullptr), 1);
  EXPECT_EQ(list.ParseObjects(), 1);
  const std::vector<std::string> calls = Calls();
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "QfDumpEmbFaceNames"), 2);  // not for the deleted file
  // Parsing, unlike the face name dump, covers the deleted file as well.
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "QfParseObjects"), 3);
}

// ---- the package's own reader library ----

TEST_F(ReaderBinding, TheRealReaderLibraryBindsEveryNameAndServesTheJobList) {
  if (!Exists(TestProgramFolder() + "\\qfxdes2a.dll")) GTEST_SKIP() << "the reader library is not built beside the test";
  SetQfReaderFolderForTests(TestProgramFolder().c_str());
  const std::string path = folder_.path() + "\\real.qf";
  jobfile_fixture::WriteJob(path, jobfile_fixture::Layout{12, 5, false});
  {
    CSpoolFileList list;
    // Asked before any file is added: the empty list alone already keeps the library bound.
    ASSERT_NE(QfReader(), nullptr);
    for (int i = 0; i < kQfReaderEntryCount; ++i) EXPECT_TRUE(QfReader()->HasEntry(i)) << kQfReaderEntryNames[i];
    DWORD signature = 0;
    ASSERT_EQ(list.AddFile(path.c_str(), 0, 0, &signature), 1);
    EXPECT_TRUE(boxes_.calls.empty());
    EXPECT_EQ(signature, 0x4E564154u);
    // Set although the file was opened without read_write, so the flag rests on the file being the
    // first one and not temporary.
    EXPECT_EQ(list.UserFile, 1);
    CSpoolFile* file = list.GetFile(0);
    EXPECT_EQ(file->GetNumPages(1), 3);  // two pages and a blank one
    EXPECT_STREQ(file->GetJobName(), "Brief an Frau M\xFCller");
    EXPECT_EQ(file->GetResolution(), 600);
    EXPECT_EQ(file->IsBlankPage(2, 1), 1);
    EXPECT_EQ(file->IsBlankPage(0, 1), 0);
    EXPECT_EQ(file->DeletePage(0), 1);
    EXPECT_EQ(file->GetNumPages(0), 2);
    // With file page 0 deleted, index 0 moves on to file page 1, and page 0 itself no longer has
    // an index.
    EXPECT_EQ(file->PageIndexToFilePage(0, 0), 1);
    EXPECT_EQ(file->FilePageToPageIndex(0, 0), -1);
    EXPECT_EQ(list.HasDeletions(), 1);
    list.UndeleteAll();
    EXPECT_EQ(list.HasDeletions(), 0);
    std::map<std::string, std::string> names;
    EXPECT_EQ(list.GetEmbFaceNames(&names), 1);
    EXPECT_EQ(names, (std::map<std::string, std::string>{{"Arial", "Arial,Bold"}}));
    DWORD count = 0;
    EXPECT_EQ(list.EnumFonts(1, nullptr, &count), 1);
    EXPECT_EQ(count, 2u);
  }
  EXPECT_TRUE(Exists(path));  // the user's file is only closed
}

}  // namespace
