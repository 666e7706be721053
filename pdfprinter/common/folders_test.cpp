// File lists and folders against real files in a fresh folder, in both builds: lists of folders
// and patterns, sorting, copying, moving, pruning, folder paths (also below a share), tree copies
// and deletions with files that cannot go, the access list of an opened tree, and the system's
// folders as the registry names them.
#include <gtest/gtest.h>
#include <aclapi.h>
#include <sddl.h>
#include <shlobj.h>
#include <tchar.h>
#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/file.h"
#include "common/filelist.h"
#include "common/folders.h"
#include "common/globals.h"
#include "common/testdata/msgbox_recorder.h"
#include "qfx_ids.h"
#include "tests/temp_folder.h"

namespace {

// Gives the text in the build's character width, so one test source serves both builds.
// MultiByteToWideChar is told to read up to the terminator and therefore counts it too; one is
// taken off to keep it out of the string. For "abc" the buffer has 4 characters, the call returns
// 4 and the result has 3, which lets == work against names read back from the system.
tstring T(const std::string& s) {
#ifdef UNICODE
  std::wstring w(s.size() + 1, L'\0');
  w.resize(static_cast<size_t>(MultiByteToWideChar(CP_ACP, 0, s.c_str(), -1, w.data(), static_cast<int>(w.size())) - 1));
  return w;
#else
  return s;
#endif
}

// 2026-01-01 plus the given number of hours.
FILETIME TimeAt(int hours) {
  // The sum is done in a 64-bit integer and then split, so a carry out of the low half reaches the
  // high half. FILETIME counts 100 ns steps: 10,000,000 a second times 3600 makes the
  // 36,000,000,000 an hour used here.
  ULARGE_INTEGER t;
  t.QuadPart = 134116128000000000ULL + static_cast<unsigned long long>(hours) * 36000000000ULL;
  FILETIME f;
  f.dwLowDateTime = t.LowPart;
  f.dwHighDateTime = t.HighPart;
  return f;
}

// Gives every test a fresh folder and its own recorder of message boxes, so files and reports do
// not carry over from one test to the next. The library is initialised once, before the first test
// of the suite. Process-wide state, such as the current directory, the registry or the globals, is
// not reset here: a test that changes it must put it back.
class Folders : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_EQ(InitCommonLibrary(GetModuleHandle(nullptr)), 1); }
  tstring Path(const std::string& name) const { return T(folder.path() + "\\" + name); }
  // The narrow form of the same path, for the file helpers of the tests; Path is for the Windows
  // calls and the code under test.
  std::string PathA(const std::string& name) const { return folder.path() + "\\" + name; }
  // A file of the given size, last written the given number of hours into 2026.
  void Make(const std::string& name, size_t size, int hours = 0, char fill = 'x') {
    test::write_file(PathA(name), std::string(size, fill));
    // The time is set after the contents are written, because writing would stamp the file with
    // the current time. FILE_WRITE_ATTRIBUTES is all that SetFileTime needs.
    HANDLE h = CreateFile(Path(name).c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    // A failed ASSERT leaves this helper, not the test that called it; the test is marked as
    // failed but runs on.
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    const FILETIME t = TimeAt(hours);
    // The creation and access times are passed as null and so stay as they are; sorting, pruning
    // and the copy by time are tested on the last write time.
    SetFileTime(h, nullptr, nullptr, &t);
    // The file was opened without sharing, so a handle left open would make later copies and
    // deletions of it fail.
    CloseHandle(h);
  }
  void MakeDir(const std::string& name) { ASSERT_TRUE(CreateDirectory(Path(name).c_str(), nullptr)); }
  bool Exists(const std::string& name) const { return GetFileAttributes(Path(name).c_str()) != INVALID_FILE_ATTRIBUTES; }
  // Copies the names out in list order, so the result stays valid when the list is sorted, cleared
  // or built again.
  static std::vector<tstring> Names(const CFileList& list) {
    std::vector<tstring> names;
    for (int i = 0; i < list.GetCount(); ++i) names.push_back(list.GetName(i));
    return names;
  }
  // Used where the order of a folder search is not promised. The comparison is by character code,
  // with capitals before small letters, so expected lists that are not sorted themselves must be
  // written in that order.
  static std::vector<tstring> Sorted(std::vector<tstring> v) {
    std::sort(v.begin(), v.end());
    return v;
  }
  // Declared before the recorder and therefore destroyed after it. Handles into the folder have to
  // be closed by the end of a test so that its files can be removed.
  test::TempFolder folder;
  MsgBoxRecorder boxes;
};

