// Temporary files against the real registry, files and command interpreter: packed containers of
// both kinds with every codec, the TempFiles list, installed-font lists and the deleting batch.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/globals.h"
#include "common/tempfiles.h"
#include "common/testdata/msgbox_recorder.h"
#include "jobfile/codec.h"
#include "jobfile/jobformat.h"
#include "tests/temp_folder.h"

namespace {

void U32(std::string* s, DWORD v) { s->append(reinterpret_cast<const char*>(&v), 4); }

std::string Member(int seed) {
  std::string s = "TAVN";
  for (int i = 0; i < 5000 + seed * 1000; ++i) s += static_cast<char>('a' + (i * seed) % 23);
  return s;
}

class TempFiles : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_EQ(InitCommonLibrary(GetModuleHandleA(nullptr)), 1); }
  std::string Path(const std::string& name) const { return folder.path() + "\\" + name; }
  // Compresses with a codec through a file, as the container's writer would.
  std::string Pack(int codec, const std::string& data) {
    if (codec == 0) return data;
    const std::string path = Path("pack.tmp");
    HANDLE h = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    EXPECT_EQ(CodecList.CompressBuffer(codec, data.data(), static_cast<DWORD>(data.size()), h, nullptr), 1);
    CloseHandle(h);
    return test::read_file(path);
  }
  // A container of the kind with the members, each followed by its deleted-page list.
  std::string Container(DWORD kind, const std::vector<std::string>& members, const std::vector<int>& codecs) {
    const DWORD entry = kind == 1 ? 8 : 16;
    std::string head = "TAVC", body;
    U32(&head, kind);
    U32(&head, static_cast<DWORD>(members.size()));
    DWORD offset = 12 + entry * static_cast<DWORD>(members.size());
    for (size_t i = 0; i < members.size(); ++i) {
      const std::string stored = Pack(codecs[i], members[i]);
      U32(&head, offset);
      if (kind == 2) U32(&head, codecs[i]);
      U32(&head, static_cast<DWORD>(stored.size()));
      if (kind == 2) U32(&head, static_cast<DWORD>(members[i].size()));
      body += stored;
      if (i == 0) {
        U32(&body, 2);
        U32(&body, 0);
        U32(&body, 3);
      } else {
        U32(&body, 0xFFFFFFFF);
      }
      offset = static_cast<DWORD>(12 + entry * members.size() + body.size());
    }
    return head + body;
  }
  static int CountTempJobFiles() {
    char dir[MAX_PATH];
    GetTempPathA(MAX_PATH, dir);
    WIN32_FIND_DATAA found;
    HANDLE find = FindFirstFileA((std::string(dir) + "~QFX*.QF").c_str(), &found);
    if (find == INVALID_HANDLE_VALUE) return 0;
    int n = 0;
    do ++n;
    while (FindNextFileA(find, &found));
    FindClose(find);
    return n;
  }
  test::TempFolder folder;
  MsgBoxRecorder boxes;
};

TEST_F(TempFiles, ContainersOfBothKindsWithEveryCodec) {
  struct Case {
    DWORD kind;
    std::vector<int> codecs;
  };
  const Case cases[] = {{1, {0, 0}}, {2, {0, 1}}, {2, {2, 3}}};
  const std::vector<std::string> members = {Member(1), Member(2)};
  for (const Case& c : cases) {
    SCOPED_TRACE("kind " + std::to_string(c.kind) + ", codecs " + std::to_string(c.codecs[0]) + "/" +
                 std::to_string(c.codecs[1]));
    const std::string bytes = Container(c.kind, members, c.codecs);
    test::write_file(Path("c.qf"), bytes);
    HANDLE h = CreateFileA(Path("c.qf").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetPackedJobEntryCount(h), 2u);
    EXPECT_EQ(SetFilePointer(h, 0, nullptr, FILE_CURRENT), 12u);
    DWORD kind = 0;
    std::vector<QfPackedEntry> entries;
    ASSERT_EQ(ReadPackedDirectory(h, &kind, &entries), 1);
    for (DWORD i = 0; i < 2; ++i) {
      char out[MAX_PATH] = "x";
      ASSERT_NE(ExtractPackedJobEntry(h, i, out, nullptr), 0);
      EXPECT_EQ(test::read_file(out), members[i]);
      EXPECT_NE(std::string(out).find(".QF"), std::string::npos);
      DeleteFileA(out);
      // Behind the member's stored bytes: its deleted-page list.
      EXPECT_EQ(SetFilePointer(h, 0, nullptr, FILE_CURRENT), entries[i].offset + entries[i].stored_length);
      int all = 0;
      std::vector<DWORD> pages;
      ASSERT_EQ(ReadPackedDeletedPages(h, entries[i], &all, &pages), 1);
      EXPECT_EQ(all, i == 1 ? 1 : 0);
      EXPECT_EQ(pages, i == 0 ? std::vector<DWORD>({0, 3}) : std::vector<DWORD>());
    }
    // No member at the count: nothing made, the path empty.
    const int before = CountTempJobFiles();
    char out[MAX_PATH] = "x";
    EXPECT_EQ(ExtractPackedJobEntry(h, 2, out, nullptr), 0);
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(CountTempJobFiles(), before);
    CloseHandle(h);
  }
  EXPECT_TRUE(boxes.calls.empty());
}

