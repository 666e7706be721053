// Kernel-object names per Windows family, the shared block and its counter across processes, and
// waiting for a named mutex with a progress window.
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "common/globals.h"
#include "common/objectnames.h"
#include "common/progress.h"
#include "common/sharedmemory.h"
#include "common/testdata/msgbox_recorder.h"
#include "qfx_ids.h"
#include "tests/child_test.h"

namespace {

const char kCounterBlock[] = "QfTestShrMemCount";
const char kCounterMutex[] = "QfTestMtxCount";

class SharedMemory : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_EQ(InitCommonLibrary(GetModuleHandleA(nullptr)), 1); }
  void SetUp() override { ResetSharedMemoryFailuresForTests(); }
};

TEST_F(SharedMemory, ObjectNamesFollowTheWindowsFamily) {
  const OsVersionInfo saved = CommonGlobals.OsVersionGlobals;
  struct Case {
    int kind_9x, kind_nt;
    const char* kill;        // the dispatcher's own kill event
    const char* house;       // the per-user house-keeping mutex
    const char* count;       // the count's mutex
  } cases[] = {
      {2, 0, "QFX2DispEvtLocalKill", "QFX2DispMtxLocalHouse", "QFX2DispMtxGlobalCount"},  // Windows 98
      {0, 1, "QFX2DispEvtLocalKill", "QFX2DispMtxLocalHouse", "QFX2DispMtxGlobalCount"},  // NT 4
      {0, 2, "Global\\QFX2DispEvtLocalKill", "Local\\QFX2DispMtxLocalHouse", "Global\\QFX2DispMtxGlobalCount"},
      {0, 3, "Global\\QFX2DispEvtLocalKill", "Local\\QFX2DispMtxLocalHouse", "Global\\QFX2DispMtxGlobalCount"},
      {0, 5, "Global\\QFX2DispEvtLocalKill", "Local\\QFX2DispMtxLocalHouse", "Global\\QFX2DispMtxGlobalCount"},
  };
  for (const Case& c : cases) {
    CommonGlobals.OsVersionGlobals.Kind9x = c.kind_9x;
    CommonGlobals.OsVersionGlobals.KindNt = c.kind_nt;
    MakeObjectNames();
    const ObjectNames& n = CommonGlobals.Names;
    EXPECT_STREQ(n.DispEvtLocalKill, c.kill) << c.kind_nt;
    EXPECT_STREQ(n.DispMtxLocalHouse, c.house) << c.kind_nt;
    EXPECT_STREQ(n.DispMtxGlobalCount, c.count) << c.kind_nt;
    // The block and the window classes never carry a namespace.
    EXPECT_STREQ(n.DispShrMemGlobalCount, "QFX2DispShrMemGlobalCount") << c.kind_nt;
    EXPECT_STREQ(n.DispWndClass, "QFX2_DispWndClass") << c.kind_nt;
    EXPECT_STREQ(n.SetupProgressWndClass, "QFX2SetupProgressWndClass") << c.kind_nt;
  }
  CommonGlobals.OsVersionGlobals = saved;
  MakeObjectNames();
}

TEST_F(SharedMemory, MutexesAndBlocksSayWhetherTheyExisted) {
  CSharedMemory a, b, c;
  EXPECT_EQ(a.CreateMutex("QfTestMtxExists", 0), 1);
  EXPECT_EQ(b.CreateMutex("QfTestMtxExists", 0), 2);
  ASSERT_NE(b.GetMutex(), nullptr);
  EXPECT_EQ(c.OpenMutex("QfTestMtxExists"), 1);
  CSharedMemory d;
  EXPECT_EQ(d.OpenMutex("QfTestMtxMissing"), 0);

  CSharedMemory first, second, unnamed;
  EXPECT_EQ(first.Map(1, "QfTestShrMemBlock", 64), 1);
  EXPECT_STREQ(first.GetName(), "QfTestShrMemBlock");
  EXPECT_EQ(second.Map(1, "QfTestShrMemBlock", 64), 2);
  static_cast<char*>(first.GetView())[10] = 'x';
  EXPECT_EQ(static_cast<char*>(second.GetView())[10], 'x');
  CSharedMemory opened;
  EXPECT_EQ(opened.Map(0, "QfTestShrMemBlock", 64), 2);
  EXPECT_EQ(unnamed.Map(1, "", 16), 1);
  EXPECT_EQ(unnamed.GetName(), nullptr);
  EXPECT_NE(unnamed.GetView(), nullptr);
  unnamed.Close();
  EXPECT_EQ(unnamed.GetView(), nullptr);
}

