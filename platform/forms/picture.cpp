/*
 * Holds bitmaps and icons behind one shared handle, so copying a picture copies a pointer and the
 * system object goes with the last copy. Decoders, captures and painted pictures end in FromBitmap
 * or FromIcon, which read the size once and take the handle over. Loading picks a decoder by the
 * first bytes: libjpeg for JPEG, the system for the other formats. Pixel and SavePicture do not
 * look at the stored format: they first draw the picture on white into a 24-bit bitmap and read
 * that.
 */
#include "picture.h"

#include <ole2.h>
#include <olectl.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

#include <jpeglib.h>

#include "base/gdi.h"

namespace forms {

// Either the bitmap or the icon is set, never both; Draw tells them apart by the icon. The size is
// in pixels and is positive even for a top-down bitmap.
struct Picture::Handle {
  gdi::Bitmap bitmap;
  base::Icon icon;
  int w = 0, h = 0;
};

// Takes the handle over only once its size could be read; otherwise the result is "no picture" and
// the handle is not freed here.
Picture Picture::FromBitmap(HBITMAP owned) {
  Picture p;
  BITMAP bm{};
  if (!owned || !GetObjectA(owned, sizeof bm, &bm)) return p;
  p.h_ = std::make_shared<Handle>();
  p.h_->bitmap.reset(owned);
  p.h_->w = bm.bmWidth;
  p.h_->h = bm.bmHeight < 0 ? -bm.bmHeight : bm.bmHeight;
  return p;
}

Picture Picture::FromIcon(HICON owned) {
  Picture p;
  ICONINFO ii{};
  if (!owned || !GetIconInfo(owned, &ii)) return p;
  // The icon's bitmaps are copies made for the asking.
  const gdi::Bitmap color(ii.hbmColor), mask(ii.hbmMask);
  BITMAP bm{};
  GetObjectA(ii.hbmMask, sizeof bm, &bm);
  p.h_ = std::make_shared<Handle>();
  p.h_->icon.reset(owned);
  p.h_->w = bm.bmWidth;
  // An icon without a colour bitmap keeps two masks, one above the other, in hbmMask: a mask of 32
  // x 64 means an icon of 32 x 32.
  p.h_->h = ii.hbmColor ? bm.bmHeight : bm.bmHeight / 2;
  return p;
}

namespace {
// The positive height makes the rows run bottom-up, which SavePicture and the JPEG decoder count
// on. Each row is padded to a multiple of four bytes.
HBITMAP new_dib(int w, int h, void** bits = nullptr) {
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof bi.bmiHeader;
  bi.bmiHeader.biWidth = w;
  bi.bmiHeader.biHeight = h;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 24;
  void* dummy = nullptr;
  return CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, bits ? bits : &dummy, nullptr, 0);
}
}  // namespace

// The inner block ends the selection and the memory context before the bitmap is handed on: a
// bitmap can be selected into only one context at a time, and Draw will select it again.
Picture Picture::FromDC(HDC dc, int x, int y, int width, int height) {
  if (width <= 0 || height <= 0) return {};
  HBITMAP bmp = new_dib(width, height);
  if (!bmp) return {};
  {
    const gdi::DC mem(CreateCompatibleDC(dc));
    const gdi::Selection mit_bild(mem.get(), bmp);
    BitBlt(mem.get(), 0, 0, width, height, dc, x, y, SRCCOPY);
  }
  return FromBitmap(bmp);
}

// The painter runs once, and not at all if the size is zero or negative or the bitmap can't be
// made.
Picture Picture::Drawn(int width, int height, const std::function<void(HDC)>& paint) {
  if (width <= 0 || height <= 0) return {};
  HBITMAP bmp = new_dib(width, height);
  if (!bmp) return {};
  {
    const gdi::DC mem(CreateCompatibleDC(nullptr));
    const gdi::Selection mit_bild(mem.get(), bmp);
    paint(mem.get());
  }
  return FromBitmap(bmp);
}

