// A job file with records of every kind that playback hands on, written with the record builders
// and the file writer: pages that alternate between two contents (A: resources, state changes,
// clipping, a filled path, bitmaps, text runs on one line, old-style text, a shape, saved state,
// image heads; B: a page-start with data, a clip path, a long compressed path, a device-dependent
// bitmap, unused record types, a text run with a rectangle), an optional blank page, and the
// trailer of the file version. The playback test and the playback benchmark both use it. And a
// generator of version-12 jobs from pages of records (with deleted and blank pages in the page
// table), which the playback and the conversion tests write their cases with.
#pragma once

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "base/gdi.h"
#include "codec/codec.h"
#include "jobfile/jobformat.h"
#include "jobfile/qffile.h"
#include "jobfile/records.h"

namespace play_fixture {

using Bytes = std::vector<BYTE>;

inline void Put16(Bytes* b, WORD v) {
  b->push_back(BYTE(v));
  b->push_back(BYTE(v >> 8));
}
inline void Put32(Bytes* b, DWORD v) { b->insert(b->end(), {BYTE(v), BYTE(v >> 8), BYTE(v >> 16), BYTE(v >> 24)}); }
inline void PutRect(Bytes* b, Rect16 r) {
  for (std::int16_t v : {r.left, r.top, r.right, r.bottom}) Put16(b, static_cast<WORD>(v));
}

struct Options {
  DWORD version = 12;
  bool unicode = true;
  bool offset_ids = true;  // resource ids are the records' offsets (page-table flag bit 0)
  bool compress = true;    // the paths go compressed (codec 2) where the version allows it
  DWORD pages = 2;         // drawn pages, alternating A and B
  bool blank_page = true;  // one more page-table entry without records
  // Two JPEG records that only a reader passes over: one without data, one of markers alone. A
  // converter cannot draw them and rightly stops there.
  bool jpeg_records = true;
};

struct Facts {
  DWORD brush_id = 0;
  DWORD font_id = 0;
  std::vector<DWORD> page_offsets;
  DWORD records = 0;  // records written before the trailer, the header included
};

constexpr Rect16 kPageRect = {0, 0, 4800, 6800};
constexpr Rect16 kContent = {10, 10, 600, 700};

inline Bytes Blit(BYTE rop, Rect16 source, Rect16 dest) {
  Bytes b = {rop};
  PutRect(&b, source);
  PutRect(&b, dest);
  return b;
}

inline Bytes InfoHeader(LONG width, LONG height, WORD bpp, DWORD compression, DWORD image_size) {
  BITMAPINFOHEADER h = {};
  h.biSize = sizeof h;
  h.biWidth = width;
  h.biHeight = height;
  h.biPlanes = 1;
  h.biBitCount = bpp;
  h.biCompression = compression;
  h.biSizeImage = image_size;
  const BYTE* p = reinterpret_cast<const BYTE*>(&h);
  return Bytes(p, p + sizeof h);
}

inline Bytes Append(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

inline Bytes TextRun(bool unicode, const std::string& text, std::int16_t x, std::int16_t y, std::int16_t advance,
                     const Rect16* rect = nullptr) {
  QfTextRunData run;
  run.flags = unicode ? kQfRunWide : kQfRunAnsi;
  if (unicode) {
    run.wide.assign(text.begin(), text.end());
    run.wide_advances.assign(text.size(), advance);
  } else {
    run.ansi = text;
    run.ansi_advances.assign(text.size(), advance);
  }
  if (rect) {
    run.flags |= kQfRunRect;
    run.rect = *rect;
  }
  run.position = {x, y};
  Bytes body;
  BuildTextRun(run, &body);
  return body;
}

// The font record of a face, or of the job's font file `file_id` (its reference in the face).
// The advances GDI gives the characters of the text in the face.
inline std::vector<std::int16_t> GdiWidths(const LOGFONTW& font, const std::wstring& text) {
  const gdi::DC dc(CreateCompatibleDC(nullptr));
  const gdi::Font f(CreateFontIndirectW(&font));
  const gdi::Selection selected(dc.get(), f.get());
  std::vector<std::int16_t> widths;
  for (wchar_t c : text) {
    INT width = 0;
    GetCharWidth32W(dc.get(), c, c, &width);
    widths.push_back(static_cast<std::int16_t>(width));
  }
  return widths;
}

// The text attributes of a run in a font and colour, drawn without its background.
inline Bytes TextAttr(QfResourceId font, COLORREF color) {
  QfTextAttr a;
  a.flags = kQfTextFont | kQfTextColor | kQfTextBackMode;
  a.font_id = font;
  a.text_color = color;
  a.back_mode = TRANSPARENT;
  return BuildTextAttr(a);
}

inline Bytes FontRecord(QfResourceId id, const wchar_t* face, int height, int weight, QfResourceId file_id = 0,
                 BYTE charset = ANSI_CHARSET) {
  QfFontRecord f;
  f.id = id;
  f.unicode = 1;
  f.wide.lfHeight = -height;
  f.wide.lfWeight = weight;
  f.wide.lfCharSet = charset;
  f.wide.lfOutPrecision = OUT_TT_ONLY_PRECIS;
  lstrcpynW(f.wide.lfFaceName, face, LF_FACESIZE);
  if (file_id) {
    f.wide.lfClipPrecision = 0x80;
    std::memset(f.wide.lfFaceName, 0, sizeof f.wide.lfFaceName);
    std::memcpy(f.wide.lfFaceName, &file_id, 4);
    reinterpret_cast<BYTE*>(f.wide.lfFaceName)[6] = kQfFontRefPresent;
  }
  return BuildFontRecord(f);
}

// A font-file record: the file's resource id, its length and its bytes.
inline Bytes FontFileRecord(QfResourceId id, const Bytes& data) {
  Bytes body;
  Put32(&body, id);
  Put32(&body, static_cast<DWORD>(data.size()));
  body.insert(body.end(), data.begin(), data.end());
  return body;
}

inline QfPathData Figure(const std::vector<Point16>& points, BYTE figure_flags) {
  QfPathData path;
  path.figures.push_back({figure_flags, points});
  return path;
}

// Writes the job; every expectation of the test comes from what is written here.
inline Facts WriteJob(const std::string& path, const Options& o) {
  Facts facts;
  QfJobFileWriter w;
  const DWORD word = o.version | (o.unicode ? kQfUnicodeFlag : 0) | kQfUserModeFlag;
  if (!w.Create(path.c_str(), word, kQfDriverVersion)) return facts;
  const int codec = o.compress && o.version >= kQfVersionCodecByte ? CodecDeflate : 0;
  DWORD longest = 6, largest_path = 0;
  facts.records = 1;
  auto put = [&](BYTE type, const Bytes& body, int c = 0) {
    DWORD at = 0;
    w.WriteRecord(type, body.data(), static_cast<DWORD>(body.size()), c, &at);
    longest = std::max<DWORD>(longest, static_cast<DWORD>(body.size()));
    ++facts.records;
    return at;
  };
  put(OpDocStart, {});
  const bool u = o.unicode;
  for (DWORD page = 0; page < o.pages; ++page) {
    if (page % 2 == 0) {
      facts.page_offsets.push_back(put(OpPageStart, {}));
      if (page == 0) {
        facts.brush_id = o.offset_ids ? kQfOffsetId | w.Tell() : 1;
        Bytes brush;
        Put32(&brush, facts.brush_id);
        Put32(&brush, 0);
        Put32(&brush, 0x0000FF);
        brush.resize(20);
        put(OpBrush, brush);
        facts.font_id = o.offset_ids ? kQfOffsetId | w.Tell() : 2;
        QfFontRecord font;
        font.id = facts.font_id;
        font.unicode = u;
        font.has_transform = 1;
        font.wide.lfHeight = font.ansi.lfHeight = -40;
        font.wide.lfWeight = font.ansi.lfWeight = FW_NORMAL;
        lstrcpyW(font.wide.lfFaceName, L"Arial");
        lstrcpyA(font.ansi.lfFaceName, "Arial");
        put(OpFont, BuildFontRecord(font));
      }
      QfTextAttr attr;
      attr.flags = kQfTextFont | kQfTextColor;
      attr.font_id = facts.font_id;
      attr.text_color = 0x112233;
      put(OpTextAttr, BuildTextAttr(attr));
      QfGraphicsState state = {};
      state.flags = kQfStatePenColor | kQfStateBrushColor;
      state.pen_color = kQfRgbColor | 0x123456;
      state.brush_color = facts.brush_id;
      put(OpGraphicsState, BuildGraphicsState(state, 0));
      Bytes rects;
      PutRect(&rects, {0, 0, 300, 300});
      PutRect(&rects, {400, 0, 600, 300});
      put(OpClipRects, rects);
      Bytes patblt = {0xF0};
      PutRect(&patblt, {10, 10, 200, 100});
      put(OpPatBlt, patblt);
      put(OpFillPathEx, BuildPathEx(Figure({{20, 20}, {120, 20}, {120, 90}, {20, 90}}, 1 | 2 | 8)), codec);
      largest_path = std::max<DWORD>(largest_path, 4);
      put(OpClipNone, {});
      Bytes bits(16, 0x7F);
      put(OpDib, Append(Append(Blit(0xCC, {0, 0, 2, 2}, {30, 40, 62, 72}), InfoHeader(2, 2, 24, BI_RGB, 16)), bits));
      put(OpTextRun, TextRun(u, "Hallo", 100, 200, 10));
      put(OpTextRun, TextRun(u, "Welt", 150, 200, 10));
      put(OpTextRun, TextRun(u, "Ende", 100, 300, 10));
      Bytes text = {2};
      if (u) {
        text.insert(text.end(), {'A', 0, 'b', 0, 0, 0});
      } else {
        text.insert(text.end(), {'A', 'b', 0});
      }
      Put16(&text, 50);
      Put16(&text, 400);
      Put16(&text, 7);
      Put16(&text, 8);
      put(OpText, text);
      put(OpShape, BuildShape(6, {{10, 10}, {50, 60}}));
      put(OpSaveState, {});
      put(OpRestoreState, {});
      if (o.jpeg_records) {
        put(OpJpeg, Blit(0xCC, {0, 0, 8, 8}, {0, 0, 8, 8}));
        put(OpJpeg, Append(Blit(0xCC, {0, 0, 8, 8}, {500, 500, 508, 508}), {0xFF, 0xD8, 0xFF, 0xD9, 0, 0}));
      }
      const Bytes rle = {2, 5, 0, 0, 2, 6, 0, 1};
      put(OpDib, Append(Append(Append(Blit(0xCC, {0, 0, 2, 2}, {70, 80, 72, 82}),
                                      InfoHeader(2, 2, 8, BI_RLE8, static_cast<DWORD>(rle.size()))),
                               Bytes(1024, 0)),
                        rle));
      if (page == 0) put(OpNameValues, BuildNameValues({{L"Arial", L"Arial,Bold"}}, {{"Arial", "Arial,Bold"}}, u));
    } else {
      facts.page_offsets.push_back(put(OpPageStartEx, {0x81, 0x34, 0x12}));
      QfGraphicsState state = {};
      state.flags = kQfStateBrushColor;
      state.brush_color = facts.brush_id;
      put(OpGraphicsState, BuildGraphicsState(state, 0));
      QfTextAttr attr;
      attr.flags = kQfTextFont;
      attr.font_id = facts.font_id;
      put(OpTextAttr, BuildTextAttr(attr));
      put(OpClipPathEx, BuildPathEx(Figure({{0, 0}, {300, 0}, {150, 300}}, 1 | 2 | 8)));
      std::vector<Point16> many;
      for (int i = 0; i < 300; ++i) many.push_back({static_cast<std::int16_t>(i), static_cast<std::int16_t>(i % 50)});
      put(OpStrokePathEx, BuildPathEx(Figure(many, 1 | 2)), codec);
      largest_path = std::max<DWORD>(largest_path, 300);
      Bytes ddb = Blit(0xCC, {0, 0, 2, 2}, {5, 6, 7, 8});
      for (DWORD v : {0u, 2u, 2u, 4u}) Put32(&ddb, v);
      Put16(&ddb, 1);
      Put16(&ddb, 8);
      Put32(&ddb, 0);
      for (int i = 0; i < 8; ++i) ddb.push_back(static_cast<BYTE>(i));
      put(OpDdb, ddb);
      put(OpShape, BuildShape(3, {{100, 100}, {200, 150}}));
      put(4, {1, 2});
      put(OpPatchList, {0, 0, 0, 0});
      put(37, {});
      put(50, {9});
      const Rect16 box = {290, 460, 400, 510};
      put(OpTextRun, TextRun(u, "Seite", 300, 500, 12, &box));
    }
    put(OpPageEnd, {});
  }
  put(OpDocEnd, {});
  put(OpEndOfData, {});
  // The page table.
  std::vector<DWORD> offsets = facts.page_offsets;
  if (o.blank_page) offsets.push_back(0);
  Bytes toc;
  Put16(&toc, 5);
  Put32(&toc, o.offset_ids ? kQfTocOffsetIds : 0);
  for (DWORD v : {longest, 1ul, 1ul, 0ul, largest_path, 2ul}) Put32(&toc, v);
  Put16(&toc, 600);
  PutRect(&toc, kContent);
  PutRect(&toc, kContent);
  Put32(&toc, static_cast<DWORD>(offsets.size()));
  for (DWORD i = 0; i < offsets.size(); ++i) {
    Put32(&toc, offsets[i]);
    Put16(&toc, i % 2 ? 300 : 9);  // a custom paper on odd pages
    toc.push_back(1);
    toc.push_back(0);
    Put16(&toc, 4960);
    Put16(&toc, 7016);
    PutRect(&toc, kPageRect);
    PutRect(&toc, kContent);
  }
  w.WriteTrailerRecord(OpToc, toc.data(), static_cast<DWORD>(toc.size()));
  for (auto [type, text] : {std::pair<BYTE, std::string>{OpTitle, "Bericht"}, {OpAppName, "Editor"},
                            {OpOutputName, "C:\\out.prn"}}) {
    const Bytes body = BuildString(std::wstring(text.begin(), text.end()), text, u);
    w.WriteTrailerRecord(type, body.data(), static_cast<DWORD>(body.size()));
  }
  w.Finish();
  w.Close();
  return facts;
}

// Gives a written job its title (record 23 of its trailer).
inline bool SetJobTitle(const std::string& path, const std::string& title) {
  CQfFile file;
  return file.Open(path.c_str(), 1, 0, nullptr) == 1 && file.SetJobName(title.c_str()) == 1;
}

// A job of the default options without the JPEG records, which no converter can draw, named by the
// title (in place of the title the writer gives).
inline bool WriteTitledJob(const std::string& path, const std::string& title) {
  Options o;
  o.jpeg_records = false;
  if (WriteJob(path, o).page_offsets.size() != 2) return false;
  return SetJobTitle(path, title);
}

// One page of a generated job: its records, or none for a blank page-table entry.
struct JobPage {
  std::vector<std::pair<BYTE, Bytes>> records;
  bool blank = false;
  bool deleted = false;
  std::int16_t width = 600, length = 600;  // paper in device units; the page rectangle is the paper
  int codec = 0;  // the codec the page's records are stored under (0: as they are)

  JobPage& Add(BYTE type, const Bytes& body) {
    records.emplace_back(type, body);
    return *this;
  }
  JobPage& State(const QfGraphicsState& state) { return Add(OpGraphicsState, BuildGraphicsState(state, 0)); }
  // A pen (colour, width, pattern byte) and a brush colour, all set.
  JobPage& PenAndBrush(QfColor pen, WORD width, BYTE pattern, QfColor brush) {
    QfGraphicsState s = {};
    s.flags = kQfStatePenColor | kQfStatePenWidth | kQfStateLineStyle | kQfStateBrushColor;
    s.pen_color = pen;
    s.pen_width = width;
    s.line_style = pattern;
    s.brush_color = brush;
    return State(s);
  }
  JobPage& FillMode(BYTE mode) {
    QfGraphicsState s = {};
    s.flags = kQfStateFillMode;
    s.fill_mode = mode;
    return State(s);
  }
  JobPage& PathEx(BYTE type, const std::vector<QfFigure>& figures) {
    QfPathData path;
    path.figures = figures;
    return Add(type, BuildPathEx(path));
  }
  JobPage& Path(BYTE type, const std::vector<QfFigure>& figures) {
    QfPathData path;
    path.figures = figures;
    return Add(type, BuildPath(path));
  }
  JobPage& ClipRects(const std::vector<Rect16>& rects) {
    Bytes body;
    for (const Rect16& r : rects) PutRect(&body, r);
    return Add(OpClipRects, body);
  }
  JobPage& PatBlt(BYTE rop, Rect16 r) {
    Bytes body = {rop};
    PutRect(&body, r);
    return Add(OpPatBlt, body);
  }
};

inline QfFigure Polygon(const std::vector<Point16>& points, bool closed = true) {
  return QfFigure{static_cast<BYTE>(1 | 2 | (closed ? 8 : 0)), points};
}
inline QfFigure Box(std::int16_t l, std::int16_t t, std::int16_t r, std::int16_t b) {
  return Polygon({{l, t}, {r, t}, {r, b}, {l, b}});
}

// Writes a job of the pages at the resolution, as the driver of that version does; the page-start
// offsets go to offsets. Version 12 by default; before version 8 (format-4 page table) the resolution
// and each page's paper travel in the document and page starts, as the drivers of then wrote them.
inline int WriteConvertJob(const std::string& path, const std::vector<JobPage>& pages, WORD resolution,
                           std::vector<DWORD>* offsets = nullptr, WORD driver_version = kQfDriverVersion,
                           DWORD file_version = kQfFileVersion) {
  QfJobFileWriter w;
  if (!w.Create(path.c_str(), file_version | kQfUnicodeFlag | kQfUserModeFlag, driver_version)) return 0;
  const bool old = file_version < kQfVersionCodecByte;
  DWORD longest = 6, largest_path = 0;
  // The page table counts the resource records, which the player's tables are sized by.
  DWORD brushes = 0, fonts = 0, font_files = 0;
  for (const JobPage& page : pages) {
    for (const auto& record : page.records) {
      brushes += record.first == OpBrush;
      fonts += record.first == OpFont;
      font_files += record.first == OpFontFile || record.first == OpEmbeddedFont;
    }
  }
  auto put = [&](BYTE type, const Bytes& body, DWORD* at = nullptr, int codec = 0) {
    longest = std::max<DWORD>(longest, static_cast<DWORD>(body.size()));
    return w.WriteRecord(type, body.data(), static_cast<DWORD>(body.size()), codec, at);
  };
  Bytes doc_start;
  if (old) Put16(&doc_start, resolution);
  DWORD doc_at = 0;
  int ok = put(OpDocStart, doc_start, &doc_at);
  std::vector<DWORD> starts;
  for (const JobPage& page : pages) {
    DWORD at = 0;
    if (!page.blank) {
      Bytes page_start;
      if (old) {
        Put16(&page_start, 256);  // a custom paper: its size is the rectangle's
        page_start.push_back(1);
        PutRect(&page_start, {0, 0, page.width, page.length});
        PutRect(&page_start, {0, 0, page.width, page.length});
      }
      ok = ok && put(OpPageStart, page_start, &at);
      for (const auto& record : page.records) {
        ok = ok && put(record.first, record.second, nullptr, page.codec);
        // Points of paths only: the reader holds the count against the file's size, which a
        // compressed picture's body may exceed.
        const BYTE t = record.first;
        if (t == OpClipPath || (t >= OpStrokePath && t <= OpStrokeFillPath) || (t >= OpClipPathEx && t <= OpStrokeFillPathEx))
          largest_path = std::max<DWORD>(largest_path, static_cast<DWORD>(record.second.size() / 4));
      }
      ok = ok && put(OpPageEnd, {});
    }
    starts.push_back(at);
  }
  ok = ok && put(OpDocEnd, {}) && put(OpEndOfData, {});
  Bytes toc;
  Put16(&toc, old ? 4 : 5);
  Put32(&toc, 0);
  for (DWORD v : {longest, brushes, fonts, font_files, largest_path, largest_path}) Put32(&toc, v);
  if (old) {
    PutRect(&toc, {0, 0, 600, 600});
    PutRect(&toc, {0, 0, 600, 600});
    toc.resize(54);
    Put32(&toc, doc_at);
  } else {
    Put16(&toc, resolution);
    PutRect(&toc, {0, 0, 600, 600});
    PutRect(&toc, {0, 0, 600, 600});
  }
  Put32(&toc, static_cast<DWORD>(pages.size()));
  for (std::size_t i = 0; i < pages.size(); ++i) {
    const JobPage& p = pages[i];
    Put32(&toc, starts[i]);
    if (old) {
      // The paper is the page start's; the entry keeps the content and the flags.
      PutRect(&toc, {0, 0, p.width, p.length});
      toc.resize(toc.size() + 8);
      toc.push_back(p.deleted ? kQfPageDeleted : 0);
      continue;
    }
    Put16(&toc, 256);  // a custom paper: its size is the entry's
    toc.push_back(1);
    toc.push_back(p.deleted ? kQfPageDeleted : 0);
    Put16(&toc, static_cast<WORD>(p.width));
    Put16(&toc, static_cast<WORD>(p.length));
    PutRect(&toc, {0, 0, p.width, p.length});
    PutRect(&toc, {0, 0, p.width, p.length});
  }
  ok = ok && w.WriteTrailerRecord(OpToc, toc.data(), static_cast<DWORD>(toc.size()));
  ok = ok && w.Finish() && w.Close();
  if (offsets) *offsets = starts;
  return ok;
}

}  // namespace play_fixture