TEST_F(TempFiles, DamagedContainersGiveNothing) {
  const std::vector<std::string> members = {Member(1), Member(2)};
  const std::string good = Container(2, members, {2, 1});
  auto set32 = [](std::string s, size_t at, DWORD v) {
    std::memcpy(&s[at], &v, 4);
    return s;
  };
  struct Case {
    const char* what;
    std::string bytes;
    DWORD count;
  };
  const Case cases[] = {
      {"kind 0", set32(good, 4, 0), 0},
      {"kind 3", set32(good, 4, 3), 0},
      {"directory beyond the file", set32(good, 8, 0x10000000), 0},
      {"member beyond the file", set32(good, 12 + 8, static_cast<DWORD>(good.size())), 0},
      {"unpacks longer than declared", set32(good, 12 + 12, static_cast<DWORD>(members[0].size() - 1)), 2},
      {"unpacks shorter than declared", set32(good, 12 + 12, static_cast<DWORD>(members[0].size() + 1)), 2},
      {"unknown codec", set32(good, 12 + 4, 9), 2},
      {"too short for a head", "TAVC\x01", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::write_file(Path("bad.qf"), c.bytes);
    HANDLE h = CreateFileA(Path("bad.qf").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_EQ(GetPackedJobEntryCount(h), c.count);
    const int before = CountTempJobFiles();
    char out[MAX_PATH] = "x";
    EXPECT_EQ(ExtractPackedJobEntry(h, 0, out, nullptr), 0);
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(CountTempJobFiles(), before);  // a half-written member is deleted
    CloseHandle(h);
  }
}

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
  const std::string dir = Path("a b%PATH%");
  CreateDirectoryA(dir.c_str(), nullptr);
  const std::string target = dir + "\\x %TEMP% y.txt";
  test::write_file(target, "held");
  ASSERT_EQ(DeleteFileAfterExit(target.c_str()), 1);
  EXPECT_EQ(DeleteFileAfterExit(Path("missing.txt").c_str()), 1);
  EXPECT_EQ(DeleteFileAfterExit(std::string(300, 'a').c_str()), 0);
  bool gone = false;
  for (int i = 0; i < 600 && !gone; ++i) {
    gone = GetFileAttributesA(target.c_str()) == INVALID_FILE_ATTRIBUTES;
    if (!gone) Sleep(100);
  }
  EXPECT_TRUE(gone);
  // The batches delete themselves.
  char tmp[MAX_PATH];
  GetTempPathA(MAX_PATH, tmp);
  bool batches_gone = false;
  for (int i = 0; i < 600 && !batches_gone; ++i) {
    WIN32_FIND_DATAA found;
    HANDLE find = FindFirstFileA((std::string(tmp) + "~QFX*.bat").c_str(), &found);
    batches_gone = find == INVALID_HANDLE_VALUE;
    if (!batches_gone) {
      FindClose(find);
      Sleep(100);
    }
  }
  EXPECT_TRUE(batches_gone);
}

}  // namespace
