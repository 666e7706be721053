// Libraries loaded at run time: found, kept, handed over, freed, and reported when missing.
#include <gtest/gtest.h>
#include <windows.h>

#include "common/dll.h"
#include "common/globals.h"
#include "common/testdata/msgbox_recorder.h"
#include "qfx_ids.h"

namespace {

// Set up once for both tests; ASSERT_EQ stops the suite when the common library cannot start.
class Libraries : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_EQ(InitCommonLibrary(GetModuleHandle(nullptr)), 1); }
  static void TearDownTestSuite() { FreeResourceDll(); }
};

TEST_F(Libraries, LoadsKeepsItsPathAndFreesWhenItGoes) {
  // The later checks for a null handle prove an unload only if the process does not hold the
  // library beforehand.
  ASSERT_EQ(GetModuleHandle(TEXT("msimg32.dll")), nullptr) << "loaded by nobody else";
  {
    CDll dll(TEXT("msimg32.dll"));
    ASSERT_EQ(dll.IsLoaded(), 1);
    EXPECT_EQ(dll.RefCount, 1);
    EXPECT_NE(GetProcAddress(dll.Module(), "AlphaBlend"), nullptr);
    EXPECT_STREQ(dll.Name(), TEXT("msimg32.dll"));
    // The path's folder varies, so only the last 12 characters, backslash included, are compared,
    // ignoring case.
    EXPECT_EQ(lstrcmpi(dll.Path() + lstrlen(dll.Path()) - 12, TEXT("\\msimg32.dll")), 0) << dll.Path();
    // A second load lets go of the first library.
    ASSERT_EQ(dll.Load(TEXT("msacm32.dll")), 1);
    EXPECT_EQ(GetModuleHandle(TEXT("msimg32.dll")), nullptr);
    // RefCount went up once in the constructor's load and once here; freeing the first library did
    // not lower it.
    EXPECT_EQ(dll.RefCount, 2);
    dll.Free();
    EXPECT_EQ(dll.IsLoaded(), 0);
    EXPECT_STREQ(dll.Name(), TEXT("msacm32.dll"));
    // Loaded again so that the destructor has something to free, which the check after the block
    // shows.
    ASSERT_EQ(dll.Load(TEXT("msimg32.dll")), 1);
  }
  EXPECT_EQ(GetModuleHandle(TEXT("msimg32.dll")), nullptr);

  HMODULE kept = nullptr;
  {
    CDll dll(TEXT("msimg32.dll"));
    kept = dll.Detach();
    EXPECT_EQ(dll.IsLoaded(), 0);
  }
  EXPECT_EQ(GetModuleHandle(TEXT("msimg32.dll")), kept);
  // After Detach the object no longer frees the module, so the test drops that reference itself.
  FreeLibrary(kept);
}

TEST_F(Libraries, AMissingLibraryIsReportedUnlessQuiet) {
  MsgBoxRecorder boxes;
  CDll quiet(TEXT("no_such_library.dll"), 1);
  EXPECT_EQ(quiet.IsLoaded(), 0);
  EXPECT_EQ(boxes.calls.size(), 0u);
  CDll loud;
  EXPECT_EQ(loud.Load(TEXT("no_such_library.dll")), 0);
  // A failed load returns before the count is raised.
  EXPECT_EQ(loud.RefCount, 0);
  ASSERT_EQ(boxes.calls.size(), 1u);
  EXPECT_EQ(boxes.calls[0].id, static_cast<UINT>(IDS_LIBRARY_NOT_LOADED));
  const tstring& text = boxes.calls[0].text;
  EXPECT_EQ(text.rfind(TEXT("The library no_such_library.dll could not be loaded"), 0), 0u) << text.size();
  // The fixed beginning takes 51 characters, so a longer text must carry something after it.
  EXPECT_GT(text.size(), 60u) << "with the system's error text";
  // The object stays usable.
  EXPECT_EQ(loud.Load(TEXT("msimg32.dll")), 1);
}

}  // namespace
