/*
 * Connects libjpeg to Win32 handles, a write callback and bitmaps in memory. When compressing, the
 * input side copies a bottom-up DIB into a virtual array and hands its rows out top first, and the
 * compressed bytes collect in a 4096-byte buffer that is flushed to a handle or callback. When
 * decompressing, the source refills a buffer of the same size from a handle, and finished rows
 * gather in another virtual array until they are written upside down into one global block.
 * Working memory comes from the library's pools, and errors leave through its error manager.
 */
#include "codec/jpeg_adapters.h"

#include <cstring>

#include <jerror.h>

#include "base/handle.h"

namespace {

constexpr DWORD kBufferSize = 4096;

// ---- destination: compressed data to a file handle ----

struct HandleDestination {
  // Must stay the first member: the library holds a pointer to this part, and DestinationOf casts
  // it back to the whole struct.
  jpeg_destination_mgr pub;
  JOCTET* buffer;
  HANDLE handle;
  DWORD* counter;
  JpegWriteFn write;  // instead of the handle, when set
  void* context;
};

HandleDestination* DestinationOf(j_compress_ptr cinfo) { return reinterpret_cast<HandleDestination*>(cinfo->dest); }

// Sends the first n bytes of the buffer to the callback or the handle. A refusal or a short write
// leaves through the error manager, so the counter grows only by blocks that were taken whole.
void WriteOut(j_compress_ptr cinfo, DWORD n) {
  HandleDestination* d = DestinationOf(cinfo);
  DWORD written = 0;
  if (d->write) {
    if (!d->write(d->context, d->buffer, n)) ERREXIT(cinfo, JERR_FILE_WRITE);
  } else if (!WriteFile(d->handle, d->buffer, n, &written, nullptr) || written != n) {
    ERREXIT(cinfo, JERR_FILE_WRITE);
  }
  if (d->counter) *d->counter += n;
}

// Called by the library at the start of each image. The buffer belongs to the image pool and is
// gone when the image ends, so it is allocated anew here, and the count restarts with it.
void InitDestination(j_compress_ptr cinfo) {
  HandleDestination* d = DestinationOf(cinfo);
  d->buffer = static_cast<JOCTET*>(
      (*cinfo->mem->alloc_small)(reinterpret_cast<j_common_ptr>(cinfo), JPOOL_IMAGE, kBufferSize));
  d->pub.next_output_byte = d->buffer;
  d->pub.free_in_buffer = kBufferSize;
  if (d->counter) *d->counter = 0;
}

boolean EmptyOutputBuffer(j_compress_ptr cinfo) {
  HandleDestination* d = DestinationOf(cinfo);
  // By the library's contract the whole buffer is due here, whatever free_in_buffer says at this
  // moment.
  WriteOut(cinfo, kBufferSize);
  d->pub.next_output_byte = d->buffer;
  d->pub.free_in_buffer = kBufferSize;
  return TRUE;
}

void TermDestination(j_compress_ptr cinfo) {
  // The last block is usually partial: with 1096 bytes still free, 4096 - 1096 = 3000 are written.
  const DWORD n = kBufferSize - static_cast<DWORD>(DestinationOf(cinfo)->pub.free_in_buffer);
  if (n > 0) WriteOut(cinfo, n);
}

// ---- source: JPEG data from a file handle, up to a limit ----

struct HandleSource {
  jpeg_source_mgr pub;
  JOCTET* buffer;
  HANDLE handle;
  // Bytes that may still be read from the handle; keeps the source from running into whatever
  // follows the image in a larger file.
  DWORD remaining;
  int start_of_file;
};

HandleSource* SourceOf(j_decompress_ptr cinfo) { return reinterpret_cast<HandleSource*>(cinfo->src); }

void InitSource(j_decompress_ptr cinfo) { SourceOf(cinfo)->start_of_file = 1; }

// Reads the next block within the limit. A limit of 5000 gives 4096 bytes, then 904, then none. A
// failed read counts as the end of the data. Always returns TRUE, so the library never suspends.
boolean FillInputBuffer(j_decompress_ptr cinfo) {
  HandleSource* s = SourceOf(cinfo);
  const DWORD n = s->remaining < kBufferSize ? s->remaining : kBufferSize;
  DWORD got = 0;
  if (n > 0 && !ReadFile(s->handle, s->buffer, n, &got, nullptr)) got = 0;
  s->remaining -= got;
  if (got == 0) {
    // No data at all is an error; running dry later is only a warning.
    if (s->start_of_file) ERREXIT(cinfo, JERR_INPUT_EMPTY);
    WARNMS(cinfo, JWRN_JPEG_EOF);
    // An end-of-image marker lets the decompression finish with what was there.
    s->buffer[0] = 0xFF;
    s->buffer[1] = JPEG_EOI;
    got = 2;
  }
  s->pub.next_input_byte = s->buffer;
  s->pub.bytes_in_buffer = got;
  s->start_of_file = 0;
  return TRUE;
}

// Skips by dropping whole buffers. With 1000 bytes buffered, a skip of 6000 leaves 5000, a refill
// of 4096 leaves 904, and after one more refill the pointer moves on by those 904. Past the end of
// the data each refill still supplies the two marker bytes, so the loop ends.
void SkipInputData(j_decompress_ptr cinfo, long n) {
  if (n <= 0) return;
  HandleSource* s = SourceOf(cinfo);
  while (n > static_cast<long>(s->pub.bytes_in_buffer)) {
    n -= static_cast<long>(s->pub.bytes_in_buffer);
    FillInputBuffer(cinfo);
  }
  s->pub.next_input_byte += n;
  s->pub.bytes_in_buffer -= n;
}

void TermSource(j_decompress_ptr) {}

// ---- output: decompressed rows into a packed DIB ----

void StartDibOutput(j_decompress_ptr, JpegDibOutput*) {}

// Stores one row per call, whatever row count is passed, and serves grey samples and palette
// indices alike, both being one byte per pixel.
void PutGreyRows(j_decompress_ptr cinfo, JpegDibOutput* out, JDIMENSION) {
  JSAMPARRAY row = (*cinfo->mem->access_virt_sarray)(reinterpret_cast<j_common_ptr>(cinfo), out->image,
                                                      out->next_row++, 1, TRUE);
  std::memcpy(row[0], out->buffer[0], out->plain_width);
  // The fill bytes are cleared because pool memory is not, and the row is later copied out at its
  // full width.
  std::memset(row[0] + out->plain_width, 0, out->fill_bytes);
}

// Stores one row per call, turning the library's red, green, blue into the blue, green, red order
// of a DIB.
void PutRgbRows(j_decompress_ptr cinfo, JpegDibOutput* out, JDIMENSION) {
  JSAMPARRAY row = (*cinfo->mem->access_virt_sarray)(reinterpret_cast<j_common_ptr>(cinfo), out->image,
                                                      out->next_row++, 1, TRUE);
  const JSAMPLE* in = out->buffer[0];
  JSAMPLE* to = row[0];
  for (JDIMENSION x = 0; x < cinfo->output_width; ++x, in += 3, to += 3) {
    to[0] = in[2];
    to[1] = in[1];
    to[2] = in[0];
  }
  std::memset(row[0] + out->plain_width, 0, out->fill_bytes);
}

// Builds the packed DIB once all rows are in the virtual array: header, grey table if there is
// one, then the rows. The block stays locked, and its address is handed over in result.
void FinishDibOutput(j_decompress_ptr cinfo, JpegDibOutput* out) {
  const bool grey = cinfo->out_color_space == JCS_GRAYSCALE;
  const bool eight = grey || cinfo->quantize_colors;
  // 256 grey entries of 4 bytes each.
  const DWORD table = grey ? 1024 : 0;
  const DWORD rows = static_cast<DWORD>(out->filled_width) * cinfo->output_height;
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, sizeof(BITMAPINFOHEADER) + table + rows);
  BYTE* p = block ? static_cast<BYTE*>(GlobalLock(block)) : nullptr;
  if (!p) {
    // Given back before the error exit, which leaves by a long jump past every destructor.
    base::Global(block).reset();
    ERREXIT1(cinfo, JERR_OUT_OF_MEMORY, 100);
  }
  BITMAPINFOHEADER h{};
  h.biSize = sizeof h;
  h.biWidth = static_cast<LONG>(cinfo->output_width);
  h.biHeight = static_cast<LONG>(cinfo->output_height);
  h.biPlanes = 1;
  h.biBitCount = eight ? 8 : 24;
  h.biCompression = BI_RGB;
  // Unit 2 is dots per centimetre, so 118 becomes 11800 per metre. For other units the resolution
  // stays 0, meaning unspecified.
  if (cinfo->density_unit == 2) {
    h.biXPelsPerMeter = cinfo->X_density * 100;
    h.biYPelsPerMeter = cinfo->Y_density * 100;
  }
  h.biClrUsed = eight ? 256 : 0;
  std::memcpy(p, &h, sizeof h);
  BYTE* at = p + sizeof h;
  if (grey) {
    for (int i = 0; i < 256; ++i, at += 4) {
      at[0] = at[1] = at[2] = static_cast<BYTE>(i);
      at[3] = 0;
    }
  }
  // Bottom-up: the last decompressed row first.
  for (JDIMENSION y = cinfo->output_height; y-- > 0; at += out->filled_width) {
    JSAMPARRAY row =
        (*cinfo->mem->access_virt_sarray)(reinterpret_cast<j_common_ptr>(cinfo), out->image, y, 1, FALSE);
    std::memcpy(at, row[0], out->filled_width);
  }
  out->result = p;
}

