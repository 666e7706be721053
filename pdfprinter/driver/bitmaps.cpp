// Bit-block transfers: the source surface becomes a DIB (see bitmaps.h) and one bitmap record;
// fills without a source become rectangle fills; copies from the device surface itself (the
// engine reading back what it drew) erase the target to white, since the driver keeps no pixels.
#include "driver/bitmaps.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "codec/jpeg_dib.h"
#include "common/devmode.h"
#include "common/dibreduce.h"
#include "common/dibs.h"
#include "common/file.h"
#include "common/numbers.h"
#include "common/memory.h"
#include "common/strings.h"
#include "driver/driver.h"
#include "driver/guard.h"
#include "driver/paths.h"
#include "driver/surface_dib.h"
#include "driver/writer.h"
#include "driver/kernel.h"
#include "jobfile/records.h"

namespace {

// Both bytes hold 0xCC (copy the source), so the low byte that goes into the record says the same
// as the high one.
constexpr ROP4 kSourceCopy = 0xCCCC;

// Bits in memory the driver holds itself (owned non-zero, or a freshly packed vector) are written
// directly; others take the way through the staging buffer.
int WriteBitmapBits(QfPdev* pdev, const BYTE* bytes, DWORD n, int owned) {
  return owned ? WriteJobData(pdev, bytes, n) : WriteThroughStaging(pdev, bytes, n);
}

// Header, colour table (entries no pixel uses written as 0) and bits.
int WriteBitmapInfo(QfPdev* pdev, BITMAPINFOHEADER* header, const BYTE* bits, int owned) {
  int entries, table, image;
  GetDibInfo(header, &entries, &table, nullptr, &image);
  const BYTE* colors = reinterpret_cast<const BYTE*>(HeaderColors(header));
  if (header->biCompression == BI_RGB && entries > 0) {
    BYTE used[256];
    CountUsedColors(header, bits, used);
    // The blanking is done in a copy, so the table behind the header keeps its colours. If a
    // 16-colour picture uses only entries 3 and 7, the other fourteen go out as 0, but the table
    // keeps its length and the pixels' indices stay valid.
    auto* copy = reinterpret_cast<RGBQUAD*>(pdev->dib_colors);
    std::memcpy(copy, colors, static_cast<size_t>(table));
    for (int i = 0; i < entries; ++i)
      if (!used[i]) copy[i] = RGBQUAD{};
    colors = reinterpret_cast<const BYTE*>(copy);
  }
  return WriteJobData(pdev, header, header->biSize) && WriteJobData(pdev, colors, static_cast<DWORD>(table)) &&
         WriteBitmapBits(pdev, bits, static_cast<DWORD>(image), owned);
}

QfBlitHead BlitHead(ROP4 rop, const RECTL& source, const RECTL& target) {
  QfBlitHead head{static_cast<BYTE>(rop), {}, {}};
  RectToRect16(RECT{source.left, source.top, source.right, source.bottom}, &head.source, 0);
  RectToRect16(RECT{target.left, target.top, target.right, target.bottom}, &head.dest, 0);
  return head;
}

int WriteJpegRecord(QfPdev* pdev, const QfBlitHead& head, const BITMAPINFOHEADER* header, const BYTE* bits) {
  // The compressed size is known only after the bits have gone out, so the record starts with a
  // length of 0 that is patched at the end.
  DWORD placeholder = 0;
  if (!BeginCompressedRecord(pdev, OpJpeg, 0, &placeholder) || !WriteJobData(pdev, &head, sizeof head)) return 0;
  DWORD written = 0;
#ifdef QF_KERNEL_BUILD
  // Straight into the spool data; WriteSpoolDirect counts the stream offset as it goes.
  const auto to_spool = [](void* context, const void* bytes, DWORD n) -> int {
    DWORD out = 0;
    return WriteSpoolDirect(static_cast<QfPdev*>(context), bytes, n, &out);
  };
  if (!CompressDibToJpegWriter(header, bits, pdev->settings.priv.JpegQuality, to_spool, pdev, &written)) {
    pdev->job.failed = 1;
    return 0;
  }
#else
  // The record has already been begun when compression fails and cannot be taken back, so the
  // whole job is marked failed; EndDocJob then writes no trailer.
  if (!CompressDibToJpeg(header, bits, pdev->settings.priv.JpegQuality, pdev->job.job_file->GetHandle(), &written)) {
    pdev->job.failed = 1;
    return 0;
  }
  // The JPEG bytes went to the file handle without passing the job writer, so the offset is
  // advanced by hand; otherwise later patches and page offsets would point too low.
  pdev->job.stream_offset += written;
#endif
  // The length covers what follows the length word: the blit head and the JPEG data.
  const DWORD length = sizeof head + written;
  pdev->job.longest_record = std::max(pdev->job.longest_record, length);
  return PatchJobU32(pdev, placeholder, length);
}

int WriteRleRecord(QfPdev* pdev, const QfBlitHead& head, const BITMAPINFOHEADER* header, const BYTE* bits,
                   DWORD plain_length) {
  int table, row;
  GetDibInfo(header, nullptr, &table, &row, nullptr);
  const int rows = std::abs(header->biHeight);
  const std::vector<BYTE> packed = header->biBitCount == 4 ? RlePack4(bits, header->biWidth, row, rows)
                                                           : RlePack8(bits, header->biWidth, row, rows);
  const DWORD compression = header->biBitCount == 4 ? BI_RLE4 : BI_RLE8;
  // The info header goes out in pieces because two of its fields change: bytes 0 to 15 are copied,
  // the compression field at 16 and the image size at 20 are written anew, and copying resumes at
  // 24 with the rest and the colour table. The caller's header stays as it was.
  const BYTE* h = reinterpret_cast<const BYTE*>(header);
  DWORD placeholder = 0;
  if (!BeginCompressedRecord(pdev, OpDib, 0, &placeholder) || !WriteJobData(pdev, &head, sizeof head) ||
      !WriteJobData(pdev, h, 16) || !WriteJobU32(pdev, compression) ||
      // biSizeImage: a placeholder until the packed size is known
      !WriteJobU32(pdev, 0) || !WriteJobData(pdev, h + 24, header->biSize - 24 + static_cast<DWORD>(table)) ||
      !WriteBitmapBits(pdev, packed.data(), static_cast<DWORD>(packed.size()), 1))
    return 0;
  const DWORD length = sizeof head + header->biSize + static_cast<DWORD>(table) + static_cast<DWORD>(packed.size());
  // The unpacked length counts too, so the maximum covers the picture in either form, even where
  // packing made it longer.
  pdev->job.longest_record = std::max({pdev->job.longest_record, length, plain_length});
  // The second patch fills in the image size: past the 4-byte length word and the blit head, 20
  // bytes into the info header.
  return PatchJobU32(pdev, placeholder, length) &&
         PatchJobU32(pdev, placeholder + 4 + sizeof head + 20, static_cast<DWORD>(packed.size()));
}

// Literal bytes of a run-length row in absolute mode: chunks of at most `most` bytes, never
// leaving a last chunk below `least`; counts in pixels via `pixels`, padded to whole words.
template <typename Pixels>
void PutLiteral(std::vector<BYTE>* out, const BYTE* row, int start, int n, int most, int least, Pixels pixels) {
  while (n > 0) {
    int chunk = std::min(n, most);
    // A remainder too short for a literal of its own is avoided by shortening this chunk: with
    // most 255 and least 3, 256 bytes become 253 and 3, not 255 and 1.
    if (n - chunk > 0 && n - chunk < least) chunk = n - least;
    if (chunk < least) {
      // Too short for absolute mode (only a row's odd end can leave this): single runs.
      for (int i = 0; i < chunk; ++i) {
        out->push_back(static_cast<BYTE>(pixels(start + i, 1)));
        out->push_back(row[start + i]);
      }
    } else {
      // A zero byte introduces absolute mode, and the count follows. Counts 0, 1 and 2 after a
      // zero mean end of line, end of bitmap and delta, which is why a literal must reach `least`
      // bytes.
      out->push_back(0);
      out->push_back(static_cast<BYTE>(pixels(start, chunk)));
      out->insert(out->end(), row + start, row + start + chunk);
      if (chunk % 2) out->push_back(0);
    }
    start += chunk;
    n -= chunk;
  }
}

// Encoded mode: pairs of count and value. A run longer than one count byte can hold is split, so
// 300 equal bytes with most 255 become 255 and 45. An n of 0 writes nothing.
template <typename Pixels>
void PutRun(std::vector<BYTE>* out, BYTE value, int start, int n, int most, Pixels pixels) {
  while (n > 0) {
    const int chunk = std::min(n, most);
    out->push_back(static_cast<BYTE>(pixels(start, chunk)));
    out->push_back(value);
    start += chunk;
    n -= chunk;
  }
}

// One row of `n` bytes. least: the shortest literal; join: runs below it join a pending literal;
// tail_most: the longest tail after the row's last run that is taken into a literal.
template <typename Pixels>
void PackRow(std::vector<BYTE>* out, const BYTE* row, int n, int least, int join, int most, int tail_most,
             Pixels pixels) {
  // i is the reading position; literal_start and literal describe bytes already passed but not yet
  // written, which wait for a run long enough to end them.
  int i = 0, literal_start = 0, literal = 0;
  while (i < n) {
    int j = i;
    while (j < n && row[j] == row[i]) ++j;
    int run = j - i;
    // A short run inside a literal is cheaper left there than written as a pair followed by a new
    // literal's own two-byte start. With no literal pending, two equal bytes are enough for a run.
    if (run < 2 || (literal > 0 && run < join)) {
      if (!literal) literal_start = i;
      literal += run;
      i = j;
      continue;
    }
    if (literal > 0 && literal < least) {
      // The pending literal is too short for absolute mode, so it borrows from the head of the
      // run. With least 3, A followed by six B becomes the literal A B B and a run of four B.
      // Since the run had at least `join` bytes, two or more remain with both callers' values.
      const int take = least - literal;
      literal += take;
      i += take;
      run -= take;
    }
    const int tail = n - j;
    // Two equal bytes at the row's end are a run themselves and are left to the next round.
    const bool tail_is_no_run = tail >= 1 && tail <= tail_most && (tail == 1 || row[n - 2] != row[n - 1]);
    if (tail_is_no_run) {
      // The short tail is filled up to `least` with bytes from the end of the run: for six A and
      // one B with least 3, give is 2, so a run of four A and the literal A A B are written. If
      // the run is too short to give them away, the pending literal, the run and the tail go out
      // as one literal.
      const int give = least - tail;
      if (run > join - 1 && run - give >= 2) {
        PutLiteral(out, row, literal_start, literal, most, least, pixels);
        PutRun(out, row[i], i, run - give, most, pixels);
        PutLiteral(out, row, j - give, give + tail, most, least, pixels);
      } else {
        if (!literal) literal_start = i;
        PutLiteral(out, row, literal_start, literal + run + tail, most, least, pixels);
      }
      literal = 0;
      i = n;
      break;
    }
    PutLiteral(out, row, literal_start, literal, most, least, pixels);
    literal = 0;
    PutRun(out, row[i], i, run, most, pixels);
    i = j;
  }
  // Writes what is still pending when the row ends in a literal; a count of 0 writes nothing. The
  // two zeros that follow are the end-of-line mark.
  PutLiteral(out, row, literal_start, literal, most, least, pixels);
  out->push_back(0);
  out->push_back(0);
}

}  // namespace

