// Damaged font programs and collections: deterministic variants of three small fonts (cut short,
// bits flipped, offsets, lengths and counts overwritten), every kind of damage on every font
// (tools/robustness.sh runs a hundred thousand more), go through parsing, every lookup,
// subsetting, renaming and writing. Each copy ends right before an inaccessible page, so reading
// past the data ends the test; nothing may crash or hang, and a font that fails fails with a
// return value.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <initializer_list>

#include "codec/report.h"
#include "jobfile/ttc.h"
#include "jobfile/ttf.h"
#include "jobfile/ttf_damage.h"
#include "jobfile/ttf_test_support.h"

using namespace fonttest;

namespace {

// The damaged copies of the seeds, each handed to run with its number: each kind of damage in
// turn. The generator is seeded by each seed's size, so every run sees the same copies.
template <class Run>
unsigned EachDamagedCopy(std::initializer_list<const Bytes*> seeds, Run run) {
  const int kPerKind = 60;
  unsigned cases = 0;
  for (const Bytes* seed : seeds) {
    Lcg rng{unsigned(seed->size())};
    const std::vector<size_t> fields = FieldsOf(*seed);
    for (int i = 0; i < kPerKind * kFontDamageKinds; ++i) run(DamagedFont(*seed, fields, i % kFontDamageKinds, rng), cases++);
  }
  return cases;
}

TEST(TtfRobustness, DamagedFontsFailCleanly) {
  QuietBoxes boxes;
  Bytes dejavu = DejaVuSeed();
  ASSERT_GT(dejavu.size(), 1000u);
  Bytes mini = MiniSeed();
  {
    // The seeds themselves are whole: they parse and map (subsetting and collections change the
    // bytes: copies).
    Bytes da = dejavu, mi = mini;
    CTtf a(da.data(), DWORD(da.size())), b(mi.data(), DWORD(mi.size()));
    ASSERT_EQ(a.Parse(), 1);
    ASSERT_EQ(b.Parse(), 1);
    EXPECT_EQ(a.LookupGlyph('A'), 2);
    EXPECT_EQ(b.LookupGlyph('C'), 3);
    EXPECT_EQ(b.GetVerticalPairCount(), 1);
  }
  Bytes collection = TwoMemberCollection(mini);
  {
    Bytes copy = collection;
    CTtc ttc(copy.data(), DWORD(copy.size()));
    ASSERT_EQ(ttc.GetMemberCount(), 2);
    ASSERT_EQ(ttc.GetMember(0)->Parse(), 1);
    ASSERT_EQ(ttc.GetMember(1)->Parse(), 1);
    EXPECT_EQ(ttc.GetMember(1)->LookupGlyph('C'), 3);
  }
  unsigned cases = EachDamagedCopy({&dejavu, &mini, &collection}, [](const Bytes& m, unsigned index) { RunOne(m, index); });
  EXPECT_GT(cases, 500u);
}

// The same damaged copies (same seeds, same count) with what the parser reports collected
// instead of shown: every report is a failed step or call, a missing part or a font error, never
// a box; every glyph program a parsed font hands out lies inside its copy. The figures are printed
// for comparison between builds.
TEST(TtfRobustness, DamagedFontsThroughTheByteCursor) {
  QuietBoxes boxes;
  Bytes dejavu = DejaVuSeed();
  ASSERT_GT(dejavu.size(), 1000u);
  Bytes mini = MiniSeed();
  Bytes collection = TwoMemberCollection(mini);
  Figures f;
  std::vector<QfError> reports;
  EachDamagedCopy({&dejavu, &mini, &collection}, [&](const Bytes& m, unsigned index) {
    QfCollectingSink sink;
    RunOne(m, index, &f);
    reports.insert(reports.end(), sink.errors.begin(), sink.errors.end());
  });
  std::printf("font cursor run: %u copies, %u fonts (%u parsed, %u refused), %u collections with %u members "
              "(%u parsed), %u subsets, %u written, %u read back\n",
              f.copies, f.fonts, f.parsed, f.fonts - f.parsed, f.collections, f.members, f.members_parsed,
              f.subsets, f.written, f.read_back);
  EXPECT_TRUE(boxes.calls.empty());  // the collecting sinks took every report
  for (const QfError& e : reports)
    EXPECT_TRUE(e.code == QfErrorCode::kInternal || e.code == QfErrorCode::kCallFailed ||
                e.code == QfErrorCode::kWarning || e.code == QfErrorCode::kMessage)
        << e.detail;
  EXPECT_EQ(f.programs_outside, 0u);
  EXPECT_EQ(f.copies, f.fonts + f.collections);
  EXPECT_GT(f.parsed, 0u);
  EXPECT_LT(f.parsed, f.fonts);
  EXPECT_GT(f.subsets, 0u);
  EXPECT_GT(f.members_parsed, 0u);
}

}  // namespace
