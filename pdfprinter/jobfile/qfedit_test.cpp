// Editing job files in place: every page edit, a new page table, the job name and application
// data, on a file of each version the rewrite can write (5 to 12: both trailer forms, page tables
// stored in formats 2 to 5). After each edit the file is opened again with the job-file class
// and must give back what the edited object held, the pages untouched and the name/value records
// in their old order; the files and the framing reader's view of them stay in qfedit_data for
// the independent Python dumper (tools/qfdump.py) to compare.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "common/globals.h"
#include "common/testdata/msgbox_recorder.h"
#include "jobfile/jobfile_fixture.h"
#include "jobfile/qffile.h"
#include "tests/fresh_folder.h"
#include "tests/temp_folder.h"

namespace {

using namespace jobfile_fixture;

const std::string kExchange = "qfedit_data";
const auto* const kFreshExchange = test::EmptiedBeforeTheTests(kExchange);

const Layout kEditable[] = {{5, 5, false}, {6, 2, true},  {7, 3, false}, {8, 4, true},
                            {9, 5, false}, {10, 5, true}, {11, 5, false}, {12, 5, true}};

using Pairs = std::vector<std::pair<std::string, std::string>>;
const Pairs kPairsA = {{"Arial", "Arial,Bold"}, {"Tahoma", "Verdana"}};
const Pairs kPairsB = {{"Arial", "Arial Black"}, {"Symbol", "Wingdings"}};
// What the reader keeps of both: a later pair replaces the value of an earlier name.
const Pairs kPairsKept = {{"Arial", "Arial Black"}, {"Tahoma", "Verdana"}, {"Symbol", "Wingdings"}};

std::wstring Wide(const std::string& s) {
  std::wstring w;
  for (unsigned char c : s) w += static_cast<wchar_t>(c);
  return w;
}

Bytes NameValues(const Pairs& pairs, bool unicode) {
  std::vector<std::pair<std::wstring, std::wstring>> wide;
  for (const auto& p : pairs) wide.emplace_back(Wide(p.first), Wide(p.second));
  return BuildNameValues(wide, pairs, unicode);
}

Bytes String(const std::string& s, bool unicode) { return BuildString(Wide(s), s, unicode); }

struct Job {
  DWORD trailer_start = 0;  // where the first trailer byte was written (the chain's u32 0 in old files)
  std::vector<DWORD> pages;
  std::vector<Bytes> pairs;  // the bodies of the records 40, in file order
};

struct JobOptions {
  bool all_deleted_without_flag = false;  // every page deleted, but the table says otherwise
  std::vector<Bytes> extra_trailer;       // records 45 (their bodies)
  Bytes damaged_pairs;                    // a record 40 body used in place of the first one
};

// A three-page job (the middle page draws with the destination), whose trailer holds 21, 23, 24,
// 29 and two records 40.
Job WriteEditJob(const std::string& path, const Layout& l, const JobOptions& o = {}) {
  Job job;
  QfJobFileWriter w;
  const DWORD word = l.version | (l.unicode ? kQfUnicodeFlag : 0) | kQfUserModeFlag;
  EXPECT_EQ(w.Create(path.c_str(), word, kQfDriverVersion), 1);
  const bool old = l.toc_format != 5;
  Bytes resolution;
  if (old) U16(&resolution, 600);
  DWORD docstart = 0;
  EXPECT_EQ(w.WriteRecord(OpDocStart, resolution.data(), static_cast<DWORD>(resolution.size()), 0, &docstart), 1);
  Bytes page_start;
  if (old) {
    U16(&page_start, 9);
    page_start.push_back(1);
    R16(&page_start, kPaper);
    R16(&page_start, kPage);
  }
  job.pages.resize(3);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(w.WriteRecord(OpPageStart, page_start.data(), static_cast<DWORD>(page_start.size()), 0, &job.pages[i]), 1);
    const BYTE patblt[9] = {0xF0, BYTE(10 * i), 0, 20, 0, 100, 0, 120, 0};
    EXPECT_EQ(w.WriteRecord(OpPatBlt, patblt, 9), 1);
    EXPECT_EQ(w.WriteRecord(OpPageEnd, nullptr, 0), 1);
  }
  EXPECT_EQ(w.WriteRecord(OpDocEnd, nullptr, 0), 1);
  EXPECT_EQ(w.WriteRecord(OpEndOfData, nullptr, 0), 1);
  job.trailer_start = w.Tell();
  Bytes toc = TocBody(l, job.pages, docstart, 600);
  if (o.all_deleted_without_flag) {
    for (DWORD i = 0; i < 3; ++i) toc[52 + 28 * i + 7] |= kQfPageDeleted;
  }
  auto put = [&](BYTE type, const Bytes& body) {
    EXPECT_EQ(w.WriteTrailerRecord(type, body.data(), static_cast<DWORD>(body.size())), 1);
  };
  put(OpToc, toc);
  put(OpTitle, String("Brief an Frau M\xFCller", l.unicode));
  put(OpAppName, String("Textverarbeitung", l.unicode));
  put(OpOutputName, String("C:\\Ausgabe\\brief.prn", l.unicode));
  job.pairs = {o.damaged_pairs.empty() ? NameValues(kPairsA, l.unicode) : o.damaged_pairs,
               NameValues(kPairsB, l.unicode)};
  for (const Bytes& pairs : job.pairs) put(OpNameValues, pairs);
  for (const Bytes& table : o.extra_trailer) put(OpStringTable, table);
  EXPECT_EQ(w.Finish(), 1);
  EXPECT_EQ(w.Close(), 1);
  return job;
}

