// The reader library qfxdes2a through its exports, loaded by path and bound name by name as the
// handler library binds it: every name is there, a null handle answers the neutral results, page
// counts with and without deleted pages, page edits, the job name and application data written
// into the file and read back after a close by the library, by the job-file class and (host
// check) by the independent Python dumper, which reads the files left in qfxdes2a_data.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "common/testdata/handler_log.h"
#include "codec/codec.h"
#include "jobfile/jobfile_fixture.h"
#include "jobfile/library_pages.h"
#include "jobfile/play_fixture.h"
#include "jobfile/qffile.h"
#include "tests/fresh_folder.h"
#include "tests/temp_folder.h"

namespace {

using play_fixture::Box;
using play_fixture::JobPage;

const std::string kExchange = "qfxdes2a_data";
const auto* const kFreshExchange = test::EmptiedBeforeTheTests(kExchange);
// Files that no host check reads.
const std::string kWork = "qfxdes2a_work";
const auto* const kFreshWork = test::EmptiedBeforeTheTests(kWork);

const char* const kExports[] = {
    "QfOpenFile",         "QfCloseFile",           "QfGetFileName",       "QfGetJobName",        "QfSetJobName",
    "QfGetComputerName",  "QfGetPrintToFile",      "QfGetModuleName",     "QfGetFileHandle",     "QfGetFileSize",
    "QfGetFileVer",       "QfGetDriverVer",        "QfIsUnicode",         "QfGetResolution",     "QfGetReadWrite",
    "QfSetReadWrite",     "QfIsFileDeleted",       "QfGetToc",            "QfSetToc",            "QfGetNumPages",
    "QfIsBlankPage",      "QfIsDeletedPage",       "QfGetPageFlags",      "QfGetOrientation",    "QfGetPaperSize",
    "QfGetPaperRect",     "QfGetPageRect",         "QfGetPageContent",    "QfGetDocContent",     "QfGetPaperTray",
    "QfGetPaperTrayMap",  "QfDeletePage",          "QfUndeletePage",      "QfDeleteAllPages",    "QfUndeleteAllPages",
    "QfInsertPage",       "QfSetAppData",          "QfDrawPage",          "QfScalePage",         "QfAntiAlias",
    "QfEnablePathEscapes", "QfEnableXorReduction", "QfSetColoredTextType", "QfSetEmbFontGraphics", "QfSetRespaceText",
    "QfSetCallback",      "QfClearCallback",       "QfParseObjects",      "QfEnumFonts",         "QfGetNumEmbeddedFonts",
    "QfGetEmbFaceNames",  "QfDumpEmbFaceNames",    "QfDetachEmbeddedFonts", "QfGetAppData",      "QfGetTextLines",
};

using H = void*;
using Callback = int(WINAPI*)(void*, const void*, DWORD);

// The library bound export by export, as its callers bind it.
struct Reader {
  HMODULE module = nullptr;
  template <class F>
  F Get(const char* name) const {
    return reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(module, name)));
  }
  H (WINAPI* OpenFile)(const char*, int, int) = nullptr;
  void (WINAPI* CloseFile)(H) = nullptr;
  const char* (WINAPI* GetFileName)(H) = nullptr;
  const char* (WINAPI* GetJobName)(H) = nullptr;
  int (WINAPI* SetJobName)(H, const char*) = nullptr;
  const char* (WINAPI* GetComputerName)(H) = nullptr;
  const char* (WINAPI* GetPrintToFile)(H) = nullptr;
  int (WINAPI* GetModuleName)(H, char*, int) = nullptr;
  HANDLE (WINAPI* GetFileHandle)(H) = nullptr;
  DWORD (WINAPI* GetFileSize)(H) = nullptr;
  DWORD (WINAPI* GetFileVer)(H) = nullptr;
  WORD (WINAPI* GetDriverVer)(H) = nullptr;
  int (WINAPI* IsUnicode)(H) = nullptr;
  WORD (WINAPI* GetResolution)(H) = nullptr;
  int (WINAPI* GetReadWrite)(H) = nullptr;
  int (WINAPI* IsFileDeleted)(H) = nullptr;
  const QfToc* (WINAPI* GetToc)(H) = nullptr;
  int (WINAPI* SetToc)(H, const QfToc*) = nullptr;
  DWORD (WINAPI* GetNumPages)(H, int) = nullptr;
  int (WINAPI* IsBlankPage)(H, int) = nullptr;
  int (WINAPI* IsDeletedPage)(H, int) = nullptr;
  BYTE (WINAPI* GetPageFlags)(H, int) = nullptr;
  WORD (WINAPI* GetOrientation)(H, int) = nullptr;
  void (WINAPI* GetPaperSize)(H, int, short*, int*) = nullptr;
  int (WINAPI* GetPaperRect)(H, int, RECT*) = nullptr;
  int (WINAPI* GetPageRect)(H, int, RECT*) = nullptr;
  int (WINAPI* GetPageContent)(H, int, RECT*) = nullptr;
  int (WINAPI* GetDocContent)(H, int, RECT*) = nullptr;
  int (WINAPI* GetPaperTray)(H, int, short*, char*) = nullptr;
  int (WINAPI* GetPaperTrayMap)(H) = nullptr;
  int (WINAPI* DeletePage)(H, int) = nullptr;
  int (WINAPI* UndeletePage)(H, int) = nullptr;
  int (WINAPI* DeleteAllPages)(H) = nullptr;
  int (WINAPI* UndeleteAllPages)(H) = nullptr;
  int (WINAPI* InsertPage)(H, int) = nullptr;
  int (WINAPI* SetAppData)(H, DWORD, const void*, int) = nullptr;
  int (WINAPI* DrawPage)(H, int, HDC, const RECT*, int, int, HBITMAP*) = nullptr;
  void (WINAPI* ScalePage)(H, int, const RECT*, int, RECT*, RECT*) = nullptr;
  int (WINAPI* SetCallback)(H, DWORD, Callback, DWORD) = nullptr;
  void (WINAPI* ClearCallback)(H, DWORD) = nullptr;
  int (WINAPI* ParseObjects)(H) = nullptr;
  int (WINAPI* EnumFonts)(H, LOGFONTA*, DWORD*) = nullptr;
  DWORD (WINAPI* GetNumEmbeddedFonts)(H) = nullptr;
  HGLOBAL (WINAPI* GetEmbFaceNames)(H) = nullptr;
  int (WINAPI* DumpEmbFaceNames)(H, HDC) = nullptr;
  HGLOBAL (WINAPI* DetachEmbeddedFonts)(H) = nullptr;
  int (WINAPI* GetAppData)(H, DWORD, const void**, int*) = nullptr;
  int (WINAPI* GetTextLines)(H, int, int, int, int, int*) = nullptr;

  void Bind() {
    OpenFile = Get<decltype(OpenFile)>("QfOpenFile");
    CloseFile = Get<decltype(CloseFile)>("QfCloseFile");
    GetFileName = Get<decltype(GetFileName)>("QfGetFileName");
    GetJobName = Get<decltype(GetJobName)>("QfGetJobName");
    SetJobName = Get<decltype(SetJobName)>("QfSetJobName");
    GetComputerName = Get<decltype(GetComputerName)>("QfGetComputerName");
    GetPrintToFile = Get<decltype(GetPrintToFile)>("QfGetPrintToFile");
    GetModuleName = Get<decltype(GetModuleName)>("QfGetModuleName");
    GetFileHandle = Get<decltype(GetFileHandle)>("QfGetFileHandle");
    GetFileSize = Get<decltype(GetFileSize)>("QfGetFileSize");
    GetFileVer = Get<decltype(GetFileVer)>("QfGetFileVer");
    GetDriverVer = Get<decltype(GetDriverVer)>("QfGetDriverVer");
    IsUnicode = Get<decltype(IsUnicode)>("QfIsUnicode");
    GetResolution = Get<decltype(GetResolution)>("QfGetResolution");
    GetReadWrite = Get<decltype(GetReadWrite)>("QfGetReadWrite");
    IsFileDeleted = Get<decltype(IsFileDeleted)>("QfIsFileDeleted");
    GetToc = Get<decltype(GetToc)>("QfGetToc");
    SetToc = Get<decltype(SetToc)>("QfSetToc");
    GetNumPages = Get<decltype(GetNumPages)>("QfGetNumPages");
    IsBlankPage = Get<decltype(IsBlankPage)>("QfIsBlankPage");
    IsDeletedPage = Get<decltype(IsDeletedPage)>("QfIsDeletedPage");
    GetPageFlags = Get<decltype(GetPageFlags)>("QfGetPageFlags");
    GetOrientation = Get<decltype(GetOrientation)>("QfGetOrientation");
    GetPaperSize = Get<decltype(GetPaperSize)>("QfGetPaperSize");
    GetPaperRect = Get<decltype(GetPaperRect)>("QfGetPaperRect");
    GetPageRect = Get<decltype(GetPageRect)>("QfGetPageRect");
    GetPageContent = Get<decltype(GetPageContent)>("QfGetPageContent");
    GetDocContent = Get<decltype(GetDocContent)>("QfGetDocContent");
    GetPaperTray = Get<decltype(GetPaperTray)>("QfGetPaperTray");
    GetPaperTrayMap = Get<decltype(GetPaperTrayMap)>("QfGetPaperTrayMap");
    DeletePage = Get<decltype(DeletePage)>("QfDeletePage");
    UndeletePage = Get<decltype(UndeletePage)>("QfUndeletePage");
    DeleteAllPages = Get<decltype(DeleteAllPages)>("QfDeleteAllPages");
    UndeleteAllPages = Get<decltype(UndeleteAllPages)>("QfUndeleteAllPages");
    InsertPage = Get<decltype(InsertPage)>("QfInsertPage");
    SetAppData = Get<decltype(SetAppData)>("QfSetAppData");
    DrawPage = Get<decltype(DrawPage)>("QfDrawPage");
    ScalePage = Get<decltype(ScalePage)>("QfScalePage");
    SetCallback = Get<decltype(SetCallback)>("QfSetCallback");
    ClearCallback = Get<decltype(ClearCallback)>("QfClearCallback");
    ParseObjects = Get<decltype(ParseObjects)>("QfParseObjects");
    EnumFonts = Get<decltype(EnumFonts)>("QfEnumFonts");
    GetNumEmbeddedFonts = Get<decltype(GetNumEmbeddedFonts)>("QfGetNumEmbeddedFonts");
    GetEmbFaceNames = Get<decltype(GetEmbFaceNames)>("QfGetEmbFaceNames");
    DumpEmbFaceNames = Get<decltype(DumpEmbFaceNames)>("QfDumpEmbFaceNames");
    DetachEmbeddedFonts = Get<decltype(DetachEmbeddedFonts)>("QfDetachEmbeddedFonts");
    GetAppData = Get<decltype(GetAppData)>("QfGetAppData");
    GetTextLines = Get<decltype(GetTextLines)>("QfGetTextLines");
  }
};

class ReaderLibraryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    silent_ = std::make_unique<library_pages::SilentBoxes>();
    r_.module = LoadLibraryA((TestProgramFolder() + "\\qfxdes2a.dll").c_str());
    ASSERT_NE(r_.module, nullptr) << GetLastError();
    r_.Bind();
  }
  void TearDown() override {
    if (r_.module) FreeLibrary(r_.module);
    silent_.reset();
  }
  std::unique_ptr<library_pages::SilentBoxes> silent_;
  Reader r_;
};

// Three pages on 600 x 600 device units: a black square, a grey square, and a blank entry.
std::vector<DWORD> WriteThreePages(const std::string& path) {
  std::vector<JobPage> pages(3);
  pages[0].PenAndBrush(kQfHollowBrush, 1, 0, kQfRgbColor | 0x000000).PathEx(OpFillPathEx, {Box(100, 100, 500, 500)});
  pages[1].PenAndBrush(kQfHollowBrush, 1, 0, kQfRgbColor | 0x808080).PathEx(OpFillPathEx, {Box(50, 50, 300, 300)});
  pages[2].blank = true;
  std::vector<DWORD> offsets;
  EXPECT_EQ(play_fixture::WriteConvertJob(path, pages, 150, &offsets), 1);
  return offsets;
}

