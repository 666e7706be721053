// Registry keys against the real registry of the test prefix (HKCU and HKLM).
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "classlib/classlib.h"
#include "common/globals.h"
#include "common/identity.h"
#include "common/tempfiles.h"
#include "common/registry_tree.h"
#include "common/registry.h"
#include "tests/temp_folder.h"
#include "tests/windows_host.h"

namespace {

// Both the tests and the walks over child keys work below this one path under HKCU, so removing it
// clears away what a fixture test left there.
const char kTestPath[] = "Software\\QfRegistryTest";

// Creates the test key before a test and removes it with its whole tree afterwards through
// CloseEx(1), so a test of this fixture starts from an empty key and may leave values and sub-keys
// behind.
class Registry : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(key.Create(HKEY_CURRENT_USER, kTestPath), 1); }
  void TearDown() override { key.CloseEx(1); }
  CRegistryKey key;
};

// Copies the array into standard strings so that one comparison checks the count, the order and
// the text of the items together.
std::vector<std::string> Items(const CStringArray& a) {
  std::vector<std::string> v;
  for (int i = 0; i < a.GetSize(); ++i) v.push_back(a[i].c_str());
  return v;
}

TEST_F(Registry, TypedValuesRoundTrip) {
  EXPECT_EQ(key.SetDword("Number", 42), 1);
  EXPECT_EQ(key.SetString("Text", "abc"), 1);
  EXPECT_EQ(key.SetString("Empty", ""), 1);
  EXPECT_EQ(key.SetString("Path", "%QF_REG_TEST%\\x", REG_EXPAND_SZ), 1);
  const BYTE bytes[3] = {1, 2, 3};
  EXPECT_EQ(key.SetBinary("Blob", bytes, 3), 1);
  // The size counts stored bytes, closing zero included: a, zero, b, c and zero make 5, and the
  // literal's own terminator is the sixth that ends the list.
  EXPECT_EQ(key.SetMultiString("List", "a\0bc\0", 6), 1);
  // Six values were written and no RefreshInfo was called, so the setters themselves have to keep
  // the cached count current.
  EXPECT_EQ(key.GetValueCount(), 6u);

  EXPECT_EQ(key.GetDword("Number", 7), 42u);
  EXPECT_EQ(key.GetDword("Text", 7), 7u);  // a text is no number
  EXPECT_EQ(key.GetDword("Missing", 7), 7u);
  EXPECT_STREQ(key.GetStringPtr("Text"), "abc");
  EXPECT_STREQ(key.GetStringPtr("Empty"), "");
  EXPECT_EQ(key.GetStringPtr("Number"), nullptr);
  EXPECT_STREQ(key.GetStringPtrDef("Missing", "def"), "def");

  SetEnvironmentVariableA("QF_REG_TEST", "C:\\q");
  char buffer[64];
  // The result is the length without the terminator. Expanded, C:\q\x has 6 characters;
  // unexpanded, the 13 characters of %QF_REG_TEST% and the 2 of \x give 15.
  EXPECT_EQ(key.GetString("Path", buffer, sizeof buffer, 1), 6);
  EXPECT_STREQ(buffer, "C:\\q\\x");
  EXPECT_EQ(key.GetString("Path", buffer, sizeof buffer, 0), 15);
  // The text abc needs 4 bytes with its terminator, one more than the 3 offered.
  EXPECT_EQ(key.GetString("Text", buffer, 3, 0), 0);  // does not fit: nothing, but terminated
  EXPECT_STREQ(buffer, "");
  EXPECT_EQ(key.GetString("Number", buffer, sizeof buffer, 0), 0);

  BYTE* data = nullptr;
  DWORD size = 0;
  EXPECT_EQ(key.GetBinary("Blob", &data, &size), 1);
  EXPECT_EQ(size, 3u);
  EXPECT_EQ(data[2], 3);
  // A value of the wrong type also clears the pointer, which until here still pointed at the bytes
  // of Blob.
  EXPECT_EQ(key.GetBinary("Text", &data, &size), 0);
  EXPECT_EQ(data, nullptr);
  const char* list = key.GetMultiString("List", &size);
  ASSERT_NE(list, nullptr);
  // The strings lie one behind the other: a and its zero take offsets 0 and 1, so the second
  // string starts at offset 2.
  EXPECT_STREQ(list + 2, "bc");

  // A text stored without its end still reads terminated.
  RegSetValueExA(key.GetKey(), "Raw", 0, REG_SZ, reinterpret_cast<const BYTE*>("xyz"), 3);
  // The value was written past the object with the plain API, so the cached counts and maxima have
  // to be read again before the value is fetched.
  key.RefreshInfo();
  EXPECT_STREQ(key.GetStringPtr("Raw"), "xyz");
  // The filler makes sure that the zero after xyz comes from GetString and was not in the buffer
  // already.
  std::memset(buffer, '#', sizeof buffer);
  EXPECT_EQ(key.GetString("Raw", buffer, sizeof buffer, 0), 3);
  EXPECT_STREQ(buffer, "xyz");

  EXPECT_EQ(key.SetString("Text", nullptr), 1);  // null deletes
  EXPECT_EQ(key.ValueExists("Text"), 0);
  EXPECT_EQ(key.RenameValue("Number", "Count"), 1);
  EXPECT_EQ(key.GetDword("Count", 0), 42u);
  EXPECT_EQ(key.ValueExists("Number"), 0);

  DWORD dword = 0;
  // The next reads open the key on their own by its path. Raw holds 3 bytes, which fit into a
  // DWORD, while Path holds more than 4, so the call answers 0 and hands out the default 5.
  EXPECT_EQ(ReadRegDword(HKEY_CURRENT_USER, kTestPath, "Count", 5, &dword), 1);
  EXPECT_EQ(dword, 42u);
  EXPECT_EQ(ReadRegDword(HKEY_CURRENT_USER, kTestPath, "Raw", 5, &dword), 1);  // the type is not checked
  EXPECT_EQ(ReadRegDword(HKEY_CURRENT_USER, kTestPath, "Path", 5, &dword), 0);  // too long
  EXPECT_EQ(dword, 5u);
}

