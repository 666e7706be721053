// Packed job files against real files: containers of both kinds with every codec, and damaged
// containers that must give nothing.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "codec/codec.h"
#include "common/file.h"
#include "common/globals.h"
#include "common/testdata/msgbox_recorder.h"
#include "jobfile/jobformat.h"
#include "jobfile/jobfile_fixture.h"
#include "jobfile/packed.h"
#include "tests/temp_folder.h"

namespace {

// Appends the four bytes as they lie in memory, lowest byte first.
void U32(std::string* s, DWORD v) { s->append(reinterpret_cast<const char*>(&v), 4); }

std::string Member(int seed) {
  std::string s = "TAVN";
  // Seed 1 gives 6004 bytes with the mark and seed 2 gives 7004, so mixed-up members differ in
  // length as well as text. The letters repeat every 23 characters, which leaves the codecs
  // something to compress.
  for (int i = 0; i < 5000 + seed * 1000; ++i) s += static_cast<char>('a' + (i * seed) % 23);
  return s;
}

class PackedFiles : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_EQ(InitCommonLibrary(GetModuleHandleA(nullptr)), 1); }
  std::string Path(const std::string& name) const { return folder.path() + "\\" + name; }
  // Compresses with a codec through a file, as the container's writer would.
  std::string Pack(int codec, const std::string& data) {
    // Codec 0 means stored as is, so the bytes need no trip through a file.
    if (codec == 0) return data;
    const std::string path = Path("pack.tmp");
    HANDLE h = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    EXPECT_EQ(CodecList.CompressBuffer(codec, data.data(), static_cast<DWORD>(data.size()), h, nullptr), 1);
    CloseHandle(h);
    return test::read_file(path);
  }
  // A container of the kind with the members, each followed by its deleted-page list.
  std::string Container(DWORD kind, const std::vector<std::string>& members, const std::vector<int>& codecs) {
    // A kind 1 entry holds offset and stored length, 8 bytes; kind 2 adds the codec and the
    // unpacked length, 16 bytes.
    const DWORD entry = kind == 1 ? 8 : 16;
    std::string head = "TAVC", body;
    U32(&head, kind);
    U32(&head, static_cast<DWORD>(members.size()));
    // The first member lies right behind the directory: with two members at 12 + 16 = 28 for kind
    // 1 and at 12 + 32 = 44 for kind 2.
    DWORD offset = 12 + entry * static_cast<DWORD>(members.size());
    for (size_t i = 0; i < members.size(); ++i) {
      const std::string stored = Pack(codecs[i], members[i]);
      U32(&head, offset);
      if (kind == 2) U32(&head, codecs[i]);
      U32(&head, static_cast<DWORD>(stored.size()));
      if (kind == 2) U32(&head, static_cast<DWORD>(members[i].size()));
      body += stored;
      // The first member's list is a count of 2 and the pages 0 and 3. The others get the all-ones
      // count, which stands for every page deleted and has no page numbers after it.
      if (i == 0) {
        U32(&body, 2);
        U32(&body, 0);
        U32(&body, 3);
      } else {
        U32(&body, 0xFFFFFFFF);
      }
      // The body now includes the deleted-page list, so the next offset skips it as well. In kind
      // 1 the second member starts at 28 + 6004 + 12 = 6044.
      offset = static_cast<DWORD>(12 + entry * members.size() + body.size());
    }
    return head + body;
  }
  // The job files named as the package names its temporary files, in the test's own temporary folder.
  static int CountTempJobFiles() {
    char dir[MAX_PATH];
    GetTempPathA(MAX_PATH, dir);
    return test::count_files(std::string(dir) + TempFileNameStart() + "*.QF");
  }
  test::TempFolder folder;
  // Declared after folder because its initialiser uses the folder's path; it is also destroyed
  // before the folder.
  test::TempPathAt temp_at{folder.path() + "\\tmp"};
  MsgBoxRecorder boxes;
};