int WINAPI PlayEverything(void*, const void*, DWORD) { return 1; }

// The framing reader's view of the file, for the Python dumper of the host check.
void LeaveForDumper(const std::string& path) {
  QfJobFileReader reader;
  ASSERT_EQ(reader.Open(path.c_str()), 1);
  const std::string dump = jobfile_fixture::DumpJobFile(reader);
  EXPECT_EQ(dump.find("error"), std::string::npos) << dump;
  reader.Close();
  test::write_file(path.substr(0, path.size() - 3) + ".cdump", dump);
}

TEST_F(ReaderLibraryTest, EveryExportIsBoundByItsPlainName) {
  EXPECT_EQ(std::size(kExports), 55u);
  for (const char* name : kExports) EXPECT_NE(GetProcAddress(r_.module, name), nullptr) << name;
}

// A null handle never fails: every export answers its neutral result and touches nothing but its
// outputs.
TEST_F(ReaderLibraryTest, NullHandleGivesNeutralResults) {
  RECT rect = {1, 2, 3, 4};
  short code = -1;
  int size[2] = {7, 7};
  char text[8] = "xyz";
  const void* data = &rect;
  int length = 9;
  DWORD count = 5;
  auto empty_rect = [&rect] { return IsRectEmpty(&rect) && rect.left == 0 && rect.bottom == 0; };
  auto reset = [&] {
    SetRect(&rect, 1, 2, 3, 4);
    std::strcpy(text, "xyz");
    data = &rect;
    length = 9;
  };
  struct Case {
    const char* name;
    std::function<bool()> check;
  };
  const Case cases[] = {
      {"QfGetFileName", [&] { return std::string(r_.GetFileName(nullptr)).empty(); }},
      {"QfGetJobName", [&] { return std::string(r_.GetJobName(nullptr)).empty(); }},
      {"QfSetJobName", [&] { return r_.SetJobName(nullptr, "x") == 0; }},
      {"QfGetComputerName", [&] { return std::string(r_.GetComputerName(nullptr)).empty(); }},
      {"QfGetPrintToFile", [&] { return std::string(r_.GetPrintToFile(nullptr)).empty(); }},
      {"QfGetModuleName", [&] { return r_.GetModuleName(nullptr, text, sizeof text) == 0 && text[0] == 0; }},
      {"QfGetFileHandle", [&] { return r_.GetFileHandle(nullptr) == nullptr; }},
      {"QfGetFileSize", [&] { return r_.GetFileSize(nullptr) == 0; }},
      {"QfGetFileVer", [&] { return r_.GetFileVer(nullptr) == 0; }},
      {"QfGetDriverVer", [&] { return r_.GetDriverVer(nullptr) == 0; }},
      {"QfIsUnicode", [&] { return r_.IsUnicode(nullptr) == 0; }},
      {"QfGetResolution", [&] { return r_.GetResolution(nullptr) == 0; }},
      {"QfGetReadWrite", [&] { return r_.GetReadWrite(nullptr) == 0; }},
      {"QfIsFileDeleted", [&] { return r_.IsFileDeleted(nullptr) == 0; }},
      {"QfGetToc", [&] { return r_.GetToc(nullptr) == nullptr; }},
      {"QfSetToc", [&] { return r_.SetToc(nullptr, nullptr) == 0; }},
      {"QfGetNumPages", [&] { return r_.GetNumPages(nullptr, 1) == 0 && r_.GetNumPages(nullptr, 0) == 0; }},
      {"QfIsBlankPage", [&] { return r_.IsBlankPage(nullptr, 0) == 0; }},
      {"QfIsDeletedPage", [&] { return r_.IsDeletedPage(nullptr, 0) == 0; }},
      {"QfGetPageFlags", [&] { return r_.GetPageFlags(nullptr, 0) == 0; }},
      {"QfGetOrientation", [&] { return r_.GetOrientation(nullptr, 0) == 1; }},
      {"QfGetPaperSize", [&] {
         r_.GetPaperSize(nullptr, 0, &code, size);
         return code != -1 && size[0] == 0 && size[1] == 0;
       }},
      {"QfGetPaperRect", [&] { return r_.GetPaperRect(nullptr, 0, &rect) == 0 && empty_rect(); }},
      {"QfGetPageRect", [&] { return r_.GetPageRect(nullptr, 0, &rect) == 0 && empty_rect(); }},
      {"QfGetPageContent", [&] { return r_.GetPageContent(nullptr, 0, &rect) == 0 && empty_rect(); }},
      {"QfGetDocContent", [&] { return r_.GetDocContent(nullptr, 1, &rect) == 0 && empty_rect(); }},
      {"QfGetPaperTray", [&] { return r_.GetPaperTray(nullptr, 0, &code, text) == 0 && code == 0 && text[0] == 0; }},
      {"QfGetPaperTrayMap", [&] { return r_.GetPaperTrayMap(nullptr) == 0; }},
      {"QfDeletePage", [&] { return r_.DeletePage(nullptr, 0) == 0; }},
      {"QfUndeletePage", [&] { return r_.UndeletePage(nullptr, 0) == 0; }},
      {"QfDeleteAllPages", [&] { return r_.DeleteAllPages(nullptr) == 0; }},
      {"QfUndeleteAllPages", [&] { return r_.UndeleteAllPages(nullptr) == 0; }},
      {"QfInsertPage", [&] { return r_.InsertPage(nullptr, 0) == 0; }},
      {"QfSetAppData", [&] { return r_.SetAppData(nullptr, 1, "a", 1) == 0; }},
      {"QfDrawPage", [&] { return r_.DrawPage(nullptr, 0, nullptr, &rect, 1, 0, nullptr) == 0; }},
      {"QfScalePage", [&] {
         RECT target = {0, 0, 100, 100}, placed = {1, 1, 2, 2};
         r_.ScalePage(nullptr, 0, &target, 1, &rect, &placed);
         return empty_rect() && IsRectEmpty(&placed);
       }},
      {"QfSetCallback", [&] { return r_.SetCallback(nullptr, 0, nullptr, 0) == 0; }},
      {"QfParseObjects", [&] { return r_.ParseObjects(nullptr) == 0; }},
      {"QfEnumFonts", [&] { return r_.EnumFonts(nullptr, nullptr, &count) == 0; }},
      {"QfGetNumEmbeddedFonts", [&] { return r_.GetNumEmbeddedFonts(nullptr) == 0; }},
      {"QfGetEmbFaceNames", [&] { return r_.GetEmbFaceNames(nullptr) == nullptr; }},
      {"QfDumpEmbFaceNames", [&] { return r_.DumpEmbFaceNames(nullptr, nullptr) == 0; }},
      {"QfDetachEmbeddedFonts", [&] { return r_.DetachEmbeddedFonts(nullptr) == nullptr; }},
      {"QfGetAppData", [&] { return r_.GetAppData(nullptr, 1, &data, &length) == 0 && !data && length == 0; }},
      {"QfGetTextLines", [&] { return r_.GetTextLines(nullptr, 1, 2, 3, 4, &length) == 0 && length == 0; }},
  };
  for (const Case& c : cases) {
    reset();
    EXPECT_TRUE(c.check()) << c.name;
  }
  // The exports without a result only must not fail.
  r_.CloseFile(nullptr);
  r_.ClearCallback(nullptr, 0);
}

