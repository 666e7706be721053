/*
 * Makes a bitmap smaller in two separate ways: fewer bits per pixel when its colours fit a table,
 * or fewer pixels when its resolution is higher than wanted. For the depth, one pass collects the
 * colours in order of appearance, the table is rearranged, and a second pass with the same pixel
 * readers writes indexes into it. For the resolution, each new pixel is picked from, or averaged
 * over, a cell of source pixels whose start moves by prepared steps. Both reductions leave the
 * source bits alone, hand back a new buffer and change the header on success only.
 */
#include "common/dibreduce.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "common/dibs.h"
#include "common/numbers.h"
#include "common/memory.h"

namespace {

const RGBQUAD* ColorTable(const BITMAPINFOHEADER* header) {
  return reinterpret_cast<const RGBQUAD*>(reinterpret_cast<const BYTE*>(header) + header->biSize);
}

bool Uncompressed(const BITMAPINFOHEADER* header) {
  return header->biCompression == BI_RGB || header->biCompression == BI_BITFIELDS;
}

// Rows end on a 32-bit border: 5 pixels of 24 bits are 15 bytes and take 16.
int Stride(int width, int bits_per_pixel) { return (width * bits_per_pixel + 31) / 32 * 4; }

// The cell ratio of n over m units, raised when the remainder is above half the divisor.
int Ratio(int n, int m) {
  int ratio = n / m;
  if (2 * (n % m) > m) ++ratio;
  return ratio;
}

// The pixel loops below are made once for each depth (Read gives the colour of pixel x of a row),
// so that no pixel pays for the choice of its depth: the driver runs them over every picture a
// program prints.

// FindPaletteIndex (exact) with the answers remembered by the colour: pictures of a few colours
// change colour at every edge, and a search of the table for each change is most of their cost.
class PaletteLookup {
 public:
  // Holds a pointer to the count, not its value, so that colours CollectColors adds during its
  // pass are found. Remembered indexes are not checked against the table again, so entries may be
  // added but not moved while a lookup exists; ReduceDibColorDepth swaps entries between two
  // passes that each have their own.
  PaletteLookup(const COLORREF* table, const int* count) : table_(table), count_(count) {}
  int Find(COLORREF c) {
    // Folds red, green and blue into one of 64 slots; the mask needs kSlots to be a power of two.
    // Black and the grey 0x808080 both fall on slot 0, so the stored colour is compared and the
    // later one replaces the earlier.
    Slot& slot = slots_[(c ^ (c >> 8) ^ (c >> 16)) & (kSlots - 1)];
    if (slot.index >= 0 && slot.color == c) return slot.index;
    const int index = FindPaletteIndex(c, table_, *count_, 0);
    if (index >= 0) slot = Slot{c, index};  // a colour not yet in the table may be added later
    return index;
  }

