// The monitor installed in the spooler as the package's installation does it (AddMonitor with
// the port name as the monitor's name): the spooler lists its one port at both levels with the
// monitor's own records.
#include <gtest/gtest.h>
#include <windows.h>
#include <winspool.h>

#include <string>
#include <vector>

#include "common/globals.h"

namespace {

TEST(SpoolerMonitor, AddMonitorListsThePortAtBothLevels) {
  ASSERT_EQ(InitCommonLibrary(GetModuleHandle(nullptr)), 1);
  MONITOR_INFO_2W info{};
  std::wstring name = CommonGlobals.PortName;
  info.pName = name.data();
  info.pDLLName = const_cast<wchar_t*>(L"qfxmon2.dll");
  DeleteMonitorW(nullptr, nullptr, name.data());
  ASSERT_TRUE(AddMonitorW(nullptr, 2, reinterpret_cast<BYTE*>(&info))) << GetLastError();
  for (DWORD level : {1u, 2u}) {
    DWORD needed = 0, count = 0;
    EnumPortsW(nullptr, level, nullptr, 0, &needed, &count);
    std::vector<BYTE> buffer(needed);
    ASSERT_TRUE(EnumPortsW(nullptr, level, buffer.data(), needed, &needed, &count)) << GetLastError();
    bool found = false;
    for (DWORD i = 0; i < count; ++i) {
      if (level == 1) {
        const auto* port = reinterpret_cast<const PORT_INFO_1W*>(buffer.data()) + i;
        found |= name == port->pName;
      } else {
        const auto* port = reinterpret_cast<const PORT_INFO_2W*>(buffer.data()) + i;
        if (name == port->pPortName) {
          found = true;
          EXPECT_STREQ(port->pMonitorName, CommonGlobals.AppTitle);
          EXPECT_STREQ(port->pDescription, CommonGlobals.AppTitle);
          EXPECT_EQ(port->fPortType, DWORD{PORT_TYPE_WRITE});
        }
      }
    }
    EXPECT_TRUE(found) << level;
  }
  EXPECT_TRUE(DeleteMonitorW(nullptr, nullptr, name.data())) << GetLastError();
  FreeResourceDll();
}

}  // namespace
