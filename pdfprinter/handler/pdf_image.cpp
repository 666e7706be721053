// Images of the PDF writer: bitmaps and JPEG data become image XObjects (or inline images when
// small), raster operations that GDI uses for transparency become stencil masks and colour-key
// masks, and identical images are written once per document through the image cache.
//
// The cache compares an image's size, depth and dictionary entries as well as its bytes: two
// images with equal bytes but another shape must not share one object.
#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "codec/jpeg_dib.h"
#include "codec/report.h"
#include "common/dibreduce.h"
#include "common/dibs.h"
#include "handler/pdf_file.h"
#include "handler/pdf_format.h"
#include "handler/pdf_image.h"
#include "jobfile/records.h"

namespace {

using pdf_format::D;
using pdf_format::Int;

// Set by the conversion window's thread, read by the worker's.
std::atomic<DWORD> image_cache_budget{kDefaultImageCacheBudget};
// The limit is compared with the length of the data as handed to DrawBitmap: 2047 bytes may go
// inline, 2048 become an object. For JPEG data that is the coded length.
constexpr DWORD kInlineLimit = 2048;

bool IsWhite(const BYTE* c) { return c[0] == 0xFF && c[1] == 0xFF && c[2] == 0xFF; }
bool IsBlack(const BYTE* c) { return c[0] == 0 && c[1] == 0 && c[2] == 0; }
COLORREF RgbOf(const BYTE* c) { return RGB(c[0], c[1], c[2]); }

// An image fills the unit square of PDF space with its lower left corner at 0,0, so the matrix
// scales to the target's size and moves the origin to t[0], t[3]. A target of {10, 90, 60, 40}
// gives "50 0 0 50 10 40 cm".
std::string Matrix(const double t[4]) {
  return D(t[2] - t[0]) + " 0 0 " + D(-(t[3] - t[1])) + " " + D(t[0]) + " " + D(t[3]) + " cm";
}

}  // namespace

// The first run of palette entries equal to the colour (red in the low byte).
int FindPaletteRun(COLORREF colour, const BYTE* palette, DWORD length, int* first, int* last) {
  // The counter i ends one past the run, whether the loop breaks or the palette runs out, so i - 1
  // is the last entry in both cases. For white, black, white, white a search for white gives 0 to
  // 0. One or two stray bytes at the end are not read as an entry.
  int start = -1, i = 0;
  for (DWORD at = 0; at + 2 < length; at += 3, ++i) {
    const bool equal = RgbOf(palette + at) == (colour & 0xFFFFFF);
    if (start < 0 && equal) start = i;
    if (start >= 0 && !equal) break;
  }
  // Without a match *first and *last keep what the caller put there.
  if (start < 0) return 0;
  *first = start;
  *last = i - 1;
  return 1;
}

// Returns a position in image_cache_, not an image index; CacheImage may erase entries, so the
// position holds until its next call. The lengths and the shape are compared first to spare the
// byte comparison for most candidates.
int CPdfFile::FindCachedImage(const std::string& shape, const BYTE* bits, DWORD bits_length, const BYTE* palette,
                              DWORD palette_length) {
  for (std::size_t i = 0; i < image_cache_.size(); ++i) {
    const ImageCacheEntry& e = image_cache_[i];
    if (e.bits_length != bits_length || e.palette_length != palette_length || e.shape != shape) continue;
    // An entry's data holds the bits and, straight behind them, the palette, as CacheImage lays
    // them out. An empty part is skipped because its pointer may be null.
    if (bits_length && std::memcmp(e.data.data(), bits, bits_length) != 0) continue;
    if (palette_length && std::memcmp(e.data.data() + bits_length, palette, palette_length) != 0) continue;
    return static_cast<int>(i);
  }
  return -1;
}

void SetImageCacheBudget(DWORD bytes) { image_cache_budget.store(bytes); }

// CacheImage loads the budget anew on each call, so a change also reaches a document that is
// already being written.
DWORD GetImageCacheBudget() { return image_cache_budget.load(); }