// An object asked for a second mutex or block gives back the first: nothing else holds them, so
// they are gone by name.
TEST_F(SharedMemory, ASecondMutexOrBlockGivesBackTheFirst) {
  CSharedMemory block;
  ASSERT_EQ(block.CreateMutex("QfTestMtxFirst", 0), 1);
  ASSERT_EQ(block.CreateMutex("QfTestMtxSecond", 0), 1);
  CSharedMemory probe;
  EXPECT_EQ(probe.OpenMutex("QfTestMtxFirst"), 0) << "the first mutex was closed";
  EXPECT_EQ(probe.OpenMutex("QfTestMtxSecond"), 1);

  // A named block lives while a handle or a view of it is left: gone by name, both were given back.
  ASSERT_EQ(block.Map(1, "QfTestShrMemFirst", 64), 1);
  ASSERT_EQ(block.Map(1, "QfTestShrMemSecond", 64), 1);
  EXPECT_STREQ(block.GetName(), "QfTestShrMemSecond");
  const base::Handle reopened(OpenFileMappingA(FILE_MAP_READ, FALSE, "QfTestShrMemFirst"));
  EXPECT_FALSE(reopened) << "the first block's view and mapping were given back";
}

TEST_F(SharedMemory, OnlyTheFirstFailureOfTheProcessIsShown) {
  MsgBoxRecorder boxes;
  CSharedMemory a, b;
  EXPECT_EQ(a.Map(0, "QfTestShrMemNobodyMadeThis", 4), 0);
  EXPECT_EQ(a.GetView(), nullptr);
  EXPECT_EQ(b.Map(0, "QfTestShrMemNobodyMadeThis", 4), 0);
  ASSERT_EQ(boxes.calls.size(), 1u);
  EXPECT_EQ(boxes.calls[0].id, UINT(IDS_CALL_FAILED));
  ASSERT_FALSE(boxes.calls[0].inserts.empty());
  EXPECT_EQ(boxes.calls[0].inserts[0], "OpenFileMapping");
}

std::string SelfPath() {
  char path[MAX_PATH];
  GetModuleFileNameA(nullptr, path, MAX_PATH);
  return path;
}

// The variable that makes this program the counter test's child.
const char kCounterChild[] = "QF_COUNTER_CHILD";

// Runs this program's counter child in another process; its exit code.
DWORD RunChild() {
  std::string command = "\"" + SelfPath() + "\" --gtest_filter=SharedCounterChild.*";
  SetEnvironmentVariableA(kCounterChild, "1");
  STARTUPINFOA si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  const BOOL made = CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi);
  SetEnvironmentVariableA(kCounterChild, nullptr);
  if (!made) return 0xFFFF;
  WaitForSingleObject(pi.hProcess, 60000);
  DWORD code = 0xFFFF;
  GetExitCodeProcess(pi.hProcess, &code);
  CloseHandle(pi.hProcess);
  CloseHandle(pi.hThread);
  return code;
}

// The child side: the block exists already, the opening starts the count afresh.
QF_CHILD_TEST(SharedCounterChild, OpensTheExistingBlockAndCountsFromZero, kCounterChild) {
  CSharedMemory probe;
  ASSERT_EQ(probe.Map(1, kCounterBlock, 4), 2);
  CSharedCounter counter;
  ASSERT_EQ(counter.Open(kCounterBlock, 1, kCounterMutex), 1);
  EXPECT_EQ(counter.Increment(), 1u);
}

