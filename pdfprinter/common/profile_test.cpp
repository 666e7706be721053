// INI files through the system's profile functions, the rewrite of keys in the file itself, the
// reboot-time operations (the pending rename list of the NT family, wininit.ini of Windows 9x),
// the house-keeping lists of the machine's product key and the face substitutes of win.ini.
// Everything is real under Wine: files in a test folder, win.ini, wininit.ini and the registry.
// The same source is built 8-bit and wide.
#include <gtest/gtest.h>
#include <tchar.h>
#include <windows.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "common/globals.h"
#include "common/profile.h"
#include "common/reboot.h"
#include "common/registry.h"
#include "common/testdata/msgbox_recorder.h"
#include "qfx_ids.h"
#include "tests/temp_folder.h"

namespace {

// In the wide build each byte becomes one character without any code page, so this is right for
// ASCII text only.
tstring T(const std::string& text) { return tstring(text.begin(), text.end()); }

// Gives the line ends that RenameKeyInFile writes. The input must have bare LF ends, since a CR
// already there would be doubled.
std::string WithCrLf(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

// Base of the fixtures below. Each test gets its own folder and its own recorder of message boxes,
// so a test can check both the files and that nothing was reported.
class ProfileTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_EQ(InitCommonLibrary(GetModuleHandle(nullptr)), 1); }
  static void TearDownTestSuite() { FreeResourceDll(); }
  // The system kind is a global that outlives the test; left set, it would make the following
  // tests run as on Windows 9x. Derived fixtures that override TearDown call this one for that
  // reason.
  void TearDown() override { CommonGlobals.OsVersionGlobals.Kind9x = 0; }
  // The full path is returned on purpose: the profile functions look for a bare file name in the
  // Windows folder, not in the current one.
  std::string Ini(const std::string& name, const std::string& text) {
    const std::string path = folder_.path() + "\\" + name;
    test::write_file(path, text);
    return path;
  }
  test::TempFolder folder_;
  MsgBoxRecorder boxes_;
};

