// The textual forms of a PDF file: reals, colours, hex, UTF-16 and literal strings, and names.
// Every number is written with a decimal point whatever the user's locale: a German decimal
// comma would turn one coordinate into two and break the file.
#pragma once

#include <windows.h>

#include <string>

// The short forms the writers build their operators with: pdf_format::D(1.5) + " " + pdf_format::Int(2).
namespace pdf_format {
std::string D(double value);
inline std::string Int(long value) { return std::to_string(value); }
}  // namespace pdf_format

// Six decimals, trailing zeros and a trailing point removed: 12.5, 3, -0.25. A value that rounds
// to zero prints as 0 (never -0).
std::string FormatPdfDouble(double value);
std::string FormatPdfDoublePrec(double value, int precision);
// One component of a colour: 0 -> 0, 255 -> 1, otherwise v/255 or v/256 to three decimals,
// whichever text is strictly shorter (v/255 on a tie).
std::string FormatColorComponent(int value);
// "r g b" of a Windows colour value (red in the low byte).
std::string FormatColor(COLORREF color);
// <...> with two capital hex digits per byte; count < 0: up to the terminating zero.
std::string FormatHexString(const void* bytes, int count);
// <FEFF...> with four hex digits per UTF-16 unit; count < 0: up to the terminating zero.
std::string FormatUtf16HexString(const wchar_t* text, int count);
// Appends one byte of a literal string: LF, CR, parentheses and backslash escaped; with
// octal_high a byte of 0x80 or above as a backslash and three octal digits.
void EscapePdfChar(std::string& out, unsigned char byte, int octal_high);
// (...) of every byte, high bytes as they are (binary values such as /O and /U).
std::string FormatLiteralString(const void* bytes, int count);
// A text string of the ANSI code page: (...) with high bytes in octal, or <FEFF...> when the text
// holds double-byte characters (double-byte systems only).
std::string FormatTextString(const char* text);
// "/" and the text, every byte outside 0x21..0x7E, every delimiter and "#" as #XX.
std::string MakePdfName(const char* text);
