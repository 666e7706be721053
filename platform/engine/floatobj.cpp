// The engine's floating-point objects in integer arithmetic: IEEE single precision, every result
// rounded to the nearest representable value (ties to even), with the x86 processor's answers for
// overflow, infinities and undefined results, so that a driver computes what the processor's
// float arithmetic would give it.
#include "engine/floatobj.h"

#include <cstdint>
#include <utility>

namespace {

constexpr std::uint32_t kSignBit = 0x80000000u;
constexpr std::uint32_t kInfinity = 0x7F800000u;
constexpr std::uint32_t kQuietBit = 0x00400000u;
// What the processor answers for an undefined result (0/0, infinity minus infinity).
constexpr std::uint32_t kIndefinite = 0xFFC00000u;
constexpr LONG kNoLong = static_cast<LONG>(0x80000000u);

struct Parts {
  bool negative;
  int field;           // the biased exponent field
  std::uint32_t fraction;
};

Parts Split(std::uint32_t bits) {
  return Parts{(bits & kSignBit) != 0, static_cast<int>((bits >> 23) & 0xFF), bits & 0x7FFFFF};
}

bool IsNan(const Parts& p) { return p.field == 0xFF && p.fraction != 0; }
bool IsInfinite(const Parts& p) { return p.field == 0xFF && p.fraction == 0; }

std::uint32_t Signed(bool negative, std::uint32_t magnitude) { return magnitude | (negative ? kSignBit : 0); }

// A finite value as mantissa x 2^exponent (mantissa 0 for zero).
void Exact(const Parts& p, std::uint64_t* mantissa, int* exponent) {
  if (p.field == 0) {
    *mantissa = p.fraction;
    *exponent = -149;
  } else {
    *mantissa = p.fraction | 0x800000u;
    *exponent = p.field - 150;
  }
}

// Shifts right; the lowest bit also records whether anything non-zero was shifted out.
std::uint64_t ShiftRightJam(std::uint64_t value, int count) {
  if (count <= 0) return value;
  if (count >= 64) return value != 0 ? 1 : 0;
  return (value >> count) | ((value & ((std::uint64_t{1} << count) - 1)) != 0 ? 1 : 0);
}

// The single nearest to (-1)^negative x mantissa x 2^exponent (mantissa not 0; its lowest bit may
// stand for bits already shifted out, far below the rounding point).
std::uint32_t RoundPack(bool negative, int exponent, std::uint64_t mantissa) {
  const int lead = __builtin_clzll(mantissa);
  mantissa <<= lead;
  exponent -= lead;
  // The value lies in [2^e, 2^(e+1)) with e = exponent + 63.
  int field = exponent + 63 + 127;
  if (field <= 0) {
    // Below the normal range: the kept bits count in units of 2^-149.
    mantissa = ShiftRightJam(mantissa, 1 - field);
    field = 0;
  }
  std::uint32_t kept = static_cast<std::uint32_t>(mantissa >> 40);
  const std::uint64_t rest = mantissa & ((std::uint64_t{1} << 40) - 1);
  const std::uint64_t half = std::uint64_t{1} << 39;
  if (rest > half || (rest == half && (kept & 1))) ++kept;
  // A normal value's kept bits carry the leading one into the exponent field; a carry out of the
  // mantissa by rounding raises the exponent the same way.
  std::uint32_t bits = field == 0 ? kept : (static_cast<std::uint32_t>(field - 1) << 23) + kept;
  if (bits >= kInfinity) bits = kInfinity;
  return Signed(negative, bits);
}

std::uint32_t FromLong(LONG l) {
  if (l == 0) return 0;
  const bool negative = l < 0;
  const std::uint32_t magnitude = negative ? 0u - static_cast<std::uint32_t>(l) : static_cast<std::uint32_t>(l);
  return RoundPack(negative, 0, magnitude);
}

std::uint32_t Add(std::uint32_t a_bits, std::uint32_t b_bits) {
  const Parts a = Split(a_bits), b = Split(b_bits);
  if (IsNan(a)) return a_bits | kQuietBit;
  if (IsNan(b)) return b_bits | kQuietBit;
  if (IsInfinite(a) && IsInfinite(b)) return a.negative == b.negative ? a_bits : kIndefinite;
  if (IsInfinite(a)) return a_bits;
  if (IsInfinite(b)) return b_bits;
  std::uint64_t ma, mb;
  int ea, eb;
  Exact(a, &ma, &ea);
  Exact(b, &mb, &eb);
  if (ma == 0 && mb == 0) return a.negative && b.negative ? kSignBit : 0;
  if (ma == 0) return b_bits;
  if (mb == 0) return a_bits;
  // Both at the top of 63 bits (room for the carry of a sum), the smaller aligned to the larger;
  // 39 spare bits below each mantissa keep every bit that can decide the rounding.
  ma <<= 39;
  mb <<= 39;
  ea -= 39;
  eb -= 39;
  bool negative = a.negative;
  if (eb > ea || (eb == ea && mb > ma)) {
    std::swap(ma, mb);
    std::swap(ea, eb);
    negative = b.negative;
  }
  mb = ShiftRightJam(mb, ea - eb);
  std::uint64_t sum;
  if (a.negative == b.negative) {
    sum = ma + mb;
  } else {
    sum = ma - mb;
    if (sum == 0) return 0;  // an exact cancellation is +0
  }
  return RoundPack(negative, ea, sum);
}

std::uint32_t Divide(std::uint32_t a_bits, std::uint32_t b_bits) {
  const Parts a = Split(a_bits), b = Split(b_bits);
  const bool negative = a.negative != b.negative;
  if (IsNan(a)) return a_bits | kQuietBit;
  if (IsNan(b)) return b_bits | kQuietBit;
  std::uint64_t ma, mb;
  int ea, eb;
  Exact(a, &ma, &ea);
  Exact(b, &mb, &eb);
  const bool a_zero = !IsInfinite(a) && ma == 0, b_zero = !IsInfinite(b) && mb == 0;
  if (IsInfinite(a)) return IsInfinite(b) ? kIndefinite : Signed(negative, kInfinity);
  if (IsInfinite(b)) return Signed(negative, 0);
  if (b_zero) return a_zero ? kIndefinite : Signed(negative, kInfinity);
  if (a_zero) return Signed(negative, 0);
  // Both mantissas with their leading one at bit 23: the quotient has 40 or 41 significant bits,
  // the remainder's being zero or not is what the bits below them still say.
  const int la = __builtin_clzll(ma) - 40, lb = __builtin_clzll(mb) - 40;
  ma <<= la;
  ea -= la;
  mb <<= lb;
  eb -= lb;
  const std::uint64_t numerator = ma << 40;
  std::uint64_t quotient = numerator / mb;
  if (numerator % mb != 0) quotient |= 1;
  return RoundPack(negative, ea - eb - 40, quotient);
}

LONG ToLong(std::uint32_t bits) {
  const Parts p = Split(bits);
  if (p.field == 0xFF) return kNoLong;
  const int e = p.field - 127;
  if (e < 0) return 0;
  if (e >= 31) return kNoLong;  // -2^31 itself has these very bits
  const std::uint32_t mantissa = p.fraction | 0x800000u;
  const std::uint32_t magnitude = e >= 23 ? mantissa << (e - 23) : mantissa >> (23 - e);
  return p.negative ? -static_cast<LONG>(magnitude) : static_cast<LONG>(magnitude);
}

}  // namespace