// Goes through one file in order: reads first, then writes and deletions, then a second object
// that must see the results.
TEST_F(ProfileTest, AFilesValuesAreReadWrittenAndDeleted) {
  const tstring path = T(Ini("values.ini", "[a]\r\nempty=\r\ntext=hello\r\nnumber=42\r\n[b]\r\nx=1\r\n"));
  CPrivateProfile ini(path.c_str());
  struct Case {
    const TCHAR* key;
    const TCHAR* value;  // null: GetString gives null
    int length;
  } cases[] = {
      {TEXT("empty"), nullptr, 0},
      {TEXT("missing"), nullptr, 0},
      {TEXT("text"), TEXT("hello"), 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    const TCHAR* value = ini.GetString(TEXT("a"), c.key);
    if (c.value) {
      ASSERT_NE(value, nullptr);
      EXPECT_EQ(tstring(value), tstring(c.value));
    } else {
      EXPECT_EQ(value, nullptr);
    }
    // The buffer starts with other text, so the check below proves that a missing or empty value
    // overwrites it with an empty text.
    TCHAR buffer[16] = TEXT("junk");
    EXPECT_EQ(ini.GetStringTo(TEXT("a"), c.key, buffer, 16), c.length);
    EXPECT_EQ(tstring(buffer), tstring(c.value ? c.value : TEXT("")));
  }
  EXPECT_EQ(ini.GetInt(TEXT("a"), TEXT("number"), 7), 42);
  EXPECT_EQ(ini.GetInt(TEXT("a"), TEXT("missing"), 7), 7);
  // The key with the empty value counts too, although GetString answers null for it.
  EXPECT_EQ(ini.GetKeyCount(TEXT("a")), 3);
  EXPECT_EQ(ini.GetKeyCount(TEXT("none")), 0);

  TCHAR* section = ini.GetSection(TEXT("a"));
  ASSERT_NE(section, nullptr);
  std::vector<tstring> lines;
  // Each line ends with a zero and an empty one ends the list, so the walk needs no length.
  for (const TCHAR* p = section; *p; p += _tcslen(p) + 1) lines.push_back(p);
  free(section);
  EXPECT_EQ(lines, (std::vector<tstring>{TEXT("empty="), TEXT("text=hello"), TEXT("number=42")}));
  EXPECT_EQ(ini.GetSection(TEXT("none")), nullptr);

  EXPECT_EQ(ini.WriteInt(TEXT("b"), TEXT("n"), -5), 1);
  EXPECT_EQ(ini.WriteStringF(TEXT("b"), TEXT("f"), TEXT("%s-%d"), TEXT("v"), 3), 1);
  EXPECT_EQ(ini.DeleteKey(TEXT("b"), TEXT("x")), 1);
  EXPECT_EQ(ini.DeleteSection(TEXT("a")), 1);
  // The literal's own final zero follows the written one and makes the double zero that ends the
  // list.
  EXPECT_EQ(ini.WriteSection(TEXT("c"), TEXT("k1=v1\0k2=v2\0")), 1);
  ini.Flush();
  // A fresh object has empty buffers, so what it returns must come from the system and not from
  // the earlier reads.
  CPrivateProfile again(path.c_str());
  EXPECT_EQ(again.GetInt(TEXT("b"), TEXT("n"), 0), -5);
  EXPECT_EQ(tstring(again.GetString(TEXT("b"), TEXT("f"))), tstring(TEXT("v-3")));
  EXPECT_EQ(again.GetString(TEXT("b"), TEXT("x")), nullptr);
  EXPECT_EQ(again.GetKeyCount(TEXT("a")), 0);
  // Finding k2 shows that the write went on past the zero inside the text.
  EXPECT_EQ(tstring(again.GetString(TEXT("c"), TEXT("k2"))), tstring(TEXT("v2")));
#ifndef UNICODE
  CStringArray names;
  // Only b and c are left, because section a was deleted above.
  EXPECT_EQ(again.GetSectionNames(names), 2);
  EXPECT_EQ(std::string(names[0]), "b");
  // The same array is used again; the count is 2 only because GetKeyNames empties it first.
  EXPECT_EQ(again.GetKeyNames("c", names), 2);
  EXPECT_EQ(std::string(names[1]), "k2");
#endif
}

// A section whose key names or text are larger than one step of the growing lists.
TEST_F(ProfileTest, LargeSectionsAreReadWholeAndWindows9xStopsAt64Kilobytes) {
  // With its zero each name takes 15 characters, 75000 in all, so sizes 32767 and 65534 are too
  // small and the third, 98301, holds the list. As lines of 17 characters with their zero the
  // section takes 85000, which also needs the third size.
  std::string text = "[big]\r\n";
  const int keys = 5000;  // 5000 names of 14 characters: 75000 characters
  for (int i = 0; i < keys; ++i) {
    char line[40];
    std::snprintf(line, sizeof line, "key_%010d=v\r\n", i);
    text += line;
  }
  const tstring path = T(Ini("big.ini", text));
  CPrivateProfile ini(path.c_str());
  int count = 0;
  tstring last;
  for (const TCHAR* key = ini.GetFirstKey(TEXT("big")); key; key = ini.GetNextKey(), ++count) last = key;
  EXPECT_EQ(count, keys);
  // The last name is checked as well as the count, since a cut would show at the end of the list.
  EXPECT_EQ(last, tstring(TEXT("key_0000004999")));
  TCHAR* section = ini.GetSection(TEXT("big"));
  ASSERT_NE(section, nullptr);
  free(section);

  // Only the package's own limit changes here; the same file was read whole a moment ago.
  CommonGlobals.OsVersionGlobals.Kind9x = 2;
  count = 0;
  for (const TCHAR* key = ini.GetFirstKey(TEXT("big")); key; key = ini.GetNextKey()) ++count;
  EXPECT_GT(count, 2000);  // what fitted 65534 characters
  EXPECT_LT(count, keys);
  // GetSection and GetKeyNames give nothing when the limit is reached, while the walk above keeps
  // the part that was read.
  EXPECT_EQ(ini.GetSection(TEXT("big")), nullptr);
#ifndef UNICODE
  CStringArray names;
  EXPECT_EQ(ini.GetKeyNames("big", names), 0);
#endif
  EXPECT_TRUE(boxes_.calls.empty());
}

TEST_F(ProfileTest, KeysAreRenamedInTheFileItself) {
  // Besides the two lines to be changed there are near misses: a longer key, another case, a line
  // without "=", and a key that only contains the old one. The match under [other] counts because
  // sections are ignored.
  const std::string before =
      "[rename]\nNUL12=C:\\X\nNUL123=C:\\Y\nnul12=C:\\Z\nNUL12\n[other]\nNUL12=C:\\W\nXNUL12=C:\\V\n";
  const std::string path = Ini("wininit.ini", before);
  CPrivateProfile ini(T(path).c_str());
  EXPECT_EQ(ini.RenameKeyInFile(TEXT("rename"), TEXT("NUL12"), TEXT("NUL")), 2);
  EXPECT_EQ(test::read_file(path),
            WithCrLf("[rename]\nNUL=C:\\X\nNUL123=C:\\Y\nnul12=C:\\Z\nNUL12\n[other]\nNUL=C:\\W\nXNUL12=C:\\V\n"));
  EXPECT_TRUE(boxes_.calls.empty());

  // The folder does not exist, so the open fails and exactly one message is expected.
  CPrivateProfile missing(T(folder_.path() + "\\none\\missing.ini").c_str());
  EXPECT_EQ(missing.RenameKeyInFile(TEXT("rename"), TEXT("NUL12"), TEXT("NUL")), 0);
  ASSERT_EQ(boxes_.calls.size(), 1u);
  EXPECT_EQ(boxes_.calls[0].id, UINT(IDS_FILE_OPEN_FAILED));
}

// wininit.ini of the Windows folder, read back line by line.
class WininitTest : public ProfileTest {
 protected:
  // A file left over from earlier would add lines to the counts below, so it is deleted before the
  // test starts.
  void SetUp() override {
    path_ = RebootRename().GetWininit().GetPath();
    DeleteFile(path_.c_str());
    CommonGlobals.OsVersionGlobals.Kind9x = 2;
  }
  // The flush comes before the deletion, so that no cached copy is written afterwards and brings
  // the file back.
  void TearDown() override {
    ProfileTest::TearDown();
    RebootRename().GetWininit().Flush();
    DeleteFile(path_.c_str());
  }
  // Reads the raw file, because the profile functions find only the first of several lines with
  // the same key, and deletions all use the key NUL. Blank lines and section headers are left out,
  // so the indexes count entries only.
  std::vector<std::string> RenameLines() {
    RebootRename().GetWininit().Flush();
    std::string all;
    FILE* f = _tfopen(path_.c_str(), TEXT("rb"));
    if (f) {
      char buffer[4096];
      size_t n;
      while ((n = fread(buffer, 1, sizeof buffer, f)) > 0) all.append(buffer, n);
      fclose(f);
    }
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < all.size()) {
      size_t end = all.find('\n', start);
      // A last line without a line end runs to the end of the text; start then passes the size and
      // the loop stops.
      if (end == std::string::npos) end = all.size();
      std::string line = all.substr(start, end - start);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (!line.empty() && line[0] != '[') lines.push_back(line);
      start = end + 1;
    }
    return lines;
  }
  // The file must exist: GetShortPathName answers 0 for a missing one, and the path then comes
  // back unchanged.
  std::string ShortOf(const std::string& path) {
    char buffer[MAX_PATH];
    const DWORD n = GetShortPathNameA(path.c_str(), buffer, MAX_PATH);
    return n ? std::string(buffer, n) : path;
  }
  tstring path_;
};