 private:
  static constexpr int kSlots = 64;
  struct Slot {
    COLORREF color = 0;
    // Marks an empty slot; without it the colour 0 of a fresh slot would pass for black.
    int index = -1;
  };
  const COLORREF* table_;
  const int* count_;
  Slot slots_[kSlots];
};
template <typename Read>
int CollectColors(Read read, const BYTE* bits, int rows, int columns, int stride, COLORREF* table, int capacity,
                  int* count, int* black, int* white) {
  // Without this flag a picture that begins with black would match the initial 0, and that black
  // would miss the table.
  bool have_previous = false;
  COLORREF previous = 0;
  PaletteLookup lookup(table, count);
  for (int y = 0; y < rows; ++y) {
    const BYTE* row = bits + static_cast<size_t>(y) * stride;
    for (int x = 0; x < columns; ++x) {
      const COLORREF c = read(row, x);
      if (have_previous && c == previous) continue;
      have_previous = true;
      previous = c;
      if (lookup.Find(c) >= 0) continue;
      // With 256 places the 257th colour ends the pass and sets the count to 257, more than the
      // entries the table holds. After a result of 0 the count must not be used to walk the table.
      if (*count == capacity) {
        *count = capacity + 1;
        return 0;
      }
      if (c == 0x000000) *black = *count;
      if (c == 0xFFFFFF) *white = *count;
      table[(*count)++] = c;
    }
  }
  return 1;
}

template <int OutBits, typename Read>
void WriteIndexed(Read read, const BYTE* bits, int rows, int columns, int stride, int flip, const COLORREF* table,
                  int count, BYTE* out, int out_stride) {
  PaletteLookup lookup(table, &count);
  for (int y = 0; y < rows; ++y) {
    const BYTE* row = bits + static_cast<size_t>(y) * stride;
    BYTE* target = out + static_cast<size_t>(flip ? rows - 1 - y : y) * out_stride;
    // Pixels smaller than a byte are ORed in, so the row has to start at zero; this also clears
    // the padding at its end.
    std::memset(target, 0, static_cast<size_t>(out_stride));
    COLORREF last = 0;
    int last_index = -1;
    for (int x = 0; x < columns; ++x) {
      const COLORREF c = read(row, x);
      if constexpr (OutBits == 24) {
        target[3 * x] = GetBValue(c);
        target[3 * x + 1] = GetGValue(c);
        target[3 * x + 2] = GetRValue(c);
      } else {
        if (last_index < 0 || c != last) {
          last_index = std::max(0, lookup.Find(c));
          last = c;
        }
        constexpr int per_byte = 8 / OutBits;
        // The leftmost pixel takes the highest bits. At 1 bit, pixel 10 goes to byte 1 with shift
        // 7 - 2 = 5; at 4 bits an even pixel gets shift 4.
        const int shift = (per_byte - 1 - x % per_byte) * OutBits;
        target[x / per_byte] = static_cast<BYTE>(target[x / per_byte] | (last_index << shift));
      }
    }
  }
}

// Calls `with` with the reader of the depth's pixels; false for a depth without one.
template <typename With>
bool WithPixelReader(const BITMAPINFOHEADER* header, int bits_per_pixel, const CRgbBitFields16& masks, With with) {
  switch (bits_per_pixel) {
    case 1:
    case 4:
    case 8: {
      const RGBQUAD* colors = ColorTable(header);
      with([colors, bits_per_pixel](const BYTE* row, int x) {
        const RGBQUAD& q = colors[GetPixelIndex(bits_per_pixel, row, x)];
        return RGB(q.rgbRed, q.rgbGreen, q.rgbBlue);
      });
      return true;
    }
    case 16:
      with([&masks](const BYTE* row, int x) {
        WORD v;
        std::memcpy(&v, row + 2 * x, 2);
        return masks.ToColorRef(v);
      });
      return true;
    case 24:
      with([](const BYTE* row, int x) { return RGB(row[3 * x + 2], row[3 * x + 1], row[3 * x]); });
      return true;
    case 32:
      with([](const BYTE* row, int x) { return RGB(row[4 * x + 2], row[4 * x + 1], row[4 * x]); });
      return true;
    default: return false;
  }
}

}  // namespace

namespace {

// float arithmetic with every result rounded to single precision: the x87 unit keeps more bits in
// its registers than a float holds, and the steps must not depend on where the compiler stores.
class SingleFloat {
 public:
  void SetLong(long l) { value_ = Rounded(static_cast<float>(l)); }
  void DivLong(long l) { value_ = Rounded(value_ / Rounded(static_cast<float>(l))); }
  void Add(const SingleFloat& other) { value_ = Rounded(value_ + other.value_); }
  long GetLong() const { return static_cast<long>(value_); }

 private:
  static float Rounded(float value) {
    volatile float stored = value;
    return stored;
  }
  float value_ = 0;
};

}  // namespace

int CScaleSteps::Build(int n, int m) { return BuildWith<SingleFloat>(n, m); }

int CScaleSteps::Get(int i) const {
  // Any value but -1 is the one step for all indexes; otherwise the list decides. An index outside
  // the list gives 0, so a walk past its end stays where it is.
  if (constant_ != -1) return constant_;
  return i >= 0 && static_cast<size_t>(i) < steps_.size() ? static_cast<int>(steps_[i]) : 0;
}