// Pages counted with and without the deleted ones, deleting and undeleting single pages and all,
// inserted blank pages, a reordered page table, job name and application data: all of it written
// into the file, and the file read again after the close by the library and the job-file class.
TEST_F(ReaderLibraryTest, PageEditsSurviveCloseAndReopen) {
  const std::string path = kExchange + "\\edited.qf";
  const std::vector<DWORD> offsets = WriteThreePages(path);
  ASSERT_EQ(offsets.size(), 3u);

  H h = r_.OpenFile(path.c_str(), 1, 0);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(r_.GetReadWrite(h), 1);
  EXPECT_NE(std::string(r_.GetFileName(h)).find("edited.qf"), std::string::npos);
  EXPECT_EQ(r_.GetFileVer(h), kQfFileVersion);
  EXPECT_EQ(r_.IsUnicode(h), 1);
  EXPECT_EQ(r_.GetResolution(h), 150);
  EXPECT_EQ(r_.GetNumPages(h, 1), 3u);
  EXPECT_EQ(r_.GetNumPages(h, 0), 3u);
  EXPECT_EQ(r_.IsBlankPage(h, 2), 1);
  EXPECT_EQ(r_.IsBlankPage(h, 0), 0);
  RECT paper;
  EXPECT_NE(r_.GetPaperRect(h, 0, &paper), 0);
  EXPECT_EQ(paper.right, 600);
  EXPECT_EQ(paper.bottom, 600);
  // Out of range: the neutral results.
  EXPECT_EQ(r_.IsBlankPage(h, 3), 1);
  EXPECT_EQ(r_.DeletePage(h, 3), 0);
  EXPECT_EQ(r_.GetOrientation(h, 3), 1);

  // Every page deleted: none left without the deleted ones, the job counts as deleted.
  EXPECT_EQ(r_.DeleteAllPages(h), 1);
  EXPECT_EQ(r_.GetNumPages(h, 0), 0u);
  EXPECT_EQ(r_.GetNumPages(h, 1), 3u);
  EXPECT_EQ(r_.IsFileDeleted(h), 1);
  EXPECT_EQ(r_.UndeletePage(h, 0), 1);
  EXPECT_EQ(r_.IsFileDeleted(h), 0);
  EXPECT_EQ(r_.GetNumPages(h, 0), 1u);
  EXPECT_EQ(r_.UndeleteAllPages(h), 1);
  EXPECT_EQ(r_.GetNumPages(h, 0), 3u);
  // Deleting twice counts once; undeleting a page that is not deleted is done at once.
  EXPECT_EQ(r_.DeletePage(h, 1), 1);
  EXPECT_EQ(r_.DeletePage(h, 1), 1);
  EXPECT_EQ(r_.GetNumPages(h, 0), 2u);
  EXPECT_EQ(r_.UndeletePage(h, 0), 1);
  EXPECT_EQ(r_.IsDeletedPage(h, 1), 1);
  EXPECT_EQ(r_.GetPageFlags(h, 1) & kQfPageDeleted, kQfPageDeleted);

  // A blank page appended (an index past the end) and one inserted in front.
  EXPECT_EQ(r_.InsertPage(h, 99), 1);
  EXPECT_EQ(r_.InsertPage(h, 0), 1);
  ASSERT_EQ(r_.GetNumPages(h, 1), 5u);
  EXPECT_EQ(r_.IsBlankPage(h, 0), 1);
  EXPECT_EQ(r_.IsBlankPage(h, 4), 1);

  // The two drawn pages swap places through a new page table.
  const QfToc* toc = r_.GetToc(h);
  ASSERT_NE(toc, nullptr);
  std::vector<BYTE> copy(reinterpret_cast<const BYTE*>(toc), reinterpret_cast<const BYTE*>(toc) + QfTocSize(5));
  QfToc* edited = reinterpret_cast<QfToc*>(copy.data());
  std::swap(QfTocEntries(edited)[1], QfTocEntries(edited)[2]);
  EXPECT_EQ(r_.SetToc(h, edited), 1);

  EXPECT_EQ(r_.SetJobName(h, "Quarterly report"), 1);
  const char app_data[] = "window state";
  EXPECT_EQ(r_.SetAppData(h, 0x51F, app_data, sizeof app_data), 1);
  r_.CloseFile(h);

  // Pages in the new order: blank, page 2 (deleted), page 1, blank, blank.
  const std::vector<DWORD> order = {0, offsets[1], offsets[0], 0, 0};
  h = r_.OpenFile(path.c_str(), 0, 0);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(r_.GetReadWrite(h), 0);
  EXPECT_EQ(std::string(r_.GetJobName(h)), "Quarterly report");
  EXPECT_EQ(r_.GetNumPages(h, 1), 5u);
  EXPECT_EQ(r_.GetNumPages(h, 0), 4u);
  EXPECT_EQ(r_.IsDeletedPage(h, 1), 1);
  EXPECT_EQ(r_.IsFileDeleted(h), 0);
  ASSERT_NE(r_.GetToc(h), nullptr);
  for (DWORD i = 0; i < 5; ++i) EXPECT_EQ(QfTocEntries(r_.GetToc(h))[i].offset, order[i]) << i;
  const void* data = nullptr;
  int length = 0;
  EXPECT_EQ(r_.GetAppData(h, 0x51F, &data, &length), 1);
  ASSERT_EQ(length, static_cast<int>(sizeof app_data));
  EXPECT_EQ(std::memcmp(data, app_data, sizeof app_data), 0);
  EXPECT_EQ(r_.GetAppData(h, 0x520, &data, &length), 0);
  EXPECT_EQ(data, nullptr);
  r_.CloseFile(h);

  CQfFile file;
  ASSERT_EQ(file.Open(path.c_str(), 0, 0, nullptr), 1);
  EXPECT_EQ(std::string(file.GetJobName()), "Quarterly report");
  EXPECT_EQ(file.GetNumPages(1), 5u);
  EXPECT_EQ(file.GetNumPages(0), 4u);
  for (DWORD i = 0; i < 5; ++i) {
    EXPECT_EQ(QfTocEntries(file.GetToc())[i].offset, order[i]) << i;
    EXPECT_EQ(file.IsDeletedPage(i), i == 1 ? 1 : 0) << i;
  }
  const BYTE* bytes = nullptr;
  DWORD n = 0;
  EXPECT_EQ(file.GetAppData(0x51F, &bytes, &n), 1);
  EXPECT_EQ(n, sizeof app_data);
  file.Close();
  LeaveForDumper(path);
}