std::vector<QfRecord> TrailerOf(const std::string& path) {
  QfJobFileReader reader;
  std::vector<QfRecord> trailer;
  EXPECT_EQ(reader.Open(path.c_str()), 1);
  EXPECT_EQ(reader.ReadTrailer(&trailer), 1);
  return trailer;
}

std::vector<int> Types(const std::vector<QfRecord>& records) {
  std::vector<int> types;
  for (const QfRecord& r : records) types.push_back(r.head.type);
  return types;
}

Bytes TocBytes(const CQfFile& f) {
  const QfToc* t = f.GetToc();
  if (!t) return {};
  const BYTE* p = reinterpret_cast<const BYTE*>(t);
  return Bytes(p, p + QfTocSize(t->page_count));
}

// Five pages: the three of the job, then two blank ones with letter paper, the second deleted.
Bytes FivePageToc(const CQfFile& f) {
  Bytes t = TocBytes(f);
  t.resize(QfTocSize(5));
  QfToc* toc = reinterpret_cast<QfToc*>(t.data());
  toc->page_count = 5;
  for (DWORD i = 3; i < 5; ++i) {
    QfPageEntry& e = QfTocEntries(toc)[i];
    e = QfPageEntry{0, 1, 2, BYTE(i == 4 ? kQfPageDeleted : 0), 3300, 2550, {30, 30, 3270, 2520}, {}};
  }
  return t;
}

class QfEditTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_EQ(InitCommonLibrary(GetModuleHandleA(nullptr)), 1); }
  std::string Path(const std::string& name) const { return folder.path() + "\\" + name; }
  int JobFileBoxes(int code) const {
    int n = 0;
    const std::string head = "QfFile error " + std::to_string(code) + " occurred in CQfFile.";
    for (const MsgBoxCall& call : boxes.calls) n += call.text.rfind(head, 0) == 0;
    return n;
  }
  test::TempFolder folder;
  MsgBoxRecorder boxes;
};

struct Edit {
  const char* name;
  std::function<int(CQfFile&)> apply;
  std::function<void(const CQfFile&, const std::vector<QfRecord>&)> check;  // the file opened again
};

const std::string kLongName = "Rechnung f\xFCr die Apotheke am Markt, " + std::string(300, 'x');

