// Deterministically damaged copies of job files and what reading them comes to, for the
// robustness tests of the reader and of playback (a small fixed set that meets every kind of
// damage) and for tools/robustness.sh (many more, one copy per number). The damage aims at the
// places a reader trusts (record heads, the page table, counts inside bodies) as well as at random
// bytes.
#pragma once

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "jobfile/jobformat.h"
#include "jobfile/qffile.h"
#include "jobfile/records.h"

namespace damage_fixture {

// The offset of every record head of a well-formed job file and, last, that of its page table.
inline std::vector<DWORD> RecordHeads(const std::string& path, const std::string& bytes) {
  std::vector<DWORD> heads;
  CQfFile file;
  if (!file.Open(path.c_str(), 0, 0, nullptr)) return heads;
  file.Seek(4);
  for (QfOpcode op; file.ReadOpcodeHeader(&op, 0) && file.SkipOpcode(&op);) {
    heads.push_back(op.head_offset);
    if (op.type == OpEndOfData) break;
  }
  DWORD trailer = 0;
  std::memcpy(&trailer, &bytes[bytes.size() - 4], 4);
  heads.push_back(trailer);
  return heads;
}

// The kinds of damage, each aimed at something a reader trusts.
enum DamageKind {
  kTruncated,        // the file cut short: anywhere, at a record head, within the file's head
  kBitFlipped,       // one bit of any byte
  kRecordHead,       // a record's type, length or first body bytes overwritten
  kTableField,       // a count or offset of the page table, or the last u32 (the trailer's offset)
  kBodyCount,        // a small count inside a body, after a record head
  kRandomByte,       // any byte anywhere
  kDamageKinds,
};

class Damager {
 public:
  explicit Damager(std::uint32_t seed) : seed_(seed) {}

  std::uint32_t Next() {
    seed_ = seed_ * 1664525u + 1013904223u;
    return seed_ >> 8;
  }

  // One to three kinds of damage to a copy whose record heads (the page table's last) are
  // `heads`: the first of kind `first` (or one chosen), the others chosen.
  void Damage(std::string& bytes, const std::vector<DWORD>& heads, int first = -1) {
    const int rounds = 1 + Next() % 3;
    for (int k = 0; k < rounds && bytes.size() > 8; ++k) {
      const int kind = k == 0 && first >= 0 ? first : static_cast<int>(Next() % kDamageKinds);
      DamageOnce(bytes, heads, kind);
    }
  }

  // One damage of one kind; a copy of eight bytes or fewer is left as it is.
  void DamageOnce(std::string& bytes, const std::vector<DWORD>& heads, int kind) {
    static const DWORD kValues[] = {0,          1,          2,          0xFF,       0xFFFF,
                                    0x10000,    0x7FFFFFFF, 0x80000000, 0xFFFFFFFE, 0xFFFFFFFF};
    if (bytes.size() <= 8 || heads.empty()) return;
    const DWORD size = static_cast<DWORD>(bytes.size());
    auto put = [&](DWORD at, DWORD v, DWORD width) {
      for (DWORD i = 0; i < width && at + i < size; ++i) bytes[at + i] = static_cast<char>(v >> (8 * i));
    };
    switch (kind) {
      case kTruncated:  // anywhere, at a record head or within the file's head
        switch (Next() % 3) {
          case 0: bytes.resize(Next() % size); break;
          case 1: bytes.resize(std::min<DWORD>(heads[Next() % heads.size()] + Next() % 8, size - 1)); break;
          default: bytes.resize(Next() % std::min<DWORD>(size, 32)); break;
        }
        break;
      case kBitFlipped:
        bytes[Next() % size] ^= static_cast<char>(1 << (Next() % 8));
        break;
      case kRecordHead: {
        const DWORD at = heads[Next() % heads.size()] + Next() % 12;
        const DWORD v = Next() % 2 ? kValues[Next() % 10] : Next() % (2 * size);
        put(at, v, 1 + Next() % 4);
        break;
      }
      case kTableField: {
        const DWORD at = Next() % 2 ? size - 4 : heads.back() + Next() % 120;
        put(at, kValues[Next() % 10] ^ (Next() % 3 == 0 ? Next() % 64 : 0), 4);
        break;
      }
      case kBodyCount:
        put(heads[Next() % heads.size()] + 2 + Next() % 40, kValues[Next() % 10] + Next() % 3, 1);
        break;
      default:
        bytes[Next() % size] = static_cast<char>(Next());
        break;
    }
  }