// Keeps a copy of an image that has just been written. A picture that does not fit is no failure:
// the result is 0 when memory runs out, which makes DrawBitmap fail, and 1 otherwise.
int CPdfFile::CacheImage(const std::string& shape, const BYTE* bits, DWORD bits_length, const BYTE* palette,
                         DWORD palette_length, int index, int object) {
  if (!image_cache_on_) return 1;
  const DWORD size = bits_length + palette_length;
  const DWORD budget = image_cache_budget.load();
  // Makes room by dropping the oldest entry that has not proved useful, one at a time. With a
  // budget of 0 the first picture finds nothing to drop and turns caching off for this writer.
  while (image_cache_total_ + size > budget) {
    auto once = std::find_if(image_cache_.begin(), image_cache_.end(), [](const ImageCacheEntry& e) { return e.uses < 2; });
    if (once == image_cache_.end()) {
      image_cache_on_ = 0;  // every copy held was used again: keep them, cache nothing more
      return 1;
    }
    // The sizes must come off the total before erase makes the iterator invalid. Only the copy
    // goes: the object stays in the PDF, and the same picture drawn later is written as a new one.
    image_cache_total_ -= once->bits_length + once->palette_length;
    image_cache_.erase(once);
  }
  // The entry joins the cache after its memory is secured, so a failed allocation leaves neither a
  // half-filled entry nor a wrong total.
  ImageCacheEntry entry;
  try {
    entry.data.resize(size);
  } catch (const std::bad_alloc&) {
    ReportInternalError("CPdfFile::DrawBitmap could not allocate memory");
    return 0;
  }
  if (bits_length) std::memcpy(entry.data.data(), bits, bits_length);
  if (palette_length) std::memcpy(entry.data.data() + bits_length, palette, palette_length);
  entry.shape = shape;
  entry.bits_length = bits_length;
  entry.palette_length = palette_length;
  entry.index = index;
  entry.object = object;
  image_cache_.push_back(std::move(entry));
  image_cache_total_ += size;
  return 1;
}