TEST_F(WininitTest, DeletionsOnWindows9xBecomeLinesWithTheKeyNul) {
  const std::string a = Ini("first long name.dll", "a");
  const std::string b = Ini("second long name.dll", "b");
  ASSERT_EQ(RebootRename().DeleteAtReboot(T(a).c_str()), 1);
  ASSERT_EQ(RebootRename().DeleteAtReboot(T(b).c_str()), 1);
  // Both entries must be there under the same key; a second write through the profile functions
  // would have replaced the first.
  EXPECT_EQ(RenameLines(), (std::vector<std::string>{"NUL=" + ShortOf(a), "NUL=" + ShortOf(b)}));
  // Makes sure that the folder's file system gives short names at all, otherwise the check above
  // would prove little.
  EXPECT_NE(ShortOf(a), a);

  // Numbered keys that are taken are skipped.
  DeleteFile(path_.c_str());
  // NUL and NUL1 to NUL5 are taken, so the new entry needs another key until it is renamed in the
  // file.
  CPrivateProfile& ini = RebootRename().GetWininit();
  ASSERT_EQ(ini.WriteString(TEXT("rename"), TEXT("NUL"), TEXT("C:\\A")), 1);
  for (int n = 1; n <= 5; ++n) {
    TCHAR key[8];
    _sntprintf(key, 8, TEXT("NUL%d"), n);
    ASSERT_EQ(ini.WriteString(TEXT("rename"), key, TEXT("C:\\K")), 1);
  }
  ASSERT_EQ(RebootRename().AddWininitDelete(T(a).c_str()), 1);
  const std::vector<std::string> lines = RenameLines();
  // Six prepared lines and the new one. The new line stands last with the key NUL, and NUL5 before
  // it shows that a taken key was neither overwritten nor renamed.
  ASSERT_EQ(lines.size(), 7u);
  EXPECT_EQ(lines[6], "NUL=" + ShortOf(a));
  EXPECT_EQ(lines[5], "NUL5=C:\\K");
  EXPECT_TRUE(boxes_.calls.empty());
}