TEST_F(Registry, WalksNamesCopiesAndRenames) {
  key.SetDword("b", 1);
  key.SetString("A", "x");
  key.SetString("c", "y");
  key.SetDefaultString(nullptr);
  CRegistryKey child;
  // One call creates both levels of the path, Sub and below it Deeper, and leaves child open on
  // Deeper.
  ASSERT_EQ(child.Create(key.GetKey(), "Sub\\Deeper"), 1);
  child.SetDword("d", 4);
  child.Close();
  ASSERT_EQ(child.Create(key.GetKey(), "empty"), 1);
  child.Close();
  // The sub-keys were created through another object, so the counts and maxima cached in key are
  // brought up to date before its names are listed.
  key.RefreshInfo();

  CStringArray names;
  EXPECT_EQ(key.GetValueNames(names), 1);
  // The list is expected in alphabetical order regardless of case, although b was written before
  // A.
  EXPECT_EQ(Items(names), (std::vector<std::string>{"A", "b", "c"}));  // the unnamed value is left out
  EXPECT_EQ(key.GetSubKeyNames(names), 1);
  // The same array is used again without being emptied, so GetSubKeyNames has to replace the value
  // names left in it.
  EXPECT_EQ(Items(names), (std::vector<std::string>{"empty", "Sub"}));

  std::vector<std::string> texts;
  const char* text = nullptr;
  // The text walk passes over the DWORD b. A value without a name would arrive here with an empty
  // name and is not collected, which leaves A=x and c=y.
  for (const char* name = key.FirstStringValue(&text); name; name = key.NextStringValue(&text))
    if (*name) texts.push_back(std::string(name) + "=" + text);
  EXPECT_EQ(texts.size(), 2u);
  DWORD value = 0;
  EXPECT_STREQ(key.FirstDwordValue(&value), "b");
  EXPECT_EQ(value, 1u);
  EXPECT_EQ(key.NextDwordValue(&value), nullptr);

  EXPECT_EQ(key.RenameSubKey("Sub", "Moved"), 1);
  EXPECT_EQ(key.SubKeyExists("Sub"), 0);
  // The rename takes deeper levels along: Deeper is now found below the new name.
  EXPECT_EQ(key.SubKeyExists("Moved\\Deeper"), 1);
  // A tree without any value cannot be renamed; the new key stays, empty.
  EXPECT_EQ(key.RenameSubKey("empty", "empty2"), 0);
  EXPECT_EQ(key.SubKeyExists("empty2"), 1);
  EXPECT_EQ(key.SubKeyExists("empty"), 1);

  CRegistryKey copy;
  ASSERT_EQ(copy.Create(HKEY_CURRENT_USER, "Software\\QfRegistryTestCopy"), 1);
  // The result counts copied values. Without recursion these are A, b, c and the unnamed one, 4 in
  // all; with recursion d from Moved\Deeper is added, which makes 5, and values already present in
  // the target count again.
  EXPECT_EQ(copy.CopyFrom(key, 0), 4);
  EXPECT_EQ(copy.CopyFrom(key, 1), 5);
  EXPECT_EQ(copy.SubKeyExists("Moved\\Deeper"), 1);
  // This key lies outside the fixture's own, so the test removes it itself; the failing Open below
  // shows that the key is gone, although it had sub-keys.
  copy.CloseEx(1);
  EXPECT_EQ(copy.Open(KEY_READ, HKEY_CURRENT_USER, "Software\\QfRegistryTestCopy"), 0);

  // Disposition 2 removes only a key with neither values nor sub-keys.
  CRegistryKey empty, full;
  ASSERT_EQ(empty.OpenWriteF(HKEY_CURRENT_USER, "%s\\%s", kTestPath, "empty2"), 1);
  empty.CloseEx(2);
  EXPECT_EQ(key.SubKeyExists("empty2"), 0);
  ASSERT_EQ(full.OpenReadF(HKEY_CURRENT_USER, "%s\\Moved", kTestPath), 1);
  // Moved has no values but still contains Deeper, so this call closes the handle and leaves the
  // key in place.
  full.CloseEx(2);
  EXPECT_EQ(key.SubKeyExists("Moved"), 1);
}