// Works in three ways: with as_mask it writes a stencil object and reports its number, with
// image_index it writes or finds an image without drawing it, and otherwise it draws at target. It
// returns 0 on failure and 1 otherwise, also when there was nothing to draw, so a caller that
// needs *object must set it beforehand and test it afterwards.
int CPdfFile::DrawBitmap(BYTE rop, const double target[4], int width, int height, int bits_per_pixel,
                         const BYTE* bits, DWORD bits_length, const BYTE* palette, DWORD palette_length,
                         const char* filter, int as_mask, int* object, int mask_object, int* image_index) {
  // A /Mask entry that names a mask image needs PDF 1.3. A negative answer ends the call as a
  // failure; 0 leaves the picture out and counts as success.
  if (as_mask || mask_object > 0) {
    const int allowed = RequireVersion(0x0103);
    if (allowed < 0) return 0;
    if (allowed == 0) return 1;
  }
  // 0xAA matches no case below and no colour key, so the mask keeps its bits and the decode array
  // [0 1], under which zero bits let the picture show.
  if (as_mask) rop = 0xAA;
  const bool object_only = image_index != nullptr;
  const bool drawn = !as_mask && !object_only;
  const bool jpeg = filter && std::strstr(filter, "/DCT");

  // One-bit images: the raster operations of transparent drawing become stencils.
  BYTE two[6] = {};
  bool stencil = as_mask != 0;
  const char* decode = "[0 1]";
  COLORREF stencil_colour = 0;
  bool stencil_in_brush = false;
  if (bits_per_pixel == 1 && palette && palette_length >= 6) {
    // The two entries are copied because case 0x33 swaps them and the caller's palette is const.
    std::memcpy(two, palette, 6);
    palette = two;
    const BYTE* p0 = two;
    const BYTE* p1 = two + 3;
    switch (rop) {
      // Inverting each bit of a two-colour picture is the same as exchanging its two colours, so
      // the bits stay as they are and the picture becomes a plain copy.
      case 0x33:
        std::swap_ranges(two, two + 3, two + 3);
        rop = 0xCC;
        break;
      case 0x88:
      case 0xEE: {
        // SRCAND keeps what lies under white, SRCPAINT what lies under black.
        auto vanishes = rop == 0x88 ? IsWhite : IsBlack;
        const bool v0 = vanishes(p0), v1 = vanishes(p1);
        // Both colours leave the page as it is, so no image is written at all.
        if (v0 && v1) return 1;
        // Neither colour leaves the page showing, so there is nothing to cut out and the picture
        // is drawn as a plain copy.
        if (!v0 && !v1) {
          rop = 0xCC;
        } else {
          stencil = true;
          // Under [0 1] the zero bits paint, under [1 0] the one bits. For SRCAND with entry 0 red
          // and entry 1 white, v1 is true: zero bits paint in red and the white part is not
          // touched.
          decode = v1 ? "[0 1]" : "[1 0]";
          stencil_colour = RgbOf(v1 ? p0 : p1);
        }
        break;
      }
      // The picture only says where the brush goes, so the stencil takes the brush colour already
      // requested. With entry 0 black the zero bits paint, otherwise the one bits.
      case 0xB8:
        stencil = true;
        stencil_in_brush = true;
        decode = IsBlack(p0) ? "[0 1]" : "[1 0]";
        break;
      default:
        break;
    }
  }
  // A stencil has no colours of its own. Dropping the palette here also keeps it out of the cache
  // comparison, so equal stencils share one object whatever colour they are painted in.
  if (stencil) {
    palette = nullptr;
    palette_length = 0;
  }

  // A stencil in a colour of its own borrows the brush; the requested values are kept here so that
  // restore_brush can hand them back after the drawing.
  const COLORREF brush = requested_.BrushColor;
  const int pattern = requested_.Pattern;
  const LONG pattern_colour = requested_.PatternColor;
  const bool own_colour = stencil && !as_mask && !stencil_in_brush;
  bool inline_image = false;
  if (drawn) {
    // A stencil is painted in the current fill colour, so the colour must be requested before the
    // flush, and the flush must come before the operator that draws the image.
    if (own_colour) SetBrushColor(stencil_colour);
    if (!FlushGraphicsState(0)) return 0;
    // DrawBitmapInline writes neither /ImageMask nor /Mask, so stencils and pictures with a mask
    // object need an object of their own.
    inline_image = !stencil && mask_object <= 0 && bits_length < kInlineLimit;
  }
  auto restore_brush = [&] {
    if (own_colour) {
      requested_.BrushColor = brush;
      requested_.Pattern = pattern;
      requested_.PatternColor = pattern_colour;
    }
  };

  // The dictionary entries beyond the bytes: they make an image another image.
  std::string colour;
  int palette_object = -1, palette_length_object = -1;
  if (bits_per_pixel <= 8) {
    colour = "/BitsPerComponent " + Int(jpeg ? 8 : bits_per_pixel) + "\n";
    if (stencil) {
      colour += "/ImageMask true\n/Decode " + std::string(decode) + "\n";
    } else if (jpeg || !palette || palette_length < 3) {
      colour += "/ColorSpace /DeviceGray\n";
    } else {
      // %PAL stands for the palette's object number, which is not known until the image turns out
      // to be new. With a real number in the text, the shapes of two equal images would differ and
      // the cache would miss. The number before it is the highest index: 48 palette bytes give 15.
      colour += "/ColorSpace [/Indexed /DeviceRGB " + Int(static_cast<long>(palette_length / 3 - 1)) + " %PAL 0 R]\n";
    }
  } else {
    colour = "/BitsPerComponent 8\n/ColorSpace /DeviceRGB\n";
  }
  std::string key;
  // A colour key leaves white out for SRCAND and black for SRCPAINT in pictures of more than one
  // bit. Where the version does not allow it, the picture is still drawn, without the key.
  if (bits_per_pixel > 1 && (rop == 0x88 || rop == 0xEE)) {
    const int allowed = RequireVersion(0x0103);
    if (allowed < 0) return 0;
    if (allowed) {
      const COLORREF keyed = rop == 0x88 ? 0xFFFFFF : 0;
      if (bits_per_pixel == 24) {
        key = rop == 0x88 ? "/Mask [255 255 255 255 255 255]\n" : "/Mask [0 0 0 0 0 0]\n";
      } else if (palette) {
        int first = 0, last = 0;
        // For an indexed image the key is a range of palette indexes: white at entries 3 and 4
        // gives /Mask [3 4]. A palette without the colour needs no key.
        if (FindPaletteRun(keyed, palette, palette_length, &first, &last))
          key = "/Mask [" + Int(first) + " " + Int(last) + "]\n";
      }
    }
  }
  if (mask_object > 0) key += "/Mask " + Int(mask_object) + " 0 R\n";
  std::string filters;
  // Filters stand in the order in which a reader undoes them, so the ASCII layer comes first. Data
  // that arrives with a filter is already coded and gets no Flate on top.
  if (!eight_bit_) filters = "/A85";
  if (filter && *filter)
    filters += filter;
  else if (flate_)
    filters += "/FlateDecode";
  const std::string shape = Int(width) + "x" + Int(height) + "x" + Int(bits_per_pixel) + "\n" + colour + key + filters;

  int index = 0, number = 0;
  // Inline pictures are not added to the cache, but one may match an image written as an object
  // earlier, for example by a call that asked for image_index. It is then drawn by reference to
  // that object.
  const int hit = inline_image && !image_cache_on_ ? -1
                                                     : FindCachedImage(shape, bits, bits_length, palette, palette_length);
  if (hit >= 0) {
    ImageCacheEntry& e = image_cache_[static_cast<std::size_t>(hit)];
    ++e.uses;
    index = e.index;
    number = e.object;
    inline_image = false;
  } else if (!inline_image) {
    // The index counts from 1 and must match the position that the push_back below gives the
    // number in images_: /im3 is images_[2].
    index = static_cast<int>(images_.size()) + 1;
    number = NextObjectNumber();
    const int length_object = NextObjectNumber();
    const bool indexed = colour.find("%PAL") != std::string::npos;
    if (indexed) {
      palette_object = NextObjectNumber();
      palette_length_object = NextObjectNumber();
      // This comes after shape was built, so the cache key keeps the placeholder while the file
      // gets the number.
      colour.replace(colour.find("%PAL"), 4, Int(palette_object));
      proc_set_ |= 16;
    } else if (jpeg && bits_per_pixel == 8) {
      proc_set_ |= 8;
    }
    // The dictionary is left open: WriteStream receives the filters and the length object and
    // completes it.
    std::string head = "<<\n/Type /XObject\n/Subtype /Image\n/Name /im" + Int(index) + "\n/Width " + Int(width) +
                       "\n/Height " + Int(height) + "\n" + colour + key;
    if (BeginObjectIn(side_, number) < 0 || !side_.Write(head) ||
        !side_streams_.WriteStream(bits, bits_length, 0, length_object, filters.c_str()))
      return 0;
    if (indexed) {
      if (BeginObjectIn(side_, palette_object) < 0 || !side_.Write("<<\n") ||
          !side_streams_.WriteStream(palette, palette_length, 0, palette_length_object, "/A85"))
        return 0;
    }
    images_.push_back(number);
    if (!CacheImage(shape, bits, bits_length, palette, palette_length, index, number)) return 0;
  }
  // The page's resources name each image once, however often it is drawn. A mask is reached by its
  // object number through /Mask and needs no name.
  if (!inline_image && !as_mask && std::find(page_images_.begin(), page_images_.end(), index) == page_images_.end())
    page_images_.push_back(index);
  if (object) *object = number;
  if (image_index) *image_index = index;
  if (!drawn) return 1;
  int ok;
  if (inline_image) {
    ok = DrawBitmapInline(target, width, height, bits_per_pixel, bits, bits_length, palette, palette_length, filter);
  } else {
    // q and Q keep the matrix from acting on whatever the page draws next.
    ok = Put("q " + Matrix(target) + " /im" + Int(index) + " Do Q\n");
  }
  proc_set_ |= 8;
  restore_brush();
  return ok;
}

