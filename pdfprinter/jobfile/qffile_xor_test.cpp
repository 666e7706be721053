// The XOR mask reduction of playback: jobs holding XOR, mask, XOR sequences of bitmaps, pattern
// fills and paths are played through a player that records what reaches its operations (the
// raster operation a picture or fill is drawn with, the brush mix a path is drawn under, saved
// states and clips), with the reduction on and off, so that what is dropped, clipped and drawn
// instead is seen call by call; and how often the file was scanned for a sequence.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/globals.h"
#include "common/testdata/msgbox_recorder.h"
#include "jobfile/damage_fixture.h"
#include "jobfile/play_fixture.h"
#include "jobfile/qffile.h"
#include "tests/temp_folder.h"

namespace {

using namespace play_fixture;
using Log = std::vector<std::string>;

// At least two digits, so a zero byte still prints as "00" and three colour bytes joined together
// take six places. A DWORD needs at most eight digits, which fits the buffer.
std::string Hex(DWORD v) {
  char b[16];
  std::snprintf(b, sizeof b, "%02lx", static_cast<unsigned long>(v));
  return b;
}

// Records the drawing operations of a page as "name(arguments)".
class XorRecorder : public CQfFile {
 public:
  Log log;
  // 0 lets playback drop the mask and go on to the clip and the second group, 1 makes it skip to
  // the end of the sequence. XorMaskRecord takes any other value as a failure.
  int masked_image_answer = 0;
  // Stays 0 until a picture is offered. The test relies on that to tell the two situations apart,
  // as a real record lies behind the page start and so is never at 0.
  DWORD masked_image_offset = 0;