// ---- input: a DIB in memory to the compressor ----

DWORD LoadU32(const BYTE* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<DWORD>(p[3]) << 24; }
// Put together byte by byte, as the caller's header need not be aligned.
WORD LoadU16(const BYTE* p) { return static_cast<WORD>(p[0] | p[1] << 8); }

// Counts next_row up while reading the array from its end: with a height of 3 the rows come out as
// 2, 1, 0.
JDIMENSION GetGreyRow(j_compress_ptr cinfo, JpegBmpInput* in) {
  const JDIMENSION y = cinfo->image_height - 1 - in->next_row++;
  JSAMPARRAY row = (*cinfo->mem->access_virt_sarray)(reinterpret_cast<j_common_ptr>(cinfo), in->image, y, 1, FALSE);
  std::memcpy(in->buffer[0], row[0], cinfo->image_width);
  return 1;
}

// Takes the rows in the same reversed order as GetGreyRow and swaps blue and red back for the
// compressor.
JDIMENSION GetRgbRow(j_compress_ptr cinfo, JpegBmpInput* in) {
  const JDIMENSION y = cinfo->image_height - 1 - in->next_row++;
  JSAMPARRAY row = (*cinfo->mem->access_virt_sarray)(reinterpret_cast<j_common_ptr>(cinfo), in->image, y, 1, FALSE);
  const JSAMPLE* from = row[0];
  JSAMPLE* to = in->buffer[0];
  for (JDIMENSION x = 0; x < cinfo->image_width; ++x, from += 3, to += 3) {
    to[0] = from[2];
    to[1] = from[1];
    to[2] = from[0];
  }
  return 1;
}

