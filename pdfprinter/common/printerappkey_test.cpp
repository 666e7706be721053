// The destination-printer values below the package printer's key, in the real registry, in both
// builds: the destination's DEVMODE, the added margin and the two trays.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <vector>

#include "common/globals.h"
#include "common/registry.h"
#include "common/testdata/printer_key.h"

namespace {

const TCHAR kPrinter[] = TEXT("Quillforge AppKey Test");
const TCHAR kDestination[] = TEXT("\\\\srv\\Etiketten");

class PrinterAppKeyTest : public ::testing::Test {
 protected:
  void SetUp() override { DeletePrinterKey(kPrinter); }
  void TearDown() override { DeletePrinterKey(kPrinter); }
};

// A DEVMODE of the build's form with `extra` private bytes that count up from 1.
std::vector<BYTE> SomeDevMode(WORD extra) {
  std::vector<BYTE> bytes(sizeof(DEVMODE) + extra, 0);
  DEVMODE* dm = reinterpret_cast<DEVMODE*>(bytes.data());
  dm->dmSize = sizeof(DEVMODE);
  dm->dmDriverExtra = extra;
  dm->dmFields = DM_ORIENTATION;
  dm->dmOrientation = DMORIENT_LANDSCAPE;
  for (WORD i = 0; i < extra; ++i) bytes[sizeof(DEVMODE) + i] = static_cast<BYTE>(i + 1);
  return bytes;
}

TEST_F(PrinterAppKeyTest, TheDestinationsDevModeIsKeptWholeAndRefusedWhenCutShort) {
  CPrinterAppKey none(kPrinter, kDestination, 0);
  EXPECT_EQ(none.GetKey(), nullptr);
  EXPECT_EQ(none.Create(HKEY_CURRENT_USER, kPrinter, TEXT("")), 0);
  EXPECT_EQ(none.GetKey(), nullptr);

  CPrinterAppKey key(kPrinter, kDestination, 0);
  ASSERT_EQ(key.Create(HKEY_CURRENT_USER, kPrinter, kDestination), 1);
  EXPECT_EQ(key.GetDevmode(), nullptr);
  const std::vector<BYTE> stored = SomeDevMode(40);
  ASSERT_TRUE(key.SetDevmode(reinterpret_cast<const DEVMODE*>(stored.data())));

  CPrinterAppKey reader(kPrinter, kDestination, 0);
  const DEVMODE* dm = reader.GetDevmode();
  ASSERT_NE(dm, nullptr);
  ASSERT_EQ(dm->dmSize + dm->dmDriverExtra, stored.size());
  EXPECT_EQ(std::memcmp(dm, stored.data(), stored.size()), 0);

  // What other programs may have left there: a value of another type, and one whose sizes claim
  // more bytes than it holds.
  struct Case {
    DWORD type;
    DWORD size;
  } const cases[] = {{REG_DWORD, 4}, {REG_SZ, DWORD(stored.size())}, {REG_BINARY, DWORD(stored.size() - 1)},
                     {REG_BINARY, DWORD(sizeof(DEVMODE) - 2)}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    ASSERT_EQ(RegSetValueEx(key.GetKey(), TEXT("Devmode"), 0, c.type, stored.data(), c.size), ERROR_SUCCESS);
    EXPECT_EQ(reader.GetDevmode(), nullptr);
  }
  ASSERT_TRUE(key.SetDevmode(reinterpret_cast<const DEVMODE*>(stored.data())));
  EXPECT_NE(reader.GetDevmode(), nullptr);
  ASSERT_TRUE(key.SetDevmode(nullptr));
  EXPECT_EQ(reader.GetDevmode(), nullptr);
  EXPECT_FALSE(key.ValueExists(TEXT("Devmode")));
}

TEST_F(PrinterAppKeyTest, MarginAndTraysDefaultToZeroAndKeepTheirWidth) {
  CPrinterAppKey key(kPrinter, kDestination, 1);
  ASSERT_NE(key.GetKey(), nullptr);
  SIZE margin = key.GetAddMargin();
  EXPECT_EQ(margin.cx, 0);
  EXPECT_EQ(margin.cy, 0);
  WORD tray1 = 9, tray2 = 9;
  key.GetTrays(&tray1, &tray2);
  EXPECT_EQ(tray1, 0);
  EXPECT_EQ(tray2, 0);

  ASSERT_TRUE(key.SetAddMargin(SIZE{-12, 30}));  // one number for both directions: the width
  margin = key.GetAddMargin();
  EXPECT_EQ(margin.cx, -12);
  EXPECT_EQ(margin.cy, -12);
  ASSERT_TRUE(key.SetAddMargin(25));
  EXPECT_EQ(key.GetDword(TEXT("AddMargin"), 0), 25u);

  ASSERT_TRUE(key.SetTrays(15, 260));
  EXPECT_EQ(key.GetDword(TEXT("Tray1"), 0), 15u);
  EXPECT_EQ(key.GetDword(TEXT("Tray2"), 0), 260u);
  ASSERT_TRUE(key.SetDword(TEXT("Tray2"), 0x10007));  // bins are 16-bit numbers
  CPrinterAppKey reader(kPrinter, kDestination, 0);
  reader.GetTrays(&tray1, &tray2);
  EXPECT_EQ(tray1, 15);
  EXPECT_EQ(tray2, 7);
}

}  // namespace