// The page facts of the table: paper, page and content rectangles, the placement of a page in a
// target, and the printing application's name bounded by the caller's buffer.
TEST_F(ReaderLibraryTest, PageFactsAndPlacement) {
  const std::string path = kWork + "\\facts.qf";
  WriteThreePages(path);
  {
    CQfFile file;
    ASSERT_EQ(file.Open(path.c_str(), 1, 0, nullptr), 1);
    ASSERT_EQ(file.SetJobName("Facts"), 1);
  }
  H h = r_.OpenFile(path.c_str(), 0, 0);
  ASSERT_NE(h, nullptr);
  short code = 0;
  int size[2] = {};
  r_.GetPaperSize(h, 0, &code, size);
  EXPECT_EQ(code, 256);
  EXPECT_EQ(size[0], 600);
  EXPECT_EQ(size[1], 600);
  RECT page = {}, content = {}, doc = {};
  EXPECT_NE(r_.GetPageRect(h, 1, &page), 0);
  EXPECT_EQ(page.right, 600);
  EXPECT_NE(r_.GetPageContent(h, 1, &content), 0);
  EXPECT_EQ(content.bottom, 600);
  EXPECT_NE(r_.GetDocContent(h, 1, &doc), 0);
  EXPECT_EQ(doc.right, 600);
  EXPECT_NE(r_.GetDocContent(h, 3, &doc), 0);
  EXPECT_TRUE(IsRectEmpty(&doc));
  EXPECT_EQ(r_.GetOrientation(h, 0), 1);
  EXPECT_EQ(r_.GetDriverVer(h), kQfDriverVersion);
  EXPECT_GT(r_.GetFileSize(h), 100u);
  EXPECT_NE(r_.GetFileHandle(h), nullptr);
  EXPECT_EQ(std::string(r_.GetJobName(h)), "Facts");

  // A square page in a wide target: placed at the target's height.
  const RECT target = {0, 0, 400, 200};
  RECT source = {}, placed = {};
  r_.ScalePage(h, 0, &target, 1, &source, &placed);
  EXPECT_EQ(source.right - source.left, 600);
  EXPECT_EQ(placed.bottom - placed.top, 200);
  EXPECT_EQ(placed.right - placed.left, 200);
  // A blank page and a page past the end are not placed.
  r_.ScalePage(h, 2, &target, 1, &source, &placed);
  EXPECT_TRUE(IsRectEmpty(&placed));
  r_.ScalePage(h, 7, &target, 1, &source, &placed);
  EXPECT_TRUE(IsRectEmpty(&placed));

  char name[2] = "x";
  r_.GetModuleName(h, name, sizeof name);
  EXPECT_LE(std::strlen(name), 1u);
  r_.CloseFile(h);
}