int CollectDibColors(const BITMAPINFOHEADER* header, const BYTE* bits, int rows, int columns, int bits_per_pixel,
                     int stride, const CRgbBitFields16& masks, COLORREF* table, int capacity, int* count, int* black,
                     int* white) {
  *count = 0;
  *black = *white = -1;
  int result = 1;
  const bool known = WithPixelReader(header, bits_per_pixel, masks, [&](auto read) {
    result = CollectColors(read, bits, rows, columns, stride, table, capacity, count, black, white);
  });
  // A depth without pixels of its own reads black everywhere.
  if (!known) result = CollectColors([](const BYTE*, int) { return COLORREF{0}; }, bits, rows, columns, stride, table,
                                     capacity, count, black, white);
  return result;
}

int FindPaletteIndex(COLORREF colour, const COLORREF* table, int count, int nearest) {
  for (int i = 0; i < count; ++i)
    if (table[i] == colour) return i;
  if (!nearest || colour == 0x000000 || colour == 0xFFFFFF) return -1;
  const int sum = GetRValue(colour) + GetGValue(colour) + GetBValue(colour);
  // Starting at 49 lets a difference of up to 48 through. The sums of the components are compared,
  // not each component: (48, 0, 0) and (16, 16, 16) both sum to 48 and count as equal. Of equally
  // near entries the first wins.
  int best = -1, best_difference = 49;
  for (int i = 0; i < count; ++i) {
    const int d = std::abs(GetRValue(table[i]) + GetGValue(table[i]) + GetBValue(table[i]) - sum);
    if (d < best_difference) {
      best = i;
      best_difference = d;
    }
  }
  return best;
}

void WriteDibIndexed(const BITMAPINFOHEADER* header, const BYTE* bits, int rows, int columns, int bits_per_pixel,
                     int stride, int flip, const CRgbBitFields16& masks, const COLORREF* table, int count, BYTE* out,
                     int out_stride, int out_bits_per_pixel) {
  auto write = [&](auto read) {
    switch (out_bits_per_pixel) {
      case 1: WriteIndexed<1>(read, bits, rows, columns, stride, flip, table, count, out, out_stride); break;
      case 2: WriteIndexed<2>(read, bits, rows, columns, stride, flip, table, count, out, out_stride); break;
      case 4: WriteIndexed<4>(read, bits, rows, columns, stride, flip, table, count, out, out_stride); break;
      case 8: WriteIndexed<8>(read, bits, rows, columns, stride, flip, table, count, out, out_stride); break;
      case 24: WriteIndexed<24>(read, bits, rows, columns, stride, flip, table, count, out, out_stride); break;
      default:
        // No pixel can be put in another depth: the rows stay empty.
        for (int y = 0; y < rows; ++y)
          std::memset(out + static_cast<size_t>(y) * out_stride, 0, static_cast<size_t>(out_stride));
        break;
    }
  };
  // A depth without pixels of its own reads black everywhere.
  if (!WithPixelReader(header, bits_per_pixel, masks, write)) write([](const BYTE*, int) { return COLORREF{0}; });
}

void FlipDibRows(BYTE* bits, int row_size, int rows) {
  std::vector<BYTE> swap(static_cast<size_t>(row_size));
  // A middle row stays in place: of 5 rows, 0 and 4 change places, then 1 and 3. row_size has to
  // be the full stride with its padding.
  for (int i = 0; i < rows / 2; ++i) {
    BYTE* a = bits + static_cast<size_t>(i) * row_size;
    BYTE* b = bits + static_cast<size_t>(rows - 1 - i) * row_size;
    std::memcpy(swap.data(), a, swap.size());
    std::memcpy(a, b, swap.size());
    std::memcpy(b, swap.data(), swap.size());
  }
}

CRgbBitFields16 HeaderBitFields16(const BITMAPINFOHEADER* header) {
  CRgbBitFields16 masks;
  if (header->biCompression != BI_BITFIELDS) return masks;
  DWORD m[3];
  // With BI_BITFIELDS the masks for red, green and blue stand directly behind the header, where an
  // indexed picture has its colour table.
  std::memcpy(m, reinterpret_cast<const BYTE*>(header) + header->biSize, sizeof m);
  CRgbBitFields16::GetMaskShift(m[0], &masks.red_mask, &masks.red_shift);
  CRgbBitFields16::GetMaskShift(m[1], &masks.green_mask, &masks.green_shift);
  CRgbBitFields16::GetMaskShift(m[2], &masks.blue_mask, &masks.blue_shift);
  return masks;
}

