// The clip state's transitions between its four kinds, the rectangle and ellipse paths it makes,
// and the path helpers over QfPath and QfPathEx bodies. Expected bodies are built with the record
// builders of records.h, which know nothing of the clip.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "jobfile/qfclip.h"
#include "jobfile/qffile.h"
#include "jobfile/records.h"

namespace {

using Bytes = std::vector<BYTE>;

QfFigure Figure(BYTE flags, std::vector<Point16> points) { return QfFigure{flags, std::move(points)}; }

QfFigure RectFigure(Rect16 r) {
  // The corners run from top left to top right and around. The rectangle is taken as given, so
  // tests that expect a normalised figure must pass one, as they do with kBn in place of kB.
  return Figure(11, {{r.left, r.top}, {r.right, r.top}, {r.right, r.bottom}, {r.left, r.bottom}});
}

Bytes Path(BYTE flags, std::vector<QfFigure> figures) {
  QfPathData p;
  p.flags = flags;
  p.figures = std::move(figures);
  return BuildPath(p);
}

Bytes PathEx(BYTE flags, std::vector<QfFigure> figures) {
  QfPathData p;
  p.flags = flags;
  p.figures = std::move(figures);
  return BuildPathEx(p);
}

// The clip's form of an extended path: the figure count always in three bytes.
Bytes ClipPathEx(BYTE flags, std::vector<QfFigure> figures) {
  const Bytes built = PathEx(flags, figures);
  const DWORD n = static_cast<DWORD>(figures.size());
  // The built body starts with the flags and a count that takes one byte up to 253 and three above
  // that, so two or four bytes are dropped and a four-byte head goes in their place. One triangle
  // builds to 2 + 2 + 12 = 16 bytes and comes out as 18.
  const DWORD skip = n <= 253 ? 2 : 4;
  Bytes b(built.size() - skip + 4);
  b[0] = flags;
  b[1] = 254;
  // The count follows the marker 254 low byte first, so two bytes limit this helper to 65535
  // figures.
  b[2] = static_cast<BYTE>(n);
  b[3] = static_cast<BYTE>(n >> 8);
  std::memcpy(b.data() + 4, built.data() + skip, built.size() - skip);
  return b;
}

Bytes RectBytes(std::vector<Rect16> rects) {
  // A rectangle block is the raw memory of the Rect16 values, eight bytes each. Nothing is
  // normalised here, so kB appears with its corners as they were given.
  const BYTE* p = reinterpret_cast<const BYTE*>(rects.data());
  return Bytes(p, p + rects.size() * sizeof(Rect16));
}

// A rectangle figure in the extended form uses the three-byte point count, as the clip writes it.
Bytes RectFiguresEx(std::vector<Rect16> rects) {
  Bytes b;
  for (Rect16 r : rects) {
    // Figure flags, the marker 254 and the count 4 in two bytes make a four-byte head. With four
    // points of four bytes, each rectangle takes 20 bytes.
    b.insert(b.end(), {11, 254, 4, 0});
    for (Point16 p : RectFigure(r).points) {
      const BYTE* q = reinterpret_cast<const BYTE*>(&p);
      b.insert(b.end(), q, q + 4);
    }
  }
  return b;
}

const Rect16 kA = {10, 20, 30, 40};
const Rect16 kB = {50, 60, 5, 15};  // not normalised: becomes {5, 15, 50, 60}
const Rect16 kBn = {5, 15, 50, 60};
// Figure flags 3 lack the 8 that a rectangle figure's 11 contains. The tests below treat a
// four-point figure without it as not closed.
const QfFigure kTriangle = Figure(3, {{0, 0}, {100, 0}, {50, 80}});
// The negative x shows whether coordinates are read as signed: the bounds test expects -5 as the
// left edge.
const QfFigure kLine = Figure(5, {{-5, 7}, {9, 9}});

// One row of the transition table. The steps run on a fresh clip, and kind is 0 for no clip, 11
// for a path, 12 for rectangles and 33 for an extended path. The expected block is a function,
// built when the row is checked; for kind 0 it is not compared.
struct ClipCase {
  const char* name;
  std::function<int(CQfClip&)> steps;  // returns the last step's result
  int result;
  BYTE kind;
  std::function<Bytes()> block;
};

// Logs which clip operation a clip is handed to, and with how much.
class ClipPlayer : public CQfFile {
 public:
  // Each operation overwrites this text, so it shows the last call and not how many there were.
  std::string heard;

