// The job information dialog from the resource library's template, with the test's texts, over
// job files written by the job-file fixtures (read through the job-file class, standing in for the
// reader library's view) and over a stand-in for the font list's rules.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/globals.h"
#include "common/titles.h"
#include "jobfile/play_fixture.h"
#include "jobfile/qffile.h"
#include "tests/screen.h"
#include "tests/temp_folder.h"
#include "tests/window_shot.h"
#include "window/job_info_dlg.h"

namespace {

// A job file as the dialog reads it, from the job-file class.
class QfFileInfo : public CJobFileInfo {
 public:
  // Only the pointer is kept, so the file must stay open and outlive this object.
  explicit QfFileInfo(CQfFile* file) : file_(file) {}
  ~QfFileInfo() override;
  int GetNumPages(int all) override { return static_cast<int>(file_->GetNumPages(all)); }
  int HasDeletedPages() override { return GetDeletedPageCount() > 0; }
  // Derived from the two page counts: 3 in all and 2 not deleted give 1. HasDeletedPages rests on
  // the same difference, so the two cannot disagree.
  int GetDeletedPageCount() override { return GetNumPages(1) - GetNumPages(0); }
  CString GetFileName() override { return file_->GetPath(); }
  DWORD GetFileSize() override { return file_->GetFileSize(); }
  // MAX_PATH is the 260 characters that the interface promises for the buffer.
  void GetModuleName(char* name) override { file_->GetAppName(name, MAX_PATH); }
  CString GetJobName() override { return file_->GetJobName(); }
  DWORD GetFileVer() override { return file_->GetHeader().version; }
  WORD GetDriverVer() override { return file_->GetHeader().driver_version; }
  int IsUnicode() override { return file_->GetHeader().unicode; }
  int EnumFonts(LOGFONTA* fonts, DWORD* count) override { return file_->EnumFonts(fonts, count); }

 private:
  CQfFile* file_;
};
QfFileInfo::~QfFileInfo() = default;

// A job file of given facts and fonts.
class FakeInfo : public CJobFileInfo {
 public:
  ~FakeInfo() override;
  int GetNumPages(int all) override { return all ? 4 : 4; }
  int HasDeletedPages() override { return 0; }
  int GetDeletedPageCount() override { return 0; }
  CString GetFileName() override { return "C:\\jobs\\fake.qf"; }
  DWORD GetFileSize() override { return 0; }
  void GetModuleName(char* name) override { std::strcpy(name, "Writer"); }
  CString GetJobName() override { return "Fake"; }
  // The two versions of 0 take the dialog's branches that leave a version text empty.
  DWORD GetFileVer() override { return 0; }
  WORD GetDriverVer() override { return 0; }
  int IsUnicode() override { return 0; }
  // Follows the interface's two-step use. Without a buffer only the number is returned; with one,
  // the value of count on entry limits the copying, and count comes back as the full number. Room
  // for 2 of 6 fonts copies 2 and reports 6.
  int EnumFonts(LOGFONTA* out, DWORD* count) override {
    if (!out) {
      *count = static_cast<DWORD>(fonts.size());
      return 1;
    }
    const DWORD room = *count;
    *count = static_cast<DWORD>(fonts.size());
    for (DWORD i = 0; i < room && i < fonts.size(); ++i) out[i] = fonts[i];
    return 1;
  }
  // Filled by the test before the dialog runs; the order matters, since the dialog is expected to
  // sort it.
  std::vector<LOGFONTA> fonts;
};
FakeInfo::~FakeInfo() = default;

LOGFONTA Font(const char* face, int height, BYTE clip = CLIP_DEFAULT_PRECIS) {
  // The zeroed record ends every face shorter than the field; one of 32 or more characters gets no
  // terminating null, which is the case the dialog has to handle.
  LOGFONTA font = {};
  font.lfHeight = height;
  font.lfClipPrecision = clip;
  // A face that fills its whole field, without an end: cut to the field.
  std::memcpy(font.lfFaceName, face, std::min<std::size_t>(std::strlen(face), LF_FACESIZE));
  return font;
}

// What the dialog showed once it was on the screen.
struct Shown {
  // Copies of the control texts, needed because the dialog's window is gone by the time Run
  // returns them.
  std::string file, pages, size, module, job, file_version, driver_version, charset;
  std::vector<std::string> fonts;
};

// Runs the dialog without a user. OnInitDialog posts WM_APP, the message map leads it to Read, and
// Read copies the texts out of the controls, saves a picture if a name was given, and closes the
// dialog.
class ReadingJobInfo : public CJobInfoDlg {
  CLASSLIB_DECLARE_MESSAGE_MAP()