const Edit kEdits[] = {
    {"delete", [](CQfFile& f) { return f.DeletePage(1); },
     [](const CQfFile& f, const std::vector<QfRecord>&) {
       EXPECT_EQ(f.IsDeletedPage(1), 1);
       EXPECT_EQ(f.GetNumPages(0), 2u);
       EXPECT_EQ(f.GetToc()->flags & kQfTocAllDeleted, 0u);
     }},
    {"delete_each", [](CQfFile& f) { return f.DeletePage(0) && f.DeletePage(2) && f.DeletePage(1); },
     [](const CQfFile& f, const std::vector<QfRecord>&) {
       EXPECT_EQ(f.GetNumPages(0), 0u);
       EXPECT_EQ(f.GetToc()->flags & kQfTocAllDeleted, kQfTocAllDeleted);
     }},
    {"undelete", [](CQfFile& f) { return f.DeleteAllPages() && f.UndeletePage(2); },
     [](const CQfFile& f, const std::vector<QfRecord>&) {
       EXPECT_EQ(f.GetNumPages(0), 1u);
       EXPECT_EQ(f.IsDeletedPage(2), 0);
       EXPECT_EQ(f.GetToc()->flags & kQfTocAllDeleted, 0u);
     }},
    {"undelete_all", [](CQfFile& f) { return f.DeleteAllPages() && f.UndeleteAllPages(); },
     [](const CQfFile& f, const std::vector<QfRecord>&) { EXPECT_EQ(f.GetNumPages(0), 3u); }},
    {"insert", [](CQfFile& f) { return f.DeletePage(0) && f.InsertPage(1); },
     [](const CQfFile& f, const std::vector<QfRecord>&) {
       ASSERT_EQ(f.GetNumPages(1), 4u);
       EXPECT_EQ(f.IsBlankPage(1), 1);
       EXPECT_EQ(f.IsDeletedPage(1), 0);
       SIZE size = {};
       EXPECT_EQ(f.GetPaperSize(1, &size), 9);
       EXPECT_TRUE(size.cx == 2480 && size.cy == 3508);
     }},
    {"append", [](CQfFile& f) { return f.InsertPage(99); },
     [](const CQfFile& f, const std::vector<QfRecord>&) {
       ASSERT_EQ(f.GetNumPages(1), 4u);
       EXPECT_EQ(f.IsBlankPage(3), 1);
       RECT page = {};
       f.GetPageRect(3, &page);
       EXPECT_TRUE(page.left == kPage.left && page.bottom == kPage.bottom);
     }},
    {"job_name", [](CQfFile& f) { return f.SetJobName(kLongName.c_str()); },
     [](const CQfFile& f, const std::vector<QfRecord>&) {
       EXPECT_EQ(std::string(f.GetJobName()), kLongName.substr(0, 255));
     }},
    {"app_data",
     [](CQfFile& f) {
       const Bytes data = Pattern(40, 9);
       return f.SetAppDataAndSave(7, data.data(), 40);
     },
     [](const CQfFile& f, const std::vector<QfRecord>&) {
       const BYTE* data = nullptr;
       DWORD length = 0;
       ASSERT_EQ(f.GetAppData(7, &data, &length), 1);
       EXPECT_EQ(Bytes(data, data + length), Pattern(40, 9));
     }},
    {"set_toc",
     [](CQfFile& f) {
       const Bytes t = FivePageToc(f);
       return f.SetToc(reinterpret_cast<const QfToc*>(t.data()));
     },
     [](const CQfFile& f, const std::vector<QfRecord>& trailer) {
       EXPECT_EQ(f.GetNumPages(1), 5u);
       EXPECT_EQ(f.GetNumPages(0), 4u);
       ASSERT_FALSE(trailer.empty());
       EXPECT_EQ(trailer[0].body.size(), 192u);
     }},
};