std::vector<BYTE> RlePack8(const BYTE* bits, int width, int row_size, int rows) {
  std::vector<BYTE> out;
  auto pixels = [](int, int n) { return n; };
  // Only `width` bytes of each row are packed; the padding up to row_size is skipped.
  for (int y = 0; y < rows; ++y) PackRow(&out, bits + static_cast<size_t>(y) * row_size, width, 3, 5, 255, 2, pixels);
  // The pair 0, 1 marks the end of the bitmap, after the last row's own end mark.
  out.push_back(0);
  out.push_back(1);
  return out;
}

std::vector<BYTE> RlePack4(const BYTE* bits, int width, int row_size, int rows) {
  std::vector<BYTE> out;
  // Rounded up: 21 pixels take 11 bytes, and a chunk reaching the last byte counts one pixel less,
  // 21 instead of 22.
  const int bytes = (width + 1) / 2;
  // Two pixels a byte; the row's last byte holds one when the width is odd.
  auto pixels = [bytes, width](int start, int n) { return 2 * n - ((start + n == bytes && width % 2) ? 1 : 0); };
  // Lengths are in bytes but the written counts are in pixels: 127 bytes are 254 pixels, the most
  // whole bytes a count byte can express, and 2 bytes are at least 3 pixels, just above the escape
  // codes.
  for (int y = 0; y < rows; ++y) PackRow(&out, bits + static_cast<size_t>(y) * row_size, bytes, 2, 3, 127, 1, pixels);
  out.push_back(0);
  out.push_back(1);
  return out;
}

