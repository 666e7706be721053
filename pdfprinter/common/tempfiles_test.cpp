// Temporary files against the real registry, files and command interpreter: the TempFiles list,
// installed-font lists and the deleting batch.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/file.h"
#include "common/globals.h"
#include "common/tempfiles.h"
#include "common/testdata/msgbox_recorder.h"
#include "tests/temp_folder.h"

namespace {

void U32(std::string* s, DWORD v) { s->append(reinterpret_cast<const char*>(&v), 4); }

class TempFiles : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_EQ(InitCommonLibrary(GetModuleHandleA(nullptr)), 1); }
  std::string Path(const std::string& name) const { return folder.path() + "\\" + name; }
  test::TempFolder folder;
  MsgBoxRecorder boxes;
};

TEST_F(TempFiles, TheTempFilesList) {
  CleanupTempFiles();
  const std::string kept = Path("kept.qf"), temporary = Path("temp.qf");
  test::write_file(kept, "k");
  test::write_file(temporary, "t");
  {
    CTempFilesKey key;
    EXPECT_EQ(key.Add(kept.c_str(), 3, 1, 0), 1);
    EXPECT_EQ(key.Add(temporary.c_str(), 4, 0, 1), 1);
    EXPECT_EQ(key.Add(Path("gone.qf").c_str(), 5, 0, 1), 1);
    EXPECT_EQ(key.GetDword(kept.c_str(), 0), 0x10003u);
    EXPECT_EQ(key.GetDword(temporary.c_str(), 0), 0x20004u);
    EXPECT_EQ(key.CountExisting(), 2);
    key.Remove(Path("unlisted.qf").c_str(), 1);
    key.Remove(kept.c_str(), 1);  // not temporary: the file stays
    EXPECT_EQ(GetFileAttributesA(kept.c_str()) != INVALID_FILE_ATTRIBUTES, true);
    EXPECT_EQ(key.ValueExists(kept.c_str()), 0);
    EXPECT_EQ(key.Add(kept.c_str(), 3, 1, 0), 1);
  }
  CleanupTempFiles();
  CTempFilesKey key;
  EXPECT_EQ(key.CountExisting(), 0);
  EXPECT_EQ(GetFileAttributesA(temporary.c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_NE(GetFileAttributesA(kept.c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST_F(TempFiles, InstalledFontListsAreWalkedWithinTheirBlock) {
  const std::string ttf = Path("font.ttf");
  test::write_file(ttf, "x");
  std::string list;
  U32(&list, 3);  // three entries claimed, two complete
  U32(&list, 1);
  list += std::string("job.qf\0\0", 8) + ttf + '\0' + std::string("Arial\0Arial,Bold\0\0\0", 19);
  U32(&list, 2);
  list += std::string("job.qf\0\0\0\0\0", 11);
  U32(&list, 3);
  list += "job.qf";  // not terminated inside the block
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, list.size());
  std::memcpy(GlobalLock(block), list.data(), list.size());
  GlobalUnlock(block);
  EXPECT_EQ(RemoveTempFontResources(block), 2);
  EXPECT_EQ(GetFileAttributesA(ttf.c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(RemoveTempFontResources(nullptr), 0);
}

// A name with "%" and blanks: a batch that let the interpreter expand it would miss the file.
TEST_F(TempFiles, DeleteAfterExitKeepsPercentSigns) {
  // The batches go to a temporary folder of the test's own, where no other program makes any.
  const test::TempPathAt temp_at(Path("tmp"));
  const std::string batches = Path("tmp") + "\\" + TempFileNameStart() + "*.bat";
  const std::string dir = Path("a b%PATH%");
  CreateDirectoryA(dir.c_str(), nullptr);
  const std::string target = dir + "\\x %TEMP% y.txt";
  test::write_file(target, "held");
  // Held open, as by the program that asked: its batch waits until the file can go.
  HANDLE held = CreateFileA(target.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  ASSERT_EQ(DeleteFileAfterExit(target.c_str()), 1);
  EXPECT_EQ(DeleteFileAfterExit(Path("missing.txt").c_str()), 1);
  EXPECT_EQ(DeleteFileAfterExit(std::string(300, 'a').c_str()), 0);
  EXPECT_GE(test::count_files(batches), 1) << "the batch of the held file waits";
  CloseHandle(held);
  bool gone = false;
  for (int i = 0; i < 600 && !gone; ++i) {
    gone = GetFileAttributesA(target.c_str()) == INVALID_FILE_ATTRIBUTES;
    if (!gone) Sleep(100);
  }
  EXPECT_TRUE(gone);
  // The batches delete themselves.
  bool batches_gone = false;
  for (int i = 0; i < 600 && !batches_gone; ++i) {
    batches_gone = test::count_files(batches) == 0;
    if (!batches_gone) Sleep(100);
  }
  EXPECT_TRUE(batches_gone) << test::count_files(batches) << " batches left";
}

}  // namespace
