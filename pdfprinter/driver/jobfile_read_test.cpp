// The job files the driver's test left in driver_data, read with the job-file reader: every
// record and the trailer read back, the test's record bodies intact (also the deflated ones), the
// page table's entries at the pages' start records, and the title in UTF-16. The reader's view
// of each file is left beside it for the independent Python dumper to compare.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "driver/testdata/job_patterns.h"
#include "driver/testdata/test_page.h"
#include "jobfile/qffile.h"
#include "jobfile/jobfile_fixture.h"
#include "jobfile/jobformat.h"
#include "jobfile/records.h"
#include "tests/temp_folder.h"

namespace {

const std::string kExchange = "driver_data";

struct Read {
  std::vector<QfRecord> records, trailer;
  QfTocData toc;
};

void ReadAll(const std::string& name, Read* out) {
  QfJobFileReader reader;
  ASSERT_EQ(reader.Open((kExchange + "\\" + name + ".qf").c_str()), 1) << name;
  const QfHeader& h = reader.GetHeader();
  EXPECT_EQ(h.file_word, 0xC000000Cu);
  EXPECT_EQ(h.driver_version, 558);
  reader.Seek(reader.GetFirstRecordOffset());
  for (;;) {
    QfRecord r;
    ASSERT_EQ(reader.ReadRecord(&r), 1) << name;
    out->records.push_back(r);
    if (r.head.type == OpEndOfData) break;
  }
  ASSERT_EQ(reader.ReadTrailer(&out->trailer), 1) << name;
  ASSERT_EQ(reader.ReadToc(&out->toc), 1) << name;
  QfJobFileReader again;
  ASSERT_EQ(again.Open((kExchange + "\\" + name + ".qf").c_str()), 1);
  test::write_file(kExchange + "\\" + name + ".cdump", jobfile_fixture::DumpJobFile(again));
}

TEST(DriverJobFiles, RecordBodiesComeBackWholeAtEveryLengthBorder) {
  Read f;
  ReadAll("heads", &f);
  std::vector<const QfRecord*> data;
  for (const QfRecord& r : f.records)
    if (r.head.type == OpAppData) data.push_back(&r);
  ASSERT_EQ(data.size(), std::size(driver_test::kHeadLengths));
  for (size_t i = 0; i < data.size(); ++i) {
    const DWORD n = driver_test::kHeadLengths[i];
    EXPECT_EQ(data[i]->body, driver_test::Pattern(n, n)) << n;
  }
  EXPECT_EQ(f.toc.Get()->longest_record, 70000u);
}

TEST(DriverJobFiles, PageTablesPointAtThePagesAndTheTrailerHoldsTheTitle) {
  const struct {
    const char* name;
    DWORD pages;
    const wchar_t* title;
  } files[] = {{"one_page", 1, L"Rechnung M\u00FCller.docx"}, {"pages_101", 101, L"Lang"}, {"reset", 2, L"Umgezogen"}};
  for (const auto& file : files) {
    Read f;
    ReadAll(file.name, &f);
    const QfToc* t = f.toc.Get();
    ASSERT_EQ(t->page_count, file.pages) << file.name;
    EXPECT_EQ(t->format, 5);
    EXPECT_EQ(t->flags, kQfTocOffsetIds);
    std::vector<DWORD> starts;
    for (const QfRecord& r : f.records)
      if (r.head.type == OpPageStart) starts.push_back(r.head.head_offset);
    ASSERT_EQ(starts.size(), file.pages);
    for (DWORD i = 0; i < file.pages; ++i) {
      const QfPageEntry& e = QfTocEntries(t)[i];
      EXPECT_EQ(e.offset, starts[i]) << file.name << " page " << i;
      EXPECT_GT(e.paper_width, 0);
      EXPECT_LE(e.page_rect.right, e.paper_width);
    }
    ASSERT_GE(f.trailer.size(), 2u);
    EXPECT_EQ(f.trailer.front().head.type, OpToc);
    std::wstring title;
    std::string ansi;
    ASSERT_EQ(f.trailer[1].head.type, OpTitle);
    ASSERT_EQ(ParseString(f.trailer[1].body.data(), static_cast<DWORD>(f.trailer[1].body.size()), 1, &title, &ansi,
                          nullptr),
              1);
    EXPECT_EQ(title, file.title) << file.name;
  }
}

// Every path and graphics-state record of a file, parsed.
void ParseVectorRecords(const Read& f, std::vector<QfPathData>* strokes, std::vector<QfGraphicsState>* states) {
  for (const QfRecord& r : f.records) {
    const DWORD n = static_cast<DWORD>(r.body.size());
    if (r.head.type >= OpClipPathEx && r.head.type <= OpStrokeFillPathEx) {
      QfPathData path;
      ASSERT_EQ(ParsePathEx(r.body.data(), n, &path), 1) << "record at " << r.head.head_offset;
      if (r.head.type == OpStrokePathEx) strokes->push_back(path);
    } else if (r.head.type == OpGraphicsState) {
      QfGraphicsState state{};
      ASSERT_EQ(ParseGraphicsState(r.body.data(), n, 0, &state), 1) << "record at " << r.head.head_offset;
      states->push_back(state);
    }
  }
}

TEST(DriverJobFiles, PagesPlayedFromMetafilesReadBack) {
  const struct {
    const char* name;
    size_t strokes;
    DWORD largest_clip, brushes;
  } pages[] = {{"emf_page", 3, 4, 1}, {"shapes", 11, 61, 1}};
  for (const auto& page : pages) {
    Read f;
    ReadAll(page.name, &f);
    std::vector<QfPathData> strokes;
    std::vector<QfGraphicsState> states;
    ParseVectorRecords(f, &strokes, &states);
    EXPECT_EQ(strokes.size(), page.strokes) << page.name;
    EXPECT_TRUE(std::any_of(strokes.begin(), strokes.end(), [](const QfPathData& p) { return p.flags & 1; }))
        << page.name << ": the curves keep their Béziers";
    EXPECT_EQ(f.toc.Get()->page_count, 1u) << page.name;
    EXPECT_EQ(f.toc.Get()->largest_clip, page.largest_clip) << page.name;
    EXPECT_EQ(f.toc.Get()->brush_count, page.brushes) << page.name << ": the hatch";
  }
}

TEST(DriverJobFiles, VectorRecordsParseAsTheReaderKnowsThem) {
  Read f;
  ReadAll("vectors", &f);
  std::vector<QfPathData> strokes;
  std::vector<QfGraphicsState> states;
  ParseVectorRecords(f, &strokes, &states);
  ASSERT_EQ(strokes.size(), 9u);
  ASSERT_EQ(strokes[0].figures.size(), 1u);
  ASSERT_EQ(strokes[0].figures[0].points.size(), 2u);
  EXPECT_EQ(strokes[0].figures[0].points[1].x, 30);
  EXPECT_EQ(strokes[0].figures[0].points[1].y, 5);
  EXPECT_EQ(strokes[7].figures.size(), 254u);
  EXPECT_EQ(strokes[8].flags, 1) << "Béziers";
  ASSERT_GE(states.size(), 3u);
  EXPECT_EQ(states[0].pen_color, 0x80000004u);
  EXPECT_EQ(states[0].pen_width_byte, 1);
  EXPECT_EQ(states[1].pen_width, 300);
  EXPECT_EQ(states[1].miter_limit, 10.0f);
  EXPECT_EQ(states[2].pen_width_byte, 2);
  EXPECT_EQ(f.toc.Get()->brush_count, 1u);
  EXPECT_EQ(f.toc.Get()->largest_clip, 3u);
}

// Plays a page's vector records onto a device context with GDI: paths with the state's pen and
// brush, clips of rectangles or paths. Enough of a renderer to see whether the recorded page draws what the
// application drew.
class GdiPagePlayer : public CQfFile {
  // The line ends and joins as the graphics-driver interface numbers them.
  enum { kCapSquare = 1, kCapButt = 2, kJoinBevel = 1, kJoinMiter = 2 };