int WriteBitmapRecord(QfPdev* pdev, CLIPOBJ* clip, DWORD brush_id, ROP4 rop, const RECTL& source_rect,
                      const RECTL& target_rect, BITMAPINFOHEADER* header, BYTE* bits, int owned) {
  Rect16 target16;
  RectToRect16(RECT{target_rect.left, target_rect.top, target_rect.right, target_rect.bottom}, &target16, 1);
  // Clip and brush are state records of their own and must precede the bitmap record that is drawn
  // with them.
  if (!UpdateClipRecord(pdev, clip, target16)) return 0;
  const BYTE rop3 = static_cast<BYTE>(rop);
  if (RopUsesPattern(rop3)) {
    GraphicsRequest request{};
    request.flags = kQfStateBrushColor;
    request.brush_id = brush_id;
    if (!WriteGraphicsStateRecord(pdev, request)) return 0;
  }
  int table, image;
  GetDibInfo(header, nullptr, &table, nullptr, &image);
  const DWORD plain = sizeof(QfBlitHead) + header->biSize + static_cast<DWORD>(table) + static_cast<DWORD>(image);
  const QfBlitHead head = BlitHead(rop, source_rect, target_rect);
  const WORD options = pdev->settings.priv.Compression;
  const int bpp = header->biBitCount;
  int ok;
  // JPEG comes first, for true colour or gray pictures of at least 1024 bytes; run-length packing
  // takes 4 and 8 bit pictures with rows of more than ten bytes. With both options set, a 100 x
  // 100 gray picture becomes JPEG, the same size with a coloured palette is run-length packed, and
  // a 16 x 16 picture of 24 bits (768 bytes) stays plain.
  if ((options & kCompressJpeg) && header->biCompression == BI_RGB && image >= 1024 &&
      (bpp == 24 || (bpp == 8 && IsGrayPalette(header)))) {
    ok = WriteJpegRecord(pdev, head, header, bits);
  } else if ((options & kCompressRunLength) && header->biCompression == BI_RGB &&
             ((bpp == 4 && header->biWidth > 20) || (bpp == 8 && header->biWidth > 10))) {
    ok = WriteRleRecord(pdev, head, header, bits, plain);
  } else {
    ok = BeginRecord(pdev, OpDib, plain, 0) && WriteJobData(pdev, &head, sizeof head) &&
         WriteBitmapInfo(pdev, header, bits, owned) && EndRecord(pdev);
  }
  if (!ok) return 0;
  // Bounds and the last-blit fields change only once the record is written, so a failed picture
  // leaves no trace in them.
  AddToPageBounds(pdev, target16);
  pdev->job.last_rop = rop3;
  pdev->job.last_dest = target_rect;
  pdev->job.last_source = source_rect;
  return 1;
}

