// Test fixtures of the conversion: the job-file generator of the job file's tests (pages of
// records, play_fixture.h), and a white canvas to draw on.
#pragma once

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "jobfile/jobformat.h"
#include "jobfile/play_fixture.h"
#include "jobfile/qffile.h"
#include "jobfile/records.h"
#include "tests/white_canvas.h"

namespace convert_fixture {

using play_fixture::Bytes;
using play_fixture::Put16;
using play_fixture::Put32;
using play_fixture::PutRect;
inline QfColor Rgb(COLORREF c) { return kQfRgbColor | (c & 0xFFFFFF); }

using play_fixture::GdiWidths;

using play_fixture::Box;
using play_fixture::JobPage;
using play_fixture::Polygon;
using play_fixture::WriteConvertJob;

using Canvas = test::WhiteCanvas;

}  // namespace convert_fixture