// The line in wininit.ini reads target=source, both as short names. The long target name is kept
// in the registry under its short one, so that it can be found again later.
TEST_F(WininitTest, RenamesOnWindows9xUseShortNamesAndTheHouseKeepingGivesTheLongOne) {
  const std::string source = Ini("new driver version.dll", "new");
  const std::string target = folder_.path() + "\\installed driver.dll";
  ASSERT_EQ(RebootRename().RenameAtReboot(T(source).c_str(), T(target).c_str()), 1);
  const std::vector<std::string> lines = RenameLines();
  ASSERT_EQ(lines.size(), 1u);
  // The short target is taken from the line itself, because ShortOf needs an existing file and the
  // target does not exist.
  const std::string short_target = lines[0].substr(0, lines[0].find('='));
  EXPECT_EQ(lines[0].substr(lines[0].find('=') + 1), ShortOf(source));
  EXPECT_NE(short_target, target);
  EXPECT_EQ(GetFileAttributesA(target.c_str()), INVALID_FILE_ATTRIBUTES);  // the moment's file is gone
  CRegistryKey rename;
  ASSERT_TRUE(rename.OpenReadF(HKEY_LOCAL_MACHINE, TEXT("%s\\Rename"), QF_PRODUCT_KEY));
  const TCHAR* long_name = rename.GetStringPtr(T(short_target).c_str());
  ASSERT_NE(long_name, nullptr);
  EXPECT_EQ(tstring(long_name), T(target));
  rename.Close();
  // The key is closed first and then removed, so that no record stays behind in the registry.
  RegDeleteKey(HKEY_LOCAL_MACHINE, (tstring(QF_PRODUCT_KEY) + TEXT("\\Rename")).c_str());
}

// The NT family's pending list in the registry, kept as it was before the test.
class PendingTest : public ProfileTest {
 protected:
  // Saves the raw bytes of the machine's own list, since the test replaces it.
  void SetUp() override {
    CRegistryKey key;
    ASSERT_TRUE(key.Open(KEY_READ, HKEY_LOCAL_MACHINE, kSessionManager));
    DWORD size = 0;
    const TCHAR* data = key.GetMultiString(kValue, &size);
    if (data) saved_.assign(reinterpret_cast<const BYTE*>(data), reinterpret_cast<const BYTE*>(data) + size);
    // Tells a missing value from an empty one, so that TearDown deletes the value instead of
    // writing an empty list.
    had_ = data != nullptr;
  }
  void TearDown() override {
    ProfileTest::TearDown();
    CRegistryKey key;
    ASSERT_TRUE(key.Open(KEY_WRITE, HKEY_LOCAL_MACHINE, kSessionManager));
    if (had_)
      key.SetMultiString(kValue, reinterpret_cast<const TCHAR*>(saved_.data()), static_cast<DWORD>(saved_.size()));
    else
      key.DeleteValue(kValue);
  }
  // Windows works through this list at the next start. It holds pairs of texts, a source and a
  // target; an empty target means deletion, and "!" before the target allows it to replace an
  // existing file.
  static constexpr const TCHAR* kSessionManager = TEXT("SYSTEM\\CurrentControlSet\\Control\\Session Manager");
  static constexpr const TCHAR* kValue = TEXT("PendingFileRenameOperations");
  std::vector<BYTE> saved_;
  bool had_ = false;
};

