// The record bodies the driver's tests write and its reader check expects back: one pattern per
// length, so a body that comes back shifted, cut or from another record does not match.
#pragma once

#include <windows.h>

#include <vector>

namespace driver_test {

inline std::vector<BYTE> Pattern(DWORD n, unsigned seed) {
  std::vector<BYTE> b(n);
  for (DWORD i = 0; i < n; ++i) b[i] = static_cast<BYTE>(((i * 31 + seed) % 253) ^ (i >> 7));
  return b;
}

// The bodies of the record-head file, in the order written.
inline constexpr DWORD kHeadLengths[] = {253, 254, 65535, 65536, 253, 254, 70000};

}  // namespace driver_test