 public:
  explicit GdiPagePlayer(HDC dc) : dc_(dc) {}
  ~GdiPagePlayer() override = default;

 protected:
  int ClipNone() override {
    SelectClipRgn(dc_, nullptr);
    return 1;
  }
  int ClipRects(const Rect16* rects, DWORD n) override {
    HRGN region = CreateRectRgn(0, 0, 0, 0);
    for (DWORD i = 0; i < n; ++i) {
      HRGN one = CreateRectRgn(rects[i].left, rects[i].top, rects[i].right, rects[i].bottom);
      CombineRgn(region, region, one, RGN_OR);
      DeleteObject(one);
    }
    SelectClipRgn(dc_, region);
    DeleteObject(region);
    return 1;
  }
  int SetGraphicsState(const QfGraphicsState& change) override {
    if (change.flags & kQfStatePenWidth) width_ = change.pen_width;
    if (change.flags & kQfStatePenWidthByte) width_ = change.pen_width_byte;
    return CQfFile::SetGraphicsState(change);
  }
  int ClipPathEx(const BYTE* body, DWORD length) override {
    if (!BuildPath(body, length)) return 0;
    SelectClipPath(dc_, RGN_COPY);
    return 1;
  }
  int PathEx(BYTE type, const BYTE* body, DWORD length) override {
    if (!BuildPath(body, length)) return 0;
    const QfGraphicsState& s = GetGraphicsState();
    HPEN pen = MakePen(s);
    HBRUSH brush = MakeBrush(s.brush_color);
    SetPolyFillMode(dc_, s.fill_mode == 1 ? ALTERNATE : WINDING);
    HGDIOBJ old_pen = SelectObject(dc_, pen);
    HGDIOBJ old_brush = SelectObject(dc_, brush);
    if (type == OpStrokePathEx) StrokePath(dc_);
    if (type == OpFillPathEx) FillPath(dc_);
    if (type == OpStrokeFillPathEx) StrokeAndFillPath(dc_);
    SelectObject(dc_, old_pen);
    SelectObject(dc_, old_brush);
    DeleteObject(pen);
    DeleteObject(brush);
    return 1;
  }

