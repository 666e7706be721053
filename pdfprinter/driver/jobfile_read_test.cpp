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
#include <memory>
#include <string>
#include <vector>

#include "driver/testdata/job_patterns.h"
#include "driver/testdata/mapped_pages.h"
#include "driver/testdata/page_canvas.h"
#include "driver/testdata/test_page.h"
#include "jobfile/library_pages.h"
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
  DWORD version = 0;
};

void ReadAll(const std::string& name, Read* out) {
  QfJobFileReader reader;
  ASSERT_EQ(reader.Open((kExchange + "\\" + name + ".qf").c_str()), 1) << name;
  const QfHeader& h = reader.GetHeader();
  EXPECT_EQ(h.file_word, 0xC000000Cu);
  EXPECT_EQ(h.driver_version, 558);
  out->version = h.version;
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

// The pictures (plain, run-length packed, JPEG), the fills and the escapes' records and trailer
// read back; the run-length rows are checked against their bitmap's size by the reader.
TEST(DriverJobFiles, PicturesFillsAndEscapesReadBack) {
  const struct {
    const char* name;
    size_t dibs, jpegs;
  } files[] = {{"bitmaps_direct", 10, 1}, {"bitmaps", 6, 1}};
  for (const auto& file : files) {
    Read f;
    ReadAll(file.name, &f);
    size_t dibs = 0, jpegs = 0;
    for (const QfRecord& r : f.records) {
      const DWORD n = static_cast<DWORD>(r.body.size());
      if (r.head.type == OpDib) {
        QfDibRecord dib;
        ASSERT_EQ(ParseDib(r.body.data(), n, kQfBlitHeadSize, &dib), 1) << file.name << " at " << r.head.head_offset;
        ++dibs;
      } else if (r.head.type == OpJpeg) {
        ASSERT_GT(n, kQfBlitHeadSize + 2);
        EXPECT_EQ(r.body[kQfBlitHeadSize], 0xFF);
        ++jpegs;
      }
    }
    EXPECT_EQ(dibs, file.dibs) << file.name;
    EXPECT_EQ(jpegs, file.jpegs) << file.name;
  }
  Read e;
  ReadAll("escapes", &e);
  std::vector<std::vector<std::pair<std::wstring, std::wstring>>> blocks;
  for (const QfRecord& r : e.trailer) {
    if (r.head.type != OpNameValues) continue;
    std::vector<std::pair<std::wstring, std::wstring>> wide;
    std::vector<std::pair<std::string, std::string>> ansi;
    ASSERT_EQ(ParseNameValues(r.body.data(), static_cast<DWORD>(r.body.size()), 1, &wide, &ansi), 1);
    blocks.push_back(wide);
  }
  ASSERT_EQ(blocks.size(), 3u);
  EXPECT_EQ(blocks[0].at(0).first, L"Key") << "newest first";
  EXPECT_EQ(blocks[0].at(0).second, L"Wert");
  EXPECT_EQ(blocks[1].at(0).first, std::wstring(31, L'N'));
  EXPECT_EQ(blocks[2].at(0).first, L"Author");
  EXPECT_EQ(blocks[2].at(0).second, L"Me");
}

// The text page's fonts and runs read back: every font record, text attribute and text run parses
// as the reader knows it, the font-file record's file is whole (left beside the job file for
// fontTools), and a font refers to it.
TEST(DriverJobFiles, TextFontsAndFontFilesReadBack) {
  Read f;
  ReadAll("text", &f);
  size_t fonts = 0, runs = 0, attributes = 0, files = 0, references = 0;
  std::vector<DWORD> file_ids;
  for (const QfRecord& r : f.records) {
    const DWORD n = static_cast<DWORD>(r.body.size());
    if (r.head.type == OpFont) {
      QfFontRecord font;
      ASSERT_EQ(ParseFontRecord(r.body.data(), n, 1, f.version, &font), 1);
      EXPECT_EQ(font.has_transform, 1);
      EXPECT_LT(font.transform.y1, 0) << "the em height points up";
      if (font.embedded) {
        ++references;
        EXPECT_NE(std::find(file_ids.begin(), file_ids.end(), font.font_file_id), file_ids.end())
            << "the file came before the font";
      }
      ++fonts;
    } else if (r.head.type == OpFontFile) {
      ASSERT_GE(n, 8u);
      DWORD id, size;
      std::memcpy(&id, r.body.data(), 4);
      std::memcpy(&size, r.body.data() + 4, 4);
      EXPECT_EQ(size + 8, n) << "the whole file";
      file_ids.push_back(id);
      test::write_file(kExchange + "\\text_font" + std::to_string(files) + ".ttf",
                       std::string(r.body.begin() + 8, r.body.end()));
      ++files;
    } else if (r.head.type == OpTextRun) {
      QfTextRun run;
      ASSERT_EQ(ParseTextRun(r.body.data(), n, &run), 1);
      EXPECT_GT(run.m, 0u);
      ++runs;
    } else if (r.head.type == OpTextAttr) {
      QfTextAttr attr;
      ASSERT_EQ(ParseTextAttr(r.body.data(), n, &attr), 1);
      ++attributes;
    }
  }
  EXPECT_EQ(fonts, 4u);
  EXPECT_EQ(files, 1u);
  EXPECT_EQ(references, 1u);
  EXPECT_GE(runs, 2u * 8);
  EXPECT_GE(attributes, 2u);
}

using Canvas = driver_test::PageCanvas;

int Distance(DWORD a, DWORD b) {
  int d = 0;
  for (int shift = 0; shift < 24; shift += 8)
    d = std::max(d, std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)));
  return d;
}

