// Papers in the build this test is compiled for: the built-in table by code, name and size, the
// user's papers in the real registry, the geometry of a settings block and the size texts.
#include <gtest/gtest.h>
#include <tchar.h>
#include <windows.h>

#include <string>
#include <vector>

#include "common/devmode.h"
#include "common/globals.h"
#include "common/papers.h"
#include "common/registry_tree.h"
#include "common/registry.h"
#include "common/testdata/msgbox_recorder.h"

namespace {

// Each test starts and ends with the CustomPapers key deleted under the real product key, so
// leftovers of a broken run cannot change a result. Papers the current user had stored there are
// lost.
class PapersTest : public ::testing::Test {
 protected:
  // Runs once, before the first SetUp, so whatever the library loads into the user's list is
  // cleared again before a test sees it.
  static void SetUpTestSuite() { ASSERT_EQ(InitCommonLibrary(GetModuleHandle(nullptr)), 1); }
  static void TearDownTestSuite() { FreeResourceDll(); }
  MsgBoxRecorder boxes_;  // nothing here may ask: a box would wait for a click
  void SetUp() override { ClearCustomPapers(); }
  void TearDown() override { ClearCustomPapers(); }
  // Registry and memory are cleared together, because the process-wide list outlives a test and
  // would carry its papers into the next. A product key that does not open leaves nothing to
  // delete.
  static void ClearCustomPapers() {
    CRegistryKey product;
    if (product.Open(KEY_ALL_ACCESS, HKEY_CURRENT_USER, QF_PRODUCT_KEY))
      DeleteRegistryTree(product.GetKey(), TEXT("CustomPapers"));
    CustomPapers().Clear();
  }
};

TEST_F(PapersTest, BuiltinPapersByCodeNameAndSize) {
  // Samples from both ends of the table and both sides of the gap at 48 and 49, in both units,
  // with a square paper among them.
  struct Case {
    WORD id;
    const TCHAR* name;
    DWORD width, height;
    WORD units;
  } cases[] = {
      {1, TEXT("Letter"), 215900, 279400, 1},          {9, TEXT("A4"), 210000, 297000, 2},
      {19, TEXT("Envelope #9"), 98425, 225425, 1},     {26, TEXT("E size sheet"), 863600, 1117600, 1},
      {38, TEXT("6 3/4 Envelope"), 92075, 165100, 1},  {47, TEXT("Envelope Invite"), 220000, 220000, 2},
      {50, TEXT("Letter Extra"), 241300, 304800, 1},   {53, TEXT("A4 Extra"), 235458, 322326, 2},
      {57, TEXT("SuperA/SuperA/A4"), 227000, 356000, 2}, {66, TEXT("A2"), 420000, 594000, 2},
      {68, TEXT("A3 Extra Transverse"), 322000, 445000, 2},
  };
  const CBuiltinPaperList& papers = BuiltinPapers();
  ASSERT_EQ(papers.GetCount(), 66);
  EXPECT_EQ(papers.GetAt(0)->id, 1);
  EXPECT_EQ(papers.GetAt(46)->id, 47);
  EXPECT_EQ(papers.GetAt(47)->id, 50);  // 48 and 49 are not papers of this printer
  EXPECT_EQ(papers.GetAt(65)->id, 68);
  EXPECT_EQ(papers.GetAt(66), nullptr);
  // -1 turns into 65535 as a WORD and so lies past the count.
  EXPECT_EQ(papers.GetAt(-1), nullptr);
  EXPECT_EQ(papers.GetAt(65536), papers.GetAt(0));  // the index counts as 16 bits
  for (const Case& c : cases) {
    const PaperEntry* by_id = papers.FindById(c.id);
    ASSERT_NE(by_id, nullptr) << c.id;
    EXPECT_STREQ(by_id->name, c.name);
    EXPECT_EQ(by_id->width, c.width);
    EXPECT_EQ(by_id->height, c.height);
    EXPECT_EQ(by_id->units, c.units);
    tstring lower = c.name;
    for (TCHAR& ch : lower) ch = static_cast<TCHAR>(_totlower(ch));
    // Comparing pointers also shows that no earlier entry has the same name, since the search
    // returns the first match.
    EXPECT_EQ(papers.FindByName(lower.c_str()), by_id) << c.id;
  }
  // 256 is the first number that the geometry takes from the block instead of the table.
  for (WORD id : {0, 48, 49, 69, 256}) EXPECT_EQ(papers.FindById(id), nullptr) << id;
  // Names are compared whole: a trailing blank is not trimmed.
  EXPECT_EQ(papers.FindByName(TEXT("A4 ")), nullptr);
  // A4 comes from DefaultPaper as the library's start left it; the fallback would give Letter's id
  // 1.
  EXPECT_EQ(papers.GetDefault()->id, 9);
}

TEST_F(PapersTest, UserPapersLiveInTheRegistry) {
  CCustomPaperList& list = CustomPapers();
  // SetUp deleted the key, and Load without create does not make one, so there is nothing to read.
  EXPECT_EQ(list.Load(0), 0);
  EXPECT_EQ(list.NextFreeId(), 300);
  PaperEntry label = {0, TEXT("Label 100"), 100050, 50000, 2};
  ASSERT_TRUE(list.AddOrUpdate(label));
  // The caller's own id is kept and leaves a gap at 301 and 302, which Strip then starts to fill.
  PaperEntry photo = {303, TEXT("Photo"), 101600, 152400, 1};
  ASSERT_TRUE(list.AddOrUpdate(photo));
  PaperEntry strip = {0, TEXT("Strip"), 50000, 300000, 2};
  ASSERT_TRUE(list.AddOrUpdate(strip));
  EXPECT_EQ(list.FindByName(TEXT("label 100"))->id, 300);
  EXPECT_EQ(list.FindByName(TEXT("Strip"))->id, 301);
  EXPECT_EQ(list.NextFreeId(), 302);
  // The same name in another case replaces the paper and keeps its id.
  PaperEntry renamed = {0, TEXT("LABEL 100"), 100000, 60000, 2};
  ASSERT_TRUE(list.AddOrUpdate(renamed));
  EXPECT_EQ(list.GetCount(), 3);

  // Names that do not name one paper key are refused; nothing outside the list is touched.
  PaperEntry nested = {0, TEXT("Photo\\Inner"), 1000, 1000, 2};
  EXPECT_FALSE(list.AddOrUpdate(nested));
  PaperEntry unnamed = {0, TEXT(""), 1000, 1000, 2};
  EXPECT_FALSE(list.AddOrUpdate(unnamed));
  // Remove returns nothing; that three papers are read back below shows that these two calls
  // deleted none.
  list.Remove(TEXT(""));
  list.Remove(TEXT("Photo\\.."));

  // Read back from the registry: stored papers by name, id and size.
  CCustomPaperList fresh;
  ASSERT_EQ(fresh.Load(0), 3);
  const PaperEntry* e = fresh.FindByName(TEXT("Label 100"));
  ASSERT_NE(e, nullptr);
  // Label 100 was added with id 0, so its key has no "ID". Load picks 300 for it again, and 301
  // for Strip, around Photo's stored 303.
  EXPECT_EQ(e->id, 300);
  EXPECT_EQ(e->width, 100000u);
  EXPECT_EQ(e->height, 60000u);
  EXPECT_EQ(e->units, 2);
  EXPECT_EQ(fresh.FindById(303)->width, 101600u);
  EXPECT_EQ(fresh.FindById(301)->height, 300000u);

  // A paper without "ID" gets the next free id, written back only with the create flag.
  {
    CRegistryKey key;
    ASSERT_TRUE(fresh.OpenKey(TEXT("Strip"), 0, &key));
    key.DeleteValue(TEXT("ID"));
  }
  ASSERT_EQ(fresh.Load(0), 3);
  // 300 is taken by Label 100 and 301 is the first gap before 303.
  EXPECT_EQ(fresh.FindByName(TEXT("Strip"))->id, 301);
  {
    CRegistryKey key;
    ASSERT_TRUE(fresh.OpenKey(TEXT("Strip"), 0, &key));
    // Load(0) gave the id in memory alone.
    EXPECT_FALSE(key.ValueExists(TEXT("ID")));
  }
  ASSERT_EQ(fresh.Load(1), 3);
  {
    CRegistryKey key;
    ASSERT_TRUE(fresh.OpenKey(TEXT("Strip"), 0, &key));
    EXPECT_EQ(key.GetDword(TEXT("ID"), 0), 301u);
  }

  // The name differs in case from the stored one: the list ignores case, and so do registry key
  // names.
  fresh.Remove(TEXT("photo"));
  EXPECT_EQ(fresh.GetCount(), 2);
  EXPECT_EQ(fresh.FindById(303), nullptr);
  // Another fresh list confirms that the key went too, not just the entry in memory.
  CCustomPaperList after;
  EXPECT_EQ(after.Load(0), 2);
  EXPECT_EQ(after.FindByName(TEXT("Photo")), nullptr);
}

TEST_F(PapersTest, NextFreeIdFillsTheFirstGap) {
  struct Case {
    std::vector<WORD> ids;
    // The ids are given out of order in one case to show that sorting happens first. In {12, 301}
    // the 12 is below 300 and ignored, so the search meets 301 while it expects 300 and returns
    // 300.
    WORD next;
  } cases[] = {{{}, 300}, {{300, 301, 303}, 302}, {{303, 301, 300}, 302}, {{12, 301}, 300},
               {{300, 300, 301}, 301}, {{300, 301, 302}, 303}};
  for (const Case& c : cases) {
    ClearCustomPapers();
    int n = 0;
    for (WORD id : c.ids) {
      PaperEntry e = {id, {}, 1000, 1000, 2};
      _stprintf(e.name, TEXT("P%d"), n++);
      // Duplicate ids come only from the registry; write them there.
      CRegistryKey key;
      ASSERT_TRUE(CustomPapers().OpenKey(e.name, 1, &key));
      // Width, Height and Units are left out; Load reads them as 0, which does not matter for ids.
      key.SetDword(TEXT("ID"), id);
    }
    CustomPapers().Load(0);
    EXPECT_EQ(CustomPapers().NextFreeId(), c.next);
  }
}

TEST_F(PapersTest, GeometryOfASettingsBlock) {
  // Paper 48 is not in the table and gives Letter's figures. A4 at 600 dpi is 210000 x 600 / 25400
  // = 4960.6, rounded to 4961 pixels, while millimetres are cut, so 215.9 becomes 215. Orientation
  // 3 is neither portrait nor landscape and turns nothing, and the square envelope stays as it is
  // in landscape.
  struct Case {
    short paper;
    short orientation;
    WORD resolution;
    int width, height, width_mm, height_mm;
  } cases[] = {
      {1, 1, 300, 2550, 3300, 215, 279},    {1, 2, 300, 3300, 2550, 279, 215},
      {48, 1, 300, 2550, 3300, 215, 279},   {9, 1, 600, 4961, 7016, 210, 297},
      {9, 3, 300, 2480, 3508, 210, 297},    {26, 1, 1200, 40800, 52800, 863, 1117},
      {47, 2, 300, 2598, 2598, 220, 220},
  };
  for (const Case& c : cases) {
    DriverDevMode block;
    InitDriverDevMode(TEXT("p"), &block);
    block.dm.dmPaperSize = c.paper;
    block.dm.dmOrientation = c.orientation;
    block.priv.Resolution = c.resolution;
    int w, h, wm, hm;
    GetPaperSizePixels(&block, &w, &h, &wm, &hm);
    EXPECT_EQ(w, c.width) << c.paper;
    EXPECT_EQ(h, c.height) << c.paper;
    EXPECT_EQ(wm, c.width_mm) << c.paper;
    EXPECT_EQ(hm, c.height_mm) << c.paper;
  }
  // A custom paper keeps its pixels; landscape turns a portrait-shaped one.
  DriverDevMode block;
  InitDriverDevMode(TEXT("p"), &block);
  block.dm.dmPaperSize = 300;
  // 1181 x 254 / 3000 is 99.99 and rounds to 100; the length of 2362 gives 200. After the turn the
  // two change places together with the pixels.
  block.dm.dmPaperWidth = 1181;  // 100 mm at 300 dpi
  block.dm.dmPaperLength = 2362;
  block.dm.dmOrientation = 2;
  int w, h, wm, hm;
  GetPaperSizePixels(&block, &w, &h, &wm, &hm);
  EXPECT_EQ(w, 2362);
  EXPECT_EQ(h, 1181);
  EXPECT_EQ(wm, 200);
  EXPECT_EQ(hm, 100);
  RECT r;
  // Thousandths of an inch at 300 dpi: 500 is 150 pixels, 1000 is 300, and the negative top margin
  // puts the edge 30 pixels above the paper.
  block.priv.MarginLeft = 500;
  block.priv.MarginTop = -100;
  block.priv.MarginRight = 1000;
  block.priv.MarginBottom = 0;
  GetPrintableRect(&block, &r);
  EXPECT_EQ(r.left, 150);
  EXPECT_EQ(r.top, -30);
  EXPECT_EQ(r.right, 2362 - 300);
  EXPECT_EQ(r.bottom, 1181);
  GetPaperRect(&block, &r);
  EXPECT_EQ(r.right, 2362);
  // 12.7 mm rounds up to 13 and 25.4 down to 25.
  EXPECT_EQ(GetMarginLeftMm(&block), 13);
  EXPECT_EQ(GetMarginRightMm(&block), 25);
}

TEST_F(PapersTest, PagesBeyondTheLimitAreRefusedWithTheirFigures) {
  MsgBoxRecorder& boxes = boxes_;
  DriverDevMode block;
  InitDriverDevMode(TEXT("p"), &block);
  block.dm.dmPaperSize = 26;
  // The message takes the paper's name from the block's form name, not from the table, so it has
  // to be set here.
  SetFormNameFromPaper(&block);
  // The long side is 44 inches: 26400 pixels at 600 dpi fit below 32767, but 52800 at 1200 dpi do
  // not.
  block.priv.Resolution = 600;
  EXPECT_TRUE(CheckPaperSizeLimit(&block));
  EXPECT_TRUE(boxes.calls.empty());
  block.priv.Resolution = 1200;
  EXPECT_FALSE(CheckPaperSizeLimit(&block));
  ASSERT_EQ(boxes.calls.size(), 1u);
  // The long side counts as 1117 mm, so 832281 / 1117 gives 745 dpi, and 832281 / 1200 gives 693
  // mm, both cut to whole numbers.
  EXPECT_EQ(boxes.calls[0].text,
            TEXT("Paper size \"E size sheet\" is too big.\n\nmax resolution for this paper size = 745 dpi\n")
            TEXT("max paper dimension at current resolution (1200 dpi) = 693 mm"));
}

TEST_F(PapersTest, SizesAsTexts) {
  // 296926 micrometres are 11 inches and a rest of 17526, which is 6900 ten-thousandths and prints
  // as 11.69. Rests of 24 and 25380 lie close enough to a whole inch to be dropped or carried up.
  // Units 3 is unknown and gives an empty text.
  struct Case {
    DWORD micrometres;
    int units;
    const TCHAR* text;
  } cases[] = {
      {100050, 2, TEXT("100.05")}, {210000, 2, TEXT("210")},    {215900, 1, TEXT("8.5")},
      {296926, 1, TEXT("11.69")},  {210024, 2, TEXT("210")},    {210976, 2, TEXT("211")},
      {25400 * 3 + 25380, 1, TEXT("4")}, {25400 * 3 + 24, 1, TEXT("3")}, {1, 2, TEXT("0")},
      {210000, 3, TEXT("")},       {98425, 1, TEXT("3.875")},
  };
  for (const Case& c : cases) {
    TCHAR text[32];
    FormatLength(c.micrometres, c.units, text);
    EXPECT_STREQ(text, c.text) << c.micrometres;
  }
  TCHAR size[80];
  BuiltinPapers().FindById(9)->FormatSize(size);
  EXPECT_STREQ(size, TEXT("210 x 297 mm"));
  // Wider than high, to show that the smaller side still comes first.
  const PaperEntry landscape = {300, TEXT("Wide"), 300000, 200000, 2};
  landscape.FormatSize(size);
  EXPECT_STREQ(size, TEXT("200 x 300 mm"));
  BuiltinPapers().FindById(1)->FormatSize(size);
  EXPECT_STREQ(size, TEXT("8.5 x 11 in"));
  // Orientation 7 stands for any value that is neither 0 nor portrait and reads as landscape.
  // "10x14" has no blanks around its x, so the size is still added.
  struct Description {
    const PaperEntry* paper;
    int orientation, with_size;
    const TCHAR* text;
  } descriptions[] = {
      {BuiltinPapers().FindById(9), 0, 0, TEXT("A4")},
      {BuiltinPapers().FindById(9), 1, 1, TEXT("A4, Portrait - 210 x 297 mm")},
      {BuiltinPapers().FindById(9), 2, 0, TEXT("A4, Landscape")},
      {BuiltinPapers().FindById(16), 7, 1, TEXT("10x14, Landscape - 10 x 14 in")},
  };
  for (const Description& d : descriptions)
    EXPECT_EQ(d.paper->GetDescription(d.orientation, d.with_size), d.text);
  // Here the name holds " x ", so the size is left out although it was asked for.
  const PaperEntry shown = {300, TEXT("Card 5 x 7"), 127000, 177800, 1};
  EXPECT_EQ(shown.GetDescription(1, 1), TEXT("Card 5 x 7, Portrait"));
}

}  // namespace
