// Making packed DIBs smaller before they are stored: a lower resolution (sampled or averaged
// cells), the smallest colour depth that holds the colours, and the row operations both need.
// Every operation leaves the picture alone (answer 0) when it cannot improve it; a new buffer it
// makes belongs to the caller, who frees it with the partner of the allocation given (std::free
// without one). The header is changed in place; a re-encoded picture gets its colour table
// written right behind the header, so that block needs room for 256 entries.
#pragma once

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "common/bitfields.h"

// Owns a buffer of bits made by the operations below.
struct FreeDibBits {
  void operator()(BYTE* p) const { std::free(p); }
};
using OwnDibBits = std::unique_ptr<BYTE, FreeDibBits>;

// Spreads n source units over m target cells as whole steps: some cells one unit wider, spread
// evenly. The wider cells' positions are computed in single-precision floating point.
class CScaleSteps {
 public:
  int Build(int n, int m);
  // The same with another number type, which the kernel-mode driver hands in: it may not use the
  // processor's floating-point unit and computes with its engine's floating-point objects. Real
  // offers SetLong, DivLong, Add and GetLong (toward zero), each rounded to single precision as
  // the processor's float arithmetic is, so that both give the same steps.
  template <class Real>
  int BuildWith(int n, int m);
  int Get(int i) const;

 private:
  int constant_ = -1;
  std::vector<std::uint32_t> steps_;
};

template <class Real>
int CScaleSteps::BuildWith(int n, int m) {
  constant_ = -1;
  steps_.clear();
  if (m <= 0 || n < 0) return 0;
  const int base = n / m, extra = n % m;
  if (extra == 0) {
    constant_ = base;
    return 1;
  }
  steps_.assign(static_cast<size_t>(m), static_cast<std::uint32_t>(base));
  // The k-th wider cell lies at (k + 1/2) x m / extra, cut to a whole cell.
  Real step, position;
  step.SetLong(m);
  step.DivLong(extra);
  position = step;
  position.DivLong(2);
  for (int k = 0; k < extra; ++k, position.Add(step)) {
    const long at = position.GetLong();
    ++steps_[at < 0 ? 0 : std::min(static_cast<size_t>(at), steps_.size() - 1)];
  }
  return 1;
}

// Builds the steps for ReduceDibResolution; null: CScaleSteps::Build.
using ScaleStepsFn = int (*)(CScaleSteps* steps, int n, int m);

// The colours of the pixels (4 and 8 bits through the colour table behind the header, 16 bits
// through `masks`, 24 and 32 bits as blue, green, red bytes) into `table` as COLORREFs, up to
// `capacity`; 0 with *count = capacity + 1 when there are more. Black and white remember their
// indexes (-1: not met).
int CollectDibColors(const BITMAPINFOHEADER* header, const BYTE* bits, int rows, int columns, int bits_per_pixel,
                     int stride, const CRgbBitFields16& masks, COLORREF* table, int capacity, int* count, int* black,
                     int* white);
// The first entry equal to the colour; with `nearest`, for colours other than black and white,
// the entry whose sum of components differs least (at most 48); else -1.
int FindPaletteIndex(COLORREF colour, const COLORREF* table, int count, int nearest);
// Every pixel again in `out_bits_per_pixel` (1, 4, 8: its index in `table`; 24: blue, green,
// red) into `out` (out_stride x rows bytes); with `flip` the rows in the opposite order.
void WriteDibIndexed(const BITMAPINFOHEADER* header, const BYTE* bits, int rows, int columns, int bits_per_pixel,
                     int stride, int flip, const CRgbBitFields16& masks, const COLORREF* table, int count, BYTE* out,
                     int out_stride, int out_bits_per_pixel);
// Swaps row i with row n - 1 - i.
void FlipDibRows(BYTE* bits, int row_size, int rows);

// The 16-bit masks of a header: its BI_BITFIELDS masks, else 5-5-5.
CRgbBitFields16 HeaderBitFields16(const BITMAPINFOHEADER* header);

// Where a new buffer comes from (zeroed when asked): the kernel-mode driver's pool is not the C heap.
using DibAllocFn = void* (*)(size_t size, int zero);

// Re-encodes an uncompressed picture of 4, 8, 16, 24 or 32 bits in the smallest depth that holds
// its colours (`table`: 256 entries of scratch). 16-bit pixels are read through `masks`.
int ReduceDibColorDepth(BITMAPINFOHEADER* header, const BYTE* bits, int stride, COLORREF* table,
                        const CRgbBitFields16& masks, BYTE** new_bits, DibAllocFn alloc = nullptr);
// Lowers an uncompressed picture of 1, 4, 8, 16 or 24 bits from resolution `source` to `target`
// when that shrinks it by cells of at least 2 x 2: sampled for palettes, averaged for grey, 16 and
// 24 bits.
int ReduceDibResolution(BITMAPINFOHEADER* header, const BYTE* bits, int stride, int source, int target,
                        const CRgbBitFields16& masks, BYTE** new_bits, DibAllocFn alloc = nullptr,
                        ScaleStepsFn build_steps = nullptr);
// Turns `count` RGBQUAD entries into consecutive red, green, blue bytes in place; 3 x count.
int PackRgbTriplets(BYTE* table, int count);
