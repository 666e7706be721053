// The job-file class against real files: every version's framing and page-table layout, both
// trailer forms, containers of both kinds, records read back whole or in the playback form,
// blank page entries, damaged files failing with the class's own text, and deterministically
// damaged copies, every kind of damage on every fixture, that must neither crash nor hang the
// reader.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/globals.h"
#include "jobfile/packed.h"
#include "common/testdata/msgbox_recorder.h"
#include "codec/codec.h"
#include "codec/report.h"
#include "jobfile/damage_fixture.h"
#include "jobfile/jobfile_fixture.h"
#include "jobfile/qffile.h"
#include "tests/temp_folder.h"

namespace {

using namespace jobfile_fixture;

const Layout kLayouts[] = {{4, 0, false}, {6, 2, false}, {7, 3, false}, {8, 4, true},
                           {9, 5, false}, {10, 5, true}, {11, 5, false}, {12, 5, true}};

// The damaged copies of the fixtures: each kind of damage first on each fixture, five times over,
// with up to two further kinds chosen.
const int kCopies = 5 * damage_fixture::kDamageKinds * 4;
int KindOf(int n, size_t fixtures) { return static_cast<int>(n / fixtures) % damage_fixture::kDamageKinds; }

bool IsJobFileText(const MsgBoxCall& call) {
  return call.text.rfind("QfFile error ", 0) == 0 && call.text.find(" occurred in CQfFile.") != std::string::npos;
}

Bytes PageStart(std::int16_t code, BYTE orientation, Rect16 paper, Rect16 page) {
  Bytes b;
  U16(&b, static_cast<WORD>(code));
  b.push_back(orientation);
  R16(&b, paper);
  R16(&b, page);
  return b;
}

class QfFileTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_EQ(InitCommonLibrary(GetModuleHandleA(nullptr)), 1); }
  std::string Path(const std::string& name) const { return folder.path() + "\\" + name; }
  // The fixtures the damage tests start from, and the record heads of each: where lengths and
  // types are worth changing.
  void DamageInputs(std::vector<std::string>* fixtures, std::vector<std::vector<DWORD>>* heads) {
    for (const Layout& l : {Layout{7, 3, false}, Layout{8, 4, true}, Layout{10, 5, true}, Layout{12, 5, false}}) {
      WriteJob(Path("fixture.qf"), l);
      fixtures->push_back(test::read_file(Path("fixture.qf")));
    }
    for (const std::string& f : *fixtures) {
      test::write_file(Path("fixture.qf"), f);
      heads->push_back(damage_fixture::RecordHeads(Path("fixture.qf"), f));
      ASSERT_GT(heads->back().size(), 1u);
    }
  }
  // A container of the kind holding the members; kind 2 stores them compressed with codec 2.
  std::string Container(DWORD kind, const std::vector<std::string>& members) {
    const DWORD entry = kind == 1 ? 8 : 16;
    Bytes head = {'T', 'A', 'V', 'C'};
    std::string body;
    U32(&head, kind);
    U32(&head, static_cast<DWORD>(members.size()));
    for (const std::string& m : members) {
      std::string stored = m;
      if (kind == 2) {
        const std::string packed = Path("pack.tmp");
        HANDLE h = CreateFileA(packed.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        EXPECT_EQ(CodecList.CompressBuffer(CodecDeflate, m.data(), static_cast<DWORD>(m.size()), h, nullptr), 1);
        CloseHandle(h);
        stored = test::read_file(packed);
      }
      U32(&head, static_cast<DWORD>(12 + entry * members.size() + body.size()));
      if (kind == 2) U32(&head, CodecDeflate);
      U32(&head, static_cast<DWORD>(stored.size()));
      if (kind == 2) U32(&head, static_cast<DWORD>(m.size()));
      body += stored;
      body += std::string(4, '\0');  // no deleted pages
    }
    return std::string(head.begin(), head.end()) + body;
  }
  test::TempFolder folder;
  MsgBoxRecorder boxes;
};

