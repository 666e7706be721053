// Deterministically damaged copies of job files and what reading them comes to, for the
// robustness tests of the reader and of playback (a small fixed set that meets every kind of
// damage) and for tools/robustness.sh (many more, one copy per number). The damage aims at the
// places a reader trusts (record heads, the page table, counts inside bodies) as well as at random
// bytes.
#pragma once

#include <windows.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "base/byte_cursor.h"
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

// The numbers a damager draws: the same sequence for the same seed on every machine.
class Lcg {
 public:
  explicit Lcg(std::uint32_t seed) : seed_(seed) {}

  std::uint32_t Next() {
    seed_ = seed_ * 1664525u + 1013904223u;
    return seed_ >> 8;
  }

 private:
  std::uint32_t seed_;
};

class Damager : public Lcg {
 public:
  using Lcg::Lcg;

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
};

// ---- damage to the order and number of records ----

// A job file taken apart into its records, for damage that changes which records stand where: the
// records from the header to the end record, each with the offset it had, and the trailer. Put
// back together, the offsets that lead to records follow the records they named (the trailer's
// start, the page table's page offsets and, when asked, the resource ids of the offset form:
// resource records, font references, text attributes, brush colours), so that a copy carries the
// damage intended and still opens.
struct JobRecords {
  struct Record {
    std::string bytes;  // head and body
    DWORD old_offset;   // where it stood in the file taken apart; copies keep their original's
  };
  DWORD version = 0;
  std::vector<Record> records;
  std::string trailer;  // from the trailer's start to the end of the file
  DWORD old_trailer = 0;
  // A page whose page-table entry is to point elsewhere: into record `record` (its index after the
  // damage), `into` bytes past its head.
  struct Redirect {
    DWORD page;
    std::size_t record;
    DWORD into;
  };
  std::vector<Redirect> redirects;

  // The records of a file whose record heads (the trailer's start last) are `heads`; false when
  // they do not run from the header to the trailer.
  static bool Split(const std::string& bytes, const std::vector<DWORD>& heads, JobRecords* out) {
    if (heads.size() < 3 || bytes.size() < 16 || heads[0] != 4 || static_cast<BYTE>(bytes[4]) != OpHeader ||
        static_cast<BYTE>(bytes[5]) < 4 || static_cast<BYTE>(bytes[5]) > 253)
      return false;
    for (std::size_t i = 1; i < heads.size(); ++i)
      if (heads[i] <= heads[i - 1] || heads[i] > bytes.size() - 4) return false;
    out->version = Load32(bytes, 6) & kQfVersionMask;
    out->records.clear();
    for (std::size_t i = 0; i + 1 < heads.size(); ++i)
      out->records.push_back({bytes.substr(heads[i], heads[i + 1] - heads[i]), heads[i]});
    out->old_trailer = heads.back();
    out->trailer = bytes.substr(heads.back());
    out->redirects.clear();
    return true;
  }

  // The type and the body's place in a record (0, 0 when its head is cut short); codec its codec id.
  std::size_t BodyAt(const std::string& r, BYTE* codec = nullptr) const {
    if (codec) *codec = 0;
    if (r.size() < 2) return 0;
    const BYTE n = static_cast<BYTE>(r[1]);
    if (n < 254) return 2;
    if (n == 254) return r.size() >= 4 ? 4 : 0;
    std::size_t at = 2;
    BYTE c = 0;
    if (version >= kQfVersionCodecByte) c = at < r.size() ? static_cast<BYTE>(r[at++]) : 0;
    at += 4;
    if (version >= kQfVersionUnpackedLength && c) at += 4;
    if (codec) *codec = c;
    return at <= r.size() ? at : 0;
  }

