// The owning handle wrappers give back what they hold, once, and never an empty value.
#include "base/handle.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(OwnedHandles, CloseOnceAndMoveOwnership) {
  HANDLE event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  ASSERT_NE(nullptr, event);
  {
    base::Handle owner(event);
    base::Handle moved(std::move(owner));
    EXPECT_FALSE(owner);
    EXPECT_TRUE(moved);
  }
  EXPECT_FALSE(SetEvent(event)) << "the event was closed when its last owner went";

  HMENU menu = CreatePopupMenu();
  base::Menu(menu).reset();
  EXPECT_FALSE(IsMenu(menu));

  HANDLE file = CreateFileA("NUL", GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  base::File released(file);
  EXPECT_EQ(file, released.release());
  EXPECT_FALSE(released);
  EXPECT_TRUE(CloseHandle(file)) << "a released handle stays open for its new owner";

  base::File invalid(INVALID_HANDLE_VALUE);
  EXPECT_FALSE(invalid) << "INVALID_HANDLE_VALUE is no file";
}

// Each wrapper gives back what it holds: a view is unmapped, a search ends, a block is freed, a
// printer and a service manager are closed; each is seen from what the platform answers afterwards.
TEST(OwnedHandles, SearchesViewsBlocksAndServicesAreGivenBack) {
  char temp[MAX_PATH];
  ASSERT_NE(0u, GetTempPathA(MAX_PATH, temp));
  const std::string folder = std::string(temp) + "qf_owned_find_" + std::to_string(GetCurrentProcessId());
  ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS);
  const std::string file_name = folder + "\\one.txt";
  base::File(CreateFileA(file_name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr)).reset();

  WIN32_FIND_DATAA found{};
  HANDLE search = FindFirstFileA((folder + "\\*").c_str(), &found);
  ASSERT_NE(INVALID_HANDLE_VALUE, search);
  {
    base::Find owner(search);
    EXPECT_TRUE(owner);
    EXPECT_TRUE(FindNextFileA(owner.get(), &found)) << "the search is open while it is owned";
  }
  SetLastError(0);
  EXPECT_FALSE(FindNextFileA(search, &found));
  EXPECT_EQ(ERROR_INVALID_HANDLE, GetLastError()) << "the search ended when its owner went";
  EXPECT_FALSE(base::Find(INVALID_HANDLE_VALUE)) << "INVALID_HANDLE_VALUE is no search";

  HANDLE mapping = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4096, nullptr);
  ASSERT_NE(nullptr, mapping);
  base::Handle mapping_owner(mapping);
  void* address = MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, 4096);
  ASSERT_NE(nullptr, address);
  MEMORY_BASIC_INFORMATION info{};
  {
    base::View view(address);
    ASSERT_EQ(sizeof info, VirtualQuery(address, &info, sizeof info));
    EXPECT_EQ(static_cast<DWORD>(MEM_COMMIT), info.State);
  }
  ASSERT_EQ(sizeof info, VirtualQuery(address, &info, sizeof info));
  EXPECT_EQ(static_cast<DWORD>(MEM_FREE), info.State) << "the view was unmapped when its owner went";
  mapping_owner.reset();
  SetLastError(0);
  EXPECT_EQ(nullptr, MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0)) << "the mapping was closed";

  HLOCAL block = LocalAlloc(LMEM_MOVEABLE, 64);
  ASSERT_NE(nullptr, block);
  {
    base::Local owner(block);
    EXPECT_EQ(64u, LocalSize(owner.get()));
  }
  EXPECT_EQ(static_cast<UINT>(LMEM_INVALID_HANDLE), LocalFlags(block)) << "the block was freed";

  HANDLE printer = nullptr;
  ASSERT_TRUE(OpenPrinterA(nullptr, &printer, nullptr)) << "the local print server opens";
  char setting[] = "DefaultSpoolDirectory";
  DWORD needed = 0;
  {
    base::Printer owner(printer);
    EXPECT_EQ(static_cast<DWORD>(ERROR_MORE_DATA), GetPrinterDataA(owner.get(), setting, nullptr, nullptr, 0, &needed));
  }
  EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_HANDLE), GetPrinterDataA(printer, setting, nullptr, nullptr, 0, &needed))
      << "the printer was closed";

  SC_HANDLE manager = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_CONNECT);
  ASSERT_NE(nullptr, manager);
  {
    base::Service owner(manager);
    base::Service service(OpenServiceA(owner.get(), "winmgmt", SERVICE_QUERY_STATUS));
    EXPECT_TRUE(service) << "a service opens while the manager is owned";
  }
  SetLastError(0);
  EXPECT_EQ(nullptr, OpenServiceA(manager, "winmgmt", SERVICE_QUERY_STATUS));
  EXPECT_EQ(ERROR_INVALID_HANDLE, GetLastError()) << "the service manager was closed";

  EXPECT_TRUE(DeleteFileA(file_name.c_str()));
  EXPECT_TRUE(RemoveDirectoryA(folder.c_str()));
}

}  // namespace