TEST_F(QfEditTest, EditedFilesOfEveryVersionReadBack) {
  CreateDirectoryA(kExchange.c_str(), nullptr);
  for (const Layout& l : kEditable) {
    for (const Edit& edit : kEdits) {
      SCOPED_TRACE("version " + std::to_string(l.version) + ", " + edit.name);
      const std::string path = kExchange + "\\v" + std::to_string(l.version) + "_" + edit.name + ".qf";
      const Job job = WriteEditJob(path, l);
      const std::string before = test::read_file(path);

      Bytes toc;
      std::string app_name;
      DWORD pairs_at = 0;
      {
        CQfFile f;
        ASSERT_EQ(f.Open(path.c_str(), 1, 0, nullptr), 1);
        ASSERT_EQ(f.GetNameValuesOffset(), TrailerOf(path)[4].head.head_offset);
        ASSERT_EQ(edit.apply(f), 1);
        EXPECT_GE(f.GetTrailerRewrites(), 1u);
        toc = TocBytes(f);
        char name[32];
        f.GetAppName(name, sizeof name);
        app_name = name;
        pairs_at = f.GetNameValuesOffset();
      }
      // The pages are untouched, and so is the back chain's leading u32 0.
      const std::string after = test::read_file(path);
      const size_t kept = job.trailer_start + (l.version < kQfVersionTrailerStart ? 4 : 0);
      ASSERT_GE(after.size(), kept);
      EXPECT_EQ(after.compare(0, kept, before, 0, kept), 0);

      // The trailer holds 21, 23, 24, (43,) 29 and the records 40 in their old order.
      const std::vector<QfRecord> trailer = TrailerOf(path);
      std::vector<int> want = {OpToc, OpTitle, OpAppName, OpOutputName, OpNameValues, OpNameValues};
      if (std::string(edit.name) == "app_data") want.insert(want.begin() + 3, OpAppData);
      EXPECT_EQ(Types(trailer), want);
      ASSERT_EQ(trailer.size(), want.size());
      EXPECT_EQ(trailer[want.size() - 2].body, job.pairs[0]);
      EXPECT_EQ(trailer[want.size() - 1].body, job.pairs[1]);

      CQfFile again;
      ASSERT_EQ(again.Open(path.c_str(), 0, 0, nullptr), 1);
      EXPECT_EQ(TocBytes(again), toc);
      EXPECT_EQ(again.GetNameValues().GetPairs(), kPairsKept);
      EXPECT_EQ(again.GetNameValuesOffset(), pairs_at);
      EXPECT_EQ(again.GetNameValuesOffset(), trailer[want.size() - 2].head.head_offset);
      char name[32];
      again.GetAppName(name, sizeof name);
      EXPECT_EQ(std::string(name), app_name);
      EXPECT_EQ(std::string(again.GetOutputName()), "C:\\Ausgabe\\brief.prn");
      if (std::string(edit.name) != "job_name") {
        EXPECT_EQ(std::string(again.GetJobName()), "Brief an Frau M\xFCller");
      }
      edit.check(again, trailer);

      // The framing reader's view for the Python dumper.
      QfJobFileReader reader;
      ASSERT_EQ(reader.Open(path.c_str()), 1);
      const std::string dump = DumpJobFile(reader);
      EXPECT_EQ(dump.find("error"), std::string::npos) << dump;
      test::write_file(path.substr(0, path.size() - 3) + ".cdump", dump);
    }
  }
  EXPECT_TRUE(boxes.calls.empty());
}

// The rewrite happens once per change; pages already in the state asked for change nothing.
TEST_F(QfEditTest, RewritesOnlyWhatChanges) {
  const std::string path = Path("once.qf");
  WriteEditJob(path, {12, 5, true});
  CQfFile f;
  ASSERT_EQ(f.Open(path.c_str(), 1, 0, nullptr), 1);
  struct Step {
    std::function<int(CQfFile&)> op;
    DWORD rewrites;  // added by the step
    DWORD all_deleted;
  };
  const Step steps[] = {
      {[](CQfFile& q) { return q.DeletePage(0); }, 1, 0},
      {[](CQfFile& q) { return q.DeletePage(0); }, 0, 0},  // deleted already
      {[](CQfFile& q) { return q.DeletePage(1); }, 1, 0},
      {[](CQfFile& q) { return q.DeletePage(2); }, 1, kQfTocAllDeleted},  // the last one: once, flag set
      {[](CQfFile& q) { return q.UndeletePage(1); }, 1, 0},
      {[](CQfFile& q) { return q.UndeletePage(1); }, 0, 0},
  };
  for (const Step& s : steps) {
    const DWORD before = f.GetTrailerRewrites();
    EXPECT_EQ(s.op(f), 1);
    EXPECT_EQ(f.GetTrailerRewrites() - before, s.rewrites);
    EXPECT_EQ(f.GetToc()->flags & kQfTocAllDeleted, s.all_deleted);
  }
  // Out of range: code 3, nothing written.
  const DWORD before = f.GetTrailerRewrites();
  EXPECT_EQ(f.DeletePage(3), 0);
  EXPECT_EQ(f.UndeletePage(3), 0);
  EXPECT_EQ(f.GetTrailerRewrites(), before);
  EXPECT_EQ(JobFileBoxes(3), 2);
  f.Close();
  // Without a page table nothing can be inserted, and memory stays as it was.
  EXPECT_EQ(f.InsertPage(0), 0);
  EXPECT_EQ(f.GetToc(), nullptr);
}

