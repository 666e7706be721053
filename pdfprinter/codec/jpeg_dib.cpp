#include "codec/jpeg_dib.h"

#include <csetjmp>

#include "codec/jpeg_adapters.h"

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

int CompressDibToJpeg(const BITMAPINFOHEADER* header, const BYTE* bits, int quality, HANDLE handle, DWORD* size) {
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
  JpegSetHandleDestination(&c, handle, size);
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