// Every version's file opens; its records read back as written, whole or head first, and the
// page-table queries answer from the converted table.
TEST_F(QfFileTest, EveryVersionOpensAndReadsBack) {
  for (const Layout& l : kLayouts) {
    SCOPED_TRACE("version " + std::to_string(l.version));
    const std::string path = Path("v" + std::to_string(l.version) + ".qf");
    const std::vector<Written> written = WriteJob(path, l);
    CQfFile file;
    ASSERT_EQ(file.Open(path.c_str(), 0, 0, nullptr), 1);
    EXPECT_EQ(file.GetHeader().version, l.version);
    EXPECT_EQ(file.IsOldDriver(), 1);  // 558
    EXPECT_STREQ(file.GetJobName(), "Brief an Frau M\xFCller");
    const bool v5 = l.toc_format == 5;
    ASSERT_EQ(file.GetNumPages(1), v5 ? 3u : 2u);
    EXPECT_EQ(file.GetNumPages(0), file.GetNumPages(1));
    EXPECT_EQ(file.GetResolution(), v5 ? 600 : 300);
    RECT r;
    file.GetDocContent(1, &r);
    EXPECT_EQ(r.right, kContent.right);
    file.GetDocContent(3, &r);
    EXPECT_TRUE(IsRectEmpty(&r));

    ASSERT_EQ(file.Seek(4), 1);
    std::vector<DWORD> page_starts;
    for (const Written& w : written) {
      QfOpcode op;
      ASSERT_EQ(file.ReadOpcodeHeader(&op, CQfFile::ReadWhole), 1);
      EXPECT_EQ(op.type, w.type);
      EXPECT_EQ(op.codec, w.codec);
      const DWORD length = op.codec ? op.decompressed_length : QfStoredLength(op);
      ASSERT_EQ(length, w.length);
      if (w.type == OpAppData) {
        EXPECT_EQ(Bytes(op.data, op.data + length), Pattern(w.length, w.seed));
      }
      if (w.type == OpPageStart) page_starts.push_back(op.head_offset);
    }
    // Heads only, then skipped: the same walk, and the statistics count both.
    ASSERT_EQ(file.Seek(4), 1);
    for (const Written& w : written) {
      QfOpcode op;
      ASSERT_EQ(file.ReadOpcodeHeader(&op, CQfFile::ReadHeadOnly), 1);
      EXPECT_EQ(op.type, w.type);
      ASSERT_EQ(file.SkipOpcode(&op), 1);
    }
    // Three walks: the resource enumeration of the open (these ids are not offsets) and the two
    // above; compressed bodies always have the long form, else 300 bytes take the u16 one.
    const bool packs = l.version >= kQfVersionCodecByte;
    EXPECT_EQ(file.GetRecordCount(OpAppData, CQfFile::FormByte), 3u);  // 253 bytes
    EXPECT_EQ(file.GetRecordCount(OpAppData, CQfFile::FormWord), packs ? 6u : 9u);  // 254, 65535 (, 300)
    EXPECT_EQ(file.GetRecordBytes(OpAppData, CQfFile::FormWord), 3u * (254 + 65535 + (packs ? 0 : 300)));
    EXPECT_EQ(file.GetRecordCount(OpAppData, CQfFile::FormLong), packs ? 6u : 3u);

    for (DWORD i = 0; i < 2; ++i) {
      EXPECT_EQ(file.IsBlankPage(i), 0);
      EXPECT_EQ(QfTocEntries(file.GetToc())[i].offset, page_starts[i]);
      SIZE size;
      EXPECT_EQ(file.GetPaperSize(i, &size), 9);
      EXPECT_EQ(size.cx, 2480);
      EXPECT_EQ(size.cy, 3508);
      EXPECT_EQ(file.GetOrientation(i), 1);
      file.GetPageRect(i, &r);
      EXPECT_EQ(r.left, kPage.left);
      EXPECT_EQ(r.bottom, kPage.bottom);
      file.GetPaperRect(i, &r);
      EXPECT_EQ(r.right, 2480);
      file.GetPageContent(i, &r);
      EXPECT_EQ(r.top, kContent.top);
      EXPECT_EQ(file.GetPageFlags(i), l.toc_format >= 4 && i == 1 ? kQfPageReadsDest : 0);
    }
    // Out of range: the tabled answers.
    const DWORD out = file.GetNumPages(1);
    SIZE size;
    EXPECT_EQ(file.IsBlankPage(out), 1);
    EXPECT_EQ(file.GetOrientation(out), 1);
    EXPECT_EQ(file.GetPaperSize(out, &size), 1);
    EXPECT_EQ(size.cx, 0);
    file.GetPaperRect(out, &r);
    EXPECT_TRUE(IsRectEmpty(&r));
    if (v5) {
      EXPECT_EQ(file.IsBlankPage(2), 1);
    }
  }
  EXPECT_TRUE(boxes.calls.empty());
}