  // The places of the offset-form resource ids in a stored (not packed) body: ids of resource
  // records, a font's reference to its font file, a text attribute's font and brush colours of a
  // graphics state.
  std::vector<std::size_t> IdPlaces(const std::string& r) const {
    std::vector<std::size_t> places;
    BYTE codec = 0;
    const std::size_t body = BodyAt(r, &codec);
    if (!body || codec) return places;
    const std::size_t length = r.size() - body;
    auto at = [&](std::size_t k) { return body + k; };
    switch (static_cast<BYTE>(r[0])) {
      case OpBrush: case OpFontFile:
        if (length >= 4) places.push_back(at(0));
        break;
      case OpFont:
        if (length >= 4) places.push_back(at(0));
        if (length >= 4 + 40 && static_cast<BYTE>(r[at(4 + 25)]) == 0x80 && version >= 6 &&
            (version == 6 || (Load16(r, at(4 + 32)) == 0 && (r[at(4 + 34)] & kQfFontRefPresent))))
          places.push_back(at(4 + 28));
        break;
      case OpTextAttr:
        if (length >= 5 && (r[at(0)] & kQfTextFont)) places.push_back(at(1));
        break;
      case OpGraphicsState: case OpGraphicsStateOld: {
        // The members in their order, each with its width; the pen and brush colours may be ids.
        const bool old = static_cast<BYTE>(r[0]) == OpGraphicsStateOld;
        if (length < (old ? 1u : 2u)) break;
        const WORD flags = old ? static_cast<BYTE>(r[at(0)]) : Load16(r, at(0));
        std::size_t k = old ? 1 : 2;
        static const std::pair<WORD, int> kMembers[] = {{0x8000, 1}, {0x4000, 1}, {0x2000, 4}, {0x1000, 2},
                                                        {0x0080, 4}, {0x0040, 1}, {0x0020, 1}, {0x0010, 1},
                                                        {0x0008, 4}, {0x0004, 1}, {0x0002, 1}};
        for (const auto& [bit, width] : kMembers) {
          if (!(flags & bit)) continue;
          if ((bit == 0x0080 || bit == 0x0008) && k + 4 <= length &&
              GetQfColorKind(Load32(r, at(k))) == QfColorBrush)
            places.push_back(at(k));
          k += width;
        }
        break;
      }
      default:
        break;
    }
    return places;
  }

  // The file put together again; `relink_ids`: the resource ids follow their records too.
  std::string Join(bool relink_ids) const {
    std::vector<DWORD> offsets;
    std::vector<std::pair<DWORD, DWORD>> moved;  // old offset, new offset (the first copy's)
    DWORD pos = 4;
    for (const Record& r : records) {
      offsets.push_back(pos);
      if (std::none_of(moved.begin(), moved.end(), [&](const auto& m) { return m.first == r.old_offset; }))
        moved.emplace_back(r.old_offset, pos);
      pos += static_cast<DWORD>(r.bytes.size());
    }
    const DWORD trailer_at = pos;
    auto follow = [&](DWORD old, DWORD* out) {
      for (const auto& m : moved) {
        if (m.first == old) return *out = m.second, true;
      }
      return false;
    };
    std::string out = "TAVN";
    for (const Record& r : records) {
      std::string bytes = r.bytes;
      if (relink_ids) {
        for (std::size_t place : IdPlaces(bytes)) {
          const DWORD id = Load32(bytes, place);
          DWORD now = 0;
          if (IsQfOffsetId(id) && follow(id & kQfIdMask, &now) && now <= kQfIdMask)
            Store32(&bytes, place, (id & ~kQfIdMask) | now);
        }
      }
      out += bytes;
    }
    std::string trailer = this->trailer;
    // The trailer's records: in versions before 9 each stands behind the offset of the one before
    // it, which moves with the trailer.
    const long delta = static_cast<std::ptrdiff_t>(trailer_at) - static_cast<std::ptrdiff_t>(old_trailer);
    std::size_t p = 0;
    const bool chained = version < kQfVersionTrailerStart;
    while (p + 4 < trailer.size()) {
      if (chained) {
        const DWORD before = Load32(trailer, p);
        if (before) Store32(&trailer, p, static_cast<DWORD>(before + delta));
        p += 4;
        if (p + 4 >= trailer.size()) break;
      }
      const std::size_t body = BodyAt(trailer.substr(p, 16));
      if (!body) break;
      const BYTE n = static_cast<BYTE>(trailer[p + 1]);
      const std::size_t length = n < 254    ? n
                                 : n == 254 ? Load16(trailer, p + 2)
                                            : Load32(trailer, p + 2 + (version >= kQfVersionCodecByte ? 1 : 0));
      if (static_cast<BYTE>(trailer[p]) == OpToc && version >= kQfVersionTocFormat && length >= 52 &&
          p + body + length <= trailer.size() && Load16(trailer, p + body) == 5) {
        const std::size_t toc = p + body;
        const DWORD pages = Load32(trailer, toc + 48);
        for (DWORD i = 0; i < pages && toc + 52 + 28 * (i + 1) <= p + body + length; ++i) {
          const std::size_t entry = toc + 52 + 28 * i;
          DWORD now = 0;
          if (follow(Load32(trailer, entry), &now)) Store32(&trailer, entry, now);
          for (const Redirect& r : redirects) {
            if (r.page == i && r.record < offsets.size()) Store32(&trailer, entry, offsets[r.record] + r.into);
          }
        }
      }
      p += body + length;
    }
    // The trailer's start: the file's last four bytes (record 38's body in versions 11 and later).
    if (trailer.size() >= 4) Store32(&trailer, trailer.size() - 4, chained ? static_cast<DWORD>(Load32(trailer, trailer.size() - 4) + delta) : trailer_at);
    return out + trailer;
  }