// Runs a walk to its end: walk(true) fetches the first name, walk(false) a following one, and null
// stops the loop. The names are copied into strings because the next step of the walk may
// overwrite the buffer behind the pointer.
template <class Walk>
std::vector<std::string> Collect(Walk walk) {
  std::vector<std::string> names;
  for (const char* name = walk(true); name; name = walk(false)) names.push_back(name);
  return names;
}

// The braces select the iterator range constructor, since reverse iterators cannot be turned into
// strings for an initializer list.
std::vector<std::string> Reversed(std::vector<std::string> v) { return {v.rbegin(), v.rend()}; }

TEST_F(Registry, BackwardWalksMeetTheForwardOnes) {
  // Empty key: every walk ends at once, typed walks clear their output.
  const char* text = "stale";
  EXPECT_EQ(key.LastValue(), nullptr);
  EXPECT_EQ(key.LastStringValue(&text), nullptr);
  EXPECT_EQ(text, nullptr);
  DWORD value = 77;
  EXPECT_EQ(key.LastDwordValue(&value), nullptr);
  EXPECT_EQ(key.LastSubKey(), nullptr);

  key.SetDword("d1", 1);
  key.SetString("s1", "x");
  key.SetString("e1", "%TEMP%", REG_EXPAND_SZ);  // not a plain text: skipped by the text walks
  key.SetDword("d2", 2);
  key.SetString("s2", "y");
  key.SetBinary("b1", "1234", 4);  // four bytes, but no DWORD
  // The children are created through other objects and key is not refreshed by hand afterwards, so
  // the sub-key walk below has to notice the three new keys itself.
  for (const char* sub : {"k1", "k2", "k3"}) {
    CRegistryKey child;
    ASSERT_EQ(child.Create(key.GetKey(), sub), 1);
  }

  const auto values = Collect([&](bool first) { return first ? key.FirstValue() : key.NextValue(); });
  EXPECT_EQ(values.size(), 6u);
  // Comparing with the reversed forward walk checks the direction without assuming in which order
  // the registry lists the values.
  EXPECT_EQ(Collect([&](bool first) { return first ? key.LastValue() : key.PrevValue(); }), Reversed(values));
  const auto keys = Collect([&](bool first) { return first ? key.FirstSubKey() : key.NextSubKey(); });
  EXPECT_EQ(keys.size(), 3u);
  EXPECT_EQ(Collect([&](bool first) { return first ? key.LastSubKey() : key.PrevSubKey(); }), Reversed(keys));

  std::vector<std::string> forward, backward;
  for (const char* name = key.FirstStringValue(&text); name; name = key.NextStringValue(&text))
    forward.push_back(std::string(name) + "=" + text);
  for (const char* name = key.LastStringValue(&text); name; name = key.PrevStringValue(&text))
    backward.push_back(std::string(name) + "=" + text);
  EXPECT_EQ(backward, Reversed(forward));
  // Sorted because the enumeration order is up to the registry; the backward list was compared
  // before this, while both were still in walking order.
  std::sort(forward.begin(), forward.end());
  EXPECT_EQ(forward, (std::vector<std::string>{"s1=x", "s2=y"}));
  // The backward walk ran off its end, and that last step cleared the pointer.
  EXPECT_EQ(text, nullptr);

  forward.clear();
  backward.clear();
  for (const char* name = key.FirstDwordValue(&value); name; name = key.NextDwordValue(&value))
    forward.push_back(std::string(name) + "=" + std::to_string(value));
  for (const char* name = key.LastDwordValue(&value); name; name = key.PrevDwordValue(&value))
    backward.push_back(std::string(name) + "=" + std::to_string(value));
  EXPECT_EQ(backward, Reversed(forward));
  std::sort(forward.begin(), forward.end());
  EXPECT_EQ(forward, (std::vector<std::string>{"d1=1", "d2=2"}));
}

