// The file layer against real files: reads, writes and positions with every failure reported,
// ASCII85, formatted writing, copies, comparisons, deletions and path names.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <set>
#include <string>

#include "common/file.h"
#include "common/globals.h"
#include "common/testdata/msgbox_recorder.h"
#include "qfx_ids.h"
#include "tests/temp_folder.h"

namespace {

// Each test runs on a new object of this class, so files made by one test are not there for the
// next. Failures are checked in two ways throughout: by the returned value, and by the calls that
// boxes has recorded, with the message id and its inserts.
class Files : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_EQ(InitCommonLibrary(GetModuleHandleA(nullptr)), 1); }
  std::string Path(const char* name) const { return folder.path() + "\\" + name; }
  test::TempFolder folder;
  MsgBoxRecorder boxes;
};

TEST_F(Files, ShortReadsFailAndEveryFailureIsReported) {
  test::write_file(Path("ten.bin"), "0123456789");
  File file(Path("ten.bin").c_str(), 0);
  ASSERT_TRUE(file.IsOpen());
  char buffer[10];
  // The answer is a success flag, not a byte count: 4 bytes asked for and delivered still give 1.
  EXPECT_EQ(file.Read(buffer, 4), 1);
  EXPECT_EQ(std::memcmp(buffer, "0123", 4), 0);
  // Counted from the end of ten bytes, -4 puts the position at 6.
  ASSERT_EQ(file.Seek(-4, FILE_END), 1);
  EXPECT_EQ(file.Read(buffer, 10), 0);  // 4 bytes left: a failure, not a short success
  // An exact count, so it also proves that the good read and the seek before it reported nothing.
  ASSERT_EQ(boxes.calls.size(), 1u);
  EXPECT_EQ(boxes.calls[0].id, static_cast<UINT>(IDS_FILE_READ_FAILED));
  EXPECT_EQ(boxes.calls[0].inserts.at(0), Path("ten.bin"));
  EXPECT_EQ(file.Read(buffer, 0), 1);
  EXPECT_EQ(file.Write("x", 1), 0);  // opened for reading only
  EXPECT_EQ(boxes.calls.back().id, static_cast<UINT>(IDS_FILE_WRITE_FAILED));

  // Four saved positions, not five.
  ASSERT_EQ(file.Seek(1, FILE_BEGIN), 1);
  // All four pushes save offset 1. The fifth is refused, and the pop further down shows that the
  // refusal did no harm to the saved ones.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(file.PushPosition(), 1);
  EXPECT_EQ(file.PushPosition(), 0);
  // Moves to offset 10 first, so that the 1 found by Tell can only come from the saved position.
  ASSERT_EQ(file.Seek(0, FILE_END), 1);
  EXPECT_EQ(file.PopPosition(), 1);
  DWORD offset = 0;
  EXPECT_EQ(file.Tell(&offset), 1);
  EXPECT_EQ(offset, 1u);

  // The checks above may have added boxes of their own, so the next one measures the increase by
  // one and not a total.
  const size_t before = boxes.calls.size();
  File missing(Path("missing.bin").c_str(), 0);
  EXPECT_FALSE(missing.IsOpen());
  ASSERT_EQ(boxes.calls.size(), before + 1);
  EXPECT_EQ(boxes.calls.back().id, static_cast<UINT>(IDS_FILE_OPEN_FAILED));
  File bad;
  // The folders in between do not exist, so creating the file has to fail.
  EXPECT_EQ(bad.Create((folder.path() + "\\no\\such\\x.bin").c_str()), 0);
  EXPECT_EQ(boxes.calls.back().id, static_cast<UINT>(IDS_FILE_CREATE_FAILED));
  EXPECT_EQ(OpenFile(Path("missing.bin").c_str(), 0), nullptr);
}