 private:
  std::uint32_t seed_;
};

// A damaged copy read by the framing alone, every body checked through the byte cursor, with
// what the reader reports going to whatever sink the caller installed.
struct CursorWalk {
  bool opened = false, with_toc = false;
  bool ended = false;     // the end record was reached
  bool moved_on = true;   // every record moved the reader on
  long records = 0, accepted = 0, refused = 0;
};
inline CursorWalk WalkWithCursor(const std::string& path) {
  CursorWalk w;
  QfJobFileReader reader;
  if (!reader.Open(path.c_str())) return w;
  w.opened = true;
  QfTocData toc;
  w.with_toc = reader.ReadToc(&toc) != 0;
  reader.Seek(reader.GetFirstRecordOffset());
  for (QfRecord record; reader.Tell() < reader.GetFileSize();) {
    const DWORD before = reader.Tell();
    if (!reader.ReadRecord(&record)) break;
    if (reader.Tell() <= before) {
      w.moved_on = false;
      break;
    }
    ++w.records;
    const int ok = CheckRecordBody(record.head.type, record.body.data(), static_cast<DWORD>(record.body.size()),
                                   reader.GetHeader().unicode, reader.GetHeader().version);
    ok ? ++w.accepted : ++w.refused;
    if (record.head.type == OpEndOfData) {
      w.ended = true;
      break;
    }
  }
  return w;
}

// A damaged copy opened by the job-file class: the page table's pages queried, the records walked
// in one of the read modes, a resource loaded at an arbitrary offset.
struct ClassWalk {
  bool opened = false;
  bool ended = false;          // the end record was reached
  bool pages_in_order = true;  // no more pages without the blank ones than with them
  bool moved_on = true;        // every record moved the reader on
};
inline ClassWalk WalkWithClass(const std::string& path, int read_mode, DWORD resource_at) {
  ClassWalk w;
  CQfFile file;
  if (!file.Open(path.c_str(), 0, 0, nullptr)) return w;
  w.opened = true;
  if (const QfToc* t = file.GetToc()) {
    w.pages_in_order = file.GetNumPages(0) <= file.GetNumPages(1);
    for (DWORD p = 0; p <= t->page_count && p < 64; ++p) {
      RECT r;
      SIZE s;
      file.GetPaperRect(p, &r);
      file.GetPageRect(p, &r);
      file.GetPaperSize(p, &s);
      file.IsBlankPage(p);
    }
  }
  file.Seek(4);
  const DWORD size = file.GetFileSize();
  DWORD records = 0;
  for (QfOpcode op; file.ReadOpcodeHeader(&op, read_mode); ++records) {
    if (op.type == OpEndOfData) {
      w.ended = true;
      break;
    }
    if (op.bytes_unread && !file.SkipOpcode(&op)) break;
    if (records >= size) {
      w.moved_on = false;
      break;
    }
  }
  file.LoadResourceAt(resource_at);
  return w;
}

inline volatile int g_read_sink;

// A player that reads every character, advance, rectangle and point it is handed.
class ReadingPlayer : public CQfFile {
 public:
  DWORD calls = 0;
  int DrawTextRun(Point16 at, const char* a, DWORD n, const int* aa, const wchar_t* w, DWORD m, const int* wa,
                  const WORD* g, const Rect16* r) override {
    int sum = 0;
    for (DWORD i = 0; i < n; ++i) sum += a[i] + aa[i];
    for (DWORD i = 0; i < m; ++i) sum += (w ? w[i] : 0) + (g ? g[i] : 0) + wa[i];
    g_read_sink = sum;
    ++calls;
    return CQfFile::DrawTextRun(at, a, n, aa, w, m, wa, g, r);
  }
  int ClipRects(const Rect16* r, DWORD n) override {
    int sum = 0;
    for (DWORD i = 0; i < n; ++i) sum += r[i].left + r[i].bottom;
    g_read_sink = sum;
    return ++calls, 1;
  }
  int OnShapeRoundRect(const Point16* p, DWORD n) override {
    int sum = 0;
    for (DWORD i = 0; i < n; ++i) sum += p[i].x;
    g_read_sink = sum;
    return ++calls, 1;
  }
};

// A damaged copy played in every mode, with run merging, per-character text, a text callback and
// page scaling as `variant`'s bits 0 to 2 ask, and with the XOR, mask, XOR rewrites as bit 3 asks.
struct PlayWalk {
  bool opened = false;
  int played = 0;        // what playing the whole document answered
  bool mode_reset = true;  // the play mode was back at 0 afterwards
};
inline PlayWalk PlayEveryWay(const std::string& path, unsigned variant) {
  PlayWalk w;
  ReadingPlayer file;
  file.SetMergeTextRuns(variant & 1);
  file.SetWholeRun(!(variant & 2));
  if (variant & 4) {
    file.SetCallback(1, [](CQfFile*, const QfOpcode* r, LPARAM) {
      const auto* t = reinterpret_cast<const QfTextCallbackRecord*>(r);
      int sum = t->state->text_color;
      for (WORD i = 0; i < t->wide_count; ++i) sum += t->wide ? t->wide[i] : 0;
      g_read_sink = sum;
      return 1;
    }, 0);
  }
  if (variant & 8) file.SetXorReduction(15);
  if (!file.Open(path.c_str(), 0, 0, nullptr)) return w;
  w.opened = true;
  w.played = file.Play(CQfFile::PlayDocument, 0);
  const DWORD pages = file.GetNumPages(1);
  for (DWORD p = 0; p <= pages && p < 8; ++p) {
    file.Play(CQfFile::PlayPage, p);
    RECT source, fitted;
    file.ScalePage(p, {0, 0, 800, 600}, 1 + p % 4, &source, &fitted);
  }
  file.Play(CQfFile::PlayHead, 0);
  file.Play(CQfFile::PlayResources, 0);
  file.ParseObjects();
  file.Play(CQfFile::PlayTrailer, 0);
  w.mode_reset = file.GetPlayMode() == 0;
  return w;
}

}  // namespace damage_fixture
