// The port monitor as the spooler uses it: the tables it hands out (their exact sizes and empty
// slots), the one port listed at both levels with the strings packed at the buffer's end, and the
// port operations that take a document's bytes and keep none. Built and run for both builds.
#include <gtest/gtest.h>
#include <tchar.h>
#include <windows.h>
#include <winspool.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/globals.h"
#include "common/registry.h"
#include "monitor/port_monitor.h"
#include "tests/wine_printer.h"

namespace {

using tstring = std::basic_string<TCHAR>;
constexpr bool kWide = sizeof(TCHAR) == 2;
constexpr size_t kSlots = kWide ? 17 : 13;
void* const kUnset = reinterpret_cast<void*>(0xEEEEEEEE);

class MonitorTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_EQ(InitCommonLibrary(GetModuleHandle(nullptr)), 1); }
  static void TearDownTestSuite() { FreeResourceDll(); }
  void SetUp() override { Load(); }
  void TearDown() override { FreeLibrary(library_); }

  // The monitor as the spooler loads it, with its table.
  void Load() {
    library_ = LoadLibrary(TEXT(QF_MONITOR_DLL));
    ASSERT_NE(library_, nullptr) << GetLastError();
    auto init = reinterpret_cast<decltype(&InitializeMonitorEx)>(
        reinterpret_cast<void*>(GetProcAddress(library_, "InitializeMonitorEx")));
    ASSERT_NE(init, nullptr);
    slots_.assign(20, kUnset);
    ASSERT_TRUE(init(nullptr, reinterpret_cast<MonitorTable*>(slots_.data())));
    table_ = *reinterpret_cast<MonitorTable*>(slots_.data());
  }
  // EnumPorts of the loaded monitor into a buffer of the given size.
  BOOL Enum(DWORD level, std::vector<BYTE>* buffer, DWORD* needed, DWORD* returned) {
    return table_.EnumPorts(nullptr, level, buffer->empty() ? nullptr : buffer->data(),
                            static_cast<DWORD>(buffer->size()), needed, returned);
  }
  static DWORD Chars(const TCHAR* text) { return static_cast<DWORD>(_tcslen(text)) + 1; }

  HMODULE library_ = nullptr;
  std::vector<void*> slots_;
  MonitorTable table_{};
};

TEST_F(MonitorTest, HandsOutTheTableOfItsBuild) {
  // Exactly the table's slots are written; the null ones are those the monitor does not serve.
  for (size_t i = 0; i < slots_.size(); ++i) {
    const bool empty = i == 2 || (kWide ? i >= 12 : i >= 11);
    if (i >= kSlots) {
      EXPECT_EQ(slots_[i], kUnset) << i;
    } else {
      EXPECT_EQ(slots_[i] == nullptr, empty) << i;
    }
  }
  auto print_monitor =
      reinterpret_cast<decltype(&InitializePrintMonitor)>(
      reinterpret_cast<void*>(GetProcAddress(library_, "InitializePrintMonitor")));
  ASSERT_NE(print_monitor, nullptr);
  MonitorExNt* monitor_ex = print_monitor(nullptr);
  if (!kWide) {
    EXPECT_EQ(monitor_ex, nullptr);
    return;
  }
  ASSERT_NE(monitor_ex, nullptr);
  EXPECT_EQ(monitor_ex->size, 72u);
  EXPECT_EQ(std::memcmp(&monitor_ex->table, slots_.data(), 68), 0);
}

