// Tests: the objects and clip of a device context, taken before a page is drawn and compared after
// it: the page renderer gives the DC back as it found it.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include "base/gdi.h"

struct DcObjects {
  explicit DcObjects(HDC dc)
      : brush(GetCurrentObject(dc, OBJ_BRUSH)),
        pen(GetCurrentObject(dc, OBJ_PEN)),
        font(GetCurrentObject(dc, OBJ_FONT)),
        clip(CreateRectRgn(0, 0, 0, 0)) {
    has_clip = GetClipRgn(dc, clip.get());
  }
  void ExpectSame(const DcObjects& o) const {
    EXPECT_EQ(brush, o.brush);
    EXPECT_EQ(pen, o.pen);
    EXPECT_EQ(font, o.font);
    EXPECT_EQ(has_clip, o.has_clip);
    if (has_clip == 1 && o.has_clip == 1) { EXPECT_TRUE(EqualRgn(clip.get(), o.clip.get())); }
  }
  HGDIOBJ brush, pen, font;
  gdi::Region clip;
  int has_clip = 0;
};
