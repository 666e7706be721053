// The checked byte cursor: values in both byte orders, and every way a read can run past the end
// failing closed (zeros, no move, failed for good), with the block in guarded memory.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <string>

#include "base/byte_cursor.h"
#include "base/testdata/guarded_bytes.h"

namespace {

TEST(ByteCursor, ReadsBothByteOrders) {
  GuardedBytes g(std::string("\x12\x34\x56\x78\x9A\xBC\xDE\xF0\xFF\xFE", 10));
  ByteCursor c = g.Cursor();
  EXPECT_EQ(c.U8(), 0x12u);
  EXPECT_EQ(c.U16(), 0x5634u);
  EXPECT_EQ(c.U16BE(), 0x789Au);
  EXPECT_EQ(c.U32BE(), 0xBCDEF0FFu);
  EXPECT_TRUE(c.ok());
  EXPECT_EQ(c.left(), 1u);
  ByteCursor d = g.Cursor();
  EXPECT_EQ(d.U32(), 0x78563412u);
  EXPECT_EQ(d.S16BE(), static_cast<std::int16_t>(0x9ABC));
  EXPECT_EQ(LoadU32BE(d.data()), 0x12345678u);
  EXPECT_EQ(LoadU16LE(d.data() + 8), 0xFEFFu);
}

TEST(ByteCursor, EveryOverrunFailsClosedAndStaysFailed) {
  struct Case {
    const char* what;
    DWORD (*read)(ByteCursor& c);
    DWORD pos_after;  // where the first read left the cursor
  } cases[] = {
      {"u32 over three bytes left", [](ByteCursor& c) { c.Skip(2); return DWORD(c.U32()); }, 2},
      {"big-endian u32 over three bytes left", [](ByteCursor& c) { c.Skip(2); return DWORD(c.U32BE()); }, 2},
      {"u16 at the end", [](ByteCursor& c) { c.Skip(5); return DWORD(c.U16()); }, 5},
      {"big-endian u16 at the end", [](ByteCursor& c) { c.Skip(5); return DWORD(c.U16BE()); }, 5},
      {"u8 at the end", [](ByteCursor& c) { c.Skip(5); return DWORD(c.U8()); }, 5},
      {"a take of all but one byte too many", [](ByteCursor& c) { return DWORD(c.Take(6) != nullptr); }, 0},
      {"a take whose length wraps", [](ByteCursor& c) { c.Skip(1); return DWORD(c.Take(0xFFFFFFFF) != nullptr); }, 1},
      {"a skip past the end", [](ByteCursor& c) { return DWORD(c.Skip(6)); }, 0},
      {"a seek past the end", [](ByteCursor& c) { return DWORD(c.Seek(6)); }, 0},
      {"a structure longer than the rest", [](ByteCursor& c) { c.Skip(3); return c.Get<DWORD>(); }, 3},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    GuardedBytes g(std::string("\x01\x02\x03\x04\x05", 5));
    ByteCursor c = g.Cursor();
    EXPECT_EQ(k.read(c), 0u);
    EXPECT_FALSE(c.ok());
    EXPECT_EQ(c.pos(), k.pos_after);
    // Failed for good: even a read that would fit gives zero now.
    EXPECT_EQ(c.U8(), 0u);
    EXPECT_EQ(c.Take(0), nullptr);
    EXPECT_FALSE(c.ok());
  }
}

TEST(ByteCursor, SubRangesStayInsideTheirBlock) {
  GuardedBytes g("abcdefgh");
  const ByteCursor whole = g.Cursor();
  ByteCursor inner = whole.At(2, 4);
  EXPECT_TRUE(inner.ok());
  EXPECT_EQ(inner.size(), 4u);
  EXPECT_EQ(inner.U32(), 0x66656463u);  // "cdef"
  EXPECT_EQ(inner.U8(), 0u);            // "g" lies outside the range
  EXPECT_FALSE(inner.ok());
  const struct {
    DWORD offset, length;
  } outside[] = {{9, 0}, {8, 1}, {4, 5}, {1, 0xFFFFFFFF}, {0xFFFFFFFF, 2}};
  for (const auto& o : outside) {
    ByteCursor none = whole.At(o.offset, o.length);
    EXPECT_FALSE(none.ok()) << o.offset << "+" << o.length;
    EXPECT_EQ(none.size(), 0u);
  }
  EXPECT_TRUE(whole.At(8, 0).ok());  // the empty range at the end
  ByteCursor empty(nullptr, 16);     // no block: nothing to read
  EXPECT_EQ(empty.size(), 0u);
  EXPECT_EQ(empty.U8(), 0u);
  EXPECT_FALSE(empty.ok());
}

}  // namespace
