// Deterministically damaged copies of job files for the robustness tests of the reader and of
// playback: the damage aims at the places a reader trusts (record heads, the page table, counts
// inside bodies) as well as at random bytes.
#pragma once

#include <windows.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "jobfile/qffile.h"

namespace damage_fixture {

// The offset of every record head of a well-formed job file and, last, that of its page table.
inline std::vector<DWORD> RecordHeads(const std::string& path, const std::string& bytes) {
  std::vector<DWORD> heads;
  CQfFile file;
  if (!file.Open(path.c_str(), 0, 0, nullptr)) return heads;
  file.Seek(4);
  for (QfOpcode op; file.ReadOpcodeHeader(&op, 0) && file.SkipOpcode(&op);) {
    heads.push_back(op.head_offset);
    if (op.type == OpEndOfData) break;
  }
  DWORD trailer = 0;
  std::memcpy(&trailer, &bytes[bytes.size() - 4], 4);
  heads.push_back(trailer);
  return heads;
}

class Damager {
 public:
  explicit Damager(std::uint32_t seed) : seed_(seed) {}

  std::uint32_t Next() {
    seed_ = seed_ * 1664525u + 1013904223u;
    return seed_ >> 8;
  }

  // One to three kinds of damage to a copy whose record heads are `heads`.
  void Damage(std::string& bytes, const std::vector<DWORD>& heads) {
    static const DWORD kValues[] = {0,          1,          2,          0xFF,       0xFFFF,
                                    0x10000,    0x7FFFFFFF, 0x80000000, 0xFFFFFFFE, 0xFFFFFFFF};
    const int rounds = 1 + Next() % 3;
    for (int k = 0; k < rounds && bytes.size() > 8; ++k) {
      const DWORD size = static_cast<DWORD>(bytes.size());
      auto put = [&](DWORD at, DWORD v, DWORD width) {
        for (DWORD i = 0; i < width && at + i < size; ++i) bytes[at + i] = static_cast<char>(v >> (8 * i));
      };
      switch (Next() % 6) {
        case 0:  // truncated
          bytes.resize(Next() % size);
          break;
        case 1:  // a bit flipped
          bytes[Next() % size] ^= static_cast<char>(1 << (Next() % 8));
          break;
        case 2: {  // a record's type, length or first body bytes overwritten
          const DWORD at = heads[Next() % heads.size()] + Next() % 12;
          const DWORD v = Next() % 2 ? kValues[Next() % 10] : Next() % (2 * size);
          put(at, v, 1 + Next() % 4);
          break;
        }
        case 3: {  // a count or offset of the page table or the last u32
          const DWORD at = Next() % 2 ? size - 4 : heads.back() + Next() % 120;
          put(at, kValues[Next() % 10] ^ (Next() % 3 == 0 ? Next() % 64 : 0), 4);
          break;
        }
        case 4:  // a count inside a body: a small value somewhere after a record head
          put(heads[Next() % heads.size()] + 2 + Next() % 40, kValues[Next() % 10] + Next() % 3, 1);
          break;
        default:  // a random byte anywhere
          bytes[Next() % size] = static_cast<char>(Next());
          break;
      }
    }
  }

 private:
  std::uint32_t seed_;
};

}  // namespace damage_fixture
