// Record bodies built and parsed, one row per record type, each also cut short or given a count
// that its body cannot hold; and the 16-bit rectangle operations.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "jobfile/records.h"
#include "jobfile/rect16.h"

namespace {

// Taking int instead of BYTE lets a row mix character literals and numbers such as 255 without
// casts, because braces reject narrowing; each value keeps its low 8 bits.
QfBytes Bytes(std::initializer_list<int> values) {
  QfBytes b;
  for (int v : values) b.push_back(static_cast<BYTE>(v));
  return b;
}
void Append(QfBytes* b, const void* data, size_t n) {
  const BYTE* p = static_cast<const BYTE*>(data);
  b->insert(b->end(), p, p + n);
}

// Builds a bitmap body in four parts: 17 prefix bytes, the 40-byte header, the colour table or
// masks, and the bits. Dib(8, 3, 2, BI_RGB, 0) gives 17 + 40 + 1024 + 2 * 4 = 1089 bytes. The
// prefix is filled with 0xCC rather than zeros, so a parser that took it for part of the header
// would read nonsense.
QfBytes Dib(int bpp, int width, int height, DWORD compression, DWORD rle_bytes) {
  QfBytes b(17, 0xCC);
  BITMAPINFOHEADER h = {};
  h.biSize = 40;
  h.biWidth = width;
  h.biHeight = height;
  h.biPlanes = 1;
  h.biBitCount = static_cast<WORD>(bpp);
  h.biCompression = compression;
  h.biSizeImage = rle_bytes;
  Append(&b, &h, sizeof h);
  // BI_BITFIELDS puts three DWORD masks behind the header. Otherwise depths below 16 have a full
  // table of 4-byte entries, 4 << 4 = 64 bytes at 4 bits, and deeper ones have none.
  const DWORD colors = compression == BI_BITFIELDS ? 12 : bpp < 16 ? (4u << bpp) : 0;
  b.resize(b.size() + colors);
  // Rows are padded to whole DWORDs: 7 pixels of 16 bits are 112 bits, (112 + 31) / 32 = 4 DWORDs,
  // so 16 bytes.
  const DWORD row = (static_cast<DWORD>(bpp) * width + 31) / 32 * 4;
  // Run-length data has no fixed row size, so its length is the caller's and matches biSizeImage.
  // A negative height marks a top-down bitmap, hence the absolute value in the row count.
  b.resize(b.size() + (compression == BI_RLE8 || compression == BI_RLE4 ? rle_bytes : row * std::abs(height)));
  return b;
}

// The first figure holds the outermost coordinates on all four sides. The second runs along y = 2
// from x = 0 and stays inside them for up to 301 points, so callers can vary its length without
// moving the bounds.
QfPathData TwoFigures(int second_points) {
  QfPathData path;
  path.flags = 1;
  path.figures.resize(2);
  path.figures[0].flags = 1 | 8;
  path.figures[0].points = {{10, 20}, {-5, 7}, {300, -40}};
  path.figures[1].flags = 16;
  for (int i = 0; i < second_points; ++i) path.figures[1].points.push_back({static_cast<std::int16_t>(i), 2});
  return path;
}

// Every record type: a body built as writers build it, which its parser takes whole, and a
// damaged form of it that the parser refuses (none for types without a layout).
TEST(Records, EveryTypeBuiltAndParsed) {
  // The two sides of the run differ in length, three ANSI characters against two wide ones, so a
  // builder or parser that confused the counts would fail. Each advance and glyph array must be as
  // long as the text it belongs to.
  QfTextRunData run;
  run.flags = kQfRunAnsi | kQfRunWide | kQfRunGlyphs | kQfRunRect;
  run.ansi = "abc";
  run.ansi_advances = {10, 11, 12};
  run.wide = L"\u00E4z";
  run.glyphs = {36, 93};
  run.wide_advances = {9, 8};
  run.position = {100, -20};
  run.rect = {1, 2, 3, 4};
  QfBytes text_run;
  ASSERT_EQ(BuildTextRun(run, &text_run), 1);

  QfGraphicsState state = {};
  state.flags = 0xF0FE;
  state.line_cap = 1;
  state.miter_limit = 4.5f;
  state.pen_color = kQfStockBlack;
  state.brush_color = 0x400000FF;
  state.fill_mode = 2;
  QfGraphicsState old_state = {};
  old_state.flags = 0x82;
  old_state.pen_color = 0x40FFFFFF;
  old_state.fill_mode = 1;
  QfTextAttr attr;
  attr.flags = 0xF8;
  attr.font_id = 0x20000100;
  attr.back_mode = 2;
  QfFontRecord font;
  font.id = 7;
  font.unicode = 1;
  font.has_transform = 1;
  lstrcpyW(font.wide.lfFaceName, L"Arial");
  QfBrushHead brush = {9, 5, 0, {}};
  QfBytes pattern_brush;
  Append(&pattern_brush, &brush, sizeof brush);
  const QfBytes dib8 = Dib(8, 3, 2, BI_RGB, 0);
  // In a brush the bitmap follows the brush head directly, without the 17 prefix bytes that a
  // bitmap record has, so they are left out of the copy.
  pattern_brush.insert(pattern_brush.end(), dib8.begin() + 17, dib8.end());
  QfBytes ddb(17, 0);
  // The 24 bytes are the 32-bit layout of a BITMAP, written as DWORDs because the struct is larger
  // in a 64-bit build. They say 16 by 2 pixels, 2 bytes per row, one plane and one bit per pixel,
  // so 2 * 2 = 4 bytes of bits follow.
  const DWORD bitmap[6] = {0, 16, 2, 2, 0x00010001, 0};
  Append(&ddb, bitmap, 24);
  ddb.resize(ddb.size() + 4);
  // One byte of the width changed (16 to 65,552 pixels): its rows, word aligned, are far more than
  // the bits, whatever the stored bytes per row say.
  QfBytes wider_ddb = ddb;
  wider_ddb[17 + 4 + 2] = 1;
  // The second DWORD is 3, the number of bytes behind it, so cutting one byte makes that count too
  // large for the body.
  QfBytes font_file = Bytes({1, 0, 0, 0, 3, 0, 0, 0, 'a', 'b', 'c'});

  struct Row {
    BYTE type;
    int unicode;
    QfBytes body;
    QfBytes damaged;  // empty: the type has no layout to damage
  };
  // Takes its argument by value, so the intact body used in the same row is left alone. It needs a
  // body of at least one byte.
  auto cut = [](QfBytes b) {
    b.pop_back();
    return b;
  };
  const QfBytes path = BuildPath(TwoFigures(4));
  // 300 points do not fit a one-byte count, so this body also takes the longer form of the count
  // through the parser.
  const QfBytes path_ex = BuildPathEx(TwoFigures(300));
  QfBytes path_more = path;
  // The figure count lies at byte 9, inside the 11 bytes that precede the first figure.
  path_more[9] = 3;  // three figures in a body of two
  // Most damaged bodies are too short, but some have a consistent length and contradict
  // themselves: BI_RLE4 with 8 bits per pixel, BI_BITFIELDS with 24, or a shape whose number of
  // points does not suit its kind (kind 7 is taken with three points and refused with two). Type
  // 37 shows that a type without a layout is taken with whatever body it has.
  const std::vector<Row> rows = {
      {OpHeader, 0, BuildHeaderBody(0xC000000C, 558), Bytes({12, 0, 0})},
      {OpBrush, 0, pattern_brush, cut(pattern_brush)},
      {OpFont, 1, BuildFontRecord(font), QfBytes(4 + sizeof(LOGFONTW) - 1)},
      {OpClipPath, 0, path, path_more},
      {OpStrokePath, 0, path, cut(path)},
      {OpFillPath, 0, path, cut(path)},
      {OpStrokeFillPath, 0, path, cut(path)},
      {OpClipRects, 0, QfBytes(16), {}},
      {OpGraphicsStateOld, 0, BuildGraphicsState(old_state, 1), cut(BuildGraphicsState(old_state, 1))},
      {OpPatBlt, 0, QfBytes(9), QfBytes(8)},
      {OpDib, 0, dib8, cut(dib8)},
      {OpDib, 0, Dib(4, 5, -3, BI_RLE4, 12), Dib(8, 5, 3, BI_RLE4, 12)},
      {OpDib, 0, Dib(16, 7, 1, BI_BITFIELDS, 0), Dib(24, 7, 1, BI_BITFIELDS, 0)},
      {OpTextAttr, 0, BuildTextAttr(attr), cut(BuildTextAttr(attr))},
      {OpText, 1, Bytes({2, 'h', 0, 'i', 0, 0, 0, 5, 0, 6, 0, 9, 0, 9, 0}), Bytes({3, 'h', 0, 'i', 0, 0, 0, 5, 0})},
      {OpTitle, 0, BuildString(L"", "Rechnung 12", 0), Bytes({'R', 'e'})},
      {OpAppName, 1, BuildString(L"WINWORD", "", 1), Bytes({'W', 0, 'I'})},
      {OpAppDataOld, 0, QfBytes(34), QfBytes(33)},
      {OpShape, 0, BuildShape(7, {{0, 0}, {10, 10}, {2, 3}}), BuildShape(7, {{0, 0}, {10, 10}})},
      {OpShape, 0, BuildShape(1, {{0, 0}, {9, 9}, {1, 1}, {2, 2}}), BuildShape(8, {{0, 0}, {1, 1}})},
      {OpDdb, 0, ddb, cut(ddb)},
      {OpDdb, 0, ddb, wider_ddb},
      {OpFontFile, 0, font_file, cut(font_file)},
      {OpTextRun, 0, text_run, cut(text_run)},
      {OpJpeg, 0, QfBytes(17), QfBytes(16)},
      {OpClipPathEx, 0, path_ex, cut(path_ex)},
      {OpFillPathEx, 0, path_ex, Bytes({0, 255})},
      {OpTrailerEnd, 0, Bytes({1, 2, 3, 4}), Bytes({1, 2, 3})},
      {OpGraphicsState, 0, BuildGraphicsState(state, 0), cut(BuildGraphicsState(state, 0))},
      {OpNameValues, 1, BuildNameValues({{L"Arial", L"Arial,Bold"}}, {}, 1), Bytes({'A', 0, 0})},
      {OpNameValues, 0, BuildNameValues({}, {{"Arial", "Helvetica"}}, 0), Bytes({'A', 0, 'H'})},
      {OpAppData, 0, Bytes({1, 0, 0, 0, 9}), Bytes({1, 0, 0})},
      {OpPageStartEx, 0, Bytes({0x80, 1, 2}), Bytes({0x80, 1})},
      {OpStringTable, 0, BuildStringTable({}, {{7, "sieben"}, {8, ""}}, 0), Bytes({7, 0, 's'})},
      {OpEndOfData, 0, {}, {}},
      {OpSaveState, 0, {}, {}},
      {37, 0, QfBytes(3), {}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE("type " + std::to_string(r.type));
    // For OpEndOfData and OpSaveState the body is empty, so data() may be null here, with a length
    // of 0.
    EXPECT_EQ(CheckRecordBody(r.type, r.body.data(), static_cast<DWORD>(r.body.size()), r.unicode, 12), 1);
    if (!r.damaged.empty()) {
      EXPECT_EQ(CheckRecordBody(r.type, r.damaged.data(), static_cast<DWORD>(r.damaged.size()), r.unicode, 12), 0);
    }
  }

  // The parsed values are the built ones.
  QfTextRun parsed;
  ASSERT_EQ(ParseTextRun(text_run.data(), static_cast<DWORD>(text_run.size()), &parsed), 1);
  EXPECT_EQ(text_run.size(), GetTextRunLength(run.flags, 3, 2));
  // The characters are taken with their count n, not as a terminated string.
  EXPECT_EQ(std::string(parsed.ansi, parsed.n), "abc");
  EXPECT_EQ(parsed.m, 2u);
  EXPECT_EQ(parsed.position.x, 100);
  EXPECT_EQ(parsed.position.y, -20);
  std::int16_t advance;
  // Elements are copied out with memcpy, so the check assumes nothing about the alignment of
  // arrays inside a packed body. Index 2 is the third advance, 12.
  std::memcpy(&advance, parsed.ansi_advances + 2, 2);
  EXPECT_EQ(advance, 12);
  std::uint16_t glyph;
  std::memcpy(&glyph, parsed.glyphs + 1, 2);
  EXPECT_EQ(glyph, 93);
  EXPECT_EQ(parsed.rect.bottom, 4);

  QfGraphicsState back;
  const QfBytes state_body = BuildGraphicsState(state, 0);
  ASSERT_EQ(ParseGraphicsState(state_body.data(), static_cast<DWORD>(state_body.size()), 0, &back), 1);
  // The comparison covers the whole struct, so fields whose flag is not set must also come back
  // exactly as the initialiser of state left them.
  EXPECT_EQ(std::memcmp(&back, &state, sizeof state), 0);

  QfPathData path_back;
  ASSERT_EQ(ParsePathEx(path_ex.data(), static_cast<DWORD>(path_ex.size()), &path_back), 1);
  ASSERT_EQ(path_back.figures.size(), 2u);
  EXPECT_EQ(path_back.figures[1].points.size(), 300u);
  ASSERT_EQ(ParsePath(path.data(), static_cast<DWORD>(path.size()), &path_back), 1);
  // 11 bytes of head, then 3 bytes per figure and 4 per point: 11 + 15 + 19 = 45.
  EXPECT_EQ(path.size(), 11u + (3 + 4 * 3) + (3 + 4 * 4));
  // TwoFigures sets no bounds, so these have to be derived from the points. Right and bottom are
  // the largest coordinates themselves, without the extra 1 that the scanned extents have.
  const Rect16 bounds = {-5, -40, 300, 20};
  EXPECT_EQ(std::memcmp(&path_back.bounds, &bounds, 8), 0);
}

TEST(Records, EdgeCasesOfTheLayouts) {
  // The second and third arguments are the ANSI and the wide count. Each call leaves one at zero,
  // to measure the two sides of a run separately.
  EXPECT_EQ(GetTextRunLength(0x80, 3, 0), 16u);
  EXPECT_EQ(GetTextRunLength(0x60, 0, 2), 20u);
  // 300 points are counted as 254 and a u16.
  const QfBytes ex = BuildPathEx(TwoFigures(300));
  // Offset of the second figure: path flags and figure count, one byte each, then the first figure
  // with its flags, its count and 3 points of 4 bytes, together 16. Its count byte is therefore
  // ex[17], and 300 is stored low byte first as 44 and 1.
  const size_t second = 1 + 1 + (1 + 1 + 12);
  EXPECT_EQ(ex[second + 1], 254);
  EXPECT_EQ(ex[second + 2] | ex[second + 3] << 8, 300);
  // Flags 0x0082: a pen colour and a fill mode, 5 bytes behind the flags.
  QfGraphicsState s = {};
  s.flags = 0x0082;
  EXPECT_EQ(BuildGraphicsState(s, 0).size(), 2u + 5u);
  // The one-byte pen width sets the pen width too.
  const QfBytes width = Bytes({0x20, 0, 7});
  ASSERT_EQ(ParseGraphicsState(width.data(), 3, 0, &s), 1);
  EXPECT_EQ(s.pen_width, 7);

  // Embedded-font references by version: 5 a plain name, 6 the id alone, 7 with marker and flags.
  struct Case {
    DWORD version;
    BYTE marker;
    BYTE flags;
    int embedded;
    DWORD index;
  };
  // The stored index is 4 in each case, but it is expected back for flags 3 and not for 5, which
  // lacks bit 2. A marker of 1 turns the same flags 3 into a plain name. Version 6 looks at
  // neither, so its reference holds even with flags 0.
  const Case cases[] = {{5, 0, 3, 0, 0}, {6, 0, 0, 1, 0}, {7, 0, 3, 1, 4}, {7, 1, 3, 0, 0}, {12, 0, 0, 0, 0},
                        {12, 0, 5, 1, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE("version " + std::to_string(c.version));
    QfFontRecord f;
    f.id = 3;
    // The CLIP_EMBEDDED bit is the same for each case, so the outcome depends on version, marker
    // and flags alone.
    f.ansi.lfClipPrecision = 0x80;
    // An embedded reference takes the place of the face name: the id in bytes 0 to 3, the marker
    // in byte 4, the flags in byte 6 and the index in bytes 8 to 11.
    BYTE* face = reinterpret_cast<BYTE*>(f.ansi.lfFaceName);
    const DWORD id = 0x20000400, index = 4;
    std::memcpy(face, &id, 4);
    face[4] = c.marker;
    face[6] = c.flags;
    std::memcpy(face + 8, &index, 4);
    // The builder is given no version; the version matters to the parser alone, which decides how
    // the face name bytes are to be read.
    const QfBytes body = BuildFontRecord(f);
    QfFontRecord back;
    ASSERT_EQ(ParseFontRecord(body.data(), static_cast<DWORD>(body.size()), 0, c.version, &back), 1);
    EXPECT_EQ(back.embedded, c.embedded);
    EXPECT_EQ(back.font_file_id, c.embedded ? id : 0u);
    EXPECT_EQ(back.collection_index, c.index);
    EXPECT_EQ(back.has_transform, 0);
  }
}

// Playback checks and measures paths and shapes without keeping their points: the scans must take
// and refuse exactly what the parsers do, for every length a body is cut to and for forged counts,
// and their extent must hold the parsed points.
TEST(Records, ScansAgreeWithTheParsers) {
  // The reference extent, with right and bottom exclusive as in a Windows RECT: the single point
  // (-3, 9) gives {-3, 9, -2, 10}. No points give the zero rectangle.
  auto extent_of = [](const std::vector<Point16>& points) {
    RECT r;
    SetRectEmpty(&r);
    for (size_t i = 0; i < points.size(); ++i) {
      const Point16& p = points[i];
      // Starting from the first point keeps the origin out of the extent; the zero rectangle alone
      // would pull (0, 0) into it.
      if (i == 0) r = {p.x, p.y, p.x, p.y};
      r.left = std::min<LONG>(r.left, p.x);
      r.top = std::min<LONG>(r.top, p.y);
      r.right = std::max<LONG>(r.right, p.x);
      r.bottom = std::max<LONG>(r.bottom, p.y);
    }
    if (!points.empty()) {
      ++r.right;
      ++r.bottom;
    }
    return r;
  };
  // A figure without points comes before one with a point, so the extent has to start at the
  // second figure and must not pick up a zero from the first.
  QfPathData empty_figure;
  empty_figure.figures.resize(2);
  empty_figure.figures[1].points = {{-3, 9}};
  QfBytes forged = BuildPathEx(TwoFigures(3));
  forged[1] = 200;  // more figures than the body holds
  QfBytes forged_points = BuildPathEx(TwoFigures(3));
  // Byte 3 is the point count of the first figure. 60 points would need 240 bytes, while the whole
  // body has 2 + 14 + 14 = 30.
  forged_points[3] = 60;  // more points in the first figure than the body holds
  const QfBytes ex_bodies[] = {BuildPathEx(TwoFigures(300)), BuildPathEx(TwoFigures(0)), BuildPathEx(empty_figure),
                               BuildPathEx(QfPathData()), forged, forged_points};
  for (const QfBytes& whole : ex_bodies) {
    // Runs from the empty body up to and including the uncut one, so each field boundary and each
    // position inside a field is tried as the end.
    for (size_t cut = 0; cut <= whole.size(); ++cut) {
      SCOPED_TRACE("path of " + std::to_string(whole.size()) + " bytes cut to " + std::to_string(cut));
      QfPathData parsed;
      const int parsed_ok = ParsePathEx(whole.data(), static_cast<DWORD>(cut), &parsed);
      // Filled with values that no expected extent has, so a refused body passes only if the scan
      // itself clears the rectangle.
      RECT extent = {1, 2, 3, 4};
      ASSERT_EQ(ScanPathEx(whole.data(), static_cast<DWORD>(cut), &extent), parsed_ok);
      std::vector<Point16> points;
      for (const QfFigure& f : parsed.figures) points.insert(points.end(), f.points.begin(), f.points.end());
      // Figures read before the parser gave up may still be in parsed; they do not count, because
      // a refused path must have a zero extent.
      const RECT expected = parsed_ok ? extent_of(points) : RECT{0, 0, 0, 0};
      EXPECT_TRUE(EqualRect(&extent, &expected));
    }
  }
  for (const QfBytes& whole : {BuildPath(TwoFigures(4)), BuildPath(TwoFigures(0))}) {
    for (size_t cut = 0; cut <= whole.size(); ++cut) {
      QfPathData parsed;
      EXPECT_EQ(ScanPath(whole.data(), static_cast<DWORD>(cut)),
                ParsePath(whole.data(), static_cast<DWORD>(cut), &parsed)) << cut;
    }
  }
  // Four points, cut to every length, offer each kind bodies with fewer points as well, so kinds
  // that need different numbers of points share one body.
  for (int kind = 0; kind <= 8; ++kind) {
    const QfBytes whole = BuildShape(static_cast<BYTE>(kind), {{5, -6}, {-7, 8}, {9, 10}, {0, 0}});
    for (size_t cut = 0; cut <= whole.size(); ++cut) {
      SCOPED_TRACE("shape " + std::to_string(kind) + " cut to " + std::to_string(cut));
      BYTE parsed_kind = 0;
      std::vector<Point16> points;
      const int parsed_ok = ParseShape(whole.data(), static_cast<DWORD>(cut), &parsed_kind, &points);
      RECT extent;
      ASSERT_EQ(ScanShape(whole.data(), static_cast<DWORD>(cut), &extent), parsed_ok);
      // This is compared for refused bodies too. The extent is uninitialised before the call, so
      // ScanShape has to set it even when it returns 0, and it must match whatever points the
      // parser left.
      const RECT expected = extent_of(points);
      EXPECT_TRUE(EqualRect(&extent, &expected));
    }
  }
}

TEST(Rect16Operations, Table) {
  struct Case {
    const char* what;
    std::function<Rect16()> op;
    Rect16 expected;
  };
  const Rect16 a = {0, 0, 10, 10};
  const Rect16 b = {10, 0, 20, 10};
  // Inflate and offset return the pointer they were given, and these rows read the result through
  // it. The union row shows that kEmptyBoundsRect16 changes nothing when joined to a rectangle. In
  // the conversion row 40000 wraps to 40000 - 65536 = -25536.
  const Case cases[] = {
      {"normalise", [] { Rect16 r = {5, 9, 1, 2}; NormalizeRect16(&r); return r; }, {1, 2, 5, 9}},
      {"inflate", [&] { Rect16 r = a; return *InflateRect16(&r, 2, 3); }, {-2, -3, 12, 13}},
      {"offset", [&] { Rect16 r = a; return *OffsetRect16(&r, -1, 4); }, {-1, 4, 9, 14}},
      {"union with the empty start", [&] { Rect16 r; UnionRect16(a, kEmptyBoundsRect16, &r); return r; }, a},
      {"extend", [] { Rect16 r = kEmptyBoundsRect16; ExtendRect16({3, -4}, &r); ExtendRect16({-1, 9}, &r); return r; },
       {-1, -4, 3, 9}},
      {"low 16 bits", [] { Rect16 r; RectToRect16({40000, 0, 1, 1}, &r, 0); return r; }, {-25536, 0, 1, 1}},
      {"normalised conversion", [] { Rect16 r; RectToRect16({5, 5, 1, 1}, &r, 1); return r; }, {1, 1, 5, 5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Rect16 r = c.op();
    // A bytewise comparison is enough because Rect16 is packed to 8 bytes and has no padding.
    EXPECT_EQ(std::memcmp(&r, &c.expected, sizeof r), 0)
        << r.left << "," << r.top << "," << r.right << "," << r.bottom;
  }
  Rect16 out;
  EXPECT_EQ(IntersectRect16(a, b, &out), 0);  // touching along an edge
  // The overlap is {5, 5, 10, 10}; the null out pointer asks for the test alone.
  EXPECT_EQ(IntersectRect16(a, {5, 5, 15, 15}, nullptr), 1);
  POINT p;
  Point16ToPoint({-1, 5}, &p);
  EXPECT_EQ(p.x, -1);
  EXPECT_EQ(p.y, 5);
  Point16 q;
  // 70000 - 65536 = 4464, and the negative value wraps the other way by the same amount.
  PointToPoint16({70000, -70000}, &q);
  EXPECT_EQ(q.x, 4464);
  EXPECT_EQ(q.y, -4464);
  RECT r;
  Rect16ToRect({-3, -2, 1, 0}, &r);
  EXPECT_EQ(r.left, -3);
  EXPECT_EQ(r.top, -2);
}

}  // namespace