// A handle opened for reading changes its page table in memory only.
TEST_F(ReaderLibraryTest, ReadOnlyHandleLeavesTheFile) {
  const std::string path = kExchange + "\\readonly.qf";
  WriteThreePages(path);
  const std::string before = test::read_file(path);
  H h = r_.OpenFile(path.c_str(), 0, 0);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(r_.DeletePage(h, 0), 1);
  EXPECT_EQ(r_.InsertPage(h, 1), 1);
  EXPECT_EQ(r_.GetNumPages(h, 0), 3u);
  EXPECT_EQ(r_.GetNumPages(h, 1), 4u);
  r_.CloseFile(h);
  EXPECT_EQ(test::read_file(path), before);
  LeaveForDumper(path);
}

// An empty job file opens to a handle without pages and a file name; opened to be deleted at its
// close, it is gone.
TEST_F(ReaderLibraryTest, EmptyFileOpensWithoutPages) {
  const std::string path = kWork + "\\empty.job";
  test::write_file(path, "");
  H h = r_.OpenFile(path.c_str(), 1, 1);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(r_.GetNumPages(h, 1), 0u);
  EXPECT_EQ(std::string(r_.GetFileName(h)), "");
  EXPECT_EQ(r_.IsBlankPage(h, 0), 1);
  EXPECT_EQ(r_.IsDeletedPage(h, 0), 0);
  EXPECT_EQ(r_.GetToc(h), nullptr);
  EXPECT_EQ(r_.InsertPage(h, 0), 0);
  r_.CloseFile(h);
  EXPECT_EQ(GetFileAttributesA(path.c_str()), INVALID_FILE_ATTRIBUTES);
}

// What the library does not keep answers 0 with zeroed outputs; callbacks take index 0 and 1
// only; the font count without a buffer is the page table's.
TEST_F(ReaderLibraryTest, StubsCallbacksAndFontCount) {
  const std::string path = kWork + "\\stubs.qf";
  WriteThreePages(path);
  H h = r_.OpenFile(path.c_str(), 0, 0);
  ASSERT_NE(h, nullptr);
  short bin = 5;
  char name[4] = "abc";
  int lines = 3;
  EXPECT_EQ(r_.GetPaperTray(h, 0, &bin, name), 0);
  EXPECT_EQ(bin, 0);
  EXPECT_EQ(name[0], 0);
  EXPECT_EQ(r_.GetPaperTrayMap(h), 0);
  EXPECT_EQ(r_.GetTextLines(h, 1, 2, 3, 4, &lines), 0);
  EXPECT_EQ(lines, 0);
  const Callback callback = PlayEverything;
  EXPECT_EQ(r_.SetCallback(h, 2, callback, 0), 0);
  EXPECT_EQ(r_.SetCallback(h, 0, callback, 7), 1);
  EXPECT_EQ(r_.SetCallback(h, 1, callback, 8), 1);
  r_.ClearCallback(h, 0);
  r_.ClearCallback(h, 1);
  DWORD count = 99;
  EXPECT_EQ(r_.EnumFonts(h, nullptr, &count), 1);
  EXPECT_EQ(count, 0u);
  EXPECT_EQ(r_.ParseObjects(h), 1);
  EXPECT_EQ(r_.DetachEmbeddedFonts(h), nullptr);
  r_.CloseFile(h);
}