// Blank entries of the old layouts take the paper of the nearest earlier page that is not
// deleted, else of the nearest later one, else the default settings' paper and margins.
TEST_F(QfFileTest, BlankEntriesAreFilled) {
  constexpr Rect16 kLetter = {0, 0, 3300, 2550};
  constexpr Rect16 kLetterPage = {30, 30, 3270, 2520};
  struct Case {
    std::vector<int> pages;  // 0 blank, 1 the A4 page, 2 the letter page; negative: deleted
    std::vector<int> expect;  // the paper each entry ends with: 1 A4, 2 letter
    DWORD deleted;
  };
  const Case cases[] = {
      {{0, 1, 0, -2, 0}, {1, 1, 1, 2, 1}, 1},
      {{0, -1, 0, 2, 0}, {2, 1, 2, 2, 2}, 1},
      {{0, 0}, {1, 1}, 0},  // no page: the default paper
  };
  for (const Case& c : cases) {
    const std::string path = Path("blank.qf");
    QfJobFileWriter w;
    ASSERT_EQ(w.Create(path.c_str(), 8, kQfDriverVersion), 1);
    DWORD docstart = 0, a4 = 0, letter = 0;
    Bytes res;
    U16(&res, 300);
    ASSERT_EQ(w.WriteRecord(OpDocStart, res.data(), 2, 0, &docstart), 1);
    const Bytes a4_body = PageStart(9, 1, kPaper, kPage);
    const Bytes letter_body = PageStart(1, 2, kLetter, kLetterPage);
    ASSERT_EQ(w.WriteRecord(OpPageStart, a4_body.data(), static_cast<DWORD>(a4_body.size()), 0, &a4), 1);
    ASSERT_EQ(w.WriteRecord(OpPageStart, letter_body.data(), static_cast<DWORD>(letter_body.size()), 0, &letter), 1);
    ASSERT_EQ(w.WriteRecord(OpEndOfData, nullptr, 0), 1);
    std::vector<DWORD> offsets;
    for (int p : c.pages) offsets.push_back(p == 0 ? 0 : std::abs(p) == 1 ? a4 : letter);
    Bytes toc = TocBody({8, 4, false}, offsets, docstart, 0);
    for (size_t i = 0; i < c.pages.size(); ++i) {
      toc[62 + 21 * i + 20] = c.pages[i] < 0 ? kQfPageDeleted : 0;
    }
    ASSERT_EQ(w.WriteTrailerRecord(OpToc, toc.data(), static_cast<DWORD>(toc.size())), 1);
    ASSERT_EQ(w.Finish(), 1);
    ASSERT_EQ(w.Close(), 1);

    CQfFile file;
    ASSERT_EQ(file.Open(path.c_str(), 0, 0, nullptr), 1);
    ASSERT_EQ(file.GetNumPages(1), c.pages.size());
    EXPECT_EQ(file.GetNumPages(0), c.pages.size() - c.deleted);
    for (size_t i = 0; i < c.pages.size(); ++i) {
      SCOPED_TRACE("entry " + std::to_string(i));
      const bool letter_paper = c.expect[i] == 2;
      SIZE size;
      EXPECT_EQ(file.GetPaperSize(static_cast<DWORD>(i), &size), letter_paper ? 1 : 9);
      EXPECT_EQ(size.cx, letter_paper ? 3300 : 2480);
      EXPECT_EQ(size.cy, letter_paper ? 2550 : 3508);
      EXPECT_EQ(file.GetOrientation(static_cast<DWORD>(i)), letter_paper ? 2 : 1);
      EXPECT_EQ(file.IsBlankPage(static_cast<DWORD>(i)), c.pages[i] == 0 ? 1 : 0);
      EXPECT_EQ(file.IsDeletedPage(static_cast<DWORD>(i)), c.pages[i] < 0 ? 1 : 0);
      if (c.pages.size() == 2) {  // no neighbour: the printable part of the default A4 at 300 dpi
        RECT r;
        file.GetPageRect(static_cast<DWORD>(i), &r);
        EXPECT_TRUE(r.left == 75 && r.top == 75 && r.right == 2405 && r.bottom == 3433)
            << r.left << "," << r.top << "," << r.right << "," << r.bottom;
      }
    }
  }
  EXPECT_TRUE(boxes.calls.empty());
}

