// Sums, comparisons and fills over plain arrays, and small integer and angle arithmetic (both builds).
#include "common/numbers.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace {

// Each partial sum is cut back to T, so shorts wrap in 16 bits: 32767 + 1 gives -32768. A count of
// 0 or less gives 0.
template <class T>
T Sum(const T* values, int count) {
  T sum = 0;
  for (int i = 0; i < count; ++i) sum = static_cast<T>(sum + values[i]);
  return sum;
}

template <class T>
T* Fill(T* buffer, T value, int count) {
  for (int i = 0; i < count; ++i) buffer[i] = value;
  return buffer;
}

// Products and sums wrap around in 32 bits, as the arithmetic the results are defined by does.
std::int32_t Wrap(std::uint32_t value) { return static_cast<std::int32_t>(value); }

}  // namespace

short SumShorts(const short* values, int count) { return Sum(values, count); }
short SumShorts2(const short* values, int count) { return Sum(values, count); }
// Adds as unsigned, since overflow of a signed int is undefined in C++; the wrapped bits are then
// read as signed.
int SumInts(const int* values, int count) {
  std::uint32_t sum = 0;
  for (int i = 0; i < count; ++i) sum += static_cast<std::uint32_t>(values[i]);
  return Wrap(sum);
}
int SumInts2(const int* values, int count) { return SumInts(values, count); }
int SumInts3(const int* values, int count) { return SumInts(values, count); }
double SumDoubles(const double* values, int count) { return Sum(values, count); }

int EqualInts(const int* a, const int* b, int count) {
  for (int i = 0; i < count; ++i) {
    if (a[i] != b[i]) return 0;
  }
  return 1;
}

int EqualDoubles(const double* a, const double* b, int count) {
  for (int i = 0; i < count; ++i) {
    // Neither less nor greater counts as equal, so a NaN matches any value, which a test with !=
    // would reject.
    if (a[i] < b[i] || a[i] > b[i]) return 0;
  }
  return 1;
}

short* FillShorts(short* buffer, short value, int count) { return Fill(buffer, value, count); }
int* FillInts(int* buffer, int value, int count) { return Fill(buffer, value, count); }

// Adding c - 1 rounds a positive quotient up: 10 x 3 / 4 becomes 33 / 4 = 8. As b and c lose their
// upper bits, a c of 65536 counts as 0 and gives 0.
int MulDivCeil(int a, int b, int c) {
  const std::int32_t factor = static_cast<WORD>(b), divisor = static_cast<WORD>(c);
  if (divisor == 0) return 0;
  return Wrap(static_cast<std::uint32_t>(a) * static_cast<std::uint32_t>(factor) +
              static_cast<std::uint32_t>(divisor - 1)) /
         divisor;
}

int Hypot(int a, int b) {
  const std::int32_t square = Wrap(static_cast<std::uint32_t>(a) * static_cast<std::uint32_t>(a) +
                                   static_cast<std::uint32_t>(b) * static_cast<std::uint32_t>(b));
  return static_cast<int>(std::sqrt(static_cast<double>(square)));
}

// Makes right angles exact: for pi the sine comes out near 1e-16 and becomes 0, and the cosine
// becomes -1.
void GetSinCos(double angle, double* sine, double* cosine) {
  double s = std::sin(angle), c = std::cos(angle);
  if (std::fabs(s) < 1e-6) {
    s = 0;
    c = c < 0 ? -1 : 1;
  } else if (std::fabs(c) < 1e-6) {
    c = 0;
    s = s < 0 ? -1 : 1;
  }
  *sine = s;
  *cosine = c;
}

short RandomInRange(short low, short high) {
  // A range of 32767 values or more would divide by zero: it takes the generator's value as it is.
  int step = 32767 / (high - low + 1);
  if (step < 1) step = 1;
  // For 1 to 6 the step is 5461; a generator value of 32767 gives 1 + 6 = 7, which the next line
  // holds at 6.
  const int value = low + std::rand() / step;
  return static_cast<short>(value > high ? high : value);
}