// Writes the picture into the page content itself. Pixels with a palette are expanded to three
// bytes each, so eight 1-bit pixels grow from one byte to 24; other data is copied as it is.
int CPdfFile::DrawBitmapInline(const double target[4], int width, int height, int bits_per_pixel, const BYTE* bits,
                               DWORD bits_length, const BYTE* palette, DWORD palette_length, const char* filter) {
  const bool jpeg = filter && std::strstr(filter, "/DCT");
  std::string text = "q " + Matrix(target) + " BI /W " + Int(width) + " /H " + Int(height) + " /BPC 8";
  if (!jpeg) {
    text += palette || bits_per_pixel == 24 ? " /CS /RGB" : " /CS /G";
  } else {
    text += bits_per_pixel == 8 ? " /CS /G" : " /CS /RGB";
    text += " /F /DCT";
  }
  text += " ID\n";
  if (palette && !jpeg) {
    // Every pixel as its palette colour: inline images have no palette of their own.
    if (bits_per_pixel != 1 && bits_per_pixel != 4 && bits_per_pixel != 8) {
      ReportInternalError("unexpected bit depth in DrawBitmapInline");
      return 0;
    }
    // Rows are packed to whole bytes, without the padding of a DIB: 9 pixels of one bit take 2
    // bytes.
    const DWORD row = (static_cast<DWORD>(width) * bits_per_pixel + 7) / 8;
    const DWORD entries = palette_length / 3;
    text.reserve(text.size() + static_cast<std::size_t>(width) * height * 3);
    for (int y = 0; y < height; ++y) {
      const BYTE* r = bits + row * y;
      // A row that is not wholly inside the data is not read.
      if (row * (y + 1) > bits_length) break;
      for (int x = 0; x < width; ++x) {
        const int i = GetPixelIndex(bits_per_pixel, r, x);
        // An index beyond the palette, or a negative one, which the cast makes huge, takes entry
        // 0.
        const BYTE* c = static_cast<DWORD>(i) < entries ? palette + 3 * i : palette;
        text.append(reinterpret_cast<const char*>(c), 3);
      }
    }
  } else {
    text.append(reinterpret_cast<const char*>(bits), bits_length);
  }
  // The line break separates the end operator from the last data byte.
  text += "\nEI Q\n";
  return Put(text);
}

