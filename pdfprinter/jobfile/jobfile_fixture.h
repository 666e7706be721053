// Test job files written in the framing of every file version: a two-page job whose bodies sit at
// the length-form borders, the version's page-table layout and trailer form. The format test and
// the job-file class test both read them.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>
#include <zlib.h>

#include <cstdio>

#include <cstring>
#include <string>
#include <vector>

#include "codec/codec.h"
#include "jobfile/jobformat.h"
#include "jobfile/records.h"

namespace jobfile_fixture {

// A copy of a file's bytes with the little-endian 32-bit field at an offset set: one damaged field.
inline std::string WithDword(std::string bytes, size_t at, DWORD value) {
  std::memcpy(&bytes[at], &value, 4);
  return bytes;
}

using Bytes = std::vector<BYTE>;

inline void U16(Bytes* b, WORD v) { b->insert(b->end(), {BYTE(v), BYTE(v >> 8)}); }
inline void U32(Bytes* b, DWORD v) { b->insert(b->end(), {BYTE(v), BYTE(v >> 8), BYTE(v >> 16), BYTE(v >> 24)}); }
inline void R16(Bytes* b, Rect16 r) {
  for (std::int16_t v : {r.left, r.top, r.right, r.bottom}) U16(b, static_cast<WORD>(v));
}

inline Bytes Pattern(DWORD n, unsigned seed) {
  Bytes b(n);
  for (DWORD i = 0; i < n; ++i) b[i] = static_cast<BYTE>((i * 7 + seed) % 251 + (i % 3 == 0 ? 0 : i / 997));
  return b;
}

constexpr Rect16 kPaper = {0, 0, 2480, 3508};
constexpr Rect16 kPage = {50, 60, 2430, 3448};
constexpr Rect16 kContent = {100, 100, 900, 1200};

// A file version with the page-table layout it carries (0: the layout without a format word).
struct Layout {
  DWORD version;
  int toc_format;
  bool unicode;
};

// The page table of a layout: counts 1 brush, 2 fonts, 0 font files, path 10, clip 1, longest
// record 65536.
inline Bytes TocBody(const Layout& l, const std::vector<DWORD>& pages, DWORD docstart, WORD resolution) {
  Bytes b;
  const DWORD n = static_cast<DWORD>(pages.size());
  if (l.toc_format == 5) {
    U16(&b, 5);
    U32(&b, 0);
    for (DWORD v : {65536u, 1u, 2u, 0u, 10u, 1u}) U32(&b, v);
    U16(&b, resolution);
    R16(&b, kContent);
    R16(&b, kContent);
    U32(&b, n);
    for (DWORD i = 0; i < n; ++i) {
      U32(&b, pages[i]);
      U16(&b, 9);
      b.push_back(1);
      b.push_back(i == 1 ? kQfPageReadsDest : 0);
      U16(&b, 2480);
      U16(&b, 3508);
      R16(&b, kPage);
      R16(&b, kContent);
    }
    return b;
  }
  DWORD entries_at;
  if (l.toc_format == 0) {
    for (DWORD v : {1u, 2u, 0u, 10u, 1u}) U32(&b, v);
    R16(&b, kContent);
    b.resize(36);
    entries_at = 44;
  } else {
    U16(&b, static_cast<WORD>(l.toc_format));
    if (l.toc_format >= 3) U32(&b, 0);
    for (DWORD v : {65536u, 1u, 2u, 0u, 10u, 1u}) U32(&b, v);
    R16(&b, kContent);
    R16(&b, kContent);
    b.resize(l.toc_format == 2 ? 50 : 54);
    entries_at = l.toc_format == 2 ? 58 : 62;
  }
  U32(&b, docstart);
  U32(&b, n);
  EXPECT_EQ(b.size(), entries_at);
  for (DWORD i = 0; i < n; ++i) {
    U32(&b, pages[i]);
    R16(&b, kContent);
    b.resize(b.size() + 8);
    if (l.toc_format == 4) b.push_back(i == 1 ? kQfPageReadsDest : 0);
  }
  return b;
}

struct Written {
  BYTE type;
  DWORD length;
  int codec;
  unsigned seed;
};

// Writes a two-page job whose bodies sit at the length-form borders (the 65536-byte one
// compressed where the version allows), a blank third page where the layout can say so, and the
// version's trailer.
inline std::vector<Written> WriteJob(const std::string& path, const Layout& l) {
  QfJobFileWriter w;
  const DWORD word = l.version | (l.unicode ? kQfUnicodeFlag : 0) | kQfUserModeFlag;
  EXPECT_EQ(w.Create(path.c_str(), word, kQfDriverVersion), 1);
  std::vector<Written> written = {{OpHeader, 6, 0, 0}};
  auto put = [&](BYTE type, const Bytes& body, int codec = 0, DWORD* at = nullptr, unsigned seed = 0) {
    EXPECT_EQ(w.WriteRecord(type, body.data(), static_cast<DWORD>(body.size()), codec, at), 1);
    written.push_back({type, static_cast<DWORD>(body.size()), codec, seed});
  };
  auto data = [&](DWORD n, unsigned seed, int codec = 0) { put(OpAppData, Pattern(n, seed), codec, nullptr, seed); };
  const bool old = l.toc_format != 5;
  DWORD docstart = 0;
  Bytes resolution;
  if (old) U16(&resolution, 300);
  put(OpDocStart, resolution, 0, &docstart);
  Bytes page_start;
  if (old) {
    U16(&page_start, 9);
    page_start.push_back(1);
    R16(&page_start, kPaper);
    R16(&page_start, kPage);
  }
  std::vector<DWORD> pages(2);
  const int codec = l.version >= kQfVersionCodecByte ? CodecDeflate : 0;
  put(OpPageStart, page_start, 0, &pages[0]);
  data(253, 1);
  data(254, 2);
  put(OpPageEnd, {});
  put(OpPageStart, page_start, 0, &pages[1]);
  data(65535, 3);
  data(65536, 4, codec);
  data(300, 5, codec);  // small but compressed: always the long form
  put(OpPageEnd, {});
  put(OpDocEnd, {});
  put(OpEndOfData, {});
  if (!old) pages.push_back(0);  // a blank page
  const Bytes toc = TocBody(l, pages, docstart, 600);
  EXPECT_EQ(w.WriteTrailerRecord(OpToc, toc.data(), static_cast<DWORD>(toc.size())), 1);
  const Bytes title = BuildString(L"Brief an Frau M\u00FCller", "Brief an Frau M\xFCller", l.unicode);
  EXPECT_EQ(w.WriteTrailerRecord(OpTitle, title.data(), static_cast<DWORD>(title.size())), 1);
  const Bytes pairs = BuildNameValues({{L"Arial", L"Arial,Bold"}}, {{"Arial", "Arial,Bold"}}, l.unicode);
  EXPECT_EQ(w.WriteTrailerRecord(OpNameValues, pairs.data(), static_cast<DWORD>(pairs.size())), 1);
  EXPECT_EQ(w.Finish(), 1);
  EXPECT_EQ(w.Close(), 1);
  return written;
}

// The reader's view of a file, line by line, in the form tools/qfdump.py prints.
inline std::string DumpJobFile(QfJobFileReader& reader) {
  std::string out;
  char line[256];
  const QfHeader& h = reader.GetHeader();
  std::snprintf(line, sizeof line, "header word=%08lx version=%lu driver=%u\n", h.file_word, h.version,
                h.driver_version);
  out += line;
  reader.Seek(reader.GetFirstRecordOffset());
  for (;;) {
    QfRecord r;
    if (!reader.ReadRecord(&r)) return out + "error\n";
    std::snprintf(line, sizeof line, "record at=%lu type=%u stored=%lu codec=%u length=%lu crc=%08lx\n",
                  r.head.head_offset, r.head.type, QfStoredLength(r.head), r.head.codec,
                  static_cast<unsigned long>(r.body.size()),
                  crc32(0, r.body.data(), static_cast<uInt>(r.body.size())));
    out += line;
    if (r.head.type == OpEndOfData) break;
  }
  std::vector<QfRecord> trailer;
  if (!reader.ReadTrailer(&trailer)) return out + "error\n";
  for (const QfRecord& r : trailer) {
    std::snprintf(line, sizeof line, "trailer at=%lu type=%u length=%lu crc=%08lx\n", r.head.head_offset, r.head.type,
                  static_cast<unsigned long>(r.body.size()),
                  crc32(0, r.body.data(), static_cast<uInt>(r.body.size())));
    out += line;
  }
  QfTocData toc;
  if (!reader.ReadToc(&toc)) return out + "error\n";
  const QfToc* t = toc.Get();
  std::snprintf(line, sizeof line, "toc flags=%lu longest=%lu brushes=%lu fonts=%lu resolution=%u pages=%lu\n",
                static_cast<unsigned long>(t->flags), static_cast<unsigned long>(t->longest_record),
                static_cast<unsigned long>(t->brush_count), static_cast<unsigned long>(t->font_count), t->resolution,
                static_cast<unsigned long>(t->page_count));
  out += line;
  for (DWORD i = 0; i < t->page_count; ++i) {
    const QfPageEntry& e = QfTocEntries(t)[i];
    std::snprintf(line, sizeof line, "page offset=%lu paper=%d orientation=%u flags=%u size=%dx%d page=%d,%d,%d,%d\n",
                  static_cast<unsigned long>(e.offset), e.paper_code, e.orientation, e.flags, e.paper_width,
                  e.paper_length, e.page_rect.left, e.page_rect.top, e.page_rect.right, e.page_rect.bottom);
    out += line;
  }
  return out;
}

}  // namespace jobfile_fixture