TEST_F(PendingTest, TheNtFamilyRecordsPairsThatAreReadBackWithoutPrefixes) {
  CRegistryKey key;
  ASSERT_TRUE(key.Open(KEY_WRITE, HKEY_LOCAL_MACHINE, kSessionManager));
  // Starts from no list at all, so that exactly the two pairs recorded below are read back.
  key.DeleteValue(kValue);
  const tstring wininit = RebootRename().GetWininit().GetPath();
  DeleteFile(wininit.c_str());
  const tstring gone = T(Ini("gone.dll", "g"));
  const tstring from = T(Ini("from.dll", "f"));
  const tstring to = T(folder_.path() + "\\to.dll");
  ASSERT_EQ(RebootRename().DeleteAtReboot(gone.c_str()), 1);
  ASSERT_EQ(RebootRename().RenameAtReboot(from.c_str(), to.c_str()), 1);
  // On the NT family the operations go to the registry alone, so wininit.ini must not appear.
  EXPECT_EQ(GetFileAttributes(wininit.c_str()), INVALID_FILE_ATTRIBUTES);

  std::vector<std::pair<tstring, tstring>> pairs;
  const TCHAR* source;
  const TCHAR* target;
  DWORD size = 0;
  // FirstPending starts the walk and NextPending continues it until 0. A null target stands for a
  // deletion and is turned into "(none)" to be comparable.
  for (int more = RebootRename().FirstPending(&source, &target, &size); more;
       more = RebootRename().NextPending(&source, &target))
    pairs.emplace_back(source ? source : TEXT("(none)"), target ? target : TEXT("(none)"));
  EXPECT_GT(size, 0u);
  ASSERT_EQ(pairs.size(), 2u);
  EXPECT_EQ(pairs[0], std::make_pair(gone, tstring(TEXT("(none)"))));
  EXPECT_EQ(pairs[1], std::make_pair(from, to));

  // Pairs as other programs write them: a list ends at an empty source, or at the data's end
  // even when its last text was stored without a zero.
  const TCHAR ended[] = TEXT("\\??\\C:\\a.txt\0!\\??\\C:\\b.txt\0\0\\??\\C:\\c.txt\0\0");
  // This list also has a source with the other prefix, \\?\, which must be removed too.
  const TCHAR cut[] = TEXT("\\??\\C:\\a.txt\0!\\??\\C:\\b.txt\0\\\\?\\C:\\c.txt");
  // The first list gives one pair, because the empty source after b.txt hides c.txt. The second is
  // passed without the literal's final zero, so c.txt ends with the data and has no target.
  struct Case {
    const TCHAR* data;
    DWORD size;
    std::vector<std::pair<tstring, tstring>> pairs;
  } cases[] = {
      {ended, sizeof ended, {{TEXT("C:\\a.txt"), TEXT("C:\\b.txt")}}},
      {cut, sizeof cut - sizeof(TCHAR), {{TEXT("C:\\a.txt"), TEXT("C:\\b.txt")}, {TEXT("C:\\c.txt"), TEXT("(none)")}}},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(key.SetMultiString(kValue, c.data, c.size));
    pairs.clear();
    for (int more = RebootRename().FirstPending(&source, &target, nullptr); more;
         more = RebootRename().NextPending(&source, &target))
      pairs.emplace_back(source ? source : TEXT("(none)"), target ? target : TEXT("(none)"));
    EXPECT_EQ(pairs, c.pairs);
  }

  // Windows 9x has no such list.
  CommonGlobals.OsVersionGlobals.Kind9x = 1;
  // The registry still holds the pairs of the last case, so the 0 comes from the system kind and
  // not from an empty list.
  EXPECT_EQ(RebootRename().FirstPending(&source, &target, &size), 0);
}

// Starts and ends without the Delete key, because the numbers in the value names depend on what is
// already recorded there.
class PendingListsTest : public ProfileTest {
 protected:
  void SetUp() override { Remove(); }
  void TearDown() override {
    ProfileTest::TearDown();
    Remove();
  }
  static void Remove() {
    RegDeleteKey(HKEY_LOCAL_MACHINE, (tstring(QF_PRODUCT_KEY) + TEXT("\\Delete")).c_str());
  }
};