TEST_F(MonitorTest, ListsTheOnePortWithExactSizes) {
  const DWORD c = sizeof(TCHAR);
  const DWORD port = Chars(CommonGlobals.PortName), title = Chars(CommonGlobals.AppTitle);
  // The package's own port name needs 16 bytes at level 1 in the wide build, 10 in the 8-bit one.
  ASSERT_STREQ(CommonGlobals.PortName, TEXT("QFX2:"));
  EXPECT_EQ(4 + port * c, kWide ? 16u : 10u);
  struct Case {
    DWORD level;
    DWORD size;
  };
  for (const Case k : {Case{1, 4 + port * c}, Case{2, 20 + (port + 2 * title) * c}}) {
    DWORD needed = 0, returned = 7;
    std::vector<BYTE> small(k.size - 1);
    SetLastError(0);
    EXPECT_FALSE(Enum(k.level, &small, &needed, &returned));
    EXPECT_EQ(GetLastError(), DWORD{ERROR_INSUFFICIENT_BUFFER});
    EXPECT_EQ(needed, k.size) << k.level;
    EXPECT_EQ(returned, 0u);

    std::vector<BYTE> exact(k.size, 0xEE);
    ASSERT_TRUE(Enum(k.level, &exact, &needed, &returned)) << k.level;
    EXPECT_EQ(returned, 1u);
    const BYTE* end = exact.data() + exact.size();
    // The port's name ends at the buffer's end; the monitor's name and the description before it.
    const TCHAR* name = reinterpret_cast<const PORT_INFO_1*>(exact.data())->pName;
    EXPECT_EQ(reinterpret_cast<const BYTE*>(name), end - port * c);
    EXPECT_STREQ(name, CommonGlobals.PortName);
    if (k.level == 2) {
      const auto* info = reinterpret_cast<const PORT_INFO_2*>(exact.data());
      EXPECT_EQ(reinterpret_cast<const BYTE*>(info->pMonitorName), end - (port + title) * c);
      EXPECT_EQ(reinterpret_cast<const BYTE*>(info->pDescription), exact.data() + 20);
      EXPECT_STREQ(info->pMonitorName, CommonGlobals.AppTitle);
      EXPECT_STREQ(info->pDescription, CommonGlobals.AppTitle);
      EXPECT_EQ(info->fPortType, DWORD{PORT_TYPE_WRITE});
      EXPECT_EQ(info->Reserved, 0u);
    }
  }
  DWORD needed = 99, returned = 99;
  std::vector<BYTE> buffer(256);
  SetLastError(0);
  EXPECT_FALSE(Enum(3, &buffer, &needed, &returned));
  EXPECT_EQ(GetLastError(), DWORD{ERROR_INVALID_LEVEL});
  EXPECT_EQ(needed, 99u);
}

TEST_F(MonitorTest, ThePortNameOfTheProductKeyRenamesThePort) {
  {
    CRegistryKey key;
    ASSERT_TRUE(key.Create(HKEY_LOCAL_MACHINE, QF_PRODUCT_KEY));
    ASSERT_TRUE(key.SetString(TEXT("PortName"), TEXT("QFXTEST12:")));
  }
  // The monitor reads its names when it starts.
  FreeLibrary(library_);
  Load();
  DWORD needed = 0, returned = 0;
  std::vector<BYTE> none;
  Enum(2, &none, &needed, &returned);
  std::vector<BYTE> buffer(needed);
  const bool listed = Enum(2, &buffer, &needed, &returned);
  {
    CRegistryKey key;
    if (key.Open(KEY_SET_VALUE, HKEY_LOCAL_MACHINE, QF_PRODUCT_KEY)) key.DeleteValue(TEXT("PortName"));
  }
  ASSERT_TRUE(listed);
  EXPECT_EQ(needed, 20 + (11 + 2 * Chars(CommonGlobals.AppTitle)) * sizeof(TCHAR));
  EXPECT_STREQ(reinterpret_cast<const PORT_INFO_2*>(buffer.data())->pPortName, TEXT("QFXTEST12:"));
}

TEST_F(MonitorTest, APortTakesEveryByteAndKeepsNone) {
  std::string error;
  ASSERT_TRUE(test::InstallWinePrinter("Quillforge Monitor Test", test::WindowsPathOf("/tmp/qf_monitor.ps"), &error))
      << error;
  TCHAR port_name[] = TEXT("QFX2:"), printer[] = TEXT("Quillforge Monitor Test"), missing[] = TEXT("No Such Printer");
  HANDLE port = nullptr;
  ASSERT_TRUE(table_.OpenPort(port_name, &port));
  ASSERT_NE(port, nullptr);
  // Ending a document that never started is harmless.
  EXPECT_TRUE(table_.EndDocPort(port));
  EXPECT_FALSE(table_.StartDocPort(port, missing, 5, 1, nullptr));
  ASSERT_TRUE(table_.StartDocPort(port, printer, 6, 1, nullptr));
  BYTE data[100] = {1, 2, 3};
  for (DWORD size : {0u, 1u, 100u}) {
    DWORD written = 12345;
    EXPECT_TRUE(table_.WritePort(port, data, size, &written));
    EXPECT_EQ(written, size);
  }
  DWORD read = 12345;
  EXPECT_FALSE(table_.ReadPort(port, data, sizeof data, &read));
  EXPECT_EQ(read, 0u);
  EXPECT_NE(static_cast<PortMonitor::PortInfo*>(port)->printer.get(), nullptr);
  EXPECT_TRUE(table_.EndDocPort(port));
  EXPECT_EQ(static_cast<PortMonitor::PortInfo*>(port)->printer.get(), nullptr);
  EXPECT_TRUE(table_.ClosePort(port));
  EXPECT_TRUE(table_.AddPort(nullptr, nullptr, nullptr));
  EXPECT_TRUE(table_.ConfigurePort(nullptr, nullptr, port_name));
  EXPECT_TRUE(table_.DeletePort(nullptr, nullptr, port_name));
  test::RemoveWinePrinter("Quillforge Monitor Test");
}

}  // namespace