// The source must hold uncompressed rows, since they are copied by position. *depth is set on
// success alone.
int PackDibForPdf(const BITMAPINFOHEADER* header, const BYTE* bits, std::vector<BYTE>* rows,
                  std::vector<BYTE>* palette, int* depth) {
  int entries = 0, table_bytes = 0, row_bytes = 0, image_bytes = 0;
  GetDibInfo(header, &entries, &table_bytes, &row_bytes, &image_bytes);
  const int width = header->biWidth;
  const int height = header->biHeight < 0 ? -header->biHeight : header->biHeight;
  const int in_depth = header->biBitCount;
  const int out_depth = in_depth == 32 ? 24 : in_depth;
  if (width <= 0 || height <= 0 || (out_depth != 1 && out_depth != 4 && out_depth != 8 && out_depth != 24)) return 0;
  const BYTE* table = reinterpret_cast<const BYTE*>(header) + header->biSize;
  // This uses the table size of the header as it came in, before anything is repacked.
  if (!bits) bits = table + table_bytes;
  const DWORD packed = (static_cast<DWORD>(width) * out_depth + 7) / 8;
  try {
    rows->resize(static_cast<std::size_t>(packed) * height);
    // The table is copied as four-byte entries, then packed in place and cut to the length
    // PackRgbTriplets returns. A 24-bit result has no entries and leaves the palette empty.
    palette->assign(table, table + (out_depth <= 8 ? 4 * entries : 0));
  } catch (const std::bad_alloc&) {
    ReportInternalError("PackDibForPdf could not allocate memory");
    return 0;
  }
  palette->resize(static_cast<std::size_t>(PackRgbTriplets(palette->data(), out_depth <= 8 ? entries : 0)));
  const bool bottom_up = header->biHeight > 0;
  for (int y = 0; y < height; ++y) {
    // A positive biHeight means that the bottom row is stored first: with three rows, output row 0
    // comes from source row 2.
    const BYTE* src = bits + static_cast<std::size_t>(row_bytes) * (bottom_up ? height - 1 - y : y);
    BYTE* dst = rows->data() + static_cast<std::size_t>(packed) * y;
    if (out_depth == 24) {
      const int step = in_depth / 8;
      for (int x = 0; x < width; ++x) {
        // DIB pixels are stored blue, green, red, and PDF wants red first. The step is 3 or 4
        // bytes, so the fourth byte of a 32-bit pixel is passed over.
        dst[3 * x] = src[step * x + 2];
        dst[3 * x + 1] = src[step * x + 1];
        dst[3 * x + 2] = src[step * x];
      }
    } else {
      // Copies the pixel bytes without the padding at the end of a DIB row.
      std::memcpy(dst, src, packed);
    }
  }
  *depth = out_depth;
  return 1;
}