// Runs Build over one folder with three files and a subfolder, varying the pattern and the two
// switches for files and folders, then checks the index limits, the sizes and the reuse of a list.
TEST_F(Folders, ListsOfFoldersAndPatterns) {
  Make("a.pdf", 1);
  Make("b.PDF", 2);
  Make("c.txt", 3);
  MakeDir("sub");
  Make("sub\\d.pdf", 4);
  struct Case {
    const char* pattern;  // behind the folder
    // plain asks for files, directories for subfolders. The pattern applies to both: with *.pdf
    // and folders alone the result is empty, since "sub" does not match. The entries "." and ".."
    // must not show up in a folder list.
    int plain, directories;
    std::vector<tstring> names;
  } cases[] = {
      {"", 1, 0, {TEXT("a.pdf"), TEXT("b.PDF"), TEXT("c.txt")}},
      {"\\", 1, 0, {TEXT("a.pdf"), TEXT("b.PDF"), TEXT("c.txt")}},
      {"", 0, 1, {TEXT("sub")}},
      {"", 1, 1, {TEXT("a.pdf"), TEXT("b.PDF"), TEXT("c.txt"), TEXT("sub")}},
      {"\\*.pdf", 1, 0, {TEXT("a.pdf"), TEXT("b.PDF")}},
      {"\\*.pdf", 0, 1, {}},
      {"\\*.none", 1, 1, {}},
      {"\\c.txt", 1, 0, {TEXT("c.txt")}},
  };
  const tstring directory = T(folder.path());
  for (const Case& c : cases) {
    CFileList list;
    const tstring pattern = T(folder.path() + c.pattern);
    EXPECT_EQ(list.Build(pattern.c_str(), c.plain, c.directories), static_cast<int>(c.names.size())) << c.pattern;
    EXPECT_EQ(Sorted(Names(list)), c.names) << c.pattern;
    // The directory comes back without the pattern and without a closing backslash, whichever way
    // the case was written, and also when nothing matched.
    EXPECT_EQ(list.GetDirectory(), directory) << c.pattern;
  }
  CFileList list;
  ASSERT_EQ(list.Build((directory + TEXT("\\*.pdf")).c_str(), 1, 0), 2);
  EXPECT_EQ(list.GetPath(0), directory + TEXT("\\") + list.GetName(0));
  // Two files were found, so the valid indexes are 0 and 1; an index past either end gives null.
  EXPECT_EQ(list.GetPath(2), nullptr);
  EXPECT_EQ(list.GetPath(-1), nullptr);
  EXPECT_EQ(list.GetName(2), nullptr);
  // a.pdf with 1 byte and b.PDF with 2; the search ignores case.
  EXPECT_EQ(list.GetTotalSize(), 3u);
  EXPECT_EQ(GetFilesSize((directory + TEXT("\\*.*")).c_str()), 6u);  // files only: not sub\d.pdf
  EXPECT_EQ(GetFilesSize((directory + TEXT("\\*.none")).c_str()), 0u);
  // A list built again starts afresh.
  EXPECT_EQ(list.Build((directory + TEXT("\\sub")).c_str(), 1, 0), 1);
  // The list held two files before. A count of 1 and the new directory show that Build dropped
  // both the old entries and the old folder.
  EXPECT_EQ(list.GetDirectory(), directory + TEXT("\\sub"));
  EXPECT_EQ(boxes.calls.size(), 0u);
}

// The four files are chosen so that name, time and size each give a different order, which means a
// mixed-up key cannot pass by chance.
TEST_F(Folders, SortingRemovingAndTotals) {
  // name, size, hours
  Make("Beta.pdf", 30, 5);
  Make("alpha.pdf", 20, 9);
  Make("gamma.pdf", 10, 1);
  Make("Delta.pdf", 40, 3);
  CFileList list;
  ASSERT_EQ(list.Build(T(folder.path()).c_str(), 1, 0), 4);
  struct Case {
    // Key 1 sorts by name ignoring case, 2 by last write time, 3 by size. A comparison by
    // character code would put Beta and Delta before alpha in the first case.
    int key, ascending;
    std::vector<tstring> order;
  } cases[] = {
      {1, 1, {TEXT("alpha.pdf"), TEXT("Beta.pdf"), TEXT("Delta.pdf"), TEXT("gamma.pdf")}},
      {1, 0, {TEXT("gamma.pdf"), TEXT("Delta.pdf"), TEXT("Beta.pdf"), TEXT("alpha.pdf")}},
      {2, 1, {TEXT("gamma.pdf"), TEXT("Delta.pdf"), TEXT("Beta.pdf"), TEXT("alpha.pdf")}},
      {2, 0, {TEXT("alpha.pdf"), TEXT("Beta.pdf"), TEXT("Delta.pdf"), TEXT("gamma.pdf")}},
      {3, 1, {TEXT("gamma.pdf"), TEXT("alpha.pdf"), TEXT("Beta.pdf"), TEXT("Delta.pdf")}},
      {3, 0, {TEXT("Delta.pdf"), TEXT("Beta.pdf"), TEXT("alpha.pdf"), TEXT("gamma.pdf")}},
      // Another key leaves the order of the step before.
      {0, 1, {TEXT("Delta.pdf"), TEXT("Beta.pdf"), TEXT("alpha.pdf"), TEXT("gamma.pdf")}},
      {4, 0, {TEXT("Delta.pdf"), TEXT("Beta.pdf"), TEXT("alpha.pdf"), TEXT("gamma.pdf")}},
  };
  // The same list runs through all cases, so their order matters: the last two, with keys that
  // name no sorting, expect what the case {3, 0} left behind.
  for (const Case& c : cases) {
    list.Sort(c.key, c.ascending);
    EXPECT_EQ(Names(list), c.order) << c.key << " " << c.ascending;
  }
  EXPECT_EQ(list.GetTotalSize(), 100u);
  // Remove looks at the file name alone and ignores case, so a path in another folder still
  // removes Beta.pdf. The result is the number of entries left, and the others keep their order.
  EXPECT_EQ(list.Remove(TEXT("C:\\elsewhere\\BETA.PDF")), 3);
  EXPECT_EQ(Names(list), (std::vector<tstring>{TEXT("Delta.pdf"), TEXT("alpha.pdf"), TEXT("gamma.pdf")}));
  EXPECT_EQ(list.Remove(TEXT("missing.pdf")), 3);
  EXPECT_EQ(list.Remove(TEXT("gamma.pdf")), 2);
  // 100 less 30 for Beta and 10 for gamma: the total follows the entries still in the list.
  EXPECT_EQ(list.GetTotalSize(), 60u);
  list.Clear();
  // Sorting an empty list must be harmless.
  list.Sort(1, 1);
  EXPECT_EQ(list.GetCount(), 0);
}