TEST_F(Registry, MultiStringArraysRoundTrip) {
  // The third string of the second case is written in two pieces because e is a hex digit and
  // would otherwise be read as part of the escape before it. The list with an empty string in the
  // middle loses b, as the empty string marks the end when the list is read back.
  struct Case {
    std::vector<const char*> items;
    std::vector<std::string> expected;
  } cases[] = {
      {{"one"}, {"one"}},
      {{"a", "bc", "Gr\xfc\xdf" "e"}, {"a", "bc", "Gr\xfc\xdf" "e"}},
      {{"a", "", "b"}, {"a"}},  // an empty string ends the list
  };
  for (const Case& c : cases) {
    CStringArray in, out;
    for (const char* item : c.items) in.Add(item);
    EXPECT_EQ(key.SetMultiStringArray("List", &in), 1);
    EXPECT_EQ(key.GetMultiStringArray("List", out), 1);
    EXPECT_EQ(Items(out), c.expected);
  }

  // Stored by others: without the closing empty string, or not a list at all.
  struct Raw {
    // The bytes carry explicit lengths so that embedded zeros survive. Of the four cases, a, zero,
    // b without a closing zero still gives both strings; two zeros after a stop the list there; a
    // single zero is an empty list and answers 0, as does a value of another type.
    DWORD type;
    std::string bytes;
    int result;
    std::vector<std::string> expected;
  } raws[] = {
      {REG_MULTI_SZ, std::string("a\0b", 3), 1, {"a", "b"}},
      {REG_MULTI_SZ, std::string("a\0\0b\0\0", 6), 1, {"a"}},
      {REG_MULTI_SZ, std::string("\0", 1), 0, {}},
      {REG_SZ, std::string("a\0", 2), 0, {}},
  };
  for (const Raw& r : raws) {
    RegSetValueExA(key.GetKey(), "Raw", 0, r.type, reinterpret_cast<const BYTE*>(r.bytes.data()),
                   static_cast<DWORD>(r.bytes.size()));
    key.RefreshInfo();
    CStringArray out;
    // The old item must disappear in the failing cases too, where the expected list is empty.
    out.Add("left over");
    EXPECT_EQ(key.GetMultiStringArray("Raw", out), r.result);
    EXPECT_EQ(Items(out), r.expected);
  }

  // An empty or absent array deletes the value.
  CStringArray empty;
  EXPECT_EQ(key.SetMultiStringArray("List", &empty), 1);
  EXPECT_EQ(key.ValueExists("List"), 0);
  EXPECT_EQ(key.SetMultiStringArray("Raw", nullptr), 1);
  EXPECT_EQ(key.ValueExists("Raw"), 0);
}

