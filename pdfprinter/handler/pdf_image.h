// What the PDF writer makes of a packed DIB before it becomes an image: rows top-down and packed
// to whole bytes (32-bit pixels lose their fourth byte, 24-bit ones become red, green, blue) and
// the colour table as RGB triples.
#pragma once

#include <windows.h>

#include <vector>

// 0 for a depth PDF images do not take (16 bits, bad sizes) or a failed allocation. `bits` null:
// the bits follow the header and its colour table.
int PackDibForPdf(const BITMAPINFOHEADER* header, const BYTE* bits, std::vector<BYTE>* rows,
                  std::vector<BYTE>* palette, int* depth);
// How many bytes of pictures one document keeps to find them again when they are drawn once more
// (each kept picture is written once and referred to again); the user's "ImageCacheSize", which
// the Settings tab hands over, for every conversion of the process after it.
constexpr DWORD kDefaultImageCacheBudget = 1000000;
void SetImageCacheBudget(DWORD bytes);
DWORD GetImageCacheBudget();
// The first run of palette entries equal to the colour (red in the low byte), 0-based.
int FindPaletteRun(COLORREF colour, const BYTE* palette, DWORD length, int* first, int* last);