 public:
  ReadingJobInfo(Shown* shown, const char* shot) : CJobInfoDlg(nullptr), shown_(shown), shot_(shot) {}
  BOOL OnInitDialog() override {
    const BOOL result = CJobInfoDlg::OnInitDialog();
    // Posted rather than sent, so that it is handled by the dialog's message loop after
    // initialisation has ended and the controls and font list are filled.
    PostMessage(WM_APP);
    return result;
  }
  bool Read(Message& m) {
    // The texts are taken from the controls, not from the dialog's members, so a missing or
    // swapped entry in DoDataExchange shows up as a failed comparison.
    auto text = [this](int id) {
      char buffer[512] = {};
      GetDlgItemTextA(m_hWnd, id, buffer, sizeof buffer);
      return std::string(buffer);
    };
    shown_->file = text(kFileNameId);
    shown_->pages = text(kPagesId);
    shown_->size = text(kSizeId);
    shown_->module = text(kModuleNameId);
    shown_->job = text(kJobNameId);
    shown_->file_version = text(kFileVersionId);
    shown_->driver_version = text(kDriverVersionId);
    shown_->charset = text(kCharsetId);
    HWND list = GetDlgItem(kFontListId);
    const int n = static_cast<int>(::SendMessageA(list, LB_GETCOUNT, 0, 0));
    for (int i = 0; i < n; ++i) {
      char face[256] = {};
      ::SendMessageA(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(face));
      shown_->fonts.push_back(face);
    }
    if (shot_) test::SaveWindowShot(m_hWnd, shot_);
    // Ends the modal loop; Run expects this IDOK, so a dialog that could not be made or closed in
    // another way fails the test.
    EndDialog(IDOK);
    m.result = 0;
    return true;
  }

 private:
  Shown* shown_;
  const char* shot_;
};

CLASSLIB_BEGIN_MESSAGE_MAP(ReadingJobInfo, CJobInfoDlg)
  OnMessage(WM_APP, &ReadingJobInfo::Read),
CLASSLIB_END_MESSAGE_MAP()

// The template from the resource library; the texts from the test program.
class JobInfoTest : public ::testing::Test {
 protected:
  // Two sources are set up. The dialog template comes from the library beside the test program,
  // through SetResourceHandle, while the numbered texts come from the test program itself, through
  // CommonGlobals.ResourceModule. The expected strings therefore do not depend on the library's
  // language.
  void SetUp() override {
    char path[MAX_PATH];
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string bin = path;
    // Keeps the final backslash: C:\out\tests.exe becomes C:\out\, to which the library's name is
    // added.
    bin = bin.substr(0, bin.find_last_of('\\') + 1);
    library_ = LoadLibraryA((bin + "qfxr232.dll").c_str());
    ASSERT_NE(nullptr, library_);
    saved_texts_ = CommonGlobals.ResourceModule;
    CommonGlobals.ResourceModule = GetModuleHandleA(nullptr);
    classlib::SetResourceHandle(library_);
  }
  void TearDown() override {
    // The handle is withdrawn before the library is unloaded, so that no later dialog looks for
    // its template in a module that is gone.
    classlib::SetResourceHandle(nullptr);
    CommonGlobals.ResourceModule = saved_texts_;
    if (library_) FreeLibrary(library_);
  }

  // Blocks until the dialog has closed itself. The info object may be null, which is how the empty
  // dialog is tested.
  Shown Run(CJobFileInfo* info, const char* shot) {
    Shown shown;
    ReadingJobInfo dialog(&shown, shot);
    dialog.m_pFile = info;
    EXPECT_EQ(IDOK, dialog.DoModal());
    return shown;
  }