TEST_F(Files, WritersAscii85AndFormattedText) {
  {
    // The inner block ends the life of the File before the result is read back from disk.
    File out(Path("out.bin").c_str(), 0x1001);
    ASSERT_TRUE(out.IsOpen());
    EXPECT_EQ(out.WriteByte(1), 1);
    // One byte has been written so far, so one zero byte follows and the word starts at offset 2.
    // At an even offset there would be nothing to fill.
    EXPECT_EQ(out.PadToEven(), 1);
    // Words and double words go out low byte first: 0x0302 becomes 02 03, and 0x07060504 becomes
    // 04 05 06 07.
    EXPECT_EQ(out.WriteWord(0x0302), 1);
    EXPECT_EQ(out.WriteDword(0x07060504), 1);
    // A length of -1 takes the text up to its zero and leaves the zero out, which gives 1 + 1 + 2
    // + 4 + 2 = 10 bytes in all.
    EXPECT_EQ(out.WriteString("ab", -1), 1);
  }
  // The length is given because the second byte is a zero. The literal is split before "ab"
  // because a and b are hex digits and would otherwise join the \x07 escape.
  EXPECT_EQ(test::read_file(Path("out.bin")), std::string("\x01\x00\x02\x03\x04\x05\x06\x07" "ab", 10));

  struct Case {
    std::string data;
    int line;
    std::string text;
  } cases[] = {
      {std::string(4, '\0'), 0, "z~>\r\n"},
      {std::string(1, '\0'), 0, "!!~>\r\n"},
      {"", 0, "~>\r\n"},
      {"Man ", 0, "9jqo^~>\r\n"},
      {std::string(8, '\0') + "Man ", 2, "zz\r\n9jqo^~>\r\n"},
  };
  for (const Case& c : cases) {
    {
      // Every case reuses the same name. The third text is shorter than the second, so opening
      // must empty the old file or its tail would show up in the comparison.
      File out(Path("a85.txt").c_str(), 0x1001);
      EXPECT_EQ(out.WriteAscii85(c.data.data(), static_cast<DWORD>(c.data.size()), c.line), 1);
    }
    EXPECT_EQ(test::read_file(Path("a85.txt")), c.text);
  }

  // The long text has to arrive uncut through one Printf call. With "-5" and the ten bytes of
  // out.bin, written earlier in this test, the file ends up 612 bytes long.
  const std::string long_text(600, 'q');
  {
    File out(Path("printf.txt").c_str(), 0x1001);
    EXPECT_EQ(out.Printf("%s", long_text.c_str()), 1);
    EXPECT_EQ(out.Printf("-%d", 5), 1);
    EXPECT_EQ(out.AppendFile(Path("out.bin").c_str()), 1);
  }
  EXPECT_EQ(test::read_file(Path("printf.txt")), long_text + "-5" + std::string("\x01\x00\x02\x03\x04\x05\x06\x07" "ab", 10));
}