// The first request copies the caller's rows, in memory order, into the image array; then the
// rows go out from the last to the first (the bitmap is bottom-up, the JPEG top-down).
JDIMENSION PreloadRows(j_compress_ptr cinfo, JpegBmpInput* in) {
  const BYTE* bits = in->bits;
  for (JDIMENSION y = 0; y < cinfo->image_height; ++y, bits += in->row_width) {
    JSAMPARRAY row = (*cinfo->mem->access_virt_sarray)(reinterpret_cast<j_common_ptr>(cinfo), in->image, y, 1, TRUE);
    std::memcpy(row[0], bits, in->row_width);
  }
  // Replaces itself, so the copy happens once and later calls go straight to the row routine; this
  // first call still has to deliver a row.
  in->get_pixel_rows = in->bit_count == 8 ? GetGreyRow : GetRgbRow;
  return in->get_pixel_rows(cinfo, in);
}

void FinishMemoryBmpInput(j_compress_ptr, JpegBmpInput*) {}

}  // namespace

void JpegSetHandleDestination(j_compress_ptr cinfo, HANDLE handle, DWORD* counter) {
  if (!cinfo->dest) {
    // From the permanent pool, so one compressor can write several images with it. A destination
    // already present is reused as a HandleDestination and so must have been made here.
    cinfo->dest = static_cast<jpeg_destination_mgr*>((*cinfo->mem->alloc_small)(
        reinterpret_cast<j_common_ptr>(cinfo), JPOOL_PERMANENT, sizeof(HandleDestination)));
  }
  HandleDestination* d = DestinationOf(cinfo);
  d->pub.init_destination = InitDestination;
  d->pub.empty_output_buffer = EmptyOutputBuffer;
  d->pub.term_destination = TermDestination;
  d->handle = handle;
  d->counter = counter;
  // Cleared because a reused destination may still carry a callback, which would win over the
  // handle.
  d->write = nullptr;
  d->context = nullptr;
}

