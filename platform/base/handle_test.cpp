// The owning handle wrappers give back what they hold, once, and never an empty value.
#include "base/handle.h"

#include <gtest/gtest.h>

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

}  // namespace
