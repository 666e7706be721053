// The published-settings watch and the font clean-up of the resident dispatcher, in the test's
// own process: a changed key is noticed through the system's change notification; the walk over
// the marks publishes what it can open and stops at a printer it cannot; a clean-up handed over
// through callback code 202 removes the fonts once the job has left the spooler.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "classlib/collections.h"
#include "common/globals.h"
#include "common/printer.h"
#include "common/private_fonts.h"
#include "common/qfjob.h"
#include "common/registry.h"
#include "common/workerthread.h"
#include "dispatcher/dispatchapp.h"
#include "dispatcher/fontcleanup.h"
#include "dispatcher/watcher.h"
#include "tests/temp_folder.h"
#include "tests/wine_printer.h"

namespace {

constexpr DWORD kWaitMs = 30000;
const char kPublishPath[] = "Software\\Tavrin Software\\Quillforge2\\PublishSettings";
const char kPsPrinter[] = "Quillforge Watch PS";

// A watcher of a test key that tells each change through an event.
class CCountingWatcher : public CRegistryWatcher {
 public:
  explicit CCountingWatcher(const char* path) : CRegistryWatcher(HKEY_CURRENT_USER, path, 1, 1, 1) {}
  ~CCountingWatcher() override { Stop(1, 0); }
  int OnChange() override {
    InterlockedIncrement(&changes);
    SetEvent(changed);
    return 1;
  }
  volatile LONG changes = 0;
  HANDLE changed = CreateEvent(nullptr, FALSE, FALSE, nullptr);
};

DWORD Mark(const char* name) {
  CRegistryKey key;
  DWORD value = 0xFFFF;
  DWORD size = sizeof value;
  if (key.OpenReadF(HKEY_CURRENT_USER, "%s", kPublishPath))
    RegQueryValueExA(key.GetKey(), name, nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size);
  return value;
}

void SetMarks(const std::vector<std::pair<const char*, DWORD>>& marks) {
  RegDeleteTreeA(HKEY_CURRENT_USER, kPublishPath);
  CRegistryKey key;
  ASSERT_TRUE(key.CreateF(HKEY_CURRENT_USER, "%s", kPublishPath));
  for (const auto& m : marks) key.SetDword(m.first, m.second);
}

class DispatcherWatch : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_EQ(InitCommonLibrary(GetModuleHandle(nullptr)), 1);
    std::string error;
    ASSERT_TRUE(test::InstallWinePrinter(kPsPrinter, test::WindowsPathOf("/tmp/quillforge_watch_test.ps"), &error))
        << error;
  }
  static void TearDownTestSuite() {
    test::RemoveWinePrinter(kPsPrinter);
    RegDeleteTreeA(HKEY_CURRENT_USER, kPublishPath);
  }
};

TEST_F(DispatcherWatch, EachChangeOfTheKeyIsNoticedUntilTheWatcherIsDeleted) {
  const char path[] = "Software\\Tavrin Software\\Quillforge2\\WatchTest";
  RegDeleteTreeA(HKEY_CURRENT_USER, path);
  auto* watcher = new CCountingWatcher(path);
  ASSERT_TRUE(watcher->Start(THREAD_PRIORITY_BELOW_NORMAL, 0, nullptr, nullptr));
  // The watcher makes the missing key; the wait for it is the test's only loop.
  CRegistryKey key;
  for (DWORD begun = GetTickCount(); !key.OpenWriteF(HKEY_CURRENT_USER, "%s", path) && GetTickCount() - begun < kWaitMs;)
    Sleep(50);
  // Notifications are asked for again after each change.
  for (const char* step : {"erster", "zweiter", "dritter"}) {
    SCOPED_TRACE(step);
    key.SetDword(step, 1);
    EXPECT_EQ(WaitForSingleObject(watcher->changed, kWaitMs), WAIT_OBJECT_0) << watcher->changes << " running " << watcher->IsRunning();
  }
  EXPECT_GE(watcher->changes, 3);
  HANDLE changed = nullptr;
  DuplicateHandle(GetCurrentProcess(), watcher->changed, GetCurrentProcess(), &changed, 0, FALSE, DUPLICATE_SAME_ACCESS);
  // The deletion stops the thread and waits for it: a change after it reaches nobody.
  delete watcher;
  key.SetDword("after", 1);
  EXPECT_EQ(WaitForSingleObject(changed, 500), static_cast<DWORD>(WAIT_TIMEOUT));
  CloseHandle(changed);
  key.Close();
  RegDeleteTreeA(HKEY_CURRENT_USER, path);
}

TEST_F(DispatcherWatch, TheWalkPublishesMarkedPrintersAndStopsAtOneItCannotOpen) {
  struct Case {
    const char* name;
    int run;
    std::vector<std::pair<const char*, DWORD>> marks;
    std::vector<DWORD> after;
  } cases[] = {
      {"run 0 leaves every mark", 0, {{kPsPrinter, 1}, {"Kein Drucker", 1}}, {1, 1}},
      {"an opened printer is published, a missing one ends the walk", 1,
       {{kPsPrinter, 1}, {"Rest Kein Drucker", 1}, {"Zuletzt", 1}}, {0, 0, 1}},
  };
  // The marks are visited in the order of their names, as the registry gives them here.
  CPrinter probe(kPsPrinter, 0, nullptr, nullptr);
  ASSERT_NE(probe.GetDevMode(), nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetMarks(c.marks);
    CRegistryKey key;
    ASSERT_TRUE(key.OpenWriteF(HKEY_CURRENT_USER, "%s", kPublishPath));
    BroadcastPublishedSettings(&key, 0, c.run);
    for (size_t i = 0; i < c.marks.size(); ++i) EXPECT_EQ(Mark(c.marks[i].first), c.after[i]) << c.marks[i].first;
  }
}