void JpegSetWriterDestination(j_compress_ptr cinfo, JpegWriteFn write, void* context, DWORD* counter) {
  // Must come before the callback is set, since it clears write and context.
  JpegSetHandleDestination(cinfo, INVALID_HANDLE_VALUE, counter);
  HandleDestination* d = DestinationOf(cinfo);
  d->write = write;
  d->context = context;
}

void JpegSetHandleSource(j_decompress_ptr cinfo, HANDLE handle, DWORD limit) {
  if (!cinfo->src) {
    auto* s = static_cast<HandleSource*>((*cinfo->mem->alloc_small)(reinterpret_cast<j_common_ptr>(cinfo),
                                                                     JPOOL_PERMANENT, sizeof(HandleSource)));
    s->buffer = static_cast<JOCTET*>(
        (*cinfo->mem->alloc_small)(reinterpret_cast<j_common_ptr>(cinfo), JPOOL_PERMANENT, kBufferSize));
    // Struct and buffer are both permanent, so setting a source again on the same decompressor
    // allocates nothing.
    cinfo->src = &s->pub;
  }
  HandleSource* s = SourceOf(cinfo);
  s->pub.init_source = InitSource;
  s->pub.fill_input_buffer = FillInputBuffer;
  s->pub.skip_input_data = SkipInputData;
  s->pub.resync_to_restart = jpeg_resync_to_restart;
  s->pub.term_source = TermSource;
  s->handle = handle;
  s->remaining = limit;
  if (limit == 0) {
    const DWORD size = GetFileSize(handle, nullptr);
    if (size == INVALID_FILE_SIZE) ERREXIT(cinfo, JERR_INPUT_EMPTY);
    s->remaining = size;
  }
  // An empty buffer makes the library call FillInputBuffer for its first byte.
  s->pub.bytes_in_buffer = 0;
  s->pub.next_input_byte = nullptr;
}

JpegDibOutput* JpegInitDibOutput(j_decompress_ptr cinfo) {
  auto* out = static_cast<JpegDibOutput*>(
      (*cinfo->mem->alloc_small)(reinterpret_cast<j_common_ptr>(cinfo), JPOOL_IMAGE, sizeof(JpegDibOutput)));
  std::memset(out, 0, sizeof *out);
  out->start_output = StartDibOutput;
  out->finish_output = FinishDibOutput;
  if (cinfo->out_color_space == JCS_GRAYSCALE || (cinfo->out_color_space == JCS_RGB && cinfo->quantize_colors))
    out->put_pixel_rows = PutGreyRows;
  else if (cinfo->out_color_space == JCS_RGB)
    out->put_pixel_rows = PutRgbRows;
  else
    ERREXIT(cinfo, kJpegOutputNotGreyOrRgb);
  // The output sizes are normally settled by jpeg_start_decompress, but the array has to be
  // requested before that, so they are worked out now.
  jpeg_calc_output_dimensions(cinfo);
  out->plain_width = cinfo->output_width * cinfo->output_components;
  // Rounds up to a multiple of 4: 10 RGB pixels are 30 bytes, filled to 32 with 2 fill bytes.
  out->filled_width = (out->plain_width + 3) & ~3u;
  out->fill_bytes = out->filled_width - out->plain_width;
  out->image = (*cinfo->mem->request_virt_sarray)(reinterpret_cast<j_common_ptr>(cinfo), JPOOL_IMAGE, FALSE,
                                                  out->filled_width, cinfo->output_height, 1);
  out->buffer = (*cinfo->mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(cinfo), JPOOL_IMAGE, out->plain_width, 1);
  out->buffer_height = 1;
  return out;
}