 protected:
  // Returns 1 so that an override can pass it on as its own success and playback continues.
  int Add(const std::string& line) {
    log.push_back(line);
    return 1;
  }
  // Saves and restores are logged and not carried out, so a test sees their number and order: two
  // saves before the second group, two restores after the sequence.
  int SaveState() override { return Add("SaveState"); }
  int RestoreState() override { return Add("RestoreState"); }
  // Also reached when the clip of a sequence is empty, as it is when the mask is a bitmap or was
  // drawn as a fill.
  int ClipNone() override { return Add("ClipNone"); }
  int ClipPath(const BYTE*, DWORD) override { return Add("ClipPath"); }
  int ClipPathEx(const BYTE*, DWORD) override { return Add("ClipPathEx"); }
  // The left edges are enough to tell the rectangles of the cases apart, for example 5 for a
  // page's own clip and 30 for one made from a mask fill.
  int ClipRects(const Rect16* r, DWORD n) override {
    std::string s = "ClipRects(";
    for (DWORD i = 0; i < n; ++i) {
      if (i) s += ",";
      s += std::to_string(r[i].left);
    }
    return Add(s + ")");
  }
  // The base class must still run: XorReduce reads the brush mix to recognise a path sequence, and
  // the brush colour decides whether a mask fill clips or is drawn. A change that leaves the mix
  // alone is logged as "-".
  int SetGraphicsState(const QfGraphicsState& s) override {
    Add("State(" + (s.flags & kQfStateBrushMix ? "mix " + std::to_string(s.brush_mix) : std::string("-")) + ")");
    return CQfFile::SetGraphicsState(s);
  }
  int PatBlt(const BYTE* b, DWORD) override {
    Rect16 r;
    // The rectangle follows the one-byte raster operation and is therefore unaligned, so it is
    // copied out.
    std::memcpy(&r, b + 1, sizeof r);
    return Add("PatBlt(" + Hex(b[0]) + "," + std::to_string(r.left) + ")");
  }
  int PathEx(BYTE type, const BYTE*, DWORD) override {
    // The mix is read at the moment of the call, which shows whether a path was drawn under XOR
    // (7) or copy (13).
    return Add("PathEx(" + std::to_string(type) + ",mix " + std::to_string(GetGraphicsState().brush_mix) + ")");
  }
  // The raster operation, the depth and colour entry 0 (blue, green, red).
  int Dib(BYTE* b, DWORD) override {
    BITMAPINFOHEADER h;
    std::memcpy(&h, b + sizeof(QfBlitHead), sizeof h);
    std::string s = "Dib(" + Hex(b[0]) + "," + std::to_string(h.biBitCount);
    // A 1-bit bitmap has its two colour entries right behind the header, while a 24-bit picture
    // has pixels there. Both entries are logged, each with its bytes reversed, so the text reads
    // red, green, blue.
    if (h.biBitCount == 1) {
      const BYTE* e = b + sizeof(QfBlitHead) + sizeof h;
      s += "," + Hex(e[2]) + Hex(e[1]) + Hex(e[0]) + "/" + Hex(e[6]) + Hex(e[5]) + Hex(e[4]);
    }
    return Add(s + ")");
  }
  int TryMaskedImage(QfOpcode* record, DWORD offset) override {
    masked_image_offset = offset;
    // The comma discards the result of Add, and the answer chosen by the test is returned.
    return Add("TryMaskedImage(" + std::to_string(record->type) + ")"), masked_image_answer;
  }
  int EndPage() override { return Add("EndPage"), CQfFile::EndPage(); }
};

constexpr Rect16 kPlace = {10, 10, 42, 42};

// A 2 x 2 picture of 24 bits per pixel drawn with a raster operation; `shade` changes one byte.
Bytes Picture(BYTE rop, BYTE shade = 0x40) {
  // Two pixels take 6 bytes and each row is padded to a multiple of 4, so a row is 8 bytes and the
  // picture 16. The shade is the first byte of the second row; changing it makes two otherwise
  // equal groups fail the byte comparison.
  Bytes bits = {0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 0, 0, shade, 0x80, 0x90, 0xA0, 0xB0, 0xC0, 0, 0};
  return Append(Append(Blit(rop, {0, 0, 2, 2}, kPlace), InfoHeader(2, 2, 24, BI_RGB, 16)), bits);
}

// A 2 x 2 1-bit mask: entries black and white, or white first.
Bytes Mask(BYTE rop, bool white_first = false) {
  // With white first, InvertMonoPalette has work to do: it inverts the bits and swaps the entries,
  // so entry 0 becomes black. With black first it leaves the bitmap as it is.
  Bytes colours = white_first ? Bytes{0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0} : Bytes{0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0};
  const Bytes bits = {0x40, 0, 0, 0, 0x80, 0, 0, 0};
  return Append(Append(Append(Blit(rop, {0, 0, 2, 2}, kPlace), InfoHeader(2, 2, 1, BI_RGB, 8)), colours), bits);
}

// The rest is zeroed and a single flag is set, so the record changes nothing but the mix.
QfGraphicsState BrushMix(BYTE mix) {
  QfGraphicsState s = {};
  s.flags = kQfStateBrushMix;
  s.brush_mix = mix;
  return s;
}

QfGraphicsState Brush(QfColor colour) {
  QfGraphicsState s = {};
  s.flags = kQfStateBrushColor;
  s.brush_color = colour;
  return s;
}

struct Case {
  const char* name;
  // XorReduce tests bit 1 for bitmaps, 2 for paths and 4 for pattern fills. 15 therefore includes
  // all three, and 0 stops the search before any record is looked at.
  int kinds;             // the reduction's kinds
  int masked_image;      // what TryMaskedImage answers
  std::vector<JobPage> pages;
  Log expected;          // the first page's calls
  // Counts the calls of FindXorPattern. Records inside a range already known to hold no sequence
  // do not start another one.
  DWORD scans;           // forward scans over the first page
};

std::vector<Case> Cases() {
  const JobPage xor_bitmaps = JobPage().Add(OpDib, Picture(0x66)).Add(OpDib, Mask(0x88)).Add(OpDib, Picture(0x66));
  const QfFigure square = Box(10, 10, 40, 40), disc = Box(15, 15, 35, 35);
  const JobPage xor_paths = JobPage()
                                .State(BrushMix(R2_XORPEN))
                                .PathEx(OpFillPathEx, {square})
                                .State(BrushMix(R2_COPYPEN))
                                .PathEx(OpFillPathEx, {disc})
                                .State(BrushMix(R2_XORPEN))
                                .PathEx(OpFillPathEx, {square});
  std::vector<Case> cases;
  // The page end is the first record behind the second group, so it triggers the two restores. The
  // operation 66 becomes ee, and 18 is the record type of OpDib.
  cases.push_back({"XOR, AND mask, the same XOR bitmap: the first dropped, the mask not drawn, the second ORed",
                   15,
                   0,
                   {xor_bitmaps},
                   {"TryMaskedImage(18)", "SaveState", "ClipNone", "SaveState", "Dib(ee,24)", "RestoreState",
                    "RestoreState", "EndPage"},
                   1});
  // Playback jumps behind the sequence before the clip is applied, so there are no saves and
  // nothing to restore.
  cases.push_back({"the same bitmaps when the player draws the masked picture itself",
                   15,
                   1,
                   {xor_bitmaps},
                   {"TryMaskedImage(18)", "EndPage"},
                   1});
  cases.push_back({"the bitmaps with the reduction off: never scanned, played as they stand",
                   0,
                   0,
                   {xor_bitmaps},
                   {"Dib(66,24)", "Dib(88,1,000000/ffffff)", "Dib(66,24)", "EndPage"},
                   0});
  // 6 is paths plus fills. The bitmap records still reach XorReduce, but none matches an enabled
  // kind, hence no scan.
  cases.push_back({"bitmaps without their kind switched on", 6, 0, {xor_bitmaps},
                   {"Dib(66,24)", "Dib(88,1,000000/ffffff)", "Dib(66,24)", "EndPage"}, 0});
  // The first scan finds all three parts and fails on the byte comparison, which marks no range as
  // searched. The last bitmap therefore scans again and runs into the page end: two scans.
  cases.push_back({"a second XOR bitmap that differs in one byte: no sequence, played unchanged (each XOR bitmap "
                   "looks once)",
                   15,
                   0,
                   {JobPage().Add(OpDib, Picture(0x66)).Add(OpDib, Mask(0x88)).Add(OpDib, Picture(0x66, 0x41))},
                   {"Dib(66,24)", "Dib(88,1,000000/ffffff)", "Dib(66,24)", "EndPage"},
                   2});
  // The second page would complete the sequence if the search ran past the page end. Instead the
  // page end marks everything from the first bitmap on as searched, so the second bitmap starts no
  // scan.
  cases.push_back({"a page end behind the first XOR group: no sequence, and the group's second bitmap is not "
                   "scanned again",
                   15,
                   0,
                   {JobPage().Add(OpDib, Picture(0x66)).Add(OpDib, Picture(0x66)),
                    JobPage().Add(OpDib, Mask(0x88)).Add(OpDib, Picture(0x66)).Add(OpDib, Picture(0x66))},
                   {"Dib(66,24)", "Dib(66,24)", "EndPage"},
                   1});
  // The last clip was played after the mask, so the restores undo it. XorEndPattern replays it and
  // then has the page end read again, because the replay used the record buffer.
  cases.push_back({"a clip inside the XOR groups: played in both, and again after the sequence's states are "
                   "restored",
                   15,
                   0,
                   {JobPage()
                        .Add(OpDib, Picture(0x66))
                        .ClipRects({{5, 5, 300, 300}})
                        .Add(OpDib, Picture(0x66, 0x41))
                        .Add(OpDib, Mask(0x88))
                        .Add(OpDib, Picture(0x66))
                        .ClipRects({{5, 5, 300, 300}})
                        .Add(OpDib, Picture(0x66, 0x41))},
                   {"ClipRects(5)", "TryMaskedImage(18)", "SaveState", "ClipNone", "SaveState", "Dib(ee,24)",
                    "ClipRects(5)", "Dib(ee,24)", "RestoreState", "RestoreState", "ClipRects(5)", "EndPage"},
                   1});
  // The brush is not black, so the AND fill turns the sequence from kind 4 into kind 8: that fill
  // plays as it stands, the clip stays empty and the later XOR fills are skipped.
  cases.push_back({"two XOR fills, an AND fill in a colour, the same fills: the mask is drawn, the second fills "
                   "dropped",
                   15,
                   0,
                   {JobPage()
                        .State(Brush(kQfRgbColor | 0x0000C0))
                        .PatBlt(0x5A, {10, 10, 40, 40})
                        .PatBlt(0x5A, {20, 20, 50, 50})
                        .PatBlt(0xA0, {30, 30, 60, 60})
                        .PatBlt(0x5A, {10, 10, 40, 40})
                        .PatBlt(0x5A, {20, 20, 50, 50})},
                   {"State(-)", "PatBlt(a0,30)", "SaveState", "ClipNone", "SaveState", "RestoreState", "RestoreState",
                    "EndPage"},
                   1});
  cases.push_back({"the same fills with a black AND fill: its rectangle clips the second fills, drawn as copies",
                   15,
                   0,
                   {JobPage()
                        .State(Brush(kQfStockBlack))
                        .PatBlt(0x5A, {10, 10, 40, 40})
                        .PatBlt(0x5A, {20, 20, 50, 50})
                        .PatBlt(0xA0, {30, 30, 60, 60})
                        .PatBlt(0x5A, {10, 10, 40, 40})
                        .PatBlt(0x5A, {20, 20, 50, 50})},
                   {"State(-)", "SaveState", "ClipRects(30)", "SaveState", "PatBlt(f0,10)", "PatBlt(f0,20)",
                    "RestoreState", "RestoreState", "EndPage"},
                   1});
  // The mask comes white first, so its entries are swapped, then entry 0 takes the brush colour
  // 00c000 while entry 1 remains white.
  cases.push_back({"a fill sequence whose mask is a 1-bit AND bitmap: drawn in the brush colour, entry 1 kept",
                   15,
                   0,
                   {JobPage()
                        .State(Brush(kQfRgbColor | 0x00C000))
                        .PatBlt(0x5A, {10, 10, 40, 40})
                        .Add(OpDib, Mask(0x88, true))
                        .PatBlt(0x5A, {10, 10, 40, 40})},
                   {"State(-)", "Dib(88,1,00c000/ffffff)", "SaveState", "ClipNone", "SaveState", "RestoreState",
                    "RestoreState", "EndPage"},
                   1});
  // The mask group begins at the change to copy, which is played without its mix and so logged as
  // "-". The change back to XOR lies behind the mask and plays after the clip; the second path
  // then sets mix 13 just before it is drawn.
  cases.push_back({"paths under the XOR mix: the mask's path clips, the second path is copied, the mix is XOR "
                   "again after",
                   15,
                   0,
                   {xor_paths},
                   {"State(mix 7)", "State(-)", "SaveState", "ClipPathEx", "SaveState", "State(mix 7)",
                    "State(mix 13)", "PathEx(35,mix 13)", "RestoreState", "RestoreState", "State(mix 7)", "EndPage"},
                   1});
  cases.push_back({"the paths with only bitmap sequences switched on", 1, 0,
                   {xor_paths},
                   {"State(mix 7)", "PathEx(35,mix 7)", "State(mix 13)", "PathEx(35,mix 13)", "State(mix 7)",
                    "PathEx(35,mix 7)", "EndPage"},
                   0});
  return cases;
}

class XorReduction : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_EQ(InitCommonLibrary(GetModuleHandleA(nullptr)), 1); }
  test::TempFolder folder;
  MsgBoxRecorder boxes;
};

