// The damage of the harness's inputs: the tests' structure-aware damagers (job-file records, font
// fields, Type 1 segments) where a parser has one, lines, separators and numbers for text formats,
// and byte-level damage for every format (chunks inserted, deleted, repeated, swapped, runs
// overwritten, another seed spliced in).
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "jobfile/damage_fixture.h"
#include "jobfile/ttf_damage.h"
#include "jobfile/type1_damage.h"
#include "tests/robustness/robustness.h"

namespace robustness {

namespace {

// SplitMix64: one generator per input, started from the input's key alone.
class Random {
 public:
  explicit Random(std::uint64_t key) : state_(key) {}
  std::uint64_t Next64() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  std::uint32_t Next() { return static_cast<std::uint32_t>(Next64() >> 32); }
  std::uint32_t Below(std::uint64_t n) { return n ? static_cast<std::uint32_t>(Next64() % n) : 0; }

 private:
  std::uint64_t state_;
};

// A chunk's length: mostly short, sometimes long.
std::size_t ChunkLength(Random& r, std::size_t size) {
  const std::size_t most = r.Below(8) == 0 ? size : 16;
  return 1 + r.Below(most ? most : 1);
}

void ByteDamage(Bytes& b, Random& r, const std::vector<Seed>& seeds) {
  static const char kRuns[] = {'\0', '\xFF', '\x7F', '\x80'};
  const int rounds = 1 + r.Below(3);
  for (int k = 0; k < rounds; ++k) {
    const std::size_t size = b.size();
    const std::size_t at = r.Below(size + 1);
    switch (r.Below(7)) {
      case 0: {  // random bytes inserted
        Bytes chunk(ChunkLength(r, size), '\0');
        for (char& c : chunk) c = static_cast<char>(r.Next());
        b.insert(at, chunk);
        break;
      }
      case 1:  // a chunk deleted
        if (at < size) b.erase(at, ChunkLength(r, size - at));
        break;
      case 2:  // a chunk repeated, once or many times
        if (at < size) {
          const Bytes chunk = b.substr(at, ChunkLength(r, size - at));
          for (std::uint32_t n = r.Below(4) == 0 ? 1 + r.Below(64) : 1; n > 0 && b.size() < (16u << 20); --n)
            b.insert(at, chunk);
        }
        break;
      case 3:  // a run overwritten with one value
        if (at < size) {
          const std::size_t n = std::min(ChunkLength(r, size), size - at);
          b.replace(at, n, n, kRuns[r.Below(4)]);
        }
        break;
      case 4:  // two chunks swapped
        if (size > 2) {
          const std::size_t n = 1 + r.Below(std::min<std::size_t>(size / 2, 256));
          const std::size_t a = r.Below(size - n + 1), c = r.Below(size - n + 1);
          const Bytes first = b.substr(a, n);
          b.replace(a, n, b.substr(c, n));
          b.replace(c, n, first);
        }
        break;
      case 5: {  // the tail from another seed (or this one) at another place
        const Bytes& other = seeds[r.Below(seeds.size())].bytes;
        b = b.substr(0, at) + other.substr(r.Below(other.size() + 1));
        break;
      }
      default:  // a 16- or 32-bit value overwritten with an edge value, either byte order
        if (size >= 4) {
          static const std::uint32_t kEdges[] = {0, 1, 0x7F, 0x80, 0xFF, 0x7FFF, 0x8000, 0xFFFF,
                                                 0x10000, 0x7FFFFFFF, 0x80000000u, 0xFFFFFFFFu};
          const std::uint32_t v = kEdges[r.Below(std::size(kEdges))];
          const std::size_t p = r.Below(size - 3);
          const bool wide = r.Below(2), big = r.Below(2);
          const int n = wide ? 4 : 2;
          for (int i = 0; i < n; ++i) b[p + i] = static_cast<char>(v >> (8 * (big ? n - 1 - i : i)));
        }
        break;
    }
  }
}

void TextDamage(Bytes& b, Random& r) {
  static const char* const kNumbers[] = {"-1", "0", "65535", "65536", "32768", "-32769", "2147483647", "-2147483648",
                                         "4294967296", "99999999999999999999", "1e308", "-1e308", "1e-320", "1,5",
                                         "0,000001", "NaN", "inf", "&H7FFF", "1.#INF", " ", ""};
  static const char* const kFragments[] = {";", ",", "=", "[", "]", "\"", "\t", "\r", "\n", "\r\n", "\0", "\xFF",
                                        "\xE4\xF6\xFC", "#DATUM#", "*APLICATION_PATH*", "..\\..\\", "%s%n", " 1"};
  const int rounds = 1 + r.Below(4);
  for (int k = 0; k < rounds; ++k) {
    // The lines as they stand, their ends kept with them.
    std::vector<Bytes> lines;
    for (std::size_t p = 0; p < b.size();) {
      std::size_t e = b.find('\n', p);
      e = e == Bytes::npos ? b.size() : e + 1;
      lines.push_back(b.substr(p, e - p));
      p = e;
    }
    if (lines.empty()) lines.push_back("");
    const std::size_t l = r.Below(lines.size());
    Bytes& line = lines[l];
    switch (r.Below(8)) {
      case 0:  // a line deleted
        lines.erase(lines.begin() + l);
        break;
      case 1: {  // a line repeated, once or many times, up to a few megabytes
        const Bytes copy = line;
        for (std::uint32_t n = r.Below(4) == 0 ? 1 + r.Below(2000) : 1; n > 0 && n * copy.size() < (4u << 20); --n)
          lines.insert(lines.begin() + l, copy);
        break;
      }
      case 2:  // two lines swapped
        std::swap(line, lines[r.Below(lines.size())]);
        break;
      case 3:  // a line cut short
        line.resize(r.Below(line.size() + 1));
        break;
      case 4: {  // a number replaced by another
        std::size_t d = line.find_first_of("0123456789");
        if (d == Bytes::npos) d = r.Below(line.size() + 1);
        std::size_t e = line.find_first_not_of("0123456789.,-", d);
        if (e == Bytes::npos) e = line.size();
        line.replace(d, e - d, kNumbers[r.Below(std::size(kNumbers))]);
        break;
      }
      case 5: {  // a separator, quote, line end or odd byte put in
        const char* fragment = kFragments[r.Below(std::size(kFragments))];
        const std::size_t n = *fragment ? std::strlen(fragment) : 1;
        line.insert(r.Below(line.size() + 1), fragment, n);
        break;
      }
      case 6: {  // a very long value
        const std::size_t n = r.Below(2) ? 300 + r.Below(2000) : 65536 + r.Below(70000);
        line.insert(r.Below(line.size() + 1), Bytes(n, static_cast<char>('A' + r.Below(26))));
        break;
      }
      default: {  // the value after a key emptied, or the key's text given to another line
        const std::size_t eq = line.find('=');
        if (eq != Bytes::npos && r.Below(2)) {
          const std::size_t end = line.find_first_of("\r\n", eq);
          line.erase(eq + 1, (end == Bytes::npos ? line.size() : end) - eq - 1);
        } else if (eq != Bytes::npos) {
          lines.insert(lines.begin() + r.Below(lines.size() + 1), line.substr(0, eq + 1) + kNumbers[r.Below(std::size(kNumbers))] + "\r\n");
        }
        break;
      }
    }
    b.clear();
    for (const Bytes& x : lines) b += x;
  }
}

}  // namespace

std::uint64_t InputKey(std::uint32_t run_key, const char* parser, std::uint64_t index) {
  std::uint64_t h = 1469598103934665603ull;  // FNV-1a of the name
  for (const char* p = parser; *p; ++p) h = (h ^ static_cast<unsigned char>(*p)) * 1099511628211ull;
  Random r(h ^ (static_cast<std::uint64_t>(run_key) << 32) ^ (index * 0xD1B54A32D192ED03ull));
  return r.Next64();
}

Bytes Mutant(const Parser& parser, const std::vector<Seed>& seeds, std::uint64_t key, std::uint64_t index) {
  const Seed& seed = seeds[index % seeds.size()];
  Bytes b = seed.bytes;
  Random r(key);
  // Most inputs get the format's own damage, some get bytes damaged too or instead.
  const std::uint32_t how = r.Below(10);
  const bool own = how < 9, bytes = how >= 7;
  if (own) {
    switch (parser.damage) {
      case Damage::kRecords:
        if (!seed.heads.empty()) damage_fixture::Damager(r.Next()).Damage(b, seed.heads);
        break;
      case Damage::kJobFile: {
        // Half the inputs get whole records damaged: ids mostly follow their records, so that the
        // file opens with the damage meant; sometimes they stay where they pointed.
        damage_fixture::JobRecords records;
        if (r.Below(2) && damage_fixture::JobRecords::Split(b, seed.heads, &records)) {
          b = damage_fixture::RecordDamager(r.Next()).Damage(records, -1, r.Below(4) != 0);
          if (r.Below(4) == 0) damage_fixture::Damager(r.Next()).Damage(b, seed.heads);
        } else if (!seed.heads.empty()) {
          damage_fixture::Damager(r.Next()).Damage(b, seed.heads);
        }
        break;
      }
      case Damage::kFont: {
        fonttest::Lcg lcg{r.Next()};
        const std::vector<size_t> fields(seed.heads.begin(), seed.heads.end());
        const fonttest::Bytes font(b.begin(), b.end());
        const fonttest::Bytes damaged = fonttest::DamagedFont(font, fields, r.Below(fonttest::kFontDamageKinds), lcg);
        b.assign(damaged.begin(), damaged.end());
        break;
      }
      case Damage::kType1:
        b = t1test::Mutate(b, r.Next());
        break;
      case Damage::kText:
        TextDamage(b, r);
        break;
    }
  }
  if (bytes || b == seed.bytes) ByteDamage(b, r, seeds);
  return b;
}

bool WriteBytes(const std::string& path, const Bytes& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool ok = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return std::fclose(f) == 0 && ok;
}

Bytes ReadBytes(const std::string& path) {
  Bytes data;
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return data;
  char chunk[65536];
  for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, f)) > 0;) data.append(chunk, n);
  std::fclose(f);
  return data;
}

}  // namespace robustness
