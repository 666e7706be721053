// Measuring text without a window: the screen context follows the font selected into it, outline
// metrics come only from outline fonts, and the font description starts with the package's face.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "base/gdi.h"
#include "common/globals.h"
#include "window/log_font.h"
#include "window/metrics_dc.h"

namespace {

class TextMetrics : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_EQ(InitCommonLibrary(GetModuleHandleA(nullptr)), 1); }
  static void TearDownTestSuite() { FreeResourceDll(); }
};

HFONT MakeFont(HDC dc, const char* face, int points, int weight) {
  LOGFONTA lf{};
  lf.lfHeight = -MulDiv(points, GetDeviceCaps(dc, LOGPIXELSY), 72);
  lf.lfWeight = weight;
  lf.lfCharSet = DEFAULT_CHARSET;
  lstrcpynA(lf.lfFaceName, face, LF_FACESIZE);
  return CreateFontIndirectA(&lf);
}

int LineHeightAsGdiSays(HDC dc) {
  TEXTMETRICA tm{};
  EXPECT_TRUE(GetTextMetricsA(dc, &tm));
  return tm.tmHeight + tm.tmExternalLeading;
}

TEST_F(TextMetrics, TheScreenContextKnowsTheLineHeightOfTheSelectedFont) {
  CScreenDC dc;
  ASSERT_NE(dc.GetSafeHdc(), nullptr);
  EXPECT_GT(dc.GetLineHeight(), 0) << "the default font's";
  EXPECT_EQ(dc.GetLineHeight(), LineHeightAsGdiSays(dc));

  gdi::Font bold10(MakeFont(dc, "Arial", 10, FW_BOLD)), regular20(MakeFont(dc, "Arial", 20, FW_NORMAL));
  ASSERT_TRUE(bold10 && regular20);
  const HFONT original = dc.SelectFont(bold10.get());
  const int small = dc.GetLineHeight();
  EXPECT_EQ(small, LineHeightAsGdiSays(dc));
  EXPECT_GE(dc.GetMetrics().tmWeight, FW_SEMIBOLD);
  EXPECT_GT(dc.GetCharWidth('W'), dc.GetCharWidth('i'));

  // Selected as an object, the font is watched just the same.
  EXPECT_EQ(dc.SelectObject(regular20.get()), bold10.get());
  EXPECT_EQ(dc.GetLineHeight(), LineHeightAsGdiSays(dc));
  EXPECT_GT(dc.GetLineHeight(), small);
  EXPECT_LT(dc.GetMetrics().tmWeight, FW_SEMIBOLD);
  dc.SelectFont(original);
}

TEST_F(TextMetrics, OutlineMetricsComeOnlyFromOutlineFonts) {
  CScreenDC dc;
  gdi::Font outline(MakeFont(dc, "Arial", 12, FW_NORMAL));
  const HFONT original = dc.SelectFont(outline.get());
  ASSERT_TRUE(dc.GetMetrics().tmPitchAndFamily & TMPF_TRUETYPE);
  OutlineMetricsPtr block = dc.NewOutlineTextMetrics();
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(block->otmSize, GetOutlineTextMetricsA(dc, 0, nullptr));
  EXPECT_EQ(block->otmTextMetrics.tmHeight, dc.GetMetrics().tmHeight);

  // A raster font has none. The prefix has no raster font of its own: Wine's Courier comes from
  // its fonts package, for this process only.
  const char* raster_file = "Z:\\usr\\share\\wine\\fonts\\coure.fon";
  ASSERT_GT(AddFontResourceExA(raster_file, FR_PRIVATE, nullptr), 0) << raster_file;
  {
    gdi::Font raster(MakeFont(dc, "Courier", 10, FW_NORMAL));
    dc.SelectFont(raster.get());
    char face[LF_FACESIZE] = {};
    GetTextFaceA(dc, LF_FACESIZE, face);
    ASSERT_STREQ(face, "Courier");
    ASSERT_EQ(dc.GetMetrics().tmPitchAndFamily & (TMPF_TRUETYPE | TMPF_VECTOR), 0) << "a raster font";
    EXPECT_GT(dc.GetLineHeight(), 0);
    EXPECT_EQ(dc.NewOutlineTextMetrics(), nullptr);
    dc.SelectFont(original);
  }
  RemoveFontResourceExA(raster_file, FR_PRIVATE, nullptr);
}

TEST_F(TextMetrics, AFontDescriptionStartsWithThePackageFace) {
  CLogFont font;
  EXPECT_STREQ(font.GetRuntimeClass()->m_lpszClassName, "CLogFont");
  EXPECT_TRUE(font.IsKindOf(RUNTIME_CLASS(CObject)));
  EXPECT_STREQ(font.FaceName, "Arial") << "resource string 10047";
  EXPECT_STREQ(font.FaceName, CommonGlobals.DefaultFontFace);
  EXPECT_EQ(font.Size, 12);
  EXPECT_EQ(font.CharSet, DEFAULT_CHARSET);
  EXPECT_EQ(font.Bold + font.Underline + font.Italic + font.StrikeOut + font.Escapement, 0);

  CLogFont other;
  other.FaceName = "Courier New";
  other.Size = 9;
  other.Bold = other.Underline = other.Italic = other.StrikeOut = 1;
  other.Escapement = 900;
  other.CharSet = 0;
  font = other;
  font = font;
  EXPECT_STREQ(font.FaceName, "Courier New");
  EXPECT_EQ(std::to_string(font.Size) + std::to_string(font.Bold) + std::to_string(font.Underline) +
                std::to_string(font.Italic) + std::to_string(font.StrikeOut) + " " + std::to_string(font.Escapement) +
                " " + std::to_string(font.CharSet),
            "91111 900 0");
}

}  // namespace
