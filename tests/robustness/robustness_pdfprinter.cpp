// The PDF printer's parsers of outside bytes: job files through the reader (the framing and the
// byte cursor, the job-file class, playback in every mode with the XOR rewrites), through the
// converter to PDF and through the reader's page renderer onto a memory DC, TrueType programs and
// collections, Type 1 fonts, and JPEG data through the JPEG library's adapters.
#include <windows.h>

#include <cstdio>

#include <jpeglib.h>

#include <csetjmp>
#include <cstdlib>
#include <string>
#include <vector>

#include "codec/jpeg_dib.h"
#include "codec/report.h"
#include "common/globals.h"
#include "common/testdata/msgbox_recorder.h"
#include "handler/pdf_converter.h"
#include "jobfile/damage_fixture.h"
#include "jobfile/jobfile_fixture.h"
#include "jobfile/play_fixture.h"
#include "jobfile/records.h"
#include "jobfile/ttf_damage.h"
#include "jobfile/type1_damage.h"
#include "reader/render.h"
#include "tests/robustness/robustness.h"
#include "tests/white_canvas.h"

namespace robustness {

namespace {

// The package's libraries start once per process, as a program of the package does.
void StartLibraries() {
  static const bool started = InitCommonLibrary(GetModuleHandleA(nullptr)) == 1;
  if (!started) std::fprintf(stderr, "robustness: the common library did not start\n");
}

// ---- job files ----

std::vector<DWORD> JobFileStructure(const Seed& seed) {
  std::vector<DWORD> heads = damage_fixture::RecordHeads(seed.path, seed.bytes);
  return heads.size() > 1 ? heads : std::vector<DWORD>{4, static_cast<DWORD>(seed.bytes.size() - 4)};
}

void MakeJobFiles(const std::string& folder) {
  StartLibraries();
  const jobfile_fixture::Layout layouts[] = {{4, 0, false}, {6, 2, false}, {7, 3, false}, {8, 4, true},
                                             {9, 5, false}, {10, 5, true}, {11, 5, false}, {12, 5, true}};
  for (const auto& l : layouts)
    jobfile_fixture::WriteJob(folder + "\\framing-v" + std::to_string(l.version) + ".qf", l);
  const struct {
    const char* name;
    play_fixture::Options options;
  } variants[] = {
      {"play-v12", {12, true, true, true}}, {"play-v11", {11, false, true, true}},
      {"play-v10", {10, false, false, true}}, {"play-v9", {9, true, false, false}},
      {"play-v8", {8, false, true, true}},
  };
  for (const auto& v : variants) {
    play_fixture::Options o = v.options;
    o.pages = 3;
    play_fixture::WriteJob(folder + "\\" + v.name + ".qf", o);
  }
}

Outcome ReadJobFile(const Bytes& input, const std::string& file, std::uint64_t, std::uint64_t key) {
  StartLibraries();
  WriteBytes(file, input);
  QfCollectingSink sink;
  MsgBoxRecorder boxes;
  const damage_fixture::CursorWalk cursor = damage_fixture::WalkWithCursor(file);
  const damage_fixture::ClassWalk walk =
      damage_fixture::WalkWithClass(file, 1 + (key & 1), static_cast<DWORD>((key >> 8) % (input.size() + 16)));
  const damage_fixture::PlayWalk play = damage_fixture::PlayEveryWay(file, static_cast<unsigned>(key >> 1) & 15);
  if (!cursor.moved_on || !walk.moved_on) return Outcome::kStuck;
  return cursor.ended && walk.ended && play.played ? Outcome::kAccepted : Outcome::kRefused;
}

// The converter writes the PDF beside the job file (OutputOf); the harness keeps it for the
// supervisor's checks when the conversion was reported as done.
Outcome ConvertFile(const std::string& file) {
  QfCollectingSink sink;
  MsgBoxRecorder boxes;
  CPdfConverter converter("Quillforge");
  return converter.Convert({ConversionJob{file, {}}}, OutputOf(file).c_str(), nullptr, CPdfDocSettings(), nullptr)
             ? Outcome::kAccepted
             : Outcome::kRefused;
}

Outcome ConvertJobFile(const Bytes& input, const std::string& file, std::uint64_t, std::uint64_t) {
  StartLibraries();
  WriteBytes(file, input);
  return ConvertFile(file);
}

// ---- job files drawn by the reader's page renderer ----

// What a caller's DC holds that a drawn page must give back: the selected objects and the clip.
struct DcState {
  HGDIOBJ pen, brush, font, bitmap;
  int clip;                 // GetClipRgn's answer: 1 a clip region, 0 none, -1 failed
  std::vector<BYTE> region;  // the clip region's data