int EmitBitmapBlt(QfPdev* pdev, CLIPOBJ* clip, BRUSHOBJ* brush, SURFOBJ* source, XLATEOBJ* xlate,
                  const RECTL& source_rect, const RECTL& target_rect, ROP4 rop) {
  const DWORD brush_id = GetBrushIdFromBrushObj(pdev, brush);
  // Absolute values, since a mirrored stretch may have its right edge left of its left edge.
  const LONG target_width = std::labs(target_rect.right - target_rect.left);
  const LONG source_width = std::labs(source_rect.right - source_rect.left);
  // Nothing lands on the page: no record, and the document goes on.
  if (target_width == 0 || target_rect.top == target_rect.bottom || source_width == 0 ||
      source_rect.top == source_rect.bottom)
    return 1;
  // The density the source pixels have on the page: 1200 pixels across 600 device units at a
  // Resolution of 600 give 1200. The check above keeps the divisor from being 0.
  const int resolution =
      static_cast<int>(static_cast<LONGLONG>(source_width) * pdev->settings.priv.Resolution / target_width);
  auto* header = reinterpret_cast<BITMAPINFOHEADER*>(pdev->dib_header);
  // SurfaceToDib may adjust the rectangle to the DIB it makes, so the record takes this copy and
  // not source_rect.
  RECTL rect = source_rect;
  BYTE* bits = nullptr;
  int owned = 0;
  if (!SurfaceToDib(pdev, source, xlate, &rect, resolution, header, &bits, &owned)) return 0;
  if (RopUsesDest(static_cast<BYTE>(rop)) && pdev->job.current_entry)
    pdev->job.current_entry->flags |= kQfPageReadsDest;
  const int ok = WriteBitmapRecord(pdev, clip, brush_id, rop, rect, target_rect, header, bits, owned);
  // Freed whether or not the record was written; bits that are not owned must not be freed here.
  if (owned) DriverFree(bits);
  return ok;
}

