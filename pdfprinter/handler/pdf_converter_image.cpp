// How the converter hands the job file's bitmaps to the PDF writer: device-independent bitmaps
// (record 18, run-length coded ones decoded first), device-dependent monochrome bitmaps (27) and
// JPEG data (31), lowered to the conversion's resolution and re-encoded in the fewest colours
// where that makes them smaller.
//
// A picture that the application made transparent with an XOR, mask, XOR sequence (found by the
// player) becomes one image with the 1-bit mask as its PDF mask.
//
// A bitmap's header is copied into a block of its own with room for a 256-entry colour table:
// re-encoding writes its new table right behind the header, which the record buffer does not
// have room for.
#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "codec/jpeg_dib.h"
#include "common/devmode.h"
#include "common/devmode_store.h"
#include "common/dibreduce.h"
#include "common/dibs.h"
#include "common/file.h"
#include "common/numbers.h"
#include "common/printer.h"
#include "handler/pdf_converter.h"

namespace {


using OwnBits = OwnDibBits;

// The header and colour table in a block that holds a full 256-entry table.
struct DibHead {
  std::vector<BYTE> block = std::vector<BYTE>(sizeof(BITMAPINFOHEADER) + 1024, 0);
  BITMAPINFOHEADER* Header() { return reinterpret_cast<BITMAPINFOHEADER*>(block.data()); }
};

int Stride(const BITMAPINFOHEADER* h) { return static_cast<int>((h->biBitCount * h->biWidth + 31) / 32 * 4); }

// Lowers the resolution and then the colours as the options ask; 16-bit pictures always lose
// their 16 bits. `bits` follows the newest buffer.
void ReduceDib(BITMAPINFOHEADER* h, const BYTE** bits, OwnBits* owned, int source, int target, int palette_reduction) {
  COLORREF table[256];
  BYTE* fresh = nullptr;
  if (target > 0 && ReduceDibResolution(h, *bits, Stride(h), source, target, HeaderBitFields16(h), &fresh)) {
    owned->reset(fresh);
    *bits = fresh;
    fresh = nullptr;
    if (palette_reduction && ReduceDibColorDepth(h, *bits, Stride(h), table, HeaderBitFields16(h), &fresh)) {
      owned->reset(fresh);
      *bits = fresh;
      fresh = nullptr;
    }
  }
  if (h->biBitCount == 16 && ReduceDibColorDepth(h, *bits, Stride(h), table, HeaderBitFields16(h), &fresh)) {
    owned->reset(fresh);
    *bits = fresh;
  }
}

}  // namespace

void CPdfConverter::ReadImageOptions() {
  // The player's screen DC stands in for the printer's: only the printer's handle is needed.
  CPrinter printer(printer_.c_str(), 0, nullptr, GetDeviceContext());
  DriverDevMode settings;
  BuildJobDevMode(printer.GetHandle(), nullptr, printer_.c_str(), nullptr, 0, &settings);
  if (settings.priv.Compression & kCompressDownsample) downsampling_ = settings.priv.ResDownSamp;
  if (settings.priv.Compression & kCompressJpeg) quality_cap_ = settings.priv.JpegQuality;
}

// The palette-reduction switch is the player's settings block's, whose Compression word no job
// file sets: the package's default word stands there.
int CPdfConverter::PaletteReduction() const { return (kCompressDefault & kCompressPalette) != 0; }

int CPdfConverter::EffectiveResolution(const QfBlitHead& blit) const {
  const int source = blit.source.right - blit.source.left;
  const int dest = blit.dest.right - blit.dest.left;
  if (dest <= 0) return 0;
  return MulDiv(source, GetPageSettings().resolution, dest);
}

int CPdfConverter::Dib(BYTE* body, DWORD length) { return DrawDibRecord(body, length, 0, 0, nullptr); }