  static DWORD Load32(const std::string& b, std::size_t at) {
    return at + 4 <= b.size() ? LoadU32LE(reinterpret_cast<const BYTE*>(b.data() + at)) : 0;
  }
  static WORD Load16(const std::string& b, std::size_t at) {
    return at + 2 <= b.size() ? LoadU16LE(reinterpret_cast<const BYTE*>(b.data() + at)) : 0;
  }
  static void Store32(std::string* b, std::size_t at, DWORD v) {
    if (at + 4 <= b->size()) StoreU32LE(reinterpret_cast<BYTE*>(&(*b)[at]), v);
  }
};

// The kinds of damage to records as a whole.
enum RecordDamageKind {
  kRecordDuplicated,   // a record written twice in a row
  kRecordRepeated,     // a record written many times in a row
  kRecordDropped,      // a record left out
  kRecordsSwapped,     // two records exchanged
  kRecordMoved,        // a record taken to another place
  kResourceTwice,      // a resource record defined once more elsewhere, sometimes with other bytes
  kResourcesLinked,    // a reference (a font's font file, a text's font, a brush colour) led to another resource
  kPageInPage,         // a page start, or a whole page, inside another page
  kTocMisdirected,     // a page-table entry pointing at another record, or into one
  kRecordDamageKinds,
};

class RecordDamager : public Lcg {
 public:
  using Lcg::Lcg;

  // One to three kinds of record damage to the records of a file (the first of kind `first`, or
  // chosen), put back together with the ids following their records unless `relink_ids` is false.
  std::string Damage(JobRecords records, int first = -1, bool relink_ids = true) {
    const int rounds = 1 + Next() % 3;
    for (int k = 0; k < rounds; ++k)
      DamageOnce(&records, k == 0 && first >= 0 ? first : static_cast<int>(Next() % kRecordDamageKinds));
    return records.Join(relink_ids);
  }

  void DamageOnce(JobRecords* job, int kind) {
    auto& r = job->records;
    // The header stays first: without it nothing is read.
    if (r.size() < 3) return;
    const std::size_t n = r.size();
    auto any = [&] { return 1 + Next() % (n - 1); };
    auto of_types = [&](std::initializer_list<BYTE> types) {
      std::vector<std::size_t> found;
      for (std::size_t i = 1; i < n; ++i)
        if (std::find(types.begin(), types.end(), static_cast<BYTE>(r[i].bytes[0])) != types.end()) found.push_back(i);
      return found;
    };
    switch (kind) {
      case kRecordDuplicated: {
        const std::size_t i = any();
        r.insert(r.begin() + static_cast<std::ptrdiff_t>(i) + 1, r[i]);
        break;
      }
      case kRecordRepeated: {
        const std::size_t i = any();
        const std::size_t copies = 2 + Next() % 300;
        const std::size_t room = (8u << 20) / (r[i].bytes.size() + 1);
        r.insert(r.begin() + static_cast<std::ptrdiff_t>(i) + 1, std::min(copies, room), r[i]);
        break;
      }
      case kRecordDropped:
        r.erase(r.begin() + static_cast<std::ptrdiff_t>(any()));
        break;
      case kRecordsSwapped:
        std::swap(r[any()], r[any()]);
        break;
      case kRecordMoved: {
        const std::size_t from = any();
        JobRecords::Record moved = r[from];
        r.erase(r.begin() + static_cast<std::ptrdiff_t>(from));
        r.insert(r.begin() + static_cast<std::ptrdiff_t>(1 + Next() % (r.size() - 1)), moved);
        break;
      }
      case kResourceTwice: {
        const std::vector<std::size_t> found = of_types({OpBrush, OpFont, OpFontFile, OpEmbeddedFont});
        if (found.empty()) return DamageOnce(job, kRecordDuplicated);
        JobRecords::Record copy = r[found[Next() % found.size()]];
        // Sometimes the second definition says something else under the same id.
        const std::size_t body = job->BodyAt(copy.bytes);
        if (body && copy.bytes.size() > body + 4 && Next() % 2)
          copy.bytes[body + 4 + Next() % (copy.bytes.size() - body - 4)] ^= static_cast<char>(1 + Next() % 255);
        r.insert(r.begin() + static_cast<std::ptrdiff_t>(any()), copy);
        break;
      }
      case kResourcesLinked: {
        // A reference is led to a resource record, a record of another kind, or its own record.
        std::vector<std::size_t> referring;
        for (std::size_t i = 1; i < n; ++i) {
          const BYTE t = static_cast<BYTE>(r[i].bytes[0]);
          if (t == OpFont || !job->IdPlaces(r[i].bytes).empty()) referring.push_back(i);
        }
        if (referring.empty()) return DamageOnce(job, kRecordDuplicated);
        const std::size_t i = referring[Next() % referring.size()];
        const std::vector<std::size_t> resources = of_types({OpBrush, OpFont, OpFontFile});
        const std::size_t target = Next() % 3 == 0 ? i
                                   : !resources.empty() && Next() % 4 ? resources[Next() % resources.size()]
                                                                      : any();
        std::string& bytes = r[i].bytes;
        const std::size_t body = job->BodyAt(bytes);
        std::vector<std::size_t> places = job->IdPlaces(bytes);
        if (static_cast<BYTE>(bytes[0]) == OpFont && body && bytes.size() >= body + 4 + 40 && job->version >= 6 &&
            (places.size() < 2 || Next() % 2)) {
          // The font becomes one that names a font file by reference.
          bytes[body + 4 + 25] = static_cast<char>(0x80);
          std::fill(bytes.begin() + static_cast<std::ptrdiff_t>(body + 4 + 28), bytes.begin() + static_cast<std::ptrdiff_t>(body + 4 + 40), '\0');
          bytes[body + 4 + 34] = static_cast<char>(kQfFontRefPresent);
          places = {body + 4 + 28};
        }
        if (places.empty()) return;
        const std::size_t place = places[Next() % places.size()];
        JobRecords::Store32(&bytes, place, kQfOffsetId | (r[target].old_offset & kQfIdMask));
        break;
      }
      case kPageInPage: {
        const std::vector<std::size_t> starts = of_types({OpPageStart, OpPageStartEx});
        if (starts.empty()) return DamageOnce(job, kRecordDuplicated);
        const std::size_t s = starts[Next() % starts.size()];
        std::size_t e = s + 1;
        while (e < r.size() && static_cast<BYTE>(r[e].bytes[0]) != OpPageEnd) ++e;
        // Into another page, or into its own: the start alone or the whole page.
        const std::size_t host = starts[Next() % starts.size()];
        const std::size_t at = host + 1 + Next() % 4;
        if (at > r.size()) return;
        std::vector<JobRecords::Record> page(r.begin() + static_cast<std::ptrdiff_t>(s),
                                             r.begin() + static_cast<std::ptrdiff_t>(Next() % 2 ? s + 1 : std::min(e + 1, r.size())));
        r.insert(r.begin() + static_cast<std::ptrdiff_t>(at), page.begin(), page.end());
        break;
      }
      case kTocMisdirected: {
        const std::size_t target = any();
        const DWORD into = Next() % 3 == 0 ? Next() % static_cast<DWORD>(r[target].bytes.size()) : 0;
        job->redirects.push_back({Next() % 4, target, into});
        break;
      }
      default:
        break;
    }
  }
};