TEST_F(SharedMemory, ASecondProcessOpensTheCountAndStartsItAgain) {
  CSharedCounter counter;
  ASSERT_EQ(counter.Open(kCounterBlock, 1, kCounterMutex), 1);
  EXPECT_EQ(counter.Get(), 0u);
  EXPECT_EQ(counter.Increment(), 1u);
  EXPECT_EQ(counter.Increment(), 2u);
  EXPECT_EQ(counter.Decrement(), 1u);
  EXPECT_EQ(counter.Increment(), 2u);
  // The creator holds the new mutex only while it sets the block up.
  EXPECT_EQ(WaitForSingleObject(counter.GetMutex(), 0), WAIT_OBJECT_0);
  ReleaseMutex(counter.GetMutex());
  ASSERT_EQ(RunChild(), 0u);
  EXPECT_EQ(counter.Get(), 1u);
  // A second opening in this process finds the mutex made and takes it before it releases it.
  CSharedCounter again;
  ASSERT_EQ(again.Open(kCounterBlock, 1, kCounterMutex), 1);
  EXPECT_EQ(counter.Get(), 0u);
  std::thread other([&] {
    // Nobody holds the mutex now: another thread can take it at once.
    EXPECT_EQ(WaitForSingleObject(counter.GetMutex(), 0), WAIT_OBJECT_0);
    ReleaseMutex(counter.GetMutex());
  });
  other.join();
}

// A thread that holds the mutex until told to let it go, or ends while holding it.
struct Holder {
  HANDLE mutex;
  HANDLE go = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  HANDLE holding = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  bool release = true;
  std::thread thread;
  explicit Holder(HANDLE m, bool release_it) : mutex(m), release(release_it) {
    thread = std::thread([this] {
      WaitForSingleObject(mutex, INFINITE);
      SetEvent(holding);
      WaitForSingleObject(go, INFINITE);
      if (release) ReleaseMutex(mutex);
    });
    WaitForSingleObject(holding, INFINITE);
  }
  ~Holder() {
    SetEvent(go);
    if (thread.joinable()) thread.join();
    CloseHandle(go);
    CloseHandle(holding);
  }
};

TEST_F(SharedMemory, WaitLockEndsOnTheMutexTheSecondHandleOrACancel) {
  CSharedMemory block;
  ASSERT_EQ(block.CreateMutex("QfTestMtxWait", 0), 1);
  CProgressWindow progress(GetModuleHandleA(nullptr), CommonGlobals.ResourceModule, "QfTestWaitLockClass",
                           "Waiting", 11, 11, 1, nullptr);
  ASSERT_NE(progress.GetWindow(), nullptr);

  // Free: taken at once, the window stays hidden.
  EXPECT_EQ(block.WaitLock(&progress, nullptr), 1);
  EXPECT_FALSE(IsWindowVisible(progress.GetWindow()));
  block.Unlock();

  HANDLE second = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  {
    Holder holder(block.GetMutex(), true);
    // The second handle ends the wait; the window was shown meanwhile and is hidden again. The
    // handle is set once the window shows (or after ten seconds, which fails the check).
    std::atomic<bool> gezeigt{false};
    std::thread setter([&] {
      for (int i = 0; i < 1000 && !gezeigt; ++i) {
        if (IsWindowVisible(progress.GetWindow())) gezeigt = true;
        else Sleep(10);
      }
      SetEvent(second);
    });
    EXPECT_EQ(block.WaitLock(&progress, second), 0);
    setter.join();
    EXPECT_TRUE(gezeigt) << "the window shows while the lock is waited for";
    EXPECT_FALSE(IsWindowVisible(progress.GetWindow()));
    ResetEvent(second);
    // The holder lets go: the mutex is ours.
    std::thread releaser([&] {
      Sleep(200);
      SetEvent(holder.go);
    });
    EXPECT_EQ(block.WaitLock(nullptr, second), 1);
    releaser.join();
    holder.thread.join();
    block.Unlock();
  }
  {
    // A holder that ends without letting go hands the mutex on.
    Holder holder(block.GetMutex(), false);
    SetEvent(holder.go);
    holder.thread.join();
    EXPECT_EQ(block.WaitLock(nullptr, second), 1);
    block.Unlock();
  }
  {
    // The user cancels the progress window.
    Holder holder(block.GetMutex(), true);
    PostMessageA(progress.GetWindow(), WM_COMMAND, IDCANCEL, 0);
    EXPECT_EQ(block.WaitLock(&progress, second), 0);
    EXPECT_EQ(progress.IsCancelled(), 1);
  }
  CloseHandle(second);
}

}  // namespace