int CPdfConverter::DrawDibRecord(BYTE* body, DWORD length, int mask_in, int as_mask, int* mask_out) {
  QfBlitHead blit;
  if (!ParseBlitHead(body, length, &blit)) return 0;
  if (blit.rop3 == 0xBB) {
    // MERGEPAINT on paper is white.
    BYTE fill[1 + sizeof(Rect16)] = {0xFF};
    std::memcpy(fill + 1, &blit.dest, sizeof(Rect16));
    return PatBlt(fill, sizeof fill);
  }
  if (!ApplyPendingClip()) return 0;
  const int effective = EffectiveResolution(blit);
  // A run-length coded bitmap arrives with its header and colour table only (checked by the
  // player); its runs are decoded behind them first.
  if (!ExpandDibRecord(&body, &length)) return 0;
  QfDibRecord dib;
  if (!ParseDib(body, length, sizeof(QfBlitHead), &dib)) return 0;
  DibHead head;
  std::memcpy(head.block.data(), &dib.header, sizeof(BITMAPINFOHEADER));
  std::memcpy(head.block.data() + sizeof(BITMAPINFOHEADER), body + dib.colors_offset, dib.colors_size);
  BITMAPINFOHEADER* h = head.Header();
  h->biSize = sizeof(BITMAPINFOHEADER);
  const BYTE* bits = body + dib.bits_offset;
  OwnBits owned;
  ReduceDib(h, &bits, &owned, effective, downsampling_, PaletteReduction());
  const BYTE* entry0 = head.block.data() + sizeof(BITMAPINFOHEADER);
  if (h->biBitCount == 1 && entry0[0] == 0xFF && entry0[1] == 0xFF && entry0[2] == 0xFF) {
    // Entry 0 is never white: masks and stencils read index 0 as the drawn colour.
    if (!owned) bits = body + dib.bits_offset;  // the record buffer is ours until the next record
    InvertMonoDibTo(h, const_cast<BYTE*>(bits));
  }
  return writer_.DrawDib(blit.rop3, ToRect(blit.dest), h, bits, as_mask, mask_out, mask_in);
}

int CPdfConverter::Ddb(BYTE* body, DWORD length) {
  if (!CQfFile::Ddb(body, length)) return 0;
  QfBlitHead blit;
  BITMAP bitmap;
  DWORD bits = 0;
  if (!ParseDdb(body, length, &blit, &bitmap, &bits)) return 0;
  bitmap.bmBits = body + bits;
  if (!ApplyPendingClip()) return 0;
  COLORREF colors[2] = {GetTextState().text_color, GetTextState().back_color};
  return writer_.DrawDdb(blit.rop3, ToRect(blit.source), ToRect(blit.dest), bitmap, colors);
}

int CPdfConverter::Jpeg(BYTE* body, DWORD unread, DWORD in_buffer) {
  return DrawJpegRecord(body, unread, in_buffer, 0);
}

int CPdfConverter::DrawJpegRecord(BYTE* body, DWORD unread, DWORD in_buffer, int mask_in) {
  QfBlitHead blit;
  if (!ParseBlitHead(body, sizeof(QfBlitHead), &blit)) return 0;
  if (!ApplyPendingClip()) return 0;
  // The JPEG library and the writer read the data through a handle. A compressed record was
  // unpacked into the record buffer, not in the file: its data goes through a temporary file.
  if (in_buffer) {
    File unpacked;
    const int ok = unpacked.Open(TEXT(""), File::kCreate) && unpacked.Write(body + kQfBlitHeadSize, in_buffer) &&
                   unpacked.Seek(0, FILE_BEGIN) && DrawJpegData(blit, unpacked.GetHandle(), in_buffer, mask_in);
    if (unpacked.IsOpen()) unpacked.CloseAndDelete(1);
    return ok;
  }
  // Data still in the job file is read where it stands: the handle's own position is put where
  // the reader stands, and the reader is moved past the data after.
  const DWORD start = reader_.Tell();
  HANDLE file = reader_.GetHandle();
  if (SetFilePointer(file, static_cast<LONG>(start), nullptr, FILE_BEGIN) == INVALID_SET_FILE_POINTER) return 0;
  return DrawJpegData(blit, file, unread, mask_in) && reader_.Seek(start + unread);
}