int Picture::Width() const { return h_ ? h_->w : 0; }
int Picture::Height() const { return h_ ? h_->h : 0; }
bool Picture::IsIcon() const { return h_ && h_->icon; }
HBITMAP Picture::Bitmap() const { return h_ ? h_->bitmap.get() : nullptr; }
HICON Picture::Icon() const { return h_ ? h_->icon.get() : nullptr; }

bool Picture::Draw(HDC dc, int x, int y, int w, int h) const {
  if (!h_) return false;
  if (h_->icon) return DrawIconEx(dc, x, y, h_->icon.get(), w, h, 0, nullptr, DI_NORMAL) != 0;
  const gdi::DC mem(CreateCompatibleDC(dc));
  return Draw(dc, x, y, w, h, mem.get());
}

// Icons are drawn without the memory context, so a null one fails only for bitmaps. The caller's
// stretch mode is put back afterwards.
bool Picture::Draw(HDC dc, int x, int y, int w, int h, HDC quelle) const {
  if (!h_) return false;
  if (h_->icon) return DrawIconEx(dc, x, y, h_->icon.get(), w, h, 0, nullptr, DI_NORMAL) != 0;
  if (!quelle) return false;
  const gdi::Selection mit_bild(quelle, h_->bitmap.get());
  int mode = SetStretchBltMode(dc, COLORONCOLOR);
  // At its own size the picture is copied pixel for pixel; only another size needs the slower
  // stretching.
  BOOL ok = (w == h_->w && h == h_->h) ? BitBlt(dc, x, y, w, h, quelle, 0, 0, SRCCOPY)
                                       : StretchBlt(dc, x, y, w, h, quelle, 0, 0, h_->w, h_->h, SRCCOPY);
  SetStretchBltMode(dc, mode);
  return ok != 0;
}

namespace {
// The picture drawn on white into a fresh 24-bit bitmap selected into a memory DC.
// The bitmap is unselected before the context goes, and the context before the bitmap.
struct Flat {
  // Must stay ahead of bmp: members are initialised in this order, and making bmp writes the
  // address here. Placed later, its own null would overwrite that address.
  void* bits = nullptr;
  gdi::Bitmap bmp;
  gdi::DC dc;
  gdi::Selection mit_bild;
  Flat(const Picture& p)
      : bmp(new_dib(p.Width(), p.Height(), &bits)), dc(CreateCompatibleDC(nullptr)), mit_bild(dc.get(), bmp.get()) {
    RECT r{0, 0, p.Width(), p.Height()};
    FillRect(dc.get(), &r, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    p.Draw(dc.get(), 0, 0, p.Width(), p.Height());
    // GDI may still hold drawing calls back in its batch; they must be done before the pixels are
    // read straight from memory.
    GdiFlush();
  }
};
}  // namespace

// Flattens the whole picture for each call, so reading many pixels this way is slow. Transparent
// parts of an icon come out white.
std::optional<COLORREF> Picture::Pixel(int x, int y) const {
  if (!h_ || x < 0 || y < 0 || x >= h_->w || y >= h_->h) return std::nullopt;
  Flat f(*this);
  return GetPixel(f.dc.get(), x, y);
}

bool SavePicture(const Picture& picture, const std::string& path) {
  if (!picture) return false;
  int w = picture.Width(), h = picture.Height();
  Flat f(picture);
  if (!f.bits) return false;
  // Rows are padded to four bytes: a width of 5 gives 15 bytes, rounded up to 16.
  DWORD stride = ((w * 3) + 3) & ~3u;
  DWORD image = stride * h;
  BITMAPFILEHEADER fh{};
  BITMAPINFOHEADER ih{};
  // The letters "BM" in little-endian order.
  fh.bfType = 0x4D42;
  fh.bfOffBits = sizeof fh + sizeof ih;
  fh.bfSize = fh.bfOffBits + image;
  ih.biSize = sizeof ih;
  ih.biWidth = w;
  ih.biHeight = h;
  ih.biPlanes = 1;
  ih.biBitCount = 24;
  ih.biSizeImage = image;
  FILE* out = std::fopen(path.c_str(), "wb");
  if (!out) return false;
  // The flattened rows are already bottom-up and padded as a BMP file wants them, so they go out
  // in one piece.
  bool ok = std::fwrite(&fh, sizeof fh, 1, out) == 1 && std::fwrite(&ih, sizeof ih, 1, out) == 1 &&
            std::fwrite(f.bits, 1, image, out) == image;
  // The file is closed even after a failed write, and a failing close counts too, since buffered
  // bytes may reach the disk only then.
  return std::fclose(out) == 0 && ok;
}

namespace {

std::optional<std::vector<unsigned char>> read_all(const std::string& path) {
  FILE* in = std::fopen(path.c_str(), "rb");
  if (!in) return std::nullopt;
  std::vector<unsigned char> bytes;
  unsigned char buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, in)) > 0) bytes.insert(bytes.end(), buf, buf + n);
  std::fclose(in);
  return bytes;
}

