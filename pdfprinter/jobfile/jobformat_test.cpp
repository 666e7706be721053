// The job file's framing against real files: record heads at the length-form borders, every
// file version's heads, page tables and trailers written and read back, and damaged files, each
// of which must fail with the job-file class's own error text. The files and the reader's view of
// them stay in jobfile_data for the independent Python dumper (tools/qfdump.py) to compare.
#include <gtest/gtest.h>
#include <windows.h>
#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/globals.h"
#include "common/testdata/msgbox_recorder.h"
#include "codec/codec.h"
#include "jobfile/jobformat.h"
#include "jobfile/records.h"
#include "jobfile/jobfile_fixture.h"
#include "tests/fresh_folder.h"
#include "tests/temp_folder.h"

namespace {

using namespace jobfile_fixture;

// Must stay above kFreshExchange: objects in one source file are initialised in the order of their
// definitions, and that initialiser reads this string.
const std::string kExchange = "jobfile_data";
const auto* const kFreshExchange = test::EmptiedBeforeTheTests(kExchange);


// googletest builds a new fixture for each test, so a test begins with its own folder and
// recorder. A test that provokes several reports in a loop has to clear boxes.calls between rounds
// itself.
class JobFormat : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_EQ(InitCommonLibrary(GetModuleHandleA(nullptr)), 1); }
  std::string Path(const std::string& name) const { return folder.path() + "\\" + name; }
  test::TempFolder folder;
  MsgBoxRecorder boxes;
};

// Heads at the length-form borders in the framing of versions 7, 9 and 12, stored and compressed.
TEST_F(JobFormat, RecordHeadsAtTheLengthFormBorders) {
  struct Case {
    DWORD length;
    DWORD version;
    int codec;
    // The sizes add up from the parts of the head. Type and length byte make 2, and a u16 length
    // makes 4. The long form is type, 255 and a u32, so 6 in version 7. The codec byte makes it 7
    // from version 8, and the unpacked length makes it 11 from version 10 when a codec is set.
    DWORD head_size;  // 0: the version cannot carry the codec
  };
  const Case cases[] = {
      {0, 12, 0, 2},      {253, 12, 0, 2},   {254, 12, 0, 4},    {65535, 12, 0, 4},  {65536, 12, 0, 7},
      {65536, 7, 0, 6},   {65536, 9, 0, 7},  {100, 12, 2, 11},   {100, 10, 1, 11},   {100, 9, 2, 7},
      {100, 8, 3, 7},     {100, 7, 2, 0},    {70000, 12, 2, 11},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.length) + " bytes, version " + std::to_string(c.version) + ", codec " +
                 std::to_string(c.codec));
    BYTE head[kQfMaxHeadSize];
    const DWORD size = EncodeRecordHead(head, OpAppData, c.length, c.codec, 4 * c.length, c.version);
    ASSERT_EQ(size, c.head_size);
    if (size == 0) continue;
    // The second byte is either the length itself, up to 253, or a marker: 254 for a u16 length,
    // 255 for the long form. A compressed body takes 255 however short it is, so 100 bytes with
    // codec 2 give 255, not 100.
    const BYTE n = c.codec == 0 && c.length <= 253 ? static_cast<BYTE>(c.length)
                   : c.codec == 0 && c.length <= 65535 ? 254 : 255;
    EXPECT_EQ(head[1], n);
    QfOpcode op;
    EXPECT_EQ(ParseRecordHead(head, size - 1, c.version, 1000, &op), 0u);  // one byte short
    ASSERT_EQ(ParseRecordHead(head, size, c.version, 1000, &op), size);
    EXPECT_EQ(op.type, OpAppData);
    EXPECT_EQ(QfStoredLength(op), c.length);
    EXPECT_EQ(op.codec, c.codec);
    // Versions 8 and 9 carry the codec but not the unpacked length, so the value handed to the
    // encoder is lost and reads back as 0. The 100-byte case with codec 2 gives 0 in version 9 and
    // 400 in version 12.
    EXPECT_EQ(op.decompressed_length, c.codec && c.version >= 10 ? 4 * c.length : 0);
    EXPECT_EQ(op.head_offset, 1000u);
    EXPECT_EQ(op.body_offset, 1000u + size);
  }
  // An image record whose length reads 0 is a head-only record of 17 bytes.
  const BYTE jpeg[] = {OpJpeg, 0};
  QfOpcode op;
  ASSERT_EQ(ParseRecordHead(jpeg, 2, 12, 4, &op), 2u);
  EXPECT_EQ(QfStoredLength(op), kQfBlitHeadSize);
  // A head whose body offset would pass 4 GB.
  const BYTE far_head[] = {OpAppData, 5};
  // The body would start at 0xFFFFFFFF + 2, which wraps to 1 in 32 bits. The parser refuses such a
  // head with the same 0 it returns for one that is cut short.
  EXPECT_EQ(ParseRecordHead(far_head, 2, 12, 0xFFFFFFFF, &op), 0u);
}