JpegBmpInput* JpegInitMemoryBmpInput(j_compress_ptr cinfo) {
  auto* in = static_cast<JpegBmpInput*>(
      (*cinfo->mem->alloc_small)(reinterpret_cast<j_common_ptr>(cinfo), JPOOL_PERMANENT, sizeof(JpegBmpInput)));
  std::memset(in, 0, sizeof *in);
  in->start_input = StartMemoryBmpInput;
  in->get_pixel_rows = PreloadRows;
  in->finish_input = FinishMemoryBmpInput;
  return in;
}

// Reads the bitmap header and sets the compressor's colour space, size and density from it. It
// only requests the row array, which jpeg_start_compress then realises; the pixels are copied at
// the first row request.
void StartMemoryBmpInput(j_compress_ptr cinfo, JpegBmpInput* in) {
  const BYTE* h = in->header;
  const DWORD size = LoadU32(h);
  LONG width, height;
  WORD planes, bits;
  DWORD compression = BI_RGB, x_ppm = 0, y_ppm = 0;
  // The 12-byte core header has 16-bit sizes and no compression or resolution fields, so the
  // defaults above stand.
  if (size == 12) {
    width = LoadU16(h + 4);
    height = LoadU16(h + 6);
    planes = LoadU16(h + 8);
    bits = LoadU16(h + 10);
  } else if (size == 40 || size == 64) {
    width = static_cast<LONG>(LoadU32(h + 4));
    height = static_cast<LONG>(LoadU32(h + 8));
    planes = LoadU16(h + 12);
    bits = LoadU16(h + 14);
    compression = LoadU32(h + 16);
    x_ppm = LoadU32(h + 24);
    y_ppm = LoadU32(h + 28);
  } else {
    ERREXIT(cinfo, kJpegBadHeaderLength);
    // error_exit does not come back; the return makes plain that the values below are never used
    // unset.
    return;
  }
  if (bits == 8) {
    cinfo->in_color_space = JCS_GRAYSCALE;
    cinfo->input_components = 1;
    if (size != 12) {
      const BYTE* table = h + size;
      for (int i = 0; i < 256; ++i, table += 4) {
        // Table entries are stored blue, green, red, unused; the colormap holds red in row 0 and
        // blue in row 2.
        in->colormap[2][i] = table[0];
        in->colormap[1][i] = table[1];
        in->colormap[0][i] = table[2];
      }
    }
    TRACEMS2(cinfo, 1, size == 12 ? kJpegTrace8BitsCore : kJpegTrace8Bits, width, height);
  } else if (bits == 24) {
    cinfo->in_color_space = JCS_RGB;
    cinfo->input_components = 3;
    TRACEMS2(cinfo, 1, size == 12 ? kJpegTrace24BitsCore : kJpegTrace24Bits, width, height);
  } else {
    ERREXIT(cinfo, kJpegOnly8Or24Bits);
  }
  if (planes != 1) ERREXIT(cinfo, kJpegPlanesNotOne);
  if (compression != BI_RGB) ERREXIT(cinfo, kJpegCompressedBitmap);
  // Compared as signed, so that negative values are left out like zeros. Per metre becomes per
  // centimetre: 11811 / 100 gives 118.
  if (static_cast<LONG>(x_ppm) > 0 && static_cast<LONG>(y_ppm) > 0) {
    cinfo->X_density = static_cast<UINT16>(x_ppm / 100);
    cinfo->Y_density = static_cast<UINT16>(y_ppm / 100);
    cinfo->density_unit = 2;
  }
  in->bit_count = bits;
  // The stored row width in bytes: 10 pixels take 32 at 24 bits (30 rounded up) and 12 at 8 bits.
  // PreloadRows steps through the caller's bits by this width.
  in->row_width = ((bits == 24 ? width * 3 : width) + 3) & ~3;
  in->image = (*cinfo->mem->request_virt_sarray)(reinterpret_cast<j_common_ptr>(cinfo), JPOOL_IMAGE, FALSE,
                                                 in->row_width, static_cast<JDIMENSION>(height), 1);
  // Three samples per pixel are enough for either depth; a grey row uses the first third.
  in->buffer = (*cinfo->mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(cinfo), JPOOL_IMAGE,
                                           static_cast<JDIMENSION>(width) * 3, 1);
  in->buffer_height = 1;
  in->next_row = 0;
  cinfo->data_precision = 8;
  cinfo->image_width = static_cast<JDIMENSION>(width);
  cinfo->image_height = static_cast<JDIMENSION>(height);
}