TEST_F(Registry, IndexedValuesAndFormattedKeys) {
  EXPECT_EQ(key.SetIndexedDword(7, 70), 1);
  EXPECT_EQ(key.SetIndexedDword(-1, 1), 0);
  // The number is turned into its decimal text, so 7 can also be read as an ordinary value named
  // 7.
  EXPECT_EQ(key.GetDword("7", 0), 70u);
  key.SetString("8", "x");
  // The value starts at 5 and must still be 5 when nothing is found, so a failed read leaves the
  // output alone. Number 8 exists but is a text, 9 is missing, and -7 must not be taken for the
  // existing 7.
  struct Case {
    int number;
    int found;
    DWORD value;
  } cases[] = {{7, 1, 70}, {8, 0, 5}, {9, 0, 5}, {-7, 0, 5}};
  for (const Case& c : cases) {
    DWORD value = 5;
    EXPECT_EQ(key.GetIndexedDword(c.number, &value), c.found) << c.number;
    EXPECT_EQ(value, c.value) << c.number;
  }
  EXPECT_EQ(key.DeleteIndexedValue(7), 1);
  EXPECT_EQ(key.ValueExists("7"), 0);

  // The formatted text is created as it stands: a % in an argument is no format.
  CRegistryKey sub;
  EXPECT_EQ(CRegistryKey::CreateKeyF(sub, HKEY_CURRENT_USER, "%s\\%s", kTestPath, "100%d"), 1);
  EXPECT_STREQ(sub.GetPath(), "Software\\QfRegistryTest\\100%d");
  EXPECT_EQ(key.SubKeyExists("100%d"), 1);
}

TEST_F(Registry, FullPathsInTheShortForm) {
  EXPECT_STREQ(key.GetFullPath(), "HKCU\\Software\\QfRegistryTest");
  char buffer[12];
  EXPECT_EQ(key.GetFullPathTo(buffer, sizeof buffer), 1);
  EXPECT_STREQ(buffer, "HKCU\\Softwa");
  CRegistryKey machine;
  ASSERT_EQ(machine.Open(KEY_READ, HKEY_LOCAL_MACHINE, "Software\\Microsoft"), 1);
  // On 64-bit Windows a 32-bit program's machine software key is the redirected one, and its full
  // path says so.
  EXPECT_STRCASEEQ(machine.GetFullPath(), test::windows_64bit() ? "HKLM\\SOFTWARE\\Wow6432Node\\Microsoft"
                                                                : "HKLM\\SOFTWARE\\Microsoft");
  machine.Close();
  // Without an open key the path is empty; the buffer, which held the cut path from above, is
  // emptied as well.
  EXPECT_STREQ(machine.GetFullPath(), "");
  EXPECT_EQ(machine.GetFullPathTo(buffer, sizeof buffer), 0);
  EXPECT_STREQ(buffer, "");
}

// A key of the prefix that a test may create: removed again afterwards unless it was there.
class ScratchKey {
 public:
  // Remembers whether the key was there before the test. An empty path opens the root itself, so
  // it counts as existing and the destructor leaves the root alone. The path pointer is kept, not
  // copied, and has to outlive the object.
  ScratchKey(HKEY root, const char* path) : root_(root), path_(path) {
    HKEY key;
    existed_ = RegOpenKeyExA(root, path, 0, KEY_READ, &key) == ERROR_SUCCESS;
    if (existed_) RegCloseKey(key);
  }
  ~ScratchKey() {
    // Removes the last key of the path with everything below it; parents created on the way to it
    // stay.
    if (!existed_) DeleteRegistryTree(root_, path_);
  }

 private:
  HKEY root_;
  const char* path_;
  bool existed_;
};

