// The engine's floating-point objects against the processor's own single-precision arithmetic:
// the same bits for every operation a driver without the floating-point unit uses, over the values
// that decide rounding (ties, carries into the exponent, cancellation, the subnormal range,
// overflow) and over many values of every size.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "engine/floatobj.h"

namespace {

float FromBits(std::uint32_t bits) {
  float f;
  std::memcpy(&f, &bits, sizeof f);
  return f;
}

// A stored float: whatever precision the processor computed in, the stored value is rounded once
// to single precision.
std::uint32_t Bits(float f) {
  volatile float stored = f;
  const float value = stored;
  std::uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

bool IsNan(std::uint32_t bits) { return (bits & 0x7F800000u) == 0x7F800000u && (bits & 0x7FFFFFu) != 0; }

std::string Hex(std::uint32_t bits) {
  char text[16];
  wsprintfA(text, "%08X", bits);
  return text;
}

// Results agree when their bits do; two undefined results agree whatever their payloads.
::testing::AssertionResult Agree(std::uint32_t engine, std::uint32_t processor) {
  if (engine == processor || (IsNan(engine) && IsNan(processor))) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "engine " << Hex(engine) << ", processor " << Hex(processor);
}

std::uint32_t EngineAdd(std::uint32_t a, std::uint32_t b) {
  KFLOATOBJ x, y;
  FLOATOBJ_SetFloat(&x, a);
  FLOATOBJ_SetFloat(&y, b);
  FLOATOBJ_Add(&x, &y);
  EXPECT_EQ(x.ul2, 0u);
  return x.ul1;
}

std::uint32_t ProcessorAdd(std::uint32_t a, std::uint32_t b) { return Bits(FromBits(a) + FromBits(b)); }

std::uint32_t EngineDivLong(std::uint32_t a, LONG l) {
  KFLOATOBJ x;
  FLOATOBJ_SetFloat(&x, a);
  FLOATOBJ_DivLong(&x, l);
  return x.ul1;
}

std::uint32_t ProcessorDivLong(std::uint32_t a, LONG l) {
  volatile float divisor = static_cast<float>(l);
  return Bits(FromBits(a) / divisor);
}

std::uint32_t EngineFromLong(LONG l) {
  KFLOATOBJ x;
  FLOATOBJ_SetLong(&x, l);
  return x.ul1;
}

LONG EngineToLong(std::uint32_t bits) {
  KFLOATOBJ x;
  FLOATOBJ_SetFloat(&x, bits);
  return FLOATOBJ_GetLong(&x);
}

LONG ProcessorToLong(std::uint32_t bits) {
  volatile float value = FromBits(bits);
  return static_cast<LONG>(value);
}

// A repeatable stream of 32-bit values.
class Numbers {
 public:
  std::uint32_t Next() {
    state_ = state_ * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<std::uint32_t>(state_ >> 32);
  }
  // A finite value: any sign and fraction, the exponent field below 255.
  std::uint32_t Finite() {
    std::uint32_t bits = Next();
    if ((bits & 0x7F800000u) == 0x7F800000u) bits &= 0xBFFFFFFFu;
    return bits;
  }

 private:
  std::uint64_t state_ = 0x5DEECE66Dull;
};

// Values where rounding is decided: zeros, the smallest and largest subnormals and normals,
// neighbours of one and two, the largest finite value, infinities and an undefined value.
const std::uint32_t kEdges[] = {0x00000000, 0x80000000, 0x00000001, 0x80000001, 0x007FFFFF, 0x807FFFFF, 0x00800000,
                                0x80800000, 0x00800001, 0x3F800000, 0xBF800000, 0x3F800001, 0x3F7FFFFF, 0x40000000,
                                0x4B800000, 0x4B7FFFFF, 0x4B000001, 0x33800000, 0x33800001, 0x34000000, 0x7F7FFFFF,
                                0xFF7FFFFF, 0x7F000000, 0x7F800000, 0xFF800000, 0x7FC00000, 0x4EFFFFFF, 0x4F000000,
                                0xCF000000, 0xCF000001, 0x3F000000, 0xBF000000, 0x3FC00000, 0x40400000};

TEST(EngineFloat, SumsAreTheProcessorsSingleSums) {
  for (std::uint32_t a : kEdges)
    for (std::uint32_t b : kEdges) EXPECT_TRUE(Agree(EngineAdd(a, b), ProcessorAdd(a, b))) << Hex(a) << " + " << Hex(b);
  Numbers numbers;
  int checked = 0;
  for (int i = 0; i < 60000; ++i) {
    const std::uint32_t a = numbers.Finite();
    // Any value, one of a close_by size (carries, ties), and one of a close_by size and the other sign
    // (cancellation).
    const std::uint32_t close_by = (a & 0xFF800000u) | (numbers.Next() & 0x007FFFFFu);
    const std::uint32_t shifted = (a & 0x807FFFFFu) | ((((a >> 23) & 0xFF) + numbers.Next() % 30) % 255 << 23);
    for (std::uint32_t b : {numbers.Finite(), close_by, close_by ^ 0x80000000u, shifted ^ 0x80000000u, shifted}) {
      const std::uint32_t engine = EngineAdd(a, b), processor = ProcessorAdd(a, b);
      if (!Agree(engine, processor)) {
        ADD_FAILURE() << Hex(a) << " + " << Hex(b) << ": " << Agree(engine, processor).message();
        if (++checked > 20) return;
      }
    }
  }
}

TEST(EngineFloat, QuotientsByALongAreTheProcessorsSingleQuotients) {
  const LONG divisors[] = {1, -1, 2, 3, 7, 10, 0, 16777217, -16777219, 0x7FFFFFFF, static_cast<LONG>(0x80000000u)};
  for (std::uint32_t a : kEdges)
    for (LONG l : divisors) EXPECT_TRUE(Agree(EngineDivLong(a, l), ProcessorDivLong(a, l))) << Hex(a) << " / " << l;
  Numbers numbers;
  int failures = 0;
  for (int i = 0; i < 100000 && failures < 20; ++i) {
    const std::uint32_t a = numbers.Finite();
    // Divisors as the drivers use them (small counts) and of every size.
    const LONG small = static_cast<LONG>(numbers.Next() % 5000) + 1;
    const LONG any = static_cast<LONG>(numbers.Next());
    for (LONG l : {small, any}) {
      const std::uint32_t engine = EngineDivLong(a, l), processor = ProcessorDivLong(a, l);
      if (!Agree(engine, processor)) {
        ADD_FAILURE() << Hex(a) << " / " << l << ": " << Agree(engine, processor).message();
        ++failures;
      }
    }
  }
}

TEST(EngineFloat, LongsGoInRoundedAndComeOutCutTowardZeroAndValuesCompareAsNumbers) {
  const LONG longs[] = {0, 1, -1, 2, 16777215, 16777216, 16777217, 16777218, 16777219, -16777217, 33554435, 0x7FFFFFFF,
                        static_cast<LONG>(0x80000000u), static_cast<LONG>(0x80000001u)};
  for (LONG l : longs) EXPECT_TRUE(Agree(EngineFromLong(l), Bits(static_cast<float>(l)))) << l;
  for (std::uint32_t bits : kEdges) EXPECT_EQ(EngineToLong(bits), ProcessorToLong(bits)) << Hex(bits);
  Numbers numbers;
  int failures = 0;
  for (int i = 0; i < 100000 && failures < 20; ++i) {
    const LONG l = static_cast<LONG>(numbers.Next()) >> (numbers.Next() % 32);
    const std::uint32_t bits = numbers.Finite();
    if (!Agree(EngineFromLong(l), Bits(static_cast<float>(l)))) {
      ADD_FAILURE() << l;
      ++failures;
    }
    if (EngineToLong(bits) != ProcessorToLong(bits)) {
      ADD_FAILURE() << Hex(bits) << ": engine " << EngineToLong(bits) << ", processor " << ProcessorToLong(bits);
      ++failures;
    }
  }
  // Equal as numbers are: every pair of the edge values.
  for (std::uint32_t a : kEdges)
    for (std::uint32_t b : kEdges) {
      KFLOATOBJ x, y;
      FLOATOBJ_SetFloat(&x, a);
      FLOATOBJ_SetFloat(&y, b);
      volatile float fa = FromBits(a), fb = FromBits(b);
      EXPECT_EQ(FLOATOBJ_Equal(&x, &y) != 0, fa == fb) << Hex(a) << " == " << Hex(b);
    }
  // A value is its float's bits.
  KFLOATOBJ x;
  FLOATOBJ_SetFloat(&x, 0x40490FDBu);
  EXPECT_EQ(x.ul1, 0x40490FDBu);
  EXPECT_EQ(FLOATOBJ_GetLong(&x), 3);
}

}  // namespace
