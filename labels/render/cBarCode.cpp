/*
 * Turns a text into a row of one-pixel columns. CreateBarCode fills the pattern table on first
 * use, checks the text with darstellbar, puts "*" at both ends and sends bars and spaces through
 * column, which moves Left on. CharIndex ties a character to its pattern by position. A non-empty
 * text is printed last, with or without bars.
 */
#include "render/cBarCode.h"

#include <cmath>

#include "base/gdi.h"
#include "base/vb_convert.h"

namespace {

// The order must match kMuster in InitPatterns: a position here is the index there, with "*" last
// at 43.
constexpr std::string_view kZeichen = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ-. $/+%*";

char gross(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

}  // namespace

cBarCode::cBarCode() = default;
cBarCode::~cBarCode() = default;

void cBarCode::InitPatterns() {
  // Bar, space, bar, space, bar, space, bar, space, bar; 1 is a wide element.
  static constexpr std::array<const char*, 44> kMuster = {
      "000110100", "100100001", "001100001", "101100000", "000110001", "100110000", "001110000", "000100101",
      "100100100", "001100100", "100001001", "001001001", "101001000", "000011001", "100011000", "001011000",
      "000001101", "100001100", "001001100", "000011100", "100000011", "001000011", "101000010", "000010011",
      "100010010", "001010010", "000000111", "100000110", "001000110", "000010110", "110000001", "011000001",
      "111000000", "010010001", "110010000", "011010000", "010000101", "110000100", "011000100", "010101000",
      "010100010", "010001010", "000101010", "010010100"};
  for (std::size_t i = 0; i < kMuster.size(); ++i) patterns_[i] = kMuster[i];
}

int cBarCode::CharIndex(char c) {
  auto p = kZeichen.find(c);
  return p == std::string_view::npos ? -1 : static_cast<int>(p);
}

bool cBarCode::darstellbar(std::string_view text) {
  for (char c : text) {
    int i = CharIndex(gross(c));
    // 43 is the place of "*", which CreateBarCode adds itself as start and stop.
    if (i < 0 || i == 43) return false;
  }
  return true;
}

std::int64_t cBarCode::Breite(std::string_view text, std::int32_t narrow) {
  if (!darstellbar(text) || narrow <= 0) return 0;
  // Six narrow and three double-width elements plus a narrow gap make 13: "123" at width 1 takes
  // (3 + 2) x 13 = 65. Widened first so that the product is computed in 64 bits.
  return (static_cast<std::int64_t>(text.size()) + 2) * 13 * narrow;
}

void cBarCode::column(HPEN pen, std::int32_t& Left, std::int32_t Top) {
  // Selecting costs as much as drawing the column: only a change of colour selects.
  if (pen != gewaehlt_) SelectObject(hdc_, pen), gewaehlt_ = pen;
  MoveToEx(hdc_, Left, Top, nullptr);
  // LineTo leaves out its end point, so exactly bar_height_ pixels are painted.
  LineTo(hdc_, Left, Top + bar_height_);
  ++Left;
}

void cBarCode::CreateBarCode(std::int32_t& Left, std::int32_t& Top) {
  if (patterns_[0].empty()) InitPatterns();
  // Deleted after the selection below is undone: the pens are made first.
  const gdi::Pen weiss_stift(CreatePen(PS_SOLID, 1, RGB(255, 255, 255)));
  const gdi::Pen balken_stift(CreatePen(PS_SOLID, 1, static_cast<COLORREF>(barcodefarbe) & 0x00FFFFFF));
  HPEN weiss = weiss_stift.get(), balken = balken_stift.get();
  const gdi::Selection vorher(hdc_, weiss);
  // Must agree with the selection just made, since column skips selecting when the handles match.
  gewaehlt_ = weiss;

  if (darstellbar(barcode_)) {
    std::string symbol = "*";
    for (char c : barcode_) symbol += gross(c);
    symbol += '*';
    for (char c : symbol) {
      const std::string& muster = patterns_[static_cast<std::size_t>(CharIndex(c))];
      for (std::size_t e = 0; e < muster.size(); ++e) {
        const std::int32_t breite = (muster[e] == '1' ? 2 : 1) * narrow_;
        for (std::int32_t k = 0; k < breite; ++k) column(e % 2 == 0 ? balken : weiss, Left, Top);
      }
      for (std::int32_t k = 0; k < narrow_; ++k) column(weiss, Left, Top);
    }
  }

  // Left already includes the columns drawn: from 0, 65 columns give 21.67, so x is 22.
  const int x = static_cast<int>(vb::RoundHalfEven(Left / 3.0));
  if (!barcode_.empty()) TextOutA(hdc_, x, bar_height_, barcode_.data(), static_cast<int>(barcode_.size()));
}
