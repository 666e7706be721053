// Scales of containers: fixed modes, the user scale and switching between them at run time.
#include "forms/units.h"

#include <gtest/gtest.h>

namespace {

class UnitsTest : public ::testing::Test {
 protected:
  void SetUp() override { forms::TwipsPerPixel_festlegen(15); }
  void TearDown() override { forms::TwipsPerPixel_festlegen(0); }
};

TEST_F(UnitsTest, FixedModesConvertBothWays) {
  struct Case {
    int mode;
    double value;  // in the mode's unit
    double twips;
  } cases[] = {
      {forms::vbTwips, 1234.5, 1234.5},  {forms::vbPixels, 10, 150},      {forms::vbMillimeters, 25.4, 1440},
      {forms::vbPoints, 3, 60},          {forms::vbInches, 0.5, 720},     {forms::vbCentimeters, 2.54, 1440},
      {forms::vbMillimeters, -1, -1440 / 25.4},
  };
  for (const auto& c : cases) {
    forms::Scale s;
    ASSERT_TRUE(s.SetMode(c.mode, 3000, 2000)) << c.mode;
    EXPECT_NEAR(s.XToTwips(c.value, 3000), c.twips, 1e-9) << c.mode;
    EXPECT_NEAR(s.HToTwips(c.value, 2000), c.twips, 1e-9) << c.mode;
    EXPECT_NEAR(s.XFromTwips(c.twips, 3000), c.value, 1e-9) << c.mode;
    EXPECT_NEAR(s.Width(3000), 3000 / (c.twips / c.value), 1e-9) << c.mode;
  }
  forms::Scale s;
  EXPECT_FALSE(s.SetMode(4711, 3000, 2000));
  EXPECT_EQ(s.Mode(), forms::vbTwips);
}

// The designer sets ScaleHeight = 512 on a millimetre canvas: the height becomes a user scale,
// the width keeps its millimetres.
TEST_F(UnitsTest, SettingOneExtentMakesAUserScaleAndKeepsTheOtherAxis) {
  const double cw = 1440 / 25.4 * 100, ch = 1440 / 25.4 * 50;  // a 100 x 50 mm client
  forms::Scale s;
  s.SetMode(forms::vbMillimeters, cw, ch);
  ASSERT_TRUE(s.SetHeight(512, cw, ch));
  EXPECT_EQ(s.Mode(), forms::vbUser);
  EXPECT_NEAR(s.Width(cw), 100, 1e-9);
  EXPECT_NEAR(s.Height(ch), 512, 1e-9);
  EXPECT_NEAR(s.YToTwips(256, ch), ch / 2, 1e-9);
  EXPECT_NEAR(s.XToTwips(50, cw), cw / 2, 1e-9);
  // The user scale stretches with the client: same units, twice the twips.
  EXPECT_NEAR(s.YToTwips(256, 2 * ch), ch, 1e-9);
  EXPECT_FALSE(s.SetHeight(0, cw, ch));
  // An origin moves positions, not sizes.
  s.SetTop(100, cw, ch);
  EXPECT_NEAR(s.YToTwips(100, ch), 0, 1e-9);
  EXPECT_NEAR(s.YFromTwips(0, ch), 100, 1e-9);
  EXPECT_NEAR(s.HToTwips(512, ch), ch, 1e-9);
  // Back to a fixed mode: origin gone.
  s.SetMode(forms::vbPixels, cw, ch);
  EXPECT_EQ(s.Top(), 0);
  EXPECT_NEAR(s.YToTwips(2, ch), 30, 1e-9);
}

}  // namespace