// Sources are filled with x and older targets with y, so the contents show which files were
// overwritten. The first part goes through the copy modes, the second covers MoveTo and the two
// ways of DeleteAll.
TEST_F(Folders, CopyingInTheThreeModesMovingAndDeleting) {
  MakeDir("src");
  Make("src\\same.txt", 5, 2);
  Make("src\\newer.txt", 6, 4);
  Make("src\\missing.txt", 7, 1);
  // A read-only source must still be copied, and its copy must come out writable, as the attribute
  // check in the loop expects.
  SetFileAttributes(Path("src\\missing.txt").c_str(), FILE_ATTRIBUTE_READONLY);
  struct Case {
    int mode;
    int copied;
    // the targets afterwards: same, newer, missing
    const char *same, *newer, *missing;
  } cases[] = {
      {0, 1, "yyyyy", "yyyyyy", "xxxxxxx"},  // only what is missing
      {2, 2, "yyyyy", "xxxxxx", "xxxxxxx"},  // missing, or different in time
      {1, 3, "xxxxx", "xxxxxx", "xxxxxxx"},  // always
      {7, 3, "xxxxx", "xxxxxx", "xxxxxxx"},
  };
  // The target is built anew for each mode, because the round before has already changed it. In
  // mode 2 same.txt is skipped (hour 2 on both sides), newer.txt is copied (hour 4 against 3) and
  // missing.txt is new: 2 copies.
  for (const Case& c : cases) {
    MakeDir("dst");
    Make("dst\\same.txt", 5, 2, 'y');   // same time and size: equal by time
    Make("dst\\newer.txt", 6, 3, 'y');  // differs in time
    CFileList list;
    ASSERT_EQ(list.Build(Path("src").c_str(), 1, 0), 3);
    EXPECT_EQ(list.CopyTo(Path("dst").c_str(), c.mode), c.copied) << c.mode;
    EXPECT_EQ(test::read_file(PathA("dst\\same.txt")), c.same) << c.mode;
    EXPECT_EQ(test::read_file(PathA("dst\\newer.txt")), c.newer) << c.mode;
    EXPECT_EQ(test::read_file(PathA("dst\\missing.txt")), c.missing) << c.mode;
    EXPECT_EQ(GetFileAttributes(Path("dst\\missing.txt").c_str()) & FILE_ATTRIBUTE_READONLY, 0u);
    EXPECT_EQ(DeleteDirectoryTree(Path("dst").c_str(), 0), 1);
  }
  // Windows refuses to delete a read-only file; with normal attributes the one failure in the move
  // below is the blocked copy.
  SetFileAttributes(Path("src\\missing.txt").c_str(), FILE_ATTRIBUTE_NORMAL);

  // Moving: a file whose copy fails (a folder of its name sits in the target) stays where it is.
  MakeDir("dst");
  MakeDir("dst\\newer.txt");
  CFileList list;
  ASSERT_EQ(list.Build(Path("src").c_str(), 1, 0), 3);
  // same.txt and missing.txt are copied and then deleted at the source, 2 + 2. newer.txt adds
  // nothing: its copy fails, so its source must not be deleted. The list is empty afterwards all
  // the same.
  EXPECT_EQ(list.MoveTo(Path("dst").c_str()), 4);  // two copies, two deletions
  EXPECT_EQ(list.GetCount(), 0);
  EXPECT_TRUE(Exists("src\\newer.txt"));
  EXPECT_FALSE(Exists("src\\same.txt"));
  EXPECT_EQ(test::read_file(PathA("dst\\same.txt")).size(), 5u);

  // Deleting: quietly also counts what is gone already; the plain way only real deletions.
  ASSERT_EQ(list.Build(Path("dst").c_str(), 1, 0), 2);
  DeleteFile(Path("dst\\same.txt").c_str());
  // One file was deleted behind the list's back, yet both count, since both are gone in the end.
  // The folder newer.txt was not in the list, which was built for files.
  EXPECT_EQ(list.DeleteAll(1), 2);
  EXPECT_EQ(list.GetCount(), 0);
  Make("dst\\a", 1);
  Make("dst\\b", 1);
  ASSERT_EQ(list.Build(Path("dst").c_str(), 1, 0), 2);
  DeleteFile(Path("dst\\a").c_str());
  // Only b is really deleted by this call; a was gone before it.
  EXPECT_EQ(list.DeleteAll(0), 1);
  EXPECT_FALSE(Exists("dst\\b"));
  EXPECT_EQ(boxes.calls.size(), 0u);
}