// Containers of both kinds: asked for the count they stay open for the container reader;
// otherwise member 0 is unpacked, opened and deleted on close. No member: fails without a box.
TEST_F(QfFileTest, ContainersOfBothKinds) {
  WriteJob(Path("a.qf"), {12, 5, true});
  WriteJob(Path("b.qf"), {7, 3, false});
  const std::vector<std::string> members = {test::read_file(Path("a.qf")), test::read_file(Path("b.qf"))};
  for (DWORD kind : {1u, 2u}) {
    SCOPED_TRACE("kind " + std::to_string(kind));
    test::write_file(Path("pack.qfc"), Container(kind, members));
    CQfFile file;
    ASSERT_EQ(file.Open(Path("pack.qfc").c_str(), 0, 0, nullptr), 1);
    EXPECT_EQ(file.GetHeader().version, 12u);
    const std::string extracted = file.GetPath();
    EXPECT_NE(extracted.find("~QF"), std::string::npos) << extracted;
    file.Close();
    EXPECT_EQ(GetFileAttributesA(extracted.c_str()), INVALID_FILE_ATTRIBUTES);

    DWORD count = 0;
    ASSERT_EQ(file.Open(Path("pack.qfc").c_str(), 0, 0, &count), 1);
    EXPECT_EQ(count, 2u);
    CQfPackedFile packed;
    ASSERT_EQ(packed.Attach(&file), 1);
    EXPECT_EQ(file.IsOpen(), 0);
    ASSERT_EQ(packed.OpenMember(1, 0, 1), 1);
    EXPECT_EQ(file.GetHeader().version, 7u);
    EXPECT_EQ(file.GetNumPages(1), 2u);
    EXPECT_EQ(packed.OpenMember(2, 0, 1), 0);
    file.Close();
  }
  // A container whose member 0 is a container again is refused, not unpacked without end.
  test::write_file(Path("inner.qfc"), Container(1, members));
  test::write_file(Path("outer.qfc"), Container(1, {test::read_file(Path("inner.qfc"))}));
  CQfFile file;
  boxes.calls.clear();
  EXPECT_EQ(file.Open(Path("outer.qfc").c_str(), 0, 0, nullptr), 0);
  ASSERT_EQ(boxes.calls.size(), 1u);
  EXPECT_TRUE(IsJobFileText(boxes.calls[0]));
  // No member: no box.
  boxes.calls.clear();
  test::write_file(Path("none.qfc"), Container(1, {}));
  EXPECT_EQ(file.Open(Path("none.qfc").c_str(), 0, 0, nullptr), 0);
  // An empty file is an empty job.
  test::write_file(Path("empty.qf"), "");
  EXPECT_EQ(file.Open(Path("empty.qf").c_str(), 0, 0, nullptr), 1);
  EXPECT_EQ(file.GetNumPages(1), 0u);
  EXPECT_TRUE(boxes.calls.empty());
}

// Playback reads of image records leave the image data in the file: a JPEG behind its blit head,
// the run-length bytes of a coded bitmap; the rest reads on as written.
TEST_F(QfFileTest, PlaybackLeavesImageDataInTheFile) {
  struct Case {
    const char* what;
    BYTE type;
    DWORD compression;
    DWORD size_image;
    DWORD tail;     // bytes behind the fixed part
    DWORD left;     // stored bytes still unread after the head; ~0: the read fails
  };
  const Case cases[] = {
      {"jpeg", OpJpeg, 0, 0, 100, 157 - 17},
      {"rle8", OpDib, BI_RLE8, 50, 58, 50},
      {"plain dib", OpDib, BI_RGB, 0, 64, 0},
      {"rle beyond the body", OpDib, BI_RLE8, 1000, 58, ~0u},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes body(17, 0x11);
    BITMAPINFOHEADER info = {};
    info.biSize = sizeof info;
    info.biCompression = c.compression;
    info.biSizeImage = c.size_image;
    body.insert(body.end(), reinterpret_cast<BYTE*>(&info), reinterpret_cast<BYTE*>(&info) + sizeof info);
    const Bytes tail = Pattern(c.tail, 9);
    body.insert(body.end(), tail.begin(), tail.end());
    const std::string path = Path("image.qf");
    QfJobFileWriter w;
    ASSERT_EQ(w.Create(path.c_str(), 12, kQfDriverVersion), 1);
    DWORD at = 0;
    ASSERT_EQ(w.WriteRecord(c.type, body.data(), static_cast<DWORD>(body.size()), 0, &at), 1);
    ASSERT_EQ(w.WriteRecord(OpEndOfData, nullptr, 0), 1);
    ASSERT_EQ(w.Finish(), 1);
    ASSERT_EQ(w.Close(), 1);
    CQfFile file;
    boxes.calls.clear();
    ASSERT_EQ(file.Open(path.c_str(), 0, 0, nullptr), 1);
    ASSERT_EQ(file.Seek(at), 1);
    QfOpcode op;
    const int ok = file.ReadOpcodeHeader(&op, CQfFile::ReadForPlayback);
    if (c.left == ~0u) {
      EXPECT_EQ(ok, 0);
      ASSERT_EQ(boxes.calls.size(), 1u);
      EXPECT_TRUE(IsJobFileText(boxes.calls[0]));
      continue;
    }
    ASSERT_EQ(ok, 1);
    EXPECT_EQ(op.bytes_unread, c.left);
    DWORD position = 0;
    ASSERT_EQ(file.Tell(&position), 1);
    EXPECT_EQ(position, op.body_offset + op.bytes_read);
    ASSERT_NE(file.ReadOpcodeData(&op, op.bytes_unread), nullptr);
    EXPECT_EQ(Bytes(op.data, op.data + op.bytes_read), body);
    ASSERT_EQ(file.ReadOpcodeHeader(&op, CQfFile::ReadWhole), 1);
    EXPECT_EQ(op.type, OpEndOfData);
    EXPECT_TRUE(boxes.calls.empty());
  }
}