// One call per line, so a failed comparison shows which call differs.
std::string Joined(const Log& log) {
  std::string s;
  for (const std::string& l : log) s += l + "\n";
  return s;
}

TEST_F(XorReduction, SequencesArePlayedAsClipsMasksAndCopies) {
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.name);
    const std::string path = folder.path() + "\\xor.qf";
    std::vector<DWORD> pages;
    ASSERT_EQ(WriteConvertJob(path, c.pages, 300, &pages), 1);
    XorRecorder player;
    ASSERT_EQ(player.Open(path.c_str(), 0, 0, nullptr), 1);
    player.SetXorReduction(c.kinds);
    player.masked_image_answer = c.masked_image;
    ASSERT_EQ(player.Play(CQfFile::PlayPage, 0), 1);
    // The page start removes any clip first.
    Log expected = {"ClipNone"};
    // The cases leave out the page start's own call, so it is put in front here.
    expected.insert(expected.end(), c.expected.begin(), c.expected.end());
    EXPECT_EQ(Joined(player.log), Joined(expected));
    EXPECT_EQ(player.GetXorScans(), c.scans);
    EXPECT_EQ(player.GetXorPattern().kind, 0) << "the sequence ends with the page";
    // The picture the player is offered is the first group's, behind the page start (2 bytes).
    if (!player.masked_image_offset) continue;
    EXPECT_EQ(player.masked_image_offset, pages[0] + 2);
  }
  EXPECT_TRUE(boxes.calls.empty());
}

