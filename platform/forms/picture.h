// Pictures: bitmaps and icons shared by reference, as the forms runtime hands them around.
#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace forms {

class Picture {
 public:
  Picture() = default;  // no picture
  static Picture FromBitmap(HBITMAP owned);
  static Picture FromIcon(HICON owned);
  // A copy of a region of a device context (width x height pixels).
  static Picture FromDC(HDC dc, int x, int y, int width, int height);
  // A width x height picture painted by `paint` on a memory device context.
  static Picture Drawn(int width, int height, const std::function<void(HDC)>& paint);

  explicit operator bool() const { return static_cast<bool>(h_); }
  bool operator==(const Picture& other) const { return h_ == other.h_; }
  int Width() const;   // pixels
  int Height() const;  // pixels
  bool IsIcon() const;
  HBITMAP Bitmap() const;  // null for an icon
  HICON Icon() const;      // null for a bitmap
  // Draws the picture stretched to w x h pixels; icons keep their transparency.
  bool Draw(HDC dc, int x, int y, int w, int h) const;
  // The same through a memory device context that the caller keeps for a run of pictures (made
  // with CreateCompatibleDC): making one for each picture costs more than the copy itself. The
  // picture is selected into it only while it is copied.
  bool Draw(HDC dc, int x, int y, int w, int h, HDC quelle) const;
  // The colour of one pixel (0x00BBGGRR), for tests and hit areas.
  std::optional<COLORREF> Pixel(int x, int y) const;

 private:
  struct Handle;
  std::shared_ptr<Handle> h_;
};

// BMP, JPEG, GIF and ICO, told apart by their first bytes. An empty path gives "no picture";
// a missing or unreadable file gives nothing.
std::optional<Picture> LoadPicture(const std::string& path);

// The same from the bytes of a file held in memory (a picture stored in a database field). Empty
// bytes give "no picture"; bytes of no known kind give nothing.
std::optional<Picture> LoadPictureFromMemory(const std::string& bytes);

// Writes a 24-bit BMP.
bool SavePicture(const Picture& picture, const std::string& path);

}  // namespace forms