 private:
  // A packed path as the device context's path.
  bool BuildPath(const BYTE* body, DWORD length) {
    QfPathData path;
    if (!ParsePathEx(body, length, &path)) return false;
    BeginPath(dc_);
    for (const QfFigure& f : path.figures) {
      std::vector<POINT> pts;
      for (const Point16& p : f.points) pts.push_back(POINT{p.x, p.y});
      size_t first = 0;
      if (f.flags & 1) {
        MoveToEx(dc_, pts[0].x, pts[0].y, nullptr);
        first = 1;
      }
      if (pts.size() > first) {
        if (f.flags & 0x10)
          PolyBezierTo(dc_, pts.data() + first, static_cast<DWORD>(pts.size() - first));
        else
          PolylineTo(dc_, pts.data() + first, static_cast<DWORD>(pts.size() - first));
      }
      if (f.flags & 8) CloseFigure(dc_);
    }
    EndPath(dc_);
    return true;
  }
  static bool Solid(DWORD id, COLORREF* color) {
    static const COLORREF stock[] = {0xFFFFFF, 0xC0C0C0, 0x808080, 0x404040, 0x000000};
    if (id >= 0x80000000 && id < 0x80000005) return *color = stock[id - 0x80000000], true;
    if ((id & 0xFF000000) == 0x40000000) return *color = id & 0xFFFFFF, true;
    return false;
  }
  HPEN MakePen(const QfGraphicsState& s) {
    COLORREF color;
    if (!(s.flags & kQfStatePenColor) || !Solid(s.pen_color, &color) || s.line_style == 255)
      return static_cast<HPEN>(GetStockObject(NULL_PEN));
    if (width_ > 1) {
      LOGBRUSH lb{BS_SOLID, color, 0};
      const DWORD cap = s.line_cap == kCapSquare ? PS_ENDCAP_SQUARE : s.line_cap == kCapButt ? PS_ENDCAP_FLAT : PS_ENDCAP_ROUND;
      const DWORD join = s.line_join == kJoinBevel ? PS_JOIN_BEVEL : s.line_join == kJoinMiter ? PS_JOIN_MITER : PS_JOIN_ROUND;
      return ExtCreatePen(PS_GEOMETRIC | PS_SOLID | cap | join, width_, &lb, 0, nullptr);
    }
    return CreatePen(s.line_style ? PS_DASH : PS_SOLID, 1, color);
  }
  HBRUSH MakeBrush(DWORD id) {
    COLORREF color;
    if (Solid(id, &color)) return CreateSolidBrush(color);
    const QfBrushEntry* brush = FindBrush(id, nullptr);
    if (!brush || brush->head.style != 2) return static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
    DWORD hatch, background;
    std::memcpy(&hatch, brush->head.reserved, 4);
    std::memcpy(&background, brush->head.reserved + 4, 4);
    SetBkColor(dc_, background);
    SetBkMode(dc_, OPAQUE);
    return CreateHatchBrush(static_cast<int>(hatch), brush->head.color);
  }