BOOL APIENTRY DrvBitBlt(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ*, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclTrg,
                        POINTL* pptlSrc, POINTL*, BRUSHOBJ* pbo, POINTL*, ROP4 rop4) {
  QfPdev* pdev = PdevFromSurface(psoTrg, 0, 0);
  if (!pdev || !prclTrg) return FALSE;
  const BYTE rop3 = static_cast<BYTE>(rop4);
  // 0xAA leaves the target as it is, so there is nothing to record.
  if (rop3 == 0xAA) return TRUE;
  return Guarded(pdev, FALSE, [&]() -> BOOL {
    BRUSHOBJ* brush = RopUsesPattern(rop3) ? pbo : nullptr;
    if (psoSrc && RopUsesSource(rop3)) {
      const POINTL at = pptlSrc ? *pptlSrc : POINTL{0, 0};
      // A plain blit does not scale, so the source rectangle is the target's size moved to the
      // source point: target 10,10 to 110,60 with point 5,5 reads 5,5 to 105,55.
      const RECTL source{at.x, at.y, at.x + (prclTrg->right - prclTrg->left), at.y + (prclTrg->bottom - prclTrg->top)};
      return EmitBitmapBlt(pdev, pco, brush, psoSrc, pxlo, source, *prclTrg, rop4);
    }
    return EmitRectFill(pdev, pco, brush, *prclTrg, rop4);
  });
}

BOOL APIENTRY DrvCopyBits(SURFOBJ* psoDest, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclDest,
                          POINTL* pptlSrc) {
  if (!prclDest || !psoSrc) return FALSE;
  if (psoSrc->iType != STYPE_BITMAP) return EngEraseSurface(psoDest, prclDest, 0xFFFFFFFF);
  QfPdev* pdev = PdevFromSurface(psoDest, 0, 0);
  if (!pdev) return FALSE;
  return Guarded(pdev, FALSE, [&]() -> BOOL {
    const POINTL at = pptlSrc ? *pptlSrc : POINTL{0, 0};
    const RECTL source{at.x, at.y, at.x + (prclDest->right - prclDest->left),
                       at.y + (prclDest->bottom - prclDest->top)};
    return EmitBitmapBlt(pdev, pco, nullptr, psoSrc, pxlo, source, *prclDest, kSourceCopy);
  });
}

BOOL APIENTRY DrvStretchBlt(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ*, CLIPOBJ* pco, XLATEOBJ* pxlo,
                            COLORADJUSTMENT*, POINTL*, RECTL* prclDest, RECTL* prclSrc, POINTL*, ULONG) {
  QfPdev* pdev = PdevFromSurface(psoDest, 0, 0);
  if (!pdev || !prclDest || !prclSrc || !psoSrc) return FALSE;
  return Guarded(pdev, FALSE, [&]() -> BOOL {
    // The two rectangles may differ in size; no pixels are stretched at this point, as the record
    // carries both rectangles.
    return EmitBitmapBlt(pdev, pco, nullptr, psoSrc, pxlo, *prclSrc, *prclDest, kSourceCopy);
  });
}