// Counts the records the player reads, for the handle it was set on.
struct RecordCount {
  void* handle = nullptr;
  int records = 0;
  int other_handle = 0;
};
int WINAPI CountRecord(void* handle, const void* record, DWORD user) {
  RecordCount* count = reinterpret_cast<RecordCount*>(static_cast<std::uintptr_t>(user));
  if (handle != count->handle || !record) ++count->other_handle;
  ++count->records;
  return 1;
}

// Non-white pixels of a 32-bit top-down bitmap.
int Inked(const DWORD* bits, int n) {
  int inked = 0;
  for (int i = 0; i < n; ++i) inked += (bits[i] & 0xFFFFFF) != 0xFFFFFF;
  return inked;
}

// A page drawn into a memory DC leaves ink there, every record passing the caller's record
// callback first with the caller's handle and value; an inserted blank page counts as drawn and
// draws nothing.
TEST_F(ReaderLibraryTest, DrawsPagesIntoMemoryDc) {
  const std::string path = kWork + "\\drawn.qf";
  WriteThreePages(path);
  H h = r_.OpenFile(path.c_str(), 0, 0);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(r_.InsertPage(h, 99), 1);
  constexpr int kSide = 120;
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = kSide;
  info.bmiHeader.biHeight = -kSide;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  ASSERT_NE(bitmap, nullptr);
  HGDIOBJ old = SelectObject(dc, bitmap);
  const RECT target = {0, 0, kSide, kSide};
  DWORD* pixels = static_cast<DWORD*>(bits);
  auto white = [&] {
    FillRect(dc, &target, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    GdiFlush();
  };

  white();
  RecordCount count;
  count.handle = h;
  ASSERT_EQ(r_.SetCallback(h, 0, CountRecord, static_cast<DWORD>(reinterpret_cast<std::uintptr_t>(&count))), 1);
  EXPECT_EQ(r_.DrawPage(h, 0, dc, &target, 1, 0, nullptr), 1);
  GdiFlush();
  r_.ClearCallback(h, 0);
  // The black square covers the middle two thirds of the paper.
  EXPECT_GT(Inked(pixels, kSide * kSide), kSide * kSide / 3);
  EXPECT_GT(count.records, 2);
  EXPECT_EQ(count.other_handle, 0);

  white();
  const int before = count.records;
  EXPECT_EQ(r_.DrawPage(h, 3, dc, &target, 1, 0, nullptr), 1);
  GdiFlush();
  EXPECT_EQ(Inked(pixels, kSide * kSide), 0);
  EXPECT_EQ(count.records, before);
  EXPECT_EQ(r_.DrawPage(h, 4, dc, &target, 1, 0, nullptr), 0);

  SelectObject(dc, old);
  DeleteObject(bitmap);
  DeleteDC(dc);
  r_.CloseFile(h);
}

// Records stored with the zlib-framed codec, which only the PDF writer's side registers, cannot be
// read by the library, while the gzip and raw deflate codecs can; this program itself has all three.
TEST_F(ReaderLibraryTest, ReadsOnlyTheDriversCodecs) {
  for (int codec : {CodecGzip, CodecDeflate, CodecZlib}) {
    const std::string path = kWork + "\\codec" + std::to_string(codec) + ".qf";
    std::vector<JobPage> pages(1);
    pages[0].codec = codec;
    pages[0].PenAndBrush(kQfHollowBrush, 1, 0, kQfRgbColor).PathEx(OpFillPathEx, {Box(100, 100, 500, 500)});
    ASSERT_EQ(play_fixture::WriteConvertJob(path, pages, 150), 1);
    CQfFile file;
    ASSERT_EQ(file.Open(path.c_str(), 0, 0, nullptr), 1) << codec;
    EXPECT_EQ(file.Play(CQfFile::PlayPage, 0), 1) << codec;
    file.Close();

    HDC dc = CreateCompatibleDC(nullptr);
    const RECT target = {0, 0, 60, 60};
    H h = r_.OpenFile(path.c_str(), 0, 0);
    const int drawn = h ? r_.DrawPage(h, 0, dc, &target, 1, 0, nullptr) : 0;
    EXPECT_EQ(drawn, codec == CodecZlib ? 0 : 1) << codec;
    r_.CloseFile(h);
    DeleteDC(dc);
  }
}

// A job with a font file of its own: its fonts listed, the installed family name sent to the
// device, and the installed fonts handed to the caller, whose temporary file then outlives the
// handle; without the hand-over the close removes it.
TEST_F(ReaderLibraryTest, ListsAndDetachesTheJobsFonts) {
  std::ifstream in("/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf", std::ios::binary);
  const play_fixture::Bytes font((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_GT(font.size(), 1000u);
  constexpr QfResourceId kFontFile = 7;
  const std::string path = kWork + "\\fonts.qf";
  std::vector<JobPage> pages(1);
  pages[0]
      .Add(OpFontFile, play_fixture::FontFileRecord(kFontFile, font))
      .Add(OpFont, play_fixture::FontRecord(1, L"", 44, FW_NORMAL, kFontFile))
      .Add(OpFont, play_fixture::FontRecord(2, L"Arial", 30, FW_BOLD));
  ASSERT_EQ(play_fixture::WriteConvertJob(path, pages, 150), 1);

  for (bool detach : {true, false}) {
    H h = r_.OpenFile(path.c_str(), 0, 0);
    ASSERT_NE(h, nullptr);
    DWORD count = 0;
    EXPECT_EQ(r_.EnumFonts(h, nullptr, &count), 1);
    EXPECT_EQ(count, 2u);
    HDC dc = CreateCompatibleDC(nullptr);
    const RECT target = {0, 0, 60, 60};
    EXPECT_EQ(r_.DrawPage(h, 0, dc, &target, 1, 0, nullptr), 1);
    LOGFONTA fonts[2] = {};
    EXPECT_EQ(r_.EnumFonts(h, fonts, &count), 1);
    ASSERT_EQ(count, 2u);
    EXPECT_NE(fonts[0].lfFaceName[0], 0);
    EXPECT_STREQ(fonts[1].lfFaceName, "Arial");
    EXPECT_EQ(fonts[1].lfWeight, FW_BOLD);
    // A memory DC takes no escapes: the names are sent and the call is done.
    EXPECT_EQ(r_.DumpEmbFaceNames(h, dc), 1);
    DeleteDC(dc);
    if (!detach) {
      EXPECT_EQ(r_.ParseObjects(h), 1);
      r_.CloseFile(h);
      continue;
    }
    HGLOBAL list = r_.DetachEmbeddedFonts(h);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(r_.DetachEmbeddedFonts(h), nullptr);  // the handle forgot its list
    r_.CloseFile(h);
    const BYTE* block = static_cast<const BYTE*>(GlobalLock(list));
    ASSERT_NE(block, nullptr);
    DWORD entries = 0, id = 0;
    std::memcpy(&entries, block, 4);
    std::memcpy(&id, block + 4, 4);
    const char* job = reinterpret_cast<const char*>(block + 8);
    const char* resource = job + std::strlen(job) + 1;
    const char* installed = resource + std::strlen(resource) + 2 + std::strlen(resource + std::strlen(resource) + 1);
    EXPECT_EQ(entries, 1u);
    EXPECT_EQ(id, kFontFile);
    EXPECT_NE(std::string(job).find("fonts.qf"), std::string::npos) << job;
    // The font file stays where it was installed from after the close.
    EXPECT_NE(GetFileAttributesA(resource), INVALID_FILE_ATTRIBUTES) << resource;
    EXPECT_NE(installed[0], 0);
    const std::string kept = resource;
    GlobalUnlock(list);
    RemoveFontResourceExA(kept.c_str(), FR_PRIVATE | FR_NOT_ENUM, nullptr);
    DeleteFileA(kept.c_str());
    GlobalFree(list);
  }
}

// Every text run passes the caller's text callback before it is drawn, with the handle, the text
// item and the caller's value.
struct TextSeen {
  void* handle = nullptr;
  int runs = 0;
  DWORD longest = 0;
};
int WINAPI SeeText(void* handle, const void* item, DWORD user) {
  TextSeen* seen = reinterpret_cast<TextSeen*>(static_cast<std::uintptr_t>(user));
  const QfTextCallbackRecord* text = static_cast<const QfTextCallbackRecord*>(item);
  if (handle == seen->handle && text) {
    ++seen->runs;
    seen->longest = std::max<DWORD>(seen->longest, text->wide_count);
  }
  return 0;  // the result is not used: the run is drawn all the same
}

TEST_F(ReaderLibraryTest, TextRunsPassTheTextCallback) {
  const std::string path = kWork + "\\text.qf";
  std::vector<JobPage> pages(1);
  QfTextAttr attr;
  attr.flags = kQfTextFont | kQfTextColor;
  attr.font_id = 1;
  attr.text_color = kQfRgbColor;
  pages[0]
      .Add(OpFont, play_fixture::FontRecord(1, L"Arial", 60, FW_NORMAL))
      .Add(OpTextAttr, BuildTextAttr(attr))
      .Add(OpTextRun, play_fixture::TextRun(true, "Hello", 50, 300, 40));
  ASSERT_EQ(play_fixture::WriteConvertJob(path, pages, 150), 1);
  H h = r_.OpenFile(path.c_str(), 0, 0);
  ASSERT_NE(h, nullptr);
  TextSeen seen;
  seen.handle = h;
  ASSERT_EQ(r_.SetCallback(h, 1, SeeText, static_cast<DWORD>(reinterpret_cast<std::uintptr_t>(&seen))), 1);
  HDC dc = CreateCompatibleDC(nullptr);
  const RECT target = {0, 0, 100, 100};
  EXPECT_EQ(r_.DrawPage(h, 0, dc, &target, 1, 0, nullptr), 1);
  EXPECT_GE(seen.runs, 1);
  EXPECT_EQ(seen.longest, 5u);
  // Cleared, it is called no more.
  r_.ClearCallback(h, 1);
  const int runs = seen.runs;
  EXPECT_EQ(r_.DrawPage(h, 0, dc, &target, 1, 0, nullptr), 1);
  EXPECT_EQ(seen.runs, runs);
  DeleteDC(dc);
  r_.CloseFile(h);
}

}  // namespace