int ReduceDibColorDepth(BITMAPINFOHEADER* header, const BYTE* bits, int stride, COLORREF* table,
                        const CRgbBitFields16& masks, BYTE** new_bits, DibAllocFn alloc) {
  *new_bits = nullptr;
  const int bpp = header->biBitCount;
  if (!Uncompressed(header) || (bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32)) return 0;
  const int width = header->biWidth, rows = std::abs(header->biHeight);
  int count, black, white;
  const int fits = CollectDibColors(header, bits, rows, width, bpp, stride, masks, table, 256, &count, &black, &white);
  if (!fits && bpp != 16 && bpp != 32) return 0;
  const int depth = !fits ? 24 : count <= 2 ? 1 : count <= 16 ? 4 : count <= 256 ? 8 : 24;
  // A result that is no smaller is dropped, such as 200 colours at 8 bits. 16-bit pictures are
  // exempt and get converted even when 24 bits make them larger.
  if (bpp != 16 && depth >= bpp) return 0;
  if (depth <= 8) {
    // Black goes to the first entry and white to the last. With white, red, black this swap gives
    // black, red, white; white stood at 0 and so moved to black's old place, which has to be
    // recorded before the second swap is decided.
    if (black > 0) {
      std::swap(table[0], table[black]);
      if (white == 0) white = black;
    }
    if (white >= 0 && white != count - 1) std::swap(table[white], table[count - 1]);
  }
  const int out_stride = Stride(width, depth);
  BYTE* out = static_cast<BYTE*>((alloc ? alloc : CheckedMalloc)(static_cast<size_t>(out_stride) * rows, 1));
  if (!out) return 0;
  WriteDibIndexed(header, bits, rows, width, bpp, stride, 0, masks, table, fits ? count : 0, out, out_stride, depth);
  // The header changes after the pixels are written, because the readers take the source palette
  // from behind it and the new colour table below overwrites that place. The caller's header needs
  // room there for up to 256 entries.
  header->biCompression = BI_RGB;
  header->biBitCount = static_cast<WORD>(depth);
  header->biSizeImage = static_cast<DWORD>(out_stride * rows);
  header->biClrUsed = 0;
  header->biClrImportant = 0;
  if (depth <= 8) {
    auto* entries = reinterpret_cast<RGBQUAD*>(reinterpret_cast<BYTE*>(header) + header->biSize);
    // With biClrUsed at 0 the table counts as full, so all its entries are set: three colours at 4
    // bits leave entries 3 to 15 black.
    for (int i = 0; i < (1 << depth); ++i) {
      const COLORREF c = i < count ? table[i] : 0;
      entries[i] = RGBQUAD{GetBValue(c), GetGValue(c), GetRValue(c), 0};
    }
  }
  *new_bits = out;
  return 1;
}

