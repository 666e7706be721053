// Run-length packed pictures unpacked as the packing's codes say, and every way the codes can claim
// more than the picture holds refused, with the codes in guarded memory and the rows watched for
// writes past their end.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "base/run_length.h"
#include "base/testdata/guarded_bytes.h"

namespace {

constexpr BYTE kUntouched = 0xEE;  // the bytes behind the rows

std::string Codes(std::initializer_list<int> bytes) {
  std::string s;
  for (int b : bytes) s += static_cast<char>(b);
  return s;
}

// The rows unpacked from the codes (`stride` x `rows` bytes), and whether the codes were taken.
struct Unpacked {
  bool ok;
  std::vector<BYTE> rows;
};
Unpacked Unpack(const std::string& codes, bool four, DWORD stride, DWORD rows) {
  const GuardedBytes guarded(codes);
  std::vector<BYTE> out(stride * rows + 8, kUntouched);
  const bool ok = UnpackRunLength(guarded.Cursor(), four, stride, rows, out.data());
  for (size_t i = stride * rows; i < out.size(); ++i) EXPECT_EQ(out[i], kUntouched) << "written past the rows at " << i;
  out.resize(stride * rows);
  return Unpacked{ok, out};
}

TEST(RunLength, CodesUnpackIntoBottomUpRows) {
  const struct {
    const char* name;
    bool four;
    DWORD stride, rows;
    std::string codes;
    std::vector<BYTE> expected;
  } cases[] = {
      {"8 bits: a run, a literal padded to a word, the end of a row, a run", false, 8, 2,
       Codes({2, 7, 0, 3, 1, 2, 3, 0, 0, 0, 3, 9, 0, 1}), {7, 7, 1, 2, 3, 0, 0, 0, 9, 9, 9, 0, 0, 0, 0, 0}},
      {"8 bits: a move right and up skips pixels, which keep index 0", false, 4, 2,
       Codes({1, 5, 0, 2, 2, 1, 1, 6, 0, 1}), {5, 0, 0, 0, 0, 0, 0, 6}},
      {"8 bits: a run over the row's padding", false, 4, 1, Codes({4, 1, 0, 1}), {1, 1, 1, 1}},
      {"4 bits: runs take their two values in turn, also from the middle of a byte", true, 4, 1,
       Codes({3, 0x12, 3, 0x34, 0, 1}), {0x12, 0x13, 0x43, 0x00}},
      {"4 bits: a literal from the middle of a byte", true, 4, 1, Codes({1, 0x50, 0, 3, 0xAB, 0xC0, 0, 1}),
       {0x5A, 0xBC, 0x00, 0x00}},
      {"the end of the picture before its last row", true, 4, 2, Codes({2, 0xAB, 0, 1}), {0xAB, 0, 0, 0, 0, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    const Unpacked u = Unpack(c.codes, c.four, c.stride, c.rows);
    EXPECT_TRUE(u.ok) << c.name;
    EXPECT_EQ(u.rows, c.expected) << c.name;
  }
}

TEST(RunLength, CodesThatClaimMoreThanThePictureAreRefused) {
  const struct {
    const char* name;
    bool four;
    std::string codes;
  } cases[] = {
      {"a run past the row", false, Codes({5, 1, 0, 1})},
      {"a run after a move to the row's end", false, Codes({0, 2, 4, 0, 1, 1, 0, 1})},
      {"a literal past the row", false, Codes({1, 1, 0, 4, 1, 2, 3, 4, 0, 1})},
      {"a literal cut short", false, Codes({0, 4, 1, 2})},
      {"a literal without its padding at the end", false, Codes({0, 3, 1, 2, 3})},
      {"a move past the last row", false, Codes({0, 2, 0, 3, 0, 1})},
      {"a move past the row's end", false, Codes({0, 2, 5, 0, 0, 1})},
      {"a move cut short", false, Codes({0, 2, 1})},
      {"a pixel after the last row", false, Codes({0, 0, 0, 0, 1, 1, 0, 1})},
      {"an end of row after the last row", false, Codes({0, 0, 0, 0, 0, 0, 0, 1})},
      {"no end of the picture", false, Codes({1, 1, 0, 0})},
      {"no codes", false, ""},
      {"4 bits: a run past the row", true, Codes({9, 0x11, 0, 1})},
      {"4 bits: a literal past the row", true, Codes({0, 9, 1, 2, 3, 4, 5, 0, 0, 1})},
  };
  for (const auto& c : cases) {
    const Unpacked u = Unpack(c.codes, c.four, 4, 2);
    EXPECT_FALSE(u.ok) << c.name;
  }
}

}  // namespace