  HMODULE library_ = nullptr;
  HMODULE saved_texts_ = nullptr;
};

// Runs the dialog over real files, one ANSI without deleted pages and one Unicode with page 1
// deleted, and compares each text it shows. The first case also saves a picture.
TEST_F(JobInfoTest, AJobFileWithoutDeletedPagesAndAUnicodeOneWithThem) {
  test::TempFolder dir;
  struct Case {
    bool unicode;
    int deleted_page;  // -1: none
    const char* pages;
    const char* charset;
    const char* shot;
  };
  const Case cases[] = {
      {false, -1, "3", "Test ANSI", "job_info.bmp"},
      {true, 1, "3 = 2 + 1 deleted", "Test Unicode", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pages);
    const std::string path = dir.path() + (c.unicode ? "\\unicode.qf" : "\\ansi.qf");
    play_fixture::Options options;
    options.unicode = c.unicode;
    ASSERT_EQ(2u, play_fixture::WriteJob(path, options).page_offsets.size());
    // The object that deletes the page has its own scope, so it is destroyed before the file is
    // opened again for reading.
    if (c.deleted_page >= 0) {
      CQfFile edit;
      ASSERT_EQ(1, edit.Open(path.c_str(), 1, 0, nullptr));
      ASSERT_EQ(1, edit.DeletePage(static_cast<DWORD>(c.deleted_page)));
    }
    CQfFile file;
    ASSERT_EQ(1, file.Open(path.c_str(), 0, 0, nullptr));
    QfFileInfo info(&file);
    const Shown shown = Run(&info, c.shot);
    EXPECT_EQ(c.pages, shown.pages);
    EXPECT_EQ(c.charset, shown.charset);
    EXPECT_EQ(path, shown.file);
    char size[80];
    // The expected text comes from the same formatting function, so this checks that the file's
    // size reaches the control, not how sizes are written.
    EXPECT_EQ(FormatByteSize(file.GetFileSize(), size), shown.size);
    EXPECT_EQ("Editor", shown.module);
    EXPECT_EQ("Bericht", shown.job);
    EXPECT_EQ("12", shown.file_version);
    char driver[16];
    // Splits the version into high and low byte just as the dialog does, so the test keeps working
    // when the constant changes.
    std::snprintf(driver, sizeof driver, "%d.%02d", kQfDriverVersion >> 8, kQfDriverVersion & 0xFF);
    EXPECT_EQ(driver, shown.driver_version);
    EXPECT_EQ(std::vector<std::string>{"Arial"}, shown.fonts);
  }
}

// Six fonts go in and four entries come out: the three Arial records become one, although one of
// them has another height, because only the face and the embedded mark make up an entry.
TEST_F(JobInfoTest, FontsAreSortedEmbeddedOnesMarkedAndRepeatsShownOnce) {
  FakeInfo info;
  info.fonts = {Font("Times New Roman", 12, CLIP_EMBEDDED), Font("Arial", 10), Font("Arial", 10),
                Font("Courier New", 9), Font("Arial", 14), Font("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghij", 8)};
  const Shown shown = Run(&info, nullptr);
  // The first face has 36 letters: 32 fit into the field, and the last of these gives way to the
  // terminating null, which leaves 31, ending in "abcde".
  const std::vector<std::string> expected = {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcde", "Arial", "Courier New",
                                             "Times New Roman [embedded]"};
  EXPECT_EQ(expected, shown.fonts);
  EXPECT_EQ("4", shown.pages);
  EXPECT_EQ("", shown.file_version) << "a version of 0 is shown empty";
  EXPECT_EQ("", shown.driver_version);
  EXPECT_EQ("Writer", shown.module);

  // Without a job file the dialog shows nothing.
  const Shown empty = Run(nullptr, nullptr);
  // A null m_pFile skips the reading and the font list alike, so the controls get the strings'
  // initial empty values.
  EXPECT_EQ("", empty.pages);
  EXPECT_TRUE(empty.fonts.empty());
}

}  // namespace
