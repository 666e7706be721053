// Tiling patterns for the brushes PDF has no counterpart of: hatched brushes become an 8 x 8 cell
// of lines on the background colour, bitmap brushes a tile of their bitmap as an image XObject.
// Each pattern is written once per document (keyed by what it shows) and listed in the resources
// of every page that fills with it.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "common/dibs.h"
#include "handler/pdf_file.h"
#include "handler/pdf_format.h"
#include "handler/pdf_image.h"

namespace {

using pdf_format::Int;

// The lines of the six Windows hatch styles in the 8 x 8 cell.
const char* HatchLines(int style) {
  // The diagonal styles carry short strokes beyond the corners, such as 0 0 to 1 -1. They continue
  // the lines of the neighbouring cells, whose width reaches into this cell; without them the
  // corners would show gaps. The lines are drawn in the stroke colour that WriteHatchPattern sets,
  // and an unknown style leaves only the background.
  static const char* const kLines[] = {
      "0.75 w 0 0 m 8 0 l S\n",
      "0.75 w 0 0 m 0 8 l S\n",
      "0.5 w 0 0 m 1 -1 l 0 8 m 8 0 l 8 8 m 9 7 l S\n",
      "0.5 w 0 8 m 1 9 l 0 0 m 8 8 l 8 0 m 9 1 l S\n",
      "0.75 w 0 0 m 8 0 l 0 0 m 0 8 l S\n",
      "0.5 w 0 0 m 1 -1 l 0 8 m 8 0 l 8 8 m 9 7 l 0 8 m 1 9 l 0 0 m 8 8 l 8 0 m 9 1 l S\n",
  };
  return style >= 0 && style < 6 ? kLines[style] : "";
}

}  // namespace

// Lists the pattern for the page's resources and only requests it; the next flush writes the
// operator. The number passed on is the index plus one, because 0 means no pattern: index 0
// becomes /P1. A negative index is the failure of the methods that write patterns and is passed on
// as 0.
int CPdfFile::UsePattern(int index, LONG color) {
  if (index < 0) return 0;
  if (std::find(page_patterns_.begin(), page_patterns_.end(), index) == page_patterns_.end())
    page_patterns_.push_back(index);
  return SetPatternFill(index + 1, color, 0);
}

int CPdfFile::UseHatchPattern(int style, COLORREF color, COLORREF background) {
  return UsePattern(WriteHatchPattern(style, color, background), -1);
}

int CPdfFile::UseBitmapPattern(const BITMAPINFOHEADER* dib, DWORD dib_length, int uncoloured, LONG color) {
  return UsePattern(WriteBitmapPattern(dib, dib_length, uncoloured), uncoloured ? color : -1);
}

int CPdfFile::WriteHatchPattern(int style, COLORREF color, COLORREF background) {
  // The first word keeps hatches (2) and bitmaps (1) apart in the shared list, so their keys
  // cannot be mistaken for each other.
  const std::array<DWORD, 4> key = {2, static_cast<DWORD>(style), color, background};
  auto found = std::find(pattern_keys_.begin(), pattern_keys_.end(), key);
  if (found != pattern_keys_.end()) return static_cast<int>(found - pattern_keys_.begin());
  const int pattern = NextObjectNumber(), length = NextObjectNumber(), resources = NextObjectNumber();
  std::string head = "<<\n/Type /Pattern\n/PatternType 1\n/PaintType 1\n/TilingType 1\n/BBox [0 0 8 8]\n/XStep 8\n/YStep 8\n";
  // The horizontal, vertical and crossed styles are scaled so that their lines repeat every 6
  // points (8 x 0.75); the diagonal cells keep 8.
  if (style == 0 || style == 1 || style == 4) head += "/Matrix [0.75 0 0 0.75 0 0]\n";
  head += "/Resources " + Int(resources) + " 0 R\n";
  // The background square is painted before the lines, which would otherwise be covered.
  const std::string content = FormatColor(color) + " RG " + FormatColor(background) + " rg " +
                              "2 J 0 j 0 0 8 8 re f\n" + HatchLines(style);
  // The pattern goes to side_ because the page's content stream may still be open in out_;
  // WritePage moves it over and corrects its offset.
  if (BeginObjectIn(side_, pattern) < 0 || !side_.Write(head) ||
      !side_streams_.WriteStream(content.data(), static_cast<DWORD>(content.size()), 0, length, nullptr))
    return -1;
  if (BeginObjectIn(side_, resources) < 0 || !side_.Write("<<\n") || !WriteProcSet(side_, 1) ||
      !side_.Write(">>\n") || !EndObjectIn(side_))
    return -1;
  // The key is added only after everything was written, so a pattern that failed is not found by a
  // later call. The two lists must grow together, since one index serves both.
  pattern_keys_.push_back(key);
  pattern_objects_.push_back(pattern);
  return static_cast<int>(pattern_keys_.size()) - 1;
}