// Checks which files PruneOldestFiles leaves, also when one of them cannot be deleted.
TEST_F(Folders, PruningKeepsTheNewestFiles) {
  struct Case {
    int keep;
    int locked;  // hours of a file held open, or -1
    int result;
    std::vector<tstring> left;
  } cases[] = {
      {2, -1, 1, {TEXT("h4.pdf"), TEXT("h5.pdf")}},
      {0, -1, 1, {}},
      {9, -1, 1, {TEXT("h1.pdf"), TEXT("h2.pdf"), TEXT("h3.pdf"), TEXT("h4.pdf"), TEXT("h5.pdf")}},
      // The oldest cannot go: the next one goes in its place.
      {3, 1, 1, {TEXT("h1.pdf"), TEXT("h4.pdf"), TEXT("h5.pdf")}},
      // Not all of the surplus can go.
      {0, 1, 0, {TEXT("h1.pdf")}},
  };
  int n = 0;
  for (const Case& c : cases) {
    const std::string dir = "prune" + std::to_string(n++);
    MakeDir(dir);
    // Created out of age order, so a pruning that went by search or creation order would leave the
    // wrong files.
    for (int h : {3, 1, 5, 2, 4}) Make(dir + "\\h" + std::to_string(h) + ".pdf", 1, h);
    // The oldest file of all, but outside the pattern: it must neither be deleted nor counted.
    Make(dir + "\\other.txt", 1, 0);
    HANDLE held = INVALID_HANDLE_VALUE;
    if (c.locked >= 0) {
      // Share mode 0 makes every deletion of the file fail until the handle is closed.
      held = CreateFile(Path(dir + "\\h" + std::to_string(c.locked) + ".pdf").c_str(), GENERIC_READ, 0, nullptr,
                        OPEN_EXISTING, 0, nullptr);
      ASSERT_NE(held, INVALID_HANDLE_VALUE);
    }
    EXPECT_EQ(PruneOldestFiles(Path(dir + "\\*.pdf").c_str(), c.keep), c.result) << c.keep;
    if (held != INVALID_HANDLE_VALUE) CloseHandle(held);
    CFileList list;
    list.Build(Path(dir + "\\*.pdf").c_str(), 1, 0);
    list.Sort(CFileList::kByName, 1);
    EXPECT_EQ(Names(list), c.left) << c.keep;
    EXPECT_TRUE(Exists(dir + "\\other.txt"));
  }
  EXPECT_EQ(boxes.calls.size(), 0u);
}

// Checks both ways back to the saved directory: the explicit Restore and the destructor.
TEST_F(Folders, CurrentDirectoryIsRestored) {
  TCHAR before[MAX_PATH], inside[MAX_PATH], after[MAX_PATH];
  GetCurrentDirectory(MAX_PATH, before);
  {
    CCurrentDirectory saved(T(folder.path()).c_str());
    GetCurrentDirectory(MAX_PATH, inside);
    EXPECT_EQ(_tcsicmp(inside, T(folder.path()).c_str()), 0);
    SetCurrentDirectory(TEXT("C:\\"));
    saved.Restore();
    GetCurrentDirectory(MAX_PATH, after);
    EXPECT_STREQ(after, before);
    // Moves away once more after Restore, so the check behind the block proves that the destructor
    // restores by itself. It also matters for the clean-up: Windows does not remove a folder that
    // is a process's current directory.
    SetCurrentDirectory(T(folder.path()).c_str());
  }
  GetCurrentDirectory(MAX_PATH, after);
  EXPECT_STREQ(after, before);
}