// Every sequence of the cases on the pages of one job, damaged in every kind of way
// (tools/robustness.sh plays many more) and played with the reduction on: the scans and rewrites read only what is there, and playback ends.
TEST_F(XorReduction, DamagedSequencesNeverCrashPlayback) {
  std::vector<JobPage> pages;
  for (const Case& c : Cases()) pages.insert(pages.end(), c.pages.begin(), c.pages.end());
  const std::string path = folder.path() + "\\xor.qf";
  ASSERT_EQ(WriteConvertJob(path, pages, 300), 1);
  const std::string fixture = test::read_file(path);
  const std::vector<DWORD> heads = damage_fixture::RecordHeads(path, fixture);
  ASSERT_GT(heads.size(), 1u);
  const std::string mutant = folder.path() + "\\mutant.qf";
  int played = 0;
  // Each kind of damage is applied to 20 copies, as n modulo the number of kinds goes round them
  // in turn.
  const int kCopies = 20 * damage_fixture::kDamageKinds;
  for (int n = 0; n < kCopies; ++n) {
    std::string bytes = fixture;
    damage_fixture::Damager damager(1307 + n);
    damager.Damage(bytes, heads, n % damage_fixture::kDamageKinds);
    test::write_file(mutant, bytes);
    XorRecorder player;
    // Odd copies take the path where the player draws the masked picture, even ones the path
    // through clip and second group.
    player.masked_image_answer = n & 1;
    // A copy that is refused at opening is an acceptable outcome and is not counted.
    if (!player.Open(mutant.c_str(), 0, 0, nullptr)) continue;
    player.SetXorReduction(15);
    played += player.Play(CQfFile::PlayDocument, 0);
  }
  std::printf("%d of %d damaged copies played to their end\n", played, kCopies);
  // Guards against a run that proves nothing because no copy was played.
  EXPECT_GT(played, 0);
  // Damaged copies may raise messages, so here, unlike in the test above, they are discarded and
  // not checked.
  boxes.calls.clear();
}

}  // namespace
