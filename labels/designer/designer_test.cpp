#include "designer/designer.h"

#include <gtest/gtest.h>

#include "forms/vb_convert.h"
#include "forms/app.h"
#include "tests/temp_folder.h"

namespace {

TEST(Designer, FontListsAndWheel) {
  test::TempFolder dir;
  forms::App_Path_umlenken(dir.path());
  auto& d = forms::Loaded<designer>();
  ASSERT_GT(d.Combo_Schriftart.ListCount(), 0);
  EXPECT_EQ(d.Combo_Schriftart.Text(), "MS Sans Serif") << "the setting's default";

  // The size list holds the sizes the font really has, each once and rising, and shows 8.
  ASSERT_GT(d.txt_schriftgroesse.ListCount(), 0);
  double last = 0;
  for (int i = 0; i < d.txt_schriftgroesse.ListCount(); ++i) {
    double v = vb::CDbl(*d.txt_schriftgroesse.List(i)).value_or(-1);
    EXPECT_GT(v, last) << i;
    last = v;
  }
  EXPECT_LE(last, 61);
  EXPECT_EQ(d.txt_schriftgroesse.Text(), "8");

  d.VScroll_picsource.Max(50);
  d.VScroll_picsource.LargeChange(5);
  d.VScroll_picsource.Value(20);
  SendMessageA(d.hWnd(), WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-WHEEL_DELTA)), 0);
  EXPECT_EQ(d.VScroll_picsource.Value(), 25);
  SendMessageA(d.hWnd(), WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA), 0);
  EXPECT_EQ(d.VScroll_picsource.Value(), 20);
  d.Unload();
  forms::App_Path_umlenken("");
}

}  // namespace