// Every version's framing, page-table layout and trailer form, written and read back.
TEST_F(JobFormat, EveryVersionReadsBack) {
  CreateDirectoryA(kExchange.c_str(), nullptr);
  // The versions lie on both sides of every framing change: 4 and 6 around the format word, 7 and
  // 8 around the codec byte, then 8 to 11 around the trailer start, the unpacked length and the
  // closing record.
  const Layout layouts[] = {{4, 0, false}, {6, 2, false}, {7, 3, false}, {8, 4, true},
                            {9, 5, false}, {10, 5, true}, {11, 5, false}, {12, 5, true}};
  for (const Layout& l : layouts) {
    SCOPED_TRACE("version " + std::to_string(l.version));
    const std::string name = kExchange + "\\v" + std::to_string(l.version);
    const std::vector<Written> written = WriteJob(name + ".qf", l);
    QfJobFileReader reader;
    ASSERT_EQ(reader.Open((name + ".qf").c_str()), 1);
    EXPECT_EQ(reader.GetHeader().version, l.version);
    EXPECT_EQ(reader.GetHeader().unicode, l.unicode ? 1 : 0);
    EXPECT_EQ(reader.GetHeader().driver_version, kQfDriverVersion);
    // Offset 4 is just behind the signature, so the header record that Open has already parsed is
    // read again as an ordinary record.
    ASSERT_EQ(reader.Seek(4), 1);
    std::vector<DWORD> page_offsets;
    for (const Written& expected : written) {
      QfRecord r;
      ASSERT_EQ(reader.ReadRecord(&r), 1);
      EXPECT_EQ(r.head.type, expected.type);
      EXPECT_EQ(r.body.size(), expected.length);
      EXPECT_EQ(r.head.codec, expected.codec);
      if (expected.type == OpAppData) {
        EXPECT_EQ(r.body, Pattern(expected.length, expected.seed));
      }
      // Collected here so that the page table's offsets can be compared with where the page start
      // records really were.
      if (expected.type == OpPageStart) page_offsets.push_back(r.head.head_offset);
    }
    std::vector<QfRecord> trailer;
    ASSERT_EQ(reader.ReadTrailer(&trailer), 1);
    ASSERT_EQ(trailer.size(), 3u);
    EXPECT_EQ(trailer[0].head.type, OpToc);
    EXPECT_EQ(trailer[1].head.type, OpTitle);
    std::wstring wide;
    std::string ansi;
    ASSERT_EQ(ParseString(trailer[1].body.data(), static_cast<DWORD>(trailer[1].body.size()), l.unicode, &wide, &ansi,
                          nullptr),
              1);
    EXPECT_EQ(l.unicode ? wide == L"Brief an Frau M\u00FCller" : ansi == "Brief an Frau M\xFCller", true);
    EXPECT_EQ(trailer[2].head.type, OpNameValues);

    QfTocData toc;
    ASSERT_EQ(reader.ReadToc(&toc), 1);
    const QfToc* t = toc.Get();
    EXPECT_EQ(t->format, 5);
    // Tables before format 5 hold no resolution. The 300 therefore shows that ReadToc went to
    // record 2 for it, just as the paper values checked below come from each page's record 5.
    EXPECT_EQ(t->resolution, l.toc_format == 5 ? 600 : 300);
    EXPECT_EQ(t->brush_count, 1u);
    EXPECT_EQ(t->font_count, 2u);
    EXPECT_EQ(t->largest_path, 10u);
    EXPECT_EQ(t->longest_record, l.toc_format == 0 ? 0u : 65536u);
    ASSERT_EQ(t->page_count, l.toc_format == 5 ? 3u : 2u);
    for (DWORD i = 0; i < 2; ++i) {
      const QfPageEntry& e = QfTocEntries(t)[i];
      EXPECT_EQ(e.offset, page_offsets[i]);
      EXPECT_EQ(e.paper_code, 9);
      EXPECT_EQ(e.orientation, 1);
      EXPECT_EQ(e.paper_width, 2480);
      EXPECT_EQ(e.paper_length, 3508);
      EXPECT_EQ(std::memcmp(&e.page_rect, &kPage, 8), 0);
      EXPECT_EQ(std::memcmp(&e.content_rect, &kContent, 8), 0);
      // The flags byte counts from format 4 on; for older tables the converted entry must read 0.
      const bool has_flags = l.toc_format >= 4;
      EXPECT_EQ(e.flags, has_flags && i == 1 ? kQfPageReadsDest : 0);
    }
    // The reader's view for the Python dumper.
    QfJobFileReader again;
    ASSERT_EQ(again.Open((name + ".qf").c_str()), 1);
    const std::string dump = DumpJobFile(again);
    EXPECT_EQ(dump.find("error"), std::string::npos) << dump;
    test::write_file(name + ".cdump", dump);
  }
  EXPECT_TRUE(boxes.calls.empty());
}