int CPdfFile::WriteBitmapPattern(const BITMAPINFOHEADER* dib, DWORD dib_length, int uncoloured) {
  int entries = 0, table_bytes = 0, row_bytes = 0, image_bytes = 0;
  if (dib_length < sizeof(BITMAPINFOHEADER)) return -1;
  GetDibInfo(dib, &entries, &table_bytes, &row_bytes, &image_bytes);
  // A negative height marks a bitmap stored from the top down; the tile needs only its size.
  const int w = dib->biWidth, h = dib->biHeight < 0 ? -dib->biHeight : dib->biHeight;
  if (w <= 0 || h <= 0 || dib->biSize + static_cast<DWORD>(table_bytes) + static_cast<DWORD>(row_bytes) * h > dib_length)
    return -1;
  std::vector<BYTE> rows, palette;
  int depth = 0;
  if (!PackDibForPdf(dib, nullptr, &rows, &palette, &depth)) return -1;
  if (uncoloured && depth == 1 && RequireVersion(0x0103) < 0) return -1;
  // The tile's image, made and not drawn: the flags it needs go to the pattern's resources.
  const int page_flags = proc_set_;
  proc_set_ = 0;
  int image_object = 0, n = 0;
  const double target[4] = {0, 1, 1, 0};
  if (!DrawBitmap(uncoloured && depth == 1 ? 0xB8 : 0xCC, target, w, h, depth, rows.data(),
                  static_cast<DWORD>(rows.size()), palette.empty() ? nullptr : palette.data(),
                  static_cast<DWORD>(palette.size()), nullptr, 0, &image_object, 0, &n)) {
    proc_set_ = page_flags;
    return -1;
  }
  const int image_flags = proc_set_ | 8;
  proc_set_ = page_flags | image_flags;
  // The key holds the image's number n, so the image has to be made before the search. The third
  // word separates a coloured from an uncoloured tile of the same image.
  const std::array<DWORD, 4> key = {1, static_cast<DWORD>(n), static_cast<DWORD>(uncoloured ? 1 : 0), 0};
  auto found = std::find(pattern_keys_.begin(), pattern_keys_.end(), key);
  if (found != pattern_keys_.end()) return static_cast<int>(found - pattern_keys_.begin());
  const int pattern = NextObjectNumber(), length = NextObjectNumber(), resources = NextObjectNumber();
  std::string head = "<<\n/Type /Pattern\n/PatternType 1\n";
  // Paint type 2 takes its colour from the operator that selects it, which is why UseBitmapPattern
  // passes a colour only for uncoloured tiles.
  head += uncoloured ? "/PaintType 2\n" : "/PaintType 1\n";
  head += "/TilingType 1\n/BBox [0 0 " + Int(w) + " " + Int(h) + "]\n/XStep " + Int(w) + "\n/YStep " + Int(h) +
          "\n/Resources " + Int(resources) + " 0 R\n";
  // An image fills the unit square, so the matrix stretches it to the tile, one unit per pixel: an
  // 8 x 8 bitmap with image number 5 uses 8 0 0 8 0 0 cm and /im5.
  const std::string content = "q " + FormatPdfDouble(w) + " 0 0 " + FormatPdfDouble(h) + " 0 0 cm /im" + Int(n) + " Do Q\n";
  if (BeginObjectIn(side_, pattern) < 0 || !side_.Write(head) ||
      !side_streams_.WriteStream(content.data(), static_cast<DWORD>(content.size()), 0, length, nullptr))
    return -1;
  if (BeginObjectIn(side_, resources) < 0 || !side_.Write("<<\n") || !WriteProcSet(side_, image_flags) ||
      !side_.Write("/XObject\n<<\n/im" + Int(n) + " " + Int(image_object) + " 0 R\n>>\n>>\n") || !EndObjectIn(side_))
    return -1;
  pattern_keys_.push_back(key);
  pattern_objects_.push_back(pattern);
  return static_cast<int>(pattern_keys_.size()) - 1;
}