// The shapes of font records whose reference to their font file leads back to them.
enum FontCycle {
  kFontNamingItself,   // a font record naming itself as its font file
  kFontThreeInARow,    // the font three times in a row, naming the record behind it, ids not followed:
                       // the second copy stands where the first names its file, and names itself
  kFontsNamingEachOther,
  kFontCycles,
};

// A copy of a job with offset ids (version 6 or later) whose first font record is replaced as the
// shape says; empty when the job has no font record.
inline std::string FontCycleJob(const std::string& path, const std::string& bytes, int shape) {
  JobRecords job;
  if (!JobRecords::Split(bytes, RecordHeads(path, bytes), &job)) return {};
  std::size_t font = 0;
  while (font < job.records.size() && static_cast<BYTE>(job.records[font].bytes[0]) != OpFont) ++font;
  if (font + 1 >= job.records.size()) return {};
  // The font record as one that names the font file at `target` by reference.
  auto naming = [&](DWORD target) {
    JobRecords::Record r = job.records[font];
    const std::size_t face = job.BodyAt(r.bytes) + 4 + offsetof(LOGFONTA, lfFaceName);
    r.bytes[face - 3] = static_cast<char>(0x80);  // the clip precision
    std::fill(r.bytes.begin() + static_cast<std::ptrdiff_t>(face), r.bytes.begin() + static_cast<std::ptrdiff_t>(face + 12), '\0');
    JobRecords::Store32(&r.bytes, face, kQfOffsetId | target);
    r.bytes[face + 6] = static_cast<char>(kQfFontRefPresent);
    return r;
  };
  const DWORD own = job.records[font].old_offset, next = job.records[font + 1].old_offset;
  std::vector<JobRecords::Record> fonts;
  if (shape == kFontNamingItself) fonts = {naming(own)};
  if (shape == kFontThreeInARow) fonts = {naming(next), naming(next), naming(next)};
  if (shape == kFontsNamingEachOther) fonts = {naming(next), naming(own)};
  job.records.erase(job.records.begin() + static_cast<std::ptrdiff_t>(font));
  job.records.insert(job.records.begin() + static_cast<std::ptrdiff_t>(font), fonts.begin(), fonts.end());
  return job.Join(false);
}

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
