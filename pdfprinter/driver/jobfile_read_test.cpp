// The job files the driver's test left in driver_data, read with the job-file reader: every
// record and the trailer read back, the test's record bodies intact (also the deflated ones), the
// page table's entries at the pages' start records, and the title in UTF-16. The reader's view
// of each file is left beside it for the independent Python dumper to compare.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "driver/testdata/job_patterns.h"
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

TEST(DriverJobFiles, APagePlayedFromAMetafileReadsBack) {
  Read f;
  ReadAll("emf_page", &f);
  std::vector<QfPathData> strokes;
  std::vector<QfGraphicsState> states;
  ParseVectorRecords(f, &strokes, &states);
  ASSERT_EQ(strokes.size(), 3u);
  EXPECT_EQ(strokes[2].flags & 1, 1) << "the curve";
  EXPECT_EQ(f.toc.Get()->page_count, 1u);
  EXPECT_EQ(f.toc.Get()->largest_clip, 4u);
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

}  // namespace