  static DcState Of(HDC dc) {
    DcState s{GetCurrentObject(dc, OBJ_PEN), GetCurrentObject(dc, OBJ_BRUSH), GetCurrentObject(dc, OBJ_FONT),
              GetCurrentObject(dc, OBJ_BITMAP), 0, {}};
    const gdi::Region rgn(CreateRectRgn(0, 0, 0, 0));
    s.clip = GetClipRgn(dc, rgn.get());
    if (s.clip == 1) {
      s.region.resize(GetRegionData(rgn.get(), 0, nullptr));
      if (!s.region.empty())
        GetRegionData(rgn.get(), static_cast<DWORD>(s.region.size()), reinterpret_cast<RGNDATA*>(s.region.data()));
    }
    return s;
  }
  // The names of what differs from `before`, joined by '+'; empty when nothing does.
  std::string Differences(const DcState& before) const {
    std::string d;
    const auto add = [&d](bool differs, const char* what) {
      if (!differs) return;
      if (!d.empty()) d += '+';
      d += what;
    };
    add(pen != before.pen, "pen");
    add(brush != before.brush, "brush");
    add(font != before.font, "font");
    add(bitmap != before.bitmap, "bitmap");
    add(clip != before.clip || region != before.region, "clip");
    return d;
  }
};

// Opens the job file with the renderer and draws every page at about 100 dpi into a memory DC of
// 320 x 240 pixels that holds the caller's own pen, brush and font, and a clip region or none (as
// `key` chooses, with the scale mode). A page that leaves the DC's objects or clip other than they
// were counts as a fault of its own, which `*changed` names: "<page>:<what>".
Outcome RenderJobFile(const Bytes& input, const std::string& file, std::uint64_t, std::uint64_t key,
                      std::string* changed) {
  StartLibraries();
  WriteBytes(file, input);
  QfCollectingSink sink;
  MsgBoxRecorder boxes;
  CQfRender render;
  if (render.Open(file.c_str(), 0, 0, nullptr) != 1) return Outcome::kRefused;
  const gdi::Pen pen(CreatePen(PS_DASH, 1, RGB(200, 0, 0)));
  const gdi::Brush brush(CreateSolidBrush(RGB(0, 120, 0)));
  const gdi::Font font(CreateFontA(-13, 0, 0, 0, FW_BOLD, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "Arial"));
  test::WhiteCanvas canvas(320, 240);
  const gdi::Selection with_pen(canvas.dc, pen.get()), with_brush(canvas.dc, brush.get()),
      with_font(canvas.dc, font.get());
  if (key & 1) {
    const gdi::Region clip(CreateEllipticRgn(10, 5, 300, 230));
    SelectClipRgn(canvas.dc, clip.get());
  }
  const RECT target{4, 4, 316, 236};
  const int scale_mode = 1 + static_cast<int>((key >> 1) & 3);
  bool all = true;
  const DWORD pages = render.GetNumPages(1);
  for (DWORD page = 0; page < pages && changed->empty(); ++page) {
    const DcState before = DcState::Of(canvas.dc);
    all = render.DrawPage(page, canvas.dc, &target, scale_mode, 0, nullptr) == 1 && all;
    const std::string differs = DcState::Of(canvas.dc).Differences(before);
    if (!differs.empty()) *changed = std::to_string(page) + ":" + differs;
  }
  if (!changed->empty()) return Outcome::kChanged;
  return all && pages > 0 ? Outcome::kAccepted : Outcome::kRefused;
}

// ---- fonts ----

std::vector<DWORD> FontStructure(const Seed& seed) {
  const fonttest::Bytes font(seed.bytes.begin(), seed.bytes.end());
  if (font.size() < 12) return {};
  const std::vector<size_t> fields = fonttest::FieldsOf(font);
  std::vector<DWORD> heads;
  for (size_t f : fields)
    if (f < font.size()) heads.push_back(static_cast<DWORD>(f));
  return heads;
}

void WriteFont(const std::string& path, const fonttest::Bytes& font) {
  WriteBytes(path, Bytes(font.begin(), font.end()));
}

void MakeTrueTypeFonts(const std::string& folder) {
  WriteFont(folder + "\\dejavu-subset.ttf", fonttest::DejaVuSeed());
  WriteFont(folder + "\\mini.ttf", fonttest::MiniSeed());
}

void MakeCollections(const std::string& folder) {
  WriteFont(folder + "\\two-members.ttc", fonttest::TwoMemberCollection(fonttest::MiniSeed()));
}

Outcome ReadFont(const Bytes& input, const std::string&, std::uint64_t index, std::uint64_t) {
  fonttest::QuietBoxes boxes;
  QfCollectingSink sink;
  return fonttest::RunOne(fonttest::Bytes(input.begin(), input.end()), static_cast<unsigned>(index))
             ? Outcome::kAccepted
             : Outcome::kRefused;
}

// ---- fonts carried in job files ----

// A font program as a job carries it: a font-file record, a font naming that file (a collection's
// second member where `key` asks), and text in it, ANSI and wide, on two pages, converted to PDF.
Outcome ConvertJobFont(const Bytes& input, const std::string& file, std::uint64_t, std::uint64_t key) {
  StartLibraries();
  const QfResourceId kFile = 3;
  const play_fixture::Bytes program(input.begin(), input.end());
  std::vector<play_fixture::JobPage> pages(2);
  pages[0].Add(OpFontFile, play_fixture::FontFileRecord(kFile, program));
  for (play_fixture::JobPage& page : pages) {
    play_fixture::Bytes font = play_fixture::FontRecord(1, L"", 36 + static_cast<int>(key % 5) * 8,
                                                        key & 8 ? FW_BOLD : FW_NORMAL, kFile);
    page.Add(OpFont, font);
    QfTextAttr attr;
    attr.flags = kQfTextFont | kQfTextColor | kQfTextBackMode;
    attr.font_id = 1;
    attr.back_mode = TRANSPARENT;
    page.Add(OpTextAttr, BuildTextAttr(attr));
    page.Add(OpTextRun, play_fixture::TextRun(false, "Hamburgefonts 0123", 30, 120, 20));
    page.Add(OpTextRun, play_fixture::TextRun(true, "Quillforge AVWAY", 30, 240, 22));
  }
  if (!play_fixture::WriteConvertJob(file, pages, 120)) return Outcome::kRefused;
  return ConvertFile(file);
}

void MakeJobFontSeeds(const std::string& folder) {
  WriteFont(folder + "\\dejavu-subset.ttf", fonttest::DejaVuSeed());
  WriteFont(folder + "\\mini.ttf", fonttest::MiniSeed());
  WriteFont(folder + "\\two-members.ttc", fonttest::TwoMemberCollection(fonttest::MiniSeed()));
}

void MakeType1Fonts(const std::string& folder) {
  WriteBytes(folder + "\\test-own-encoding.pfb", t1test::TestFont(true));
  WriteBytes(folder + "\\test-standard-encoding.pfb", t1test::TestFont(false));
  for (const char* name : {"StandardSymbolsPS", "NimbusSans-Regular"}) {
    const Bytes font = ReadBytes(t1test::UrwFont(name));
    if (!font.empty()) WriteBytes(folder + "\\" + name + ".pfb", font);
  }
}

Outcome ReadType1(const Bytes& input, const std::string&, std::uint64_t, std::uint64_t) {
  QfCollectingSink sink;
  t1test::Tally tally;
  return t1test::Feed(input, &tally) ? Outcome::kAccepted : Outcome::kRefused;
}

// ---- JPEG ----

// The marker segments of JPEG data: where each marker starts, up to the scan data.
std::vector<DWORD> JpegStructure(const Seed& seed) {
  std::vector<DWORD> heads;
  const Bytes& b = seed.bytes;
  for (size_t p = 2; p + 4 <= b.size() && static_cast<unsigned char>(b[p]) == 0xFF;) {
    heads.push_back(static_cast<DWORD>(p));
    const unsigned marker = static_cast<unsigned char>(b[p + 1]);
    const size_t length = (static_cast<unsigned char>(b[p + 2]) << 8) | static_cast<unsigned char>(b[p + 3]);
    p += 2 + length;
    if (marker == 0xDA) break;  // the scan follows
  }
  heads.push_back(static_cast<DWORD>(b.size() > 4 ? b.size() - 4 : 0));
  return heads;
}

// A picture of gradients and edges, compressed by the JPEG library in one of its modes.
struct JpegMode {
  const char* name;
  int components;  // 1 grey, 3 RGB, 4 CMYK
  int quality;
  bool progressive, optimize, arithmetic;
  unsigned restart_rows;
  bool full_chroma;  // 4:4:4 instead of 4:2:0
};

struct JpegError {
  jpeg_error_mgr manager;
  std::jmp_buf jump;
};

Bytes CompressPicture(const JpegMode& m) {
  const int w = 61, h = 43;
  jpeg_compress_struct c;
  JpegError error;
  c.err = jpeg_std_error(&error.manager);
  error.manager.error_exit = [](j_common_ptr info) { std::longjmp(reinterpret_cast<JpegError*>(info->err)->jump, 1); };
  unsigned char* out = nullptr;
  unsigned long size = 0;
  if (setjmp(error.jump)) {
    jpeg_destroy_compress(&c);
    std::free(out);
    return {};
  }
  jpeg_create_compress(&c);
  jpeg_mem_dest(&c, &out, &size);
  c.image_width = w;
  c.image_height = h;
  c.input_components = m.components;
  c.in_color_space = m.components == 1 ? JCS_GRAYSCALE : m.components == 3 ? JCS_RGB : JCS_CMYK;
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, m.quality, TRUE);
  if (m.progressive) jpeg_simple_progression(&c);
  c.optimize_coding = m.optimize;
  c.arith_code = m.arithmetic;
  c.restart_in_rows = static_cast<int>(m.restart_rows);
  if (m.full_chroma && m.components == 3) c.comp_info[0].h_samp_factor = c.comp_info[0].v_samp_factor = 1;
  jpeg_start_compress(&c, TRUE);
  std::vector<JSAMPLE> row(static_cast<size_t>(w) * m.components);
  while (c.next_scanline < c.image_height) {
    const unsigned y = c.next_scanline;
    for (int x = 0; x < w; ++x)
      for (int k = 0; k < m.components; ++k)
        row[x * m.components + k] = static_cast<JSAMPLE>(((x * 4 + k * 60) ^ (y * 3)) + (x > w / 2 ? 90 : 0));
    JSAMPROW rows[] = {row.data()};
    jpeg_write_scanlines(&c, rows, 1);
  }
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  Bytes data(reinterpret_cast<const char*>(out), size);
  std::free(out);
  return data;
}

void MakeJpegs(const std::string& folder) {
  const JpegMode modes[] = {
      {"baseline-rgb", 3, 75, false, false, false, 0, false},
      {"baseline-rgb-444", 3, 95, false, false, false, 0, true},
      {"grey", 1, 50, false, false, false, 0, false},
      {"progressive-rgb", 3, 80, true, true, false, 0, false},
      {"restart-rows", 3, 60, false, true, false, 1, false},
      {"arithmetic", 3, 70, false, false, true, 0, false},
      {"cmyk", 4, 75, false, false, false, 0, false},
  };
  for (const JpegMode& m : modes) {
    const Bytes data = CompressPicture(m);
    if (!data.empty()) WriteBytes(folder + "\\" + m.name + ".jpg", data);
  }
}

Outcome ReadJpeg(const Bytes& input, const std::string& file, std::uint64_t, std::uint64_t key) {
  StartLibraries();
  WriteBytes(file, input);
  QfCollectingSink sink;
  MsgBoxRecorder boxes;
  HANDLE h = CreateFileA(file.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return Outcome::kRefused;
  // JPEG records of a job file are read in place, up to their length: a limit below the data's
  // size as often as the whole file.
  const DWORD size = static_cast<DWORD>(input.size());
  const DWORD limit = key & 1 ? 0 : key & 2 ? size : static_cast<DWORD>((key >> 8) % (size + 1));
  int width = 0, height = 0, bits = 0, quality = 0;
  ReadJpegInfo(h, limit, &width, &height, &bits, &quality);
  SetFilePointer(h, 0, nullptr, FILE_BEGIN);
  BYTE* dib = DecompressJpegToDib(h, limit);
  CloseHandle(h);
  if (!dib) return Outcome::kRefused;
  FreeJpegDib(dib);
  return Outcome::kAccepted;
}

}  // namespace

void AddPdfPrinterParsers(std::vector<Parser>* parsers) {
  parsers->push_back({"jobfile", "qf", Damage::kJobFile, JobFileStructure, ReadJobFile, MakeJobFiles});
  parsers->push_back({"convert", "qf", Damage::kJobFile, JobFileStructure, ConvertJobFile, MakeJobFiles, true});
  parsers->push_back({"render", "qf", Damage::kJobFile, JobFileStructure, nullptr, MakeJobFiles, false, RenderJobFile});
  parsers->push_back({"jobfont", "qf", Damage::kFont, FontStructure, ConvertJobFont, MakeJobFontSeeds, true});
  parsers->push_back({"ttf", "ttf", Damage::kFont, FontStructure, ReadFont, MakeTrueTypeFonts});
  parsers->push_back({"ttc", "ttc", Damage::kFont, FontStructure, ReadFont, MakeCollections});
  parsers->push_back({"type1", "pfb", Damage::kType1, nullptr, ReadType1, MakeType1Fonts});
  parsers->push_back({"jpeg", "jpg", Damage::kRecords, JpegStructure, ReadJpeg, MakeJpegs});
}

}  // namespace robustness