int ReduceDibResolution(BITMAPINFOHEADER* header, const BYTE* bits, int stride, int source, int target,
                        const CRgbBitFields16& masks, BYTE** new_bits, DibAllocFn alloc, ScaleStepsFn build_steps) {
  *new_bits = nullptr;
  const int bpp = header->biBitCount;
  if (!Uncompressed(header) || (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24)) return 0;
  if (source <= 0 || target <= 0) return 0;
  const int width = header->biWidth, height = std::abs(header->biHeight);
  const int new_width = MulDivCeil(width, target, source), new_height = MulDivCeil(height, target, source);
  if (width <= 0 || height <= 0 || new_width <= 0 || new_height <= 0) return 0;
  const int rx = Ratio(width, new_width), ry = Ratio(height, new_height);
  // At least one direction has to shrink to about half. From 600 to 400, 1500 pixels become 1000;
  // the remainder 500 is exactly half, the ratio stays 1 and nothing is done. From 600 to 300 it
  // is 2.
  if (rx < 2 && ry < 2) return 0;
  // Palette indexes cannot be averaged, as the mean of two indexes may name an unrelated colour;
  // one pixel of the cell is taken instead. With a grey palette at 8 bits the values are averaged.
  const bool sampling = bpp == 1 || bpp == 4 || (bpp == 8 && !IsGrayPalette(header));
  const int out_stride = Stride(new_width, bpp);
  CScaleSteps columns, lines;
  const auto build = [build_steps](CScaleSteps* steps, int n, int m) {
    return build_steps ? build_steps(steps, n, m) : steps->Build(n, m);
  };
  if (!build(&columns, width, new_width) || !build(&lines, height, new_height)) return 0;
  BYTE* out = static_cast<BYTE*>((alloc ? alloc : CheckedMalloc)(static_cast<size_t>(out_stride) * new_height, 1));
  if (!out) return 0;
  const int components = bpp == 24 ? 3 : 1;
  int r = 0;
  // The step of the finished row is added before y moves on. The cell's height ry is fixed while
  // the steps come from lines, so the start of the next cell need not be the end of this one.
  for (int y = 0; y < new_height; r += lines.Get(y), ++y) {
    BYTE* target_row = out + static_cast<size_t>(y) * out_stride;
    const int r_end = std::min(r + ry, height);
    int c = 0;
    for (int x = 0; x < new_width; c += columns.Get(x), ++x) {
      const BYTE* first = bits + static_cast<size_t>(std::min(r, height - 1)) * stride;
      const int cc = std::min(c, width - 1);
      if (sampling) {
        if (bpp == 8)
          target_row[x] = first[cc];
        else
          OrPixelIndex(bpp, target_row, x, GetPixelIndex(bpp, first, cc));
        continue;
      }
      const int c_end = std::min(c + rx, width);
      unsigned sums[3] = {0, 0, 0}, n = 0;
      // The upper bounds here and in the next loop lie at least one past the start, so a cell
      // holds at least one pixel and n is not 0 in the divisions below.
      for (int sy = std::min(r, height - 1); sy < std::max(r_end, std::min(r, height - 1) + 1); ++sy) {
        const BYTE* row = bits + static_cast<size_t>(sy) * stride;
        for (int sx = cc; sx < std::max(c_end, cc + 1); ++sx, ++n) {
          if (bpp == 16) {
            WORD v;
            std::memcpy(&v, row + 2 * sx, 2);
            // Each component is shifted down and summed on its own, so no carry runs into its
            // neighbour; the means are shifted back into place afterwards. Division rounds down:
            // 10, 11, 11, 11 give 43 / 4 = 10.
            sums[0] += (v & masks.red_mask) >> masks.red_shift;
            sums[1] += (v & masks.green_mask) >> masks.green_shift;
            sums[2] += (v & masks.blue_mask) >> masks.blue_shift;
          } else {
            for (int k = 0; k < components; ++k) sums[k] += row[components * sx + k];
          }
        }
      }
      if (bpp == 16) {
        const WORD v = static_cast<WORD>((((sums[0] / n) << masks.red_shift) & masks.red_mask) |
                                         (((sums[1] / n) << masks.green_shift) & masks.green_mask) |
                                         (((sums[2] / n) << masks.blue_shift) & masks.blue_mask));
        std::memcpy(target_row + 2 * x, &v, 2);
      } else {
        for (int k = 0; k < components; ++k) target_row[components * x + k] = static_cast<BYTE>(sums[k] / n);
      }
    }
  }
  header->biWidth = new_width;
  // The sign tells the order of the rows, which the reduction has kept, so it is carried over.
  header->biHeight = header->biHeight < 0 ? -new_height : new_height;
  header->biSizeImage = static_cast<DWORD>(out_stride * new_height);
  *new_bits = out;
  return 1;
}

int PackRgbTriplets(BYTE* table, int count) {
  for (int i = 0; i < count; ++i) {
    // Works in place: all three bytes are read before any is written, since the first triplet
    // overwrites its own source. Later writes at 3 * i stay behind the reads at 4 * i, so going
    // upwards destroys no entry that is still to come. 256 entries shrink from 1024 to 768 bytes.
    const BYTE blue = table[4 * i], green = table[4 * i + 1], red = table[4 * i + 2];
    table[3 * i] = red;
    table[3 * i + 1] = green;
    table[3 * i + 2] = blue;
  }
  return 3 * count;
}