 protected:
  int ClipNone() override { return heard = "none", 1; }
  int ClipPath(const BYTE*, DWORD n) override { return heard = "path " + std::to_string(n), 1; }
  int ClipPathEx(const BYTE*, DWORD n) override { return heard = "pathex " + std::to_string(n), 1; }
  // This operation returns 0 where the other three return 1, so the test can tell that ApplyClip
  // passes the operation's result on instead of reporting success by itself.
  int ClipRects(const Rect16*, DWORD n) override { return heard = "rects " + std::to_string(n), 0; }
};

TEST(QfClip, TransitionsBetweenKinds) {
  const Bytes triangle = Path(1, {kTriangle});
  const Bytes line = Path(2, {kLine});  // an "ellipse" flag that merging clears
  const Bytes triangle_ex = PathEx(1, {kTriangle});
  const Bytes line_ex = PathEx(2, {kLine});
  auto set_path = [](const Bytes& b) { return [b](CQfClip& c) { return c.SetPath(b.data(), static_cast<DWORD>(b.size())); }; };
  auto set_ex = [](const Bytes& b) { return [b](CQfClip& c) { return c.SetPathEx(b.data(), static_cast<DWORD>(b.size())); }; };
  // The second step runs only if the first returned nonzero, so a result of 1 means that both
  // succeeded. A damaged second step gives 0 after the first has already changed the clip.
  auto then = [](std::function<int(CQfClip&)> a, std::function<int(CQfClip&)> b) {
    return [a, b](CQfClip& c) { return a(c) && b(c); };
  };
  auto rects = [](std::vector<Rect16> r) {
    return [r](CQfClip& c) { return c.SetRects(r.data(), static_cast<DWORD>(r.size())); };
  };
  Bytes damaged = triangle;
  // The path head takes 11 bytes, so the first figure has its flags at 11 and the low byte of its
  // point count at 12. The claimed 200 points would need 800 bytes where 12 are present.
  damaged[12] = 200;  // the figure claims more points than the body holds

  // Rectangles stay as given while the clip is a rectangle list and are normalised once they
  // become figures, which is why kB is expected in the first form and kBn in the second. Flag 2 is
  // cleared when figures are merged, but a path that stands alone keeps it: the ignored path case
  // still expects flags 2. An ignored step returns 1, a damaged one 0.
  const ClipCase cases[] = {
      {"rects twice: one list", then(rects({kA}), rects({kB})), 1, 12, [] { return RectBytes({kA, kB}); }},
      {"path on nothing", set_path(triangle), 1, 11, [&] { return triangle; }},
      {"path on rects: rect figures first", then(rects({kA, kB}), set_path(triangle)), 1, 11,
       [] { return Path(1, {RectFigure(kA), RectFigure(kBn), kTriangle}); }},
      {"rects on path: appended as figures", then(set_path(triangle), rects({kB})), 1, 11,
       [] { return Path(1, {kTriangle, RectFigure(kBn)}); }},
      {"two paths: flags joined, ellipse bit cleared", then(set_path(triangle), set_path(line)), 1, 11,
       [] { return Path(1, {kTriangle, kLine}); }},
      {"extended path on nothing: three-byte count", set_ex(triangle_ex), 1, 33,
       [] { return ClipPathEx(1, {kTriangle}); }},
      {"extended path on rects", then(rects({kA}), set_ex(line_ex)), 1, 33,
       [&] {
         // The flags are 0 because merging cleared the 2 that line_ex carried. The count covers
         // the rectangle figure and the line together.
         Bytes b = {0, 254, 2, 0};
         const Bytes r = RectFiguresEx({kA});
         b.insert(b.end(), r.begin(), r.end());
         const Bytes l = PathEx(0, {kLine});
         // Skips the flags and the one-byte count of the line's own body, leaving its bare figure
         // to append.
         b.insert(b.end(), l.begin() + 2, l.end());
         return b;
       }},
      {"two extended paths", then(set_ex(triangle_ex), set_ex(line_ex)), 1, 33,
       [] { return ClipPathEx(1, {kTriangle, kLine}); }},
      {"rects on extended path", then(set_ex(line_ex), rects({kA})), 1, 33,
       [] {
         Bytes b = ClipPathEx(0, {kLine});
         // The helper counted one figure, the line. The low count byte is raised to 2 for the
         // rectangle appended behind it.
         b[2] = 2;
         const Bytes r = RectFiguresEx({kA});
         b.insert(b.end(), r.begin(), r.end());
         return b;
       }},
      {"path on extended path: ignored", then(set_ex(line_ex), set_path(triangle)), 1, 33,
       [] { return ClipPathEx(2, {kLine}); }},
      {"extended path on path: ignored", then(set_path(triangle), set_ex(line_ex)), 1, 11, [&] { return triangle; }},
      {"damaged path: clip unchanged", then(rects({kA}), set_path(damaged)), 0, 12, [] { return RectBytes({kA}); }},
      {"rectangle shape", [](CQfClip& c) { return c.AddClip(6, kB); }, 1, 12, [] { return RectBytes({kB}); }},
      {"other shape: no clip", [](CQfClip& c) { return c.SetRects(&kA, 1) && c.AddClip(5, kA); }, 1, 0,
       [] { return Bytes(); }},
  };
  for (const ClipCase& c : cases) {
    SCOPED_TRACE(c.name);
    CQfClip clip;
    EXPECT_EQ(c.steps(clip), c.result);
    EXPECT_EQ(clip.GetKind(), c.kind);
    if (c.kind != 0) {
      EXPECT_EQ(clip.GetBlock(), c.block());
    }
    // What a kind-11 or kind-33 clip holds parses as a path of its kind.
    QfPathData parsed;
    if (c.kind == 11) {
      EXPECT_EQ(ParsePath(clip.GetBlock().data(), static_cast<DWORD>(clip.GetBlock().size()), &parsed), 1);
    } else if (c.kind == 33) {
      EXPECT_EQ(ParsePathEx(clip.GetBlock().data(), static_cast<DWORD>(clip.GetBlock().size()), &parsed), 1);
    }
    // Each kind goes to its own clip operation, whose result comes back.
    ClipPlayer player;
    const DWORD size = static_cast<DWORD>(clip.GetBlock().size());
    // Rectangles are announced by number, the two path kinds by bytes. A block of two rectangles
    // has 16 bytes and must be heard as "rects 2".
    const std::string want = c.kind == 11   ? "path " + std::to_string(size)
                             : c.kind == 12 ? "rects " + std::to_string(size / 8)
                             : c.kind == 33 ? "pathex " + std::to_string(size)
                                            : "none";
    EXPECT_EQ(player.ApplyClip(clip), c.kind == 12 ? 0 : 1);
    EXPECT_EQ(player.heard, want);
    CQfClip copy;
    copy.Copy(clip);
    EXPECT_EQ(copy.GetKind(), clip.GetKind());
    EXPECT_EQ(copy.GetBlock(), clip.GetBlock());
    copy.Reset();
    EXPECT_EQ(copy.GetKind(), 0);
    EXPECT_TRUE(copy.GetBlock().empty());
  }
}

TEST(QfClip, EllipseAndRectanglePaths) {
  CQfClip clip;
  ASSERT_EQ(clip.AddClip(4, Rect16{90, 90, 0, 0}), 1);  // normalised first
  const Bytes& b = clip.GetBlock();
  // 11 bytes of path head, 3 of figure head and 13 points of 4 bytes make 66.
  ASSERT_EQ(b.size(), 66u);
  QfPathData p;
  ASSERT_EQ(ParsePath(b.data(), 66, &p), 1);
  // Bit 1 marks a Bézier path and bit 2 an ellipse; a clip ellipse carries both.
  EXPECT_EQ(p.flags, 3);
  const Rect16 square = {0, 0, 90, 90};
  EXPECT_EQ(std::memcmp(&p.bounds, &square, 8), 0);
  ASSERT_EQ(p.figures.size(), 1u);
  EXPECT_EQ(p.figures[0].flags, 27);
  // A start point and four curves of three points each, going right, top, left, bottom and back to
  // the start. The control points fit the usual circle factor 0.5523: for radius 45 it gives
  // 24.85, so 45 - 24.85 is about 20 and 45 + 24.85 about 70.
  const std::vector<Point16> want = {{90, 45}, {90, 20}, {70, 0}, {45, 0}, {20, 0}, {0, 20}, {0, 45},
                                     {0, 70}, {20, 90}, {45, 90}, {70, 90}, {90, 70}, {90, 45}};
  ASSERT_EQ(p.figures[0].points.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(p.figures[0].points[i].x, want[i].x) << i;
    EXPECT_EQ(p.figures[0].points[i].y, want[i].y) << i;
  }

  // n rectangles: 11 + 19 n and 4 + 20 n bytes, normalised figures, bounds their union.
  const std::vector<Rect16> rects = {kA, kB, {-300, -2, -100, 400}};
  Bytes path, ex;
  ASSERT_EQ(CQfClip::RectToPath(rects.data(), 3, &path), 1);
  ASSERT_EQ(CQfClip::RectToPathEx(rects.data(), 3, &ex), 1);
  // A rectangle figure has 3 head bytes and 16 of points here, against 4 and 16 in the extended
  // form. Three rectangles therefore give 68 and 64 bytes.
  EXPECT_EQ(path.size(), 11u + 19 * 3);
  EXPECT_EQ(ex.size(), 4u + 20 * 3);
  EXPECT_EQ(path, Path(0, {RectFigure(kA), RectFigure(kBn), RectFigure({-300, -2, -100, 400})}));
  Bytes want_ex = {0, 254, 3, 0};
  const Bytes figures = RectFiguresEx({kA, kBn, {-300, -2, -100, 400}});
  want_ex.insert(want_ex.end(), figures.begin(), figures.end());
  EXPECT_EQ(ex, want_ex);
  EXPECT_EQ(GetPathExSize(ex.data(), static_cast<DWORD>(ex.size())), ex.size());
}

TEST(QfPathHelpers, SizesAndParts) {
  // 300 points exceed the 253 that fit a one-byte count, which forces the three-byte form in the
  // extended body.
  std::vector<Point16> many(300);
  for (int i = 0; i < 300; ++i) many[i] = {static_cast<std::int16_t>(i), static_cast<std::int16_t>(-i)};
  const Bytes path = Path(0, {kTriangle, kLine});
  const Bytes ex = PathEx(0, {kTriangle, Figure(1, many)});
  ASSERT_EQ(ex[1], 2);
  ASSERT_EQ(ex[2 + 2 + 12 + 1], 254);  // the 300-point figure's count in three bytes
  struct Case {
    const char* name;
    Bytes body;
    bool extended;
    DWORD size;  // 0: damaged
  };
  Bytes long_count = ex;
  // Offset 18 is the low byte of the second figure's count, 0x2C for 300 points. With 0x2D the
  // figure needs 1204 bytes of points while 1200 remain.
  long_count[2 + 2 + 12 + 2] = 0x2D;  // 301 points claimed
  Bytes count_255 = ex;
  count_255[1] = 255;
  // A size covers the path itself, so the byte behind the first path does not change its 37. The
  // head-only body is one byte short of the 11-byte head. The extended cut at 18 bytes ends right
  // after the marker 254, before the two count bytes.
  const Case cases[] = {
      {"path", path, false, 11 + 3 + 12 + 3 + 8},
      {"path with a byte behind", [&] { Bytes b = path; b.push_back(0); return b; }(), false, 11 + 3 + 12 + 3 + 8},
      {"path cut short", Bytes(path.begin(), path.end() - 1), false, 0},
      {"path head only", Bytes(path.begin(), path.begin() + 10), false, 0},
      {"extended", ex, true, 2 + (2 + 12) + (4 + 1200)},
      {"extended cut inside a count", Bytes(ex.begin(), ex.begin() + 18), true, 0},
      {"extended point count too large", long_count, true, 0},
      {"extended count byte 255", count_255, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const DWORD n = static_cast<DWORD>(c.body.size());
    EXPECT_EQ(c.extended ? GetPathExSize(c.body.data(), n) : GetPathSize(c.body.data(), n), c.size);
  }
  DWORD first = 0, count = 0, size = 0;
  ASSERT_EQ(GetPathExParts(ex.data(), static_cast<DWORD>(ex.size()), &first, &count, &size), 1);
  // The first figure starts behind the flags and a one-byte count. With a three-byte count, as the
  // clip writes it, the head would take four bytes.
  EXPECT_EQ(first, 2u);
  EXPECT_EQ(count, 2u);
  EXPECT_EQ(size, ex.size() - 2);

  const struct {
    BYTE type;
    int stroke, fill;
  } kinds[] = {{15, 1, 0}, {16, 0, 1}, {17, 1, 1}, {34, 1, 0}, {35, 0, 1}, {36, 1, 1}, {33, 0, 0}, {11, 0, 0}};
  for (const auto& k : kinds) {
    // Starting from -1 shows that both outputs are set even for the types where the function
    // returns 0.
    int stroke = -1, fill = -1;
    EXPECT_EQ(PathKindFlags(k.type, &stroke, &fill), k.stroke || k.fill) << int(k.type);
    EXPECT_EQ(stroke, k.stroke) << int(k.type);
    EXPECT_EQ(fill, k.fill) << int(k.type);
  }
}

TEST(QfPathHelpers, RectangleFigures) {
  struct Case {
    const char* name;
    BYTE path_flags;
    std::vector<QfFigure> figures;
    int rect;  // expected from the record test
  };
  // Every row that expects 1 describes the same rectangle, 10, 20, 30, 40, so the loop can compare
  // with fixed numbers whatever corner and direction the figure starts with. The skewed row moves
  // one corner down by a single unit.
  const Case cases[] = {
      {"clockwise, horizontal edge first", 0, {RectFigure(kA)}, 1},
      {"counter-clockwise, vertical edge first", 0,
       {Figure(11, {{30, 40}, {30, 20}, {10, 20}, {10, 40}})}, 1},
      {"extra figure flags", 0, {Figure(15, {{10, 20}, {10, 40}, {30, 40}, {30, 20}})}, 1},
      {"not closed", 0, {Figure(3, {{10, 20}, {30, 20}, {30, 40}, {10, 40}})}, 0},
      {"five points", 0, {Figure(11, {{10, 20}, {30, 20}, {30, 40}, {10, 40}, {10, 20}})}, 0},
      {"skewed", 0, {Figure(11, {{10, 20}, {30, 21}, {30, 40}, {10, 40}})}, 0},
      {"Bézier path", 1, {RectFigure(kA)}, 0},
      {"two figures", 0, {RectFigure(kA), RectFigure(kA)}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes path = Path(c.path_flags, c.figures);
    const Bytes ex = PathEx(c.path_flags, c.figures);
    RECT r = {};
    EXPECT_EQ(IsRectPathRecord(path.data(), static_cast<DWORD>(path.size()), &r), c.rect);
    if (c.rect) {
      EXPECT_TRUE(r.left == 10 && r.top == 20 && r.right == 30 && r.bottom == 40);
    }
    // A null rectangle pointer asks for the answer alone.
    EXPECT_EQ(IsRectPathExRecord(ex.data(), static_cast<DWORD>(ex.size()), nullptr), c.rect);
    // The figure test alone ignores the path's flags and figure count.
    const int figure_rect = c.figures[0].points.size() == 4 && (c.figures[0].flags & 11) == 11 &&
                            std::string(c.name) != "skewed";
    // The offsets 11 and 2 step over the path heads to the first figure. In the two-figure row the
    // second figure remains behind it and must not disturb the result.
    EXPECT_EQ(IsRectPath(path.data() + 11, static_cast<DWORD>(path.size() - 11), nullptr), figure_rect);
    EXPECT_EQ(IsRectPathEx(ex.data() + 2, static_cast<DWORD>(ex.size() - 2), nullptr), figure_rect);
  }
  // The clip's rectangle figures carry a three-byte point count, which the extended test refuses;
  // and a figure cut short is no rectangle.
  const Bytes clip_figure = RectFiguresEx({kA});
  EXPECT_EQ(IsRectPathEx(clip_figure.data(), static_cast<DWORD>(clip_figure.size()), nullptr), 0);
  const Bytes path = Path(0, {RectFigure(kA)});
  EXPECT_EQ(IsRectPathRecord(path.data(), static_cast<DWORD>(path.size() - 1), nullptr), 0);
  // The figure has 3 + 16 = 19 bytes, so 18 cut into its last coordinate.
  EXPECT_EQ(IsRectPath(path.data() + 11, 18, nullptr), 0);
}

TEST(QfPathHelpers, SimplifyPolyline) {
  struct Case {
    const char* name;
    std::vector<POINT> in, out;
  };
  // Points are merged along horizontal or vertical runs in one direction. The first point after a
  // corner stays: behind the corner at (0, 5), (4, 5) is kept while (8, 5) gives way to (9, 5).
  const Case cases[] = {
      {"repeat dropped, run merged", {{0, 0}, {0, 0}, {5, 0}, {10, 0}, {10, 5}}, {{0, 0}, {10, 0}, {10, 5}}},
      {"vertical run", {{3, 0}, {3, 4}, {3, 9}, {3, 20}, {8, 20}}, {{3, 0}, {3, 20}, {8, 20}}},
      {"turning back is kept", {{0, 0}, {5, 0}, {3, 0}}, {{0, 0}, {5, 0}, {3, 0}}},
      {"diagonal points all kept", {{0, 0}, {1, 1}, {2, 2}}, {{0, 0}, {1, 1}, {2, 2}}},
      {"run after a corner", {{0, 0}, {0, 5}, {4, 5}, {8, 5}, {9, 5}}, {{0, 0}, {0, 5}, {4, 5}, {9, 5}}},
      {"single point", {{7, 7}}, {{7, 7}}},
      {"nothing", {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const DWORD n = static_cast<DWORD>(c.in.size());
    // Without an output array the function just counts, so a caller can learn the size first. Both
    // calls must agree on the number.
    EXPECT_EQ(SimplifyPolyline(c.in.data(), n, nullptr), c.out.size());
    // The extra element keeps the output pointer from being null for the empty input, which would
    // select the counting form.
    std::vector<POINT> out(c.in.size() + 1);
    ASSERT_EQ(SimplifyPolyline(c.in.data(), n, out.data()), c.out.size());
    std::vector<POINT> in_place = c.in;
    // Input and output may be the same array, which works as long as no point is written over one
    // still to be read.
    ASSERT_EQ(SimplifyPolyline(in_place.data(), n, in_place.data()), c.out.size());
    for (size_t i = 0; i < c.out.size(); ++i) {
      EXPECT_TRUE(out[i].x == c.out[i].x && out[i].y == c.out[i].y) << i;
      EXPECT_TRUE(in_place[i].x == c.out[i].x && in_place[i].y == c.out[i].y) << i;
    }
  }
}

TEST(QfPathHelpers, BoundsAndPoints) {
  const Bytes ex = PathEx(0, {kTriangle, kLine});
  RECT r = {};
  ASSERT_EQ(CQfFile::GetPathBounds(ex.data(), static_cast<DWORD>(ex.size()), &r), 1);
  // Right and bottom lie one past the largest coordinates, 100 and 80, as is usual for a RECT. The
  // left edge comes from the line and the others from the triangle, so both figures must be
  // visited.
  EXPECT_TRUE(r.left == -5 && r.top == 0 && r.right == 101 && r.bottom == 81);
  EXPECT_EQ(CQfFile::GetPathBounds(ex.data(), static_cast<DWORD>(ex.size() - 1), &r), 0);
  const Bytes empty = PathEx(0, {});
  // A path without figures has no points to bound and is refused, although its body is well
  // formed.
  EXPECT_EQ(CQfFile::GetPathBounds(empty.data(), static_cast<DWORD>(empty.size()), &r), 0);

  struct Shape {
    BYTE kind;
    std::vector<Point16> points;
    int ok;
    RECT want;
  };
  // Bounds again end one past the largest point. If the corner size {20, 20} of kind 7 counted as
  // a point, left and top would be 20 instead of 100. Kind 6 is refused with a single point, kind
  // 9 even with two.
  const Shape shapes[] = {
      {1, {{0, 0}, {100, 50}, {100, 25}, {0, 25}}, 1, {0, 0, 101, 51}},
      {3, {{10, 10}, {-20, 40}}, 1, {-20, 10, 11, 41}},
      // a rounded rectangle's third pair is the corner size, not a point
      {7, {{100, 100}, {200, 150}, {20, 20}}, 1, {100, 100, 201, 151}},
      {6, {{1, 1}}, 0, {}},
      {9, {{1, 1}, {2, 2}}, 0, {}},
  };
  for (const Shape& s : shapes) {
    const Bytes body = BuildShape(s.kind, s.points);
    RECT b = {};
    EXPECT_EQ(CQfFile::GetShapeBounds(body.data(), static_cast<DWORD>(body.size()), &b), s.ok) << int(s.kind);
    // The refused rows carry an empty rectangle as filler, so it is not compared.
    if (s.ok) {
      EXPECT_TRUE(EqualRect(&b, &s.want)) << int(s.kind) << ": " << b.left << "," << b.top << "," << b.right << ","
                                          << b.bottom;
    }
  }

  CQfFile file;
  // Each coordinate is 16 bits, low byte first, and must be sign-extended to the 32 bits of a
  // POINT: the bytes 00 80 mean -32768, not 32768.
  const Bytes points = {0x01, 0x00, 0xFF, 0xFF, 0x00, 0x80, 0x10, 0x00};  // (1, -1), (-32768, 16)
  POINT* p = file.BuildPathPoints(points.data(), 2);
  ASSERT_NE(p, nullptr);
  EXPECT_TRUE(p[0].x == 1 && p[0].y == -1 && p[1].x == -32768 && p[1].y == 16);
}

}  // namespace