int CPdfFile::DrawDib(BYTE rop, const RECT& device, const BITMAPINFOHEADER* header, const BYTE* bits, int as_mask,
                      int* object, int mask_object) {
  int entries = 0, table_bytes = 0, row_bytes = 0;
  GetDibInfo(header, &entries, &table_bytes, &row_bytes, nullptr);
  std::vector<BYTE> recoloured;
  OwnDibBits reduced;
  if (rop == 0xB8 && entries > 2) {
    // The brush shows wherever the picture is not white: every other colour becomes the brush's,
    // and the picture, now of two colours at most, is drawn with SRCAND in the fewest bits (one
    // bit: a stencil). The header is copied with room for the colour table re-encoding writes.
    const BYTE* table = reinterpret_cast<const BYTE*>(header) + header->biSize;
    // The pointer must be fixed while header is still the caller's: the copy made below holds no
    // pixels behind its table.
    if (!bits) bits = table + table_bytes;
    try {
      recoloured.assign(reinterpret_cast<const BYTE*>(header), table + table_bytes);
      recoloured.resize(header->biSize + 256 * sizeof(RGBQUAD), 0);
    } catch (const std::bad_alloc&) {
      ReportInternalError("CPdfFile::DrawDib could not allocate memory");
      return 0;
    }
    auto* copy = reinterpret_cast<BITMAPINFOHEADER*>(recoloured.data());
    auto* quads = reinterpret_cast<RGBQUAD*>(recoloured.data() + header->biSize);
    const COLORREF brush = requested_.BrushColor;
    for (int i = 0; i < entries; ++i) {
      RGBQUAD& q = quads[i];
      if (q.rgbRed != 0xFF || q.rgbGreen != 0xFF || q.rgbBlue != 0xFF)
        q = RGBQUAD{GetBValue(brush), GetGValue(brush), GetRValue(brush), 0};
    }
    COLORREF colours[256];
    BYTE* fewer = nullptr;
    // If the reduction fails, the picture keeps its depth and is drawn with the recoloured table.
    // The new bits belong to reduced, which must live until PackDibForPdf has read them.
    if (ReduceDibColorDepth(copy, bits, row_bytes, colours, HeaderBitFields16(copy), &fewer)) {
      reduced.reset(fewer);
      bits = fewer;
    }
    header = copy;
    // SRCAND leaves the page showing under white, which is what the brush operation asks for.
    // DrawBitmap turns it into a stencil at one bit and into a colour key on white at more.
    rop = 0x88;
  }
  std::vector<BYTE> rows, palette;
  int depth = 0;
  // A picture that cannot be packed is left out, and the result of 1 lets the page go on.
  if (!PackDibForPdf(header, bits, &rows, &palette, &depth)) return 1;
  // For a mask the bits alone count: zero bits let the picture show, whatever colours the table
  // held.
  if (as_mask) palette.clear();
  double target[4];
  RectToPdf(device, target);
  const int height = header->biHeight < 0 ? -header->biHeight : header->biHeight;
  return DrawBitmap(rop, target, header->biWidth, height, depth, rows.data(), static_cast<DWORD>(rows.size()),
                    palette.empty() ? nullptr : palette.data(), static_cast<DWORD>(palette.size()), nullptr, as_mask,
                    object, mask_object, nullptr);
}