// mgr must stay the first member: libjpeg knows only its address, and jpeg_fail casts that back to
// the whole struct.
struct JpegError {
  jpeg_error_mgr mgr;
  std::jmp_buf jump;
};

// libjpeg expects error_exit not to return, and its default one ends the program; this one jumps
// back into the decoder instead.
void jpeg_fail(j_common_ptr c) { std::longjmp(reinterpret_cast<JpegError*>(c->err)->jump, 1); }

// Decoded through libjpeg into a bottom-up 24-bit DIB section.
std::optional<Picture> decode_jpeg(const std::vector<unsigned char>& bytes) {
  jpeg_decompress_struct d{};
  JpegError err{};
  d.err = jpeg_std_error(&err.mgr);
  err.mgr.error_exit = jpeg_fail;
  // A failing decoder jumps back here past every destructor: the bitmap is given back by hand.
  HBITMAP bmp = nullptr;
  if (setjmp(err.jump)) {
    jpeg_destroy_decompress(&d);
    if (bmp) DeleteObject(bmp);
    return std::nullopt;
  }
  jpeg_create_decompress(&d);
  jpeg_mem_src(&d, bytes.data(), static_cast<unsigned long>(bytes.size()));
  jpeg_read_header(&d, TRUE);
  // Has to stand between reading the header, which sets the defaults, and the start of decoding.
  // It makes grey pictures come out with three bytes per pixel too, as the row buffer expects.
  d.out_color_space = JCS_RGB;
  jpeg_start_decompress(&d);
  const int w = static_cast<int>(d.output_width), h = static_cast<int>(d.output_height);
  // Checked before the bitmap is made, so a header claiming a huge size costs no memory for it.
  if (w <= 0 || h <= 0 || w > 20000 || h > 20000) {
    jpeg_destroy_decompress(&d);
    return std::nullopt;
  }
  void* bits = nullptr;
  bmp = new_dib(w, h, &bits);
  if (!bmp) {
    jpeg_destroy_decompress(&d);
    return std::nullopt;
  }
  const size_t stride = ((w * 3) + 3) & ~3u;
  std::vector<unsigned char> row(w * 3);
  while (d.output_scanline < d.output_height) {
    JSAMPROW r = row.data();
    int y = static_cast<int>(d.output_scanline);
    jpeg_read_scanlines(&d, &r, 1);
    // libjpeg gives the top row first and the bitmap keeps it last: with a height of 8, scanline 0
    // goes to row 7.
    unsigned char* dst = static_cast<unsigned char*>(bits) + (h - 1 - y) * stride;
    for (int x = 0; x < w; ++x) {  // RGB -> BGR
      dst[x * 3] = row[x * 3 + 2];
      dst[x * 3 + 1] = row[x * 3 + 1];
      dst[x * 3 + 2] = row[x * 3];
    }
  }
  jpeg_finish_decompress(&d);
  jpeg_destroy_decompress(&d);
  return Picture::FromBitmap(bmp);
}

