// Robustness: deterministically damaged Type 1 fonts, every kind of damage on each font (segment
// heads and lengths, encrypted bytes, the decrypted private text, the clear text, truncations; tools/robustness.sh
// runs a hundred thousand more), go through the parser and the subset writer. None may crash or
// hang; the damaged fonts must be refused or read.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "jobfile/type1_damage.h"
#include "jobfile/type1_fixture.h"
#include "tests/temp_folder.h"

namespace {

TEST(Type1Robustness, DamagedFontsFailCleanly) {
  struct Case {
    const char* name;
    std::string font;
    std::uint32_t count;  // a multiple of the kinds, so that each comes as often
  } cases[] = {
      {"small test font", t1test::TestFont(true), 16 * t1test::kType1DamageKinds},
      {"StandardSymbolsPS", test::read_file(t1test::UrwFont("StandardSymbolsPS")), 8 * t1test::kType1DamageKinds},
  };
  for (const Case& c : cases) {
    ASSERT_GT(c.font.size(), 1000u) << c.name;
    t1test::Tally tally;
    for (std::uint32_t seed = 0; seed < c.count; ++seed) t1test::Feed(t1test::Mutate(c.font, seed), &tally);
    // Both outcomes occur in numbers, or the damage did not reach the parser.
    EXPECT_GT(tally.parsed, static_cast<int>(c.count / 10)) << c.name;
    EXPECT_GT(tally.refused, static_cast<int>(c.count / 10)) << c.name;
    EXPECT_GT(tally.subsets, static_cast<int>(c.count / 20)) << c.name;
    std::printf("%s: %u fonts, %d parsed, %d refused, %d subsets\n", c.name, c.count, tally.parsed, tally.refused,
                tally.subsets);
  }
}

}  // namespace