// Read-only files keep page edits in memory; names and application data rewrite in any case, and
// the first write fails with code 5 with the file as it was. Files before version 5 cannot hold
// the page table in the form the rewrite writes: they are refused and unchanged.
TEST_F(QfEditTest, FilesThatCannotBeWrittenStayAsTheyWere) {
  struct Case {
    const char* name;
    Layout layout;
    int read_write;
    int code;  // the box of the refused rewrite
  };
  const Case cases[] = {
      {"read-only", {12, 5, false}, 0, 5},
      {"read-only, back chain", {8, 4, false}, 0, 5},
      {"version 4", {4, 0, false}, 1, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    boxes.calls.clear();
    const std::string path = Path("fixed.qf");
    WriteEditJob(path, c.layout);
    const std::string before = test::read_file(path);
    {
      CQfFile f;
      ASSERT_EQ(f.Open(path.c_str(), c.read_write, 0, nullptr), 1);
      if (!c.read_write) {
        EXPECT_EQ(f.DeletePage(1), 1);  // in memory only
        EXPECT_EQ(f.IsDeletedPage(1), 1);
        EXPECT_EQ(f.InsertPage(0), 1);
        EXPECT_EQ(f.GetTrailerRewrites(), 0u);
      }
      EXPECT_EQ(f.SetJobName("Neu"), 0);
      EXPECT_EQ(std::string(f.GetJobName()), "Neu");  // the edit stays in memory
      EXPECT_EQ(boxes.calls.size(), 1u);
      EXPECT_EQ(JobFileBoxes(c.code), 1);
    }
    EXPECT_EQ(test::read_file(path), before);
    CQfFile again;
    ASSERT_EQ(again.Open(path.c_str(), 0, 0, nullptr), 1);
    EXPECT_EQ(std::string(again.GetJobName()), "Brief an Frau M\xFCller");
  }
}

// An old file without pages counts as all deleted; opened for writing it still opens, the flag
// set in memory only, since its table cannot be written back.
TEST_F(QfEditTest, OldFileWithoutPagesOpensForWriting) {
  const std::string path = Path("empty_v4.qf");
  QfJobFileWriter w;
  ASSERT_EQ(w.Create(path.c_str(), 4, kQfDriverVersion), 1);
  Bytes resolution;
  U16(&resolution, 300);
  DWORD docstart = 0;
  ASSERT_EQ(w.WriteRecord(OpDocStart, resolution.data(), 2, 0, &docstart), 1);
  ASSERT_EQ(w.WriteRecord(OpDocEnd, nullptr, 0), 1);
  ASSERT_EQ(w.WriteRecord(OpEndOfData, nullptr, 0), 1);
  const Bytes toc = TocBody({4, 0, false}, {}, docstart, 300);
  ASSERT_EQ(w.WriteTrailerRecord(OpToc, toc.data(), static_cast<DWORD>(toc.size())), 1);
  ASSERT_EQ(w.Finish(), 1);
  ASSERT_EQ(w.Close(), 1);
  const std::string before = test::read_file(path);
  {
    CQfFile f;
    ASSERT_EQ(f.Open(path.c_str(), 1, 0, nullptr), 1);
    EXPECT_EQ(f.GetToc()->flags & kQfTocAllDeleted, kQfTocAllDeleted);
    EXPECT_EQ(f.GetTrailerRewrites(), 0u);
  }
  EXPECT_EQ(test::read_file(path), before);
  EXPECT_TRUE(boxes.calls.empty());
}

// A file whose pages are all deleted but whose table does not say so is put right when it is
// opened for writing; the rewrite waits until the whole trailer is read, so no name is lost.
TEST_F(QfEditTest, OpeningForWritingPutsTheAllDeletedFlagRight) {
  for (const Layout& l : {Layout{12, 5, true}, Layout{9, 5, false}, Layout{5, 5, false}}) {
    SCOPED_TRACE(l.version);
    const std::string path = Path("flag.qf");
    JobOptions o;
    o.all_deleted_without_flag = true;
    WriteEditJob(path, l, o);
    const std::string before = test::read_file(path);
    {
      CQfFile reader;
      ASSERT_EQ(reader.Open(path.c_str(), 0, 0, nullptr), 1);
      EXPECT_EQ(reader.GetToc()->flags & kQfTocAllDeleted, kQfTocAllDeleted);
    }
    EXPECT_EQ(test::read_file(path), before);  // read-only: untouched
    {
      CQfFile writer;
      ASSERT_EQ(writer.Open(path.c_str(), 1, 0, nullptr), 1);
      EXPECT_EQ(writer.GetTrailerRewrites(), 1u);
    }
    CQfFile again;
    ASSERT_EQ(again.Open(path.c_str(), 0, 0, nullptr), 1);
    const std::vector<QfRecord> trailer = TrailerOf(path);
    EXPECT_EQ(Types(trailer), (std::vector<int>{OpToc, OpTitle, OpAppName, OpOutputName, OpNameValues, OpNameValues}));
    EXPECT_EQ(std::string(again.GetJobName()), "Brief an Frau M\xFCller");
    EXPECT_EQ(again.GetNameValues().GetPairs(), kPairsKept);
    Bytes t = trailer[0].body;
    EXPECT_EQ(reinterpret_cast<const QfToc*>(t.data())->flags & kQfTocAllDeleted, kQfTocAllDeleted);
  }
  EXPECT_TRUE(boxes.calls.empty());
}

// Record 45's entries go into 17 buckets by key (key / 16 mod 17), 8-bit and at most 23 bytes;
// a later entry with the same key replaces the string. A damaged record 40 fails the file.
TEST_F(QfEditTest, TrailerTables) {
  for (bool unicode : {true, false}) {
    SCOPED_TRACE(unicode);
    const std::string path = Path("tables.qf");
    const std::vector<std::pair<WORD, std::string>> entries = {
        {0x10, "eins"}, {0x120, "zwei"}, {0x10, "drei"}, {0x7, std::string("Gr\xF6\xDF") + std::string(30, 'e')}};
    std::vector<std::pair<WORD, std::wstring>> wide;
    for (const auto& e : entries) wide.emplace_back(e.first, Wide(e.second));
    JobOptions o;
    o.extra_trailer = {BuildStringTable(wide, entries, unicode)};
    WriteEditJob(path, {12, 5, unicode}, o);
    CQfFile f;
    ASSERT_EQ(f.Open(path.c_str(), 0, 0, nullptr), 1);
    const QfKeyStringTable& table = f.GetStringTable();
    EXPECT_EQ(table.GetCount(), 3u);
    EXPECT_EQ(QfKeyStringTable::BucketOf(0x10), 1u);
    EXPECT_EQ(QfKeyStringTable::BucketOf(0x120), 1u);
    ASSERT_EQ(table.GetBucket(1).size(), 2u);
    ASSERT_NE(table.Find(0x10), nullptr);
    EXPECT_EQ(std::string(table.Find(0x10)), "drei");
    EXPECT_EQ(std::string(table.Find(0x120)), "zwei");
    ASSERT_NE(table.Find(0x7), nullptr);
    // Wide entries are cut to 23 bytes; 8-bit ones are kept as they stand.
    EXPECT_EQ(std::string(table.Find(0x7)), unicode ? entries[3].second.substr(0, 23) : entries[3].second);
    EXPECT_EQ(table.Find(0x11), nullptr);
    EXPECT_EQ(f.GetNameValues().GetPairs(), kPairsKept);
    EXPECT_STREQ(f.GetNameValues().Find("Symbol"), "Wingdings");
    EXPECT_EQ(f.GetNameValues().Find("Courier"), nullptr);
  }
  EXPECT_TRUE(boxes.calls.empty());

  JobOptions o;
  o.damaged_pairs = {'A', 'r', 'i', 'a', 'l', 0, 'X'};  // a value without its terminator
  const std::string path = Path("damaged.qf");
  WriteEditJob(path, {12, 5, false}, o);
  CQfFile f;
  EXPECT_EQ(f.Open(path.c_str(), 0, 0, nullptr), 0);
  EXPECT_EQ(boxes.calls.size(), 1u);
  EXPECT_EQ(JobFileBoxes(6), 1);
}

// Versions 9 and 10 end their trailer with the bare start offset or, as a trailer rewrite from
// version 9 on may leave them, with record 38 around it. Both forms read back and play; our own
// rewrite writes the bare offset again. Record 38 with a body other than the last four bytes fails.
TEST_F(QfEditTest, VersionNineAndTenTrailersEndEitherWay) {
  for (DWORD version : {9u, 10u}) {
    for (int wrapped = 0; wrapped < 3; ++wrapped) {
      SCOPED_TRACE("version " + std::to_string(version) + ", form " + std::to_string(wrapped));
      const std::string path = Path("v" + std::to_string(version) + "_" + std::to_string(wrapped) + ".qf");
      WriteJob(path, {version, 5, version == 10});
      std::string bytes = test::read_file(path);
      const std::string start = bytes.substr(bytes.size() - 4);
      if (wrapped) {
        // Record 38 with the start as its body; form 2 puts a stray byte before it (a 5-byte body).
        BYTE head[kQfMaxHeadSize];
        const DWORD length = wrapped == 1 ? 4 : 5;
        const DWORD n = EncodeRecordHead(head, OpTrailerEnd, length, 0, 0, version);
        ASSERT_EQ(n, 2u);
        bytes = bytes.substr(0, bytes.size() - 4) + std::string(reinterpret_cast<char*>(head), n) +
                (wrapped == 2 ? std::string(1, 'x') : std::string()) + start;
        test::write_file(path, bytes);
      }
      boxes.calls.clear();
      QfJobFileReader reader;
      ASSERT_EQ(reader.Open(path.c_str()), 1);
      std::vector<QfRecord> trailer;
      if (wrapped == 2) {
        EXPECT_EQ(reader.ReadTrailer(&trailer), 0);
        EXPECT_EQ(JobFileBoxes(6), 1);
        continue;
      }
      ASSERT_EQ(reader.ReadTrailer(&trailer), 1);
      EXPECT_EQ(Types(trailer), (std::vector<int>{OpToc, OpTitle, OpNameValues}));
      reader.Close();

      CQfFile f;
      ASSERT_EQ(f.Open(path.c_str(), 1, 0, nullptr), 1);
      EXPECT_EQ(f.GetNumPages(1), 3u);
      EXPECT_EQ(f.Play(CQfFile::PlayTrailer, 0), 1);
      ASSERT_EQ(f.SetJobName("Neu"), 1);
      f.Close();
      const std::string after = test::read_file(path);
      const std::vector<QfRecord> rewritten = TrailerOf(path);
      ASSERT_FALSE(rewritten.empty());
      EXPECT_EQ(rewritten.back().head.body_offset + rewritten.back().body.size(), after.size() - 4);
      EXPECT_EQ(after.substr(after.size() - 4), start);
      EXPECT_TRUE(boxes.calls.empty());
    }
  }
}

}  // namespace