TEST_F(DispatcherWatch, AMarkWrittenWhileTheWatcherRunsIsPublishedAndReset) {
  SetMarks({});
  CPublishSettingsWatcher watcher;
  ASSERT_TRUE(watcher.Start(THREAD_PRIORITY_BELOW_NORMAL, 0, nullptr, nullptr));
  {
    CRegistryKey key;
    ASSERT_TRUE(key.OpenWriteF(HKEY_CURRENT_USER, "%s", kPublishPath));
    // The watch may begin after a write: the mark is written again when it was not taken, each
    // time with another non-zero value (a value written again unchanged is no change here).
    for (DWORD round = 1; round <= 6 && Mark(kPsPrinter) != 0; ++round) {
      key.SetDword(kPsPrinter, round);
      for (const DWORD begun = GetTickCount(); Mark(kPsPrinter) != 0 && GetTickCount() - begun < 5000;) Sleep(50);
    }
  }
  EXPECT_EQ(Mark(kPsPrinter), 0u) << watcher.IsRunning();
}

void Signal(void* event) { SetEvent(static_cast<HANDLE>(event)); }

TEST_F(DispatcherWatch, AWrittenSettingsFileInTheWatchedFolderIsToldUntilTheWatcherIsDeleted) {
  test::TempFolder folder;
  HANDLE told = CreateEvent(nullptr, FALSE, FALSE, nullptr);
  auto* watcher = new CFolderWatcher(folder.path().c_str(), &Signal, told);
  ASSERT_TRUE(watcher->Start(THREAD_PRIORITY_BELOW_NORMAL, 0, nullptr, nullptr));
  const std::string file = folder.path() + "\\qfx2.ini";
  // The watch may begin after the first write: the file is written until a change is told.
  int round = 0;
  do {
    test::write_file(file, "[Settings]\r\nRunde=" + std::to_string(++round) + "\r\n");
  } while (WaitForSingleObject(told, 2000) != WAIT_OBJECT_0 && round < 10);
  EXPECT_LT(round, 10);
  for (const char* text : {"[Settings]\r\nNeu=1\r\n", "[Settings]\r\nNeu=2\r\n"}) {
    test::write_file(file, text);
    EXPECT_EQ(WaitForSingleObject(told, kWaitMs), WAIT_OBJECT_0) << text;
  }
  delete watcher;
  ResetEvent(told);
  test::write_file(file, "[Settings]\r\nDanach=1\r\n");
  EXPECT_EQ(WaitForSingleObject(told, 500), static_cast<DWORD>(WAIT_TIMEOUT));
  CloseHandle(told);
}

// One font list in the form the handler hands over: a single entry whose font file is installed.
HGLOBAL FontList(const std::string& font_file) {
  std::string bytes(4, '\0');
  bytes[0] = 1;
  bytes += std::string(4, '\0');                   // font id
  bytes += std::string("job.qf") + '\0';          // job file
  bytes += font_file + '\0';                      // installed font file
  bytes += std::string("") + '\0';                // no second file
  bytes += std::string("Name") + '\0' + "Wert" + '\0';
  bytes += std::string(2, '\0');                  // the empty pair
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
  std::memcpy(GlobalLock(block), bytes.data(), bytes.size());
  GlobalUnlock(block);
  return block;
}

TEST_F(DispatcherWatch, AFontCleanupHandedOverByAnEarlierHandlerRemovesTheFontsOfAJobAlreadyGone) {
  using Starter = int(WINAPI*)(const char*, DWORD, const CPtrArray*);
  auto start = reinterpret_cast<Starter>(HandlerCallback(kCallbackFontCleanup, 0));
  ASSERT_NE(start, nullptr);
  test::TempFolder folder;
  const std::string source = test::WindowsPathOf("/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf");
  std::vector<std::string> fonts;
  CPtrArray lists;
  for (const char* name : {"\\alt1.ttf", "\\alt2.ttf"}) {
    const std::string font = folder.path() + name;
    ASSERT_TRUE(CopyFileA(source.c_str(), font.c_str(), FALSE));
    // As the earlier handler library did for the job it printed.
    ASSERT_GT(AddFontResourceExA(font.c_str(), kPrivateFont, nullptr), 0);
    fonts.push_back(font);
    lists.Add(FontList(font));
  }
  ASSERT_EQ(start(kPsPrinter, 4711, &lists), 1);
  WaitForPendingThreads();
  for (const std::string& font : fonts) {
    EXPECT_EQ(GetFileAttributesA(font.c_str()), INVALID_FILE_ATTRIBUTES) << font;
    EXPECT_EQ(RemoveFontResourceExA(font.c_str(), kPrivateFont, nullptr), 0) << font;
  }
}

}  // namespace