int CPdfFile::DrawDdb(BYTE rop, const RECT& source, const RECT& device, const BITMAP& bitmap, const COLORREF* colors) {
  const int depth = bitmap.bmBitsPixel;
  if (depth != 1 && depth != 4 && depth != 8 && depth != 24) return 1;
  int width = bitmap.bmWidth;
  const int height = bitmap.bmHeight;
  // Only a cut at the right edge is applied here: a bitmap 64 wide with a source from 0 to 50 is
  // written 50 wide. With another left edge the whole width is kept.
  if (source.left == 0 && source.right > 0 && source.right < width) width = source.right;
  if (width <= 0 || height <= 0) return 1;
  // The record's check (ParseDdb) holds the rows by this same rule.
  const DWORD stride = static_cast<DWORD>(DdbRowBytes(bitmap.bmWidth, static_cast<unsigned>(depth)));
  // The stride follows the bitmap's full width and packed the narrowed one. Stepping through the
  // source by packed would shift each row against the one before.
  const DWORD packed = (static_cast<DWORD>(width) * depth + 7) / 8;
  const BYTE* bits = static_cast<const BYTE*>(bitmap.bmBits);
  std::vector<BYTE> out(static_cast<std::size_t>(packed) * height);
  for (int y = 0; y < height; ++y) std::memcpy(out.data() + packed * y, bits + stride * y, packed);
  BYTE palette[6];
  const BYTE* pal = nullptr;
  // colors is read for one-bit bitmaps alone and must then hold two values, for the zero bits and
  // the one bits.
  if (depth == 1) {
    for (int i = 0; i < 2; ++i) {
      palette[3 * i] = GetRValue(colors[i]);
      palette[3 * i + 1] = GetGValue(colors[i]);
      palette[3 * i + 2] = GetBValue(colors[i]);
    }
    pal = palette;
  }
  double target[4];
  RectToPdf(device, target);
  return DrawBitmap(rop, target, width, height, depth, out.data(), static_cast<DWORD>(out.size()), pal, pal ? 6 : 0,
                    nullptr, 0, nullptr, 0, nullptr);
}

// Unlike DrawDib, this returns 0 for a picture it cannot read, which the caller sees as a failure.
int CPdfFile::DrawJpegFile(BYTE rop, const RECT& device, HANDLE file, DWORD count, int mask_object) {
  int width = 0, height = 0, depth = 0;
  if (!ReadJpegInfo(file, count, &width, &height, &depth, nullptr) || depth == 0) return 0;
  std::vector<BYTE> data;
  try {
    data.resize(count);
  } catch (const std::bad_alloc&) {
    ReportInternalError("CPdfFile::DrawJpegFile could not allocate memory");
    return 0;
  }
  DWORD read = 0;
  // Reads from the file's current position, so ReadJpegInfo must have left it at the start of the
  // data. A short read counts as a failure, because the stream would be cut off.
  if (count && (!ReadFile(file, data.data(), count, &read, nullptr) || read != count)) return 0;
  // The data goes into the PDF as it stands, for the reader's decoder: damage past the frame,
  // which the header's reading does not see, must not end that decoding.
  if (!JpegMarkersHoldTogether(data.data(), count)) {
    ReportInternalError("CPdfFile::DrawJpegFile: the JPEG data does not hold together");
    return 0;
  }
  double target[4];
  RectToPdf(device, target);
  return DrawBitmap(rop, target, width, height, depth, data.data(), count, nullptr, 0, "/DCTDecode", 0, nullptr,
                    mask_object, nullptr);
}

// Writes the names that the page's content uses for images and patterns. A page with neither
// writes nothing and succeeds.
int CPdfFile::WritePageResourceLists() {
  std::string text;
  if (!page_images_.empty()) {
    // A copy is sorted, so the list itself keeps the order of first use.
    std::vector<int> sorted = page_images_;
    std::sort(sorted.begin(), sorted.end());
    text += "/XObject\n<<\n";
    for (int index : sorted) text += "/im" + Int(index) + " " + Int(images_[static_cast<std::size_t>(index) - 1]) + " 0 R\n";
    text += ">>\n";
  }
  if (!page_patterns_.empty()) {
    std::vector<int> sorted = page_patterns_;
    std::sort(sorted.begin(), sorted.end());
    text += "/Pattern\n<<\n";
    // Patterns are kept by an index from 0 but named from 1: index 0 becomes /P1 and refers to
    // pattern_objects_[0]. Image indexes already start at 1.
    for (int index : sorted)
      text += "/P" + Int(index + 1) + " " + Int(pattern_objects_[static_cast<std::size_t>(index)]) + " 0 R\n";
    text += ">>\n";
  }
  return text.empty() || Put(text);
}