TEST_F(Folders, CreatingFolderPaths) {
  EXPECT_EQ(DirectoryExists(TEXT("")), 0);
  EXPECT_EQ(DirectoryExists(T(folder.path()).c_str()), 1);
  Make("file", 1);
  EXPECT_EQ(DirectoryExists(Path("file").c_str()), 0);
  EXPECT_EQ(CreateDirectoryQuiet(T(folder.path()).c_str(), 0), 1);  // already there
  // CreateDirectoryQuiet makes one level only, and the parent "no" is missing. The same call is
  // made quietly and then with a report, to tell the two apart by the recorder.
  EXPECT_EQ(CreateDirectoryQuiet(Path("no\\such").c_str(), 1), 0);
  EXPECT_EQ(boxes.calls.size(), 0u);
  EXPECT_EQ(CreateDirectoryQuiet(Path("no\\such").c_str(), 0), 0);
  ASSERT_EQ(boxes.calls.size(), 1u);
  EXPECT_EQ(boxes.calls[0].id, static_cast<UINT>(IDS_FOLDER_CREATE_FAILED));
  EXPECT_EQ(boxes.calls[0].inserts.at(0), Path("no\\such"));

  // An empty path has nothing to create and counts as success.
  EXPECT_EQ(CreateDirectoryPath(TEXT(""), 0), 1);
  EXPECT_EQ(CreateDirectoryPath(Path("a\\b\\c").c_str(), 0), 1);
  EXPECT_EQ(DirectoryExists(Path("a\\b\\c").c_str()), 1);
  // A closing backslash and a path that is already complete are both accepted.
  EXPECT_EQ(CreateDirectoryPath(Path("a\\b\\c\\").c_str(), 0), 1);
  EXPECT_EQ(CreateDirectoryPath(Path("a\\b\\c").c_str(), 0), 1);
  SetEnvironmentVariable(TEXT("QF_TEST_FOLDER"), T(folder.path()).c_str());
  EXPECT_EQ(CreateDirectoryPath(TEXT("%QF_TEST_FOLDER%\\x\\y"), 1), 1);
  EXPECT_EQ(DirectoryExists(Path("x\\y").c_str()), 1);
  // A file in the way ends the walk with a report.
  EXPECT_EQ(CreateDirectoryPath(Path("file\\deeper\\still").c_str(), 0), 0);
  EXPECT_EQ(boxes.calls.back().id, static_cast<UINT>(IDS_FOLDER_CREATE_FAILED));
  // The report names the folder at which the walk stopped, not the whole path that was asked for.
  EXPECT_EQ(boxes.calls.back().inserts.at(0), Path("file\\deeper"));
}

// Wine serves \\server\share from the prefix's dosdevices\unc folder.
TEST_F(Folders, FolderPathsBelowAShare) {
  const char* prefix = std::getenv("WINEPREFIX");
  ASSERT_NE(prefix, nullptr);
  // Wine maps Z: to the root of the Unix file system, so the prefix's path can be reached with the
  // drive in front and its slashes turned round.
  std::string unc = std::string("Z:") + prefix + "/dosdevices/unc";
  std::replace(unc.begin(), unc.end(), '/', '\\');
  // The result is ignored because the folder may be there already.
  CreateDirectory(T(unc).c_str(), nullptr);
  // The process id keeps runs side by side apart. For id 123 the folder is unc\qfserver123, and
  // its share is reached as \\qfserver123\share.
  const std::string server = unc + "\\qfserver" + std::to_string(GetCurrentProcessId());
  ASSERT_TRUE(CreateDirectory(T(server).c_str(), nullptr));
  ASSERT_TRUE(CreateDirectory(T(server + "\\share").c_str(), nullptr));
  const std::string share = "\\\\qfserver" + std::to_string(GetCurrentProcessId()) + "\\share";
  EXPECT_EQ(CreateDirectoryPath(T(share + "\\one\\two").c_str(), 0), 1);
  // Checked through the Z: path, so the answer does not depend on the share name that was used to
  // create the folders.
  EXPECT_EQ(DirectoryExists(T(server + "\\share\\one\\two").c_str()), 1);
  EXPECT_EQ(CreateDirectoryPath(T(share).c_str(), 0), 1);  // exists
  // A share that is not there is never created.
  const std::string other = "\\\\qfserver" + std::to_string(GetCurrentProcessId()) + "\\other";
  EXPECT_EQ(CreateDirectoryPath(T(other + "\\one").c_str(), 0), 0);
  EXPECT_EQ(DirectoryExists(T(server + "\\other").c_str()), 0);
  EXPECT_EQ(CreateDirectoryPath(T(other).c_str(), 0), 0);  // no place to begin
  EXPECT_EQ(DirectoryExists(T(server + "\\other").c_str()), 0);
  // These folders lie outside the test's own folder and would otherwise stay in the prefix.
  EXPECT_EQ(DeleteDirectoryTree(T(server).c_str(), 0), 1);
}