// Dark or light: what is left of a pixel where one drawing smooths the edges the other does not.
bool Dark(DWORD p) { return (p & 0xFF) + ((p >> 8) & 0xFF) + ((p >> 16) & 0xFF) < 384; }

// How closely a played page must match its reference: the share of the drawn pixels that may differ
// (a pixel differs when no pixel of the other page within `reach` pixels has its colour, or with
// `dark_or_light` its brightness), and the least share of the page the reference draws.
struct Match {
  int percent = 3;
  int reach = 0;
  int least_ink_percent = 10;
  bool dark_or_light = false;
};

// Draws the page onto one canvas, has the reader library draw its job file (one pixel a device
// unit) onto another and compares them.
template <typename Draw>
void ExpectPlayedAsDrawn(const std::string& name, Draw draw, const Match& match = Match{}) {
  Canvas reference, played;
  draw(reference.dc);
  GdiFlush();
  EXPECT_EQ(library_pages::DrawPageOn(kExchange + "\\" + name + ".qf", 0, &played), "") << name;
  const int w = driver_test::kPageWidth, h = driver_test::kPageHeight, n = w * h;
  // Whether the colour at (x, y) of one canvas lies within reach on the other.
  auto found = [&](const test::WhiteCanvas& in, const test::WhiteCanvas& on, int x, int y) {
    for (int v = std::max(0, y - match.reach); v <= std::min(h - 1, y + match.reach); ++v)
      for (int u = std::max(0, x - match.reach); u <= std::min(w - 1, x + match.reach); ++u)
        if (match.dark_or_light ? Dark(in.Pixel(y * w + x)) == Dark(on.Pixel(v * w + u))
                                : Distance(in.Pixel(y * w + x), on.Pixel(v * w + u)) <= 64)
          return true;
    return false;
  };
  int ink = 0, differ = 0;
  for (int i = 0; i < n; ++i) {
    if (reference.Pixel(i) != 0xFFFFFF) ++ink;
    if (!found(reference, played, i % w, i / w) || !found(played, reference, i % w, i / w)) ++differ;
  }
  // Both canvases as BMP files, to look at a comparison that failed (QF_DUMP_PAGES names a folder).
  if (const char* folder = std::getenv("QF_DUMP_PAGES")) {
    reference.Save(std::string(folder) + "\\" + name + "_reference.bmp");
    played.Save(std::string(folder) + "\\" + name + "_played.bmp");
  }
  std::printf("%s: reference ink pixels %d, pixels that differ %d (%.2f%% of the ink)\n", name.c_str(), ink, differ,
              100.0 * differ / ink);
  EXPECT_GT(ink * 100, n * match.least_ink_percent) << name << ": the reference page draws something";
  EXPECT_LT(differ * 100, ink * match.percent) << name << ": within " << match.percent << "% of the drawn pixels";
}

TEST(DriverJobFiles, ThePlayedBackPagesDrawWhatTheApplicationDrew) {
  const struct {
    const char* name;
    void (*draw)(HDC);
  } pages[] = {{"emf_page", driver_test::DrawTestPage},
               {"shapes", driver_test::DrawShapesPage},
               {"bitmaps", driver_test::DrawBitmapPage},
               {"text", driver_test::DrawTextPage}};
  // The symbol font that the driver's test added for itself, added here too.
  ASSERT_TRUE(driver_test::AddTextPageFonts());
  for (const auto& page : pages) ExpectPlayedAsDrawn(page.name, page.draw);
}

// The pages drawn in logical units read back whole and land where GDI puts them, under every
// mapping and transform.
// Their edges lie between whole pixels more often than on pages drawn in pixels, and GDI's own
// rasteriser and the job file's playback round a fair share of them a pixel apart (in a wide pen
// that shows as two differing pixels a seventh of its ink): within 6%. A mapping not applied
// differs by a third and more.
TEST(DriverJobFiles, PagesDrawnUnderMappingsAndWorldTransformsLandWhereGdiPutsThem) {
  for (const driver_test::MappedPage& page : driver_test::kMappedPages) {
    Read f;
    ReadAll(page.name, &f);
    ExpectPlayedAsDrawn(page.name, [&](HDC dc) { driver_test::DrawMappedPage(dc, page); }, Match{6});
  }
}

// The pages of text read back whole and land where GDI puts them: turned strings, lines and strings
// that go on from the current position, spacing arrays and the font's spacing. The driver records
// every font in proof quality, which Wine smooths where the application drew without smoothing:
// level text comes back as one-bit glyph bitmaps on a memory DC, but turned text is drawn in its
// turned font, with smoothed edges (20 to 23 per cent of its ink differs in colour). Turned pages are
// compared by dark and light pixels (measured: 4 to 7 per cent differ within a pixel).
TEST(DriverJobFiles, TurnedLinedContinuedAndSpacedTextLandsWhereGdiPutsIt) {
  for (const driver_test::TextPage& page : driver_test::kTextPages) {
    Read f;
    ReadAll(page.name, &f);
    const std::string name = page.name;
    const bool turned = name.rfind("text_turned", 0) == 0 || name.find("_turn") != std::string::npos;
    ExpectPlayedAsDrawn(page.name, [&](HDC dc) { driver_test::DrawTextPage(dc, page); },
                        turned ? Match{9, 1, 3, true} : Match{6, 1, 3});
  }
}

}  // namespace