// Damaged files fail with the class's own text, once.
TEST_F(QfFileTest, DamagedFilesFailWithTheJobFileText) {
  const std::string good_path = Path("good.qf");
  WriteJob(good_path, {12, 5, false});
  const std::string good = test::read_file(good_path);
  CQfFile probe;
  ASSERT_EQ(probe.Open(good_path.c_str(), 0, 0, nullptr), 1);
  DWORD packed_at = 0;
  ASSERT_EQ(probe.Seek(4), 1);
  for (QfOpcode op; probe.ReadOpcodeHeader(&op, 0) && op.type != OpEndOfData && probe.SkipOpcode(&op);) {
    if (op.codec && !packed_at) packed_at = op.head_offset;
  }
  probe.Close();
  ASSERT_NE(packed_at, 0u);
  // The page table is the first trailer record; its offset is the file's last u32 before record 38.
  DWORD trailer_at = 0;
  std::memcpy(&trailer_at, &good[good.size() - 4], 4);
  struct Case {
    const char* what;
    std::string bytes;
    bool opens;
  };
  const Case cases[] = {
      {"signature", "TAVX" + good.substr(4), false},
      {"header too short", good.substr(0, 4) + std::string("\x01\x03\x0c\x00\x00", 5), false},
      {"no trailer", WithDword(good, good.size() - 4, 0xFFFFFFFF), false},
      {"page count beyond its table", WithDword(good, trailer_at + 2 + 48, 4), false},
      {"brush count beyond the file", WithDword(good, trailer_at + 2 + 10, 0x10000000), false},
      {"longest record too long", WithDword(good, trailer_at + 2 + 6, 0x7FFFFFFF), false},
      {"unsupported page-table format", WithDword(good, trailer_at + 2, 0x00000009), false},
      // The fixture's resource ids are numbers: the open enumerates the resources through every
      // record, and meets the damaged one.
      {"unpacks one byte short", WithDword(good, packed_at + 7, 65535), false},
      {"unpacks beyond the longest record", WithDword(good, packed_at + 7, 65537), false},
      {"cut in the middle", good.substr(0, packed_at + 20) + good.substr(good.size() - 4), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    boxes.calls.clear();
    test::write_file(Path("bad.qf"), c.bytes);
    CQfFile file;
    const int opened = file.Open(Path("bad.qf").c_str(), 0, 0, nullptr);
    EXPECT_EQ(opened, c.opens ? 1 : 0);
    if (opened) {
      bool failed = false;
      file.Seek(4);
      for (QfOpcode op; !failed;) {
        if (!file.ReadOpcodeHeader(&op, CQfFile::ReadWhole)) failed = true;
        else if (op.type == OpEndOfData) break;
      }
      EXPECT_TRUE(failed);
    }
    ASSERT_EQ(boxes.calls.size(), 1u);
    EXPECT_TRUE(IsJobFileText(boxes.calls[0])) << boxes.calls[0].text;
  }
  EXPECT_STREQ(probe.FormatSystemError(0, 0), "");
  EXPECT_EQ(std::string(probe.FormatSystemError(ERROR_FILE_NOT_FOUND, 0)).rfind(" -- ", 0), 0u);
  const std::string plain = probe.FormatSystemError(ERROR_FILE_NOT_FOUND, 1);
  EXPECT_FALSE(plain.empty());
  EXPECT_NE(plain.back(), '.');
  EXPECT_NE(plain.back(), '\n');
}

// Damaged copies of the fixtures, every kind of damage on every fixture (tools/robustness.sh runs
// a hundred thousand more): truncated, bit-flipped, lengths, counts and offsets overwritten. Each
// opens or fails with the class's text; an opened one is walked to its end, its pages queried and
// resources loaded at arbitrary offsets. None crashes or hangs.
TEST_F(QfFileTest, DamagedCopiesNeverCrashTheReader) {
  std::vector<std::string> fixtures;
  std::vector<std::vector<DWORD>> heads;
  DamageInputs(&fixtures, &heads);
  if (HasFatalFailure()) return;
  int opened = 0;
  const std::string path = Path("mutant.qf");
  for (int n = 0; n < kCopies; ++n) {
    const size_t which = n % fixtures.size();
    std::string bytes = fixtures[which];
    damage_fixture::Damager damager(12345 + n);
    damager.Damage(bytes, heads[which], KindOf(n, fixtures.size()));
    test::write_file(path, bytes);
    boxes.calls.clear();
    const damage_fixture::ClassWalk w =
        damage_fixture::WalkWithClass(path, 1 + (n & 1), damager.Next() % (static_cast<DWORD>(bytes.size()) + 16));
    opened += w.opened;
    ASSERT_TRUE(w.pages_in_order) << "copy " << n;
    ASSERT_TRUE(w.moved_on) << "copy " << n;
    // The codecs report a damaged stream themselves; the failure that follows is the class's. A
    // damaged font file of the job is reported by the font classes and ends it there.
    bool job_text = false;
    for (const MsgBoxCall& call : boxes.calls) {
      const bool codec_text = call.text.find("wgz") != std::string::npos;
      const bool font_text = call.text.find("CQfFile::PatchFamilyName") != std::string::npos;
      ASSERT_TRUE(IsJobFileText(call) || codec_text || font_text) << "copy " << n << ": " << call.text;
      job_text = job_text || IsJobFileText(call) || font_text;
    }
    if (!boxes.calls.empty()) {
      ASSERT_TRUE(job_text) << "copy " << n;
    }
  }
  // The damage must not be so heavy that nothing opens, nor so light that everything does.
  EXPECT_GT(opened, kCopies / 10);
  EXPECT_LT(opened, kCopies);
}

// The same damaged copies read by the framing alone, every body checked through the byte cursor,
// with what the reader reports collected instead of shown: nothing is read past a body, every
// report is a job-file error (or a codec's), every record moves the reader on. The figures are
// printed for comparison between builds.
TEST_F(QfFileTest, DamagedCopiesThroughTheByteCursor) {
  std::vector<std::string> fixtures;
  std::vector<std::vector<DWORD>> heads;
  DamageInputs(&fixtures, &heads);
  if (HasFatalFailure()) return;
  const std::string path = Path("mutant.qf");
  int opened = 0, with_toc = 0;
  long records = 0, accepted = 0, refused = 0;
  for (int n = 0; n < kCopies; ++n) {
    const size_t which = n % fixtures.size();
    std::string bytes = fixtures[which];
    damage_fixture::Damager damager(12345 + n);
    damager.Damage(bytes, heads[which], KindOf(n, fixtures.size()));
    test::write_file(path, bytes);
    QfCollectingSink sink;
    const damage_fixture::CursorWalk w = damage_fixture::WalkWithCursor(path);
    ASSERT_TRUE(w.moved_on) << "copy " << n;
    opened += w.opened;
    with_toc += w.with_toc;
    records += w.records;
    accepted += w.accepted;
    refused += w.refused;
    for (const QfError& e : sink.errors) {
      const bool codec = e.code == QfErrorCode::kInternal && e.detail.find("wgz") != std::string::npos;
      ASSERT_TRUE(e.code == QfErrorCode::kJobFile || e.code == QfErrorCode::kCannotOpen || codec)
          << "copy " << n << ": " << e.detail;
    }
  }
  std::printf("byte cursor run: %d copies, %d opened, %d with a page table, %ld records, "
              "%ld bodies accepted, %ld refused\n",
              kCopies, opened, with_toc, records, accepted, refused);
  EXPECT_TRUE(boxes.calls.empty());  // the collecting sink took every report
  EXPECT_GT(opened, kCopies / 10);
  EXPECT_LT(opened, kCopies);
  EXPECT_GT(refused, 0);
  EXPECT_GT(accepted, refused);
}

}  // namespace