  HDC dc_;
  DWORD width_ = 1;
};

// A white 24-bit bitmap of the test page's size, selected into its own device context.
struct Canvas {
  Canvas() {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = driver_test::kPageWidth;
    info.bmiHeader.biHeight = -driver_test::kPageHeight;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    dc = CreateCompatibleDC(nullptr);
    bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, reinterpret_cast<void**>(&bits), nullptr, 0);
    old = SelectObject(dc, bitmap);
    PatBlt(dc, 0, 0, driver_test::kPageWidth, driver_test::kPageHeight, WHITENESS);
  }
  ~Canvas() {
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
  }
  DWORD Pixel(int i) const { return bits[i] & 0xFFFFFF; }
  HDC dc;
  HBITMAP bitmap;
  HGDIOBJ old;
  DWORD* bits = nullptr;
};

int Distance(DWORD a, DWORD b) {
  int d = 0;
  for (int shift = 0; shift < 24; shift += 8)
    d = std::max(d, std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)));
  return d;
}

TEST(DriverJobFiles, ThePlayedBackPagesDrawWhatTheApplicationDrew) {
  const struct {
    const char* name;
    void (*draw)(HDC);
  } pages[] = {{"emf_page", driver_test::DrawTestPage}, {"shapes", driver_test::DrawShapesPage}};
  for (const auto& page : pages) {
    Canvas reference, played;
    page.draw(reference.dc);
    GdiFlush();
    GdiPagePlayer player(played.dc);
    ASSERT_EQ(player.Open((kExchange + "\\" + page.name + ".qf").c_str(), 0, 0, nullptr), 1) << page.name;
    ASSERT_EQ(player.Play(CQfFile::PlayPage, 0), 1) << page.name;
    GdiFlush();
    const int n = driver_test::kPageWidth * driver_test::kPageHeight;
    int ink = 0, differ = 0;
    for (int i = 0; i < n; ++i) {
      if (reference.Pixel(i) != 0xFFFFFF) ++ink;
      if (Distance(reference.Pixel(i), played.Pixel(i)) > 64) ++differ;
    }
    std::printf("%s: reference ink pixels %d, pixels that differ %d (%.2f%% of the ink)\n", page.name, ink, differ,
                100.0 * differ / ink);
    EXPECT_GT(ink, n / 10) << page.name << ": the reference page draws something";
    EXPECT_LT(differ * 100, ink * 3) << page.name << ": within 3% of the drawn pixels";
  }
}

}  // namespace