extern "C" {

VOID APIENTRY FLOATOBJ_SetFloat(KFLOATOBJ* pf, ULONG f) {
  pf->ul1 = f;
  pf->ul2 = 0;
}

VOID APIENTRY FLOATOBJ_SetLong(KFLOATOBJ* pf, LONG l) {
  pf->ul1 = FromLong(l);
  pf->ul2 = 0;
}

LONG APIENTRY FLOATOBJ_GetLong(KFLOATOBJ* pf) { return ToLong(pf->ul1); }

VOID APIENTRY FLOATOBJ_Add(KFLOATOBJ* pf, KFLOATOBJ* pf1) { pf->ul1 = Add(pf->ul1, pf1->ul1); }

VOID APIENTRY FLOATOBJ_DivLong(KFLOATOBJ* pf, LONG l) { pf->ul1 = Divide(pf->ul1, FromLong(l)); }

BOOL APIENTRY FLOATOBJ_Equal(KFLOATOBJ* pf, KFLOATOBJ* pf1) {
  if (IsNan(Split(pf->ul1)) || IsNan(Split(pf1->ul1))) return FALSE;
  return pf->ul1 == pf1->ul1 || ((pf->ul1 | pf1->ul1) & ~kSignBit) == 0;
}

}  // extern "C"
