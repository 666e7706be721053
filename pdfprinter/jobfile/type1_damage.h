// Deterministically damaged Type 1 fonts (segment heads and lengths, encrypted bytes, the
// decrypted private text, the clear text, truncations) and the work a copy goes through, for the
// Type 1 robustness test (every kind of damage on each font) and for tools/robustness.sh (many
// more, one copy per number).
#pragma once

#include <windows.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/testdata/msgbox_recorder.h"
#include "jobfile/type1_fixture.h"
#include "jobfile/type1font.h"

namespace t1test {

class Random {
 public:
  explicit Random(std::uint32_t seed) : state_(seed * 2654435761u + 1) {}
  std::uint32_t Next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    return state_;
  }
  std::uint32_t Below(std::uint32_t n) { return n ? Next() % n : 0; }

 private:
  std::uint32_t state_;
};

// Offsets of the segment heads of a PFB.
inline std::vector<std::size_t> Heads(const std::string& pfb) {
  std::vector<std::size_t> heads;
  std::size_t p = 0;
  while (p + 6 <= pfb.size() && static_cast<unsigned char>(pfb[p]) == 0x80 && pfb[p + 1] != 3) {
    heads.push_back(p);
    std::uint32_t n = 0;
    for (int i = 0; i < 4; ++i) n |= static_cast<std::uint32_t>(static_cast<unsigned char>(pfb[p + 2 + i])) << (8 * i);
    p += 6 + n;
  }
  return heads;
}

// The kind of damage is the seed's remainder by seven: a segment head's byte, a segment length,
// encrypted bytes, the decrypted private text (two of seven), the clear text, the file cut short.
inline constexpr std::uint32_t kType1DamageKinds = 7;
inline std::string Mutate(const std::string& pfb, std::uint32_t seed) {
  Random r(seed);
  std::string s = pfb;
  const std::vector<std::size_t> heads = Heads(pfb);
  const t1test::Segments seg = t1test::Split(pfb);
  switch (seed % kType1DamageKinds) {
    case 0: {  // a byte of a segment head
      const std::size_t h = heads[r.Below(static_cast<std::uint32_t>(heads.size()))];
      s[h + r.Below(6)] = static_cast<char>(r.Below(256));
      break;
    }
    case 1: {  // a segment length
      static const std::uint32_t kLengths[] = {0, 1, 3, 4, 5, 0x7FFFFFFF, 0x80000000u, 0xFFFFFFFFu, 0xFFFFFFFAu};
      const std::size_t h = heads[r.Below(static_cast<std::uint32_t>(heads.size()))];
      std::uint32_t n = 0;
      for (int i = 0; i < 4; ++i) n |= static_cast<std::uint32_t>(static_cast<unsigned char>(s[h + 2 + i])) << (8 * i);
      const std::uint32_t pick = r.Below(12);
      n = pick < 9 ? kLengths[pick] : pick == 9 ? n + 1 : pick == 10 ? n - 1 : r.Next();
      for (int i = 0; i < 4; ++i) s[h + 2 + i] = static_cast<char>((n >> (8 * i)) & 0xFF);
      break;
    }
    case 2: {  // encrypted bytes
      const std::size_t start = heads[1] + 6, length = seg.bodies[1].size();
      for (std::uint32_t k = 1 + r.Below(8); k > 0; --k) s[start + r.Below(static_cast<std::uint32_t>(length))] ^= static_cast<char>(1 + r.Below(255));
      break;
    }
    case 3:
    case 4: {  // the decrypted private text, encrypted again
      std::string plain = t1test::Crypt(seg.bodies[1], 55665, false);
      const std::size_t at = 4 + r.Below(static_cast<std::uint32_t>(plain.size() - 4));
      switch (r.Below(5)) {
        case 0: {  // a number becomes another
          static const char* const kNumbers[] = {"0", "-1", "4294967295", "2147483647", "99999999999", "65536", "7"};
          std::size_t d = plain.find_first_of("0123456789", at);
          if (d == std::string::npos) d = at;
          const std::size_t e = plain.find_first_not_of("0123456789", d);
          plain.replace(d, (e == std::string::npos ? plain.size() : e) - d, kNumbers[r.Below(7)]);
          break;
        }
        case 1:
          plain.erase(at, r.Below(400));
          break;
        case 2:
          plain.insert(at, plain.substr(at, r.Below(300)));
          break;
        case 3:
          plain.resize(at);
          break;
        default:
          for (std::uint32_t k = 1 + r.Below(6); k > 0; --k) plain[4 + r.Below(static_cast<std::uint32_t>(plain.size() - 4))] = static_cast<char>(r.Below(256));
          break;
      }
      s = t1test::Segment(1, seg.bodies[0]) + t1test::Segment(2, t1test::Crypt(plain, 55665, true)) +
          t1test::Segment(1, seg.bodies[2]) + std::string("\x80\x03", 2);
      break;
    }
    case 5: {  // the clear text
      std::string clear = seg.bodies[0];
      static const char kChars[] = "()[]{}/% \n0123456789.-#8dupreadonly";
      for (std::uint32_t k = 1 + r.Below(6); k > 0; --k)
        clear[r.Below(static_cast<std::uint32_t>(clear.size()))] = kChars[r.Below(sizeof kChars - 1)];
      if (r.Below(4) == 0) clear.resize(r.Below(static_cast<std::uint32_t>(clear.size())));
      s = t1test::Segment(1, clear) + s.substr(heads[1]);
      break;
    }
    default:  // the file cut short
      s.resize(r.Below(static_cast<std::uint32_t>(s.size())));
      break;
  }
  return s;
}

struct Tally {
  int parsed = 0, refused = 0, subsets = 0;
};

// A font through the parser and, when it parses, glyph choices, widths and the subset writer,
// the subset read back; what is reported goes to a recorder. True when it parsed.
inline bool Feed(const std::string& bytes, Tally* tally) {
  MsgBoxRecorder boxes;
  CType1Font font;
  font.LoadFromMemory(bytes.data(), static_cast<DWORD>(bytes.size()));
  if (!font.ParseSegments()) {
    ++tally->refused;
    return false;
  }
  ++tally->parsed;
  for (const char* name : {".notdef", "A", "space", "a1", "Alpha", "B", "zz"}) font.AddGlyphName(name);
  for (int code = 30; code < 70; ++code) font.AddGlyphForCode(static_cast<std::uint16_t>(code));
  font.GetCharWidth(65);
  CType1Font copy(font);
  BYTE* data = nullptr;
  DWORD length = 0;
  if (copy.GetFontFileData(&data, &length)) {
    ++tally->subsets;
    CType1Font again;
    again.LoadFromMemory(data, length);
    again.ParseSegments();
  }
  std::free(data);
  return true;
}

}  // namespace t1test
