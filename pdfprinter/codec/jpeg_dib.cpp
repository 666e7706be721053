#include "codec/jpeg_dib.h"

#include <csetjmp>

#include "base/byte_cursor.h"
#include "base/handle.h"
#include "codec/jpeg_adapters.h"
#include "codec/report.h"

namespace {

// The library's errors come back here by a jump; nothing of ours with a destructor lives between
// the jump buffer and the library's calls.
struct JumpErrors {
  jpeg_error_mgr mgr;
  std::jmp_buf jump;
};

void JumpBack(j_common_ptr c) { std::longjmp(reinterpret_cast<JumpErrors*>(c->err)->jump, 1); }
void Silent(j_common_ptr, int) {}

}  // namespace

namespace {

// The compression into the destination `to` sets up (file handle or writer).
template <typename Destination>
int CompressDib(const BITMAPINFOHEADER* header, const BYTE* bits, int quality, DWORD* size, Destination to) {
  *size = 0;
  if (header->biBitCount != 8 && header->biBitCount != 24) return 0;
  jpeg_compress_struct c{};
  JumpErrors errors;
  c.err = jpeg_std_error(&errors.mgr);
  errors.mgr.error_exit = JumpBack;
  errors.mgr.emit_message = Silent;
  if (setjmp(errors.jump)) {
    jpeg_destroy_compress(&c);
    return 0;
  }
  jpeg_create_compress(&c);
  to(&c);
  JpegBmpInput* in = JpegInitMemoryBmpInput(&c);
  in->header = reinterpret_cast<const BYTE*>(header);
  in->bits = bits;
  c.in_color_space = JCS_RGB;
  jpeg_set_defaults(&c);
  in->start_input(&c, in);
  jpeg_default_colorspace(&c);
  jpeg_set_quality(&c, quality, TRUE);
  jpeg_start_compress(&c, TRUE);
  while (c.next_scanline < c.image_height) jpeg_write_scanlines(&c, in->buffer, in->get_pixel_rows(&c, in));
  in->finish_input(&c, in);
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  return 1;
}

}  // namespace

int CompressDibToJpeg(const BITMAPINFOHEADER* header, const BYTE* bits, int quality, HANDLE handle, DWORD* size) {
  return CompressDib(header, bits, quality, size, [&](j_compress_ptr c) { JpegSetHandleDestination(c, handle, size); });
}

int CompressDibToJpegWriter(const BITMAPINFOHEADER* header, const BYTE* bits, int quality,
                            int (*write)(void* context, const void* bytes, DWORD n), void* context, DWORD* size) {
  return CompressDib(header, bits, quality, size,
                     [&](j_compress_ptr c) { JpegSetWriterDestination(c, write, context, size); });
}

namespace {

int SetUpDecompress(jpeg_decompress_struct* d, JumpErrors* errors) {
  d->err = jpeg_std_error(&errors->mgr);
  errors->mgr.error_exit = JumpBack;
  errors->mgr.emit_message = Silent;
  return 1;
}

}  // namespace

BYTE* DecompressJpegToDib(HANDLE handle, DWORD limit) {
  jpeg_decompress_struct d{};
  JumpErrors errors;
  SetUpDecompress(&d, &errors);
  JpegDibOutput* volatile out = nullptr;
  BYTE* volatile result = nullptr;  // the output's pool ends with the decompression: kept apart
  if (setjmp(errors.jump)) {
    FreeJpegDib(result ? result : out ? out->result : nullptr);
    jpeg_destroy_decompress(&d);
    return nullptr;
  }
  jpeg_create_decompress(&d);
  JpegSetHandleSource(&d, handle, limit);
  jpeg_read_header(&d, TRUE);
  // The data says how large the picture is: a size the block cannot hold is refused before any
  // memory is asked for.
  const unsigned long long bytes = (static_cast<unsigned long long>(d.image_width) * d.num_components + 3) / 4 * 4 *
                                   d.image_height;
  if (d.image_width == 0 || d.image_height == 0 || bytes > kJpegDibMaxImageBytes) {
    jpeg_destroy_decompress(&d);
    if (bytes > kJpegDibMaxImageBytes) ReportInternalError("DecompressJpegToDib: the picture is too large to decode");
    return nullptr;
  }
  out = JpegInitDibOutput(&d);
  jpeg_start_decompress(&d);
  out->start_output(&d, out);
  while (d.output_scanline < d.output_height)
    out->put_pixel_rows(&d, out, jpeg_read_scanlines(&d, out->buffer, out->buffer_height));
  out->finish_output(&d, out);
  result = out->result;
  jpeg_finish_decompress(&d);
  jpeg_destroy_decompress(&d);
  return result;
}

