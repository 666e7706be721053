// Files of the local database engine in tests whose subject is not the file itself. Every open derives
// the password's key anew; at the file format's 256,000 rounds that takes seconds under emulation, for
// each of the many opens such a test makes. The file format's own tests keep the real rounds.
#pragma once

#include "db/local_engine.h"

namespace test {

inline constexpr int kCheapKeyRounds = 1000;

// Called once at a test program's file scope:  const bool cheap_keys = test::UseCheapKeyRounds();
inline bool UseCheapKeyRounds() {
  db::LocalDatabase::SetKeyRounds(kCheapKeyRounds);
  return true;
}

}  // namespace test