TEST_F(Files, CopiesComparisonsDeletionsAndNames) {
  test::write_file(Path("a.txt"), "same");
  test::write_file(Path("e1.txt"), "");
  test::write_file(Path("e2.txt"), "");
  EXPECT_EQ(CopyFileQuiet(Path("a.txt").c_str(), Path("b.txt").c_str(), 0, 0), 1);
  EXPECT_EQ(FilesEqual(Path("a.txt").c_str(), Path("b.txt").c_str(), 1), 1);
  // As long as "same", so the sizes agree and only the contents can tell the two files apart.
  test::write_file(Path("c.txt"), "diff");
  EXPECT_EQ(FilesEqual(Path("a.txt").c_str(), Path("c.txt").c_str(), 1), 0);
  EXPECT_EQ(FilesEqual(Path("e1.txt").c_str(), Path("e2.txt").c_str(), 1), 0);  // empty files cannot be mapped
  EXPECT_EQ(FilesEqual(Path("a.txt").c_str(), Path("missing").c_str(), 0), 0);
  EXPECT_EQ(GetFileSizeByName(Path("a.txt").c_str()), 4);
  // -1 and not 0, which keeps a missing file apart from an empty one.
  EXPECT_EQ(GetFileSizeByName(Path("missing").c_str()), -1);
  EXPECT_EQ(FileExists(folder.path().c_str(), 0), 0);  // a folder is no file

  // Windows refuses to delete a read-only file, so DeleteFileQuiet has to get past the attribute
  // first.
  SetFileAttributesA(Path("b.txt").c_str(), FILE_ATTRIBUTE_READONLY);
  const size_t before = boxes.calls.size();
  EXPECT_EQ(DeleteFileQuiet(Path("b.txt").c_str(), 0), 1);
  EXPECT_EQ(DeleteFileQuiet(Path("b.txt").c_str(), 0), 1);  // missing: gone already
  EXPECT_EQ(boxes.calls.size(), before);
  EXPECT_EQ(CopyFileQuiet(Path("missing").c_str(), Path("x.txt").c_str(), 1, 0), 0);
  EXPECT_EQ(boxes.calls.back().id, static_cast<UINT>(IDS_FILE_COPY_FAILED));
  EXPECT_EQ(FileExists(Path("missing").c_str(), 1), 0);
  EXPECT_EQ(boxes.calls.back().id, static_cast<UINT>(IDS_FILE_MISSING));

  char out[MAX_PATH];
  // A backslash is put in only where the folder lacks one. A name that itself contains a folder
  // part is taken alone and the first argument is dropped.
  EXPECT_STREQ(CombinePath("C:\\dir", "file.txt", out), "C:\\dir\\file.txt");
  EXPECT_STREQ(CombinePath("C:\\dir\\", "file.txt", out), "C:\\dir\\file.txt");
  EXPECT_STREQ(CombinePath("C:\\dir", "sub\\file.txt", out), "sub\\file.txt");
  EXPECT_STREQ(FindFileName("C:\\a\\b.txt"), "b.txt");
  // A full stop in a folder name does not count, and of several in the file name the last one
  // does.
  EXPECT_STREQ(FindExtension("C:\\a.d\\b"), "");
  EXPECT_STREQ(FindExtension("C:\\a\\b.tar.gz"), ".gz");
  char temp[MAX_PATH];
  ASSERT_NE(MakeTempFileIn(folder.path().c_str(), temp), 0);
  // The platform keeps the first three characters of the prefix: the start the tests look for.
  EXPECT_EQ(TempFileNameStart(), "~QF");
  EXPECT_EQ(std::string(FindFileName(temp)).substr(0, 3), TempFileNameStart());
  EXPECT_EQ(FileExists(temp, 0), 1);
  // Opens the temporary file again so that CloseAndDelete has an open file to close before it
  // removes the name.
  File closing(temp, 0x1001);
  EXPECT_EQ(closing.CloseAndDelete(0), 1);
  EXPECT_EQ(FileExists(temp, 0), 0);
}