// GIF and ICO go through the system's picture loader.
std::optional<Picture> decode_ole(const std::vector<unsigned char>& bytes) {
  static const HRESULT com = CoInitialize(nullptr);
  (void)com;
  base::Global mem(GlobalAlloc(GMEM_MOVEABLE, bytes.size()));
  if (!mem) return std::nullopt;
  std::memcpy(GlobalLock(mem.get()), bytes.data(), bytes.size());
  GlobalUnlock(mem.get());
  IStream* stream = nullptr;
  // TRUE hands the memory to the stream, but only on success; until release() below, mem still
  // frees it.
  if (FAILED(CreateStreamOnHGlobal(mem.get(), TRUE, &stream))) return std::nullopt;
  mem.release();  // the stream frees it
  IPicture* pic = nullptr;
  HRESULT hr = OleLoadPicture(stream, static_cast<LONG>(bytes.size()), FALSE, IID_IPicture,
                              reinterpret_cast<void**>(&pic));
  stream->Release();
  if (FAILED(hr) || !pic) return std::nullopt;
  std::optional<Picture> result;
  SHORT type = PICTYPE_NONE;
  OLE_HANDLE handle = 0;
  pic->get_Type(&type);
  pic->get_Handle(&handle);
  if (type == PICTYPE_BITMAP) {
    // The loaded object destroys its own bitmap or icon when it is released, so the picture needs
    // a copy made before that.
    HANDLE copy = CopyImage(reinterpret_cast<HANDLE>(static_cast<UINT_PTR>(handle)), IMAGE_BITMAP, 0, 0,
                            LR_CREATEDIBSECTION);
    if (copy) result = Picture::FromBitmap(static_cast<HBITMAP>(copy));
  } else if (type == PICTYPE_ICON) {
    HICON copy = CopyIcon(reinterpret_cast<HICON>(static_cast<UINT_PTR>(handle)));
    if (copy) result = Picture::FromIcon(copy);
  }
  pic->Release();
  return result;
}

}  // namespace

std::optional<Picture> LoadPicture(const std::string& path) {
  if (path.empty()) return Picture{};
  auto bytes = read_all(path);
  // Eight bytes at least, so the signature checks below stay inside the buffer. An empty file ends
  // here as unreadable, unlike an empty path.
  if (!bytes || bytes->size() < 8) return std::nullopt;
  const auto& b = *bytes;
  if (b[0] == 'B' && b[1] == 'M') {
    HANDLE h = LoadImageA(nullptr, path.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE | LR_CREATEDIBSECTION);
    if (!h) return std::nullopt;
    return Picture::FromBitmap(static_cast<HBITMAP>(h));
  }
  if (b[0] == 0xFF && b[1] == 0xD8) return decode_jpeg(b);
  if (std::memcmp(b.data(), "GIF8", 4) == 0) return decode_ole(b);
  if (b[0] == 0 && b[1] == 0 && b[2] == 1 && b[3] == 0) return decode_ole(b);
  return std::nullopt;
}

}  // namespace forms

namespace forms {

// A BMP takes the stream loader here, because LoadImageA in LoadPicture reads from a path.
std::optional<Picture> LoadPictureFromMemory(const std::string& bytes) {
  if (bytes.empty()) return Picture{};
  if (bytes.size() < 8) return std::nullopt;
  std::vector<unsigned char> b(bytes.begin(), bytes.end());
  if (b[0] == 0xFF && b[1] == 0xD8) return decode_jpeg(b);
  if ((b[0] == 'B' && b[1] == 'M') || std::memcmp(b.data(), "GIF8", 4) == 0 ||
      (b[0] == 0 && b[1] == 0 && b[2] == 1 && b[3] == 0))
    return decode_ole(b);
  return std::nullopt;
}

}  // namespace forms
