// A white canvas of the test page's size: what GDI draws there is the reference a played-back page
// is compared with.
#pragma once

#include "driver/testdata/test_page.h"
#include "tests/white_canvas.h"

namespace driver_test {

class PageCanvas : public test::WhiteCanvas {
 public:
  PageCanvas() : WhiteCanvas(kPageWidth, kPageHeight) {}
};

}  // namespace driver_test