int CPdfConverter::DrawJpegData(const QfBlitHead& blit, HANDLE file, DWORD length, int mask_in) {
  int ok = 0;
  if (downsampling_ <= 0) {
    ok = writer_.DrawJpegFile(blit.rop3, ToRect(blit.dest), file, length, mask_in);
  } else {
    int width = 0, height = 0, depth = 0, quality = 75;
    if (!ReadJpegInfo(file, length, &width, &height, &depth, &quality)) return 0;
    if (quality_cap_ >= 0 && quality >= quality_cap_) quality = quality_cap_;
    BYTE* decoded = DecompressJpegToDib(file, length);
    if (!decoded) return 0;
    auto* source = reinterpret_cast<BITMAPINFOHEADER*>(decoded);
    DibHead head;
    int table_bytes = 0;
    GetDibInfo(source, nullptr, &table_bytes, nullptr, nullptr);
    std::memcpy(head.block.data(), source, sizeof(BITMAPINFOHEADER) + static_cast<std::size_t>(table_bytes));
    BITMAPINFOHEADER* h = head.Header();
    const BYTE* bits = decoded + sizeof(BITMAPINFOHEADER) + table_bytes;
    OwnBits owned;
    ReduceDib(h, &bits, &owned, EffectiveResolution(blit), downsampling_, PaletteReduction());
    if (h->biBitCount == 24) {
      // Compressed again through a temporary file, which the writer copies from.
      File temp;
      DWORD size = 0;
      ok = temp.Open(TEXT(""), File::kCreate) && CompressDibToJpeg(h, bits, quality, temp.GetHandle(), &size) &&
           SetFilePointer(temp.GetHandle(), 0, nullptr, FILE_BEGIN) == 0 &&
           writer_.DrawJpegFile(blit.rop3, ToRect(blit.dest), temp.GetHandle(), size, mask_in);
      if (temp.IsOpen()) temp.CloseAndDelete(1);
    } else {
      ok = writer_.DrawDib(blit.rop3, ToRect(blit.dest), h, bits, 0, nullptr, mask_in);
    }
    FreeJpegDib(decoded);
  }
  return ok;
}

int CPdfConverter::TryMaskedImage(QfOpcode* record, DWORD picture) {
  const DWORD length = record->codec ? record->decompressed_length : record->bytes_read;
  QfDibRecord mask;
  if (record->type != OpDib || record->bytes_unread || !ParseDib(record->data, length, sizeof(QfBlitHead), &mask) ||
      mask.header.biBitCount != 1 || mask.header.biCompression != BI_RGB) {
    return 0;
  }
  // Only one picture under one mask of the same place becomes a masked image: a picture in bands,
  // or a mask of several parts, is left to the player's clip.
  const QfXorPattern& sequence = GetXorPattern();
  if (sequence.mask_start != record->head_offset || sequence.mask_end != record->body_offset + QfStoredLength(*record)) {
    return 0;
  }
  // The picture's record takes the record buffer: the mask is kept aside.
  std::vector<BYTE> mask_body(record->data, record->data + length);
  QfOpcode image;
  if (!Seek(picture) || !ReadOpcodeHeader(&image, ReadForPlayback)) return -1;
  if ((image.type != OpDib && image.type != OpJpeg) || image.body_offset + QfStoredLength(image) != sequence.first_end ||
      (image.type == OpJpeg && (image.codec || QfStoredLength(image) <= kQfBlitHeadSize))) {
    return 0;
  }
  if (!CheckBody(image)) return -1;
  QfBlitHead mask_blit, image_blit;
  const DWORD image_length = image.codec ? image.decompressed_length : image.bytes_read;
  if (!ParseBlitHead(mask_body.data(), length, &mask_blit) || !ParseBlitHead(image.data, image_length, &image_blit) ||
      std::memcmp(&mask_blit.dest, &image_blit.dest, sizeof(Rect16)) != 0) {
    return 0;
  }
  int mask_object = 0;
  if (!DrawDibRecord(mask_body.data(), length, 0, 1, &mask_object)) return -1;
  image.data[0] = 0xCC;  // the mask does what the two XORs did: the picture is copied through it
  if (mask_object <= 0) return 0;  // the document's level has no masks
  const int drawn = image.type == OpDib ? DrawDibRecord(image.data, image_length, mask_object, 0, nullptr)
                                        : DrawJpegRecord(image.data, image.bytes_unread, 0, mask_object);
  return drawn ? 1 : -1;
}