// Each kind has its own numbering, and kind 0 is numbered with the files: b.dll becomes File2.
TEST_F(PendingListsTest, DeletionsAreNumberedPerKindAndRecordedOnce) {
  struct Case {
    const TCHAR* path;
    int kind;
    const TCHAR* name;
  } cases[] = {
      {TEXT("C:\\Quillforge\\Old"), kPendingDir, TEXT("Dir1")},
      {TEXT("c:\\quillforge\\old"), kPendingDir, TEXT("Dir1")},  // the same folder
      {TEXT("C:\\Quillforge\\Other"), kPendingDir, TEXT("Dir2")},
      {TEXT("C:\\Quillforge\\Empty"), kPendingDirIfEmpty, TEXT("IfEmptyDir1")},
      {TEXT("C:\\Quillforge\\a.dll"), kPendingFile, TEXT("File1")},
      {TEXT("C:\\Quillforge\\b.dll"), 0, TEXT("File2")},
  };
  for (const Case& c : cases) ASSERT_EQ(AddPendingDelete(c.path, c.kind), 1) << c.path;
  CRegistryKey key;
  ASSERT_TRUE(key.OpenReadF(HKEY_LOCAL_MACHINE, TEXT("%s\\Delete"), QF_PRODUCT_KEY));
  key.RefreshInfo();
  // Six calls leave five values, since the second path differs from the first in case only.
  EXPECT_EQ(key.GetValueCount(), 5u);
  for (const Case& c : cases) {
    const TCHAR* stored = key.GetStringPtr(c.name);
    ASSERT_NE(stored, nullptr) << c.name;
    // Case is ignored because the first two cases share Dir1 with different spellings.
    EXPECT_EQ(_tcsicmp(stored, c.path), 0) << c.name;
  }
  key.Close();

  // Dir1 and Dir2 are taken, so these 97 folders fill the numbers up to Dir99 and the next folder
  // is refused.
  for (int n = 3; n <= 99; ++n) {
    TCHAR path[64];
    _sntprintf(path, 64, TEXT("C:\\Quillforge\\Dir %d"), n);
    ASSERT_EQ(AddPendingDelete(path, kPendingDir), 1);
  }
  EXPECT_EQ(AddPendingDelete(TEXT("C:\\Quillforge\\One Too Many"), kPendingDir), 0);
  // The full list of folders does not block files, whose numbers are counted separately.
  EXPECT_EQ(AddPendingDelete(TEXT("C:\\Quillforge\\c.dll"), kPendingFile), 1);
}

class FontSubstituteTest : public ProfileTest {
 protected:
  void SetUp() override { Remove(); }
  void TearDown() override {
    ProfileTest::TearDown();
    Remove();
  }
  // A null text deletes the entry. The names must match those the test writes, or an entry would
  // stay in win.ini.
  static void Remove() {
    for (const TCHAR* key : {TEXT("Arial,204"), TEXT("Qf Old Face"), TEXT("Qf Face,238")})
      WriteProfileString(TEXT("FontSubstitutes"), key, nullptr);
  }
};

// Entries have the form face or face,charset on either side. The three written here cover a
// character set on both sides, on neither, and on the left only.
TEST_F(FontSubstituteTest, FacesAndCharacterSetsAreSubstituted) {
  ASSERT_TRUE(WriteProfileString(TEXT("FontSubstitutes"), TEXT("Arial,204"), TEXT("Arial Cyr,204")));
  ASSERT_TRUE(WriteProfileString(TEXT("FontSubstitutes"), TEXT("Qf Old Face"), TEXT("Qf New Face")));
  ASSERT_TRUE(WriteProfileString(TEXT("FontSubstitutes"), TEXT("Qf Face,238"), TEXT("Qf Face CE")));
  // Arial with character set 0 finds nothing, as its entry is for 204 only, and the font stays as
  // it was. Qf Face keeps 238 because its substitute names no character set.
  struct Case {
    const TCHAR* face;
    BYTE charset;
    int result;
    const TCHAR* new_face;
    BYTE new_charset;
  } cases[] = {
      {TEXT("Arial"), 204, 1, TEXT("Arial Cyr"), 204},
      {TEXT("Arial"), 0, 0, TEXT("Arial"), 0},
      {TEXT("Qf Old Face"), 0, 1, TEXT("Qf New Face"), 0},
      {TEXT("Qf Face"), 238, 1, TEXT("Qf Face CE"), 238},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.face);
    LOGFONT font{};
    _tcscpy(font.lfFaceName, c.face);
    font.lfCharSet = c.charset;
    EXPECT_EQ(ApplyFontSubstitute(&font), c.result);
    EXPECT_EQ(tstring(font.lfFaceName), tstring(c.new_face));
    EXPECT_EQ(font.lfCharSet, c.new_charset);
  }
  TCHAR face[LF_FACESIZE] = TEXT("Qf Old Face");
  EXPECT_EQ(LookupFontSubstitute(face), 1);
  EXPECT_EQ(tstring(face), tstring(TEXT("Qf New Face")));
  // The face was replaced in place, so this call looks for Qf New Face, which has no entry.
  EXPECT_EQ(LookupFontSubstitute(face), 0);
}

}  // namespace
