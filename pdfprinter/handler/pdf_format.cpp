/*
 * Turns numbers, colours, strings and names into PDF syntax and returns the text, leaving the
 * writing to its callers. Numbers and colour components end in FixedTrimmed, which keeps them
 * short and free of exponents. Literal strings share EscapePdfChar, while FormatTextString
 * switches to UTF-16 hexadecimal when double-byte text needs it. No state is kept between calls.
 */
#include "handler/pdf_format.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <vector>

#include "common/strconv.h"
#include "common/titles.h"

namespace {

const char kHex[] = "0123456789ABCDEF";

// A number past what readers take as an integer (a damaged job's coordinates or limits) is written
// at that end: printed whole it would be an integer no reader holds.
constexpr double kLargestNumber = 2147483647.0;

// std::to_chars never consults the locale, unlike printf and streams.
std::string FixedTrimmed(double value, int precision) {
  // NaN and infinities have no PDF spelling, and NaN would also pass through the clamp unchanged.
  if (!std::isfinite(value)) value = 0;
  value = std::clamp(value, -kLargestNumber, kLargestNumber);
  char buffer[400];
  auto r = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, precision);
  std::string text(buffer, r.ptr);
  // Zeros are cut only behind a decimal point; without this test, 100 at precision 0 would shrink
  // to 1.
  if (text.find('.') != std::string::npos) {
    while (!text.empty() && text.back() == '0') text.pop_back();
    if (!text.empty() && text.back() == '.') text.pop_back();
  }
  // A tiny negative value such as -0.0000001 rounds to -0.000000 and is trimmed to -0.
  if (text == "-0") text = "0";
  return text;
}

}  // namespace

std::string FormatPdfDoublePrec(double value, int precision) { return FixedTrimmed(value, precision); }

std::string FormatPdfDouble(double value) { return FixedTrimmed(value, 6); }

std::string FormatColorComponent(int value) {
  value &= 0xFF;
  if (value == 0) return "0";
  if (value == 255) return "1";
  // Division by 256 is close enough to be used when it prints shorter: 128 gives 0.502 or 0.5, and
  // 0.5 is taken. Black and full intensity are handled above, so they stay exact.
  std::string a = FixedTrimmed(value / 255.0, 3);
  std::string b = FixedTrimmed(value / 256.0, 3);
  return b.size() < a.size() ? b : a;
}

std::string FormatColor(COLORREF color) {
  return FormatColorComponent(GetRValue(color)) + " " + FormatColorComponent(GetGValue(color)) + " " +
         FormatColorComponent(GetBValue(color));
}

std::string FormatHexString(const void* bytes, int count) {
  const unsigned char* p = static_cast<const unsigned char*>(bytes);
  // A negative count means that the bytes end at a zero.
  if (count < 0) count = static_cast<int>(std::strlen(reinterpret_cast<const char*>(p)));
  std::string out = "<";
  out.reserve(static_cast<std::size_t>(count) * 2 + 2);
  for (int i = 0; i < count; ++i) {
    out += kHex[p[i] >> 4];
    out += kHex[p[i] & 15];
  }
  return out + ">";
}

std::string FormatUtf16HexString(const wchar_t* text, int count) {
  if (count < 0) count = static_cast<int>(std::wcslen(text));
  // FEFF is the byte order mark that tells a reader the string is UTF-16, so "A" becomes
  // <FEFF0041>.
  std::string out = "<FEFF";
  for (int i = 0; i < count; ++i) {
    const unsigned unit = static_cast<unsigned short>(text[i]);
    for (int shift = 12; shift >= 0; shift -= 4) out += kHex[(unit >> shift) & 15];
  }
  return out + ">";
}

void EscapePdfChar(std::string& out, unsigned char byte, int octal_high) {
  switch (byte) {
    case '\n': out += "\\n"; return;
    // A bare carriage return inside a literal string would be read as a line feed.
    case '\r': out += "\\r"; return;
    case '(': case ')': case '\\':
      out += '\\';
      out += static_cast<char>(byte);
      return;
    default: break;
  }
  // 0xE9 becomes \351. Three digits are always written, so a digit that follows in the text cannot
  // be taken as part of the code.
  if (byte >= 0x80 && octal_high) {
    out += '\\';
    out += static_cast<char>('0' + (byte >> 6));
    out += static_cast<char>('0' + ((byte >> 3) & 7));
    out += static_cast<char>('0' + (byte & 7));
    return;
  }
  out += static_cast<char>(byte);
}

// Exactly count bytes are written, zeros included, and high bytes stay raw.
std::string FormatLiteralString(const void* bytes, int count) {
  const unsigned char* p = static_cast<const unsigned char*>(bytes);
  std::string out = "(";
  for (int i = 0; i < count; ++i) EscapePdfChar(out, p[i], 0);
  return out + ")";
}

std::string FormatTextString(const char* text) {
  if (CommonGlobals.DbcsEnabled && HasDbcsChars(text)) {
    // The length includes the terminating zero, which ends the scan in FormatUtf16HexString. If
    // conversion fails, the one-element buffer yields <FEFF>.
    const int n = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
    std::vector<wchar_t> wide(n > 0 ? static_cast<std::size_t>(n) : 1u, L'\0');
    if (n > 0) MultiByteToWideChar(CP_ACP, 0, text, -1, wide.data(), n);
    return FormatUtf16HexString(wide.data(), -1);
  }
  std::string out = "(";
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) EscapePdfChar(out, *p, 1);
  return out + ")";
}

std::string MakePdfName(const char* text) {
  // Delimiters of the PDF syntax and the escape character itself cannot stand in a name.
  static const char kDelimiters[] = "()<>[]{}/%#";
  std::string out = "/";
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
    // A blank becomes #20, so "Arial Bold" gives /Arial#20Bold.
    if (*p < 0x21 || *p > 0x7E || std::strchr(kDelimiters, *p)) {
      out += '#';
      out += kHex[*p >> 4];
      out += kHex[*p & 15];
    } else {
      out += static_cast<char>(*p);
    }
  }
  return out;
}

std::string pdf_format::D(double value) { return FormatPdfDouble(value); }