TEST_F(Files, CountedTextsTempNamesAndDirectories) {
  {
    File out(Path("counted.bin").c_str(), 0x1001);
    // Two counted texts and the start of a third text. The first has a count byte of 5 and one
    // byte per character. The second starts with FF FE FF, then a count of 2 characters, each two
    // bytes wide, hence the explicit length of 4 for the part with zeros in it.
    const std::string plain = std::string("\x05hello") + "\xff\xfe\xff\x02" + std::string("h\0i\0", 4) + "ab";
    out.WriteString(plain.data(), static_cast<int>(plain.size()));
    // Closes "ab" for ReadSz below; the next read then starts at the count of the wide text.
    out.WriteByte(0);
    out.WriteCountedWString(L"xy", -1);
  }
  File in(Path("counted.bin").c_str(), 0);
  char buffer[4];
  // Room for three characters and the zero. The next read succeeds only if all five characters of
  // "hello" were passed over.
  EXPECT_EQ(in.ReadCountedString(buffer, sizeof buffer), 1);
  EXPECT_STREQ(buffer, "hel");  // cut, but the whole text was consumed
  char wide[8];
  EXPECT_EQ(in.ReadCountedString(wide, sizeof wide), 1);
  EXPECT_STREQ(wide, "hi");
  char sz[8];
  EXPECT_EQ(in.ReadSz(sz, sizeof sz), 1);
  EXPECT_STREQ(sz, "ab");
  WORD count = 0;
  EXPECT_EQ(in.Read(&count, 2), 1);
  EXPECT_EQ(count, 2);
  in.Close();

  test::write_file(Path("noext"), "data");
  char temp[MAX_PATH];
  ASSERT_EQ(CopyToTempFile(Path("noext").c_str(), temp), 1);
  EXPECT_EQ(temp[std::strlen(temp) - 1], '.');  // no extension: a bare full stop
  EXPECT_EQ(test::read_file(temp), "data");
  // CopyToTempFile is not told a folder, so the test removes the copy itself and does not count on
  // the fixture's folder.
  DeleteFileQuiet(temp, 1);
  ASSERT_EQ(MakeTempFileWithExtIn(folder.path().c_str(), "pdf", temp), 1);
  EXPECT_STREQ(FindExtension(temp), ".pdf");
  EXPECT_EQ(FileExists(temp, 0), 0);  // a name only

  // Reserved names are files of their own: asked again and again (as processes beside each other
  // do), none is handed out twice.
  std::set<std::string> reserved;
  // The files stay until the loop is over: a name whose file was deleted would be free again, and
  // seeing it twice would prove nothing.
  for (int i = 0; i < 40; ++i) {
    ASSERT_EQ(ReserveTempFileWithExt(".TTF", temp), 1);
    EXPECT_STREQ(FindExtension(temp), ".TTF");
    EXPECT_EQ(FileExists(temp, 0), 1);
    EXPECT_TRUE(reserved.insert(temp).second) << temp << " was handed out twice";
  }
  for (const std::string& name : reserved) DeleteFileQuiet(name.c_str(), 1);

  char unique[MAX_PATH];
  // With x.pdf and x_1.pdf taken, the first free number is 2. The name is changed in place, so the
  // buffer needs room for the longer text.
  test::write_file(Path("x.pdf"), "");
  test::write_file(Path("x_1.pdf"), "");
  std::strcpy(unique, Path("x.pdf").c_str());
  MakeUniqueFileName(unique);
  EXPECT_EQ(std::string(unique), Path("x_2.pdf"));

  char out[MAX_PATH];
  EXPECT_STREQ(GetPathDirectory("C:\\a\\b.txt", out), "C:\\a");
  // The root keeps its backslash, because "C:" alone would mean the current folder of that drive.
  EXPECT_STREQ(GetPathDirectory("C:\\b.txt", out), "C:\\");
  EXPECT_STREQ(GetPathDirectory("C:\\a\\", out), "C:\\a\\");
  EXPECT_STREQ(GetFileTitle("C:\\a\\b.tar.gz", out), "b.tar");
  EXPECT_EQ(IsDirectoryPath(""), 0);
  EXPECT_EQ(IsDirectoryPath(folder.path().c_str()), 1);
  EXPECT_EQ(CopyFileBetweenDirs(folder.path().c_str(), "noext", folder.path().c_str(), "copy.txt", 1, 0), 1);
  EXPECT_EQ(FileExistsIn(folder.path().c_str(), "copy.txt", 0), 1);
  EXPECT_EQ(CopyFileBetweenDirs(folder.path().c_str(), "noext", Path("nodir").c_str(), nullptr, 1, 0), 0);
  // Starts at a wrong value, so the 4 below must have been written by the call.
  DWORD size = 9;
  EXPECT_EQ(GetFileSizeChecked(Path("copy.txt").c_str(), &size), 1);
  EXPECT_EQ(size, 4u);

  // A copy of a stretch of another handle, and a whole copy with a progress window.
  File part(Path("part.bin").c_str(), 0x1001);
  HANDLE source = CreateFileA(Path("noext").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  // Two bytes from offset 1 of "data" are "at". Offset 9 lies behind the end, so the second call
  // fails, and part.bin shows that it added nothing.
  EXPECT_EQ(part.CopyFromHandle(source, 1, 2, nullptr), 1);
  EXPECT_EQ(part.CopyFromHandle(source, 9, 2, nullptr), 0);
  CloseHandle(source);
  part.Close();
  EXPECT_EQ(test::read_file(Path("part.bin")), "at");
  EXPECT_EQ(CopyFileWithProgress(Path("noext").c_str(), Path("progress.bin").c_str(), "QfFileCopyWndClass",
                                 IDS_FILE_MISSING),
            1);
  EXPECT_EQ(test::read_file(Path("progress.bin")), "data");
}

}  // namespace