// Builds one tree with four files on three levels, copies it in several ways, and then deletes it
// while a file in it is held open, first at the top and later in a subfolder.
TEST_F(Folders, CopyingAndDeletingTrees) {
  MakeDir("tree");
  EXPECT_EQ(IsDirectoryEmpty(Path("tree").c_str()), 1);
  EXPECT_EQ(IsDirectoryEmpty(Path("nothing").c_str()), 0);
  Make("tree\\a.txt", 1);
  EXPECT_EQ(IsDirectoryEmpty(Path("tree").c_str()), 0);
  Make("tree\\b.pdf", 2);
  MakeDir("tree\\sub");
  Make("tree\\sub\\c.txt", 3);
  MakeDir("tree\\sub\\deep");
  Make("tree\\sub\\deep\\d.txt", 4);
  MakeDir("flat");
  // Not recursive: a.txt and b.pdf. The recursive copy below adds c.txt and d.txt for 4, and
  // creates the subfolders in the target itself.
  EXPECT_EQ(CopyDirectoryTree(Path("tree").c_str(), Path("flat").c_str(), 0), 2);
  EXPECT_FALSE(Exists("flat\\sub"));
  MakeDir("full");
  EXPECT_EQ(CopyDirectoryTree(Path("tree\\").c_str(), Path("full").c_str(), 1), 4);
  EXPECT_EQ(test::read_file(PathA("full\\sub\\deep\\d.txt")), "xxxx");
  MakeDir("pdfs");
  EXPECT_EQ(CopyDirectoryTree(Path("tree\\*.pdf").c_str(), Path("pdfs").c_str(), 1), 1);
  EXPECT_TRUE(Exists("pdfs\\b.pdf"));
  EXPECT_EQ(boxes.calls.size(), 0u);
  // A target that is not there: the first copy fails and is reported.
  EXPECT_EQ(CopyDirectoryTree(Path("tree").c_str(), Path("absent").c_str(), 1), -1);
  ASSERT_EQ(boxes.calls.size(), 1u);
  EXPECT_EQ(boxes.calls[0].id, static_cast<UINT>(IDS_FILE_COPY_FAILED));
  // Only the start of the target path is compared, because either file may be the first one found.
  EXPECT_EQ(boxes.calls[0].inserts.at(1).substr(0, Path("absent\\").size()), Path("absent\\"));

  EXPECT_EQ(DeleteDirectoryTree(Path("full").c_str(), 0), 1);
  EXPECT_FALSE(Exists("full"));
  EXPECT_EQ(DeleteDirectoryTree(Path("nothing").c_str(), 0), 0);  // cannot be searched: no report
  EXPECT_EQ(boxes.calls.size(), 1u);

  // A file of the folder's own held open: quietly, the rest goes and the folder stays.
  HANDLE held = CreateFile(Path("tree\\a.txt").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  // The held file makes the result 0, but the quiet walk goes on past it: b.pdf and the whole of
  // sub must be gone.
  EXPECT_EQ(DeleteDirectoryTree(Path("tree").c_str(), 1), 0);
  EXPECT_EQ(boxes.calls.size(), 1u);
  EXPECT_TRUE(Exists("tree\\a.txt"));
  EXPECT_FALSE(Exists("tree\\b.pdf"));
  EXPECT_FALSE(Exists("tree\\sub"));
  // Not quietly: reported, and the walk ends there.
  Make("tree\\z.txt", 1);
  EXPECT_EQ(DeleteDirectoryTree(Path("tree").c_str(), 0), 0);
  ASSERT_EQ(boxes.calls.size(), 2u);
  EXPECT_EQ(boxes.calls[1].id, static_cast<UINT>(IDS_FILE_DELETE_FAILED));
  EXPECT_EQ(boxes.calls[1].inserts.at(0), Path("tree\\a.txt"));
  // Released here so that a.txt no longer stands in the way and the next failure comes from the
  // subfolder alone.
  CloseHandle(held);

  // A file held in a subfolder is reported also when quiet: subfolders go with reports.
  MakeDir("tree\\sub");
  Make("tree\\sub\\held.txt", 1);
  held = CreateFile(Path("tree\\sub\\held.txt").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  EXPECT_EQ(DeleteDirectoryTree(Path("tree").c_str(), 1), 0);
  ASSERT_EQ(boxes.calls.size(), 3u);
  EXPECT_EQ(boxes.calls[2].inserts.at(0), Path("tree\\sub\\held.txt"));
  CloseHandle(held);
  // With the handle closed, the same call removes what the failed one left.
  EXPECT_EQ(DeleteDirectoryTree(Path("tree").c_str(), 1), 1);
  EXPECT_FALSE(Exists("tree"));
}

// What the tree's entries are given, seen through the seam (Wine takes access lists on files
// but does not keep them): system, administrators and authenticated users, passed on to what is
// created later, with no right to re-permission for the users; never the null list.
struct SecurityCall {
  tstring path;
  SE_OBJECT_TYPE type;
  SECURITY_INFORMATION what;
  // True when an owner, a group or an audit list was passed along; the tree walk is expected to
  // hand over none of them.
  bool owner_or_group_or_sacl;
  std::vector<std::pair<std::string, DWORD>> aces;  // SID text, mask
  // Runs parallel to aces, one value for each recorded allow entry.
  std::vector<BYTE> ace_flags;
};
// Global because the seam takes a plain function pointer, which cannot carry a test's own state.
// The fixture does not clear it, so the test does so before each new count.
std::vector<SecurityCall> g_security_calls;
// The one path that RecordSecurity answers with access denied.
tstring g_refuse_path;

// Stands in for SetNamedSecurityInfo: it changes nothing on disk, turns each access list into text
// and masks that can be compared, and keeps the call.
DWORD WINAPI RecordSecurity(TCHAR* path, SE_OBJECT_TYPE type, SECURITY_INFORMATION what, PSID owner, PSID group,
                            PACL dacl, PACL sacl) {
  SecurityCall call{path, type, what, owner || group || sacl, {}, {}};
  for (DWORD i = 0; dacl && i < dacl->AceCount; ++i) {
    ACCESS_ALLOWED_ACE* ace = nullptr;
    // Entries of another type are passed over, since they need not have the layout of
    // ACCESS_ALLOWED_ACE.
    if (!GetAce(dacl, i, reinterpret_cast<void**>(&ace)) || ace->Header.AceType != ACCESS_ALLOWED_ACE_TYPE) continue;
    LPSTR text = nullptr;
    // The SID lies inside the entry and begins at SidStart, so its address is the SID. The text is
    // allocated by the system and must be released with LocalFree.
    ConvertSidToStringSidA(&ace->SidStart, &text);
    call.aces.emplace_back(text ? text : "", ace->Mask);
    call.ace_flags.push_back(ace->Header.AceFlags);
    LocalFree(text);
  }
  // A null list grants everyone full access, while an empty one grants nothing. The marker keeps
  // the two apart and makes the comparison with the expected entries fail.
  if (!dacl) call.aces.emplace_back("null", 0);
  g_security_calls.push_back(call);
  // Compares the text of the path, not the pointer, since one side is a tstring.
  return path == g_refuse_path ? ERROR_ACCESS_DENIED : ERROR_SUCCESS;
}

// Runs the walk first against the platform's call, then through the recorder, with one path
// refused, on a single file, and with the NT flag off.
TEST_F(Folders, OpeningATreesSecurity) {
  MakeDir("open");
  Make("open\\a.txt", 1);
  MakeDir("open\\sub");
  Make("open\\sub\\b.txt", 1);
  MakeDir("open\\sub\\empty");
  // Wine answers the real call with success.
  EXPECT_EQ(SetFileSecurityTree(Path("open").c_str()), 1);
  EXPECT_EQ(SetFileSecurityTree(Path("missing").c_str()), 0);

  SetNamedSecurityInfoCallForTests(RecordSecurity);
  EXPECT_EQ(SetFileSecurityTree(Path("open").c_str()), 1);
  std::vector<tstring> paths;
  for (const SecurityCall& c : g_security_calls) paths.push_back(c.path);
  std::vector<tstring> expected = {Path("open"), Path("open\\a.txt"), Path("open\\sub"), Path("open\\sub\\b.txt"),
                                   Path("open\\sub\\empty")};
  // The order of files within a folder is not promised, so the set of five paths is compared
  // sorted.
  EXPECT_EQ(Sorted(paths), Sorted(expected));
  // Depth first: a folder's entries follow the folder.
  EXPECT_EQ(paths.front(), Path("open"));
  // The SIDs are the local system, the administrators group and authenticated users. The order
  // counts, as the vectors are compared entry by entry.
  const std::vector<std::pair<std::string, DWORD>> aces = {
      {"S-1-5-18", FILE_ALL_ACCESS},
      {"S-1-5-32-544", FILE_ALL_ACCESS},
      {"S-1-5-11", FILE_GENERIC_READ | FILE_GENERIC_WRITE | FILE_GENERIC_EXECUTE | DELETE}};
  for (const SecurityCall& c : g_security_calls) {
    EXPECT_EQ(c.type, SE_FILE_OBJECT);
    EXPECT_EQ(c.what, static_cast<SECURITY_INFORMATION>(DACL_SECURITY_INFORMATION));
    EXPECT_FALSE(c.owner_or_group_or_sacl);
    EXPECT_EQ(c.aces, aces);
    for (BYTE flags : c.ace_flags) EXPECT_EQ(flags, OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE);
  }
  // Tests the expected mask itself; it holds for the walk too, because every recorded call was
  // just compared with it.
  EXPECT_EQ(aces[2].second & (WRITE_DAC | WRITE_OWNER), 0u);

  // The first refusal ends the walk with 0; a single file is set alone.
  g_security_calls.clear();
  g_refuse_path = Path("open\\sub");
  EXPECT_EQ(SetFileSecurityTree(Path("open").c_str()), 0);
  // A folder is set before its contents, so a refusal at sub means that b.txt below it is never
  // reached.
  for (const SecurityCall& c : g_security_calls) EXPECT_NE(c.path, Path("open\\sub\\b.txt"));
  g_security_calls.clear();
  EXPECT_EQ(SetFileSecurityTree(Path("open\\a.txt").c_str()), 1);
  EXPECT_EQ(g_security_calls.size(), 1u);
  g_refuse_path.clear();

  // Kept and put back below: the flag is shared by the whole process, and later tests would
  // otherwise run as if on Windows 9x.
  const int nt = CommonGlobals.OsVersionGlobals.KindNt;
  CommonGlobals.OsVersionGlobals.KindNt = 0;  // Windows 9x has no access lists
  g_security_calls.clear();
  EXPECT_EQ(SetFileSecurityTree(Path("open").c_str()), 0);
  // The walk must stop before its first call, not merely ignore the outcome.
  EXPECT_EQ(g_security_calls.size(), 0u);
  CommonGlobals.OsVersionGlobals.KindNt = nt;
  // Puts the real function back, as the seam outlives this test.
  SetNamedSecurityInfoCallForTests(nullptr);
  g_security_calls.clear();
}

// Compares the folders read from the registry with the shell's own answers, then tests expansion
// on a value written for the purpose.
TEST_F(Folders, SystemFoldersFromTheRegistry) {
  TCHAR expected[MAX_PATH], out[MAX_PATH];
  struct Case {
    int csidl;
    // Gives all cases one signature; a lambda without captures converts to such a pointer, which
    // lets the readers that need a name join the table.
    TCHAR (*read)(TCHAR*);
  } cases[] = {
      {CSIDL_COMMON_PROGRAMS, GetCommonProgramsFolder},
      {CSIDL_COMMON_STARTUP, GetCommonStartupFolder},
      {CSIDL_PERSONAL, [](TCHAR* o) { return GetUserShellFolder(TEXT("Personal"), o); }},
      {CSIDL_FONTS, [](TCHAR* o) { return GetUserShellFolder(TEXT("Fonts"), o); }},
  };
  for (const Case& c : cases) {
    // Asking the shell first makes it write its folders into the registry.
    ASSERT_EQ(SHGetFolderPath(nullptr, c.csidl, nullptr, SHGFP_TYPE_CURRENT, expected), S_OK);
    EXPECT_NE(c.read(out), 0) << c.csidl;
    EXPECT_EQ(_tcsicmp(out, expected), 0) << out << " " << c.csidl;
  }
  EXPECT_EQ(GetUserShellFolder(TEXT("No Such Folder"), out), 0);
  // A failed lookup also empties the buffer, so the folder from the last case does not linger in
  // it.
  EXPECT_EQ(out[0], 0);
  GetCommonProgramsFolder(out);
  // Upper case proves that the path is matched without regard to case.
  CharUpper(out);
  EXPECT_EQ(ShellFolderExists(out), 1);
  EXPECT_EQ(ShellFolderExists(T(folder.path()).c_str()), 0);

  ASSERT_NE(GetDefaultSpoolDirectory(out), 0);
  EXPECT_EQ(DirectoryExists(out), 1) << out;

  HKEY key;
  ASSERT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, TEXT("Software\\Microsoft\\Windows\\CurrentVersion"), 0, KEY_SET_VALUE,
                         &key),
            ERROR_SUCCESS);
  const TCHAR value[] = TEXT("%SystemRoot%\\qf");
  // sizeof counts bytes including the terminator, which is the size the registry expects in either
  // character width.
  RegSetValueEx(key, TEXT("QfTestExpand"), 0, REG_EXPAND_SZ, reinterpret_cast<const BYTE*>(value), sizeof value);
  EXPECT_NE(GetWindowsCurrentVersionValue(TEXT("QfTestExpand"), out, 0), 0);
  EXPECT_STREQ(out, value);
  GetWindowsCurrentVersionValue(TEXT("QfTestExpand"), out, 1);
  GetWindowsDirectory(expected, MAX_PATH);
  // Expanded, the value is the Windows folder with \qf behind it, such as C:\Windows\qf; with
  // expand 0 the text came back with its variable untouched.
  EXPECT_EQ(out, tstring(expected) + TEXT("\\qf"));
  // The value sits in the machine's registry, not in the test's folder, so it must be removed by
  // hand. The last check then uses its absence.
  RegDeleteValue(key, TEXT("QfTestExpand"));
  RegCloseKey(key);
  EXPECT_EQ(GetWindowsCurrentVersionValue(TEXT("QfTestExpand"), out, 1), 0);
}

}  // namespace