TEST(PackageKeys, SubclassesOpenTheirOwnKeys) {
  // The key classes choose their paths by the global Windows version, so the test overwrites it
  // for each case and puts the saved one back after the loop.
  const OsVersionInfo saved = CommonGlobals.OsVersionGlobals;
  // The destination case also creates the printer's key and DestPrinters, which its own scratch
  // key does not remove. This one takes the whole Tavriners tree away at the end of the test,
  // after the real version is restored.
  const ScratchKey printers(HKEY_CURRENT_USER, "Software\\Tavrin Software\\Quillforge2\\Tavriners");
  struct Os {
    int kind9x, kind_nt;
  };
  const Os nt6{0, 5}, nt4{0, 1}, win98{2, 0};
  struct Case {
    const char* what;
    Os os;
    HKEY root;
    const char* path;  // null: nothing is opened
  } cases[] = {
      {"messaging", nt6, HKEY_CURRENT_USER,
       "Software\\Microsoft\\Windows NT\\CurrentVersion\\Windows Messaging Subsystem\\Profiles"},
      {"messaging", win98, HKEY_CURRENT_USER, "Software\\Microsoft\\Windows Messaging Subsystem\\Profiles"},
      {"servers", nt6, HKEY_LOCAL_MACHINE,
       "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Print\\Providers\\LanMan Print Services\\Servers"},
      {"servers", nt4, HKEY_LOCAL_MACHINE,
       "SYSTEM\\CurrentControlSet\\Control\\Print\\Providers\\LanMan Print Services\\Servers"},
      {"servers", win98, HKEY_LOCAL_MACHINE, nullptr},
      {"fonts", nt6, HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Fonts"},
      {"fonts", win98, HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Fonts"},
      {"temp files", nt6, HKEY_CURRENT_USER, "Software\\Tavrin Software\\Quillforge2\\TempFiles"},
      {"destination", nt6, HKEY_CURRENT_USER,
       "Software\\Tavrin Software\\Quillforge2\\Tavriners\\,,srv,p\\DestPrinters\\Dest,x"},
  };
  for (const Case& c : cases) {
    CommonGlobals.OsVersionGlobals.Kind9x = c.os.kind9x;
    CommonGlobals.OsVersionGlobals.KindNt = c.os.kind_nt;
    // Declared before the key objects of this round, so it is destroyed after them and their
    // handles are closed when the key is deleted.
    const ScratchKey scratch(c.root, c.path ? c.path : "");
    const std::string what = c.what;
    // Builds the class under test for a mode: 1 writes, 0 reads, and 2 is no valid mode and must
    // open nothing. The temporary files key takes no mode, which is why the check with 2 leaves it
    // out.
    auto make = [&](int mode) -> CRegistryKey* {
      if (what == "messaging") return new CMessagingProfilesKey(mode);
      if (what == "servers") return new CPrintServersKey(mode);
      if (what == "fonts") return new CFontsKey(mode);
      if (what == "temp files") return new CTempFilesKey();
      return new CPrinterAppKey("\\\\srv\\p", "Dest\\x", mode);
    };
    std::unique_ptr<CRegistryKey> written(make(1));
    if (!c.path) {
      EXPECT_EQ(written->GetKey(), nullptr) << c.what;
      continue;
    }
    ASSERT_NE(written->GetKey(), nullptr) << c.what << " " << c.path;
    EXPECT_STREQ(written->GetPath(), c.path);
    EXPECT_EQ(written->SetDword("QfSubclassTest", 5), 1) << c.what;
    written.reset();
    HKEY check;
    // Opens the expected path with the plain API, so the check does not rest on what GetPath
    // reports. The handle also gets the right to set values, which deleting the test value below
    // needs.
    ASSERT_EQ(RegOpenKeyExA(c.root, c.path, 0, KEY_READ | KEY_SET_VALUE, &check), ERROR_SUCCESS) << c.path;
    std::unique_ptr<CRegistryKey> read(make(0));
    EXPECT_EQ(read->GetDword("QfSubclassTest", 0), 5u) << c.what;
    if (what != "temp files") {
      EXPECT_EQ(std::unique_ptr<CRegistryKey>(make(2))->GetKey(), nullptr) << c.what;
    }
    // A key that existed before the test is not removed by its scratch key, so the test value has
    // to be taken out by hand.
    RegDeleteValueA(check, "QfSubclassTest");
    RegCloseKey(check);
  }
  CommonGlobals.OsVersionGlobals = saved;
  EXPECT_EQ(CPrinterAppKey("P", "", 1).GetKey(), nullptr);  // no destination, no key
  EXPECT_EQ(CPrinterAppKey("P", nullptr, 1).GetKey(), nullptr);

  // The profile list holds this user's profile folder.
  CProfileListKey profiles;
  ASSERT_NE(profiles.GetKey(), nullptr);
  char own[MAX_PATH];
  ASSERT_NE(GetEnvironmentVariableA("USERPROFILE", own, MAX_PATH), 0u);
  bool found = false;
  for (const char* name = profiles.FirstSubKey(); name; name = profiles.NextSubKey()) {
    CRegistryKey profile;
    char folder[MAX_PATH];
    // The stored folder may contain environment variables, so it is read with expansion before it
    // is compared, without regard to case, with the folder of the current user.
    if (profile.Open(KEY_READ, profiles.GetKey(), name) && profile.GetString("ProfileImagePath", folder, MAX_PATH, 1) &&
        _stricmp(folder, own) == 0)
      found = true;
  }
  EXPECT_TRUE(found) << own;
  EXPECT_EQ(CProfileListKey().SetDword("QfNotWritable", 1), 0);  // opened for reading only
}

TEST(PackageKeys, FontFilesByFaceName) {
  CFontsKey fonts(1);
  ASSERT_NE(fonts.GetKey(), nullptr);
  fonts.SetString("QfTestMono (TrueType)", "qfmono.ttf");
  fonts.SetString("QfTestMono Bold (TrueType)", "qfmonobd.ttf");
  // The name ends in a space, so the face matches up to the end of its word and the type alone
  // rules the value out.
  fonts.SetDword("QfTestMonoNumber ", 1);  // not a text: never a font file
  struct Case {
    const char* face;
    int size;
    int found;
    const char* file;
  } cases[] = {
      {"QfTestMono Bold", 64, 1, "qfmonobd.ttf"},
      {"@QfTestMono Bold", 64, 1, "qfmonobd.ttf"},  // vertical faces use the same file
      {"QfTestMon", 64, 0, ""},                      // the face must end where the name's word ends
      {"QfTestMonoNumber", 64, 0, ""},
      {"QfTestMono Bold", 5, 1, "qfmo"},             // cut to the buffer, terminated
  };
  // Cut to 5 bytes, qfmonobd.ttf becomes qfmo and a terminator, and the call still counts as
  // found. A miss has to leave an empty text in place of the filler.
  for (const Case& c : cases) {
    char buffer[64];
    std::memset(buffer, '#', sizeof buffer);
    EXPECT_EQ(fonts.FindFontFile(c.face, buffer, c.size), c.found) << c.face;
    EXPECT_STREQ(buffer, c.file) << c.face;
  }
  fonts.DeleteValue("QfTestMono (TrueType)");
  fonts.DeleteValue("QfTestMono Bold (TrueType)");
  fonts.DeleteValue("QfTestMonoNumber ");
}

TEST(PackageKeys, TempFilesListAndCleanup) {
  test::TempFolder folder;
  const std::string kept = folder.path() + "\\kept.QF", temporary = folder.path() + "\\temp.QF",
                    gone = folder.path() + "\\gone.QF", later = folder.path() + "\\later.QF";
  // The file gone.QF is not written, so its entry below names a file that does not exist.
  for (const std::string& f : {kept, temporary, later}) test::write_file(f, "x");
  {
    CTempFilesKey list;
    ASSERT_NE(list.GetKey(), nullptr);
    EXPECT_EQ(list.Add(kept.c_str(), 3, 1, 0), 1);
    EXPECT_EQ(list.Add(temporary.c_str(), 0x12345, 0, 1), 1);
    EXPECT_EQ(list.Add(gone.c_str(), 1, 0, 1), 1);
    EXPECT_EQ(list.Add(later.c_str(), 2, 0, 1), 1);
    // The entry packs its numbers into one DWORD: the position in the low 16 bits, the third
    // argument as 0x10000 and the fourth, which marks a temporary file, as 0x20000. Position 3
    // with the third argument set gives 0x10003.
    EXPECT_EQ(list.GetDword(kept.c_str(), 0), 0x10003u);
    EXPECT_EQ(list.GetDword(temporary.c_str(), 0), 0x22345u);  // the position keeps its low 16 bits
    // Four entries are listed, but gone.QF has no file, which leaves 3.
    EXPECT_EQ(list.CountExisting(), 3);
    list.Remove(kept.c_str(), 1);  // not temporary: the file stays, the entry goes
    EXPECT_EQ(list.ValueExists(kept.c_str()), 0);
    EXPECT_NE(GetFileAttributesA(kept.c_str()), INVALID_FILE_ATTRIBUTES);
    list.Remove(later.c_str(), 1);
    EXPECT_EQ(GetFileAttributesA(later.c_str()), INVALID_FILE_ATTRIBUTES);
    // Its file was deleted by the Remove above; the entry is added again here and the file is
    // written again after this block, so the cleanup has something to delete.
    list.Add(later.c_str(), 2, 0, 1);
    list.SetString("not a file entry", "x");
  }
  test::write_file(later, "x");
  // Deletes the files still listed as temporary and their entries, including the entry whose file
  // is missing. kept.QF survives because its entry was removed before.
  CleanupTempFiles();
  CTempFilesKey list;
  EXPECT_EQ(GetFileAttributesA(temporary.c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetFileAttributesA(later.c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_NE(GetFileAttributesA(kept.c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(list.CountExisting(), 0);
  EXPECT_EQ(list.GetValueCount(), 1u);  // only the DWORD entries are the list
  list.DeleteValue("not a file entry");
}

TEST(PackageKeys, PrinterPathsSettingsAndSharedCounts) {
  char path[MAX_PATH];
  // Backslashes separate registry keys, so those of a printer name are stored as commas and
  // \\srv\p stays a single key, ,,srv,p.
  EXPECT_STREQ(GetPrinterKeyPath("\\\\srv\\p", path), "Software\\Tavrin Software\\Quillforge2\\Tavriners\\,,srv,p");
  EXPECT_STREQ(GetPrinterKeyPath("", path), "Software\\Tavrin Software\\Quillforge2\\Tavriners");
  EXPECT_STREQ(GetDestPrinterKeyPath("P", "\\\\s\\d", path),
               "Software\\Tavrin Software\\Quillforge2\\Tavriners\\P\\DestPrinters\\,,s,d");
  {
    CPrinterKey printer("100% \\\\x", 1);  // opened literally, never as a format
    ASSERT_NE(printer.GetKey(), nullptr);
    printer.SetDword("v", 3);
    CRegistryKey custom;
    // ReadPrinterCustomDword finds the value in this sub-key of the printer's key.
    ASSERT_EQ(custom.Create(printer.GetKey(), "CustomSettings"), 1);
    custom.SetDword("NoSaveButton", 1);
  }
  EXPECT_EQ(CPrinterKey("100% \\\\x", 0).GetDword("v", 0), 3u);
  DWORD value = 9;
  EXPECT_EQ(ReadPrinterCustomDword(HKEY_CURRENT_USER, "100% \\\\x", "NoSaveButton", 0, &value), 1);
  EXPECT_EQ(value, 1u);
  // The value was stored for the printer, not for the product, so nothing is found: the result is
  // 0 and the default 7 replaces the 1 read before.
  EXPECT_EQ(ReadProductCustomDword(HKEY_CURRENT_USER, "NoSaveButton", 7, &value), 0);
  EXPECT_EQ(value, 7u);
  {
    CProductRegistryKey product(1);
    product.SetDword("QfTestSetting", 11);
    product.SetString("QfTestText", "t");
  }
  EXPECT_EQ(GetSettingDword(HKEY_CURRENT_USER, "QfTestSetting", 0), 11u);
  // There is no product key under this root, so the default comes back.
  EXPECT_EQ(GetSettingDword(HKEY_CLASSES_ROOT, "QfTestSetting", 5), 5u);
  char text[8];
  EXPECT_EQ(GetSettingString(HKEY_CURRENT_USER, "QfTestText", text, sizeof text), 1);
  EXPECT_STREQ(text, "t");
  {
    CProductRegistryKey product(1);
    product.DeleteValue("QfTestSetting");
    product.DeleteValue("QfTestText");
    CRegistryKey printers;
    // Opened relative to the product key and then closed with disposition 1, which removes the
    // printer's key and its CustomSettings along with Tavriners.
    printers.Open(KEY_ALL_ACCESS, product.GetKey(), "Tavriners");
    printers.CloseEx(1);
  }

  CSharedDllsKey shared;
  EXPECT_EQ(shared.AddRef("C:\\qf_test.dll"), 1u);
  EXPECT_EQ(shared.AddRef("C:\\qf_test.dll"), 2u);
  // The count goes 1, 2, 1, 0, and on reaching 0 the value itself is removed instead of being
  // stored as 0.
  EXPECT_EQ(shared.Release("C:\\qf_test.dll"), 1u);
  EXPECT_EQ(shared.Release("C:\\qf_test.dll"), 0u);
  EXPECT_EQ(shared.ValueExists("C:\\qf_test.dll"), 0);
}

}  // namespace
