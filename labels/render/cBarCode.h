// Code 39 barcodes with their text below, drawn column by column with plain pens onto a device
// context. One instance per barcode: set the members, call CreateBarCode once, drop it.
#pragma once

#include <windows.h>

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

class cBarCode {
 public:
  cBarCode();
  ~cBarCode();

  std::int32_t barcodefarbe = 0;  // bar colour 0x00BBGGRR; 0 means black

  // Draws the bars from (Left, Top) to the right, one pixel column at a time, then the text below
  // them. Left comes back advanced by the columns drawn.
  void CreateBarCode(std::int32_t& Left, std::int32_t& Top);

  const std::string& barcode() const { return barcode_; }
  void barcode(std::string text) { barcode_ = std::move(text); }
  HDC hdc() const { return hdc_; }
  void hdc(HDC dc) { hdc_ = dc; }
  std::int32_t BarHeight() const { return bar_height_; }
  void BarHeight(std::int32_t pixels) { bar_height_ = pixels; }
  std::int32_t NarrowBarWidth() const { return narrow_; }
  void NarrowBarWidth(std::int32_t pixels) { narrow_ = pixels; }

  // True when the text, upper-cased, consists of characters of the table only and holds no "*"
  // (which would read as the end of the symbol). Other texts get no bars at all: bars that encode
  // something else than the text printed below them would be worse than none.
  static bool darstellbar(std::string_view text);
  // The columns a text takes: (n + 2) x 13 x narrow width, 0 for a text that is not drawn.
  static std::int64_t Breite(std::string_view text, std::int32_t narrow);

 private:
  void InitPatterns();
  static int CharIndex(char c);  // -1 outside the table
  void column(HPEN pen, std::int32_t& Left, std::int32_t Top);

  std::array<std::string, 44> patterns_;
  std::string barcode_;
  HDC hdc_ = nullptr;
  std::int32_t bar_height_ = 0;
  std::int32_t narrow_ = 0;
  HPEN gewaehlt_ = nullptr;  // the pen selected while drawing
};