// Damaged files: each fails with the job-file class's text, none is read beyond its end.
TEST_F(JobFormat, DamagedFilesFailWithTheJobFileText) {
  const std::string good_path = Path("good.qf");
  WriteJob(good_path, {12, 5, false});
  const std::string good = test::read_file(good_path);
  QfJobFileReader probe;
  ASSERT_EQ(probe.Open(good_path.c_str()), 1);
  std::vector<QfRecord> trailer;
  ASSERT_EQ(probe.ReadTrailer(&trailer), 1);
  const DWORD toc_at = trailer[0].head.head_offset;
  // The compressed 65536-byte record: find its head.
  probe.Seek(probe.GetFirstRecordOffset());
  // 0 can stand for "not found" because the signature occupies offset 0 and no record can start
  // there.
  DWORD packed_at = 0;
  for (QfRecord r; probe.ReadRecord(&r, 1) && r.head.type != OpEndOfData;) {
    if (r.head.codec && !packed_at) packed_at = r.head.head_offset;
  }
  probe.Close();
  ASSERT_NE(packed_at, 0u);

  struct Case {
    const char* what;
    std::string bytes;
    bool opens;
  };
  // The 3-page table is 52 + 3 x 28 = 136 bytes, short enough for a 2-byte head, and page_count
  // lies 48 bytes into the body. Four pages would need 164 bytes, so the exact size check has to
  // fail.
  const std::string toc_count = WithDword(good, toc_at + 2 + 48, 4);  // 4 pages in a 3-page table
  std::string bad_codec = good;
  // In a long head the type is byte 0, the 255 marker byte 1 and the codec byte 2. The stored
  // length fills bytes 3 to 6, which puts the unpacked length at packed_at + 7 in the cases below.
  bad_codec[packed_at + 2] = 7;
  const Case cases[] = {
      {"signature", "TAVX" + good.substr(4), false},
      {"header too short", good.substr(0, 4) + std::string("\x01\x03\x0c\x00\x00", 5), false},
      {"cut in the header", good.substr(0, 7), false},
      {"no trailer", WithDword(good, good.size() - 4, 0xFFFFFFFF), true},
      {"trailer beyond the end", WithDword(good, good.size() - 4, static_cast<DWORD>(good.size())), true},
      {"cut in the middle", good.substr(0, packed_at + 20), true},
      {"unpacks one byte short", WithDword(good, packed_at + 7, 65535), true},
      {"unpacks one byte long", WithDword(good, packed_at + 7, 65537), true},
      {"unpacks beyond the limit", WithDword(good, packed_at + 7, 0x7FFFFFFF), true},
      {"unknown codec", bad_codec, true},
      {"page count beyond its table", toc_count, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    boxes.calls.clear();
    test::write_file(Path("bad.qf"), c.bytes);
    QfJobFileReader reader;
    const int opened = reader.Open(Path("bad.qf").c_str());
    EXPECT_EQ(opened, c.opens ? 1 : 0);
    if (opened) {
      QfTocData toc;
      // Trailer and page-table damage shows up here, damage to record bodies only in the walk
      // below. The walk is skipped once this has failed, because a second failure would add a
      // second message box and break the count of one.
      bool failed = !reader.ReadToc(&toc);
      reader.Seek(reader.GetFirstRecordOffset());
      for (QfRecord r; !failed;) {
        if (!reader.ReadRecord(&r)) failed = true;
        else if (r.head.type == OpEndOfData) break;
      }
      EXPECT_TRUE(failed);
    }
    ASSERT_EQ(boxes.calls.size(), 1u);
    EXPECT_EQ(boxes.calls[0].text.rfind("QfFile error ", 0), 0u) << boxes.calls[0].text;
    EXPECT_NE(boxes.calls[0].text.find(" occurred in CQfFile."), std::string::npos);
  }
  // An empty file is an empty job: it opens and holds nothing.
  test::write_file(Path("empty.qf"), "");
  QfJobFileReader empty;
  boxes.calls.clear();
  EXPECT_EQ(empty.Open(Path("empty.qf").c_str()), 1);
  EXPECT_EQ(empty.IsEmpty(), 1);
  EXPECT_TRUE(boxes.calls.empty());
  EXPECT_EQ(QfFileErrorText(6, "a.qf", "the file signature is incorrect"),
            "QfFile error 6 occurred in CQfFile.\n\nDescription: a.qf\n\nSystem error: the file signature is incorrect");
}

// A back chain whose offsets do not fall (a loop) and one that points into the header.
TEST_F(JobFormat, BackChainsCannotLoop) {
  const std::string path = Path("v8.qf");
  WriteJob(path, {8, 4, false});
  std::string bytes = test::read_file(path);
  QfJobFileReader reader;
  ASSERT_EQ(reader.Open(path.c_str()), 1);
  std::vector<QfRecord> trailer;
  ASSERT_EQ(reader.ReadTrailer(&trailer), 1);
  ASSERT_EQ(trailer.size(), 3u);
  // The loop below rewrites the same path, so the handle is released first, and again at the end
  // of each round.
  reader.Close();
  // The u32 before the last record names that record itself.
  const DWORD last = trailer[2].head.head_offset;
  // Version 8 finds its trailer by stepping back from record to record. A link to the record
  // itself would never end, and offset 6 is inside the header record, whose head starts at 4.
  for (DWORD target : {last, static_cast<DWORD>(6)}) {
    std::string loop = bytes;
    std::memcpy(&loop[last - 4], &target, 4);
    test::write_file(path, loop);
    boxes.calls.clear();
    ASSERT_EQ(reader.Open(path.c_str()), 1);
    EXPECT_EQ(reader.ReadTrailer(&trailer), 0);
    EXPECT_EQ(boxes.calls.size(), 1u);
    reader.Close();
  }
}

TEST_F(JobFormat, PageTableFlagsAndColours) {
  Bytes body = TocBody({12, 5, false}, {100, 200}, 0, 300);
  QfTocData toc;
  const char* description = nullptr;
  ASSERT_EQ(ParseTocBody(body.data(), static_cast<DWORD>(body.size()), 12, &toc, &description), 1);
  // Format 5 demands the exact size, here 52 + 2 x 28 = 108 bytes, so 107 is refused.
  EXPECT_EQ(ParseTocBody(body.data(), static_cast<DWORD>(body.size() - 1), 12, &toc, &description), 0);
  body[0] = 6;
  EXPECT_EQ(ParseTocBody(body.data(), static_cast<DWORD>(body.size()), 12, &toc, &description), 0);
  EXPECT_STREQ(description, "unsupported TOC format");
  body[0] = 5;
  ASSERT_EQ(ParseTocBody(body.data(), static_cast<DWORD>(body.size()), 12, &toc, &description), 1);
  QfToc* t = toc.Get();
  QfTocEntries(t)[0].flags |= kQfPageDeleted;
  EXPECT_EQ(UpdateAllDeletedFlag(t), 0);
  QfTocEntries(t)[1].flags |= kQfPageDeleted;
  EXPECT_EQ(UpdateAllDeletedFlag(t), 1);
  EXPECT_EQ(t->flags & kQfTocAllDeleted, kQfTocAllDeleted);
  QfTocEntries(t)[0].flags &= ~kQfPageDeleted;
  // The result tells whether the flag changed, not whether it is set: clearing it returns 1 as
  // well, while the first call, with one of two pages deleted, returned 0.
  EXPECT_EQ(UpdateAllDeletedFlag(t), 1);
  EXPECT_EQ(t->flags & kQfTocAllDeleted, 0u);
  EXPECT_EQ(QfTocSize(3), 52u + 84u);
  // 0x10000000 x 28 is 0x1C0000000, which needs more than 32 bits, so the size comes back as 0
  // rather than wrapped.
  EXPECT_EQ(QfTocSize(0x10000000), 0u);

  EXPECT_EQ(GetQfColorKind(kQfStockBlack), QfColorStock);
  EXPECT_EQ(GetQfColorKind(0x400000FF), QfColorRgb);
  // With neither the stock bit nor the RGB bit set, the value is a brush id.
  EXPECT_EQ(GetQfColorKind(12), QfColorBrush);
  int has = 0;
  EXPECT_EQ(QfStockColorRgb(1, &has), 0xC0C0C0u);
  EXPECT_EQ(has, 1);
  // The mask strips the stock bit and leaves index 5, the hollow brush, which has no colour to
  // return.
  QfStockColorRgb(kQfHollowBrush & kQfIdMask, &has);
  EXPECT_EQ(has, 0);
  EXPECT_EQ(IsQfOffsetId(0x20000040), 1);
}

}  // namespace