TEST_F(PackedFiles, ContainersOfBothKindsWithEveryCodec) {
  struct Case {
    DWORD kind;
    std::vector<int> codecs;
  };
  // Kind 1 has no codec field, so its members can only be stored plain; the kind 2 cases cover
  // codecs 0 to 3 between them.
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
    // A move by zero from the current position changes nothing and returns where the handle
    // stands.
    EXPECT_EQ(SetFilePointer(h, 0, nullptr, FILE_CURRENT), 12u);
    DWORD kind = 0;
    std::vector<QfPackedEntry> entries;
    // Read here only for the expected offsets and lengths; the extraction reads the directory for
    // itself.
    ASSERT_EQ(ReadPackedDirectory(h, &kind, &entries), 1);
    for (DWORD i = 0; i < 2; ++i) {
      // Starts non-empty, so a path that was never written would show.
      char out[MAX_PATH] = "x";
      ASSERT_NE(ExtractPackedJobEntry(h, i, out, nullptr), 0);
      EXPECT_EQ(test::read_file(out), members[i]);
      EXPECT_NE(std::string(out).find(".QF"), std::string::npos);
      // Exactly one file shows that unpacking left no second temporary file behind. Deleting it
      // afterwards lets the next member start from zero again.
      EXPECT_EQ(CountTempJobFiles(), 1) << out;
      DeleteFileA(out);
      // Behind the member's stored bytes: its deleted-page list.
      EXPECT_EQ(SetFilePointer(h, 0, nullptr, FILE_CURRENT), entries[i].offset + entries[i].stored_length);
      int all = 0;
      std::vector<DWORD> pages;
      // This reads from the entry of the same member, so its result must match the list that
      // Container wrote: pages 0 and 3 for the first, the all flag and no pages for the second.
      ASSERT_EQ(ReadPackedDeletedPages(h, entries[i], &all, &pages), 1);
      EXPECT_EQ(all, i == 1 ? 1 : 0);
      EXPECT_EQ(pages, i == 0 ? std::vector<DWORD>({0, 3}) : std::vector<DWORD>());
    }
    // No member at the count: nothing made, the path empty.
    char out[MAX_PATH] = "x";
    EXPECT_EQ(ExtractPackedJobEntry(h, 2, out, nullptr), 0);
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(CountTempJobFiles(), 0);
    CloseHandle(h);
  }
  // Nothing in the cases above may have raised a message box.
  EXPECT_TRUE(boxes.calls.empty());
}

TEST_F(PackedFiles, DamagedContainersGiveNothing) {
  using jobfile_fixture::WithDword;
  const std::vector<std::string> members = {Member(1), Member(2)};
  // Each case below changes one field of this good container, except the last, which is cut short.
  // Kind is at 4 and the count at 8; in the first entry, which starts at 12, the codec is at +4,
  // the stored length at +8 and the unpacked length at +12.
  const std::string good = Container(2, members, {2, 1});
  struct Case {
    const char* what;
    std::string bytes;
    DWORD count;
  };
  // The count is 0 where the directory itself is refused, and 2 where it reads well and only
  // unpacking can fail. A stored length equal to the file's size, starting at offset 44, ends 44
  // bytes past the end. The declared lengths 6003 and 6005 each miss the real 6004 by one byte.
  const Case cases[] = {
      {"kind 0", WithDword(good, 4, 0), 0},
      {"kind 3", WithDword(good, 4, 3), 0},
      {"directory beyond the file", WithDword(good, 8, 0x10000000), 0},
      {"member beyond the file", WithDword(good, 12 + 8, static_cast<DWORD>(good.size())), 0},
      {"unpacks longer than declared", WithDword(good, 12 + 12, static_cast<DWORD>(members[0].size() - 1)), 2},
      {"unpacks shorter than declared", WithDword(good, 12 + 12, static_cast<DWORD>(members[0].size() + 1)), 2},
      {"unknown codec", WithDword(good, 12 + 4, 9), 2},
      {"too short for a head", "TAVC\x01", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::write_file(Path("bad.qf"), c.bytes);
    HANDLE h = CreateFileA(Path("bad.qf").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_EQ(GetPackedJobEntryCount(h), c.count);
    char out[MAX_PATH] = "x";
    // Member 0 is enough, because the damage lies in the head or in the first entry.
    EXPECT_EQ(ExtractPackedJobEntry(h, 0, out, nullptr), 0);
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(CountTempJobFiles(), 0);  // a half-written member is deleted
    CloseHandle(h);
  }
}

}  // namespace