void FreeJpegDib(BYTE* dib) {
  if (!dib) return;
  base::Global block(GlobalHandle(dib));
  GlobalUnlock(block.get());
}

int ReadJpegInfo(HANDLE handle, DWORD limit, int* width, int* height, int* bits_per_pixel, int* quality) {
  LONG high = 0;
  const DWORD start = SetFilePointer(handle, 0, &high, FILE_CURRENT);
  if (start == INVALID_SET_FILE_POINTER && GetLastError() != NO_ERROR) return 0;
  jpeg_decompress_struct d{};
  JumpErrors errors;
  SetUpDecompress(&d, &errors);
  if (setjmp(errors.jump)) {
    jpeg_destroy_decompress(&d);
    SetFilePointer(handle, static_cast<LONG>(start), nullptr, FILE_BEGIN);
    return 0;
  }
  jpeg_create_decompress(&d);
  JpegSetHandleSource(&d, handle, limit);
  jpeg_read_header(&d, TRUE);
  *width = static_cast<int>(d.image_width);
  *height = static_cast<int>(d.image_height);
  *bits_per_pixel = d.num_components == 1 ? 8 : d.num_components == 3 ? 24 : 0;
  if (quality) {
    int q = 75;
    const JQUANT_TBL* table = d.quant_tbl_ptrs[0];
    if (table) {
      // The tables are kept in natural order; entry 61 grows steadily with the scale the
      // compressor applied to the standard tables.
      int v = table->quantval[61];
      if (v == 1) v = 0;
      q = v <= 100 ? (200 - v) / 2 : 5000 / v;
      q = q < 0 ? 0 : q > 100 ? 100 : q;
    }
    *quality = q;
  }
  jpeg_destroy_decompress(&d);
  if (SetFilePointer(handle, static_cast<LONG>(start), nullptr, FILE_BEGIN) == INVALID_SET_FILE_POINTER &&
      GetLastError() != NO_ERROR)
    return 0;
  return 1;
}

namespace {

// The markers a decoder takes between segments: frames it decodes, tables, scans, restart
// intervals, application data and comments. Any other (the lossless and hierarchical frames, the
// reserved codes) ends its decoding with an error.
bool KnownSegment(BYTE marker) {
  switch (marker) {
    case 0xC0: case 0xC1: case 0xC2: case 0xC9: case 0xCA:  // frames
    case 0xC4: case 0xCC: case 0xDB: case 0xDD:             // tables, restart interval
    case 0xDA: case 0xFE:                                   // scan, comment
      return true;
    default:
      return marker >= 0xE0 && marker <= 0xEF;  // application data
  }
}

bool IsRestart(BYTE marker) { return marker >= 0xD0 && marker <= 0xD7; }

}  // namespace

bool JpegMarkersHoldTogether(const BYTE* data, DWORD size) {
  ByteCursor c(data, size);
  if (c.U8() != 0xFF || c.U8() != 0xD8) return false;
  for (;;) {
    if (c.U8() != 0xFF || !c.ok()) return false;
    BYTE marker = c.U8();
    while (marker == 0xFF && c.ok()) marker = c.U8();  // fill bytes before a marker
    if (!c.ok()) return false;
    if (marker == 0xD9) return true;
    if (IsRestart(marker) || marker == 0x01) continue;  // without a length
    if (!KnownSegment(marker)) return false;
    const std::uint16_t length = c.U16BE();
    if (length < 2 || !c.Skip(length - 2u)) return false;
    if (marker != 0xDA) continue;
    // The scan's data: a 0xFF in it is a stuffed byte, a restart or the next marker.
    for (;;) {
      const BYTE b = c.U8();
      if (!c.ok()) return false;
      if (b != 0xFF) continue;
      BYTE next = c.U8();
      while (next == 0xFF && c.ok()) next = c.U8();
      if (!c.ok()) return false;
      if (next == 0x00 || IsRestart(next)) continue;
      c.Seek(c.pos() - 2);  // the marker is read by the segment loop
      break;
    }
  }
}
